#include "dbengine/storage/memory_table_data.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/local_blob_stream.h"

namespace {
constexpr Integer kBlobHeaderSize = 12;  // int32 block count, int64 uncompressed size

}  // namespace

TABSMemoryTableData::TABSMemoryTableData(TABSDatabaseData* database, Integer growthStep)
    : TABSTableData(database), growthStep_(growthStep), pages_(std::make_unique<TABSMemoryPageManager>()) {
  PageManager = pages_.get();
  PageOption = 1;
}

TABSMemoryTableData::~TABSMemoryTableData() {
  try {
    for (auto& [session, transaction] : transactions_) FreeKept(transaction);
    transactions_.clear();
    for (auto& [cursor, batch] : batches_) FreeKept(batch);
    batches_.clear();
    if (RecordManager) EmptyTable(nullptr);
    if (IndexManager) DeleteAllIndexes(nullptr);
    pages_->CommitSessionPages(SystemSessionID);
  } catch (...) {
    // A table going away keeps going: its memory is released below whatever failed.
  }
  while (!unposted_.empty()) FreeBlock(const_cast<void*>(unposted_.begin()->first));
  IndexManager.reset();
  RecordManager.reset();
}

Integer TABSMemoryTableData::SessionOf(TABSCursor* cursor) {
  return cursor && cursor->Session ? cursor->Session->SessionID : SystemSessionID;
}

TABSMemoryTableData::TTransaction* TABSMemoryTableData::TransactionOf(TABSCursor* cursor) {
  if (!cursor) return nullptr;
  if (cursor->Session && cursor->Session->InTransaction) return &transactions_[cursor->Session->SessionID];
  return cursor->BatchPending ? &batches_[cursor] : nullptr;
}

void TABSMemoryTableData::FreeKept(TTransaction& log) {
  for (void* block : log.FreeAtCommit) FreeBlock(block);
  log.FreeAtCommit.clear();
}

void TABSMemoryTableData::ApplyPageChanges(TABSCursor* cursor) {
  // Inside a transaction the pages wait for its end. Memory pages have one copy shared by
  // every session, so a rollback undoes index changes from the log, not by dropping pages.
  const bool inTransaction = cursor && cursor->Session && cursor->Session->InTransaction;
  CommitChanges(SessionOf(cursor), inTransaction);
  if (!FieldManager) return;
  const std::vector<Int64>& counters = FieldManager->AutoincValues;
  if (!inTransaction) {
    savedCounters_ = counters;
    return;
  }
  std::vector<Int64>& drawn = transactions_[SessionOf(cursor)].Drawn;
  drawn.resize(counters.size(), std::numeric_limits<Int64>::min());
  for (std::size_t i = 0; i < counters.size(); ++i) drawn[i] = std::max(drawn[i], counters[i]);
}

void TABSMemoryTableData::RollbackChanges(Integer session, bool inTransaction) {
  CommitChanges(session, inTransaction);
}

void TABSMemoryTableData::CreateRecordManager() {
  RecordManager = std::make_unique<TABSMemoryRecordManager>(GetRecordSize(), growthStep_);
}

void TABSMemoryTableData::CreateFieldManager(TABSFieldDefs& fieldDefs) {
  FieldManager = std::make_unique<TABSBaseFieldManager>(this);
  TABSTableData::CreateFieldManager(fieldDefs);
}

void TABSMemoryTableData::CreateIndexManager(TABSIndexDefs& indexDefs) {
  IndexManager = std::make_unique<TABSBaseIndexManager>(this);
  TABSTableData::CreateIndexManager(indexDefs);
}

void TABSMemoryTableData::CreateConstraintManager(TABSConstraintDefs& constraintDefs) {
  for (Integer i = 0; i < constraintDefs.Count(); ++i) {
    const Byte kind = constraintDefs.GetConstraint(i)->Kind;
    if (kind == 1 || kind > ckCheck) throw EABSException(30040, "Not implemented yet");
  }
  ConstraintManager = std::make_unique<TABSBaseConstraintManager>(this);
  TABSTableData::CreateConstraintManager(constraintDefs);
}

