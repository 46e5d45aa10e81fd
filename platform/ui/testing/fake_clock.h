// The clock of the window layer's tests: time stands still until a test, a sleep or a
// waiting message loop moves it, so timers, auto-repeat and double-click timing run in
// microseconds and the same way every time.
#pragma once

#include "platform/rtl/clock.h"

namespace uitest {

class FakeClock final : public Clock {
 public:
  Cardinal TickCount() override { return now; }
  Int64 PerformanceCounter() override { return static_cast<Int64>(now) * 1000; }
  Int64 PerformanceFrequency() override { return 1000000; }
  void Sleep(Cardinal ms) override { now += ms; }
  SystemTime LocalTime() override { return localTime; }

  Cardinal now = 1000000;  // milliseconds since start-up
  SystemTime localTime{};  // what LocalTime answers
};

}  // namespace uitest
