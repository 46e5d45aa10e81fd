#include "widgets/status_bar.h"

#include <cmath>

#include "platform/ui/controls/forms.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "widgets/blinking_controls.h"
#include "widgets/color_routines.h"
#include "widgets/glyph_routines.h"

namespace widgets {

namespace {

// A one-pixel frame with its four corner pixels left out.
void OpenCornerFrame(TCanvas* canvas, const TRect& r, TColor color) {
  canvas->GetPen()->SetColor(color);
  canvas->MoveTo(r.left, r.top + 1);
  canvas->LineTo(r.left, r.bottom - 1);
  canvas->MoveTo(r.left + 1, r.top);
  canvas->LineTo(r.right - 1, r.top);
  canvas->MoveTo(r.right - 1, r.top + 1);
  canvas->LineTo(r.right - 1, r.bottom - 1);
  canvas->MoveTo(r.left + 1, r.bottom - 1);
  canvas->LineTo(r.right - 1, r.bottom - 1);
}

// Copies the part of the bar's themed background behind control into r of canvas.
void CopyThemedBarBackground(TControl* control, TRzStatusBar* bar, TCanvas* canvas, const TRect& r) {
  TBitmap background;
  background.SetSize(bar->GetWidth(), bar->GetHeight());
  ThemeServices()->DrawElement(background.GetCanvas()->GetHandle(), ThemeServices()->GetElementDetails(tsStatusRoot),
                               TRect{0, 0, bar->GetWidth(), bar->GetHeight()});
  BitBlt(canvas->GetHandle(), r.left, r.top, r.right - r.left, r.bottom - r.top, background.GetCanvas()->GetHandle(),
         control->GetLeft() + r.left, control->GetTop() + r.top, SRCCOPY);
}

}  // namespace

// ---- TRzStatusBar -------------------------------------------------------------------------

TRzStatusBar::TRzStatusBar(TComponent* owner)
    : TRzCustomPanel(owner), sizeGripCanvas_(std::make_unique<TControlCanvas>()) {
  sizeGripCanvas_->SetControl([this] { return GetHandle(); });
  SetAlign(alBottom);
  TRzCustomPanel::SetBorderInner(fsNone);
  TRzCustomPanel::SetBorderOuter(fsNone);
  TRzCustomPanel::SetBorderSides(sdAllSides);
  SetBounds(GetLeft(), GetTop(), GetWidth(), 19);
  SetBorderWidth(0);
}

TRzStatusBar::~TRzStatusBar() = default;

bool TRzStatusBar::Themed() const { return GetVisualStyle() == vsWinXP && ThemeServices()->ThemesEnabled(); }

void TRzStatusBar::SetBorderInner(TFrameStyleEx v) {
  if (v != GetBorderInner()) autoStyle_ = false;
  TRzCustomPanel::SetBorderInner(v);
}
void TRzStatusBar::SetBorderOuter(TFrameStyleEx v) {
  if (v != GetBorderOuter()) autoStyle_ = false;
  TRzCustomPanel::SetBorderOuter(v);
}
void TRzStatusBar::SetBorderSides(TSides v) {
  if (v != GetBorderSides()) autoStyle_ = false;
  TRzCustomPanel::SetBorderSides(v);
}

void TRzStatusBar::ApplyAutoStyle() {
  const bool keep = autoStyle_;
  SetBorderInner(fsNone);
  SetBorderOuter(fsNone);
  SetBorderSides(sdAllSides);
  SetBounds(GetLeft(), GetTop(), GetWidth(), 19);
  SetBorderWidth(0);
  autoStyle_ = keep;
}

void TRzStatusBar::Loaded() {
  TRzCustomPanel::Loaded();
  if (autoStyle_) ApplyAutoStyle();
}

void TRzStatusBar::SetSimpleStatus(bool v) {
  if (simpleStatus_ == v) return;
  simpleStatus_ = v;
  DisableAlign();
  for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->SetVisible(!v);
  EnableAlign();
  Invalidate();
}

void TRzStatusBar::SetShowSizeGrip(bool v) {
  if (showSizeGrip_ == v) return;
  showSizeGrip_ = v;
  UpdateSizeGripValid();
  Invalidate();
}

void TRzStatusBar::UpdateSizeGripValid() {
  TCustomForm* form = GetParentForm(this);
  sizeGripValid_ = form != nullptr &&
                   (form->GetBorderStyle() == bsSizeable || form->GetBorderStyle() == bsSizeToolWin) &&
                   form->GetWindowState() != wsMaximized;
}

void TRzStatusBar::GetGradientColors(TColor& start, TColor& stop) {
  if (GetGradientColorStyle() == gcsCustom) {
    start = GetGradientColorStop();
    stop = GetGradientColorStart();
    return;
  }
  TColor divider;
  StatusBarGradientColors(GetGradientColorStyle(), start, stop, divider);
}

TRect TRzStatusBar::GetClientRect() {
  TRect r = TRzCustomPanel::GetClientRect();
  // Our platform always has the theme API, so the bar keeps the themed geometry.
  if (simpleStatus_) {
    r.left += 1;
    r.top += 1;
    r.right -= 1;
  }
  return r;
}

void TRzStatusBar::CreateWnd() {
  TRzCustomPanel::CreateWnd();
  UpdateSizeGripValid();
}

void TRzStatusBar::Paint() {
  TCanvas* canvas = GetCanvas();
  if (Themed()) {
    HDC dc = canvas->GetHandle();
    ThemeServices()->DrawElement(dc, ThemeServices()->GetElementDetails(tsStatusRoot),
                                 TRect{0, 0, GetWidth(), GetHeight()});
    if (simpleStatus_ && !simpleCaption_.empty()) {
      canvas->GetFont()->Assign(GetFont());
      canvas->RequiredState(csHandleValid | csFontValid);
      ThemeServices()->DrawText(dc, ThemeServices()->GetElementDetails(tsStatusRoot), simpleCaption_, GetClientRect(),
                                DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    return;
  }
  TRzCustomPanel::Paint();
  TRect r = GetClientRect();
  r.bottom -= 1;
  if (!simpleStatus_) return;
  DrawSimpleFrame(r);
  InflateRect(&r, -1, -1);
  if (simpleCaption_.empty()) return;
  canvas->GetFont()->Assign(GetFont());
  canvas->GetBrush()->SetStyle(bsClear);
  const Integer y = r.top + (r.bottom - r.top - canvas->TextHeight("Pp")) / 2;
  canvas->TextRect(r, r.left + 2, y, simpleCaption_);
  canvas->GetBrush()->SetStyle(bsSolid);
}

void TRzStatusBar::DrawSimpleFrame(const TRect& r) {
  TCanvas* canvas = GetCanvas();
  if (Themed()) {
    ThemeServices()->DrawElement(canvas->GetHandle(), ThemeServices()->GetElementDetails(tsPane), r);
  } else if (GetVisualStyle() == vsClassic) {
    if (simpleFrameStyle_ == fsFlat)
      OpenCornerFrame(canvas, r, ShiftColorLuminance(GetFlatColor(), GetFlatColorAdjustment()));
    else
      PaintFrameStyle(canvas, r, simpleFrameStyle_);
  }
}

void TRzStatusBar::DrawSizeGrip(const TRect& r) {
  TCanvas* canvas = sizeGripCanvas_.get();
  if (Themed()) {
    ThemeServices()->DrawElement(canvas->GetHandle(), ThemeServices()->GetElementDetails(tsGripper),
                                 TRect{r.right - 20, r.top, r.right, r.bottom});
    sizeGripCanvas_->FreeHandle();
    return;
  }
  TColor light = clBtnHighlight, dark = clBtnShadow;
  if (GetVisualStyle() == vsGradient) {
    TColor start;
    StatusBarGradientColors(GetGradientColorStyle(), start, light, dark);
  }
  const int R = r.right, B = r.bottom;
  const POINT corners[] = {{R - 5, B - 12}, {R - 5, B - 8}, {R - 5, B - 4}, {R - 9, B - 8}, {R - 9, B - 4}, {R - 13, B - 4}};
  auto squares = [&](TColor color, int shift) {
    canvas->GetPen()->SetColor(color);
    canvas->GetBrush()->SetColor(color);
    for (const POINT& p : corners) canvas->Rectangle(p.x - shift, p.y - shift, p.x - shift + 2, p.y - shift + 2);
  };
  squares(light, 0);
  squares(dark, 1);
  sizeGripCanvas_->FreeHandle();
}

void TRzStatusBar::WMPaint(TMessage& m) {
  TRzCustomPanel::WMPaint(m);
  UpdateSizeGripValid();
  if (sizeGripValid_ && showSizeGrip_) {
    TRect r = GetClientRect();
    r.bottom -= 1;
    DrawSizeGrip(r);
  }
}

void TRzStatusBar::WndProc(TMessage& m) {
  if (m.Msg == WM_LBUTTONDOWN && !(ComponentState() & csDesigning) && sizeGripValid_ && showSizeGrip_) {
    const POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
    const TRect grip = SizeGripRect();
    if (PtInRect(&grip, p)) {
      ReleaseCapture();
      if (TCustomForm* form = GetParentForm(this)) form->Perform(WM_SYSCOMMAND, SC_SIZE + 8, 0);
      return;
    }
  }
  TRzCustomPanel::WndProc(m);
}

void TRzStatusBar::WMSetCursor(TMessage& m) {
  // Only a grip that is there shows the sizing cursor: on a fixed-border or maximised form
  // the corner sizes nothing, and a click there is ignored.
  if (!(ComponentState() & csDesigning) && sizeGripValid_ && showSizeGrip_) {
    POINT p;
    GetCursorPos(&p);
    p = ScreenToClient(p);
    const TRect grip = SizeGripRect();
    if (PtInRect(&grip, p)) {
      ::SetCursor(Screen->GetCursors(crSizeNWSE));
      m.Result = 1;
      return;
    }
  }
  TRzCustomPanel::WMSetCursor(m);
}

void TRzStatusBar::Resize() {
  TRzCustomPanel::Resize();
  const Integer width = GetWidth();
  if (width < 50) return;
  if (firstResize_) {
    firstResize_ = false;
    delta_ = 0;
    lastWidth_ = width;
    return;
  }
  delta_ = width - lastWidth_;
  if (autoScalePanes_ && ControlCount() > 0 && delta_ != 0) {
    DisableAlign();
    const Integer count = ControlCount();
    for (Integer i = 0; i < count; ++i) {
      TControl* child = Controls(i);
      const float fraction = lastWidth_ > 0 ? static_cast<float>(child->GetWidth()) / static_cast<float>(lastWidth_)
                                            : 1.0f / static_cast<float>(count);
      child->SetWidth(child->GetWidth() + static_cast<Integer>(std::nearbyint(delta_ * fraction)));
    }
    EnableAlign();
  }
  lastWidth_ = width;
}

// ---- TRzCustomStatusPane ------------------------------------------------------------------

TRzCustomStatusPane::TRzCustomStatusPane(TComponent* owner) : TGraphicControl(owner) {
  SetBounds(0, 0, 100, 20);
  SetParentColor(true);
  SetControlStyle(GetControlStyle() & ~csOpaque);
  fillColor_ = GetColor();
  normalColor_ = captionColor_ = GetFont()->GetColor();
  JoinBlinkingControls(this);
}

TRzCustomStatusPane::~TRzCustomStatusPane() {
  LeaveBlinkingControls(this);
  if (frameController_ != nullptr) frameController_->UnlinkControl(this);
}

void TRzCustomStatusPane::SetAutoSize(bool v) {
  TGraphicControl::SetAutoSize(v);
  FitWidthToCaption();
}

void TRzCustomStatusPane::SetDefaultWidth(Integer v) {
  if (defaultWidth_ == v) return;
  defaultWidth_ = v;
  FitWidthToCaption();
}

void TRzCustomStatusPane::SetCaptionOffset(Integer v) {
  if (captionOffset_ == v) return;
  captionOffset_ = v;
  Invalidate();
  FitWidthToCaption();
}

void TRzCustomStatusPane::SetBlinking(bool v) {
  if (blinking_ == v) return;
  blinking_ = v;
  if (!v) {
    captionColor_ = normalColor_;
    Repaint();
  }
}

Word TRzCustomStatusPane::GetBlinkIntervalOn() const {
  return BlinkingControls() != nullptr ? BlinkingControls()->GetOnInterval() : 500;
}
void TRzCustomStatusPane::SetBlinkIntervalOn(Word v) {
  if (BlinkingControls() != nullptr) BlinkingControls()->SetOnInterval(v);
}
Word TRzCustomStatusPane::GetBlinkIntervalOff() const {
  return BlinkingControls() != nullptr ? BlinkingControls()->GetOffInterval() : 500;
}
void TRzCustomStatusPane::SetBlinkIntervalOff(Word v) {
  if (BlinkingControls() != nullptr) BlinkingControls()->SetOffInterval(v);
}

void TRzCustomStatusPane::SetFillColor(TColor v) {
  if (fillColor_ == v) return;
  parentFillColor_ = false;
  fillColor_ = v;
  Invalidate();
}

void TRzCustomStatusPane::SetParentFillColor(bool v) {
  if (parentFillColor_ == v) return;
  parentFillColor_ = v;
  if (GetParent() != nullptr && !(ComponentState() & csReading)) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

void TRzCustomStatusPane::SetTransparent(bool v) {
  if (transparent_ == v) return;
  transparent_ = v;
  SetControlStyle(v ? GetControlStyle() & ~csOpaque : GetControlStyle() | csOpaque);
  Invalidate();
}

Integer TRzCustomStatusPane::GetAutoWidth() {
  const AnsiString caption = GetCaption();
  if (caption.empty()) return defaultWidth_;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  RECT r{0, 0, 0, 0};
  DrawText(dc, caption.c_str(), -1, &r, DT_CALCRECT | DT_EXPANDTABS | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return (r.right - r.left) + 2 * borderWidth_ + captionOffset_ + 6;
}

void TRzCustomStatusPane::FitWidthToCaption() {
  if ((ComponentState() & csReading) || !GetAutoSize()) return;
  SetWidth(GetAutoWidth());
}

TRect TRzCustomStatusPane::GetTextRect() {
  TRect r = GetClientRect();
  int f = 2;
  if (frameStyle_ == fsNone) f = 0;
  if (frameStyle_ == fsFlat || frameStyle_ == fsStatus || frameStyle_ == fsPopup) f = 1;
  InflateRect(&r, -(borderWidth_ + f), -(borderWidth_ + f));
  return r;
}

bool TRzCustomStatusPane::IsThemedPane() const {
  auto* bar = dynamic_cast<TRzStatusBar*>(GetParent());
  return bar != nullptr && bar->GetVisualStyle() == vsWinXP && ThemeServices()->ThemesEnabled();
}

bool TRzCustomStatusPane::TouchesSizeGrip(const TRect&) {
  auto* bar = dynamic_cast<TRzStatusBar*>(GetParent());
  if (bar == nullptr || !bar->GetShowSizeGrip()) return false;
  const POINT right = ClientToScreen(Point(GetWidth(), 0));
  const POINT barRight = bar->ClientToScreen(Point(bar->GetClientRect().right, 0));
  return right.x >= barRight.x;
}

void TRzCustomStatusPane::ApplyFrameController() {
  if (frameController_ == nullptr || !frameController_->GetFrameVisible()) return;
  if (HasNotification(notifications_, fcpFrameStyle)) SetFrameStyle(frameController_->GetFrameStyle());
  if (HasNotification(notifications_, fcpFrameColor)) {
    flatColor_ = frameController_->GetFrameColor();
    flatColorAdjustment_ = 0;
  }
  if (HasNotification(notifications_, fcpColor)) SetFillColor(frameController_->GetColor());
  if (HasNotification(notifications_, fcpParentColor)) SetParentColor(frameController_->GetParentColor());
  Invalidate();
}

void TRzCustomStatusPane::Loaded() {
  TGraphicControl::Loaded();
  normalColor_ = captionColor_ = GetFont()->GetColor();
  if (!GetParentColor()) SetTransparent(false);
  FitWidthToCaption();
}

void TRzCustomStatusPane::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == frameController_) frameController_ = nullptr;
}

void TRzCustomStatusPane::Paint() {
  DrawPaneFrame();
  DrawCaptionText(GetCaption());
}

void TRzCustomStatusPane::DrawPaneFrame() {
  TCanvas* canvas = GetCanvas();
  if (IsThemedPane()) {
    ThemeServices()->DrawElement(canvas->GetHandle(), ThemeServices()->GetElementDetails(tsPane), GetClientRect());
    return;
  }
  TRect r{0, 0, GetWidth(), GetHeight()};
  if (!transparent_) {
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(r);
  }
  canvas->GetPen()->SetWidth(1);
  InflateRect(&r, -borderWidth_, -borderWidth_);
  auto* bar = dynamic_cast<TRzStatusBar*>(GetParent());
  if (bar != nullptr && bar->GetVisualStyle() == vsGradient) {
    if (bar->GetBorderWidth() >= GetLeft()) return;
    TColor start, stop, divider;
    StatusBarGradientColors(bar->GetGradientColorStyle(), start, stop, divider);
    canvas->GetPen()->SetColor(divider);
    canvas->MoveTo(r.left, r.top + 1);
    canvas->LineTo(r.left, r.bottom - 1);
    return;
  }
  if (frameStyle_ == fsFlat)
    OpenCornerFrame(canvas, r, ShiftColorLuminance(flatColor_, flatColorAdjustment_));
  else
    PaintFrameStyle(canvas, r, frameStyle_);
}

void TRzCustomStatusPane::DrawCaptionText(const AnsiString& text) {
  TCanvas* canvas = GetCanvas();
  canvas->GetFont()->Assign(GetFont());
  canvas->GetFont()->SetColor(GetEnabled() ? captionColor_ : clGrayText);
  const TRect r = GetTextRect();
  TAlignment alignment = alignment_;
  if (GetBiDiMode() != bdLeftToRight && alignment != taCenter)
    alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
  Integer x;
  UINT anchor;
  switch (alignment) {
    case taRightJustify:
      anchor = TA_RIGHT;
      x = r.right - captionOffset_ - 1;
      break;
    case taCenter:
      anchor = TA_CENTER;
      x = r.left + (r.right - r.left) / 2;
      break;
    default:
      anchor = TA_LEFT;
      x = r.left + captionOffset_ + 1;
      break;
  }
  const Integer y = r.top + (r.bottom - r.top - canvas->TextHeight("Pp")) / 2;
  auto* bar = dynamic_cast<TRzStatusBar*>(GetParent());
  if (IsThemedPane() && bar != nullptr) {
    CopyThemedBarBackground(this, bar, canvas, r);
    canvas->GetBrush()->SetStyle(bsClear);
  } else if (transparent_) {
    canvas->GetBrush()->SetStyle(bsClear);
  } else {
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(fillColor_);
  }
  canvas->RequiredState(csHandleValid | csFontValid | csBrushValid);
  const UINT oldAlign = SetTextAlign(canvas->GetHandle(), anchor);
  canvas->TextRect(r, x, y, text);
  SetTextAlign(canvas->GetHandle(), oldAlign);
  canvas->GetBrush()->SetStyle(bsSolid);
}

void TRzCustomStatusPane::BlinkChanged(Byte state) {
  captionColor_ = state == 1 ? blinkColor_ : normalColor_;
  Repaint();
}

void TRzCustomStatusPane::Dispatch(TMessage& m) {
  if (m.Msg == CM_BLINKQUERY) {
    m.Result = blinking_ ? 1 : 0;
    return;
  }
  if (m.Msg == CM_BLINKSTATE) {
    if (blinking_) BlinkChanged(static_cast<Byte>(m.WParam));
    return;
  }
  TGraphicControl::Dispatch(m);
}

void TRzCustomStatusPane::CMTextChanged(TMessage& m) {
  TGraphicControl::CMTextChanged(m);
  Invalidate();
  FitWidthToCaption();
}

void TRzCustomStatusPane::CMFontChanged(TMessage& m) {
  TGraphicControl::CMFontChanged(m);
  if (ComponentState() & csLoading) return;
  normalColor_ = GetFont()->GetColor();
  if (!blinking_) captionColor_ = normalColor_;
  FitWidthToCaption();
}

void TRzCustomStatusPane::CMColorChanged(TMessage& m) {
  TGraphicControl::CMColorChanged(m);
  if (parentFillColor_) fillColor_ = GetColor();
  Invalidate();
}

void TRzCustomStatusPane::CMParentColorChanged(TMessage& m) {
  TGraphicControl::CMParentColorChanged(m);
  if (parentFillColor_) fillColor_ = GetColor();
  Invalidate();
}

void TRzCustomStatusPane::CMHitTest(TMessage& m) {
  TGraphicControl::CMHitTest(m);
  auto* bar = dynamic_cast<TRzStatusBar*>(GetParent());
  if (bar == nullptr || !TouchesSizeGrip(GetClientRect())) return;
  const POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
  const Integer gripLeft = bar->GetClientRect().right - 12 - GetLeft();
  if (p.x >= gripLeft) m.Result = bar->Perform(WM_NCHITTEST, m.WParam, m.LParam);
}

void TRzCustomStatusPane::CMMouseEnter(TMessage& m) {
  TGraphicControl::CMMouseEnter(m);
  if (!(ComponentState() & csDesigning) && OnMouseEnter) OnMouseEnter(this);
}

void TRzCustomStatusPane::CMMouseLeave(TMessage& m) {
  TGraphicControl::CMMouseLeave(m);
  if (OnMouseLeave) OnMouseLeave(this);
}

}  // namespace widgets
