#include "dbengine/foundation/memory_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include <time.h>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/page_pool.h"
#include "dbengine/foundation/tests/foundation_test_support.h"

namespace {

TEST(MemoryManager, BlockLayoutIsSizeMethodSignatureDataTrailer) {
  auto* p = static_cast<Byte*>(MemoryManager.GetMem(1));
  Integer size;
  std::memcpy(&size, p - 9, 4);
  EXPECT_EQ(size, 1);
  EXPECT_EQ(p[-5], 0);  // method: general heap
  const Byte header[] = {0xAC, 0xCC, 0xCA, 0xAC};
  const Byte trailer[] = {0xCE, 0xAC, 0xCE, 0xAC};
  EXPECT_EQ(std::memcmp(p - 4, header, 4), 0);
  EXPECT_EQ(std::memcmp(p + 1, trailer, 4), 0);
  EXPECT_EQ(MemoryManager.GetMemSize(p), 1);
  void* v = p;
  MemoryManager.FreeAndNillMem(v);
  EXPECT_EQ(v, nullptr);
}

TEST(MemoryManager, AllocMemZeroesData) {
  void* p = MemoryManager.AllocMem(100);
  std::vector<Byte> zeros(100, 0);
  EXPECT_EQ(std::memcmp(p, zeros.data(), 100), 0);
  MemoryManager.FreeAndNillMem(p);
}

TEST(MemoryManager, GetMemRefusesSizesOutsideTheInt32Range) {
  struct Case {
    Int64 size;
    Integer code;
  } cases[] = {{0, 30286}, {-1, 30015}, {-5000000000LL, 30015}, {Int64{1} << 31, 30015}, {Int64{1} << 40, 30015}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(CodeOf([&] { MemoryManager.GetMem(c.size); }), c.code);
    EXPECT_EQ(CodeOf([&] { MemoryManager.AllocMem(c.size); }), c.code);
  }
}

TEST(MemoryManager, OverrunIsDetectedAfterTheBlockIsReleased) {
  void* p = MemoryManager.GetMem(8);
  static_cast<Byte*>(p)[8] = 0;  // first trailer byte
  EXPECT_EQ(CodeOf([&] { MemoryManager.FreeAndNillMem(p); }), 30137);
  EXPECT_EQ(p, nullptr);
}

TEST(MemoryManager, ForeignPointersAreRefusedWithTheOperationsCode) {
  std::vector<Byte> heap(64, 0);  // a general-heap buffer; the pointer lies inside it
  void* foreign = heap.data() + 16;
  void* const original = foreign;
  EXPECT_EQ(CodeOf([&] { MemoryManager.FreeAndNillMem(foreign); }), 30001);
  EXPECT_EQ(foreign, original);
  EXPECT_EQ(CodeOf([&] { MemoryManager.GetMemSize(foreign); }), 30005);
  try {
    MemoryManager.ReallocMem(foreign, 10);
    FAIL();
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30014);
    EXPECT_NE(e.Message.find("ReallocMem error: Invalid pointer - Native error: 30002"), std::string::npos) << e.Message;
  }
  EXPECT_EQ(foreign, original);
  EXPECT_EQ(MemoryManager.GetMemSize(nullptr), 0);
}

TEST(MemoryManager, ReallocKeepsContentsAndClearsOnlyWhenAsked) {
  void* p = MemoryManager.GetMem(10);
  for (int i = 0; i < 10; ++i) static_cast<Byte*>(p)[i] = static_cast<Byte>(i + 1);
  MemoryManager.ReallocMemZeroed(p, 20);
  ASSERT_EQ(MemoryManager.GetMemSize(p), 20);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(static_cast<Byte*>(p)[i], i < 10 ? i + 1 : 0) << i;
  MemoryManager.ReallocMem(p, 10);
  ASSERT_EQ(MemoryManager.GetMemSize(p), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(static_cast<Byte*>(p)[i], i + 1);
  MemoryManager.FreeAndNillMem(p);
}

TEST(MemoryManager, ReallocToZeroFailsAndKeepsTheBlock) {
  void* p = MemoryManager.GetMem(4);
  void* const original = p;
  try {
    MemoryManager.ReallocMem(p, 0);
    FAIL();
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30014);
    EXPECT_NE(e.Message.find("Cannot allocate 0 bytes"), std::string::npos);
  }
  EXPECT_EQ(p, original);
  MemoryManager.FreeAndNillMem(p);
}

