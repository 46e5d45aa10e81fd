// Putting a cell's text into its rectangle: alignment, vertical layout, offsets, word wrap
// and end ellipsis, and shortening a text to a width.
#pragma once

#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/graphics.h"

// Draws text in rect with the canvas's font and brush; dx, dy offset the text inside the
// cell; fillRect paints the background with the brush first. multiLine wraps words;
// rightToLeft reads wrapped text right to left (a single line is written as it stands).
void DrawCellText(TCanvas* canvas, const TRect& rect, bool fillRect, Integer dx, Integer dy, const AnsiString& text,
                  TAlignment alignment, TTextLayout layout, bool multiLine, bool endEllipsis, Integer leftMargin,
                  Integer rightMargin, bool rightToLeft = false);
// text, or its head followed by "..." until it fits maxWidth; never splits a double-byte
// character.
AnsiString ShortenToWidth(const AnsiString& text, TCanvas* canvas, Integer maxWidth);

// --- rotated text and clipped images ---
class TCustomImageList;
class TBitmap;
// A copy of font turned 90 degrees counter-clockwise (a face named "Default" becomes
// "MS Sans Serif"); the caller deletes the handle.
HFONT CreateRotatedTitleFont(TFont* font);
// Draws text reading bottom to top in rect, or with calcTextExtent only measures it;
// returns the extent along the rotated baseline. endEllipsis is not used.
Integer DrawCellTextVertical(TCanvas* canvas, const TRect& rect, bool fillRect, Integer dx, Integer dy,
                             const AnsiString& text, TAlignment alignment, TTextLayout layout, bool endEllipsis,
                             bool calcTextExtent);
// Image index of images (or, without a list, bitmap) centred vertically in rect, placed
// horizontally by alignment and moved by dx; clipped to rect when it does not fit, the
// canvas's own clipping restored afterwards.
void DrawImageClipped(TCustomImageList* images, TBitmap* bitmap, TCanvas* canvas, const TRect& rect, Integer index,
                      Integer dx, TAlignment alignment);
// The one bitmap of the unit that semi-transparent edit buttons are composed on, made on the
// first request and grown to at least width x height; it never shrinks.
TBitmap* GetButtonBitmap(Integer width, Integer height);
