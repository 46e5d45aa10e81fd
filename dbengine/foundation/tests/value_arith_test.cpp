#include "dbengine/foundation/value_arith.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/typed_value.h"

namespace {

// A value built by one setter, described for messages.
struct Val {
  std::function<void(TABSVariant&)> set;
  std::string text;
};
Val I8(int v) { return {[v](TABSVariant& x) { x.SetAsShortInt(ShortInt(v)); }, "SHORTINT " + std::to_string(v)}; }
Val I16(int v) { return {[v](TABSVariant& x) { x.SetAsSmallInt(SmallInt(v)); }, "SMALLINT " + std::to_string(v)}; }
Val I32(Integer v) { return {[v](TABSVariant& x) { x.SetAsInteger(v); }, "INTEGER " + std::to_string(v)}; }
Val I64(Int64 v) { return {[v](TABSVariant& x) { x.SetAsLargeInt(v); }, "LARGEINT " + std::to_string(v)}; }
Val U8(unsigned v) { return {[v](TABSVariant& x) { x.SetAsByte(Byte(v)); }, "BYTE " + std::to_string(v)}; }
Val U16(unsigned v) { return {[v](TABSVariant& x) { x.SetAsWord(Word(v)); }, "WORD " + std::to_string(v)}; }
Val U32(Cardinal v) { return {[v](TABSVariant& x) { x.SetAsCardinal(v); }, "CARDINAL " + std::to_string(v)}; }
Val F32(float v) { return {[v](TABSVariant& x) { x.SetAsSingle(v); }, "SINGLE " + std::to_string(v)}; }
Val F64(double v) { return {[v](TABSVariant& x) { x.SetAsDouble(v); }, "FLOAT " + std::to_string(v)}; }
Val F80(long double v) { return {[v](TABSVariant& x) { x.SetAsExtended(v); }, "EXTENDED"}; }
Val Cur(double v) { return {[v](TABSVariant& x) { x.SetAsCurrency(v); }, "CURRENCY " + std::to_string(v)}; }
Val Day(Integer v) { return {[v](TABSVariant& x) { x.SetAsDateNumber(v); }, "DATE " + std::to_string(v)}; }
Val Ms(Integer v) { return {[v](TABSVariant& x) { x.SetAsTimeNumber(v); }, "TIME " + std::to_string(v)}; }
Val Stamp(Integer d, Integer t) {
  return {[d, t](TABSVariant& x) { x.SetAsTimeStamp({d, t}); }, "DATETIME " + std::to_string(d) + "/" + std::to_string(t)};
}
Val Bool(bool v) { return {[v](TABSVariant& x) { x.SetAsBoolean(v); }, v ? "TRUE" : "FALSE"}; }
Val Str(const char* v) { return {[v](TABSVariant& x) { x.SetAsString(v); }, std::string("'") + v + "'"}; }
Val WStr(const char16_t* v) { return {[v](TABSVariant& x) { x.SetAsWideString(v); }, "wide text"}; }
Val Null(Byte type) { return {[type](TABSVariant& x) { x.Clear(type); }, "null of " + GetBaseDataTypeName(type)}; }
Val Blob() { return {[](TABSVariant& x) { x.SetData("ab", 2, btBlob); }, "BLOB"}; }

// The result: type, null flag and the stored form, compared as the stream bytes say it.
std::string Describe(const TABSVariant& v) {
  if (v.IsNull()) return GetBaseDataTypeName(v.GetDataType()) + " null";
  std::string bytes;
  const auto* p = static_cast<const unsigned char*>(v.GetDataBuffer());
  for (Integer i = 0; i < v.GetDataSize(); ++i) bytes += std::to_string(p[i]) + " ";
  return GetBaseDataTypeName(v.GetDataType()) + " " + bytes;
}
std::string Describe(const Val& x) {
  TABSVariant v;
  x.set(v);
  return Describe(v);
}

enum Op { kAdd, kMul, kDiv };

struct Case {
  Val left;
  Op op;
  Val right;
  Val result;        // when error is 0
  Integer error = 0;  // the native error expected instead, -1 for the platform's integer overflow
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const char* op = c.op == kAdd ? " + " : c.op == kMul ? " * " : " / ";
    SCOPED_TRACE(c.left.text + op + c.right.text);
    TABSVariant a, b;
    c.left.set(a);
    c.right.set(b);
    Integer error = 0;
    try {
      if (c.op == kAdd) a.Add(b);
      if (c.op == kMul) a.Multiply(b);
      if (c.op == kDiv) a.Divide(b);
    } catch (const EABSException& e) {
      error = e.NativeError;
    } catch (const EIntOverflow&) {
      error = -1;
    }
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(Describe(a), Describe(c.result));
    }
  }
}

