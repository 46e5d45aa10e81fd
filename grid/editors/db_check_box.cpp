#include "grid/editors/db_check_box.h"

#include "grid/editors/button_faces.h"
#include "grid/editors/grid_platform.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/window/ime.h"
#include "platform/ui/window/input.h"

namespace {

constexpr const char* kTrue = "True";
constexpr const char* kFalse = "False";

// Whether text is one of the ";"-separated names of list (each trimmed; locale, any case).
// Every name counts, an empty one too (";;", or blanks after the last ";"); a list ending
// with ";" also takes the empty text.
bool MatchesValueList(const AnsiString& text, const AnsiString& list) {
  size_t pos = 0;
  while (pos < list.size()) {
    size_t end = list.find(';', pos);
    if (end == AnsiString::npos) end = list.size();
    const AnsiString name = Trim(std::string_view(list).substr(pos, end - pos));
    if (LocaleCompareText(name, text) == 0) return true;
    pos = end + 1;
  }
  return text.empty() && !list.empty() && list.back() == ';';
}

// The first name of a value list.
AnsiString FirstName(const AnsiString& list) { return Trim(std::string_view(list).substr(0, list.find(';'))); }

}  // namespace

TCustomDBCheckBoxEh::TCustomDBCheckBoxEh(TComponent* owner)
    : TCustomControl(owner), dataLink_(std::make_unique<TFieldDataLinkEh>()) {
  SetBounds(0, 0, 97, 17);
  SetTabStop(true);
  // A state change is the box's click: the press and release themselves make none (that
  // would report one click twice, the first time with the old state), and a second press
  // is a press like the first rather than a double click.
  SetControlStyle((GetControlStyle() & ~(csClickEvents | csDoubleClicks)) | csReplicatable);
  // A box takes no typed text; in the double-byte locale the input method would only
  // compose for nothing.
  if (InputMethodsAvailable()) SetImeMode(imDisable);
  dataLink_->Control = this;
  dataLink_->OwnValue = Variant(false);
  dataLink_->OnDataChange = [this](TObject*) { Reload(); };
  dataLink_->OnUpdateData = [this](TObject*) { PostToLink(); };
}

TCustomDBCheckBoxEh::~TCustomDBCheckBoxEh() { dataLink_.reset(); }

TCheckBoxState TCustomDBCheckBoxEh::StateFromField() const {
  if (dataLink_->DataIndependent()) {
    const Variant& v = dataLink_->OwnValue;
    if (VariantsEqual(v, Variant(true))) return cbChecked;
    if (VariantsEqual(v, Variant(false))) return cbUnchecked;
    return cbGrayed;
  }
  TField* field = dataLink_->Field();
  if (field == nullptr) return cbUnchecked;
  if (field->GetDataType() == ftBoolean && valueChecked_ == kTrue && valueUnchecked_ == kFalse) {
    if (field->IsNull()) return cbGrayed;
    return field->GetAsBoolean() ? cbChecked : cbUnchecked;
  }
  const AnsiString text = field->GetEditText();
  if (MatchesValueList(text, valueChecked_)) return cbChecked;
  if (MatchesValueList(text, valueUnchecked_)) return cbUnchecked;
  return cbGrayed;
}

void TCustomDBCheckBoxEh::Reload() {
  ChangeState(StateFromField());
  modified_ = false;
}

// New value lists judge the field anew; the state they give is the field's, not a change
// the user made, so Escape has nothing to undo.
void TCustomDBCheckBoxEh::SetValueChecked(const AnsiString& value) {
  valueChecked_ = value;
  Reload();
}

void TCustomDBCheckBoxEh::SetValueUnchecked(const AnsiString& value) {
  valueUnchecked_ = value;
  Reload();
}

void TCustomDBCheckBoxEh::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  Invalidate();
}

void TCustomDBCheckBoxEh::SetAlwaysShowBorder(bool value) {
  if (value == alwaysShowBorder_) return;
  alwaysShowBorder_ = value;
  Invalidate();
}

void TCustomDBCheckBoxEh::SetAlignment(TAlignment value) {
  if (value == alignment_) return;
  alignment_ = value;
  Invalidate();
}

void TCustomDBCheckBoxEh::ChangeState(TCheckBoxState value) {
  if (value == state_) return;
  state_ = value;
  if (!clicksDisabled_) Click();
  Invalidate();
  modified_ = true;
}

