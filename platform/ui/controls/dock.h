// Docking: a control with DragKind dkDock is dragged like any control (see BeginDrag), but
// the targets are dock sites (windowed controls with DockSite set) and a drop moves the
// control into the site. The dock object describes one such drag to the site's events.
//
// Order of events in one dock drag: the client's OnStartDock; for every move, the site
// under the mouse is asked through OnGetSiteInfo and then OnDockOver (enter, move, leave);
// on release over a site that accepts, the site the client leaves gets OnUnDock (which may
// keep it), the client is placed in the new site, the new site gets OnDockDrop, and last the
// client gets OnEndDock. Escape or a refused drop leaves the client where it was.
#pragma once

#include "platform/ui/controls/controls.h"

class TDragDockObject : public TObject {
 public:
  explicit TDragDockObject(TControl* control) : control_(control) {}

  // The control being docked.
  TControl* GetControl() const { return control_; }
  // The site under the mouse (nullptr over none).
  TWinControl* GetDragTarget() const { return dragTarget_; }
  void SetDragTarget(TWinControl* value) { dragTarget_ = value; }
  // The mouse, in screen coordinates.
  TPoint GetDragPos() const { return dragPos_; }
  void SetDragPos(TPoint value) { dragPos_ = value; }
  // Where the control goes when dropped, in screen coordinates: its size, held where the
  // mouse took it. A site's OnDockOver may move or resize it.
  TRect GetDockRect() const { return dockRect_; }
  void SetDockRect(const TRect& value) { dockRect_ = value; }
  // The press's offset from the control's top-left corner.
  TPoint GetGrabOffset() const { return grabOffset_; }
  void SetGrabOffset(TPoint value) { grabOffset_ = value; }

 private:
  TControl* control_;                   // not owned
  TWinControl* dragTarget_ = nullptr;   // not owned
  TPoint dragPos_{};
  TRect dockRect_{};
  TPoint grabOffset_{};
};

namespace ctl_detail {
// The dock site that would take client at the screen point: from the control under the
// point outwards, the first dock site (not the client nor inside it) whose GetSiteInfo
// says it can dock and whose influence rectangle holds the point; nullptr when none.
TWinControl* FindDockSite(TControl* client, TPoint screen);
// Moves the dock object's control into site at the dock rectangle.
void PlaceDockClient(TDragDockObject* dock, TWinControl* site);
}  // namespace ctl_detail
