#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <vector>

#include "dbengine/storage/tests/storage_test_support.h"
#include "dbengine/storage/tests/test_page_manager.h"

namespace {

using Bytes = std::vector<Byte>;

TEST(TABSPage, FreshHeaderIsByteExact) {
  TTestPageManager pm;
  TABSPage page(&pm);
  page.AllocBuffer();
  const Bytes header(page.GetBuffer(), page.GetBuffer() + 40);
  const Bytes golden = {0x41, 0x42, 0x53, 0x50, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0,
                        0,    0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(header, golden);
  EXPECT_EQ(page.GetDataSize(), 4056);
}

TEST(TABSPage, ChangeCounterWrapsBeforeTheReservedValues) {
  // The reserved values (0x7FFFFFFF: a freed page's marker) start again at 0 too.
  const std::pair<Integer, Integer> cases[] = {{0x7FFFFFFC, 0}, {0x7FFFFFFB, 0x7FFFFFFC}, {0, 1},
                                               {0x7FFFFFFD, 0}, {0x7FFFFFFE, 0}, {0x7FFFFFFF, 0}};
  for (const auto& [current, next] : cases) EXPECT_EQ(NextPageChangeCounter(current), next) << current;
}

TEST(TABSPage, SessionStampsGrowToTheSession) {
  TTestPageManager pm;
  TABSPage page(&pm);
  Integer stamp = 0;
  EXPECT_FALSE(page.GetSessionStamp(5, stamp));
  page.SetSessionStamp(5, 42);
  EXPECT_EQ(page.GetSessionStampCount(), 8);
  EXPECT_TRUE(page.GetSessionStamp(5, stamp));
  EXPECT_EQ(stamp, 42);
  EXPECT_FALSE(page.GetSessionStamp(4, stamp));
  EXPECT_FALSE(page.GetSessionStamp(-2, stamp));
}

TEST(TABSPage, ResizeCopiesABorrowedImage) {
  TTestPageManager pm(64);
  TABSPage page(&pm);
  EXPECT_EQ(CodeOf([&] { page.ResizeBuffer(80); }), 20038);
  Byte lender[64];
  std::memset(lender, 7, sizeof lender);
  page.BorrowBuffer(lender);
  EXPECT_EQ(CodeOf([&] { page.ResizeBuffer(63); }), 20039);
  page.ResizeBuffer(80);
  EXPECT_TRUE(page.OwnsBuffer);
  EXPECT_NE(page.GetBuffer(), lender);
  EXPECT_EQ(page.GetBuffer()[63], 7);
  page.GetBuffer()[0] = 1;
  EXPECT_EQ(lender[0], 7);
}

TEST(PageTypes, NamesAndChecks) {
  EXPECT_EQ(GetPageTypeName(ptTableIndex), "TableIndex Page");
  EXPECT_EQ(GetPageTypeName(ptUnknownPage), "Unknown Page");
  EXPECT_EQ(CodeOf([] { GetPageTypeName(13); }), 30382);
  EXPECT_EQ(CodeOf([] { CheckPageType(ptPFS, ptEAM, 30423); }), 30423);
  EXPECT_EQ(CodeOf([] { CheckPageType(ptPFS, ptPFS, 30423); }), 0);
}

TEST(TABSSortedPageList, KeepsPageOrderAndUseOrder) {
  TTestPageManager pm;
  std::vector<std::unique_ptr<TABSPage>> pages;
  TABSSortedPageList list;
  for (Integer no : {5, 1, 9, 3}) {
    pages.push_back(std::make_unique<TABSPage>(&pm));
    pages.back()->PageNo = no;
    list.Add(pages.back().get());
  }
  const Integer sorted[] = {1, 3, 5, 9};
  for (Integer i = 0; i < 4; ++i) EXPECT_EQ(list.GetPage(i)->PageNo, sorted[i]);
  list.Touch(pages[0].get());  // page 5 becomes the most recent
  Bytes order;
  for (TABSPage* p = list.FindLeastRecentlyUsed(); p; p = list.FindNextLeastRecentlyUsed())
    order.push_back(static_cast<Byte>(p->PageNo));
  EXPECT_EQ(order, (Bytes{1, 9, 3, 5}));
  EXPECT_EQ(CodeOf([&] { list.Delete(7); }), 20166);
  TABSPage stranger(&pm);
  stranger.PageNo = 7;
  EXPECT_EQ(CodeOf([&] { list.Touch(&stranger); }), 20167);
  for (Integer no : {1, 3, 5}) list.Delete(no);
  list.Delete(12345);  // one entry left: removed whatever the number
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(CodeOf([&] { list.Delete(9); }), 20165);
}

TEST(TABSSortedPageList, FindAnswersAsTheListStandsAfterEveryChange) {
  // Random adds (numbers repeat, and many share a remembered slot), deletes and clears; after
  // each, every number finds the page of the list that a search by number finds, or nothing.
  TTestPageManager pm;
  std::vector<std::unique_ptr<TABSPage>> pages;
  TABSSortedPageList list;
  std::multiset<Integer> model;
  std::mt19937 random(7);
  auto check = [&](int step) {
    for (Integer no = -1; no < 70; ++no) {
      TABSPage* found = list.Find(no);
      if (model.count(no) == 0) {
        EXPECT_EQ(found, nullptr) << "step " << step << " page " << no;
        continue;
      }
      const Integer at = list.IndexOf(no);
      ASSERT_GE(at, 0) << "step " << step << " page " << no;
      EXPECT_EQ(found, list.GetPage(at)) << "step " << step << " page " << no;
      EXPECT_EQ(found->PageNo, no);
    }
  };
  for (int step = 0; step < 3000; ++step) {
    const auto action = random() % 10;
    if (action < 5 || model.empty()) {
      pages.push_back(std::make_unique<TABSPage>(&pm));
      pages.back()->PageNo = static_cast<Integer>(random() % 4) * 16 + static_cast<Integer>(random() % 3) - 1;
      list.Add(pages.back().get());
      model.insert(pages.back()->PageNo);
    } else if (action < 9) {
      Integer no = *std::next(model.begin(), static_cast<long>(random() % model.size()));
      if (model.size() == 1 && random() % 2 == 0) {
        list.Delete(no + 1000);  // one entry left: removed whatever the number
      } else {
        list.Delete(no);
      }
      model.erase(model.find(no));
    } else if (random() % 20 == 0) {
      list.Clear();
      model.clear();
    }
    check(step);
  }
}

TEST(TABSSortedPageList, DeleteFirstTakesTheFrontEntriesFromPageAndUseOrder) {
  TTestPageManager pm;
  std::vector<std::unique_ptr<TABSPage>> pages;
  TABSSortedPageList list;
  for (Integer no : {8, 2, 6, 4, 10}) {
    pages.push_back(std::make_unique<TABSPage>(&pm));
    pages.back()->PageNo = no;
    list.Add(pages.back().get());
    EXPECT_EQ(list.Find(no), pages.back().get());  // remembered, to be forgotten below
  }
  list.Touch(pages[1].get());  // page 2 becomes the most recent
  TABSPage* walked = list.FindLeastRecentlyUsed();  // a walk standing on page 8
  ASSERT_EQ(walked->PageNo, 8);
  list.DeleteFirst(0);
  EXPECT_EQ(list.Count(), 5);
  list.DeleteFirst(3);  // 2, 4 and 6
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list.GetPage(0)->PageNo, 8);
  EXPECT_EQ(list.GetPage(1)->PageNo, 10);
  for (Integer no : {2, 4, 6}) EXPECT_EQ(list.Find(no), nullptr) << no;
  EXPECT_EQ(list.Find(10), pages[4].get());
  EXPECT_EQ(list.FindNextLeastRecentlyUsed(), pages[4].get());  // the walk goes on past the gone pages
  EXPECT_EQ(list.FindNextLeastRecentlyUsed(), nullptr);
  Bytes order;
  for (TABSPage* p = list.FindLeastRecentlyUsed(); p; p = list.FindNextLeastRecentlyUsed())
    order.push_back(static_cast<Byte>(p->PageNo));
  EXPECT_EQ(order, (Bytes{8, 10}));
  list.DeleteFirst(list.Count());
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.FindLeastRecentlyUsed(), nullptr);
  EXPECT_EQ(list.Find(8), nullptr);
}

