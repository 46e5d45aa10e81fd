#include "platform/data/field.h"

#include <cstring>

#include "platform/data/data_set.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/strings.h"

namespace {

TMaskTextFormatter& MaskFormatter() {
  static TMaskTextFormatter formatter;
  return formatter;
}

// Splits a ";"-separated name list.
Integer NameCount(const AnsiString& names) {
  Integer count = 0;
  bool inName = false;
  for (char c : names) {
    if (c == ';') inName = false;
    else if (c != ' ' && !inName) inName = true, ++count;
  }
  return count;
}

}  // namespace

void SetMaskTextFormatter(TMaskTextFormatter formatter) { MaskFormatter() = std::move(formatter); }

AnsiString FormatMaskText(const AnsiString& editMask, const AnsiString& value) {
  return MaskFormatter() ? MaskFormatter()(editMask, value) : value;
}

TField::TField(TComponent* owner) : TComponent(owner) { ValidChars.set(); }

TField::~TField() {
  if (dataSet_) dataSet_->Fields()->Remove(this);
  dataSet_ = nullptr;
}

void TField::BeforeDestruction() {
  // Out of its data set's list before anyone hears that it goes: a holder that lays out
  // again on the news must not find the field there and take it up once more.
  if (dataSet_) dataSet_->Fields()->Remove(this);
  TComponent::BeforeDestruction();
}

void TField::SetDataSet(TDataSet* dataSet) {
  if (dataSet == dataSet_) return;
  if (dataSet_) dataSet_->CheckInactive();
  if (dataSet) {
    dataSet->CheckInactive();
    dataSet->Fields()->Add(this);
  }
  if (dataSet_) dataSet_->Fields()->Remove(this);
  dataSet_ = dataSet;
  if (dataSet_) dataSet_->DataEvent(deFieldListChange, 0);
}

void TField::SetFieldName(const AnsiString& value) {
  if (dataSet_) {
    dataSet_->CheckInactive();
    TField* other = dataSet_->FindField(value);
    if (other && other != this) DatabaseErrorFmt(dbtext::DuplicateFieldName, {value}, dataSet_);
  }
  fieldName_ = value;
}

void TField::SetFieldKind(TFieldKind value) {
  if (value == fieldKind_) return;
  if (dataSet_) dataSet_->CheckInactive();
  fieldKind_ = value;
}

Integer TField::GetIndex() const { return dataSet_ ? dataSet_->Fields()->IndexOf(this) : -1; }

void TField::SetIndex(Integer value) {
  if (!dataSet_ || !dataSet_->Fields()->Move(this, value)) return;
  dataSet_->DataEvent(deFieldListChange, 0);
}

void TField::SetSize(Integer value) {
  if (dataSet_) dataSet_->CheckInactive();
  if (!CheckTypeSize(value)) DatabaseError(dbtext::InvalidFieldSize, const_cast<TField*>(this));
  size_ = value;
}

