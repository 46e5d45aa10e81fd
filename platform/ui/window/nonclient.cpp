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

// The caption bar and its close button, window coordinates (empty without a caption).
RECT CaptionRect(const WindowObject* w) {
  const int h = CaptionHeight(w->style, w->exStyle);
  if (h == 0) return RECT{};
  const int f = FrameInset(w->style, w->exStyle);
  return RECT{f, f, RectWidth(w->rect) - f, f + h - 1};
}

RECT CloseButtonRect(const WindowObject* w) {
  const RECT cap = CaptionRect(w);
  if (cap.bottom <= cap.top || !(w->style & WS_SYSMENU)) return RECT{};
  const int bh = std::max(0, RectHeight(cap) - 4);
  const int bw = bh + 2;
  return RECT{cap.right - 2 - bw, cap.top + 2, cap.right - 2, cap.top + 2 + bh};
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

}  // namespace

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
    RECT btn = CloseButtonRect(w);
    if (btn.right > btn.left) text.right = btn.left - 2;
    DrawText(dc, w->text.c_str(), static_cast<int>(w->text.size()), &text,
             DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    if (btn.right > btn.left) DrawFrameControl(dc, &btn, DFC_CAPTION, DFCS_CAPTIONCLOSE);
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
