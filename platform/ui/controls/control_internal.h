// What the sources of the control classes share: the window property that maps a window
// to its control, the graphic control holding the capture, the scaling arithmetic.
#pragma once

#include "platform/rtl/arith.h"
#include "platform/ui/controls/controls.h"

namespace ctl_detail {

// The window property that maps a window to its control.
inline constexpr const char* kControlProp = "VorlixControl";

// A graphic control holding the capture (through its parent's window); nullptr when none.
extern TControl* captureControl;

// a * m / d rounded, a itself for a zero divisor.
inline Integer MulDivInt(Integer a, Integer m, Integer d) { return d == 0 ? a : static_cast<Integer>(MulDiv(a, m, d)); }

}  // namespace ctl_detail
