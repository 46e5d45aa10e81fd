// Internal files written straight in the database file: sizes as stored and as loaded,
// reads and writes across pages, the end of the file, and lock bytes spanning pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "dbengine/storage/database_file.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/internal_direct_file.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/files.h"

namespace {

class DirectFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-idf-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
    pm_.CreateDatabaseFile(name_, {"pw", 0}, 8, 4096);
    pm_.CloseDatabaseFile();
    bool multiUser = true, repair = false, readOnly = false;
    pm_.OpenDatabaseFile(name_, {"pw", 0}, multiUser, false, repair, readOnly);
  }
  void TearDown() override {
    pm_.CloseDatabaseFile();
    DeleteFile(name_);
    RemoveDir(dir_);
  }
  // Creates a file of size bytes, commits it and reopens it by its start page.
  void Make(TABSInternalDBDirectAccessFile& f, Integer size) {
    f.Create(size);
    pm_.CommitSessionPages(SystemSessionID);
    const Integer start = f.GetStartPage();
    f.Open(start);
  }
  std::string dir_, name_;
  TABSDiskPageManager pm_;
};

TEST_F(DirectFile, SizesAsStoredAndAsLoaded) {
  TABSInternalDBDirectAccessFile small(&pm_, ptActiveSessionList);
  Make(small, 500);
  EXPECT_EQ(small.GetSize(), 500);
  EXPECT_EQ(small.GetLoadedSize(), 4046);  // one page's capacity
  Byte six[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(CodeOf([&] { small.DirectWriteBuffer(six, 6, 495); }), 20158);
  EXPECT_EQ(CodeOf([&] { small.DirectWriteBuffer(six, 5, 495); }), 0);
  EXPECT_EQ(CodeOf([&] { small.Create(10); }), 20157);
  TABSInternalDBDirectAccessFile closed(&pm_, ptActiveSessionList);
  EXPECT_EQ(CodeOf([&] { closed.GetSize(); }), 20156);
}

TEST_F(DirectFile, BytesCrossPagesPlainAndLocksSpanThem) {
  TABSInternalDBDirectAccessFile f(&pm_, ptActiveSessionList);
  Make(f, 9000);
  std::vector<Byte> data(3000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<Byte>(i % 253 + 1);
  f.DirectWriteBuffer(data.data(), 3000, 3000);  // spans pages 0 and 1 of the chain
  std::vector<Byte> back(3000);
  f.DirectReadBuffer(back.data(), 3000, 3000);
  EXPECT_EQ(back, data);
  // Never encrypted, even in an encrypted database: the bytes are in the file as written.
  Integer page, offset;
  f.Seek(3000, page, offset);
  Byte raw = 0;
  pm_.ReadPagePart(&raw, page, 1, offset);
  EXPECT_EQ(raw, data[0]);
  EXPECT_EQ(CodeOf([&] { f.Seek(9001, page, offset); }), 20159);
  TABSDatabaseFile other;
  other.OpenFile(name_, 1, 1);
  Integer lastPage, lastOffset;
  f.Seek(5999, lastPage, lastOffset);
  ASSERT_TRUE(other.LockByte(1, pm_.PageOffset(lastPage) + lastOffset));
  EXPECT_TRUE(f.IsRegionLocked(3000, 3000));   // its very last byte
  EXPECT_FALSE(f.IsRegionLocked(3000, 2999));
  EXPECT_TRUE(f.IsByteLocked(5999));
  EXPECT_FALSE(f.LockByte(5999));
  EXPECT_TRUE(f.LockFile());
  EXPECT_FALSE(other.LockByte(1, pm_.PageOffset(f.GetStartPage())));
  EXPECT_TRUE(f.UnlockFile());
}

// A second process that opened the database before the file was made (its idea of the page
// count is older than the file) loads and deletes the whole chain as it is stored now.
TEST_F(DirectFile, ASecondProcessSeesTheWholeChainAddedAfterItOpened) {
  TABSDiskPageManager other;
  bool multiUser = true, repair = false, readOnly = false;
  other.OpenDatabaseFile(name_, {"pw", 0}, multiUser, false, repair, readOnly);
  TABSInternalDBDirectAccessFile f(&pm_, ptActiveSessionList);
  Make(f, 9000);  // three pages
  std::vector<Byte> tail(100);
  for (std::size_t i = 0; i < tail.size(); ++i) tail[i] = static_cast<Byte>(i + 1);
  f.DirectWriteBuffer(tail.data(), 100, 8900);

  TABSInternalDBDirectAccessFile g(&other, ptActiveSessionList);
  g.Open(f.GetStartPage());
  EXPECT_EQ(g.GetLoadedSize(), 9000);
  std::vector<Byte> back(100);
  EXPECT_EQ(CodeOf([&] { g.DirectReadBuffer(back.data(), 100, 8900); }), 0);
  EXPECT_EQ(back, tail);
  EXPECT_TRUE(g.LockByte(8999));
  EXPECT_TRUE(f.IsByteLocked(8999));
  EXPECT_TRUE(g.UnlockByte(8999));

  std::vector<Integer> chain;
  for (const Integer position : {0, 4046, 8999}) {
    Integer page, offset;
    f.Seek(position, page, offset);
    chain.push_back(page);
  }
  g.Delete(-1);
  other.CommitSessionPages(SystemSessionID);
  for (const Integer page : chain) EXPECT_FALSE(other.GetFreeSpaceManager()->IsPageUsed(page)) << page;
  other.CloseDatabaseFile();
}

// A damaged chain whose last page points back to the first: loading and deleting end.
TEST_F(DirectFile, AChainThatLoopsBackEnds) {
  TABSInternalDBDirectAccessFile f(&pm_, ptActiveSessionList);
  Make(f, 9000);
  Integer last, offset;
  f.Seek(8999, last, offset);
  const Integer start = f.GetStartPage();
  pm_.WritePagePart(&start, last, 4, 10);
  f.Open(start);
  EXPECT_EQ(f.GetLoadedSize(), 9000);
  f.Delete(-1);
  pm_.CommitSessionPages(SystemSessionID);
  EXPECT_FALSE(pm_.GetFreeSpaceManager()->IsPageUsed(start));
  EXPECT_FALSE(pm_.GetFreeSpaceManager()->IsPageUsed(last));
}

}  // namespace
