// The browser services on the real engine, with servers of the test on 127.0.0.1: the
// user agent a server sees follows the control's mode; a proxy set carries the next
// page's request and, removed, no longer does; a proxy's challenge is answered with the
// credentials set; pages are muted and unmuted; the wheel over a real page moves the
// focus into it through the window layer's mouse hook.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWheelEvent>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/qt_native_child.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/window/hooks.h"
#include "platform/ui/window/input.h"
#include "webview/ewb_settings.h"
#include "webview/qt/qt_browser_engine.h"
#include "webview/qt/qt_browser_services.h"

namespace {

constexpr int kLoadTimeoutMs = 60000;  // generous: the engine starts slowly on a busy machine

// A one-request-per-connection HTTP server: records each request's head and answers it
// with what answer gives.
class TestServer {
 public:
  using Answer = std::function<QByteArray(const QByteArray& head)>;
  explicit TestServer(Answer answer) : answer_(std::move(answer)) {
    server_.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server_, &QTcpServer::newConnection, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          QByteArray& buffer = buffers_[socket];
          buffer += socket->readAll();
          const qsizetype end = buffer.indexOf("\r\n\r\n");
          if (end < 0) return;
          const QByteArray head = buffer.left(end);
          buffer.remove(0, end + 4);
          heads.push_back(head);
          socket->write(answer_(head));
          socket->flush();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
          buffers_.erase(socket);
          socket->deleteLater();
        });
      }
    });
  }
  int Port() const { return server_.serverPort(); }
  // The value of header name in head, or "".
  static QByteArray Header(const QByteArray& head, const QByteArray& name) {
    for (const QByteArray& line : head.split('\n')) {
      if (line.toLower().startsWith(name.toLower() + ":")) return line.mid(name.size() + 1).trimmed();
    }
    return {};
  }
  static QByteArray Page(const QByteArray& body, const QByteArray& status = "200 OK", const QByteArray& extra = "") {
    return "HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: keep-alive\r\n" + extra + "\r\n" + body;
  }

  std::vector<QByteArray> heads;

 private:
  Answer answer_;
  std::map<QTcpSocket*, QByteArray> buffers_;
  QTcpServer server_;  // last: its sockets go first, and their last signals still find the rest
};

// Loads url in page and waits for the end of the load; true when it succeeded.
bool Load(QWebEnginePage& page, const QString& url) {
  QEventLoop loop;
  bool ok = false, done = false;
  auto c = QObject::connect(&page, &QWebEnginePage::loadFinished, &loop, [&](bool success) {
    ok = success;
    done = true;
    loop.quit();
  });
  QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);
  page.load(QUrl(url));
  if (!done) loop.exec();
  QObject::disconnect(c);
  return done && ok;
}

QString PageText(QWebEnginePage& page) {
  QEventLoop loop;
  QString text;
  QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);
  page.toPlainText([&](const QString& t) {
    text = t;
    loop.quit();
  });
  loop.exec();
  return text;
}

class QtBrowserServicesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallQtBrowserEngine();
    InstallQtBackend();
    InstallQtBrowserServices();
  }
  void TearDown() override { RemoveProxyServer(); }
};

TEST_F(QtBrowserServicesTest, ServerSeesTheAgentOfTheControlsMode) {
  TestServer server([](const QByteArray&) { return TestServer::Page("<html><body>ok</body></html>"); });
  QWebEngineProfile profile;  // its own agent, so other pages keep theirs
  QWebEnginePage page(&profile);
  const QString own = profile.httpUserAgent();
  TUserAgentSetting setting;
  // What the control does with the answer: the engine presents it, "" meaning its own.
  auto apply = [&](int mode, const AnsiString& agent) {
    if (const std::optional<WideString> told = setting.Change(mode, agent))
      profile.setHttpUserAgent(told->empty() ? own : QString::fromStdU16String(*told));
  };
  const QString url = QString("http://127.0.0.1:%1/").arg(server.Port());
  struct Step {
    int mode;
    const char* agent;
    bool ownExpected;
  };
  const Step steps[] = {{kUserAgentInternal, "VorlixAgent/1.0", false}, {kUserAgentDefault, "VorlixAgent/1.0", true},
                        {kUserAgentRegistry, "VorlixAgent/2.0", true}, {kUserAgentInternal, "VorlixAgent/3.0", false}};
  int step = 0;
  for (const Step& s : steps) {
    apply(s.mode, s.agent);
    const QByteArray path = "/step" + QByteArray::number(++step);
    ASSERT_TRUE(Load(page, url + path.mid(1))) << s.agent;
    // The page's own request (not a late one of the page before, such as its icon).
    QByteArray seen = "(not requested)";
    for (const QByteArray& head : server.heads) {
      if (head.startsWith("GET " + path + " ")) seen = TestServer::Header(head, "User-Agent");
    }
    if (s.ownExpected) {
      EXPECT_EQ(seen, own.toLatin1()) << s.mode;
    } else {
      EXPECT_EQ(seen, QByteArray(s.agent)) << s.mode;
    }
  }
}

