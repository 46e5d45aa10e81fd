#include "dbengine/foundation/wide_text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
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

// Text arrives as a reference to the text (a pointer to its characters); every other
// value as the value itself.
TEST(CopyValueToNewMemory, TextAndFixedSizes) {
  const char* abc = "abc";
  const char* empty = "";
  const WideChar* ab = u"ab";
  const struct {
    Byte type;
    const void* source;
    const void* bytes;
    Integer size;
  } cases[] = {
      {btString, &abc, abc, 4},
      {btChar, &empty, empty, 1},
      {btWideString, &ab, ab, 6},
      {btInteger, "\x01\x02\x03\x04", "\x01\x02\x03\x04", 4},
      {btDateTime, "12345678", "12345678", 8},
  };
  for (const auto& c : cases) {
    void* dest = nullptr;
    Integer size = -1;
    CopyValueToNewMemory(c.type, c.source, dest, size);
    ASSERT_NE(dest, nullptr);
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(std::memcmp(dest, c.bytes, size), 0);
    MemoryManager.FreeAndNillMem(dest);
  }
}

// A value that cannot be read is a copy that fails: for a fixed-size value after its
// block was obtained (30054, the block given back), for text before (no block, no error).
TEST(CopyValueToNewMemory, UnreadableSourceFailsWithoutAFault) {
  void* dest = &dest;
  Integer size = -1;
  try {
    CopyValueToNewMemory(btInteger, nullptr, dest, size);
    ADD_FAILURE() << "no error";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30054);
    EXPECT_EQ(e.TextWithoutCode(), "Cannot copy data into new memory");
  }
  EXPECT_EQ(dest, nullptr);
  const char* none = nullptr;
  for (const void* source : {static_cast<const void*>(&none), static_cast<const void*>(nullptr)}) {
    dest = &dest;
    EXPECT_NO_THROW(CopyValueToNewMemory(btString, source, dest, size));
    EXPECT_EQ(dest, nullptr);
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
