#include "dbengine/sql/abs_data_set.h"

#include <cmath>
#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/data_types.h"
#include "dbengine/sql/abs_blob_stream.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/definition_conversions.h"
#include "dbengine/sql/engine_error.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/session_list.h"
#include "dbengine/storage/cursor.h"
#include "platform/classes/string_list.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"

namespace {

constexpr const char* kNilPointer = "Nil pointer occured";
constexpr Integer kBookmarkBytes = 6;  // the record id
constexpr Integer kRecordInfoSize = 7;  // the record id and the bookmark flag

bool IsDateTimeField(TFieldType type) {
  return type == ftDate || type == ftTime || type == ftDateTime || type == ftTimeStamp;
}

// Points the cursor's current record at a buffer for one operation.
class TCursorRecord {
 public:
  TCursorRecord(TABSCursor* cursor, Byte* record) : cursor_(cursor), saved_(cursor->CurrentRecord) {
    cursor_->CurrentRecord = record;
  }
  ~TCursorRecord() { cursor_->CurrentRecord = saved_; }
  TCursorRecord(const TCursorRecord&) = delete;
  TCursorRecord& operator=(const TCursorRecord&) = delete;

 private:
  TABSCursor* cursor_;
  Byte* saved_;
};

// Keeps the cursor's position over an operation that moves it.
class TSavedPosition {
 public:
  explicit TSavedPosition(TABSCursor* cursor) : cursor_(cursor), position_(cursor->SavePosition()) {}
  ~TSavedPosition() {
    cursor_->RestorePosition(position_);
    TABSCursor::FreePosition(position_);
  }
  TSavedPosition(const TSavedPosition&) = delete;
  TSavedPosition& operator=(const TSavedPosition&) = delete;

 private:
  TABSCursor* cursor_;
  TABSCursorPosition* position_;
};

Byte* AsBytes(TRecordBuffer buffer) { return reinterpret_cast<Byte*>(buffer); }

}  // namespace

TABSDataSet::TABSDataSet(TComponent* owner) : TDataSet(owner), indexDefs_(std::make_unique<TIndexDefs>(this, this)) {
  if (owner && (owner->ComponentState() & csDesigning)) DesignTimeMode = true;
}

TABSDataSet::~TABSDataSet() {
  Destroying();
  try {
    Close();
  } catch (...) {
    // The dataset goes whatever its cursor says.
  }
  while (dbFlags_ != 0) {
    Integer flag = 0;
    while (!(dbFlags_ & (1u << flag))) ++flag;
    try {
      SetDBFlag(flag, false);
    } catch (...) {
    }
  }
}

// --- properties ---

void TABSDataSet::SetDatabaseName(const AnsiString& value) {
  if (ComponentState() & csReading) {
    databaseName_ = value;
    inMemory_ = AnsiSameText(value, "MEMORY");
    return;
  }
  if (value == databaseName_) return;
  CheckInactive();
  if (database_) DatabaseError(dbtext::DatabaseOpen, this);
  databaseName_ = value;
  inMemory_ = AnsiSameText(value, "MEMORY");
  DataEvent(dePropertyChange, 0);
}

void TABSDataSet::SetSessionName(const AnsiString& value) {
  CheckInactive();
  sessionName_ = value;
  DataEvent(dePropertyChange, 0);
}

void TABSDataSet::SetInMemory(bool value) {
  CheckInactive();
  inMemory_ = value;
  if (value) databaseName_ = "MEMORY";
}

void TABSDataSet::SetReadOnly(bool value) {
  CheckInactive();
  readOnly_ = value;
}

// --- the database ---

void TABSDataSet::SetDBFlag(Integer flag, bool value) {
  const Word bit = static_cast<Word>(1u << flag);
  if (value) {
    if (dbFlags_ & bit) return;
    if (dbFlags_ == 0) {
      TABSSession* session = Sessions().GetSession(sessionName_);
      // A database made before its session was bound to the default one: bind it now.
      if (!sessionName_.empty() && !databaseName_.empty() && session->FindDatabase(databaseName_) == nullptr)
        if (TABSDatabase* other = GetDefaultSession().FindDatabase(databaseName_)) other->BindSession(true);
      database_ = session->OpenDatabase(databaseName_, Owner());
      database_->AddDataSet(this);
    }
    dbFlags_ |= bit;
    return;
  }
  if (!(dbFlags_ & bit)) return;
  dbFlags_ = static_cast<Word>(dbFlags_ & ~bit);
  if (dbFlags_ != 0 || database_ == nullptr) return;
  TCriticalSectionGuard guard(SessionLock());
  TABSDatabase* database = database_;
  database_ = nullptr;
  database->RemoveDataSet(this);
  database->Session()->CloseDatabase(database);
}

void TABSDataSet::DestroyHandle() {
  if (cursor_ && cursorRecord_) cursor_->FreeRecordBuffer(cursorRecord_);
  if (cursor_ && cursor_ != externalCursor_) delete cursor_;
  cursor_ = nullptr;
  externalCursor_ = nullptr;
}

void TABSDataSet::OpenCursor(bool infoQuery) {
  if (databaseName_.empty()) DatabaseError(dbtext::DatabaseNameBlank, this);
  SetDBFlag(dbfOpened, true);
  try {
    if (cursor_ == nullptr) cursor_ = CreateHandle();
    if (cursor_ == nullptr) throw EABSException(20001, "Error creating table handle");
  } catch (...) {
    SetDBFlag(dbfOpened, false);
    throw;
  }
  TDataSet::OpenCursor(infoQuery);
}

void TABSDataSet::CloseCursor() {
  TDataSet::CloseCursor();
  if (cursor_) DestroyHandle();
  SetDBFlag(dbfOpened, false);
}

