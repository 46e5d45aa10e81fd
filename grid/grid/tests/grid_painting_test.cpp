// The base grid's painting on the fake backend: the order and draw states of the cells,
// the line colours and widths read back as pixels, the paint lock and the contra bands.
#include <vector>

#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/grid_line_colors_eh.h"
#include "platform/ui/testing/std_control_test.h"

namespace {

struct DrawnCell {
  Integer col, row;
  TGridDrawState state;
  TRect rect;
};

class RecordingGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::TCustomGridEh;
  using TCustomGridEh::frozenRowCount_;
  std::vector<DrawnCell> drawn;

 protected:
  void DrawCellContent(Integer col, Integer row, const TRect& rect, TGridDrawState state) override {
    drawn.push_back(DrawnCell{col, row, state, rect});
  }
};

class GridPaintingTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    grid = new RecordingGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 200);
    ShowForm();
  }
  void Repaint() {
    grid->drawn.clear();
    grid->Invalidate();
    Application->ProcessMessages();
  }
  const DrawnCell* Find(Integer col, Integer row) const {
    for (const DrawnCell& c : grid->drawn)
      if (c.col == col && c.row == row) return &c;
    return nullptr;
  }
  RecordingGrid* grid = nullptr;  // owned by the form
};

TEST_F(GridPaintingTest, CellsInRegionOrderWithTheirStates) {
  grid->SetColCount(4);
  grid->SetRowCount(3);
  Repaint();
  // Header row of the fixed column, header of the scrollable columns, fixed column of the
  // scrollable rows, then the data cells.
  std::vector<std::pair<Integer, Integer>> order;
  for (const DrawnCell& c : grid->drawn) order.emplace_back(c.col, c.row);
  const std::vector<std::pair<Integer, Integer>> expected{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {0, 1}, {0, 2},
                                                          {1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(Find(0, 1)->state, gdFixed);
  EXPECT_EQ(Find(1, 1)->state & (gdCurrent | gdSelected), gdCurrent | gdSelected);
  EXPECT_EQ(Find(2, 1)->state, 0);
  EXPECT_EQ(Find(2, 2)->rect, (TRect{130, 50, 194, 74}));

  grid->SetOptions(grid->GetOptions() | bgoRowSelect);
  Repaint();
  for (Integer col = 1; col < 4; ++col) EXPECT_TRUE(Find(col, 1)->state & gdCurrent) << col;
  EXPECT_FALSE(Find(0, 1)->state & gdCurrent);
}

TEST_F(GridPaintingTest, LineColoursAndDisabledLines) {
  Repaint();
  // Vertical line after column 0 (x 64) is fixed grey in the header, after column 1 (x 129)
  // silver among data cells.
  EXPECT_EQ(PixelOf(grid, 64, 10), ColorToRGB(clGray));
  EXPECT_EQ(PixelOf(grid, 129, 30), ColorToRGB(clSilver));
  EXPECT_EQ(PixelOf(grid, 100, 49), ColorToRGB(clSilver));
  grid->SetColor(clSilver);
  Repaint();
  EXPECT_EQ(PixelOf(grid, 129, 30), ColorToRGB(clGray)) << "data lines turn grey on a silver grid";
  grid->SetColor(clWindow);
  grid->SetOptions(grid->GetOptions() & ~bgoVertLine);
  Repaint();
  EXPECT_EQ(PixelOf(grid, 129, 30), ColorToRGB(clWindow)) << "the line keeps its width in the background colour";
  EXPECT_EQ(grid->HitTestCell(130, 30).X, 2);
  grid->SetOptions(0);
  Repaint();
  EXPECT_EQ(Find(2, 2)->rect, (TRect{128, 48, 192, 72})) << "without lines cells touch";
}

// Frozen cells are drawn as data cells, but their lines follow the fixed line options and
// take the fixed colour where those are off.
TEST_F(GridPaintingTest, FrozenLinesFollowTheFixedLineOptions) {
  grid->SetFixedCols(3);
  grid->SetFrozenCols(2);  // columns 1 and 2 are frozen; the line after column 1 is at x 129
  struct Case {
    TBaseGridOptionsEh off;
    Integer x, y;
    TColor expected;
  };
  const Case cases[] = {
      {bgoVertLine, 129, 30, clSilver},       // the fixed option still draws the line
      {bgoFixedHorzLine, 100, 49, clBtnFace},  // the line keeps its width in the fixed colour
  };
  const TBaseGridOptionsEh options = grid->GetOptions();
  for (const Case& c : cases) {
    grid->SetOptions(options & ~c.off);
    Repaint();
    EXPECT_EQ(PixelOf(grid, c.x, c.y), ColorToRGB(c.expected)) << c.off;
  }
}

TEST_F(GridPaintingTest, MovingTheCurrentCellRepaintsOnlyTheTwoCells) {
  Repaint();
  grid->MoveCurrentCell(1, 2, true, true);
  RECT update{};
  ASSERT_TRUE(GetUpdateRect(grid->GetHandle(), &update, FALSE));
  TRect cells;
  grid->CalcCellRangeRect(TGridCellRect{1, 1, 1, 2}, cells, true);
  EXPECT_EQ(TRect(update), cells);
  Repaint();
  ASSERT_NE(Find(1, 2), nullptr);
  EXPECT_TRUE(Find(1, 2)->state & gdCurrent);
}

TEST_F(GridPaintingTest, ExtendedVertLinesFadeBelowTheLastRow) {
  // Five rows of 24 with their lines end at 125; below them the lines fade to the colour.
  Repaint();
  EXPECT_EQ(PixelOf(grid, 64, 125), ColorToRGB(clWindow));
  grid->SetOptions(grid->GetOptions() | bgoExtendVertLines);
  Repaint();
  EXPECT_EQ(PixelOf(grid, 64, 125), ColorToRGB(clGray)) << "after the fixed column";
  EXPECT_EQ(PixelOf(grid, 129, 125), ColorToRGB(clSilver)) << "after a data column";
  EXPECT_EQ(PixelOf(grid, 129, grid->GetClientHeight() - 1), ColorToRGB(clWindow));
  EXPECT_EQ(PixelOf(grid, 100, 125), ColorToRGB(clWindow)) << "only the lines";
}

// A column or row of extent 0 keeps its line, as the hit tests and cell rectangles count it:
// the cells after it are drawn where GetCellRect places them, with no stale pixels between.
TEST_F(GridPaintingTest, ZeroExtentCellsKeepTheirLine) {
  grid->SetColCount(6);
  grid->SetRowCount(6);
  grid->SetColWidth(2, 0);
  grid->SetRowHeight(2, 0);
  grid->SetOptions(grid->GetOptions() | bgoExtendVertLines);
  Repaint();
  struct Case {
    Integer col, row;
  };
  for (const Case& c : {Case{3, 1}, Case{1, 3}, Case{3, 3}}) {
    const DrawnCell* drawn = Find(c.col, c.row);
    ASSERT_NE(drawn, nullptr);
    TRect expected;
    grid->GetCellRect(c.col, c.row, expected);
    EXPECT_EQ(drawn->rect, expected) << c.col << "," << c.row;
  }
  // Column 1 ends at 129 with its line; column 2 is only its line at 130; column 3's line is
  // at 195. Rows alike: 49, 50 and 75.
  for (Integer x : {129, 130, 195}) EXPECT_EQ(PixelOf(grid, x, 30), ColorToRGB(clSilver)) << x;
  EXPECT_EQ(PixelOf(grid, 194, 30), ColorToRGB(clWindow));
  for (Integer y : {49, 50, 75}) EXPECT_EQ(PixelOf(grid, 100, y), ColorToRGB(clSilver)) << y;
  EXPECT_EQ(PixelOf(grid, 100, 74), ColorToRGB(clWindow));
  // The fading lines below the last row stand under the grid's lines.
  TGridMetricsEh m;
  grid->ComputeDrawInfo(m);
  for (Integer x : {129, 195}) EXPECT_EQ(PixelOf(grid, x, m.Vert.GridBoundary), ColorToRGB(clSilver)) << x;
  EXPECT_EQ(PixelOf(grid, 194, m.Vert.GridBoundary), ColorToRGB(clWindow));
}

TEST_F(GridPaintingTest, WideLinesCoverTheirWidth) {
  grid->SetLineWidth(3);
  Repaint();
  // Column 1 spans 67..130; its line of three pixels 131..133.
  EXPECT_EQ(PixelOf(grid, 130, 100), ColorToRGB(clWindow));
  for (int x = 131; x <= 133; ++x) EXPECT_EQ(PixelOf(grid, x, 100), ColorToRGB(clSilver)) << x;
  EXPECT_EQ(PixelOf(grid, 134, 100), ColorToRGB(clWindow));
  EXPECT_EQ(Find(2, 2)->rect, (TRect{134, 54, 198, 78}));
}

TEST_F(GridPaintingTest, FramesNeedThe3DLookAndDesignTimeDrawsNoFocus) {
  grid->SetFocus();
  Repaint();
  EXPECT_EQ(PixelOf(grid, 0, 30), ColorToRGB(clBtnHighlight)) << "the raised frame of a fixed cell";
  EXPECT_NE(PixelOf(grid, 65, 25), ColorToRGB(clWindow)) << "the focus rectangle of the current cell";
  grid->SetDesigning(true);
  Repaint();
  EXPECT_EQ(PixelOf(grid, 65, 25), ColorToRGB(clWindow)) << "no focus rectangle while designing";
  grid->SetDesigning(false);
  grid->SetCtl3D(false);
  Repaint();
  EXPECT_EQ(PixelOf(grid, 0, 30), ColorToRGB(clBtnFace)) << "flat without the 3D look";
}

// A flat frame covers only the cell's own border: with wide lines the line after a fixed cell
// keeps its full width, in both directions.
TEST_F(GridPaintingTest, FlatFramesLeaveWideLinesWhole) {
  grid->SetFlat(true);
  grid->SetLineWidth(3);
  grid->SetFixedColor(clSilver);
  Repaint();
  // Column 0 spans 0..63 with its line at 64..66; row 1 spans 27..50 with its line at 51..53.
  EXPECT_EQ(PixelOf(grid, 63, 35), ColorToRGB(clSilver)) << "the right border takes the face colour";
  for (Integer x = 64; x <= 66; ++x) EXPECT_EQ(PixelOf(grid, x, 35), ColorToRGB(clGray)) << x;
  EXPECT_EQ(PixelOf(grid, 20, 50), ColorToRGB(clSilver)) << "the bottom border takes the face colour";
  for (Integer y = 51; y <= 53; ++y) EXPECT_EQ(PixelOf(grid, 20, y), ColorToRGB(clGray)) << y;
  grid->SetBiDiMode(bdRightToLeft);
  Repaint();
  const Integer w = grid->GetClientWidth();
  EXPECT_EQ(PixelOf(grid, w - 64, 35), ColorToRGB(clSilver));
  for (Integer x = 65; x <= 67; ++x) EXPECT_EQ(PixelOf(grid, w - x, 35), ColorToRGB(clGray)) << x;
  for (Integer y = 51; y <= 53; ++y) EXPECT_EQ(PixelOf(grid, w - 20, y), ColorToRGB(clGray)) << y;
}

// The fading lines below the last row stop where the contra columns begin, even when the
// first scrollable column does not fit before them.
TEST_F(GridPaintingTest, ExtendedLinesStayOutOfTheContraColumns) {
  grid->SetColCount(6);
  grid->SetFixedCols(3);
  grid->SetContraColCount(2);
  grid->SetColWidth(6, 20);
  grid->SetColWidth(7, 20);
  grid->SetOptions(grid->GetOptions() | bgoExtendVertLines);
  Repaint();
  TGridMetricsEh m;
  grid->ComputeDrawInfo(m);
  // Column 3 (195..258) is cut at the contra separator (237); the contra columns' lines are at
  // 237 and 258, and 259 lies inside the second contra column.
  ASSERT_EQ(m.Horz.ContraBoundary, 237);
  const Integer y = m.Vert.GridBoundary + 5;
  EXPECT_EQ(PixelOf(grid, 258, y) == ColorToRGB(clWindow), false);
  EXPECT_EQ(PixelOf(grid, 259, y), ColorToRGB(clWindow));
}

// A descendant supplies its own line colour set by overriding CreateGridLineColors.
TEST_F(GridPaintingTest, ADescendantsLineColourSetIsUsed) {
  struct PurpleLines : TGridLineColorsEh {
    using TGridLineColorsEh::TGridLineColorsEh;
    TColor GetDataLineColor() const override { return clPurple; }
  };
  struct PurpleGrid : RecordingGrid {
    using RecordingGrid::RecordingGrid;
    std::unique_ptr<TGridLineColorsEh> CreateGridLineColors() override { return std::make_unique<PurpleLines>(this); }
  };
  grid->SetVisible(false);
  auto* purple = new PurpleGrid(form.get());
  purple->SetParent(form.get());
  purple->SetBounds(0, 0, 300, 200);
  Application->ProcessMessages();
  EXPECT_NE(dynamic_cast<PurpleLines*>(purple->GetGridLineColors()), nullptr);
  EXPECT_EQ(purple->GetGridLineColors()->GetGrid(), purple) << "a colour set reaches its grid";
  EXPECT_EQ(PixelOf(purple, 129, 30), ColorToRGB(clPurple));
}

TEST_F(GridPaintingTest, PaintLockDrawsNothing) {
  grid->BeginPaintLock();
  Repaint();
  EXPECT_TRUE(grid->drawn.empty());
  grid->EndPaintLock();
  grid->EndPaintLock();
  EXPECT_FALSE(grid->IsPaintLocked());
  Repaint();
  EXPECT_FALSE(grid->drawn.empty());
}

TEST_F(GridPaintingTest, ContraCellsGlueToTheEdgesWithoutSelection) {
  grid->SetColCount(8);
  grid->SetContraColCount(1);
  grid->SetContraRowCount(1);
  grid->SetColWidth(8, 40);
  Repaint();
  const DrawnCell* contraCol = Find(8, 1);
  ASSERT_NE(contraCol, nullptr);
  EXPECT_EQ(contraCol->rect.right + 1, grid->GetClientWidth()) << "its trailing line is the last pixel";
  EXPECT_EQ(contraCol->state, 0);
  const DrawnCell* header = Find(8, 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->state, gdFixed);
  const DrawnCell* contraRow = Find(1, 5);
  ASSERT_NE(contraRow, nullptr);
  EXPECT_EQ(contraRow->rect.bottom + 1, grid->GetClientHeight());
  EXPECT_EQ(contraRow->state, 0) << "the current column shows no selection in the contra row";
  EXPECT_NE(Find(8, 5), nullptr) << "the corner";
  // The scrollable columns stop before the contra separator.
  TGridMetricsEh m;
  grid->ComputeDrawInfo(m);
  EXPECT_EQ(m.Horz.ContraBoundary, grid->GetClientWidth() - 41 - 1);
  EXPECT_EQ(m.Horz.GridBoundary, m.Horz.ContraBoundary);
}

// The separators of the contra bands close off the corner, and the frozen separators run on
// through the contra bands; all of these fall back to the fixed line colour.
TEST_F(GridPaintingTest, SeparatorsRunThroughTheContraBands) {
  grid->SetColCount(8);
  grid->SetFixedCols(2);
  grid->SetFrozenCols(1);
  grid->SetFixedRows(2);
  grid->frozenRowCount_ = 1;
  grid->SetContraColCount(1);
  grid->SetContraRowCount(1);
  Repaint();
  TGridMetricsEh m;
  grid->ComputeDrawInfo(m);
  const Integer cx = m.Horz.ContraBoundary;
  const Integer cy = m.Vert.ContraBoundary;
  struct Case {
    const char* what;
    Integer x, y;
  };
  const Case cases[] = {
      {"left of the corner", cx, cy + 5},
      {"above the corner", cx + 5, cy},
      {"frozen columns' separator in the contra row", m.Horz.FixedBoundary - 1, cy + 5},
      {"frozen rows' separator in the contra column", cx + 5, m.Vert.FixedBoundary - 1},
  };
  for (const Case& c : cases) EXPECT_EQ(PixelOf(grid, c.x, c.y), ColorToRGB(clGray)) << c.what;
}

// Contra rows are painted where the cell geometry puts them, one line width after the contra
// separator, whatever the width of the lines: a cell drawn elsewhere would not be where clicks
// and repaints of that cell land.
TEST_F(GridPaintingTest, ContraRowsLieWhereTheirCellRectanglesAre) {
  grid->SetColCount(3);
  grid->SetRowCount(3);
  grid->SetContraColCount(1);
  grid->SetContraRowCount(2);
  grid->SetRowHeight(3, 20);
  grid->SetRowHeight(4, 20);
  struct Case {
    const char* what;
    Integer lineWidth;
    TBaseGridOptionsEh options;
  };
  const TBaseGridOptionsEh lines = grid->GetOptions();
  const Case cases[] = {
      {"wide lines", 3, lines},
      {"no horizontal lines", 1, lines & ~(bgoFixedHorzLine | bgoHorzLine)},
  };
  for (const Case& c : cases) {
    grid->SetLineWidth(c.lineWidth);
    grid->SetOptions(c.options);
    Repaint();
    for (Integer col : {0, 1, 3}) {
      for (Integer row : {3, 4}) {
        const DrawnCell* drawn = Find(col, row);
        ASSERT_NE(drawn, nullptr) << c.what << " " << col << "," << row;
        TRect expected;
        grid->GetCellRect(col, row, expected);
        EXPECT_EQ(drawn->rect, expected) << c.what << " " << col << "," << row;
      }
    }
  }
  // With wide lines the line after the first contra row fills the three pixels below it.
  grid->SetLineWidth(3);
  grid->SetOptions(lines);
  Repaint();
  const TRect cell = Find(1, 3)->rect;
  for (Integer y = cell.bottom; y < cell.bottom + 3; ++y)
    EXPECT_EQ(PixelOf(grid, 100, y), ColorToRGB(clSilver)) << y;
  EXPECT_EQ(PixelOf(grid, 100, cell.bottom - 1), ColorToRGB(clWindow));
}

// The separators of the frozen and contra bands cover the whole width of the line they stand on
// and no pixel of the cells beside it, also when lines are wider than one pixel.
TEST_F(GridPaintingTest, WideSeparatorsCoverTheirLineExactly) {
  grid->SetColCount(8);
  grid->SetRowCount(8);
  grid->SetFixedCols(2);
  grid->SetFrozenCols(1);
  grid->SetFixedRows(2);
  grid->frozenRowCount_ = 1;
  grid->SetContraColCount(1);
  grid->SetContraRowCount(1);
  grid->SetLineWidth(3);
  TGridLineColorsEh* colors = grid->GetGridLineColors();
  colors->LineColors[13] = clRed;     // frozen columns' separator
  colors->FixedLineColor = clBlue;    // frozen rows' separator
  colors->LineColors[10] = clLime;    // left of the contra columns
  colors->LineColors[4] = clFuchsia;  // above the contra rows
  Repaint();
  TGridMetricsEh m;
  grid->ComputeDrawInfo(m);
  struct Case {
    const char* what;
    bool vertical;
    Integer first;   // first pixel of the line
    Integer across;  // a point along it
    TColor color;
  };
  const Case cases[] = {
      {"frozen columns", true, m.Horz.FixedBoundary - 3, 100, clRed},
      {"frozen rows", false, m.Vert.FixedBoundary - 3, 150, clBlue},
      {"contra columns", true, m.Horz.ContraBoundary, 100, clLime},
      {"contra rows", false, m.Vert.ContraBoundary, 150, clFuchsia},
  };
  for (const Case& c : cases) {
    auto pixel = [&](Integer at) { return c.vertical ? PixelOf(grid, at, c.across) : PixelOf(grid, c.across, at); };
    for (Integer at = c.first; at < c.first + 3; ++at) EXPECT_EQ(pixel(at), ColorToRGB(c.color)) << c.what << " " << at;
    EXPECT_NE(pixel(c.first - 1), ColorToRGB(c.color)) << c.what << " before";
    EXPECT_NE(pixel(c.first + 3), ColorToRGB(c.color)) << c.what << " after";
  }
}

}  // namespace
