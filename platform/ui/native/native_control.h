// What the window procedures of the native control classes (BUTTON, STATIC, SCROLLBAR,
// msctls_progress32, SysMonthCal32 ...) have in common: a record per window, the paint
// message, the font message and registering the class.
#pragma once

#include <memory>
#include <unordered_map>

#include "platform/ui/base/messages.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

// The records of one control class's windows, one per handle. A record lives from its first
// use (normally WM_NCCREATE) until Erase (normally WM_NCDESTROY); a reference to it stays
// valid until then, however many other windows come and go meanwhile, so a handler may keep
// it across calls that create or destroy windows.
template <typename State>
class WindowStates {
 public:
  // hwnd's record, made value-initialised on first use.
  State& Of(HWND hwnd) {
    std::unique_ptr<State>& slot = states_[hwnd];
    if (!slot) slot = std::make_unique<State>();
    return *slot;
  }
  // hwnd's record, or nullptr when it has none.
  State* Find(HWND hwnd) const {
    auto it = states_.find(hwnd);
    return it == states_.end() ? nullptr : it->second.get();
  }
  // Gives hwnd a fresh record, dropping any it had, and returns it.
  State& Reset(HWND hwnd) {
    std::unique_ptr<State>& slot = states_[hwnd];
    slot = std::make_unique<State>();
    return *slot;
  }
  // Drops hwnd's record, if it has one.
  void Erase(HWND hwnd) { states_.erase(hwnd); }
  // Keeps the records in step with the windows, called first for every message: makes hwnd's
  // record at WM_NCCREATE and drops it at WM_NCDESTROY (before the default handling).
  void Track(HWND hwnd, UINT msg) {
    if (msg == WM_NCCREATE) Of(hwnd);
    else if (msg == WM_NCDESTROY) Erase(hwnd);
  }

 private:
  std::unordered_map<HWND, std::unique_ptr<State>> states_;  // by window handle
};

// WM_PAINT of a control that paints its whole client area in one go: paint(dc) draws into
// the DC the sender passes in wParam (a parent drawing the control into its own DC), or else
// between BeginPaint and EndPaint, which validates the window. Answers 0, as WM_PAINT does.
template <typename PaintFn>
LRESULT PaintMessage(HWND hwnd, WPARAM wParam, PaintFn&& paint) {
  if (wParam != 0) {
    paint(reinterpret_cast<HDC>(wParam));
    return 0;
  }
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  paint(dc);
  EndPaint(hwnd, &ps);
  return 0;
}

// WM_SETFONT: keeps wParam's font in font and, when the low word of lParam asks for a redraw,
// invalidates the client area (erasing the background when erase). Answers 0.
inline LRESULT SetFontMessage(HWND hwnd, HFONT& font, WPARAM wParam, LPARAM lParam, BOOL erase) {
  font = reinterpret_cast<HFONT>(wParam);
  if (LOWORD(static_cast<WPARAM>(lParam))) InvalidateRect(hwnd, nullptr, erase);
  return 0;
}

// True when a window class of this name is registered, by this control or by someone who
// put their own class in its place first.
inline bool ClassRegistered(const char* name) {
  WNDCLASS existing;
  return GetClassInfo(name, &existing) != FALSE;
}

// Registers a control's window class: its procedure and class style, the arrow cursor.
inline void RegisterNativeWindowClass(const char* name, UINT style, WNDPROC proc) {
  WNDCLASS wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
  wc.lpszClassName = name;
  RegisterClass(&wc);
}
