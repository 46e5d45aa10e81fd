// Pixels: colour conversion, raster operations, brushes, rectangle fills, lines and shapes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi_internal.h"

namespace gdi {

namespace {
constexpr std::uint32_t kBlack = 0xFF000000u;
constexpr std::uint32_t kOpaqueWhite = 0xFFFFFFFFu;
}  // namespace

std::uint32_t PixelFor(const DeviceContext& dc, COLORREF c) {
  std::uint32_t p = Surface::FromColorRef(c & 0xFFFFFF);
  if (!dc.Mono()) return p;
  // The nearer of black and white.
  int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
  long toBlack = r * r + g * g + b * b;
  long toWhite = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
  return toWhite <= toBlack ? kOpaqueWhite : kBlack;
}

std::uint32_t Rop2(int mode, std::uint32_t p, std::uint32_t d) {
  std::uint32_t r;
  switch (mode) {
    case R2_COPYPEN: r = p; break;
    case R2_XORPEN: r = p ^ d; break;
    case R2_NOT: r = ~d; break;
    case R2_NOP: r = d; break;
    case R2_BLACK: r = 0; break;
    case R2_WHITE: r = kRgb; break;
    default: {
      // The low four bits of mode - 1 are the truth table over (pen, destination).
      unsigned code = static_cast<unsigned>(mode - 1);
      r = 0;
      for (unsigned i = 0; i < 4; ++i)
        if (code >> i & 1u) r |= ((i & 2u) ? p : ~p) & ((i & 1u) ? d : ~d);
    }
  }
  return (r & kRgb) | kOpaque;
}

std::uint32_t Rop3(unsigned code, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r;
  switch (code) {
    case 0xCC: r = s; break;
    case 0xEE: r = s | d; break;
    case 0x88: r = s & d; break;
    case 0x66: r = s ^ d; break;
    case 0xF0: r = p; break;
    case 0x5A: r = p ^ d; break;
    case 0x55: r = ~d; break;
    case 0xAA: r = d; break;
    case 0x00: r = 0; break;
    case 0xFF: r = kRgb; break;
    default:
      r = 0;
      for (unsigned i = 0; i < 8; ++i)
        if (code >> i & 1u) r |= ((i & 4u) ? p : ~p) & ((i & 2u) ? s : ~s) & ((i & 1u) ? d : ~d);
  }
  return (r & kRgb) | kOpaque;
}

const Brush* CurrentBrush(const DeviceContext& dc) { return static_cast<const Brush*>(dc.state.Brush); }
const Pen* CurrentPen(const DeviceContext& dc) { return static_cast<const Pen*>(dc.state.Pen); }
const Font* CurrentFont(const DeviceContext& dc) { return static_cast<const Font*>(dc.state.Font); }

COLORREF PenColor(const DeviceContext& dc, const Pen* pen) {
  return pen->DcPen ? dc.state.DcPenColor : pen->Color;
}

namespace {

// 8 x 8 hatch patterns: bit x of row y set where the hatch line runs.
bool HatchBit(int hatch, int x, int y) {
  switch (hatch) {
    case HS_HORIZONTAL: return y == 7;
    case HS_VERTICAL: return x == 7;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x + y == 7;
    case HS_CROSS: return x == 7 || y == 7;
    case HS_DIAGCROSS: return x == y || x + y == 7;
    default: return false;
  }
}

int Mod(int a, int m) {
  int r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

BrushSampler::BrushSampler(const DeviceContext& dc, const Brush* brush) : brush_(brush) {
  org_ = POINT{dc.state.BrushOrg.x + dc.origin.x, dc.state.BrushOrg.y + dc.origin.y};
  if (!brush || brush->Style == BS_NULL) {
    null_ = true;
    return;
  }
  switch (brush->Style) {
    case BS_SOLID:
      solid_ = true;
      solidPixel_ = PixelFor(dc, brush->DcBrush ? dc.state.DcBrushColor : brush->Color);
      break;
    case BS_HATCHED:
      fg_ = PixelFor(dc, brush->Color);
      bg_ = PixelFor(dc, dc.state.BkColor);
      transparentGaps_ = dc.state.BkMode == TRANSPARENT;
      break;
    case BS_PATTERN:
      fg_ = PixelFor(dc, dc.state.TextColor);
      bg_ = PixelFor(dc, dc.state.BkColor);
      break;
    default: null_ = true;
  }
}

bool BrushSampler::At(int x, int y, std::uint32_t& out) const {
  if (solid_) {
    out = solidPixel_;
    return true;
  }
  if (null_) return false;
  if (brush_->Style == BS_HATCHED) {
    if (HatchBit(brush_->Hatch, Mod(x - org_.x, 8), Mod(y - org_.y, 8))) {
      out = fg_;
      return true;
    }
    if (transparentGaps_) return false;
    out = bg_;
    return true;
  }
  const Surface& pat = brush_->Pattern;
  std::uint32_t p = pat.Pixel(Mod(x - org_.x, pat.Width()), Mod(y - org_.y, pat.Height()));
  if (brush_->MonoPattern) out = (p & kRgb) ? bg_ : fg_;
  else out = p | kOpaque;
  return true;
}

namespace {

// Sets n pixels from p on to v, four at a time: the solid fills of a repaint spend most of
// their time here, and the plain loop is stored one pixel at a time.
void FillPixels(std::uint32_t* p, int n, std::uint32_t v) {
  typedef std::uint32_t Quad __attribute__((vector_size(16)));
  const Quad q = {v, v, v, v};
  int i = 0;
  for (; i + 4 <= n; i += 4) std::memcpy(p + i, &q, sizeof q);
  for (; i < n; ++i) p[i] = v;
}

// Calls f(rect) for each part of the surface rectangle r inside the DC's clip.
template <typename F>
void ForClipped(DeviceContext& dc, const RECT& r, F f) {
  if (r.left >= r.right || r.top >= r.bottom) return;
  const Region& clip = dc.DrawClip();
  for (const RECT& c : clip.Rects()) {
    if (c.top >= r.bottom) break;
    RECT i;
    if (IntersectRect(&i, &c, &r)) f(i);
  }
}

}  // namespace

void FillDeviceRect(DeviceContext& dc, RECT r, const Brush* brush, int rop2) {
  Surface* s = dc.Surf();
  if (!s) return;
  BrushSampler b(dc, brush);
  if (b.IsNull() && rop2 != R2_NOT && rop2 != R2_BLACK && rop2 != R2_WHITE) return;
  OffsetRect(&r, dc.origin.x, dc.origin.y);
  ForClipped(dc, r, [&](const RECT& i) {
    for (int y = i.top; y < i.bottom; ++y) {
      std::uint32_t* row = s->Row(y);
      if (b.IsSolid() && rop2 == R2_COPYPEN) {
        FillPixels(row + i.left, i.right - i.left, b.SolidPixel());
        continue;
      }
      for (int x = i.left; x < i.right; ++x) {
        std::uint32_t p = 0;
        if (!b.At(x, y, p) && !b.IsNull()) continue;
        row[x] = Rop2(rop2, p, row[x]);
      }
    }
  });
}

void FillDeviceRegion(DeviceContext& dc, const Region& rgn, const Brush* brush, int rop2) {
  for (const RECT& r : rgn.Rects()) FillDeviceRect(dc, r, brush, rop2);
}

void PlotDevice(DeviceContext& dc, int x, int y, std::uint32_t pixel, int rop2) {
  Surface* s = dc.Surf();
  if (!s) return;
  x += dc.origin.x;
  y += dc.origin.y;
  if (!dc.DrawClip().Contains(x, y)) return;
  std::uint32_t& d = s->Row(y)[x];
  d = Rop2(rop2, pixel, d);
}

void PlotDeviceRect(DeviceContext& dc, RECT r, std::uint32_t pixel, int rop2) {
  Surface* s = dc.Surf();
  if (!s) return;
  OffsetRect(&r, dc.origin.x, dc.origin.y);
  ForClipped(dc, r, [&](const RECT& i) {
    for (int y = i.top; y < i.bottom; ++y) {
      std::uint32_t* row = s->Row(y);
      if (rop2 == R2_COPYPEN) FillPixels(row + i.left, i.right - i.left, pixel);
      else
        for (int x = i.left; x < i.right; ++x) row[x] = Rop2(rop2, pixel, row[x]);
    }
  });
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------------------
// Rectangle fills

int FillRect(HDC hdc, const RECT* r, HBRUSH hbrush) {
  DeviceContext* dc = LookupDC(hdc);
  // FillRect also takes a system colour index + 1 in place of a brush.
  std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(hbrush);
  if (raw > 0 && raw <= 31) hbrush = GetSysColorBrush(static_cast<int>(raw - 1));
  auto* brush = As<Brush>(hbrush, OBJ_BRUSH);
  if (!dc || !r || !brush) return 0;
  FillDeviceRect(*dc, dc->ToDeviceRect(*r), brush, R2_COPYPEN);
  return 1;
}

int FrameRect(HDC hdc, const RECT* r, HBRUSH hbrush) {
  DeviceContext* dc = LookupDC(hdc);
  auto* brush = As<Brush>(hbrush, OBJ_BRUSH);
  if (!dc || !r || !brush) return 0;
  RECT d = dc->ToDeviceRect(*r);
  if (d.right <= d.left || d.bottom <= d.top) return 1;
  FillDeviceRect(*dc, RECT{d.left, d.top, d.right, d.top + 1}, brush, R2_COPYPEN);
  if (d.bottom - d.top > 1) FillDeviceRect(*dc, RECT{d.left, d.bottom - 1, d.right, d.bottom}, brush, R2_COPYPEN);
  FillDeviceRect(*dc, RECT{d.left, d.top + 1, d.left + 1, d.bottom - 1}, brush, R2_COPYPEN);
  if (d.right - d.left > 1) FillDeviceRect(*dc, RECT{d.right - 1, d.top + 1, d.right, d.bottom - 1}, brush, R2_COPYPEN);
  return 1;
}

BOOL InvertRect(HDC hdc, const RECT* r) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !r) return 0;
  FillDeviceRect(*dc, dc->ToDeviceRect(*r), nullptr, R2_NOT);
  return 1;
}

BOOL DrawFocusRect(HDC hdc, const RECT* r) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !r) return 0;
  RECT d = dc->ToDeviceRect(*r);
  if (d.right <= d.left || d.bottom <= d.top) return 1;
  // A checkerboard of the frame's pixels, inverted by XOR, so a second call restores them.
  const std::uint32_t white = 0xFFFFFFFFu;
  int w = d.right - d.left, h = d.bottom - d.top;
  for (int y = 0; y < h; ++y) {
    bool edgeRow = y == 0 || y == h - 1;
    for (int x = 0; x < w; x += edgeRow ? 1 : std::max(1, w - 1)) {
      if (((x + y) & 1) == 0) PlotDevice(*dc, d.left + x, d.top + y, white, R2_XORPEN);
    }
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Lines

namespace {

// Dash patterns of cosmetic pens: lengths of on, off, on, off... in pixels.
const std::vector<int>& DashPattern(int style) {
  static const std::vector<int> kSolid{}, kDash{18, 6}, kDot{3, 3}, kDashDot{9, 6, 3, 6},
      kDashDotDot{9, 3, 3, 3, 3, 3}, kAlternate{1, 1};
  switch (style) {
    case PS_DASH: return kDash;
    case PS_DOT: return kDot;
    case PS_DASHDOT: return kDashDot;
    case PS_DASHDOTDOT: return kDashDotDot;
    case PS_ALTERNATE: return kAlternate;
    default: return kSolid;
  }
}

// Draws with the DC's pen in device coordinates, tracking the dash phase over a figure.
class PenDrawer {
 public:
  PenDrawer(DeviceContext& dc) : dc_(dc), pen_(CurrentPen(dc)) {
    null_ = !pen_ || pen_->Style == PS_NULL;
    if (null_) return;
    width_ = std::max(1, dc.ToDeviceWidth(pen_->Width));
    color_ = PixelFor(dc, PenColor(dc, pen_));
    bk_ = PixelFor(dc, dc.state.BkColor);
    if (width_ == 1 || pen_->Style == PS_ALTERNATE) dashes_ = &DashPattern(pen_->Style);
  }
  bool IsNull() const { return null_; }
  int Width() const { return width_; }
  std::uint32_t Color() const { return color_; }

  // The segment from a to b, b itself excluded.
  void Segment(POINT a, POINT b) {
    if (null_) return;
    if (width_ > 1) {
      Thick(a, b);
      return;
    }
    if ((a.x == b.x || a.y == b.y) && dashes_->empty()) {
      // A solid row or column: one clipped rectangle instead of a clip test per pixel.
      const RECT r{std::min(a.x, b.x + (a.x > b.x)), std::min(a.y, b.y + (a.y > b.y)),
                   std::max(a.x + 1, b.x + (a.x > b.x)), std::max(a.y + 1, b.y + (a.y > b.y))};
      if (a.x != b.x || a.y != b.y) PlotDeviceRect(dc_, r, color_, dc_.state.Rop2);
      return;
    }
    int dx = std::abs(b.x - a.x), dy = -std::abs(b.y - a.y);
    int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
    int err = dx + dy;
    int x = a.x, y = a.y;
    while (x != b.x || y != b.y) {
      Dot(x, y);
      int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }

 private:
  void Dot(int x, int y) {
    const int rop = dc_.state.Rop2;
    if (!dashes_ || dashes_->empty()) {
      PlotDevice(dc_, x, y, color_, rop);
      return;
    }
    // Position within the pattern decides between the dash and the gap.
    int total = 0;
    for (int v : *dashes_) total += v;
    int pos = phase_ % total;
    ++phase_;
    bool on = true;
    for (int v : *dashes_) {
      if (pos < v) break;
      pos -= v;
      on = !on;
    }
    if (on) PlotDevice(dc_, x, y, color_, rop);
    else if (dc_.state.BkMode == OPAQUE) PlotDevice(dc_, x, y, bk_, rop);
  }

  // A wide line: the pixels whose centres lie within half the width of the segment
  // (round ends for ordinary pens; flat or square ends for geometric pens that ask).
  void Thick(POINT a, POINT b) {
    double half = width_ / 2.0;
    double vx = b.x - a.x, vy = b.y - a.y;
    double len2 = vx * vx + vy * vy;
    int cap = pen_->Geometric ? pen_->EndCap : PS_ENDCAP_ROUND;
    int ext = static_cast<int>(std::ceil(half)) + 1;
    int x0 = std::min(a.x, b.x) - ext, x1 = std::max(a.x, b.x) + ext;
    int y0 = std::min(a.y, b.y) - ext, y1 = std::max(a.y, b.y) + ext;
    // Only pixels inside the clip can change.
    RECT clip = dc_.DrawClip().Bounds();
    x0 = std::max<int>(x0, clip.left - dc_.origin.x);
    x1 = std::min<int>(x1, clip.right - 1 - dc_.origin.x);
    y0 = std::max<int>(y0, clip.top - dc_.origin.y);
    y1 = std::min<int>(y1, clip.bottom - 1 - dc_.origin.y);
    double len = std::sqrt(len2);
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) {
        // Pixel centres sit at x + 0.5 relative to points at the top-left of a pixel, which
        // keeps a horizontal line of even width w on exactly w rows.
        double px = x + 0.5 - (a.x + 0.5) + (width_ % 2 == 0 ? 0.5 : 0.0);
        double py = y + 0.5 - (a.y + 0.5) + (width_ % 2 == 0 ? 0.5 : 0.0);
        bool in;
        if (len2 == 0) {
          in = cap == PS_ENDCAP_ROUND ? px * px + py * py <= half * half
                                      : (cap == PS_ENDCAP_SQUARE && std::abs(px) <= half && std::abs(py) <= half);
        } else {
          double t = (px * vx + py * vy) / len;       // Along the segment.
          double n = (px * vy - py * vx) / len;       // Across it.
          if (std::abs(n) > half) continue;
          if (cap == PS_ENDCAP_ROUND) {
            double tc = std::clamp(t, 0.0, len);
            double ex = px - vx * tc / len, ey = py - vy * tc / len;
            in = ex * ex + ey * ey <= half * half;
          } else if (cap == PS_ENDCAP_SQUARE) {
            in = t >= -half && t <= len + half;
          } else {
            in = t >= 0 && t < len;
          }
        }
        if (in) PlotDevice(dc_, x, y, color_, dc_.state.Rop2);
      }
    }
  }

  DeviceContext& dc_;
  const Pen* pen_;
  bool null_ = false;
  int width_ = 1;
  std::uint32_t color_ = 0, bk_ = 0;
  const std::vector<int>* dashes_ = nullptr;
  int phase_ = 0;
};

POINT Dev(const DeviceContext& dc, POINT p) { return dc.ToDevice(p.x, p.y); }

}  // namespace

BOOL MoveToEx(HDC hdc, int x, int y, POINT* previous) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  if (previous) *previous = dc->state.Position;
  dc->state.Position = POINT{x, y};
  return 1;
}

