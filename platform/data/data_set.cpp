#include "platform/data/data_set.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/classes/stream.h"
#include "platform/data/data_source.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/strings.h"

namespace {

// Offset of day 0 of TDateTime (1899-12-30) from 0001-01-01, the epoch of native dates.
constexpr Integer kDateDelta = 693594;
constexpr double kMSecsPerDay = 86400000.0;

// Splits a ";"-separated name list.
std::vector<AnsiString> SplitNames(const AnsiString& names) {
  std::vector<AnsiString> list;
  size_t start = 0;
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == AnsiString::npos) end = names.size();
    AnsiString name = Trim(std::string_view(names).substr(start, end - start));
    if (!name.empty()) list.push_back(std::move(name));
    start = end + 1;
  }
  return list;
}

}  // namespace

TDataSet::TDataSet(TComponent* owner)
    : TComponent(owner),
      fields_(std::make_unique<TFields>(this)),
      fieldDefs_(std::make_unique<TFieldDefs>(this, this)) {}

TDataSet::~TDataSet() {
  // Descendants close themselves (their virtuals are gone here); what is left is ours.
  Destroying();
  while (!dataSources_.empty()) dataSources_.back()->SetDataSet(nullptr);
  if (defaultFields_) DestroyFields();
  // Fields owned elsewhere outlive us; they must not reach back.
  while (fields_->Count() > 0) fields_->Fields(fields_->Count() - 1)->SetDataSet(nullptr);
}

// --- opening and closing ---

void TDataSet::CheckActive() const {
  if (state_ == dsInactive) DatabaseError(dbtext::DataSetClosed, const_cast<TDataSet*>(this));
}

void TDataSet::CheckInactive() const {
  if (GetActive()) DatabaseError(dbtext::DataSetOpen, const_cast<TDataSet*>(this));
}

void TDataSet::SetActive(bool value) {
  if (ComponentState() & csReading) {
    streamedActive_ = value;
    return;
  }
  if (value == GetActive()) return;
  if (value) {
    Fire(BeforeOpen);
    SetState(dsOpening);
    try {
      OpenCursor(false);
    } catch (...) {
      FailedOpen();
      throw;
    }
    SetState(dsBrowse);
    Fire(AfterOpen);
    if (!IsEmpty()) DoAfterScroll();
  } else {
    DataEvent(deDataSetClosing, 0);
    if (!(ComponentState() & csDestroying)) Fire(BeforeClose);
    SetState(dsInactive);
    CloseCursor();
    if (!(ComponentState() & csDestroying)) Fire(AfterClose);
  }
}

void TDataSet::FailedOpen() {
  // Whatever the failed open built is taken down, so the dataset is closed and clean.
  try {
    if (IsCursorOpen()) {
      CloseCursor();
    } else {
      SetBufListSize(0);
      BindFields(false);
    }
  } catch (...) {
  }
  if (defaultFields_) DestroyFields();
  defaultFields_ = false;
  state_ = dsInactive;
  DataEvent(deUpdateState, 0);
}

void TDataSet::OpenCursor(bool infoQuery) {
  if (infoQuery) {
    InternalInitFieldDefs();
    return;
  }
  DoInternalOpen();
}

void TDataSet::DoInternalOpen() {
  defaultFields_ = fields_->Count() == 0;
  InternalOpen();
  UpdateBufferCount();
  bof_ = true;
}

void TDataSet::CloseCursor() {
  SetBufListSize(0);
  bufferCount_ = 0;
  InternalClose();
  ClearBuffers();
}

void TDataSet::InitFieldDefs() {
  if (IsCursorOpen()) {
    InternalInitFieldDefs();
    return;
  }
  // The definitions are read through a cursor opened for the occasion; left open, it
  // would be taken as the result of the next Open, however stale by then.
  OpenCursor(true);
  CloseCursor();
}

void TDataSet::Loaded() {
  TComponent::Loaded();
  if (streamedActive_) {
    streamedActive_ = false;
    SetActive(true);
  }
}

