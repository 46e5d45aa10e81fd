#include "dbengine/sql/abs_data_set.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/data_set_internals.h"
#include "dbengine/sql/definition_conversions.h"
#include "dbengine/sql/engine_error.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/sql/session_list.h"
#include "dbengine/storage/cursor.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/strings.h"

using namespace absdataset;

namespace {

// The refusal of a change to a read-only dataset.
constexpr const char* kReadOnlyMode = "Dataset is in read only mode";

}  // namespace

TABSDataSet::TABSDataSet(TComponent* owner) : TDataSet(owner), indexDefs_(std::make_unique<TIndexDefs>(this, this)) {
  if (owner && (owner->ComponentState() & csDesigning)) DesignTimeMode = 1;
  TABSSession::TakeOwnersAutoSessionName(this);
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

// Allowed while open: the cursor keeps its own read-only state, and an edit under way when
// this is turned on can no longer be posted (10032) but can still be cancelled.
void TABSDataSet::SetReadOnly(bool value) { readOnly_ = value; }

bool TABSDataSet::IsDistinct() const { return cursor_ != nullptr && cursor_->IsDistinct(); }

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
  plainFields_.clear();
  if (cursor_ && cursorRecord_) cursor_->FreeRecordBuffer(cursorRecord_);
  cursorRecord_ = nullptr;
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
  plainFields_.clear();
  try {
    TDataSet::OpenCursor(infoQuery);
  } catch (...) {
    // Whoever asked (an open, or a look at the definitions) finds nothing attached.
    try {
      if (!infoQuery) TDataSet::CloseCursor();
    } catch (...) {
      // The handle goes below whatever the buffers say.
    }
    DestroyHandle();
    try {
      SetDBFlag(dbfOpened, false);
    } catch (...) {
      // The first failure is the one to report.
    }
    throw;
  }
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
  // An open dataset's record sizes are fixed: its structure is read once, at open. Read again,
  // the cursor's buffer size would fall back to the bare record while the buffers in use (and
  // every one allocated later) must still hold the calculated fields after it.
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
  const bool calculating = State() == dsCalcFields;
  TRecordBuffer buffer = calculating ? CalcBuffer() : ActiveBuffer();
  // An empty dataset's active buffer holds no record; the calculation buffer always holds the
  // record being read, also the first one, read before the dataset counts any.
  if (buffer == nullptr || (!calculating && IsEmpty())) return -1;
  TSavedPosition keep(cursor_);
  std::memcpy(&cursor_->RecordId, buffer + DataSize(), kBookmarkBytes);
  cursor_->Bof = cursor_->Eof = false;
  return static_cast<Integer>(cursor_->GetRecNo());
}

void TABSDataSet::SetRecNo(Integer value) {
  // A pending edit is settled first, as every other move does: the resync below refills the
  // buffers, and an edit left open would then be posted onto whatever record they show.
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
  // Bookmarks outlive the cursor they came from: compared after a close there is nothing to
  // ask, and handing them to a cursor that is gone would crash.
  if (cursor_ == nullptr) throw EABSException(10044, kNilPointer);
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
  if (readOnly_) throw EABSException(10032, kReadOnlyMode);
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
  // No state check: the dataset layer hands the filled buffer over in the browse state, so
  // requiring the insert state would refuse every AppendRecord and InsertRecord.
  if (!GetActive()) throw EABSException(10075, "Dataset is not opened");
  if (readOnly_) throw EABSException(10077, kReadOnlyMode);
  if (cursor_ == nullptr) throw EABSException(10078, kNilPointer);
  TCursorRecord use(cursor_, AsBytes(buffer));
  cursor_->PostRecord(true);
  CheckEngineResult(cursor_->LastResult, cursor_->LastErrorText);
}

void TABSDataSet::InternalDelete() {
  if (!GetActive()) throw EABSException(10068, "Dataset is not opened");
  if (readOnly_) throw EABSException(10069, kReadOnlyMode);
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

AnsiString TABSDataSet::ReadOnlyText() const { return readOnly_ ? kReadOnlyMode : TDataSet::ReadOnlyText(); }

bool TABSDataSet::GetIsIndexField(TField* field) const {
  for (Integer n : keyFieldNumbers_)
    if (n == field->GetFieldNo()) return true;
  return false;
}
