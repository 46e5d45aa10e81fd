#include "widgets/label.h"

#include <cmath>
#include <numbers>

#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/paint.h"
#include "widgets/blinking_controls.h"
#include "widgets/color_routines.h"
#include "widgets/frame_routines.h"
#include "widgets/glyph_routines.h"

namespace widgets {

namespace {

int StyleExtent(TFrameStyleEx style, int bevelWidth) {
  switch (style) {
    case fsNone: return 0;
    case fsFlat: return 1;
    case fsStatus:
    case fsPopup: return bevelWidth;
    default: return 2;
  }
}

int Nearest(double v) { return static_cast<int>(std::lround(v)); }

}  // namespace

int NormalizeAngle(int degrees) {
  const int a = degrees % 360;
  return a < 0 ? a + 360 : a;
}

TRzLabel::TRzLabel(TComponent* owner) : TLabel(owner) {
  initColors_ = true;
  SetColor(clBtnFace);
  SetParentColor(true);
  initColors_ = false;
  SetControlStyle(GetControlStyle() | csOpaque);
  fontColor_ = currentColor_ = GetFont()->GetColor();
  JoinBlinkingControls(this);
}

TRzLabel::~TRzLabel() {
  if (frameController_ != nullptr) frameController_->UnlinkControl(this);
  LeaveBlinkingControls(this);
}

void TRzLabel::EnsureTrueType() {
  if (!(ComponentState() & csLoading) && !FontIsTrueType(GetFont())) GetFont()->SetName("Verdana");
}

void TRzLabel::SetAngle(int v) {
  // Any angle, however large or negative, lands in 0..359: taking 360 + value for every
  // negative value would store -90 for -450, an angle no drawing or sizing step knows.
  const int a = NormalizeAngle(v);
  if (a == angle_) return;
  angle_ = a;
  if (a != 0) EnsureTrueType();
  if (a != 0 && rotation_ == roNone) rotation_ = roFlat;
  AdjustBounds();
  Repaint();
}

void TRzLabel::SetRotation(TRotation v) {
  if (rotation_ == v) return;
  rotation_ = v;
  if (v != roNone) EnsureTrueType();
  if (v == roNone || v == roFlat) angle_ = 0;
  if (v == roFlat) centerPoint_ = cpCenter;
  Invalidate();
}

void TRzLabel::SetCondenseCaption(TRzCondenseCaption v) {
  if (condenseCaption_ == v) return;
  condenseCaption_ = v;
  if (v != ccNone) SetAutoSize(false);
  Invalidate();
}

void TRzLabel::SetFlyByEnabled(bool v) {
  if (flyByEnabled_ == v) return;
  flyByEnabled_ = v;
  if (!v) RestoreFlyByColor();
  Invalidate();
}

void TRzLabel::SetBlinking(bool v) {
  if (blinking_ == v) return;
  blinking_ = v;
  if (!v) {
    blinkOn_ = false;
    currentColor_ = fontColor_;
    Repaint();
  }
}

void TRzLabel::SetBlinkState(bool on) {
  blinkOn_ = on;
  currentColor_ = on ? blinkColor_ : fontColor_;
  Repaint();
}

Word TRzLabel::GetBlinkIntervalOn() const {
  return BlinkingControls() != nullptr ? BlinkingControls()->GetOnInterval() : 500;
}
void TRzLabel::SetBlinkIntervalOn(Word v) {
  if (BlinkingControls() != nullptr) BlinkingControls()->SetOnInterval(v);
}
Word TRzLabel::GetBlinkIntervalOff() const {
  return BlinkingControls() != nullptr ? BlinkingControls()->GetOffInterval() : 500;
}
void TRzLabel::SetBlinkIntervalOff(Word v) {
  if (BlinkingControls() != nullptr) BlinkingControls()->SetOffInterval(v);
}

void TRzLabel::ApplyFrameController() {
  if (frameController_ == nullptr || !frameController_->GetFrameVisible()) return;
  if (HasNotification(notifications_, fcpFrameStyle)) borderOuter_ = frameController_->GetFrameStyle();
  if (HasNotification(notifications_, fcpFrameSides)) borderSides_ = frameController_->GetFrameSides();
  if (HasNotification(notifications_, fcpFrameColor)) {
    flatColor_ = frameController_->GetFrameColor();
    flatColorAdjustment_ = 0;
  }
  if (HasNotification(notifications_, fcpColor)) SetColor(frameController_->GetColor());
  if (HasNotification(notifications_, fcpParentColor)) SetParentColor(frameController_->GetParentColor());
  if (HasNotification(notifications_, fcpColor)) {
    borderHighlight_ = LightenColor(GetColor(), 100);
    borderShadow_ = DarkenColor(GetColor(), 50);
  }
  Invalidate();
}

void TRzLabel::Loaded() {
  TLabel::Loaded();
  if (rotation_ == roNone && angle_ != 0) rotation_ = roFlat;
  if (rotation_ != roNone && !FontIsTrueType(GetFont())) GetFont()->SetName("Verdana");
  fontColor_ = currentColor_ = GetFont()->GetColor();
  // No form designer runs in this program, so there is no design-time repaint to make.
}

void TRzLabel::Notification(TComponent* component, TOperation operation) {
  TLabel::Notification(component, operation);
  if (operation == opRemove && component == frameController_) frameController_ = nullptr;
}

void TRzLabel::RemoveBorderExtents(TRect& r) {
  InflateRect(&r, -borderWidth_, -borderWidth_);
  for (TFrameStyleEx style : {borderOuter_, borderInner_}) {
    const int e = StyleExtent(style, bevelWidth_);
    if (borderSides_ & sdLeft) r.left += e;
    if (borderSides_ & sdTop) r.top += e;
    if (borderSides_ & sdRight) r.right -= e;
    if (borderSides_ & sdBottom) r.bottom -= e;
  }
}

void TRzLabel::AddBorderExtents(SIZE& size) {
  const int horizontal = ((borderSides_ & sdLeft) ? 1 : 0) + ((borderSides_ & sdRight) ? 1 : 0);
  const int vertical = ((borderSides_ & sdTop) ? 1 : 0) + ((borderSides_ & sdBottom) ? 1 : 0);
  const int extent = StyleExtent(borderOuter_, bevelWidth_) + StyleExtent(borderInner_, bevelWidth_);
  // The text is laid out inside the border width on every side (RemoveBorderExtents), so
  // the size grows by it on every side too: counted on the chosen sides only, a label with
  // some sides left out would be sized too small for its own caption.
  size.cx += horizontal * extent + 2 * borderWidth_ + 2 * textMargin_;
  size.cy += vertical * extent + 2 * borderWidth_ + 2 * textMargin_;
  if (rotation_ == roNone && textStyle_ == tsShadow) {
    size.cx += shadowDepth_;
    size.cy += shadowDepth_;
  }
  if (rotation_ == roFlat && angle_ != 0 && angle_ != 180) {
    if (textStyle_ == tsShadow) {
      size.cx += shadowDepth_ / 2;
      size.cy += shadowDepth_ / 2;
    }
    double t = (angle_ % 90) * std::numbers::pi / 180;
    if (angle_ == 90 || angle_ == 270) t += std::numbers::pi / 2;
    const double w = size.cx, h = size.cy;
    size.cx = Nearest(w * std::cos(t) + h * std::sin(t));
    size.cy = Nearest(w * std::sin(t) + h * std::cos(t));
  }
}

UINT TRzLabel::LabelTextFlags() const {
  TAlignment a = GetAlignment();
  UINT flags = DT_EXPANDTABS;
  if (GetBiDiMode() != bdLeftToRight) {
    flags |= DT_RTLREADING;
    if (a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
  }
  flags |= a == taLeftJustify ? DT_LEFT : a == taRightJustify ? DT_RIGHT : DT_CENTER;
  if (GetWordWrap()) flags |= DT_WORDBREAK;
  if (!GetShowAccelChar()) flags |= DT_NOPREFIX;
  if (condenseCaption_ == ccAtEnd) flags |= DT_END_ELLIPSIS;
  if (condenseCaption_ == ccWithinPath) flags |= DT_PATH_ELLIPSIS;
  return flags;
}

void TRzLabel::AdjustBounds() {
  if ((ComponentState() & csReading) || !GetAutoSize()) return;
  TRect r = GetClientRect();
  RemoveBorderExtents(r);
  OffsetRect(&r, -r.left, -r.top);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  const AnsiString text = GetCaption();
  UINT flags = DT_CALCRECT | DT_EXPANDTABS;
  if (GetWordWrap()) flags |= DT_WORDBREAK;
  if (condenseCaption_ == ccAtEnd) flags |= DT_END_ELLIPSIS;
  if (condenseCaption_ == ccWithinPath) flags |= DT_PATH_ELLIPSIS;
  if (!GetShowAccelChar()) flags |= DT_NOPREFIX;
  DrawText(dc, text.empty() ? " " : text.c_str(), -1, &r, flags);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  SIZE size{r.right - r.left, r.bottom - r.top};
  AddBorderExtents(size);
  Integer left = GetLeft();
  TAlignment a = GetAlignment();
  if (GetBiDiMode() != bdLeftToRight && a != taCenter) a = a == taLeftJustify ? taRightJustify : taLeftJustify;
  if (a == taRightJustify) left += GetWidth() - size.cx;
  SetBounds(left, GetTop(), size.cx, size.cy);
}

void TRzLabel::Paint() {
  TCanvas* canvas = GetCanvas();
  TPanelBorder b;
  b.outer = borderOuter_;
  b.inner = borderInner_;
  b.sides = borderSides_;
  b.transparent = GetTransparent();
  b.parentColor = GetParent() != nullptr ? GetParent()->GetColor() : GetColor();
  b.color = GetColor();
  b.flatColorAdjustment = flatColorAdjustment_;
  b.flatColor = flatColor_;
  b.borderShadow = borderShadow_;
  b.borderHighlight = borderHighlight_;
  b.borderColor = borderColor_;
  b.bevelWidth = bevelWidth_;
  b.borderWidth = borderWidth_;
  const TRect inside = PaintPanelBorders(canvas, GetClientRect(), b);
  if (!GetTransparent()) {
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(inside);
  }
  canvas->GetBrush()->SetStyle(bsClear);
  canvas->GetFont()->Assign(GetFont());
  if (rotation_ == roCurve) {
    DrawArcText(canvas);
  } else {
    TRect r = GetClientRect();
    RemoveBorderExtents(r);
    InflateRect(&r, -textMargin_, -textMargin_);
    if (rotation_ == roFlat)
      DrawRotatedText(canvas, r);
    else
      DrawFlatText(canvas, r, LabelTextFlags());
  }
  canvas->GetBrush()->SetStyle(bsSolid);
}

void TRzLabel::DrawFlatText(TCanvas* canvas, TRect r, UINT flags) {
  const AnsiString text = GetCaption();
  if (GetLayout() != tlTop) {
    TRect calc = r;
    const int h = PaintTextFormatted(canvas, text, calc, flags | DT_CALCRECT);
    const int spare = (r.bottom - r.top) - h;
    OffsetRect(&r, 0, GetLayout() == tlBottom ? spare : spare / 2);
  }
  if (textStyle_ == tsShadow) {
    if (flags & DT_RIGHT) OffsetRect(&r, -shadowDepth_, 0);
    if (GetLayout() == tlBottom) OffsetRect(&r, 0, -shadowDepth_);
  }
  auto pass = [&](TColor color, int dx, int dy) {
    canvas->GetFont()->SetColor(color);
    TRect p = r;
    OffsetRect(&p, dx, dy);
    PaintTextFormatted(canvas, text, p, flags);
  };
  if (!GetEnabled()) {
    pass(clGrayText, 0, 0);
    return;
  }
  if (textStyle_ == tsRaised || textStyle_ == tsRecessed) {
    const bool raised = textStyle_ == tsRaised;
    if (!lightTextStyle_ || !raised) pass(raised ? shadowColor_ : highlightColor_, 1, 1);
    if (!lightTextStyle_ || raised) pass(raised ? highlightColor_ : shadowColor_, -1, -1);
  } else if (textStyle_ == tsShadow) {
    pass(shadowColor_, shadowDepth_, shadowDepth_);
  }
  pass(currentColor_, 0, 0);
}

void TRzLabel::DrawRotatedText(TCanvas* canvas, const TRect& R) {
  const AnsiString text = GetCaption();
  HFONT rotated = CreateRotatedFont(GetFont(), angle_);
  canvas->GetFont()->SetHandle(rotated);
  canvas->RequiredState(csHandleValid | csFontValid);
  HDC dc = canvas->GetHandle();
  const int h = canvas->TextHeight("Pp");
  const double q = h / 4.0;
  const int e = textStyle_ == tsShadow ? shadowDepth_ / 2 : 0;
  const int w = canvas->TextWidth(text);
  const int f = w + e;
  const double rad = (angle_ + 90) * std::numbers::pi / 180;
  int x = (GetClientRect().left + GetClientRect().right) / 2;
  int y = (GetClientRect().top + GetClientRect().bottom) / 2;
  const TAlignment a = GetAlignment();
  UINT align = TA_BASELINE | TA_CENTER;
  switch (angle_) {
    case 0:
      // Level text centred in the label both ways, whatever its Layout: the reference point
      // is the text's top, half a line (and half the shadow) above the middle.
      x = a == taCenter ? x : a == taRightJustify ? R.right - w - 2 * e : R.left + e;
      y -= (h + e) / 2;
      align = a == taCenter ? TA_CENTER : TA_LEFT;
      break;
    case 90:
      x -= Nearest(std::cos(rad) * q);
      y = a == taCenter ? R.bottom - (R.bottom - f) / 2 : a == taRightJustify ? R.top + f + e : R.bottom - e;
      align = TA_BASELINE;
      break;
    case 180:
      x = a == taCenter ? R.right - (R.right - f) / 2 : a == taRightJustify ? R.left + f : R.right - e;
      y -= (h + e) / 4;
      align = TA_BASELINE;
      break;
    case 270:
      x -= Nearest(std::cos(rad) * q);
      y = a == taCenter ? (R.bottom - f) / 2 : a == taRightJustify ? R.bottom - f - e : R.top + e;
      align = TA_BASELINE;
      break;
    default:
      x -= Nearest(std::cos(rad) * q);
      y += Nearest(std::sin(rad) * q);
      break;
  }
  const UINT old = SetTextAlign(dc, align);
  auto pass = [&](TColor color, int px, int py) {
    canvas->GetFont()->SetColor(color);
    canvas->RequiredState(csFontValid);
    SetTextColor(dc, ColorToRGB(color));
    canvas->TextRect(R, px, py, text);
  };
  if (!GetEnabled()) {
    pass(clGrayText, x, y);
  } else if (textStyle_ == tsRaised || textStyle_ == tsRecessed) {
    const bool raised = textStyle_ == tsRaised;
    if (!lightTextStyle_ || !raised) pass(raised ? shadowColor_ : highlightColor_, x + 1, y + 1);
    if (!lightTextStyle_ || raised) pass(raised ? highlightColor_ : shadowColor_, x - 1, y - 1);
    pass(currentColor_, x, y);
  } else if (textStyle_ == tsShadow) {
    pass(shadowColor_, x + e, y + e);
    pass(currentColor_, x - e, y - e);
  } else {
    pass(currentColor_, x, y);
  }
  SetTextAlign(dc, old);
  canvas->GetFont()->Assign(GetFont());
}

void TRzLabel::DrawArcText(TCanvas* canvas) {
  const int W = GetWidth(), H = GetHeight(), B = borderWidth_, b = 2 * borderWidth_;
  const int column = static_cast<int>(centerPoint_) % 3, row = static_cast<int>(centerPoint_) / 3;
  const POINT centre{column == 0 ? B : column == 1 ? W / 2 : W - B, row == 0 ? B : row == 1 ? H / 2 : H - B};
  POINT radius{W - b, H - b};
  if (centerPoint_ == cpUpperCenter || centerPoint_ == cpLowerCenter) radius = {W / 2 - b, H - b};
  if (centerPoint_ == cpLeftCenter || centerPoint_ == cpRightCenter) radius = {W - b, H / 2 - b};
  if (centerPoint_ == cpCenter) radius = {W / 2 - b, H / 2 - b};
  // A label too small for its arc draws nothing rather than dividing by a zero radius.
  if (radius.x <= 0 || radius.y <= 0) return;
  const AnsiString text = GetCaption();
  canvas->RequiredState(csHandleValid | csFontValid);
  HDC dc = canvas->GetHandle();
  const UINT old = SetTextAlign(dc, TA_BASELINE | TA_CENTER);
  const int h = canvas->TextHeight("Yy");
  const double pitch = (canvas->TextWidth("w") + 2.0) / radius.x;
  double t = angle_ * std::numbers::pi / 180;
  for (char ch : text) {
    const int x = centre.x - Nearest(std::sin(t) * (radius.x - h));
    const int y = centre.y - Nearest(std::cos(t) * (radius.y - h));
    HFONT font = CreateRotatedFont(GetFont(), 0);
    LOGFONT lf{};
    GetObject(font, sizeof lf, &lf);
    DeleteObject(font);
    lf.lfEscapement = Nearest(t * 1800 / std::numbers::pi);
    canvas->GetFont()->SetHandle(CreateFontIndirect(&lf));
    const AnsiString one(1, ch);
    auto pass = [&](TColor color, int dx, int dy) {
      canvas->GetFont()->SetColor(color);
      canvas->RequiredState(csFontValid);
      SetTextColor(dc, ColorToRGB(color));
      canvas->TextOut(x + dx, y + dy, one);
    };
    if (!GetEnabled()) {
      pass(clBtnHighlight, 1, 1);
      pass(clBtnShadow, 0, 0);
    } else {
      if (textStyle_ == tsRaised || textStyle_ == tsRecessed) {
        const bool raised = textStyle_ == tsRaised;
        if (!lightTextStyle_ || !raised) pass(raised ? shadowColor_ : highlightColor_, 1, 1);
        if (!lightTextStyle_ || raised) pass(raised ? highlightColor_ : shadowColor_, -1, -1);
      } else if (textStyle_ == tsShadow) {
        pass(shadowColor_, shadowDepth_, shadowDepth_);
      }
      pass(currentColor_, 0, 0);
    }
    t -= pitch;
  }
  SetTextAlign(dc, old);
  canvas->GetFont()->Assign(GetFont());
}

void TRzLabel::Dispatch(TMessage& m) {
  if (m.Msg == CM_BLINKQUERY) {
    m.Result = blinking_ ? 1 : 0;
    return;
  }
  if (m.Msg == CM_BLINKSTATE) {
    if (blinking_) SetBlinkState(m.WParam == 1);
    return;
  }
  TLabel::Dispatch(m);
}

void TRzLabel::CMFontChanged(TMessage& m) {
  TLabel::CMFontChanged(m);
  if (ComponentState() & csLoading) return;
  if (!blinking_) fontColor_ = currentColor_ = GetFont()->GetColor();
  if (angle_ != 0 && !FontIsTrueType(GetFont())) angle_ = 0;
}

void TRzLabel::CMTextChanged(TMessage& m) {
  TLabel::CMTextChanged(m);
  Repaint();
}

void TRzLabel::CMMouseEnter(TMessage& m) {
  if (!(ComponentState() & csDesigning) && flyByEnabled_) {
    if (!flyByShowing_) savedFontColor_ = GetFont()->GetColor();
    flyByShowing_ = true;
    GetFont()->SetColor(flyByColor_);
  }
  TLabel::CMMouseEnter(m);
}

void TRzLabel::CMMouseLeave(TMessage& m) {
  RestoreFlyByColor();
  TLabel::CMMouseLeave(m);
}

void TRzLabel::RestoreFlyByColor() {
  // Only a colour the fly-by replaced comes back: one set while no fly-by showed stays, else
  // a label whose fly-by was switched on while the mouse was over it would lose its font
  // colour to a stale saved one on leaving.
  if (!flyByShowing_) return;
  flyByShowing_ = false;
  GetFont()->SetColor(savedFontColor_);
}

void TRzLabel::CMParentColorChanged(TMessage& m) {
  if (initColors_) return;
  TLabel::CMParentColorChanged(m);
}

void TRzLabel::DefineProperties(TFiler& filer) {
  TLabel::DefineProperties(filer);
  filer.DefineProperty("FrameSides", TRzOldPropReader::SkipSet, nullptr, false);
}

}  // namespace widgets
