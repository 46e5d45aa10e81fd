#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QColor>
#include <QCompleter>
#include <QCursor>
#include <QDebug>
#include <QDateTime>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QAbstractItemView>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QHelpEvent>
#include <QPalette>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/qt/qt_application.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_native_child.h"
#include "platform/qt/qt_windows.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/native/message_box.h"
#include "platform/ui/window/input.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

namespace {

QString ToQ(const AnsiString& s) {
  const WideString w = AnsiToWide(s);
  return QString::fromUtf16(w.data(), static_cast<qsizetype>(w.size()));
}

AnsiString FromQ(const QString& s) { return WideToAnsi(s.toStdU16String()); }

// Message-box button ids and message-dialog results share their numbers (IDYES == mrYes).
constexpr int kResultAll = 8;
constexpr int kResultNoToAll = 9;
constexpr int kResultYesToAll = 10;

// The buttons of a message dialog, in TMsgDlgBtn order, with the class library's own
// captions (a Help button has no help to show here and is left out).
const MessageBoxButton kDialogButtons[] = {
    {"&Yes", IDYES},          {"&No", IDNO},         {"OK", IDOK},
    {"Cancel", IDCANCEL},     {"&Abort", IDABORT},   {"&Retry", IDRETRY},
    {"&Ignore", IDIGNORE},    {"&All", kResultAll},  {"N&o to All", kResultNoToAll},
    {"Yes to &All", kResultYesToAll},
};

// The message dialog as a message box of our own.
MessageBoxContent MessageDialogContent(const MessageDialogRequest& request) {
  static constexpr MessageBoxIcon kIcons[] = {MessageBoxIcon::Warning, MessageBoxIcon::Error, MessageBoxIcon::Information,
                                              MessageBoxIcon::Question, MessageBoxIcon::None};
  MessageBoxContent content;
  content.owner = request.Owner;
  content.text = request.Text;
  content.caption = request.Caption;
  content.icon = request.DlgType >= 0 && request.DlgType < 5 ? kIcons[request.DlgType] : MessageBoxIcon::None;
  for (int i = 0; i < static_cast<int>(std::size(kDialogButtons)); ++i) {
    if (!(request.Buttons & (1u << i))) continue;
    if (i == request.DefaultButton) content.defaultIndex = static_cast<int>(content.buttons.size());
    content.buttons.push_back(kDialogButtons[i]);
  }
  if (content.buttons.empty()) content.buttons.push_back(kDialogButtons[2]);
  content.cancelResult = IDCANCEL;
  content.pos = request.Pos;
  return content;
}

// A file dialog is Qt's widget shown inside a window of our own layer: our frame, caption
// and caption buttons, like every other window of the program. The widget (without a frame
// of its own) is laid over the frame's client area as a native child, and the frame runs
// the modal loop that ShowModal runs for our forms.
constexpr char kFrameClass[] = "VorlixFileDialogFrame";
constexpr char kFrameClientClass[] = "VorlixFileDialogClient";
constexpr DWORD kFrameStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
constexpr DWORD kFrameExStyle = WS_EX_DLGMODALFRAME;

struct FrameState {
  HWND client = nullptr;  // the child window the dialog is laid over
  SIZE minimum{};         // the smallest frame the dialog's layout fits in
  bool finished = false;  // the dialog accepted or rejected
  int result = QDialog::Rejected;
  bool closed = false;    // our caption's close button (a cancel)
  bool shown = false;     // the frame is on the screen
  bool growing = false;   // the frame is being widened for long names, not by the user
  bool userSized = false;  // the user has sized the frame: it keeps the size chosen
};

// What the file list's name column lacks to show the longest name of the folder shown, in
// pixels (a property of the dialog that the column fitting sets and the frame takes), and
// the frame the dialog runs in (a property too, which the fitting wakes).
constexpr char kNameShortfall[] = "vorlixNameShortfall";
constexpr char kFrameOfDialog[] = "vorlixFrame";

FrameState* FrameStateOf(HWND frame) { return reinterpret_cast<FrameState*>(GetWindowLongPtr(frame, GWLP_USERDATA)); }

LRESULT FrameProc(HWND frame, UINT msg, WPARAM wParam, LPARAM lParam) {
  FrameState* state = FrameStateOf(frame);
  switch (msg) {
    case WM_SIZE:
      if (state != nullptr && state->shown && !state->growing) state->userSized = true;
      // The dialog follows the client window at the backend's next placement.
      if (state != nullptr && state->client != nullptr) {
        RECT r{};
        GetClientRect(frame, &r);
        MoveWindow(state->client, 0, 0, r.right - r.left, r.bottom - r.top, TRUE);
      }
      return 0;
    case WM_GETMINMAXINFO: {
      const LRESULT r = DefWindowProc(frame, msg, wParam, lParam);
      if (state != nullptr && state->minimum.cx > 0) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMinTrackSize = POINT{state->minimum.cx, state->minimum.cy};
      }
      return r;
    }
    case WM_CLOSE:
      if (state != nullptr) state->closed = true;
      PostMessage(frame, WM_NULL, 0, 0);
      return 0;
    default:
      return DefWindowProc(frame, msg, wParam, lParam);
  }
}

