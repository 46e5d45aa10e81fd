// The band arithmetic of one grid axis: boundaries, hit tests (a line pixel belongs to the
// cell before it), cell spans, the largest first cell and the extent arrays.
#include "grid/grid/grid_metrics.h"

#include <gtest/gtest.h>

namespace {

// One axis with one-pixel lines, one fixed cell and the given extents.
TGridAxisMetricsEh Axis(std::vector<Integer> extents, Integer gridCount, Integer client, Integer first = 1,
                        Integer offset = 0, Integer fixed = 1, Integer frozen = 0) {
  TGridAxisLayoutEh layout;
  layout.lineWidth = 1;
  layout.fixedCount = fixed;
  layout.frozenCount = frozen;
  layout.firstGridCell = first;
  layout.gridCount = gridCount;
  layout.contraCount = static_cast<Integer>(extents.size()) - gridCount;
  layout.cellOffset = offset;
  layout.clientExtent = client;
  layout.extent = [extents](Integer i) { return extents.at(i); };
  return ComputeAxisMetrics(layout);
}

// Cells 20 | 30 30 30 30 in 100 pixels: cell 3 is cut by the client edge.
const TGridAxisMetricsEh kPlain = Axis({20, 30, 30, 30, 30}, 5, 100);
// The same with a contra cell of 15 in 150 pixels: cell 4 is cut by the contra band.
const TGridAxisMetricsEh kContra = Axis({20, 30, 30, 30, 30, 15}, 5, 150);

TEST(GridMetrics, Boundaries) {
  struct Case {
    const char* name;
    TGridAxisMetricsEh m;
    Integer fixed, fixedOnly, grid, contra, lastFull, fullVis, paint, gridStart;
  };
  const Case cases[] = {
      {"plain", kPlain, 21, 21, 100, 100, 2, 83, 100, 21},
      {"contra", kContra, 21, 21, 133, 133, 3, 114, 150, 21},
      {"frozen", Axis({10, 10, 10, 30, 30}, 5, 200, 3, 0, 3, 1), 33, 22, 95, 200, 4, 95, 95, 33},
      {"pixel offset", Axis({20, 30, 30, 30, 30}, 5, 100, 1, 5), 21, 21, 100, 100, 2, 78, 100, 16},
      {"nothing fits", Axis({20, 90}, 2, 100), 21, 21, 100, 100, 1, 21, 100, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.m.FixedBoundary, c.fixed);
    EXPECT_EQ(c.m.FixedOnlyBoundary, c.fixedOnly);
    EXPECT_EQ(c.m.GridBoundary, c.grid);
    EXPECT_EQ(c.m.ContraBoundary, c.contra);
    EXPECT_EQ(c.m.LastFullVisibleCell, c.lastFull);
    EXPECT_EQ(c.m.FullVisBoundary, c.fullVis);
    EXPECT_EQ(c.m.PaintBoundary, c.paint);
    EXPECT_EQ(c.m.GridStart, c.gridStart);
  }
}

TEST(GridMetrics, HitTests) {
  struct Case {
    const TGridAxisMetricsEh& m;
    Integer p, cell;
  };
  const TGridAxisMetricsEh offset = Axis({20, 30, 30, 30, 30}, 5, 100, 1, 5);
  const Case cases[] = {
      {kPlain, -1, -1}, {kPlain, 0, 0},    {kPlain, 20, 0},   {kPlain, 21, 1},  {kPlain, 51, 1},
      {kPlain, 52, 2},  {kPlain, 82, 2},   {kPlain, 83, 3},   {kPlain, 99, 3},  {kPlain, 150, -1},
      {kContra, 133, 4}, {kContra, 134, 5}, {kContra, 149, 5}, {kContra, 150, -1},
      // The scrolled-out part of the first cell lies under the fixed cell.
      {offset, 18, 0},  {offset, 21, 1},   {offset, 46, 1},   {offset, 47, 2},
  };
  for (const Case& c : cases) EXPECT_EQ(AxisCellAtPos(c.m, c.p), c.cell) << "p=" << c.p;
}

TEST(GridMetrics, CellSpans) {
  struct Case {
    const char* name;
    TGridAxisMetricsEh m;
    Integer first, last;
    bool line, visible;
    Integer start, end;
  };
  const Case cases[] = {
      {"fixed cell", kPlain, 0, 0, false, true, 0, 20},
      {"with line", kPlain, 0, 2, true, true, 0, 83},
      {"cut by client", kPlain, 3, 3, false, true, 83, 100},
      {"beyond the cut cell", kPlain, 4, 4, false, false, 0, 0},
      {"cut by contra", kContra, 4, 4, false, true, 114, 133},
      {"contra cell", kContra, 5, 5, true, true, 134, 150},
      {"scrolled out", Axis({20, 30, 30, 30, 30}, 5, 100, 2), 1, 1, false, false, 0, 0},
      {"from scrolled out", Axis({20, 30, 30, 30, 30}, 5, 100, 2), 1, 2, false, true, 21, 51},
      {"offset clipped to fixed", Axis({20, 30, 30, 30, 30}, 5, 100, 1, 5), 1, 1, false, true, 21, 46},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Integer start = 0, end = 0;
    const bool visible = AxisCellSpan(c.m, c.first, c.last, c.line, start, end) &&
                         !AxisRangeHidden(c.m, c.first, c.last);
    EXPECT_EQ(visible, c.visible);
    if (visible && c.visible) {
      EXPECT_EQ(start, c.start);
      EXPECT_EQ(end, c.end);
    }
  }
}

TEST(GridMetrics, MaxFirstCellSkipsEmptyCells) {
  struct Case {
    const char* name;
    TGridAxisMetricsEh m;
    Integer cell, first;
  };
  const std::vector<Integer> withZero{20, 30, 0, 30, 30, 30};
  const Case cases[] = {
      {"last cell", Axis(withZero, 6, 100), 5, 4},
      {"zero width between", Axis(withZero, 6, 100), 3, 1},
      {"zero width cell", Axis(withZero, 6, 100), 2, 1},
      {"nothing fits a zero cell", Axis({20, 200, 0, 30}, 4, 100), 2, 1},
      {"fixed cell", Axis(withZero, 6, 100), 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(AxisMaxFirstCell(c.m, c.cell), c.first) << c.name;

  Integer cell = 0, offset = 0;
  AxisMaxFirstCellWithOffset(kPlain, 4, cell, offset);
  // Cells 2..4 take 92 pixels up to cell 4's end at 100, after the fixed 21: cell 2 is cut
  // by 13 and cell 4 ends exactly on the client's edge.
  EXPECT_EQ(cell, 2);
  EXPECT_EQ(offset, 13);
  Integer start = 0, end = 0;
  ASSERT_TRUE(AxisCellSpan(Axis({20, 30, 30, 30, 30}, 5, 100, 2, 13), 4, 4, false, start, end));
  EXPECT_EQ(start, 70);
  EXPECT_EQ(end, 100);
  AxisMaxFirstCellWithOffset(Axis({20, 200}, 2, 100), 1, cell, offset);
  EXPECT_EQ(cell, 1);
  EXPECT_EQ(offset, 0);
}

TEST(GridMetrics, ModifyExtentsKeepsLaterEntries) {
  struct Case {
    TIntegerArray before;
    Integer index, amount;
    TIntegerArray after;
  };
  const Case cases[] = {
      {{3, 10, 20, 30}, 1, 2, {5, 10, 5, 5, 20, 30}},
      {{3, 10, 20, 30}, 3, 1, {4, 10, 20, 30, 5}},
      {{3, 10, 20, 30}, 0, -2, {1, 30}},
      {{3, 10, 20, 30}, 1, -1, {2, 10, 30}},
      {{3, 10, 20, 30}, 0, -3, {}},
      {{}, 0, 2, {2, 5, 5}},
  };
  for (const Case& c : cases) {
    TIntegerArray a = c.before;
    ModifyExtents(a, c.index, c.amount, 5);
    EXPECT_EQ(a, c.after) << "index " << c.index << " amount " << c.amount;
  }
}

TEST(GridMetrics, ExtentArrayErrors) {
  struct Case {
    Integer index, amount;
    const char* message;
  };
  const Case cases[] = {
      {-1, 1, "Grid index out of range"},
      {4, 1, "Grid index out of range"},
      {0, -4, "Too many rows or columns deleted"},
      {0, 134217723, "Grid too large for operation"},
  };
  for (const Case& c : cases) {
    TIntegerArray a{3, 10, 20, 30};
    try {
      ModifyExtents(a, c.index, c.amount, 5);
      ADD_FAILURE() << c.message;
    } catch (const EInvalidGridOperationEh& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(a, (TIntegerArray{3, 10, 20, 30}));
    }
  }
}

TEST(GridMetrics, MoveExtentRotates) {
  TIntegerArray a{4, 1, 2, 3, 4};
  MoveExtent(a, 0, 2);
  EXPECT_EQ(a, (TIntegerArray{4, 2, 3, 1, 4}));
  MoveExtent(a, 3, 1);
  EXPECT_EQ(a, (TIntegerArray{4, 2, 4, 3, 1}));
  struct Case {
    Integer index, from, to, moved;
  };
  const Case cases[] = {{2, 2, 5, 5}, {3, 2, 5, 2}, {5, 2, 5, 4}, {6, 2, 5, 6}, {1, 4, 1, 2}, {4, 4, 1, 1}, {0, 4, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(ShiftIndexForMove(c.index, c.from, c.to), c.moved);
}

}  // namespace
