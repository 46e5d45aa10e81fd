#include "dbengine/foundation/value_conversion.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/foundation/wide_text.h"
#include "platform/rtl/settings.h"

namespace {

// A value in its engine layout: the base type and the exact bytes.
struct V {
  Byte type;
  std::string bytes;
};

template <typename T>
V Raw(Byte type, T v, size_t n = sizeof(T)) {
  return {type, std::string(reinterpret_cast<const char*>(&v), n)};
}
V I8(int v) { return Raw(btShortInt, static_cast<ShortInt>(v)); }
V I16(int v) { return Raw(btSmallInt, static_cast<SmallInt>(v)); }
V I32(Integer v) { return Raw(btInteger, v); }
V I64(Int64 v) { return Raw(btLargeInt, v); }
V U8(unsigned v) { return Raw(btByte, static_cast<Byte>(v)); }
V U16(unsigned v) { return Raw(btWord, static_cast<Word>(v)); }
V U32(Cardinal v) { return Raw(btCardinal, v); }
V F32(float v) { return Raw(btSingle, v); }
V F64(double v) { return Raw(btFloat, v); }
V F80(long double v) { return Raw(btExtended, v, 10); }
V Cur(double v) { return Raw(btCurrency, v); }
V Day(Integer v) { return Raw(btDate, v); }
V Ms(Integer v) { return Raw(btTime, v); }
V Stamp(Integer day, Integer ms) { return Raw(btDateTime, TABSTimeStamp{day, ms}); }
V Bool(int raw) { return Raw(btLogical, static_cast<SmallInt>(raw)); }
V Str(const std::string& s, Byte type = btString) { return {type, s + std::string(1, '\0')}; }
V Memo(const std::string& s) { return {btMemo, s}; }
V WStr(const std::u16string& w, Byte type = btWideString) {
  return {type, std::string(reinterpret_cast<const char*>(w.data()), 2 * w.size()) + std::string(2, '\0')};
}
V WMemo(const std::u16string& w) { return {btWideMemo, std::string(reinterpret_cast<const char*>(w.data()), 2 * w.size())}; }
V Blob(const std::string& s) { return {btBlob, s}; }

constexpr Integer kEmptyDate = ABSEmptyDate;

// The result of ConvertValue as a V, or the native error code it raised.
struct Outcome {
  V value;
  Integer error = 0;
};
Outcome Convert(const V& source, Byte target, bool sized = true) {
  Outcome o;
  o.value.type = target;
  try {
    Integer size = -1;
    void* block = ConvertValue(source.bytes.data(), sized ? static_cast<Integer>(source.bytes.size()) : -1,
                               source.type, size, target);
    o.value.bytes.assign(static_cast<const char*>(block), static_cast<size_t>(size));
    MemoryManager.FreeAndNillMem(block);
  } catch (const EABSException& e) {
    o.error = e.NativeError;
  }
  return o;
}

std::string Hex(const std::string& s) {
  std::ostringstream out;
  for (unsigned char c : s) out << std::hex << (c < 16 ? "0" : "") << int(c) << ' ';
  return out.str();
}

struct ConversionCase {
  V source;
  V expected;  // expected.type is the target; empty bytes with error set
  Integer error = 0;
};

void RunCases(const std::vector<ConversionCase>& cases, bool sized = true) {
  for (size_t i = 0; i < cases.size(); ++i) {
    const ConversionCase& c = cases[i];
    SCOPED_TRACE("case " + std::to_string(i) + ": " + GetBaseDataTypeName(c.source.type) + " -> " +
                 GetBaseDataTypeName(c.expected.type));
    const Outcome o = Convert(c.source, c.expected.type, sized);
    EXPECT_EQ(o.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(Hex(o.value.bytes), Hex(c.expected.bytes));
    }
  }
}

V Fail(Byte target) { return {target, {}}; }

class ValueConversion : public ::testing::Test {
 protected:
  void TearDown() override { ResetFormatSettings(); }
};

TEST_F(ValueConversion, TextSources) {
  RunCases({
      {Str("12"), I32(12)},
      {Str(" 12"), I32(12)},
      {Str("12.5"), Fail(btInteger), 30051},
      {Str("abc"), Fail(btInteger), 30051},
      // A value the integer type cannot hold is refused, never truncated.
      {Str("70000"), Fail(btSmallInt), 30051},
      {Str("32767"), I16(32767)},
      {Str("-32769"), Fail(btSmallInt), 30051},
      {Str("-1"), Fail(btByte), 30051},
      {Str("256"), Fail(btByte), 30051},
      {Str("255"), U8(255)},
      {Str("128"), Fail(btShortInt), 30051},
      {Str("-128"), I8(-128)},
      {Str("65536"), Fail(btWord), 30051},
      {Str("-9223372036854775808"), I64(std::numeric_limits<Int64>::min())},
      {Str("-9223372036854775809"), Fail(btLargeInt), 30051},
      {Str("9223372036854775808"), Fail(btLargeInt), 30051},
      {Str("4294967295"), U32(4294967295u)},  // CARDINAL's own text of its largest value
      {WStr(u"3000000000"), U32(3000000000u)},
      {Str("-1"), Fail(btCardinal), 30051},
      {Str("4294967296"), Fail(btCardinal), 30051},
      {Str("9000000000"), I64(9000000000)},
      {Memo("9000000000"), Fail(btLargeInt), 30051},  // a MEMO is parsed in 32 bits
      {Memo("-7"), I64(-7)},
      {Str("12.5"), F64(12.5)},
      {Str(" -1.5e2 "), F64(-150)},
      {Str("1,5"), Fail(btFloat), 30051},
      {Str("1e999"), Fail(btFloat), 30051},
      {Str("12.5"), F32(12.5f)},
      {Str("0.1"), F80(0.1L)},
      {WStr(u"2.25"), F64(2.25)},
      {Str("2024-01-02"), Day(738887)},
      {Str("2024-01-02 12:00:00"), Day(738887)},
      {Str("12:00:00"), Ms(43200000)},
      {Str("2024-01-02 12:00:00"), Stamp(738887, 43200000)},
      {Str("2024-01-02"), Stamp(738887, 0)},
      {Str("2024-13-02"), Fail(btDate), 30051},
      {Str("true"), Bool(-1)},
      {Str("TRUE"), Bool(-1)},
      {Str("1"), Bool(-1)},
      {Str("yes"), Bool(0)},
      {Str("0"), Bool(0)},
      {WStr(u"True"), Bool(-1)},
      {Str("12.5"), Cur(12.5)},
      {Str("abc"), Str("abc", btChar)},
      {Str("abc", btChar), Str("abc")},
      {Str("邮址"), WStr(u"邮址")},
      {WStr(u"邮址"), Str("邮址")},
      {WStr(u"ab", btWideChar), WStr(u"ab")},
      {Memo(std::string("a\0b", 3)), Str(std::string("a\0b", 3))},  // a sized MEMO keeps all its bytes
      {WMemo(u"ab"), Str("ab")},
      {WMemo(u"ab"), WStr(u"ab")},
      {Str("ab"), Blob(std::string("ab\0", 3))},
      {Memo("ab"), Blob(std::string("ab\0", 3))},
      {WStr(u"ab"), Blob(std::string("a\0b\0\0\0", 6))},
      {Str("ab"), Fail(btMemo), 30052},
      {Str("ab"), Fail(btBytes), 30052},
  });
}

TEST_F(ValueConversion, FloatTextIgnoresTheDecimalSeparatorSetting) {
  DecimalSeparator = ',';
  RunCases({
      {Str("12.5"), F64(12.5)},
      {Str("1,5"), Fail(btFloat), 30051},
      {Str("1,5"), Cur(1.5)},  // currency text follows the process's settings
      {F64(2.5), Str("2,5")},   // and so does every formatted output
  });
}

TEST_F(ValueConversion, DateLiteralsBeforeTheLocale) {
  ShortDateFormat = "d/M/yyyy";
  DateSeparator = '/';
  RunCases({
      {Str("2024-01-02"), Day(738887)},        // the literal form, whatever the locale says
      {Str("2/1/2024"), Day(738887)},          // else the locale's short date
      {WStr(u"2/1/2024"), Day(738887)},        // wide text goes to the locale alone
      {WStr(u"2024-01-02"), Fail(btDate), 30051},
      {Memo("2024-01-02"), Fail(btDate), 30051},
  });
}

TEST_F(ValueConversion, NumericSources) {
  RunCases({
      {I32(70000), Fail(btSmallInt), 30051},
      {I32(32767), I16(32767)},
      {I8(-1), Fail(btByte), 30051},
      {U8(255), Fail(btShortInt), 30051},
      {U8(127), I8(127)},
      {I64(2147483648LL), Fail(btInteger), 30051},
      {I64(-2147483648LL), I32(std::numeric_limits<Integer>::min())},
      {U32(2147483648u), Fail(btInteger), 30051},
      {I32(-1), Fail(btWord), 30051},
      {Day(70000), Fail(btSmallInt), 30051},
      {F64(255.9), U8(255)},
      {F64(256.0), Fail(btByte), 30051},
      {F64(-0.9), U8(0)},
      {F64(-1.0), Fail(btCardinal), 30051},
      {I8(-1), I64(-1)},
      {U32(4294967295u), I64(4294967295)},
      {I64(-1), Fail(btCardinal), 30051},
      {I64(4294967295LL), U32(4294967295u)},
      {U32(4294967295u), Str("4294967295")},
      {I32(-12), WStr(u"-12")},
      {I16(5), F64(5)},
      {I64(9007199254740993), F80(9007199254740993.0L)},
      {F64(2.75), I32(2)},
      {F64(-2.75), I32(-2)},
      {F64(1e30), Fail(btInteger), 30051},
      {F64(4294967296.0 + 5), Fail(btInteger), 30051},
      {F64(0.1), Str("0.1")},
      {F64(1e20), Str("1E20")},
      {F32(0.5f), Str("0.5")},
      {Cur(12.34567), Str("12.3457")},
      {Cur(-3.5), I32(-3)},
      {F64(1e300), Fail(btSingle), 30051},
      {F80(1e4000L), Fail(btFloat), 30051},
      {F64(1.5), F32(1.5f)},
      {I32(738887), Day(738887)},
      {I64(0x100000005), Day(5)},
      {F64(-2.75), Day(-2)},
      {I32(90000000), Ms(90000000)},  // integers are not reduced to a day
      {F64(90000000.5), Ms(3600000)},
      {F64(-90000000.5), Ms(-3600000)},
      {I32(7), Stamp(7, 0)},
      {F64(1.5), Stamp(1, 43200000)},
      {I32(0), Bool(0)},
      {I32(-3), Bool(-1)},
      {F64(0.0), Bool(0)},
      {Cur(0.5), Bool(-1)},
      {Cur(1), Fail(btDate), 30052},
      {Cur(1), Fail(btDateTime), 30052},
      {I32(1), Fail(btMemo), 30052},
      {I32(1), Fail(btBlob), 30052},
  });
}

TEST_F(ValueConversion, DateTimeAndLogicalSources) {
  RunCases({
      {Day(kEmptyDate), Str("")},
      {Day(738887), Str("2024-1-2")},
      {Ms(0), Str("")},
      {Ms(43200000), Str("12:00:00")},
      {Stamp(kEmptyDate, 0), Str("")},
      {Stamp(kEmptyDate, 5000), Str("")},  // the empty date has no date-time text
      {Stamp(738887, 43200000), Str("2024-1-2 12:00:00")},
      {Day(kEmptyDate), WStr(u"")},
      {Day(738887), I32(738887)},
      {Day(738887), Fail(btShortInt), 30051},  // a day number the type cannot hold
      {Day(100), I8(100)},
      {Ms(5000), I64(5000)},
      {Stamp(738887, 5000), I32(738887)},
      {Day(738887), F64(738887)},
      {Ms(5000), F64(5000)},
      {Stamp(1, 43200000), F64(1.5)},
      {Stamp(1, 43200000), F32(1.5f)},
      {Stamp(1, 43200000), F80(1.5L)},
      {Stamp(kEmptyDate, 43200000), F64(0.5)},
      {Stamp(1, 0), F64(1)},
      {Stamp(0, 1), Cur(0.0)},  // 1 ms is 0.0000000116 days: rounded to 4 decimals
      {Stamp(0, 43200000), Cur(0.5)},
      {Day(738887), Cur(738887)},
      {Day(100000000), Ms(13600000)},
      {Ms(5), Day(5)},
      {Stamp(7, 8), Day(7)},
      {Stamp(7, 8), Ms(8)},
      {Day(7), Stamp(7, 0)},
      {Ms(8), Stamp(kEmptyDate, 8)},
      {Day(kEmptyDate), Bool(0)},
      {Day(0), Bool(-1)},
      {Ms(0), Bool(0)},
      {Stamp(kEmptyDate, 0), Bool(0)},
      {Stamp(kEmptyDate, 1), Bool(-1)},
      {Bool(-1), Str("True")},
      {Bool(0), WStr(u"False")},
      {Bool(5), I32(1)},
      {Bool(0), F64(0)},
      {Bool(5), Bool(5)},  // the 16 bits pass unchanged
      {Bool(-1), Fail(btCurrency), 30052},
      {Bool(-1), Fail(btDate), 30052},
  });
}

TEST_F(ValueConversion, TypesWithoutRules) {
  for (Byte target = 0; target <= 26; ++target) {
    EXPECT_EQ(Convert(Blob("ab"), target).error, 30052) << int(target);
    EXPECT_EQ(Convert({btBytes, std::string("ab\0", 3)}, target).error, 30052) << int(target);
    EXPECT_EQ(Convert({btUnknown, "ab"}, target).error, 30052) << int(target);
  }
  for (Byte target : {Byte{0}, btMemo, btWideMemo, btBytes, btVarBytes, Byte{25}})
    EXPECT_EQ(Convert(I32(1), target).error, 30052) << int(target);
}

// Which pairs have a conversion rule: rows are the source types 0 to 24, columns the target
// types 0 to 24. A pair without a rule raises 30052; a pair with one converts or, when the
// value does not fit the rule (the text "1" is no date), raises 30051.
const char* const kRules[25] = {
    // one character per target type, 0 to 24 from left to right
    "0000000000000000000000000",  // 0
    "0111111111111111111001100",  // 1 CHAR
    "0111111111111111111001100",  // 2
    "0111111111111111111001100",  // 3
    "0111111111111111111001100",  // 4 WIDESTRING
    "0111111111111111110001100",  // 5 SHORTINT
    "0111111111111111110001100",  // 6
    "0111111111111111110001100",  // 7
    "0111111111111111110001100",  // 8
    "0111111111111111110001100",  // 9
    "0111111111111111110001100",  // 10
    "0111111111111111110001100",  // 11 CARDINAL
    "0111111111111111110001100",  // 12 SINGLE
    "0111111111111111110001100",  // 13
    "0111111111111111110001100",  // 14 EXTENDED
    "0111111111111111110001100",  // 15 DATE
    "0111111111111111110001100",  // 16 TIME
    "0111111111111111110001100",  // 17 DATETIME
    "0000000000000000000000000",  // 18 BLOB
    "0111111111111111111001100",  // 19 MEMO
    "0111111111111111111001100",  // 20 WIDEMEMO
    "0111111111111110000001000",  // 21 LOGICAL
    "0111111111111110000001100",  // 22 CURRENCY
    "0000000000000000000000000",  // 23 BYTES
    "0000000000000000000000000",  // 24 VARBYTES
};

TEST_F(ValueConversion, RuleMatrixCellByCell) {
  const V samples[25] = {
      {btUnknown, std::string(8, '\1')}, Str("1", btChar), WStr(u"1", btWideChar), Str("1"), WStr(u"1"),
      I8(1), I16(1), I32(1), I64(1), U8(1), U16(1), U32(1), F32(1), F64(1), F80(1), Day(1), Ms(1), Stamp(1, 1),
      Blob("1"), Memo("1"), WMemo(u"1"), Bool(-1), Cur(1), {btBytes, std::string("1\0", 2)},
      {btVarBytes, std::string("1\0", 2)},
  };
  for (int s = 0; s <= 24; ++s)
    for (int t = 0; t <= 24; ++t) {
      const Integer error = Convert(samples[s], static_cast<Byte>(t)).error;
      EXPECT_TRUE(error == 0 || error == 30051 || error == 30052) << s << " -> " << t << ": " << error;
      EXPECT_EQ(error != 30052, kRules[s][t] == '1') << s << " -> " << t;
    }
}

TEST_F(ValueConversion, KnownSizesBoundEveryRead) {
  // A text without its terminator ends at its size; a short fixed value is padded, not overrun.
  const std::string unterminated = "12345";
  Integer size = 0;
  void* block = ConvertValue(unterminated.data(), 2, btString, size, btInteger);
  Integer v;
  std::memcpy(&v, block, 4);
  EXPECT_EQ(v, 12);
  MemoryManager.FreeAndNillMem(block);
  const Byte two[2] = {7, 0};
  block = ConvertValue(two, 2, btInteger, size, btLargeInt);
  Int64 w;
  std::memcpy(&w, block, 8);
  EXPECT_EQ(w, 7);
  MemoryManager.FreeAndNillMem(block);
}

TEST_F(ValueConversion, FailureMessageNamesBothTypes) {
  try {
    ConvertValueUnsized("abc", btString, btInteger);
    FAIL();
  } catch (const EABSException& e) {
    EXPECT_EQ(e.Message.rfind("Cannot cast from 'STRING' to 'INTEGER'", 0), 0u) << e.Message;
  }
}

// ---- common types ----

// The table as it is written down: rows are the left type, columns the right; "a/b" holds a
// for arithmetic and b for comparison. The types 0, 18, 23 and 24 combine with nothing.
const char* const kCommonTable = R"(
  |  1  |  2  |  3  |  4  |  5 |  6 |  7 |  8 |  9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 19 | 20 | 21 | 22 |
1 |  1  |  2  |  3  |  4  |  1 |  1 |  1 |  1 |  1 |  1 |  1 |  1 |  1 |  1 | 1/15 | 1/16 | 1/17 | 1 | 2 | 1 | 1 |
2 |  2  |  2  |  2  |  4  |  2 |  2 |  2 |  2 |  2 |  2 |  2 |  2 |  2 |  2 | 2/15 | 2/16 | 2/17 | 2 | 2 | 2 | 2 |
3 |  3  |  2  |  3  |  4  |  3 |  3 |  3 |  3 |  3 |  3 |  3 |  3 |  3 |  3 | 3/15 | 3/16 | 3/17 | 3 | 4 | 3 | 3 |
4 |  4  |  4  |  4  |  4  |  4 |  4 |  4 |  4 |  4 |  4 |  4 |  4 |  4 |  4 | 4/15 | 4/16 | 4/17 | 4 | 4 | 4 | 4 |
5 |  1  |  2  |  3  |  4  |  5 |  6 |  7 |  8 |  6 |  7   |  8   | 12 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 5 | 22 |
6 |  1  |  2  |  3  |  4  |  6 |  6 |  7 |  8 |  6 |  7   |  8   | 12 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 6 | 22 |
7 |  1  |  2  |  3  |  4  |  7 |  7 |  7 |  8 |  7 |  7 |  8 | 12 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 7 | 22 |
8 |  1  |  2  |  3  |  4  |  8 |  8 |  8 |  8 |  8 |  8 |  8 | 12 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 8 | 22 |
9 |  1  |  2  |  3  |  4  |  6 |  6 |  7 |  8 |  9 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 9 | 22 |
10 |  1  |  2  |  3  |  4  |  7 |  7 |  7 |  8 | 10 | 10 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 10 | 22 |
11 |  1  |  2  |  3  |  4  |  8 |  8 |  8 |  8 | 11 | 11 | 11 | 12 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 11 | 22 |
12 |  1  |  2  |  3  |  4  | 12 | 12 | 12 | 12 | 12 | 12 | 12 | 12 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 12 | 22 |
13 |  1  |  2  |  3  |  4  | 13 | 13 | 13 | 13 | 13 | 13 | 13 | 13 | 13 | 14 | 15 | 16 | 17 | 0 | 0 | 13 | 22 |
14 |  1  |  2  |  3  |  4  | 14 | 14 | 14 | 14 | 14 | 14 | 14 | 14 | 14 | 14 | 15 | 16 | 17 | 0 | 0 | 14 | 22 |
15 | 1/15 | 2/15 | 3/15 | 4/15 | 15 | 15 | 15 | 15 | 15 | 15 | 15 | 15 | 15 | 15 | 15 | 17 | 17 | 0 | 0 | 0 | 0 |
16 | 1/16 | 2/16 | 3/16 | 4/16 | 16 | 16 | 16 | 16 | 16 | 16 | 16 | 16 | 16 | 16 | 17 | 16 | 17 | 0 | 0 | 0 | 0 |
17 | 1/17 | 2/17 | 3/17 | 4/17 | 17 | 17 | 17 | 17 | 17 | 17 | 17 | 17 | 17 | 17 | 17 | 17 | 17 | 0 | 0 | 0 | 0 |
19 |  1  |  2  |  3  |  4  |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 | 1 | 2 | 0 | 0 |
20 |  2  |  2  |  4  |  4  |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 |  0 | 2 | 2 | 0 | 0 |
21 |  1  |  2  |  3  |  4  |  5 |  6 |  7 |  8 |  9 | 10 | 11 | 12 | 13 | 14 |  0 |  0 |  0 | 0 | 0 | 21 | 0 |
22 |  1  |  2  |  3  |  4  | 22 | 22 | 22 | 22 | 22 | 22 | 22 | 12 | 13 | 14 |  0 |  0 |  0 | 0 | 0 | 0 | 22 |
)";

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::stringstream in(line);
  std::string cell;
  while (std::getline(in, cell, '|')) {
    const size_t b = cell.find_first_not_of(' '), e = cell.find_last_not_of(' ');
    cells.push_back(b == std::string::npos ? "" : cell.substr(b, e - b + 1));
  }
  return cells;
}