void TField::SetAlignment(Integer value) {
  alignment_ = value;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetDisplayLabel(const AnsiString& value) {
  displayLabel_ = value == fieldName_ ? AnsiString() : value;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetDisplayWidth(Integer value) {
  displayWidth_ = value;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetVisible(bool value) {
  visible_ = value;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetEditMask(const AnsiString& value) {
  editMask_ = value;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

void TField::SetReadOnly(bool value) {
  readOnly_ = value;
  if (dataSet_) dataSet_->DataEvent(deLayoutChange, 0);
}

bool TField::CanModify() const {
  if (readOnly_ || !dataSet_) return false;
  switch (fieldKind_) {
    case fkData:
    case fkInternalCalc:
      break;
    case fkLookup: {
      // A lookup field edits its one key field.
      if (NameCount(KeyFields) != 1) return false;
      TField* key = dataSet_->FindField(KeyFields);
      if (!key || !key->CanModify()) return false;
      break;
    }
    default:
      return false;
  }
  return dataSet_->CanModify();
}

bool TField::IsIndexField() const { return dataSet_ && !IsCalculated() && dataSet_->GetIsIndexField(const_cast<TField*>(this)); }

void TField::CheckCanModify() const {
  if (!CanModify()) DatabaseErrorFmt(dbtext::FieldReadOnly, {GetDisplayName()});
}

// --- value ---

bool TField::ReadData(void* buffer, bool nativeFormat) const {
  if (!dataSet_) DatabaseErrorFmt(dbtext::DataSetMissing, {GetDisplayName()});
  if (validating_) {
    // OnValidate reads the value about to be stored.
    if (!validatingBuffer_) return false;
    if (buffer) {
      if (nativeFormat) std::memcpy(buffer, validatingBuffer_, static_cast<size_t>(GetDataSize()));
      else dataSet_->DataConvert(const_cast<TField*>(this), validatingBuffer_, buffer, false);
    }
    return true;
  }
  return dataSet_->GetFieldData(const_cast<TField*>(this), buffer, nativeFormat);
}

bool TField::GetData(void* buffer, bool nativeFormat) const { return ReadData(buffer, nativeFormat); }

void TField::SetData(const void* buffer, bool nativeFormat) {
  if (!dataSet_) DatabaseErrorFmt(dbtext::DataSetMissing, {GetDisplayName()});
  dataSet_->SetFieldData(this, buffer, nativeFormat);
}

bool TField::IsNull() const { return !ReadData(nullptr, true); }

void TField::Validate(const void* buffer) {
  if (!OnValidate) return;
  validatingBuffer_ = buffer;
  validating_ = true;
  try {
    OnValidate(this);
  } catch (...) {
    validating_ = false;
    throw;
  }
  validating_ = false;
}

void TField::Change() {
  if (OnChange) OnChange(this);
}

void TField::FocusControl() {
  if (!dataSet_) return;
  TField* field = this;
  dataSet_->DataEvent(deFocusControl, reinterpret_cast<std::intptr_t>(&field));
}

void TField::AccessError(const char* typeName) const {
  DatabaseErrorFmt(dbtext::FieldAccessError, {GetDisplayName(), typeName});
}

void TField::RangeError(double value, double min, double max) const {
  DatabaseErrorFmt(dbtext::FieldRangeError, {value, GetDisplayName(), min, max});
}

// The public accessors: a null value reads as the type's zero (Variant: Null).
AnsiString TField::GetAsString() const { return ReadAsString(); }
void TField::SetAsString(const AnsiString& value) { WriteAsString(value); }
WideString TField::GetAsWideString() const { return ReadAsWideString(); }
void TField::SetAsWideString(const WideString& value) { WriteAsWideString(value); }
Integer TField::GetAsInteger() const { return ReadAsInteger(); }
void TField::SetAsInteger(Integer value) { WriteAsInteger(value); }
Int64 TField::GetAsLargeInt() const { return ReadAsLargeInt(); }
void TField::SetAsLargeInt(Int64 value) { WriteAsLargeInt(value); }
double TField::GetAsFloat() const { return ReadAsFloat(); }
void TField::SetAsFloat(double value) { WriteAsFloat(value); }
Currency TField::GetAsCurrency() const { return ReadAsCurrency(); }
void TField::SetAsCurrency(Currency value) { WriteAsCurrency(value); }
bool TField::GetAsBoolean() const { return ReadAsBoolean(); }
void TField::SetAsBoolean(bool value) { WriteAsBoolean(value); }
TDateTime TField::GetAsDateTime() const { return ReadAsDateTime(); }
void TField::SetAsDateTime(TDateTime value) { WriteAsDateTime(value); }

Variant TField::GetAsVariant() const { return IsNull() ? Null() : ReadAsVariant(); }

void TField::SetAsVariant(const Variant& value) {
  if (VarIsNull(value) || VarIsEmpty(value)) return Clear();
  WriteAsVariant(value);
}

void TField::InTempState(TDataSetState state, const std::function<void()>& action) const {
  if (!dataSet_) DatabaseErrorFmt(dbtext::DataSetMissing, {GetDisplayName()});
  const TDataSetState saved = dataSet_->SetTempState(state);
  try {
    action();
  } catch (...) {
    dataSet_->RestoreState(saved);
    throw;
  }
  dataSet_->RestoreState(saved);
}

Variant TField::GetOldValue() const {
  Variant value;
  InTempState(dsOldValue, [&] { value = GetAsVariant(); });
  return value;
}

Variant TField::GetNewValue() const {
  Variant value;
  InTempState(dsNewValue, [&] { value = GetAsVariant(); });
  return value;
}

void TField::SetNewValue(const Variant& value) {
  InTempState(dsNewValue, [&] { SetAsVariant(value); });
}

Variant TField::GetCurValue() const {
  Variant value;
  InTempState(dsCurValue, [&] { value = GetAsVariant(); });
  return value;
}

// The base conversions: none is possible.
AnsiString TField::ReadAsString() const { AccessError("String"); }
void TField::WriteAsString(const AnsiString&) { AccessError("String"); }
WideString TField::ReadAsWideString() const { return AnsiToWide(ReadAsString()); }
void TField::WriteAsWideString(const WideString& value) { WriteAsString(WideToAnsi(value)); }
Integer TField::ReadAsInteger() const { AccessError("Integer"); }
void TField::WriteAsInteger(Integer) { AccessError("Integer"); }
Int64 TField::ReadAsLargeInt() const { AccessError("LargeInt"); }
void TField::WriteAsLargeInt(Int64) { AccessError("LargeInt"); }
double TField::ReadAsFloat() const { AccessError("Float"); }
void TField::WriteAsFloat(double) { AccessError("Float"); }
Currency TField::ReadAsCurrency() const { return FloatToCurr(ReadAsFloat()); }
void TField::WriteAsCurrency(Currency value) { WriteAsFloat(static_cast<double>(value.Value) / Currency::Scale); }
bool TField::ReadAsBoolean() const { AccessError("Boolean"); }
void TField::WriteAsBoolean(bool) { AccessError("Boolean"); }
TDateTime TField::ReadAsDateTime() const { AccessError("DateTime"); }
void TField::WriteAsDateTime(TDateTime) { AccessError("DateTime"); }
Variant TField::ReadAsVariant() const { AccessError("Variant"); }
void TField::WriteAsVariant(const Variant&) { AccessError("Variant"); }

// --- text ---

void TField::GetText(AnsiString& text, bool displayText) const {
  text = ReadAsString();
  if (displayText && !editMask_.empty() && !IsNull()) text = FormatMaskText(editMask_, text);
}

AnsiString TField::GetText() const {
  AnsiString text;
  if (OnGetText) OnGetText(const_cast<TField*>(this), text, false);
  else GetText(text, false);
  return text;
}

AnsiString TField::GetDisplayText() const {
  AnsiString text;
  GetDisplayText(text);
  return text;
}

void TField::GetDisplayText(AnsiString& text) const {
  text.clear();
  if (OnGetText) OnGetText(const_cast<TField*>(this), text, true);
  else GetText(text, true);
}

void TField::SetText(const AnsiString& value) {
  if (OnSetText) OnSetText(this, value);
  else WriteAsString(value);
}

// --- lookup fields ---

void TField::SetLookupDataSet(TDataSet* value) {
  if (value == lookupDataSet_) return;
  if (dataSet_ && value == dataSet_) DatabaseError(dbtext::CircularDataLink, this);
  if (lookupDataSet_) lookupDataSet_->RemoveFreeNotification(this);
  lookupDataSet_ = value;
  if (lookupDataSet_) lookupDataSet_->FreeNotification(this);
  lookupList_.clear();
}

void TField::SetLookupCache(bool value) {
  lookupCache_ = value;
  lookupList_.clear();
  if (value && lookupDataSet_ && lookupDataSet_->GetActive()) RefreshLookupList();
}

void TField::RefreshLookupList() {
  lookupList_.clear();
  if (!lookupDataSet_) return;
  TDataSet* lookup = lookupDataSet_;
  TBookmark bookmark = lookup->GetBookmark();
  lookup->DisableControls();
  try {
    for (lookup->First(); !lookup->Eof(); lookup->Next())
      lookupList_.emplace_back(lookup->GetFieldValues(LookupKeyFields), lookup->GetFieldValues(LookupResultField));
    if (bookmark) lookup->GotoBookmark(bookmark);
  } catch (...) {
    lookup->FreeBookmark(bookmark);
    lookup->EnableControls();
    throw;
  }
  lookup->FreeBookmark(bookmark);
  lookup->EnableControls();
}

Variant TField::LookupCachedValue(const Variant& keys) const {
  for (const auto& [key, result] : lookupList_)
    if (VarCompareValue(key, keys) == vrEqual) return result;
  return Null();
}

void TField::Bind(bool binding) {
  if (!binding || fieldKind_ != fkLookup) return;
  if (!lookupDataSet_ || KeyFields.empty() || LookupKeyFields.empty() || LookupResultField.empty())
    DatabaseErrorFmt(dbtext::LookupInfoError, {GetDisplayName()}, dataSet_);
  // Both key lists must name existing fields.
  dataSet_->GetFieldList(KeyFields);
  lookupDataSet_->GetFieldList(LookupKeyFields);
  lookupDataSet_->FieldByName(LookupResultField);
  if (lookupCache_ && lookupDataSet_->GetActive()) RefreshLookupList();
}

void TField::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TField*>(source);
  if (!other) return TComponent::Assign(source);
  if (other->IsNull()) Clear();
  else SetValue(other->GetValue());
}

TComponent* TField::GetParentComponent() { return dataSet_; }

void TField::SetParentComponent(TComponent* value) {
  if (auto* dataSet = dynamic_cast<TDataSet*>(value)) SetDataSet(dataSet);
}

void TField::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == lookupDataSet_) {
    lookupDataSet_ = nullptr;
    lookupList_.clear();
  }
}
