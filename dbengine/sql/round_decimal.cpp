#include "dbengine/sql/round_decimal.h"

#include <cmath>

namespace {

constexpr Double kTolerance = 5.481726184209375e-16;

// Nearest integer, halves to even.
Int64 RoundEven(Extended x) { return static_cast<Int64>(std::nearbyintl(x)); }

}  // namespace

Extended RoundDecimal(Double value, Integer digits, TABSRoundingMode mode) {
  const Extended v = value;
  if (mode == rmNone || !std::isfinite(v)) return v;
  Extended p = 1.0L;
  for (Integer i = 0; i < (digits < 0 ? -digits : digits) && i < 4932; ++i) p *= 10.0L;
  const Extended tol = std::fabs(v * static_cast<Extended>(kTolerance));
  const Extended y = digits >= 0 ? v * p : v / p;
  const Extended e = digits >= 0 ? tol * p : tol / p;
  if (!(std::fabs(y) + e + 1.0L < 9.2e18L)) return v;
  Int64 r;
  switch (mode) {
    case rmHalfEven: {
      const Int64 a = RoundEven(y - e);
      r = a % 2 == 0 ? a : RoundEven(y + e);
      break;
    }
    case rmHalfPos: r = RoundEven(y + e); break;
    case rmHalfNeg: r = RoundEven(y - e); break;
    case rmHalfDown: r = RoundEven(std::fabs(y) - e); break;
    case rmHalfUp: r = RoundEven(std::fabs(y) + e); break;
    case rmRndNeg: r = RoundEven(y + e - 0.5L); break;
    case rmRndPos: r = RoundEven(y - e + 0.5L); break;
    case rmRndDown: r = RoundEven(std::fabs(y) + e - 0.5L); break;
    case rmRndUp: r = RoundEven(std::fabs(y) - e + 0.5L); break;
    default: r = RoundEven(y); break;
  }
  Extended result = digits >= 0 ? static_cast<Extended>(r) / p : static_cast<Extended>(r) * p;
  if ((mode == rmHalfDown || mode == rmHalfUp || mode == rmRndDown || mode == rmRndUp) && value < 0) result = -result;
  return result;
}
