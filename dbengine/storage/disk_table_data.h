// TABSDiskTableData: a table of a database file, shared by every cursor of the process that
// has it open. The first cursor opens the table's files and builds its managers; the last
// one to leave frees them. Every change reaches the file through the acting session's pages:
// at once outside a transaction, at the session's commit inside one.
//
// When the last cursor leaves, the files and managers stay open ("parked") while the database
// is: the next open takes them as they are when nothing can have changed the table since (no
// commit to the file by anyone, no rollback, no other session's changes pending), and reads
// them afresh otherwise.
//
// The table keeps two internal files: the metadata file (field, index and constraint
// definitions, then the int32 roots of the record page index and the BLOB page index, then
// the int32 revision of this layout, which earlier builds did not write; compressed) and
// the table header file (the autoincrement counters as an int32 count and one int64 per
// field, then the int32 change counter and the int32 record count). Its
// temporary indexes live in a temporary page manager, never in the file.
//
// In a multi-user database reads hold the table's read lock (type 1) and re-read the table
// header first, so they see what other processes committed; writes hold the write lock
// (type 4, or type 3 until the end of a transaction).
#pragma once

#include <memory>
#include <vector>

#include "dbengine/storage/disk_blob_manager.h"
#include "dbengine/storage/disk_record_manager.h"
#include "dbengine/storage/internal_transacted_file.h"
#include "dbengine/storage/table_data.h"
#include "dbengine/storage/table_list_file.h"
#include "dbengine/storage/table_locks_file.h"
#include "dbengine/storage/temporary_page_manager.h"

class TABSDiskDatabaseData;

class TABSDiskTableData : public TABSTableData {
 public:
  explicit TABSDiskTableData(TABSDiskDatabaseData* database);
  ~TABSDiskTableData() override;

  // Single-user: true at once. Otherwise the table lock of the type, tried attempts times
  // delayMs apart (randomised between half and all of it).
  bool LockTable(Integer session, TABSTableLockType type, Integer delayMs, Integer attempts);
  bool UnlockTable(Integer session, TABSTableLockType type, bool tolerateMissing);
  bool LockRecord(Integer session, const TABSRecordID& id, Integer delayMs, Integer attempts);
  bool UnlockRecord(Integer session, const TABSRecordID& id);
  // How many times the session holds the table lock of the type (type 5: a record lock);
  // 0 in a single-user database, whose locks are all granted without being kept.
  Integer HeldLockCount(Integer session, TABSTableLockType type) const;
  // Whether the last GetRecord gave grError because the table could not be locked for
  // reading (another session writes), rather than because the cursor's filter refused the
  // record.
  bool ReadRefused() const { return readRefused_; }
  // Re-reads the table header through the session's view of the file. 20176 "Pointer is
  // nil" while the table is closed.
  void RefreshMetadata(Integer session);
  Integer GetTableId() const { return tableId_; }
  // Rebuilds the record page index from the record pages; 10512 when a record fills a page
  // (the index is then the only way to its records).
  void RepairPageIndex(Integer session);
  // Starts the table header file afresh at its first page.
  void ResetTableHeaderFile(Integer session);
  // Drops the BLOB values attached to the buffer, written ones included (an edit is cancelled).
  void ReleaseRecordBlobs(Byte* record);
  // The table's locks file while the table is open (nullptr otherwise): its bytes carry the
  // table and record locks that the sessions of every process hold.
  TABSTableLocksFile* LocksFile() const { return locksFile_.get(); }
  TABSDiskRecordManager& Records() const { return static_cast<TABSDiskRecordManager&>(*RecordManager); }
  // The table's BLOB store while it is open (nullptr otherwise).
  TABSDiskBlobManager* BlobManager() const { return blobs_.get(); }
  // Frees the table when no cursor has it open and it keeps nothing for the next open: a
  // table parked by its last cursor stays (see above); one closed (no managers) goes.
  // Nothing may use the table afterwards.
  void FreeIfDetached();

