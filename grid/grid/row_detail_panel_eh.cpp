#include "grid/grid/row_detail_panel_eh.h"

#include "grid/grid/db_grid_eh.h"

TRowDetailPanelControlEh::TRowDetailPanelControlEh(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(GetControlStyle() | csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption |
                  csDoubleClicks);
  SetBounds(0, 0, 185, 41);
}

TRowDetailPanelEh::TRowDetailPanelEh(TCustomDBGridEh* grid) : grid_(grid) {}

void TRowDetailPanelEh::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  // Opening the panel under a record arrives with its placement; closing hides it now.
  if (!value) shown_ = false;
  grid_->RequestLayout();
}

void TRowDetailPanelEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TRowDetailPanelEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  SetActive(other->active_);
}
