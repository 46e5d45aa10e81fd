// What a browser control changes outside its window, on scripted engine services: the
// proxy of every page and how it is read, sounds, the user agent by mode, the floating-
// point mask, the dialogs the browser opens over the owner form, and the module's start
// and end undoing what the controls set.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/testing/std_control_test.h"
#include "webview/ewb_settings.h"

using namespace uitest;

namespace {

// Engine services that record what they were asked.
class ScriptedServices : public BrowserServices {
 public:
  bool SetProxy(const ProxyServer& proxy) override {
    proxies.push_back(proxy);
    return accept;
  }
  bool RemoveProxy() override {
    ++removals;
    return true;
  }
  void SetPagesMuted(bool value) override { muted = value; }
  bool GetPagesMuted() const override { return muted; }
  AnsiString EngineVersion() const override { return version; }

  std::vector<ProxyServer> proxies;
  int removals = 0;
  bool muted = false;
  bool accept = true;
  AnsiString version = "108.0.5359.220";
};

class EwbSettingsTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    auto s = std::make_unique<ScriptedServices>();
    services = s.get();
    InstallBrowserServices(std::move(s));
  }
  void TearDown() override {
    WebViewModule().proxySet = WebViewModule().soundsDisabled = false;
    InstallBrowserServices(nullptr);
    StdControlTest::TearDown();
  }
  ScriptedServices* services = nullptr;
};

TEST(EwbVersions, MajorVersionOfTheBrowser) {
  struct Case {
    const char* version;
    Integer major;
  };
  for (const Case& c : {Case{"6.0.2900.2180", 6}, Case{"", -1}, Case{"7", -1}, Case{"x.1", -1}, Case{".1", -1},
                        Case{"108.0.5359.220", 108}, Case{"2147483647.0", 2147483647}, Case{"2147483648.0", -1},
                        Case{"00000000007.1", 7}}) {
    EXPECT_EQ(MajorVersionOf(c.version), c.major) << c.version;
  }
  EXPECT_FALSE(IsWinXPSP2OrLater());
  InstallBrowserServices(nullptr);
  EXPECT_EQ(GetIEVersionString(), "");
  EXPECT_EQ(GetIEMajorVersion(), -1);
}

TEST_F(EwbSettingsTest, ProxyTextsAreReadAsTheInternetLibraryReadsThem) {
  EXPECT_EQ(GetIEMajorVersion(), 108);
  struct Case {
    const char* proxy;
    bool ok;
    const char* host;
    Integer port;
  };
  const Case cases[] = {
      {"127.0.0.1:3128", true, "127.0.0.1", 3128},
      {"proxy.example", true, "proxy.example", 80},
      {"ftp=f:21;http=web.example:8080;https=s:443", true, "web.example", 8080},
      {"proxy.example:port", false, "", 0},
      {":8080", false, "", 0},
      {"", false, "", 0},
      {"host:70000", false, "", 0},
  };
  for (const Case& c : cases) {
    services->proxies.clear();
    EXPECT_EQ(SetProxyServer("agent", c.proxy, "<local>"), c.ok) << c.proxy;
    if (!c.ok) {
      EXPECT_TRUE(services->proxies.empty()) << c.proxy;
      continue;
    }
    ASSERT_EQ(services->proxies.size(), 1u) << c.proxy;
    EXPECT_EQ(services->proxies[0].Host, c.host);
    EXPECT_EQ(services->proxies[0].Port, c.port);
    EXPECT_EQ(services->proxies[0].UserName, "");
  }
  // The engine refusing it answers False; without services nothing can be set.
  services->accept = false;
  EXPECT_FALSE(SetProxyServer("agent", "p:1", ""));
  InstallBrowserServices(nullptr);
  EXPECT_FALSE(SetProxyServer("agent", "p:1", ""));
  EXPECT_FALSE(RemoveProxyServer());
}

// A proxy with a login goes to the configured port (the address's own port first), with
// the credentials that answer its challenge.
TEST_F(EwbSettingsTest, LoginProxyKeepsItsPortAndCredentials) {
  EXPECT_TRUE(SetProxyServerWithLogin("agent", "proxy.example", "user", 8080, "secret"));
  EXPECT_TRUE(SetProxyServerWithLogin("agent", "other.example:3128", "user", 8080, "secret"));
  ASSERT_EQ(services->proxies.size(), 2u);
  EXPECT_EQ(services->proxies[0].Host, "proxy.example");
  EXPECT_EQ(services->proxies[0].Port, 8080);
  EXPECT_EQ(services->proxies[0].UserName, "user");
  EXPECT_EQ(services->proxies[0].Password, "secret");
  EXPECT_EQ(services->proxies[1].Port, 3128);
  EXPECT_TRUE(RemoveProxyServer());
  EXPECT_EQ(services->removals, 1);
}

