#include "dbengine/storage/temp_table_data.h"

#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/abs_stream.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/local_blob_stream.h"

namespace {
constexpr Integer kTempBlobHeaderSize = 20;  // int32 block count, int64 uncompressed size, int64 C
constexpr Integer kMemoryStreamCapacity = 1048576;

Integer SessionOf(TABSCursor* cursor) {
  return cursor && cursor->Session ? cursor->Session->SessionID : SystemSessionID;
}

void ReadOrRaise(TStream& stream, void* buffer, Int64 count, Integer code) {
  const Int64 position = stream.GetPosition();
  const Integer read = count > 0 ? stream.Read(buffer, static_cast<Integer>(count)) : 0;
  if (read != count)
    throw EABSException(code,
                        "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, Bytes Read = %d",
                        {position, stream.GetSize(), count, read});
}
}  // namespace

TABSTemporaryTableData::TABSTemporaryTableData(TABSDatabaseData* database, Integer writeBufferCapacity,
                                               Integer growthStep)
    : TABSTableData(database), writeBufferCapacity_(writeBufferCapacity), growthStep_(growthStep) {}

TABSTemporaryTableData::~TABSTemporaryTableData() {
  try {
    if (RecordManager) EmptyTable(nullptr);
    if (IndexManager) DeleteAllIndexes(nullptr);
    if (pages_) pages_->CommitSessionPages(SystemSessionID);
  } catch (...) {
    // A table going away keeps going: its memory and files are released below.
  }
  IndexManager.reset();
  RecordManager.reset();
}

void TABSTemporaryTableData::ApplyPageChanges(TABSCursor* cursor) {
  if (pages_ && !(cursor && cursor->Session && cursor->Session->InTransaction))
    pages_->CommitSessionPages(SessionOf(cursor));
}

void TABSTemporaryTableData::CreateRecordManager() {
  RecordManager = std::make_unique<TABSTemporaryRecordManager>(GetRecordSize(), writeBufferCapacity_, growthStep_,
                                                               PageOption == 1);
}

void TABSTemporaryTableData::CreateFieldManager(TABSFieldDefs& fieldDefs) {
  FieldManager = std::make_unique<TABSBaseFieldManager>(this);
  TABSTableData::CreateFieldManager(fieldDefs);
}

void TABSTemporaryTableData::CreateIndexManager(TABSIndexDefs& indexDefs) {
  IndexManager = std::make_unique<TABSBaseIndexManager>(this);
  TABSTableData::CreateIndexManager(indexDefs);
}

void TABSTemporaryTableData::CreateConstraintManager(TABSConstraintDefs& constraintDefs) {
  ConstraintManager = std::make_unique<TABSBaseConstraintManager>(this);
  TABSTableData::CreateConstraintManager(constraintDefs);
}

void TABSTemporaryTableData::CreateBlobStream() {
  blobs_.reset();
  if (!FieldManager->HasBlobFields()) return;
  if (PageOption == 1)
    blobs_ = std::make_unique<TABSMemoryStream>(nullptr, kMemoryStreamCapacity);
  else
    blobs_ = std::make_unique<TABSTemporaryStream>(false);
}

void TABSTemporaryTableData::CreateTable(TABSCursor* cursor, TABSFieldDefs& fieldDefs, TABSIndexDefs& indexDefs,
                                         TABSConstraintDefs& constraintDefs) {
  TABSTableLock lock(this);
  if (fieldDefs.Count() == 0) throw EABSException(10132, "Error creating table - no fields were specified");
  TableName = cursor->TableName;
  PageOption = cursor->PageOption;
  pages_ = std::make_unique<TABSTemporaryPageManager>(PageOption == 1);
  PageManager = pages_.get();
  CreateFieldManager(fieldDefs);
  CreateIndexManager(indexDefs);
  CreateConstraintManager(constraintDefs);
  CreateRecordManager();
  GetRecordLayout(cursor);
  CreateBlobStream();
  IndexManager->BuildAllIndexes(SessionOf(cursor), false);
  ApplyPageChanges(cursor);
}

