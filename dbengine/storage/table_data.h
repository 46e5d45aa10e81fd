// TABSTableData: one open table, shared by every cursor on it in any session. It owns the
// table's field, index, constraint and record managers, lists the attached cursors, and
// carries out for a cursor what the engine does with a table: structure set-up, index and
// field changes, navigation in physical or index order (restricted by the cursor's range,
// filters and distinct setting), record numbers and counts, Locate and FindKey. Subclasses
// supply the storage: records, BLOBs and commit.
//
// Every operation runs under the database's lock, which is re-entrant.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "dbengine/storage/constraint_manager.h"
#include "dbengine/storage/cursor.h"
#include "dbengine/storage/database_data.h"
#include "dbengine/storage/field_manager.h"
#include "dbengine/storage/index_manager.h"
#include "dbengine/storage/record_manager.h"
#include "dbengine/storage/scan_condition.h"

// Evaluates a filter or Locate expression against a record buffer of the table (binding it
// to the buffer first): the SQL layer installs it. Without one, expressions pass every record.
using TABSExpressionRecordTest = bool (*)(TABSExpression* expression, Byte* record);
extern TABSExpressionRecordTest ExpressionRecordTest;
// The same test prepared once for a scan that tests many records: what the preparation
// derives from the expression holds while the scan runs (the scan changes nothing in it).
// The SQL layer installs the preparer; it returns nullptr for expressions it has no quicker
// test of, which ExpressionRecordTest then tests.
class TABSPreparedRecordTest {
 public:
  virtual ~TABSPreparedRecordTest() = default;
  // As ExpressionRecordTest(expression, record).
  virtual bool Test(Byte* record) = 0;
};
using TABSRecordTestPreparer = std::unique_ptr<TABSPreparedRecordTest> (*)(TABSExpression* expression);
extern TABSRecordTestPreparer RecordTestPreparer;

// Appends the key conditions that expression implies for the cursor's indexes (derived,
// owning their keys, naming the sub-expressions each enforces exactly): the SQL layer
// installs it. Without one every search reads every record.
using TABSScanKeyExtractor = void (*)(TABSExpression* expression, TABSCursor* cursor,
                                      std::vector<TABSScanCondition>& conditions);
extern TABSScanKeyExtractor ScanKeyExtractor;
// Takes a sub-expression out of its expression for a scan that enforces it (detach: false
// when it is not there), or puts it back; and whether an expression has nothing left to
// test. The SQL layer installs both; without them nothing is detached.
using TABSScanNodeMover = bool (*)(const TABSCoveredExpression& covered, bool detach);
extern TABSScanNodeMover ScanNodeMover;
using TABSExpressionEmptyTest = bool (*)(TABSExpression* expression);
extern TABSExpressionEmptyTest ExpressionEmptyTest;

// What GetBlobData tells about a BLOB besides its data.
struct TABSBlobDataHeader {
  Integer BlockCount = 0;       // blocks of the compressed BLOB stream
  Int64 UncompressedSize = 0;   // bytes of the value
  Int64 DataLength = 0;         // bytes of the data
};

class TABSTableData : public TObject {
 public:
  explicit TABSTableData(TABSDatabaseData* database) : Database(database) {}
  ~TABSTableData() override;
  TABSTableData(const TABSTableData&) = delete;
  TABSTableData& operator=(const TABSTableData&) = delete;

