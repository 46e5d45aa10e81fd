// Free-space maps: where the map pages sit, the bytes of a new file's maps, growth steps,
// reuse of freed pages and cutting a free tail, checked against a model of the used pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/file_faults.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/files.h"

namespace {

std::vector<Byte> FileBytes(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::vector<Byte>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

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

// Every main header written to the file, as page count and last used page: a crash right
// after any of them must leave a header that opens (the last used page below the count).
class THeaderWrites final : public TABSFileFaults {
 public:
  bool Allow(TABSFileCall& call) override {
    if (call.Operation == TABSFileOperation::Write && call.Position == 0 && call.Count >= 38) {
      Integer count = 0, last = 0;
      std::memcpy(&count, static_cast<const Byte*>(call.Data) + 30, 4);
      std::memcpy(&last, static_cast<const Byte*>(call.Data) + 34, 4);
      Headers.push_back({count, last});
    }
    return true;
  }
  std::vector<std::pair<Integer, Integer>> Headers;  // page count, last used page
};

// Frees that cut a free tail off the file, one page at a time and as the pages a change
// held for one commit did not use: every header on the way names a last used page inside
// the file it describes, and the file ends up at its header's size.
TEST_F(FreeSpace, EveryHeaderACutWritesOpens) {
  struct TCase {
    const char* name;
    std::function<void(TABSDiskPageManager&, std::vector<Integer>&)> free;
  };
  const TCase cases[] = {
      {"one page at a time from the end",
       [](TABSDiskPageManager& pm, std::vector<Integer>& used) {
         while (used.size() > 3) {
           pm.FreePage(used.back());
           used.pop_back();
         }
       }},
      {"the rest of a page run",
       [this](TABSDiskPageManager& pm, std::vector<Integer>& used) {
         // 8 + 16 + 32 + 64 + 128 pages, then one of a run of 256.
         pm.BeginPageRuns();
         for (int i = 0; i < 249; ++i) used.push_back(Allocate(pm));
         pm.EndPageRuns();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteFile(name_);
    TABSDiskPageManager pm;
    pm.CreateDatabaseFile(name_, {}, 8, 512);
    std::vector<Integer> used;
    for (int i = 0; i < 400; ++i) used.push_back(Allocate(pm));
    // Runs grow to their longest, and the last one is mostly left over.
    pm.BeginPageRuns();
    for (int i = 0; i < 1000; ++i) used.push_back(Allocate(pm));
    pm.EndPageRuns();
    while (used.size() > 30) {
      pm.FreePage(used.back());
      used.pop_back();
    }
    THeaderWrites headers;
    InstallFileFaults(&headers);
    c.free(pm, used);
    InstallFileFaults(nullptr);
    ASSERT_FALSE(headers.Headers.empty());
    Integer largest = 0;
    for (const auto& [count, last] : headers.Headers) {
      largest = std::max(largest, count);
      EXPECT_LT(last, count);
      EXPECT_GE(last, -1);
    }
    EXPECT_LT(headers.Headers.back().first, largest);  // the file was cut
    EXPECT_EQ(pm.GetFile().GetSize(), 380 + Int64{pm.GetHeaderPageCount()} * 512);
  }
}

// Pages handed out from runs are the free pages the maps hold, each once and never a map
// page; the pages of a run not handed out are free again afterwards, and the file keeps no
// more than a growth step of free tail.
TEST_F(FreeSpace, PageRunsHandOutFreePagesAndGiveBackTheRest) {
  std::mt19937 rng(11);
  std::set<Integer> used;
  {
    TABSDiskPageManager pm;
    pm.CreateDatabaseFile(name_, {}, 3, 256);  // small maps: runs cross PFS and EAM pages
  }
  for (int round = 0; round < 6; ++round) {
    TABSDiskPageManager pm;
    bool multiUser = round % 2 == 1, repair = false, readOnly = false;
    pm.OpenDatabaseFile(name_, {}, multiUser, false, repair, readOnly);
    const TABSDatabaseFreeSpaceManager& fsm = *pm.GetFreeSpaceManager();
    // Holes below the end, for the runs to fill first.
    for (int i = 0; i < 40 && used.size() > 10; ++i) {
      auto it = used.begin();
      std::advance(it, rng() % used.size());
      pm.FreePage(*it);
      used.erase(it);
    }
    pm.BeginPageRuns();
    const int take = static_cast<int>(rng() % 700);
    for (int i = 0; i < take; ++i) {
      const Integer p = Allocate(pm);
      ASSERT_FALSE(fsm.IsSystemPage(p)) << p;
      ASSERT_TRUE(used.insert(p).second) << p;
      ASSERT_LT(p, pm.GetHeaderPageCount());
    }
    pm.EndPageRuns();
    // The maps hold exactly the pages handed out, before and in the runs, as used.
    for (Integer p = 0; p < pm.GetHeaderPageCount(); ++p) {
      if (fsm.IsSystemPage(p)) continue;
      ASSERT_EQ(pm.GetFreeSpaceManager()->IsPageUsed(p), used.count(p) == 1) << p;
    }
    ASSERT_EQ(pm.GetLastUsedPage(), used.empty() ? -1 : *used.rbegin());
    EXPECT_LT(pm.GetHeaderPageCount() - pm.GetLastUsedPage() - 1, fsm.GrowthStep());
    ASSERT_EQ(pm.GetFile().GetSize(), 380 + Int64{pm.GetHeaderPageCount()} * 256);
  }
}

// A page the file does not hold is refused before anything is written: neither its freed
// mark nor a map nor the header reaches the file, and the file keeps its size, whether the
// page is freed at once or at a commit.
TEST_F(FreeSpace, FreeingAPageOutsideTheFileChangesNothing) {
  struct TCase {
    const char* name;
    std::function<void(TABSDiskPageManager&, Integer)> free;
    bool negative;  // also page -1
  };
  const TCase cases[] = {
      {"at once", [](TABSDiskPageManager& pm, Integer p) { pm.FreePage(p); }, true},
      {"at a commit",
       [](TABSDiskPageManager& pm, Integer p) {
         pm.FreePageOnCommit(SystemSessionID, p);
         pm.CommitSessionPages(SystemSessionID);
       },
       false},
  };
  for (const bool multiUser : {false, true})
    for (const TCase& c : cases) {
      DeleteFile(name_);
      {
        TABSDiskPageManager pm;
        pm.CreateDatabaseFile(name_, {}, 8, 512);
        for (int i = 0; i < 10; ++i) Allocate(pm);
      }
      TABSDiskPageManager pm;
      bool mu = multiUser, repair = false, readOnly = false;
      pm.OpenDatabaseFile(name_, {}, mu, false, repair, readOnly);
      const Integer count = pm.GetHeaderPageCount();
      for (const Integer p : {Integer{-1}, count, Integer{100000}}) {
        if (p < 0 && !c.negative) continue;
        SCOPED_TRACE(std::string(c.name) + (multiUser ? ", multi-user, page " : ", single-user, page ") +
                     std::to_string(p));
        const std::vector<Byte> before = FileBytes(name_);
        EXPECT_EQ(CodeOf([&] { c.free(pm, p); }), 30430);
        EXPECT_EQ(pm.GetFile().GetSize(), static_cast<Int64>(before.size()));
        EXPECT_TRUE(FileBytes(name_) == before);
        EXPECT_EQ(pm.GetHeaderPageCount(), count);
      }
      // The file still frees and hands out its own pages.
      const Integer last = pm.GetLastUsedPage();
      pm.FreePage(last);
      EXPECT_EQ(Allocate(pm), last);
    }
}

}  // namespace
