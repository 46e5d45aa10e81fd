#include "widgets/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/window/themes.h"
#include "widgets/frame_routines.h"
#include "widgets/gradients.h"
#include "widgets/status_bar.h"

namespace widgets {

namespace {

AnsiString PercentText(bool showPercent, bool showParts, Cardinal parts, Cardinal total, Word percent) {
  if (!showPercent) return AnsiString();
  char buffer[48];
  if (showParts)
    std::snprintf(buffer, sizeof buffer, "%u / %u", parts, total);
  else
    std::snprintf(buffer, sizeof buffer, "%u%%", static_cast<unsigned>(percent));
  return buffer;
}

// The filled part of rect and the rest.
void SplitBar(const TRect& r, TOrientation orientation, Word percent, TRect& filled, TRect& rest) {
  filled = r;
  if (percent < 100) {
    if (orientation == orHorizontal)
      filled.right = r.left + static_cast<LONG>(std::nearbyint(percent * (r.right - r.left) / 100.0));
    else
      filled.top = r.bottom - static_cast<LONG>(std::nearbyint(percent * (r.bottom - r.top) / 100.0));
  }
  rest = orientation == orHorizontal ? TRect{filled.right, r.top, r.right, r.bottom}
                                     : TRect{r.left, r.top, r.right, filled.top};
}

// The text centred on the bar (at rect.Right div 2), clipped to part.
void BarText(TCanvas* canvas, const TRect& rect, const TRect& part, const AnsiString& text) {
  canvas->RequiredState(csHandleValid | csFontValid | csBrushValid);
  HDC dc = canvas->GetHandle();
  const UINT old = SetTextAlign(dc, TA_CENTER);
  const Integer y = rect.top + (rect.bottom - rect.top - canvas->TextHeight("X")) / 2;
  canvas->TextRect(part, rect.right / 2, y, text);
  SetTextAlign(dc, old);
}

}  // namespace

void PaintTraditionalBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, Cardinal totalParts,
                         Cardinal partsComplete, bool showParts, bool transparent, bool showPercent, Word percent,
                         TColor backColor, TColor barColor) {
  const AnsiString text = PercentText(showPercent, showParts, partsComplete, totalParts, percent);
  TRect filled, rest;
  SplitBar(rect, orientation, percent, filled, rest);
  canvas->GetFont()->SetColor(backColor);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetBrush()->SetColor(barColor);
  BarText(canvas, rect, filled, text);
  canvas->GetFont()->SetColor(barColor);
  if (transparent) {
    canvas->GetBrush()->SetStyle(bsClear);
  } else {
    canvas->GetBrush()->SetColor(backColor);
  }
  BarText(canvas, rect, rest, text);
  canvas->GetBrush()->SetStyle(bsSolid);
}

void PaintGradientBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, Cardinal totalParts,
                      Cardinal partsComplete, bool showParts, bool transparent, bool showPercent, Word percent,
                      TGradientDirection direction, TColor backColorStop, TColor backColor, TColor barColorStop,
                      TColor barColor) {
  const AnsiString text = PercentText(showPercent, showParts, partsComplete, totalParts, percent);
  TRect filled, rest;
  SplitBar(rect, orientation, percent, filled, rest);
  FillGradient(canvas, filled, direction, 1, barColorStop, barColor);
  canvas->GetBrush()->SetStyle(bsClear);
  canvas->GetFont()->SetColor(backColor);
  BarText(canvas, rect, filled, text);
  if (!transparent) FillGradient(canvas, rest, direction, 1, backColorStop, backColor);
  canvas->GetBrush()->SetStyle(bsClear);
  canvas->GetFont()->SetColor(barColor);
  BarText(canvas, rect, rest, text);
  canvas->GetBrush()->SetStyle(bsSolid);
}

TLedGeometry LedGeometry(Integer length, Integer numSegments) {
  Integer n = std::max<Integer>(numSegments, 1);
  Integer seg = length / n;
  if (length <= 80 && n > 10) {
    seg = length / 10;
    n = 10;
  }
  const Integer extra = seg != 0 ? (length - seg * n) / seg : 0;
  if (extra > 0) n += extra;
  return {seg, n, (length - seg * n) / 2};
}

