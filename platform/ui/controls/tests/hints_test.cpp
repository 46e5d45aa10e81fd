// Hints over the standard controls: the application's pauses on the fake clock, the short
// pause between neighbours, a hint window of another kind fed the hint data a control's
// CM_HINTSHOW handler left (as the grid's tooltip window gets its font) or named for one
// hint, clicks and keys that end a hint before it shows, and the re-query, hide time and
// cursor rectangle a control may set.
#include <gtest/gtest.h>

#include "platform/ui/controls/buttons.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

// A button whose hint carries data and a wider rectangle, as a tooltip-giving control does.
class TDataHintButton : public TButton {
 public:
  using TButton::TButton;
  TFont hintFont;

 protected:
  void CMHintShow(TMessage& m) override {
    TButton::CMHintShow(m);
    auto* info = reinterpret_cast<THintInfo*>(m.LParam);
    info->HintData = &hintFont;
    info->HintStr = "完整的文字";
  }
};

// A hint window that records what it was asked.
class TRecordingHintWindow : public THintWindow {
 public:
  using THintWindow::THintWindow;
  static inline void* calcData = nullptr;
  static inline void* shownData = nullptr;
  static inline AnsiString shownText;
  TRect CalcHintRect(Integer maxWidth, const AnsiString& text, void* data) override {
    calcData = data;
    return THintWindow::CalcHintRect(maxWidth, text, data);
  }
  void ActivateHintData(TRect rect, const AnsiString& text, void* data) override {
    shownData = data;
    shownText = text;
    THintWindow::ActivateHintData(rect, text, data);
  }
};

// A button whose CM_HINTSHOW handler is a test's function, counting the queries.
class TQueryHintButton : public TButton {
 public:
  using TButton::TButton;
  std::function<void(THintInfo&)> onHintShow;
  int queries = 0;

 protected:
  void CMHintShow(TMessage& m) override {
    TButton::CMHintShow(m);
    ++queries;
    if (onHintShow) onHintShow(*reinterpret_cast<THintInfo*>(m.LParam));
  }
};

// The kind of hint window a control names for its own hints.
class TTipWindow : public THintWindow {
 public:
  using THintWindow::THintWindow;
};

class HintsTest : public StdControlTest {
 protected:
  void TearDown() override {
    Application->SetHintWindowClass(nullptr);
    StdControlTest::TearDown();
  }
  template <class T>
  T* Make(int x, int y, const char* hint) {
    auto* c = new T(form.get());  // owned by the form
    c->SetParent(form.get());
    c->SetBounds(x, y, 75, 25);
    c->SetHint(hint);
    c->SetShowHint(true);
    return c;
  }
  void Advance(Integer ms) {
    clock->now += static_cast<Cardinal>(ms);
    Application->ProcessMessages();
  }
  bool HintShown() { return Application->GetHintWindow() != nullptr && Application->GetHintWindow()->IsShown(); }
  AnsiString ShownText() { return HintShown() ? Application->GetHintWindow()->GetCaption() : AnsiString("(none)"); }
  void MoveTo(TControl* control, int x, int y) {
    InputMouseMove(At(control, x, y));
    Application->ProcessMessages();
  }
};

TEST_F(HintsTest, HintShowsAfterThePauseHidesAfterTheHidePauseAndNeighboursFollowSooner) {
  auto* a = Make<TButton>(10, 10, "增加|Adds files");
  auto* b = Make<TButton>(100, 10, "删除");
  ShowForm();
  InputMouseMove(At(a, 5, 5));
  Application->ProcessMessages();
  Advance(Application->GetHintPause() - 1);
  EXPECT_FALSE(HintShown());
  Advance(1);
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(Application->GetHintWindow()->GetCaption(), "增加");
  // Moving to the neighbour while a hint shows: the short pause.
  InputMouseMove(At(b, 5, 5));
  Application->ProcessMessages();
  Advance(Application->GetHintShortPause());
  ASSERT_TRUE(HintShown());
  EXPECT_EQ(Application->GetHintWindow()->GetCaption(), "删除");
  Advance(Application->GetHintHidePause());
  EXPECT_FALSE(HintShown());
  // A press hides a shown hint.
  InputMouseMove(At(a, 6, 6));
  Application->ProcessMessages();
  Advance(Application->GetHintShortPause() + Application->GetHintPause());
  ASSERT_TRUE(HintShown());
  InputMouseButton(MouseButton::Left, true, At(a, 6, 6));
  Application->ProcessMessages();
  EXPECT_FALSE(HintShown());
  InputMouseButton(MouseButton::Left, false, At(a, 6, 6));
  Application->ProcessMessages();
}

