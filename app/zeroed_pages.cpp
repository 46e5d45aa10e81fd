#include "app/zeroed_pages.h"

#include <sys/mman.h>

#include <cstdint>

#include "platform/rtl/exceptions.h"

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kPage = 4096;

size_t Rounded(size_t bytes, size_t unit) { return (bytes + unit - 1) / unit * unit; }

}  // namespace

void* TakeZeroedPages(size_t bytes) {
  const bool huge = bytes >= kHugePage;
  const size_t size = Rounded(bytes, huge ? kHugePage : kPage);
  // A huge-page array is cut out of a mapping one huge page larger, at its first boundary.
  const size_t mapped = huge ? size + kHugePage : size;
  void* raw = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw EOutOfMemory("Out of memory");
  if (!huge) return raw;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t tail = aligned + size;
  if (tail < start + mapped) munmap(reinterpret_cast<void*>(tail), start + mapped - tail);
  void* at = reinterpret_cast<void*>(aligned);
  madvise(at, size, MADV_HUGEPAGE);  // a hint: without huge pages the array works the same
  return at;
}

void FreeZeroedPages(void* at, size_t bytes) {
  if (at == nullptr) return;
  munmap(at, Rounded(bytes, bytes >= kHugePage ? kHugePage : kPage));
}

void PopulateZeroedPages(void* at, size_t bytes) {
  if (at == nullptr || bytes == 0) return;
  madvise(at, Rounded(bytes, bytes >= kHugePage ? kHugePage : kPage), MADV_POPULATE_WRITE);
}
