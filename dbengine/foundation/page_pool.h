// The page pool: blocks for page images, carved from 2 MB slabs aligned to 2 MB. A slab asks
// the kernel for huge pages, so the memory behind hundreds of page images is faulted in and
// cleared at once instead of page by page on first touch (which costs tens of microseconds
// per 4 KB page on a virtual machine, more than the page's own work); released blocks are
// reused before fresh ones. A slab whose blocks are all released stays mapped for the next
// requests, up to 16 such slabs in all (32 MB); beyond them it is unmapped, so the process
// keeps no more than it uses plus those. While the pool grows slab after slab (a large
// transaction), a helper thread maps and faults in up to four slabs ahead of need (8 MB), so
// the kernel clears their memory beside the engine's work rather than in it.
//
// Slab layout: a 64-byte header (its size class, free list, fresh-block cursor, live count,
// links), then blocks of the class's stride back to back. A released block holds the link
// of the slab's free list in its first 8 bytes.
#pragma once

#include <cstddef>

#include "platform/rtl/types.h"

namespace page_pool {

// A block of at least bytes bytes, or nullptr when bytes exceeds an eighth of a slab or no
// memory can be mapped (the caller then uses the general heap). zeroed tells whether every
// byte of the block is zero (a block never handed out before).
// Thread-safe.
Byte* Take(std::size_t bytes, bool& zeroed);
// Releases a block. REQUIRES: block came from Take and was not released since. Thread-safe.
void Give(Byte* block);
// The slabs mapped now.
std::size_t SlabCount();
// The slabs faulted in ahead of need and not yet handed out (not among SlabCount's).
std::size_t ReadySlabCount();

}  // namespace page_pool