void TABSDataSet::SetActive(bool value) {
  if (!value && (State() == dsEdit || State() == dsInsert)) InternalCancel();
  TDataSet::SetActive(value);
}

void TABSDataSet::InternalOpen() {
  if (cursor_ == nullptr) return;
  SetBookmarkSize(kRecordInfoSize);
  FieldDefs()->SetUpdated(false);
  FieldDefs()->Update();
  GetIndexInfo();
  if (oldValues_) cursor_->FreeRecordBuffer(oldValues_);
  if (DefaultFields()) CreateFields();
  BindFields(true);
  cursor_->FilterCallbackOwner = this;
  if (CalcFieldsSize() > 0x7FFFFFFF - cursor_->RecordBufferSize) throw EABSException(10326, "Integer overflow");
  cursor_->RecordBufferSize += CalcFieldsSize();
  cursorRecord_ = cursor_->AllocRecordBuffer();
  cursor_->CurrentRecord = cursorRecord_;
  if (GetFiltered())
    ActivateFilters();
  else
    DeactivateFilters();
  AllocKeyBuffers();
  ResetCursorRange();
  CursorOpened();
}

void TABSDataSet::InternalClose() {
  if (cursor_) {
    if (oldValues_) cursor_->FreeRecordBuffer(oldValues_);
    FreeKeyBuffers();
  }
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  advFieldDefs_.Clear();
  engineFieldDefs_.Clear();
  advIndexDefs_.Clear();
  engineIndexDefs_.Clear();
  indexDefs_->SetUpdated(false);  // the advanced definitions behind them are gone
  keyFieldCount_ = 0;
  keyFieldNumbers_.clear();
}

void TABSDataSet::InternalInitFieldDefs() {
  FieldDefs()->Clear();
  if (cursor_ == nullptr) return;
  // An open dataset's record sizes are fixed: its structure is read once, at open.
  if (!GetActive()) cursor_->LoadStructure();
  LoadDefinitionsFrom(*cursor_);
}

void TABSDataSet::LoadDefinitionsFrom(TABSCursor& cursor) {
  engineFieldDefs_.AssignDefs(cursor.FieldDefs);
  EngineToFieldDefs(cursor.FieldDefs, cursor.ConstraintDefs, *FieldDefs());
  EngineToAdvFieldDefs(cursor.FieldDefs, cursor.FieldDefs, cursor.ConstraintDefs, advFieldDefs_);
  constraintDefs_.AssignDefs(cursor.ConstraintDefs);
  restructureFieldDefs_.Assign(advFieldDefs_);
}

void TABSDataSet::GetIndexInfo() {
  keyFieldCount_ = 0;
  keyFieldNumbers_.clear();
  if (cursor_ == nullptr || !cursor_->HasIndex()) return;
  const TABSIndexDef* index = cursor_->IndexDefs.FindByName(cursor_->IndexName);
  if (index == nullptr) throw EABSException(10325, "Cannot find index %s", {cursor_->IndexName});
  keyFieldCount_ = index->GetColumnCount();
  for (const TABSIndexColumn& column : index->Columns)
    keyFieldNumbers_.push_back(1 + cursor_->FieldDefs.IndexOfName(column.FieldName));
}

void TABSDataSet::SwitchToIndex(const AnsiString& indexName) {
  ResetCursorRange();
  UpdateCursorPos();
  cursor_->SetIndexName(indexName);
  GetIndexInfo();
}

bool TABSDataSet::ResetCursorRange() {
  bool result = false;
  Byte* start = keyBuffers_[kiCurRangeStart];
  Byte* end = keyBuffers_[kiCurRangeEnd];
  const Integer d = DataSize();
  if ((start && start[d]) || (end && end[d])) {
    ClearKeyBuffer(start);
    ClearKeyBuffer(end);
    result = true;
  }
  if (cursor_) cursor_->ClearRange();
  return result;
}

void TABSDataSet::AllocKeyBuffers() {
  try {
    for (Byte*& buffer : keyBuffers_) {
      buffer = cursor_->AllocRawRecordBuffer();
      ClearKeyBuffer(buffer);
    }
  } catch (...) {
    FreeKeyBuffers();
    throw;
  }
}

void TABSDataSet::FreeKeyBuffers() {
  for (Byte*& buffer : keyBuffers_)
    if (buffer) cursor_->FreeRecordBuffer(buffer);
  currentKeyBuffer_ = nullptr;
}

void TABSDataSet::ClearKeyBuffer(Byte* buffer) {
  if (buffer) cursor_->ClearRecordBuffer(buffer);
}

Integer TABSDataSet::DataSize() const { return cursor_ ? cursor_->RecordIdOffset : 0; }

// --- record buffers ---

TRecordBuffer TABSDataSet::AllocRecordBuffer() { return reinterpret_cast<TRecordBuffer>(cursor_->AllocRecordBuffer()); }

void TABSDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  Byte* bytes = AsBytes(buffer);
  if (cursor_)
    cursor_->FreeRecordBuffer(bytes);
  else
    delete[] bytes;
  buffer = nullptr;
}

Integer TABSDataSet::GetRecordSize() const { return DataSize(); }

TGetResult TABSDataSet::GetRecord(TRecordBuffer buffer, TGetMode getMode, bool doCheck) {
  if (cursor_ == nullptr) throw EABSException(10041, kNilPointer);
  Byte result;
  {
    TCursorRecord use(cursor_, AsBytes(buffer));
    result = cursor_->GetRecord(static_cast<Byte>(getMode));
  }
  switch (result) {
    case grOk:
      std::memcpy(buffer + DataSize(), &cursor_->RecordId, kBookmarkBytes);
      buffer[DataSize() + kBookmarkBytes] = bfCurrent;
      ClearCalcFields(buffer);
      GetCalcFields(buffer);
      return grOK;
    case grBof:
      return grBOF;
    case grEof:
      return grEOF;
    default:
      if (doCheck) throw EABSException(10026, "Cannot retrieve record");
      return grError;
  }
}

