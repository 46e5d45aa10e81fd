// TABSIndex: one index of a table as the table back end and the index manager see it. It
// keeps its own copy of its definition, maintains keys as records change, navigates records
// in index order, turns positions (key paths) into record ids and ordinals, scans the keys
// between two key conditions, estimates their number and tests uniqueness. The B-tree
// record index is the one implementation; the manager creates every index object.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/key_path.h"
#include "dbengine/storage/index_def.h"
#include "dbengine/storage/navigation_request.h"
#include "dbengine/storage/record_id.h"

class TABSBaseIndexManager;

// A key condition of an index search: entry key <Kind> the key of KeyRecord (a record
// buffer holding the key values) over its first KeyFieldCount index columns; with
// PartialKey, text columns compare over the key's text length only.
struct TABSIndexKeyCondition {
  const Byte* KeyRecord = nullptr;
  Integer KeyFieldCount = 0;
  Byte Kind = 1;  // sc*, equal by default
  bool PartialKey = false;
};

// The records of a table, one by one: fills id and record (a record buffer of the table)
// with the next record and answers true, or answers false after the last.
using TABSRecordSource = std::function<bool(TABSRecordID& id, Byte* record)>;

// Where a scan through the index stands.
struct TABSIndexSearchState {
  Byte Direction = 0;  // 1 forward, 2 backward once started
  bool Started = false;
  // CurrentPath and EndPath already hold the range a forward scan from main's start finds
  // (the estimate that chose the scan searched them).
  bool Seeded = false;
  std::unique_ptr<TABSKeyPath> EndPath;  // the scan ends there; none without a main condition
  TABSKeyPath CurrentPath;
  // The record ids of a run of entries of one leaf, read together: a scan lives under the
  // table's lock, so the page does not change under it. (LeafPageNo -1: none held.)
  Integer LeafPageNo = -1, LeafFirst = 0, LeafRun = 0;
  std::vector<TABSRecordID> LeafIds;

  // As a new state, for another scan (a state serves the keys of a list one after another).
  void Restart() {
    Direction = 0;
    Started = Seeded = false;
    EndPath.reset();
    CurrentPath.Reset();
    LeafPageNo = -1;
    LeafFirst = LeafRun = 0;
    LeafIds.clear();
  }
};

class TABSIndex : public TObject {
 public:
  explicit TABSIndex(TABSBaseIndexManager* manager = nullptr) : Manager(manager) {}
  ~TABSIndex() override = default;
  TABSIndex(const TABSIndex&) = delete;
  TABSIndex& operator=(const TABSIndex&) = delete;

  // Takes a copy of def (unless it is the own one); implementations then build the index
  // for the session with the keys of the records the source gives, and def's and the own
  // definition's RootPage name the new index.
  virtual void CreateIndex(Integer session, TABSIndexDef& def, const TABSRecordSource& records = nullptr);
  virtual void DropIndex(Integer session) = 0;
  virtual void EmptyIndex(Integer session) = 0;
  // Replaces the own copy of the definition by a copy of def.
  virtual void OpenIndex(const TABSIndexDef& def);
  // Drops the index and creates it again from the records.
  virtual void RebuildIndex(Integer session, const TABSRecordSource& records) = 0;
  // A next or prior request in index order from the request's record; the same from the key
  // in the request's buffer when that record no longer exists.
  virtual void NavigateFromRecord(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                                  TABSIndexPositionCache* cache) = 0;
  virtual void NavigateFromPosition(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                                    TABSIndexPositionCache* cache) = 0;
  virtual std::unique_ptr<TABSKeyPath> CreateKeyPath() { return std::make_unique<TABSKeyPath>(); }
  // The path of the record whose data is in record.
  virtual bool FindRecordKeyPath(Integer session, const TABSRecordID& id, TABSKeyPath& path, const Byte* record) = 0;
  virtual Integer CompareKeyPaths(const TABSKeyPath* path1, const TABSKeyPath* path2) = 0;
  // 1-based ordinal of the record in index order (-1 when missing) / the record at one.
  virtual Int64 GetRecNo(Integer session, const TABSRecordID& id, const Byte* record) = 0;
  virtual void SetRecNo(Integer session, TABSRecordID& id, Int64 recNo) = 0;
  // Of each run of visible entries equal in their first columnCount columns, keeps the first
  // in index order and hides the others.
  virtual void ApplyDistinct(Integer session, const std::function<bool(const TABSKeyPath&)>& isVisible,
                             const std::function<void(const TABSKeyPath&)>& hide, Integer columnCount) = 0;
  virtual std::unique_ptr<TABSIndexSearchState> CreateSearchState() { return std::make_unique<TABSIndexSearchState>(); }
  // The next entry in index order within main and partner (main alone bounds both ends
  // without one), from main's start when fromEnd, else after the record id / record.
  virtual bool FindNextMatch(Integer session, bool fromEnd, TABSIndexSearchState* state, TABSRecordID& id,
                             const Byte* record, const TABSIndexKeyCondition* partner,
                             const TABSIndexKeyCondition* main, bool forward) = 0;
  // Two records' keys over the first columnCount columns, by the columns' direction and case.
  virtual Integer CompareKeys(const Byte* record1, const Byte* record2, Integer columnCount) = 0;
  // By the kind alone: -1 for a lower bound (kinds 3, 5), 1 for an upper bound (2, 4), else 0.
  virtual Integer CompareConditions(Byte kind) const;
  // Keys between the two conditions (one condition twice when alone), 0..recordCount. With
  // seed, a forward scan from condition1 (a lower bound) to condition2 is handed the range's
  // start and end when the search found them as that scan would.
  virtual Int64 EstimateKeyCount(Integer session, const TABSIndexKeyCondition& condition1,
                                 const TABSIndexKeyCondition& condition2, Int64 recordCount,
                                 TABSIndexSearchState* seed = nullptr) = 0;
  virtual bool IsKeyUnique(Integer session, const Byte* record) = 0;
  virtual bool IsKeyUniqueExcept(Integer session, const Byte* oldRecord, const Byte* newRecord) = 0;
  virtual void InsertKey(Integer session, const Byte* record, const TABSRecordID& id) = 0;
  virtual void DeleteKey(Integer session, const Byte* record, const TABSRecordID& id) = 0;
  virtual void UpdateKey(Integer session, const Byte* oldRecord, const Byte* record, const TABSRecordID& id,
                         bool deletePhase) = 0;
  // The radix that turns key paths into bitmap positions.
  virtual Integer GetKeysPerPage() const = 0;
  virtual void KeyPathToRecordId(Integer session, const TABSKeyPath& path, TABSRecordID& id) = 0;
  // The bytes of one key entry (the key and the record id it leads to), for scan costs.
  virtual Integer GetKeyEntrySize() const = 0;
  // For each key k < count (key(k): a record buffer holding its values, valid until the next
  // call; the keys ascend in the index's order over its first columns index columns, no two
  // equal), calls found(k, id) for every entry whose first columns tie with key k, in index
  // order, without reading records; stops when found answers false. A tie on a prefix
  // column is an equal prefix only: the caller compares such values itself.
  virtual void FindRuns(Integer session, Integer columns, std::size_t count,
                        const std::function<const Byte*(std::size_t)>& key,
                        const std::function<bool(std::size_t, const TABSRecordID&)>& found) = 0;

  TABSIndexDef IndexDef;          // the index's own definition
  TABSBaseIndexManager* Manager;  // the manager that opened it; nullptr for a lone index
};
