// Moving through the base grid with real key and wheel messages and the scroll bars on the
// fake backend: the key table, Tab wrapping past non-stops, scrolling by cell and by pixel,
// and the thumb.
#include <string>
#include <vector>

#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/scrollbars.h"

namespace {

class PlainGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::TCustomGridEh;

 protected:
  void DrawCellContent(Integer, Integer, const TRect&, TGridDrawState) override {}
};

class GridNavigationTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    grid = new PlainGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 200);
    grid->SetColCount(10);
    grid->SetRowCount(50);
    ShowForm();
    grid->SetFocus();
    Application->ProcessMessages();
  }
  void Type(UINT vk, UINT modifiers = 0) {
    Key(vk, modifiers);
    Application->ProcessMessages();
  }
  SCROLLINFO Bar(int bar) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_ALL;
    GetScrollInfo(grid->GetHandle(), bar, &si);
    return si;
  }
  PlainGrid* grid = nullptr;  // owned by the form
};

TEST_F(GridNavigationTest, KeyTable) {
  struct Case {
    const char* name;
    TGridCoord from;
    UINT vk, modifiers;
    TGridCoord to;
  };
  const Case cases[] = {
      {"down", {1, 1}, VK_DOWN, 0, {1, 2}},
      {"up stops at the first data row", {1, 1}, VK_UP, 0, {1, 1}},
      {"right", {1, 1}, VK_RIGHT, 0, {2, 1}},
      {"end", {1, 3}, VK_END, 0, {9, 3}},
      {"home", {5, 3}, VK_HOME, 0, {1, 3}},
      {"ctrl end", {1, 1}, VK_END, MOD_CONTROL_KEY, {9, 49}},
      {"ctrl home", {5, 30}, VK_HOME, MOD_CONTROL_KEY, {1, 1}},
      {"tab", {2, 4}, VK_TAB, 0, {3, 4}},
      {"tab wraps to the next row", {9, 4}, VK_TAB, 0, {1, 5}},
      {"tab wraps to the first row", {9, 49}, VK_TAB, 0, {1, 1}},
      {"shift tab wraps to the last cell", {1, 1}, VK_TAB, MOD_SHIFT_KEY, {9, 49}},
  };
  grid->SetOptions(grid->GetOptions() | bgoTabs);
  for (const Case& c : cases) {
    grid->MoveCurrentCell(c.from.X, c.from.Y, true, true);
    Type(c.vk, c.modifiers);
    EXPECT_EQ(grid->GetCurrentCell(), c.to) << c.name;
  }
}

TEST_F(GridNavigationTest, ShiftTabKeepsSteppingBackPastNonStops) {
  grid->SetOptions(grid->GetOptions() | bgoTabs);
  grid->SetColTabStop(3, false);
  grid->SetColTabStop(4, false);
  grid->MoveCurrentCell(5, 2, true, true);
  Type(VK_TAB, MOD_SHIFT_KEY);
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{2, 2}));
  Type(VK_TAB);
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{5, 2}));
}

TEST_F(GridNavigationTest, CtrlUpAndDownScrollWithoutMovingAndPagesMove) {
  grid->MoveCurrentCell(2, 3, true, true);
  Type(VK_DOWN, MOD_CONTROL_KEY);
  EXPECT_EQ(grid->GetTopRow(), 2);
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{2, 3}));
  Type(VK_UP, MOD_CONTROL_KEY);
  EXPECT_EQ(grid->GetTopRow(), 1);
  const Integer visible = grid->GetVisibleRowCount();
  Type(VK_NEXT);
  EXPECT_EQ(grid->GetRow(), 3 + visible - 1);
  EXPECT_EQ(grid->GetTopRow(), 1 + visible - 1);
  Type(VK_END, MOD_CONTROL_KEY);
  // The last row is fully shown: the rows from the top row to it fill the page.
  EXPECT_EQ(grid->GetTopRow(), grid->CalcMaxTopLeft(TGridCoord{9, 49}).Y);
  EXPECT_EQ(grid->GetLeftCol(), grid->CalcMaxTopLeft(TGridCoord{9, 49}).X);
}

