// Table and record locks of two openers of one file: re-entrant and covered locks, the lock
// bytes they leave in the file, conflicts, record locks and the commit's type-4 locks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/table_lock_manager.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/tests/instant_clock.h"

namespace {

class TableLocks : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallClock(std::make_unique<TInstantClock>());
    char tmpl[] = "/tmp/vorlix-tlm-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
    {
      TABSDiskPageManager pm;
      pm.CreateDatabaseFile(name_, {}, 8, 4096);
      for (Integer& t : tables_) {
        TABSTableLocksFile f(&pm);
        t = f.Create(kSlots);
      }
      pm.CommitSessionPages(SystemSessionID);
    }
    for (TABSDiskPageManager* pm : {&a_, &b_}) {
      bool multiUser = true, repair = false, readOnly = false;
      pm->OpenDatabaseFile(name_, {}, multiUser, false, repair, readOnly);
    }
  }
  void TearDown() override {
    a_.CloseDatabaseFile();
    b_.CloseDatabaseFile();
    DeleteFile(name_);
    RemoveDir(dir_);
    InstallClock(nullptr);
  }
  static constexpr Integer kSlots = 10;
  std::string dir_, name_;
  Integer tables_[2] = {-1, -1};
  TABSDiskPageManager a_, b_;
};

TEST_F(TableLocks, ReentrantAndCoveredLocksReachTheFileWhenNeeded) {
  TABSDatabaseTableLockManager m(kSlots, &a_);
  TABSTableLocksFile file(&a_), probe(&b_);
  file.Open(tables_[0]);
  probe.Open(tables_[0]);
  TABSInternalDBDirectAccessFile raw(&b_, ptTableLocks);
  raw.Open(tables_[0]);
  ASSERT_TRUE(m.LockTable(0, 1, 0, false, 10, 1, file));
  ASSERT_TRUE(m.LockTable(0, 1, 0, false, 10, 1, file));
  ASSERT_TRUE(m.UnlockTable(0, 1, false, false, file));
  EXPECT_TRUE(raw.IsByteLocked(1 * kSlots + 0));
  ASSERT_TRUE(m.UnlockTable(0, 1, false, false, file));
  EXPECT_FALSE(raw.IsByteLocked(1 * kSlots + 0));
  EXPECT_EQ(CodeOf([&] { m.UnlockTable(0, 1, false, false, file); }), 20202);
  EXPECT_TRUE(m.UnlockTable(0, 1, false, true, file));
  // Type 4 stands in for type 1: the byte is written only when type 4 goes.
  ASSERT_TRUE(m.LockTable(0, 4, 0, false, 10, 1, file));
  ASSERT_TRUE(m.LockTable(0, 1, 0, false, 10, 1, file));
  EXPECT_FALSE(raw.IsByteLocked(1 * kSlots + 0));
  ASSERT_TRUE(m.UnlockTable(0, 4, false, false, file));
  EXPECT_TRUE(raw.IsByteLocked(1 * kSlots + 0));
  EXPECT_FALSE(raw.IsByteLocked(4 * kSlots + 0));
  ASSERT_TRUE(m.LockTable(0, 2, 0, false, 10, 1, file));
  EXPECT_FALSE(m.LockTable(0, 2, 0, false, 10, 1, file));
  // Another opener's session conflicts through the file.
  TABSDatabaseTableLockManager other(kSlots, &b_);
  EXPECT_FALSE(other.LockTable(1, 4, 0, false, 10, 3, probe));  // type 1 held by session 0
  EXPECT_TRUE(other.LockTable(1, 0, 0, false, 10, 1, probe));
  EXPECT_FALSE(other.LockTable(1, 3, 0, false, 10, 1, probe));  // type 2 held
  EXPECT_TRUE(other.LockTable(1, 3, 1, false, 10, 1, probe));   // the commit's upgrade
}

TEST_F(TableLocks, RecordLocksAndTheCommitsTypeFourLocks) {
  TABSDatabaseTableLockManager m(kSlots, &a_), other(kSlots, &b_);
  TABSTableLocksFile fa(&a_), fb(&b_);
  fa.Open(tables_[0]);
  fb.Open(tables_[0]);
  ASSERT_TRUE(m.LockRecord(0, fa, 100, 15, {7, 1}));
  EXPECT_FALSE(m.LockRecord(0, fa, 100, 15, {7, 2}));  // one record lock per table
  EXPECT_FALSE(other.LockRecord(1, fb, 100, 15, {7, 1}));
  EXPECT_TRUE(other.LockRecord(1, fb, 100, 15, {7, 2}));
  EXPECT_TRUE(other.UnlockRecord(1, fb, {7, 2}));
  EXPECT_TRUE(m.UnlockRecord(0, fa, {7, 1}));
  EXPECT_TRUE(other.LockRecord(1, fb, 100, 15, {7, 1}));
  EXPECT_TRUE(other.UnlockRecord(1, fb, {7, 1}));
  // Type 3 on both tables; the other opener reads the second one.
  TABSTableLocksFile second(&a_), secondB(&b_);
  second.Open(tables_[1]);
  secondB.Open(tables_[1]);
  ASSERT_TRUE(m.LockTable(0, 3, 0, false, 10, 1, fa));
  ASSERT_TRUE(m.LockTable(0, 3, 0, false, 10, 1, second));
  ASSERT_TRUE(other.LockTable(1, 1, 0, false, 10, 1, secondB));
  EXPECT_FALSE(m.PrepareCommit(0));
  EXPECT_EQ(m.GetLockCount(0, 4, tables_[0]), 0);  // the one taken is given back
  ASSERT_TRUE(other.UnlockTable(1, 1, false, false, secondB));
  EXPECT_TRUE(m.PrepareCommit(0));
  EXPECT_EQ(m.GetLockCount(0, 4, tables_[1]), 1);
  EXPECT_TRUE(m.EndTransaction(0));
  EXPECT_EQ(m.GetLockCount(0, 3, tables_[0]), 0);
  EXPECT_EQ(m.GetLockCount(0, 4, tables_[1]), 0);
  EXPECT_TRUE(other.LockTable(1, 4, 0, false, 10, 1, secondB));
}

