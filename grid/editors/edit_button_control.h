// TEditButtonControlEh: the small speed button that shows one edit button and handles its
// mouse: which half of an up-down button is pressed, OnDown with auto-repeat (first after
// 400 ms, then every 100 ms), and a click only when released over the pressed part.
// TSpeedButtonEh is the same control as layouts name it.
#pragma once

#include "grid/editors/button_faces.h"
#include "grid/editors/edit_button.h"
#include "platform/ui/controls/buttons.h"

class TTimer;

// The face an edit button of this style shows (a drop-down arrow for styles without one of
// their own).
TButtonFaceKindEh ButtonFaceKindOf(TEditButtonStyleEh style);

inline constexpr Cardinal kEditButtonRepeatDelay = 400;
inline constexpr Cardinal kEditButtonRepeatPause = 100;

class TEditButtonControlEh : public TSpeedButton {
 public:
  explicit TEditButtonControlEh(TComponent* owner);

  // Drawn hot while set (without themes).
  bool GetActive() const { return active_; }
  void SetActive(bool value);
  // Held down: grouped (group 1), down, cannot be released by a click.
  bool GetHeldDown() const { return heldDown_; }
  void SetHeldDown(bool value);
  // 0 none, 1 the top half (or the whole button), 2 the bottom half.
  Integer GetPressedPart() const { return pressedPart_; }
  TEditButtonStyleEh GetStyle() const { return style_; }
  void SetStyle(TEditButtonStyleEh value);
  // Suppresses Click while set.
  bool SuppressClick = false;
  TButtonDownEventEh OnDown;

  void Click() override;
  // Fires OnDown as a press would (an up-down button's top half when topButton).
  void CallOnDown(bool topButton);

 protected:
  void Paint() override;
  // Themed, a flat key with a picture always shows its hot face.
  bool PaintsHot() override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // A press that loses the mouse ends without a click and stops repeating.
  void WMCancelMode(TMessage& m) override;

 private:
  bool IsPressed() const { return state_ == bsDown || state_ == bsExclusive; }
  // The part under (x, y) while the button is down.
  Integer PartAt(Integer y) const;
  void UpdatePressedPart(Integer y);
  // Fires OnDown; true when the handler wants it repeated.
  bool FireDown();
  void RepeatTick();
  void StopRepeat();

  bool active_ = false;
  bool heldDown_ = false;
  Integer pressedPart_ = 0;
  TEditButtonStyleEh style_ = ebsDropDownEh;
  TTimer* repeatTimer_ = nullptr;  // made on first use; owned as a component
};

class TSpeedButtonEh : public TEditButtonControlEh {
 public:
  using TEditButtonControlEh::TEditButtonControlEh;
};
