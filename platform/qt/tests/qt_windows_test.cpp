// The Qt host of top-level windows, on Qt's offscreen platform: native windows follow the
// layer's windows, and Qt's events arrive as the layer's messages.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QRegion>
#include <QWindow>
#include <thread>

#include "platform/qt/qt_windows.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/button.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

namespace {

std::vector<MSG> received;

LRESULT Record(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_LBUTTONDOWN || m == WM_CHAR || m == WM_CLOSE || m == WM_KEYDOWN || m == WM_USER) {
    MSG msg;
    msg.hwnd = h;
    msg.message = m;
    msg.wParam = w;
    msg.lParam = l;
    received.push_back(msg);
    if (m == WM_CLOSE) return 0;  // kept open
  }
  return DefWindowProc(h, m, w, l);
}

class QtWindowsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InstallQtBackend();
    WNDCLASS wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = MakeWindowProc(&Record);
    wc.lpszClassName = "QtHosted";
    RegisterClass(&wc);
  }
  void SetUp() override { received.clear(); }
  void TearDown() override {
    if (hwnd) DestroyWindow(hwnd);
  }
  QWindow* Native() {
    for (QWindow* w : QGuiApplication::allWindows()) {
      if (w->title() == QStringLiteral("hosted")) return w;
    }
    return nullptr;
  }
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  HWND hwnd = nullptr;
};

TEST_F(QtWindowsTest, NativeWindowFollowsTheLayersWindow) {
  hwnd = CreateWindowEx(0, "QtHosted", "hosted", WS_POPUP | WS_VISIBLE, 40, 30, 200, 100, nullptr, 0, nullptr);
  ASSERT_NE(hwnd, nullptr);
  QWindow* native = Native();
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->isVisible());
  EXPECT_EQ(native->geometry(), QRect(40, 30, 200, 100));
  EXPECT_TRUE(native->flags() & Qt::FramelessWindowHint);
  MoveWindow(hwnd, 50, 60, 120, 80, TRUE);
  EXPECT_EQ(native->geometry(), QRect(50, 60, 120, 80));
  ShowWindow(hwnd, SW_HIDE);
  EXPECT_FALSE(native->isVisible());
}

// Qt resizing the native window (a window manager, xdotool) resizes the layer's window
// through its own path: the frame is drawn again at the new size, and a window without a
// sizing border is put back to its size.
TEST_F(QtWindowsTest, TheWindowsIconsBecomeTheNativeWindowsIcon) {
  hwnd = CreateWindowEx(0, "QtHosted", "hosted", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, 0, nullptr);
  QWindow* native = Native();
  ASSERT_NE(native, nullptr);
  EXPECT_TRUE(native->icon().isNull());
  auto makeIcon = [](int size, std::uint32_t rgb) {
    std::vector<std::uint32_t> pixels(static_cast<size_t>(size * size), rgb);
    HBITMAP color = CreateBitmap(size, size, 1, 32, pixels.data());
    ICONINFO info;
    info.hbmColor = color;
    HICON icon = CreateIconIndirect(&info);
    DeleteObject(color);
    return icon;
  };
  HICON small = makeIcon(16, 0x0000FF), big = makeIcon(32, 0xFF0000);
  SendMessage(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
  SendMessage(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  const QIcon icon = native->icon();
  ASSERT_FALSE(icon.isNull());
  EXPECT_EQ(icon.availableSizes(), (QList<QSize>{QSize(16, 16), QSize(32, 32)}));
  EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().pixel(3, 3), 0xFF0000FFu);
  EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().pixel(3, 3), 0xFFFF0000u);
  SendMessage(hwnd, WM_SETICON, ICON_SMALL, 0);
  SendMessage(hwnd, WM_SETICON, ICON_BIG, 0);
  EXPECT_TRUE(native->icon().isNull()) << "no icon left";
  DestroyIcon(small);
  DestroyIcon(big);
}

TEST_F(QtWindowsTest, AResizeFromQtRedrawsTheFrameAndKeepsAFixedBorder) {
  struct Case {
    DWORD style;
    int width;  // after Qt made it 300 wide
  };
  for (const Case& c : {Case{WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300}, Case{WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 200}}) {
    hwnd = CreateWindowEx(0, "QtHosted", "hosted", c.style, 40, 30, 200, 150, nullptr, 0, nullptr);
    Pump();
    QWindow* native = Native();
    ASSERT_NE(native, nullptr);
    native->resize(300, 200);
    QCoreApplication::processEvents();
    Pump();
    RECT r{};
    GetWindowRect(hwnd, &r);
    EXPECT_EQ(r.right - r.left, c.width) << std::hex << c.style;
    EXPECT_EQ(native->width(), c.width);
    if (c.width == 300) {
      Surface* s = GetWindowSurface(hwnd);
      ASSERT_NE(s, nullptr);
      EXPECT_EQ(s->Pixel(210, 10), s->Pixel(100, 10)) << "the caption runs past the old edge";
      EXPECT_NE(s->Pixel(299, 100), 0u) << "the new right border is drawn";
    }
    DestroyWindow(hwnd);
    hwnd = nullptr;
  }
}

