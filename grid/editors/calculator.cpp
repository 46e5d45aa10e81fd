#include "grid/editors/calculator.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "grid/editors/edit_button_control.h"
#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/classes/layout_resources.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/strings.h"
#include "platform/rtl/arith.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"

namespace {

// The characters of the keys by tag, as the layout numbers them.
constexpr char kTagChars[] = {0,   '7', '8', '9', '/', 'S', 'C', '4', '5', '6', '*', '%',
                              'A', '1', '2', '3', '-', 'R', 8,   '0', 'I', '.', '+', '='};

bool IsOperatorKey(char key) {
  return key == 13 || key == '%' || key == '*' || key == '+' || key == '-' || key == '/' || key == '=';
}

// Widens control by extra, and with it the children that reach its right side (the display's
// text, which is right-justified).
void Widen(TControl* control, Integer extra) {
  const Integer width = control->GetWidth();
  control->SetWidth(width + extra);
  if (auto* parent = dynamic_cast<TWinControl*>(control))
    for (Integer i = 0; i < parent->ControlCount(); ++i)
      if (TControl* child = parent->Controls(i); width - (child->GetLeft() + child->GetWidth()) <= 8)
        child->SetWidth(child->GetWidth() + extra);
}

TLabel* TextBoxOf(const TCalculatorEh* c) { return dynamic_cast<TLabel*>(c->FindComponent("TextBox")); }

}  // namespace

// ---------------------------------------------------------------------------------------
// TCalculatorEh

TCalculatorEh::TCalculatorEh(TComponent* owner) : TCustomControl(owner) {
  SetColor(clWindow);
  if (Screen != nullptr) pixelsPerInch_ = Screen->GetPixelsPerInch();
  // Reading the layout scales it (Loaded).
  InitInheritedComponent(this, ClassInfoOfType(typeid(TCustomControl)));
  for (Integer i = 0; i < ComponentCount(); ++i) {
    if (auto* key = dynamic_cast<TSpeedButtonEh*>(Components(i))) {
      key->SetStyle(ebsGlyphEh);
      key->SetActive(true);
    }
  }
  // The layout's font is not installed here, and the captions of a substitute ("Cancel",
  // "sqrt") run over the layout's keys; and the layout lays Cancel over the lower half of
  // the tall C key, across the middle where C's caption is drawn, hiding most of it.
  FitKeys();
}

void TCalculatorEh::ReadStateStarting() {
  scalingFlags_ = kAllScalingFlags;
  readingOwnLayout_ = true;
}

void TCalculatorEh::Loaded() {
  TCustomControl::Loaded();
  readingOwnLayout_ = false;
  if (scalingFlags_ == 0) return;
  ScaleToFont();
  scalingFlags_ = 0;
}

void TCalculatorEh::ScaleToFont() {
  const Integer screenPixels = Screen != nullptr ? Screen->GetPixelsPerInch() : 96;
  // Scaled once for the layout read (the resolution stays the one read): a font set since
  // is the program's own, made for this screen.
  if ((scalingFlags_ & sfFont) && pixelsPerInch_ > 0 && pixelsPerInch_ != screenPixels)
    GetFont()->SetHeight(MulDiv(GetFont()->GetHeight(), screenPixels, pixelsPerInch_));
  scalingFlags_ &= static_cast<Byte>(~sfFont);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  SIZE zero{};
  GetTextExtentPoint32(dc, "0", 1, &zero);
  SelectObject(dc, old);
  DeleteDC(dc);
  const Integer current = zero.cy;
  if (current == TextHeight || TextHeight <= 0 || current <= 0) return;
  const Integer clientWidth = GetClientWidth(), clientHeight = GetClientHeight();
  for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->ChangeScale(current, TextHeight);
  SetClientWidth(MulDiv(clientWidth, current, TextHeight));
  SetClientHeight(MulDiv(clientHeight, current, TextHeight));
  TextHeight = current;
}

