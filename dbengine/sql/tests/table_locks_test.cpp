// The table locks statements take: how long they keep trying when another session holds
// the table, what they give back between attempts, and what they raise when they give up.
// Waits run on a clock that only counts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <utility>
#include <memory>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/table_locks.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/disk_table_data.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "dbengine/storage/tests/stub_cursor.h"
#include "platform/rtl/clock.h"

namespace {

// A table another session holds until the clock reaches freeAt (never, by default).
class TContendedCursor : public TStubCursor {
 public:
  explicit TContendedCursor(Cardinal freeAt = ~0u) : freeAt_(freeAt) {}
  bool LockTable(Integer type, Integer, Integer, bool) override {
    ++attempts;
    if (GetTickCount() < freeAt_) return false;
    held.push_back(type);
    return true;
  }
  bool UnlockTable(Integer type, bool) override {
    auto it = std::find(held.begin(), held.end(), type);
    if (it == held.end()) return false;
    held.erase(it);
    ++releases;
    return true;
  }
  Integer attempts = 0, releases = 0;
  std::vector<Integer> held;  // lock types held now

 private:
  Cardinal freeAt_;
};

class TableLocksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto owned = std::make_unique<TCountingClock>();
    clock = owned.get();
    InstallClock(std::move(owned));
  }
  void TearDown() override { InstallClock(nullptr); }
  TCountingClock* clock = nullptr;
};

TEST_F(TableLocksTest, ReadingGivesUpAfterNinetySecondsAndHoldsNothing) {
  TContendedCursor free(0), held;
  EXPECT_FALSE(LockForReading({&free, &held}));
  EXPECT_EQ(held.attempts, 900);
  EXPECT_EQ(clock->now, 900u * 100u);  // 900 pauses of 100 ms
  // The lock that was had is given back before every pause: all or none.
  EXPECT_EQ(free.attempts, 900);
  EXPECT_EQ(free.releases, 900);
  EXPECT_TRUE(free.held.empty());
  EXPECT_TRUE(held.held.empty());
}

TEST_F(TableLocksTest, ReadingTakesEveryTableOnceTheOtherSessionLetsGo) {
  TContendedCursor free(0), soon(2500);
  EXPECT_TRUE(LockForReading({&free, &soon}));
  EXPECT_EQ(clock->now, 2500u);
  EXPECT_EQ(free.held, std::vector<Integer>{1});
  EXPECT_EQ(soon.held, std::vector<Integer>{1});
  UnlockAfterReading({&free, &soon});
  EXPECT_TRUE(free.held.empty() && soon.held.empty());
}

TEST_F(TableLocksTest, AStatementInsideATransactionTakesNoLockOfItsOwn) {
  TABSLocalSession session;
  session.InTransaction = true;
  TContendedCursor held;
  held.Session = &session;
  EXPECT_TRUE(LockForReading({&held}));
  { TABSWriteLock lock(held, 20223); }
  EXPECT_EQ(held.attempts, 0);
  EXPECT_EQ(clock->now, 0u);
}

TEST_F(TableLocksTest, WritingRaisesTheStatementsCodeAfterNinetySeconds) {
  static Integer before = 0, after = 0;
  before = after = 0;
  TContendedCursor held;
  try {
    TABSWriteLock lock(
        held, 20223, [](TABSCursor&) { ++before; }, [](TABSCursor&) { ++after; });
    ADD_FAILURE() << "the lock was granted";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 20223);
    EXPECT_STREQ(e.what(), "Table is locked - Native error: 20223");
  }
  EXPECT_EQ(held.attempts, 1125);
  EXPECT_EQ(clock->now, 1125u * 80u);  // 1125 pauses of 80 ms
  // The table data is let go around every pause, so the holder can finish.
  EXPECT_EQ(before, 1125);
  EXPECT_EQ(after, 1125);
  EXPECT_TRUE(held.held.empty());
}

TEST_F(TableLocksTest, WritingHoldsBothLocksOnceFreeAndReleasesThemAtTheEnd) {
  TContendedCursor soon(800);
  {
    TABSWriteLock lock(soon, 20224);
    EXPECT_EQ(clock->now, 800u);
    EXPECT_EQ(soon.held, (std::vector<Integer>{4, 3}));
  }
  EXPECT_TRUE(soon.held.empty());
}

// The cursor's table lock is the table's: a cursor that is not attached refuses, and on a
// multi-user database file a lock one connection holds keeps the statements and index
// changes of another connection out with their own codes.
TEST_F(TableLocksTest, ACursorOutsideATableCannotLockIt) {
  TABSLocalCursor cursor;
  for (auto [code, call] : std::initializer_list<std::pair<Integer, std::function<void()>>>{
           {20221, [&] { cursor.LockTable(1, 1, 0, false); }}, {20222, [&] { cursor.UnlockTable(1, true); }}}) {
    try {
      call();
      ADD_FAILURE() << "no error " << code;
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, code);
    }
  }
}

