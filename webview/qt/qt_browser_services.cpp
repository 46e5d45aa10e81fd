#include "webview/qt/qt_browser_services.h"

#include <QApplication>
#include <QAuthenticator>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QPointer>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWheelEvent>
#include <QtWebEngineCore/qtwebenginecoreglobal.h>
#include <memory>

#include "platform/ui/window/hooks.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"
#include "platform/rtl/codepage.h"
#include "webview/ewb_services.h"

namespace {

constexpr const char* kAdoptedProperty = "vorlixAdopted";
// How long a proxy change may wait for the engine to take it in.
constexpr int kPrimeTimeoutMs = 10000;
// A request that never leaves the machine (the discard port of the local host, refused at
// once, and always direct): it makes the engine look at the application proxy again.
constexpr const char* kPrimeUrl = "http://127.0.0.1:9/";

// Our 8-bit text is in the process's code page, not the locale's.
QString FromAnsi(const AnsiString& s) {
  const WideString w = AnsiToWide(s);
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

class QtBrowserServices;
QtBrowserServices* g_services = nullptr;  // the installed services (owned by the services slot)

class QtBrowserServices final : public QObject, public BrowserServices {
 public:
  QtBrowserServices() {
    // Views made later are found when they are first shown.
    qApp->installEventFilter(this);
  }
  ~QtBrowserServices() override {
    if (qApp != nullptr) qApp->removeEventFilter(this);
    if (g_services == this) g_services = nullptr;
  }

  bool SetProxy(const ProxyServer& p) override {
    if (p.Host.empty() || p.Port <= 0 || p.Port > 65535) return false;
    // The engine follows the application proxy only while the system's settings are not
    // asked for.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QNetworkProxy proxy(QNetworkProxy::HttpProxy, FromAnsi(p.Host), static_cast<quint16>(p.Port),
                        FromAnsi(p.UserName), FromAnsi(p.Password));
    QNetworkProxy::setApplicationProxy(proxy);
    proxy_ = p;
    Prime();
    return true;
  }
  bool RemoveProxy() override {
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    proxy_ = ProxyServer{};
    Prime();
    return true;
  }
  void SetPagesMuted(bool muted) override {
    muted_ = muted;
    for (QWidget* w : QApplication::allWidgets()) {
      if (auto* view = qobject_cast<QWebEngineView*>(w)) Adopt(view->page());
    }
    for (const QPointer<QWebEnginePage>& page : pages_) {
      if (page) page->setAudioMuted(muted);
    }
  }
  bool GetPagesMuted() const override { return muted_; }
  AnsiString EngineVersion() const override { return qWebEngineChromiumVersion(); }

  // The engine reads the application proxy again only when a request asks it to, and the
  // new setting arrives after that request has gone by the old one. One throw-away
  // request, waited for, makes the next page load go by the new setting (for pages of
  // the default profile, which the controls use).
  void Prime() {
    if (primer_ == nullptr) primer_ = new QWebEnginePage(qApp);  // freed with the application
    QEventLoop loop;
    QTimer::singleShot(kPrimeTimeoutMs, &loop, &QEventLoop::quit);
    const auto done = QObject::connect(primer_, &QWebEnginePage::loadFinished, &loop, &QEventLoop::quit);
    primer_->load(QUrl(QString::fromLatin1(kPrimeUrl)));
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    QObject::disconnect(done);
  }

  void Adopt(QWebEnginePage* page) {
    if (page == nullptr) return;
    page->setAudioMuted(muted_);
    if (page->property(kAdoptedProperty).toBool()) return;
    page->setProperty(kAdoptedProperty, true);
    pages_.push_back(page);
    QObject::connect(page, &QWebEnginePage::proxyAuthenticationRequired, this,
                     [this](const QUrl&, QAuthenticator* auth, const QString&) {
                       if (proxy_.UserName.empty()) return;  // no credentials: the request fails
                       auth->setUser(FromAnsi(proxy_.UserName));
                       auth->setPassword(FromAnsi(proxy_.Password));
                     });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::Show || e->type() == QEvent::Polish) {
      if (auto* view = qobject_cast<QWebEngineView*>(watched)) Adopt(view->page());
    }
    return false;
  }

 private:
  ProxyServer proxy_;                           // the proxy set, with its credentials
  bool muted_ = false;                          // pages are silenced
  std::vector<QPointer<QWebEnginePage>> pages_; // adopted pages (gone ones read null)
  QPointer<QWebEnginePage> primer_;             // loads the request that takes a proxy change in
};

// Hands each wheel turn over a view to the mouse hooks before the page sees it.
class WheelRouter final : public QObject {
 public:
  WheelRouter(QWidget* view, HWND window) : QObject(view), view_(view), window_(window) {
    view->installEventFilter(this);
    Watch();
  }
  void SetWindow(HWND window) { window_ = window; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_) {
      Watch();  // the view makes its input widget lazily
      if (e->type() != QEvent::Wheel) return false;
    }
    if (e->type() != QEvent::Wheel || !IsWindow(window_)) return false;
    auto* wheel = static_cast<QWheelEvent*>(e);
    const QPointF at = wheel->position();
    auto* widget = qobject_cast<QWidget*>(watched);
    const QPoint inView = widget != nullptr && widget != view_ ? widget->mapTo(view_, at.toPoint()) : at.toPoint();
    POINT screen{inView.x(), inView.y()};
    ClientToScreen(window_, &screen);
    MSG msg;
    msg.hwnd = GetFocus();
    msg.message = WM_MOUSEWHEEL;
    msg.wParam = MAKEWPARAM(0, static_cast<WORD>(static_cast<short>(wheel->angleDelta().y())));
    msg.lParam = MAKELPARAM(static_cast<WORD>(screen.x), static_cast<WORD>(screen.y));
    msg.pt = screen;
    if (!RunMouseHooks(msg, true)) return false;
    e->accept();
    return true;  // a hook spent this turn
  }

 private:
  void Watch() {
    QWidget* proxy = view_ != nullptr ? view_->focusProxy() : nullptr;
    if (proxy == nullptr || proxy == proxy_) return;
    proxy_ = proxy;
    proxy_->installEventFilter(this);
  }

  QPointer<QWidget> view_;
  QPointer<QWidget> proxy_;  // the view's input widget, where wheel events arrive
  HWND window_;
};

}  // namespace

void InstallQtBrowserServices() {
  auto services = std::make_unique<QtBrowserServices>();
  g_services = services.get();
  InstallBrowserServices(std::move(services));
}

void AdoptQtPage(QWebEnginePage* page) {
  if (g_services != nullptr) g_services->Adopt(page);
}

void RouteQtWheel(QWidget* view, HWND window) {
  if (view == nullptr) return;
  // One router per view; routing again (the view attached to another window) moves it.
  for (QObject* child : view->children()) {
    if (auto* router = dynamic_cast<WheelRouter*>(child)) {
      router->SetWindow(window);
      return;
    }
  }
  new WheelRouter(view, window);  // owned by view
}
