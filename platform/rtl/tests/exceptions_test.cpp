#include "platform/rtl/exceptions.h"

#include <gtest/gtest.h>

TEST(Exceptions, AbortIsSilentAndCarriesTheStandardText) {
  try {
    Abort();
    FAIL();
  } catch (const EAbort& e) {
    EXPECT_EQ(e.Message, "Operation aborted");
  }
}

TEST(Exceptions, DerivedClassesCatchAsTheirBases) {
  try {
    throw EDivByZero("Division by zero");
  } catch (const EIntError& e) {
    EXPECT_STREQ(e.what(), "Division by zero");
  }
}