void TCustomDBCheckBoxEh::SetState(TCheckBoxState value) {
  if ((ComponentState() & csDesigning) && !dataLink_->DataIndependent()) return;
  if (!dataLink_->DataIndependent() && GetDataSource() != nullptr && GetDataSource()->GetDataSet() != nullptr)
    GetDataSource()->GetDataSet()->Edit();
  ChangeState(value);
  if (dataPosting_) return;
  try {
    PostToLink();
  } catch (...) {
    dataLink_->Reset();
    throw;
  }
}

void TCustomDBCheckBoxEh::ToggleState() {
  if (!dataLink_->EditForUser()) return;
  switch (state_) {
    case cbUnchecked: ChangeState(allowGrayed_ ? cbGrayed : cbChecked); break;
    case cbChecked: ChangeState(cbUnchecked); break;
    case cbGrayed: ChangeState(cbChecked); break;
  }
  dataLink_->Modified();
  Invalidate();
}

void TCustomDBCheckBoxEh::StoreToLink() {
  if (dataLink_->DataIndependent()) {
    dataLink_->OwnValue = state_ == cbGrayed ? Null() : Variant(state_ == cbChecked);
    return;
  }
  TField* field = dataLink_->Field();
  if (field == nullptr) return;
  if (state_ == cbGrayed) field->Clear();
  else if (field->GetDataType() == ftBoolean) field->SetAsBoolean(state_ == cbChecked);
  else field->SetEditText(FirstName(state_ == cbChecked ? valueChecked_ : valueUnchecked_));
}

void TCustomDBCheckBoxEh::PostToLink() {
  bool handled = false;
  if (OnUpdateData) {
    dataPosting_ = true;
    try {
      OnUpdateData(this, handled);
    } catch (...) {
      dataPosting_ = false;
      throw;
    }
    dataPosting_ = false;
  }
  if (!handled) StoreToLink();
}

void TCustomDBCheckBoxEh::KeyPress(char& key) {
  TCustomControl::KeyPress(key);
  if (key == ' ' || key == 8) {
    dataLink_->EditForUser();
  } else if (key == 27) {
    dataLink_->Reset();
    key = 0;
  }
}

void TCustomDBCheckBoxEh::KeyDown(Word& key, TShiftState shift) {
  TCustomControl::KeyDown(key, shift);
  if (key == VK_SPACE && !spaceDown_) {
    spaceDown_ = true;
    Invalidate();
  }
}

void TCustomDBCheckBoxEh::KeyUp(Word& key, TShiftState shift) {
  TCustomControl::KeyUp(key, shift);
  if (key == VK_SPACE && spaceDown_) {
    spaceDown_ = false;
    ToggleState();
  }
}

void TCustomDBCheckBoxEh::CMExit(TMessage& m) {
  try {
    dataLink_->UpdateRecord();
  } catch (...) {
    SetFocus();
    throw;
  }
  TCustomControl::CMExit(m);
}

// The focus rectangle and the hot border follow the focus at once.
void TCustomDBCheckBoxEh::WMSetFocus(TMessage& m) {
  TCustomControl::WMSetFocus(m);
  Invalidate();
}

void TCustomDBCheckBoxEh::WMKillFocus(TMessage& m) {
  TCustomControl::WMKillFocus(m);
  Invalidate();
}

void TCustomDBCheckBoxEh::CMMouseEnter(TMessage& m) {
  TCustomControl::CMMouseEnter(m);
  mouseAbove_ = true;
  Invalidate();
}

void TCustomDBCheckBoxEh::CMMouseLeave(TMessage& m) {
  TCustomControl::CMMouseLeave(m);
  mouseAbove_ = false;
  Invalidate();
}

void TCustomDBCheckBoxEh::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft && !Focused() && CanFocus() && !(ComponentState() & csDesigning)) {
    // Taking the focus may store what the control losing it edited into the box's field;
    // the reload that follows is no click on the box.
    clicksDisabled_ = true;
    try {
      SetFocus();
    } catch (...) {
      clicksDisabled_ = false;
      throw;
    }
    clicksDisabled_ = false;
  }
  // A box that would not take the focus (its exit was refused elsewhere) takes no press.
  if (button == mbLeft && !Focused()) return;
  TCustomControl::MouseDown(button, shift, x, y);
  if (button == mbLeft) {
    pressed_ = true;
    Invalidate();
  }
}

void TCustomDBCheckBoxEh::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const bool click = button == mbLeft && pressed_ && PtInRect(GetClientRect(), TPoint{x, y});
  pressed_ = false;
  // As on the platform's own check box, the click (and its OnClick) comes before the
  // release's OnMouseUp.
  if (click) ToggleState();
  TCustomControl::MouseUp(button, shift, x, y);
  Invalidate();
}

