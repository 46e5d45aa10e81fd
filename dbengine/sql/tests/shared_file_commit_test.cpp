// Two sessions of one process on one single-user database file take no table locks: a
// transaction whose pages another session committed changes to meanwhile is refused at its
// COMMIT rather than written over those changes, and the other session's rows stay; changes
// to other tables, or reads, keep the commit going.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

struct TCase {
  const char* name;
  const char* other;   // what the second session does while the first's transaction is open
  const char* commit;  // the first session's COMMIT
  const char* rows;    // A and B afterwards, seen by a new connection
};

const TCase kCases[] = {
    {"insert into the same table", "INSERT INTO A VALUES (6)", "error 20233", "1;6|2"},
    {"update of the same row", "UPDATE A SET V = 7 WHERE V = 1", "error 20233", "7|2"},
    {"insert into another table", "INSERT INTO B VALUES (6)", "-", "1;5|2;6"},
    {"a read of the same table", "SELECT * FROM A", "-", "1;5|2"},
};

TEST(SharedFileCommit, AChangeCommittedMeanwhileIsNeverWrittenOver) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TSQLScratchFile file("SHAREDCOMMIT");
    TSQLFileConnection& first = *file.connection;
    ASSERT_EQ(first.Run("CREATE TABLE A (V INTEGER); CREATE TABLE B (V INTEGER); INSERT INTO A VALUES (1); "
                        "INSERT INTO B VALUES (2)"),
              "-");
    {
      TSQLFileConnection second(file.Path(), "SHAREDCOMMIT2");
      ASSERT_EQ(first.Run("START TRANSACTION; INSERT INTO A VALUES (5)"), "-");
      ASSERT_NE(second.Run(c.other).substr(0, 5), "error") << second.message;
      EXPECT_EQ(first.Run("COMMIT"), c.commit);
      if (first.session.InTransaction) ASSERT_EQ(first.Run("ROLLBACK"), "-");
    }
    file.connection.reset();
    TSQLFileConnection reopened(file.Path(), "SHAREDCOMMIT");
    EXPECT_EQ(reopened.Run("SELECT * FROM A ORDER BY V") + "|" + reopened.Run("SELECT * FROM B ORDER BY V"), c.rows);
  }
}

}  // namespace
