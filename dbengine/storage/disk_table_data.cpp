#include "dbengine/storage/disk_table_data.h"

#include <algorithm>
#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/page.h"
#include "platform/classes/string_list.h"

namespace {
constexpr const char* kTableLocked = "Table is locked";
constexpr TABSTableLockType ltShared = 0;    // an open cursor
constexpr TABSTableLockType ltRead = 1;      // records are read
constexpr TABSTableLockType ltWriteInTransaction = 3;
constexpr TABSTableLockType ltWrite = 4;
constexpr Byte kMetadataMode = 1;
constexpr Byte kMetadataAlgorithm = 1;  // ZLIB
constexpr Integer kMetadataHeaderSize = 10;  // the internal file's header on its first page
// Written after the two page-index roots: the metadata's revision. Earlier builds wrote
// nothing there and named some constraints otherwise (NameLegacyConstraints); from revision
// 1 on the constraint names are stored as the table reports them. Builds that know no
// revision read the metadata as before and leave the trailing bytes alone.
constexpr Integer kMetadataRevision = 1;

// The database's table-directory lock for a scope.
class TTablesLock {
 public:
  TTablesLock(TABSDiskDatabaseData& database, bool take) : database_(take ? &database : nullptr) {
    if (database_) database_->LockTables();
  }
  ~TTablesLock() {
    try {
      if (database_) database_->UnlockTables();
    } catch (const EABSException&) {
      // The lock goes with the file handle at the latest.
    }
  }
  TTablesLock(const TTablesLock&) = delete;
  TTablesLock& operator=(const TTablesLock&) = delete;

 private:
  TABSDiskDatabaseData* database_;
};
}  // namespace

// Reading in a multi-user database: the read lock, the current table header, and this table
// as the session's current one in the pages cache, for the scope.
class TABSDiskTableData::TReadScope {
 public:
  TReadScope(TABSDiskTableData& table, Integer session) : table_(table), session_(session) {
    if (!table.MultiUser()) {
      table.Synchronize(session);
      return;
    }
    if (!table.LockTable(session, ltRead, 40, 2250)) return;
    locked_ = true;
    try {
      table.RefreshMetadata(session);
      table.Disk().DiskPageManager()->GetPagesCacheManager().PushTable(session, table.tableId_);
      pushed_ = true;
    } catch (...) {
      Leave();
      throw;
    }
  }
  ~TReadScope() { Leave(); }
  TReadScope(const TReadScope&) = delete;
  TReadScope& operator=(const TReadScope&) = delete;
  // False when a multi-user table could not be locked.
  bool Granted() const { return locked_ || !table_.MultiUser(); }

 private:
  void Leave() {
    if (pushed_) table_.Disk().DiskPageManager()->GetPagesCacheManager().RemoveTable(session_, table_.tableId_);
    if (locked_) table_.UnlockTable(session_, ltRead, true);
    pushed_ = locked_ = false;
  }
  TABSDiskTableData& table_;
  Integer session_;
  bool locked_ = false;
  bool pushed_ = false;
};

// Writing: in a multi-user database the write lock (kept to the end of a transaction) and
// the current table header. A write that fails outside a transaction leaves nothing behind.
class TABSDiskTableData::TWriteScope {
 public:
  TWriteScope(TABSDiskTableData& table, TABSCursor* cursor)
      : TWriteScope(table, SessionOf(cursor), InTransaction(cursor), cursor && cursor->BatchPending) {}
  TWriteScope(TABSDiskTableData& table, Integer session, bool inTransaction, bool batch)
      : table_(table), session_(session), inTransaction_(inTransaction), batch_(batch) {
    if (!table.MultiUser()) {
      table.Synchronize(session_);
      return;
    }
    type_ = inTransaction_ ? ltWriteInTransaction : ltWrite;
    if (!table.LockTable(session_, type_, 100, 2250)) throw EABSException(20214, kTableLocked);
    locked_ = true;
    try {
      table.RefreshMetadata(session_);
    } catch (...) {
      Leave();
      throw;
    }
  }
  ~TWriteScope() { Leave(); }
  TWriteScope(const TWriteScope&) = delete;
  TWriteScope& operator=(const TWriteScope&) = delete;

  // The session's pages reach the file unless a transaction or a batch holds them.
  void Finish() {
    if (!batch_) table_.CommitChanges(session_, inTransaction_);
  }
  // Called from a failing write.
  void Fail() {
    if (inTransaction_ || batch_) return;
    try {
      table_.PageManager->RollbackSessionPages(session_);
      table_.RefreshMetadata(session_);
    } catch (const EABSException&) {
      // The first error is the one reported.
    }
  }

 private:
  void Leave() {
    if (locked_ && type_ == ltWrite) table_.UnlockTable(session_, type_, true);
    locked_ = false;
  }
  TABSDiskTableData& table_;
  Integer session_;
  bool inTransaction_;
  bool batch_;
  TABSTableLockType type_ = ltWrite;
  bool locked_ = false;
};

// Autoincrement numbers are handed out from the table header as the file holds it, and in a
// multi-user database reserved there at once, so that no two sessions or processes hand out
// the same number.
class TABSDiskTableData::TFieldManager : public TABSBaseFieldManager {
 public:
  explicit TFieldManager(TABSDiskTableData* table) : TABSBaseFieldManager(table) {}
  void SetAutoincValues(TABSBaseSession* session, Byte* record) override {
    auto& table = static_cast<TABSDiskTableData&>(*Table);
    // Without autoincrement fields the base has nothing to do (asked at every insert).
    if (!AnyAutoincField()) return;
    if (session == nullptr) return TABSBaseFieldManager::SetAutoincValues(session, record);
    TWriteScope scope(table, session->SessionID, session->InTransaction, false);
    try {
      TABSBaseFieldManager::SetAutoincValues(session, record);
      if (table.MultiUser()) {
        table.SaveTableHeader(session->SessionID);
        scope.Finish();
      }
    } catch (...) {
      scope.Fail();
      throw;
    }
  }
};

TABSDiskTableData::TABSDiskTableData(TABSDiskDatabaseData* database) : TABSTableData(database) {
  PageManager = database->PageManager.get();
}

TABSDiskTableData::~TABSDiskTableData() {
  FreeManagers();
  CloseTableFiles();
}

TABSDiskDatabaseData& TABSDiskTableData::Disk() const { return static_cast<TABSDiskDatabaseData&>(*Database); }

