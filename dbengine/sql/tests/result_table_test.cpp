// The result tables a query's operators write live in the temporary database, under names of
// their own, and their cursors say so: they are not tables of the in-memory database. Each on
// the in-memory database and on a database file.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

template <class TConnection>
void ExpectResultTables(TConnection& db, const char* backEnd) {
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER, B VARCHAR(30))"), "-") << backEnd;
  ASSERT_EQ(db.Run("INSERT INTO T VALUES (1, 'x'), (1, 'x'), (2, 'y'), (3, NULL)"), "-") << backEnd;
  const struct {
    const char* Sql;
    const char* Rows;
  } cases[] = {
      {"SELECT A, B FROM T WHERE A > 1", "2|y;3|null"},
      {"SELECT DISTINCT A, B FROM T", "1|x;2|y;3|null"},
      {"SELECT B FROM T ORDER BY A DESC", "null;y;x;x"},
      {"SELECT A, COUNT(*) FROM T GROUP BY A", "1|2;2|1;3|1"},
      {"SELECT X.A FROM T X, T Y WHERE X.A = Y.A AND X.A > 1", "2;3"},
  };
  // Each twice: the second result may be made in a table an earlier one left.
  for (int round = 0; round < 2; ++round)
    for (const auto& c : cases) {
      db.processor->SetSQLText(c.Sql);
      TABSCursor* result = db.processor->Execute();
      ASSERT_NE(result, nullptr) << backEnd << ": " << c.Sql;
      EXPECT_EQ(TSQLDatabase::Rows(*result), c.Rows) << backEnd << ": " << c.Sql;
      EXPECT_FALSE(result->InMemory) << backEnd << ": " << c.Sql;
      EXPECT_EQ(result->TableName.rfind("TEMPORARY_TABLE_", 0), 0u) << backEnd << ": " << c.Sql;
    }
}

TEST(ResultTables, LiveInTheTemporaryDatabase) {
  {
    TSQLDatabase memory;
    ExpectResultTables(memory, "MEMORY");
  }
  TSQLScratchFile file("RESULT_TABLES");
  ExpectResultTables(*file.connection, "file");
}

// SELECT ... INTO makes its rows as a temporary result first and copies them into the target
// once all are made: a row that fails on the way leaves no target table, and the result the
// statement answers is the temporary one, its rows those the target took.
TEST(ResultTables, SelectIntoFillsItsTargetOnlyOnceEveryRowIsMade) {
  auto check = [](auto& db, const char* backEnd) {
    ASSERT_EQ(db.Run("CREATE TABLE S (A INTEGER, B VARCHAR(10))"), "-") << backEnd;
    ASSERT_EQ(db.Run("INSERT INTO S VALUES (1, '1'), (2, '2'), (3, 'x'), (4, '4')"), "-") << backEnd;
    EXPECT_EQ(db.Run("SELECT A, CAST(B AS INTEGER) AS N INTO D FROM S WHERE A > 0").rfind("error", 0), 0u)
        << backEnd;
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM D").rfind("error", 0), 0u) << backEnd << ": D was left behind";
    db.processor->SetSQLText("SELECT A, B AS C INTO E FROM S WHERE A < 3");
    TABSCursor* result = db.processor->Execute();
    ASSERT_NE(result, nullptr) << backEnd;
    EXPECT_EQ(result->TableName.rfind("TEMPORARY_TABLE_", 0), 0u) << backEnd;
    EXPECT_EQ(TSQLDatabase::Rows(*result), "1|1;2|2") << backEnd;
    EXPECT_EQ(db.Run("SELECT C, A FROM E"), "1|1;2|2") << backEnd;
  };
  {
    TSQLDatabase memory;
    check(memory, "MEMORY");
  }
  TSQLScratchFile file("RESULT_TABLES");
  check(*file.connection, "file");
}

}  // namespace
