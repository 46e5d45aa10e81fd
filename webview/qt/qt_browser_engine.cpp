#include "webview/qt/qt_browser_engine.h"

#include <unistd.h>

#include <QAuthenticator>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineHistoryItem>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWindow>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/qt/qt_native_child.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"
#include "webview/browser_engine.h"
#include "webview/qt/qt_browser_services.h"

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
// The default proportional and fixed font sizes of the text sizes 0 (smallest) to 4.
constexpr int kFontSizes[] = {12, 14, 16, 20, 24};
constexpr int kFixedFontSizes[] = {10, 12, 13, 16, 20};
// The host's flag-word bits the engine has settings for.
constexpr DWORD kHostNoTextSelect = 0x1, kHostNoScrollBars = 0x8, kHostNoLocalFileAccess = 0x800000;
constexpr const char* kHostScriptName = "vorlix-host-style";

// The page commands and the engine's actions that run them.
struct CommandAction {
  Integer command;
  QWebEnginePage::WebAction action;
};
constexpr CommandAction kCommands[] = {
    {bcCopy, QWebEnginePage::Copy},
    {bcCut, QWebEnginePage::Cut},
    {bcPaste, QWebEnginePage::Paste},
    {bcUndo, QWebEnginePage::Undo},
    {bcRedo, QWebEnginePage::Redo},
    {bcSelectAll, QWebEnginePage::SelectAll},
    {bcUnselect, QWebEnginePage::Unselect},
    {bcBack, QWebEnginePage::Back},
    {bcForward, QWebEnginePage::Forward},
    {bcRefresh, QWebEnginePage::Reload},
    {bcStop, QWebEnginePage::Stop},
    {bcViewSource, QWebEnginePage::ViewSource},
    {bcSavePage, QWebEnginePage::SavePage},
    {bcOpenLink, QWebEnginePage::OpenLinkInThisWindow},
    {bcOpenLinkNewWindow, QWebEnginePage::OpenLinkInNewWindow},
    {bcCopyLink, QWebEnginePage::CopyLinkToClipboard},
    {bcSaveLink, QWebEnginePage::DownloadLinkToDisk},
    {bcSaveImage, QWebEnginePage::DownloadImageToDisk},
};

const CommandAction* FindCommand(Integer command) {
  for (const CommandAction& c : kCommands) {
    if (c.command == command) return &c;
  }
  return nullptr;
}

// The text of a string as a JavaScript string literal.
QString JsString(const QString& s) {
  const QString array = QString::fromUtf8(QJsonDocument(QJsonArray{s}).toJson(QJsonDocument::Compact));
  return array.mid(1, array.size() - 2);
}

BrowserDragData DragDataOf(const QMimeData* mime) {
  BrowserDragData data;
  if (mime == nullptr) return data;
  data.text = ToWide(mime->text());
  for (const QUrl& u : mime->urls()) data.urls.push_back(ToWide(u.toString()));
  return data;
}

DWORD KeyStateOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
  DWORD keys = 0;
  if (buttons & Qt::LeftButton) keys |= 0x1;    // MK_LBUTTON
  if (buttons & Qt::RightButton) keys |= 0x2;   // MK_RBUTTON
  if (mods & Qt::ShiftModifier) keys |= 0x4;    // MK_SHIFT
  if (mods & Qt::ControlModifier) keys |= 0x8;  // MK_CONTROL
  return keys;
}

class QtBrowserEngine;

// The page: asks the control before a navigation and before its message boxes, and
// reports the errors of its scripts.
class Page final : public QWebEnginePage {
 public:
  Page(QtBrowserEngine* engine, QObject* parent) : QWebEnginePage(parent), engine(engine) {}
  QtBrowserEngine* engine;
  bool silent = false;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
  void javaScriptAlert(const QUrl& origin, const QString& msg) override;
  bool javaScriptConfirm(const QUrl& origin, const QString& msg) override;
  bool javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) override;
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override;
};

// The view: context menus by the control's decision.
class View final : public QWebEngineView {
 public:
  explicit View(QtBrowserEngine* engine) : engine_(engine) {}

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  // The page's focus chain ended (Tab past its last element, Shift+Tab before its first):
  // the host's controls take the focus on, instead of the page taking it back at its other
  // end.
  bool focusNextPrevChild(bool next) override;

