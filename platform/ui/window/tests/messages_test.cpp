// The message queue: retrieval order, filters, nested loops, posting from other threads,
// timers by the clock, key translation and typed text.
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/paint.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

class MessagesTest : public UiTest {
 protected:
  // Retrieves every waiting message without dispatching, as "who:MSG".
  Strings Drain() {
    Strings out;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      out.push_back(log.NameOf(m.hwnd) + ":" + MessageLog::MessageName(m.message));
      if (m.message == WM_QUIT) break;
      DispatchMessage(&m);
    }
    return out;
  }
};

TEST_F(MessagesTest, PostedThenInputThenQuitThenPaintThenTimers) {
  HWND w = Top("w", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  Pump();
  SetTimer(w, 1, 50);
  clock->now += 50;
  InvalidateRect(w, nullptr, TRUE);
  InputMouseMove(Pt(10, 10));
  PostMessage(w, WM_USER, 0, 0);
  PostQuitMessage(3);
  Strings got;
  MSG m;
  for (int i = 0; i < 5 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
    got.push_back(log.NameOf(m.hwnd) + ":" + MessageLog::MessageName(m.message));
    if (m.message == WM_QUIT) {
      EXPECT_EQ(m.wParam, 3u);
      continue;
    }
    DispatchMessage(&m);
  }
  EXPECT_EQ(got, (Strings{"w:USER", "w:MOUSEMOVE", "?:18", "w:PAINT", "w:TIMER"}));
}

TEST_F(MessagesTest, PeekFiltersByRangeAndWindowAndCanLeaveMessages) {
  HWND a = Top("a", 0, 0, 10, 10);
  HWND b = Top("b", 0, 0, 10, 10);
  PostMessage(a, WM_USER + 1, 1, 0);
  PostMessage(b, WM_USER + 2, 2, 0);
  PostMessage(nullptr, WM_USER + 3, 3, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 2);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER + 2, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 2u) << "the first message in the range, in queue order";
  ASSERT_TRUE(PeekMessage(&m, reinterpret_cast<HWND>(-1), 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr) << "HWND(-1) takes thread messages only";
  EXPECT_EQ(m.wParam, 3u);
  EXPECT_FALSE(PeekMessage(&m, a, WM_USER + 2, WM_USER + 9, PM_REMOVE));
  EXPECT_EQ(Drain(), (Strings{"a:1025", "b:1026"}));
  EXPECT_EQ(PostMessage(reinterpret_cast<HWND>(&m), WM_USER, 0, 0), FALSE) << "not a window";
  EXPECT_EQ(SendMessage(reinterpret_cast<HWND>(&m), WM_USER, 0, 0), 0);
}

TEST_F(MessagesTest, NestedModalLoopEndsOnAPostedMessage) {
  HWND w = Top("w", 0, 0, 10, 10);
  bool done = false;
  Strings inner;
  handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_USER) {
      // A local modal loop: runs until a later message sets the flag.
      PostMessage(h, WM_USER + 1, 0, 0);
      PostMessage(h, WM_USER + 2, 0, 0);
      MSG msg;
      while (!done && GetMessage(&msg, nullptr, 0, 0)) {
        inner.push_back(MessageLog::MessageName(msg.message));
        DispatchMessage(&msg);
      }
      *r = 7;
      return true;
    }
    if (m == WM_USER + 2) done = true;
    return false;
  };
  PostMessage(w, WM_USER, 0, 0);
  PostMessage(w, WM_USER + 3, 0, 0);
  MSG msg;
  ASSERT_TRUE(GetMessage(&msg, nullptr, 0, 0));
  EXPECT_EQ(DispatchMessage(&msg), 7);
  // The outer queue order is kept: WM_USER + 3 was posted first, so the inner loop ran it.
  EXPECT_EQ(inner, (Strings{"1027", "1025", "1026"}));
  EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, GetMessageReturnsZeroForQuitAndWaitsThroughTheBackend) {
  HWND w = Top("w", 0, 0, 10, 10);
  backend->script.push_back([w] { PostMessage(w, WM_USER, 0, 0); });
  backend->script.push_back([] { PostQuitMessage(9); });
  MSG m;
  ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 1);
  EXPECT_EQ(m.message, WM_USER);
  ASSERT_EQ(GetMessage(&m, nullptr, 0, 0), 0);
  EXPECT_EQ(m.wParam, 9u);
  EXPECT_EQ(GetMessage(&m, reinterpret_cast<HWND>(&m), 0, 0), -1) << "an invalid window filter";
}

