#include "platform/data/field_data_link.h"

#include "platform/data/data_set.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"

void TFieldDataLink::SetFieldName(const AnsiString& value) {
  if (fieldName_ == value) return;
  fieldName_ = value;
  UpdateField();
}

void TFieldDataLink::UpdateField() {
  TField* field = nullptr;
  if (Active() && !fieldName_.empty()) {
    // A control's missing field is reported in the control's name.
    field = Control ? GetDataSet()->FindField(fieldName_) : GetDataSet()->FieldByName(fieldName_);
    if (!field) DatabaseErrorFmt(dbtext::FieldNotFound, {fieldName_}, Control);
  }
  SetField(field);
}

void TFieldDataLink::SetField(TField* value) {
  if (field_ == value) return;
  field_ = value;
  EditingChanged();
  RecordChanged(nullptr);
}

bool TFieldDataLink::CanModify() const { return !GetReadOnly() && field_ && field_->CanModify(); }

bool TFieldDataLink::Edit() {
  if (CanModify()) TDataLink::Edit();
  return editing_;
}

void TFieldDataLink::SetEditing(bool value) {
  if (editing_ == value) return;
  editing_ = value;
  modified_ = false;
  if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::ActiveChanged() {
  UpdateField();
  if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::EditingChanged() { SetEditing(TDataLink::Editing() && CanModify()); }

void TFieldDataLink::FocusControl(TField** field) {
  if (*field && *field == field_ && OnFocusControl && OnFocusControl(this)) *field = nullptr;
}

void TFieldDataLink::RecordChanged(TField* field) {
  if (field && field != field_) return;
  if (OnDataChange) OnDataChange(this);
  modified_ = false;
}

void TFieldDataLink::UpdateData() {
  if (!modified_) return;
  if (field_ && OnUpdateData) OnUpdateData(this);
  modified_ = false;
}
