// The drop-down list's incremental search timing, whole rows and hot tracking, the size
// grip's corners and the recently-used list's flat bar.
#include "grid/editors/popup_list_box.h"

#include "grid/editors/drop_down.h"
#include "grid/editors/mru_list_box.h"
#include "grid/editors/popup_month_calendar.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/native/scrollbar.h"
#include "platform/ui/window/themes.h"
#include "platform/classes/string_list.h"
#include "platform/ui/testing/std_control_test.h"

namespace {

class PopupListTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    list = new TPopupListboxEh(form.get());
    for (const char* s : {"apple", "banana", "bar", "abc"}) list->GetItems()->Add(s);
    list->SetBounds(50, 50, 100, 100);
    list->HandleNeeded();
    ShowForm();
  }
  void Char(char c) {
    SendMessage(list->GetHandle(), WM_CHAR, static_cast<unsigned char>(c), 0);
    Application->ProcessMessages();
  }
  TPopupListboxEh* list = nullptr;  // owned by the form
};

TEST_F(PopupListTest, TypingWithinTwoSecondsExtendsTheSearch) {
  Char('b');
  EXPECT_EQ(list->GetItemIndex(), 1);
  clock->now += kIncrementalSearchPause;
  Char('a');
  Char('r');
  EXPECT_EQ(list->GetIncrementalText(), "bar");
  EXPECT_EQ(list->GetItemIndex(), 2);
  clock->now += kIncrementalSearchPause + 1;
  Char('a');
  EXPECT_EQ(list->GetIncrementalText(), "a");
  EXPECT_EQ(list->GetItemIndex(), 0);
  for (int i = 0; i < 40; ++i) Char('z');
  EXPECT_EQ(list->GetIncrementalText().size(), 32u);
  Char(27);
  EXPECT_EQ(list->GetIncrementalText(), "");
}

TEST_F(PopupListTest, DisplayItemsAreShownAndSearchedWithoutBeingCopied) {
  TStringList outside;
  for (const char* s : {"cherry", "damson", "date", "elder"}) outside.Add(s);
  list->SetDisplayItems(&outside);
  EXPECT_EQ(list->GetStyle(), lbVirtualOwnerDraw);
  EXPECT_EQ(list->GetCount(), 4);
  EXPECT_EQ(list->GetItems()->Count(), 4) << "the window counts the virtual items";
  list->SetCount(3);  // fewer usable items than texts
  EXPECT_EQ(list->GetCount(), 3);
  list->Repaint();
  Char('d');
  Char('a');
  Char('t');
  EXPECT_EQ(list->GetItemIndex(), 2);
  clock->now += kIncrementalSearchPause + 1;
  Char('e');  // "elder" is past the count
  EXPECT_EQ(list->GetItemIndex(), 2);
  // Drawn from the outside texts: the selected row shows ink on its highlight (inside the
  // focus rectangle the current row wears).
  ShowWindow(list->GetHandle(), SW_SHOWNOACTIVATE);
  auto rowInk = [&](Integer row) {
    list->Repaint();
    const TRect r = list->ItemRect(row);
    int ink = 0;
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
      for (int x = r.left + 1; x < r.right - 1; ++x) ink += PixelOf(list->GetHandle(), x, y) != ColorToRGB(clHighlight);
    return ink;
  };
  EXPECT_GT(rowInk(2), 10);
  outside.SetStrings(2, "");
  EXPECT_EQ(rowInk(2), 0) << "the texts are read when drawn, not copied";
  list->SetDisplayItems(nullptr);
  EXPECT_EQ(list->GetStyle(), lbOwnerDrawFixed);
  EXPECT_EQ(list->GetItems()->Count(), 4);
  EXPECT_EQ(list->GetItems()->Strings(1), "banana") << "its own items again";
}

// The frame follows the look: a plain border without it, the raised frame with it.
TEST_F(PopupListTest, ChangingTheLookMakesTheWindowAgainWithItsFrame) {
  for (bool look : {false, true}) {
    list->SetCtl3D(look);
    list->HandleNeeded();
    const bool border = (GetWindowLongPtr(list->GetHandle(), GWL_STYLE) & WS_BORDER) != 0;
    EXPECT_EQ(border, !look) << look;
    EXPECT_EQ(list->GetHeight() - list->GetClientHeight(), list->BorderHeight()) << look;
  }
}

