// TWinControl: the messages of its window, keys and dialog keys, focus and tab order, and
// the state changes it passes on to its children.
#include "platform/ui/controls/controls.h"

#include <algorithm>

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/dock.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

using ctl_detail::captureControl;
using ctl_detail::kControlProp;

// ---- Messages ----

void TWinControl::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      if (form != nullptr && !form->SetFocusedControl(this)) return;
      SetIme();
      break;
    }
    case WM_KILLFOCUS:
      if (GetControlState() & csFocusing) return;
      break;
    case WM_NCHITTEST:
      TControl::WndProc(m);
      if (m.Result == HTTRANSPARENT && ControlAtPos(ScreenToClient(PointFromLParam(m.LParam)), false) != nullptr)
        m.Result = HTCLIENT;
      return;
    case WM_CANCELMODE:
      if (handle_ != nullptr && GetCapture() == handle_ && captureControl != nullptr && captureControl->GetParent() == this)
        captureControl->Perform(WM_CANCELMODE, 0, 0);
      break;
    default:
      if (dockManager_ != nullptr && (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK || m.Msg == WM_LBUTTONUP) &&
          (!handle_ || GetCapture() != handle_ || captureControl == nullptr || captureControl == this) &&
          dockManager_->MouseMessage(m))
        return;
      if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL && IsControlMouseMsg(m)) {
        if (m.Result == 0 && handle_ != nullptr) DefWindowProc(handle_, m.Msg, m.WParam, m.LParam);
        return;
      }
      break;
  }
  TControl::WndProc(m);
}

// Mouse messages over a graphic child (or for the one holding the capture) go to it, in
// its own coordinates.
bool TWinControl::IsControlMouseMsg(TMessage& m) {
  TControl* control = nullptr;
  if (handle_ != nullptr && GetCapture() == handle_) {
    if (captureControl != nullptr && captureControl->GetParent() == this) control = captureControl;
  } else {
    control = ControlAtPos(PointFromLParam(m.LParam), false);
  }
  if (control == nullptr) return false;
  const TPoint p = PointFromLParam(m.LParam);
  m.Result = control->Perform(m.Msg, m.WParam, PointToLParam(Point(p.x - control->left_, p.y - control->top_)));
  return true;
}

static HWND ItemMessageControl(HWND parent, const TMessage& m);

// A graphic child under the point is asked first, as the mouse messages go to it; when it
// leaves the request unanswered but has a menu of its own, the default handling shows that
// menu, so the window itself is not asked.
void TWinControl::WMContextMenu(TMessage& m) {
  const TPoint screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
  if (!(ComponentState() & csDesigning) && (screen.x != -1 || screen.y != -1)) {
    if (TControl* inner = ControlAtPos(ScreenToClient(screen), false)) {
      if (inner->Perform(WM_CONTEXTMENU, m.WParam, m.LParam) != 0) {
        m.Result = 1;
        return;
      }
      TPopupMenu* menu = inner->GetPopupMenu();
      if (menu != nullptr && menu->GetAutoPopup()) {
        DefaultHandler(m);
        return;
      }
    }
  }
  TControl::WMContextMenu(m);
}

void TWinControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_PAINT: WMPaint(m); return;
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_WINDOWPOSCHANGED: WMWindowPosChanged(m); return;
    case WM_SIZE: WMSize(m); return;
    case WM_MOVE: WMMove(m); return;
    case WM_SETFOCUS: WMSetFocus(m); return;
    case WM_KILLFOCUS: WMKillFocus(m); return;
    case WM_KEYDOWN: WMKeyDown(m); return;
    case WM_SYSKEYDOWN: WMSysKeyDown(m); return;
    case WM_KEYUP: WMKeyUp(m); return;
    case WM_SYSKEYUP: WMSysKeyUp(m); return;
    case WM_CHAR: WMChar(m); return;
    case WM_SETCURSOR: WMSetCursor(m); return;
    case WM_COMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL: WMCommand(m); return;
    case WM_NOTIFY: WMNotify(m); return;
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
      if (!DoControlMsg(ItemMessageControl(handle_, m), m)) DefaultHandler(m);
      return;
    case WM_DESTROY: WMDestroy(m); return;
    case WM_NCDESTROY: WMNCDestroy(m); return;
    case WM_SYSCOLORCHANGE:
      Perform(CM_SYSCOLORCHANGE, 0, 0);
      DefaultHandler(m);
      return;
    case WM_GETDLGCODE: WMGetDlgCode(m); return;
    case CN_KEYDOWN: CNKeyDown(m); return;
    case CN_KEYUP: CNKeyUp(m); return;
    case CN_CHAR: CNChar(m); return;
    case CN_SYSKEYDOWN: CNSysKeyDown(m); return;
    case CN_SYSCHAR: CNSysChar(m); return;
    case CM_DIALOGKEY: CMDialogKey(m); return;
    case CM_DIALOGCHAR: CMDialogChar(m); return;
    case CM_ENTER: CMEnter(m); return;
    case CM_EXIT: CMExit(m); return;
    case CM_FOCUSCHANGED: CMFocusChanged(m); return;
    case CM_CHILDKEY: CMChildKey(m); return;
    case CM_WANTSPECIALKEY: CMWantSpecialKey(m); return;
    case CM_RECREATEWND: CMRecreateWnd(m); return;
    case CM_INVALIDATE: CMInvalidate(m); return;
    case CM_PARENTCTL3DCHANGED: CMParentCtl3DChanged(m); return;
    default: TControl::Dispatch(m); return;
  }
}

void TWinControl::CMChildKey(TMessage& m) {
  m.Result = GetParent() != nullptr ? GetParent()->Perform(CM_CHILDKEY, m.WParam, m.LParam) : 0;
}

void TWinControl::DefaultHandler(TMessage& m) {
  if (handle_ == nullptr) {
    TControl::DefaultHandler(m);
    return;
  }
  if (m.Msg >= WM_CTLCOLORMSGBOX && m.Msg <= WM_CTLCOLORSTATIC) {
    m.Result = SendMessage(reinterpret_cast<HWND>(m.LParam), CN_BASE + m.Msg, m.WParam, m.LParam);
    return;
  }
  if (m.Msg >= CN_CTLCOLORMSGBOX && m.Msg <= CN_CTLCOLORSTATIC) {
    auto dc = reinterpret_cast<HDC>(m.WParam);
    SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
    SetBkColor(dc, ColorToRGB(brush_->GetColor()));
    m.Result = reinterpret_cast<LRESULT>(brush_->GetHandle());
    return;
  }
  m.Result = CallWindowProc(DefWndProc, handle_, m.Msg, m.WParam, m.LParam);
}

void TWinControl::WMWindowPosChanged(TMessage& m) {
  if (!(GetControlState() & csDestroyingHandle)) UpdateBounds();
  DefaultHandler(m);
}

void TWinControl::WMSize(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
  Realign();
  if (!(ComponentState() & csLoading)) Resize();
}

void TWinControl::WMMove(TMessage& m) {
  UpdateBounds();
  DefaultHandler(m);
}

void TWinControl::SetIme() {
  if (!InputMethodsAvailable() || handle_ == nullptr) return;
  if (!imeName_.empty()) ::SetImeName(imeName_);
  ::SetImeMode(handle_, imeMode_);
}

