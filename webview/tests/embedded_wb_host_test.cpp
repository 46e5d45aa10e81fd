// The web view's answers to the page on a scripted engine: new windows, history command
// states, page commands, the browser's own properties, downloads, credentials, closing,
// the host's command routing, script errors, services, key paths, ambient properties,
// translated addresses, message boxes, drops, the menu filter, keys, clicks and moves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/native/listview.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/dialog_service.h"
#include "webview/embedded_wb.h"
#include "webview/testing/fake_browser_engine.h"
#include "webview/testing/loaded_wb.h"

using namespace uitest;
using webtest::FakeBrowserEngine;
using webtest::TLoadedWB;

namespace {

using Strings = std::vector<std::string>;

class WebHostTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    FakeBrowserEngine::Install(&engine);
    wb = new TLoadedWB(form.get());  // owned by the form
    wb->SetParent(form.get());
    wb->SetBounds(10, 10, 300, 200);
  }
  void TearDown() override {
    TEmbeddedWB::Services() = savedServices;  // before the form goes: its controls unhook
    InstallDialogService(nullptr);
    InstallBrowserEngine(nullptr);
    StdControlTest::TearDown();
  }
  void Load(const char16_t* url) {
    wb->Navigate(url);
    engine->Finish(u"<body></body>");
  }

  FakeBrowserEngine* engine = nullptr;
  TLoadedWB* wb = nullptr;
  Strings log;
  const TEmbeddedWBServices savedServices = TEmbeddedWB::Services();
};

TEST_F(WebHostTest, NewWindowsAreCancelledOpenedHereOrInTheControlTheOwnerGives) {
  FakeBrowserEngine* first = engine;
  auto* other = new TLoadedWB(form.get());
  FakeBrowserEngine* otherEngine = engine;
  engine = first;
  other->OnToolBar = [&](TObject*, bool on) { log.push_back(on ? "toolbar" : "no toolbar"); };
  other->OnWindowSetWidth = [&](TObject*, Integer w) { log.push_back("width " + std::to_string(w)); };
  BrowserNewWindow request{u"http://127.0.0.1/pop.html", u"http://127.0.0.1/", bwkDialog, true, RECT{5, 5, 205, 105}};
  EXPECT_EQ(engine->OpenWindow(request), "here") << "no handler: the page stays in the control";

  Cardinal flags = 0;
  WideString url;
  wb->OnNewWindow3 = [&](TObject*, TObject*&, bool& cancel, Cardinal f, const WideString&, const WideString& u) {
    flags = f;
    url = u;
    cancel = true;
  };
  EXPECT_EQ(engine->OpenWindow(request), "cancelled");
  EXPECT_EQ(flags, Cardinal{NWMF_USERINITED | NWMF_SUGGESTWINDOW});
  EXPECT_EQ(url, u"http://127.0.0.1/pop.html");

  wb->OnNewWindow3 = nullptr;
  wb->OnNewWindow2 = [&](TObject*, TObject*& disp, bool&) { disp = other; };
  BrowserEngine* opened = nullptr;
  EXPECT_EQ(engine->OpenWindow(request, &opened), "there");
  EXPECT_EQ(opened, otherEngine);
  EXPECT_EQ(log, (Strings{"no toolbar", "width 200"})) << "the dialog's look reaches the control it opened in";

  // A window manager that blocks (S_FALSE) keeps the NewWindow events from firing.
  wb->OnEvaluateNewWindow = [](TObject*, const WideString&, const WideString&, const WideString&, const WideString&,
                               bool, DWORD, DWORD, HRESULT& r) { r = S_FALSE; };
  EXPECT_EQ(engine->OpenWindow(request), "cancelled");
  wb->OnEvaluateNewWindow = [](TObject*, const WideString&, const WideString&, const WideString&, const WideString&,
                               bool, DWORD, DWORD, HRESULT&) {};
  EXPECT_EQ(engine->OpenWindow(request), "there") << "E_FAIL leaves the decision to the events";
}

TEST_F(WebHostTest, BackAndForwardReportTheirCommandStates) {
  wb->OnCommandStateChange = [&](TObject*, Integer c, bool e) {
    log.push_back(std::to_string(c) + (e ? "+" : "-"));
  };
  EXPECT_THROW(wb->GoBack(), EOleException);
  Load(u"http://127.0.0.1/a.html");
  Load(u"http://127.0.0.1/b.html");
  EXPECT_EQ(log, (Strings{"2+"}));
  wb->GoBack();
  EXPECT_EQ(wb->GetLocationURL(), u"http://127.0.0.1/a.html");
  wb->GoForward();
  EXPECT_EQ(log, (Strings{"2+", "1+", "2-", "1-", "2+"}));
  EXPECT_THROW(wb->GoForward(), EOleException);
}

