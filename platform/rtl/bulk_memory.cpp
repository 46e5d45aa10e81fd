#include "platform/rtl/bulk_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace bulk {
namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

std::size_t PageSize() {
  static const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// What a mapping of bytes spans: whole pages.
std::size_t Span(std::size_t bytes) { return (bytes + PageSize() - 1) / PageSize() * PageSize(); }

}  // namespace

void* MapPages(std::size_t bytes) {
  const std::size_t span = Span(bytes);
  if (bytes < kBulkBytes) {
    void* p = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return p == MAP_FAILED ? nullptr : p;
  }
  // A huge page can only back an aligned 2 MiB of a mapping: the pages are cut out of a
  // mapping one huge page larger, at its first boundary, and the rest is unmapped at once,
  // before anything touches it.
  const std::size_t reserved = span + kHugePage - PageSize();
  void* p = mmap(nullptr, reserved, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return nullptr;
  const auto base = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t start = (base + kHugePage - 1) & ~(kHugePage - 1);
  if (start > base) munmap(p, start - base);
  const std::uintptr_t end = base + reserved;
  if (end > start + span) munmap(reinterpret_cast<void*>(start + span), end - start - span);
  // A hint: where the kernel offers no huge pages the mapping is served by plain ones.
  madvise(reinterpret_cast<void*>(start), span, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(start);
}

void UnmapPages(void* p, std::size_t bytes) {
  if (p != nullptr) munmap(p, Span(bytes));
}

void* Allocate(std::size_t bytes, bool zero) {
  if (bytes >= kBulkBytes) return MapPages(bytes);  // fresh pages read as zero
  const std::size_t n = std::max<std::size_t>(bytes, 1);
  return zero ? std::calloc(n, 1) : std::malloc(n);
}

void Free(void* p, std::size_t bytes) {
  if (p == nullptr) return;
  if (bytes >= kBulkBytes) {
    UnmapPages(p, bytes);
  } else {
    std::free(p);
  }
}

void* Reallocate(void* p, std::size_t oldBytes, std::size_t newBytes) {
  if (p == nullptr) return Allocate(newBytes);
  const bool wasMapped = oldBytes >= kBulkBytes, mapped = newBytes >= kBulkBytes;
  if (!wasMapped && !mapped) return std::realloc(p, std::max<std::size_t>(newBytes, 1));
  if (wasMapped && mapped) {
    const std::size_t from = Span(oldBytes), to = Span(newBytes);
    if (to == from) return p;
    // In place where the pages after it are free (always, to shrink); else the pages are
    // moved, not copied, onto a new aligned mapping, which they replace.
    if (void* q = mremap(p, from, to, 0); q != MAP_FAILED) return q;
    void* target = MapPages(newBytes);
    if (target == nullptr) return nullptr;
    void* q = mremap(p, from, to, MREMAP_MAYMOVE | MREMAP_FIXED, target);
    if (q == MAP_FAILED) {
      UnmapPages(target, newBytes);
      return nullptr;
    }
    return q;
  }
  // Across the line between the heap and mappings: a copy of less than kBulkBytes.
  void* q = Allocate(newBytes);
  if (q == nullptr) return nullptr;
  std::memcpy(q, p, std::min(oldBytes, newBytes));
  Free(p, oldBytes);
  return q;
}

}  // namespace bulk
