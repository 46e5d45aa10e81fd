// Free-space maps: where the map pages sit, the bytes of a new file's maps, growth steps,
// reuse of freed pages and cutting a free tail, checked against a model of the used pages.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <set>
#include <vector>

#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/files.h"

namespace {

class FreeSpace : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-fsm-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/a.dat";
  }
  void TearDown() override {
    DeleteFile(name_);
    RemoveDir(dir_);
  }
  Integer Allocate(TABSDiskPageManager& pm) {
    TABSPage page(&pm);
    pm.AllocatePage(&page);
    return page.PageNo;
  }
  std::string dir_, name_;
};

TEST_F(FreeSpace, MapPagesSitWhereTheirCoverageStarts) {
  TABSDiskPageManager pm;
  pm.CreateDatabaseFile(name_, {}, 8, 4096);
  const TABSDatabaseFreeSpaceManager& fsm = *pm.GetFreeSpaceManager();
  for (Integer p : {0, 1, 32448, 64896, 129792, 129793}) EXPECT_TRUE(fsm.IsSystemPage(p)) << p;
  for (Integer p : {2, 32449, 129794, 129791}) EXPECT_FALSE(fsm.IsSystemPage(p)) << p;
}

// The page fetch's check keeps the last stretch free of map pages: asked in any order (up,
// down, jumping between stretches, and at each map page's neighbours), it refuses exactly
// the map pages.
TEST_F(FreeSpace, TheFetchCheckRefusesExactlyTheMapPages) {
  TABSDiskPageManager pm;
  pm.CreateDatabaseFile(name_, {}, 8, 512);  // P = 3776, M = 15104: each EAM page moves to j x M + 1
  const TABSDatabaseFreeSpaceManager& fsm = *pm.GetFreeSpaceManager();
  std::vector<Integer> order;
  for (Integer p = 0; p < 35000; ++p) order.push_back(p);
  for (Integer p = 35000; p-- > 0;) order.push_back(p);
  for (Integer k = 0; k < 10; ++k)
    for (Integer p : {k * 15104 + 1, k * 3776 + 2, k * 15104 + 2, k * 3776 - 1, k * 3776, k * 15104}) order.push_back(p);
  std::mt19937 random(7);
  for (Integer i = 0; i < 20000; ++i) order.push_back(static_cast<Integer>(random() % 200000));
  for (Integer p : order) {
    const bool refused = CodeOf([&] { fsm.CheckNotSystemPage(p); }) == 30434;
    ASSERT_EQ(refused, p >= 0 && fsm.IsSystemPage(p)) << p;
  }
}

TEST_F(FreeSpace, TheFirstAllocationLaysOutTheMaps) {
  TABSDiskPageManager pm;
  pm.CreateDatabaseFile(name_, {}, 8, 512);
  EXPECT_EQ(Allocate(pm), 2);
  EXPECT_EQ(pm.GetFile().GetSize(), 380 + 6 * 512);
  EXPECT_EQ(pm.GetHeaderPageCount(), 6);
  EXPECT_EQ(pm.GetLastUsedPage(), 2);
  Byte pfs[512], eam[512];
  pm.ReadPagePart(pfs, 0, 512, 0);
  pm.ReadPagePart(eam, 1, 512, 0);
  EXPECT_EQ(pfs[8], ptPFS);
  EXPECT_EQ(eam[8], ptEAM);
  EXPECT_EQ(pfs[40], 0x07);  // pages 0, 1 and 2 used
  EXPECT_EQ(pfs[41], 0);
  EXPECT_EQ(eam[40], 0x01);  // extent 0 has free pages
  for (Integer p = 3; p < 6; ++p) EXPECT_EQ(Allocate(pm), p);
  // Nothing free below N: the next step is max(6 div 10, 8) pages.
  EXPECT_EQ(Allocate(pm), 6);
  EXPECT_EQ(pm.GetHeaderPageCount(), 14);
  pm.ReadPagePart(pfs, 0, 512, 0);
  pm.ReadPagePart(eam, 1, 512, 0);
  EXPECT_EQ(pfs[40], 0x7F);
  EXPECT_EQ(eam[40], 0x01);
  EXPECT_EQ(Allocate(pm), 7);
  pm.ReadPagePart(eam, 1, 512, 0);
  EXPECT_EQ(eam[40], 0x03);  // extent 0 full; extent 1 never evaluated
  EXPECT_EQ(CodeOf([&] { pm.GetFreeSpaceManager()->CheckNotSystemPage(1); }), 30434);
  pm.FreePage(5);
  EXPECT_EQ(CodeOf([&] { pm.FreePage(5); }), 30427);
  EXPECT_EQ(Allocate(pm), 5);  // reused before the file grows
}

TEST_F(FreeSpace, AllocationsAndFreesMatchAModelAcrossReopens) {
  std::mt19937 rng(7);
  std::set<Integer> used;
  {
    TABSDiskPageManager pm;
    pm.CreateDatabaseFile(name_, {}, 3, 256);  // small maps: several PFS and EAM pages
  }
  for (int session = 0; session < 4; ++session) {
    TABSDiskPageManager pm;
    bool multiUser = true, repair = false, readOnly = false;
    pm.OpenDatabaseFile(name_, {}, multiUser, false, repair, readOnly);
    const TABSDatabaseFreeSpaceManager& fsm = *pm.GetFreeSpaceManager();
    for (int step = 0; step < 1500; ++step) {
      if (used.empty() || rng() % 3 != 0) {
        const Integer p = Allocate(pm);
        ASSERT_FALSE(fsm.IsSystemPage(p)) << p;
        ASSERT_TRUE(used.insert(p).second) << p;
        ASSERT_LT(p, pm.GetHeaderPageCount());
      } else {
        auto it = used.begin();
        std::advance(it, rng() % used.size());
        pm.FreePage(*it);
        used.erase(it);
      }
      ASSERT_EQ(pm.GetLastUsedPage(), used.empty() ? -1 : *used.rbegin());
      ASSERT_EQ(pm.GetFile().GetSize(), 380 + Int64{pm.GetHeaderPageCount()} * 256);
    }
    // A free tail of at least one growth step is cut off.
    EXPECT_LT(pm.GetHeaderPageCount() - pm.GetLastUsedPage() - 1, fsm.GrowthStep());
    // Empty the file in the later rounds, to see it shrink and grow again.
    if (session >= 2)
      while (used.size() > 5) {
        pm.FreePage(*used.rbegin());
        used.erase(std::prev(used.end()));
      }
  }
}

}  // namespace