TEST_F(WebHostTest, ExecWBRunsPageCommandsAndRefusesWhatTheEngineLacks) {
  Variant none;
  wb->ExecWB(OLECMDID_COPY, OLECMDEXECOPT_DONTPROMPTUSER, none);
  wb->ExecWB(OLECMDID_SELECTALL, OLECMDEXECOPT_DONTPROMPTUSER, none);
  EXPECT_EQ(engine->ran, (std::vector<Integer>{bcCopy, bcSelectAll}));
  try {
    wb->ExecWB(OLECMDID_PRINT, OLECMDEXECOPT_DODEFAULT, none);
    ADD_FAILURE() << "printing has no engine command";
  } catch (const EOleException& e) {
    EXPECT_EQ(e.ErrorCode, OLECMDERR_E_NOTSUPPORTED);
  }
  EXPECT_EQ(wb->QueryStatusWB(OLECMDID_COPY), OLECMDF_SUPPORTED | OLECMDF_ENABLED);
  EXPECT_EQ(wb->QueryStatusWB(OLECMDID_PASTE), OLECMDF_SUPPORTED);
  EXPECT_EQ(wb->QueryStatusWB(99), 0);
  Variant size(4);
  wb->ExecWB(OLECMDID_ZOOM, OLECMDEXECOPT_DONTPROMPTUSER, size);
  EXPECT_EQ(engine->textSize, 4);
  wb->SetTextSize(9);  // clamped to the range 0..4
  EXPECT_EQ(engine->textSize, 4);
  wb->SetTextSize(-1);
  EXPECT_EQ(engine->textSize, 0);
}

TEST_F(WebHostTest, BrowserPropertiesFireTheirEventsOnChange) {
  wb->OnStatusBar = [&](TObject*, bool on) { log.push_back(on ? "status on" : "status off"); };
  wb->OnFullScreen = [&](TObject*, bool on) { log.push_back(on ? "full on" : "full off"); };
  wb->OnVisible = [&](TObject*, bool on) { log.push_back(on ? "visible" : "hidden"); };
  wb->OnPropertyChange = [&](TObject*, const WideString& name) { log.push_back("prop " + WideToAnsi(name)); };
  wb->OnSetSecureLockIcon = [&](TObject*, Integer icon) { log.push_back("lock " + std::to_string(icon)); };
  wb->SetStatusBar(true);
  wb->SetStatusBar(true);
  engine->events->FullScreen(true);  // the page asks: granted
  wb->SetVisible(false);
  EXPECT_FALSE(wb->TControl::GetVisible());
  wb->PutProperty(u"mine", Variant(7));
  Load(u"HTTPS://127.0.0.1/s.html");
  Load(u"https://127.0.0.1/t.html");
  Load(u"http://127.0.0.1/u.html");
  EXPECT_EQ(wb->GetProperty(u"mine").AsInteger(), 7);
  EXPECT_TRUE(VarIsEmpty(wb->GetProperty(u"other")));
  EXPECT_EQ(log, (Strings{"status on", "full on", "hidden", "prop mine", "lock 6", "lock 0"}));
}

TEST_F(WebHostTest, DownloadsGoToTheBrowserEventTheHostOrTheSaveDialog) {
  auto owned = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService* dialogs = owned.get();
  InstallDialogService(std::move(owned));
  const BrowserDownload file{u"http://127.0.0.1/a.zip", u"a.zip", u"application/zip"};
  EXPECT_EQ(engine->events->FileDownload(file), u"") << "a silent browser saves nothing unasked";
  wb->SetSilent(false);
  dialogs->AnswerFiles({"/tmp/saved.zip"});
  EXPECT_EQ(engine->events->FileDownload(file), u"/tmp/saved.zip");
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_EQ(dialogs->Requests()[0].File.FileName, "a.zip");

  WideString seen;
  wb->OnFileDownload = [&](TObject*, const WideString& url, const WideString&, const WideString&, HRESULT& r) {
    seen = url;
    r = S_OK;  // the host downloads it itself
  };
  EXPECT_EQ(engine->events->FileDownload(file), u"");
  EXPECT_EQ(seen, u"http://127.0.0.1/a.zip");
  seen.clear();
  wb->TEWB::OnFileDownload = [](TObject*, bool& cancel) { cancel = true; };
  EXPECT_EQ(engine->events->FileDownload(file), u"");
  EXPECT_EQ(seen, u"") << "a cancel in the browser's event comes first";
}