constexpr Integer kMin32 = std::numeric_limits<Integer>::min();
constexpr Int64 kMin64 = std::numeric_limits<Int64>::min();
constexpr Int64 kMax64 = std::numeric_limits<Int64>::max();

// A sum or difference past its type raises the integer overflow (30125) where it used to
// wrap; the common type decides the width, and a signed and an unsigned operand meet in the
// signed type that holds both, whichever comes first.
TEST(ValueArithmetic, IntegerSumsPastTheTypeRaise) {
  RunCases({
      {I32(2147483647), kAdd, I32(1), {}, 30125},
      {I16(32767), kAdd, I16(1), {}, 30125},
      {I8(127), kAdd, I8(1), {}, 30125},
      {I64(kMax64), kAdd, I64(1), {}, 30125},
      {U8(255), kAdd, U8(1), {}, 30125},
      {U16(65535), kAdd, U16(1), {}, 30125},
      {U32(4294967295u), kAdd, U32(1), {}, 30125},
      {I32(kMin32), kAdd, I32(-1), {}, 30125},
      {I32(2147483646), kAdd, I32(1), I32(2147483647)},
      {I32(kMin32), kAdd, I32(0), I32(kMin32)},
      {I16(5), kAdd, U16(7), I32(12)},
      {U16(7), kAdd, I16(5), I32(12)},
      {I16(-1), kAdd, U16(0), I32(-1)},
      {I8(-1), kAdd, U32(0), I64(-1)},
      {I8(-1), kMul, U16(3), I32(-3)},
      {I8(-127), kMul, U16(1), I32(-127)},
      {I16(-6), kDiv, U16(3), I32(-2)},
      {I16(-6), kDiv, U32(3), I64(-2)},
      {I32(1), kAdd, F64(0.5), F64(1.5)},
      {Cur(1.5), kAdd, F64(1), F64(2.5)},
      {I32(2), kMul, Cur(1.25), Cur(2.5)},
      {F32(1.5f), kMul, F32(2), F32(3)},
      {F80(1.5L), kAdd, F80(1), F80(2.5L)},
  });
}

// A product the type cannot hold raises instead of wrapping into a plausible wrong number;
// the largest products each type holds, and the smallest value times 1, stay exact.
TEST(ValueArithmetic, ProductsPastTheTypeRaise) {
  RunCases({
      {I32(65536), kMul, I32(65536), {}, 30125},
      {I32(100000), kMul, I32(100000), {}, 30125},
      {I32(46341), kMul, I32(46341), {}, 30125},
      {I32(-46341), kMul, I32(-46341), {}, 30125},
      {I32(-46341), kMul, I32(46341), {}, 30125},
      {I32(kMin32), kMul, I32(-1), {}, 30125},
      {I32(46340), kMul, I32(46340), I32(2147395600)},
      {I32(-46340), kMul, I32(46341), I32(-2147441940)},
      {I32(kMin32), kMul, I32(1), I32(kMin32)},
      {I32(-65536), kMul, I32(32768), I32(kMin32)},
      {I16(300), kMul, I16(300), {}, 30125},
      {I16(181), kMul, I16(181), I16(32761)},
      {I8(-128), kMul, I8(-1), {}, 30125},
      {I8(-64), kMul, I8(2), I8(-128)},
      {U8(16), kMul, U8(16), {}, 30125},
      {U8(15), kMul, U8(17), U8(255)},
      {U16(65535), kMul, U16(65535), {}, 30125},
      {U32(65536), kMul, U32(65536), {}, 30125},
      {U32(65535), kMul, U32(65537), U32(4294967295u)},
      {I64(kMax64), kMul, I64(2), {}, 30125},
      {I64(3037000500), kMul, I64(3037000500), {}, 30125},
      {I64(3037000499), kMul, I64(3037000499), I64(9223372030926249001)},
      // The common type decides: INTEGER times LARGEINT is a LARGEINT product.
      {I32(100000), kMul, I64(100000), I64(10000000000)},
  });
}

