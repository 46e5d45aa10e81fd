// TProgressBar, the class library's progress bar over the native "msctls_progress32".
#pragma once

#include "platform/ui/controls/controls.h"
#include "platform/ui/native/progress.h"

enum TProgressBarOrientation { pbHorizontal, pbVertical };

class TProgressBar : public TWinControl {
 public:
  explicit TProgressBar(TComponent* owner);

  Integer GetMin() const { return min_; }
  void SetMin(Integer value);
  Integer GetMax() const { return max_; }
  void SetMax(Integer value);
  Integer GetPosition() const;
  void SetPosition(Integer value);
  Integer GetStep() const { return step_; }
  void SetStep(Integer value);
  bool GetSmooth() const { return smooth_; }
  void SetSmooth(bool value);
  TProgressBarOrientation GetOrientation() const { return orientation_; }
  void SetOrientation(TProgressBarOrientation value);
  // Advances by Step (starting over from Min past Max).
  void StepIt();
  void StepBy(Integer delta);

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;

 private:
  Integer min_ = 0;
  Integer max_ = 100;
  mutable Integer position_ = 0;  // kept while there is no window
  Integer step_ = 10;
  bool smooth_ = false;
  TProgressBarOrientation orientation_ = pbHorizontal;
};

// Registers TProgressBar with the layout registries; idempotent.
void RegisterProgressClasses();