bool TABSDiskTableData::MultiUser() const { return Database->MultiUser; }

Integer TABSDiskTableData::SessionOf(TABSCursor* cursor) {
  return cursor && cursor->Session ? cursor->Session->SessionID : SystemSessionID;
}

bool TABSDiskTableData::InTransaction(TABSCursor* cursor) {
  return cursor && cursor->Session && cursor->Session->InTransaction;
}

// ---- locks ----

bool TABSDiskTableData::LockTable(Integer session, TABSTableLockType type, Integer delayMs, Integer attempts) {
  if (!MultiUser() || !locksFile_) return true;
  if (!Disk().TableLockManager()->LockTable(session, type, 1, false, delayMs, attempts, *locksFile_)) return false;
  auto& cache = Disk().DiskPageManager()->GetPagesCacheManager();
  if (type == ltRead) cache.TableReadLocked(session, tableId_);
  if (type == ltWrite) cache.TableWriteLocked(session, tableId_);
  return true;
}

bool TABSDiskTableData::UnlockTable(Integer session, TABSTableLockType type, bool tolerateMissing) {
  if (!MultiUser() || !locksFile_) return true;
  if (!Disk().TableLockManager()->UnlockTable(session, type, false, tolerateMissing, *locksFile_)) return false;
  auto& cache = Disk().DiskPageManager()->GetPagesCacheManager();
  if (type == ltRead) cache.TableReadUnlocked(session, tableId_);
  if (type == ltWrite) cache.TableWriteUnlocked(session, tableId_);
  return true;
}

bool TABSDiskTableData::LockRecord(Integer session, const TABSRecordID& id, Integer delayMs, Integer attempts) {
  if (!MultiUser() || !locksFile_) return true;
  return Disk().TableLockManager()->LockRecord(session, *locksFile_, delayMs, attempts, id);
}

bool TABSDiskTableData::UnlockRecord(Integer session, const TABSRecordID& id) {
  if (!MultiUser() || !locksFile_) return true;
  return Disk().TableLockManager()->UnlockRecord(session, *locksFile_, id);
}

Integer TABSDiskTableData::HeldLockCount(Integer session, TABSTableLockType type) const {
  if (!MultiUser() || !locksFile_) return 0;
  return Disk().TableLockManager()->GetLockCount(session, type, locksFile_->StartPage());
}

// ---- files and metadata ----

void TABSDiskTableData::CreateTableFiles() {
  locksFile_ = std::make_unique<TABSTableLocksFile>(Disk().DiskPageManager());
  locksFile_->Create(Disk().MaxConnections);
  metadata_ = std::make_unique<TABSInternalDBTransactedAccessFile>(PageManager, ptTableMetaData);
  metadata_->Create(SystemSessionID);
  tableHeader_ = std::make_unique<TABSInternalDBTransactedAccessFile>(PageManager, ptTableMostUpdated);
  tableHeader_->Create(SystemSessionID);
}

void TABSDiskTableData::OpenTableFiles(const TABSTableListFile::Entry& entry) {
  locksFile_ = std::make_unique<TABSTableLocksFile>(Disk().DiskPageManager());
  locksFile_->Open(entry.TableLocksPage);
  metadata_ = std::make_unique<TABSInternalDBTransactedAccessFile>(PageManager, ptTableMetaData);
  metadata_->Open(entry.MetadataPage);
  tableHeader_ = std::make_unique<TABSInternalDBTransactedAccessFile>(PageManager, ptTableMostUpdated);
  tableHeader_->Open(entry.MostUpdatedPage);
}

void TABSDiskTableData::CloseTableFiles() {
  locksFile_.reset();
  metadata_.reset();
  tableHeader_.reset();
}

void TABSDiskTableData::DeleteTableFiles() {
  metadata_->Delete(SystemSessionID, metadata_->GetStartPage());
  tableHeader_->Delete(SystemSessionID, tableHeader_->GetStartPage());
}

bool TABSDiskTableData::ReadStoredMetadata(Integer session, std::vector<Byte>& stored) {
  const auto info = metadata_->GetSize(session, true);
  const Integer d = PageManager->PageDataSize;
  const Int64 want = Int64{std::max(info.StoredSize, 0)} + kMetadataHeaderSize;
  if (d <= 0 || want > Int64{d} * std::max(PageManager->GetPageCount(), 1)) return false;
  stored.clear();
  stored.reserve(static_cast<std::size_t>(want));
  for (Integer no = metadata_->GetStartPage(), walked = 0;
       no != -1 && static_cast<Int64>(stored.size()) < want && walked <= PageManager->GetPageCount(); ++walked) {
    TABSPage* page = PageManager->GetPage(session, no, true, ptTableMetaData);
    const Integer n = static_cast<Integer>(std::min<Int64>(d, want - static_cast<Int64>(stored.size())));
    stored.insert(stored.end(), page->GetData(), page->GetData() + n);
    no = page->GetNextPageNo();
    PageManager->ReleasePage(page);
  }
  return static_cast<Int64>(stored.size()) == want;
}

void TABSDiskTableData::ReadMetadata(Integer session) {
  std::vector<Byte> stored;
  const bool haveStored = ReadStoredMetadata(session, stored);
  const TKeptMetadata* kept = keptMetadata_.get();
  const bool same = haveStored && kept && kept->StartPage == metadata_->GetStartPage() && kept->Stored == stored;
  std::unique_ptr<TKeptMetadata> fresh;
  if (!same) {
    cacheStamp_ = -1;
    keptMetadata_.reset();
    kept = nullptr;
    fresh = std::make_unique<TKeptMetadata>();
    const Integer size = metadata_->GetUncompressedSize(session);
    fresh->Plain.resize(static_cast<std::size_t>(std::max(size, 0)));
    metadata_->ReadFile(session, fresh->Plain.data(), true, size);
  }
  const std::vector<Byte>& plain = same ? kept->Plain : fresh->Plain;
  TABSMemoryStream stream;
  if (!plain.empty()) stream.WriteBuffer(plain.data(), static_cast<Integer>(plain.size()));
  stream.Seek(Int64{0}, soBeginning);
  if (same) {
    // What LoadFieldDefs does, from the definitions it made of these bytes before.
    FieldManager->FieldDefs.CopyItems(kept->Fields);
    FieldManager->RecalculateLayout();
    FieldManager->ResetAutoincCounters();
    stream.Seek(kept->FieldsEnd, soBeginning);
  } else {
    FieldManager->LoadFieldDefs(stream);
    fresh->FieldsEnd = stream.Seek(Int64{0}, soCurrent);
    fresh->Fields.CopyItems(FieldManager->FieldDefs);
  }
  IndexManager->LoadIndexDefs(stream);
  ConstraintManager->LoadConstraintDefs(stream);
  Records().LoadPageIndexRoot(stream);
  blobs_->LoadBlobPageIndexRoot(stream);
  Integer revision = 0;
  if (stream.GetSize() - stream.Seek(Int64{0}, soCurrent) >= 4) stream.ReadBuffer(&revision, 4);
  // Only a table an earlier build stored can carry the names it gave: in a table stored
  // since, a constraint named like them was named so by its caller (a primary key named as
  // its index, a not-null constraint "C_NotNull$F"), and keeps that name on a file as it
  // does in memory.
  if (revision < kMetadataRevision) ConstraintManager->NameLegacyConstraints();
  if (fresh && haveStored) {
    fresh->StartPage = metadata_->GetStartPage();
    fresh->Stored = std::move(stored);
    keptMetadata_ = std::move(fresh);
  }
}

