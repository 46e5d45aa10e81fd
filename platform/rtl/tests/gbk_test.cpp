#include "platform/rtl/gbk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// "誠" is D5 5C and "諀" is D5 7C in GBK: their second bytes are "\" and "|".
// "腀" is C4 40: its second byte is "@". Literals are GBK at run time.

TEST(GbkTest, ByteRolesAndCharacterStepping) {
  const std::string s = "a誠\x81";  // ASCII, a pair, a lead byte cut off by the end
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(ByteType(s, 1), mbSingleByte);
  EXPECT_EQ(ByteType(s, 2), mbLeadByte);
  EXPECT_EQ(ByteType(s, 3), mbTrailByte);
  EXPECT_EQ(ByteType(s, 4), mbSingleByte);  // a dangling lead byte stands alone
  EXPECT_EQ(ByteType(s, 0), mbSingleByte);
  EXPECT_EQ(ByteType(s, 5), mbSingleByte);
  EXPECT_EQ(CharLength(s, 2), 2);
  EXPECT_EQ(CharLength(s, 4), 1);
  EXPECT_EQ(NextCharIndex(s, 2), 4);
  EXPECT_EQ(NextCharIndex(s, 4), 5);
  EXPECT_EQ(CharCount(s), 3);
  // A lead byte before a byte that cannot be a trail (0x7F, a control character) is alone.
  EXPECT_EQ(CharCount("\xD5\x7F\xD5\x30"), 4);
  EXPECT_EQ(CharCount(""), 0);

  const char* p = "誠a";
  EXPECT_EQ(StrNextChar(p), p + 2);
  EXPECT_EQ(StrNextChar(p + 2), p + 3);
  EXPECT_EQ(StrNextChar(p + 3), p + 3);  // stays at the terminator
  const char dangling[] = "\xD5";
  EXPECT_EQ(StrNextChar(dangling), dangling + 1);  // never steps over the terminator
}

TEST(GbkTest, TrailBytesAreNeverTakenForAsciiCharacters) {
  const char* text = "誠諀腀\\|@";  // the ASCII characters come only after the three pairs
  EXPECT_EQ(AnsiStrScan(text, '\\'), text + 6);
  EXPECT_EQ(AnsiStrScan(text, '|'), text + 7);
  EXPECT_EQ(AnsiStrScan("誠", '\\'), nullptr);
  const char* q = "誠\\誠";
  EXPECT_EQ(AnsiStrRScan(q, '\\'), q + 2);
  const char* r = "a\\誠";
  EXPECT_EQ(AnsiStrRScan(r, '\\'), r + 1);
  EXPECT_EQ(AnsiStrScan(r, '\0'), r + 4);

  EXPECT_EQ(LastDelimiter("\\|", "dir\\誠"), 4);
  EXPECT_EQ(LastDelimiter("\\|", "誠諀"), 0);
  EXPECT_EQ(LastDelimiter("@", "a@腀"), 2);
  EXPECT_TRUE(IsDelimiter("\\", "a\\", 2));
  EXPECT_FALSE(IsDelimiter("\\", "誠", 2));
  EXPECT_FALSE(IsDelimiter("\\", "a\\", 3));

  EXPECT_EQ(AnsiPos("\\", "誠\\"), 3);
  EXPECT_EQ(AnsiPos("|", "諀"), 0);
  EXPECT_EQ(AnsiPos("@", "腀x@"), 4);
}

TEST(GbkTest, FindMatchesWholeCharactersOnly) {
  struct Case {
    const char* s;
    const char* sub;
    Integer pos;
  };
  const Case cases[] = {
      {"张三李四", "李四", 5},
      {"张三李四", "三", 3},
      {"\xD5\x5C\xD5\x5C", "\x5C\xD5", 0},  // spans the middle of two characters
      {"\xD5\x5C", "\xD5", 0},              // half a character
      {"\xD5\x5C" "a", "\x5C" "a", 0},
      {"ab", "", 0},
      {"", "a", 0},
      {"a", "ab", 0},
      {"x\xD5", "\xD5", 2},                 // a dangling lead byte is a character of its own
      {"abcabc", "ca", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(AnsiPos(c.sub, c.s), c.pos) << "sub of length " << std::string(c.sub).size() << " in " << c.s;
  }
  EXPECT_EQ(AnsiFind("张三张三", "张", 2), 4u);
  EXPECT_EQ(AnsiFind("张三", "张", 4), std::string_view::npos);
}

}  // namespace
