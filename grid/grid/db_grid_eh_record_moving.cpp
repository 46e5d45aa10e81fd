// Stepping through records while extending a row or rectangle selection, and moving records
// by dragging them in the indicator column (the move itself is the OnMoveRecords handler's).
#include <algorithm>
#include <memory>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/grid_metrics.h"
#include "grid/grid/grid_move_line_eh.h"
#include "platform/data/data_set.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/timers.h"

namespace {

constexpr UINT_PTR kRecordDragTimer = 1;
constexpr UINT kRecordDragInterval = 60;

}  // namespace

// --- selection while stepping ---

void TCustomDBGridEh::ClearSelectionAndAnchor() { ClearSelection(); }

void TCustomDBGridEh::InvalidateIndicatorRow() {
  if ((options_ & dgIndicator) && indicatorRow_ >= 0 && indicatorRow_ < GetRowCount()) InvalidateCell(0, indicatorRow_);
}

void TCustomDBGridEh::ClearSelectionIfOption() {
  if (optionsEh_ & dghClearSelection)
    ClearSelectionAndAnchor();
  else
    shiftAnchor_.clear();
}

void TCustomDBGridEh::MoveWithSelectionEx(bool select, Integer distance, bool rowMode, bool toEnd) {
  if (!dataLink_->Active() || distance == 0) return;
  TDataSet* dataSet = dataLink_->GetDataSet();
  const Integer step = distance > 0 ? 1 : -1;
  LockUpdate();
  struct Unlock {
    TCustomDBGridEh* grid;
    ~Unlock() {
      grid->UnlockUpdate();
      if (grid->UpdateLockCount() == 0) {
        if (grid->layoutPending_) grid->FinishDeferredLayout();
        // Painted at once: keys held down step faster than paint messages arrive, and the
        // rows selected on the way would show only when the key is let go.
        grid->Repaint();
      }
    }
  } unlock{this};
  if (rowMode || (options_ & dgRowSelect)) {
    const bool canSelect = select && IsSelectionTypeAllowed(gstRecordBookmarks);
    const bool multi = (options_ & dgMultiSelect) != 0;
    auto mark = [&](bool value) {
      selectedRows_->SelectCurrentRow(selectionToggleMode_ ? !selectedRows_->IsCurrentRowSelected() : value);
    };
    while (distance != 0) {
      bool selectsAfter = false;
      if (multi) {
        if (!canSelect) {
          ClearSelectionIfOption();
        } else if (!shiftAnchor_.empty()) {
          const Integer order = selectedRows_->CompareBookmarks(dataSet->GetBookmarkStr(), shiftAnchor_);
          const bool toward = (step > 0 && order < 0) || (step < 0 && order > 0);
          if (toward)
            selectedRows_->SelectCurrentRow(selectionToggleMode_ ? shiftAnchorSelected_ : false);
          else
            selectsAfter = true;
        } else {
          shiftAnchor_ = dataSet->GetBookmarkStr();
          shiftAnchorSelected_ = selectedRows_->IsCurrentRowSelected();
          mark(true);
          selectsAfter = true;
        }
      }
      if (MoveByRecords(step) == 0) break;
      if (selectsAfter) mark(true);
      if (!toEnd) distance -= step;
    }
    return;
  }
  const bool rectangle = select && (options_ & dgMultiSelect) && IsSelectionTypeAllowed(gstRectangle) &&
                         !(options_ & dgRowSelect);
  // A step to an end goes all the way, also when there is no rectangle to extend: moved by
  // its distance of one, Shift+Ctrl+End would stop on the next record, short of the end.
  if (!rectangle && !toEnd) {
    MoveByRecords(distance);
    return;
  }
  const Integer col = GetCurrentColumnIndex();
  if (rectangle && selection_->GetSelectionType() != gstRectangle) {
    ClearSelection();
    selection_->Rect()->MarkCell(col, CurrentBookmark(), false);
  }
  if (!toEnd) {
    MoveByRecords(distance);
  } else {
    // To an end only when an open detail panel lets the record go.
    if (rowDetailPanel_->GetShown()) rowDetailPanel_->SetShown(false);
    if (!rowDetailPanel_->GetShown()) {
      if (distance > 0)
        dataSet->Last();
      else
        dataSet->First();
    }
  }
  if (rectangle) selection_->Rect()->MarkCell(col, CurrentBookmark(), true);
}

// --- record moving ---

bool TCustomDBGridEh::BeginRecordDrag(Integer x, Integer y, bool testOnly) {
  if (!dataLink_->Active() || !(optionsEh_ & dghRecordMoving)) return false;
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (dataSet->Bof() && dataSet->Eof()) return false;
  const TGridCoord cell = HitTestCell(x, y);
  if (cell.X < 0 || cell.Y < 0) return false;
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
  if (type.Horz != cahIndicator || type.Vert != cavData || areaRow >= dataLink_->RecordCount()) return false;
  const Integer saved = dataLink_->GetActiveRecord();
  dataLink_->SetActiveRecord(areaRow);
  const TBookmarkStr bookmark = dataSet->GetBookmarkStr();
  const bool selected = selectedRows_->IsCurrentRowSelected();
  dataLink_->SetActiveRecord(saved);
  if (IsSelectionTypeAllowed(gstRecordBookmarks)) {
    const bool modifiers = GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0;
    if (!selected || modifiers) return false;
  }
  if (testOnly) return true;
  recordDragOrigin_ = recordDragTarget_ = cell.Y;
  recordDragBookmark_ = bookmark;
  if (!CanBeginRecordMove()) return true;
  recordDragging_ = true;
  mouseState_ = 7;
  Update();
  DrawRecordDropLine();
  ::SetTimer(GetHandle(), kRecordDragTimer, kRecordDragInterval, nullptr);
  SetCapture(GetHandle());
  return true;
}

