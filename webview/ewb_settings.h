// What a browser control changes outside its own window: the dialogs the browser opens
// over its form, the floating-point exception mask of the process, the user agent, the
// proxy of every page, navigation sounds, and the web view's module start and end.
//
// The browser's platform keeps some of these in the per-user registry (the "Post
// Platform" user agent, the navigation sound scheme) and in the internet library's
// per-connection options. There is no registry here and nothing is written to one: the
// registry user agent and the navigation sound scheme take the path of a write that failed
// (nothing written, nothing to remove), the sound feature that of a missing feature
// function, and the proxy goes to the browser engine's process-wide services
// (ewb_services.h), which apply it to every page.
#pragma once

#include <functional>
#include <optional>

#include "platform/ui/controls/controls.h"
#include "webview/ewb_control.h"
#include "webview/ewb_services.h"

// ---- Version checks ----
// Whether the system is the browser platform's release 5.1 service pack 2 or later: the
// version function is not there, so False.
bool IsWinXPSP2OrLater();
// The browser's version: the engine's ("108.0.5359.220"), or "" without its services.
AnsiString GetIEVersionString();
// The number before the first "." of version; -1 when there is no "." or it is not a
// number.
Integer MajorVersionOf(const AnsiString& version);
// MajorVersionOf(GetIEVersionString()).
Integer GetIEMajorVersion();

// ---- Proxy of every page ----
// Sends every page's requests through proxy ("host:port", "host" for port 80, or the
// internet library's "http=host:port;..." form, whose http entry counts) from the next
// request on. Connections to the local machine stay direct (as bypass "<local>" asks;
// other bypass entries have no counterpart and are ignored, as is agent). False when the
// proxy cannot be read or the engine cannot use it.
bool SetProxyServer(const AnsiString& agent, const AnsiString& proxy, const AnsiString& bypass);
// The same for the proxy at address (its own ":port" wins over port) whose challenge
// userName and password answer.
bool SetProxyServerWithLogin(const AnsiString& agent, const AnsiString& address, const AnsiString& userName,
                             Integer port, const AnsiString& password);
// Direct connections again, from the next request on. False when the engine cannot.
bool RemoveProxyServer();

// ---- Navigation sounds ----
// Moves the per-user navigation sound of the browser's platform aside (disable) or back,
// in the registry: there is none, so the write fails and nothing changes.
void SetNavigationSoundsRegistry(bool disable);
// What a browser control's SetNavigationSounds does: below version 7, the registry above;
// otherwise the process feature DisableNavigationSounds, which answers E_NOTIMPL here.
// Either way nothing changes, and the audio of pages is left alone.
void SetNavigationSounds(bool disable);

// ---- Floating-point exceptions ----
// The x87 control word (the SSE exception masks follow it on this processor).
Word Get8087CW();
void Set8087CW(Word cw);
// Every x87 exception masked: operations yield infinities and NaNs instead of traps.
constexpr Word kFPExceptionsMasked = 0x133F;
// True sets the control word saved when the module started (the process's own); False
// masks every exception.
void SetFPExceptions(bool enabled);

// ---- User agent of one browser control ----
// The modes, numbered as the control's TUserAgentMode.
constexpr int kUserAgentDefault = 0, kUserAgentInternal = 1, kUserAgentRegistry = 2;

class TUserAgentSetting {
 public:
  // Runs when the control's UserAgent or UserAgentMode changed to a different value.
  // Returns the agent the engine must present from the next request on ("" for its
  // own), or nothing when what it presents stays.
  std::optional<WideString> Change(int mode, const AnsiString& userAgent);
  // The control's user-agent provider: S_OK and userAgent in the internal mode with a
  // non-empty agent; otherwise S_FALSE and "".
  static HRESULT Provide(int mode, const AnsiString& userAgent, AnsiString& agent);
  // The registry value a registry-mode agent would be written as.
  static AnsiString RegistryValueName(const AnsiString& userAgent);
  // Removes the registry agent (also what the control's destructor does): only a value
  // that was written, and none ever is; afterwards nothing is remembered.
  void RemoveRegistryUserAgent();
  bool GetRegistryWritten() const { return registryWritten_; }
  AnsiString GetRegistryValueName() const { return registryValueName_; }

