#include "platform/rtl/numconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/settings.h"

namespace {

class NumConvTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

template <typename F>
void ExpectConvertError(F f, const AnsiString& message) {
  try {
    f();
    ADD_FAILURE() << "no EConvertError for: " << message;
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, message);
  }
}

TEST_F(NumConvTest, IntegersToText) {
  EXPECT_EQ(IntToStr(0), "0");
  EXPECT_EQ(IntToStr(std::numeric_limits<Integer>::min()), "-2147483648");
  EXPECT_EQ(IntToStr(std::numeric_limits<Int64>::min()), "-9223372036854775808");
  EXPECT_EQ(IntToStr(static_cast<size_t>(18446744073709551615ULL)), "18446744073709551615");
  EXPECT_EQ(IntToStr(7LL), "7");
  EXPECT_EQ(IntToHex(255, 4), "00FF");
  EXPECT_EQ(IntToHex(-1, 2), "FFFFFFFF");
  EXPECT_EQ(IntToHex(Int64{-2}, 0), "FFFFFFFFFFFFFFFE");
  EXPECT_EQ(IntToHex(0, 0), "0");
}

TEST_F(NumConvTest, TextToIntegers) {
  struct Row {
    const char* text;
    bool ok32;
    Integer v32;
    bool ok64;
    Int64 v64;
  };
  const Row rows[] = {
      {"42", true, 42, true, 42},
      {"  -42", true, -42, true, -42},  // leading blanks are allowed
      {"+7", true, 7, true, 7},
      {"42 ", false, 0, false, 0},      // trailing ones are not
      {"", false, 0, false, 0},
      {"-", false, 0, false, 0},
      {"4 2", false, 0, false, 0},
      {"1.0", false, 0, false, 0},
      {"$FF", true, 255, true, 255},
      {"0x1f", true, 31, true, 31},
      {"-$10", true, -16, true, -16},
      {"$FFFFFFFF", true, -1, true, 0xFFFFFFFF},
      {"$100000000", false, 0, true, 0x100000000},
      {"$", false, 0, false, 0},
      {"0x", false, 0, false, 0},
      {"$G", false, 0, false, 0},
      {"2147483647", true, 2147483647, true, 2147483647},
      {"-2147483648", true, -2147483647 - 1, true, -2147483648LL},
      {"2147483648", false, 0, true, 2147483648LL},
      {"9223372036854775807", false, 0, true, std::numeric_limits<Int64>::max()},
      {"-9223372036854775808", false, 0, true, std::numeric_limits<Int64>::min()},
      {"9223372036854775808", false, 0, false, 0},
      {"99999999999999999999999", false, 0, false, 0},
  };
  for (const Row& r : rows) {
    Integer v32 = 0;
    Int64 v64 = 0;
    EXPECT_EQ(TryStrToInt(r.text, v32), r.ok32) << r.text;
    if (r.ok32) {
      EXPECT_EQ(v32, r.v32) << r.text;
    }
    EXPECT_EQ(TryStrToInt64(r.text, v64), r.ok64) << r.text;
    if (r.ok64) {
      EXPECT_EQ(v64, r.v64) << r.text;
    }
    EXPECT_EQ(StrToIntDef(r.text, -99), r.ok32 ? r.v32 : -99) << r.text;
    EXPECT_EQ(StrToInt64Def(r.text, -99), r.ok64 ? r.v64 : -99) << r.text;
  }
  ExpectConvertError([] { StrToInt("12a"); }, "'12a' is not a valid integer value");
  ExpectConvertError([] { StrToInt64(" x"); }, "' x' is not a valid integer value");
}

TEST_F(NumConvTest, FloatToStrGeneral) {
  struct Row {
    Extended value;
    const char* text;
  };
  const Row rows[] = {
      {0.1, "0.1"},
      {1e20, "1E20"},
      {1.5e20, "1.5E20"},
      {123456789012345678.0L, "1.23456789012346E17"},
      {1e15, "1E15"},
      {1e14, "100000000000000"},
      {0.0001, "0.0001"},
      {0.00001, "1E-5"},
      {-1.5e-7, "-1.5E-7"},
      {0.0, "0"},
      {-0.0, "0"},
      {1.0 / 3, "0.333333333333333"},
      {2.0 / 3, "0.666666666666667"},
      {0.1 + 0.2, "0.3"},
      {100, "100"},
      {-123.456, "-123.456"},
      {std::numeric_limits<Extended>::quiet_NaN(), "NAN"},
      {std::numeric_limits<Extended>::infinity(), "INF"},
      {-std::numeric_limits<Extended>::infinity(), "-INF"},
  };
  for (const Row& r : rows) EXPECT_EQ(FloatToStr(r.value), r.text) << r.text;
}

