#include "webview/ewb_settings.h"

#include <cctype>
#include <cfenv>
#include <cstdlib>

#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/window/message_loop.h"

namespace {

// Reads "host[:port]"; false when the host is empty or the port is not a number in 1..65535.
bool ParseHostPort(AnsiString text, Integer defaultPort, ProxyServer& out) {
  // The internet library's per-protocol form: the http entry is the one pages use.
  if (text.find('=') != AnsiString::npos) {
    AnsiString chosen;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = text.find(';', start);
      if (end == AnsiString::npos) end = text.size();
      const AnsiString entry = text.substr(start, end - start);
      if (entry.rfind("http=", 0) == 0) chosen = entry.substr(5);
      start = end + 1;
    }
    text = chosen;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  out.Port = defaultPort;
  const size_t colon = text.rfind(':');
  if (colon != AnsiString::npos) {
    const AnsiString digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 5) return false;
    for (char c : digits) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    out.Port = static_cast<Integer>(std::atoi(digits.c_str()));
    text.resize(colon);
  }
  out.Host = text;
  return !out.Host.empty() && out.Port > 0 && out.Port <= 65535;
}

bool ApplyProxy(const ProxyServer& proxy) {
  BrowserServices* services = CurrentBrowserServices();
  return services != nullptr && services->SetProxy(proxy);
}

AnsiString ClassOf(HWND wnd) {
  char name[257] = {};
  const int n = GetClassName(wnd, name, sizeof name);
  return AnsiString(name, static_cast<size_t>(n > 0 ? n : 0));
}

AnsiString UpperAscii(AnsiString s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The owner-form hook: one per process.
struct OwnerHook {
  const void* who = nullptr;                // the control that hooked
  HWND window = nullptr;                    // the owner's window
  WNDPROC saved{};                          // its procedure before
  WNDPROC mine{};                           // the procedure put in its place
  std::function<void(HWND)> check;          // the control's dialog check
  std::function<void(bool)> activated;      // told of the owner's (de)activation
};

OwnerHook& TheOwnerHook() {
  static OwnerHook hook;
  return hook;
}

int& OleStarts() {
  static int starts = 0;
  return starts;
}

}  // namespace

// ---- Version checks ----

bool IsWinXPSP2OrLater() { return false; }

// There is no browser library on disk whose version resource could be read: the browser
// is the engine, so its version answers, and without the engine's services the answer is
// the one of a failed read, "".
AnsiString GetIEVersionString() {
  const BrowserServices* services = CurrentBrowserServices();
  return services == nullptr ? AnsiString() : services->EngineVersion();
}

Integer MajorVersionOf(const AnsiString& version) {
  const size_t dot = version.find('.');
  if (dot == AnsiString::npos || dot == 0) return -1;
  Integer major = 0;
  for (size_t i = 0; i < dot; ++i) {
    const unsigned char c = static_cast<unsigned char>(version[i]);
    // Digits only, and a number an Integer holds (leading zeros do not count against it).
    if (!std::isdigit(c) || major > (0x7FFFFFFF - (c - '0')) / 10) return -1;
    major = major * 10 + (c - '0');
  }
  return major;
}

Integer GetIEMajorVersion() { return MajorVersionOf(GetIEVersionString()); }

// ---- Proxy ----

bool SetProxyServer(const AnsiString&, const AnsiString& proxy, const AnsiString&) {
  ProxyServer server;
  return ParseHostPort(proxy, 80, server) && ApplyProxy(server);
}

bool SetProxyServerWithLogin(const AnsiString&, const AnsiString& address, const AnsiString& userName, Integer port,
                             const AnsiString& password) {
  // The configured port is the proxy's: a proxy named by its address alone would be asked
  // on port 80, and the port the user gave would serve only a connection that is dropped.
  ProxyServer server;
  if (!ParseHostPort(address, port, server)) return false;
  server.UserName = userName;
  server.Password = password;
  return ApplyProxy(server);
}

bool RemoveProxyServer() {
  BrowserServices* services = CurrentBrowserServices();
  return services != nullptr && services->RemoveProxy();
}

// ---- Sounds ----

// The sound scheme's key is not there to move aside: the write fails and, as a failed
// registry write does, changes nothing.
void SetNavigationSoundsRegistry(bool) {}

// Navigation sounds are the clicks the browser's platform plays as a page starts loading:
// older browsers take them from the sound scheme, newer ones switch them off through the
// internet layer's process feature, which is not there either (E_NOTIMPL). The engine plays
// no such clicks, and the audio of a page is no navigation sound: it stays the page's.
void SetNavigationSounds(bool disable) {
  if (GetIEMajorVersion() < 7)
    SetNavigationSoundsRegistry(disable);
  else
    InternetSetFeature(DisableNavigationSounds, SET_FEATURE_ON_PROCESS, disable);
}

// ---- Floating-point exceptions ----

#if defined(__x86_64__) || defined(__i386__)
Word Get8087CW() {
  Word cw = 0;
  asm volatile("fnstcw %0" : "=m"(cw));
  return cw;
}

