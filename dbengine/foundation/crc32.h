// ComputeCRC32: the reflected CRC-32 (polynomial 0xEDB88320) with no initial and no final
// inversion. Callers start from 0 and store the result as it comes; the value equals the
// published CRC-32 started from 0 without the final complement, or, equivalently, the
// complement of zlib's crc32 started from 0xFFFFFFFF. ComputeCRC32(0, "abc", 3) = 0xCA6598D0.
#pragma once

#include "platform/rtl/types.h"

// Continues crc over size bytes of buffer. A nil buffer or size <= 0 returns crc unchanged.
// The CRC of several pieces is the result of one piece passed as the start of the next.
Cardinal ComputeCRC32(Cardinal crc, const void* buffer, Integer size);
