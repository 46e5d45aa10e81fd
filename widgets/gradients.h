// Raster routines of the component set: the two-colour gradient fill in ten patterns, built
// on a thin strip or one quadrant and replicated by doubling or mirroring blits; a stretched
// draw with one transparent colour; a vertical flip; and the painting of a parent's
// background into a transparent control. No state is kept between calls.
//
// Colours inside the fills move per channel in 16.16 fixed point: a channel v is held as
// v * 65536, stepped by a signed 32-bit amount, and drawn as v / 65536 (truncated).
#pragma once

#include "platform/ui/graphics/graphics.h"
#include "widgets/common_types.h"

class TBitmap;
class TControl;

namespace widgets {

// Fills rect with the gradient of direction between startColor and stopColor (see
// TGradientDirection). colourSteps 1 makes every band a run of equal colour. Nothing for an
// empty rectangle.
void FillGradient(TCanvas* canvas, const TRect& rect, TGradientDirection direction, int colourSteps,
                  TColor stopColor, TColor startColor);

// Bands along one axis of an 8-pixel strip at the origin of dc. centre < 0: the stop colour
// at the far end (length - 1) moving to the start colour at 0; centre >= 0: the stop colour
// at centre, the start colour at both ends.
void FillLinearGradient(HDC dc, bool xAxis, int centre, int colourSteps, TColor stopColor, TColor startColor,
                        int length);
// The top-left quadrant of a box gradient: the stop colour in the centre block (widened by
// the insets), moving outward to the start colour.
void FillBoxGradient(HDC dc, int width, int height, int colourSteps, TColor stopColor, TColor startColor,
                     int yInset, int xInset);
// signedWidth > 0: start colour at the bottom-left corner; < 0: stop colour at the
// bottom-right corner.
void FillDiagonalGradient(HDC dc, int signedWidth, int height, int colourSteps, TColor stopColor,
                          TColor startColor);
// Replicates the strip at (x, y) by doubling copies, down to totalHeight and then right to
// totalWidth.
void TileBlit(HDC dc, int x, int y, DWORD rop, int stripHeight, int stripWidth, int totalHeight, int totalWidth);
// Mirrors the top-left quadrant of the width x height area at (x, y) into the other three.
void MirrorBlit(HDC dc, int x, int y, DWORD rop, int height, int width);

// Stretches sourceRect of bitmap to destRect's size and draws it at the canvas origin,
// leaving the canvas where the source has transparentColor.
void DrawTransparentStretched(TCanvas* canvas, TBitmap* bitmap, const TRect& destRect, TColor transparentColor,
                              const TRect& sourceRect);
void FlipBitmapVertically(TBitmap* bitmap);
// Paints control's parent's background (erase, then print-client) into dc, in the control's
// coordinates. With invalidateParent, a parent that does not paint itself is invalidated.
void PaintParentBackground(TControl* control, HDC dc, bool invalidateParent);

}  // namespace widgets
