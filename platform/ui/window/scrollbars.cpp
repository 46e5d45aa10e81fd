#include "platform/ui/window/scrollbars.h"

#include <algorithm>

#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

namespace ui_detail {

ScrollBarModel& BarState(WindowObject* w, int bar) { return bar == SB_VERT ? w->vscroll : w->hscroll; }

}  // namespace ui_detail

namespace {

constexpr int kMinThumb = 8;

bool HasBar(const WindowObject* w, int bar) {
  return (w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
}

void RedrawBar(HWND hwnd, int bar) {
  ScrollBarGeometry g;
  if (!GetScrollBarGeometry(hwnd, bar, &g)) return;
  InvalidateWindowRegion(hwnd, Region(g.bar), false, true, false);
}

}  // namespace

int ScrollBarModel::MaxPos() const {
  const long long top = static_cast<long long>(max) - std::max<long long>(static_cast<long long>(page) - 1, 0);
  return static_cast<int>(std::max<long long>(min, top));
}

void ScrollBarModel::Set(const SCROLLINFO& si) {
  if (si.fMask & SIF_RANGE) {
    min = si.nMin;
    max = std::max(si.nMin, si.nMax);
  }
  if (si.fMask & SIF_PAGE) page = si.nPage;
  const long long span = static_cast<long long>(max) - min + 1;
  if (static_cast<long long>(page) > span) page = static_cast<UINT>(span);
  if (si.fMask & SIF_POS) pos = si.nPos;
  pos = std::clamp(pos, min, MaxPos());
}

void ScrollBarModel::Get(SCROLLINFO& si) const {
  if (si.fMask & SIF_RANGE) {
    si.nMin = min;
    si.nMax = max;
  }
  if (si.fMask & SIF_PAGE) si.nPage = page;
  if (si.fMask & SIF_POS) si.nPos = pos;
  if (si.fMask & SIF_TRACKPOS) si.nTrackPos = ShownPos();
}

WORD ScrollCodeOf(ScrollPart part) {
  switch (part) {
    case ScrollPart::LineUp: return SB_LINEUP;
    case ScrollPart::LineDown: return SB_LINEDOWN;
    case ScrollPart::PageUp: return SB_PAGEUP;
    case ScrollPart::PageDown: return SB_PAGEDOWN;
    default: return SB_ENDSCROLL;
  }
}

int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw) {
  if (si == nullptr) return 0;
  if (bar == SB_CTL) {
    return static_cast<int>(SendMessage(hwnd, SBM_SETSCROLLINFO, static_cast<WPARAM>(redraw), reinterpret_cast<LPARAM>(si)));
  }
  WindowObject* w = Live(hwnd);
  if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  ScrollBarModel& st = BarState(w, bar);
  st.Set(*si);

  if (si->fMask & (SIF_RANGE | SIF_PAGE)) {
    const bool scrollable = st.Scrollable();
    if (!scrollable && (si->fMask & SIF_DISABLENOSCROLL)) {
      if (!HasBar(w, bar)) ShowScrollBar(hwnd, bar, 1);
      if ((w = Live(hwnd)) == nullptr) return 0;
      BarState(w, bar).arrows = ESB_DISABLE_BOTH;
    } else if (!scrollable) {
      if (HasBar(w, bar)) ShowScrollBar(hwnd, bar, 0);
    } else {
      if (!HasBar(w, bar)) ShowScrollBar(hwnd, bar, 1);
      if ((w = Live(hwnd)) == nullptr) return 0;
      if ((si->fMask & SIF_DISABLENOSCROLL) || BarState(w, bar).arrows == ESB_DISABLE_BOTH) {
        BarState(w, bar).arrows = ESB_ENABLE_BOTH;
      }
    }
    if ((w = Live(hwnd)) == nullptr) return 0;
  }
  if (redraw && HasBar(w, bar)) RedrawBar(hwnd, bar);
  return BarState(w, bar).pos;
}

BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si) {
  if (si == nullptr) return 0;
  if (bar == SB_CTL) return SendMessage(hwnd, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(si)) ? 1 : 0;
  WindowObject* w = Live(hwnd);
  if (w == nullptr || (bar != SB_HORZ && bar != SB_VERT)) return 0;
  BarState(w, bar).Get(*si);
  return 1;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  SCROLLINFO old;
  old.fMask = SIF_POS;
  if (!GetScrollInfo(hwnd, bar, &old)) return 0;
  SCROLLINFO si;
  si.fMask = SIF_POS;
  si.nPos = pos;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old.nPos;
}