TEST_F(GridNavigationTest, CellScrollingAndTheThumb) {
  EXPECT_EQ(Bar(SB_VERT).nMax, 127);
  const Integer maxTop = grid->CalcMaxTopLeft(TGridCoord{9, 49}).Y;
  struct Case {
    WORD code;
    Integer thumb;
    Integer top;
  };
  const Case cases[] = {
      {SB_LINEDOWN, 0, 2}, {SB_LINEDOWN, 0, 3}, {SB_LINEUP, 0, 2}, {SB_BOTTOM, 0, maxTop}, {SB_TOP, 0, 1},
      {SB_THUMBPOSITION, 127, maxTop}, {SB_THUMBPOSITION, 0, 1},
  };
  for (const Case& c : cases) {
    grid->HandleScrollCode(true, c.code, true, c.thumb);
    EXPECT_EQ(grid->GetTopRow(), c.top) << "code " << c.code;
  }
  grid->HandleScrollCode(true, SB_BOTTOM, true, 0);
  EXPECT_EQ(Bar(SB_VERT).nPos, 127);
  grid->SetRowHeight(3, 0);
  grid->HandleScrollCode(true, SB_TOP, true, 0);
  grid->HandleScrollCode(true, SB_LINEDOWN, true, 0);
  grid->HandleScrollCode(true, SB_LINEDOWN, true, 0);
  EXPECT_EQ(grid->GetTopRow(), 4) << "a zero-height row is stepped over";

  // All rows fit: the range is 0..0 and the thumb 0, no division by zero.
  grid->SetRowCount(3);
  EXPECT_EQ(Bar(SB_VERT).nMax, 0);
  EXPECT_EQ(Bar(SB_VERT).nPos, 0);
  EXPECT_EQ(TCustomGridEh::CellThumb(1, 1, 1), 0);
  EXPECT_EQ(TCustomGridEh::CellThumb(5, 1, 9), 64);
}

TEST_F(GridNavigationTest, RowSelectScrollsColumnsByPixels) {
  grid->SetOptions(grid->GetOptions() | bgoRowSelect);
  const Integer step = std::max(1, grid->GetHorzPage() / 20);
  Type(VK_RIGHT);
  EXPECT_EQ(grid->GetHorzPos(), step);
  EXPECT_EQ(grid->GetLeftCol(), 1);
  EXPECT_EQ(grid->GetHorzCellOffset(), step);
  EXPECT_EQ(Bar(SB_HORZ).nPos, step);
  grid->HandleScrollCode(false, SB_RIGHT, true, 0);
  EXPECT_EQ(grid->GetHorzPos() + grid->GetHorzPage(), grid->GetHorzRange()) << "the end is reached exactly";
  grid->HandleScrollCode(false, SB_LEFT, true, 0);
  EXPECT_EQ(grid->GetHorzPos(), 0);
  EXPECT_EQ(grid->GetLeftCol(), 1);
}

