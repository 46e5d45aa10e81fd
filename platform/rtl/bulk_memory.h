// Memory for large buffers written in one go, such as a whole grid rendered in a clipboard
// format. Such a buffer is fresh memory, and every 4 KiB page of fresh memory costs
// a fault on its first write: for tens of megabytes that is thousands of faults, which on a
// virtual machine can cost more than writing the bytes. Buffers of kBulkBytes and up are
// mapped on their own, aligned to 2 MiB and offered to the kernel's transparent huge pages
// (one fault per 2 MiB where the kernel allows it; plain pages where it does not). Smaller
// ones come from the heap as usual.
#pragma once

#include <cstddef>

namespace bulk {

// Buffers from this size up are mapped on their own.
constexpr std::size_t kBulkBytes = std::size_t{2} << 20;

// A buffer of bytes, zeroed when zero is set (and always from kBulkBytes up); nullptr when
// there is no memory. Free it with the size it has.
void* Allocate(std::size_t bytes, bool zero = false);
void Free(void* p, std::size_t bytes);
// Pages of their own for bytes, zeroed, straight from the system (whole pages; from
// kBulkBytes up starting on a huge page and offered huge pages); nullptr when there are
// none. Unmap them with the same size.
void* MapPages(std::size_t bytes);
void UnmapPages(void* p, std::size_t bytes);

// Moves (or grows or shrinks in place) a buffer from Allocate of oldBytes to newBytes,
// keeping the bytes both sizes hold (those past oldBytes are undefined); a large buffer's
// pages are moved rather than copied. nullptr when there is no memory (p stays as it was).
void* Reallocate(void* p, std::size_t oldBytes, std::size_t newBytes);

}  // namespace bulk
