// The native list view: the window class "SysListView32". In report style one row per
// item, columns of captions and sub-item texts under a "SysHeader32" child with control
// id 0; in list style the same rows (caption only) flow down columns from left to right; in
// the icon styles items sit in cells (the large image over a caption of up to two wrapped
// lines, or the small image beside a one-line caption) placed top row first
// (LVS_ALIGNTOP) or left column first (LVS_ALIGNLEFT). An icon-style item keeps its place
// (LVM_SETITEMPOSITION, LVM_GETITEMPOSITION) until LVM_ARRANGE places all of them again;
// with LVS_AUTOARRANGE they are placed again after every insertion, deletion, sort and size
// change. Work areas (LVM_SETWORKAREAS) split the icon view: items are arranged inside the
// first one.
//
// Owner data (LVS_OWNERDATA): the window holds only a count (LVM_SETITEMCOUNT) and the
// selection, focus and cut bits of each item; everything else is asked of the parent by
// LVN_GETDISPINFOA whenever it is needed (drawn, measured, tipped, searched). Before
// painting, the parent hears LVN_ODCACHEHINT with the range about to be drawn; a search
// (LVM_FINDITEMA, typing an item's first letters) asks it by LVN_ODFINDITEMA; a range of
// items changing state together (Shift+click, Shift+arrows) is told once by
// LVN_ODSTATECHANGED, and clearing the whole selection by one LVN_ITEMCHANGED for item -1.
// The icon styles of an owner-data list are always arranged by index. LVS_OWNERDATA counts
// as the window is made; changing it later does nothing.
//
// It keeps the items (caption, sub-item texts, state bits, image, data) and the columns,
// paints them, scrolls, hit-tests, and answers the LVM_* messages with their classic
// packing. The parent hears WM_NOTIFY: every state change of an item goes through
// LVN_ITEMCHANGING (answering nonzero vetoes it) and LVN_ITEMCHANGED; clicks give NM_CLICK,
// NM_DBLCLK, NM_RCLICK (NMITEMACTIVATE), a click on a column caption LVN_COLUMNCLICK, keys
// LVN_KEYDOWN, hovering an item with LVS_EX_INFOTIP LVN_GETINFOTIPA. Header notifications
// reach the list view (the header's parent), which passes them on to its own parent.
//
// Check boxes (LVS_EX_CHECKBOXES) are the state image: 1 unchecked (0x1000 in the state),
// 2 checked (0x2000). A click on the box or Space on the focused item toggles it through
// the same LVN_ITEMCHANGING veto.
#pragma once

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/native/header.h"
#include "platform/ui/window/window.h"

// ---- Styles ----
constexpr DWORD LVS_ICON = 0x0000;
constexpr DWORD LVS_REPORT = 0x0001;
constexpr DWORD LVS_SMALLICON = 0x0002;
constexpr DWORD LVS_LIST = 0x0003;
constexpr DWORD LVS_TYPEMASK = 0x0003;
constexpr DWORD LVS_SINGLESEL = 0x0004;
constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
constexpr DWORD LVS_SORTASCENDING = 0x0010;
constexpr DWORD LVS_SORTDESCENDING = 0x0020;
constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
constexpr DWORD LVS_NOLABELWRAP = 0x0080;
constexpr DWORD LVS_AUTOARRANGE = 0x0100;
constexpr DWORD LVS_EDITLABELS = 0x0200;
constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
constexpr DWORD LVS_ALIGNLEFT = 0x0800;
constexpr DWORD LVS_OWNERDATA = 0x1000;
constexpr DWORD LVS_NOSCROLL = 0x2000;
constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
constexpr DWORD LVS_NOSORTHEADER = 0x8000;

constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
constexpr DWORD LVS_EX_SUBITEMIMAGES = 0x0002;
constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
constexpr DWORD LVS_EX_TRACKSELECT = 0x0008;
constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;
constexpr DWORD LVS_EX_ONECLICKACTIVATE = 0x0040;
constexpr DWORD LVS_EX_TWOCLICKACTIVATE = 0x0080;
constexpr DWORD LVS_EX_FLATSB = 0x0100;
constexpr DWORD LVS_EX_REGIONAL = 0x0200;
constexpr DWORD LVS_EX_INFOTIP = 0x0400;
constexpr DWORD LVS_EX_UNDERLINEHOT = 0x0800;
constexpr DWORD LVS_EX_UNDERLINECOLD = 0x1000;
constexpr DWORD LVS_EX_LABELTIP = 0x4000;

// ---- Items and columns ----
constexpr UINT LVIF_TEXT = 0x0001;
constexpr UINT LVIF_IMAGE = 0x0002;
constexpr UINT LVIF_PARAM = 0x0004;
constexpr UINT LVIF_STATE = 0x0008;
constexpr UINT LVIF_INDENT = 0x0010;

// An image list as the window sees it (LVM_SETIMAGELIST lParam): the size of its images and
// a way to draw one on a device context. The window does not own it.
class ListViewImages {
 public:
  virtual ~ListViewImages() = default;
  virtual SIZE ImageSize() const = 0;
  // Draws image index (nothing outside the list) with its top-left at (x, y); selected
  // images are blended with the highlight colour.
  virtual void DrawImage(HDC dc, int index, int x, int y, bool selected) const = 0;
};

constexpr UINT LVIS_FOCUSED = 0x0001;
constexpr UINT LVIS_SELECTED = 0x0002;
constexpr UINT LVIS_CUT = 0x0004;
constexpr UINT LVIS_DROPHILITED = 0x0008;
constexpr UINT LVIS_OVERLAYMASK = 0x0F00;
constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }

struct LVITEMA {
  UINT mask = 0;
  int iItem = 0;
  int iSubItem = 0;
  UINT state = 0;
  UINT stateMask = 0;
  char* pszText = nullptr;  // GBK; the get messages copy into it (cchTextMax bytes)
  int cchTextMax = 0;
  int iImage = 0;
  LPARAM lParam = 0;
  int iIndent = 0;
};
using LVITEM = LVITEMA;

constexpr UINT LVCF_FMT = 0x0001;
constexpr UINT LVCF_WIDTH = 0x0002;
constexpr UINT LVCF_TEXT = 0x0004;
constexpr UINT LVCF_SUBITEM = 0x0008;
constexpr UINT LVCF_IMAGE = 0x0010;
constexpr UINT LVCF_ORDER = 0x0020;
constexpr int LVCFMT_LEFT = 0x0000;
constexpr int LVCFMT_RIGHT = 0x0001;
constexpr int LVCFMT_CENTER = 0x0002;
constexpr int LVCFMT_JUSTIFYMASK = 0x0003;
constexpr int LVCFMT_IMAGE = 0x0800;

struct LVCOLUMNA {
  UINT mask = 0;
  int fmt = 0;
  int cx = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iSubItem = 0;
  int iImage = 0;
  int iOrder = 0;
};
using LVCOLUMN = LVCOLUMNA;

constexpr int LVSCW_AUTOSIZE = -1;
constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;

constexpr UINT LVNI_ALL = 0x0000;
constexpr UINT LVNI_FOCUSED = 0x0001;
constexpr UINT LVNI_SELECTED = 0x0002;
constexpr UINT LVNI_CUT = 0x0004;
constexpr UINT LVNI_DROPHILITED = 0x0008;
constexpr UINT LVNI_ABOVE = 0x0100;
constexpr UINT LVNI_BELOW = 0x0200;
constexpr UINT LVNI_TOLEFT = 0x0400;
constexpr UINT LVNI_TORIGHT = 0x0800;

constexpr int LVIR_BOUNDS = 0;
constexpr int LVIR_ICON = 1;
constexpr int LVIR_LABEL = 2;
constexpr int LVIR_SELECTBOUNDS = 3;

