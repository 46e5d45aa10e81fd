#include "platform/ui/controls/application.h"

#include <cstdio>

#include "platform/rtl/thread.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/timers.h"

TApplication* Application = nullptr;
TScreen* Screen = nullptr;
TMouse* Mouse = nullptr;

namespace {

constexpr UINT_PTR kHintShowTimer = 1;    // the pause before a hint
constexpr UINT_PTR kHintHideTimer = 2;    // the hint's HideTimeout
constexpr UINT_PTR kHintReshowTimer = 3;  // the hint's ReshowTimeout

// The three global objects, made before main; they touch nothing else while made. They
// are never destroyed: at the end of the process the window layer and the drawing objects'
// caches they would use may be gone already, so they stay (reachable through the global
// pointers) until the process ends. DoneApplication frees the forms while all still stands.
struct Globals {
  std::unique_ptr<TApplication> app = std::make_unique<TApplication>(nullptr);
  std::unique_ptr<TScreen> screen = std::make_unique<TScreen>(nullptr);
  std::unique_ptr<TMouse> mouse = std::make_unique<TMouse>();
  Globals() {
    Application = app.get();
    Screen = screen.get();
    Mouse = mouse.get();
  }
  ~Globals() {
    (void)app.release();
    (void)screen.release();
    (void)mouse.release();
  }
};
Globals globals;

// The hint text before "|" (the long part after it is for status bars).
AnsiString GetShortHint(const AnsiString& hint) {
  const auto bar = hint.find('|');
  return bar == AnsiString::npos ? hint : hint.substr(0, bar);
}

// The nearest control up the parents whose hint is not empty.
AnsiString HintOf(TControl* control) {
  for (; control != nullptr; control = control->GetParent())
    if (!control->GetHint().empty()) return control->GetHint();
  return AnsiString();
}

TControl* GetHintControl(TControl* control) {
  while (control != nullptr && !control->GetShowHint()) control = control->GetParent();
  return control;
}

// A rectangle in control's client coordinates, on the screen; empty for a control that has
// no place on the screen.
TRect ClientRectToScreen(TControl* control, const TRect& r) {
  try {
    const TPoint topLeft = control->ClientToScreen(Point(r.left, r.top));
    const TPoint bottomRight = control->ClientToScreen(Point(r.right, r.bottom));
    return Rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
  } catch (EInvalidOperation&) {
    return TRect{};
  }
}

}  // namespace

void ctl_detail::ControlDestroyed(TControl* control) {
  TApplication* app = Application;
  if (app == nullptr) return;
  if (app->mouseControl_ == control) app->mouseControl_ = nullptr;
  if (app->hintControl_ == control) {
    app->hintControl_ = nullptr;
    app->hintActive_ = false;
    app->StopHintTimer();
  }
  if (app->mainForm_ == control) app->mainForm_ = nullptr;
}

// ---- TApplication -----------------------------------------------------------------------

TApplication::TApplication(TComponent* owner) : TComponent(owner) {}

// The window layer is left alone here (see Globals): DoneApplication frees what needs it.
TApplication::~TApplication() = default;

void TApplication::Initialize() {
  if (initialized_) return;
  initialized_ = true;
  RegisterUiClasses();
  WakeMainThread = [] { PostMessage(nullptr, WM_NULL, 0, 0); };
}

HWND TApplication::GetHandle() {
  if (handle_ == nullptr) handle_ = AllocateHWnd([this](HWND window, TMessage& m) { WndProc(window, m); });
  return handle_;
}

void TApplication::WndProc(HWND window, TMessage& m) {
  if (m.Msg == WM_TIMER) {
    if (m.WParam == kHintShowTimer || m.WParam == kHintReshowTimer) {
      KillTimer(window, m.WParam);
      POINT p;
      GetCursorPos(&p);
      try {
        QueryHint(p, m.WParam == kHintReshowTimer);
      } catch (...) {
        HandleException(this);
      }
      return;
    }
    if (m.WParam == kHintHideTimer) {
      // The control keeps the hint's place: resting on inside its cursor rectangle
      // brings no new one, moving out of it does (after the full pause).
      StopHintTimer();
      HideHint();
      hintActive_ = false;
      return;
    }
  }
  m.Result = DefWindowProc(window, m.Msg, m.WParam, m.LParam);
  if (m.Msg == WM_NCDESTROY && window == handle_) handle_ = nullptr;
}

