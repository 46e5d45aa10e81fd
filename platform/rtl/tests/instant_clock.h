// A clock for tests whose pauses take no time: lock waits and retries run at once and
// count the milliseconds they would have slept.
#pragma once

#include "platform/rtl/clock.h"

class TInstantClock final : public Clock {
 public:
  Cardinal TickCount() override { return static_cast<Cardinal>(now); }
  Int64 PerformanceCounter() override { return now; }
  Int64 PerformanceFrequency() override { return 1000; }
  void Sleep(Cardinal ms) override { now += ms; }
  SystemTime LocalTime() override { return {}; }
  Int64 now = 0;  // milliseconds slept
};
