// Record pages and the disk record manager: the slot layout's numbers, a failed insert that
// leaves nothing behind, and freed pages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/disk_record_manager.h"
#include "dbengine/storage/page.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "platform/rtl/files.h"

namespace {

class DiskRecordManager : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vorlix-diskrecords-XXXXXX";
    dir_ = mkdtemp(tmpl);
    name_ = dir_ + "/r.dat";
    pm_.CreateDatabaseFile(name_, {}, 8, 4096);
    TABSFieldDef* f = fields_.FieldDefs.AddFieldDef();
    f->Name = "V";
    f->SetDataType(atInteger, 0);
    fields_.RecalculateLayout();
  }
  void TearDown() override {
    pm_.CloseDatabaseFile();
    DeleteFile(name_);
    DeleteFile(name_ + "-journal");
    RemoveDir(dir_);
  }
  std::vector<Byte> Record(Integer v) {
    std::vector<Byte> record(static_cast<std::size_t>(fields_.FieldDefs.GetRecordSize()), 0);
    SetBufferBit(false, 0, record.data());
    std::memcpy(record.data() + fields_.FieldDefs.GetFieldDef(0)->MemoryOffset, &v, 4);
    return record;
  }
  // Values in physical order.
  std::vector<Integer> Scan(TABSDiskRecordManager& records) {
    std::vector<Integer> values;
    std::vector<Byte> record(static_cast<std::size_t>(fields_.FieldDefs.GetRecordSize()));
    TABSNavigationRequest request;
    request.Mode = nmNext;
    request.Bof = true;
    request.RecordBuffer = record.data();
    for (records.GetRecord(0, request); request.Result == nrRead; records.GetRecord(0, request)) {
      Integer v;
      std::memcpy(&v, record.data() + fields_.FieldDefs.GetFieldDef(0)->MemoryOffset, 4);
      values.push_back(v);
    }
    return values;
  }
  std::string dir_, name_;
  TABSDiskPageManager pm_;
  TABSBaseFieldManager fields_{nullptr};
};

TEST_F(DiskRecordManager, SlotsAndBitmapFollowTheRecordSize) {
  TABSDiskRecordManager records(&pm_, 7, &fields_);
  records.SetRecordLayout(8, 100);
  EXPECT_EQ(records.GetRecordsPerPage(), 40);  // trunc(4055 / 100.125)
  TABSPage* page = pm_.AddNewPage(0, ptTableRecord);
  std::vector<Byte> stored(100, 0xAB);
  EXPECT_EQ(TABSSmallRecordPage(page, 40, 100).AddRecord(stored.data()).RecordNo, 0);
  EXPECT_EQ(page->GetBuffer()[40], 1);       // the bitmap: B = 5 bytes
  EXPECT_EQ(page->GetBuffer()[45], 0xAB);    // slot 0 follows it
  EXPECT_EQ(page->GetBuffer()[44], 0);
  // N = 8 takes one bitmap byte, N = 9 two.
  TABSSmallRecordPage eight(page, 8, 100), nine(page, 9, 100);
  std::memset(page->GetData(), 0, 2);
  eight.AddRecord(stored.data());
  EXPECT_EQ(page->GetBuffer()[41], 0xAB);
  nine.AddRecord(stored.data());
  EXPECT_EQ(page->GetBuffer()[42 + 100], 0xAB);
  EXPECT_EQ(CodeOf([&] { TABSSmallRecordPage(page, 41, 100); }), 20140);
  pm_.ReleasePage(page);
  pm_.RollbackSessionPages(0);
  EXPECT_EQ(CodeOf([&] { records.SetRecordLayout(8, 4096); }), 20174);
}