 private:
  QtBrowserEngine* engine_;
};

// Set for good once an engine view exists: the engine's threads then live to the process's end.
std::atomic<bool> engineStarted{false};

class QtBrowserEngine final : public QObject, public BrowserEngine {
 public:
  QtBrowserEngine() : view_(new View(this)) {
    engineStarted = true;
    view_->setWindowFlags(Qt::Widget | Qt::FramelessWindowHint);
    page_ = new Page(this, view_.get());
    view_->setPage(page_);
    // Pages may ask for full screen; the control decides (OnFullScreen).
    page_->settings()->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    defaultAgent_ = page_->profile()->httpUserAgent();
    WatchDownloads(page_->profile());
    QObject::connect(page_, &QWebEnginePage::loadingChanged, this, [this](const QWebEngineLoadingInfo& info) { Loading(info); });
    QObject::connect(page_, &QWebEnginePage::titleChanged, this, [this](const QString& t) {
      if (events_ != nullptr && events_->TitleChange) events_->TitleChange(ToWide(t));
    });
    // While a document loads, the status text is its address; afterwards the link under the
    // mouse.
    QObject::connect(page_, &QWebEnginePage::linkHovered, this, [this](const QString& t) {
      if (state_ != READYSTATE_LOADING) StatusText(t);
    });
    QObject::connect(page_, &QWebEnginePage::loadProgress, this, [this](int p) {
      if (!ignoredLoad_.isEmpty()) return;
      if (events_ != nullptr && events_->ProgressChange) events_->ProgressChange(p, 100);
    });
    QObject::connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl&) { ReportCommandStates(); });
    QObject::connect(page_, &QWebEnginePage::selectionChanged, this, [this] {
      if (events_ != nullptr && events_->SelectionChange) events_->SelectionChange();
    });
    QObject::connect(page_, &QWebEnginePage::newWindowRequested, this,
                     [this](QWebEngineNewWindowRequest& r) { NewWindow(r); });
    QObject::connect(page_, &QWebEnginePage::windowCloseRequested, this, [this] {
      if (events_ != nullptr && events_->WindowClosing && events_->WindowClosing()) page_->setUrl(QUrl(QStringLiteral("about:blank")));
    });
    QObject::connect(page_, &QWebEnginePage::fullScreenRequested, this, [this](QWebEngineFullScreenRequest r) {
      if (events_ != nullptr && events_->FullScreen && events_->FullScreen(r.toggleOn())) {
        r.accept();
      } else {
        r.reject();
      }
    });
    QObject::connect(page_, &QWebEnginePage::geometryChangeRequested, this, [this](const QRect& g) {
      if (events_ != nullptr && events_->GeometryChange) events_->GeometryChange(RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()});
    });
    QObject::connect(page_, &QWebEnginePage::authenticationRequired, this,
                     [this](const QUrl& url, QAuthenticator* a) { Credentials(url, a, false); });
    QObject::connect(page_, &QWebEnginePage::proxyAuthenticationRequired, this,
                     [this](const QUrl& url, QAuthenticator* a, const QString&) { Credentials(url, a, true); });
    view_->installEventFilter(this);
    // The page has the focus while the view's native window has it (a click gives it that
    // window; Qt gives the widgets inside it the focus only by the activation NativeFocus
    // makes, so their own focus events come too late or not at all).
    QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) { NativeFocus(w); });
    // What the process's services set for every page (muting, the proxy's credentials).
    AdoptQtPage(page_);
  }
  ~QtBrowserEngine() override {
    if (window_ != nullptr) ReleaseNativeWidget(window_);
  }

  void SetEvents(BrowserEngineEvents* events) override { events_ = events; }
  void Attach(HWND window) override {
    if (window_ != nullptr) ReleaseNativeWidget(window_);
    window_ = window;
    if (window != nullptr) {
      EmbedNativeWidget(window, view_.get());
      // The window layer's mouse hooks (the wheel fix) see each turn over the page first.
      RouteQtWheel(view_.get(), window);
    }
  }
  void Navigate(const WideString& url) override {
    Begin();
    page_->setUrl(QUrl::fromUserInput(ToQString(url)));
  }
  void NavigateRequest(const WideString& url, const AnsiString& headers, const std::string& postData) override {
    if (headers.empty() && postData.empty()) return Navigate(url);
    Begin();
    QWebEngineHttpRequest request(QUrl::fromUserInput(ToQString(url)),
                                  postData.empty() ? QWebEngineHttpRequest::Get : QWebEngineHttpRequest::Post);
    for (const QByteArray& line : QByteArray(headers.data(), static_cast<qsizetype>(headers.size())).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0) continue;
      request.setHeader(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    }
    if (!postData.empty()) request.setPostData(QByteArray(postData.data(), static_cast<qsizetype>(postData.size())));
    page_->load(request);
  }
  void LoadHtml(const WideString& html, const WideString& baseUrl) override {
    Begin();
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
  // The document shown: the history's current entry (the page's address is already the
  // next one while a navigation is pending or refused).
  WideString GetLocationUrl() const override {
    const QUrl current = page_->history()->currentItem().url();
    return ToWide((current.isValid() ? current : page_->url()).toString());
  }
  WideString GetLocationName() const override {
    const QString title = page_->title();
    return ToWide(title.isEmpty() ? page_->url().toString() : title);
  }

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
    page_->runJavaScript(QString::fromLatin1(kRootInnerHtml), QWebEngineScript::ApplicationWorld,
                         [answer, guard](const QVariant& v) {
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

  bool RunCommand(Integer command) override {
    const CommandAction* c = FindCommand(command);
    if (c == nullptr) return false;
    page_->triggerAction(c->action);
    return true;
  }
  bool IsCommandEnabled(Integer command) const override {
    const CommandAction* c = FindCommand(command);
    return c != nullptr && page_->action(c->action)->isEnabled();
  }
  std::vector<BrowserMenuItem> GetMenuItems() const override {
    std::vector<BrowserMenuItem> items;
    if (view_->lastContextMenuRequest() == nullptr) return items;
    std::unique_ptr<QMenu> menu(view_->createStandardContextMenu());
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) {
        if (!items.empty() && items.back().command != 0) items.push_back(BrowserMenuItem{});
        continue;
      }
      for (const CommandAction& c : kCommands) {
        if (page_->action(c.action) != a) continue;
        items.push_back(BrowserMenuItem{c.command, ToWide(a->text().remove(QLatin1Char('&'))), a->isEnabled()});
        break;
      }
    }
    while (!items.empty() && items.back().command == 0) items.pop_back();
    return items;
  }

  void GetZoomRange(Integer& lo, Integer& hi) const override {
    lo = kZoomMin;
    hi = kZoomMax;
  }
  void SetZoom(Integer percent) override { view_->setZoomFactor(percent / 100.0); }
  Integer GetZoom() const override { return static_cast<Integer>(view_->zoomFactor() * 100.0 + 0.5); }
  void SetTextSize(Integer size) override {
    if (size < 0 || size > 4) return;
    textSize_ = size;
    QWebEngineSettings* s = page_->settings();
    s->setFontSize(QWebEngineSettings::DefaultFontSize, kFontSizes[size]);
    s->setFontSize(QWebEngineSettings::DefaultFixedFontSize, kFixedFontSizes[size]);
  }
  Integer GetTextSize() const override { return textSize_; }
  void SetImagesEnabled(bool on) override { page_->settings()->setAttribute(QWebEngineSettings::AutoLoadImages, on); }
  void SetScriptsEnabled(bool on) override {
    scriptsWanted_ = on;
    if (!scriptsStopped_) page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, on);
  }
  void SetUserAgent(const WideString& agent) override {
    page_->profile()->setHttpUserAgent(agent.empty() ? defaultAgent_ : ToQString(agent));
  }
  void SetSilent(bool silent) override { page_->silent = silent; }
  void SetScrollBarsEnabled(bool on) override { page_->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, on); }
  void SetDropsAccepted(bool on) override { view_->setAcceptDrops(on); }
  void Focus(BrowserFocusEntry entry) override {
    const Qt::FocusReason reason = entry == bfeTab ? Qt::TabFocusReason : entry == bfeBackTab ? Qt::BacktabFocusReason
                                                                                             : Qt::OtherFocusReason;
    // Keys reach the page only while the view's native window holds the focus inside ours:
    // it asks for it (a program that is not active is not made active by this), and the
    // view takes the focus once it has it, so that the page hears how the focus came in.
    QWindow* inner = view_->windowHandle();
    QWindow* focus = QGuiApplication::focusWindow();
    if (inner != nullptr && focus != nullptr && focus != inner && !inner->isAncestorOf(focus) && inner->isVisible() &&
        inner->parent() != nullptr && (focus == inner->parent() || inner->parent()->isAncestorOf(focus))) {
      pendingReason_ = reason;  // taken when the view's window is activated
      inner->requestActivate();
      return;
    }
    FocusView(reason);
  }
  void Unfocus() override {
    // The native focus goes back to the top-level window that the view lies in, whose keys
    // the host's windows take; the page sees its window lose the focus and drops its mark.
    QWindow* inner = view_->windowHandle();
    QWindow* focus = QGuiApplication::focusWindow();
    if (inner == nullptr || inner->parent() == nullptr || focus == nullptr) return;
    if (focus == inner || inner->isAncestorOf(focus)) inner->parent()->requestActivate();
  }

  // ---- What the page asks (Page and View call these) ----

  bool AcceptNavigation(const QUrl& url, bool mainFrame, bool redirect) {
    if (events_ == nullptr) return true;
    if (mainFrame && events_->TranslateUrl && url != translated_) {
      const WideString to = events_->TranslateUrl(ToWide(url.toString()));
      if (!to.empty()) {
        // The translated address loads instead, and is not translated again.
        translated_ = QUrl(ToQString(to));
        QTimer::singleShot(0, this, [this, target = translated_] { page_->setUrl(target); });
        return false;
      }
    }
    if (mainFrame) translated_.clear();
    if (events_->BeforeNavigate && events_->BeforeNavigate(ToWide(url.toString()), mainFrame)) {
      if (mainFrame) {
        // The engine still reports the refused load as loading and stopped: not the control's.
        ignoredLoad_ = url;
        state_ = settledState_;
      }
      return false;
    }
    if (mainFrame && !redirect) {
      // The control's load starts here: the engine reports its loading as one stretch that
      // may begin with a refused navigation and end with this one.
      ignoredLoad_.clear();
      state_ = READYSTATE_LOADING;
      ApplyHostInfo();
      if (events_->LoadStarted) events_->LoadStarted(ToWide(url.toString()));
      StatusText(url.toString());
    }
    return true;
  }
  // True when the control answered the message box.
  bool MessageBox(BrowserDialogKind kind, const QUrl& origin, const QString& text, bool& accepted) {
    WideString answerText;
    return events_ != nullptr && events_->ShowMessage &&
           events_->ShowMessage(kind, ToWide(text), ToWide(origin.toString()), accepted, answerText);
  }
  void ScriptError(const QString& message, int line, const QString& source) {
    if (events_ == nullptr || !events_->ScriptError) return;
    if (!events_->ScriptError(ToWide(message), line, ToWide(source))) return;
    // The page's scripts stop until the next document.
    scriptsStopped_ = true;
    page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
  }
  // True when the page shows its own menu.
  // True when the host took the focus on from the page.
  bool LeaveFocus(bool forward) {
    if (events_ == nullptr || !events_->FocusLeave) return false;
    events_->FocusLeave(forward);
    return true;
  }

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
  void Download(QWebEngineDownloadRequest* d) {
    WideString path;
    if (events_ != nullptr && events_->FileDownload)
      path = events_->FileDownload(BrowserDownload{ToWide(d->url().toString()), ToWide(d->suggestedFileName()), ToWide(d->mimeType())});
    if (path.empty()) {
      d->cancel();
      return;
    }
    const QFileInfo file(ToQString(path));
    d->setDownloadDirectory(file.absolutePath());
    d->setDownloadFileName(file.fileName());
    d->accept();
  }

 protected:
  // The page's keys, clicks, drags and focus arrive at the view's focus proxy, made by the
  // view lazily.
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched == view_.get()) {
      WatchProxy();
      // The view's window has become the active one: the view now takes the focus asked for.
      if (e->type() == QEvent::WindowActivate && pendingReason_) {
        const Qt::FocusReason reason = *pendingReason_;
        pendingReason_.reset();
        FocusView(reason);
      }
    }
    if (watched != proxy_ || events_ == nullptr) return false;
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        const UINT vk = VirtualKeyOfQtKey(k->key(), (k->modifiers() & Qt::KeypadModifier) != 0);
        const auto& handler = e->type() == QEvent::KeyPress ? events_->KeyDown : events_->KeyUp;
        if (vk != 0 && handler && handler(vk, ModifiersOf(k->modifiers()))) {
          e->accept();
          return true;
        }
        return false;
      }
      case QEvent::MouseButtonPress: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (events_->MouseDown && (m->button() == Qt::LeftButton || m->button() == Qt::RightButton)) {
          const QPoint p = m->position().toPoint();
          events_->MouseDown(m->button() == Qt::LeftButton ? 0 : 1, ModifiersOf(m->modifiers()), POINT{p.x(), p.y()});
        }
        return false;
      }
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop: {
        if (!events_->Drag) return false;
        auto* d = static_cast<QDropEvent*>(e);
        const BrowserDragStep step = e->type() == QEvent::DragEnter ? bdsEnter : e->type() == QEvent::Drop ? bdsDrop : bdsOver;
        const QPoint p = d->position().toPoint();
        DWORD effect = 0;
        if (!events_->Drag(step, DragDataOf(d->mimeData()), KeyStateOf(d->buttons(), d->modifiers()), POINT{p.x(), p.y()}, effect)) return false;
        if (effect == 0) {
          d->ignore();
        } else {
          d->setDropAction((effect & 2) != 0 ? Qt::MoveAction : (effect & 4) != 0 ? Qt::LinkAction : Qt::CopyAction);
          d->accept();
        }
        return true;
      }
      case QEvent::DragLeave: {
        DWORD effect = 0;
        return events_->Drag && events_->Drag(bdsLeave, BrowserDragData{}, 0, POINT{}, effect);
      }
      default: return false;
    }
  }

 private:
  // Every page of a profile downloads through the profile: its engine answers.
  static void WatchDownloads(QWebEngineProfile* profile) {
    if (profile->property("vorlixDownloads").toBool()) return;
    profile->setProperty("vorlixDownloads", true);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile, [](QWebEngineDownloadRequest* d) {
      if (auto* page = dynamic_cast<Page*>(d->page())) page->engine->Download(d);
    });
  }

  // The view takes the focus; by Tab or Shift+Tab the page's first or last element takes
  // it (the page starts over only when the view gains the focus with that reason).
  void FocusView(Qt::FocusReason reason) {
    QWidget* input = view_->focusProxy() != nullptr ? view_->focusProxy() : view_.get();
    if (reason != Qt::OtherFocusReason && input->hasFocus()) input->clearFocus();
    view_->setFocus(reason);
  }

  void NativeFocus(QWindow* focus) {
    QWindow* inner = view_->windowHandle();
    const bool inside = focus != nullptr && inner != nullptr && (focus == inner || inner->isAncestorOf(focus));
    if (!inside) pendingReason_.reset();
    // Qt takes the top-level native window that the view lies in (ours, no widget) for the
    // active window, so the view's widgets would never have the focus and the page never
    // hear how it came in: the view is made Qt's active widget window while its native
    // window holds the focus (its activation takes the focus asked for).
    if (inside && QApplication::activeWindow() != view_.get()) QApplication::setActiveWindow(view_.get());
    if (inside == pageFocused_) return;
    pageFocused_ = inside;
    if (events_ == nullptr) return;
    if (inside) {
      if (events_->FocusIn) events_->FocusIn();
    } else if (events_->FocusOut) {
      events_->FocusOut();
    }
  }

  void WatchProxy() {
    QWidget* proxy = view_->focusProxy();
    if (proxy == nullptr || proxy == proxy_) return;
    proxy_ = proxy;
    proxy_->installEventFilter(this);
  }

  // A load the control asked for starts: what the state falls back to when it is cancelled.
  void Begin() {
    if (state_ != READYSTATE_LOADING) settledState_ = state_;
    state_ = READYSTATE_LOADING;
  }

  void StatusText(const QString& text) {
    if (text == statusText_) return;
    statusText_ = text;
    if (events_ != nullptr && events_->StatusTextChange) events_->StatusTextChange(ToWide(text));
  }

  void ReportCommandStates() {
    if (events_ == nullptr || !events_->CommandStateChange) return;
    const bool back = page_->history()->canGoBack(), forward = page_->history()->canGoForward();
    if (forward != canForward_) {
      canForward_ = forward;
      events_->CommandStateChange(1, forward);
    }
    if (back != canBack_) {
      canBack_ = back;
      events_->CommandStateChange(2, back);
    }
  }

  // The host's settings for the document about to load: scroll bars, local files, and its
  // style sheet (with text selection off when asked) added to every document when it is ready.
  void ApplyHostInfo() {
    if (scriptsStopped_) {
      scriptsStopped_ = false;
      page_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, scriptsWanted_);
    }
    if (events_ == nullptr || !events_->GetHostInfo) return;
    const BrowserHostInfo info = events_->GetHostInfo();
    QWebEngineSettings* s = page_->settings();
    s->setAttribute(QWebEngineSettings::ShowScrollBars, (info.flags & kHostNoScrollBars) == 0);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, (info.flags & kHostNoLocalFileAccess) == 0);
    QString css = ToQString(info.css);
    if ((info.flags & kHostNoTextSelect) != 0) css += QStringLiteral("*{user-select:none!important}");
    QWebEngineScriptCollection& scripts = page_->scripts();
    for (const QWebEngineScript& old : scripts.find(QString::fromLatin1(kHostScriptName))) scripts.remove(old);
    if (css.isEmpty()) return;
    QWebEngineScript script;
    script.setName(QString::fromLatin1(kHostScriptName));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setSourceCode(QStringLiteral("(function(){var s=document.createElement('style');s.textContent=%1;"
                                        "(document.head||document.documentElement).appendChild(s);})()")
                             .arg(JsString(css)));
    scripts.insert(script);
  }

  void NewWindow(QWebEngineNewWindowRequest& r) {
    if (events_ == nullptr || !events_->NewWindow) return;  // the request is dropped
    BrowserNewWindow request;
    request.url = ToWide(r.requestedUrl().toString());
    request.contextUrl = ToWide(page_->url().toString());
    switch (r.destination()) {
      case QWebEngineNewWindowRequest::InNewWindow: request.kind = bwkWindow; break;
      case QWebEngineNewWindowRequest::InNewDialog: request.kind = bwkDialog; break;
      default: request.kind = bwkTab; break;
    }
    request.userInitiated = r.isUserInitiated();
    const QRect g = r.requestedGeometry();
    if (g.isValid()) request.geometry = RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    bool cancel = false;
    BrowserEngine* target = events_->NewWindow(request, cancel);
    if (cancel) return;
    if (target == nullptr) {
      // No other control took it: the page opens in this one.
      if (!r.requestedUrl().isEmpty()) page_->setUrl(r.requestedUrl());
      return;
    }
    if (auto* other = dynamic_cast<QtBrowserEngine*>(target)) {
      other->Begin();
      r.openIn(other->page_);
    } else {
      target->Navigate(request.url);
    }
  }

  void Credentials(const QUrl& url, QAuthenticator* a, bool proxy) {
    WideString user, password;
    if (events_ != nullptr && events_->Authenticate && events_->Authenticate(ToWide(url.toString()), proxy, user, password)) {
      a->setUser(ToQString(user));
      a->setPassword(ToQString(password));
      return;
    }
    *a = QAuthenticator();  // unanswered: the request fails
  }

  void Loading(const QWebEngineLoadingInfo& info) {
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
      WatchProxy();
      if (ignoredLoad_.isEmpty()) state_ = READYSTATE_LOADING;
      return;
    }
    if (!ignoredLoad_.isEmpty() && info.url() == ignoredLoad_) {
      ignoredLoad_.clear();
      state_ = settledState_;
      return;
    }
    switch (info.status()) {
      case QWebEngineLoadingInfo::LoadStartedStatus: return;
      case QWebEngineLoadingInfo::LoadSucceededStatus: {
        // Only the top document's loads are reported: the engine tells nothing of its frames'
        // loads, so a page with frames completes once. A report per frame would only repeat
        // the host's test of the same top document.
        // The document is read before the event, so a handler that reads it does not wait.
        const QPointer<QtBrowserEngine> self(this);
        page_->runJavaScript(QString::fromLatin1(kRootInnerHtml), QWebEngineScript::ApplicationWorld,
                             [self, url = info.url()](const QVariant& v) {
                               if (self) self->Completed(url, v);
                             });
        return;
      }
      case QWebEngineLoadingInfo::LoadStoppedStatus:
      case QWebEngineLoadingInfo::LoadFailedStatus:
        state_ = READYSTATE_COMPLETE;
        StatusText(QString());
        ReportCommandStates();
        if (events_ != nullptr && events_->NavigateError) events_->NavigateError(ToWide(info.url().toString()), info.errorCode());
        return;
    }
  }

  void Completed(const QUrl& url, const QVariant& html) {
    state_ = READYSTATE_COMPLETE;
    if (events_ == nullptr) return;
    const WideString u = ToWide(url.toString());
    StatusText(QString());
    if (events_->NavigateComplete) events_->NavigateComplete(u);
    ReportCommandStates();
    if (!html.isNull() && html.isValid()) completedHtml_ = ToWide(html.toString());
    if (events_ != nullptr && events_->DocumentComplete) events_->DocumentComplete(u);
    completedHtml_.reset();
  }

  std::unique_ptr<View> view_;                // shown over the control's window
  Page* page_ = nullptr;                      // owned by the view
  QPointer<QWidget> proxy_;                   // the view's focus proxy, watched for input
  BrowserEngineEvents* events_ = nullptr;
  HWND window_ = nullptr;                     // the control's window the view lies over
  Integer state_ = READYSTATE_UNINITIALIZED;
  Integer settledState_ = READYSTATE_UNINITIALIZED;  // the state before the control's last load
  Integer textSize_ = 2;
  QString defaultAgent_;                      // the engine's own user agent
  QUrl translated_;                           // an address the host translated to, loading
  QUrl ignoredLoad_;                          // a load the control refused, until it stops
  QString statusText_;                        // the status text last reported
  bool scriptsWanted_ = true;                 // the control's script setting
  bool scriptsStopped_ = false;               // stopped by a script error until the next document
  bool canBack_ = false, canForward_ = false; // the command states last reported
  bool pageFocused_ = false;                  // the view's native window holds the focus
  std::optional<Qt::FocusReason> pendingReason_;  // the view's focus, asked for with its window's
  std::optional<WideString> completedHtml_;   // the document's text while DocumentComplete runs
};

