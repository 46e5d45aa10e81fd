// Sizing and moving columns and rows with real mouse messages on the fake backend: the
// sizing zones, the XOR line, the minimum extent, and the move line that follows a column.
#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/grid_move_line_eh.h"
#include "grid/grid/grid_registration.h"
#include "platform/classes/class_registry.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

namespace {

class PlainGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::TCustomGridEh;
  int designerNotes = 0;  // how often the designer was told of a change

 protected:
  void DrawCellContent(Integer, Integer, const TRect&, TGridDrawState) override {}
  void NotifyDesignerModified() override { ++designerNotes; }
};

TEST(GridAutoScrollInterval, FasterTheFurtherOut) {
  struct Case {
    Integer room, distance, interval;
  };
  const Case cases[] = {
      {200, 5, 360},   // just outside: the slowest
      {200, 15, 120},  // 200 / 5 x 1.5 + 60
      {200, 200, 62},  // far out: 200 / 190 x 1.5 rounds to 2
      {50, 100, 62},   // the room near the screen's edge limits the distance
      {0, 30, 60},     // no room at all
      {-40, 30, 60},   // the edge lies off the screen: no room, not a negative interval
  };
  for (const Case& c : cases)
    EXPECT_EQ(AutoScrollInterval(c.room, c.distance), c.interval) << c.room << "," << c.distance;
}

TEST(GridSizingZone, WidthFollowsTheLine) {
  struct Case {
    Integer lineWidth, b, from, to;
  };
  const Case cases[] = {{1, 100, 97, 104}, {3, 100, 98, 105}, {6, 100, 100, 107}, {8, 100, 100, 108}};
  for (const Case& c : cases) {
    Integer from = 0, to = 0;
    SizingZone(c.lineWidth, c.b, from, to);
    EXPECT_EQ(from, c.from) << c.lineWidth;
    EXPECT_EQ(to, c.to) << c.lineWidth;
  }
}

class GridSizingTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    grid = new PlainGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 360, 200);
    grid->SetOptions(grid->GetOptions() | bgoColSizing | bgoRowSizing | bgoColMoving | bgoRowMoving);
    ShowForm();
  }
  void Drag(Integer x1, Integer y1, Integer x2, Integer y2) {
    Press(grid, x1, y1);
    Application->ProcessMessages();
    const TPoint p = grid->ClientToScreen(TPoint{x2, y2});
    InputMouseMove(POINT{p.x, p.y});
    Application->ProcessMessages();
    Release(grid, x2, y2);
    Application->ProcessMessages();
  }
  PlainGrid* grid = nullptr;  // owned by the form
};

TEST_F(GridSizingTest, DraggingABoundarySizesTheCellBeforeIt) {
  // Column 1 ends at 129 (its line); the zone is 126..133.
  EXPECT_TRUE(grid->IsSizingPointAt(127, 10));
  EXPECT_FALSE(grid->IsSizingPointAt(120, 10));
  EXPECT_FALSE(grid->IsSizingPointAt(127, 40)) << "only in the header rows";
  EXPECT_FALSE(grid->IsSizingPointAt(64, 10)) << "the fixed column proper cannot be sized";
  Application->ProcessMessages();
  Press(grid, 127, 10);
  const TPoint to = grid->ClientToScreen(TPoint{147, 12});
  InputMouseMove(POINT{to.x, to.y});
  InputMouseButton(MouseButton::Left, false, POINT{to.x, to.y});
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) DispatchMessage(&msg);
  RECT update{};
  EXPECT_TRUE(GetUpdateRect(grid->GetHandle(), &update, FALSE)) << "the columns after the sized one repaint";
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetColWidth(1), 84);
  EXPECT_EQ(grid->GetGridState(), grsNormal);
  Drag(149, 10, 66, 10);
  EXPECT_EQ(grid->GetColWidth(1), 84) << "a width of 1 or less is not applied";
  // Row 2 ends at 74; rows are sized in the fixed column.
  Drag(10, 74, 10, 90);
  EXPECT_EQ(grid->GetRowHeight(2), 40);
}

