#include "platform/qt/qt_windows.h"

#include <QApplication>
#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QInputMethod>
#include <QImage>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QRasterWindow>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <unordered_map>
#include <vector>

#if defined(VORLIX_WITH_XCB)
#include <xcb/xcb.h>
#endif

#include "platform/qt/qt_clipboard.h"
#include "platform/qt/qt_dialogs.h"
#include "platform/qt/qt_fonts.h"
#include "platform/qt/qt_native_child.h"
#include "platform/qt/qt_themes.h"
#include "platform/rtl/codepage.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/caret.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

namespace {

// Presses of a key or mouse button the program has seen: a user acting since the program
// asked for an activation has the last word on the focus.
unsigned g_userActions = 0;
// The window whose activation the program asked for last, while it is watched (see
// WatchActivation); its native focus arriving ends the watch.
HWND g_activationWatched = nullptr;
// The sequence number of the program's connection when the watch began: a focus change
// the server made before it says nothing of the request.
uint32_t g_activationSequence = 0;

UINT ModifiersOf(Qt::KeyboardModifiers m) {
  UINT r = 0;
  if (m & Qt::ShiftModifier) r |= MOD_SHIFT_KEY;
  if (m & Qt::ControlModifier) r |= MOD_CONTROL_KEY;
  if (m & Qt::AltModifier) r |= MOD_ALT_KEY;
  return r;
}

bool ButtonOf(Qt::MouseButton b, MouseButton* out) {
  switch (b) {
    case Qt::LeftButton: *out = MouseButton::Left; return true;
    case Qt::RightButton: *out = MouseButton::Right; return true;
    case Qt::MiddleButton: *out = MouseButton::Middle; return true;
    default: return false;
  }
}

Qt::CursorShape ShapeOf(int id) {
  switch (id) {
    case IDC_IBEAM: return Qt::IBeamCursor;
    case IDC_WAIT: return Qt::WaitCursor;
    case IDC_CROSS: return Qt::CrossCursor;
    case IDC_UPARROW: return Qt::UpArrowCursor;
    case IDC_SIZE:
    case IDC_SIZEALL: return Qt::SizeAllCursor;
    case IDC_SIZENWSE: return Qt::SizeFDiagCursor;
    case IDC_SIZENESW: return Qt::SizeBDiagCursor;
    case IDC_SIZEWE: return Qt::SizeHorCursor;
    case IDC_SIZENS: return Qt::SizeVerCursor;
    case IDC_NO: return Qt::ForbiddenCursor;
    case IDC_HAND: return Qt::PointingHandCursor;
    case IDC_APPSTARTING: return Qt::BusyCursor;
    case IDC_HELP: return Qt::WhatsThisCursor;
    case 0: return Qt::BlankCursor;
    default: return Qt::ArrowCursor;
  }
}

#if defined(VORLIX_WITH_XCB)
xcb_atom_t XAtom(xcb_connection_t* c, const char* name) {
  const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
  std::free(reply);
  return atom;
}

// The 32-bit items of a window's property of the given type (none when it is missing).
std::vector<uint32_t> XProperty32(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
  std::vector<uint32_t> items;
  if (property == XCB_ATOM_NONE) return items;
  const xcb_get_property_cookie_t cookie = xcb_get_property(c, 0, window, property, type, 0, 4096);
  xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
  if (reply != nullptr && reply->format == 32) {
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    items.assign(values, values + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return items;
}
#endif

#if defined(VORLIX_WITH_XCB)
// The X connection, when Qt runs on X (not on its offscreen platform).
xcb_connection_t* XConnection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t XRoot(xcb_connection_t* c) {
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  return screen != nullptr ? screen->root : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
}

// Whether an EWMH manager runs: it names a check window on the root window and on that
// window itself.
bool ManagerRuns(xcb_connection_t* c) {
  const xcb_atom_t check = XAtom(c, "_NET_SUPPORTING_WM_CHECK");
  const std::vector<uint32_t> root = XProperty32(c, XRoot(c), check, XCB_ATOM_WINDOW);
  if (root.empty() || root[0] == 0) return false;
  const std::vector<uint32_t> self = XProperty32(c, root[0], check, XCB_ATOM_WINDOW);
  return !self.empty() && self[0] == root[0];  // else a stale check window
}
#endif

// Whether a window manager runs that keeps the maximised state of windows: an EWMH manager
// that lists the states it supports. Asked at each use, so a manager started or ended later
// is noticed; without X (Qt's offscreen platform) there is none.
bool ManagerKeepsWindowStates() {
#if defined(VORLIX_WITH_XCB)
  xcb_connection_t* c = XConnection();
  if (c == nullptr || !ManagerRuns(c)) return false;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_atom_t maximized = XAtom(c, "_NET_WM_STATE_MAXIMIZED_VERT");
  const std::vector<uint32_t> supported = XProperty32(c, screen->root, XAtom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM);
  return maximized != XCB_ATOM_NONE && std::find(supported.begin(), supported.end(), maximized) != supported.end();
#else
  return false;
#endif
}

#if defined(VORLIX_WITH_XCB)
xcb_window_t InputFocus(xcb_connection_t* c) {
  xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
  const xcb_window_t focus = r != nullptr ? r->focus : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
  std::free(r);
  return focus;
}

// The top-level window of ours whose native window (or a native window inside it, such as
// a foreign widget's) holds the server's input focus now; null when none does.
QWindow* TopLevelHoldingFocus() {
  xcb_connection_t* c = XConnection();
  if (c == nullptr) return nullptr;
  const xcb_window_t root = XRoot(c);
  xcb_window_t w = InputFocus(c);
  for (int depth = 0; depth < 16 && w != XCB_WINDOW_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT && w != root; ++depth) {
    for (QWindow* q : QGuiApplication::topLevelWindows())
      if (q->handle() != nullptr && static_cast<xcb_window_t>(q->winId()) == w) return q;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    w = t != nullptr ? t->parent : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
    std::free(t);
  }
  return nullptr;
}
#endif

// One native window of a top-level window.
class HostWindow final : public QRasterWindow {
 public:
  HostWindow(HWND hwnd, const NativeWindowInfo& info) : hwnd_(hwnd) {
    // Lets the dialogs find the native window of their owner.
    setProperty(kHwndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(hwnd)));
    Qt::WindowFlags flags = Qt::FramelessWindowHint;
    switch (info.kind) {
      case NativeWindowKind::Normal: flags |= Qt::Window; break;
      case NativeWindowKind::Dialog: flags |= Qt::Dialog; break;
      case NativeWindowKind::Popup: flags |= Qt::Tool; break;
      case NativeWindowKind::ToolTip: flags |= Qt::ToolTip; break;
    }
    if (info.topmost) flags |= Qt::WindowStaysOnTopHint;
    if (info.noActivate) flags |= Qt::WindowDoesNotAcceptFocus;
    setFlags(flags);
    // The manager iconifies the window or maps it again, maximises or restores it (its own
    // keys, a task bar, another program's request): the layer follows. Without a manager
    // that keeps states the layer maximises windows itself, and Qt's state is no word of a
    // manager's.
    QObject::connect(this, &QWindow::windowStateChanged, this, [this](Qt::WindowState state) {
      if (IsWindow(hwnd_)) InputNativeMinimized(hwnd_, state == Qt::WindowMinimized);
      if (IsWindow(hwnd_) && state != Qt::WindowMinimized && ManagerKeepsWindowStates())
        InputNativeMaximized(hwnd_, state == Qt::WindowMaximized);
    });
  }

  HWND Handle() const { return hwnd_; }

  // Whether the desktop's input method composes text for the focused window inside: Qt asks
  // on focus changes and when told the answer changed.
  void SetInputMethodEnabled(bool enabled) {
    if (enabled == inputMethodEnabled_) return;
    inputMethodEnabled_ = enabled;
    if (QGuiApplication::focusWindow() != this) return;
    // A composition in progress is dropped, not committed into a window that takes none.
    if (!enabled) QGuiApplication::inputMethod()->reset();
    QGuiApplication::inputMethod()->update(Qt::ImEnabled);
  }

  // A layered window: constant opacity, and without the pixels of its colour key.
  void SetLayered(DWORD flags, COLORREF key, BYTE alpha) {
    setOpacity((flags & LWA_ALPHA) ? alpha / 255.0 : 1.0);
    colorKeyed_ = (flags & LWA_COLORKEY) != 0;
    key_ = key;
    if (!colorKeyed_) ApplyMask(QRegion());
  }
  // The window's own shape (a window region), kept apart from the colour key's pixels:
  // the native window shows, and takes the mouse, where both allow.
  void SetShape(const Region* shape) {
    shaped_ = shape != nullptr;
    shape_ = QRegion();
    if (shape != nullptr) {
      for (const RECT& r : shape->Rects()) shape_ += QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (!colorKeyed_) ApplyMask(QRegion());
  }
  // Cuts the colour key's pixels out of the window (a shape, so it works without a
  // compositor) from the backing image as it stands.
  void UpdateMask(const Surface& s) {
    if (!colorKeyed_) return;
    const std::uint32_t key = (static_cast<std::uint32_t>(GetRValue(key_)) << 16) |
                              (static_cast<std::uint32_t>(GetGValue(key_)) << 8) | GetBValue(key_);
    QRegion shown;
    for (int y = 0; y < s.Height(); ++y) {
      const std::uint32_t* row = s.Row(y);
      for (int x = 0; x < s.Width();) {
        while (x < s.Width() && (row[x] & 0x00FFFFFFu) == key) ++x;
        const int start = x;
        while (x < s.Width() && (row[x] & 0x00FFFFFFu) != key) ++x;
        if (x > start) shown += QRect(start, y, x - start, 1);
      }
    }
    ApplyMask(shown);
  }

 protected:
  // keyed: the colour key's pixels that show (empty when the window has no colour key).
  void ApplyMask(const QRegion& keyed) {
    if (!colorKeyed_ && !shaped_) {
      setMask(QRegion());
      return;
    }
    QRegion shown = colorKeyed_ ? keyed : shape_;
    if (colorKeyed_ && shaped_) shown &= shape_;
    // A window cut away entirely would take an empty mask as "no mask": one pixel stays.
    setMask(shown.isEmpty() ? QRegion(0, 0, 1, 1) : shown);
  }

  void paintEvent(QPaintEvent* event) override {
    POINT origin{};
    Surface* s = GetWindowSurface(hwnd_, &origin);
    if (s == nullptr || s->IsEmpty() || s->Stride() <= 0) return;
    const QImage image(reinterpret_cast<const uchar*>(s->Bits()), s->Width(), s->Height(),
                       static_cast<qsizetype>(s->Stride()) * 4, QImage::Format_RGB32);
    QPainter painter(this);
    const QRect r = event->rect();
    painter.drawImage(r, image, r);
  }

  void mousePressEvent(QMouseEvent* e) override {
    ++g_userActions;
    Button(e, true);
  }
  void mouseDoubleClickEvent(QMouseEvent* e) override { Button(e, true); }  // our own synthesis decides
  void mouseReleaseEvent(QMouseEvent* e) override { Button(e, false); }
  void mouseMoveEvent(QMouseEvent* e) override { InputMouseMove(ScreenPoint(e->globalPosition()), ModifiersOf(e->modifiers())); }
  void wheelEvent(QWheelEvent* e) override {
    const int delta = e->angleDelta().y();
    if (delta != 0) InputMouseWheel(delta, ScreenPoint(e->globalPosition()), ModifiersOf(e->modifiers()));
  }

  void keyPressEvent(QKeyEvent* e) override {
    ++g_userActions;
    Key(e, true);
  }
  void keyReleaseEvent(QKeyEvent* e) override { Key(e, false); }

  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::InputMethod: {
        auto* im = static_cast<QInputMethodEvent*>(e);
        const QString commit = im->commitString();
        // A composition starts with the first text in progress and ends with the commit
        // (or when the text in progress is dropped).
        const bool preedit = !im->preeditString().isEmpty();
        if (composing_ && (!preedit || !commit.isEmpty())) {
          InputComposition(false);
          composing_ = false;
        }
        if (preedit && !composing_) {
          InputComposition(true);
          composing_ = true;
        }
        if (!commit.isEmpty()) {
          InputKey(VK_PROCESSKEY, true);
          InputText(std::u16string_view(reinterpret_cast<const char16_t*>(commit.utf16()),
                                        static_cast<size_t>(commit.size())));
          InputKey(VK_PROCESSKEY, false);
        }
        im->accept();
        return true;
      }
      case QEvent::InputMethodQuery: {
        auto* q = static_cast<QInputMethodQueryEvent*>(e);
        q->setValue(Qt::ImEnabled, inputMethodEnabled_);
        POINT caret{};
        GetCaretPos(&caret);
        HWND focus = GetFocus();
        if (focus != nullptr) ClientToScreen(focus, &caret);
        RECT wr{};
        GetWindowRect(hwnd_, &wr);
        q->setValue(Qt::ImCursorRectangle, QRect(caret.x - wr.left, caret.y - wr.top, 1, 16));
        q->accept();
        return true;
      }
      case QEvent::Close:
        e->ignore();
        InputCloseRequest(hwnd_);
        return true;
      case QEvent::FocusIn:
#if defined(VORLIX_WITH_XCB)
        if (XConnection() != nullptr) break;  // the backend follows the server's own events
#endif
        InputNativeActivate(hwnd_, true);
        break;
      case QEvent::FocusOut: {
        // Focus moving between two of our windows is not a deactivation of the program,
        // nor is one that the layer has activated another window since.
        HWND active = GetActiveWindow();
        QTimer::singleShot(0, [active] {
          if (QGuiApplication::focusWindow() == nullptr && GetActiveWindow() == active) InputNativeActivate(nullptr, false);
        });
        break;
      }
      case QEvent::Leave:
        // The pointer went where no event of this window follows it: the layer learns
        // where it is, so that the control it left is no longer under it.
        InputMouseMove(ScreenPoint(QCursor::pos()));
        break;
      case QEvent::Move:
      case QEvent::Resize: {
        if (!IsWindow(hwnd_)) break;
        const QRect g = geometry();
        RECT r{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        InputNativeBounds(hwnd_, r);
        break;
      }
      default:
        break;
    }
    return QRasterWindow::event(e);
  }

 private:
  // The screen point of an event from its global position: while the layer moves the
  // window itself, the native window may not be where the layer already put it.
  static POINT ScreenPoint(QPointF global) {
    return POINT{static_cast<LONG>(std::floor(global.x())), static_cast<LONG>(std::floor(global.y()))};
  }

  void Button(QMouseEvent* e, bool down) {
    MouseButton b;
    if (!ButtonOf(e->button(), &b)) return;
    InputMouseButton(b, down, ScreenPoint(e->globalPosition()), ModifiersOf(e->modifiers()));
  }

  void Key(QKeyEvent* e, bool down) {
    const bool keypad = (e->modifiers() & Qt::KeypadModifier) != 0;
    const UINT vk = VirtualKeyOfQtKey(e->key(), keypad);
    const QString text = e->text();
    const bool ascii = text.size() == 1 && text.at(0).unicode() < 0x80;
    const UINT mods = ModifiersOf(e->modifiers());
    if (vk != 0 && (text.isEmpty() || ascii)) {
      InputKey(vk, down, mods, e->isAutoRepeat());
      return;
    }
    // Text the US layout cannot type from the key: the key is the input method's and the
    // characters arrive as typed text.
    if (down && !text.isEmpty()) {
      InputKey(VK_PROCESSKEY, true, mods, e->isAutoRepeat());
      InputText(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())));
    } else if (!down && !text.isEmpty()) {
      InputKey(VK_PROCESSKEY, false, mods);
    }
  }