void RegisterFrameClasses() {
  WNDCLASS existing;
  if (GetClassInfo(kFrameClass, &existing)) return;
  static const WNDPROC proc = MakeWindowProc(&FrameProc);
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = kFrameClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1));
  RegisterClass(&wc);
  WNDCLASS client;
  client.lpfnWndProc = DefWindowProcHandle();
  client.lpszClassName = kFrameClientClass;
  RegisterClass(&client);
}

// Widens the frame by what the dialog's name column lacks for the folder's longest name,
// up to nine tenths of the screen and keeping it on the screen, until the user sizes the
// frame: then the frame keeps the user's size.
void WidenForNames(HWND frame, QWidget& dialog) {
  FrameState* state = FrameStateOf(frame);
  const int lacking = dialog.property(kNameShortfall).toInt();
  if (state == nullptr || lacking <= 0) return;
  dialog.setProperty(kNameShortfall, 0);
  if (state->userSized) return;
  RECT r{};
  GetWindowRect(frame, &r);
  const LONG screen = GetSystemMetrics(SM_CXSCREEN);
  const LONG width = std::min<LONG>(r.right - r.left + lacking, std::max<LONG>(r.right - r.left, screen * 9 / 10));
  if (width <= r.right - r.left) return;
  const LONG left = std::clamp<LONG>(r.left - (width - (r.right - r.left)) / 2, 0, std::max<LONG>(0, screen - width));
  state->growing = true;
  SetWindowPos(frame, nullptr, left, r.top, width, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  state->growing = false;
}

// Keys go to the dialog while its frame is the active window: when the frame's own native
// window holds the focus (the manager activated it, a click on our caption), the focus goes
// on to the dialog's. Focus inside one top-level window is no activation the manager
// answers, so this asks it nothing. Qt takes the top-level native window (ours, no widget)
// for the active window and so would take the dialog for inactive: its widgets would not
// have the focus (the file dialog then rewrites a typed path as the name selected in its
// list), so the dialog is made Qt's active widget window whenever its native window has
// the focus.
void KeepKeysInDialog(HWND frame, QWidget& dialog) {
  QWindow* inner = dialog.windowHandle();
  if (inner == nullptr || !inner->isVisible()) return;
  if (QGuiApplication::focusWindow() == inner) {
    if (QApplication::activeWindow() != &dialog) QApplication::setActiveWindow(&dialog);
    return;
  }
  if (GetActiveWindow() != frame) return;
  QWindow* outer = NativeWindowOf(frame);
  if (outer != nullptr && QGuiApplication::focusWindow() == outer) inner->requestActivate();
}

// Keys that reach a native window of our layer while the dialog runs go to the dialog:
// typed as soon as the manager activated the frame, they arrive at the frame's own native
// window, or at the disabled opener's while Qt has yet to learn of the new focus. A key
// for the dialog makes it Qt's active window first: the file dialog reads a typed path as
// typed only while its name field has the focus. Without it, each folder the path passes
// through stays selected in the list, and Enter opens that folder instead of choosing the
// file (as happened on a loaded machine, where the focus comes well after the first keys).
//
// So do keys Qt aims at a window it has hidden: the name completer's list holds the
// keyboard while it is open, and when a key closes it the window system has already sent
// it the keys typed after, and tells of the list's focus only then. Qt takes the closed
// list for its active window, with no widget focused; the list hands the keys on to the
// name field, which no longer has the focus: the folders the typed path passed through
// stayed selected, and Return opened the last of them instead of taking the typed name
// (on a loaded machine the save dialog stayed up).
class KeysToDialog final : public QObject {
 public:
  explicit KeysToDialog(QWidget& dialog) : dialog_(dialog) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* window = qobject_cast<QWindow*>(watched);
    QWindow* inner = dialog_.windowHandle();
    if (window == nullptr || inner == nullptr || !dialog_.isVisible()) return false;
    const bool forDialog =
        window == inner || !window->isVisible() || window->property(kHwndProperty).value<quintptr>() != 0;
    if (!forDialog) return false;
    if (QApplication::activeWindow() != &dialog_) QApplication::setActiveWindow(&dialog_);
    if (window == inner) return false;
    QCoreApplication::sendEvent(inner, event);
    return true;
  }

 private:
  QWidget& dialog_;
};