void TCustomDBCheckBoxEh::WMCancelMode(TMessage& m) {
  // The platform lets go of the mouse without a release; the box ends a held left press
  // with one at (-1, -1), outside it, so OnMouseUp still pairs the press and no toggle follows.
  // Only a press the box has taken counts: one still focusing the box has nothing to end.
  const bool leftHeld = pressed_ && GetMouseCapture();
  TCustomControl::WMCancelMode(m);
  if (leftHeld) Perform(WM_LBUTTONUP, 0, MAKELPARAM(0xFFFF, 0xFFFF));
  if (pressed_) {
    pressed_ = false;
    Invalidate();
  }
}

TRect TCustomDBCheckBoxEh::BoxRect() {
  const TRect client{0, 0, GetWidth(), GetHeight()};
  return PlaceCheckBoxRect(client, BoxOnTheRight() ? taRightJustify : taLeftJustify, tlCenter);
}

TRect TCustomDBCheckBoxEh::CaptionRect() {
  const TRect box = BoxRect();
  if (BoxOnTheRight()) return TRect{0, 0, box.left - 5, GetHeight()};
  return TRect{box.right + 5, 0, GetWidth(), GetHeight()};
}

// Actions reach the box only through the platform's control handling: the platform's data
// links carry no data-set actions to offer them to.
void TCustomDBCheckBoxEh::Dispatch(TMessage& m) {
  if (m.Msg == CM_GETDATALINK) {
    m.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(dataLink_.get()));
    return;
  }
  // Escape undoes a change not yet posted; only then does it belong to the box rather
  // than to the form's cancel button.
  if (m.Msg == CM_WANTSPECIALKEY && m.WParam == VK_ESCAPE && modified_) {
    m.Result = 1;
    return;
  }
  if (m.Msg == CM_DIALOGCHAR && IsAccel(static_cast<Word>(m.WParam), GetCaption()) && CanFocus()) {
    SetFocus();
    if (Focused()) ToggleState();
    m.Result = 1;
    return;
  }
  TCustomControl::Dispatch(m);
}

void TCustomDBCheckBoxEh::Paint() {
  // A copy (a grid painting the box once per row) shows the field of the row being painted,
  // with no focus, hot or pressed look of its own; a box being designed always looks enabled.
  const bool copy = GetControlState() & csPaintCopy;
  const TCheckBoxState state = copy ? StateFromField() : state_;
  const bool focused = !copy && Focused();
  const bool mouseAbove = !copy && mouseAbove_;
  const bool enabled = GetEnabled() || (ComponentState() & csDesigning);
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(TRect{0, 0, GetWidth(), GetHeight()});
  // The caption on one line with its accelerator underlined, vertically centred, greyed
  // and embossed when disabled.
  canvas->SetFont(GetFont());
  const TRect captionRect = CaptionRect();
  const AnsiString caption = GetCaption();
  HDC dc = canvas->GetHandle();
  HGDIOBJ oldFont = SelectObject(dc, GetFont()->GetHandle());
  const UINT flags = DT_SINGLELINE | DT_LEFT | DrawTextBiDiModeFlagsReadingOnly();
  RECT measured{0, 0, 0, 0};
  DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &measured, flags | DT_CALCRECT);
  TRect text{captionRect.left, GetHeight() / 2 - measured.bottom / 2, captionRect.left + measured.right, 0};
  text.bottom = text.top + measured.bottom;
  auto drawAt = [&](Integer dx, Integer dy, TColor color) {
    RECT r = text;
    OffsetRect(&r, dx, dy);
    SetTextColor(dc, ColorToRGB(color));
    DrawText(dc, caption.c_str(), static_cast<int>(caption.size()), &r, flags);
  };
  canvas->GetBrush()->SetStyle(bsClear);
  SetBkMode(dc, TRANSPARENT);
  if (enabled) {
    drawAt(0, 0, GetFont()->GetColor());
  } else {
    drawAt(1, 1, clHighlightText);
    drawAt(0, 0, clGrayText);
  }
  SelectObject(dc, oldFont);
  canvas->GetBrush()->SetStyle(bsSolid);
  if (focused) {
    TRect focus{std::max<LONG>(text.left - 1, 0), std::max<LONG>(text.top - 1, 0),
                std::min<LONG>(text.right + 1, GetWidth()), std::min<LONG>(text.bottom + 2, GetHeight())};
    canvas->DrawFocusRect(focus);
  }
  const bool pressed = !copy && ((mouseAbove_ && pressed_) || spaceDown_);
  DrawEditButtonFace(canvas, BoxRect(), GetColor(), state, enabled, mouseAbove || focused || alwaysShowBorder_, flat_,
                     pressed ? 1 : 0, bfkCheckBox);
}