void TCalculatorEh::FitKeys() {
  std::vector<TSpeedButtonEh*> keys;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (auto* key = dynamic_cast<TSpeedButtonEh*>(Controls(i)); key != nullptr && key->GetVisible()) keys.push_back(key);
  // A key spanning two rows gives way to a key laid over its lower part.
  for (TSpeedButtonEh* upper : keys)
    for (TSpeedButtonEh* lower : keys)
      if (lower != upper && lower->GetLeft() == upper->GetLeft() && lower->GetTop() > upper->GetTop() &&
          lower->GetTop() < upper->GetTop() + upper->GetHeight())
        upper->SetHeight(lower->GetTop() - upper->GetTop() - 1);
  // The caption needs its width plus room for the key's edges on both sides.
  constexpr Integer kCaptionRoom = 6;
  HDC dc = CreateCompatibleDC(nullptr);
  std::map<Integer, Integer> growth;  // a column's left edge -> the width its keys lack
  for (TSpeedButtonEh* key : keys) {
    const AnsiString caption = key->GetCaption();
    HGDIOBJ old = SelectObject(dc, key->GetFont()->GetHandle());
    SIZE size{};
    GetTextExtentPoint32(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    SelectObject(dc, old);
    const Integer lack = size.cx + kCaptionRoom - key->GetWidth();
    if (lack > 0) growth[key->GetLeft()] = std::max(growth[key->GetLeft()], lack);
  }
  DeleteDC(dc);
  // From the right, so that the columns still to widen keep their places meanwhile.
  for (auto it = growth.rbegin(); it != growth.rend(); ++it) {
    const Integer left = it->first, lack = it->second;
    for (Integer i = 0; i < ControlCount(); ++i) {
      TControl* c = Controls(i);
      if (c->GetLeft() > left)
        c->SetLeft(c->GetLeft() + lack);
      else if (c->GetLeft() == left || c->GetLeft() + c->GetWidth() > left)
        Widen(c, lack);  // the column's keys, and the display over it
    }
  }
  Integer minLeft = std::numeric_limits<Integer>::max(), minTop = minLeft, maxRight = 0, maxBottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!c->GetVisible()) continue;
    minLeft = std::min(minLeft, c->GetLeft());
    minTop = std::min(minTop, c->GetTop());
    maxRight = std::max(maxRight, c->GetLeft() + c->GetWidth());
    maxBottom = std::max(maxBottom, c->GetTop() + c->GetHeight());
  }
  if (maxRight == 0) return;
  SetClientWidth(maxRight + minLeft);
  SetClientHeight(maxBottom + minTop);
}

void TCalculatorEh::SetBorderStyle(TFormBorderStyle value) {
  if (value != bsNone) value = bsSingle;
  if (value == borderStyle_) return;
  const Integer clientWidth = GetWidth() - FrameHeight(), clientHeight = GetHeight() - FrameHeight();
  borderStyle_ = value;
  RecreateWnd();
  SetBounds(GetLeft(), GetTop(), clientWidth + FrameHeight(), clientHeight + FrameHeight());
}

Integer TCalculatorEh::FrameHeight() {
  if (borderStyle_ == bsNone) return 0;
  return 2 * GetSystemMetrics(GetCtl3D() ? SM_CYEDGE : SM_CYBORDER);
}

void TCalculatorEh::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (borderStyle_ != bsSingle) return;
  if (GetCtl3D()) params.ExStyle |= WS_EX_CLIENTEDGE;
  else params.Style |= WS_BORDER;
}

void TCalculatorEh::DefineProperties(TFiler& filer) {
  TCustomControl::DefineProperties(filer);
  const bool own = filer.GetRoot() == this;
  filer.DefineProperty(
      "TextHeight",
      [this, own](TReader& reader) {
        const Int64 value = reader.ReadInteger();
        if (own) TextHeight = static_cast<Integer>(value);
      },
      [this](TWriter& writer) { writer.WriteInteger(TextHeight); }, own);
}

void TCalculatorEh::SetPixelsPerInch(Integer value) {
  if (value != 0 && value <= 35) return;
  // The resolution of a layout that holds the calculator as a child is that layout's.
  if ((ComponentState() & csLoading) && !readingOwnLayout_) return;
  // A resolution cleared before a layout is read stays cleared: the stored one is ignored.
  if ((ComponentState() & csLoading) && pixelsPerInch_ == 0) return;
  pixelsPerInch_ = value;
}

char TCalculatorEh::KeyCharOfTag(Integer tag) {
  return tag >= 0 && tag < static_cast<Integer>(sizeof kTagChars) ? kTagChars[tag] : 0;
}

void TCalculatorEh::SpeedButtonClick(TObject* sender) {
  if (auto* c = dynamic_cast<TComponent*>(sender)) {
    const char key = KeyCharOfTag(c->Tag);
    if (key != 0) HandleKeyChar(key);
  }
}

TSpeedButtonEh* TCalculatorEh::Key(const AnsiString& name) const {
  return dynamic_cast<TSpeedButtonEh*>(FindComponent(name));
}

