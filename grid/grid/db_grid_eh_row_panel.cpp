// The row detail panel under the current record (placing its container, the expander sign,
// record steps that close it first) and row-panel mode's layout of columns on lines.
#include <algorithm>
#include <cmath>

#include "grid/editors/button_faces.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_style.h"
#include "grid/grid/grid_metrics.h"
#include "grid/grid/grid_move_line_eh.h"
#include "grid/grid/grid_resources_eh.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/data/data_set.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/themes.h"

// --- record steps ---

Integer TCustomDBGridEh::MoveByRecords(Integer distance) {
  if (!dataLink_->Active()) return 0;
  if (rowDetailPanel_->GetShown()) {
    rowDetailPanel_->SetShown(false);
    if (rowDetailPanel_->GetShown()) return 0;
  }
  return dataLink_->MoveBy(distance);
}

// --- the detail panel ---

// The current row keeps its own height here too: reset to the default like the others, it
// would lose the open detail panel's room and the panel would cover the rows below it.
void TCustomDBGridEh::UpdateAllRowHeights() {
  if (!HandleAllocated() || !dataLink_->Active()) return;
  const Integer top = TopDataRow();
  for (Integer row = top; row < GetRowCount(); ++row) UpdateRowHeight(row - top);
}

void TCustomDBGridEh::UpdateRowHeight(Integer dataRow) {
  const Integer row = TopDataRow() + dataRow;
  const bool open = rowDetailPanel_->GetActive() && rowDetailPanel_->GetShown();
  // Grid rows are reused by position as the data set scrolls and only the current row follows
  // its record: any other row sized for its record would keep that height under the next one.
  Integer height = GetDefaultRowHeight();
  // The current record's row is as tall as the record asks whether or not its panel is open:
  // closing the panel takes away the panel's height only.
  if (row == GetRow()) height = GetDataRowHeight(dataRow) + (open ? rowDetailPanel_->GetHeight() : 0);
  if (GetRowHeight(row) != height) SetRowHeight(row, height);
}

void TCustomDBGridEh::PlaceDetailControl() {
  if (rowDetailControl_ == nullptr || !HandleAllocated()) return;
  TRowDetailPanelEh* panel = rowDetailPanel_.get();
  const bool designing = (ComponentState() & csDesigning) != 0;
  UpdateAllRowHeights();
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const Integer row = GetRow();
  const bool rowInView = dataLink_->Active() && row >= TopDataRow() && row >= GetTopRow() &&
                         row < GetRowCount() && row <= GetTopRow() + GetVisibleRowCount();
  if (panel->GetActive() && (panel->GetShown() || designing) && rowInView) {
    const Integer col = GetFrozenColsEh() > 0 ? indicatorOffset_ : std::max(GetLeftCol(), indicatorOffset_);
    TRect r;
    GetCellRect(col, row, r);
    r.bottom = r.top + GetDataRowHeight(row - TopDataRow());
    const Integer top = r.bottom;
    const Integer left = r.left + kDetailSignWidthEh;
    const Integer clientWidth = GetClientWidth();
    const Integer clientHeight = GetClientHeight();
    Integer width = 0;
    if (panel->GetWidth() > 0)
      width = left + panel->GetWidth() <= clientWidth ? panel->GetWidth() : clientWidth - left;
    else
      width = m.Horz.GridBoundary - left - GetLineWidth();
    const Integer height = top + panel->GetHeight() <= clientHeight ? panel->GetHeight() : clientHeight - top;
    rowDetailControl_->SetBevel(panel->GetBevelEdges(), panel->GetBevelInner(), panel->GetBevelOuter(),
                                panel->GetBevelKind(), panel->GetBevelWidth());
    rowDetailControl_->SetBorderStyle(panel->GetBorderStyle());
    rowDetailControl_->SetColor(panel->GetColor());
    rowDetailControl_->SetBounds(left, top, std::max<Integer>(width, 0), std::max<Integer>(height, 0));
    rowDetailControl_->SetVisible(true);
  } else {
    rowDetailControl_->SetVisible(false);
    if (designing && !panel->GetActive()) rowDetailControl_->SetBounds(0, 0, 0, 0);
  }
}

