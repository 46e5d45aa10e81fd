// What the sources of the control classes share: the window property that maps a window
// to its control, the graphic control holding the capture, the scaling arithmetic, the
// styles of a single border and the canvas lent to a paint.
#pragma once

#include "platform/rtl/arith.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/graphics/graphics.h"

namespace ctl_detail {

// The window property that maps a window to its control.
inline constexpr const char* kControlProp = "VorlixControl";

// A graphic control holding the capture (through its parent's window); nullptr when none.
extern TControl* captureControl;

// a * m / d rounded, a itself for a zero divisor.
inline Integer MulDivInt(Integer a, Integer m, Integer d) { return d == 0 ? a : static_cast<Integer>(MulDiv(a, m, d)); }

// The window styles of a single border: a sunken client edge on a 3-D control, else a line.
inline void AddSingleBorder(TCreateParams& params, bool ctl3D) {
  if (ctl3D)
    params.ExStyle |= WS_EX_CLIENTEDGE;
  else
    params.Style |= WS_BORDER;
}

// Lends dc to a control's canvas for one paint: the canvas is locked, drops the handle it
// held and draws on dc until the scope ends, on every way out.
class LentCanvas {
 public:
  LentCanvas(TControlCanvas& canvas, HDC dc) : canvas_(canvas) {
    canvas_.Lock();
    canvas_.FreeHandle();
    canvas_.SetHandle(dc);
  }
  ~LentCanvas() {
    canvas_.SetHandle(nullptr);
    canvas_.Unlock();
  }
  LentCanvas(const LentCanvas&) = delete;
  LentCanvas& operator=(const LentCanvas&) = delete;

 private:
  TControlCanvas& canvas_;  // the control's canvas
};

}  // namespace ctl_detail
