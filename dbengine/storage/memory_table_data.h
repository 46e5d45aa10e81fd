// TABSMemoryTableData: a table of the in-memory database. Records sit in the slots of a
// memory record manager, indexes on pages of the table's own memory page manager, and a
// BLOB value is one memory block referenced from its record:
//   int32  block count of the compressed BLOB stream
//   int64  uncompressed size
//   ...    the compressed stream's base stream: its blocks with their 20-byte headers
// Inside a session's transaction, and in a cursor's batch, every change is logged so that a
// rollback undoes it (indexes included): records and memory pages change in place with no
// second copy, so without the log a rollback would report success and keep every change.
// BLOB blocks that the state before may still need are freed only when the transaction or
// batch is kept.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <vector>

#include "dbengine/storage/memory_page_manager.h"
#include "dbengine/storage/memory_record_manager.h"
#include "dbengine/storage/table_data.h"

class TABSMemoryTableData : public TABSTableData {
 public:
  TABSMemoryTableData(TABSDatabaseData* database, Integer growthStep);
  ~TABSMemoryTableData() override;

  void CreateRecordManager() override;
  void CreateFieldManager(TABSFieldDefs& fieldDefs) override;
  void CreateIndexManager(TABSIndexDefs& indexDefs) override;
  void CreateConstraintManager(TABSConstraintDefs& constraintDefs) override;
  // 10025 "Error creating table - no fields were specified" without fields.
  void CreateTable(TABSCursor* cursor, TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs,
                   TABSConstraintDefs& constraintDefs) override;
  // The table frees itself unless a forced delete leaves it to attached cursors.
  void DeleteTable(TABSCursor* cursor, bool force) override;
  // Inside the cursor's transaction the records go one by one, logged, so that its rollback
  // brings them back; outside one the blocks are freed at once.
  void EmptyTable(TABSCursor* cursor) override;
  void AddCursor(TABSCursor* cursor) override;
  // A batch the cursor left open is kept.
  void RemoveCursor(TABSCursor* cursor) override;
  void AddIndex(TABSIndexDef& indexDef, TABSCursor* cursor) override;
  void DeleteIndex(Integer indexId, TABSCursor* cursor) override;
  // 10420 "Stream block size = 0 is not allowed"; 10112 for a non-null field without block.
  TABSStream* OpenBlob(TABSCursor* cursor, Byte openMode, Integer fieldNo) override;
  // The block the image names is the record's value as stored: it is read as it is.
  TABSStream* OpenBlobOfImage(TABSCursor* cursor, Byte* record, Integer fieldNo) override;
  // A modified stream's value becomes the field's block in the cursor's record (null when
  // empty); 10117 when the stream cannot be read back whole.
  void CloseBlob(TABSCursor* cursor, Integer fieldNo, TABSStream* stream) override;
  // 10511 "Nil pointer occured" for a non-null field without block.
  void GetBlobData(TABSCursor* cursor, Integer fieldNo, Byte*& data, TABSBlobDataHeader& header,
                   const Byte* record) override;
  void SetBlobData(TABSCursor* cursor, Integer fieldNo, const Byte* data, const TABSBlobDataHeader& header,
                   Byte* record) override;
  void FreeBlob(Byte* record, Integer fieldNo) override;
  void ReleaseBlobs(TABSCursor* cursor, Byte* record) override;
  // 10010 / 10018, 10014 / 10017, 10013 "Nil pointer occured" without record manager or
  // record buffer.
  bool InsertRecord(TABSCursor* cursor) override;
  bool DeleteRecord(TABSCursor* cursor) override;
  bool UpdateRecord(TABSCursor* cursor) override;
  Int64 GetPhysicalRecordBound(Integer session) override;
  // The slot number.
  Int64 RecordIdToPhysicalNo(const TABSRecordID& id) override { return id.PageNo; }
  void PhysicalNoToRecordId(TABSRecordID& id, Int64 number) override { id = {static_cast<Integer>(number), 0}; }
  void SetPhysicalRecNo(TABSCursor* cursor, Int64 recNo) override;
  Int64 GetPhysicalRecNo(TABSCursor* cursor) override;
  Int64 GetTotalRecordCount(TABSCursor* cursor) override;
  Int64 GetLastAutoincValue(Integer fieldNo, TABSBaseSession* session) override;
  // A memory page has one copy, changed in place: there is nothing to drop, so rolling back
  // page changes hands the pages over as a commit does (the record log undoes transactions).
  void RollbackChanges(Integer session, bool inTransaction) override;
  void Commit(Integer session) override;
  void Rollback(Integer session) override;
  // Ends the cursor's batch (a statement's writes outside a transaction): kept, or undone
  // as a rollback undoes a transaction's, so that a failed statement changes nothing.
  void EndBatch(TABSCursor* cursor, bool keep);

