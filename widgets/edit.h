// The set's single-line edit (a mask edit with the shared state colours and own frame,
// Enter as Tab, a cue banner), the numeric edit that holds a lenient parsed value with a
// display format and a range checked when the focus leaves, and the multi-line memo.
#pragma once

#include <functional>

#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/mask_edit.h"
#include "widgets/calculator.h"
#include "widgets/framed_control.h"

namespace widgets {

class TRzCustomEdit : public TRzFramed<TCustomMaskEdit> {
 public:
  explicit TRzCustomEdit(TComponent* owner);

  TAlignment GetAlignment() const { return alignment_; }
  virtual void SetAlignment(TAlignment v);
  bool GetBeepOnInvalidKey() const { return beepOnInvalidKey_; }
  void SetBeepOnInvalidKey(bool v) { beepOnInvalidKey_ = v; }
  AnsiString GetTextHint() const { return textHint_; }
  void SetTextHint(const AnsiString& v);
  bool GetTextHintVisibleOnFocus() const { return textHintVisibleOnFocus_; }
  void SetTextHintVisibleOnFocus(bool v);
  // The platform setter, then ReadOnlyChanged.
  void SetReadOnly(bool v);
  bool IsReadOnly() override { return GetReadOnly(); }
  AnsiString GetText() { return GetTextBuf(); }
  // Where the text is edited: the client rectangle (an edit with buttons narrows it).
  virtual void GetEditRect(TRect& rect);
  // The text being edited.
  virtual AnsiString GetEditText() { return GetTextBuf(); }
  void SetText(const AnsiString& v) { SetTextBuf(v); }
  // The wish to show a drop-down button in the non-client area (hidden while read-only).
  bool GetDropButtonVisible() const { return dropButtonVisible_; }
  virtual void SetDropButtonVisible(bool v);
  bool DropButtonShown() const { return showDropButton_; }
  bool GetFlatButtons() const { return flatButtons_; }
  virtual void SetFlatButtons(bool v);
  // The drop button's strip in window coordinates.
  TRect DropButtonRect();
  // The drop button's look follows the focus and the mouse too.
  void RefreshHotFrame(bool mouseOver, bool value) override;

  TNotifyEvent OnDropDown;
  TNotifyEvent OnCloseUp;
  // Unpublished: replaces the mask's validation error. A message it leaves non-empty is
  // raised as the edit error with that text; an empty one lets the standard error follow.
  std::function<void(TObject* sender, AnsiString& message)> OnValidateError;

 protected:
  void CreateParams(TCreateParams& params) override;
  void ValidateError() override;
  void CreateWnd() override;
  void Dispatch(TMessage& m) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void CMEnter(TMessage& m) override;
  // The drop-down step (OnDropDown), then the close-up step (OnCloseUp).
  virtual void DropDown();
  virtual void CloseUp();
  virtual void DrawDropButton(TRect r);
  virtual void UpdateTextHint(const AnsiString& hint);
  // The beep of a rejected key, when BeepOnInvalidKey.
  void InvalidKeyBeep();
  // After ReadOnly changed: the drop button, the state colour and a fresh frame.
  virtual void ReadOnlyChanged();
  // While the button is wished for: it goes, or comes back.
  virtual void HideDropButton();
  virtual void ShowDropButton();
  // Whether the button shows now; the window is made again for the new non-client size.
  virtual void SetShowDropButton(bool v);
  // bsUp or bsDown (pressed while it drops down); each change repaints the non-client area.
  virtual void SetButtonState(TButtonState v);
  TButtonState GetButtonState() const { return buttonState_; }

 private:
  void RunDropDown();
  // Outside a drop-down: the button up again and the mouse let go.
  void ReleaseButton();

  TAlignment alignment_ = taLeftJustify;
  bool beepOnInvalidKey_ = true;
  AnsiString textHint_;
  bool textHintVisibleOnFocus_ = false;
  bool dropButtonVisible_ = false;  // the wish
  bool showDropButton_ = false;     // shown now
  bool overButton_ = false;         // the last hit test fell on the button
  bool flatButtons_ = false;
  bool droppedDown_ = false;
  TButtonState buttonState_ = bsUp;
};

class TRzEdit : public TRzCustomEdit {
 public:
  using TRzCustomEdit::TRzCustomEdit;
};

using TRzRangeErrorEvent =
    std::function<void(TObject* sender, Extended enteredValue, Extended adjustedValue, bool& autoCorrect)>;

class TRzNumericEdit : public TRzEdit {
 public:
  // 65 x 21, right-aligned, showing "0".
  explicit TRzNumericEdit(TComponent* owner);

