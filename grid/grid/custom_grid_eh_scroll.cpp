// How the base grid scrolls: by whole cells (the bar runs 0..127) or, on smooth axes, by
// pixels (the bar spans the pixel extent). Changing the first cell moves the window's
// pixels and repaints only what was uncovered.
#include <algorithm>
#include <cstdlib>

#include "grid/grid/custom_grid_eh.h"
#include "platform/rtl/arith.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"
#include "platform/ui/window/window.h"

namespace {

constexpr Integer kThumbRange = 127;

// Sum of the steps of cells from..to - 1.
Integer StepSum(const TGridAxisMetricsEh& m, Integer from, Integer to) {
  Integer sum = 0;
  for (Integer i = from; i < to; ++i) sum += m.Step(i);
  return sum;
}

// The scroll distance of one axis when its first cell and offset change.
Integer AxisScrollDistance(const TGridAxisMetricsEh& m, Integer oldFirst, Integer newFirst, Integer oldOffset,
                           Integer newOffset) {
  if (newFirst >= oldFirst) return -(StepSum(m, oldFirst, newFirst) + newOffset - oldOffset);
  return StepSum(m, newFirst, oldFirst) + oldOffset - newOffset;
}

}  // namespace

bool TCustomGridEh::IsHorzPixelAxis() const { return IsHorzSmoothScroll() || IsSingleColumn(); }

bool TCustomGridEh::IsSingleColumn() const { return !IsHorzSmoothScroll() && colCount_ - fixedColCount_ == 1; }

void TCustomGridEh::SetScrollBars(TGridScrollStyleEh value) {
  if (value == scrollBars_) return;
  scrollBars_ = value;
  RecreateWnd();
}

void TCustomGridEh::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style |= WS_TABSTOP;
  // No redraw of the whole window on every size change: the cells stay anchored at the
  // top left, so only the uncovered part needs painting (the size message repaints all
  // where the layout hangs on the width: right-to-left and contra cells).
  params.WindowClass.style = CS_DBLCLKS;
  if (scrollBars_ & gssVertical) params.Style |= WS_VSCROLL;
  if (scrollBars_ & gssHorizontal) params.Style |= WS_HSCROLL;
  if (borderStyle_ == bsSingle) {
    if (GetCtl3D())
      params.ExStyle |= WS_EX_CLIENTEDGE;
    else
      params.Style |= WS_BORDER;
  }
}

void TCustomGridEh::SetLeftCol(Integer n) {
  if (n != topLeft_.X) SetTopLeft(n, topLeft_.Y);
}

void TCustomGridEh::SetTopRow(Integer n) {
  if (n != topLeft_.Y) SetTopLeft(topLeft_.X, n);
}

void TCustomGridEh::SetTopLeft(Integer leftCol, Integer topRow) {
  const TGridCoord topLeft{leftCol, topRow};
  if (topLeft == topLeft_) return;
  if (HandleAllocated()) ::UpdateWindow(GetHandle());
  const TGridCoord oldTopLeft = topLeft_;
  const TGridCoord oldOffsets{horzCellOffset_, vertCellOffset_};
  topLeft_ = topLeft;
  if (topLeft.X != oldTopLeft.X) horzCellOffset_ = 0;
  if (topLeft.Y != oldTopLeft.Y) vertCellOffset_ = 0;
  ApplyTopLeftChange(oldTopLeft, oldOffsets);
}

void TCustomGridEh::ApplyTopLeftChange(TGridCoord oldTopLeft, TGridCoord oldOffsets) {
  UpdateScrollPositions();
  if (HandleAllocated()) {
    TGridMetricsEh m;
    ComputeDrawInfo(m);
    const Integer dx = AxisScrollDistance(m.Horz, oldTopLeft.X, topLeft_.X, oldOffsets.X, horzCellOffset_);
    const Integer dy = AxisScrollDistance(m.Vert, oldTopLeft.Y, topLeft_.Y, oldOffsets.Y, vertCellOffset_);
    if (std::abs(dx) > m.Horz.GridBoundary - m.Horz.FixedBoundary ||
        std::abs(dy) > m.Vert.GridBoundary - m.Vert.FixedBoundary)
      InvalidateGrid();
    else if (dx != 0 || dy != 0)
      ScrollDataArea(dx, dy);
  }
  TopLeftChangedNotify();
}

