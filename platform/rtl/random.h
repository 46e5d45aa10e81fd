// The platform's pseudo-random generator: a 32-bit linear congruential generator whose
// sequence is fixed by its seed, so a stored seed reproduces the same values everywhere.
//
//   RandSeed := RandSeed * 134775813 + 1   (mod 2^32), before every draw
//   Random(n) = (UInt64(Cardinal(RandSeed)) * Cardinal(n)) >> 32
//   Random()  = Cardinal(RandSeed) * 2^-32, in [0, 1)
//
// The state is one process-wide seed. It is atomic: draws
// from several threads never tear the seed and each draw takes its own step, but threads
// that draw at the same time interleave their sequences.
#pragma once

#include <atomic>

#include "platform/rtl/types.h"

// The seed; assign to it to restart a sequence (RandSeed = 0).
extern std::atomic<Integer> RandSeed;

// Steps the seed and returns an integer in [0, range) for range > 0. A range of 0 gives 0;
// a negative range is taken as its unsigned 32-bit value by the multiply.
Integer Random(Integer range);
// Steps the seed and returns a value in [0, 1).
Extended Random();
// Seeds the generator from the installed clock's high-resolution counter (clock.h), so a
// test's fake clock makes it deterministic.
void Randomize();
// An integer in [min(from, to), max(from, to)): Random(|to - from|) + the smaller bound.
Integer RandomRange(Integer from, Integer to);
