#include "grid/grid/custom_grid_eh.h"

#include <algorithm>

#include "grid/grid/inplace_edit.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/window/paint.h"

namespace {

const char kIndexOutOfRange[] = "Grid index out of range";

}  // namespace

TCustomGridEh::TCustomGridEh(TComponent* owner) : TCustomControl(owner) {
  // No framed style: the platform's controls are all new-style. No border-paint flag
  // either: the platform has none, and the window's own non-client area draws the border.
  SetControlStyle(csCaptureMouse | csOpaque | csDoubleClicks);
  SetColor(clWindow);
  SetParentColor(false);
  SetTabStop(true);
  SetBounds(GetLeft(), GetTop(), colCount_ * defaultColWidth_, rowCount_ * defaultRowHeight_);
  ResetPositions();
  RecalcHorzScrollRange();
  RecalcVertScrollRange();
}

// The editor, a child window that may still reach its grid, goes while the grid is whole;
// the control follows, the line colours last (their holder is the base torn down last). An
// editor already freed elsewhere has left the grid's components and is not freed again.
TCustomGridEh::~TCustomGridEh() {
  TInplaceEdit* editor = editor_;
  editor_ = nullptr;
  for (Integer i = 0; i < ComponentCount(); ++i) {
    if (Components(i) == editor) {
      delete editor;
      break;
    }
  }
}

TGridLineColorsEh* TCustomGridEh::GetGridLineColors() const {
  if (!gridLineColors_) gridLineColors_ = const_cast<TCustomGridEh*>(this)->CreateGridLineColors();
  return gridLineColors_.get();
}

std::unique_ptr<TGridLineColorsEh> TCustomGridEh::CreateGridLineColors() {
  return std::make_unique<TGridLineColorsEh>(this);
}

void TCustomGridEh::SetFixedColor(TColor value) {
  if (value == fixedColor_) return;
  fixedColor_ = value;
  InvalidateGrid();
}

void TCustomGridEh::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  UpdateFlatColor();
  FlatChangedNotify();
  InvalidateGrid();
}

void TCustomGridEh::UpdateFlatColor() { flatLineColor_ = flat_ ? clGray : 0; }