void TCustomDBGridEh::DetailPanelShownChanged() {
  PlaceDetailControl();
  if (!HandleAllocated() || !dataLink_->Active()) return;
  const Integer lineWidth = (options_ & dgRowLines) ? GetLineWidth() : 0;
  if (!rowDetailPanel_->GetShown()) {
    // Rows that scrolled out above for the panel come back while the whole of each fits into
    // the room the panel left below the last row.
    TRect last;
    GetCellRect(indicatorOffset_, GetRowCount() - 1, last);
    if (last.bottom <= last.top) return;  // the last row is not on screen: no room below it
    Integer room = GetClientHeight() - last.bottom - lineWidth;
    Integer top = GetTopRow();
    while (top > TopDataRow() && room >= GetRowHeight(top - 1) + lineWidth) {
      room -= GetRowHeight(top - 1) + lineWidth;
      --top;
    }
    if (top != GetTopRow()) {
      SetTopRow(top);
      PlaceDetailControl();
      Invalidate();
    }
    return;
  }
  // Rows above the current one scroll out until the row and its panel fit: records first, so
  // that the rows stay one per buffered record.
  TRect r;
  GetCellRect(indicatorOffset_, GetRow(), r);
  const Integer step = defaultDataRowHeight_ + lineWidth;
  const Integer overflow = r.top + GetDataRowHeight(GetRow() - TopDataRow()) + rowDetailPanel_->GetHeight() -
                           GetClientHeight();
  const Integer active = dataLink_->GetActiveRecord();
  if (overflow > 0 && step > 0 && active > 0) {
    const Integer rows = std::min<Integer>((overflow + step - 1) / step, active);
    // To the last buffered record, on by rows (the window scrolls), then back.
    const Integer toLast = dataLink_->RecordCount() - 1 - active;
    LockUpdate();
    struct Scrolling {
      TCustomDBGridEh* grid;
      ~Scrolling() {
        grid->detailScrolling_ = false;
        grid->UnlockUpdate();
      }
    } scrolling{this};
    detailScrolling_ = true;
    const Integer a = dataLink_->MoveBy(toLast);
    const Integer b = dataLink_->MoveBy(rows);
    dataLink_->MoveBy(-(a + b));
  }
  // At the end of the data no record follows to scroll in: the grid's own top row moves down
  // instead, to the first one that still shows the current row with its panel.
  Integer top = GetTopRow();
  Integer bottom = 0;
  for (;;) {
    GetCellRect(indicatorOffset_, GetRow(), r);
    bottom = r.top + GetDataRowHeight(GetRow() - TopDataRow()) + rowDetailPanel_->GetHeight();
    if (bottom <= GetClientHeight() || top >= GetRow()) break;
    SetTopRow(++top);
  }
  PlaceDetailControl();
  Invalidate();
}

bool TCustomDBGridEh::RowHasDetailPanel() {
  if (!rowDetailPanel_->GetActive()) return false;
  bool hasDetail = true;
  if (OnCheckRowHaveDetailPanel) OnCheckRowHaveDetailPanel(this, hasDetail);
  return hasDetail;
}

bool TCustomDBGridEh::FocusIntoDetailPanel() {
  if (rowDetailControl_ == nullptr || !rowDetailControl_->GetVisible()) return false;
  TWinControl* chosen = rowDetailPanel_->ActiveControl;
  if ((ComponentState() & (csLoading | csDesigning)) || chosen == nullptr || !chosen->CanFocus()) {
    chosen = nullptr;
    std::vector<TWinControl*> order;
    rowDetailControl_->GetTabOrderList(order);
    for (TWinControl* control : order) {
      if (control->CanFocus() && control->GetTabStop()) {
        chosen = control;
        break;
      }
    }
  }
  if (chosen == nullptr) return false;
  chosen->SetFocus();
  return true;
}

