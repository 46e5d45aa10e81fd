// What the drop-down windows of the editors share: the close-up interface of their
// owners, the grid library's private messages, placement next to the owner inside the
// work area, and the routines that let an owner swallow the click that closed its
// drop-down.
#pragma once

#include "platform/rtl/types.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/controls/controls.h"

class TControl;

// Implemented by every owner of a drop-down; the drop-down reports the end of its use.
class IDropDownOwnerEh {
 public:
  virtual ~IDropDownOwnerEh() = default;
  virtual void CloseUp(bool accept) = 0;
};

// Sent to a drop-down by the placement: WPARAM the side its size grip belongs on
// (0 left, 1 right, 2 top, 3 bottom).
inline constexpr UINT MSG_GRIP_SIDE = WM_USER + 100;
// Posted by a drop-down to itself: WPARAM the accept flag of a close-up made later.
inline constexpr UINT MSG_DEFERRED_CLOSEUP = WM_USER + 101;

enum TDropDownAlign { daLeft, daRight, daCenter };

// The work area of the primary monitor: the screen less the desktop's panels.
TRect DropDownWorkArea();
// The work area of the monitor nearest to rect (screen coordinates).
TRect DropDownWorkArea(const TRect& rect);

// The top-left screen point for dropDown next to master (screen coordinates) inside
// workArea: below it when it fits (else above when that fits or has more room), cut to the
// room on the chosen side and to the work area's width. May change the window's size and
// sends it MSG_GRIP_SIDE twice (vertical side, then horizontal).
TPoint PlaceDropDownInWorkArea(const TRect& master, TWinControl* dropDown, TDropDownAlign align,
                               const TRect& workArea);
// The same inside the work area of the monitor nearest to master.
TPoint PlaceDropDownInWorkArea(const TRect& master, TWinControl* dropDown, TDropDownAlign align);
// The same under master control's bounds.
TPoint PlaceDropDownUnderControl(TControl* master, TWinControl* dropDown, TDropDownAlign align);

// The non-client frame of a drop-down window with the three-dimensional look, 2 pixels
// on each side; without the look the window's plain border stands instead.
// ExcludeDropDownFrame answers WM_NCCALCSIZE: the client area is the window less the
// frame. PaintDropDownFrame answers WM_NCPAINT: an outer ring (a raised edge, or a line in
// the dark-shadow colour) with a raised edge inside.
void ExcludeDropDownFrame(TMessage& m, Integer width);
void PaintDropDownFrame(HWND window, bool darkOuterLine);

// Answers WM_WINDOWPOSCHANGING of a sizable drop-down: never smaller than a scroll bar's
// arrow, whatever the window manager or the user's drag proposes.
void KeepDropDownAtLeastArrowSize(TMessage& m);

// Removes a left press or double click waiting for control (in its client rectangle; a
// windowless control must be the child under the point) and answers true; false leaves
// the queue alone.
bool TakePendingClickInControl(TControl* control);
// The same without the client-rectangle test, but the child under the point must be the
// control itself.
bool TakePendingClickOnControl(TControl* control);
// Within the system's double-click time and distance.
bool IsDoubleClickDistance(TPoint oldPoint, TPoint newPoint, Cardinal interval);