// Windows that Qt opens for the dialog's widgets (its message boxes, the combo boxes' lists,
// menus, tool tips) belong to the frame. Qt names the dialog's own native window as their
// transient parent when it makes them; that window is a child of the frame's, which Qt
// refuses with a warning and leaves them without one (a box the window manager then treats
// as a window of its own, neither kept above the dialog nor dressed as its dialog). Before
// such a window is shown, it takes the frame's native window instead, and the refusal,
// which that answers, is not printed.
class WindowsToFrame final : public QObject {
 public:
  WindowsToFrame(QWidget& dialog, HWND frame) : dialog_(dialog), frame_(frame) {
    QDebug(&refused_) << dialog.windowHandle() << "must be a top level window.";
    refused_ = refused_.trimmed();
    current_ = this;
    previous_ = qInstallMessageHandler(&Quiet);
    qApp->installEventFilter(this);
  }
  ~WindowsToFrame() override {
    qApp->removeEventFilter(this);
    qInstallMessageHandler(previous_);
    current_ = nullptr;
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    QWindow* window = widget->isWindow() && widget != &dialog_ ? widget->windowHandle() : nullptr;
    if (window == nullptr || !window->isTopLevel() || window->transientParent() != nullptr) return false;
    for (QWidget* p = widget->parentWidget(); p != nullptr; p = p->parentWidget()) {
      if (p != &dialog_) continue;
      if (QWindow* frame = NativeWindowOf(frame_)) window->setTransientParent(frame);
      break;
    }
    return false;
  }

 private:
  static void Quiet(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (current_ != nullptr && type == QtWarningMsg && message.trimmed() == current_->refused_) return;
    if (current_ != nullptr && current_->previous_ != nullptr) current_->previous_(type, context, message);
  }

  static inline WindowsToFrame* current_ = nullptr;
  QWidget& dialog_;
  HWND frame_;
  QString refused_;
  QtMessageHandler previous_ = nullptr;
};

