// The grid's automatic drag: a press on the selection keeps it, and the mouse moving away
// drags the grid; a press elsewhere selects as usual.
#include "grid/grid/db_grid_eh.h"

#include "grid/grid/db_grid_eh_imp_exp.h"

#include "grid/grid/db_grid_selection_eh.h"
#include "platform/data/data_set.h"
#include "platform/ui/window/input.h"

void TCustomDBGridEh::WndProc(TMessage& m) {
  if (m.Msg == WM_RENDERFORMAT || m.Msg == WM_RENDERALLFORMATS) {
    m.Result = 0;
    if (copyPromise_ == nullptr || copyPromise_->Rendering) return;
    if (m.Msg == WM_RENDERFORMAT)
      copyPromise_->Render(this, static_cast<UINT>(m.WParam));
    else
      copyPromise_->RenderAll(this);
    if (copyPromise_ != nullptr && copyPromise_->Owed.empty()) copyPromise_.reset();
    return;
  }
  if ((m.Msg != WM_LBUTTONDOWN && m.Msg != WM_LBUTTONDBLCLK) || GetDragMode() != dmAutomatic ||
      (ComponentState() & csDesigning))
    return TCustomGridEh::WndProc(m);
  // The window layer would turn the press into a drag at once; the grid decides instead.
  struct Restore {
    TCustomDBGridEh* grid;
    ~Restore() {
      grid->automaticDrag_ = false;
      grid->SetDragMode(dmAutomatic);
    }
  } restore{this};
  SetDragMode(dmManual);
  automaticDrag_ = true;
  TCustomGridEh::WndProc(m);
}

bool TCustomDBGridEh::AutomaticDragPress(TMouseButton button, TShiftState shift, const TGridCoord& cell,
                                         Integer areaCol, Integer areaRow) {
  if (!automaticDrag_ || button != mbLeft || (shift & ssShift) || rowPanel_ || areaCol < 0 ||
      areaCol >= columns_->Count())
    return false;
  // Only a press the grid holds the mouse for can become a drag.
  if (!HandleAllocated() || GetCapture() != GetHandle()) return false;
  SetActiveBufferRecord(areaRow);
  const TBookmarkStr bookmark = dataLink_->GetDataSet()->GetBookmarkStr();
  RestoreActiveBufferRecord();
  if (!selection_->IsDataCellSelected(areaCol, bookmark)) return false;
  LockUpdate();
  struct Unlock {
    TCustomDBGridEh* grid;
    ~Unlock() { grid->UnlockUpdate(); }
  } unlock{this};
  dataLink_->UpdateRecord();
  HideEditor();
  shiftAnchor_.clear();
  StepRecords(cell.Y - GetRow());
  MoveToColumn(areaCol, 0, false);
  dragPending_ = true;
  return true;
}

bool TCustomDBGridEh::StartPendingDrag(TShiftState shift) {
  if (!dragPending_) return false;
  dragPending_ = false;
  // A press whose button went up unseen (the capture was taken away) drags nothing.
  if (!(shift & ssLeft)) return false;
  BeginDrag(false);
  return true;
}

void TCustomDBGridEh::ReleasePendingDrag(TShiftState shift) {
  if (!dragPending_) return;
  dragPending_ = false;
  if ((shift & ssCtrl) && (options_ & dgRowSelect))
    selectedRows_->SelectCurrentRow(!selectedRows_->IsCurrentRowSelected());
  else if (optionsEh_ & dghClearSelection)
    ClearSelection();
}