class TwoConnections : public TableLocksTest {
 protected:
  void SetUp() override {
    TableLocksTest::SetUp();
    std::string tmpl = (std::filesystem::temp_directory_path() / "vorlix-locks-XXXXXX").string();
    dir_ = mkdtemp(tmpl.data());
    for (const char* name : {"LOCKA", "LOCKB"}) {
      auto db = std::make_unique<TABSDatabase>(nullptr);
      db->SetDatabaseFileName(dir_ + "/locks.abs");
      db->SetDatabaseName(name);
      db->MultiUser = true;
      if (!std::filesystem::exists(dir_ + "/locks.abs")) db->CreateDatabase();
      db->Open();
      dbs_.push_back(std::move(db));
    }
    ASSERT_EQ(Run("LOCKA", "CREATE TABLE T (A INTEGER, B INTEGER); INSERT INTO T VALUES (1, 2)"), 0);
  }
  void TearDown() override {
    holder_.reset();
    dbs_.clear();
    std::filesystem::remove_all(dir_);
    TableLocksTest::TearDown();
  }
  // Runs the statement through a query of the database; the error's code, or 0.
  Integer Run(const char* database, const char* sql) {
    try {
      TABSQuery query(nullptr);
      query.SetDatabaseName(database);
      query.GetSQL()->SetText(sql);
      if (AnsiString(sql).rfind("SELECT", 0) == 0) {
        query.Open();
        query.Close();
      } else {
        query.ExecSQL();
      }
    } catch (const EABSException& e) {
      return e.NativeError;
    }
    return 0;
  }
  // A table of the first connection that takes the lock of the type on T.
  void HoldLock(Integer type) {
    holder_ = std::make_unique<TABSTable>(nullptr);
    holder_->SetDatabaseName("LOCKA");
    holder_->SetTableName("T");
    holder_->Open();
    ASSERT_TRUE(holder_->Cursor()->LockTable(type, 1, 0, false));
  }
  void Release(Integer type) { ASSERT_TRUE(holder_->Cursor()->UnlockTable(type, false)); }

  std::string dir_;
  std::vector<std::unique_ptr<TABSDatabase>> dbs_;
  std::unique_ptr<TABSTable> holder_;
};

// A read lock lets readers in and keeps writers out; a write lock keeps both out. UPDATE and
// DELETE read their rows first, so a write lock stops them at reading; INSERT VALUES posts
// record by record, which the table refuses with its own code.
TEST_F(TwoConnections, ALockKeepsTheOtherConnectionsStatementsOut) {
  ASSERT_EQ(Run("LOCKA", "CREATE TABLE U (A INTEGER, B INTEGER); INSERT INTO U VALUES (7, 8)"), 0);
  struct Case {
    Integer Held;
    const char* Sql;
    Integer Code;
  };
  for (const Case& c : {Case{1, "SELECT * FROM T", 0}, Case{1, "INSERT INTO T SELECT * FROM U", 20224},
                        Case{1, "UPDATE T SET B = 5", 20223}, Case{1, "DELETE FROM T", 20223},
                        Case{1, "INSERT INTO T VALUES (3, 4)", 20214}, Case{4, "SELECT * FROM T", 20225},
                        Case{4, "INSERT INTO T SELECT * FROM U", 20224}, Case{4, "UPDATE T SET B = 5", 20225},
                        Case{4, "DELETE FROM T", 20225}}) {
    HoldLock(c.Held);
    const Cardinal before = clock->now;
    EXPECT_EQ(Run("LOCKB", c.Sql), c.Code) << c.Held << ": " << c.Sql;
    if (c.Code != 0) {
      EXPECT_GT(clock->now - before, 60000u) << c.Sql << ": gave up without waiting";
    }
    // The holder's own connection goes on.
    EXPECT_EQ(Run("LOCKA", "SELECT * FROM T"), 0) << c.Sql;
    Release(c.Held);
    EXPECT_EQ(Run("LOCKB", c.Sql), 0) << c.Held << ": " << c.Sql << " once released";
  }
}

