// The dock side of control drags: finding the site under the mouse, the site's and the
// client's events, and moving the client into its new site.
#include "platform/ui/controls/dock.h"

TWinControl* TControl::GetHostDockSite() const {
  TWinControl* parent = GetParent();
  return parent != nullptr && parent->GetDockSite() ? parent : nullptr;
}

void TControl::DoStartDock(TDragDockObject*& dragObject) {
  if (OnStartDock) OnStartDock(this, dragObject);
}

void TControl::DoEndDock(TObject* target, Integer x, Integer y) {
  if (OnEndDock) OnEndDock(this, target, x, y);
}

void TWinControl::GetSiteInfo(TControl* client, TRect& influenceRect, TPoint mousePos, bool& canDock) {
  if (OnGetSiteInfo) OnGetSiteInfo(this, client, influenceRect, mousePos, canDock);
}

void TWinControl::DockOver(TDragDockObject* source, Integer x, Integer y, TDragState state, bool& accept) {
  if (OnDockOver) OnDockOver(this, source, x, y, state, accept);
}

void TWinControl::DockDrop(TDragDockObject* source, Integer x, Integer y) {
  if (OnDockDrop) OnDockDrop(this, source, x, y);
}

bool TWinControl::DoUnDock(TWinControl* newTarget, TControl* client) {
  bool allow = true;
  if (OnUnDock) OnUnDock(this, client, newTarget, allow);
  return allow;
}

namespace {

bool Within(const TControl* control, const TControl* outer) {
  for (; control != nullptr; control = control->GetParent())
    if (control == outer) return true;
  return false;
}

TRect ScreenBounds(TWinControl* control) {
  const TPoint origin = control->ClientToScreen(Point(0, 0));
  return Bounds(origin.x, origin.y, control->GetClientWidth(), control->GetClientHeight());
}

}  // namespace

TWinControl* ctl_detail::FindDockSite(TControl* client, TPoint screen) {
  for (TControl* c = FindDragTarget(screen, true); c != nullptr; c = c->GetParent()) {
    auto* site = dynamic_cast<TWinControl*>(c);
    if (site == nullptr || !site->GetDockSite() || Within(site, client)) continue;
    if (!site->GetShowing() || !site->GetEnabled()) continue;
    TRect influence = ScreenBounds(site);
    bool canDock = true;
    site->GetSiteInfo(client, influence, screen, canDock);
    if (canDock && PtInRect(influence, screen)) return site;
  }
  return nullptr;
}

void ctl_detail::PlaceDockClient(TDragDockObject* dock, TWinControl* site) {
  TControl* client = dock->GetControl();
  const TRect r = dock->GetDockRect();
  const TPoint topLeft = site->ScreenToClient(Point(r.left, r.top));
  if (client->GetParent() != site) client->SetParent(site);
  client->SetBounds(topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top);
  client->Show();
}
