// Drags that select cells or columns keep going when the mouse leaves the data area: the
// grid scrolls towards the mouse on timer 1 and the selection follows the scrolled cells.
#include "grid/grid/db_grid_eh.h"

#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/db_grid_eh_scroll_bar.h"
#include "grid/grid/db_grid_selection_eh.h"
#include "platform/ui/window/input.h"

void TCustomDBGridEh::ColumnDragScrollTick() {
  TPoint p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  TRect area;
  DataAreaRect(area);
  TDBGridEhSelectionCols* cols = selection_->Columns();
  auto sweepTo = [&](Integer gridCol) {
    const Integer index = DataColumnOf(gridCol);
    if (index >= 0 && index < columns_->Count() && columns_->Items(index) != cols->AnchorColumn())
      cols->SweepTo(columns_->Items(index));
  };
  Integer distance = 0;
  if (p.x >= area.right) {
    distance = p.x - (area.right - 1);
    if (GetLeftCol() + GetVisibleColCount() < GetColCount()) {
      SetLeftCol(GetLeftCol() + 1);
      sweepTo(std::min(GetLeftCol() + GetVisibleColCount(), GetColCount()) - 1);
    } else {
      sweepTo(GetColCount() - 1);
    }
  } else if (p.x < area.left) {
    distance = area.left - p.x;
    if (GetLeftCol() > GetFixedCols()) {
      SetLeftCol(GetLeftCol() - 1);
      sweepTo(GetLeftCol());
    } else {
      sweepTo(GetFixedCols());
    }
  } else {
    return;
  }
  if (updateLock_ == 0) Update();
  StartDragScrollTimer(std::max<Integer>(200 - 10 * distance, 0));
}

void TCustomDBGridEh::ExtendDragRectangle() {
  if (!dataLink_->Active()) return;
  const Integer col = GetCurrentColumnIndex();
  if (col < 0 || col >= columns_->Count()) return;
  const TDBCell& corner = selection_->Rect()->ShiftCell();
  if (corner.Col == col && corner.Row == CurrentBookmark() && selection_->GetSelectionType() == gstRectangle) return;
  selection_->Rect()->MarkCell(col, CurrentBookmark(), true);
}

void TCustomDBGridEh::TrackCellDrag(Integer x, Integer y) {
  TRect area;
  DataAreaRect(area);
  // Past the last row or column the nearest cell counts, so the drag reaches the edge
  // before auto-scroll takes over.
  const Integer cx = std::clamp<Integer>(x, 0, std::max<Integer>(area.right - 1, 0));
  const Integer cy = std::clamp<Integer>(y, 0, std::max<Integer>(area.bottom - 1, 0));
  const TGridCoord cell = HitTestCell(cx, cy);
  if (cy >= area.top && cy < area.bottom && cell.Y >= TopDataRow() && cell.Y < GetRowCount() && cell.Y != GetRow()) {
    if (mouseState_ == 3)
      MoveByRecords(cell.Y - GetRow());
    else
      MoveWithSelection(rowTracking_, cell.Y - GetRow());
  }
  if (cellTracking_ && cx >= area.left && cx < area.right && cell.X >= indicatorOffset_ && cell.X != GetCol()) {
    const Integer index = DataColumnOf(cell.X);
    MoveToColumn(index, index > GetCurrentColumnIndex() ? 1 : -1, false);
  }
  if (mouseState_ == 3) ExtendDragRectangle();
  DragScrollMouseMove(x, y);
}

bool TCustomDBGridEh::WheelToFilterEditor(TMessage& m) {
  if (!filterEditMode_ || filterEditor_ == nullptr || !filterEditor_->HandleAllocated()) return false;
  // The focused editor had the wheel before it bubbled up to the grid, and a wheel handed
  // down comes back up when the editor leaves it: either way it ends here, and the data set
  // does not scroll under the filter being typed.
  if (!wheelToFilterEditor_ && GetFocus() != filterEditor_->GetHandle()) {
    wheelToFilterEditor_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{wheelToFilterEditor_};
    filterEditor_->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
  }
  m.Result = 1;
  return true;
}

void TCustomDBGridEh::FocusChangeRepaint() {
  if (!HandleAllocated()) return;
  // The base grid repaints the current cell; a row-select grid shows the whole row as current.
  if (options_ & dgRowSelect) InvalidateRowOf(GetRow());
  if (HasInputFocus() == focusedAtPaint_) return;
  // Selected rows, rectangles and columns take other colours without the focus, and so do
  // edit buttons shown only while the grid is active.
  InvalidateSelection();
  if (editButtonsShowOptions_ == sebShowOnlyWhenGridActiveEh) Invalidate();
}

void TCustomDBGridEh::InvalidateSelection() {
  if (!HandleAllocated()) return;
  if (selection_->GetSelectionType() == gstAll) {
    Invalidate();
  } else {
    const TGridCellRect covering = selection_->CoveringGridRect();
    if (covering.Left >= 0 && covering.Top >= 0) InvalidateGridRect(covering);
  }
  InvalidateRowOf(GetRow());
  focusedAtPaint_ = HasInputFocus();
}

void TCustomDBGridEh::ApplyScrollBarMode() {
  const bool horz = (!autoFitColWidths_ || (ComponentState() & csDesigning)) && horzScrollBar_->GetVisible() &&
                    horzScrollBar_->GetExtScrollBar() == nullptr;
  const TGridScrollStyleEh mode = horz ? gssHorizontal : gssNone;
  if (mode == GetScrollBars()) return;
  SetScrollBars(mode);
  if (HandleAllocated()) UpdateVertScrollBar();
}

bool TCustomDBGridEh::IsHorzSmoothScroll() const {
  return rowPanel_ || (horzScrollBar_ != nullptr && horzScrollBar_->GetSmoothStep()) ||
         TCustomGridEh::IsHorzSmoothScroll();
}
