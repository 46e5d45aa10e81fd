#include "platform/ui/controls/forms.h"

#include <algorithm>

#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/placement.h"

// ---- TCustomForm ------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TWinControl(owner) {
  SetControlStyle(csAcceptsControls | csCaptureMouse | csClickEvents | csSetCaption | csDoubleClicks);
  SetBounds(0, 0, 320, 240);
  SetVisible(false);
  SetColor(clBtnFace);
  icon_ = std::make_unique<TIcon>();
  icon_->OnChange = [this](TObject*) { IconChanged(); };
  SetSystemMenuHandler(&ShowSystemMenu);
  if (Screen != nullptr) Screen->AddForm(this);
}

TCustomForm::~TCustomForm() {
  DoDestroy();
  Destroying();
  if (HandleAllocated()) DestroyHandle();
  if (Screen != nullptr) Screen->RemoveForm(this);
}

void TCustomForm::InitForm() {
  RegisterUiClasses();
  const TClassInfo* root = ClassInfoOfType(typeid(TForm));
  formState_ |= fsCreating;
  try {
    if (typeid(*this) != typeid(TForm) && typeid(*this) != typeid(TCustomForm) && !InitInheritedComponent(this, root))
      throw EResNotFound(ctlmsg::SResNotFound, {ClassName()});
  } catch (...) {
    formState_ &= static_cast<TFormState>(~fsCreating);
    throw;
  }
  formState_ &= static_cast<TFormState>(~fsCreating);
  DoCreate();
}

void TCustomForm::DoCreate() {
  if (!OnCreate) return;
  try {
    OnCreate(this);
  } catch (...) {
    if (Application == nullptr) throw;
    Application->HandleException(this);
  }
}

void TCustomForm::DoDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  if (!OnDestroy) return;
  try {
    OnDestroy(this);
  } catch (...) {
    if (Application != nullptr) Application->HandleException(this);
  }
}

void TCustomForm::DoShow() {
  if (OnShow) OnShow(this);
}
void TCustomForm::DoHide() {
  if (OnHide) OnHide(this);
}
void TCustomForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}
void TCustomForm::Activate() {
  if (OnActivate && !(ComponentState() & csDestroying)) OnActivate(this);
}
void TCustomForm::Deactivate() {
  if (OnDeactivate && !(ComponentState() & csDestroying)) OnDeactivate(this);
}

void TCustomForm::Loaded() {
  if (readClientSize_.x >= 0 || readClientSize_.y >= 0) {
    const TPoint size = readClientSize_;
    readClientSize_ = Point(-1, -1);
    if (size.x >= 0) SetClientWidth(size.x);
    if (size.y >= 0) SetClientHeight(size.y);
  }
  TWinControl::Loaded();
}

void TCustomForm::GetChildren(const TGetChildProc& proc, TComponent* root) {
  TWinControl::GetChildren(proc, root);
  if (root != this) return;
  for (Integer i = 0; i < ComponentCount(); ++i) {
    TComponent* c = Components(i);
    if (!c->HasParent()) proc(c);
  }
}

void TCustomForm::CreateWnd() {
  TWinControl::CreateWnd();
  if (!icon_->GetEmpty()) IconChanged();
}

void TCustomForm::IconChanged() {
  if (HandleAllocated()) SendMessage(GetHandle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_->GetHandle()));
}

// ---- Frame and geometry ----

