#include "widgets/calculator.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <iterator>

#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/themes.h"
#include "widgets/color_routines.h"
#include "widgets/glyph_routines.h"

namespace widgets {

void TRzCalculatorColors::SetColor(int index, TColor value) {
  if (index < 0 || index >= kCount) return;
  colors_[index] = value;
  if (owner_ != nullptr) owner_->Invalidate();
}

void TRzCalculatorColors::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TRzCalculatorColors*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  std::copy(std::begin(other->colors_), std::end(other->colors_), std::begin(colors_));
  if (owner_ != nullptr) owner_->Invalidate();
}

TRzCalculator::TRzCalculator(TComponent* owner)
    : TRzCustomPanel(owner), colors_(std::make_unique<TRzCalculatorColors>(this)) {
  SetBorderOuter(fsLowered);
  SetColor(clWindow);
  SetFlatColorAdjustment(0);
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), 147, 159);
  SetAutoSize(true);
  Fit();
  Clear();
}

void TRzCalculator::SetCalculatorColors(TRzCalculatorColors* v) {
  colors_->Assign(v);
  Invalidate();
}

void TRzCalculator::Fit() {
  digitWidth_ = std::max<Integer>(TextHeightOf(GetFont(), "0") / 2, 1);
  digitHeight_ = TextHeightOf(GetFont(), "0");
  SetBounds(GetLeft(), GetTop(), GetWidth(), GetHeight());  // auto-sized to the new digits
  Invalidate();
}

// The buttons are laid out for a square of this size only: any other size asked for
// (bounds, alignment, constraints) is turned back into it.
bool TRzCalculator::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  newWidth = newHeight = 5 * digitHeight_ + 84;
  return true;
}

// The square holds on every resize, also with AutoSize off and against Constraints.
void TRzCalculator::ConstrainedResize(Integer& minWidth, Integer& minHeight, Integer& maxWidth, Integer& maxHeight) {
  minWidth = minHeight = maxWidth = maxHeight = 5 * digitHeight_ + 84;
}

void TRzCalculator::CMFontChanged(TMessage& m) {
  TRzCustomPanel::CMFontChanged(m);
  Fit();
}

// Setting the value the accumulator already holds still leaves the error state: a caller
// that sets a value wants it shown, not the "E" of an earlier division by zero.
void TRzCalculator::SetResult(Extended v) {
  if (v == result_ && !error_) return;
  result_ = entry_ = v;
  pending_ = repeatOp_ = opNone;
  newEntry_ = firstOperand_ = showResult_ = true;
  decimals_ = 0;
  error_ = false;
  Invalidate();
}

void TRzCalculator::Digit(int d) {
  if (error_) return;
  // Every digit shows the entry, not only the first: after Set the entry is still being
  // typed while the result is shown, and the display would keep the result.
  showResult_ = false;
  if (newEntry_) {
    entry_ = d;
    newEntry_ = false;
    // A number begun after Set, which keeps the decimals of the result it shows, starts
    // in its integer part.
    decimals_ = 0;
  } else if (decimals_ == 0) {
    entry_ = std::fabs(entry_) * 10 + d;
    if (!std::isfinite(entry_)) error_ = true;
  } else {
    entry_ = std::fabs(entry_) + d * std::pow(10.0L, -decimals_);
    ++decimals_;
  }
  Invalidate();
}

void TRzCalculator::DecimalPoint() {
  if (error_ || decimals_ > 1) return;
  if (newEntry_) entry_ = 0;
  showResult_ = false;
  decimals_ = 1;
  newEntry_ = false;
  Invalidate();
}

void TRzCalculator::Operation(TOperation op) {
  if (error_) return;
  if (!firstOperand_) {
    Compute();
  } else {
    firstOperand_ = false;
    // Right after "=" an operation continues from the result; digits typed since then
    // start a new calculation with the typed number.
    if (!newEntry_) result_ = entry_;
  }
  pending_ = op;
  repeatOp_ = opNone;
  newEntry_ = true;
  decimals_ = 0;
}

void TRzCalculator::Compute() {
  if (pending_ == opNone) {
    result_ = entry_;
    newEntry_ = firstOperand_ = true;
    decimals_ = 0;
    return;
  }
  std::feclearexcept(FE_ALL_EXCEPT);
  switch (pending_) {
    case opAdd: result_ += entry_; break;
    case opSubtract: result_ -= entry_; break;
    case opMultiply: result_ *= entry_; break;
    case opDivide:
      // A divisor this close to zero counts as zero, as the platform's IsZero takes it.
      if (std::fabs(entry_) <= 1e-16L) {
        error_ = true;
        break;
      }
      result_ /= entry_;
      break;
    case opNone: break;
  }
  if (!std::isfinite(result_) || std::fetestexcept(FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO)) error_ = true;
  showResult_ = true;
  Invalidate();
}

