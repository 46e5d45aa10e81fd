#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dbengine/storage/btree_page_index.h"
#include "dbengine/storage/tests/storage_test_support.h"
#include "dbengine/storage/tests/test_table.h"

namespace {

using Bytes = std::vector<Byte>;

Bytes DataOf(TTestPageManager& pm, Integer pageNo) {
  TABSPage* p = pm.GetPage(0, pageNo, false, ptTableIndex);
  Bytes data(p->GetData(), p->GetData() + p->GetDataSize());
  pm.ReleasePage(p);
  return data;
}

// An integer index on pages whose leaves hold 3 entries (data area 51 bytes).
struct IntIndex {
  explicit IntIndex(Word pageSize = 91, bool descending = false, bool unique = false)
      : pm(pageSize), table({{"K", atInteger, 0}}), index(&pm, table.FieldDefs, table.Reader()) {
    index.CreateIndex(0, *MakeIndexDef({{"K", descending, false, 20}}, unique));
  }
  Bytes Record(std::optional<Integer> k) const {
    Bytes r = table.NewRecord();
    if (k) table.SetInt(r, 0, *k);
    return r;
  }
  void Insert(std::optional<Integer> k, Integer page, Word slot = 0) {
    index.InsertKey(0, Record(k).data(), TABSRecordID{page, slot});
  }
  void Delete(std::optional<Integer> k, Integer page, Word slot = 0) {
    index.DeleteKey(0, Record(k).data(), TABSRecordID{page, slot});
  }
  // The record ids in index order.
  std::vector<Integer> Order() {
    std::vector<Integer> ids;
    TABSKeyPath path;
    for (bool more = index.FirstEntry(0, path); more; more = index.NextEntry(0, path)) {
      TABSRecordID id;
      index.GetValueAtPath(0, path, id);
      ids.push_back(id.PageNo);
    }
    return ids;
  }
  TTestPageManager pm;
  TTestTable table;
  TABSBTreeRecordIndex index;
};

TEST(CompareEntryValues, RecordIdsBySignedPageThenSlotOtherValuesByBytes) {
  const TABSRecordID ids[] = {{-1, 9}, {0, 0}, {2, 9}, {3, 0}, {3, 65535}};
  for (std::size_t i = 0; i + 1 < std::size(ids); ++i) {
    EXPECT_EQ(CompareEntryValues(&ids[i], &ids[i + 1], 6), -1) << i;
    EXPECT_EQ(CompareEntryValues(&ids[i + 1], &ids[i], 6), 1) << i;
  }
  const Byte a[2] = {0x01, 0xFF}, b[2] = {0x02, 0x00};
  EXPECT_EQ(CompareEntryValues(a, b, 2), -1);  // byte by byte, not as a number
  TABSPageKeyRef pages;
  const Integer minus = -1, zero = 0;
  EXPECT_EQ(pages.CompareStoredKeys(reinterpret_cast<const Byte*>(&minus), reinterpret_cast<const Byte*>(&zero), true,
                                    0, nullptr, nullptr),
            -1);
}

TEST(TABSBTreePage, RootSplitIsByteExact) {
  IntIndex ix;
  for (Integer k : {10, 20, 30, 40}) ix.Insert(k, k);  // the fourth entry splits the root leaf
  ix.pm.CommitSessionPages(0);
  ASSERT_EQ(ix.index.IndexDef.RootPage, 0);
  const Bytes root = {1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 5, 0, 2, 0, 0, 0,  // header
                      0, 0, 0, 0, 0, 1, 0, 0, 0,      // entry 0: zero key, left leaf 1
                      0, 30, 0, 0, 0, 2, 0, 0, 0};    // entry 1: key 30, right leaf 2
  const Bytes left = {0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 5, 0, 2, 0, 0, 0,
                      0, 10, 0, 0, 0, 10, 0, 0, 0, 0, 0,     // key 10, record (10, 0)
                      0, 20, 0, 0, 0, 20, 0, 0, 0, 0, 0};    // key 20, record (20, 0)
  const Bytes rootData = DataOf(ix.pm, 0), leftData = DataOf(ix.pm, 1);
  EXPECT_EQ(Bytes(rootData.begin(), rootData.begin() + 36), root);
  EXPECT_EQ(Bytes(leftData.begin(), leftData.begin() + 40), left);
  const Bytes right = DataOf(ix.pm, 2);
  EXPECT_EQ(Integer(right[2]), 1);  // previous page: the left leaf
  EXPECT_EQ(ix.pm.Image(0).size(), 91u);
  EXPECT_EQ(ix.pm.Image(0)[8], ptTableIndex);
}

TEST(TABSBTreePage, EqualKeysOrderByRecordIdAndSmallKeysGoLeftmost) {
  IntIndex ix;
  for (Integer id : {5, 1, 3}) ix.Insert(7, id);
  EXPECT_EQ(ix.Order(), (std::vector<Integer>{1, 3, 5}));
  for (Integer k = 20; k < 60; ++k) ix.Insert(k, 100 + k);
  ix.Insert(-1000, 99);  // smaller than everything: through entry 0 of every node
  EXPECT_EQ(ix.Order().front(), 99);
  // A key that exists with another record id is not deleted.
  EXPECT_EQ(CodeOf([&] { ix.Delete(7, 2); }), 20027);
  EXPECT_EQ(ix.Order().size(), 44u);
}

TEST(TABSBTreePage, DeletingEverythingCollapsesToTheRootLeaf) {
  IntIndex ix;
  for (Integer k = 0; k < 200; ++k) ix.Insert(k, k);
  ix.pm.CommitSessionPages(0);
  const Integer pagesAtPeak = ix.pm.LivePageCount();
  EXPECT_GT(pagesAtPeak, 50);
  for (Integer k = 0; k < 200; ++k) ix.Delete(k, k);
  ix.pm.CommitSessionPages(0);
  EXPECT_EQ(ix.pm.LivePageCount(), 1);  // merged pages were freed at commit
  const Bytes root = DataOf(ix.pm, 0);
  EXPECT_EQ(root[0], 1);   // root
  EXPECT_EQ(root[1], 1);   // leaf
  EXPECT_EQ(root[14], 0);  // no entries
}

TEST(TABSBTreeRecordIndex, NullsAndDescendingOrder) {
  for (const bool descending : {false, true}) {
    IntIndex ix(91, descending);
    ix.Insert(7, 1);
    ix.Insert(std::nullopt, 2);
    ix.Insert(-5, 3);
    ix.Insert(0, 4);
    EXPECT_EQ(ix.Order(), descending ? (std::vector<Integer>{1, 4, 3, 2}) : (std::vector<Integer>{2, 3, 4, 1}));
  }
}

TEST(TABSBTreeRecordIndex, RecordNumbersUniquenessAndPositions) {
  IntIndex ix(4096, false, true);
  EXPECT_EQ(CodeOf([&] {
              TABSRecordID id;
              ix.index.SetRecNo(0, id, 1);
            }),
            20074);
  for (Integer k = 1; k <= 1000; ++k) ix.Insert(k * 10, k);
  TABSRecordID id;
  ix.index.SetRecNo(0, id, 1000);
  EXPECT_EQ(id.PageNo, 1000);
  ix.index.SetRecNo(0, id, 437);
  EXPECT_EQ(id.PageNo, 437);
  EXPECT_EQ(CodeOf([&] { ix.index.SetRecNo(0, id, 1001); }), 20075);
  EXPECT_EQ(ix.index.GetRecNo(0, TABSRecordID{437, 0}, ix.Record(4370).data()), 437);
  EXPECT_EQ(ix.index.GetRecNo(0, TABSRecordID{438, 0}, ix.Record(4370).data()), -1);

  EXPECT_FALSE(ix.index.IsKeyUnique(0, ix.Record(4370).data()));
  EXPECT_TRUE(ix.index.IsKeyUnique(0, ix.Record(4371).data()));
  EXPECT_TRUE(ix.index.IsKeyUniqueExcept(0, ix.Record(4370).data(), ix.Record(4370).data()));

  // Estimates of the range [2500, 7500): about half, within bounds.
  const Bytes low = ix.Record(2500), high = ix.Record(7500);
  const TABSIndexKeyCondition from{low.data(), 1, scGreaterOrEqual, false}, to{high.data(), 1, scLess, false};
  const Int64 estimate = ix.index.EstimateKeyCount(0, to, from, 1000);
  EXPECT_NEAR(static_cast<double>(estimate), 500, 100);
  // An upper bound below the lower one: never negative.
  const TABSIndexKeyCondition above{high.data(), 1, scGreaterOrEqual, false}, below{low.data(), 1, scLess, false};
  EXPECT_EQ(ix.index.EstimateKeyCount(0, above, below, 1000), 0);

  TABSKeyPath path;
  ASSERT_TRUE(ix.index.FindRecordKeyPath(0, TABSRecordID{3, 0}, path, ix.Record(30).data()));
  ix.index.KeyPathToRecordId(0, path, id);
  EXPECT_EQ(id.PageNo, 3);
  EXPECT_EQ(CodeOf([&] { ix.index.CompareKeyPaths(nullptr, &path); }), 10384);
  EXPECT_EQ(CodeOf([&] { ix.index.NextEntry(0, *std::make_unique<TABSKeyPath>()); }), 20069);
}

TEST(TABSBTreeRecordIndex, ScansBetweenConditions) {
  IntIndex ix;
  for (Integer k : {5, 10, 15, 20, 25}) ix.Insert(k, k);
  const Bytes ten = ix.Record(10), twenty = ix.Record(20);
  const TABSIndexKeyCondition main{ten.data(), 1, scGreaterOrEqual, false};
  const TABSIndexKeyCondition partner{twenty.data(), 1, scLessOrEqual, false};
  TABSIndexSearchState state;
  std::vector<Integer> found;
  TABSRecordID id;
  for (bool fromEnd = true; ix.index.FindNextMatch(0, fromEnd, &state, id, nullptr, &partner, &main, true);
       fromEnd = false)
    found.push_back(id.PageNo);
  EXPECT_EQ(found, (std::vector<Integer>{10, 15, 20}));
  EXPECT_EQ(CodeOf([&] { ix.index.FindNextMatch(0, true, &state, id, nullptr, nullptr, &main, true); }), 20078);
  EXPECT_EQ(CodeOf([&] { ix.index.FindNextMatch(0, true, nullptr, id, nullptr, nullptr, &main, true); }), 20077);

  // Equality without a partner stops after the last equal key (a key of one entry at the
  // next key, or at the index's end); backward searches mirror.
  ix.Insert(10, 11);
  const Bytes fifteen = ix.Record(15), first = ix.Record(5), last = ix.Record(25);
  struct EqualCase {
    const Bytes* Key;
    bool Forward;
    std::vector<Integer> Ids;
  };
  const EqualCase equalCases[] = {
      {&ten, true, {10, 11}},         {&ten, false, {11, 10}},    {&fifteen, true, {15}},
      {&fifteen, false, {15}},        {&first, false, {5}},       {&last, true, {25}},
  };
  for (const EqualCase& c : equalCases) {
    const TABSIndexKeyCondition equal{c.Key->data(), 1, scEqual, false};
    TABSIndexSearchState eq;
    found.clear();
    for (bool fromEnd = true; ix.index.FindNextMatch(0, fromEnd, &eq, id, nullptr, nullptr, &equal, c.Forward);
         fromEnd = false)
      found.push_back(id.PageNo);
    EXPECT_EQ(found, c.Ids) << found.size() << (c.Forward ? " forward" : " backward");
  }

  TABSKeyPath path;
  const Bytes five = ix.Record(5);
  EXPECT_FALSE(ix.index.Search(0, TABSIndexKeyCondition{five.data(), 1, scLess, false}, false, path));
  ASSERT_TRUE(ix.index.Search(0, TABSIndexKeyCondition{ten.data(), 1, scGreater, false}, true, path));
  ix.index.GetValueAtPath(0, path, id);
  EXPECT_EQ(id.PageNo, 15);
}

// The estimate that chooses a range scan hands the scan the start and end it searched:
// the scan then finds exactly what its own searches would (over several leaves, repeated
// keys, bounds between keys and outside them, and an empty range).
TEST(TABSBTreeRecordIndex, AScanSeededByItsEstimateFindsWhatItsOwnSearchesFind) {
  IntIndex ix;
  Integer page = 0;
  for (Integer k = 0; k <= 60; k += 3)
    for (Integer copies = k % 2 == 0 ? 2 : 1; copies > 0; --copies) ix.Insert(k, ++page);
  struct RangeCase {
    Integer Low;
    Byte LowKind;
    Integer High;
    Byte HighKind;
    std::size_t Count;
  };
  const RangeCase cases[] = {
      {12, scGreaterOrEqual, 30, scLessOrEqual, 11}, {13, scGreater, 29, scLess, 7},
      {12, scGreater, 30, scLess, 7},                {-5, scGreaterOrEqual, 2, scLessOrEqual, 2},
      {59, scGreaterOrEqual, 99, scLessOrEqual, 2},  {61, scGreaterOrEqual, 99, scLessOrEqual, 0},
      {40, scGreaterOrEqual, 20, scLessOrEqual, 0},  {-9, scGreaterOrEqual, -1, scLessOrEqual, 0},
  };
  for (const RangeCase& c : cases) {
    const Bytes low = ix.Record(c.Low), high = ix.Record(c.High);
    const TABSIndexKeyCondition main{low.data(), 1, c.LowKind, false}, partner{high.data(), 1, c.HighKind, false};
    auto scan = [&](TABSIndexSearchState& state) {
      std::vector<Integer> ids;
      TABSRecordID id;
      for (bool fromEnd = true; ix.index.FindNextMatch(0, fromEnd, &state, id, nullptr, &partner, &main, true);
           fromEnd = false)
        ids.push_back(id.PageNo);
      return ids;
    };
    TABSIndexSearchState own, seeded;
    ix.index.EstimateKeyCount(0, main, partner, page, &seeded);
    const std::vector<Integer> expected = scan(own);
    EXPECT_EQ(expected.size(), c.Count) << c.Low << ".." << c.High;
    EXPECT_EQ(scan(seeded), expected) << c.Low << ".." << c.High;
  }
  // Only a lower bound first is a forward scan's start: an estimate given the upper one
  // first hands nothing over.
  const Bytes low = ix.Record(12), high = ix.Record(30);
  const TABSIndexKeyCondition lower{low.data(), 1, scGreaterOrEqual, false}, upper{high.data(), 1, scLess, false};
  TABSIndexSearchState state;
  ix.index.EstimateKeyCount(0, upper, lower, page, &state);
  EXPECT_FALSE(state.Seeded);
  ix.index.EstimateKeyCount(0, lower, upper, page, &state);
  EXPECT_TRUE(state.Seeded);
}

TEST(TABSBTreeRecordIndex, NavigationRequestsWalkInIndexOrder) {
  IntIndex ix;
  TABSNavigationRequest request;
  Bytes buffer = ix.Record(0);
  request.RecordBuffer = buffer.data();
  request.Mode = nmNext;
  request.Bof = true;
  ix.index.NavigateFromRecord(0, request, 1, nullptr);
  EXPECT_EQ(request.Result, nrNotFound);  // an empty index
  EXPECT_EQ(CodeOf([&] {
              TABSNavigationRequest current;
              ix.index.NavigateFromRecord(0, current, 1, nullptr);
            }),
            20053);

  for (Integer k : {30, 10, 20, 40}) {
    ix.Insert(k, k);
    ix.table.Records[TABSRecordID{k, 0}] = ix.Record(k);
  }
  TABSIndexPositionCache cache;
  std::vector<Integer> seen;
  request.Bof = true;
  for (;;) {
    ix.index.NavigateFromRecord(0, request, 7, &cache);
    if (request.Result != nrRead) break;
    seen.push_back(request.RecordID.PageNo);
    Integer key;
    std::memcpy(&key, buffer.data() + 1, 4);
    EXPECT_EQ(key, request.RecordID.PageNo);  // the record was read into the buffer
    EXPECT_EQ(cache.RecordID.PageNo, request.RecordID.PageNo);
  }
  EXPECT_EQ(seen, (std::vector<Integer>{10, 20, 30, 40}));
  EXPECT_EQ(request.Result, nrEof);
  EXPECT_TRUE(request.Eof);

  // The record a cursor stood on was deleted: the next one by key follows it.
  ix.Delete(20, 20);
  buffer = ix.Record(20);
  request = TABSNavigationRequest{};
  request.Mode = nmNext;
  request.RecordBuffer = buffer.data();
  request.RecordID = TABSRecordID{20, 0};
  ix.index.NavigateFromRecord(0, request, 8, &cache);
  EXPECT_EQ(request.Result, nrNotFound);
  ix.index.NavigateFromPosition(0, request, 8, &cache);
  EXPECT_EQ(request.Result, nrRead);
  EXPECT_EQ(request.RecordID.PageNo, 30);
  request.Mode = nmPrior;
  ix.index.NavigateFromRecord(0, request, 8, &cache);  // from the cached path
  EXPECT_EQ(request.RecordID.PageNo, 10);
}

TEST(TABSBTreeRecordIndex, BuiltFromRecordsAndDistinctOverLeadingColumns) {
  TTestPageManager pm(91);
  TTestTable table({{"T", atString, 3}, {"N", atInteger, 0}});
  const std::pair<const char*, Integer> rows[] = {{"B", 1}, {"A", 2}, {"A", 1}, {"C", 5}, {"A", 3}};
  Integer page = 0;
  for (const auto& [text, n] : rows) {
    Bytes r = table.NewRecord();
    table.SetText(r, 0, text);
    table.SetInt(r, 1, n);
    table.Records[TABSRecordID{++page, 0}] = r;
  }
  auto source = [&, it = table.Records.begin()](TABSRecordID& id, Byte* record) mutable {
    if (it == table.Records.end()) return false;
    id = it->first;
    std::memcpy(record, it->second.data(), it->second.size());
    ++it;
    return true;
  };
  TABSBTreeRecordIndex index(&pm, table.FieldDefs, table.Reader());
  index.CreateIndex(0, *MakeIndexDef({{"T", false, false, 20}, {"N", false, false, 20}}), source);
  auto order = [&] {
    std::vector<Integer> ids;
    TABSKeyPath path;
    for (bool more = index.FirstEntry(0, path); more; more = index.NextEntry(0, path)) {
      TABSRecordID id;
      index.GetValueAtPath(0, path, id);
      ids.push_back(id.PageNo);
    }
    return ids;
  };
  EXPECT_EQ(order(), (std::vector<Integer>{3, 2, 5, 1, 4}));  // (A,1) (A,2) (A,3) (B,1) (C,5)

  // Distinct over the first column: of the A's only the first visible one stays visible.
  auto distinct = [&](Integer invisible) {
    std::vector<Integer> hidden;
    auto idAt = [&](const TABSKeyPath& path) {
      TABSRecordID id;
      index.GetValueAtPath(0, path, id);
      return id.PageNo;
    };
    index.ApplyDistinct(
        0, [&](const TABSKeyPath& path) { return idAt(path) != invisible; },
        [&](const TABSKeyPath& path) { hidden.push_back(idAt(path)); }, 1);
    return hidden;
  };
  EXPECT_EQ(distinct(-1), (std::vector<Integer>{2, 5}));
  EXPECT_EQ(distinct(3), (std::vector<Integer>{5}));
  EXPECT_EQ(index.KeyRef.ColumnCount, 2);  // back to every column

  index.RebuildIndex(0, nullptr);
  EXPECT_TRUE(order().empty());
}

TEST(TABSBTreeRecordIndex, EqualKeysStraddlingLeaves) {
  IntIndex ix;
  for (Integer id = 1; id <= 9; ++id) ix.Insert(50, id);  // three leaves of equal keys
  ix.Insert(10, 100);
  ix.Insert(90, 200);
  const Bytes fifty = ix.Record(50);
  TABSKeyPath path;
  TABSRecordID id;
  ASSERT_TRUE(ix.index.Search(0, TABSIndexKeyCondition{fifty.data(), 1, scEqual, false}, true, path));
  ix.index.GetValueAtPath(0, path, id);
  EXPECT_EQ(id.PageNo, 1);
  ASSERT_TRUE(ix.index.Search(0, TABSIndexKeyCondition{fifty.data(), 1, scEqual, false}, false, path));
  ix.index.GetValueAtPath(0, path, id);
  EXPECT_EQ(id.PageNo, 9);
  ASSERT_TRUE(ix.index.Search(0, TABSIndexKeyCondition{fifty.data(), 1, scGreater, false}, true, path));
  ix.index.GetValueAtPath(0, path, id);
  EXPECT_EQ(id.PageNo, 200);
}

// A text index whose column holds a prefix of 5 bytes of a VARCHAR(8).
TEST(TABSRecordKeyRef, PrefixColumnsTieUnlessRecordsSettleThem) {
  TTestTable table({{"T", atString, 8}, {"N", atInteger, 0}});
  TABSRecordKeyRef ref;
  ref.RecordReader = table.Reader();
  ref.Prepare(*MakeIndexDef({{"T", false, false, 5}, {"N", false, false, 20}}), table.FieldDefs);
  EXPECT_EQ(ref.KeySize, 8 + 5);
  auto record = [&](const char* text, Integer n, Integer page) {
    Bytes r = table.NewRecord();
    table.SetText(r, 0, text);
    table.SetInt(r, 1, n);
    table.Records[TABSRecordID{page, 0}] = r;
    return r;
  };
  const Bytes x = record("abcdefX", 2, 1), y = record("abcdefY", 1, 2), a = record("abc", 1, 3), b = record("abd", 0, 4);
  Bytes kx(13), ky(13), ka(13), kb(13);
  ref.BuildKey(y.data(), ky.data());
  ref.BuildKey(a.data(), ka.data());
  ref.BuildKey(b.data(), kb.data());
  ref.BuildKey(x.data(), kx.data());  // x is the record of the last key built
  const TABSRecordID idY{2, 0};
  EXPECT_EQ(ref.CompareStoredKeys(kx.data(), ky.data(), false, 0, nullptr, &idY), 0);  // tie, second column unread
  EXPECT_EQ(ref.CompareStoredKeys(kx.data(), ky.data(), true, 0, nullptr, &idY), -1);  // X < Y from the records
  EXPECT_EQ(ref.CompareStoredKeys(ka.data(), kb.data(), true, 0, nullptr, nullptr), -1);
  table.Records.clear();
  EXPECT_EQ(CodeOf([&] { ref.CompareStoredKeys(kx.data(), ky.data(), true, 0, nullptr, &idY); }), 20170);

  // Partial lengths: a key holding "ab" equals a record holding "abc".
  TTestTable text({{"T", atString, 8}});
  TABSRecordKeyRef whole;
  whole.Prepare(*MakeIndexDef({{"T", false, false, 20}}), text.FieldDefs);
  Bytes ab = text.NewRecord(), abc = text.NewRecord();
  text.SetText(ab, 0, "ab");
  text.SetText(abc, 0, "abc");
  Bytes k1(10), k2(10);
  whole.BuildKey(abc.data(), k2.data());
  whole.BuildKey(ab.data(), k1.data());
  EXPECT_EQ(whole.CompareStoredKeys(k1.data(), k2.data(), true, 0, nullptr, nullptr), -1);
  whole.SetPartialLengths(ab.data(), true);
  EXPECT_EQ(whole.CompareStoredKeys(k1.data(), k2.data(), true, 0, nullptr, nullptr), 0);

  TABSRecordKeyRef bad;
  EXPECT_EQ(CodeOf([&] { bad.Prepare(*MakeIndexDef({{"NOPE", false, false, 20}}), text.FieldDefs); }), 20043);
  TTestTable blob({{"B", atBlob, 0}});
  EXPECT_EQ(CodeOf([&] { bad.Prepare(*MakeIndexDef({{"B", false, false, 20}}), blob.FieldDefs); }), 20295);
}

TEST(TABSBTreePageIndex, RecordPagesAndAmounts) {
  TTestPageManager pm;
  TABSBTreeRecordPageIndex index(&pm);
  index.MaxRecordsPerPage = 4;
  index.CreateIndex(0);
  Integer page = -1;
  EXPECT_FALSE(index.FindPageWithFreeSlot(0, page));
  index.AddRecords(0, 7, 3);
  EXPECT_TRUE(index.FindPageWithFreeSlot(0, page));
  EXPECT_EQ(page, 7);
  index.AddRecords(0, 7, 1);
  EXPECT_FALSE(index.FindPageWithFreeSlot(0, page));
  EXPECT_EQ(CodeOf([&] { index.AddRecords(0, 7, 1); }), 20106);
  index.RemoveRecord(0, 7, 0);
  EXPECT_FALSE(index.FirstPage(0, page));  // amount 0 removed the entry
  EXPECT_EQ(CodeOf([&] { index.RemoveRecord(0, 7, -1); }), 20111);

  index.AddRecords(0, 9, 7);
  index.AddRecords(0, 3, 10);
  index.AddRecords(0, 5, 4);
  Integer at = 0;
  index.LocateRecordNumber(0, page, at, 0);
  EXPECT_EQ(std::pair(page, at), std::pair(3, 0));
  index.LocateRecordNumber(0, page, at, 13);
  EXPECT_EQ(std::pair(page, at), std::pair(5, 3));
  EXPECT_EQ(CodeOf([&] { index.LocateRecordNumber(0, page, at, 21); }), 20113);
  Int64 before = 0;
  index.CountRecordsBefore(0, 9, before, 2);
  EXPECT_EQ(before, 16);
  EXPECT_NO_THROW(index.CheckRecordCount(0, 21));
  EXPECT_EQ(CodeOf([&] { index.CheckRecordCount(0, 20); }), 20292);
  Integer next = 0;
  EXPECT_TRUE(index.NextPage(0, 3, next));
  EXPECT_EQ(next, 5);
  EXPECT_FALSE(index.NextPage(0, 9, next));
  EXPECT_EQ(CodeOf([&] { index.PriorPage(0, 4, next); }), 20105);

  TABSBTreeRecordPageIndex empty(&pm);
  empty.MaxRecordsPerPage = 4;
  empty.CreateIndex(0);
  empty.AddRecords(0, 7, 1);
  empty.RemoveRecord(0, 7, -1);
  EXPECT_FALSE(empty.FirstPage(0, page));
  empty.AddRecords(0, 7, 4);
  empty.RemoveRecord(0, 7, 0);
  empty.AddRecords(0, 8, 1);
  empty.RemoveRecord(0, 8, 0);
  TABSBTreeRecordPageIndex none(&pm);
  EXPECT_EQ(CodeOf([&] { none.AddRecords(0, 1, 1); }), 20118);
}

// Which page takes the next record in an index of several levels: the last leaf's entries
// from its end, at most count - 1 of them (at least one), then the first leaf's from its
// start likewise; a page with room elsewhere is not found. Checked against that rule on the
// leaves as the index walks them, for random amounts; the record goes to the entry found.
TEST(TABSBTreePageIndex, APageWithRoomComesFromTheEndLeaves) {
  TTestPageManager pm(128);  // 88 data bytes: at most 11 entries a leaf
  TABSBTreeRecordPageIndex index(&pm);
  index.MaxRecordsPerPage = 3;
  index.CreateIndex(0);
  std::mt19937 random(11);
  std::vector<Integer> amounts(200);
  for (Integer no = 0; no < 200; ++no) {
    amounts[static_cast<std::size_t>(no)] = 1 + static_cast<Integer>(random() % 3);
    index.AddRecords(0, no + 1, amounts[static_cast<std::size_t>(no)]);
  }
  for (Integer round = 0; round < 300; ++round) {
    // The leaves, each a list of page numbers, in index order.
    std::vector<std::vector<Integer>> leaves;
    TABSKeyPath path;
    Integer leafPage = -1;
    for (bool more = index.FirstEntry(0, path); more; more = index.NextEntry(0, path)) {
      if (path.Entries[path.Count - 1].PageNo != leafPage) leaves.emplace_back();
      leafPage = path.Entries[path.Count - 1].PageNo;
      leaves.back().push_back(index.GetKey(0, path));
    }
    ASSERT_GT(leaves.size(), 2u);
    Integer expected = -1;
    for (const bool fromLast : {true, false}) {
      const std::vector<Integer>& leaf = fromLast ? leaves.back() : leaves.front();
      const Integer n = static_cast<Integer>(leaf.size());
      for (Integer t = 0; t < std::max(n - 1, 1) && expected < 0; ++t) {
        const Integer no = leaf[static_cast<std::size_t>(fromLast ? n - 1 - t : t)];
        if (amounts[static_cast<std::size_t>(no - 1)] < 3) expected = no;
      }
      if (expected >= 0) break;
    }
    Integer found = -1;
    TABSKeyPath at;
    ASSERT_EQ(index.FindPageWithFreeSlot(0, found, at), expected >= 0) << round;
    if (expected < 0) {
      // Fill a random page that is not full, anywhere, and go on.
      const Integer no = 1 + static_cast<Integer>(random() % 200);
      if (amounts[static_cast<std::size_t>(no - 1)] < 3) {
        index.AddRecords(0, no, 1);
        ++amounts[static_cast<std::size_t>(no - 1)];
      }
      continue;
    }
    ASSERT_EQ(found, expected) << round;
    index.AddRecordsAt(0, at, 1);
    ++amounts[static_cast<std::size_t>(found - 1)];
    // Now and then a page of an end leaf empties a slot again.
    if (round % 3 == 0) {
      const std::vector<Integer>& leaf = random() % 2 ? leaves.back() : leaves.front();
      const Integer no = leaf[random() % leaf.size()];
      index.RemoveRecord(0, no, -1);
      if (--amounts[static_cast<std::size_t>(no - 1)] == 0) {
        index.AddRecords(0, no, 1);  // the entry stays
        amounts[static_cast<std::size_t>(no - 1)] = 1;
      }
    }
  }
  Int64 total = 0;
  for (Integer a : amounts) total += a;
  EXPECT_NO_THROW(index.CheckRecordCount(0, total));
}

TEST(TABSBTreePageIndex, BlobPageRoomAndManyPages) {
  TTestPageManager pm;
  TABSBTreeBlobPageIndex index(&pm);
  index.CreateIndex(0);
  index.AddToPage(0, 4000, 11);
  EXPECT_TRUE(index.HasRoom(4000, 53));  // data size 4056
  EXPECT_FALSE(index.HasRoom(4000, 54));
  Integer found = -1;
  EXPECT_TRUE(index.FindPageWithRoom(0, 53, found));
  EXPECT_EQ(found, 11);
  EXPECT_FALSE(index.FindPageWithRoom(0, 54, found));
  EXPECT_EQ(index.GetUsed(0, 11), 4000);
  EXPECT_EQ(index.GetUsed(0, 12), -1);
  // Enough pages for a multi-level tree; each found and removed again.
  for (Integer p = 100; p < 3000; ++p) index.AddToPage(0, p % 50 + 1, p);
  for (Integer p = 100; p < 3000; p += 7) EXPECT_EQ(index.GetUsed(0, p), p % 50 + 1);
  for (Integer p = 100; p < 3000; ++p) index.RemoveFromPage(0, p % 50 + 1, p);
  EXPECT_EQ(index.GetUsed(0, 2999), -1);
  EXPECT_EQ(index.GetUsed(0, 11), 4000);
  // Amounts live in 16 bits: none is cut or wrapped round.
  EXPECT_EQ(CodeOf([&] { index.AddToPage(0, 70000, 12); }), 20106);
  EXPECT_EQ(index.GetUsed(0, 12), -1);
  EXPECT_EQ(CodeOf([&] { index.RemoveFromPage(0, 4001, 11); }), 20112);
  EXPECT_EQ(index.GetUsed(0, 11), 4000);
}

// A page index without a tree raises each operation's own code and text.
TEST(TABSBTreePageIndex, AMissingRootRaisesEachOperationsCode) {
  TTestPageManager pm;
  TABSBTreeRecordPageIndex index(&pm);
  index.MaxRecordsPerPage = 4;
  TABSKeyPath path;
  Integer page = 0;
  struct CodeCase {
    const char* Operation;
    std::function<void()> Call;
    Integer Code;
    const char* Text;
  };
  const CodeCase cases[] = {
      {"FirstEntry", [&] { index.FirstEntry(0, path); }, 20115, "Index error: invalid page number"},
      {"LastEntry", [&] { index.LastEntry(0, path); }, 20116, "Index error: invalid page number"},
      {"FindPage", [&] { index.FindPage(0, 7, path); }, 20117, "Index error: invalid page number"},
      {"AddRecords", [&] { index.AddRecords(0, 7, 1); }, 20118, "Index error: invalid page number"},
      {"RemoveRecord", [&] { index.RemoveRecord(0, 7, -1); }, 20110, "Invalid page number"},
      {"FindPageWithFreeSlot", [&] { index.FindPageWithFreeSlot(0, page); }, 20116, "Index error: invalid page number"},
  };
  for (const CodeCase& c : cases) {
    Integer code = 0;
    std::string text;
    try {
      c.Call();
    } catch (const EABSException& e) {
      code = e.NativeError;
      text = e.TextWithoutCode();
    }
    EXPECT_EQ(code, c.Code) << c.Operation;
    EXPECT_EQ(text, c.Text) << c.Operation;
  }
}

// Damaged index pages raise engine errors and are never read or written out of bounds.
TEST(TABSBTreePage, DamagedPagesRaiseEngineErrors) {
  IntIndex ix;
  for (Integer k = 0; k < 60; ++k) ix.Insert(k, k);
  ix.pm.CommitSessionPages(0);
  const Integer pages = ix.pm.PageCount;
  std::vector<Bytes> clean;
  for (Integer p = 0; p < pages; ++p) clean.push_back(ix.pm.Image(p));
  std::mt19937 rng(20261212);
  Integer raised = 0;
  for (int round = 0; round < 400; ++round) {
    for (Integer p = 0; p < pages; ++p) ix.pm.Image(p) = clean[static_cast<std::size_t>(p)];
    const Integer victim = static_cast<Integer>(rng() % pages);
    for (int flips = 1 + rng() % 4; flips > 0; --flips)
      ix.pm.Image(victim)[rng() % 91] = static_cast<Byte>(rng());  // header or B-tree data
    ix.pm.ForgetCache();  // read the damage
    auto operations = [&] {
      ix.Order();
      TABSKeyPath path;
      ix.index.FindRecordKeyPath(0, TABSRecordID{30, 0}, path, ix.Record(30).data());
      ix.Insert(1000 + round, 1000 + round);
      ix.pm.RollbackSessionPages(0);
    };
    if (CodeOf(operations) != 0) {
      ++raised;
      ix.pm.RollbackSessionPages(0);
      // A page found damaged is not trusted later from the cache: the same damage raises again.
      EXPECT_NE(CodeOf(operations), 0) << round;
      ix.pm.RollbackSessionPages(0);
    }
  }
  EXPECT_GT(raised, 0);
}

TEST(TABSKeyPath, TreesDeeperThanThePathRaiseThePathError) {
  IntIndex ix;
  // A node whose only child is itself: every descent goes round until the path is full.
  TABSPage* root = ix.pm.GetPage(0, 0, false, ptTableIndex);
  Byte* d = root->GetData();
  d[1] = 0;       // a node
  d[14] = 1;      // one entry
  std::memset(d + 18, 0, 9);  // zero key, child page 0
  root->Dirty = true;
  ix.pm.ReleasePage(root);
  EXPECT_EQ(CodeOf([&] { ix.Insert(5, 5); }), 20051);
  TABSKeyPath path;
  EXPECT_EQ(CodeOf([&] { ix.index.FirstEntry(0, path); }), 20051);
  EXPECT_EQ(CodeOf([&] { ix.index.DropIndex(0); }), 20051);
  ix.pm.RollbackSessionPages(0);
}

// ---- Merges and the separators they leave, byte by byte ----

// Leaves and nodes of the 91-byte pages hold 3 entries; a leaf is underfull with at most 1
// and merges with a neighbour when the two hold at most 2. Inserting 10 to 60 in order
// makes a root node over three leaves: pages 1 {10, 20}, 2 {30, 40}, 3 {50, 60}.
TEST(TABSBTreePage, MergesKeepSeparatorsAndTheLeftmostZeroKey) {
  struct Entry {
    Integer Key;  // 0: the all-zero key
    Integer Child;
  };
  struct MergeCase {
    const char* Name;
    std::vector<Integer> Inserts, Deletes;
    std::vector<Entry> Root;          // the root's entries afterwards
    std::vector<Integer> Order;       // the keys (record ids) in index order
    std::vector<Integer> Freed;       // pages freed at commit
  };
  const std::vector<Integer> six = {10, 20, 30, 40, 50, 60};
  const MergeCase cases[] = {
      // The first child has no left neighbour: it goes into its right one, and entry 1
      // takes entry 0's key before entry 0 goes, so the leftmost node keeps a zero entry 0.
      {"first child emptied into its right neighbour", six, {10, 20}, {{0, 2}, {50, 3}}, {30, 40, 50, 60}, {1}},
      {"first child of one entry into a right neighbour of one", six, {40, 20}, {{0, 2}, {50, 3}},
       {10, 30, 50, 60}, {1}},
      // A middle child: its right neighbour's separator becomes its own.
      {"middle child into its right neighbour", six, {60, 40}, {{0, 1}, {30, 3}}, {10, 20, 30, 50}, {2}},
      // The last child: into its left neighbour, no separator changes.
      {"last child into its left neighbour", six, {20, 60, 50}, {{0, 1}, {30, 2}}, {10, 30, 40}, {3}},
      // Beyond the size rule: an emptied leaf between two leaves that fill their pages
      // exactly (3 x 11 + 18 = 51 bytes) still leaves the tree.
      {"emptied leaf between two full ones", {10, 20, 30, 40, 50, 60, 15, 70}, {30, 40}, {{0, 1}, {50, 3}},
       {10, 15, 20, 50, 60, 70}, {2}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.Name);
    IntIndex ix;
    for (Integer k : c.Inserts) ix.Insert(k, k);
    ix.pm.CommitSessionPages(0);
    for (Integer k : c.Deletes) ix.Delete(k, k);
    ix.pm.CommitSessionPages(0);
    const Bytes root = DataOf(ix.pm, 0);
    EXPECT_EQ(root[0], 1);
    EXPECT_EQ(root[1], 0);  // still a node
    ASSERT_EQ(Integer(root[14]), static_cast<Integer>(c.Root.size()));
    for (std::size_t i = 0; i < c.Root.size(); ++i) {
      const Byte* e = root.data() + 18 + 9 * i;
      Bytes key(5, 0);
      std::memcpy(key.data() + 1, &c.Root[i].Key, 4);
      EXPECT_EQ(Bytes(e, e + 5), key) << "entry " << i;
      Integer child;
      std::memcpy(&child, e + 5, 4);
      EXPECT_EQ(child, c.Root[i].Child) << "entry " << i;
    }
    EXPECT_EQ(ix.Order(), c.Order);
    for (Integer p : c.Freed) EXPECT_TRUE(ix.pm.IsFree(p)) << p;
  }
}

// ---- The codes of a missing root ----

TEST(TABSBTreeRecordIndex, AMissingRootRaisesEachOperationsCode) {
  IntIndex ix;
  ix.Insert(10, 10);
  ix.pm.CommitSessionPages(0);
  ix.index.IndexDef.RootPage = -1;
  const Bytes record = ix.Record(10);
  const TABSIndexKeyCondition condition{record.data(), 1, scGreaterOrEqual, false};
  TABSKeyPath path;
  path.Push(0, 0, 1);
  TABSRecordID id{10, 0};
  auto navigate = [&](bool fromPosition) {
    Bytes buffer = record;
    TABSNavigationRequest request;
    request.Mode = nmNext;
    request.RecordID = id;
    request.RecordBuffer = buffer.data();
    if (fromPosition)
      ix.index.NavigateFromPosition(0, request, 1, nullptr);
    else
      ix.index.NavigateFromRecord(0, request, 1, nullptr);
  };
  struct CodeCase {
    const char* Operation;
    std::function<void()> Call;
    Integer Code;
  };
  // "Invalid page number" with the operation's own code where it has one; the page
  // manager's failure to read page -1 (here 20299) where it has none.
  const CodeCase cases[] = {
      {"DropIndex", [&] { ix.index.DropIndex(0); }, 20119},
      {"EmptyIndex", [&] { ix.index.EmptyIndex(0); }, 20120},
      {"FirstEntry", [&] { ix.index.FirstEntry(0, path); }, 20121},
      {"LastEntry", [&] { ix.index.LastEntry(0, path); }, 20122},
      {"NavigateFromRecord", [&] { navigate(false); }, 20123},
      {"FindRecordKeyPath", [&] { ix.index.FindRecordKeyPath(0, id, path, record.data()); }, 20124},
      {"GetRecNo", [&] { ix.index.GetRecNo(0, id, record.data()); }, 20124},
      {"SetRecNo", [&] { ix.index.SetRecNo(0, id, 1); }, 20121},
      {"EstimateKeyCount", [&] { ix.index.EstimateKeyCount(0, condition, condition, 1); }, 20125},
      {"IsKeyUnique", [&] { ix.index.IsKeyUnique(0, record.data()); }, 20126},
      {"InsertKey", [&] { ix.index.InsertKey(0, record.data(), id); }, 20127},
      {"NavigateFromPosition", [&] { navigate(true); }, 20293},
      {"DeleteKey", [&] { ix.index.DeleteKey(0, record.data(), id); }, 20299},
      {"UpdateKey, delete phase", [&] { ix.index.UpdateKey(0, record.data(), ix.Record(11).data(), id, true); }, 20299},
      {"KeyPathToRecordId", [&] { ix.index.KeyPathToRecordId(0, path, id); }, 20299},
      {"FindNextMatch",
       [&] {
         TABSIndexSearchState state;
         ix.index.FindNextMatch(0, true, &state, id, nullptr, nullptr, &condition, true);
       },
       20299},
  };
  for (const CodeCase& c : cases) {
    std::string message;
    Integer code = 0;
    try {
      c.Call();
    } catch (const EABSException& e) {
      code = e.NativeError;
      message = e.TextWithoutCode();
    }
    EXPECT_EQ(code, c.Code) << c.Operation;
    if (c.Code != 20299) {
      EXPECT_EQ(message, "Invalid page number") << c.Operation;
    }
    ix.pm.RollbackSessionPages(0);
  }
}

// ---- Every row of the search tables ----

// The in-page search and the search rules written out literally over int32 keys:
// FindInPage, the leaf rows and the node rows, for a root node over leaves. The key reference compares through
// CompareStoredKeys or, with the integer shape, in place.
class TIntKeyRef : public TABSPageKeyRef {
 public:
  explicit TIntKeyRef(bool shape) : shape_(shape) {}
  bool GetIntegerKeyShape(TABSIntegerKeyShape& shape) const override {
    return shape_ && TABSPageKeyRef::GetIntegerKeyShape(shape);
  }

