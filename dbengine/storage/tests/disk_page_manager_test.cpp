// The disk page manager: the bytes of a new file, passwords and the check block, pages
// written and read back (encrypted on disk, plain in memory), damaged files, object ids and
// the header lock's wait.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "dbengine/foundation/crc32.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/rollback_journal.h"
#include "dbengine/storage/tests/file_fault_support.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/files.h"
#include "platform/rtl/random.h"

namespace {

std::vector<Byte> ReadAll(const std::string& name) {
  std::vector<Byte> bytes;
  const THandle h = FileOpen(name, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) return bytes;
  bytes.resize(static_cast<std::size_t>(FileGetSize(h)));
  if (!bytes.empty()) FileRead(h, bytes.data(), static_cast<Cardinal>(bytes.size()));
  FileClose(h);
  return bytes;
}

void WriteAll(const std::string& name, const std::vector<Byte>& bytes) {
  const THandle h = FileCreate(name);
  if (!bytes.empty()) FileWrite(h, bytes.data(), static_cast<Cardinal>(bytes.size()));
  FileClose(h);
}

class DiskPageManager : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-diskpm-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
  }
  void TearDown() override {
    FileSetAttr(name_, 0);
    DeleteFile(name_);
    RemoveDir(dir_);
  }
  // Opens name_ read/write, shared, into pm.
  void Open(TABSDiskPageManager& pm, const TABSPassword& password = {}) {
    bool multiUser = true, needsRepair = false, readOnly = false;
    pm.OpenDatabaseFile(name_, password, multiUser, false, needsRepair, readOnly);
  }
  // A file whose pages 2, 3, ... (after the two map pages) hold fill bytes 1, 2, ...
  void CreateWithPages(Integer pages, const TABSPassword& password = {}, Word pageSize = 4096) {
    TABSDiskPageManager pm;
    pm.CreateDatabaseFile(name_, password, 8, pageSize);
    for (Integer i = 0; i < pages; ++i) {
      TABSPage* p = pm.AddNewPage(0, ptTableRecord);
      std::memset(p->GetData(), i + 1, p->GetDataSize());
      pm.ReleasePage(p);
    }
    pm.CommitSessionPages(0);
  }
  std::string dir_, name_;
};

TEST_F(DiskPageManager, ANewFileIsItsHeaderBlocksAndObjectIdArea) {
  TABSDiskPageManager pm;
  pm.CreateDatabaseFile(name_, {}, 8, 4096);
  pm.CloseDatabaseFile();
  const std::vector<Byte> bytes = ReadAll(name_);
  ASSERT_EQ(bytes.size(), 380u);
  std::vector<Byte> expected(380, 0);
  std::memcpy(expected.data(), "RIR0IZUROZIVIVID", 16);
  expected[16] = 76;
  const double version = 6.07;
  std::memcpy(&expected[18], &version, 8);
  expected[26] = 0x00, expected[27] = 0x10;  // 4096
  expected[28] = 8;
  expected[34] = expected[35] = expected[36] = expected[37] = 0xFF;  // no page used
  expected[42] = 2;
  expected[76] = 280 & 0xFF, expected[77] = 280 >> 8;
  expected[356] = 20;
  EXPECT_EQ(bytes, expected);
}

