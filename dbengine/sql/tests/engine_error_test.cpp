// The engine error's texts for every record-operation code.
#include <gtest/gtest.h>

#include "dbengine/sql/engine_error.h"

namespace {

TEST(EngineErrorTest, MessageCarriesTheCodeAndItsText) {
  struct Case {
    Integer code;
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {-1, "", "Vudozuza Engine Error # -1 Error adding record"},
      {-2, "", "Vudozuza Engine Error # -2 Error updating record"},
      {-3, "", "Vudozuza Engine Error # -3 Error deleting record"},
      {-4, "", "Vudozuza Engine Error # -4 Error updating record - record was modified by other process"},
      {-5, "", "Vudozuza Engine Error # -5 Error deleting record - record was modified by other process"},
      {-6, "", "Vudozuza Engine Error # -6 Error updating record - record was deleted by other process"},
      {-7, "", "Vudozuza Engine Error # -7 Error deleting record - record was deleted by other process"},
      {-8, "Field 'NAME' must have a value", "Vudozuza Engine Error # -8 Field 'NAME' must have a value"},
      {-9, "ignored", "Vudozuza Engine Error # -9 Cannot update record in temporary mode"},
      {-10, "", "Vudozuza Engine Error # -10 Cannot delete record in temporary mode"},
      {-11, "", "Vudozuza Engine Error # -11 Cannot cancel operation in temporary mode"},
      {-12, "", "Vudozuza Engine Error # -12 Record is locked"},
      {-13, "", "Vudozuza Engine Error # -13 Table is locked"},
      {-20, "ignored", "Vudozuza Engine Error # -20 "},
  };
  for (const Case& c : cases) {
    try {
      CheckEngineResult(c.code, c.text);
      ADD_FAILURE() << c.code << " raised nothing";
    } catch (const EDatabaseError& e) {
      const auto& engine = dynamic_cast<const EABSEngineError&>(e);
      EXPECT_EQ(engine.Message, c.message);
      EXPECT_EQ(engine.ErrorCode, c.code);
    }
  }
  EXPECT_NO_THROW(CheckEngineResult(0, "anything"));
}

}  // namespace
