// The dock side of control drags: finding the site under the mouse, the site's and the
// client's events, and moving the client into its new site.
#include "platform/ui/controls/dock.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "platform/ui/controls/application.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"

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
  if (dockManager_ != nullptr && state != dsDragLeave) dockManager_->PositionDockRect(source, Point(x, y));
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
  const TWinControl* oldParent = client->GetParent();
  if (TDockTree* manager = site->GetDockManager()) {
    // Registered first, so that the site's realignment on taking the child lays it out.
    manager->InsertControl(client, dock->GetDropAlign(), dock->GetDropOnControl());
    if (oldParent != site)
      client->SetParent(site);
    else
      site->Realign();
    site->Invalidate();
  } else {
    const TRect r = dock->GetDockRect();
    const TPoint topLeft = site->ScreenToClient(Point(r.left, r.top));
    if (oldParent != site) client->SetParent(site);
    client->SetBounds(topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top);
  }
  client->Show();
}

bool ctl_detail::CanFloat(TControl* control) {
  TWinControl* parent = control->GetParent();
  if (dynamic_cast<TDockForm*>(parent) != nullptr) return true;
  TWinControl* host = control->GetHostDockSite();
  return host != nullptr && host->GetDockManager() != nullptr && host->GetDockManager()->Holds(control);
}

TWinControl* ctl_detail::FloatDockClient(TDragDockObject* dock) {
  TControl* client = dock->GetControl();
  auto* form = dynamic_cast<TDockForm*>(client->GetParent());
  if (form == nullptr) {
    TComponent* owner = client->GetOwner() != nullptr ? client->GetOwner() : static_cast<TComponent*>(Application);
    form = new TDockForm(owner);
    form->SetCaption(client->GetCaption());
  }
  const TRect r = dock->GetDockRect();
  form->HandleNeeded();
  form->SetClientWidth(r.right - r.left);
  form->SetClientHeight(r.bottom - r.top);
  // The frame's offset from the window's corner to its client area's.
  const TPoint origin = form->ClientToScreen(Point(0, 0));
  form->SetBounds(r.left - (origin.x - form->GetLeft()), r.top - (origin.y - form->GetTop()), form->GetWidth(),
                  form->GetHeight());
  if (client->GetParent() != form) client->SetParent(form);
  client->Show();
  form->Show();
  return form;
}

// ---- The dock rectangle on the screen ----

