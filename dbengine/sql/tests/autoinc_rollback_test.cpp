// The autoincrement counter after a rolled-back insert, on the in-memory database and on a
// database file alike: the rolled-back numbers are drawn again, those of rows that stay are
// never drawn twice.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

template <class TDatabase>
void CheckRollback(TDatabase& db) {
  ASSERT_EQ(db.Run("CREATE TABLE A (Id AUTOINC, V INTEGER); INSERT INTO A (V) VALUES (1)"), "-");
  ASSERT_EQ(db.Run("START TRANSACTION; INSERT INTO A (V) VALUES (2), (3); ROLLBACK"), "-");
  ASSERT_EQ(db.Run("INSERT INTO A (V) VALUES (4)"), "-");
  ASSERT_EQ(db.Run("START TRANSACTION; INSERT INTO A (V) VALUES (5); COMMIT"), "-");
  ASSERT_EQ(db.Run("START TRANSACTION; INSERT INTO A (V) VALUES (6); ROLLBACK"), "-");
  ASSERT_EQ(db.Run("INSERT INTO A (V) VALUES (7)"), "-");
  EXPECT_EQ(db.Run("SELECT * FROM A"), "1|1;2|4;3|5;4|7");
}

TEST(AutoincRollback, RolledBackNumbersAreDrawnAgainInMemory) {
  TSQLDatabase db;
  CheckRollback(db);
}

TEST(AutoincRollback, RolledBackNumbersAreDrawnAgainOnADatabaseFile) {
  TSQLScratchFile file("AUTOINCROLLBACK");
  CheckRollback(*file.connection);
}

// In memory every session writes the one table at once: a number another session drew
// while the transaction was open stays taken after its rollback, whether that session's
// row is already in or still in a transaction of its own.
TEST(AutoincRollback, NumbersOtherSessionsDrewStayTakenInMemory) {
  TSQLDatabase db;
  TSQLDatabase other;
  ASSERT_EQ(db.Run("CREATE TABLE A (Id AUTOINC, V INTEGER); INSERT INTO A (V) VALUES (1)"), "-");
  ASSERT_EQ(db.Run("START TRANSACTION; INSERT INTO A (V) VALUES (2)"), "-");
  ASSERT_EQ(other.Run("INSERT INTO A (V) VALUES (3)"), "-");
  ASSERT_EQ(db.Run("ROLLBACK"), "-");
  ASSERT_EQ(db.Run("START TRANSACTION; INSERT INTO A (V) VALUES (4)"), "-");
  ASSERT_EQ(other.Run("START TRANSACTION; INSERT INTO A (V) VALUES (5)"), "-");
  ASSERT_EQ(db.Run("ROLLBACK"), "-");
  ASSERT_EQ(other.Run("COMMIT"), "-");
  ASSERT_EQ(db.Run("INSERT INTO A (V) VALUES (6)"), "-");
  EXPECT_EQ(db.Run("SELECT * FROM A"), "1|1;3|3;5|5;6|6");
}

}  // namespace