void TABSDiskTableData::WriteMetadata(Integer session) {
  TABSMemoryStream stream;
  FieldManager->SaveFieldDefs(stream);
  IndexManager->SaveIndexDefs(stream);
  ConstraintManager->SaveConstraintDefs(stream);
  Records().SavePageIndexRoot(stream);
  blobs_->SaveBlobPageIndexRoot(stream);
  stream.WriteBuffer(&kMetadataRevision, 4);
  metadata_->WriteFile(session, stream.GetMemory(), kMetadataMode, kMetadataAlgorithm,
                       static_cast<Integer>(stream.GetSize()));
}

void TABSDiskTableData::SaveTableHeader(Integer session) {
  // Written after every inserted, changed or deleted record: the buffer keeps its storage.
  // The autoincrement counters, then the record manager's part.
  const Integer counters = FieldManager->AutoincValuesSize();
  const Integer size = counters + TABSDiskRecordManager::TableHeaderSize;
  if (size > (8 * FieldManager->FieldDefs.Count() + 8) * 4) throw EABSException(20164, "Invalid table header data");
  std::vector<Byte>& buffer = headerBuffer_;
  if (buffer.size() != static_cast<std::size_t>(size)) buffer.resize(static_cast<std::size_t>(size));
  FieldManager->SaveAutoincValues(buffer.data());
  Records().WriteTableHeader(buffer.data() + counters);
  // Mostly only the counters change: the header keeps its size on its first page.
  if (!tableHeader_->Overwrite(session, buffer.data(), size)) tableHeader_->WriteFile(session, buffer.data(), 0, 0, size);
  lastSession_ = session;
}

void TABSDiskTableData::RefreshMetadata(Integer session) {
  if (!tableHeader_ || !RecordManager) throw EABSException(20176, "Pointer is nil");
  auto& cache = Disk().DiskPageManager()->GetPagesCacheManager();
  const bool known = MultiUser() && cache.IsStampKnown(session, tableId_);
  // The size, on the header's first page, is read checked against the file even with a
  // stamp known: a stamp recorded under a lock the pages cache does not count (a write in a
  // transaction) stays known after it, while another process may change the table. Read
  // unchecked, the header would give the old record count and autoincrement counters: a
  // repeated ID and rows lost from the count.
  const Integer size = tableHeader_->GetUncompressedSize(session);
  std::vector<Byte> buffer(static_cast<std::size_t>(std::max(size, 0)));
  tableHeader_->ReadFile(session, buffer.data(), !known, size);
  Integer position = 0;
  FieldManager->LoadAutoincValues(buffer.data(), size, position);
  if (position + 8 > size) throw EABSException(20164, "Invalid table header data");
  Records().ReadTableHeader(buffer.data(), position);
  if (MultiUser() && !known) cache.SetStamp(session, tableId_, CacheStamp(session));
  lastSession_ = session;
}

Integer TABSDiskTableData::CacheStamp(Integer session) {
  TCacheState state;
  state.TableId = tableId_;
  state.HeaderPage = tableHeader_->GetStartPage();
  state.RecordCounter = RecordManager->ChangeCounter;
  if (state.HeaderPage >= 0) {
    // Just read through the cache's check against the file: no further read.
    TABSPage* page = PageManager->GetPage(session, state.HeaderPage, false, ptTableMostUpdated);
    state.HeaderCounter = page->GetChangeCounter();
    PageManager->ReleasePage(page);
  }
  if (cacheStamp_ < 0 || !(state == cacheState_)) {
    cacheState_ = state;
    cacheStamp_ = Disk().DiskPageManager()->NewCacheStamp();
  }
  return cacheStamp_;
}

void TABSDiskTableData::Synchronize(Integer session) {
  if (session != lastSession_ && tableHeader_ && RecordManager) RefreshMetadata(session);
}

Integer TABSDiskTableData::GetStoredRecordSize() const {
  if (!FieldManager || FieldManager->FieldDefs.Count() == 0)
    throw EABSException(20142, "Error creating table - no fields were specified");
  return FieldManager->FieldDefs.GetStoredRecordSize();
}

void TABSDiskTableData::CommitChanges(Integer session, bool inTransaction) {
  if (!inTransaction) {
    const Integer before = Disk().DiskPageManager()->GetChangeCounter();
    PageManager->CommitSessionPages(session);
    // The commit read the file's counter under the header lock: one above the stamp, it is
    // this commit alone, whose changes the managers made themselves.
    const Integer after = Disk().DiskPageManager()->GetChangeCounter();
    if (after != before && after == openStamp_.FileChanges + 1 && PageManager->Rollbacks == openStamp_.Rollbacks)
      openStamp_.FileChanges = after;
  }
  // Temporary indexes are rare: an insert into a table without them has nothing to commit.
  if (temporaryPages_ && temporaryPages_->HasSessionChanges(session)) temporaryPages_->CommitSessionPages(session);
}

