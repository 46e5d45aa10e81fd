// TABSBTreeRecordIndex: one index of a table kept as a B-tree whose leaf entries map the
// index key of a record to its record id. It maintains keys as records are inserted,
// updated and deleted, navigates records in index order, positions by record number, finds
// records by key conditions, tests uniqueness and estimates the size of key ranges. The
// root page number lives in the index definition's RootPage and never changes while the
// index exists.
//
// Operations that need the root raise "Invalid page number" with their own code while the
// index has none, where they have one (20119 to 20127, 20293); the others (DeleteKey,
// UpdateKey, KeyPathToRecordId, FindNextMatch's searches) pass on the page manager's failure
// to get page -1. Every page taken is released on every way out.
#pragma once

#include <functional>
#include <memory>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/storage/btree_page.h"
#include "dbengine/storage/index.h"
#include "dbengine/storage/navigation_request.h"
#include "dbengine/storage/record_key_ref.h"

class TABSBTreeRecordIndex : public TABSIndex {
 public:
  // Pages come from pageManager; keys are laid out over fieldDefs (laid out), and records are
  // read through reader when prefix keys tie.
  TABSBTreeRecordIndex(TABSPageManager* pageManager, const TABSFieldDefs& fieldDefs, TABSRecordReader reader);

  // A new tree for the session (the system session -2 for a table being created) holding
  // the keys of the records the source gives (none without one): def's and the own
  // definition's RootPage become the new root.
  void CreateIndex(Integer session, TABSIndexDef& def, const TABSRecordSource& records = nullptr) override;
  // DropIndex, then CreateIndex with the index's own definition.
  void RebuildIndex(Integer session, const TABSRecordSource& records) override;
  // Takes over an existing index (root from the definition).
  void OpenIndex(const TABSIndexDef& def) override;
  // Every page of the tree is freed at commit (20119).
  void DropIndex(Integer session) override;
  // An empty tree at the same root (20120).
  void EmptyIndex(Integer session) override;

  // The key of record (with id) is inserted (20127); deleted (20027 "Index error: cannot
  // delete entry. Entry not found" when missing); when the keys of oldRecord and record
  // differ, the old key is deleted in the delete phase (20250 when missing) and the new one
  // inserted otherwise.
  void InsertKey(Integer session, const Byte* record, const TABSRecordID& id) override;
  void DeleteKey(Integer session, const Byte* record, const TABSRecordID& id) override;
  void UpdateKey(Integer session, const Byte* oldRecord, const Byte* record, const TABSRecordID& id,
                 bool deletePhase) override;

  // For a unique or primary index: no entry has the key of record (20126); true otherwise.
  bool IsKeyUnique(Integer session, const Byte* record) override;
  // IsKeyUnique of newRecord when its key differs from oldRecord's; else true.
  bool IsKeyUniqueExcept(Integer session, const Byte* oldRecord, const Byte* newRecord) override;
  // Of each run of entries equal in their first columnCount columns, keeps the first in index
  // order among those visible; hides the others (the table back end passes its record bitmap's
  // test and clear by key path).
  void ApplyDistinct(Integer session, const std::function<bool(const TABSKeyPath&)>& isVisible,
                     const std::function<void(const TABSKeyPath&)>& hide, Integer columnCount) override;
  // Full keys of two records over the first columnCount columns: -1, 0 or 1.
  Integer CompareKeys(const Byte* record1, const Byte* record2, Integer columnCount) override;

  // Paths to entries: the path of record (key from the buffer, entry by id); 20124.
  bool FindRecordKeyPath(Integer session, const TABSRecordID& id, TABSKeyPath& path, const Byte* record) override;
  // 10384 / 10385 "Nil pointer occured" for a missing path; else TABSKeyPath::Compare.
  Integer CompareKeyPaths(const TABSKeyPath* path1, const TABSKeyPath* path2) override;
  // The first or last entry (20121 / 20122); the following or preceding one (20069 for an
  // empty path, 20070 / 20071 for a missing neighbour page). From end: First / Last.
  bool FirstEntry(Integer session, TABSKeyPath& path);
  bool LastEntry(Integer session, TABSKeyPath& path);
  bool NextEntry(Integer session, TABSKeyPath& path);
  bool PriorEntry(Integer session, TABSKeyPath& path);
  bool Step(Integer session, bool fromEnd, TABSKeyPath& path, bool forward);
  // The first (forward) or last entry meeting the condition, from the root.
  bool Search(Integer session, const TABSIndexKeyCondition& condition, bool forward, TABSKeyPath& path);
  // Search, looking first in the leaf that near ends on: when the entry sought lies inside
  // that leaf (its neighbour against the direction does not meet the condition), path is near
  // moved to it, without a descent from the root. REQUIRES near a path of this index.
  bool SearchNear(Integer session, const TABSIndexKeyCondition& condition, bool forward, const TABSKeyPath& near,
                  TABSKeyPath& path);
  // The record id at the path's last level (20068 "Index error: invalid position" for an
  // empty path or a position beyond its page).
  void GetValueAtPath(Integer session, const TABSKeyPath& path, TABSRecordID& id);
  // GetValueAtPath for a scan: the ids of the entries after the one asked for (in the scan's
  // direction) are read with it, and the next steps on the same leaf take them from state.
  void ScanValueAtPath(Integer session, const TABSKeyPath& path, TABSRecordID& id, TABSIndexSearchState& state,
                       bool forward);
  // The same reached from the root through the path's positions.
  void KeyPathToRecordId(Integer session, const TABSKeyPath& path, TABSRecordID& id) override;

