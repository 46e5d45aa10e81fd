// Putting a cell's text into its rectangle: alignment, vertical layout, offsets, word wrap
// and end ellipsis, and shortening a text to a width.
#pragma once

#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/graphics.h"

// Draws text in rect with the canvas's font and brush; dx, dy offset the text inside the
// cell; fillRect paints the background with the brush first. multiLine wraps words.
void DrawCellText(TCanvas* canvas, const TRect& rect, bool fillRect, Integer dx, Integer dy, const AnsiString& text,
                  TAlignment alignment, TTextLayout layout, bool multiLine, bool endEllipsis, Integer leftMargin,
                  Integer rightMargin);
// text, or its head followed by "..." until it fits maxWidth; never splits a double-byte
// character.
AnsiString ShortenToWidth(const AnsiString& text, TCanvas* canvas, Integer maxWidth);