TEST_F(QtWindowsTest, QtInputBecomesMessages) {
  hwnd = CreateWindowEx(0, "QtHosted", "hosted", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, 0, nullptr);
  QWindow* native = Native();
  ASSERT_NE(native, nullptr);
  Pump();
  received.clear();
  // Devices of the test's own: Qt's default ones would outlive the application object.
  QPointingDevice mouse(QStringLiteral("mouse"), 1, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
  QInputDevice keyboard(QStringLiteral("keyboard"), 2, QInputDevice::DeviceType::Keyboard);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(15, 25), QPointF(115, 125), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier, &mouse);
  QCoreApplication::sendEvent(native, &press);
  SetFocus(hwnd);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 0, 0, 0, QStringLiteral("A"), false, 1, &keyboard);
  QCoreApplication::sendEvent(native, &key);
  QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, 0, 0, 0, QString::fromUtf8("\xE9\x82\xAE"), false, 1,
                    &keyboard);  // 邮
  QCoreApplication::sendEvent(native, &chinese);
  QCloseEvent close;
  QCoreApplication::sendEvent(native, &close);
  Pump();
  std::vector<UINT> kinds;
  for (const MSG& m : received) kinds.push_back(m.message);
  // The input method's key comes as VK_PROCESSKEY, its text as the GBK byte pair.
  ASSERT_EQ(kinds, (std::vector<UINT>{WM_LBUTTONDOWN, WM_KEYDOWN, WM_CHAR, WM_KEYDOWN, WM_CHAR, WM_CHAR, WM_CLOSE}));
  EXPECT_EQ(GET_X_LPARAM(received[0].lParam), 15);
  EXPECT_EQ(GET_Y_LPARAM(received[0].lParam), 25);
  EXPECT_EQ(received[2].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(received[3].wParam, static_cast<WPARAM>(VK_PROCESSKEY));
  EXPECT_EQ(received[4].wParam, 0xD3u) << "GBK lead byte of the character";
  EXPECT_EQ(received[5].wParam, 0xCAu);
  EXPECT_TRUE(native->isVisible()) << "closing is the window procedure's decision";
}

// The pointer over a push button inside a hosted window makes it hot (the theme's light
// highlight), and the pointer leaving the native window (Qt's leave) ends that: the
// button's WM_MOUSELEAVE arrives through the backend.
TEST_F(QtWindowsTest, ThePointerEnteringAndLeavingMakesAButtonHotAndPlainAgain) {
  RegisterButtonWindowClass();
  hwnd = CreateWindowEx(0, "QtHosted", "hosted", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100, nullptr, 0, nullptr);
  HWND button = CreateWindowEx(0, "BUTTON", "", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 20, 20, 80, 30, hwnd, 0, nullptr);
  QWindow* native = Native();
  ASSERT_NE(native, nullptr);
  Pump();
  auto face = [&] {
    Pump();
    UpdateWindow(button);
    HDC dc = GetDC(button);
    const COLORREF c = GetPixel(dc, 6, 15);
    ReleaseDC(button, dc);
    return c;
  };
  const COLORREF rest = face();
  QPointingDevice mouse(QStringLiteral("mouse"), 1, QInputDevice::DeviceType::Mouse,
                        QPointingDevice::PointerType::Generic, QInputDevice::Capability::Position, 1, 3);
  QCursor::setPos(140, 135);
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 35), QPointF(140, 135), Qt::NoButton, Qt::NoButton, Qt::NoModifier,
                   &mouse);
  QCoreApplication::sendEvent(native, &move);
  const COLORREF hot = face();
  EXPECT_NE(hot, rest) << "hot under the pointer";
  QCursor::setPos(600, 500);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(native, &leave);
  EXPECT_EQ(face(), rest) << "plain again once the pointer left the window";
  DestroyWindow(button);
}

TEST_F(QtWindowsTest, PostMessageFromAWorkerWakesTheQtWait) {
  hwnd = CreateWindowEx(0, "QtHosted", "hosted", WS_POPUP, 0, 0, 10, 10, nullptr, 0, nullptr);
  Pump();
  HWND target = hwnd;
  std::thread worker([target] { PostMessage(target, WM_USER, 42, 0); });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, hwnd, WM_USER, WM_USER));
  EXPECT_EQ(m.wParam, 42u);
  worker.join();
}