// A committed page number holding marker in its first data byte.
Integer CommittedPage(TTestPageManager& pm, Byte marker) {
  TABSPage* p = pm.AddNewPage(0, ptTableRecord);
  p->GetData()[0] = marker;
  const Integer no = p->PageNo;
  pm.ReleasePage(p);
  pm.CommitSessionPages(0);
  return no;
}

TEST(TABSPageManager, SessionsShareCleanPagesOnly) {
  TTestPageManager pm;
  const Integer no = CommittedPage(pm, 1);
  EXPECT_EQ(CodeOf([&] { pm.GetPage(-1, no, false, ptAny); }), 20186);

  TABSPage* a = pm.GetPage(1, no, false, ptTableRecord);
  TABSPage* b = pm.GetPage(1, no, false, ptTableRecord);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->UseCount, 2);
  EXPECT_EQ(CodeOf([&] { pm.GetPage(2, no, false, ptAny); }), 20090);
  a->GetData()[0] = 2;
  a->Dirty = true;
  pm.ReleasePage(a);
  pm.ReleasePage(b);
  EXPECT_EQ(pm.GetSessionPageCount(1), 1);

  // Session 2 reads the stored image, not session 1's change.
  TABSPage* other = pm.GetPage(2, no, false, ptAny);
  EXPECT_NE(other, a);
  EXPECT_EQ(other->GetData()[0], 1);
  pm.ReleasePage(other);

  // Committing session 1 replaces the cached copy: nobody sees the old image again.
  pm.CommitSessionPages(1);
  TABSPage* after = pm.GetPage(2, no, false, ptAny);
  EXPECT_EQ(after->GetData()[0], 2);
  pm.ReleasePage(after);
  EXPECT_EQ(pm.SharedCache.Count(), 1);
}

