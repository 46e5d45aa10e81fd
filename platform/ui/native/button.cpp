#include "platform/ui/native/button.h"

#include <algorithm>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"

namespace {

struct ButtonState {
  WPARAM check = BST_UNCHECKED;  // BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE
  bool pushed = false;           // drawn pressed
  bool mouseDown = false;        // the left button went down on it and is held
  bool spaceDown = false;        // Space went down on it and is held
  bool focused = false;
  bool hot = false;              // the pointer is over it (WM_MOUSELEAVE clears it)
  HFONT font = nullptr;          // WM_SETFONT's font; the default GUI font when none
  HANDLE image = nullptr;        // BM_SETIMAGE's image (kept for BM_GETIMAGE)
};

WindowStates<ButtonState>& States() {
  static WindowStates<ButtonState> states;
  return states;
}

ButtonState& StateOf(HWND hwnd) { return States().Of(hwnd); }

DWORD Kind(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsCheckKind(DWORD kind) {
  return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
}
bool IsRadioKind(DWORD kind) { return kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON; }
bool IsPushKind(DWORD kind) { return kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON || kind == BS_USERBUTTON; }

void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), code),
              reinterpret_cast<LPARAM>(hwnd));
}

// Unchecks the radio buttons of hwnd's group: the siblings between the WS_GROUP sibling at
// or before it and the next WS_GROUP sibling after it.
void UncheckGroup(HWND hwnd) {
  HWND first = hwnd;
  while (!(GetWindowLongPtr(first, GWL_STYLE) & WS_GROUP)) {
    HWND prev = GetWindow(first, GW_HWNDPREV);
    if (prev == nullptr) break;
    first = prev;
  }
  for (HWND h = first; h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
    if (h != first && (GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP)) break;
    if (h == hwnd) continue;
    if ((SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) == 0) continue;
    if (IsRadioKind(Kind(h)) && SendMessage(h, BM_GETCHECK, 0, 0) != BST_UNCHECKED)
      SendMessage(h, BM_SETCHECK, BST_UNCHECKED, 0);
  }
}

void SetPushed(HWND hwnd, bool pushed) {
  ButtonState& st = StateOf(hwnd);
  if (st.pushed == pushed) return;
  st.pushed = pushed;
  InvalidateRect(hwnd, nullptr, FALSE);
  if (GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY) Notify(hwnd, pushed ? BN_HILITE : BN_UNHILITE);
}

// The click: an automatic button changes its check, then the parent hears BN_CLICKED.
void Click(HWND hwnd) {
  ButtonState& st = StateOf(hwnd);
  switch (Kind(hwnd)) {
    case BS_AUTOCHECKBOX:
      SendMessage(hwnd, BM_SETCHECK, st.check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
      break;
    case BS_AUTO3STATE:
      SendMessage(hwnd, BM_SETCHECK, (st.check + 1) % 3, 0);
      break;
    case BS_AUTORADIOBUTTON:
      SendMessage(hwnd, BM_SETCHECK, BST_CHECKED, 0);
      break;
    default:
      break;
  }
  Notify(hwnd, BN_CLICKED);
}

HBRUSH BackgroundBrush(HWND hwnd, HDC dc) {
  HWND parent = GetParent(hwnd);
  const UINT msg = IsPushKind(Kind(hwnd)) || Kind(hwnd) == BS_OWNERDRAW ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
  HBRUSH brush = nullptr;
  if (parent != nullptr)
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (brush == nullptr) {
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    brush = GetSysColorBrush(COLOR_BTNFACE);
  }
  return brush;
}

UINT TextFlags(DWORD style, UINT defaultHorz) {
  UINT flags = 0;
  switch (style & BS_CENTER) {
    case BS_LEFT: flags |= DT_LEFT; break;
    case BS_RIGHT: flags |= DT_RIGHT; break;
    case BS_CENTER: flags |= DT_CENTER; break;
    default: flags |= defaultHorz; break;
  }
  if (style & BS_MULTILINE) {
    flags |= DT_WORDBREAK;
  } else {
    flags |= DT_SINGLELINE;
    switch (style & BS_VCENTER) {
      case BS_TOP: flags |= DT_TOP; break;
      case BS_BOTTOM: flags |= DT_BOTTOM; break;
      default: flags |= DT_VCENTER; break;
    }
  }
  return flags;
}

// Draws text into r, greyed when disabled; vertically centres multi-line text by measuring.
void DrawLabel(HDC dc, const AnsiString& text, RECT r, UINT flags, bool enabled) {
  if (text.empty()) return;
  if (flags & DT_WORDBREAK) {
    RECT calc = r;
    const int h = DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, flags | DT_CALCRECT);
    const int free = (r.bottom - r.top) - h;
    if (free > 0) r.top += free / 2;
  }
  SetBkMode(dc, TRANSPARENT);
  if (!enabled) {
    const COLORREF old = SetTextColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
    RECT shifted{r.left + 1, r.top + 1, r.right + 1, r.bottom + 1};
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &shifted, flags);
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
    SetTextColor(dc, old);
    return;
  }
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
}

