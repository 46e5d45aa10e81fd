// The caret: one per GUI thread, owned by a window, drawn by inverting its rectangle in the
// owner's client area (so drawing it twice removes it), blinking by the clock. It starts
// hidden; each HideCaret needs a ShowCaret. Painting hides it while BeginPaint..EndPaint.
#pragma once

#include "platform/ui/base/wintypes.h"

// Creates the caret for hwnd, width x height (0 means the border width / height), solid or
// gray (bitmap = 1 cast) ; an earlier caret is destroyed.
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
// Decrement/increment the hide count of hwnd's caret (nullptr: whichever window owns it).
BOOL ShowCaret(HWND hwnd);
BOOL HideCaret(HWND hwnd);
// Client coordinates of the caret's top-left corner.
BOOL SetCaretPos(int x, int y);
BOOL GetCaretPos(POINT* p);
UINT GetCaretBlinkTime();
BOOL SetCaretBlinkTime(UINT ms);
// Whether the caret is now drawn (for tests and for painting over it).
bool IsCaretDrawn();