  void CreateRecordManager() override;
  void CreateFieldManager(TABSFieldDefs& fieldDefs) override;
  void CreateIndexManager(TABSIndexDefs& indexDefs) override;
  // 30040 "Not implemented yet" for a foreign key or an unknown kind.
  void CreateConstraintManager(TABSConstraintDefs& constraintDefs) override;
  // 20128 without fields; a failure leaves the file as it was.
  void CreateTable(TABSCursor* cursor, TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs,
                   TABSConstraintDefs& constraintDefs) override;
  // 20017 while other cursors are attached; the table frees itself. A failure part-way keeps
  // the table as it was.
  void DeleteTable(TABSCursor* cursor, bool force) override;
  // Exclusive: 20242 while other cursors of the process have the table open.
  void EmptyTable(TABSCursor* cursor) override;
  void RenameTable(const AnsiString& newName, TABSCursor* cursor) override;
  // The first cursor opens the table; 20242 / 20208 when exclusive use is refused, 20209
  // when the table is locked. A cursor whose open fails is not attached.
  void AddCursor(TABSCursor* cursor) override;
  void RemoveCursor(TABSCursor* cursor) override;
  void RenameField(const AnsiString& oldName, const AnsiString& newName) override;
  void AddIndex(TABSIndexDef& indexDef, TABSCursor* cursor) override;
  void DeleteIndex(Integer indexId, TABSCursor* cursor) override;
  Byte GetRecord(TABSCursor* cursor, Byte mode) override;
  Integer ReadRecords(TABSCursor* cursor, Byte* records, TABSRecordID* ids, Integer max) override;
  Integer ReadRecordsById(TABSCursor* cursor, TABSRecordID* ids, Integer count, Byte* records) override;
  // Only where the file's read scope would do nothing: a database of one user, whose table
  // header the session last used is current (elsewhere a step reads under that scope, in
  // GetRecord).
  bool StepThroughRecordsAhead(TABSCursor* cursor) override;
  bool Locate(TABSCursor* cursor, TABSExpression* expression) override;
  bool FindKey(TABSCursor* cursor, Byte searchKind) override;
  bool FindIndexRuns(TABSCursor* cursor, Integer indexId, Integer columns, std::size_t count,
                     const std::function<const Byte*(std::size_t)>& key,
                     const std::function<bool(std::size_t, const TABSRecordID&)>& found) override;
  // 20149 "Stream block size = 0 is not allowed"; 20248 for a negative stored size.
  TABSStream* OpenBlob(TABSCursor* cursor, Byte openMode, Integer fieldNo) override;
  // An uncompressed value with a current record; compressed ones take the stream.
  bool ReadPlainBlob(TABSCursor* cursor, Integer fieldNo, AnsiString& value) override;
  void CloseBlob(TABSCursor* cursor, Integer fieldNo, TABSStream* stream) override;
  void GetBlobData(TABSCursor* cursor, Integer fieldNo, Byte*& data, TABSBlobDataHeader& header,
                   const Byte* record) override;
  void SetBlobData(TABSCursor* cursor, Integer fieldNo, const Byte* data, const TABSBlobDataHeader& header,
                   Byte* record) override;
  void FreeBlob(Byte* record, Integer fieldNo) override;
  void ReleaseBlobs(TABSCursor* cursor, Byte* record) override;
  // 20135 / 20136, 20138 / 20139, 20137 "Nil pointer occured" without record manager or
  // record buffer; a failed write answers false.
  bool InsertRecord(TABSCursor* cursor) override;
  bool DeleteRecord(TABSCursor* cursor) override;
  bool UpdateRecord(TABSCursor* cursor) override;
  void SetRecNo(TABSCursor* cursor, Int64 recNo) override;
  Int64 GetRecNo(TABSCursor* cursor) override;
  Int64 GetPhysicalRecordBound(Integer session) override;
  Int64 RecordIdToPhysicalNo(const TABSRecordID& id) override;
  void PhysicalNoToRecordId(TABSRecordID& id, Int64 number) override;
  void SetPhysicalRecNo(TABSCursor* cursor, Int64 recNo) override;
  Int64 GetPhysicalRecNo(TABSCursor* cursor) override;
  Int64 GetTotalRecordCount(TABSCursor* cursor) override;
  Int64 GetLastAutoincValue(Integer fieldNo, TABSBaseSession* session) override;
  TABSPageManager* IndexPageManager(bool temporary) override;
  void Commit(Integer session) override;
  void Rollback(Integer session) override;
  // Outside a transaction: the session's pages of the file go, and temporary indexes are
  // rebuilt for the records as they are then.
  void RollbackChanges(Integer session, bool inTransaction) override;

