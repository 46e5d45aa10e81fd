#include "app/zeroed_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include "platform/rtl/bulk_memory.h"
#include "platform/rtl/exceptions.h"

void* TakeZeroedPages(size_t bytes) {
  void* at = bulk::MapPages(bytes);
  if (at == nullptr) throw EOutOfMemory("Out of memory");
  return at;
}

void FreeZeroedPages(void* at, size_t bytes) { bulk::UnmapPages(at, bytes); }

void PopulateZeroedPages(void* at, size_t bytes) {
  if (at == nullptr || bytes == 0) return;
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  madvise(at, (bytes + page - 1) / page * page, MADV_POPULATE_WRITE);
}
