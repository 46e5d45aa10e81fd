// One list and one timer shared by every control that can blink (labels and status panes),
// so that all blinking controls on screen change colour in step. The first such control
// created makes the list; the last one destroyed frees it.
#pragma once

#include <memory>
#include <vector>

#include "platform/ui/base/messages.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/timer_component.h"

namespace widgets {

// Asks a control whether it blinks now (answer 1 in the result).
constexpr UINT CM_BLINKQUERY = CM_BASE + 1000;
// wParam: 1 shows the blink colour, 0 the normal colour.
constexpr UINT CM_BLINKSTATE = CM_BASE + 1001;

class TRzBlinkingControlsList : public TObject {
 public:
  // Blink state 1, both intervals 500 ms, the timer running at the off interval.
  TRzBlinkingControlsList();
  ~TRzBlinkingControlsList() override;

  void AddBlinkingControl(TControl* control);
  void RemoveBlinkingControl(TControl* control);
  virtual Integer ControlCount() const { return static_cast<Integer>(controls_.size()); }

  Word GetOnInterval() const { return onInterval_; }
  void SetOnInterval(Word value) { onInterval_ = value; }
  Word GetOffInterval() const { return offInterval_; }
  void SetOffInterval(Word value) { offInterval_ = value; }
  Byte GetBlinkState() const { return blinkState_; }

  // Flips the state, takes the interval of the new state, and tells every blinking control.
  void TimerTick(TObject* sender);

 private:
  Byte blinkState_ = 1;                 // 1: blink colour showing
  std::vector<TControl*> controls_;     // every label and pane, blinking or not; not owned
  std::unique_ptr<TTimer> timer_;
  Word offInterval_ = 500;
  Word onInterval_ = 500;
};

// The shared list, or nullptr.
TRzBlinkingControlsList* BlinkingControls();
// Makes the shared list when there is none and adds control to it.
void JoinBlinkingControls(TControl* control);
// Removes control and frees the list when it is empty.
void LeaveBlinkingControls(TControl* control);
void ReleaseBlinkingControlsIfEmpty();

}  // namespace widgets
