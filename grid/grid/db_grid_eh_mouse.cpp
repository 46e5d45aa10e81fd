// The grid's mouse: presses that move the record and the column, title buttons that drive
// sort marking, row selection by clicks and drags, check-box clicks and the click events.
#include "grid/grid/db_grid_eh.h"

#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "grid/grid/grid_cursors_eh.h"
#include "grid/grid/grid_metrics.h"
#include "grid/grid/inplace_edit.h"
#include "platform/data/data_set.h"
#include "platform/data/data_work.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/timers.h"

namespace {

bool TogglesOnClick(TColumnEh* column) {
  const TColumnValueKindEh kind = column->GetValueKind();
  return kind == cvkImageList || kind == cvkCheckboxes;
}

}  // namespace

// The check a press and its release must both be on. A row panel's columns share one grid
// cell, so there the panel column stands for the grid column: a press on one column's check
// released over another column of the same record toggles nothing.
TGridCoord TCustomDBGridEh::CheckCellOf(TGridCoord cell, TColumnEh* column) const {
  if (!rowPanel_ || column == nullptr) return cell;
  return TGridCoord{column->GetIndex() + indicatorOffset_, cell.Y};
}

void TCustomDBGridEh::SortMarkingChanged() {
  if (!(optionsEh_ & dghAutoSortMarking)) return;
  auto sort = [this] {
    if (OnSortMarkingChanged)
      OnSortMarkingChanged(this);
    else
      ApplySorting();
  };
  if (!RunWatchedReopen("排序", "取消排序时，表格不再按任何列排序。", sort)) return;
  // The cancelled open may have left the data set closed, and opening it in the earlier
  // order would cost what the user just gave up: it is opened unsorted, as the markers say.
  for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->GetTitle()->SetSortMarker(smNoneEh);
  RebuildSortMarkedColumns();
  InvalidateTitle();
  RunWatchedReopen("排序", "再次取消时，表格不显示记录。", sort);
}

bool TCustomDBGridEh::RunWatchedReopen(const AnsiString& action, const AnsiString& note,
                                       const std::function<void()>& reopen) {
  TDBGridEhImportProgress progress(this, action, action, note);
  // Nothing on screen moves while a data set opens: the window is up by the delay.
  progress.ShowByDelay();
  TDataWorkWatch watch([&progress](double done) {
    if (progress.StepWork(done)) Abort();
  });
  try {
    reopen();
  } catch (...) {
    // The handler may have turned the abort into a failure of its own: whatever a Cancel
    // raised is its answer.
    if (!progress.Cancelled()) throw;
  }
  return progress.Cancelled();
}

void TCustomDBGridEh::ApplySorting() {
  if (center_ != nullptr) center_->ApplySorting(this);
}

void TCustomDBGridEh::TitleBtnClick(Integer acol, TColumnEh* column) {
  if (OnTitleBtnClick) OnTitleBtnClick(this, acol, column);
}

bool TCustomDBGridEh::InLeafTitle(Integer index, const TRect& cell, Integer y) const {
  // Under multi-titles the group captions above a column's own caption are shared by
  // several columns: they are no part of its button.
  THeadTreeNode* leaf = IsMultiTitle() && index >= 0 ? LeafOf(index) : nullptr;
  return leaf == nullptr || y >= cell.bottom - leaf->Height + 1;
}

bool TCustomDBGridEh::OverPressedTitle(Integer x, Integer y) {
  if (pressedTitleCol_ < 0 || x < 0 || y < 0 || x >= GetClientWidth() || y >= GetClientHeight()) return false;
  const TGridCoord cell = HitTestCell(x, y);
  if (cell.Y != 0 || cell.X != pressedTitleCol_) return false;
  TRect r;
  GetCellRect(cell.X, cell.Y, r);
  if (!rowPanel_) return InLeafTitle(DataColumnOf(cell.X), r, y);
  TColumnEh* under = PanelColumnAt(TPoint{x - r.left, y - r.top});
  return under != nullptr && under->GetIndex() == pressedPanelTitle_;
}

void TCustomDBGridEh::UpdateTitlePressedLook(Integer x, Integer y) {
  const bool look = OverPressedTitle(x, y);
  if (look == titlePressedLook_) return;
  titlePressedLook_ = look;
  InvalidateTitle();
}

