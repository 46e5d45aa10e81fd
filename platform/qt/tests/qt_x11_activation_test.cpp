// Activating a window of ours on a real X display after something else moved the focus
// since the last event the program saw: a window manager passing the focus on of its own as
// a message box goes, before the program brings the box's opener back. The activation must
// still reach the window. Run by tests/x11_activation_check.sh on an Xvfb display of its
// own, without a manager and under xfwm4; skipped elsewhere (offscreen).
#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWindow>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/qt/qt_windows.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

namespace {

LRESULT Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

class QtX11Activation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (std::getenv("DISPLAY") == nullptr || platform == nullptr || std::string(platform) != "xcb") return;
    InstallQtBackend();
    WNDCLASS wc;
    wc.style = 0;
    wc.lpfnWndProc = MakeWindowProc(&Plain);
    wc.lpszClassName = "X11Activated";
    RegisterClass(&wc);
  }
  void SetUp() override {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (std::getenv("DISPLAY") == nullptr || platform == nullptr || std::string(platform) != "xcb")
      GTEST_SKIP() << "needs an X display (tests/x11_activation_check.sh)";
    other = xcb_connect(nullptr, nullptr);
    ASSERT_FALSE(xcb_connection_has_error(other));
  }
  void TearDown() override {
    for (HWND h : windows) DestroyWindow(h);
    if (other != nullptr) xcb_disconnect(other);
  }
  // Runs the program's loop until the condition holds, for 20 s at most.
  bool PumpUntil(const std::function<bool()>& ready) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!ready()) {
      if (std::chrono::steady_clock::now() > end) return false;
      MSG m;
      while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessage(&m);
      }
      QCoreApplication::processEvents();
      usleep(10000);
    }
    return true;
  }
  HWND Shown(const char* title, int x) {
    HWND h = CreateWindowEx(0, "X11Activated", title, WS_POPUP | WS_VISIBLE, x, 40, 200, 120, nullptr, 0, nullptr);
    windows.push_back(h);
    return h;
  }
  xcb_window_t Native(const char* title) {
    for (QWindow* w : QGuiApplication::allWindows())
      if (w->title() == QString::fromUtf8(title)) return static_cast<xcb_window_t>(w->winId());
    return 0;
  }
  bool Viewable(xcb_window_t w) {
    xcb_get_window_attributes_reply_t* a = xcb_get_window_attributes_reply(other, xcb_get_window_attributes(other, w), nullptr);
    const bool viewable = a != nullptr && a->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(a);
    return viewable;
  }
  // The window that has the keyboard focus, or its top-level (a manager's frame holds ours).
  bool Focused(xcb_window_t w) {
    xcb_get_input_focus_reply_t* r = xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr);
    const xcb_window_t focus = r != nullptr ? r->focus : 0;
    std::free(r);
    return focus == w;
  }
  xcb_connection_t* other = nullptr;  // another program on the display: moves the focus, reads it
  std::vector<HWND> windows;
};

// Another program takes the focus from the program at the server's time now, later than
// any event the program has seen (as a manager passes the focus on when a window of ours
// goes), and the layer activates a window of its own before it hears of it: the window gets
// the focus. (Stamped with the time of the program's last event, the request was older than
// the other's focus change, and the server, or the manager's focus change made on it, was
// dropped.) Once as the layer follows the focus to the other window of ours, once straight
// after the other program's change.
TEST_F(QtX11Activation, AnActivationAfterAFocusChangeElsewhereTakesTheFocus) {
  HWND first = Shown("first", 40);
  HWND second = Shown("second", 300);
  const xcb_window_t a = Native("first"), b = Native("second");
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  ASSERT_TRUE(PumpUntil([&] { return Viewable(a) && Viewable(b); }));
  // The window shown last takes the focus as it maps: the program's own requests settle.
  ASSERT_TRUE(PumpUntil([&] { return Focused(b) && GetActiveWindow() == second; }));
  SetActiveWindow(first);
  ASSERT_TRUE(PumpUntil([&] { return Focused(a); })) << "the first window never took the focus";
  for (int round = 0; round < 3; ++round) {
    // A moment passes on the server's clock (its milliseconds) before the other program acts.
    usleep(20000);
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_PARENT, b, XCB_CURRENT_TIME);
    xcb_flush(other);
    ASSERT_TRUE(PumpUntil([&] { return Focused(b) && GetActiveWindow() == second; }))
        << "the layer did not follow the focus to the second window (server: " << (Focused(b) ? "second" : Focused(a) ? "first" : "elsewhere")
        << ", layer: " << (GetActiveWindow() == second ? "second" : GetActiveWindow() == first ? "first" : "none") << ")";
    SetActiveWindow(first);
    ASSERT_TRUE(PumpUntil([&] { return Focused(a); })) << "round " << round << ": the activated window has no focus";
  }
  for (int round = 0; round < 3; ++round) {
    SetActiveWindow(second);
    ASSERT_TRUE(PumpUntil([&] { return Focused(b); })) << "the second window never took the focus";
    usleep(20000);
    xcb_set_input_focus(other, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));  // done on the server
    SetActiveWindow(first);
    ASSERT_TRUE(PumpUntil([&] { return Focused(a); })) << "straight after, round " << round << ": the activated window has no focus";
  }
}