  void Lock() { Database->Lock(); }
  void Unlock() { Database->Unlock(); }
  // 10131 "Error creating table - no fields were specified" without fields.
  Integer GetRecordSize() const;
  void DeleteAllIndexes(TABSCursor* cursor);
  // An index that serves the fields (a temporary one of the session when none does): its name.
  void CreateIndexForFields(TABSCursor* cursor, const TStrings& names, AnsiString& indexName, bool& created,
                            const TStrings& directions, const TStrings& caseFlags);
  bool FindIndexForFields(TABSCursor* cursor, const TStrings& names, const TStrings& directions,
                          const TStrings& caseFlags);
  // The records the cursor sees (a restricted cursor's from its bitmap).
  Int64 GetRecordCount(TABSCursor* cursor);
  // Empties the bitmap, not valid, stamped with the change counter, numbered by the index
  // unless it is -1; whether it is index-numbered.
  bool ResetRecordBitmap(TABSRecordBitmap& bitmap, Integer indexId);
  // Rebuilds the cursor's bitmap when a restricted cursor's is stale or not valid; for a
  // walk that follows from the start, the rebuild hands it what it read (see FindRecord).
  void RefreshRecordBitmap(TABSCursor* cursor, bool walkFollows = false);
  // Decides, at a step of a restricted walk (from an end or not), whether the walk fills
  // the cursor's bitmap in one pass now.
  void NoteRestrictedStep(TABSCursor* cursor, bool fromEnd);
  // One pass over the records the cursor sees, setting their bits; the bitmap becomes valid.
  void RebuildRecordBitmap(TABSCursor* cursor, bool walkFollows = false);
  // A navigation request: by the request's index unless it is -1 or the mode is current.
  // 10015 / 10016 "Nil pointer occured" without managers, 10380 without a buffer.
  void ReadRecord(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                  TABSIndexPositionCache* cache);
  // Reads records of this table by id for the indexes.
  TABSRecordReader RecordReader();
  // The cursor's range, then Filter, ExtraFilter and the filter callback, on record.
  bool PassesFilter(TABSCursor* cursor, Byte* record);
  // After the cursor inserted or updated record id from its CurrentRecord: a valid bitmap of
  // the cursor that was current before the change (its stamp noted) takes the record's bit by
  // the filter test and stays current (in index numbering it becomes invalid instead). A
  // distinct cursor's bitmap is left to go stale.
  void NoteRecordWritten(TABSCursor* cursor, const TABSRecordID& id, Integer noted);

