// Invalidation and painting. Each window keeps an update region (in window coordinates,
// so it can cover the frame) with two flags: erase the background, and repaint the frame
// (WM_NCPAINT). WM_PAINT is made by the message loop for a window whose region is not
// empty; BeginPaint empties it. All drawing lands in the backing image of the window's
// top-level window, through DCs of the gdi layer whose clip is the window's visible part
// (ancestors' client areas, minus siblings above it with WS_CLIPSIBLINGS and minus
// children with WS_CLIPCHILDREN); the backend is asked to show what changed.
#pragma once

#include "platform/ui/base/wintypes.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/gdi/surface.h"

struct PAINTSTRUCT {
  HDC hdc = nullptr;
  BOOL fErase = 0;  // TRUE when the background still needs erasing
  RECT rcPaint;               // bounds of the area to paint, client coordinates
  BOOL fRestore = 0;
  BOOL fIncUpdate = 0;
  BYTE rgbReserved[32] = {};
};

// Hides the caret, sends WM_NCPAINT when the frame is invalid, makes a client DC clipped
// to the update region, empties the update region and, when erasing is pending, sends
// WM_ERASEBKGND (fErase is TRUE when that answered 0).
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Releases the DC, shows the caret again and asks the backend to show the painted area.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);

// A DC over the client area (GetDC) or the whole window (GetWindowDC), clipped to the
// visible part. Drawing shows without a paint message. Free with ReleaseDC.
HDC GetDC(HWND hwnd);
HDC GetWindowDC(HWND hwnd);
constexpr DWORD DCX_WINDOW = 0x00000001;
constexpr DWORD DCX_CACHE = 0x00000002;
constexpr DWORD DCX_NORESETATTRS = 0x00000004;
constexpr DWORD DCX_CLIPCHILDREN = 0x00000008;
constexpr DWORD DCX_CLIPSIBLINGS = 0x00000010;
constexpr DWORD DCX_PARENTCLIP = 0x00000020;
constexpr DWORD DCX_EXCLUDERGN = 0x00000040;
constexpr DWORD DCX_INTERSECTRGN = 0x00000080;
constexpr DWORD DCX_EXCLUDEUPDATE = 0x00000100;
constexpr DWORD DCX_INTERSECTUPDATE = 0x00000200;
constexpr DWORD DCX_LOCKWINDOWUPDATE = 0x00000400;
constexpr DWORD DCX_VALIDATE = 0x00200000;
// GetDC with options: DCX_WINDOW for the whole window, DCX_INTERSECTRGN/DCX_EXCLUDERGN
// with clip (in window coordinates for DCX_WINDOW, else client; 1 cast to HRGN = none),
// DCX_CLIPCHILDREN/DCX_CLIPSIBLINGS in addition to the styles (with DCX_CACHE in place of
// them: a cache DC clips only as its flags say).
HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags);
int ReleaseDC(HWND hwnd, HDC dc);

// Adds the client rectangle (nullptr: the whole client area) to the update region. The
// children are invalidated with it unless the window has WS_CLIPCHILDREN.
BOOL InvalidateRect(HWND hwnd, const RECT* r, BOOL erase);
BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase);
// Takes the rectangle (nullptr: all) out of the update region.
BOOL ValidateRect(HWND hwnd, const RECT* r);
BOOL ValidateRgn(HWND hwnd, HRGN rgn);
// Bounds of the update region in client coordinates; FALSE when it is empty. With erase,
// sends WM_ERASEBKGND now when erasing is pending.
BOOL GetUpdateRect(HWND hwnd, RECT* r, BOOL erase);
// Copies the update region (client coordinates) into rgn; returns its kind.
int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase);
// Sends WM_PAINT at once to the window and then to its children whose update regions are
// not empty.
BOOL UpdateWindow(HWND hwnd);

constexpr UINT RDW_INVALIDATE = 0x0001;
constexpr UINT RDW_INTERNALPAINT = 0x0002;
constexpr UINT RDW_ERASE = 0x0004;
constexpr UINT RDW_VALIDATE = 0x0008;
constexpr UINT RDW_NOINTERNALPAINT = 0x0010;
constexpr UINT RDW_NOERASE = 0x0020;
constexpr UINT RDW_NOCHILDREN = 0x0040;
constexpr UINT RDW_ALLCHILDREN = 0x0080;
constexpr UINT RDW_UPDATENOW = 0x0100;
constexpr UINT RDW_ERASENOW = 0x0200;
constexpr UINT RDW_FRAME = 0x0400;
constexpr UINT RDW_NOFRAME = 0x0800;
// The general form: invalidates or validates r or rgn (client coordinates; both nullptr:
// the whole window, frame included with RDW_FRAME), for the children too with
// RDW_ALLCHILDREN (or without WS_CLIPCHILDREN unless RDW_NOCHILDREN), then paints at once
// with RDW_UPDATENOW or erases at once with RDW_ERASENOW.
BOOL RedrawWindow(HWND hwnd, const RECT* r, HRGN rgn, UINT flags);

constexpr UINT SW_SCROLLCHILDREN = 0x0001;
constexpr UINT SW_INVALIDATE = 0x0002;
constexpr UINT SW_ERASE = 0x0004;
// Moves the client pixels inside scroll (nullptr: the client area) by (dx, dy), limited to
// clip, and works out the uncovered part: returned in update/updateRect and, with
// SW_INVALIDATE, added to the update region (erased with SW_ERASE). The part of the update
// region inside the scrolled area moves with the pixels. SW_SCROLLCHILDREN moves the
// children (those intersecting scroll when given). Returns the kind of the uncovered region.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN update,
                   RECT* updateRect, UINT flags);
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

// The backing image of hwnd's top-level window (nullptr for an invalid window), and the
// offset of hwnd's window rectangle on it.
Surface* GetWindowSurface(HWND hwnd, POINT* windowOrigin = nullptr);
// Asks the backend to show every part of the backing images drawn since the last call.
void FlushWindowUpdates();