  HWND hwnd_;
  bool composing_ = false;  // an input method's composition is in progress
  bool inputMethodEnabled_ = true;  // the focused window takes the input method's text
  bool colorKeyed_ = false;  // LWA_COLORKEY is set
  COLORREF key_ = 0;         // the colour keyed out
  bool shaped_ = false;      // the window has a shape of its own
  QRegion shape_;            // that shape, window coordinates
};

// Posted by Wake from any thread; its delivery ends the GUI thread's wait.
class WakeTarget final : public QObject {
 public:
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) return true;
    return QObject::event(e);
  }
};

#if defined(VORLIX_WITH_XCB)
// Calls back on every property change of the root window (a manager starting announces
// itself there, and keeps changing root properties as it goes on).
class RootPropertyWatch final : public QAbstractNativeEventFilter {
 public:
  // focusIn: called with the window of each focus change into a window (or a window inside
  // it) and the sequence number it came after, in the server's order.
  RootPropertyWatch(xcb_connection_t* c, std::function<void()> changed,
                    std::function<void(xcb_window_t, uint32_t)> focusIn)
      : root_(XRoot(c)), changed_(std::move(changed)), focusIn_(std::move(focusIn)) {
    // Added to the events this program already takes on the root window, Qt's included.
    xcb_get_window_attributes_reply_t* a =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, root_), nullptr);
    const uint32_t mask = (a != nullptr ? a->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    std::free(a);
    xcb_change_window_attributes(c, root_, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
  }
  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* e = static_cast<const xcb_generic_event_t*>(message);
    if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
        reinterpret_cast<const xcb_property_notify_event_t*>(e)->window == root_)
      changed_();
    if ((e->response_type & 0x7F) == XCB_FOCUS_IN) {
      const auto* f = reinterpret_cast<const xcb_focus_in_event_t*>(e);
      if (f->detail != XCB_NOTIFY_DETAIL_POINTER) focusIn_(f->event, e->full_sequence);
    }
    return false;
  }

 private:
  xcb_window_t root_;              // the screen's root window
  std::function<void()> changed_;  // what runs on a change
  std::function<void(xcb_window_t, uint32_t)> focusIn_;
};
#endif