constexpr UINT LVHT_NOWHERE = 0x0001;
constexpr UINT LVHT_ONITEMICON = 0x0002;
constexpr UINT LVHT_ONITEMLABEL = 0x0004;
constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
constexpr UINT LVHT_ONITEM = LVHT_ONITEMICON | LVHT_ONITEMLABEL | LVHT_ONITEMSTATEICON;
constexpr UINT LVHT_ABOVE = 0x0008;
constexpr UINT LVHT_BELOW = 0x0010;
constexpr UINT LVHT_TORIGHT = 0x0020;
constexpr UINT LVHT_TOLEFT = 0x0040;

struct LVHITTESTINFO {
  POINT pt;
  UINT flags = 0;
  int iItem = -1;
  int iSubItem = 0;
};


// LVM_FINDITEMA: what to look for from iStart + 1 (-1: from the first item).
constexpr UINT LVFI_PARAM = 0x0001;
constexpr UINT LVFI_STRING = 0x0002;
constexpr UINT LVFI_PARTIAL = 0x0008;   // the caption begins with psz (no case)
constexpr UINT LVFI_WRAP = 0x0020;      // go on from the first item after the last
constexpr UINT LVFI_NEARESTXY = 0x0040;

struct LVFINDINFOA {
  UINT flags = 0;
  const char* psz = nullptr;
  LPARAM lParam = 0;
  POINT pt;
  UINT vkDirection = 0;
};

// LVM_ARRANGE wParam.
constexpr int LVA_DEFAULT = 0x0000;
constexpr int LVA_ALIGNLEFT = 0x0001;
constexpr int LVA_ALIGNTOP = 0x0002;
constexpr int LVA_SNAPTOGRID = 0x0005;

constexpr int LVSIL_NORMAL = 0;
constexpr int LVSIL_SMALL = 1;
constexpr int LVSIL_STATE = 2;

// Compares two items' lParam values for LVM_SORTITEMS (negative, zero, positive).
using PFNLVCOMPARE = int (*)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);

