#include "widgets/popup_panel.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"

namespace widgets {

// ---- TRzCustomPopup -----------------------------------------------------------------------

TRzCustomPopup::TRzCustomPopup(TComponent* owner) : TRzCustomPanel(owner) {
  SetVisible(false);
  SetBorderWidth(2);
  SetBorderOuter(fsPopup);
  SetFlatColorAdjustment(0);
}

TRect TRzCustomPopup::GetClientRect() {
  TRect r = TRzCustomPanel::GetClientRect();
  AdjustRectForBorders(r, false);
  return r;
}

void TRzCustomPopup::Paint() {
  if (ThemeServices()->ThemesEnabled()) {
    // The themed frame sits on the client area; the margin around it keeps the popup's
    // colour, which the panel's erase does not lay down here.
    TCanvas* canvas = GetCanvas();
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->GetBrush()->SetColor(GetColor());
    canvas->FillRect(TRect{0, 0, GetWidth(), GetHeight()});
    ThemeServices()->DrawElement(canvas->GetHandle(), ThemeServices()->GetElementDetails(teEditTextDisabled),
                                 GetClientRect());
    return;
  }
  TRzCustomPanel::Paint();
}

// ---- TRzPopup -----------------------------------------------------------------------------

TRzPopup::TRzPopup(TComponent* owner, TRzPopupPanel* panel) : TRzCustomPopup(owner), panel_(panel) {
  SetCtl3D(false);
  SetColor(panel->GetColor());
  GetFont()->Assign(panel->GetFont());
  SetHint(panel->GetHint());
  SetShowHint(panel->GetShowHint());
  SetBorderOuter(panel->GetBorderOuter());
  SetFlatColor(panel->GetFlatColor());
}

void TRzPopup::CreateParams(TCreateParams& params) {
  TRzCustomPanel::CreateParams(params);
  params.Style = WS_POPUP;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  // Owned by the panel's form, so that it stays with that form; it is no child control of
  // the form, whose showing and layout would otherwise take it in.
  TCustomForm* form = GetParentForm(panel_);
  params.WndParent = form != nullptr ? form->GetHandle() : nullptr;
}

void TRzPopup::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_MOUSEACTIVATE: m.Result = MA_NOACTIVATE; return;
    case WM_NCACTIVATE: m.Result = 0; return;
    case WM_SYSCOMMAND: PostMessage(GetHandle(), CM_RZPOPUPCLOSE, 0, 0); return;
    case WM_ACTIVATEAPP:
      // The window system sends the change of the application's activation to every
      // top-level window instead of posting it, so the loop never meets it in the queue:
      // it ends the popup from here.
      if (open_) PostMessage(GetHandle(), CM_RZPOPUPCLOSE, 0, 0);
      break;
    default: break;
  }
  if (m.Msg >= WM_KEYFIRST && m.Msg <= WM_KEYLAST) {
    if (m.WParam == VK_ESCAPE && EscapeCloses(m.Msg, m.LParam)) PostMessage(GetHandle(), CM_RZPOPUPCLOSE, 0, 0);
    if (keyTarget_ != nullptr) {
      keyTarget_->Perform(m.Msg, m.WParam, m.LParam);
      return;
    }
  }
  TRzCustomPopup::WndProc(m);
}

// An Escape pressed before the popup showed, typically the one that ended the popup dropped
// just before when the program drops it down again at once, is no answer to this popup: its
// repeats and its release, still queued and reaching this popup through the focus, pass by.
// A new press of Escape ends the popup.
bool TRzPopup::EscapeCloses(UINT msg, LPARAM lParam) {
  if (!heldEscape_) return true;
  if (msg == WM_KEYUP || msg == WM_SYSKEYUP) {
    heldEscape_ = false;
    return false;
  }
  if ((lParam & KF_REPEAT_BIT) != 0) return false;
  heldEscape_ = false;
  return true;
}

bool TRzPopup::OwnsWindow(HWND h) {
  for (; h != nullptr; h = ::GetParent(h))
    if (h == GetHandle()) return true;
  return false;
}

void TRzPopup::HideAndRestore() {
  if (HandleAllocated())
    SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_HIDEWINDOW);
  std::vector<TControl*> children;
  for (Integer i = 0; i < ControlCount(); ++i) children.push_back(Controls(i));
  for (TControl* c : children) c->SetParent(panel_);
  SetVisible(false);
}

