// TABSTemporaryTableData: a table of the temporary database. Records live in a temporary
// record manager, index pages in the table's temporary page manager, and BLOB values are
// appended to one stream per table (memory, or a temporary file past 1 MB). Records are
// inserted, never updated or deleted one by one; the table is emptied whole.
//
// A BLOB field's place in a record buffer holds the int64 position, in the table's BLOB
// stream, of the value:
//   0   4  int32 block count       4  8  int64 uncompressed size
//   12  8  int64 compressed size C  20 C  the compressed blocks
// An empty or null value has the field's null bit set; replaced values stay in the stream
// until the table is emptied.
#pragma once

#include <memory>

#include "dbengine/storage/table_data.h"
#include "dbengine/storage/temporary_page_manager.h"
#include "dbengine/storage/temporary_record_manager.h"

class TABSTemporaryTableData : public TABSTableData {
 public:
  TABSTemporaryTableData(TABSDatabaseData* database, Integer writeBufferCapacity, Integer growthStep);
  ~TABSTemporaryTableData() override;

  void CreateRecordManager() override;
  void CreateFieldManager(TABSFieldDefs& fieldDefs) override;
  void CreateIndexManager(TABSIndexDefs& indexDefs) override;
  void CreateConstraintManager(TABSConstraintDefs& constraintDefs) override;
  // 10132 "Error creating table - no fields were specified".
  void CreateTable(TABSCursor* cursor, TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs,
                   TABSConstraintDefs& constraintDefs) override;
  // The table frees itself unless a forced delete leaves it to attached cursors.
  void DeleteTable(TABSCursor* cursor, bool force) override;
  // Every record and BLOB value goes; the BLOB stream starts anew.
  void EmptyTable(TABSCursor* cursor) override;
  void AddCursor(TABSCursor* cursor) override;
  void AddIndex(TABSIndexDef& indexDef, TABSCursor* cursor) override;
  void DeleteIndex(Integer indexId, TABSCursor* cursor) override;
  TABSStream* OpenBlob(TABSCursor* cursor, Byte openMode, Integer fieldNo) override;
  void CloseBlob(TABSCursor* cursor, Integer fieldNo, TABSStream* stream) override;
  void GetBlobData(TABSCursor* cursor, Integer fieldNo, Byte*& data, TABSBlobDataHeader& header,
                   const Byte* record) override;
  void SetBlobData(TABSCursor* cursor, Integer fieldNo, const Byte* data, const TABSBlobDataHeader& header,
                   Byte* record) override;
  bool InsertRecord(TABSCursor* cursor) override;
  // Whether records written at the end need nothing of an insert beyond their bytes: no
  // index to keep, no constraint to check, no autoincrement value to draw, and no BLOB
  // field unless blobsInRecords (the writer gives every BLOB value to SetBlobData for the
  // record itself, so that its field holds the value's place in the table's store, and
  // leaves no BLOB stream of a cursor open to be stored at posting).
  bool TakesPlainRecords(bool blobsInRecords = false) const;
  // Writes count records of the table's layout, one after another in records, at the end
  // as inserting each would in a table TakesPlainRecords(blobsInRecords) answers for; the
  // cursor stands on the last. False where one could not be written (those before it are
  // kept).
  bool AppendPlainRecords(TABSCursor* cursor, const Byte* records, Integer count, bool blobsInRecords = false);
  // Records of a temporary table are not deleted or updated one by one.
  bool DeleteRecord(TABSCursor*) override { return false; }
  bool UpdateRecord(TABSCursor*) override { return false; }
  Int64 GetPhysicalRecordBound(Integer) override { return RecordManager ? RecordManager->RecordCount : 0; }
  Int64 RecordIdToPhysicalNo(const TABSRecordID& id) override { return TABSTemporaryRecordManager::NumberOf(id); }
  void PhysicalNoToRecordId(TABSRecordID& id, Int64 number) override { id = TABSTemporaryRecordManager::IdOf(number); }
  void SetPhysicalRecNo(TABSCursor* cursor, Int64 recNo) override;
  Int64 GetPhysicalRecNo(TABSCursor* cursor) override;
  Int64 GetTotalRecordCount(TABSCursor* cursor) override;
  Int64 GetLastAutoincValue(Integer fieldNo, TABSBaseSession* session) override;

  TABSStream* GetBlobStream() const { return blobs_.get(); }

 private:
  void CreateBlobStream();
  // The session's pages are kept at once unless it is inside a transaction.
  void ApplyPageChanges(TABSCursor* cursor);
  Int64 BlobPosition(const Byte* record, Integer fieldNo) const;
  void SetBlobPosition(Byte* record, Integer fieldNo, Int64 position) const;
  // Appends a value (its 20-byte header, then its bytes); its position. seekCode and
  // writeCode name the caller in the errors of a failed seek and a short write.
  Int64 AppendBlob(Integer blockCount, Int64 uncompressedSize, const Byte* data, Int64 size, Integer seekCode,
                   Integer writeCode);

  std::unique_ptr<TABSTemporaryPageManager> pages_;  // the pages of the indexes
  std::unique_ptr<TABSStream> blobs_;                // every BLOB value, appended
  Integer writeBufferCapacity_;                      // for the record manager
  Integer growthStep_;                               // for the record manager
};