#if defined(VORLIX_WITH_XCB)
// The X server's time as it is now, read on a connection of its own to the display DISPLAY
// names, the one Qt opened (the program is given no -display), since Qt's reader thread
// takes every event of Qt's connection: a property change on a window of its own comes
// back stamped with it.
class ServerClock {
 public:
  ~ServerClock() {
    if (c_ != nullptr) xcb_disconnect(c_);
  }
  // XCB_CURRENT_TIME when the server cannot be asked.
  xcb_timestamp_t Now() {
    if (!Open()) return XCB_CURRENT_TIME;
    xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
    xcb_flush(c_);
    while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
      const bool stamped = (e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY;
      const xcb_timestamp_t t = stamped ? reinterpret_cast<xcb_property_notify_event_t*>(e)->time : 0;
      std::free(e);
      if (stamped) return t;
    }
    return XCB_CURRENT_TIME;  // the connection broke
  }

 private:
  bool Open() {
    if (c_ != nullptr) return !xcb_connection_has_error(c_);
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return false;
    window_ = xcb_generate_id(c_);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, XRoot(c_), 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    return true;
  }
  xcb_connection_t* c_ = nullptr;  // made on first use
  xcb_window_t window_ = 0;        // unmapped, its property changed to read the time
};
#endif

class QtBackend final : public Backend {
 public:
  QtBackend() : wake_(std::make_unique<WakeTarget>()) {
#if defined(VORLIX_WITH_XCB)
    activationTimer_.setSingleShot(true);
    QObject::connect(&activationTimer_, &QTimer::timeout, wake_.get(), [this] { CheckActivation(); });
    if (xcb_connection_t* c = XConnection()) {
      // The server's focus changes, each in its order, not Qt's word on them: Qt passes on
      // a change only when it moves its own focus window, and its own can run ahead of the
      // server's (a window it took for focused on a request the manager then dropped), so
      // a focus that went away and came back can reach the program as nothing at all.
      rootWatch_ = std::make_unique<RootPropertyWatch>(
          c, [this] { ScheduleMapCheck(); },
          [this](xcb_window_t id, uint32_t sequence) {
            QMetaObject::invokeMethod(
                wake_.get(), [this, id, sequence] { FollowNativeFocus(id, sequence); }, Qt::QueuedConnection);
          });
      QCoreApplication::instance()->installNativeEventFilter(rootWatch_.get());
    }
#endif
  }
  ~QtBackend() override {
#if defined(VORLIX_WITH_XCB)
    if (rootWatch_ != nullptr) QCoreApplication::instance()->removeNativeEventFilter(rootWatch_.get());
#endif
    windows_.clear();
  }

