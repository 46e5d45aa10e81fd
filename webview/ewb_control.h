// The web view's process-wide pieces: TEwbControl, which owns the two hooks that keep the
// keyboard focus where the user expects it (the mouse wheel moves the focus into the
// browser it turns over; re-activating the main window puts the focus back into the
// browser that had it), the switches of process-wide browser features, and the window
// and task-memory helpers the browser controls share.
//
// The browser's windows: a browser control holds, one inside the other, windows of the
// classes "Shell Embedding", "Shell DocObject View" and "Internet Explorer_Server" (the
// page). The hooks find browsers by those classes (CreateBrowserWindows makes the chain).
//
// Libraries the browser's platform loads on demand have no counterpart here (HTML Help,
// the URL-moniker feature switches, the browser's menu resources): their functions take
// the path of a library that is not there, as their contracts below say.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/classes/component.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/window/hooks.h"
#include "platform/ui/window/themes.h"  // HRESULT, S_OK
#include "webview/custom_embedded_wb.h"  // WB_E_NOTIMPL

// ---- Window classes of a browser ----
inline constexpr const char* kShellEmbeddingClass = "Shell Embedding";
inline constexpr const char* kShellDocObjectViewClass = "Shell DocObject View";
inline constexpr const char* kBrowserServerClass = "Internet Explorer_Server";

// Makes the browser's window chain inside host, each window filling its parent's client
// area and following its size, and returns the innermost (the page's window). When the
// page's window takes the focus it tells the nearest control of the application above it
// (WM_EWB_PAGEFOCUS), and when it loses the focus to a window outside that control, the
// control hears that too (WM_EWB_PAGEBLUR).
// REQUIRES: host is a window.
HWND CreateBrowserWindows(HWND host);

// The message the page's window sends to the control holding the browser's windows when
// it takes the keyboard focus (wParam: the page's window).
constexpr UINT WM_EWB_PAGEFOCUS = WM_USER + 69;
// The message the page's window sends to that control when the focus leaves the control for
// another window (wParam: the page's window, lParam: the window taking the focus).
constexpr UINT WM_EWB_PAGEBLUR = WM_USER + 70;

// The message the main-window hook posts to a browser control that should take the focus
// back (wParam: the control).
constexpr UINT WM_EWB_FOCUSDOCUMENT = WM_USER + 68;

// ---- Process-wide browser features ----
enum TInternetFeatureList {
  ObjectCaching, ZoneElevation, MimeHandling, MimeSniffing, WindowRestrictions, WebocPopupManagement,
  Behaviors, DisableMkProtocol, LocalMachineLockDown, Securityband, RestrictActivexInstall,
  ValidateNavigateUrl, RestrictFileDownload, AddonManagement, ProtocolLockdown,
  HttpUsernamePasswordDisable, SafeBindToObject, UncSavedFileCheck, GetUrlDomFilePathUnencoded,
  TabbedBrowsing, Sslux, DisableNavigationSounds, DisableLegacyCompression, ForceAddrAndStatus, XmlHttp,
  DisableTelnetProtocol, Feeds, BlockInputPrompts, EntryCount
};
using TInternetFeatureSet = DWORD;  // bit n for feature n
constexpr DWORD SET_FEATURE_ON_PROCESS = 0x2;

// Switches a feature (its number) of the browser platform: E_NOTIMPL (WB_E_NOTIMPL), the
// answer for a platform without the feature functions. Nothing changes.
HRESULT InternetSetFeature(Integer feature, DWORD flags, bool enable);
// Asks whether a feature is on: E_NOTIMPL, as InternetSetFeature.
HRESULT InternetIsFeatureEnabled(Integer feature, DWORD flags);
// The module holding the browser's context-menu resources: 0 (there is none), so the
// host never shows the browser's own menu through it.
HANDLE GetShdoclcModule();
// Opens HTML Help for file: 0 and nothing shown, the answer without the help library.
HWND CallHtmlHelp(HWND wnd, const AnsiString& file, UINT command, ULONG_PTR data);

// ---- Window and string helpers ----
// The nearest ancestor of wnd (from its parent up, through GetParent) whose class name is
// className (exact, case-sensitive); nullptr when none.
HWND FindParentWindowByClass(HWND wnd, const AnsiString& className);
// The 1-based position of the first c in s; 0 when absent.
Integer CharPos(char c, const AnsiString& s);
// The class name of wnd as wide text; "" when wnd is not a window.
WideString GetWindowClassNameW(HWND wnd);

// Task memory: what a host hands to the browser, which frees it.
void* CoTaskMemAlloc(std::size_t bytes);
void CoTaskMemFree(void* block);
// A task-allocated, zero-terminated wide copy of s converted from the process's code page
// (2 * the length of s + 2 bytes, zero beyond the text). The caller (or the browser) frees it with CoTaskMemFree.
char16_t* StrToCoTaskMemWide(const AnsiString& s);
// The same for wide text, copied unconverted.
char16_t* WideStrToCoTaskMem(const WideString& s);