// Shows dialog in a modal frame of ours owned by owner's top-level window (the active
// window's when owner is none), centred on it and titled with the dialog's title, until
// the dialog is accepted or rejected or the frame is closed (a rejection).
int RunInOurFrame(QFileDialog& dialog, HWND owner) {
  RegisterFrameClasses();
  HWND opener = GetActiveWindow();
  owner = owner != nullptr ? GetAncestor(owner, GA_ROOT) : opener;
  if (HWND capture = GetCapture()) SendMessage(capture, WM_CANCELMODE, 0, 0);
  ReleaseCapture();
  // The program's other windows take no input while the dialog is up.
  std::vector<HWND> disabled;
  EnumWindows([&](HWND w) -> BOOL {
    if (IsWindowVisible(w) && IsWindowEnabled(w)) disabled.push_back(w);
    return TRUE;
  });
  for (HWND w : disabled) EnableWindow(w, FALSE);

  dialog.setWindowFlags(Qt::Widget);
  FrameState state;
  HWND frame = CreateWindowEx(kFrameExStyle, kFrameClass, FromQ(dialog.windowTitle()).c_str(), kFrameStyle, 0, 0, 100,
                              100, owner, 0, nullptr);
  SetWindowLongPtr(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  state.client = CreateWindowEx(0, kFrameClientClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, frame, 0, nullptr);
  auto frameOf = [](QSize client) {
    RECT r{0, 0, client.width(), client.height()};
    AdjustWindowRectEx(&r, kFrameStyle, FALSE, kFrameExStyle);
    return SIZE{r.right - r.left, r.bottom - r.top};
  };
  const QSize least = dialog.minimumSizeHint().expandedTo(QSize(200, 150));
  state.minimum = frameOf(least);
  const SIZE size = frameOf(dialog.sizeHint().expandedTo(least).expandedTo(QSize(560, 360)));
  RECT around{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  if (owner != nullptr && IsWindowVisible(owner)) GetWindowRect(owner, &around);
  const LONG x = std::max<LONG>(0, around.left + (around.right - around.left - size.cx) / 2);
  const LONG y = std::max<LONG>(0, around.top + (around.bottom - around.top - size.cy) / 2);
  SetWindowPos(frame, nullptr, x, y, size.cx, size.cy, SWP_NOZORDER | SWP_NOACTIVATE);

  const QMetaObject::Connection finished = QObject::connect(&dialog, &QDialog::finished, [&state, frame](int result) {
    state.finished = true;
    state.result = result;
    PostMessage(frame, WM_NULL, 0, 0);
  });
  SetWindowModal(frame, opener, true);
  ShowWindow(frame, SW_SHOW);
  EmbedNativeWidget(state.client, &dialog);
  state.shown = true;
  dialog.setProperty(kFrameOfDialog, QVariant::fromValue(reinterpret_cast<quintptr>(frame)));
  // The manager's focus arrives in Qt's event processing, between our messages.
  const QMetaObject::Connection focus = QObject::connect(
      qGuiApp, &QGuiApplication::focusWindowChanged, &dialog,
      [frame, &dialog](QWindow*) { KeepKeysInDialog(frame, dialog); }, Qt::QueuedConnection);
  if (QWindow* inner = dialog.windowHandle()) inner->requestActivate();
  KeysToDialog keys(dialog);
  qGuiApp->installEventFilter(&keys);
  const WindowsToFrame windows(dialog, frame);
  MSG msg;
  while (!state.finished && !state.closed && IsWindow(frame)) {
    if (GetMessage(&msg, nullptr, 0, 0) <= 0) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      break;
    }
    TranslateMessage(&msg);
    DispatchMessage(&msg);
    KeepKeysInDialog(frame, dialog);
    WidenForNames(frame, dialog);
  }
  QObject::disconnect(finished);
  QObject::disconnect(focus);
  qGuiApp->removeEventFilter(&keys);
  dialog.setProperty(kFrameOfDialog, QVariant());
  ReleaseNativeWidget(state.client);
  // Hidden while still modal, as ShowModal hides its form: Qt frees the windows a modal
  // window blocked only when that window hides.
  if (IsWindow(frame)) ShowWindow(frame, SW_HIDE);
  SetWindowModal(frame, nullptr, false);
  for (HWND w : disabled) {
    if (IsWindow(w)) EnableWindow(w, TRUE);
  }
  if (IsWindow(frame)) DestroyWindow(frame);
  if (opener != nullptr && IsWindow(opener)) SetActiveWindow(opener);
  return state.finished ? state.result : QDialog::Rejected;
}

// Room around a column's text: the view's margins and the header's sort mark.
constexpr int kColumnPadding = 24;

// The file dialogs' list columns as our system shows them: "大小" in whole KB (nothing for
// a folder), "类型" as "文件夹", "文本文档" or the extension and "文件", "修改日期" as
// year/month/day hour:minute. Qt's own texts there come from the environment's locale and
// from catalogues that leave some English.
class FileListColumns final : public QIdentityProxyModel {
 public:
  static constexpr int kColumns = 4;  // name, size, type, date modified

  using QIdentityProxyModel::QIdentityProxyModel;

  static QString Title(int column) {
    static const char16_t* const kTitles[kColumns] = {u"名称", u"大小", u"类型", u"修改日期"};
    return column >= 0 && column < kColumns ? QString::fromUtf16(kTitles[column]) : QString();
  }
  static QString SizeText(qint64 bytes) {
    return QLocale(QLocale::Chinese, QLocale::China).toString((bytes + 1023) / 1024) + QStringLiteral(" KB");
  }
  static QString TypeText(const QFileInfo& info) {
    if (info.isDir()) return QString::fromUtf16(u"文件夹");
    const QString suffix = info.suffix();
    if (suffix.compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0) return QString::fromUtf16(u"文本文档");
    if (suffix.isEmpty()) return QString::fromUtf16(u"文件");
    return suffix.toUpper() + QString::fromUtf16(u" 文件");
  }
  static QString DateText(const QDateTime& time) { return time.toString(QStringLiteral("yyyy/M/d H:mm")); }
  // The widest date the date column shows, measured with metrics.
  static int WidestDate(const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(DateText(QDateTime(QDate(2000, 12, 28), QTime(20, 0))));
  }

  QVariant data(const QModelIndex& index, int role) const override {
    auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
    if (role != Qt::DisplayRole || files == nullptr || index.column() == 0)
      return QIdentityProxyModel::data(index, role);
    const QModelIndex source = mapToSource(index);
    const QFileInfo info = files->fileInfo(source);
    switch (index.column()) {
      case 1: return info.isDir() ? QString() : SizeText(info.size());
      case 2: return TypeText(info);
      case 3: return DateText(info.lastModified());
      default: return QIdentityProxyModel::data(index, role);
    }
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns) return Title(section);
    return QIdentityProxyModel::headerData(section, orientation, role);
  }
};

