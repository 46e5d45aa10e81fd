// The data grid's own mouse cursors by what they are used for, the same handle each time.
#pragma once

#include "grid/grid/grid_images_eh.h"

// Column selection over the lowest pixels of a title.
inline HCURSOR DownCursorEh() { return ColumnSelectCursor(); }
// Row selection over the indicator column (left to right, and right to left).
inline HCURSOR RightCursorEh() { return RowSelectCursor(); }
inline HCURSOR LeftCursorEh() { return RowSelectCursorMirrored(); }