TEST_F(EwbSettingsTest, LoadAppliesProxyAndSoundsAndTheModuleEndUndoesThem) {
  EXPECT_FALSE(ApplyProxyAtLoad(false, "p", 81, "", "", "", ""));
  EXPECT_TRUE(services->proxies.empty());
  EXPECT_TRUE(ApplyProxyAtLoad(true, "p", 81, "", "", "agent", "<local>"));
  ASSERT_EQ(services->proxies.size(), 1u);
  EXPECT_EQ(services->proxies[0].Port, 81);
  EXPECT_TRUE(ApplyProxyAtLoad(true, "p", 82, "u", "pw", "agent", ""));
  EXPECT_EQ(services->proxies.back().UserName, "u");
  EXPECT_TRUE(WebViewModule().proxySet);
  // A later control's proxy that fails leaves the earlier one to be removed at the end.
  services->accept = false;
  EXPECT_FALSE(ApplyProxyAtLoad(true, "refused", 80, "", "", "", ""));
  EXPECT_TRUE(WebViewModule().proxySet);
  services->accept = true;
  ApplySoundsAtLoad(false);
  EXPECT_FALSE(WebViewModule().soundsDisabled);
  ApplySoundsAtLoad(true);
  EXPECT_TRUE(WebViewModule().soundsDisabled);

  InitializeWebViewModule();  // flags cleared at start: set them again as controls would
  ASSERT_NE(WebViewModule().control, nullptr);
  EXPECT_NE(TEWBMouseHook::Instance(), nullptr) << "the module's control hooks the wheel";
  EXPECT_NE(TEWBFocusControl::Instance(), nullptr);
  EXPECT_TRUE(WebViewModule().oleInitialized);
  EXPECT_EQ(OleInitialize(nullptr), S_FALSE) << "already started";
  OleUninitialize();
  ApplyProxyAtLoad(true, "p", 83, "", "", "", "");
  ApplySoundsAtLoad(true);
  FinalizeWebViewModule();
  EXPECT_EQ(services->removals, 1);
  EXPECT_FALSE(services->muted);
  EXPECT_EQ(WebViewModule().control, nullptr);
  EXPECT_EQ(TEWBMouseHook::Instance(), nullptr);
  EXPECT_EQ(TEWBFocusControl::Instance(), nullptr);
  EXPECT_EQ(OleInitialize(nullptr), S_OK) << "the module ended its OLE";
  OleUninitialize();
}

// Disabling navigation sounds finds neither the sound scheme's registry key (browsers below
// version 7) nor the internet layer's feature (E_NOTIMPL): nothing changes, and no page
// loses its audio, whichever way it is asked, at load included, or undone at the end.
TEST_F(EwbSettingsTest, DisablingNavigationSoundsLeavesThePagesTheirAudio) {
  EXPECT_EQ(InternetSetFeature(DisableNavigationSounds, SET_FEATURE_ON_PROCESS, true), WB_E_NOTIMPL);
  for (const char* version : {"108.0.5359.220", "6.0.2900.2180", ""}) {
    SCOPED_TRACE(version);
    services->version = version;
    SetNavigationSounds(true);
    EXPECT_FALSE(services->muted);
    SetNavigationSoundsRegistry(true);
    EXPECT_FALSE(services->muted);
    ApplySoundsAtLoad(true);
    EXPECT_FALSE(services->muted);
    EXPECT_TRUE(WebViewModule().soundsDisabled);
    services->muted = true;  // as the program may have silenced the pages itself
    SetNavigationSounds(false);
    FinalizeWebViewModule();
    EXPECT_TRUE(services->muted);
    services->muted = false;
  }
}