void TCustomDBGridEh::TrackRecordDrag(Integer x, Integer y) {
  if (!recordDragging_ || !dataLink_->Active()) return;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const Integer firstRow = TopDataRow();
  const Integer lastRow = firstRow + dataLink_->RecordCount() - 1;
  TRect first;
  TRect last;
  GetCellRect(indicatorOffset_, firstRow, first);
  GetCellRect(indicatorOffset_, lastRow, last);
  const TGridCoord cell = HitTestCell(x, y);
  const bool insideHorz = x >= 0 && x < m.Horz.GridBoundary;
  if (cell.Y == recordDragTarget_ && insideHorz) return;
  Integer target = cell.Y;
  if (y >= last.bottom || x >= m.Horz.GridBoundary) {
    // Past the last row (or the data's right): the data scrolls one record down.
    HideRecordDropLine();
    dataLink_->MoveBy(dataLink_->RecordCount() - 1 - dataLink_->GetActiveRecord());
    dataLink_->MoveBy(1);
    target = lastRow;
    Update();
  } else if (y < first.top) {
    HideRecordDropLine();
    dataLink_->MoveBy(-dataLink_->GetActiveRecord());
    dataLink_->MoveBy(-1);
    target = firstRow;
    Update();
  }
  if (target < firstRow || target > lastRow) {
    DrawRecordDropLine();
    return;
  }
  if (MoveSelectedRecords(target - firstRow, -1, true)) recordDragTarget_ = target;
  DrawRecordDropLine();
}

void TCustomDBGridEh::EndRecordDrag(Integer x, Integer y, bool apply) {
  if (!recordDragging_) return;
  if (HandleAllocated()) ::KillTimer(GetHandle(), kRecordDragTimer);
  HideRecordDropLine();
  recordDragging_ = false;
  if (mouseState_ == 7) mouseState_ = 0;
  if (HandleAllocated() && GetCapture() == GetHandle()) ReleaseCapture();
  Integer from = recordDragOrigin_;
  Integer to = recordDragTarget_;
  if (apply && to != from && MayEndRowMove(from, to, TPoint{x, y}))
    MoveSelectedRecords(recordDragTarget_ - TopDataRow(), -1, false);
}

void TCustomDBGridEh::DrawRecordDropLine() {
  if (!HandleAllocated() || recordDragTarget_ < TopDataRow()) return;
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  TRect r;
  GetCellRect(indicatorOffset_, recordDragTarget_, r);
  const Integer y = recordDragTarget_ > recordDragOrigin_ ? r.bottom : r.top;
  const Integer left = m.Horz.FixedOnlyBoundary;
  const TPoint at{left, y};
  TGridMoveLineEh* line = GetMoveLine();
  if (dropLineShown_ && line->IsShown() && !line->GetVertical())
    line->MoveTo(this, at);
  else
    line->ShowLine(this, at, m.Horz.GridBoundary - left, false);
  dropLineShown_ = true;
}

void TCustomDBGridEh::HideRecordDropLine() {
  if (!dropLineShown_) return;
  dropLineShown_ = false;
  HideMoveLine();
}

bool TCustomDBGridEh::MoveSelectedRecords(Integer toDataRow, Integer treeLevel, bool checkOnly) {
  if (selectedRows_->Count() > 0) return MoveRecords(selectedRows_.get(), toDataRow, checkOnly, treeLevel);
  TBMListEh single;
  single.AppendBookmark(recordDragBookmark_);
  return MoveRecords(&single, toDataRow, checkOnly, treeLevel);
}

bool TCustomDBGridEh::MoveRecords(TBMListEh* list, Integer toDataRow, bool checkOnly, Integer treeLevel) {
  if (!dataLink_->Active()) return false;
  const Integer saved = dataLink_->GetActiveRecord();
  dataLink_->SetActiveRecord(std::clamp<Integer>(toDataRow, 0, dataLink_->RecordCount() - 1));
  const Integer toRecNo = dataLink_->GetDataSet()->GetRecNo();
  dataLink_->SetActiveRecord(saved);
  if (OnMoveRecords) return OnMoveRecords(this, list, toRecNo, treeLevel, checkOnly);
  return MoveRecordsDefault(list, toRecNo, treeLevel, checkOnly);
}

bool TCustomDBGridEh::MoveRecordsDefault(TBMListEh*, Integer, Integer, bool checkOnly) {
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (dataSet == nullptr) return false;
  const Integer recNo = dataSet->GetRecNo();
  const bool moved = center_ != nullptr && center_->MoveRecords(this);
  if (!checkOnly && moved && recNo > 0) dataSet->SetRecNo(recNo);
  return moved;
}
