#include "platform/rtl/strings.h"

#include <gtest/gtest.h>

#include "platform/rtl/codepage.h"

namespace {

// GBK pairs whose second byte is ASCII: "誠" is D5 5C ("\"), "諀" is D5 7C ("|").
const std::string kLatinTrail = "\x81\x61";  // a GBK character whose second byte is "a"

TEST(StringsTest, LatinCaseMappingLeavesDoubleByteCharactersAlone) {
  EXPECT_EQ(UpperCase("abz-AZ09"), "ABZ-AZ09");
  EXPECT_EQ(LowerCase("ABZ-az09"), "abz-az09");
  // ASCII-only: full-width letters, Greek and Cyrillic stay.
  EXPECT_EQ(UpperCase("ａαа"), "ａαа");
  // A trail byte that reads as "a" belongs to its character and must not become "A".
  EXPECT_EQ(UpperCase(kLatinTrail + "a"), kLatinTrail + "A");
  EXPECT_EQ(LowerCase("\x81\x41" "A"), "\x81\x41" "a");
}

TEST(StringsTest, AnsiCaseMappingCoversGbkLettersAndKeepsLengths) {
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
  };
  const Case cases[] = {
      {"abc", "ABC", "abc"},
      {"ａｂＣ", "ＡＢＣ", "ａｂｃ"},    // full-width Latin
      {"αβΓ", "ΑΒΓ", "αβγ"},              // Greek
      {"абВ", "АБВ", "абв"},              // Cyrillic
      {"张三ab", "张三AB", "张三ab"},     // Chinese characters have no case
      {"ü", "ü", "ü"},                    // no capital in GBK: unchanged
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiToUtf8(c.in));
    EXPECT_EQ(AnsiUpperCase(c.in), c.upper);
    EXPECT_EQ(AnsiLowerCase(c.in), c.lower);
  }
  EXPECT_EQ(AnsiUpperCase(kLatinTrail + "a\x81"), kLatinTrail + "A\x81");
  // Wide literals spelled with escapes: macro arguments are also turned into narrow (GBK)
  // text, which cannot hold every character.
  EXPECT_EQ(WideUpperCase(u"a\u00DF\u044F\u03B6"), u"A\u00DF\u042F\u0396");  // sharp s stays
  EXPECT_EQ(WideLowerCase(u"\u00C0\u042F\U00010400"), u"\u00E0\u044F\U00010428");
}