TEST_F(WebHostTest, CredentialsComeFromOnAuthenticate) {
  WideString user, password;
  EXPECT_FALSE(engine->events->Authenticate(u"http://127.0.0.1/", false, user, password));
  HWND window = nullptr;
  wb->OnAuthenticate = [&](TObject*, HWND& w, WideString& u, WideString& p, HRESULT&) {
    window = w;
    u = u"ann";
    p = u"secret";
  };
  ShowForm();
  EXPECT_TRUE(engine->events->Authenticate(u"http://127.0.0.1/", false, user, password));
  EXPECT_EQ(user, u"ann");
  EXPECT_EQ(password, u"secret");
  EXPECT_EQ(window, wb->GetHandle());
  wb->OnAuthenticate = [](TObject*, HWND&, WideString& u, WideString&, HRESULT& r) {
    u = u"ann";
    r = E_FAIL;
  };
  EXPECT_FALSE(engine->events->Authenticate(u"http://127.0.0.1/", true, user, password));
}

TEST_F(WebHostTest, ClosingAsksOnWindowClosingThenQuits) {
  bool cancel = true;
  wb->OnWindowClosing = [&](TObject*, bool child, bool& c) {
    EXPECT_FALSE(child);
    c = cancel;
    log.push_back("closing");
  };
  wb->OnQuit = [&](TObject*) { log.push_back("quit"); };
  EXPECT_FALSE(engine->events->WindowClosing());
  cancel = false;
  EXPECT_TRUE(engine->events->WindowClosing());
  EXPECT_EQ(log, (Strings{"closing", "closing", "quit"}));
}

TEST_F(WebHostTest, HostCommandsReachTheirEvents) {
  using namespace wbguid;
  wb->OnStop = [&](TObject*) { log.push_back("stop"); };
  wb->OnUnload = [&](TObject*) { log.push_back("unload"); };
  wb->OnPreRefresh = [&](TObject*) { log.push_back("prerefresh"); };
  bool cancelRefresh = true;
  wb->OnRefresh = [&](TObject*, DWORD id, bool& cancel) {
    log.push_back("refresh " + std::to_string(id));
    cancel = cancelRefresh;
  };
  wb->OnCommandExec = [&](TObject*, const TGUID*, DWORD id, DWORD, Variant*, Variant*, HRESULT&) {
    log.push_back("exec " + std::to_string(id));
  };
  EXPECT_EQ(wb->Exec(&CGID_Explorer, OLECMDID_STOP, 0, nullptr, nullptr), OLECMDERR_E_NOTSUPPORTED);
  EXPECT_EQ(log, (Strings{"stop", "exec 23"}));
  log.clear();
  Load(u"http://127.0.0.1/a.html");
  Load(u"http://127.0.0.1/b.html");  // the first document unloads
  wb->Refresh();                      // cancelled by OnRefresh
  clock->now += 100;
  cancelRefresh = false;
  wb->Refresh();                      // within 150 ms: no second OnPreRefresh
  clock->now += 151;
  wb->Exec(&CGID_Explorer, OLECMDID_PREREFRESH, 0, nullptr, nullptr);
  EXPECT_EQ(log, (Strings{"unload", "prerefresh", "exec 39", "refresh 2300", "exec 39", "refresh 2300", "prerefresh",
                          "exec 39"}));
  EXPECT_EQ(engine->refreshes, 1);
  DWORD flags = 0;
  EXPECT_EQ(wb->QueryStatus(nullptr, flags), S_OK);
  EXPECT_EQ(flags, DWORD{OLECMDF_ENABLED});
}