void TABSMemoryTableData::CreateTable(TABSCursor* cursor, TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs,
                                      TABSConstraintDefs& constraintDefs) {
  TABSTableLock lock(this);
  if (fieldDefs.Count() == 0) throw EABSException(10025, "Error creating table - no fields were specified");
  TableName = cursor->TableName;
  CreateFieldManager(fieldDefs);
  CreateIndexManager(indexDefs);
  CreateConstraintManager(constraintDefs);
  CreateRecordManager();
  GetRecordLayout(cursor);
  IndexManager->BuildAllIndexes(SessionOf(cursor), false);
  ApplyPageChanges(cursor);
}

void TABSMemoryTableData::DeleteTable(TABSCursor* cursor, bool force) {
  TABSTableData::DeleteTable(cursor, force);
  if (!force || Cursors.empty()) Database->FreeTable(this);
}

void TABSMemoryTableData::EmptyTable(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (cursor && cursor->Session && cursor->Session->InTransaction && RecordManager && IndexManager && FieldManager)
    return EmptyInTransaction(cursor);
  if (IndexManager && FieldManager) TABSTableData::EmptyTable(cursor);
  if (!RecordManager) return;
  if (FieldManager && FieldManager->HasBlobFields() && RecordManager->RecordCount > 0) {
    TABSMemoryBuffer record(RecordManager->RecordSize);
    TABSNavigationRequest request;
    request.Mode = nmNext;
    request.Bof = true;
    request.RecordBuffer = record.get();
    for (RecordManager->GetRecord(SystemSessionID, request); request.Result == nrRead;
         RecordManager->GetRecord(SystemSessionID, request))
      ClearRecordBlobs(record.get());
  }
  RecordManager->EmptyTable(SystemSessionID);
  // Emptying outside a transaction cannot be undone: the logs no longer describe the records.
  for (auto& [session, transaction] : transactions_) {
    FreeKept(transaction);
    transaction = {};
  }
  for (auto& [owner, batch] : batches_) {
    FreeKept(batch);
    batch = {};
  }
  pages_->CommitSessionPages(SystemSessionID);
}

void TABSMemoryTableData::EmptyInTransaction(TABSCursor* cursor) {
  // Every record goes as a DELETE would take it, logged, so that a rollback puts the records,
  // their index keys and their BLOB values back: freeing the blocks and emptying the index
  // pages in place (memory pages have one copy) could not be undone. The BLOB blocks wait for
  // the commit.
  const Integer session = SessionOf(cursor);
  TTransaction& t = transactions_[session];
  const std::vector<Int64>& counters = FieldManager->AutoincValues;
  const auto* counterBytes = reinterpret_cast<const Byte*>(counters.data());
  std::vector<Byte> counterCopy(counterBytes, counterBytes + counters.size() * sizeof(Int64));
  t.Undo.push_back({TChange::Autoinc, {}, std::move(counterCopy)});
  for (Integer slot = 0; slot < Records().GetCapacity() && RecordManager->RecordCount > 0; ++slot) {
    const TABSRecordID id{slot, 0};
    const Byte* stored = Records().StoredRecord(id);
    if (stored == nullptr) continue;
    std::vector<Byte> before(stored, stored + RecordManager->RecordSize);
    IndexManager->DeleteKeys(session, before.data(), id);
    RecordManager->DeleteRecord(session, id);
    DropBlobs(before.data(), nullptr, &t);
    t.Undo.push_back({TChange::Delete, id, std::move(before)});
  }
  FieldManager->ResetAutoincCounters();
  // A statement's batch logs records that are gone now: it can no longer be undone.
  for (auto& [owner, batch] : batches_) {
    FreeKept(batch);
    batch = {};
  }
  ApplyPageChanges(cursor);
}

void TABSMemoryTableData::AddCursor(TABSCursor* cursor) {
  TableName = cursor->TableName;
  TABSTableData::AddCursor(cursor);
}

void TABSMemoryTableData::RemoveCursor(TABSCursor* cursor) {
  EndBatch(cursor, true);
  TABSTableData::RemoveCursor(cursor);
}

void TABSMemoryTableData::AddIndex(TABSIndexDef& indexDef, TABSCursor* cursor) {
  TABSTableLock lock(this);
  TABSTableData::AddIndex(indexDef, cursor);
  ApplyPageChanges(cursor);
}