void TCustomDBGridEh::GetEditorCellRect(Integer col, Integer row, TRect& rect) {
  TCustomGridEh::GetEditorCellRect(col, row, rect);
  if (rowPanel_ && col >= indicatorOffset_ && panelColumn_ >= 0 && panelColumn_ < columns_->Count()) {
    rect = PanelColumnRect(panelColumn_, rect);
    // The first panel column carries the detail sign at its left, as a data cell does: the
    // editor leaves it uncovered and clickable. Only that column: the others share the grid
    // cell but lie away from the sign, and an editor moved off their left edge would leave
    // part of the column it edits uncovered.
    if (rowDetailPanel_->GetActive() && visibleColumns_.Count() > 0 &&
        visibleColumns_.ColumnAt(0) == columns_->Items(panelColumn_) && rect.right - rect.left > kDetailSignWidthEh) {
      if (UseRightToLeftAlignment())
        rect.right -= kDetailSignWidthEh;
      else
        rect.left += kDetailSignWidthEh;
    }
    return;
  }
  if (!rowDetailPanel_->GetActive()) return;
  // The sign's side: a right-to-left grid draws it on the right, where an editor moved off
  // the left edge would cover it.
  if (col == indicatorOffset_ && rect.right - rect.left > kDetailSignWidthEh) {
    if (UseRightToLeftAlignment())
      rect.right -= kDetailSignWidthEh;
    else
      rect.left += kDetailSignWidthEh;
  }
  if (row == GetRow() && rowDetailPanel_->GetShown() && row >= TopDataRow())
    rect.bottom = rect.top + GetDataRowHeight(row - TopDataRow());
}

Integer TCustomDBGridEh::PaintRowDetailSign(Integer dataRow, const TRect& rect, TGridDrawState state) {
  if (!rowDetailPanel_->GetActive()) return 0;
  TCanvas* canvas = GetCanvas();
  TColor background = GetColor();
  // The painter made this row's record the active one: a record in the row selection is
  // selected although its cells' state does not say so.
  const bool selected = (state & gdSelected) || (dataLink_->Active() && selectedRows_->IsCurrentRowSelected());
  if (selected && style_ != nullptr) {
    TFont font;
    style_->GetDataCellColors(this, indicatorOffset_, &font, background, true, state, 0, dataRow, 0, -1);
  }
  // On a mirrored canvas the logical left is already the right-to-left grid's right side.
  TRect strip = rect;
  if (UseRightToLeftAlignment() && !CanvasMirrored())
    strip.left = strip.right - kDetailSignWidthEh;
  else
    strip.right = strip.left + kDetailSignWidthEh;
  canvas->GetBrush()->SetColor(background);
  canvas->FillRect(strip);
  // The painter makes each row's record the active one, so the current row is the grid's.
  const bool expanded = rowDetailPanel_->GetShown() && dataRow + TopDataRow() == GetRow();
  const bool parity = (defaultDataRowHeight_ % 2 == 1) && (GetTopRow() % 2 == 1);
  DrawTreeElement(canvas, strip, expanded ? 3 : 7, UseRightToLeftAlignment(), 1.0, 1.0, parity);
  return kDetailSignWidthEh;
}

bool TCustomDBGridEh::IsOverRowDetailSign(Integer dataCol, Integer xInCell) {
  // The handler only narrows an active panel to some records: an inactive panel draws no
  // sign, and one opened through an unseen sign would be shown while inactive.
  if (!RowHasDetailPanel() || visibleColumns_.Count() == 0 || dataCol < 0 || dataCol >= columns_->Count()) return false;
  return visibleColumns_.ColumnAt(0) == columns_->Items(dataCol) && xInCell >= 0 && xInCell < kDetailSignWidthEh;
}

bool TCustomDBGridEh::CheckRowDetailSignClick(TMouseButton, TShiftState, Integer x, Integer y) {
  const TGridCoord cell = HitTestCell(x, y);
  if (cell.X < 0 || cell.Y < 0) return false;
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
  if (type.Horz != cahData || type.Vert != cavData) return false;
  TRect r;
  GetCellRect(cell.X, cell.Y, r);
  const Integer xInCell = UseRightToLeftAlignment() ? r.right - 1 - x : x - r.left;
  if (!IsOverRowDetailSign(areaCol, xInCell)) return false;
  rowDetailPanel_->SetShown(!rowDetailPanel_->GetShown());
  return true;
}

// --- row-panel mode ---