// A record lock taken under a lock that stands in for it (the table held exclusively, or
// written with caller flag 0) reaches the file when that lock goes, with the record it
// locks: another opener is refused that record, and only it, until it is unlocked.
TEST_F(TableLocks, ARecordLockCoveredByATableLockReachesTheFileWithItsRecord) {
  for (const TABSTableLockType covering : {TABSTableLockType{6}, TABSTableLockType{3}}) {
    SCOPED_TRACE(static_cast<int>(covering));
    TABSDatabaseTableLockManager m(kSlots, &a_), other(kSlots, &b_);
    TABSTableLocksFile fa(&a_), fb(&b_);
    fa.Open(tables_[0]);
    fb.Open(tables_[0]);
    // An earlier record lock leaves its record id behind in the file.
    ASSERT_TRUE(m.LockRecord(0, fa, 100, 15, {7, 1}));
    ASSERT_TRUE(m.UnlockRecord(0, fa, {7, 1}));
    ASSERT_TRUE(m.LockTable(0, covering, 0, false, 10, 1, fa));
    ASSERT_TRUE(m.LockRecord(0, fa, 100, 15, {9, 3}));
    ASSERT_TRUE(m.UnlockTable(0, covering, false, false, fa));
    EXPECT_FALSE(other.LockRecord(1, fb, 10, 3, {9, 3}));
    ASSERT_TRUE(other.LockRecord(1, fb, 10, 3, {7, 1}));
    ASSERT_TRUE(other.UnlockRecord(1, fb, {7, 1}));
    ASSERT_TRUE(m.UnlockRecord(0, fa, {9, 3}));
    ASSERT_TRUE(other.LockRecord(1, fb, 10, 3, {9, 3}));
    ASSERT_TRUE(other.UnlockRecord(1, fb, {9, 3}));
  }
}

// A table held exclusively keeps its record-edit lock from the first commit; a second commit
// with a record lock still succeeds and gives its write locks back, so that once the table is
// released another opener can write to it.
TEST_F(TableLocks, ASecondCommitUnderAnExclusiveLockReleasesItsWriteLocks) {
  TABSDatabaseTableLockManager m(kSlots, &a_), other(kSlots, &b_);
  TABSTableLocksFile fa(&a_), fb(&b_);
  fa.Open(tables_[0]);
  fb.Open(tables_[0]);
  ASSERT_TRUE(m.LockTable(0, 6, 1, false, 10, 1, fa));
  for (int commit = 1; commit <= 2; ++commit) {
    SCOPED_TRACE(commit);
    ASSERT_TRUE(m.LockRecord(0, fa, 10, 1, {3, 3}));
    ASSERT_TRUE(m.LockTable(0, 3, 1, false, 10, 1, fa));
    EXPECT_TRUE(m.EndTransaction(0));
    EXPECT_EQ(m.GetLockCount(0, 3, tables_[0]), 0);
    ASSERT_TRUE(m.UnlockRecord(0, fa, {3, 3}));
  }
  ASSERT_TRUE(m.UnlockTable(0, 6, false, false, fa));
  EXPECT_TRUE(other.LockTable(1, 4, 1, false, 10, 1, fb));
}

// A record unlock that cannot reach the file (another opener keeps its whole-file lock) keeps
// the lock recorded, as a table unlock does: a later unlock gives the byte back, and the
// record, and the session's next record lock on the table, are not shut out for good.
TEST_F(TableLocks, ARecordUnlockThatCannotReachTheFileKeepsTheLock) {
  TABSDatabaseTableLockManager m(kSlots, &a_), other(kSlots, &b_);
  TABSTableLocksFile fa(&a_), fb(&b_);
  fa.Open(tables_[0]);
  fb.Open(tables_[0]);
  ASSERT_TRUE(m.LockRecord(0, fa, 10, 1, {3, 1}));
  ASSERT_TRUE(fb.LockFile());
  EXPECT_FALSE(m.UnlockRecord(0, fa, {3, 1}));
  EXPECT_EQ(m.GetLockCount(0, ltRecord, tables_[0]), 1);
  ASSERT_TRUE(fb.UnlockFile());
  EXPECT_TRUE(m.UnlockRecord(0, fa, {3, 1}));
  EXPECT_EQ(m.GetLockCount(0, ltRecord, tables_[0]), 0);
  EXPECT_TRUE(other.LockRecord(1, fb, 10, 1, {3, 1}));
  EXPECT_TRUE(m.LockRecord(0, fa, 10, 1, {3, 2}));
}

}  // namespace

