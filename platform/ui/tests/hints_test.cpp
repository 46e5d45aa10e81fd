// Hints over the standard controls: the application's pauses on the fake clock, the short
// pause between neighbours, and a hint window of another kind fed the hint data a control's
// CM_HINTSHOW handler left (as the grid's tooltip window gets its font).
#include <gtest/gtest.h>

#include "platform/ui/stdctrls_buttons.h"
#include "platform/ui/tests/std_test_support.h"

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

}  // namespace
