// Statements end to end over the in-memory database: each case a text and its rows or error.
#include <gtest/gtest.h>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

struct Case {
  const char* Sql;
  const char* Result;
};

// T (A INTEGER, B VARCHAR(10), C INTEGER) with five rows, U (A INTEGER, D VARCHAR(10)).
void Fill(TSQLDatabase& db) {
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER, B VARCHAR(10), C INTEGER); "
                   "INSERT INTO T VALUES (1, 'x', 10), (2, 'y', 20), (3, 'x', null), (4, null, 40), (2, 'z', 20); "
                   "CREATE TABLE U (A INTEGER, D VARCHAR(10)); "
                   "INSERT INTO U (A, D) VALUES (1, 'one'), (2, 'two'), (5, 'five')"),
            "-");
}

void RunCases(TSQLDatabase& db, std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(db.Run(c.Sql), c.Result) << c.Sql << "\n" << db.lastMessage;
}

TEST(SQLStatements, Select) {
  TSQLDatabase db;
  Fill(db);
  RunCases(db, {
                   {"SELECT * FROM T", "1|x|10;2|y|20;3|x|null;4|null|40;2|z|20"},
                   {"SELECT A FROM T WHERE C > 15", "2;4;2"},
                   {"SELECT A, B FROM T WHERE B = 'x' ORDER BY A DESC", "3|x;1|x"},
                   {"SELECT DISTINCT A FROM T ORDER BY A", "1;2;3;4"},
                   {"SELECT A + 1 AS X FROM T ORDER BY X", "2;3;3;4;5"},
                   {"SELECT TOP 2 A FROM T ORDER BY A", "1;2"},
                   {"SELECT COUNT(*) FROM T", "5"},
                   {"SELECT A, COUNT(*) FROM T GROUP BY A", "1|1;2|2;3|1;4|1"},
                   {"SELECT B, SUM(C) FROM T GROUP BY B HAVING SUM(C) > 15", "null|40;y|20;z|20"},
                   {"SELECT T.A, D FROM T, U WHERE T.A = U.A ORDER BY T.A", "1|one;2|two;2|two"},
                   {"SELECT T.A, D FROM T LEFT JOIN U ON T.A = U.A ORDER BY T.A, T.B", "1|one;2|two;2|two;3|null;4|null"},
                   {"SELECT A FROM T UNION SELECT A FROM U", "1;2;3;4;5"},
                   {"SELECT A FROM T EXCEPT SELECT A FROM U", "3;4"},
                   {"SELECT A FROM T INTERSECT SELECT A FROM U", "1;2"},
                   {"SELECT A FROM T WHERE A IN (SELECT A FROM U)", "1;2;2"},
               });
}

}  // namespace