TEST_F(HintsTest, AnotherHintWindowKindGetsTheHintDataOfTheControl) {
  Application->SetHintWindowClass([] { return std::make_unique<TRecordingHintWindow>(nullptr); });
  auto* b = Make<TDataHintButton>(10, 10, "short");
  ShowForm();
  InputMouseMove(At(b, 5, 5));
  Application->ProcessMessages();
  Advance(Application->GetHintPause());
  ASSERT_TRUE(HintShown());
  EXPECT_NE(dynamic_cast<TRecordingHintWindow*>(Application->GetHintWindow()), nullptr);
  EXPECT_EQ(TRecordingHintWindow::calcData, &b->hintFont);
  EXPECT_EQ(TRecordingHintWindow::shownData, &b->hintFont);
  EXPECT_EQ(TRecordingHintWindow::shownText, "完整的文字");
}

TEST_F(HintsTest, ApplicationShowHintOffShowsNothing) {
  auto* a = Make<TButton>(10, 10, "增加");
  ShowForm();
  Application->SetShowHint(false);
  InputMouseMove(At(a, 5, 5));
  Application->ProcessMessages();
  Advance(Application->GetHintPause() * 2);
  EXPECT_FALSE(HintShown());
  Application->SetShowHint(true);
}

TEST_F(HintsTest, AHintNamesItsOwnWindowClassWhichIsReusedWhileHintsAskForIt) {
  auto* tipA = Make<TQueryHintButton>(10, 10, "甲");
  auto* tipB = Make<TQueryHintButton>(100, 10, "乙");
  auto* plain = Make<TButton>(190, 10, "丙");
  for (auto* b : {tipA, tipB})
    b->onHintShow = [](THintInfo& info) { info.HintWindowClass = THintWindowClass::Of<TTipWindow>(); };
  ShowForm();
  MoveTo(tipA, 5, 5);
  Advance(Application->GetHintPause());
  ASSERT_TRUE(HintShown());
  THintWindow* tip = Application->GetHintWindow();
  EXPECT_NE(dynamic_cast<TTipWindow*>(tip), nullptr);
  // The neighbour asks for the same class: the same window shows its hint.
  MoveTo(tipB, 5, 5);
  Advance(Application->GetHintShortPause());
  EXPECT_EQ(ShownText(), "乙");
  EXPECT_EQ(Application->GetHintWindow(), tip);
  // A control naming none gets the application's class, in a window of its own.
  MoveTo(plain, 5, 5);
  Advance(Application->GetHintShortPause());
  EXPECT_EQ(ShownText(), "丙");
  EXPECT_EQ(typeid(*Application->GetHintWindow()), typeid(THintWindow));
  MoveTo(tipA, 6, 6);
  Advance(Application->GetHintShortPause());
  EXPECT_EQ(ShownText(), "甲");
  EXPECT_NE(dynamic_cast<TTipWindow*>(Application->GetHintWindow()), nullptr);
}

TEST_F(HintsTest, TheApplicationsMakerClassIsReusedAcrossHints) {
  int made = 0;
  Application->SetHintWindowClass([&made] {
    ++made;
    return std::make_unique<TRecordingHintWindow>(nullptr);
  });
  auto* a = Make<TButton>(10, 10, "甲");
  auto* b = Make<TButton>(100, 10, "乙");
  ShowForm();
  MoveTo(a, 5, 5);
  Advance(Application->GetHintPause());
  MoveTo(b, 5, 5);
  Advance(Application->GetHintShortPause());
  EXPECT_EQ(ShownText(), "乙");
  EXPECT_EQ(made, 1);
}