 private:
  bool shape_;
};

struct TFound {
  Byte Result;
  Integer Position;
};

TFound RuleFindInPage(const std::vector<Integer>& keys, Integer low, Byte mode, Integer key) {
  const Integer n = static_cast<Integer>(keys.size());
  if (n == 0) return {fpEmpty, 0};
  auto compare = [&](Integer i) { return key < keys[i] ? -1 : (key > keys[i] ? 1 : 0); };
  Integer lo = low, hi = n - 1;
  for (;;) {
    Integer probe = (lo + hi) / 2;
    const Integer c = compare(probe);
    if (c == 0) {
      if (mode == 0)
        while (probe - 1 >= low && compare(probe - 1) == 0) --probe;
      if (mode == 1)
        while (probe + 1 <= n - 1 && compare(probe + 1) == 0) ++probe;
      return {fpFound, probe};
    }
    if (c < 0)
      hi = probe - 1;
    else
      lo = probe + 1;
    if (hi < lo) return {fpNotFound, lo};
  }
}

// The leaf table: the position found, -1 for none.
Integer RuleLeafSearch(const std::vector<Integer>& keys, bool forward, Byte type, Integer key) {
  const Integer n = static_cast<Integer>(keys.size());
  Integer r = -1;
  switch (type) {
    case scEqual: {
      const TFound f = RuleFindInPage(keys, 0, forward ? 0 : 1, key);
      r = f.Result == fpFound ? f.Position : -1;
      break;
    }
    case scLess: {
      const TFound f = RuleFindInPage(keys, 0, 0, key);
      r = forward ? (f.Position > 0 ? 0 : -1) : f.Position - 1;
      break;
    }
    case scGreater: {
      const TFound f = RuleFindInPage(keys, 0, 1, key);
      const Integer p = f.Result == fpFound ? f.Position + 1 : f.Position;
      r = p < n ? (forward ? p : n - 1) : -1;
      break;
    }
    case scLessOrEqual:
      if (forward) {
        const TFound f = RuleFindInPage(keys, 0, 0, key);
        r = f.Result == fpFound || f.Position > 0 ? 0 : -1;
      } else {
        const TFound f = RuleFindInPage(keys, 0, 1, key);
        r = f.Result == fpFound ? f.Position : f.Position - 1;
      }
      break;
    case scGreaterOrEqual: {
      const TFound f = RuleFindInPage(keys, 0, forward ? 0 : 2, key);
      r = f.Position < n ? (forward ? f.Position : n - 1) : -1;
      break;
    }
  }
  return r >= 0 && r < n ? r : -1;
}

// The node table: the range of children to visit (separators: the node's keys).
void RuleChildRange(const std::vector<Integer>& separators, Byte type, Integer key, Integer& first, Integer& last) {
  first = 0;
  last = static_cast<Integer>(separators.size()) - 1;
  switch (type) {
    case scEqual: {
      const TFound f = RuleFindInPage(separators, 1, 0, key);
      first = f.Result == fpFound ? std::max(f.Position - 1, 0) : f.Position - 1;
      last = f.Result == fpFound ? RuleFindInPage(separators, 1, 1, key).Position : first;
      break;
    }
    case scLess:
      last = RuleFindInPage(separators, 1, 0, key).Position - 1;
      break;
    case scGreater: {
      const TFound f = RuleFindInPage(separators, 1, 1, key);
      first = f.Result == fpFound ? f.Position : f.Position - 1;
      break;
    }
    case scLessOrEqual: {
      const TFound f = RuleFindInPage(separators, 1, 1, key);
      last = f.Result == fpFound ? f.Position : f.Position - 1;
      break;
    }
    case scGreaterOrEqual:
      first = RuleFindInPage(separators, 1, 0, key).Position - 1;
      break;
  }
}

// Random root nodes of 2 to 5 leaves of 1 to 4 ascending keys with repeats (runs of a key
// straddle leaves), separators anywhere between the neighbouring leaves' keys (a separator
// may lie below its child's first key, as after deletions): every type in both directions
// for every key from below the smallest to above the largest gives the entry the rules
// give, which is also the first (forward) or last (backward) entry meeting the condition.
TEST(TABSBTreePage, SearchesFollowEveryRowOfTheLeafAndNodeRules) {
  for (const bool shape : {false, true}) {
    std::mt19937 rng(shape ? 3136 : 6313);
    for (int round = 0; round < 1500; ++round) {
      TTestPageManager pm;
      TIntKeyRef ref(shape);
      TABSBTreePagePtr root = TABSBTreePage::Create(&pm, &ref, 0);
      root->InitAsRoot();
      root->SetIsLeaf(false);
      const Integer children = 2 + static_cast<Integer>(rng() % 4);
      std::vector<std::vector<Integer>> leaves(static_cast<std::size_t>(children));
      std::vector<Integer> all, firstOf;
      Integer key = static_cast<Integer>(rng() % 3);
      for (auto& leaf : leaves) {
        firstOf.push_back(static_cast<Integer>(all.size()));
        for (Integer m = 1 + static_cast<Integer>(rng() % 4); m > 0; --m) {
          key += rng() % 3 == 0 ? 1 : 0;
          leaf.push_back(key);
          all.push_back(key);
        }
      }
      std::vector<Integer> separators(static_cast<std::size_t>(children), 0), pageNos;
      for (std::size_t c = 1; c < leaves.size(); ++c) {
        const Integer below = leaves[c - 1].back(), above = leaves[c].front();
        separators[c] = below + static_cast<Integer>(rng() % static_cast<unsigned>(above - below + 1));
      }
      Word value = 0;
      for (const auto& keys : leaves) {
        TABSBTreePagePtr leaf = root->NewPage(0);
        leaf->InitAsRoot();
        leaf->SetIsRoot(false);
        for (std::size_t i = 0; i < keys.size(); ++i, ++value)
          leaf->InsertEntryAt(reinterpret_cast<const Byte*>(&keys[i]), reinterpret_cast<const Byte*>(&value),
                              static_cast<Integer>(i));
        leaf->SetDirty(true);
        pageNos.push_back(leaf->GetPageNo());
      }
      for (Integer c = 0; c < children; ++c) {
        TABSBTreePagePtr leaf = root->GetPage(0, pageNos[c]);
        leaf->SetPrevPageNo(c > 0 ? pageNos[c - 1] : -1);
        leaf->SetNextPageNo(c + 1 < children ? pageNos[c + 1] : -1);
        root->InsertEntryAt(c > 0 ? reinterpret_cast<const Byte*>(&separators[c]) : nullptr,
                            reinterpret_cast<const Byte*>(&pageNos[c]), c);
      }
      for (Integer k = all.front() - 1; k <= all.back() + 1; ++k)
        for (Byte type = scEqual; type <= scGreaterOrEqual; ++type)
          for (const bool forward : {true, false}) {
            Integer first, last, expected = -1;
            RuleChildRange(separators, type, k, first, last);
            for (Integer i = 0; i <= last - first && expected < 0; ++i) {
              const Integer c = forward ? first + i : last - i;
              const Integer p = RuleLeafSearch(leaves[static_cast<std::size_t>(c)], forward, type, k);
              if (p >= 0) expected = firstOf[static_cast<std::size_t>(c)] + p;
            }
            Integer meets = -1;
            for (std::size_t i = 0; i < all.size() && meets < 0; ++i) {
              const std::size_t at = forward ? i : all.size() - 1 - i;
              const Integer e = all[at];
              if (type == scEqual ? e == k
                  : type == scLess ? e < k
                  : type == scGreater ? e > k
                  : type == scLessOrEqual ? e <= k
                                          : e >= k)
                meets = static_cast<Integer>(at);
            }
            SCOPED_TRACE(testing::Message() << "round " << round << ", type " << int(type) << ", key " << k
                                            << (forward ? ", forward" : ", backward"));
            ASSERT_EQ(expected, meets);  // the rules find what they should
            TABSKeyPath path;
            Integer got = -1;
            if (root->Search(0, forward, path, type, reinterpret_cast<const Byte*>(&k))) {
              ASSERT_EQ(path.Count, 2);
              const TABSKeyPathEntry& e = path.Entries[1];
              EXPECT_EQ(pageNos[static_cast<std::size_t>(path.Entries[0].Position)], e.PageNo);
              got = firstOf[static_cast<std::size_t>(path.Entries[0].Position)] + e.Position;
            }
            ASSERT_EQ(got, expected);
          }
    }
  }
}

}  // namespace