void Set8087CW(Word cw) {
  asm volatile("fclex\n\tfldcw %0" : : "m"(cw));
  // Doubles are computed with SSE here: its six exception masks (bits 7..12) follow the
  // x87 ones (bits 0..5), and its pending flags are cleared as fclex clears the x87 ones.
  unsigned mxcsr = 0;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  mxcsr = (mxcsr & ~(0x3Fu << 7) & ~0x3Fu) | ((cw & 0x3Fu) << 7);
  asm volatile("ldmxcsr %0" : : "m"(mxcsr));
}
#else
Word Get8087CW() {
  const int enabled = fegetexcept();
  Word cw = 0x1300;
  if (!(enabled & FE_INVALID)) cw |= 0x01;
  if (!(enabled & FE_DIVBYZERO)) cw |= 0x04;
  if (!(enabled & FE_OVERFLOW)) cw |= 0x08;
  if (!(enabled & FE_UNDERFLOW)) cw |= 0x10;
  if (!(enabled & FE_INEXACT)) cw |= 0x20;
  return cw | 0x02;
}

void Set8087CW(Word cw) {
  feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
  int enable = 0;
  if (!(cw & 0x01)) enable |= FE_INVALID;
  if (!(cw & 0x04)) enable |= FE_DIVBYZERO;
  if (!(cw & 0x08)) enable |= FE_OVERFLOW;
  if (!(cw & 0x10)) enable |= FE_UNDERFLOW;
  if (!(cw & 0x20)) enable |= FE_INEXACT;
  feenableexcept(enable);
}
#endif

void SetFPExceptions(bool enabled) {
  // Without the module's start, the process's word is taken at the module state's first
  // use: that must come before the word is masked here, or True would restore the mask.
  const Word saved = WebViewModule().savedControlWord;
  Set8087CW(enabled ? saved : kFPExceptionsMasked);
}

// ---- User agent ----

std::optional<WideString> TUserAgentSetting::Change(int mode, const AnsiString& userAgent) {
  if (mode == kUserAgentDefault) {
    RemoveRegistryUserAgent();
  } else if (mode == kUserAgentInternal) {
    if (userAgent != announced_) {
      RemoveRegistryUserAgent();
      announced_ = userAgent;
    }
  } else if (mode == kUserAgentRegistry) {
    if (RegistryValueName(userAgent) != registryValueName_) {
      RemoveRegistryUserAgent();
      // Writing the value would need the registry; the write fails and is not reported,
      // so nothing is written and the engine keeps its own agent.
      registryValueName_ = RegistryValueName(userAgent);
      registryWritten_ = false;
    }
  }
  // What the engine presents: the control's agent where the provider gives one, else its
  // own; it is told only when that changes.
  AnsiString provided;
  Provide(mode, userAgent, provided);
  const WideString agent = AnsiToWide(provided);
  if (told_ && *told_ == agent) return std::nullopt;
  if (!told_ && agent.empty()) {
    told_ = agent;
    return std::nullopt;  // the engine presents its own from the start
  }
  told_ = agent;
  return agent;
}

HRESULT TUserAgentSetting::Provide(int mode, const AnsiString& userAgent, AnsiString& agent) {
  if (mode == kUserAgentInternal && !userAgent.empty()) {
    agent = userAgent;
    return S_OK;
  }
  agent.clear();
  return S_FALSE;
}

AnsiString TUserAgentSetting::RegistryValueName(const AnsiString& userAgent) {
  return "User-agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)(" + userAgent + ")";
}

void TUserAgentSetting::RemoveRegistryUserAgent() {
  if (!registryWritten_) return;
  registryWritten_ = false;
  registryValueName_.clear();
}

// ---- At load ----

bool ApplyProxyAtLoad(bool autoLoadProxy, const AnsiString& address, Integer port, const AnsiString& userName,
                      const AnsiString& password, const AnsiString& userAgent, const AnsiString& bypass) {
  if (!autoLoadProxy) return false;
  const bool set = !userName.empty()
                       ? SetProxyServerWithLogin(userAgent, address, userName, port, password)
                       : SetProxyServer(userAgent, address + ":" + std::to_string(port), bypass);
  // A later control whose proxy fails must not make the module forget an earlier one that
  // is still set: the module's end removes it.
  if (set) WebViewModule().proxySet = true;
  return set;
}

void ApplySoundsAtLoad(bool disableSounds) {
  if (!disableSounds) return;
  SetNavigationSounds(true);
  WebViewModule().soundsDisabled = true;
}

// ---- Browser dialogs ----