// Sign, significant digits and the power of ten of the first digit of a number's text:
// "-0.0125" and "-1.250E-2" both give "-125e-2".
std::string SignificantDigits(const AnsiString& text) {
  std::string mantissa = text;
  long exponent = 0;
  if (const size_t e = mantissa.find('E'); e != std::string::npos) {
    exponent = std::stol(mantissa.substr(e + 1));
    mantissa.resize(e);
  }
  const bool negative = !mantissa.empty() && mantissa[0] == '-';
  if (negative) mantissa.erase(0, 1);
  const size_t point = mantissa.find('.');
  long whole = static_cast<long>(point == std::string::npos ? mantissa.size() : point);
  if (point != std::string::npos) mantissa.erase(point, 1);
  while (!mantissa.empty() && mantissa[0] == '0') {
    mantissa.erase(0, 1);
    --whole;
  }
  while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
  if (mantissa.empty()) return "0";
  return (negative ? "-" : "") + mantissa + "e" + std::to_string(whole - 1 + exponent);
}

// The general format of a double (the usual field value) shows the same digits as the
// exponent format, which always rounds the value's 18 digits to the precision: amounts,
// binary fractions, values that need every digit, halves that must not round twice and
// random doubles.
TEST_F(NumConvTest, GeneralFormatOfDoublesShowsTheRoundedDigits) {
  std::vector<double> values = {0.25,    12345.75, -2.25,   0.1,      2.675,    1.005,      0.125, 1e15, 1e14,
                                1e-5,    1e20,     1e22,    1e23,     123456789012345.0, 1234567890123456.0,
                                0.3,     1.0 / 3,  2.0 / 3, 5e-324,   2.5e-320, 2.2250738585072014e-308, 1.7976931348623157e308,
                                9007199254740993.0,
                                4.35,    0.000123, 99999.995, 1e-4,   0.0009765625};
  std::mt19937_64 random(40);
  for (int i = 0; i < 4000; ++i) {
    values.push_back(static_cast<double>(random() % 100000000) / 100);
    values.push_back(static_cast<double>(random() % 1000000) / 4 - 100000);
    values.push_back(std::ldexp(static_cast<double>(random() % 1000000), -static_cast<int>(random() % 30)));
    values.push_back(std::ldexp(static_cast<double>(random() % 100000), static_cast<int>(random() % 60) - 1074));
    UInt64 bits = random();
    double any;
    std::memcpy(&any, &bits, sizeof any);
    if (std::isfinite(any)) values.push_back(any);
  }
  for (double v : values) {
    for (Integer precision : {1, 3, 4, 7, 12, 15}) {
      const AnsiString general = FloatToStrF(v, ffGeneral, precision, 0);
      EXPECT_EQ(SignificantDigits(general), SignificantDigits(FloatToStrF(v, ffExponent, precision, 0)))
          << general << " precision " << precision;
    }
    EXPECT_EQ(FloatToStr(v), FloatToStrF(v, ffGeneral, 15, 0));
  }
  EXPECT_EQ(FloatToStr(12345.75), "12345.75");
  EXPECT_EQ(FloatToStrF(2.675, ffGeneral, 3, 0), "2.67") << "the double below 2.675";
  EXPECT_EQ(FloatToStrF(0.125, ffGeneral, 2, 0), "0.13");
  EXPECT_EQ(FloatToStrF(-1e-5, ffGeneral, 15, 3), "-1E-005");
}