void TABSDiskTableData::RollbackChanges(Integer session, bool inTransaction) {
  TABSTableData::RollbackChanges(session, inTransaction);
  if (inTransaction || !RecordManager || !tableHeader_) return;
  // The file's pages are the last commit's again, and so are the counters read next. The
  // temporary indexes' pages are not dropped alike (see Rollback): indexes that took keys of
  // the dropped records are built anew from the records, and the cursors' bitmaps go.
  RefreshMetadata(session);
  for (TABSCursor* cursor : Cursors) {
    cursor->RecordsAhead.BitmapVersion = -1;
    cursor->InvalidateRecordBitmap();
  }
  IndexManager->RefreshTemporaryIndexes(session);
  if (temporaryPages_ && temporaryPages_->HasSessionChanges(session)) temporaryPages_->CommitSessionPages(session);
}

void TABSDiskTableData::FreeManagers() {
  parked_ = false;
  RecordManager.reset();
  ConstraintManager.reset();
  IndexManager.reset();
  FieldManager.reset();
  // Values still cached for some buffer go with the manager, quietly: a complaint raised from
  // here would come out of a destructor, which ends the process, and would leave the table
  // half closed. The local cursor releases its buffers' values before it detaches, so only a
  // value nobody can post any more is lost.
  blobs_.reset();
  if (temporaryPages_) {
    try {
      temporaryPages_->CommitSessionPages(SystemSessionID);
    } catch (const EABSException&) {
      // Temporary pages: nothing can be lost here.
    }
  }
  temporaryPages_.reset();
  lastSession_ = InvalidSessionID;
}

void TABSDiskTableData::Unpark() {
  if (!parked_) return;
  FreeManagers();
  CloseTableFiles();
}

bool TABSDiskTableData::CanPark() const {
  if (!RecordManager || !FieldManager || !IndexManager || !ConstraintManager || !blobs_ || !metadata_) return false;
  // Temporary indexes belong to the cursors of one use.
  const TABSIndexDefs& defs = IndexManager->IndexDefs;
  for (Integer i = 0; i < defs.Count(); ++i)
    if (static_cast<const TABSIndexDef*>(defs.GetItem(i))->Temporary) return false;
  return true;
}

bool TABSDiskTableData::OthersMayWrite() const {
  // Another process (or, at design time, another application); a single-user file open
  // read-only here is another process's to write.
  return MultiUser() || Database->ReadOnly || DesignTimeMode;
}

TABSDiskTableData::TParkStamp TABSDiskTableData::CurrentParkStamp() {
  TABSDiskPageManager& pages = *Disk().DiskPageManager();
  TParkStamp stamp;
  // Alone with a writable file, every commit to it is made here and counted in memory.
  stamp.FileChanges = OthersMayWrite() ? pages.ReadStoredChangeCounter() : pages.GetChangeCounter();
  stamp.Rollbacks = pages.Rollbacks;
  return stamp;
}

bool TABSDiskTableData::ParkedStateCurrent(TABSCursor* cursor) {
  if (!parked_ || !cursor || cursor->OpenOption != 0 || cursor->PageOption != PageOption) return false;
  // The managers were read through one session's view of the file: taken as they are by
  // a session whose view may differ from it (uncommitted changes on either side) never.
  TCriticalSectionGuard guard(Database->DataLock);  // its sessions
  const Integer session = SessionOf(cursor);
  if (session != openSession_ && PageManager->HasSessionChanges(session)) return false;
  for (const TABSBaseSession* other : Database->Sessions)
    if (other->SessionID != session && PageManager->HasSessionChanges(other->SessionID)) return false;
  return CurrentParkStamp() == openStamp_;
}

// ---- managers ----

void TABSDiskTableData::CreateRecordManager() {
  RecordManager = std::make_unique<TABSDiskRecordManager>(Disk().DiskPageManager(), tableId_, FieldManager.get());
  Records().SetRecordLayout(GetRecordSize(), GetStoredRecordSize());
}

void TABSDiskTableData::CreateBlobManager() {
  blobs_ = std::make_unique<TABSDiskBlobManager>(Disk().DiskPageManager(), &Records(), FieldManager.get());
}

void TABSDiskTableData::FreeIfDetached() {
  if (Cursors.empty() && !parked_) Database->FreeTable(this);
}

void TABSDiskTableData::CreateFieldManager(TABSFieldDefs& fieldDefs) {
  FieldManager = std::make_unique<TFieldManager>(this);
  TABSTableData::CreateFieldManager(fieldDefs);
}

void TABSDiskTableData::CreateIndexManager(TABSIndexDefs& indexDefs) {
  temporaryPages_ = std::make_unique<TABSTemporaryPageManager>(PageOption == 1);
  IndexManager = std::make_unique<TABSBaseIndexManager>(this);
  TABSTableData::CreateIndexManager(indexDefs);
}

void TABSDiskTableData::CreateConstraintManager(TABSConstraintDefs& constraintDefs) {
  for (Integer i = 0; i < constraintDefs.Count(); ++i) {
    const Byte kind = constraintDefs.GetConstraint(i)->Kind;
    if (kind == 1 || kind > ckCheck) throw EABSException(30040, "Not implemented yet");
  }
  ConstraintManager = std::make_unique<TABSBaseConstraintManager>(this);
  TABSTableData::CreateConstraintManager(constraintDefs);
}

TABSPageManager* TABSDiskTableData::IndexPageManager(bool temporary) {
  return temporary && temporaryPages_ ? temporaryPages_.get() : PageManager;
}

// ---- table operations ----

void TABSDiskTableData::CreateTable(TABSCursor* cursor, TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs,
                                    TABSConstraintDefs& constraintDefs) {
  TABSTableLock lock(this);
  if (fieldDefs.Count() == 0) throw EABSException(20128, "Error creating table - no fields were specified");
  TableName = cursor->TableName;
  PageOption = cursor->PageOption;
  tableId_ = Database->GetNextObjectID();
  TTablesLock tables(Disk(), true);
  try {
    CreateTableFiles();
    CreateFieldManager(fieldDefs);
    CreateIndexManager(indexDefs);
    CreateConstraintManager(constraintDefs);
    CreateRecordManager();
    CreateBlobManager();
    SaveTableHeader(SystemSessionID);
    Records().CreatePageIndex();
    if (FieldManager->HasBlobFields()) blobs_->CreateBlobPageIndex();
    IndexManager->BuildAllIndexes(SystemSessionID, false);
    WriteMetadata(SystemSessionID);
    Disk().AddTableEntry(tableId_, TableName, locksFile_->StartPage(), tableHeader_->GetStartPage(),
                         metadata_->GetStartPage());
    PageManager->CommitSessionPages(SystemSessionID);
  } catch (...) {
    try {
      PageManager->RollbackSessionPages(SystemSessionID);
    } catch (const EABSException&) {
      // The first error is the one reported.
    }
    FreeManagers();
    CloseTableFiles();
    throw;
  }
  FreeManagers();
  CloseTableFiles();
}

