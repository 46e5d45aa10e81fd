// The native combo box: the window class "COMBOBOX". It is a selection field (an "EDIT"
// child for CBS_SIMPLE and CBS_DROPDOWN, drawn by itself for CBS_DROPDOWNLIST), a button,
// and a list of class "ComboLBox" that holds the items: a child below the field for
// CBS_SIMPLE, otherwise a non-activating top-level popup that drops down under the combo
// box. While it is dropped the list holds the mouse capture and the keyboard focus stays in
// the combo box; a press outside the list closes it (that press goes nowhere else), as do
// Escape, Enter, F4 and picking an item.
//
// Items live in the list, so the CB_ item messages are its LB_ messages. The parent hears
// WM_COMMAND with CBN_* codes; owner-drawn items (CBS_OWNERDRAWFIXED/VARIABLE) are drawn
// and measured by the parent through WM_DRAWITEM/WM_MEASUREITEM with CtlType ODT_COMBOBOX
// and hwndItem the combo box (itemState ODS_COMBOBOXEDIT for the selection field).
//
// The button sits at the right; with WS_EX_LEFTSCROLLBAR (a right-to-left layout, also set
// on a window that exists) it sits at the left and the field follows it.
//
// The edit child is subclassed by the combo box for its navigation keys; it is reachable
// (CB_GETCOMBOBOXINFO) so that others can subclass it further.
#pragma once

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"

// ---- Styles ----
constexpr DWORD CBS_SIMPLE = 0x0001;
constexpr DWORD CBS_DROPDOWN = 0x0002;
constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr DWORD CBS_OWNERDRAWFIXED = 0x0010;
constexpr DWORD CBS_OWNERDRAWVARIABLE = 0x0020;
constexpr DWORD CBS_AUTOHSCROLL = 0x0040;
constexpr DWORD CBS_OEMCONVERT = 0x0080;
constexpr DWORD CBS_SORT = 0x0100;
constexpr DWORD CBS_HASSTRINGS = 0x0200;
constexpr DWORD CBS_NOINTEGRALHEIGHT = 0x0400;
constexpr DWORD CBS_DISABLENOSCROLL = 0x0800;
constexpr DWORD CBS_UPPERCASE = 0x2000;
constexpr DWORD CBS_LOWERCASE = 0x4000;

// ---- Messages ----
constexpr UINT CB_GETEDITSEL = 0x0140;
constexpr UINT CB_LIMITTEXT = 0x0141;
constexpr UINT CB_SETEDITSEL = 0x0142;        // lParam MAKELONG(start, end)
constexpr UINT CB_ADDSTRING = 0x0143;
constexpr UINT CB_DELETESTRING = 0x0144;
constexpr UINT CB_DIR = 0x0145;
constexpr UINT CB_GETCOUNT = 0x0146;
constexpr UINT CB_GETCURSEL = 0x0147;
constexpr UINT CB_GETLBTEXT = 0x0148;
constexpr UINT CB_GETLBTEXTLEN = 0x0149;
constexpr UINT CB_INSERTSTRING = 0x014A;
constexpr UINT CB_RESETCONTENT = 0x014B;
constexpr UINT CB_FINDSTRING = 0x014C;        // wParam start (-1), lParam prefix; case-insensitive
constexpr UINT CB_SELECTSTRING = 0x014D;
constexpr UINT CB_SETCURSEL = 0x014E;         // no notification
constexpr UINT CB_SHOWDROPDOWN = 0x014F;      // wParam TRUE drops, FALSE closes
constexpr UINT CB_GETITEMDATA = 0x0150;
constexpr UINT CB_SETITEMDATA = 0x0151;
constexpr UINT CB_GETDROPPEDCONTROLRECT = 0x0152;  // lParam RECT* (screen)
constexpr UINT CB_SETITEMHEIGHT = 0x0153;     // wParam -1: the selection field
constexpr UINT CB_GETITEMHEIGHT = 0x0154;
constexpr UINT CB_SETEXTENDEDUI = 0x0155;
constexpr UINT CB_GETEXTENDEDUI = 0x0156;
constexpr UINT CB_GETDROPPEDSTATE = 0x0157;
constexpr UINT CB_FINDSTRINGEXACT = 0x0158;
constexpr UINT CB_SETLOCALE = 0x0159;
constexpr UINT CB_GETLOCALE = 0x015A;
constexpr UINT CB_GETTOPINDEX = 0x015B;
constexpr UINT CB_SETTOPINDEX = 0x015C;
constexpr UINT CB_GETHORIZONTALEXTENT = 0x015D;
constexpr UINT CB_SETHORIZONTALEXTENT = 0x015E;
constexpr UINT CB_GETDROPPEDWIDTH = 0x015F;
constexpr UINT CB_SETDROPPEDWIDTH = 0x0160;   // wParam width; never narrower than the combo box
constexpr UINT CB_INITSTORAGE = 0x0161;
constexpr UINT CB_GETCOMBOBOXINFO = 0x0164;   // lParam COMBOBOXINFO*
constexpr UINT CB_SETMINVISIBLE = 0x1701;     // wParam items shown when dropped
constexpr UINT CB_GETMINVISIBLE = 0x1702;
constexpr UINT CB_SETCUEBANNER = 0x1703;      // lParam const char16_t* shown while empty
constexpr UINT CB_GETCUEBANNER = 0x1704;      // wParam char16_t* buffer, lParam its size

constexpr LRESULT CB_OKAY = 0;
constexpr LRESULT CB_ERR = -1;
constexpr LRESULT CB_ERRSPACE = -2;

// ---- Notifications (WM_COMMAND, high word of wParam) ----
constexpr WORD CBN_ERRSPACE = static_cast<WORD>(-1);
constexpr WORD CBN_SELCHANGE = 1;
constexpr WORD CBN_DBLCLK = 2;
constexpr WORD CBN_SETFOCUS = 3;
constexpr WORD CBN_KILLFOCUS = 4;
constexpr WORD CBN_EDITCHANGE = 5;
constexpr WORD CBN_EDITUPDATE = 6;
constexpr WORD CBN_DROPDOWN = 7;
constexpr WORD CBN_CLOSEUP = 8;
constexpr WORD CBN_SELENDOK = 9;
constexpr WORD CBN_SELENDCANCEL = 10;

struct COMBOBOXINFO {
  DWORD cbSize = sizeof(COMBOBOXINFO);
  RECT rcItem;    // the selection field (client coordinates)
  RECT rcButton;  // the drop-down button
  DWORD stateButton = 0;
  HWND hwndCombo = nullptr;
  HWND hwndItem = nullptr;  // the edit child; nullptr for CBS_DROPDOWNLIST
  HWND hwndList = nullptr;
};

// The control id of the edit child.
constexpr int kComboEditId = 1001;

// Registers "COMBOBOX" and the list classes it uses (idempotent).
void RegisterComboBoxWindowClass();