void TApplication::Run() {
  Initialize();
  running_ = true;
  if (mainForm_ != nullptr) {
    if (showMainForm_) mainForm_->Show();
    while (!terminated_) {
      try {
        HandleMessage();
      } catch (...) {
        HandleException(this);
      }
    }
  }
  running_ = false;
}

void TApplication::Terminate() { PostQuitMessage(0); }

bool TApplication::ProcessMessage(MSG& msg) {
  if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
  if (msg.message == WM_QUIT) {
    terminated_ = true;
    return true;
  }
  bool handled = false;
  if (OnMessage) OnMessage(msg, handled);
  if (!IsHintMsg(msg) && !handled && !IsKeyMsg(msg)) {
    TranslateMessage(&msg);
    DispatchMessage(&msg);
  }
  if (msg.hwnd == nullptr && msg.message == WM_NULL) RunSynchronized();
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (ProcessMessage(msg)) {
  }
  RunSynchronized();
}

void TApplication::HandleMessage() {
  MSG msg;
  if (!ProcessMessage(msg)) Idle();
}

void TApplication::Idle() {
  if (IdleStep()) WaitMessage();
}

bool TApplication::IdleStep() {
  DoMouseIdle();
  if (showHint_ && mouseControl_ == nullptr) CancelHint();
  bool done = true;
  try {
    if (OnIdle) OnIdle(this, done);
    if (done) DoActionIdle();
  } catch (...) {
    HandleException(this);
  }
  TControlCanvas::FreeDeviceContexts();
  if (GetCurrentThreadId() == MainThreadID && CheckSynchronize(0)) done = false;
  return done;
}

void TApplication::RunSynchronized() {
  if (GetCurrentThreadId() == MainThreadID) CheckSynchronize(0);
}

// Key messages go to the control first as CN_KEYDOWN, CN_CHAR...: the control (or its form,
// as a dialog key) may take them before the window sees them.
bool TApplication::IsKeyMsg(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) return false;
  HWND window = GetCapture();
  if (window == nullptr) {
    window = msg.hwnd;
    while (window != nullptr && FindControl(window) == nullptr) window = GetParent(window);
    if (window == nullptr) window = msg.hwnd;
  } else if (FindControl(window) == nullptr) {
    return false;
  }
  return SendMessage(window, CN_BASE + msg.message, msg.wParam, msg.lParam) != 0;
}

// A click or a key press ends the hint, pending or shown, and no new one comes while the
// mouse stays where it was: it would cover what the user is working on. A shown hint named
// that place (its cursor rectangle: a grid's cell); a pending one has none yet, so the
// whole control is that place.
bool TApplication::IsHintMsg(const MSG& msg) {
  if (hintControl_ == nullptr) return false;
  switch (msg.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      SuppressHint();
      break;
    case WM_ACTIVATE:
      CancelHint();
      break;
    default:
      break;
  }
  return false;
}

namespace {

// The pointer reaches a control when its top-level window takes input.
bool MouseReaches(TControl* control) {
  TWinControl* w = dynamic_cast<TWinControl*>(control);
  if (w == nullptr) w = control->GetParent();
  if (w == nullptr || !w->HandleAllocated()) return true;
  HWND root = GetAncestor(w->GetHandle(), GA_ROOT);
  return root == nullptr || IsWindowEnabled(root);
}

}  // namespace

void TApplication::DoMouseIdle() {
  POINT p;
  GetCursorPos(&p);
  TControl* control = FindDragTarget(p, true);
  if (control != nullptr && (control->ComponentState() & csDesigning)) control = nullptr;
  // A window disabled under the pointer (the owner of a modal window) answers no mouse, so
  // none of its controls stays hot while it waits.
  if (control != nullptr && !MouseReaches(control)) control = nullptr;
  if (control == mouseControl_) return;
  TControl* old = mouseControl_;
  mouseControl_ = control;
  if (old != nullptr) old->Perform(CM_MOUSELEAVE, 0, 0);
  if (control != nullptr && mouseControl_ == control) control->Perform(CM_MOUSEENTER, 0, 0);
}