void TABSDiskTableData::OpenTable(TABSCursor* cursor) {
  const Integer session = SessionOf(cursor);
  if (cursor) {
    PageOption = cursor->PageOption;
    OpenOption = cursor->OpenOption;
  }
  try {
    // Before anything is read: a commit meanwhile makes the stamp older than what was read.
    openStamp_ = CurrentParkStamp();
    openSession_ = session;
    const TABSTableListFile::Entry entry = Disk().GetTableEntry(TableName);
    tableId_ = entry.TableId;
    OpenTableFiles(entry);
    FieldManager = std::make_unique<TFieldManager>(this);
    temporaryPages_ = std::make_unique<TABSTemporaryPageManager>(PageOption == 1);
    IndexManager = std::make_unique<TABSBaseIndexManager>(this);
    ConstraintManager = std::make_unique<TABSBaseConstraintManager>(this);
    RecordManager = std::make_unique<TABSDiskRecordManager>(Disk().DiskPageManager(), tableId_, FieldManager.get());
    CreateBlobManager();
    ReadMetadata(session);
    const Integer indexRoot = Records().PageIndex().RootPageNo;
    Records().SetRecordLayout(GetRecordSize(), GetStoredRecordSize());
    Records().PageIndex().SetRootPageNo(indexRoot);
    if (OpenOption != 0 && cursor)
      OpenWithRepair(cursor);
    else
      RefreshMetadata(session);
  } catch (...) {
    FreeManagers();
    CloseTableFiles();
    throw;
  }
}

void TABSDiskTableData::OpenWithRepair(TABSCursor* cursor) {
  const Integer session = SessionOf(cursor);
  try {
    RefreshMetadata(session);
    Records().CheckPageIndex(session);
    return;
  } catch (const EABSException&) {
    // Rebuilt below.
  }
  RepairPageIndex(session);
  WriteMetadata(session);
  ResetTableHeaderFile(session);
  SaveTableHeader(session);
  CommitChanges(session, false);
}

void TABSDiskTableData::RepairPageIndex(Integer session) {
  TABSTableLock lock(this);
  if (GetStoredRecordSize() >= PageManager->PageDataSize)
    throw EABSException(10512, "Cannot repair page index for large table. Table name: \"%s\"", {TableName});
  Records().RebuildPageIndex(session);
}

void TABSDiskTableData::ResetTableHeaderFile(Integer session) {
  TABSTableLock lock(this);
  if (!tableHeader_) throw EABSException(20176, "Pointer is nil");
  tableHeader_->Reset(session);
}

void TABSDiskTableData::AddCursor(TABSCursor* cursor) {
  TABSTableLock lock(this);
  OpenOption = cursor->OpenOption;
  // The table-directory lock keeps other processes from creating, dropping or renaming
  // tables while this one is looked up and read. With nobody else writing to the file (a
  // single-user file is open here alone) and a table open already, or parked as it still
  // is, nothing is looked up or read: the lock would guard nothing, and taking it costs a
  // byte-range lock and its release on the file at every open. A multi-user database takes
  // it at every attach.
  const bool current = !OthersMayWrite() && (!Cursors.empty() || ParkedStateCurrent(cursor));
  TTablesLock tables(Disk(), !inDDL_ && !current);
  if (!Cursors.empty() && cursor->Exclusive && !exclusive_)
    throw EABSException(20242, "Cannot access table '%s' in exclusive mode. Table is open by another cursors",
                        {TableName});
  if (Cursors.empty()) {
    if (!current && !ParkedStateCurrent(cursor)) {
      Unpark();
      OpenTable(cursor);
    }
    parked_ = false;
    exclusive_ = cursor->Exclusive;
  }
  Cursors.push_back(cursor);
  try {
    const Integer session = SessionOf(cursor);
    if (cursor->Exclusive) {
      if (!LockTable(session, ltExclusive, 100, 50))
        throw EABSException(20208, "Cannot access table '%s' in exclusive mode. Table is open by another user",
                            {TableName});
    } else if (!LockTable(session, ltShared, 100, 50)) {
      throw EABSException(20209, "Cannot open table '%s'. Table is locked", {TableName});
    }
  } catch (...) {
    // A cursor that could not open is not left behind in the list: nobody would detach it,
    // so the table would stay open for good and refuse every later exclusive open here.
    std::erase(Cursors, cursor);
    if (Cursors.empty()) {
      FreeManagers();
      CloseTableFiles();
    }
    throw;
  }
  cursor->IsOpen = true;
}

void TABSDiskTableData::RemoveCursor(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (std::find(Cursors.begin(), Cursors.end(), cursor) == Cursors.end()) return;
  if (locksFile_ && cursor->IsOpen) {
    try {
      UnlockTable(SessionOf(cursor), cursor->Exclusive ? ltExclusive : ltShared, true);
    } catch (const EABSException&) {
      // The lock byte goes with the file handle at the latest.
    }
    cursor->IsOpen = false;
  }
  std::erase(Cursors, cursor);
  if (Cursors.empty()) {
    // The last cursor parks the table rather than closing it: every statement opens a
    // cursor on each table it names and closes it at its end, and so do datasets that are
    // opened for one use, so closing here would make each of them open the three files,
    // read and decompress the metadata and build the managers again. A parked table is
    // taken as it stands only while nothing can have changed it since it was read (no
    // commit to the file but its own writes, no rollback, no other session's changes
    // pending: ParkedStateCurrent); otherwise it is read afresh.
    if (CanPark()) {
      parked_ = true;
    } else {
      FreeManagers();
      CloseTableFiles();
    }
  }
}