  void CreateNativeWindow(HWND hwnd, const NativeWindowInfo& info, const RECT& r) override {
    auto w = std::make_unique<HostWindow>(hwnd, info);
    if (info.owner != nullptr) {
      auto it = windows_.find(info.owner);
      if (it != windows_.end()) w->setTransientParent(it->second.get());
    }
    w->setGeometry(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    w->setCursor(CursorOf(cursor_));
    if (info.layeredFlags != 0) w->SetLayered(info.layeredFlags, info.colorKey, info.alpha);
    if (info.shape) w->SetShape(&*info.shape);
    windows_[hwnd] = std::move(w);
  }
  void DestroyNativeWindow(HWND hwnd) override {
    auto it = windows_.find(hwnd);
    if (it == windows_.end()) return;
    PlaceNativeWidgets(hwnd, true);  // a native window takes its native children with it
    std::unique_ptr<HostWindow> w = std::move(it->second);
    windows_.erase(it);
    w->hide();
  }
  void SetNativeBounds(HWND hwnd, const RECT& r) override {
    if (HostWindow* w = Find(hwnd)) {
      const QRect g(r.left, r.top, r.right - r.left, r.bottom - r.top);
      if (w->geometry() != g) w->setGeometry(g);
    }
  }
  void ShowNativeWindow(HWND hwnd, bool show, bool activate) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr) return;
    if (!show) {
      w->hide();
      return;
    }
    w->show();
    if (activate) Activate(w);
    PlaceNativeWidgets(hwnd);
  }
  void RaiseNativeWindow(HWND hwnd) override {
    if (HostWindow* w = Find(hwnd)) w->raise();
  }
