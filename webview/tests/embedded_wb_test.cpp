// The web view on a scripted engine: navigation and loading, the events of a load in order,
// the document's text, waiting for a load, the window's engine attachment, and the host's
// decisions on keys, context menus, zoom and options.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/classes/memory_stream.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/ui/testing/scratch_dir.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/testing/std_control_test.h"
#include "webview/embedded_wb.h"
#include "webview/testing/fake_browser_engine.h"
#include "webview/testing/loaded_wb.h"

using namespace uitest;
using webtest::FakeBrowserEngine;
using webtest::TLoadedWB;

namespace {

using Strings = std::vector<std::string>;

class EmbeddedWBTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    FakeBrowserEngine::Install(&engine);
    wb = new TLoadedWB(form.get());  // owned by the form
    wb->SetParent(form.get());
    wb->SetBounds(10, 10, 300, 200);
  }
  void TearDown() override {
    InstallBrowserEngine(nullptr);
    StdControlTest::TearDown();
  }
  // Records the load events as they come.
  void Watch() {
    wb->OnBeforeNavigate2 = [this](TObject*, TObject*, Variant& url, Variant&, Variant&, Variant&, Variant&, bool&) {
      events.push_back("before " + VarToStr(url));
    };
    wb->OnNavigateComplete2 = [this](TObject*, TObject*, Variant& url) { events.push_back("navigated " + VarToStr(url)); };
    wb->OnDocumentComplete = [this](TObject* sender, TObject* disp, Variant& url) {
      EXPECT_EQ(sender, wb);
      EXPECT_EQ(disp, wb);
      events.push_back("complete " + VarToStr(url) + " " + wb->GetDocumentSource());
    };
    wb->OnDownloadComplete = [this](TObject*) { events.push_back("downloaded"); };
  }

  FakeBrowserEngine* engine = nullptr;
  TLoadedWB* wb = nullptr;
  Strings events;
};

TEST(WebViewOptionFlags, UserInterfaceAndDownloadWords) {
  struct Case {
    DWORD set, word;
  };
  const Case ui[] = {
      {0, 0},
      {OptionBit(EnablesFormsAutoComplete), 0x4000},
      {OptionBit(ForceSameWindowNavigation), 0x10000},
      {OptionBit(DontUseScrollBars) | OptionBit(EnablesFormsAutoComplete) | OptionBit(EnableThemes), 0x44008},
      {OptionBit(ForceUserActivationOnActiveXJava), 0x20000000},
  };
  for (const Case& c : ui) EXPECT_EQ(UiOptionFlags(c.set), c.word) << std::hex << c.set;
  const Case download[] = {
      {OptionBit(DownloadImages) | OptionBit(DownloadVideos) | OptionBit(DownloadBGSounds), 0x70},
      {OptionBit(EnableUrlIfEncodingUTF8), 0x40000},
      {OptionBit(ForceOfflineMode), 0x10000000},
      {OptionBit(WorkOffline), 0x80000000},
  };
  for (const Case& c : download) EXPECT_EQ(DownloadOptionFlags(c.set), c.word) << std::hex << c.set;
}

TEST_F(EmbeddedWBTest, DocumentCompleteFiresOncePerLoadWithTheSourceReady) {
  Watch();
  wb->Navigate(u"http://127.0.0.1/top.html");
  EXPECT_TRUE(events.size() == 1 && events[0] == "before http://127.0.0.1/top.html");
  engine->Finish(u"<head></head><body>Marker</body>");
  engine->Navigate(u"http://127.0.0.1/next.html");
  engine->Finish(u"<body>second</body>");
  EXPECT_EQ(events, (Strings{"before http://127.0.0.1/top.html", "navigated http://127.0.0.1/top.html", "downloaded",
                             "complete http://127.0.0.1/top.html <head></head><body>Marker</body>\r\n",
                             "before http://127.0.0.1/next.html", "navigated http://127.0.0.1/next.html",
                             "downloaded", "complete http://127.0.0.1/next.html <body>second</body>\r\n"}));
}

