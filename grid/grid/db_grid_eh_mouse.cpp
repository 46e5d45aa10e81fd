// The grid's mouse: presses that move the record and the column, title buttons that drive
// sort marking, row selection by clicks and drags, check-box clicks and the click events.
#include "grid/grid/db_grid_eh.h"

#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/inplace_edit.h"
#include "platform/data/data_set.h"
#include "platform/ui/window/input.h"

namespace {

bool TogglesOnClick(TColumnEh* column) {
  const TColumnValueKindEh kind = column->GetValueKind();
  return kind == cvkImageList || kind == cvkCheckboxes;
}

}  // namespace

void TCustomDBGridEh::SortMarkingChanged() {
  if (!(optionsEh_ & dghAutoSortMarking)) return;
  if (OnSortMarkingChanged)
    OnSortMarkingChanged(this);
  else if (center_ != nullptr)
    center_->ApplySorting(this);
}

void TCustomDBGridEh::TitleBtnClick(Integer acol, TColumnEh* column) {
  if (OnTitleBtnClick) OnTitleBtnClick(this, acol, column);
}

bool TCustomDBGridEh::OverPressedTitle(Integer x, Integer y) {
  if (pressedTitleCol_ < 0 || x < 0 || y < 0 || x >= GetClientWidth() || y >= GetClientHeight()) return false;
  const TGridCoord cell = HitTestCell(x, y);
  return cell.Y == 0 && cell.X == pressedTitleCol_;
}

void TCustomDBGridEh::EndMouseTracking() {
  if (pressedTitleCol_ >= 0) InvalidateTitle();
  pressedTitleCol_ = -1;
  titlePressedLook_ = false;
  rowTracking_ = false;
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
}

void TCustomDBGridEh::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft) {
    clickedCheckCell_ = TGridCoord{-1, -1};
    pressedTitleCol_ = -1;
    mouseDownPoint_ = TPoint{x, y};
  }
  if (!TryFocus()) return;
  const TGridCoord cell = HitTestCell(x, y);
  if (cell.X < 0 || cell.Y < 0) return TCustomGridEh::MouseDown(button, shift, x, y);
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
  const bool dataColumn = type.Horz == cahData && areaCol < columns_->Count();
  TColumnEh* column = dataColumn ? columns_->Items(areaCol) : nullptr;

  if ((shift & ssDouble) && button == mbLeft) {
    if (IsSizingPointAt(x, y)) {
      if (optionsEh_ & dghDblClickOptimizeColWidth) {
        // The border at x belongs to the column whose right edge is nearest.
        const TGridCoord left = HitTestCell(x - 3, y);
        const Integer index = DataColumnOf(left.X);
        if (index >= 0 && index < columns_->Count()) OptimizeColumnAt(columns_->Items(index));
        return TControl::MouseDown(button, shift, x, y);
      }
    } else if (column != nullptr && type.Vert == cavData && TogglesOnClick(column) && column->GetDblClickNextVal()) {
      column->StepValue((shift & ssShift) ? -1.0L : 1.0L);
    }
    DblClick();
    return TControl::MouseDown(button, shift, x, y);
  }
  if (IsSizingPointAt(x, y)) {
    if (dataLink_->Active()) dataLink_->UpdateRecord();
    return TCustomGridEh::MouseDown(button, shift, x, y);
  }
  if (type.Vert == cavTitle && type.Horz == cahIndicator && button == mbLeft && center_ != nullptr &&
      !(ComponentState() & csDesigning)) {
    center_->IndicatorTitleMouseDown(this, cell, button, shift, x, y);
    return TControl::MouseDown(button, shift, x, y);
  }
  if ((type.Vert == cavTitle || type.Vert == cavFilter) && column != nullptr && button == mbLeft &&
      !(ComponentState() & csDesigning)) {
    bool enabled = column->GetTitle()->GetTitleButton();
    if (OnCheckButton) OnCheckButton(this, areaCol, column, enabled);
    if (enabled && type.Vert == cavTitle) {
      SetCapture(GetHandle());
      pressedTitleCol_ = cell.X;
      titlePressedLook_ = true;
      InvalidateTitle();
      return;
    }
  }
  if (type.Vert == cavTitle || type.Vert == cavFilter) {
    if (dataLink_->Active()) dataLink_->UpdateRecord();
    return TCustomGridEh::MouseDown(button, shift, x, y);
  }
  if (type.Vert == cavFooter || !dataLink_->Active()) return TControl::MouseDown(button, shift, x, y);
  if (areaRow >= dataLink_->RecordCount()) return TControl::MouseDown(button, shift, x, y);

  LockUpdate();
  struct Unlock {
    TCustomDBGridEh* grid;
    ~Unlock() { grid->UnlockUpdate(); }
  } unlock{this};
  dataLink_->UpdateRecord();
  HideEditor();
  const TGridCoord oldCell = GetCurrentCell();
  const bool multi = (options_ & dgMultiSelect) != 0;
  const bool indicator = type.Horz == cahIndicator;
  const bool rowMode = (options_ & dgRowSelect) || indicator;
  const bool rowsAllowed = IsSelectionTypeAllowed(gstRecordBookmarks);
  if ((shift & ssShift) && multi && rowMode && rowsAllowed) {
    selectToggle_ = true;
    MoveWithSelection(true, cell.Y - GetRow());
  } else {
    StepRecords(cell.Y - GetRow());
    if (rowsAllowed && rowMode && button == mbLeft) {
      if ((shift & ssCtrl) || !(optionsEh_ & dghClearSelection)) {
        selectedRows_->SelectCurrentRow(!selectedRows_->IsCurrentRowSelected());
      } else {
        ClearSelection();
        selectedRows_->SelectCurrentRow(true);
      }
      selectToggle_ = selectedRows_->IsCurrentRowSelected();
      rowTracking_ = true;
    } else if (!(shift & (ssCtrl | ssShift)) && (optionsEh_ & dghClearSelection) && button == mbLeft) {
      ClearSelection();
    }
  }
  if (column != nullptr) MoveToColumn(areaCol, 0, false);
  if (button == mbLeft && column != nullptr) {
    if ((options_ & dgAlwaysShowEditor) || GetCurrentCell() == oldCell) SetEditorMode(true);
    if (TogglesOnClick(column)) clickedCheckCell_ = cell;
  }
  TControl::MouseDown(button, shift, x, y);
}

void TCustomDBGridEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (pressedTitleCol_ >= 0) {
    const bool look = OverPressedTitle(x, y);
    if (look != titlePressedLook_) {
      titlePressedLook_ = look;
      InvalidateTitle();
    }
    if ((optionsEh_ & dghColumnMove) && std::abs(x - mouseDownPoint_.x) > 3) {
      // The press becomes a column move of the base grid from where it began.
      EndMouseTracking();
      TCustomGridEh::MouseDown(mbLeft, shift | ssLeft, mouseDownPoint_.x, mouseDownPoint_.y);
    }
    return;
  }
  if (rowTracking_ && (shift & ssLeft) && dataLink_->Active()) {
    const TGridCoord cell = HitTestCell(x, y);
    if (cell.Y >= TopDataRow() && cell.Y < GetRowCount() && cell.Y != GetRow())
      MoveWithSelection(true, cell.Y - GetRow());
    return;
  }
  TCustomGridEh::MouseMove(shift, x, y);
}

void TCustomDBGridEh::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (ReleaseIndicatorTitle()) return TControl::MouseUp(button, shift, x, y);
  if (pressedTitleCol_ >= 0) {
    const bool counts = OverPressedTitle(x, y);
    const Integer index = DataColumnOf(pressedTitleCol_);
    EndMouseTracking();
    if (counts && index >= 0 && index < columns_->Count()) {
      TColumnEh* column = columns_->Items(index);
      TitleBtnClick(index, column);
      const bool ctrl = (shift & ssCtrl) != 0;
      ctrlSorting_ = ctrl;
      if (optionsEh_ & dghAutoSortMarking) column->GetTitle()->ToggleSortMarker(ctrl);
      if (!ctrl) SortMarkingChanged();
      if (button == mbLeft && OnTitleClick) OnTitleClick(column);
    }
    return TControl::MouseUp(button, shift, x, y);
  }
  const bool wasTracking = rowTracking_;
  if (wasTracking) EndMouseTracking();
  const TGridStateEh state = GetGridState();
  TCustomGridEh::MouseUp(button, shift, x, y);
  if (state == grsRowSizing || state == grsColSizing) return;
  TInplaceEdit* editor = GetInplaceEditor();
  if (editor != nullptr && editor->IsEditVisible()) {
    const TPoint p = editor->ScreenToClient(ClientToScreen(TPoint{x, y}));
    if (p.x >= 0 && p.y >= 0 && p.x < editor->GetWidth() && p.y < editor->GetHeight()) return;
  }
  const TGridCoord cell = HitTestCell(x, y);
  if (cell.X < 0 || cell.Y < 0 || button != mbLeft) return;
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
  if (type.Horz != cahData || areaCol >= columns_->Count()) return;
  TColumnEh* column = columns_->Items(areaCol);
  if (type.Vert == cavTitle || type.Vert == cavFilter) {
    if (OnTitleClick) OnTitleClick(column);
  } else if (type.Vert == cavData) {
    if (OnCellClick) OnCellClick(column);
  }
  if (cell == clickedCheckCell_ && TogglesOnClick(column) && !column->GetDblClickNextVal() && !(shift & ssDouble) &&
      column->CanModifyData(true))
    column->StepValue((shift & ssShift) ? -1.0L : 1.0L);
  clickedCheckCell_ = TGridCoord{-1, -1};
}

void TCustomDBGridEh::KeyUp(Word& key, TShiftState shift) {
  if (key == VK_CONTROL && ctrlSorting_) {
    ctrlSorting_ = false;
    SortMarkingChanged();
  }
  TCustomGridEh::KeyUp(key, shift);
}