int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si;
  si.fMask = SIF_POS;
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  si.nMin = minPos;
  si.nMax = maxPos;
  if (bar != SB_CTL && Live(hwnd) == nullptr) return 0;
  SetScrollInfo(hwnd, bar, &si, redraw);
  return 1;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE;
  if (!GetScrollInfo(hwnd, bar, &si)) return 0;
  if (minPos) *minPos = si.nMin;
  if (maxPos) *maxPos = si.nMax;
  return 1;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (bar == SB_CTL) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), 1;
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  DWORD bits = bar == SB_VERT ? WS_VSCROLL : bar == SB_HORZ ? WS_HSCROLL : (WS_VSCROLL | WS_HSCROLL);
  const DWORD style = show ? (w->style | bits) : (w->style & ~bits);
  if (style == w->style) return 1;
  w->style = style;
  LayoutChanged();
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 1;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  if (bar == SB_CTL) return SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0) ? 1 : 0;
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  bool changed = false;
  for (int b : {SB_HORZ, SB_VERT}) {
    if (bar != SB_BOTH && static_cast<int>(bar) != b) continue;
    ScrollBarModel& st = BarState(w, b);
    if (st.arrows != arrows) {
      st.arrows = arrows;
      changed = true;
      RedrawBar(hwnd, b);
    }
  }
  return changed ? 1 : 0;
}

BOOL GetScrollBarGeometry(HWND hwnd, int bar, ScrollBarGeometry* g) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr || g == nullptr || (bar != SB_VERT && bar != SB_HORZ) || !HasBar(w, bar)) return 0;
  const RECT c = w->client;
  const bool vertical = bar == SB_VERT;
  if (vertical) {
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    g->bar = (w->exStyle & WS_EX_LEFTSCROLLBAR) ? RECT{c.left - cx, c.top, c.left, c.bottom}
                                                : RECT{c.right, c.top, c.right + cx, c.bottom};
  } else {
    g->bar = RECT{c.left, c.bottom, c.right, c.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  }
  const RECT& b = g->bar;
  const int length = vertical ? RectHeight(b) : RectWidth(b);
  const int arrow = std::min(vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL), length / 2);
  if (vertical) {
    g->upArrow = RECT{b.left, b.top, b.right, b.top + arrow};
    g->downArrow = RECT{b.left, b.bottom - arrow, b.right, b.bottom};
  } else {
    g->upArrow = RECT{b.left, b.top, b.left + arrow, b.bottom};
    g->downArrow = RECT{b.right - arrow, b.top, b.right, b.bottom};
  }
  g->thumb = RECT{};
  const ScrollBarModel& st = BarState(w, bar);
  const int track = length - 2 * arrow;
  if (!st.Scrollable() || (st.arrows & ESB_DISABLE_BOTH) == ESB_DISABLE_BOTH || (w->style & WS_DISABLED)) return 1;
  const long long span = static_cast<long long>(st.max) - st.min + 1;
  int thumb = st.page == 0 ? (vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB))
                           : static_cast<int>(static_cast<long long>(track) * st.page / span);
  thumb = std::max(thumb, kMinThumb);
  if (thumb > track) return 1;
  const long long range = static_cast<long long>(st.MaxPos()) - st.min;
  const int pos = st.ShownPos();
  const int offset = range <= 0 ? 0 : static_cast<int>((static_cast<long long>(pos) - st.min) * (track - thumb) / range);
  const int start = (vertical ? b.top : b.left) + arrow + offset;
  g->thumb = vertical ? RECT{b.left, start, b.right, start + thumb} : RECT{start, b.top, start + thumb, b.bottom};
  return 1;
}