// The rectangle text takes when drawn with flags inside r (for the focus rectangle).
RECT TextBounds(HDC dc, const AnsiString& text, const RECT& r, UINT flags) {
  RECT calc = r;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, (flags & ~(DT_VCENTER | DT_BOTTOM)) | DT_CALCRECT);
  const int w = calc.right - calc.left;
  const int h = calc.bottom - calc.top;
  RECT out = r;
  if (flags & DT_CENTER)
    out.left = r.left + ((r.right - r.left) - w) / 2;
  else if (flags & DT_RIGHT)
    out.left = r.right - w;
  out.right = out.left + w;
  if (flags & DT_VCENTER || (flags & DT_WORDBREAK))
    out.top = r.top + ((r.bottom - r.top) - h) / 2;
  else if (flags & DT_BOTTOM)
    out.top = r.bottom - h;
  out.bottom = out.top + h;
  return out;
}

// The theme of buttons while themes are on; closes itself.
class ButtonTheme {
 public:
  explicit ButtonTheme(HWND hwnd) : theme_(IsThemeActive() ? OpenThemeData(hwnd, "Button") : nullptr) {}
  ~ButtonTheme() {
    if (theme_ != nullptr) CloseThemeData(theme_);
  }
  ButtonTheme(const ButtonTheme&) = delete;
  ButtonTheme& operator=(const ButtonTheme&) = delete;
  HTHEME get() const { return theme_; }

 private:
  HTHEME theme_;
};