TEST_F(QtWindowsTest, LayeredWindowsAreTranslucentAndKeyedOut) {
  hwnd = CreateWindowEx(WS_EX_LAYERED, "QtHosted", "hosted", WS_POPUP | WS_VISIBLE, 10, 10, 20, 10, nullptr, 0,
                        nullptr);
  QWindow* native = Native();
  ASSERT_NE(native, nullptr);
  // White with a red column at x 5.
  HDC dc = GetDC(hwnd);
  RECT all{0, 0, 20, 10}, column{5, 0, 6, 10};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, white);
  FillRect(dc, &column, red);
  DeleteObject(white);
  DeleteObject(red);
  ReleaseDC(hwnd, dc);
  Pump();
  ASSERT_TRUE(SetLayeredWindowAttributes(hwnd, RGB(255, 255, 255), 200, LWA_ALPHA | LWA_COLORKEY));
  EXPECT_NEAR(native->opacity(), 200 / 255.0, 0.01);
  EXPECT_EQ(native->mask(), QRegion(5, 0, 1, 10)) << "only the red column shows";
  COLORREF key = 0;
  BYTE alpha = 0;
  DWORD flags = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags));
  EXPECT_EQ(key, RGB(255, 255, 255));
  EXPECT_EQ(alpha, 200);
  EXPECT_EQ(flags, LWA_ALPHA | LWA_COLORKEY);
  // Without the style the window shows plainly and takes no attributes.
  SetWindowLongPtr(hwnd, GWL_EXSTYLE, 0);
  EXPECT_NEAR(native->opacity(), 1.0, 0.01);
  EXPECT_TRUE(native->mask().isEmpty());
  EXPECT_FALSE(GetLayeredWindowAttributes(hwnd, &key, &alpha, &flags));
  EXPECT_FALSE(SetLayeredWindowAttributes(hwnd, 0, 100, LWA_ALPHA));
}

// A window region cuts the native window to its shape, also together with a colour key,
// and taking it away shows the whole window again.
TEST_F(QtWindowsTest, AWindowRegionMasksTheNativeWindow) {
  hwnd = CreateWindowEx(WS_EX_LAYERED, "QtHosted", "hosted", WS_POPUP | WS_VISIBLE, 10, 10, 20, 10, nullptr, 0,
                        nullptr);
  QWindow* native = Native();
  ASSERT_NE(native, nullptr);
  ASSERT_TRUE(SetWindowRgn(hwnd, CreateRectRgn(0, 0, 8, 10), TRUE));
  Pump();
  EXPECT_EQ(native->mask(), QRegion(0, 0, 8, 10));
  // White with red columns at x 5 and x 12, keyed white: only the column inside shows.
  HDC dc = GetWindowDC(hwnd);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255)), red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 20, 10}, column{5, 0, 6, 10}, column2{12, 0, 13, 10};
  FillRect(dc, &all, white);
  FillRect(dc, &column, red);
  FillRect(dc, &column2, red);
  DeleteObject(white);
  DeleteObject(red);
  ReleaseDC(hwnd, dc);
  ASSERT_TRUE(SetLayeredWindowAttributes(hwnd, RGB(255, 255, 255), 255, LWA_COLORKEY));
  Pump();
  EXPECT_EQ(native->mask(), QRegion(5, 0, 1, 10));
  SetWindowLongPtr(hwnd, GWL_EXSTYLE, 0);
  EXPECT_EQ(native->mask(), QRegion(0, 0, 8, 10)) << "the shape outlives the colour key";
  ASSERT_TRUE(SetWindowRgn(hwnd, nullptr, TRUE));
  EXPECT_TRUE(native->mask().isEmpty());
}

TEST_F(QtWindowsTest, KeysMapToVirtualKeys) {
  struct Case {
    int key;
    bool keypad;
    unsigned vk;
  };
  for (const Case& c : {Case{Qt::Key_Q, false, 'Q'}, Case{Qt::Key_5, true, VK_NUMPAD5},
                        Case{Qt::Key_Period, true, VK_DECIMAL}, Case{Qt::Key_Exclam, false, '1'},
                        Case{Qt::Key_Apostrophe, false, VK_OEM_7}, Case{Qt::Key_F10, false, VK_F10},
                        Case{Qt::Key_Enter, false, VK_RETURN}, Case{Qt::Key_unknown, false, 0u}}) {
    EXPECT_EQ(VirtualKeyOfQtKey(c.key, c.keypad), c.vk) << c.key;
  }
}

}  // namespace