// ---- The two hooks ----
class TEwbControl;

// The thread mouse hook that moves the focus into the browser the wheel turns over. One
// instance per process, shared by every TEwbControl that activates it (a use count).
class TEWBMouseHook : public TObject {
 public:
  // The process's instance, made on the first acquire and installed; every acquire counts.
  static TEWBMouseHook* Acquire();
  // Counts one user down; at zero unhooks and frees the instance. Forgets user's handler.
  static void Release(TEwbControl* user);
  static TEWBMouseHook* Instance();
  // The handler raised first for each wheel message, and who set it (its sender). An empty
  // handler clears only owner's own.
  void SetWheelHandler(TEwbControl* owner, TMouseWheelEvent handler);
  void SetActiveFormOnly(bool value) { activeFormOnly_ = value; }
  bool GetActiveFormOnly() const { return activeFormOnly_; }
  ~TEWBMouseHook() override;

 private:
  TEWBMouseHook();
  LRESULT MouseProc(int code, WPARAM wParam, LPARAM lParam);

  HHOOK hook_ = nullptr;               // the installed WH_MOUSE hook
  int users_ = 0;                      // TEwbControl objects with an active fix
  TMouseWheelEvent handler_;           // raised first; may mark the wheel handled
  TEwbControl* handlerOwner_ = nullptr;  // the handler's sender, forgotten on its release
  bool activeFormOnly_ = false;        // only browsers on the active form take the focus
};

// The main-window hook: watches the application's main window and, when it is moved or
// activated, posts WM_EWB_FOCUSDOCUMENT to the browser control that is the active
// control of the active form but does not hold the keyboard focus.
class TAppHookWindow : public TObject {
 public:
  TAppHookWindow();
  ~TAppHookWindow() override;  // removes the hook
  bool GetHooked() const { return hook_ != nullptr; }

 private:
  void MainWindowMessage(const CWPSTRUCT& message);
  HHOOK hook_ = nullptr;  // the WH_CALLWNDPROC hook watching the main window
};

// One per process while some TEwbControl's focus control is active.
class TEWBFocusControl : public TObject {
 public:
  static TEWBFocusControl* Instance();
  static void Activate();
  static void Deactivate();
  TAppHookWindow* HookWindow() const { return window_.get(); }

 private:
  std::unique_ptr<TAppHookWindow> window_;
};

// ---- TEwbControl ----
class TMouseWheelFix : public TPersistent {
 public:
  explicit TMouseWheelFix(TEwbControl* owner) : owner_(owner) {}
  ~TMouseWheelFix() override;
  bool GetActive() const { return active_; }
  // True installs the shared mouse hook (once) with the owner's wheel handler and
  // ActiveFormOnly; False releases it. Nothing at design time.
  void SetActive(bool value);
  bool GetActiveFormOnly() const { return activeFormOnly_; }
  void SetActiveFormOnly(bool value);
  // The handler given to the hook when it is activated next.
  TMouseWheelEvent OnMouseWheel;

 private:
  friend class TEwbControl;
  TEwbControl* owner_;
  bool active_ = true;     // stored state; the hook exists only once activated
  bool activeFormOnly_ = false;
  bool hooked_ = false;    // this fix holds a use of the shared hook
};

class TFocusControl : public TPersistent {
 public:
  explicit TFocusControl(TEwbControl* owner) : owner_(owner) {}
  ~TFocusControl() override;
  bool GetActive() const { return active_; }
  // True makes the process's TEWBFocusControl (once); False frees it. Nothing at design
  // time.
  void SetActive(bool value);

 private:
  friend class TEwbControl;
  TEwbControl* owner_;
  bool active_ = true;
  bool holding_ = false;  // this object made the process's focus control active
};

class TEwbControl : public TComponent {
 public:
  // Both option objects start active without running their activation (call SetActive or
  // Activate). At design time the feature set is read from the platform.
  explicit TEwbControl(TComponent* owner);
  // Outside design time: deactivates the wheel fix and the focus control.
  ~TEwbControl() override;

  // Runs both activations as the module's start does: the focus control, then the fix.
  void Activate();

  TMouseWheelFix* GetMouseWheelFix() { return &mouseWheelFix_; }
  TFocusControl* GetFocusControl() { return &focusControl_; }
  TInternetFeatureSet GetInternetFeatures() const { return internetFeatures_; }
  // Not empty: switches each of the 29 features on or off by membership.
  void SetInternetFeatures(TInternetFeatureSet value);
  bool IsDesigning() const { return (ComponentState() & csDesigning) != 0; }

  TMouseWheelEvent OnMouseWheel;

 protected:
  // Hands an assigned OnMouseWheel to the fix for the hook it makes next.
  void Loaded() override;

 private:
  TMouseWheelFix mouseWheelFix_{this};
  TFocusControl focusControl_{this};
  TInternetFeatureSet internetFeatures_ = 0;
};