TEST_F(WebHostTest, ScriptErrorsAnswerByTheActionBeforeTheHandler) {
  struct Seen {
    std::string line, message, url;
  } seen;
  TScriptErrorAction next = eaContinue;
  wb->OnScriptError = [&](TObject*, const AnsiString& line, const AnsiString&, const AnsiString&,
                          const AnsiString& message, const AnsiString& url, TScriptErrorAction& action) {
    seen = {line, message, url};
    action = next;
  };
  struct Case {
    TScriptErrorAction action;
    HRESULT result;
    int out;           // -1: untouched
    bool stopsScripts;
  } cases[] = {{eaContinue, S_OK, 1, false}, {eaCancel, S_OK, 0, true}, {eaAskUser, S_FALSE, -1, false}};
  for (const Case& c : cases) {
    wb->SetScriptErrorAction(c.action);
    next = c.action;
    Variant in(true), out;
    EXPECT_EQ(wb->DoScriptError(&in, &out), c.result);
    EXPECT_EQ(VarIsEmpty(out) ? -1 : (out.AsBoolean() ? 1 : 0), c.out);
    EXPECT_EQ(engine->events->ScriptError(u"Uncaught ReferenceError: nope", 12, u"http://127.0.0.1/s.js"),
              c.stopsScripts);
  }
  EXPECT_EQ(seen.line, "12");
  EXPECT_EQ(seen.message, "Uncaught ReferenceError: nope");
  EXPECT_EQ(seen.url, "http://127.0.0.1/s.js");
  // The handler's choice governs the next error, not this one.
  wb->SetScriptErrorAction(eaAskUser);
  next = eaContinue;
  EXPECT_FALSE(engine->events->ScriptError(u"e", 1, u""));
  Variant in(true), out;
  EXPECT_EQ(wb->Exec(&wbguid::CGID_DocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR, 0, &in, &out), S_OK);
  EXPECT_TRUE(out.AsBoolean());
}

TEST_F(WebHostTest, ServicesKeyPathsAndAmbientProperties) {
  using namespace wbguid;
  TObject* obj = nullptr;
  EXPECT_EQ(wb->QueryService(IID_IProtectFocus, IID_IProtectFocus, obj), S_OK);
  EXPECT_EQ(obj, wb);
  EXPECT_EQ(wb->QueryService(IID_INewWindowManager, IID_INewWindowManager, obj), E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);
  wb->OnQueryService = [&](TObject*, const TGUID&, const TGUID&, TObject*& o) { o = form.get(); };
  EXPECT_EQ(wb->QueryService(IID_INewWindowManager, IID_INewWindowManager, obj), S_OK);
  EXPECT_EQ(obj, form.get());
  wb->OnQueryService = nullptr;
  EXPECT_EQ(wb->QueryService(IID_IDownloadManager, IID_IAuthenticate, obj), E_NOINTERFACE);
  wb->OnAuthenticate = [](TObject*, HWND&, WideString&, WideString&, HRESULT&) {};
  EXPECT_EQ(wb->QueryService(IID_IDownloadManager, IID_IAuthenticate, obj), S_OK) << "asked by interface id";

  struct Path {
    const char* path;
    bool override;
    HRESULT option, overrideKey;
  } paths[] = {{"", false, S_FALSE, S_FALSE}, {"Software\\Vorlix", false, S_OK, S_FALSE},
               {"Software\\Vorlix", true, S_FALSE, S_OK}};
  for (const Path& p : paths) {
    wb->SetOptionKeyPath(p.path);
    wb->SetOverrideOptionKeyPath(p.override);
    WideString a, b;
    EXPECT_EQ(wb->GetOptionKeyPath(a), p.option) << p.path << p.override;
    EXPECT_EQ(wb->GetOverrideKeyPath(b), p.overrideKey) << p.path << p.override;
  }

  Variant v;
  EXPECT_EQ(wb->Invoke(DISPID_AMBIENT_DLCONTROL, DISPATCH_PROPERTYGET, &v), S_OK);
  EXPECT_EQ(v.AsInteger(), 0x70);
  EXPECT_EQ(wb->Invoke(DISPID_AMBIENT_USERMODE, DISPATCH_PROPERTYGET, &v), S_OK);
  EXPECT_TRUE(v.AsBoolean());
  EXPECT_EQ(wb->Invoke(DISPID_AMBIENT_USERAGENT, DISPATCH_PROPERTYGET, &v), DISP_E_MEMBERNOTFOUND);
  wb->SetUserAgent("Vorlix/2");
  wb->SetUserAgentMode(uaInternal);
  EXPECT_EQ(wb->Invoke(DISPID_AMBIENT_USERAGENT, DISPATCH_PROPERTYGET, &v), S_OK);
  EXPECT_EQ(VarToStr(v), "Vorlix/2\r\n");
  wb->OnInvoke = [](TObject*, Integer id, WORD, Variant* r, TExcepInfo*, HRESULT& hr) {
    if (id == 42) {
      *r = Variant(1);
      hr = S_OK;
    }
  };
  EXPECT_EQ(wb->Invoke(42, DISPATCH_PROPERTYGET, &v), S_OK);
  EXPECT_EQ(wb->Invoke(43, DISPATCH_PROPERTYGET, &v), DISP_E_MEMBERNOTFOUND);
}

