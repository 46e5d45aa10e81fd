// In row-panel mode the title cell holds every column's title on its lines: their right
// and bottom edges are sizing zones, and the size applies to the column inside the panel,
// not to the grid's single data column.
#include "grid/grid/db_grid_eh.h"

#include "grid/grid/grid_metrics.h"
#include "platform/ui/window/input.h"

namespace {

// How far from a panel column's edge its sizing zone reaches, either side.
constexpr Integer kPanelSizingZone = 3;

}  // namespace

TGridStateEh TCustomDBGridEh::PanelSizingAt(Integer x, Integer y, Integer& offset, Integer& pos, Integer& index) {
  if (!rowPanel_) return grsNormal;
  const TBaseGridOptionsEh options = TCustomGridEh::GetOptions();
  const bool cols = (options & bgoColSizing) != 0;
  const bool rows = (options & bgoRowSizing) != 0;
  if (!cols && !rows) return grsNormal;
  const TGridCoord cell = HitTestCell(x, y);
  if (cell.X < 0 || cell.Y < 0) return grsNormal;
  Integer areaCol = 0, areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
  if (type.Horz != cahData || type.Vert != cavTitle) return grsNormal;
  TRect cellRect;
  GetCellRect(cell.X, cell.Y, cellRect);
  for (Integer i = 0; i < columns_->Count(); ++i) {
    if (!columns_->Items(i)->GetVisible()) continue;
    const TRect r = PanelColumnRect(i, cellRect);
    if (cols && std::abs(x - r.right) <= kPanelSizingZone && y >= r.top && y < r.bottom) {
      pos = r.right;
      offset = r.right - x;
      index = i;
      return grsColSizing;
    }
    if (rows && x >= r.left && x < r.right && std::abs(y - r.bottom) <= kPanelSizingZone) {
      pos = r.bottom;
      offset = r.bottom - y;
      index = i;
      return grsRowSizing;
    }
  }
  return grsNormal;
}

void TCustomDBGridEh::DetectSizingState(Integer x, Integer y, const TGridMetricsEh& m, Integer& offset, Integer& pos,
                                        Integer& index, TGridStateEh& state) {
  if (rowPanel_) {
    Integer o = 0, p = 0, i = -1;
    state = PanelSizingAt(x, y, o, p, i);
    if (state != grsNormal) {
      offset = o;
      pos = p;
      index = i;
      return;
    }
  }
  TCustomGridEh::DetectSizingState(x, y, m, offset, pos, index, state);
}

void TCustomDBGridEh::WidenPanelColumn(Integer index) {
  if (index < 0 || index >= columns_->Count()) return;
  TColumnEh* sized = columns_->Items(index);
  const Integer right = sized->PanelLeft + sized->PanelWidth;
  const Integer first = sized->GetInRowLinePos();
  const Integer last = first + sized->GetInRowLineHeight() - 1;
  // Where the next column on any of its lines begins; the panel's edge when none follows.
  Integer next = panelWidth_ + GetLineWidth();
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* other = columns_->Items(i);
    if (other == sized || !other->GetVisible() || other->PanelLeft < right) continue;
    const Integer otherFirst = other->GetInRowLinePos();
    const Integer otherLast = otherFirst + other->GetInRowLineHeight() - 1;
    if (otherLast < first || otherFirst > last) continue;
    next = std::min(next, other->PanelLeft);
  }
  const Integer width = next - GetLineWidth() - sized->PanelLeft;
  if (width <= sized->GetWidth()) return;
  sized->SetWidth(width);
  LayoutPanelColumns();
  NotifyDesignerModified();
}

bool TCustomDBGridEh::EndPanelSizing(TShiftState shift, Integer x, Integer y) {
  if (!rowPanel_) return false;
  const TGridStateEh current = GetGridState();
  if (current != grsColSizing && current != grsRowSizing) return false;
  Integer index = -1;
  const TGridStateEh state = TakeOverSizing(index);
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  if (state == grsColSizing)
    PanelColumnSized(index, x - mouseDownPoint_.x, shift);
  else
    PanelLineSized(index, y - mouseDownPoint_.y, shift);
  Invalidate();
  return true;
}