// Every operator over every pair of integer types, at the types' bounds and just inside
// them, against exact arithmetic: the result lies in the signed type that holds both
// operands (or the wider of two of one signedness) and is exact, or it does not fit that
// type and raises 30125; a zero divisor raises 30128.
struct TIntType {
  TABSBaseDataType type;
  bool isSigned;
  int bits;
};
constexpr TIntType kIntTypes[] = {{btShortInt, true, 8},   {btSmallInt, true, 16}, {btInteger, true, 32},
                                  {btLargeInt, true, 64},  {btByte, false, 8},     {btWord, false, 16},
                                  {btCardinal, false, 32}};

__int128 Low(const TIntType& t) { return t.isSigned ? -(static_cast<__int128>(1) << (t.bits - 1)) : 0; }
__int128 High(const TIntType& t) {
  return t.isSigned ? (static_cast<__int128>(1) << (t.bits - 1)) - 1 : (static_cast<__int128>(1) << t.bits) - 1;
}

// The type two integer types compute in, worked out from the types' ranges.
TIntType Holding(const TIntType& a, const TIntType& b) {
  if (a.isSigned == b.isSigned) return a.bits >= b.bits ? a : b;
  const TIntType& s = a.isSigned ? a : b;
  const TIntType& u = a.isSigned ? b : a;
  if (s.bits > u.bits) return s;
  for (const TIntType& t : kIntTypes)
    if (t.isSigned && t.bits == 2 * u.bits) return t;
  return s;
}

void SetInt(TABSVariant& v, TABSBaseDataType t, __int128 n) {
  v.Clear(t);
  switch (t) {
    case btShortInt: v.SetAsShortInt(static_cast<ShortInt>(n)); break;
    case btSmallInt: v.SetAsSmallInt(static_cast<SmallInt>(n)); break;
    case btInteger: v.SetAsInteger(static_cast<Integer>(n)); break;
    case btLargeInt: v.SetAsLargeInt(static_cast<Int64>(n)); break;
    case btByte: v.SetAsByte(static_cast<Byte>(n)); break;
    case btWord: v.SetAsWord(static_cast<Word>(n)); break;
    default: v.SetAsCardinal(static_cast<Cardinal>(n)); break;
  }
}

