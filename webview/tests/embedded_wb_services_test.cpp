// The browser control with the web view's process services, on a scripted engine: its load
// applies the floating-point mask, the proxy and the sounds and hooks its owner form, whose
// end undoes them; the owner-form hook ends with its control; the user agent reaches the
// engine by mode; with the module started, the wheel and the main window's hook put the
// focus into the right browser of two, and WM_USER+68 focuses the document.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/controls/edits.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/hooks.h"
#include "webview/embedded_wb.h"
#include "webview/testing/fake_browser_engine.h"
#include "webview/testing/loaded_wb.h"

using namespace uitest;
using webtest::FakeBrowserEngine;
using webtest::TLoadedWB;

namespace {

using Strings = std::vector<std::string>;

// Engine services that record what they were asked.
class ScriptedServices : public BrowserServices {
 public:
  bool SetProxy(const ProxyServer& proxy) override {
    proxies.push_back(proxy);
    return true;
  }
  bool RemoveProxy() override {
    ++removals;
    return true;
  }
  void SetPagesMuted(bool value) override { muted = value; }
  bool GetPagesMuted() const override { return muted; }
  AnsiString EngineVersion() const override { return "108.0.5359.220"; }

  std::vector<ProxyServer> proxies;
  int removals = 0;
  bool muted = false;
};

LRESULT PlainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) { return DefWindowProc(hwnd, msg, wParam, lParam); }

class EmbeddedWBServicesTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    FakeBrowserEngine::Install(&engine);
    auto s = std::make_unique<ScriptedServices>();
    services = s.get();
    InstallBrowserServices(std::move(s));
    startWord = Get8087CW();
    InitializeWebViewModule();
  }
  void TearDown() override {
    FinalizeWebViewModule();
    Set8087CW(startWord);
    main.reset();
    StdControlTest::TearDown();
    InstallBrowserServices(nullptr);
    InstallBrowserEngine(nullptr);
  }
  TLoadedWB* Browser(TWinControl* parent, int x, int y, FakeBrowserEngine** made = nullptr) {
    auto* w = new TLoadedWB(parent);  // owned by its form
    w->SetParent(parent);
    w->SetBounds(x, y, 150, 120);
    if (made != nullptr) *made = engine;
    return w;
  }
  // A document in w, so that it can be focused.
  static void Load(TEmbeddedWB* w, FakeBrowserEngine* e) {
    w->Navigate(u"about:blank");
    e->Finish(u"<body></body>");
  }
  void Wheel(TControl* over) {
    const POINT middle = At(over, over->GetWidth() / 2, over->GetHeight() / 2);
    InputMouseMove(middle);
    InputMouseWheel(-WHEEL_DELTA, middle);
    Application->ProcessMessages();
  }

  FakeBrowserEngine* engine = nullptr;
  ScriptedServices* services = nullptr;
  Word startWord = 0;
  std::unique_ptr<TForm> main;
};

TEST_F(EmbeddedWBServicesTest, LoadAppliesTheSettingsAndTheModuleEndUndoesThem) {
  // A process whose floating-point exceptions trap (zero division, overflow, invalid).
  FinalizeWebViewModule();
  constexpr Word kTrapping = 0x1332;
  Set8087CW(kTrapping);
  InitializeWebViewModule();
  const auto masks = [] { return Get8087CW() & 0x3F; };
  ShowForm();
  TLoadedWB* wb = Browser(form.get(), 10, 10);
  wb->DisableErrors.fpExceptions = false;
  wb->ProxySettings.AutoLoadProxy = true;
  wb->ProxySettings.Address = "127.0.0.1";
  wb->ProxySettings.Port = 3128;
  wb->VisualEffects.DisableSounds = true;
  wb->Loaded();
  EXPECT_EQ(masks(), kFPExceptionsMasked & 0x3F);
  ASSERT_EQ(services->proxies.size(), 1u);
  EXPECT_EQ(services->proxies[0].Host, "127.0.0.1");
  EXPECT_EQ(services->proxies[0].Port, 3128);
  EXPECT_FALSE(services->muted) << "the pages keep their audio";
  EXPECT_TRUE(WebViewModule().soundsDisabled);
  EXPECT_EQ(OwnerFormHooker(), wb);
  // The setter applies the mask at once.
  wb->DisableErrors.SetfpExceptions(true);
  EXPECT_EQ(masks(), kTrapping & 0x3F);
  wb->DisableErrors.SetfpExceptions(false);
  EXPECT_EQ(masks(), kFPExceptionsMasked & 0x3F);
  FinalizeWebViewModule();
  EXPECT_EQ(services->removals, 1);
  EXPECT_FALSE(services->muted);
  EXPECT_EQ(masks(), kTrapping & 0x3F) << "the module's end restores the process's word";
  Set8087CW(startWord);
}

