#include "platform/ui/window/placement.h"

#include "platform/ui/window/window_internal.h"

using ui_detail::Live;

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || placement == nullptr) return FALSE;
  const bool maximized = (w->style & WS_MAXIMIZE) != 0;
  placement->flags = 0;
  placement->showCmd = (w->style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  placement->rcNormalPosition = maximized ? w->restoreRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || placement == nullptr) return FALSE;
  const RECT& r = placement->rcNormalPosition;
  if (w->style & WS_MAXIMIZE) {
    w->restoreRect = r;
    return TRUE;
  }
  return SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                      SWP_NOZORDER | SWP_NOACTIVATE);
}
