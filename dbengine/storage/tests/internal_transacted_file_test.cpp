// Internal files read and written whole through a session: the page boundary after the
// internal header, compression, shrinking and growing the chain, damage and reopening.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <numeric>
#include <vector>

#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/internal_transacted_file.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/files.h"

namespace {

class TransactedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-itf-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
    pm_.CreateDatabaseFile(name_, {}, 8, 4096);
  }
  void TearDown() override {
    pm_.CloseDatabaseFile();
    DeleteFile(name_);
    RemoveDir(dir_);
  }
  static std::vector<Byte> Bytes(Integer n) {
    std::vector<Byte> v(static_cast<std::size_t>(n));
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<Byte>(i * 7 + i / 251);
    return v;
  }
  // Pages of the chain from the start page.
  Integer ChainLength(TABSInternalDBTransactedAccessFile& f) {
    Integer n = 0;
    for (Integer no = f.GetStartPage(); no != -1; ++n) {
      TABSPage* p = pm_.GetPage(0, no, true, ptTableMetaData);
      no = p->GetNextPageNo();
      pm_.ReleasePage(p);
    }
    return n;
  }
  std::string dir_, name_;
  TABSDiskPageManager pm_;
};

TEST_F(TransactedFile, TheInternalHeaderShiftsBytesAcrossPages) {
  TABSInternalDBTransactedAccessFile f(&pm_, ptTableMetaData);
  f.Create(0);
  for (Integer size : {4046, 4047, 0, 9000, 100}) {
    const std::vector<Byte> data = Bytes(size);
    f.WriteFile(0, data.data(), 0, 0, size);
    EXPECT_EQ(ChainLength(f), size <= 4046 ? 1 : size <= 4046 + 4056 ? 2 : 3) << size;
    std::vector<Byte> back(data.size());
    f.ReadFile(0, back.data(), true, size);
    EXPECT_EQ(back, data) << size;
    if (size == 4047) {
      TABSPage* second = pm_.GetPage(0, f.GetNthPage(0, 1), true, ptTableMetaData);
      EXPECT_EQ(second->GetData()[0], data[4046]);
      EXPECT_EQ(second->GetNextPageNo(), -1);
      pm_.ReleasePage(second);
    }
  }
  EXPECT_EQ(CodeOf([&] { f.Create(0); }), 30383);
  EXPECT_EQ(CodeOf([&] { f.GetNthPage(0, 1); }), 20300);
  TABSInternalDBTransactedAccessFile closed(&pm_, ptTableMetaData);
  EXPECT_EQ(CodeOf([&] { closed.GetSize(0, true); }), 30389);
}

TEST_F(TransactedFile, CompressedFilesKeepBothSizesAndSurviveACommit) {
  Integer start;
  const std::vector<Byte> data(10000, 'a');
  {
    TABSInternalDBTransactedAccessFile f(&pm_, ptTableMetaData);
    f.Create(0);
    f.WriteFile(0, data.data(), 1, 1, 10000);
    const auto info = f.GetSize(0, true);
    EXPECT_EQ(info.Algorithm, 1);
    EXPECT_EQ(info.UncompressedSize, 10000);
    EXPECT_LT(info.StoredSize, 1000);
    EXPECT_EQ(ChainLength(f), 1);
    std::vector<Byte> back(10001);
    EXPECT_EQ(CodeOf([&] { f.ReadFile(0, back.data(), true, 10001); }), 30387);
    start = f.GetStartPage();
    pm_.CommitSessionPages(0);
  }
  pm_.CloseDatabaseFile();
  TABSDiskPageManager pm;
  bool multiUser = false, repair = false, readOnly = false;
  pm.OpenDatabaseFile(name_, {}, multiUser, false, repair, readOnly);
  TABSInternalDBTransactedAccessFile f(&pm, ptTableMetaData);
  f.Open(start);
  std::vector<Byte> back(10000);
  f.ReadFile(0, back.data(), true, 10000);
  EXPECT_EQ(back, data);
  // Damaged compressed bytes are reported, never handed out.
  TABSPage* p = pm.GetPage(0, start, true, ptTableMetaData);
  for (Integer i = 10; i < 40; ++i) p->GetData()[i] ^= 0x5A;
  pm.ReleasePage(p);
  EXPECT_EQ(CodeOf([&] { f.ReadFile(0, back.data(), true, 10000); }), 20189);
}