bool TCustomDBGridEh::CursorInRect(const TRect& rect) {
  if (!HandleAllocated()) return false;
  POINT screen{};
  if (!::GetCursorPos(&screen)) return false;
  const TPoint p = ScreenToClient(TPoint{screen.x, screen.y});
  return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
}

void TCustomDBGridEh::EndMouseTracking() {
  if (panelMoving_) EndPanelColumnMove(false);
  if (recordDragging_) EndRecordDrag(0, 0, false);
  if (pressedTitleCol_ >= 0) InvalidateTitle();
  pressedTitleCol_ = -1;
  titlePressedLook_ = false;
  rowTracking_ = false;
  cellTracking_ = false;
  mouseState_ = 0;
  if (indicatorTitleHeld_ || indicatorTitlePressed_) {
    indicatorTitleHeld_ = false;
    indicatorTitlePressed_ = false;
    InvalidateCell(0, 0);
  }
  StopDragScrollTimer();
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
}

void TCustomDBGridEh::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  if (button == mbLeft) {
    treeButtonPress_ = false;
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
  if (rowPanel_ && type.Horz == cahData && type.Vert != cavData) {
    // A panel title or footer: the column drawn under the point.
    TRect r;
    GetCellRect(cell.X, cell.Y, r);
    TColumnEh* under = PanelColumnAt(TPoint{x - r.left, y - r.top});
    areaCol = under != nullptr ? under->GetIndex() : columns_->Count();
  }
  const bool dataColumn = type.Horz == cahData && areaCol < columns_->Count();
  TColumnEh* column = dataColumn ? columns_->Items(areaCol) : nullptr;
  if (filterEditMode_ && type.Vert == cavData) EndFilterEdit();
  Integer frozenPos = 0, frozenOffset = 0, frozenIndex = -1;
  const bool frozenZone = FrozenSizingTest(x, y, frozenPos, frozenOffset, frozenIndex) == 6;

  if ((shift & ssDouble) && button == mbLeft && rowPanel_) {
    Integer offset = 0, pos = 0, index = -1;
    if (PanelSizingAt(x, y, offset, pos, index) == grsColSizing) {
      WidenPanelColumn(index);
      return TControl::MouseDown(button, shift, x, y);
    }
  }
  if ((shift & ssDouble) && button == mbLeft) {
    if (frozenZone && (optionsEh_ & dghDblClickOptimizeColWidth)) {
      const Integer index = DataColumnOf(frozenIndex);
      if (index >= 0 && index < columns_->Count()) OptimizeColumnAt(columns_->Items(index));
      return TControl::MouseDown(button, shift, x, y);
    }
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
  if (frozenZone && button == mbLeft) {
    // The frozen columns' borders in the title rows are sized by the grid itself.
    if (dataLink_->Active()) dataLink_->UpdateRecord();
    SetCapture(GetHandle());
    mouseState_ = 6;
    sizingPos_ = frozenPos;
    sizingOffset_ = frozenOffset;
    sizingIndex_ = frozenIndex;
    if (!(optionsEh_ & dghTraceColSizing)) DrawSizingLine(sizingPos_);
    return TControl::MouseDown(button, shift, x, y);
  }
  if (IsSizingPointAt(x, y)) {
    if (dataLink_->Active()) dataLink_->UpdateRecord();
    if ((optionsEh_ & dghTraceColSizing) && button == mbLeft && !rowPanel_) {
      TGridMetricsEh metrics;
      ComputeDrawInfo(metrics);
      Integer offset = 0, pos = 0, index = -1;
      TGridStateEh state = grsNormal;
      DetectSizingState(x, y, metrics, offset, pos, index, state);
      if (state == grsColSizing) {
        // Live sizing: each move applies the width; neither the base grid nor OnMouseDown
        // hears of this press. The grid is in its column-sizing state all the same, so that
        // what asks for it (Esc, the cell editor) treats the drag as a sizing; its dotted line
        // is never drawn.
        SetCapture(GetHandle());
        SetGridState(grsColSizing);
        liveSizing_ = true;
        sizingIndex_ = index;
        sizingOffset_ = offset;
        sizingPos_ = pos;
        return;
      }
    }
    return TCustomGridEh::MouseDown(button, shift, x, y);
  }
  if (type.Vert == cavTitle && column != nullptr && ::GetCursor() == DownCursorEh()) {
    // A press of any button on the column-selection cursor selects columns by their titles;
    // it is the grid's own, told to no OnMouseDown. The capture keeps the release ours
    // whichever button it is.
    TDBGridEhSelectionCols* cols = selection_->Columns();
    SetCapture(GetHandle());
    mouseState_ = 2;
    if (shift & ssShift) {
      // An anchor left by Ctrl-presses that gave back every column has nothing to extend: a
      // sweep from it would only give back columns, so the press starts afresh as on a grid
      // without a column selection. A drag's sweep still retracts through an empty list.
      if (cols->AnchorColumn() == nullptr || cols->Count() == 0) cols->MarkColumn(column, false);
      else cols->SweepTo(column);
    } else if (shift & ssCtrl) {
      cols->ToggleColumn(column);
    } else {
      ClearSelection();
      cols->MarkColumn(column, false);
    }
    InvalidateGrid();
    dragScrollPoint_ = TPoint{x, y};
    StartDragScrollTimer(60);
    return;
  }
  if (type.Vert == cavTitle && type.Horz == cahIndicator && areaRow == 0 && center_ != nullptr &&
      !(ComponentState() & csDesigning)) {
    // Every button's press reaches the indicator title's handler; the base grid then takes
    // the press as it takes one on any other title. At design time the press is the
    // designer's.
    center_->IndicatorTitleMouseDown(this, cell, button, shift, x, y);
    if (dataLink_->Active()) dataLink_->UpdateRecord();
    return TCustomGridEh::MouseDown(button, shift, x, y);
  }
  rightTitlePress_ = false;
  if ((type.Vert == cavTitle || type.Vert == cavFilter) && column != nullptr && button == mbRight &&
      (optionsEh_ & dghColumnMove) && !(ComponentState() & csDesigning)) {
    // The right button drags a title as the left one does (a panel's title too); the release
    // is the left one's, and the move is measured from this press.
    rightTitlePress_ = true;
    SetCapture(GetHandle());
    button = mbLeft;
    mouseDownPoint_ = TPoint{x, y};
  }
  TRect pressedCell;
  GetCellRect(cell.X, cell.Y, pressedCell);
  if ((type.Vert == cavTitle || type.Vert == cavFilter) && column != nullptr && button == mbLeft &&
      !(ComponentState() & csDesigning) && (type.Vert != cavTitle || InLeafTitle(areaCol, pressedCell, y))) {
    bool enabled = column->GetTitle()->GetTitleButton();
    CheckTitleButton(areaCol, column, enabled);
    // A filter cell that edits no filter presses its column's title button too; its release
    // never lies on the title, so it clicks no button.
    if (enabled) {
      SetCapture(GetHandle());
      pressedTitleCol_ = cell.X;
      pressedPanelTitle_ = areaCol;
      titlePressedLook_ = false;
      UpdateTitlePressedLook(x, y);  // not while the mouse is on the filter cell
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
  if (button == mbLeft && BeginRecordDrag(x, y, false)) return;
  if (button == mbLeft && type.Vert == cavData && ToggleTreeNodeAt(x, y)) {
    // The press opened or closed a node: its release is no click on the cell either.
    treeButtonPress_ = true;
    return;
  }
  if (AutomaticDragPress(button, shift, cell, areaCol, areaRow)) return;

  LockUpdate();
  struct Unlock {
    TCustomDBGridEh* grid;
    ~Unlock() { grid->UnlockUpdate(); }
  } unlock{this};
  dataLink_->UpdateRecord();
  HideEditor();
  const TGridCoord oldCell = GetCurrentCell();
  const Integer oldColumn = GetCurrentColumnIndex();
  const TBookmarkStr oldBookmark = CurrentBookmark();
  const bool multi = (options_ & dgMultiSelect) != 0;
  const bool indicator = type.Horz == cahIndicator;
  const bool rowMode = (options_ & dgRowSelect) || indicator;
  const bool rowsAllowed = IsSelectionTypeAllowed(gstRecordBookmarks);
  // Without rectangles to select, a press on a data cell selects its row; a row panel never
  // selects rectangles, so there a press always selects rows.
  const bool rowCase = rowsAllowed && (rowMode || rowPanel_ || !IsSelectionTypeAllowed(gstRectangle));
  // Only a press the grid holds the mouse for (a left one) selects.
  const bool ownsMouse = HandleAllocated() && GetCapture() == GetHandle();
  const bool shiftRange = (shift & ssShift) && multi && rowMode;
  if (!shiftRange) {
    shiftAnchor_.clear();
    StepRecords(cell.Y - GetRow());
  }
  // A press of any button on the row's detail sign only opens or closes the row's panel:
  // the column stays, nothing is selected and OnMouseDown is not told.
  if (!rowPanel_ && type.Vert == cavData && CheckRowDetailSignClick(button, shift, x, y)) return;
  if (shiftRange) {
    // A Shift-click in a multi-select row grid leaves the record where it is; the range it
    // selects (when rows may be selected) moves there with the selection, whatever the last
    // key chose.
    if (rowsAllowed && (ownsMouse || rowPanel_)) {
      selectionToggleMode_ = false;
      MoveWithSelectionEx(true, cell.Y - GetRow(), true, false);
      if (!rowPanel_ && ownsMouse) {
        // Dragging on from the press carries the range on to the rows the mouse passes.
        selectToggle_ = selectedRows_->IsCurrentRowSelected();
        rowTracking_ = true;
        mouseState_ = 1;
      }
    }
  } else {
    if (rowCase && button == mbLeft) {
      if ((shift & ssCtrl) || (!(optionsEh_ & dghClearSelection) && !rowPanel_)) {
        selectedRows_->SelectCurrentRow(!selectedRows_->IsCurrentRowSelected());
      } else {
        ClearSelection();
        selectedRows_->SelectCurrentRow(true);
      }
      selectToggle_ = selectedRows_->IsCurrentRowSelected();
      if (!rowPanel_) {
        // A panel's rows are not swept by dragging; the press selects its own row only.
        rowTracking_ = true;
        mouseState_ = 1;
      }
    } else if (!(shift & (ssCtrl | ssShift)) && (optionsEh_ & dghClearSelection) && button == mbLeft) {
      ClearSelection();
    }
  }
  const Integer oldPanelColumn = panelColumn_;
  if (rowPanel_ && type.Horz == cahData) {
    TRect r;
    GetCellRect(cell.X, cell.Y, r);
    PanelCellPress(x, y, r);
    column = GetCurrentColumn();
  } else if (column != nullptr) {
    MoveToColumn(areaCol, 0, false);
  }
  if (rowPanel_ && button == mbLeft && type.Vert == cavData && CheckRowDetailSignClick(button, shift, x, y))
    return TControl::MouseDown(button, shift, x, y);
  // A press the grid holds no mouse for (every right-button press) only moves to the cell:
  // it starts no selection, opens no editor and tells no OnMouseDown.
  if (!rowPanel_ && !ownsMouse) return;
  if (button == mbLeft && column != nullptr && !rowPanel_ && !(multi && (options_ & dgRowSelect)) &&
      GetCapture() == GetHandle())
    cellTracking_ = true;  // the held mouse moves the current cell
  if (cellTracking_ && !rowMode && IsSelectionTypeAllowed(gstRectangle)) {
    // A drag from a data cell selects the rectangle of cells it passes; Shift extends the
    // rectangle there is, or spans one from the cell that was current.
    TDBGridEhSelectionRect* rect = selection_->Rect();
    if (!(shift & ssShift)) {
      rect->MarkCell(GetCurrentColumnIndex(), CurrentBookmark(), false);
    } else {
      if (selection_->GetSelectionType() != gstRectangle) {
        ClearSelection();
        rect->MarkCell(oldColumn, oldBookmark, false);
      }
      rect->MarkCell(GetCurrentColumnIndex(), CurrentBookmark(), true);
    }
    mouseState_ = 3;
  }
  if (button == mbLeft && column != nullptr) {
    // The cell's edit buttons sit at its right edge (left for right-to-left); a press there
    // opens the editor and presses its button with the same click.
    TRect area;
    GetCellRect(cell.X, cell.Y, area);
    if (rowPanel_) area = PanelColumnRect(column->GetIndex(), area);
    const Integer w = column->EditButtonsWidth();
    const bool inButtons =
        w > 0 && (UseRightToLeftAlignment() ? x < area.left + w : x >= area.right - w) && x >= area.left &&
        x < area.right;
    if ((options_ & dgAlwaysShowEditor) || inButtons ||
        (GetCurrentCell() == oldCell && panelColumn_ == oldPanelColumn))
      SetEditorMode(true);
    if (TogglesOnClick(column)) clickedCheckCell_ = CheckCellOf(cell, column);
    if (inButtons && GetInplaceEditor() != nullptr && GetInplaceEditor()->GetVisible()) {
      EndMouseTracking();
      POINT screen{x, y};
      ::ClientToScreen(GetHandle(), &screen);
      HWND target = WindowFromPoint(screen);
      if (target != nullptr && target != GetHandle()) {
        POINT local = screen;
        ::ScreenToClient(target, &local);
        SendMessage(target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(local.x, local.y));
      }
    }
  }
  TControl::MouseDown(button, shift, x, y);
}

void TCustomDBGridEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  if (StartPendingDrag(shift)) return;
  if (indicatorTitleHeld_) {
    const TGridCoord cell = HitTestCell(x, y);
    const bool over = x >= 0 && y >= 0 && x < GetClientWidth() && y < GetClientHeight() && cell.X == 0 && cell.Y == 0;
    if (over != indicatorTitleUnderMouse_) {
      indicatorTitleUnderMouse_ = over;
      InvalidateCell(0, 0);
    }
  }
  if (mouseState_ == 2) {
    const TGridCoord cell = HitTestCell(x, y);
    Integer areaCol = 0, areaRow = 0;
    if (cell.X >= 0 && cell.Y >= 0 && GetCellType(cell.X, cell.Y, areaCol, areaRow).Horz == cahData &&
        areaCol < columns_->Count() && columns_->Items(areaCol) != selection_->Columns()->AnchorColumn())
      selection_->Columns()->SweepTo(columns_->Items(areaCol));
    TRect area;
    DataAreaRect(area);
    if (x < area.left || x >= area.right) DragScrollMouseMove(x, y);
    return TControl::MouseMove(shift, x, y);
  }
  if (mouseState_ == 6) {
    if (optionsEh_ & dghTraceColSizing) {
      sizingPos_ = LogicalX(x) + sizingOffset_;
      TraceColumnWidth(sizingIndex_, sizingPos_, true);
    } else {
      DrawSizingLine(sizingPos_);
      sizingPos_ = LogicalX(x) + sizingOffset_;
      DrawSizingLine(sizingPos_);
    }
    return TControl::MouseMove(shift, x, y);
  }
  if (liveSizing_) {
    sizingPos_ = LogicalX(x) + sizingOffset_;
    TraceColumnWidth(sizingIndex_, sizingPos_, false);
    return TControl::MouseMove(shift, x, y);
  }
  if (panelMoving_) return TrackPanelColumnMove(x, y);
  if (recordDragging_) {
    const TGridCoord cell = HitTestCell(x, y);
    if (cell.Y < 0 || cell.Y <= TopDataRow() + dataLink_->RecordCount()) TrackRecordDrag(x, y);
    return;
  }
  if (pressedTitleCol_ >= 0) {
    UpdateTitlePressedLook(x, y);
    if (rowPanel_ && (optionsEh_ & dghColumnMove) &&
        (std::abs(x - mouseDownPoint_.x) > 3 || std::abs(y - mouseDownPoint_.y) > 3)) {
      BeginPanelColumnMove();
      return TrackPanelColumnMove(x, y);
    }
    if ((optionsEh_ & dghColumnMove) && std::abs(x - mouseDownPoint_.x) > 3) {
      // The press becomes a column move of the base grid from where it began.
      EndMouseTracking();
      TCustomGridEh::MouseDown(mbLeft, shift | ssLeft, mouseDownPoint_.x, mouseDownPoint_.y);
    }
    return;
  }
  // A move without the left button held (its release was lost to another window) sweeps
  // nothing.
  if ((rowTracking_ || cellTracking_) && (shift & ssLeft) && dataLink_->Active()) return TrackCellDrag(x, y);
  TCustomGridEh::MouseMove(shift, x, y);
}

void TCustomDBGridEh::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  // A right-button title press ends as a left one; the capture it took is let go once the
  // move it became has ended (letting it go earlier would cancel the move).
  struct ReleaseRightCapture {
    TCustomDBGridEh* grid;
    ~ReleaseRightCapture() {
      if (grid != nullptr && grid->HandleAllocated() && GetCapture() == grid->GetHandle()) ReleaseCapture();
    }
  } releaseRight{rightTitlePress_ && button == mbRight ? this : nullptr};
  if (rightTitlePress_ && button == mbRight) {
    rightTitlePress_ = false;
    button = mbLeft;
  }
  const bool treeButtonPress = treeButtonPress_;
  treeButtonPress_ = false;
  ReleasePendingDrag(shift);
  if (EndPanelSizing(shift, x, y)) return TControl::MouseUp(button, shift, x, y);
  if (liveSizing_) {
    // Live sizing ends here: the base grid never took the press, so it hears of no
    // release either, and OnMouseUp is not told.
    liveSizing_ = false;
    mouseState_ = 0;
    SetGridState(grsNormal);
    if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
    return;
  }
  if (mouseState_ == 6) {
    // A release that ends a frozen column's sizing is no click on the title under it.
    if (!(optionsEh_ & dghTraceColSizing)) {
      DrawSizingLine(sizingPos_);
      // The width is what lies between the columns to the left and the line.
      Integer left = 0;
      for (Integer i = 0; i < sizingIndex_; ++i) left += GetColWidth(i) + GetLineWidth();
      const Integer width = sizingPos_ - left;
      if (width > 1 && sizingIndex_ >= 0 && sizingIndex_ < GetColCount()) {
        SetColWidth(sizingIndex_, width);
        NotifyDesignerModified();
      }
    }
    mouseState_ = 0;
    if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
    return TControl::MouseUp(button, shift, x, y);
  }
  if (mouseState_ == 2) {
    // The column selection ends; the release goes on as any other over the titles.
    StopDragScrollTimer();
    mouseState_ = 0;
    if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  }
  if (panelMoving_) {
    EndPanelColumnMove(true);
    return TControl::MouseUp(button, shift, x, y);
  }
  if (recordDragging_) {
    EndRecordDrag(x, y, true);
    return TControl::MouseUp(button, shift, x, y);
  }
  if (ReleaseIndicatorTitle()) return TControl::MouseUp(button, shift, x, y);
  if (pressedTitleCol_ >= 0) {
    // The title button's click comes first; the release then goes on as any other (its
    // OnMouseUp, then the click of the title or cell it ended over).
    const bool counts = OverPressedTitle(x, y);
    const Integer index = rowPanel_ ? pressedPanelTitle_ : DataColumnOf(pressedTitleCol_);
    EndMouseTracking();
    if (counts && index >= 0 && index < columns_->Count()) {
      TColumnEh* column = columns_->Items(index);
      TitleBtnClick(index, column);
      const bool ctrl = (shift & ssCtrl) != 0;
      ctrlSorting_ = ctrl;
      if (optionsEh_ & dghAutoSortMarking) column->GetTitle()->ToggleSortMarker(ctrl);
      if (!ctrl) SortMarkingChanged();
    }
  }
  const bool wasTracking = rowTracking_ || cellTracking_ || mouseState_ == 3;
  if (wasTracking) EndMouseTracking();
  const TGridStateEh state = GetGridState();
  rowSizedByMouse_ = state == grsRowSizing;
  TCustomGridEh::MouseUp(button, shift, x, y);
  rowSizedByMouse_ = false;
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
  if (rowPanel_ && type.Horz == cahData && type.Vert != cavFooter) {
    // A panel title or record holds every column: the click is the one drawn under the point
    // (a record's click off every column stays the cell's, as before).
    TRect r;
    GetCellRect(cell.X, cell.Y, r);
    TColumnEh* under = PanelColumnAt(TPoint{x - r.left, y - r.top});
    if (under != nullptr)
      areaCol = under->GetIndex();
    else if (type.Vert != cavData)
      areaCol = columns_->Count();
  }
  if (type.Horz != cahData || areaCol >= columns_->Count()) return;
  TColumnEh* column = columns_->Items(areaCol);
  if (type.Vert == cavTitle || type.Vert == cavFilter) {
    TitleClick(column);
  } else if (type.Vert == cavData && !treeButtonPress) {
    CellClick(column);
  }
  if (CheckCellOf(cell, column) == clickedCheckCell_ && TogglesOnClick(column) && !column->GetDblClickNextVal() && !(shift & ssDouble) &&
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