void TDataSet::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove)
    for (TField* field : *fields_)
      if (field->GetLookupDataSet() == component) field->SetLookupDataSet(nullptr);
}

void TDataSet::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TField* field : *fields_)
    if (field->Owner() == root) proc(field);
}

void TDataSet::DefineProperties(TFiler& filer) { TComponent::DefineProperties(filer); }

// --- fields ---

void TDataSet::CreateFields() {
  for (Integer i = 0; i < fieldDefs_->Count(); ++i) {
    TFieldDef* def = fieldDefs_->Items(i);
    if (def->GetDataType() != ftUnknown && !(def->GetAttributes() & faHiddenCol) && !FindField(def->GetName()))
      def->CreateField(this);
  }
}

void TDataSet::DestroyFields() { fields_->Clear(); }

void TDataSet::BindFields(bool binding) {
  calcFieldsSize_ = 0;
  internalCalcFields_ = false;
  for (TField* field : *fields_) {
    if (binding) {
      if (field->IsCalculated()) {
        field->SetFieldNo(-1);
        field->SetOffset(calcFieldsSize_);
        calcFieldsSize_ += field->GetDataSize() + 1;
      } else {
        TFieldDef* def = fieldDefs_->Find(field->GetFieldName());
        field->SetFieldNo(def->GetFieldNo());
        bool compatible = def->GetDataType() == field->GetDataType() ||
                          (def->GetDataType() == ftFixedChar && field->GetDataType() == ftString) ||
                          (def->GetDataType() == ftAutoInc && field->GetDataType() == ftInteger);
        if (!compatible)
          DatabaseErrorFmt(dbtext::FieldTypeMismatch,
                           {field->GetDisplayName(), FieldTypeName(field->GetDataType()),
                            FieldTypeName(def->GetDataType())},
                           this);
        if (field->GetFieldKind() == fkInternalCalc) internalCalcFields_ = true;
      }
    }
    field->Bind(binding);
  }
}

std::vector<TField*> TDataSet::GetFieldList(const AnsiString& fieldNames) const {
  std::vector<TField*> list;
  for (const AnsiString& name : SplitNames(fieldNames)) list.push_back(FieldByName(name));
  return list;
}

Variant TDataSet::GetFieldValues(const AnsiString& fieldNames) const {
  std::vector<TField*> list = GetFieldList(fieldNames);
  if (list.size() == 1) return list[0]->GetValue();
  Variant values = VarArrayCreate(0, static_cast<Integer>(list.size()) - 1, varVariant);
  for (size_t i = 0; i < list.size(); ++i) values.PutElement(static_cast<Integer>(i), list[i]->GetValue());
  return values;
}

void TDataSet::SetFieldValues(const AnsiString& fieldNames, const Variant& values) {
  std::vector<TField*> list = GetFieldList(fieldNames);
  if (list.size() == 1 && !VarIsArray(values)) return list[0]->SetValue(values);
  for (size_t i = 0; i < list.size(); ++i)
    list[i]->SetValue(values[VarArrayLowBound(values, 1) + static_cast<Integer>(i)]);
}

void TDataSet::SetFields(const std::vector<Variant>& values) {
  if (values.size() > static_cast<size_t>(FieldCount())) DatabaseError(dbtext::FieldIndexError, this);
  for (size_t i = 0; i < values.size(); ++i)
    if (!VarIsEmpty(values[i])) fields_->Fields(static_cast<Integer>(i))->SetValue(values[i]);
}

