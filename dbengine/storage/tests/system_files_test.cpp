// The system files of a database file: the directory's bytes at page 2, connection slots
// between two openers, the table list's names, and the table and record lock bytes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "dbengine/storage/active_sessions_file.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/internal_direct_file.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/system_directory.h"
#include "dbengine/storage/table_list_file.h"
#include "dbengine/storage/table_locks_file.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/files.h"

namespace {

class SystemFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-sys-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
    TABSDiskPageManager pm;
    pm.CreateDatabaseFile(name_, {}, 8, 4096);
    TABSSystemDirectory directory(&pm);
    directory.Create();
    TABSActiveSessionsFile sessions(&pm);
    sessionsPage_ = sessions.Create(500);
    directory.AddEntry(2, sessionsPage_);
    TABSTableListFile tables(&pm);
    tablesPage_ = tables.Create();
    directory.AddEntry(1, tablesPage_);
    directory.Save();
    pm.CommitSessionPages(SystemSessionID);
  }
  void TearDown() override {
    DeleteFile(name_);
    RemoveDir(dir_);
  }
  void Open(TABSDiskPageManager& pm, bool multiUser = true) {
    bool repair = false, readOnly = false;
    pm.OpenDatabaseFile(name_, {}, multiUser, false, repair, readOnly);
  }
  std::string dir_, name_;
  Integer sessionsPage_ = -1, tablesPage_ = -1;
};

TEST_F(SystemFiles, TheDirectoryIsPageTwoWithPackedEntries) {
  EXPECT_EQ(sessionsPage_, 3);
  EXPECT_EQ(tablesPage_, 4);
  TABSDiskPageManager pm;
  Open(pm);
  Byte page[60];
  pm.ReadPagePart(page, 2, 60, 0);
  EXPECT_EQ(std::memcmp(page, "ABSP", 4), 0);
  EXPECT_EQ(page[8], ptFileSystemDirectory);
  const Byte expected[20] = {10, 10, 0, 0, 0, 10, 0, 0, 0, 0, 2, 3, 0, 0, 0, 1, 4, 0, 0, 0};
  EXPECT_EQ(std::vector<Byte>(page + 40, page + 60), std::vector<Byte>(expected, expected + 20));
  TABSSystemDirectory directory(&pm);
  directory.Load();
  EXPECT_EQ(directory.FindEntry(2), 3);
  EXPECT_EQ(directory.FindEntry(1), 4);
  EXPECT_EQ(directory.FindEntry(7), -1);
}

TEST_F(SystemFiles, SlotsAreSharedBetweenOpenersAndSingleUserTakesThemAll) {
  TABSDiskPageManager a, b;
  Open(a);
  Open(b);
  TABSActiveSessionsFile sa(&a), sb(&b);
  sa.Open(sessionsPage_);
  sb.Open(sessionsPage_);
  EXPECT_EQ(sa.GetSlotCount(), 500);
  for (Integer i = 0; i < 5; ++i) EXPECT_EQ(sa.Connect(), i);
  EXPECT_EQ(sb.Connect(), 5);
  EXPECT_FALSE(sb.TryLockAllSlots());
  sb.Disconnect(5);
  for (Integer i = 0; i < 5; ++i) sa.Disconnect(i);
  EXPECT_TRUE(sa.TryLockAllSlots());
  EXPECT_EQ(CodeOf([&] { sb.Connect(); }), 20094);
  sa.UnlockAllSlots();
  EXPECT_EQ(sb.Connect(), 0);
}

// Slots over several pages are taken all together or not at all: one held elsewhere, on the
// last page, leaves the first pages untaken too; released, they are all free again.
TEST_F(SystemFiles, SingleUserTakesSlotsOverSeveralPagesWholeOrNotAtAll) {
  TABSDiskPageManager a, b;
  Open(a);
  Integer start = -1;
  {
    TABSActiveSessionsFile created(&a);
    start = created.Create(9000);
    a.CommitSessionPages(SystemSessionID);
  }
  Open(b);
  TABSActiveSessionsFile sa(&a);
  sa.Open(start);
  ASSERT_EQ(sa.GetSlotCount(), 9000);
  TABSInternalDBDirectAccessFile other(&b, ptActiveSessionList);
  other.Open(start);
  ASSERT_TRUE(other.LockByte(8999));
  EXPECT_FALSE(sa.TryLockAllSlots());
  for (Integer slot : {0, 4000, 8998}) EXPECT_FALSE(other.IsByteLocked(slot)) << slot;
  ASSERT_TRUE(other.UnlockByte(8999));
  EXPECT_TRUE(sa.TryLockAllSlots());
  for (Integer slot : {0, 4000, 8999}) EXPECT_TRUE(other.IsByteLocked(slot)) << slot;
  sa.UnlockAllSlots();
  for (Integer slot : {0, 4000, 8999}) EXPECT_FALSE(other.IsByteLocked(slot)) << slot;
}

