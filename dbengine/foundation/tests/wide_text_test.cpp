#include "dbengine/foundation/wide_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dbengine/foundation/memory_manager.h"

namespace {

TEST(WideText, CaseMappingCoversLatinAndCyrillic) {
  EXPECT_EQ(ABSWideUpperCase(u""), u"");
  EXPECT_EQ(ABSWideLowerCase(u""), u"");
  EXPECT_EQ(ABSWideUpperCase(u"abc жук 邮址"), u"ABC ЖУК 邮址");
  EXPECT_EQ(ABSWideLowerCase(u"ABC ЖУК 邮址"), u"abc жук 邮址");
}

TEST(WideText, ComparisonAgreesWithCaseMapping) {
  const WideString a = u"Жук", b = ABSWideUpperCase(a);
  EXPECT_EQ(ABSCompareStringW(NORM_IGNORECASE, a.c_str(), -1, b.c_str(), -1), CSTR_EQUAL);
  EXPECT_NE(ABSCompareStringW(0, a.c_str(), -1, b.c_str(), -1), CSTR_EQUAL);
  EXPECT_EQ(ABSCompareStringA(SORT_STRINGSORT, "李四", -1, "张三", -1), CSTR_LESS_THAN);
}

TEST(CopyValueToNewMemory, TextAndFixedSizes) {
  const struct {
    Byte type;
    const void* source;
    Integer size;
  } cases[] = {
      {btString, "abc", 4},
      {btChar, "", 1},
      {btWideString, u"ab", 6},
      {btInteger, "\x01\x02\x03\x04", 4},
      {btDateTime, "12345678", 8},
  };
  for (const auto& c : cases) {
    void* dest = nullptr;
    Integer size = -1;
    CopyValueToNewMemory(c.type, c.source, dest, size);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(std::memcmp(dest, c.source, size), 0);
    MemoryManager.FreeAndNillMem(dest);
  }
}

TEST(CopyValueToNewMemory, UnknownTypeGivesNoBlockAndNoError) {
  void* dest = &dest;
  Integer size = -1;
  CopyValueToNewMemory(btUnknown, "abcd", dest, size);
  EXPECT_EQ(dest, nullptr);
  EXPECT_EQ(size, 0);
}

}  // namespace
