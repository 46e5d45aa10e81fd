// The in-memory page manager: one block per page number, shared by every page object,
// kept (with its bytes) when the page is freed.
#include <gtest/gtest.h>

#include "dbengine/storage/memory_page_manager.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/tests/storage_test_support.h"

namespace {

TEST(TABSMemoryPageManager, FreedPagesKeepTheirBlockAndBytes) {
  TABSMemoryPageManager pages;
  EXPECT_EQ(pages.PageSize, 4096);
  EXPECT_EQ(pages.PageHeaderSize, 0);
  TABSPage a(&pages), b(&pages);
  pages.AllocatePage(&a);
  pages.AllocatePage(&b);
  EXPECT_EQ(a.PageNo, 0);
  EXPECT_EQ(b.PageNo, 1);
  EXPECT_EQ(pages.GetPageCount(), 2);
  EXPECT_EQ(a.GetBuffer()[0], 0);  // a new block is zero
  a.GetBuffer()[0] = 0x5A;
  Byte* block = a.GetBuffer();
  pages.FreePage(0);
  pages.FreePage(0);  // a second free of one number changes nothing
  EXPECT_EQ(pages.GetPageCount(), 1);
  TABSPage again(&pages);
  pages.AllocatePage(&again);
  EXPECT_EQ(again.PageNo, 0);
  EXPECT_EQ(again.GetBuffer(), block);
  EXPECT_EQ(again.GetBuffer()[0], 0x5A);
  // Every page object of a number reads the one block; nothing is copied.
  TABSPage reader(&pages);
  reader.PageNo = 1;
  ASSERT_TRUE(pages.ReadPage(&reader));
  EXPECT_EQ(reader.GetBuffer(), b.GetBuffer());
  for (TABSPage* p : {&a, &b, &again, &reader}) p->FreeBuffer();
}

TEST(TABSMemoryPageManager, UnallocatedNumbersAreRefused) {
  TABSMemoryPageManager pages;
  TABSPage page(&pages);
  page.PageNo = 3;
  EXPECT_EQ(CodeOf([&] { pages.ReadPage(&page); }), 10392);
  EXPECT_EQ(CodeOf([&] { pages.WritePage(&page); }), 10393);
  pages.AllocatePage(&page);
  pages.FreePage(page.PageNo);
  EXPECT_EQ(CodeOf([&] { pages.ReadPage(&page); }), 10392);
  page.FreeBuffer();
}

}  // namespace
