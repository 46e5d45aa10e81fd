// Which cached pages a session may use without re-reading their change counters.
#include <gtest/gtest.h>

#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/table_pages_cache_manager.h"

namespace {

TEST(TABSDiskTablePagesCacheManager, AStampLivesWhileTheTableIsLocked) {
  TABSDiskTablePagesCacheManager m;
  Integer stamp = 0;
  EXPECT_FALSE(m.GetCurrentStamp(0, stamp));  // no current table
  m.TableReadLocked(0, 7);
  m.TableReadLocked(0, 7);
  m.SetStamp(0, 7, 100);
  m.SetStamp(0, 7, 200);  // the first one wins
  m.PushTable(0, 7);
  EXPECT_TRUE(m.GetCurrentStamp(0, stamp));
  EXPECT_EQ(stamp, 100);
  m.TableReadUnlocked(0, 7);
  EXPECT_TRUE(m.IsStampKnown(0, 7));
  m.TableReadUnlocked(0, 7);
  EXPECT_FALSE(m.IsStampKnown(0, 7));
  EXPECT_FALSE(m.GetCurrentStamp(0, stamp));
  m.TableWriteLocked(0, 7);
  m.SetStamp(0, 7, 300);
  EXPECT_TRUE(m.GetCurrentStamp(0, stamp));
  EXPECT_EQ(stamp, 300);
  m.TableWriteUnlocked(0, 7);
  m.TableWriteUnlocked(0, 7);  // below zero: nothing
  m.TableWriteLocked(0, 7);
  m.SetStamp(0, 7, 300);
  m.RemoveTable(0, 7);
  EXPECT_FALSE(m.GetCurrentStamp(0, stamp));  // the record keeps its stamp, but no table is current
  EXPECT_TRUE(m.IsStampKnown(0, 7));
  // Sessions -2 and -1 have records of their own.
  m.TableReadLocked(-2, 7);
  m.SetStamp(-2, 7, 5);
  m.PushTable(-2, 7);
  EXPECT_TRUE(m.GetCurrentStamp(-2, stamp));
  EXPECT_EQ(stamp, 5);
  EXPECT_FALSE(m.GetCurrentStamp(-1, stamp));
}

TEST(TABSDiskTablePagesCacheManager, PagesAreCurrentUnderTheStampTheyWereConfirmedWith) {
  TABSDiskPageManager pm;
  TABSPage page(&pm);
  pm.MultiUser = false;
  EXPECT_TRUE(pm.IsPageCurrentForSession(0, &page));
  pm.MarkPageCurrentForSession(0, &page);
  Integer stamp;
  EXPECT_FALSE(page.GetSessionStamp(0, stamp));
  pm.MultiUser = true;
  EXPECT_FALSE(pm.IsPageCurrentForSession(0, &page));
  TABSDiskTablePagesCacheManager& m = pm.GetPagesCacheManager();
  m.TableReadLocked(0, 3);
  m.SetStamp(0, 3, 42);
  m.PushTable(0, 3);
  EXPECT_FALSE(pm.IsPageCurrentForSession(0, &page));
  pm.MarkPageCurrentForSession(0, &page);
  EXPECT_TRUE(pm.IsPageCurrentForSession(0, &page));
  EXPECT_FALSE(pm.IsPageCurrentForSession(1, &page));
  m.TableReadUnlocked(0, 3);
  m.TableReadLocked(0, 3);
  m.SetStamp(0, 3, 43);  // another process changed the table meanwhile
  EXPECT_FALSE(pm.IsPageCurrentForSession(0, &page));
}

}  // namespace