#if defined(VORLIX_WITH_XCB)
  // A focus change into the native window id (ours or not).
  void FollowNativeFocus(xcb_window_t id, uint32_t sequence) {
    for (auto& [h, w] : windows_) {
      if (w->handle() == nullptr || static_cast<xcb_window_t>(w->winId()) != id) continue;
      if (g_activationWatched == h && static_cast<int32_t>(sequence - g_activationSequence) >= 0)
        g_activationWatched = nullptr;
      if (IsWindow(h)) InputNativeActivate(h, true);
      return;
    }
  }
#endif
  bool NativeWindowActive(HWND hwnd) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr) return true;
#if defined(VORLIX_WITH_XCB)
    if (XConnection() != nullptr) return TopLevelHoldingFocus() == w;
#endif
    return QGuiApplication::focusWindow() == w;
  }
  void ActivateNativeWindow(HWND hwnd) override {
    if (HostWindow* w = Find(hwnd)) {
      w->raise();
      Activate(w);
    }
  }
  void SetNativeTitle(HWND hwnd, const WideString& title) override {
    if (HostWindow* w = Find(hwnd)) {
      w->setTitle(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
    }
  }
  void SetNativeIcon(HWND hwnd, const NativeIcon& small, const NativeIcon& big) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr) return;
    // One QIcon with both sizes: the desktop picks the one it needs (_NET_WM_ICON carries
    // every size it holds).
    QIcon icon;
    for (const NativeIcon* n : {&small, &big}) {
      if (n->width <= 0 || n->height <= 0 ||
          n->argb.size() < static_cast<size_t>(n->width) * static_cast<size_t>(n->height))
        continue;
      QImage image(n->width, n->height, QImage::Format_ARGB32);
      for (int y = 0; y < n->height; ++y)
        std::memcpy(image.scanLine(y), n->argb.data() + static_cast<size_t>(y) * static_cast<size_t>(n->width),
                    static_cast<size_t>(n->width) * 4);
      icon.addPixmap(QPixmap::fromImage(image));
    }
    w->setIcon(icon);
  }
  void SetNativeLayered(HWND hwnd, DWORD flags, COLORREF key, BYTE alpha) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr) return;
    w->SetLayered(flags, key, alpha);
    POINT origin{};
    if (const Surface* s = GetWindowSurface(hwnd, &origin)) w->UpdateMask(*s);
  }
  void SetNativeShape(HWND hwnd, const Region* shape) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr) return;
    w->SetShape(shape);
    POINT origin{};
    if (const Surface* s = GetWindowSurface(hwnd, &origin)) w->UpdateMask(*s);
  }
  void PresentNativeWindow(HWND hwnd, const Surface& surface, const RECT& r) override {
    if (HostWindow* w = Find(hwnd)) {
      w->UpdateMask(surface);
      w->update(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
      PlaceNativeWidgets(hwnd);
    }
  }
  void SetCursorShape(int cursorId) override {
    cursor_ = cursorId;
    const QCursor c = CursorOf(cursorId);
    for (auto& [h, w] : windows_) w->setCursor(c);
  }
  void ProcessEvents(int timeoutMs) override {
    if (timeoutMs == 0) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      return;
    }
    // A timer bounds the wait; Wake's posted event or any native event ends it sooner.
    QTimer timer;
    timer.setSingleShot(true);
    if (timeoutMs > 0) timer.start(timeoutMs);
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  void Wake() override { QCoreApplication::postEvent(wake_.get(), new QEvent(QEvent::User)); }
  bool BeginNativeMove(HWND hwnd) override {
    HostWindow* w = Find(hwnd);
    return w != nullptr && w->startSystemMove();
  }
  void Beep(UINT) override { QApplication::beep(); }
  void SetNativeInputMethod(HWND hwnd, bool enabled) override {
    if (HostWindow* w = Find(hwnd)) w->SetInputMethodEnabled(enabled);
  }
  void SetNativeModal(HWND hwnd, HWND opener, bool modal) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr) return;
    w->setTransientParent(opener != nullptr ? Find(opener) : nullptr);
    // Window-modal: Qt then announces _NET_WM_STATE_MODAL and blocks only the opener's
    // chain, which the layer has disabled anyway; windows transient for this one stay live.
    w->setModality(modal ? Qt::WindowModal : Qt::NonModal);
  }
  void SetNativeMinimized(HWND hwnd, bool minimized) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr || !w->isVisible()) return;
    if (minimized) {
      w->showMinimized();
    } else {
      w->showNormal();
      Activate(w);
    }
  }
  bool SetNativeMaximized(HWND hwnd, bool maximized) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr || !ManagerKeepsWindowStates()) return false;
    // A window the layer maximised itself (before the manager came) it restores itself.
    if (!maximized && !(w->windowStates() & Qt::WindowMaximized)) return false;
    // Qt announces the state in _NET_WM_STATE before the window is mapped and asks the
    // manager by the _NET_WM_STATE client message once it is.
    w->setWindowStates(maximized ? Qt::WindowMaximized : Qt::WindowNoState);
    return true;
  }
  void BeginNativeResize(HWND hwnd, LRESULT hit) override {
    HostWindow* w = Find(hwnd);
    if (w == nullptr) return;
    Qt::Edges edges;
    if (hit == HTLEFT || hit == HTTOPLEFT || hit == HTBOTTOMLEFT) edges |= Qt::LeftEdge;
    if (hit == HTRIGHT || hit == HTTOPRIGHT || hit == HTBOTTOMRIGHT) edges |= Qt::RightEdge;
    if (hit == HTTOP || hit == HTTOPLEFT || hit == HTTOPRIGHT) edges |= Qt::TopEdge;
    if (hit == HTBOTTOM || hit == HTBOTTOMLEFT || hit == HTBOTTOMRIGHT) edges |= Qt::BottomEdge;
    if (edges) w->startSystemResize(edges);
  }

 private:
