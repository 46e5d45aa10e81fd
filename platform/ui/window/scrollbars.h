// The scroll bars of a window (WS_HSCROLL/WS_VSCROLL, in its non-client area) and the
// state calls of scroll-bar controls (SB_CTL, forwarded as SBM_* messages). The layer
// operates window scroll bars itself: a press in one (WM_NCLBUTTONDOWN with HTVSCROLL or
// HTHSCROLL) runs a tracking loop that sends WM_VSCROLL/WM_HSCROLL (SB_LINEUP..., repeated
// after 400 ms and then every 100 ms while held; SB_THUMBTRACK while the thumb is dragged,
// SB_THUMBPOSITION at its release) and SB_ENDSCROLL when the button goes up.
#pragma once

#include "platform/ui/base/wintypes.h"

constexpr int SB_HORZ = 0;
constexpr int SB_VERT = 1;
constexpr int SB_CTL = 2;
constexpr int SB_BOTH = 3;

constexpr UINT SIF_RANGE = 0x0001;
constexpr UINT SIF_PAGE = 0x0002;
constexpr UINT SIF_POS = 0x0004;
constexpr UINT SIF_DISABLENOSCROLL = 0x0008;
constexpr UINT SIF_TRACKPOS = 0x0010;
constexpr UINT SIF_ALL = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;

constexpr UINT ESB_ENABLE_BOTH = 0x0000;
constexpr UINT ESB_DISABLE_LTUP = 0x0001;
constexpr UINT ESB_DISABLE_RTDN = 0x0002;
constexpr UINT ESB_DISABLE_BOTH = 0x0003;

// Messages of scroll-bar controls.
constexpr UINT SBM_SETPOS = 0x00E0;
constexpr UINT SBM_GETPOS = 0x00E1;
constexpr UINT SBM_SETRANGE = 0x00E2;
constexpr UINT SBM_GETRANGE = 0x00E3;
constexpr UINT SBM_ENABLE_ARROWS = 0x00E4;
constexpr UINT SBM_SETRANGEREDRAW = 0x00E6;
constexpr UINT SBM_SETSCROLLINFO = 0x00E9;
constexpr UINT SBM_GETSCROLLINFO = 0x00EA;

struct SCROLLINFO {
  UINT cbSize = sizeof(SCROLLINFO);
  UINT fMask = 0;
  int nMin = 0;
  int nMax = 0;
  UINT nPage = 0;
  int nPos = 0;
  int nTrackPos = 0;
};

// Repeat timing of a held arrow or track, window scroll bars and scroll-bar controls alike
// (ms): the first repeat, then every following one.
constexpr UINT kScrollFirstRepeat = 400;
constexpr UINT kScrollRepeat = 100;

// The state of one scroll bar, a window's or a scroll-bar control's.
struct ScrollBarModel {
  int min = 0;
  int max = 100;
  UINT page = 0;
  int pos = 0;
  int trackPos = 0;               // the thumb's position while it is dragged
  bool tracking = false;          // the thumb is being dragged
  UINT arrows = ESB_ENABLE_BOTH;  // ESB_DISABLE_* bits

  // The highest position the thumb can take: max - (page - 1), not below min.
  int MaxPos() const;
  // Whether there is anything to scroll: the page does not cover the whole range.
  bool Scrollable() const { return MaxPos() > min; }
  // Where the thumb shows: trackPos while it is dragged, else pos.
  int ShownPos() const { return tracking ? trackPos : pos; }
  // Sets the parts si.fMask names. The page is limited to the range's size and the position
  // to [min, MaxPos()].
  void Set(const SCROLLINFO& si);
  // Reads the parts si.fMask names (nTrackPos: ShownPos()).
  void Get(SCROLLINFO& si) const;
};

// Sets the parts of the state that fMask names. The page is limited to the range's size
// and the position to [nMin, nMax - max(nPage - 1, 0)]. A window scroll bar whose range
// becomes empty (nMin == nMax, or a page covering it) is hidden, or disabled with
// SIF_DISABLENOSCROLL; one with a range again is shown. Returns the new position.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* si, BOOL redraw);
// Reads the parts fMask names; nTrackPos is the thumb's position while it is dragged.
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* si);
// Returns the previous position.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);
int GetScrollPos(HWND hwnd, int bar);
BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos);
// Shows or hides window scroll bars (SB_HORZ, SB_VERT, SB_BOTH) by their styles, with the
// frame recalculated.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// ESB_* for the arrows of the bar(s).
BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows);

// Parts of a scroll bar, for painting and hit-testing alike.
enum class ScrollPart { None, LineUp, PageUp, Thumb, PageDown, LineDown };
// The scroll code a press on part sends (SB_LINEUP ... SB_PAGEDOWN); SB_ENDSCROLL for the
// thumb and for none.
WORD ScrollCodeOf(ScrollPart part);
struct ScrollBarGeometry {
  RECT bar;        // the whole bar, window coordinates
  RECT upArrow;    // left arrow for a horizontal bar
  RECT downArrow;  // right arrow
  RECT thumb;      // empty when there is no room or nothing to scroll
};
// The geometry of hwnd's bar (SB_HORZ or SB_VERT); FALSE when the window has none.
BOOL GetScrollBarGeometry(HWND hwnd, int bar, ScrollBarGeometry* g);
// The part at p (window coordinates).
ScrollPart ScrollPartAt(const ScrollBarGeometry& g, int bar, POINT p);
