// The native list box: the window class "LISTBOX" (and "ComboLBox", the list a combo box
// drops down). It keeps its items (text, item data, selection, height), paints them, or
// asks its parent to (owner-draw), scrolls, and answers the LB_* messages with their
// classic packing. User actions are reported to the parent as WM_COMMAND with LBN_* codes
// (LBN_SELCHANGE, LBN_DBLCLK and LBN_SELCANCEL only with LBS_NOTIFY).
//
// A press takes the keyboard focus to the list, except in a list with WS_EX_NOACTIVATE (a
// drop-down working for another control): it selects and leaves the focus where it is.
//
// Owner-draw: LBS_OWNERDRAWFIXED asks WM_MEASUREITEM once at creation for the height of
// every item, LBS_OWNERDRAWVARIABLE once per inserted item; each visible item is drawn by
// WM_DRAWITEM. Without LBS_HASSTRINGS an owner-draw list keeps the lParam of LB_ADDSTRING
// as item data instead of text.
//
// Everything runs on the GUI thread. A list of 100,000 items costs only the items in view
// to paint, scroll or hit-test; inserting keeps the items in a vector (the middle costs a
// move of the tail).
#pragma once

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"

// ---- Styles ----
constexpr DWORD LBS_NOTIFY = 0x0001;
constexpr DWORD LBS_SORT = 0x0002;
constexpr DWORD LBS_NOREDRAW = 0x0004;
constexpr DWORD LBS_MULTIPLESEL = 0x0008;
constexpr DWORD LBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD LBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD LBS_HASSTRINGS = 0x0040;
constexpr DWORD LBS_USETABSTOPS = 0x0080;
constexpr DWORD LBS_NOINTEGRALHEIGHT = 0x0100;
constexpr DWORD LBS_MULTICOLUMN = 0x0200;
constexpr DWORD LBS_WANTKEYBOARDINPUT = 0x0400;
constexpr DWORD LBS_EXTENDEDSEL = 0x0800;
constexpr DWORD LBS_DISABLENOSCROLL = 0x1000;
constexpr DWORD LBS_NODATA = 0x2000;
constexpr DWORD LBS_NOSEL = 0x4000;
constexpr DWORD LBS_COMBOBOX = 0x8000;
constexpr DWORD LBS_STANDARD = 0x00A00003;  // LBS_NOTIFY | LBS_SORT | WS_VSCROLL | WS_BORDER

// ---- Messages ----
constexpr UINT LB_ADDSTRING = 0x0180;          // lParam text (or data); returns the index
constexpr UINT LB_INSERTSTRING = 0x0181;       // wParam index (-1: at the end)
constexpr UINT LB_DELETESTRING = 0x0182;       // returns the count left
constexpr UINT LB_SELITEMRANGEEX = 0x0183;
constexpr UINT LB_RESETCONTENT = 0x0184;
constexpr UINT LB_SETSEL = 0x0185;             // multi-select: wParam on/off, lParam index (-1: all)
constexpr UINT LB_SETCURSEL = 0x0186;          // single-select: wParam index (-1: none)
constexpr UINT LB_GETSEL = 0x0187;
constexpr UINT LB_GETCURSEL = 0x0188;
constexpr UINT LB_GETTEXT = 0x0189;            // wParam index, lParam buffer; returns the length
constexpr UINT LB_GETTEXTLEN = 0x018A;
constexpr UINT LB_GETCOUNT = 0x018B;
constexpr UINT LB_SELECTSTRING = 0x018C;       // wParam start (-1: from the top), lParam prefix
constexpr UINT LB_DIR = 0x018D;
constexpr UINT LB_GETTOPINDEX = 0x018E;
constexpr UINT LB_FINDSTRING = 0x018F;         // wParam start, lParam prefix (case-insensitive)
constexpr UINT LB_GETSELCOUNT = 0x0190;
constexpr UINT LB_GETSELITEMS = 0x0191;        // wParam room, lParam int buffer
constexpr UINT LB_SETTABSTOPS = 0x0192;
constexpr UINT LB_GETHORIZONTALEXTENT = 0x0193;
constexpr UINT LB_SETHORIZONTALEXTENT = 0x0194;
constexpr UINT LB_SETCOLUMNWIDTH = 0x0195;
constexpr UINT LB_ADDFILE = 0x0196;
constexpr UINT LB_SETTOPINDEX = 0x0197;
constexpr UINT LB_GETITEMRECT = 0x0198;        // wParam index, lParam RECT*
constexpr UINT LB_GETITEMDATA = 0x0199;
constexpr UINT LB_SETITEMDATA = 0x019A;
constexpr UINT LB_SELITEMRANGE = 0x019B;
constexpr UINT LB_SETANCHORINDEX = 0x019C;
constexpr UINT LB_GETANCHORINDEX = 0x019D;
constexpr UINT LB_SETCARETINDEX = 0x019E;
constexpr UINT LB_GETCARETINDEX = 0x019F;
constexpr UINT LB_SETITEMHEIGHT = 0x01A0;      // wParam index (variable) , lParam height
constexpr UINT LB_GETITEMHEIGHT = 0x01A1;
constexpr UINT LB_FINDSTRINGEXACT = 0x01A2;
constexpr UINT LB_SETLOCALE = 0x01A5;
constexpr UINT LB_GETLOCALE = 0x01A6;
constexpr UINT LB_SETCOUNT = 0x01A7;
constexpr UINT LB_INITSTORAGE = 0x01A8;
constexpr UINT LB_ITEMFROMPOINT = 0x01A9;      // lParam client point; HIWORD 1 when outside

constexpr LRESULT LB_OKAY = 0;
constexpr LRESULT LB_ERR = -1;
constexpr LRESULT LB_ERRSPACE = -2;

// ---- Notifications (WM_COMMAND, high word of wParam) ----
constexpr WORD LBN_ERRSPACE = static_cast<WORD>(-2);
constexpr WORD LBN_SELCHANGE = 1;
constexpr WORD LBN_DBLCLK = 2;
constexpr WORD LBN_SELCANCEL = 3;
constexpr WORD LBN_SETFOCUS = 4;
constexpr WORD LBN_KILLFOCUS = 5;

// Registers "LISTBOX" and "ComboLBox" (idempotent).
void RegisterListBoxWindowClass();

namespace listbox_detail {
// Binds a "ComboLBox" list to the combo box that dropped it: mouse and key actions in the
// list are reported to the combo through the callbacks below instead of LBN_ codes.
struct ComboLink {
  HWND combo = nullptr;
  // The user picked the item under the mouse (ok) or clicked outside the list (!ok).
  void (*close)(HWND combo, bool ok) = nullptr;
  // The highlighted item changed under the mouse.
  void (*tracked)(HWND combo, int index) = nullptr;
};
void SetComboLink(HWND list, const ComboLink& link);
}  // namespace listbox_detail
