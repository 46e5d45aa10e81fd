// Drop-down placement inside the work area and the recently-used text list.
#include "grid/editors/drop_down.h"
#include "grid/editors/mru_list.h"

#include "platform/ui/testing/std_control_test.h"

namespace {

// A drop-down stand-in that records the grip sides it is sent.
class GripLog : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
  std::vector<WPARAM> sides;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == MSG_GRIP_SIDE) sides.push_back(m.WParam);
    TCustomControl::Dispatch(m);
  }
};

class DropDownTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    drop = new GripLog(form.get());
    drop->SetParent(form.get());
    ShowForm();
  }
  GripLog* drop = nullptr;  // owned by the form
};

TEST_F(DropDownTest, PlacementTakesTheSideWithRoomAndCutsToIt) {
  const TRect work{0, 0, 1000, 1000};
  struct Case {
    TRect master;
    Integer width, height;
    TDropDownAlign align;
    TPoint at;
    Integer placedWidth, placedHeight;
    std::vector<WPARAM> sides;
  };
  const Case cases[] = {
      {{100, 500, 200, 900}, 100, 300, daLeft, {100, 200}, 100, 300, {2, 1}},    // 100 below, 500 above
      {{100, 200, 200, 900}, 100, 300, daLeft, {100, 0}, 100, 200, {2, 1}},      // 200 above, 100 below
      {{100, 100, 200, 800}, 100, 300, daLeft, {100, 800}, 100, 200, {3, 1}},    // 100 above, 200 below
      {{100, 100, 200, 120}, 100, 300, daLeft, {100, 120}, 100, 300, {3, 1}},    // fits below
      {{100, 100, 200, 120}, 1200, 50, daLeft, {0, 120}, 1000, 50, {3, 0}},      // wider than the work area
      {{100, 100, 200, 120}, 151, 50, daCenter, {75, 120}, 151, 50, {3, 1}},     // 51 wider: 25 to the left
      {{100, 100, 200, 120}, 150, 50, daRight, {50, 120}, 150, 50, {3, 0}},      // right edges line up
      {{950, 100, 990, 120}, 150, 50, daLeft, {850, 120}, 150, 50, {3, 0}},      // pushed back from the right
      {{10, 100, 50, 120}, 150, 50, daRight, {0, 120}, 150, 50, {3, 1}},         // pushed back from the left
  };
  for (const Case& c : cases) {
    drop->SetBounds(0, 0, c.width, c.height);
    drop->sides.clear();
    const TPoint p = PlaceDropDownInWorkArea(c.master, drop, c.align, work);
    EXPECT_EQ(p.x, c.at.x) << &c - cases;
    EXPECT_EQ(p.y, c.at.y) << &c - cases;
    EXPECT_EQ(drop->GetWidth(), c.placedWidth) << &c - cases;
    EXPECT_EQ(drop->GetHeight(), c.placedHeight) << &c - cases;
    EXPECT_EQ(drop->sides, c.sides) << &c - cases;
  }
}

// Without a work area of its own the placement takes the desktop's: the screen less its
// panels, so that no panel covers the drop-down.
TEST_F(DropDownTest, PlacementKeepsClearOfTheDesktopsPanels) {
  SetWorkArea(TRect{0, 30, 1024, 728});  // a panel at the top, a dock at the bottom
  drop->SetBounds(0, 0, 100, 100);
  TPoint p = PlaceDropDownInWorkArea(TRect{100, 600, 200, 650}, drop, daLeft);
  EXPECT_EQ(p.y, 500) << "78 left above the dock: it opens above";
  EXPECT_EQ(drop->GetHeight(), 100);
  drop->SetBounds(0, 0, 100, 100);
  p = PlaceDropDownInWorkArea(TRect{100, 60, 200, 680}, drop, daLeft);
  EXPECT_EQ(p.y, 680) << "below, cut to the room above the dock";
  EXPECT_EQ(drop->GetHeight(), 48);
  EXPECT_EQ(DropDownWorkArea(), (TRect{0, 30, 1024, 728}));
  SetWorkArea(TRect{});
  EXPECT_EQ(DropDownWorkArea(), (TRect{0, 0, 1024, 768}));
}

