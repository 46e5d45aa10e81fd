#include "grid/grid/grid_move_line_eh.h"

#include <cstring>

#include "platform/ui/controls/application.h"
#include "platform/ui/controls/static_controls.h"

namespace {

struct ShapePlace {
  const char* name;
  Integer left, top, width, height;
  TAnchors anchors;
};

constexpr TAnchors kDefault = akLeft | akTop;
const ShapePlace kShapes[14] = {
    {"sHigh7", 0, 0, 1, 7, kDefault},
    {"sHigh5", 1, 1, 1, 5, kDefault},
    {"sHigh3", 2, 2, 1, 3, kDefault},
    {"sLine", 3, 3, 1, 1, akLeft | akTop | akBottom},
    {"sLow3", 2, 4, 1, 3, akLeft | akBottom},
    {"sLow5", 1, 5, 1, 5, akLeft | akBottom},
    {"sLow7", 0, 6, 1, 7, akLeft | akBottom},
    {"hLeft7", 0, 0, 7, 1, kDefault},
    {"hLeft5", 1, 1, 5, 1, kDefault},
    {"hLeft3", 2, 2, 3, 1, kDefault},
    {"hLine", 3, 3, 1, 1, akLeft | akTop | akRight},
    {"hRight3", 4, 2, 3, 1, akTop | akRight},
    {"hRight5", 5, 1, 5, 1, akTop | akRight},
    {"hRight7", 6, 0, 7, 1, akTop | akRight},
};

}  // namespace

TGridMoveLineEh::TGridMoveLineEh(TComponent* owner) : TGridDragWinEh(owner) {
  SetColor(clWhite);
  SetBounds(GetLeft(), GetTop(), 7, 7);
  AlphaBlendValue = 255;
  TransparentColor = clWhite;
  for (int i = 0; i < 14; ++i) {
    auto* shape = new TShape(this);
    shape->SetName(kShapes[i].name);
    shape->GetPen()->SetColor(clRed);
    shape->SetBounds(kShapes[i].left, kShapes[i].top, kShapes[i].width, kShapes[i].height);
    shape->SetAnchors(kShapes[i].anchors);
    shape->SetParent(this);
    shapes_[i] = shape;
  }
}

TShape* TGridMoveLineEh::Shape(const char* name) const {
  for (int i = 0; i < 14; ++i)
    if (std::strcmp(kShapes[i].name, name) == 0) return shapes_[i];
  return nullptr;
}

void TGridMoveLineEh::MoveTo(TControl* control, TPoint point) {
  TGridDragWinEh::MoveTo(control, TPoint{point.x - 3, point.y - 4});
}

void TGridMoveLineEh::ShowLine(TControl* control, TPoint point, Integer length, bool vertical) {
  vertical_ = vertical;
  for (int i = 0; i < 14; ++i) shapes_[i]->SetVisible((i < 7) == vertical);
  const TPoint at{point.x - 3, point.y - 4};
  if (vertical)
    ShowAt(control, at, 7, length + 8);
  else
    ShowAt(control, at, length + 8, 7);
}

TGridMoveLineEh* GetMoveLine() {
  static TGridMoveLineEh* line = new TGridMoveLineEh(Application);
  // Bound again on every use: the application's window may have been destroyed and made
  // anew since (its owned windows go with it), and a freed handle kept here would make
  // the next window fail, or be owned by whatever window took the handle's place.
  line->SetParentWindow(Application->GetHandle());
  return line;
}
