// TABSLocalCursor: the in-process cursor: one table of one database reached through the
// table's shared back end. It adds the database lock around table operations, keeps copies
// of the table's definitions, converts visible field numbers to physical ones, and carries
// out record writes with their constraint checks, reporting outcomes through LastResult.
#pragma once

#include <vector>

#include "dbengine/storage/cursor.h"
#include "dbengine/storage/table_data.h"

class TABSAO;
class TABSDiskTableData;
class TABSLocalBLOBStream;

class TABSLocalCursor : public TABSCursor {
 public:
  TABSLocalCursor();
  ~TABSLocalCursor() override;

  // Replaces a table of the same name. 20151 "Pointer is nil" without a back end. The cursor
  // ends closed.
  void CreateTable(TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs, TABSConstraintDefs& constraintDefs) override;
  void DeleteTable() override;
  void EmptyTable() override;
  void RenameTable(const AnsiString& newName) override;
  void LoadStructure() override;
  // 10028 "Table not found, table name = %s" unless AutoCreate creates it.
  void Open(TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs, TABSConstraintDefs& constraintDefs) override;
  void Close() override;
  void LockTableData() override;
  void UnlockTableData() override;
  // The table lock of the type for the cursor's session: a table of a multi-user database
  // file tries attempts times, pausing between half and all of delayMs; every other table
  // (single-user, in memory, temporary) grants it at once. 20221 "Pointer is nil" while the
  // cursor is not attached.
  bool LockTable(Integer lockType, Integer attempts, Integer delayMs, bool compatible) override;
  // Releases it; a lock not held is refused (20202) unless ignoreIfNotHeld. 20222 "Pointer is
  // nil" while the cursor is not attached.
  bool UnlockTable(Integer lockType, bool ignoreIfNotHeld) override;
  void RenameField(const AnsiString& oldName, const AnsiString& newName) override;
  TABSIndexDefs* GetIndexDefs() override;
  void AddIndex(TABSIndexDef& indexDef) override;
  void DeleteIndex(const AnsiString& indexName) override;
  void DeleteAllIndexes() override;
  void CreateIndexForFields(const TStrings& fieldNames, const TStrings& directions, AnsiString& indexName,
                            bool& created, const TStrings& caseFlags) override;
  bool FindIndexForFields(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags) override;
  void CopyField(Integer fieldNo, bool physical, TABSCursor* dest, Integer destFieldNo) override;
  void InitRecordBuffer(Byte* buffer, bool applyDefaults) override;
  Int64 GetRecordCount() override;
  Byte GetRecord(Byte mode) override;
  void SetRecNo(Int64 recNo) override;
  Int64 GetRecNo() override;
  Integer CompareBookmarks(const TABSRecordID& a, const TABSRecordID& b) override;
  void First() override;
  void Last() override;
  // Nothing to prepare; the result is cleared, since the dataset reports the cursor's last
  // result after it (a refused deletion before would otherwise fail the insert).
  void PrepareInsert() override { LastResult = lrOk; }
  void EditRecord() override;
  void CancelRecord(bool inserting) override;
  void PostRecord(bool inserting) override;
  void DeleteRecord() override;
  void SetDistinctOrder(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags) override;
  void SetFilter(const AnsiString& text, bool caseInsensitive, bool partialCompare) override;
  void ClearFilter() override;
  bool Locate(const TStrings& fieldNames, const std::vector<Variant>& values, bool caseInsensitive,
              bool partialKey) override;
  bool FindKey(Byte searchKind) override;
  bool LocateByField(const AnsiString& fieldName, Byte opCode, const TABSVariant& value) override;
  // 10110 for a bad field number, 10115 "BLOB field already opened. FieldNo = %d, FieldName
  // = %s" for a second writing stream on one field.
  TABSStream* OpenBlob(bool inserting, bool editing, bool browsing, Byte mode, Integer fieldNo) override;
  void CloseBlob(Integer fieldNo) override;
  // Only where OpenBlob would read without checking the record again: a table of this
  // process alone, with no other cursor that might have changed the record, no stream open.
  bool ReadBlobValue(Integer fieldNo, AnsiString& value) override;
  void FreeBlobs(bool selective) override;
  Int64 GetLastAutoincValue(Integer fieldNo) override;
  void BeginBatch() override;
  void CommitBatch() override;
  void RollbackBatch() override;
  bool CheckConstraints(bool inserting) override;

  // Attaches to a table back end that is already open.
  void AttachTableData(TABSTableData* table);

  // Reading ahead, for a cursor with no filter, range, distinct setting or index: up to max
  // records that GetRecord(gmNext) would reach one after the other, without moving the
  // cursor (see TABSTableData::ReadRecords; -1 when GetRecord would give grError).
  Integer ReadAhead(Byte* records, TABSRecordID* ids, Integer max);
  // The records of the last pass of the record bitmap in the order of the index its one
  // range scan walked, when it found them all that way and the bitmap still holds; nullptr
  // otherwise. indexId is set to that index's object id.
  const std::vector<TABSRecordID>* ScanOrder(Integer& indexId) const;
  // The records of ScanOrder as its scan read them, one after another, while ScanOrder
  // holds and the scan kept them all; nullptr otherwise.
  const std::vector<Byte>* ScanOrderRecords() const;
  // Reads the records of ids in that order without moving the cursor (see
  // TABSTableData::ReadRecordsById).
  Integer ReadAheadById(TABSRecordID* ids, Integer count, Byte* records);
  // Makes a record read ahead the current one, as GetRecord(gmNext) reaching it would.
  void TakeRecord(const TABSRecordID& id, const Byte* record);

