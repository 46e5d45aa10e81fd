#include "grid/grid/db_grid_eh_scroll_bar.h"

#include <typeinfo>

#include "grid/grid/db_grid_eh.h"
#include "platform/ui/window/message_loop.h"

namespace {

// What sits in WindowProc while a grid forwards the bar's scroll notifications; telling it
// apart from the control's own procedure is how a second attachment is refused.
struct ExtBarForwarder {
  std::function<void(TMessage&)> body;
  void operator()(TMessage& m) const { body(m); }
};

// The type of the procedure every control starts with (its own WndProc).
const std::type_info& OwnProcType() {
  static const std::type_info& type = [] () -> const std::type_info& {
    TScrollBar probe(nullptr);
    return probe.WindowProc.target_type();
  }();
  return type;
}

}  // namespace

TDBGridEhScrollBar::TDBGridEhScrollBar(TCustomDBGridEh* grid, TScrollBarKind kind) : grid_(grid), kind_(kind) {}

TDBGridEhScrollBar::~TDBGridEhScrollBar() {
  if (extScrollBar_ == nullptr) return;
  if (savedProc_) extScrollBar_->WindowProc = std::move(savedProc_);
  extScrollBar_ = nullptr;
}

bool TDBGridEhScrollBar::Designing() const { return (grid_->ComponentState() & csDesigning) != 0; }

void TDBGridEhScrollBar::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TDBGridEhScrollBar*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  SetVisible(other->GetVisible());
  SetTracking(other->GetTracking());
  SetExtScrollBar(other->GetExtScrollBar());
}

void TDBGridEhScrollBar::SetExtScrollBar(TScrollBar* value) {
  if (value == extScrollBar_) return;
  if (value != nullptr && !Designing() && value->WindowProc.target_type() != OwnProcType())
    throw Exception("Possible " + value->GetName() + " already attached to the other control.");
  if (extScrollBar_ != nullptr) {
    if (!Designing() && savedProc_) extScrollBar_->WindowProc = std::move(savedProc_);
    savedProc_ = nullptr;
    extScrollBar_->RemoveFreeNotification(grid_);
  }
  extScrollBar_ = value;
  if (value != nullptr) {
    value->FreeNotification(grid_);
    if (!Designing()) {
      savedProc_ = value->WindowProc;
      const UINT forward = kind_ == sbHorizontal ? WM_HSCROLL : WM_VSCROLL;
      TCustomDBGridEh* grid = grid_;
      // The control steps its own position first; the grid then sets the bar from the
      // data set, so the bar ends where the records are.
      value->WindowProc = ExtBarForwarder{[grid, forward, own = savedProc_](TMessage& m) {
        own(m);
        if ((m.Msg == CN_HSCROLL || m.Msg == CN_VSCROLL) && grid->HandleAllocated())
          SendMessage(grid->GetHandle(), forward, m.WParam, m.LParam);
      }};
    }
  }
  ShowExtScrollBar();
  if (!(grid_->ComponentState() & csDestroying) && grid_->HandleAllocated()) {
    if (kind_ == sbVertical)
      grid_->UpdateVertScrollBar();
    else
      grid_->UpdateHorzScrollBar();
    grid_->RequestLayout();
  }
}

void TDBGridEhScrollBar::ExtScrollBarFreed() {
  // The control goes with its procedure: nothing to give back.
  savedProc_ = nullptr;
  extScrollBar_ = nullptr;
  if (!(grid_->ComponentState() & csDestroying) && grid_->HandleAllocated()) {
    if (kind_ == sbVertical) grid_->UpdateVertScrollBar();
    grid_->RequestLayout();
  }
}

void TDBGridEhScrollBar::ShowExtScrollBar() {
  if (extScrollBar_ != nullptr) extScrollBar_->SetVisible(GetVisible());
}

void TDBGridEhScrollBar::SetVisible(bool value) {
  SetVisibleMode(value ? sbAutoShowEh : sbNeverShowEh);
  ShowExtScrollBar();
}

void TDBGridEhScrollBar::SetVisibleMode(TScrollBarVisibleModeEh value) {
  if (value == visibleMode_) return;
  visibleMode_ = value;
  if (kind_ == sbVertical) grid_->UpdateVertScrollBar();
  grid_->RequestLayout();
}

void TDBGridEhScrollBar::SetSmoothStep(bool value) {
  if (value == smoothStep_) return;
  smoothStep_ = value;
  SmoothStepChanged();
}

bool TDBGridEhScrollBar::IsShown() const {
  if (extScrollBar_ != nullptr) return extScrollBar_->GetVisible();
  if (!GetVisible() || !grid_->HandleAllocated()) return false;
  const LONG style = GetWindowLong(grid_->GetHandle(), GWL_STYLE);
  return (style & (kind_ == sbHorizontal ? WS_HSCROLL : WS_VSCROLL)) != 0;
}

bool TDBGridEhScrollBar::NeedsScrollBar() const {
  switch (visibleMode_) {
    case sbAlwaysShowEh: return true;
    case sbNeverShowEh: return false;
    case sbAutoShowEh: break;
  }
  SCROLLINFO info;
  info.fMask = SIF_ALL;
  if (!QueryScrollInfo(info)) return false;
  // The page is unsigned: compared as the platform keeps it.
  return info.nMin < info.nMax && info.nPage < static_cast<UINT>(info.nMax - info.nMin);
}

bool TDBGridEhScrollBar::QueryScrollInfo(SCROLLINFO& info) const {
  if (extScrollBar_ != nullptr) {
    if (!extScrollBar_->HandleAllocated()) return false;
    return GetScrollInfo(extScrollBar_->GetHandle(), SB_CTL, &info) != FALSE;
  }
  if (!grid_->HandleAllocated()) return false;
  return GetScrollInfo(grid_->GetHandle(), kind_ == sbHorizontal ? SB_HORZ : SB_VERT, &info) != FALSE;
}

THorzDBGridEhScrollBar::THorzDBGridEhScrollBar(TCustomDBGridEh* grid) : TDBGridEhScrollBar(grid, sbHorizontal) {
  StoreSmoothStep(true);
}

void THorzDBGridEhScrollBar::SmoothStepChanged() { Grid()->ScrollBarSettingsChanged(false); }

TVertDBGridEhScrollBar::TVertDBGridEhScrollBar(TCustomDBGridEh* grid) : TDBGridEhScrollBar(grid, sbVertical) {}

void TVertDBGridEhScrollBar::SmoothStepChanged() { Grid()->ScrollBarSettingsChanged(true); }