void PaintLedBar(TCanvas* canvas, const TRect& rect, TOrientation orientation, bool transparent, bool themeAware,
                 Word percent, Integer numSegments, TColor backColor, TColor barColor) {
  const bool vertical = orientation == orVertical;
  if (themeAware && ThemeServices()->ThemesEnabled()) {
    TRect in{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    if (!vertical) {
      in.right = in.left + static_cast<LONG>(std::nearbyint(percent * (in.right - in.left) / 100.0));
      ThemeServices()->DrawElement(canvas->GetHandle(), ThemeServices()->GetElementDetails(tpChunk), in);
      return;
    }
    const Integer height = std::max<Integer>(static_cast<Integer>(std::nearbyint(percent * (in.bottom - in.top) / 100.0)), 1);
    TBitmap chunk;
    chunk.SetSize(in.right - in.left, height);
    ThemeServices()->DrawElement(chunk.GetCanvas()->GetHandle(), ThemeServices()->GetElementDetails(tpChunkVert),
                                 TRect{0, 0, in.right - in.left, height});
    FlipBitmapVertically(&chunk);
    canvas->Draw(in.left, in.bottom - height, &chunk);
    return;
  }
  const Integer len = vertical ? rect.bottom - rect.top : rect.right - rect.left;
  const TLedGeometry g = LedGeometry(len, numSegments);
  const Integer L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  if (!transparent) {
    canvas->GetPen()->SetStyle(psClear);
    canvas->GetBrush()->SetColor(backColor);
    if (vertical) {
      canvas->FillRect(TRect{L, T, R, T + g.margin});
      canvas->FillRect(TRect{L, B - g.margin - 1, R, B});
    } else {
      canvas->FillRect(TRect{L, T, L + g.margin, B});
      canvas->FillRect(TRect{R - g.margin - 1, T, R, B});
    }
  }
  canvas->GetPen()->SetStyle(transparent ? psClear : psSolid);
  canvas->GetPen()->SetColor(backColor);
  const Integer lit = percent * g.count / 100;
  for (Integer i = 1; i <= g.count; ++i) {
    TRect s = vertical ? TRect{L, T + g.margin + g.segment * (g.count - i), R, 0}
                       : TRect{L + g.margin + g.segment * (i - 1), T, 0, B};
    if (vertical)
      s.bottom = s.top + g.segment;
    else
      s.right = s.left + g.segment;
    if (transparent) {
      s.left += 1;
      s.top += 1;
    }
    if (i <= lit) {
      canvas->GetBrush()->SetColor(barColor);
      canvas->Rectangle(s);
    } else if (!transparent) {
      canvas->GetBrush()->SetColor(backColor);
      canvas->Rectangle(s);
    }
  }
  canvas->GetPen()->SetStyle(psSolid);
}

// ---- TRzCustomProgressBar -----------------------------------------------------------------

TRzCustomProgressBar::TRzCustomProgressBar(TComponent* owner) : TGraphicControl(owner) {
  SetControlStyle(GetControlStyle() | csOpaque);
  SetBounds(0, 0, 200, 24);
}

TRzCustomProgressBar::~TRzCustomProgressBar() {
  if (frameController_ != nullptr) frameController_->UnlinkControl(this);
}

void TRzCustomProgressBar::SetBarStyle(TBarStyle v) {
  if (barStyle_ == v) return;
  barStyle_ = v;
  showPercent_ = v != bsLED;
  interiorOffset_ = v == bsLED ? 1 : 0;
  Repaint();
}

void TRzCustomProgressBar::SetBarColor(TColor v) {
  if (barColor_ == v) return;
  barColor_ = v;
  GetFont()->SetColor(v);
  Repaint();
}

void TRzCustomProgressBar::SetPartsComplete(Cardinal v) {
  if (partsComplete_ == v) return;
  partsComplete_ = std::min(v, totalParts_);
  if (!(ComponentState() & csLoading) && totalParts_ != 0)
    SetPercent(static_cast<Word>(std::nearbyint(static_cast<double>(partsComplete_) / totalParts_ * 100)));
}

void TRzCustomProgressBar::SetTotalParts(Cardinal v) {
  if (totalParts_ == v) return;
  totalParts_ = v;
  if (ComponentState() & csLoading) return;
  partsComplete_ = 0;
  SetPercent(0);
}

void TRzCustomProgressBar::SetPercent(Word v) {
  if (percent_ == v) return;
  percent_ = v;
  if (OnChange) OnChange(this, percent_);
  Repaint();
}

void TRzCustomProgressBar::SetBounds(Integer left, Integer top, Integer width, Integer height) {
  TGraphicControl::SetBounds(left, top, width, height);
  SetOrientation(GetWidth() < GetHeight() ? orVertical : orHorizontal);
}

bool TRzCustomProgressBar::UsesThemes() const {
  if (!ThemeServices()->ThemesEnabled() || !themeAware_) return false;
  auto* bar = dynamic_cast<TRzStatusBar*>(GetParent());
  return bar == nullptr || bar->GetVisualStyle() == vsWinXP;
}

void TRzCustomProgressBar::ApplyFrameController() {
  if (frameController_ == nullptr || !frameController_->GetFrameVisible()) return;
  if (HasNotification(notifications_, fcpFrameStyle)) borderOuter_ = frameController_->GetFrameStyle();
  if (HasNotification(notifications_, fcpFrameColor)) {
    flatColor_ = frameController_->GetFrameColor();
    flatColorAdjustment_ = 0;
  }
  if (HasNotification(notifications_, fcpColor)) SetBackColor(frameController_->GetColor());
  if (HasNotification(notifications_, fcpParentColor)) SetParentColor(frameController_->GetParentColor());
  Invalidate();
}

void TRzCustomProgressBar::Notification(TComponent* component, TOperation operation) {
  TGraphicControl::Notification(component, operation);
  if (operation == opRemove && component == frameController_) frameController_ = nullptr;
}

void TRzCustomProgressBar::Paint() {
  const Integer w = GetWidth(), h = GetHeight();
  if (w <= 0 || h <= 0) return;
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(w, h);
  TCanvas* canvas = bitmap->GetCanvas();
  canvas->GetFont()->Assign(GetFont());
  HDC dc = canvas->GetHandle();
  TRect r = GetClientRect();
  const Integer offset = interiorOffset_;
  const bool vertical = orientation_ == orVertical;
  const TThemedElementDetails track = ThemeServices()->GetElementDetails(vertical ? tpBarVert : tpBar);
  if (UsesThemes()) {
    if (auto* bar = dynamic_cast<TRzStatusBar*>(GetParent())) {
      TBitmap background;
      background.SetSize(bar->GetWidth(), bar->GetHeight());
      ThemeServices()->DrawElement(background.GetCanvas()->GetHandle(),
                                   ThemeServices()->GetElementDetails(tsStatusRoot),
                                   TRect{0, 0, bar->GetWidth(), bar->GetHeight()});
      BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, background.GetCanvas()->GetHandle(), GetLeft(),
             GetTop(), SRCCOPY);
      ThemeServices()->DrawElement(dc, ThemeServices()->GetElementDetails(tsPane), r);
      if (offset == 0)
        InflateRect(&r, -3, -2);
      else
        InflateRect(&r, -(offset + 2), -(offset + 1));
      ThemeServices()->DrawElement(dc, track, r);
      const Integer by = barStyle_ == bsLED ? offset + 1 : offset + 3;
      InflateRect(&r, -by, -by);
    } else {
      ThemeServices()->DrawElement(dc, track, r);
      const Integer by = barStyle_ == bsLED ? offset + 1 : offset + 3;
      InflateRect(&r, -by, -by);
    }
  } else {
    canvas->GetBrush()->SetColor(borderColor_);
    canvas->FillRect(r);
    TPanelBorder b;
    b.outer = borderOuter_;
    b.inner = borderInner_;
    b.openInnerCorners = true;
    b.parentColor = GetParent() != nullptr ? GetParent()->GetColor() : clBtnFace;
    b.color = backColor_;
    b.flatColorAdjustment = flatColorAdjustment_;
    b.flatColor = flatColor_;
    b.borderColor = borderColor_;
    b.bevelWidth = bevelWidth_;
    b.borderWidth = borderWidth_;
    r = PaintPanelBorders(canvas, r, b);
    if (offset > 0) {
      canvas->GetPen()->SetStyle(psInsideFrame);
      canvas->GetPen()->SetColor(backColor_);
      canvas->GetPen()->SetWidth(offset);
      canvas->GetBrush()->SetStyle(bsClear);
      canvas->Rectangle(r);
      canvas->GetPen()->SetStyle(psSolid);
      canvas->GetPen()->SetWidth(1);
      canvas->GetBrush()->SetStyle(bsSolid);
    }
    InflateRect(&r, -offset, -offset);
  }
  switch (barStyle_) {
    case bsTraditional:
      PaintTraditionalBar(canvas, r, orientation_, totalParts_, partsComplete_, showParts_, false, showPercent_,
                          percent_, backColor_, barColor_);
      break;
    case bsLED: PaintLedBar(canvas, r, orientation_, false, themeAware_, percent_, numSegments_, backColor_, barColor_); break;
    case bsGradient:
      PaintGradientBar(canvas, r, orientation_, totalParts_, partsComplete_, showParts_, false, showPercent_, percent_,
                       gradientDirection_, backColorStop_, backColor_, barColorStop_, barColor_);
      break;
  }
  GetCanvas()->Draw(0, 0, bitmap.get());
}

void TRzCustomProgressBar::CMHitTest(TMessage& m) {
  TGraphicControl::CMHitTest(m);
  auto* bar = dynamic_cast<TRzStatusBar*>(GetParent());
  if (bar == nullptr) return;
  const POINT p{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))};
  if (p.x >= GetClientRect().right - 12) m.Result = bar->Perform(WM_NCHITTEST, m.WParam, m.LParam);
}

}  // namespace widgets