Integer TCustomDBGridEh::EditButtonAt(Integer col, Integer row, Integer x, Integer y) {
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(col, row, areaCol, areaRow);
  if (type.Horz != cahData || type.Vert != cavData || areaCol < 0 || areaCol >= columns_->Count()) return -1;
  TColumnEh* column = columns_->Items(areaCol);
  if (!ShowsEditButtons(column, col, row)) return -1;
  TRect cell;
  GetCellRect(col, row, cell);
  Integer right = cell.right - column->EditButtonsWidth();
  if (x < right || x >= cell.right || y < cell.top || y >= cell.top + editButtonHeight_) return -1;
  // The flat separator is drawn only on an unthemed grid: counted under themes too, the hit
  // areas would lie a pixel per button off the buttons drawn.
  const Integer flatExtra = GetFlat() && !ThemesActive() ? 1 : 0;
  if (ColumnButtonKind(column) != cbsNone) {
    right += editButtonWidth_ + flatExtra;
    if (x < right) return 0;
  }
  TEditButtonsEh* buttons = column->GetEditButtons();
  for (Integer i = 0, n = 0; i < buttons->Count(); ++i) {
    TEditButtonEh* button = buttons->Items(i);
    if (!button->GetVisible()) continue;
    ++n;
    // A button of its own width takes the flat separator once, as the painter draws it and
    // the column's button area counts it: twice, the hit areas would drift off the buttons.
    right += (button->GetWidth() < 1 ? editButtonWidth_ : button->GetWidth()) + flatExtra;
    if (x < right) return n;
  }
  return -1;
}

void TCustomDBGridEh::TrackHotCell(Integer x, Integer y) {
  if (!rowPanel_ || (ComponentState() & csDesigning)) {
    const TGridCoord old = GetHotCell();
    TCustomGridEh::TrackHotCell(x, y);
    const TGridCoord hot = GetHotCell();
    // Within one cell the mouse can pass from one edit button to the next: that cell is
    // repainted so that the button under the mouse is the one lit.
    const Integer button = hot != old || hot.X < indicatorOffset_ ? -1 : EditButtonAt(hot.X, hot.Y, x, y);
    if (button != hotEditButton_ && hot == old && hot.X >= 0 && hot.Y >= 0) InvalidateCell(hot.X, hot.Y);
    hotEditButton_ = button;
    // A highlighted hot row is drawn in all its cells, so a change of row (or between the
    // indicator and the data) repaints both rows, not just the two cells.
    const bool rowLook = (optionsEh_ & dghRowHighlight) || (options_ & dgRowSelect);
    const bool sideChanged = (old.X < indicatorOffset_) != (hot.X < indicatorOffset_);
    if ((optionsEh_ & dghHotTrack) && rowLook && (old.Y != hot.Y || sideChanged)) {
      if (old.Y >= 0) InvalidateRowOf(old.Y);
      if (hot.Y >= 0) InvalidateRowOf(hot.Y);
    }
    return;
  }
  // The hot cell's column is the panel column under the mouse (as a grid column), so that
  // the panel painter can light that column alone.
  TGridCoord hot{-1, -1};
  const TGridCoord cell = HitTestCell(x, y);
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = cell.X >= 0 && cell.Y >= 0 ? GetCellType(cell.X, cell.Y, areaCol, areaRow)
                                                          : TCellAreaTypeEh{};
  const bool dataCell = cell.X >= 0 && cell.Y >= 0 && type.Vert == cavData && type.Horz == cahData;
  // Titles, the filter row and footers are tracked as whole cells.
  if (!dataCell) return TCustomGridEh::TrackHotCell(x, y);
  if (CanHotTrackCell(cell.X, cell.Y)) {
    TRect r;
    GetCellRect(cell.X, cell.Y, r);
    TColumnEh* under = PanelColumnAt(TPoint{x - r.left, y - r.top});
    hot = TGridCoord{under != nullptr ? under->GetIndex() + indicatorOffset_ : -1, cell.Y};
  }
  const TGridCoord old = GetHotCell();
  if (hot == old) return;
  SetHotCell(hot);
  if (old.Y >= 0) InvalidateRowOf(old.Y);
  if (hot.Y >= 0) InvalidateRowOf(hot.Y);
}
