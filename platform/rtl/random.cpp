#include "platform/rtl/random.h"

#include <algorithm>

#include "platform/rtl/clock.h"

std::atomic<Integer> RandSeed{0};

namespace {

// Advances the seed by one step and returns the new seed as unsigned.
Cardinal NextSeed() {
  Integer old = RandSeed.load(std::memory_order_relaxed);
  Cardinal next;
  do {
    next = static_cast<Cardinal>(old) * 134775813u + 1u;
  } while (!RandSeed.compare_exchange_weak(old, static_cast<Integer>(next), std::memory_order_relaxed));
  return next;
}

}  // namespace

Integer Random(Integer range) {
  const UInt64 product = static_cast<UInt64>(NextSeed()) * static_cast<Cardinal>(range);
  return static_cast<Integer>(static_cast<Cardinal>(product >> 32));
}

Extended Random() {
  constexpr Extended two2neg32 = 1.0L / 4294967296.0L;
  return static_cast<Extended>(NextSeed()) * two2neg32;
}

void Randomize() {
  RandSeed.store(static_cast<Integer>(static_cast<Cardinal>(CurrentClock().PerformanceCounter())),
                 std::memory_order_relaxed);
}

Integer RandomRange(Integer from, Integer to) {
  // The span is taken in 32-bit wrap-around arithmetic, so stored sequences replay exactly.
  const Cardinal low = static_cast<Cardinal>(std::min(from, to));
  const Cardinal span = static_cast<Cardinal>(std::max(from, to)) - low;
  return static_cast<Integer>(static_cast<Cardinal>(Random(static_cast<Integer>(span))) + low);
}
