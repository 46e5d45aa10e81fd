// The framed combo box: the shared state colours and frame, a read-only mode, incremental
// search in drop-down lists that resets 1500 ms after the last key, and a Values list that
// gives each item a value apart from its text.
#pragma once

#include <memory>

#include "platform/classes/string_list.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/timer_component.h"
#include "widgets/framed_control.h"

namespace widgets {

class TRzCustomComboBox : public TRzFramed<TCustomComboBox> {
 public:
  explicit TRzCustomComboBox(TComponent* owner);
  ~TRzCustomComboBox() override;

  bool GetAllowEdit() const { return allowEdit_; }
  void SetAllowEdit(bool v) { allowEdit_ = v; }
  bool GetBeepOnInvalidKey() const { return beepOnInvalidKey_; }
  void SetBeepOnInvalidKey(bool v) { beepOnInvalidKey_ = v; }
  bool GetFlatButtons() const { return flatButtons_; }
  void SetFlatButtons(bool v);
  TColor GetFlatButtonColor() const { return flatButtonColor_; }
  void SetFlatButtonColor(TColor v);
  bool GetKeepSearchCase() const { return keepSearchCase_; }
  void SetKeepSearchCase(bool v) { keepSearchCase_ = v; }
  Integer GetDropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(Integer v) { dropDownWidth_ = v; }
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  bool IsReadOnly() override { return readOnly_; }
  // A framed combo is flat: the frame replaces the 3-D edge.
  void SetFrameVisibleFlat(bool v);
  // The prefix typed so far in a drop-down list.
  const AnsiString& SearchString() const { return search_; }

  // The first item that starts with s, ignoring case; -1 when none.
  virtual Integer FindItem(const AnsiString& s);
  // Selects the item s starts, or beeps and keeps the prefix.
  virtual void SearchAndSelect(const AnsiString& s, char key);

  TNotifyEvent OnMatch;
  TNotifyEvent OnNotInList;

 protected:
  void Dispatch(TMessage& m) override;
  void KeyPress(char& key) override;
  void InvalidKeyBeep();

 private:
  void SearchTimerTick(TObject*);

  bool allowEdit_ = true;
  bool beepOnInvalidKey_ = true;
  bool flatButtons_ = false;
  TColor flatButtonColor_ = clBtnFace;
  bool keepSearchCase_ = false;
  Integer dropDownWidth_ = 0;
  bool readOnly_ = false;
  AnsiString search_;
  int keyCount_ = 0;
  std::unique_ptr<TTimer> searchTimer_;
};

class TRzComboBox : public TRzCustomComboBox {
 public:
  explicit TRzComboBox(TComponent* owner);
  ~TRzComboBox() override;

  TStrings* GetValues() { return values_.get(); }
  void SetValues(TStrings* v) { values_->Assign(v); }
  // Values[index] when set, else the item's text.
  AnsiString GetItemValue(Integer index);
  AnsiString GetValue();
  // Selects the first item whose value is v exactly, or none.
  void SetValue(const AnsiString& v);

 private:
  std::unique_ptr<TStringList> values_;
  AnsiString value_;
  bool forceSetValue_ = false;
};

}  // namespace widgets
