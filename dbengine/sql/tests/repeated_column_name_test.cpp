// A name that several columns of a derived table or a union show under means the first of
// them, in grouping, conditions, order and select lists alike, as in SQLite; on the
// in-memory database and on a database file.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/tests/tables_everywhere.h"

namespace {

const char* const kTables[] = {
    "CREATE TABLE T (A INTEGER, B INTEGER)",
    "INSERT INTO T VALUES (1, 1), (2, 5), (2, 6)",
    "CREATE TABLE U (A INTEGER, C INTEGER)",
    "INSERT INTO U VALUES (1, 9), (2, 9), (2, 8)",
};

class RepeatedColumnName : public ::testing::Test {
 protected:
  void SetUp() override { MakeTablesEverywhere(kTables, memory, *file.connection, peer); }
  // The statement gives SQLite's rows on both back ends: in its order when it has one
  // (the tables hold integers only, which both show alike), else as multisets.
  void ExpectAsSQLite(const std::string& sql) {
    const bool ordered = sql.find("ORDER BY") != std::string::npos;
    auto shown = [ordered](TSQLite::Rows rows) { return ordered ? rows : TSQLite::SortedByValue(std::move(rows)); };
    const TSQLite::Rows want = shown(peer.Query(sql));
    EXPECT_EQ(shown(memory.RunRows(sql)), want) << "MEMORY: " << sql << " " << memory.lastMessage;
    EXPECT_EQ(shown(file.connection->RunRows(sql)), want) << "file: " << sql << " " << file.connection->message;
  }
  TSQLDatabase memory;
  TSQLScratchFile file{"REPEATEDNAME"};
  TSQLite peer;
};

TEST_F(RepeatedColumnName, GroupingTakesTheFirstColumnOfTheName) {
  for (const char* sql : {
           "SELECT X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T) D GROUP BY X",
           "SELECT X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T) GROUP BY X",
           "SELECT D.X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T) D GROUP BY D.X",
           "SELECT X, COUNT(*) FROM (SELECT B AS X, A AS X FROM T) D GROUP BY X",
           "SELECT X, SUM(X) FROM (SELECT A AS X, B AS X FROM T) D GROUP BY X",
           "SELECT X, COUNT(*) FROM (SELECT A + 0 AS X, B + 0 AS X FROM T) D GROUP BY X",
           // through a union
           "SELECT X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T UNION ALL SELECT A, B FROM T) D GROUP BY X",
           "SELECT X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T UNION SELECT A, B FROM T) D GROUP BY X",
           // a join's shared column name shown twice
           "SELECT A, COUNT(*) FROM (SELECT T.A, U.A FROM T, U WHERE T.B < U.C) D GROUP BY A",
           "SELECT A, COUNT(*) FROM (SELECT T.A, U.A FROM T, U WHERE T.B < U.C) GROUP BY A",
           "SELECT X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T) D, U WHERE X = U.A GROUP BY X",
           // an alias repeating a column of the table
           "SELECT A, COUNT(*) FROM (SELECT A, B AS A FROM T) D GROUP BY A",
           "SELECT A, COUNT(*) FROM (SELECT B AS A, A FROM T) D GROUP BY A",
           // a derived table of a derived table
           "SELECT X, COUNT(*) FROM (SELECT X, X FROM (SELECT A AS X, B AS X FROM T) E) D GROUP BY X",
       })
    ExpectAsSQLite(sql);
}

TEST_F(RepeatedColumnName, ConditionsAndOrderReadTheFirstColumnOfTheName) {
  for (const char* sql : {
           "SELECT X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T) D GROUP BY X HAVING X > 1",
           "SELECT X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T) D GROUP BY X HAVING MAX(X) > 1",
           "SELECT X, COUNT(*) FROM (SELECT A AS X, B AS X FROM T) D GROUP BY X ORDER BY X DESC",
           "SELECT X FROM (SELECT A AS X, B AS X FROM T) D WHERE X = 1",
           "SELECT X + 0, X FROM (SELECT B AS X, A AS X FROM T) D WHERE X > 4",
           "SELECT A, B FROM (SELECT A, B, B AS A FROM T) D WHERE A = 2",
           "SELECT X, C FROM (SELECT A AS X, B AS X FROM T) D, U WHERE X = U.A",
           "SELECT X FROM (SELECT A AS X, B AS X FROM T) D ORDER BY X DESC",
           "SELECT * FROM (SELECT B AS X, A AS X FROM T) D ORDER BY X DESC",
           "SELECT * FROM (SELECT B AS X, A AS X FROM T UNION ALL SELECT B + 10, A FROM T) D ORDER BY X DESC",
           "SELECT DISTINCT X FROM (SELECT A AS X, B AS X FROM T) D",
       })
    ExpectAsSQLite(sql);
}

// Directly over a join the shared name still groups by the columns of both tables (here
// equal through the join's key), as the select list shows the first.
TEST_F(RepeatedColumnName, JoinOfTablesSharingANameStillGroups) {
  const char* sql = "SELECT A, COUNT(*) FROM T, U WHERE T.A = U.A GROUP BY A";
  EXPECT_EQ(memory.Run(sql), "1|1;2|4") << memory.lastMessage;
  EXPECT_EQ(file.connection->Run(sql), "1|1;2|4") << file.connection->message;
}

}  // namespace
