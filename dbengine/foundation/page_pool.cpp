#include "dbengine/foundation/page_pool.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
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

struct Pool {
  std::mutex lock;
  std::vector<std::unique_ptr<SizeClass>> classes;  // a handful: one per page size in use
  std::size_t slabs = 0;                            // slabs mapped
  std::size_t emptySlabs = 0;                       // of them, slabs without live blocks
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

// A new slab aligned to its size (huge pages need the alignment), or nullptr.
Slab* MapSlab(SizeClass& c) {
  void* raw = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kSlabBytes - 1) & ~(std::uintptr_t{kSlabBytes} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  if (aligned + kSlabBytes < start + 2 * kSlabBytes)
    munmap(reinterpret_cast<void*>(aligned + kSlabBytes), start + 2 * kSlabBytes - aligned - kSlabBytes);
  auto* base = reinterpret_cast<Byte*>(aligned);
  madvise(base, kSlabBytes, MADV_HUGEPAGE);  // a hint: without huge pages the slab still works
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
    if (!MapSlab(*c)) return nullptr;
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

}  // namespace page_pool