  // 1-based number of record's entry in index order; -1 when not found.
  Int64 GetRecNo(Integer session, const TABSRecordID& id, const Byte* record) override;
  // The record id of entry number recNo (1-based): 20074 "Cannot retrieve record from empty
  // index", 20075 "Cannot set RecNo greater than RecordCount".
  void SetRecNo(Integer session, TABSRecordID& id, Int64 recNo) override;
  // Records between a lower and an upper condition, estimated from their relative positions
  // and clamped to 0..recordCount (20125).
  Int64 EstimateKeyCount(Integer session, const TABSIndexKeyCondition& condition1,
                         const TABSIndexKeyCondition& condition2, Int64 recordCount,
                         TABSIndexSearchState* seed = nullptr) override;
  // The next record of a scan: main bounds its start, partner (or main) its end. 20077
  // "Pointer is nil" without a state, 20078 "Index error: invalid params" from end on a
  // started state. id and record give the record to continue from when not from end.
  bool FindNextMatch(Integer session, bool fromEnd, TABSIndexSearchState* state, TABSRecordID& id, const Byte* record,
                     const TABSIndexKeyCondition* partner, const TABSIndexKeyCondition* main, bool forward) override;
  // Reads the record after (mode next) or before (mode prior) the request's record in index
  // order, or the first / last with the request's bof / eof set, into its record buffer
  // (through the key reference's record reader). The position cache, when given, spares the
  // search for the request's record when it holds this index, that record and changeCounter,
  // and is updated with the record reached. Results: read; eof / bof when no record follows;
  // not found when the request's record is not in the index. 20053 for mode current; 20123.
  void NavigateFromRecord(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                          TABSIndexPositionCache* cache) override;
  // The same when the request's record no longer exists: the first record whose key follows
  // (next) or precedes (prior) the key of the request's record buffer. 20293.
  void NavigateFromPosition(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                            TABSIndexPositionCache* cache) override;
  // Each search goes on from the entry the last run ended on when the key lies in that leaf
  // or the next, and descends from the root otherwise: keys close together read each leaf
  // once. 20124 without a root.
  void FindRuns(Integer session, Integer columns, std::size_t count, const std::function<const Byte*(std::size_t)>& key,
                const std::function<bool(std::size_t, const TABSRecordID&)>& found) override;
  // Page data size div (key size + 4).
  Integer GetKeysPerPage() const override;
  // Key size + 6.
  Integer GetKeyEntrySize() const override { return KeyRef.KeySize + static_cast<Integer>(sizeof(TABSRecordID)); }

  TABSRecordKeyRef KeyRef;  // key layout, value size 6

 private:
  TABSBTreePagePtr Root(Integer session, Integer code);
  // Writes the keys of every record of records into the empty tree, in order; writing turns
  // true once the tree's pages are being written.
  void FillSorted(Integer session, const TABSRecordSource& records, bool& writing);
  // The search key of a condition in key; ColumnCount and partial lengths set for it (the
  // caller restores them with ResetColumns).
  void PrepareCondition(const TABSIndexKeyCondition& condition, Byte* key);
  // Whether the leaf entry path ends on holds the condition's key (compared as a search
  // compares it); its record id then goes to id.
  bool EntryHoldsKey(Integer session, const TABSKeyPath& path, const TABSIndexKeyCondition& condition,
                     TABSRecordID& id);
  void ResetColumns();
  // The request's outcome once the path is settled (positioned: on an entry, else stepped off
  // an end).
  void FinishNavigation(Integer session, TABSNavigationRequest& request, bool positioned, TABSKeyPath& path,
                        Integer changeCounter, TABSIndexPositionCache* cache);

  TABSPageManager* pageManager_;    // the index's pages
  const TABSFieldDefs& fieldDefs_;  // the table's fields
};
