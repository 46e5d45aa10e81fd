// A scan's filter prepared as integer comparisons answers every record as the expression
// does: nulls (one null operand of an AND with a false one is still false), the ends of
// 32- and 64-bit ranges, constants on either side, nested ANDs, BETWEEN, IN lists. Shapes it
// does not take (other types, mixed widths, OR, NOT, NOT IN, lists with a null or a field,
// field against field) are left to the expression.
#include <gtest/gtest.h>

#include <climits>

#include "dbengine/sql/integer_condition_test.h"
#include "dbengine/sql/tests/expr_test_support.h"

namespace {

struct PreparedCase {
  const char* Condition;
  bool Prepared;  // the integer test takes it
};

TEST(IntegerConditionTest, AnswersEveryRecordAsTheExpression) {
  TRowCursor row({{"I", atInteger, 0}, {"J", atInteger, 0}, {"L", atLargeInt, 0}, {"S", atSmallInt, 0},
                  {"D", atFloat, 0}});
  const PreparedCase cases[] = {
      {"I > 50", true},
      {"50 < I", true},
      {"50 >= I", true},
      {"I <> 1", true},
      {"I = 2147483646", true},
      {"I = 2147483647", false},
      {"I > -1", false},  // a negated constant
      {"I >= 0 AND J < 51", true},
      {"I = 0 AND J <= 1 AND L >= 3000000000", true},
      {"(I > 0 AND J > 0) AND L = 3000000000", true},
      {"L < 9223372036854775807", true},
      {"I > 2.5", false},
      {"S > 1", false},
      {"D > 1", false},
      {"L > 5", false},
      {"I > 3000000000", false},
      {"I > 50 OR J > 1", false},
      {"I > J", false},
      {"NOT I > 5", false},
      {"I IS NULL", false},
      {"I > 0 AND I IS NOT NULL", false},
      {"I BETWEEN 0 AND 50", true},
      {"I BETWEEN 51 AND 50", true},  // an empty range
      {"J BETWEEN 1 AND 2147483646 AND I < 51", true},
      {"L BETWEEN 3000000000 AND 9223372036854775807", true},
      {"I BETWEEN 0 AND 3000000000", false},
      {"I BETWEEN 0 AND J", false},
      {"I NOT BETWEEN 0 AND 50", false},
      {"I BETWEEN NULL AND 50", false},
      {"I IN (1, 50)", true},
      {"I IN (50, 50)", true},
      {"I IN (51) AND J IN (0, 1, 50)", true},
      {"L IN (3000000000, 9223372036854775807)", true},
      {"L IN (3000000000, 0)", false},
      {"I IN (0, 2147483647)", false},
      {"I IN (1, NULL)", false},
      {"I NOT IN (1, 50)", false},
      {"I IN (J, 1)", false},
      {"I IN (2.5, 1)", false},
      {"I IN (1, 50) OR J = 1", false},
  };
  const Int64 ints[] = {INT_MIN, -1, 0, 1, 50, 51, INT_MAX};
  const Int64 larges[] = {LLONG_MIN, -3000000000LL, 0, 3000000000LL, LLONG_MAX};
  for (const PreparedCase& c : cases) {
    TABSExpression e;
    e.ParseFilter(&row, c.Condition, false, false);
    std::unique_ptr<TABSPreparedRecordTest> test = TABSIntegerConditionTest::Prepare(&e);
    ASSERT_EQ(test != nullptr, c.Prepared) << c.Condition;
    if (!test) continue;
    // Every combination of values and nulls (index 7 of ints, 5 of larges: null).
    for (int i = 0; i <= 7; ++i)
      for (int j = 0; j <= 7; ++j)
        for (int l = 0; l <= 5; ++l) {
          Byte* record = row.CurrentRecord;
          i < 7 ? row.SetInt(0, ints[i]) : row.SetNull(0);
          j < 7 ? row.SetInt(1, ints[j]) : row.SetNull(1);
          l < 5 ? row.SetInt(2, larges[l]) : row.SetNull(2);
          e.BindRecordBuffer(record, false);
          const bool expected = e.EvaluateBoolean();
          EXPECT_EQ(test->Test(record), expected) << c.Condition << " i=" << i << " j=" << j << " l=" << l;
        }
  }
}

}  // namespace
