#include "platform/ui/window/message_loop.h"

#include <algorithm>

#include "platform/rtl/clock.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/hooks.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/timers.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

namespace {

const HWND kThreadOnly = reinterpret_cast<HWND>(-1);

struct SendDepthGuard {
  SendDepthGuard() { ++Ui().sendDepth; }
  ~SendDepthGuard() { --Ui().sendDepth; }
  SendDepthGuard(const SendDepthGuard&) = delete;
  SendDepthGuard& operator=(const SendDepthGuard&) = delete;
};

bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi) {
  if (filter == kThreadOnly) {
    if (m.hwnd != nullptr) return false;
  } else if (filter != nullptr && m.hwnd != filter) {
    return false;
  }
  if (lo == 0 && hi == 0) return true;
  return m.message >= lo && m.message <= hi;
}

bool InRange(UINT msg, UINT lo, UINT hi) { return (lo == 0 && hi == 0) || (msg >= lo && msg <= hi); }

// Takes (or copies) the first matching message of queue. The caller holds the mutex.
bool TakeFrom(std::deque<MSG>& queue, MSG* out, HWND filter, UINT lo, UINT hi, bool remove) {
  for (auto it = queue.begin(); it != queue.end(); ++it) {
    if (!Matches(*it, filter, lo, hi)) continue;
    *out = *it;
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

// Input for the focus takes its window now; with no window that takes keys (a modal
// window's disabled owner has the focus, or nothing has it) it goes nowhere.
bool Resolve(QueuedInput& in) {
  if (!in.toFocus) return true;
  bool noFocus = false;
  in.msg.hwnd = KeyTarget(&noFocus);
  if (in.msg.hwnd == nullptr) return false;
  if (in.sysKey || noFocus) {
    if (in.msg.message == WM_KEYDOWN) in.msg.message = WM_SYSKEYDOWN;
    if (in.msg.message == WM_KEYUP) in.msg.message = WM_SYSKEYUP;
  }
  return true;
}

bool TakeInput(std::deque<QueuedInput>& queue, QueuedInput* out, HWND filter, UINT lo, UINT hi, bool remove) {
  for (auto it = queue.begin(); it != queue.end();) {
    QueuedInput in = *it;
    if (!Resolve(in)) {
      it = remove ? queue.erase(it) : it + 1;
      continue;
    }
    if (!Matches(in.msg, filter, lo, hi)) {
      ++it;
      continue;
    }
    *out = in;
    if (remove) queue.erase(it);
    return true;
  }
  return false;
}

void NoteRetrieved(const MSG& m) {
  auto& s = Ui();
  s.messageTime = m.time;
  s.messagePos = m.pt;
}

POINT CursorNow() {
  POINT p;
  GetCursorPos(&p);
  return p;
}

// One pass over every source of messages, in retrieval order.
bool FindMessage(MSG* msg, HWND filter, UINT lo, UINT hi, bool remove) {
  auto& s = Ui();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    // Windows destroyed meanwhile had their messages removed; none can be stale here.
    if (TakeFrom(s.posted, msg, filter, lo, hi, remove)) return true;
    QueuedInput in;
    if (TakeInput(s.input, &in, filter, lo, hi, remove)) {
      *msg = in.msg;
      if (remove) NoteRetrievedInput(in);
      return true;
    }
    if (s.quitPending && (filter == nullptr || filter == kThreadOnly) && InRange(WM_QUIT, lo, hi)) {
      *msg = MSG{};
      msg->message = WM_QUIT;
      msg->wParam = static_cast<WPARAM>(s.quitCode);
      msg->time = GetTickCount();
      msg->pt = s.cursorPos;
      if (remove) s.quitPending = false;
      return true;
    }
  }
  if (filter != kThreadOnly && InRange(WM_PAINT, lo, hi)) {
    if (HWND h = FindWindowToPaint(filter)) {
      *msg = MSG{};
      msg->hwnd = h;
      msg->message = WM_PAINT;
      msg->time = GetTickCount();
      msg->pt = CursorNow();
      return true;
    }
  }
  RunDueInternalTimers();
  if (InRange(WM_TIMER, lo, hi) && TakeDueTimer(filter == kThreadOnly ? kThreadOnly : filter, msg, remove)) {
    return true;
  }
  return false;
}

bool PeekOnce(MSG* msg, HWND filter, UINT lo, UINT hi, bool remove) {
  for (;;) {
    if (!FindMessage(msg, filter, lo, hi, remove)) return false;
    // A mouse hook may discard the message; the caller then gets the next one.
    if (RunMouseHooks(*msg, remove)) continue;
    if (remove) NoteRetrieved(*msg);
    return true;
  }
}

}  // namespace

LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WindowObject* w = Live(hwnd);
  if (w == nullptr) return 0;
  // The entry stays allocated while any send is in progress (freed procedures and
  // destroyed windows are released only when no message is being handled).
  ProcEntry* entry = w->procEntry.get();
  if (entry == nullptr || entry->freed || !entry->fn) return 0;
  SendDepthGuard guard;
  if (CallWndProcHooked()) RunCallWndProcHooks(hwnd, msg, wParam, lParam);
  return entry->fn(hwnd, msg, wParam, lParam);
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto& s = Ui();
  MSG m;
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = GetTickCount();
  // The cursor position belongs to the GUI thread; other threads' messages carry none.
  if (IsGuiThread()) m.pt = s.cursorPos;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (hwnd != nullptr && s.live.count(hwnd) == 0) return 0;
    s.posted.push_back(m);
  }
  CurrentBackend().Wake();
  return 1;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeFlags) {
  NoteGuiThread();
  CollectZombies();
  if (msg == nullptr) return 0;
  if (PeekOnce(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0)) return 1;
  // Native events may be waiting: take them in and look once more. What was painted
  // reaches the screen first, so a loop that only peeks (a task processing its messages)
  // shows its windows as they change.
  FlushWindowUpdates();
  CurrentBackend().ProcessEvents(0);
  return PeekOnce(msg, hwnd, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? 1 : 0;
}

BOOL MessageWaiting(HWND hwnd, UINT message, WPARAM wParam) {
  NoteGuiThread();
  auto waiting = [&] {
    auto& s = Ui();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (const MSG& m : s.posted)
      if (Matches(m, hwnd, message, message) && m.wParam == wParam) return true;
    for (const QueuedInput& queued : s.input) {
      QueuedInput in = queued;
      if (Resolve(in) && Matches(in.msg, hwnd, message, message) && in.msg.wParam == wParam) return true;
    }
    return false;
  };
  if (waiting()) return 1;
  FlushWindowUpdates();
  CurrentBackend().ProcessEvents(0);
  return waiting() ? 1 : 0;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax) {
  NoteGuiThread();
  if (msg == nullptr) return -1;
  if (hwnd != nullptr && hwnd != kThreadOnly && Live(hwnd) == nullptr) return -1;
  for (;;) {
    CollectZombies();
    if (PeekOnce(msg, hwnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? 0 : 1;
    // The window waited for may go away meanwhile; waiting on would never end.
    if (hwnd != nullptr && hwnd != kThreadOnly && Live(hwnd) == nullptr) return -1;
    FlushWindowUpdates();
    CurrentBackend().ProcessEvents(MillisUntilNextTimer());
  }
}

LRESULT DispatchMessage(const MSG* msg) {
  if (msg == nullptr || msg->hwnd == nullptr) {
    if (msg != nullptr && msg->message == WM_TIMER) DispatchTimerProc(*msg);
    return 0;
  }
  if (msg->message == WM_TIMER && msg->lParam != 0 && DispatchTimerProc(*msg)) return 0;
  return SendMessage(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

namespace {

// The character a key types on the US layout, or 0.
int CharOfKey(UINT vk, bool shift, bool caps, bool ctrl) {
  if (vk >= 'A' && vk <= 'Z') {
    if (ctrl) return static_cast<int>(vk - 'A' + 1);
    const bool upper = shift != caps;
    return static_cast<int>(upper ? vk : vk - 'A' + 'a');
  }
  if (ctrl) {
    switch (vk) {
      case VK_OEM_4: return 27;
      case VK_OEM_5: return 28;
      case VK_OEM_6: return 29;
      case VK_RETURN: return 10;
      case VK_BACK: return 127;
      default: break;
    }
    if (vk != VK_ESCAPE && vk != VK_TAB && vk != VK_SPACE && vk != VK_CANCEL) return 0;
  }
  switch (vk) {
    case VK_RETURN: return 13;
    case VK_TAB: return 9;
    case VK_ESCAPE: return 27;
    case VK_BACK: return 8;
    case VK_SPACE: return ' ';
    case VK_CANCEL: return 3;
    default: break;
  }
  if (vk >= '0' && vk <= '9') {
    static const char shifted[] = ")!@#$%^&*(";
    return shift ? shifted[vk - '0'] : static_cast<int>(vk);
  }
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return static_cast<int>('0' + (vk - VK_NUMPAD0));
  switch (vk) {
    case VK_MULTIPLY: return '*';
    case VK_ADD: return '+';
    case VK_SUBTRACT: return '-';
    case VK_DECIMAL: return '.';
    case VK_DIVIDE: return '/';
    case VK_OEM_1: return shift ? ':' : ';';
    case VK_OEM_PLUS: return shift ? '+' : '=';
    case VK_OEM_COMMA: return shift ? '<' : ',';
    case VK_OEM_MINUS: return shift ? '_' : '-';
    case VK_OEM_PERIOD: return shift ? '>' : '.';
    case VK_OEM_2: return shift ? '?' : '/';
    case VK_OEM_3: return shift ? '~' : '`';
    case VK_OEM_4: return shift ? '{' : '[';
    case VK_OEM_5: return shift ? '|' : '\\';
    case VK_OEM_6: return shift ? '}' : ']';
    case VK_OEM_7: return shift ? '"' : '\'';
    default: return 0;
  }
}

}  // namespace

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return 0;
  const UINT vk = static_cast<UINT>(msg->wParam);
  if (vk == VK_PROCESSKEY) return 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool alt = GetKeyState(VK_MENU) < 0;
  const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
  // Ctrl+Alt is AltGr on many layouts; the US layout types nothing with it.
  if (ctrl && alt) return 0;
  const int ch = CharOfKey(vk, shift, caps, ctrl);
  if (ch == 0) return 0;
  const UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  PostMessage(msg->hwnd, charMsg, static_cast<WPARAM>(ch), msg->lParam);
  return 1;
}

void PostQuitMessage(int exitCode) {
  auto& s = Ui();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    s.quitPending = true;
    s.quitCode = exitCode;
  }
  CurrentBackend().Wake();
}

BOOL WaitMessage() {
  NoteGuiThread();
  auto& s = Ui();
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.posted.empty() || !s.input.empty() || s.quitPending) return 1;
  }
  if (FindWindowToPaint(nullptr) != nullptr) return 1;
  if (MillisUntilNextTimer() == 0) return 1;
  FlushWindowUpdates();
  CurrentBackend().ProcessEvents(MillisUntilNextTimer());
  return 1;
}

LONG GetMessageTime() { return static_cast<LONG>(Ui().messageTime); }

DWORD GetMessagePos() {
  const POINT p = Ui().messagePos;
  return static_cast<DWORD>(MAKELONG(static_cast<WORD>(p.x), static_cast<WORD>(p.y)));
}

DWORD GetQueueStatus(UINT flags) {
  auto& s = Ui();
  UINT bits = 0;
  {
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.posted.empty()) bits |= QS_POSTMESSAGE;
    for (const QueuedInput& in : s.input) {
      const MSG& m = in.msg;
      if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
        bits |= QS_MOUSEMOVE;
      } else if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
                 (m.message >= WM_NCLBUTTONDOWN && m.message <= WM_NCMBUTTONDBLCLK)) {
        bits |= QS_MOUSEBUTTON;
      } else {
        bits |= QS_KEY;
      }
    }
  }
  if (FindWindowToPaint(nullptr) != nullptr) bits |= QS_PAINT;
  if (MillisUntilNextTimer() == 0) bits |= QS_TIMER;
  return bits & flags;
}

bool IsGuiThread() {
  auto& s = Ui();
  return !s.guiThreadSet || s.guiThread == std::this_thread::get_id();
}