AnsiString TCalculatorEh::DisplayText() const {
  TLabel* box = TextBoxOf(this);
  return box != nullptr ? box->GetCaption() : AnsiString("0");
}

Extended TCalculatorEh::DisplayValue() const {
  if (entryState_ == cesError) return 0;
  return StrToFloat(Trim(DisplayText()));
}

void TCalculatorEh::ShowValue(Extended x) {
  if (TLabel* box = TextBoxOf(this)) box->SetCaption(FloatToStrF(x, ffGeneral, 15, 0));
}

AnsiString TCalculatorEh::EqualCaption() const {
  // A pending operation with a number being typed computes on "=", whatever the left
  // operand: "0 - 5" must give -5, not close with 5.
  const bool pending = pendingOperator_ == '*' || pendingOperator_ == '+' || pendingOperator_ == '-' ||
                       pendingOperator_ == '/';
  return entryState_ == cesTyping && pending ? "=" : "Ok";
}

void TCalculatorEh::UpdateEqualCaption() {
  if (TSpeedButtonEh* equal = Key("spEqual")) equal->SetCaption(EqualCaption());
}

void TCalculatorEh::Clear() {
  entryState_ = cesResult;
  ShowValue(0);
  leftOperand_ = 0;
  pendingOperator_ = '=';
}

void TCalculatorEh::Error() {
  entryState_ = cesError;
  if (TLabel* box = TextBoxOf(this)) box->SetCaption("Error");
}

void TCalculatorEh::StartNumber() {
  if (entryState_ != cesResult) return;
  if (TLabel* box = TextBoxOf(this)) box->SetCaption("0");
  entryState_ = cesTyping;
}

void TCalculatorEh::Copy() { Clipboard()->SetAsText(DisplayText()); }

void TCalculatorEh::Paste() {
  if (Clipboard()->HasFormat(CF_TEXT)) ShowValue(StrToFloat(Trim(Clipboard()->GetAsText())));
}

void TCalculatorEh::HandleKeyChar(char key) {
  key = static_cast<char>(std::toupper(static_cast<unsigned char>(key)));
  if (entryState_ == cesError && key != 'C') return;
  TLabel* box = TextBoxOf(this);
  if (box == nullptr) return;
  if (key == DecimalSeparator || key == ',' || key == '.') {
    StartNumber();
    if (box->GetCaption().find(DecimalSeparator) == AnsiString::npos) box->SetCaption(box->GetCaption() + DecimalSeparator);
    return;
  }
  if (key == 3) {
    Copy();
  } else if (key == 22) {
    Paste();
  } else if (key == 8) {
    StartNumber();
    const AnsiString text = box->GetCaption();
    if (text.size() == 1 || (text.size() == 2 && text[0] == '-')) box->SetCaption("0");
    else box->SetCaption(text.substr(0, text.size() - 1));
  } else if (IsOperatorKey(key)) {
    if (entryState_ == cesTyping) {
      entryState_ = cesResult;
      Extended v = DisplayValue();
      if (key == '%') {
        if (pendingOperator_ == '*' || pendingOperator_ == '/') v = v / 100;
        else if (pendingOperator_ == '+' || pendingOperator_ == '-') v = leftOperand_ * v / 100;
      }
      switch (pendingOperator_) {
        case '*': ShowValue(leftOperand_ * v); break;
        case '+': ShowValue(leftOperand_ + v); break;
        case '-': ShowValue(leftOperand_ - v); break;
        case '/':
          if (v == 0) Error();
          else ShowValue(leftOperand_ / v);
          break;
        default: break;
      }
    }
    pendingOperator_ = key;
    leftOperand_ = DisplayValue();
  } else if (key == 27 || key == 'C') {
    Clear();
  } else if (key >= '0' && key <= '9') {
    StartNumber();
    AnsiString text = box->GetCaption();
    if (text == "0") text.clear();
    const size_t room = text.find('-') != AnsiString::npos ? 16 : 15;
    if (text.find('E') == AnsiString::npos && text.size() < room) text += key;
    box->SetCaption(text.empty() ? AnsiString("0") : text);
  } else if (key == 'I') {
    ShowValue(-DisplayValue());
  } else if (key == 'R' || key == 'S') {
    if (entryState_ == cesResult || entryState_ == cesTyping) {
      entryState_ = cesResult;
      const Extended v = DisplayValue();
      if (key == 'R' && v != 0) ShowValue(1 / v);
      else if (key == 'S' && v >= 0) ShowValue(std::sqrt(v));
      else Error();
    }
  }
  // Any other key changes nothing, the Cancel key ("A") included: the drop-down is left
  // through Escape or a click outside it, which the owner handles.
  UpdateEqualCaption();
}