// "=" does not leave its operation pending: left pending, the next number typed would be
// combined with the old result ("2+3=4=" would show 9, "2+3=4*2=" 10). The operation and its
// operand are kept apart for a repeated "=".
void TRzCalculator::Equals() {
  if (error_) return;
  if (pending_ != opNone) {
    repeatOp_ = pending_;
    repeatEntry_ = entry_;
    Compute();
    pending_ = opNone;
  } else if (repeatOp_ != opNone && newEntry_) {
    // "=" again repeats the last operation with the same operand.
    pending_ = repeatOp_;
    const Extended typed = entry_;
    entry_ = repeatEntry_;
    Compute();
    entry_ = typed;
    pending_ = opNone;
  } else {
    result_ = entry_;
    showResult_ = true;
  }
  newEntry_ = firstOperand_ = true;
  decimals_ = 0;
  Invalidate();
  Change();
}

void TRzCalculator::Change() {
  if (OnChange) OnChange(this);
}

void TRzCalculator::SetBtnClick() {
  if (popupMode_ && OnSetBtnClick) OnSetBtnClick(this);
}

void TRzCalculator::Clear() {
  result_ = entry_ = 0;
  pending_ = repeatOp_ = opNone;
  newEntry_ = firstOperand_ = showResult_ = true;
  decimals_ = 0;
  error_ = false;
  Invalidate();
}

void TRzCalculator::Set() {
  if (!firstOperand_) {
    Compute();
    pending_ = opNone;
    // The operand is spent: Set again hands back the same result, and the next digit
    // begins a new number instead of extending the operand behind the result.
    newEntry_ = firstOperand_ = true;
  } else if (!newEntry_) {
    // A number typed with no operation pending is what the user means to hand back.
    result_ = entry_;
    showResult_ = true;
  }
  SetBtnClick();
}

AnsiString TRzCalculator::DisplayText() const {
  if (error_) return "E";
  const Extended v = showResult_ ? result_ : entry_;
  AnsiString text = decimals_ < 2 ? FloatToStr(v) : FloatToStrF(v, ffFixed, 15, decimals_ - 1);
  if (text.find(DecimalSeparator) == AnsiString::npos) text += DecimalSeparator;
  return text;
}

// The buttons are measured inside the borders taken twice (the client area and its
// adjustment, then the borders once more) and placed from the control's corner, the margin c
// stepping over a two-pixel border: so the last column and row end inside the border.
TRect TRzCalculator::ButtonRect(int index) {
  TRect client = GetClientRect();
  AdjustClientRect(client);
  AdjustRectForBorders(client, false);
  const Integer b = (client.right - client.left - 24) / 5 + 1;
  const TFrameStyleEx outer = GetBorderOuter();
  const Integer c = (outer >= fsGroove && outer <= fsButtonUp) || outer == fsFlatBold || outer == fsFlatRounded ? 2 : 0;
  const Integer p[5] = {c + 4, c + b + 8, c + 2 * b + 12, c + 3 * b + 16, c + 4 * b + 20};
  auto cell = [&](int col, int row, int cols = 1, int rows = 1) {
    return TRect{p[col], p[row], p[col + cols - 1] + b, p[row + rows - 1] + b};
  };
  switch (index) {
    case 7: return cell(0, 1);
    case 8: return cell(1, 1);
    case 9: return cell(2, 1);
    case 14: return cell(3, 1);
    case 15: return cell(4, 1, 1, 2);
    case 4: return cell(0, 2);
    case 5: return cell(1, 2);
    case 6: return cell(2, 2);
    case 13: return cell(3, 2);
    case 1: return cell(0, 3);
    case 2: return cell(1, 3);
    case 3: return cell(2, 3);
    case 12: return cell(3, 3);
    case 16: return cell(4, 3, 1, 2);
    case 0: return cell(0, 4, 2);
    case 10: return cell(2, 4);
    case 11: return cell(3, 4);
    case 17: return popupMode_ ? cell(4, 0) : TRect{0, 0, 0, 0};
    default: return cell(0, 0, popupMode_ ? 4 : 5);
  }
}

int TRzCalculator::ButtonAt(POINT p) {
  for (int i = kNoButton; i >= 0; --i) {
    const TRect r = ButtonRect(i);
    if (PtInRect(&r, p)) return i;
  }
  return kNoButton;
}

