// The table locks statements take: how long they keep trying when another session holds
// the table, what they give back between attempts, and what they raise when they give up.
// Waits run on a clock that only counts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <set>
#include <utility>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/engine_error.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/sql/table_locks.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/disk_table_data.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "dbengine/storage/tests/stub_cursor.h"
#include "platform/data/field.h"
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
  static std::unique_ptr<TABSTable> OpenTable(const char* database, const char* name = "T") {
    auto table = std::make_unique<TABSTable>(nullptr);
    table->SetDatabaseName(database);
    table->SetTableName(name);
    table->Open();
    return table;
  }
  // How many times the table's connection holds the lock of the type on it (5: a record).
  static Integer Held(TABSTable& table, Byte type) {
    TABSCursor& cursor = *table.Cursor();
    auto& disk = dynamic_cast<TABSDiskTableData&>(*static_cast<TABSLocalCursor&>(cursor).TableData);
    return disk.HeldLockCount(cursor.Session->SessionID, type);
  }
  // The engine error a dataset operation raised ("code text"), or "" when it raised none.
  static std::string EngineError(const std::function<void()>& operation) {
    try {
      operation();
    } catch (const EABSEngineError& e) {
      return std::to_string(e.ErrorCode) + " " + e.EngineMessage;
    }
    return "";
  }
  // Whether the other connection could have a write lock on T: nothing of this one's is left.
  bool OtherCanWrite(TABSTable& other) {
    if (!other.Cursor()->LockTable(3, 1, 0, false)) return false;
    return other.Cursor()->UnlockTable(3, false);
  }

  std::string dir_;
  std::vector<std::unique_ptr<TABSDatabase>> dbs_;
  std::unique_ptr<TABSTable> holder_;
};

