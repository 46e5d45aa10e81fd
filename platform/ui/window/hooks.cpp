#include "platform/ui/window/hooks.h"

#include <algorithm>
#include <memory>
#include <vector>

struct HookObject {
  int kind = 0;
  HOOKPROC proc;
  bool removed = false;  // unhooked; kept in its chain only while a run may still walk it
};

namespace {

// One chain per hook kind, newest first. Entries removed while a chain runs stay (marked)
// until no run is in progress, so CallNextHookEx can still find its place; the shared
// pointers keep a removed hook's procedure alive for the call that is running it.
struct Chain {
  std::vector<std::shared_ptr<HookObject>> hooks;
  int running = 0;  // runs of this chain in progress (hooks may nest through messages)
};

Chain& ChainOf(int kind) {
  static Chain mouse, callWndProc;
  return kind == WH_MOUSE ? mouse : callWndProc;
}

void Purge(Chain& chain) {
  if (chain.running != 0) return;
  std::erase_if(chain.hooks, [](const std::shared_ptr<HookObject>& h) { return h->removed; });
}

// Calls the first live hook at or after position from.
LRESULT CallFrom(Chain& chain, size_t from, int code, WPARAM wParam, LPARAM lParam) {
  for (size_t i = from; i < chain.hooks.size(); ++i) {
    if (chain.hooks[i]->removed) continue;
    const std::shared_ptr<HookObject> hook = chain.hooks[i];  // survives its own unhooking
    const HOOKPROC proc = hook->proc;
    return proc(code, wParam, lParam);
  }
  return 0;
}

struct RunGuard {
  explicit RunGuard(Chain& c) : chain(c) { ++chain.running; }
  ~RunGuard() {
    --chain.running;
    Purge(chain);
  }
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;
  Chain& chain;
};

LRESULT Run(int kind, int code, WPARAM wParam, LPARAM lParam) {
  Chain& chain = ChainOf(kind);
  RunGuard guard(chain);
  return CallFrom(chain, 0, code, wParam, lParam);
}

bool IsMouseMessage(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMOUSEMOVE + 0x0D);
}

}  // namespace

HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HANDLE, DWORD) {
  if ((idHook != WH_MOUSE && idHook != WH_CALLWNDPROC) || !proc) return nullptr;
  auto hook = std::make_shared<HookObject>();
  hook->kind = idHook;
  hook->proc = std::move(proc);
  Chain& chain = ChainOf(idHook);
  chain.hooks.insert(chain.hooks.begin(), hook);
  return hook.get();
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  for (int kind : {WH_MOUSE, WH_CALLWNDPROC}) {
    Chain& chain = ChainOf(kind);
    for (const auto& h : chain.hooks) {
      if (h.get() != hook || h->removed) continue;
      h->removed = true;
      Purge(chain);
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  for (int kind : {WH_MOUSE, WH_CALLWNDPROC}) {
    Chain& chain = ChainOf(kind);
    for (size_t i = 0; i < chain.hooks.size(); ++i) {
      if (chain.hooks[i].get() == hook) return CallFrom(chain, i + 1, code, wParam, lParam);
    }
  }
  return 0;
}

bool RunMouseHooks(const MSG& msg, bool removing) {
  if (ChainOf(WH_MOUSE).hooks.empty() || !IsMouseMessage(msg.message)) return false;
  MOUSEHOOKSTRUCTEX info;
  info.hwnd = msg.hwnd;
  info.pt = msg.pt;
  info.wHitTestCode = static_cast<UINT>(HTCLIENT);
  if (msg.message >= WM_NCMOUSEMOVE && msg.message < WM_MOUSEFIRST) info.wHitTestCode = static_cast<UINT>(msg.wParam);
  if (msg.message == WM_MOUSEWHEEL) {
    // The wheel's position travels in lParam (screen coordinates), its delta in wParam.
    info.pt = POINT{static_cast<short>(LOWORD(static_cast<std::uintptr_t>(msg.lParam))),
                    static_cast<short>(HIWORD(static_cast<std::uintptr_t>(msg.lParam)))};
    info.mouseData = static_cast<DWORD>(HIWORD(msg.wParam)) << 16;
  }
  const LRESULT r = Run(WH_MOUSE, removing ? HC_ACTION : HC_NOREMOVE, msg.message, reinterpret_cast<LPARAM>(&info));
  return removing && r != 0;
}

bool CallWndProcHooked() { return !ChainOf(WH_CALLWNDPROC).hooks.empty(); }

void RunCallWndProcHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!CallWndProcHooked()) return;
  CWPSTRUCT info;
  info.hwnd = hwnd;
  info.message = msg;
  info.wParam = wParam;
  info.lParam = lParam;
  Run(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&info));
}
