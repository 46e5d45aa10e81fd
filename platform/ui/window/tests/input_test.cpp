// Input: focus and activation with their message order, capture and dragging, double-click
// synthesis, disabled windows, the wheel, scroll-bar operation and the caret.
#include <gtest/gtest.h>

#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/caret.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

class InputTest : public UiTest {
 protected:
  void Click(POINT p) {
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
  }
  const std::vector<UINT> focusWatch{WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATE, WM_ACTIVATEAPP, WM_NCACTIVATE};
};

TEST_F(InputTest, FocusMovesWithKillBeforeSetAndNamesTheOtherWindow) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND a = Child("a", top, 0, 0, 50, 20);
  HWND b = Child("b", top, 0, 30, 50, 20);
  SetFocus(a);
  log.Clear();
  EXPECT_EQ(SetFocus(b), a);
  ASSERT_EQ(log.Filtered(focusWatch), (Strings{"a:KILLFOCUS", "b:SETFOCUS"}));
  EXPECT_EQ(reinterpret_cast<HWND>(log.entries[0].wParam), b);
  EXPECT_EQ(reinterpret_cast<HWND>(log.entries[1].wParam), a);
  EXPECT_EQ(GetFocus(), b);

  // Focus is independent of tab order and of the click: setting it twice sends nothing.
  log.Clear();
  SetFocus(b);
  EXPECT_TRUE(log.Filtered(focusWatch).empty());

  // A handler that refuses the focus by moving it on wins; the original target hears nothing.
  HWND c = Child("c", top, 0, 60, 50, 20);
  handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (h == b && m == WM_KILLFOCUS) SetFocus(c);
    return false;
  };
  log.Clear();
  SetFocus(a);
  EXPECT_EQ(GetFocus(), c);
  EXPECT_EQ(log.Filtered(focusWatch), (Strings{"b:KILLFOCUS", "a:KILLFOCUS", "c:SETFOCUS"}));
  handler = nullptr;

  // No focus for disabled windows or children of disabled windows.
  EnableWindow(a, FALSE);
  EXPECT_EQ(SetFocus(a), nullptr);
  EXPECT_EQ(GetFocus(), c);
  // Disabling the focused window takes the focus away.
  EnableWindow(c, FALSE);
  EXPECT_EQ(GetFocus(), nullptr);
}

TEST_F(InputTest, FocusFollowsDestroyAndHideToTheParent) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND panel = Child("panel", top, 0, 0, 100, 100);
  HWND edit = Child("edit", panel, 0, 0, 50, 20);
  SetFocus(edit);
  DestroyWindow(edit);
  EXPECT_EQ(GetFocus(), panel);
  HWND edit2 = Child("edit2", panel, 0, 0, 50, 20);
  SetFocus(edit2);
  ShowWindow(panel, SW_HIDE);
  EXPECT_EQ(GetFocus(), top);
}

TEST_F(InputTest, ActivationOrderBetweenTwoTopLevelWindows) {
  HWND first = Top("first", 0, 0, 100, 100, WS_POPUP);
  HWND edit = Child("edit", first, 0, 0, 50, 20);
  HWND second = Top("second", 200, 0, 100, 100, WS_POPUP);
  log.Clear();
  ShowWindow(first, SW_SHOW);
  EXPECT_EQ(log.Filtered(focusWatch),
            (Strings{"first:ACTIVATEAPP", "second:ACTIVATEAPP", "first:NCACTIVATE", "first:ACTIVATE", "first:SETFOCUS"}));
  SetFocus(edit);
  log.Clear();
  ShowWindow(second, SW_SHOW);
  EXPECT_EQ(log.Filtered(focusWatch), (Strings{"first:NCACTIVATE", "first:ACTIVATE", "edit:KILLFOCUS",
                                               "second:NCACTIVATE", "second:ACTIVATE", "second:SETFOCUS"}));
  EXPECT_EQ(GetActiveWindow(), second);
  // Focusing a child of the inactive window activates it first.
  log.Clear();
  SetFocus(edit);
  EXPECT_EQ(GetActiveWindow(), first);
  EXPECT_EQ(log.Filtered(focusWatch), (Strings{"second:NCACTIVATE", "second:ACTIVATE", "second:KILLFOCUS",
                                               "first:NCACTIVATE", "first:ACTIVATE", "first:SETFOCUS",
                                               "first:KILLFOCUS", "edit:SETFOCUS"}));
  // Destroying the active window hands the activation on.
  DestroyWindow(first);
  EXPECT_EQ(GetActiveWindow(), second);
  EXPECT_EQ(GetFocus(), second);
}

