// The insertion marker shown while a column (or row) is moved: a thin red line with arrow
// heads at both ends, drawn by shapes on a window whose white background is keyed out.
#pragma once

#include "grid/grid/grid_drag_win_eh.h"

class TShape;

class TGridMoveLineEh : public TGridDragWinEh {
 public:
  explicit TGridMoveLineEh(TComponent* owner);

  bool GetVertical() const { return vertical_; }
  // Centres the marker on point: the window starts 3 pixels left and 4 above it.
  void MoveTo(TControl* control, TPoint point) override;
  // A vertical marker of length pixels (7 wide, length + 8 high) or a horizontal one.
  virtual void ShowLine(TControl* control, TPoint point, Integer length, bool vertical);
  TShape* Shape(const char* name) const;

 private:
  TShape* shapes_[14] = {};  // the vertical marker's seven shapes, then the horizontal's
  bool vertical_ = true;     // which marker shows
};

// The process-wide line, made on first use.
TGridMoveLineEh* GetMoveLine();
