// Small top-most pop-up windows that float over a grid while the user drags: the common
// kind, a semi-transparent box, and (grid_move_line_eh.h) the column move marker.
#pragma once

#include "platform/ui/controls/controls.h"

class TGridDragWinEh : public TWinControl {
 public:
  explicit TGridDragWinEh(TComponent* owner);

  Byte AlphaBlendValue = 200;
  TColor TransparentColor = 0;  // 0: none

  // Moves the window to the screen position of a client point of control; size kept.
  virtual void MoveTo(TControl* control, TPoint point);
  virtual void PlaceAt(TControl* control, TPoint point, Integer width, Integer height);
  // PlaceAt, shown and top-most without taking the activation.
  virtual void ShowAt(TControl* control, TPoint point, Integer width, Integer height);
  virtual void ShowAtHeight(TControl* control, TPoint point, Integer height);
  bool IsShown() const { return GetVisible(); }

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWindowHandle(const TCreateParams& params) override;
  // Translucency (AlphaBlendValue below 255) and the colour key (TransparentColor) of the
  // window; with neither it is shown plainly. A backend without translucency shows it opaque.
  void ApplyLayeredAttributes();
};

class TGridDragBoxEh : public TGridDragWinEh {
 public:
  using TGridDragWinEh::TGridDragWinEh;
};

// The process-wide box, made on first use.
TGridDragBoxEh* GetDragBox();
