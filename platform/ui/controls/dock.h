// Docking: a control with DragKind dkDock is dragged like any control (see BeginDrag), but
// the targets are dock sites (windowed controls with DockSite set) and a drop moves the
// control into the site. The dock object describes one such drag to the site's events.
//
// Order of events in one dock drag: the client's OnStartDock; for every move, the site
// under the mouse is asked through OnGetSiteInfo and then OnDockOver (enter, move, leave);
// on release over a site that accepts, the site the client leaves gets OnUnDock (which may
// keep it), the client is placed in the new site, the new site gets OnDockDrop, and last the
// client gets OnEndDock. Escape or a refused drop leaves the client where it was.
//
// A dock site with UseDockManager has a dock manager (TDockTree) that lays its clients out
// in zones, each with a grabber: dragging a grabber undocks the client, its close button
// hides it. A client of such a site (or a floating one) released where no site takes it
// floats in a dock form (TDockForm), whose caption drags it back into a site; the site it
// leaves is asked first through OnUnDock, with no new target.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"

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
  // Where a managed site puts the control: beside DropOnControl on the side DropAlign
  // (alClient and no control: the whole empty site). Set by the site's dock manager.
  TControl* GetDropOnControl() const { return dropOnControl_; }
  void SetDropOnControl(TControl* value) { dropOnControl_ = value; }
  TAlign GetDropAlign() const { return dropAlign_; }
  void SetDropAlign(TAlign value) { dropAlign_ = value; }

 private:
  TControl* control_;                   // not owned
  TWinControl* dragTarget_ = nullptr;   // not owned
  TPoint dragPos_{};
  TRect dockRect_{};
  TPoint grabOffset_{};
  TControl* dropOnControl_ = nullptr;   // not owned
  TAlign dropAlign_ = alNone;
};

// The dock manager of a dock site: the site's visible clients share its client area
// (less AdjustClientRect) in equal zones, side by side when the grabbers are at the left,
// one above another when they are at the top. Each zone holds its client and a grabber
// strip before it, with a close button. The site calls it to lay out, to paint and with
// its mouse messages.
class TDockTree : public TObject {
 public:
  explicit TDockTree(TWinControl* dockSite);
  ~TDockTree() override;

  TWinControl* GetDockSite() const { return dockSite_; }
  // The clients in zone order; a hidden client keeps its place and takes no room.
  const std::vector<TControl*>& GetClients() const { return clients_; }
  bool Holds(TControl* control) const;
  // Takes control in (or moves it) beside dropControl: before it for alLeft and alTop,
  // after it otherwise; at the end when dropControl is not a client. dropControl ==
  // control leaves it where it is. The caller realigns the site.
  void InsertControl(TControl* control, TAlign insertAt, TControl* dropControl);
  void RemoveControl(TControl* control);
  // Places the visible clients in their zones of rect (site client coordinates).
  void ResetBounds(const TRect& rect);
  // A visible client's zone (grabber and client), empty for others.
  TRect ZoneRect(TControl* control) const;
  // The grabber strip of a zone and the close button inside it.
  TRect GrabberRect(const TRect& zone) const;
  TRect CloseRect(const TRect& grabber) const;
  // Where the dragged client goes when dropped at p (site client coordinates): sets the
  // dock object's dock rectangle (screen), DropOnControl and DropAlign. Over a zone, the
  // half of it on the mouse's side; over the client's own zone, that zone; in an empty
  // site, all of it.
  void PositionDockRect(TDragDockObject* source, TPoint p);
  // Paints the grabber of every visible client.
  void PaintSite(HDC dc);
  // A mouse message of the site: a press on a grabber starts a dock drag of its client, a
  // click on a close button hides it. True when taken.
  bool MouseMessage(TMessage& m);

 protected:
  virtual Integer GrabberSize() const { return 12; }
  // True: grabbers at the clients' left (zones side by side); false: at their top.
  virtual bool GrabbersOnLeft() const { return false; }
  // Paints the grabber of control: two raised lines and a caption close button.
  virtual void PaintDockFrame(TCanvas* canvas, TControl* control, const TRect& grabber);

 private:
  // The site's client area less AdjustClientRect.
  TRect LayoutRect() const;
  // The visible client whose grabber holds p, nullptr when none.
  TControl* GrabberAt(TPoint p) const;

  TWinControl* dockSite_;              // not owned; owns this
  std::vector<TControl*> clients_;     // docked clients in zone order, not owned
  std::vector<TRect> zones_;           // each client's zone at the last layout (parallel)
  TControl* closing_ = nullptr;        // the client whose close button is pressed
};

// The small tool window a floating dock client lives in: the client fills it, its caption
// is the client's, dragging the caption docks the client again, closing it hides the
// client.
class TDockForm : public TCustomForm {
 public:
  explicit TDockForm(TComponent* owner);

  // The client it holds, nullptr when empty.
  TControl* GetClient() const;

 protected:
  void AlignControls(TControl* control, TRect& rect) override;
  void DoClose(TCloseAction& action) override;
  void Dispatch(TMessage& m) override;
};

namespace ctl_detail {
// The dock site that would take client at the screen point: from the control under the
// point outwards, the first dock site (not the client nor inside it) whose GetSiteInfo
// says it can dock and whose influence rectangle holds the point; nullptr when none.
TWinControl* FindDockSite(TControl* client, TPoint screen);
// Moves the dock object's control into site: where the site's dock manager says, or at
// the dock rectangle in a site without one.
void PlaceDockClient(TDragDockObject* dock, TWinControl* site);
// Whether a dock drag of control released over no site floats it: it is the client of a
// managed site or floats already.
bool CanFloat(TControl* control);
// Floats the dock object's control in a dock form whose client area is the dock
// rectangle (the form it floats in already, moved there); returns the form.
TWinControl* FloatDockClient(TDragDockObject* dock);
// The dock rectangle shown while a dock drag is over a site (or where a client would
// float): a see-through window with a dotted frame, above everything and passing the
// mouse through. HideDockRect takes it away; DockRectWindow is it, nullptr before the
// first drag.
void ShowDockRect(const TRect& screen);
void HideDockRect();
HWND DockRectWindow();
}  // namespace ctl_detail
