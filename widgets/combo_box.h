// The framed combo box: the shared state colours and frame, a read-only mode, incremental
// search in drop-down lists that resets 1500 ms after the last key, prefix completion in the
// edit part, a drop-down list as wide as its longest item, and a Values list that gives each
// item a value apart from its text.
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/string_list.h"
#include "platform/ui/controls/list_controls.h"
#include "platform/ui/controls/timer_component.h"
#include "widgets/framed_control.h"

namespace widgets {

// Item is the removed item's data.
using TRzDeleteComboItemEvent = std::function<void(TObject* sender, void* item)>;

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
  // Completion of the typed prefix in the edit part (the platform's own is switched off).
  bool GetAutoComplete() const { return autoComplete_; }
  void SetAutoComplete(bool v) { autoComplete_ = v; }
  bool GetKeepSearchCase() const { return keepSearchCase_; }
  void SetKeepSearchCase(bool v) { keepSearchCase_ = v; }
  Integer GetDropDownWidth() const { return dropDownWidth_; }
  void SetDropDownWidth(Integer v) { dropDownWidth_ = v; }
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool v);
  bool IsReadOnly() override { return readOnly_; }
  // A framed combo is flat: the frame replaces the 3-D edge, and an unframed one takes the
  // 3-D look back (its own and its parent's setting).
  void SetFrameVisible(bool v) override;
  // The prefix typed so far in a drop-down list.
  const AnsiString& SearchString() const { return search_; }
  // Shown greyed while the text is empty.
  const AnsiString& GetTextHint() const { return textHint_; }
  void SetTextHint(const AnsiString& v);
  // Owner-drawn selected items get a focus rectangle.
  bool GetShowFocus() const { return showFocus_; }
  void SetShowFocus(bool v) { showFocus_ = v; }

  // The first item that starts with s, ignoring case; -1 when none.
  virtual Integer FindItem(const AnsiString& s);
  // Selects the item s starts, or beeps and keeps the prefix.
  virtual void SearchAndSelect(const AnsiString& s, char key);
  // Completes the text with the first item s starts (the tail selected); false when none.
  virtual bool AutoCompleteText(const AnsiString& s, char key);
  // The index of the item whose text is s; -1 when none.
  virtual Integer IndexOfItem(const AnsiString& s);
  // Sets the text as it stands, without completing it to an item.
  virtual void SetTextDirect(const AnsiString& s);

  TRzDeleteComboItemEvent OnDeleteItem;
  TNotifyEvent OnMatch;
  TNotifyEvent OnNotInList;
  TNotifyEvent OnSelEndOk;
  TNotifyEvent OnSelEndCancel;
  // After OnMouseWheel, when it left the turn unhandled.
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

 protected:
  void Dispatch(TMessage& m) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void EditWndProc(TMessage& m) override;
  void CNCommand(TMessage& m) override;
  void DropDown() override;
  void CloseUp() override;
  void RefreshHotFrame(bool mouseOver, bool value) override;
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void CMTextChanged(TMessage& m) override;
  // The focus colour follows the platform's entry (OnEnter still sees the colour it left).
  // Whether the combo has the focus stays the platform's answer, which knows the edit and
  // list parts: a flag of our own raised only after the entry would answer no inside
  // OnEnter while the focus is already here.
  void CMEnter(TMessage& m) override;
  void CMExit(TMessage& m) override;
  void CNDrawItem(TMessage& m) override;
  // The wheel moves the open list or, closed, the selection; read-only it is swallowed.
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  virtual void InvalidKeyBeep();
  // Fires OnDeleteItem for an item's data as the list lets the item go.
  virtual void DeleteItemData(void* item);
  // Hands the text hint to the window (the combo's own banner, or the edit's on older systems).
  virtual void UpdateTextHint();

 private:
  void SearchTimerTick(TObject*);
  // The edit's WM_CHAR under completion; true when the character is swallowed.
  bool EditChar(TMessage& m);
  bool EditBackspace();
  // The text is the typed prefix followed by its selected completion. Otherwise the text was
  // set or edited apart from the prefix, which then starts again from the whole text: a
  // stale prefix would take the key at a caret that belongs to another text.
  bool ShowsCompletion();
  void CompleteFromText();
  // The drop button sits at the left in right-to-left reading (the window's own button too).
  bool ButtonAtLeft() const;
  // The drop button's strip inside the client area.
  TRect ButtonRect();
  // The field's colour over what the theme or the 3-D edge leaves inside the frame.
  void PaintFieldBorder();
  // The flat drop button (or, read-only, no button) over the platform's.
  void PaintButton();
  // Flat buttons are drawn by the control only where the theme does not draw the combo.
  bool DrawsFlatButton();

  bool allowEdit_ = true;
  bool beepOnInvalidKey_ = true;
  bool flatButtons_ = false;
  TColor flatButtonColor_ = clBtnFace;
  bool keepSearchCase_ = false;
  Integer dropDownWidth_ = 0;
  bool readOnly_ = false;
  bool autoComplete_ = true;
  bool sysKeyDown_ = false;       // the last key-down was a system key
  bool pasteKey_ = false;         // Shift+Insert is being handled by the edit
  bool trailPending_ = false;     // the next WM_CHAR ends a character already counted
  bool clipboardCompleted_ = false;  // a paste or cut inside the key being handled completed the text
  bool enterPressed_ = false;
  bool enterInOpenList_ = false;  // the Enter being typed went down while the list was open
  bool typing_ = false;           // the control is setting its own text: no resync
  bool showFocus_ = true;
  AnsiString textHint_;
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

 protected:
  // A selection made by the user or the program becomes the current value.
  void Change() override;
  void Click() override;

 private:
  std::unique_ptr<TStringList> values_;
  AnsiString value_;
  bool inSetValue_ = false;     // SetValue is selecting the value's item
  bool forceSetValue_ = false;  // the Values list changed: SetValue runs even for an equal value
};

}  // namespace widgets
