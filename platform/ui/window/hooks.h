// Hooks: procedures of the GUI thread that see messages on their way, before the windows
// they are meant for.
//
//   WH_MOUSE        each mouse message the queue hands out (GetMessage, PeekMessage).
//                   code HC_ACTION: the message is being removed, and a non-zero answer
//                   discards it (no window sees it, the caller gets the next message);
//                   code HC_NOREMOVE: a peek that leaves it queued, the answer is ignored.
//                   wParam: the message number; lParam: a MOUSEHOOKSTRUCTEX* (mouseData
//                   holds the wheel delta in its high word).
//   WH_CALLWNDPROC  each message about to reach a window procedure: sent and dispatched
//                   messages, and the messages the class library hands a control directly
//                   (Perform). wParam: 0; lParam: a CWPSTRUCT*. The answer is ignored; a
//                   hook only watches.
//
// The newest hook runs first and passes the message on with CallNextHookEx. A hook may be
// removed at any time, also from inside its own call: the call in progress finishes on
// its own copy of the procedure, and the hook is never called again.
#pragma once

#include <functional>

#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"

constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_MOUSE = 7;

constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;

struct MOUSEHOOKSTRUCT {
  POINT pt;                 // the mouse position, screen coordinates
  HWND hwnd = nullptr;      // the window the message is for
  UINT wHitTestCode = 0;    // HTCLIENT, or the hit-test code of a non-client message
  ULONG_PTR dwExtraInfo = 0;
};
struct MOUSEHOOKSTRUCTEX : MOUSEHOOKSTRUCT {
  DWORD mouseData = 0;      // WM_MOUSEWHEEL: the wheel delta in the high word
};

struct CWPSTRUCT {
  LPARAM lParam = 0;
  WPARAM wParam = 0;
  UINT message = 0;
  HWND hwnd = nullptr;      // nullptr for a control without a window
};

struct HookObject;
using HHOOK = HookObject*;
using HOOKPROC = std::function<LRESULT(int code, WPARAM wParam, LPARAM lParam)>;

// Installs proc at the head of the chain of idHook (WH_MOUSE or WH_CALLWNDPROC) of the GUI
// thread (module and threadId are accepted for the classic call's sake). nullptr for
// another kind or an empty proc.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HANDLE module, DWORD threadId);
// Removes the hook; FALSE when it is not installed (any more).
BOOL UnhookWindowsHookEx(HHOOK hook);
// Calls the next hook after hook in its chain (its answer), or answers 0 at the end of the
// chain. REQUIRES: called from inside a hook procedure of the same chain.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

// ---- Run by the layer ----
// Runs the mouse hooks for msg (a mouse message leaving the queue). True when a hook
// discarded it (only when removing).
bool RunMouseHooks(const MSG& msg, bool removing);
// True while some WH_CALLWNDPROC hook is installed (the message paths ask before building
// the record).
bool CallWndProcHooked();
void RunCallWndProcHooks(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