ScrollPart ScrollPartAt(const ScrollBarGeometry& g, int bar, POINT p) {
  auto in = [p](const RECT& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  if (!in(g.bar)) return ScrollPart::None;
  if (in(g.upArrow)) return ScrollPart::LineUp;
  if (in(g.downArrow)) return ScrollPart::LineDown;
  if (g.thumb.right <= g.thumb.left) return ScrollPart::None;
  if (in(g.thumb)) return ScrollPart::Thumb;
  const int along = bar == SB_VERT ? p.y : p.x;
  const int thumbStart = bar == SB_VERT ? g.thumb.top : g.thumb.left;
  return along < thumbStart ? ScrollPart::PageUp : ScrollPart::PageDown;
}

namespace ui_detail {

namespace {

ScrollPart PartUnderCursor(HWND hwnd, int bar) {
  ScrollBarGeometry g;
  if (!GetScrollBarGeometry(hwnd, bar, &g)) return ScrollPart::None;
  POINT p;
  GetCursorPos(&p);
  const POINT o = WindowScreenOrigin(hwnd);
  return ScrollPartAt(g, bar, POINT{p.x - o.x, p.y - o.y});
}

}  // namespace

void TrackWindowScrollBar(HWND hwnd, LRESULT hit, POINT screen) {
  const int bar = hit == HTVSCROLL ? SB_VERT : SB_HORZ;
  const UINT msg = bar == SB_VERT ? WM_VSCROLL : WM_HSCROLL;
  ScrollBarGeometry g;
  if (!GetScrollBarGeometry(hwnd, bar, &g)) return;
  const POINT o = WindowScreenOrigin(hwnd);
  const POINT p{screen.x - o.x, screen.y - o.y};
  const ScrollPart part = ScrollPartAt(g, bar, p);
  WindowObject* w = Live(hwnd);
  const UINT arrows = BarState(w, bar).arrows;
  if (part == ScrollPart::None || (w->style & WS_DISABLED)) return;
  if (part == ScrollPart::LineUp && (arrows & ESB_DISABLE_LTUP)) return;
  if (part == ScrollPart::LineDown && (arrows & ESB_DISABLE_RTDN)) return;

  SetCapture(hwnd);
  const bool thumb = part == ScrollPart::Thumb;
  const int grab = thumb ? (bar == SB_VERT ? p.y - g.thumb.top : p.x - g.thumb.left) : 0;
  UINT_PTR repeat = 0;
  if (thumb) {
    ScrollBarModel& st = BarState(w, bar);
    st.tracking = true;
    st.trackPos = st.pos;
  } else {
    SendMessage(hwnd, msg, ScrollCodeOf(part), 0);
    // The first repeat waits longer; later ones come faster while the part stays pressed.
    auto fire = [hwnd, bar, msg, part]() {
      if (Live(hwnd) && PartUnderCursor(hwnd, bar) == part) SendMessage(hwnd, msg, ScrollCodeOf(part), 0);
    };
    repeat = SetInternalTimer(kScrollFirstRepeat, [fire, &repeat]() {
      KillInternalTimer(repeat);
      repeat = SetInternalTimer(kScrollRepeat, fire);
      fire();
    });
  }

  while (GetCapture() == hwnd && Live(hwnd)) {
    MSG m;
    if (!GetMessage(&m, nullptr, 0, 0)) {
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.hwnd == hwnd && (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)) break;
    if (m.hwnd == hwnd && (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE)) {
      if (thumb) {
        ScrollBarGeometry now;
        if (!GetScrollBarGeometry(hwnd, bar, &now)) break;
        WindowObject* tw = Live(hwnd);
        ScrollBarModel& st = BarState(tw, bar);
        POINT c;
        GetCursorPos(&c);
        const POINT wo = WindowScreenOrigin(hwnd);
        const int along = bar == SB_VERT ? c.y - wo.y : c.x - wo.x;
        const int arrow = bar == SB_VERT ? RectHeight(now.upArrow) : RectWidth(now.upArrow);
        const int trackStart = (bar == SB_VERT ? now.bar.top : now.bar.left) + arrow;
        const int track = (bar == SB_VERT ? RectHeight(now.bar) : RectWidth(now.bar)) - 2 * arrow;
        const int thumbLen = bar == SB_VERT ? RectHeight(now.thumb) : RectWidth(now.thumb);
        const long long range = static_cast<long long>(st.MaxPos()) - st.min;
        int pos = st.min;
        if (track > thumbLen && range > 0) {
          const long long offset = std::clamp(along - grab - trackStart, 0, track - thumbLen);
          pos = st.min + static_cast<int>((offset * range + (track - thumbLen) / 2) / (track - thumbLen));
        }
        if (pos != st.trackPos) {
          st.trackPos = pos;
          RedrawBar(hwnd, bar);
          SendMessage(hwnd, msg, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), 0);
        }
      }
      continue;
    }
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  if (repeat != 0) KillInternalTimer(repeat);
  if (WindowObject* tw = Live(hwnd)) {
    if (thumb) {
      ScrollBarModel& st = BarState(tw, bar);
      const int pos = st.trackPos;
      SendMessage(hwnd, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), 0);
      if ((tw = Live(hwnd)) != nullptr) BarState(tw, bar).tracking = false;
    }
    if (Live(hwnd)) SendMessage(hwnd, msg, SB_ENDSCROLL, 0);
    if (GetCapture() == hwnd) ReleaseCapture();
    if (Live(hwnd)) RedrawBar(hwnd, bar);
  }
}

}  // namespace ui_detail
