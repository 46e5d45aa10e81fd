#include "grid/editors/edit_button_control.h"

#include "grid/editors/button_faces.h"
#include "platform/ui/controls/timer_component.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/themes.h"

TButtonFaceKindEh ButtonFaceKindOf(TEditButtonStyleEh style) {
  switch (style) {
    case ebsEllipsisEh: return bfkEllipsis;
    case ebsUpDownEh: return bfkUpDown;
    case ebsPlusEh: return bfkPlus;
    case ebsMinusEh: return bfkMinus;
    case ebsAltDropDownEh: return bfkAltDropDown;
    case ebsAltUpDownEh: return bfkAltUpDown;
    default: return bfkDropDown;
  }
}

TEditButtonControlEh::TEditButtonControlEh(TComponent* owner) : TSpeedButton(owner) {}

void TEditButtonControlEh::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  Invalidate();
}

void TEditButtonControlEh::SetStyle(TEditButtonStyleEh value) {
  if (value == style_) return;
  style_ = value;
  Invalidate();
}

void TEditButtonControlEh::SetHeldDown(bool value) {
  heldDown_ = value;
  if (value) {
    SetAllowAllUp(false);
    SetGroupIndex(1);
    SetDown(true);
    pressedPart_ = 1;
  } else {
    SetAllowAllUp(true);
    SetDown(false);
    SetGroupIndex(0);
    pressedPart_ = 0;
  }
  Invalidate();
}

Integer TEditButtonControlEh::PartAt(Integer y) const {
  if (!IsPressed()) return 0;
  if (!IsUpDownStyle(style_)) return 1;
  const Integer h = GetHeight();
  if (y < h / 2) return 1;
  if (y > h - h / 2) return 2;
  return 0;
}

void TEditButtonControlEh::UpdatePressedPart(Integer y) {
  const Integer part = PartAt(y);
  if (part == pressedPart_) return;
  pressedPart_ = part;
  Invalidate();
}

bool TEditButtonControlEh::FireDown() {
  bool autoRepeat = IsUpDownStyle(style_);
  bool handled = false;
  if (OnDown) OnDown(this, pressedPart_ == 1, autoRepeat, handled);
  return autoRepeat;
}

void TEditButtonControlEh::CallOnDown(bool topButton) {
  bool autoRepeat = false;
  bool handled = false;
  if (OnDown) OnDown(this, topButton, autoRepeat, handled);
}

void TEditButtonControlEh::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TSpeedButton::MouseDown(button, shift, x, y);
  if (button != mbLeft) return;
  UpdatePressedPart(y);
  if (pressedPart_ < 1 || !FireDown()) return;
  if (repeatTimer_ == nullptr) {
    repeatTimer_ = new TTimer(this);
    repeatTimer_->SetEnabled(false);
    repeatTimer_->SetOnTimer([this](TObject*) { RepeatTick(); });
  }
  repeatTimer_->SetInterval(kEditButtonRepeatDelay);
  repeatTimer_->SetEnabled(true);
}

void TEditButtonControlEh::RepeatTick() {
  if (repeatTimer_->GetInterval() != kEditButtonRepeatPause) repeatTimer_->SetInterval(kEditButtonRepeatPause);
  if (!IsPressed() || pressedPart_ == 0) return;
  if (!FireDown()) StopRepeat();
}

void TEditButtonControlEh::StopRepeat() {
  if (repeatTimer_ != nullptr) repeatTimer_->SetEnabled(false);
}

void TEditButtonControlEh::WMCancelMode(TMessage& m) {
  const bool pressing = dragging_;
  TSpeedButton::WMCancelMode(m);
  StopRepeat();
  if (!pressing) return;
  dragging_ = false;
  pressedPart_ = 0;
  if (state_ == bsDown && !GetDown()) state_ = bsUp;
  Invalidate();
}

void TEditButtonControlEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  // The speed button presses again whenever the pointer is over it; an up-down button then
  // lets go again while the pointer is outside the half the press began in, so returning
  // to that half presses it again and resumes the repeat.
  TSpeedButton::MouseMove(shift, x, y);
  if (!dragging_ || !IsUpDownStyle(style_) || state_ != bsDown) return;
  const Integer h = GetHeight();
  const bool outside = pressedPart_ == 2 ? y < h / 2 : pressedPart_ == 1 ? y > h - h / 2 : false;
  if (outside) {
    state_ = bsUp;
    Invalidate();
  }
}

void TEditButtonControlEh::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  const bool suppress = IsUpDownStyle(style_) && !IsPressed();
  if (suppress) SuppressClick = true;
  TSpeedButton::MouseUp(button, shift, x, y);
  if (suppress) SuppressClick = false;
  UpdatePressedPart(y);
  StopRepeat();
}

void TEditButtonControlEh::Click() {
  if (!SuppressClick) TSpeedButton::Click();
}

bool TEditButtonControlEh::PaintsHot() {
  if (style_ == ebsGlyphEh && GetFlat() && ThemesActive() && !GetGlyph()->GetEmpty())
    return true;
  return TSpeedButton::PaintsHot();
}

void TEditButtonControlEh::Paint() {
  TCanvas* canvas = GetCanvas();
  const TRect r{0, 0, GetWidth(), GetHeight()};
  const bool themed = ThemesActive();
  const bool hot = themed ? GetMouseInControl() : active_;
  const TColor parentColor = GetParent() != nullptr ? GetParent()->GetColor() : clBtnFace;
  if (style_ != ebsGlyphEh) {
    const bool down = IsPressed() || GetDown();
    DrawEditButtonFace(canvas, r, parentColor, cbUnchecked, GetEnabled(), hot, GetFlat(), down ? pressedPart_ : 0,
                       ButtonFaceKindOf(style_));
    return;
  }
  HDC dc = canvas->GetHandle();
  if (themed && GetFlat() && !hot && GetEnabled() && !IsPressed() && !GetDown() && GetGlyph()->GetEmpty()) {
    // A flat key without a picture rests as a group-box frame around its caption.
    canvas->GetBrush()->SetColor(parentColor);
    canvas->FillRect(r);
    if (HTHEME theme = OpenThemeData(nullptr, "Button")) {
      DrawThemeBackground(theme, dc, BP_GROUPBOX, GBS_NORMAL, &r, nullptr);
      CloseThemeData(theme);
    }
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetStyle(bsClear);
    const AnsiString caption = GetCaption();
    const TSize size = canvas->TextExtent(caption);
    canvas->TextOut((r.right - size.cx) / 2, (r.bottom - size.cy) / 2, caption);
    canvas->GetBrush()->SetStyle(bsSolid);
    return;
  }
  if (GetFlat() && GetTransparent()) {
    // A flat key draws only its edge and glyph; the rest of its face is the parent's colour,
    // laid here so that an opaque key (its parent paints nothing under it) keeps no trace of
    // an earlier look, such as the glyph shifted while pressed.
    canvas->GetBrush()->SetColor(parentColor);
    canvas->FillRect(r);
  }
  const bool clip = !themed && GetFlat();
  int saved = 0;
  if (clip) {
    saved = SaveDC(dc);
    IntersectClipRect(dc, 1, 1, r.right - 1, r.bottom - 1);
  }
  TSpeedButton::Paint();
  if (clip) {
    RestoreDC(dc, saved);
    TRect edge = r;
    if (active_) {
      DrawEdge(dc, &edge, IsPressed() ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
    } else {
      canvas->GetBrush()->SetColor(parentColor);
      canvas->FrameRect(edge);
    }
  }
}
