#include "webview/qt/qt_browser_engine.h"

#include <unistd.h>

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdlib>
#include <memory>

#include "platform/qt/qt_native_child.h"
#include "platform/qt/qt_windows.h"
#include "platform/ui/window/input.h"
#include "webview/browser_engine.h"

namespace {

QString ToQString(const WideString& s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
WideString ToWide(const QString& s) { return WideString(reinterpret_cast<const char16_t*>(s.utf16()), static_cast<size_t>(s.size())); }

UINT ModifiersOf(Qt::KeyboardModifiers m) {
  UINT r = 0;
  if (m & Qt::ShiftModifier) r |= MOD_SHIFT_KEY;
  if (m & Qt::ControlModifier) r |= MOD_CONTROL_KEY;
  if (m & Qt::AltModifier) r |= MOD_ALT_KEY;
  return r;
}

// The root element's content, or null for a document that is not HTML.
constexpr const char* kRootInnerHtml =
    "(function(){var d=document;"
    "if(!d||!d.documentElement||!/html/i.test(d.contentType))return null;"
    "return d.documentElement.innerHTML;})()";

// Qt WebEngine's zoom factors, in per cent.
constexpr Integer kZoomMin = 25, kZoomMax = 500;

class QtBrowserEngine;

// The page: asks the control before a navigation, and keeps quiet when silent.
class Page final : public QWebEnginePage {
 public:
  Page(QtBrowserEngine* engine, QObject* parent) : QWebEnginePage(parent), engine_(engine) {}
  bool silent = false;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& origin, const QString& msg) override {
    if (!silent) QWebEnginePage::javaScriptAlert(origin, msg);
  }
  bool javaScriptConfirm(const QUrl& origin, const QString& msg) override {
    return !silent && QWebEnginePage::javaScriptConfirm(origin, msg);
  }
  bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) override {
    return !silent && QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
  }

 private:
  QtBrowserEngine* engine_;
};

// The view: context menus by the control's decision.
class View final : public QWebEngineView {
 public:
  explicit View(QtBrowserEngine* engine) : engine_(engine) {}

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;

 private:
  QtBrowserEngine* engine_;
};