TEST_F(InputTest, NonActivatingPopupLeavesFocusWhereItIs) {
  HWND form = Top("form", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND edit = Child("edit", form, 10, 10, 100, 20);
  SetFocus(edit);
  HWND dropDown = Top("dropDown", 10, 30, 100, 80, WS_POPUP, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW);
  log.Clear();
  ShowWindow(dropDown, SW_SHOW);
  Click(Pt(50, 50));
  Pump();
  EXPECT_EQ(GetActiveWindow(), form);
  EXPECT_EQ(GetFocus(), edit);
  EXPECT_EQ(log.Filtered({WM_MOUSEACTIVATE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_KILLFOCUS}),
            (Strings{"dropDown:MOUSEACTIVATE", "dropDown:LBUTTONDOWN", "dropDown:LBUTTONUP"}));
  // A click on an inactive, activating window activates it as a click activation.
  HWND other = Top("other", 400, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  SetActiveWindow(form);
  log.Clear();
  Click(Pt(450, 50));
  EXPECT_EQ(GetActiveWindow(), other);
  int activations = 0;
  for (const Entry& e : log.entries) {
    if (e.who == "other" && e.msg == WM_ACTIVATE) {
      EXPECT_EQ(LOWORD(e.wParam), WA_CLICKACTIVE);
      ++activations;
    }
  }
  EXPECT_EQ(activations, 1);
}

TEST_F(InputTest, CaptureKeepsTheMouseDuringADrag) {
  HWND top = Top("top", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
  HWND splitter = Child("splitter", top, 100, 0, 5, 300);
  HWND right = Child("right", top, 105, 0, 195, 300);
  std::vector<POINT> moves;
  handler = [&](HWND h, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (h != splitter) return false;
    if (m == WM_LBUTTONDOWN) SetCapture(h);
    if (m == WM_MOUSEMOVE) moves.push_back(Pt(GET_X_LPARAM(l), GET_Y_LPARAM(l)));
    if (m == WM_LBUTTONUP) ReleaseCapture();
    return false;
  };
  InputMouseButton(MouseButton::Left, true, Pt(102, 50));
  Pump();
  EXPECT_EQ(GetCapture(), splitter);
  InputMouseMove(Pt(150, 60));   // over "right", but captured
  Pump();
  InputMouseMove(Pt(-20, 400));  // outside everything
  Pump();
  log.Clear();
  InputMouseButton(MouseButton::Left, false, Pt(-20, 400));
  Pump();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(moves, (std::vector<POINT>{Pt(50, 60), Pt(-120, 400)}));
  EXPECT_EQ(log.Filtered({WM_LBUTTONUP, WM_CAPTURECHANGED, WM_MOUSEMOVE}),
            (Strings{"splitter:LBUTTONUP", "splitter:CAPTURECHANGED"}));
  for (const Entry& e : log.entries) EXPECT_NE(e.who, "right");

  // Taking the capture away tells the loser who has it now.
  SetCapture(splitter);
  log.Clear();
  SetCapture(right);
  ASSERT_EQ(log.Filtered({WM_CAPTURECHANGED}), Strings{"splitter:CAPTURECHANGED"});
  EXPECT_EQ(reinterpret_cast<HWND>(log.entries[0].lParam), right);
}

struct ClickCase {
  const char* name;
  const char* cls;
  Cardinal gap;  // ms between the presses
  int dx;        // horizontal distance of the second press
  UINT second;   // the message of the second press
};

TEST_F(InputTest, DoubleClicksAreMadeByTimeDistanceAndClassStyle) {
  const ClickCase cases[] = {
      {"quick and close", "Logged", 300, 1, WM_LBUTTONDBLCLK},
      {"at the time limit", "Logged", 500, 0, WM_LBUTTONDBLCLK},
      {"too slow", "Logged", 501, 0, WM_LBUTTONDOWN},
      {"at the distance limit", "Logged", 10, 2, WM_LBUTTONDBLCLK},
      {"too far", "Logged", 10, 3, WM_LBUTTONDOWN},
      {"class without CS_DBLCLKS", "Plain", 10, 0, WM_LBUTTONDOWN},
  };
  for (const ClickCase& c : cases) {
    HWND w = Top(c.name, 0, 0, 100, 100, WS_POPUP | WS_VISIBLE, 0, c.cls);
    Pump();
    clock->now += 10000;
    Click(Pt(50, 50));
    clock->now += c.gap;
    InputMouseButton(MouseButton::Left, true, Pt(50 + c.dx, 50));
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) << c.name;
    EXPECT_EQ(m.message, c.second) << c.name;
    EXPECT_EQ(m.time, clock->now) << c.name;
    InputMouseButton(MouseButton::Left, false, Pt(50 + c.dx, 50));
    Pump();
    DestroyWindow(w);
  }
}

// A handle is the window object's address: a window made after one was destroyed may get
// the same handle, and its first press is still no double click of the destroyed one's.
TEST_F(InputTest, APressOnADestroyedWindowMakesNoDoubleClick) {
  HWND first = Top("first", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  Pump();
  Click(Pt(50, 50));
  Pump();
  DestroyWindow(first);
  Pump();  // the destroyed window's object is freed here
  HWND again = nullptr;
  for (int i = 0; i < 20 && again == nullptr; ++i) {
    HWND h = Top("next", 0, 0, 100, 100, WS_POPUP);
    if (h == first) again = h;
  }
  if (again == nullptr) GTEST_SKIP() << "no new window took the destroyed window's handle";
  ShowWindow(again, SW_SHOW);
  Pump();
  InputMouseButton(MouseButton::Left, true, Pt(50, 50));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_LBUTTONDOWN));
  InputMouseButton(MouseButton::Left, false, Pt(50, 50));
  Pump();
}

TEST_F(InputTest, AThirdQuickPressStartsOver) {
  Top("w", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  Pump();
  log.Clear();
  for (int i = 0; i < 3; ++i) {
    Click(Pt(10, 10));
    clock->now += 100;
  }
  Pump();
  EXPECT_EQ(log.Filtered({WM_LBUTTONDOWN, WM_LBUTTONDBLCLK}), (Strings{"w:LBUTTONDOWN", "w:LBUTTONDBLCLK", "w:LBUTTONDOWN"}));
  EXPECT_EQ(log.entries.back().wParam & MK_LBUTTON, 0u);
}

TEST_F(InputTest, MouseMessagesCarryClientCoordinatesKeysAndTheCursorRequest) {
  HWND top = Top("top", 100, 100, 200, 200, WS_POPUP | WS_VISIBLE | WS_BORDER);
  HWND child = Child("child", top, 10, 10, 50, 50);
  Pump();
  log.Clear();
  InputMouseButton(MouseButton::Right, true, Pt(121, 131), MOD_SHIFT_KEY);
  Pump();
  auto setCursor = std::find_if(log.entries.begin(), log.entries.end(), [](const Entry& e) { return e.msg == WM_SETCURSOR; });
  ASSERT_NE(setCursor, log.entries.end());
  EXPECT_EQ(setCursor->who, "child");
  EXPECT_EQ(LOWORD(setCursor->lParam), HTCLIENT);
  EXPECT_EQ(HIWORD(setCursor->lParam), WM_RBUTTONDOWN);
  const Entry& down = log.entries.back();
  EXPECT_EQ(down.who, "child");
  EXPECT_EQ(down.msg, WM_RBUTTONDOWN);
  EXPECT_EQ(down.wParam, MK_RBUTTON | MK_SHIFT);
  EXPECT_EQ(GET_X_LPARAM(down.lParam), 10);
  EXPECT_EQ(GET_Y_LPARAM(down.lParam), 20);
  (void)child;
  // On the border: the non-client form, screen coordinates and the hit code.
  log.Clear();
  InputMouseButton(MouseButton::Right, false, Pt(100, 150));
  Pump();
  EXPECT_EQ(log.entries.back().msg, WM_NCRBUTTONUP);
  EXPECT_EQ(static_cast<LRESULT>(log.entries.back().wParam), HTBORDER);
  EXPECT_EQ(GET_X_LPARAM(log.entries.back().lParam), 100);
}

TEST_F(InputTest, DisabledAndTransparentWindowsPassTheMouseOn) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND label = Child("label", top, 10, 10, 50, 50);
  HWND button = Child("button", top, 100, 10, 50, 50, WS_VISIBLE | WS_DISABLED);
  handler = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (h == label && m == WM_NCHITTEST) {
      *r = HTTRANSPARENT;
      return true;
    }
    return false;
  };
  Pump();
  log.Clear();
  Click(Pt(20, 20));
  Click(Pt(110, 20));
  Pump();
  EXPECT_EQ(log.Filtered({WM_LBUTTONDOWN, WM_LBUTTONUP}),
            (Strings{"top:LBUTTONDOWN", "top:LBUTTONUP", "top:LBUTTONDOWN", "top:LBUTTONUP"}));
  (void)button;
  // A disabled top-level window (under a modal one) gets no clicks at all.
  EnableWindow(top, FALSE);
  Pump();
  log.Clear();
  clock->now += 1000;
  Click(Pt(150, 150));
  Pump();
  EXPECT_TRUE(log.Filtered({WM_LBUTTONDOWN, WM_LBUTTONUP}).empty());
  auto setCursor = std::find_if(log.entries.begin(), log.entries.end(), [](const Entry& e) { return e.msg == WM_SETCURSOR; });
  ASSERT_NE(setCursor, log.entries.end());
  EXPECT_EQ(static_cast<std::int16_t>(LOWORD(setCursor->lParam)), HTERROR);
}

