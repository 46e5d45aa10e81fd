#include "grid/grid/grid_metrics.h"

#include <algorithm>

#include "platform/rtl/arith.h"

namespace {

constexpr Integer kMaxExtentCount = 134217725;

Integer ExtentCount(const TIntegerArray& extents) { return extents.empty() ? 0 : extents[0]; }

// Walks cells from..to - 1 from pixel start and returns the first whose end passes p.
Integer FindCell(const TGridAxisMetricsEh& m, Integer from, Integer to, Integer start, Integer p) {
  Integer end = start;
  for (Integer i = from; i < to; ++i) {
    end += m.Step(i);
    if (p < end) return i;
  }
  return -1;
}

}  // namespace

void RaiseGridError(const AnsiString& message) { throw EInvalidGridOperationEh(message); }

TGridCellRect MakeGridRect(TGridCoord a, TGridCoord b) {
  return TGridCellRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

TGridAxisMetricsEh ComputeAxisMetrics(const TGridAxisLayoutEh& layout) {
  TGridAxisMetricsEh m;
  m.EffectiveLineWidth = layout.lineWidth;
  m.GetExtent = layout.extent;
  m.FixedCellCount = layout.fixedCount;
  m.FrozenCellCount = layout.frozenCount;
  m.FirstGridCell = layout.firstGridCell;
  m.GridCellCount = layout.gridCount;
  m.ContraCellCount = layout.contraCount;
  m.FullCellCount = layout.gridCount + layout.contraCount;
  m.FirstCellOffset = layout.cellOffset;
  m.ClientExtent = layout.clientExtent;

  m.ContraBoundary = layout.clientExtent;
  for (Integer i = m.GridCellCount; i < m.FullCellCount; ++i) m.ContraBoundary -= m.Step(i);
  if (m.ContraCellCount > 0) m.ContraBoundary -= m.EffectiveLineWidth;

  for (Integer i = 0; i < m.FixedCellCount; ++i) m.FixedBoundary += m.Step(i);
  m.FixedOnlyBoundary = m.FixedBoundary;
  for (Integer i = std::max(0, m.FixedCellCount - m.FrozenCellCount); i < m.FixedCellCount; ++i)
    m.FixedOnlyBoundary -= m.Step(i);

  m.GridLimit = m.ContraBoundary;
  m.GridStart = m.FixedBoundary - m.FirstCellOffset;
  m.GridBoundary = m.GridStart;
  m.FullVisBoundary = m.FixedBoundary;
  m.LastFullVisibleCell = m.FirstGridCell;
  for (Integer i = m.FirstGridCell; i < m.GridCellCount; ++i) {
    m.GridBoundary += m.Step(i);
    if (m.GridBoundary > m.GridLimit) {
      m.GridBoundary = m.GridLimit;
      break;
    }
    m.LastFullVisibleCell = i;
    m.FullVisBoundary = m.GridBoundary;
  }
  m.PaintBoundary = m.ContraCellCount > 0 ? m.ClientExtent : m.GridBoundary;
  return m;
}

Integer AxisCellAtPos(const TGridAxisMetricsEh& m, Integer p) {
  if (p < 0) return -1;
  if (p < m.FixedBoundary) return FindCell(m, 0, m.FixedCellCount, 0, p);
  if (p > m.ContraBoundary)
    return FindCell(m, m.GridCellCount, m.FullCellCount, m.ContraBoundary + m.EffectiveLineWidth, p);
  return FindCell(m, m.FirstGridCell, m.GridCellCount, m.GridStart, p);
}

bool AxisCellStart(const TGridAxisMetricsEh& m, Integer i, Integer& start) {
  Integer from = 0;
  start = 0;
  if (i >= m.GridCellCount) {
    from = m.GridCellCount;
    start = m.ContraBoundary + m.EffectiveLineWidth;
  } else if (i >= m.FixedCellCount) {
    if (i < m.FirstGridCell) return false;
    from = m.FirstGridCell;
    start = m.GridStart;
  }
  for (Integer k = from; k < i; ++k) start += m.Step(k);
  return start <= m.ClientExtent;
}

bool AxisCellSpan(const TGridAxisMetricsEh& m, Integer first, Integer last, bool includeLine, Integer& start,
                  Integer& end) {
  auto scrollable = [&](Integer i) { return i >= m.FixedCellCount && i < m.GridCellCount; };
  if (first > m.FullCellCount + 1) first = m.FullCellCount;
  if (scrollable(first) && first < m.FirstGridCell) {
    if (last < m.FirstGridCell) return false;
    first = m.FirstGridCell;
  }
  Integer lastStart = 0;
  if (scrollable(last) && last > m.LastFullVisibleCell) {
    last = std::min(last, m.LastFullVisibleCell + 1);
    if (last < m.GridCellCount && !AxisCellStart(m, last, lastStart)) last = m.LastFullVisibleCell;
  }
  if (last >= m.GridCellCount) last = std::min(last, m.FullCellCount - 1);
  if (!AxisCellStart(m, first, start)) return false;
  end = AxisCellStart(m, last, lastStart) ? lastStart + m.GetExtent(last) : start + m.GetExtent(first);
  end = std::min(end, last >= m.GridCellCount ? m.ClientExtent : m.ContraBoundary);
  if (scrollable(first) && start < m.FixedBoundary) start = m.FixedBoundary;
  if (includeLine) end += m.EffectiveLineWidth;
  return end > start;
}

bool AxisRangeHidden(const TGridAxisMetricsEh& m, Integer first, Integer last) {
  return first > m.LastFullVisibleCell + 1 && first < m.GridCellCount && last < m.GridCellCount;
}

Integer AxisMaxFirstCell(const TGridAxisMetricsEh& m, Integer c) {
  Integer result = c;
  bool taken = false;
  Integer line = m.GridLimit + m.EffectiveLineWidth;
  for (Integer i = std::max(c, m.FixedCellCount); i >= m.FixedCellCount; --i) {
    if (m.GetExtent(i) <= 0) continue;
    line -= m.Step(i);
    if (line <= m.FixedBoundary) {
      if (!taken && m.GetExtent(c) <= 0) result = i;
      break;
    }
    result = i;
    taken = true;
  }
  return result;
}

void AxisMaxFirstCellWithOffset(const TGridAxisMetricsEh& m, Integer c, Integer& cell, Integer& offset) {
  cell = c;
  offset = 0;
  Integer line = m.GridLimit + m.EffectiveLineWidth;
  for (Integer i = c; i >= m.FixedCellCount; --i) {
    if (m.GetExtent(i) <= 0) continue;
    line -= m.Step(i);
    if (line <= m.FixedBoundary) {
      if (i != c) {
        cell = i;
        offset = m.FixedBoundary - line;
      }
      return;
    }
    cell = i;
  }
}

// Cells inserted or deleted in the middle of an axis take their extents along: the cells after
// them keep the widths (heights) they had, only the new ones get the default.
void ModifyExtents(TIntegerArray& extents, Integer index, Integer amount, Integer defaultValue) {
  if (amount == 0) return;
  const Integer count = ExtentCount(extents);
  if (index < 0 || index > count) RaiseGridError("Grid index out of range");
  const Integer newCount = count + amount;
  if (newCount < 0) RaiseGridError("Too many rows or columns deleted");
  if (newCount > kMaxExtentCount) RaiseGridError("Grid too large for operation");
  TIntegerArray entries(extents.begin() + (extents.empty() ? 0 : 1), extents.end());
  if (amount > 0) {
    entries.insert(entries.begin() + index, amount, defaultValue);
  } else {
    entries.erase(entries.begin() + index, entries.begin() + std::min(count, index - amount));
    entries.resize(newCount, defaultValue);
  }
  extents.clear();
  if (newCount == 0) return;
  extents.reserve(newCount + 1);
  extents.push_back(newCount);
  extents.insert(extents.end(), entries.begin(), entries.end());
}

void UpdateExtents(TIntegerArray& extents, Integer n, Integer defaultValue) {
  const Integer count = ExtentCount(extents);
  ModifyExtents(extents, count, n - count, defaultValue);
}

void MoveExtent(TIntegerArray& extents, Integer from, Integer to) {
  const Integer count = ExtentCount(extents);
  if (from < 0 || to < 0 || from >= count || to >= count) RaiseGridError("Grid index out of range");
  auto first = extents.begin() + 1;
  if (from < to)
    std::rotate(first + from, first + from + 1, first + to + 1);
  else if (from > to)
    std::rotate(first + to, first + from, first + from + 1);
}

Integer ShiftIndexForMove(Integer index, Integer from, Integer to) {
  if (index == from) return to;
  if (from < to && index > from && index <= to) return index - 1;
  if (from > to && index >= to && index < from) return index + 1;
  return index;
}

void SizingZone(Integer lineWidth, Integer b, Integer& from, Integer& to) {
  const Integer shift = lineWidth <= 6 ? (7 - lineWidth) / 2 : 0;
  from = b - shift;
  to = from + std::max(lineWidth, 7);
}

bool AxisSizingHitTest(const TGridAxisMetricsEh& m, Integer lineWidth, Integer p, Integer& index, Integer& boundary) {
  Integer from = 0, to = 0;
  auto hit = [&](Integer b, Integer cell) {
    SizingZone(lineWidth, b, from, to);
    if (p < from || p >= to) return false;  // to is the first pixel past the zone
    index = cell;
    boundary = b;
    return true;
  };
  Integer pos = m.FixedOnlyBoundary;
  for (Integer i = m.FixedCellCount - m.FrozenCellCount; i < m.FixedCellCount; ++i) {
    if (hit(pos + m.GetExtent(i), i)) return true;
    pos += m.Step(i);
  }
  pos = m.GridStart;
  for (Integer i = m.FirstGridCell; i < m.GridCellCount; ++i) {
    const Integer b = pos + m.GetExtent(i);
    if (b > m.GridBoundary) break;
    if (hit(b, i)) return true;
    pos += m.Step(i);
  }
  const Integer shift = lineWidth <= 6 ? (7 - lineWidth) / 2 : 0;
  if (m.GridBoundary == m.GridLimit && p >= m.GridLimit - shift && p <= m.GridLimit) {
    index = m.LastFullVisibleCell + 1 < m.GridCellCount && m.FullVisBoundary < m.GridLimit ? m.LastFullVisibleCell + 1
                                                                                            : m.LastFullVisibleCell;
    boundary = m.GridLimit;
    return true;
  }
  if (m.ContraCellCount > 0) {
    if (p >= m.ContraBoundary && p <= m.ContraBoundary + shift) {
      index = m.GridCellCount;
      boundary = m.ContraBoundary;
      return true;
    }
    pos = m.ContraBoundary + m.EffectiveLineWidth;
    for (Integer i = m.GridCellCount; i + 1 < m.FullCellCount; ++i) {
      const Integer b = pos + m.GetExtent(i);
      if (b > m.PaintBoundary) break;
      if (hit(b, i + 1)) return true;
      pos += m.Step(i);
    }
  }
  return false;
}

Integer AutoScrollInterval(Integer room, Integer distance) {
  // An edge off the screen leaves no room: a negative room would make the interval negative.
  const Integer c = std::clamp(room, 0, 200);
  const Integer g = std::min(c, distance);
  const Integer divisor = g > 10 ? g - 10 : 1;
  return static_cast<Integer>(Round(static_cast<Extended>(c) / divisor * 1.5)) + 60;
}