bool Page::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!engine->AcceptNavigation(url, isMainFrame, type == NavigationTypeRedirect)) return false;
  return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}

// The page's own message boxes, when the control does not answer them and the browser is
// not silent, go through the platform's message boxes.
void Page::javaScriptAlert(const QUrl& origin, const QString& msg) {
  bool accepted = false;
  if (engine->MessageBox(bdkAlert, origin, msg, accepted) || silent) return;
  try {
    CurrentDialogService().MessageBox(nullptr, WideToAnsi(ToWide(msg)), WideToAnsi(ToWide(origin.host())), MB_OK | MB_ICONWARNING);
  } catch (const EDialogUnavailable&) {
    QWebEnginePage::javaScriptAlert(origin, msg);
  }
}

bool Page::javaScriptConfirm(const QUrl& origin, const QString& msg) {
  bool accepted = false;
  if (engine->MessageBox(bdkConfirm, origin, msg, accepted)) return accepted;
  if (silent) return false;
  try {
    return CurrentDialogService().MessageBox(nullptr, WideToAnsi(ToWide(msg)), WideToAnsi(ToWide(origin.host())),
                                             MB_OKCANCEL | MB_ICONQUESTION) == IDOK;
  } catch (const EDialogUnavailable&) {
    return QWebEnginePage::javaScriptConfirm(origin, msg);
  }
}

bool Page::javaScriptPrompt(const QUrl& origin, const QString& msg, const QString& def, QString* result) {
  return !silent && QWebEnginePage::javaScriptPrompt(origin, msg, def, result);
}

// An error nobody caught reaches the console as an error beginning "Uncaught".
void Page::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                    const QString& source) {
  if (level == ErrorMessageLevel && message.startsWith(QLatin1String("Uncaught"))) engine->ScriptError(message, line, source);
}

bool View::focusNextPrevChild(bool next) {
  return engine_->LeaveFocus(next) || QWebEngineView::focusNextPrevChild(next);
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

int LeaveWithBrowserEngine(int status) {
  if (!engineStarted) return status;
  std::fflush(nullptr);
  std::_Exit(status);
}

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