TEST_F(PopupListTest, HeightKeepsWholeRowsAndAtLeastOne) {
  list->SetItemHeight(13);
  ASSERT_EQ(list->GetItemHeight(), 13);
  list->SetBounds(50, 50, 100, list->BorderHeight() + 13 * 3 + 5);
  EXPECT_EQ(list->GetVisibleRows(), 3);
  EXPECT_EQ(list->GetHeight(), list->BorderHeight() + 39);
  list->SetBounds(50, 50, 100, 4);
  EXPECT_EQ(list->GetVisibleRows(), 1);
  list->SetRowCount(0);
  EXPECT_EQ(list->GetHeight(), list->BorderHeight() + 13);
}

TEST_F(PopupListTest, TheGripFollowsTheSideThePlacementNames) {
  struct Case {
    Byte corner;
    Integer side;
    Byte result;
  };
  const Case cases[] = {{2, 0, 3}, {2, 1, 2}, {1, 0, 0}, {0, 1, 1}, {3, 1, 2}, {2, 2, 1},
                        {3, 2, 0}, {1, 3, 2}, {0, 3, 3}, {0, 2, 0}};
  for (const Case& c : cases) EXPECT_EQ(TSizeGripEh::CornerOnSide(c.corner, c.side), c.result);
  SendMessage(list->GetHandle(), MSG_GRIP_SIDE, 2, 0);
  EXPECT_EQ(list->Grip()->GetCorner(), 1);
  EXPECT_EQ(list->Grip()->GetTop(), 0);
  EXPECT_EQ(list->Grip()->GetLeft(), list->GetClientWidth() - list->Grip()->GetWidth());
}

// In every corner the stripes start at the corner itself with the highlight line, then
// two shadow lines and a face line, over and over.
TEST_F(PopupListTest, TheGripsStripesStartWithTheHighlightInItsCorner) {
  ShowWindow(list->GetHandle(), SW_SHOWNOACTIVATE);
  TSizeGripEh* grip = list->Grip();
  const COLORREF pattern[] = {ColorToRGB(clBtnHighlight), ColorToRGB(clBtnShadow), ColorToRGB(clBtnShadow),
                              ColorToRGB(clBtnFace)};
  for (Byte corner : {0, 1, 2, 3}) {
    grip->SetCorner(corner);
    grip->SetGripVisible(true);
    grip->Repaint();
    const Integer w = grip->GetWidth(), h = grip->GetHeight();
    for (Integer k = 0; k < 8; ++k) {  // along the edge the corner sits on, from the corner
      const Integer x = corner == 0 || corner == 3 ? k : w - 1 - k, y = corner < 2 ? 0 : h - 1;
      EXPECT_EQ(PixelOf(grip->GetHandle(), x, y), pattern[k % 4]) << "corner " << int(corner) << " step " << k;
    }
  }
}

TEST_F(PopupListTest, TheWheelScrollsOneRowUnlessTheControlTakesTheTurn) {
  for (int i = 0; i < 20; ++i) list->GetItems()->Add("more");
  list->SetItemHeight(13);
  list->SetRowCount(4);
  auto wheel = [&](int delta) { SendMessage(list->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0); };
  wheel(-120);
  EXPECT_EQ(list->GetTopIndex(), 1);
  wheel(-120);
  wheel(120);
  EXPECT_EQ(list->GetTopIndex(), 1);
  wheel(120);
  wheel(120);
  EXPECT_EQ(list->GetTopIndex(), 0);
  list->OnMouseWheel = [](TObject*, TShiftState, Integer, TPoint, bool& handled) { handled = true; };
  wheel(-120);
  EXPECT_EQ(list->GetTopIndex(), 0);
}

// The grip and the recently-used list's bar sit where their list box puts them.
TEST_F(PopupListTest, AGripOrBarMovedByOthersGoesBack) {
  TSizeGripEh* grip = list->Grip();
  grip->SetGripVisible(true);
  const TPoint corner{grip->GetLeft(), grip->GetTop()};
  ASSERT_GT(corner.x, 0);
  grip->SetBounds(3, 4, grip->GetWidth(), grip->GetHeight());
  EXPECT_EQ(grip->GetLeft(), corner.x);
  EXPECT_EQ(grip->GetTop(), corner.y);

  auto* mru = new TMRUListboxEh(form.get());
  mru->SetItemHeight(13);
  for (int i = 0; i < 20; ++i) mru->GetItems()->Add("text");
  mru->SetBounds(300, 300, 120, mru->BorderHeight() + 13 * 5);
  mru->HandleNeeded();
  mru->UpdateScrollBar();
  TScrollBar* bar = mru->ScrollBar();
  const TRect placed = bar->GetBoundsRect();
  ASSERT_GT(placed.left, 0);
  bar->SetBounds(0, 5, 10, 10);
  EXPECT_EQ(bar->GetBoundsRect(), placed);
}

