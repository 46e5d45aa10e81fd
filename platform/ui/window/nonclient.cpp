// The non-client area: frame, caption, client edge and scroll bars. The geometry helpers
// here are shared by WM_NCCALCSIZE, WM_NCHITTEST and WM_NCPAINT so the three always agree.
//
// From the outside in: the frame (WS_THICKFRAME: SM_CXFRAME; WS_DLGFRAME or
// WS_EX_DLGMODALFRAME: SM_CXDLGFRAME; WS_BORDER alone: SM_CXBORDER), the caption below the
// top frame (WS_CAPTION: SM_CYCAPTION, SM_CYSMCAPTION for tool windows), the client edge
// (WS_EX_CLIENTEDGE: SM_CXEDGE, WS_EX_STATICEDGE: SM_CXBORDER), then the scroll bars on the
// right (left with WS_EX_LEFTSCROLLBAR) and at the bottom, and the client area.
#include <algorithm>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"
#include "platform/ui/window/window_internal.h"

namespace ui_detail {

int FrameInset(DWORD style, DWORD exStyle) {
  if (style & WS_THICKFRAME) return GetSystemMetrics(SM_CXFRAME);
  if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) return GetSystemMetrics(SM_CXDLGFRAME);
  if (style & WS_BORDER) return GetSystemMetrics(SM_CXBORDER);
  return 0;
}

int EdgeInset(DWORD exStyle) {
  int e = 0;
  if (exStyle & WS_EX_CLIENTEDGE) e += GetSystemMetrics(SM_CXEDGE);
  if (exStyle & WS_EX_STATICEDGE) e += GetSystemMetrics(SM_CXBORDER);
  return e;
}

int CaptionHeight(DWORD style, DWORD exStyle) {
  if ((style & WS_CAPTION) != WS_CAPTION) return 0;
  return GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION);
}

RECT DefaultClientRect(DWORD style, DWORD exStyle, const RECT& r) {
  RECT c = r;
  const int f = FrameInset(style, exStyle) + EdgeInset(exStyle);
  c.left += f;
  c.right -= f;
  c.top += f + CaptionHeight(style, exStyle);
  c.bottom -= f;
  if (style & WS_VSCROLL) {
    if (exStyle & WS_EX_LEFTSCROLLBAR) {
      c.left += GetSystemMetrics(SM_CXVSCROLL);
    } else {
      c.right -= GetSystemMetrics(SM_CXVSCROLL);
    }
  }
  if (style & WS_HSCROLL) c.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  c.right = std::max(c.right, c.left);
  c.bottom = std::max(c.bottom, c.top);
  return c;
}

namespace {

bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The caption bar, window coordinates (empty without a caption).
RECT CaptionRect(const WindowObject* w) {
  const int h = CaptionHeight(w->style, w->exStyle);
  if (h == 0) return RECT{};
  const int f = FrameInset(w->style, w->exStyle);
  return RECT{f, f, RectWidth(w->rect) - f, f + h - 1};
}

// The caption's buttons from the right: close, a gap, maximise (or restore), minimise. Each
// helper answers one rectangle (empty when the window has no such button); painting and hit
// testing both use them.
int CaptionButtonWidth(const RECT& cap) { return std::max(0, RectHeight(cap) - 4) + 2; }

RECT CloseButtonRect(const WindowObject* w) {
  const RECT cap = CaptionRect(w);
  if (cap.bottom <= cap.top || !(w->style & WS_SYSMENU)) return RECT{};
  const int bw = CaptionButtonWidth(cap);
  return RECT{cap.right - 2 - bw, cap.top + 2, cap.right - 2, cap.bottom - 2};
}

// Minimise and maximise come as a pair: a window that asks for one shows both, the other
// one greyed. Tool windows have neither.
bool HasSizeButtons(const WindowObject* w) {
  return (w->style & WS_SYSMENU) && (w->style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) &&
         !(w->exStyle & WS_EX_TOOLWINDOW) && CaptionHeight(w->style, w->exStyle) > 0;
}

RECT MaxButtonRect(const WindowObject* w) {
  if (!HasSizeButtons(w)) return RECT{};
  const RECT close = CloseButtonRect(w);
  return RECT{close.left - 2 - RectWidth(close), close.top, close.left - 2, close.bottom};
}

RECT MinButtonRect(const WindowObject* w) {
  const RECT max = MaxButtonRect(w);
  if (max.right <= max.left) return RECT{};
  return RECT{max.left - RectWidth(max), max.top, max.left, max.bottom};
}

// The system menu's icon at the caption's left (not on tool windows or modal-frame dialogs).
RECT SysMenuRect(const WindowObject* w) {
  const RECT cap = CaptionRect(w);
  if (cap.bottom <= cap.top || !(w->style & WS_SYSMENU) || (w->exStyle & (WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME))) {
    return RECT{};
  }
  return RECT{cap.left, cap.top, cap.left + RectHeight(cap), cap.bottom};
}

RECT ButtonRect(const WindowObject* w, LRESULT hit) {
  switch (hit) {
    case HTCLOSE: return CloseButtonRect(w);
    case HTMAXBUTTON: return MaxButtonRect(w);
    case HTMINBUTTON: return MinButtonRect(w);
    default: return RECT{};
  }
}

}  // namespace