void TCustomGridEh::ScrollDataArea(Integer dx, Integer dy) {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  ScrollAreas(dx, dy, m);
}

void TCustomGridEh::ScrollAreas(Integer dx, Integer dy, const TGridMetricsEh& m) {
  HWND hwnd = GetHandle();
  const TGridAxisMetricsEh& H = m.Horz;
  const TGridAxisMetricsEh& V = m.Vert;
  const bool rtl = IsRightToLeft();
  auto scroll = [&](TRect r, Integer x, Integer y) {
    if (r.right <= r.left || r.bottom <= r.top) return;
    // Right-to-left, the areas lie mirrored on the client width and move the other way.
    if (rtl) {
      r = TRect{H.ClientExtent - r.right, r.top, H.ClientExtent - r.left, r.bottom};
      x = -x;
    }
    ::ScrollWindowEx(hwnd, x, y, &r, &r, nullptr, nullptr, SW_INVALIDATE | (defaultDrawing_ ? 0 : SW_ERASE));
  };
  if (dy != 0) {
    if (dx != 0) {
      scroll(TRect{H.FixedBoundary, 0, H.GridLimit, V.FixedBoundary}, dx, 0);
      scroll(TRect{0, V.FixedBoundary, H.FixedBoundary, V.GridLimit}, 0, dy);
      scroll(TRect{H.FixedBoundary, V.FixedBoundary, H.GridLimit, V.GridLimit}, dx, dy);
      scroll(TRect{H.FixedBoundary, V.GridLimit, H.GridLimit, V.ClientExtent}, dx, 0);
      scroll(TRect{H.GridLimit, V.FixedBoundary, H.ClientExtent, V.GridLimit}, 0, dy);
    } else {
      scroll(TRect{0, V.FixedBoundary, H.ClientExtent, V.GridLimit}, 0, dy);
    }
  } else {
    scroll(TRect{H.FixedBoundary, 0, H.GridLimit, V.ClientExtent}, dx, 0);
  }
  if (options_ & bgoRowSelect) InvalidateCellRange(GetSelection());
}

void TCustomGridEh::ScrollCellIntoView(TGridCoord cell, bool horz, bool vert) {
  if (!HandleAllocated()) return;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const bool colShown = cell.X >= topLeft_.X && cell.X <= m.Horz.LastFullVisibleCell &&
                        !(cell.X == topLeft_.X && horzCellOffset_ > 0) && m.Horz.FullVisBoundary > m.Horz.FixedBoundary;
  const bool rowShown = cell.Y >= topLeft_.Y && cell.Y <= m.Vert.LastFullVisibleCell &&
                        !(cell.Y == topLeft_.Y && vertCellOffset_ > 0) && m.Vert.FullVisBoundary > m.Vert.FixedBoundary;
  if ((!horz || colShown || cell.X < fixedColCount_) && (!vert || rowShown || cell.Y < fixedRowCount_)) return;
  const TGridCoord oldTopLeft = topLeft_;
  const TGridCoord oldOffsets{horzCellOffset_, vertCellOffset_};
  const TGridCoord maxTopLeft = CalcMaxTopLeft(cell);
  TGridCoord withOffset, overflow;
  CalcMaxTopLeftWithOffset(cell, withOffset, overflow);
  ::UpdateWindow(GetHandle());
  auto fit = [](Integer c, Integer fixed, Integer& first, Integer& offset, Integer lastFull, Integer maxFirst,
                Integer overflowOffset, bool smooth) {
    if (c < fixed) return;
    if (c == first && offset > 0) {
      offset = 0;
    } else if (c < first) {
      first = c;
      offset = 0;
    } else if (c > lastFull) {
      first = maxFirst;
      offset = 0;
      if (smooth && maxFirst > fixed && overflowOffset != 0) {
        first = maxFirst - 1;
        offset = overflowOffset;
      }
    }
  };
  if (horz)
    fit(cell.X, fixedColCount_, topLeft_.X, horzCellOffset_, m.Horz.LastFullVisibleCell, maxTopLeft.X, overflow.X,
        IsHorzSmoothScroll());
  if (vert)
    fit(cell.Y, fixedRowCount_, topLeft_.Y, vertCellOffset_, m.Vert.LastFullVisibleCell, maxTopLeft.Y, overflow.Y,
        IsVertSmoothScroll());
  if (topLeft_ != oldTopLeft || horzCellOffset_ != oldOffsets.X || vertCellOffset_ != oldOffsets.Y)
    ApplyTopLeftChange(oldTopLeft, oldOffsets);
}