#if defined(VORLIX_WITH_XCB)
  // A window shown while a window manager starts can have its map request lost: the
  // manager took the request over from the server but never acted on it, and the window
  // stays unmapped for good while the program takes it for shown. Once a manager runs,
  // every window of ours that is shown, not minimised, not mapped and not managed (no
  // WM_STATE) asks to be mapped again; a manager that already has the request pending
  // takes the second one for the same window. A manager still starting may lose the new
  // request too, and may change no root property after it: while a window stays lost it
  // asks again every second, for a minute at most.
  void ScheduleMapCheck(int delayMs = 0) {
    if (mapCheckPending_) return;
    mapCheckPending_ = true;
    QTimer::singleShot(delayMs, wake_.get(), [this] {
      mapCheckPending_ = false;
      if (MapLostWindows()) {
        if (++mapRetries_ <= 60) ScheduleMapCheck(1000);
      } else {
        mapRetries_ = 0;
      }
    });
  }
  // Whether a window was lost (and asked to be mapped again).
  bool MapLostWindows() {
    xcb_connection_t* c = XConnection();
    if (c == nullptr || !ManagerRuns(c)) return false;
    const xcb_atom_t wmState = XAtom(c, "WM_STATE");
    bool mapped = false;
    for (auto& [h, w] : windows_) {
      if (!w->isVisible() || (w->flags() & Qt::WindowType_Mask) == Qt::ToolTip ||
          (w->windowStates() & Qt::WindowMinimized))
        continue;
      const auto id = static_cast<xcb_window_t>(w->winId());
      xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
      const bool unmapped = a != nullptr && !a->override_redirect && a->map_state == XCB_MAP_STATE_UNMAPPED;
      std::free(a);
      if (!unmapped || !XProperty32(c, id, wmState, wmState).empty()) continue;
      xcb_map_window(c, id);
      mapped = true;
    }
    if (mapped) xcb_flush(c);
    return mapped;
  }

  // Asks for the activation of a shown window. Qt stamps its request with the time of the
  // last event it saw, and the server drops a focus change older than the last one made.
  // A message box answered by a key goes, the manager passes the focus on by itself (to the
  // disabled main window) stamped later than that key, and the layer brings the box's opener
  // back: stamped with the key's time, the request and the focus change the manager makes
  // on it are dropped, and the dialog the layer draws active never gets the keys. A mapped
  // window is therefore asked for with the server's time now; one not mapped yet is asked
  // for so once it is (Qt's own request made as it maps would come late: after a window
  // the program activated since, and take the focus from it).
  void Activate(HostWindow* w) {
    if (XConnection() == nullptr) {
      w->requestActivate();
      return;
    }
    WatchActivation(w, ActivateNow(w));
  }
  bool ActivateNow(HostWindow* w) {
    xcb_connection_t* c = XConnection();
    if (c == nullptr) return false;
    const auto id = static_cast<xcb_window_t>(w->winId());
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    if (!viewable) return false;
    const xcb_timestamp_t now = clock_.Now();
    if (now == XCB_CURRENT_TIME) return false;
    // The user's time goes where Qt keeps it (a window of its own named on ours).
    const std::vector<uint32_t> timeWindow = XProperty32(c, id, XAtom(c, "_NET_WM_USER_TIME_WINDOW"), XCB_ATOM_WINDOW);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, timeWindow.empty() ? id : timeWindow[0],
                        XAtom(c, "_NET_WM_USER_TIME"), XCB_ATOM_CARDINAL, 32, 1, &now);
    const xcb_atom_t activeWindow = XAtom(c, "_NET_ACTIVE_WINDOW");
    const std::vector<uint32_t> supported = ManagerRuns(c) ? XProperty32(c, XRoot(c), XAtom(c, "_NET_SUPPORTED"), XCB_ATOM_ATOM)
                                                           : std::vector<uint32_t>{};
    if (std::find(supported.begin(), supported.end(), activeWindow) != supported.end()) {
      xcb_client_message_event_t e{};
      e.response_type = XCB_CLIENT_MESSAGE;
      e.format = 32;
      e.window = id;
      e.type = activeWindow;
      e.data.data32[0] = 1;  // from an application
      e.data.data32[1] = now;
      const QWindow* focus = QGuiApplication::focusWindow();
      e.data.data32[2] = focus != nullptr ? static_cast<uint32_t>(focus->winId()) : 0;
      xcb_send_event(c, 0, XRoot(c), XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                     reinterpret_cast<const char*>(&e));
    } else {
      xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, now);
    }
    xcb_flush(c);
    return true;
  }

  // A request can still come to nothing: a manager busy with windows mapping, or with a
  // focus change of its own made in the same moment, drops it without a word, and the
  // window the program activated never gets the keys. The last window asked for is asked
  // for again a few times, until the server's focus comes to it after the request, while
  // the focus has not gone to another program and no key or button was pressed in the
  // program meanwhile.
  void WatchActivation(HostWindow* w, bool asked) {
    xcb_connection_t* c = XConnection();
    if (c == nullptr) return;
    pending_ = PendingActivation{w->Handle(), InputFocus(c), g_userActions, 0, 0, asked};
    g_activationWatched = w->Handle();
    g_activationSequence = xcb_no_operation(c).sequence;
    xcb_flush(c);
    activationTimer_.start(asked ? kActivationCheckMs : kMapCheckMs);
  }
  void CheckActivation() {
    if (pending_.hwnd == nullptr) return;
    HostWindow* w = Find(pending_.hwnd);
    xcb_connection_t* c = XConnection();
    // Its focus came (see FollowNativeFocus), another watch began, or the user acted.
    if (g_activationWatched != pending_.hwnd || w == nullptr || !w->isVisible() || c == nullptr ||
        g_userActions != pending_.userActions) {
      pending_ = PendingActivation{};
      return;
    }
    if (!pending_.asked) {
      if (ActivateNow(w)) {
        pending_.asked = true;
        pending_.focusAtRequest = InputFocus(c);
        activationTimer_.start(kActivationCheckMs);
      } else if (++pending_.waits <= kMapWaits) {
        activationTimer_.start(kMapCheckMs);
      } else {
        pending_ = PendingActivation{};
      }
      return;
    }
    const xcb_window_t focus = InputFocus(c);
    const bool reached = focus == static_cast<xcb_window_t>(w->winId());
    const bool takenElsewhere = focus != pending_.focusAtRequest && !IsOurWindow(focus);
    if (reached || takenElsewhere || ++pending_.tries > kActivationTries) {
      pending_ = PendingActivation{};
      // The server's focus came to it while Qt, taking it for focused already, said nothing.
      if (reached && GetActiveWindow() != w->Handle()) InputNativeActivate(w->Handle(), true);
      return;
    }
    ActivateNow(w);
    activationTimer_.start(kActivationCheckMs);
  }
  bool IsOurWindow(xcb_window_t id) const {
    for (const auto& [h, w] : windows_)
      if (w->handle() != nullptr && static_cast<xcb_window_t>(w->winId()) == id) return true;
    return false;
  }

  struct PendingActivation {
    HWND hwnd = nullptr;                  // the window last asked for; null: none watched
    xcb_window_t focusAtRequest = XCB_WINDOW_NONE;
    unsigned userActions = 0;             // g_userActions when asked
    int tries = 0;                        // checks made since the request
    int waits = 0;                        // checks made while it was not mapped
    bool asked = false;                   // the request was made (the window was mapped)
  };
  static constexpr int kActivationCheckMs = 200, kActivationTries = 10;  // two seconds
  static constexpr int kMapCheckMs = 20, kMapWaits = 250;                // five seconds
  PendingActivation pending_;
  QTimer activationTimer_;  // the next check of the watched activation
  ServerClock clock_;                              // the server's time for activations
  std::unique_ptr<RootPropertyWatch> rootWatch_;  // calls ScheduleMapCheck; null off X
  bool mapCheckPending_ = false;                  // a check is queued
  int mapRetries_ = 0;                            // checks in a row that found a lost window
