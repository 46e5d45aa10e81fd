// IColumnDropDownBoxOwnerEh: what a column's drop-down settings (TColumnDropDownBoxEh) ask of
// the column that owns them. A box whose owner does not offer it keeps only its own values.
#pragma once

#include "platform/rtl/types.h"

class TComponent;
class TPopupDataGridEh;

// Options of a lookup grid's looks (TDBLookupGridEhOption bits).
using TDBLookupGridEhOptions = Byte;

class IColumnDropDownBoxOwnerEh {
 public:
  // The column's side hears of component being freed (the box's list source).
  virtual void DropDownBoxFreeNotification(TComponent* component) = 0;
  // The column's drop-down data grid, created on first need.
  virtual TPopupDataGridEh* GetLookupGrid() = 0;
  // The drop-down grid's options; the default ones while the column has no grid yet.
  virtual TDBLookupGridEhOptions GetDropDownBoxOptions() const = 0;
  // Sets them on the drop-down grid (creating it), which maps them onto its own options.
  virtual void SetDropDownBoxOptions(TDBLookupGridEhOptions value) = 0;

 protected:
  virtual ~IColumnDropDownBoxOwnerEh() = default;
};
