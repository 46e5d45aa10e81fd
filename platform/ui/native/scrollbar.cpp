#include "platform/ui/native/scrollbar.h"

#include <algorithm>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/timers.h"

namespace {

constexpr UINT_PTR kRepeatTimer = 1;
constexpr int kMinThumb = 8;

// The bar's model and what a press on it holds.
struct BarState : ScrollBarModel {
  int grab = 0;                           // where in the thumb it was grabbed
  ScrollPart pressed = ScrollPart::None;  // the part held down
  bool pressedShown = false;              // the held part is under the mouse (drawn pressed)
  bool firstRepeat = false;               // the repeat timer still runs its first, longer interval
};

WindowStates<BarState>& States() {
  static WindowStates<BarState> states;
  return states;
}

BarState& StateOf(HWND hwnd) { return States().Of(hwnd); }

bool Vertical(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & SBS_VERT) != 0; }

void Notify(HWND hwnd, WORD code, int pos) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
              reinterpret_cast<LPARAM>(hwnd));
}

ScrollPart PartAt(HWND hwnd, POINT p) {
  const ScrollBarControlGeometry g = ScrollBarControlParts(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  if (!PtInRect(&client, p)) return ScrollPart::None;
  if (PtInRect(&g.upArrow, p)) return ScrollPart::LineUp;
  if (PtInRect(&g.downArrow, p)) return ScrollPart::LineDown;
  if (IsRectEmpty(&g.thumb)) return ScrollPart::None;
  if (PtInRect(&g.thumb, p)) return ScrollPart::Thumb;
  const bool vertical = Vertical(hwnd);
  const int along = vertical ? p.y : p.x;
  return along < (vertical ? g.thumb.top : g.thumb.left) ? ScrollPart::PageUp : ScrollPart::PageDown;
}

// Draws the bar with the theme's elements; false when themes are off.
bool PaintThemed(HWND hwnd, HDC dc) {
  if (!IsThemeActive()) return false;
  HTHEME theme = OpenThemeData(hwnd, "Scrollbar");
  if (theme == nullptr) return false;
  const BarState& st = StateOf(hwnd);
  const bool vertical = Vertical(hwnd);
  const bool enabled = IsWindowEnabled(hwnd) && st.Scrollable();
  const ScrollBarControlGeometry g = ScrollBarControlParts(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  // The track: the part before the thumb and the part after it (all of it without a thumb).
  RECT lower = client;
  RECT upper = client;
  if (vertical) {
    lower.top = g.upArrow.bottom;
    lower.bottom = IsRectEmpty(&g.thumb) ? g.downArrow.top : g.thumb.top;
    upper.top = IsRectEmpty(&g.thumb) ? lower.bottom : g.thumb.bottom;
    upper.bottom = g.downArrow.top;
  } else {
    lower.left = g.upArrow.right;
    lower.right = IsRectEmpty(&g.thumb) ? g.downArrow.left : g.thumb.left;
    upper.left = IsRectEmpty(&g.thumb) ? lower.right : g.thumb.right;
    upper.right = g.downArrow.left;
  }
  auto trackState = [&](ScrollPart part) {
    return !enabled ? SCRBS_DISABLED : (st.pressed == part && st.pressedShown) ? SCRBS_PRESSED : SCRBS_NORMAL;
  };
  if (!IsRectEmpty(&lower))
    DrawThemeBackground(theme, dc, vertical ? SBP_LOWERTRACKVERT : SBP_LOWERTRACKHORZ, trackState(ScrollPart::PageUp),
                        &lower, nullptr);
  if (!IsRectEmpty(&upper))
    DrawThemeBackground(theme, dc, vertical ? SBP_UPPERTRACKVERT : SBP_UPPERTRACKHORZ, trackState(ScrollPart::PageDown),
                        &upper, nullptr);
  auto arrowState = [&](ScrollPart part, int normal, UINT disabledBit) {
    if (!enabled || (st.arrows & disabledBit)) return normal + 3;
    return (st.pressed == part && st.pressedShown) ? normal + 2 : normal;
  };
  DrawThemeBackground(theme, dc, SBP_ARROWBTN,
                      arrowState(ScrollPart::LineUp, vertical ? ABS_UPNORMAL : ABS_LEFTNORMAL, ESB_DISABLE_LTUP),
                      &g.upArrow, nullptr);
  DrawThemeBackground(theme, dc, SBP_ARROWBTN,
                      arrowState(ScrollPart::LineDown, vertical ? ABS_DOWNNORMAL : ABS_RIGHTNORMAL, ESB_DISABLE_RTDN),
                      &g.downArrow, nullptr);
  if (enabled && !IsRectEmpty(&g.thumb))
    DrawThemeBackground(theme, dc, vertical ? SBP_THUMBBTNVERT : SBP_THUMBBTNHORZ,
                        st.tracking ? SCRBS_PRESSED : SCRBS_NORMAL, &g.thumb, nullptr);
  CloseThemeData(theme);
  return true;
}

void Paint(HWND hwnd, HDC dc) {
  // A flat bar keeps its look under a theme: it sits among parts that draw themselves flat.
  const bool flat = (GetWindowLongPtr(hwnd, GWL_STYLE) & SBS_FLAT) != 0;
  if (!flat && PaintThemed(hwnd, dc)) return;
  const BarState& st = StateOf(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  const bool vertical = Vertical(hwnd);
  const bool enabled = IsWindowEnabled(hwnd) && st.Scrollable();
  const ScrollBarControlGeometry g = ScrollBarControlParts(hwnd);
  HBRUSH track = nullptr;
  if (HWND parent = GetParent(hwnd))
    track = reinterpret_cast<HBRUSH>(
        SendMessage(parent, WM_CTLCOLORSCROLLBAR, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (track == nullptr) track = GetSysColorBrush(COLOR_SCROLLBAR);
  RECT all = client;
  FillRect(dc, &all, track);
  auto arrow = [&](RECT r, UINT kind, ScrollPart part, UINT disabledBit) {
    UINT state = kind | (flat ? DFCS_FLAT : 0);
    if (!enabled || (st.arrows & disabledBit)) state |= DFCS_INACTIVE;
    if (st.pressed == part && st.pressedShown) state |= DFCS_PUSHED | DFCS_FLAT;
    DrawFrameControl(dc, &r, DFC_SCROLL, state);
  };
  arrow(g.upArrow, vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, ScrollPart::LineUp, ESB_DISABLE_LTUP);
  arrow(g.downArrow, vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT, ScrollPart::LineDown, ESB_DISABLE_RTDN);
  if (st.pressedShown && (st.pressed == ScrollPart::PageUp || st.pressed == ScrollPart::PageDown)) {
    RECT page = client;
    if (vertical) {
      page.top = st.pressed == ScrollPart::PageUp ? g.upArrow.bottom : g.thumb.bottom;
      page.bottom = st.pressed == ScrollPart::PageUp ? g.thumb.top : g.downArrow.top;
    } else {
      page.left = st.pressed == ScrollPart::PageUp ? g.upArrow.right : g.thumb.right;
      page.right = st.pressed == ScrollPart::PageUp ? g.thumb.left : g.downArrow.left;
    }
    FillRect(dc, &page, GetSysColorBrush(COLOR_3DDKSHADOW));
  }
  if (enabled && !IsRectEmpty(&g.thumb)) {
    RECT thumb = g.thumb;
    FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | (flat ? BF_FLAT : 0));
  }
}

void StopRepeat(HWND hwnd) { KillTimer(hwnd, kRepeatTimer); }

// One step of a held arrow or track, when the mouse is still over the part held (a track
// part also stops once the thumb has reached the mouse).
void RepeatStep(HWND hwnd) {
  BarState& st = StateOf(hwnd);
  POINT p;
  GetCursorPos(&p);
  ScreenToClient(hwnd, &p);
  const bool over = PartAt(hwnd, p) == st.pressed;
  if (over != st.pressedShown) {
    st.pressedShown = over;
    InvalidateRect(hwnd, nullptr, FALSE);
  }
  if (over) Notify(hwnd, ScrollCodeOf(st.pressed), 0);
}

LRESULT SetInfo(HWND hwnd, const SCROLLINFO* si, BOOL redraw) {
  BarState& st = StateOf(hwnd);
  st.Set(*si);
  if (redraw) InvalidateRect(hwnd, nullptr, FALSE);
  return st.pos;
}

LRESULT ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  States().Track(hwnd, msg);
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(hwnd, wParam, [hwnd](HDC dc) { Paint(hwnd, dc); });
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case SBM_SETPOS: {
      BarState& st = StateOf(hwnd);
      const int old = st.pos;
      SCROLLINFO si;
      si.fMask = SIF_POS;
      si.nPos = static_cast<int>(wParam);
      SetInfo(hwnd, &si, static_cast<BOOL>(lParam));
      return old;
    }
    case SBM_GETPOS: return StateOf(hwnd).pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      const int old = StateOf(hwnd).pos;
      SCROLLINFO si;
      si.fMask = SIF_RANGE;
      si.nMin = static_cast<int>(wParam);
      si.nMax = static_cast<int>(lParam);
      SetInfo(hwnd, &si, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE: {
      const BarState& st = StateOf(hwnd);
      if (wParam != 0) *reinterpret_cast<int*>(wParam) = st.min;
      if (lParam != 0) *reinterpret_cast<int*>(lParam) = st.max;
      return 0;
    }
    case SBM_ENABLE_ARROWS:
      StateOf(hwnd).arrows = static_cast<UINT>(wParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return 1;
    case SBM_SETSCROLLINFO:
      if (lParam == 0) return 0;
      return SetInfo(hwnd, reinterpret_cast<const SCROLLINFO*>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: {
      if (lParam == 0) return 0;
      StateOf(hwnd).Get(*reinterpret_cast<SCROLLINFO*>(lParam));
      return 1;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      BarState& st = StateOf(hwnd);
      if (!st.Scrollable()) return 0;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const ScrollPart part = PartAt(hwnd, p);
      if (part == ScrollPart::None) return 0;
      if (part == ScrollPart::LineUp && (st.arrows & ESB_DISABLE_LTUP)) return 0;
      if (part == ScrollPart::LineDown && (st.arrows & ESB_DISABLE_RTDN)) return 0;
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      SetCapture(hwnd);
      st.pressed = part;
      st.pressedShown = true;
      if (part == ScrollPart::Thumb) {
        const ScrollBarControlGeometry g = ScrollBarControlParts(hwnd);
        st.tracking = true;
        st.trackPos = st.pos;
        st.grab = Vertical(hwnd) ? p.y - g.thumb.top : p.x - g.thumb.left;
      } else {
        Notify(hwnd, ScrollCodeOf(part), 0);
        st.firstRepeat = true;
        SetTimer(hwnd, kRepeatTimer, kScrollFirstRepeat);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case WM_TIMER:
      if (wParam != kRepeatTimer) return 0;
      if (StateOf(hwnd).firstRepeat) {
        StateOf(hwnd).firstRepeat = false;
        SetTimer(hwnd, kRepeatTimer, kScrollRepeat);
      }
      RepeatStep(hwnd);
      return 0;
    case WM_MOUSEMOVE: {
      BarState& st = StateOf(hwnd);
      if (GetCapture() != hwnd || !st.tracking) return 0;
      const ScrollBarControlGeometry g = ScrollBarControlParts(hwnd);
      const bool vertical = Vertical(hwnd);
      const int along = vertical ? GET_Y_LPARAM(lParam) : GET_X_LPARAM(lParam);
      const int trackStart = vertical ? g.upArrow.bottom : g.upArrow.right;
      const int trackEnd = vertical ? g.downArrow.top : g.downArrow.left;
      const int thumbLen = vertical ? g.thumb.bottom - g.thumb.top : g.thumb.right - g.thumb.left;
      const int room = trackEnd - trackStart - thumbLen;
      const long long range = static_cast<long long>(st.MaxPos()) - st.min;
      int pos = st.min;
      if (room > 0 && range > 0) {
        const long long offset = std::clamp(along - st.grab - trackStart, 0, room);
        pos = st.min + static_cast<int>((offset * range + room / 2) / room);
      }
      if (pos != st.trackPos) {
        st.trackPos = pos;
        InvalidateRect(hwnd, nullptr, FALSE);
        Notify(hwnd, SB_THUMBTRACK, pos);
      }
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED: {
      BarState& st = StateOf(hwnd);
      if (st.pressed == ScrollPart::None) return 0;
      const ScrollPart part = st.pressed;
      st.pressed = ScrollPart::None;
      st.pressedShown = false;
      StopRepeat(hwnd);
      if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
      if (!IsWindow(hwnd)) return 0;
      BarState& now = StateOf(hwnd);
      if (part == ScrollPart::Thumb) {
        Notify(hwnd, SB_THUMBPOSITION, now.trackPos);
        if (IsWindow(hwnd)) StateOf(hwnd).tracking = false;
      }
      if (IsWindow(hwnd)) {
        Notify(hwnd, SB_ENDSCROLL, 0);
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    }
    case WM_KEYDOWN: {
      const bool vertical = Vertical(hwnd);
      WORD code = 0xFFFF;
      switch (wParam) {
        case VK_UP: code = vertical ? SB_LINEUP : 0xFFFF; break;
        case VK_DOWN: code = vertical ? SB_LINEDOWN : 0xFFFF; break;
        case VK_LEFT: code = vertical ? 0xFFFF : SB_LINELEFT; break;
        case VK_RIGHT: code = vertical ? 0xFFFF : SB_LINERIGHT; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: break;
      }
      if (code != 0xFFFF && StateOf(hwnd).Scrollable()) Notify(hwnd, code, 0);
      return 0;
    }
    case WM_KEYUP:
      switch (wParam) {
        case VK_UP: case VK_DOWN: case VK_LEFT: case VK_RIGHT: case VK_PRIOR: case VK_NEXT: case VK_HOME: case VK_END:
          if (StateOf(hwnd).Scrollable()) Notify(hwnd, SB_ENDSCROLL, 0);
          return 0;
        default:
          return 0;
      }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

ScrollBarControlGeometry ScrollBarControlParts(HWND hwnd) {
  ScrollBarControlGeometry g{};
  RECT c;
  GetClientRect(hwnd, &c);
  const bool vertical = Vertical(hwnd);
  const int length = vertical ? c.bottom : c.right;
  const int breadth = vertical ? c.right : c.bottom;
  const int arrow = std::min(vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL), length / 2);
  if (vertical) {
    g.upArrow = RECT{0, 0, breadth, arrow};
    g.downArrow = RECT{0, length - arrow, breadth, length};
  } else {
    g.upArrow = RECT{0, 0, arrow, breadth};
    g.downArrow = RECT{length - arrow, 0, length, breadth};
  }
  const BarState& st = StateOf(hwnd);
  const int track = length - 2 * arrow;
  if (!st.Scrollable() || track <= kMinThumb) return g;
  const long long span = static_cast<long long>(st.max) - st.min + 1;
  int thumbLen = st.page == 0 ? std::min(arrow, track) : static_cast<int>(track * static_cast<long long>(st.page) / span);
  thumbLen = std::clamp(thumbLen, kMinThumb, track);
  const int room = track - thumbLen;
  const long long range = static_cast<long long>(st.MaxPos()) - st.min;
  const int shown = st.ShownPos();
  const int offset = range > 0 ? static_cast<int>((static_cast<long long>(shown - st.min) * room + range / 2) / range) : 0;
  if (vertical)
    g.thumb = RECT{0, arrow + offset, breadth, arrow + offset + thumbLen};
  else
    g.thumb = RECT{arrow + offset, 0, arrow + offset + thumbLen, breadth};
  return g;
}

void RegisterScrollBarWindowClass() {
  if (ClassRegistered("SCROLLBAR")) return;
  static const WNDPROC proc = MakeWindowProc(ScrollBarProc);
  RegisterNativeWindowClass("SCROLLBAR", CS_DBLCLKS | CS_PARENTDC | CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, proc);
}