// A manager that drops a request without a word (busy with windows mapping, or with a focus
// change of its own in the same moment): the program asks again, and the window it
// activated gets the focus. The test is the manager here, so it runs only where none does.
TEST_F(QtX11Activation, AnActivationTheManagerDroppedIsAskedForAgain) {
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
  const uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
  if (xcb_generic_error_t* busy =
          xcb_request_check(other, xcb_change_window_attributes_checked(other, root, XCB_CW_EVENT_MASK, &redirect))) {
    std::free(busy);
    GTEST_SKIP() << "a window manager runs";
  }
  auto atom = [&](const char* name) {
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(other, xcb_intern_atom(other, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t a = r != nullptr ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(r);
    return a;
  };
  const xcb_atom_t checkAtom = atom("_NET_SUPPORTING_WM_CHECK"), supportedAtom = atom("_NET_SUPPORTED"),
                   activeAtom = atom("_NET_ACTIVE_WINDOW");
  const xcb_window_t check = xcb_generate_id(other);
  xcb_create_window(other, XCB_COPY_FROM_PARENT, check, root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, 0, nullptr);
  for (xcb_window_t w : {root, check})
    xcb_change_property(other, XCB_PROP_MODE_REPLACE, w, checkAtom, XCB_ATOM_WINDOW, 32, 1, &check);
  xcb_change_property(other, XCB_PROP_MODE_REPLACE, root, supportedAtom, XCB_ATOM_ATOM, 32, 1, &activeAtom);
  xcb_flush(other);

  bool dropNext = false;
  int dropped = 0;
  auto manage = [&] {
    while (xcb_generic_event_t* e = xcb_poll_for_event(other)) {
      switch (e->response_type & 0x7F) {
        case XCB_MAP_REQUEST:
          xcb_map_window(other, reinterpret_cast<xcb_map_request_event_t*>(e)->window);
          break;
        case XCB_CONFIGURE_REQUEST: {
          auto* c = reinterpret_cast<xcb_configure_request_event_t*>(e);
          const uint32_t values[] = {static_cast<uint32_t>(c->x), static_cast<uint32_t>(c->y), c->width, c->height};
          xcb_configure_window(other, c->window,
                               XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                               values);
          break;
        }
        case XCB_CLIENT_MESSAGE: {
          auto* m = reinterpret_cast<xcb_client_message_event_t*>(e);
          if (m->type != activeAtom) break;
          if (dropNext) {
            dropNext = false;
            ++dropped;
          } else {
            xcb_set_input_focus(other, XCB_INPUT_FOCUS_PARENT, m->window, XCB_CURRENT_TIME);
          }
          break;
        }
      }
      std::free(e);
    }
    xcb_flush(other);
  };

  // Shown without the activation: the requests the manager sees are the test's alone.
  auto shownInactive = [&](const char* title, int x) {
    HWND h = CreateWindowEx(0, "X11Activated", title, WS_POPUP, x, 40, 200, 120, nullptr, 0, nullptr);
    windows.push_back(h);
    ShowWindow(h, SW_SHOWNOACTIVATE);
    return h;
  };
  HWND first = shownInactive("first", 40);
  HWND second = shownInactive("second", 300);
  const xcb_window_t a = Native("first"), b = Native("second");
  ASSERT_TRUE(PumpUntil([&] {
    manage();
    return Viewable(a) && Viewable(b);
  }));
  SetActiveWindow(second);
  ASSERT_TRUE(PumpUntil([&] {
    manage();
    return Focused(b) && GetActiveWindow() == second;
  }));
  dropNext = true;
  SetActiveWindow(first);
  const bool focused = PumpUntil([&] {
    manage();
    return Focused(a) && GetActiveWindow() == first;
  });
  EXPECT_EQ(dropped, 1);
  EXPECT_TRUE(focused) << "the activation the manager dropped was never asked for again";

  for (HWND h : windows) DestroyWindow(h);
  windows.clear();
  xcb_delete_property(other, root, checkAtom);
  xcb_delete_property(other, root, supportedAtom);
  xcb_destroy_window(other, check);
  xcb_flush(other);
}

}  // namespace
