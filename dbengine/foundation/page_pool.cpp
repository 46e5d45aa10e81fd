#include "dbengine/foundation/page_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define POOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define POOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POOL_POISON(p, n) ((void)(p), (void)(n))
#define POOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace page_pool {
namespace {

constexpr std::size_t kSlabBytes = std::size_t{2} << 20;
constexpr std::size_t kSlabHeader = 64;
constexpr std::size_t kLink = sizeof(Byte*);

struct SizeClass;

struct Slab {
  SizeClass* owner;       // the class whose blocks the slab holds
  Slab* prev;             // neighbours in the owner's list of slabs with room
  Slab* next;
  Byte* freeList;         // released blocks, linked through their first bytes
  Byte* fresh;            // next block never handed out
  Byte* end;              // end of the last whole block
  std::size_t live;       // blocks handed out and not released
  bool listed;            // in the owner's list of slabs with room
};
static_assert(sizeof(Slab) <= kSlabHeader);

// Empty slabs kept mapped, in all classes together: memory the process touched once is
// reused without the kernel clearing it again (on a virtual machine that costs more than
// the pages' own work), so a large transaction after another, or a database opened again,
// takes no fresh memory; beyond this many the process gives them back.
constexpr std::size_t kMostEmptySlabs = 16;

struct SizeClass {
  std::size_t stride = 0;    // bytes per block
  Slab* withRoom = nullptr;  // slabs with a released or fresh block, most recent first
};

// Slabs faulted in ahead of need: once the pool grows slab after slab (a transaction adding
// thousands of pages), a helper thread maps the next few and touches them, so the kernel
// clears their memory beside the engine's work rather than in it. At most this many wait.
constexpr std::size_t kReadySlabs = 4;
// Slabs mapped one after another without a slab emptied between them, from which on the
// helper keeps slabs ready.
constexpr std::size_t kGrowthToPrepare = 2;

struct Pool {
  std::mutex lock;
  std::vector<std::unique_ptr<SizeClass>> classes;  // a handful: one per page size in use
  std::size_t slabs = 0;                            // slabs mapped
  std::size_t emptySlabs = 0;                       // of them, slabs without live blocks
  std::vector<Byte*> ready;                         // faulted in, not yet handed to a class
  std::size_t growth = 0;                           // slabs mapped since one was emptied
  bool preparing = false;                           // the helper keeps kReadySlabs ready
  bool helper = false;                              // the helper thread runs
  std::condition_variable wake;                     // the helper has work
};

// Never destroyed: blocks may be released by static objects torn down after this file's.
Pool& ThePool() {
  static Pool* pool = new Pool;
  return *pool;
}

void Link(SizeClass& c, Slab* s) {
  s->prev = nullptr;
  s->next = c.withRoom;
  if (c.withRoom) c.withRoom->prev = s;
  c.withRoom = s;
  s->listed = true;
}

void Unlink(SizeClass& c, Slab* s) {
  if (s->prev)
    s->prev->next = s->next;
  else
    c.withRoom = s->next;
  if (s->next) s->next->prev = s->prev;
  s->listed = false;
}

// Slab memory aligned to its size (huge pages need the alignment), or nullptr.
Byte* MapAligned() {
  void* raw = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kSlabBytes - 1) & ~(std::uintptr_t{kSlabBytes} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (aligned + kSlabBytes < start + 2 * kSlabBytes)
    munmap(reinterpret_cast<void*>(aligned + kSlabBytes), start + 2 * kSlabBytes - aligned - kSlabBytes);
  auto* base = reinterpret_cast<Byte*>(aligned);
  madvise(base, kSlabBytes, MADV_HUGEPAGE);  // a hint: without huge pages the slab still works
  return base;
}

// The helper: keeps kReadySlabs slabs mapped and faulted in while the pool is growing.
// Runs for the life of the process, asleep when there is nothing to prepare.
void Prepare(Pool& pool) {
  std::unique_lock<std::mutex> guard(pool.lock);
  for (;;) {
    pool.wake.wait(guard, [&] { return pool.preparing && pool.ready.size() < kReadySlabs; });
    guard.unlock();
    Byte* base = MapAligned();
    // A write per 4 KB page faults it in (a huge page at the first write); the memory is
    // zero already, and stays so.
    if (base != nullptr)
      for (std::size_t at = 0; at < kSlabBytes; at += 4096) reinterpret_cast<volatile Byte*>(base)[at] = 0;
    guard.lock();
    if (base == nullptr) {
      pool.preparing = false;  // the system has no memory to spare: the pool maps as it needs
      continue;
    }
    pool.ready.push_back(base);
  }
}

// A slab's memory: a ready one, else a new mapping (nullptr when none can be had). Counts
// the growth and has the helper prepare the next slabs once the pool keeps growing.
// REQUIRES: pool.lock held.
Byte* NewSlabMemory(Pool& pool) {
  Byte* base = nullptr;
  if (!pool.ready.empty()) {
    base = pool.ready.back();
    pool.ready.pop_back();
  } else {
    base = MapAligned();
  }
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  if (base != nullptr && ++pool.growth >= kGrowthToPrepare) {
    pool.preparing = true;
    if (!pool.helper) {
      try {
        std::thread(Prepare, std::ref(pool)).detach();
        pool.helper = true;
      } catch (...) {
        pool.preparing = false;  // no thread: the pool maps as it needs
      }
    }
    pool.wake.notify_one();
  }
#endif
  return base;
}

// A new slab of class c on base. REQUIRES: pool.lock held.
Slab* MapSlab(SizeClass& c, Byte* base) {
  if (base == nullptr) return nullptr;
  auto* s = reinterpret_cast<Slab*>(base);
  s->owner = &c;
  s->freeList = nullptr;
  s->fresh = base + kSlabHeader;
  s->end = s->fresh + (kSlabBytes - kSlabHeader) / c.stride * c.stride;
  s->live = 0;
  POOL_POISON(s->fresh, kSlabBytes - kSlabHeader);
  Link(c, s);
  return s;
}

Slab* SlabOf(Byte* block) {
  return reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~(std::uintptr_t{kSlabBytes} - 1));
}

}  // namespace