void TABSDataSet::InitRecord(TRecordBuffer buffer) {
  TDataSet::InitRecord(buffer);
  std::memset(buffer + DataSize(), 0xFF, kBookmarkBytes);
  buffer[DataSize() + kBookmarkBytes] = bfInserted;
}

void TABSDataSet::InternalInitRecord(TRecordBuffer buffer) { cursor_->InitRecordBuffer(AsBytes(buffer), true); }

void TABSDataSet::ClearCalcFields(TRecordBuffer buffer) {
  if (CalcFieldsSize() > 0) std::memset(buffer + DataSize() + kRecordInfoSize, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

void TABSDataSet::GetBookmarkData(TRecordBuffer buffer, void* data) const {
  std::memcpy(data, buffer + DataSize(), kBookmarkBytes);
  static_cast<Byte*>(data)[kBookmarkBytes] = 0;
}

void TABSDataSet::SetBookmarkData(TRecordBuffer buffer, const void* data) {
  if (data) std::memcpy(buffer + DataSize(), data, kBookmarkBytes);
}

TBookmarkFlag TABSDataSet::GetBookmarkFlag(TRecordBuffer buffer) const {
  const Byte flag = static_cast<Byte>(buffer[DataSize() + kBookmarkBytes]);
  return flag <= bfInserted ? static_cast<TBookmarkFlag>(flag) : bfCurrent;
}

void TABSDataSet::SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) {
  if (value <= bfInserted) buffer[DataSize() + kBookmarkBytes] = static_cast<char>(value);
}

void TABSDataSet::InternalGotoBookmark(const void* bookmark) {
  std::memcpy(&cursor_->RecordId, bookmark, kBookmarkBytes);
  cursor_->Bof = false;
  cursor_->Eof = false;
}

void TABSDataSet::InternalSetToRecord(TRecordBuffer buffer) { InternalGotoBookmark(buffer + DataSize()); }

void TABSDataSet::InternalFirst() { cursor_->First(); }
void TABSDataSet::InternalLast() { cursor_->Last(); }

Integer TABSDataSet::GetRecordCount() const {
  if (!GetActive() || cursor_ == nullptr) return 0;
  return static_cast<Integer>(cursor_->GetRecordCount());
}

Integer TABSDataSet::GetRecNo() const {
  if (cursor_ == nullptr) throw EABSException(10043, kNilPointer);
  if (State() == dsInsert) return -1;
  TRecordBuffer buffer = State() == dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (buffer == nullptr || IsEmpty()) return -1;
  TSavedPosition keep(cursor_);
  std::memcpy(&cursor_->RecordId, buffer + DataSize(), kBookmarkBytes);
  cursor_->Bof = cursor_->Eof = false;
  return static_cast<Integer>(cursor_->GetRecNo());
}

void TABSDataSet::SetRecNo(Integer value) {
  CheckBrowseMode();
  DoBeforeScroll();
  cursor_->SetRecNo(value);
  Resync(rmCenter);
  DoAfterScroll();
}

bool TABSDataSet::GetCurrentRecord(TRecordBuffer buffer) {
  if (cursor_ == nullptr || IsEmpty() || GetBookmarkFlag(ActiveBuffer()) != bfCurrent) return false;
  UpdateCursorPos();
  TCursorRecord use(cursor_, AsBytes(buffer));
  return cursor_->GetRecord(gmCurrent) == grOk;
}

bool TABSDataSet::BookmarkValid(TBookmark bookmark) {
  if (cursor_ == nullptr || bookmark == nullptr) return false;
  CursorPosChanged();
  TSavedPosition keep(cursor_);
  Byte* fresh = cursor_->AllocRecordBuffer();
  bool ok = false;
  try {
    TCursorRecord use(cursor_, fresh);
    std::memcpy(&cursor_->RecordId, bookmark, kBookmarkBytes);
    cursor_->Bof = cursor_->Eof = false;
    ok = cursor_->GetRecord(gmCurrent) == grOk;
  } catch (...) {
    cursor_->FreeRecordBuffer(fresh);
    throw;
  }
  cursor_->FreeRecordBuffer(fresh);
  return ok;
}

Integer TABSDataSet::CompareBookmarks(TBookmark b1, TBookmark b2) {
  if (b1 == nullptr && b2 == nullptr) return 0;
  if (b1 == nullptr) return 1;
  if (b2 == nullptr) return -1;
  TABSRecordID a, b;
  std::memcpy(&a, b1, kBookmarkBytes);
  std::memcpy(&b, b2, kBookmarkBytes);
  return cursor_->CompareBookmarks(a, b);
}

// --- editing ---

void TABSDataSet::InternalInsert() {
  if (readOnly_) return;
  cursor_->PrepareInsert();
  CheckEngineResult(cursor_->LastResult, cursor_->LastErrorText);
}

void TABSDataSet::InternalEdit() {
  if (readOnly_) return;
  if (oldValues_) cursor_->FreeRecordBuffer(oldValues_);
  oldValues_ = cursor_->AllocRecordBuffer();
  std::memcpy(oldValues_, ActiveBuffer(), static_cast<std::size_t>(cursor_->RecordBufferSize));
  TCursorRecord use(cursor_, AsBytes(ActiveBuffer()));
  cursor_->EditRecord();
  if (cursor_->LastResult != 0) cursor_->FreeRecordBuffer(oldValues_);
  CheckEngineResult(cursor_->LastResult, cursor_->LastErrorText);
}

void TABSDataSet::InternalCancel() {
  if (cursor_ == nullptr) return;
  if (oldValues_) cursor_->FreeRecordBuffer(oldValues_);
  TCursorRecord use(cursor_, AsBytes(ActiveBuffer()));
  cursor_->CancelRecord(State() == dsInsert);
  CheckEngineResult(cursor_->LastResult, cursor_->LastErrorText);
}

void TABSDataSet::InternalPost() {
  TDataSet::InternalPost();
  if (!GetActive()) throw EABSException(10029, "Dataset is not opened");
  if (State() != dsEdit && State() != dsInsert) throw EABSException(10030, "Dataset is not in insert or edit mode");
  if (readOnly_) throw EABSException(10032, "Dataset is in read only mode");
  if (cursor_ == nullptr) throw EABSException(10048, kNilPointer);
  const bool inserting = State() == dsInsert;
  {
    TCursorRecord use(cursor_, AsBytes(ActiveBuffer()));
    cursor_->OldRecord = inserting ? nullptr : oldValues_;
    try {
      cursor_->PostRecord(inserting);
    } catch (...) {
      cursor_->OldRecord = nullptr;
      throw;
    }
    cursor_->OldRecord = nullptr;
  }
  if (!inserting && cursor_->LastResult == 0 && oldValues_) cursor_->FreeRecordBuffer(oldValues_);
  CheckEngineResult(cursor_->LastResult, cursor_->LastErrorText);
}

void TABSDataSet::InternalAddRecord(TRecordBuffer buffer, bool) {
  if (!GetActive()) throw EABSException(10075, "Dataset is not opened");
  if (readOnly_) throw EABSException(10077, "Dataset is in read only mode");
  if (cursor_ == nullptr) throw EABSException(10078, kNilPointer);
  TCursorRecord use(cursor_, AsBytes(buffer));
  cursor_->PostRecord(true);
  CheckEngineResult(cursor_->LastResult, cursor_->LastErrorText);
}

void TABSDataSet::InternalDelete() {
  if (!GetActive()) throw EABSException(10068, "Dataset is not opened");
  if (readOnly_) throw EABSException(10069, "Dataset is in read only mode");
  if (cursor_ == nullptr) throw EABSException(10070, kNilPointer);
  if (ActiveBuffer() == nullptr) throw EABSException(10071, kNilPointer);
  TCursorRecord use(cursor_, AsBytes(ActiveBuffer()));
  cursor_->DeleteRecord();
  CheckEngineResult(cursor_->LastResult, cursor_->LastErrorText);
}

void TABSDataSet::InternalRefresh() {
  if (cursor_ && GetFiltered() && GetOnFilterRecord()) cursor_->InvalidateRecordBitmap();
}

bool TABSDataSet::GetCanModify() const { return TDataSet::GetCanModify() && !readOnly_; }

bool TABSDataSet::GetIsIndexField(TField* field) const {
  for (Integer n : keyFieldNumbers_)
    if (n == field->GetFieldNo()) return true;
  return false;
}

// --- field data ---

Byte* TABSDataSet::StateBuffer() const {
  switch (State()) {
    case dsBrowse:
    case dsBlockRead:
      return IsEmpty() ? nullptr : AsBytes(ActiveBuffer());
    case dsEdit:
    case dsInsert:
      return AsBytes(ActiveBuffer());
    case dsSetKey:
      return currentKeyBuffer_;
    case dsCalcFields:
    case dsInternalCalc:
      return AsBytes(CalcBuffer());
    case dsFilter:
      return const_cast<Byte*>(filterBuffer_);
    case dsOldValue:
      return oldValues_;
    default:
      return nullptr;
  }
}

void TABSDataSet::EngineToNative(TFieldType type, const Byte* engine, void* native) {
  if (type == ftDateTime || type == ftTimeStamp) {
    TABSTimeStamp stamp;
    std::memcpy(&stamp, engine, sizeof stamp);
    if (type == ftDateTime) {
      const double value = static_cast<double>(stamp.Date) * ABSMSecsPerDay + stamp.Time;
      std::memcpy(native, &value, sizeof value);
      return;
    }
    TSQLTimeStamp ts;
    Word year, month, day, hour, minute, second, msec;
    DecodeDateTime(ABSTimeStampToDateTime(stamp), year, month, day, hour, minute, second, msec);
    ts.Year = static_cast<SmallInt>(year);
    ts.Month = month;
    ts.Day = day;
    ts.Hour = hour;
    ts.Minute = minute;
    ts.Second = second;
    ts.Fractions = msec;
    std::memcpy(native, &ts, sizeof ts);
    return;
  }
  std::memcpy(native, engine, 4);  // dates and times: the same int32 on both sides
}

void TABSDataSet::NativeToEngine(TFieldType type, const void* native, Byte* engine) {
  if (type == ftDateTime) {
    double value;
    std::memcpy(&value, native, sizeof value);
    TABSTimeStamp stamp;
    const double days = std::floor(value / ABSMSecsPerDay);
    stamp.Date = static_cast<Integer>(days);
    stamp.Time = static_cast<Integer>(std::llround(value - days * ABSMSecsPerDay));
    std::memcpy(engine, &stamp, sizeof stamp);
  } else if (type == ftTimeStamp) {
    TSQLTimeStamp ts;
    std::memcpy(&ts, native, sizeof ts);
    const TABSTimeStamp stamp = DateTimeToABSTimeStamp(
        EncodeDateTime(static_cast<Word>(ts.Year), ts.Month, ts.Day, ts.Hour, ts.Minute, ts.Second,
                       static_cast<Word>(ts.Fractions)));
    std::memcpy(engine, &stamp, sizeof stamp);
  } else {
    std::memcpy(engine, native, 4);
  }
}

bool TABSDataSet::GetFieldData(TField* field, void* buffer) {
  Byte* record = StateBuffer();
  if (!GetActive() || record == nullptr) return false;
  if (cursor_ == nullptr) throw EABSException(10050, kNilPointer);
  if (field->IsCalculated() || field->GetFieldKind() == fkInternalCalc) {
    const Byte* slot = record + DataSize() + kRecordInfoSize + field->GetOffset();
    const bool has = slot[0] != 0;
    if (has && buffer) std::memcpy(buffer, slot + 1, static_cast<std::size_t>(field->GetDataSize()));
    return has;
  }
  const Integer fieldNo = field->GetFieldNo() - 1;
  if (fieldNo < 0) return false;
  const TABSFieldDef* def = cursor_->FieldDefs.GetFieldDef(fieldNo);
  const Integer nativeSize = field->GetDataSize();
  if (buffer == nullptr || field->IsBlob()) return cursor_->ReadFieldByNumber(fieldNo, record, nullptr);
  // The engine's layout may be wider than the native one (or narrower: a byte field is
  // read into a zeroed word), so values pass through a scratch buffer.
  const std::size_t scratchSize = static_cast<std::size_t>(std::max({def->MemorySize, nativeSize, 16}));
  std::array<Byte, 256> small{};
  std::vector<Byte> large;
  Byte* scratch = small.data();
  if (scratchSize > small.size()) {
    large.assign(scratchSize, 0);
    scratch = large.data();
  }
  if (!cursor_->ReadFieldByNumber(fieldNo, record, scratch)) return false;
  if (IsDateTimeField(field->GetDataType()))
    EngineToNative(field->GetDataType(), scratch, buffer);
  else
    std::memcpy(buffer, scratch, static_cast<std::size_t>(nativeSize));
  return true;
}

void TABSDataSet::SetFieldData(TField* field, const void* buffer) {
  if (!IsEditState(State())) throw EABSException(10007, dbtext::NotEditing);
  if (State() == dsSetKey &&
      (field->IsCalculated() || (keyFieldCount_ > 0 && !GetIsIndexField(field))))
    throw EABSException(20019, "Field %s is not in the current index", {field->GetDisplayName()});
  if (cursor_ == nullptr) throw EABSException(10051, kNilPointer);
  Byte* record = StateBuffer();
  if (record == nullptr) throw EABSException(10052, kNilPointer);
  if (field->IsCalculated() || field->GetFieldKind() == fkInternalCalc) {
    Byte* slot = record + DataSize() + kRecordInfoSize + field->GetOffset();
    slot[0] = buffer ? 1 : 0;
    if (buffer) std::memcpy(slot + 1, buffer, static_cast<std::size_t>(field->GetDataSize()));
    FieldWritten(field);
    return;
  }
  CheckFieldWrite(field, buffer);
  const Integer fieldNo = field->GetFieldNo() - 1;
  if (buffer && IsDateTimeField(field->GetDataType())) {
    Byte engine[16] = {};
    NativeToEngine(field->GetDataType(), buffer, engine);
    cursor_->WriteFieldByNumber(fieldNo, engine, record);
  } else {
    cursor_->WriteFieldByNumber(fieldNo, buffer, record);
  }
  FieldWritten(field);
}

void TABSDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
  if (field->GetDataType() != ftWideString || !toNative) return TDataSet::DataConvert(field, source, dest, toNative);
  const WideString& text = *static_cast<const WideString*>(source);
  const std::size_t size = static_cast<std::size_t>(std::max(field->GetSize(), 0));
  std::size_t count = std::min(text.size(), size);
  if (text.size() > size && count > 0) --count;
  auto* out = static_cast<char16_t*>(dest);
  std::memcpy(out, text.data(), count * sizeof(char16_t));
  out[count] = u'\0';
}

