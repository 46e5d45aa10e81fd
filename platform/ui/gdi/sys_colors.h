// Changing the system colours at run time, as the desktop's colour settings do. Windows are
// not told: each takes the new colours the next time it paints, and the system colour
// brushes change with them.
#pragma once

#include "platform/ui/gdi/colors.h"

// Sets the colours of `count` system colour indexes (COLOR_ constants) to the matching RGB
// values; unknown indexes are skipped. Returns FALSE when any index was unknown.
BOOL SetSysColors(int count, const int* indexes, const COLORREF* values);
