// The table locks statements take: how long they keep trying when another session holds
// the table, what they give back between attempts, and what they raise when they give up.
// Waits run on a clock that only counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/table_locks.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "dbengine/storage/tests/stub_cursor.h"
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

}  // namespace