// A name the file list cuts (a long name keeps its two ends and loses its middle, where two
// lists of a series differ) shows whole in a tool tip over it while the pointer rests on
// it; a name shown whole gets none.
//
// The tip is a window of its own, not Qt's tool tip: it opens under the pointer, and Qt's
// is made before it can be told to let the pointer through, so its mapping took the
// pointer from the list and Qt hid it at once (under a window manager nothing was seen).
// This one lets the pointer and clicks through to the list from its making on, and goes
// when the pointer leaves the name, on a click, a key or the wheel, or with the dialog.
class WholeNameTips final : public QObject {
 public:
  static constexpr char kTipName[] = "vorlix_name_tip";

  explicit WholeNameTips(QWidget* dialog) : QObject(dialog), dialog_(dialog) { qApp->installEventFilter(this); }
  ~WholeNameTips() override { delete tip_; }

  // The file lists whose names this shows.
  void Watch(QAbstractItemView* view) {
    views_.push_back(view);
    view->setMouseTracking(true);  // the pointer leaving the name without a button held
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::Wheel:
      case QEvent::WindowDeactivate:
        Hide();
        return false;
      case QEvent::Hide:
        if (watched == dialog_) Hide();
        return false;
      case QEvent::MouseMove:
      case QEvent::Leave:
        if (Shown() && (watched == shownOn_.data() || watched == dialog_ || watched == tip_) && !PointerOnName()) Hide();
        return false;
      case QEvent::ToolTip:
        return ToolTip(watched, static_cast<QHelpEvent*>(event));
      default:
        return false;
    }
  }

 private:
  bool Shown() const { return tip_ != nullptr && tip_->isVisible(); }

  void Hide() {
    if (tip_ != nullptr) tip_->hide();
    shownOn_ = nullptr;
  }

  bool PointerOnName() const {
    if (shownOn_ == nullptr) return false;
    return name_.contains(shownOn_->mapFromGlobal(QCursor::pos()));
  }

  bool ToolTip(QObject* watched, QHelpEvent* help) {
    if (!watched->isWidgetType()) return false;
    auto* viewport = static_cast<QWidget*>(watched);
    auto* view = qobject_cast<QAbstractItemView*>(viewport->parentWidget());
    if (view == nullptr || view->viewport() != viewport ||
        std::find(views_.begin(), views_.end(), view) == views_.end())
      return false;
    const QModelIndex index = view->indexAt(help->pos());
    // Cut by its column, or by the list's edge (a name wider than the list in the list view).
    const QRect shown = view->visualRect(index);
    const int needed = view->sizeHintForIndex(index).width();
    const bool cut = needed > shown.width() || shown.left() < 0 || shown.left() + needed > viewport->width();
    QToolTip::hideText();
    if (!index.isValid() || index.column() != 0 || !cut) {
      Hide();
      return true;
    }
    if (tip_ == nullptr) tip_ = MakeTip();
    tip_->setText(index.data(Qt::DisplayRole).toString());
    shownOn_ = viewport;
    name_ = shown;
    PlaceOverName(view, shown);
    tip_->show();
    tip_->raise();
    return true;
  }

  // A tool tip's look: its palette, font and frame. It stays on top from its making: Qt
  // adds that to a tip as it first shows it, and on X the change makes it a new native
  // window that is no longer transparent to the pointer, so the tip over a name took the
  // click meant for the name (the first click on a cut name was lost).
  static QLabel* MakeTip() {
    auto* tip = new QLabel(nullptr, Qt::ToolTip | Qt::BypassGraphicsProxyWidget | Qt::WindowTransparentForInput |
                                        Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    tip->setObjectName(QLatin1String(kTipName));
    tip->setAttribute(Qt::WA_ShowWithoutActivating);
    tip->setAttribute(Qt::WA_TransparentForMouseEvents);
    tip->setPalette(QToolTip::palette());
    tip->setFont(QToolTip::font());
    tip->setForegroundRole(QPalette::ToolTipText);
    tip->setBackgroundRole(QPalette::ToolTipBase);
    tip->setAutoFillBackground(true);
    tip->setFrameStyle(QFrame::Box | QFrame::Plain);
    tip->setLineWidth(1);
    tip->setMargin(2);
    tip->setTextFormat(Qt::PlainText);
    tip->winId();  // the native window, made transparent to the pointer before it maps
    return tip;
  }

  // Over the cut name, on its own row from where its text starts (Qt would put a tip
  // below the pointer, over the next row, and a tip too wide for the room right of the
  // pointer left of it, as far as the screen's left edge: outside the dialog), moved left
  // only as far as the screen asks and not past the dialog's left edge while it fits
  // right of it.
  void PlaceOverName(QAbstractItemView* view, const QRect& shown) {
    QWidget* viewport = view->viewport();
    const QRect row(viewport->mapToGlobal(shown.topLeft()), shown.size());
    const int icon =
        view->iconSize().isValid() ? view->iconSize().width() : view->style()->pixelMetric(QStyle::PM_SmallIconSize);
    const int textLeft = row.left() + icon + 4;
    QScreen* screen = QGuiApplication::screenAt(row.center());
    const QRect area = screen != nullptr ? screen->availableGeometry() : tip_->screen()->availableGeometry();
    // The whole name, on more lines when the screen is too narrow for it.
    tip_->setWordWrap(false);
    QSize size = tip_->sizeHint();
    if (size.width() > area.width()) {
      tip_->setWordWrap(true);
      size = QSize(area.width(), tip_->heightForWidth(area.width()));
    }
    tip_->resize(size);
    const int dialogLeft = view->window()->mapToGlobal(QPoint(0, 0)).x();
    const int rightmost = area.right() + 1 - tip_->frameGeometry().width();
    int x = std::min(textLeft, rightmost);
    x = std::max(x, std::min(dialogLeft, rightmost));
    x = std::max(x, area.left());
    const int y = row.center().y() - tip_->frameGeometry().height() / 2;
    tip_->move(x, std::max(y, area.top()));
  }

  QWidget* dialog_;
  std::vector<QPointer<QAbstractItemView>> views_;
  QLabel* tip_ = nullptr;     // made on the first cut name, freed with the dialog
  QPointer<QWidget> shownOn_;  // the list whose name the tip shows
  QRect name_;                // that name's cell, in the list
};

