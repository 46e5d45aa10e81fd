#include "platform/rtl/bulk_memory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

bool HugeAligned(const void* p) { return reinterpret_cast<std::uintptr_t>(p) % (2 * kMiB) == 0; }

void Fill(void* p, std::size_t n, unsigned seed) {
  auto* b = static_cast<unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<unsigned char>(i * 131 + seed);
}

// The first of the n bytes that differs from what Fill wrote, or n.
std::size_t FirstChanged(const void* p, std::size_t n, unsigned seed) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (std::size_t i = 0; i < n; ++i)
    if (b[i] != static_cast<unsigned char>(i * 131 + seed)) return i;
  return n;
}

// A buffer grown and shrunk across the line between the heap and mappings keeps its bytes,
// and starts on a huge page whenever it is mapped.
TEST(BulkMemoryTest, BuffersKeepTheirBytesAcrossEverySize) {
  const std::size_t sizes[] = {100, kMiB, 3 * kMiB, 3 * kMiB + 1, 9 * kMiB, 5 * kMiB + 17, bulk::kBulkBytes,
                               bulk::kBulkBytes - 1, 64, 7 * kMiB};
  std::size_t size = 10;
  void* p = bulk::Allocate(size);
  ASSERT_NE(p, nullptr);
  Fill(p, size, 1);
  for (const std::size_t next : sizes) {
    void* q = bulk::Reallocate(p, size, next);
    ASSERT_NE(q, nullptr) << next;
    const std::size_t kept = std::min(size, next);
    ASSERT_EQ(FirstChanged(q, kept, 1), kept) << size << " -> " << next;
    if (next >= bulk::kBulkBytes) {
      EXPECT_TRUE(HugeAligned(q)) << next;
    }
    Fill(q, next, 1);
    p = q;
    size = next;
  }
  bulk::Free(p, size);
}

TEST(BulkMemoryTest, NewBuffersAndPagesAreZeroed) {
  for (const std::size_t n : {std::size_t{1}, std::size_t{4096}, bulk::kBulkBytes, 5 * kMiB + 3}) {
    auto* p = static_cast<unsigned char*>(bulk::Allocate(n, true));
    ASSERT_NE(p, nullptr);
    std::size_t nonzero = 0;
    for (std::size_t i = 0; i < n; ++i) nonzero += p[i] != 0;
    EXPECT_EQ(nonzero, 0u) << n;
    if (n >= bulk::kBulkBytes) {
      EXPECT_TRUE(HugeAligned(p));
    }
    bulk::Free(p, n);
    auto* pages = static_cast<unsigned char*>(bulk::MapPages(n));
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(std::count(pages, pages + n, 0), static_cast<std::ptrdiff_t>(n)) << n;
    if (n >= bulk::kBulkBytes) {
      EXPECT_TRUE(HugeAligned(pages));
    }
    bulk::UnmapPages(pages, n);
  }
}

// Where the pages after a mapped buffer are taken, growing it moves its pages to a new
// place, which starts on a huge page as well.
TEST(BulkMemoryTest, AMappedBufferThatCannotGrowInPlaceMovesWhole) {
  const std::size_t size = 4 * kMiB;
  void* p = bulk::Allocate(size);
  ASSERT_NE(p, nullptr);
  Fill(p, size, 7);
  void* after = static_cast<char*>(p) + size;
  // (Already in use by another mapping, they block it as well.)
  void* blocker = mmap(after, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
  ASSERT_TRUE(blocker == after || (blocker == MAP_FAILED && errno == EEXIST));
  void* q = bulk::Reallocate(p, size, 12 * kMiB);
  ASSERT_NE(q, nullptr);
  EXPECT_NE(q, p);
  EXPECT_TRUE(HugeAligned(q));
  EXPECT_EQ(FirstChanged(q, size, 7), size);
  std::memset(static_cast<char*>(q) + size, 1, 8 * kMiB);  // the new pages are there to write
  bulk::Free(q, 12 * kMiB);
  if (blocker == after) munmap(blocker, 4096);
}

}  // namespace