TEST_F(GridNavigationTest, OneWideColumnScrollsByPixelsOverItsWholeWidth) {
  grid->SetColCount(2);
  grid->SetColWidth(1, 500);
  TGridMetricsEh m;
  grid->ComputeDrawInfo(m);
  // The column and its line against the width right of the fixed column.
  const Integer maxOffset = 501 - (m.Horz.GridLimit - m.Horz.FixedBoundary);
  EXPECT_EQ(Bar(SB_HORZ).nMax, maxOffset);
  grid->HandleScrollCode(false, SB_LINEDOWN, true, 0);
  EXPECT_EQ(grid->GetHorzCellOffset(), grid->GetHorzPage() / 20);
  EXPECT_EQ(grid->GetLeftCol(), 1);
  grid->HandleScrollCode(false, SB_THUMBPOSITION, true, 100);
  EXPECT_EQ(grid->GetHorzCellOffset(), 100);
  EXPECT_EQ(Bar(SB_HORZ).nPos, 100);
  grid->HandleScrollCode(false, SB_BOTTOM, true, 0);
  EXPECT_EQ(grid->GetHorzCellOffset(), maxOffset) << "the thumb's end is the column's end";
  EXPECT_EQ(Bar(SB_HORZ).nPos, maxOffset);
  // A wider client leaves room after the column's end: it moves back to meet the edge.
  grid->SetBounds(0, 0, 380, 200);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetHorzCellOffset(), maxOffset - 80);
  EXPECT_EQ(Bar(SB_HORZ).nMax, maxOffset - 80);
}

// Cells painted in colours of their own, and a log of what scrolling did.
class ColourGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::TCustomGridEh;
  static COLORREF Colour(Integer col, Integer row) { return RGB(10 + col * 20, 10 + row * 4, 200); }
  std::vector<std::string> log;

 protected:
  void DrawCellContent(Integer col, Integer row, const TRect& rect, TGridDrawState) override {
    GetCanvas()->GetBrush()->SetColor(static_cast<TColor>(Colour(col, row)));
    GetCanvas()->FillRect(rect);
  }
  void Paint() override {
    log.push_back("paint");
    TCustomGridEh::Paint();
  }
  void ScrollDataArea(Integer dx, Integer dy) override {
    log.push_back("scroll " + std::to_string(dx) + "," + std::to_string(dy));
    TCustomGridEh::ScrollDataArea(dx, dy);
  }
  void TopLeftChangedNotify() override {
    log.push_back(std::string("moved, bars ") + (GetScrollBars() == gssNone ? "none" : "shown"));
    TCustomGridEh::TopLeftChangedNotify();
  }
};

class GridScrollPixelsTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    grid = new ColourGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 200);
    grid->SetColCount(10);
    grid->SetRowCount(50);
    ShowForm();
  }
  // Every pixel of a cell in the data row at y away from the cell's lines shows its colour.
  void ExpectCellsShown(Integer y) {
    TGridMetricsEh m;
    grid->ComputeDrawInfo(m);
    for (Integer x = m.Horz.FixedBoundary; x < m.Horz.GridBoundary; ++x) {
      const TGridCoord cell = grid->HitTestCell(x, y);
      TRect r;
      grid->GetCellRect(cell.X, cell.Y, r);
      if (x >= r.right) continue;  // the line after the cell
      ASSERT_EQ(PixelOf(grid->GetHandle(), x, y), ColourGrid::Colour(cell.X, cell.Y)) << "x " << x;
    }
  }
  ColourGrid* grid = nullptr;  // owned by the form
};

// A grid scrolled by pixels to its end that gets wider moves back once: its pixels move by
// the room it gained, not twice that, and the bars stay untouched while they are measured.
TEST_F(GridScrollPixelsTest, AWiderSmoothGridAtItsEndScrollsBackOnce) {
  grid->SetOptions(grid->GetOptions() | bgoRowSelect);
  grid->HandleScrollCode(false, SB_BOTTOM, true, 0);
  Application->ProcessMessages();
  grid->log.clear();
  grid->SetBounds(0, 0, 400, 200);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetHorzPos() + grid->GetHorzPage(), grid->GetHorzRange()) << "still at the end";
  const std::vector<std::string> expected{"scroll 100,0", "moved, bars none", "paint"};
  EXPECT_EQ(grid->log, expected);
  EXPECT_EQ(grid->GetScrollBars(), gssBoth);
  ExpectCellsShown(60);
}