TEST_F(InputTest, WheelGoesToTheFocusAndUpToItsParent) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND edit = Child("edit", top, 0, 0, 50, 20);
  SetFocus(edit);
  Pump();
  log.Clear();
  InputMouseWheel(-WHEEL_DELTA, Pt(150, 150), MOD_CONTROL_KEY);
  Pump();
  EXPECT_EQ(log.Filtered({WM_MOUSEWHEEL}), (Strings{"edit:522", "top:522"}));
  EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(log.entries.back().wParam), -WHEEL_DELTA);
  EXPECT_EQ(LOWORD(log.entries.back().wParam), MK_CONTROL);
}

TEST_F(InputTest, MouseLeaveIsReportedOnceWhenTracked) {
  HWND top = Top("top", 0, 0, 200, 200, WS_POPUP | WS_VISIBLE);
  HWND button = Child("button", top, 10, 10, 50, 50);
  InputMouseMove(Pt(20, 20));
  Pump();
  TRACKMOUSEEVENT tme;
  tme.dwFlags = TME_LEAVE;
  tme.hwndTrack = button;
  TrackMouseEvent(&tme);
  log.Clear();
  InputMouseMove(Pt(30, 30));
  InputMouseMove(Pt(100, 100));
  InputMouseMove(Pt(20, 20));
  InputMouseMove(Pt(120, 100));
  Pump();
  EXPECT_EQ(log.Filtered({WM_MOUSELEAVE}), Strings{"button:675"});
}