TEST(TABSPageManager, FailedOrWrongPagesDoNotStayCached) {
  TTestPageManager pm;
  const Integer no = CommittedPage(pm, 1);
  pm.ForgetCache();  // the next call reads
  pm.FailingReads.insert(no);
  EXPECT_EQ(CodeOf([&] { pm.GetPage(0, no, false, ptAny); }), 20299);
  EXPECT_EQ(pm.SharedCache.Count(), 0);
  pm.FailingReads.clear();
  EXPECT_EQ(CodeOf([&] { pm.GetPage(0, no, false, ptTableIndex); }), 20153);
  EXPECT_EQ(pm.SharedCache.Count(), 0);
  pm.Image(no)[0] = 'X';  // damaged signature
  EXPECT_EQ(CodeOf([&] { pm.GetPage(0, no, false, ptAny); }), 20153);
  pm.SkipPageChecks = true;
  TABSPage* p = pm.GetPage(0, no, false, ptTableIndex);
  pm.ReleasePage(p);
}

TEST(TABSPageManager, CacheEvictsUnusedPagesUsedLongestAgo) {
  TTestPageManager pm;
  pm.CacheCapacity = 3;
  std::vector<Integer> nos;
  for (Byte m = 0; m < 4; ++m) nos.push_back(CommittedPage(pm, m));
  ASSERT_EQ(pm.SharedCache.Count(), 3);  // the fourth commit found the cache full
  EXPECT_EQ(pm.SharedCache.Find(nos[3]), nullptr);

  TABSPage* held = pm.GetPage(0, nos[0], false, ptAny);  // the oldest, kept in use
  TABSPage* p = pm.GetPage(0, nos[3], false, ptAny);
  pm.ReleasePage(p);
  EXPECT_NE(pm.SharedCache.Find(nos[0]), nullptr);  // in use: skipped
  EXPECT_EQ(pm.SharedCache.Find(nos[1]), nullptr);  // the next unused one went
  EXPECT_EQ(pm.SharedCache.Count(), 3);
  pm.ReleasePage(held);
}

