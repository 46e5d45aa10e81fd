// TDropDownBoxEh: how a combo box's list drops down: its side, whether typing opens it,
// how many rows it shows, whether it has a size grip, and its width (0: the combo's;
// -1: as wide as the widest item).
#pragma once

#include "grid/editors/drop_down.h"
#include "platform/classes/persistent.h"

class TDropDownBoxEh : public TPersistent {
 public:
  // From another drop-down box: Align, Rows, Width and Sizable; AutoDrop stays.
  void Assign(TPersistent* source) override;

  TDropDownAlign Align = daLeft;
  bool AutoDrop = false;  // typing a character opens the list
  Integer Rows = 7;
  bool Sizable = false;   // the list shows its size grip
  Integer Width = 0;
};
