// A table operand, and a cursor stepped again and again, read the rows of an unrestricted
// cursor ahead, many at a time; what they walk through must be what reading the cursor row
// by row gives, also when the table
// changes in the middle of the walk (rows deleted and updated ahead of it, the current row
// deleted, rows added), in memory and in a database file whose record pages hold a few rows.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/rtl/files.h"

namespace {

// A new database file in a directory of its own, connected while it lives.
class TScratchDatabaseFile {
 public:
  // pageSize 0 keeps the engine's default.
  TScratchDatabaseFile(const char* name, int pageSize) {
    dir_ = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    dir_ += "/vorlix-readahead-XXXXXX";
    if (mkdtemp(dir_.data()) == nullptr) throw std::runtime_error("no scratch directory");
    session.DatabaseName = name;
    session.DatabaseFileName = (dir_ + "/db.abs").c_str();
    if (pageSize != 0) session.PageSize = pageSize;
    session.CreateDatabase();
    session.SetConnected(true);
  }
  ~TScratchDatabaseFile() {
    session.SetConnected(false);
    DeleteFile(dir_ + "/db.abs");
    RemoveDir(dir_);
  }
  TScratchDatabaseFile(const TScratchDatabaseFile&) = delete;
  TScratchDatabaseFile& operator=(const TScratchDatabaseFile&) = delete;

  TABSLocalSession session;

