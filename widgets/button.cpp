#include "widgets/button.h"

#include <memory>

#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "widgets/color_routines.h"
#include "widgets/frame_controller.h"
#include "widgets/frame_routines.h"
#include "widgets/glyph_routines.h"
#include "widgets/gradients.h"

namespace widgets {

// ---- TRzCustomButton ----------------------------------------------------------------------

TRzCustomButton::TRzCustomButton(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(csCaptureMouse | csSetCaption | csDoubleClicks | csReplicatable | csReflector);
  SetBounds(0, 0, 115, 17);
  SetTabStop(true);
}

bool TRzCustomButton::UsingThemes() const { return themeAware_ && ThemeServices()->ThemesEnabled(); }

void TRzCustomButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseDown(button, shift, x, y);
  if (button != mbLeft || !GetEnabled()) return;
  if (HandleAllocated()) ::SetFocus(GetHandle());
  if (!Focused()) return;
  pressedLook_ = true;
  RepaintButton();
  tracking_ = true;
}

void TRzCustomButton::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseMove(shift, x, y);
  if (!tracking_) return;
  const bool inside = x >= 0 && x < GetClientWidth() && y >= 0 && y < GetClientHeight();
  if (inside == pressedLook_) return;
  pressedLook_ = inside;
  RepaintButton();
}

void TRzCustomButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TCustomControl::MouseUp(button, shift, x, y);
  if (!tracking_) return;
  tracking_ = false;
  pressedLook_ = false;
  const TRect r = GetClientRect();
  const POINT p{x, y};
  if (PtInRect(&r, p)) ChangeState();
  RepaintButton();
}

void TRzCustomButton::CMEnabledChanged(TMessage& m) {
  if (!GetEnabled() && GetParent() != nullptr) {
    if (TCustomForm* form = GetParentForm(this); form != nullptr && form->GetActiveControl() == this)
      form->SetActiveControl(nullptr);
  }
  if (HandleAllocated() && !(ComponentState() & csDesigning)) EnableWindow(GetHandle(), GetEnabled());
  Invalidate();
  TCustomControl::CMEnabledChanged(m);
}

void TRzCustomButton::CMTextChanged(TMessage& m) {
  TCustomControl::CMTextChanged(m);
  Repaint();
}

void TRzCustomButton::CMMouseEnter(TMessage& m) {
  if (ComponentState() & csDesigning) return;
  mouseInside_ = true;
  TCustomControl::CMMouseEnter(m);
  if (OnMouseEnter) OnMouseEnter(this);
  if ((hotTrack_ || UsingThemes()) && HandleAllocated()) {
    const TRect r = GetHotTrackRect();
    InvalidateRect(GetHandle(), &r, FALSE);
  }
}

void TRzCustomButton::CMMouseLeave(TMessage& m) {
  mouseInside_ = false;
  TCustomControl::CMMouseLeave(m);
  if (OnMouseLeave) OnMouseLeave(this);
  if ((hotTrack_ || UsingThemes()) && HandleAllocated()) {
    const TRect r = GetHotTrackRect();
    InvalidateRect(GetHandle(), &r, FALSE);
  }
}

void TRzCustomButton::WMEraseBkgnd(TMessage& m) {
  if (transparent_) {
    PaintTransparentBackground(reinterpret_cast<HDC>(m.WParam));
    m.Result = 1;
    return;
  }
  TCustomControl::WMEraseBkgnd(m);
}

void TRzCustomButton::WMSetFocus(TMessage& m) {
  TCustomControl::WMSetFocus(m);
  FocusChanged();
}

void TRzCustomButton::WMKillFocus(TMessage& m) {
  TCustomControl::WMKillFocus(m);
  FocusChanged();
}

void TRzCustomButton::DefineProperties(TFiler& filer) {
  TCustomControl::DefineProperties(filer);
  filer.DefineProperty("FrameFlat", [this](TReader& r) { SetHotTrack(r.ReadBoolean()); }, nullptr, false);
}

