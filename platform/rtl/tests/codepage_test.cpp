#include "platform/rtl/codepage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(CodepageTest, GbkToWideTable) {
  struct Case {
    std::string gbk;
    std::u16string wide;
  };
  const std::vector<Case> cases = {
      {"", u""},
      {"abc\r\n", u"abc\r\n"},
      {"张三", u"张三"},              // literals are GBK at run time
      {"\xD5\x5C", u"誠"},             // second byte "\"
      {"\x80", u"€"},                  // the euro sign of code page 936
      {"\xFF", u"\xF8F5"},
      {"\xA1\xA1", u"\x3000"},        // ideographic space
      {"\x81", u"\xFFFD"},            // a lead byte cut off by the end
      {"\x81\x30", u"\xFFFD" u"0"},   // a lead byte before a non-trail byte: that byte survives
      {"\xA1\x7F", u"\xFFFD\x7F"},
      {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiToWide(c.gbk), c.wide) << "bytes " << c.gbk.size();
  }
}

TEST(CodepageTest, EveryDoubleByteCharacterConvertsAsInAMixedText) {
  // A text of ASCII and whole double-byte characters goes a quicker way than one holding
  // a byte of its own above 0x7F (here 0xFF, U+F8F5): both must give the same characters.
  for (int lead = 0x81; lead <= 0xFE; ++lead)
    for (int trail = 0x30; trail <= 0xFF; ++trail) {
      const std::string pair = {'a', static_cast<char>(lead), static_cast<char>(trail), 'b'};
      const std::u16string mixed = AnsiToWide(pair + "\xFF");
      ASSERT_EQ(AnsiToWide(pair), mixed.substr(0, mixed.size() - 1)) << std::hex << lead << " " << trail;
    }
}

TEST(CodepageTest, WideToGbkReplacesWhatGbkCannotHold) {
  EXPECT_EQ(WideToAnsi(u"张三 abc"), "张三 abc");
  EXPECT_EQ(WideToAnsi(u"€"), "\x80");
  EXPECT_EQ(WideToAnsi(u"\U0001F600"), "?");   // a pair becomes one "?"
  EXPECT_EQ(WideToAnsi(u"\xD800x"), "?x");      // an unpaired surrogate
  EXPECT_EQ(WideToAnsi(u"a\xDC00"), "a?");
  EXPECT_EQ(WideToAnsi(u"\x0E01"), "?");        // Thai: not in GBK
}

TEST(CodepageTest, EveryUnitConvertsToGbkAsInATextTheConverterTakesWhole) {
  // A text of units other than surrogates goes a quicker way than one holding a surrogate
  // pair (which the converter takes whole): both must give the same bytes, for every unit,
  // also when the unit is met again, and into a buffer that held a longer text before.
  AnsiString into = "a longer text than any of the units gives";
  for (int round = 0; round < 2; ++round)
    for (char32_t u = 0x80; u <= 0xFFFF; ++u) {
      if (u >= 0xD800 && u <= 0xDFFF) continue;
      const std::u16string text = {u'a', static_cast<char16_t>(u), u'b'};
      const AnsiString whole = WideToAnsi(text + u"\U0001F600");
      ASSERT_EQ(WideToAnsi(text), whole.substr(0, whole.size() - 1)) << std::hex << static_cast<unsigned>(u);
      WideToAnsiInto(text, into);
      ASSERT_EQ(into, whole.substr(0, whole.size() - 1)) << std::hex << static_cast<unsigned>(u);
    }
}

TEST(CodepageTest, Utf8RoundTripsAndReplacesInvalidBytes) {
  EXPECT_EQ(AnsiToUtf8("张三"), "\xE5\xBC\xA0\xE4\xB8\x89");
  EXPECT_EQ(Utf8ToAnsi("\xE5\xBC\xA0\xE4\xB8\x89"), "张三");
  EXPECT_EQ(WideToUtf8(u"a\U0001F600"), "a\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf8ToWide("a\xF0\x9F\x98\x80"), u"a\U0001F600");
  EXPECT_EQ(Utf8ToWide("a\xFF" "b"), u"a\xFFFD" u"b");
  EXPECT_EQ(Utf8ToWide("\xE5\xBC"), u"\xFFFD");  // cut off
  EXPECT_EQ(WideToUtf8(u"\xD800"), "\xEF\xBF\xBD");
  EXPECT_EQ(AnsiToUtf8("\x81"), "\xEF\xBF\xBD");
}

TEST(CodepageTest, IntoBufferAndAsciiTest) {
  const std::string s = "ab张三\x81";
  std::u16string buf(s.size(), u'\0');
  const size_t n = AnsiToWideInto(s, buf.data(), buf.size());
  EXPECT_EQ(buf.substr(0, n), u"ab张三\xFFFD");
  EXPECT_TRUE(IsAscii("0123456789abcdefghijklmnop"));
  EXPECT_FALSE(IsAscii("0123456789abcdefghijklmnop\x80"));
  EXPECT_FALSE(IsAscii("\x80" "0123456789"));
  EXPECT_TRUE(IsAscii(""));
}

TEST(CodepageTest, ConvertsFromManyThreads) {
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        if (WideToAnsi(AnsiToWide("张三李四\x81")) != "张三李四?") ++failures[t];
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