TEST_F(EmbeddedWBTest, DocumentSourceIsEmptyWithoutAnHtmlDocumentAndConvertsToGbk) {
  EXPECT_EQ(wb->GetDocumentSource(), "");  // before any navigation
  wb->Navigate(u"file:///tmp/picture.png");
  engine->Finish(u"<body><img></body>", false);
  EXPECT_EQ(wb->GetDocumentSource(), "");
  wb->Navigate(u"file:///tmp/page.html");
  engine->Finish(u"<body>邮址</body>");
  EXPECT_EQ(wb->GetDocumentSource(), "<body>邮址</body>\r\n");  // the literal is GBK
}

TEST_F(EmbeddedWBTest, NavigateToTrimsDirectoriesAndWaits) {
  ScratchDir dir;
  EXPECT_TRUE(wb->NavigateTo(" \t\r\n", 0));
  EXPECT_TRUE(engine->requested.empty());
  EXPECT_TRUE(wb->NavigateTo(dir.Path(), 0));
  EXPECT_EQ(WideToAnsi(engine->requested.back()), "file:///" + dir.Path());
  EXPECT_TRUE(wb->NavigateTo("", 0));
  EXPECT_EQ(engine->requested.size(), 1u);  // an empty address is not a directory either

  ShowForm();
  // The load completes while the loop waits; a load that never ends runs into the time-out.
  backend->script.push_back([this] { engine->Finish(u"<body></body>"); });
  EXPECT_TRUE(wb->NavigateTo("http://127.0.0.1/a.html", 1000));
  EXPECT_EQ(engine->requested.back(), u"http://127.0.0.1/a.html");
  EXPECT_FALSE(wb->NavigateTo("http://127.0.0.1/never.html", 1000));
  bool askedToCancel = false;
  wb->OnBusyWait = [&](TObject*, Cardinal, Cardinal&, bool& cancel) { cancel = askedToCancel = true; };
  EXPECT_FALSE(wb->WaitWhileBusy(0));
  EXPECT_TRUE(askedToCancel);
}

TEST_F(EmbeddedWBTest, HtmlCodeNavigatesToOneAddressOrLoadsTheLines) {
  struct Case {
    Strings lines;
    std::string navigated;  // empty: loaded as HTML
    std::string loaded;
  } cases[] = {
      {{"www.example.test"}, "www.example.test", ""},
      {{"About:blank"}, "About:blank", ""},
      {{"<p>one line</p>"}, "", "<p>one line</p>\r\n"},
      {{"http://a", "<p>x</p>"}, "", "http://a\r\n<p>x</p>\r\n"},
      {{}, "", ""},
  };
  for (const Case& c : cases) {
    auto* w = new TLoadedWB(form.get());  // a new engine each, in engine
    TStringList code;
    for (const auto& l : c.lines) code.Add(l);
    w->SetHTMLCode(&code);
    EXPECT_TRUE(engine->requested.empty()) << "nothing happens before the form is loaded";
    w->Loaded();
    if (!c.navigated.empty()) {
      ASSERT_EQ(engine->requested.size(), 1u);
      EXPECT_EQ(WideToAnsi(engine->requested[0]), c.navigated);
      EXPECT_TRUE(engine->loadedHtml.empty());
    } else if (!c.loaded.empty()) {
      ASSERT_EQ(engine->loadedHtml.size(), 1u);
      EXPECT_EQ(WideToAnsi(engine->loadedHtml[0]), c.loaded);
    } else {
      EXPECT_TRUE(engine->requested.empty() && engine->loadedHtml.empty()) << "empty code does nothing";
    }
  }
  bool handled = false;
  wb->OnHTMLCodeChange = [&](TObject*, TStrings*, bool& h) { h = handled = true; };
  engine->loadedHtml.clear();
  TStringList code;
  code.Add("<b>mine</b>");
  wb->Loaded();
  wb->SetHTMLCode(&code);
  EXPECT_TRUE(handled);
  EXPECT_TRUE(engine->loadedHtml.empty());
}