  // GetRecord(gmNext) steps of a walk through the table in its own order may read the next
  // records in batches; false reads every record when it is reached.
  bool ReadsAhead = true;
  TABSTableData* TableData = nullptr;        // attached back end; not owned
  TABSDatabaseData* DatabaseData = nullptr;  // the session's database
  // Whose qualifiers name the cursor's fields where a query reads them as an enclosing row:
  // the table operand that reads through the cursor, or else the name written for it
  // (empty: the table's own name). Not owned.
  TABSAO* Operand = nullptr;
  AnsiString Qualifier;

 private:
  // The database of the session (a connected local session); 20151 without one.
  TABSDatabaseData& Database();
  Integer SessionId() const { return Session ? Session->SessionID : SystemSessionID; }
  // A disk table's pages of the ended batch are dropped; nothing happens for other tables.
  void DropBatchChanges();
  // Copies of the table's indexes and constraints.
  void ReloadDefinitions();
  // Visible names of a projection become the physical names they show.
  void ToPhysicalNames(TStrings& names) const;
  // Re-reads the record RecordId into CurrentRecord, keeping a copy of what it held; when it
  // cannot be read (the copy put back): gone, or the table locked by another session's write.
  enum class TReread { Read, Gone, Locked };
  TReread RereadCurrent(std::vector<Byte>& saved);
  bool InTransaction() const { return Session != nullptr && Session->InTransaction; }
  // The table when its record writes take table and record locks (a table of a database
  // file several processes share); nullptr for every other table.
  TABSDiskTableData* SharedDiskTable() const;
  // Up to attempts single tries of the session's table lock of the type, pausing pauseMs
  // (between half and all of it when spreadPause) with the table data's lock left after each
  // refusal. REQUIRES: the caller holds the table data's lock.
  bool TakeTableLock(TABSDiskTableData& disk, Byte type, Integer attempts, Cardinal pauseMs, bool spreadPause);
  // The table lock of the type and then the record lock of RecordId, for an edit or a
  // deletion: false, with LastResult saying which was refused and neither held, when either is.
  bool LockTableAndRecord(TABSDiskTableData& disk, Byte type, Integer attempts, Cardinal pauseMs, bool spreadPause);
  // The post and the deletion proper, with their checks and results; no table locks.
  void WriteRecord(bool inserting);
  void RemoveRecord();
  void WriteRecordIdToBuffer();
  // The table's Locate; the found record's id goes into CurrentRecord too.
  bool LocateBy(TABSExpression& expression);
  TABSLocalBLOBStream* StreamAt(Integer i, Integer code) const;
  // OpenBlob's stream once the record is known to be there; field checks as OpenBlob's.
  TABSStream* OpenBlobStream(Byte mode, Integer fieldNo);
  // GetRecord(gmNext) from the records read ahead: true when the next record was there and
  // became the current one; false (the batch dropped) when it must be read as usual.
  bool TakeNextAhead();
  // GetRecord(gmCurrent) straight after this cursor inserted the record it stands on: true
  // when the record as stored was kept at the insert and nothing has changed since.
  bool TakeJustPosted();
  // After a record read by GetRecord(gmNext) as usual: counts the run of such steps and
  // reads the next records ahead once the run shows a walk through the table.
  void NoteNextStep();

  // A walk through the table in its own order (GetRecord(gmNext) again and again, nothing
  // changed between) reads records in batches under one lock instead of one by one. The
  // batch holds while the cursor stands on the record it last gave, in the same table and
  // order, and the table is unchanged.
  std::vector<Byte> ahead_;               // records read ahead, RecordSize bytes each
  std::vector<TABSRecordID> aheadIds_;    // their ids
  Integer aheadNext_ = 0;                 // the next record of the batch to give
  Integer aheadCount_ = 0;                // records in the batch
  Integer aheadStamp_ = 0;                // the record manager's change counter at the read
  Int64 aheadRecords_ = 0;                // and its record count
  const void* aheadManager_ = nullptr;    // the record manager read
  TABSRecordID aheadAt_;                  // the record the cursor stands on when the batch holds
  Integer nextRun_ = 0;                   // GetRecord(gmNext) steps in a row, table unchanged
  // The record this cursor last inserted, as a read would give it, for the read that follows
  // the insert; good for that one read only, while the table is unchanged.
  std::vector<Byte> posted_;
  TABSRecordID postedId_;
  Integer postedStamp_ = 0;
  Int64 postedRecords_ = 0;
  const void* postedManager_ = nullptr;
  bool postedHeld_ = false;
};
