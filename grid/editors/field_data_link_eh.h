// TFieldDataLinkEh: how a data-aware editor reaches its data: one or more fields of a data
// set through a data source, or, with neither a data source nor a field name, a value of
// its own (data-independent), so the same editor works as a plain input control. It keeps
// the editor's editing and modified state, turns the editor's text or value into field
// assignments, and calls the editor back through four callbacks.
#pragma once

#include <functional>

#include "grid/editors/field_values.h"
#include "platform/classes/string_list.h"
#include "platform/data/data_link.h"

class TComponent;
class TControl;
class TField;

// The data-aware right-to-left rule: whether a control shows a field (or, with none, its own
// value) mirrored to the right edge. Only a middle-east locale mirrors, and only a control
// reading right to left, and only a field aligned left.
bool DBUseRightToLeftAlignment(const TControl* control, const TField* field);

class TFieldDataLinkEh : public TDataLink {
 public:
  // The platform's data link has no visual-control setting to turn on: every link hears
  // the data set's disabled-state change, which is all this link wants it for.
  TFieldDataLinkEh() = default;

  // Data-independent: starts editing unless read-only. Bound: puts the data set into
  // edit mode when the field may be modified. Returns the editing flag; a refusal raises
  // nothing, so callers that only ask whether they may edit are never interrupted.
  bool Edit();
  // Edit for an editing the user started (a key, a paste, a click): the first time an open
  // data set that refuses every edit is asked (while it stays open), raises its reason for
  // the application to tell the user; later refusals are silent, as Edit's.
  bool EditForUser();
  // Bound to a field of an open data set that refuses every change (it is read-only).
  bool DataSetRefusesEdits() const;
  // Data-independent, or active with a field bound.
  bool GetActive() const;
  // A bound field that can be modified, or data-independent.
  bool CanModify() const;
  void SetDataSource(TDataSource* value);
  AnsiString GetFieldName() const { return fieldName_; }
  // A change (exact comparison) looks the fields up again.
  void SetFieldName(const AnsiString& value);
  TField* Field() const { return fields_.empty() ? nullptr : fields_[0]; }
  Integer FieldsCount() const { return static_cast<Integer>(fields_.size()); }
  TField* Fields(Integer index) const { return fields_.empty() ? nullptr : fields_[static_cast<size_t>(index)]; }
  bool DataIndependent() const { return dataIndependent_; }
  bool GetEditing() const { return editing_; }
  void SetEditing(bool value);
  bool GetModified() const { return modified_; }
  void Modified() { modified_ = true; }
  // Reloads the editor.
  void Reset() { RecordChanged(nullptr); }
  // Data-independent: the own value; bound: memo fields take the text, others their edit
  // text (the field's conversion and its errors).
  void SetText(const AnsiString& text);
  // Data-independent: the own value; several fields take the elements of an array (Null
  // clears them all); one field takes the value.
  void SetValue(const Variant& value);

  TComponent* Control = nullptr;  // the editor, for look-ups on its behalf and focusing
  bool MultiFields = false;       // the field name lists several fields
  Variant OwnValue = Null();      // the value while data-independent
  TNotifyEvent OnDataChange;
  TNotifyEvent OnEditingChange;
  TNotifyEvent OnUpdateData;
  TNotifyEvent OnActiveChange;

  void DataEvent(TDataEvent event, std::intptr_t info) override;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField** field) override;
  void LayoutChanged() override;
  void RecordChanged(TField* field) override;
  void UpdateData() override;
  virtual void UpdateFieldList();
  virtual bool ComputeDataIndependent() const;

 private:
  void UpdateDataIndependent();
  // Asks a right-to-left control for a new window when its right alignment no longer fits
  // the bound field.
  void CheckRightToLeft();
  void Fire(const TNotifyEvent& event);

  TFieldsArrEh fields_;          // bound fields; empty when none
  AnsiString fieldName_;
  bool dataIndependent_ = true;
  bool editing_ = false;
  bool modified_ = false;
  bool readOnlyTold_ = false;  // the user was told why the open data set takes no edit
};
