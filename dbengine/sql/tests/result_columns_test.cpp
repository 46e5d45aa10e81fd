// Result tables take each row's columns as the rows give them: numbers of every fixed-size
// type with nulls, a missing side of an outer join, and a column whose inputs differ in type
// (INTEGER rows under a union's LARGEINT column).
#include <gtest/gtest.h>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

struct ResultCase {
  const char* Query;
  const char* Rows;
};

TEST(ResultColumns, RowsCarryTheirValues) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE A (ID INTEGER, S SMALLINT, L LARGEINT, F FLOAT, W WORD); "
                   "CREATE TABLE B (ID INTEGER, V INTEGER); "
                   "INSERT INTO A VALUES (1, -32768, 9000000000000000000, 2.5, 65535); "
                   "INSERT INTO A VALUES (2, NULL, NULL, NULL, NULL); "
                   "INSERT INTO A VALUES (3, 7, -3000000000, -0.25, 0); "
                   "INSERT INTO B VALUES (1, 10); INSERT INTO B VALUES (3, NULL)"),
            "-");
  const ResultCase cases[] = {
      {"SELECT ID, S, L, F, W FROM A ORDER BY ID",
       "1|-32768|9000000000000000000|2.5|65535;2|null|null|null|null;3|7|-3000000000|-0.25|0"},
      {"SELECT A.ID, B.V, A.S FROM A LEFT OUTER JOIN B ON A.ID = B.ID ORDER BY A.ID", "1|10|-32768;2|null|null;3|null|7"},
      {"SELECT B.V, A.L FROM B RIGHT OUTER JOIN A ON A.ID = B.ID ORDER BY A.L",
       "null|null;null|-3000000000;10|9000000000000000000"},
      {"SELECT L FROM A UNION ALL SELECT ID FROM B ORDER BY 1", "null;-3000000000;1;3;9000000000000000000"},
      {"SELECT DISTINCT S FROM A ORDER BY S", "null;-32768;7"},
  };
  for (const ResultCase& c : cases) EXPECT_EQ(db.Run(c.Query), c.Rows) << c.Query;
}

}  // namespace
