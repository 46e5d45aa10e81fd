#include "grid/editors/drop_down_box.h"

void TDropDownBoxEh::Assign(TPersistent* source) {
  auto* box = dynamic_cast<TDropDownBoxEh*>(source);
  if (box == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  Align = box->Align;
  Rows = box->Rows;
  Width = box->Width;
  Sizable = box->Sizable;
}
