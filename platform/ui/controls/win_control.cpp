// TWinControl: its window (made, bound to the control, destroyed and remade), its children,
// and its painting.
#include "platform/ui/controls/controls.h"

#include <algorithm>

#include "platform/rtl/consts.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/dock.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"

using ctl_detail::kControlProp;

namespace {

TWinControl* creationControl = nullptr;  // the control whose window is being created

// The procedure every control class registers: the first message of a new window binds
// the window to the control being created and from then on goes to the control.
WNDPROC InitWndProc() {
  static const WNDPROC proc = MakeWindowProc([](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    TWinControl* control = creationControl;
    if (control == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
    creationControl = nullptr;
    return ctl_detail::BindWindow(control, hwnd, msg, wParam, lParam);
  });
  return proc;
}

// Ends a paint that the handler began, on every way out.
struct PaintGuard {
  HWND window;
  PAINTSTRUCT ps;
  bool began = false;
  ~PaintGuard() {
    if (began) EndPaint(window, &ps);
  }
};
}  // namespace

LRESULT ctl_detail::BindWindow(TWinControl* control, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  control->handle_ = hwnd;
  SetWindowLongPtr(hwnd, GWLP_WNDPROC, static_cast<LONG_PTR>(control->objectInstance_));
  SetProp(hwnd, kControlProp, control);
  return CallWindowProc(control->objectInstance_, hwnd, msg, wParam, lParam);
}

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
  objectInstance_ =
      MakeWindowProc([this](HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return MainWndProc(hwnd, msg, w, l); });
  DefWndProc = DefWindowProcHandle();
  brush_->SetColor(GetColor());
}

TWinControl::~TWinControl() {
  Destroying();
  dockManager_.reset();
  if (parent_ != nullptr) {
    RemoveFocus(true);
    SetParent(nullptr);
  }
  if (handle_ != nullptr) DestroyHandle();
  // Children still here go with their parent (the owner frees the rest).
  while (ControlCount() > 0) {
    TControl* child = Controls(ControlCount() - 1);
    Remove(child);
    delete child;  // leaves its owner's list in its destructor
  }
  FreeWindowProc(objectInstance_);
}

HWND TWinControl::GetHandle() {
  HandleNeeded();
  return handle_;
}

void TWinControl::HandleNeeded() {
  if (handle_ != nullptr) return;
  if (parent_ != nullptr) parent_->HandleNeeded();
  CreateHandle();
}

void TWinControl::CreateHandle() {
  if (handle_ != nullptr) return;
  CreateWnd();
  for (Integer i = 0; i < ControlCount(); ++i) Controls(i)->UpdateAnchorRules();
}

void TWinControl::DestroyHandle() {
  if (handle_ == nullptr) return;
  const std::vector<TWinControl*> children = winControls_;
  for (TWinControl* child : children) child->DestroyHandle();
  DestroyWnd();
}

HWND TWinControl::ParentHandle() { return parent_ != nullptr ? parent_->GetHandle() : parentWindow_; }

void TWinControl::CreateParams(TCreateParams& params) {
  params = TCreateParams();
  params.Caption = text_;
  params.Style = WS_CHILD | WS_CLIPSIBLINGS;
  if (GetControlStyle() & csAcceptsControls) {
    params.Style |= WS_CLIPCHILDREN;
    params.ExStyle |= WS_EX_CONTROLPARENT;
  }
  if (!(ComponentState() & csDesigning) && !GetEnabled()) params.Style |= WS_DISABLED;
  if (tabStop_) params.Style |= WS_TABSTOP;
  params.X = GetLeft();
  params.Y = GetTop();
  params.Width = GetWidth();
  params.Height = GetHeight();
  params.WndParent = parent_ != nullptr ? parent_->GetHandle() : parentWindow_;
  params.WindowClass.style = CS_VREDRAW | CS_HREDRAW;
  if (GetControlStyle() & csDoubleClicks) params.WindowClass.style |= CS_DBLCLKS;
  params.WindowClass.lpfnWndProc = DefWindowProcHandle();
  params.WindowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
  params.WinClassName = ClassName();
}