std::string Text(__int128 n) {
  if (n < 0) return "-" + Text(-n);
  std::string s;
  do {
    s.insert(s.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
    n /= 10;
  } while (n != 0);
  return s;
}

TEST(ValueArithmetic, EveryOperatorOverEveryIntegerPairAtTheBounds) {
  auto samples = [](const TIntType& t) {
    return std::vector<__int128>{Low(t), Low(t) + 1, t.isSigned ? -1 : 2, 0, 1, High(t) - 1, High(t)};
  };
  for (const TIntType& lt : kIntTypes)
    for (const TIntType& rt : kIntTypes) {
      const TIntType result = Holding(lt, rt);
      for (const __int128 l : samples(lt))
        for (const __int128 r : samples(rt))
          for (const char op : {'+', '-', '*', '/'}) {
            TABSVariant a, b;
            SetInt(a, lt.type, l);
            SetInt(b, rt.type, r);
            const std::string what = GetBaseDataTypeName(lt.type) + " " + Text(l) + " " + op + " " +
                                     GetBaseDataTypeName(rt.type) + " " + Text(r);
            Integer expectedError = 0;
            __int128 exact = 0;
            if (op == '/' && r == 0) {
              expectedError = 30128;
            } else {
              exact = op == '+' ? l + r : op == '-' ? l - r : op == '*' ? l * r : l / r;
              if (exact < Low(result) || exact > High(result))
                expectedError = op == '/' && (result.type == btInteger || result.type == btLargeInt) ? 30128 : 30125;
            }
            Integer error = 0;
            std::string message;
            try {
              if (op == '+') a.Add(b);
              if (op == '-') a.Subtract(b);
              if (op == '*') a.Multiply(b);
              if (op == '/') a.Divide(b);
            } catch (const EABSException& e) {
              error = e.NativeError;
              message = e.Message;
            }
            ASSERT_EQ(error, expectedError) << what;
            if (error == 30125) {
              EXPECT_NE(message.find(std::string("Integer overflow in numeric operator '") + op + "'"),
                        std::string::npos)
                  << what << ": " << message;
            }
            if (error != 0) continue;
            EXPECT_EQ(a.GetDataType(), result.type) << what;
            EXPECT_EQ(a.GetAsString(), Text(exact)) << what;
          }
    }
}

TEST(ValueArithmetic, NullsAndText) {
  RunCases({
      {Str("ab"), kAdd, I32(12), Str("ab12")},
      {WStr(u"ab"), kAdd, Str("c"), WStr(u"abc")},
      {Null(btString), kAdd, I32(12), I32(12)},
      {Null(btInteger), kAdd, I32(12), Null(btInteger)},
      {I32(12), kAdd, Null(btInteger), Null(btInteger)},
      {Str("ab"), kAdd, Null(btInteger), Str("ab")},
      {I32(12), kMul, Null(btInteger), Null(btInteger)},
      {Null(btInteger), kMul, I32(3), Null(btInteger)},
      {I32(12), kDiv, Null(btInteger), Null(btInteger)},
      {Str("ab"), kMul, I32(2), {}, 30126},
      {Str("ab"), kDiv, I32(2), {}, 30127},
      {I32(2), kMul, WStr(u"ab"), {}, 30126},
      {Blob(), kAdd, I32(1), {}, 30052},  // no common type: the cast to "Unknown" fails
      {Day(1), kAdd, Bool(true), {}, 30052},
      {I32(1), kAdd, Str("x"), Str("1x")},
  });
}

TEST(ValueArithmetic, DatesLogicalAndDivision) {
  RunCases({
      {Stamp(10, 50000000), kAdd, Stamp(1, 50000000), Stamp(12, 13600000)},
      {Stamp(10, 50000000), kAdd, Stamp(1, 1), Stamp(11, 50000001)},
      {Day(10), kAdd, I32(5), Day(15)},
      {Ms(80000000), kAdd, Ms(80000000), Ms(160000000)},  // TIME is not reduced to a day
      {Day(10), kDiv, Day(3), Day(3)},
      {Stamp(10, 50000000), kDiv, I32(2), {}, 30128},  // a number as DATETIME has 0 ms
      {Bool(false), kMul, Bool(true), Bool(true)},
      {Bool(false), kAdd, Bool(false), Bool(false)},
      {Bool(true), kDiv, Bool(false), Bool(true)},
      {I32(7), kDiv, I32(2), I32(3)},
      {I32(-7), kDiv, I32(2), I32(-3)},
      {U32(4000000000u), kDiv, U32(2), U32(2000000000u)},
      {F64(7), kDiv, F64(2), F64(3.5)},
      {I32(7), kDiv, I32(0), {}, 30128},
      // The quotient a 32- or 64-bit type cannot hold is the platform's overflow, made a
      // division error; the narrower types raise the engine's overflow instead of wrapping.
      {I32(kMin32), kDiv, I32(-1), {}, 30128},
      {I64(kMin64), kDiv, I64(-1), {}, 30128},
      {I8(-128), kDiv, I8(-1), {}, 30125},
      {I16(-32768), kDiv, I16(-1), {}, 30125},
      {I8(-128), kDiv, I8(1), I8(-128)},
      {F64(1), kDiv, F64(0), {}, 30128},
      {F64(0), kDiv, F64(0), {}, 30128},
      {Cur(1), kDiv, Cur(0), {}, 30128},
      {F64(1e308), kDiv, F64(1e-308), {}, 30128},
  });
}

TEST(ValueArithmetic, DivisionErrorCarriesThePlatformMessage) {
  TABSVariant a, b;
  a.SetAsInteger(7);
  b.SetAsInteger(0);
  try {
    a.Divide(b);
    FAIL();
  } catch (const EABSException& e) {
    EXPECT_EQ(e.Message.rfind("Division error: Division by zero", 0), 0u) << e.Message;
  }
  // Add and Multiply let a floating fault through as the platform's own error.
  TABSVariant big, two;
  big.SetAsDouble(1e308);
  two.SetAsDouble(10);
  EXPECT_THROW(big.Multiply(two), EOverflow);
}

TEST(ValueArithmetic, Negate) {
  const struct {
    Val value;
    Val result;
    int error;  // 0 or the engine's code
  } cases[] = {
      {I8(-128), {}, 30125},
      {I8(-127), I8(127), 0},
      {I8(5), I8(-5), 0},
      {I16(-32768), {}, 30125},
      {I16(32767), I16(-32767), 0},
      {I32(5), I32(-5), 0},
      // The smallest INTEGER, LARGEINT or DATE, and any CARDINAL but 0, raise the platform's
      // integer overflow.
      {I32(kMin32), {}, -1},
      {I64(kMin64), {}, -1},
      {I64(kMax64), I64(-kMax64), 0},
      {Day(kMin32), {}, -1},
      {Day(7), Day(-7), 0},
      {U32(0), U32(0), 0},
      {U32(1), {}, -1},
      {U32(4294967295u), {}, -1},
      // A BYTE or WORD negates in the signed type that holds every negated value.
      {U8(1), I16(-1), 0},
      {U8(255), I16(-255), 0},
      {U16(65535), I32(-65535), 0},
      {F64(2.5), F64(-2.5), 0},
      {F32(2.5f), F32(-2.5f), 0},
      {F80(2.5L), F80(-2.5L), 0},
      {Cur(2.5), Cur(-2.5), 0},
      {Bool(true), Bool(false), 0},
      {Ms(5), {}, 30123},
      {Stamp(1, 1), {}, 30123},
      {Str("5"), {}, 30123},
      {Null(btTime), Null(btTime), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.text);
    TABSVariant v;
    c.value.set(v);
    int error = 0;
    try {
      v.Negate();
    } catch (const EABSException& e) {
      error = e.NativeError;
    } catch (const EIntOverflow&) {
      error = -1;
    }
    EXPECT_EQ(error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(Describe(v), Describe(c.result));
    }
  }
}

TEST(IntegerHelpers, WrapAndDivide) {
  EXPECT_EQ(WrapAdd<Integer>(2147483647, 1), kMin32);
  EXPECT_EQ(WrapMultiply<SmallInt>(300, 300), 24464);
  EXPECT_EQ(WrapMultiply<Word>(65535, 65535), 1);
  EXPECT_EQ(WrapNegate<Byte>(5), 251);
  EXPECT_EQ(WrapNegate<ShortInt>(-128), -128);
  EXPECT_EQ(DivideTruncated<Integer>(-7, 2), -3);
  EXPECT_EQ(DivideTruncated<ShortInt>(-128, -1), -128);
  EXPECT_THROW(DivideTruncated<Integer>(kMin32, -1), EIntOverflow);
  EXPECT_THROW(DivideTruncated<Int64>(kMin64, -1), EIntOverflow);
  EXPECT_THROW(DivideTruncated<Cardinal>(1, 0), EDivByZero);
}

}  // namespace