 private:
  bool readRefused_ = false;
  class TReadScope;
  class TWriteScope;
  class TFieldManager;
  TABSDiskDatabaseData& Disk() const;
  bool MultiUser() const;
  static Integer SessionOf(TABSCursor* cursor);
  static bool InTransaction(TABSCursor* cursor);
  void CreateTableFiles();
  void OpenTableFiles(const TABSTableListFile::Entry& entry);
  void CloseTableFiles();
  void DeleteTableFiles();
  void ReadMetadata(Integer session);
  // The metadata file's stored bytes (its internal header, then the compressed bytes) as the
  // session sees them; false when the chain holds less than its header says.
  bool ReadStoredMetadata(Integer session, std::vector<Byte>& stored);
  void WriteMetadata(Integer session);
  void SaveTableHeader(Integer session);
  Integer GetStoredRecordSize() const;
  void OpenWithRepair(TABSCursor* cursor);
  void OpenTable(TABSCursor* cursor);
  // A new BLOB manager on the record and field managers. Only while the table is being made
  // or opened, before its metadata is read: a new one would lose the BLOB page index's root
  // and the values attached to the cursors' buffers.
  void CreateBlobManager();
  void FreeManagers();
  // The parked managers and files go; the next open reads the table afresh.
  void Unpark();
  // Whether anyone outside this process may commit to the file while it is open here.
  bool OthersMayWrite() const;
  // Whether the managers may stay parked as the last cursor leaves.
  bool CanPark() const;
  // Whether the parked managers are the table as the cursor's session would read it now.
  bool ParkedStateCurrent(TABSCursor* cursor);
  // What the managers were read under: the file's commits and the rollbacks here.
  struct TParkStamp {
    Integer FileChanges = 0;
    Integer Rollbacks = 0;
    bool operator==(const TParkStamp&) const = default;
  };
  TParkStamp CurrentParkStamp();
  // Outside a transaction the session's pages reach the file now. Pages of temporary
  // indexes are committed in either case: they are this process's own, never in the file,
  // and a rollback rebuilds the indexes from the records (their stamp no longer matches).
  void CommitChanges(Integer session, bool inTransaction) override;
  // Single-user sessions of the process share the counters in memory: a session other
  // than the last one to use the table re-reads them through its own view first.
  void Synchronize(Integer session);
  // The pages cache's stamp for the table as RefreshMetadata just read it (see cacheStamp_).
  Integer CacheStamp(Integer session);

  Integer tableId_ = -1;                                    // the table's object id
  std::unique_ptr<TABSTableLocksFile> locksFile_;           // while open
  std::unique_ptr<TABSInternalDBTransactedAccessFile> metadata_;     // while open
  std::unique_ptr<TABSInternalDBTransactedAccessFile> tableHeader_;  // while open
  std::unique_ptr<TABSDiskBlobManager> blobs_;              // while open
  std::unique_ptr<TABSTemporaryPageManager> temporaryPages_;  // pages of temporary indexes
  bool exclusive_ = false;                                  // opened for exclusive use
  bool inDDL_ = false;                                      // DeleteTable / RenameTable attach a cursor
  bool parked_ = false;                                     // open without cursors
  TParkStamp openStamp_;                                    // taken before the table was read
  Integer openSession_ = InvalidSessionID;                  // whose view the table was read through

  // The stamp under which the pages cache trusts this table's pages, and what it stands for.
  // A page confirmed under a stamp is trusted again under the same stamp, whichever table
  // the session works on then: so a stamp is never shared between tables, and a table gets a
  // new one whenever its state may differ from the one the stamp was taken for (another
  // table id, header, record counter or metadata). A table dropped and made again under the
  // same name, or emptied, counts its changes from zero again: its counter alone says
  // nothing of the pages it now has.
  struct TCacheState {
    Integer TableId = -1;
    Integer HeaderPage = -1;
    Integer HeaderCounter = 0;  // the header page's change counter
    Integer RecordCounter = 0;
    bool operator==(const TCacheState&) const = default;
  };
  TCacheState cacheState_;
  Integer cacheStamp_ = -1;  // -1: none yet, or the metadata was read afresh since
  Integer lastSession_ = InvalidSessionID;                  // the last session that used the counters
  std::vector<Byte> headerBuffer_;                          // SaveTableHeader's bytes, kept between rows

  // The metadata as last read, kept past the last close: a query opens and closes every
  // table it reads, and each open must read the metadata again, as another session or
  // process may have changed it. When the stored bytes are the same as these, their inflated
  // bytes and field definitions are too, and are taken from here.
  struct TKeptMetadata {
    Integer StartPage = -1;
    std::vector<Byte> Stored;  // as ReadStoredMetadata gives them
    std::vector<Byte> Plain;   // inflated
    TABSFieldDefs Fields;      // as the field manager loaded them
    Int64 FieldsEnd = 0;       // where they end in Plain
  };
  std::unique_ptr<TKeptMetadata> keptMetadata_;
};