void TWinControl::CreateSubClass(TCreateParams& params, const char* className) {
  WNDCLASS wc;
  if (!GetClassInfo(className, &wc)) throw EOSError(ctlmsg::SWindowClass, 0);
  params.WindowClass = wc;
  params.WindowClass.lpszClassName = nullptr;
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  if (params.WndParent == nullptr && (params.Style & WS_CHILD)) {
    auto* owner = dynamic_cast<TWinControl*>(Owner());
    if (owner != nullptr && (owner->ComponentState() & csReading))
      params.WndParent = owner->GetHandle();
    else
      throw EInvalidOperation(ctlmsg::SParentRequired, {GetName()});
  }
  DefWndProc = params.WindowClass.lpfnWndProc;
  WNDCLASS existing;
  const bool registered = GetClassInfo(params.WinClassName.c_str(), &existing) != 0;
  if (!registered || existing.lpfnWndProc != InitWndProc()) {
    if (registered) UnregisterClass(params.WinClassName.c_str());
    WNDCLASS wc = params.WindowClass;
    wc.lpfnWndProc = InitWndProc();
    wc.lpszClassName = params.WinClassName.c_str();
    if (RegisterClass(&wc) == 0) throw EOSError(ctlmsg::SWindowClass, 0);
  }
  SetControlState(GetControlState() | csCreating);
  creationControl = this;
  try {
    CreateWindowHandle(params);
  } catch (...) {
    creationControl = nullptr;
    SetControlState(GetControlState() & ~static_cast<TControlState>(csCreating));
    throw;
  }
  creationControl = nullptr;
  SetControlState(GetControlState() & ~static_cast<TControlState>(csCreating));
  if (handle_ == nullptr) throw EOSError(ctlmsg::SWindowCreate, 0);
  if ((GetWindowLongPtr(handle_, GWL_STYLE) & WS_CHILD) && GetWindowLongPtr(handle_, GWLP_ID) == 0)
    SetWindowLongPtr(handle_, GWLP_ID, reinterpret_cast<LONG_PTR>(handle_));
  text_.clear();  // the window holds the text now
  UpdateBounds();
  Perform(WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 1);
}

void TWinControl::CreateWindowHandle(const TCreateParams& params) {
  HWND made = CreateWindowEx(params.ExStyle, params.WinClassName.c_str(), params.Caption.c_str(), params.Style,
                             params.X, params.Y, params.Width, params.Height, params.WndParent, 0, params.Param);
  if (made == nullptr) handle_ = nullptr;
}

void TWinControl::DestroyWnd() {
  text_ = GetWindowTextString(handle_);  // kept for the next window
  DestroyWindowHandle();
}

void TWinControl::DestroyWindowHandle() {
  SetControlState(GetControlState() | csDestroyingHandle);
  HWND window = handle_;
  DestroyWindow(window);
  SetControlState(GetControlState() & ~static_cast<TControlState>(csDestroyingHandle));
  handle_ = nullptr;
  showing_ = false;
}

void TWinControl::SetParentWindow(HWND value) {
  if (parent_ != nullptr || parentWindow_ == value) return;
  if (parentWindow_ != nullptr && value != nullptr) {
    parentWindow_ = value;
    if (handle_ != nullptr) ::SetParent(handle_, value);
  } else {
    DestroyHandle();
    parentWindow_ = value;
  }
  UpdateControlState();
}

void TWinControl::RecreateWnd() {
  if (handle_ != nullptr) Perform(CM_RECREATEWND, 0, 0);
}

void TWinControl::CMRecreateWnd(TMessage&) {
  const bool wasFocused = Focused();
  DestroyHandle();
  UpdateControlState();
  if (wasFocused && handle_ != nullptr) ::SetFocus(handle_);
}

LRESULT TWinControl::MainWndProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  TMessage m{msg, wParam, lParam, 0};
  try {
    WindowProc(m);
  } catch (...) {
    if (Application != nullptr) Application->HandleException(this);
  }
  return m.Result;
}

TControl* TWinControl::Controls(Integer index) const {
  const auto i = static_cast<std::size_t>(index);
  if (index < 0 || i >= controls_.size() + winControls_.size()) throw EListError(rtlmsg::SListIndexError, {index});
  return i < controls_.size() ? controls_[i] : winControls_[i - controls_.size()];
}

void TWinControl::Insert(TControl* control) {
  control->parent_ = this;
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    winControls_.push_back(w);
    tabList_.push_back(w);
  } else {
    controls_.push_back(control);
  }
}

void TWinControl::Remove(TControl* control) {
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    std::erase(winControls_, w);
    std::erase(tabList_, w);
  } else {
    std::erase(controls_, control);
  }
  control->parent_ = nullptr;
}

void TWinControl::InsertControl(TControl* control) {
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
  Insert(control);
  if (dockManager_ != nullptr && !dockManager_->Holds(control)) dockManager_->InsertControl(control, alNone, nullptr);
  if (!(control->ComponentState() & csReading)) {
    control->Perform(CM_PARENTCOLORCHANGED, 0, 0);
    control->Perform(CM_PARENTFONTCHANGED, 0, 0);
    control->Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    control->Perform(CM_PARENTBIDIMODECHANGED, 0, 0);
    if (auto* w = dynamic_cast<TWinControl*>(control)) {
      w->Perform(CM_PARENTCTL3DCHANGED, 0, 0);
      w->UpdateControlState();
    } else if (handle_ != nullptr) {
      control->Invalidate();
    }
    AlignControl(control);
  }
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
}