void TCustomGridEh::SetBorderStyle(TFormBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TCustomGridEh::SetDefaultDrawing(bool value) {
  if (value == defaultDrawing_) return;
  defaultDrawing_ = value;
  InvalidateGrid();
}

// ---- extents -----------------------------------------------------------------------------

// A negative index gets the default: element 0 of the array is the entry count, not a width.
Integer TCustomGridEh::GetColWidth(Integer index) const {
  if (!colWidths_.empty() && index >= 0 && index < GetFullColCount()) return colWidths_[index + 1];
  return defaultColWidth_;
}

Integer TCustomGridEh::GetRowHeight(Integer index) const {
  if (!rowHeights_.empty() && index >= 0 && index < GetFullRowCount()) return rowHeights_[index + 1];
  return defaultRowHeight_;
}

// A negative index is refused too: it would write over the array's count entry.
void TCustomGridEh::SetColWidth(Integer index, Integer w) {
  if (colWidths_.empty()) UpdateExtents(colWidths_, GetFullColCount(), defaultColWidth_);
  if (index < 0 || index >= GetFullColCount()) RaiseGridError(kIndexOutOfRange);
  if (colWidths_[index + 1] == w) return;
  const bool scrollable = index >= fixedColCount_ && index < colCount_;
  if (scrollable) horzRange_ += w - colWidths_[index + 1];
  colWidths_[index + 1] = w;
  if (!scrollable) RecalcHorzScrollRange();  // the page between the fixed and contra bands changed
  InvalidateGrid();
  ColWidthsChangedNotify();
}

// As SetColWidth, a negative index is refused.
void TCustomGridEh::SetRowHeight(Integer index, Integer h) {
  if (rowHeights_.empty()) UpdateExtents(rowHeights_, GetFullRowCount(), defaultRowHeight_);
  if (index < 0 || index >= GetFullRowCount()) RaiseGridError(kIndexOutOfRange);
  if (rowHeights_[index + 1] == h) return;
  const bool scrollable = index >= fixedRowCount_ && index < rowCount_;
  if (scrollable) vertRange_ += h - rowHeights_[index + 1];
  rowHeights_[index + 1] = h;
  if (!scrollable) RecalcVertScrollRange();
  InvalidateGrid();
  RowHeightsChangedNotify();
}

void TCustomGridEh::SetDefaultColWidth(Integer w) {
  if (w == defaultColWidth_) return;
  colWidths_.clear();
  defaultColWidth_ = w;
  ColWidthsChangedNotify();
  InvalidateGrid();
}

void TCustomGridEh::SetDefaultRowHeight(Integer h) {
  if (h == defaultRowHeight_) return;
  rowHeights_.clear();
  defaultRowHeight_ = h;
  RowHeightsChangedNotify();
  InvalidateGrid();
}

void TCustomGridEh::SetLineWidth(Integer w) {
  if (w == lineWidth_) return;
  lineWidth_ = w;
  RecalcHorzScrollRange();
  RecalcVertScrollRange();
  UpdateScrollRanges();
  InvalidateGrid();
}

// An index outside the columns is a stop: read from the array it would fall outside it.
bool TCustomGridEh::IsColTabStop(Integer index) const {
  if (tabStops_.empty() || index < 0 || index >= GetFullColCount()) return true;
  return tabStops_[index + 1] != 0;
}

// As SetColWidth, a negative index is refused.
void TCustomGridEh::SetColTabStop(Integer index, bool flag) {
  if (tabStops_.empty()) UpdateExtents(tabStops_, GetFullColCount(), 1);
  if (index < 0 || index >= GetFullColCount()) RaiseGridError(kIndexOutOfRange);
  tabStops_[index + 1] = flag ? 1 : 0;
}

void TCustomGridEh::ColWidthsChangedNotify() {
  UpdateScrollRanges();
  RefreshEditor();
}

void TCustomGridEh::RowHeightsChangedNotify() {
  UpdateScrollRanges();
  RefreshEditor();
}

void TCustomGridEh::SetOptions(TBaseGridOptionsEh value) {
  if (value & bgoRowSelect) value &= static_cast<TBaseGridOptionsEh>(~bgoAlwaysShowEditor);
  if (value == options_) return;
  options_ = value;
  if (!editorActive_) {
    if (options_ & bgoAlwaysShowEditor)
      OpenEditor();
    else
      CloseEditor();
  }
  if (options_ & bgoRowSelect) {
    // A grid whose counts shrank before any layout still has its current cell inside.
    MoveCurrentCell(std::min(currentCell_.X, colCount_ - 1), std::min(currentCell_.Y, rowCount_ - 1), true, false);
    RecalcHorzScrollRange();
    RecalcVertScrollRange();
  }
  UpdateScrollRanges();
  InvalidateGrid();
}

// ---- counts ------------------------------------------------------------------------------

void TCustomGridEh::SetColCount(Integer n) {
  if (n == colCount_) return;
  if (n <= 0) n = 1;
  if (fixedColCount_ >= n) SetFixedCols(n - 1);
  const Integer old = colCount_;
  if (contraColCount_ > 0)
    AdjustCellCount(std::min(old, n), n - old, false);
  else
    ChangeCounts(n, rowCount_);
  if (options_ & bgoRowSelect) {
    anchor_.X = n - 1;
    InvalidateGrid();
  }
  RecalcHorzScrollRange();
  UpdateScrollRanges();
}

void TCustomGridEh::SetRowCount(Integer n) {
  if (n == rowCount_) return;
  if (n <= 0) n = 1;
  if (fixedRowCount_ >= n) SetFixedRows(n - 1);
  const Integer old = rowCount_;
  if (contraRowCount_ > 0)
    AdjustCellCount(std::min(old, n), n - old, true);
  else
    ChangeCounts(colCount_, n);
  RecalcVertScrollRange();
  UpdateScrollRanges();
}

void TCustomGridEh::SetFixedCols(Integer n) {
  if (n == fixedColCount_) return;
  if (n < 0) RaiseGridError(kIndexOutOfRange);
  if (n >= colCount_) RaiseGridError("Fixed column count must be less than column count");
  fixedColCount_ = n;
  frozenCols_ = std::min(frozenCols_, n);  // see SetFrozenCols
  RecalcHorzScrollRange();
  UpdateScrollRanges();
  ResetPositions();
  InvalidateGrid();
}

void TCustomGridEh::SetFixedRows(Integer n) {
  if (n == fixedRowCount_) return;
  if (n < 0) RaiseGridError(kIndexOutOfRange);
  if (n >= rowCount_) RaiseGridError("Fixed row count must be less than row count");
  fixedRowCount_ = n;
  frozenRowCount_ = std::min(frozenRowCount_, n);  // see SetFrozenCols
  RecalcVertScrollRange();
  UpdateScrollRanges();
  ResetPositions();
  InvalidateGrid();
}

void TCustomGridEh::SetFrozenCols(Integer n) {
  // Frozen columns are the last fixed ones. More than there are fixed columns would put the
  // first frozen column at a negative index, and keys and clicks, which keep the current
  // cell at or after it, would then try to make a cell outside the grid current and fail.
  n = std::clamp(n, 0, fixedColCount_);
  if (n == frozenCols_) return;
  frozenCols_ = n;
  InvalidateGrid();
}

void TCustomGridEh::SetContraColCount(Integer n) {
  if (n == contraColCount_) return;
  // The new count is checked, not the stored one (which is never negative): a negative
  // count would otherwise reach the extent arrays and the layout.
  if (n < 0) RaiseGridError("FContraColCount can not be negative.");
  ChangeContraSize(n, contraRowCount_);
  RecalcHorzScrollRange();
  UpdateScrollRanges();
}

void TCustomGridEh::SetContraRowCount(Integer n) {
  if (n == contraRowCount_) return;
  if (n < 0) RaiseGridError("FContraRowCount can not be negative.");  // see SetContraColCount
  ChangeContraSize(contraColCount_, n);
  RecalcVertScrollRange();
  UpdateScrollRanges();
}

void TCustomGridEh::ChangeContraSize(Integer contraCols, Integer contraRows) {
  const Integer oldContraCols = contraColCount_;
  const Integer oldContraRows = contraRowCount_;
  contraColCount_ = contraCols;
  contraRowCount_ = contraRows;
  try {
    if (!colWidths_.empty()) UpdateExtents(colWidths_, GetFullColCount(), defaultColWidth_);
    if (!tabStops_.empty()) UpdateExtents(tabStops_, GetFullColCount(), 1);
    if (!rowHeights_.empty()) UpdateExtents(rowHeights_, GetFullRowCount(), defaultRowHeight_);
  } catch (const EInvalidGridOperationEh&) {
    contraColCount_ = oldContraCols;
    contraRowCount_ = oldContraRows;
    if (!colWidths_.empty()) UpdateExtents(colWidths_, GetFullColCount(), defaultColWidth_);
    if (!tabStops_.empty()) UpdateExtents(tabStops_, GetFullColCount(), 1);
    if (!rowHeights_.empty()) UpdateExtents(rowHeights_, GetFullRowCount(), defaultRowHeight_);
  }
  InvalidateGrid();
  UpdateScrollRanges();
}

void TCustomGridEh::ClampCurrentToCounts() {
  const TGridCoord clamped{std::min(currentCell_.X, colCount_ - 1), std::min(currentCell_.Y, rowCount_ - 1)};
  if (clamped != currentCell_) MoveCurrentCell(clamped.X, clamped.Y, true, true);
  // An anchor left beyond the new counts moves like one the user drags: into view, with
  // the selection repainted.
  const TGridCoord anchor{std::min(anchor_.X, colCount_ - 1), std::min(anchor_.Y, rowCount_ - 1)};
  if (anchor != anchor_) MoveAnchorCell(anchor, true);
}

void TCustomGridEh::ChangeCounts(Integer cols, Integer rows) {
  const Integer oldCols = colCount_;
  const Integer oldRows = rowCount_;
  const TGridCoord oldTopLeft = topLeft_;
  const Integer oldHorzRange = horzRange_;
  const Integer oldVertRange = vertRange_;
  TGridMetricsEh oldMetrics;
  ComputeDrawInfo(oldMetrics);
  auto resizeArrays = [this] {
    if (!colWidths_.empty()) UpdateExtents(colWidths_, GetFullColCount(), defaultColWidth_);
    if (!tabStops_.empty()) UpdateExtents(tabStops_, GetFullColCount(), 1);
    if (!rowHeights_.empty()) UpdateExtents(rowHeights_, GetFullRowCount(), defaultRowHeight_);
  };
  try {
    colCount_ = cols;
    rowCount_ = rows;
    if (fixedColCount_ > colCount_) fixedColCount_ = colCount_ - 1;
    if (fixedRowCount_ > rowCount_) fixedRowCount_ = rowCount_ - 1;
    resizeArrays();
    ClampCurrentToCounts();
    TGridMetricsEh metrics;
    ComputeDrawInfo(metrics);
    if (repaintAllOnResize_ || topLeft_ != oldTopLeft) {
      InvalidateGrid();
    } else if (HandleAllocated()) {
      TRect r;
      GetCellRect(std::max(oldMetrics.Horz.LastFullVisibleCell, metrics.Horz.LastFullVisibleCell), 0, r);
      TRect area = IsRightToLeft() ? TRect{0, 0, r.right, GetHeight()} : TRect{r.left, 0, GetWidth(), GetHeight()};
      ::InvalidateRect(GetHandle(), &area, FALSE);
      GetCellRect(0, std::max(oldMetrics.Vert.LastFullVisibleCell, metrics.Vert.LastFullVisibleCell), r);
      area = TRect{0, r.top, GetWidth(), GetHeight()};
      ::InvalidateRect(GetHandle(), &area, FALSE);
    }
    UpdateScrollRanges();
    SizeChangedNotify(oldCols, oldRows);
  } catch (...) {
    colCount_ = oldCols;
    rowCount_ = oldRows;
    horzRange_ = oldHorzRange;
    vertRange_ = oldVertRange;
    try {
      resizeArrays();
    } catch (const EInvalidGridOperationEh&) {
    }
    InvalidateGrid();
    throw;
  }
}

void TCustomGridEh::AdjustCellCount(Integer index, Integer amount, bool rows) {
  Integer& count = rows ? rowCount_ : colCount_;
  TIntegerArray& extents = rows ? rowHeights_ : colWidths_;
  const Integer defaultExtent = rows ? defaultRowHeight_ : defaultColWidth_;
  if (count + amount < index) RaiseGridError("Too many rows or columns deleted");
  const Integer oldCols = colCount_;
  const Integer oldRows = rowCount_;
  Integer distance = amount * defaultExtent;
  if (amount < 0 && !extents.empty()) {
    distance = 0;
    for (Integer i = index; i < index - amount && i < count; ++i) distance -= extents[i + 1];
  }
  if (!extents.empty()) ModifyExtents(extents, index, amount, defaultExtent);
  if (!rows && !tabStops_.empty()) ModifyExtents(tabStops_, index, amount, 1);
  count += amount;
  TGridCoord current = currentCell_;
  Integer& axisCurrent = rows ? current.Y : current.X;
  if (axisCurrent >= index) {
    if (amount < 0 && axisCurrent < index - amount)
      axisCurrent = index;
    else
      axisCurrent += amount;
  }
  axisCurrent = std::clamp(axisCurrent, 0, count - 1);
  // The anchor stays inside too: left beyond a deleted block, the selection would name
  // cells that no longer exist.
  Integer& anchorAxis = rows ? anchor_.Y : anchor_.X;
  anchorAxis = std::clamp(anchorAxis, 0, count - 1);
  if (HandleAllocated()) {
    // Cells from index on slide by the distance; the rest of the band stays. When the
    // changed cells all lie before the first visible one, nothing on screen moves.
    const Integer firstVisible = rows ? topLeft_.Y : topLeft_.X;
    const Integer last = firstVisible >= index + std::abs(amount) ? firstVisible - 1 : count - 1;
    TRect r;
    const TGridCellRect cells = rows ? TGridCellRect{fixedColCount_, index, colCount_ - 1, last}
                                     : TGridCellRect{index, fixedRowCount_, last, rowCount_ - 1};
    CalcCellRangeRect(cells, r, true);
    const Integer dx = rows ? 0 : (IsRightToLeft() ? -distance : distance);
    if (r.right > r.left && r.bottom > r.top)
      ::ScrollWindowEx(GetHandle(), dx, rows ? distance : 0, &r, &r, nullptr, nullptr, SW_INVALIDATE);
    ::UpdateWindow(GetHandle());
    if (contraColCount_ > 0 || contraRowCount_ > 0) InvalidateGrid();
  }
  SizeChangedNotify(oldCols, oldRows);
  if (current != currentCell_ || currentCell_.X >= colCount_ || currentCell_.Y >= rowCount_)
    MoveCurrentCell(current.X, current.Y, true, true);
  UpdateScrollRanges();
}

void TCustomGridEh::MoveColumn(Integer from, Integer to) {
  if (from == to) return;
  if (!colWidths_.empty()) MoveExtent(colWidths_, from, to);
  // A column's Tab stop travels with it whether or not widths were ever set: left behind,
  // it would pass to whichever column now sits at the old index.
  if (!tabStops_.empty()) MoveExtent(tabStops_, from, to);
  currentCell_.X = ShiftIndexForMove(currentCell_.X, from, to);
  anchor_.X = ShiftIndexForMove(anchor_.X, from, to);
  // The open editor's cell travels too, or the refresh below would take the editor as moved
  // and store what is being typed into the column that now sits at the old index.
  if (editorCell_.X >= 0) editorCell_.X = ShiftIndexForMove(editorCell_.X, from, to);
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  InvalidateCellRange(TGridCellRect{std::min(from, to), 0, std::max(from, to), m.Vert.LastFullVisibleCell + 1});
  ColumnMovedNotify(from, to);
  if (!colWidths_.empty()) ColWidthsChangedNotify();
  RefreshEditor();
}

void TCustomGridEh::MoveRow(Integer from, Integer to) {
  if (from == to) return;
  if (!rowHeights_.empty()) MoveExtent(rowHeights_, from, to);
  currentCell_.Y = ShiftIndexForMove(currentCell_.Y, from, to);
  anchor_.Y = ShiftIndexForMove(anchor_.Y, from, to);
  if (editorCell_.Y >= 0) editorCell_.Y = ShiftIndexForMove(editorCell_.Y, from, to);
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  InvalidateCellRange(TGridCellRect{0, std::min(from, to), m.Horz.LastFullVisibleCell + 1, std::max(from, to)});
  RowMovedNotify(from, to);
  if (!rowHeights_.empty()) RowHeightsChangedNotify();
  RefreshEditor();
}

// The removed cell (column or row) goes to the end of the regular band, which the count change then drops:
// moved past the contra cells, it would hand its extent to the last contra cell and the
// first contra cell's extent would be the one dropped.
void TCustomGridEh::RemoveColumn(Integer index) {
  MoveColumn(index, colCount_ - 1);
  SetColCount(colCount_ - 1);
}

void TCustomGridEh::RemoveRow(Integer index) {
  BeginPaintLock();
  try {
    // The current cell steps onto a neighbour before its row leaves. The first row has none
    // above: the next row, which takes its place, becomes current; left on the removed row,
    // the current cell would travel with it to the end of the grid.
    if (index == currentCell_.Y && currentCell_.Y > 0)
      MoveCurrentCell(currentCell_.X, currentCell_.Y - 1, true, false);
    else if (index == currentCell_.Y && index + 1 < rowCount_)
      MoveCurrentCell(currentCell_.X, index + 1, true, false);
    MoveRow(index, rowCount_ - 1);
    SetRowCount(rowCount_ - 1);
  } catch (...) {
    EndPaintLock();
    throw;
  }
  EndPaintLock();
}

// ---- positions ---------------------------------------------------------------------------

void TCustomGridEh::ResetPositions() {
  topLeft_ = TGridCoord{fixedColCount_, fixedRowCount_};
  currentCell_ = topLeft_;
  anchor_ = topLeft_;
  if (options_ & bgoRowSelect) anchor_.X = colCount_ - 1;
  horzCellOffset_ = 0;
  vertCellOffset_ = 0;
}

void TCustomGridEh::MoveCurrentCell(Integer col, Integer row, bool moveAnchor, bool show) {
  if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_) RaiseGridError(kIndexOutOfRange);
  if (!CanSelectCell(col, row)) return;
  const TGridCellRect oldSelection = GetSelection();
  const TGridCoord oldCurrent = currentCell_;
  currentCell_ = TGridCoord{col, row};
  if (!(options_ & bgoAlwaysShowEditor)) CloseEditor();
  if (moveAnchor || !(options_ & bgoRangeSelect)) {
    anchor_ = currentCell_;
    if (options_ & bgoRowSelect) anchor_.X = colCount_ - 1;
  }
  if (options_ & bgoRowSelect) currentCell_.X = std::max(topLeft_.X, fixedColCount_ - frozenCols_);
  if (show) ScrollCellIntoView(currentCell_, !(options_ & bgoRowSelect), true);
  InvalidateSelectionChange(oldSelection);
  InvalidateCell(oldCurrent.X, oldCurrent.Y);
  InvalidateCell(currentCell_.X, currentCell_.Y);
}