TEST_F(DiskPageManager, EncryptedFilesOpenOnlyWithTheirPassword) {
  for (Byte id = 0; id < 8; ++id) {
    SCOPED_TRACE(id);
    CreateWithPages(2, {"secret", id});
    const std::vector<Byte> bytes = ReadAll(name_);
    ASSERT_EQ(bytes.size(), 380u + 6 * 4096);  // the first growth
    EXPECT_EQ(bytes[43], 0xFF);
    EXPECT_EQ(bytes[78], id);
    // Neither the check bytes nor the page data are stored plain.
    std::vector<Byte> check(bytes.begin() + 80, bytes.begin() + 336);
    EXPECT_NE(ComputeCRC32(0, check.data(), 256), Cardinal(bytes[336] | bytes[337] << 8 | bytes[338] << 16 |
                                                           Cardinal(bytes[339]) << 24));
    EXPECT_NE(bytes[380 + 3 * 4096 + 100], 2);
    EXPECT_EQ(bytes[380 + 40], 0x0F);  // map pages stay plain: pages 0 to 3 used
    {
      TABSDiskPageManager pm;
      EXPECT_EQ(CodeOf([&] { Open(pm, {"Secret", 0}); }), 30445);
      EXPECT_EQ(CodeOf([&] { Open(pm, {}); }), 10462);  // the caller closes after a failed open
    }
    TABSDiskPageManager pm;
    Open(pm, {"secret", 0});
    EXPECT_EQ(pm.GetPassword().CipherId, id);
    TABSPage* p = pm.GetPage(0, 3, false, ptTableRecord);
    EXPECT_EQ(p->GetData()[100], 2);
    EXPECT_EQ(p->GetCipherId(), id);
    pm.ReleasePage(p);
  }
  // A flipped check byte reads as a wrong password; a flipped page byte fails the page CRC.
  std::vector<Byte> bytes = ReadAll(name_);
  bytes[200] ^= 1;
  WriteAll(name_, bytes);
  {
    TABSDiskPageManager pm;
    EXPECT_EQ(CodeOf([&] { Open(pm, {"secret", 0}); }), 30445);
  }
  bytes[200] ^= 1;
  bytes[380 + 3 * 4096 + 500] ^= 1;
  WriteAll(name_, bytes);
  TABSDiskPageManager pm;
  Open(pm, {"secret", 0});
  EXPECT_EQ(CodeOf([&] { pm.ReleasePage(pm.GetPage(0, 3, false, ptTableRecord)); }), 30446);
  pm.SkipPageChecks = true;
  pm.ReleasePage(pm.GetPage(0, 3, false, ptTableRecord));
}

TEST_F(DiskPageManager, PagesSurviveReopenAndCommitsAdvanceTheHeader) {
  CreateWithPages(3, {}, 1024);
  std::vector<Byte> bytes = ReadAll(name_);
  ASSERT_EQ(bytes.size(), 380u + 6 * 1024);
  EXPECT_EQ(bytes[30], 6);   // page count
  EXPECT_EQ(bytes[34], 4);   // last used
  EXPECT_EQ(bytes[38], 1);   // one commit
  EXPECT_EQ(bytes[42], 2);   // at rest
  TABSDiskPageManager pm;
  Open(pm);
  EXPECT_EQ(pm.GetPageCount(), 6);
  for (Integer i = 0; i < 3; ++i) {
    TABSPage* p = pm.GetPage(0, i + 2, false, ptTableRecord);
    EXPECT_EQ(p->GetData()[pm.PageDataSize - 1], i + 1);
    pm.ReleasePage(p);
  }
  EXPECT_EQ(CodeOf([&] { Byte b[200]; pm.ReadPagePart(b, 0, 200, 1000); }), 10476);
  EXPECT_EQ(CodeOf([&] { pm.PageOffset(-1); }), 10471);
  // Past the last page is a failed read, not a page of zeros.
  EXPECT_EQ(CodeOf([&] { pm.GetPage(0, 6, false, ptAny); }), 20299);
  EXPECT_EQ(CodeOf([&] { pm.GetPage(0, 1, false, ptAny); }), 30434);
  EXPECT_EQ(CodeOf([&] { pm.FreePageOnCommit(0, 0); }), 30434);
  pm.FreePage(3);
  Byte counter[4];
  pm.ReadPagePart(counter, 3, 4, 4);
  EXPECT_EQ(counter[3], 0x7F);
  EXPECT_EQ(counter[0], 0xFF);
}

