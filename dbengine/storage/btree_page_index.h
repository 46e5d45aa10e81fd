// Page indexes: small B-trees keyed by page number with a uint16 amount per page. The record
// page index lists a table's record pages with the records on each; the BLOB page index its
// shared BLOB pages with the bytes in use on each. Every page number occurs at most once;
// an entry appears when a page first gets an amount and goes when the amount falls to 0.
#pragma once

#include "dbengine/storage/btree_page.h"

class TABSBTreePageIndex : public TObject {
 public:
  explicit TABSBTreePageIndex(TABSPageManager* pageManager) : PageManager(pageManager) {}

  // Whether a page holding amount can take add more.
  virtual bool HasRoom(Integer amount, Integer add) const = 0;
  // The same rule as a bound: a page has room for add exactly while its amount is below it.
  virtual Integer RoomBelow(Integer add) const = 0;

  // A new empty tree for the session; RootPageNo becomes its root.
  void CreateIndex(Integer session);
  // Every page freed at commit; RootPageNo -1.
  void DropIndex(Integer session);
  // An empty tree at the same root.
  void EmptyIndex(Integer session);
  void SetRootPageNo(Integer pageNo) { RootPageNo = pageNo; }

  // The first / last entry (20115 / 20116 "Index error: invalid page number" without a tree);
  // the next (20099 for an empty path, 20100 without a next page) / prior (20101, 20102).
  bool FirstEntry(Integer session, TABSKeyPath& path);
  bool LastEntry(Integer session, TABSKeyPath& path);
  bool NextEntry(Integer session, TABSKeyPath& path);
  bool PriorEntry(Integer session, TABSKeyPath& path);
  // The entry of pageNo (20117 without a tree).
  bool FindPage(Integer session, Integer pageNo, TABSKeyPath& path);
  // The amount / page number at the path's last level (20107 / 20103 "Index error: invalid
  // position" for an empty path); SetValue writes the amount (20108).
  Word GetValue(Integer session, const TABSKeyPath& path);
  Integer GetKey(Integer session, const TABSKeyPath& path);
  void SetValue(Integer session, const TABSKeyPath& path, Word amount);
  // A page with room for amount: the last leaf's entries backwards, then the first leaf's
  // forwards (each at most its entry count - 1 tests, at least one); false when none.
  bool FindPageWithRoom(Integer session, Integer amount, Integer& pageNo);
  // The same, also giving the path of the page's entry (for AddAmountAt).
  bool FindPageWithRoom(Integer session, Integer amount, Integer& pageNo, TABSKeyPath& path);
  // The same, also keeping the leaf of the entry open (for AddAmountIn).
  bool FindPageWithRoom(Integer session, Integer amount, Integer& pageNo, TABSKeyPath& path, TABSBTreePagePtr& leaf);
  // Adds amount to the page's entry, making the entry when missing (20118 without a tree;
  // 20106 "Cannot add data item to page. Page is full" when it has no room or the sum leaves
  // the 16 bits of an amount).
  void AddAmount(Integer session, Integer amount, Integer pageNo);
  // AddAmount on the entry at path (as FindPageWithRoom gave it, the tree unchanged since).
  void AddAmountAt(Integer session, const TABSKeyPath& path, Integer amount);
  // AddAmountAt with the leaf FindPageWithRoom kept open.
  void AddAmountIn(TABSBTreePage& leaf, const TABSKeyPath& path, Integer amount);
  // The page's amount becomes newAmount, or its amount less amount when newAmount < 0; an
  // amount of 0 removes the entry. 20110 without a tree, 20111 for a page not in the index,
  // 20112 "Index error: page is empty" when subtracting from 0 or below 0.
  void RemoveAmount(Integer session, Integer amount, Integer newAmount, Integer pageNo);

  Integer RootPageNo = -1;       // -1 while there is no tree
  TABSPageKeyRef KeyRef;         // int32 page numbers, uint16 amounts
  TABSPageManager* PageManager;  // the index's pages

 protected:
  TABSBTreePagePtr Root(Integer session, Integer code);
  // Entry (pageNo, amount) for the tree operations.
  static void MakeEntry(Integer pageNo, Word amount, Byte* key, Byte* value);
  // The leaf page at the path's last level and the entry position; emptyCode for an empty path.
  TABSBTreePagePtr LeafAt(Integer session, const TABSKeyPath& path, Integer emptyCode, Integer& position);
};

class TABSBTreeRecordPageIndex : public TABSBTreePageIndex {
 public:
  using TABSBTreePageIndex::TABSBTreePageIndex;

  // The page holds fewer than MaxRecordsPerPage records.
  bool HasRoom(Integer amount, Integer add) const override;
  Integer RoomBelow(Integer) const override { return MaxRecordsPerPage; }

  bool FindPageWithFreeSlot(Integer session, Integer& pageNo) { return FindPageWithRoom(session, 1, pageNo); }
  bool FindPageWithFreeSlot(Integer session, Integer& pageNo, TABSKeyPath& path) {
    return FindPageWithRoom(session, 1, pageNo, path);
  }
  void AddRecords(Integer session, Integer pageNo, Integer count) { AddAmount(session, count, pageNo); }
  void AddRecordsAt(Integer session, const TABSKeyPath& path, Integer count) { AddAmountAt(session, path, count); }
  bool FindPageWithFreeSlot(Integer session, Integer& pageNo, TABSKeyPath& path, TABSBTreePagePtr& leaf) {
    return FindPageWithRoom(session, 1, pageNo, path, leaf);
  }
  void AddRecordsIn(TABSBTreePage& leaf, const TABSKeyPath& path, Integer count) { AddAmountIn(leaf, path, count); }
  // newCount -1 subtracts one.
  void RemoveRecord(Integer session, Integer pageNo, Integer newCount) { RemoveAmount(session, 1, newCount, pageNo); }
  bool FirstPage(Integer session, Integer& pageNo);
  bool LastPage(Integer session, Integer& pageNo);
  // The page after / before pageNo (20104 / 20105 "Invalid page number" when it is not listed).
  bool NextPage(Integer session, Integer pageNo, Integer& next);
  bool PriorPage(Integer session, Integer pageNo, Integer& prior);
  // Record number recNo (from 0) lies on pageNo at index; 20113 "Cannot set RecNo greater
  // than RecordCount" beyond the last record.
  void LocateRecordNumber(Integer session, Integer& pageNo, Integer& index, Int64 recNo);
  // The records on the pages before pageNo plus index (20114 when pageNo is not listed).
  void CountRecordsBefore(Integer session, Integer pageNo, Int64& recNo, Integer index);
  // 20292 when the amounts do not add up to expected.
  void CheckRecordCount(Integer session, Int64 expected);

  Integer MaxRecordsPerPage = 0;  // set by the record manager from the record size
};

class TABSBTreeBlobPageIndex : public TABSBTreePageIndex {
 public:
  using TABSBTreePageIndex::TABSBTreePageIndex;

  // amount + add < page data size - 2.
  bool HasRoom(Integer amount, Integer add) const override;
  Integer RoomBelow(Integer add) const override { return PageManager->PageDataSize - 2 - add; }

  void AddToPage(Integer session, Integer amount, Integer pageNo) { AddAmount(session, amount, pageNo); }
  void RemoveFromPage(Integer session, Integer amount, Integer pageNo) { RemoveAmount(session, amount, -1, pageNo); }
  // The bytes used on the page; -1 when it is not listed.
  Integer GetUsed(Integer session, Integer pageNo);
};