 private:
  std::string dir_;
};

// The ID and S of a cursor's current row.
std::string RowOf(TABSCursor& cursor) {
  TABSVariant v;
  cursor.GetFieldValue(v, 0, false);
  std::string row = v.IsNull() ? "null" : v.GetAsString();
  cursor.GetFieldValue(v, 1, false);
  return row + "|" + (v.IsNull() ? "null" : v.GetAsString());
}

// Walks table T of the session with a table operand, with a cursor stepping on its own
// (reading ahead) and with a cursor reading one record at a time side by side, running the
// statements of changes (by position in the walk) on the way; the walks must agree row for
// row.
void ExpectWalksAgree(TABSBaseSession& session, TABSSQLProcessor& processor,
                      const std::vector<std::pair<int, std::string>>& changes) {
  TABSAOTable op("T", "", OpenTableCursor(session, "T", false));
  auto stepping = OpenTableCursor(session, "T", false);
  auto plain = OpenTableCursor(session, "T", false);
  plain->ReadsAhead = false;
  std::vector<std::string> walked, steppedAhead, stepped;
  op.First();
  stepping->First();
  plain->First();
  bool moreAhead = stepping->GetRecord(gmNext) == grOk;
  bool more = plain->GetRecord(gmNext) == grOk;
  std::size_t next = 0;
  for (int at = 0; !op.Eof() || more || moreAhead; ++at) {
    ASSERT_EQ(!op.Eof(), more) << "at row " << at;
    ASSERT_EQ(moreAhead, more) << "at row " << at;
    walked.push_back(RowOf(*op.RowCursor()));
    steppedAhead.push_back(RowOf(*stepping));
    stepped.push_back(RowOf(*plain));
    for (; next < changes.size() && changes[next].first == at; ++next) {
      processor.SetSQLText(changes[next].second.c_str());
      processor.Execute();
    }
    op.Next();
    moreAhead = stepping->GetRecord(gmNext) == grOk;
    more = plain->GetRecord(gmNext) == grOk;
  }
  EXPECT_EQ(walked, stepped);
  EXPECT_EQ(steppedAhead, stepped);
  EXPECT_GT(walked.size(), 1000u);
}

std::string FillText(int rows) {
  std::string fill = "CREATE TABLE T (ID INTEGER, S VARCHAR(20));";
  for (int i = 0; i < rows; ++i)
    fill += "INSERT INTO T VALUES (" + std::to_string(i) + ", " + (i % 9 == 4 ? "NULL" : "'s" + std::to_string(i) + "'") +
            ");";
  return fill;
}

const std::vector<std::pair<int, std::string>> kChanges = {
    {5, "DELETE FROM T WHERE ID IN (6, 7, 40, 41, 42, 600)"},  // just ahead, in a later page, past a batch
    {10, "UPDATE T SET S = 'changed' WHERE ID = 12 OR ID = 700"},
    {20, "DELETE FROM T WHERE ID = 21"},                          // the row after the current one
    {30, "DELETE FROM T WHERE ID = 31"},                          // the current row
    {30, "INSERT INTO T VALUES (5000, 'added')"},
    {550, "DELETE FROM T WHERE ID >= 560 AND ID < 640"},        // whole pages ahead
    {900, "INSERT INTO T VALUES (5001, 'added')"},
};

// Walks table T through a cursor filtered by "S IS NOT NULL AND ID <> 50" (forwards, or
// backwards from the end) beside an unfiltered cursor reading one record at a time whose
// rows the test filters itself, running the statements of changes on the way: a long walk
// reads its later rows from the filter's bitmap, and must find the rows the filter passes
// at that moment.
void ExpectFilteredWalkAgrees(TABSBaseSession& session, TABSSQLProcessor& processor,
                              const std::vector<std::pair<int, std::string>>& changes, bool forward) {
  auto filtered = OpenTableCursor(session, "T", false);
  auto plain = OpenTableCursor(session, "T", false);
  plain->ReadsAhead = false;
  filtered->SetFilter("S IS NOT NULL AND ID <> 50", false, false);
  const Byte mode = forward ? gmNext : gmPrior;
  auto passes = [](const std::string& row) { return row.substr(row.find('|')) != "|null" && row != "50|s50"; };
  auto plainStep = [&] {
    while (plain->GetRecord(mode) == grOk)
      if (passes(RowOf(*plain))) return true;
    return false;
  };
  if (forward) {
    filtered->First();
    plain->First();
  } else {
    filtered->Last();
    plain->Last();
  }
  std::vector<std::string> walked, stepped;
  bool more = filtered->GetRecord(mode) == grOk, expected = plainStep();
  std::size_t next = 0;
  for (int at = 0; more || expected; ++at) {
    ASSERT_EQ(more, expected) << "at row " << at;
    walked.push_back(RowOf(*filtered));
    stepped.push_back(RowOf(*plain));
    for (; next < changes.size() && changes[next].first == at; ++next) {
      processor.SetSQLText(changes[next].second.c_str());
      processor.Execute();
    }
    more = filtered->GetRecord(mode) == grOk;
    expected = plainStep();
  }
  EXPECT_EQ(walked, stepped);
  EXPECT_GT(walked.size(), 1000u);
  // Unchanged, the walk ends on the bitmap it filled.
  if (changes.empty()) {
    EXPECT_TRUE(filtered->RecordBitmap->Valid);
  }
}

const std::vector<std::pair<int, std::string>> kFilteredChanges = {
    {5, "UPDATE T SET S = NULL WHERE ID = 20 OR ID = 1390 OR ID = 900"},  // ahead: no longer passes
    {60, "UPDATE T SET S = 'back' WHERE ID = 103 OR ID = 1300"},          // ahead: passes now
    {400, "DELETE FROM T WHERE ID >= 420 AND ID < 460"},
    {400, "DELETE FROM T WHERE ID >= 940 AND ID < 980"},
    {700, "INSERT INTO T VALUES (5000, 'added')"},
};

TEST(ReadAhead, FilteredWalksFindWhatTheFilterPasses) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run(FillText(1400).c_str()), "-");
  for (bool forward : {true, false}) {
    ExpectFilteredWalkAgrees(db.session, *db.processor, {}, forward);
    ExpectFilteredWalkAgrees(db.session, *db.processor, kFilteredChanges, forward);
    ASSERT_EQ(db.Run(("DELETE FROM T; " + FillText(1400).substr(FillText(1400).find(';') + 1)).c_str()), "-");
  }
}

