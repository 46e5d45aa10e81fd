#include "dbengine/foundation/decimal_round.h"

#include <array>
#include <cmath>

namespace {

struct ModeText {
  std::string_view name;
  std::string_view description;
};

constexpr std::array<ModeText, 10> kModeTexts = {{
    {"None", "No rounding."},
    {"HalfEven", "Round to nearest or to even whole number (a.k.a Bankers) "},
    {"HalfPos", "Round to nearest or toward positive"},
    {"HalfNeg", "Round to nearest or toward negative"},
    {"HalfDown", "Round to nearest or toward zero"},
    {"HalfUp", "Round to nearest or away from zero"},
    {"RndNeg", "Round toward negative. (a.k.a. Floor) "},
    {"RndPos", "Round toward positive. (a.k.a. Ceil ) "},
    {"RndDown", "Round toward zero. (a.k.a. Trunc) "},
    {"RndUp", "Round away from zero."},
}};

// The largest magnitude whose nearest integer still fits Int64 (2^63, exclusive).
constexpr Extended kInt64Limit = 9223372036854775808.0L;

// Rounding to the nearest integer, a tie to even (the processor's default mode).
Int64 RoundEven(Extended x) { return static_cast<Int64>(std::nearbyintl(x)); }

}  // namespace

std::string_view RoundingModeName(TABSRoundingMode mode) { return kModeTexts.at(mode).name; }

std::string_view RoundingModeDescription(TABSRoundingMode mode) { return kModeTexts.at(mode).description; }

Extended RoundDecimal(double value, Integer digits, TABSRoundingMode mode) {
  return RoundDecimalWithTolerance(value, digits, mode, RoundingToleranceFactor);
}

Extended RoundDecimalWithTolerance(Extended value, Integer digits, TABSRoundingMode mode, double tolerance) {
  if (mode == rmNone || !std::isfinite(value)) return value;
  Extended p = 1.0L;
  for (Int64 i = std::llabs(digits); i > 0 && std::isfinite(p); --i) p *= 10.0L;
  const bool magnitudeMode = mode == rmHalfDown || mode == rmHalfUp || mode == rmRndDown || mode == rmRndUp;
  if (!std::isfinite(p)) {
    // Places to the right of the extended range: the value has no digit there to round.
    if (digits > 0) return value;
    // Places to the left of it: every value is a vanishing fraction of that power of ten
    // and rounds to 0, as it does where the power still fits (0 times an infinite power
    // would give no number at all).
    return magnitudeMode && value < 0 ? -0.0L : 0.0L;
  }
  const Extended slack = std::fabs(value * tolerance);
  const Extended y = digits >= 0 ? value * p : value / p;
  Extended e = digits >= 0 ? slack * p : slack / p;
  // The tolerance grows with the number: from about 9e14 units on it would reach half a
  // unit, and a whole number would then round to a neighbour dozens of units away (1e17 to
  // 100000000000000055). A quarter unit still absorbs the binary error of such a number,
  // which is a whole number at that scale anyway, and keeps y ± e exact in extended.
  if (e >= 0.5L) e = 0.25L;
  // Anything within a unit of the Int64 limit is a whole number already.
  if (!std::isfinite(y) || std::fabs(y) + e + 1.0L >= kInt64Limit) return value;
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
    // Floor and ceiling proper, not a nearest rounding shifted by half a unit: adding the
    // half swallows a scaled value below 2^-65 (ceiling 1e-20 gave 0), and a whole number
    // reached exactly sat on a tie that went to the even neighbour (floor 3 gave 2).
    case rmRndNeg: r = static_cast<Int64>(std::floor(y + e)); break;
    case rmRndPos: r = static_cast<Int64>(std::ceil(y - e)); break;
    case rmRndDown: r = static_cast<Int64>(std::floor(std::fabs(y) + e)); break;
    case rmRndUp: r = static_cast<Int64>(std::ceil(std::fabs(y) - e)); break;
    default: r = RoundEven(y); break;
  }
  Extended result = digits >= 0 ? static_cast<Extended>(r) / p : static_cast<Extended>(r) * p;
  if (magnitudeMode && value < 0) result = -result;
  return result;
}