TEST_F(MessagesTest, PostMessageFromAnotherThreadWakesTheHeadlessWait) {
  InstallBackend(nullptr);  // the real waiting backend
  HWND w = Top("w", 0, 0, 10, 10);
  std::thread worker([w] {
    for (int i = 0; i < 100; ++i) PostMessage(w, WM_USER, static_cast<WPARAM>(i), 0);
  });
  int next = 0;
  MSG m;
  while (next < 100 && GetMessage(&m, nullptr, 0, 0)) {
    EXPECT_EQ(m.wParam, static_cast<WPARAM>(next));
    ++next;
  }
  worker.join();
  EXPECT_EQ(next, 100);
  // The fixture's teardown expects its own backend back.
  auto b = std::make_unique<FakeBackend>(clock);
  backend = b.get();
  InstallBackend(std::move(b));
}

TEST_F(MessagesTest, TimersFireByTheClockWithoutPilingUp) {
  HWND w = Top("w", 0, 0, 10, 10);
  ASSERT_EQ(SetTimer(w, 7, 100), 7u);
  MSG m;
  clock->now += 99;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  clock->now += 1;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.wParam, 7u);
  EXPECT_EQ(static_cast<Cardinal>(GetMessageTime()), clock->now);
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) << "the interval restarts on retrieval";

  clock->now += 1000;  // ten intervals pass unserved: still one WM_TIMER
  EXPECT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));

  // GetMessage waits through the backend until the next one is due.
  const Cardinal before = clock->now;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  EXPECT_EQ(clock->now - before, 100u);

  EXPECT_TRUE(KillTimer(w, 7));
  EXPECT_FALSE(KillTimer(w, 7));
  clock->now += 500;
  EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, TimerProceduresAndThreadTimers) {
  std::vector<UINT_PTR> fired;
  const UINT_PTR id = SetTimer(nullptr, 0, 20, [&](HWND h, UINT msg, UINT_PTR t, DWORD) {
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(msg, WM_TIMER);
    fired.push_back(t);
  });
  threadTimers.push_back(id);
  ASSERT_NE(id, 0u);
  clock->now += 20;
  Pump();
  EXPECT_EQ(fired, std::vector<UINT_PTR>{id});
  HWND w = Top("w", 0, 0, 10, 10);
  SetTimer(w, 1, 10);
  DestroyWindow(w);
  clock->now += 50;
  fired.clear();
  log.Clear();
  Pump();
  EXPECT_EQ(fired.size(), 1u) << "the thread timer goes on";
  EXPECT_TRUE(log.Filtered({WM_TIMER}).empty()) << "a destroyed window's timers die with it";
}

struct KeyCase {
  UINT vk;
  UINT modifiers;
  int expected;  // WM_CHAR's wParam, or 0 for none
};

