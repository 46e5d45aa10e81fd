// TCustomDBCheckBoxEh: a check box bound to a field through TFieldDataLinkEh, or holding a
// Boolean of its own without data. ValueChecked and ValueUnchecked map field texts to the
// three states (";"-separated names; a trailing ";" also takes the empty text). It paints
// itself completely with the library's check-box face, flat or 3D, hot under the pointer.
// TDBCheckBoxEh is the class layouts name.
#pragma once

#include <memory>

#include "grid/editors/db_edit.h"
#include "grid/editors/field_data_link_eh.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/controls.h"

class TCustomDBCheckBoxEh : public TCustomControl {
 public:
  explicit TCustomDBCheckBoxEh(TComponent* owner);
  ~TCustomDBCheckBoxEh() override;

  TDataSource* GetDataSource() const { return dataLink_->GetDataSource(); }
  void SetDataSource(TDataSource* value) { dataLink_->SetDataSource(value); }
  AnsiString GetDataField() const { return dataLink_->GetFieldName(); }
  void SetDataField(const AnsiString& value) { dataLink_->SetFieldName(value); }
  bool GetReadOnly() const { return dataLink_->GetReadOnly(); }
  void SetReadOnly(bool value) { dataLink_->SetReadOnly(value); }
  TFieldDataLinkEh* DataLink() const { return dataLink_.get(); }

  TCheckBoxState GetState() const { return state_; }
  // Bound: the data set goes into edit mode; the state is posted at once.
  void SetState(TCheckBoxState value);
  bool GetChecked() const { return state_ == cbChecked; }
  void SetChecked(bool value) { SetState(value ? cbChecked : cbUnchecked); }
  bool GetAllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool value) { allowGrayed_ = value; }
  bool GetFlat() const { return flat_; }
  void SetFlat(bool value);
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  AnsiString GetValueChecked() const { return valueChecked_; }
  void SetValueChecked(const AnsiString& value);
  AnsiString GetValueUnchecked() const { return valueUnchecked_; }
  void SetValueUnchecked(const AnsiString& value);
  bool GetAlwaysShowBorder() const { return alwaysShowBorder_; }
  void SetAlwaysShowBorder(bool value);
  TUpdateDataEventEh OnUpdateData;

  // The state the field (or the own value) stands for.
  TCheckBoxState StateFromField() const;
  // Unticked -> grayed (AllowGrayed) or ticked -> unticked; grayed -> ticked.
  virtual void ToggleState();

 protected:
  // Stores and repaints a new state; the box's click (OnClick) fires unless a press is just
  // focusing the box.
  virtual void ChangeState(TCheckBoxState value);
  virtual void StoreToLink();
  virtual void PostToLink();
  // The box's rectangle and the caption's, by alignment (mirrored reading right to left).
  TRect BoxRect();
  TRect CaptionRect();
  void Paint() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void CMExit(TMessage& m) override;
  void WMSetFocus(TMessage& m) override;
  void WMKillFocus(TMessage& m) override;
  void CMMouseEnter(TMessage& m) override;
  void CMMouseLeave(TMessage& m) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void WMCancelMode(TMessage& m) override;
  // The caption's accelerator focuses the box and, once it has the focus, toggles it.
  void Dispatch(TMessage& message) override;

 private:
  // The field's (or own value's) state, with nothing left for Escape to undo.
  void Reload();
  // The box sits right of the caption; reading right to left mirrors it as the field is.
  bool BoxOnTheRight() const {
    return (alignment_ == taLeftJustify) != DBUseRightToLeftAlignment(this, dataLink_->Field());
  }

  std::unique_ptr<TFieldDataLinkEh> dataLink_;
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  bool alwaysShowBorder_ = false;  // the box looks hot also without the pointer or the focus
  bool flat_ = false;
  TAlignment alignment_ = taRightJustify;  // caption right of the box
  AnsiString valueChecked_ = "True";
  AnsiString valueUnchecked_ = "False";
  bool modified_ = false;
  bool dataPosting_ = false;
  bool spaceDown_ = false;
  bool mouseAbove_ = false;
  bool pressed_ = false;  // the left button went down on the box
  bool clicksDisabled_ = false;  // a press is focusing the box: state changes make no click
};

class TDBCheckBoxEh : public TCustomDBCheckBoxEh {
 public:
  using TCustomDBCheckBoxEh::TCustomDBCheckBoxEh;
};