TEST(EwbUserAgent, TheEnginePresentsTheAgentOfTheInternalModeOnly) {
  TUserAgentSetting setting;
  struct Step {
    int mode;
    const char* agent;
    const char16_t* told;  // nullptr: the engine is not told anything
  };
  const Step steps[] = {
      {kUserAgentDefault, "", nullptr},         // the engine's own from the start
      {kUserAgentInternal, "Vorlix/1", u"Vorlix/1"},
      {kUserAgentInternal, "Vorlix/2", u"Vorlix/2"},
      {kUserAgentDefault, "Vorlix/2", u""},     // back to the engine's own
      {kUserAgentInternal, "Vorlix/2", u"Vorlix/2"},
      {kUserAgentInternal, "", u""},            // an empty agent is no agent
      {kUserAgentRegistry, "Vorlix/3", nullptr},  // no registry: the engine keeps its own
  };
  for (const Step& s : steps) {
    const std::optional<WideString> told = setting.Change(s.mode, s.agent);
    if (s.told == nullptr) {
      EXPECT_FALSE(told.has_value()) << s.mode << " " << s.agent;
    } else {
      ASSERT_TRUE(told.has_value()) << s.mode << " " << s.agent;
      EXPECT_EQ(*told, s.told);
    }
  }
  EXPECT_FALSE(setting.GetRegistryWritten());
  EXPECT_EQ(setting.GetRegistryValueName(),
            "User-agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)(Vorlix/3)");
  setting.RemoveRegistryUserAgent();  // nothing was written: nothing to remove
  struct Provided {
    int mode;
    const char* agent;
    HRESULT result;
    const char* answer;
  };
  for (const Provided& p : {Provided{kUserAgentInternal, "A", S_OK, "A"}, Provided{kUserAgentInternal, "", S_FALSE, ""},
                            Provided{kUserAgentDefault, "A", S_FALSE, ""}, Provided{kUserAgentRegistry, "A", S_FALSE, ""}}) {
    AnsiString answer = "stale";
    EXPECT_EQ(TUserAgentSetting::Provide(p.mode, p.agent, answer), p.result);
    EXPECT_EQ(answer, p.answer);
  }
}

double Divide(double a, double b) {
  volatile double x = a, y = b;
  return x / y;
}

TEST(EwbFloatingPoint, MaskedExceptionsYieldInfinityAndTheSavedWordComesBack) {
  const Word start = Get8087CW();
  WebViewModule().savedControlWord = start;
  SetFPExceptions(false);
  EXPECT_EQ(Get8087CW() & 0x3F, 0x3F);
  EXPECT_TRUE(std::isinf(Divide(1.0, 0.0)));
  SetFPExceptions(true);
  EXPECT_EQ(Get8087CW(), start);
}

TEST(EwbFloatingPointDeathTest, UnmaskedDivisionByZeroTraps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        Set8087CW(0x1332);  // the browser platform's process default: zero-divide unmasked
        Divide(1.0, 0.0);
      },
      "");
}

// In a process whose web-view module was never started, turning the exceptions back on must
// still give the word the process had before the first change, not the masked one.
TEST(EwbFloatingPointDeathTest, WithoutTheModuleStartTrueStillRestoresTheProcessWord) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Set8087CW(0x1332);
        SetFPExceptions(false);
        const Word masked = Get8087CW();
        SetFPExceptions(true);
        std::exit((masked & 0x3F) == 0x3F && (Get8087CW() & 0x3F) == 0x32 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// ---- Dialogs ----

struct DialogLog {
  std::vector<UINT> messages;
};
DialogLog* g_dialogLog = nullptr;

LRESULT DialogProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (g_dialogLog != nullptr && (m == WM_SETICON || m == WM_CLOSE)) g_dialogLog->messages.push_back(m);
  return DefWindowProc(h, m, w, l);
}

