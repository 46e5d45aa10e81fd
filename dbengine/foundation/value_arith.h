// Integer arithmetic in the width of a value's type, as typed values compute: sums wrap
// around (done in unsigned arithmetic, so no overflow is ever undefined), and a product or
// a quotient that the type cannot hold raises the platform's error instead.
// The operations on typed values themselves are TABSVariant::Add, Multiply, Divide and
// Negate (typed_value.h).
#pragma once

#include <concepts>
#include <limits>
#include <type_traits>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/types.h"

// a + b wrapped in T's width (INTEGER 2147483647 + 1 is -2147483648).
template <std::integral T>
T WrapAdd(T a, T b) {
  return static_cast<T>(static_cast<UInt64>(a) + static_cast<UInt64>(b));
}

// a × b wrapped in T's width.
template <std::integral T>
T WrapMultiply(T a, T b) {
  return static_cast<T>(static_cast<UInt64>(a) * static_cast<UInt64>(b));
}

// a × b, raising EIntOverflow when T cannot hold it: a product wrapped into T's width is a
// plausible number that is simply wrong (100000 × 100000 is not 1410065408).
template <std::integral T>
T CheckedMultiply(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow(rtlmsg::SIntOverflow);
  return r;
}

// -a wrapped in T's width (the two's complement for unsigned T; -(-128) is -128 for int8).
template <std::integral T>
T WrapNegate(T a) {
  return static_cast<T>(UInt64{0} - static_cast<UInt64>(a));
}

// a / b truncated toward zero. Raises EDivByZero for b = 0. The smallest value of a 32- or
// 64-bit type divided by -1 has no result in the type and raises EIntOverflow; in the
// narrower types it wraps (-128 / -1 is -128), as their arithmetic runs in 32 bits.
template <std::integral T>
T DivideTruncated(T a, T b) {
  if (b == 0) throw EDivByZero(rtlmsg::SDivByZero);
  if constexpr (std::is_signed_v<T>) {
    if (a == std::numeric_limits<T>::min() && b == -1) {
      if constexpr (sizeof(T) >= 4) throw EIntOverflow(rtlmsg::SIntOverflow);
      return a;
    }
  }
  return static_cast<T>(a / b);
}
