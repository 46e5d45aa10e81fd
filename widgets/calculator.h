// A small four-function calculator panel: a display and nineteen buttons laid out in a
// five-by-five grid, driven by the mouse and the keyboard. In popup mode a Set button shows
// and Enter hands the result back.
#pragma once

#include <memory>

#include "widgets/panel.h"

namespace widgets {

// The fonts and faces of the button groups and the display, addressed by index. A change
// repaints the calculator that owns the set (none for a stand-alone set).
class TRzCalculatorColors : public TPersistent {
 public:
  enum TIndex { kNumberFont, kNumberBtns, kOperatorFont, kOperatorBtns, kCommandFont, kCommandBtns, kDisplayFont, kDisplay };
  static constexpr int kCount = 8;

  explicit TRzCalculatorColors(TControl* owner = nullptr) : owner_(owner) {}

  // clNone for an index out of 0..7.
  TColor GetColor(int index) const { return index >= 0 && index < kCount ? colors_[index] : clNone; }
  // Stores the colour (indexes out of 0..7 are ignored) and repaints the owner.
  void SetColor(int index, TColor value);
  template <int I>
  TColor Get() const { return GetColor(I); }
  template <int I>
  void Set(TColor value) { SetColor(I, value); }

  void Assign(TPersistent* source) override;

 private:
  TControl* owner_;
  TColor colors_[kCount] = {clWindowText, clBtnFace, clWindowText, clBtnFace, clWindowText, clBtnFace, clWindowText, clWindow};
};

class TRzCalculator : public TRzCustomPanel {
 public:
  // The operations; Equals keeps the last one apart so that "=" again repeats it.
  enum TOperation { opNone, opAdd, opSubtract, opMultiply, opDivide };
  static constexpr int kNoButton = 18;

  explicit TRzCalculator(TComponent* owner);

  Extended GetResult() const { return result_; }
  virtual void SetResult(Extended v);
  bool GetBoldButtons() const { return boldButtons_; }
  virtual void SetBoldButtons(bool v) { Update(boldButtons_, v); }
  TRzCalculatorColors* GetCalculatorColors() { return colors_.get(); }
  virtual void SetCalculatorColors(TRzCalculatorColors* v);
  bool GetThemeAware() const { return themeAware_; }
  virtual void SetThemeAware(bool v) { Update(themeAware_, v); }
  bool GetPopupMode() const { return popupMode_; }
  void SetPopupMode(bool v) { Update(popupMode_, v); }
  // The text the display shows.
  AnsiString DisplayText() const;
  bool InError() const { return error_; }

  // The actions behind the buttons.
  void Digit(int d);
  void DecimalPoint();
  void Operation(TOperation op);
  void Equals();
  void Clear();
  void Set();
  // The rectangle of button index (0..17) or of the display (18).
  TRect ButtonRect(int index);

  TNotifyEvent OnChange;
  TNotifyEvent OnSetBtnClick;

 protected:
  void Paint() override;
  // Asks for the arrow keys, which would otherwise move the focus to the next control.
  void Dispatch(TMessage& m) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void Click() override;
  void CMFontChanged(TMessage& m) override;
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;
  void ConstrainedResize(Integer& minWidth, Integer& minHeight, Integer& maxWidth, Integer& maxHeight) override;
  void CMEnter(TMessage& m) override;
  void CMExit(TMessage& m) override;
  virtual void DrawButton(TRect r, int index);
  virtual void DrawDisplay(const TRect& r, TColor lineColor);
  // The button under the pointer; a change that concerns the held button repaints it.
  virtual void SetHotButton(int value);
  // The button under the held left button; a change repaints the button pressed last.
  virtual void SetPressedButton(int value);
  // Fires OnChange (after "=").
  virtual void Change();
  // Fires OnSetBtnClick, in popup mode only.
  virtual void SetBtnClick();

 private:
  void Compute();
  void Act(int index);
  void DrawSetArrow(const TRect& r, TColor color);
  void Fit();
  int ButtonAt(POINT p);
  void InvalidatePressedRect();

  std::unique_ptr<TRzCalculatorColors> colors_;
  int pressed_ = kNoButton;     // under the held left button
  int hot_ = kNoButton;         // under the pointer
  TRect pressedRect_{};         // of the button pressed last
  bool doublePress_ = false;    // the held press is the second of a double click
  bool popupMode_ = false;
  Integer digitWidth_ = 8;
  Integer digitHeight_ = 13;
  Extended entry_ = 0;
  int decimals_ = 0;            // 0 in the integer part, n + 1 after n decimals
  TOperation pending_ = opNone; // waits for its right operand
  TOperation repeatOp_ = opNone;  // the operation "=" repeats
  Extended repeatEntry_ = 0;      // and its operand
  Extended result_ = 0;
  bool newEntry_ = true;
  bool firstOperand_ = true;
  bool showResult_ = true;
  bool error_ = false;
  bool boldButtons_ = false;
  bool themeAware_ = true;
};

}  // namespace widgets
