// A window's placement: its state and the rectangle it returns to when restored. A
// maximised window keeps that rectangle aside while it fills the work area; for any other
// window it is the window's own rectangle.
#pragma once

#include "platform/ui/base/wintypes.h"

constexpr UINT WPF_SETMINPOSITION = 0x0001;

struct WINDOWPLACEMENT {
  UINT length = sizeof(WINDOWPLACEMENT);
  UINT flags = 0;
  UINT showCmd = 0;        // SW_SHOWNORMAL, SW_SHOWMAXIMIZED or SW_SHOWMINIMIZED
  POINT ptMinPosition{};
  POINT ptMaxPosition{};
  RECT rcNormalPosition{};  // screen coordinates (a child: its parent's client coordinates)
};

// Fills placement: showCmd from the window's state and the restored rectangle.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
// Sets the restored rectangle: kept aside for a maximised window (it takes it when
// restored, unless a window manager maximised it: the manager restores its own), else the
// window moves there. showCmd is not applied; the caller shows the
// window as it wants.
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
