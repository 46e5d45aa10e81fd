// Regions: sets of pixels described as sorted, non-overlapping rectangles, and the
// rectangle routines that go with them.
//
// Representation: rectangles in "bands". A band is a run of rows [top, bottom) whose
// rectangles all share that top and bottom; inside a band the rectangles are sorted by left,
// do not touch or overlap (touching ones are merged). Bands are sorted by top, do not
// overlap, and two vertically adjacent bands with the same spans are merged, so every set
// of pixels has exactly one representation and equality is a comparison of the lists.
// A single rectangle, by far the commonest clip, is held inline so that making, copying and
// clipping it never allocates.
#pragma once

#include <span>
#include <vector>

#include "platform/ui/base/wintypes.h"

// Rectangle routines with the classic results. Right and bottom are exclusive; a rectangle
// with right <= left or bottom <= top is empty.
BOOL SetRect(RECT* r, int left, int top, int right, int bottom);
BOOL SetRectEmpty(RECT* r);
BOOL CopyRect(RECT* dst, const RECT* src);
BOOL IsRectEmpty(const RECT* r);
BOOL EqualRect(const RECT* a, const RECT* b);
BOOL PtInRect(const RECT* r, POINT p);
BOOL OffsetRect(RECT* r, int dx, int dy);
BOOL InflateRect(RECT* r, int dx, int dy);
// The overlap of a and b; when they do not overlap, dst becomes empty (all zero) and the
// result is FALSE.
BOOL IntersectRect(RECT* dst, const RECT* a, const RECT* b);
// The smallest rectangle holding both; empty inputs are ignored.
BOOL UnionRect(RECT* dst, const RECT* a, const RECT* b);
// a minus b when the result is a rectangle, else a.
BOOL SubtractRect(RECT* dst, const RECT* a, const RECT* b);

// Results of region operations.
constexpr int ERROR_REGION = 0;  // The classic ERROR value.
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
// Combine modes.
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

class Region {
 public:
  Region() = default;
  explicit Region(const RECT& r);
  // The pixels inside the polygon under the fill rule (ALTERNATE or WINDING); a pixel
  // belongs when its centre (x + 0.5, y + 0.5) is inside. With limit, only the rows it
  // spans are computed (drawing needs no more than its clip).
  static Region FromPolygon(const POINT* points, int count, int fillMode, const RECT* limit = nullptr);
  // The pixels of the ellipse inscribed in r.
  static Region FromEllipse(const RECT& r);
  // The rounded rectangle r with corner ellipses of size cx x cy.
  static Region FromRoundRect(const RECT& r, int cx, int cy);

  bool IsEmpty() const { return rects_.empty() && single_.right <= single_.left; }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION.
  int Kind() const;
  // The smallest rectangle holding every pixel; all zero when empty.
  RECT Bounds() const;
  bool Contains(int x, int y) const;
  // True when some pixel of r belongs to the region.
  bool Intersects(const RECT& r) const;
  // The rectangles in band order (top to bottom, left to right).
  std::span<const RECT> Rects() const {
    if (!rects_.empty()) return rects_;
    return std::span<const RECT>(&single_, IsEmpty() ? 0 : 1);
  }

  void SetEmpty();
  void SetRect(const RECT& r);
  void Offset(int dx, int dy);
  void Intersect(const Region& other);
  void Intersect(const RECT& r);
  void Union(const Region& other);
  void Union(const RECT& r);
  void Subtract(const Region& other);
  void Subtract(const RECT& r);
  void Xor(const Region& other);
  // Applies RGN_AND/OR/XOR/DIFF/COPY: this := a op b. Returns the kind of the result.
  int Combine(const Region& a, const Region& b, int mode);

  friend bool operator==(const Region&, const Region&) = default;

 private:
  // Builds the canonical form from rectangles that may overlap (rows are merged
  // scanline by scanline).
  static Region FromSpans(std::vector<RECT> rows);
  template <typename Op>
  static Region Apply(const Region& a, const Region& b, Op op);
  // Takes canonical banded rectangles, moving a lone one inline.
  void Adopt(std::vector<RECT>& rects);

  RECT single_{};            // The region when it is one rectangle; all zero otherwise.
  std::vector<RECT> rects_;  // Canonical banded rectangles when there are two or more.
};