// A commit writes pages with adjacent numbers together: each changed page lands at its own
// offset with its change counter advanced once, the pages between keep their bytes, plain
// and encrypted alike.
TEST_F(DiskPageManager, ACommitWritesEachChangedPageOnceAtItsOffset) {
  const TABSPassword passwords[] = {{}, {"secret", 1}};
  for (const TABSPassword& password : passwords) {
    SCOPED_TRACE(password.Password.empty() ? "plain" : "encrypted");
    CreateWithPages(8, password);  // pages 2..9 hold 1..8
    const Integer changed[] = {2, 3, 4, 6, 8, 9};
    std::vector<Integer> before(10);
    {
      TABSDiskPageManager pm;
      Open(pm, password);
      for (Integer no = 2; no <= 9; ++no) {
        TABSPage* p = pm.GetPage(0, no, false, ptTableRecord);
        before[static_cast<std::size_t>(no)] = p->GetChangeCounter();
        pm.ReleasePage(p);
      }
      for (Integer no : changed) {
        TABSPage* p = pm.GetPage(0, no, false, ptTableRecord);
        std::memset(p->GetData(), 0x40 + no, p->GetDataSize());
        p->Dirty = true;
        pm.ReleasePage(p);
      }
      pm.CommitSessionPages(0);
    }
    TABSDiskPageManager pm;
    Open(pm, password);
    for (Integer no = 2; no <= 9; ++no) {
      SCOPED_TRACE(no);
      const bool isChanged = std::find(std::begin(changed), std::end(changed), no) != std::end(changed);
      TABSPage* p = pm.GetPage(0, no, false, ptTableRecord);
      EXPECT_EQ(p->GetChangeCounter(), before[static_cast<std::size_t>(no)] + (isChanged ? 1 : 0));
      EXPECT_EQ(p->GetData()[0], isChanged ? 0x40 + no : no - 1);
      EXPECT_EQ(p->GetData()[pm.PageDataSize - 1], isChanged ? 0x40 + no : no - 1);
      pm.ReleasePage(p);
    }
  }
}

TEST_F(DiskPageManager, ACommitThatOnlyFreesPagesFreesThem) {
  CreateWithPages(3, {}, 1024);
  {
    TABSDiskPageManager pm;
    Open(pm);
    pm.FreePageOnCommit(0, 3);
    EXPECT_EQ(pm.GetSessionPageCount(0), 0);
    pm.CommitSessionPages(0);
  }
  TABSDiskPageManager pm;
  Open(pm);
  Byte counter[4];
  pm.ReadPagePart(counter, 3, 4, 4);
  EXPECT_EQ(counter[3], 0x7F);  // the freed mark: the free reached the file
  EXPECT_EQ(ReadAll(name_)[38], 2);  // and counted as a commit
}

// A freed page takes the freed mark as its change counter in the file, shared or held
// alone, freed by a commit (side by side with others or on its own) or at once; nothing
// else of any page changes, and the maps hold it free. Read back, it carries the mark.
TEST_F(DiskPageManager, AFreedPageCarriesTheFreedMarkInTheFile) {
  struct TCase {
    bool shared;
    bool byCommit;
  };
  const std::vector<Integer> freedPages = {3, 4, 5, 7};  // a run of three and one alone
  for (const TCase c : {TCase{true, true}, TCase{true, false}, TCase{false, true}, TCase{false, false}}) {
    SCOPED_TRACE(std::string(c.shared ? "shared" : "alone") + (c.byCommit ? ", by a commit" : ", at once"));
    CreateWithPages(8, {}, 1024);
    auto pages = [&](TABSDiskPageManager& pm) {
      std::vector<std::vector<Byte>> images;
      for (Integer no = 2; no <= 9; ++no) {
        images.emplace_back(1024);
        pm.ReadPagePart(images.back().data(), no, 1024, 0);
      }
      return images;
    };
    std::vector<std::vector<Byte>> before;
    {
      TABSDiskPageManager pm;
      bool multiUser = c.shared, needsRepair = false, readOnly = false;
      pm.OpenDatabaseFile(name_, {}, multiUser, false, needsRepair, readOnly);
      ASSERT_EQ(multiUser, c.shared);
      before = pages(pm);
      if (c.byCommit) {
        for (Integer no : freedPages) pm.FreePageOnCommit(0, no);
        pm.CommitSessionPages(0);
      } else {
        for (Integer no : freedPages) pm.FreePage(no);
      }
      for (Integer no : freedPages) EXPECT_FALSE(pm.GetFreeSpaceManager()->IsPageUsed(no));
      TABSPage freed(&pm), used(&pm);
      freed.PageNo = 4;
      used.PageNo = 6;
      ASSERT_TRUE(pm.ReadPage(&freed));
      ASSERT_TRUE(pm.ReadPage(&used));
      EXPECT_EQ(freed.GetChangeCounter(), PageCounterFreed);
      EXPECT_NE(used.GetChangeCounter(), PageCounterFreed);
    }
    TABSDiskPageManager pm;
    Open(pm);
    std::vector<std::vector<Byte>> after = pages(pm);
    for (Integer no = 2; no <= 9; ++no) {
      std::vector<Byte>& expected = before[static_cast<std::size_t>(no - 2)];
      const Byte mark[4] = {0xFF, 0xFF, 0xFF, 0x7F};  // PageCounterFreed, little-endian
      EXPECT_NE(std::memcmp(&expected[4], mark, 4), 0);
      if (std::find(freedPages.begin(), freedPages.end(), no) != freedPages.end())
        std::memcpy(&expected[4], mark, 4);
      EXPECT_EQ(after[static_cast<std::size_t>(no - 2)], expected) << "page " << no;
    }
    pm.CloseDatabaseFile();
    DeleteFile(name_);
  }
}