  TABSMemoryRecordManager& Records() { return static_cast<TABSMemoryRecordManager&>(*RecordManager); }

 private:
  // Autoinc: the autoincrement counters (one Int64 per field, in Before) that emptying reset.
  enum class TChange : Byte { Insert, Update, Delete, Autoinc };
  struct TUndo {
    TChange Change;
    TABSRecordID Id;
    std::vector<Byte> Before;  // the record before an update or a delete
  };
  struct TTransaction {
    // In the order of the changes; a deque, so that a long transaction appends without
    // moving the entries it already holds.
    std::deque<TUndo> Undo;
    std::vector<void*> FreeAtCommit;   // BLOB blocks only the state before still references
    std::vector<Int64> Drawn;          // the autoincrement counters as its changes left them
  };

  static Integer SessionOf(TABSCursor* cursor);
  // The log of the cursor's open transaction, else of its batch; nullptr outside both.
  TTransaction* TransactionOf(TABSCursor* cursor);
  // Undoes the logged changes, last first.
  void Undo(Integer session, TTransaction& log);
  // After a rollback: the autoincrement counters as last saved.
  void RestoreSavedCounters();
  // Frees the blocks a log kept for its end.
  void FreeKept(TTransaction& log);
  // The BLOB block pointer of field fieldNo in record (nullptr for none).
  void* BlobAt(const Byte* record, Integer fieldNo) const;
  void SetBlobAt(Byte* record, Integer fieldNo, void* block) const;
  // Frees the field's block in record when it is one the cursor wrote and never posted.
  void DropUnpostedBlob(TABSCursor* cursor, Byte* record, Integer fieldNo);
  // A block written for a record buffer and not stored yet, kept for the cursor that wrote it.
  void KeepUnposted(const TABSCursor* cursor, void* block) {
    unposted_[block] = cursor;
    live_.insert(block);
  }
  // Frees a BLOB block of this table.
  void FreeBlock(void* block);
  bool IsUnpostedOf(const TABSCursor* cursor, const void* block) const;
  // The blocks of a record just stored belong to the stored record now.
  void NoteStored(const Byte* record);
  // 10420 for a BLOB field without a block size.
  void CheckBlockSize(Integer fieldNo) const;
  // A stream over the value of block (nullptr: a new, empty value) for field fieldNo.
  TABSStream* OpenBlock(TABSCursor* cursor, Byte openMode, Integer fieldNo, const Byte* block);
  // The block the field of the cursor's record buffer stands for. A buffer read earlier may
  // hold the block of a value that another cursor has since replaced or deleted, and so
  // freed: the stored record's block is the value then (nullptr when the record is gone).
  void* BlobOfBuffer(const TABSCursor* cursor, const Byte* record, Integer fieldNo);
  // Frees the blocks of before that after no longer holds (at once, or at commit inside a
  // transaction).
  void DropBlobs(const Byte* before, const Byte* after, TTransaction* transaction);
  void ApplyPageChanges(TABSCursor* cursor);
  // Emptying inside the cursor's transaction: undone by its rollback.
  void EmptyInTransaction(TABSCursor* cursor);

  Integer growthStep_;                               // record slots added at a time
  std::unique_ptr<TABSMemoryPageManager> pages_;     // the pages of the indexes
  std::map<Integer, TTransaction> transactions_;     // by session id
  std::map<TABSCursor*, TTransaction> batches_;      // by the writing cursor
  // The autoincrement counters as the last change outside a transaction, or the last commit,
  // left them: what a rollback returns them to, as a file's table reads its saved counters
  // back. Empty until the first such change.
  std::vector<Int64> savedCounters_;
  std::map<const void*, const TABSCursor*> unposted_;  // BLOB blocks not stored yet, by writer
  std::set<const void*> live_;                        // every BLOB block of the table not freed
};