// A filter that fails on a record far ahead fails a walk only when the walk reaches it,
// although a long walk reads its later rows from a bitmap filled in one pass.
TEST(ReadAhead, FilteredWalksMeetAFaultWhereItLies) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run(FillText(1400).c_str()), "-");
  auto cursor = OpenTableCursor(db.session, "T", false);
  cursor->SetFilter("ID < 1300 OR 10 / (ID - 1300) > 0", false, false);
  cursor->First();
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(cursor->GetRecord(gmNext), grOk);
    EXPECT_EQ(RowOf(*cursor).substr(0, RowOf(*cursor).find('|')), std::to_string(i));
  }
  int reached = 199;
  try {
    while (cursor->GetRecord(gmNext) == grOk) reached = std::stoi(RowOf(*cursor));
    ADD_FAILURE() << "the walk ended without the fault";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30128);
  }
  EXPECT_EQ(reached, 1299);
}

TEST(ReadAhead, WalksAsSteppingInMemory) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run(FillText(1400).c_str()), "-");
  ExpectWalksAgree(db.session, *db.processor, {});
  ExpectWalksAgree(db.session, *db.processor, kChanges);
}

TEST(ReadAhead, WalksAsSteppingInADatabaseFile) {
  {
    TScratchDatabaseFile file("AHEAD", 1024);
    TABSLocalSession& session = file.session;
    TABSSQLProcessor processor(session);
    processor.SetSQLText(FillText(1400).c_str());
    processor.Execute();
    ExpectWalksAgree(session, processor, {});
    ExpectWalksAgree(session, processor, kChanges);
    // A count reads every record many at a time too; the rows a walk finds agree with it.
    for (const char* condition : {"ID <> 7 AND ID >= 3", "S > 's5'", "ID > 100 OR S IS NULL"}) {
      processor.SetSQLText((std::string("SELECT COUNT(*) FROM T WHERE ") + condition).c_str());
      TABSVariant count;
      TABSCursor* counted = processor.Execute();
      counted->First();
      ASSERT_EQ(counted->GetRecord(gmNext), grOk);
      counted->GetFieldValue(count, 0, false);
      processor.SetSQLText((std::string("SELECT ID FROM T WHERE ") + condition).c_str());
      TABSCursor* rows = processor.Execute();
      Int64 walked = 0;
      for (rows->First(); rows->GetRecord(gmNext) == grOk;) ++walked;
      EXPECT_EQ(count.GetAsLargeInt(), walked) << condition;
      EXPECT_GT(walked, 100) << condition;
    }
  }
}

// A filtered walk from the start fills the filter's bitmap in one pass over the table and
// then takes the rows that pass from what that pass read; a later walk from the start takes
// them again. With the table's records in the order of their places and out of it (records
// emptied and their places taken again), the walks must give what the filter passes at
// that moment.
void ExpectWalksFromTheStartAgree(TABSBaseSession& session, TABSSQLProcessor& processor) {
  auto run = [&](const std::string& sql) {
    processor.SetSQLText(sql.c_str());
    processor.Execute();
  };
  run(FillText(1400));
  std::string refill;
  for (int i = 2000; i < 2700; ++i) refill += "INSERT INTO T VALUES (" + std::to_string(i) + ", 'r" + std::to_string(i) + "');";
  auto expected = [&] {
    auto plain = OpenTableCursor(session, "T", false);
    plain->ReadsAhead = false;
    std::vector<std::string> rows;
    for (plain->First(); plain->GetRecord(gmNext) == grOk;) {
      const std::string row = RowOf(*plain);
      if (row.substr(row.find('|')) != "|null" && row != "50|s50") rows.push_back(row);
    }
    return rows;
  };
  const std::pair<const char*, std::string> shapes[] = {
      {"records in order", ""},
      {"records emptied and taken again", "DELETE FROM T WHERE ID >= 100 AND ID < 900;" + refill},
  };
  for (const auto& [shape, change] : shapes) {
    SCOPED_TRACE(shape);
    if (!change.empty()) run(change);
    ExpectFilteredWalkAgrees(session, processor, {}, true);
    auto filtered = OpenTableCursor(session, "T", false);
    filtered->SetFilter("S IS NOT NULL AND ID <> 50", false, false);
    for (const char* between : {"", "UPDATE T SET S = NULL WHERE ID = 3", "INSERT INTO T VALUES (3000, 'late')"}) {
      SCOPED_TRACE(between);
      std::vector<std::string> first, again;
      filtered->First();
      for (int i = 0; i < 40 && filtered->GetRecord(gmNext) == grOk; ++i) first.push_back(RowOf(*filtered));
      if (*between) run(between);
      for (filtered->First(); filtered->GetRecord(gmNext) == grOk;) again.push_back(RowOf(*filtered));
      const std::vector<std::string> rows = expected();
      EXPECT_EQ(again, rows);
      ASSERT_GT(rows.size(), 40u);
      if (!*between) {
        EXPECT_EQ(first, std::vector<std::string>(rows.begin(), rows.begin() + 40));
      }
    }
    ExpectFilteredWalkAgrees(session, processor, kFilteredChanges, true);
  }
}

