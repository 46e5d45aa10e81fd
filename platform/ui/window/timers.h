// Timers. Time comes from the installed clock (platform/rtl/clock.h), so a test with a fake
// clock fires them by advancing it. WM_TIMER is not queued: GetMessage/PeekMessage make one
// for a due timer when nothing else is waiting, and retrieving it (with removal) restarts the
// interval; expirations missed meanwhile are not accumulated.
#pragma once

#include <functional>

#include "platform/ui/base/wintypes.h"

// Called instead of the window procedure for WM_TIMER: (hwnd, WM_TIMER, id, tick count).
using TIMERPROC = std::function<void(HWND, UINT, UINT_PTR, DWORD)>;

constexpr UINT USER_TIMER_MINIMUM = 10;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Starts or restarts timer id of hwnd with the interval elapse (ms, raised to at least
// USER_TIMER_MINIMUM). With hwnd nullptr a new id is chosen and returned (the id argument
// is ignored unless it names an existing thread timer). Returns the id, or 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc = {});
// Stops the timer; FALSE when there was none. A WM_TIMER not yet retrieved is not made.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
