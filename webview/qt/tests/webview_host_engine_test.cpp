// The web view's host answers on Qt WebEngine, with pages written by the test and a tiny
// HTTP server of its own on 127.0.0.1: a navigation cancelled from OnBeforeNavigate2, status
// text and progress in order, command states after back and forward, new windows cancelled
// and opened in another control (whose page may then close it), script errors and
// ScriptErrorAction, message boxes, HTTP authentication, a download, zoom, text size and
// the host's style sheet, the filtered context menu, the control's user agent by mode as
// the server sees it, the wheel fix moving the focus into another control's page, and Tab
// leaving a real page for the form's next control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>
#include <QWindow>
#include <QGuiApplication>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/testing/scratch_dir.h"
#include "platform/ui/window/backend.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/timers.h"
#include "platform/ui/window/input.h"
#include "webview/ewb_settings.h"
#include "webview/embedded_wb.h"
#include "webview/qt/qt_browser_engine.h"

namespace {

using Strings = std::vector<std::string>;

// Runs the loops until done() holds; false after timeoutMs (generous: the engine is slow to
// start under load).
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) return false;
    Application->ProcessMessages();
    CurrentBackend().ProcessEvents(20);
  }
  return true;
}

// A one-request-per-connection HTTP server on 127.0.0.1; answer builds the reply to a
// request (its path and its whole head).
class TinyHttpServer {
 public:
  using Answer = std::function<QByteArray(const QByteArray& path, const QByteArray& head)>;
  explicit TinyHttpServer(Answer answer) : answer_(std::move(answer)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
          head->append(socket->readAll());
          if (!head->contains("\r\n\r\n")) return;
          heads.push_back(*head);
          socket->write(answer_(head->split(' ').value(1), *head));
          socket->disconnectFromHost();
          head->clear();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
  }
  WideString Url(const char* path) const {
    return AnsiToWide("http://127.0.0.1:" + std::to_string(server_.serverPort()) + path);
  }
  static QByteArray Reply(const char* status, const QByteArray& headers, const QByteArray& body) {
    return QByteArray("HTTP/1.1 ") + status + "\r\n" + headers + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
  }

  std::vector<QByteArray> heads;  // every request's head, in order

 private:
  QTcpServer server_;
  Answer answer_;
};

// The engine's view showing url (the one a control loaded it in).
QWebEngineView* ViewShowing(const QString& part) {
  for (QWidget* w : QApplication::allWidgets()) {
    auto* view = qobject_cast<QWebEngineView*>(w);
    if (view != nullptr && view->url().toString().contains(part)) return view;
  }
  return nullptr;
}

// The answer of a script run in view's page.
QVariant RunScript(QWebEngineView* view, const QString& script) {
  QVariant result;
  bool done = false;
  view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
    result = v;
    done = true;
  });
  WaitUntil([&] { return done; });
  return result;
}

class QtWebHostTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallQtBrowserEngine();
    InstallQtBackend();
  }
  void SetUp() override {
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(40, 40, 420, 300);
    wb = Make(alClient);
    form->Show();
  }
  void TearDown() override {
    form.reset();
    InstallDialogService(nullptr);
  }
  TEmbeddedWB* Make(TAlign align) {
    auto* w = new TEmbeddedWB(form.get());  // owned by the form
    w->SetParent(form.get());
    w->SetAlign(align);
    return w;
  }
  // A page written into the scratch directory, and its address.
  WideString Page(const std::string& name, const std::string& html) {
    const AnsiString path = dir / name;
    std::ofstream(path) << html;
    return AnsiToWide("file://" + path);
  }
  // Navigates and waits for the document of url.
  void Load(TEmbeddedWB* w, const WideString& url) {
    int completes = 0;
    auto previous = w->OnDocumentComplete;
    w->OnDocumentComplete = [&](TObject* s, TObject* d, Variant& u) {
      if (previous) previous(s, d, u);
      if (VarToWideStr(u) == url) ++completes;
    };
    w->Navigate(url);
    EXPECT_TRUE(WaitUntil([&] { return completes > 0; })) << WideToAnsi(url);
    w->OnDocumentComplete = previous;
  }

  std::unique_ptr<TForm> form;
  TEmbeddedWB* wb = nullptr;
  uitest::ScratchDir dir;
};