// A commit that frees the last pages of the file cuts them off only once its journal is
// ended, so that undoing a commit never has to grow the file again (on a disk that may have
// filled up meanwhile).
TEST_F(DiskPageManager, ACommitCutsAFreeTailOnlyAfterItsJournalHasEnded) {
  CreateWithPages(40);
  const std::size_t before = ReadAll(name_).size();
  TABSDiskPageManager pm;
  Open(pm);
  for (Integer no = 20; no <= 41; ++no) pm.FreePageOnCommit(0, no);
  TFileCallLog log;
  {
    TInstalledFaults installed(&log);
    pm.CommitSessionPages(0);
  }
  // The journal ends emptied.
  const std::size_t ended = log.Find("resize a.dat.undo");
  const std::size_t cut = log.Find("resize a.dat");
  ASSERT_LT(ended, log.calls.size());
  EXPECT_LT(ended, cut) << "the file was cut while the journal could still be replayed";
  pm.CloseDatabaseFile();
  EXPECT_LT(ReadAll(name_).size(), before);
}

// A commit refused by its checks (a page of the session still in use) changes nothing and
// keeps the session's changes for the commit after the release.
TEST_F(DiskPageManager, ACommitRefusedByItsChecksKeepsTheSessionsPages) {
  CreateWithPages(2);
  TABSDiskPageManager pm;
  Open(pm);
  TABSPage* page = pm.AddNewPage(0, ptTableRecord);
  std::memset(page->GetData(), 0x77, page->GetDataSize());
  const Integer no = page->PageNo;
  EXPECT_EQ(CodeOf([&] { pm.CommitSessionPages(0); }), 20086);
  EXPECT_EQ(pm.GetSessionPageCount(0), 1);
  // No journal, or the empty one that taking the page made sure of.
  const AnsiString journal = TABSRollbackJournal::JournalName(name_);
  EXPECT_TRUE(!FileExists(journal) || ReadAll(journal).empty());
  pm.ReleasePage(page);
  pm.CommitSessionPages(0);
  Byte data[4];
  pm.ReadPagePart(data, no, 4, ABSPageHeaderSize);
  EXPECT_EQ(data[0], 0x77);
}

TEST_F(DiskPageManager, AnInterruptedCommitOrOldVersionNeedsRepair) {
  CreateWithPages(1);
  const std::vector<Byte> good = ReadAll(name_);
  struct Case {
    Integer offset;
    Byte value;
    bool repair;
  } cases[] = {{42, 2, false}, {42, 1, true}, {25, 0x40, true} /* version 2.5-ish */};
  for (const Case& c : cases) {
    std::vector<Byte> bytes = good;
    if (c.offset == 25) {
      const double old = 2.5;
      std::memcpy(&bytes[18], &old, 8);
    } else {
      bytes[static_cast<std::size_t>(c.offset)] = c.value;
    }
    WriteAll(name_, bytes);
    TABSDiskPageManager pm;
    bool multiUser = false, needsRepair = false, readOnly = false;
    pm.OpenDatabaseFile(name_, {}, multiUser, false, needsRepair, readOnly);
    EXPECT_EQ(needsRepair, c.repair) << c.offset;
  }
}