Byte* Take(std::size_t bytes, bool& zeroed) {
  const std::size_t stride = (std::max(bytes, kLink) + 15) & ~std::size_t{15};
  if (stride > kSlabBytes / 8) return nullptr;
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  SizeClass* c = nullptr;
  for (auto& each : pool.classes)
    if (each->stride == stride) c = each.get();
  if (!c) {
    c = pool.classes.emplace_back(std::make_unique<SizeClass>()).get();
    c->stride = stride;
  }
  if (!c->withRoom) {
    if (!MapSlab(*c, NewSlabMemory(pool))) return nullptr;
    ++pool.slabs;
  }
  Slab* s = c->withRoom;
  if (s->live == 0 && s->freeList) --pool.emptySlabs;  // a kept empty slab (a new one has no free list)
  Byte* block;
  if (s->freeList) {
    block = s->freeList;
    std::memcpy(&s->freeList, block, kLink);
    zeroed = false;
  } else {
    block = s->fresh;
    s->fresh += stride;
    zeroed = true;
  }
  ++s->live;
  if (!s->freeList && s->fresh == s->end) Unlink(*c, s);
  POOL_UNPOISON(block, bytes);
  return block;
}

void Give(Byte* block) {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  Slab* s = SlabOf(block);
  SizeClass& c = *s->owner;
  POOL_POISON(block, c.stride);
  POOL_UNPOISON(block, kLink);
  std::memcpy(block, &s->freeList, kLink);
  s->freeList = block;
  --s->live;
  if (!s->listed) Link(c, s);
  if (s->live != 0) return;
  // The pool shrinks: the growth that asked for ready slabs is over.
  pool.growth = 0;
  pool.preparing = false;
  if (pool.emptySlabs < kMostEmptySlabs) {
    ++pool.emptySlabs;
    return;
  }
  Unlink(c, s);
  munmap(s, kSlabBytes);
  --pool.slabs;
}

std::size_t SlabCount() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  return pool.slabs;
}

std::size_t ReadySlabCount() {
  Pool& pool = ThePool();
  std::lock_guard<std::mutex> guard(pool.lock);
  return pool.ready.size();
}

}  // namespace page_pool