void TWinControl::RemoveControl(TControl* control) {
  Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
  if (auto* w = dynamic_cast<TWinControl*>(control)) {
    w->RemoveFocus(true);
    w->DestroyHandle();
  } else if (handle_ != nullptr) {
    control->InvalidateControl(control->visible_, false);
  }
  Remove(control);
  if (dockManager_ != nullptr) dockManager_->RemoveControl(control);
  Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
  Realign();
}

void TWinControl::RemoveFocus(bool removing) {
  if (TCustomForm* form = GetParentForm(this)) form->DefocusControl(this, removing);
}

bool TWinControl::ContainsControl(TControl* control) const {
  while (control != nullptr && control != this) control = control->GetParent();
  return control != nullptr;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) {
  auto hit = [&](TControl* c) {
    return c->visible_ && (c->enabled_ || allowDisabled) && PtInRect(c->GetBoundsRect(), pos) &&
           c->Perform(CM_HITTEST, 0, PointToLParam(Point(pos.x - c->left_, pos.y - c->top_))) != 0;
  };
  if (allowWinControls)
    for (auto it = winControls_.rbegin(); it != winControls_.rend(); ++it)
      if (hit(*it)) return *it;
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it)
    if (hit(*it)) return *it;
  return nullptr;
}

TControl* TWinControl::FindChildControl(const AnsiString& name) const {
  for (Integer i = 0; i < ControlCount(); ++i)
    if (SameText(Controls(i)->GetName(), name)) return Controls(i);
  return nullptr;
}

void TWinControl::Broadcast(TMessage& message) {
  for (Integer i = 0; i < ControlCount(); ++i) {
    Controls(i)->WindowProc(message);
    if (message.Result != 0) return;
  }
}

void TWinControl::NotifyControls(UINT msg) {
  TMessage m{msg, 0, 0, 0};
  Broadcast(m);
}

void TWinControl::ShowControl(TControl*) {
  if (parent_ != nullptr) parent_->ShowControl(this);
}

// ---- Painting ----

void TWinControl::Invalidate() {
  if (handle_ != nullptr) InvalidateRect(handle_, nullptr, !(GetControlStyle() & csOpaque));
}

void TWinControl::Update() {
  if (handle_ != nullptr) UpdateWindow(handle_);
}

void TWinControl::Repaint() {
  Invalidate();
  Update();
}

HDC TWinControl::GetDeviceContext(HWND& window) {
  HDC dc = GetDC(GetHandle());
  window = handle_;
  return dc;
}

void TWinControl::WMPaint(TMessage& m) {
  if (!(GetControlState() & csCustomPaint) && ControlCount() == 0)
    DefaultHandler(m);
  else
    PaintHandler(m);
}

void TWinControl::PaintHandler(TMessage& m) {
  PaintGuard guard{handle_, {}};
  HDC dc = reinterpret_cast<HDC>(m.WParam);
  if (dc == nullptr) {
    dc = BeginPaint(handle_, &guard.ps);
    guard.began = true;
  }
  if (controls_.empty()) {
    PaintWindow(dc);
  } else {
    const int saved = SaveDC(dc);
    int clip = SIMPLEREGION;
    for (TControl* c : controls_) {
      if (c->visible_ && (c->GetControlStyle() & csOpaque)) {
        clip = ExcludeClipRect(dc, c->left_, c->top_, c->left_ + c->width_, c->top_ + c->height_);
        if (clip == NULLREGION) break;
      }
    }
    if (clip != NULLREGION) PaintWindow(dc);
    RestoreDC(dc, saved);
  }
  if (dockManager_ != nullptr) dockManager_->PaintSite(dc);
  PaintControls(dc, nullptr);
}

void TWinControl::PaintWindow(HDC dc) {
  TMessage m{WM_PAINT, reinterpret_cast<WPARAM>(dc), 0, 0};
  DefaultHandler(m);
}

void TWinControl::PaintControls(HDC dc, TControl* first) {
  std::size_t i = 0;
  if (first != nullptr) {
    auto it = std::find(controls_.begin(), controls_.end(), first);
    if (it != controls_.end()) i = static_cast<std::size_t>(it - controls_.begin());
  }
  for (; i < controls_.size(); ++i) {
    TControl* c = controls_[i];
    const TRect r = c->GetBoundsRect();
    if (!c->visible_ || !RectVisible(dc, &r)) continue;
    const int saved = SaveDC(dc);
    POINT org;
    GetWindowOrgEx(dc, &org);
    SetWindowOrgEx(dc, org.x - c->left_, org.y - c->top_, nullptr);
    IntersectClipRect(dc, 0, 0, c->width_, c->height_);
    c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
    RestoreDC(dc, saved);
  }
}

void TWinControl::WMEraseBkgnd(TMessage& m) {
  if (!doubleBuffered_ || m.WParam == static_cast<WPARAM>(m.LParam)) {
    const TRect r = GetClientRect();
    FillRect(reinterpret_cast<HDC>(m.WParam), &r, brush_->GetHandle());
  }
  m.Result = 1;
}