// --- BLOBs ---

std::unique_ptr<TStream> TABSDataSet::CreateBlobStream(TField* field, TBlobStreamMode mode) {
  if (mode != bmRead && readOnly_) throw EABSException(10107, "Dataset is in read only mode");
  auto stream = std::make_unique<TABSBLOBStream>(field, mode);
  if (!stream->HasEngineStream() && !refreshingForBlob_ && GetActive() && State() == dsBrowse) {
    refreshingForBlob_ = true;
    try {
      Refresh();
    } catch (...) {
      refreshingForBlob_ = false;
      throw;
    }
    refreshingForBlob_ = false;
  }
  return stream;
}

TABSStream* TABSDataSet::OpenBlobStream(TField* field, TBlobStreamMode mode) {
  if (cursor_ == nullptr) throw EABSException(10108, kNilPointer);
  if (mode != bmRead && State() != dsEdit && State() != dsInsert)
    throw EABSException(10111, "Dataset not in edit or insert mode");
  const Byte cursorMode = mode == bmWrite ? 0 : mode == bmReadWrite ? 2 : 1;
  const Integer fieldNo = field->GetFieldNo() - 1;
  Byte* record = StateBuffer();
  if (record == nullptr)
    return cursor_->OpenBlob(true, false, false, cursorMode, fieldNo);
  TCursorRecord use(cursor_, record);
  TSavedPosition keep(cursor_);
  std::memcpy(&cursor_->RecordId, record + DataSize(), kBookmarkBytes);
  cursor_->Bof = cursor_->Eof = false;
  return cursor_->OpenBlob(State() == dsInsert, State() == dsEdit, State() == dsBrowse, cursorMode, fieldNo);
}

