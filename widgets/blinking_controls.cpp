#include "widgets/blinking_controls.h"

#include <algorithm>

namespace widgets {

namespace {
std::unique_ptr<TRzBlinkingControlsList>& Shared() {
  static std::unique_ptr<TRzBlinkingControlsList> list;
  return list;
}
}  // namespace

TRzBlinkingControlsList::TRzBlinkingControlsList() : timer_(std::make_unique<TTimer>(nullptr)) {
  timer_->SetInterval(offInterval_);
  timer_->SetOnTimer([this](TObject* sender) { TimerTick(sender); });
  timer_->SetEnabled(true);
}

TRzBlinkingControlsList::~TRzBlinkingControlsList() = default;

void TRzBlinkingControlsList::AddBlinkingControl(TControl* control) { controls_.push_back(control); }

void TRzBlinkingControlsList::RemoveBlinkingControl(TControl* control) {
  auto it = std::find(controls_.begin(), controls_.end(), control);
  if (it != controls_.end()) controls_.erase(it);
}

void TRzBlinkingControlsList::TimerTick(TObject*) {
  if (blinkState_ == 0) {
    blinkState_ = 1;
    timer_->SetInterval(onInterval_);
  } else {
    blinkState_ = 0;
    timer_->SetInterval(offInterval_);
  }
  const std::vector<TControl*> controls = controls_;
  for (TControl* c : controls) {
    if (c->Perform(CM_BLINKQUERY, 0, 0) == 1) c->Perform(CM_BLINKSTATE, blinkState_, 0);
  }
}

TRzBlinkingControlsList* BlinkingControls() { return Shared().get(); }

void JoinBlinkingControls(TControl* control) {
  if (!Shared()) Shared() = std::make_unique<TRzBlinkingControlsList>();
  Shared()->AddBlinkingControl(control);
}

void LeaveBlinkingControls(TControl* control) {
  if (!Shared()) return;
  Shared()->RemoveBlinkingControl(control);
  ReleaseBlinkingControlsIfEmpty();
}

void ReleaseBlinkingControlsIfEmpty() {
  if (Shared() && Shared()->ControlCount() == 0) Shared().reset();
}

}  // namespace widgets