// The old block's damaged trailer is found while it is released: the caller's variable is
// cleared and the new block is released too (the sanitizer build would report a leak).
TEST(MemoryManager, ReallocOfAnOverrunBlockLeaksNothing) {
  void* p = MemoryManager.GetMem(4);
  static_cast<Byte*>(p)[5] = 0;
  EXPECT_EQ(CodeOf([&] { MemoryManager.ReallocMem(p, 40); }), 30014);
  EXPECT_EQ(p, nullptr);
}

TEST(MemoryManager, AvailableMemoryIsPositive) { EXPECT_GT(MemoryManager.GetAvailableMemory(), 0); }

TEST(SafeMove, CopiesOverlappingRangesInBothDirections) {
  for (int shift : {-3, -2, -1, 1, 2, 3, 7, -7}) {
    SCOPED_TRACE(shift);
    Byte buf[32];
    for (int i = 0; i < 32; ++i) buf[i] = static_cast<Byte>(i);
    SafeMove(buf + 10, buf + 10 + shift, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(buf[10 + shift + i], 10 + i);
  }
  Byte one = 5;
  SafeMove(&one, &one, 0);
  SafeMove(nullptr, nullptr, -4);
  EXPECT_EQ(one, 5);
}


// Page blocks come from the page pool: method 1, zero-filled also when a released block is
// handed out again dirty, released, measured and resized like heap blocks, and an overrun is
// still caught on release.
TEST(PageMem, RecycledBlocksAreZeroFilledAndFramed) {
  std::vector<void*> blocks;
  for (int i = 0; i < 40; ++i) {
    auto* p = static_cast<Byte*>(MemoryManager.GetPageMem(4096));
    EXPECT_EQ(p[-5], 1);  // method: page pool
    EXPECT_EQ(MemoryManager.GetMemSize(p), 4096);
    std::memset(p, 0x5A, 4096);
    blocks.push_back(p);
  }
  for (void*& p : blocks) MemoryManager.FreeAndNillMem(p);
  const std::vector<Byte> zeros(4096, 0);
  for (void*& p : blocks) {
    p = MemoryManager.GetPageMem(4096);
    EXPECT_EQ(std::memcmp(p, zeros.data(), 4096), 0);
  }
  for (void*& p : blocks) MemoryManager.FreeAndNillMem(p);
}

TEST(PageMem, OverrunIsDetectedAfterTheBlockIsReleased) {
  auto* p = static_cast<Byte*>(MemoryManager.GetPageMem(4096));
  p[4096] = 0;  // the first trailer byte
  void* v = p;
  EXPECT_EQ(CodeOf([&] { MemoryManager.FreeAndNillMem(v); }), 30137);
  EXPECT_EQ(v, nullptr);
  void* again = MemoryManager.GetPageMem(4096);  // the released block is usable again
  MemoryManager.FreeAndNillMem(again);
}

TEST(PageMem, ReallocMovesToTheHeapKeepingContents) {
  struct Case {
    Int64 newSize;
    bool clear;
  } cases[] = {{8192, true}, {8192, false}, {100, false}};
  for (const Case& c : cases) {
    auto* p = static_cast<Byte*>(MemoryManager.GetPageMem(4096));
    for (int i = 0; i < 4096; ++i) p[i] = static_cast<Byte>(i * 7);
    void* v = p;
    MemoryManager.ReallocMem(v, c.newSize, c.clear);
    auto* q = static_cast<Byte*>(v);
    EXPECT_EQ(q[-5], 0);
    EXPECT_EQ(MemoryManager.GetMemSize(q), c.newSize);
    const Int64 kept = std::min<Int64>(4096, c.newSize);
    for (Int64 i = 0; i < kept; ++i) ASSERT_EQ(q[i], static_cast<Byte>(i * 7)) << i;
    if (c.clear) {
      for (Int64 i = kept; i < c.newSize; ++i) ASSERT_EQ(q[i], 0) << i;
    }
    MemoryManager.FreeAndNillMem(v);
  }
}

// Slabs whose blocks are all released stay mapped for the next requests, up to 16 in all,
// and go back to the system beyond them; sizes too large for a slab come from the heap.
TEST(PageMem, EmptySlabsAreKeptUpToABoundAndLargeBlocksUseTheHeap) {
  const std::size_t before = page_pool::SlabCount();
  std::vector<void*> blocks;
  for (int i = 0; i < 12000; ++i) blocks.push_back(MemoryManager.GetPageMem(4096));  // about 24 slabs
  EXPECT_GE(page_pool::SlabCount(), before + 20);
  for (void*& p : blocks) MemoryManager.FreeAndNillMem(p);
  EXPECT_LE(page_pool::SlabCount(), before + 16);
  // The kept slabs serve the next blocks: nothing new is mapped for them.
  const std::size_t kept = page_pool::SlabCount();
  blocks.clear();
  for (int i = 0; i < 3000; ++i) blocks.push_back(MemoryManager.GetPageMem(4096));  // about six slabs
  EXPECT_EQ(page_pool::SlabCount(), kept);
  for (void*& p : blocks) MemoryManager.FreeAndNillMem(p);
  EXPECT_EQ(page_pool::SlabCount(), kept);
  auto* big = static_cast<Byte*>(MemoryManager.GetPageMem(1 << 20));
  EXPECT_EQ(big[-5], 0);
  void* v = big;
  MemoryManager.FreeAndNillMem(v);
}

// A pool that grows slab after slab has the next slabs faulted in beside it, ready for the
// blocks to come; those blocks are zero like any fresh block.
TEST(PageMem, AGrowingPoolHasSlabsReadyAhead) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "slabs are not prepared ahead under the sanitizers";
#endif
  std::vector<void*> blocks;
  for (int i = 0; i < 8400; ++i) blocks.push_back(MemoryManager.GetPageMem(3000));  // about 12 slabs
  auto seconds = [] {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  };
  const double until = seconds() + 30;  // a bound for a starved machine, not a pause
  while (page_pool::ReadySlabCount() == 0 && seconds() < until) std::this_thread::yield();
  EXPECT_GT(page_pool::ReadySlabCount(), 0u);
  const std::vector<Byte> zeros(3000, 0);
  for (int i = 0; i < 1400; ++i) {  // about two slabs, from the ready ones
    blocks.push_back(MemoryManager.GetPageMem(3000));
    ASSERT_EQ(std::memcmp(blocks.back(), zeros.data(), 3000), 0);
  }
  for (void*& p : blocks) MemoryManager.FreeAndNillMem(p);
}