Integer TCustomGridEh::ClampPixelDelta(const TGridAxisMetricsEh& m, Integer delta) const {
  if (delta >= 0) {
    // The content after the shift must still reach the limit.
    Integer end = m.GridStart;
    for (Integer i = m.FirstGridCell; i < m.GridCellCount && end - delta < m.GridLimit; ++i) end += m.Step(i);
    if (end - delta < m.GridLimit) delta = std::max(0, end - m.GridLimit);
  }
  if (delta < 0) {
    // Nothing may be scrolled before the first scrollable cell.
    Integer before = m.FirstCellOffset;
    for (Integer i = m.FirstGridCell - 1; i >= m.FixedCellCount; --i) before += m.Step(i);
    delta = std::max(delta, -before);
  }
  return delta;
}

void TCustomGridEh::ScrollByPixels(Integer dx, Integer dy) {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  dx = IsHorzPixelAxis() ? ClampPixelDelta(m.Horz, dx) : 0;
  dy = IsVertSmoothScroll() ? ClampPixelDelta(m.Vert, dy) : 0;
  if (dx != 0 || dy != 0) ShiftTopLeftPixels(dx, dy);
}

void TCustomGridEh::ShiftTopLeftPixels(Integer dx, Integer dy) {
  const TGridCoord oldTopLeft = topLeft_;
  const TGridCoord oldOffsets{horzCellOffset_, vertCellOffset_};
  auto shift = [](Integer delta, Integer& first, Integer& offset, Integer fixed, Integer count,
                  const std::function<Integer(Integer)>& step) {
    if (delta == 0) return;
    Integer pixels = offset + delta;
    if (pixels >= 0) {
      while (first < count - 1 && step(first) <= pixels) {
        pixels -= step(first);
        ++first;
      }
      offset = pixels;
    } else {
      while (first > fixed) {
        --first;
        pixels += step(first);
        if (pixels >= 0) break;
      }
      offset = std::max(0, pixels);
    }
  };
  const Integer hLine = (options_ & (bgoFixedVertLine | bgoVertLine)) ? lineWidth_ : 0;
  const Integer vLine = (options_ & (bgoFixedHorzLine | bgoHorzLine)) ? lineWidth_ : 0;
  shift(dx, topLeft_.X, horzCellOffset_, fixedColCount_, colCount_, [&](Integer i) { return GetColWidth(i) + hLine; });
  shift(dy, topLeft_.Y, vertCellOffset_, fixedRowCount_, rowCount_,
        [&](Integer i) { return GetRowHeight(i) + vLine; });
  ApplyTopLeftChange(oldTopLeft, oldOffsets);
}

Integer TCustomGridEh::CellScrollTarget(bool vertical, Integer p, Integer code, Integer thumb, Integer maxFirst,
                                        const TGridMetricsEh& m, Integer d) const {
  const Integer fixed = vertical ? fixedRowCount_ : fixedColCount_;
  const TGridAxisMetricsEh& axis = vertical ? m.Vert : m.Horz;
  const Integer first = vertical ? topLeft_.Y : topLeft_.X;
  const Integer s = vertical ? 1 : d;
  switch (code) {
    case SB_LINEUP: return p - s;
    case SB_LINEDOWN: return p + s;
    case SB_PAGEUP: {
      const TGridCoord pageBack = CalcMaxTopLeft(topLeft_);
      return p - s * std::max(1, first - (vertical ? pageBack.Y : pageBack.X));
    }
    case SB_PAGEDOWN: return p + s * std::max(1, axis.LastFullVisibleCell - first);
    case SB_THUMBTRACK:
      if (!(options_ & bgoThumbTracking)) return p;
      [[fallthrough]];
    case SB_THUMBPOSITION:
      // The bar's thumb runs mirrored right-to-left.
      if (!vertical && d < 0) return maxFirst - MulDiv(thumb, maxFirst - fixed, kThumbRange);
      return MulDiv(thumb, maxFirst - fixed, kThumbRange) + fixed;
    case SB_TOP: return fixed;
    case SB_BOTTOM: return maxFirst;
    default: return p;
  }
}