// The first free slot and the page's count come from the bitmap's slots only: holes in any
// byte, and stray bits past the last slot in the bitmap's last byte, which never count.
TEST_F(DiskRecordManager, FreeSlotAndCountReadOnlyTheSlotsBits) {
  TABSPage* page = pm_.AddNewPage(0, ptTableRecord);
  struct Case {
    Integer slots;                 // N
    std::vector<Byte> bitmap;      // its first bytes (the rest zero)
    bool free;                     // a slot is free
    Integer slot;                  // the first free one
    Int64 count;                   // used slots
  };
  const Case cases[] = {
      {9, {0x00, 0x00}, true, 0, 0},
      {9, {0xFF, 0x00}, true, 8, 8},
      {9, {0xFF, 0x01}, false, 0, 9},
      {9, {0xFF, 0xFF}, false, 0, 9},           // 7 stray bits past slot 8
      {9, {0xFF, 0xFE}, true, 8, 8},            // stray bits, slot 8 free
      {12, {0xFF, 0xEF}, false, 0, 12},         // the clear bit is slot 12's: past N
      {20, {0xFF, 0xFF, 0x05}, true, 17, 18},
      {20, {0xF7, 0xFF, 0xFF}, true, 3, 19},
      {16, {0xFF, 0x7F}, true, 15, 15},
      {16, {0xFF, 0xFF}, false, 0, 16},
      {1, {0xFE}, true, 0, 0},
      {1, {0x01}, false, 0, 1},
  };
  for (const Case& c : cases) {
    std::memset(page->GetData(), 0, 8);
    std::memcpy(page->GetData(), c.bitmap.data(), c.bitmap.size());
    TABSSmallRecordPage view(page, c.slots, 100);
    Integer slot = -1;
    EXPECT_EQ(view.FindFreeSlot(slot), c.free) << c.slots;
    if (c.free) {
      EXPECT_EQ(slot, c.slot) << c.slots;
    }
    EXPECT_EQ(view.GetPageRecordCount(), c.count) << c.slots;
  }
  pm_.ReleasePage(page);
  pm_.RollbackSessionPages(0);
}

// Walks in both directions, the first, last and n-th record of pages of every slot count
// from 1 to 70 against a slot-by-slot reading, on random bitmaps whose stray bits past the
// last slot must never be taken for records.
TEST_F(DiskRecordManager, WalksReadOnlyTheSlotsBits) {
  TABSPage* page = pm_.AddNewPage(0, ptTableRecord);
  std::uint32_t seed = 12345;
  auto random = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (Integer slots = 1; slots <= 70; ++slots) {
    for (int round = 0; round < 20; ++round) {
      const Integer bytes = (slots + 7) / 8;
      const unsigned density = random() % 4;  // none, sparse, half, dense
      for (Integer b = 0; b < bytes; ++b) {
        unsigned v = 0;
        for (int bit = 0; bit < 8; ++bit)
          if (random() % 4 < density) v |= 1u << bit;
        page->GetData()[b] = static_cast<Byte>(v);
      }
      std::vector<Integer> used;
      for (Integer i = 0; i < slots; ++i)
        if (page->GetData()[i / 8] & (1u << (i % 8))) used.push_back(i);
      TABSSmallRecordPage view(page, slots, 10);
      std::vector<Integer> forward, backward;
      if (!used.empty()) {
        TABSRecordID id = view.GetFirstRecordId();
        do forward.push_back(id.RecordNo);
        while (view.GetNextRecordId(id));
      }
      for (TABSRecordID id{page->PageNo, static_cast<Word>(slots)}; view.GetPriorRecordId(id);)
        backward.insert(backward.begin(), id.RecordNo);
      EXPECT_EQ(forward, used) << slots;
      EXPECT_EQ(backward, used) << slots;
      if (used.empty()) {
        EXPECT_EQ(CodeOf([&] { view.GetFirstRecordId(); }), 20143);
        EXPECT_EQ(CodeOf([&] { view.GetLastRecordId(); }), 20144);
      } else {
        EXPECT_EQ(view.GetFirstRecordId().RecordNo, used.front()) << slots;
        EXPECT_EQ(view.GetLastRecordId().RecordNo, used.back()) << slots;
        EXPECT_EQ(view.GetRecordIdByNo(static_cast<Integer>(used.size()) - 1).RecordNo, used.back());
      }
      EXPECT_EQ(CodeOf([&] { view.GetRecordIdByNo(static_cast<Integer>(used.size())); }), 20146);
    }
  }
  pm_.ReleasePage(page);
  pm_.RollbackSessionPages(0);
}

