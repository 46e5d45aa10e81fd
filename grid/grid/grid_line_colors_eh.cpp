#include "grid/grid/grid_line_colors_eh.h"

#include "grid/grid/custom_grid_eh.h"

namespace {

// LineColor(n) falls back to the fixed colour for these n, to the data colour otherwise.
bool FallsBackToFixed(Integer n) { return n == 3 || n == 4 || n == 5 || n == 8 || n == 11 || n == 14; }

}  // namespace

TColor TGridLineColorsEh::GetFixedLineColor() const { return FixedLineColor == clDefault ? clGray : FixedLineColor; }

TColor TGridLineColorsEh::GetDataLineColor() const {
  if (DataLineColor != clDefault) return DataLineColor;
  return ColorToRGB(grid_->GetColor()) == ColorToRGB(clSilver) ? clGray : clSilver;
}

TColor TGridLineColorsEh::GetLineColor(Integer n) const {
  const TColor value = LineColors[n - 1];
  if (value != clDefault) return value;
  return FallsBackToFixed(n) ? GetFixedLineColor() : GetDataLineColor();
}

TColor TGridLineColorsEh::GetCellLineColor(Integer col, Integer row) const {
  if (col < grid_->GetFixedCols() - grid_->GetFrozenCols() || row < grid_->GetFixedRows() - grid_->GetFrozenRowCount())
    return GetFixedLineColor();
  if (row >= grid_->GetRowCount()) return GetLineColor(13);
  if (col >= grid_->GetColCount()) return GetLineColor(6);
  return GetDataLineColor();
}

TColor TGridLineColorsEh::GetContraColSeparatorColor(Integer col, Integer) const {
  return col == grid_->GetColCount() ? GetLineColor(11) : GetDataLineColor();
}

TColor TGridLineColorsEh::GetContraRowSeparatorColor(Integer, Integer row) const {
  return row == grid_->GetRowCount() ? GetLineColor(5) : GetDataLineColor();
}

TColor TGridLineColorsEh::GetFrozenColSeparatorColor(Integer col, Integer) const {
  return grid_->GetFrozenCols() > 0 && col == grid_->GetFixedCols() - 1 ? GetLineColor(14) : GetDataLineColor();
}

TColor TGridLineColorsEh::GetFrozenRowSeparatorColor(Integer, Integer row) const {
  return grid_->GetFrozenRowCount() > 0 && row == grid_->GetFixedRows() - 1 ? GetFixedLineColor() : GetDataLineColor();
}