void TCustomDBGridEh::SetRowPanel(bool value) {
  if (value == rowPanel_) return;
  rowPanel_ = value;
  if (value && GetColCount() > indicatorOffset_) MoveCurrentCell(indicatorOffset_, GetRow(), true, false);
  RequestLayout();
}

Integer TCustomDBGridEh::GetPanelLineHeight() {
  return FontTextHeight(titleFont_.get(), "Wg") + 4 + (GetFlat() ? 0 : 1);
}

void TCustomDBGridEh::LayoutPanelColumns() {
  std::vector<Integer> extents(1, 0);
  const Integer lineHeight = GetPanelLineHeight();
  const Integer lineWidth = GetLineWidth();
  panelWidth_ = 0;
  panelHeight_ = lineHeight;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* column = columns_->Items(i);
    const size_t line = static_cast<size_t>(column->GetInRowLinePos());
    const size_t span = static_cast<size_t>(column->GetInRowLineHeight());
    if (extents.size() < line + span) extents.resize(line + span, 0);
    Integer x = 0;
    for (size_t l = line; l < line + span; ++l) x = std::max(x, extents[l]);
    const bool visible = column->GetVisible();
    column->PanelLeft = x;
    column->PanelTop = static_cast<Integer>(line) * (lineWidth + lineHeight);
    column->PanelWidth = visible ? column->GetWidth() : 0;
    column->PanelHeight = static_cast<Integer>(span) * (lineWidth + lineHeight) - 1;
    for (size_t l = line; l < line + span; ++l) extents[l] = visible ? x + column->GetWidth() + lineWidth : x;
    if (visible) {
      panelWidth_ = std::max(panelWidth_, x + column->GetWidth());
      panelHeight_ = std::max(panelHeight_, column->PanelTop + column->PanelHeight);
    }
  }
}

void TCustomDBGridEh::ScalePanelColumns(Integer oldTotal, Integer newTotal) {
  // An empty panel (old total 0) has nothing to scale from: the share of a zero total is a
  // division by zero, which would give every column a meaningless width.
  if (oldTotal <= 0) return LayoutPanelColumns();
  const Integer lineWidth = GetLineWidth();
  auto round = [](double v) { return static_cast<Integer>(std::lround(v)); };
  columns_->BeginUpdate();
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* column = columns_->Items(i);
    const double left = column->PanelLeft;
    const Integer width = round((column->GetWidth() + left + lineWidth) / oldTotal * newTotal) -
                          round(newTotal * left / oldTotal) - lineWidth;
    column->SetWidth(width);
  }
  columns_->EndUpdate();
  LayoutPanelColumns();
}

void TCustomDBGridEh::OrderColumnsByPanel() {
  if (!rowPanel_) return;
  std::vector<TColumnEh*> order;
  for (Integer i = 0; i < columns_->Count(); ++i) order.push_back(columns_->Items(i));
  std::stable_sort(order.begin(), order.end(), [](TColumnEh* a, TColumnEh* b) {
    if (a->PanelLeft != b->PanelLeft) return a->PanelLeft < b->PanelLeft;
    if (a->PanelTop != b->PanelTop) return a->PanelTop < b->PanelTop;
    return !a->GetVisible() && b->GetVisible();
  });
  columns_->BeginUpdate();
  for (size_t i = 0; i < order.size(); ++i) order[i]->SetIndex(static_cast<Integer>(i));
  columns_->EndUpdate();
}

void TCustomDBGridEh::SetPanelColumn(Integer index) {
  if (index == panelColumn_) return;
  if (index >= 0 && index < columns_->Count() && HandleAllocated()) {
    TColumnEh* column = columns_->Items(index);
    TRect cell;
    GetCellRect(indicatorOffset_, GetRow(), cell);
    const Integer visibleWidth = GetClientWidth() - cell.left;
    const Integer offset = GetHorzCellOffset();
    const Integer right = column->PanelLeft + column->PanelWidth + GetLineWidth();
    if (right > offset + visibleWidth) {
      const Integer target = column->PanelWidth > visibleWidth ? column->PanelLeft : right - visibleWidth;
      ShiftTopLeftPixels(target - offset, 0);
    } else if (column->PanelLeft < offset) {
      ShiftTopLeftPixels(column->PanelLeft - offset, 0);
    }
  }
  // The editor stays on the same grid cell while the panel's column changes: it is closed
  // on the old column and filled anew for the new one. What was typed is posted to the old
  // column first: left pending, it would be posted to the new one.
  if (dataLink_->Active() && !(ComponentState() & csLoading)) dataLink_->UpdateRecord();
  HideEditor();
  panelColumn_ = index;
  RefreshEditor();
  InvalidateRowOf(GetRow());
  // The current column's title is drawn darker with themes.
  if (ThemesActive() && (options_ & dgTitles)) InvalidateRowOf(0);
}