BOOL GetCurrentPositionEx(HDC hdc, POINT* position) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !position) return 0;
  *position = dc->state.Position;
  return 1;
}

BOOL LineTo(HDC hdc, int x, int y) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  PenDrawer pen(*dc);
  pen.Segment(Dev(*dc, dc->state.Position), dc->ToDevice(x, y));
  dc->state.Position = POINT{x, y};
  return 1;
}

BOOL Polyline(HDC hdc, const POINT* points, int count) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !points || count < 2) return 0;
  PenDrawer pen(*dc);
  for (int i = 1; i < count; ++i) pen.Segment(Dev(*dc, points[i - 1]), Dev(*dc, points[i]));
  return 1;
}

BOOL PolylineTo(HDC hdc, const POINT* points, int count) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !points || count < 1) return 0;
  PenDrawer pen(*dc);
  POINT from = dc->state.Position;
  for (int i = 0; i < count; ++i) {
    pen.Segment(Dev(*dc, from), Dev(*dc, points[i]));
    from = points[i];
  }
  dc->state.Position = from;
  return 1;
}

BOOL PolyPolyline(HDC hdc, const POINT* points, const DWORD* counts, DWORD polylines) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !points || !counts) return 0;
  for (DWORD i = 0; i < polylines; ++i)
    if (counts[i] < 2) return 0;
  for (DWORD i = 0; i < polylines; ++i) {
    Polyline(hdc, points, static_cast<int>(counts[i]));
    points += counts[i];
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Shapes

namespace {

// The outline and interior of a shape in device coordinates: outer is the shape's full
// extent, inner what the brush fills.
struct ShapeBoxes {
  RECT outer, inner;
  int penWidth;
};

// The classic geometry: a one-pixel pen draws on the rectangle's inside edges; a wide pen
// is centred on them unless it is PS_INSIDEFRAME; a null pen shrinks the figure by one
// pixel on the right and bottom.
ShapeBoxes Boxes(const DeviceContext& dc, const RECT& r, const PenDrawer& pen) {
  RECT d = dc.ToDeviceRect(r);
  ShapeBoxes b;
  if (pen.IsNull()) {
    b.outer = b.inner = RECT{d.left, d.top, d.right - 1, d.bottom - 1};
    b.penWidth = 0;
    return b;
  }
  int w = pen.Width();
  const Pen* p = CurrentPen(dc);
  if (w > 1 && p->Style != PS_INSIDEFRAME) {
    int lo = w / 2;
    b.outer = RECT{d.left - lo, d.top - lo, d.right - 1 - lo + w, d.bottom - 1 - lo + w};
  } else {
    b.outer = d;
  }
  b.inner = RECT{b.outer.left + w, b.outer.top + w, b.outer.right - w, b.outer.bottom - w};
  b.penWidth = w;
  return b;
}

// Fills outer minus inner in the pen's colour through the DC's mix mode.
void FillFrame(DeviceContext& dc, const Region& outer, const Region& inner) {
  Region frame = outer;
  frame.Subtract(inner);
  Brush penBrush;
  penBrush.Color = PenColor(dc, CurrentPen(dc));
  FillDeviceRegion(dc, frame, &penBrush, dc.state.Rop2);
}

bool StyledThin(const DeviceContext& dc, const PenDrawer& pen) {
  const Pen* p = CurrentPen(dc);
  return !pen.IsNull() && pen.Width() == 1 && p->Style != PS_SOLID && p->Style != PS_INSIDEFRAME;
}

}  // namespace

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  PenDrawer pen(*dc);
  ShapeBoxes b = Boxes(*dc, RECT{left, top, right, bottom}, pen);
  if (b.outer.right <= b.outer.left || b.outer.bottom <= b.outer.top) return 1;
  if (b.inner.right > b.inner.left && b.inner.bottom > b.inner.top)
    FillDeviceRect(*dc, b.inner, CurrentBrush(*dc), dc->state.Rop2);
  if (pen.IsNull()) return 1;
  if (StyledThin(*dc, pen)) {
    RECT o = b.outer;
    POINT pts[5] = {{o.left, o.top}, {o.right - 1, o.top}, {o.right - 1, o.bottom - 1}, {o.left, o.bottom - 1}, {o.left, o.top}};
    for (int i = 1; i < 5; ++i) pen.Segment(pts[i - 1], pts[i]);
    return 1;
  }
  FillFrame(*dc, Region(b.outer), Region(b.inner));
  return 1;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  PenDrawer pen(*dc);
  ShapeBoxes b = Boxes(*dc, RECT{left, top, right, bottom}, pen);
  int cw = dc->ToDeviceWidth(width), ch = std::abs(dc->ToDevice(0, height).y - dc->ToDevice(0, 0).y);
  Region outer = Region::FromRoundRect(b.outer, cw, ch);
  Region inner = pen.IsNull() ? outer
                              : Region::FromRoundRect(b.inner, cw - 2 * b.penWidth, ch - 2 * b.penWidth);
  FillDeviceRegion(*dc, inner, CurrentBrush(*dc), dc->state.Rop2);
  if (!pen.IsNull()) FillFrame(*dc, outer, inner);
  return 1;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc) return 0;
  PenDrawer pen(*dc);
  ShapeBoxes b = Boxes(*dc, RECT{left, top, right, bottom}, pen);
  Region outer = Region::FromEllipse(b.outer);
  Region inner = pen.IsNull() ? outer : Region::FromEllipse(b.inner);
  FillDeviceRegion(*dc, inner, CurrentBrush(*dc), dc->state.Rop2);
  if (!pen.IsNull()) FillFrame(*dc, outer, inner);
  return 1;
}