void TABSMemoryTableData::DeleteIndex(Integer indexId, TABSCursor* cursor) {
  TABSTableLock lock(this);
  TABSTableData::DeleteIndex(indexId, cursor);
  ApplyPageChanges(cursor);
}

void* TABSMemoryTableData::BlobAt(const Byte* record, Integer fieldNo) const {
  if (GetBufferBit(fieldNo, record)) return nullptr;
  void* block = nullptr;
  std::memcpy(&block, record + FieldManager->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset, sizeof block);
  return block;
}

void TABSMemoryTableData::SetBlobAt(Byte* record, Integer fieldNo, void* block) const {
  std::memcpy(record + FieldManager->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset, &block, sizeof block);
  SetBufferBit(block == nullptr, fieldNo, record);
}

TABSStream* TABSMemoryTableData::OpenBlob(TABSCursor* cursor, Byte openMode, Integer fieldNo) {
  TABSTableLock lock(this);
  CheckBlockSize(fieldNo);
  const Byte* block = nullptr;
  if (openMode != abmWrite && cursor->CurrentRecord != nullptr && !GetBufferBit(fieldNo, cursor->CurrentRecord)) {
    if (BlobAt(cursor->CurrentRecord, fieldNo) == nullptr) throw EABSException(10112, kNilPointer);
    // nullptr when the record is gone: nothing to read
    block = static_cast<const Byte*>(BlobOfBuffer(cursor, cursor->CurrentRecord, fieldNo));
  }
  return OpenBlock(cursor, openMode, fieldNo, block);
}

TABSStream* TABSMemoryTableData::OpenBlobOfImage(TABSCursor* cursor, Byte* record, Integer fieldNo) {
  TABSTableLock lock(this);
  CheckBlockSize(fieldNo);
  const Byte* block = nullptr;
  if (!GetBufferBit(fieldNo, record)) {
    block = static_cast<const Byte*>(BlobAt(record, fieldNo));
    if (block == nullptr) throw EABSException(10112, kNilPointer);
  }
  return OpenBlock(cursor, abmRead, fieldNo, block);
}

void TABSMemoryTableData::CheckBlockSize(Integer fieldNo) const {
  if (FieldManager->FieldDefs.GetFieldDef(fieldNo)->BlobBlockSize == 0)
    throw EABSException(10420, "Stream block size = 0 is not allowed");
}

TABSStream* TABSMemoryTableData::OpenBlock(TABSCursor* cursor, Byte openMode, Integer fieldNo, const Byte* block) {
  const TABSFieldDef* f = FieldManager->FieldDefs.GetFieldDef(fieldNo);
  auto base = std::make_unique<TABSTemporaryStream>(PageOption == 1);
  TABSBLOBDescriptor descriptor;
  descriptor.BlockSize = f->BlobBlockSize;
  descriptor.Algorithm = f->BlobCompressionAlgorithm;
  descriptor.Mode = f->BlobCompressionMode;
  const bool isNew = block == nullptr;
  if (!isNew) {
    Integer blockCount;
    std::memcpy(&blockCount, block, 4);
    std::memcpy(&descriptor.UncompressedSize, block + 4, 8);
    descriptor.BlockCount = blockCount;
    const Int64 size = MemoryManager.GetMemSize(block) - kBlobHeaderSize;
    base->WriteBuffer(block + kBlobHeaderSize, static_cast<Integer>(size));
    base->Seek(Int64{0}, soBeginning);
  }
  auto compressed = std::make_unique<TABSCompressedBLOBStream>(*base, descriptor, isNew);
  return new TABSLocalBLOBStream(std::move(base), std::move(compressed), cursor, openMode, fieldNo);
}