// Blocks of several sizes taken and released from several threads: every block is the
// page pool's, holds its own bytes until released (no two blocks held at once overlap), and
// threads take from one pool: blocks of one size share slabs across threads, and a block one
// thread released is the next one another thread takes.
TEST(PageMem, ThreadsShareThePool) {
  constexpr std::uintptr_t kSlab = std::uintptr_t{2} << 20;
  struct Worker {
    Int64 size;
    std::vector<std::uintptr_t> slabs;  // of the blocks it took
    int faults = 0;                      // blocks not the pool's, or not holding their bytes
  };
  std::vector<Worker> workers = {{4096, {}, 0}, {4096, {}, 0}, {8192, {}, 0}, {16384, {}, 0}};
  auto work = [](Worker& w, int id) {
    struct Held {
      Byte* p;
      Byte fill;
    };
    std::vector<Held> held;
    auto release = [&](std::size_t at) {
      const Held h = held[at];
      held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
      for (Int64 i = 0; i < w.size; ++i)
        if (h.p[i] != h.fill) {
          ++w.faults;
          break;
        }
      void* v = h.p;
      MemoryManager.FreeAndNillMem(v);
    };
    for (int round = 0; round < 2000; ++round) {
      auto* p = static_cast<Byte*>(MemoryManager.GetPageMem(w.size));
      if (p[-5] != 1 || MemoryManager.GetMemSize(p) != w.size) ++w.faults;
      const Byte fill = static_cast<Byte>(id * 61 + round);
      std::memset(p, fill, static_cast<std::size_t>(w.size));
      held.push_back({p, fill});
      w.slabs.push_back(reinterpret_cast<std::uintptr_t>(p) & ~(kSlab - 1));
      if (held.size() > 50) release(static_cast<std::size_t>(round) % held.size());
    }
    while (!held.empty()) release(held.size() - 1);
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < workers.size(); ++i)
    threads.emplace_back(work, std::ref(workers[i]), static_cast<int>(i));
  for (auto& t : threads) t.join();
  for (const Worker& w : workers) EXPECT_EQ(w.faults, 0) << w.size;
  std::vector<std::uintptr_t> first = workers[0].slabs, second = workers[1].slabs;
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  std::vector<std::uintptr_t> shared;
  std::set_intersection(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(shared));
  EXPECT_FALSE(shared.empty()) << "two threads of one size took from slabs of their own";

  void* released = MemoryManager.GetPageMem(4096);
  void* const at = released;
  MemoryManager.FreeAndNillMem(released);
  void* taken = nullptr;
  std::thread([&taken] { taken = MemoryManager.GetPageMem(4096); }).join();
  EXPECT_EQ(taken, at);
  MemoryManager.FreeAndNillMem(taken);
}

}  // namespace