void TRzCalculator::Act(int index) {
  if (index <= 9) Digit(index);
  else if (index == 10) DecimalPoint();
  else if (index >= 11 && index <= 14) Operation(static_cast<TOperation>(index - 10));
  else if (index == 15) Clear();
  else if (index == 16) Equals();
  else if (index == 17) Set();
  // 18, the display, does nothing
}

void TRzCalculator::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (!(ComponentState() & csDesigning) && !popupMode_ && GetVisible() && CanFocus()) SetFocus();
  TRzCustomPanel::MouseDown(button, shift, x, y);
  if (button == mbLeft) {
    const TRect client = GetClientRect();
    const POINT p{x, y};
    SetHotButton(PtInRect(&client, p) ? ButtonAt(p) : kNoButton);
    pressedRect_ = hot_ == kNoButton ? TRect{} : ButtonRect(hot_);
    SetPressedButton(hot_);
    doublePress_ = (shift & ssDouble) != 0;
  }
}

// The hot button follows the pointer's moves, not the hit test: while a button is held the
// mouse is captured and no hit test arrives, so a press released over another button would
// act on the first. A held button is drawn pressed only while the pointer is over it, as a
// push button rises when the pointer leaves it.
void TRzCalculator::MouseMove(TShiftState shift, Integer x, Integer y) {
  TRzCustomPanel::MouseMove(shift, x, y);
  SetHotButton(ButtonAt(POINT{x, y}));
}

// The pressed rectangle is repainted one pixel wider all round: a themed button is drawn
// that much larger than its rectangle, and its edge would keep the old look.
void TRzCalculator::InvalidatePressedRect() {
  if (!HandleAllocated()) return;
  TRect r = pressedRect_;
  InflateRect(&r, 1, 1);
  InvalidateRect(GetHandle(), &r, FALSE);
}

void TRzCalculator::SetPressedButton(int value) {
  if (value == pressed_) return;
  pressed_ = value;
  InvalidatePressedRect();
}

void TRzCalculator::SetHotButton(int value) {
  if (value == hot_) return;
  const bool pressedChanges = pressed_ != kNoButton && (value == pressed_ || hot_ == pressed_);
  hot_ = value;
  if (pressedChanges) InvalidatePressedRect();
}

// The button acts before OnClick and OnMouseUp see the release, so both read the new value.
void TRzCalculator::Click() {
  if (pressed_ == hot_) Act(pressed_);
  Repaint();
  TRzCustomPanel::Click();
}

void TRzCalculator::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // The second press of a double click brings no click of its own; it still presses the
  // button once more, or a quickly typed "11" would come out as "1".
  if (button == mbLeft && doublePress_ && pressed_ == hot_) Act(pressed_);
  doublePress_ = false;
  TRzCustomPanel::MouseUp(button, shift, x, y);
  if (button == mbLeft) SetPressedButton(kNoButton);
}

void TRzCalculator::Dispatch(TMessage& m) {
  if (m.Msg == WM_GETDLGCODE) {
    m.Result = DLGC_WANTARROWS;
    return;
  }
  // The release point decides the hot button even when no move reported it first.
  if (m.Msg == WM_LBUTTONUP) SetHotButton(ButtonAt(PointFromLParam(m.LParam)));
  TRzCustomPanel::Dispatch(m);
}

void TRzCalculator::KeyDown(Word& key, TShiftState shift) {
  TRzCustomPanel::KeyDown(key, shift);
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) return Digit(key - VK_NUMPAD0);
  if (key == VK_RETURN) return popupMode_ ? Set() : Equals();
  if (key == VK_DECIMAL) return DecimalPoint();
  if (key == VK_MULTIPLY) return Operation(opMultiply);
  if (key == VK_ADD) return Operation(opAdd);
  if (key == VK_SUBTRACT) return Operation(opSubtract);
  if (key == VK_DIVIDE) return Operation(opDivide);
  const bool shifted = shift & ssShift;
  if (key >= '0' && key <= '9') return shifted && key == '8' ? Operation(opMultiply) : Digit(key - '0');
  if (key == 'C') return Clear();
  if (key == VK_OEM_PLUS) return shifted ? Operation(opAdd) : Equals();
  if (key == VK_OEM_MINUS) return Operation(opSubtract);
  if (key == VK_OEM_2) return Operation(opDivide);
  if (key == VK_OEM_PERIOD && DecimalSeparator == '.') return DecimalPoint();
  if (key == VK_OEM_COMMA && DecimalSeparator == ',') return DecimalPoint();
}

void TRzCalculator::CMEnter(TMessage& m) {
  TRzCustomPanel::CMEnter(m);
  Invalidate();
}