void TABSMemoryTableData::CloseBlob(TABSCursor* cursor, Integer fieldNo, TABSStream* stream) {
  TABSTableLock lock(this);
  auto* blob = static_cast<TABSLocalBLOBStream*>(stream);
  if (!blob->Modified) return;
  DropUnpostedBlob(cursor, cursor->CurrentRecord, fieldNo);
  if (blob->GetSize() == 0) {
    SetBlobAt(cursor->CurrentRecord, fieldNo, nullptr);
    return;
  }
  TABSCompressedBLOBStream& compressed = blob->Compressed();
  TStream& base = compressed.GetBaseStream();
  const Int64 size = base.GetSize();
  auto* block = static_cast<Byte*>(MemoryManager.GetMem(size + kBlobHeaderSize));
  const Integer blockCount = static_cast<Integer>(compressed.GetDescriptor().BlockCount);
  std::memcpy(block, &blockCount, 4);
  std::memcpy(block + 4, &compressed.GetDescriptor().UncompressedSize, 8);
  base.Seek(Int64{0}, soBeginning);
  const Integer read = base.Read(block + kBlobHeaderSize, static_cast<Integer>(size));
  if (read != size) {
    FreeBlock(block);
    throw EABSException(10117, "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                        {0, size, size, read});
  }
  SetBlobAt(cursor->CurrentRecord, fieldNo, block);
  KeepUnposted(cursor, block);
}

void TABSMemoryTableData::DropUnpostedBlob(TABSCursor* cursor, Byte* record, Integer fieldNo) {
  // A value written into the buffer and never posted goes; the stored record's own value
  // stays until the record is updated, so that a cancelled edit loses nothing. Any other
  // block the buffer names belongs to a stored record, or did once and is gone already.
  void* old = BlobAt(record, fieldNo);
  if (old && IsUnpostedOf(cursor, old)) FreeBlock(old);
}

bool TABSMemoryTableData::IsUnpostedOf(const TABSCursor* cursor, const void* block) const {
  auto it = unposted_.find(block);
  return it != unposted_.end() && it->second == cursor;
}

void TABSMemoryTableData::NoteStored(const Byte* record) {
  if (unposted_.empty()) return;
  for (Integer i = 0; i < FieldManager->FieldDefs.Count(); ++i)
    if (FieldManager->FieldDefs.GetFieldDef(i)->IsBlob())
      if (void* block = BlobAt(record, i)) unposted_.erase(block);
}

void* TABSMemoryTableData::BlobOfBuffer(const TABSCursor* cursor, const Byte* record, Integer fieldNo) {
  void* block = BlobAt(record, fieldNo);
  if (block == nullptr || IsUnpostedOf(cursor, block)) return block;
  // A buffer of the record the cursor stands on takes the value the record holds now, or
  // none when the record is gone. Another buffer (a scan's) may keep a block still alive;
  // one freed since is never read.
  TABSRecordID inBuffer;
  std::memcpy(&inBuffer, record + cursor->RecordIdOffset, sizeof inBuffer);
  if (inBuffer.PageNo == cursor->RecordId.PageNo && inBuffer.RecordNo == cursor->RecordId.RecordNo) {
    const Byte* stored = Records().StoredRecord(cursor->RecordId);
    return stored ? BlobAt(stored, fieldNo) : nullptr;
  }
  return live_.contains(block) ? block : nullptr;
}

void TABSMemoryTableData::FreeBlock(void* block) {
  live_.erase(block);
  unposted_.erase(block);
  MemoryManager.FreeAndNillMem(block);
}

void TABSMemoryTableData::GetBlobData(TABSCursor* cursor, Integer fieldNo, Byte*& data, TABSBlobDataHeader& header,
                                      const Byte* record) {
  TABSTableLock lock(this);
  data = nullptr;
  header = {};
  if (GetBufferBit(fieldNo, record)) return;
  if (BlobAt(record, fieldNo) == nullptr) throw EABSException(10511, kNilPointer);
  const auto* block = static_cast<const Byte*>(cursor ? BlobOfBuffer(cursor, record, fieldNo) : BlobAt(record, fieldNo));
  if (block == nullptr) return;  // the record is gone
  std::memcpy(&header.BlockCount, block, 4);
  std::memcpy(&header.UncompressedSize, block + 4, 8);
  header.DataLength = MemoryManager.GetMemSize(block) - kBlobHeaderSize;
  if (header.DataLength == 0) return;
  data = static_cast<Byte*>(MemoryManager.GetMem(header.DataLength));
  std::memcpy(data, block + kBlobHeaderSize, static_cast<std::size_t>(header.DataLength));
}

void TABSMemoryTableData::SetBlobData(TABSCursor* cursor, Integer fieldNo, const Byte* data,
                                      const TABSBlobDataHeader& header, Byte* record) {
  TABSTableLock lock(this);
  DropUnpostedBlob(cursor, record, fieldNo);
  if (header.DataLength == 0) {
    SetBlobAt(record, fieldNo, nullptr);
    return;
  }
  auto* block = static_cast<Byte*>(MemoryManager.GetMem(header.DataLength + kBlobHeaderSize));
  std::memcpy(block, &header.BlockCount, 4);
  std::memcpy(block + 4, &header.UncompressedSize, 8);
  std::memcpy(block + kBlobHeaderSize, data, static_cast<std::size_t>(header.DataLength));
  SetBlobAt(record, fieldNo, block);
  KeepUnposted(cursor, block);
}

void TABSMemoryTableData::FreeBlob(Byte* record, Integer fieldNo) {
  if (!FieldManager->FieldDefs.GetFieldDef(fieldNo)->IsBlob() || GetBufferBit(fieldNo, record)) return;
  void* block = BlobAt(record, fieldNo);
  if (block == nullptr) throw EABSException(10118, kNilPointer);
  FreeBlock(block);
  SetBlobAt(record, fieldNo, nullptr);
}

void TABSMemoryTableData::ReleaseBlobs(TABSCursor* cursor, Byte* record) {
  if (record == nullptr) return;
  // The blocks the cursor wrote into record were never posted; the record takes the
  // stored version's values back.
  const Byte* stored = Records().StoredRecord(cursor->RecordId);
  for (Integer i = 0; i < FieldManager->FieldDefs.Count(); ++i) {
    if (!FieldManager->FieldDefs.GetFieldDef(i)->IsBlob()) continue;
    DropUnpostedBlob(cursor, record, i);
    if (stored)
      std::memcpy(record + FieldManager->FieldDefs.GetFieldDef(i)->MemoryOffset,
                  stored + FieldManager->FieldDefs.GetFieldDef(i)->MemoryOffset, sizeof(void*));
    SetBufferBit(stored ? GetBufferBit(i, stored) : true, i, record);
  }
}

void TABSMemoryTableData::DropBlobs(const Byte* before, const Byte* after, TTransaction* transaction) {
  for (Integer i = 0; i < FieldManager->FieldDefs.Count(); ++i) {
    if (!FieldManager->FieldDefs.GetFieldDef(i)->IsBlob()) continue;
    void* block = BlobAt(before, i);
    if (block == nullptr || (after && BlobAt(after, i) == block)) continue;
    if (transaction)
      transaction->FreeAtCommit.push_back(block);
    else
      FreeBlock(block);
  }
}

bool TABSMemoryTableData::InsertRecord(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(10010, kNilPointer);
  if (cursor->CurrentRecord == nullptr) throw EABSException(10018, kNilPointer);
  const Integer session = SessionOf(cursor);
  TABSRecordID id;
  const Integer noted = RecordManager->ChangeCounter;
  if (!RecordManager->InsertRecord(session, cursor->CurrentRecord, id)) return false;
  try {
    IndexManager->InsertKeys(session, cursor->CurrentRecord, id);
  } catch (...) {
    // Kept without its keys, the record would be missing from every index scan.
    RecordManager->DeleteRecord(session, id);
    ApplyPageChanges(cursor);
    throw;
  }
  NoteStored(cursor->CurrentRecord);
  cursor->RecordId = id;
  std::memcpy(cursor->CurrentRecord + cursor->RecordIdOffset, &id, sizeof id);
  cursor->Bof = cursor->Eof = false;
  if (TTransaction* t = TransactionOf(cursor)) t->Undo.push_back({TChange::Insert, id, {}});
  ApplyPageChanges(cursor);
  NoteRecordWritten(cursor, id, noted);
  return true;
}

bool TABSMemoryTableData::UpdateRecord(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(10014, kNilPointer);
  if (cursor->CurrentRecord == nullptr) throw EABSException(10017, kNilPointer);
  const Integer session = SessionOf(cursor);
  const Byte* stored = Records().StoredRecord(cursor->RecordId);
  // A record another cursor deleted is refused before the index steps, which would otherwise
  // put a key for no record into the indexes.
  if (stored == nullptr) return false;
  std::vector<Byte> before(stored, stored + RecordManager->RecordSize);
  // A value the cursor did not write is the stored one, whatever block its buffer still names.
  for (Integer i = 0; i < FieldManager->FieldDefs.Count(); ++i)
    if (FieldManager->FieldDefs.GetFieldDef(i)->IsBlob()) {
      void* block = BlobAt(cursor->CurrentRecord, i);
      if (block && !IsUnpostedOf(cursor, block)) SetBlobAt(cursor->CurrentRecord, i, BlobAt(stored, i));
    }
  IndexManager->UpdateKeys(session, before.data(), cursor->CurrentRecord, cursor->RecordId, true);
  const Integer noted = RecordManager->ChangeCounter;
  try {
    RecordManager->UpdateRecord(session, cursor->CurrentRecord, cursor->RecordId);
    IndexManager->UpdateKeys(session, before.data(), cursor->CurrentRecord, cursor->RecordId, false);
  } catch (...) {
    // The old record and its keys come back, so that a failed update changes nothing: every
    // index loses the new key where it got one and holds the old one again.
    RecordManager->UpdateRecord(session, before.data(), cursor->RecordId);
    for (Integer i = 0; i < IndexManager->IndexDefs.Count(); ++i) {
      TABSIndex* index = IndexManager->GetIndex(IndexManager->IndexDefs.GetIndexDef(i)->ObjectId);
      try {
        index->DeleteKey(session, cursor->CurrentRecord, cursor->RecordId);
      } catch (const EABSException&) {
        // This index never got the new key.
      }
      try {
        index->InsertKey(session, before.data(), cursor->RecordId);
      } catch (const EABSException&) {
        // The first error is the one reported.
      }
    }
    ApplyPageChanges(cursor);
    throw;
  }
  NoteStored(cursor->CurrentRecord);
  TTransaction* t = TransactionOf(cursor);
  DropBlobs(before.data(), cursor->CurrentRecord, t);
  if (t) t->Undo.push_back({TChange::Update, cursor->RecordId, std::move(before)});
  ApplyPageChanges(cursor);
  NoteRecordWritten(cursor, cursor->RecordId, noted);
  return true;
}

bool TABSMemoryTableData::DeleteRecord(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(10013, kNilPointer);
  const Integer session = SessionOf(cursor);
  const Byte* stored = Records().StoredRecord(cursor->RecordId);
  if (stored == nullptr) return false;  // gone already: nothing to take out of the indexes
  std::vector<Byte> before(stored, stored + RecordManager->RecordSize);
  // Where the cursor stands afterwards, found while the record is still there: on the next
  // record in the cursor's order, else on the prior one, else before the first (the table
  // is empty then). A file's table lands alike, and a dataset that re-reads the current
  // record after a delete shows that one. Left before the first record, or on the deleted
  // record's id, the cursor would make that re-read fail and the dataset step on from the
  // first row, or from whatever key its own buffer holds.
  const TABSRecordID id = cursor->RecordId;
  TABSRecordID landing = id;
  const bool found = FindDeleteLanding(cursor, std::max(cursor->RecordBufferSize, RecordManager->RecordSize), landing);
  IndexManager->DeleteKeys(session, before.data(), id);
  const Integer noted = RecordManager->ChangeCounter;
  const bool deleted = RecordManager->DeleteRecord(session, id);
  // The deleting cursor's bitmap loses the record's bit and stays current.
  TABSRecordBitmap* bitmap = cursor->Bitmap();
  if (deleted && bitmap && bitmap->Valid) {
    bitmap->ClearRecordBit(id);
    if (bitmap->Valid && bitmap->Stamp == noted && !cursor->IsDistinct()) bitmap->Stamp = RecordManager->ChangeCounter;
  }
  TTransaction* t = TransactionOf(cursor);
  DropBlobs(before.data(), nullptr, t);
  if (deleted) {
    cursor->Bof = !found;
    cursor->Eof = false;
    if (found) cursor->RecordId = landing;
  }
  if (t) t->Undo.push_back({TChange::Delete, id, std::move(before)});
  ApplyPageChanges(cursor);
  return deleted;
}

Int64 TABSMemoryTableData::GetPhysicalRecordBound(Integer) { return RecordManager->RecordCount; }

void TABSMemoryTableData::SetPhysicalRecNo(TABSCursor* cursor, Int64 recNo) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(10074, kNilPointer);
  if (recNo < 1 || recNo > RecordManager->RecordCount) return;
  cursor->RecordId.PageNo = Records().SlotOfPhysicalRecNo(recNo);
  cursor->RecordId.RecordNo = 0;
}