TEST(ReadAhead, WalksFromTheStartAfterAWholePass) {
  {
    TSQLDatabase db;
    ExpectWalksFromTheStartAgree(db.session, *db.processor);
  }
  TScratchDatabaseFile file("WHOLE", 1024);
  TABSSQLProcessor processor(file.session);
  ExpectWalksFromTheStartAgree(file.session, processor);
}

// A table operand over a small table tests its cursor's filter on the rows it reads ahead
// rather than marking the rows the filter passes first: it must find what a cursor read one
// record at a time finds, also when rows change in the middle of the walk (ahead of it, the
// current row, rows added after the last one, which the filter turns away), and a filter
// that fails on a record fails the walk only when it gets there.
void ExpectSmallFilteredWalkAgrees(TABSBaseSession& session, TABSSQLProcessor& processor) {
  auto run = [&](const std::string& sql) {
    processor.SetSQLText(sql.c_str());
    processor.Execute();
  };
  run("DROP TABLE T");
  run(FillText(12));
  const std::vector<std::pair<int, std::string>> changes = {
      {0, "UPDATE T SET S = NULL WHERE ID = 3"},        // ahead: no longer passes
      {0, "UPDATE T SET S = 'back' WHERE ID = 4"},      // ahead: passes now
      {1, "DELETE FROM T WHERE ID = 1"},                // the current row
      {3, "INSERT INTO T VALUES (30, 'added')"},        // after the last row, which fails
      {7, "INSERT INTO T VALUES (31, 'added')"},        // at the last row that passes
      {7, "INSERT INTO T VALUES (32, NULL)"},
  };
  const char* filter = "S IS NOT NULL AND ID <> 5 AND ID <> 11";
  auto passes = [](const std::string& row) {
    return row.substr(row.find('|')) != "|null" && row.rfind("5|", 0) != 0 && row.rfind("11|", 0) != 0;
  };
  for (bool changing : {false, true}) {
    auto cursor = OpenTableCursor(session, "T", false);
    cursor->SetFilter(filter, false, false);
    TABSAOTable op("T", "", std::move(cursor));
    auto plain = OpenTableCursor(session, "T", false);
    plain->ReadsAhead = false;
    auto plainStep = [&] {
      while (plain->GetRecord(gmNext) == grOk)
        if (passes(RowOf(*plain))) return true;
      return false;
    };
    std::vector<std::string> walked, stepped;
    op.First();
    plain->First();
    bool expected = plainStep();
    std::size_t next = 0;
    for (int at = 0; !op.Eof() || expected; ++at) {
      ASSERT_EQ(!op.Eof(), expected) << "at row " << at;
      walked.push_back(RowOf(*op.RowCursor()));
      stepped.push_back(RowOf(*plain));
      for (; changing && next < changes.size() && changes[next].first == at; ++next) run(changes[next].second);
      op.Next();
      expected = plainStep();
    }
    EXPECT_EQ(walked, stepped);
    if (!changing) {
      EXPECT_EQ(walked.size(), 9u);
    }
    // Counted, the operand's rows are those its cursor counts.
    auto counted = OpenTableCursor(session, "T", false);
    counted->SetFilter(filter, false, false);
    EXPECT_EQ(op.RecordCount(), counted->GetRecordCount());
  }
  // Through an index (keys equal in its first column, nulls, descending) the operand walks
  // the rows the filter passes in the index's order, as the cursor does on its own.
  run("UPDATE T SET S = 'dup' WHERE ID IN (2, 7, 9, 30)");
  run("CREATE INDEX T_S ON T (S)");
  run("CREATE INDEX T_SD ON T (S DESC, ID DESC)");
  for (const char* index : {"T_S", "T_SD"}) {
    auto cursor = OpenTableCursor(session, "T", false);
    cursor->SetIndexName(index);
    cursor->SetFilter(filter, false, false);
    TABSAOTable op("T", "", std::move(cursor));
    auto plain = OpenTableCursor(session, "T", false);
    plain->ReadsAhead = false;
    plain->SetIndexName(index);
    std::vector<std::string> walked, stepped;
    for (op.First(); !op.Eof(); op.Next()) walked.push_back(RowOf(*op.RowCursor()));
    for (plain->First(); plain->GetRecord(gmNext) == grOk;)
      if (passes(RowOf(*plain))) stepped.push_back(RowOf(*plain));
    EXPECT_EQ(walked, stepped) << index;
    EXPECT_GT(walked.size(), 5u) << index;
  }
  run("DROP INDEX T.T_S");
  run("DROP INDEX T.T_SD");
  // Walked again from the start, the operand reads the rows afresh.
  auto cursor = OpenTableCursor(session, "T", false);
  cursor->SetFilter("ID < 8 OR 10 / (ID - 8) > 0", false, false);
  TABSAOTable op("T", "", std::move(cursor));
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<std::string> ids;
    try {
      for (op.First(); !op.Eof(); op.Next()) ids.push_back(RowOf(*op.RowCursor()).substr(0, 1));
      ADD_FAILURE() << "the walk ended without the fault";
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, 30128);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "2", "3", "4", "5", "6", "7"})) << "pass " << pass;
  }
  EXPECT_THROW(op.RecordCount(), EABSException);
}