// ---- Messages ----
constexpr UINT LVM_FIRST = 0x1000;
constexpr UINT LVM_GETBKCOLOR = LVM_FIRST + 0;
constexpr UINT LVM_SETBKCOLOR = LVM_FIRST + 1;        // lParam COLORREF (CLR_NONE)
constexpr UINT LVM_GETIMAGELIST = LVM_FIRST + 2;
constexpr UINT LVM_SETIMAGELIST = LVM_FIRST + 3;
constexpr UINT LVM_GETITEMCOUNT = LVM_FIRST + 4;
constexpr UINT LVM_GETITEMA = LVM_FIRST + 5;
constexpr UINT LVM_SETITEMA = LVM_FIRST + 6;
constexpr UINT LVM_INSERTITEMA = LVM_FIRST + 7;       // lParam LVITEMA*; returns the index
constexpr UINT LVM_DELETEITEM = LVM_FIRST + 8;
constexpr UINT LVM_DELETEALLITEMS = LVM_FIRST + 9;
constexpr UINT LVM_GETNEXTITEM = LVM_FIRST + 12;      // wParam start (-1), lParam LVNI_*
constexpr UINT LVM_FINDITEMA = LVM_FIRST + 13;        // wParam start (-1), lParam LVFINDINFOA*
constexpr UINT LVM_GETITEMRECT = LVM_FIRST + 14;      // wParam index, lParam RECT* (left = LVIR_*)
constexpr UINT LVM_SETITEMPOSITION = LVM_FIRST + 15;  // wParam index, lParam MAKELPARAM(x, y) (view coordinates)
constexpr UINT LVM_GETITEMPOSITION = LVM_FIRST + 16;  // wParam index, lParam POINT* (view coordinates; a report row's client ones)
constexpr UINT LVM_GETSTRINGWIDTHA = LVM_FIRST + 17;
constexpr UINT LVM_HITTEST = LVM_FIRST + 18;          // lParam LVHITTESTINFO*
constexpr UINT LVM_ENSUREVISIBLE = LVM_FIRST + 19;    // wParam index, lParam partial OK
constexpr UINT LVM_SCROLL = LVM_FIRST + 20;           // wParam dx, lParam dy (pixels)
constexpr UINT LVM_REDRAWITEMS = LVM_FIRST + 21;
constexpr UINT LVM_ARRANGE = LVM_FIRST + 22;          // wParam LVA_*
constexpr UINT LVM_EDITLABELA = LVM_FIRST + 23;        // wParam index (-1 cancels an edit); returns the edit or nullptr
constexpr UINT LVM_GETEDITCONTROL = LVM_FIRST + 24;    // the label's edit while one is being edited
constexpr UINT LVM_GETCOLUMNA = LVM_FIRST + 25;
constexpr UINT LVM_SETCOLUMNA = LVM_FIRST + 26;
constexpr UINT LVM_INSERTCOLUMNA = LVM_FIRST + 27;
constexpr UINT LVM_DELETECOLUMN = LVM_FIRST + 28;
constexpr UINT LVM_GETCOLUMNWIDTH = LVM_FIRST + 29;
constexpr UINT LVM_SETCOLUMNWIDTH = LVM_FIRST + 30;   // wParam column, lParam width or LVSCW_*
constexpr UINT LVM_GETHEADER = LVM_FIRST + 31;
constexpr UINT LVM_GETVIEWRECT = LVM_FIRST + 34;
constexpr UINT LVM_GETTEXTCOLOR = LVM_FIRST + 35;
constexpr UINT LVM_SETTEXTCOLOR = LVM_FIRST + 36;
constexpr UINT LVM_GETTEXTBKCOLOR = LVM_FIRST + 37;
constexpr UINT LVM_SETTEXTBKCOLOR = LVM_FIRST + 38;
constexpr UINT LVM_GETTOPINDEX = LVM_FIRST + 39;
constexpr UINT LVM_GETCOUNTPERPAGE = LVM_FIRST + 40;
constexpr UINT LVM_GETORIGIN = LVM_FIRST + 41;        // lParam POINT*: the view point at the client's top-left
constexpr UINT LVM_UPDATE = LVM_FIRST + 42;
constexpr UINT LVM_SETITEMSTATE = LVM_FIRST + 43;     // wParam index (-1: all), lParam LVITEMA*
constexpr UINT LVM_GETITEMSTATE = LVM_FIRST + 44;     // wParam index, lParam mask
constexpr UINT LVM_GETITEMTEXTA = LVM_FIRST + 45;
constexpr UINT LVM_SETITEMTEXTA = LVM_FIRST + 46;
// Owner data: the number of items (their states are kept where the count still holds
// them); otherwise only room made ahead.
constexpr UINT LVM_SETITEMCOUNT = LVM_FIRST + 47;
constexpr UINT LVM_SORTITEMS = LVM_FIRST + 48;        // wParam lParamSort, lParam PFNLVCOMPARE
constexpr UINT LVM_GETSELECTEDCOUNT = LVM_FIRST + 50;
constexpr UINT LVM_SETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 54;  // wParam mask (0: all), lParam styles
constexpr UINT LVM_GETEXTENDEDLISTVIEWSTYLE = LVM_FIRST + 55;
constexpr UINT LVM_GETSUBITEMRECT = LVM_FIRST + 56;   // lParam RECT* (top = sub-item, left = LVIR_*)
constexpr UINT LVM_SUBITEMHITTEST = LVM_FIRST + 57;
constexpr UINT LVM_SETHOTITEM = LVM_FIRST + 60;
// Work areas: wParam the number of rectangles (view coordinates; 0 removes them), lParam
// RECT*. LVM_GETWORKAREAS copies up to wParam of them; LVM_GETNUMBEROFWORKAREAS lParam UINT*.
constexpr UINT LVM_SETWORKAREAS = LVM_FIRST + 65;
constexpr UINT LVM_GETWORKAREAS = LVM_FIRST + 70;
constexpr UINT LVM_GETNUMBEROFWORKAREAS = LVM_FIRST + 73;
constexpr UINT LVM_GETHOTITEM = LVM_FIRST + 61;
// The pause (ms) the mouse rests on an item before LVS_EX_TRACKSELECT selects it; -1 (the
// default) is the system's hover time.
constexpr UINT LVM_SETHOVERTIME = LVM_FIRST + 71;  // lParam the time; returns the old one
constexpr UINT LVM_GETHOVERTIME = LVM_FIRST + 72;
constexpr UINT LVM_CANCELEDITLABEL = LVM_FIRST + 179;
constexpr UINT LVM_GETITEM = LVM_GETITEMA;
constexpr UINT LVM_EDITLABEL = LVM_EDITLABELA;
constexpr UINT LVM_SETITEM = LVM_SETITEMA;
constexpr UINT LVM_INSERTITEM = LVM_INSERTITEMA;
constexpr UINT LVM_GETCOLUMN = LVM_GETCOLUMNA;
constexpr UINT LVM_SETCOLUMN = LVM_SETCOLUMNA;
constexpr UINT LVM_INSERTCOLUMN = LVM_INSERTCOLUMNA;
constexpr UINT LVM_GETITEMTEXT = LVM_GETITEMTEXTA;
constexpr UINT LVM_SETITEMTEXT = LVM_SETITEMTEXTA;
constexpr UINT LVM_GETSTRINGWIDTH = LVM_GETSTRINGWIDTHA;

