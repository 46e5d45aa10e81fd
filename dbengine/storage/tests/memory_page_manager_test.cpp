// The in-memory page manager: one block per page number, shared by every page object,
// kept (with its bytes) when the page is freed.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dbengine/foundation/abs_stream.h"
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

TEST(TABSMemoryPageManager, StoredFormRestoresPagesBitsAndCounts) {
  TABSMemoryPageManager pages;
  TABSPage a(&pages), b(&pages), c(&pages);
  for (TABSPage* p : {&a, &b, &c}) pages.AllocatePage(p);
  a.GetBuffer()[0] = 1;
  b.GetBuffer()[4095] = 2;
  c.GetBuffer()[7] = 3;
  pages.FreePage(b.PageNo);
  TABSMemoryStream stream;
  pages.SaveToStream(stream);
  EXPECT_EQ(stream.GetSize(), 4 + 4 + 4 + 2 + 2 + 4 + (4 + 4 + 7) + 50 * 4096);  // a capacity of 50 pages
  for (TABSPage* p : {&a, &b, &c}) p->FreeBuffer();

  TABSMemoryPageManager loaded;
  stream.SetPosition(0);
  loaded.LoadFromStream(stream);
  EXPECT_EQ(loaded.GetPageCount(), 2);
  TABSPage read(&loaded);
  read.PageNo = 2;
  ASSERT_TRUE(loaded.ReadPage(&read));
  EXPECT_EQ(read.GetBuffer()[7], 3);
  read.PageNo = 1;
  EXPECT_EQ(CodeOf([&] { loaded.ReadPage(&read); }), 10392);  // freed before saving
  // The freed number is taken again, with the bytes it had.
  TABSPage again(&loaded);
  loaded.AllocatePage(&again);
  EXPECT_EQ(again.PageNo, 1);
  EXPECT_EQ(again.GetBuffer()[4095], 2);
  TABSPage next(&loaded);
  loaded.AllocatePage(&next);
  EXPECT_EQ(next.PageNo, 3);
  for (TABSPage* p : {&read, &again, &next}) p->FreeBuffer();
}

TEST(TABSMemoryPageManager, DamagedStoredFormIsRefusedWithItsCode) {
  TABSMemoryPageManager pages;
  TABSPage page(&pages);
  pages.AllocatePage(&page);
  page.FreeBuffer();
  TABSMemoryStream good;
  pages.SaveToStream(good);
  struct Case {
    Integer Offset;  // -1: the stream is cut short at Cut instead
    Integer Value;
    Integer Cut;
    Integer Code;
  };
  const Case cases[] = {
      {-1, 0, 2, 10369},           {-1, 0, 6, 10370},           {-1, 0, 13, 10372},
      {-1, 0, 18, 10374},          {-1, 0, 40 + 4096, 10375},   {0, -5, 0, 10369},
      {4, 50, 0, 10370},           {8, 0, 0, 10371},            {12, 512, 0, 10372},
      {16, 2, 0, 10374},           {0, 1 << 30, 0, 10374},
  };
  for (const Case& c : cases) {
    TABSMemoryStream damaged;
    good.SetPosition(0);
    std::vector<Byte> bytes(static_cast<std::size_t>(good.GetSize()));
    good.Read(bytes.data(), static_cast<Integer>(bytes.size()));
    if (c.Offset < 0) bytes.resize(static_cast<std::size_t>(c.Cut));
    else if (c.Offset == 12) std::memcpy(&bytes[12], &c.Value, 2);
    else std::memcpy(&bytes[static_cast<std::size_t>(c.Offset)], &c.Value, 4);
    damaged.Write(bytes.data(), static_cast<Integer>(bytes.size()));
    damaged.SetPosition(0);
    TABSMemoryPageManager loaded;
    EXPECT_EQ(CodeOf([&] { loaded.LoadFromStream(damaged); }), c.Code) << c.Offset << " " << c.Cut;
    EXPECT_EQ(loaded.GetPageCount(), 0);
  }
}

}  // namespace