void TDataSet::GetCalcFields(TRecordBuffer buffer) {
  if (calcFieldsSize_ == 0 && !internalCalcFields_) return;
  TDataSetState saved = SetTempState(dsCalcFields);
  try {
    calcBuffer_ = buffer;
    CalculateFields(buffer);
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
}

void TDataSet::CalculateFields(TRecordBuffer buffer) {
  calcBuffer_ = buffer;
  for (TField* field : *fields_)
    if (field->GetFieldKind() == fkLookup) CalcLookupValue(field);
  Fire(OnCalcFields);
}

void TDataSet::CalcLookupValue(TField* field) {
  TDataSet* lookup = field->GetLookupDataSet();
  if (!lookup || !lookup->GetActive()) return;
  // Key fields emptied while the data set is open name no record: the value stays null
  // rather than failing every record read.
  if (field->KeyFields.empty()) return;
  Variant keys = GetFieldValues(field->KeyFields);
  Variant value = field->GetLookupCache()
                      ? field->LookupCachedValue(keys)
                      : lookup->Lookup(field->LookupKeyFields, keys, field->LookupResultField);
  field->SetValue(value);
}

void TDataSet::UpdateCalcFields() {
  if (state_ != dsSetKey && (calcFieldsSize_ > 0 || internalCalcFields_) && AutoCalcFields)
    GetCalcFields(ActiveBuffer());
}

void TDataSet::CheckRequiredFields() {
  for (TField* field : *fields_)
    if (field->GetRequired() && !field->GetReadOnly() && field->GetFieldKind() == fkData && field->IsNull()) {
      field->FocusControl();
      DatabaseErrorFmt(dbtext::FieldRequired, {field->GetDisplayName()});
    }
}

// --- field data ---

namespace {

// A native value's bytes: on the stack when small (dates, numbers), else on the heap.
class NativeBuffer {
 public:
  explicit NativeBuffer(Integer size) {
    if (static_cast<size_t>(size) > sizeof local_) large_.resize(static_cast<size_t>(size));
  }
  void* Data() { return large_.empty() ? static_cast<void*>(local_) : large_.data(); }

 private:
  alignas(8) char local_[64] = {};
  std::vector<char> large_;
};

}  // namespace

bool TDataSet::GetFieldDataConverted(TField* field, void* buffer) {
  NativeBuffer native(field->GetDataSize());
  bool hasValue = GetFieldData(field, native.Data());
  if (hasValue && buffer) DataConvert(field, native.Data(), buffer, false);
  return hasValue;
}

void TDataSet::SetFieldDataConverted(TField* field, const void* buffer) {
  NativeBuffer native(field->GetDataSize());
  DataConvert(field, buffer, native.Data(), true);
  SetFieldData(field, native.Data());
}

void TDataSet::DataConvert(TField* field, const void* source, void* dest, bool toNative) {
  switch (field->GetDataType()) {
    case ftDate:
    case ftTime:
      if (toNative) {
        TDateTime value;
        std::memcpy(&value, source, sizeof value);
        Integer native = field->GetDataType() == ftDate
                             ? static_cast<Integer>(static_cast<Int64>(value)) + kDateDelta
                             : static_cast<Integer>(std::llround(std::fabs(value - static_cast<Int64>(value)) * kMSecsPerDay));
        std::memcpy(dest, &native, sizeof native);
      } else {
        Integer native;
        std::memcpy(&native, source, sizeof native);
        TDateTime value = field->GetDataType() == ftDate ? native - kDateDelta : native / kMSecsPerDay;
        std::memcpy(dest, &value, sizeof value);
      }
      return;
    case ftDateTime: {
      double value;
      std::memcpy(&value, source, sizeof value);
      if (toNative) {
        // The time of day counts forwards from midnight even before 1899-12-30.
        double day = static_cast<double>(static_cast<Int64>(value));
        double time = std::fabs(value - day);
        value = std::round((day + kDateDelta) * kMSecsPerDay + time * kMSecsPerDay);
      } else {
        double days = std::floor(value / kMSecsPerDay);
        double time = (value - days * kMSecsPerDay) / kMSecsPerDay;
        days -= kDateDelta;
        value = days >= 0 ? days + time : days - time;
      }
      std::memcpy(dest, &value, sizeof value);
      return;
    }
    case ftWideString:
      if (toNative) {
        const WideString& text = *static_cast<const WideString*>(source);
        // At most Size characters fit with the terminator: the last one gives way to it.
        size_t count = std::min(text.size(), static_cast<size_t>(std::max(field->GetSize(), 0)));
        auto* out = static_cast<char16_t*>(dest);
        std::memcpy(out, text.data(), count * sizeof(char16_t));
        out[count] = 0;
      } else {
        const auto* in = static_cast<const char16_t*>(source);
        *static_cast<WideString*>(dest) = WideString(in);
      }
      return;
    default:
      std::memcpy(dest, source, static_cast<size_t>(field->GetDataSize()));
      return;
  }
}

std::unique_ptr<TStream> TDataSet::CreateBlobStream(TField* field, TBlobStreamMode) {
  DatabaseErrorFmt(dbtext::FieldAccessError, {field->GetDisplayName(), "Blob"}, this);
}

AnsiString TDataSet::ReadBlobBytes(TField* field) {
  std::unique_ptr<TStream> stream = CreateBlobStream(field, bmRead);
  AnsiString bytes(static_cast<size_t>(stream->GetSize()), '\0');
  stream->SetPosition(0);
  if (!bytes.empty()) stream->ReadBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  return bytes;
}

// --- editing ---

AnsiString TDataSet::ReadOnlyText() const { return dbtext::DataSetReadOnly; }

void TDataSet::CheckCanModify() const {
  if (!GetCanModify()) DatabaseError(dbtext::DataSetReadOnly, const_cast<TDataSet*>(this));
}

void TDataSet::CheckBrowseMode() {
  CheckActive();
  DataEvent(deCheckBrowseMode, 0);
  switch (state_) {
    case dsEdit:
    case dsInsert:
      UpdateRecord();
      if (modified_) Post();
      else Cancel();
      break;
    case dsSetKey:
      Post();
      break;
    default:
      break;
  }
}

void TDataSet::UpdateRecord() {
  if (state_ != dsEdit && state_ != dsInsert && state_ != dsSetKey) DatabaseError(dbtext::NotEditing, this);
  DataEvent(deUpdateRecord, 0);
}

void TDataSet::CheckOperation(void (TDataSet::*operation)(), const TDataSetErrorEvent& errorEvent) {
  for (;;) {
    try {
      UpdateCursorPos();
      (this->*operation)();
      return;
    } catch (EDatabaseError& e) {
      TDataAction action = daFail;
      if (errorEvent) errorEvent(this, e, action);
      if (action == daFail) throw;
      if (action == daAbort) Abort();
    }
  }
}

void TDataSet::Edit() {
  if (state_ == dsEdit || state_ == dsInsert) return;
  if (recordCount_ == 0) return Insert();
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeEdit);
  CheckOperation(&TDataSet::InternalEdit, OnEditError);
  GetCalcFields(ActiveBuffer());
  SetState(dsEdit);
  DataEvent(deRecordChange, 0);
  Fire(AfterEdit);
}

