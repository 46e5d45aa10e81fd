// Two shapes where SQLite must be asked in another form to give the standard answer, run on
// the in-memory database and on a database file against that form: a set operation in FROM
// whose later member joins RIGHT or FULL keeps the WHERE of the members before it, and an
// UPDATE whose WHERE reads the table being updated reads it as it was before the statement.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/tests/tables_everywhere.h"

namespace {

const char* const kTables[] = {
    "CREATE TABLE A (K INTEGER, X INTEGER)",
    "INSERT INTO A VALUES (1, 3), (2, 2), (3, 3)",
    "CREATE TABLE B (K INTEGER)",
    "INSERT INTO B VALUES (1)",
    "CREATE TABLE C (K INTEGER, X INTEGER)",
    "INSERT INTO C VALUES (1, 1), (2, 2), (3, 3)",
};

class StandardAnswers : public ::testing::Test {
 protected:
  void SetUp() override { MakeTablesEverywhere(kTables, memory, *file.connection, peer); }
  TSQLDatabase memory;
  TSQLScratchFile file{"STANDARD"};
  TSQLite peer;
};

TEST_F(StandardAnswers, SetOperationInFromKeepsEachMembersWhere) {
  const struct {
    const char* ours;
    const char* peer;  // the later member read through a subquery of its own
  } kCases[] = {
      {"SELECT d.K FROM (SELECT A.K AS K FROM A WHERE A.X = 3 UNION ALL SELECT C.K AS K FROM B RIGHT JOIN C ON C.K = B.K) d",
       "SELECT d.K FROM (SELECT A.K AS K FROM A WHERE A.X = 3 UNION ALL SELECT * FROM (SELECT C.K AS K FROM B RIGHT JOIN C ON C.K = B.K)) d"},
      {"SELECT d.K FROM (SELECT A.K AS K FROM A WHERE A.X = 3 UNION ALL SELECT C.K AS K FROM B FULL JOIN C ON C.K = B.K) d",
       "SELECT d.K FROM (SELECT A.K AS K FROM A WHERE A.X = 3 UNION ALL SELECT * FROM (SELECT C.K AS K FROM B FULL JOIN C ON C.K = B.K)) d"},
      {"SELECT COUNT(*) FROM (SELECT A.K AS K FROM A WHERE A.X = 3 UNION ALL SELECT C.K AS K FROM B RIGHT JOIN C ON C.K = B.K) d",
       "SELECT COUNT(*) FROM (SELECT A.K AS K FROM A WHERE A.X = 3 UNION ALL SELECT * FROM (SELECT C.K AS K FROM B RIGHT JOIN C ON C.K = B.K)) d"},
  };
  for (const auto& c : kCases) {
    const TSQLite::Rows want = TSQLite::Sorted(peer.Query(c.peer));
    EXPECT_EQ(TSQLite::SortedByValue(memory.RunRows(c.ours)), want) << "MEMORY: " << c.ours;
    EXPECT_EQ(TSQLite::SortedByValue(file.connection->RunRows(c.ours)), want) << "file: " << c.ours;
  }
}

TEST_F(StandardAnswers, UpdateWhereReadsTheTableAsItWas) {
  const struct {
    const char* ours;
    const char* peer;  // the rows to change chosen first
  } kCases[] = {
      {"UPDATE C SET X = 100 WHERE (SELECT MAX(s.X) FROM C s WHERE s.K < C.K) < 3",
       "UPDATE C SET X = 100 WHERE rowid IN (SELECT rowid FROM C WHERE (SELECT MAX(s.X) FROM C s WHERE s.K < C.K) < 3)"},
      {"UPDATE C SET X = 100 WHERE C.X >= (SELECT MAX(s.X) FROM C s WHERE s.K < C.K)",
       "UPDATE C SET X = 100 WHERE rowid IN (SELECT rowid FROM C WHERE C.X >= (SELECT MAX(s.X) FROM C s WHERE s.K < C.K))"},
      {"UPDATE C SET X = C.X + 10 WHERE C.X < (SELECT MAX(s.X) FROM C s)",
       "UPDATE C SET X = C.X + 10 WHERE rowid IN (SELECT rowid FROM C WHERE C.X < (SELECT MAX(s.X) FROM C s))"},
  };
  for (const auto& c : kCases) {
    for (const char* reset : {"UPDATE C SET X = K"}) {
      ASSERT_EQ(memory.Run(reset), "-");
      ASSERT_EQ(file.connection->Run(reset), "-");
      peer.Exec(reset);
    }
    ASSERT_EQ(memory.Run(c.ours), "-") << c.ours << " " << memory.lastMessage;
    ASSERT_EQ(file.connection->Run(c.ours), "-") << c.ours << " " << file.connection->message;
    peer.Exec(c.peer);
    const char* rows = "SELECT K, X FROM C";
    const TSQLite::Rows want = TSQLite::Sorted(peer.Query(rows));
    EXPECT_EQ(TSQLite::SortedByValue(memory.RunRows(rows)), want) << "MEMORY: " << c.ours;
    EXPECT_EQ(TSQLite::SortedByValue(file.connection->RunRows(rows)), want) << "file: " << c.ours;
  }
}

}  // namespace