void TABSDataSet::CloseBlob(TField* field) {
  if (cursor_ == nullptr) throw EABSException(10108, kNilPointer);
  Byte* record = StateBuffer();
  TCursorRecord use(cursor_, record ? record : cursor_->CurrentRecord);
  cursor_->CloseBlob(field->GetFieldNo() - 1);
}

// --- values for the SQL engine ---

void TABSDataSet::GetFieldValue(TABSVariant& value, Integer fieldNo, bool visible) {
  if (cursor_ == nullptr) throw EABSException(10315, kNilPointer);
  const TABSFieldDefs& defs = visible ? cursor_->FieldDefs : cursor_->TableFieldDefs;
  const TABSFieldDef* def = defs.GetFieldDef(fieldNo);
  if (!IsBlobDataType(def->BaseType)) {
    TCursorRecord use(cursor_, StateBuffer() ? StateBuffer() : cursor_->CurrentRecord);
    cursor_->GetFieldValue(value, fieldNo, !visible);
    return;
  }
  TField* field = FieldByNumber(visible ? fieldNo + 1 : def->FieldNo + 1);
  if (field == nullptr) throw EABSException(10317, "Cannot find field %s", {def->Name});
  TABSBLOBStream stream(field, bmRead);
  const Int64 size = stream.GetSize();
  if (size <= 0) {
    value.SetNull(def->BaseType);
    return;
  }
  std::vector<Byte> bytes(static_cast<std::size_t>(size));
  stream.Read(bytes.data(), static_cast<Integer>(size));
  value.SetData(bytes.data(), static_cast<Integer>(size), def->BaseType);
}

