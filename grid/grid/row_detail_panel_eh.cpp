#include "grid/grid/row_detail_panel_eh.h"

#include "grid/grid/db_grid_eh.h"
#include "platform/ui/window/input.h"

TRowDetailPanelControlEh::TRowDetailPanelControlEh(TComponent* owner) : TCustomControl(owner) {
  SetControlStyle(GetControlStyle() | csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption |
                  csDoubleClicks);
  SetBounds(0, 0, 185, 41);
}

void TRowDetailPanelControlEh::SetBorderStyle(TFormBorderStyle value) {
  if (value == borderStyle_) return;
  borderStyle_ = value;
  if (HandleAllocated()) RecreateWnd();
}

void TRowDetailPanelControlEh::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  if (borderStyle_ == bsSingle) params.Style |= WS_BORDER;
}

void TRowDetailPanelControlEh::Dispatch(TMessage& m) {
  if (m.Msg == CM_CHILDKEY && m.WParam == VK_UP && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_MENU) >= 0) {
    if (auto* grid = dynamic_cast<TWinControl*>(GetParent()); grid != nullptr && grid->CanFocus()) {
      grid->SetFocus();
      m.Result = 1;
      return;
    }
  }
  if (m.Msg == CM_CTL3DCHANGED && HandleAllocated()) RecreateWnd();
  TCustomControl::Dispatch(m);
}

TRowDetailPanelEh::TRowDetailPanelEh(TCustomDBGridEh* grid) : grid_(grid), color_(grid->GetFixedColor()) {}

void TRowDetailPanelEh::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  const bool designing = (grid_->ComponentState() & csDesigning) != 0 && !(grid_->ComponentState() & csLoading);
  if (value && designing) SetShown(true);
  if (!value) SetShown(false);
  // A veto cannot keep a panel open that is no longer active.
  if (!value) shown_ = false;
  grid_->PlaceDetailControl();
  grid_->RequestLayout();
}

void TRowDetailPanelEh::SetShown(bool value) {
  if (value == shown_) return;
  if (!(grid_->ComponentState() & csDestroying)) {
    bool can = true;
    if (value && grid_->OnRowDetailPanelShow) grid_->OnRowDetailPanelShow(grid_, can);
    if (!value && grid_->OnRowDetailPanelHide) grid_->OnRowDetailPanelHide(grid_, can);
    if (!can) return;
  }
  shown_ = value;
  grid_->DetailPanelShownChanged();
}

void TRowDetailPanelEh::SetWidth(Integer value) { Replace(width_, value); }
void TRowDetailPanelEh::SetHeight(Integer value) { Replace(height_, value); }

TColor TRowDetailPanelEh::GetColor() const { return parentColor_ ? grid_->GetColor() : color_; }

void TRowDetailPanelEh::SetColor(TColor value) {
  if (!parentColor_ && value == color_) return;
  parentColor_ = false;
  color_ = value;
  Changed();
}

void TRowDetailPanelEh::Changed() { grid_->PlaceDetailControl(); }

void TRowDetailPanelEh::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TRowDetailPanelEh*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  SetActive(other->active_);
}
