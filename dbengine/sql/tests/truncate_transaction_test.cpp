// TRUNCATE inside a transaction belongs to it: ROLLBACK brings every row back (BLOB and memo
// values and index entries included) and COMMIT keeps the table empty, on the in-memory
// database as on a database file.
#include <gtest/gtest.h>

#include <string>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/tests/sql_test_database.h"

namespace {

// K with three rows, an index on its key and a BLOB and a memo column.
const char* const kMake =
    "CREATE TABLE K (Id INTEGER, Name VARCHAR(10), Body BLOB, Note MEMO, INDEX IX_Name (Name)); "
    "INSERT INTO K VALUES (1, 'b', 'one', 'first'), (2, 'a', 'two', 'second'), (3, 'c', null, 'third')";
const char* const kAll = "1|b|one|first;2|a|two|second;3|c|null|third";

struct TCase {
  const char* name;
  const char* work;        // run after START TRANSACTION
  bool commit;             // how the transaction ends
  const char* rows;        // SELECT * FROM K ORDER BY Id afterwards
  const char* byIndex;     // read through the index on Name afterwards
  const char* keyA;        // the row the index finds for Name = 'a'
};

const TCase kCases[] = {
    {"truncate, rollback", "TRUNCATE K", false, kAll, "2|two;1|one;3|null", "2"},
    {"truncate, commit", "TRUNCATE K", true, "", "", ""},
    {"truncate, insert, rollback", "TRUNCATE K; INSERT INTO K VALUES (9, 'a', 'new', 'nine')", false, kAll,
     "2|two;1|one;3|null", "2"},
    {"truncate, insert, commit", "TRUNCATE K; INSERT INTO K VALUES (9, 'a', 'new', 'nine')", true,
     "9|a|new|nine", "9|new", "9"},
    {"change, truncate, rollback",
     "UPDATE K SET Body = 'changed', Name = 'z' WHERE Id = 1; DELETE FROM K WHERE Id = 2; TRUNCATE K", false, kAll,
     "2|two;1|one;3|null", "2"},
    {"truncate twice, rollback", "TRUNCATE K; INSERT INTO K VALUES (9, 'a', 'new', 'nine'); TRUNCATE K", false,
     kAll, "2|two;1|one;3|null", "2"},
};

template <class TDatabase>
void RunCases(TDatabase& db, const std::string& (*message)(TDatabase&)) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.name);
    db.Run("DROP TABLE K");
    ASSERT_EQ(db.Run(kMake), "-") << message(db);
    ASSERT_EQ(db.Run("START TRANSACTION"), "-") << message(db);
    ASSERT_EQ(db.Run(c.work), "-") << message(db);
    ASSERT_EQ(db.Run(c.commit ? "COMMIT" : "ROLLBACK"), "-") << message(db);
    EXPECT_EQ(db.Run("SELECT * FROM K ORDER BY Id"), c.rows) << message(db);
    EXPECT_EQ(db.Run("SELECT Id, Body FROM K WHERE Name >= 'a' ORDER BY Name"), c.byIndex) << message(db);
    EXPECT_EQ(db.Run("SELECT Id FROM K WHERE Name = 'a'"), c.keyA);
    // The table goes on working: the next change outside a transaction lands once.
    ASSERT_EQ(db.Run("INSERT INTO K VALUES (7, 'd', 'more', 'seven')"), "-") << message(db);
    EXPECT_EQ(db.Run("SELECT Id, Body FROM K WHERE Name = 'd'"), "7|more");
  }
}

const std::string& MemoryMessage(TSQLDatabase& db) {
  static std::string text;
  text = db.lastMessage;
  return text;
}
const std::string& FileMessage(TSQLFileConnection& db) { return db.message; }

TEST(TruncateInTransaction, RollbackAndCommitOnTheInMemoryDatabase) {
  TSQLDatabase db;
  RunCases(db, &MemoryMessage);
}

TEST(TruncateInTransaction, RollbackAndCommitOnADatabaseFile) {
  TSQLScratchFile file("TRUNCATEINTX");
  RunCases(*file.connection, &FileMessage);
}

// Emptying resets the autoincrement counter; its rollback takes that back too, so the rows
// that come back keep numbers nobody else gets.
template <class TDatabase>
void CheckAutoinc(TDatabase& db) {
  ASSERT_EQ(db.Run("CREATE TABLE A (Id AUTOINC, V INTEGER); INSERT INTO A (V) VALUES (1), (2), (3)"), "-");
  ASSERT_EQ(db.Run("START TRANSACTION; TRUNCATE A; INSERT INTO A (V) VALUES (10)"), "-");
  EXPECT_EQ(db.Run("SELECT * FROM A"), "1|10");
  ASSERT_EQ(db.Run("ROLLBACK; INSERT INTO A (V) VALUES (4)"), "-");
  EXPECT_EQ(db.Run("SELECT * FROM A ORDER BY V"), "1|1;2|2;3|3;4|4");
  ASSERT_EQ(db.Run("START TRANSACTION; TRUNCATE A; COMMIT; INSERT INTO A (V) VALUES (5)"), "-");
  EXPECT_EQ(db.Run("SELECT * FROM A"), "1|5");
}

TEST(TruncateInTransaction, RollbackKeepsAutoincNumbersUnique) {
  {
    SCOPED_TRACE("memory");
    TSQLDatabase db;
    CheckAutoinc(db);
  }
  SCOPED_TRACE("file");
  TSQLScratchFile file("TRUNCATEAUTOINC");
  CheckAutoinc(*file.connection);
}

}  // namespace
