#include "platform/ui/controls/timer_component.h"

#include "platform/ui/controls/application.h"
#include "platform/ui/window/timers.h"

namespace {
constexpr UINT_PTR kTimerId = 1;
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (window_ != nullptr) {
    if (running_) KillTimer(window_, kTimerId);
    DeallocateHWnd(window_);
  }
}

void TTimer::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  UpdateTimer();
}

void TTimer::SetInterval(Cardinal value) {
  if (interval_ == value) return;
  interval_ = value;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent value) {
  OnTimer = std::move(value);
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

// Each change restarts the interval from now, as a new window timer does.
void TTimer::UpdateTimer() {
  if (running_) {
    KillTimer(window_, kTimerId);
    running_ = false;
  }
  if (ComponentState() & csLoading) return;
  if (interval_ == 0 || !enabled_ || !OnTimer) return;
  if (window_ == nullptr) window_ = AllocateHWnd([this](HWND window, TMessage& m) { WndProc(window, m); });
  if (SetTimer(window_, kTimerId, interval_) == 0) throw EOutOfResources(ctlmsg::SNoTimers);
  running_ = true;
}

void TTimer::WndProc(HWND window, TMessage& m) {
  if (m.Msg != WM_TIMER) {
    m.Result = DefWindowProc(window, m.Msg, m.WParam, m.LParam);
    if (m.Msg == WM_NCDESTROY && window == window_) {  // destroyed by someone else
      window_ = nullptr;
      running_ = false;
    }
    return;
  }
  try {
    Timer();
  } catch (...) {
    if (Application == nullptr) throw;
    Application->HandleException(this);
  }
}

void TTimer::Timer() {
  if (enabled_ && OnTimer) OnTimer(this);
}