// An index built over a table's records holds them in the order, ties included, that
// inserting them one by one gives, and stays a tree every later operation works on: one
// integer column either way with nulls and many equal keys, a signed 8-byte and an unsigned
// 1-byte one, a text column, two columns, and a prefix column (whose ties read the records);
// on pages that make trees of several levels and on ordinary ones.
TEST(TABSBTreeRecordIndex, BuiltFromRecordsInTheOrderInsertsGive) {
  struct Case {
    const char* name;
    TABSAdvancedDataType type;
    Integer size;
    std::vector<TABSIndexColumn> columns;
  };
  const Case cases[] = {
      {"int", atInteger, 0, {{"K", false, false, 20}}},
      {"int desc", atInteger, 0, {{"K", true, false, 20}}},
      {"int64 desc", atLargeInt, 0, {{"K", true, false, 20}}},
      {"byte", atByte, 0, {{"K", false, false, 20}}},
      {"text", atString, 6, {{"T", false, false, 20}}},
      {"text desc, int", atString, 6, {{"T", true, false, 20}, {"K", false, false, 20}}},
      {"prefix text", atString, 30, {{"T", false, false, 4}}},
      {"prefix text desc, int", atString, 30, {{"T", true, false, 4}, {"K", false, false, 20}}},
      {"text any case", atString, 6, {{"T", false, true, 20}}},
      {"prefix text any case desc", atString, 30, {{"T", true, true, 4}}},
      {"prefix text at its length", atString, 30, {{"T", false, false, 13}}},
  };
  for (const Case& c : cases) {
    for (Word pageSize : {Word{140}, Word{4096}}) {
      SCOPED_TRACE(std::string(c.name) + " page " + std::to_string(pageSize));
      TTestTable table({{"K", c.type == atString ? atInteger : c.type, 0}, {"T", atString, std::max(c.size, 6)}});
      std::mt19937 rng(7);
      const Integer rows = pageSize < 1000 ? 700 : 5000;
      // Record ids out of order as a table's free slots give them.
      std::vector<TABSRecordID> ids;
      for (Integer i = 0; i < rows; ++i) ids.push_back(TABSRecordID{static_cast<Integer>(rng() % 400), static_cast<Word>(i)});
      for (const TABSRecordID& id : ids) {
        std::vector<Byte> r = table.NewRecord();
        if (rng() % 10 != 0) table.SetInt(r, 0, static_cast<Int64>(rng() % 20) - (c.type == atByte ? 0 : 8));
        // Texts that tie by collation and differ in case, GBK characters, and empty ones;
        // behind a common start when the column is a prefix.
        const char* texts[] = {"", "a", "A", "b", "ab", "Ab", "a-b", "10", "9", "\xCD\xF5", "\xC0\xEE", "\xCD\xF5a"};
        if (rng() % 10 != 0)
          table.SetText(r, 1, std::string(c.size > 6 ? "long prefix " : "") + texts[rng() % std::size(texts)]);
        table.Records[id] = r;
      }
      auto def = [&] {
        auto d = MakeIndexDef({});
        d->Columns = c.columns;
        return d;
      };
      auto order = [](TABSBTreeRecordIndex& index) {
        std::vector<TABSRecordID> out;
        TABSKeyPath path;
        for (bool more = index.FirstEntry(0, path); more; more = index.NextEntry(0, path)) {
          TABSRecordID id;
          index.GetValueAtPath(0, path, id);
          out.push_back(id);
        }
        return out;
      };
      TTestPageManager insertedPages(pageSize), builtPages(pageSize);
      TABSBTreeRecordIndex inserted(&insertedPages, table.FieldDefs, table.Reader());
      inserted.CreateIndex(0, *def());
      for (const TABSRecordID& id : ids) inserted.InsertKey(0, table.Records[id].data(), id);
      TABSBTreeRecordIndex built(&builtPages, table.FieldDefs, table.Reader());
      auto source = [&, i = std::size_t{0}](TABSRecordID& id, Byte* record) mutable {
        if (i == ids.size()) return false;
        id = ids[i++];
        std::memcpy(record, table.Records[id].data(), table.Records[id].size());
        return true;
      };
      built.CreateIndex(0, *def(), source);
      const std::vector<TABSRecordID> expected = order(inserted);
      ASSERT_EQ(order(built), expected);
      // Backwards, by record number, and every record found from its key.
      std::vector<TABSRecordID> backwards;
      TABSKeyPath path;
      for (bool more = built.LastEntry(0, path); more; more = built.PriorEntry(0, path)) {
        TABSRecordID id;
        built.GetValueAtPath(0, path, id);
        backwards.insert(backwards.begin(), id);
      }
      EXPECT_EQ(backwards, expected);
      for (Integer n : {1, rows / 3, rows}) {
        TABSRecordID id;
        built.SetRecNo(0, id, n);
        EXPECT_EQ(id, expected[static_cast<std::size_t>(n - 1)]);
        EXPECT_EQ(built.GetRecNo(0, id, table.Records[id].data()), n);
      }
      // Later deletes and inserts keep both trees in the same order.
      for (Integer i = 0; i < rows / 2; ++i) {
        const TABSRecordID id = ids[static_cast<std::size_t>(i * 2)];
        inserted.DeleteKey(0, table.Records[id].data(), id);
        built.DeleteKey(0, table.Records[id].data(), id);
      }
      for (Integer i = 0; i < rows / 4; ++i) {
        const TABSRecordID id = ids[static_cast<std::size_t>(i * 4)];
        inserted.InsertKey(0, table.Records[id].data(), id);
        built.InsertKey(0, table.Records[id].data(), id);
      }
      EXPECT_EQ(order(built), order(inserted));
    }
  }
}