LRESULT DefaultHitTest(HWND hwnd, POINT screen) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return HTNOWHERE;
  const POINT o = WindowScreenOrigin(hwnd);
  const POINT p{screen.x - o.x, screen.y - o.y};
  const RECT whole{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  if (!In(whole, p)) return HTNOWHERE;
  if (In(w->client, p)) return HTCLIENT;
  ScrollBarGeometry g;
  if (GetScrollBarGeometry(hwnd, SB_VERT, &g) && In(g.bar, p)) return HTVSCROLL;
  if (GetScrollBarGeometry(hwnd, SB_HORZ, &g) && In(g.bar, p)) return HTHSCROLL;
  if (In(CloseButtonRect(w), p)) return HTCLOSE;
  if (In(MaxButtonRect(w), p)) return HTMAXBUTTON;
  if (In(MinButtonRect(w), p)) return HTMINBUTTON;
  if (In(SysMenuRect(w), p)) return HTSYSMENU;
  if (In(CaptionRect(w), p)) return HTCAPTION;
  const int f = FrameInset(w->style, w->exStyle);
  if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
    const int corner = GetSystemMetrics(SM_CXSIZE);
    const bool left = p.x < f, right = p.x >= whole.right - f;
    const bool top = p.y < f, bottom = p.y >= whole.bottom - f;
    const bool nearLeft = p.x < corner, nearRight = p.x >= whole.right - corner;
    const bool nearTop = p.y < corner, nearBottom = p.y >= whole.bottom - corner;
    if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
    if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
    if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
    if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
    if (left) return HTLEFT;
    if (right) return HTRIGHT;
    if (top) return HTTOP;
    if (bottom) return HTBOTTOM;
  }
  if (p.x < f || p.y < f || p.x >= whole.right - f || p.y >= whole.bottom - f) return HTBORDER;
  return HTNOWHERE;
}

namespace {

void PaintScrollBar(HWND hwnd, HDC dc, int bar) {
  ScrollBarGeometry g;
  if (!GetScrollBarGeometry(hwnd, bar, &g)) return;
  WindowObject* w = Live(hwnd);
  const ScrollBarModel& st = BarState(w, bar);
  const bool vertical = bar == SB_VERT;
  const bool disabled = (st.arrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH || (w->style & WS_DISABLED);
  RECT up = g.upArrow, down = g.downArrow;
  UINT upState = (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT);
  UINT downState = (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT);
  if (disabled || (st.arrows & ESB_DISABLE_LTUP)) upState |= DFCS_INACTIVE;
  if (disabled || (st.arrows & ESB_DISABLE_RTDN)) downState |= DFCS_INACTIVE;
  DrawFrameControl(dc, &up, DFC_SCROLL, upState);
  DrawFrameControl(dc, &down, DFC_SCROLL, downState);
  RECT track = vertical ? RECT{g.bar.left, g.upArrow.bottom, g.bar.right, g.downArrow.top}
                        : RECT{g.upArrow.right, g.bar.top, g.downArrow.left, g.bar.bottom};
  FillRect(dc, &track, GetSysColorBrush(COLOR_SCROLLBAR));
  if (!disabled && g.thumb.right > g.thumb.left && g.thumb.bottom > g.thumb.top) {
    RECT t = g.thumb;
    FillRect(dc, &t, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
  }
}

// The system menu's icon: a small window.
void PaintSysMenuIcon(HDC dc, const RECT& r) {
  RECT frame{r.left + 3, r.top + 4, r.right - 3, r.bottom - 3};
  FillRect(dc, &frame, GetSysColorBrush(COLOR_WINDOW));
  FrameRect(dc, &frame, GetSysColorBrush(COLOR_WINDOWTEXT));
  RECT bar{frame.left, frame.top, frame.right, frame.top + 3};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
  FrameRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
}

}  // namespace

bool CaptionButtonEnabled(const WindowObject* w, LRESULT hit) {
  if (w == nullptr || (w->style & WS_DISABLED)) return false;
  switch (hit) {
    case HTCLOSE: return (w->cls->style & CS_NOCLOSE) == 0;
    case HTMAXBUTTON: return (w->style & WS_MAXIMIZEBOX) != 0;
    case HTMINBUTTON: return (w->style & WS_MINIMIZEBOX) != 0 && !(w->style & WS_MINIMIZE);
    default: return false;
  }
}

bool TrackCaptionButton(HWND hwnd, LRESULT hit) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || !CaptionButtonEnabled(w, hit)) return false;
  const auto setPressed = [hwnd](LRESULT state) {
    WindowObject* o = Live(hwnd);
    if (o == nullptr || o->ncPressed == state) return;
    o->ncPressed = state;
    Region frame(RECT{0, 0, RectWidth(o->rect), RectHeight(o->rect)});
    frame.Subtract(o->client);
    InvalidateWindowRegion(hwnd, frame, false, true, false);
    UpdateWindow(hwnd);
  };
  setPressed(hit);
  SetCapture(hwnd);
  bool released = false;
  MSG msg;
  while (GetCapture() == hwnd && Live(hwnd) != nullptr) {
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));  // for the loop that ends the program
      break;
    }
    // A quick click's release was queued before the capture: it comes as WM_NCLBUTTONUP.
    const bool up = msg.message == WM_LBUTTONUP || msg.message == WM_NCLBUTTONUP;
    if (up || msg.message == WM_MOUSEMOVE || msg.message == WM_NCMOUSEMOVE) {
      const DWORD pos = GetMessagePos();
      const POINT p{static_cast<SHORT>(LOWORD(pos)), static_cast<SHORT>(HIWORD(pos))};
      const bool over = DefaultHitTest(hwnd, p) == hit;
      if (up) {
        released = over;
        break;
      }
      setPressed(over ? hit : 0);
    } else if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      break;
    } else if (!((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
                 (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) ||
                 (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK))) {
      DispatchMessage(&msg);  // paints, timers and posted messages go on; other input is dropped
    }
  }
  if (GetCapture() == hwnd) ReleaseCapture();
  setPressed(0);
  return released && Live(hwnd) != nullptr;
}