void TCustomForm::FrameStyles(DWORD& style, DWORD& exStyle) const {
  TBorderIcons icons = borderIcons_;
  switch (borderStyle_) {
    case bsNone:
      style |= WS_POPUP;
      icons = 0;
      break;
    case bsSingle:
    case bsToolWindow:
      style |= WS_CAPTION | WS_BORDER;
      break;
    case bsSizeable:
    case bsSizeToolWin:
      style |= WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      style |= WS_POPUP | WS_CAPTION;
      exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
      icons &= biSystemMenu | biHelp;
      break;
  }
  if (borderStyle_ == bsToolWindow || borderStyle_ == bsSizeToolWin) exStyle |= WS_EX_TOOLWINDOW;
  if (icons & biSystemMenu) style |= WS_SYSMENU;
  if (icons & biMinimize) style |= WS_MINIMIZEBOX;
  if (icons & biMaximize) style |= WS_MAXIMIZEBOX;
  if (windowState_ == wsMinimized) style |= WS_MINIMIZE;
  if (windowState_ == wsMaximized) style |= WS_MAXIMIZE;
  if (borderIcons_ & biHelp) exStyle |= WS_EX_CONTEXTHELP;
  if (formStyle_ == fsStayOnTop) exStyle |= WS_EX_TOPMOST;
}

TRect TCustomForm::GetClientRect() {
  if (HandleAllocated()) return TWinControl::GetClientRect();
  DWORD style = 0, exStyle = 0;
  FrameStyles(style, exStyle);
  RECT frame{0, 0, 0, 0};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  TRect r = Rect(0, 0, GetWidth() - (frame.right - frame.left), GetHeight() - (frame.bottom - frame.top));
  if (readClientSize_.x >= 0) r.right = readClientSize_.x;
  if (readClientSize_.y >= 0) r.bottom = readClientSize_.y;
  r.right = std::max<LONG>(r.right, 0);
  r.bottom = std::max<LONG>(r.bottom, 0);
  return r;
}

void TCustomForm::SetClientWidthProp(Integer value) {
  if (ComponentState() & csReading)
    readClientSize_.x = value;
  else
    SetClientWidth(value);
}

void TCustomForm::SetClientHeightProp(Integer value) {
  if (ComponentState() & csReading)
    readClientSize_.y = value;
  else
    SetClientHeight(value);
}

void TCustomForm::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  if (GetParent() == nullptr && GetParentWindow() == nullptr) {
    TCustomForm* main = Application != nullptr ? Application->GetMainForm() : nullptr;
    params.WndParent = main != nullptr && main != this && main->HandleAllocated() ? main->GetHandle() : nullptr;
    params.Style &= ~(WS_CHILD | WS_GROUP | WS_TABSTOP);
  }
  params.WindowClass.style = CS_DBLCLKS;
  FrameStyles(params.Style, params.ExStyle);
  // The window is made at the form's normal bounds and maximised when shown: made
  // maximised, it would count as maximised already, so showing it would neither fill the
  // work area nor keep the bounds to restore to.
  params.Style &= ~WS_MAXIMIZE;
}