void TApplication::DoActionIdle() {
  if (Screen == nullptr) return;
  std::vector<TCustomForm*> forms;
  for (Integer i = 0; i < Screen->FormCount(); ++i) forms.push_back(Screen->Forms(i));
  for (TCustomForm* form : forms) {
    if (!form->HandleAllocated()) continue;
    HWND h = form->GetHandle();
    if (IsWindowVisible(h) && IsWindowEnabled(h)) form->UpdateActions();
  }
}

void TApplication::HandleException(TObject* sender) {
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (EAbort&) {
  } catch (Exception& e) {
    if (OnException)
      OnException(sender, e);
    else
      ShowException(e);
  } catch (std::exception& e) {
    Exception wrapped{AnsiString(e.what())};
    if (OnException)
      OnException(sender, wrapped);
    else
      ShowException(wrapped);
  }
}

void TApplication::ShowException(Exception& e) {
  AnsiString text = e.Message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  if (handleExceptionBusy_) return;
  handleExceptionBusy_ = true;
  try {
    CurrentDialogService().MessageBox(GetActiveWindow(), text, title_, MB_OK | MB_ICONSTOP);
  } catch (EDialogUnavailable&) {
    std::fprintf(stderr, "%s\n", text.c_str());
  } catch (...) {
    handleExceptionBusy_ = false;
    throw;
  }
  handleExceptionBusy_ = false;
}

int TApplication::MessageBox(const AnsiString& text, const AnsiString& caption, UINT flags) {
  return CurrentDialogService().MessageBox(GetActiveWindow(), text, caption, flags);
}

// ---- Hints ----

void TApplication::SetShowHint(bool value) {
  if (showHint_ == value) return;
  showHint_ = value;
  if (!value) {
    CancelHint();
    hintWindow_.reset();
  }
}

void TApplication::SetHintWindowClass(THintWindowClass value) {
  CancelHint();
  hintWindow_.reset();
  hintWindowClass_ = std::move(value);
}

void TApplication::StartHintTimer(Integer ms, UINT_PTR id) {
  if (SetTimer(GetHandle(), id, static_cast<UINT>(ms < 0 ? 0 : ms)) == 0) CancelHint();
}

void TApplication::StopHintTimer() {
  if (handle_ == nullptr) return;
  KillTimer(handle_, kHintShowTimer);
  KillTimer(handle_, kHintHideTimer);
  KillTimer(handle_, kHintReshowTimer);
}

void TApplication::HideHint() {
  if (hintWindow_ != nullptr) hintWindow_->ReleaseHint();
  hintShownStr_.clear();
}

void TApplication::CancelHint() {
  if (hintControl_ == nullptr) return;
  HideHint();
  hintControl_ = nullptr;
  hintActive_ = false;
  StopHintTimer();
}

void TApplication::SuppressHint() {
  HideHint();
  StopHintTimer();
  hintActive_ = false;
  if (IsRectEmpty(&hintCursorRect_)) hintCursorRect_ = ClientRectToScreen(hintControl_, hintControl_->GetClientRect());
}

void TApplication::HintMouseMessage(TControl* control, TMessage& message) {
  if (!showHint_) return;
  TPoint screenPos;
  try {
    screenPos = control->ClientToScreen(PointFromLParam(message.LParam));
  } catch (EInvalidOperation&) {
    return;  // a control without a parent window has no place on the screen
  }
  TControl* target = GetHintControl(FindDragTarget(screenPos, true));
  if (target == nullptr || !target->GetShowHint()) {
    CancelHint();
    return;
  }
  if (target == hintControl_ && PtInRect(hintCursorRect_, screenPos)) return;
  const bool wasActive = hintActive_;
  Integer pause = wasActive ? hintShortPause_ : hintPause_;
  target->Perform(CM_HINTSHOWPAUSE, wasActive ? 1 : 0, reinterpret_cast<LPARAM>(&pause));
  CancelHint();
  hintActive_ = wasActive;
  hintControl_ = target;
  // The pause is the time the mouse rests: each move asks the control again (its pause
  // may differ from place to place) until the hint names its own rectangle.
  hintCursorRect_ = TRect{};
  StartHintTimer(pause, kHintShowTimer);
}