void TCustomGridEh::HandleScrollCode(bool vertical, Integer code, bool mirror, Integer thumb) {
  if (GetVisible() && CanFocus() && GetTabStop() && !Focused() && !(ComponentState() & csDesigning)) SetFocus();
  const Integer d = mirror && IsRightToLeft() ? -1 : 1;
  const bool pixels = vertical ? IsVertSmoothScroll() : IsHorzPixelAxis();
  if (pixels) {
    const Integer step = vertical ? GetVertScrollStep() : d * GetHorzScrollStep();
    const Integer page = vertical ? vertPage_ : d * horzPage_;
    const Integer range = vertical ? vertRange_ : horzRange_;
    // A single column's position is its pixel offset.
    const Integer pos = vertical ? vertPos_ : (IsSingleColumn() ? horzCellOffset_ : horzPos_);
    // The thumb as a position in the range: the horizontal bar runs mirrored right-to-left.
    Integer target = thumb;
    if (!vertical && d < 0)
      target = IsSingleColumn() ? SingleColumnScrollMax() - thumb : horzRange_ - horzPage_ - thumb;
    Integer delta = 0;
    switch (code) {
      case SB_LINEUP: delta = -step; break;
      case SB_LINEDOWN: delta = step; break;
      case SB_PAGEUP: delta = -page; break;
      case SB_PAGEDOWN: delta = page; break;
      case SB_THUMBTRACK:
        if (options_ & bgoThumbTracking) delta = target - pos;
        break;
      case SB_THUMBPOSITION: delta = target - pos; break;
      case SB_TOP: delta = -range; break;
      case SB_BOTTOM: delta = range; break;
      default: break;
    }
    if (vertical)
      ScrollByPixels(0, delta);
    else
      ScrollByPixels(delta, 0);
    return;
  }
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const TGridCoord maxTopLeft = CalcMaxTopLeft(TGridCoord{colCount_ - 1, rowCount_ - 1});
  const Integer fixed = vertical ? fixedRowCount_ : fixedColCount_;
  const Integer maxFirst = vertical ? maxTopLeft.Y : maxTopLeft.X;
  const Integer current = vertical ? topLeft_.Y : topLeft_.X;
  Integer target = CellScrollTarget(vertical, current, code, thumb, maxFirst, m, d);
  // Zero-extent cells are stepped over.
  Integer previous = current;
  while (target > fixed && target < maxFirst && target != previous &&
         (vertical ? GetRowHeight(target) : GetColWidth(target)) <= 0) {
    previous = target;
    target = CellScrollTarget(vertical, target, code, thumb, maxFirst, m, d);
  }
  target = std::clamp(target, fixed, std::max(fixed, maxFirst));
  if (target == current) return;
  if (vertical)
    SetTopLeft(topLeft_.X, target);
  else
    SetTopLeft(target, topLeft_.Y);
}

void TCustomGridEh::DropHorzCellOffset() {
  if (horzCellOffset_ == 0) return;
  const TGridCoord oldOffsets{horzCellOffset_, vertCellOffset_};
  horzCellOffset_ = 0;
  ApplyTopLeftChange(topLeft_, oldOffsets);
}

void TCustomGridEh::RecalcHorzScrollRange() {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  horzRange_ = StepSum(m.Horz, fixedColCount_, colCount_);
  horzPos_ = StepSum(m.Horz, fixedColCount_, topLeft_.X) + horzCellOffset_;
  horzPage_ = std::max(0, m.Horz.GridLimit - m.Horz.FixedBoundary);
}

void TCustomGridEh::RecalcVertScrollRange() {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  vertRange_ = StepSum(m.Vert, fixedRowCount_, rowCount_);
  vertPos_ = StepSum(m.Vert, fixedRowCount_, topLeft_.Y) + vertCellOffset_;
  vertPage_ = std::max(0, m.Vert.GridLimit - m.Vert.FixedBoundary);
}