void TCustomForm::DestroyWnd() {
  // A maximised form whose window is made again (a new border style) is made at the bounds
  // it restores to, not at the work area it fills.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof(placement);
  const bool maximized = windowState_ == wsMaximized && IsZoomed(GetHandle()) &&
                         GetWindowPlacement(GetHandle(), &placement) &&
                         placement.rcNormalPosition.right > placement.rcNormalPosition.left;
  TWinControl::DestroyWnd();
  if (maximized) {
    const RECT& r = placement.rcNormalPosition;
    SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
}

void TCustomForm::SetBorderStyle(TFormBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TCustomForm::SetBorderIcons(TBorderIcons value) {
  if (borderIcons_ == value) return;
  borderIcons_ = value;
  RecreateWnd();
}

void TCustomForm::SetFormStyle(TFormStyle value) {
  if (formStyle_ == value) return;
  formStyle_ = value;
  if (HandleAllocated())
    SetWindowPos(GetHandle(), value == fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TCustomForm::SetWindowState(TWindowState value) {
  if (windowState_ == value) return;
  windowState_ = value;
  if (HandleAllocated() && GetShowing())
    ShowWindow(GetHandle(), value == wsMaximized ? SW_SHOWMAXIMIZED : value == wsMinimized ? SW_MINIMIZE : SW_RESTORE);
}

// ---- Showing and closing ----

void TCustomForm::Show() {
  SetVisible(true);
  BringToFront();
}

void TCustomForm::PlaceOnShow() {
  Integer x = GetLeft(), y = GetTop();
  const Integer screenW = Screen != nullptr ? Screen->GetWidth() : GetSystemMetrics(SM_CXSCREEN);
  const Integer screenH = Screen != nullptr ? Screen->GetHeight() : GetSystemMetrics(SM_CYSCREEN);
  switch (position_) {
    case poScreenCenter:
    case poDesktopCenter:
      x = (screenW - GetWidth()) / 2;
      y = (screenH - GetHeight()) / 2;
      break;
    case poMainFormCenter:
    case poOwnerFormCenter: {
      TCustomForm* center = Application != nullptr ? Application->GetMainForm() : nullptr;
      if (position_ == poOwnerFormCenter) {
        if (auto* owner = dynamic_cast<TCustomForm*>(Owner())) center = owner;
      }
      if (center == this) center = nullptr;
      if (center != nullptr) {
        x = (center->GetWidth() - GetWidth()) / 2 + center->GetLeft();
        y = (center->GetHeight() - GetHeight()) / 2 + center->GetTop();
      } else {
        x = (screenW - GetWidth()) / 2;
        y = (screenH - GetHeight()) / 2;
      }
      break;
    }
    default:
      return;
  }
  SetBounds(std::max(x, 0), std::max(y, 0), GetWidth(), GetHeight());
}

void TCustomForm::CMShowingChanged(TMessage&) {
  if (formState_ & fsShowing) throw EInvalidOperation("Cannot change Visible in OnShow or OnHide");
  formState_ |= fsShowing;
  try {
    if (GetShowing()) {
      try {
        DoShow();
      } catch (...) {
        if (Application == nullptr) throw;
        Application->HandleException(this);
      }
      PlaceOnShow();
      ShowWindow(GetHandle(), windowState_ == wsMaximized   ? SW_SHOWMAXIMIZED
                              : windowState_ == wsMinimized ? SW_SHOWMINIMIZED
                                                            : SW_SHOWNORMAL);
    } else {
      try {
        DoHide();
      } catch (...) {
        if (Application == nullptr) throw;
        Application->HandleException(this);
      }
      ShowWindow(GetHandle(), SW_HIDE);
    }
  } catch (...) {
    formState_ &= static_cast<TFormState>(~fsShowing);
    throw;
  }
  formState_ &= static_cast<TFormState>(~fsShowing);
}

bool TCustomForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TCustomForm::Close() {
  if (formState_ & fsModal) {
    modalResult_ = mrCancel;
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  DoClose(action);
  if (action == caNone) return;
  if (Application != nullptr && Application->GetMainForm() == this)
    Application->Terminate();
  else if (action == caHide)
    Hide();
  else if (action == caMinimize)
    SetWindowState(wsMinimized);
  else
    Release();
}

void TCustomForm::CloseModal() {
  TCloseAction action = caNone;
  if (CloseQuery()) {
    action = caHide;
    DoClose(action);
  }
  switch (action) {
    case caNone: modalResult_ = mrNone; break;
    case caFree: Release(); break;
    default: break;
  }
}

void TCustomForm::Release() { PostMessage(GetHandle(), CM_RELEASE, 0, 0); }

// The form frees itself: only for forms that an owner (or nobody) holds, never for one
// kept in a std::unique_ptr.
void TCustomForm::CMRelease(TMessage&) { delete this; }

TModalResult TCustomForm::ShowModal() {
  if (GetVisible() || !GetEnabled() || (formState_ & fsModal) || formStyle_ == fsMDIChild)
    throw EInvalidOperation(ctlmsg::SCannotShowModal);
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  formState_ |= fsModal;
  HWND activeWindow = GetActiveWindow();
  // The application's other windows take no input while the form is up.
  std::vector<HWND> disabled;
  HWND self = GetHandle();
  EnumWindows([&](HWND w) -> BOOL {
    if (w != self && IsWindowVisible(w) && IsWindowEnabled(w)) disabled.push_back(w);
    return TRUE;
  });
  for (HWND w : disabled) EnableWindow(w, FALSE);
  SetWindowModal(self, activeWindow, true);
  auto restore = [&] {
    SetWindowModal(self, nullptr, false);
    for (HWND w : disabled)
      if (IsWindow(w)) EnableWindow(w, TRUE);
    if (activeWindow != nullptr && IsWindow(activeWindow)) SetActiveWindow(activeWindow);
    formState_ &= static_cast<TFormState>(~fsModal);
  };
  TModalResult result = mrNone;
  try {
    if (Screen != nullptr) Screen->focusedForm_ = this;
    Show();
    try {
      Perform(CM_ACTIVATE, 0, 0);
      modalResult_ = mrNone;
      do {
        Application->HandleMessage();
        if (Application->GetTerminated())
          modalResult_ = mrCancel;
        else if (modalResult_ != mrNone)
          CloseModal();
      } while (modalResult_ == mrNone);
      result = modalResult_;
      Perform(CM_DEACTIVATE, 0, 0);
      if (Screen != nullptr && Screen->focusedForm_ == this) Screen->focusedForm_ = nullptr;
      if (GetActiveWindow() != GetHandle()) activeWindow = nullptr;
    } catch (...) {
      Hide();
      throw;
    }
    Hide();
  } catch (...) {
    restore();
    throw;
  }
  restore();
  return result;
}

// ---- Focus ----

void TCustomForm::SetFocus() {
  if (active_) return;
  if (!(GetVisible() && GetEnabled())) throw EInvalidOperation(ctlmsg::SCannotFocus);
  SetWindowFocus();
}

void TCustomForm::SetWindowFocus() {
  HWND focus = activeControl_ != nullptr ? activeControl_->GetHandle() : GetHandle();
  ::SetFocus(focus);
}

void TCustomForm::SetActiveControl(TWinControl* control) {
  if (activeControl_ == control) return;
  if (control != nullptr &&
      !(control != this && GetParentForm(control) == this && ((ComponentState() & csLoading) || control->CanFocus())))
    throw EInvalidOperation(ctlmsg::SCannotFocus);
  activeControl_ = control;
  if (!(ComponentState() & csLoading) && active_) SetWindowFocus();
}

void TCustomForm::FocusControl(TWinControl* control) {
  const bool wasActive = active_;
  SetActiveControl(control);
  if (!wasActive) SetFocus();
}

bool TCustomForm::SetFocusedControl(TWinControl* control) {
  if (ComponentState() & csDestroying) return true;  // the focus only passes through
  ++focusCount_;
  activeControl_ = control != this ? control : nullptr;
  if (Screen != nullptr) Screen->SetFocused(this, control);
  if (control->GetControlState() & csFocusing) return false;
  control->SetControlState(control->GetControlState() | csFocusing);
  struct Clear {
    TWinControl* c;
    ~Clear() { c->SetControlState(c->GetControlState() & ~static_cast<TControlState>(csFocusing)); }
  } clear{control};
  // A handler that moves the focus again ends this move.
  auto send = [this](TControl* target, UINT msg) {
    const Integer count = focusCount_;
    target->Perform(msg, 0, 0);
    return focusCount_ == count;
  };
  if (Screen != nullptr && Screen->focusedForm_ != this) {
    if (TCustomForm* old = Screen->focusedForm_) {
      Screen->focusedForm_ = nullptr;
      if (!send(old, CM_DEACTIVATE)) return false;
    }
    Screen->focusedForm_ = this;
    if (!send(this, CM_ACTIVATE)) return false;
  }
  if (focusedControl_ == nullptr) focusedControl_ = this;
  if (focusedControl_ != control) {
    while (focusedControl_ != nullptr && !focusedControl_->ContainsControl(control)) {
      TWinControl* leaving = focusedControl_;
      focusedControl_ = focusedControl_->GetParent();
      if (!send(leaving, CM_EXIT)) return false;
    }
    while (focusedControl_ != control) {
      TWinControl* entering = control;
      while (entering->GetParent() != focusedControl_) entering = entering->GetParent();
      focusedControl_ = entering;
      if (!send(entering, CM_ENTER)) return false;
    }
    Perform(CM_FOCUSCHANGED, 0, reinterpret_cast<LPARAM>(control));
  }
  return true;
}

void TCustomForm::DefocusControl(TWinControl* control, bool removing) {
  if (removing && focusedControl_ != nullptr && control->ContainsControl(focusedControl_))
    focusedControl_ = control->GetParent();
  if (activeControl_ != nullptr && control->ContainsControl(activeControl_)) SetActiveControl(nullptr);
  if (Screen != nullptr && Screen->activeControl_ != nullptr && control->ContainsControl(Screen->activeControl_))
    Screen->activeControl_ = nullptr;
}

void TCustomForm::SetActive(bool value) {
  active_ = value;
  if (value) {
    if (activeControl_ == nullptr && !(ComponentState() & csDesigning))
      activeControl_ = FindNextControl(nullptr, true, true, false);
    SetWindowFocus();
  } else if (Screen != nullptr && Screen->focusedForm_ == this) {
    Screen->focusedForm_ = nullptr;
    Perform(CM_DEACTIVATE, 0, 0);
  }
}

void TCustomForm::UpdateActions() {
  if ((ComponentState() & csDesigning) || !GetShowing()) return;
  InitiateAction();
  std::function<void(TWinControl*)> traverse = [&](TWinControl* container) {
    for (Integer i = 0; i < container->ControlCount(); ++i) {
      TControl* c = container->Controls(i);
      if (c->GetVisible()) c->InitiateAction();
      if (auto* w = dynamic_cast<TWinControl*>(c); w != nullptr && w->ControlCount() > 0) traverse(w);
    }
  };
  traverse(this);
}

bool TCustomForm::IsShortCut(TMessage& keyMessage) {
  bool handled = false;
  if (OnShortCut) OnShortCut(keyMessage, handled);
  if (handled) return true;
  // The key and its modifiers as one shortcut word (Shift 0x2000, Ctrl 0x4000, Alt 0x8000).
  const Word key = LOWORD(keyMessage.WParam);
  const TShiftState shift = KeyDataToShiftState(keyMessage.LParam);
  if (key & 0xFF00) return false;
  const Word shortCut = static_cast<Word>(key | ((shift & ssShift) ? 0x2000 : 0) | ((shift & ssCtrl) ? 0x4000 : 0) |
                                          ((shift & ssAlt) ? 0x8000 : 0));
  for (Integer i = 0; i < ComponentCount(); ++i)
    if (auto* list = dynamic_cast<TActionList*>(Components(i)); list != nullptr && list->IsShortCut(shortCut))
      return true;
  return false;
}

// ---- Messages ----

void TCustomForm::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case WM_ACTIVATE: WMActivate(m); return;
    case WM_CLOSE: WMClose(m); return;
    case CM_ACTIVATE: CMActivate(m); return;
    case CM_DEACTIVATE: CMDeactivate(m); return;
    case CM_RELEASE: CMRelease(m); return;
    default: TWinControl::Dispatch(m); return;
  }
}

// The form puts the focus on its active control itself.
void TCustomForm::WMActivate(TMessage& m) { SetActive(LOWORD(m.WParam) != WA_INACTIVE); }

void TCustomForm::WMClose(TMessage&) { Close(); }
void TCustomForm::CMActivate(TMessage&) { Activate(); }
void TCustomForm::CMDeactivate(TMessage&) { Deactivate(); }

void TCustomForm::CMDialogKey(TMessage& m) {
  if (GetKeyState(VK_MENU) >= 0) {
    switch (m.WParam) {
      case VK_TAB:
        if (GetKeyState(VK_CONTROL) >= 0) {
          SelectNext(activeControl_, GetKeyState(VK_SHIFT) >= 0, true);
          m.Result = 1;
          return;
        }
        break;
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN:
        if (activeControl_ != nullptr && activeControl_->GetParent() != nullptr) {
          activeControl_->GetParent()->SelectNext(activeControl_, m.WParam == VK_RIGHT || m.WParam == VK_DOWN, false);
          m.Result = 1;
        }
        return;
      default:
        break;
    }
  }
  TWinControl::CMDialogKey(m);
}

// ---- TScreen ----------------------------------------------------------------------------

TScreen::TScreen(TComponent* owner) : TComponent(owner) {}

TFont* TScreen::GetHintFont() {
  if (!hintFont_) hintFont_ = std::make_unique<TFont>();
  return hintFont_.get();
}

TScreen::~TScreen() = default;

Integer TScreen::GetWidth() const { return GetSystemMetrics(SM_CXSCREEN); }
Integer TScreen::GetHeight() const { return GetSystemMetrics(SM_CYSCREEN); }

void TScreen::AddForm(TCustomForm* form) { forms_.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form) {
  std::erase(forms_, form);
  if (activeForm_ == form) {
    activeForm_ = nullptr;
    activeControl_ = nullptr;
  }
  if (focusedForm_ == form) focusedForm_ = nullptr;
  if (activeControl_ != nullptr && form->ContainsControl(activeControl_)) activeControl_ = nullptr;
}

void TScreen::SetFocused(TCustomForm* form, TWinControl* control) {
  const bool formChanged = activeForm_ != form;
  const bool controlChanged = activeControl_ != control;
  activeForm_ = form;
  activeControl_ = control;
  auto it = std::find(forms_.begin(), forms_.end(), form);
  if (it != forms_.end()) std::rotate(forms_.begin(), it, it + 1);
  if (controlChanged && OnActiveControlChange) OnActiveControlChange(this);
  if (formChanged && OnActiveFormChange) OnActiveFormChange(this);
}

namespace {
int StandardCursorId(TCursor cursor) {
  switch (cursor) {
    case crDefault:
    case crArrow: return IDC_ARROW;
    case crCross: return IDC_CROSS;
    case crIBeam: return IDC_IBEAM;
    case crSizeNESW: return IDC_SIZENESW;
    case crSizeNS: return IDC_SIZENS;
    case crSizeNWSE: return IDC_SIZENWSE;
    case crSizeWE: return IDC_SIZEWE;
    case crUpArrow: return IDC_UPARROW;
    case crHourGlass: return IDC_WAIT;
    case crNo: return IDC_NO;
    case crAppStart: return IDC_APPSTARTING;
    case crHelp: return IDC_HELP;
    case crHandPoint: return IDC_HAND;
    case crSizeAll: return IDC_SIZEALL;
    // Shapes of the class library (drag, splitters, SQL wait) get ids of their own.
    case crDrag:
    case crNoDrop:
    case crHSplit:
    case crVSplit:
    case crMultiDrag:
    case crSQLWait: return 1000 - cursor;
    default: return 0;
  }
}
}  // namespace

HCURSOR TScreen::GetCursors(TCursor index) const {
  for (const auto& [id, handle] : cursors_)
    if (id == index) return handle;
  const int id = StandardCursorId(index);
  return LoadCursor(nullptr, id != 0 ? id : IDC_ARROW);
}

void TScreen::SetCursors(TCursor index, HCURSOR handle) {
  for (auto& entry : cursors_)
    if (entry.first == index) {
      entry.second = handle;
      return;
    }
  cursors_.emplace_back(index, handle);
}

void TScreen::SetCursor(TCursor value) {
  if (cursor_ == value) return;
  cursor_ = value;
  if (value != crDefault) {
    ::SetCursor(GetCursors(value));
    return;
  }
  POINT p;
  GetCursorPos(&p);
  if (HWND w = WindowFromPoint(p))
    SendMessage(w, WM_SETCURSOR, reinterpret_cast<WPARAM>(w), MAKELPARAM(static_cast<WORD>(HTCLIENT), static_cast<WORD>(WM_MOUSEMOVE)));
  else
    ::SetCursor(GetCursors(crArrow));
}