class ScrollBarTest : public InputTest {
 protected:
  HWND MakeList(UINT page = 10) {
    HWND top = Top("top", 0, 0, 300, 300, WS_POPUP | WS_VISIBLE);
    HWND list = Child("list", top, 0, 0, 116, 100, WS_VISIBLE | WS_VSCROLL);
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = 99;
    si.nPage = page;
    si.nPos = 0;
    SetScrollInfo(list, SB_VERT, &si, TRUE);
    handler = [this, list](HWND h, UINT m, WPARAM w, LPARAM, LRESULT*) {
      if (h != list || m != WM_VSCROLL) return false;
      codes.push_back({LOWORD(w), HIWORD(w), clock->now});
      return true;
    };
    Pump();
    return list;
  }
  struct Scroll {
    WORD code;
    WORD pos;
    Cardinal time;
    friend bool operator==(const Scroll&, const Scroll&) = default;
  };
  std::vector<Scroll> codes;
};

TEST_F(ScrollBarTest, StateIsClampedAndHidesWithoutARange) {
  HWND list = MakeList();
  EXPECT_EQ(SetScrollPos(list, SB_VERT, 500, TRUE), 0);
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 90) << "the last page starts at max - page + 1";
  SCROLLINFO si;
  si.fMask = SIF_PAGE;
  si.nPage = 500;
  SetScrollInfo(list, SB_VERT, &si, TRUE);
  si.fMask = SIF_ALL;
  GetScrollInfo(list, SB_VERT, &si);
  EXPECT_EQ(si.nPage, 100u) << "the page is limited to the range";
  EXPECT_EQ(si.nPos, 0);
  EXPECT_FALSE(GetWindowLongPtr(list, GWL_STYLE) & WS_VSCROLL) << "nothing to scroll: the bar hides";
  RECT r;
  GetClientRect(list, &r);
  EXPECT_EQ(r.right, 116);
  si.fMask = SIF_PAGE | SIF_DISABLENOSCROLL;
  si.nPage = 200;
  SetScrollInfo(list, SB_VERT, &si, TRUE);
  EXPECT_TRUE(GetWindowLongPtr(list, GWL_STYLE) & WS_VSCROLL) << "kept, disabled, with SIF_DISABLENOSCROLL";
  GetClientRect(list, &r);
  EXPECT_EQ(r.right, 100);
}