TEST(CommonDataType, EveryCellOfTheTable) {
  std::stringstream in(kCommonTable);
  std::string line;
  std::vector<int> columns;
  bool listed[256] = {};
  int rows = 0;
  while (std::getline(in, line)) {
    if (line.find('|') == std::string::npos) continue;
    const std::vector<std::string> cells = Cells(line);
    if (cells[0].empty()) {
      for (size_t i = 1; i < cells.size(); ++i)
        if (!cells[i].empty()) columns.push_back(std::stoi(cells[i]));
      continue;
    }
    const int left = std::stoi(cells[0]);
    listed[left] = true;
    ++rows;
    ASSERT_GE(cells.size(), columns.size() + 1) << line;
    for (size_t i = 0; i < columns.size(); ++i) {
      const std::string& cell = cells[i + 1];
      const size_t slash = cell.find('/');
      const int arithmetic = std::stoi(cell.substr(0, slash));
      const int comparison = slash == std::string::npos ? arithmetic : std::stoi(cell.substr(slash + 1));
      const Byte l = static_cast<Byte>(left), r = static_cast<Byte>(columns[i]);
      EXPECT_EQ(GetCommonDataType(l, r, false), arithmetic) << left << " with " << columns[i];
      EXPECT_EQ(GetCommonDataType(l, r, true), comparison) << left << " with " << columns[i] << " compared";
    }
  }
  EXPECT_EQ(rows, 21);
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b)
      if (!listed[a] || !listed[b]) {
        EXPECT_EQ(GetCommonDataType(Byte(a), Byte(b), false), 0) << a << " with " << b;
        EXPECT_EQ(GetCommonDataType(Byte(a), Byte(b), true), 0) << a << " with " << b;
      }
}