#else
  void Activate(HostWindow* w) { w->requestActivate(); }
#endif
  HostWindow* Find(HWND hwnd) {
    auto it = windows_.find(hwnd);
    return it == windows_.end() ? nullptr : it->second.get();
  }

  void DefineCursorImage(int cursorId, int width, int height, const std::vector<std::uint32_t>& argb, int hotX,
                         int hotY) override {
    if (width <= 0 || height <= 0 || argb.size() < static_cast<size_t>(width) * static_cast<size_t>(height)) return;
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.setPixel(x, y, argb[static_cast<size_t>(y) * width + x]);
    customCursors_[cursorId] = QCursor(QPixmap::fromImage(image), hotX, hotY);
  }
  QCursor CursorOf(int cursorId) const {
    auto it = customCursors_.find(cursorId);
    return it != customCursors_.end() ? it->second : QCursor(ShapeOf(cursorId));
  }

  std::unordered_map<HWND, std::unique_ptr<HostWindow>> windows_;
  std::unique_ptr<WakeTarget> wake_;
  int cursor_ = IDC_ARROW;
  std::unordered_map<int, QCursor> customCursors_;  // pictures the program gave cursor ids
};

}  // namespace

unsigned VirtualKeyOfQtKey(int key, bool keypad) {
  if (keypad) {
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return VK_NUMPAD0 + static_cast<unsigned>(key - Qt::Key_0);
    switch (key) {
      case Qt::Key_Period: return VK_DECIMAL;
      case Qt::Key_Asterisk: return VK_MULTIPLY;
      case Qt::Key_Plus: return VK_ADD;
      case Qt::Key_Minus: return VK_SUBTRACT;
      case Qt::Key_Slash: return VK_DIVIDE;
      case Qt::Key_Enter: return VK_RETURN;
      default: break;
    }
  }
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<unsigned>('A' + (key - Qt::Key_A));
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<unsigned>('0' + (key - Qt::Key_0));
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return VK_F1 + static_cast<unsigned>(key - Qt::Key_F1);
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Print: return VK_SNAPSHOT;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Help: return VK_HELP;
    case Qt::Key_Menu: return VK_APPS;
    case Qt::Key_NumLock: return VK_NUMLOCK;
    case Qt::Key_ScrollLock: return VK_SCROLL;
    // Punctuation by the key of the US layout, shifted or not.
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    case Qt::Key_Semicolon:
    case Qt::Key_Colon: return VK_OEM_1;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return VK_OEM_PLUS;
    case Qt::Key_Comma:
    case Qt::Key_Less: return VK_OEM_COMMA;
    case Qt::Key_Minus:
    case Qt::Key_Underscore: return VK_OEM_MINUS;
    case Qt::Key_Period:
    case Qt::Key_Greater: return VK_OEM_PERIOD;
    case Qt::Key_Slash:
    case Qt::Key_Question: return VK_OEM_2;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde: return VK_OEM_3;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft: return VK_OEM_4;
    case Qt::Key_Backslash:
    case Qt::Key_Bar: return VK_OEM_5;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight: return VK_OEM_6;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl: return VK_OEM_7;
    default: return 0;
  }
}

