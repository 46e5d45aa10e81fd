// The colours of the grid's lines. Every field starts as clDefault, which makes its getter
// answer the fallback: fixed lines grey, data lines silver (grey on a silver grid).
#pragma once

#include "platform/classes/persistent.h"
#include "platform/ui/gdi/colors.h"
#include "platform/rtl/types.h"

class TCustomGridEh;

class TGridLineColorsEh : public TPersistent {
 public:
  explicit TGridLineColorsEh(TCustomGridEh* grid) : grid_(grid) {}

  // The owning grid, for descendants whose colours follow it.
  TCustomGridEh* GetGrid() const { return grid_; }

  TColor DataLineColor = clDefault;
  TColor FixedLineColor = clDefault;
  // LineColors[k] is LineColor(k + 1); the data grid gives them their meaning.
  TColor LineColors[16] = {clDefault, clDefault, clDefault, clDefault, clDefault, clDefault, clDefault, clDefault,
                           clDefault, clDefault, clDefault, clDefault, clDefault, clDefault, clDefault, clDefault};

  virtual TColor GetFixedLineColor() const;
  virtual TColor GetDataLineColor() const;
  // The colour of the lines after a cell, by the band it lies in.
  virtual TColor GetCellLineColor(Integer col, Integer row) const;
  virtual TColor GetContraColSeparatorColor(Integer col, Integer row) const;
  virtual TColor GetContraRowSeparatorColor(Integer col, Integer row) const;
  virtual TColor GetFrozenColSeparatorColor(Integer col, Integer row) const;
  virtual TColor GetFrozenRowSeparatorColor(Integer col, Integer row) const;
  // LineColor(n), n in 1..16, with its fallback.
  virtual TColor GetLineColor(Integer n) const;

 private:
  TCustomGridEh* grid_;  // the owning grid
};
