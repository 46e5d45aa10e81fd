#include "grid/grid/grid_drag_win_eh.h"

#include "platform/ui/controls/application.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

TGridDragWinEh::TGridDragWinEh(TComponent* owner) : TWinControl(owner) {
  SetColor(cl3DDkShadow);
  SetVisible(false);
}

void TGridDragWinEh::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  params.Style = WS_POPUP;
  params.WindowClass.style |= CS_SAVEBITS;
  params.ExStyle |= WS_EX_TOOLWINDOW;
  if (UseRightToLeftAlignment()) params.ExStyle |= WS_EX_LAYOUTRTL;
  params.ExStyle |= WS_EX_LAYERED;
}

void TGridDragWinEh::CreateWindowHandle(const TCreateParams& params) {
  TWinControl::CreateWindowHandle(params);
  ApplyLayeredAttributes();
}

void TGridDragWinEh::ApplyLayeredAttributes() {
  if ((ComponentState() & csDesigning) || !HandleAllocated()) return;
  HWND hwnd = GetHandle();
  const LONG_PTR exStyle = ::GetWindowLongPtr(hwnd, GWL_EXSTYLE);
  if (AlphaBlendValue != 255 || TransparentColor != 0) {
    if (!(exStyle & WS_EX_LAYERED)) ::SetWindowLongPtr(hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    DWORD flags = 0;
    if (AlphaBlendValue != 255) flags |= LWA_ALPHA;
    if (TransparentColor != 0) flags |= LWA_COLORKEY;
    ::SetLayeredWindowAttributes(hwnd, ColorToRGB(TransparentColor), AlphaBlendValue, flags);
  } else {
    ::SetWindowLongPtr(hwnd, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_FRAME | RDW_ALLCHILDREN);
  }
}

void TGridDragWinEh::MoveTo(TControl* control, TPoint point) {
  const TPoint screen = control->ClientToScreen(point);
  SetBounds(screen.x, screen.y, GetWidth(), GetHeight());
}

void TGridDragWinEh::PlaceAt(TControl* control, TPoint point, Integer width, Integer height) {
  const TPoint screen = control->ClientToScreen(point);
  SetBounds(screen.x, screen.y, width, height);
}

void TGridDragWinEh::ShowAt(TControl* control, TPoint point, Integer width, Integer height) {
  PlaceAt(control, point, width, height);
  SetVisible(true);
  ::SetWindowPos(GetHandle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
}

void TGridDragWinEh::ShowAtHeight(TControl* control, TPoint point, Integer height) {
  ShowAt(control, point, GetWidth(), height);
}

TGridDragBoxEh* GetDragBox() {
  static TGridDragBoxEh* box = new TGridDragBoxEh(Application);
  // Bound again on every use: the application's window may have been destroyed and made
  // anew since (its owned windows go with it), and a freed handle kept here would make
  // the next window fail, or be owned by whatever window took the handle's place.
  box->SetParentWindow(Application->GetHandle());
  return box;
}