// The owner swallows only a press that landed on it: one the captured mouse reports
// from outside its window stays for whatever lies there.
TEST_F(DropDownTest, APendingPressIsTakenOnlyWhenItIsOnTheControl) {
  drop->SetBounds(10, 10, 100, 100);
  Application->ProcessMessages();
  MSG m{};
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {}
  const struct {
    UINT msg;
    int x, y;
    bool taken;
  } cases[] = {
      {WM_LBUTTONDOWN, 5, 5, true},
      {WM_LBUTTONDBLCLK, 99, 99, true},
      {WM_LBUTTONUP, 5, 5, false},
      {WM_LBUTTONDOWN, -5, -5, false},
      {WM_LBUTTONDOWN, 150, 20, false},
  };
  for (const auto& c : cases) {
    PostMessage(drop->GetHandle(), c.msg, 0, MAKELPARAM(c.x & 0xFFFF, c.y & 0xFFFF));
    EXPECT_EQ(TakePendingClickOnControl(drop), c.taken) << c.x << "," << c.y;
    EXPECT_EQ(PeekMessage(&m, drop->GetHandle(), c.msg, c.msg, PM_REMOVE) != 0, !c.taken) << c.x << "," << c.y;
  }
}

std::vector<AnsiString> Lines(TStrings* s) {
  std::vector<AnsiString> out;
  for (Integer i = 0; i < s->Count(); ++i) out.push_back(s->Strings(i));
  return out;
}

TEST(MRUList, AddPromoteAndLimit) {
  TMRUListEh mru(nullptr);
  mru.AddOrPromote(" padded ");
  mru.AddOrPromote(" \t ");
  mru.AddOrPromote("abc");
  mru.AddOrPromote("ABC");  // case-insensitive: promotes abc unchanged
  mru.AddOrPromote(" padded ");
  EXPECT_EQ(Lines(mru.GetItems()), (std::vector<AnsiString>{"abc", " padded "}));
  mru.CaseSensitive = true;
  mru.AddOrPromote("ABC");
  EXPECT_EQ(Lines(mru.GetItems()), (std::vector<AnsiString>{"abc", " padded ", "ABC"}));

  TMRUListEh full(nullptr);
  for (Integer i = 0; i < 101; ++i) full.AddOrPromote("item" + std::to_string(i));
  EXPECT_EQ(full.GetItems()->Count(), 100);
  EXPECT_EQ(full.GetItems()->Strings(0), "item1");
  full.SetLimit(3);
  EXPECT_EQ(Lines(full.GetItems()), (std::vector<AnsiString>{"item98", "item99", "item100"}));
  full.SetLimit(-5);  // a negative limit counts as 0
  EXPECT_EQ(full.GetLimit(), 0);
  EXPECT_EQ(full.GetItems()->Count(), 0);
  full.AddOrPromote("x");
  EXPECT_EQ(full.GetItems()->Count(), 0);
}

TEST(MRUList, MatchesBeginWithTheTextAndTheFilterHasTheLastWord) {
  TMRUListEh mru(nullptr);
  for (const char* s : {"apple", "Apricot", "banana", "ap"}) mru.AddOrPromote(s);
  TStringList target;
  target.Add("stale");
  EXPECT_TRUE(mru.CollectMatches(&target, "ap"));
  EXPECT_EQ(Lines(&target), (std::vector<AnsiString>{"apple", "Apricot", "ap"}));
  mru.CaseSensitive = true;
  mru.CollectMatches(&target, "Ap");
  EXPECT_EQ(Lines(&target), (std::vector<AnsiString>{"Apricot"}));
  mru.OnFilterMatch = [](TObject*, bool& accept) { accept = !accept; };
  mru.CollectMatches(&target, "Ap");
  EXPECT_EQ(Lines(&target), (std::vector<AnsiString>{"apple", "banana", "ap"}));
}

}  // namespace