Int64 TABSMemoryTableData::GetPhysicalRecNo(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(10033, kNilPointer);
  return Records().GetPhysicalRecNo(cursor->RecordId.PageNo);
}

Int64 TABSMemoryTableData::GetTotalRecordCount(TABSCursor*) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(10009, kNilPointer);
  return RecordManager->RecordCount;
}

Int64 TABSMemoryTableData::GetLastAutoincValue(Integer fieldNo, TABSBaseSession* session) {
  return FieldManager->GetLastAutoincValue(session, fieldNo);
}

void TABSMemoryTableData::Commit(Integer session) {
  TABSTableLock lock(this);
  pages_->CommitSessionPages(session);
  auto it = transactions_.find(session);
  if (it == transactions_.end()) return;
  FreeKept(it->second);
  transactions_.erase(it);
  if (FieldManager) savedCounters_ = FieldManager->AutoincValues;
}

void TABSMemoryTableData::Rollback(Integer session) {
  TABSTableLock lock(this);
  auto it = transactions_.find(session);
  if (it != transactions_.end()) {
    TTransaction transaction = std::move(it->second);
    transactions_.erase(it);
    Undo(session, transaction);
    RestoreSavedCounters();
  }
  pages_->CommitSessionPages(session);
  TABSTableData::Rollback(session);
}