TEST_F(QtBrowserServicesTest, ProxyCarriesTheNextLoadAndNotAfterItsRemoval) {
  TestServer proxy([](const QByteArray&) { return TestServer::Page("<html><body>via proxy</body></html>"); });
  QWebEnginePage page;
  ASSERT_TRUE(SetProxyServer("agent", ("127.0.0.1:" + std::to_string(proxy.Port())).c_str(), "<local>"));
  ASSERT_TRUE(Load(page, "http://vorlix.test/first"));
  ASSERT_FALSE(proxy.heads.empty());
  EXPECT_TRUE(proxy.heads.front().startsWith("GET http://vorlix.test/first ")) << proxy.heads.front().constData();
  EXPECT_EQ(PageText(page), "via proxy");
  ASSERT_TRUE(RemoveProxyServer());
  // The name exists nowhere but at the proxy: directly, the load fails. (The first page's
  // own late requests, such as its icon, may still reach the proxy.)
  EXPECT_FALSE(Load(page, "http://vorlix.test/second"));
  for (const QByteArray& head : proxy.heads) EXPECT_FALSE(head.contains("/second")) << head.constData();
}

TEST_F(QtBrowserServicesTest, ProxyChallengeIsAnsweredWithTheCredentialsSet) {
  const QByteArray expected = "Basic " + QByteArray("user:secret").toBase64();
  TestServer proxy([&](const QByteArray& head) {
    if (TestServer::Header(head, "Proxy-Authorization") == expected)
      return TestServer::Page("<html><body>let in</body></html>");
    return TestServer::Page("", "407 Proxy Authentication Required", "Proxy-Authenticate: Basic realm=\"vorlix\"\r\n");
  });
  QWebEnginePage page;
  AdoptQtPage(&page);
  ASSERT_TRUE(SetProxyServerWithLogin("agent", "127.0.0.1", "user", proxy.Port(), "secret"));
  ASSERT_TRUE(Load(page, "http://vorlix.test/locked"));
  EXPECT_EQ(PageText(page), "let in");
  ASSERT_GE(proxy.heads.size(), 2u) << "challenged, then answered";
}

// Disabling navigation sounds takes no page's audio away, from the pages there or those made
// later; a page the program silenced itself stays silent when the sounds come back.
TEST_F(QtBrowserServicesTest, NavigationSoundsLeaveThePagesTheirAudio) {
  EXPECT_GT(GetIEMajorVersion(), 7) << GetIEVersionString();
  QWebEngineView before;
  before.resize(100, 100);
  before.show();
  SetNavigationSounds(true);
  EXPECT_FALSE(before.page()->isAudioMuted());
  QWebEngineView after;
  after.resize(100, 100);
  after.show();
  EXPECT_FALSE(after.page()->isAudioMuted()) << "a view shown later";
  QWebEnginePage adopted;
  AdoptQtPage(&adopted);
  EXPECT_FALSE(adopted.isAudioMuted());
  adopted.setAudioMuted(true);
  SetNavigationSounds(false);
  EXPECT_TRUE(adopted.isAudioMuted());
}

// Two real pages on one form, each over a browser's window chain: the wheel over a page
// moves the focus into it and is spent; the next turn goes to the page.
TEST_F(QtBrowserServicesTest, WheelOverARealPageMovesTheFocusIntoIt) {
  TForm form(nullptr);
  form.SetBounds(40, 40, 520, 260);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(0, 0, 100, 20);
  struct Browser {
    TWinControl* control = nullptr;
    HWND page = nullptr;
    std::unique_ptr<QWebEngineView> view;
  };
  Browser browsers[2];
  form.Show();
  for (int i = 0; i < 2; ++i) {
    Browser& b = browsers[i];
    b.control = new TWinControl(&form);
    b.control->SetParent(&form);
    b.control->SetBounds(10 + 250 * i, 30, 240, 200);
    b.page = CreateBrowserWindows(b.control->GetHandle());
    b.view = std::make_unique<QWebEngineView>();
    EmbedNativeWidget(b.page, b.view.get());
    RouteQtWheel(b.view.get(), b.control->GetHandle());
    RouteQtWheel(b.view.get(), b.page);  // moved, not doubled: one answer per turn below
    ASSERT_TRUE(Load(*b.view->page(), "data:text/html,<body style='height:3000px'>page</body>"));
  }
  Application->ProcessMessages();
  edit->SetFocus();
  TEwbControl control(nullptr);
  control.Activate();
  // A hook newer than the control's runs first and learns what the control's answers.
  std::vector<LRESULT> answers;
  HHOOK spy = nullptr;
  spy = SetWindowsHookEx(
      WH_MOUSE,
      [&](int code, WPARAM w, LPARAM l) {
        const LRESULT r = CallNextHookEx(spy, code, w, l);
        if (w == WM_MOUSEWHEEL) answers.push_back(r);
        return r;
      },
      nullptr, 0);
  auto turn = [&](Browser& b) {
    QWidget* input = b.view->focusProxy();
    ASSERT_NE(input, nullptr);
    const QPointF at(50, 50);
    QWheelEvent wheel(at, input->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(input, &wheel);
  };
  turn(browsers[0]);
  EXPECT_EQ(GetFocus(), browsers[0].page);
  turn(browsers[0]);
  EXPECT_EQ(GetFocus(), browsers[0].page);
  turn(browsers[1]);
  EXPECT_EQ(GetFocus(), browsers[1].page);
  // Spent (non-zero), passed on to the page, spent again over the other page.
  EXPECT_EQ(answers, (std::vector<LRESULT>{2, 0, 2}));
  UnhookWindowsHookEx(spy);
  for (Browser& b : browsers) ReleaseNativeWidget(b.page);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return LeaveWithBrowserEngine(RUN_ALL_TESTS());
}