TColumnEh* TCustomDBGridEh::PanelColumnAt(TPoint point) {
  // A panel wider than the grid is drawn scrolled by the pixel offset: the column at a point
  // of the cell is the one drawn there.
  point.x += GetHorzCellOffset();
  const Integer dx = (options_ & dgColLines) ? GetLineWidth() : 0;
  const Integer dy = (options_ & dgRowLines) ? GetLineWidth() : 0;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* column = columns_->Items(i);
    if (point.x >= column->PanelLeft && point.x < column->PanelLeft + column->PanelWidth + dx &&
        point.y >= column->PanelTop && point.y < column->PanelTop + column->PanelHeight + dy)
      return column;
  }
  return nullptr;
}

// --- the edit button and the find dialog ---

void TCustomDBGridEh::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
}

void TCustomDBGridEh::OpenFindDialog(const AnsiString& text) {
  if (center_ != nullptr)
    center_->ShowFindDialog(this, text, FindDialogDefault(), AnsiString());
  else if (ShowFindDialogProc)
    ShowFindDialogProc(this, text, FindDialogDefault(), AnsiString(), false);
}

bool TCustomDBGridEh::FindShortCutKey(Word key, TShiftState shift, const AnsiString& text, bool fromGrid) {
  const TShortCut shortCut = ShortCut(key, shift & (ssShift | ssCtrl | ssAlt));
  if (shortCut == IncSearchShortCut && (optionsEh_ & dghIncSearch)) {
    if (incSearchActive_ && (optionsEh_ & dghDialogFind) && FindDialogShortCut == IncSearchShortCut) {
      // The dialog opens on its own text: the search typed so far is a prefix, not what to find.
      EndIncSearch();
      OpenFindDialog(text);
    } else if (incSearchActive_ && !fromGrid) {
      IncSearchStep(AnsiString(), incSearchTimeout_, 1);
    } else {
      // In the grid the shortcut (re)starts the search from the first record, and a search
      // started by typing then keeps its text without a time-out.
      IncSearchStep(AnsiString(), -1, 2);
    }
    return true;
  }
  if (shortCut == FindDialogShortCut && (optionsEh_ & dghDialogFind)) {
    OpenFindDialog(text);
    return true;
  }
  return false;
}

// --- row-panel geometry and painting ---

void TCustomDBGridEh::ApplyRowPanelGeometry() {
  LayoutPanelColumns();
  if (indicatorOffset_ < GetColCount() && GetColWidth(indicatorOffset_) != panelWidth_)
    SetColWidth(indicatorOffset_, panelWidth_);
  if (indicatorOffset_ > 0 && GetColWidth(0) != indicatorWidth_) SetColWidth(0, indicatorWidth_);
}

void TCustomDBGridEh::ApplyRowPanelHeights() {
  LayoutPanelColumns();
  defaultDataRowHeight_ = std::max<Integer>(panelHeight_, 1);
  if (options_ & dgTitles) titleRowHeight_ = defaultDataRowHeight_;
}

TRect TCustomDBGridEh::PanelColumnRect(Integer index, const TRect& cell) const {
  TColumnEh* column = columns_->Items(index);
  const Integer left = cell.left + column->PanelLeft;
  const Integer top = cell.top + column->PanelTop;
  return TRect{left, top, left + column->PanelWidth, top + column->PanelHeight};
}

