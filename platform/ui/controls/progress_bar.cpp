#include "platform/ui/controls/progress_bar.h"

#include <algorithm>

#include "platform/classes/class_registry.h"
#include "platform/ui/window/message_loop.h"

// ---- TProgressBar -----------------------------------------------------------------------

TProgressBar::TProgressBar(TComponent* owner) : TWinControl(owner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  RegisterProgressWindowClass();
  CreateSubClass(params, "msctls_progress32");
  if (smooth_) params.Style |= PBS_SMOOTH;
  if (orientation_ == pbVertical) params.Style |= PBS_VERTICAL;
}

void TProgressBar::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessage(GetHandle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SendMessage(GetHandle(), PBM_SETSTEP, static_cast<WPARAM>(step_), 0);
  SendMessage(GetHandle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

Integer TProgressBar::GetPosition() const {
  auto* self = const_cast<TProgressBar*>(this);
  if (self->HandleAllocated()) position_ = static_cast<Integer>(SendMessage(self->GetHandle(), PBM_GETPOS, 0, 0));
  return position_;
}

void TProgressBar::SetPosition(Integer value) {
  position_ = std::clamp(value, min_, std::max(min_, max_));
  if (HandleAllocated()) SendMessage(GetHandle(), PBM_SETPOS, static_cast<WPARAM>(position_), 0);
}

void TProgressBar::SetMin(Integer value) {
  if (value == min_) return;
  min_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SetPosition(GetPosition());
}

void TProgressBar::SetMax(Integer value) {
  if (value == max_) return;
  max_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), PBM_SETRANGE32, static_cast<WPARAM>(min_), static_cast<LPARAM>(max_));
  SetPosition(GetPosition());
}

void TProgressBar::SetStep(Integer value) {
  step_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), PBM_SETSTEP, static_cast<WPARAM>(value), 0);
}

void TProgressBar::SetSmooth(bool value) {
  if (smooth_ == value) return;
  smooth_ = value;
  GetPosition();
  RecreateWnd();
}

void TProgressBar::SetOrientation(TProgressBarOrientation value) {
  if (orientation_ == value) return;
  orientation_ = value;
  GetPosition();
  if (!(ComponentState() & csLoading)) SetBounds(GetLeft(), GetTop(), GetHeight(), GetWidth());
  RecreateWnd();
}

void TProgressBar::StepIt() {
  if (HandleAllocated()) {
    SendMessage(GetHandle(), PBM_STEPIT, 0, 0);
    GetPosition();
    return;
  }
  Integer next = position_ + step_;
  const Integer span = max_ - min_;
  if (span > 0 && next > max_) next = min_ + (next - max_) % span;
  position_ = std::clamp(next, min_, std::max(min_, max_));
}

void TProgressBar::StepBy(Integer delta) {
  if (HandleAllocated()) {
    SendMessage(GetHandle(), PBM_DELTAPOS, static_cast<WPARAM>(delta), 0);
    GetPosition();
    return;
  }
  SetPosition(position_ + delta);
}

void RegisterProgressClasses() {
  RegisterUiClasses();
  if (ClassInfoOfType(typeid(TProgressBar)) != nullptr) return;
  static const TEnumInfo orientations = TEnumInfo::Sequential({"pbHorizontal", "pbVertical"});
  RegisterClass<TProgressBar>("TProgressBar")
      .Property("Min", &TProgressBar::GetMin, &TProgressBar::SetMin, 0)
      .Property("Max", &TProgressBar::GetMax, &TProgressBar::SetMax, 100)
      .Enum("Orientation", &TProgressBar::GetOrientation, &TProgressBar::SetOrientation, orientations, pbHorizontal)
      .Property("Position", &TProgressBar::GetPosition, &TProgressBar::SetPosition, 0)
      .Property("Smooth", &TProgressBar::GetSmooth, &TProgressBar::SetSmooth, false)
      .Property("Step", &TProgressBar::GetStep, &TProgressBar::SetStep, 10);
}