// A button with no pause over its left half, as a grid has over a cut cell text.
class TQuickHintButton : public TButton {
 public:
  using TButton::TButton;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_HINTSHOWPAUSE) {
      POINT p;
      GetCursorPos(&p);
      if (ScreenToClient(p).x < 40) *reinterpret_cast<Integer*>(m.LParam) = 0;
      return;
    }
    TButton::Dispatch(m);
  }
};

TEST_F(HintsTest, ThePauseRunsFromTheLastMoveAndIsAskedAtEachPlace) {
  auto* c = Make<TQuickHintButton>(10, 10, "快");
  ShowForm();
  MoveTo(c, 60, 5);
  Advance(Application->GetHintPause() - 1);
  MoveTo(c, 61, 5);
  Advance(Application->GetHintPause() - 1);
  EXPECT_FALSE(HintShown()) << "still moving";
  Advance(1);
  EXPECT_EQ(ShownText(), "快");
  Application->CancelHint();
  MoveTo(c, 60, 5);
  Advance(Application->GetHintPause() / 2);
  MoveTo(c, 5, 5);
  Advance(USER_TIMER_MINIMUM);
  EXPECT_EQ(ShownText(), "快") << "no pause (beyond a timer's least) where the control asks for none";
}

// A click or key during the pause ends the pending hint; it does not come back while the
// mouse stays on the control (moves on it included), but does after leaving and returning.
TEST_F(HintsTest, AClickOrKeyDuringThePausePreventsTheHint) {
  struct Case {
    const char* name;
    std::function<void(HintsTest&, TControl*)> act;
  };
  const Case cases[] = {
      {"left press", [](HintsTest& t, TControl* c) { InputMouseButton(MouseButton::Left, true, t.At(c, 5, 5)); }},
      {"right press", [](HintsTest& t, TControl* c) { InputMouseButton(MouseButton::Right, true, t.At(c, 5, 5)); }},
      {"key", [](HintsTest&, TControl*) { InputKey('A', true); }},
  };
  auto* a = Make<TButton>(10, 10, "增加");
  auto* b = Make<TButton>(100, 10, "删除");
  ShowForm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MoveTo(b, 5, 5);
    MoveTo(a, 5, 5);
    Advance(Application->GetHintPause() / 2);
    c.act(*this, a);
    Application->ProcessMessages();
    InputMouseButton(MouseButton::Left, false, At(a, 5, 5));
    InputMouseButton(MouseButton::Right, false, At(a, 5, 5));
    InputKey('A', false);
    MoveTo(a, 5, 5);
    MoveTo(a, 20, 8);
    Advance(Application->GetHintPause() * 2);
    EXPECT_FALSE(HintShown());
    MoveTo(b, 5, 5);
    MoveTo(a, 5, 5);
    Advance(Application->GetHintPause());
    EXPECT_EQ(ShownText(), "增加");
    Advance(Application->GetHintHidePause());
  }
}

TEST_F(HintsTest, ReshowTimeoutQueriesAgainWhileTheMouseStaysAndHideTimeoutEndsIt) {
  auto* c = Make<TQueryHintButton>(10, 10, "计数");
  c->onHintShow = [c](THintInfo& info) {
    info.ReshowTimeout = 100;
    info.HideTimeout = 1000;
    info.HintStr = c->queries < 3 ? "first" : "second";
  };
  ShowForm();
  MoveTo(c, 5, 5);
  Advance(Application->GetHintPause());
  EXPECT_EQ(c->queries, 1);
  EXPECT_EQ(ShownText(), "first");
  Advance(100);
  EXPECT_EQ(c->queries, 2);
  EXPECT_EQ(ShownText(), "first");
  Advance(100);
  EXPECT_EQ(c->queries, 3);
  EXPECT_EQ(ShownText(), "second") << "a changed answer replaces the text";
  // The hide time runs from the last change (at +200), not from each unchanged query.
  for (int i = 0; i < 9; ++i) Advance(100);
  EXPECT_EQ(c->queries, 12);
  EXPECT_TRUE(HintShown());
  Advance(100);
  EXPECT_FALSE(HintShown()) << "1000 ms after the text changed";
  const int queries = c->queries;
  Advance(500);
  EXPECT_EQ(c->queries, queries) << "a hidden hint is not asked for again";
}

