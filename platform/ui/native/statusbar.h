// The native status bar "msctls_statusbar32": parts set by their right edges with
// SB_SETPARTS, texts with SB_SETTEXT — a tab before the text centres it, two right-align it —
// a simple mode with one text, and a size grip that sizes the parent form.
#pragma once

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"

constexpr DWORD SBARS_SIZEGRIP = 0x0100;

constexpr UINT SB_SETTEXT = WM_USER + 1;        // wParam: part | SBT_*; lParam: text
constexpr UINT SB_GETTEXT = WM_USER + 2;        // wParam: part; lParam: buffer; answers MAKELONG(length, SBT_*)
constexpr UINT SB_GETTEXTLENGTH = WM_USER + 3;  // answers MAKELONG(length, SBT_*)
constexpr UINT SB_SETPARTS = WM_USER + 4;       // wParam: count; lParam: int right edges (-1: to the end)
constexpr UINT SB_GETPARTS = WM_USER + 6;       // wParam: capacity; lParam: int* or 0; answers the count
constexpr UINT SB_GETBORDERS = WM_USER + 7;     // lParam: int[3] horizontal, vertical, between
constexpr UINT SB_SETMINHEIGHT = WM_USER + 8;
constexpr UINT SB_SIMPLE = WM_USER + 9;         // wParam: TRUE for simple mode
constexpr UINT SB_GETRECT = WM_USER + 10;       // wParam: part; lParam: RECT*
constexpr UINT SB_ISSIMPLE = WM_USER + 14;
constexpr WPARAM SB_SIMPLEID = 0x00FF;          // the part index of the simple text
constexpr WPARAM SBT_OWNERDRAW = 0x1000;
constexpr WPARAM SBT_NOBORDERS = 0x0100;
constexpr WPARAM SBT_POPOUT = 0x0200;

// Registers the class (once; later calls do nothing).
void RegisterStatusBarWindowClass();
// The side of the size grip's square.
int StatusBarGripSize();