bool TRzPopup::Popup(TControl* control, TAlignment alignment, Integer offsetX, Integer offsetY) {
  TRect r = control->GetBoundsRect();
  if (control->GetParent() != nullptr) {
    const POINT tl = control->GetParent()->ClientToScreen(Point(r.left, r.top));
    r = TRect{tl.x, tl.y, tl.x + (r.right - r.left), tl.y + (r.bottom - r.top)};
  }
  std::vector<TControl*> children;
  for (Integer i = panel_->ControlCount() - 1; i >= 0; --i) children.push_back(panel_->Controls(i));
  for (TControl* c : children) c->SetParent(this);
  keyTarget_ = nullptr;
  for (Integer i = 0; i < ControlCount() && keyTarget_ == nullptr; ++i)
    if (auto* w = dynamic_cast<TWinControl*>(Controls(i)); w != nullptr && w->GetEnabled() && w->GetVisible())
      keyTarget_ = w;
  // The control the popup drops from gives up the keyboard while the popup shows; the keys
  // typed meanwhile reach the key target through the loop.
  ::SetFocus(panel_->GetHandle());
  const Integer w = panel_->GetWidth(), h = panel_->GetHeight();
  Integer left = alignment == taRightJustify ? r.right - w : alignment == taCenter ? (r.left + r.right - w) / 2 : r.left;
  Integer top = r.bottom;
  if (offsetX != -1 || offsetY != -1) {
    left = r.left + offsetX;
    top = r.top + offsetY;
  }
  // Inside the work area of the monitor nearest to that point (the screen's work area when
  // there is none), so that no desktop panel covers the popup.
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromPoint(POINT{left, top}, MONITOR_DEFAULTTONEAREST), &info))
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &info.rcWork, 0);
  const RECT work = info.rcWork;
  if (left + w > work.right) left = work.right - w;
  if (top + h > work.bottom) top = r.top - h;
  left = std::max<Integer>(left, work.left);
  top = std::max<Integer>(top, work.top);
  SetBounds(left, top, w, h);
  SetWindowPos(GetHandle(), HWND_TOPMOST, left, top, w, h, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  SetVisible(true);
  // A window without a parent form is not reached by the showing of a form's controls: the
  // children just moved here are shown from here.
  UpdateShowing();
  // The key state follows the key messages taken so far, so a press whose release is still
  // queued shows as down. It also stays down when a release went to no window at all; such a
  // press has ended: the key is up and no release of it waits.
  heldEscape_ = GetKeyState(VK_ESCAPE) < 0 &&
                (GetAsyncKeyState(VK_ESCAPE) < 0 || MessageWaiting(nullptr, WM_KEYUP, VK_ESCAPE) ||
                 MessageWaiting(nullptr, WM_SYSKEYUP, VK_ESCAPE));
  open_ = true;
  try {
    for (;;) {
      if (Application->GetTerminated()) break;
      MSG msg;
      if (!PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
        Application->HandleMessage();  // idles and waits
        continue;
      }
      if (msg.message == WM_KILLFOCUS || msg.message == CM_RZPOPUPCLOSE) {
        if (msg.message == CM_RZPOPUPCLOSE) PeekMessage(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
        break;
      }
      if (msg.message == WM_ACTIVATEAPP || msg.message == CM_DEACTIVATE) break;
      const bool press = msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONDBLCLK ||
                         msg.message == WM_RBUTTONDOWN || msg.message == WM_RBUTTONDBLCLK ||
                         msg.message == WM_MBUTTONDOWN || msg.message == WM_MBUTTONDBLCLK ||
                         msg.message == WM_NCLBUTTONDOWN || msg.message == WM_NCRBUTTONDOWN ||
                         msg.message == WM_NCMBUTTONDOWN;
      if (press && !OwnsWindow(msg.hwnd)) {
        PeekMessage(&msg, nullptr, msg.message, msg.message, PM_REMOVE);  // the click is eaten
        break;
      }
      if (msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) {
        PeekMessage(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
        SendMessage(GetHandle(), msg.message, msg.wParam, msg.lParam);
        continue;
      }
      Application->HandleMessage();
    }
  } catch (...) {
    HideAndRestore();
    throw;
  }
  HideAndRestore();
  return !open_;
}

// ---- TRzPopupPanel ------------------------------------------------------------------------

TRzPopupPanel::TRzPopupPanel(TComponent* owner) : TRzCustomPopup(owner) {
  SetBounds(GetLeft(), GetTop(), 100, 100);
  SetAlignment(taRightJustify);
  SetColor(clBtnFace);
  SetParentColor(false);
  SetAutoSize(true);
}

namespace {
// Whether a child takes part in the panel's auto-size: shown and not filling the client area.
bool Sized(TControl* c) { return c->GetVisible() && c->GetAlign() != alClient; }
}  // namespace

// The extent of the children plus the room the borders take on each side. The children's
// top-left corner is the client area's (AlignControls puts them there), so none lies under
// a border and none is cut off at the right or the bottom.
bool TRzPopupPanel::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  constexpr Integer kNone = std::numeric_limits<Integer>::max();
  Integer left = kNone, top = kNone, right = 0, bottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (!Sized(c)) continue;
    left = std::min(left, c->GetLeft());
    top = std::min(top, c->GetTop());
    right = std::max(right, c->GetLeft() + c->GetWidth());
    bottom = std::max(bottom, c->GetTop() + c->GetHeight());
  }
  if (left == kNone) return true;  // no children: the size asked for
  TRect inner = GetClientRect();
  AdjustClientRect(inner);
  newWidth = inner.left + (right - left) + (GetWidth() - inner.right);
  newHeight = inner.top + (bottom - top) + (GetHeight() - inner.bottom);
  return true;
}

