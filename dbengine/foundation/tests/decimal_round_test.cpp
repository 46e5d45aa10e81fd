#include "dbengine/foundation/decimal_round.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

namespace {

struct RoundCase {
  double value;
  Integer digits;
  TABSRoundingMode mode;
  long double expected;
};

// Ties at .5, values just off a tie, negative values, and places on both sides of the point.
const RoundCase kCases[] = {
    {2.5, 0, rmHalfEven, 2},      {3.5, 0, rmHalfEven, 4},      {-2.5, 0, rmHalfEven, -2},
    {-3.5, 0, rmHalfEven, -4},    {2.51, 0, rmHalfEven, 3},     {0.125, 2, rmHalfEven, 0.12L},
    {2.5, 0, rmHalfPos, 3},       {-2.5, 0, rmHalfPos, -2},     {2.5, 0, rmHalfNeg, 2},
    {-2.5, 0, rmHalfNeg, -3},     {2.5, 0, rmHalfDown, 2},      {-2.5, 0, rmHalfDown, -2},
    {2.5, 0, rmHalfUp, 3},        {-2.5, 0, rmHalfUp, -3},      {-2.4, 0, rmHalfUp, -2},
    {2.3, 0, rmRndNeg, 2},        {2.0, 0, rmRndNeg, 2},        {-2.3, 0, rmRndNeg, -3},
    {2.3, 0, rmRndPos, 3},        {2.0, 0, rmRndPos, 2},        {-2.7, 0, rmRndPos, -2},
    {-2.7, 0, rmRndDown, -2},     {2.7, 0, rmRndDown, 2},       {-2.2, 0, rmRndUp, -3},
    {2.2, 0, rmRndUp, 3},         {3.0, 0, rmRndUp, 3},         {1250, -2, rmHalfPos, 1300},
    {1250, -2, rmHalfEven, 1200}, {1350, -2, rmHalfEven, 1400}, {-1250, -2, rmHalfUp, -1300},
    {1234, -1, rmRndNeg, 1230},   {2.675, 2, rmHalfPos, 2.68L}, {2.675, 2, rmHalfUp, 2.68L},
    {1.005, 2, rmHalfUp, 1.01L},  {-1.005, 2, rmHalfUp, -1.01L}, {2.665, 2, rmHalfEven, 2.66L},
    {0.0, 3, rmRndUp, 0},         {2.5, 0, TABSRoundingMode(42), 2},
    // Large magnitudes: still inside Int64 after scaling, and far beyond it.
    {123456789012.5, 0, rmHalfEven, 123456789012.0L},
    {1e300, 2, rmHalfUp, 1e300L}, {-1e300, -2, rmRndNeg, -1e300L},
    // Places far to the left of any digit give 0, also where the power of ten itself leaves
    // the extended range.
    {5.0, -4932, rmHalfEven, 0}, {5.0, -4933, rmHalfEven, 0}, {-7.0, -100000, rmRndUp, 0},
    {1e300, -5000, rmRndPos, 0},
};

TEST(RoundDecimal, TableOfModesAndPlaces) {
  for (const RoundCase& c : kCases) {
    const long double got = RoundDecimal(c.value, c.digits, c.mode);
    EXPECT_NEAR(double(got), double(c.expected), std::fabs(double(c.expected)) * 1e-15)
        << c.value << " digits " << c.digits << " mode " << int(c.mode);
  }
}

TEST(RoundDecimal, ModeNoneAndNonFiniteValuesComeBackUnchanged) {
  EXPECT_EQ(RoundDecimal(2.675, 2, rmNone), Extended(2.675));
  EXPECT_EQ(RoundDecimal(-7.77, -1, rmNone), Extended(-7.77));
  for (int mode = 0; mode <= 10; ++mode) {
    const auto m = TABSRoundingMode(mode);
    EXPECT_EQ(RoundDecimal(HUGE_VAL, 0, m), HUGE_VALL);
    EXPECT_EQ(RoundDecimal(-HUGE_VAL, 3, m), -HUGE_VALL);
    EXPECT_TRUE(std::isnan(RoundDecimal(std::numeric_limits<double>::quiet_NaN(), 1, m)));
  }
  EXPECT_EQ(RoundDecimal(2.675, 100000, rmHalfEven), Extended(2.675));
}

TEST(RoundDecimal, ToleranceDecidesTiesHiddenBelowTheirDecimalText) {
  EXPECT_EQ(std::bit_cast<UInt64>(RoundingToleranceFactor), 0x3CC3C0000001E5EDull);
  // 2.675 is stored just below the tie: without tolerance it rounds down, with it up.
  EXPECT_NEAR(double(RoundDecimalWithTolerance(2.675, 2, rmHalfUp, 0.0)), 2.67, 1e-15);
  EXPECT_NEAR(double(RoundDecimalWithTolerance(2.675, 2, rmHalfUp, RoundingToleranceFactor)), 2.68, 1e-15);
  // A value a clear step past the tolerance below a tie is not pulled up.
  EXPECT_NEAR(double(RoundDecimal(2.67499, 2, rmHalfUp)), 2.67, 1e-15);
  // Floor and ceiling do not move whole numbers that carry representation noise.
  EXPECT_NEAR(double(RoundDecimal(0.1 * 3, 1, rmRndPos)), 0.3, 1e-15);
  EXPECT_NEAR(double(RoundDecimal(0.7 + 0.1, 1, rmRndNeg)), 0.8, 1e-15);
}

// The directed modes round a value that is not whole to the next whole number however
// small its fraction: a scaled value below 2^-65 is lost when half a unit is added to it,
// and ceiling or floor must not then turn into rounding to nearest. A whole number is a
// floor and a ceiling of itself, also without tolerance.
TEST(RoundDecimal, DirectedModesReachPastTinyFractions) {
  const struct {
    double value;
    Integer digits;
    TABSRoundingMode mode;
    long double expected;
  } cases[] = {
      {1e-20, 0, rmRndPos, 1},   {1e-20, 0, rmRndUp, 1},     {-1e-20, 0, rmRndNeg, -1},
      {-1e-20, 0, rmRndUp, -1},  {1e-20, 0, rmRndNeg, 0},    {-1e-20, 0, rmRndPos, 0},
      {1e-20, 0, rmRndDown, 0},  {-1e-20, 0, rmRndDown, 0},  {1e-22, 2, rmRndPos, 0.01L},
      {-1e-25, 3, rmRndUp, -0.001L}, {5e-21, -2, rmRndPos, 100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundDecimal(c.value, c.digits, c.mode), c.expected) << c.value << " digits " << c.digits << " mode " << int(c.mode);
  for (int mode = rmRndNeg; mode <= rmRndUp; ++mode)
    for (double v : {3.0, -3.0, 5.0, -7.0})
      EXPECT_EQ(RoundDecimalWithTolerance(v, 0, TABSRoundingMode(mode), 0.0), Extended(v)) << v << " mode " << mode;
}

// Where the tolerance would reach half a unit (numbers of 15 digits and more at the place
// asked for), a whole number stays itself in every mode rather than moving by dozens.
TEST(RoundDecimal, WholeNumbersOfManyDigitsStayWhole) {
  for (double v : {1e15, 1e16, 1e17, -1e17, 123456789012345680.0, 4503599627370497.0, -4503599627370497.0})
    for (int mode = 1; mode <= 9; ++mode)
      EXPECT_EQ(RoundDecimal(v, 0, TABSRoundingMode(mode)), Extended(v)) << std::fixed << v << " mode " << mode;
  EXPECT_EQ(RoundDecimal(10000000000.5, 6, rmHalfEven), Extended(10000000000.5));
  EXPECT_EQ(RoundDecimal(123456789012345680.0, -2, rmHalfEven), 123456789012345700.0L);
  EXPECT_EQ(RoundDecimal(-1e20, -2, rmHalfEven), -1e20L);
}

TEST(RoundDecimal, NamesAndDescriptionsAsStored) {
  EXPECT_EQ(RoundingModeName(rmHalfEven), "HalfEven");
  EXPECT_EQ(RoundingModeDescription(rmHalfEven), "Round to nearest or to even whole number (a.k.a Bankers) ");
  EXPECT_EQ(RoundingModeName(rmRndUp), "RndUp");
  EXPECT_EQ(RoundingModeDescription(rmRndPos), "Round toward positive. (a.k.a. Ceil ) ");
}

}  // namespace