namespace {

// The lines closing a panel column on its right and at its bottom, inside the cell.
void PanelColumnLines(TCanvas* canvas, const TRect& r, const TRect& cell, TColor color) {
  canvas->GetPen()->SetColor(color);
  if (r.bottom < cell.bottom) {
    canvas->MoveTo(r.left, r.bottom);
    canvas->LineTo(r.right + 1, r.bottom);
  }
  if (r.right < cell.right) {
    canvas->MoveTo(r.right, r.top);
    canvas->LineTo(r.right, r.bottom + 1);
  }
}

}  // namespace

void TCustomDBGridEh::PaintPanelTitleCell(Integer col, Integer row, Integer areaRow, const TRect& rect,
                                          TGridDrawState state, TCellAreaTypeEh type) {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(columnDefValues_->GetTitle()->GetColor());
  canvas->FillRect(rect);
  for (Integer i = 0; i < columns_->Count(); ++i) {
    if (!columns_->Items(i)->GetVisible()) continue;
    const TRect r = PanelColumnRect(i, rect);
    PanelColumnLines(canvas, r, rect, GetGridLineColors()->GetFixedLineColor());
    PaintTitleCell(col, row, i, areaRow, r, state, type);
  }
}

void TCustomDBGridEh::PaintPanelDataCell(Integer col, Integer row, Integer areaRow, const TRect& rect,
                                         TGridDrawState state, TCellAreaTypeEh type) {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(rect);
  const bool current = dataLink_->Active() && areaRow == dataLink_->GetActiveRecord();
  const bool oneLine = panelHeight_ <= GetPanelLineHeight();
  const TColor dataLine = GetGridLineColors()->GetDataLineColor();
  const TColor line = current || oneLine ? dataLine : MixColors(dataLine, clWindow, 66);
  const TGridCoord hot = GetHotCell();
  for (Integer i = 0; i < columns_->Count(); ++i) {
    if (!columns_->Items(i)->GetVisible()) continue;
    const TRect r = PanelColumnRect(i, rect);
    PanelColumnLines(canvas, r, rect, line);
    TGridDrawState own = state & ~(gdSelected | gdFocused | gdHotTrack);
    if (current && (i == panelColumn_ || (options_ & dgRowSelect)) && Focused()) own |= gdFocused;
    if (current && i == panelColumn_) own |= gdSelected;
    if (hot.Y == row && hot.X == i + indicatorOffset_) own |= gdHotTrack;
    PaintDataCell(col, row, i, areaRow, r, own, type);
  }
}

void TCustomDBGridEh::PaintPanelFooterCell(Integer col, Integer row, Integer areaRow, const TRect& rect,
                                           TGridDrawState state, TCellAreaTypeEh type) {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(GetColor());
  canvas->FillRect(rect);
  for (Integer i = 0; i < columns_->Count(); ++i) {
    if (!columns_->Items(i)->GetVisible()) continue;
    const TRect r = PanelColumnRect(i, rect);
    PanelColumnLines(canvas, r, rect, GetGridLineColors()->GetDataLineColor());
    PaintFooterCell(col, row, i, areaRow, r, state, type);
  }
}

void TCustomDBGridEh::PanelCellPress(Integer x, Integer y, const TRect& cell) {
  TColumnEh* column = PanelColumnAt(TPoint{x - cell.left, y - cell.top});
  if (column != nullptr) SetPanelColumn(column->GetIndex());
}

// --- row-panel sizing ---

void TCustomDBGridEh::PanelColumnSized(Integer index, Integer dx, TShiftState shift) {
  if (index < 0 || index >= columns_->Count()) return;
  TColumnEh* sized = columns_->Items(index);
  const Integer oldRight = sized->PanelLeft + sized->PanelWidth;
  Integer width = sized->GetWidth() + dx;
  if (!(shift & ssCtrl)) {
    // An edge that ends near another column's edge takes that edge.
    for (Integer i = 0; i < columns_->Count(); ++i) {
      TColumnEh* other = columns_->Items(i);
      if (other == sized || !other->GetVisible()) continue;
      const Integer edge = other->PanelLeft + other->PanelWidth;
      if (std::abs(edge - (sized->PanelLeft + width)) < 4) {
        width = edge - sized->PanelLeft;
        break;
      }
    }
  }
  if (width <= 1) return;
  const Integer change = width - sized->GetWidth();
  columns_->BeginUpdate();
  if (!(shift & ssShift)) {
    for (Integer i = 0; i < columns_->Count(); ++i) {
      TColumnEh* other = columns_->Items(i);
      if (other == sized || !other->GetVisible() || other->PanelLeft + other->PanelWidth != oldRight) continue;
      if (other->GetWidth() + change > 1) other->SetWidth(other->GetWidth() + change);
    }
  }
  sized->SetWidth(width);
  columns_->EndUpdate();
  LayoutPanelColumns();
  NotifyDesignerModified();
}