// A contra cell is sized from the line before it: its far end stays at the client's edge and
// the line lands where it is dropped, so a click without a drag changes nothing.
TEST_F(GridSizingTest, AContraCellGrowsFromTheLineBeforeIt) {
  grid->SetContraColCount(1);
  grid->SetContraRowCount(1);
  for (const bool rows : {true, false}) {
    SCOPED_TRACE(rows ? "contra row" : "contra column");
    TGridMetricsEh m;
    grid->ComputeDrawInfo(m);
    const Integer line = rows ? m.Vert.ContraBoundary : m.Horz.ContraBoundary;
    // Across the line the presses lie apart, so that the second is no double click.
    auto drag = [&](Integer from, Integer to, Integer across) {
      if (rows)
        Drag(across, from, across, to);
      else
        Drag(from, across, to, across);
    };
    auto extent = [&] { return rows ? grid->GetRowHeight(grid->GetRowCount()) : grid->GetColWidth(grid->GetColCount()); };
    const Integer before = extent();
    drag(line + 1, line + 1, 3);
    EXPECT_EQ(extent(), before);
    drag(line + 1, line - 9, 20);
    EXPECT_EQ(extent(), before + 10);
    grid->ComputeDrawInfo(m);
    EXPECT_EQ(rows ? m.Vert.ContraBoundary : m.Horz.ContraBoundary, line - 10);
  }
  // The mouse leaves the sizing zone, so the split cursor does not outlive the test.
  const TPoint inside = grid->ClientToScreen(TPoint{100, 100});
  InputMouseMove(POINT{inside.x, inside.y});
  Application->ProcessMessages();
}

TEST_F(GridSizingTest, CursorAndDesignHitTestFollowTheSizingZones) {
  const TPoint zone = grid->ClientToScreen(TPoint{127, 10});
  InputMouseMove(POINT{zone.x, zone.y});
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetNCHitPoint(), (TPoint{127, 10}));
  EXPECT_EQ(backend->cursor, 1000 - crHSplit);
  const TPoint rowZone = grid->ClientToScreen(TPoint{10, 73});
  InputMouseMove(POINT{rowZone.x, rowZone.y});
  Application->ProcessMessages();
  EXPECT_EQ(backend->cursor, 1000 - crVSplit);
  const TPoint inside = grid->ClientToScreen(TPoint{100, 100});
  InputMouseMove(POINT{inside.x, inside.y});
  Application->ProcessMessages();
  EXPECT_NE(backend->cursor, 1000 - crVSplit);
  // At design time the designer passes presses on sizing zones to the grid.
  grid->SetOptions(bgoFixedVertLine | bgoFixedHorzLine | bgoVertLine | bgoHorzLine);
  EXPECT_EQ(grid->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(127, 10)), 0);
  grid->SetDesigning(true);
  EXPECT_EQ(grid->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(127, 10)), 1) << "the design options add sizing";
  EXPECT_EQ(grid->Perform(CM_DESIGNHITTEST, 0, MAKELPARAM(100, 100)), 0);
}

// The zone around a column's right edge b is as wide as the line, at least 7 pixels, and
// starts (7 - line) / 2 pixels before it: its first and last pixels show the split cursor, the
// pixels just outside it do not.
TEST_F(GridSizingTest, TheSizingZoneIsSevenPixelsOrTheLinesWidth) {
  struct Case {
    Integer lineWidth, b, first, last;
  };
  // Column 1 ends at 64 + line + 64.
  const Case cases[] = {{1, 129, 126, 132}, {8, 136, 136, 143}};
  auto splitAt = [&](Integer x) {
    const TPoint p = grid->ClientToScreen(TPoint{x, 10});
    InputMouseMove(POINT{p.x, p.y});
    Application->ProcessMessages();
    return backend->cursor == 1000 - crHSplit;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineWidth);
    grid->SetLineWidth(c.lineWidth);
    Application->ProcessMessages();
    TRect cell;
    grid->GetCellRect(1, 0, cell);
    ASSERT_EQ(cell.right, c.b);
    EXPECT_FALSE(splitAt(c.first - 1));
    EXPECT_TRUE(splitAt(c.first));
    EXPECT_TRUE(splitAt(c.last));
    EXPECT_FALSE(splitAt(c.last + 1));
  }
  EXPECT_FALSE(splitAt(100));  // the split cursor does not outlive the test
}