void TDataSet::BeginInsertAppend() {
  CheckBrowseMode();
  CheckCanModify();
  Fire(BeforeInsert);
  DoBeforeScroll();
}

void TDataSet::EndInsertAppend() {
  SetState(dsInsert);
  try {
    DoOnNewRecord();
  } catch (...) {
    UpdateCursorPos();
    SetState(dsBrowse);
    Resync(0);
    throw;
  }
  modified_ = false;
  DataEvent(deDataSetChange, 0);
  Fire(AfterInsert);
  DoAfterScroll();
}

void TDataSet::Insert() {
  BeginInsertAppend();
  TBookmarkStr current = GetBookmarkStr();
  MoveBuffer(recordCount_, activeRecord_);
  TRecordBuffer buffer = ActiveBuffer();
  InitRecord(buffer);
  if (recordCount_ == 0) SetBookmarkFlag(buffer, bfBOF);
  else SetBookmarkData(buffer, current.data());
  if (recordCount_ < bufferCount_) ++recordCount_;
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::Append() {
  BeginInsertAppend();
  ClearBuffers();
  TRecordBuffer buffer = buffers_[0];
  InitRecord(buffer);
  SetBookmarkFlag(buffer, bfEOF);
  recordCount_ = 1;
  bof_ = false;
  GetPriorRecords();
  InternalInsert();
  EndInsertAppend();
}

void TDataSet::InitRecord(TRecordBuffer buffer) {
  InternalInitRecord(buffer);
  ClearCalcFields(buffer);
  SetBookmarkFlag(buffer, bfInserted);
}

void TDataSet::DoOnNewRecord() { Fire(OnNewRecord); }

void TDataSet::InternalPost() { CheckRequiredFields(); }

void TDataSet::Post() {
  UpdateRecord();
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforePost);
  CheckOperation(&TDataSet::InternalPost, OnPostError);
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterPost);
}