void TCustomDBGridEh::PanelLineSized(Integer index, Integer dy, TShiftState shift) {
  if (index < 0 || index >= columns_->Count()) return;
  const Integer lineHeight = GetPanelLineHeight();
  if (lineHeight <= 0) return;  // nothing to count lines by
  TColumnEh* sized = columns_->Items(index);
  const Integer span = sized->GetInRowLineHeight();
  const Integer lines = static_cast<Integer>(std::lround(static_cast<double>(lineHeight * span + dy) / lineHeight));
  if (lines <= 0) return;
  const Integer bottomLine = sized->GetInRowLinePos() + span - 1;
  columns_->BeginUpdate();
  if (!(shift & ssShift)) {
    for (Integer i = 0; i < columns_->Count(); ++i) {
      TColumnEh* other = columns_->Items(i);
      if (other == sized || other->GetInRowLinePos() + other->GetInRowLineHeight() - 1 != bottomLine) continue;
      const Integer grown = other->GetInRowLineHeight() + lines - span;
      if (grown > 0) other->SetInRowLineHeight(grown);
    }
  }
  sized->SetInRowLineHeight(lines);
  columns_->EndUpdate();
  LayoutPanelColumns();
  NotifyDesignerModified();
}

// --- moving a column inside the panel ---

void TCustomDBGridEh::BeginPanelColumnMove() {
  const Integer pressed = pressedPanelTitle_;
  EndMouseTracking();
  if (pressed < 0 || pressed >= columns_->Count() || !HandleAllocated()) return;
  pressedPanelTitle_ = pressed;
  panelMoving_ = true;
  // The grid is moving a column: no editor shows meanwhile and Esc cancels the move.
  SetGridState(grsColMoving);
  panelMoveTarget_ = pressed;
  TColumnEh* moved = columns_->Items(pressed);
  panelMoveLine_ = moved->GetInRowLinePos();
  // The box keeps the place under the mouse that the press had on the column's title.
  const TRect cell = DrawnPanelCell();
  panelDragOffset_ = TPoint{mouseDownPoint_.x - (cell.left + moved->PanelLeft),
                            mouseDownPoint_.y - (cell.top + moved->PanelTop)};
  SetCapture(GetHandle());
  GetDragBox()->ShowAt(this, TPoint{mouseDownPoint_.x - panelDragOffset_.x, mouseDownPoint_.y - panelDragOffset_.y},
                       std::max<Integer>(moved->PanelWidth, 1), std::max<Integer>(moved->PanelHeight, 1));
  DrawPanelDropMark();
}

void TCustomDBGridEh::TrackPanelColumnMove(Integer x, Integer y) {
  if (!panelMoving_) return;
  TGridDragBoxEh* box = GetDragBox();
  const TPoint boxAt{x - panelDragOffset_.x, y - panelDragOffset_.y};
  box->MoveTo(this, boxAt);
  // A box out past a side with the mouse beyond the grid's edge scrolls the panel half a
  // step that way, again on every tick of the drag timer.
  Integer side = 0;
  if (boxAt.x < 0 && x < 0) side = -1;
  if (boxAt.x + box->GetWidth() > GetClientWidth() && x >= GetClientWidth()) side = 1;
  if (side != 0) {
    ScrollByPixels(side * std::max<Integer>(GetHorzScrollStep() / 2, 1), 0);
    ::SetTimer(GetHandle(), 1, 60, nullptr);
  } else {
    ::KillTimer(GetHandle(), 1);
  }
  const TRect cell = DrawnPanelCell();
  const Integer step = GetPanelLineHeight() + GetLineWidth();
  Integer lines = 1;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* c = columns_->Items(i);
    if (c->GetVisible()) lines = std::max(lines, c->GetInRowLinePos() + c->GetInRowLineHeight());
  }
  const Integer line = step > 0 ? std::clamp<Integer>((y - cell.top) / step, 0, lines - 1) : 0;
  Integer target = -1;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* c = columns_->Items(i);
    const bool onLine = c->GetInRowLinePos() <= line && line < c->GetInRowLinePos() + c->GetInRowLineHeight();
    if (!c->GetVisible() || !onLine || cell.left + c->PanelLeft > x) continue;
    if (target < 0 || c->PanelLeft > columns_->Items(target)->PanelLeft) target = i;
  }
  if (target == panelMoveTarget_ && line == panelMoveLine_ && side == 0) return;
  panelMoveTarget_ = target;
  panelMoveLine_ = line;
  DrawPanelDropMark();
}