TEST_F(GridSizingTest, SizingAndMovingTellTheDesigner) {
  Drag(127, 10, 147, 12);
  EXPECT_EQ(grid->designerNotes, 1);
  Drag(149, 10, 66, 10);
  EXPECT_EQ(grid->designerNotes, 1) << "a refused width changes nothing";
  Drag(10, 30, 10, 90);
  EXPECT_EQ(grid->designerNotes, 2);
}

TEST_F(GridSizingTest, ColumnMovesWithTheMoveLine) {
  grid->SetColWidth(2, 50);
  Press(grid, 150, 10);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetGridState(), grsColMoving);
  TGridMoveLineEh* line = GetMoveLine();
  EXPECT_TRUE(line->IsShown());
  EXPECT_EQ(line->GetWidth(), 7);
  TGridMetricsEh m;
  grid->ComputeDrawInfo(m);
  EXPECT_EQ(line->GetHeight(), m.Vert.PaintBoundary + 8);
  EXPECT_TRUE(line->Shape("sLine")->GetVisible());
  EXPECT_FALSE(line->Shape("hLine")->GetVisible());
  const TPoint to = grid->ClientToScreen(TPoint{300, 10});
  InputMouseMove(POINT{to.x, to.y});
  Application->ProcessMessages();
  Release(grid, 300, 10);
  Application->ProcessMessages();
  EXPECT_FALSE(line->IsShown());
  EXPECT_EQ(grid->GetColWidth(4), 50);
  EXPECT_EQ(grid->GetColWidth(2), 64);
  EXPECT_EQ(grid->GetGridState(), grsNormal);
}

// Held over the fixed band, a dragged column (row) keeps scrolling back one cell a tick
// until the scrollable band's first cell shows, also when it started as the first one shown.
TEST_F(GridSizingTest, DraggingIntoTheFixedBandKeepsScrollingBack) {
  grid->SetColCount(10);
  grid->SetRowCount(50);
  for (const bool rows : {false, true}) {
    SCOPED_TRACE(rows ? "rows" : "columns");
    if (rows) {
      grid->SetRowHeight(10, 30);
      grid->SetTopLeft(1, 10);
    } else {
      grid->SetColWidth(5, 70);
      grid->SetTopLeft(5, 1);
    }
    Application->ProcessMessages();
    // The first cell shown is pressed and the mouse leaves past the fixed band.
    const TPoint from = rows ? TPoint{10, 30} : TPoint{90, 10};
    const TPoint out = rows ? TPoint{10, -20} : TPoint{-20, 10};
    Press(grid, from.x, from.y);
    ASSERT_EQ(grid->GetGridState(), rows ? grsRowMoving : grsColMoving);
    const TPoint screen = grid->ClientToScreen(out);
    InputMouseMove(POINT{screen.x, screen.y});
    Application->ProcessMessages();
    for (int tick = 0; tick < 12; ++tick) SendMessage(grid->GetHandle(), WM_TIMER, 1, 0);
    EXPECT_EQ(rows ? grid->GetTopRow() : grid->GetLeftCol(), 1);
    Release(grid, out.x, out.y);
    EXPECT_EQ(rows ? grid->GetRowHeight(1) : grid->GetColWidth(1), rows ? 30 : 70) << "moved to the first cell";
  }
}

TEST_F(GridSizingTest, RowMovesFromTheFixedColumn) {
  grid->SetRowHeight(1, 30);
  Drag(10, 30, 10, 90);
  EXPECT_EQ(grid->GetRowHeight(3), 30);
  EXPECT_EQ(grid->GetRowHeight(1), 24);
}

