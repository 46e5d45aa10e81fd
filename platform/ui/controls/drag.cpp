// Drag and drop of controls. A drag lives on its source's mouse capture: the source's own
// mouse messages move it and end it, so it needs no loop of its own and a test drives it
// with ordinary input. One drag at a time. A dock drag (DragKind dkDock) runs the same
// way with dock sites as its targets (dock.h).
#include <cstdlib>
#include <memory>

#include "platform/ui/controls/application.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/dock.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/input.h"

namespace {

struct DragState {
  TControl* source = nullptr;   // the control being dragged; nullptr: no drag
  TControl* target = nullptr;   // the control under the mouse while the drag shows
  bool active = false;          // the mouse went past the threshold (or the drag was immediate)
  bool accepted = false;        // the target's last answer
  TPoint start{};               // screen point the threshold is measured from
  TPoint pos{};                 // screen point of the last move
  Integer threshold = 0;        // pixels the mouse moves before the drag shows
  HCURSOR savedCursor = nullptr;  // the cursor before the drag, put back at its end
  TDragDockObject* dock = nullptr;  // a dock drag's object; nullptr: a plain drag
  std::shared_ptr<TDragDockObject> ownDock;  // the dock object the drag made, if it made it
};

DragState drag;

void ShowCursor(TCursor cursor) {
  if (Screen != nullptr) ::SetCursor(Screen->GetCursors(cursor));
}

TPoint ClientPoint(TControl* control, TPoint screen) { return control->ScreenToClient(screen); }

// Asks target about the drag: DragOver, or DockOver for a dock drag (whose sites accept
// unless they refuse).
void AskTarget(TControl* target, TObject* source, TDragDockObject* dock, TPoint screen, TDragState state, bool& accept) {
  const TPoint p = ClientPoint(target, screen);
  if (dock != nullptr) {
    accept = true;
    static_cast<TWinControl*>(target)->DockOver(dock, p.x, p.y, state, accept);
  } else {
    target->DragOver(source, p.x, p.y, state, accept);
  }
}

// Moves the drag to the screen point: the control there is told it was entered (the one
// left is told so) or asked again, and its answer picks the cursor.
void DragTo(TPoint screen) {
  drag.pos = screen;
  TControl* source = drag.source;
  TDragDockObject* dock = drag.dock;
  TControl* target = nullptr;
  if (dock != nullptr) {
    const TPoint grab = dock->GetGrabOffset();
    dock->SetDragPos(screen);
    dock->SetDockRect(Bounds(screen.x - grab.x, screen.y - grab.y, source->GetWidth(), source->GetHeight()));
    target = ctl_detail::FindDockSite(source, screen);
    if (drag.source != source) return;
  } else {
    target = FindDragTarget(screen, false);
  }
  TDragState state = dsDragMove;
  if (target != drag.target) {
    if (drag.target != nullptr) {
      bool ignored = false;
      AskTarget(drag.target, source, dock, screen, dsDragLeave, ignored);
    }
    // A handler may have ended the drag.
    if (drag.source != source) return;
    drag.target = target;
    state = dsDragEnter;
  }
  if (dock != nullptr) dock->SetDragTarget(static_cast<TWinControl*>(target));
  drag.accepted = false;
  if (target != nullptr) {
    bool accept = false;
    AskTarget(target, source, dock, screen, state, accept);
    if (drag.source != source) return;
    drag.accepted = accept && drag.target == target;
  }
  ShowCursor(drag.accepted ? source->GetDragCursor() : crNoDrop);
}

}  // namespace

void TControl::BeginDrag(bool immediate, Integer threshold) {
  if (drag.source != nullptr) return;
  // Taking the capture first: the window losing it must not see a drag to cancel.
  if (GetCaptureControl() != this) SetCaptureControl(this);
  drag = DragState{};
  drag.source = this;
  drag.threshold = threshold >= 0 ? threshold : (Mouse != nullptr ? Mouse->GetDragThreshold() : 5);
  GetCursorPos(&drag.start);
  drag.pos = drag.start;
  drag.savedCursor = ::GetCursor();
  if (dragKind_ == dkDock) {
    TDragDockObject* dock = nullptr;
    DoStartDock(dock);
    if (drag.source != this) return;
    if (dock == nullptr) {
      drag.ownDock = std::make_shared<TDragDockObject>(this);
      dock = drag.ownDock.get();
    }
    const TPoint origin = ClientToScreen(Point(0, 0));
    dock->SetGrabOffset(Point(drag.start.x - origin.x, drag.start.y - origin.y));
    dock->SetDragPos(drag.start);
    dock->SetDockRect(Bounds(origin.x, origin.y, GetWidth(), GetHeight()));
    drag.dock = dock;
  } else {
    DoStartDrag();
  }
  if (immediate && drag.source == this) {
    drag.active = true;
    DragTo(drag.pos);
  }
}