void TABSTemporaryTableData::DeleteTable(TABSCursor* cursor, bool force) {
  TABSTableData::DeleteTable(cursor, force);
  if (!force || Cursors.empty()) Database->FreeTable(this);
}

void TABSTemporaryTableData::EmptyTable(TABSCursor*) {
  TABSTableLock lock(this);
  if (IndexManager && FieldManager) TABSTableData::EmptyTable(nullptr);
  if (RecordManager) RecordManager->EmptyTable(SystemSessionID);
  // The values go with their stream; a table with BLOB fields gets a fresh one.
  if (FieldManager) CreateBlobStream();
  if (pages_) pages_->CommitSessionPages(SystemSessionID);
}

void TABSTemporaryTableData::AddCursor(TABSCursor* cursor) {
  TableName = cursor->TableName;
  TABSTableData::AddCursor(cursor);
}

void TABSTemporaryTableData::AddIndex(TABSIndexDef& indexDef, TABSCursor* cursor) {
  TABSTableLock lock(this);
  TABSTableData::AddIndex(indexDef, cursor);
  ApplyPageChanges(cursor);
}

void TABSTemporaryTableData::DeleteIndex(Integer indexId, TABSCursor* cursor) {
  TABSTableLock lock(this);
  TABSTableData::DeleteIndex(indexId, cursor);
  ApplyPageChanges(cursor);
}

Int64 TABSTemporaryTableData::BlobPosition(const Byte* record, Integer fieldNo) const {
  Int64 position = 0;
  std::memcpy(&position, record + FieldManager->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset, sizeof position);
  return position;
}

void TABSTemporaryTableData::SetBlobPosition(Byte* record, Integer fieldNo, Int64 position) const {
  std::memcpy(record + FieldManager->FieldDefs.GetFieldDef(fieldNo)->MemoryOffset, &position, sizeof position);
}

Int64 TABSTemporaryTableData::AppendBlob(Integer blockCount, Int64 uncompressedSize, const Byte* data, Int64 size,
                                         Integer seekCode, Integer writeCode) {
  const Int64 position = blobs_->GetSize();
  SetPositionChecked(*blobs_, seekCode, position);
  // A short value goes with its header in one write: once the stream has moved to a file,
  // each write is a system call, and a result table appends one value per row.
  Byte header[256];
  std::memcpy(header, &blockCount, 4);
  std::memcpy(header + 4, &uncompressedSize, 8);
  std::memcpy(header + 12, &size, 8);
  if (size > 0 && size <= static_cast<Int64>(sizeof header) - kTempBlobHeaderSize) {
    std::memcpy(header + kTempBlobHeaderSize, data, static_cast<std::size_t>(size));
    WriteBufferChecked(header, kTempBlobHeaderSize + static_cast<Integer>(size), *blobs_, writeCode);
    return position;
  }
  WriteBufferChecked(header, kTempBlobHeaderSize, *blobs_, writeCode);
  if (size > 0) WriteBufferChecked(data, static_cast<Integer>(size), *blobs_, writeCode);
  return position;
}