// The grid's window class asks for no repaint of the whole window on a size change: a
// wider grid repaints only the strip it gained.
TEST_F(GridScrollPixelsTest, AWiderGridRepaintsOnlyWhatItGained) {
  Application->ProcessMessages();
  EXPECT_EQ(GetClassLongPtr(grid->GetHandle(), GCL_STYLE), static_cast<LONG_PTR>(CS_DBLCLKS));
  const Integer oldWidth = grid->GetClientWidth();
  grid->SetBounds(0, 0, 340, 200);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(grid->GetHandle(), &update, FALSE));
  EXPECT_GE(update.left, oldWidth - 1);
  Application->ProcessMessages();
  ExpectCellsShown(60);
}

// When a taller grid shows its last row with an earlier first row, the cells waiting to be
// painted are painted before the window's pixels move down.
TEST_F(GridScrollPixelsTest, ATallerGridPaintsBeforeItScrollsItsRowsDown) {
  grid->HandleScrollCode(true, SB_BOTTOM, true, 0);
  Application->ProcessMessages();
  grid->InvalidateCell(2, grid->GetTopRow() + 1);
  grid->log.clear();
  grid->SetBounds(0, 0, 300, 300);
  ASSERT_GE(grid->log.size(), 2u);
  EXPECT_EQ(grid->log[0], "paint");
  EXPECT_EQ(grid->log[1].rfind("scroll 0,", 0), 0u) << grid->log[1];
  Application->ProcessMessages();
  ExpectCellsShown(60);
}

TEST_F(GridNavigationTest, ScrollingMovesPixelsAndRepaintsOnlyTheUncoveredRows) {
  Application->ProcessMessages();
  RECT before{};
  grid->HandleScrollCode(true, SB_LINEDOWN, true, 0);
  // The update region is the strip the rows left behind at the bottom, not the whole grid.
  ASSERT_TRUE(GetUpdateRect(grid->GetHandle(), &before, FALSE));
  EXPECT_GT(before.top, 25);
  Application->ProcessMessages();
}

TEST_F(GridNavigationTest, DraggingSelectsARangeAndShiftArrowsExtendIt) {
  Press(grid, 100, 30);  // cell (1, 1)
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetGridState(), grsSelecting);
  const TPoint to = grid->ClientToScreen(TPoint{230, 60});  // cell (3, 2)
  InputMouseMove(POINT{to.x, to.y});
  Release(grid, 230, 60);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetSelection(), (TGridCellRect{1, 1, 3, 2}));
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{1, 1}));
  EXPECT_EQ(grid->GetGridState(), grsNormal);
  Type(VK_DOWN, MOD_SHIFT_KEY);
  EXPECT_EQ(grid->GetSelection(), (TGridCellRect{1, 2, 3, 2})) << "Shift moves the current cell, the anchor stays";
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{1, 2}));
  Type(VK_DOWN);
  EXPECT_EQ(grid->GetSelection(), (TGridCellRect{1, 3, 1, 3}));
}

// The click that ends a drag still belongs to the drag: its handler sees the selecting
// state, and a handler that fails leaves the grid out of it all the same.
TEST_F(GridNavigationTest, TheClickEndingADragSeesItSelectingAndAFailureEndsIt) {
  TGridStateEh seen = grsNormal;
  grid->OnClick = [&](TObject*) { seen = grid->GetGridState(); };
  ClickAt(grid, 100, 30);
  EXPECT_EQ(seen, grsSelecting);
  EXPECT_EQ(grid->GetGridState(), grsNormal);
  grid->OnClick = [](TObject*) { throw Exception("refused"); };
  Press(grid, 100, 60);  // cell (1, 2)
  ASSERT_EQ(grid->GetGridState(), grsSelecting);
  try {
    Release(grid, 100, 60);
  } catch (const Exception&) {
  }
  EXPECT_EQ(grid->GetGridState(), grsNormal);
  const TPoint to = grid->ClientToScreen(TPoint{230, 90});
  InputMouseMove(POINT{to.x, to.y});
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetSelection(), (TGridCellRect{1, 2, 1, 2})) << "a move without a button extends nothing";
  grid->OnClick = nullptr;
}

