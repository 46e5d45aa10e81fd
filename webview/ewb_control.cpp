#include "webview/ewb_control.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

namespace {

// The browser's nested windows fill their parents: each one sizes its child to its own
// client area whenever it is sized itself.
LRESULT BrowserWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_SIZE) {
    if (HWND child = GetWindow(hwnd, GW_CHILD)) MoveWindow(child, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
  }
  // The page's window taking the focus is the browser control taking it, and the focus going
  // on to a window outside the control is the control losing it: its control hears both.
  char name[64] = {};
  if ((msg == WM_SETFOCUS || msg == WM_KILLFOCUS) && GetClassName(hwnd, name, sizeof name) > 0 &&
      std::strcmp(name, kBrowserServerClass) == 0) {
    for (HWND w = GetParent(hwnd); w != nullptr; w = GetParent(w)) {
      if (FindControl(w) == nullptr) continue;
      if (msg == WM_SETFOCUS) {
        SendMessage(w, WM_EWB_PAGEFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
      } else {
        // (Nothing taking the focus is the program losing it: the desktop moves it on.)
        const HWND next = reinterpret_cast<HWND>(wParam);
        if (next != nullptr && next != w && !IsChild(w, next))
          SendMessage(w, WM_EWB_PAGEBLUR, reinterpret_cast<WPARAM>(hwnd), static_cast<LPARAM>(wParam));
      }
      break;
    }
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void RegisterBrowserClasses() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  static const WNDPROC proc = MakeWindowProc(BrowserWindowProc);
  for (const char* name : {kShellEmbeddingClass, kShellDocObjectViewClass, kBrowserServerClass}) {
    WNDCLASS wc;
    wc.lpfnWndProc = proc;
    wc.lpszClassName = name;
    RegisterClass(&wc);
  }
}

AnsiString ClassNameOfWindow(HWND wnd) {
  char name[257] = {};
  const int n = GetClassName(wnd, name, sizeof name);
  return AnsiString(name, static_cast<size_t>(n > 0 ? n : 0));
}

TShiftState CurrentShiftState() {
  TShiftState shift = 0;
  if (GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

// The application's control at a screen point: the control of the window there, or of its
// nearest ancestor that belongs to one (a browser's own windows belong to none).
TWinControl* ControlAtScreenPoint(TPoint pos) {
  for (HWND w = WindowFromPoint(pos); w != nullptr; w = GetParent(w)) {
    if (TWinControl* control = FindControl(w)) return control;
  }
  return nullptr;
}

// The application's main window: the main form's window once it has one.
HWND MainWindow() {
  if (Application == nullptr) return nullptr;
  if (TCustomForm* main = Application->GetMainForm()) {
    if (main->HandleAllocated()) return main->GetHandle();
  }
  return nullptr;
}

std::unique_ptr<TEWBMouseHook>& MouseHookSlot() {
  static std::unique_ptr<TEWBMouseHook> instance;
  return instance;
}

TEWBMouseHook* MouseHookInstance() { return MouseHookSlot().get(); }

std::unique_ptr<TEWBFocusControl>& FocusControlInstance() {
  static std::unique_ptr<TEWBFocusControl> instance;
  return instance;
}

// Focus-control activations per process: the instance lives while any is held. Freeing it
// on any one deactivation would take the main-window hook from the module's own control,
// which still reports itself active, as soon as a second TEwbControl went away.
int& FocusControlUsers() {
  static int users = 0;
  return users;
}

}  // namespace

// ---- Browser windows ----

HWND CreateBrowserWindows(HWND host) {
  RegisterBrowserClasses();
  RECT r;
  GetClientRect(host, &r);
  HWND parent = host;
  for (const char* name : {kShellEmbeddingClass, kShellDocObjectViewClass, kBrowserServerClass}) {
    parent = CreateWindowEx(0, name, "", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right, r.bottom, parent,
                            0, nullptr);
  }
  return parent;
}

// ---- Features and libraries that are not there ----

HRESULT InternetSetFeature(Integer, DWORD, bool) { return WB_E_NOTIMPL; }
HRESULT InternetIsFeatureEnabled(Integer, DWORD) { return WB_E_NOTIMPL; }
HANDLE GetShdoclcModule() { return nullptr; }
HWND CallHtmlHelp(HWND, const AnsiString&, UINT, ULONG_PTR) { return nullptr; }

// ---- Window and string helpers ----

HWND FindParentWindowByClass(HWND wnd, const AnsiString& className) {
  for (HWND w = GetParent(wnd); w != nullptr && IsWindow(w); w = GetParent(w)) {
    if (ClassNameOfWindow(w) == className) return w;
  }
  return nullptr;
}

Integer CharPos(char c, const AnsiString& s) {
  const size_t at = s.find(c);
  return at == AnsiString::npos ? 0 : static_cast<Integer>(at) + 1;
}

WideString GetWindowClassNameW(HWND wnd) {
  if (!IsWindow(wnd)) return {};
  // Room for the longest name a caller can meet, not only the short ones the search uses.
  std::string name(32767, '\0');
  const int n = GetClassName(wnd, name.data(), static_cast<int>(name.size()));
  name.resize(static_cast<size_t>(n > 0 ? n : 0));
  return AnsiToWide(name);
}

void* CoTaskMemAlloc(std::size_t bytes) { return std::malloc(bytes == 0 ? 1 : bytes); }
void CoTaskMemFree(void* block) { std::free(block); }

namespace {

// A zero-filled task block of 2 * units + 2 bytes holding s (at most units characters).
char16_t* CopyToCoTaskMem(const WideString& s, size_t units) {
  const size_t bytes = 2 * units + 2;
  auto* block = static_cast<char16_t*>(CoTaskMemAlloc(bytes));
  std::memset(block, 0, bytes);
  std::memcpy(block, s.data(), 2 * s.size());
  return block;
}

}  // namespace

// Sized by the 8-bit text, as callers that know only its length expect, although a
// double-byte pair becomes one character.
char16_t* StrToCoTaskMemWide(const AnsiString& s) {
  const WideString wide = AnsiToWide(s);
  return CopyToCoTaskMem(wide, std::max(s.size(), wide.size()));
}

char16_t* WideStrToCoTaskMem(const WideString& s) { return CopyToCoTaskMem(s, s.size()); }

// ---- Mouse hook ----

TEWBMouseHook::TEWBMouseHook() {
  hook_ = SetWindowsHookEx(
      WH_MOUSE, [this](int code, WPARAM wParam, LPARAM lParam) { return MouseProc(code, wParam, lParam); }, nullptr, 0);
}

TEWBMouseHook::~TEWBMouseHook() {
  // Unhooked before the object goes: the hook procedure is bound to it.
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
}

TEWBMouseHook* TEWBMouseHook::Acquire() {
  std::unique_ptr<TEWBMouseHook>& slot = MouseHookSlot();
  if (slot == nullptr) slot.reset(new TEWBMouseHook());  // the constructor is private; freed by the last Release
  ++slot->users_;
  return slot.get();
}

void TEWBMouseHook::Release(TEwbControl* user) {
  TEWBMouseHook* instance = MouseHookInstance();
  if (instance == nullptr) return;
  // A freed control's handler must not outlive it, even while others keep the hook.
  if (instance->handlerOwner_ == user) {
    instance->handler_ = nullptr;
    instance->handlerOwner_ = nullptr;
  }
  if (--instance->users_ <= 0) MouseHookSlot().reset();
}

TEWBMouseHook* TEWBMouseHook::Instance() { return MouseHookInstance(); }

void TEWBMouseHook::SetWheelHandler(TEwbControl* owner, TMouseWheelEvent handler) {
  // No handler takes away only the owner's own: a control without one that activates beside
  // another must not silence the other's.
  if (!handler && handlerOwner_ != owner) return;
  handler_ = std::move(handler);
  handlerOwner_ = handler_ ? owner : nullptr;
}

LRESULT TEWBMouseHook::MouseProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code < 0 || wParam != WM_MOUSEWHEEL || code != HC_ACTION) return CallNextHookEx(hook_, code, wParam, lParam);
  const HHOOK self = hook_;
  const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(lParam);
  TPoint pos = info->pt;
  const HWND target = WindowFromPoint(pos);
  bool handled = false;
  if (handler_) {
    // The handler may free its control (and with it this hook): run it on a copy and
    // look at the instance again afterwards.
    const TMouseWheelEvent handler = handler_;
    handler(handlerOwner_, CurrentShiftState(), static_cast<short>(HIWORD(info->mouseData)), pos, handled);
    if (MouseHookInstance() != this) return CallNextHookEx(self, code, wParam, lParam);
  }
  if (activeFormOnly_) {
    if (TControl* control = ControlAtScreenPoint(pos)) {
      if (TCustomForm* form = GetParentForm(control)) handled = Screen == nullptr || form != Screen->GetActiveForm();
    }
  }
  const HWND focus = GetFocus();
  if (!handled && target != nullptr && focus != nullptr) {
    if (HWND a = FindParentWindowByClass(target, kShellEmbeddingClass)) {
      const HWND b = FindParentWindowByClass(focus, kShellEmbeddingClass);
      // The wheel turns over another browser than the focused one, or the browser's outer
      // view holds the focus instead of its page: the page takes the focus, and this one
      // turn of the wheel is spent on that.
      if (a != b || GetWindowClassNameW(focus) == AnsiToWide(kShellDocObjectViewClass)) {
        SetFocus(target);
        return 2;
      }
    }
  }
  return CallNextHookEx(self, code, wParam, lParam);
}

// ---- Main-window hook ----

TAppHookWindow::TAppHookWindow() {
  hook_ = SetWindowsHookEx(
      WH_CALLWNDPROC,
      [this](int code, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (code == HC_ACTION) MainWindowMessage(*reinterpret_cast<const CWPSTRUCT*>(lParam));
        return CallNextHookEx(hook_, code, wParam, lParam);
      },
      nullptr, 0);
}

TAppHookWindow::~TAppHookWindow() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
}