TABSStream* TABSTemporaryTableData::OpenBlob(TABSCursor* cursor, Byte openMode, Integer fieldNo) {
  TABSTableLock lock(this);
  if (!blobs_) throw EABSException(10140, kNilPointer);
  const TABSFieldDef* f = FieldManager->FieldDefs.GetFieldDef(fieldNo);
  TABSBLOBDescriptor descriptor;
  descriptor.BlockSize = f->BlobBlockSize;
  descriptor.Algorithm = f->BlobCompressionAlgorithm;
  descriptor.Mode = f->BlobCompressionMode;
  auto base = std::make_unique<TABSTemporaryStream>(PageOption == 1);
  const bool isNew =
      openMode == abmWrite || cursor->CurrentRecord == nullptr || GetBufferBit(fieldNo, cursor->CurrentRecord);
  if (!isNew) {
    SetPositionChecked(*blobs_, 10141, BlobPosition(cursor->CurrentRecord, fieldNo));
    Byte header[kTempBlobHeaderSize];
    ReadOrRaise(*blobs_, header, kTempBlobHeaderSize, 10142);
    Integer blockCount = 0;
    Int64 size = 0;
    std::memcpy(&blockCount, header, 4);
    std::memcpy(&descriptor.UncompressedSize, header + 4, 8);
    std::memcpy(&size, header + 12, 8);
    descriptor.BlockCount = blockCount;
    // A length past the stream's end is a damaged header, not a value to copy.
    if (size < 0 || size > blobs_->GetSize() - blobs_->GetPosition()) throw EABSException(10142, "Invalid blob data");
    if (size > 0) base->CopyFrom(*blobs_, size);
    base->Seek(Int64{0}, soBeginning);
  }
  auto compressed = std::make_unique<TABSCompressedBLOBStream>(*base, descriptor, isNew);
  return new TABSLocalBLOBStream(std::move(base), std::move(compressed), cursor, openMode, fieldNo);
}

void TABSTemporaryTableData::CloseBlob(TABSCursor* cursor, Integer fieldNo, TABSStream* stream) {
  TABSTableLock lock(this);
  if (!blobs_) throw EABSException(10144, kNilPointer);
  auto* blob = static_cast<TABSLocalBLOBStream*>(stream);
  if (!blob->Modified) return;
  if (blob->GetSize() == 0) {
    SetBufferBit(true, fieldNo, cursor->CurrentRecord);
    return;
  }
  TABSCompressedBLOBStream& compressed = blob->Compressed();
  TStream& base = compressed.GetBaseStream();
  std::vector<Byte> data(static_cast<std::size_t>(base.GetSize()));
  base.Seek(Int64{0}, soBeginning);
  if (!data.empty()) base.ReadBuffer(data.data(), static_cast<Integer>(data.size()));
  const Int64 position = AppendBlob(static_cast<Integer>(compressed.GetDescriptor().BlockCount),
                                    compressed.GetDescriptor().UncompressedSize, data.data(),
                                    static_cast<Int64>(data.size()), 10422, 10145);
  SetBlobPosition(cursor->CurrentRecord, fieldNo, position);
  SetBufferBit(false, fieldNo, cursor->CurrentRecord);
}

void TABSTemporaryTableData::GetBlobData(TABSCursor*, Integer fieldNo, Byte*& data, TABSBlobDataHeader& header,
                                         const Byte* record) {
  TABSTableLock lock(this);
  data = nullptr;
  header = {};
  if (GetBufferBit(fieldNo, record)) return;
  if (!blobs_) throw EABSException(10506, kNilPointer);
  const Int64 saved = blobs_->GetPosition();
  SetPositionChecked(*blobs_, 10509, BlobPosition(record, fieldNo));
  Byte bytes[kTempBlobHeaderSize];
  ReadOrRaise(*blobs_, bytes, kTempBlobHeaderSize, 10510);
  std::memcpy(&header.BlockCount, bytes, 4);
  std::memcpy(&header.UncompressedSize, bytes + 4, 8);
  std::memcpy(&header.DataLength, bytes + 12, 8);
  // A header whose length runs past the stream's end is damaged: the length would size the
  // allocation below.
  if (header.DataLength < 0 || header.DataLength > blobs_->GetSize() - blobs_->GetPosition())
    throw EABSException(10510, "Invalid blob data");
  if (header.DataLength > 0) {
    data = static_cast<Byte*>(MemoryManager.GetMem(header.DataLength));
    try {
      ReadOrRaise(*blobs_, data, header.DataLength, 10510);
    } catch (...) {
      void* p = data;
      MemoryManager.FreeAndNillMem(p);
      data = nullptr;
      throw;
    }
  }
  blobs_->Seek(saved, soBeginning);
}