TEST_F(MessagesTest, TranslateMessageTypesCharactersOfKeys) {
  HWND w = Top("w", 0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  SetFocus(w);
  const KeyCase cases[] = {
      {'A', 0, 'a'},          {'A', MOD_SHIFT_KEY, 'A'},   {'1', MOD_SHIFT_KEY, '!'},
      {VK_RETURN, 0, 13},     {VK_TAB, 0, 9},              {VK_ESCAPE, 0, 27},
      {VK_BACK, 0, 8},        {'C', MOD_CONTROL_KEY, 3},   {VK_OEM_7, 0, '\''},
      {VK_DECIMAL, 0, '.'},   {VK_LEFT, 0, 0},             {VK_PROCESSKEY, 0, 0},
      {'Q', MOD_CONTROL_KEY | MOD_ALT_KEY, 0},
  };
  for (const KeyCase& c : cases) {
    Pump();
    log.Clear();
    InputKey(c.vk, true, c.modifiers);
    InputKey(c.vk, false, c.modifiers);
    Pump();
    int got = 0;
    for (const Entry& e : log.entries) {
      if (e.msg == WM_CHAR || e.msg == WM_SYSCHAR) got = static_cast<int>(e.wParam);
    }
    EXPECT_EQ(got, c.expected) << "vk " << c.vk << " modifiers " << c.modifiers;
  }
}

TEST_F(MessagesTest, AltKeysBecomeSystemKeysAndKeyStateFollowsRetrieval) {
  HWND w = Top("w", 0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  SetFocus(w);
  Pump();
  InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
  InputKey('X', true, MOD_ALT_KEY);
  InputKey('X', false, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0) << "Shift was down for this message";
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(m.message, WM_SYSKEYDOWN);
  EXPECT_TRUE(m.lParam & KF_ALTDOWN_BIT);
  EXPECT_LT(GetKeyState(VK_MENU), 0);
  EXPECT_LT(GetKeyState('X'), 0);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYUP);
  EXPECT_TRUE(m.lParam & KF_UP_BIT);
  EXPECT_GE(GetKeyState('X'), 0);
  EXPECT_GE(GetKeyState(VK_MENU), 0);
}

TEST_F(MessagesTest, TypedTextArrivesAsGbkBytePairsLeadByteFirst) {
  HWND w = Top("w", 0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  SetFocus(w);
  Pump();
  std::vector<std::pair<int, int>> typed;  // (character code, bytes)
  handler = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m != WM_CHAR) return false;
    const auto lead = static_cast<unsigned char>(wp);
    if (lead >= 0x81 && lead <= 0xFE) {
      // The trail byte is already waiting: an editor takes it with PeekMessage.
      MSG trail;
      EXPECT_TRUE(PeekMessage(&trail, h, WM_CHAR, WM_CHAR, PM_REMOVE));
      typed.push_back({lead << 8 | static_cast<int>(trail.wParam), 2});
    } else {
      typed.push_back({lead, 1});
    }
    return true;
  };
  InputKey(VK_PROCESSKEY, true);  // what an input method sends for its keys
  InputText(u"a邮\U0001F600");
  InputKey(VK_PROCESSKEY, false);
  Pump();
  const AnsiString you = "邮";
  const int youCode = static_cast<unsigned char>(you[0]) << 8 | static_cast<unsigned char>(you[1]);
  EXPECT_EQ(typed, (std::vector<std::pair<int, int>>{{'a', 1}, {youCode, 2}, {'?', 1}}));
}

// Keys typed ahead go where the focus is when they are taken from the queue: a click or a
// message queued before them that moves the focus takes them along.
TEST_F(MessagesTest, KeysTypedAheadFollowTheFocusThatEarlierMessagesMove) {
  HWND w = Top("w", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND a = Child("a", w, 0, 0, 50, 50);
  HWND b = Child("b", w, 50, 0, 50, 50);
  Strings typed;
  handler = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if ((m == WM_LBUTTONDOWN && h == b) || m == WM_USER) SetFocus(b);
    if (m == WM_CHAR || m == WM_KEYDOWN) typed.push_back(log.NameOf(h) + ":" + static_cast<char>(wp));
    return false;
  };
  struct Case {
    const char* what;
    std::function<void()> before;  // queued before the keys
  };
  const Case cases[] = {
      {"a click on b", [&] {
         InputMouseButton(MouseButton::Left, true, Pt(60, 10));
         InputMouseButton(MouseButton::Left, false, Pt(60, 10));
       }},
      {"a posted message that focuses b", [&] { PostMessage(w, WM_USER, 0, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetFocus(a);
    Pump();
    typed.clear();
    c.before();
    InputKey('X', true);
    InputText(u"x");
    InputKey('X', false);
    Pump();
    EXPECT_EQ(typed, (Strings{"b:X", "b:x", "b:x"}));  // the key's own character, then the text
  }
}

TEST_F(MessagesTest, QueueStatusReportsWaitingKinds) {
  HWND w = Top("w", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  Pump();
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), 0u);
  PostMessage(w, WM_USER, 0, 0);
  InputMouseMove(Pt(5, 5));
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), QS_POSTMESSAGE | QS_MOUSEMOVE);
  Pump();
  InvalidateRect(w, nullptr, FALSE);
  EXPECT_EQ(GetQueueStatus(QS_ALLINPUT), QS_PAINT);
}

}  // namespace
