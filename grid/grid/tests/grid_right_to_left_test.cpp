// The base grid right-to-left on the fake backend: the horizontal axis mirrored on the client
// width for hit tests, cell rectangles, painting, keys, the scroll bar, scrolling and sizing.
#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/grid_move_line_eh.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"

namespace {

class PlainGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::TCustomGridEh;

 protected:
  void DrawCellContent(Integer, Integer, const TRect&, TGridDrawState) override {}
};

class GridRightToLeftTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    grid = new PlainGrid(form.get());
    grid->SetBiDiMode(bdRightToLeft);
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 200);
    grid->SetColCount(10);
    grid->SetRowCount(50);
    ShowForm();
    grid->SetFocus();
    Application->ProcessMessages();
    w = grid->GetClientWidth();
  }
  SCROLLINFO Bar(int bar) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(grid->GetHandle(), bar, &si);
    return si;
  }
  PlainGrid* grid = nullptr;  // owned by the form
  Integer w = 0;              // the client width the axis is mirrored on
};

TEST_F(GridRightToLeftTest, HitTestsAndCellRectanglesCountFromTheRight) {
  // Positions are taken as the client width minus x.
  struct Case {
    Integer x, y;
    TGridCoord cell;
  };
  const Case cases[] = {{w - 10, 10, {0, 0}}, {w - 70, 30, {1, 1}}, {w - 130, 50, {2, 2}}, {w + 1, 10, {-1, -1}}};
  for (const Case& c : cases) EXPECT_EQ(grid->HitTestCell(c.x, c.y), c.cell) << c.x << "," << c.y;
  TRect r;
  grid->GetCellRect(2, 3, r);
  EXPECT_EQ(r, (TRect{w - 194, 75, w - 130, 99}));
  // Contra columns glue to the left edge and are hit there too.
  grid->SetContraColCount(1);
  grid->SetColWidth(10, 40);
  EXPECT_EQ(grid->HitTestCell(5, 30), (TGridCoord{10, 1}));
  grid->GetCellRect(10, 1, r);
  EXPECT_EQ(r, (TRect{1, 25, 41, 49})) << "its trailing line is the leftmost pixel";
}

TEST_F(GridRightToLeftTest, PaintsMirrored) {
  grid->Invalidate();
  Application->ProcessMessages();
  // The fixed column lies on the right; its grey line is just left of it, the silver line
  // after column 1 left of that.
  EXPECT_EQ(PixelOf(grid, w - 65, 10), ColorToRGB(clGray));
  EXPECT_EQ(PixelOf(grid, w - 130, 30), ColorToRGB(clSilver));
  EXPECT_EQ(PixelOf(grid, w - 100, 30), ColorToRGB(clWindow));
  EXPECT_EQ(PixelOf(grid, w - 30, 30), ColorToRGB(clBtnFace));
  // The raised frame of a fixed cell keeps its light on the top left of the screen.
  EXPECT_EQ(PixelOf(grid, w - 64, 10), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelOf(grid, w - 1, 10), ColorToRGB(clBtnShadow));
}

TEST_F(GridRightToLeftTest, LeftAndRightStepTheOtherWay) {
  grid->MoveCurrentCell(3, 2, true, true);
  Key(VK_RIGHT);
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{2, 2}));
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{4, 2}));
}

TEST_F(GridRightToLeftTest, HorizontalBarRunsMirroredAndScrollsMovePixelsLeftward) {
  EXPECT_EQ(Bar(SB_HORZ).nMax, 127);
  EXPECT_EQ(Bar(SB_HORZ).nPos, 127) << "the first column shows: the thumb is on the right";
  const Integer maxLeft = grid->CalcMaxTopLeft(TGridCoord{9, 49}).X;
  Application->ProcessMessages();
  grid->HandleScrollCode(false, SB_LINEUP, true, 0);
  EXPECT_EQ(grid->GetLeftCol(), 2) << "the bar's left arrow scrolls forward";
  // Column 1 left the view on the right: the pixels move right and the strip uncovered on
  // the left is repainted.
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(grid->GetHandle(), &update, FALSE));
  EXPECT_EQ(update.left, 0);
  EXPECT_LT(update.right, w / 2);
  Application->ProcessMessages();
  grid->HandleScrollCode(false, SB_LINEDOWN, true, 0);
  EXPECT_EQ(grid->GetLeftCol(), 1);
  grid->HandleScrollCode(false, SB_THUMBPOSITION, true, 0);
  EXPECT_EQ(grid->GetLeftCol(), maxLeft);
  EXPECT_EQ(Bar(SB_HORZ).nPos, 0);
  grid->HandleScrollCode(false, SB_THUMBPOSITION, true, 127);
  EXPECT_EQ(grid->GetLeftCol(), 1);
}

TEST_F(GridRightToLeftTest, SizingFollowsTheMouseFromTheRight) {
  grid->SetOptions(grid->GetOptions() | bgoColSizing);
  // Column 1 ends 129 pixels from the right edge; the press lands 2 pixels inside it.
  EXPECT_TRUE(grid->IsSizingPointAt(w - 127, 10));
  EXPECT_FALSE(grid->IsSizingPointAt(127, 10));
  Press(grid, w - 127, 10);
  EXPECT_EQ(grid->GetGridState(), grsColSizing);
  const TPoint to = grid->ClientToScreen(TPoint{w - 147, 10});
  InputMouseMove(POINT{to.x, to.y});
  Application->ProcessMessages();
  Release(grid, w - 147, 10);
  EXPECT_EQ(grid->GetColWidth(1), 84) << "the boundary moved as far as the mouse";
}

TEST_F(GridRightToLeftTest, AColumnMovesLeftwardWithTheMarkerOnItsLeftSide) {
  grid->SetOptions(grid->GetOptions() | bgoColMoving);
  grid->SetColWidth(2, 50);
  Press(grid, w - 150, 10);  // the header of column 2
  EXPECT_EQ(grid->GetGridState(), grsColMoving);
  const TPoint to = grid->ClientToScreen(TPoint{w - 200, 10});  // over column 3
  InputMouseMove(POINT{to.x, to.y});
  Application->ProcessMessages();
  TRect target;
  grid->GetCellRect(3, 0, target);
  EXPECT_EQ(GetMoveLine()->GetLeft(), grid->ClientToScreen(TPoint{target.left, 0}).x - 3)
      << "moving toward the end of the row, the marker stands on the target's far (left) side";
  Release(grid, w - 200, 10);
  EXPECT_EQ(grid->GetColWidth(3), 50);
  EXPECT_FALSE(GetMoveLine()->IsShown());
}

}  // namespace