BOOL PolyPolygon(HDC hdc, const POINT* points, const int* counts, int polygons) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !points || !counts || polygons < 1) return 0;
  std::vector<POINT> dev;
  Region fill;
  // Rows outside the clip are never drawn: the fill is computed for the visible ones only.
  RECT limit = dc->DrawClip().Bounds();
  OffsetRect(&limit, -dc->origin.x, -dc->origin.y);
  const POINT* p = points;
  for (int i = 0; i < polygons; ++i) {
    if (counts[i] < 2) return 0;
    dev.clear();
    for (int k = 0; k < counts[i]; ++k) dev.push_back(Dev(*dc, p[k]));
    fill.Xor(Region::FromPolygon(dev.data(), counts[i], dc->state.PolyFill, &limit));
    p += counts[i];
  }
  FillDeviceRegion(*dc, fill, CurrentBrush(*dc), dc->state.Rop2);
  PenDrawer pen(*dc);
  p = points;
  for (int i = 0; i < polygons; ++i) {
    for (int k = 0; k < counts[i]; ++k) pen.Segment(Dev(*dc, p[k]), Dev(*dc, p[(k + 1) % counts[i]]));
    p += counts[i];
  }
  return 1;
}

BOOL Polygon(HDC hdc, const POINT* points, int count) { return PolyPolygon(hdc, points, &count, 1); }

