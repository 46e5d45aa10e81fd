// TABSBaseIndexManager: a table's index definitions and the B-tree record indexes opened on
// them. It creates and deletes indexes, keeps every index in step as records are inserted,
// updated and deleted, reads records in index order, and makes temporary indexes (owned by
// one session) for orderings and searches that no index serves.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/storage/btree_record_index.h"

class TABSTableData;
class TABSCursor;

class TABSBaseIndexManager : public TObject {
 public:
  // Pages of permanent indexes come from the table's page manager, those of temporary ones
  // from temporaryPageManager (the table's too when nullptr).
  explicit TABSBaseIndexManager(TABSTableData* table, TABSPageManager* temporaryPageManager = nullptr);
  ~TABSBaseIndexManager() override;

  // The definitions from / to a table's metadata stream, or a copy of defs.
  void LoadIndexDefs(TStream& stream) { IndexDefs.LoadFromStream(stream); }
  void SaveIndexDefs(TStream& stream) const { IndexDefs.SaveToStream(stream); }
  void SetIndexDefs(const TABSIndexDefs& defs) { IndexDefs.AssignDefs(defs); }
  // Where the pages of the index that def describes live.
  TABSPageManager* GetIndexPageManager(const TABSIndexDef& def) const;
  // Whether an index serves the fields for the session / its object id, or -1.
  bool IndexExistsForFields(const TStrings& names, const TStrings& directions, const TABSFieldDefs& fieldDefs,
                            Integer session, const TStrings& caseFlags) const {
    return FindIndexIdForFields(names, directions, fieldDefs, session, caseFlags) != -1;
  }
  Integer FindIndexIdForFields(const TStrings& names, const TStrings& directions, const TABSFieldDefs& fieldDefs,
                               Integer session, const TStrings& caseFlags) const;
  // A new temporary index of the session ("TEMPORARY_INDEX_..."), built over the table's
  // records, whether or not another index serves the fields.
  Integer CreateTemporaryIndex(Integer session, const TStrings& names, const TStrings& directions,
                               const TStrings& caseFlags);
  // FindIndexIdForFields, else CreateTemporaryIndex; created tells which.
  Integer FindOrCreateIndexForFields(Integer session, const TStrings& names, const TStrings& directions,
                                     const TStrings& caseFlags, bool& created);
  // def gets a new object id; a copy joins IndexDefs and is built over the table's records.
  Integer AddIndex(Integer session, TABSIndexDef& def);
  // Builds the tree of the definition with that object id (with the keys of every record when
  // withRecords); a failed build removes the definition.
  void BuildIndex(Integer session, Integer objectId, bool withRecords);
  void BuildAllIndexes(Integer session, bool withRecords);
  // The open index with the id, or nullptr.
  TABSIndex* FindOpenIndex(Integer objectId) const;
  // A new index object opened on the definition with the id (20018 "Index not found" for an
  // unknown id) and kept among the open ones.
  TABSIndex* OpenIndex(Integer objectId);
  // FindOpenIndex, else OpenIndex.
  TABSIndex* GetIndex(Integer objectId);
  void CloseIndex(Integer objectId);
  void DeleteIndex(Integer session, Integer objectId);
  // The index loses every key and is closed.
  void EmptyIndex(Integer session, Integer objectId);
  void EmptyAllIndexes(Integer session);
  // Every index takes the key of record (with id) / loses it / follows a change from
  // oldRecord to record in two phases (old keys out with deletePhase, new keys in without).
  void InsertKeys(Integer session, const Byte* record, const TABSRecordID& id);
  // DeleteKeys does nothing when the table has no record with the id.
  void DeleteKeys(Integer session, const Byte* record, const TABSRecordID& id);
  void UpdateKeys(Integer session, const Byte* oldRecord, const Byte* record, const TABSRecordID& id,
                  bool deletePhase);
  // Temporary indexes whose stamp is behind the table's change counter are rebuilt; true
  // when any was, so that a caller holding positions in them knows to find them again.
  bool RefreshTemporaryIndexes(Integer session);
  // Every index column naming oldName (any letter case) takes newName.
  void RenameFieldInIndexes(const AnsiString& oldName, const AnsiString& newName);
  // Next or prior in the order of the request's index: from the request's record, or from
  // its key when that record is gone.
  void ReadByIndex(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                   TABSIndexPositionCache* cache);

  TABSTableData* Table;  // the owner
  TABSIndexDefs IndexDefs;
  // Copies of IndexDefs that the cursors opening the table share while they still match,
  // instead of copying every definition at every open; made by the first cursor to open.
  std::shared_ptr<TABSIndexDefs> CursorCopies;

 private:
  TABSRecordSource RecordsOf(Integer session);
  void ForEachIndex(const std::function<void(TABSIndex&, TABSIndexDef&)>& action);
  // A new index object of the one kind the manager makes, a B-tree record index, on the
  // page manager of the index def describes.
  std::unique_ptr<TABSIndex> NewIndex(const TABSIndexDef& def);

  std::vector<std::unique_ptr<TABSIndex>> open_;  // opened so far
  bool refreshingTemporary_ = false;                          // a rebuild is running
  TABSPageManager* temporaryPageManager_;                     // pages of temporary indexes
};