// The anchor end of a range is the end the user is extending, so it is brought into view
// whether or not the caller asked for the current cell to be shown.
TEST_F(GridNavigationTest, MovingTheAnchorScrollsItIntoView) {
  for (const bool show : {false, true}) {
    grid->MoveCurrentCell(1, 1, true, true);
    ASSERT_EQ(grid->GetTopRow(), 1);
    grid->MoveAnchorCell(TGridCoord{2, 40}, show);
    EXPECT_EQ(grid->GetSelection(), (TGridCellRect{1, 1, 2, 40})) << "show " << show;
    EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{1, 1})) << "show " << show;
    EXPECT_GT(grid->GetTopRow(), 1) << "show " << show;
    TGridMetricsEh m;
    grid->ComputeDrawInfo(m);
    EXPECT_GE(m.Vert.LastFullVisibleCell, 40) << "show " << show;
  }
}

TEST_F(GridNavigationTest, TheHotCellFollowsScrollingUnderAStillMouse) {
  class HotGrid : public PlainGrid {
   public:
    using PlainGrid::PlainGrid;

   protected:
    bool CanHotTrackCell(Integer col, Integer row) override { return col >= 0 && row >= 0; }
  };
  auto* hot = new HotGrid(form.get());
  hot->SetParent(form.get());
  hot->SetBounds(0, 0, 300, 200);
  hot->SetRowCount(50);
  grid->SetVisible(false);
  Application->ProcessMessages();
  const TPoint at = hot->ClientToScreen(TPoint{100, 60});  // cell (1, 2)
  InputMouseMove(POINT{at.x, at.y});
  Application->ProcessMessages();
  EXPECT_EQ(hot->GetHotCell(), (TGridCoord{1, 2}));
  hot->HandleScrollCode(true, SB_LINEDOWN, true, 0);
  EXPECT_EQ(hot->GetHotCell(), (TGridCoord{1, 3}));
}

// The editor leaves with its cell when the rows scroll and comes back with it, in the
// focused grid; in a grid that lost the focus it stays hidden.
TEST_F(GridNavigationTest, TheEditorFollowsItsCellOutOfViewAndBack) {
  grid->SetOptions(grid->GetOptions() | bgoEditing | bgoAlwaysShowEditor);
  Application->ProcessMessages();
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->IsEditVisible());
  grid->SetTopRow(3);
  EXPECT_FALSE(editor->IsEditVisible()) << "its row is scrolled out";
  grid->SetTopRow(1);
  EXPECT_TRUE(editor->IsEditVisible()) << "its row is back";
  TRect cell;
  grid->GetCellRect(1, 1, cell);
  EXPECT_EQ(editor->GetLeft(), cell.left);
  EXPECT_EQ(editor->GetTop(), cell.top);
  // The focus goes to the grid itself and then to another control: the grid hides the
  // editor.
  auto* other = new PlainGrid(form.get());
  other->SetParent(form.get());
  other->SetBounds(0, 210, 100, 50);
  ::SetFocus(grid->GetHandle());
  Application->ProcessMessages();
  other->SetFocus();
  Application->ProcessMessages();
  ASSERT_FALSE(editor->IsEditVisible());
  grid->SetTopRow(2);
  grid->SetTopRow(1);
  EXPECT_FALSE(editor->IsEditVisible()) << "no editor in a grid without the focus";
}

TEST_F(GridNavigationTest, RowSelectDropsAlwaysShowEditor) {
  grid->SetOptions(grid->GetOptions() | bgoRowSelect | bgoAlwaysShowEditor | bgoEditing);
  EXPECT_FALSE(grid->GetOptions() & bgoAlwaysShowEditor);
  EXPECT_EQ(grid->GetAnchor().X, 9);
  EXPECT_EQ(grid->GetSelection(), (TGridCellRect{1, 1, 9, 1}));
}

}  // namespace