// Hiding the grip of a fixed-size drop-down hides its window only: the control keeps its
// Visible property, which stays the layout's to set.
TEST_F(PopupListTest, ShowingOrHidingTheGripLeavesItsVisibleProperty) {
  TSizeGripEh* grip = list->Grip();
  ASSERT_TRUE(grip->GetVisible());
  grip->SetGripVisible(false);
  EXPECT_FALSE(grip->GripVisible());
  EXPECT_TRUE(grip->GetVisible());
  ShowWindow(list->GetHandle(), SW_SHOWNOACTIVATE);
  Application->ProcessMessages();
  EXPECT_FALSE(grip->GripVisible()) << "showing the list leaves the hidden grip hidden";
  grip->SetVisible(false);
  grip->SetGripVisible(true);
  EXPECT_TRUE(grip->GripVisible());
  EXPECT_FALSE(grip->GetVisible());
}

// The grip is cut to the triangle of its corner, in every corner it moves to: just outside
// the triangle the list shows and takes the press; inside it the grip does. A square grip
// takes its whole square.
TEST_F(PopupListTest, OutsideItsTriangleTheGripLeavesTheListToShowAndTakeThePress) {
  list->GetItems()->Clear();
  TSizeGripEh* grip = list->Grip();
  grip->SetGripVisible(true);
  ShowWindow(list->GetHandle(), SW_SHOWNOACTIVATE);
  Application->ProcessMessages();
  std::string pressed;
  list->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { pressed += "list "; };
  grip->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { pressed += "grip "; };
  // What the screen shows at a point of the grip: the list's backing image there.
  auto shown = [&](POINT p) {
    RECT wr;
    GetWindowRect(list->GetHandle(), &wr);
    const POINT s = At(grip, p.x, p.y);
    return Surface::ToColorRef(GetWindowSurface(list->GetHandle())->Pixel(s.x - wr.left, s.y - wr.top)) & 0xFFFFFF;
  };
  const COLORREF listBackground = ColorToRGB(clWindow), face = ColorToRGB(clBtnFace);
  const Integer w = grip->GetWidth(), h = grip->GetHeight();
  // Per corner, the pixel of the square farthest from the right angle.
  const POINT farthest[] = {{w - 2, h - 2}, {1, h - 2}, {1, 1}, {w - 2, 1}};
  for (Byte corner : {Byte{2}, Byte{3}, Byte{0}, Byte{1}}) {
    SCOPED_TRACE(corner);
    grip->SetCorner(corner);
    Application->ProcessMessages();
    ASSERT_TRUE(grip->GripVisible()) << "the new window shows as the old one did";
    const POINT outside = farthest[corner], inside = farthest[(corner + 2) % 4];
    EXPECT_EQ(shown(outside), listBackground) << "the list shows outside the triangle";
    pressed.clear();
    ClickAt(grip, outside.x, outside.y);
    ClickAt(grip, inside.x, inside.y);
    EXPECT_EQ(pressed, "list grip ");
  }
  grip->SetTriangleShape(false);
  Application->ProcessMessages();
  EXPECT_EQ(shown(farthest[1]), face);
  pressed.clear();
  ClickAt(grip, farthest[1].x, farthest[1].y);
  EXPECT_EQ(pressed, "grip ");
  grip->SetTriangleShape(true);
  Application->ProcessMessages();
  EXPECT_EQ(shown(farthest[1]), listBackground);
}