// ---------------------------------------------------------------------------------------
// Pixels and region painting

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !dc->Surf()) return CLR_INVALID;
  POINT d = dc->ToDevice(x, y);
  if (!dc->DrawClip().Contains(d.x + dc->origin.x, d.y + dc->origin.y)) return CLR_INVALID;
  std::uint32_t p = PixelFor(*dc, color);
  dc->Surf()->SetPixel(d.x + dc->origin.x, d.y + dc->origin.y, p);
  return Surface::ToColorRef(p) & 0xFFFFFF;
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y) {
  DeviceContext* dc = LookupDC(hdc);
  if (!dc || !dc->Surf()) return CLR_INVALID;
  POINT d = dc->ToDevice(x, y);
  int sx = d.x + dc->origin.x, sy = d.y + dc->origin.y;
  if (!dc->DrawClip().Contains(sx, sy)) return CLR_INVALID;
  return Surface::ToColorRef(dc->Surf()->Pixel(sx, sy)) & 0xFFFFFF;
}

namespace {
// A logical-coordinate region in device coordinates (exact for translations; scaled
// mappings map each rectangle).
Region DeviceRegion(const DeviceContext& dc, const Region& r) {
  if (dc.Identity()) {
    Region out = r;
    POINT o = dc.ToDevice(0, 0);
    out.Offset(o.x, o.y);
    return out;
  }
  Region out;
  for (const RECT& rc : r.Rects()) out.Union(dc.ToDeviceRect(rc));
  return out;
}
}  // namespace

BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH hbrush) {
  DeviceContext* dc = LookupDC(hdc);
  Region* r = RegionOf(rgn);
  auto* brush = As<Brush>(hbrush, OBJ_BRUSH);
  if (!dc || !r || !brush) return 0;
  FillDeviceRegion(*dc, DeviceRegion(*dc, *r), brush, R2_COPYPEN);
  return 1;
}

BOOL PaintRgn(HDC hdc, HRGN rgn) {
  DeviceContext* dc = LookupDC(hdc);
  Region* r = RegionOf(rgn);
  if (!dc || !r) return 0;
  FillDeviceRegion(*dc, DeviceRegion(*dc, *r), CurrentBrush(*dc), dc->state.Rop2);
  return 1;
}

BOOL InvertRgn(HDC hdc, HRGN rgn) {
  DeviceContext* dc = LookupDC(hdc);
  Region* r = RegionOf(rgn);
  if (!dc || !r) return 0;
  FillDeviceRegion(*dc, DeviceRegion(*dc, *r), nullptr, R2_NOT);
  return 1;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH hbrush, int width, int height) {
  DeviceContext* dc = LookupDC(hdc);
  Region* r = RegionOf(rgn);
  auto* brush = As<Brush>(hbrush, OBJ_BRUSH);
  if (!dc || !r || !brush || width < 0 || height < 0) return 0;
  Region dev = DeviceRegion(*dc, *r);
  // The frame: pixels of the region within width/height of its outside.
  Region inner = dev;
  for (int dx = -width; dx <= width; dx += std::max(1, width)) {
    for (int dy = -height; dy <= height; dy += std::max(1, height)) {
      Region moved = dev;
      moved.Offset(dx, dy);
      inner.Intersect(moved);
    }
  }
  // Shifting by the full distance misses pixels in between for widths > 1; cover them too.
  for (int k = 1; k < width; ++k) {
    Region a = dev, b = dev;
    a.Offset(k, 0);
    b.Offset(-k, 0);
    inner.Intersect(a);
    inner.Intersect(b);
  }
  for (int k = 1; k < height; ++k) {
    Region a = dev, b = dev;
    a.Offset(0, k);
    b.Offset(0, -k);
    inner.Intersect(a);
    inner.Intersect(b);
  }
  dev.Subtract(inner);
  FillDeviceRegion(*dc, dev, brush, R2_COPYPEN);
  return 1;
}