void TWinControl::WMSetFocus(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

// The control an owner-draw message is about: the window its record names, or for a
// record without one the child whose id matches.
static HWND ItemMessageControl(HWND parent, const TMessage& m) {
  if (m.LParam == 0) return nullptr;
  switch (m.Msg) {
    case WM_DRAWITEM: return reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam)->hwndItem;
    case WM_DELETEITEM: return reinterpret_cast<const DELETEITEMSTRUCT*>(m.LParam)->hwndItem;
    case WM_COMPAREITEM: return reinterpret_cast<const COMPAREITEMSTRUCT*>(m.LParam)->hwndItem;
    default: break;
  }
  const auto* mis = reinterpret_cast<const MEASUREITEMSTRUCT*>(m.LParam);
  if (mis->hwndItem != nullptr) return mis->hwndItem;
  for (HWND c = GetWindow(parent, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
    if (static_cast<UINT>(GetWindowLongPtr(c, GWLP_ID)) == mis->CtlID) return c;
  }
  return nullptr;
}

bool TWinControl::DoControlMsg(HWND control, TMessage& m) {
  TWinControl* target = FindControl(control);
  if (target == nullptr || target == this) return false;
  m.Result = target->Perform(CN_BASE + m.Msg, m.WParam, m.LParam);
  return true;
}

void TWinControl::WMCommand(TMessage& m) {
  if (!DoControlMsg(reinterpret_cast<HWND>(m.LParam), m)) DefaultHandler(m);
}

void TWinControl::WMNotify(TMessage& m) {
  const auto* header = reinterpret_cast<const NMHDR*>(m.LParam);
  if (header == nullptr || !DoControlMsg(header->hwndFrom, m)) DefaultHandler(m);
}
void TWinControl::WMDestroy(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMNCDestroy(TMessage& m) {
  DefaultHandler(m);
  if (handle_ != nullptr) RemoveProp(handle_, kControlProp);
  handle_ = nullptr;
  showing_ = false;
}

void TWinControl::WMSetCursor(TMessage& m) {
  if (reinterpret_cast<HWND>(m.WParam) == handle_ && static_cast<SHORT>(LOWORD(static_cast<WPARAM>(m.LParam))) == HTCLIENT) {
    TCursor cursor = Screen != nullptr ? Screen->GetCursor() : crDefault;
    if (cursor == crDefault) {
      POINT p;
      GetCursorPos(&p);
      TControl* control = ControlAtPos(ScreenToClient(p), false);
      cursor = control != nullptr ? control->GetCursor() : GetCursor();
    }
    if (cursor != crDefault && Screen != nullptr) {
      ::SetCursor(Screen->GetCursors(cursor));
      m.Result = 1;
      return;
    }
  }
  DefaultHandler(m);
}

// ---- Keys ----

void TWinControl::KeyDown(Word& key, TShiftState shift) {
  if (OnKeyDown) OnKeyDown(this, key, shift);
}
void TWinControl::KeyUp(Word& key, TShiftState shift) {
  if (OnKeyUp) OnKeyUp(this, key, shift);
}
void TWinControl::KeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

bool TWinControl::DoKeyDown(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != this && form->GetKeyPreview() && form->DoKeyDown(m)) return true;
  if (!(GetControlStyle() & csNoStdEvents)) {
    Word key = LOWORD(m.WParam);
    KeyDown(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyUp(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != this && form->GetKeyPreview() && form->DoKeyUp(m)) return true;
  if (!(GetControlStyle() & csNoStdEvents)) {
    Word key = LOWORD(m.WParam);
    KeyUp(key, KeyDataToShiftState(m.LParam));
    m.WParam = key;
    if (key == 0) return true;
  }
  return false;
}

bool TWinControl::DoKeyPress(TMessage& m) {
  TCustomForm* form = GetParentForm(this);
  if (form != nullptr && form != this && form->GetKeyPreview() && form->DoKeyPress(m)) return true;
  if (!(GetControlStyle() & csNoStdEvents)) {
    char ch = static_cast<char>(m.WParam & 0xFF);
    KeyPress(ch);
    m.WParam = static_cast<Byte>(ch);
    if (ch == '\0') return true;
  }
  return false;
}

void TWinControl::WMKeyDown(TMessage& m) {
  if (!DoKeyDown(m)) DefaultHandler(m);
}
void TWinControl::WMSysKeyDown(TMessage& m) {
  if (!DoKeyDown(m)) DefaultHandler(m);
}
void TWinControl::WMKeyUp(TMessage& m) {
  if (!DoKeyUp(m)) DefaultHandler(m);
}
void TWinControl::WMSysKeyUp(TMessage& m) {
  if (!DoKeyUp(m)) DefaultHandler(m);
}
void TWinControl::WMChar(TMessage& m) {
  if (!DoKeyPress(m)) DefaultHandler(m);
}

// Tab, arrows, Enter and Esc the control does not want itself go to the form as dialog
// keys (focus moves, default and cancel buttons).
bool TWinControl::IsMenuKey(TMessage& m) {
  if (ComponentState() & csDesigning) return false;
  // The popup menus of the control and its parents answer their items' shortcuts before
  // the form does, shown or not.
  const Word key = LOWORD(m.WParam);
  const TShiftState shift = KeyDataToShiftState(m.LParam);
  for (TControl* c = this; c != nullptr; c = c->GetParent())
    if (TPopupMenu* menu = c->GetPopupMenu(); menu != nullptr && menu->IsShortCut(key, shift)) return true;
  TCustomForm* form = GetParentForm(this);
  return form != nullptr && form->IsShortCut(m);
}

void TWinControl::CNKeyDown(TMessage& m) {
  m.Result = 1;
  if (IsMenuKey(m)) return;
  if (!(ComponentState() & csDesigning)) {
    if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    LRESULT mask = 0;
    switch (m.WParam) {
      case VK_TAB: mask = DLGC_WANTTAB; break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN: mask = DLGC_WANTARROWS; break;
      case VK_RETURN:
      case VK_EXECUTE:
      case VK_ESCAPE:
      case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
      default: break;
    }
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, m.WParam, 0) == 0 && (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
      TCustomForm* form = GetParentForm(this);
      if (form != nullptr && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
    }
  }
  m.Result = 0;
}

void TWinControl::CNKeyUp(TMessage& m) {
  m.Result = 0;
  if (ComponentState() & csDesigning) return;
  switch (m.WParam) {
    case VK_TAB:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_RETURN:
    case VK_EXECUTE:
    case VK_ESCAPE:
    case VK_CANCEL: m.Result = Perform(CM_WANTSPECIALKEY, m.WParam, 0); break;
    default: break;
  }
}

void TWinControl::CNChar(TMessage& m) {
  m.Result = 0;
  if (ComponentState() & csDesigning) return;
  if ((Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS) == 0) {
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) m.Result = 1;
  }
}

void TWinControl::CNSysKeyDown(TMessage& m) {
  m.Result = 1;
  if (IsMenuKey(m)) return;
  if (!(ComponentState() & csDesigning)) {
    if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    TCustomForm* form = GetParentForm(this);
    if (form != nullptr && form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
  }
  m.Result = 0;
}

void TWinControl::CNSysChar(TMessage& m) {
  m.Result = 0;
  if (ComponentState() & csDesigning || m.WParam == VK_SPACE) return;
  if (TCustomForm* form = GetParentForm(this)) m.Result = form->Perform(CM_DIALOGCHAR, m.WParam, m.LParam);
}

void TWinControl::CMDialogKey(TMessage& m) { Broadcast(m); }
void TWinControl::CMDialogChar(TMessage& m) { Broadcast(m); }
void TWinControl::CMFocusChanged(TMessage& m) { Broadcast(m); }

// A control whose form is being destroyed reports no focus changes: the handlers may
// belong to the part of the form that is gone already.
void TWinControl::DoEnter() {
  if (OnEnter && !(ComponentState() & csDestroying)) OnEnter(this);
}
void TWinControl::DoExit() {
  if (OnExit && !(ComponentState() & csDestroying)) OnExit(this);
}
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }
void TWinControl::CMInvalidate(TMessage&) { Invalidate(); }

// ---- Focus and tab order ----

Integer TWinControl::GetTabOrder() const {
  if (parent_ == nullptr) return -1;
  const auto& list = parent_->tabList_;
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? -1 : static_cast<Integer>(it - list.begin());
}

void TWinControl::SetTabOrder(Integer value) {
  if (ComponentState() & csReading)
    tabOrder_ = value;
  else
    UpdateTabOrder(value);
}

void TWinControl::UpdateTabOrder(Integer value) {
  if (parent_ == nullptr) return;
  auto& list = parent_->tabList_;
  const Integer current = GetTabOrder();
  if (current < 0) return;
  const auto count = static_cast<Integer>(list.size());
  if (value < 0 || value >= count) value = count - 1;
  if (value == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + value, this);
}

void TWinControl::FixupTabList() {
  const std::size_t count = winControls_.size();
  std::vector<TWinControl*> ordered(count, nullptr);
  for (TWinControl* c : winControls_)
    if (c->tabOrder_ >= 0 && static_cast<std::size_t>(c->tabOrder_) < count) ordered[c->tabOrder_] = c;
  for (std::size_t i = 0; i < count; ++i)
    if (ordered[i] != nullptr) ordered[i]->UpdateTabOrder(static_cast<Integer>(i));
  for (TWinControl* c : winControls_) c->tabOrder_ = -1;
}

void TWinControl::SetTabStop(bool value) {
  if (tabStop_ == value) return;
  tabStop_ = value;
  if (handle_ != nullptr) {
    const LONG_PTR style = GetWindowLongPtr(handle_, GWL_STYLE);
    SetWindowLongPtr(handle_, GWL_STYLE, value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP)));
  }
  Perform(CM_TABSTOPCHANGED, 0, 0);
}

