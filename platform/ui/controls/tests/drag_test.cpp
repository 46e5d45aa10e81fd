// Drag and drop of controls through real mouse and key input: a dmAutomatic press starts a
// drag that shows only past the threshold, the target under the mouse accepts or refuses
// it, a release drops it on an accepting target only, and Escape cancels it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/controls/controls.h"
#include "platform/ui/testing/std_control_test.h"

using namespace uitest;

namespace {

using Strings = std::vector<std::string>;

class TPad : public TCustomControl {
 public:
  explicit TPad(TComponent* owner) : TCustomControl(owner) {}
  Strings mouse;  // the standard mouse events it saw

 protected:
  void MouseDown(TMouseButton b, TShiftState s, Integer x, Integer y) override {
    mouse.push_back("down");
    TCustomControl::MouseDown(b, s, x, y);
  }
  void MouseUp(TMouseButton b, TShiftState s, Integer x, Integer y) override {
    mouse.push_back("up");
    TCustomControl::MouseUp(b, s, x, y);
  }
};

std::string Xy(Integer x, Integer y) { return std::to_string(x) + "," + std::to_string(y); }

class DragTest : public StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    source = Pad("source", 10, 10);
    target = Pad("target", 200, 10);
    source->SetDragMode(dmAutomatic);
    source->OnStartDrag = [this](TObject*) { log.push_back("start"); };
    source->OnEndDrag = [this](TObject*, TObject* t, Integer x, Integer y) {
      log.push_back(std::string("end ") + (t == nullptr ? "none" : static_cast<TControl*>(t)->GetName()) + " " + Xy(x, y));
    };
    source->OnClick = [this](TObject*) { log.push_back("click"); };
    ShowForm();
  }
  TPad* Pad(const char* name, Integer left, Integer top) {
    auto* pad = new TPad(form.get());
    pad->SetName(name);
    pad->SetParent(form.get());
    pad->SetBounds(left, top, 100, 100);
    return pad;
  }
  // Makes target answer accept (and log what it is asked) or leaves it without a handler.
  void TargetAnswers(bool accept) {
    target->OnDragOver = [this, accept](TObject*, TObject* src, Integer x, Integer y, TDragState state, bool& a) {
      static const char* names[] = {"enter", "leave", "move"};
      log.push_back(std::string(names[state]) + " " + Xy(x, y) + (src == source ? "" : " ?"));
      a = accept;
    };
    target->OnDragDrop = [this](TObject*, TObject* src, Integer x, Integer y) {
      log.push_back("drop " + Xy(x, y) + (src == source ? "" : " ?"));
    };
  }
  void MoveTo(TControl* control, int x, int y) {
    InputMouseMove(At(control, x, y));
    Application->ProcessMessages();
  }

  TPad* source = nullptr;
  TPad* target = nullptr;
  Strings log;
};

TEST_F(DragTest, ReleaseDropsOnlyOnATargetThatAccepts) {
  const struct {
    const char* name;
    int answer;  // 1 accepts, 0 refuses, -1 no OnDragOver
    Strings expected;
  } cases[] = {
      {"accepts", 1, {"start", "enter 20,30", "move 25,30", "drop 25,30", "end target 25,30"}},
      {"refuses", 0, {"start", "enter 20,30", "move 25,30", "leave 25,30", "end none 215,30"}},
      {"no handler", -1, {"start", "end none 215,30"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    target->OnDragOver = nullptr;
    target->OnDragDrop = nullptr;
    if (c.answer >= 0) TargetAnswers(c.answer == 1);
    Press(source, 40, 40);
    MoveTo(target, 20, 30);
    MoveTo(target, 25, 30);
    InputMouseButton(MouseButton::Left, false, At(target, 25, 30));
    Application->ProcessMessages();
    EXPECT_EQ(log, c.expected);
    EXPECT_FALSE(source->Dragging());
    EXPECT_EQ(GetCapture(), nullptr);
    // The press and release belonged to the drag.
    EXPECT_TRUE(source->mouse.empty());
    EXPECT_TRUE(target->mouse.empty());
  }
}

TEST_F(DragTest, TheDragShowsOnlyPastTheThresholdAndAnEarlyReleaseDropsNothing) {
  TargetAnswers(true);
  source->OnDragOver = [this](TObject*, TObject*, Integer x, Integer y, TDragState, bool& a) {
    log.push_back("over source " + Xy(x, y));
    a = false;
  };
  Press(source, 40, 40);
  EXPECT_TRUE(source->Dragging());
  MoveTo(source, 45, 35);  // 5 pixels: still a press
  EXPECT_EQ(log, Strings{"start"});
  MoveTo(source, 46, 40);  // 6 pixels: the drag shows, over the source itself
  EXPECT_EQ(log, (Strings{"start", "over source 46,40"}));
  InputMouseButton(MouseButton::Left, false, At(source, 46, 40));
  Application->ProcessMessages();
  EXPECT_EQ(log, (Strings{"start", "over source 46,40", "over source 46,40", "end none 46,40"}));

  // Released before the threshold: ended without a target, and no click.
  log.clear();
  Press(source, 40, 40);
  MoveTo(source, 42, 42);
  InputMouseButton(MouseButton::Left, false, At(source, 42, 42));
  Application->ProcessMessages();
  EXPECT_EQ(log, (Strings{"start", "end none 42,42"}));
  EXPECT_FALSE(source->Dragging());

  // A drag begun in code with its own threshold.
  log.clear();
  source->SetDragMode(dmManual);
  source->OnMouseDown = [](TObject* s, TMouseButton, TShiftState, Integer, Integer) {
    static_cast<TControl*>(s)->BeginDrag(false, 20);
  };
  Press(source, 40, 40);
  MoveTo(target, 0, 40);  // 70 pixels away, out of the source: shows
  EXPECT_EQ(log, (Strings{"start", "enter 0,40"}));
  InputMouseButton(MouseButton::Left, false, At(target, 0, 40));
  Application->ProcessMessages();
  EXPECT_EQ(log, (Strings{"start", "enter 0,40", "drop 0,40", "end target 0,40"}));
  EXPECT_EQ(source->mouse, Strings{"down"});
}

TEST_F(DragTest, EscapeCancelsAndTheCursorFollowsTheAnswer) {
  TargetAnswers(true);
  source->SetDragCursor(crHandPoint);
  const HCURSOR before = ::GetCursor();
  Press(source, 40, 40);
  MoveTo(source, 60, 60);
  EXPECT_EQ(::GetCursor(), Screen->GetCursors(crNoDrop));  // the source does not take it
  MoveTo(target, 10, 10);
  EXPECT_EQ(::GetCursor(), Screen->GetCursors(crHandPoint));
  Key(VK_ESCAPE);
  EXPECT_EQ(log, (Strings{"start", "enter 10,10", "leave 10,10", "end none 200,10"}));
  EXPECT_FALSE(source->Dragging());
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(::GetCursor(), before);
  // The release after the cancel is an ordinary one over the target.
  log.clear();
  Release(target, 10, 10);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(target->mouse, Strings{"up"});
}

}  // namespace