class EwbDialogTest : public EwbSettingsTest {
 protected:
  void SetUp() override {
    EwbSettingsTest::SetUp();
    static bool registered = false;
    if (!registered) {
      registered = true;
      for (const char* name : {"#32770", "Internet Explorer_TridentDlgFrame"}) {
        WNDCLASS wc;
        wc.lpfnWndProc = MakeWindowProc(DialogProc);
        wc.lpszClassName = name;
        RegisterClass(&wc);
      }
    }
    g_dialogLog = &dialogLog;
    ShowForm();
    CreateBrowserWindows(form->GetHandle());
    // The browser's dialogs are owned by a window of the browser's own, not by a form.
    page = CreateWindowEx(0, kBrowserServerClass, "", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
  }
  void TearDown() override {
    UnhookOwnerForm(this);
    g_dialogLog = nullptr;
    EwbSettingsTest::TearDown();
  }
  bool Hook() {
    return HookOwnerForm(this, form.get(), [this](HWND w) {
      BrowserDialogOptions options{&disableAll, true, true, &newCaption, scriptErrorsSuppressed, icon};
      RunBrowserDialogCheck(w, form.get(), onShowDialog, options);
    });
  }
  // A dialog over the form, owned by owner, activated as the browser's dialogs are.
  HWND Open(const char* cls, const char* caption, HWND owner, DWORD ex = 0) {
    HWND d = CreateWindowEx(ex, cls, caption, WS_POPUP | WS_VISIBLE, 150, 150, 100, 80, owner, 0, nullptr);
    SetActiveWindow(d);
    Application->ProcessMessages();
    return d;
  }

  HWND page = nullptr;
  DialogLog dialogLog;
  bool disableAll = false;
  WideString newCaption = u"Vorlix";
  bool scriptErrorsSuppressed = true;
  HANDLE icon = reinterpret_cast<HANDLE>(0x1234);
  BrowserDialogEvent onShowDialog;
};

TEST_F(EwbDialogTest, BrowserDialogGetsTheIconAndCaptionTheApplicationsOwnIsLeftAlone) {
  ASSERT_TRUE(Hook());
  EXPECT_EQ(OwnerFormHooker(), this);
  EXPECT_FALSE(HookOwnerForm(&dialogLog, form.get(), [](HWND) {})) << "one hooker per process";
  std::vector<std::string> seen;
  onShowDialog = [&](TObject*, HWND, Integer, const AnsiString& old, WideString& caption, bool&) {
    seen.push_back(old);
    EXPECT_EQ(caption, u"Vorlix");
  };
  HWND download = Open("#32770", "File Download - Microsoft Internet Explorer", page);
  EXPECT_EQ(GetWindowTextString(download), "File Download - Vorlix");
  EXPECT_EQ(dialogLog.messages, std::vector<UINT>{WM_SETICON});
  EXPECT_EQ(seen, std::vector<std::string>{"File Download - Microsoft Internet Explorer"});
  // A message box of the application itself: its owner is one of the application's forms.
  SetActiveWindow(form->GetHandle());
  dialogLog.messages.clear();
  HWND own = Open("#32770", "Microsoft Internet Explorer", form->GetHandle());
  EXPECT_EQ(GetWindowTextString(own), "Microsoft Internet Explorer");
  EXPECT_TRUE(dialogLog.messages.empty());
  EXPECT_EQ(seen.size(), 1u);
  // Unhooked: nothing is looked at any more.
  UnhookOwnerForm(this);
  EXPECT_EQ(OwnerFormHooker(), nullptr);
  SetActiveWindow(form->GetHandle());
  HWND later = Open("Internet Explorer_TridentDlgFrame", "Microsoft Internet Explorer", page);
  EXPECT_EQ(GetWindowTextString(later), "Microsoft Internet Explorer");
}

TEST_F(EwbDialogTest, ScriptAndErrorDialogsGoWhileErrorsAreSuppressed) {
  ASSERT_TRUE(Hook());
  struct Case {
    const char* caption;
    DWORD ex;
    bool gone;
  };
  const Case cases[] = {
      {"Internet Explorer Script Error", 0, true},
      {"a sCrIpT problem", 0, true},
      {"Error on page", 0, true},
      {"Plain notice", 0x410101, true},
      {"Plain notice", 0, false},
  };
  for (const Case& c : cases) {
    SetActiveWindow(form->GetHandle());
    HWND d = Open("Internet Explorer_TridentDlgFrame", c.caption, page, c.ex);
    EXPECT_EQ(IsWindow(d) == 0, c.gone) << c.caption;
    if (IsWindow(d)) DestroyWindow(d);
  }
  // The caption is judged as the dialog shows it, after its replacement.
  newCaption = u"Script Guard";
  SetActiveWindow(form->GetHandle());
  HWND renamed = Open("Internet Explorer_TridentDlgFrame", "Microsoft Internet Explorer", page);
  EXPECT_FALSE(IsWindow(renamed)) << "shown as \"Script Guard\"";
  if (IsWindow(renamed)) DestroyWindow(renamed);
  // Not suppressed: they stay.
  scriptErrorsSuppressed = false;
  SetActiveWindow(form->GetHandle());
  HWND d = Open("Internet Explorer_TridentDlgFrame", "Script Error", page);
  EXPECT_TRUE(IsWindow(d));
}

TEST_F(EwbDialogTest, DisableAllClosesEveryBrowserDialogAndTheEventMayAskForIt) {
  ASSERT_TRUE(Hook());
  onShowDialog = [](TObject*, HWND, Integer, const AnsiString&, WideString& caption, bool& cancel) {
    caption = u"Changed";
    cancel = true;
  };
  HWND d = Open("#32770", "Microsoft Internet Explorer", page);
  EXPECT_FALSE(IsWindow(d));
  EXPECT_TRUE(disableAll) << "what the handler wrote stays in the options";
  EXPECT_EQ(newCaption, u"Changed");
  EXPECT_EQ(dialogLog.messages, std::vector<UINT>{WM_CLOSE}) << "nothing is sent to a closed dialog";
}

}  // namespace
