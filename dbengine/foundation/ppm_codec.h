// The PPM codec's entry points, called by the compression dispatch under its codec lock.
//
// Coded stream:
//   bytes 0-3  header, little-endian 32 bits: (maximum order - 1) in bits 0-3,
//              (model memory in MB - 1) in bits 4-11, 6 in bits 12-15 (variant G), 0 above
//   bytes 4-   the range coder's output for the bytes and the end-of-data marker, ending
//              with the coder's 4 flush bytes
// The stream does not record the decoded length: the end-of-data marker ends it.
#pragma once

#include "platform/rtl/types.h"

// Both routines take the output buffer's size besides the buffer, so that no stream, sound
// or damaged, is ever written past it.
//
// Encodes inSize bytes into outBuf (outCapacity bytes) with the model memory in MB (1..256)
// and the maximum model order (2..16); returns the bytes written, header included, or 0
// when the parameters are out of range, the model memory cannot be obtained or the stream
// would not fit in outCapacity (nothing is ever written past it).
Integer PPMCompress(const void* inBuf, Integer inSize, void* outBuf, Integer outCapacity, Integer memory,
                    Integer maxOrder);
// Decodes a stream of PPMCompress into outBuf (outCapacity bytes, the expected size); returns
// the bytes produced, or 0 when the header is not of variant G, the model memory cannot be
// obtained, the stream is damaged or truncated, or the output would exceed outCapacity.
// Never reads past inSize nor writes past outCapacity.
Integer PPMDecompress(const void* inBuf, Integer inSize, void* outBuf, Integer outCapacity);