void TABSMemoryTableData::RestoreSavedCounters() {
  std::vector<Int64>& counters = FieldManager->AutoincValues;
  if (savedCounters_.size() != counters.size()) return;
  // The numbers the rolled-back changes drew are free again, as on a file; those another
  // open transaction drew are not: its rows may still be committed.
  for (std::size_t i = 0; i < counters.size(); ++i) {
    Int64 counter = savedCounters_[i];
    for (const auto& [other, log] : transactions_)
      if (i < log.Drawn.size()) counter = std::max(counter, log.Drawn[i]);
    counters[i] = counter;
  }
}

void TABSMemoryTableData::EndBatch(TABSCursor* cursor, bool keep) {
  TABSTableLock lock(this);
  auto it = batches_.find(cursor);
  if (it == batches_.end()) return;
  TTransaction batch = std::move(it->second);
  batches_.erase(it);
  if (keep) return FreeKept(batch);
  const Integer session = SessionOf(cursor);
  Undo(session, batch);
  pages_->CommitSessionPages(session);
  TABSTableData::Rollback(session);
}

void TABSMemoryTableData::Undo(Integer session, TTransaction& log) {
  for (auto undo = log.Undo.rbegin(); undo != log.Undo.rend(); ++undo) {
    const Byte* stored = Records().StoredRecord(undo->Id);
    std::vector<Byte> current = stored ? std::vector<Byte>(stored, stored + RecordManager->RecordSize)
                                       : std::vector<Byte>();
    switch (undo->Change) {
      case TChange::Insert:
        IndexManager->DeleteKeys(session, current.data(), undo->Id);
        RecordManager->DeleteRecord(session, undo->Id);
        DropBlobs(current.data(), nullptr, nullptr);
        break;
      case TChange::Update:
        IndexManager->UpdateKeys(session, current.data(), undo->Before.data(), undo->Id, true);
        RecordManager->UpdateRecord(session, undo->Before.data(), undo->Id);
        IndexManager->UpdateKeys(session, current.data(), undo->Before.data(), undo->Id, false);
        DropBlobs(current.data(), undo->Before.data(), nullptr);
        break;
      case TChange::Delete:
        Records().RestoreRecord(undo->Id, undo->Before.data());
        IndexManager->InsertKeys(session, undo->Before.data(), undo->Id);
        break;
      case TChange::Autoinc: {
        // The counters come back no lower than they were, and are not lowered below a number
        // drawn since; a transaction's rollback then sets them as last saved.
        std::vector<Int64>& counters = FieldManager->AutoincValues;
        for (std::size_t i = 0; i < counters.size() && (i + 1) * sizeof(Int64) <= undo->Before.size(); ++i) {
          Int64 before;
          std::memcpy(&before, undo->Before.data() + i * sizeof(Int64), sizeof before);
          counters[i] = std::max(counters[i], before);
        }
        break;
      }
    }
  }
  log.Undo.clear();
}