void TAppHookWindow::MainWindowMessage(const CWPSTRUCT& message) {
  if (message.message != WM_WINDOWPOSCHANGING && message.message != CM_ACTIVATE) return;
  if (message.hwnd == nullptr || message.hwnd != MainWindow() || Screen == nullptr) return;
  TCustomForm* form = Screen->GetActiveForm();
  if (form == nullptr) return;
  bool active = false;
  if (form->GetFormStyle() == fsMDIChild) {
    active = form->HandleAllocated() && IsChild(GetActiveWindow(), form->GetHandle());
  } else {
    active = !Application->GetTerminated() && form->HandleAllocated() && form->GetHandle() == GetActiveWindow();
  }
  if (!active || !form->CanFocus()) return;
  TWinControl* control = form->GetActiveControl();
  if (control == nullptr) return;
  const AnsiString kind = control->ClassName();
  if (kind != "TEmbeddedWB" && kind != "TEWBCore") return;
  if (!control->HandleAllocated() || GetFocus() == control->GetHandle()) return;
  PostMessage(control->GetHandle(), WM_EWB_FOCUSDOCUMENT, reinterpret_cast<WPARAM>(control), 0);
}

TEWBFocusControl* TEWBFocusControl::Instance() { return FocusControlInstance().get(); }