TEST_F(QtWebHostTest, CancelledNavigationKeepsThePageAndLoadsReportInOrder) {
  const WideString a = Page("a.html", "<html><body><p>first</p></body></html>");
  const WideString b = Page("b.html", "<html><body><p>never</p></body></html>");
  const WideString c = Page("c.html", "<html><body><p>third</p></body></html>");
  Strings log;
  int lastProgress = -1;
  wb->OnBeforeNavigate2 = [&](TObject*, TObject*, Variant& url, Variant&, Variant&, Variant&, Variant&, bool& cancel) {
    const WideString u = VarToWideStr(url);
    log.push_back("before " + WideToAnsi(u.substr(u.rfind(u'/') + 1)));
    cancel = u == b;
  };
  wb->OnStatusTextChange = [&](TObject*, const WideString& text) {
    if (text.empty()) return log.push_back("status cleared");
    if (log.empty() || log.back() != "status") log.push_back("status");
  };
  wb->OnProgressChange = [&](TObject*, Integer p, Integer max) {
    EXPECT_EQ(max, 100);
    EXPECT_GE(p, lastProgress) << "progress never goes back within a load";
    lastProgress = p;
    if (p == 100) log.push_back("progress 100");
  };
  wb->OnDocumentComplete = [&](TObject*, TObject*, Variant& url) {
    const WideString u = VarToWideStr(url);
    log.push_back("complete " + WideToAnsi(u.substr(u.rfind(u'/') + 1)));
    lastProgress = -1;
  };
  Load(wb, a);
  wb->Navigate(b);
  ASSERT_TRUE(wb->WaitWhileBusy(60000)) << "a cancelled navigation ends the wait";
  EXPECT_EQ(wb->GetLocationURL(), a);
  Load(wb, c);
  EXPECT_EQ(log, (Strings{"before a.html", "status", "progress 100", "status cleared", "complete a.html",
                          "before b.html", "before c.html", "status", "progress 100", "status cleared",
                          "complete c.html"}));
}

TEST_F(QtWebHostTest, BackAndForwardChangeTheCommandStates) {
  const WideString a = Page("a.html", "<html><body>a</body></html>");
  const WideString b = Page("b.html", "<html><body>b</body></html>");
  Strings states;
  wb->OnCommandStateChange = [&](TObject*, Integer command, bool enable) {
    states.push_back((command == CSC_NAVIGATEBACK ? "back" : "forward") + std::string(enable ? "+" : "-"));
  };
  Load(wb, a);
  Load(wb, b);
  EXPECT_EQ(states, (Strings{"back+"}));
  states.clear();
  wb->GoBack();
  ASSERT_TRUE(WaitUntil([&] { return states.size() >= 2; }));
  EXPECT_EQ(states, (Strings{"forward+", "back-"}));
  EXPECT_TRUE(WaitUntil([&] { return wb->GetLocationURL() == a; }));
  states.clear();
  wb->GoForward();
  ASSERT_TRUE(WaitUntil([&] { return states.size() >= 2; }));
  EXPECT_EQ(states, (Strings{"forward-", "back+"}));
  EXPECT_EQ(wb->QueryStatusWB(OLECMDID_COPY) & OLECMDF_SUPPORTED, OLECMDF_SUPPORTED);
}

TEST_F(QtWebHostTest, NewWindowsAreCancelledOrOpenInTheControlTheOwnerGivesAndMayClose) {
  const WideString opener = Page("opener.html", "<html><body>opener</body></html>");
  const WideString pop = Page("pop.html", "<html><body>popped</body></html>");
  TEmbeddedWB* other = Make(alBottom);
  other->SetHeight(100);
  Load(wb, opener);
  int asked = 0;
  WideString askedFor;
  bool cancel = true;
  wb->OnNewWindow3 = [&](TObject*, TObject*&, bool&, Cardinal, const WideString&, const WideString& url) {
    ++asked;
    askedFor = url;
  };
  wb->OnNewWindow2 = [&](TObject*, TObject*& disp, bool& c) {
    c = cancel;
    if (!cancel) disp = other;
  };
  QWebEngineView* view = ViewShowing(QStringLiteral("opener.html"));
  ASSERT_NE(view, nullptr);
  view->page()->runJavaScript(QStringLiteral("window.open('pop.html', 'pop')"));
  ASSERT_TRUE(WaitUntil([&] { return asked == 1; }));
  EXPECT_EQ(askedFor, pop);
  cancel = false;
  AnsiString popped;
  other->OnDocumentComplete = [&](TObject*, TObject*, Variant&) { popped = other->GetDocumentSource(); };
  view->page()->runJavaScript(QStringLiteral("window.open('pop.html', 'pop2')"));
  ASSERT_TRUE(WaitUntil([&] { return !popped.empty(); }));
  EXPECT_NE(popped.find("popped"), AnsiString::npos);
  EXPECT_EQ(wb->GetLocationURL(), opener) << "the opener stays";
  EXPECT_EQ(asked, 2);

  // The popped page may close its window: the control is asked, then quits.
  Strings closing;
  other->OnWindowClosing = [&](TObject*, bool child, bool& c) {
    closing.push_back(child ? "closing child" : "closing");
    c = false;
  };
  other->OnQuit = [&](TObject*) { closing.push_back("quit"); };
  QWebEngineView* popView = ViewShowing(QStringLiteral("pop.html"));
  ASSERT_NE(popView, nullptr);
  popView->page()->runJavaScript(QStringLiteral("window.close()"));
  ASSERT_TRUE(WaitUntil([&] { return closing.size() == 2; }));
  EXPECT_EQ(closing, (Strings{"closing", "quit"}));
}

