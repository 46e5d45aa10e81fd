// Integer arithmetic in a type's width. Typed values (TABSVariant::Add, Subtract, Multiply,
// Divide and Negate, typed_value.h) compute their integer results with the checked forms
// below: a result the type cannot hold raises the engine's integer overflow (30125) rather
// than wrapping into a plausible wrong number. The wrapping forms (done in unsigned
// arithmetic, so no overflow is ever undefined) serve the day and millisecond arithmetic of
// dates and times.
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

// Raises EABSException 30125 "Integer overflow in numeric operator '<op>'": an integer
// result that its type cannot hold.
[[noreturn]] void RaiseIntegerOverflow(const char* op);

// a op b for op '+', '-' or '*', raising 30125 with the operator when T cannot hold it: a
// result wrapped into T's width is a plausible number that is simply wrong (2147483647 + 1
// is not -2147483648, 100000 × 100000 is not 1410065408).
template <std::integral T>
T CheckedOp(T a, T b, char op) {
  T r;
  const bool past = op == '+' ? __builtin_add_overflow(a, b, &r)
                    : op == '-' ? __builtin_sub_overflow(a, b, &r)
                                : __builtin_mul_overflow(a, b, &r);
  if (past) RaiseIntegerOverflow(op == '+' ? "+" : op == '-' ? "-" : "*");
  return r;
}

template <std::integral T>
T CheckedMultiply(T a, T b) {
  return CheckedOp(a, b, '*');
}

// a / b truncated toward zero. Raises EDivByZero for b = 0. The one quotient no signed type
// holds, its smallest value divided by -1, raises the platform's EIntOverflow in the 32- and
// 64-bit types, and 30125 in the narrower ones, where it would wrap (-128 / -1 in SHORTINT
// is 128, not -128).
template <std::integral T>
T CheckedDivide(T a, T b) {
  if (b == 0) throw EDivByZero(rtlmsg::SDivByZero);
  if constexpr (std::is_signed_v<T>) {
    if (a == std::numeric_limits<T>::min() && b == -1) {
      if constexpr (sizeof(T) >= 4) throw EIntOverflow(rtlmsg::SIntOverflow);
      RaiseIntegerOverflow("/");
    }
  }
  return static_cast<T>(a / b);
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
