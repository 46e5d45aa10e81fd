#include "grid/editors/field_data_link_eh.h"

#include "platform/classes/component.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/controls.h"

void TFieldDataLinkEh::Fire(const TNotifyEvent& event) {
  if (event) event(Control);
}

bool TFieldDataLinkEh::Edit() {
  if (dataIndependent_) {
    if (!editing_ && !GetReadOnly()) {
      editing_ = true;
      modified_ = false;
      Fire(OnEditingChange);
    }
  } else if (CanModify()) {
    TDataLink::Edit();
  }
  return editing_;
}

bool TFieldDataLinkEh::EditForUser() {
  if (Edit()) return true;
  if (!readOnlyTold_ && DataSetRefusesEdits()) {
    readOnlyTold_ = true;
    DatabaseError(GetDataSet()->ReadOnlyText());
  }
  return false;
}

bool TFieldDataLinkEh::DataSetRefusesEdits() const {
  return !dataIndependent_ && Active() && Field() != nullptr && !GetDataSet()->CanModify();
}

bool TFieldDataLinkEh::GetActive() const { return dataIndependent_ || (Active() && Field() != nullptr); }

bool TFieldDataLinkEh::CanModify() const {
  return dataIndependent_ || (Field() != nullptr && Field()->CanModify());
}

void TFieldDataLinkEh::SetDataSource(TDataSource* value) {
  if (value == GetDataSource()) return;
  TDataLink::SetDataSource(value);
  UpdateDataIndependent();
}

void TFieldDataLinkEh::SetFieldName(const AnsiString& value) {
  if (value == fieldName_) return;
  fieldName_ = value;
  UpdateFieldList();
  UpdateDataIndependent();
}

bool TFieldDataLinkEh::ComputeDataIndependent() const { return GetDataSource() == nullptr && fieldName_.empty(); }

void TFieldDataLinkEh::UpdateDataIndependent() {
  const bool value = ComputeDataIndependent();
  if (value == dataIndependent_) return;
  dataIndependent_ = value;
  OwnValue = Null();
  LayoutChanged();
  if (value) RecordChanged(nullptr);
}

void TFieldDataLinkEh::SetEditing(bool value) {
  if (value == editing_) return;
  editing_ = value;
  modified_ = false;
  Fire(OnEditingChange);
}

void TFieldDataLinkEh::UpdateFieldList() {
  TFieldsArrEh list;
  if (Active() && !fieldName_.empty()) {
    TDataSet* data = GetDataSet();
    if (MultiFields) {
      if (Control != nullptr) FindFieldsByNames(&list, data, Control, fieldName_);
      else list = data->GetFieldList(fieldName_);
    } else if (Control != nullptr) {
      // One field, named whole: a ";" in it is part of the name, never a list.
      TField* field = data->FindField(fieldName_);
      if (field == nullptr) DatabaseErrorFmt(dbtext::FieldNotFound, {fieldName_}, Control);
      list.push_back(field);
    } else {
      list.push_back(data->FieldByName(fieldName_));
    }
  }
  fields_ = std::move(list);
  EditingChanged();
  RecordChanged(nullptr);
  CheckRightToLeft();
}

bool DBUseRightToLeftAlignment(const TControl* control, const TField* field) {
  if (!SysLocaleMiddleEast || !control->UseRightToLeftAlignment()) return false;
  return (field != nullptr ? field->GetAlignment() : static_cast<Integer>(taLeftJustify)) == taLeftJustify;
}

void TFieldDataLinkEh::CheckRightToLeft() {
  // A window takes its right alignment when it is made: a newly bound field that the reading
  // order puts on the other side needs a new window.
  auto* control = dynamic_cast<TWinControl*>(Control);
  if (control == nullptr || !control->HandleAllocated() || !control->UseRightToLeftReading()) return;
  const bool alignedRight = (GetWindowLongPtr(control->GetHandle(), GWL_EXSTYLE) & WS_EX_RIGHT) != 0;
  if (alignedRight != DBUseRightToLeftAlignment(control, Field())) control->Perform(CM_RECREATEWND, 0, 0);
}

void TFieldDataLinkEh::SetText(const AnsiString& text) {
  if (dataIndependent_) {
    OwnValue = Variant(text);
    RecordChanged(nullptr);
  } else if (TField* field = Field()) {
    if (field->GetDataType() == ftMemo || field->GetDataType() == ftWideMemo) field->SetAsString(text);
    else field->SetEditText(text);
  }
}

void TFieldDataLinkEh::SetValue(const Variant& value) {
  if (dataIndependent_) {
    OwnValue = value;
    RecordChanged(nullptr);
  } else if (fields_.size() > 1) {
    if (VariantsEqual(value, Null())) {
      for (TField* f : fields_) f->SetValue(Null());
    } else {
      for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->SetValue(value[static_cast<Integer>(i)]);
    }
  } else if (TField* field = Field()) {
    field->SetValue(value);
  }
}

void TFieldDataLinkEh::ActiveChanged() {
  readOnlyTold_ = false;
  UpdateFieldList();
  Fire(OnActiveChange);
}

void TFieldDataLinkEh::DataEvent(TDataEvent event, std::intptr_t info) {
  TDataLink::DataEvent(event, info);
  if (event == deDisabledStateChange) {
    if (info != 0) UpdateFieldList();  // controls enabled again
    else fields_.clear();
  }
}

void TFieldDataLinkEh::EditingChanged() { SetEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLinkEh::RecordChanged(TField* field) {
  if (field != nullptr && std::find(fields_.begin(), fields_.end(), field) == fields_.end()) return;
  Fire(OnDataChange);
  modified_ = false;
}

void TFieldDataLinkEh::UpdateData() {
  if (dataIndependent_) {
    if (modified_) Fire(OnUpdateData);
    SetEditing(false);
  } else if (modified_ && Field() != nullptr) {
    Fire(OnUpdateData);
  }
  modified_ = false;
}

void TFieldDataLinkEh::LayoutChanged() { UpdateFieldList(); }

void TFieldDataLinkEh::FocusControl(TField** field) {
  if (field == nullptr || *field == nullptr) return;
  if (std::find(fields_.begin(), fields_.end(), *field) == fields_.end()) return;
  if (auto* control = dynamic_cast<TWinControl*>(Control); control != nullptr && control->CanFocus()) {
    *field = nullptr;
    control->SetFocus();
  }
}