TEST_F(HintsTest, AControlsHideTimeoutOrAnEmptyAnswerWithReshowTimeoutIsHonoured) {
  auto* c = Make<TQueryHintButton>(10, 10, "暂无");
  bool ready = false;
  c->onHintShow = [&ready](THintInfo& info) {
    info.ReshowTimeout = ready ? 0 : 50;
    info.HideTimeout = 300;
    if (!ready) info.HintStr.clear();
  };
  ShowForm();
  MoveTo(c, 5, 5);
  Advance(Application->GetHintPause());
  EXPECT_FALSE(HintShown());
  Advance(50);
  EXPECT_EQ(c->queries, 2) << "no hint yet, asked again after ReshowTimeout";
  ready = true;
  Advance(50);
  EXPECT_EQ(ShownText(), "暂无");
  Advance(299);
  EXPECT_TRUE(HintShown());
  Advance(1);
  EXPECT_FALSE(HintShown());
  EXPECT_EQ(c->queries, 3);
}

TEST_F(HintsTest, ANegativeHideTimeoutKeepsTheHintUntilTheMouseLeaves) {
  auto* c = Make<TQueryHintButton>(10, 10, "常");
  auto* other = Make<TButton>(100, 10, "别");
  c->onHintShow = [](THintInfo& info) { info.HideTimeout = -1; };
  ShowForm();
  MoveTo(c, 5, 5);
  Advance(Application->GetHintPause());
  Advance(Application->GetHintHidePause() * 4);
  EXPECT_EQ(ShownText(), "常");
  MoveTo(other, 5, 5);
  EXPECT_FALSE(HintShown());
}

TEST_F(HintsTest, MovesInsideTheCursorRectKeepTheHintLeavingItHidesAndQueriesAgain) {
  auto* c = Make<TQueryHintButton>(10, 10, "格");
  c->onHintShow = [](THintInfo& info) {
    const bool left = info.CursorPos.x < 40;
    info.CursorRect = left ? Rect(0, 0, 40, 25) : Rect(40, 0, 75, 25);
    info.HintStr = left ? "左" : "右";
  };
  ShowForm();
  MoveTo(c, 5, 5);
  Advance(Application->GetHintPause());
  EXPECT_EQ(ShownText(), "左");
  MoveTo(c, 39, 20);
  Advance(Application->GetHintShortPause());
  EXPECT_EQ(ShownText(), "左");
  EXPECT_EQ(c->queries, 1) << "moves inside the rectangle ask nothing";
  MoveTo(c, 40, 20);
  EXPECT_FALSE(HintShown()) << "leaving the rectangle hides the hint at once";
  Advance(Application->GetHintShortPause());
  EXPECT_EQ(ShownText(), "右");
  EXPECT_EQ(c->queries, 2);
  // After the hint hid by time, resting inside brings none; leaving the rectangle waits the
  // full pause again.
  Advance(Application->GetHintHidePause());
  EXPECT_FALSE(HintShown());
  MoveTo(c, 60, 10);
  Advance(Application->GetHintPause());
  EXPECT_FALSE(HintShown());
  MoveTo(c, 5, 5);
  Advance(Application->GetHintShortPause());
  EXPECT_FALSE(HintShown());
  Advance(Application->GetHintPause() - Application->GetHintShortPause());
  EXPECT_EQ(ShownText(), "左");
}

// A hint window stays inside the work area: a hint that would reach under a dock at the
// bottom or past the right edge is moved back in, whole.
TEST_F(HintsTest, AHintWindowStaysInsideTheWorkArea) {
  SetWorkArea(RECT{0, 0, 1024, 700});
  THintWindow hint(nullptr);
  struct Case {
    TRect asked, shown;
  } cases[] = {
      {{100, 100, 200, 120}, {100, 100, 200, 120}},
      {{100, 690, 200, 710}, {100, 680, 200, 700}},
      {{1000, 300, 1100, 320}, {924, 300, 1024, 320}},
  };
  for (const Case& c : cases) {
    hint.ActivateHint(c.asked, "hint");
    RECT r{};
    GetWindowRect(hint.GetHandle(), &r);
    EXPECT_EQ(r, c.shown) << c.asked.left << "," << c.asked.top;
  }
  hint.ReleaseHint();
  SetWorkArea(RECT{});
}

}  // namespace