// A name test matches as AnsiUpperCase compares, for plain and GBK names and texts alike.
TEST(StringsTest, NameTestMatchesWithoutRegardToCase) {
  const struct {
    const char* name;
    const char* text;
    bool same;
  } cases[] = {
      {"Orders", "ORDERS", true},   {"Orders", "ORDER", false},      {"S1", "s1", true},
      {"S1", "S10", false},         {"ａｂ表", "ＡＢ表", true},     {"ａｂ表", "ＡＢ", false},
      {"ab", "ａｂ", false},        {"张三", "张三", true},         {"", "", true},
      {"", "a", false},             {"Xa", "\x81" "a", false},    {"\x81" "a", "\x81" "A", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(AnsiToUtf8(c.name) + " / " + AnsiToUtf8(c.text));
    TAnsiNameTest test(c.name);
    EXPECT_EQ(test.Matches(c.text), c.same);
    EXPECT_EQ(test.Matches(c.text), AnsiUpperCase(c.name) == AnsiUpperCase(c.text));
  }
}

// Upper-casing in place gives AnsiUpperCase's bytes, also where the ASCII start of a text
// ends in a double-byte character, at a trail byte in the Latin range and at a lone lead.
TEST(StringsTest, UpperCaseInPlaceMatchesAnsiUpperCase) {
  const std::string cases[] = {"", "k099999", "abcXYZ-09", "ａｂＣ", "αβΓ", "абВ", "张三ab", "ab张三cd", "ü",
                               kLatinTrail + "a", "a" + kLatinTrail + "a\x81", "x\x80y\xFFz", "\x81", "ab\x81"};
  for (const std::string& c : cases) {
    AnsiString text = c;
    AnsiUpperCaseInPlace(text);
    EXPECT_EQ(text, AnsiUpperCase(c)) << AnsiToUtf8(c);
  }
}

TEST(StringsTest, TrimRemovesControlsAndBlanksOnly) {
  EXPECT_EQ(Trim(" \t\r\n a b \x01"), "a b");
  EXPECT_EQ(TrimLeft("  a  "), "a  ");
  EXPECT_EQ(TrimRight("  a  "), "  a");
  EXPECT_EQ(Trim("   "), "");
  EXPECT_EQ(Trim("　张三　"), "　张三　");  // the ideographic space is a character, kept
  EXPECT_EQ(Trim(std::string_view("\0a\0", 3)), "a");
}

TEST(StringsTest, PosCopyDeleteInsertClampLikeThePlatform) {
  EXPECT_EQ(Pos("李四", "张三李四"), 5);
  EXPECT_EQ(Pos("\\", "誠"), 0);  // never the second byte of a character
  EXPECT_EQ(Pos("\\", "誠\\"), 3);
  EXPECT_EQ(Pos("", "abc"), 0);
  EXPECT_EQ(Copy("abcdef", 2, 3), "bcd");
  EXPECT_EQ(Copy("abcdef", 0, 2), "ab");
  EXPECT_EQ(Copy("abcdef", 5, 100), "ef");
  EXPECT_EQ(Copy("abcdef", 7, 1), "");
  EXPECT_EQ(Copy("abcdef", 2, -1), "");
  AnsiString s = "abcdef";
  Delete(s, 2, 2);
  EXPECT_EQ(s, "adef");
  Delete(s, 3, 100);
  EXPECT_EQ(s, "ad");
  Delete(s, 0, 1);
  Delete(s, 3, 1);
  EXPECT_EQ(s, "ad");
  Insert("XY", s, 2);
  EXPECT_EQ(s, "aXYd");
  Insert("<", s, -5);
  Insert(">", s, 100);
  EXPECT_EQ(s, "<aXYd>");
}

TEST(StringsTest, StringReplaceOverDoubleByteText) {
  struct Case {
    const char* s;
    const char* oldPattern;
    const char* newPattern;
    TReplaceFlags flags;
    const char* expected;
  };
  const Case cases[] = {
      {"张三和张三", "张三", "李四", rfReplaceAll, "李四和李四"},
      {"张三和张三", "张三", "李四", 0, "李四和张三"},
      {"誠\\誠", "\\", "/", rfReplaceAll, "誠/誠"},  // the trail byte 5C stays
      {"諀|", "|", ",", rfReplaceAll, "諀,"},
      {"\xD5\x5C\xD5\x5C", "\x5C\xD5", "!", rfReplaceAll, "\xD5\x5C\xD5\x5C"},
      {"aAa", "a", "b", rfReplaceAll | rfIgnoreCase, "bbb"},
      {"ａＡ", "Ａ", "x", rfReplaceAll | rfIgnoreCase, "xx"},
      {"aaa", "aa", "a", rfReplaceAll, "aa"},  // replaced text is not scanned again
      {"abc", "", "x", rfReplaceAll, "abc"},
      {"abc", "c", "", rfReplaceAll, "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(AnsiToUtf8(c.s) + " / " + AnsiToUtf8(c.oldPattern));
    EXPECT_EQ(StringReplace(c.s, c.oldPattern, c.newPattern, c.flags), c.expected);
  }
  // Ignoring case must not match a trail byte that reads as a letter.
  EXPECT_EQ(StringReplace(kLatinTrail, "A", "x", rfReplaceAll | rfIgnoreCase), kLatinTrail);
}

TEST(StringsTest, QuotingSkipsTrailBytes) {
  EXPECT_EQ(QuotedStr("O'Hara"), "'O''Hara'");
  EXPECT_EQ(AnsiQuotedStr("誠\\", '\\'), "\\誠\\\\\\");
  const char* src = "'ab''c'rest";
  EXPECT_EQ(AnsiExtractQuotedStr(src, '\''), "ab'c");
  EXPECT_STREQ(src, "rest");
  const char* quoted = "\\誠\\\\x\\y";  // quote "\": the first pair ends in 5C but is a character
  EXPECT_EQ(AnsiExtractQuotedStr(quoted, '\\'), "誠\\x");
  EXPECT_STREQ(quoted, "y");
  const char* notQuoted = "abc";
  EXPECT_EQ(AnsiExtractQuotedStr(notQuoted, '\''), "");
  EXPECT_STREQ(notQuoted, "abc");
  EXPECT_EQ(AnsiDequotedStr("'ab''c'", '\''), "ab'c");
  EXPECT_EQ(AnsiDequotedStr("'ab'cd", '\''), "ab");
  EXPECT_EQ(AnsiDequotedStr("'abc", '\''), "'abc");
  EXPECT_EQ(AnsiDequotedStr("abc", '\''), "abc");
  EXPECT_EQ(AnsiDequotedStr("''", '\''), "");
}

TEST(StringsTest, AsciiComparisons) {
  struct Case {
    const char* a;
    const char* b;
    int str;
    int text;
  };
  const Case cases[] = {
      {"abc", "ABC", 1, 0},
      {"abc", "abd", -1, -1},
      {"ab", "abc", -1, -1},
      {"", "", 0, 0},
      {"a_", "A", 1, 1},
      {"\xE0", "a", 1, 1},  // unsigned bytes
      {"ａ", "Ａ", 1, 1},   // full width is not ASCII
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
    EXPECT_EQ(CompareStr(c.a, c.b), c.str);
    EXPECT_EQ(CompareText(c.a, c.b), c.text);
    EXPECT_EQ(SameText(c.a, c.b), c.text == 0);
  }
  // The second byte "a" of a pair is not folded: these two texts differ.
  EXPECT_NE(CompareText("\x81\x61", "\x81\x41"), 0);
  // Nor after single-byte letters that do fold; the letters after the pair fold again.
  EXPECT_FALSE(SameText("ab\x81\x61", "AB\x81\x41"));
  EXPECT_TRUE(SameText("ab\x81\x61" "c", "AB\x81\x61" "C"));
  EXPECT_FALSE(SameText("ab\x81\x61" "c", "AB\x81\x61" "D"));
}

TEST(StringsTest, LineBreaksAndRepeats) {
  EXPECT_EQ(AdjustLineBreaks("a\nb\rc\r\nd\n\re"), "a\r\nb\r\nc\r\nd\r\ne");
  EXPECT_EQ(AdjustLineBreaks("\n\n"), "\r\n\r\n");
  EXPECT_EQ(StringOfChar('-', 3), "---");
  EXPECT_EQ(StringOfChar('-', -1), "");
}

}  // namespace