TEST_F(DiskRecordManager, AFailedInsertLeavesNoRecordBehind) {
  TABSDiskRecordManager records(&pm_, 7, &fields_);
  records.SetRecordLayout(fields_.FieldDefs.GetRecordSize(), fields_.FieldDefs.GetStoredRecordSize());
  records.CreatePageIndex();
  pm_.CommitSessionPages(SystemSessionID);
  TABSRecordID id;
  ASSERT_TRUE(records.InsertRecord(0, Record(1).data(), id));
  // The page's count in the index cannot grow: the insert fails after its slot was taken.
  records.PageIndex().MaxRecordsPerPage = 70000;
  records.PageIndex().RemoveAmount(0, 0, 0xFFFF, id.PageNo);
  EXPECT_FALSE(records.InsertRecord(0, Record(2).data(), id));
  records.PageIndex().RemoveAmount(0, 0, 1, id.PageNo);
  records.PageIndex().MaxRecordsPerPage = records.GetRecordsPerPage();
  EXPECT_EQ(records.RecordCount, 1);
  pm_.CommitSessionPages(0);
  EXPECT_NO_THROW(records.CheckPageIndex(0));
  EXPECT_EQ(Scan(records), std::vector<Integer>{1});
  // Deleting a page's last record frees the page.
  ASSERT_TRUE(records.InsertRecord(0, Record(3).data(), id));
  EXPECT_EQ(Scan(records), (std::vector<Integer>{1, 3}));
  TABSNavigationRequest r;
  r.Bof = true;
  r.Mode = nmNext;
  records.GetRecord(0, r);
  ASSERT_TRUE(records.DeleteRecord(0, r.RecordID));
  ASSERT_TRUE(records.DeleteRecord(0, id));
  EXPECT_EQ(records.RecordCount, 0);
  EXPECT_TRUE(Scan(records).empty());
  pm_.CommitSessionPages(0);
  EXPECT_FALSE(pm_.GetFreeSpaceManager()->IsPageUsed(r.RecordID.PageNo));  // freed in the file
}

// Repair lists every used record page of the table, an empty one too: the page is the
// table's and in use, so the next insert fills it rather than leaving it allocated for good.
TEST_F(DiskRecordManager, RebuildingThePageIndexKeepsAnEmptyPageOfTheTable) {
  TABSDiskRecordManager records(&pm_, 7, &fields_);
  records.SetRecordLayout(fields_.FieldDefs.GetRecordSize(), fields_.FieldDefs.GetStoredRecordSize());
  records.CreatePageIndex();
  pm_.CommitSessionPages(SystemSessionID);
  TABSRecordID first;
  ASSERT_TRUE(records.InsertRecord(0, Record(1).data(), first));
  // A record page of the table that holds no record (left so by a writer that died).
  TABSPage* empty = pm_.AddNewPage(0, ptTableRecord);
  empty->SetOwnerTableId(7);
  const Integer emptyPage = empty->PageNo;
  pm_.ReleasePage(empty);
  // A page of another table is left out.
  TABSPage* other = pm_.AddNewPage(0, ptTableRecord);
  other->SetOwnerTableId(8);
  pm_.ReleasePage(other);
  pm_.CommitSessionPages(0);

  records.RebuildPageIndex(0);
  EXPECT_EQ(records.RecordCount, 1);
  EXPECT_NO_THROW(records.CheckPageIndex(0));
  Integer page = -1;
  ASSERT_TRUE(records.PageIndex().LastPage(0, page));
  EXPECT_EQ(page, emptyPage);
  TABSRecordID id;
  ASSERT_TRUE(records.InsertRecord(0, Record(2).data(), id));
  EXPECT_EQ(id.PageNo, emptyPage);
  pm_.CommitSessionPages(0);
  EXPECT_EQ(Scan(records), (std::vector<Integer>{1, 2}));
}