TEST(CommonDataType, AdvancedTypesKeepTheOperandsOwnKind) {
  EXPECT_EQ(GetCommonAdvancedDataType(atAutoInc, atSmallInt, false), atAutoInc);      // base 7 = left's
  EXPECT_EQ(GetCommonAdvancedDataType(atSmallInt, atAutoInc, false), atAutoInc);      // base 7 = right's
  EXPECT_EQ(GetCommonAdvancedDataType(atWord, atSmallInt, false), atInteger);         // base 7, neither
  EXPECT_EQ(GetCommonAdvancedDataType(atTimeStamp, atDate, true), atTimeStamp);
  EXPECT_EQ(GetCommonAdvancedDataType(atString, atDate, true), atDate);
  EXPECT_EQ(GetCommonAdvancedDataType(atMemo, atMemo, true), atChar);
  EXPECT_EQ(GetCommonAdvancedDataType(atBlob, atInteger, true), atUnknown);
}

// ---- comparison ----

Integer CompareError(const V& l, const V& r) {
  try {
    CompareDataValues(l.bytes.data(), r.bytes.data(), l.type, r.type, false, false, -1, false, LOCALE_USER_DEFAULT);
  } catch (const EABSException& e) {
    return e.NativeError;
  }
  return 0;
}

TEST(CompareDataValues, Table) {
  const struct {
    V left;
    V right;
    Integer length;
    bool ci;
    TABSCompareResult result;
  } cases[] = {
      {Str("abc"), Str("ABC"), -1, true, crEqual},
      {Str("abc"), Str("ABC"), -1, false, crLess},
      {Str("abX"), Str("ab"), 2, false, crEqual},
      {Str("ab"), Str("abX"), 3, false, crLess},  // the shorter text ends at its terminator
      {Str("a"), Str("abc"), 2, false, crLess},
      {Str("李四"), Str("张三"), -1, false, crLess},
      {WStr(u"abc"), WStr(u"ABC"), -1, true, crEqual},
      {WStr(u"abX"), WStr(u"ab"), 2, false, crEqual},
      {WStr(u"b"), Str("a"), -1, false, crGreater},
      {I32(5), Str("5"), -1, false, crEqual},  // the integer becomes text
      {I32(10), Str("9"), -1, false, crLess},  // and compares as text
      {I32(-1), I32(1), -1, false, crLess},
      {U32(4294967295u), U32(1), -1, false, crGreater},
      {I64(-1), I64(1), -1, false, crLess},
      {I8(-1), U8(200), -1, false, crLess},  // both as SMALLINT
      {U16(65535), I16(-1), -1, false, crGreater},
      {I16(-1), U16(65535), -1, false, crLess},  // not both as WORD
      {I8(-2), U16(65534), -1, false, crLess},
      {I16(-1), U32(4294967295u), -1, false, crLess},  // not both as CARDINAL
      {I16(7), U16(7), -1, false, crEqual},
      {F64(1.5), I32(1), -1, false, crGreater},
      {F80(2.5L), F80(2.5L), -1, false, crEqual},
      {Cur(2.5), F32(2.5f), -1, false, crEqual},
      {Stamp(5, 10), Stamp(5, 20), -1, false, crLess},
      {Stamp(6, 0), Stamp(5, 20), -1, false, crGreater},
      {Day(5), Stamp(5, 0), -1, false, crEqual},
      {Str("2024-01-02"), Day(738887), -1, false, crEqual},  // text meets a date as a date
      {Bool(0), Bool(-1), -1, false, crLess},
      {Bool(5), Bool(-1), -1, false, crEqual},
      {Memo("abc"), Memo("abd"), -1, false, crLess},  // large texts compare as text
      {Memo("abc"), Str("abc"), -1, false, crEqual},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Hex(c.left.bytes) + "vs " + Hex(c.right.bytes));
    EXPECT_EQ(CompareDataValuesSized(c.left.bytes.data(), Integer(c.left.bytes.size()), c.right.bytes.data(),
                                     Integer(c.right.bytes.size()), c.left.type, c.right.type, false, false,
                                     c.length, c.ci, LOCALE_USER_DEFAULT),
              c.result);
  }
}