TEST(ReadAhead, ATableOperandOverASmallTableTestsItsFilterOnEachRow) {
  {
    TSQLDatabase db;
    ASSERT_EQ(db.Run("CREATE TABLE T (ID INTEGER)"), "-");
    ExpectSmallFilteredWalkAgrees(db.session, *db.processor);
  }
  {
    TScratchDatabaseFile file("SMALL", 1024);
    TABSSQLProcessor processor(file.session);
    processor.SetSQLText("CREATE TABLE T (ID INTEGER)");
    processor.Execute();
    ExpectSmallFilteredWalkAgrees(file.session, processor);
  }
}

// A filter with a range on an indexed column fills its bitmap by walking the index range,
// reading each record there to test the rest of the filter, and the walk that follows takes
// the records so read: it must give the rows the filter passes at that moment, in the
// table's order, forwards and backwards, also when rows change between the fill and the walk.
TEST(ReadAhead, AWalkAfterAFillByAnIndexRangeGivesWhatTheFilterPassesNow) {
  const char* const changes[] = {
      "",                                           // none: the walk takes the records the fill read
      "UPDATE T SET S = 'changed' WHERE ID = 37",   // a passing row's data
      "UPDATE T SET S = NULL WHERE ID = 44",        // a passing row no longer passes
      "UPDATE T SET K = 4 WHERE ID = 60",           // a row comes into the range
      "DELETE FROM T WHERE ID = 24",
      "INSERT INTO T VALUES (500, 5, 'added')",
  };
  auto row = [](TABSCursor& cursor) {
    std::string text;
    TABSVariant v;
    for (Integer f = 0; f < 3; ++f) {
      cursor.GetFieldValue(v, f, false);
      text += (f ? "|" : "") + (v.IsNull() ? std::string("null") : std::string(v.GetAsString()));
    }
    return text;
  };
  // (Without the test of S the fill reads no record, and hands on what it found to be read.)
  for (const char* change : changes) {
    for (bool tested : {true, false}) {
      for (bool forward : {true, false}) {
        SCOPED_TRACE(std::string(change) + (forward ? " forwards" : " backwards") + (tested ? "" : ", range alone"));
        TSQLDatabase db;
        // Rows inserted out of the index's order, so that the index range and the table's
        // order differ.
        std::string fill = "CREATE TABLE T (ID INTEGER, K INTEGER, S VARCHAR(20)); CREATE INDEX TK ON T (K);";
        for (int i = 0; i < 200; ++i) {
          const int id = i * 37 % 200;
          fill += "INSERT INTO T VALUES (" + std::to_string(id) + ", " + std::to_string(id % 20) + ", " +
                  (id % 7 == 2 ? "NULL" : "'s" + std::to_string(id) + "'") + ");";
        }
        ASSERT_EQ(db.Run(fill.c_str()), "-");
        auto filtered = OpenTableCursor(db.session, "T", false);
        filtered->SetFilter(tested ? "K BETWEEN 3 AND 6 AND S IS NOT NULL" : "K BETWEEN 3 AND 6", false, false);
        filtered->First();
        ASSERT_GT(filtered->GetRecordCount(), 0);
        if (*change == 0) {
          // The fill handed its records on (the path this test is about).
          EXPECT_GT(filtered->RecordsAhead.Count, 0);
        } else {
          ASSERT_EQ(db.Run(change), "-");
        }
        auto plain = OpenTableCursor(db.session, "T", false);
        plain->ReadsAhead = false;
        std::vector<std::string> walked, expected;
        const Byte mode = forward ? gmNext : gmPrior;
        forward ? plain->First() : plain->Last();
        while (plain->GetRecord(mode) == grOk) {
          TABSVariant k, s;
          plain->GetFieldValue(k, 1, false);
          plain->GetFieldValue(s, 2, false);
          if (!k.IsNull() && k.GetAsInteger() >= 3 && k.GetAsInteger() <= 6 && (!tested || !s.IsNull()))
            expected.push_back(row(*plain));
        }
        forward ? filtered->First() : filtered->Last();
        while (filtered->GetRecord(mode) == grOk) walked.push_back(row(*filtered));
        EXPECT_EQ(walked, expected);
        EXPECT_GT(walked.size(), 20u);
      }
    }
  }
}

