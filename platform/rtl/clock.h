// The time source. Everything that decides behaviour by time (tick counts, timers, sleeps,
// retry waits, the current date) asks the installed Clock, so tests can install a fake one
// and run waits of seconds in microseconds, deterministically.
#pragma once

#include <memory>

#include "platform/rtl/types.h"

// A broken-down local time, as the system reports it.
struct SystemTime {
  Word Year = 0;
  Word Month = 0;      // 1..12
  Word DayOfWeek = 0;  // 0 = Sunday
  Word Day = 0;        // 1..31
  Word Hour = 0;
  Word Minute = 0;
  Word Second = 0;
  Word Milliseconds = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, monotonic; wraps at 2^32, as stored tick counts expect.
  virtual Cardinal TickCount() = 0;
  // A monotonic high-resolution counter and its ticks per second.
  virtual Int64 PerformanceCounter() = 0;
  virtual Int64 PerformanceFrequency() = 0;
  // Blocks the calling thread for about ms milliseconds (a fake clock just advances).
  virtual void Sleep(Cardinal ms) = 0;
  // The current local wall-clock time.
  virtual SystemTime LocalTime() = 0;
};

// The clock in use; the system clock unless a test installed another.
Clock& CurrentClock();
// Installs clock (nullptr restores the system clock). Returns the previous one installed by a
// test (nullptr for the system clock). Not for use while other threads read the clock.
std::unique_ptr<Clock> InstallClock(std::unique_ptr<Clock> clock);

// Shorthands for the installed clock.
inline Cardinal GetTickCount() { return CurrentClock().TickCount(); }
inline void Sleep(Cardinal ms) { CurrentClock().Sleep(ms); }
