// One axis of the grid's layout: four consecutive bands of cells (fixed, frozen, scrollable,
// contra) and the pixel boundaries between them. Painting, hit testing and scrolling all
// read the same metrics, so the band arithmetic lives here once.
#pragma once

#include <functional>

#include "grid/grid/grid_types.h"

struct TGridAxisMetricsEh {
  Integer EffectiveLineWidth = 0;   // line width when a line option of this axis is on, else 0
  Integer FixedBoundary = 0;        // end of the fixed band, frozen cells included
  Integer GridBoundary = 0;         // end of the last scrollable cell drawn, clipped to GridLimit
  Integer GridLimit = 0;            // where the scrollable cells must stop (ContraBoundary)
  Integer LastFullVisibleCell = 0;  // last scrollable cell that fits with its line
  Integer FullVisBoundary = 0;      // end of that cell with its line
  Integer FixedCellCount = 0;
  Integer FirstGridCell = 0;        // LeftCol or TopRow
  Integer GridCellCount = 0;        // ColCount or RowCount
  std::function<Integer(Integer)> GetExtent;  // width or height of a cell
  Integer FixedOnlyBoundary = 0;    // end of the fixed band proper, before the frozen cells
  Integer FrozenCellCount = 0;
  Integer ContraCellCount = 0;
  Integer ContraBoundary = 0;       // where the contra band (and its separator line) begins
  Integer ClientExtent = 0;
  Integer PaintBoundary = 0;        // GridBoundary, or the client extent with contra cells
  Integer FullCellCount = 0;        // GridCellCount + ContraCellCount
  Integer FirstCellOffset = 0;      // pixels of the first scrollable cell scrolled out of view
  Integer GridStart = 0;            // where the first scrollable cell begins

  Integer Step(Integer cell) const { return GetExtent(cell) + EffectiveLineWidth; }
};

struct TGridMetricsEh {
  TGridAxisMetricsEh Horz;
  TGridAxisMetricsEh Vert;
};

// What one axis's metrics are computed from.
struct TGridAxisLayoutEh {
  Integer lineWidth = 0;       // 0 when no line option of the axis is on
  Integer fixedCount = 0;      // frozen cells included
  Integer frozenCount = 0;
  Integer firstGridCell = 0;
  Integer gridCount = 0;
  Integer contraCount = 0;
  Integer cellOffset = 0;
  Integer clientExtent = 0;
  std::function<Integer(Integer)> extent;
};

TGridAxisMetricsEh ComputeAxisMetrics(const TGridAxisLayoutEh& layout);

// The cell under pixel p, -1 when none (a line belongs to the cell before it).
Integer AxisCellAtPos(const TGridAxisMetricsEh& m, Integer p);

// The pixel where cell i begins; false when it has none on screen (a scrollable cell
// scrolled out before the first one, or a start beyond the client).
bool AxisCellStart(const TGridAxisMetricsEh& m, Integer i, Integer& start);

// The pixel span [start, end) of cells first..last, the trailing line included on request;
// false when nothing of it is on screen.
bool AxisCellSpan(const TGridAxisMetricsEh& m, Integer first, Integer last, bool includeLine, Integer& start,
                  Integer& end);

// Whether cells first..last all lie after the last visible scrollable cell and before the
// contra band.
bool AxisRangeHidden(const TGridAxisMetricsEh& m, Integer first, Integer last);

// The smallest first visible cell that still shows cell c completely (cells of extent <= 0
// are skipped).
Integer AxisMaxFirstCell(const TGridAxisMetricsEh& m, Integer c);

// As AxisMaxFirstCell for a smooth axis: the first cell and the pixel offset that put cell
// c's end exactly on the contra boundary.
void AxisMaxFirstCellWithOffset(const TGridAxisMetricsEh& m, Integer c, Integer& cell, Integer& offset);

// Extent arrays (element 0 the count). Inserting (amount > 0) at index gives the new
// entries the default and shifts the later ones; deleting removes the block at index.
void ModifyExtents(TIntegerArray& extents, Integer index, Integer amount, Integer defaultValue);
// Resizes to n entries, new ones taking the default.
void UpdateExtents(TIntegerArray& extents, Integer n, Integer defaultValue);
// Moves entry from to position to; the entries between shift one place toward from.
void MoveExtent(TIntegerArray& extents, Integer from, Integer to);
// The index an entry moves to when the entry at from is moved to to.
Integer ShiftIndexForMove(Integer index, Integer from, Integer to);

// The sizing zone of a boundary at b for a line width: from b - s up to, not including, b - s + z.
void SizingZone(Integer lineWidth, Integer b, Integer& from, Integer& to);

// The boundary p lies on for sizing: the cell to size and the boundary's position; false
// when p is in no zone. Cells of the fixed band proper cannot be sized.
bool AxisSizingHitTest(const TGridAxisMetricsEh& m, Integer lineWidth, Integer p, Integer& index, Integer& boundary);

// The timer interval (ms) of auto-scrolling while a column is dragged outside the data
// area: room is the distance from the area's edge to the screen's edge beyond it, distance
// how far the mouse went past the edge. 60 ms plus a term that shrinks as the mouse goes
// further, at most 360 ms.
Integer AutoScrollInterval(Integer room, Integer distance);