// The recently-used list's own bar is flat: its arrows and thumb are flat buttons, a shadow
// frame around the face with no bevel, whether a theme is on or not.
TEST_F(PopupListTest, TheRecentValuesBarIsFlat) {
  auto* mru = new TMRUListboxEh(form.get());
  mru->SetItemHeight(13);
  for (int i = 0; i < 20; ++i) mru->GetItems()->Add("text");
  mru->SetBounds(300, 300, 120, mru->BorderHeight() + 13 * 8);
  mru->HandleNeeded();
  ShowWindow(mru->GetHandle(), SW_SHOWNOACTIVATE);
  mru->UpdateScrollBar();
  HWND bar = mru->ScrollBar()->GetHandle();
  ASSERT_TRUE(IsWindowVisible(bar));
  const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), face = GetSysColor(COLOR_BTNFACE);
  for (bool themed : {true, false}) {
    SCOPED_TRACE(themed ? "themed" : "classic");
    SetThemesEnabled(themed);
    InvalidateRect(bar, nullptr, TRUE);
    UpdateWindow(bar);
    const ScrollBarControlGeometry parts = ScrollBarControlParts(bar);
    ASSERT_FALSE(IsRectEmpty(&parts.thumb));
    for (const RECT& part : {parts.upArrow, parts.downArrow, parts.thumb}) {
      // Along the frame and the ring inside it, at every corner and mid-side.
      for (const POINT p : {POINT{part.left, part.top}, POINT{part.right - 1, part.top},
                            POINT{part.left, part.bottom - 1}, POINT{part.right - 1, part.bottom - 1},
                            POINT{(part.left + part.right) / 2, part.top}, POINT{part.left, (part.top + part.bottom) / 2},
                            POINT{(part.left + part.right) / 2, part.bottom - 1},
                            POINT{part.right - 1, (part.top + part.bottom) / 2}}) {
        EXPECT_EQ(PixelOf(bar, p.x, p.y), shadow) << p.x << "," << p.y;
        const POINT in{p.x + (p.x == part.left ? 1 : p.x == part.right - 1 ? -1 : 0),
                       p.y + (p.y == part.top ? 1 : p.y == part.bottom - 1 ? -1 : 0)};
        EXPECT_EQ(PixelOf(bar, in.x, in.y), face) << in.x << "," << in.y;
      }
    }
  }
}

// A grip on the top or the left side moves that edge alone, pixel by pixel: the opposite
// edges stay put while the height snaps to whole rows (or stops at its least).
TEST_F(PopupListTest, AGripOnTheTopOrLeftKeepsTheOppositeEdges) {
  list->SetItemHeight(13);
  TSizeGripEh* grip = list->Grip();
  grip->SetGripVisible(true);
  ShowWindow(list->GetHandle(), SW_SHOWNOACTIVATE);
  struct Case {
    Byte corner;
    int dx, dy;  // one step of the drag
  };
  for (const Case& c : {Case{1, 0, -1}, Case{0, -1, -1}, Case{3, -1, 1}, Case{1, 1, 1}, Case{0, 1, 1}}) {
    SCOPED_TRACE(testing::Message() << "corner " << int(c.corner) << " step " << c.dx << "," << c.dy);
    list->SetRowCount(1);
    list->SetBounds(300, 400, 120, list->GetHeight());
    grip->SetCorner(c.corner);
    grip->SetGripVisible(true);
    Application->ProcessMessages();
    const TRect start = list->GetBoundsRect();
    const bool left = c.corner == 0 || c.corner == 3, top = c.corner == 0 || c.corner == 1;
    const Integer w = grip->GetWidth(), h = grip->GetHeight();
    // Inside the triangle, near its right angle.
    const POINT press{left ? 2 : w - 3, top ? 2 : h - 3};
    const POINT from = At(grip, press.x, press.y);
    Press(grip, press.x, press.y);
    for (int step = 1; step <= 30; ++step) {
      InputMouseMove(POINT{from.x + c.dx * step, from.y + c.dy * step});
      Application->ProcessMessages();
      const TRect now = list->GetBoundsRect();
      if (left) {
        ASSERT_EQ(now.right, start.right) << "step " << step;
      } else {
        ASSERT_EQ(now.left, start.left) << "step " << step;
      }
      if (top) {
        ASSERT_EQ(now.bottom, start.bottom) << "step " << step;
      } else {
        ASSERT_EQ(now.top, start.top) << "step " << step;
      }
    }
    InputMouseButton(MouseButton::Left, false, POINT{from.x + c.dx * 30, from.y + c.dy * 30});
    Application->ProcessMessages();
    const Integer grown = (top ? -c.dy : c.dy) * 30;
    EXPECT_EQ(list->GetVisibleRows(), std::max<Integer>((start.bottom - start.top + grown - list->BorderHeight()) / 13, 1));
  }
}

TEST_F(PopupListTest, TheDropDownWindowsAreReplicatable) {
  auto* mru = new TMRUListboxEh(form.get());
  auto* calendar = new TPopupMonthCalendarEh(form.get());
  for (TControl* c : std::initializer_list<TControl*>{list, list->Grip(), mru->ScrollBar(), calendar})
    EXPECT_TRUE(c->GetControlStyle() & csReplicatable) << typeid(*c).name();
}

TEST_F(PopupListTest, TheWindowIsNeverNarrowerThanAScrollBar) {
  SetWindowPos(list->GetHandle(), nullptr, 0, 0, 3, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RECT r{};
  GetWindowRect(list->GetHandle(), &r);
  EXPECT_EQ(r.right - r.left, GetSystemMetrics(SM_CXVSCROLL));
}

}  // namespace
