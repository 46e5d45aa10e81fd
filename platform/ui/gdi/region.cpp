#include "platform/ui/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <utility>

// ---------------------------------------------------------------------------------------
// Rectangle routines

BOOL SetRect(RECT* r, int left, int top, int right, int bottom) {
  if (!r) return 0;
  *r = RECT{left, top, right, bottom};
  return 1;
}

BOOL SetRectEmpty(RECT* r) {
  if (!r) return 0;
  *r = RECT{};
  return 1;
}

BOOL CopyRect(RECT* dst, const RECT* src) {
  if (!dst || !src) return 0;
  *dst = *src;
  return 1;
}

BOOL IsRectEmpty(const RECT* r) { return !r || r->right <= r->left || r->bottom <= r->top; }

BOOL EqualRect(const RECT* a, const RECT* b) { return a && b && *a == *b; }

BOOL PtInRect(const RECT* r, POINT p) {
  return r && p.x >= r->left && p.x < r->right && p.y >= r->top && p.y < r->bottom;
}

BOOL OffsetRect(RECT* r, int dx, int dy) {
  if (!r) return 0;
  r->left += dx;
  r->right += dx;
  r->top += dy;
  r->bottom += dy;
  return 1;
}

BOOL InflateRect(RECT* r, int dx, int dy) {
  if (!r) return 0;
  r->left -= dx;
  r->right += dx;
  r->top -= dy;
  r->bottom += dy;
  return 1;
}

BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return 0;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{};
    return 0;
  }
  *dst = r;
  return 1;
}

BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return 0;
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *dst = RECT{};
    return 0;
  }
  if (ea) {
    *dst = *b;
  } else if (eb) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return 1;
}

BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return 0;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // Only a side fully covered across the whole width or height can be cut away.
    if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    } else if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    }
  }
  *dst = r;
  if (IsRectEmpty(dst)) {
    *dst = RECT{};
    return 0;
  }
  return 1;
}

// ---------------------------------------------------------------------------------------
// Regions

namespace {

using Spans = std::vector<std::pair<LONG, LONG>>;  // Sorted, disjoint [left, right) runs.

struct Band {
  LONG top, bottom;
  Spans spans;
};

std::vector<Band> ToBands(const std::vector<RECT>& rects) {
  std::vector<Band> bands;
  for (const RECT& r : rects) {
    if (bands.empty() || bands.back().top != r.top) bands.push_back(Band{r.top, r.bottom, {}});
    bands.back().spans.emplace_back(r.left, r.right);
  }
  return bands;
}

// Appends a band, merging it with the previous one when they touch and have equal spans.
void EmitBand(std::vector<RECT>& out, size_t& lastBandStart, LONG top, LONG bottom, const Spans& spans) {
  if (spans.empty() || top >= bottom) return;
  if (lastBandStart < out.size() && out[lastBandStart].bottom == top &&
      out.size() - lastBandStart == spans.size()) {
    bool same = true;
    for (size_t i = 0; i < spans.size() && same; ++i)
      same = out[lastBandStart + i].left == spans[i].first && out[lastBandStart + i].right == spans[i].second;
    if (same) {
      for (size_t i = lastBandStart; i < out.size(); ++i) out[i].bottom = bottom;
      return;
    }
  }
  lastBandStart = out.size();
  for (const auto& s : spans) out.push_back(RECT{s.first, top, s.second, bottom});
}

// Combines two span lists with op(inA, inB).
template <typename Op>
Spans CombineSpans(const Spans& a, const Spans& b, Op op) {
  std::vector<LONG> xs;
  xs.reserve(2 * (a.size() + b.size()));
  for (const auto& s : a) { xs.push_back(s.first); xs.push_back(s.second); }
  for (const auto& s : b) { xs.push_back(s.first); xs.push_back(s.second); }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  Spans out;
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    LONG x = xs[i];
    while (ia < a.size() && a[ia].second <= x) ++ia;
    while (ib < b.size() && b[ib].second <= x) ++ib;
    bool inA = ia < a.size() && a[ia].first <= x;
    bool inB = ib < b.size() && b[ib].first <= x;
    if (!op(inA, inB)) continue;
    if (!out.empty() && out.back().second == x) out.back().second = xs[i + 1];
    else out.emplace_back(x, xs[i + 1]);
  }
  return out;
}

}  // namespace

