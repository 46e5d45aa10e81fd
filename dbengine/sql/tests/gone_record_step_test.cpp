// A restricted cursor whose current record another cursor deleted steps on among the rows
// it may see, in its index's order, on the in-memory database and on a database file: the
// step never lands on a row that its filter refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "platform/classes/string_list.h"

namespace {

// A cursor on table T (ID autoincrement with a unique index, N integer with index IX_N) in
// the named database, with a record buffer.
struct TOpenTable {
  TOpenTable(const char* database, const std::string& file) {
    session.DatabaseName = database;
    session.DatabaseFileName = file;
    session.SetConnected(true);
    cursor.Session = &session;
    cursor.TableName = "T";
    cursor.InMemory = file.empty();
    TABSFieldDefs fields;
    TABSIndexDefs indexes;
    TABSConstraintDefs constraints;
    cursor.Open(fields, indexes, constraints);
    cursor.LoadStructure();
    cursor.CurrentRecord = cursor.AllocRecordBuffer();
  }
  ~TOpenTable() {
    cursor.FreeRecordBuffer(cursor.CurrentRecord);
    cursor.Close();
  }
  Int64 Field(Integer field) {
    TABSVariant v;
    cursor.GetFieldValue(v, field, true);
    return v.GetAsLargeInt();
  }
  TABSLocalSession session;
  TABSLocalCursor cursor;
};

class GoneRecordStep : public ::testing::TestWithParam<bool> {};

// The database a case runs on: in memory, or a scratch file under the given name.
struct TBackEnd {
  TBackEnd(bool onFile, const char* fileName) : database(onFile ? fileName : "MEMORY") {
    if (onFile)
      scratch = std::make_unique<TSQLScratchFile>(database);
    else
      memory = std::make_unique<TSQLDatabase>();
  }
  std::string Run(const std::string& sql) { return scratch ? scratch->connection->Run(sql) : memory->Run(sql.c_str()); }
  std::string File() const { return scratch ? scratch->Path() : ""; }
  std::unique_ptr<TSQLDatabase> memory;
  std::unique_ptr<TSQLScratchFile> scratch;
  const char* database;
};

TEST_P(GoneRecordStep, NextNeverLandsOnARowTheFilterRefuses) {
  TBackEnd backEnd(GetParam(), "GONE_STEP");
  const char* database = backEnd.database;
  auto run = [&](const std::string& sql) { return backEnd.Run(sql); };
  ASSERT_EQ(run("CREATE TABLE T (ID AUTOINC, N INTEGER)"), "-");
  ASSERT_EQ(run("CREATE UNIQUE INDEX IX_ID ON T (ID)"), "-");
  ASSERT_EQ(run("CREATE INDEX IX_N ON T (N)"), "-");
  // N runs down as ID runs up (N = 300 - ID), one row per key.
  for (Integer n = 299; n >= 0; --n) ASSERT_EQ(run("INSERT INTO T (N) VALUES (" + std::to_string(n) + ")"), "-");
  const std::string file = backEnd.File();
  struct Case {
    const char* Filter;  // on the index of the order (N = 20) or on another one (ID > 290)
    Int64 LastN;         // the last row in N order that the filter passes
  };
  for (const Case& c : {Case{"N = 20", 20}, Case{"ID > 290", 9}}) {
    SCOPED_TRACE(c.Filter);
    TOpenTable t(database, file);
    t.cursor.SetIndexName("IX_N");
    t.cursor.SetFilter(c.Filter, false, false);
    t.cursor.Last();
    ASSERT_EQ(t.cursor.GetRecord(gmPrior), grOk);
    ASSERT_EQ(t.Field(1), c.LastN);
    {
      TOpenTable other(database, file);
      TStringList names;
      names.Add("N");
      ASSERT_TRUE(other.cursor.Locate(names, {Variant(c.LastN)}, false, false));
      other.cursor.DeleteRecord();
      ASSERT_EQ(other.cursor.LastResult, lrOk);
    }
    EXPECT_EQ(t.cursor.GetRecord(gmNext), grEof) << "landed on N = " << t.Field(1);
  }
}

// Rows a cursor stands on while it browses an index are deleted elsewhere; its step from
// each gone row goes on to the row after it in the index, also where that row has the same
// key (keys run in long runs of equal values across several pages), forwards and backwards.
TEST_P(GoneRecordStep, DeletingWhileBrowsingPassesNoRowOfAnEqualKey) {
  TBackEnd backEnd(GetParam(), "GONE_EQUAL");
  const char* database = backEnd.database;
  auto run = [&](const std::string& sql) { return backEnd.Run(sql); };
  const std::string file = backEnd.File();
  for (const bool forward : {true, false}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    run("DROP TABLE T");
    ASSERT_EQ(run("CREATE TABLE T (ID AUTOINC, N INTEGER)"), "-");
    ASSERT_EQ(run("CREATE INDEX IX_N ON T (N)"), "-");
    std::string values;
    for (Integer i = 0; i < 1500; ++i) values += (i ? ",(" : "(") + std::to_string(i % 3) + ")";
    ASSERT_EQ(run("INSERT INTO T (N) VALUES " + values), "-");
    TOpenTable t(database, file);
    t.cursor.SetIndexName("IX_N");
    const Byte step = forward ? gmNext : gmPrior;
    auto start = [&] { forward ? t.cursor.First() : t.cursor.Last(); };
    std::vector<Int64> all, seen;
    start();
    while (t.cursor.GetRecord(step) == grOk) all.push_back(t.Field(0));
    ASSERT_EQ(all.size(), 1500u);
    start();
    while (t.cursor.GetRecord(step) == grOk) {
      seen.push_back(t.Field(0));
      if (t.Field(0) % 2 == 0) {
        ASSERT_EQ(run("DELETE FROM T WHERE ID = " + std::to_string(t.Field(0))), "-");
      }
    }
    EXPECT_EQ(seen, all);
    EXPECT_EQ(run("SELECT COUNT(*) FROM T"), "750");
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, GoneRecordStep, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

}  // namespace
