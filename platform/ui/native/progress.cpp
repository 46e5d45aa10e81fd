#include "platform/ui/native/progress.h"

#include <algorithm>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/themes.h"

namespace {

struct ProgressState {
  int min = 0;
  int max = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF back = CLR_DEFAULT;
};

WindowStates<ProgressState>& States() {
  static WindowStates<ProgressState> states;
  return states;
}

ProgressState& StateOf(HWND hwnd) { return States().Of(hwnd); }

DWORD Style(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)); }

// Sets the position within the range and repaints when it changed; answers the old one.
int SetPos(HWND hwnd, int pos) {
  ProgressState& st = StateOf(hwnd);
  const int old = st.pos;
  st.pos = std::clamp(pos, st.min, std::max(st.min, st.max));
  if (st.pos != old) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

void SetRange(HWND hwnd, int min, int max) {
  ProgressState& st = StateOf(hwnd);
  st.min = min;
  st.max = max;
  SetPos(hwnd, st.pos);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Draws the bar with the theme's elements; false when themes are off (or the colours were
// set, which the theme does not follow).
bool PaintThemed(HWND hwnd, HDC dc) {
  const ProgressState& st = StateOf(hwnd);
  if (!IsThemeActive() || st.bar != CLR_DEFAULT || st.back != CLR_DEFAULT) return false;
  HTHEME theme = OpenThemeData(hwnd, "Progress");
  if (theme == nullptr) return false;
  const bool vertical = (Style(hwnd) & PBS_VERTICAL) != 0;
  RECT client;
  GetClientRect(hwnd, &client);
  DrawThemeBackground(theme, dc, vertical ? PP_BARVERT : PP_BAR, 0, &client, nullptr);
  const RECT fill = ProgressBarFill(hwnd);
  if (!IsRectEmpty(&fill)) DrawThemeBackground(theme, dc, vertical ? PP_CHUNKVERT : PP_CHUNK, 0, &fill, nullptr);
  CloseThemeData(theme);
  return true;
}

void Paint(HWND hwnd, HDC dc) {
  if (PaintThemed(hwnd, dc)) return;
  const ProgressState& st = StateOf(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  HBRUSH back = st.back == CLR_DEFAULT ? nullptr : CreateSolidBrush(st.back);
  RECT all = client;
  FillRect(dc, &all, back != nullptr ? back : GetSysColorBrush(COLOR_BTNFACE));
  if (back != nullptr) DeleteObject(back);
  RECT edge = client;
  DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
  RECT fill = ProgressBarFill(hwnd);
  if (IsRectEmpty(&fill)) return;
  HBRUSH bar = st.bar == CLR_DEFAULT ? GetSysColorBrush(COLOR_HIGHLIGHT) : CreateSolidBrush(st.bar);
  const bool vertical = (Style(hwnd) & PBS_VERTICAL) != 0;
  if (Style(hwnd) & PBS_SMOOTH) {
    FillRect(dc, &fill, bar);
  } else {
    // Blocks two thirds as long as the bar is thick, two pixels apart.
    const int thick = vertical ? fill.right - fill.left : fill.bottom - fill.top;
    const int block = std::max(2, thick * 2 / 3);
    if (vertical) {
      for (int y = fill.bottom; y > fill.top; y -= block + 2) {
        RECT b{fill.left, std::max<int>(fill.top, y - block), fill.right, y};
        FillRect(dc, &b, bar);
      }
    } else {
      for (int x = fill.left; x < fill.right; x += block + 2) {
        RECT b{x, fill.top, std::min<int>(fill.right, x + block), fill.bottom};
        FillRect(dc, &b, bar);
      }
    }
  }
  if (st.bar != CLR_DEFAULT) DeleteObject(bar);
}

LRESULT ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  States().Track(hwnd, msg);
  switch (msg) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(hwnd, wParam, [hwnd](HDC dc) { Paint(hwnd, dc); });
    case PBM_SETRANGE: {
      const ProgressState& st = StateOf(hwnd);
      const LRESULT old = MAKELPARAM(static_cast<WORD>(st.min), static_cast<WORD>(st.max));
      SetRange(hwnd, static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
      return old;
    }
    case PBM_SETRANGE32: {
      const ProgressState& st = StateOf(hwnd);
      const LRESULT old = MAKELPARAM(static_cast<WORD>(st.min), static_cast<WORD>(st.max));
      SetRange(hwnd, static_cast<int>(wParam), static_cast<int>(lParam));
      return old;
    }
    case PBM_GETRANGE: {
      const ProgressState& st = StateOf(hwnd);
      if (lParam != 0) {
        reinterpret_cast<PBRANGE*>(lParam)->iLow = st.min;
        reinterpret_cast<PBRANGE*>(lParam)->iHigh = st.max;
      }
      return wParam ? st.min : st.max;
    }
    case PBM_SETPOS: return SetPos(hwnd, static_cast<int>(wParam));
    case PBM_GETPOS: return StateOf(hwnd).pos;
    case PBM_DELTAPOS: return SetPos(hwnd, StateOf(hwnd).pos + static_cast<int>(wParam));
    case PBM_SETSTEP: {
      const int old = StateOf(hwnd).step;
      StateOf(hwnd).step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      ProgressState& st = StateOf(hwnd);
      const int old = st.pos;
      long long next = static_cast<long long>(st.pos) + st.step;
      const long long span = static_cast<long long>(st.max) - st.min;
      if (span > 0 && next > st.max) next = st.min + (next - st.max) % span;
      if (span > 0 && next < st.min) next = st.max - (st.min - next) % span;
      SetPos(hwnd, static_cast<int>(next));
      return old;
    }
    case PBM_SETBARCOLOR: {
      const COLORREF old = StateOf(hwnd).bar;
      StateOf(hwnd).bar = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case PBM_SETBKCOLOR: {
      const COLORREF old = StateOf(hwnd).back;
      StateOf(hwnd).back = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

RECT ProgressBarFill(HWND hwnd) {
  const ProgressState& st = StateOf(hwnd);
  RECT inner;
  GetClientRect(hwnd, &inner);
  InflateRect(&inner, -1, -1);
  const long long span = static_cast<long long>(st.max) - st.min;
  if (span <= 0 || IsRectEmpty(&inner)) return RECT{};
  const long long done = static_cast<long long>(st.pos) - st.min;
  if (Style(hwnd) & PBS_VERTICAL) {
    const int len = static_cast<int>((inner.bottom - inner.top) * done / span);
    return len > 0 ? RECT{inner.left, inner.bottom - len, inner.right, inner.bottom} : RECT{};
  }
  const int len = static_cast<int>((inner.right - inner.left) * done / span);
  return len > 0 ? RECT{inner.left, inner.top, inner.left + len, inner.bottom} : RECT{};
}

void RegisterProgressWindowClass() {
  if (ClassRegistered("msctls_progress32")) return;
  static const WNDPROC proc = MakeWindowProc(ProgressProc);
  RegisterNativeWindowClass("msctls_progress32", CS_HREDRAW | CS_VREDRAW | CS_GLOBALCLASS, proc);
}
