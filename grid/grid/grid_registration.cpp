#include "grid/grid/grid_registration.h"

#include "grid/editors/editors_registration.h"
#include "grid/grid/grid_drag_win_eh.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_move_line_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/classes/class_registry.h"

void RegisterGridClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterGridEditorsClasses();
  RegisterClass<TInplaceEdit>("TInplaceEdit");
  RegisterClass<TGridDragWinEh>("TGridDragWinEh")
      .Field("AlphaBlendValue", &TGridDragWinEh::AlphaBlendValue, Byte{200})
      .Field("TransparentColor", &TGridDragWinEh::TransparentColor, TColor{0});
  RegisterClass<TGridDragBoxEh>("TGridDragBoxEh");
  RegisterClass<TGridMoveLineEh>("TGridMoveLineEh");
  RegisterClass<TDBGridEh>("TDBGridEh");
}