  virtual void CreateRecordManager() = 0;
  // The definitions get new object ids and become the managers' own.
  virtual void CreateFieldManager(TABSFieldDefs& fieldDefs);
  virtual void CreateIndexManager(TABSIndexDefs& indexDefs);
  // 30058 "Not implemented yet" for a kind other than primary, unique, not null, check.
  virtual void CreateConstraintManager(TABSConstraintDefs& constraintDefs);
  virtual void GetRecordLayout(TABSCursor* cursor);
  // Outside a transaction (inTransaction false) the page manager makes the session's page
  // changes permanent / drops them; inside one they wait for its end.
  virtual void CommitChanges(Integer session, bool inTransaction);
  virtual void RollbackChanges(Integer session, bool inTransaction);
  virtual void CreateTable(TABSCursor* cursor, TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs,
                           TABSConstraintDefs& constraintDefs) = 0;
  // 20017 "Cannot delete table '%s'. Table is open by another dataset" without force while
  // cursors are attached.
  virtual void DeleteTable(TABSCursor* cursor, bool force);
  virtual void EmptyTable(TABSCursor* cursor);
  // 10150 "Cannot rename table '%s'. Table is open by another dataset" while cursors are
  // attached.
  virtual void RenameTable(const AnsiString& newName, TABSCursor* cursor);
  virtual void AddCursor(TABSCursor* cursor);
  virtual void RemoveCursor(TABSCursor* cursor);
  // 30343 "Field '%s' not found", 30344 "Cannot rename field '%s'. Field '%s' already exists".
  virtual void RenameField(const AnsiString& oldName, const AnsiString& newName);
  virtual void AddIndex(TABSIndexDef& indexDef, TABSCursor* cursor);
  virtual void DeleteIndex(Integer indexId, TABSCursor* cursor);
  // Navigation of the cursor (gm* mode): a gr* result; the cursor moves only on success.
  virtual Byte GetRecord(TABSCursor* cursor, Byte mode);
  // The next step of a restricted cursor taken from its records read ahead, as
  // GetRecord(gmNext) takes it when they still hold; false (the cursor unmoved) otherwise.
  // The caller holds the table's lock.
  virtual bool StepThroughRecordsAhead(TABSCursor* cursor);
  // Reads ahead of the cursor, which does not move: up to max records that GetRecord(gmNext)
  // would reach one after the other, their data into records (RecordManager->RecordSize
  // bytes each) and their ids into ids. Returns how many (0 at the end); -1 when the table
  // cannot be read now (GetRecord would give grError). REQUIRES a cursor with no filter,
  // range, distinct setting or index.
  virtual Integer ReadRecords(TABSCursor* cursor, Byte* records, TABSRecordID* ids, Integer max);
  // Reads the records of ids[0..count) in that order, their data into records (as
  // ReadRecords does), leaving out those gone: their ids are moved up over the gaps. Returns
  // how many were read; -1 when the table cannot be read now. The cursor does not move.
  virtual Integer ReadRecordsById(TABSCursor* cursor, TABSRecordID* ids, Integer count, Byte* records);
  // The first record the cursor sees that passes expression, in the cursor's order; the
  // cursor stays where it was when there is none. 10272 "Nil pointer occured" without one.
  virtual bool Locate(TABSCursor* cursor, TABSExpression* expression);
  // The first record on the current index whose key compares to the cursor's KeyBuffer over
  // KeyFieldCount fields as the search kind asks. 20258 without a current index.
  virtual bool FindKey(TABSCursor* cursor, Byte searchKind);
  // The entries of the index with object id indexId whose first columns tie with each key,
  // read from the index alone: TABSIndex::FindRuns for the cursor's session. False, with
  // nothing found, when the table cannot be read now.
  virtual bool FindIndexRuns(TABSCursor* cursor, Integer indexId, Integer columns, std::size_t count,
                             const std::function<const Byte*(std::size_t)>& key,
                             const std::function<bool(std::size_t, const TABSRecordID&)>& found);
  virtual TABSStream* OpenBlob(TABSCursor* cursor, Byte openMode, Integer fieldNo) = 0;
  // A stream that reads BLOB field fieldNo of record: an image of a stored record that the
  // table handed out just now under its lock (a scan's candidate). Such an image may be no
  // more than the stored record's bytes, without the record id a cursor's buffer carries.
  // REQUIRES: the table has not changed since record was read.
  virtual TABSStream* OpenBlobOfImage(TABSCursor* cursor, Byte* record, Integer fieldNo);
  // The cursor's current value of BLOB field fieldNo, read whole and appended to value
  // without a stream, where the table can: true when it did (nothing for a null field);
  // false, with nothing appended, where the value must be read through OpenBlob.
  virtual bool ReadPlainBlob(TABSCursor* /*cursor*/, Integer /*fieldNo*/, AnsiString& /*value*/) { return false; }
  // A BLOB's stored form: its data (a new memory-manager block, nullptr for a null field)
  // and header; set from them (data length 0: null); the data block released.
  virtual void GetBlobData(TABSCursor* cursor, Integer fieldNo, Byte*& data, TABSBlobDataHeader& header,
                           const Byte* record) = 0;
  virtual void SetBlobData(TABSCursor* cursor, Integer fieldNo, const Byte* data, const TABSBlobDataHeader& header,
                           Byte* record) = 0;
  virtual void FreeBlobData(Byte*& data);
  virtual void CloseBlob(TABSCursor* cursor, Integer fieldNo, TABSStream* stream) = 0;
  // Frees the BLOB of field fieldNo held by record (nothing for a null field).
  virtual void FreeBlob(Byte* /*record*/, Integer /*fieldNo*/) {}
  // Frees every BLOB that record holds (FreeBlob for each BLOB field).
  virtual void ClearRecordBlobs(Byte* record);
  // The BLOBs of record that no stored record holds (a record that was never posted).
  virtual void ReleaseBlobs(TABSCursor* /*cursor*/, Byte* /*record*/) {}
  virtual bool InsertRecord(TABSCursor* cursor) = 0;
  virtual bool DeleteRecord(TABSCursor* cursor) = 0;
  virtual bool UpdateRecord(TABSCursor* cursor) = 0;
  virtual void SetRecNo(TABSCursor* cursor, Int64 recNo);
  virtual Int64 GetRecNo(TABSCursor* cursor);
  // Record positions in physical numbering: their bound, and the two conversions.
  virtual Int64 GetPhysicalRecordBound(Integer session) = 0;
  virtual Int64 RecordIdToPhysicalNo(const TABSRecordID& id) = 0;
  virtual void PhysicalNoToRecordId(TABSRecordID& id, Int64 number) = 0;
  // Record positions in the numbering of an index (given by object id): a key path's number
  // by that index's keys per page, and back. The index must exist.
  Int64 KeyPathToPosition(Integer indexId, const TABSKeyPath& path);
  void PositionToKeyPath(Integer indexId, Int64 position, TABSKeyPath& path);
  virtual void SetPhysicalRecNo(TABSCursor* cursor, Int64 recNo) = 0;
  virtual Int64 GetPhysicalRecNo(TABSCursor* cursor) = 0;
  virtual Int64 GetTotalRecordCount(TABSCursor* cursor) = 0;
  virtual Int64 GetLastAutoincValue(Integer fieldNo, TABSBaseSession* session);
  // The session's transaction ends: its changes stay / are undone.
  // Where the pages of an index live: PageManager unless the table keeps temporary
  // indexes apart.
  virtual TABSPageManager* IndexPageManager(bool /*temporary*/) { return PageManager; }
  virtual void Commit(Integer /*session*/) {}
  virtual void Rollback(Integer session);