// The first key typed into the name box replaces the name the dialog proposes, as long as
// the user has not placed the caret in it or edited it. The box selects its proposal for
// that, but on a loaded machine the focus came and went before the first key, which left
// the proposal unselected, and a typed path went on after the proposed name (a folder that
// does not exist: the export then failed with "File not found").
class TypedNameReplacesProposal final : public QObject {
 public:
  TypedNameReplacesProposal(QFileDialog& dialog, QLineEdit& edit) : QObject(&dialog), edit_(edit) {
    edit.installEventFilter(this);
    // While the name completer's list is open, it hands the keys to the box itself.
    if (QCompleter* completer = edit.completer()) completer->popup()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!proposal_) return false;
    const QEvent::Type type = event->type();
    if (watched == &edit_ && (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick)) proposal_ = false;
    if (type == QEvent::KeyPress) Typing(*static_cast<QKeyEvent*>(event));
    return false;
  }

 private:
  // A key that puts text in replaces the untouched proposal; one that moves the caret or
  // deletes keeps the text from then on.
  void Typing(const QKeyEvent& key) {
    const QString text = key.text();
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           !(key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (printable || key.matches(QKeySequence::Paste)) {
      if (edit_.selectedText() != edit_.text()) edit_.selectAll();
      proposal_ = false;
      return;
    }
    switch (key.key()) {
      case Qt::Key_Left:
      case Qt::Key_Right:
      case Qt::Key_Home:
      case Qt::Key_End:
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
        proposal_ = false;
        break;
      default:
        break;
    }
  }

  QLineEdit& edit_;
  bool proposal_ = true;  // the box holds what the dialog proposed, untouched by the user
};

class QtDialogService final : public DialogService {
 public:
  // Message boxes and dialogs are windows of our own layer, like the rest of the program.
  int MessageBox(HWND owner, const AnsiString& text, const AnsiString& caption, UINT type) override {
    return ShowMessageBox(owner, text, caption, type);
  }