void TRzCustomButton::DrawStyledText(TCanvas* canvas, TRect rect, UINT flags) {
  canvas->GetBrush()->SetStyle(bsClear);
  canvas->GetFont()->SetName("System");
  canvas->GetFont()->Assign(GetFont());
  const AnsiString caption = GetCaption();
  TRect calc = rect;
  canvas->RequiredState(csHandleValid | csFontValid);
  const int h = DrawText(canvas->GetHandle(), caption.c_str(), -1, &calc,
                         DT_CALCRECT | DT_EXPANDTABS | DT_WORDBREAK | DT_VCENTER | DT_CENTER);
  switch (alignmentVertical_) {
    case avTop: rect.bottom = rect.top + h; break;
    case avCenter:
      rect.top = (rect.top + rect.bottom - h) / 2;
      rect.bottom = rect.top + h;
      break;
    case avBottom: rect.top = rect.bottom - h - 1; break;
  }
  if (GetBiDiMode() != bdLeftToRight) flags |= DT_RTLREADING;
  auto drawIn = [&](TColor color, int dx, int dy) {
    canvas->GetFont()->SetColor(color);
    TRect r = rect;
    OffsetRect(&r, dx, dy);
    PaintTextFormatted(canvas, caption, r, flags);
  };
  if (GetEnabled()) {
    if (textStyle_ == tsRaised || textStyle_ == tsRecessed) {
      const TColor first = textStyle_ == tsRaised ? textShadowColor_ : textHighlightColor_;
      const TColor second = textStyle_ == tsRaised ? textHighlightColor_ : textShadowColor_;
      if (textStyle_ == tsRecessed || !lightTextStyle_) drawIn(first, 1, 1);
      if (textStyle_ == tsRaised || !lightTextStyle_) drawIn(second, -1, -1);
    } else if (textStyle_ == tsShadow) {
      drawIn(textShadowColor_, (flags & DT_RIGHT) ? 0 : textShadowDepth_, textShadowDepth_);
    }
    canvas->GetFont()->SetColor(GetFont()->GetColor());
    if (flags & DT_RIGHT) OffsetRect(&rect, -textShadowDepth_, 0);
  } else {
    canvas->GetFont()->SetColor(ColorsNearlyEqual(GetColor(), clGrayText) ? cl3DDkShadow : clGrayText);
  }
  PaintTextFormatted(canvas, caption, rect, flags);
  canvas->GetBrush()->SetStyle(bsSolid);
}

// ---- TRzButton ----------------------------------------------------------------------------

TRzButton::TRzButton(TComponent* owner) : TRzCustomButton(owner) {
  SetBounds(0, 0, 75, 25);
  SetColor(clBtnFace);
  SetParentColor(false);
}

void TRzButton::SetDefault(bool v) {
  default_ = v;
  if (!HandleAllocated()) return;
  if (TCustomForm* form = GetParentForm(this))
    form->Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(form->GetActiveControl()));
}

void TRzButton::SetHotTrack(bool v) {
  if (v == GetHotTrack()) return;
  TRzCustomButton::SetHotTrack(v);
  SetTransparent(v);
  if (HandleAllocated()) InvalidateRect(GetHandle(), nullptr, TRUE);
}

void TRzButton::SetAllowAllUp(bool v) {
  if (allowAllUp_ == v) return;
  allowAllUp_ = v;
  NotifyGroup();
}

void TRzButton::SetGroupIndex(Integer v) {
  if (groupIndex_ == v) return;
  groupIndex_ = v;
  NotifyGroup();
}

void TRzButton::SetDown(bool v) {
  if (groupIndex_ == 0) v = false;
  if (v == down_) return;
  if (down_ && !allowAllUp_ && groupIndex_ != 0) return;
  down_ = v;
  buttonState_ = v ? bsExclusive : bsUp;
  Invalidate();
  if (v) NotifyGroup();
}

void TRzButton::NotifyGroup() {
  if (groupIndex_ == 0 || GetParent() == nullptr) return;
  TMessage m{CM_RZBUTTONPRESSED, static_cast<WPARAM>(groupIndex_), reinterpret_cast<LPARAM>(this), 0};
  TWinControl* parent = GetParent();
  for (Integer i = 0; i < parent->ControlCount(); ++i) parent->Controls(i)->Perform(m.Msg, m.WParam, m.LParam);
}

void TRzButton::Dispatch(TMessage& m) {
  if (m.Msg == CM_RZBUTTONPRESSED) {
    auto* sender = reinterpret_cast<TRzButton*>(m.LParam);
    if (static_cast<Integer>(m.WParam) == groupIndex_ && sender != this && sender != nullptr) {
      if (sender->GetDown() && down_) {
        down_ = false;
        buttonState_ = bsUp;
        Invalidate();
      }
      allowAllUp_ = sender->GetAllowAllUp();
    }
    return;
  }
  TRzCustomButton::Dispatch(m);
}