void TABSTemporaryTableData::SetBlobData(TABSCursor*, Integer fieldNo, const Byte* data,
                                         const TABSBlobDataHeader& header, Byte* record) {
  TABSTableLock lock(this);
  if (!blobs_) throw EABSException(10506, kNilPointer);
  if (header.UncompressedSize == 0) {
    SetBufferBit(true, fieldNo, record);
    return;
  }
  SetBlobPosition(record, fieldNo, AppendBlob(header.BlockCount, header.UncompressedSize, data, header.DataLength,
                                                  10507, 10508));
  SetBufferBit(false, fieldNo, record);
}

bool TABSTemporaryTableData::InsertRecord(TABSCursor* cursor) {
  TABSTableLock lock(this);
  if (!RecordManager) throw EABSException(10134, kNilPointer);
  if (cursor->CurrentRecord == nullptr) throw EABSException(10135, kNilPointer);
  const Integer session = SessionOf(cursor);
  TABSRecordID id;
  const Integer noted = RecordManager->ChangeCounter;
  if (!RecordManager->InsertRecord(session, cursor->CurrentRecord, id)) return false;
  cursor->RecordId = id;
  std::memcpy(cursor->CurrentRecord + cursor->RecordIdOffset, &id, sizeof id);
  IndexManager->InsertKeys(session, cursor->CurrentRecord, id);
  cursor->Bof = cursor->Eof = false;
  ApplyPageChanges(cursor);
  NoteRecordWritten(cursor, id, noted);
  return true;
}

bool TABSTemporaryTableData::TakesPlainRecords(bool blobsInRecords) const {
  if (!RecordManager || !FieldManager || !IndexManager || !ConstraintManager) return false;
  if (IndexManager->IndexDefs.Count() != 0 || ConstraintManager->ConstraintDefs.Count() != 0 ||
      (FieldManager->HasBlobFields() && (!blobsInRecords || !blobs_)))
    return false;
  const TABSFieldDefs& fields = FieldManager->FieldDefs;
  for (Integer i = 0; i < fields.Count(); ++i)
    if (IsAutoincAdvancedDataType(fields.GetFieldDef(i)->AdvancedType)) return false;
  return true;
}

bool TABSTemporaryTableData::AppendPlainRecords(TABSCursor* cursor, const Byte* records, Integer count,
                                                bool blobsInRecords) {
  TABSTableLock lock(this);
  if (!TakesPlainRecords(blobsInRecords)) return false;
  const Integer session = SessionOf(cursor);
  const std::size_t size = static_cast<std::size_t>(RecordManager->RecordSize);
  TABSRecordID id;
  bool written = true;
  Integer done = 0;
  for (; done < count; ++done)
    if (!RecordManager->InsertRecord(session, records + static_cast<std::size_t>(done) * size, id)) {
      written = false;
      break;
    }
  if (done > 0) {
    cursor->RecordId = id;
    cursor->Bof = cursor->Eof = false;
    // The records are not tested against the cursor's filter one by one: its next pass does.
    cursor->InvalidateRecordBitmap();
    ApplyPageChanges(cursor);
  }
  return written;
}

void TABSTemporaryTableData::SetPhysicalRecNo(TABSCursor* cursor, Int64 recNo) {
  if (!RecordManager) throw EABSException(10136, kNilPointer);
  cursor->RecordId = TABSTemporaryRecordManager::IdOf(recNo < 2 ? 0 : recNo - 1);
}

Int64 TABSTemporaryTableData::GetPhysicalRecNo(TABSCursor* cursor) {
  if (!RecordManager) throw EABSException(10137, kNilPointer);
  return TABSTemporaryRecordManager::NumberOf(cursor->RecordId) + 1;
}

Int64 TABSTemporaryTableData::GetTotalRecordCount(TABSCursor*) {
  if (!RecordManager) throw EABSException(10133, kNilPointer);
  return RecordManager->RecordCount;
}

Int64 TABSTemporaryTableData::GetLastAutoincValue(Integer fieldNo, TABSBaseSession* session) {
  return FieldManager->GetLastAutoincValue(session, fieldNo);
}