void TABSDataSet::SetFieldValue(TABSVariant& value, Integer fieldNo, bool visible) {
  if (cursor_ == nullptr) throw EABSException(10316, kNilPointer);
  const TABSFieldDefs& defs = visible ? cursor_->FieldDefs : cursor_->TableFieldDefs;
  const TABSFieldDef* def = defs.GetFieldDef(fieldNo);
  if (!IsBlobDataType(def->BaseType) || value.IsNull()) {
    Byte* record = StateBuffer();
    cursor_->SetFieldValue(value, fieldNo, record ? record : cursor_->CurrentRecord, !visible);
    return;
  }
  TField* field = FieldByNumber(visible ? fieldNo + 1 : def->FieldNo + 1);
  if (field == nullptr) throw EABSException(10318, "Cannot find field %s", {def->Name});
  TABSBLOBStream stream(field, bmWrite);
  stream.Write(value.GetDataBuffer(), value.GetDataSize());
}

void TABSDataSet::CopyFieldValue(Integer fieldNo, bool visible, TABSDataSet* dest, Integer destFieldNo) {
  if (cursor_ == nullptr) throw EABSException(10500, kNilPointer);
  if (dest == nullptr) throw EABSException(10503, kNilPointer);
  if (dest->cursor_ == nullptr) throw EABSException(10504, kNilPointer);
  Byte* source = StateBuffer();
  Byte* target = dest->StateBuffer();
  TCursorRecord useSource(cursor_, source ? source : cursor_->CurrentRecord);
  TCursorRecord useTarget(dest->cursor_, target ? target : dest->cursor_->CurrentRecord);
  cursor_->CopyField(fieldNo, !visible, dest->cursor_, destFieldNo);
}

void TABSDataSet::SetCursorCondition(TABSExpression* expression, bool option1, bool option2) {
  if (cursor_ == nullptr) throw EABSException(10300, kNilPointer);
  cursor_->SetFilterExpression(expression, option1, option2);
}

void TABSDataSet::SetProjection(const TStrings& fieldNames, const TStrings& aliasNames) {
  if (cursor_ == nullptr) throw EABSException(10320, kNilPointer);
  TABSCursor* cursor = cursor_;
  cursor->SetProjection(fieldNames, aliasNames);
  cursor->KeepVisibleFields = true;
  // The dataset reopens on the same cursor, which closing must not free.
  externalCursor_ = cursor;
  Close();
  externalCursor_ = cursor;
  try {
    Open();
  } catch (...) {
    if (!GetActive()) {
      externalCursor_ = nullptr;
      delete cursor;
    }
    throw;
  }
  externalCursor_ = nullptr;
}

// --- filters ---

void TABSDataSet::ActivateFilters() {
  if (cursor_ == nullptr) throw EABSException(10269, kNilPointer);
  if (!GetFilter().empty())
    cursor_->SetFilter(GetFilter(), (GetFilterOptions() & foCaseInsensitive) != 0,
                       (GetFilterOptions() & foNoPartialCompare) == 0);
  else
    cursor_->ClearFilter();
  if (GetOnFilterRecord())
    cursor_->FilterCallback = [this](TObject*, const Byte* record, TObject*) { return RecordFilter(record); };
  else
    cursor_->FilterCallback = nullptr;
  cursor_->InvalidateRecordBitmap();
}

void TABSDataSet::DeactivateFilters() {
  if (cursor_ == nullptr) throw EABSException(10270, kNilPointer);
  cursor_->ClearFilter();
  cursor_->FilterCallback = nullptr;
  cursor_->InvalidateRecordBitmap();
}

bool TABSDataSet::RecordFilter(const Byte* record) {
  if (!GetFiltered() || !GetOnFilterRecord()) return true;
  const Byte* savedBuffer = filterBuffer_;
  filterBuffer_ = record;
  const TDataSetState saved = SetTempState(dsFilter);
  bool accept = true;
  try {
    GetOnFilterRecord()(this, accept);
  } catch (...) {
    InternalHandleException();
  }
  RestoreState(saved);
  filterBuffer_ = savedBuffer;
  return accept;
}

