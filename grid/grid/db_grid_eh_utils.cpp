#include "grid/grid/db_grid_eh_utils.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/controls/forms.h"

namespace {

Integer Channel(COLORREF c, int index) { return static_cast<Integer>((c >> (8 * index)) & 0xFF); }

TColor MakeColor(const Integer (&channels)[3]) {
  COLORREF out = 0;
  for (int i = 0; i < 3; ++i) out |= static_cast<COLORREF>(std::clamp<Integer>(channels[i], 0, 255)) << (8 * i);
  return static_cast<TColor>(out);
}

Integer waitCursorDepth = 0;       // PushGridWaitCursor nesting
TCursor savedCursor = crDefault;   // the cursor the first push replaced

}  // namespace

TColor MixAndBrighten(TColor color, TColor glass, bool ungray) {
  const COLORREF c = ColorToRGB(color);
  const COLORREF g = ColorToRGB(glass);
  Integer out[3];
  for (int i = 0; i < 3; ++i) {
    const double m = Channel(c, i) + (Channel(g, i) - Channel(c, i)) * 0.5;
    double d = m + (225 - m) * 0.6;
    if (ungray) d -= (122 - d) * 0.25;
    out[i] = static_cast<Integer>(std::nearbyint(d));
  }
  return MakeColor(out);
}

TColor MixColors(TColor color1, TColor color2, double amount) {
  const COLORREF a = ColorToRGB(color1);
  const COLORREF b = ColorToRGB(color2);
  Integer out[3];
  for (int i = 0; i < 3; ++i)
    out[i] = Channel(a, i) + static_cast<Integer>(std::trunc((Channel(b, i) - Channel(a, i)) / 255.0 * amount));
  return MakeColor(out);
}

void TransposeRectSize(TRect& rect) {
  const Integer width = rect.right - rect.left;
  rect.right = rect.left + (rect.bottom - rect.top);
  rect.bottom = rect.top + width;
}

void PushGridWaitCursor() {
  if (waitCursorDepth++ == 0 && Screen != nullptr) {
    savedCursor = Screen->GetCursor();
    Screen->SetCursor(crHourGlass);
  }
}

void PopGridWaitCursor() {
  if (waitCursorDepth == 0) return;
  if (--waitCursorDepth == 0 && Screen != nullptr) Screen->SetCursor(savedCursor);
}

Integer TextWidthOnCanvas(TCanvas* canvas, const AnsiString& text) {
  TRect rect{0, 0, 0, 0};
  canvas->RequiredState(csHandleValid | csFontValid);  // measured in the canvas's font, not the DC's last
  DrawText(canvas->GetHandle(), text.c_str(), static_cast<int>(text.size()), &rect,
           DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  return rect.right - rect.left;
}