class QtBrowserEngine final : public QObject, public BrowserEngine {
 public:
  QtBrowserEngine() : view_(new View(this)) {
    view_->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    page_ = new Page(this, view_.get());
    view_->setPage(page_);
    defaultAgent_ = page_->profile()->httpUserAgent();
    QObject::connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) { Loading(info); });
    QObject::connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& t) {
      if (events_ != nullptr && events_->TitleChange) events_->TitleChange(ToWide(t));
    });
    QObject::connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& t) {
      if (events_ != nullptr && events_->StatusTextChange) events_->StatusTextChange(ToWide(t));
    });
    QObject::connect(page_, &QWebEnginePage::loadProgress, this, [this](int p) {
      if (events_ != nullptr && events_->ProgressChange) events_->ProgressChange(p, 100);
    });
    view_->installEventFilter(this);
  }
  ~QtBrowserEngine() override {
    if (window_ != nullptr) ReleaseNativeWidget(window_);
  }

  void SetEvents(BrowserEngineEvents* events) override { events_ = events; }
  void Attach(HWND window) override {
    if (window_ != nullptr) ReleaseNativeWidget(window_);
    window_ = window;
    if (window != nullptr) EmbedNativeWidget(window, view_.get());
  }
  void Navigate(const WideString& url) override {
    state_ = READYSTATE_LOADING;
    page_->setUrl(QUrl::fromUserInput(ToQString(url)));
  }
  void LoadHtml(const WideString& html, const WideString& baseUrl) override {
    state_ = READYSTATE_LOADING;
    page_->setContent(ToQString(html).toUtf8(), "text/html;charset=UTF-8", QUrl(ToQString(baseUrl)));
  }
  void Stop() override { page_->triggerAction(QWebEnginePage::Stop); }
  void Refresh() override { page_->triggerAction(QWebEnginePage::Reload); }
  bool GoBack() override {
    if (!page_->history()->canGoBack()) return false;
    page_->triggerAction(QWebEnginePage::Back);
    return true;
  }
  bool GoForward() override {
    if (!page_->history()->canGoForward()) return false;
    page_->triggerAction(QWebEnginePage::Forward);
    return true;
  }
  Integer GetReadyState() const override { return state_; }
  bool HasDocument() const override { return state_ != READYSTATE_UNINITIALIZED; }
  WideString GetLocationUrl() const override { return ToWide(page_->url().toString()); }
  WideString GetLocationName() const override { return ToWide(page_->title()); }
  bool RunCommand(Integer) override { return false; }
  bool IsCommandEnabled(Integer) const override { return false; }
  std::vector<BrowserMenuItem> GetMenuItems() const override { return {}; }
  void SetTextSize(Integer size) override { textSize_ = size; }
  Integer GetTextSize() const override { return textSize_; }

  std::optional<WideString> GetRootInnerHtml(Cardinal timeoutMs) override {
    if (completedHtml_) return *completedHtml_;
    if (state_ == READYSTATE_UNINITIALIZED) return std::nullopt;
    // The page lives in another process and answers later: wait for it in a local loop.
    struct Answer {
      bool arrived = false;
      bool html = false;  // the document is HTML
      WideString text;
    };
    auto answer = std::make_shared<Answer>();
    QEventLoop loop;
    QPointer<QEventLoop> guard(&loop);
    page_->runJavaScript(QString::fromLatin1(kRootInnerHtml), [answer, guard](const QVariant& v) {
      answer->arrived = true;
      answer->html = v.isValid() && !v.isNull();
      if (answer->html) answer->text = ToWide(v.toString());
      if (guard) guard->quit();
    });
    QTimer::singleShot(static_cast<int>(timeoutMs), &loop, &QEventLoop::quit);
    if (!answer->arrived) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!answer->html) return std::nullopt;
    return answer->text;
  }

  void GetZoomRange(Integer& lo, Integer& hi) const override {
    lo = kZoomMin;
    hi = kZoomMax;
  }
  void SetZoom(Integer percent) override { view_->setZoomFactor(percent / 100.0); }
  Integer GetZoom() const override { return static_cast<Integer>(view_->zoomFactor() * 100.0 + 0.5); }
  void SetImagesEnabled(bool on) override { page_->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, on); }
  void SetScriptsEnabled(bool on) override { page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on); }
  void SetUserAgent(const WideString& agent) override {
    page_->profile()->setHttpUserAgent(agent.empty() ? defaultAgent_ : ToQString(agent));
  }
  void SetSilent(bool silent) override { page_->silent = silent; }
  void SetScrollBarsEnabled(bool on) override { page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, on); }
  void SetDropsAccepted(bool on) override { view_->setAcceptDrops(on); }
  void Focus() override { view_->setFocus(Qt::OtherFocusReason); }

  bool BeforeNavigate(const QUrl& url) {
    return events_ != nullptr && events_->BeforeNavigate && events_->BeforeNavigate(ToWide(url.toString()), true);
  }
  // True when the page shows its own menu.
  bool ContextMenu(const QContextMenuEvent* e) {
    if (events_ == nullptr || !events_->ContextMenu) return true;
    Integer kind = bmkDefault;
    if (const QWebEngineContextMenuRequest* r = view_->lastContextMenuRequest()) {
      if (r->mediaType() == QWebEngineContextMenuRequest::MediaTypeImage) kind = bmkImage;
      else if (r->isContentEditable()) kind = bmkControl;
      else if (!r->selectedText().isEmpty()) kind = bmkSelText;
      else if (r->linkUrl().isValid()) kind = bmkAnchor;
    }
    return events_->ContextMenu(kind, POINT{e->globalPos().x(), e->globalPos().y()});
  }

 protected:
  // The page's keys and focus arrive at the view's focus proxy, made by the view lazily.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_.get()) WatchProxy();
    if (watched != proxy_ || events_ == nullptr) return false;
    if (e->type() == QEvent::KeyPress) {
      auto* k = static_cast<QKeyEvent*>(e);
      const UINT vk = VirtualKeyOfQtKey(k->key(), (k->modifiers() & Qt::KeypadModifier) != 0);
      if (vk != 0 && events_->KeyDown && events_->KeyDown(vk, ModifiersOf(k->modifiers()))) {
        e->accept();
        return true;
      }
    } else if (e->type() == QEvent::FocusIn && events_->FocusIn) {
      events_->FocusIn();
    }
    return false;
  }

 private:
  void WatchProxy() {
    QWidget* proxy = view_->focusProxy();
    if (proxy == nullptr || proxy == proxy_) return;
    proxy_ = proxy;
    proxy_->installEventFilter(this);
  }

  void Loading(const QWebEngineLoadingInfo& info) {
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus:
        state_ = READYSTATE_LOADING;
        WatchProxy();
        return;
      case QWebEngineLoadingInfo::LoadSucceededStatus: {
        // The document is read before the event, so a handler that reads it does not wait.
        const QPointer<QtBrowserEngine> self(this);
        page_->runJavaScript(QString::fromLatin1(kRootInnerHtml), [self, url = info.url()](const QVariant& v) {
          if (self) self->Completed(url, v);
        });
        return;
      }
      case QWebEngineLoadingInfo::LoadStoppedStatus:
      case QWebEngineLoadingInfo::LoadFailedStatus:
        state_ = READYSTATE_COMPLETE;
        if (events_ != nullptr && events_->NavigateError) events_->NavigateError(ToWide(info.url().toString()), info.errorCode());
        return;
    }
  }

  void Completed(const QUrl& url, const QVariant& html) {
    state_ = READYSTATE_COMPLETE;
    if (events_ == nullptr) return;
    const WideString u = ToWide(url.toString());
    if (events_->NavigateComplete) events_->NavigateComplete(u);
    if (!html.isNull() && html.isValid()) completedHtml_ = ToWide(html.toString());
    if (events_ != nullptr && events_->DocumentComplete) events_->DocumentComplete(u);
    completedHtml_.reset();
  }

  std::unique_ptr<View> view_;                // shown over the control's window
  Page* page_ = nullptr;                      // owned by the view
  QPointer<QWidget> proxy_;                   // the view's focus proxy, watched for keys
  BrowserEngineEvents* events_ = nullptr;
  HWND window_ = nullptr;                     // the control's window the view lies over
  Integer state_ = READYSTATE_UNINITIALIZED;
  Integer textSize_ = 2;
  QString defaultAgent_;                      // the engine's own user agent
  std::optional<WideString> completedHtml_;   // the document's text while DocumentComplete runs
};