TEST_F(ScrollBarTest, ArrowPressScrollsRepeatsAndEnds) {
  MakeList();
  const Cardinal start = clock->now;
  // Hold the down arrow (bottom 16 px of the bar) for 650 ms, then release.
  for (Cardinal ms : {400, 100, 100, 50}) backend->script.push_back([this, ms] { clock->now += ms; });
  backend->script.push_back([] { InputMouseButton(MouseButton::Left, false, Pt(108, 90)); });
  InputMouseButton(MouseButton::Left, true, Pt(108, 90));
  Pump();
  ASSERT_GE(codes.size(), 2u);
  std::vector<WORD> kinds;
  for (const Scroll& s : codes) kinds.push_back(s.code);
  EXPECT_EQ(kinds, (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL}));
  EXPECT_EQ(codes[3].time, start + 600);
  EXPECT_EQ(codes[0].time, start);
  EXPECT_EQ(codes[1].time, start + 400) << "the first repeat waits 400 ms";
  EXPECT_EQ(codes[2].time, start + 500) << "then every 100 ms";
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(ScrollBarTest, ThumbDragTracksThenSetsThePosition) {
  HWND list = MakeList(20);
  ScrollBarGeometry g;
  ASSERT_TRUE(GetScrollBarGeometry(list, SB_VERT, &g));
  const int thumbTop = g.thumb.top;
  const int track = 100 - 32;
  const int thumb = g.thumb.bottom - g.thumb.top;
  EXPECT_EQ(thumb, track * 20 / 100);
  backend->script.push_back([&] { InputMouseMove(Pt(108, thumbTop + 2 + (track - thumb) / 2)); });
  backend->script.push_back([&] { InputMouseMove(Pt(108, thumbTop + 2 + (track - thumb))); });
  backend->script.push_back([&] { InputMouseButton(MouseButton::Left, false, Pt(108, 200)); });
  InputMouseButton(MouseButton::Left, true, Pt(108, thumbTop + 2));
  Pump();
  std::vector<std::pair<WORD, WORD>> got;
  for (const Scroll& s : codes) got.push_back({s.code, s.pos});
  EXPECT_EQ(got, (std::vector<std::pair<WORD, WORD>>{
                     {SB_THUMBTRACK, 39}, {SB_THUMBTRACK, 80}, {SB_THUMBPOSITION, 80}, {SB_ENDSCROLL, 0}}));
  EXPECT_EQ(GetScrollPos(list, SB_VERT), 0) << "the window sets the position itself";
}

TEST_F(InputTest, CaretBlinksByTheClockAndHidesWhilePainting) {
  HWND w = Top("w", 0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  Pump();
  ASSERT_TRUE(CreateCaret(w, nullptr, 2, 14));
  EXPECT_FALSE(IsCaretDrawn()) << "a new caret is hidden";
  ShowCaret(w);
  EXPECT_TRUE(IsCaretDrawn());
  clock->now += GetCaretBlinkTime();
  Pump();
  EXPECT_FALSE(IsCaretDrawn());
  clock->now += GetCaretBlinkTime();
  Pump();
  EXPECT_TRUE(IsCaretDrawn());
  // Moving shows it at once; hiding twice needs showing twice.
  clock->now += GetCaretBlinkTime();
  Pump();
  SetCaretPos(10, 10);
  EXPECT_TRUE(IsCaretDrawn());
  HideCaret(w);
  HideCaret(w);
  ShowCaret(w);
  EXPECT_FALSE(IsCaretDrawn());
  ShowCaret(w);
  EXPECT_TRUE(IsCaretDrawn());
  int erases = 0;
  handler = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_ERASEBKGND) {
      ++erases;
      EXPECT_FALSE(IsCaretDrawn()) << "painting must not draw over the caret";
    }
    return false;
  };
  InvalidateRect(w, nullptr, TRUE);
  Pump();
  EXPECT_EQ(erases, 1);
  EXPECT_TRUE(IsCaretDrawn());
  DestroyWindow(w);
  EXPECT_FALSE(SetCaretPos(0, 0)) << "the caret goes with its window";
}

}  // namespace