// The general format of a double is laid out from digits found on the stack; the decimal
// route (18 digits rounded to the precision) is the reference it must match byte for byte,
// for every kind of double, every precision, exponent width and decimal separator.
TEST_F(NumConvTest, GeneralFormatOfDoublesMatchesTheDecimalRoute) {
  std::mt19937_64 random(42);
  auto any = [&] {  // a double of any magnitude
    for (;;) {
      const UInt64 bits = random();
      double v;
      std::memcpy(&v, &bits, sizeof v);
      if (std::isfinite(v)) return v;
    }
  };
  // Halves at the 15th digit (and the doubles beside them), where rounding twice would err.
  auto half = [&] {
    std::string text = std::to_string(random() % 900000000000000ULL + 100000000000000ULL) + "5e" +
                       std::to_string(static_cast<int>(random() % 40) - 20);
    const double v = std::strtod(text.c_str(), nullptr);
    const int side = static_cast<int>(random() % 3) - 1;
    return side == 0 ? v : std::nextafter(v, side * HUGE_VAL);
  };
  auto amount = [&] {  // an integer over 10^(0..4): prices, quantities
    static const double scale[] = {1, 10, 100, 1000, 10000};
    return static_cast<double>(random() % 10000000000ULL) / scale[random() % 5];
  };
  auto subnormal = [&] { return std::ldexp(static_cast<double>(random() % (UInt64{1} << 52)), -1074); };
  const struct {
    const char* kind;
    std::vector<double> fixed;
    std::function<double()> more;
  } groups[] = {
      {"zeros and specials", {0.0, -0.0, HUGE_VAL, -HUGE_VAL, std::nan("")}, nullptr},
      {"any magnitude", {std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1.0 / 3, -2.0 / 3}, any},
      {"amounts", {123.45, 98765.43, -0.05, 0.1, 0.2 + 0.1, 4.35, 2.675, 1.005, 99999.995}, amount},
      {"integers", {1, -1, 42, 100000, 123456789012345.0, -9007199254740992.0, 9007199254740993.0}, [&] {
         return static_cast<double>(static_cast<Int64>(random() % 2000000000000000ULL) - 1000000000000000LL);
       }},
      {"halves of the 15th digit", {0.5, 1.5, 2.5, 0.000123456789012345, 1234567890.123455}, half},
      {"powers of ten", {1e14, 1e15, 1e16, 1e17, 999999999999999.0, 9999999999999998.0, 1e15 + 1, 1e16 - 2, 0.0001,
                         std::nextafter(0.0001, 0.0), 0.00009999999999999999, 1e-5, 1e22, 1e23, 1e-300, 1e300}, nullptr},
      {"subnormals", {5e-324, -5e-324, 2.5e-320, std::numeric_limits<double>::min(),
                      std::nextafter(std::numeric_limits<double>::min(), 0.0)}, subnormal},
  };
  for (char separator : {'.', ','}) {
    DecimalSeparator = separator;
    for (const auto& group : groups) {
      std::vector<double> values = group.fixed;
      for (int i = 0; group.more && i < 300; ++i) values.push_back(group.more());
      for (size_t i = 0; i < values.size(); ++i) {
        const double v = i % 2 == 0 ? values[i] : -values[i];
        for (Integer precision = 0; precision <= 19; ++precision) {
          const Integer digits = precision % 6;  // 0..4 and one beyond
          const AnsiString expected = FloatToStrFByDecimals(v, ffGeneral, precision, digits);
          ASSERT_EQ(FloatToStrF(v, ffGeneral, precision, digits), expected)
              << group.kind << ": " << std::hexfloat << v << " precision " << precision << " digits " << digits;
          AnsiString reused = "a text of some length already there";
          FloatToStrF(reused, v, ffGeneral, precision, digits);
          ASSERT_EQ(reused, expected) << group.kind;
        }
        ASSERT_EQ(FloatToStr(v), FloatToStrFByDecimals(v, ffGeneral, 15, 0)) << group.kind;
      }
    }
  }
}

// Short decimal texts are read to the Extended nearest to them, as strtold reads them.
TEST_F(NumConvTest, StrToFloatIsTheNearestExtended) {
  std::vector<std::string> texts = {"0.1",   "2.675", "-0.5", "1e27",  "1e-27", "123456789012345678",
                                    "9999999999999999999", "1.0000000000000000001", "0.3e-20", "12345.75",
                                    "4.35E+2", "1e28",  "7e-28", "0.0000000000000000000000000001"};
  std::mt19937_64 random(41);
  for (int i = 0; i < 20000; ++i) {
    std::string digits = std::to_string(random() % 10000000000000000000ULL);
    const size_t point = random() % (digits.size() + 1);
    std::string text = digits.substr(0, point) + "." + digits.substr(point);
    if (text == ".") text = "0";
    if (random() % 3 == 0) text += "e" + std::to_string(static_cast<int>(random() % 60) - 30);
    if (random() % 2 == 0) text = "-" + text;
    texts.push_back(text);
  }
  for (const std::string& text : texts) {
    Extended got = 0;
    ASSERT_TRUE(TryStrToFloat(text, got)) << text;
    EXPECT_EQ(got, std::strtold(text.c_str(), nullptr)) << text;
  }
}

