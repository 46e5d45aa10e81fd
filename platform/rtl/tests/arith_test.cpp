#include "platform/rtl/arith.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/rtl/exceptions.h"

namespace {

constexpr Integer kMinInt = std::numeric_limits<Integer>::min();
constexpr Integer kMaxInt = std::numeric_limits<Integer>::max();
constexpr Int64 kMinInt64 = std::numeric_limits<Int64>::min();
constexpr Int64 kMaxInt64 = std::numeric_limits<Int64>::max();

TEST(Arith, MulDivRoundsHalfAwayFromZero) {
  struct Row {
    Integer a, b, c, expected;
  };
  const Row rows[] = {
      {5, 3, 0, -1},          // zero divisor
      {10, 3, 4, 8},          // 7.5
      {-10, 3, 4, -8},        // -7.5
      {10, -3, -4, 8},
      {1, 1, 3, 0},           // 0.33
      {2, 1, 3, 1},           // 0.67
      {kMaxInt, kMaxInt, kMaxInt, kMaxInt},  // the product needs 62 bits
      {kMaxInt, 2, 1, -1},    // the result does not fit
      {kMinInt, 1, 1, kMinInt},
      {kMinInt, -1, 1, -1},
      {100, 127, 200, 64},    // 63.5
  };
  for (const Row& r : rows) EXPECT_EQ(MulDiv(r.a, r.b, r.c), r.expected) << r.a << "*" << r.b << "/" << r.c;
}

TEST(Arith, RoundingAndParts) {
  struct Row {
    Extended x;
    Int64 round, trunc;
    Integer ceil, floor;
    Extended frac;
  };
  const Row rows[] = {
      {2.5, 2, 2, 3, 2, 0.5},
      {3.5, 4, 3, 4, 3, 0.5},
      {-2.5, -2, -2, -2, -3, -0.5},
      {-3.5, -4, -3, -3, -4, -0.5},
      {0.5, 0, 0, 1, 0, 0.5},
      {1.5, 2, 1, 2, 1, 0.5},
      {2.4999999999999996, 2, 2, 3, 2, 2.4999999999999996 - 2},
      {-0.25, 0, 0, 0, -1, -0.25},
      {7, 7, 7, 7, 7, 0},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Round(r.x), r.round) << r.x;
    EXPECT_EQ(Trunc(r.x), r.trunc) << r.x;
    EXPECT_EQ(Ceil(r.x), r.ceil) << r.x;
    EXPECT_EQ(Floor(r.x), r.floor) << r.x;
    EXPECT_EQ(Frac(r.x), r.frac) << r.x;
    EXPECT_EQ(Int(r.x), static_cast<Extended>(r.trunc)) << r.x;
  }
  EXPECT_EQ(Round(-9223372036854775808.0L), kMinInt64);
  EXPECT_EQ(Trunc(9223372036854775807.0L), kMaxInt64);
  EXPECT_EQ(Int(1e30L), 1e30L);
}

TEST(Arith, ConversionsOutOfRangeRaiseInvalidOp) {
  const Extended nan = std::numeric_limits<Extended>::quiet_NaN();
  const Extended inf = std::numeric_limits<Extended>::infinity();
  EXPECT_THROW(Round(9223372036854775808.0L), EInvalidOp);
  EXPECT_THROW(Round(nan), EInvalidOp);
  EXPECT_THROW(Trunc(-inf), EInvalidOp);
  EXPECT_THROW(Trunc(1e19L), EInvalidOp);
  EXPECT_THROW(Ceil(2147483647.5L), EInvalidOp);
  EXPECT_THROW(Floor(-2147483648.5L), EInvalidOp);
  EXPECT_EQ(Floor(-2147483648.0L), kMinInt);
}

TEST(Arith, Powers) {
  EXPECT_EQ(IntPower(2, 10), 1024);
  EXPECT_EQ(IntPower(2, -2), 0.25L);
  EXPECT_EQ(IntPower(-3, 3), -27);
  EXPECT_EQ(IntPower(5, 0), 1);
  EXPECT_EQ(IntPower(1, kMinInt), 1);
  EXPECT_THROW(IntPower(0, -1), EZeroDivide);
  EXPECT_THROW(IntPower(10, 100000), EOverflow);
  EXPECT_EQ(Power(0, 0), 1);
  EXPECT_EQ(Power(0, 2.5), 0);
  EXPECT_EQ(Power(-2, 3), -8);
  EXPECT_EQ(Power(2, -1), 0.5L);
  EXPECT_NEAR(static_cast<double>(Power(2, 0.5)), std::sqrt(2.0), 1e-15);
  EXPECT_THROW(Power(-8, 1.0 / 3), EInvalidOp);
  EXPECT_THROW(Power(0, -0.5), EZeroDivide);
  EXPECT_THROW(Power(10, 1e10), EOverflow);
}

TEST(Arith, IntegerDivisionRaisesInsteadOfTrapping) {
  EXPECT_EQ(DivInt(7, -2), -3);
  EXPECT_EQ(ModInt(-7, 2), -1);
  EXPECT_EQ(ModInt(kMinInt, -1), 0);
  EXPECT_EQ(ModInt(kMinInt64, Int64{-1}), 0);
  EXPECT_EQ(DivInt(kMinInt64, Int64{2}), kMinInt64 / 2);
  EXPECT_THROW(DivInt(1, 0), EDivByZero);
  EXPECT_THROW(ModInt(1, 0), EDivByZero);
  EXPECT_THROW(DivInt(Int64{1}, Int64{0}), EDivByZero);
  EXPECT_THROW(DivInt(kMinInt, -1), EIntOverflow);
  EXPECT_THROW(DivInt(kMinInt64, Int64{-1}), EIntOverflow);
  Integer q = 0, r = 0;
  DivMod(17, 5, q, r);
  EXPECT_EQ(q, 3);
  EXPECT_EQ(r, 2);
  EXPECT_THROW(DivMod(kMinInt, -1, q, r), EIntOverflow);
}

TEST(Arith, CurrencyArithmetic) {
  const Currency max{kMaxInt64};
  EXPECT_EQ((Currency{15000} + Currency{2500}).Value, 17500);
  EXPECT_EQ((Currency{15000} - Currency{25000}).Value, -10000);
  EXPECT_EQ((-Currency{3}).Value, -3);
  EXPECT_EQ((Currency{25000} * Currency{30000}).Value, 75000);  // 2.5 × 3
  EXPECT_EQ((Currency{1} * Currency{5000}).Value, 0);            // 0.00005: half to even
  EXPECT_EQ((Currency{3} * Currency{5000}).Value, 2);            // 0.00015
  EXPECT_EQ((Currency{10000} / Currency{30000}).Value, 3333);
  EXPECT_EQ((Currency{-20000} / Currency{30000}).Value, -6667);
  EXPECT_EQ((max * Currency{10000}).Value, kMaxInt64);           // the product needs 128 bits
  EXPECT_EQ(IntToCurr(-7).Value, -70000);
  EXPECT_EQ(CurrToFloat(Currency{12345}), 1.2345L);
  EXPECT_THROW(max + Currency{1}, EOverflow);
  EXPECT_THROW(-Currency{kMinInt64}, EOverflow);
  EXPECT_THROW(max * Currency{20000}, EOverflow);
  EXPECT_THROW(Currency{1} / Currency{0}, EZeroDivide);
  EXPECT_THROW(IntToCurr(kMaxInt64 / 1000), EOverflow);
}

}  // namespace