// The title cell where the panel is drawn: a panel wider than the grid is drawn scrolled
// by the pixel offset, and the mouse meets its columns there.
TRect TCustomDBGridEh::DrawnPanelCell() {
  TRect cell;
  GetCellRect(indicatorOffset_, 0, cell);
  OffsetRect(&cell, -GetHorzCellOffset(), 0);
  return cell;
}

void TCustomDBGridEh::DrawPanelDropMark() {
  const TRect cell = DrawnPanelCell();
  const Integer step = GetPanelLineHeight() + GetLineWidth();
  Integer x = cell.left;
  if (panelMoveTarget_ >= 0 && panelMoveTarget_ < columns_->Count()) {
    TColumnEh* c = columns_->Items(panelMoveTarget_);
    x = cell.left + c->PanelLeft + c->PanelWidth;
  }
  const TPoint at{x, cell.top + panelMoveLine_ * step};
  TGridMoveLineEh* mark = GetMoveLine();
  if (mark->IsShown() && mark->GetVertical())
    mark->MoveTo(this, at);
  else
    mark->ShowLine(this, at, step, true);
}

void TCustomDBGridEh::EndPanelColumnMove(bool apply) {
  if (!panelMoving_) return;
  panelMoving_ = false;
  if (GetGridState() == grsColMoving) SetGridState(grsNormal);
  HideMoveLine();
  GetDragBox()->SetVisible(false);
  if (HandleAllocated()) ::KillTimer(GetHandle(), 1);
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  const Integer pressed = pressedPanelTitle_;
  pressedPanelTitle_ = -1;
  if (!apply || pressed < 0 || pressed >= columns_->Count()) return;
  // Dropped beside itself (also on another of its own lines): the column stays where it is.
  if (panelMoveTarget_ == pressed) return;
  TColumnEh* moved = columns_->Items(pressed);
  // After the last column of the mark's line ending at or before the target's right edge
  // (first without one). Columns of other lines do not count: one ending further left
  // there may stand later in the collection, and the column would land after it, away from
  // the mark. Moving an item to an index takes it out first: a column from before that
  // place lands on the place's own index, one from after it on the next, so the column
  // always ends up right of the mark the user dropped it on.
  Integer index = 0;
  if (panelMoveTarget_ >= 0) {
    TColumnEh* target = columns_->Items(panelMoveTarget_);
    const Integer right = target->PanelLeft + target->PanelWidth;
    Integer last = panelMoveTarget_;
    for (Integer i = 0; i < columns_->Count(); ++i) {
      TColumnEh* c = columns_->Items(i);
      const bool onLine =
          c->GetInRowLinePos() <= panelMoveLine_ && panelMoveLine_ < c->GetInRowLinePos() + c->GetInRowLineHeight();
      if (c != moved && c->GetVisible() && onLine && c->PanelLeft + c->PanelWidth <= right) last = std::max(last, i);
    }
    index = pressed < last ? last : last + 1;
  }
  columns_->BeginUpdate();
  moved->SetInRowLinePos(panelMoveLine_);
  moved->SetIndex(std::clamp<Integer>(index, 0, columns_->Count() - 1));
  columns_->EndUpdate();
  LayoutPanelColumns();
  Invalidate();
}