  bool GetAllowBlank() const { return allowBlank_; }
  void SetAllowBlank(bool v) { allowBlank_ = v; }
  bool GetAllowScientificNotation() const { return allowScientific_; }
  void SetAllowScientificNotation(bool v) { allowScientific_ = v; }
  Extended GetBlankValue() const { return blankValue_; }
  void SetBlankValue(Extended v) { blankValue_ = v; }
  bool GetCheckRange() const { return checkRange_; }
  void SetCheckRange(bool v) { checkRange_ = v; }
  bool GetIntegersOnly() const { return integersOnly_; }
  void SetIntegersOnly(bool v);
  // A minimum above Max raises Max with it, and the other way round.
  Extended GetMin() const { return min_; }
  void SetMin(Extended v);
  Extended GetMax() const { return max_; }
  void SetMax(Extended v);
  AnsiString GetDisplayFormat() const { return displayFormat_; }
  void SetDisplayFormat(const AnsiString& v);
  // The parsed text; an empty text is BlankValue (AllowBlank) or Min; any failure is Min.
  Extended GetValue();
  void SetValue(Extended v);
  Int64 GetIntValue();
  void SetIntValue(Int64 v) { SetValue(static_cast<Extended>(v)); }
  // F4 or Alt+Down opens a calculator below the edit when this is on.
  bool GetCalculatorVisible() const { return GetDropButtonVisible(); }
  void SetCalculatorVisible(bool v) { SetDropButtonVisible(v); }
  bool GetCalculatorBoldButtons() const { return calculatorBoldButtons_; }
  void SetCalculatorBoldButtons(bool v) { calculatorBoldButtons_ = v; }
  // The colours the calculator is drawn in; set by copying.
  TRzCalculatorColors* GetCalculatorColors() { return calculatorColors_.get(); }
  virtual void SetCalculatorColors(TRzCalculatorColors* v) { calculatorColors_->Assign(v); }
  // Shows the calculator popup; its result becomes Value when accepted.
  virtual void ShowCalculator();

  virtual AnsiString FormatValue(Extended v);
  // Keeps digits, the decimal separator and the exponent; a leading "-" or enclosing
  // parentheses make it negative; anything unreadable is 0.
  virtual Extended ParseText();
  virtual bool IsValidChar(char key);
  // The value clamped to Min..Max (when a range applies), OnRangeError deciding.
  virtual Extended CheckValue(Extended v, bool& rangeError);
  void Loaded() override;

  TRzRangeErrorEvent OnRangeError;

 protected:
  void Change() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void DropDown() override;
  void CMEnter(TMessage& m) override;
  void CMExit(TMessage& m) override;
  void Dispatch(TMessage& m) override;
  // Fires OnRangeError; a descendant may decide on the correction itself.
  virtual void RangeError(Extended enteredValue, Extended adjustedValue, bool& autoCorrect);

 private:
  bool allowBlank_ = false;
  bool allowScientific_ = true;
  Extended blankValue_ = 0;
  bool checkRange_ = false;
  bool integersOnly_ = true;
  Extended min_ = 0;
  Extended max_ = 0;
  AnsiString displayFormat_ = ",0;(,0)";
  Extended lastValue_ = 0;
  bool valueChanged_ = false;
  bool keypadDecimal_ = false;  // the last key down was the keypad's decimal key
  bool reformatting_ = false;   // the end of loading rewrites the text
  bool refocusing_ = false;     // a refused exit takes the focus back
  bool calculatorBoldButtons_ = false;
  std::unique_ptr<TRzCalculatorColors> calculatorColors_ = std::make_unique<TRzCalculatorColors>();  // owned
};

using TLineColChangeEvent = std::function<void(TObject* sender, Integer line, Integer column)>;
using TClipboardChangeEvent = std::function<void(TObject* sender, bool hasSelection, bool hasText)>;

class TRzMemo : public TRzFramed<TCustomMemo> {
 public:
  explicit TRzMemo(TComponent* owner);

  void SetReadOnly(bool v);
  bool IsReadOnly() override { return GetReadOnly(); }
  // Records only the mouse-over; the focus is not recorded, it is asked of the window
  // system, so a memo whose form another window has taken over stops looking focused.
  void RefreshHotFrame(bool mouseOver, bool value) override;
  bool FocusedForState() override { return HandleAllocated() && Focused(); }
  // 1-based caret line and column, read where the caret stands: with a selection that is
  // its moving end, wherever the selection began.
  virtual Integer CaretLine();
  virtual Integer CaretColumn();
  // Puts the caret at that column of its line; a column past the line's end + 1 is ignored.
  virtual void MoveCaretToColumn(Integer value);
  // Puts the caret at the start of that line and scrolls it to the top; past the last line
  // the selection is only collapsed (the edit's answer for no such line): nothing scrolls
  // and no event fires.
  virtual void MoveCaretToLine(Integer value);

  // After the window is made and after every change, click and key: the caret's place.
  TLineColChangeEvent OnLineColChange;
  // After OnLineColChange and after a mouse release: whether Cut/Copy and Paste can act.
  TClipboardChangeEvent OnClipboardChange;
  // After OnMouseWheel, when it left the turn unhandled.
  TMouseWheelUpDownEvent OnMouseWheelDown;
  TMouseWheelUpDownEvent OnMouseWheelUp;

 protected:
  // OnLineColChange (when assigned), then always ClipboardChange.
  virtual void LineColChange();
  virtual void ClipboardChange();
  void CreateWnd() override;
  void Change() override;
  void Click() override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyUp(Word& key, TShiftState shift) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // Without OnMouseWheel the memo scrolls itself: a line per wheel line of each notch
  // (a page per notch when the wheel scrolls pages), stopping at the end; with it, the
  // handler and then the turn's direction decide.
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;

 private:
  LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessage(GetHandle(), msg, w, l); }
};

}  // namespace widgets