void TCustomGridEh::InvalidateSelectionChange(const TGridCellRect& oldSelection) {
  if (!HandleAllocated()) return;
  TRect before, after;
  CalcCellRangeRect(oldSelection, before, true);
  CalcCellRangeRect(GetSelection(), after, true);
  // Only the cells that entered or left the selection change their look.
  HRGN a = CreateRectRgn(before.left, before.top, before.right, before.bottom);
  HRGN b = CreateRectRgn(after.left, after.top, after.right, after.bottom);
  CombineRgn(a, a, b, RGN_XOR);
  ::InvalidateRgn(GetHandle(), a, FALSE);
  DeleteObject(a);
  DeleteObject(b);
}

// ---- layout queries ----------------------------------------------------------------------

TGridAxisLayoutEh TCustomGridEh::AxisLayout(bool horizontal, Integer clientExtent) const {
  TGridAxisLayoutEh layout;
  const TBaseGridOptionsEh lineOptions =
      horizontal ? (bgoFixedVertLine | bgoVertLine) : (bgoFixedHorzLine | bgoHorzLine);
  layout.lineWidth = (options_ & lineOptions) ? lineWidth_ : 0;
  layout.clientExtent = clientExtent;
  if (horizontal) {
    layout.fixedCount = fixedColCount_;
    layout.frozenCount = frozenCols_;
    layout.firstGridCell = topLeft_.X;
    layout.gridCount = colCount_;
    layout.contraCount = contraColCount_;
    layout.cellOffset = horzCellOffset_;
    layout.extent = [this](Integer i) { return GetColWidth(i); };
  } else {
    layout.fixedCount = fixedRowCount_;
    layout.frozenCount = frozenRowCount_;
    layout.firstGridCell = topLeft_.Y;
    layout.gridCount = rowCount_;
    layout.contraCount = contraRowCount_;
    layout.cellOffset = vertCellOffset_;
    layout.extent = [this](Integer i) { return GetRowHeight(i); };
  }
  return layout;
}