 private:
  AnsiString announced_;               // the agent last announced in the internal mode
  AnsiString registryValueName_;       // the registry value name last meant to be written
  bool registryWritten_ = false;       // it was written (never: there is no registry)
  std::optional<WideString> told_;     // what the engine was last told to present
};

// ---- What a browser control does at load ----
// With autoLoadProxy: the proxy of every page from the control's proxy settings (with a
// user name, SetProxyServerWithLogin, else SetProxyServer with "address:port" and
// bypass). Success sets the module's proxy-set flag (a later failure does not clear it),
// which the module's end undoes. Without autoLoadProxy: nothing, False.
bool ApplyProxyAtLoad(bool autoLoadProxy, const AnsiString& address, Integer port, const AnsiString& userName,
                      const AnsiString& password, const AnsiString& userAgent, const AnsiString& bypass);
// With disableSounds: SetNavigationSounds(true) and the module's sounds-disabled flag, at
// whose end the module calls SetNavigationSoundsRegistry(false).
void ApplySoundsAtLoad(bool disableSounds);

// ---- Browser dialogs over the owner form ----
using BrowserDialogEvent = std::function<void(TObject* sender, HWND dialog, Integer styleEx, const AnsiString& oldCaption,
                                              WideString& newCaption, bool& cancel)>;
// The control's dialog options, read and written by the check.
struct BrowserDialogOptions {
  bool* disableAll;              // DialogBoxes.DisableAll; the event may change it
  bool replaceCaption;           // DialogBoxes.ReplaceCaption
  bool replaceIcon;              // DialogBoxes.ReplaceIcon
  WideString* newCaption;        // DialogBoxes.NewCaption; the event may change it
  bool scriptErrorsSuppressed;   // DisableErrors.ScriptErrorsSuppressed
  HANDLE icon = nullptr;         // the application's icon; the window layer gives the application none, so null
};
// The check of a window w that is being activated over the owner form: a browser dialog
// (class "Internet Explorer_TridentDlgFrame", or "#32770" whose parent is neither the
// application's window nor one of its controls) raises onShowDialog, is closed, given the
// icon, re-captioned or removed as the options say. Stops once w is gone.
void RunBrowserDialogCheck(HWND w, TObject* sender, const BrowserDialogEvent& onShowDialog,
                           BrowserDialogOptions& options);
// Makes owner's window procedure run check(the window being activated) whenever the owner
// is deactivated, and activated(whether the owner becomes active) on every WM_ACTIVATE
// after that, then the saved procedure. One hooker per process: False (nothing done)
// when another holds the slot or owner has no window.
bool HookOwnerForm(const void* who, TWinControl* owner, std::function<void(HWND activated)> check,
                   std::function<void(bool active)> activated = {});
// Restores the owner's procedure (when its window is still there) and frees the slot, if
// who holds it.
void UnhookOwnerForm(const void* who);
// Who holds the slot (nullptr: nobody).
const void* OwnerFormHooker();

// ---- The web view's module ----
// OLE of the browser's platform: there is none to start; the first call in the process
// answers S_OK, later ones S_FALSE (already started), as OLE does.
HRESULT OleInitialize(void* reserved);
void OleUninitialize();

struct WebViewModuleState {
  Word savedControlWord = 0;       // the process's floating-point control word at start
  bool proxySet = false;           // a control set the proxy at load
  bool soundsDisabled = false;     // a control silenced navigation sounds at load
  bool oleInitialized = false;     // this module's OleInitialize answered S_OK
  std::unique_ptr<TEwbControl> control;  // the process's one TEwbControl
};
// Before any form is made: saves the control word, clears the flags, starts OLE, makes
// the process's TEwbControl and activates its focus control and wheel fix. Once.
void InitializeWebViewModule();
// At the end: removes a proxy set at load, restores the sound scheme, restores the control
// word, ends OLE, frees the TEwbControl.
void FinalizeWebViewModule();
WebViewModuleState& WebViewModule();