void TDataSet::Cancel() {
  if (state_ != dsEdit && state_ != dsInsert) return;
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeCancel);
  bool scrolls = state_ == dsInsert;
  if (scrolls) DoBeforeScroll();
  UpdateCursorPos();
  InternalCancel();
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterCancel);
  if (scrolls) DoAfterScroll();
}

void TDataSet::Delete() {
  CheckActive();
  if (state_ == dsInsert || state_ == dsSetKey) return Cancel();
  if (recordCount_ == 0) DatabaseError(dbtext::DataSetEmpty, this);
  DataEvent(deCheckBrowseMode, 0);
  Fire(BeforeDelete);
  DoBeforeScroll();
  CheckOperation(&TDataSet::InternalDelete, OnDeleteError);
  SetState(dsBrowse);
  Resync(0);
  Fire(AfterDelete);
  DoAfterScroll();
}

void TDataSet::AddRecord(const std::vector<Variant>& values, bool append) {
  BeginInsertAppend();
  if (!append) UpdateCursorPos();
  DisableControls();
  try {
    MoveBuffer(recordCount_, activeRecord_);
    InitRecord(ActiveBuffer());
    // The values go into the buffer as into a record being inserted.
    state_ = dsInsert;
    try {
      SetFields(values);
    } catch (...) {
      state_ = dsBrowse;
      throw;
    }
    state_ = dsBrowse;
    InternalAddRecord(ActiveBuffer(), append);
  } catch (...) {
    Resync(0);
    EnableControls();
    throw;
  }
  modified_ = false;
  Resync(0);
  EnableControls();
  DoAfterScroll();
}

void TDataSet::Refresh() {
  Fire(BeforeRefresh);
  CheckBrowseMode();
  UpdateCursorPos();
  try {
    InternalRefresh();
  } catch (...) {
    Resync(0);
    throw;
  }
  Resync(0);
  Fire(AfterRefresh);
}

namespace {

TDataExceptionHandler& ExceptionHandler() {
  static TDataExceptionHandler handler;
  return handler;
}

}  // namespace

void SetDataExceptionHandler(TDataExceptionHandler handler) { ExceptionHandler() = std::move(handler); }

void TDataSet::InternalHandleException() {
  if (ExceptionHandler()) ExceptionHandler()(this);
}

void TDataSet::CheckFieldWrite(TField* field, const void* buffer) {
  if (!IsEditState(state_)) DatabaseError(dbtext::NotEditing, this);
  if (field->GetReadOnly() && state_ != dsSetKey && state_ != dsFilter && state_ != dsCalcFields &&
      state_ != dsInternalCalc)
    DatabaseErrorFmt(dbtext::FieldReadOnly, {field->GetDisplayName()});
  if (state_ != dsCalcFields && state_ != dsFilter) field->Validate(buffer);
}

void TDataSet::FieldWritten(TField* field) {
  if (state_ != dsCalcFields && state_ != dsFilter && state_ != dsNewValue && state_ != dsInternalCalc)
    DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
}

// --- states and events ---

void TDataSet::SetState(TDataSetState value) {
  if (state_ == value) return;
  state_ = value;
  modified_ = false;
  DataEvent(deUpdateState, 0);
}

