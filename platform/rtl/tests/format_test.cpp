#include "platform/rtl/format.h"

#include <gtest/gtest.h>

#include "platform/rtl/exceptions.h"
#include "platform/rtl/settings.h"

namespace {

class FormatTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFormatSettings(); }
  void TearDown() override { ResetFormatSettings(); }
};

struct Case {
  const char* format;
  std::vector<FormatArg> args;
  const char* expected;
};

AnsiString Formatted(const Case& c) { return Format(c.format, std::span<const FormatArg>(c.args)); }

TEST_F(FormatTest, IntegersWidthPrecisionAndJustification) {
  const Case cases[] = {
      {"%d", {42}, "42"},
      {"%.5d", {42}, "00042"},
      {"%5d", {42}, "   42"},
      {"%-5d|", {42}, "42   |"},
      {"%.5d", {-42}, "-00042"},
      {"%8.5d", {-42}, "  -00042"},
      {"%d", {-2147483647 - 1}, "-2147483648"},
      {"%d", {Int64{1} << 40}, "1099511627776"},
      {"%d", {~0ULL}, "18446744073709551615"},  // unsigned arguments are never shown negative
      {"%u", {-1}, "4294967295"},
      {"%x", {255}, "FF"},
      {"%x", {-1}, "FFFFFFFF"},
      {"%x", {Int64{-1}}, "FFFFFFFFFFFFFFFF"},
      {"%.4x", {10}, "000A"},
      {"%*d", {6, 7}, "     7"},
      {"%*d|", {-3, 7}, "7  |"},
      {"%-*.*d|", {6, 3, 7}, "007   |"},
      {"%D", {3}, "3"},
  };
  for (const Case& c : cases) EXPECT_EQ(Formatted(c), c.expected) << c.format;
}

TEST_F(FormatTest, StringsCharsIndexesAndPercent) {
  const AnsiString two = "two";  // arguments hold strings by view: it outlives the table
  const Case cases[] = {
      {"%s and %s", {"one", two}, "one and two"},
      {"%s", {std::u16string_view(u"wide")}, "wide"},
      {"%s%s", {'a', u'b'}, "ab"},
      {"[%6s][%-6s]", {"ab", "cd"}, "[    ab][cd    ]"},
      {"%.2s", {"abcdef"}, "ab"},
      {"%.3s", {"邮址"}, "邮"},  // never half a double-byte character
      {"%1:s %0:s %s", {"a", "b", "c"}, "b a b"},  // after an index, counting goes on from it
      {"%0:s%0:s", {"x"}, "xx"},
      {"100%%", {}, "100%"},
      {"no directives", {}, "no directives"},
      {"%s 邮址", {"到"}, "到 邮址"},
      {"%p", {static_cast<const void*>(nullptr)}, "0000000000000000"},
  };
  for (const Case& c : cases) EXPECT_EQ(Formatted(c), c.expected) << c.format;
}

TEST_F(FormatTest, FloatsAndCurrency) {
  const Case cases[] = {
      {"%f", {1.5}, "1.50"},
      {"%.3f", {2.0}, "2.000"},
      {"%.0f", {0.5}, "1"},  // half away from zero
      {"%.2f", {-0.001}, "0.00"},  // a zero never shows a minus
      {"%e", {1234.5}, "1.23450000000000E+003"},
      {"%.3e", {-0.00012345}, "-1.23E-004"},
      {"%g", {0.1}, "0.1"},
      {"%g", {1e20}, "1E020"},
      {"%n", {1234567.891}, "1,234,567.89"},
      {"%.0n", {-1234.5}, "-1,235"},
      {"%m", {1234.5}, "￥1,234.50"},
      {"%m", {-5.0}, "￥-5.00"},
      {"%.1m", {Currency{12345}}, "￥1.2"},  // 1.2345
      {"%f", {Currency{-15000}}, "-1.50"},
      {"%8.2f|", {3.14159}, "    3.14|"},
  };
  for (const Case& c : cases) EXPECT_EQ(Formatted(c), c.expected) << c.format;
}

TEST_F(FormatTest, SettingsApply) {
  DecimalSeparator = ',';
  ThousandSeparator = '.';
  CurrencyString = "EUR";
  CurrencyFormat = 3;
  NegCurrFormat = 8;
  EXPECT_EQ(Format("%n", {1234.5}), "1.234,50");
  EXPECT_EQ(Format("%m|%m", {1.0, -1.0}), "1,00 EUR|-1,00 EUR");
}

TEST_F(FormatTest, MismatchesAndMissingArgumentsRaise) {
  struct Bad {
    const char* format;
    std::vector<FormatArg> args;
    const char* message;
  };
  const Bad cases[] = {
      {"%d", {}, "No argument for format '%d'"},
      {"%s %s", {"a"}, "No argument for format '%s %s'"},
      {"%2:s", {"a", "b"}, "No argument for format '%2:s'"},
      {"%d", {1.5}, "Format '%d' invalid or incompatible with argument"},
      {"%d", {"x"}, "Format '%d' invalid or incompatible with argument"},
      {"%d", {'x'}, "Format '%d' invalid or incompatible with argument"},
      {"%f", {1}, "Format '%f' invalid or incompatible with argument"},
      {"%s", {42}, "Format '%s' invalid or incompatible with argument"},
      {"%s", {true}, "Format '%s' invalid or incompatible with argument"},
      {"%p", {1}, "Format '%p' invalid or incompatible with argument"},
      {"%z", {1}, "Format '%z' invalid or incompatible with argument"},
      {"ends with %", {}, "Format 'ends with %' invalid or incompatible with argument"},
      {"%5", {1}, "Format '%5' invalid or incompatible with argument"},
      {"%*d", {"x", 1}, "Format '%*d' invalid or incompatible with argument"},
      {"%99999999999d", {1}, "Format '%99999999999d' invalid or incompatible with argument"},
  };
  for (const Bad& c : cases) {
    try {
      Format(c.format, std::span<const FormatArg>(c.args));
      ADD_FAILURE() << c.format << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message, c.message);
    }
  }
}

}  // namespace
