#include "grid/editors/memory_stream_eh.h"

#include <cstdlib>
#include <limits>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/consts.h"

void* TMemoryStreamEh::Realloc(Int64& newCapacity) {
  // A step that is not positive would never round; one byte keeps the request as it is.
  const Int64 step = HalfCapacityStep > 0 ? Int64{2} * HalfCapacityStep : 1;
  if (newCapacity > 0 && newCapacity != GetSize()) {
    // Fixed steps also for large buffers (a clipboard copy of 100,000 rows writes 150 MB of
    // RTF through here): the allocator grows a large block by remapping its pages rather than
    // copying them, so each step costs little, and the block never overshoots by more than
    // one step.
    if (newCapacity > std::numeric_limits<Int64>::max() - (step - 1)) throw EStreamError(rtlmsg::SMemoryStreamError);
    // Rounded by division rather than by masking the low bits: a step that is not a power of
    // two then still gives a multiple at least as large as the request, where the mask could
    // give less and the next write would run past the block.
    newCapacity = (newCapacity + step - 1) / step * step;
  }
  void* block = Memory();
  if (newCapacity == Capacity()) return block;
  if (newCapacity == 0) {
    std::free(block);
    return nullptr;
  }
  if (static_cast<UInt64>(newCapacity) > std::numeric_limits<std::size_t>::max())
    throw EStreamError(rtlmsg::SMemoryStreamError);
  // The C heap stands in for movable global memory, which this system does not have; the
  // base stream's destructor frees the block with std::free.
  void* grown = std::realloc(block, static_cast<std::size_t>(newCapacity));
  if (grown == nullptr) throw EStreamError(rtlmsg::SMemoryStreamError);
  return grown;
}
