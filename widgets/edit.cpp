#include "widgets/edit.h"

#include <cmath>
#include <cstdlib>

#include "platform/rtl/arith.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/window/caret.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "widgets/calculator.h"
#include "widgets/popup_panel.h"

namespace widgets {

// ---- TRzCustomEdit ------------------------------------------------------------------------

TRzCustomEdit::TRzCustomEdit(TComponent* owner) : TRzFramed<TCustomMaskEdit>(owner) {}

void TRzCustomEdit::SetAlignment(TAlignment v) {
  if (alignment_ == v) return;
  alignment_ = v;
  if (HandleAllocated()) RecreateWnd();
}

void TRzCustomEdit::SetTextHint(const AnsiString& v) {
  if (textHint_ == v) return;
  textHint_ = v;
  if (!(ComponentState() & csLoading)) UpdateTextHint(v);
}

void TRzCustomEdit::SetTextHintVisibleOnFocus(bool v) {
  if (textHintVisibleOnFocus_ == v) return;
  textHintVisibleOnFocus_ = v;
  if (!(ComponentState() & csLoading)) UpdateTextHint(textHint_);
}

void TRzCustomEdit::UpdateTextHint(const AnsiString& hint) {
  if (!IsWindowsVersionOrLater(wvWinXP) || !ThemeServices()->ThemesEnabled() || !HandleAllocated()) return;
  const WideString wide = AnsiToWide(hint);
  SendMessage(GetHandle(), EM_SETCUEBANNER, textHintVisibleOnFocus_ ? 1 : 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TRzCustomEdit::SetReadOnly(bool v) {
  if (v == GetReadOnly()) return;
  TCustomMaskEdit::SetReadOnly(v);
  ReadOnlyChanged();
}

void TRzCustomEdit::ReadOnlyChanged() {
  if (GetReadOnly())
    HideDropButton();
  else
    ShowDropButton();
  ApplyStateColor();
  if (HandleAllocated()) SendMessage(GetHandle(), WM_NCPAINT, 1, 0);
}

void TRzCustomEdit::CreateParams(TCreateParams& params) {
  TRzFramed<TCustomMaskEdit>::CreateParams(params);
  params.Style = (params.Style | WS_CLIPCHILDREN) & ~static_cast<DWORD>(ES_MULTILINE | ES_RIGHT | ES_CENTER);
  if (alignment_ == taRightJustify) params.Style |= ES_RIGHT;
  if (alignment_ == taCenter) params.Style |= ES_CENTER;
}

void TRzCustomEdit::ValidateError() {
  if (OnValidateError) {
    AnsiString message;
    OnValidateError(this, message);
    if (!message.empty()) throw EDBEditError(message);
  }
  TRzFramed<TCustomMaskEdit>::ValidateError();
}

void TRzCustomEdit::CreateWnd() {
  TRzFramed<TCustomMaskEdit>::CreateWnd();
  UpdateTextHint(textHint_);
}

void TRzCustomEdit::GetEditRect(TRect& rect) { rect = GetClientRect(); }

void TRzCustomEdit::SetDropButtonVisible(bool v) {
  dropButtonVisible_ = v;
  // A read-only edit never shows the button, even when it is wished for while read-only:
  // turning read-only hides it, so passing the wish on as it stands would show it or not by
  // the order in which a layout or the code sets the two, and a button shown that way on a
  // read-only edit drops down nothing.
  SetShowDropButton(v && !GetReadOnly());
}

void TRzCustomEdit::HideDropButton() {
  if (dropButtonVisible_) SetShowDropButton(false);
}

void TRzCustomEdit::ShowDropButton() {
  if (dropButtonVisible_) SetShowDropButton(true);
}

void TRzCustomEdit::SetShowDropButton(bool v) {
  if (showDropButton_ == v) return;
  showDropButton_ = v;
  if (HandleAllocated()) RecreateWnd();  // the non-client size changes
}

void TRzCustomEdit::SetButtonState(TButtonState v) {
  if (buttonState_ == v) return;
  buttonState_ = v;
  if (HandleAllocated()) SendMessage(GetHandle(), WM_NCPAINT, 1, 0);
}

void TRzCustomEdit::SetFlatButtons(bool v) {
  flatButtons_ = v;
  if (HandleAllocated()) SendMessage(GetHandle(), WM_NCPAINT, 1, 0);
}

TRect TRzCustomEdit::DropButtonRect() {
  TRect r{0, 0, GetWidth(), GetHeight()};
  const int inset = GetBorderStyle() == bsSingle ? (ThemeServices()->ThemesEnabled() ? 1 : 2) : 0;
  InflateRect(&r, -inset, -inset);
  const int w = GetSystemMetrics(SM_CXVSCROLL);
  if (GetBiDiMode() != bdLeftToRight)
    r.right = r.left + w;
  else
    r.left = r.right - w;
  return r;
}

void TRzCustomEdit::RefreshHotFrame(bool mouseOver, bool value) {
  TRzFramed<TCustomMaskEdit>::RefreshHotFrame(mouseOver, value);
  // The button sits in the non-client area, which nothing else repaints when the focus or
  // the mouse comes or goes; a pressed button keeps its look until the drop-down ends.
  if (showDropButton_ && HandleAllocated() && buttonState_ != bsDown &&
      (flatButtons_ || GetFrameHotTrack() || ThemeServices()->ThemesEnabled()))
    SendMessage(GetHandle(), WM_NCPAINT, 1, 0);
}

void TRzCustomEdit::DrawDropButton(TRect r) {
  TCanvas canvas;
  HDC dc = GetWindowDC(GetHandle());
  canvas.SetHandle(dc);
  const bool hot = InControl() || OverControl();
  if (ThemeServices()->ThemesEnabled()) {
    if (flatButtons_ && !hot) {
      canvas.GetBrush()->SetColor(GetColor());
      canvas.FillRect(r);
      PaintDropDownArrow(&canvas, r, arWinXP, GetEnabled());
    } else {
      const TThemedComboBox state = !GetEnabled() ? tcDropDownButtonDisabled
                                    : buttonState_ == bsDown ? tcDropDownButtonPressed
                                    : hot            ? tcDropDownButtonHot
                                                     : tcDropDownButtonNormal;
      if (IsWindowsVersionOrLater(wvWinVista)) r = TRect{r.left, r.top - 1, r.right + 1, r.bottom + 1};
      ThemeServices()->DrawElement(dc, ThemeServices()->GetElementDetails(state), r);
    }
  } else if (!flatButtons_) {
    RECT fr = r;
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (buttonState_ == bsDown) state |= DFCS_PUSHED | DFCS_FLAT;
    if (!GetEnabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &fr, DFC_SCROLL, state);
  } else {
    TRect in = r;
    if (hot)
      in = PaintBevel(&canvas, r, buttonState_ == bsDown ? clBtnShadow : clBtnHighlight,
                      buttonState_ == bsDown ? clBtnHighlight : clBtnShadow, sdAllSides, 1);
    canvas.GetBrush()->SetColor(hot ? clBtnFace : GetColor());
    canvas.FillRect(in);
    PaintDropDownArrow(&canvas, in, arClassic, GetEnabled());
  }
  canvas.SetHandle(nullptr);
  ReleaseDC(GetHandle(), dc);
}

void TRzCustomEdit::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TRzCustomEdit::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

void TRzCustomEdit::RunDropDown() {
  if (!showDropButton_ || droppedDown_) return;
  // The mouse is not captured for the drop-down: it runs to its end before this returns, and
  // a capture taken for F4 or Alt+Down would hold the mouse until the next click, which
  // would then land on this edit instead of where the user clicked.
  droppedDown_ = true;
  SetButtonState(bsDown);
  try {
    DropDown();
    CloseUp();
  } catch (...) {
    droppedDown_ = false;
    SetButtonState(bsUp);
    throw;
  }
  droppedDown_ = false;
  SetButtonState(bsUp);
}

void TRzCustomEdit::KeyDown(Word& key, TShiftState shift) {
  TRzFramed<TCustomMaskEdit>::KeyDown(key, shift);
  const bool f4 = key == VK_F4 && (shift & (ssShift | ssCtrl | ssAlt)) == 0;
  const bool altDown = key == VK_DOWN && (shift & ssAlt);
  if (showDropButton_ && (f4 || altDown)) {
    key = 0;
    RunDropDown();
  }
}

namespace {

// The first 32-bit line of the platform (version 4.0).
bool VersionFour() {
  return IsWindowsVersion(wvWin95) || (IsWindowsVersion(wvWinNT) && IsWindowsVersionOrLater(wvWinNT));
}

}  // namespace

void TRzCustomEdit::KeyPress(char& key) {
  // Version 4.0 of the platform's single-line edit mishandles Enter when it is right-aligned,
  // so there the key is kept from it.
  if (key == '\r' && !GetTabOnEnter() && VersionFour() && alignment_ == taRightJustify) {
    key = 0;
    return;
  }
  TRzFramed<TCustomMaskEdit>::KeyPress(key);
}

void TRzCustomEdit::CMEnter(TMessage& m) {
  // Version 4.0 selects the text before the state colour and frame follow the focus, so
  // that they already see the whole text selected.
  if (VersionFour() && GetAutoSelect() && !(GetControlState() & csLButtonDown)) SelectAll();
  TRzFramed<TCustomMaskEdit>::CMEnter(m);
}

void TRzCustomEdit::ReleaseButton() {
  if (droppedDown_) return;
  if (buttonState_ != bsUp) SetButtonState(bsUp);
  // The press is forgotten with the mouse: its release lands on another window, and a press
  // still taken to be held would keep the next entry from selecting the text.
  if (HandleAllocated() && GetCapture() == GetHandle()) {
    ReleaseCapture();
    SetControlState(GetControlState() & ~static_cast<TControlState>(csClicked | csLButtonDown));
  }
}

void TRzCustomEdit::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_KILLFOCUS:
      // An edit that lost the focus while a press on it was held keeps the mouse no longer.
      TRzFramed<TCustomMaskEdit>::Dispatch(m);
      ReleaseButton();
      return;
    case WM_NCCALCSIZE:
      TRzFramed<TCustomMaskEdit>::Dispatch(m);
      if (showDropButton_) {
        RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : reinterpret_cast<RECT*>(m.LParam);
        const int w = GetSystemMetrics(SM_CXVSCROLL) - (ThemeServices()->ThemesEnabled() ? 1 : 0);
        if (GetBiDiMode() != bdLeftToRight)
          r->left += w;
        else
          r->right -= w;
      }
      return;
    case WM_NCPAINT:
      TRzFramed<TCustomMaskEdit>::Dispatch(m);
      // Only the button is painted: the rest of the window inside the border is the client
      // area, and filling it here would wipe the text on every forced non-client repaint
      // (a button press, a read-only change), with nothing to paint the text again.
      if (showDropButton_) DrawDropButton(DropButtonRect());
      m.Result = 0;
      return;
    case WM_NCHITTEST: {
      TRzFramed<TCustomMaskEdit>::Dispatch(m);
      if (!showDropButton_) return;
      // The strip is tested by its rectangle: the window system answers "nowhere" for the edit's
      // border as well, so taking that answer for the button would turn a press on the border
      // into a drop-down.
      RECT w;
      GetWindowRect(GetHandle(), &w);
      const POINT p{static_cast<short>(LOWORD(m.LParam)) - w.left, static_cast<short>(HIWORD(m.LParam)) - w.top};
      const TRect button = DropButtonRect();
      overButton_ = PtInRect(&button, p);
      if (overButton_) m.Result = HTCLIENT;
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (showDropButton_ && overButton_) {
        if (CanFocus()) SetFocus();
        RunDropDown();
        return;
      }
      // A press whose handling took the focus elsewhere lets the mouse go at once.
      TRzFramed<TCustomMaskEdit>::Dispatch(m);
      if (!Focused()) ReleaseButton();
      return;
    case WM_RBUTTONDOWN:
      if (showDropButton_ && overButton_) return;
      break;
    case WM_SETCURSOR:
      // Over the button the arrow shows, not the text cursor the client hit would give.
      if (showDropButton_ && overButton_) m.LParam = MAKELPARAM(0, HIWORD(m.LParam));
      break;
    default: break;
  }
  TRzFramed<TCustomMaskEdit>::Dispatch(m);
}

void TRzCustomEdit::InvalidKeyBeep() {
  if (beepOnInvalidKey_) EditBeep();
}

// ---- TRzNumericEdit -----------------------------------------------------------------------

TRzNumericEdit::TRzNumericEdit(TComponent* owner) : TRzEdit(owner) {
  SetBounds(GetLeft(), GetTop(), 65, 21);
  SetAlignment(taRightJustify);
  SetText(FormatValue(0));
}

AnsiString TRzNumericEdit::FormatValue(Extended v) { return FormatFloat(displayFormat_, v); }

Extended TRzNumericEdit::ParseText() {
  const AnsiString s = Trim(GetText());
  if (s.empty()) return 0;
  const bool negative = s.front() == '-' || (s.front() == '(' && s.find(')') == s.size() - 1);
  AnsiString t;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    const bool exponent = allowScientific_ && (c == 'E' || c == 'e');
    if ((c >= '0' && c <= '9') || c == DecimalSeparator || exponent) {
      t += c;
    } else if (c == '-') {
      if (!allowScientific_ || (i > 0 && (s[i - 1] == 'E' || s[i - 1] == 'e'))) t += c;
    }
  }
  if (t.empty()) return 0;
  if (negative && t.front() != '-') t.insert(t.begin(), '-');
  return StrToFloatDef(t, 0);
}

Extended TRzNumericEdit::GetValue() {
  try {
    if (!GetText().empty()) return ParseText();
    if (allowBlank_) return blankValue_;
    SetText(FormatValue(min_));
    return ParseText();
  } catch (...) {
    return min_;
  }
}

void TRzNumericEdit::SetValue(Extended v) {
  if (v != ParseText()) SetText(FormatValue(v));
}

Int64 TRzNumericEdit::GetIntValue() { return Round(GetValue()); }

void TRzNumericEdit::SetIntegersOnly(bool v) {
  if (integersOnly_ == v) return;
  integersOnly_ = v;
  if (v) SetValue(static_cast<Extended>(GetIntValue()));
}

void TRzNumericEdit::SetMin(Extended v) {
  if (min_ == v) return;
  min_ = v;
  if (min_ > max_) max_ = min_;
  Invalidate();
}

void TRzNumericEdit::SetMax(Extended v) {
  if (max_ == v) return;
  max_ = v;
  if (max_ < min_) min_ = max_;
  Invalidate();
}

void TRzNumericEdit::SetDisplayFormat(const AnsiString& v) {
  if (displayFormat_ == v) return;
  displayFormat_ = v;
  SetValue(GetValue());
  if (!(ComponentState() & csLoading)) SetText(FormatValue(GetValue()));
}

bool TRzNumericEdit::IsValidChar(char key) {
  const auto c = static_cast<unsigned char>(key);
  const bool sign = key == '+' || key == '-';
  bool valid;
  if (c < 32) {
    // Control characters pass the filter but not the place rules below: with integers only,
    // nothing (a paste or a backspace either) acts in front of a leading sign.
    valid = key != '\r';
  } else {
    valid = key == '(' || key == ')' || sign || (key >= '0' && key <= '9');
    if (!integersOnly_) valid = valid || key == DecimalSeparator || (allowScientific_ && (key == 'E' || key == 'e'));
  }
  if (!valid) return false;
  const AnsiString text = GetText();
  const Integer selStart = GetSelStart(), selLength = GetSelLength();
  if (key == DecimalSeparator && !integersOnly_)
    return text.find(DecimalSeparator) == AnsiString::npos ||
           (selLength > 0 && GetSelText().find(DecimalSeparator) != AnsiString::npos);
  if (!integersOnly_) return true;
  const bool hasSign = text.find_first_of("+-") != AnsiString::npos;
  if (sign) {
    if (selStart == 0 && !hasSign) return true;
    if (selLength == static_cast<Integer>(text.size())) return true;
    return selStart == 0 && selLength > 0 && GetSelText().find_first_of("+-") != AnsiString::npos;
  }
  return !(selStart == 0 && selLength == 0 && !text.empty() && (text.front() == '+' || text.front() == '-'));
}

Extended TRzNumericEdit::CheckValue(Extended v, bool& rangeError) {
  Extended r = v;
  if (min_ != max_ || checkRange_) {
    bool autoCorrect = true;
    if (v < min_) {
      RangeError(v, min_, autoCorrect);
      if (autoCorrect)
        r = min_;
      else
        rangeError = true;
    } else if (v > max_) {
      RangeError(v, max_, autoCorrect);
      if (autoCorrect)
        r = max_;
      else
        rangeError = true;
    }
  }
  valueChanged_ = r != lastValue_;
  lastValue_ = r;
  return r;
}

void TRzNumericEdit::RangeError(Extended enteredValue, Extended adjustedValue, bool& autoCorrect) {
  if (OnRangeError) OnRangeError(this, enteredValue, adjustedValue, autoCorrect);
}

void TRzNumericEdit::Loaded() {
  TRzEdit::Loaded();
  reformatting_ = true;
  lastValue_ = ParseText();
  SetText(FormatValue(lastValue_));
  reformatting_ = false;
}

void TRzNumericEdit::Change() {
  if ((ComponentState() & csLoading) || reformatting_) return;
  TRzEdit::Change();
}

void TRzNumericEdit::KeyDown(Word& key, TShiftState shift) {
  TRzEdit::KeyDown(key, shift);
  // Judged after the handlers: one that takes the key away also keeps its character as typed.
  keypadDecimal_ = key == VK_DECIMAL;
}

void TRzNumericEdit::DropDown() {
  if (GetReadOnly()) return;
  try {
    TRzEdit::DropDown();
    // The focus moves of the popup fire neither OnEnter nor OnExit.
    TNotifyEvent enter = std::move(OnEnter), exit = std::move(OnExit);
    OnEnter = nullptr;
    OnExit = nullptr;
    try {
      ShowCalculator();
    } catch (...) {
      OnEnter = std::move(enter);
      OnExit = std::move(exit);
      throw;
    }
    OnEnter = std::move(enter);
    OnExit = std::move(exit);
  } catch (...) {
    // The drop-down step swallows every failure: the edit keeps its value.
  }
}

void TRzNumericEdit::ShowCalculator() {
  if (GetParent() == nullptr) return;
  const bool autoSelect = GetAutoSelect();
  SetAutoSelect(false);
  try {
    auto panel = std::make_unique<TRzPopupPanel>(this);
    panel->SetParent(GetParent());
    // Name, colour and size only: a bold or italic edit still gets the calculator's own faces.
    panel->GetFont()->SetName(GetFont()->GetName());
    panel->GetFont()->SetColor(GetFont()->GetColor());
    panel->GetFont()->SetSize(GetFont()->GetSize());
    auto* calc = new TRzCalculator(panel.get());
    calc->SetParent(panel.get());
    calc->SetPopupMode(true);
    calc->SetThemeAware(ThemedFramingActive());
    calc->SetColor(GetColor());
    calc->SetResult(GetValue());
    calc->SetCalculatorColors(calculatorColors_.get());
    calc->SetBoldButtons(calculatorBoldButtons_);
    if ((GetFrameVisible() && !ThemedFramingActive() && GetFrameStyle() == fsFlat) || GetFrameStyle() == fsFlatBold) {
      calc->SetBorderOuter(fsFlat);
      calc->SetFlatColor(GetFrameColor());
    }
    TRzPopupPanel* p = panel.get();
    calc->OnSetBtnClick = [p](TObject*) { p->Close(); };
    if (p->Popup(this)) SetValue(calc->GetResult());
  } catch (...) {
    // A fault inside the calculator leaves the edit as it was, its value unchanged.
  }
  SetAutoSelect(autoSelect);
}

void TRzNumericEdit::KeyPress(char& key) {
  if (keypadDecimal_) {
    keypadDecimal_ = false;
    key = DecimalSeparator;
  }
  TRzEdit::KeyPress(key);
  if (key != 0 && !IsValidChar(key)) {
    key = 0;
    InvalidKeyBeep();
  }
}

void TRzNumericEdit::CMEnter(TMessage& m) {
  // Taking the focus back from a refused exit is no new entry: the typed text stays as typed.
  if (refocusing_) return;
  valueChanged_ = false;
  lastValue_ = ParseText();
  if (!allowBlank_) SetText(FormatValue(lastValue_));
  TRzEdit::CMEnter(m);
}

void TRzNumericEdit::CMExit(TMessage& m) {
  if (allowBlank_ && GetText().empty()) {
    TRzEdit::CMExit(m);
    return;
  }
  Extended r;
  try {
    bool rangeError = false;
    r = CheckValue(ParseText(), rangeError);
    if (rangeError) {
      refocusing_ = true;
      try {
        SetFocus();
      } catch (...) {
        refocusing_ = false;
        throw;
      }
      refocusing_ = false;
      return;
    }
  } catch (...) {
    r = min_;
    SetValue(r);
  }
  SetText(FormatValue(r));
  TRzEdit::CMExit(m);
}

void TRzNumericEdit::Dispatch(TMessage& m) {
  if ((m.Msg == WM_PASTE || m.Msg == WM_CUT) && GetReadOnly()) return;
  TRzEdit::Dispatch(m);
}

// ---- TRzMemo ------------------------------------------------------------------------------

TRzMemo::TRzMemo(TComponent* owner) : TRzFramed<TCustomMemo>(owner) {}

void TRzMemo::SetReadOnly(bool v) {
  if (v == GetReadOnly()) return;
  TCustomMemo::SetReadOnly(v);
  ApplyStateColor();
}

void TRzMemo::RefreshHotFrame(bool mouseOver, bool value) {
  if (mouseOver) {
    TRzFramed<TCustomMemo>::RefreshHotFrame(true, value);
    return;
  }
  if (GetFrameHotTrack()) InvalidateFrame();
  ApplyStateColor();
}

Integer TRzMemo::CaretLine() {
  if (!HandleAllocated()) return 1;
  if (GetSelLength() > 0 && Focused()) {
    POINT caret{};
    ::GetCaretPos(&caret);
    const auto at = static_cast<LONG>(Send(EM_CHARFROMPOS, 0, MAKELONG(caret.x, caret.y)));
    return at == -1 ? 1 : HIWORD(at) + 1;
  }
  // Without the focus the memo has no caret: the caret position would be that of the window
  // that has the focus, a wrong line, so the selection start stands for it.
  return static_cast<Integer>(Send(EM_LINEFROMCHAR, GetSelStart())) + 1;
}

Integer TRzMemo::CaretColumn() {
  if (!HandleAllocated()) return 1;
  if (!Focused()) {
    // As for the line: another window's caret would give a wrong column.
    const Integer line = CaretLine() - 1;
    return GetSelStart() - static_cast<Integer>(Send(EM_LINEINDEX, line)) + 1;
  }
  POINT caret{};
  ::GetCaretPos(&caret);
  const auto at = static_cast<LONG>(Send(EM_CHARFROMPOS, 0, MAKELONG(caret.x, caret.y)));
  if (at == -1) return 1;
  return LOWORD(at) - static_cast<Integer>(Send(EM_LINEINDEX, HIWORD(at))) + 1;
}

void TRzMemo::MoveCaretToColumn(Integer value) {
  if (!HandleAllocated()) return;
  const auto start = static_cast<Integer>(Send(EM_LINEINDEX, CaretLine() - 1));
  const auto length = static_cast<Integer>(Send(EM_LINELENGTH, start));
  if (value > length + 1) return;
  Send(EM_SETSEL, start + value - 1, start + value - 1);
  LineColChange();
}

void TRzMemo::MoveCaretToLine(Integer value) {
  if (!HandleAllocated()) return;
  const auto start = static_cast<LONG>(Send(EM_LINEINDEX, value - 1));
  Send(EM_SETSEL, start, start);
  if (CaretLine() != value) return;
  const auto first = static_cast<Integer>(Send(EM_GETFIRSTVISIBLELINE));
  Send(EM_LINESCROLL, 0, value - first - 1);
  LineColChange();
}

void TRzMemo::LineColChange() {
  if (OnLineColChange) OnLineColChange(this, CaretLine(), CaretColumn());
  ClipboardChange();
}

void TRzMemo::ClipboardChange() {
  if (OnClipboardChange) OnClipboardChange(this, GetSelLength() > 0, Clipboard()->HasFormat(CF_TEXT));
}

void TRzMemo::CreateWnd() {
  TRzFramed<TCustomMemo>::CreateWnd();
  LineColChange();
}

void TRzMemo::Change() {
  TRzFramed<TCustomMemo>::Change();
  LineColChange();
}

void TRzMemo::Click() {
  TRzFramed<TCustomMemo>::Click();
  LineColChange();
}

void TRzMemo::KeyDown(Word& key, TShiftState shift) {
  TRzFramed<TCustomMemo>::KeyDown(key, shift);
  LineColChange();
}

void TRzMemo::KeyUp(Word& key, TShiftState shift) {
  TRzFramed<TCustomMemo>::KeyUp(key, shift);
  LineColChange();
}

void TRzMemo::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TRzFramed<TCustomMemo>::MouseUp(button, shift, x, y);
  ClipboardChange();
}

// The wheel-lines setting that means a page per notch.
constexpr Integer kWheelPageScroll = 65535;

bool TRzMemo::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (OnMouseWheel || !HandleAllocated()) {
    if (TRzFramed<TCustomMemo>::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
    bool handled = false;
    const TMouseWheelUpDownEvent& turned = wheelDelta < 0 ? OnMouseWheelDown : OnMouseWheelUp;
    if (turned) turned(this, shift, mousePos, handled);
    return handled;
  }
  const Integer lines = Mouse != nullptr ? Mouse->GetWheelScrollLines() : 3;
  Integer count = wheelDelta / WHEEL_DELTA;
  const bool pages = lines == kWheelPageScroll;
  if (!pages) count *= lines;
  WPARAM code;
  if (pages)
    code = count > 0 ? SB_PAGEUP : SB_PAGEDOWN;
  else
    code = count > 0 ? SB_LINEUP : SB_LINEDOWN;
  for (Integer i = 0; i < std::abs(count); ++i)
    if (HIWORD(Send(EM_SCROLL, code)) == 0) break;
  return true;
}

}  // namespace widgets