void PaintPush(HWND hwnd, HDC dc, const ButtonState& st, const RECT& client, const AnsiString& text, bool enabled) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  RECT r = client;
  const bool isDefault = (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
  const ButtonTheme theme(hwnd);
  if (theme.get() != nullptr && !(style & BS_FLAT)) {
    const bool down = st.pushed || ((style & BS_PUSHLIKE) && st.check == BST_CHECKED);
    // Hot while the pointer is over it and its window takes input (not the owner of a
    // modal window); the default frame otherwise.
    const bool hot = st.hot && IsWindowEnabled(GetAncestor(hwnd, GA_ROOT));
    const int state = !enabled ? PBS_DISABLED
                      : down   ? PBS_PRESSED
                      : hot    ? PBS_HOT
                      : isDefault ? PBS_DEFAULTED
                                  : PBS_NORMAL;
    DrawThemeParentBackground(hwnd, dc, &client);
    DrawThemeBackground(theme.get(), dc, BP_PUSHBUTTON, state, &client, nullptr);
    RECT content{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    DrawLabel(dc, text, content, TextFlags(style, DT_CENTER), enabled);
    if (st.focused) DrawFocusRect(dc, &content);
    return;
  }
  if (isDefault) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    r.left++;
    r.top++;
    r.right--;
    r.bottom--;
  }
  const bool down = st.pushed || ((style & BS_PUSHLIKE) && st.check == BST_CHECKED);
  if (style & BS_FLAT) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &r, GetSysColorBrush(down ? COLOR_BTNSHADOW : COLOR_WINDOWFRAME));
  } else if (down && isDefault) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW));
  } else {
    RECT edge = r;
    DrawFrameControl(dc, &edge, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
  }
  RECT content{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
  if (down) OffsetRect(&content, 1, 1);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  DrawLabel(dc, text, content, TextFlags(style, DT_CENTER), enabled);
  if (st.focused) {
    RECT focus{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    DrawFocusRect(dc, &focus);
  }
}

void PaintCheck(HWND hwnd, HDC dc, const ButtonState& st, const RECT& client, const AnsiString& text, bool enabled) {
  const DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  const DWORD kind = style & BS_TYPEMASK;
  if (style & BS_PUSHLIKE) {
    PaintPush(hwnd, dc, st, client, text, enabled);
    return;
  }
  HBRUSH bg = BackgroundBrush(hwnd, dc);
  const COLORREF textColor = GetTextColor(dc);
  RECT all = client;
  FillRect(dc, &all, bg);
  const bool right = (style & BS_LEFTTEXT) != 0;
  const int top = (style & BS_MULTILINE) ? (client.bottom - kCheckBoxSize) / 2
                  : (style & BS_VCENTER) == BS_TOP     ? 0
                  : (style & BS_VCENTER) == BS_BOTTOM  ? client.bottom - kCheckBoxSize
                                                        : (client.bottom - kCheckBoxSize) / 2;
  RECT box{right ? client.right - kCheckBoxSize : 0, top, 0, top + kCheckBoxSize};
  box.right = box.left + kCheckBoxSize;
  const ButtonTheme theme(hwnd);
  if (theme.get() != nullptr && !(style & BS_FLAT)) {
    // States come in groups of four: normal, hot, pressed, disabled.
    const int step = !enabled ? 3 : st.pushed ? 2 : 0;
    if (IsRadioKind(kind)) {
      DrawThemeBackground(theme.get(), dc, BP_RADIOBUTTON,
                          (st.check == BST_CHECKED ? RBS_CHECKEDNORMAL : RBS_UNCHECKEDNORMAL) + step, &box, nullptr);
    } else {
      const int base = st.check == BST_CHECKED         ? CBS_CHECKEDNORMAL
                       : st.check == BST_INDETERMINATE ? CBS_MIXEDNORMAL
                                                       : CBS_UNCHECKEDNORMAL;
      DrawThemeBackground(theme.get(), dc, BP_CHECKBOX, base + step, &box, nullptr);
    }
  } else {
    UINT state = IsRadioKind(kind) ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK;
    if (st.check == BST_CHECKED) state |= DFCS_CHECKED;
    if (st.check == BST_INDETERMINATE) state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
    if (st.pushed) state |= DFCS_PUSHED;
    if (!enabled) state |= DFCS_INACTIVE;
    if (style & BS_FLAT) state |= DFCS_FLAT;
    DrawFrameControl(dc, &box, DFC_BUTTON, state);
  }
  RECT textRect{right ? 0 : kCheckBoxSize + 4, 0, right ? client.right - kCheckBoxSize - 4 : client.right, client.bottom};
  SetTextColor(dc, textColor);
  const UINT flags = TextFlags(style, DT_LEFT);
  DrawLabel(dc, text, textRect, flags, enabled);
  if (st.focused && !text.empty()) {
    RECT focus = TextBounds(dc, text, textRect, flags);
    InflateRect(&focus, 1, 1);
    IntersectRect(&focus, &focus, &client);
    DrawFocusRect(dc, &focus);
  }
}

void PaintGroup(HWND hwnd, HDC dc, const RECT& client, const AnsiString& text, bool enabled) {
  HBRUSH bg = BackgroundBrush(hwnd, dc);
  const COLORREF textColor = GetTextColor(dc);
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  RECT frame = client;
  frame.top += tm.tmHeight / 2;
  RECT all = client;
  FillRect(dc, &all, bg);
  const ButtonTheme theme(hwnd);
  if (theme.get() != nullptr)
    DrawThemeBackground(theme.get(), dc, BP_GROUPBOX, enabled ? GBS_NORMAL : GBS_DISABLED, &frame, nullptr);
  else
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
  if (text.empty()) return;
  RECT t{8, 0, client.right - 8, tm.tmHeight};
  RECT calc = t;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &calc, DT_SINGLELINE | DT_CALCRECT);
  calc.left -= 2;
  calc.right = std::min<LONG>(calc.right + 2, client.right - 6);
  FillRect(dc, &calc, bg);
  SetTextColor(dc, textColor);
  DrawLabel(dc, text, t, DT_SINGLELINE | DT_LEFT | DT_TOP, enabled);
}

void PaintOwnerDraw(HWND hwnd, HDC dc, const ButtonState& st, const RECT& client, bool enabled) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  DRAWITEMSTRUCT dis;
  dis.CtlType = ODT_BUTTON;
  dis.CtlID = static_cast<UINT>(GetDlgCtrlID(hwnd));
  dis.itemAction = ODA_DRAWENTIRE;
  dis.itemState = (st.pushed ? ODS_SELECTED : 0) | (st.focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED) |
                  (st.check == BST_CHECKED ? ODS_CHECKED : 0);
  dis.hwndItem = hwnd;
  dis.hDC = dc;
  dis.rcItem = client;
  SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(dis.CtlID), reinterpret_cast<LPARAM>(&dis));
}

