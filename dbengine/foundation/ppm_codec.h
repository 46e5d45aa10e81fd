// The PPM codec's entry points, called by the compression dispatch under its codec lock.
// The codec is not built yet: both entry points report failure (0) for now, which the
// dispatch turns into a false result.
#pragma once

#include "platform/rtl/types.h"

// Encodes inSize bytes into outBuf (outCapacity bytes) with the model memory in MB and the
// maximum model order; returns the bytes written, header included, or 0 on failure (never
// writes past outCapacity).
Integer PPMCompress(const void* inBuf, Integer inSize, void* outBuf, Integer outCapacity, Integer memory,
                    Integer maxOrder);
// Decodes a stream of PPMCompress into outBuf (outCapacity bytes, the expected size); returns
// the bytes produced, or 0 on failure (never writes past outCapacity).
Integer PPMDecompress(const void* inBuf, Integer inSize, void* outBuf, Integer outCapacity);