// An answer that raises a library exception gives the caller its record; anything else
// that is thrown passes on.
TEST_F(WebHostTest, AnAmbientAnswerThatRaisesFillsTheExceptionRecord) {
  wb->OnInvoke = [](TObject*, Integer id, WORD, Variant*, TExcepInfo* info, HRESULT& hr) {
    if (id == 4) {  // the handler answers the failure itself
      info->bstrDescription = u"refused";
      hr = DISP_E_EXCEPTION;
      return;
    }
    if (id == 1) {
      EOleError e("'errorCode' is not supported.");
      e.HelpContext = 17;
      throw e;
    }
    if (id == 2) throw Exception("plain");
    throw 42;
  };
  const struct {
    Integer dispid;
    const char16_t *source, *description;
    DWORD helpContext;
  } cases[] = {{1, u"EOleError", u"'errorCode' is not supported.", 17}, {2, u"Exception", u"plain", 0}};
  for (const auto& c : cases) {
    TExcepInfo info;
    info.bstrSource = u"stale";
    Variant v;
    EXPECT_EQ(wb->Invoke(c.dispid, DISPATCH_PROPERTYGET, &v, &info), DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 9999);
    EXPECT_EQ(info.bstrSource, c.source);
    EXPECT_EQ(info.bstrDescription, c.description);
    EXPECT_EQ(info.dwHelpContext, c.helpContext);
  }
  TExcepInfo own;
  Variant v;
  EXPECT_EQ(wb->Invoke(4, DISPATCH_PROPERTYGET, &v, &own), DISP_E_EXCEPTION);
  EXPECT_EQ(own.bstrDescription, u"refused") << "the handler fills the caller's record";
  EXPECT_EQ(wb->Invoke(1, DISPATCH_PROPERTYGET, &v), DISP_E_EXCEPTION) << "no record asked for";
  EXPECT_THROW(wb->Invoke(3, DISPATCH_PROPERTYGET, &v), int);
}