void TCustomGridEh::SetScrollBarInfo(int bar, Integer minPos, Integer maxPos, Integer page, Integer pos) {
  SCROLLINFO current{};
  current.cbSize = sizeof(current);
  current.fMask = SIF_ALL;
  ::GetScrollInfo(GetHandle(), bar, &current);
  if (current.nMin == minPos && current.nMax == maxPos && static_cast<Integer>(current.nPage) == page &&
      current.nPos == pos)
    return;
  // With the disable-no-scroll flag a bar whose content fits stays, greyed: the client area
  // keeps its size as records or columns come and go.
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  si.nMin = minPos;
  si.nMax = maxPos;
  si.nPage = static_cast<UINT>(std::max(0, page));
  si.nPos = pos;
  ::SetScrollInfo(GetHandle(), bar, &si, TRUE);
}

Integer TCustomGridEh::CellThumb(Integer first, Integer fixed, Integer maxFirst) {
  // All cells fit: the thumb rests at the start instead of dividing by zero.
  if (maxFirst - fixed <= 0) return 0;
  return MulDiv(first - fixed, kThumbRange, maxFirst - fixed);
}

// Right-to-left only the bar is mirrored: HorzPos stays the distance from the first
// scrollable column, as the range computations and the thumb's delta need it; a field that
// changed its end with the direction would give deltas against the wrong end.
Integer TCustomGridEh::HorzBarPos(Integer value, Integer maxValue) const {
  return IsRightToLeft() ? std::max(0, maxValue - value) : value;
}

Integer TCustomGridEh::SingleColumnScrollMax() {
  // The column (with its line) scrolls through the width right of the fixed columns, so its
  // offset runs up to its extent less that width; the bar's range ends there too, so that
  // the thumb reaches the column's end.
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  return std::max(0, m.Horz.Step(fixedColCount_) - (m.Horz.GridLimit - m.Horz.FixedBoundary));
}

void TCustomGridEh::UpdateSingleColumnBar() {
  const Integer o = horzCellOffset_;
  const Integer maxPos = SingleColumnScrollMax();
  Integer thumb = o;
  if (o >= 1 && o > maxPos) {
    // The column's end is left of the client edge: it moves back to meet it.
    thumb = maxPos;
    ShiftTopLeftPixels(thumb - o, 0);
  }
  SetScrollBarInfo(SB_HORZ, 0, maxPos, 0, HorzBarPos(thumb, maxPos));
}

void TCustomGridEh::UpdateScrollPositions() {
  if (!HandleAllocated() || scrollBars_ == gssNone || updatingScrollBars_) return;
  const TGridCoord maxTopLeft = CalcMaxTopLeft(TGridCoord{colCount_ - 1, rowCount_ - 1});
  if (scrollBars_ & gssHorizontal) {
    if (IsSingleColumn()) {
      UpdateSingleColumnBar();
    } else if (IsHorzPixelAxis()) {
      RecalcHorzScrollRange();
      SetScrollBarInfo(SB_HORZ, 0, horzRange_ - 1, horzPage_, HorzBarPos(horzPos_, horzRange_ - horzPage_));
    } else {
      const Integer thumb = CellThumb(topLeft_.X, fixedColCount_, maxTopLeft.X);
      SetScrollBarInfo(SB_HORZ, 0, maxTopLeft.X > fixedColCount_ ? kThumbRange : 0, 0,
                       maxTopLeft.X > fixedColCount_ ? HorzBarPos(thumb, kThumbRange) : 0);
    }
  }
  if (scrollBars_ & gssVertical) {
    if (IsVertSmoothScroll()) {
      RecalcVertScrollRange();
      SetScrollBarInfo(SB_VERT, 0, vertRange_ - 1, vertPage_, vertPos_);
    } else {
      SetScrollBarInfo(SB_VERT, 0, maxTopLeft.Y > fixedRowCount_ ? kThumbRange : 0, 0,
                       CellThumb(topLeft_.Y, fixedRowCount_, maxTopLeft.Y));
    }
  }
}

