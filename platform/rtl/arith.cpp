#include "platform/rtl/arith.h"

#include <cmath>
#include <limits>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

namespace {

// -2^63 and 2^63 are exact in Extended; every Int64 lies in [kMinInt64, kTwoTo63).
constexpr Extended kMinInt64 = -9223372036854775808.0L;
constexpr Extended kTwoTo63 = 9223372036854775808.0L;

Int64 ToInt64(Extended integral) {
  if (!(integral >= kMinInt64 && integral < kTwoTo63)) throw EInvalidOp(rtlmsg::SInvalidOp);
  return static_cast<Int64>(integral);
}

Integer ToInteger(Extended integral) {
  if (!(integral >= std::numeric_limits<Integer>::min() && integral <= std::numeric_limits<Integer>::max()))
    throw EInvalidOp(rtlmsg::SInvalidOp);
  return static_cast<Integer>(integral);
}

template <typename T>
void CheckDivision(T a, T b) {
  if (b == 0) throw EDivByZero(rtlmsg::SDivByZero);
  if (a == std::numeric_limits<T>::min() && b == -1) throw EIntOverflow(rtlmsg::SIntOverflow);
}

template <typename T>
T Remainder(T a, T b) {
  if (b == 0) throw EDivByZero(rtlmsg::SDivByZero);
  if (b == -1) return 0;  // also for the least value, where the processor would trap
  return a % b;
}

Currency CheckedCurrency(__int128 raw) {
  if (raw < std::numeric_limits<Int64>::min() || raw > std::numeric_limits<Int64>::max())
    throw EOverflow(rtlmsg::SOverflow);
  return Currency{static_cast<Int64>(raw)};
}

// n / d rounded half to even. REQUIRES: d != 0.
__int128 DivideHalfEven(__int128 n, __int128 d) {
  __int128 q = n / d;
  const __int128 r = n % d;
  if (r != 0) {
    const __int128 twice = (r < 0 ? -r : r) * 2;
    const __int128 absD = d < 0 ? -d : d;
    if (twice > absD || (twice == absD && (q & 1) != 0)) q += ((n < 0) != (d < 0)) ? -1 : 1;
  }
  return q;
}

}  // namespace

Integer MulDiv(Integer a, Integer b, Integer c) {
  if (c == 0) return -1;
  const Int64 p = static_cast<Int64>(a) * b;
  Int64 q = p / c;
  const Int64 r = p % c;
  // Half away from zero: |2r| >= |c| moves the quotient away from zero.
  if (r != 0 && 2 * (r < 0 ? -r : r) >= (c < 0 ? -static_cast<Int64>(c) : c)) q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q < std::numeric_limits<Integer>::min() || q > std::numeric_limits<Integer>::max()) return -1;
  return static_cast<Integer>(q);
}

Int64 Round(Extended x) {
  if (std::isnan(x)) throw EInvalidOp(rtlmsg::SInvalidOp);
  const Extended t = std::trunc(x);
  const Extended frac = x - t;  // exact: x and t share their leading bits
  if (std::fabs(frac) != 0.5L) return ToInt64(std::round(x));
  return ToInt64(std::fmod(t, 2.0L) == 0 ? t : t + (x < 0 ? -1 : 1));
}

Int64 Trunc(Extended x) { return ToInt64(std::trunc(x)); }

Extended Int(Extended x) { return std::trunc(x); }

Extended Frac(Extended x) { return x - std::trunc(x); }

Integer Ceil(Extended x) { return ToInteger(std::ceil(x)); }

Integer Floor(Extended x) { return ToInteger(std::floor(x)); }

Extended IntPower(Extended base, Integer exponent) {
  UInt64 n = exponent < 0 ? UInt64{0} - static_cast<UInt64>(static_cast<Int64>(exponent)) : static_cast<UInt64>(exponent);
  Extended result = 1;
  Extended square = base;
  while (n != 0) {
    if (n & 1) result *= square;
    n >>= 1;
    if (n != 0) square *= square;
  }
  if (exponent < 0) {
    if (result == 0) throw EZeroDivide(rtlmsg::SZeroDivide);
    result = 1 / result;
  }
  if (std::isinf(result) && std::isfinite(base)) throw EOverflow(rtlmsg::SOverflow);
  return result;
}

Extended Power(Extended base, Extended exponent) {
  if (exponent == 0) return 1;
  if (base == 0) {
    if (exponent > 0) return 0;
    throw EZeroDivide(rtlmsg::SZeroDivide);
  }
  if (std::trunc(exponent) == exponent && std::fabs(exponent) <= std::numeric_limits<Integer>::max())
    return IntPower(base, static_cast<Integer>(exponent));
  if (base < 0 || std::isnan(base) || std::isnan(exponent)) throw EInvalidOp(rtlmsg::SInvalidOp);
  const Extended result = std::exp(exponent * std::log(base));
  if (std::isinf(result) && std::isfinite(base) && std::isfinite(exponent)) throw EOverflow(rtlmsg::SOverflow);
  return result;
}

Integer DivInt(Integer a, Integer b) {
  CheckDivision(a, b);
  return a / b;
}

Integer ModInt(Integer a, Integer b) { return Remainder(a, b); }

Int64 DivInt(Int64 a, Int64 b) {
  CheckDivision(a, b);
  return a / b;
}

Int64 ModInt(Int64 a, Int64 b) { return Remainder(a, b); }

void DivMod(Integer dividend, Integer divisor, Integer& result, Integer& remainder) {
  result = DivInt(dividend, divisor);
  remainder = ModInt(dividend, divisor);
}

void DivMod(Int64 dividend, Int64 divisor, Int64& result, Int64& remainder) {
  result = DivInt(dividend, divisor);
  remainder = ModInt(dividend, divisor);
}

Extended CurrToFloat(Currency c) { return static_cast<Extended>(c.Value) / Currency::Scale; }

Currency IntToCurr(Int64 value) { return CheckedCurrency(static_cast<__int128>(value) * Currency::Scale); }

Currency operator+(Currency a, Currency b) { return CheckedCurrency(static_cast<__int128>(a.Value) + b.Value); }

Currency operator-(Currency a, Currency b) { return CheckedCurrency(static_cast<__int128>(a.Value) - b.Value); }

Currency operator-(Currency a) { return CheckedCurrency(-static_cast<__int128>(a.Value)); }

Currency operator*(Currency a, Currency b) {
  return CheckedCurrency(DivideHalfEven(static_cast<__int128>(a.Value) * b.Value, Currency::Scale));
}

Currency operator/(Currency a, Currency b) {
  if (b.Value == 0) throw EZeroDivide(rtlmsg::SZeroDivide);
  return CheckedCurrency(DivideHalfEven(static_cast<__int128>(a.Value) * Currency::Scale, b.Value));
}
