// The native list box. One ListBox record per window, found through a table by handle;
// the record goes with WM_NCDESTROY.
#include "platform/ui/native/listbox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"
#include "platform/ui/window/window.h"

namespace {

struct Item {
  std::string text;   // GBK; empty for owner-draw lists without strings
  std::string key;    // sort key (case-insensitive locale order) of a sorted list
  ULONG_PTR data = 0;
  int height = 0;     // variable owner-draw height
  bool selected = false;  // multi-select lists only
};

// The items in blocks of a few hundred, so that inserting into a long sorted list moves a
// block's tail rather than the whole list's. Index lookups walk the block sizes from the
// last block used, which sequential access (painting, searching) keeps cheap.
class ItemStore {
 public:
  size_t size() const { return count_; }
  Item& operator[](size_t i) { return Locate(i); }
  const Item& operator[](size_t i) const { return const_cast<ItemStore*>(this)->Locate(i); }

  void insert(size_t i, Item&& item) {
    if (blocks_.empty()) blocks_.emplace_back();
    size_t b = 0;
    size_t start = 0;
    while (b + 1 < blocks_.size() && i > start + blocks_[b].size()) start += blocks_[b++].size();
    auto& block = blocks_[b];
    block.insert(block.begin() + static_cast<std::ptrdiff_t>(i - start), std::move(item));
    ++count_;
    if (block.size() > 2 * kBlock) {
      std::vector<Item> tail(std::make_move_iterator(block.begin() + kBlock), std::make_move_iterator(block.end()));
      block.resize(kBlock);
      blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(b) + 1, std::move(tail));
    }
    cacheBlock_ = 0;
    cacheStart_ = 0;
  }

  void erase(size_t i) {
    size_t b = 0;
    size_t start = 0;
    while (i >= start + blocks_[b].size()) start += blocks_[b++].size();
    blocks_[b].erase(blocks_[b].begin() + static_cast<std::ptrdiff_t>(i - start));
    if (blocks_[b].empty()) blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(b));
    --count_;
    cacheBlock_ = 0;
    cacheStart_ = 0;
  }

  void clear() {
    blocks_.clear();
    count_ = 0;
    cacheBlock_ = 0;
    cacheStart_ = 0;
  }

  template <class F>
  void ForEach(F&& f) const {
    for (const auto& block : blocks_) {
      for (const Item& it : block) f(it);
    }
  }

 private:
  static constexpr size_t kBlock = 512;

  Item& Locate(size_t i) {
    size_t b = cacheBlock_;
    size_t start = cacheStart_;
    if (b >= blocks_.size() || i < start) {
      b = 0;
      start = 0;
    }
    while (i >= start + blocks_[b].size()) start += blocks_[b++].size();
    cacheBlock_ = b;
    cacheStart_ = start;
    return blocks_[b][i - start];
  }

  std::vector<std::vector<Item>> blocks_;  // the items in order, block by block
  size_t count_ = 0;                       // items in all blocks
  size_t cacheBlock_ = 0;                  // the block the last lookup ended in
  size_t cacheStart_ = 0;                  // the index of that block's first item
};

struct ListBox {
  HWND hwnd = nullptr;
  ItemStore items;
  int top = 0;           // first item shown
  int cur = -1;          // the selection of a single-select list
  int caret = 0;         // the item with the focus rectangle
  int anchor = 0;        // start of an extended Shift selection
  int itemHeight = 0;    // height of every item (fixed lists)
  int horzExtent = 0;
  HFONT font = nullptr;
  bool focused = false;
  bool tracking = false;  // the left button went down in the list and is still down
  int trackStartSel = -1;  // selection when tracking began
  char pendingLead = 0;    // the lead byte of a double-byte character being typed
  listbox_detail::ComboLink combo;
};

WindowStates<ListBox>& Table() {
  static WindowStates<ListBox> table;
  return table;
}

ListBox* Find(HWND hwnd) { return Table().Find(hwnd); }