// A service the host offers is the control asked for the interface the caller names: one
// the control does not implement is no answer, and the owner's event may still give one.
TEST_F(WebHostTest, AnOfferedServiceAnswersOnlyForAnInterfaceTheControlHas) {
  using namespace wbguid;
  const TGUID stream{0x0000000C, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  const TGUID unknown{0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  const struct {
    const char* name;
    TGUID iid;
    bool served;
  } cases[] = {{"its own service", IID_IProtectFocus, true},
               {"IUnknown", unknown, true},
               {"another interface it has", IID_IAuthenticate, true},
               {"an interface it lacks", stream, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TObject* obj = form.get();
    EXPECT_EQ(wb->QueryService(IID_IProtectFocus, c.iid, obj), c.served ? S_OK : E_NOINTERFACE);
    EXPECT_EQ(obj, c.served ? static_cast<TObject*>(wb) : nullptr);
  }
  wb->OnQueryService = [&](TObject*, const TGUID&, const TGUID&, TObject*& o) { o = form.get(); };
  TObject* obj = nullptr;
  EXPECT_EQ(wb->QueryService(IID_IProtectFocus, stream, obj), S_OK);
  EXPECT_EQ(obj, form.get());
}

TEST_F(WebHostTest, DocumentsGetTheHostInfoAndTranslatedAddresses) {
  wb->SetUserInterfaceOptions(OptionBit(DontUseScrollBars) | OptionBit(DisableTextSelect));
  wb->SetHostCSS("body{color:red}");
  wb->OnTranslateUrl = [](TObject*, const WideString& in, WideString& out) {
    if (in == u"vorlix:home") out = u"http://127.0.0.1/home.html";
  };
  WideString before;
  wb->OnBeforeNavigate2 = [&](TObject*, TObject*, Variant& url, Variant&, Variant&, Variant&, Variant&, bool&) {
    before = VarToWideStr(url);
  };
  wb->Navigate(u"vorlix:home");
  EXPECT_EQ(before, u"http://127.0.0.1/home.html");
  EXPECT_EQ(engine->pending, u"http://127.0.0.1/home.html");
  EXPECT_EQ(engine->hostInfo.flags, DWORD{0x9});
  EXPECT_EQ(engine->hostInfo.css, u"body{color:red}");
  wb->OnGetHostInfo = [](TObject*, TDocHostUIInfo& info) {
    EXPECT_EQ(info.cbSize, 20u);
    info.pchHostCss = u"p{}";
  };
  wb->Navigate(u"http://127.0.0.1/x.html");
  EXPECT_EQ(engine->pending, u"http://127.0.0.1/x.html") << "an address without a translation stays";
  EXPECT_EQ(engine->hostInfo.css, u"p{}") << "the handler's sheet wins over HostCSS";

  // A download begins only for a navigation that was let through.
  int begun = 0;
  wb->OnDownloadBegin = [&](TObject*) { ++begun; };
  wb->OnBeforeNavigate2 = [&](TObject*, TObject*, Variant& url, Variant&, Variant&, Variant&, Variant&, bool& cancel) {
    cancel = VarToWideStr(url) == u"http://127.0.0.1/no.html";
  };
  wb->Navigate(u"http://127.0.0.1/no.html");
  EXPECT_EQ(begun, 0);
  wb->Navigate(u"http://127.0.0.1/yes.html");
  EXPECT_EQ(begun, 1);
}

TEST_F(WebHostTest, PageMessageBoxesGoToOnShowMessage) {
  bool accepted = false;
  WideString text;
  EXPECT_FALSE(engine->events->ShowMessage(bdkAlert, u"hi", u"http://127.0.0.1", accepted, text));
  UINT type = 0;
  wb->OnEnableModeless = [&](TObject*, bool on) { log.push_back(on ? "modeless on" : "modeless off"); };
  wb->OnShowMessage = [&](TObject*, HWND, const WideString& t, const WideString&, UINT ty, const WideString&, DWORD,
                          LRESULT& answer, HRESULT& r) {
    log.push_back("message " + WideToAnsi(t));
    type = ty;
    answer = IDOK;
    r = S_OK;
  };
  EXPECT_TRUE(engine->events->ShowMessage(bdkConfirm, u"sure?", u"http://127.0.0.1", accepted, text));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(type, MB_OKCANCEL | MB_ICONQUESTION);
  EXPECT_FALSE(engine->events->ShowMessage(bdkPrompt, u"name?", u"", accepted, text)) << "a prompt is the engine's";
  EXPECT_EQ(log, (Strings{"modeless off", "message sure?", "modeless on"}));
}

// A drop target of the owner's: takes copies.
class CopyTarget : public IDropTarget {
 public:
  HRESULT DragEnter(const BrowserDragData&, DWORD, POINT, DWORD& e) override { return e = DROPEFFECT_COPY, S_OK; }
  HRESULT DragOver(DWORD, POINT, DWORD& e) override { return e = DROPEFFECT_COPY, S_OK; }
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(const BrowserDragData&, DWORD, POINT, DWORD& e) override { return e = DROPEFFECT_COPY, S_OK; }
};

TEST_F(WebHostTest, DropsGoToWhomDropHandlingTypeNames) {
  BrowserDragData data{u"text", {}};
  DWORD effect = 99;
  EXPECT_FALSE(engine->events->Drag(bdsEnter, data, 0, POINT{}, effect)) << "ddtMS: the page's own";
  wb->OnDragEnter = [&](TObject*, const BrowserDragData* d, DWORD, POINT, DWORD& e, HRESULT&) {
    log.push_back("enter " + WideToAnsi(d->text));
    e = DROPEFFECT_LINK;
  };
  wb->SetDropHandlingType(ddtMy);
  EXPECT_TRUE(engine->events->Drag(bdsEnter, data, 0, POINT{}, effect));
  EXPECT_EQ(effect, DWORD{DROPEFFECT_LINK});
  EXPECT_TRUE(engine->events->Drag(bdsOver, data, 0, POINT{}, effect));
  EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE}) << "OnDragOver2 unset: nothing";
  CopyTarget mine;
  int asked = 0;
  wb->OnGetDropTarget = [&](TObject*, IDropTarget*& t) {
    ++asked;
    t = &mine;
  };
  ShowForm();
  wb->SetDropHandlingType(ddtCustom);
  wb->SetDropHandlingType(ddtCustom);  // unchanged: not asked again
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(engine->events->Drag(bdsDrop, data, 0, POINT{}, effect));
  EXPECT_EQ(effect, DWORD{DROPEFFECT_COPY});
  wb->SetDropHandlingType(ddtNo);
  EXPECT_TRUE(engine->events->Drag(bdsEnter, data, 0, POINT{}, effect));
  EXPECT_EQ(effect, DWORD{DROPEFFECT_NONE});
  EXPECT_FALSE(engine->drops);
  EXPECT_EQ(log, (Strings{"enter text"}));
}

TEST_F(WebHostTest, TheMenuFilterRemovesItemsByCommandBeforeTheMenuShows) {
  engine->menu = {{bcBack, u"Back"}, {bcForward, u"Forward"}, {0, u""}, {bcRefresh, u"Reload"},
                  {bcViewSource, u"View source"}, {bcCopy, u"Copy"}};
  EXPECT_FALSE(wb->HasPopupFilter());
  EXPECT_TRUE(engine->RequestMenu(rcmDefault)) << "no filter: the page's own menu";
  wb->SetDisabledPopupMenuItems(OptionBit(rcsBack) | OptionBit(rcsViewSource));
  EXPECT_TRUE(wb->HasPopupFilter());
  Strings shown;
  wb->OnFilterPopupMenu = [&](TObject*, Integer id, TPopupMenu* menu, TObject*) {
    EXPECT_EQ(id, rcmDefault);
    menu->OnPopup = [&, menu](TObject*) {
      for (Integer i = 0; i < menu->GetItems()->Count(); ++i) shown.push_back(menu->GetItems()->Items(i)->GetCaption());
    };
  };
  ShowForm();
  // The menu's items after the filter: Forward, -, Reload, Copy; Down twice and Enter take
  // Reload (the separator is skipped).
  for (UINT vk : {VK_DOWN, VK_DOWN, VK_RETURN})
    backend->script.push_back([vk] {
      InputKey(vk, true);
      InputKey(vk, false);
    });
  EXPECT_FALSE(engine->RequestMenu(rcmDefault)) << "the host showed the filtered menu";
  EXPECT_EQ(shown, (Strings{"Forward", "-", "Reload", "Copy"}));
  EXPECT_EQ(engine->ran, (std::vector<Integer>{bcRefresh}));
  engine->menu.clear();
  EXPECT_TRUE(engine->RequestMenu(rcmDefault)) << "no menu from the engine: the page's own";
}

TEST_F(WebHostTest, KeysClicksMovesAndFocusOfTheComponent) {
  wb->OnKeyDown = [&](TObject*, Word& key, Word, TShiftState shift) {
    log.push_back("down " + std::to_string(key) + ((shift & ssShift) != 0 ? " shift" : ""));
    if (key == 'Q') key = 0;
  };
  wb->OnKeyUp = [&](TObject*, Word& key, Word, TShiftState) { log.push_back("up " + std::to_string(key)); };
  wb->TEmbeddedWB::OnClick = [&](TObject*, TMouseButton b, TShiftState, Integer x, Integer y) {
    log.push_back((b == mbLeft ? "left " : "right ") + std::to_string(x) + "," + std::to_string(y));
  };
  EXPECT_FALSE(engine->PressKey('Q', 0));
  EXPECT_TRUE(engine->PressKey('A', MOD_SHIFT_KEY));
  EXPECT_FALSE(engine->PressKey('N', MOD_CONTROL_KEY)) << "a masked shortcut never reaches OnKeyDown";
  EXPECT_TRUE(engine->ReleaseKey('A', 0));
  engine->events->MouseDown(1, 0, POINT{7, 8});
  EXPECT_EQ(log, (Strings{"down 81", "down 65 shift", "up 65", "right 7,8"}));

  // The platform's version function is not there, so the system is not the release that
  // needs no blocking: pure moves are refused and reported.
  FakeBrowserEngine* own = engine;
  EXPECT_TRUE(wb->GetBlockMoves());
  auto* old = new TEmbeddedWB(form.get());
  old->SetParent(form.get());
  old->SetBounds(0, 0, 50, 50);
  EXPECT_TRUE(old->GetBlockMoves());
  ShowForm();
  Integer movedTo = -1;
  old->TCustomEmbeddedWB::OnMove = [&](TObject*, Integer x, Integer) { movedTo = x; };
  SetWindowPos(old->GetHandle(), nullptr, 20, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  EXPECT_EQ(movedTo, 20);
  RECT r{};
  GetWindowRect(old->GetHandle(), &r);
  POINT origin{0, 0};
  ClientToScreen(form->GetHandle(), &origin);
  EXPECT_EQ(r.left, origin.x) << "the move was refused";
  // The form's own layout moves and sizes its control at once: never refused.
  movedTo = -1;
  old->SetLeft(30);
  old->SetWidth(60);
  GetWindowRect(old->GetHandle(), &r);
  EXPECT_EQ(r.left, origin.x + 30);
  EXPECT_EQ(r.right - r.left, 60);
  EXPECT_EQ(movedTo, -1);
  TEmbeddedWB::Services().IsWinXPSP2OrLater = [] { return true; };
  EXPECT_FALSE((new TEmbeddedWB(form.get()))->GetBlockMoves()) << "a release that needs none blocks nothing";

  // The application's hook asks a browser to take the focus back into its page.
  engine = own;
  Load(u"about:blank");
  form->SetActiveControl(old);
  const int before = engine->focused;
  SendMessage(wb->GetHandle(), TEmbeddedWB::WM_FOCUSDOCUMENT, 0, 0);
  EXPECT_EQ(form->GetActiveControl(), wb);
  EXPECT_GT(engine->focused, before);
}

// The focused and selected states of the folder view's rows.
std::string RowStates(HWND list, int rows) {
  std::string s;
  for (int i = 0; i < rows; ++i) {
    const auto state = static_cast<UINT>(SendMessage(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_SELECTED | LVIS_FOCUSED));
    s += (state & LVIS_FOCUSED) != 0 ? 'F' : (state & LVIS_SELECTED) != 0 ? 'S' : '.';
  }
  return s;
}

TEST_F(WebHostTest, ArrowKeysMoveThroughAFolderView) {
  ShowForm();
  RegisterListViewWindowClass();
  // A folder view lies at the end of the browser's first children.
  HWND list = CreateWindowEx(0, "SysListView32", "", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 150,
                             wb->PageWindow(), 1, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(wb->FindChildWindow("SysListView32"), list);
  LVCOLUMNA column;
  column.mask = LVCF_WIDTH;
  column.cx = 100;
  SendMessage(list, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column));
  char text[] = "file";
  for (int i = 0; i < 3; ++i) {
    LVITEMA item;
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = text;
    SendMessage(list, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  LVITEMA first;
  first.state = first.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessage(list, LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&first));
  EXPECT_EQ(wb->Perform(CN_KEYDOWN, VK_DOWN, 0), 1);
  EXPECT_EQ(RowStates(list, 3), ".F.");
  InputKey(VK_SHIFT, true);
  Application->ProcessMessages();
  EXPECT_EQ(wb->Perform(CN_KEYDOWN, VK_DOWN, 0), 1);
  InputKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_EQ(RowStates(list, 3), ".SF") << "Shift+Down adds the next row to the selection";
  EXPECT_EQ(wb->Perform(CN_KEYDOWN, VK_DOWN, 0), 1) << "Down on the last row is consumed";
  EXPECT_EQ(RowStates(list, 3), ".SF");
  wb->Perform(CN_KEYDOWN, VK_UP, 0);
  EXPECT_EQ(RowStates(list, 3), ".F.") << "Up without Shift leaves one row selected";
  // The owner still hears a key the folder view took; the view has moved by then.
  std::vector<std::string> heard;
  wb->OnKeyDown = [&](TObject*, Word& key, Word, TShiftState) {
    heard.push_back(std::to_string(key) + " " + RowStates(list, 3));
  };
  EXPECT_EQ(wb->Perform(CN_KEYDOWN, VK_DOWN, 0), 1);
  EXPECT_EQ(heard, (std::vector<std::string>{std::to_string(VK_DOWN) + " ..F"}));
}

TEST_F(WebHostTest, HostAnswersOfTheComponentAndItsEnd) {
  EXPECT_EQ(wb->Start(u"http://127.0.0.1/", 0), TEmbeddedWB::INET_E_USE_DEFAULT_PROTOCOLHANDLER);
  EXPECT_EQ(wb->Abort(), WB_E_NOTIMPL);
  EXPECT_EQ(wb->Read(), S_OK);
  EXPECT_EQ(IEPopupMenuCommand(rcsOpenLink), 2136);
  EXPECT_EQ(IEPopupMenuCommand(rcsProperties), 28);
  TDocHostUIInfo info;
  wb->SetHostNS("v");
  EXPECT_EQ(wb->GetHostInfo(info), S_OK);
  EXPECT_EQ(info.pchHostNS, u"v");
  EXPECT_EQ(info.dwFlags, DWORD{0x44000});
  // Help without a viewer answers S_OK and shows nothing; without a help file S_FALSE.
  EXPECT_EQ(wb->ShowHelp(nullptr, u"", 1, 0, POINT{}), S_FALSE);
  wb->SetHelpFile("vorlix.chm");
  EXPECT_EQ(wb->ShowHelp(nullptr, u"", 1, 0, POINT{}), S_OK);
  // A text size changed by the owner is put back to medium when the control goes.
  wb->VisualEffects.TextSize = 4;
  wb->SetTextSize(4);
  Integer sizeAtEnd = -1;
  FakeBrowserEngine* e = engine;
  TEmbeddedWB::Services().Destroying = [&](TEmbeddedWB* w) {
    sizeAtEnd = e->textSize;
    savedServices.Destroying(w);
  };
  delete wb;
  wb = nullptr;
  EXPECT_EQ(sizeAtEnd, 2);
}

}  // namespace
