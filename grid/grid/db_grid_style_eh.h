// The colour arithmetic of the grid style: selection colours lightened toward a glass colour
// and blends between two colours.
#pragma once

#include "platform/ui/graphics/graphics.h"

// Per channel c = c1 + (g - c1) / 2, then c + (225 - c) * 0.6, and with ungray
// c - (122 - c) / 4; rounded half to even and clamped to 0..255.
TColor LightenSelectionColor(TColor color, TColor glass, bool ungray);
// Per channel c1 + trunc((c2 - c1) / 255 * factor), factor 0..255.
TColor MixColorsByFactor(TColor color1, TColor color2, Integer factor);
