// Whole-buffer compression for BLOB blocks and internal files: the algorithm ids and names,
// and the two dispatch routines over zlib, bzip2 and the PPM codec.
//
// The mode (0..9) is needed only to compress: ZLIB takes it as the level (0 stores), BZIP as
// the block size in 100000-byte units (0 fails), PPM as the index into its model tables
// (0 fails). Output buffers come from the general heap (malloc); release them with
// FreeCodecBuffer.
#pragma once

#include <string_view>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// Algorithm ids, stored in BLOB descriptors and file headers.
inline constexpr Byte caNone = 0;
inline constexpr Byte caZLIB = 1;
inline constexpr Byte caBZIP = 2;
inline constexpr Byte caPPM = 3;

// The id of "NONE", "ZLIB", "BZIP" or "PPM", compared after upper-casing ASCII letters;
// 0 for any other name.
Byte CompressionAlgorithmFromName(std::string_view name);

// Compresses inSize bytes. True when a non-empty output was produced: outBuf (the caller's,
// to be released with FreeCodecBuffer) and outSize hold it. False for algorithm 0, inSize <= 0,
// a mode the codec refuses or any codec failure; outBuf is then nullptr and outSize 0.
bool ABSCompressBuffer(Byte algorithm, Byte mode, const void* inBuf, Integer inSize, void*& outBuf, Integer& outSize);

// Decompresses inSize bytes. outSize passes in the expected size (0 = unknown) and returns
// the produced size. False, with outBuf nullptr and outSize 0, for algorithm 0, inSize <= 0,
// damaged, truncated or dictionary-bound input, or output that would exceed a non-zero
// expected size. A true result may still differ from the expected size: callers compare.
bool ABSDecompressBuffer(Byte algorithm, const void* inBuf, Integer inSize, void*& outBuf, Integer& outSize);

// Releases an output buffer of the two routines above; nullptr is allowed.
void FreeCodecBuffer(void* buffer);

// bzip2's report of a failed internal consistency check (a fault of the library, never of the
// data): "Compression Error %d" with the library's error number. It is raised out of the
// bzip2 call that failed; the two routines above catch it and answer false.
class EBZip2Error : public Exception {
 public:
  explicit EBZip2Error(int code) : Exception("Compression Error %d", {code}) {}
};