void RunBrowserDialogCheck(HWND w, TObject* sender, const BrowserDialogEvent& onShowDialog,
                           BrowserDialogOptions& options) {
  if (w == nullptr || !IsWindow(w)) return;
  const auto exStyle = static_cast<Integer>(std::labs(static_cast<long>(GetWindowLong(w, GWL_EXSTYLE))));
  const AnsiString kind = ClassOf(w);
  bool browserDialog = kind == "Internet Explorer_TridentDlgFrame";
  if (!browserDialog && kind == "#32770") {
    HWND parent = GetParent(w);
    browserDialog = ClassOf(parent) != "TApplication" && FindControl(parent) == nullptr;
  }
  if (!browserDialog) return;
  const AnsiString caption = GetWindowTextString(w);
  if (onShowDialog) onShowDialog(sender, w, exStyle, caption, *options.newCaption, *options.disableAll);
  // Each step below may end the dialog; its handle then names nothing (or, later, another
  // window), so the check stops there.
  if (!IsWindow(w)) return;
  if (*options.disableAll) SendMessage(w, WM_CLOSE, 0, 0);
  if (!IsWindow(w)) return;
  if (options.replaceIcon) SendMessage(w, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(options.icon));
  // The caption as the dialog shows it from here on, which is what the error steps judge.
  AnsiString shown = caption;
  if (options.replaceCaption) {
    if (const size_t at = shown.find("Microsoft "); at != AnsiString::npos) shown.erase(at, 10);
    if (const size_t at = shown.find("Internet Explorer"); at != AnsiString::npos)
      shown.replace(at, 17, WideToAnsi(*options.newCaption));
    SetWindowText(w, shown.c_str());
  }
  if (!options.scriptErrorsSuppressed || !IsWindow(w)) return;
  const AnsiString upper = UpperAscii(shown);
  if (upper.find("SCRIPT") != AnsiString::npos) {
    PostMessage(w, WM_LBUTTONDOWN, 0, 0);
    PostMessage(w, WM_LBUTTONUP, 0, 0);
    SendMessage(w, WM_CLOSE, 0, 0);
    if (Application != nullptr) Application->ProcessMessages();
    return;
  }
  if (upper.find("ERROR") != AnsiString::npos || exStyle == 0x410101) DestroyWindow(w);
}

bool HookOwnerForm(const void* who, TWinControl* owner, std::function<void(HWND)> check,
                   std::function<void(bool)> activated) {
  OwnerHook& hook = TheOwnerHook();
  if (hook.who != nullptr || owner == nullptr || !owner->HandleAllocated()) return false;
  hook.who = who;
  hook.window = owner->GetHandle();
  hook.check = std::move(check);
  hook.activated = std::move(activated);
  hook.mine = MakeWindowProc([](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
    OwnerHook& h = TheOwnerHook();
    const WNDPROC saved = h.saved;
    if (msg == WM_ACTIVATE && LOWORD(wParam) == WA_INACTIVE && h.check) {
      const std::function<void(HWND)> check = h.check;  // the check may unhook
      check(reinterpret_cast<HWND>(lParam));
    }
    if (msg == WM_ACTIVATE && h.who != nullptr && h.activated) {
      const std::function<void(bool)> activated = h.activated;
      activated(LOWORD(wParam) != WA_INACTIVE);
    }
    return CallWindowProc(saved, hwnd, msg, wParam, lParam);
  });
  hook.saved = static_cast<WNDPROC>(SetWindowLongPtr(hook.window, GWLP_WNDPROC, static_cast<LONG_PTR>(hook.mine)));
  return true;
}

void UnhookOwnerForm(const void* who) {
  OwnerHook& hook = TheOwnerHook();
  if (who == nullptr || hook.who != who) return;
  // Put back only while ours is the window's procedure: a later subclass still calls
  // ours, which then keeps forwarding to the saved one. A window already gone calls
  // nothing any more, so ours goes too.
  if (!IsWindow(hook.window)) {
    FreeWindowProc(hook.mine);
    hook.saved = WNDPROC{};
  } else if (static_cast<WNDPROC>(GetWindowLongPtr(hook.window, GWLP_WNDPROC)) == hook.mine) {
    SetWindowLongPtr(hook.window, GWLP_WNDPROC, static_cast<LONG_PTR>(hook.saved));
    FreeWindowProc(hook.mine);
    hook.saved = WNDPROC{};
  }
  hook.who = nullptr;
  hook.window = nullptr;
  hook.check = nullptr;
  hook.activated = nullptr;
  hook.mine = WNDPROC{};
}

const void* OwnerFormHooker() { return TheOwnerHook().who; }

// ---- Module ----

HRESULT OleInitialize(void*) { return OleStarts()++ == 0 ? S_OK : S_FALSE; }

void OleUninitialize() {
  if (OleStarts() > 0) --OleStarts();
}

WebViewModuleState& WebViewModule() {
  static WebViewModuleState state{Get8087CW(), false, false, false, nullptr};
  return state;
}

void InitializeWebViewModule() {
  WebViewModuleState& m = WebViewModule();
  if (m.control != nullptr) return;
  m.savedControlWord = Get8087CW();
  m.proxySet = false;
  m.soundsDisabled = false;
  m.oleInitialized = OleInitialize(nullptr) == S_OK;
  m.control = std::make_unique<TEwbControl>(nullptr);
  m.control->Activate();
}

void FinalizeWebViewModule() {
  WebViewModuleState& m = WebViewModule();
  if (m.proxySet) RemoveProxyServer();
  if (m.soundsDisabled) SetNavigationSoundsRegistry(false);
  m.proxySet = m.soundsDisabled = false;
  Set8087CW(m.savedControlWord);
  if (m.oleInitialized) OleUninitialize();
  m.oleInitialized = false;
  m.control.reset();
}
