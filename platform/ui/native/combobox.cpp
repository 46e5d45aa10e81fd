// The native combo box. One Combo record per window, found by handle; the record and the
// list go with the window.
#include "platform/ui/native/combobox.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/rtl/codepage.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/native/listbox.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/window.h"

namespace {


struct Combo {
  HWND hwnd = nullptr;
  HWND edit = nullptr;         // the edit child, or nullptr for CBS_DROPDOWNLIST
  HWND list = nullptr;         // the "ComboLBox" window
  WNDPROC editPrevious{};      // the edit's procedure before the combo box subclassed it
  HFONT font = nullptr;
  bool dropped = false;
  bool focused = false;        // the combo box (or its edit) has the focus
  bool buttonPressed = false;  // drawn pressed while dropped
  bool pressHeld = false;      // the press that dropped the list is still down; the combo box has the mouse
  bool settingText = false;    // the edit's text is being set by the combo box itself
  bool extendedUI = false;
  int fieldHeight = 0;         // height of the selection field's item area
  int droppedWidth = 0;        // CB_SETDROPPEDWIDTH; 0: the combo box's width
  int minVisible = 30;         // items shown when dropped
  std::u16string cueBanner;
  char pendingLead = 0;        // the lead byte of a double-byte character being typed
};

WindowStates<Combo>& Table() {
  static WindowStates<Combo> table;
  return table;
}
Combo* Find(HWND hwnd) { return Table().Find(hwnd); }

DWORD Style(const Combo& c) { return static_cast<DWORD>(GetWindowLongPtr(c.hwnd, GWL_STYLE)); }
DWORD Kind(const Combo& c) { return Style(c) & 0x3; }
bool IsDropList(const Combo& c) { return Kind(c) == CBS_DROPDOWNLIST; }
bool IsSimple(const Combo& c) { return Kind(c) == CBS_SIMPLE; }
bool IsOwnerDraw(const Combo& c) { return (Style(c) & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0; }
bool HasStrings(const Combo& c) { return !IsOwnerDraw(c) || (Style(c) & CBS_HASSTRINGS) != 0; }

LRESULT ToList(const Combo& c, UINT msg, WPARAM w, LPARAM l) { return SendMessage(c.list, msg, w, l); }
int CurSel(const Combo& c) { return static_cast<int>(ToList(c, LB_GETCURSEL, 0, 0)); }
int ItemCount(const Combo& c) { return static_cast<int>(ToList(c, LB_GETCOUNT, 0, 0)); }

void Notify(const Combo& c, WORD code) {
  SendMessage(GetParent(c.hwnd), WM_COMMAND,
              MAKEWPARAM(static_cast<WORD>(static_cast<UINT>(GetWindowLongPtr(c.hwnd, GWLP_ID))), code),
              reinterpret_cast<LPARAM>(c.hwnd));
}

std::string ItemText(const Combo& c, int i) {
  if (i < 0 || !HasStrings(c)) return {};
  const LRESULT n = ToList(c, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n), '\0');
  ToList(c, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(s.data()));
  return s;
}

// ---- Geometry: the parts painting and hit-testing share ----
constexpr int kBorder = 2;  // the sunken edge around the field

int ButtonWidth() { return GetSystemMetrics(SM_CXVSCROLL); }

RECT ClientRect(const Combo& c) {
  RECT r;
  GetClientRect(c.hwnd, &r);
  return r;
}

// The height of the field part (edit and button) of the window.
int FieldPartHeight(const Combo& c) {
  if (!IsSimple(c)) return ClientRect(c).bottom;
  return c.fieldHeight + 2 * kBorder + 2;
}

// A right-to-left layout puts the button where its scroll bars go: at the left.
bool ButtonAtLeft(const Combo& c) { return (GetWindowLongPtr(c.hwnd, GWL_EXSTYLE) & WS_EX_LEFTSCROLLBAR) != 0; }

RECT ButtonRect(const Combo& c) {
  if (IsSimple(c)) return RECT{};
  const RECT r = ClientRect(c);
  const LONG bottom = std::max<LONG>(r.bottom - kBorder, kBorder);
  if (ButtonAtLeft(c))
    return RECT{kBorder, kBorder, std::max<LONG>(std::min<LONG>(kBorder + ButtonWidth(), r.right - kBorder), kBorder),
                bottom};
  return RECT{std::max<LONG>(r.right - kBorder - ButtonWidth(), kBorder), kBorder, r.right - kBorder, bottom};
}

RECT FieldRect(const Combo& c) {
  const RECT r = ClientRect(c);
  RECT f{kBorder, kBorder, r.right - kBorder, FieldPartHeight(c) - kBorder};
  if (!IsSimple(c)) {
    const RECT b = ButtonRect(c);
    if (ButtonAtLeft(c)) {
      f.left = b.right;
    } else {
      f.right = b.left;
    }
  }
  f.right = std::max(f.right, f.left);
  f.bottom = std::max(f.bottom, f.top);
  return f;
}

void LayoutChildren(Combo& c) {
  const RECT f = FieldRect(c);
  if (c.edit != nullptr) {
    RECT e = f;
    if (IsDropList(c)) e = RECT{};
    e.left += 1;
    MoveWindow(c.edit, e.left, e.top, std::max<LONG>(e.right - e.left, 0), std::max<LONG>(e.bottom - e.top, 0), TRUE);
  }
  if (IsSimple(c) && c.list != nullptr) {
    const RECT r = ClientRect(c);
    const int top = FieldPartHeight(c);
    MoveWindow(c.list, 0, top, r.right, std::max<LONG>(r.bottom - top, 0), TRUE);
  }
}

// ---- Text of the selection field ----

void SetFieldText(Combo& c, const std::string& text) {
  if (c.edit != nullptr) {
    c.settingText = true;
    SetWindowText(c.edit, text.c_str());
    c.settingText = false;
    if (c.focused) SendMessage(c.edit, EM_SETSEL, 0, -1);
  }
  DefWindowProc(c.hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  RECT f = FieldRect(c);
  InvalidateRect(c.hwnd, &f, TRUE);
}

void SelectItem(Combo& c, int index) {
  ToList(c, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  SetFieldText(c, ItemText(c, CurSel(c)));
}

// ---- Dropping down and closing ----

void CloseUp(HWND combo, bool ok);

void Tracked(HWND /*combo*/, int /*index*/) {}

void DropDown(Combo& c, bool byPress) {
  if (c.dropped || IsSimple(c) || c.list == nullptr) return;
  Notify(c, CBN_DROPDOWN);
  if (!IsWindow(c.hwnd) || c.dropped) return;
  RECT wr;
  GetWindowRect(c.hwnd, &wr);
  const int width = std::max<int>(c.droppedWidth, wr.right - wr.left);
  const int count = ItemCount(c);
  const int shown = std::clamp(count, 1, std::max(c.minVisible, 1));
  int height = 0;
  const int top = std::max(CurSel(c), 0);
  for (int i = 0; i < shown; ++i) {
    const int idx = (Style(c) & CBS_OWNERDRAWVARIABLE) && count > 0 ? std::min(top + i, count - 1) : 0;
    height += static_cast<int>(ToList(c, LB_GETITEMHEIGHT, static_cast<WPARAM>(idx), 0));
  }
  height += 2;  // the list's border
  // Below the box when the list fits there, else above when it fits there; else on the side
  // with more room, cut to it: inside the work area, so that no desktop panel covers it.
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromRect(&wr, MONITOR_DEFAULTTONEAREST), &info)) info.rcWork = GetWorkArea();
  const RECT work = info.rcWork;
  int y = wr.bottom;
  const int below = work.bottom - wr.bottom, above = wr.top - work.top;
  if (height > below) {
    if (height <= above || above > below) {
      height = std::min(height, above);
      y = wr.top - height;
    } else {
      height = std::max(below, 0);
    }
  }
  c.dropped = true;
  c.buttonPressed = true;
  SetWindowPos(c.list, HWND_TOPMOST, wr.left, y, width, height, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  const int sel = CurSel(c);
  if (sel >= 0) ToList(c, LB_SETTOPINDEX, static_cast<WPARAM>(sel), 0);
  // While the press that dropped the list is down the combo box keeps the mouse, as the
  // control owning it expects of a press (it may take the capture for itself too); the list
  // takes the mouse when the button comes up.
  c.pressHeld = byPress;
  SetCapture(byPress ? c.hwnd : c.list);
  RECT b = ButtonRect(c);
  InvalidateRect(c.hwnd, &b, TRUE);
}

// The point of a message to the combo box, in the list's client coordinates.
POINT ListPoint(const Combo& c, LPARAM lParam) {
  POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  MapWindowPoints(c.hwnd, c.list, &p, 1);
  return p;
}

bool InList(const Combo& c, POINT p) {
  RECT r;
  GetClientRect(c.list, &r);
  return p.x >= 0 && p.y >= 0 && p.x < r.right && p.y < r.bottom;
}

// The held press moves over the list: the item under the mouse is highlighted.
LRESULT OnMouseMove(Combo& c, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!c.pressHeld || !c.dropped) return DefWindowProc(hwnd, msg, wParam, lParam);
  const POINT p = ListPoint(c, lParam);
  ToList(c, WM_MOUSEMOVE, wParam, MAKELPARAM(p.x, p.y));
  return 0;
}

// The held press ends: released over an item, it chooses the item; anywhere else the list
// stays open and takes the mouse.
LRESULT OnLButtonUp(Combo& c, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!c.pressHeld) return DefWindowProc(hwnd, msg, wParam, lParam);
  c.pressHeld = false;
  if (!c.dropped) return 0;
  const POINT p = ListPoint(c, lParam);
  SetCapture(c.list);
  if (InList(c, p)) {
    ToList(c, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
    ToList(c, WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  }
  return 0;
}

// Another window took the mouse from the held press: the list closes. Released to
// nobody, it is the owning control taking the press for itself; the list stays.
LRESULT OnCaptureChanged(Combo& c, HWND hwnd, LPARAM lParam) {
  const auto to = reinterpret_cast<HWND>(lParam);
  if (!c.pressHeld || to == nullptr || to == hwnd || to == c.list) return 0;
  c.pressHeld = false;
  CloseUp(hwnd, false);
  return 0;
}

// Closes the list: ok takes the item highlighted in it, otherwise the selection stays as
// it was when the list dropped (less what the keyboard already chose).
void CloseUp(HWND combo, bool ok) {
  Combo* cp = Find(combo);
  if (cp == nullptr || !cp->dropped) return;
  Combo& c = *cp;
  c.dropped = false;
  c.buttonPressed = false;
  const bool held = c.pressHeld;
  c.pressHeld = false;
  const int highlighted = CurSel(c);
  const int before = static_cast<int>(reinterpret_cast<LONG_PTR>(GetProp(c.hwnd, "ComboSelBefore")) - 1);
  ShowWindow(c.list, SW_HIDE);
  if (GetCapture() == c.list || (held && GetCapture() == c.hwnd)) ReleaseCapture();
  RECT b = ButtonRect(c);
  InvalidateRect(c.hwnd, &b, TRUE);
  if (ok) {
    SetFieldText(c, ItemText(c, highlighted));
    Notify(c, CBN_SELENDOK);
    if (!IsWindow(combo)) return;
    Notify(c, CBN_CLOSEUP);
    if (!IsWindow(combo)) return;
    if (highlighted != before) Notify(c, CBN_SELCHANGE);
  } else {
    ToList(c, LB_SETCURSEL, static_cast<WPARAM>(before), 0);
    Notify(c, CBN_SELENDCANCEL);
    if (!IsWindow(combo)) return;
    Notify(c, CBN_CLOSEUP);
  }
}

// The committed selection, remembered while the list is dropped so that a cancel can
// return to it (the list's own selection follows the mouse).
void RememberSelection(Combo& c) {
  SetProp(c.hwnd, "ComboSelBefore", reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(CurSel(c) + 1)));
}

void ShowDropDown(Combo& c, bool show) {
  if (show) {
    if (c.dropped) return;
    RememberSelection(c);
    DropDown(c, false);
  } else {
    CloseUp(c.hwnd, true);
  }
}

// A key moved the selection (closed list, or the dropped list by keyboard).
void KeySelect(Combo& c, int index) {
  const int n = ItemCount(c);
  if (n == 0) return;
  index = std::clamp(index, 0, n - 1);
  const int old = CurSel(c);
  if (index == old) return;
  SelectItem(c, index);
  if (c.dropped) RememberSelection(c);
  Notify(c, CBN_SELCHANGE);
}

int PageSize(const Combo& c) {
  return std::max(std::min(c.minVisible, std::max(ItemCount(c), 1)) - 1, 1);
}

// Navigation keys of the combo box (or of its edit); true when the key was used.
bool NavigationKey(Combo& c, UINT vk) {
  const bool alt = (GetKeyState(static_cast<int>(VK_MENU)) & 0x8000) != 0;
  const int cur = CurSel(c);
  switch (vk) {
    case VK_F4:
      if (c.extendedUI || IsSimple(c)) return false;
      if (c.dropped) {
        CloseUp(c.hwnd, true);
      } else {
        ShowDropDown(c, true);
      }
      return true;
    case VK_UP:
    case VK_DOWN:
      if (alt && !IsSimple(c)) {
        if (c.dropped)
          CloseUp(c.hwnd, true);
        else
          ShowDropDown(c, true);
        return true;
      }
      if (vk == VK_DOWN && c.extendedUI && !c.dropped && !IsSimple(c)) {
        ShowDropDown(c, true);
        return true;
      }
      KeySelect(c, cur < 0 ? 0 : cur + (vk == VK_DOWN ? 1 : -1));
      return true;
    case VK_PRIOR: KeySelect(c, cur - PageSize(c)); return true;
    case VK_NEXT: KeySelect(c, cur < 0 ? PageSize(c) : cur + PageSize(c)); return true;
    case VK_HOME:
    case VK_END:
      if (!IsDropList(c) && !c.dropped) return false;
      KeySelect(c, vk == VK_HOME ? 0 : ItemCount(c) - 1);
      return true;
    case VK_RETURN:
      if (!c.dropped) return false;
      CloseUp(c.hwnd, true);
      return true;
    case VK_ESCAPE:
      if (!c.dropped) return false;
      CloseUp(c.hwnd, false);
      return true;
    default: return false;
  }
}

// ---- The edit child: the combo box's own subclass ----

LRESULT EditSubclassProc(HWND edit, UINT msg, WPARAM wParam, LPARAM lParam) {
  Combo* cp = Find(GetParent(edit));
  if (cp == nullptr) return DefWindowProc(edit, msg, wParam, lParam);
  Combo& c = *cp;
  const WNDPROC previous = c.editPrevious;
  switch (msg) {
    case WM_KEYDOWN:
      if (NavigationKey(c, static_cast<UINT>(wParam))) return 0;
      break;
    case WM_SYSKEYDOWN:
      if ((wParam == VK_UP || wParam == VK_DOWN) && NavigationKey(c, static_cast<UINT>(wParam))) return 0;
      break;
    case WM_CHAR:
      // Enter and Escape belong to the list and the dialog; the edit types nothing for them.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE) return 0;
      break;
    case WM_SETFOCUS: {
      const LRESULT r = CallWindowProc(previous, edit, msg, wParam, lParam);
      if (!c.focused) {
        c.focused = true;
        SendMessage(edit, EM_SETSEL, 0, -1);
        Notify(c, CBN_SETFOCUS);
      }
      return r;
    }
    case WM_KILLFOCUS: {
      const LRESULT r = CallWindowProc(previous, edit, msg, wParam, lParam);
      const auto next = reinterpret_cast<HWND>(wParam);
      if (next != c.hwnd && next != c.list && IsWindow(c.hwnd)) {
        CloseUp(c.hwnd, false);
        c.focused = false;
        Notify(c, CBN_KILLFOCUS);
      }
      return r;
    }
    case WM_GETDLGCODE: {
      LRESULT r = CallWindowProc(previous, edit, msg, wParam, lParam) | DLGC_WANTARROWS;
      if (c.dropped) r |= DLGC_WANTALLKEYS;
      return r;
    }
    default: break;
  }
  return CallWindowProc(previous, edit, msg, wParam, lParam);
}

// ---- Painting ----

void PaintField(Combo& c, HDC dc) {
  const RECT f = FieldRect(c);
  const int sel = CurSel(c);
  const bool highlight = c.focused && !c.dropped && IsDropList(c);
  if (IsOwnerDraw(c)) {
    DRAWITEMSTRUCT dis;
    dis.CtlType = ODT_COMBOBOX;
    dis.CtlID = static_cast<UINT>(GetWindowLongPtr(c.hwnd, GWLP_ID));
    dis.itemID = static_cast<UINT>(sel);
    dis.itemAction = ODA_DRAWENTIRE;
    dis.itemState = ODS_COMBOBOXEDIT | (highlight ? ODS_SELECTED | ODS_FOCUS : 0) |
                    (IsWindowEnabled(c.hwnd) ? 0 : ODS_DISABLED);
    dis.hwndItem = c.hwnd;
    dis.hDC = dc;
    dis.rcItem = RECT{f.left + 1, f.top + 1, f.right - 1, f.bottom - 1};
    dis.itemData = sel >= 0 ? static_cast<ULONG_PTR>(ToList(c, LB_GETITEMDATA, static_cast<WPARAM>(sel), 0)) : 0;
    const int saved = SaveDC(dc);
    SendMessage(GetParent(c.hwnd), WM_DRAWITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
    RestoreDC(dc, saved);
    return;
  }
  RECT item{f.left + 1, f.top + 1, f.right - 1, f.bottom - 1};
  const std::string text = ItemText(c, sel);
  if (highlight) {
    FillRect(dc, &item, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    SetTextColor(dc, GetSysColor(IsWindowEnabled(c.hwnd) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  }
  SetBkMode(dc, TRANSPARENT);
  RECT tr = item;
  tr.left += 2;
  if (sel < 0 && !c.cueBanner.empty()) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, c.cueBanner.c_str(), static_cast<int>(c.cueBanner.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  } else {
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  if (highlight) DrawFocusRect(dc, &item);
}

void Paint(Combo& c) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(c.hwnd, &ps);
  if (dc == nullptr) return;
  HGDIOBJ oldFont = SelectObject(dc, c.font != nullptr ? c.font : GetStockObject(DEFAULT_GUI_FONT));
  RECT client = ClientRect(c);
  RECT part{0, 0, client.right, FieldPartHeight(c)};
  auto brush = reinterpret_cast<HBRUSH>(SendMessage(GetParent(c.hwnd), WM_CTLCOLORLISTBOX, reinterpret_cast<WPARAM>(dc),
                                                    reinterpret_cast<LPARAM>(c.hwnd)));
  if (brush == nullptr) brush = GetSysColorBrush(COLOR_WINDOW);
  FillRect(dc, &part, brush);
  RECT edge = part;
  DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT);
  if (!IsSimple(c)) {
    RECT b = ButtonRect(c);
    if (b.right > b.left && b.bottom > b.top) {
      bool themed = false;
      if (IsThemeActive()) {
        if (HTHEME theme = OpenThemeData(c.hwnd, u"COMBOBOX")) {
          const int state = !IsWindowEnabled(c.hwnd) ? CBXS_DISABLED : c.buttonPressed ? CBXS_PRESSED : CBXS_NORMAL;
          themed = DrawThemeBackground(theme, dc, CP_DROPDOWNBUTTON, state, &b, nullptr) == 0;
          CloseThemeData(theme);
        }
      }
      if (!themed)
        DrawFrameControl(dc, &b, DFC_SCROLL,
                         DFCS_SCROLLCOMBOBOX | (c.buttonPressed ? DFCS_PUSHED | DFCS_FLAT : 0) |
                             (IsWindowEnabled(c.hwnd) ? 0 : DFCS_INACTIVE));
    }
  }
  if (IsDropList(c)) PaintField(c, dc);
  SelectObject(dc, oldFont);
  EndPaint(c.hwnd, &ps);
}

// ---- The combo box's procedure ----

int FontHeight(HWND hwnd, HFONT font) {
  HDC dc = GetDC(hwnd);
  HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(DEFAULT_GUI_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return std::max(static_cast<int>(tm.tmHeight), 1);
}

UINT Measure(const Combo& c, int item, UINT height) {
  MEASUREITEMSTRUCT mis;
  mis.CtlType = ODT_COMBOBOX;
  mis.CtlID = static_cast<UINT>(GetWindowLongPtr(c.hwnd, GWLP_ID));
  mis.itemID = static_cast<UINT>(item);
  mis.itemHeight = height;
  mis.hwndItem = c.hwnd;
  SendMessage(GetParent(c.hwnd), WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
  return std::clamp<UINT>(mis.itemHeight, 1, 255);
}

void Create(Combo& c) {
  const DWORD style = Style(c);
  c.fieldHeight = FontHeight(c.hwnd, nullptr);
  DWORD listStyle = LBS_NOTIFY | WS_VSCROLL | LBS_NOINTEGRALHEIGHT | LBS_COMBOBOX;
  if (style & CBS_SORT) listStyle |= LBS_SORT;
  if (style & CBS_HASSTRINGS) listStyle |= LBS_HASSTRINGS;
  if (style & CBS_OWNERDRAWFIXED) listStyle |= LBS_OWNERDRAWFIXED;
  if (style & CBS_OWNERDRAWVARIABLE) listStyle |= LBS_OWNERDRAWVARIABLE;
  if (style & CBS_DISABLENOSCROLL) listStyle |= LBS_DISABLENOSCROLL;
  listbox_detail::ComboLink link;
  link.combo = c.hwnd;
  if (IsSimple(c)) {
    c.list = CreateWindowEx(0, "ComboLBox", "", WS_CHILD | WS_VISIBLE | WS_BORDER | listStyle, 0, 0, 0, 0, c.hwnd,
                            1000, nullptr);
  } else {
    c.list = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, "ComboLBox", "",
                            WS_POPUP | WS_BORDER | listStyle, 0, 0, 0, 0, c.hwnd, 0, nullptr);
    link.close = CloseUp;
    link.tracked = Tracked;
  }
  listbox_detail::SetComboLink(c.list, link);
  if (IsOwnerDraw(c)) {
    // The parent sizes the selection field (item -1) and, for fixed lists, every item (0).
    c.fieldHeight = static_cast<int>(Measure(c, -1, static_cast<UINT>(c.fieldHeight)));
    if (style & CBS_OWNERDRAWFIXED) {
      const auto h = Measure(c, 0, static_cast<UINT>(ToList(c, LB_GETITEMHEIGHT, 0, 0)));
      ToList(c, LB_SETITEMHEIGHT, 0, static_cast<LPARAM>(h));
    }
  }
  if (!IsDropList(c)) {
    DWORD editStyle = WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL;
    if (style & CBS_UPPERCASE) editStyle |= ES_UPPERCASE;
    if (style & CBS_LOWERCASE) editStyle |= ES_LOWERCASE;
    RegisterEditWindowClass();
    c.edit = CreateWindowEx(0, "EDIT", "", editStyle, 0, 0, 0, 0, c.hwnd, kComboEditId, nullptr);
    if (c.edit != nullptr) {
      c.editPrevious = static_cast<WNDPROC>(GetWindowLongPtr(c.edit, GWLP_WNDPROC));
      static const WNDPROC sub = MakeWindowProc(EditSubclassProc);
      SetWindowLongPtr(c.edit, GWLP_WNDPROC, static_cast<LONG_PTR>(sub));
    }
  }
  LayoutChildren(c);
}

LRESULT OnDestroy(Combo& c, HWND hwnd) {
  if (c.dropped) {
    c.dropped = false;
    if (GetCapture() == c.list) ReleaseCapture();
  }
  if (c.list != nullptr && !IsSimple(c)) DestroyWindow(c.list);
  RemoveProp(hwnd, "ComboSelBefore");
  return 0;
}

LRESULT OnNcDestroy(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
  Table().Erase(hwnd);
  return r;
}

LRESULT OnSetFont(Combo& c, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  c.font = reinterpret_cast<HFONT>(wParam);
  if (!IsOwnerDraw(c)) c.fieldHeight = FontHeight(hwnd, c.font);
  if (c.edit != nullptr) SendMessage(c.edit, WM_SETFONT, wParam, lParam);
  ToList(c, WM_SETFONT, wParam, lParam);
  LayoutChildren(c);
  if (LOWORD(static_cast<WPARAM>(lParam))) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetText(Combo& c, LPARAM lParam) {
  const char* text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
  if (IsDropList(c)) {
    const int i = static_cast<int>(ToList(c, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), lParam));
    if (i < 0) return CB_ERR;
    SelectItem(c, i);
    return TRUE;
  }
  SetFieldText(c, text);
  return TRUE;
}

LRESULT OnGetTextOrLength(Combo& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (c.edit != nullptr) return SendMessage(c.edit, msg, wParam, lParam);
  const std::string s = ItemText(c, CurSel(c));
  if (msg == WM_GETTEXTLENGTH) return static_cast<LRESULT>(s.size());
  if (wParam == 0 || lParam == 0) return 0;
  const size_t n = std::min(s.size(), static_cast<size_t>(wParam) - 1);
  std::memcpy(reinterpret_cast<char*>(lParam), s.data(), n);
  reinterpret_cast<char*>(lParam)[n] = 0;
  return static_cast<LRESULT>(n);
}

LRESULT OnEnable(Combo& c, HWND hwnd, WPARAM wParam) {
  if (c.edit != nullptr) EnableWindow(c.edit, wParam != 0);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnSetFocus(Combo& c, HWND hwnd) {
  if (c.edit != nullptr) {
    SetFocus(c.edit);
    return 0;
  }
  if (!c.focused) {
    c.focused = true;
    InvalidateRect(hwnd, nullptr, TRUE);
    Notify(c, CBN_SETFOCUS);
  }
  return 0;
}

LRESULT OnKillFocus(Combo& c, HWND hwnd, WPARAM wParam) {
  const auto next = reinterpret_cast<HWND>(wParam);
  if (c.edit != nullptr && next == c.edit) return 0;
  if (next == c.list) return 0;
  CloseUp(hwnd, false);
  if (c.focused) {
    c.focused = false;
    InvalidateRect(hwnd, nullptr, TRUE);
    Notify(c, CBN_KILLFOCUS);
  }
  return 0;
}

LRESULT OnGetDlgCode(Combo& c) {
  LRESULT r = DLGC_WANTARROWS | DLGC_WANTCHARS;
  if (c.dropped) r |= DLGC_WANTALLKEYS;
  return r;
}

LRESULT OnChar(Combo& c, WPARAM wParam) {
  // A drop-down list moves to the next item that starts with the typed letter.
  const char ch = static_cast<char>(wParam);
  if (!IsDropList(c) || static_cast<unsigned char>(ch) < 32 || !HasStrings(c)) return 0;
  if (c.pendingLead == 0 && IsLeadByte(ch)) {
    c.pendingLead = ch;  // the trail byte follows in the next WM_CHAR
    return 0;
  }
  const char prefix[3] = {c.pendingLead != 0 ? c.pendingLead : ch, c.pendingLead != 0 ? ch : '\0', 0};
  c.pendingLead = 0;
  const auto after = static_cast<WPARAM>(CurSel(c));
  const int i = static_cast<int>(ToList(c, LB_FINDSTRING, after, reinterpret_cast<LPARAM>(prefix)));
  if (i >= 0) KeySelect(c, i);
  return 0;
}

LRESULT OnLButtonDown(Combo& c, HWND hwnd, LPARAM lParam) {
  const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  SetFocus(c.edit != nullptr ? c.edit : hwnd);
  if (!IsWindow(hwnd) || IsSimple(c)) return 0;
  const RECT b = ButtonRect(c);
  const bool onButton = p.x >= b.left && p.x < b.right && p.y >= b.top && p.y < b.bottom;
  if (onButton || IsDropList(c)) {
    if (c.dropped) {
      CloseUp(hwnd, false);
    } else {
      RememberSelection(c);
      DropDown(c, true);
    }
  }
  return 0;
}

LRESULT OnMouseWheel(Combo& c, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (c.dropped) return SendMessage(c.list, msg, wParam, lParam);
  const int delta = GET_WHEEL_DELTA_WPARAM(wParam);
  if (delta != 0) KeySelect(c, CurSel(c) + (delta > 0 ? -1 : 1));
  return 0;
}

LRESULT OnCommand(Combo& c, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const auto from = reinterpret_cast<HWND>(lParam);
  const WORD code = HIWORD(wParam);
  if (from == c.edit && c.edit != nullptr) {
    if (c.settingText) return 0;
    if (code == EN_CHANGE) {
      std::string text = GetWindowTextString(c.edit);
      DefWindowProc(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
      Notify(c, CBN_EDITCHANGE);
    } else if (code == EN_UPDATE) {
      Notify(c, CBN_EDITUPDATE);
    }
    return 0;
  }
  if (from == c.list && IsSimple(c)) {
    if (code == LBN_SELCHANGE) {
      SetFieldText(c, ItemText(c, CurSel(c)));
      Notify(c, CBN_SELCHANGE);
    } else if (code == LBN_DBLCLK) {
      Notify(c, CBN_DBLCLK);
    }
  }
  return 0;
}

LRESULT OnDeleteString(Combo& c, HWND hwnd, WPARAM wParam) {
  const bool wasCurrent = static_cast<int>(static_cast<LONG_PTR>(wParam)) == CurSel(c);
  const LRESULT r = ToList(c, LB_DELETESTRING, wParam, 0);
  if (wasCurrent && r >= 0 && IsDropList(c)) InvalidateRect(hwnd, nullptr, TRUE);
  return r;
}

LRESULT OnResetContent(Combo& c) {
  ToList(c, LB_RESETCONTENT, 0, 0);
  SetFieldText(c, "");
  return CB_OKAY;
}

LRESULT OnSetCurSel(Combo& c, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  SelectItem(c, i < ItemCount(c) ? i : -1);
  return i >= 0 && i < ItemCount(c) ? i : CB_ERR;
}

LRESULT OnSelectString(Combo& c, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(ToList(c, LB_FINDSTRING, wParam, lParam));
  if (i < 0) return CB_ERR;
  SelectItem(c, i);
  return i;
}

LRESULT OnGetItemHeight(Combo& c, WPARAM wParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (i == -1) return c.fieldHeight;
  return ToList(c, LB_GETITEMHEIGHT, wParam, 0);
}

LRESULT OnSetItemHeight(Combo& c, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const int i = static_cast<int>(static_cast<LONG_PTR>(wParam));
  const int h = static_cast<int>(lParam);
  if (h <= 0 || h > 255) return CB_ERR;
  if (i == -1) {
    c.fieldHeight = h;
    LayoutChildren(c);
    InvalidateRect(hwnd, nullptr, TRUE);
    return CB_OKAY;
  }
  return ToList(c, LB_SETITEMHEIGHT, wParam, lParam);
}

LRESULT OnGetEditSel(Combo& c, WPARAM wParam, LPARAM lParam) {
  if (c.edit == nullptr) return CB_ERR;
  return SendMessage(c.edit, EM_GETSEL, wParam, lParam);
}

LRESULT OnSetEditSel(Combo& c, LPARAM lParam) {
  if (c.edit == nullptr) return CB_ERR;
  SendMessage(c.edit, EM_SETSEL, static_cast<WPARAM>(static_cast<SHORT>(LOWORD(static_cast<WPARAM>(lParam)))),
              static_cast<SHORT>(HIWORD(static_cast<WPARAM>(lParam))));
  return TRUE;
}

LRESULT OnLimitText(Combo& c, WPARAM wParam) {
  if (c.edit == nullptr) return CB_ERR;
  SendMessage(c.edit, EM_LIMITTEXT, wParam, 0);
  return TRUE;
}

LRESULT OnSetCueBanner(Combo& c, HWND hwnd, LPARAM lParam) {
  c.cueBanner = lParam != 0 ? reinterpret_cast<const char16_t*>(lParam) : u"";
  if (c.edit != nullptr) SendMessage(c.edit, EM_SETCUEBANNER, 0, lParam);
  InvalidateRect(hwnd, nullptr, TRUE);
  return 1;
}

LRESULT OnGetCueBanner(Combo& c, WPARAM wParam, LPARAM lParam) {
  auto* out = reinterpret_cast<char16_t*>(wParam);
  const size_t room = static_cast<size_t>(lParam);
  if (out == nullptr || room == 0) return 0;
  const size_t n = std::min(c.cueBanner.size(), room - 1);
  std::memcpy(out, c.cueBanner.data(), n * sizeof(char16_t));
  out[n] = 0;
  return 1;
}

LRESULT OnGetDroppedControlRect(Combo& c, HWND hwnd, LPARAM lParam) {
  if (lParam == 0) return CB_ERR;
  auto* r = reinterpret_cast<RECT*>(lParam);
  if (c.dropped || IsSimple(c)) {
    GetWindowRect(c.list, r);
  } else {
    RECT wr;
    GetWindowRect(hwnd, &wr);
    *r = RECT{wr.left, wr.top, wr.left + std::max<LONG>(c.droppedWidth, wr.right - wr.left), wr.bottom};
  }
  return TRUE;
}

LRESULT OnSetDroppedWidth(Combo& c, HWND hwnd, WPARAM wParam) {
  const int w = static_cast<int>(static_cast<LONG_PTR>(wParam));
  if (w < 0) return CB_ERR;
  c.droppedWidth = w;
  RECT wr;
  GetWindowRect(hwnd, &wr);
  return std::max<LONG>(w, wr.right - wr.left);
}

LRESULT OnGetDroppedWidth(Combo& c, HWND hwnd) {
  RECT wr;
  GetWindowRect(hwnd, &wr);
  return std::max<LONG>(c.droppedWidth, wr.right - wr.left);
}

LRESULT OnSetMinVisible(Combo& c, WPARAM wParam) {
  if (static_cast<int>(wParam) <= 0) return FALSE;
  c.minVisible = static_cast<int>(wParam);
  return TRUE;
}

LRESULT OnGetComboBoxInfo(Combo& c, HWND hwnd, LPARAM lParam) {
  auto* info = reinterpret_cast<COMBOBOXINFO*>(lParam);
  if (info == nullptr) return FALSE;
  info->rcItem = FieldRect(c);
  info->rcButton = ButtonRect(c);
  info->stateButton = c.buttonPressed ? 0x0008 : 0;
  info->hwndCombo = hwnd;
  info->hwndItem = c.edit;
  info->hwndList = c.list;
  return TRUE;
}

LRESULT ComboProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    Table().Reset(hwnd).hwnd = hwnd;
    // Scroll-bar styles are meant for the list; the combo box itself has none.
    const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
    if (style & (WS_VSCROLL | WS_HSCROLL)) SetWindowLongPtr(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_VSCROLL | WS_HSCROLL));
    return DefWindowProc(hwnd, msg, wParam, lParam);
  }
  Combo* cp = Find(hwnd);
  if (cp == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  Combo& c = *cp;
  switch (msg) {
    case WM_CREATE: Create(c); return 0;
    case WM_DESTROY: return OnDestroy(c, hwnd);
    case WM_NCDESTROY: return OnNcDestroy(hwnd, msg, wParam, lParam);
    case WM_SIZE: LayoutChildren(c); InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_STYLECHANGED:
      // The button may have changed sides.
      if (wParam == static_cast<WPARAM>(GWL_EXSTYLE)) {
        LayoutChildren(c);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      break;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: Paint(c); return 0;
    case WM_SETFONT: return OnSetFont(c, hwnd, wParam, lParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(c.font);
    case WM_SETTEXT: return OnSetText(c, lParam);
    case WM_GETTEXT: case WM_GETTEXTLENGTH: return OnGetTextOrLength(c, msg, wParam, lParam);
    case WM_ENABLE: return OnEnable(c, hwnd, wParam);
    case WM_SETFOCUS: return OnSetFocus(c, hwnd);
    case WM_KILLFOCUS: return OnKillFocus(c, hwnd, wParam);
    case WM_CANCELMODE: CloseUp(hwnd, false); return 0;
    case WM_GETDLGCODE: return OnGetDlgCode(c);
    case WM_KEYDOWN: case WM_SYSKEYDOWN: if (NavigationKey(c, static_cast<UINT>(wParam))) return 0; break;
    case WM_CHAR: return OnChar(c, wParam);
    case WM_LBUTTONDOWN: case WM_LBUTTONDBLCLK: return OnLButtonDown(c, hwnd, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(c, hwnd, msg, wParam, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(c, hwnd, msg, wParam, lParam);
    case WM_CAPTURECHANGED: return OnCaptureChanged(c, hwnd, lParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(c, msg, wParam, lParam);
    case WM_COMMAND: return OnCommand(c, hwnd, wParam, lParam);

    // ---- Items: the list's ----
    case CB_ADDSTRING: return ToList(c, LB_ADDSTRING, 0, lParam);
    case CB_INSERTSTRING: return ToList(c, LB_INSERTSTRING, wParam, lParam);
    case CB_DELETESTRING: return OnDeleteString(c, hwnd, wParam);
    case CB_RESETCONTENT: return OnResetContent(c);
    case CB_GETCOUNT: return ItemCount(c);
    case CB_GETCURSEL: return CurSel(c);
    case CB_SETCURSEL: return OnSetCurSel(c, wParam);
    case CB_GETLBTEXT: return ToList(c, LB_GETTEXT, wParam, lParam);
    case CB_GETLBTEXTLEN: return ToList(c, LB_GETTEXTLEN, wParam, 0);
    case CB_GETITEMDATA: return ToList(c, LB_GETITEMDATA, wParam, 0);
    case CB_SETITEMDATA: return ToList(c, LB_SETITEMDATA, wParam, lParam);
    case CB_FINDSTRING: return ToList(c, LB_FINDSTRING, wParam, lParam);
    case CB_FINDSTRINGEXACT: return ToList(c, LB_FINDSTRINGEXACT, wParam, lParam);
    case CB_SELECTSTRING: return OnSelectString(c, wParam, lParam);
    case CB_GETTOPINDEX: return ToList(c, LB_GETTOPINDEX, 0, 0);
    case CB_SETTOPINDEX: return ToList(c, LB_SETTOPINDEX, wParam, 0);
    case CB_INITSTORAGE: return ToList(c, LB_INITSTORAGE, wParam, lParam);
    case CB_GETHORIZONTALEXTENT: return ToList(c, LB_GETHORIZONTALEXTENT, 0, 0);
    case CB_SETHORIZONTALEXTENT: return ToList(c, LB_SETHORIZONTALEXTENT, wParam, 0);
    case CB_GETITEMHEIGHT: return OnGetItemHeight(c, wParam);
    case CB_SETITEMHEIGHT: return OnSetItemHeight(c, hwnd, wParam, lParam);

    // ---- Edit part ----
    case CB_GETEDITSEL: return OnGetEditSel(c, wParam, lParam);
    case CB_SETEDITSEL: return OnSetEditSel(c, lParam);
    case CB_LIMITTEXT: return OnLimitText(c, wParam);
    case CB_SETCUEBANNER: return OnSetCueBanner(c, hwnd, lParam);
    case CB_GETCUEBANNER: return OnGetCueBanner(c, wParam, lParam);

    // ---- Drop-down ----
    case CB_SHOWDROPDOWN: ShowDropDown(c, wParam != 0); return TRUE;
    case CB_GETDROPPEDSTATE: return c.dropped ? TRUE : FALSE;
    case CB_GETDROPPEDCONTROLRECT: return OnGetDroppedControlRect(c, hwnd, lParam);
    case CB_SETDROPPEDWIDTH: return OnSetDroppedWidth(c, hwnd, wParam);
    case CB_GETDROPPEDWIDTH: return OnGetDroppedWidth(c, hwnd);
    case CB_SETMINVISIBLE: return OnSetMinVisible(c, wParam);
    case CB_GETMINVISIBLE: return c.minVisible;
    case CB_SETEXTENDEDUI: c.extendedUI = wParam != 0; return CB_OKAY;
    case CB_GETEXTENDEDUI: return c.extendedUI ? TRUE : FALSE;
    case CB_GETCOMBOBOXINFO: return OnGetComboBoxInfo(c, hwnd, lParam);
    case CB_GETLOCALE: case CB_SETLOCALE: return 0x0804;
    default: break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

}  // namespace

void RegisterComboBoxWindowClass() {
  RegisterListBoxWindowClass();
  static bool done = false;
  if (done) return;
  done = true;
  RegisterNativeWindowClass("COMBOBOX", CS_DBLCLKS | CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW, MakeWindowProc(ComboProc));
}