// The owner of a modal window is disabled: a click on it, or the window manager giving it
// the activation, brings the modal window up and active instead (the click beeps), and
// keys never reach the owner.
TEST_F(InputTest, ADisabledOwnerPassesClicksActivationAndKeysToItsModalWindow) {
  HWND owner = Top("owner", 0, 0, 400, 300, WS_POPUP | WS_VISIBLE);
  HWND edit = Child("edit", owner, 10, 10, 100, 20);
  HWND other = Top("other", 500, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND modal = Top("modal", 100, 100, 150, 100, WS_POPUP | WS_VISIBLE, 0, "Logged", owner);
  SetFocus(edit);
  EnableWindow(owner, FALSE);
  EnableWindow(other, FALSE);
  SetActiveWindow(other);  // as if the modal window had lost the activation somehow
  Pump();
  struct Case {
    const char* what;
    std::function<void()> act;
    int beeps;
  };
  const Case cases[] = {
      {"a click on the owner", [] {
         InputMouseButton(MouseButton::Left, true, Pt(300, 250));
         InputMouseButton(MouseButton::Left, false, Pt(300, 250));
       }, 1},
      {"the window manager activates the owner", [owner] { InputNativeActivate(owner, true); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    backend->raised.clear();
    log.Clear();
    const int beepsBefore = backend->beeps;
    c.act();
    InputKey(VK_RETURN, true);
    InputKey(VK_RETURN, false);
    Pump();
    EXPECT_EQ(GetActiveWindow(), modal);
    EXPECT_EQ(GetTopWindow(nullptr), modal) << "the modal window is above its owner";
    EXPECT_EQ(backend->beeps - beepsBefore, c.beeps);
    EXPECT_NE(std::find(backend->raised.begin(), backend->raised.end(), modal), backend->raised.end());
    EXPECT_EQ(log.Filtered({WM_LBUTTONDOWN, WM_KEYDOWN, WM_CHAR}), (Strings{"modal:KEYDOWN", "modal:CHAR"}));
  }
}

// The window manager answers each activation the layer asks for, late, and may still be
// answering an older one: the layer follows each answer without asking again, so the
// answers run out and the last one holds. Asking back would never end (every answer
// answered by a request, two activations chasing each other).
TEST_F(InputTest, TheManagersActivationsAreFollowedNotAskedBack) {
  HWND dialog = Top("dialog", 0, 0, 200, 100, WS_POPUP | WS_VISIBLE);
  HWND progress = Top("progress", 0, 200, 200, 100, WS_POPUP | WS_VISIBLE);
  SetActiveWindow(dialog);
  Pump();
  backend->activated.clear();
  backend->onActivate = [this](HWND h) { backend->script.push_back([h] { InputNativeActivate(h, true); }); };
  // The answer for the dialog is still on its way when the program activates the progress.
  backend->script.push_back([dialog] { InputNativeActivate(dialog, true); });
  SetActiveWindow(progress);
  for (int i = 0; i < 50 && !backend->script.empty(); ++i) Pump();
  EXPECT_TRUE(backend->script.empty()) << "the manager is still answering";
  EXPECT_EQ(backend->activated, (std::vector<HWND>{progress}));
  EXPECT_EQ(GetActiveWindow(), progress);
  backend->onActivate = nullptr;
}

// Without a window manager to take it, a drag on the caption moves the window itself:
// it follows the mouse until the button comes up, and Escape puts it back.
TEST_F(InputTest, DraggingTheCaptionMovesTheWindowWithoutAWindowManager) {
  struct Case {
    const char* what;
    UINT endKey;  // 0: the button comes up at the end point
    RECT expected;
  };
  for (const Case& c : {Case{"released", 0, RECT{140, 135, 340, 285}}, Case{"escaped", VK_ESCAPE, RECT{100, 100, 300, 250}}}) {
    SCOPED_TRACE(c.what);
    HWND top = Top("top", 100, 100, 200, 150, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    Pump();
    InputMouseButton(MouseButton::Left, true, Pt(150, 110));
    backend->script.push_back([] { InputMouseMove(Pt(170, 130)); });
    backend->script.push_back([c] {
      InputMouseMove(Pt(190, 145));
      if (c.endKey != 0) InputKey(c.endKey, true);
      InputMouseButton(MouseButton::Left, false, Pt(190, 145));
    });
    Pump();
    RECT r{};
    GetWindowRect(top, &r);
    EXPECT_EQ(r, c.expected);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(top);
  }
}
