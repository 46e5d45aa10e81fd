#include "grid/editors/db_edit.h"

#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

AnsiString TextOfValue(const Variant& value) {
  if (VarIsArray(value)) return AnsiString();
  try {
    return VarToStr(value);
  } catch (const std::exception&) {
    return AnsiString();
  }
}

namespace {

bool IsStringField(const TField* f) { return f->GetDataType() == ftString || f->GetDataType() == ftWideString; }

}  // namespace

TCustomDBEditEh::TCustomDBEditEh(TComponent* owner)
    : TCustomMaskEdit(owner), dataLink_(std::make_unique<TFieldDataLinkEh>()),
      mruList_(std::make_unique<TMRUListEh>(this)) {
  dataLink_->Control = this;
  dataLink_->OnDataChange = [this](TObject*) { RefreshFromField(); };
  dataLink_->OnEditingChange = [this](TObject*) { ApplyReadOnlyState(); };
  dataLink_->OnUpdateData = [this](TObject*) { StoreDataLinkText(); };
  dataLink_->OnActiveChange = [this](TObject*) { ReleaseFieldMaxLength(); };
  ApplyReadOnlyState();
}

TCustomDBEditEh::~TCustomDBEditEh() {
  // The link calls back into this control; it goes first.
  dataLink_.reset();
}

void TCustomDBEditEh::SetDataSource(TDataSource* value) {
  dataLink_->SetDataSource(value);
  RefreshFromField();
  Invalidate();
}

void TCustomDBEditEh::SetDataField(const AnsiString& value) {
  ReleaseFieldMaxLength();
  dataLink_->SetFieldName(value);
  Invalidate();
}

void TCustomDBEditEh::ReleaseFieldMaxLength() {
  if (GetMaxLength() <= 0 || GetDataSource() == nullptr || GetDataSource()->GetDataSet() == nullptr) return;
  TField* f = GetDataSource()->GetDataSet()->FindField(GetDataField());
  if (f != nullptr && IsStringField(f) && f->GetSize() == GetMaxLength()) SetMaxLength(0);
}

TAlignment TCustomDBEditEh::GetAlignment() const {
  if (alignmentAssigned_) return alignment_;
  return Field() != nullptr ? static_cast<TAlignment>(Field()->GetAlignment()) : taLeftJustify;
}

void TCustomDBEditEh::SetAlignment(TAlignment value) {
  if (alignmentAssigned_ && value == alignment_) return;
  alignment_ = value;
  alignmentAssigned_ = true;
  if (!(ComponentState() & csLoading)) RecreateWnd();
}

void TCustomDBEditEh::SetReadOnly(bool value) {
  readOnly_ = value;
  ApplyReadOnlyState();
}

void TCustomDBEditEh::SetEditMask(const TEditMask& value) {
  if (editMaskAssigned_ && value == GetEditMask()) return;
  TCustomMaskEdit::SetEditMask(value);
  editMaskAssigned_ = true;
  if (dataLink_->DataIndependent()) StoreDataLinkText();
  else RefreshFromField();
}

void TCustomDBEditEh::ApplyReadOnlyState() {
  bool ro = readOnly_;
  if (!ro) {
    ro = !dataLink_->GetEditing();
    TDataSet* data = dataLink_->GetDataSet();
    if (OnUpdateData && data != nullptr && data->State() == dsEdit) ro = false;
  }
  TCustomMaskEdit::SetReadOnly(ro);
}

void TCustomDBEditEh::RefreshFromField() {
  if (dataLink_ == nullptr) return;
  TField* field = Field();
  if (!dataLink_->DataIndependent() && field != nullptr) {
    if (!editMaskAssigned_) TCustomMaskEdit::SetEditMask(field->GetEditMask());
    if (!(ComponentState() & csDesigning) && IsStringField(field) && GetMaxLength() == 0) SetMaxLength(field->GetSize());
    const bool memo = field->GetDataType() == ftMemo;
    if (focused_ && dataLink_->CanModify()) ApplyText(memo ? field->GetAsString() : field->GetEditText());
    else SetEditText(memo ? field->GetAsString() : field->GetDisplayText());
  } else {
    if (!editMaskAssigned_) TCustomMaskEdit::SetEditMask(TEditMask());
    SetEditText(dataLink_->DataIndependent() ? TextOfValue(dataLink_->OwnValue) : AnsiString());
  }
  ApplyReadOnlyState();
  SetModified(false);
}

