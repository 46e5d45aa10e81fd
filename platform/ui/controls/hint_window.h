// The hint window: the small pop-up a hint shows in, text on the hint colour with a
// border, never taking the activation and transparent to the mouse. A richer one derives
// from it and is chosen for all hints (TApplication::SetHintWindowClass) or for one hint
// (THintInfo::HintWindowClass, set by the control's CM_HINTSHOW handler).
#pragma once

#include "platform/ui/controls/controls.h"

class THintWindow : public TCustomControl {
 public:
  explicit THintWindow(TComponent* owner);
  // Shows text in rect (screen coordinates) without taking the activation.
  virtual void ActivateHint(TRect rect, const AnsiString& text);
  // The same with the HintData a CM_HINTSHOW handler left; the base ignores data.
  virtual void ActivateHintData(TRect rect, const AnsiString& text, void* data);
  // The rectangle (at 0, 0) that text needs, wrapped at maxWidth; data as for
  // ActivateHintData.
  virtual TRect CalcHintRect(Integer maxWidth, const AnsiString& text, void* data);
  // Hides the window (ReleaseHandle destroys it).
  void ReleaseHint();
  void ReleaseHandle() { DestroyHandle(); }
  bool IsShown();

 protected:
  void CreateParams(TCreateParams& params) override;
  void Paint() override;
  void WMNCHitTest(TMessage& m);
  void Dispatch(TMessage& m) override;
};