TEST_F(DiskPageManager, DamagedFilesRaiseTheirErrorOnOpen) {
  CreateWithPages(2);
  const std::vector<Byte> good = ReadAll(name_);
  struct Case {
    const char* what;
    std::function<void(std::vector<Byte>&)> damage;
    Integer code;
  } cases[] = {
      {"empty", [](std::vector<Byte>& b) { b.clear(); }, 10470},
      {"foreign", [](std::vector<Byte>& b) { b.assign(5000, 'x'); }, 10470},
      {"signature", [](std::vector<Byte>& b) { b[3] = 'Q'; }, 10470},
      {"cut in the header", [](std::vector<Byte>& b) { b.resize(50); }, 20237},
      {"cut in the crypto block", [](std::vector<Byte>& b) { b.resize(200); }, 20237},
      {"cut in the pages", [](std::vector<Byte>& b) { b.resize(380 + 4096 + 10); }, 20237},
      {"page count", [](std::vector<Byte>& b) { b[30] = 9; }, 20237},
      {"negative page count", [](std::vector<Byte>& b) { b[33] = 0x80; }, 20237},
      {"last used page", [](std::vector<Byte>& b) { b[34] = 6; }, 20237},
      {"page size", [](std::vector<Byte>& b) { b[26] = 0, b[27] = 0; }, 20237},
      {"crypto block size", [](std::vector<Byte>& b) { b[76] = 0; }, 20237},
      {"lock block size", [](std::vector<Byte>& b) { b[356] = 2; }, 20237},
  };
  for (const Case& c : cases) {
    std::vector<Byte> bytes = good;
    c.damage(bytes);
    WriteAll(name_, bytes);
    TABSDiskPageManager pm;
    EXPECT_EQ(CodeOf([&] { Open(pm); }), c.code) << c.what;
    pm.CloseDatabaseFile();
    EXPECT_EQ(ReadAll(name_), bytes) << c.what;  // a damaged file is never written
  }
}

// The wrong signature is shown as the header's bytes up to their first zero byte: past the
// 16 signature bytes when they hold none, and never past the 76 bytes of the header.
TEST_F(DiskPageManager, TheSignatureErrorShowsTheHeaderUpToItsFirstZeroByte) {
  CreateWithPages(1);
  const std::vector<Byte> good = ReadAll(name_);
  struct Case {
    const char* what;
    std::function<void(std::vector<Byte>&)> damage;
    std::string found;
  } cases[] = {
      {"zero inside", [](std::vector<Byte>& b) { std::memcpy(b.data(), "HELLO\0", 6); }, "HELLO"},
      {"one letter off", [](std::vector<Byte>& b) { b[15] = 'X'; }, "RIR0IZUROZIVIVIXL"},
      {"no zero at all", [](std::vector<Byte>& b) { b.assign(100, 'A'); }, std::string(76, 'A')},
      {"shorter than a header", [](std::vector<Byte>& b) { b.assign(10, 'z'); }, std::string(10, 'z')},
  };
  for (const Case& c : cases) {
    std::vector<Byte> bytes = good;
    c.damage(bytes);
    WriteAll(name_, bytes);
    TABSDiskPageManager pm;
    try {
      Open(pm);
      ADD_FAILURE() << c.what;
    } catch (const EABSException& e) {
      EXPECT_EQ(e.NativeError, 10470) << c.what;
      EXPECT_NE(std::string(e.Message).find("Found signature: '" + c.found + "', expected: 'RIR0IZUROZIVIVID'"),
                std::string::npos)
          << c.what << ": " << e.Message;
    }
  }
}

