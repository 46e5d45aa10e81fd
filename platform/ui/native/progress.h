// The native progress bar "msctls_progress32": range, position and step through PBM_*,
// smooth or in blocks, horizontal or vertical.
#pragma once

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

constexpr UINT PBM_SETRANGE = WM_USER + 1;    // lParam: MAKELPARAM(min, max); answers the old range so
constexpr UINT PBM_SETPOS = WM_USER + 2;      // answers the old position
constexpr UINT PBM_DELTAPOS = WM_USER + 3;    // adds wParam; answers the old position
constexpr UINT PBM_SETSTEP = WM_USER + 4;     // answers the old step
constexpr UINT PBM_STEPIT = WM_USER + 5;      // adds the step, starting over past the end
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // wParam min, lParam max
constexpr UINT PBM_GETRANGE = WM_USER + 7;    // wParam TRUE: answers min, else max; lParam: PBRANGE* or 0
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;  // lParam COLORREF (CLR_DEFAULT: the highlight colour)
constexpr UINT PBM_SETBKCOLOR = 0x2001;        // lParam COLORREF (CLR_DEFAULT: the face colour)

struct PBRANGE {
  int iLow = 0;
  int iHigh = 0;
};

// Registers the class (once; later calls do nothing).
void RegisterProgressWindowClass();
// The part of the client area the bar fills at the current position (empty at the start).
RECT ProgressBarFill(HWND hwnd);
