#include "grid/editors/mru_list_box.h"

#include <algorithm>

#include "grid/editors/drop_down.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/listbox.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

TMRUListboxEh::TMRUListboxEh(TComponent* owner) : TPopupListboxEh(owner) {
  bar_ = new TScrollBar(this);
  bar_->SetKind(sbVertical);
  bar_->SetFlat(true);
  bar_->SetTabStop(false);
  bar_->SetControlStyle(bar_->GetControlStyle() | csReplicatable);
  bar_->SetVisible(false);
  bar_->SetParent(this);
  bar_->OnScroll = [this](TObject*, TScrollCode code, Integer& pos) {
    if (HandleAllocated()) SendMessage(GetHandle(), WM_VSCROLL, MAKEWPARAM(code, pos), 0);
    // Where the list went, not where the bar was dragged, decides the bar's place.
    pos = static_cast<Integer>(SendMessage(GetHandle(), LB_GETTOPINDEX, 0, 0));
    UpdateScrollBar();
  };
  // Only the list box places its bar: a move made by anyone else puts it back.
  barProc_ = bar_->WindowProc;
  bar_->WindowProc = [this](TMessage& m) {
    barProc_(m);
    if (m.Msg == WM_WINDOWPOSCHANGED && !(ComponentState() & csDestroying)) UpdateScrollBar();
  };
}

// The bar outlives this part of the list box: it is freed with the list's components.
TMRUListboxEh::~TMRUListboxEh() { bar_->WindowProc = barProc_; }

void TMRUListboxEh::CreateParams(TCreateParams& params) {
  TPopupListboxEh::CreateParams(params);
  params.Style &= ~(WS_VSCROLL | WS_HSCROLL);
}

void TMRUListboxEh::UpdateScrollBar() {
  if (!HandleAllocated() || movingBar_) return;
  movingBar_ = true;
  const Integer count = GetItems()->Count();
  const Integer rowHeight = std::max<Integer>(GetItemHeight(), 1);
  const Integer visibleRows = GetClientHeight() / rowHeight;
  TSizeGripEh* grip = Grip();
  // A hidden grip takes no room: the bar would otherwise stop short of an empty corner.
  const bool gripRight = grip->GripVisible() && (grip->GetCorner() == 1 || grip->GetCorner() == 2);
  const bool show = count > 0 && count > visibleRows;
  const Integer width = GetSystemMetrics(SM_CXVSCROLL);
  Integer top = 0, bottom = GetClientHeight();
  if (grip->GripVisible() && grip->GetCorner() == 2) bottom = grip->GetTop();
  else if (grip->GripVisible() && grip->GetCorner() == 1) top = grip->GetTop() + grip->GetHeight();
  bar_->SetBounds(GetClientWidth() - width, top, width, std::max<Integer>(bottom - top, 0));
  if (show) {
    bar_->SetPageSize(0);
    bar_->SetParams(static_cast<Integer>(SendMessage(GetHandle(), LB_GETTOPINDEX, 0, 0)), 0, count - 1);
    bar_->SetPageSize(visibleRows);
  }
  bar_->SetVisible(show);
  bar_->HandleNeeded();
  ShowWindow(bar_->GetHandle(), show ? SW_SHOWNOACTIVATE : SW_HIDE);
  grip->SetTriangleShape(!(show && gripRight));
  movingBar_ = false;
}

void TMRUListboxEh::Dispatch(TMessage& m) {
  TPopupListboxEh::Dispatch(m);
  switch (m.Msg) {
    case WM_SIZE:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case MSG_GRIP_SIDE:
    case LB_ADDSTRING:
    case LB_INSERTSTRING:
    case LB_DELETESTRING:
    case LB_RESETCONTENT:
    case LB_SETCURSEL:
    case LB_SETTOPINDEX:
      UpdateScrollBar();
      break;
    default:
      break;
  }
}
