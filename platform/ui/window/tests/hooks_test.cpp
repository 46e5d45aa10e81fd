// Hooks: the mouse hook sees wheel messages as they leave the queue and may discard them,
// the chain runs newest first, and a hook removed inside its own call finishes that call
// and is never called again; the watching hook sees sent and dispatched messages.
#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/hooks.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

class HooksTest : public UiTest {
 protected:
  void TearDown() override {
    for (HHOOK h : installed) UnhookWindowsHookEx(h);
    UiTest::TearDown();
  }
  HHOOK Install(int kind, HOOKPROC proc) {
    HHOOK h = SetWindowsHookEx(kind, std::move(proc), nullptr, 0);
    installed.push_back(h);
    return h;
  }
  std::vector<HHOOK> installed;
};

TEST_F(HooksTest, MouseHookSeesTheWheelAndDiscardsOnlyWhenRemoving) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND edit = Child("edit", top, 0, 0, 50, 20);
  SetFocus(edit);
  Pump();
  struct Seen {
    int code;
    UINT msg;
    POINT pt;
    HWND hwnd;
    short delta;
  };
  std::vector<Seen> seen;
  bool discard = true;
  HHOOK hook = nullptr;
  hook = Install(WH_MOUSE, [&](int code, WPARAM w, LPARAM l) -> LRESULT {
    const auto* info = reinterpret_cast<const MOUSEHOOKSTRUCTEX*>(l);
    seen.push_back({code, static_cast<UINT>(w), info->pt, info->hwnd, static_cast<short>(HIWORD(info->mouseData))});
    return discard ? 1 : CallNextHookEx(hook, code, w, l);
  });
  log.Clear();
  InputMouseWheel(-WHEEL_DELTA, Pt(150, 120));
  MSG m;
  // A peek that leaves the message runs the hook without discarding.
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEWHEEL, WM_MOUSEWHEEL, PM_NOREMOVE));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].code, HC_NOREMOVE);
  EXPECT_EQ(seen[0].msg, WM_MOUSEWHEEL);
  EXPECT_EQ(seen[0].pt, Pt(150, 120));
  EXPECT_EQ(seen[0].hwnd, edit);
  EXPECT_EQ(seen[0].delta, -WHEEL_DELTA);
  // Removing it: discarded, so no window hears of it.
  Pump();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].code, HC_ACTION);
  EXPECT_TRUE(log.Filtered({WM_MOUSEWHEEL}).empty());
  // Answering 0 lets the next wheel through.
  discard = false;
  InputMouseWheel(WHEEL_DELTA, Pt(150, 120));
  Pump();
  EXPECT_EQ(log.Filtered({WM_MOUSEWHEEL}), (Strings{"edit:522", "top:522"}));
}

TEST_F(HooksTest, ChainRunsNewestFirstAndPassesOn) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  SetFocus(top);
  Pump();
  std::string order;
  HHOOK older = nullptr, newer = nullptr;
  older = Install(WH_MOUSE, [&](int code, WPARAM w, LPARAM l) -> LRESULT {
    order += "older ";
    return CallNextHookEx(older, code, w, l);
  });
  newer = Install(WH_MOUSE, [&](int code, WPARAM w, LPARAM l) -> LRESULT {
    order += "newer ";
    return CallNextHookEx(newer, code, w, l);
  });
  InputMouseWheel(WHEEL_DELTA, Pt(10, 10));
  Pump();
  EXPECT_EQ(order, "newer older ");
  EXPECT_TRUE(UnhookWindowsHookEx(newer));
  EXPECT_FALSE(UnhookWindowsHookEx(newer));
  order.clear();
  InputMouseWheel(WHEEL_DELTA, Pt(10, 10));
  Pump();
  EXPECT_EQ(order, "older ");
  EXPECT_EQ(SetWindowsHookEx(WH_MOUSE, HOOKPROC{}, nullptr, 0), nullptr);
  EXPECT_EQ(SetWindowsHookEx(99, [](int, WPARAM, LPARAM) -> LRESULT { return 0; }, nullptr, 0), nullptr);
}

// The owner of a hook may go away inside the hook's own call (a wheel handler that closes
// its form): the call finishes on state it still holds, and the hook never runs again.
TEST_F(HooksTest, HookRemovedInsideItsOwnCallIsNeverCalledAgain) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  SetFocus(top);
  Pump();
  int calls = 0;
  auto owner = std::make_shared<int>(7);
  std::weak_ptr<int> watch = owner;
  HHOOK hook = nullptr;
  hook = Install(WH_MOUSE, [&calls, &hook, owner](int code, WPARAM w, LPARAM l) mutable -> LRESULT {
    ++calls;
    UnhookWindowsHookEx(hook);
    const int value = *owner;  // still alive: the running call keeps its procedure
    return value == 7 ? 0 : CallNextHookEx(hook, code, w, l);
  });
  owner.reset();
  InputMouseWheel(WHEEL_DELTA, Pt(10, 10));
  InputMouseWheel(WHEEL_DELTA, Pt(10, 10));
  Pump();
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(watch.expired()) << "the removed hook's procedure must be released";
}

TEST_F(HooksTest, CallWndProcHookWatchesSentAndDispatchedMessages) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  std::vector<std::pair<HWND, UINT>> seen;
  Install(WH_CALLWNDPROC, [&](int code, WPARAM, LPARAM l) -> LRESULT {
    EXPECT_EQ(code, HC_ACTION);
    const auto* info = reinterpret_cast<const CWPSTRUCT*>(l);
    if (info->message == WM_USER + 1 || info->message == WM_USER + 2) seen.emplace_back(info->hwnd, info->message);
    return 0;
  });
  EXPECT_TRUE(CallWndProcHooked());
  SendMessage(top, WM_USER + 1, 0, 0);
  PostMessage(top, WM_USER + 2, 0, 0);
  Pump();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], std::make_pair(top, WM_USER + 1));
  EXPECT_EQ(seen[1], std::make_pair(top, WM_USER + 2));
  EXPECT_EQ(log.Filtered({WM_USER + 1, WM_USER + 2}).size(), 2u) << "watching never swallows";
}

}  // namespace