// A cache above its capacity (its pages were in use) gives up its unused pages at the next
// release of any cached page, also one that stays in use.
TEST(TABSPageManager, ReleaseOfAPageStillInUseAlsoEvicts) {
  TTestPageManager pm;
  pm.CacheCapacity = 2;
  const Integer a = CommittedPage(pm, 1), b = CommittedPage(pm, 2), c = CommittedPage(pm, 3);
  pm.ForgetCache();
  TABSPage* first = pm.GetPage(0, a, false, ptAny);
  TABSPage* second = pm.GetPage(0, a, false, ptAny);
  pm.ReleasePage(pm.GetPage(0, b, false, ptAny));
  TABSPage* held = pm.GetPage(0, c, false, ptAny);
  ASSERT_EQ(pm.SharedCache.Count(), 3);
  pm.ReleasePage(second);
  EXPECT_EQ(first->UseCount, 1);
  EXPECT_EQ(pm.SharedCache.Count(), 2);
  EXPECT_EQ(pm.SharedCache.Find(b), nullptr);
  pm.ReleasePage(first);
  pm.ReleasePage(held);
  EXPECT_EQ(pm.SharedCache.Count(), 2);
}

TEST(TABSPageManager, CommitAndRollbackOfSessionPages) {
  TTestPageManager pm;
  const Integer kept = CommittedPage(pm, 9);
  TABSPage* fresh = pm.AddNewPage(3, ptTableBlob);
  EXPECT_EQ(fresh->GetPageType(), ptTableBlob);
  EXPECT_LE(fresh->GetChangeCounter(), 0x3FFFFFFE);
  EXPECT_EQ(CodeOf([&] { pm.CommitSessionPages(3); }), 20086);
  EXPECT_EQ(CodeOf([&] { pm.RollbackSessionPages(3); }), 20088);
  const Integer freshNo = fresh->PageNo;
  pm.ReleasePage(fresh);
  EXPECT_EQ(CodeOf([&] { pm.CheckNoSessionPages(); }), 20097);
  pm.FreePageOnCommit(3, kept);
  pm.RollbackSessionPages(3);
  EXPECT_TRUE(pm.IsFree(freshNo));  // the new number went back
  EXPECT_FALSE(pm.IsFree(kept));    // the free waited for a commit that never came

  // A page in use by the committing session stops the commit before anything is written.
  TABSPage* used = pm.GetPage(4, kept, false, ptAny);
  TABSPage* added = pm.AddNewPage(4, ptTableBlob);
  pm.ReleasePage(added);
  const Integer writes = pm.WriteCount;
  EXPECT_EQ(CodeOf([&] { pm.CommitSessionPages(4); }), 20152);
  EXPECT_EQ(pm.WriteCount, writes);
  pm.ReleasePage(used);
  pm.FreePageOnCommit(4, kept);
  pm.FreePageOnCommit(4, kept);
  const Integer freed = pm.FreedCount;
  pm.CommitSessionPages(4);
  EXPECT_EQ(pm.FreedCount, freed + 1);  // once, though asked twice
  EXPECT_TRUE(pm.IsFree(kept));
  EXPECT_EQ(pm.SharedCache.Find(kept), nullptr);
  EXPECT_NO_THROW(pm.CheckNoSessionPages());
}