void TCustomGridEh::ComputeDrawInfoFor(TGridMetricsEh& metrics, Integer width, Integer height) const {
  metrics.Horz = ComputeAxisMetrics(AxisLayout(true, width));
  metrics.Vert = ComputeAxisMetrics(AxisLayout(false, height));
}

void TCustomGridEh::ComputeDrawInfo(TGridMetricsEh& metrics) const {
  auto* self = const_cast<TCustomGridEh*>(this);
  if (HandleAllocated())
    ComputeDrawInfoFor(metrics, self->GetClientWidth(), self->GetClientHeight());
  else
    ComputeDrawInfoFor(metrics, self->GetWidth(), self->GetHeight());
}

Integer TCustomGridEh::GetVisibleColCount() const {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  return m.Horz.LastFullVisibleCell - m.Horz.FirstGridCell + 1;
}

Integer TCustomGridEh::GetVisibleRowCount() const {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  return m.Vert.LastFullVisibleCell - m.Vert.FirstGridCell + 1;
}

Integer TCustomGridEh::GetGridWidth() const {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  return m.Horz.GridBoundary;
}

Integer TCustomGridEh::GetGridHeight() const {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  return m.Vert.GridBoundary;
}

void TCustomGridEh::CellAtPosWithInfo(Integer x, Integer y, TGridCoord& cell, const TGridMetricsEh& metrics) const {
  cell.X = AxisCellAtPos(metrics.Horz, MirrorX(x, metrics));
  cell.Y = AxisCellAtPos(metrics.Vert, y);
}

