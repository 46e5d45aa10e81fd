// The fixture of the window layer's tests: the fake clock and backend installed, test window
// classes whose procedure writes to a message log, and everything torn down afterwards.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/testing/fake_backend.h"
#include "platform/ui/testing/fake_clock.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/timers.h"
#include "platform/ui/window/window.h"

namespace uitest {

struct Entry {
  std::string who;
  UINT msg = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// Names windows for the log and records the messages their procedures see.
class MessageLog {
 public:
  void Name(HWND h, std::string name) { names_.push_back({h, std::move(name)}); }
  std::string NameOf(HWND h) const {
    for (auto& [hw, n] : names_) {
      if (hw == h) return n;
    }
    return "?";
  }
  void Add(HWND h, UINT msg, WPARAM w, LPARAM l) { entries.push_back({NameOf(h), msg, w, l}); }
  // The logged messages among watch, as "who:MSG" strings.
  std::vector<std::string> Filtered(const std::vector<UINT>& watch) const {
    std::vector<std::string> out;
    for (const Entry& e : entries) {
      for (UINT m : watch) {
        if (e.msg == m) out.push_back(e.who + ":" + MessageName(e.msg));
      }
    }
    return out;
  }
  static std::string MessageName(UINT m) {
    switch (m) {
      case WM_CREATE: return "CREATE";
      case WM_DESTROY: return "DESTROY";
      case WM_NCDESTROY: return "NCDESTROY";
      case WM_NCCREATE: return "NCCREATE";
      case WM_NCCALCSIZE: return "NCCALCSIZE";
      case WM_GETMINMAXINFO: return "GETMINMAXINFO";
      case WM_MOVE: return "MOVE";
      case WM_SIZE: return "SIZE";
      case WM_SHOWWINDOW: return "SHOWWINDOW";
      case WM_WINDOWPOSCHANGING: return "POSCHANGING";
      case WM_WINDOWPOSCHANGED: return "POSCHANGED";
      case WM_PARENTNOTIFY: return "PARENTNOTIFY";
      case WM_SETFOCUS: return "SETFOCUS";
      case WM_KILLFOCUS: return "KILLFOCUS";
      case WM_ACTIVATE: return "ACTIVATE";
      case WM_ACTIVATEAPP: return "ACTIVATEAPP";
      case WM_NCACTIVATE: return "NCACTIVATE";
      case WM_MOUSEACTIVATE: return "MOUSEACTIVATE";
      case WM_PAINT: return "PAINT";
      case WM_NCPAINT: return "NCPAINT";
      case WM_ERASEBKGND: return "ERASEBKGND";
      case WM_TIMER: return "TIMER";
      case WM_CAPTURECHANGED: return "CAPTURECHANGED";
      case WM_LBUTTONDOWN: return "LBUTTONDOWN";
      case WM_LBUTTONUP: return "LBUTTONUP";
      case WM_LBUTTONDBLCLK: return "LBUTTONDBLCLK";
      case WM_MOUSEMOVE: return "MOUSEMOVE";
      case WM_KEYDOWN: return "KEYDOWN";
      case WM_CHAR: return "CHAR";
      case WM_VSCROLL: return "VSCROLL";
      case WM_USER: return "USER";
      default: return std::to_string(m);
    }
  }
  void Clear() { entries.clear(); }

  std::vector<Entry> entries;

 private:
  std::vector<std::pair<HWND, std::string>> names_;
};

// Installs the fake clock and backend, registers a logging class ("Logged", with
// CS_DBLCLKS) and a plain one ("Plain"), and tears every window down afterwards.
class UiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto c = std::make_unique<FakeClock>();
    clock = c.get();
    InstallClock(std::move(c));
    auto b = std::make_unique<FakeBackend>(clock);
    backend = b.get();
    InstallBackend(std::move(b));
    if (logProc_ == WNDPROC{}) {
      logProc_ = MakeWindowProc([](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        return Current()->Handle(h, m, w, l);
      });
      RegisterNamed("Logged", CS_DBLCLKS);
      RegisterNamed("Plain", 0);
      RegisterNamed("Redraw", CS_HREDRAW | CS_VREDRAW);
    }
    current_ = this;
  }

  void TearDown() override {
    handler = nullptr;  // it may refer to the finished test's locals
    ReleaseCapture();
    std::vector<HWND> tops;
    EnumWindows([&](HWND h) {
      tops.push_back(h);
      return TRUE;
    });
    for (HWND h : tops) DestroyWindow(h);
    // The modifiers' releases are queued for whatever has the focus when they are taken:
    // they are drained here with the rest, not left for the next test's windows.
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) InputKey(vk, false);
    MSG m;
    backend->script.clear();
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (UINT_PTR id : threadTimers) KillTimer(nullptr, id);
    InstallBackend(nullptr);
    InstallClock(nullptr);
    current_ = nullptr;
  }

  static UiTest* Current() { return current_; }

  // The procedure of every test window: logs, then runs the test's handler if it set one,
  // else the default.
  virtual LRESULT Handle(HWND h, UINT m, WPARAM w, LPARAM l) {
    log.Add(h, m, w, l);
    if (handler) {
      LRESULT r = 0;
      if (handler(h, m, w, l, &r)) return r;
    }
    return DefWindowProc(h, m, w, l);
  }

  HWND Top(const std::string& name, int x, int y, int w, int h, DWORD style = WS_POPUP, DWORD ex = 0,
           const char* cls = "Logged", HWND owner = nullptr) {
    HWND hwnd = CreateWindowEx(ex, cls, name.c_str(), style, x, y, w, h, owner, 0, nullptr);
    log.Name(hwnd, name);
    return hwnd;
  }
  HWND Child(const std::string& name, HWND parent, int x, int y, int w, int h, DWORD style = WS_VISIBLE,
             DWORD ex = 0, const char* cls = "Logged") {
    HWND hwnd = CreateWindowEx(ex, cls, name.c_str(), WS_CHILD | style, x, y, w, h, parent, 0, nullptr);
    log.Name(hwnd, name);
    return hwnd;
  }

  // Retrieves and dispatches until nothing is waiting (timers due now included).
  int Pump() {
    MSG m;
    int n = 0;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) break;
      TranslateMessage(&m);
      DispatchMessage(&m);
      ++n;
    }
    return n;
  }

  FakeClock* clock = nullptr;
  FakeBackend* backend = nullptr;
  MessageLog log;
  // Returns true when it handled the message (result in *r).
  std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)> handler;
  std::vector<UINT_PTR> threadTimers;

 private:
  void RegisterNamed(const char* name, UINT style) {
    WNDCLASS wc;
    wc.style = style;
    wc.lpfnWndProc = logProc_;
    wc.lpszClassName = name;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(5 + 1));  // COLOR_WINDOW + 1
    wc.cbWndExtra = 16;
    RegisterClass(&wc);
  }

  static inline WNDPROC logProc_{};
  static inline UiTest* current_ = nullptr;
};

inline POINT Pt(int x, int y) { return POINT{x, y}; }

}  // namespace uitest