// A medium shared with other processes: the change counter in the stored image tells whether
// a cached page is still current.
class TSharedPageManager : public TTestPageManager {
 public:
  TSharedPageManager() { MultiUser = true; }
  bool TracksChangeCounters() const override { return true; }
  Integer ReadPageChangeCounter(Integer pageNo) override {
    Integer counter;
    std::memcpy(&counter, Image(pageNo).data() + 4, 4);
    return counter;
  }
};

TEST(TABSPageManager, CachedPagesAreRereadWhenAnotherProcessChangedThem) {
  TSharedPageManager pm;
  const Integer no = CommittedPage(pm, 1);
  TABSPage* p = pm.GetPage(0, no, true, ptAny);
  pm.ReleasePage(p);
  pm.Image(no)[40] = 5;  // another process writes the page without a new counter: not seen
  p = pm.GetPage(0, no, true, ptAny);
  EXPECT_EQ(p->GetData()[0], 1);
  pm.ReleasePage(p);
  const Integer counter = NextPageChangeCounter(p->GetChangeCounter());
  std::memcpy(pm.Image(no).data() + 4, &counter, 4);  // now with one
  p = pm.GetPage(0, no, true, ptAny);
  EXPECT_EQ(p->GetData()[0], 5);
  pm.ReleasePage(p);
  pm.Image(no)[40] = 6;
  p = pm.GetPage(0, no, false, ptAny);  // no check asked for
  EXPECT_EQ(p->GetData()[0], 5);
  pm.ReleasePage(p);

  TTestPageManager single;
  const Integer other = CommittedPage(single, 1);
  single.Image(other)[4] ^= 1;
  single.Image(other)[40] = 9;
  p = single.GetPage(0, other, true, ptAny);
  EXPECT_EQ(p->GetData()[0], 1);  // single-user: the cache is always current
  single.ReleasePage(p);
}

// Another process that frees a page and takes it again gives it a new change counter; were
// it the one a process cached the page under, the stale copy would pass for current. So
// processes started alike (here forked from one state) draw different counters.
TEST(TABSPageManager, NewPagesOfProcessesStartedAlikeTakeDifferentCounters) {
  const auto firstCounters = [] {
    TTestPageManager pm;
    std::vector<Integer> counters;
    for (int i = 0; i < 3; ++i) {
      TABSPage* p = pm.AddNewPage(0, ptTableRecord);
      counters.push_back(p->GetChangeCounter());
      pm.ReleasePage(p);
    }
    pm.RollbackSessionPages(0);
    return counters;
  };
  std::set<std::vector<Integer>> seen;
  for (int child = 0; child < 3; ++child) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      const std::vector<Integer> counters = firstCounters();
      const auto bytes = static_cast<ssize_t>(counters.size() * sizeof(Integer));
      _exit(write(fds[1], counters.data(), static_cast<std::size_t>(bytes)) == bytes ? 0 : 1);
    }
    close(fds[1]);
    std::vector<Integer> counters(3);
    const auto bytes = static_cast<ssize_t>(counters.size() * sizeof(Integer));
    EXPECT_EQ(read(fds[0], counters.data(), static_cast<std::size_t>(bytes)), bytes);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    seen.insert(counters);
  }
  seen.insert(firstCounters());
  EXPECT_EQ(seen.size(), 4u);
}

TEST(TABSPageManager, PagesWithoutHeaderGetNoTypeOrCheck) {
  TTestPageManager pm(256, 0);
  TABSPage* p = pm.AddNewPage(0, ptTableIndex);
  EXPECT_EQ(p->GetBuffer()[0], 0);  // nothing written
  const Integer no = p->PageNo;
  pm.ReleasePage(p);
  pm.CommitSessionPages(0);
  pm.ForgetCache();
  TABSPage* again = pm.GetPage(0, no, false, ptTableRecord);
  pm.ReleasePage(again);
}

}  // namespace