TGridCoord TCustomGridEh::HitTestCell(Integer x, Integer y) const {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  TGridCoord cell;
  CellAtPosWithInfo(x, y, cell, m);
  if (cell.X < 0 || cell.Y < 0) return TGridCoord{-1, -1};
  return cell;
}

void TCustomGridEh::CalcCellRangeRect(const TGridCellRect& cells, TRect& rect, bool includeLine) const {
  rect = TRect{0, 0, 0, 0};
  if (cells.Left > cells.Right || cells.Top > cells.Bottom) return;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  if (AxisRangeHidden(m.Horz, cells.Left, cells.Right) || AxisRangeHidden(m.Vert, cells.Top, cells.Bottom)) return;
  TRect r;
  if (!AxisCellSpan(m.Horz, cells.Left, cells.Right, includeLine, r.left, r.right)) return;
  if (!AxisCellSpan(m.Vert, cells.Top, cells.Bottom, includeLine, r.top, r.bottom)) return;
  // Outside Paint the canvas is not mirrored: client rectangles count from the right edge.
  if (IsRightToLeft() && !canvasMirrored_)
    r = TRect{m.Horz.ClientExtent - r.right, r.top, m.Horz.ClientExtent - r.left, r.bottom};
  rect = r;
}

void TCustomGridEh::GetCellRect(Integer col, Integer row, TRect& rect) const {
  CalcCellRangeRect(TGridCellRect{col, row, col, row}, rect, false);
}

