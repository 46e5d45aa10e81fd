#include "widgets/gradients.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/window/window.h"
#include "widgets/color_routines.h"

namespace widgets {

namespace {

// A colour held per channel in 16.16 fixed point.
struct FixedColor {
  std::int64_t r, g, b;

  static FixedColor Of(COLORREF c) {
    return {std::int64_t{RedOf(c)} << 16, std::int64_t{GreenOf(c)} << 16, std::int64_t{BlueOf(c)} << 16};
  }
  // The per-step change from `from` to `to` over n steps.
  static FixedColor Step(COLORREF from, COLORREF to, std::int64_t n) {
    if (n <= 0) return {0, 0, 0};
    return {static_cast<std::int32_t>((RedOf(to) - RedOf(from)) * 65536LL / n),
            static_cast<std::int32_t>((GreenOf(to) - GreenOf(from)) * 65536LL / n),
            static_cast<std::int32_t>((BlueOf(to) - BlueOf(from)) * 65536LL / n)};
  }
  void Add(const FixedColor& s) { r += s.r, g += s.g, b += s.b; }
  TColor Drawn() const {
    return RGBColor(static_cast<int>(r >> 16), static_cast<int>(g >> 16), static_cast<int>(b >> 16));
  }
};

// One band in one solid colour, through the DC's own brush (no brush object per band).
void FillSolid(HDC dc, const RECT& r, TColor color) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  const COLORREF old = SetDCBrushColor(dc, ColorToRGB(color));
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
  SetDCBrushColor(dc, old);
}

// The smallest band length less one: a band grows while its colour repeats or while it is
// shorter than this plus one.
int MinimumBand(int colourSteps, int divisor) {
  const int q = colourSteps <= 8 ? colourSteps : divisor / colourSteps + 1;
  return std::max(q - 1, 0);
}

constexpr int kStrip = 8;

}  // namespace