Region::Region(const RECT& r) { SetRect(r); }

void Region::SetRect(const RECT& r) {
  rects_.clear();
  if (r.right > r.left && r.bottom > r.top) rects_.push_back(r);
}

int Region::Kind() const {
  if (rects_.empty()) return NULLREGION;
  return rects_.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT Region::Bounds() const {
  if (rects_.empty()) return RECT{};
  RECT b{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  return b;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : rects_) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& q) const {
  for (const RECT& r : rects_) {
    if (r.top >= q.bottom) break;
    if (r.bottom > q.top && r.left < q.right && r.right > q.left) return true;
  }
  return false;
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : rects_) OffsetRect(&r, dx, dy);
}

template <typename Op>
Region Region::Apply(const Region& a, const Region& b, Op op) {
  std::vector<Band> ba = ToBands(a.rects_), bb = ToBands(b.rects_);
  std::vector<LONG> ys;
  for (const Band& x : ba) { ys.push_back(x.top); ys.push_back(x.bottom); }
  for (const Band& x : bb) { ys.push_back(x.top); ys.push_back(x.bottom); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  size_t last = static_cast<size_t>(-1);
  size_t ia = 0, ib = 0;
  static const Spans kNone;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    LONG y = ys[i];
    while (ia < ba.size() && ba[ia].bottom <= y) ++ia;
    while (ib < bb.size() && bb[ib].bottom <= y) ++ib;
    const Spans& sa = (ia < ba.size() && ba[ia].top <= y) ? ba[ia].spans : kNone;
    const Spans& sb = (ib < bb.size() && bb[ib].top <= y) ? bb[ib].spans : kNone;
    Spans spans = CombineSpans(sa, sb, op);
    EmitBand(out.rects_, last, y, ys[i + 1], spans);
  }
  return out;
}

void Region::Intersect(const Region& other) {
  *this = Apply(*this, other, [](bool a, bool b) { return a && b; });
}
void Region::Intersect(const RECT& r) { Intersect(Region(r)); }
void Region::Union(const Region& other) {
  *this = Apply(*this, other, [](bool a, bool b) { return a || b; });
}
void Region::Union(const RECT& r) { Union(Region(r)); }
void Region::Subtract(const Region& other) {
  *this = Apply(*this, other, [](bool a, bool b) { return a && !b; });
}
void Region::Subtract(const RECT& r) { Subtract(Region(r)); }
void Region::Xor(const Region& other) {
  *this = Apply(*this, other, [](bool a, bool b) { return a != b; });
}

int Region::Combine(const Region& a, const Region& b, int mode) {
  switch (mode) {
    case RGN_AND: *this = Apply(a, b, [](bool x, bool y) { return x && y; }); break;
    case RGN_OR: *this = Apply(a, b, [](bool x, bool y) { return x || y; }); break;
    case RGN_XOR: *this = Apply(a, b, [](bool x, bool y) { return x != y; }); break;
    case RGN_DIFF: *this = Apply(a, b, [](bool x, bool y) { return x && !y; }); break;
    case RGN_COPY: *this = a; break;
    default: return ERROR_REGION;
  }
  return Kind();
}

