#include "platform/ui/gdi/region.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

// Appends a band, merging it with the previous one when they touch and have equal spans.
// spans yields (left, right) pairs through get(i).
template <typename Get>
void EmitBand(std::vector<RECT>& out, size_t& lastBandStart, LONG top, LONG bottom, size_t count, Get get) {
  if (count == 0 || top >= bottom) return;
  if (lastBandStart < out.size() && out[lastBandStart].bottom == top && out.size() - lastBandStart == count) {
    bool same = true;
    for (size_t i = 0; i < count && same; ++i) {
      const auto [l, r] = get(i);
      same = out[lastBandStart + i].left == l && out[lastBandStart + i].right == r;
    }
    if (same) {
      for (size_t i = lastBandStart; i < out.size(); ++i) out[i].bottom = bottom;
      return;
    }
  }
  lastBandStart = out.size();
  for (size_t i = 0; i < count; ++i) {
    const auto [l, r] = get(i);
    out.push_back(RECT{l, top, r, bottom});
  }
}

void EmitSpans(std::vector<RECT>& out, size_t& lastBandStart, LONG top, LONG bottom, const Spans& spans) {
  EmitBand(out, lastBandStart, top, bottom, spans.size(), [&](size_t i) { return spans[i]; });
}

// Combines two bands' rectangles (each sorted, disjoint runs) with op(inA, inB) into out.
template <typename Op>
void CombineSpans(std::span<const RECT> a, std::span<const RECT> b, Op op, Spans& out) {
  out.clear();
  size_t ia = 0, ib = 0;
  // Walks every run edge of both bands in order; between two edges membership is fixed.
  auto next = [&](LONG x) {
    LONG n = std::numeric_limits<LONG>::max();
    if (ia < a.size()) n = std::min(n, a[ia].left > x ? a[ia].left : a[ia].right);
    if (ib < b.size()) n = std::min(n, b[ib].left > x ? b[ib].left : b[ib].right);
    return n;
  };
  LONG x = std::numeric_limits<LONG>::min();
  x = next(x);
  while (x != std::numeric_limits<LONG>::max()) {
    while (ia < a.size() && a[ia].right <= x) ++ia;
    while (ib < b.size() && b[ib].right <= x) ++ib;
    const LONG to = next(x);
    if (to == std::numeric_limits<LONG>::max()) break;
    const bool inA = ia < a.size() && a[ia].left <= x;
    const bool inB = ib < b.size() && b[ib].left <= x;
    if (op(inA, inB)) {
      if (!out.empty() && out.back().second == x) out.back().second = to;
      else out.emplace_back(x, to);
    }
    x = to;
  }
}

// The band of rects starting at i: [i, end).
size_t BandEnd(std::span<const RECT> rects, size_t i) {
  size_t e = i + 1;
  while (e < rects.size() && rects[e].top == rects[i].top) ++e;
  return e;
}

}  // namespace

Region::Region(const RECT& r) { SetRect(r); }

void Region::SetEmpty() {
  single_ = RECT{};
  rects_.clear();
}

void Region::SetRect(const RECT& r) {
  rects_.clear();
  single_ = r.right > r.left && r.bottom > r.top ? r : RECT{};
}

void Region::Adopt(std::vector<RECT>& rects) {
  if (rects.size() < 2) {
    single_ = rects.empty() ? RECT{} : rects.front();
    rects_.clear();
  } else {
    single_ = RECT{};
    rects_.swap(rects);
  }
}

int Region::Kind() const {
  if (IsEmpty()) return NULLREGION;
  return rects_.empty() ? SIMPLEREGION : COMPLEXREGION;
}

RECT Region::Bounds() const {
  if (rects_.empty()) return single_;
  RECT b{rects_.front().left, rects_.front().top, rects_.front().right, rects_.back().bottom};
  for (const RECT& r : rects_) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
  }
  return b;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : Rects()) {
    if (r.top > y) break;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

bool Region::Intersects(const RECT& q) const {
  for (const RECT& r : Rects()) {
    if (r.top >= q.bottom) break;
    if (r.bottom > q.top && r.left < q.right && r.right > q.left) return true;
  }
  return false;
}

void Region::Offset(int dx, int dy) {
  if (!IsEmpty()) OffsetRect(&single_, dx, dy);
  for (RECT& r : rects_) OffsetRect(&r, dx, dy);
}

template <typename Op>
Region Region::Apply(const Region& a, const Region& b, Op op) {
  // Scratch kept per thread: combining regions is on every clip change of every paint.
  thread_local std::vector<LONG> ys;
  thread_local Spans spans;
  const std::span<const RECT> ra = a.Rects(), rb = b.Rects();
  ys.clear();
  for (const RECT& r : ra) { ys.push_back(r.top); ys.push_back(r.bottom); }
  for (const RECT& r : rb) { ys.push_back(r.top); ys.push_back(r.bottom); }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  size_t last = static_cast<size_t>(-1);
  size_t ia = 0, ib = 0;
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    LONG y = ys[i];
    while (ia < ra.size() && ra[ia].bottom <= y) ia = BandEnd(ra, ia);
    while (ib < rb.size() && rb[ib].bottom <= y) ib = BandEnd(rb, ib);
    std::span<const RECT> sa, sb;
    if (ia < ra.size() && ra[ia].top <= y) sa = ra.subspan(ia, BandEnd(ra, ia) - ia);
    if (ib < rb.size() && rb[ib].top <= y) sb = rb.subspan(ib, BandEnd(rb, ib) - ib);
    CombineSpans(sa, sb, op, spans);
    EmitSpans(out, last, y, ys[i + 1], spans);
  }
  Region result;
  result.Adopt(out);
  return result;
}