  int MessageDialog(const MessageDialogRequest& request) override { return RunMessageBox(MessageDialogContent(request)); }

  AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder) override {
    EnsureQtApplication();
    QFileDialog dialog;
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    Dress(dialog);
    ShowFilesOurWay(dialog);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    if (!title.empty()) dialog.setWindowTitle(ToQ(title));
    if (!initialFolder.empty()) dialog.setDirectory(ToQ(initialFolder));
    if (RunInOurFrame(dialog, nullptr) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return AnsiString();
    return FromQ(dialog.selectedFiles().front());
  }

  bool OpenFileDialog(const FileDialogRequest& request, std::vector<AnsiString>& files) override {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(request.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    Prepare(dialog, request);
    if (RunInOurFrame(dialog, request.Owner) != QDialog::Accepted) return false;
    files.clear();
    for (const QString& f : dialog.selectedFiles()) files.push_back(FromQ(f));
    return !files.empty();
  }

  bool SaveFileDialog(const FileDialogRequest& request, AnsiString& fileName) override {
    QFileDialog dialog;
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    Prepare(dialog, request);
    if (!request.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (RunInOurFrame(dialog, request.Owner) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    fileName = FromQ(dialog.selectedFiles().front());
    return true;
  }

 private:
  // The file dialogs are Qt's widgets drawn like our own windows: the style our themed
  // controls are drawn with, the system colours of our classic table and the face our
  // Chinese text is shown in, at the size of the program's dialog font.
  static void Dress(QWidget& dialog) {
    static QStyle* const style = QStyleFactory::create(QStringLiteral("Fusion"));
    if (style != nullptr) dialog.setStyle(style);
    auto colour = [](int index) {
      const COLORREF c = GetSysColor(index);
      return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
    };
    QPalette p = dialog.palette();
    p.setColor(QPalette::Window, colour(COLOR_BTNFACE));
    p.setColor(QPalette::Button, colour(COLOR_BTNFACE));
    p.setColor(QPalette::WindowText, colour(COLOR_BTNTEXT));
    p.setColor(QPalette::ButtonText, colour(COLOR_BTNTEXT));
    p.setColor(QPalette::Base, colour(COLOR_WINDOW));
    p.setColor(QPalette::Text, colour(COLOR_WINDOWTEXT));
    p.setColor(QPalette::Highlight, colour(COLOR_HIGHLIGHT));
    p.setColor(QPalette::HighlightedText, colour(COLOR_HIGHLIGHTTEXT));
    dialog.setPalette(p);
    // The font of our dialogs' own text, exactly as our windows draw it.
    LOGFONTW lf{};
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    dialog.setFont(QtFontOf(lf));
  }

  // The file list in the program's language and in the system's way of showing it (folders,
  // sizes in KB, the date as numbers). The size and type columns are as wide as the texts
  // the folder shown gives them (never narrower than their titles), the date column as wide
  // as any date, and the name column takes the rest: long names want that room.
  static void ShowFilesOurWay(QFileDialog& dialog) {
    auto* columns = new FileListColumns(&dialog);
    dialog.setProxyModel(columns);
    auto* tips = new WholeNameTips(&dialog);
    // Qt rests tips on a window it takes for active only, and on a loaded machine it may
    // learn of the dialog's activation late (or not before a key): the tip over a cut name
    // does not wait for it.
    dialog.setAttribute(Qt::WA_AlwaysShowToolTips);
    for (const char* name : {"treeView", "listView"}) {
      if (auto* list = dialog.findChild<QAbstractItemView*>(QLatin1String(name))) tips->Watch(list);
    }
    auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (view == nullptr) return;
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    FitColumns(dialog, view);
    // The folder's entries arrive in the background and change with the folder shown: the
    // columns follow once the changes of one turn of the event loop are in.
    auto pending = std::make_shared<bool>(false);
    auto refit = [&dialog, view, pending] {
      if (*pending) return;
      *pending = true;
      QTimer::singleShot(0, view, [&dialog, view, pending] {
        *pending = false;
        FitColumns(dialog, view);
      });
    };
    QObject::connect(columns, &QAbstractItemModel::rowsInserted, view, refit);
    QObject::connect(columns, &QAbstractItemModel::rowsRemoved, view, refit);
    QObject::connect(columns, &QAbstractItemModel::dataChanged, view, refit);
    QObject::connect(columns, &QAbstractItemModel::layoutChanged, view, refit);
    QObject::connect(columns, &QAbstractItemModel::modelReset, view, refit);
    QObject::connect(&dialog, &QFileDialog::directoryEntered, view, refit);
  }

  static void FitColumns(QFileDialog& dialog, QTreeView* view) {
    QAbstractItemModel* model = view->model();
    if (model == nullptr) return;
    const QFontMetrics metrics(view->font());
    int widest[FileListColumns::kColumns] = {};
    for (int column = 1; column < FileListColumns::kColumns; ++column)
      widest[column] = metrics.horizontalAdvance(FileListColumns::Title(column));
    widest[3] = std::max(widest[3], FileListColumns::WidestDate(metrics));
    const QModelIndex root = view->rootIndex();
    const int rows = model->rowCount(root);
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column <= 2; ++column) {
        const QString text = model->index(row, column, root).data().toString();
        widest[column] = std::max(widest[column], metrics.horizontalAdvance(text));
      }
    }
    QHeaderView* header = view->header();
    for (int column = 1; column < FileListColumns::kColumns; ++column)
      header->resizeSection(column, widest[column] + kColumnPadding);
    // The name column also holds the entry's icon.
    const int icon = view->iconSize().isValid() ? view->iconSize().width()
                                                : view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
    const int lacking = widest[0] + icon + kColumnPadding - header->sectionSize(0);
    if (lacking <= 0) return;
    dialog.setProperty(kNameShortfall, lacking);
    if (auto frame = reinterpret_cast<HWND>(dialog.property(kFrameOfDialog).value<quintptr>()); frame != nullptr && IsWindow(frame))
      PostMessage(frame, WM_NULL, 0, 0);
  }

  static void Prepare(QFileDialog& dialog, const FileDialogRequest& request) {
    EnsureQtApplication();
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    Dress(dialog);
    ShowFilesOurWay(dialog);
    if (!request.Title.empty()) dialog.setWindowTitle(ToQ(request.Title));
    if (!request.InitialDir.empty()) dialog.setDirectory(ToQ(request.InitialDir));
    const std::u16string filters = ClassicFilterToQt(request.Filter);
    if (!filters.empty()) {
      const QStringList list =
          QString::fromUtf16(filters.data(), static_cast<qsizetype>(filters.size())).split(QStringLiteral(";;"));
      dialog.setNameFilters(list);
      if (request.FilterIndex >= 1 && request.FilterIndex <= list.size()) dialog.selectNameFilter(list[request.FilterIndex - 1]);
    }
    if (!request.DefaultExt.empty()) dialog.setDefaultSuffix(ToQ(request.DefaultExt));
    if (!request.FileName.empty()) dialog.selectFile(ToQ(request.FileName));
    if (auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) new TypedNameReplacesProposal(dialog, *edit);
  }
};

}  // namespace