std::unique_ptr<Backend> CreateQtBackend() { return std::make_unique<QtBackend>(); }

bool SaveWindowImage(HWND hwnd, const std::string& path) {
  POINT origin{};
  Surface* s = GetWindowSurface(hwnd, &origin);
  RECT r{};
  if (s == nullptr || s->IsEmpty() || s->Stride() <= 0 || !GetWindowRect(hwnd, &r)) return false;
  const QImage image(reinterpret_cast<const uchar*>(s->Bits()), s->Width(), s->Height(),
                     static_cast<qsizetype>(s->Stride()) * 4, QImage::Format_RGB32);
  const QRect area = QRect(origin.x, origin.y, r.right - r.left, r.bottom - r.top).intersected(image.rect());
  const std::string utf8 = AnsiToUtf8(path);
  return !area.isEmpty() && image.copy(area).save(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), "PNG");
}

namespace {

QtMessageHandler& PreviousXcbHandler() {
  static QtMessageHandler handler = nullptr;
  return handler;
}

// The X platform notes when it re-announces the state of a window it has shown again before
// the server's word that the window went away has arrived: a race it settles itself, which
// a busy GUI thread (an export between its progress steps) makes likely. Nothing failed, and
// a user reads the note as an error. Every other message goes on to the handler before us.
void QuietXcbNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (context.category != nullptr && std::strcmp(context.category, "qt.qpa.xcb") == 0 &&
      message.contains(QLatin1String("setNetWmStateOnUnmappedWindow")))
    return;
  if (QtMessageHandler previous = PreviousXcbHandler()) previous(type, context, message);
}

}  // namespace

void InstallQtBackend() {
  if (PreviousXcbHandler() == nullptr) PreviousXcbHandler() = qInstallMessageHandler(QuietXcbNotes);
  InstallQtFontEngine();  // creates the application object when there is none
  InstallQtThemes();
  InstallQtClipboard();
  InstallQtDialogs();
  InstallBackend(CreateQtBackend());
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    // The screen and its work area (under X the manager's _NET_WORKAREA, which changes
    // when a panel comes or goes).
    auto follow = [screen] {
      const QRect g = screen->geometry();
      SetScreenSize(g.width(), g.height());
      const QRect a = screen->availableGeometry();
      SetWorkArea(RECT{a.left(), a.top(), a.left() + a.width(), a.top() + a.height()});
    };
    follow();
    QObject::connect(screen, &QScreen::geometryChanged, qApp, follow);
    QObject::connect(screen, &QScreen::availableGeometryChanged, qApp, follow);
  }
}