TEST(CompareDataValues, NullsAndSigns) {
  const V one = I32(1);
  const void* p = one.bytes.data();
  EXPECT_EQ(CompareDataValues(p, p, btInteger, btInteger, true, false, -1, false, 1024), crLeftNull);
  EXPECT_EQ(CompareDataValues(p, p, btInteger, btInteger, false, true, -1, false, 1024), crRightNull);
  EXPECT_EQ(CompareDataValues(p, p, btInteger, btInteger, true, true, -1, false, 1024), crBothNull);
  // Nulls are decided before types: a null BLOB against anything still orders.
  EXPECT_EQ(CompareDataValues(nullptr, p, btBlob, btInteger, true, false, -1, false, 1024), crLeftNull);
  EXPECT_EQ(CompareDataValuesSign(p, p, btInteger, btInteger, true, false, -1, false, 1024), -1);
  EXPECT_EQ(CompareDataValuesSign(p, p, btInteger, btInteger, false, true, -1, false, 1024), 1);
  EXPECT_EQ(CompareDataValuesSign(p, p, btInteger, btInteger, true, true, -1, false, 1024), 0);
  const V two = I32(2);
  EXPECT_EQ(CompareDataValuesSign(p, two.bytes.data(), btInteger, btInteger, false, false, -1, false, 1024), -1);
  EXPECT_EQ(CompareDataValuesSign(two.bytes.data(), p, btInteger, btInteger, false, false, -1, false, 1024), 1);
  try {
    CompareDataValues(nullptr, p, btInteger, btInteger, false, false, -1, false, 1024);
    FAIL();
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30140);
  }
}

TEST(CompareDataValues, TypesWithoutOrder) {
  EXPECT_EQ(CompareError(Blob("a"), I32(1)), 30044);
  EXPECT_EQ(CompareError(Bool(0), Day(1)), 30044);
  EXPECT_EQ(CompareError(Memo("a"), I32(1)), 30044);
  EXPECT_EQ(CompareError(Blob("a"), Blob("a")), 30047);
  EXPECT_EQ(CompareError({btVarBytes, "a"}, {btVarBytes, "a"}), 30047);
  EXPECT_EQ(CompareError({btUnknown, "a"}, {btUnknown, "a"}), 30047);
  EXPECT_EQ(CompareError(Str("abc"), I32(1)), 0);
  EXPECT_EQ(CompareError(Str("x"), Day(1)), 30051);  // text that is no date
}

}  // namespace