TEST_F(QtWebHostTest, ScriptErrorsAndMessageBoxesReachTheHost) {
  struct Error {
    std::string line, message;
  };
  std::vector<Error> errors;
  wb->OnScriptError = [&](TObject*, const AnsiString& line, const AnsiString&, const AnsiString&,
                          const AnsiString& message, const AnsiString&, TScriptErrorAction& action) {
    errors.push_back({line, message});
    action = eaCancel;  // governs the next error
  };
  Strings messages;
  wb->OnShowMessage = [&](TObject*, HWND, const WideString& text, const WideString&, UINT type, const WideString&,
                          DWORD, LRESULT& answer, HRESULT& result) {
    messages.push_back(WideToAnsi(text) + (type == (MB_OK | MB_ICONWARNING) ? " alert" : " confirm"));
    answer = IDOK;
    result = S_OK;
  };
  WideString title;
  wb->OnTitleChange = [&](TObject*, const WideString& t) { title = t; };
  Load(wb, Page("s.html",
                "<html><head><title>start</title></head><body><script>\n"
                "alert('hello');\n"
                "document.title = confirm('sure?') ? 'yes' : 'no';\n"
                "setTimeout(function() { missingOne(); }, 0);\n"
                "setTimeout(function() { document.title = 'went on'; missingTwo(); }, 50);\n"
                "</script></body></html>"));
  ASSERT_TRUE(WaitUntil([&] { return errors.size() == 2; }));
  EXPECT_EQ(messages, (Strings{"hello alert", "sure? confirm"}));
  EXPECT_NE(errors[0].message.find("missingOne"), std::string::npos) << errors[0].message;
  EXPECT_EQ(errors[0].line, "4");
  EXPECT_NE(errors[1].message.find("missingTwo"), std::string::npos);
  EXPECT_EQ(title, u"went on") << "eaContinue kept the scripts running after the first error";
  EXPECT_EQ(wb->GetScriptErrorAction(), eaCancel);
  QWebEngineView* view = ViewShowing(QStringLiteral("s.html"));
  ASSERT_NE(view, nullptr);
  EXPECT_FALSE(view->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled))
      << "eaCancel stopped the page's scripts";
  Load(wb, Page("t.html", "<html><body>t</body></html>"));
  EXPECT_TRUE(view->page()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled))
      << "the next document runs its scripts again";
}