bool Page::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (isMainFrame && engine_->BeforeNavigate(url)) return false;
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

void View::contextMenuEvent(QContextMenuEvent* e) {
  if (engine_->ContextMenu(e)) {
    QWebEngineView::contextMenuEvent(e);
  } else {
    e->accept();
  }
}

constexpr char kSandboxOffNotice[] = "Sandboxing disabled by user.";

QtMessageHandler& PreviousMessageHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

// The engine announces the sandbox we turned off ourselves; a user reads that as an error.
// Everything else goes on to the handler before us.
void QuietEngineNotices(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtInfoMsg && message == QLatin1String(kSandboxOffNotice)) return;
  if (QtMessageHandler previous = PreviousMessageHandler()) previous(type, context, message);
}

}  // namespace

void InstallQtBrowserEngine() {
  // The engine describes its graphics set-up at every start; the terminal stays quiet
  // unless something fails (warnings and errors of the category still show, and the
  // QT_LOGGING_RULES variable still overrides this rule).
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  if (geteuid() == 0 && std::getenv("QTWEBENGINE_DISABLE_SANDBOX") == nullptr) {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    if (PreviousMessageHandler() == nullptr) PreviousMessageHandler() = qInstallMessageHandler(QuietEngineNotices);
  }
  if (QCoreApplication::instance() == nullptr) QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  InstallBrowserEngine([]() -> std::unique_ptr<BrowserEngine> { return std::make_unique<QtBrowserEngine>(); });
}