// ---- Notifications ----
constexpr UINT LVN_FIRST = static_cast<UINT>(-100);
constexpr UINT LVN_ITEMCHANGING = LVN_FIRST - 0;
constexpr UINT LVN_ITEMCHANGED = LVN_FIRST - 1;
constexpr UINT LVN_INSERTITEM = LVN_FIRST - 2;
constexpr UINT LVN_DELETEITEM = LVN_FIRST - 3;
constexpr UINT LVN_DELETEALLITEMS = LVN_FIRST - 4;
constexpr UINT LVN_BEGINLABELEDITA = LVN_FIRST - 5;
constexpr UINT LVN_ENDLABELEDITA = LVN_FIRST - 6;
constexpr UINT LVN_COLUMNCLICK = LVN_FIRST - 8;
constexpr UINT LVN_BEGINDRAG = LVN_FIRST - 9;
constexpr UINT LVN_BEGINRDRAG = LVN_FIRST - 11;
constexpr UINT LVN_ODCACHEHINT = LVN_FIRST - 13;
constexpr UINT LVN_ITEMACTIVATE = LVN_FIRST - 14;
constexpr UINT LVN_ODSTATECHANGED = LVN_FIRST - 15;
constexpr UINT LVN_HOTTRACK = LVN_FIRST - 21;
constexpr UINT LVN_GETDISPINFOA = LVN_FIRST - 50;
constexpr UINT LVN_ODFINDITEMA = LVN_FIRST - 52;
constexpr UINT LVN_KEYDOWN = LVN_FIRST - 55;
constexpr UINT LVN_GETINFOTIPA = LVN_FIRST - 57;
constexpr UINT LVN_GETINFOTIPW = LVN_FIRST - 58;
constexpr UINT LVN_GETINFOTIP = LVN_GETINFOTIPA;

struct NMLISTVIEW {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;  // LVIF_* of what changed
  POINT ptAction;
  LPARAM lParam = 0;
};

struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem = -1;
  int iSubItem = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
  UINT uChanged = 0;
  POINT ptAction;
  LPARAM lParam = 0;
  UINT uKeyFlags = 0;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey = 0;
  UINT flags = 0;
};