void TCustomGridEh::CellRangeRect(Integer left, Integer top, TRect& rect, Integer bottom, Integer right) const {
  CalcCellRangeRect(TGridCellRect{left, top, right, bottom}, rect, false);
}

TGridCoord TCustomGridEh::CalcMaxTopLeft(TGridCoord cell) const {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  return TGridCoord{AxisMaxFirstCell(m.Horz, cell.X), AxisMaxFirstCell(m.Vert, cell.Y)};
}

void TCustomGridEh::CalcMaxTopLeftWithOffset(TGridCoord cell, TGridCoord& topLeft, TGridCoord& offset) const {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  AxisMaxFirstCellWithOffset(m.Horz, cell.X, topLeft.X, offset.X);
  AxisMaxFirstCellWithOffset(m.Vert, cell.Y, topLeft.Y, offset.Y);
}

// ---- invalidation ------------------------------------------------------------------------

void TCustomGridEh::InvalidateCell(Integer col, Integer row) {
  InvalidateCellRange(TGridCellRect{col, row, col, row});
}

void TCustomGridEh::InvalidateCellRange(const TGridCellRect& cells) {
  if (!HandleAllocated()) return;
  TRect r;
  CalcCellRangeRect(cells, r, true);
  if (r.right > r.left && r.bottom > r.top) ::InvalidateRect(GetHandle(), &r, FALSE);
}

void TCustomGridEh::InvalidateColumn(Integer col) {
  if (!HandleAllocated()) return;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  InvalidateCellRange(TGridCellRect{col, 0, col, topLeft_.Y + GetVisibleRowCount()});
  if (contraRowCount_ > 0) InvalidateCellRange(TGridCellRect{col, rowCount_, col, GetFullRowCount() - 1});
}

void TCustomGridEh::InvalidateGrid() {
  if (HandleAllocated()) Invalidate();
}