TEST_F(EmbeddedWBTest, MaskedCtrlShortcutsNeverReachThePage) {
  struct Case {
    const char* mask;
    UINT vk;
    UINT mods;
    bool reachesPage;
  } cases[] = {
      {"N", 'N', MOD_CONTROL_KEY, false},
      {"N", 'N', MOD_CONTROL_KEY | MOD_SHIFT_KEY, true},
      {"N", 'N', MOD_CONTROL_KEY | MOD_ALT_KEY, true},
      {"N", 'N', 0, true},
      {"n", 'N', MOD_CONTROL_KEY, true},
      {"NP", 'P', MOD_CONTROL_KEY, false},
      {"", 'N', MOD_CONTROL_KEY, true},
  };
  std::string masked;
  wb->OnMaskedCtrlChar = [&](TObject*, char c) { masked += c; };
  for (const Case& c : cases) {
    wb->SetDisableCtrlShortcuts(c.mask);
    EXPECT_EQ(engine->PressKey(c.vk, c.mods), c.reachesPage) << c.mask << " " << c.vk << " " << c.mods;
  }
  EXPECT_EQ(masked, "NP");
  // A key message of the window layer takes Ctrl and Shift from the keyboard state.
  wb->SetDisableCtrlShortcuts("N");
  MSG msg{};
  msg.message = WM_KEYDOWN;
  msg.wParam = 'N';
  EXPECT_FALSE(wb->IsMaskedShortcut(msg));
  ShowForm();
  wb->SetFocus();
  InputKey(VK_CONTROL, true);
  Pump();
  EXPECT_TRUE(wb->IsMaskedShortcut(msg));
  msg.lParam = LPARAM{1} << 29;
  EXPECT_FALSE(wb->IsMaskedShortcut(msg));
  InputKey(VK_CONTROL, false);
  bool asked = false;
  wb->OnTranslateAccelerator = [&](TObject*, const MSG& m, bool& done) { done = asked = m.wParam == 'Q'; };
  EXPECT_FALSE(engine->PressKey('Q', 0));
  EXPECT_TRUE(asked);
}

// A descendant that masks keys of its own: the page's keys ask it too, with the page's own
// modifier state, so what it leaves to the base is decided as before.
TEST_F(EmbeddedWBTest, ADescendantsMaskDecidesForThePagesKeys) {
  struct F5Masked : webtest::TLoadedWB {
    using TLoadedWB::TLoadedWB;
    bool IsMaskedShortcut(const MSG& msg) override {
      return (msg.message == WM_KEYDOWN && msg.wParam == VK_F5) || TLoadedWB::IsMaskedShortcut(msg);
    }
  };
  auto* own = new F5Masked(form.get());  // owned by the form; engine is now its engine
  own->SetParent(form.get());
  own->SetDisableCtrlShortcuts("N");
  const struct {
    UINT vk, mods;
    bool reachesPage;
  } cases[] = {{VK_F5, 0, false},
               {VK_F5, MOD_SHIFT_KEY, false},
               {'N', MOD_CONTROL_KEY, false},
               {'N', MOD_CONTROL_KEY | MOD_SHIFT_KEY, true},
               {'N', 0, true},
               {'P', MOD_CONTROL_KEY, true}};
  for (const auto& c : cases) EXPECT_EQ(engine->PressKey(c.vk, c.mods), c.reachesPage) << c.vk << " " << c.mods;
}