void TABSDiskTableData::DeleteTable(TABSCursor* cursor, bool force) {
  // The database's lock, not the table's: the table frees itself before the lock ends.
  TCriticalSectionGuard guard(Database->DataLock);
  if (Cursors.empty()) Unpark();
  TABSTableData::DeleteTable(cursor, force);
  if (!Disk().IsOpen() || !Database->TableExists(TableName)) {
    // Never made it into the file (a create that failed).
    FreeIfDetached();
    return;
  }
  {
    TTablesLock tables(Disk(), true);
    const Integer session = SessionOf(cursor);
    const bool opened = Cursors.empty();
    if (opened) OpenTable(cursor);
    bool locked = false;
    try {
      if (!LockTable(session, ltExclusive, 100, 50))
        throw EABSException(20208, "Cannot access table '%s' in exclusive mode. Table is open by another user",
                            {TableName});
      locked = true;
      DeleteAllIndexes(nullptr);
      blobs_->DropBlobStorage(SystemSessionID);
      Records().DropRecordStorage(SystemSessionID);
      DeleteTableFiles();
      Disk().DeleteTableEntry(TableName);
      PageManager->CommitSessionPages(SystemSessionID);
    } catch (...) {
      // The table stays as it was: its entry, its pages and its definitions. Dropping the
      // entry of a table whose pages could not all be given back would leave them reachable
      // by nothing while the drop is reported as failed.
      try {
        PageManager->RollbackSessionPages(SystemSessionID);
        TStringList names;
        Disk().GetTableNames(names);  // the list in memory follows the file again
        if (locked) UnlockTable(session, ltExclusive, true);
      } catch (const EABSException&) {
        // The first error is the one reported.
      }
      if (opened) {
        FreeManagers();
        CloseTableFiles();
      }
      throw;
    }
    UnlockTable(session, ltExclusive, true);
    // The dropping session forgets the last autoincrement values it drew for the fields.
    // Its cursor could not name them when no cursor had the table open: they are known
    // only now that the table was read for the drop.
    if (opened && cursor && cursor->Session && FieldManager)
      for (Integer i = 0; i < FieldManager->FieldDefs.Count(); ++i)
        cursor->Session->DeleteNamedObject(FieldManager->FieldDefs.GetItem(i)->ObjectId);
    try {
      locksFile_->Delete();
    } catch (const EABSException&) {
      // Its pages stay allocated; the table is gone either way.
    }
    FreeManagers();
    CloseTableFiles();
  }
  if (!force || Cursors.empty()) Database->FreeTable(this);
}

void TABSDiskTableData::EmptyTable(TABSCursor* cursor) {
  TABSTableLock lock(this);
  const bool exclusive = cursor->Exclusive;
  cursor->Exclusive = true;
  try {
    AddCursor(cursor);
  } catch (...) {
    cursor->Exclusive = exclusive;
    throw;
  }
  const Integer session = SessionOf(cursor);
  try {
    TWriteScope scope(*this, cursor);
    try {
      TABSTableData::EmptyTable(cursor);
      blobs_->DeleteAllBlobs(session);
      Records().EmptyTable(session);
      SaveTableHeader(session);
      CommitChanges(session, InTransaction(cursor));
    } catch (...) {
      scope.Fail();
      throw;
    }
  } catch (...) {
    RemoveCursor(cursor);
    cursor->Exclusive = exclusive;
    throw;
  }
  RemoveCursor(cursor);
  cursor->Exclusive = exclusive;
}

void TABSDiskTableData::RenameTable(const AnsiString& newName, TABSCursor* cursor) {
  TABSTableLock lock(this);
  TTablesLock tables(Disk(), true);
  const bool exclusive = cursor->Exclusive;
  cursor->Exclusive = true;
  inDDL_ = true;
  try {
    AddCursor(cursor);
    RemoveCursor(cursor);
    inDDL_ = false;
    Disk().RenameTableEntry(TableName, newName);
    PageManager->CommitSessionPages(SystemSessionID);
  } catch (...) {
    inDDL_ = false;
    cursor->Exclusive = exclusive;
    PageManager->RollbackSessionPages(SystemSessionID);
    throw;
  }
  cursor->Exclusive = exclusive;
  // The back end goes on under the new name: left under the old one, a later open of the new
  // name would build a second back end of the same table, and one of the old name would find
  // this one for a table the file no longer lists.
  TableName = newName;
}

void TABSDiskTableData::RenameField(const AnsiString& oldName, const AnsiString& newName) {
  TABSTableLock lock(this);
  TABSTableData::RenameField(oldName, newName);
  WriteMetadata(SystemSessionID);
  PageManager->CommitSessionPages(SystemSessionID);
}

void TABSDiskTableData::AddIndex(TABSIndexDef& indexDef, TABSCursor* cursor) {
  TABSTableLock lock(this);
  const Integer session = SessionOf(cursor);
  TABSTableData::AddIndex(indexDef, cursor);
  WriteMetadata(session);
  CommitChanges(session, InTransaction(cursor));
}

void TABSDiskTableData::DeleteIndex(Integer indexId, TABSCursor* cursor) {
  TABSTableLock lock(this);
  const TABSMetaObjectDef* def = IndexManager->IndexDefs.FindByObjectId(indexId);
  const bool temporary = def && static_cast<const TABSIndexDef*>(def)->Temporary;
  TABSTableData::DeleteIndex(indexId, cursor);
  if (!cursor) return;
  const Integer session = SessionOf(cursor);
  if (!temporary) WriteMetadata(session);
  CommitChanges(session, InTransaction(cursor));
}

// ---- reading ----

Byte TABSDiskTableData::GetRecord(TABSCursor* cursor, Byte mode) {
  TABSTableLock lock(this);
  readRefused_ = false;
  TReadScope scope(*this, SessionOf(cursor));
  readRefused_ = !scope.Granted();
  if (readRefused_) return grError;
  if (MultiUser()) IndexManager->RefreshTemporaryIndexes(SessionOf(cursor));
  return TABSTableData::GetRecord(cursor, mode);
}

bool TABSDiskTableData::StepThroughRecordsAhead(TABSCursor* cursor) {
  // (As cheap as the base's first question for the many steps that have none.)
  if (cursor->RecordsAhead.Next >= cursor->RecordsAhead.Count || MultiUser() || SessionOf(cursor) != lastSession_)
    return false;
  return TABSTableData::StepThroughRecordsAhead(cursor);
}

Integer TABSDiskTableData::ReadRecords(TABSCursor* cursor, Byte* records, TABSRecordID* ids, Integer max) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) return -1;
  if (MultiUser()) IndexManager->RefreshTemporaryIndexes(SessionOf(cursor));
  return TABSTableData::ReadRecords(cursor, records, ids, max);
}

Integer TABSDiskTableData::ReadRecordsById(TABSCursor* cursor, TABSRecordID* ids, Integer count, Byte* records) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) return -1;
  return TABSTableData::ReadRecordsById(cursor, ids, count, records);
}