TEST_F(QtWebHostTest, AuthenticationAndDownloadsGoThroughTheHost) {
  const QByteArray body = "vorlix download body";
  TinyHttpServer server([&](const QByteArray& path, const QByteArray& head) {
    if (path == "/secret") {
      if (head.contains("Authorization: Basic YW5uOnNlY3JldA==")) {  // ann:secret
        return TinyHttpServer::Reply("200 OK", "Content-Type: text/html\r\n", "<html><body>inside</body></html>");
      }
      return TinyHttpServer::Reply("401 Unauthorized", "WWW-Authenticate: Basic realm=\"vorlix\"\r\n", "no");
    }
    if (path == "/data.bin") {
      return TinyHttpServer::Reply("200 OK",
                                   "Content-Type: application/octet-stream\r\n"
                                   "Content-Disposition: attachment; filename=\"data.bin\"\r\n",
                                   body);
    }
    return TinyHttpServer::Reply("404 Not Found", "", "");
  });
  int asked = 0;
  wb->OnAuthenticate = [&](TObject*, HWND& window, WideString& user, WideString& password, HRESULT&) {
    ++asked;
    EXPECT_EQ(window, wb->GetHandle());
    user = u"ann";
    password = u"secret";
  };
  AnsiString source;
  wb->OnDocumentComplete = [&](TObject*, TObject*, Variant&) { source = wb->GetDocumentSource(); };
  wb->Navigate(server.Url("/secret"));
  ASSERT_TRUE(WaitUntil([&] { return !source.empty(); }));
  EXPECT_NE(source.find("inside"), AnsiString::npos) << source;
  EXPECT_EQ(asked, 1);

  // The browser's event, then the host's download manager (E_NOTIMPL: the browser's own),
  // then the save dialog chooses the file.
  auto owned = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService* dialogs = owned.get();
  InstallDialogService(std::move(owned));
  const AnsiString saved = dir / "saved.bin";
  dialogs->AnswerFiles({saved});
  wb->SetSilent(false);
  Strings steps;
  wb->TEWB::OnFileDownload = [&](TObject*, bool&) { steps.push_back("browser"); };
  wb->OnFileDownload = [&](TObject*, const WideString& url, const WideString& name, const WideString&, HRESULT&) {
    steps.push_back("host " + WideToAnsi(url.substr(url.rfind(u'/'))) + " " + WideToAnsi(name));
  };
  wb->Navigate(server.Url("/data.bin"));
  ASSERT_TRUE(WaitUntil([&] {
    std::ifstream in(saved, std::ios::binary);
    std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return got == body.toStdString();
  })) << "the download reaches the chosen file";
  EXPECT_EQ(steps, (Strings{"browser", "host /data.bin data.bin"}));
  ASSERT_EQ(dialogs->Requests().size(), 1u);
  EXPECT_EQ(dialogs->Requests()[0].File.FileName, "data.bin");
}

TEST_F(QtWebHostTest, ZoomTextSizeAndTheHostSheetReachThePage) {
  wb->SetHostCSS("p{color:rgb(1,2,3)}");
  Load(wb, Page("z.html", "<html><body><p id=p>text</p></body></html>"));
  QWebEngineView* view = ViewShowing(QStringLiteral("z.html"));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(WaitUntil([&] {
    return RunScript(view, QStringLiteral("getComputedStyle(document.getElementById('p')).color")).toString() ==
           QStringLiteral("rgb(1, 2, 3)");
  })) << "the host's sheet styles the document";
  std::vector<LongWord> reported;
  wb->OnZoomPercentChange = [&](TObject*, LongWord z, HRESULT&) { reported.push_back(z); };
  wb->SetZoomPercent(150);
  EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.5);
  wb->SetZoomPercent(1000);  // beyond the engine's range: shown at its maximum, kept as asked
  EXPECT_DOUBLE_EQ(view->zoomFactor(), 5.0);
  EXPECT_EQ(wb->GetZoomPercent(), 1000);
  EXPECT_EQ(reported, (std::vector<LongWord>{150, 500}));
  wb->SetZoomPercent(100);

  const QString fontSize = QStringLiteral("getComputedStyle(document.getElementById('p')).fontSize");
  EXPECT_EQ(RunScript(view, fontSize).toString(), QStringLiteral("16px"));
  wb->SetTextSize(4);
  EXPECT_TRUE(WaitUntil([&] { return RunScript(view, fontSize).toString() == QStringLiteral("24px"); }));
  EXPECT_EQ(wb->GetTextSize(), 4);
  wb->SetTextSize(0);
  EXPECT_TRUE(WaitUntil([&] { return RunScript(view, fontSize).toString() == QStringLiteral("12px"); }));
}

// The page's view widget that takes the mouse.
QWidget* PageInput(QWebEngineView* view) { return view != nullptr ? view->focusProxy() : nullptr; }

