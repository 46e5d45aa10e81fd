// The native list view in report style. One ListView record per window, found by handle.
#include "platform/ui/native/listview.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/timers.h"

namespace {

constexpr int kCheckSize = 13;     // the check box drawn in the state-image cell
constexpr int kStateCell = 16;     // width of the state-image cell
constexpr int kLargeIcon = 32;     // the large image's size without a list
constexpr int kIconSpacing = 44;   // what an icon cell adds to the large image's width
constexpr int kListLabelWidth = 100;  // the label's part of a list or small-icon cell
constexpr int kLabelMargin = 2;
constexpr UINT kUnchecked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT kChecked = INDEXTOSTATEIMAGEMASK(2);

struct Item {
  std::string text;
  std::vector<std::string> sub;  // sub-item texts: sub[k] is sub-item k + 1
  UINT state = 0;
  int image = -1;
  LPARAM data = 0;
  POINT pos{};                   // icon styles: the cell's top-left in view coordinates
};

struct Column {
  int fmt = LVCFMT_LEFT;
  int subItem = 0;
  int image = -1;
};

struct ListView {
  HWND hwnd = nullptr;
  HWND header = nullptr;
  std::vector<Item> items;
  std::vector<UINT> odStates;    // owner data: each item's state bits (the rest is the parent's)
  std::vector<Column> columns;
  DWORD exStyle = 0;
  HFONT font = nullptr;
  COLORREF bkColor = CLR_DEFAULT;      // CLR_DEFAULT: the window colour
  COLORREF textColor = CLR_DEFAULT;
  COLORREF textBkColor = CLR_DEFAULT;
  LONG_PTR imageLists[3] = {0, 0, 0};  // ListViewImages*
  int top = 0;           // report: first row shown
  int scrollX = 0;       // report: horizontal scroll in pixels
  POINT origin{};        // other styles: the view point at the client's top-left
  int listColumnWidth = 0;  // list style: the width of its columns (0: the default)
  std::vector<RECT> workAreas;  // view coordinates
  int freeHint = 0;      // icon styles: the slots before it are taken
  DWORD viewType = LVS_ICON;  // the style the items are laid out for
  bool ownerData = false;     // LVS_OWNERDATA
  int rowHeight = 16;
  int textHeight = 13;   // one line of the font
  int headerHeight = 0;
  int hot = -1;          // item under the mouse (LVS_EX_INFOTIP asks its tip once)
  int hoverTime = -1;    // LVM_SETHOVERTIME; -1: kSystemHoverTime
  bool focused = false;
  HWND edit = nullptr;   // the label's edit while an item is being edited
  int editItem = -1;     // the item it edits
  bool endingEdit = false;   // LVN_ENDLABELEDITA is being sent
  int pendingEdit = -1;  // the item a slow second click edits when the double-click time ends
  std::string typed;     // the letters typed so far for the incremental search
  LONG typedAt = 0;      // the message time of the last of them
};

constexpr UINT_PTR kEditTimer = 0x4C45;  // runs out on a slow second click
constexpr UINT_PTR kHoverTimer = 0x4C48;  // runs out when the mouse has rested on the hot item
constexpr UINT kSystemHoverTime = 400;

WindowStates<ListView>& Table() {
  static WindowStates<ListView> table;
  return table;
}
ListView* Find(HWND h) { return Table().Find(h); }
void EndLabelEdit(ListView& lv, bool commit);

DWORD Style(const ListView& lv) { return static_cast<DWORD>(GetWindowLongPtr(lv.hwnd, GWL_STYLE)); }
// Kept from the style (asked for every item, so not read from the window each time).
bool OwnerData(const ListView& lv) { return lv.ownerData; }
int Count(const ListView& lv) {
  return static_cast<int>(OwnerData(lv) ? lv.odStates.size() : lv.items.size());
}
bool Valid(const ListView& lv, int i) { return i >= 0 && i < Count(lv); }
int ColumnCount(const ListView& lv) { return static_cast<int>(lv.columns.size()); }
bool Checkboxes(const ListView& lv) { return (lv.exStyle & LVS_EX_CHECKBOXES) != 0; }
bool FullRow(const ListView& lv) { return (lv.exStyle & LVS_EX_FULLROWSELECT) != 0; }
const ListViewImages* Images(const ListView& lv, int which) {
  return reinterpret_cast<const ListViewImages*>(lv.imageLists[which]);
}
bool HasSmallImages(const ListView& lv) { return lv.imageLists[LVSIL_SMALL] != 0; }
DWORD ViewType(const ListView& lv) { return Style(lv) & LVS_TYPEMASK; }
bool IsReport(const ListView& lv) { return ViewType(lv) == LVS_REPORT; }
bool IsList(const ListView& lv) { return ViewType(lv) == LVS_LIST; }
bool IsIconStyle(const ListView& lv) { return ViewType(lv) == LVS_ICON || ViewType(lv) == LVS_SMALLICON; }

UINT StateOf(const ListView& lv, int i) {
  return OwnerData(lv) ? lv.odStates[static_cast<size_t>(i)] : lv.items[static_cast<size_t>(i)].state;
}
void StoreState(ListView& lv, int i, UINT state) {
  if (OwnerData(lv))
    lv.odStates[static_cast<size_t>(i)] = state;
  else
    lv.items[static_cast<size_t>(i)].state = state;
}
LPARAM DataOf(const ListView& lv, int i) { return OwnerData(lv) ? 0 : lv.items[static_cast<size_t>(i)].data; }

UINT_PTR Id(const ListView& lv) { return static_cast<UINT_PTR>(GetWindowLongPtr(lv.hwnd, GWLP_ID)); }

LRESULT SendNotify(ListView& lv, NMHDR* hdr, UINT code) {
  hdr->hwndFrom = lv.hwnd;
  hdr->idFrom = Id(lv);
  hdr->code = code;
  return SendMessage(GetParent(lv.hwnd), WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

std::string SubText(const Item& it, int sub) {
  if (sub == 0) return it.text;
  if (sub - 1 < static_cast<int>(it.sub.size())) return it.sub[static_cast<size_t>(sub - 1)];
  return {};
}

// What an item shows: its text in column sub and, for the item itself, its image and
// state image bits. An owner-data list asks the parent each time.
struct Shown {
  std::string text;
  int image = -1;
  UINT stateImage = 0;
};

Shown ShownOf(const ListView& lv, int i, int sub) {
  Shown out;
  if (!Valid(lv, i)) return out;
  if (!OwnerData(lv)) {
    const Item& it = lv.items[static_cast<size_t>(i)];
    out.text = SubText(it, sub);
    out.image = it.image;
    out.stateImage = it.state & LVIS_STATEIMAGEMASK;
    return out;
  }
  char buffer[512] = {};
  NMLVDISPINFOA di;
  di.item.mask = LVIF_TEXT | (sub == 0 ? LVIF_IMAGE | LVIF_STATE : 0);
  di.item.iItem = i;
  di.item.iSubItem = sub;
  di.item.stateMask = LVIS_STATEIMAGEMASK;
  di.item.pszText = buffer;
  di.item.cchTextMax = sizeof buffer;
  di.item.iImage = -1;
  SendNotify(const_cast<ListView&>(lv), &di.hdr, LVN_GETDISPINFOA);
  if (di.item.pszText != nullptr) out.text = di.item.pszText;
  if (sub == 0) {
    out.image = di.item.iImage;
    out.stateImage = di.item.state & LVIS_STATEIMAGEMASK;
  }
  return out;
}

RECT Client(const ListView& lv) {
  RECT r;
  GetClientRect(lv.hwnd, &r);
  return r;
}

// ---- Geometry ----

int ColumnWidth(const ListView& lv, int col) {
  if (lv.header == nullptr || col < 0 || col >= ColumnCount(lv)) return 0;
  HDITEMA it;
  it.mask = HDI_WIDTH;
  SendMessage(lv.header, HDM_GETITEMA, static_cast<WPARAM>(col), reinterpret_cast<LPARAM>(&it));
  return it.cxy;
}

int ColumnLeft(const ListView& lv, int col) {
  int x = -lv.scrollX;
  for (int k = 0; k < col; ++k) x += ColumnWidth(lv, k);
  return x;
}

int TotalWidth(const ListView& lv) {
  int w = 0;
  for (int k = 0; k < ColumnCount(lv); ++k) w += ColumnWidth(lv, k);
  return w;
}

SIZE ImageSizeOf(const ListView& lv, int which) {
  const ListViewImages* images = Images(lv, which);
  if (images == nullptr) return SIZE{0, 0};
  const SIZE s = images->ImageSize();
  return SIZE{std::max<LONG>(s.cx, 0), std::max<LONG>(s.cy, 0)};
}

// The cell left of the small image that shows the check box or the state image.
int StateWidth(const ListView& lv) {
  if (Checkboxes(lv)) return kStateCell;
  return ImageSizeOf(lv, LVSIL_STATE).cx;
}
int SmallWidth(const ListView& lv) { return HasSmallImages(lv) ? std::max<int>(ImageSizeOf(lv, LVSIL_SMALL).cx, 1) : 0; }

// The large image's size; the standard icon's without a list.
SIZE LargeSize(const ListView& lv) {
  if (Images(lv, LVSIL_NORMAL) == nullptr) return SIZE{kLargeIcon, kLargeIcon};
  return ImageSizeOf(lv, LVSIL_NORMAL);
}

int TextHeight(const ListView& lv) { return std::max(lv.textHeight, 1); }
bool WrapLabels(const ListView& lv) { return !(Style(lv) & LVS_NOLABELWRAP); }

// The cell of one item in the icon styles and the list style.
SIZE CellSize(const ListView& lv) {
  switch (ViewType(lv)) {
    case LVS_ICON: {
      const SIZE img = LargeSize(lv);
      const int lines = WrapLabels(lv) ? 2 : 1;
      return SIZE{std::max<LONG>(img.cx, kLargeIcon) + kIconSpacing, img.cy + 6 + lines * TextHeight(lv) + 4};
    }
    case LVS_LIST:
      if (lv.listColumnWidth > 0) return SIZE{lv.listColumnWidth, lv.rowHeight};
      return SIZE{StateWidth(lv) + SmallWidth(lv) + kListLabelWidth, lv.rowHeight};
    default:
      return SIZE{StateWidth(lv) + SmallWidth(lv) + kListLabelWidth, lv.rowHeight};
  }
}

// Where the icon styles arrange items: the first work area, else the client area at the
// view's origin.
RECT ArrangeArea(const ListView& lv) {
  if (!lv.workAreas.empty()) return lv.workAreas.front();
  const RECT c = Client(lv);
  return RECT{0, 0, c.right, c.bottom};
}

bool AlignLeft(const ListView& lv) { return (Style(lv) & LVS_ALIGNLEFT) != 0; }

// The slots of the area: rows filled left to right, or with LVS_ALIGNLEFT (and in the list
// style) columns filled top to bottom.
bool ByColumns(const ListView& lv) { return IsList(lv) || AlignLeft(lv); }
int SlotsAcross(const ListView& lv) {
  const SIZE cell = CellSize(lv);
  const RECT area = ArrangeArea(lv);
  if (ByColumns(lv)) return std::max<int>((area.bottom - area.top) / std::max<LONG>(cell.cy, 1), 1);
  return std::max<int>((area.right - area.left) / std::max<LONG>(cell.cx, 1), 1);
}

// The top-left (view coordinates) of arranged slot k.
POINT SlotPoint(const ListView& lv, int k) {
  const SIZE cell = CellSize(lv);
  const RECT area = ArrangeArea(lv);
  const int n = SlotsAcross(lv);
  if (ByColumns(lv)) return POINT{area.left + (k / n) * cell.cx, area.top + (k % n) * cell.cy};
  return POINT{area.left + (k % n) * cell.cx, area.top + (k / n) * cell.cy};
}

// Items sit at their arranged slot (list style, owner data) or where they were put.
bool ArrangedByIndex(const ListView& lv) { return IsList(lv) || OwnerData(lv); }

POINT ViewPos(const ListView& lv, int i) {
  if (ArrangedByIndex(lv)) return SlotPoint(lv, i);
  return lv.items[static_cast<size_t>(i)].pos;
}

// The cell of item i in client coordinates (icon and list styles).
RECT CellRect(const ListView& lv, int i) {
  const POINT p = ViewPos(lv, i);
  const SIZE cell = CellSize(lv);
  const int x = p.x - lv.origin.x;
  const int y = p.y - lv.origin.y;
  return RECT{x, y, x + cell.cx, y + cell.cy};
}

int RowsTop(const ListView& lv) { return lv.headerHeight; }

int RowsPerPage(const ListView& lv) {
  const int h = Client(lv).bottom - RowsTop(lv);
  return std::max(h / std::max(lv.rowHeight, 1), 0);
}

RECT RowRect(const ListView& lv, int i) {
  if (!IsReport(lv)) return CellRect(lv, i);
  const int y = RowsTop(lv) + (i - lv.top) * lv.rowHeight;
  return RECT{-lv.scrollX, y, -lv.scrollX + std::max(TotalWidth(lv), 0), y + lv.rowHeight};
}

RECT LargeIconRect(const ListView& lv, int i) {
  const RECT cell = CellRect(lv, i);
  const SIZE img = LargeSize(lv);
  const int x = cell.left + (cell.right - cell.left - img.cx) / 2;
  return RECT{x, cell.top + 2, x + img.cx, cell.top + 2 + img.cy};
}

RECT StateRect(const ListView& lv, int i) {
  if (ViewType(lv) == LVS_ICON) {
    // Beside the large image's lower left corner.
    const RECT icon = LargeIconRect(lv, i);
    const int h = Checkboxes(lv) ? kStateCell : ImageSizeOf(lv, LVSIL_STATE).cy;
    return RECT{icon.left - StateWidth(lv), icon.bottom - h, icon.left, icon.bottom};
  }
  RECT r = RowRect(lv, i);
  r.right = r.left + StateWidth(lv);
  return r;
}

RECT IconRect(const ListView& lv, int i) {
  if (ViewType(lv) == LVS_ICON) return LargeIconRect(lv, i);
  RECT r = RowRect(lv, i);
  r.left = StateRect(lv, i).right;
  r.right = r.left + SmallWidth(lv);
  return r;
}

RECT LabelRect(const ListView& lv, int i) {
  if (ViewType(lv) == LVS_ICON) {
    const RECT cell = CellRect(lv, i);
    const RECT icon = LargeIconRect(lv, i);
    const int lines = WrapLabels(lv) ? 2 : 1;
    return RECT{cell.left + 2, icon.bottom + 4, cell.right - 2, icon.bottom + 4 + lines * TextHeight(lv)};
  }
  RECT r = RowRect(lv, i);
  r.left = IconRect(lv, i).right;
  if (!IsReport(lv)) return r;
  // Without columns the label runs to the client area's right edge.
  const LONG right = ColumnCount(lv) > 0 ? ColumnLeft(lv, 0) + ColumnWidth(lv, 0) : Client(lv).right;
  r.right = std::max<LONG>(right, r.left);
  return r;
}

RECT Union(const RECT& a, const RECT& b) {
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

RECT ItemRectOf(const ListView& lv, int i, int code) {
  switch (code) {
    case LVIR_ICON: return IconRect(lv, i);
    case LVIR_LABEL: return LabelRect(lv, i);
    case LVIR_SELECTBOUNDS: {
      if (ViewType(lv) == LVS_ICON) return Union(IconRect(lv, i), LabelRect(lv, i));
      if (FullRow(lv) && IsReport(lv)) {
        RECT r = RowRect(lv, i);
        r.left = StateRect(lv, i).right;
        return r;
      }
      RECT r = LabelRect(lv, i);
      r.left = IconRect(lv, i).left;
      return r;
    }
    default:
      if (ViewType(lv) == LVS_ICON) return Union(Union(StateRect(lv, i), IconRect(lv, i)), LabelRect(lv, i));
      return RowRect(lv, i);
  }
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The slot under client point p, or -1.
int SlotAt(const ListView& lv, POINT p) {
  const SIZE cell = CellSize(lv);
  const RECT area = ArrangeArea(lv);
  const int vx = p.x + lv.origin.x - area.left;
  const int vy = p.y + lv.origin.y - area.top;
  if (vx < 0 || vy < 0) return -1;
  const int col = vx / std::max<LONG>(cell.cx, 1);
  const int row = vy / std::max<LONG>(cell.cy, 1);
  const int n = SlotsAcross(lv);
  if (ByColumns(lv)) return row < n ? col * n + row : -1;
  return col < n ? row * n + col : -1;
}

// Hit test of the icon and list styles: the part of the item under p.
int HitTestCells(const ListView& lv, POINT p, UINT* flags) {
  int first = 0;
  int last = Count(lv) - 1;
  if (ArrangedByIndex(lv)) {
    // Only the slot under the point can hold it.
    const int k = SlotAt(lv, p);
    if (!Valid(lv, k)) {
      *flags = LVHT_NOWHERE;
      return -1;
    }
    first = last = k;
  }
  // The item drawn last lies on top.
  for (int i = last; i >= first; --i) {
    if (StateWidth(lv) > 0 && Inside(StateRect(lv, i), p)) {
      *flags = LVHT_ONITEMSTATEICON;
      return i;
    }
    if (Inside(IconRect(lv, i), p)) {
      *flags = LVHT_ONITEMICON;
      return i;
    }
    if (Inside(LabelRect(lv, i), p)) {
      *flags = LVHT_ONITEMLABEL;
      return i;
    }
  }
  *flags = LVHT_NOWHERE;
  return -1;
}

int HitTest(const ListView& lv, POINT p, UINT* flags, int* subItem) {
  const RECT client = Client(lv);
  *flags = 0;
  *subItem = 0;
  if (p.y < RowsTop(lv)) *flags |= LVHT_ABOVE;
  if (p.y >= client.bottom) *flags |= LVHT_BELOW;
  if (p.x < 0) *flags |= LVHT_TOLEFT;
  if (p.x >= client.right) *flags |= LVHT_TORIGHT;
  if (*flags != 0) return -1;
  if (!IsReport(lv)) return HitTestCells(lv, p, flags);
  const int i = lv.top + (p.y - RowsTop(lv)) / std::max(lv.rowHeight, 1);
  if (!Valid(lv, i)) {
    *flags = LVHT_NOWHERE;
    return -1;
  }
  int x = -lv.scrollX;
  for (int k = 0; k < ColumnCount(lv); ++k) {
    const int w = ColumnWidth(lv, k);
    if (p.x >= x && p.x < x + w) *subItem = lv.columns[static_cast<size_t>(k)].subItem;
    x += w;
  }
  auto in = [&](const RECT& r) { return p.x >= r.left && p.x < r.right; };
  if (in(StateRect(lv, i))) {
    *flags = LVHT_ONITEMSTATEICON;
  } else if (in(IconRect(lv, i))) {
    *flags = LVHT_ONITEMICON;
  } else if (in(LabelRect(lv, i)) || (FullRow(lv) && p.x < x)) {
    *flags = LVHT_ONITEMLABEL;
  } else {
    *flags = LVHT_NOWHERE;
    return -1;
  }
  return i;
}

void InvalidateItem(const ListView& lv, int i) {
  if (!Valid(lv, i)) return;
  RECT r = ItemRectOf(lv, i, LVIR_BOUNDS);
  if (IsReport(lv)) {
    r.left = 0;
    r.right = Client(lv).right;
  }
  InvalidateRect(lv.hwnd, &r, TRUE);
}

// The extent of the icon and list styles' items (view coordinates, from 0).
SIZE ViewExtent(const ListView& lv) {
  SIZE ext{0, 0};
  const int n = Count(lv);
  if (n == 0) return ext;
  const SIZE cell = CellSize(lv);
  auto take = [&](POINT p) {
    ext.cx = std::max<LONG>(ext.cx, p.x + cell.cx);
    ext.cy = std::max<LONG>(ext.cy, p.y + cell.cy);
  };
  if (ArrangedByIndex(lv)) {
    // The last slot reaches furthest along the filling; the last of the first row or
    // column reaches furthest across it.
    take(SlotPoint(lv, n - 1));
    take(SlotPoint(lv, std::min(n, SlotsAcross(lv)) - 1));
    return ext;
  }
  for (int i = 0; i < n; ++i) take(lv.items[static_cast<size_t>(i)].pos);
  return ext;
}

void UpdateScroll(ListView& lv) {
  if (!IsReport(lv)) {
    const SIZE ext = ViewExtent(lv);
    const RECT c = Client(lv);
    SCROLLINFO sv;
    sv.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    sv.nMin = 0;
    sv.nMax = IsList(lv) ? 0 : std::max<int>(ext.cy - 1, 0);
    sv.nPage = static_cast<UINT>(std::max<LONG>(c.bottom, 1));
    sv.nPos = lv.origin.y;
    SetScrollInfo(lv.hwnd, SB_VERT, &sv, TRUE);
    SCROLLINFO sh;
    sh.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    sh.nMin = 0;
    sh.nMax = std::max<int>(ext.cx - 1, 0);
    sh.nPage = static_cast<UINT>(std::max<LONG>(c.right, 1));
    sh.nPos = lv.origin.x;
    SetScrollInfo(lv.hwnd, SB_HORZ, &sh, TRUE);
    return;
  }
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nMin = 0;
  si.nMax = std::max(Count(lv) - 1, 0);
  si.nPage = static_cast<UINT>(std::max(RowsPerPage(lv), 1));
  si.nPos = lv.top;
  SetScrollInfo(lv.hwnd, SB_VERT, &si, TRUE);
  SCROLLINFO sh;
  sh.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  sh.nMin = 0;
  sh.nMax = std::max(TotalWidth(lv) - 1, 0);
  sh.nPage = static_cast<UINT>(std::max<LONG>(Client(lv).right, 1));
  sh.nPos = lv.scrollX;
  SetScrollInfo(lv.hwnd, SB_HORZ, &sh, TRUE);
}

void Layout(ListView& lv) {
  if (lv.header == nullptr) return;
  RECT r = Client(lv);
  WINDOWPOS wp;
  HDLAYOUT layout{&r, &wp};
  const bool hidden = (Style(lv) & LVS_NOCOLUMNHEADER) || (Style(lv) & LVS_TYPEMASK) != LVS_REPORT;
  SendMessage(lv.header, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
  lv.headerHeight = hidden ? 0 : wp.cy;
  SetWindowPos(lv.header, nullptr, -lv.scrollX, wp.y, std::max(wp.cx + lv.scrollX, TotalWidth(lv)), wp.cy,
               SWP_NOZORDER | SWP_NOACTIVATE | (hidden ? SWP_HIDEWINDOW : SWP_SHOWWINDOW));
}

int MaxTop(const ListView& lv) { return std::max(Count(lv) - std::max(RowsPerPage(lv), 1), 0); }

void SetTop(ListView& lv, int top) {
  top = std::clamp(top, 0, MaxTop(lv));
  if (top == lv.top) return;
  EndLabelEdit(lv, true);  // the edit would no longer cover its item
  lv.top = top;
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  UpdateScroll(lv);
}

// Moves the view of the icon and list styles to origin, kept inside the items' extent.
void SetOrigin(ListView& lv, POINT origin) {
  const SIZE ext = ViewExtent(lv);
  const RECT c = Client(lv);
  origin.x = std::clamp<LONG>(origin.x, 0, std::max<LONG>(ext.cx - c.right, 0));
  origin.y = IsList(lv) ? 0 : std::clamp<LONG>(origin.y, 0, std::max<LONG>(ext.cy - c.bottom, 0));
  if (origin.x == lv.origin.x && origin.y == lv.origin.y) return;
  EndLabelEdit(lv, true);
  lv.origin = origin;
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  UpdateScroll(lv);
}

void SetScrollX(ListView& lv, int x) {
  if (!IsReport(lv)) {
    SetOrigin(lv, POINT{x, lv.origin.y});
    return;
  }
  x = std::clamp(x, 0, std::max<int>(TotalWidth(lv) - Client(lv).right, 0));
  if (x == lv.scrollX) return;
  EndLabelEdit(lv, true);
  lv.scrollX = x;
  Layout(lv);
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  UpdateScroll(lv);
}

void EnsureVisible(ListView& lv, int i, bool partialOk) {
  if (!Valid(lv, i)) return;
  if (!IsReport(lv)) {
    const RECT r = ItemRectOf(lv, i, LVIR_BOUNDS);
    const RECT c = Client(lv);
    POINT o = lv.origin;
    if (partialOk && r.right > 0 && r.left < c.right && r.bottom > 0 && r.top < c.bottom) return;
    if (r.left < 0) o.x += r.left;
    else if (r.right > c.right) o.x += std::min<LONG>(r.right - c.right, r.left);
    if (r.top < 0) o.y += r.top;
    else if (r.bottom > c.bottom) o.y += std::min<LONG>(r.bottom - c.bottom, r.top);
    SetOrigin(lv, o);
    return;
  }
  const int page = std::max(RowsPerPage(lv), 1);
  if (i < lv.top) {
    SetTop(lv, i);
  } else if (i >= lv.top + page) {
    if (partialOk && i == lv.top + page) {
      const RECT r = RowRect(lv, i);
      if (r.top < Client(lv).bottom) return;
    }
    SetTop(lv, i - page + 1);
  }
}

// ---- Arrangement of the icon styles ----

bool AutoArrange(const ListView& lv) { return (Style(lv) & LVS_AUTOARRANGE) != 0; }

// Puts every item at its slot in index order.
void Arrange(ListView& lv) {
  if (!IsIconStyle(lv) || OwnerData(lv)) return;
  for (int i = 0; i < Count(lv); ++i) lv.items[static_cast<size_t>(i)].pos = SlotPoint(lv, i);
  lv.freeHint = Count(lv);
  lv.origin = POINT{0, 0};
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  UpdateScroll(lv);
}

// A new item's place: the first slot no item occupies. Slots before freeHint are known to
// be taken, so items added one after another each look at one slot.
POINT FreeSlot(ListView& lv) {
  for (int k = lv.freeHint;; ++k) {
    const POINT p = SlotPoint(lv, k);
    const bool taken = std::any_of(lv.items.begin(), lv.items.end(),
                                   [&](const Item& it) { return it.pos.x == p.x && it.pos.y == p.y; });
    if (!taken) {
      lv.freeHint = k + 1;
      return p;
    }
  }
}

// ---- State changes ----

// Changes item i's state bits in mask to state, through the veto. Returns false when the
// parent refused (or nothing changed).
bool ChangeState(ListView& lv, int i, UINT state, UINT mask) {
  if (!Valid(lv, i)) return false;
  // The state image of an owner-data item is the parent's.
  if (OwnerData(lv)) mask &= ~LVIS_STATEIMAGEMASK;
  const UINT old = StateOf(lv, i);
  const UINT now = (old & ~mask) | (state & mask);
  if (now == old) return false;
  HWND self = lv.hwnd;
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.uOldState = old;
  nm.uNewState = now;
  nm.uChanged = LVIF_STATE;
  nm.lParam = DataOf(lv, i);
  if (SendNotify(lv, &nm.hdr, LVN_ITEMCHANGING) != 0) return false;
  ListView* again = Find(self);
  if (again == nullptr || !Valid(*again, i)) return false;
  // Only one item holds the focus.
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED)) {
    // The first row wore the mark of a list without a focused item.
    InvalidateItem(*again, 0);
    for (int k = 0; k < Count(*again); ++k) {
      if (k != i && (StateOf(*again, k) & LVIS_FOCUSED)) {
        StoreState(*again, k, StateOf(*again, k) & ~LVIS_FOCUSED);
        InvalidateItem(*again, k);
      }
    }
  }
  StoreState(*again, i, now);
  InvalidateItem(*again, i);
  NMLISTVIEW done = nm;
  SendNotify(*again, &done.hdr, LVN_ITEMCHANGED);
  return true;
}

int FocusedItem(const ListView& lv) {
  for (int k = 0; k < Count(lv); ++k) {
    if (StateOf(lv, k) & LVIS_FOCUSED) return k;
  }
  return -1;
}

// Owner data: the bits of mask become state on every item but keep at once, told as one
// change of item -1. False when nothing changed or the parent refused.
bool ChangeAllOwnerData(ListView& lv, int keep, UINT state, UINT mask) {
  bool any = false;
  for (int k = 0; k < Count(lv) && !any; ++k) any = k != keep && (StateOf(lv, k) & mask) != (state & mask);
  if (!any) return false;
  HWND self = lv.hwnd;
  NMLISTVIEW nm;
  nm.iItem = -1;
  nm.uChanged = LVIF_STATE;
  nm.uNewState = state & mask;
  nm.uOldState = ~state & mask;
  if (SendNotify(lv, &nm.hdr, LVN_ITEMCHANGING) != 0) return false;
  ListView* again = Find(self);
  if (again == nullptr) return false;
  for (int k = 0; k < Count(*again); ++k) {
    if (k != keep) StoreState(*again, k, (StateOf(*again, k) & ~mask) | (state & mask));
  }
  InvalidateRect(self, nullptr, TRUE);
  NMLISTVIEW done = nm;
  SendNotify(*again, &done.hdr, LVN_ITEMCHANGED);
  return true;
}

// Clears the selection of every item but keep.
void DeselectOthers(ListView& lv, int keep) {
  if (OwnerData(lv)) {
    ChangeAllOwnerData(lv, keep, 0, LVIS_SELECTED);
    return;
  }
  HWND self = lv.hwnd;
  for (int k = 0; k < Count(lv); ++k) {
    ListView* again = Find(self);
    if (again == nullptr || k >= Count(*again)) return;
    if (k != keep && (StateOf(*again, k) & LVIS_SELECTED)) ChangeState(*again, k, 0, LVIS_SELECTED);
  }
}

// Owner data: selects lo..hi (and nothing else) and tells the parent of the range at once.
void SelectRangeOwnerData(ListView& lv, int lo, int hi) {
  HWND self = lv.hwnd;
  DeselectOthers(lv, -1);
  ListView* again = Find(self);
  if (again == nullptr) return;
  for (int k = lo; k <= hi && k < Count(*again); ++k) StoreState(*again, k, StateOf(*again, k) | LVIS_SELECTED);
  InvalidateRect(self, nullptr, TRUE);
  NMLVODSTATECHANGE od;
  od.iFrom = lo;
  od.iTo = hi;
  od.uNewState = LVIS_SELECTED;
  od.uOldState = 0;
  SendNotify(*again, &od.hdr, LVN_ODSTATECHANGED);
}

// Makes i the focused and (only) selected item, as a click or an arrow key does.
void FocusAndSelect(ListView& lv, int i, bool extend, bool toggle) {
  HWND self = lv.hwnd;
  const bool single = (Style(lv) & LVS_SINGLESEL) != 0;
  if (toggle && !single) {
    const bool on = !(StateOf(lv, i) & LVIS_SELECTED);
    ChangeState(lv, i, LVIS_FOCUSED | (on ? LVIS_SELECTED : 0), LVIS_FOCUSED | LVIS_SELECTED);
    return;
  }
  if (extend && !single) {
    const int from = std::max(FocusedItem(lv), 0);
    const int lo = std::min(from, i);
    const int hi = std::max(from, i);
    if (OwnerData(lv)) {
      SelectRangeOwnerData(lv, lo, hi);
      ListView* again = Find(self);
      if (again != nullptr) ChangeState(*again, i, LVIS_FOCUSED, LVIS_FOCUSED);
      return;
    }
    for (int k = 0; k < Count(lv); ++k) {
      ListView* again = Find(self);
      if (again == nullptr || k >= Count(*again)) return;
      if (k < lo || k > hi) ChangeState(*again, k, 0, LVIS_SELECTED);
    }
    for (int k = lo; k <= hi; ++k) {
      ListView* again = Find(self);
      if (again == nullptr || k >= Count(*again)) return;
      ChangeState(*again, k, k == i ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED,
                  k == i ? LVIS_SELECTED | LVIS_FOCUSED : LVIS_SELECTED);
    }
    return;
  }
  DeselectOthers(lv, i);
  ListView* again = Find(self);
  if (again == nullptr || !Valid(*again, i)) return;
  ChangeState(*again, i, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
}

void ToggleCheck(ListView& lv, int i) {
  if (!Checkboxes(lv) || !Valid(lv, i) || OwnerData(lv)) return;
  const UINT image = StateOf(lv, i) & LVIS_STATEIMAGEMASK;
  ChangeState(lv, i, image == kChecked ? kUnchecked : kChecked, LVIS_STATEIMAGEMASK);
}

// ---- Items ----

void SetSubText(Item& it, int sub, const char* text) {
  std::string s = text != nullptr ? text : "";
  if (sub == 0) {
    it.text = std::move(s);
    return;
  }
  if (static_cast<int>(it.sub.size()) < sub) it.sub.resize(static_cast<size_t>(sub));
  it.sub[static_cast<size_t>(sub - 1)] = std::move(s);
}

// After items came or went: the icon styles arrange again when they arrange themselves.
void ItemsMoved(ListView& lv) {
  if (IsIconStyle(lv) && AutoArrange(lv)) Arrange(lv);
  if (IsReport(lv)) lv.top = std::clamp(lv.top, 0, MaxTop(lv));
  SetOrigin(lv, lv.origin);
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  UpdateScroll(lv);
}

LRESULT InsertItem(ListView& lv, const LVITEMA* in) {
  if (in == nullptr || in->iSubItem != 0 || OwnerData(lv)) return -1;
  int i = std::clamp(in->iItem, 0, Count(lv));
  Item it;
  if (in->mask & LVIF_TEXT) it.text = in->pszText != nullptr ? in->pszText : "";
  if (in->mask & LVIF_IMAGE) it.image = in->iImage;
  if (in->mask & LVIF_PARAM) it.data = in->lParam;
  if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
  if (Checkboxes(lv) && (it.state & LVIS_STATEIMAGEMASK) == 0) it.state |= kUnchecked;
  if (it.state & LVIS_FOCUSED) {
    for (Item& other : lv.items) other.state &= ~LVIS_FOCUSED;
  }
  if (IsIconStyle(lv) && !AutoArrange(lv)) it.pos = FreeSlot(lv);
  lv.items.insert(lv.items.begin() + i, std::move(it));
  if (lv.editItem >= i) ++lv.editItem;
  if (!IsReport(lv)) {
    ItemsMoved(lv);
  } else if (i < lv.top + RowsPerPage(lv) + 1) {
    RECT r = RowRect(lv, std::max(i, lv.top));
    r.left = 0;
    r.right = Client(lv).right;
    r.bottom = Client(lv).bottom;
    InvalidateRect(lv.hwnd, &r, TRUE);
  }
  UpdateScroll(lv);
  NMLISTVIEW nm;
  nm.iItem = i;
  SendNotify(lv, &nm.hdr, LVN_INSERTITEM);
  return i;
}

BOOL DeleteItem(ListView& lv, int i) {
  if (!Valid(lv, i)) return FALSE;
  HWND self = lv.hwnd;
  if (lv.editItem == i) EndLabelEdit(lv, false);
  NMLISTVIEW nm;
  nm.iItem = i;
  nm.lParam = DataOf(lv, i);
  SendNotify(lv, &nm.hdr, LVN_DELETEITEM);
  ListView* again = Find(self);
  if (again == nullptr || !Valid(*again, i)) return FALSE;
  if (OwnerData(*again))
    again->odStates.erase(again->odStates.begin() + i);
  else
    again->items.erase(again->items.begin() + i);
  again->freeHint = 0;  // the item's slot is free again
  if (again->editItem > i) --again->editItem;
  ItemsMoved(*again);
  return TRUE;
}

BOOL DeleteAll(ListView& lv) {
  HWND self = lv.hwnd;
  EndLabelEdit(lv, false);
  NMLISTVIEW nm;
  nm.iItem = -1;
  // An owner-data list tells of its items as a whole only.
  const bool quiet = SendNotify(lv, &nm.hdr, LVN_DELETEALLITEMS) != 0 || OwnerData(lv);
  ListView* again = Find(self);
  if (again == nullptr) return FALSE;
  if (!quiet) {
    for (int i = 0; i < Count(*again); ++i) {
      NMLISTVIEW one;
      one.iItem = i;
      one.lParam = DataOf(*again, i);
      SendNotify(*again, &one.hdr, LVN_DELETEITEM);
      again = Find(self);
      if (again == nullptr) return FALSE;
    }
  }
  again->items.clear();
  again->odStates.clear();
  again->freeHint = 0;
  again->top = 0;
  again->origin = POINT{0, 0};
  InvalidateRect(self, nullptr, TRUE);
  UpdateScroll(*again);
  return TRUE;
}

// Owner data: the list holds count items; states of the items that stay are kept.
BOOL SetItemCount(ListView& lv, int count) {
  if (!OwnerData(lv)) {
    lv.items.reserve(static_cast<size_t>(std::max(count, 0)));
    return TRUE;
  }
  count = std::max(count, 0);
  if (lv.editItem >= count) EndLabelEdit(lv, false);
  lv.odStates.resize(static_cast<size_t>(count), 0);
  ItemsMoved(lv);
  return TRUE;
}

void CopyOut(const std::string& s, char* buffer, int room) {
  if (buffer == nullptr || room <= 0) return;
  const size_t n = std::min(s.size(), static_cast<size_t>(room - 1));
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
}

BOOL GetItem(const ListView& lv, LVITEMA* out) {
  if (out == nullptr || !Valid(lv, out->iItem)) return FALSE;
  if (OwnerData(lv)) {
    const Shown shown = ShownOf(lv, out->iItem, out->iSubItem);
    if (out->mask & LVIF_TEXT) CopyOut(shown.text, out->pszText, out->cchTextMax);
    if (out->mask & LVIF_IMAGE) out->iImage = shown.image;
    if (out->mask & LVIF_PARAM) out->lParam = 0;
    if (out->mask & LVIF_STATE)
      out->state = (StateOf(lv, out->iItem) | shown.stateImage) & out->stateMask;
    return TRUE;
  }
  const Item& it = lv.items[static_cast<size_t>(out->iItem)];
  if (out->mask & LVIF_TEXT) CopyOut(SubText(it, out->iSubItem), out->pszText, out->cchTextMax);
  if (out->mask & LVIF_IMAGE) out->iImage = it.image;
  if (out->mask & LVIF_PARAM) out->lParam = it.data;
  if (out->mask & LVIF_STATE) out->state = it.state & out->stateMask;
  return TRUE;
}

BOOL SetItem(ListView& lv, const LVITEMA* in) {
  if (in == nullptr || !Valid(lv, in->iItem)) return FALSE;
  if (!OwnerData(lv)) {
    Item& it = lv.items[static_cast<size_t>(in->iItem)];
    if (in->mask & LVIF_TEXT) SetSubText(it, in->iSubItem, in->pszText);
    if (in->iSubItem == 0) {
      if (in->mask & LVIF_IMAGE) it.image = in->iImage;
      if (in->mask & LVIF_PARAM) it.data = in->lParam;
    }
  }
  InvalidateItem(lv, in->iItem);
  if ((in->mask & LVIF_STATE) && in->iSubItem == 0) ChangeState(lv, in->iItem, in->state, in->stateMask);
  return TRUE;
}

// The nearest item from start in a direction of the icon styles: the smallest step along
// it, a sideways offset counting double.
int NearestInDirection(const ListView& lv, int start, UINT flags, const std::function<bool(int)>& matches) {
  const RECT from = ItemRectOf(lv, start, LVIR_BOUNDS);
  int best = -1;
  long bestScore = 0;
  for (int k = 0; k < Count(lv); ++k) {
    if (k == start || !matches(k)) continue;
    const RECT r = ItemRectOf(lv, k, LVIR_BOUNDS);
    long along = 0;
    long across = 0;
    if (flags & LVNI_ABOVE) along = from.top - r.top, across = std::labs(r.left - from.left);
    if (flags & LVNI_BELOW) along = r.top - from.top, across = std::labs(r.left - from.left);
    if (flags & LVNI_TOLEFT) along = from.left - r.left, across = std::labs(r.top - from.top);
    if (flags & LVNI_TORIGHT) along = r.left - from.left, across = std::labs(r.top - from.top);
    if (along <= 0) continue;
    const long score = along + 2 * across;
    if (best < 0 || score < bestScore) {
      best = k;
      bestScore = score;
    }
  }
  return best;
}

int GetNextItem(const ListView& lv, int start, UINT flags) {
  const UINT want = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
  auto matches = [&](int k) {
    const UINT s = StateOf(lv, k);
    if ((want & LVNI_FOCUSED) && !(s & LVIS_FOCUSED)) return false;
    if ((want & LVNI_SELECTED) && !(s & LVIS_SELECTED)) return false;
    if ((want & LVNI_CUT) && !(s & LVIS_CUT)) return false;
    if ((want & LVNI_DROPHILITED) && !(s & LVIS_DROPHILITED)) return false;
    return true;
  };
  if (!IsReport(lv) && Valid(lv, start) && (flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT)))
    return NearestInDirection(lv, start, flags, matches);
  if (flags & (LVNI_ABOVE | LVNI_TOLEFT)) {
    for (int k = (start < 0 ? Count(lv) : start) - 1; k >= 0; --k) {
      if (matches(k)) return k;
    }
    return -1;
  }
  for (int k = start < 0 ? 0 : start + 1; k < Count(lv); ++k) {
    if (matches(k)) return k;
  }
  return -1;
}

// Whether text begins with (partial) or equals what, Latin letters without case.
bool TextMatches(const std::string& text, const char* what, bool partial) {
  const size_t n = std::strlen(what);
  if (text.size() < n || (!partial && text.size() != n)) return false;
  for (size_t k = 0; k < n; ++k) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    if (fold(text[k]) != fold(what[k])) return false;
  }
  return true;
}

// LVM_FINDITEMA: from start + 1 to the end, then (LVFI_WRAP) from the first item up to
// start. An owner-data list asks the parent.
int FindItem(ListView& lv, int start, const LVFINDINFOA* info) {
  if (info == nullptr) return -1;
  if (OwnerData(lv)) {
    NMLVFINDITEMA nm;
    nm.iStart = start;
    nm.lvfi = *info;
    const LRESULT r = SendNotify(lv, &nm.hdr, LVN_ODFINDITEMA);
    return Valid(lv, static_cast<int>(r)) ? static_cast<int>(r) : -1;
  }
  auto matches = [&](int k) {
    const Item& it = lv.items[static_cast<size_t>(k)];
    if (info->flags & LVFI_PARAM) return it.data == info->lParam;
    if ((info->flags & (LVFI_STRING | LVFI_PARTIAL)) && info->psz != nullptr)
      return TextMatches(it.text, info->psz, (info->flags & LVFI_PARTIAL) != 0);
    return false;
  };
  const int n = Count(lv);
  for (int k = std::max(start + 1, 0); k < n; ++k) {
    if (matches(k)) return k;
  }
  if (info->flags & LVFI_WRAP) {
    for (int k = 0; k <= std::min(start, n - 1); ++k) {
      if (matches(k)) return k;
    }
  }
  return -1;
}

void Sort(ListView& lv, LPARAM sortParam, PFNLVCOMPARE compare) {
  if (compare == nullptr || OwnerData(lv)) return;
  std::stable_sort(lv.items.begin(), lv.items.end(),
                   [&](const Item& a, const Item& b) { return compare(a.data, b.data, sortParam) < 0; });
  ItemsMoved(lv);
}

int StringWidth(const ListView& lv, const char* text) {
  if (text == nullptr) return 0;
  HDC dc = GetDC(lv.hwnd);
  HGDIOBJ old = SelectObject(dc, lv.font != nullptr ? lv.font : GetStockObject(DEFAULT_GUI_FONT));
  SIZE sz{};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &sz);
  SelectObject(dc, old);
  ReleaseDC(lv.hwnd, dc);
  return sz.cx;
}

// ---- Columns ----

LRESULT InsertColumn(ListView& lv, int index, const LVCOLUMNA* in) {
  if (in == nullptr || lv.header == nullptr) return -1;
  index = std::clamp(index, 0, ColumnCount(lv));
  Column col;
  if (in->mask & LVCF_FMT) col.fmt = in->fmt;
  col.subItem = (in->mask & LVCF_SUBITEM) ? in->iSubItem : index;
  if (in->mask & LVCF_IMAGE) col.image = in->iImage;
  if (index == 0) col.fmt &= ~LVCFMT_JUSTIFYMASK;  // the first column is always left-aligned
  HDITEMA hi;
  hi.mask = HDI_FORMAT | HDI_WIDTH;
  hi.fmt = HDF_STRING | (col.fmt & LVCFMT_JUSTIFYMASK);
  hi.cxy = (in->mask & LVCF_WIDTH) ? std::max(in->cx, 0) : 50;
  if (in->mask & LVCF_TEXT) {
    hi.mask |= HDI_TEXT;
    hi.pszText = in->pszText;
  }
  const LRESULT r = SendMessage(lv.header, HDM_INSERTITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
  if (r < 0) return -1;
  lv.columns.insert(lv.columns.begin() + static_cast<int>(r), col);
  Layout(lv);
  UpdateScroll(lv);
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  return r;
}

BOOL GetColumn(const ListView& lv, int index, LVCOLUMNA* out) {
  if (out == nullptr || index < 0 || index >= ColumnCount(lv)) return FALSE;
  const Column& col = lv.columns[static_cast<size_t>(index)];
  if (out->mask & LVCF_FMT) out->fmt = col.fmt;
  if (out->mask & LVCF_SUBITEM) out->iSubItem = col.subItem;
  if (out->mask & LVCF_IMAGE) out->iImage = col.image;
  if (out->mask & LVCF_ORDER) out->iOrder = index;
  if (out->mask & (LVCF_WIDTH | LVCF_TEXT)) {
    HDITEMA hi;
    hi.mask = HDI_WIDTH | ((out->mask & LVCF_TEXT) ? HDI_TEXT : 0);
    hi.pszText = out->pszText;
    hi.cchTextMax = out->cchTextMax;
    SendMessage(lv.header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
    if (out->mask & LVCF_WIDTH) out->cx = hi.cxy;
  }
  return TRUE;
}

BOOL SetColumn(ListView& lv, int index, const LVCOLUMNA* in) {
  if (in == nullptr || index < 0 || index >= ColumnCount(lv)) return FALSE;
  Column& col = lv.columns[static_cast<size_t>(index)];
  HDITEMA hi;
  if (in->mask & LVCF_FMT) {
    col.fmt = index == 0 ? (in->fmt & ~LVCFMT_JUSTIFYMASK) : in->fmt;
    hi.mask |= HDI_FORMAT;
    HDITEMA cur;
    cur.mask = HDI_FORMAT;
    SendMessage(lv.header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&cur));
    hi.fmt = (cur.fmt & ~HDF_JUSTIFYMASK) | (col.fmt & LVCFMT_JUSTIFYMASK);
  }
  if (in->mask & LVCF_SUBITEM) col.subItem = in->iSubItem;
  if (in->mask & LVCF_IMAGE) col.image = in->iImage;
  if (in->mask & LVCF_WIDTH) {
    hi.mask |= HDI_WIDTH;
    hi.cxy = std::max(in->cx, 0);
  }
  if (in->mask & LVCF_TEXT) {
    hi.mask |= HDI_TEXT;
    hi.pszText = in->pszText;
  }
  if (hi.mask != 0) SendMessage(lv.header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  return TRUE;
}

BOOL SetColumnWidth(ListView& lv, int index, int width) {
  // The list style's columns all have one width.
  if (IsList(lv)) {
    if (width <= 0) return FALSE;
    lv.listColumnWidth = width;
    ItemsMoved(lv);
    return TRUE;
  }
  if (index < 0 || index >= ColumnCount(lv)) return FALSE;
  const int sub = lv.columns[static_cast<size_t>(index)].subItem;
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    int w = 0;
    for (const Item& it : lv.items) w = std::max(w, StringWidth(lv, SubText(it, sub).c_str()));
    w += 12;
    if (index == 0) w += StateWidth(lv) + SmallWidth(lv);
    if (width == LVSCW_AUTOSIZE_USEHEADER) {
      char caption[260] = {};
      HDITEMA hi;
      hi.mask = HDI_TEXT;
      hi.pszText = caption;
      hi.cchTextMax = sizeof caption;
      SendMessage(lv.header, HDM_GETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
      w = std::max(w, StringWidth(lv, caption) + 12);
      if (index == ColumnCount(lv) - 1) {
        const int rest = Client(lv).right - (ColumnLeft(lv, index) + lv.scrollX);
        w = std::max(w, rest);
      }
    }
    width = w;
  }
  HDITEMA hi;
  hi.mask = HDI_WIDTH;
  hi.cxy = std::max(width, 0);
  SendMessage(lv.header, HDM_SETITEMA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&hi));
  Layout(lv);
  UpdateScroll(lv);
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  return TRUE;
}

// ---- Painting ----

COLORREF Resolve(COLORREF c, int sysIndex) { return c == CLR_DEFAULT ? GetSysColor(sysIndex) : c; }

LRESULT CustomDraw(ListView& lv, NMLVCUSTOMDRAW* cd, DWORD stage) {
  cd->nmcd.dwDrawStage = stage;
  return SendNotify(lv, &cd->nmcd.hdr, NM_CUSTOMDRAW);
}

// Tells the parent an item is about to be drawn in rect, in whatever style the view has;
// true when the parent drew it itself. cd keeps the colours the parent chose.
bool AskItemPrePaint(ListView& lv, HDC dc, const RECT& rect, int i, UINT state, LPARAM data, NMLVCUSTOMDRAW& cd) {
  cd = NMLVCUSTOMDRAW{};
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = rect;
  cd.nmcd.dwItemSpec = static_cast<ULONG_PTR>(i);
  cd.nmcd.uItemState = ((state & LVIS_SELECTED) ? CDIS_SELECTED : 0) | ((state & LVIS_FOCUSED) ? CDIS_FOCUS : 0) |
                       (IsWindowEnabled(lv.hwnd) ? 0 : CDIS_DISABLED);
  cd.nmcd.lItemlParam = data;
  return (CustomDraw(lv, &cd, CDDS_ITEMPREPAINT) & CDRF_SKIPDEFAULT) != 0;
}

// The hot item's label is underlined with LVS_EX_UNDERLINEHOT, the others' with
// LVS_EX_UNDERLINECOLD.
bool LabelUnderlined(const ListView& lv, int i) {
  return (lv.exStyle & (i == lv.hot ? LVS_EX_UNDERLINEHOT : LVS_EX_UNDERLINECOLD)) != 0;
}

// The font selected into dc, underlined; the caller deletes it.
HFONT UnderlinedFont(const ListView& lv, HDC dc) {
  LOGFONTA lf{};
  HGDIOBJ current = GetCurrentObject(dc, OBJ_FONT);
  GetObject(current != nullptr ? current : (lv.font != nullptr ? lv.font : GetStockObject(DEFAULT_GUI_FONT)), sizeof lf, &lf);
  lf.lfUnderline = 1;
  return CreateFontIndirect(&lf);
}

// The check box or state image of an item in its state cell s.
void PaintStateImage(const ListView& lv, HDC dc, const RECT& s, UINT stateImage) {
  const int index = static_cast<int>(stateImage >> 12);
  if (index == 0 || s.right <= s.left) return;
  if (Checkboxes(lv)) {
    RECT box{s.left + (kStateCell - kCheckSize) / 2, s.top + (s.bottom - s.top - kCheckSize) / 2, 0, 0};
    box.right = box.left + kCheckSize;
    box.bottom = box.top + kCheckSize;
    const bool checked = stateImage == kChecked;
    bool themed = false;
    if (IsThemeActive()) {
      if (HTHEME theme = OpenThemeData(lv.hwnd, u"BUTTON")) {
        themed = DrawThemeBackground(theme, dc, BP_CHECKBOX, checked ? CBS_CHECKEDNORMAL : CBS_UNCHECKEDNORMAL, &box,
                                     nullptr) == 0;
        CloseThemeData(theme);
      }
    }
    if (!themed) DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_FLAT | (checked ? DFCS_CHECKED : 0));
    return;
  }
  // State index n shows image n - 1 of the state images.
  if (const ListViewImages* images = Images(lv, LVSIL_STATE)) {
    const SIZE sz = images->ImageSize();
    images->DrawImage(dc, index - 1, s.left, s.top + (s.bottom - s.top - sz.cy) / 2, false);
  }
}

// The item's image (large in the icon style, small in the others) in its icon cell r.
void PaintItemImage(const ListView& lv, HDC dc, const RECT& r, int image, bool selected) {
  const ListViewImages* images = Images(lv, ViewType(lv) == LVS_ICON ? LVSIL_NORMAL : LVSIL_SMALL);
  if (images == nullptr || image < 0 || r.right <= r.left) return;
  const SIZE sz = images->ImageSize();
  images->DrawImage(dc, image, r.left, r.top + (r.bottom - r.top - sz.cy) / 2, selected);
}

// Paints row i; askParent sends CDDS_ITEMPREPAINT first. focusMark: the row wears the focus
// rectangle while the list has the focus.
void PaintRow(ListView& lv, HDC dc, int i, const RECT& paint, bool askParent, bool focusMark) {
  const UINT state = StateOf(lv, i);
  const LPARAM data = DataOf(lv, i);
  const RECT row = RowRect(lv, i);
  if (row.bottom <= paint.top || row.top >= paint.bottom) return;
  const bool selected = (state & LVIS_SELECTED) != 0;
  const bool showSel = selected && (lv.focused || (Style(lv) & LVS_SHOWSELALWAYS));
  COLORREF customText = CLR_DEFAULT;
  if (askParent) {
    NMLVCUSTOMDRAW cd;
    if (AskItemPrePaint(lv, dc, row, i, state, data, cd)) return;
    if (cd.clrTextBk != CLR_DEFAULT && cd.clrTextBk != CLR_NONE && !showSel) {
      HBRUSH b = CreateSolidBrush(cd.clrTextBk);
      RECT fill = row;
      if (IsReport(lv)) fill.right = std::max<LONG>(fill.right, Client(lv).right);
      FillRect(dc, &fill, b);
      DeleteObject(b);
    }
    customText = cd.clrText;
  }
  const Shown shown = ShownOf(lv, i, 0);
  PaintStateImage(lv, dc, StateRect(lv, i), shown.stateImage);
  const RECT selRect = ItemRectOf(lv, i, LVIR_SELECTBOUNDS);
  if (showSel) {
    RECT fill = selRect;
    fill.left = IconRect(lv, i).right;  // the image keeps its own look
    if (FullRow(lv) && IsReport(lv)) fill.left = selRect.left;
    FillRect(dc, &fill, GetSysColorBrush(lv.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  }
  PaintItemImage(lv, dc, IconRect(lv, i), shown.image, showSel);
  SetBkMode(dc, TRANSPARENT);
  const int columns = IsReport(lv) ? std::max(ColumnCount(lv), 1) : 1;
  for (int k = 0; k < columns; ++k) {
    RECT cell;
    int fmt = LVCFMT_LEFT;
    int sub = 0;
    if (!IsReport(lv) || ColumnCount(lv) == 0) {
      cell = LabelRect(lv, i);
      if (IsReport(lv)) cell.right = Client(lv).right;
    } else {
      const Column& col = lv.columns[static_cast<size_t>(k)];
      fmt = col.fmt;
      sub = col.subItem;
      cell = RECT{ColumnLeft(lv, k), row.top, ColumnLeft(lv, k) + ColumnWidth(lv, k), row.bottom};
      if (k == 0) cell.left = LabelRect(lv, i).left;
    }
    if (cell.right <= cell.left) continue;
    const bool inSel = showSel && (k == 0 || FullRow(lv));
    SetTextColor(dc, inSel ? GetSysColor(lv.focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT)
                   : customText != CLR_DEFAULT ? customText
                                               : Resolve(lv.textColor, COLOR_WINDOWTEXT));
    const std::string text = sub == 0 ? shown.text : ShownOf(lv, i, sub).text;
    HGDIOBJ plainFont = nullptr;
    if (k == 0 && LabelUnderlined(lv, i)) plainFont = SelectObject(dc, UnderlinedFont(lv, dc));
    RECT tr{cell.left + kLabelMargin + (k == 0 ? 0 : 4), cell.top, cell.right - kLabelMargin - 2, cell.bottom};
    UINT align = DT_LEFT;
    if ((fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT) align = DT_RIGHT;
    if ((fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER) align = DT_CENTER;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr,
             align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    if (plainFont != nullptr) DeleteObject(SelectObject(dc, plainFont));
  }
  if ((lv.exStyle & LVS_EX_GRIDLINES) && IsReport(lv)) {
    HPEN pen = CreatePen(0, 1, GetSysColor(COLOR_BTNFACE));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    MoveToEx(dc, row.left, row.bottom - 1, nullptr);
    LineTo(dc, row.right, row.bottom - 1);
    for (int k = 1; k <= ColumnCount(lv); ++k) {
      const int x = ColumnLeft(lv, k) - 1;
      MoveToEx(dc, x, row.top, nullptr);
      LineTo(dc, x, row.bottom);
    }
    SelectObject(dc, oldPen);
    DeleteObject(pen);
  }
  if (lv.focused && focusMark) {
    RECT f = selRect;
    DrawFocusRect(dc, &f);
  }
}

// An item of the icon style: the large image centred over its caption, which wraps onto a
// second line (LVS_NOLABELWRAP: one line cut with an ellipsis).
void PaintIcon(ListView& lv, HDC dc, int i, const RECT& paint, bool askParent, bool focusMark) {
  const RECT bounds = ItemRectOf(lv, i, LVIR_BOUNDS);
  if (bounds.bottom <= paint.top || bounds.top >= paint.bottom || bounds.right <= paint.left ||
      bounds.left >= paint.right)
    return;
  const UINT state = StateOf(lv, i);
  const bool selected = (state & LVIS_SELECTED) != 0;
  const bool showSel = selected && (lv.focused || (Style(lv) & LVS_SHOWSELALWAYS));
  COLORREF customText = CLR_DEFAULT;
  if (askParent) {
    NMLVCUSTOMDRAW cd;
    if (AskItemPrePaint(lv, dc, bounds, i, state, DataOf(lv, i), cd)) return;
    customText = cd.clrText;
  }
  const Shown shown = ShownOf(lv, i, 0);
  PaintStateImage(lv, dc, StateRect(lv, i), shown.stateImage);
  PaintItemImage(lv, dc, IconRect(lv, i), shown.image, showSel);
  RECT label = LabelRect(lv, i);
  const UINT wrap = WrapLabels(lv) ? DT_WORDBREAK | DT_EDITCONTROL : DT_SINGLELINE | DT_END_ELLIPSIS;
  RECT measure{label.left + kLabelMargin, label.top, label.right - kLabelMargin, label.top};
  DrawText(dc, shown.text.c_str(), static_cast<int>(shown.text.size()), &measure,
           DT_CALCRECT | DT_CENTER | DT_NOPREFIX | wrap);
  const int width = std::min<LONG>(measure.right - measure.left, label.right - label.left - 2 * kLabelMargin);
  const int height = std::min<LONG>(measure.bottom - measure.top, label.bottom - label.top);
  const int mid = (label.left + label.right) / 2;
  RECT text{mid - width / 2 - kLabelMargin, label.top, mid + (width + 1) / 2 + kLabelMargin, label.top + height};
  if (showSel) FillRect(dc, &text, GetSysColorBrush(lv.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, showSel ? GetSysColor(lv.focused ? COLOR_HIGHLIGHTTEXT : COLOR_BTNTEXT)
                 : customText != CLR_DEFAULT ? customText
                                             : Resolve(lv.textColor, COLOR_WINDOWTEXT));
  HGDIOBJ plainFont = LabelUnderlined(lv, i) ? SelectObject(dc, UnderlinedFont(lv, dc)) : nullptr;
  RECT tr{label.left + kLabelMargin, label.top, label.right - kLabelMargin, label.bottom};
  DrawText(dc, shown.text.c_str(), static_cast<int>(shown.text.size()), &tr, DT_CENTER | DT_NOPREFIX | wrap);
  if (plainFont != nullptr) DeleteObject(SelectObject(dc, plainFont));
  if (lv.focused && focusMark) DrawFocusRect(dc, &text);
}

// An owner-drawn report row: the parent draws all of it (WM_DRAWITEM), the window nothing.
void DrawRowByOwner(ListView& lv, HDC dc, int i, const RECT& paint) {
  const RECT row = RowRect(lv, i);
  if (row.bottom <= paint.top || row.top >= paint.bottom) return;
  const UINT state = StateOf(lv, i);
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_LISTVIEW;
  dis.CtlID = static_cast<UINT>(Id(lv));
  dis.itemID = static_cast<UINT>(i);
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = ((state & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((state & LVIS_FOCUSED) && lv.focused ? ODS_FOCUS : 0) |
                  (IsWindowEnabled(lv.hwnd) ? 0 : ODS_DISABLED);
  dis.hwndItem = lv.hwnd;
  dis.hDC = dc;
  dis.rcItem = row;
  dis.rcItem.right = std::max<LONG>(row.right, Client(lv).right);
  dis.itemData = static_cast<ULONG_PTR>(DataOf(lv, i));
  SendMessage(GetParent(lv.hwnd), WM_DRAWITEM, static_cast<WPARAM>(Id(lv)), reinterpret_cast<LPARAM>(&dis));
}

// The items whose cells meet the client area, in index order.
std::vector<int> VisibleItems(const ListView& lv) {
  std::vector<int> out;
  if (IsReport(lv)) {
    const int last = std::min(Count(lv), lv.top + RowsPerPage(lv) + 1);
    for (int i = lv.top; i < last; ++i) out.push_back(i);
    return out;
  }
  const RECT c = Client(lv);
  int first = 0;
  int last = Count(lv) - 1;
  if (ArrangedByIndex(lv)) {
    // Only the slots of the rows (or columns) under the client area can show.
    const SIZE cell = CellSize(lv);
    const RECT area = ArrangeArea(lv);
    const int n = SlotsAcross(lv);
    if (ByColumns(lv)) {
      const int from = std::max<int>((lv.origin.x - area.left) / std::max<LONG>(cell.cx, 1), 0);
      const int to = std::max<int>((lv.origin.x + c.right - area.left) / std::max<LONG>(cell.cx, 1), 0);
      first = from * n;
      last = std::min(last, (to + 1) * n - 1);
    } else {
      const int from = std::max<int>((lv.origin.y - area.top) / std::max<LONG>(cell.cy, 1), 0);
      const int to = std::max<int>((lv.origin.y + c.bottom - area.top) / std::max<LONG>(cell.cy, 1), 0);
      first = from * n;
      last = std::min(last, (to + 1) * n - 1);
    }
  }
  for (int i = first; i <= last; ++i) {
    const RECT r = ItemRectOf(lv, i, LVIR_BOUNDS);
    if (r.right > 0 && r.left < c.right && r.bottom > 0 && r.top < c.bottom) out.push_back(i);
  }
  return out;
}

void Paint(ListView& lv) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(lv.hwnd, &ps);
  if (dc == nullptr) return;
  HGDIOBJ oldFont = SelectObject(dc, lv.font != nullptr ? lv.font : GetStockObject(DEFAULT_GUI_FONT));
  const COLORREF bk = lv.bkColor == CLR_NONE ? GetSysColor(COLOR_WINDOW) : Resolve(lv.bkColor, COLOR_WINDOW);
  HBRUSH brush = CreateSolidBrush(bk);
  FillRect(dc, &ps.rcPaint, brush);
  DeleteObject(brush);
  HWND self = lv.hwnd;
  const std::vector<int> visible = VisibleItems(lv);
  // An owner-data parent hears which items are about to be asked for.
  if (OwnerData(lv) && !visible.empty()) {
    NMLVCACHEHINT hint;
    hint.iFrom = visible.front();
    hint.iTo = visible.back();
    SendNotify(lv, &hint.hdr, LVN_ODCACHEHINT);
    if (Find(self) == nullptr) {
      EndPaint(self, &ps);
      return;
    }
  }
  NMLVCUSTOMDRAW cd;
  cd.nmcd.hdc = dc;
  cd.nmcd.rc = Client(lv);
  const LRESULT pre = CustomDraw(lv, &cd, CDDS_PREPAINT);
  if (Find(self) == nullptr) {
    EndPaint(self, &ps);
    return;
  }
  if (!(pre & CDRF_SKIPDEFAULT)) {
    HFONT font = lv.font != nullptr ? lv.font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
    // Without a focused item the mark sits on the first row, where an arrow key starts: a
    // list holding the focus always shows that it does.
    const int marked = std::max(FocusedItem(lv), 0);
    const bool ownerDraw = (Style(lv) & LVS_OWNERDRAWFIXED) && IsReport(lv);
    for (const int i : visible) {
      if (Find(self) == nullptr || i >= Count(lv)) break;
      SelectObject(dc, font);  // a row's handler may have chosen another (CDRF_NEWFONT)
      if (ownerDraw) {
        DrawRowByOwner(lv, dc, i, ps.rcPaint);
      } else if (ViewType(lv) == LVS_ICON) {
        PaintIcon(lv, dc, i, ps.rcPaint, (pre & CDRF_NOTIFYITEMDRAW) != 0, i == marked);
      } else {
        PaintRow(lv, dc, i, ps.rcPaint, (pre & CDRF_NOTIFYITEMDRAW) != 0, i == marked);
      }
    }
  }
  if (Find(self) != nullptr && (pre & CDRF_NOTIFYPOSTPAINT)) {
    NMLVCUSTOMDRAW post;
    post.nmcd.hdc = dc;
    post.nmcd.rc = Client(lv);
    CustomDraw(lv, &post, CDDS_POSTPAINT);
  }
  SelectObject(dc, oldFont);
  EndPaint(self, &ps);
}

// ---- Label editing ----

// The edit's class procedure, which the label's edit forwards to.
WNDPROC& EditClassProc() {
  static WNDPROC proc{};
  return proc;
}

LRESULT LabelEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  ListView* lv = Find(GetParent(hwnd));
  if (lv != nullptr && lv->edit == hwnd) {
    switch (msg) {
      case WM_GETDLGCODE: return DLGC_WANTALLKEYS | CallWindowProc(EditClassProc(), hwnd, msg, wParam, lParam);
      case WM_KEYDOWN:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
          EndLabelEdit(*lv, wParam == VK_RETURN);
          return 0;
        }
        break;
      case WM_CHAR:
        if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
        break;
      case WM_KILLFOCUS: {
        const LRESULT r = CallWindowProc(EditClassProc(), hwnd, msg, wParam, lParam);
        ListView* again = Find(GetParent(hwnd));
        if (again != nullptr && again->edit == hwnd) EndLabelEdit(*again, true);
        return r;
      }
      default: break;
    }
  }
  return CallWindowProc(EditClassProc(), hwnd, msg, wParam, lParam);
}

HWND BeginLabelEdit(ListView& lv, int i) {
  HWND self = lv.hwnd;
  KillTimer(self, kEditTimer);
  lv.pendingEdit = -1;
  if (lv.edit != nullptr) EndLabelEdit(lv, true);
  ListView* again = Find(self);
  if (again == nullptr || !Valid(*again, i)) return nullptr;
  EnsureVisible(*again, i, false);
  std::string text = ShownOf(*again, i, 0).text;
  NMLVDISPINFOA di;
  di.item.mask = LVIF_TEXT | LVIF_PARAM;
  di.item.iItem = i;
  di.item.pszText = text.data();
  di.item.cchTextMax = static_cast<int>(text.size() + 1);
  di.item.lParam = DataOf(*again, i);
  if (SendNotify(*again, &di.hdr, LVN_BEGINLABELEDITA) != 0) return nullptr;
  again = Find(self);
  if (again == nullptr || !Valid(*again, i)) return nullptr;
  const RECT r = LabelRect(*again, i);
  RegisterEditWindowClass();
  HWND edit = CreateWindowEx(0, "EDIT", ShownOf(*again, i, 0).text.c_str(),
                             WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, self, 0, nullptr);
  if (edit == nullptr) return nullptr;
  EditClassProc() = static_cast<WNDPROC>(GetWindowLongPtr(edit, GWLP_WNDPROC));
  static const WNDPROC sub = MakeWindowProc(LabelEditProc);
  SetWindowLongPtr(edit, GWLP_WNDPROC, static_cast<LONG_PTR>(sub));
  SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(again->font), 0);
  again->edit = edit;
  again->editItem = i;
  SendMessage(edit, EM_SETSEL, 0, -1);
  SetFocus(edit);
  return edit;
}

void EndLabelEdit(ListView& lv, bool commit) {
  if (lv.edit == nullptr || lv.endingEdit) return;
  lv.endingEdit = true;
  HWND self = lv.hwnd, edit = lv.edit;
  const int i = lv.editItem;
  std::string text = GetWindowTextString(edit);
  NMLVDISPINFOA di;
  di.item.mask = LVIF_TEXT;
  di.item.iItem = i;
  di.item.pszText = commit ? text.data() : nullptr;
  di.item.cchTextMax = static_cast<int>(text.size() + 1);
  if (Valid(lv, i)) di.item.lParam = DataOf(lv, i);
  const LRESULT r = SendNotify(lv, &di.hdr, LVN_ENDLABELEDITA);
  ListView* again = Find(self);
  if (again == nullptr) return;
  if (commit && r != 0 && Valid(*again, i) && !OwnerData(*again)) {
    again->items[static_cast<size_t>(i)].text = text;
    InvalidateItem(*again, i);
  }
  again->edit = nullptr;
  again->editItem = -1;
  again->endingEdit = false;
  const bool hadFocus = GetFocus() == edit;
  DestroyWindow(edit);
  if (hadFocus) SetFocus(self);
}

void OnEditTimer(ListView& lv) {
  KillTimer(lv.hwnd, kEditTimer);
  const int i = lv.pendingEdit;
  lv.pendingEdit = -1;
  if (Valid(lv, i) && FocusedItem(lv) == i && GetFocus() == lv.hwnd) BeginLabelEdit(lv, i);
}

// ---- Input ----

void MouseNotify(ListView& lv, UINT code, int item, int sub, POINT p, WPARAM keys) {
  NMITEMACTIVATE nm;
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.ptAction = p;
  nm.uKeyFlags = ((keys & MK_SHIFT) ? 0x0004u : 0u) | ((keys & MK_CONTROL) ? 0x0001u : 0u);
  if (Valid(lv, item)) nm.lParam = DataOf(lv, item);
  SendNotify(lv, &nm.hdr, code);
}

void ButtonDown(ListView& lv, UINT msg, WPARAM keys, LPARAM lp) {
  HWND self = lv.hwnd;
  KillTimer(self, kEditTimer);
  lv.pendingEdit = -1;
  const bool hadFocus = GetFocus() == self;
  if (!hadFocus) SetFocus(self);
  ListView* again = Find(self);
  if (again == nullptr) return;
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  UINT flags = 0;
  int sub = 0;
  const int i = HitTest(*again, p, &flags, &sub);
  const bool right = msg == WM_RBUTTONDOWN;
  // A second, slow, plain click on the only selected item edits its label once the
  // double-click time has passed without a second press.
  if (msg == WM_LBUTTONDOWN && hadFocus && i >= 0 && flags != LVHT_ONITEMSTATEICON &&
      (Style(*again) & LVS_EDITLABELS) && !(keys & (MK_SHIFT | MK_CONTROL)) && FocusedItem(*again) == i &&
      (StateOf(*again, i) & LVIS_SELECTED)) {
    again->pendingEdit = i;
    SetTimer(self, kEditTimer, GetDoubleClickTime());
  }
  if (i >= 0) {
    if (flags == LVHT_ONITEMSTATEICON && !right && Checkboxes(*again)) {
      ToggleCheck(*again, i);
    } else if (!(right && (StateOf(*again, i) & LVIS_SELECTED))) {
      FocusAndSelect(*again, i, (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
    } else {
      ChangeState(*again, i, LVIS_FOCUSED, LVIS_FOCUSED);
    }
  } else if (!(keys & (MK_SHIFT | MK_CONTROL))) {
    DeselectOthers(*again, -1);
  }
  again = Find(self);
  if (again == nullptr) return;
  if (msg == WM_LBUTTONDBLCLK)
    MouseNotify(*again, NM_DBLCLK, i, sub, p, keys);
  else if (right)
    MouseNotify(*again, NM_RCLICK, i, sub, p, keys);
  else
    MouseNotify(*again, NM_CLICK, i, sub, p, keys);
}

void KeyDown(ListView& lv, UINT vk) {
  HWND self = lv.hwnd;
  NMLVKEYDOWN nk;
  nk.wVKey = static_cast<WORD>(vk);
  SendNotify(lv, &nk.hdr, LVN_KEYDOWN);
  ListView* again = Find(self);
  if (again == nullptr || Count(*again) == 0) return;
  const bool shift = (GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000) != 0;
  const bool ctrl = (GetKeyState(static_cast<int>(VK_CONTROL)) & 0x8000) != 0;
  const int cur = FocusedItem(*again);
  const int page = std::max(RowsPerPage(*again) - 1, 1);
  int target = -1;
  // The other styles move to the nearest item in the arrow's direction.
  if (!IsReport(*again) && cur >= 0 && (vk == VK_UP || vk == VK_DOWN || vk == VK_LEFT || vk == VK_RIGHT)) {
    const UINT dir = vk == VK_UP ? LVNI_ABOVE : vk == VK_DOWN ? LVNI_BELOW : vk == VK_LEFT ? LVNI_TOLEFT : LVNI_TORIGHT;
    target = GetNextItem(*again, cur, dir);
    if (target < 0) return;
    vk = VK_DOWN;  // moves like a report's arrow from here
  }
  switch (vk) {
    case VK_UP: target = cur < 0 ? 0 : cur - 1; break;
    case VK_DOWN: target = target >= 0 ? target : cur < 0 ? 0 : cur + 1; break;
    case VK_PRIOR: target = cur - page; break;
    case VK_NEXT: target = cur < 0 ? page : cur + page; break;
    case VK_HOME: target = 0; break;
    case VK_END: target = Count(*again) - 1; break;
    case VK_F2:
      if (cur >= 0 && (Style(*again) & LVS_EDITLABELS)) BeginLabelEdit(*again, cur);
      return;
    case VK_SPACE:
      if (cur >= 0) {
        if (Checkboxes(*again)) {
          ToggleCheck(*again, cur);
        } else if (ctrl) {
          FocusAndSelect(*again, cur, false, true);
        }
      }
      return;
    default: return;
  }
  target = std::clamp(target, 0, Count(*again) - 1);
  if (ctrl) {
    ChangeState(*again, target, LVIS_FOCUSED, LVIS_FOCUSED);
  } else {
    FocusAndSelect(*again, target, shift, false);
  }
  again = Find(self);
  if (again != nullptr) EnsureVisible(*again, target, false);
}

void MouseMoved(ListView& lv, LPARAM lp) {
  const bool track = (lv.exStyle & LVS_EX_TRACKSELECT) != 0;
  const bool underline = (lv.exStyle & (LVS_EX_UNDERLINEHOT | LVS_EX_UNDERLINECOLD)) != 0;
  if (!(lv.exStyle & LVS_EX_INFOTIP) && !track && !underline) return;
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  UINT flags = 0;
  int sub = 0;
  const int i = HitTest(lv, p, &flags, &sub);
  if (i == lv.hot) return;
  // The labels whose underline depends on being hot are drawn again.
  if (underline) {
    if (Valid(lv, lv.hot)) InvalidateItem(lv, lv.hot);
    if (Valid(lv, i)) InvalidateItem(lv, i);
  }
  lv.hot = i;
  // Hot tracking: resting on an item for the hover time selects it; moving on starts again.
  if (track) {
    KillTimer(lv.hwnd, kHoverTimer);
    if (i >= 0) SetTimer(lv.hwnd, kHoverTimer, lv.hoverTime < 0 ? kSystemHoverTime : static_cast<UINT>(lv.hoverTime));
  }
  if (i < 0 || !(lv.exStyle & LVS_EX_INFOTIP)) return;
  char buffer[1024] = {};
  CopyOut(ShownOf(lv, i, 0).text, buffer, sizeof buffer);
  NMLVGETINFOTIPA tip;
  tip.pszText = buffer;
  tip.cchTextMax = sizeof buffer;
  tip.iItem = i;
  tip.iSubItem = sub;
  tip.lParam = DataOf(lv, i);
  SendNotify(lv, &tip.hdr, LVN_GETINFOTIPA);
}

void OnHoverTimer(ListView& lv) {
  KillTimer(lv.hwnd, kHoverTimer);
  const int i = lv.hot;
  if (!(lv.exStyle & LVS_EX_TRACKSELECT) || !Valid(lv, i) || !IsWindowEnabled(lv.hwnd)) return;
  // The mouse may have left the window since; only an item it still rests on is taken.
  POINT p{};
  GetCursorPos(&p);
  ScreenToClient(lv.hwnd, &p);
  UINT flags = 0;
  int sub = 0;
  if (HitTest(lv, p, &flags, &sub) != i) {
    lv.hot = -1;
    return;
  }
  if ((StateOf(lv, i) & (LVIS_SELECTED | LVIS_FOCUSED)) == (LVIS_SELECTED | LVIS_FOCUSED)) return;
  FocusAndSelect(lv, i, false, false);
}

int FontRowHeight(ListView& lv) {
  HDC dc = GetDC(lv.hwnd);
  HGDIOBJ old = SelectObject(dc, lv.font != nullptr ? lv.font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(lv.hwnd, dc);
  lv.textHeight = std::max(static_cast<int>(tm.tmHeight), 1);
  int h = static_cast<int>(tm.tmHeight) + 2;
  if (Checkboxes(lv) || HasSmallImages(lv)) h = std::max(h, kStateCell + 1);
  h = std::max<int>(h, ImageSizeOf(lv, LVSIL_SMALL).cy + 1);
  if (!Checkboxes(lv)) h = std::max<int>(h, ImageSizeOf(lv, LVSIL_STATE).cy + 1);
  return h;
}

LRESULT OnCreate(ListView& lv, HWND hwnd) {
  lv.header = CreateWindowEx(0, "SysHeader32", "", WS_CHILD | HDS_BUTTONS | HDS_HORZ | HDS_FULLDRAG, 0, 0, 0, 0,
                             hwnd, 0, nullptr);
  lv.ownerData = (Style(lv) & LVS_OWNERDATA) != 0;
  lv.rowHeight = FontRowHeight(lv);
  lv.viewType = ViewType(lv);
  Layout(lv);
  UpdateScroll(lv);
  return 0;
}

LRESULT OnNcDestroy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
  Table().Erase(hwnd);
  return r;
}

LRESULT OnSize(ListView& lv, HWND hwnd) {
  Layout(lv);
  if (!IsReport(lv)) {
    ItemsMoved(lv);
    return 0;
  }
  lv.top = std::clamp(lv.top, 0, MaxTop(lv));
  UpdateScroll(lv);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnStyleChanged(ListView& lv, HWND hwnd) {
  Layout(lv);
  // Items come into an icon style from another one at their slots.
  if (ViewType(lv) != lv.viewType && IsIconStyle(lv)) Arrange(lv);
  lv.viewType = ViewType(lv);
  ItemsMoved(lv);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetFont(ListView& lv, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  lv.font = reinterpret_cast<HFONT>(wParam);
  if (lv.header != nullptr) SendMessage(lv.header, WM_SETFONT, wParam, lParam);
  lv.rowHeight = FontRowHeight(lv);
  Layout(lv);
  UpdateScroll(lv);
  if (LOWORD(static_cast<WPARAM>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnFocusChange(ListView& lv, HWND hwnd, UINT msg) {
  lv.focused = msg == WM_SETFOCUS;
  InvalidateRect(hwnd, nullptr, TRUE);
  NMHDR nm;
  SendNotify(lv, &nm, lv.focused ? NM_SETFOCUS : NM_KILLFOCUS);
  return 0;
}

LRESULT OnVScroll(ListView& lv, WPARAM wParam) {
  if (!IsReport(lv)) {
    const int pageY = std::max<int>(Client(lv).bottom, 1);
    const int line = std::max<int>(CellSize(lv).cy / 2, 1);
    const LONG y = lv.origin.y;
    switch (LOWORD(wParam)) {
      case SB_LINEUP: SetOrigin(lv, POINT{lv.origin.x, y - line}); break;
      case SB_LINEDOWN: SetOrigin(lv, POINT{lv.origin.x, y + line}); break;
      case SB_PAGEUP: SetOrigin(lv, POINT{lv.origin.x, y - pageY}); break;
      case SB_PAGEDOWN: SetOrigin(lv, POINT{lv.origin.x, y + pageY}); break;
      case SB_TOP: SetOrigin(lv, POINT{lv.origin.x, 0}); break;
      case SB_BOTTOM: SetOrigin(lv, POINT{lv.origin.x, ViewExtent(lv).cy}); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: SetOrigin(lv, POINT{lv.origin.x, HIWORD(wParam)}); break;
      default: break;
    }
    return 0;
  }
  const int page = std::max(RowsPerPage(lv) - 1, 1);
  switch (LOWORD(wParam)) {
    case SB_LINEUP: SetTop(lv, lv.top - 1); break;
    case SB_LINEDOWN: SetTop(lv, lv.top + 1); break;
    case SB_PAGEUP: SetTop(lv, lv.top - page); break;
    case SB_PAGEDOWN: SetTop(lv, lv.top + page); break;
    case SB_TOP: SetTop(lv, 0); break;
    case SB_BOTTOM: SetTop(lv, Count(lv)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetTop(lv, HIWORD(wParam)); break;
    default: break;
  }
  return 0;
}

LRESULT OnHScroll(ListView& lv, WPARAM wParam) {
  if (!IsReport(lv)) {
    // The list style steps by whole columns.
    const int line = IsList(lv) ? std::max<int>(CellSize(lv).cx, 1) : std::max<int>(CellSize(lv).cx / 2, 1);
    const LONG x = lv.origin.x;
    const int pageX = std::max<int>(Client(lv).right, 1);
    switch (LOWORD(wParam)) {
      case SB_LINELEFT: SetOrigin(lv, POINT{x - line, lv.origin.y}); break;
      case SB_LINERIGHT: SetOrigin(lv, POINT{x + line, lv.origin.y}); break;
      case SB_PAGELEFT: SetOrigin(lv, POINT{x - pageX, lv.origin.y}); break;
      case SB_PAGERIGHT: SetOrigin(lv, POINT{x + pageX, lv.origin.y}); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: SetOrigin(lv, POINT{HIWORD(wParam), lv.origin.y}); break;
      default: break;
    }
    return 0;
  }
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: SetScrollX(lv, lv.scrollX - 8); break;
    case SB_LINERIGHT: SetScrollX(lv, lv.scrollX + 8); break;
    case SB_PAGELEFT: SetScrollX(lv, lv.scrollX - Client(lv).right); break;
    case SB_PAGERIGHT: SetScrollX(lv, lv.scrollX + Client(lv).right); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: SetScrollX(lv, HIWORD(wParam)); break;
    default: break;
  }
  return 0;
}

LRESULT OnNotify(ListView& lv, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  auto* hdr = reinterpret_cast<NMHDR*>(lParam);
  // Only its header's notifications are the list view's own.
  if (hdr == nullptr || hdr->hwndFrom != lv.header) return DefWindowProc(hwnd, WM_NOTIFY, wParam, lParam);
  const UINT code = hdr->code;
  const int item = reinterpret_cast<NMHEADERA*>(lParam)->iItem;
  // The parent hears the header too; it may veto tracking and changes.
  const LRESULT r = SendMessage(GetParent(hwnd), WM_NOTIFY, wParam, lParam);
  ListView* again = Find(hwnd);
  if (again == nullptr) return r;
  if (code == HDN_ITEMCLICKA && !(Style(*again) & LVS_NOSORTHEADER)) {
    NMLISTVIEW nm;
    nm.iItem = -1;
    nm.iSubItem = item;
    SendNotify(*again, &nm.hdr, LVN_COLUMNCLICK);
  } else if (code == HDN_ITEMCHANGEDA || code == HDN_TRACKA || code == HDN_ENDTRACKA) {
    Layout(*again);
    UpdateScroll(*again);
    InvalidateRect(hwnd, nullptr, TRUE);
  } else if (code == HDN_DIVIDERDBLCLICKA && r == 0) {
    SetColumnWidth(*again, item, LVSCW_AUTOSIZE);
  }
  return r;
}

LRESULT OnSetImageList(ListView& lv, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (wParam >= 3) return 0;
  const LONG_PTR old = lv.imageLists[wParam];
  lv.imageLists[wParam] = lParam;
  lv.rowHeight = FontRowHeight(lv);
  ItemsMoved(lv);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

LRESULT OnGetItemRect(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (!Valid(lv, i) || r == nullptr) return FALSE;
  *r = ItemRectOf(lv, i, r->left);
  return TRUE;
}

LRESULT OnGetSubItemRect(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (!Valid(lv, i) || r == nullptr) return FALSE;
  const int sub = r->top;
  const int code = r->left;
  if (sub == 0) {
    *r = ItemRectOf(lv, i, code);
    return TRUE;
  }
  for (int k = 0; k < ColumnCount(lv); ++k) {
    if (lv.columns[static_cast<size_t>(k)].subItem == sub) {
      const RECT row = RowRect(lv, i);
      *r = RECT{ColumnLeft(lv, k), row.top, ColumnLeft(lv, k) + ColumnWidth(lv, k), row.bottom};
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT OnHitTest(ListView& lv, LPARAM lParam) {
  auto* info = reinterpret_cast<LVHITTESTINFO*>(lParam);
  if (info == nullptr) return -1;
  info->iItem = HitTest(lv, info->pt, &info->flags, &info->iSubItem);
  return info->iItem;
}

LRESULT OnScroll(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const int dx = static_cast<int>(static_cast<LONG_PTR>(wParam));
  const int dy = static_cast<int>(lParam);
  // The other styles scroll by pixels, the list style by whole columns.
  if (!IsReport(lv)) {
    int step = dx;
    if (IsList(lv) && dx != 0) {
      const int w = std::max<int>(CellSize(lv).cx, 1);
      step = (dx > 0 ? (dx + w - 1) / w : -((-dx + w - 1) / w)) * w;
    }
    SetOrigin(lv, POINT{lv.origin.x + step, lv.origin.y + dy});
    return TRUE;
  }
  if (dx != 0) SetScrollX(lv, lv.scrollX + dx);
  if (dy != 0) SetTop(lv, lv.top + dy / std::max(lv.rowHeight, 1));
  return TRUE;
}

LRESULT OnGetItemPosition(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  auto* p = reinterpret_cast<POINT*>(lParam);
  if (!Valid(lv, i) || p == nullptr) return FALSE;
  if (!IsReport(lv)) {
    *p = ViewPos(lv, i);
    return TRUE;
  }
  const RECT r = RowRect(lv, i);
  *p = POINT{r.left, r.top};
  return TRUE;
}

// Moves an icon-style item to p (view coordinates); an arranging view puts it back.
BOOL SetItemPosition(ListView& lv, int i, POINT p) {
  if (!Valid(lv, i) || !IsIconStyle(lv) || OwnerData(lv)) return FALSE;
  InvalidateItem(lv, i);
  lv.items[static_cast<size_t>(i)].pos = p;
  lv.freeHint = 0;
  if (AutoArrange(lv)) Arrange(lv);
  InvalidateItem(lv, i);
  UpdateScroll(lv);
  return TRUE;
}

LRESULT OnSetWorkAreas(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const auto* in = reinterpret_cast<const RECT*>(lParam);
  lv.workAreas.clear();
  for (size_t k = 0; in != nullptr && k < wParam; ++k) lv.workAreas.push_back(in[k]);
  // Items move into the new areas at once.
  Arrange(lv);
  InvalidateRect(lv.hwnd, nullptr, TRUE);
  return TRUE;
}

// Typing selects the next item whose caption begins with the letters typed within a
// second of each other.
void TypeAhead(ListView& lv, UINT ch) {
  if (ch < 0x20 || ch == 0x7F || Count(lv) == 0) return;
  const LONG now = GetMessageTime();
  if (lv.typed.empty() || now - lv.typedAt > 1000) lv.typed.clear();
  lv.typedAt = now;
  lv.typed.push_back(static_cast<char>(ch));
  const int cur = FocusedItem(lv);
  // A first letter looks beyond the focused item, more letters from it.
  const int start = lv.typed.size() == 1 ? cur : cur - 1;
  LVFINDINFOA info;
  info.flags = LVFI_STRING | LVFI_PARTIAL | LVFI_WRAP;
  info.psz = lv.typed.c_str();
  HWND self = lv.hwnd;
  const int found = FindItem(lv, start, &info);
  ListView* again = Find(self);
  if (again == nullptr || found < 0) return;
  FocusAndSelect(*again, found, false, false);
  again = Find(self);
  if (again != nullptr) EnsureVisible(*again, found, false);
}

LRESULT OnInsertColumn(ListView& lv, WPARAM wParam, LPARAM lParam) {
  return InsertColumn(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)), reinterpret_cast<const LVCOLUMNA*>(lParam));
}

LRESULT OnGetColumn(ListView& lv, WPARAM wParam, LPARAM lParam) {
  return GetColumn(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)), reinterpret_cast<LVCOLUMNA*>(lParam));
}

LRESULT OnSetColumn(ListView& lv, WPARAM wParam, LPARAM lParam) {
  return SetColumn(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)), reinterpret_cast<const LVCOLUMNA*>(lParam));
}

LRESULT OnDeleteColumn(ListView& lv, HWND hwnd, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (i < 0 || i >= ColumnCount(lv)) return FALSE;
  SendMessage(lv.header, HDM_DELETEITEM, wParam, 0);
  lv.columns.erase(lv.columns.begin() + i);
  Layout(lv);
  UpdateScroll(lv);
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnSetColumnWidth(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const int column = static_cast<int>(static_cast<LONG_PTR>(wParam));
  const int width = static_cast<SHORT>(LOWORD(static_cast<WPARAM>(lParam)));
  return SetColumnWidth(lv, column, width);
}

LRESULT OnGetViewRect(ListView& lv, LPARAM lParam) {
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (r == nullptr) return FALSE;
  if (!IsReport(lv)) {
    const SIZE ext = ViewExtent(lv);
    *r = RECT{-lv.origin.x, -lv.origin.y, ext.cx - lv.origin.x, ext.cy - lv.origin.y};
    return TRUE;
  }
  *r = RECT{-lv.scrollX, RowsTop(lv) - lv.top * lv.rowHeight, TotalWidth(lv) - lv.scrollX,
            RowsTop(lv) + (Count(lv) - lv.top) * lv.rowHeight};
  return TRUE;
}

LRESULT OnSetItemState(ListView& lv, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
  if (in == nullptr) return FALSE;
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (i == -1 && OwnerData(lv)) {
    ChangeAllOwnerData(lv, -1, in->state, in->stateMask & ~(LVIS_STATEIMAGEMASK | LVIS_FOCUSED));
    return TRUE;
  }
  if (i == -1) {
    for (int k = 0; k < Count(lv); ++k) {
      ListView* again = Find(hwnd);
      if (again == nullptr || k >= Count(*again)) break;
      ChangeState(*again, k, in->state, in->stateMask);
    }
    return TRUE;
  }
  if (!Valid(lv, i)) return FALSE;
  ChangeState(lv, i, in->state, in->stateMask);
  return TRUE;
}

LRESULT OnGetItemState(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (!Valid(lv, i)) return 0;
  UINT state = StateOf(lv, i);
  if (OwnerData(lv) && (static_cast<UINT>(lParam) & LVIS_STATEIMAGEMASK)) state |= ShownOf(lv, i, 0).stateImage;
  return static_cast<LRESULT>(state & static_cast<UINT>(lParam));
}

LRESULT OnGetItemText(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  auto* in = reinterpret_cast<LVITEMA*>(lParam);
  if (!Valid(lv, i) || in == nullptr) return 0;
  const std::string s = ShownOf(lv, i, in->iSubItem).text;
  CopyOut(s, in->pszText, in->cchTextMax);
  return static_cast<LRESULT>(std::min(s.size(), static_cast<size_t>(std::max(in->cchTextMax - 1, 0))));
}

LRESULT OnSetItemText(ListView& lv, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  const auto* in = reinterpret_cast<const LVITEMA*>(lParam);
  if (!Valid(lv, i) || in == nullptr || OwnerData(lv)) return FALSE;
  SetSubText(lv.items[static_cast<size_t>(i)], in->iSubItem, in->pszText);
  InvalidateItem(lv, i);
  return TRUE;
}

LRESULT OnGetSelectedCount(ListView& lv) {
  LRESULT n = 0;
  for (int k = 0; k < Count(lv); ++k) n += (StateOf(lv, k) & LVIS_SELECTED) ? 1 : 0;
  return n;
}

LRESULT OnSetExtendedListViewStyle(ListView& lv, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const DWORD old = lv.exStyle;
  const DWORD mask = wParam == 0 ? 0xFFFFFFFF : static_cast<DWORD>(wParam);
  lv.exStyle = (old & ~mask) | (static_cast<DWORD>(lParam) & mask);
  if ((lv.exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
    for (Item& it : lv.items) {
      if ((it.state & LVIS_STATEIMAGEMASK) == 0) it.state |= kUnchecked;
    }
  } else if (!(lv.exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES)) {
    for (Item& it : lv.items) it.state &= ~LVIS_STATEIMAGEMASK;
  }
  lv.rowHeight = FontRowHeight(lv);
  UpdateScroll(lv);
  InvalidateRect(hwnd, nullptr, TRUE);
  return old;
}

LRESULT OnSetHotItem(ListView& lv, WPARAM wParam) {
  const int old = lv.hot;
  lv.hot = static_cast<int>(static_cast<LONG_PTR>(wParam));
  return old;
}

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    Table().Reset(hwnd).hwnd = hwnd;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  ListView* lp = Find(hwnd);
  if (lp == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  ListView& lv = *lp;
  switch (msg) {
    case WM_CREATE: return OnCreate(lv, hwnd);
    case WM_DESTROY: DeleteAll(lv); return 0;
    case WM_NCDESTROY: return OnNcDestroy(hwnd, msg, wParam, lParam);
    case WM_SIZE: return OnSize(lv, hwnd);
    case WM_STYLECHANGED: return OnStyleChanged(lv, hwnd);
    case WM_SETFONT: return OnSetFont(lv, hwnd, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lv.font);
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(lv); return 0;
    case WM_SETFOCUS: case WM_KILLFOCUS: return OnFocusChange(lv, hwnd, msg);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: KeyDown(lv, static_cast<UINT>(wParam)); return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: case WM_RBUTTONDOWN: ButtonDown(lv, msg, wParam, lParam); return 0;
    case WM_MOUSEMOVE: MouseMoved(lv, lParam); return 0;
    case WM_SETCURSOR:
      // One-click activation shows the hand over an item.
      if ((lv.exStyle & LVS_EX_ONECLICKACTIVATE) && reinterpret_cast<HWND>(wParam) == hwnd &&
          LOWORD(static_cast<DWORD>(lParam)) == HTCLIENT) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(hwnd, &p);
        UINT flags = 0;
        int sub = 0;
        if (HitTest(lv, p, &flags, &sub) >= 0) {
          SetCursor(LoadCursor(nullptr, IDC_HAND));
          return TRUE;
        }
      }
      break;
    case WM_VSCROLL: return OnVScroll(lv, wParam);
    case WM_HSCROLL: return OnHScroll(lv, wParam);
    case WM_MOUSEWHEEL:
      if (!IsReport(lv)) {
        const int notches = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
        if (IsList(lv))
          OnScroll(lv, static_cast<WPARAM>(-notches * CellSize(lv).cx), 0);
        else
          SetOrigin(lv, POINT{lv.origin.x, lv.origin.y - notches * std::max<int>(CellSize(lv).cy / 2, 1) * 3});
        return 0;
      }
      SetTop(lv, lv.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA);
      return 0;
    case WM_CHAR: TypeAhead(lv, static_cast<UINT>(wParam)); return 0;
    case LVM_FINDITEMA:
      return FindItem(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)), reinterpret_cast<const LVFINDINFOA*>(lParam));
    case LVM_ARRANGE: Arrange(lv); return TRUE;
    case LVM_GETITEMPOSITION: return OnGetItemPosition(lv, wParam, lParam);
    case LVM_SETITEMPOSITION:
      return SetItemPosition(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)),
                             POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case LVM_GETORIGIN:
      if (auto* p = reinterpret_cast<POINT*>(lParam)) *p = IsReport(lv) ? POINT{lv.scrollX, 0} : lv.origin;
      return TRUE;
    case LVM_SETWORKAREAS: return OnSetWorkAreas(lv, wParam, lParam);
    case LVM_GETWORKAREAS: {
      auto* out = reinterpret_cast<RECT*>(lParam);
      for (size_t k = 0; out != nullptr && k < lv.workAreas.size() && k < wParam; ++k) out[k] = lv.workAreas[k];
      return TRUE;
    }
    case LVM_GETNUMBEROFWORKAREAS:
      if (auto* n = reinterpret_cast<UINT*>(lParam)) *n = static_cast<UINT>(lv.workAreas.size());
      return TRUE;
    case WM_NOTIFY: return OnNotify(lv, hwnd, wParam, lParam);
    case LVM_GETBKCOLOR: return static_cast<LRESULT>(lv.bkColor == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : lv.bkColor);
    case LVM_SETBKCOLOR: lv.bkColor = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTCOLOR: return static_cast<LRESULT>(Resolve(lv.textColor, COLOR_WINDOWTEXT));
    case LVM_SETTEXTCOLOR: lv.textColor = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETTEXTBKCOLOR: return static_cast<LRESULT>(Resolve(lv.textBkColor, COLOR_WINDOW));
    case LVM_SETTEXTBKCOLOR: lv.textBkColor = static_cast<COLORREF>(lParam); InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETIMAGELIST: return wParam < 3 ? lv.imageLists[wParam] : 0;
    case LVM_SETIMAGELIST: return OnSetImageList(lv, hwnd, wParam, lParam);
    case LVM_GETITEMCOUNT: return Count(lv);
    case LVM_SETITEMCOUNT: return SetItemCount(lv, static_cast<int>(wParam));
    case LVM_GETITEMA: return GetItem(lv, reinterpret_cast<LVITEMA*>(lParam));
    case LVM_SETITEMA: return SetItem(lv, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_INSERTITEMA: return InsertItem(lv, reinterpret_cast<const LVITEMA*>(lParam));
    case LVM_DELETEITEM: return DeleteItem(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)));
    case LVM_DELETEALLITEMS: return DeleteAll(lv);
    case LVM_GETNEXTITEM: return GetNextItem(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)), static_cast<UINT>(lParam));
    case LVM_GETITEMRECT: return OnGetItemRect(lv, wParam, lParam);
    case LVM_GETSUBITEMRECT: return OnGetSubItemRect(lv, wParam, lParam);
    case LVM_HITTEST: case LVM_SUBITEMHITTEST: return OnHitTest(lv, lParam);
    case LVM_ENSUREVISIBLE: EnsureVisible(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)), lParam != 0); return TRUE;
    case LVM_SCROLL: return OnScroll(lv, wParam, lParam);
    case LVM_REDRAWITEMS: case LVM_UPDATE: InvalidateRect(hwnd, nullptr, TRUE); return TRUE;
    case LVM_GETSTRINGWIDTHA: return StringWidth(lv, reinterpret_cast<const char*>(lParam));
    case LVM_INSERTCOLUMNA: return OnInsertColumn(lv, wParam, lParam);
    case LVM_GETCOLUMNA: return OnGetColumn(lv, wParam, lParam);
    case LVM_SETCOLUMNA: return OnSetColumn(lv, wParam, lParam);
    case LVM_DELETECOLUMN: return OnDeleteColumn(lv, hwnd, wParam);
    case LVM_GETCOLUMNWIDTH: return ColumnWidth(lv, static_cast<int>(static_cast<LONG_PTR>(wParam)));
    case LVM_SETCOLUMNWIDTH: return OnSetColumnWidth(lv, wParam, lParam);
    case LVM_GETHEADER: return reinterpret_cast<LRESULT>(lv.header);
    case LVM_GETVIEWRECT: return OnGetViewRect(lv, lParam);
    case LVM_GETTOPINDEX: return lv.top;
    case LVM_GETCOUNTPERPAGE: return RowsPerPage(lv);
    case LVM_SETITEMSTATE: return OnSetItemState(lv, hwnd, wParam, lParam);
    case LVM_GETITEMSTATE: return OnGetItemState(lv, wParam, lParam);
    case LVM_GETITEMTEXTA: return OnGetItemText(lv, wParam, lParam);
    case LVM_SETITEMTEXTA: return OnSetItemText(lv, wParam, lParam);
    case LVM_SORTITEMS: Sort(lv, static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam)); return TRUE;
    case LVM_GETSELECTEDCOUNT: return OnGetSelectedCount(lv);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return OnSetExtendedListViewStyle(lv, hwnd, wParam, lParam);
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return lv.exStyle;
    case LVM_EDITLABELA:
      if (static_cast<int>(static_cast<LONG_PTR>(wParam)) < 0) {
        EndLabelEdit(lv, false);
        return 0;
      }
      return reinterpret_cast<LRESULT>(BeginLabelEdit(lv, static_cast<int>(static_cast<LONG_PTR>(wParam))));
    case LVM_GETEDITCONTROL: return reinterpret_cast<LRESULT>(lv.edit);
    case LVM_CANCELEDITLABEL: EndLabelEdit(lv, false); return 0;
    case WM_TIMER:
      if (wParam == kEditTimer) {
        OnEditTimer(lv);
        return 0;
      }
      if (wParam == kHoverTimer) {
        OnHoverTimer(lv);
        return 0;
      }
      break;
    case LVM_GETHOTITEM: return lv.hot;
    case LVM_SETHOTITEM: return OnSetHotItem(lv, wParam);
    case LVM_GETHOVERTIME: return lv.hoverTime;
    case LVM_SETHOVERTIME: {
      const int old = lv.hoverTime;
      lv.hoverTime = static_cast<int>(static_cast<LONG_PTR>(lParam));
      return old;
    }
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterListViewWindowClass() {
  RegisterHeaderWindowClass();
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNativeWindowClass("SysListView32", CS_DBLCLKS | CS_GLOBALCLASS, MakeWindowProc(ListViewProc));
}