namespace {

// The bands of a linear gradient along length pixels: band(lo, hi, colour) for each run of
// positions [lo, hi) in one colour.
template <class Band>
void ForEachLinearBand(int centre, int colourSteps, COLORREF stop, COLORREF start, int length, Band band) {
  const int minBand = MinimumBand(colourSteps, 255);
  // One pass over positions from down to `to` (pixel index = position - 1), the colour
  // moving from `first` toward `last`.
  auto pass = [&](int from, int to, COLORREF first, COLORREF last) {
    if (from < to) return;
    FixedColor c = FixedColor::Of(first);
    const FixedColor step = FixedColor::Step(first, last, from - to + 1);
    int bandStart = from;  // the band covers [position - 1, bandStart)
    TColor bandColor = c.Drawn();
    for (int p = from; p >= to; --p) {
      const TColor color = c.Drawn();
      if (color != bandColor && bandStart - p > minBand) {
        band(p, bandStart, bandColor);
        bandStart = p;
        bandColor = color;
      }
      c.Add(step);
    }
    band(to - 1, bandStart, bandColor);
  };
  if (centre < 0) {
    pass(length, 1, stop, start);
  } else {
    pass(centre + 1, 1, stop, start);
    pass(length, centre + 2, start, stop);
  }
}

// The bands of a linear gradient, each across breadth pixels, from origin.
void FillLinearBands(HDC dc, POINT origin, int breadth, bool xAxis, int centre, int colourSteps, TColor stopColor,
                     TColor startColor, int length) {
  ForEachLinearBand(centre, colourSteps, ColorToRGB(stopColor), ColorToRGB(startColor), length,
                    [&](int lo, int hi, TColor color) {
                      FillSolid(dc,
                                xAxis ? RECT{origin.x + lo, origin.y, origin.x + hi, origin.y + breadth}
                                      : RECT{origin.x, origin.y + lo, origin.x + breadth, origin.y + hi},
                                color);
                    });
}

// A top-down 32-bit scratch picture of at least width x height selected into a memory DC,
// kept for the next gradient (gradients are painted on the interface thread only).
struct Scratch {
  HDC dc = nullptr;
  std::uint32_t* bits = nullptr;
  int stride = 0;  // pixels per scan line
};

Scratch GradientScratch(HDC like, int width, int height) {
  static Scratch scratch;
  static HBITMAP bitmap = nullptr;
  static int haveH = 0;
  if (scratch.bits != nullptr && width <= scratch.stride && height <= haveH) return scratch;
  if (scratch.dc == nullptr) scratch.dc = CreateCompatibleDC(like);
  if (scratch.dc == nullptr) return Scratch{};
  const int w = std::max(width, scratch.stride), h = std::max(height, haveH);
  BITMAPINFO info{};
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP next = CreateDIBSection(scratch.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (next == nullptr || bits == nullptr) return Scratch{};
  SelectObject(scratch.dc, next);
  if (bitmap != nullptr) DeleteObject(bitmap);
  bitmap = next;
  scratch.bits = static_cast<std::uint32_t*>(bits);
  scratch.stride = w;
  haveH = h;
  return scratch;
}

// The opaque pixel a fill in colour leaves on a colour surface.
std::uint32_t PixelOf(TColor color) {
  const COLORREF c = ColorToRGB(color);
  return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

// A linear gradient over the width x height rectangle at origin, bands along x (xAxis) or
// y: one line of pixels (a row for bands along x, a column for bands along y) is written on
// scratch and stretched over the rectangle in one blit, which writes each pixel once and
// leaves the pixels the band fills would. False when dc is not a plain colour DC (then
// nothing is drawn).
bool BlitLinearGradient(HDC dc, POINT origin, int width, int height, bool xAxis, int centre, int colourSteps,
                        TColor stopColor, TColor startColor) {
  if (GetMapMode(dc) != MM_TEXT || GetDeviceCaps(dc, BITSPIXEL) < 24) return false;
  const Scratch s = xAxis ? GradientScratch(dc, width, 1) : GradientScratch(dc, 1, height);
  if (s.bits == nullptr) return false;
  const int length = xAxis ? width : height;
  auto clamp = [length](int v) { return std::clamp(v, 0, length); };
  if (xAxis) {
    std::uint32_t* row = s.bits;
    ForEachLinearBand(centre, colourSteps, ColorToRGB(stopColor), ColorToRGB(startColor), length,
                      [&](int lo, int hi, TColor color) {
                        std::fill(row + clamp(lo), row + clamp(hi), PixelOf(color));
                      });
    StretchBlt(dc, origin.x, origin.y, width, height, s.dc, 0, 0, width, 1, SRCCOPY);
  } else {
    ForEachLinearBand(centre, colourSteps, ColorToRGB(stopColor), ColorToRGB(startColor), length,
                      [&](int lo, int hi, TColor color) {
                        const std::uint32_t pixel = PixelOf(color);
                        for (int y = clamp(lo); y < clamp(hi); ++y) s.bits[static_cast<std::ptrdiff_t>(y) * s.stride] = pixel;
                      });
    StretchBlt(dc, origin.x, origin.y, width, height, s.dc, 0, 0, 1, height, SRCCOPY);
  }
  return true;
}

}  // namespace

void FillLinearGradient(HDC dc, bool xAxis, int centre, int colourSteps, TColor stopColor, TColor startColor,
                        int length) {
  FillLinearBands(dc, POINT{0, 0}, kStrip, xAxis, centre, colourSteps, stopColor, startColor, length);
}

void FillBoxGradient(HDC dc, int width, int height, int colourSteps, TColor stopColor, TColor startColor,
                     int yInset, int xInset) {
  const COLORREF stop = ColorToRGB(stopColor), start = ColorToRGB(startColor);
  if (stop == start || width <= 4 || height <= 4) {
    FillSolid(dc, RECT{0, 0, width + 1, height + 1}, startColor);
    return;
  }
  (void)colourSteps;  // every step is its own band here: an L shape per step
  const int halfW = (width - 1) >> 1, halfH = (height - 1) >> 1;
  std::int64_t x = std::int64_t{halfW - xInset} << 16, y = std::int64_t{halfH - yInset} << 16;
  const int n = std::max(halfW - xInset, halfH - yInset) + 1;
  const std::int64_t dx = x / n, dy = y / n;
  FixedColor c = FixedColor::Of(stop);
  const FixedColor step = FixedColor::Step(stop, start, n);
  auto px = [](std::int64_t v) { return static_cast<int>(v >= 0 ? v >> 16 : -((-v) >> 16) - 1); };
  FillSolid(dc, RECT{px(x), px(y), halfW + 1, halfH + 1}, c.Drawn());
  for (;;) {
    // A side with no room inside its inset would not shrink at all and the loop would
    // never end; it moves a whole pixel per step instead.
    const std::int64_t nx = x - dx - (dx == 0 ? 65536 : 0), ny = y - dy - (dy == 0 ? 65536 : 0);
    c.Add(step);
    if (nx < 0 && ny < 0) break;
    const TColor color = c.Drawn();
    FillSolid(dc, RECT{std::max(px(nx), 0), std::max(px(ny), 0), halfW + 1, px(y)}, color);
    FillSolid(dc, RECT{std::max(px(nx), 0), px(y), px(x), halfH + 1}, color);
    x = nx, y = ny;
  }
}

void FillDiagonalGradient(HDC dc, int signedWidth, int height, int colourSteps, TColor stopColor,
                          TColor startColor) {
  (void)colourSteps;  // every step is its own band here: one polygon per step
  const bool up = signedWidth > 0;
  const int W = std::abs(signedWidth), H = height;
  const int D = static_cast<int>(std::sqrt(double(W) * W + double(H) * H)) + 1;
  const int half = std::max(D / 2, 1);
  const COLORREF first = ColorToRGB(up ? startColor : stopColor), last = ColorToRGB(up ? stopColor : startColor);
  FixedColor c = FixedColor::Of(first);
  const FixedColor step = FixedColor::Step(first, last, D);
  const std::int64_t xStep = (std::int64_t{W} << 16) / half * (up ? 1 : -1);
  const std::int64_t yStep = (std::int64_t{H} << 16) / half;
  const int x0 = up ? 0 : W, far = up ? W : 0;
  auto polygon = [&](std::vector<POINT> pts) {
    HBRUSH brush = CreateSolidBrush(ColorToRGB(c.Drawn()));
    HGDIOBJ old = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
    Polygon(dc, pts.data(), static_cast<int>(pts.size()));
    SelectObject(dc, oldPen);
    SelectObject(dc, old);
    DeleteObject(brush);
  };
  auto toPx = [](std::int64_t v) { return static_cast<int>(v >> 16); };
  // Phase 1: lines from (x0, y) on the starting edge to (x, H) on the bottom edge.
  std::int64_t x = std::int64_t{x0} << 16, y = std::int64_t{H} << 16;
  for (;;) {
    const std::int64_t nx = x + xStep, ny = y - yStep;
    if (ny < 0) {
      polygon({{x0, toPx(y)}, {toPx(x), H}, {far, H}, {x0, 0}});
      break;
    }
    if (toPx(nx) != toPx(x) || toPx(ny) != toPx(y))
      polygon({{x0, toPx(y)}, {toPx(x), H}, {toPx(nx), H}, {x0, toPx(ny)}});
    x = nx, y = ny;
    c.Add(step);
  }
  // Phase 2: lines from (x, 0) on the top edge to (far, y) on the far edge.
  x = std::int64_t{x0} << 16, y = std::int64_t{H} << 16;
  for (;;) {
    const std::int64_t nx = x + xStep, ny = y - yStep;
    if (ny < 0) {
      polygon({{toPx(x), 0}, {far, toPx(y)}, {far, 0}});
      break;
    }
    if (toPx(nx) != toPx(x) || toPx(ny) != toPx(y))
      polygon({{toPx(x), 0}, {far, toPx(y)}, {far, toPx(ny)}, {toPx(nx), 0}});
    x = nx, y = ny;
    c.Add(step);
  }
}

void TileBlit(HDC dc, int x, int y, DWORD rop, int stripHeight, int stripWidth, int totalHeight, int totalWidth) {
  int filledH = stripHeight, filledW = stripWidth;
  while (filledH < totalHeight) {
    const int h = std::min(filledH, totalHeight - filledH);
    BitBlt(dc, x, y + filledH, filledW, h, dc, x, y, rop);
    filledH += h;
  }
  while (filledW < totalWidth) {
    const int w = std::min(filledW, totalWidth - filledW);
    BitBlt(dc, x + filledW, y, w, filledH, dc, x, y, rop);
    filledW += w;
  }
}

void MirrorBlit(HDC dc, int x, int y, DWORD rop, int height, int width) {
  const int hw = width / 2, hh = height / 2;
  // Both copies keep their size: our blits mirror without the classic off-by-one that
  // destinations one or two pixels wider than their sources made up for, and a stretch
  // here would leave the right half a column off its mirror image. An odd width's
  // quadrant holds the centre column too, which the copy to the right leaves in place,
  // so the copy down takes it along.
  const int qw = hw + (width & 1);
  StretchBlt(dc, x, y + height - 1, qw, -hh, dc, x, y, qw, hh, rop);
  StretchBlt(dc, x + width - 1, y, -hw, height, dc, x, y, hw, height, rop);
}

void FillGradient(TCanvas* canvas, const TRect& rect, TGradientDirection direction, int colourSteps,
                  TColor stopColor, TColor startColor) {
  const TColor start = static_cast<TColor>(ColorToRGB(startColor));
  const TColor stop = static_cast<TColor>(ColorToRGB(stopColor));
  const int width = std::abs(rect.right - rect.left), height = std::abs(rect.bottom - rect.top);
  if (width == 0 || height == 0) return;
  // The band patterns need no scratch bitmap: each band is one fill across the whole
  // rectangle, which gives the pixels the strip-and-double copy would.
  // Like the patterns drawn through a bitmap below, the fill takes the rectangle's size from
  // its Left and Top, whichever way round the rectangle is given.
  const POINT origin{rect.left, rect.top};
  switch (direction) {
    case gdHorizontalEnd:
    case gdHorizontalCenter:
    case gdVerticalEnd:
    case gdVerticalCenter: {
      canvas->RequiredState(csHandleValid);
      HDC dc = canvas->GetHandle();
      const bool xAxis = direction == gdVerticalEnd || direction == gdVerticalCenter;
      const int length = xAxis ? width : height;
      const int centre = direction == gdHorizontalEnd || direction == gdVerticalEnd ? -1 : length / 2;
      // A fill per band (a column each, for bands along x) costs more than writing the
      // pixels on scratch and copying them once.
      if (BlitLinearGradient(dc, origin, width, height, xAxis, centre, colourSteps, stop, start)) return;
      FillLinearBands(dc, origin, xAxis ? height : width, xAxis, centre, colourSteps, stop, start, length);
      return;
    }
    default: break;
  }
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetSize(width, height);
  TCanvas* bc = bitmap->GetCanvas();
  bc->GetPen()->SetWidth(1);
  bc->GetPen()->SetStyle(psClear);
  bc->GetPen()->SetMode(pmCopy);
  bc->GetBrush()->SetStyle(bsSolid);
  HDC dc = bc->GetHandle();
  auto fillAll = [&](TColor color) { FillSolid(dc, RECT{0, 0, width, height}, color); };
  switch (direction) {
    case gdDiagonalUp:
    case gdDiagonalDown:
      if (start == stop)
        fillAll(start);
      else
        FillDiagonalGradient(dc, direction == gdDiagonalUp ? width : -width, height, colourSteps, stop, start);
      break;
    default: break;
    case gdHorizontalBox:
      fillAll(start);
      FillBoxGradient(dc, width, height, colourSteps, stop, start, 0, width / 4);
      MirrorBlit(dc, 0, 0, SRCCOPY, height, width);
      break;
    case gdVerticalBox:
      FillBoxGradient(dc, width, height, colourSteps, stop, start, height / 4, 0);
      MirrorBlit(dc, 0, 0, SRCCOPY, height, width);
      break;
    case gdSquareBox:
      fillAll(start);
      FillBoxGradient(dc, width, height, colourSteps, stop, start, 0, 0);
      MirrorBlit(dc, 0, 0, SRCCOPY, height, width);
      break;
    case gdBigSquareBox:
      FillBoxGradient(dc, width, height, colourSteps, stop, start, height / 4, width / 4);
      MirrorBlit(dc, 0, 0, SRCCOPY, height, width);
      break;
  }
  canvas->Draw(rect.left, rect.top, bitmap.get());
}

void DrawTransparentStretched(TCanvas* canvas, TBitmap* bitmap, const TRect& destRect, TColor transparentColor,
                              const TRect& sourceRect) {
  const int w = destRect.right - destRect.left, h = destRect.bottom - destRect.top;
  if (w <= 0 || h <= 0) return;
  auto stretched = std::make_unique<TBitmap>();
  stretched->SetSize(w, h);
  StretchBlt(stretched->GetCanvas()->GetHandle(), 0, 0, w, h, bitmap->GetCanvas()->GetHandle(), sourceRect.left,
             sourceRect.top, sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top, SRCCOPY);
  TransparentBlt(canvas->GetHandle(), 0, 0, w, h, stretched->GetCanvas()->GetHandle(), 0, 0, w, h,
                 ColorToRGB(transparentColor));
}

void FlipBitmapVertically(TBitmap* bitmap) {
  const int w = bitmap->GetWidth(), h = bitmap->GetHeight();
  auto copy = std::make_unique<TBitmap>();
  copy->SetSize(w, h);
  TCanvas* from = bitmap->GetCanvas();
  TCanvas* to = copy->GetCanvas();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) to->SetPixel(x, h - 1 - y, from->GetPixel(x, y));
  bitmap->Assign(copy.get());
}

void PaintParentBackground(TControl* control, HDC dc, bool invalidateParent) {
  TWinControl* parent = control->GetParent();
  if (parent == nullptr) return;
  const int saved = SaveDC(dc);
  POINT old;
  OffsetViewportOrgEx(dc, -control->GetLeft(), -control->GetTop(), &old);
  IntersectClipRect(dc, 0, 0, parent->GetClientWidth(), parent->GetClientHeight());
  const bool designing = control->ComponentState() & csDesigning;
  try {
    parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    parent->Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
  } catch (...) {
    if (!designing) {
      RestoreDC(dc, saved);
      throw;
    }
  }
  RestoreDC(dc, saved);
  if (invalidateParent && dynamic_cast<TCustomControl*>(parent) == nullptr &&
      dynamic_cast<TCustomForm*>(parent) == nullptr && !designing)
    parent->Invalidate();
}

}  // namespace widgets