// Label editing (LVS_EDITLABELS: a slow second click on the focused item or F2; or
// LVM_EDITLABEL). LVN_BEGINLABELEDITA asks the parent first (nonzero refuses); the label
// then becomes an edit over the item, where Enter (or leaving it) ends the edit and Escape
// cancels it. LVN_ENDLABELEDITA tells the parent the new text in item.pszText (nullptr when
// cancelled); a nonzero answer makes it the item's text.
struct NMLVDISPINFOA {
  NMHDR hdr;
  LVITEMA item;
};

// Owner data: the items iFrom..iTo are about to be drawn.
struct NMLVCACHEHINT {
  NMHDR hdr;
  int iFrom = 0;
  int iTo = 0;
};

// Owner data: the parent answers the index of the item that matches lvfi from iStart, or -1.
struct NMLVFINDITEMA {
  NMHDR hdr;
  int iStart = -1;
  LVFINDINFOA lvfi;
};

// Owner data: the items iFrom..iTo went from uOldState to uNewState together.
struct NMLVODSTATECHANGE {
  NMHDR hdr;
  int iFrom = 0;
  int iTo = 0;
  UINT uNewState = 0;
  UINT uOldState = 0;
};

// LVN_GETINFOTIPA: the parent writes the tip into pszText (cchTextMax bytes). The list
// view starts the buffer with the item's caption.
struct NMLVGETINFOTIPA {
  NMHDR hdr;
  DWORD dwFlags = 0;
  char* pszText = nullptr;
  int cchTextMax = 0;
  int iItem = -1;
  int iSubItem = 0;
  LPARAM lParam = 0;
};

// NM_CUSTOMDRAW: the parent is asked before the view paints (CDDS_PREPAINT) and, when it
// answers CDRF_NOTIFYITEMDRAW, before each row (CDDS_ITEMPREPAINT), where it may set the
// row's text colours, select a font into the DC (CDRF_NEWFONT) or draw the row itself
// (CDRF_SKIPDEFAULT).
constexpr DWORD CDDS_PREPAINT = 0x00000001;
constexpr DWORD CDDS_POSTPAINT = 0x00000002;
constexpr DWORD CDDS_PREERASE = 0x00000003;
constexpr DWORD CDDS_POSTERASE = 0x00000004;
constexpr DWORD CDDS_ITEM = 0x00010000;
constexpr DWORD CDDS_ITEMPREPAINT = CDDS_ITEM | CDDS_PREPAINT;
constexpr DWORD CDDS_ITEMPOSTPAINT = CDDS_ITEM | CDDS_POSTPAINT;
constexpr DWORD CDDS_SUBITEM = 0x00020000;
constexpr LRESULT CDRF_DODEFAULT = 0x00000000;
constexpr LRESULT CDRF_NEWFONT = 0x00000002;
constexpr LRESULT CDRF_SKIPDEFAULT = 0x00000004;
constexpr LRESULT CDRF_NOTIFYPOSTPAINT = 0x00000010;
constexpr LRESULT CDRF_NOTIFYITEMDRAW = 0x00000020;
constexpr LRESULT CDRF_NOTIFYSUBITEMDRAW = 0x00000020;
constexpr LRESULT CDRF_NOTIFYPOSTERASE = 0x00000040;
constexpr UINT CDIS_SELECTED = 0x0001;
constexpr UINT CDIS_GRAYED = 0x0002;
constexpr UINT CDIS_DISABLED = 0x0004;
constexpr UINT CDIS_CHECKED = 0x0008;
constexpr UINT CDIS_FOCUS = 0x0010;
constexpr UINT CDIS_DEFAULT = 0x0020;
constexpr UINT CDIS_HOT = 0x0040;

struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage = 0;
  HDC hdc = nullptr;
  RECT rc;
  ULONG_PTR dwItemSpec = 0;  // the row
  UINT uItemState = 0;       // CDIS_*
  LPARAM lItemlParam = 0;
};

struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText = CLR_DEFAULT;
  COLORREF clrTextBk = CLR_DEFAULT;
  int iSubItem = 0;
};

// Registers "SysListView32" and the header class (idempotent).
void RegisterListViewWindowClass();
