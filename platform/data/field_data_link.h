// TFieldDataLink: the link of a control that edits one field. It finds the field by name
// while the dataset is open, tells the control when the field's value or the editing
// state changes, and asks it for its pending text when the dataset wants the record
// written (OnUpdateData, only when the control has marked itself Modified).
#pragma once

#include <functional>

#include "platform/data/data_link.h"

class TComponent;
class TFieldDataLink;

using TFieldDataLinkEvent = std::function<void(TFieldDataLink* link)>;

class TFieldDataLink : public TDataLink {
 public:
  TFieldDataLink() = default;

  AnsiString GetFieldName() const { return fieldName_; }
  // The field is looked up while active; a missing one raises "Field '%s' not found",
  // prefixed by the control's name (the dataset's without a control).
  void SetFieldName(const AnsiString& value);
  TField* Field() const { return field_; }
  // The control this link serves (for messages and focus); not owned.
  TComponent* Control = nullptr;

  // The control may edit: not read-only, a field that can be modified.
  bool CanModify() const;
  // Editing the field: the dataset edits and the field may be modified.
  bool Editing() const { return editing_; }
  // Puts the dataset into edit mode when it may; returns Editing().
  bool Edit();
  // The control changed the value on screen; OnUpdateData runs at the next write.
  void Modified() { modified_ = true; }
  bool IsModified() const { return modified_; }
  // Shows the field's value again (OnDataChange), dropping the control's pending edit.
  void Reset() { RecordChanged(nullptr); }

  TFieldDataLinkEvent OnDataChange;
  TFieldDataLinkEvent OnEditingChange;
  TFieldDataLinkEvent OnUpdateData;
  TFieldDataLinkEvent OnActiveChange;
  // Asked to focus the control for its field (a required field left empty); returns
  // whether it took the focus.
  std::function<bool(TFieldDataLink* link)> OnFocusControl;

 protected:
  void ActiveChanged() override;
  void EditingChanged() override;
  void FocusControl(TField** field) override;
  void LayoutChanged() override { UpdateField(); }
  void RecordChanged(TField* field) override;
  void UpdateData() override;

 private:
  void UpdateField();
  void SetField(TField* value);
  void SetEditing(bool value);

  AnsiString fieldName_;
  TField* field_ = nullptr;  // the dataset's field while active; not owned
  bool editing_ = false;
  bool modified_ = false;    // the control holds an edit not yet written
};