TEST_F(EmbeddedWBTest, ContextMenusByKind) {
  struct Case {
    TIEPopupMenus disabled;
    Integer kind;
    bool pageMenu;
  } cases[] = {
      {OptionBit(rcmAll), rcmDefault, false},   {OptionBit(rcmAll), rcmAnchor, false},
      {OptionBit(rcmAll), 12, false},           {OptionBit(rcmImage), rcmImage, false},
      {OptionBit(rcmImage), rcmDefault, true},  {OptionBit(rcmImage), 12, true},
      {0, rcmSelText, true},
  };
  for (const Case& c : cases) {
    wb->SetDisabledPopupMenus(c.disabled);
    EXPECT_EQ(engine->RequestMenu(c.kind), c.pageMenu) << c.disabled << " " << c.kind;
  }
  wb->OnShowContextMenu = [](TObject*, Integer, POINT, HRESULT& r) { r = S_OK; };
  wb->SetDisabledPopupMenus(0);
  EXPECT_FALSE(engine->RequestMenu(rcmDefault));
}

// The browser's zoom callback answers what OnZoomPercentChange gives, S_OK when the handler
// only looks, and S_FALSE without a handler.
TEST_F(EmbeddedWBTest, ZoomCallbackAnswersWhatTheHandlerGives) {
  const struct {
    bool handler;
    HRESULT given, answer;
  } cases[] = {{false, S_OK, S_FALSE}, {true, S_OK, S_OK}, {true, E_FAIL, E_FAIL}, {true, S_FALSE, S_FALSE}};
  for (const auto& c : cases) {
    std::vector<LongWord> seen;
    wb->OnZoomPercentChange = nullptr;
    if (c.handler)
      wb->OnZoomPercentChange = [&](TObject*, LongWord z, HRESULT& r) {
        seen.push_back(z);
        if (c.given != S_OK) r = c.given;
      };
    EXPECT_EQ(wb->OnZoomPercentChanged(125), c.answer) << c.handler << " " << c.given;
    EXPECT_EQ(seen, c.handler ? std::vector<LongWord>{125} : std::vector<LongWord>{});
  }
}

TEST_F(EmbeddedWBTest, ZoomIsClampedToTheEngineButKeptAsAsked) {
  std::vector<LongWord> reported;
  wb->OnZoomPercentChange = [&](TObject*, LongWord z, HRESULT&) { reported.push_back(z); };
  struct Case {
    Integer asked, shown;
  } cases[] = {{1000, 1000}, {5000, 1000}, {5, 10}, {150, 150}};
  for (const Case& c : cases) {
    wb->SetZoomPercent(c.asked);
    EXPECT_EQ(engine->zoom, c.shown);
    EXPECT_EQ(wb->GetZoomPercent(), c.asked);
  }
  wb->SetZoomPercent(150);  // unchanged: no call, no event
  EXPECT_EQ(reported, (std::vector<LongWord>{1000, 1000, 10, 150}));
}

TEST_F(EmbeddedWBTest, OptionsBecomeEngineSettings) {
  EXPECT_TRUE(engine->images);
  EXPECT_TRUE(engine->scripts);
  EXPECT_TRUE(engine->scrollBars);
  EXPECT_TRUE(engine->silent);
  wb->SetUserInterfaceOptions(OptionBit(DontUseScrollBars) | OptionBit(EnableThemes));
  wb->SetDownloadOptions(OptionBit(DontExecuteScripts));
  wb->Navigate(u"http://127.0.0.1/");  // the interface options come with the next document
  EXPECT_FALSE(engine->scrollBars);
  EXPECT_FALSE(engine->images);
  EXPECT_FALSE(engine->scripts);
  wb->SetSilent(false);
  EXPECT_FALSE(engine->silent);
  wb->SetUserAgent("Vorlix/1");
  EXPECT_EQ(engine->userAgent, u"");  // the default mode keeps the engine's own
  wb->SetUserAgentMode(uaInternal);
  EXPECT_EQ(engine->userAgent, u"Vorlix/1");
  wb->SetDropHandlingType(ddtNo);
  EXPECT_FALSE(engine->drops);
  wb->SetDropHandlingType(ddtMS);
  EXPECT_TRUE(engine->drops);
}