namespace {

constexpr const char* kDockRectClass = "VorlixDockRect";
constexpr COLORREF kSeeThrough = RGB(255, 0, 255);  // the colour key: the inside shows what lies below
constexpr int kDockRectLine = 3;                    // the frame's width

HWND dockRectWindow = nullptr;

bool IsDockRectWindow(HWND hwnd) {
  char name[32] = {};
  return hwnd != nullptr && IsWindow(hwnd) && GetClassName(hwnd, name, sizeof name) > 0 &&
         std::string_view(name) == kDockRectClass;
}

LRESULT DockRectProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r{};
      GetClientRect(hwnd, &r);
      HBRUSH key = CreateSolidBrush(kSeeThrough);
      FillRect(dc, &r, key);
      DeleteObject(key);
      // A frame dotted black and white, seen on any background.
      for (int y = r.top; y < r.bottom; ++y) {
        const bool band = y < r.top + kDockRectLine || y >= r.bottom - kDockRectLine;
        for (int x = r.left; x < r.right; ++x)
          if (band || x < r.left + kDockRectLine || x >= r.right - kDockRectLine)
            SetPixel(dc, x, y, ((x + y) & 1) ? RGB(0, 0, 0) : RGB(255, 255, 255));
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void ctl_detail::ShowDockRect(const TRect& screen) {
  if (!IsDockRectWindow(dockRectWindow)) {
    WNDCLASS existing;
    if (!GetClassInfo(kDockRectClass, &existing)) {
      static const WNDPROC proc = MakeWindowProc(DockRectProc);
      WNDCLASS wc;
      wc.lpfnWndProc = proc;
      wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
      wc.lpszClassName = kDockRectClass;
      RegisterClass(&wc);
    }
    dockRectWindow = CreateWindowEx(WS_EX_LAYERED | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE,
                                    kDockRectClass, "", WS_POPUP, screen.left, screen.top, 0, 0, nullptr, 0, nullptr);
    if (dockRectWindow == nullptr) return;
    SetLayeredWindowAttributes(dockRectWindow, kSeeThrough, 255, LWA_COLORKEY);
  }
  SetWindowPos(dockRectWindow, HWND_TOPMOST, screen.left, screen.top, screen.right - screen.left,
               screen.bottom - screen.top, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(dockRectWindow, nullptr, FALSE);
}

void ctl_detail::HideDockRect() {
  if (IsDockRectWindow(dockRectWindow)) ShowWindow(dockRectWindow, SW_HIDE);
}

HWND ctl_detail::DockRectWindow() { return IsDockRectWindow(dockRectWindow) ? dockRectWindow : nullptr; }

// ---- TWinControl: the dock manager ----

void TWinControl::SetDockSite(bool value) {
  if (dockSite_ == value) return;
  dockSite_ = value;
  UpdateDockManager();
}

void TWinControl::SetUseDockManager(bool value) {
  if (useDockManager_ == value) return;
  useDockManager_ = value;
  UpdateDockManager();
}

std::unique_ptr<TDockTree> TWinControl::CreateDockManager() { return std::make_unique<TDockTree>(this); }

void TWinControl::UpdateDockManager() {
  const bool wanted = dockSite_ && useDockManager_;
  if (wanted == (dockManager_ != nullptr)) return;
  if (wanted) {
    dockManager_ = CreateDockManager();
    if (dockManager_ == nullptr) return;
    // The children the site holds already are its first clients.
    for (Integer i = 0; i < ControlCount(); ++i) dockManager_->InsertControl(Controls(i), alNone, nullptr);
  } else {
    dockManager_.reset();
  }
  Realign();
  Invalidate();
}

// ---- TDockTree ----

TDockTree::TDockTree(TWinControl* dockSite) : dockSite_(dockSite) {}

TDockTree::~TDockTree() = default;

bool TDockTree::Holds(TControl* control) const {
  return std::find(clients_.begin(), clients_.end(), control) != clients_.end();
}

void TDockTree::InsertControl(TControl* control, TAlign insertAt, TControl* dropControl) {
  if (dropControl == control && Holds(control)) return;
  RemoveControl(control);
  auto at = std::find(clients_.begin(), clients_.end(), dropControl);
  if (at != clients_.end() && (insertAt == alRight || insertAt == alBottom)) ++at;
  clients_.insert(at, control);
  zones_.resize(clients_.size());
}

void TDockTree::RemoveControl(TControl* control) {
  auto it = std::find(clients_.begin(), clients_.end(), control);
  if (it == clients_.end()) return;
  zones_.erase(zones_.begin() + (it - clients_.begin()));
  clients_.erase(it);
  if (closing_ == control) closing_ = nullptr;
}

TRect TDockTree::LayoutRect() const {
  TRect r = dockSite_->GetClientRect();
  dockSite_->AdjustClientRect(r);
  return r;
}

void TDockTree::ResetBounds(const TRect& rect) {
  std::vector<std::size_t> shown;
  for (std::size_t i = 0; i < clients_.size(); ++i) {
    zones_[i] = TRect{};
    if (clients_[i]->GetVisible()) shown.push_back(i);
  }
  const bool across = GrabbersOnLeft();
  const LONG start = across ? rect.left : rect.top;
  const LONG extent = std::max<LONG>(0, across ? rect.right - rect.left : rect.bottom - rect.top);
  const LONG n = static_cast<LONG>(shown.size());
  for (LONG k = 0; k < n; ++k) {
    const LONG a = start + extent * k / n, b = start + extent * (k + 1) / n;
    TRect zone = across ? TRect{a, rect.top, b, rect.bottom} : TRect{rect.left, a, rect.right, b};
    zones_[shown[k]] = zone;
    const TRect grabber = GrabberRect(zone);
    if (across)
      zone.left = std::min(zone.right, grabber.right);
    else
      zone.top = std::min(zone.bottom, grabber.bottom);
    clients_[shown[k]]->SetBounds(zone.left, zone.top, zone.right - zone.left, zone.bottom - zone.top);
  }
}

TRect TDockTree::ZoneRect(TControl* control) const {
  auto it = std::find(clients_.begin(), clients_.end(), control);
  if (it == clients_.end() || !control->GetVisible()) return TRect{};
  return zones_[static_cast<std::size_t>(it - clients_.begin())];
}

TRect TDockTree::GrabberRect(const TRect& zone) const {
  const Integer size = GrabberSize();
  if (GrabbersOnLeft()) return TRect{zone.left, zone.top, zone.left + size, zone.bottom};
  return TRect{zone.left, zone.top, zone.right, zone.top + size};
}

TRect TDockTree::CloseRect(const TRect& grabber) const {
  const Integer size = GrabberSize();
  if (GrabbersOnLeft()) return TRect{grabber.left + 1, grabber.top + 1, grabber.left + size - 2, grabber.top + size - 2};
  return TRect{grabber.right - size - 1, grabber.top + 1, grabber.right - 2, grabber.top + size - 2};
}

TControl* TDockTree::GrabberAt(TPoint p) const {
  for (TControl* c : clients_) {
    const TRect zone = ZoneRect(c);
    if (!IsRectEmpty(&zone) && PtInRect(GrabberRect(zone), p)) return c;
  }
  return nullptr;
}

void TDockTree::PositionDockRect(TDragDockObject* source, TPoint p) {
  TControl* client = source->GetControl();
  TControl* over = nullptr;
  TRect zone{};
  // The zone under the mouse, or the nearest one along the row or column.
  const bool across = GrabbersOnLeft();
  LONG best = 0;
  for (TControl* c : clients_) {
    const TRect z = ZoneRect(c);
    if (IsRectEmpty(&z)) continue;
    const LONG at = across ? p.x : p.y, lo = across ? z.left : z.top, hi = across ? z.right : z.bottom;
    const LONG distance = at < lo ? lo - at : at >= hi ? at - hi + 1 : 0;
    if (over == nullptr || distance < best) {
      over = c;
      zone = z;
      best = distance;
    }
  }
  TRect r;
  if (over == nullptr) {
    r = LayoutRect();
    source->SetDropOnControl(nullptr);
    source->SetDropAlign(alClient);
  } else if (over == client) {
    r = zone;
    source->SetDropOnControl(client);
    source->SetDropAlign(alClient);
  } else {
    r = zone;
    TAlign side;
    if (across) {
      const LONG mid = (zone.left + zone.right) / 2;
      side = p.x < mid ? alLeft : alRight;
      (side == alLeft ? r.right : r.left) = mid;
    } else {
      const LONG mid = (zone.top + zone.bottom) / 2;
      side = p.y < mid ? alTop : alBottom;
      (side == alTop ? r.bottom : r.top) = mid;
    }
    source->SetDropOnControl(over);
    source->SetDropAlign(side);
  }
  const TPoint topLeft = dockSite_->ClientToScreen(Point(r.left, r.top));
  source->SetDockRect(Bounds(topLeft.x, topLeft.y, r.right - r.left, r.bottom - r.top));
}

void TDockTree::PaintSite(HDC dc) {
  TCanvas canvas;
  canvas.SetHandle(dc);
  for (TControl* c : clients_) {
    const TRect zone = ZoneRect(c);
    if (IsRectEmpty(&zone)) continue;
    const TRect grabber = GrabberRect(zone);
    if (!RectVisible(dc, &grabber)) continue;
    const int saved = SaveDC(dc);
    PaintDockFrame(&canvas, c, grabber);
    RestoreDC(dc, saved);
  }
  canvas.SetHandle(nullptr);
}

void TDockTree::PaintDockFrame(TCanvas* canvas, TControl*, const TRect& grabber) {
  const TRect close = CloseRect(grabber);
  HDC dc = canvas->GetHandle();
  // Two raised ridges along the strip, stopping short of the close button.
  for (int k = 0; k < 2; ++k) {
    TRect ridge;
    if (GrabbersOnLeft())
      ridge = TRect{grabber.left + 3 + 4 * k, close.bottom + 2, grabber.left + 6 + 4 * k, grabber.bottom - 2};
    else
      ridge = TRect{grabber.left + 2, grabber.top + 3 + 4 * k, close.left - 2, grabber.top + 6 + 4 * k};
    if (ridge.right > ridge.left && ridge.bottom > ridge.top) DrawEdge(dc, &ridge, BDR_RAISEDINNER, BF_RECT);
  }
  TRect button = close;
  DrawFrameControl(dc, &button, DFC_CAPTION, DFCS_CAPTIONCLOSE);
}

bool TDockTree::MouseMessage(TMessage& m) {
  const TPoint p = PointFromLParam(m.LParam);
  switch (m.Msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      closing_ = nullptr;
      TControl* client = GrabberAt(p);
      if (client == nullptr) return false;
      if (PtInRect(CloseRect(GrabberRect(ZoneRect(client))), p)) {
        // The release decides, wherever it happens.
        closing_ = client;
        SetCaptureControl(dockSite_);
      } else {
        client->BeginDock(false);
      }
      return true;
    }
    case WM_LBUTTONUP: {
      TControl* client = closing_;
      closing_ = nullptr;
      if (client == nullptr) return false;
      if (GetCaptureControl() == dockSite_) SetCaptureControl(nullptr);
      if (GrabberAt(p) == client && PtInRect(CloseRect(GrabberRect(ZoneRect(client))), p)) client->Hide();
      return true;
    }
    default: return false;
  }
}

// ---- TDockForm ----

TDockForm::TDockForm(TComponent* owner) : TCustomForm(owner) {
  SetBorderStyle(bsSizeToolWin);
  SetBorderIcons(biSystemMenu);
}

TControl* TDockForm::GetClient() const { return ControlCount() > 0 ? Controls(0) : nullptr; }

void TDockForm::AlignControls(TControl*, TRect& rect) {
  for (Integer i = 0; i < ControlCount(); ++i)
    Controls(i)->SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void TDockForm::DoClose(TCloseAction& action) {
  TCustomForm::DoClose(action);
  action = caHide;
  if (TControl* client = GetClient()) client->Hide();
}

void TDockForm::Dispatch(TMessage& m) {
  // A form its client left (docked elsewhere or freed) goes once the messages queued are done.
  if (m.Msg == CM_CONTROLLISTCHANGE && m.LParam == 0 && !(ComponentState() & csDestroying)) {
    TCustomForm::Dispatch(m);
    if (ControlCount() == 0) {
      Hide();
      Release();
    }
    return;
  }
  // The caption moves the client, not the window: a dock drag that may take it into a site.
  if (m.Msg == WM_NCLBUTTONDOWN && m.WParam == HTCAPTION) {
    if (TControl* client = GetClient()) {
      client->BeginDock(false);
      m.Result = 0;
      return;
    }
  }
  TCustomForm::Dispatch(m);
}