void TCustomGridEh::UpdateScrollRanges() {
  if (scrollBars_ == gssNone || !HandleAllocated() || !GetShowing() || updatingScrollBars_ || positioningScrollBars_)
    return;
  const TGridCoord oldTopLeft = topLeft_;
  const TGridScrollStyleEh bars = scrollBars_;
  // While the bars are measured, the grid reports no bars: what runs meanwhile (a pixel
  // scroll back and its notifications) leaves the bars alone.
  scrollBars_ = gssNone;
  updatingScrollBars_ = true;
  try {
    // The bars keep their place even when their content fits (disable-no-scroll), so the
    // client size is the space the cells really get: measuring as if the bars were gone
    // would leave the last row or column hidden under a bar, out of reach of the thumb.
    for (int pass = 0; pass < 2; ++pass) {
      const Integer clientWidth = GetClientWidth();
      TGridMetricsEh m;
      ComputeDrawInfo(m);
      if (bars & gssHorizontal) {
        RecalcHorzScrollRange();
        if (IsSingleColumn()) {
          UpdateSingleColumnBar();
        } else if (IsHorzPixelAxis()) {
          const Integer shortfall = horzPos_ + horzPage_ - horzRange_;
          if (shortfall > 0 && horzPos_ > 0) ShiftTopLeftPixels(-std::min(shortfall, horzPos_), 0);
          RecalcHorzScrollRange();
          SetScrollBarInfo(SB_HORZ, 0, horzRange_ - 1, horzPage_, HorzBarPos(horzPos_, horzRange_ - horzPage_));
        } else {
          const Integer maxFirst = AxisMaxFirstCell(m.Horz, colCount_ - 1);
          const Integer thumb = CellThumb(topLeft_.X, fixedColCount_, maxFirst);
          SetScrollBarInfo(SB_HORZ, 0, maxFirst > fixedColCount_ ? kThumbRange : 0, 0,
                           maxFirst > fixedColCount_ ? HorzBarPos(thumb, kThumbRange) : 0);
          if (maxFirst < topLeft_.X) {
            ::UpdateWindow(GetHandle());
            topLeft_.X = std::max(fixedColCount_, maxFirst);
          }
        }
      }
      if (bars & gssVertical) {
        RecalcVertScrollRange();
        if (IsVertSmoothScroll()) {
          const Integer shortfall = vertPos_ + vertPage_ - vertRange_;
          if (shortfall > 0 && vertPos_ > 0) ShiftTopLeftPixels(0, -std::min(shortfall, vertPos_));
          RecalcVertScrollRange();
          SetScrollBarInfo(SB_VERT, 0, vertRange_ - 1, vertPage_, vertPos_);
        } else {
          const Integer maxFirst = AxisMaxFirstCell(m.Vert, rowCount_ - 1);
          SetScrollBarInfo(SB_VERT, 0, maxFirst > fixedRowCount_ ? kThumbRange : 0, 0,
                           CellThumb(topLeft_.Y, fixedRowCount_, maxFirst));
          if (maxFirst < topLeft_.Y) {
            ::UpdateWindow(GetHandle());
            topLeft_.Y = std::max(fixedRowCount_, maxFirst);
          }
        }
      }
      if (GetClientWidth() == clientWidth) break;
    }
  } catch (...) {
    scrollBars_ = bars;
    updatingScrollBars_ = false;
    throw;
  }
  scrollBars_ = bars;
  updatingScrollBars_ = false;
  // A bar that comes or goes with its position resizes the grid, and the new size would
  // measure the bars again from in here: where each bar's coming calls for the other
  // (columns just wider than the grid) that would go on without end.
  positioningScrollBars_ = true;
  try {
    UpdateScrollPositions();
  } catch (...) {
    positioningScrollBars_ = false;
    throw;
  }
  positioningScrollBars_ = false;
  // A pixel scroll back above has already moved the window by its own change; only the
  // first cells set here are still to be shown, so the current offsets stand as the old ones
  // and a pixel axis compares nothing (scrolling its change again would shift the pixels
  // twice).
  TGridCoord from = oldTopLeft;
  if (IsHorzPixelAxis()) from.X = topLeft_.X;
  if (IsVertSmoothScroll()) from.Y = topLeft_.Y;
  if (topLeft_ != from) ApplyTopLeftChange(from, TGridCoord{horzCellOffset_, vertCellOffset_});
}

bool TCustomGridEh::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if (wheelDelta < 0) {
    if (IsVertSmoothScroll())
      ScrollByPixels(0, GetVertScrollStep());
    else if (currentCell_.Y < rowCount_ - 1)
      SetRow(currentCell_.Y + 1);
  } else if (wheelDelta > 0) {
    if (IsVertSmoothScroll())
      ScrollByPixels(0, -GetVertScrollStep());
    else if (currentCell_.Y > fixedRowCount_)
      SetRow(currentCell_.Y - 1);
  }
  return true;
}