void TCustomDBEditEh::ApplyText(const AnsiString& text) { TCustomMaskEdit::SetText(text); }

void TCustomDBEditEh::ApplyValue(const Variant& value) { ApplyText(TextOfValue(value)); }

Variant TCustomDBEditEh::ValueFromText() { return Variant(GetText()); }

void TCustomDBEditEh::StoreDataLinkText() {
  dataLink_->SetText(dataLink_->DataIndependent() ? GetEditText() : GetText());
}

void TCustomDBEditEh::PostToLink() {
  if (focused_) ValidateEdit();
  bool handled = false;
  if (OnUpdateData) {
    dataPosting_ = true;
    try {
      OnUpdateData(this, handled);
    } catch (...) {
      dataPosting_ = false;
      throw;
    }
    dataPosting_ = false;
  }
  if (!handled) StoreDataLinkText();
  SetModified(false);
  if (mruList_->AutoAdd && mruList_->GetActive() && GetShowing()) mruList_->AddOrPromote(GetText());
}

void TCustomDBEditEh::PostAndApply(const std::function<void()>& apply) {
  if (!dataLink_->DataIndependent() && GetDataSource() != nullptr && GetDataSource()->GetDataSet() != nullptr)
    GetDataSource()->GetDataSet()->Edit();
  apply();
  if (dataPosting_) return;
  try {
    PostToLink();
  } catch (...) {
    dataLink_->Reset();
    throw;
  }
}

void TCustomDBEditEh::SetText(const AnsiString& value) {
  PostAndApply([&] { ApplyText(value); });
}

void TCustomDBEditEh::SetValue(const Variant& value) {
  PostAndApply([&] { ApplyValue(value); });
}

bool TCustomDBEditEh::AcceptsChar(char c) {
  TField* f = Field();
  return f == nullptr || f->IsValidChar(c);
}

bool TCustomDBEditEh::EditCanModify() { return !readOnly_ && dataLink_->Edit(); }

void TCustomDBEditEh::KeyDown(Word& key, TShiftState shift) {
  TCustomMaskEdit::KeyDown(key, shift);
  if (key == 0) return;
  if (key == 'A' && (shift & ssCtrl)) {
    SelectAll();
    key = 0;
    return;
  }
  if (!readOnly_ && (key == VK_DELETE || (key == VK_INSERT && (shift & ssShift)))) dataLink_->Edit();
}

void TCustomDBEditEh::KeyPress(char& key) {
  TCustomMaskEdit::KeyPress(key);
  const auto code = static_cast<unsigned char>(key);
  // A character the field refuses is dropped (the window layer has no beep to give).
  if (code >= 32 && !dataLink_->DataIndependent() && !AcceptsChar(key)) {
    key = 0;
    return;
  }
  if (key == 8 || key == 22 || key == 24 || code >= 32) {
    if (!readOnly_) dataLink_->Edit();
  } else if (key == 27) {
    dataLink_->Reset();
    SelectAll();
    key = 0;
  }
}

void TCustomDBEditEh::Change() {
  dataLink_->Modified();
  TCustomMaskEdit::Change();
}

void TCustomDBEditEh::SetFocusedState(bool value) {
  if (value == focused_) return;
  focused_ = value;
  if (GetAlignment() != taLeftJustify && !IsMasked()) Invalidate();
  dataLink_->Reset();
}

void TCustomDBEditEh::CMEnter(TMessage& m) {
  SetFocusedState(true);
  TCustomMaskEdit::CMEnter(m);
}

void TCustomDBEditEh::CMExit(TMessage& m) {
  TCustomMaskEdit::CMExit(m);
  try {
    dataLink_->UpdateRecord();
  } catch (...) {
    SelectAll();
    SetFocus();
    throw;
  }
  SetFocusedState(false);
}

void TCustomDBEditEh::Dispatch(TMessage& m) {
  if (m.Msg == CM_WANTSPECIALKEY && m.WParam == VK_ESCAPE && GetModified()) {
    m.Result = 1;
    return;
  }
  TCustomMaskEdit::Dispatch(m);
}