bool TControl::Dragging() const { return drag.source == this; }

void TControl::EndDrag(bool drop) {
  if (drag.source != this) return;
  // The state goes first, so that handlers and the capture's release see no drag.
  const DragState ended = drag;
  drag = DragState{};
  controlState_ &= ~static_cast<TControlState>(csLButtonDown | csClicked);
  ::SetCursor(ended.savedCursor);
  if (GetCaptureControl() == this) SetCaptureControl(nullptr);
  TControl* target = nullptr;
  if (ended.active && ended.target != nullptr) {
    const TPoint p = ClientPoint(ended.target, ended.pos);
    if (drop && ended.accepted && ended.dock != nullptr) {
      // The site left may keep the client; otherwise it moves, and only then is it dropped.
      auto* site = static_cast<TWinControl*>(ended.target);
      TWinControl* host = GetHostDockSite();
      if (host == nullptr || host == site || host->DoUnDock(site, this)) {
        ctl_detail::PlaceDockClient(ended.dock, site);
        target = site;
        site->DockDrop(ended.dock, p.x, p.y);
      } else {
        bool ignored = false;
        AskTarget(site, this, ended.dock, ended.pos, dsDragLeave, ignored);
      }
    } else if (drop && ended.accepted) {
      target = ended.target;
      target->DragDrop(this, p.x, p.y);
    } else {
      bool ignored = false;
      AskTarget(ended.target, this, ended.dock, ended.pos, dsDragLeave, ignored);
    }
  }
  const TPoint p = ClientPoint(target != nullptr ? target : this, ended.pos);
  if (ended.dock != nullptr)
    DoEndDock(target, p.x, p.y);
  else
    DoEndDrag(target, p.x, p.y);
}

void TControl::DragOver(TObject* source, Integer x, Integer y, TDragState state, bool& accept) {
  accept = static_cast<bool>(OnDragOver);
  if (OnDragOver) OnDragOver(this, source, x, y, state, accept);
}

void TControl::DragDrop(TObject* source, Integer x, Integer y) {
  if (OnDragDrop) OnDragDrop(this, source, x, y);
}

void TControl::DoStartDrag() {
  if (OnStartDrag) OnStartDrag(this);
}

void TControl::DoEndDrag(TObject* target, Integer x, Integer y) {
  if (OnEndDrag) OnEndDrag(this, target, x, y);
}

void ctl_detail::DragControlDestroyed(TControl* control) {
  if (drag.source == control) {
    ::SetCursor(drag.savedCursor);
    drag = DragState{};
  } else if (drag.target == control) {
    drag.target = nullptr;
    drag.accepted = false;
  }
}

bool ctl_detail::DragMessage(TControl* control, TMessage& m) {
  TControl* source = drag.source;
  if (source == nullptr) return false;
  // A graphic source holds the capture through its parent's window, which gets the keys
  // and the capture's loss.
  const bool own = control == source;
  const bool host = !own && dynamic_cast<TWinControl*>(source) == nullptr && control == source->GetParent();
  if (!own && !host) return false;
  switch (m.Msg) {
    case WM_MOUSEMOVE: {
      if (!own) return false;
      const TPoint screen = source->ClientToScreen(PointFromLParam(m.LParam));
      drag.pos = screen;
      if (!drag.active) {
        if (std::abs(screen.x - drag.start.x) <= drag.threshold && std::abs(screen.y - drag.start.y) <= drag.threshold)
          return true;
        drag.active = true;
      }
      DragTo(screen);
      return true;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (!own) return false;
      drag.pos = source->ClientToScreen(PointFromLParam(m.LParam));
      // A release before the drag showed drops nothing.
      source->EndDrag(drag.active);
      return true;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      return own;
    case CN_KEYDOWN:
    case WM_KEYDOWN:
      if (m.WParam != VK_ESCAPE) return false;
      source->EndDrag(false);
      m.Result = 1;
      return true;
    case WM_CANCELMODE:
    case WM_CAPTURECHANGED:
      source->EndDrag(false);
      return false;
    default:
      return false;
  }
}