// A FROM list of several tables of the file takes the file's table directory once for all
// its tables, waits for it as a single table does, and gives it back.
TEST_F(TwoConnections, AFromListHoldsTheTableDirectoryOnlyWhileItOpensItsTables) {
  ASSERT_EQ(Run("LOCKA", "CREATE TABLE U (A INTEGER); CREATE TABLE V (B INTEGER); INSERT INTO U VALUES (1)"), 0);
  // Another handle of the file: it takes the directory's lock byte only while nobody holds it.
  TABSDiskPageManager other;
  bool multiUser = true, repair = false, readOnly = false;
  other.OpenDatabaseFile(dir_ + "/locks.abs", {}, multiUser, false, repair, readOnly);
  EXPECT_EQ(Run("LOCKB", "SELECT * FROM T, U, V, T T2"), 0);
  ASSERT_TRUE(other.LockTablesByte());
  const Integer single = Run("LOCKB", "SELECT * FROM U");
  EXPECT_NE(single, 0);
  const Cardinal before = clock->now;
  EXPECT_EQ(Run("LOCKB", "SELECT * FROM T, U, V"), single);
  EXPECT_GT(clock->now - before, 60000u);
  ASSERT_TRUE(other.UnlockTablesByte());
  EXPECT_EQ(Run("LOCKB", "SELECT * FROM T, U, V"), 0);
  EXPECT_TRUE(other.LockTablesByte());
  EXPECT_TRUE(other.UnlockTablesByte());
  other.CloseDatabaseFile();
}

TEST_F(TwoConnections, AnIndexChangeNeedsTheTableToItself) {
  HoldLock(1);
  TABSTable other(nullptr);
  other.SetDatabaseName("LOCKB");
  other.SetTableName("T");
  try {
    other.AddIndex("IX_B", "B", {});
    ADD_FAILURE() << "the index was added";
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 20228);
  }
  Release(1);
  holder_.reset();
  EXPECT_NO_THROW(other.AddIndex("IX_B", "B", {}));
}

// A clock whose pauses take no time and whose first pause runs what the test gives it.
class TFirstPauseClock final : public Clock {
 public:
  Cardinal TickCount() override { return now; }
  Int64 PerformanceCounter() override { return now; }
  Int64 PerformanceFrequency() override { return 1000; }
  void Sleep(Cardinal ms) override {
    now += ms;
    if (AtFirstPause) std::exchange(AtFirstPause, nullptr)();
  }
  SystemTime LocalTime() override { return {}; }
  Cardinal now = 0;
  std::function<void()> AtFirstPause;
};

// Read locks that cannot be given back, because another connection holds the table's locks
// file to itself: after reading (20227), and when an attempt to lock all tables fails part-way
// (20226).
TEST_F(TwoConnections, ReadLocksThatCannotBeGivenBackRaise) {
  ASSERT_EQ(Run("LOCKA", "CREATE TABLE U (A INTEGER)"), 0);
  auto open = [](const char* database, const char* name) {
    auto table = std::make_unique<TABSTable>(nullptr);
    table->SetDatabaseName(database);
    table->SetTableName(name);
    table->Open();
    return table;
  };
  auto t = open("LOCKB", "T"), u = open("LOCKB", "U"), heldT = open("LOCKA", "T"), heldU = open("LOCKA", "U");
  TABSTableLocksFile* locksOfT =
      dynamic_cast<TABSDiskTableData&>(*static_cast<TABSLocalCursor*>(heldT->Cursor())->TableData).LocksFile();
  ASSERT_NE(locksOfT, nullptr);
  auto codeOf = [](const std::function<void()>& f) {
    try {
      f();
    } catch (const EABSException& e) {
      return e.NativeError;
    }
    return 0;
  };

  ASSERT_TRUE(LockForReading({t->Cursor()}));
  ASSERT_TRUE(locksOfT->LockFile());
  EXPECT_EQ(codeOf([&] { UnlockAfterReading({t->Cursor()}); }), 20227);
  ASSERT_TRUE(locksOfT->UnlockFile());
  EXPECT_EQ(codeOf([&] { UnlockAfterReading({t->Cursor()}); }), 0);

  // T is had, U is not; while the reader pauses, the locks file of T is taken from it.
  ASSERT_TRUE(heldU->Cursor()->LockTable(4, 1, 0, false));
  auto owned = std::make_unique<TFirstPauseClock>();
  owned->AtFirstPause = [&] { ASSERT_TRUE(locksOfT->LockFile()); };
  InstallClock(std::move(owned));
  EXPECT_EQ(codeOf([&] { LockForReading({t->Cursor(), u->Cursor()}); }), 20226);
  ASSERT_TRUE(locksOfT->UnlockFile());
  ASSERT_TRUE(heldU->Cursor()->UnlockTable(4, false));
  EXPECT_TRUE(LockForReading({t->Cursor(), u->Cursor()}));
  UnlockAfterReading({t->Cursor(), u->Cursor()});
}

}  // namespace