void TRzCalculator::CMExit(TMessage& m) {
  TRzCustomPanel::CMExit(m);
  Invalidate();
}

void TRzCalculator::DrawDisplay(const TRect& r, TColor lineColor) {
  TCanvas* canvas = GetCanvas();
  TRect in = PaintBoxOutline(canvas, r, lineColor);
  if (Focused()) in = PaintBoxOutline(canvas, in, LightenColor(lineColor, 40));
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(colors_->GetColor(TRzCalculatorColors::kDisplay));
  canvas->FillRect(in);
  canvas->GetFont()->SetColor(colors_->GetColor(TRzCalculatorColors::kDisplayFont));
  canvas->RequiredState(csHandleValid | csFontValid | csBrushValid);
  const UINT old = SetTextAlign(canvas->GetHandle(), TA_RIGHT);
  canvas->TextRect(in, in.right - 2, in.top + (in.bottom - in.top - digitHeight_) / 2, DisplayText());
  SetTextAlign(canvas->GetHandle(), old);
}

void TRzCalculator::DrawButton(TRect r, int index) {
  TCanvas* canvas = GetCanvas();
  const bool themed = themeAware_ && ThemeServices()->ThemesEnabled();
  const bool flat = GetBorderOuter() == fsFlat || GetBorderOuter() == fsFlatBold || GetBorderOuter() == fsFlatRounded;
  const bool pressed = index == pressed_ && index == hot_;
  using K = TRzCalculatorColors;
  const int group = index <= 10 ? K::kNumberFont : index <= 14 ? K::kOperatorFont : K::kCommandFont;
  const TColor ink = colors_->GetColor(group);
  const TColor face = colors_->GetColor(group + 1);
  if (themed) {
    InflateRect(&r, 1, 1);
    ThemeServices()->DrawElement(canvas->GetHandle(),
                                 ThemeServices()->GetElementDetails(pressed ? tbPushButtonPressed : tbPushButtonNormal),
                                 r);
    canvas->GetBrush()->SetStyle(bsClear);
  } else {
    TRect in;
    if (face == clBtnFace)
      in = pressed ? PaintButtonFrame(canvas, r, true) : flat ? PaintFrameStyle(canvas, r, fsFlat) : Paint3DFrame(canvas, r, false);
    else
      in = flat ? PaintColorFrameStyle(canvas, r, face, fsFlat) : PaintColorButtonFrame(canvas, r, face, pressed);
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(face);
    canvas->FillRect(in);
    canvas->GetBrush()->SetStyle(bsClear);
  }
  if (pressed) OffsetRect(&r, 2, 2);
  canvas->GetFont()->SetColor(ink);
  if (index == 17) {
    DrawSetArrow(r, ink);
  } else {
    // The division sign is the code page's own: in GBK it is the two bytes A1 C2 ("÷"); the
    // single byte F7 of a Latin code page is only half a character here.
    static const char* const captions[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9",
                                           ".", "+", "-", "*", "÷", "C", "="};
    PaintTextCentered(canvas, captions[index], r);
  }
  canvas->GetBrush()->SetStyle(bsSolid);
}

// The Set button's upward arrow, a filled triangle centred in the button about as tall as a
// digit. Drawn here because no symbol font with that glyph is certain to be installed.
void TRzCalculator::DrawSetArrow(const TRect& r, TColor color) {
  TCanvas* canvas = GetCanvas();
  const Integer half = std::max<Integer>(digitHeight_ / 3, 2);
  const Integer cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  const Integer top = cy - half / 2, bottom = top + half;
  canvas->GetPen()->SetColor(color);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(color);
  canvas->Polygon({Point(cx - half, bottom), Point(cx, top), Point(cx + half, bottom)});
}

void TRzCalculator::Paint() {
  TCanvas* canvas = GetCanvas();
  TColor line = GetFlatColor();
  if (themeAware_ && ThemeServices()->ThemesEnabled()) {
    line = ThemedElementColor(0);
    const TRect in = PaintBoxOutline(canvas, TRect{0, 0, GetWidth(), GetHeight()}, line);
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(in);
  } else {
    TRzCustomPanel::Paint();
  }
  canvas->GetFont()->Assign(GetFont());
  if (boldButtons_) canvas->GetFont()->SetStyle(canvas->GetFont()->GetStyle() | fsBold);
  for (int i = 0; i <= kNoButton; ++i) {
    if (i == 17 && !popupMode_) continue;
    if (i == kNoButton)
      DrawDisplay(ButtonRect(i), line);
    else
      DrawButton(ButtonRect(i), i);
  }
}

}  // namespace widgets
