// The progress bar: the native "msctls_progress32" class (range, position, step through
// PBM_*; smooth or in blocks; horizontal or vertical) and the TProgressBar wrapper.
#pragma once

#include "platform/ui/controls/controls.h"

constexpr DWORD PBS_SMOOTH = 0x01;
constexpr DWORD PBS_VERTICAL = 0x04;

constexpr UINT PBM_SETRANGE = WM_USER + 1;    // lParam: MAKELPARAM(min, max); answers the old range so
constexpr UINT PBM_SETPOS = WM_USER + 2;      // answers the old position
constexpr UINT PBM_DELTAPOS = WM_USER + 3;    // adds wParam; answers the old position
constexpr UINT PBM_SETSTEP = WM_USER + 4;     // answers the old step
constexpr UINT PBM_STEPIT = WM_USER + 5;      // adds the step, starting over past the end
constexpr UINT PBM_SETRANGE32 = WM_USER + 6;  // wParam min, lParam max
constexpr UINT PBM_GETRANGE = WM_USER + 7;    // wParam TRUE: answers min, else max; lParam: PBRANGE* or 0
constexpr UINT PBM_GETPOS = WM_USER + 8;
constexpr UINT PBM_SETBARCOLOR = WM_USER + 9;  // lParam COLORREF (CLR_DEFAULT: the highlight colour)
constexpr UINT PBM_SETBKCOLOR = 0x2001;        // lParam COLORREF (CLR_DEFAULT: the face colour)

struct PBRANGE {
  int iLow = 0;
  int iHigh = 0;
};

// Registers the class (once; later calls do nothing).
void RegisterProgressClass();
// The part of the client area the bar fills at the current position (empty at the start).
RECT ProgressBarFill(HWND hwnd);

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

void RegisterProgressClasses();