// A rollback takes the table's change counter back with its records; a filtered cursor's
// record set built inside the transaction must not pass for current when as many later
// changes bring the counter back to the same figure.
void ExpectFilteredWalkForgetsRolledBackRows(TABSLocalSession& session) {
  TABSSQLProcessor processor(session);
  auto run = [&](const std::string& sql) {
    processor.SetSQLText(sql.c_str());
    processor.Execute();
  };
  run(FillText(40));
  auto filtered = OpenTableCursor(session, "T", false);
  filtered->SetFilter("ID >= 100", false, false);
  auto walk = [&] {
    std::vector<std::string> rows;
    for (filtered->First(); filtered->GetRecord(gmNext) == grOk;) rows.push_back(RowOf(*filtered));
    return rows;
  };
  EXPECT_EQ(walk(), std::vector<std::string>{});
  session.StartTransaction();
  run("INSERT INTO T VALUES (100, 'kept for now')");
  EXPECT_EQ(walk(), std::vector<std::string>{"100|kept for now"});
  session.Rollback();
  run("INSERT INTO T VALUES (1, 'not passing')");
  EXPECT_EQ(walk(), std::vector<std::string>{}) << session.DatabaseName.c_str();
}

TEST(ReadAhead, AFilteredWalkAfterARollbackSeesOnlyWhatItsFilterPasses) {
  {
    TSQLDatabase db;
    ExpectFilteredWalkForgetsRolledBackRows(db.session);
  }
  TScratchDatabaseFile file("ROLLBACK", 0);
  ExpectFilteredWalkForgetsRolledBackRows(file.session);
}

}  // namespace