TEST_F(EmbeddedWBServicesTest, OwnerFormHookEndsWithItsControl) {
  static const bool registered = [] {
    WNDCLASS wc;
    wc.lpfnWndProc = MakeWindowProc(PlainProc);
    wc.lpszClassName = "#32770";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  ShowForm();
  TLoadedWB* first = Browser(form.get(), 0, 0);
  TLoadedWB* second = Browser(form.get(), 160, 0);
  int dialogs = 0;
  first->OnShowDialog = [&](TObject*, HWND, DWORD, const AnsiString&, WideString&, bool&) { ++dialogs; };
  Strings activations;
  second->OnOnFrameWindowActivate = [&](TObject*, bool on) { activations.push_back(on ? "on" : "off"); };
  first->Loaded();
  second->Loaded();
  EXPECT_EQ(OwnerFormHooker(), first) << "one control per process hooks its owner";
  // A browser dialog (not owned by one of the application's windows) over the form.
  HWND dialog = CreateWindowEx(0, "#32770", "Download - Microsoft Internet Explorer", WS_POPUP, 0, 0, 50, 50,
                               nullptr, 0, nullptr);
  SendMessage(form->GetHandle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(dialog));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(GetWindowTextString(dialog), "Download - ");
  SendMessage(form->GetHandle(), WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(activations, (Strings{"off", "on"})) << "every browser of the form hears its activation";
  // The hooker goes first: the form calls nothing of it any more.
  delete first;
  EXPECT_EQ(OwnerFormHooker(), nullptr);
  SendMessage(form->GetHandle(), WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(dialog));
  EXPECT_EQ(dialogs, 1);
  EXPECT_EQ(activations.size(), 2u);
  // A freed form takes its hooker along; a control of another form may hook its own.
  second->Loaded();
  EXPECT_EQ(OwnerFormHooker(), second);
  form.reset();
  EXPECT_EQ(OwnerFormHooker(), nullptr);
  main = std::make_unique<TForm>(nullptr);
  main->Show();
  TLoadedWB* later = Browser(main.get(), 0, 0);
  later->Loaded();
  EXPECT_EQ(OwnerFormHooker(), later);
  DestroyWindow(dialog);
  form = std::make_unique<TForm>(nullptr);  // for the fixture's end
}

TEST_F(EmbeddedWBServicesTest, TheUserAgentReachesTheEngineByMode) {
  TLoadedWB* wb = Browser(form.get(), 0, 0);
  FakeBrowserEngine* e = engine;
  struct Step {
    TUserAgentMode mode;
    const char* agent;
    const char16_t* presented;  // "" for the engine's own
    const char16_t* ambient;    // what the page asks the host for; "" for no answer
  };
  const Step steps[] = {
      {uaDefault, "Vorlix/1", u"", u""},
      {uaInternal, "Vorlix/1", u"Vorlix/1", u"Vorlix/1\r\n"},
      {uaRegistry, "Vorlix/1", u"", u""},  // written for other programs: there is no registry
      {uaRegistry, "Vorlix/2", u"", u""},
      {uaInternal, "Vorlix/2", u"Vorlix/2", u"Vorlix/2\r\n"},
      {uaDefault, "Vorlix/2", u"", u""},
  };
  for (const Step& s : steps) {
    wb->SetUserAgent(s.agent);
    wb->SetUserAgentMode(s.mode);
    EXPECT_EQ(e->userAgent, WideString(s.presented)) << s.mode << " " << s.agent;
    Variant answer;
    wb->Invoke(DISPID_AMBIENT_USERAGENT, DISPATCH_PROPERTYGET, &answer);
    EXPECT_EQ(VarIsEmpty(answer) ? WideString() : VarToWideStr(answer), WideString(s.ambient)) << s.mode;
  }
}

// Two browsers on one form and the module's hooks: the wheel over a page moves the focus
// into it (once), the form's active control follows, and ActiveFormOnly keeps browsers of
// other forms out.
TEST_F(EmbeddedWBServicesTest, WheelPutsTheFocusIntoTheBrowserUnderIt) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(0, 0, 100, 20);
  FakeBrowserEngine* e1 = nullptr;
  FakeBrowserEngine* e2 = nullptr;
  TLoadedWB* left = Browser(form.get(), 0, 30, &e1);
  TLoadedWB* right = Browser(form.get(), 200, 30, &e2);
  ShowForm();
  edit->SetFocus();
  int pageWheels = 0;
  HHOOK watch = nullptr;
  watch = SetWindowsHookEx(
      WH_CALLWNDPROC,
      [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
        if (m->message == WM_MOUSEWHEEL && (m->hwnd == left->PageWindow() || m->hwnd == right->PageWindow()))
          ++pageWheels;
        return CallNextHookEx(watch, code, w, l);
      },
      nullptr, 0);
  const int focused = e1->focused;
  Wheel(left);
  EXPECT_EQ(GetFocus(), left->PageWindow());
  EXPECT_TRUE(left->Focused());
  EXPECT_EQ(form->GetActiveControl(), left);
  EXPECT_GT(e1->focused, focused) << "the engine's page takes the focus too";
  EXPECT_EQ(pageWheels, 0) << "the turn that moved the focus is spent";
  Wheel(left);
  EXPECT_EQ(pageWheels, 1) << "the next turn scrolls the page";
  Wheel(right);
  EXPECT_EQ(GetFocus(), right->PageWindow());
  EXPECT_EQ(form->GetActiveControl(), right);
  EXPECT_GT(e2->focused, 0);
  EXPECT_EQ(pageWheels, 1);
  // A browser on a form that is not the active one is left alone with ActiveFormOnly.
  WebViewModule().control->GetMouseWheelFix()->SetActiveFormOnly(true);
  main = std::make_unique<TForm>(nullptr);
  main->SetBounds(600, 100, 300, 250);
  TLoadedWB* far = Browser(main.get(), 0, 0);
  main->Show();
  SetActiveWindow(form->GetHandle());
  right->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(Screen->GetActiveForm(), form.get());
  Wheel(far);
  EXPECT_EQ(GetFocus(), right->PageWindow());
  EXPECT_FALSE(far->Focused());
  UnhookWindowsHookEx(watch);
}

// The main window's hook asks its active browser to take the focus back into the document
// (WM_USER+68); a browser asked while another is the active control takes its place.
TEST_F(EmbeddedWBServicesTest, MainWindowHookAndFocusDocumentMessage) {
  TForm* mainForm = Application->CreateForm<TForm>();
  main.reset(mainForm);  // the test frees it itself
  ASSERT_EQ(Application->GetMainForm(), mainForm);
  mainForm->SetBounds(50, 50, 400, 300);
  // The hook knows browsers by their class name.
  auto* a = new TEmbeddedWB(mainForm);
  FakeBrowserEngine* e1 = engine;
  auto* b = new TEmbeddedWB(mainForm);
  FakeBrowserEngine* e2 = engine;
  for (auto [w, x] : {std::pair{a, 0}, std::pair{b, 200}}) {
    w->SetParent(mainForm);
    w->SetBounds(x, 0, 150, 120);
  }
  auto* edit = new TEdit(mainForm);
  edit->SetParent(mainForm);
  edit->SetBounds(0, 200, 80, 20);
  mainForm->Show();
  Load(a, e1);
  Load(b, e2);
  a->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(Screen->GetActiveForm(), mainForm);
  EXPECT_EQ(GetFocus(), a->PageWindow()) << "a focused browser holds the focus in its page";
  int before = e1->focused;
  mainForm->SetLeft(70);  // the main window moves: its hook posts WM_USER+68
  Application->ProcessMessages();
  EXPECT_GT(e1->focused, before);
  EXPECT_EQ(mainForm->GetActiveControl(), a);
  EXPECT_EQ(GetFocus(), a->PageWindow());
  before = e2->focused;
  SendMessage(b->GetHandle(), TEmbeddedWB::WM_FOCUSDOCUMENT, reinterpret_cast<WPARAM>(b), 0);
  EXPECT_EQ(mainForm->GetActiveControl(), b);
  EXPECT_EQ(GetFocus(), b->PageWindow());
  EXPECT_GT(e2->focused, before);
  // With a control of another kind active the message changes nothing.
  edit->SetFocus();
  before = e1->focused;
  SendMessage(a->GetHandle(), TEmbeddedWB::WM_FOCUSDOCUMENT, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(mainForm->GetActiveControl(), edit);
  EXPECT_EQ(e1->focused, before);
}

}  // namespace