TEST_F(GridSizingTest, MoveLineIsCentredOnItsPointAndRegistered) {
  RegisterGridClasses();
  for (const char* name : {"TInplaceEdit", "TGridDragWinEh", "TGridDragBoxEh", "TGridMoveLineEh"})
    EXPECT_NE(FindClass(name), nullptr) << name;
  TGridMoveLineEh* line = GetMoveLine();
  line->ShowLine(grid, TPoint{50, 20}, 100, false);
  const TPoint origin = grid->ClientToScreen(TPoint{50, 20});
  EXPECT_EQ(line->GetLeft(), origin.x - 3);
  EXPECT_EQ(line->GetTop(), origin.y - 4);
  EXPECT_EQ(line->GetWidth(), 108);
  EXPECT_EQ(line->GetHeight(), 7);
  EXPECT_TRUE(line->Shape("hLine")->GetVisible());
  EXPECT_FALSE(line->Shape("sLine")->GetVisible());
  EXPECT_EQ(line->Shape("hLine")->GetWidth(), 102) << "the line stretches between the arrow heads";
  line->MoveTo(grid, TPoint{60, 20});
  EXPECT_EQ(line->GetLeft(), origin.x + 10 - 3);
  line->SetVisible(false);
}

// The shared drag windows outlive the application's window (as they outlive each test's):
// made again, each is owned by the application's window of the time, never by the handle
// of a destroyed one, which may be dead or taken by another window.
TEST_F(GridSizingTest, DragWindowsFollowTheApplicationsWindow) {
  TGridDragWinEh* (*const getters[])() = {[]() -> TGridDragWinEh* { return GetMoveLine(); },
                                          []() -> TGridDragWinEh* { return GetDragBox(); }};
  for (auto get : getters) get()->ShowAt(grid, TPoint{10, 10}, 20, 20);
  DestroyWindow(Application->GetHandle());  // its owned windows go with it
  Application->ProcessMessages();
  for (auto get : getters) {
    TGridDragWinEh* window = get();
    EXPECT_FALSE(window->HandleAllocated());
    window->ShowAt(grid, TPoint{10, 10}, 20, 20);
    EXPECT_EQ(GetWindow(window->GetHandle(), GW_OWNER), Application->GetHandle());
    window->SetVisible(false);
  }
}

TEST_F(GridSizingTest, DragWindowsAreLayered) {
  // The move line keys its white background out; the box is translucent.
  struct Case {
    TGridDragWinEh* window;
    COLORREF key;
    BYTE alpha;
    DWORD flags;
  };
  const Case cases[] = {{GetMoveLine(), RGB(255, 255, 255), 255, LWA_COLORKEY}, {GetDragBox(), 0, 200, LWA_ALPHA}};
  for (const Case& c : cases) {
    COLORREF key = 1;
    BYTE alpha = 0;
    DWORD flags = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(c.window->GetHandle(), &key, &alpha, &flags));
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(alpha, c.alpha);
    EXPECT_EQ(flags, c.flags);
  }
}

}  // namespace

namespace {

// A grid whose column sizing line stops after 30 pixels, as a descendant with a band of
// its own above the cells would have it.
class ShortLineGrid : public PlainGrid {
 public:
  using PlainGrid::PlainGrid;

 protected:
  void GetSizingLineExtent(const TGridMetricsEh& m, Integer& from, Integer& to) override {
    PlainGrid::GetSizingLineExtent(m, from, to);
    to = 30;
  }
};

TEST_F(GridSizingTest, ADescendantSetsWhereTheSizingLineRuns) {
  auto* shortGrid = new ShortLineGrid(form.get());
  shortGrid->SetParent(form.get());
  shortGrid->SetBounds(0, 0, 360, 200);
  shortGrid->SetOptions(shortGrid->GetOptions() | bgoColSizing);
  grid->SetVisible(false);
  Application->ProcessMessages();
  // Column 1's boundary lies at 129; the line is drawn there while the press lasts.
  auto column = [&] {
    std::vector<COLORREF> pixels;
    for (int y = 0; y < 120; ++y) pixels.push_back(PixelOf(shortGrid, 129, y));
    return pixels;
  };
  const std::vector<COLORREF> before = column();
  Press(shortGrid, 127, 10);
  ASSERT_EQ(shortGrid->GetGridState(), grsColSizing);
  const std::vector<COLORREF> during = column();
  int changedAbove = 0, changedBelow = 0;
  for (int y = 0; y < 120; ++y)
    if (before[y] != during[y]) ++(y < 30 ? changedAbove : changedBelow);
  EXPECT_GT(changedAbove, 0) << "the line is drawn";
  EXPECT_EQ(changedBelow, 0) << "and stops where the descendant says";
  Release(shortGrid, 127, 10);
}

}  // namespace