TEST_F(EmbeddedWBTest, InterfaceOptionsReachTheNextDocumentNotTheShownOne) {
  wb->Navigate(u"http://127.0.0.1/a.html");
  engine->Finish(u"<body>a</body>");
  wb->SetUserInterfaceOptions(OptionBit(DontUseScrollBars));
  EXPECT_TRUE(engine->scrollBars) << "the document on show keeps the look it was loaded with";
  wb->Navigate(u"http://127.0.0.1/b.html");
  EXPECT_EQ(engine->hostInfo.flags, 0x8u);
  EXPECT_FALSE(engine->scrollBars);
  wb->SetUserInterfaceOptions(0);
  EXPECT_FALSE(engine->scrollBars);
  wb->Navigate(u"http://127.0.0.1/c.html");
  EXPECT_TRUE(engine->scrollBars);
}

TEST_F(EmbeddedWBTest, TheDocumentOutlivesARecreatedWindow) {
  ShowForm();
  // The page lies over the innermost of the browser's windows inside the control's.
  HWND first = wb->PageWindow();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(IsChild(wb->GetHandle(), first));
  wb->Navigate(u"http://127.0.0.1/kept.html");
  engine->Finish(u"<body>kept</body>");
  wb->RecreateWnd();
  HWND second = wb->PageWindow();
  EXPECT_TRUE(IsChild(wb->GetHandle(), second));
  ASSERT_GE(engine->attached.size(), 3u);
  EXPECT_EQ(engine->attached[engine->attached.size() - 3], first);
  EXPECT_EQ(engine->attached[engine->attached.size() - 2], nullptr);
  EXPECT_EQ(engine->attached.back(), second);
  EXPECT_EQ(engine->requested.size(), 1u);
  EXPECT_EQ(wb->GetDocumentSource(), "<body>kept</body>\r\n");
}

TEST_F(EmbeddedWBTest, FocusDocumentMovesTheFocusIntoALoadedPage) {
  ShowForm();
  const int before = engine->focused;  // the window's own focus reaches the page too
  wb->FocusDocument();
  EXPECT_EQ(engine->focused, before) << "no document yet";
  wb->Navigate(u"about:blank");
  engine->Finish();
  wb->FocusDocument();
  EXPECT_GT(engine->focused, before);
  EXPECT_EQ(form->GetActiveControl(), wb);
}

// The page is one stop of the form's tab order: Tab enters it at its first element, Shift+Tab
// at its last, another way in keeps its place; and whatever takes the focus from it (Tab
// out of the page, a click on another control) takes the keys from the page too.
TEST_F(EmbeddedWBTest, TabEntersThePageAtItsEndsAndLeavingTakesTheKeysFromIt) {
  auto* before = new TButton(form.get());  // owned by the form
  before->SetParent(form.get());
  before->SetBounds(10, 220, 75, 25);
  auto* after = new TButton(form.get());
  after->SetParent(form.get());
  after->SetBounds(100, 220, 75, 25);
  before->SetTabOrder(0);
  wb->SetTabOrder(1);
  after->SetTabOrder(2);
  ShowForm();
  wb->Navigate(u"about:blank");
  engine->Finish(u"<a href='#'>x</a>");
  before->SetFocus();
  Application->ProcessMessages();

  Key(VK_TAB);
  EXPECT_TRUE(wb->Focused());
  EXPECT_TRUE(engine->hasFocus);
  ASSERT_FALSE(engine->entries.empty());
  EXPECT_EQ(engine->entries.back(), bfeTab) << "Tab enters at the page's first element";

  engine->TabOut(true);
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), after->GetHandle());
  EXPECT_FALSE(engine->hasFocus) << "the page still takes the keys";

  InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
  Key(VK_TAB, MOD_SHIFT_KEY);
  InputKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_TRUE(wb->Focused());
  EXPECT_EQ(engine->entries.back(), bfeBackTab) << "Shift+Tab enters at the page's last element";

  ClickAt(before, 5, 5);
  EXPECT_EQ(GetFocus(), before->GetHandle());
  EXPECT_FALSE(engine->hasFocus);

  const size_t entries = engine->entries.size();
  wb->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(engine->entries.size(), entries + 1) << "one way in, one word to the engine";
  EXPECT_EQ(engine->entries.back(), bfeOther);
}

