// The native edit window class "EDIT", single-line and multi-line, as the class library
// subclasses it: it keeps its text, selection, undo state and scroll position, paints itself
// through the gdi layer, and is driven by the classic messages (EM_*, WM_CUT ... WM_UNDO,
// WM_SETTEXT/WM_GETTEXT) with their parameter packing. It notifies its parent with
// WM_COMMAND (EN_* in the high word of wParam, its id in the low word, itself in lParam) and
// asks it for colours with WM_CTLCOLOREDIT (WM_CTLCOLORSTATIC when read-only or disabled).
//
// Positions are byte offsets into the GBK text. The caret and the selection ends always lie
// on character boundaries: a double-byte character, and the CR LF pair ending a line of a
// multi-line edit, move, select and delete as one. Typed double-byte characters arrive as
// two WM_CHAR messages, lead byte first.
#pragma once

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/window/window.h"

// ---- Styles ----
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_MULTILINE = 0x0004;
constexpr DWORD ES_UPPERCASE = 0x0008;
constexpr DWORD ES_LOWERCASE = 0x0010;
constexpr DWORD ES_PASSWORD = 0x0020;
constexpr DWORD ES_AUTOVSCROLL = 0x0040;
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NOHIDESEL = 0x0100;
constexpr DWORD ES_OEMCONVERT = 0x0400;
constexpr DWORD ES_READONLY = 0x0800;
constexpr DWORD ES_WANTRETURN = 0x1000;
constexpr DWORD ES_NUMBER = 0x2000;

// ---- Messages ----
constexpr UINT EM_GETSEL = 0x00B0;           // wParam, lParam: DWORD* start/end (may be null); returns MAKELONG(start, end)
constexpr UINT EM_SETSEL = 0x00B1;           // wParam start, lParam end; start -1 deselects, end -1 means the end
constexpr UINT EM_GETRECT = 0x00B2;          // lParam: RECT* formatting rectangle
constexpr UINT EM_SETRECT = 0x00B3;          // lParam: RECT* (nullptr: the default); redraws
constexpr UINT EM_SETRECTNP = 0x00B4;        // as EM_SETRECT without redrawing
constexpr UINT EM_SCROLL = 0x00B5;           // wParam SB_LINEUP...SB_PAGEDOWN; returns MAKELONG(lines, scrolled)
constexpr UINT EM_LINESCROLL = 0x00B6;       // wParam characters, lParam lines (multi-line)
constexpr UINT EM_SCROLLCARET = 0x00B7;
constexpr UINT EM_GETMODIFY = 0x00B8;
constexpr UINT EM_SETMODIFY = 0x00B9;        // wParam: the flag
constexpr UINT EM_GETLINECOUNT = 0x00BA;
constexpr UINT EM_LINEINDEX = 0x00BB;        // wParam line (-1: the caret's); -1 past the last line
constexpr UINT EM_LINELENGTH = 0x00C1;       // wParam a character index of the line
constexpr UINT EM_REPLACESEL = 0x00C2;       // wParam can undo, lParam const char*
constexpr UINT EM_GETLINE = 0x00C4;          // wParam line, lParam buffer whose first WORD is its size
constexpr UINT EM_LIMITTEXT = 0x00C5;        // wParam bytes (0: the largest)
constexpr UINT EM_SETLIMITTEXT = EM_LIMITTEXT;
constexpr UINT EM_CANUNDO = 0x00C6;
constexpr UINT EM_UNDO = 0x00C7;
constexpr UINT EM_LINEFROMCHAR = 0x00C9;     // wParam index (-1: the selection start's line)
constexpr UINT EM_SETPASSWORDCHAR = 0x00CC;  // wParam the character (0: shows the text)
constexpr UINT EM_EMPTYUNDOBUFFER = 0x00CD;
constexpr UINT EM_GETFIRSTVISIBLELINE = 0x00CE;
constexpr UINT EM_SETREADONLY = 0x00CF;      // wParam the flag
constexpr UINT EM_GETPASSWORDCHAR = 0x00D2;
constexpr UINT EM_SETMARGINS = 0x00D3;       // wParam EC_*, lParam MAKELONG(left, right)
constexpr UINT EM_GETMARGINS = 0x00D4;
constexpr UINT EM_GETLIMITTEXT = 0x00D5;
constexpr UINT EM_POSFROMCHAR = 0x00D6;      // wParam index; MAKELONG(x, y) client, -1 past the last character
constexpr UINT EM_CHARFROMPOS = 0x00D7;      // lParam MAKELONG(x, y); MAKELONG(index, line)
constexpr UINT EM_SETCUEBANNER = 0x1501;     // wParam show while focused, lParam const char16_t*
constexpr UINT EM_GETCUEBANNER = 0x1502;     // wParam char16_t* buffer, lParam its size

constexpr WPARAM EC_LEFTMARGIN = 0x0001;
constexpr WPARAM EC_RIGHTMARGIN = 0x0002;
constexpr WPARAM EC_USEFONTINFO = 0xFFFF;

// ---- Notifications (high word of WM_COMMAND's wParam) ----
constexpr WORD EN_SETFOCUS = 0x0100;
constexpr WORD EN_KILLFOCUS = 0x0200;
constexpr WORD EN_CHANGE = 0x0300;
constexpr WORD EN_UPDATE = 0x0400;
constexpr WORD EN_ERRSPACE = 0x0500;
constexpr WORD EN_MAXTEXT = 0x0501;
constexpr WORD EN_HSCROLL = 0x0601;
constexpr WORD EN_VSCROLL = 0x0602;

// The limit of a new edit and of EM_LIMITTEXT 0.
constexpr int kEditDefaultLimit = 30000;
constexpr int kEditLargestLimit = 0x7FFFFFFE;

// Registers the class "EDIT" (CS_DBLCLKS, the I-beam cursor); idempotent.
void RegisterEditWindowClass();

// The sound of refused input (a full edit, a non-digit in ES_NUMBER, a character a mask
// rejects) goes through one hook; by default nothing sounds. Tests count beeps with it.
void SetEditBeepHook(void (*hook)());
// Sounds the hook.
void EditBeep();