void Paint(HWND hwnd, HDC dc) {
  ButtonState& st = StateOf(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  const int saved = SaveDC(dc);
  SelectObject(dc, st.font != nullptr ? st.font : GetStockObject(DEFAULT_GUI_FONT));
  const AnsiString text = GetWindowTextString(hwnd);
  const bool enabled = IsWindowEnabled(hwnd) != 0;
  const DWORD kind = Kind(hwnd);
  if (kind == BS_OWNERDRAW) {
    PaintOwnerDraw(hwnd, dc, st, client, enabled);
  } else if (kind == BS_GROUPBOX) {
    PaintGroup(hwnd, dc, client, text, enabled);
  } else if (IsCheckKind(kind) || IsRadioKind(kind)) {
    PaintCheck(hwnd, dc, st, client, text, enabled);
  } else {
    BackgroundBrush(hwnd, dc);
    PaintPush(hwnd, dc, st, client, text, enabled);
  }
  RestoreDC(dc, saved);
}

LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  States().Track(hwnd, msg);
  switch (msg) {
    case WM_ERASEBKGND:
      return 1;  // painting covers the whole client area
    case WM_PAINT: return PaintMessage(hwnd, wParam, [hwnd](HDC dc) { Paint(hwnd, dc); });
    case WM_PRINTCLIENT:
      Paint(hwnd, reinterpret_cast<HDC>(wParam));
      return 0;
    case WM_SETFONT: return SetFontMessage(hwnd, StateOf(hwnd).font, wParam, lParam, TRUE);
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(StateOf(hwnd).font);
    case WM_SETTEXT: {
      const LRESULT r = DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return r;
    }
    case WM_ENABLE:
      if (!wParam) StateOf(hwnd).hot = false;
      InvalidateRect(hwnd, nullptr, TRUE);
      if (!wParam && (GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY)) Notify(hwnd, BN_DISABLE);
      return 0;
    case WM_GETDLGCODE: {
      const DWORD kind = Kind(hwnd);
      if (kind == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadioKind(kind)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (kind == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (IsPushKind(kind) || kind == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    }
    case WM_NCHITTEST:
      if (Kind(hwnd) == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_SETFOCUS: {
      ButtonState& st = StateOf(hwnd);
      st.focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY) Notify(hwnd, BN_SETFOCUS);
      // Arriving by keyboard on a radio button selects it (an automatic one checks itself).
      if (IsRadioKind(Kind(hwnd)) && st.check != BST_CHECKED && GetKeyState(VK_LBUTTON) >= 0 && !st.mouseDown)
        Click(hwnd);
      return 0;
    }
    case WM_KILLFOCUS: {
      ButtonState& st = StateOf(hwnd);
      st.focused = false;
      if (st.spaceDown) {
        st.spaceDown = false;
        SetPushed(hwnd, false);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY) Notify(hwnd, BN_KILLFOCUS);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (Kind(hwnd) == BS_GROUPBOX) return 0;
      ButtonState& st = StateOf(hwnd);
      st.mouseDown = true;
      SetCapture(hwnd);
      if (GetFocus() != hwnd) SetFocus(hwnd);
      if (!IsWindow(hwnd)) return 0;
      SetPushed(hwnd, true);
      if (msg == WM_LBUTTONDBLCLK && (GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY)) Notify(hwnd, BN_DOUBLECLICKED);
      return 0;
    }
    case WM_MOUSELEAVE: {
      ButtonState& st = StateOf(hwnd);
      if (st.hot) {
        st.hot = false;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      ButtonState& st = StateOf(hwnd);
      if (!st.hot && Kind(hwnd) != BS_GROUPBOX) {
        // Hot until the pointer leaves: the window layer tells by WM_MOUSELEAVE.
        st.hot = true;
        TRACKMOUSEEVENT tme{};
        tme.dwFlags = TME_LEAVE;
        tme.hwndTrack = hwnd;
        TrackMouseEvent(&tme);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      if (st.mouseDown && GetCapture() == hwnd) {
        RECT client;
        GetClientRect(hwnd, &client);
        SetPushed(hwnd, PtInRect(&client, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}) != 0);
      }
      return 0;
    }
    case WM_LBUTTONUP: {
      ButtonState& st = StateOf(hwnd);
      if (!st.mouseDown) return 0;
      st.mouseDown = false;
      const bool inside = st.pushed;
      SetPushed(hwnd, false);
      if (GetCapture() == hwnd) ReleaseCapture();
      if (inside && IsWindow(hwnd)) Click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      if (reinterpret_cast<HWND>(lParam) == hwnd) return 0;
      ButtonState& st = StateOf(hwnd);
      if (st.mouseDown) {
        st.mouseDown = false;
        SetPushed(hwnd, false);
      }
      return 0;
    }
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && !(lParam & KF_REPEAT_BIT) && Kind(hwnd) != BS_GROUPBOX) {
        StateOf(hwnd).spaceDown = true;
        SetPushed(hwnd, true);
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        ButtonState& st = StateOf(hwnd);
        if (st.spaceDown) {
          st.spaceDown = false;
          SetPushed(hwnd, false);
          Click(hwnd);
        }
        return 0;
      }
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_CHAR:
      return 0;  // Space is handled by the key messages; nothing else types here
    case BM_GETCHECK:
      return static_cast<LRESULT>(StateOf(hwnd).check);
    case BM_SETCHECK: {
      const DWORD kind = Kind(hwnd);
      if (!IsCheckKind(kind) && !IsRadioKind(kind) && !(GetWindowLongPtr(hwnd, GWL_STYLE) & BS_PUSHLIKE)) return 0;
      WPARAM value = wParam;
      if (value == BST_INDETERMINATE && kind != BS_3STATE && kind != BS_AUTO3STATE) value = BST_CHECKED;
      if (value > BST_INDETERMINATE) value = BST_CHECKED;
      ButtonState& st = StateOf(hwnd);
      if (st.check != value) {
        st.check = value;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      if (kind == BS_AUTORADIOBUTTON && value == BST_CHECKED) UncheckGroup(hwnd);
      // Only the checked radio button of a group is a tab stop.
      if (IsRadioKind(kind)) {
        LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
        style = value == BST_CHECKED ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
        if (kind == BS_AUTORADIOBUTTON) SetWindowLongPtr(hwnd, GWL_STYLE, style);
      }
      return 0;
    }
    case BM_GETSTATE: {
      const ButtonState& st = StateOf(hwnd);
      return static_cast<LRESULT>(st.check | (st.pushed ? BST_PUSHED : 0) | (st.focused ? BST_FOCUS : 0));
    }
    case BM_SETSTATE:
      SetPushed(hwnd, wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      const LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
      const LONG_PTR next = (style & ~static_cast<LONG_PTR>(0xFFFF)) | static_cast<LONG_PTR>(wParam & 0xFFFF);
      if (next != style) SetWindowLongPtr(hwnd, GWL_STYLE, next);
      if (LOWORD(lParam)) InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    }
    case BM_CLICK:
      if (IsWindowEnabled(hwnd) && Kind(hwnd) != BS_GROUPBOX) Click(hwnd);
      return 0;
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(StateOf(hwnd).image);
    case BM_SETIMAGE: {
      ButtonState& st = StateOf(hwnd);
      HANDLE old = st.image;
      st.image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterButtonWindowClass() {
  if (ClassRegistered("BUTTON")) return;
  static const WNDPROC proc = MakeWindowProc(ButtonProc);
  RegisterNativeWindowClass("BUTTON", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, proc);
}
