// A speed button that keeps firing its click while held: first after InitialDelay, then
// every Delay milliseconds. It can also draw itself as a scroll arrow.
#pragma once

#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/timer_component.h"
#include "widgets/common_types.h"

namespace widgets {

class TRzRapidFireButton : public TSpeedButton {
 public:
  explicit TRzRapidFireButton(TComponent* owner);
  ~TRzRapidFireButton() override;

  Word GetInitialDelay() const { return initialDelay_; }
  void SetInitialDelay(Word v) { initialDelay_ = v; }
  Word GetDelay() const { return delay_; }
  void SetDelay(Word v) { delay_ = v; }
  bool GetRepeatClicks() const { return repeat_; }
  void SetRepeatClicks(bool v) { repeat_ = v; }
  bool GetShowFocusRect() const { return focusRect_; }
  void SetShowFocusRect(bool v) { focusRect_ = v; }
  // A style other than scsNone replaces the glyph by a generated scroll arrow.
  TRzScrollStyle GetScrollStyle() const { return scrollStyle_; }
  virtual void SetScrollStyle(TRzScrollStyle v);

 protected:
  void Paint() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;

 private:
  void TimerExpired(TObject*);

  TTimer* repeatTimer_ = nullptr;  // made on the first press, owned by the button
  Word initialDelay_ = 400;
  Word delay_ = 100;
  bool repeat_ = true;
  bool focusRect_ = false;
  TRzScrollStyle scrollStyle_ = scsNone;
};

}  // namespace widgets
