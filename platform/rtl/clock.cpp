#include "platform/rtl/clock.h"

#include <ctime>
#include <thread>  // brings the clocks; <chrono> itself cannot be compiled to GBK

namespace {

class SystemClock final : public Clock {
 public:
  Cardinal TickCount() override {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<Cardinal>(ms.count());
  }
  Int64 PerformanceCounter() override {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  Int64 PerformanceFrequency() override { return 1'000'000'000; }
  void Sleep(Cardinal ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
  SystemTime LocalTime() override {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    SystemTime st;
    st.Year = static_cast<Word>(tm.tm_year + 1900);
    st.Month = static_cast<Word>(tm.tm_mon + 1);
    st.DayOfWeek = static_cast<Word>(tm.tm_wday);
    st.Day = static_cast<Word>(tm.tm_mday);
    st.Hour = static_cast<Word>(tm.tm_hour);
    st.Minute = static_cast<Word>(tm.tm_min);
    st.Second = static_cast<Word>(tm.tm_sec < 60 ? tm.tm_sec : 59);
    st.Milliseconds = static_cast<Word>(ms);
    return st;
  }
};

SystemClock systemClock;
std::unique_ptr<Clock> installed;  // a test's clock, or null

}  // namespace

Clock& CurrentClock() { return installed ? *installed : static_cast<Clock&>(systemClock); }

std::unique_ptr<Clock> InstallClock(std::unique_ptr<Clock> clock) {
  std::unique_ptr<Clock> previous = std::move(installed);
  installed = std::move(clock);
  return previous;
}