bool TABSDiskTableData::Locate(TABSCursor* cursor, TABSExpression* expression) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20214, kTableLocked);
  if (MultiUser()) IndexManager->RefreshTemporaryIndexes(SessionOf(cursor));
  return TABSTableData::Locate(cursor, expression);
}

bool TABSDiskTableData::FindKey(TABSCursor* cursor, Byte searchKind) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20215, kTableLocked);
  if (MultiUser()) IndexManager->RefreshTemporaryIndexes(SessionOf(cursor));
  return TABSTableData::FindKey(cursor, searchKind);
}

bool TABSDiskTableData::FindIndexRuns(TABSCursor* cursor, Integer indexId, Integer columns, std::size_t count,
                                      const std::function<const Byte*(std::size_t)>& key,
                                      const std::function<bool(std::size_t, const TABSRecordID&)>& found) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) return false;
  if (MultiUser()) IndexManager->RefreshTemporaryIndexes(SessionOf(cursor));
  return TABSTableData::FindIndexRuns(cursor, indexId, columns, count, key, found);
}

void TABSDiskTableData::SetRecNo(TABSCursor* cursor, Int64 recNo) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20216, kTableLocked);
  if (MultiUser()) IndexManager->RefreshTemporaryIndexes(SessionOf(cursor));
  TABSTableData::SetRecNo(cursor, recNo);
}

Int64 TABSDiskTableData::GetRecNo(TABSCursor* cursor) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20217, kTableLocked);
  if (MultiUser()) IndexManager->RefreshTemporaryIndexes(SessionOf(cursor));
  return TABSTableData::GetRecNo(cursor);
}

void TABSDiskTableData::SetPhysicalRecNo(TABSCursor* cursor, Int64 recNo) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20219, kTableLocked);
  Records().LocateRecNo(SessionOf(cursor), cursor->RecordId, recNo);
}

Int64 TABSDiskTableData::GetPhysicalRecNo(TABSCursor* cursor) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20220, kTableLocked);
  return Records().GetRecNoOfRecord(SessionOf(cursor), cursor->RecordId);
}

Int64 TABSDiskTableData::GetTotalRecordCount(TABSCursor* cursor) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20218, kTableLocked);
  return RecordManager->RecordCount;
}

Int64 TABSDiskTableData::GetPhysicalRecordBound(Integer session) {
  Integer last = -1;
  if (!Records().PageIndex().LastPage(session, last)) return 1;
  return (Int64{last} + 1) * Records().GetRecordsPerPage();
}

Int64 TABSDiskTableData::RecordIdToPhysicalNo(const TABSRecordID& id) {
  return Int64{id.PageNo} * Records().GetRecordsPerPage() + id.RecordNo;
}

void TABSDiskTableData::PhysicalNoToRecordId(TABSRecordID& id, Int64 number) {
  const Integer n = Records().GetRecordsPerPage();
  id.PageNo = static_cast<Integer>(number / n);
  id.RecordNo = static_cast<Word>(number % n);
}

Int64 TABSDiskTableData::GetLastAutoincValue(Integer fieldNo, TABSBaseSession* session) {
  return FieldManager->GetLastAutoincValue(session, fieldNo);
}

// ---- BLOBs ----

TABSStream* TABSDiskTableData::OpenBlob(TABSCursor* cursor, Byte openMode, Integer fieldNo) {
  TABSTableLock lock(this);
  const TABSFieldDef* f = FieldManager->FieldDefs.GetFieldDef(fieldNo);
  if (f->BlobBlockSize == 0) throw EABSException(20149, "Stream block size = 0 is not allowed");
  TABSBLOBDescriptor descriptor;
  descriptor.BlockSize = f->BlobBlockSize;
  descriptor.Algorithm = f->BlobCompressionAlgorithm;
  descriptor.Mode = f->BlobCompressionMode;
  auto base = std::make_unique<TABSTemporaryStream>(PageOption == 1);
  const bool isNew =
      openMode == abmWrite || cursor->CurrentRecord == nullptr || GetBufferBit(fieldNo, cursor->CurrentRecord);
  if (!isNew) {
    try {
      // Under the read lock like every other read: another process may be rewriting the
      // value's pages, and a value read meanwhile would be torn.
      TReadScope scope(*this, SessionOf(cursor));
      if (!scope.Granted()) throw EABSException(20214, kTableLocked);
      blobs_->ReadBlobToStream(SessionOf(cursor), cursor->CurrentRecord, *base, descriptor, fieldNo);
      base->Seek(Int64{0}, soBeginning);
      if (descriptor.UncompressedSize < 0) throw EABSException(20248, "Invalid blob field size");
    } catch (...) {
      blobs_->ReleaseCacheEntry(cursor->CurrentRecord, fieldNo, true);
      throw;
    }
  }
  auto compressed = std::make_unique<TABSCompressedBLOBStream>(*base, descriptor, isNew);
  return new TABSLocalBLOBStream(std::move(base), std::move(compressed), cursor, openMode, fieldNo);
}

bool TABSDiskTableData::ReadPlainBlob(TABSCursor* cursor, Integer fieldNo, AnsiString& value) {
  TABSTableLock lock(this);
  const TABSFieldDef* f = FieldManager->FieldDefs.GetFieldDef(fieldNo);
  if (f->BlobCompressionAlgorithm != 0 || f->BlobBlockSize == 0 || cursor->CurrentRecord == nullptr) return false;
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20214, kTableLocked);
  return blobs_->ReadPlainValue(SessionOf(cursor), cursor->CurrentRecord, fieldNo, value);
}

void TABSDiskTableData::CloseBlob(TABSCursor* cursor, Integer fieldNo, TABSStream* stream) {
  TABSTableLock lock(this);
  blobs_->CacheBlobFromStream(cursor->CurrentRecord, fieldNo, *static_cast<TABSLocalBLOBStream*>(stream));
}

void TABSDiskTableData::GetBlobData(TABSCursor* cursor, Integer fieldNo, Byte*& data, TABSBlobDataHeader& header,
                                    const Byte* record) {
  TABSTableLock lock(this);
  TReadScope scope(*this, SessionOf(cursor));
  if (!scope.Granted()) throw EABSException(20214, kTableLocked);
  blobs_->GetBlobData(SessionOf(cursor), record, data, header, fieldNo);
}