TDataSetState TDataSet::SetTempState(TDataSetState value) {
  TDataSetState old = state_;
  state_ = value;
  ++disableCount_;
  return old;
}

void TDataSet::RestoreState(TDataSetState value) {
  state_ = value;
  --disableCount_;
}

void TDataSet::DisableControls() {
  if (disableCount_ == 0) {
    disableState_ = state_;
    enableEvent_ = deDataSetChange;
    NotifySources(deDisabledStateChange, 0);
  }
  ++disableCount_;
}

void TDataSet::EnableControls() {
  if (disableCount_ == 0) return;
  if (--disableCount_ > 0) return;
  NotifySources(deDisabledStateChange, 1);
  if (disableState_ != state_) DataEvent(deUpdateState, 0);
  if (disableState_ != dsInactive && state_ != dsInactive) DataEvent(enableEvent_, 0);
}

void TDataSet::DataEvent(TDataEvent event, std::intptr_t info) {
  bool notify = disableCount_ == 0 && state_ != dsBlockRead;
  switch (event) {
    case deFieldChange: {
      auto* field = reinterpret_cast<TField*>(info);
      if (field->GetFieldKind() == fkData || field->GetFieldKind() == fkInternalCalc) modified_ = true;
      // (UpdateCalcFields' own test, asked first: most datasets have no calculated fields.)
      if ((state_ == dsEdit || state_ == dsInsert) && (calcFieldsSize_ > 0 || internalCalcFields_))
        UpdateCalcFields();
      field->Change();
      break;
    }
    case dePropertyChange:
      fieldDefs_->SetUpdated(false);
      break;
    case deLayoutChange:
    case deDataSetChange:
      if (disableCount_ > 0 && event == deLayoutChange) enableEvent_ = deLayoutChange;
      break;
    default:
      break;
  }
  if (notify) NotifySources(event, info);
}

void TDataSet::NotifySources(TDataEvent event, std::intptr_t info) {
  for (size_t i = 0; i < dataSources_.size(); ++i) dataSources_[i]->DataEvent(event, info);
}

void TDataSet::AddDataSource(TDataSource* source) {
  dataSources_.push_back(source);
  UpdateBufferCount();
}

void TDataSet::RemoveDataSource(TDataSource* source) {
  std::erase(dataSources_, source);
  // While this dataset is being destroyed its cursor is no longer ours to ask about.
  if (!(ComponentState() & csDestroying)) UpdateBufferCount();
}

bool TDataSet::IsLinkedTo(TDataSource* dataSource) const {
  // A chain of masters is followed to its end; a loop that does not pass here is not ours.
  for (Integer guard = 0; dataSource && guard < 1000; ++guard) {
    TDataSet* dataSet = dataSource->GetDataSet();
    if (!dataSet) break;
    if (dataSet == this) return true;
    dataSource = dataSet->GetDataSource();
  }
  return false;
}

void TDataSet::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
}

void TDataSet::SetBlockReadSize(Integer value) {
  if (value > 0) {
    CheckActive();
    SetState(dsBlockRead);
    blockReadSize_ = value;
  } else if (state_ == dsBlockRead) {
    blockReadSize_ = 0;
    SetState(dsBrowse);
    // The links heard nothing of the walk: they show the record it ended on.
    DataEvent(deDataSetChange, 0);
  } else {
    blockReadSize_ = 0;
  }
}

// --- filters and searching ---

void TDataSet::SetFiltered(bool value) { filtered_ = value; }
void TDataSet::SetFilterText(const AnsiString& value) { filterText_ = value; }
void TDataSet::SetFilterOptions(TFilterOptions value) { filterOptions_ = value; }
void TDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) { onFilterRecord_ = value; }
bool TDataSet::FindRecord(bool, bool) { return false; }
bool TDataSet::Locate(const AnsiString&, const Variant&, TLocateOptions) { return false; }
Variant TDataSet::Lookup(const AnsiString&, const Variant&, const AnsiString&) { return Null(); }
