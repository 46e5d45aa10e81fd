// Small helpers the data grid, its cell editor and its painting share: colour arithmetic for
// selections, integer choices, the nesting wait cursor and text measuring.
#pragma once

#include "platform/ui/graphics/graphics.h"

// Per channel m = c + (g - c) / 2, then d = m + (225 - m) * 0.6, and with ungray
// d - (122 - d) / 4; rounded half to even and clamped to 0..255.
TColor MixAndBrighten(TColor color, TColor glass, bool ungray);
// Per channel c1 + trunc((c2 - c1) / 255 * amount), clamped to 0..255.
TColor MixColors(TColor color1, TColor color2, double amount);
// Two thirds and one third of 256: the blends of hot-tracked selections.
constexpr double kMixTwoThirds = 512.0 / 3.0;
constexpr double kMixOneThird = 256.0 / 3.0;

inline Integer IntMax(Integer a, Integer b) { return a > b ? a : b; }
inline Integer IntMin(Integer a, Integer b) { return a < b ? a : b; }
inline Integer IfThenInt(bool condition, Integer whenTrue, Integer whenFalse = 0) {
  return condition ? whenTrue : whenFalse;
}

// Keeps the top-left corner and swaps width and height (vertical text).
void TransposeRectSize(TRect& rect);

// A nesting counter: the first push shows the hourglass, the pop back to zero restores the
// cursor the push found; a pop at zero does nothing.
void PushGridWaitCursor();
void PopGridWaitCursor();

// Single-line text width without prefix processing.
Integer TextWidthOnCanvas(TCanvas* canvas, const AnsiString& text);
