// A unique or primary key index added to a table whose records already repeat the key is
// refused with the violation its constraint would report, and leaves nothing behind: no
// index, no constraint, the file's pages free for the next index.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "dbengine/sql/tests/sql_test_database.h"

namespace {

struct Case {
  const char* index;     // the statement adding the index
  const char* expected;  // its result: "-" taken, or the error
  const char* message;   // part of the error's message
};

// t holds (1,'x'), (1,'y'), (2,'y') and (NULL,'z'), (NULL,'w'); v two texts that differ
// only past any key prefix.
const Case kCases[] = {
    {"CREATE UNIQUE INDEX ua ON t (a)", "error 30320", "Constraint unique 'C_Unique$a' violated. Duplicate found."},
    {"CREATE UNIQUE INDEX ub ON t (b)", "error 30320", "'C_Unique$b'"},
    {"CREATE UNIQUE INDEX uab ON t (a, b)", "-", ""},
    {"CREATE UNIQUE INDEX un ON t (b, a)", "-", ""},
    {"CREATE UNIQUE INDEX uv ON v (s)", "-", ""},
    {"CREATE UNIQUE INDEX uvn ON v (n)", "error 30320", "'C_Unique$n'"},
};

template <class Db>
std::string Message(Db& db);
template <>
std::string Message(TSQLDatabase& db) { return db.lastMessage; }
template <>
std::string Message(TSQLFileConnection& db) { return db.message; }

template <class Db>
void RunCases(Db& db, const char* side) {
  const std::string longText(290, 'x');
  for (const char* sql : {"CREATE TABLE t (a INTEGER, b VARCHAR(10))", "INSERT INTO t VALUES (1, 'x')",
                          "INSERT INTO t VALUES (1, 'y')", "INSERT INTO t VALUES (2, 'y')",
                          "INSERT INTO t VALUES (NULL, 'z')", "INSERT INTO t VALUES (NULL, 'w')",
                          "CREATE TABLE v (s VARCHAR(300), n INTEGER)"})
    ASSERT_EQ(db.Run(sql), "-") << side << ": " << sql;
  ASSERT_EQ(db.Run("INSERT INTO v VALUES ('" + longText + "A', 7)"), "-");
  ASSERT_EQ(db.Run("INSERT INTO v VALUES ('" + longText + "B', 7)"), "-");
  for (const Case& c : kCases) {
    EXPECT_EQ(db.Run(c.index), c.expected) << side << ": " << c.index;
    EXPECT_NE(Message(db).find(c.message), std::string::npos) << side << ": " << c.index << ": " << Message(db);
  }
  // The refused indexes are gone: their names are free, nothing refuses the duplicates.
  EXPECT_EQ(db.Run("DROP INDEX t.ua"), "error 20021") << side;
  EXPECT_EQ(db.Run("INSERT INTO t VALUES (2, 'q')"), "-") << side;
  EXPECT_EQ(db.Run("CREATE INDEX ua ON t (a)"), "-") << side;
  EXPECT_EQ(db.Run("SELECT COUNT(*) FROM t WHERE a = 1"), "2") << side;
}

TEST(KeyIndexDuplicates, RefusedOnBothBackEnds) {
  {
    TSQLDatabase memory;
    RunCases(memory, "memory");
  }
  TSQLScratchFile file("KEYDUPS");
  RunCases(*file.connection, "file");
}

TEST(KeyIndexDuplicates, ARefusedIndexLeavesItsPagesFreeOnTheFile) {
  // Two files given the same records and indexes, one of them refused a unique index first:
  // once the same indexes are built on both, their files are the same size.
  long sizes[2] = {};
  for (int refused = 0; refused < 2; ++refused) {
    TSQLScratchFile file(refused ? "KEYDUPS1" : "KEYDUPS0");
    TSQLFileConnection& db = *file.connection;
    ASSERT_EQ(db.Run("CREATE TABLE t (a INTEGER, b VARCHAR(40))"), "-");
    ASSERT_EQ(db.Run("START TRANSACTION"), "-");
    for (int i = 0; i < 20000; ++i)
      ASSERT_EQ(db.Run("INSERT INTO t VALUES (" + std::to_string(i % 19999) + ", 'the text of row " + std::to_string(i) + "')"), "-");
    ASSERT_EQ(db.Run("COMMIT"), "-");
    if (refused) {
      EXPECT_EQ(db.Run("CREATE UNIQUE INDEX ua ON t (a)"), "error 30320");
    }
    ASSERT_EQ(db.Run("CREATE INDEX na ON t (a)"), "-");
    ASSERT_EQ(db.Run("CREATE INDEX nb ON t (b)"), "-");
    struct stat st {};
    ASSERT_EQ(stat(file.Path().c_str(), &st), 0);
    sizes[refused] = static_cast<long>(st.st_size);
    EXPECT_EQ(db.Run("SELECT COUNT(*) FROM t WHERE a = 5"), "1");
  }
  EXPECT_EQ(sizes[0], sizes[1]);
}

}  // namespace