Region Region::FromSpans(std::vector<RECT> rows) {
  // rows: one-row rectangles (or taller), possibly overlapping; unite them band by band.
  std::sort(rows.begin(), rows.end(), [](const RECT& a, const RECT& b) {
    return a.top != b.top ? a.top < b.top : a.left < b.left;
  });
  Region out;
  size_t last = static_cast<size_t>(-1);
  size_t i = 0;
  while (i < rows.size()) {
    LONG top = rows[i].top, bottom = rows[i].bottom;
    Spans spans;
    for (; i < rows.size() && rows[i].top == top; ++i) {
      if (rows[i].left >= rows[i].right) continue;
      if (!spans.empty() && rows[i].left <= spans.back().second)
        spans.back().second = std::max(spans.back().second, rows[i].right);
      else
        spans.emplace_back(rows[i].left, rows[i].right);
    }
    EmitBand(out.rects_, last, top, bottom, spans);
  }
  return out;
}

Region Region::FromPolygon(const POINT* points, int count, int fillMode, const RECT* limit) {
  if (!points || count < 3) return Region();
  LONG minY = points[0].y, maxY = points[0].y;
  for (int i = 1; i < count; ++i) {
    minY = std::min(minY, points[i].y);
    maxY = std::max(maxY, points[i].y);
  }
  if (limit) {
    minY = std::max(minY, limit->top);
    maxY = std::min(maxY, limit->bottom);
  }
  std::vector<RECT> rows;
  struct Cross {
    double x;
    int dir;
  };
  std::vector<Cross> xs;
  for (LONG y = minY; y < maxY; ++y) {
    double cy = y + 0.5;
    xs.clear();
    for (int i = 0; i < count; ++i) {
      POINT a = points[i], b = points[(i + 1) % count];
      if (a.y == b.y) continue;
      bool up = a.y < b.y;
      double y0 = up ? a.y : b.y, y1 = up ? b.y : a.y;
      if (cy < y0 || cy >= y1) continue;
      double x = a.x + (cy - a.y) * (b.x - a.x) / static_cast<double>(b.y - a.y);
      xs.push_back(Cross{x, up ? 1 : -1});
    }
    std::sort(xs.begin(), xs.end(), [](const Cross& p, const Cross& q) { return p.x < q.x; });
    int winding = 0;
    for (size_t k = 0; k + 1 < xs.size(); ++k) {
      winding += xs[k].dir;
      bool inside = fillMode == WINDING ? winding != 0 : (k % 2) == 0;
      if (!inside) continue;
      // Pixels whose centres lie in [x0, x1).
      LONG l = static_cast<LONG>(std::ceil(xs[k].x - 0.5));
      LONG r = static_cast<LONG>(std::ceil(xs[k + 1].x - 0.5));
      if (l < r) rows.push_back(RECT{l, y, r, y + 1});
    }
  }
  return FromSpans(std::move(rows));
}

Region Region::FromEllipse(const RECT& r) { return FromRoundRect(r, r.right - r.left, r.bottom - r.top); }

Region Region::FromRoundRect(const RECT& box, int cx, int cy) {
  RECT r = box;
  if (r.left > r.right) std::swap(r.left, r.right);
  if (r.top > r.bottom) std::swap(r.top, r.bottom);
  int w = r.right - r.left, h = r.bottom - r.top;
  if (w <= 0 || h <= 0) return Region();
  cx = std::min(std::abs(cx), w);
  cy = std::min(std::abs(cy), h);
  if (cx < 2 || cy < 2) return Region(r);
  // Corner ellipse of cx x cy pixels; a row's inset comes from the ellipse equation at the
  // row's centre.
  double a = cx / 2.0, b = cy / 2.0;
  std::vector<RECT> rows;
  for (int y = 0; y < h; ++y) {
    double dy;
    if (y < b) dy = b - (y + 0.5);
    else if (y >= h - b) dy = (y + 0.5) - (h - b);
    else dy = 0;
    LONG inset = 0;
    if (dy > 0) {
      double t = 1.0 - (dy * dy) / (b * b);
      double half = t > 0 ? a * std::sqrt(t) : 0;
      inset = static_cast<LONG>(std::lround(a - half));
    }
    if (r.left + inset < r.right - inset) rows.push_back(RECT{r.left + inset, r.top + y, r.right - inset, r.top + y + 1});
  }
  return FromSpans(std::move(rows));
}