DWORD Style(const ListBox& lb) { return static_cast<DWORD>(GetWindowLongPtr(lb.hwnd, GWL_STYLE)); }
bool IsMulti(const ListBox& lb) { return (Style(lb) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool IsExtended(const ListBox& lb) { return (Style(lb) & LBS_EXTENDEDSEL) != 0; }
bool IsOwnerDraw(const ListBox& lb) { return (Style(lb) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
bool IsVariable(const ListBox& lb) { return (Style(lb) & LBS_OWNERDRAWVARIABLE) != 0; }
bool HasStrings(const ListBox& lb) { return !IsOwnerDraw(lb) || (Style(lb) & LBS_HASSTRINGS) != 0; }
// A list in a window that is never activated (a drop-down) works for the control that
// dropped it: a press there selects but leaves the focus with that control.
bool WorksForAnother(const ListBox& lb) {
  return (static_cast<DWORD>(GetWindowLongPtr(lb.hwnd, GWL_EXSTYLE)) & WS_EX_NOACTIVATE) != 0;
}
int Count(const ListBox& lb) { return static_cast<int>(lb.items.size()); }
bool Valid(const ListBox& lb, int i) { return i >= 0 && i < Count(lb); }

// The window owner-draw and notification messages go to: the combo box a drop-down list
// belongs to, else the parent.
HWND NotifyTarget(const ListBox& lb) { return lb.combo.combo != nullptr ? GetParent(lb.combo.combo) : GetParent(lb.hwnd); }
HWND ItemWindow(const ListBox& lb) { return lb.combo.combo != nullptr ? lb.combo.combo : lb.hwnd; }
UINT ItemCtlType(const ListBox& lb) { return lb.combo.combo != nullptr ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT CtlId(HWND h) { return static_cast<UINT>(GetWindowLongPtr(h, GWLP_ID)); }

// A drop-down list reports to its combo box through the link instead of by message.
bool DropLinked(const ListBox& lb) { return lb.combo.close != nullptr; }

void Notify(const ListBox& lb, WORD code) {
  if (DropLinked(lb)) return;
  const bool always = code == LBN_SETFOCUS || code == LBN_KILLFOCUS || code == LBN_ERRSPACE;
  if (!always && !(Style(lb) & LBS_NOTIFY)) return;
  SendMessage(GetParent(lb.hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(CtlId(lb.hwnd)), code),
              reinterpret_cast<LPARAM>(lb.hwnd));
}

int ClientHeight(const ListBox& lb) {
  RECT r;
  GetClientRect(lb.hwnd, &r);
  return r.bottom;
}
int ClientWidth(const ListBox& lb) {
  RECT r;
  GetClientRect(lb.hwnd, &r);
  return r.right;
}

int HeightOf(const ListBox& lb, int i) {
  if (IsVariable(lb) && Valid(lb, i)) return std::max(lb.items[static_cast<size_t>(i)].height, 1);
  return std::max(lb.itemHeight, 1);
}

// Items that fit whole from first down (at least 1).
int FitFrom(const ListBox& lb, int first) {
  const int h = ClientHeight(lb);
  if (!IsVariable(lb)) return std::max(h / std::max(lb.itemHeight, 1), 1);
  int n = 0;
  int y = 0;
  for (int i = first; i < Count(lb); ++i) {
    y += HeightOf(lb, i);
    if (y > h) break;
    ++n;
  }
  return std::max(n, 1);
}

// The largest top index that still fills the client area.
int MaxTop(const ListBox& lb) {
  const int n = Count(lb);
  if (n == 0) return 0;
  if (!IsVariable(lb)) return std::max(n - FitFrom(lb, 0), 0);
  const int h = ClientHeight(lb);
  int y = 0;
  int i = n - 1;
  for (; i >= 0; --i) {
    y += HeightOf(lb, i);
    if (y > h) break;
  }
  return std::min(i + 1, n - 1);
}

// The item's rectangle in client coordinates (above the client area for items above top).
RECT ItemRect(const ListBox& lb, int i) {
  RECT r{0, 0, ClientWidth(lb), 0};
  if (!IsVariable(lb)) {
    r.top = (i - lb.top) * std::max(lb.itemHeight, 1);
  } else if (i >= lb.top) {
    for (int k = lb.top; k < i; ++k) r.top += HeightOf(lb, k);
  } else {
    for (int k = i; k < lb.top; ++k) r.top -= HeightOf(lb, k);
  }
  r.bottom = r.top + HeightOf(lb, i);
  return r;
}

// The item at client y, clamped into the items shown; -1 for an empty list. outside is set
// when y lies beyond the items.
int ItemAtY(const ListBox& lb, int y, bool* outside) {
  *outside = false;
  if (Count(lb) == 0) {
    *outside = true;
    return -1;
  }
  if (y < 0) {
    *outside = true;
    return std::max(lb.top - 1, 0);
  }
  int yy = 0;
  for (int i = lb.top; i < Count(lb); ++i) {
    yy += HeightOf(lb, i);
    if (y < yy) return i;
    if (yy > ClientHeight(lb) + HeightOf(lb, i)) break;
  }
  *outside = true;
  return std::min(lb.top + FitFrom(lb, lb.top), Count(lb) - 1);
}

void InvalidateItem(const ListBox& lb, int i) {
  if (!Valid(lb, i)) return;
  RECT r = ItemRect(lb, i);
  if (r.bottom <= 0 || r.top >= ClientHeight(lb)) return;
  InvalidateRect(lb.hwnd, &r, TRUE);
}

void UpdateScroll(ListBox& lb) {
  if (!(Style(lb) & WS_VSCROLL)) return;
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (Style(lb) & LBS_DISABLENOSCROLL) si.fMask |= SIF_DISABLENOSCROLL;
  si.nMin = 0;
  si.nMax = std::max(Count(lb) - 1, 0);
  si.nPage = static_cast<UINT>(Count(lb) > 0 ? FitFrom(lb, lb.top) : 1);
  si.nPos = lb.top;
  SetScrollInfo(lb.hwnd, SB_VERT, &si, TRUE);
}

void SetTop(ListBox& lb, int top) {
  top = std::clamp(top, 0, MaxTop(lb));
  if (top == lb.top) return;
  lb.top = top;
  InvalidateRect(lb.hwnd, nullptr, TRUE);
  UpdateScroll(lb);
}

void EnsureVisible(ListBox& lb, int i) {
  if (!Valid(lb, i)) return;
  if (i < lb.top) {
    SetTop(lb, i);
    return;
  }
  if (i < lb.top + FitFrom(lb, lb.top)) return;
  // Make i the last item shown.
  const int h = ClientHeight(lb);
  int y = HeightOf(lb, i);
  int t = i;
  while (t > 0 && y + HeightOf(lb, t - 1) <= h) {
    --t;
    y += HeightOf(lb, t);
  }
  SetTop(lb, t);
}

void SetCaret(ListBox& lb, int i) {
  if (i == lb.caret) return;
  if (lb.focused) InvalidateItem(lb, lb.caret);
  lb.caret = i;
  if (lb.focused) InvalidateItem(lb, lb.caret);
}

// Single selection: selects i (-1: none) and moves the caret there.
void SelectSingle(ListBox& lb, int i) {
  if (!Valid(lb, i)) i = -1;
  if (lb.cur != i) {
    InvalidateItem(lb, lb.cur);
    lb.cur = i;
    InvalidateItem(lb, lb.cur);
  }
  if (i >= 0) SetCaret(lb, i);
}

void SetSelected(ListBox& lb, int i, bool on) {
  Item& it = lb.items[static_cast<size_t>(i)];
  if (it.selected == on) return;
  it.selected = on;
  InvalidateItem(lb, i);
}

// Extended selection: exactly the range anchor..i is selected (unless keep, which adds it).
void SelectRange(ListBox& lb, int from, int to, bool keep) {
  const int lo = std::min(from, to);
  const int hi = std::max(from, to);
  for (int k = 0; k < Count(lb); ++k) {
    if (k >= lo && k <= hi)
      SetSelected(lb, k, true);
    else if (!keep)
      SetSelected(lb, k, false);
  }
}

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool SameTextFast(std::string_view a, std::string_view b) {
  if (IsAscii(a) && IsAscii(b)) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (Fold(a[i]) != Fold(b[i])) return false;
    }
    return true;
  }
  return AnsiSameText(a, b);
}

bool PrefixMatch(std::string_view item, std::string_view prefix) {
  if (prefix.size() > item.size()) return false;
  return SameTextFast(item.substr(0, prefix.size()), prefix);
}

// The first item after start (wrapping around) that matches; -1 when none.
int FindItem(const ListBox& lb, int start, LPARAM lParam, bool exact) {
  const int n = Count(lb);
  if (n == 0) return -1;
  if (start < -1 || start >= n) start = -1;
  const bool strings = HasStrings(lb);
  std::string_view text = strings && lParam != 0 ? std::string_view(reinterpret_cast<const char*>(lParam)) : "";
  for (int k = 1; k <= n; ++k) {
    const int i = (start + k) % n;
    const Item& it = lb.items[static_cast<size_t>(i)];
    if (!strings) {
      if (it.data == static_cast<ULONG_PTR>(lParam)) return i;
    } else if (exact ? SameTextFast(it.text, text) : PrefixMatch(it.text, text)) {
      return i;
    }
  }
  return -1;
}

void MeasureItem(ListBox& lb, int index, UINT* height) {
  MEASUREITEMSTRUCT mis;
  mis.CtlType = ItemCtlType(lb);
  mis.CtlID = CtlId(ItemWindow(lb));
  mis.itemID = static_cast<UINT>(index);
  mis.itemWidth = static_cast<UINT>(ClientWidth(lb));
  mis.itemHeight = *height;
  mis.itemData = index >= 0 && Valid(lb, index) ? lb.items[static_cast<size_t>(index)].data : 0;
  mis.hwndItem = ItemWindow(lb);
  SendMessage(NotifyTarget(lb), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  *height = mis.itemHeight;
}

int FontHeight(ListBox& lb) {
  HDC dc = GetDC(lb.hwnd);
  HGDIOBJ old = SelectObject(dc, lb.font != nullptr ? lb.font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(lb.hwnd, dc);
  return std::max(static_cast<int>(tm.tmHeight), 1);
}

// Where a new item goes in a sorted list: after the items that sort before or equal it.
int SortedPosition(ListBox& lb, const Item& item) {
  if (!HasStrings(lb)) {
    // Owner-drawn lists without strings ask their parent to compare.
    int lo = 0, hi = Count(lb);
    while (lo < hi) {
      const int mid = (lo + hi) / 2;
      COMPAREITEMSTRUCT cis;
      cis.CtlType = ItemCtlType(lb);
      cis.CtlID = CtlId(ItemWindow(lb));
      cis.hwndItem = ItemWindow(lb);
      cis.itemID1 = static_cast<UINT>(-1);
      cis.itemData1 = item.data;
      cis.itemID2 = static_cast<UINT>(mid);
      cis.itemData2 = lb.items[static_cast<size_t>(mid)].data;
      if (SendMessage(NotifyTarget(lb), WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)) >= 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  }
  size_t lo = 0, hi = lb.items.size();
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (item.key < lb.items[mid].key)
      hi = mid;
    else
      lo = mid + 1;
  }
  return static_cast<int>(lo);
}

LRESULT InsertItem(ListBox& lb, int index, LPARAM lParam, bool add) {
  Item item;
  if (HasStrings(lb)) {
    if (lParam != 0) item.text = reinterpret_cast<const char*>(lParam);
  } else {
    item.data = static_cast<ULONG_PTR>(lParam);
  }
  const bool sorted = (Style(lb) & LBS_SORT) != 0;
  if (sorted && HasStrings(lb)) item.key = AnsiSortKey(item.text, true);
  if (add) {
    index = sorted ? SortedPosition(lb, item) : Count(lb);
  } else if (index < 0 || index > Count(lb)) {
    if (index != -1) return LB_ERR;
    index = Count(lb);
  }
  lb.items.insert(static_cast<size_t>(index), std::move(item));
  if (lb.cur >= index) ++lb.cur;
  if (lb.caret >= index && Count(lb) > 1) ++lb.caret;
  if (lb.anchor >= index && Count(lb) > 1) ++lb.anchor;
  if (IsVariable(lb)) {
    UINT h = static_cast<UINT>(lb.itemHeight > 0 ? lb.itemHeight : FontHeight(lb));
    MeasureItem(lb, index, &h);
    lb.items[static_cast<size_t>(index)].height = static_cast<int>(std::max<UINT>(h, 1));
  }
  if (!(Style(lb) & LBS_NOREDRAW)) {
    RECT r = ItemRect(lb, index);
    RECT rest{0, std::max<LONG>(r.top, 0), ClientWidth(lb), ClientHeight(lb)};
    if (rest.top < rest.bottom) InvalidateRect(lb.hwnd, &rest, TRUE);
  }
  UpdateScroll(lb);
  return index;
}

void SendDeleteItem(ListBox& lb, int i) {
  const Item& it = lb.items[static_cast<size_t>(i)];
  if (!IsOwnerDraw(lb) && it.data == 0) return;
  DELETEITEMSTRUCT dis;
  dis.CtlType = ItemCtlType(lb);
  dis.CtlID = CtlId(ItemWindow(lb));
  dis.itemID = static_cast<UINT>(i);
  dis.hwndItem = ItemWindow(lb);
  dis.itemData = it.data;
  SendMessage(NotifyTarget(lb), WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

LRESULT DeleteItem(ListBox& lb, int i) {
  if (!Valid(lb, i)) return LB_ERR;
  SendDeleteItem(lb, i);
  if (!Valid(lb, i)) return LB_ERR;  // the parent changed the list meanwhile
  lb.items.erase(static_cast<size_t>(i));
  if (lb.cur == i)
    lb.cur = -1;
  else if (lb.cur > i)
    --lb.cur;
  if (lb.caret > i || lb.caret >= Count(lb)) lb.caret = std::max(lb.caret - 1, 0);
  if (lb.anchor > i || lb.anchor >= Count(lb)) lb.anchor = std::max(lb.anchor - 1, 0);
  lb.top = std::clamp(lb.top, 0, MaxTop(lb));
  InvalidateRect(lb.hwnd, nullptr, TRUE);
  UpdateScroll(lb);
  return Count(lb);
}

void ResetContent(ListBox& lb) {
  for (int i = 0; i < Count(lb); ++i) SendDeleteItem(lb, i);
  lb.items.clear();
  lb.top = 0;
  lb.cur = -1;
  lb.caret = 0;
  lb.anchor = 0;
  InvalidateRect(lb.hwnd, nullptr, TRUE);
  UpdateScroll(lb);
}

bool ItemSelected(const ListBox& lb, int i) {
  if (!Valid(lb, i)) return false;
  return IsMulti(lb) ? lb.items[static_cast<size_t>(i)].selected : lb.cur == i;
}

// ---- Painting ----

void DrawItem(ListBox& lb, HDC dc, int i, const RECT& r, bool enabled) {
  const bool selected = ItemSelected(lb, i);
  const bool focus = lb.focused && i == lb.caret;
  if (IsOwnerDraw(lb)) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ItemCtlType(lb);
    dis.CtlID = CtlId(ItemWindow(lb));
    dis.itemID = static_cast<UINT>(i);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = (selected ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    dis.hwndItem = ItemWindow(lb);
    dis.hDC = dc;
    dis.rcItem = r;
    dis.itemData = Valid(lb, i) ? lb.items[static_cast<size_t>(i)].data : 0;
    const int saved = SaveDC(dc);
    SendMessage(NotifyTarget(lb), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
    return;
  }
  const Item& it = lb.items[static_cast<size_t>(i)];
  if (selected) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    SetTextColor(dc, enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT));
  }
  SetBkMode(dc, TRANSPARENT);
  RECT tr = r;
  tr.left += 2;
  const UINT tabs = (Style(lb) & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0;
  DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &tr, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER | tabs);
  if (focus) DrawFocusRect(dc, &r);
}

void Paint(ListBox& lb) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(lb.hwnd, &ps);
  if (dc == nullptr) return;
  HGDIOBJ oldFont = SelectObject(dc, lb.font != nullptr ? lb.font : GetStockObject(DEFAULT_GUI_FONT));
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, GetSysColor(COLOR_WINDOW));
  auto brush = reinterpret_cast<HBRUSH>(SendMessage(NotifyTarget(lb), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(ItemWindow(lb))));
  if (brush == nullptr) brush = GetSysColorBrush(COLOR_WINDOW);
  const COLORREF textColor = GetTextColor(dc);
  RECT client;
  GetClientRect(lb.hwnd, &client);
  FillRect(dc, &ps.rcPaint, brush);
  const bool enabled = IsWindowEnabled(lb.hwnd) != 0;
  int y = 0;
  for (int i = lb.top; i < Count(lb) && y < client.bottom; ++i) {
    RECT r{0, y, client.right, y + HeightOf(lb, i)};
    y = r.bottom;
    if (r.bottom <= ps.rcPaint.top || r.top >= ps.rcPaint.bottom) continue;
    SetTextColor(dc, textColor);
    DrawItem(lb, dc, i, r, enabled);
  }
  // An empty list still shows where the focus is.
  if (Count(lb) == 0 && lb.focused && IsOwnerDraw(lb)) {
    RECT r{0, 0, client.right, HeightOf(lb, 0)};
    DRAWITEMSTRUCT dis;
    dis.CtlType = ItemCtlType(lb);
    dis.CtlID = CtlId(ItemWindow(lb));
    dis.itemID = static_cast<UINT>(-1);
    dis.itemAction = ODA_FOCUS;
    dis.itemState = ODS_FOCUS;
    dis.hwndItem = ItemWindow(lb);
    dis.hDC = dc;
    dis.rcItem = r;
    SendMessage(NotifyTarget(lb), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
  }
  SelectObject(dc, oldFont);
  EndPaint(lb.hwnd, &ps);
}

// ---- Keyboard ----

void KeyMove(ListBox& lb, int target, bool shift, bool ctrl) {
  const int n = Count(lb);
  if (n == 0) return;
  target = std::clamp(target, 0, n - 1);
  if (!IsMulti(lb)) {
    const int old = lb.cur;
    SelectSingle(lb, target);
    EnsureVisible(lb, target);
    if (old != lb.cur) Notify(lb, LBN_SELCHANGE);
    return;
  }
  if (IsExtended(lb)) {
    if (shift) {
      SelectRange(lb, lb.anchor, target, ctrl);
    } else if (!ctrl) {
      SelectRange(lb, target, target, false);
      lb.anchor = target;
    }
  }
  SetCaret(lb, target);
  EnsureVisible(lb, target);
  Notify(lb, LBN_SELCHANGE);
}

// The item a page key moves to: a page is the number of items that fit, less one.
int PageTarget(const ListBox& lb, int from, bool down) {
  if (down) {
    const int fit = FitFrom(lb, lb.top);
    const int lastShown = lb.top + fit - 1;
    if (from < lastShown) return std::min(lastShown, Count(lb) - 1);
    return std::min(from + std::max(fit - 1, 1), Count(lb) - 1);
  }
  if (from > lb.top) return lb.top;
  // The page above: as many items as fit ending at from.
  const int h = ClientHeight(lb);
  int y = HeightOf(lb, from);
  int t = from;
  while (t > 0 && y + HeightOf(lb, t - 1) <= h) {
    --t;
    y += HeightOf(lb, t);
  }
  return t;
}

void KeyDown(ListBox& lb, UINT vk) {
  const bool shift = (GetKeyState(static_cast<int>(VK_SHIFT)) & 0x8000) != 0;
  const bool ctrl = (GetKeyState(static_cast<int>(VK_CONTROL)) & 0x8000) != 0;
  const int from = IsMulti(lb) ? lb.caret : (lb.cur >= 0 ? lb.cur : lb.caret);
  const int n = Count(lb);
  if (n == 0) return;
  switch (vk) {
    case VK_UP: KeyMove(lb, lb.cur < 0 && !IsMulti(lb) ? 0 : from - 1, shift, ctrl); break;
    case VK_DOWN: KeyMove(lb, lb.cur < 0 && !IsMulti(lb) ? 0 : from + 1, shift, ctrl); break;
    case VK_PRIOR: KeyMove(lb, PageTarget(lb, from, false), shift, ctrl); break;
    case VK_NEXT: KeyMove(lb, PageTarget(lb, from, true), shift, ctrl); break;
    case VK_HOME: KeyMove(lb, 0, shift, ctrl); break;
    case VK_END: KeyMove(lb, n - 1, shift, ctrl); break;
    case VK_SPACE:
      if (IsMulti(lb) && Valid(lb, lb.caret)) {
        if ((Style(lb) & LBS_MULTIPLESEL) || ctrl) {
          SetSelected(lb, lb.caret, !lb.items[static_cast<size_t>(lb.caret)].selected);
        } else {
          SelectRange(lb, lb.caret, lb.caret, false);
        }
        lb.anchor = lb.caret;
        Notify(lb, LBN_SELCHANGE);
      }
      break;
    default: break;
  }
}

// A typed character moves to the next item that starts with it; a double-byte character
// arrives as two WM_CHAR messages and is looked for whole.
void CharTyped(ListBox& lb, char c) {
  if (!HasStrings(lb) || static_cast<unsigned char>(c) < 32) return;
  if (lb.pendingLead == 0 && IsLeadByte(c)) {
    lb.pendingLead = c;
    return;
  }
  const char prefix[3] = {lb.pendingLead != 0 ? lb.pendingLead : c, lb.pendingLead != 0 ? c : '\0', 0};
  lb.pendingLead = 0;
  const int start = IsMulti(lb) ? lb.caret : lb.cur;
  const int found = FindItem(lb, start, reinterpret_cast<LPARAM>(prefix), false);
  if (found >= 0) {
    const bool shift = false;
    KeyMove(lb, found, shift, false);
  }
}

// ---- Mouse ----

void MouseSelect(ListBox& lb, int i, bool press, WPARAM keys) {
  if (!Valid(lb, i)) return;
  if (!IsMulti(lb)) {
    SelectSingle(lb, i);
    return;
  }
  if (Style(lb) & LBS_MULTIPLESEL) {
    if (press) {
      SetSelected(lb, i, !lb.items[static_cast<size_t>(i)].selected);
      lb.anchor = i;
    }
    SetCaret(lb, i);
    return;
  }
  const bool shift = (keys & MK_SHIFT) != 0;
  const bool ctrl = (keys & MK_CONTROL) != 0;
  if (press && !shift) {
    if (ctrl) {
      SetSelected(lb, i, !lb.items[static_cast<size_t>(i)].selected);
    } else {
      SelectRange(lb, i, i, false);
    }
    lb.anchor = i;
  } else {
    SelectRange(lb, lb.anchor, i, ctrl);
  }
  SetCaret(lb, i);
}

POINT ClientPoint(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

bool InClient(const ListBox& lb, POINT p) {
  RECT r;
  GetClientRect(lb.hwnd, &r);
  return p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom;
}

void ButtonDown(ListBox& lb, LPARAM lp, WPARAM keys) {
  const POINT p = ClientPoint(lp);
  if (DropLinked(lb)) {
    if (!InClient(lb, p)) {
      // A press outside the dropped list closes it and goes nowhere else.
      lb.combo.close(lb.combo.combo, false);
      return;
    }
    lb.tracking = true;
    return;
  }
  if (lb.combo.combo != nullptr) {
    // The list of a simple combo box leaves the focus with the combo box (its edit).
    HWND focus = GetFocus();
    if (focus != lb.combo.combo && GetParent(focus) != lb.combo.combo) SetFocus(lb.combo.combo);
  } else if (GetFocus() != lb.hwnd && !WorksForAnother(lb)) {
    SetFocus(lb.hwnd);
  }
  if (!IsWindow(lb.hwnd)) return;
  bool outside = false;
  const int i = ItemAtY(lb, p.y, &outside);
  if (i < 0) return;
  lb.trackStartSel = lb.cur;
  lb.tracking = true;
  SetCapture(lb.hwnd);
  MouseSelect(lb, i, true, keys);
  EnsureVisible(lb, i);
}

void MouseMoved(ListBox& lb, LPARAM lp, WPARAM keys) {
  const POINT p = ClientPoint(lp);
  if (DropLinked(lb)) {
    if (!InClient(lb, p)) return;
    bool outside = false;
    const int i = ItemAtY(lb, p.y, &outside);
    if (i >= 0 && i != lb.cur) {
      SelectSingle(lb, i);
      if (lb.combo.tracked != nullptr) lb.combo.tracked(lb.combo.combo, i);
    }
    return;
  }
  if (!lb.tracking || GetCapture() != lb.hwnd) return;
  bool outside = false;
  const int i = ItemAtY(lb, p.y, &outside);
  if (i < 0) return;
  if (IsMulti(lb) && (Style(lb) & LBS_MULTIPLESEL)) return;
  MouseSelect(lb, i, false, keys);
  EnsureVisible(lb, i);
}

void ButtonUp(ListBox& lb, LPARAM lp) {
  const POINT p = ClientPoint(lp);
  if (DropLinked(lb)) {
    const bool wasTracking = lb.tracking;
    lb.tracking = false;
    if (wasTracking && InClient(lb, p)) {
      bool outside = false;
      const int i = ItemAtY(lb, p.y, &outside);
      if (!outside && i >= 0) {
        SelectSingle(lb, i);
        lb.combo.close(lb.combo.combo, true);
      }
    }
    return;
  }
  if (!lb.tracking) return;
  lb.tracking = false;
  if (GetCapture() == lb.hwnd) ReleaseCapture();
  if (IsMulti(lb) || lb.cur != lb.trackStartSel) Notify(lb, LBN_SELCHANGE);
}

void VScroll(ListBox& lb, WORD code, int pos) {
  switch (code) {
    case SB_LINEUP: SetTop(lb, lb.top - 1); break;
    case SB_LINEDOWN: SetTop(lb, lb.top + 1); break;
    case SB_PAGEUP: SetTop(lb, lb.top - std::max(FitFrom(lb, lb.top) - 1, 1)); break;
    case SB_PAGEDOWN: SetTop(lb, lb.top + std::max(FitFrom(lb, lb.top) - 1, 1)); break;
    case SB_TOP: SetTop(lb, 0); break;
    case SB_BOTTOM: SetTop(lb, Count(lb)); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      SCROLLINFO si;
      si.fMask = SIF_TRACKPOS;
      GetScrollInfo(lb.hwnd, SB_VERT, &si);
      SetTop(lb, code == SB_THUMBTRACK ? si.nTrackPos : pos);
      break;
    }
    default: break;
  }
}

LRESULT CopyText(const std::string& s, LPARAM buffer) {
  if (buffer != 0) std::memcpy(reinterpret_cast<char*>(buffer), s.c_str(), s.size() + 1);
  return static_cast<LRESULT>(s.size());
}

// A list without data (LBS_NODATA, owner-drawn without strings) holds only a number of
// items; its owner draws each from its index. Setting the number starts the list afresh.
LRESULT OnSetCount(ListBox& lb, WPARAM wParam) {
  if (!(Style(lb) & LBS_NODATA) || HasStrings(lb) || static_cast<LONG_PTR>(wParam) < 0) return LB_ERR;
  lb.items.clear();
  for (WPARAM i = 0; i < wParam; ++i) lb.items.insert(static_cast<size_t>(i), Item{});
  lb.top = 0;
  lb.cur = -1;
  lb.caret = 0;
  lb.anchor = 0;
  InvalidateRect(lb.hwnd, nullptr, TRUE);
  UpdateScroll(lb);
  return 0;
}

LRESULT OnCreate(ListBox& lb) {
  lb.itemHeight = FontHeight(lb);
  if (Style(lb) & LBS_OWNERDRAWFIXED) {
    UINT h = static_cast<UINT>(lb.itemHeight);
    MeasureItem(lb, 0, &h);
    lb.itemHeight = static_cast<int>(std::max<UINT>(h, 1));
  }
  UpdateScroll(lb);
  return 0;
}

LRESULT OnNcDestroy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
  Table().Erase(hwnd);
  return r;
}

LRESULT OnSetFont(ListBox& lb, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  lb.font = reinterpret_cast<HFONT>(wParam);
  if (!IsOwnerDraw(lb)) lb.itemHeight = FontHeight(lb);
  UpdateScroll(lb);
  if (LOWORD(static_cast<WPARAM>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSize(ListBox& lb, HWND hwnd) {
  lb.top = std::clamp(lb.top, 0, MaxTop(lb));
  UpdateScroll(lb);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetFocus(ListBox& lb) {
  lb.focused = true;
  InvalidateItem(lb, lb.caret);
  Notify(lb, LBN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(ListBox& lb, HWND hwnd) {
  lb.focused = false;
  InvalidateItem(lb, lb.caret);
  if (lb.tracking && GetCapture() == hwnd) ReleaseCapture();
  lb.tracking = false;
  Notify(lb, LBN_KILLFOCUS);
  return 0;
}

LRESULT OnLButtonDblClk(ListBox& lb, WPARAM wParam, LPARAM lParam) {
  if (!DropLinked(lb)) {
    ButtonDown(lb, lParam, wParam);
    Notify(lb, LBN_DBLCLK);
  } else {
    ButtonDown(lb, lParam, wParam);
  }
  return 0;
}

LRESULT OnRightOrMiddleButtonDown(ListBox& lb, LPARAM lParam) {
  if (DropLinked(lb) && !InClient(lb, ClientPoint(lParam))) lb.combo.close(lb.combo.combo, false);
  return 0;
}

LRESULT OnCaptureChanged(ListBox& lb, HWND hwnd, LPARAM lParam) {
  lb.tracking = false;
  // Losing the mouse to another window ends the drop-down.
  if (DropLinked(lb) && IsWindowVisible(hwnd) && reinterpret_cast<HWND>(lParam) != hwnd)
    lb.combo.close(lb.combo.combo, false);
  return 0;
}

LRESULT OnGetText(ListBox& lb, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (!Valid(lb, i)) return LB_ERR;
  const Item& it = lb.items[static_cast<size_t>(i)];
  if (!HasStrings(lb)) {
    if (lParam != 0) std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
    return sizeof it.data;
  }
  return CopyText(it.text, lParam);
}

LRESULT OnGetTextLen(ListBox& lb, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (!Valid(lb, i)) return LB_ERR;
  return HasStrings(lb) ? static_cast<LRESULT>(lb.items[static_cast<size_t>(i)].text.size()) : sizeof(ULONG_PTR);
}

LRESULT OnGetItemData(ListBox& lb, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  return Valid(lb, i) ? static_cast<LRESULT>(lb.items[static_cast<size_t>(i)].data) : LB_ERR;
}

LRESULT OnSetItemData(ListBox& lb, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (!Valid(lb, i)) return LB_ERR;
  lb.items[static_cast<size_t>(i)].data = static_cast<ULONG_PTR>(lParam);
  return LB_OKAY;
}

LRESULT OnGetCurSel(ListBox& lb) {
  if (IsMulti(lb)) return Count(lb) == 0 ? LB_ERR : lb.caret;
  return lb.cur;
}

LRESULT OnSetCurSel(ListBox& lb, WPARAM wParam) {
  if (IsMulti(lb)) return LB_ERR;
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  SelectSingle(lb, i);
  if (lb.cur >= 0) EnsureVisible(lb, lb.cur);
  return Valid(lb, i) ? i : LB_ERR;
}

LRESULT OnGetSel(ListBox& lb, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (!Valid(lb, i)) return LB_ERR;
  return ItemSelected(lb, i) ? 1 : 0;
}

LRESULT OnSetSel(ListBox& lb, WPARAM wParam, LPARAM lParam) {
  if (!IsMulti(lb)) return LB_ERR;
  const int i = static_cast<int>(lParam);
  if (i == -1) {
    for (int k = 0; k < Count(lb); ++k) SetSelected(lb, k, wParam != 0);
    return LB_OKAY;
  }
  if (!Valid(lb, i)) return LB_ERR;
  SetSelected(lb, i, wParam != 0);
  return LB_OKAY;
}

LRESULT OnSelItemRange(ListBox& lb, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsMulti(lb)) return LB_ERR;
  int first, last;
  bool on = true;
  if (msg == LB_SELITEMRANGE) {
    on = wParam != 0;
    first = LOWORD(static_cast<WPARAM>(lParam));
    last = HIWORD(static_cast<WPARAM>(lParam));
  } else {
    first = static_cast<int>(static_cast<LONG_PTR>(wParam));
    last = static_cast<int>(lParam);
    if (first > last) {
      on = false;
      std::swap(first, last);
    }
  }
  for (int k = std::max(first, 0); k <= std::min(last, Count(lb) - 1); ++k) SetSelected(lb, k, on);
  return LB_OKAY;
}

LRESULT OnGetSelCount(ListBox& lb) {
  if (!IsMulti(lb)) return LB_ERR;
  LRESULT n = 0;
  lb.items.ForEach([&](const Item& it) { n += it.selected ? 1 : 0; });
  return n;
}

LRESULT OnGetSelItems(ListBox& lb, WPARAM wParam, LPARAM lParam) {
  if (!IsMulti(lb)) return LB_ERR;
  auto* out = reinterpret_cast<int*>(lParam);
  const int room = static_cast<int>(wParam);
  int n = 0;
  for (int k = 0; k < Count(lb) && n < room; ++k) {
    if (lb.items[static_cast<size_t>(k)].selected) out[n++] = k;
  }
  return n;
}

LRESULT OnSetTopIndex(ListBox& lb, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (i < 0 || (i >= Count(lb) && Count(lb) > 0)) return LB_ERR;
  SetTop(lb, i);
  return LB_OKAY;
}

LRESULT OnSetCaretIndex(ListBox& lb, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (!Valid(lb, i)) return LB_ERR;
  SetCaret(lb, i);
  EnsureVisible(lb, i);
  return LB_OKAY;
}

LRESULT OnSetAnchorIndex(ListBox& lb, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (!Valid(lb, i)) return LB_ERR;
  lb.anchor = i;
  return LB_OKAY;
}

LRESULT OnGetItemRect(ListBox& lb, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (!Valid(lb, i) && !(i == 0 && Count(lb) == 0)) return LB_ERR;
  if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = ItemRect(lb, i);
  return LB_OKAY;
}

LRESULT OnItemFromPoint(ListBox& lb, LPARAM lParam) {
  bool outside = false;
  const POINT p = ClientPoint(lParam);
  int i = ItemAtY(lb, p.y, &outside);
  if (!InClient(lb, p)) outside = true;
  if (i < 0) i = 0;
  return MAKELONG(static_cast<WORD>(i), outside ? 1 : 0);
}

LRESULT OnGetItemHeight(ListBox& lb, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (IsVariable(lb)) return Valid(lb, i) ? HeightOf(lb, i) : LB_ERR;
  return lb.itemHeight;
}

LRESULT OnSetItemHeight(ListBox& lb, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const int h = LOWORD(static_cast<WPARAM>(lParam));
  if (h <= 0 || h > 255) return LB_ERR;
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (IsVariable(lb)) {
    if (!Valid(lb, i)) return LB_ERR;
    lb.items[static_cast<size_t>(i)].height = h;
  } else {
    lb.itemHeight = h;
  }
  lb.top = std::clamp(lb.top, 0, MaxTop(lb));
  UpdateScroll(lb);
  InvalidateRect(hwnd, nullptr, TRUE);
  return LB_OKAY;
}

LRESULT OnFindString(ListBox& lb, UINT msg, WPARAM wParam, LPARAM lParam) {
  return FindItem(lb, static_cast<int>(static_cast<LONG_PTR>(wParam)), lParam, msg == LB_FINDSTRINGEXACT);
}

LRESULT OnSelectString(ListBox& lb, WPARAM wParam, LPARAM lParam) {
  const int i = FindItem(lb, static_cast<int>(static_cast<LONG_PTR>(wParam)), lParam, false);
  if (i < 0) return LB_ERR;
  if (IsMulti(lb)) {
    SetSelected(lb, i, true);
    SetCaret(lb, i);
  } else {
    SelectSingle(lb, i);
  }
  EnsureVisible(lb, i);
  return i;
}

LRESULT OnInitStorage(ListBox& lb, WPARAM wParam) {
  // Storage grows by blocks; the hint needs no reservation.
  return static_cast<LRESULT>(lb.items.size() + wParam);
}

LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    Table().Reset(hwnd).hwnd = hwnd;
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  ListBox* lbp = Find(hwnd);
  if (lbp == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  ListBox& lb = *lbp;
  switch (msg) {
    case WM_CREATE: return OnCreate(lb);
    case WM_NCDESTROY: return OnNcDestroy(hwnd, msg, wParam, lParam);
    case WM_DESTROY: ResetContent(lb); return 0;
    case WM_SETFONT: return OnSetFont(lb, hwnd, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(lb.font);
    case WM_SIZE: return OnSize(lb, hwnd);
    case WM_ERASEBKGND: return 1;  // WM_PAINT fills the background with the parent's brush
    case WM_PAINT: Paint(lb); return 0;
    case WM_SETFOCUS: return OnSetFocus(lb);
    case WM_KILLFOCUS: return OnKillFocus(lb, hwnd);
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN: KeyDown(lb, static_cast<UINT>(wParam)); return 0;
    case WM_CHAR: CharTyped(lb, static_cast<char>(wParam)); return 0;
    case WM_LBUTTONDOWN: ButtonDown(lb, lParam, wParam); return 0;
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(lb, wParam, lParam);
    case WM_MOUSEMOVE: MouseMoved(lb, lParam, wParam); return 0;
    case WM_LBUTTONUP: ButtonUp(lb, lParam); return 0;
    case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: return OnRightOrMiddleButtonDown(lb, lParam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(lb, hwnd, lParam);
    case WM_VSCROLL: VScroll(lb, LOWORD(wParam), HIWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: SetTop(lb, lb.top - 3 * GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA); return 0;
    case WM_MOUSEACTIVATE: if (DropLinked(lb)) return MA_NOACTIVATE; break;

    case LB_ADDSTRING: return InsertItem(lb, -1, lParam, true);
    case LB_INSERTSTRING: return InsertItem(lb, static_cast<int>(static_cast<LONG_PTR>(wParam)), lParam, false);
    case LB_DELETESTRING: return DeleteItem(lb, static_cast<int>(static_cast<LONG_PTR>(wParam)));
    case LB_RESETCONTENT: ResetContent(lb); return 0;
    case LB_GETCOUNT: return Count(lb);
    case LB_GETTEXT: return OnGetText(lb, wParam, lParam);
    case LB_GETTEXTLEN: return OnGetTextLen(lb, wParam);
    case LB_GETITEMDATA: return OnGetItemData(lb, wParam);
    case LB_SETITEMDATA: return OnSetItemData(lb, wParam, lParam);
    case LB_GETCURSEL: return OnGetCurSel(lb);
    case LB_SETCURSEL: return OnSetCurSel(lb, wParam);
    case LB_GETSEL: return OnGetSel(lb, wParam);
    case LB_SETSEL: return OnSetSel(lb, wParam, lParam);
    case LB_SELITEMRANGE: case LB_SELITEMRANGEEX: return OnSelItemRange(lb, msg, wParam, lParam);
    case LB_GETSELCOUNT: return OnGetSelCount(lb);
    case LB_GETSELITEMS: return OnGetSelItems(lb, wParam, lParam);
    case LB_GETTOPINDEX: return lb.top;
    case LB_SETTOPINDEX: return OnSetTopIndex(lb, wParam);
    case LB_GETCARETINDEX: return lb.caret;
    case LB_SETCARETINDEX: return OnSetCaretIndex(lb, wParam);
    case LB_GETANCHORINDEX: return lb.anchor;
    case LB_SETANCHORINDEX: return OnSetAnchorIndex(lb, wParam);
    case LB_GETITEMRECT: return OnGetItemRect(lb, wParam, lParam);
    case LB_ITEMFROMPOINT: return OnItemFromPoint(lb, lParam);
    case LB_GETITEMHEIGHT: return OnGetItemHeight(lb, wParam);
    case LB_SETITEMHEIGHT: return OnSetItemHeight(lb, hwnd, wParam, lParam);
    case LB_FINDSTRING: case LB_FINDSTRINGEXACT: return OnFindString(lb, msg, wParam, lParam);
    case LB_SELECTSTRING: return OnSelectString(lb, wParam, lParam);
    case LB_GETHORIZONTALEXTENT: return lb.horzExtent;
    case LB_SETHORIZONTALEXTENT: lb.horzExtent = static_cast<int>(wParam); return 0;
    case LB_INITSTORAGE: return OnInitStorage(lb, wParam);
    case LB_SETCOUNT: return OnSetCount(lb, wParam);
    case LB_GETLOCALE: return 0x0804;
    case LB_SETLOCALE: return 0x0804;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterListBoxWindowClass() {
  static bool done = false;
  if (done) return;
  done = true;
  static WNDPROC proc = MakeWindowProc(ListBoxProc);
  for (const char* name : {"LISTBOX", "ComboLBox"}) {
    WNDCLASS wc;
    wc.style = CS_DBLCLKS | CS_GLOBALCLASS;
    wc.lpfnWndProc = proc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_WINDOW + 1));
    wc.lpszClassName = name;
    RegisterClass(&wc);
  }
}

namespace listbox_detail {
void SetComboLink(HWND list, const ComboLink& link) {
  if (ListBox* lb = Find(list)) lb->combo = link;
}
}  // namespace listbox_detail