void TApplication::ActivateHint(TPoint cursorPos) { QueryHint(cursorPos, false); }

// requery: asked again after ReshowTimeout; a hint that comes out the same stays as it is.
void TApplication::QueryHint(TPoint cursorPos, bool requery) {
  if (!showHint_ || hintControl_ == nullptr || hintControl_ != GetHintControl(FindDragTarget(cursorPos, false))) {
    CancelHint();
    return;
  }
  THintInfo info;
  info.HintControl = hintControl_;
  info.HintPos = Point(cursorPos.x, cursorPos.y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4);
  info.HintMaxWidth = Screen != nullptr ? Screen->GetWidth() : GetSystemMetrics(SM_CXSCREEN);
  info.HintColor = hintColor_;
  info.HintWindowClass = hintWindowClass_;
  info.CursorRect = hintControl_->GetClientRect();
  info.CursorPos = hintControl_->ScreenToClient(cursorPos);
  info.HintStr = GetShortHint(HintOf(hintControl_));
  info.ReshowTimeout = 0;
  info.HideTimeout = hintHidePause_;
  bool canShow = hintControl_->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) == 0;
  if (canShow && OnShowHint) OnShowHint(info.HintStr, canShow, info);
  if (hintControl_ == nullptr) return;  // a handler freed it
  hintCursorRect_ = ClientRectToScreen(hintControl_, info.CursorRect);
  if (canShow && !info.HintStr.empty()) {
    ShowHintWindow(info, requery);
  } else {
    HideHint();
    hintActive_ = false;
    KillTimer(GetHandle(), kHintHideTimer);
    if (info.ReshowTimeout <= 0) {
      CancelHint();
      return;
    }
  }
  if (info.ReshowTimeout > 0) StartHintTimer(info.ReshowTimeout, kHintReshowTimer);
}

// Shows info in a window of the class it names (the window in use when it is of that
// class); hides it after HideTimeout ms (0: HintHidePause; negative: only when the mouse
// leaves).
void TApplication::ShowHintWindow(const THintInfo& info, bool requery) {
  const THintWindowClass& cls = info.HintWindowClass ? info.HintWindowClass : hintWindowClass_;
  if (hintWindow_ == nullptr || !cls.IsClassOf(*hintWindow_)) {
    HideHint();
    hintWindow_.reset();  // the old kind goes before the new one is made
    hintWindow_ = cls.Create();
  }
  hintActive_ = true;
  TRect r = hintWindow_->CalcHintRect(info.HintMaxWidth, info.HintStr, info.HintData);
  r = Rect(r.left + info.HintPos.x, r.top + info.HintPos.y, r.right + info.HintPos.x, r.bottom + info.HintPos.y);
  if (requery && hintWindow_->IsShown() && info.HintStr == hintShownStr_ && r == hintShownRect_) return;
  hintWindow_->SetColor(info.HintColor);
  hintWindow_->ActivateHintData(r, info.HintStr, info.HintData);
  hintShownStr_ = info.HintStr;
  hintShownRect_ = r;
  const Integer hideTimeout = info.HideTimeout != 0 ? info.HideTimeout : hintHidePause_;
  if (hideTimeout >= 0)
    StartHintTimer(hideTimeout, kHintHideTimer);
  else
    KillTimer(GetHandle(), kHintHideTimer);
}

void DoneApplication() {
  if (Application == nullptr) return;
  Application->SetShowHint(false);
  Application->DestroyComponents();
  Application->SetShowHint(true);
}

// ---- TMouse -----------------------------------------------------------------------------

TPoint TMouse::GetCursorPos() const {
  POINT p;
  ::GetCursorPos(&p);
  return p;
}

void TMouse::SetCursorPos(TPoint p) { ::SetCursorPos(p.x, p.y); }

HWND TMouse::GetCapture() const { return ::GetCapture(); }

void TMouse::SetCapture(HWND window) {
  if (window != nullptr)
    ::SetCapture(window);
  else
    ::ReleaseCapture();
}
