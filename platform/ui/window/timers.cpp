#include "platform/ui/window/timers.h"

#include <algorithm>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/window/window_internal.h"

using namespace ui_detail;

namespace {

struct Timer {
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  UINT elapse = 0;
  DWORD start = 0;     // tick when the current interval began
  TIMERPROC proc;      // empty: WM_TIMER goes to the window procedure
  LPARAM key = 0;      // nonzero when proc is set: travels in WM_TIMER's lParam
};

struct InternalTimer {
  UINT_PTR id = 0;
  UINT elapse = 0;
  DWORD start = 0;
  std::function<void()> fn;
};

struct TimerTable {
  std::vector<Timer> timers;              // in creation order: the first due one fires first
  std::vector<InternalTimer> internal;
  UINT_PTR nextThreadId = 1;
  UINT_PTR nextInternalId = 1;
  LPARAM nextKey = 1;
};

TimerTable& T() {
  static TimerTable table;
  return table;
}

// Time left before a timer started at start with interval elapse is due (0 when due).
// Unsigned differences keep this right across the tick count's wrap.
DWORD TimeLeft(DWORD start, UINT elapse, DWORD now) {
  const DWORD passed = now - start;
  return passed >= elapse ? 0 : elapse - passed;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  auto& t = T();
  if (hwnd != nullptr && Live(hwnd) == nullptr) return 0;
  elapse = std::clamp(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  const DWORD now = GetTickCount();
  if (hwnd == nullptr) {
    auto existing = std::find_if(t.timers.begin(), t.timers.end(),
                                 [&](const Timer& x) { return x.hwnd == nullptr && x.id == id && id != 0; });
    if (existing == t.timers.end()) id = t.nextThreadId++;
  }
  for (Timer& x : t.timers) {
    if (x.hwnd == hwnd && x.id == id) {
      x.elapse = elapse;
      x.start = now;
      x.proc = std::move(proc);
      x.key = x.proc ? t.nextKey++ : 0;
      return id;
    }
  }
  Timer x;
  x.hwnd = hwnd;
  x.id = id;
  x.elapse = elapse;
  x.start = now;
  x.proc = std::move(proc);
  x.key = x.proc ? t.nextKey++ : 0;
  t.timers.push_back(std::move(x));
  // A window's timer id of 0 is valid; report it as success all the same.
  return id != 0 ? id : 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  auto& v = T().timers;
  auto it = std::find_if(v.begin(), v.end(), [&](const Timer& x) { return x.hwnd == hwnd && x.id == id; });
  if (it == v.end()) return 0;
  v.erase(it);
  return 1;
}

namespace ui_detail {

bool TakeDueTimer(HWND filter, MSG* msg, bool remove) {
  auto& t = T();
  const DWORD now = GetTickCount();
  const HWND threadOnly = reinterpret_cast<HWND>(-1);
  for (Timer& x : t.timers) {
    if (filter == threadOnly ? x.hwnd != nullptr : (filter != nullptr && x.hwnd != filter)) continue;
    if (TimeLeft(x.start, x.elapse, now) != 0) continue;
    *msg = MSG{};
    msg->hwnd = x.hwnd;
    msg->message = WM_TIMER;
    msg->wParam = x.id;
    msg->lParam = x.key;
    msg->time = now;
    msg->pt = Ui().cursorPos;
    if (remove) x.start = now;
    return true;
  }
  return false;
}

int MillisUntilNextTimer() {
  auto& t = T();
  const DWORD now = GetTickCount();
  long best = -1;
  for (const Timer& x : t.timers) {
    const long r = static_cast<long>(TimeLeft(x.start, x.elapse, now));
    if (best < 0 || r < best) best = r;
  }
  for (const InternalTimer& x : t.internal) {
    const long r = static_cast<long>(TimeLeft(x.start, x.elapse, now));
    if (best < 0 || r < best) best = r;
  }
  return static_cast<int>(best);
}

void KillWindowTimers(HWND hwnd) {
  auto& v = T().timers;
  v.erase(std::remove_if(v.begin(), v.end(), [hwnd](const Timer& x) { return x.hwnd == hwnd; }), v.end());
}

bool DispatchTimerProc(const MSG& msg) {
  auto& v = T().timers;
  auto it = std::find_if(v.begin(), v.end(), [&](const Timer& x) { return x.key != 0 && x.key == msg.lParam; });
  if (it == v.end() || it->hwnd != msg.hwnd) return false;
  TIMERPROC proc = it->proc;  // the procedure may kill its own timer
  proc(msg.hwnd, WM_TIMER, msg.wParam, msg.time);
  return true;
}

UINT_PTR SetInternalTimer(UINT elapse, std::function<void()> fn) {
  auto& t = T();
  InternalTimer x;
  x.id = t.nextInternalId++;
  x.elapse = std::max<UINT>(elapse, 1);
  x.start = GetTickCount();
  x.fn = std::move(fn);
  t.internal.push_back(std::move(x));
  return t.internal.back().id;
}

void KillInternalTimer(UINT_PTR id) {
  auto& v = T().internal;
  v.erase(std::remove_if(v.begin(), v.end(), [id](const InternalTimer& x) { return x.id == id; }), v.end());
}

void RunDueInternalTimers() {
  auto& t = T();
  const DWORD now = GetTickCount();
  std::vector<UINT_PTR> due;
  for (InternalTimer& x : t.internal) {
    if (TimeLeft(x.start, x.elapse, now) == 0) {
      x.start = now;
      due.push_back(x.id);
    }
  }
  for (UINT_PTR id : due) {
    auto it = std::find_if(t.internal.begin(), t.internal.end(), [id](const InternalTimer& x) { return x.id == id; });
    if (it == t.internal.end()) continue;  // killed by an earlier one
    std::function<void()> fn = it->fn;
    fn();
  }
}

}  // namespace ui_detail