void TRzButton::Click() {
  if (TCustomForm* form = GetParentForm(this)) form->SetModalResult(modalResult_);
  TRzCustomButton::Click();
}

void TRzButton::ChangeState() {
  if (groupIndex_ != 0)
    SetDown(!down_);
  else
    Invalidate();
  inClick_ = true;
  try {
    Click();
  } catch (...) {
    inClick_ = false;
    throw;
  }
  inClick_ = false;
}

void TRzButton::CreateWnd() {
  TRzCustomButton::CreateWnd();
  enterTarget_ = default_;
}

void TRzButton::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_SPACE && !(shift & ssAlt)) {
    spaceDown_ = true;
    pressedLook_ = true;
    RepaintButton();
  }
  TRzCustomButton::KeyDown(key, shift);
}

void TRzButton::KeyUp(Word& key, TShiftState shift) {
  if (key == VK_SPACE) {
    pressedLook_ = false;
    // One press, one click: left set until the focus goes, a press already clicked would
    // click again on a release the button never saw pressed (Alt+Space opening the window
    // menu over a focused button).
    const bool pressed = spaceDown_;
    spaceDown_ = false;
    if (pressed) ChangeState();
    RepaintButton();
  }
  TRzCustomButton::KeyUp(key, shift);
}

void TRzButton::CMDialogKey(TMessage& m) {
  const bool enter = m.WParam == VK_RETURN && enterTarget_;
  const bool escape = m.WParam == VK_ESCAPE && cancel_;
  if ((enter || escape) && (KeyDataToShiftState(m.LParam) & (ssShift | ssCtrl | ssAlt)) == 0 && CanFocus()) {
    Click();
    m.Result = 1;
    return;
  }
  TRzCustomButton::CMDialogKey(m);
}

void TRzButton::CMDialogChar(TMessage& m) {
  if (IsAccel(static_cast<Word>(m.WParam), GetCaption()) && CanFocus()) {
    Click();
    m.Result = 1;
    return;
  }
  TRzCustomButton::CMDialogChar(m);
}

void TRzButton::CMFocusChanged(TMessage& m) {
  if (!(ComponentState() & csDestroying)) {
    auto* focused = reinterpret_cast<TWinControl*>(m.LParam);
    const bool target = dynamic_cast<TRzButton*>(focused) != nullptr || dynamic_cast<TButton*>(focused) != nullptr
                            ? focused == this
                            : default_;
    if (target != enterTarget_) {
      enterTarget_ = target;
      if (HandleAllocated()) Repaint();
    }
  }
  TRzCustomButton::CMFocusChanged(m);
}

void TRzButton::WMKillFocus(TMessage& m) {
  TRzCustomButton::WMKillFocus(m);
  if (ComponentState() & csDestroying) return;
  spaceDown_ = false;
  pressedLook_ = false;
  RepaintButton();
}

TRzButton::~TRzButton() {
  if (cornerRegion_ != nullptr) DeleteObject(cornerRegion_);
}

// The parent shows at the rounded corners only (a wider ring while disabled): the face and
// its two crossing bars are taken out of the clip.
void TRzButton::PaintTransparentBackground(HDC dc) {
  if (!GetTransparent()) return;
  // The themed paint that follows draws the parent's background over the whole button
  // (corners included) when the element has see-through parts: drawing it here too would
  // only be painted over.
  if (UsingThemes() && ThemeServices()->HasTransparentParts(ThemedDetails())) return;
  const TRect client = GetClientRect();
  const int inset = GetEnabled() ? 1 : 2;
  TRect face = client;
  InflateRect(&face, -inset, -inset);
  const TRect tall{face.left - 1, face.top + 1, face.right + 1, face.bottom - 1};
  const TRect wide{face.left + 1, face.top - 1, face.right - 1, face.bottom + 1};
  const int saved = SaveDC(dc);
  POINT origin{0, 0};
  if (GetMapMode(dc) == MM_TEXT && LPtoDP(dc, &origin, 1)) {
    // One narrowing by the corners, made once per size: cheaper than three cuts of the clip.
    if (cornerRegion_ == nullptr || cornerWidth_ != client.right || cornerHeight_ != client.bottom ||
        cornerInset_ != inset) {
      if (cornerRegion_ == nullptr) cornerRegion_ = CreateRectRgn(0, 0, 0, 0);
      SetRectRgn(cornerRegion_, client.left, client.top, client.right, client.bottom);
      for (const TRect& cut : {face, tall, wide}) {
        HRGN part = CreateRectRgn(cut.left, cut.top, cut.right, cut.bottom);
        CombineRgn(cornerRegion_, cornerRegion_, part, RGN_DIFF);
        DeleteObject(part);
      }
      cornerWidth_ = client.right, cornerHeight_ = client.bottom, cornerInset_ = inset;
    }
    OffsetRgn(cornerRegion_, origin.x, origin.y);
    ExtSelectClipRgn(dc, cornerRegion_, RGN_AND);
    OffsetRgn(cornerRegion_, -origin.x, -origin.y);
  } else {
    for (const TRect& cut : {face, tall, wide}) ExcludeClipRect(dc, cut.left, cut.top, cut.right, cut.bottom);
  }
  PaintParentBackground(this, dc, true);
  RestoreDC(dc, saved);
}