TEST_F(EmbeddedWBTest, WindowAnswersKeysForThePage) {
  ShowForm();
  EXPECT_EQ(SendMessage(wb->GetHandle(), WM_GETDLGCODE, 0, 0), DLGC_WANTALLKEYS);
  EXPECT_EQ(wb->Perform(CN_KEYDOWN, VK_RETURN, 0), 0);
  bool mayClose = true;
  wb->OnCloseQuery = [&](TObject*, bool& canClose) { canClose = mayClose = false; };
  SendMessage(wb->GetHandle(), WM_CLOSE, 0, 0);
  EXPECT_FALSE(mayClose);
  EXPECT_TRUE(IsWindow(wb->GetHandle()));
}

TEST_F(EmbeddedWBTest, LoadFromStreamStartsAtTheBeginning) {
  TMemoryStream stream;
  const AnsiString page = "<p>邮址</p>";
  stream.Write(page.data(), static_cast<Integer>(page.size()));
  EXPECT_EQ(wb->LoadFromStream(stream), S_OK);
  ASSERT_EQ(engine->loadedHtml.size(), 1u);
  EXPECT_EQ(engine->loadedHtml[0], u"<p>邮址</p>");
  engine->Finish();
  EXPECT_EQ(wb->GetDocumentSource(), "<p>邮址</p>\r\n");
}

}  // namespace

namespace {

// Tab past the page's last element and Shift+Tab before its first go on through the form's
// controls, in their tab order, instead of staying in the page.
TEST_F(EmbeddedWBTest, TabAndShiftTabLeaveThePageToTheFormsControls) {
  auto* before = new TButton(form.get());
  before->SetParent(form.get());
  before->SetBounds(10, 220, 80, 24);
  before->SetTabOrder(0);
  auto* after = new TButton(form.get());
  after->SetParent(form.get());
  after->SetBounds(100, 220, 80, 24);
  wb->SetTabOrder(1);
  ShowForm();
  struct Case {
    bool forward;
    TWinControl* reached;
  } cases[] = {{true, after}, {false, before}};
  for (const Case& c : cases) {
    wb->SetFocus();
    Application->ProcessMessages();
    ASSERT_TRUE(wb->Focused() || IsChild(wb->GetHandle(), GetFocus()));
    engine->TabOut(c.forward);
    Application->ProcessMessages();
    EXPECT_EQ(GetFocus(), c.reached->GetHandle()) << (c.forward ? "Tab" : "Shift+Tab");
    EXPECT_EQ(form->GetActiveControl(), c.reached);
  }
}

}  // namespace

TEST_F(EmbeddedWBTest, Navigate2SendsHeadersAndPostData) {
  struct Case {
    Variant post, headers;
    std::string wantPost;
    AnsiString wantHeaders;
  };
  const Case cases[] = {
      {VarArrayOf({Variant(0x61), Variant(0x3D), Variant(0x31)}), Variant(u"Referer: http://a/\r\n"), "a=1",
       "Referer: http://a/\r\n"},
      {Variant("q=2"), Variant(), "q=2", ""},
      {Variant(), Variant("X-One: 1\r\nX-Two: 2\r\n"), "", "X-One: 1\r\nX-Two: 2\r\n"},
  };
  for (const Case& c : cases) {
    Variant url(u"http://x/form"), flags, frame, post = c.post, headers = c.headers;
    wb->Navigate2(url, flags, frame, post, headers);
    EXPECT_EQ(engine->requested.back(), u"http://x/form");
    EXPECT_EQ(engine->requestPostData, c.wantPost);
    EXPECT_EQ(engine->requestHeaders, c.wantHeaders);
  }
}