TEST_F(SystemFiles, TableNamesIgnoreTheCaseOfLatinLetters) {
  TABSDiskPageManager pm;
  Open(pm);
  {
    TABSTableListFile list(&pm);
    list.Open(tablesPage_);
    EXPECT_EQ(CodeOf([&] { list.Open(tablesPage_); }), 30393);
    list.Load();
    list.AddTable(11, "Rules", 20, 21, 22);
    list.AddTable(12, AnsiString(300, 'x'), 30, 31, 32);
    EXPECT_EQ(CodeOf([&] { list.AddTable(13, "RULES", 1, 1, 1); }), 30395);
    EXPECT_EQ(list.GetTable("rules").MostUpdatedPage, 21);
    EXPECT_EQ(CodeOf([&] { list.GetTable("nope"); }), 30396);
    EXPECT_EQ(CodeOf([&] { list.DeleteTable("nope"); }), 30405);
    EXPECT_EQ(CodeOf([&] { list.RenameTable("nope", "x"); }), 30397);
    list.AddTable(14, "History", 40, 41, 42);
    EXPECT_EQ(CodeOf([&] { list.RenameTable("history", "rules"); }), 30451);
    list.RenameTable("history", "HISTORY");
    list.DeleteTable(AnsiString(255, 'X'));
    list.Save();
    pm.CommitSessionPages(SystemSessionID);
  }
  TABSTableListFile list(&pm);
  list.Open(tablesPage_);
  TStringList names;
  list.GetTableNames(names);
  ASSERT_EQ(names.Count(), 2);
  EXPECT_EQ(names.Strings(0), "Rules");
  EXPECT_EQ(names.Strings(1), "HISTORY");
  EXPECT_EQ(list.GetTable("RULES").TableId, 11);
  EXPECT_EQ(list.GetTable("History").TableId, 14);
  const TABSTableListFile::Entry e = list.GetTable("rules");
  EXPECT_EQ(e.TableLocksPage, 20);
  EXPECT_EQ(e.MetadataPage, 22);
}

// Each load reads the list again: what another opener committed shows, also a change that
// keeps the list's size, and a change made here but not saved is gone.
TEST_F(SystemFiles, ALoadSeesTheListAnotherOpenerCommitted) {
  TABSDiskPageManager a, b;
  Open(a);
  Open(b);
  TABSTableListFile writer(&a), reader(&b);
  writer.Open(tablesPage_);
  reader.Open(tablesPage_);
  auto change = [&](const std::function<void()>& edit) {
    writer.Load();
    edit();
    writer.Save();
    a.CommitSessionPages(SystemSessionID);
    reader.Load();
  };
  reader.Load();
  EXPECT_FALSE(reader.TableExists("Rules"));
  change([&] { writer.AddTable(11, "Rules", 20, 21, 22); });
  EXPECT_EQ(reader.GetTable("rules").MetadataPage, 22);
  change([&] { writer.RenameTable("Rules", "Rolls"); });
  EXPECT_FALSE(reader.TableExists("Rules"));
  EXPECT_EQ(reader.GetTable("rolls").TableId, 11);
  change([&] {
    writer.DeleteTable("Rolls");
    writer.AddTable(12, "Rolls", 50, 51, 52);
  });
  EXPECT_EQ(reader.GetTable("Rolls").TableId, 12);
  EXPECT_EQ(reader.GetTable("Rolls").MetadataPage, 52);
  reader.AddTable(13, "Draft", 60, 61, 62);
  reader.Load();
  EXPECT_FALSE(reader.TableExists("Draft"));
  EXPECT_TRUE(reader.TableExists("Rolls"));
  change([&] { writer.DeleteTable("Rolls"); });
  EXPECT_EQ(CodeOf([&] { reader.GetTable("Rolls"); }), 30396);
}