void TABSDataSet::SetFiltered(bool value) {
  if (!GetActive()) {
    TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  if (cursor_ == nullptr) throw EABSException(10267, kNilPointer);
  if (value != GetFiltered()) {
    value ? ActivateFilters() : DeactivateFilters();
    TDataSet::SetFiltered(value);
  }
  if (value)
    First();
  else
    Refresh();
}

void TABSDataSet::SetFilterText(const AnsiString& value) { FilterData(value, GetFilterOptions()); }

void TABSDataSet::SetFilterOptions(TFilterOptions value) { FilterData(GetFilter(), value); }

void TABSDataSet::FilterData(const AnsiString& text, TFilterOptions options) {
  if (GetActive()) {
    CheckBrowseMode();
    if (cursor_ == nullptr) throw EABSException(10266, kNilPointer);
  }
  const AnsiString oldText = GetFilter();
  const TFilterOptions oldOptions = GetFilterOptions();
  TDataSet::SetFilterText(text);
  TDataSet::SetFilterOptions(options);
  if (!GetActive() || !GetFiltered()) return;
  try {
    ActivateFilters();
  } catch (...) {
    // A filter that does not parse leaves the one before in force.
    TDataSet::SetFilterText(oldText);
    TDataSet::SetFilterOptions(oldOptions);
    ActivateFilters();
    throw;
  }
  First();
}

void TABSDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) {
  if (!GetActive()) {
    TDataSet::SetOnFilterRecord(value);
    return;
  }
  if (cursor_ == nullptr) throw EABSException(10275, kNilPointer);
  CheckBrowseMode();
  const bool had = static_cast<bool>(GetOnFilterRecord());
  TDataSet::SetOnFilterRecord(value);
  if (had != static_cast<bool>(value)) GetFiltered() ? ActivateFilters() : DeactivateFilters();
  if (GetFiltered()) First();
}

// --- searching ---

bool TABSDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  if (cursor_ == nullptr) throw EABSException(10268, kNilPointer);
  UpdateCursorPos();
  CursorPosChanged();
  const bool filtered = GetFiltered();
  bool found = false;
  TRecordBuffer buffer = AllocRecordBuffer();
  try {
    if (!filtered) {
      // The filter applies for this search only.
      TDataSet::SetFiltered(true);
      ActivateFilters();
    }
    if (goForward) {
      if (restart) InternalFirst();
      found = GetRecord(buffer, gmNext, false) == grOK;
    } else {
      if (restart) InternalLast();
      found = GetRecord(buffer, gmPrior, false) == grOK;
    }
  } catch (...) {
    FreeRecordBuffer(buffer);
    if (!filtered) {
      TDataSet::SetFiltered(false);
      DeactivateFilters();
    }
    throw;
  }
  FreeRecordBuffer(buffer);
  if (!filtered) {
    TDataSet::SetFiltered(false);
    DeactivateFilters();
  }
  if (found) {
    Resync(rmExact | rmCenter);
    SetFound(true);
    DoAfterScroll();
  }
  return found;
}

bool TABSDataSet::LocateRecord(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  if (cursor_ == nullptr) throw EABSException(10271, "Cannot perform LOCATE on a closed dataset");
  CheckBrowseMode();
  CursorPosChanged();
  TStringList names;
  SplitFieldList(names, keyFields);
  std::vector<Variant> values;
  if (VarIsArray(keyValues))
    for (Integer i = VarArrayLowBound(keyValues, 1); i <= VarArrayHighBound(keyValues, 1); ++i)
      values.push_back(keyValues[i]);
  else
    values.push_back(keyValues);
  Byte* temp = AsBytes(TempBuffer());
  filterBuffer_ = temp;
  const TDataSetState saved = SetTempState(dsFilter);
  bool found = false;
  try {
    TCursorRecord use(cursor_, temp);
    found = cursor_->Locate(names, values, (options & loCaseInsensitive) != 0, (options & loPartialKey) != 0);
    if (found) {
      std::memcpy(temp + DataSize(), &cursor_->RecordId, kBookmarkBytes);
      temp[DataSize() + kBookmarkBytes] = bfCurrent;
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return found;
}

bool TABSDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  DoBeforeScroll();
  const bool found = LocateRecord(keyFields, keyValues, options);
  if (found) {
    Resync(rmExact | rmCenter);
    DoAfterScroll();
  }
  return found;
}

Variant TABSDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) {
  Variant result = Null();
  if (!LocateRecord(keyFields, keyValues, 0)) return result;
  Byte* temp = AsBytes(TempBuffer());
  ClearCalcFields(TempBuffer());
  GetCalcFields(TempBuffer());
  // The values are read from the found record, left in the spare buffer.
  const Byte* savedBuffer = filterBuffer_;
  filterBuffer_ = temp;
  const TDataSetState saved = SetTempState(dsFilter);
  try {
    result = GetFieldValues(resultFields);
  } catch (...) {
    RestoreState(saved);
    filterBuffer_ = savedBuffer;
    throw;
  }
  RestoreState(saved);
  filterBuffer_ = savedBuffer;
  return result;
}

// --- provider support ---

void TABSDataSet::PSStartTransaction() {
  SetDBFlag(dbfProvider, true);
  try {
    database_->StartTransaction();
  } catch (...) {
    SetDBFlag(dbfProvider, false);
    throw;
  }
}

void TABSDataSet::PSEndTransaction(bool commit) {
  try {
    if (commit)
      database_->Commit(true);
    else
      database_->Rollback();
  } catch (...) {
    SetDBFlag(dbfProvider, false);
    throw;
  }
  SetDBFlag(dbfProvider, false);
}