// A built index fills its pages: over many records with one key (what a title click sorts
// by Qty meets) it takes no more pages than the records fill, where one insert at a time
// leaves every page it splits half empty and reads a child's first entry at each tie.
TEST(TABSBTreeRecordIndex, BuiltFromRecordsFillsItsPages) {
  TTestPageManager pm(4096);
  TTestTable table({{"K", atInteger, 0}});
  const Integer rows = 20000;
  for (Integer i = 0; i < rows; ++i) {
    std::vector<Byte> r = table.NewRecord();
    table.SetInt(r, 0, i % 3);
    table.Records[TABSRecordID{i / 100, static_cast<Word>(i % 100)}] = r;
  }
  auto source = [&, it = table.Records.begin()](TABSRecordID& id, Byte* record) mutable {
    if (it == table.Records.end()) return false;
    id = it->first;
    std::memcpy(record, it->second.data(), it->second.size());
    ++it;
    return true;
  };
  TABSBTreeRecordIndex index(&pm, table.FieldDefs, table.Reader());
  index.CreateIndex(0, *MakeIndexDef({{"K", true, false, 20}}), source);
  const Integer leafCap = (pm.PageDataSize - BTreeHeaderSize) / index.GetKeyEntrySize();
  const Integer leaves = (rows + leafCap - 1) / leafCap;
  EXPECT_LE(pm.LivePageCount(), leaves + 2);  // the leaves, a node or two above them and the root
  TABSRecordID first;
  index.SetRecNo(0, first, 1);
  EXPECT_EQ(first, (TABSRecordID{0, 2}));  // the first record of key 2, the highest
}