void DefaultNcPaint(HWND hwnd, HRGN clip) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return;
  HDC dc = (clip != nullptr && clip != reinterpret_cast<HRGN>(1))
               ? GetDCEx(hwnd, clip, DCX_WINDOW | DCX_INTERSECTRGN)
               : GetWindowDC(hwnd);
  if (dc == nullptr) return;
  RECT r{0, 0, RectWidth(w->rect), RectHeight(w->rect)};
  const int f = FrameInset(w->style, w->exStyle);
  if ((w->style & WS_THICKFRAME) || (w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
    RECT inner = r;
    DrawEdge(dc, &inner, EDGE_RAISED, BF_RECT | BF_ADJUST);
    for (int i = 2; i < f; ++i) {
      FrameRect(dc, &inner, GetSysColorBrush(COLOR_BTNFACE));
      InflateRect(&inner, -1, -1);
    }
  } else if (w->style & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
  }
  const RECT cap = CaptionRect(w);
  if (cap.bottom > cap.top) {
    const bool active = Ui().active == TopLevelOf(hwnd);
    RECT c = cap;
    FillRect(dc, &c, GetSysColorBrush(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    RECT line{cap.left, cap.bottom, cap.right, cap.bottom + 1};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    RECT text = c;
    text.left += 4;
    const RECT sys = SysMenuRect(w);
    if (sys.right > sys.left) {
      PaintSysMenuIcon(dc, sys);
      text.left = sys.right + 2;
    }
    for (LRESULT hit : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
      RECT btn = ButtonRect(w, hit);
      if (btn.right <= btn.left) continue;
      text.right = std::min<LONG>(text.right, btn.left - 2);
      UINT state = hit == HTCLOSE ? DFCS_CAPTIONCLOSE
                   : hit == HTMINBUTTON ? DFCS_CAPTIONMIN
                   : (w->style & WS_MAXIMIZE) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX;
      if (!CaptionButtonEnabled(w, hit)) state |= DFCS_INACTIVE;
      if (w->ncPressed == hit) state |= DFCS_PUSHED;
      DrawFrameControl(dc, &btn, DFC_CAPTION, state);
    }
    DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text,
             DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  }
  const int e = EdgeInset(w->exStyle);
  if (e > 0) {
    RECT edge{f, f + CaptionHeight(w->style, w->exStyle), r.right - f, r.bottom - f};
    if (w->exStyle & WS_EX_CLIENTEDGE) {
      DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    }
    if (w->exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
  }
  PaintScrollBar(hwnd, dc, SB_VERT);
  PaintScrollBar(hwnd, dc, SB_HORZ);
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL)) {
    ScrollBarGeometry v, h;
    if (GetScrollBarGeometry(hwnd, SB_VERT, &v) && GetScrollBarGeometry(hwnd, SB_HORZ, &h)) {
      RECT box{v.bar.left, h.bar.top, v.bar.right, h.bar.bottom};
      FillRect(dc, &box, GetSysColorBrush(COLOR_BTNFACE));
    }
  }
  ReleaseDC(hwnd, dc);
}

void DefaultEraseBackground(HWND hwnd, HDC dc) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || w->cls->background == nullptr) return;
  HBRUSH brush = w->cls->background;
  const auto value = reinterpret_cast<std::uintptr_t>(brush);
  // Small values are system colour indexes + 1.
  if (value <= COLOR_ENDCOLORS + 1) brush = GetSysColorBrush(static_cast<int>(value) - 1);
  RECT r{0, 0, RectWidth(w->client), RectHeight(w->client)};
  FillRect(dc, &r, brush);
}

}  // namespace ui_detail