  Byte OpenOption = 0;                     // the last opening cursor's; the disk table reads it
  TABSPageManager* PageManager = nullptr;  // the pages of the table's indexes
  TABSDatabaseData* Database;              // the owner
  AnsiString TableName;
  std::unique_ptr<TABSBaseFieldManager> FieldManager;
  std::unique_ptr<TABSBaseConstraintManager> ConstraintManager;
  std::unique_ptr<TABSBaseIndexManager> IndexManager;
  std::unique_ptr<TABSBaseRecordManager> RecordManager;
  std::vector<TABSCursor*> Cursors;  // attached, not owned
  Byte PageOption = 0;

 protected:
  // Where the cursor goes when its current record is deleted, found while the record is
  // still there: the next record in the cursor's order, else the prior one (false: none,
  // the table is about to be empty). The cursor's position and buffer are left as they
  // were; bufferSize is the scratch record's size.
  bool FindDeleteLanding(TABSCursor* cursor, Integer bufferSize, TABSRecordID& landing);
  // The record search of restricted navigation, bitmap rebuilds, Locate and FindKey: from
  // the cursor's position (or from an end), forwards or backwards, the first record in the
  // cursor's order that passes the cursor's range, filters and distinct step, extra (when
  // given) and key (when given), read into record with its id. The cursor's valid bitmap
  // answers when withBitmap allows; with fill the scan goes on to the end, setting the bit of
  // every match, and the bitmap becomes valid (one row per key for a distinct cursor).
  // Restores nothing: the caller decides. 20258 for a key condition without an index. A fill
  // with walkFollows, from the start, keeps the records it passes for the walk from the start
  // that follows it (the cursor's records read ahead), as far as a bound allows.
  bool FindRecord(TABSCursor* cursor, TABSExpression* extra, bool fill, bool withBitmap, Byte* record,
                  TABSRecordID& id, bool forward, bool fromEnd, const TABSScanCondition* key = nullptr,
                  bool walkFollows = false);
  // The next or prior record of a restricted cursor from its valid, current bitmap, read
  // into record; false when the bitmap cannot answer (found then unset).
  bool StepInBitmap(TABSCursor* cursor, bool forward, bool fromEnd, Byte* record, TABSRecordID& id, bool& found);
  // The next record of a restricted cursor from its valid, current bitmap in physical
  // numbering (the first from Bof), read into record; false when there is none or it
  // cannot be read. Takes it from the records read ahead when they still hold, else reads
  // the records of the next set bits ahead, page by page.
  bool StepAhead(TABSCursor* cursor, bool fromEnd, Byte* record, TABSRecordID& id);
  // Whether the cursor's records read ahead follow its current record and still stand for
  // what stepping would read: the table's records and the bitmap unchanged since.
  bool HoldsRecordsAhead(const TABSCursor* cursor) const;
  // The next of them into record, with its id; false when none holds.
  bool TakeRecordAhead(TABSCursor* cursor, Byte* record, TABSRecordID& id);
  // Checks that the table has managers; message codes per caller.
  void CheckManagers() const;
};

// Holds a table's lock for a scope.
class TABSTableLock {
 public:
  explicit TABSTableLock(TABSTableData* table) : table_(table) { table_->Lock(); }
  ~TABSTableLock() { table_->Unlock(); }
  TABSTableLock(const TABSTableLock&) = delete;
  TABSTableLock& operator=(const TABSTableLock&) = delete;

 private:
  TABSTableData* table_;
};