void Region::Intersect(const Region& other) {
  if (other.rects_.empty()) {
    Intersect(other.single_);
  } else if (rects_.empty()) {
    const RECT mine = single_;
    *this = other;
    Intersect(mine);
  } else {
    *this = Apply(*this, other, [](bool a, bool b) { return a && b; });
  }
}

void Region::Intersect(const RECT& q) {
  if (rects_.empty()) {
    IntersectRect(&single_, &single_, &q);
    return;
  }
  // Clips in place: a band writes no more rectangles than it reads, so the writes stay
  // behind the reads; clipped bands that come out equal and touching are merged.
  size_t w = 0, last = static_cast<size_t>(-1);
  for (size_t i = 0; i < rects_.size();) {
    const size_t end = BandEnd(rects_, i);
    const LONG top = std::max(rects_[i].top, q.top), bottom = std::min(rects_[i].bottom, q.bottom);
    size_t first = i;
    while (first < end && rects_[first].right <= q.left) ++first;
    size_t stop = first;
    while (stop < end && rects_[stop].left < q.right) ++stop;
    i = end;
    if (top >= bottom || first == stop) continue;
    const size_t count = stop - first;
    auto clipped = [&](size_t k) {
      return std::pair{std::max(rects_[first + k].left, q.left), std::min(rects_[first + k].right, q.right)};
    };
    bool same = last < w && rects_[last].bottom == top && w - last == count;
    for (size_t k = 0; k < count && same; ++k)
      same = std::pair{rects_[last + k].left, rects_[last + k].right} == clipped(k);
    if (same) {
      for (size_t k = last; k < w; ++k) rects_[k].bottom = bottom;
      continue;
    }
    last = w;
    for (size_t k = 0; k < count; ++k) {
      const auto [l, r] = clipped(k);
      rects_[w++] = RECT{l, top, r, bottom};
    }
  }
  rects_.resize(w);
  Adopt(rects_);
}
void Region::Union(const Region& other) {
  if (other.IsEmpty()) return;
  if (IsEmpty()) {
    *this = other;
    return;
  }
  *this = Apply(*this, other, [](bool a, bool b) { return a || b; });
}

void Region::Union(const RECT& r) {
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (IsEmpty()) {
    single_ = r;
    return;
  }
  Union(Region(r));
}

void Region::Subtract(const Region& other) {
  if (other.rects_.empty()) {
    Subtract(other.single_);
    return;
  }
  *this = Apply(*this, other, [](bool a, bool b) { return a && !b; });
}

void Region::Subtract(const RECT& q) {
  RECT cut;
  const RECT bounds = Bounds();
  if (!IntersectRect(&cut, &bounds, &q)) return;
  if (rects_.empty()) {
    // A rectangle less a part of it: the rows above, the pieces beside, the rows below.
    const RECT s = single_;
    if (cut == s) {
      SetEmpty();
      return;
    }
    std::vector<RECT> out;
    if (s.top < cut.top) out.push_back(RECT{s.left, s.top, s.right, cut.top});
    if (s.left < cut.left) out.push_back(RECT{s.left, cut.top, cut.left, cut.bottom});
    if (cut.right < s.right) out.push_back(RECT{cut.right, cut.top, s.right, cut.bottom});
    if (cut.bottom < s.bottom) out.push_back(RECT{s.left, cut.bottom, s.right, s.bottom});
    if (out.size() == 1) {
      single_ = out.front();
      return;
    }
    single_ = RECT{};
    rects_ = std::move(out);
    return;
  }
  *this = Apply(*this, Region(cut), [](bool a, bool b) { return a && !b; });
}

void Region::Xor(const Region& other) {
  *this = Apply(*this, other, [](bool a, bool b) { return a != b; });
}

int Region::Combine(const Region& a, const Region& b, int mode) {
  if (&b == this && mode != RGN_COPY) {
    const Region copy = b;
    return Combine(a, copy, mode);
  }
  switch (mode) {
    case RGN_AND: *this = a; Intersect(b); break;
    case RGN_OR: *this = a; Union(b); break;
    case RGN_XOR: *this = Apply(a, b, [](bool x, bool y) { return x != y; }); break;
    case RGN_DIFF: *this = a; Subtract(b); break;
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
  std::vector<RECT> rects;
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
    EmitSpans(rects, last, top, bottom, spans);
  }
  Region out;
  out.Adopt(rects);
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
