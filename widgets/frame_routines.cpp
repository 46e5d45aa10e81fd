#include "widgets/frame_routines.h"

#include "platform/ui/window/themes.h"
#include "widgets/color_routines.h"
#include "widgets/gradients.h"

namespace widgets {

namespace {

void Line(TCanvas* canvas, int x1, int y1, int x2, int y2) {
  canvas->MoveTo(x1, y1);
  canvas->LineTo(x2, y2);
}

void Pixel(TCanvas* canvas, int x, int y, TColor color) { canvas->SetPixel(x, y, color); }

// Upper-left and lower-right colours of the single-ring styles.
void StyleColors(TFrameStyleEx style, TColor& ul, TColor& lr) {
  switch (style) {
    case fsFlat: ul = cl3DDkShadow, lr = cl3DDkShadow; break;
    case fsGroove: ul = clBtnShadow, lr = clBtnHighlight; break;
    case fsBump: ul = clBtnHighlight, lr = clBtnShadow; break;
    case fsStatus: ul = clBtnShadow, lr = clBtnHighlight; break;
    case fsPopup: ul = clBtnHighlight, lr = clBtnShadow; break;
    default: ul = clBtnShadow, lr = clBtnShadow; break;
  }
}

// The outer and inner rings of the two-ring styles.
struct Rings {
  TColor outerUL, outerLR, innerUL, innerLR;
};
Rings TwoRingColors(TFrameStyleEx style) {
  switch (style) {
    case fsRaised: return {cl3DLight, cl3DDkShadow, clBtnHighlight, clBtnShadow};
    case fsLowered: return {clBtnShadow, clBtnHighlight, cl3DDkShadow, cl3DLight};
    case fsButtonUp: return {clBtnHighlight, cl3DDkShadow, cl3DLight, clBtnShadow};
    default: return {clBtnText, clBtnText, clBtnShadow, clBtnShadow};
  }
}

TRect PaintRings(TCanvas* canvas, const TRect& rect, const Rings& rings, TSides sides) {
  const TRect r = PaintBevel(canvas, rect, rings.outerUL, rings.outerLR, sides, 1);
  return PaintBevel(canvas, r, rings.innerUL, rings.innerLR, sides, 1);
}

// The two-pixel etched frame of fsGroove (ul darker) and fsBump (ul lighter). The corner
// pixels set first make the two offset rings meet cleanly whichever sides are drawn.
TRect PaintGroove(TCanvas* canvas, const TRect& rect, TColor ul, TColor lr, TSides sides) {
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  const bool left = sides & sdLeft, top = sides & sdTop, right = sides & sdRight, bottom = sides & sdBottom;
  if (right) Pixel(canvas, R - 1, T, lr);
  if (top && !right) Pixel(canvas, R - 1, T, ul);
  if (bottom) Pixel(canvas, L, B - 1, lr);
  if (left && !bottom) Pixel(canvas, L, B - 1, ul);
  if (top && !left) Pixel(canvas, L, T + 1, lr);
  if (left && !top) Pixel(canvas, L + 1, T, lr);
  if (bottom && !right) Pixel(canvas, R - 1, B - 2, ul);
  if (right && !bottom) Pixel(canvas, R - 2, B - 1, ul);
  PaintSides(canvas, TRect{L + 1, T + 1, R, B}, lr, lr, sides);
  PaintSides(canvas, TRect{L, T, R - 1, B - 1}, ul, ul, sides);
  return TRect{L + (left ? 2 : 0), T + (top ? 2 : 0), R - (right ? 2 : 0), B - (bottom ? 2 : 0)};
}

// A one-pixel ring on all four sides.
void Ring(TCanvas* canvas, const TRect& rect, TColor color) { PaintSides(canvas, rect, color, color, sdAllSides); }

}  // namespace

TRect PaintSides(TCanvas* canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, TSides sides) {
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  if (upperLeft != clNone) {
    canvas->GetPen()->SetColor(upperLeft);
    if (sides & sdLeft) Line(canvas, L, T, L, B);
    if (sides & sdTop) Line(canvas, L, T, R, T);
  }
  if (lowerRight != clNone) {
    canvas->GetPen()->SetColor(lowerRight);
    if (sides & sdRight) Line(canvas, R - 1, T, R - 1, B);
    if (sides & sdBottom) Line(canvas, L, B - 1, R, B - 1);
  }
  return TRect{L + ((sides & sdLeft) ? 1 : 0), T + ((sides & sdTop) ? 1 : 0), R - ((sides & sdRight) ? 1 : 0),
               B - ((sides & sdBottom) ? 1 : 0)};
}

TRect PaintBevel(TCanvas* canvas, const TRect& rect, TColor upperLeft, TColor lowerRight, TSides sides,
                 int width) {
  canvas->GetPen()->SetWidth(1);
  TRect r = rect;
  for (int i = 0; i < width; ++i) r = PaintSides(canvas, r, upperLeft, lowerRight, sides);
  return r;
}

TRect Paint3DFrame(TCanvas* canvas, const TRect& rect, bool lowered, TSides sides) {
  return PaintRings(canvas, rect, TwoRingColors(lowered ? fsLowered : fsRaised), sides);
}

TRect PaintButtonFrame(TCanvas* canvas, const TRect& rect, bool down, TSides sides) {
  return PaintRings(canvas, rect, TwoRingColors(down ? fsButtonDown : fsButtonUp), sides);
}

TRect PaintColorButtonFrame(TCanvas* canvas, const TRect& rect, TColor faceColor, bool down, TSides sides) {
  if (down) {
    const TColor outer = DarkenColor(faceColor, 100), inner = DarkenColor(faceColor, 50);
    return PaintRings(canvas, rect, {outer, outer, inner, inner}, sides);
  }
  return PaintRings(canvas, rect,
                    {LightenColor(faceColor, 100), DarkenColor(faceColor, 100), LightenColor(faceColor, 40),
                     DarkenColor(faceColor, 50)},
                    sides);
}

TRect PaintFrameStyle(TCanvas* canvas, const TRect& rect, TFrameStyleEx style, TSides sides) {
  TColor ul, lr;
  StyleColors(style, ul, lr);
  switch (style) {
    case fsNone: return rect;
    case fsFlat:
    case fsStatus:
    case fsPopup: return PaintSides(canvas, rect, ul, lr, sides);
    case fsGroove:
    case fsBump: return PaintGroove(canvas, rect, ul, lr, sides);
    case fsLowered:
    case fsRaised: return Paint3DFrame(canvas, rect, style == fsLowered, sides);
    case fsButtonDown:
    case fsButtonUp: return PaintButtonFrame(canvas, rect, style == fsButtonDown, sides);
    default: return PaintBevel(canvas, rect, clBtnShadow, clBtnShadow, sides, 2);
  }
}

TRect PaintColorFrameStyle(TCanvas* canvas, const TRect& rect, TColor faceColor, TFrameStyleEx style,
                           TSides sides) {
  auto darker = [faceColor](int n) { return DarkenColor(faceColor, n); };
  auto lighter = [faceColor](int n) { return LightenColor(faceColor, n); };
  switch (style) {
    case fsNone: return rect;
    case fsFlat: return PaintSides(canvas, rect, darker(50), darker(50), sides);
    case fsGroove: return PaintGroove(canvas, rect, darker(50), lighter(100), sides);
    case fsBump: return PaintGroove(canvas, rect, lighter(100), darker(50), sides);
    case fsLowered: return PaintRings(canvas, rect, {darker(50), lighter(100), darker(100), lighter(50)}, sides);
    case fsRaised: return PaintRings(canvas, rect, {lighter(50), darker(100), lighter(100), darker(50)}, sides);
    case fsButtonDown:
    case fsButtonUp: return PaintColorButtonFrame(canvas, rect, faceColor, style == fsButtonDown, sides);
    case fsStatus: return PaintSides(canvas, rect, darker(50), lighter(100), sides);
    case fsPopup: return PaintSides(canvas, rect, lighter(100), darker(50), sides);
    default: return PaintBevel(canvas, rect, darker(50), darker(50), sides, 2);
  }
}

TRect PaintBoxOutline(TCanvas* canvas, const TRect& rect, TColor lineColor) {
  PaintSides(canvas, rect, lineColor, lineColor, sdAllSides);
  return TRect{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
}

TRect PaintDottedFocusFrame(TCanvas* canvas, const TRect& rect) {
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  for (int y = T + 1; y < B; y += 2) {
    Pixel(canvas, L, y, clBlack);
    Pixel(canvas, R - 1, y, clBlack);
  }
  for (int x = L + 1; x < R; x += 2) {
    Pixel(canvas, x, T, clBlack);
    Pixel(canvas, x, B - 1, clBlack);
  }
  return TRect{L + 1, T + 1, R - 1, B - 1};
}

TRect PaintRoundedLineFrame(TCanvas* canvas, const TRect& rect, TColor lineColor, TSides sides) {
  const int L = rect.left, T = rect.top, R = rect.right, B = rect.bottom;
  const bool sl = sides & sdLeft, st = sides & sdTop, sr = sides & sdRight, sb = sides & sdBottom;
  const TRect in{sl ? L + 2 : L, st ? T + 2 : T, sr ? R - 2 : R, sb ? B - 2 : B};
  canvas->GetPen()->SetColor(lineColor);
  if (sl) Line(canvas, L, in.top, L, in.bottom);
  if (st) Line(canvas, in.left, T, in.right, T);
  if (sr) Line(canvas, R - 1, in.top, R - 1, in.bottom);
  if (sb) Line(canvas, in.left, B - 1, in.right, B - 1);
  if (sl && st) Pixel(canvas, L + 1, T + 1, lineColor);
  if (st && sr) Pixel(canvas, R - 2, T + 1, lineColor);
  if (sr && sb) Pixel(canvas, R - 2, B - 2, lineColor);
  if (sl && sb) Pixel(canvas, L + 1, B - 2, lineColor);
  return in;
}

TRect PaintPanelBorders(TCanvas* canvas, const TRect& rect, const TPanelBorder& b) {
  const TColor flat = ShiftColorLuminance(b.flatColor, b.flatColorAdjustment);
  const bool ringInside = b.borderWidth > 0 || b.inner != fsNone;
  TRect r = rect;
  switch (b.outer) {
    case fsFlat: r = PaintBevel(canvas, r, flat, flat, b.sides, 1); break;
    case fsFlatBold: r = PaintBevel(canvas, r, flat, flat, b.sides, 2); break;
    case fsFlatRounded: {
      if (!b.transparent) {
        const TRect in = PaintSides(canvas, r, b.parentColor, b.parentColor, b.sides);
        const TColor c = ringInside ? b.borderColor : b.color;
        PaintSides(canvas, in, c, c, b.sides);
      } else if (ringInside) {
        Ring(canvas, TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, b.borderColor);
      }
      r = PaintRoundedLineFrame(canvas, r, flat, b.sides);
      break;
    }
    case fsPopup: r = PaintBevel(canvas, r, b.borderHighlight, b.borderShadow, b.sides, b.bevelWidth); break;
    case fsStatus: r = PaintBevel(canvas, r, b.borderShadow, b.borderHighlight, b.sides, b.bevelWidth); break;
    default: r = PaintFrameStyle(canvas, r, b.outer, b.sides); break;
  }
  if (b.borderWidth > 0) r = PaintBevel(canvas, r, b.borderColor, b.borderColor, b.sides, b.borderWidth);
  switch (b.inner) {
    case fsFlat:
      if (b.openInnerCorners) {
        canvas->GetPen()->SetColor(flat);
        Line(canvas, r.left, r.top + 1, r.left, r.bottom - 1);
        Line(canvas, r.left + 1, r.top, r.right - 1, r.top);
        Line(canvas, r.right - 1, r.top + 1, r.right - 1, r.bottom - 1);
        Line(canvas, r.left + 1, r.bottom - 1, r.right - 1, r.bottom - 1);
        r = TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      } else {
        r = PaintBevel(canvas, r, flat, flat, b.sides, 1);
      }
      break;
    case fsFlatBold: r = PaintBevel(canvas, r, flat, flat, b.sides, 2); break;
    case fsFlatRounded:
      if (!b.transparent) {
        Ring(canvas, r, b.borderColor);
        Ring(canvas, TRect{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}, b.color);
      } else {
        Ring(canvas, r, b.borderColor);
      }
      r = PaintRoundedLineFrame(canvas, r, flat, b.sides);
      break;
    case fsStatus: r = PaintBevel(canvas, r, b.borderShadow, b.borderHighlight, b.sides, b.bevelWidth); break;
    case fsPopup: r = PaintBevel(canvas, r, b.borderHighlight, b.borderShadow, b.sides, b.bevelWidth); break;
    default: r = PaintFrameStyle(canvas, r, b.inner, b.sides); break;
  }
  return r;
}

void PaintControlFrame(TCanvas* canvas, int width, int height, bool keepOldFrame, TSides sides, TColor frameColor,
                       TColor color, TFrameStyle style) {
  const TRect r{0, 0, width, height};
  if (!keepOldFrame) PaintBevel(canvas, r, color, color, sdAllSides, 2);
  if (style == fsFlat)
    PaintSides(canvas, r, frameColor, frameColor, sides);
  else if (style == fsFlatBold)
    PaintBevel(canvas, r, frameColor, frameColor, sides, 2);
  else if (color == clWindow)
    PaintFrameStyle(canvas, r, style, sides);
  else
    PaintColorFrameStyle(canvas, r, color, style, sides);
}

void PaintGroupBarBackground(TCanvas* canvas, const TRect& rect, TRzVisualStyle visualStyle, TColor stopColor,
                             TColor startColor, bool reversed, TRzGradientColorStyle colorStyle) {
  if (visualStyle == vsWinXP && ThemeServices()->ThemesEnabled()) {
    ThemeServices()->DrawElement(canvas->GetHandle(), ThemeServices()->GetElementDetails(tebExplorerBarRoot), rect);
    return;
  }
  if (visualStyle == vsClassic || !FullColorSupported()) return;
  TColor start = startColor, stop = stopColor;
  if (colorStyle != gcsCustom) GroupBarGradientColors(colorStyle, start, stop);
  if (reversed) std::swap(start, stop);
  FillGradient(canvas, rect, gdHorizontalEnd, 1, stop, start);
}

void PaintHighlightRing(TCanvas* canvas, const TRect& rect, TGradientDirection direction, TColor stopColor,
                        TColor startColor) {
  if (!FullColorSupported()) return;
  HDC dc = canvas->GetHandle();
  ExcludeClipRect(dc, rect.left + 2, rect.top + 2, rect.right - 2, rect.bottom - 2);
  FillGradient(canvas, rect, direction, 1, stopColor, startColor);
  SelectClipRgn(dc, nullptr);
}

}  // namespace widgets