TEST_F(SystemFiles, TableLockBytesFollowTheCompatibilityMatrix) {
  TABSDiskPageManager a, b;
  Open(a);
  Open(b);
  Integer start;
  {
    TABSTableLocksFile created(&a);
    start = created.Create(500);
    a.CommitSessionPages(SystemSessionID);
  }
  TABSTableLocksFile la(&a), lb(&b);
  la.Open(start);
  lb.Open(start);
  EXPECT_EQ(la.GetSlotCount(), 500);
  TABSInternalDBDirectAccessFile raw(&b, ptTableLocks);
  raw.Open(start);
  ASSERT_TRUE(la.LockTableByte(7, 4));
  EXPECT_TRUE(raw.IsByteLocked(2007));
  ASSERT_TRUE(la.LockRecordByte(7, {900, 3}));
  EXPECT_TRUE(raw.IsByteLocked(2507));
  Byte id[6];
  raw.DirectReadBuffer(id, 6, 3042);
  EXPECT_EQ(std::vector<Byte>(id, id + 6), (std::vector<Byte>{0x84, 3, 0, 0, 3, 0}));
  EXPECT_TRUE(lb.IsRecordLockedByOthers(0, {900, 3}));
  EXPECT_FALSE(lb.IsRecordLockedByOthers(0, {900, 4}));
  EXPECT_FALSE(la.IsRecordLockedByOthers(7, {900, 3}));  // its own
  // Session 7 holds type 4: a type 1 elsewhere conflicts, type 0 never does.
  EXPECT_FALSE(lb.CanLock(0, 1, false));
  EXPECT_TRUE(lb.CanLock(0, 0, false));
  EXPECT_TRUE(la.UnlockTableByte(7, 4));
  ASSERT_TRUE(la.LockTableByte(1, 2));
  EXPECT_FALSE(lb.CanLock(0, 3, false));
  EXPECT_TRUE(lb.CanLock(0, 3, true));
  EXPECT_EQ(CodeOf([&] { la.LockTableByte(500, 0); }), 20200);
  EXPECT_FALSE(la.LockTableByte(0, ltExclusive));
  for (Byte held = 0; held < 7; ++held)
    for (Byte requested = 0; requested < 7; ++requested)
      EXPECT_EQ(TableLocksCompatible(held, requested), TableLocksCompatible(requested, held));
  TABSTableLocksFile closed(&a);
  EXPECT_EQ(CodeOf([&] { closed.LockTableByte(0, 0); }), 10489);
}

// Opening a table's locks file reads its chain and slot count: a page that is not the
// file's is refused at the open, which leaves the object closed; deleting walks the chain.
TEST_F(SystemFiles, ALocksFileIsReadAtItsOpen) {
  TABSDiskPageManager a;
  Open(a);
  TABSTableLocksFile notLocks(&a);
  EXPECT_EQ(CodeOf([&] { notLocks.Open(tablesPage_); }), 20155);
  EXPECT_EQ(CodeOf([&] { notLocks.StartPage(); }), 10483);
  EXPECT_EQ(CodeOf([&] { notLocks.LockTableByte(0, 0); }), 10489);
  Integer start;
  {
    TABSTableLocksFile created(&a);
    start = created.Create(500);
    a.CommitSessionPages(SystemSessionID);
  }
  const Integer pages = a.GetPageCount();
  TABSTableLocksFile opened(&a);
  opened.Open(start);
  EXPECT_EQ(opened.StartPage(), start);
  EXPECT_EQ(opened.GetSlotCount(), 500);
  opened.Delete();
  a.CommitSessionPages(SystemSessionID);
  // Both pages of the chain are free again: a new file of the same size takes them.
  TABSTableLocksFile again(&a);
  EXPECT_EQ(again.Create(500), start);
  a.CommitSessionPages(SystemSessionID);
  EXPECT_EQ(a.GetPageCount(), pages);
  TABSTableLocksFile read(&a);
  read.Open(start);
  EXPECT_EQ(read.GetSlotCount(), 500);
  EXPECT_TRUE(read.LockTableByte(499, 4));
}

}  // namespace