TEST_F(QtWebHostTest, TheContextMenuShowsFilteredByTheHost) {
  Load(wb, Page("m1.html", "<html><body>first</body></html>"));
  Load(wb, Page("m2.html", "<html><body style='height:100%'>second</body></html>"));
  wb->SetDisabledPopupMenuItems(OptionBit(rcsBack) | OptionBit(rcsRefresh));
  Strings items;
  int filtered = 0;
  wb->OnFilterPopupMenu = [&](TObject*, Integer id, TPopupMenu* menu, TObject*) {
    ++filtered;
    EXPECT_EQ(id, rcmDefault);
    menu->OnPopup = [&, menu](TObject*) {
      for (Integer i = 0; i < menu->GetItems()->Count(); ++i) items.push_back(menu->GetItems()->Items(i)->GetCaption());
      // Close the menu once its loop runs.
      SetTimer(nullptr, 0, 10, [menu](HWND, UINT, UINT_PTR id, DWORD) {
        KillTimer(nullptr, id);
        menu->CloseMenu();
      });
    };
  };
  QWidget* input = PageInput(ViewShowing(QStringLiteral("m2.html")));
  ASSERT_NE(input, nullptr);
  const QPointF at(30, 30);
  QMouseEvent press(QEvent::MouseButtonPress, at, input->mapToGlobal(at), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, input->mapToGlobal(at), Qt::RightButton, Qt::NoButton, Qt::NoModifier);
  QCoreApplication::sendEvent(input, &press);
  QCoreApplication::sendEvent(input, &release);
  ASSERT_TRUE(WaitUntil([&] { return filtered == 1 && !items.empty(); }));
  std::string all;
  for (const std::string& s : items) all += s + "|";
  EXPECT_EQ(all.find("Back|"), std::string::npos) << all;
  EXPECT_EQ(all.find("Reload|"), std::string::npos) << all;
  EXPECT_NE(all.find("Forward|"), std::string::npos) << all;
}

}  // namespace

namespace {

// The control's user agent by its mode, as the server sees it: the internal mode's agent,
// the engine's own in the others.
TEST_F(QtWebHostTest, Navigate2PostsItsDataWithItsHeaders) {
  TinyHttpServer server([](const QByteArray&, const QByteArray&) {
    return TinyHttpServer::Reply("200 OK", "Content-Type: text/html\r\n", "<html><body>ok</body></html>");
  });
  Variant url(server.Url("/form")), flags, frame, post("a=1"), headers("X-Vorlix: probe\r\n");
  wb->Navigate2(url, flags, frame, post, headers);
  WaitUntil([&] { return !server.heads.empty(); });
  ASSERT_FALSE(server.heads.empty());
  const QByteArray head = server.heads.front();
  EXPECT_TRUE(head.startsWith("POST /form ")) << head.toStdString();
  EXPECT_TRUE(head.contains("X-Vorlix: probe")) << head.toStdString();
  EXPECT_TRUE(head.toLower().contains("content-length: 3")) << head.toStdString();
}

TEST_F(QtWebHostTest, TheServerSeesTheControlsUserAgentByMode) {
  TinyHttpServer server([](const QByteArray&, const QByteArray&) {
    return TinyHttpServer::Reply("200 OK", "Content-Type: text/html\r\n", "<html><body>ok</body></html>");
  });
  const auto agentOf = [&](const QByteArray& path) {
    QByteArray agent = "(not requested)";
    for (const QByteArray& head : server.heads) {
      if (!head.startsWith("GET " + path + " ")) continue;
      for (const QByteArray& line : head.split('\n')) {
        if (line.toLower().startsWith("user-agent:")) agent = line.mid(11).trimmed();
      }
    }
    return agent;
  };
  wb->SetUserAgent("VorlixAgent/1.0");
  Load(wb, server.Url("/default"));
  const QByteArray own = agentOf("/default");
  EXPECT_NE(own, "VorlixAgent/1.0");
  wb->SetUserAgentMode(uaInternal);
  Load(wb, server.Url("/internal"));
  EXPECT_EQ(agentOf("/internal"), "VorlixAgent/1.0");
  wb->SetUserAgentMode(uaRegistry);
  Load(wb, server.Url("/registry"));
  EXPECT_EQ(agentOf("/registry"), own);
  wb->SetUserAgentMode(uaDefault);
}

// Two real pages, each in its control: with the module's wheel fix, a turn of the wheel over
// the page of the control that does not hold the focus moves the focus into that page (its
// window, its form's active control) and is spent there.
TEST_F(QtWebHostTest, TheWheelOverAnotherControlsPageMovesTheFocusThere) {
  TEmbeddedWB* right = Make(alRight);
  right->SetWidth(200);
  Load(wb, Page("left.html", "<body style='height:3000px'>left</body>"));
  Load(right, Page("right.html", "<body style='height:3000px'>right</body>"));
  InitializeWebViewModule();
  wb->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(GetFocus(), wb->PageWindow());
  QWebEngineView* view = ViewShowing("right.html");
  ASSERT_NE(view, nullptr);
  QWidget* input = view->focusProxy();
  ASSERT_NE(input, nullptr);
  const QPointF at(50, 50);
  QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(input, &wheel);
  EXPECT_TRUE(wheel.isAccepted()) << "the turn that moved the focus is spent";
  EXPECT_EQ(GetFocus(), right->PageWindow());
  EXPECT_EQ(form->GetActiveControl(), right);
  EXPECT_TRUE(right->Focused());
  FinalizeWebViewModule();
}

// Tab on the page's last element goes on to the form's next control, not back to the page's
// first element.
TEST_F(QtWebHostTest, TabOnThePagesLastElementReachesTheNextControl) {
  auto* after = new TButton(form.get());  // owned by the form
  after->SetParent(form.get());
  after->SetAlign(alBottom);
  after->SetTabOrder(1);
  wb->SetTabOrder(0);
  Load(wb, Page("tab.html", "<body><input id='only'></body>"));
  wb->SetFocus();
  Application->ProcessMessages();
  QWebEngineView* view = ViewShowing("tab.html");
  ASSERT_NE(view, nullptr);
  RunScript(view, QStringLiteral("document.getElementById('only').focus()"));
  QWidget* input = view->focusProxy();
  ASSERT_NE(input, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return GetFocus() == wb->PageWindow(); }, 10000));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
  QCoreApplication::sendEvent(input, &press);
  QCoreApplication::sendEvent(input, &release);
  EXPECT_TRUE(WaitUntil([&] { return GetFocus() == after->GetHandle(); }, 10000)) << "the focus stayed in the page";
  EXPECT_EQ(form->GetActiveControl(), after);
}

