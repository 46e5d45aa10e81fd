// TTimer: calls OnTimer every Interval milliseconds while Enabled, through a window timer
// of a hidden window, so ticks arrive as messages of the GUI thread (and, with a fake
// clock, when the test advances it).
#pragma once

#include "platform/ui/controls/controls.h"

class TTimer : public TComponent {
 public:
  // Enabled, Interval 1000, no OnTimer (so no timer runs yet).
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool value);
  Cardinal GetInterval() const { return interval_; }
  // 0 stops the timer.
  void SetInterval(Cardinal value);
  // Setting the handler starts the timer when Enabled and Interval allow.
  void SetOnTimer(TNotifyEvent value);
  const TNotifyEvent& GetOnTimer() const { return OnTimer; }

  // The tick: OnTimer (an exception goes to Application->HandleException).
  virtual void Timer();
  void Loaded() override;

  // The handler as a public event, for layouts; call UpdateTimer after assigning it
  // directly (SetOnTimer does).
  TNotifyEvent OnTimer;
  // Starts or stops the window timer to match Enabled, Interval and OnTimer. Raises
  // EOutOfResources "Not enough timers available" when no timer can be made.
  void UpdateTimer();

 private:
  void WndProc(HWND window, TMessage& m);

  bool enabled_ = true;
  Cardinal interval_ = 1000;
  HWND window_ = nullptr;      // the hidden window the timer belongs to
  bool running_ = false;       // a window timer is set
};

class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};