void TCalculatorEh::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key != 0) HandleKeyChar(key);
}

void TCalculatorEh::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == VK_DELETE) HandleKeyChar('C');
}

bool TCalculatorEh::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if (entryState_ != cesError) ShowValue(DisplayValue() + (wheelDelta < 0 ? -1 : 1));
  return true;
}

// ---------------------------------------------------------------------------------------
// TPopupCalculatorEh

TPopupCalculatorEh::TPopupCalculatorEh(TComponent* owner) : TCalculatorEh(owner) {
  SetControlStyle(GetControlStyle() | csReplicatable);
  SetParentCtl3D(false);
  SetCtl3D(true);
  // The frame is outside the client area the layout gives.
  SetBounds(GetLeft(), GetTop(), GetWidth() + 2 * BorderWidth(), GetHeight() + 2 * BorderWidth());
  SetTabStop(false);
  SetFlat(true);
  flat_ = true;
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* key = dynamic_cast<TSpeedButtonEh*>(Components(i))) key->SetFlat(true);
}

IDropDownOwnerEh* TPopupCalculatorEh::DropDownOwner() const { return dynamic_cast<IDropDownOwnerEh*>(Owner()); }

void TPopupCalculatorEh::HandleKeyChar(char key) {
  if ((key == 13 || key == '=') && CanCloseOnEnter()) {
    if (IDropDownOwnerEh* owner = DropDownOwner()) owner->CloseUp(true);
    return;
  }
  TCalculatorEh::HandleKeyChar(key);
}

bool TPopupCalculatorEh::CanCloseOnEnter() {
  TSpeedButtonEh* equal = Key("spEqual");
  return equal != nullptr && equal->GetCaption() == "Ok";
}

Variant TPopupCalculatorEh::GetValue() {
  if (EntryState() == cesError) return VarAsError(-1);
  return Variant(static_cast<double>(DisplayValue()));
}

void TPopupCalculatorEh::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* key = dynamic_cast<TSpeedButtonEh*>(Components(i))) key->SetFlat(value);
}

void TPopupCalculatorEh::SetValue(const Variant& value) {
  Clear();
  ShowValue(value.AsDouble());
  UpdateEqualCaption();
}

void TPopupCalculatorEh::CreateParams(TCreateParams& params) {
  TCalculatorEh::CreateParams(params);
  params.Style = WS_POPUP | (GetCtl3D() ? 0 : WS_BORDER);
  // It never takes the focus: the window manager is told so too, or a click on a key would
  // activate the calculator natively and close it before the key was pressed.
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  params.WindowClass.style |= CS_SAVEBITS;
}

void TPopupCalculatorEh::PaintBorder() {
  if (HandleAllocated()) PaintDropDownFrame(GetHandle(), true);
}

void TPopupCalculatorEh::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_ESCAPE) {
    if (IDropDownOwnerEh* owner = DropDownOwner()) owner->CloseUp(false);
    key = 0;
    return;
  }
  TCalculatorEh::KeyDown(key, shift);
}

void TPopupCalculatorEh::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEACTIVATE:
      m.Result = MA_NOACTIVATE;
      return;
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB;
      return;
    case CM_WANTSPECIALKEY:
      if (IDropDownOwnerEh* owner = DropDownOwner(); owner != nullptr && (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE)) {
        owner->CloseUp(m.WParam == VK_RETURN);
        m.Result = 1;
        return;
      }
      break;
    case MSG_DEFERRED_CLOSEUP:
      if (IDropDownOwnerEh* owner = DropDownOwner()) owner->CloseUp(false);
      return;
    case CM_VISIBLECHANGED:
      // No parent form shows a drop-down: made visible, it shows its own windowed children
      // (the display) itself. The owner places and shows its window.
      TCalculatorEh::WndProc(m);
      if (GetParent() == nullptr && GetParentWindow() == nullptr) UpdateShowing();
      return;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      // Without the three-dimensional look the plain border is the window's own.
      if (BorderWidth() == 0) break;
      if (m.Msg == WM_NCCALCSIZE) ExcludeDropDownFrame(m, BorderWidth());
      else PaintBorder();
      return;
    default:
      break;
  }
  TCalculatorEh::WndProc(m);
}