bool TABSDataSet::PSInTransaction() { return cursor_ && cursor_->Session && cursor_->Session->InTransaction; }

void TABSDataSet::PSReset() {
  TDataSet::PSReset();
  if (GetActive()) {
    Close();
    Open();
  }
}

bool TABSDataSet::PSUpdateRecord(TUpdateKind kind, TDataSet* delta) {
  if (!OnUpdateRecord) return false;
  TUpdateAction action = uaFail;
  OnUpdateRecord(delta, kind, action);
  return action == uaApplied;
}

// --- record copying ---

namespace {

// The destination field for a source field: through the restructure definitions' field
// identities when asked and both are tables, else by name.
TField* DestinationField(TDataSet* source, TDataSet* dest, TField* sourceField, bool matchByDefinition) {
  auto* from = dynamic_cast<TABSDataSet*>(source);
  auto* to = dynamic_cast<TABSDataSet*>(dest);
  if (matchByDefinition && from && to) {
    const TABSAdvFieldDef* adv = from->AdvFieldDefs().FindByName(sourceField->GetFieldName());
    if (adv)
      for (Integer i = 0; i < from->RestructureFieldDefs().Count(); ++i)
        if (from->RestructureFieldDefs().Items(i)->ObjectId == adv->ObjectId && adv->ObjectId != -1) {
          if (TField* field = dest->FindField(from->RestructureFieldDefs().Items(i)->Name)) return field;
          break;
        }
  }
  return dest->FindField(sourceField->GetFieldName());
}

void CopyOneValue(TField* from, TField* to) {
  if (from->IsNull()) {
    to->Clear();
    return;
  }
  if (from->IsBlob() || to->IsBlob()) {
    TDataSet* source = from->GetDataSet();
    TDataSet* dest = to->GetDataSet();
    std::unique_ptr<TStream> in = source->CreateBlobStream(from, bmRead);
    std::unique_ptr<TStream> out = dest->CreateBlobStream(to, bmWrite);
    std::vector<char> chunk(65536);
    for (;;) {
      const Integer n = in->Read(chunk.data(), static_cast<Integer>(chunk.size()));
      if (n <= 0) break;
      out->Write(chunk.data(), n);
    }
    return;
  }
  to->SetAsVariant(from->GetAsVariant());
}

AnsiString NamingTableName(TDataSet* namingTable) {
  auto* table = dynamic_cast<TABSDataSet*>(namingTable);
  return table ? table->MessageTableName() : AnsiString("unknown");
}

}  // namespace

bool CopyDataSetRecords(TDataSet* namingTable, TDataSet* source, TDataSet* dest, Integer progressMax,
                        Integer progressMin, const TABSProgressEvent& progress, bool matchByDefinition,
                        bool ignoreErrors, bool& cont, AnsiString& log) {
  bool result = true;
  const AnsiString tableName = NamingTableName(namingTable);
  source->CheckBrowseMode();
  Int64 recordNo = 1;
  const Integer total = source->GetRecordCount();
  const Integer span = progressMax - progressMin;
  const Integer step = span == 0 ? 1 : total / span + 1;
  const Integer every = std::min(step, 30);
  source->Refresh();
  TBookmark bookmark = source->GetBookmark();
  source->DisableControls();
  try {
    source->First();
    while (!source->Eof()) {
      dest->Insert();
      try {
        TFieldDefs* defs = source->FieldDefs();
        const bool byPosition = source->FieldCount() == defs->Count();
        for (Integer i = 0; i < defs->Count(); ++i) {
          TField* from = byPosition ? source->Fields()->Fields(i) : source->FindField(defs->Items(i)->GetName());
          if (from == nullptr) {
            const AnsiString message =
                Format("Data type of field '%s' of table \"%s\" is not supported", {defs->Items(i)->GetName(), tableName});
            log += message + "\r\n";
            result = false;
            if (!ignoreErrors) throw EABSException(10499, message);
            continue;
          }
          TField* to = DestinationField(source, dest, from, matchByDefinition);
          if (to == nullptr) continue;
          try {
            CopyOneValue(from, to);
          } catch (const std::exception& e) {
            log += "Error copying table \"" + tableName + "\"" +
                   Format(". Record #%d, field '%s' was copied with Null value due to error: %s\r\n",
                          {recordNo, from->GetFieldName(), AnsiString(e.what())});
            result = false;
            to->Clear();
            if (!ignoreErrors) throw;
          }
        }
        dest->Post();
      } catch (const std::exception& e) {
        log += "Error copying table \"" + tableName + "\"" +
               Format(". Record #%d was not imported due to error: %s\r\n", {recordNo, AnsiString(e.what())}) + "\r\n";
        dest->Cancel();
        result = false;
        if (!ignoreErrors) throw;
      }
      ++recordNo;
      source->Next();
      if (progress && total > 0 && (recordNo - 2) % every == 0) {
        const Integer percent =
            progressMin + static_cast<Integer>(std::lround(static_cast<double>(recordNo - 1) * span / total));
        progress(source, percent, cont);
        if (!cont) {
          log += "Terminated by User.\r\n";
          result = false;
          break;
        }
      }
    }
  } catch (...) {
    try {
      if (bookmark && source->BookmarkValid(bookmark)) source->GotoBookmark(bookmark);
    } catch (...) {
    }
    source->FreeBookmark(bookmark);
    source->EnableControls();
    throw;
  }
  if (bookmark && source->BookmarkValid(bookmark)) source->GotoBookmark(bookmark);
  source->FreeBookmark(bookmark);
  source->EnableControls();
  return result;
}