void TEWBFocusControl::Activate() {
  ++FocusControlUsers();
  if (FocusControlInstance() != nullptr) return;
  auto instance = std::make_unique<TEWBFocusControl>();
  instance->window_ = std::make_unique<TAppHookWindow>();
  FocusControlInstance() = std::move(instance);
}

void TEWBFocusControl::Deactivate() {
  if (FocusControlUsers() > 0) --FocusControlUsers();
  if (FocusControlUsers() == 0) FocusControlInstance().reset();
}

// ---- TEwbControl ----

TMouseWheelFix::~TMouseWheelFix() {
  if (hooked_) TEWBMouseHook::Release(owner_);
}

void TMouseWheelFix::SetActive(bool value) {
  active_ = value;
  if (owner_->IsDesigning()) return;
  if (value) {
    if (!hooked_) {
      TEWBMouseHook::Acquire();
      hooked_ = true;
    }
    TEWBMouseHook* hook = TEWBMouseHook::Instance();
    hook->SetWheelHandler(owner_, OnMouseWheel);
    hook->SetActiveFormOnly(activeFormOnly_);
  } else if (hooked_) {
    hooked_ = false;
    TEWBMouseHook::Release(owner_);
  }
}

void TMouseWheelFix::SetActiveFormOnly(bool value) {
  activeFormOnly_ = value;
  if (hooked_ && TEWBMouseHook::Instance() != nullptr) TEWBMouseHook::Instance()->SetActiveFormOnly(value);
}

TFocusControl::~TFocusControl() {
  if (holding_) TEWBFocusControl::Deactivate();
}

void TFocusControl::SetActive(bool value) {
  active_ = value;
  if (owner_->IsDesigning()) return;
  if (value && !holding_) {
    TEWBFocusControl::Activate();
    holding_ = true;
  } else if (!value && holding_) {
    holding_ = false;
    TEWBFocusControl::Deactivate();
  }
}

TEwbControl::TEwbControl(TComponent* owner) : TComponent(owner) {
  if (owner != nullptr && (owner->ComponentState() & csDesigning)) IncludeState(csDesigning);
  if (IsDesigning()) {
    for (Integer f = ObjectCaching; f < EntryCount + 1; ++f) {
      if (InternetIsFeatureEnabled(f, SET_FEATURE_ON_PROCESS) == S_OK) internetFeatures_ |= DWORD{1} << f;
    }
  }
}

TEwbControl::~TEwbControl() {
  if (IsDesigning()) return;
  mouseWheelFix_.SetActive(false);
  focusControl_.SetActive(false);
}

void TEwbControl::Activate() {
  focusControl_.SetActive(focusControl_.GetActive());
  mouseWheelFix_.SetActive(mouseWheelFix_.GetActive());
}

void TEwbControl::SetInternetFeatures(TInternetFeatureSet value) {
  internetFeatures_ = value;
  if (value == 0) return;
  for (Integer f = ObjectCaching; f < EntryCount + 1; ++f) {
    InternetSetFeature(f, SET_FEATURE_ON_PROCESS, (value & (DWORD{1} << f)) != 0);
  }
}

void TEwbControl::Loaded() {
  TComponent::Loaded();
  if (OnMouseWheel) mouseWheelFix_.OnMouseWheel = OnMouseWheel;
}