// A close that fails leaves the page manager closed, free to create or open a file again.
TEST_F(DiskPageManager, AFailedCloseLeavesThePageManagerClosed) {
  CreateWithPages(1);
  InstallClock(std::make_unique<TCountingClock>());  // the reopen tries pause through the clock
  struct Restore {
    ~Restore() { InstallClock(nullptr); }
  } restore;
  TABSDiskPageManager pm;
  Open(pm);
  // The handle goes behind the page manager's back and the file with it: neither the close
  // nor a reopen can succeed.
  THandle handle = INVALID_HANDLE_VALUE;
  for (THandle fd = 0; fd < 1024 && handle == INVALID_HANDLE_VALUE; ++fd) {
    char link[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
    if (n > 0 && std::string(link, static_cast<std::size_t>(n)) == name_) handle = fd;
  }
  ASSERT_NE(handle, INVALID_HANDLE_VALUE);
  FileClose(handle);
  DeleteFile(name_);
  pm.CloseDatabaseFile();
  EXPECT_FALSE(pm.IsOpened());
  EXPECT_EQ(CodeOf([&] { pm.CreateDatabaseFile(name_, {}, 8, 4096); }), 0);
}

TEST_F(DiskPageManager, RandomDamageNeverCrashes) {
  CreateWithPages(3, {"pw", 0}, 512);
  const std::vector<Byte> good = ReadAll(name_);
  std::mt19937 rng(19);
  for (int round = 0; round < 300; ++round) {
    std::vector<Byte> bytes = good;
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int i = 0; i < flips; ++i) bytes[rng() % (round % 2 ? 400 : bytes.size())] ^= static_cast<Byte>(1 + rng() % 255);
    if (round % 7 == 0) bytes.resize(rng() % bytes.size());
    WriteAll(name_, bytes);
    TABSDiskPageManager pm;
    try {
      Open(pm, {"pw", 0});
      for (Integer i = 0; i < 7; ++i) {
        try {
          pm.ReleasePage(pm.GetPage(0, i, false, ptAny));
        } catch (const EABSException&) {
        }
      }
    } catch (const EABSException&) {
    }
  }
}

TEST_F(DiskPageManager, ObjectIdsPersistAndReadOnlyFilesNeverRepeatThem) {
  {
    TABSDiskPageManager pm;
    pm.CreateDatabaseFile(name_, {}, 8, 4096);
    EXPECT_EQ(pm.NextObjectID(), 1);
    EXPECT_EQ(pm.NextObjectID(), 2);
  }
  ASSERT_EQ(FileSetAttr(name_, faReadOnly), 0);
  TABSDiskPageManager pm;
  bool multiUser = true, needsRepair = false, readOnly = false;
  pm.OpenDatabaseFile(name_, {}, multiUser, false, needsRepair, readOnly);
  EXPECT_TRUE(readOnly);
  EXPECT_FALSE(multiUser);
  const Integer a = pm.NextObjectID(), b = pm.NextObjectID();
  EXPECT_GE(a, 3);
  EXPECT_LT(a, 3 + 10000);
  EXPECT_GT(b, a);
  EXPECT_EQ(ReadAll(name_)[376], 2);
}

// Readers of a read-only file store no ids: each process starts at its own random distance
// above the stored id, also when nothing has drawn from the program's random sequence yet.
TEST_F(DiskPageManager, ReadOnlyReadersStartTheirIdsAtDifferentDistances) {
  {
    TABSDiskPageManager pm;
    pm.CreateDatabaseFile(name_, {}, 8, 4096);
  }
  ASSERT_EQ(FileSetAttr(name_, faReadOnly), 0);
  std::vector<Integer> firsts;
  for (int reader = 0; reader < 8; ++reader) {
    RandSeed = 0;  // the sequence of a process that has drawn nothing yet
    TABSDiskPageManager pm;
    bool multiUser = true, needsRepair = false, readOnly = false;
    pm.OpenDatabaseFile(name_, {}, multiUser, false, needsRepair, readOnly);
    ASSERT_TRUE(readOnly);
    firsts.push_back(pm.NextObjectID());
    EXPECT_GE(firsts.back(), 1);
    EXPECT_LT(firsts.back(), 1 + 10000);
  }
  EXPECT_GT(std::count(firsts.begin(), firsts.end(), firsts.front()), 0);
  EXPECT_LT(std::count(firsts.begin(), firsts.end(), firsts.front()), 8) << "every reader started at " << firsts.front();
}

TEST_F(DiskPageManager, AHeldHeaderLockIsWaitedForThroughTheClock) {
  CreateWithPages(1);
  auto clock = std::make_unique<TCountingClock>();
  TCountingClock* c = clock.get();
  InstallClock(std::move(clock));
  TABSDiskPageManager holder, waiter;
  Open(holder);
  ASSERT_TRUE(holder.LockHeader());
  EXPECT_EQ(CodeOf([&] { Open(waiter); }), 20230);
  EXPECT_EQ(c->sleeps, 4500);
  EXPECT_EQ(c->now, 4500u * 20);
  waiter.CloseDatabaseFile();
  holder.UnlockHeader();
  Open(waiter);
  EXPECT_EQ(c->sleeps, 4500);
  InstallClock(nullptr);
}

}  // namespace
