// The rollback journal: a commit cut off after any of its writes is undone by recovery to
// the file's exact bytes and size before the commit, also when adjacent ranges are recorded
// as one entry, ranges are saved late, the file grows past its old end or is cut back.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "dbengine/storage/database_file.h"
#include "dbengine/storage/rollback_journal.h"
#include "dbengine/storage/tests/file_fault_support.h"
#include "platform/rtl/files.h"

namespace {

constexpr Integer kPage = 4096;

std::vector<Byte> Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(in), {});
}

void Spill(const std::string& name, const std::vector<Byte>& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class RollbackJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-journal-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
    crash_ = dir_ + "/crash.dat";
  }
  void TearDown() override {
    for (const std::string& n : {name_, crash_}) {
      DeleteFile(n);
      DeleteFile(TABSRollbackJournal::JournalName(n));
    }
    RemoveDir(dir_);
  }
  // The database and journal as a process killed at this moment leaves them, recovered.
  std::vector<Byte> RecoveredAfterCrash() {
    Spill(crash_, Slurp(name_));
    Spill(TABSRollbackJournal::JournalName(crash_), Slurp(TABSRollbackJournal::JournalName(name_)));
    TABSDatabaseFile f;
    f.OpenFile(crash_, 1, 0);
    EXPECT_TRUE(TABSRollbackJournal::Recover(f));
    f.CloseFile();
    EXPECT_FALSE(FileExists(TABSRollbackJournal::JournalName(crash_)));
    return Slurp(crash_);
  }
  std::string dir_, name_, crash_;
};

TEST_F(RollbackJournal, ACommitCutAfterAnyWriteIsUndoneExactly) {
  std::vector<Byte> original(10 * kPage);
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<Byte>(i * 31 + i / kPage);
  Spill(name_, original);
  TABSDatabaseFile file;
  file.OpenFile(name_, 1, 0);
  TABSRollbackJournal journal;
  file.SetJournal(&journal);
  journal.Begin(file);
  // The header, a run of three adjacent pages, a lone page and a page past the old end.
  journal.Save(file, 0, 100);
  for (Integer no : {2, 3, 4, 7, 12}) journal.Save(file, Int64{no} * kPage, kPage);
  const std::vector<Byte> fresh(kPage, 0xEE);
  int cuts = 0;
  auto write = [&](Integer no) {
    file.WriteBuffer(fresh.data(), 1, Int64{no} * kPage, kPage);
    EXPECT_EQ(RecoveredAfterCrash(), original) << "after writing page " << no;
    ++cuts;
  };
  file.SetSize(16 * kPage);
  EXPECT_EQ(RecoveredAfterCrash(), original) << "after growing";
  for (Integer no : {3, 12, 2, 7, 4}) write(no);
  // Pages saved late, as the maps are: one adjacent to the run above, one alone.
  for (Integer no : {5, 9}) {
    journal.Save(file, Int64{no} * kPage, kPage);
    write(no);
  }
  file.WriteBuffer(fresh.data(), 1, 0, 100);
  EXPECT_EQ(RecoveredAfterCrash(), original) << "after writing the header";
  file.SetSize(6 * kPage);  // the cut-off pages, changed or not, come back
  EXPECT_EQ(RecoveredAfterCrash(), original) << "after shrinking";
  EXPECT_EQ(cuts, 7);
  journal.End(file);
  file.SetJournal(nullptr);
  // The ended journal is kept empty for the next commit: nothing to replay, and the
  // recovery of an opening removes it.
  EXPECT_TRUE(Slurp(TABSRollbackJournal::JournalName(name_)).empty());
  EXPECT_FALSE(TABSRollbackJournal::Recover(file, true));
  EXPECT_FALSE(FileExists(TABSRollbackJournal::JournalName(name_)));
  file.CloseFile();
  const std::vector<Byte> after = Slurp(name_);
  ASSERT_EQ(after.size(), std::size_t{6} * kPage);
  for (Integer no : {0, 2, 3, 4, 5}) EXPECT_EQ(after[static_cast<std::size_t>(no) * kPage + 1], 0xEE) << no;
  EXPECT_EQ(after[1 * kPage + 1], original[1 * kPage + 1]);
}

// A commit that fails in this process replays its journal at once, entries still in memory
// included.
TEST_F(RollbackJournal, AbandonPutsTheOldBytesBack) {
  std::vector<Byte> original(8 * kPage);
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<Byte>(i * 7 + 3);
  Spill(name_, original);
  TABSDatabaseFile file;
  file.OpenFile(name_, 1, 0);
  TABSRollbackJournal journal;
  file.SetJournal(&journal);
  journal.Begin(file);
  for (Integer no : {1, 2, 3, 6}) journal.Save(file, Int64{no} * kPage, kPage);
  const std::vector<Byte> fresh(kPage, 0x11);
  file.WriteBuffer(fresh.data(), 1, 2 * kPage, kPage);
  file.SetSize(10 * kPage);
  journal.Save(file, 4 * kPage, kPage);  // saved, never written: still in memory
  journal.Abandon(file);
  file.SetJournal(nullptr);
  file.CloseFile();
  EXPECT_EQ(Slurp(name_), original);
  EXPECT_FALSE(FileExists(TABSRollbackJournal::JournalName(name_)));
}

// A commit cut off while it filled holes that the file grew by is undone on a full disk:
// the replay rewrites only the blocks that changed, never a hole that still reads as the
// zeros it saved.
TEST_F(RollbackJournal, ReplayOnAFullDiskWritesOnlyTheBlocksThatChanged) {
  std::vector<Byte> original(4 * kPage);
  for (std::size_t i = 0; i < original.size(); ++i) original[i] = static_cast<Byte>(i * 13 + 1);
  Spill(name_, original);
  TABSDatabaseFile file;
  file.OpenFile(name_, 1, 0);
  file.SetSize(12 * kPage);  // pages 4 to 11 are holes
  original.resize(12 * kPage);
  {
    TABSRollbackJournal journal;
    file.SetJournal(&journal);
    journal.Begin(file);
    for (Integer no : {1, 5, 6, 7, 8, 9}) journal.Save(file, Int64{no} * kPage, kPage);
    const std::vector<Byte> fresh(kPage, 0x5A);
    for (Integer no : {1, 5, 6}) file.WriteBuffer(fresh.data(), 1, Int64{no} * kPage, kPage);
    file.SetJournal(nullptr);
  }  // the writer dies: its journal stays
  ASSERT_TRUE(FileExists(TABSRollbackJournal::JournalName(name_)));
  TFullDisk disk(0);
  {
    TInstalledFaults installed(&disk);
    EXPECT_TRUE(TABSRollbackJournal::Recover(file));
  }
  file.CloseFile();
  EXPECT_EQ(disk.Refused, 0);
  EXPECT_EQ(Slurp(name_), original);
  EXPECT_FALSE(FileExists(TABSRollbackJournal::JournalName(name_)));
}

}  // namespace