bool TWinControl::CanFocus() {
  TCustomForm* form = GetParentForm(this);
  if (form == nullptr) return false;
  for (TWinControl* c = this; c != form; c = c->parent_)
    if (!(c->GetVisible() && c->GetEnabled())) return false;
  return true;
}

bool TWinControl::Focused() { return handle_ != nullptr && GetFocus() == handle_; }

void TWinControl::SetFocus() {
  // A shown control inside a hidden container asks its parents to show it: a container that
  // reveals its parts on request (a splitter's pane) can then take the focus.
  if (GetVisible() && parent_ != nullptr && !(ComponentState() & csLoading)) {
    bool hiddenAbove = false;
    for (TWinControl* p = parent_; p != nullptr; p = p->parent_) hiddenAbove |= !p->GetVisible();
    if (hiddenAbove) parent_->ShowControl(this);
  }
  if (TCustomForm* form = GetParentForm(this)) {
    form->FocusControl(this);
  } else if (parentWindow_ != nullptr) {
    ::SetFocus(GetHandle());
  } else {
    ValidParentForm(this);
  }
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) {
  for (TWinControl* c : tabList_) {
    list.push_back(c);
    c->GetTabOrderList(list);
  }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop, bool checkParent) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return nullptr;
  const auto count = static_cast<std::ptrdiff_t>(list.size());
  auto it = std::find(list.begin(), list.end(), current);
  std::ptrdiff_t start = it == list.end() ? (goForward ? count - 1 : 0) : it - list.begin();
  std::ptrdiff_t i = start;
  do {
    if (goForward) {
      if (++i == count) i = 0;
    } else {
      if (i == 0) i = count;
      --i;
    }
    TWinControl* c = list[static_cast<std::size_t>(i)];
    if (c->CanFocus() && (!checkTabStop || c->GetTabStop()) && (!checkParent || c->GetParent() == this)) return c;
  } while (i != start);
  return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop) {
  TWinControl* next = FindNextControl(current, goForward, checkTabStop, !checkTabStop);
  if (next != nullptr) next->SetFocus();
}