std::u16string ClassicFilterToQt(const AnsiString& filter) {
  std::vector<AnsiString> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = filter.find('|', start);
    parts.push_back(filter.substr(start, bar == AnsiString::npos ? AnsiString::npos : bar - start));
    if (bar == AnsiString::npos) break;
    start = bar + 1;
  }
  std::u16string out;
  for (std::size_t i = 0; i + 1 <= parts.size(); i += 2) {
    if (parts[i].empty() && (i + 1 >= parts.size() || parts[i + 1].empty())) continue;
    AnsiString masks = i + 1 < parts.size() ? parts[i + 1] : AnsiString();
    for (char& c : masks) {
      if (c == ';') c = ' ';
    }
    if (masks.empty()) masks.assign(1, '*');
    // A name that already ends in its masks ("Text (*.txt)") shows them once.
    AnsiString name = parts[i];
    bool shownInName = false;
    const std::size_t open = name.rfind('(');
    if (!name.empty() && name.back() == ')' && open != AnsiString::npos) {
      AnsiString shown = name.substr(open + 1, name.size() - open - 2);
      for (char& c : shown) {
        if (c == ';') c = ' ';
      }
      shownInName = shown == masks;
      if (shownInName) name.erase(open);
    }
    if (!out.empty()) out += u";;";
    out += AnsiToWide(name);
    out += shownInName ? u"(" : u" (";
    out += AnsiToWide(masks);
    out += u")";
  }
  return out;
}

std::unique_ptr<DialogService> CreateQtDialogService() { return std::make_unique<QtDialogService>(); }

void InstallQtDialogs() {
  EnsureQtApplication();
  InstallDialogService(CreateQtDialogService());
}