// A record page that the index lists without records (a repair keeps an empty page of the
// table for the next insert) is passed over by every walk: from either end, and stepping
// onto it from a record on either side.
TEST_F(DiskRecordManager, WalksPassOverAListedPageWithoutRecords) {
  TABSDiskRecordManager records(&pm_, 7, &fields_);
  records.SetRecordLayout(fields_.FieldDefs.GetRecordSize(), fields_.FieldDefs.GetStoredRecordSize());
  records.CreatePageIndex();
  pm_.CommitSessionPages(SystemSessionID);
  struct Case {
    const char* name;
    bool recordBefore, recordAfter;  // a record page below, above the empty one
  };
  const Case cases[] = {{"empty page last", true, false}, {"empty page first", false, true}, {"between", true, true}};
  Integer value = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    records.EmptyTable(0);
    pm_.CommitSessionPages(0);
    std::vector<Integer> expected;
    auto page = [&](bool withRecord) {
      TABSPage* p = pm_.AddNewPage(0, ptTableRecord);
      p->SetOwnerTableId(7);
      if (withRecord) {
        std::vector<Byte> stored(static_cast<std::size_t>(fields_.FieldDefs.GetStoredRecordSize()));
        fields_.CopyMemoryToStored(Record(++value).data(), stored.data());
        TABSSmallRecordPage(p, records.GetRecordsPerPage(), static_cast<Integer>(stored.size())).AddRecord(stored.data());
        expected.push_back(value);
      }
      pm_.ReleasePage(p);
    };
    if (c.recordBefore) page(true);
    page(false);
    if (c.recordAfter) page(true);
    pm_.CommitSessionPages(0);
    records.RebuildPageIndex(0);
    ASSERT_EQ(records.RecordCount, static_cast<Int64>(expected.size()));
    EXPECT_EQ(Scan(records), expected);
    // Backwards from the end.
    std::vector<Integer> backwards;
    std::vector<Byte> record(static_cast<std::size_t>(fields_.FieldDefs.GetRecordSize()));
    TABSNavigationRequest request;
    request.Mode = nmPrior;
    request.Eof = true;
    request.RecordBuffer = record.data();
    for (records.GetRecord(0, request); request.Result == nrRead; records.GetRecord(0, request)) {
      Integer v;
      std::memcpy(&v, record.data() + fields_.FieldDefs.GetFieldDef(0)->MemoryOffset, 4);
      backwards.insert(backwards.begin(), v);
    }
    EXPECT_EQ(request.Result, nrBof);
    EXPECT_EQ(backwards, expected);
  }
}

}  // namespace

namespace {

// Records on a page that was taken, filled and emptied within one commit: the page never
// reached the file as a page, so a step from one of them finds nothing there but a free
// page. Such an id is no longer the table's: next ends the table, prior goes to its last
// record, the current record is not found.
TEST_F(DiskRecordManager, AStepFromAPageTakenAndFreedInOneCommitLeavesIt) {
  TABSDiskRecordManager records(&pm_, 7, &fields_);
  records.SetRecordLayout(fields_.FieldDefs.GetRecordSize(), fields_.FieldDefs.GetStoredRecordSize());
  records.CreatePageIndex();
  pm_.CommitSessionPages(SystemSessionID);
  const Integer n = records.GetRecordsPerPage();
  std::vector<TABSRecordID> ids(static_cast<std::size_t>(n + 2));
  for (Integer i = 0; i < n + 2; ++i) ASSERT_TRUE(records.InsertRecord(0, Record(i).data(), ids[i]));
  ASSERT_NE(Integer{ids[n].PageNo}, Integer{ids[0].PageNo});  // copies: the ids are packed
  ASSERT_TRUE(records.DeleteRecord(0, ids[n]));
  ASSERT_TRUE(records.DeleteRecord(0, ids[n + 1]));
  pm_.CommitSessionPages(0);
  std::vector<Byte> record(static_cast<std::size_t>(fields_.FieldDefs.GetRecordSize()));
  const struct {
    decltype(TABSNavigationRequest::Mode) mode;
    Integer result;
    Integer value;  // of the record reached, when read
  } cases[] = {{nmNext, nrEof, 0}, {nmPrior, nrRead, n - 1}, {nmCurrent, nrNotFound, 0}};
  for (Integer session : {0, 1}) {
    for (const auto& c : cases) {
      TABSNavigationRequest request;
      request.Mode = c.mode;
      request.RecordID = ids[n + 1];
      request.RecordBuffer = record.data();
      EXPECT_EQ(CodeOf([&] { records.GetRecord(session, request); }), 0) << c.mode;
      EXPECT_EQ(request.Result, c.result) << c.mode;
      if (c.result == nrRead) {
        Integer v = -1;
        std::memcpy(&v, record.data() + fields_.FieldDefs.GetFieldDef(0)->MemoryOffset, 4);
        EXPECT_EQ(v, c.value);
      }
    }
  }
}

}  // namespace
