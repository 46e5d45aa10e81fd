// TColCellParamsEh: the parameters of one data cell, filled by its column and handed to the
// column's and the grid's cell events, which may change them before the cell is drawn or
// edited.
#pragma once

#include "grid/grid/grid_types.h"
#include "platform/ui/controls/buttons.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/graphics/graphics.h"

class TColCellParamsEh {
 public:
  TAlignment Alignment = taLeftJustify;
  bool Blank = false;                // draw the cell as an empty fixed cell
  TColor Background = clWindow;
  bool KeepOwnColors = false;        // the current cell keeps its background
  TCheckBoxState CheckboxState = cbUnchecked;
  Integer Col = -1;                  // grid column; -1 when not given
  TFont* Font = nullptr;             // not owned
  Integer ImageIndex = -1;           // -1: none
  bool ReadOnly = false;
  Integer Row = -1;                  // grid row; -1 when not given
  TGridDrawState State = 0;
  AnsiString Text;
  bool TextEditing = true;           // whether the cell's text may be edited
};
