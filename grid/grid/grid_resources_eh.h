// Process-wide things the data grids share: the width of the sort-index numbers in titles and
// text measurement that needs no window (a grid measures before its window exists).
#pragma once

#include "platform/rtl/types.h"
#include "platform/ui/graphics/graphics.h"

class TFont;

// The width of the sort index's digits in SortMarkerFont (grid_images_eh.h).
Integer SortMarkerNumberWidth(Integer sortIndex);

// Text measurement in font on a screen device context.
TEXTMETRIC FontMetrics(TFont* font);
Integer FontTextWidth(TFont* font, const AnsiString& text);
Integer FontTextHeight(TFont* font, const AnsiString& text);
// The text's extent as DrawText computes it (DT_CALCRECT) in a rectangle of width width.
TSize MeasureDrawText(TFont* font, const AnsiString& text, Integer width, UINT format);