TRect TRzButton::GetTextRect() {
  TRect r = GetClientRect();
  InflateRect(&r, -5, -5);
  if (!GetHotTrack() && !UsingThemes() && ((groupIndex_ != 0 && buttonState_ == bsExclusive) || pressedLook_))
    OffsetRect(&r, 1, 1);
  return r;
}

void TRzButton::DrawCaption() {
  TAlignment a = alignment_;
  if (GetBiDiMode() != bdLeftToRight && a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
  const UINT align = a == taLeftJustify ? DT_LEFT : a == taRightJustify ? DT_RIGHT : DT_CENTER;
  DrawStyledText(GetCanvas(), GetTextRect(), align | DT_WORDBREAK | DT_EXPANDTABS);
}

void TRzButton::PaintHotTrackLook(TCanvas* canvas, TRect& rect) {
  const TColor parent = GetParent() != nullptr ? GetParent()->GetColor() : clBtnFace;
  const bool enabled = GetEnabled();
  const TColor dark = enabled ? DarkenColor(parent, 20) : parent;
  const TColor light = enabled ? LightenColor(parent, 20) : parent;
  auto line = [canvas](TColor c, int x1, int y1, int x2, int y2) {
    canvas->GetPen()->SetColor(c);
    canvas->MoveTo(x1, y1);
    canvas->LineTo(x2, y2);
  };
  {
    const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    line(dark, L, T + 2, L, B - 2);
    line(dark, L + 2, T, R - 2, T);
    line(light, R - 1, T + 2, R - 1, B - 2);
    line(light, L + 2, B - 1, R - 2, B - 1);
    canvas->SetPixel(L + 1, T + 1, dark);
    canvas->SetPixel(R - 2, T + 1, dark);
    canvas->SetPixel(L + 1, B - 2, dark);
    canvas->SetPixel(R - 2, B - 2, light);
    InflateRect(&rect, -1, -1);
  }
  {
    const TColor frame = enabled ? frameColor_
                                 : (GetColor() == clBtnFace ? LightenColor(clBtnShadow, 30) : DarkenColor(GetColor(), 80));
    const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
    line(frame, L, T + 1, L, B - 1);
    line(frame, L + 1, T, R - 1, T);
    line(frame, R - 1, T + 1, R - 1, B - 1);
    line(frame, L + 1, B - 1, R - 1, B - 1);
    InflateRect(&rect, -1, -1);
  }
  canvas->GetBrush()->SetStyle(bsSolid);
  if (!enabled) {
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(rect);
    return;
  }
  if (Pressed()) {
    canvas->GetBrush()->SetColor(DarkenColor(GetColor(), 10));
    canvas->FillRect(rect);
    return;
  }
  line(DarkenColor(GetColor(), 20), rect.left, rect.bottom - 2, rect.right, rect.bottom - 2);
  line(DarkenColor(GetColor(), 30), rect.left, rect.bottom - 1, rect.right, rect.bottom - 1);
  const TRect face{rect.left, rect.top, rect.right, rect.bottom - 2};
  if (FullColorSupported()) {
    FillGradient(canvas, face, gdHorizontalEnd, 1, DarkenColor(GetColor(), 10), LightenColor(GetColor(), 30));
  } else {
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(face);
  }
  if (mouseInside_) {
    if (GetHotTrackColorType() == htctActual) {
      PaintHighlightRing(canvas, rect, gdHorizontalEnd, GetHotTrackColor(),
                         AlphaBlendColors(clWhite, GetHotTrackColor(), 190));
    } else {
      const TColor start = OppositeHueColor(GetHotTrackColor(), 180);
      PaintHighlightRing(canvas, rect, gdHorizontalEnd, DarkenColor(start, 30), start);
    }
  } else if (groupIndex_ == 0 && (enterTarget_ || Focused()) && !pressedLook_) {
    const TColor back = LightenColor(GetColor(), 30);
    const TColor fore =
        ColorsNearlyEqual(GetHighlightColor(), clBtnFace) ? DarkenColor(GetHighlightColor(), 30) : GetHighlightColor();
    PaintHighlightRing(canvas, rect, gdHorizontalEnd, AlphaBlendColors(fore, back, 160),
                       AlphaBlendColors(fore, back, 60));
  }
}

void TRzButton::PaintClassicLook(TCanvas* canvas, TRect& rect) {
  if (groupIndex_ == 0 && (((enterTarget_ || Focused()) && !pressedLook_) || inClick_))
    rect = PaintSides(canvas, rect, clWindowFrame, clWindowFrame, sdAllSides);
  const bool pressed = Pressed();
  if (GetColor() == clBtnFace) {
    if (groupIndex_ == 0)
      rect = PaintButtonFrame(canvas, rect, pressedLook_);
    else
      rect = PaintFrameStyle(canvas, rect, pressed ? fsLowered : fsButtonUp);
  } else if (groupIndex_ == 0) {
    rect = PaintColorButtonFrame(canvas, rect, GetColor(), pressedLook_);
  } else if (pressed) {
    rect = PaintColorFrameStyle(canvas, rect, GetColor(), fsLowered);
  } else {
    rect = PaintColorButtonFrame(canvas, rect, GetColor(), false);
  }
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(rect);
}

TThemedElementDetails TRzButton::ThemedDetails() {
  TThemedButton state = tbPushButtonNormal;
  if (!GetEnabled())
    state = tbPushButtonDisabled;
  else if (Pressed())
    state = tbPushButtonPressed;
  else if (mouseInside_)
    state = tbPushButtonHot;
  else if (groupIndex_ == 0 && (enterTarget_ || Focused()) && !pressedLook_)
    state = tbPushButtonDefaulted;
  return ThemeServices()->GetElementDetails(state);
}

void TRzButton::CreateDownPattern(TBitmap* pattern) {
  pattern->SetSize(8, 8);
  TCanvas* pc = pattern->GetCanvas();
  pc->GetBrush()->SetColor(GetColor());
  pc->FillRect(TRect{0, 0, 8, 8});
  const TColor dot = ColorToRGB(GetColor()) == 0xC0C0C0 ? clGray : clSilver;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      if (x % 2 == y % 2) pc->SetPixel(x, y, dot);
}

void TRzButton::Paint() {
  TCanvas* canvas = GetCanvas();
  TRect focusRect = GetClientRect();
  const int inset = GetHotTrack() || UsingThemes() ? -3 : -4;
  InflateRect(&focusRect, inset, inset);
  if (groupIndex_ != 0 && Pressed()) OffsetRect(&focusRect, 1, 1);
  TRect rect = GetClientRect();
  if (UsingThemes()) {
    const TThemedElementDetails details = ThemedDetails();
    ThemeServices()->DrawParentBackground(GetHandle(), canvas->GetHandle(), &details, true, &rect);
    ThemeServices()->DrawElement(canvas->GetHandle(), details, rect);
  } else if (GetHotTrack()) {
    PaintHotTrackLook(canvas, rect);
  } else {
    PaintClassicLook(canvas, rect);
  }
  if (groupIndex_ != 0 && buttonState_ == bsExclusive && showDownPattern_) {
    TBitmap pattern;
    CreateDownPattern(&pattern);
    canvas->GetBrush()->SetBitmap(&pattern);
    canvas->FillRect(rect);
    canvas->GetBrush()->SetBitmap(nullptr);
  }
  canvas->GetFont()->Assign(GetFont());
  canvas->GetBrush()->SetColor(GetColor());
  DrawCaption();
  if (Focused() && showFocusRect_) PaintDottedFocusFrame(canvas, focusRect);
}

}  // namespace widgets