// The page is one stop of the form's tab order, both ways round, with the keys where the
// focus is: Tab and Shift+Tab, typed into whichever native window has the focus (ours or
// the page's), enter the page at its first or last element and leave it for the form's
// next or previous control, after which the page neither takes the keys nor shows a focused
// element.
TEST_F(QtWebHostTest, TabRunsThroughThePageOnceBothWaysWithTheKeysWhereTheFocusIs) {
  auto button = [&](int order) {
    auto* b = new TButton(form.get());  // owned by the form
    b->SetParent(form.get());
    b->SetAlign(alBottom);
    b->SetTabOrder(order);
    return b;
  };
  TButton* before = button(0);
  wb->SetTabOrder(1);
  TButton* after = button(2);
  Load(wb, Page("links.html", "<body><a id='first' href='#a'>1</a> <a id='last' href='#b'>2</a></body>"));
  QWebEngineView* view = ViewShowing("links.html");
  ASSERT_NE(view, nullptr);
  before->SetFocus();
  ASSERT_TRUE(WaitUntil([&] { return QGuiApplication::focusWindow() != nullptr; }, 10000));
  auto press = [&](bool back) {
    QWindow* target = QGuiApplication::focusWindow();
    ASSERT_NE(target, nullptr);
    const Qt::Key key = back ? Qt::Key_Backtab : Qt::Key_Tab;
    const Qt::KeyboardModifiers mods = back ? Qt::ShiftModifier : Qt::NoModifier;
    QKeyEvent down(QEvent::KeyPress, key, mods, QStringLiteral("\t"));
    QKeyEvent up(QEvent::KeyRelease, key, mods, QStringLiteral("\t"));
    QCoreApplication::sendEvent(target, &down);
    QCoreApplication::sendEvent(target, &up);
  };
  auto active = [&] { return RunScript(view, QStringLiteral("document.activeElement.id")).toString(); };
  auto at = [&](const char* where) {
    if (std::string(where) == "before") return GetFocus() == before->GetHandle();
    if (std::string(where) == "after") return GetFocus() == after->GetHandle();
    return wb->Focused() && active() == QLatin1String(where);
  };
  const struct {
    bool back;
    const char* where;
  } steps[] = {{false, "first"}, {false, "last"}, {false, "after"}, {true, "last"},
               {true, "first"},  {true, "before"}, {false, "first"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.where);
    press(step.back);
    EXPECT_TRUE(WaitUntil([&] { return at(step.where); }, 10000));
    if (!wb->Focused()) {
      // The page let go: its window has no focus and no element of it is focused.
      EXPECT_NE(QGuiApplication::focusWindow(), view->windowHandle());
      EXPECT_TRUE(WaitUntil([&] { return active().isEmpty(); }, 10000)) << active().toStdString();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return LeaveWithBrowserEngine(RUN_ALL_TESTS());
}