// A read lock lets readers in and keeps writers out; a write lock keeps both out. UPDATE and
// DELETE read their rows first, so a write lock stops them at reading; INSERT VALUES posts
// record by record, whose write lock the cursor waits for and then reports (20228).
TEST_F(TwoConnections, ALockKeepsTheOtherConnectionsStatementsOut) {
  ASSERT_EQ(Run("LOCKA", "CREATE TABLE U (A INTEGER, B INTEGER); INSERT INTO U VALUES (7, 8)"), 0);
  struct Case {
    Integer Held;
    const char* Sql;
    Integer Code;
  };
  for (const Case& c : {Case{1, "SELECT * FROM T", 0}, Case{1, "INSERT INTO T SELECT * FROM U", 20224},
                        Case{1, "UPDATE T SET B = 5", 20223}, Case{1, "DELETE FROM T", 20223},
                        Case{1, "INSERT INTO T VALUES (3, 4)", 20228}, Case{4, "SELECT * FROM T", 20225},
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

// Record writes in a shared file: an edit locks the table and the record, re-reads the
// record and refuses one another connection changed or deleted since it was read, leaving
// no lock behind.
TEST_F(TwoConnections, AnEditFindsWhatTheOtherConnectionDidToTheRecord) {
  struct Case {
    const char* Sql;
    const char* Error;
  };
  for (const Case& c : {Case{"UPDATE T SET B = 9", "-4 Error updating record - record was modified by other process"},
                        Case{"DELETE FROM T", "-6 Error updating record - record was deleted by other process"}}) {
    ASSERT_EQ(Run("LOCKA", "DELETE FROM T; INSERT INTO T VALUES (1, 2)"), 0);
    auto mine = OpenTable("LOCKA"), other = OpenTable("LOCKB");
    ASSERT_EQ(Run("LOCKB", c.Sql), 0);
    EXPECT_EQ(EngineError([&] { mine->Edit(); }), c.Error);
    EXPECT_EQ(Held(*mine, 2) + Held(*mine, 5), 0) << c.Sql;
    EXPECT_TRUE(OtherCanWrite(*other)) << c.Sql;
  }
}

// A record the other connection edits is refused after 15 tries 100 ms apart, to an edit,
// a deletion and an UPDATE; the table lock taken for it goes back. Cancelling the edit
// frees the record.
TEST_F(TwoConnections, ARecordTheOtherConnectionEditsIsLocked) {
  auto mine = OpenTable("LOCKA"), other = OpenTable("LOCKB");
  mine->Edit();
  EXPECT_EQ(Held(*mine, 2), 1);
  EXPECT_EQ(Held(*mine, 5), 1);
  for (auto [name, write] : std::initializer_list<std::pair<const char*, std::function<void()>>>{
           {"edit", [&] { other->Edit(); }}, {"delete", [&] { other->Delete(); }}}) {
    const Cardinal before = clock->now;
    EXPECT_EQ(EngineError(write), "-12 Record is locked") << name;
    EXPECT_GE(clock->now - before, 1500u) << name;
    EXPECT_EQ(Held(*other, 2) + Held(*other, 4) + Held(*other, 5), 0) << name;
  }
  EXPECT_EQ(Run("LOCKB", "UPDATE T SET B = 5"), 20228);
  EXPECT_EQ(Held(*other, 4) + Held(*other, 3), 0);
  mine->Cancel();
  EXPECT_EQ(Held(*mine, 2) + Held(*mine, 5), 0);
  other->Edit();
  other->FieldByName("B")->SetAsInteger(7);
  other->Post();
  EXPECT_EQ(Held(*other, 2) + Held(*other, 4) + Held(*other, 5), 0);
  EXPECT_EQ(Run("LOCKA", "UPDATE T SET B = 8"), 0);
}

// While another connection holds the table's write lock, a post tries 2250 times 40 ms
// apart and a deletion 900 times 100 ms apart, then both report the table locked. (The
// insert after the refused deletion starts afresh: it is not refused by its result.)
TEST_F(TwoConnections, APostOrDeletionGivesUpWhileTheOtherConnectionWrites) {
  auto mine = OpenTable("LOCKB");
  HoldLock(4);
  struct Case {
    const char* Name;
    std::function<void()> Write;
    Cardinal Waited;
  };
  for (const Case& c : {Case{"delete", [&] { mine->Delete(); }, 900 * 100},
                        Case{"insert",
                             [&] {
                               mine->Insert();
                               mine->FieldByName("A")->SetAsInteger(5);
                               mine->Post();
                             },
                             2250 * 40}}) {
    const Cardinal before = clock->now;
    EXPECT_EQ(EngineError(c.Write), "-13 Table is locked") << c.Name;
    EXPECT_EQ(clock->now - before, c.Waited) << c.Name;
    EXPECT_EQ(Held(*mine, 3) + Held(*mine, 4) + Held(*mine, 5), 0) << c.Name;
  }
  Release(4);
  mine->Cancel();
  mine->First();
  mine->Delete();
  EXPECT_EQ(Run("LOCKA", "SELECT * FROM T WHERE A = 1"), 0);
  EXPECT_EQ(Held(*mine, 4) + Held(*mine, 5), 0);
}

// While the other connection holds the table's write lock, an edit's lock is had but the
// record cannot be read again: the edit reports the table locked, not the record deleted,
// and holds nothing afterwards (also inside a transaction).
TEST_F(TwoConnections, AnEditWhileTheOtherConnectionWritesFindsTheTableLocked) {
  auto mine = OpenTable("LOCKB");
  HoldLock(4);
  for (const bool inTransaction : {false, true}) {
    if (inTransaction) dbs_[1]->StartTransaction();
    EXPECT_EQ(EngineError([&] { mine->Edit(); }), "-13 Table is locked") << inTransaction;
    EXPECT_EQ(Held(*mine, 2) + Held(*mine, 3) + Held(*mine, 5), 0) << inTransaction;
    if (inTransaction) dbs_[1]->Rollback();
  }
  Release(4);
  mine->Edit();
  mine->FieldByName("B")->SetAsInteger(3);
  mine->Post();
  EXPECT_EQ(Held(*mine, 2) + Held(*mine, 4) + Held(*mine, 5), 0);
  EXPECT_EQ(Run("LOCKA", "SELECT * FROM T WHERE B = 3"), 0);
}

// A record refused by its constraints keeps the edit's locks, so the user can correct it
// and post again; that post lets them go.
TEST_F(TwoConnections, ARefusedUpdateKeepsTheRecordUntilCorrected) {
  ASSERT_EQ(Run("LOCKA", "CREATE TABLE N (A INTEGER, B INTEGER MINVALUE 0); INSERT INTO N VALUES (1, 2)"), 0);
  auto mine = OpenTable("LOCKA", "N"), other = OpenTable("LOCKB", "N");
  mine->Edit();
  mine->FieldByName("B")->SetAsInteger(-1);
  EXPECT_EQ(EngineError([&] { mine->Post(); }).substr(0, 3), "-8 ");
  EXPECT_EQ(Held(*mine, 5), 1);
  EXPECT_EQ(Held(*mine, 2), 1);
  EXPECT_EQ(Held(*mine, 4), 0);
  EXPECT_EQ(EngineError([&] { other->Edit(); }), "-12 Record is locked");
  mine->FieldByName("B")->SetAsInteger(3);
  mine->Post();
  EXPECT_EQ(Held(*mine, 2) + Held(*mine, 4) + Held(*mine, 5), 0);
  other->Refresh();
  other->Edit();
  other->Cancel();
}

// Inside a transaction the writes take lock 3, which belongs to the transaction: it stays
// after the post or deletion and goes at the commit or rollback.
TEST_F(TwoConnections, WritesInsideATransactionHoldTheTableUntilItEnds) {
  auto other = OpenTable("LOCKB");
  for (bool commit : {true, false}) {
    for (bool deleting : {false, true}) {
      ASSERT_EQ(Run("LOCKA", "DELETE FROM T; INSERT INTO T VALUES (1, 2)"), 0);
      auto mine = OpenTable("LOCKA");
      dbs_[0]->StartTransaction();
      if (deleting) {
        mine->Delete();
      } else {
        mine->Edit();
        EXPECT_EQ(Held(*mine, 2), 0);
        EXPECT_EQ(Held(*mine, 5), 1);
        mine->FieldByName("B")->SetAsInteger(5);
        mine->Post();
      }
      EXPECT_GT(Held(*mine, 3), 0) << commit << deleting;
      EXPECT_EQ(Held(*mine, 5), 0) << commit << deleting;
      EXPECT_FALSE(OtherCanWrite(*other)) << commit << deleting;
      if (commit)
        dbs_[0]->Commit();
      else
        dbs_[0]->Rollback();
      EXPECT_EQ(Held(*mine, 3) + Held(*mine, 4), 0) << commit << deleting;
      EXPECT_TRUE(OtherCanWrite(*other)) << commit << deleting;
    }
  }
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


// A clock whose pauses take no time and run what the test gives them at each pause (with its
// length).
class TEveryPauseClock final : public Clock {
 public:
  Cardinal TickCount() override { return now; }
  Int64 PerformanceCounter() override { return now; }
  Int64 PerformanceFrequency() override { return 1000; }
  void Sleep(Cardinal ms) override {
    now += ms;
    if (AtPause) AtPause(ms);
  }
  SystemTime LocalTime() override { return {}; }
  Cardinal now = 0;
  std::function<void(Cardinal)> AtPause;
};

// UPDATE and DELETE change their rows holding their database's section, so other sessions
// of this process see all of a statement's changes or none (the in-memory database has no
// table locks to keep them out); the section is given up only while the statement waits for
// the table's write lock. Another thread tries the section at each of the statement's pauses
// (the lock manager's own zero-length pauses aside): an UPDATE kept from a record pauses
// between its attempts, a statement kept from the table waits for its write lock.
TEST_F(TwoConnections, UpdateAndDeleteHoldTheDatabaseButNotWhileWaitingForTheTable) {
  auto mine = OpenTable("LOCKA"), theirs = OpenTable("LOCKB");
  TCriticalSection& section = static_cast<TABSLocalCursor*>(theirs->Cursor())->TableData->Database->DataLock;
  // Whether another thread could enter the section now (never waits).
  auto freeForOthers = [&] {
    bool entered = false;
    std::thread([&] {
      entered = section.TryEnter();
      if (entered) section.Leave();
    }).join();
    return entered;
  };
  struct Case {
    const char* Sql;
    bool RecordLocked;  // else the other connection holds a read lock on the table
    Integer Code;
    bool FreeAtPauses;
  };
  for (const Case& c : {Case{"UPDATE T SET B = 5", true, 20228, false}, Case{"UPDATE T SET B = 5", false, 20223, true},
                        Case{"DELETE FROM T", false, 20223, true}}) {
    if (c.RecordLocked) {
      mine->Edit();
    } else {
      HoldLock(1);
    }
    Integer pauses = 0, free = 0;
    auto owned = std::make_unique<TEveryPauseClock>();
    owned->AtPause = [&](Cardinal ms) {
      if (ms == 0) return;
      ++pauses;
      free += freeForOthers();
    };
    InstallClock(std::move(owned));
    EXPECT_EQ(Run("LOCKB", c.Sql), c.Code) << c.Sql;
    ASSERT_GT(pauses, 0) << c.Sql;
    EXPECT_EQ(free, c.FreeAtPauses ? pauses : 0) << c.Sql << " of " << pauses << " pauses";
    EXPECT_TRUE(freeForOthers()) << c.Sql << ": held after the statement";
    if (c.RecordLocked) {
      mine->Cancel();
    } else {
      Release(1);
    }
  }
  EXPECT_EQ(Run("LOCKB", "UPDATE T SET B = 5"), 0);
  EXPECT_EQ(Run("LOCKB", "DELETE FROM T"), 0);
}

// UPDATE and DELETE judge their rows as they are once the table is theirs: while one waits for
// the write lock, the other connection moves a row out of its condition and another into it.
TEST_F(TwoConnections, RowsChangedWhileWaitingForTheTableAreTakenAsTheyAreNow) {
  auto rows = [] {
    TABSQuery query(nullptr);
    query.SetDatabaseName("LOCKB");
    query.GetSQL()->SetText("SELECT A, B FROM T ORDER BY A");
    query.Open();
    std::string shown;
    for (query.First(); !query.Eof(); query.Next())
      shown += query.FieldByName("A")->GetAsString() + "=" + query.FieldByName("B")->GetAsString() + " ";
    return shown;
  };
  struct Case {
    const char* Sql;
    const char* After;
  };
  for (const Case& c : {Case{"UPDATE T SET B = B + 1 WHERE B = 0", "1=1 2=1 3=5 "},
                        Case{"DELETE FROM T WHERE B = 0", "3=5 "}}) {
    ASSERT_EQ(Run("LOCKA", "DELETE FROM T; INSERT INTO T VALUES (1, 2), (2, 0), (3, 0)"), 0);
    HoldLock(1);
    auto owned = std::make_unique<TEveryPauseClock>();
    owned->AtPause = [&](Cardinal ms) {
      if (ms == 0 || !holder_) return;
      Release(1);
      holder_.reset();
      EXPECT_EQ(Run("LOCKA", "UPDATE T SET B = 5 WHERE A = 3; UPDATE T SET B = 0 WHERE A = 1"), 0);
    };
    InstallClock(std::move(owned));
    EXPECT_EQ(Run("LOCKB", c.Sql), 0) << c.Sql;
    EXPECT_EQ(holder_, nullptr) << c.Sql << ": never waited for the table";
    EXPECT_EQ(rows(), c.After) << c.Sql;
  }
}

// An UPDATE tried again reads its rows again: between its attempts (kept from a record the
// other connection edits) that connection moves a row out of the condition and adds one to it.
TEST_F(TwoConnections, AnUpdateTriedAgainTakesItsRowsAsTheyAreThen) {
  ASSERT_EQ(Run("LOCKA", "UPDATE T SET B = 0; INSERT INTO T VALUES (2, 0), (3, 0)"), 0);
  auto mine = OpenTable("LOCKA"), probe = OpenTable("LOCKA");
  mine->Edit();  // row 1
  bool changed = false;
  auto owned = std::make_unique<TEveryPauseClock>();
  owned->AtPause = [&](Cardinal ms) {
    // Only between attempts is the table free for this connection's writes.
    if (ms == 0 || changed || !OtherCanWrite(*probe)) return;
    changed = true;
    mine->Cancel();
    EXPECT_EQ(Run("LOCKA", "UPDATE T SET B = 5 WHERE A = 3; INSERT INTO T VALUES (4, 0)"), 0);
  };
  InstallClock(std::move(owned));
  TABSQuery update(nullptr);
  update.SetDatabaseName("LOCKB");
  update.GetSQL()->SetText("UPDATE T SET B = B + 1 WHERE B = 0");
  update.ExecSQL();
  EXPECT_TRUE(changed);
  EXPECT_EQ(update.RowsAffected(), 3);
  TABSQuery rows(nullptr);
  rows.SetDatabaseName("LOCKB");
  rows.GetSQL()->SetText("SELECT A, B FROM T ORDER BY A");
  rows.Open();
  std::string shown;
  for (rows.First(); !rows.Eof(); rows.Next())
    shown += rows.FieldByName("A")->GetAsString() + "=" + rows.FieldByName("B")->GetAsString() + " ";
  EXPECT_EQ(shown, "1=1 2=1 3=5 4=1 ");
}

// In the in-memory database, which has no table locks, another session reading while an UPDATE
// or DELETE runs in another thread finds the table as it was before the statement or after
// it, never part-way.
TEST_F(TableLocksTest, AnotherSessionSeesAllOfAnUpdateOrDeleteOrNone) {
  TABSLocalSession writerSession, readerSession;
  for (TABSLocalSession* s : {&writerSession, &readerSession}) {
    s->DatabaseName = "MEMORY";
    s->SetConnected(true);
  }
  TABSSQLProcessor writer(writerSession), reader(readerSession);
  auto count = [&](const char* sql) {
    reader.SetSQLText(sql);
    TABSCursor* cursor = reader.Execute();
    TABSVariant v;
    cursor->First();
    EXPECT_EQ(cursor->GetRecord(gmNext), grOk);
    cursor->GetFieldValue(v, cursor->FieldDefs.GetFieldDef(0)->FieldNo, true);
    return v.GetAsLargeInt();
  };
  writer.SetSQLText("CREATE TABLE SEEN (A INTEGER, B INTEGER); INSERT INTO SEEN VALUES (1, 0)");
  writer.Execute();
  writer.SetSQLText("INSERT INTO SEEN SELECT A + 1, B FROM SEEN");
  for (int i = 0; i < 15; ++i) writer.Execute();
  const Int64 rows = 1 << 15;
  struct Case {
    const char* Change;
    const char* Count;
    Int64 Before, After;
  };
  for (const Case& c : {Case{"UPDATE SEEN SET B = 1", "SELECT COUNT(*) FROM SEEN WHERE B = 1", 0, rows},
                        Case{"DELETE FROM SEEN WHERE B = 1", "SELECT COUNT(*) FROM SEEN", rows, 0}}) {
    std::atomic<bool> done{false};
    std::string failure;
    std::thread change([&] {
      try {
        writer.SetSQLText(c.Change);
        writer.Execute();
      } catch (const EABSException& e) {
        failure = e.Message;
      }
      done = true;
    });
    std::set<Int64> seen;
    while (!done) seen.insert(count(c.Count));
    change.join();
    EXPECT_EQ(failure, "") << c.Change;
    seen.insert(count(c.Count));
    for (Int64 n : {c.Before, c.After}) seen.erase(n);
    EXPECT_TRUE(seen.empty()) << c.Change << ": " << seen.size() << " counts part-way, such as " << *seen.begin();
    EXPECT_EQ(writer.RowsAffected, rows) << c.Change;
  }
  writer.SetSQLText("DROP TABLE SEEN");
  writer.Execute();
}

}  // namespace
