// Hidden message-only windows for objects without a control (timers, notifications).
#include "platform/ui/controls/controls.h"

#include <map>


namespace {
std::map<HWND, WNDPROC>& UtilWindows() {
  static std::map<HWND, WNDPROC> windows;
  return windows;
}
}  // namespace

HWND AllocateHWnd(std::function<void(HWND, TMessage&)> method) {
  static bool registered = false;
  constexpr const char* kClass = "TPUtilWindow";
  if (!registered) {
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProcHandle();
    wc.lpszClassName = kClass;
    RegisterClass(&wc);
    registered = true;
  }
  HWND window = CreateWindowEx(0, kClass, "", WS_POPUP, 0, 0, 0, 0, HWND_MESSAGE, 0, nullptr);
  if (window == nullptr) throw EOSError(ctlmsg::SWindowCreate, 0);
  WNDPROC proc = MakeWindowProc([method = std::move(method)](HWND hwnd, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    TMessage m{msg, w, l, 0};
    method(hwnd, m);
    // A window destroyed by someone else leaves the table (its handle may be reused).
    if (msg == WM_NCDESTROY) UtilWindows().erase(hwnd);
    return m.Result;
  });
  SetWindowLongPtr(window, GWLP_WNDPROC, static_cast<LONG_PTR>(proc));
  UtilWindows()[window] = proc;
  return window;
}

void DeallocateHWnd(HWND window) {
  auto& windows = UtilWindows();
  auto it = windows.find(window);
  if (it == windows.end()) return;
  const WNDPROC proc = it->second;
  windows.erase(it);
  DestroyWindow(window);
  FreeWindowProc(proc);
}
