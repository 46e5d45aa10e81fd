#include "dbengine/foundation/abs_exception.h"

#include <gtest/gtest.h>

TEST(EABSException, PadsTheCodeByConstructor) {
  struct Case {
    EABSException e;
    const char* message;
  } cases[] = {
      {EABSException(30001, "Invalid pointer"), "Invalid pointer - Native error: 30001"},
      {EABSException(30001, ""), " - Native error: 30001"},
      {EABSException(2011, "Bad token"), "Bad token - Native error: 02011"},
      {EABSException(2011, "Bad %s", {"token"}), "Bad token - Native error:  2011"},
      {EABSException(10001, "Keeps %d literally"), "Keeps %d literally - Native error: 10001"},
      {EABSException(10002, "Invalid bit no = %d, number of bits = %d", {9, 8}),
       "Invalid bit no = 9, number of bits = 8 - Native error: 10002"},
      {EABSException(10003, "Cannot create file. FileName = %s", {}),
       "Cannot create file. FileName = %s Arguments are invalid! - Native error: 10003"},
      {EABSException(10004, "%s", {42}), "%s Arguments are invalid! - Native error: 10004"},
      {EABSException(10005, "Size = %d", {Int64{1} << 40}), "Size = 1099511627776 - Native error: 10005"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.e.Message, c.message);
  EXPECT_EQ(cases[0].e.NativeError, 30001);
}