TEST_F(TransactedFile, ShrinkingCutsTheChainAndAShortChainIsReported) {
  TABSInternalDBTransactedAccessFile f(&pm_, ptTableMetaData);
  f.Create(0);
  const std::vector<Byte> big = Bytes(3 * 4056);
  f.WriteFile(0, big.data(), 0, 0, 3 * 4056);
  EXPECT_EQ(ChainLength(f), 4);
  f.SetSize(0, 100, 0, 100);
  EXPECT_EQ(ChainLength(f), 1);
  f.WriteFile(0, big.data(), 0, 0, 5000);
  EXPECT_EQ(ChainLength(f), 2);
  // A header that claims more than the chain holds.
  TABSPage* first = pm_.GetPage(0, f.GetStartPage(), true, ptTableMetaData);
  first->SetNextPageNo(-1);
  first->Dirty = true;
  pm_.ReleasePage(first);
  std::vector<Byte> back(5000);
  try {
    f.ReadFile(0, back.data(), true, 5000);
    ADD_FAILURE();
  } catch (const EABSException& e) {
    EXPECT_EQ(e.NativeError, 30388);
    EXPECT_EQ(std::string(e.Message).substr(0, 87),
              "Cannot Read % bytes from internal file. FileSize=5000. ReadSize=4046, Count=5000 - Nati");
  }
  f.Reset(0);
  EXPECT_EQ(f.GetSize(0, true).StoredSize, 0);
  f.Delete(0, -1);
  EXPECT_FALSE(f.IsOpen());
}

// A write over a chain shorter than its header says (a page lost, or a stored size out of
// range so that nothing is added) fails where the chain ends: stopping there quietly would
// report the write done while its last bytes went nowhere.
TEST_F(TransactedFile, AWriteOverAChainShorterThanItsSizeFails) {
  const std::vector<Byte> big = Bytes(9000);
  const Integer kNegative = -5;
  struct TCase {
    const char* damage;
    Integer nextOfSecond;   // next-page field given to the second page (0: left)
    bool negativeSize;      // the header's stored size made negative
  };
  for (const TCase& c : {TCase{"third page cut off", -1, false}, TCase{"negative stored size", 0, true}}) {
    SCOPED_TRACE(c.damage);
    TABSInternalDBTransactedAccessFile f(&pm_, ptTableMetaData);
    f.Create(0);
    f.WriteFile(0, big.data(), 0, 0, c.negativeSize ? 5000 : 9000);
    if (c.nextOfSecond != 0) {
      TABSPage* second = pm_.GetPage(0, f.GetNthPage(0, 1), true, ptTableMetaData);
      second->SetNextPageNo(c.nextOfSecond);
      second->Dirty = true;
      pm_.ReleasePage(second);
    }
    if (c.negativeSize) {
      TABSPage* first = pm_.GetPage(0, f.GetStartPage(), true, ptTableMetaData);
      std::memcpy(first->GetData() + 1, &kNegative, 4);
      first->Dirty = true;
      pm_.ReleasePage(first);
    }
    ASSERT_EQ(ChainLength(f), 2);
    EXPECT_EQ(CodeOf([&] { f.WriteFile(0, big.data(), 0, 0, 9000); }), 20299);
    pm_.RollbackSessionPages(0);
  }
}

TEST_F(TransactedFile, OverwriteTakesOnlyAFileOfTheSameUncompressedSizeOnOnePage) {
  struct Case {
    Integer had;     // bytes written before
    Byte algorithm;  // of that write
    Integer count;   // bytes overwritten; -1 as many as the compressed bytes stored
    bool taken;
  };
  const Case cases[] = {
      {36, 0, 36, true},      {4046, 0, 4046, true}, {36, 0, 40, false},      {40, 0, 36, false},
      {4047, 0, 4047, false}, {0, 0, 0, false},      {1000, 1, 1000, false}, {1000, 1, -1, false},
  };
  for (const Case& c : cases) {
    TABSInternalDBTransactedAccessFile f(&pm_, ptTableMetaData);
    f.Create(0);
    const std::vector<Byte> before(static_cast<std::size_t>(c.had), 'a');
    f.WriteFile(0, before.data(), 1, c.algorithm, c.had);
    const auto info = f.GetSize(0, true);
    const Integer count = c.count == -1 ? info.StoredSize : c.count;
    std::vector<Byte> after = Bytes(count);
    EXPECT_EQ(f.Overwrite(0, after.data(), count), c.taken) << c.had << " " << count;
    const std::vector<Byte>& expected = c.taken ? after : before;
    std::vector<Byte> back(expected.size());
    f.ReadFile(0, back.data(), true, static_cast<Integer>(back.size()));
    EXPECT_EQ(back, expected) << c.had << " " << count;
    const auto now = f.GetSize(0, true);
    EXPECT_EQ(now.StoredSize, info.StoredSize);
    EXPECT_EQ(now.UncompressedSize, info.UncompressedSize);
    EXPECT_EQ(now.Algorithm, info.Algorithm);
    EXPECT_EQ(ChainLength(f), c.had <= 4046 ? 1 : 2);
    f.Delete(0, -1);
  }
}

}  // namespace