TEST_F(NumConvTest, FloatToStrFFormats) {
  struct Row {
    Extended value;
    TFloatFormat format;
    Integer precision, digits;
    const char* text;
  };
  const Row rows[] = {
      {1234.5, ffExponent, 15, 3, "1.23450000000000E+003"},
      {-0.00123, ffExponent, 4, 2, "-1.230E-03"},
      {0, ffExponent, 3, 1, "0.00E+0"},
      {1.5, ffExponent, 1, 0, "2E+0"},
      {1234.5678, ffFixed, 15, 2, "1234.57"},
      {0.125, ffFixed, 15, 2, "0.13"},    // half away from zero on the decimal digits
      {-0.125, ffFixed, 15, 2, "-0.13"},
      {2.5, ffFixed, 15, 0, "3"},
      {-3.5, ffFixed, 15, 0, "-4"},
      {0.285, ffFixed, 18, 2, "0.28"},    // 18 digits show the double below 0.285
      {-0.004, ffFixed, 15, 2, "0.00"},
      {1.23456789, ffFixed, 4, 6, "1.235000"},  // precision limits the significant digits
      {1e20, ffFixed, 15, 2, "1E20"},     // too many integer digits: general format
      {999.999, ffFixed, 15, 2, "1000.00"},
      {1234567.891, ffNumber, 15, 2, "1,234,567.89"},
      {-123, ffNumber, 15, 0, "-123"},
      {1234.5, ffCurrency, 15, 2, "￥1,234.50"},
      {-1234.5, ffCurrency, 15, 2, "￥-1,234.50"},
      {1e-20, ffGeneral, 15, 2, "1E-20"},
      {123456, ffGeneral, 3, 0, "1.23E5"},
  };
  for (const Row& r : rows) EXPECT_EQ(FloatToStrF(r.value, r.format, r.precision, r.digits), r.text) << r.text;
}

TEST_F(NumConvTest, CurrencyPatterns) {
  CurrencyString = "$";
  const char* positive[] = {"$1.00", "1.00$", "$ 1.00", "1.00 $"};
  for (Byte f = 0; f < 4; ++f) {
    CurrencyFormat = f;
    EXPECT_EQ(FloatToStrF(1, ffCurrency, 15, 2), positive[f]);
  }
  const char* negative[] = {"($1.00)", "-$1.00", "$-1.00", "$1.00-", "(1.00$)", "-1.00$", "1.00-$", "1.00$-",
                            "-1.00 $", "-$ 1.00", "1.00 $-", "$ 1.00-", "$ -1.00", "1.00- $", "($ 1.00)", "(1.00 $)"};
  for (Byte f = 0; f < 16; ++f) {
    NegCurrFormat = f;
    EXPECT_EQ(FloatToStrF(-1, ffCurrency, 15, 2), negative[f]) << int(f);
  }
}

TEST_F(NumConvTest, FormatFloatPictures) {
  struct Row {
    const char* format;
    Extended value;
    const char* text;
  };
  const Row rows[] = {
      {",0;(,0)", -1234, "(1,234)"},
      {",0;(,0)", 1234, "1,234"},
      {"#,##0.00", 1234567.891, "1,234,567.89"},
      {"#,##0.00", 0.5, "0.50"},
      {"0.00", -1.005, "-1.00"},        // 18 digits of this double: 1.00499999999999989...
      {"0.00", 1.125, "1.13"},
      {"0.##", 1, "1"},
      {"0.##", 1.5, "1.5"},
      {"#.##", 0.5, ".5"},
      {"#", 0, ""},
      {"000", 7, "007"},
      {"0", 1234.5, "1235"},
      {".00", 1.5, "1.50"},
      {"0.00E+00", 1234, "1.23E+03"},
      {"0.00E-00", 1234, "1.23E03"},
      {"0.00e-0", 0.0001234, "1.23e-4"},
      {"00.00E+00", 1234, "12.34E+02"},
      {"0.0E+0", 0, "0.0E+0"},
      {"0.00;(0.00);'zero'", 0, "zero"},
      {"0.00;(0.00);'zero'", -0.001, "zero"},  // rounds to zero: the zero section
      {"0.00;(0.00)", -0.001, "0.00"},         // and never a minus sign
      {"0.00;;'zero'", -2, "-2.00"},           // empty negative section: first section, signed
      {"'Total: '#,##0\" pcs\"", 12345, "Total: 12,345 pcs"},
      {"0.0 'x;y' 0", 1.5, "1.5 x;y 0"},
      {"$#,##0.00", 1000, "$1,000.00"},
      {"0%", 50, "50%"},
      {"数量0", 5, "数量5"},
      {"0E+", 5, "5E+0"},
      {"", 1.5, "1.5"},
  };
  for (const Row& r : rows) EXPECT_EQ(FormatFloat(r.format, r.value), r.text) << r.format;
}

