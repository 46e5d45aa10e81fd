// TMemoryStreamEh: a memory stream that grows its block in steps of 2 x HalfCapacityStep
// bytes, so buffers built by many small writes (clipboard and export data) reallocate
// rarely. Raise HalfCapacityStep (a power of two) before writing large buffers.
#pragma once

#include "platform/classes/memory_stream.h"

class TMemoryStreamEh : public TMemoryStream {
 public:
  TMemoryStreamEh() = default;

  // Half of the growth step; the step must be a power of two.
  Integer HalfCapacityStep = 4096;

 protected:
  // Rounds a request that differs from the size up to a multiple of the step; a request of
  // 0 frees the block. Raises EStreamError "Out of memory while expanding memory stream"
  // and keeps the old block when the allocation fails.
  void* Realloc(Int64& newCapacity) override;
};
