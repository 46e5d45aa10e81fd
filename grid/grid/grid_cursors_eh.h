// The data grid's own mouse cursors, the same handle each time. The backend shows an id it
// does not know as the arrow; tests tell them apart by CursorId.
#pragma once

#include "platform/ui/window/input.h"

// Column selection over the lowest pixels of a title.
constexpr int kDownCursorIdEh = 0x7E01;
// Row selection over the indicator column (left to right, and right to left).
constexpr int kRightCursorIdEh = 0x7E02;
constexpr int kLeftCursorIdEh = 0x7E03;

inline HCURSOR DownCursorEh() { return LoadCursor(nullptr, kDownCursorIdEh); }
inline HCURSOR RightCursorEh() { return LoadCursor(nullptr, kRightCursorIdEh); }
inline HCURSOR LeftCursorEh() { return LoadCursor(nullptr, kLeftCursorIdEh); }