// ---- State changes ----

void TWinControl::UpdateShowing() {
  const bool show = GetVisible() && !(ComponentState() & csReading);
  if (show) {
    if (handle_ == nullptr) CreateHandle();
    const std::vector<TWinControl*> children = winControls_;
    for (TWinControl* child : children) child->UpdateShowing();
  }
  if (handle_ != nullptr && showing_ != show) {
    showing_ = show;
    try {
      Perform(CM_SHOWINGCHANGED, 0, 0);
    } catch (...) {
      showing_ = !show;
      throw;
    }
  }
}

void TWinControl::UpdateControlState() {
  TWinControl* c = this;
  while (c->parent_ != nullptr) {
    c = c->parent_;
    if (!c->showing_) return;
  }
  if (dynamic_cast<TCustomForm*>(c) != nullptr || c->parentWindow_ != nullptr) UpdateShowing();
}

void TWinControl::CMShowingChanged(TMessage&) {
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (showing_ ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
}

void TWinControl::CMVisibleChanged(TMessage& m) {
  if (!GetVisible() && parent_ != nullptr) RemoveFocus(false);
  if (handle_ == nullptr) TControl::CMVisibleChanged(m);
  UpdateControlState();
}

void TWinControl::CMEnabledChanged(TMessage&) {
  if (!GetEnabled() && parent_ != nullptr) RemoveFocus(false);
  if (handle_ != nullptr && !(ComponentState() & csDesigning)) EnableWindow(handle_, GetEnabled());
  Invalidate();
}

void TWinControl::CMFontChanged(TMessage& m) {
  TControl::CMFontChanged(m);
  if (handle_ != nullptr) Perform(WM_SETFONT, reinterpret_cast<WPARAM>(GetFont()->GetHandle()), 0);
  NotifyControls(CM_PARENTFONTCHANGED);
}

void TWinControl::CMShowHintChanged(TMessage& m) {
  TControl::CMShowHintChanged(m);
  NotifyControls(CM_PARENTSHOWHINTCHANGED);
}

void TWinControl::CMBiDiModeChanged(TMessage& m) {
  TControl::CMBiDiModeChanged(m);
  NotifyControls(CM_PARENTBIDIMODECHANGED);
}

void TWinControl::CMColorChanged(TMessage& m) {
  TControl::CMColorChanged(m);
  brush_->SetColor(GetColor());
  NotifyControls(CM_PARENTCOLORCHANGED);
}

void TWinControl::CMSysColorChange(TMessage& m) {
  TControl::CMSysColorChange(m);
  NotifyControls(CM_SYSCOLORCHANGE);
}

void TWinControl::SetCtl3D(bool value) {
  if (ctl3D_ == value) return;
  ctl3D_ = value;
  parentCtl3D_ = false;
  Perform(CM_CTL3DCHANGED, 0, 0);
  NotifyControls(CM_PARENTCTL3DCHANGED);
}

void TWinControl::SetParentCtl3D(bool value) {
  if (parentCtl3D_ == value) return;
  parentCtl3D_ = value;
  if (parent_ != nullptr && !(ComponentState() & csReading)) Perform(CM_PARENTCTL3DCHANGED, 0, 0);
}

void TWinControl::CMParentCtl3DChanged(TMessage& m) {
  if (!parentCtl3D_) return;
  if (m.WParam != 0)
    SetCtl3D(m.LParam != 0);
  else if (parent_ != nullptr)
    SetCtl3D(parent_->ctl3D_);
  parentCtl3D_ = true;
}

void TWinControl::Loaded() {
  TControl::Loaded();
  FixupTabList();
  Realign();
}

void TWinControl::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (Integer i = 0; i < ControlCount(); ++i) {
    TControl* c = Controls(i);
    if (c->Owner() == root) proc(c);
  }
}
