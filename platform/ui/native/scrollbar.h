// The native scroll-bar control "SCROLLBAR": horizontal or vertical by SBS_VERT, flat by
// SBS_FLAT, state
// through SBM_* and SetScrollInfo(SB_CTL), arrows and the track repeating while pressed —
// first after 400 ms, then every 100 ms, on the injectable clock — the thumb dragged with
// SB_THUMBTRACK, the keyboard's arrows, pages, Home and End; it tells its parent with
// WM_HSCROLL / WM_VSCROLL (lParam: the bar's window).
#pragma once

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/window/scrollbars.h"

constexpr DWORD SBS_HORZ = 0x0000;
constexpr DWORD SBS_VERT = 0x0001;
// Our own style bit: the flat look — arrows and thumb as flat buttons (a one-pixel shadow
// frame around the face, no bevel), drawn so under a theme as well.
constexpr DWORD SBS_FLAT = 0x0100;

// Registers the class (once; later calls do nothing).
void RegisterScrollBarWindowClass();

// The parts of a scroll-bar control of the given size, client coordinates; shared by
// painting and hit-testing.
struct ScrollBarControlGeometry {
  RECT upArrow;
  RECT downArrow;
  RECT thumb;  // empty when nothing can scroll or there is no room
};
ScrollBarControlGeometry ScrollBarControlParts(HWND hwnd);
