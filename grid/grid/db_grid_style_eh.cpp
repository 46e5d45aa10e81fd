#include "grid/grid/db_grid_style_eh.h"

#include <algorithm>
#include <cmath>

namespace {

Integer Channel(COLORREF c, int shift) { return static_cast<Integer>((c >> shift) & 0xFF); }

COLORREF MakeRgb(Integer r, Integer g, Integer b) {
  auto clamp = [](Integer v) { return static_cast<COLORREF>(std::clamp<Integer>(v, 0, 255)); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

}  // namespace

TColor LightenSelectionColor(TColor color, TColor glass, bool ungray) {
  const COLORREF c1 = ColorToRGB(color);
  const COLORREF g = ColorToRGB(glass);
  Integer out[3];
  for (int i = 0; i < 3; ++i) {
    double c = Channel(c1, 8 * i) + (Channel(g, 8 * i) - Channel(c1, 8 * i)) * 0.5;
    c = c + (225 - c) * 0.6;
    if (ungray) c = c - (122 - c) * 0.25;
    out[i] = static_cast<Integer>(std::nearbyint(c));
  }
  return static_cast<TColor>(MakeRgb(out[0], out[1], out[2]));
}

TColor MixColorsByFactor(TColor color1, TColor color2, Integer factor) {
  const COLORREF a = ColorToRGB(color1);
  const COLORREF b = ColorToRGB(color2);
  Integer out[3];
  for (int i = 0; i < 3; ++i) {
    const Integer c1 = Channel(a, 8 * i);
    out[i] = c1 + static_cast<Integer>(std::trunc((Channel(b, 8 * i) - c1) / 255.0 * factor));
  }
  return static_cast<TColor>(MakeRgb(out[0], out[1], out[2]));
}
