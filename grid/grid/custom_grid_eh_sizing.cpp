// Sizing columns and rows with a dotted XOR line, and moving them with a marker: the move
// line for columns, an XOR bar for rows.
#include <algorithm>

#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/grid_move_line_eh.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/timers.h"

namespace {

constexpr UINT_PTR kGridTimer = 1;
constexpr UINT kMoveInterval = 60;

// Draws a line in XOR mode (drawing it twice erases it).
void XorLine(HDC dc, int style, Integer width, Integer x1, Integer y1, Integer x2, Integer y2) {
  HPEN pen = CreatePen(style, width, RGB(255, 255, 255));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  const int oldRop = SetROP2(dc, R2_XORPEN);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SetROP2(dc, oldRop);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

}  // namespace

TBaseGridOptionsEh TCustomGridEh::ActiveOptions() const {
  return (ComponentState() & csDesigning) ? DesignTimeOptions() : options_;
}

void TCustomGridEh::DetectSizingState(Integer x, Integer y, const TGridMetricsEh& m, Integer& offset, Integer& pos,
                                      Integer& index, TGridStateEh& state) {
  state = grsNormal;
  index = -1;
  const TBaseGridOptionsEh options = ActiveOptions();
  if (!(options & (bgoRowSizing | bgoColSizing))) return;
  x = MirrorX(x, m);
  Integer boundary = 0;
  if (x > m.Horz.FixedOnlyBoundary && (options & bgoColSizing) && y < m.Vert.FixedOnlyBoundary) {
    if (AxisSizingHitTest(m.Horz, lineWidth_, x, index, boundary)) {
      state = grsColSizing;
      pos = boundary;
      offset = boundary - x;
    }
  } else if (y > m.Vert.FixedOnlyBoundary && (options & bgoRowSizing) && x < m.Horz.FixedOnlyBoundary) {
    if (AxisSizingHitTest(m.Vert, lineWidth_, y, index, boundary)) {
      state = grsRowSizing;
      pos = boundary;
      offset = boundary - y;
    }
  }
  if (state == grsNormal) index = -1;
}

bool TCustomGridEh::IsSizingPointAt(Integer x, Integer y) {
  if (gridState_ != grsNormal) return true;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  Integer offset = 0, pos = 0, index = 0;
  TGridStateEh state = grsNormal;
  DetectSizingState(x, y, m, offset, pos, index, state);
  return state != grsNormal;
}

void TCustomGridEh::GetSizingLineExtent(const TGridMetricsEh& m, Integer& from, Integer& to) {
  if (gridState_ == grsRowSizing) {
    // Right-to-left the row line starts at the client's right edge, where the cells begin.
    from = IsRightToLeft() ? m.Horz.ClientExtent : 0;
    to = IsRightToLeft() ? m.Horz.ClientExtent - m.Horz.PaintBoundary : m.Horz.PaintBoundary;
  } else {
    from = 0;
    to = m.Vert.PaintBoundary;
  }
}

void TCustomGridEh::PaintSizingLine(const TGridMetricsEh& m) {
  HDC dc = GetCanvas()->GetHandle();
  Integer from = 0, to = 0;
  GetSizingLineExtent(m, from, to);
  if (gridState_ == grsRowSizing)
    XorLine(dc, PS_DOT, 1, from, sizingPos_, to, sizingPos_);
  else
    XorLine(dc, PS_DOT, 1, sizingPos_, from, sizingPos_, to);
}

Integer TCustomGridEh::ComputeSizingExtent(const TGridMetricsEh& m) const {
  const TGridAxisMetricsEh& axis = gridState_ == grsRowSizing ? m.Vert : m.Horz;
  const Integer i = sizingIndex_;
  if (i >= axis.GridCellCount) {
    // Contra cells grow leftward (upward): their end stays glued to the client's edge. The
    // sizing line is the line before the cell, so the cell's own extent counts from the
    // line's position: the line then lands where it was dropped.
    Integer end = axis.ContraBoundary - axis.EffectiveLineWidth;
    for (Integer k = axis.GridCellCount; k <= i; ++k) end += axis.Step(k);
    return end - sizingPos_;
  }
  Integer start = 0;
  if (i < axis.FixedCellCount) {
    start = axis.FixedOnlyBoundary;
    for (Integer k = axis.FixedCellCount - axis.FrozenCellCount; k < i; ++k) start += axis.Step(k);
  } else {
    start = axis.GridStart;
    for (Integer k = axis.FirstGridCell; k < i; ++k) start += axis.Step(k);
  }
  return sizingPos_ - start;
}

bool TCustomGridEh::BeginSizing(Integer x, Integer y) {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  TGridStateEh state = grsNormal;
  DetectSizingState(x, y, m, sizingOffset_, sizingPos_, sizingIndex_, state);
  if (state == grsNormal) return false;
  gridState_ = state;
  if (state == grsColSizing && IsRightToLeft()) {
    // While dragging, the line and its distance to the mouse are kept in client pixels.
    sizingPos_ = m.Horz.ClientExtent - sizingPos_;
    sizingOffset_ = sizingPos_ - x;
  }
  PaintSizingLine(m);
  return true;
}

void TCustomGridEh::TrackSizing(Integer x, Integer y) {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  PaintSizingLine(m);
  sizingPos_ = (gridState_ == grsRowSizing ? y : x) + sizingOffset_;
  PaintSizingLine(m);
}

void TCustomGridEh::EndSizing() {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  PaintSizingLine(m);
  const bool rows = gridState_ == grsRowSizing;
  if (!rows && IsRightToLeft()) sizingPos_ = m.Horz.ClientExtent - sizingPos_;
  const Integer extent = ComputeSizingExtent(m);
  gridState_ = grsNormal;
  if (extent <= 1) return;
  if (rows)
    SetRowHeight(sizingIndex_, extent);
  else
    SetColWidth(sizingIndex_, extent);
  NotifyDesignerModified();
}

TGridStateEh TCustomGridEh::TakeOverSizing(Integer& index) {
  const TGridStateEh state = gridState_;
  index = sizingIndex_;
  if (state != grsRowSizing && state != grsColSizing) return state;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  PaintSizingLine(m);
  gridState_ = grsNormal;
  return state;
}

bool TCustomGridEh::BeginMoving(TGridCoord cell, TPoint point) {
  const TBaseGridOptionsEh options = ActiveOptions();
  if ((options & bgoRowMoving) && cell.X >= 0 && cell.X < fixedColCount_ && cell.Y >= fixedRowCount_ &&
      cell.Y < rowCount_) {
    moveFromIndex_ = moveToIndex_ = cell.Y;
    if (!MayBeginRowMove(moveFromIndex_, moveToIndex_, point)) return false;
    gridState_ = grsRowMoving;
  } else if ((options & bgoColMoving) && cell.Y >= 0 && cell.Y < fixedRowCount_ && cell.X >= fixedColCount_ &&
             cell.X < colCount_) {
    moveFromIndex_ = moveToIndex_ = cell.X;
    if (!MayBeginColumnMove(moveFromIndex_, moveToIndex_, point)) return false;
    gridState_ = grsColMoving;
  } else {
    return false;
  }
  ::UpdateWindow(GetHandle());
  PaintMoveIndicator();
  ::SetTimer(GetHandle(), kGridTimer, kMoveInterval, nullptr);
  return true;
}

void TCustomGridEh::PaintMoveIndicator() {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  if (gridState_ == grsRowMoving) {
    TRect r;
    GetCellRect(0, moveToIndex_, r);
    const Integer y = moveFromIndex_ < moveToIndex_ ? r.bottom : r.top;
    XorLine(GetCanvas()->GetHandle(), PS_DOT, 5, 0, y, GetClientWidth(), y);
    return;
  }
  TRect r;
  GetCellRect(moveToIndex_, 0, r);
  // The marker goes on the side the column moves toward (mirrored right-to-left).
  const bool forward = moveFromIndex_ < moveToIndex_;
  const Integer x = IsRightToLeft() ? (forward ? r.left : r.right) : (forward ? r.right : r.left - 1);
  TGridMoveLineEh* line = GetMoveLine();
  if (line->IsShown())
    line->MoveTo(this, TPoint{x, 0});
  else
    line->ShowLine(this, TPoint{x, 0}, m.Vert.PaintBoundary, true);
}

void TCustomGridEh::HideMoveLine() { GetMoveLine()->SetVisible(false); }

void TCustomGridEh::TrackMove(TPoint point) {
  const bool rows = gridState_ == grsRowMoving;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const TGridAxisMetricsEh& axis = rows ? m.Vert : m.Horz;
  const Integer pos = rows ? point.y : MirrorX(point.x, m);
  const Integer hit = AxisCellAtPos(axis, pos);
  const Integer offset = rows ? vertCellOffset_ : horzCellOffset_;
  if (hit == moveToIndex_) return;
  // Before the first cell of the scrollable band there is nothing left to scroll back to;
  // any later cell keeps scrolling back tick by tick while the mouse stays over the fixed
  // band.
  if (moveToIndex_ == axis.FixedCellCount && offset == 0 && pos < axis.FixedBoundary) return;
  if (moveToIndex_ == axis.GridCellCount - 1 && pos > axis.GridBoundary) return;
  if (rows) PaintMoveIndicator();  // erases the XOR bar
  Integer target = hit < 0 ? moveToIndex_ : hit;
  if (pos < axis.FixedBoundary) {
    if (moveToIndex_ > axis.FixedCellCount || offset > 0) {
      HandleScrollCode(rows, SB_LINEUP, false, 0);
      ::UpdateWindow(GetHandle());
      ComputeDrawInfo(m);
    }
    target = rows ? m.Vert.FirstGridCell : m.Horz.FirstGridCell;
  } else if (pos >= axis.FullVisBoundary) {
    if (moveToIndex_ == axis.LastFullVisibleCell && moveToIndex_ < axis.GridCellCount - 1) {
      HandleScrollCode(rows, SB_LINEDOWN, false, 0);
      ::UpdateWindow(GetHandle());
      ComputeDrawInfo(m);
    }
    target = rows ? m.Vert.LastFullVisibleCell : m.Horz.LastFullVisibleCell;
  }
  if (rows ? MayContinueRowMove(moveFromIndex_, target, point) : MayContinueColumnMove(moveFromIndex_, target, point))
    moveToIndex_ = target;
  PaintMoveIndicator();
}

void TCustomGridEh::EndMoving(TPoint point) {
  const bool rows = gridState_ == grsRowMoving;
  if (rows)
    PaintMoveIndicator();
  else
    HideMoveLine();
  ::KillTimer(GetHandle(), kGridTimer);
  gridState_ = grsNormal;
  if (rows) {
    if (MayEndRowMove(moveFromIndex_, moveToIndex_, point) && moveFromIndex_ != moveToIndex_) {
      MoveRow(moveFromIndex_, moveToIndex_);
      NotifyDesignerModified();
    }
  } else if (MayEndColumnMove(moveFromIndex_, moveToIndex_, point) && moveFromIndex_ != moveToIndex_) {
    MoveColumn(moveFromIndex_, moveToIndex_);
    NotifyDesignerModified();
  }
  RefreshEditor();
}

Integer TCustomGridEh::ScreenXOf(Integer x, const TGridMetricsEh& m) {
  return ClientToScreen(TPoint{MirrorX(x, m), 0}).x;
}

void TCustomGridEh::SetMoveTimerInterval(TPoint mouse, bool scrolledForward) {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const Integer x = MirrorX(mouse.x, m);
  const Integer mouseScreenX = ClientToScreen(mouse).x;
  const Integer desktopWidth = Screen != nullptr ? Screen->GetDesktopWidth() : 0;
  const bool rtl = IsRightToLeft();
  // The room between an edge of the data area and the screen's edge beyond it, and how far
  // the mouse went into it: the further, the faster.
  auto outside = [&](Integer edgeX, bool towardStart) {
    const Integer edge = ScreenXOf(edgeX, m);
    const bool screenLeft = towardStart != rtl;
    const Integer room = screenLeft ? edge : desktopWidth - edge;
    const Integer distance = screenLeft ? edge - mouseScreenX : mouseScreenX - edge;
    return AutoScrollInterval(room, distance);
  };
  Integer interval = kMoveInterval;
  if (moveToIndex_ < fixedColCount_)
    interval = kMoveInterval;
  else if (x < m.Horz.FixedBoundary)
    interval = outside(m.Horz.FixedBoundary, true);
  else if (x > m.Horz.GridLimit)
    interval = outside(m.Horz.GridLimit, false);
  else if (scrolledForward)
    interval = 360;
  ::SetTimer(GetHandle(), kGridTimer, static_cast<UINT>(interval), nullptr);
}

void TCustomGridEh::CancelGridState() {
  switch (gridState_) {
    case grsSelecting: ::KillTimer(GetHandle(), kGridTimer); break;
    case grsRowSizing:
    case grsColSizing: {
      TGridMetricsEh m;
      ComputeDrawInfo(m);
      PaintSizingLine(m);
      break;
    }
    case grsRowMoving:
    case grsColMoving:
      if (gridState_ == grsRowMoving)
        PaintMoveIndicator();
      else
        HideMoveLine();
      ::KillTimer(GetHandle(), kGridTimer);
      break;
    default: break;
  }
  gridState_ = grsNormal;
}