TEST_F(NumConvTest, FormatFloatDoubleByteTextIsNotAPicture) {
  // 0xC5 0x45 is a GBK character whose trail byte is "E"; followed by "+" it must not start an exponent.
  const AnsiString format = AnsiString("0") + "\xC5\x45" + "+0";
  EXPECT_EQ(FormatFloat(format, 12), AnsiString("1") + "\xC5\x45" + "+2");
}

TEST_F(NumConvTest, FormatFloatUsesSeparators) {
  DecimalSeparator = ',';
  ThousandSeparator = ' ';
  EXPECT_EQ(FormatFloat("#,##0.00", 1234.5), "1 234,50");
  EXPECT_EQ(FloatToStr(1.5), "1,5");
}

TEST_F(NumConvTest, TextToFloats) {
  struct Row {
    const char* text;
    bool ok;
    Extended value;
  };
  const Row rows[] = {
      {"1.5", true, 1.5L},
      {"  -2.5e3  ", true, -2500},
      {"+.5", true, 0.5L},
      {"5.", true, 5},
      {"1E-2", true, 0.01L},
      {"1e5000", false, 0},
      {"1e-5000", true, 0},
      {"0e99999", true, 0},
      {"", false, 0},
      {".", false, 0},
      {"e5", false, 0},
      {"1e", false, 0},
      {"1,5", false, 0},
      {"1 000", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},
  };
  for (const Row& r : rows) {
    Extended v = -1;
    EXPECT_EQ(TryStrToFloat(r.text, v), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(v, r.value) << r.text;
    }
  }
  EXPECT_EQ(StrToFloat("0.1"), 0.1L);
  EXPECT_EQ(StrToFloatDef("x", 7), 7);
  ExpectConvertError([] { StrToFloat("1.2.3"); }, "'1.2.3' is not a valid floating point value");
  DecimalSeparator = ',';
  EXPECT_EQ(StrToFloat("1,25"), 1.25L);
  ExpectConvertError([] { StrToFloat("1.25"); }, "'1.25' is not a valid floating point value");
}

TEST_F(NumConvTest, CurrencyText) {
  EXPECT_EQ(CurrToStr(Currency{15000}), "1.5");
  EXPECT_EQ(CurrToStr(Currency{-1}), "-0.0001");
  EXPECT_EQ(CurrToStr(Currency{std::numeric_limits<Int64>::min()}), "-922337203685477.5808");
  EXPECT_EQ(CurrToStrF(Currency{12345678}, ffNumber, 2), "1,234.57");
  EXPECT_EQ(CurrToStrF(Currency{-12345}, ffCurrency, 2), "￥-1.23");
  EXPECT_EQ(FormatCurr("0.000", Currency{5}), "0.001");    // exact: 0.0005 rounds up
  EXPECT_EQ(FormatCurr(",0.00;(,0.00)", Currency{-12345678}), "(1,234.57)");

  struct Row {
    const char* text;
    bool ok;
    Int64 raw;
  };
  const Row rows[] = {
      {"1.5", true, 15000},
      {" -0.0001 ", true, -1},
      {"0.00005", true, 0},       // half to even
      {"0.00015", true, 2},
      {"0.000051", true, 1},
      {"1e-10", true, 0},
      {"12.3e2", true, 12300000},
      {"922337203685477.5807", true, std::numeric_limits<Int64>::max()},
      {"-922337203685477.5808", true, std::numeric_limits<Int64>::min()},
      {"922337203685477.5808", false, 0},
      {"1e16", false, 0},
      {"abc", false, 0},
  };
  for (const Row& r : rows) {
    Currency c{-7};
    EXPECT_EQ(TryStrToCurr(r.text, c), r.ok) << r.text;
    if (r.ok) {
      EXPECT_EQ(c.Value, r.raw) << r.text;
    }
  }
  ExpectConvertError([] { StrToCurr("1,5"); }, "'1,5' is not a valid currency value");
}

TEST_F(NumConvTest, FloatToCurrency) {
  EXPECT_EQ(FloatToCurr(1.5).Value, 15000);
  EXPECT_EQ(FloatToCurr(1.23456).Value, 12346);
  EXPECT_EQ(FloatToCurr(-2.5).Value, -25000);
  Currency c;
  EXPECT_FALSE(TryFloatToCurr(1e16, c));
  EXPECT_FALSE(TryFloatToCurr(std::numeric_limits<Extended>::quiet_NaN(), c));
  ExpectConvertError([] { FloatToCurr(1e20); }, "'1E20' is not a valid currency value");
}

}  // namespace