void TRzPopupPanel::AlignControls(TControl* control, TRect& rect) {
  TRzCustomPopup::AlignControls(control, rect);
  if (!GetAutoSize() || (ComponentState() & csLoading)) return;
  TRect inner = GetClientRect();
  AdjustClientRect(inner);
  constexpr Integer kNone = std::numeric_limits<Integer>::max();
  Integer left = kNone, top = kNone;
  for (Integer i = 0; i < ControlCount(); ++i)
    if (TControl* c = Controls(i); Sized(c) && c->GetAlign() == alNone) {
      left = std::min(left, c->GetLeft());
      top = std::min(top, c->GetTop());
    }
  if (left != kNone && (left != inner.left || top != inner.top))
    for (Integer i = 0; i < ControlCount(); ++i)
      if (TControl* c = Controls(i); Sized(c) && c->GetAlign() == alNone)
        c->SetBounds(c->GetLeft() - left + inner.left, c->GetTop() - top + inner.top, c->GetWidth(), c->GetHeight());
  AdjustSize();
}

// Forms here keep no automatic scroll range, so there is none to hold while the popup
// shows.
bool TRzPopupPanel::Popup(TControl* control) {
  if (popup_ != nullptr) return false;
  TCustomForm* form = GetParentForm(control);
  TWinControl* active = form != nullptr ? form->GetActiveControl() : nullptr;
  if (OnPopup) OnPopup(this);
  // A window of its own made afresh: the popup gives the keyboard focus to it.
  RecreateWnd();
  HandleNeeded();
  auto popup = std::make_unique<TRzPopup>(this, this);
  popup_ = popup.get();
  // The focus goes back only while the application is active: taking it would activate
  // the application again after the user switched away.
  auto restoreFocus = [&] {
    popup_ = nullptr;
    if (active != nullptr && GetActiveWindow() != nullptr && active->CanFocus()) active->SetFocus();
  };
  bool accepted = false;
  try {
    accepted = popup_->Popup(control, GetAlignment());
    if (OnClose) OnClose(this);
  } catch (...) {
    restoreFocus();
    throw;
  }
  restoreFocus();
  return accepted;
}

void TRzPopupPanel::WndProc(TMessage& m) {
  if (m.Msg == WM_DESTROY) Close();
  TRzCustomPopup::WndProc(m);
}

void TRzPopupPanel::Close() {
  if (popup_ == nullptr || !popup_->Open()) return;
  popup_->SetOpen(false);
  PostMessage(popup_->GetHandle(), CM_RZPOPUPCLOSE, 0, 0);
}

}  // namespace widgets