void TABSDiskTableData::SetBlobData(TABSCursor*, Integer fieldNo, const Byte* data, const TABSBlobDataHeader& header,
                                    Byte* record) {
  TABSTableLock lock(this);
  blobs_->SetBlobData(record, data, header, fieldNo);
}

void TABSDiskTableData::FreeBlob(Byte* record, Integer fieldNo) {
  TABSTableLock lock(this);
  if (blobs_) blobs_->ReleaseCacheEntry(record, fieldNo, false);
}

// Written values go too: the buffer is freed or its edit cancelled, and a written value left
// in the cache would belong to no record for as long as the table stays open.
void TABSDiskTableData::ReleaseBlobs(TABSCursor*, Byte* record) { ReleaseRecordBlobs(record); }

void TABSDiskTableData::ReleaseRecordBlobs(Byte* record) {
  TABSTableLock lock(this);
  if (!blobs_ || record == nullptr || !FieldManager->HasBlobFields()) return;
  for (Integer i = 0; i < FieldManager->FieldDefs.Count(); ++i)
    if (FieldManager->FieldDefs.GetFieldDef(i)->IsBlob()) blobs_->ReleaseCacheEntry(record, i, true);
}

// ---- writing ----

bool TABSDiskTableData::InsertRecord(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(20135, kNilPointer);
  if (cursor->CurrentRecord == nullptr) throw EABSException(20136, kNilPointer);
  const Integer session = SessionOf(cursor);
  Byte* record = cursor->CurrentRecord;
  TWriteScope scope(*this, cursor);
  try {
    if (MultiUser()) IndexManager->RefreshTemporaryIndexes(session);
    if (FieldManager->AnyBlobField()) blobs_->StoreRecordBlobs(session, record, nullptr);
    TABSRecordID id;
    const Integer noted = RecordManager->ChangeCounter;
    if (!RecordManager->InsertRecord(session, record, id)) {
      scope.Fail();
      return false;
    }
    IndexManager->InsertKeys(session, record, id);
    cursor->RecordId = id;
    std::memcpy(record + cursor->RecordIdOffset, &id, sizeof id);
    cursor->Bof = cursor->Eof = false;
    SaveTableHeader(session);
    scope.Finish();
    NoteRecordWritten(cursor, id, noted);
  } catch (...) {
    scope.Fail();
    throw;
  }
  return true;
}

bool TABSDiskTableData::UpdateRecord(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(20138, kNilPointer);
  if (cursor->CurrentRecord == nullptr) throw EABSException(20139, kNilPointer);
  const Integer session = SessionOf(cursor);
  Byte* record = cursor->CurrentRecord;
  TWriteScope scope(*this, cursor);
  try {
    if (MultiUser()) IndexManager->RefreshTemporaryIndexes(session);
    TABSMemoryBuffer old(std::max(cursor->RecordBufferSize, RecordManager->RecordSize), true);
    TABSNavigationRequest read;
    read.RecordID = cursor->RecordId;
    read.RecordBuffer = old.get();
    RecordManager->GetRecord(session, read);
    if (read.Result != nrRead) return false;
    IndexManager->UpdateKeys(session, old.get(), record, cursor->RecordId, true);
    blobs_->StoreRecordBlobs(session, record, old.get());
    const Integer noted = RecordManager->ChangeCounter;
    const bool updated = RecordManager->UpdateRecord(session, record, cursor->RecordId);
    IndexManager->UpdateKeys(session, old.get(), record, cursor->RecordId, false);
    if (!updated) {
      scope.Fail();
      return false;
    }
    SaveTableHeader(session);
    scope.Finish();
    NoteRecordWritten(cursor, cursor->RecordId, noted);
  } catch (...) {
    scope.Fail();
    throw;
  }
  return true;
}

bool TABSDiskTableData::DeleteRecord(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(20137, kNilPointer);
  const Integer session = SessionOf(cursor);
  TWriteScope scope(*this, cursor);
  try {
    if (MultiUser()) IndexManager->RefreshTemporaryIndexes(session);
    const TABSRecordID id = cursor->RecordId;
    TABSMemoryBuffer old(std::max(cursor->RecordBufferSize, RecordManager->RecordSize), true);
    TABSNavigationRequest read;
    read.RecordID = id;
    read.RecordBuffer = old.get();
    RecordManager->GetRecord(session, read);
    if (read.Result != nrRead) return false;
    // Where the cursor stands afterwards: on the next record, else the prior one.
    TABSRecordID next;
    const bool found = FindDeleteLanding(cursor, std::max(cursor->RecordBufferSize, 1), next);
    blobs_->DeleteRecordBlobs(session, old.get());
    IndexManager->DeleteKeys(session, old.get(), id);
    const Integer noted = RecordManager->ChangeCounter;
    if (!RecordManager->DeleteRecord(session, id)) {
      scope.Fail();
      return false;
    }
    SaveTableHeader(session);
    scope.Finish();
    TABSRecordBitmap* bitmap = cursor->Bitmap();
    if (bitmap && bitmap->Valid) {
      bitmap->ClearRecordBit(id);
      if (bitmap->Valid && bitmap->Stamp == noted && !cursor->IsDistinct()) bitmap->Stamp = RecordManager->ChangeCounter;
    }
    if (found) {
      cursor->Bof = cursor->Eof = false;
      cursor->RecordId = next;
    } else {
      cursor->Bof = true;
      cursor->Eof = false;
    }
  } catch (...) {
    scope.Fail();
    throw;
  }
  return true;
}

// ---- transactions ----

void TABSDiskTableData::Commit(Integer session) {
  TABSTableLock lock(this);
  if (temporaryPages_) temporaryPages_->CommitSessionPages(session);
  // Other sessions of the process read the counters afresh.
  lastSession_ = InvalidSessionID;
}

void TABSDiskTableData::Rollback(Integer session) {
  TABSTableLock lock(this);
  // What the managers kept may be of the changes undone.
  if (parked_) return Unpark();
  if (!RecordManager) return;
  RefreshMetadata(session);
  // The temporary indexes' pages are kept and committed, not dropped first: an index holds
  // its root and shape in memory, which dropping its pages would leave pointing at pages
  // that are gone. The base step rebuilds every temporary index whose stamp the rollback
  // made differ from the records' counter, over the pages it has.
  TABSTableData::Rollback(session);
  if (temporaryPages_) temporaryPages_->CommitSessionPages(session);
}
