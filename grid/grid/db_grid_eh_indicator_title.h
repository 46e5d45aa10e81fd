// TDBGridEhIndicatorTitle: the grid's IndicatorTitle, the cell at the top of the indicator
// column. It can act as a button that drops down a menu (the action centre's global items
// and copies of DropdownMenu's), or, without TitleButton, select and unselect all records.
// Also the value types of the cell painting that the grid's declaration needs.
#pragma once

#include <functional>

#include "grid/grid/grid_types.h"
#include "platform/classes/persistent.h"
#include "platform/ui/controls/controls.h"

class TCustomDBGridEh;
class TPopupMenu;

// EditButtonsShowOptions: each set flag narrows where AlwaysShowEditButton shows buttons.
enum TEditButtonsShowOptionEh : Byte {
  sebShowOnlyForCurCellEh = 1,
  sebShowOnlyForCurRowEh = 2,
  sebShowOnlyWhenGridActiveEh = 4,
  sebShowOnlyWhenDataEditingEh = 8,
};
using TEditButtonsShowOptionsEh = Byte;

using TIndicatorTitleMouseDownEventEh = std::function<void(TCustomDBGridEh* grid, TGridCoord cell,
                                                           TMouseButton button, TShiftState shift, Integer x,
                                                           Integer y)>;
using TBuildIndicatorTitleMenuEventEh = std::function<void(TCustomDBGridEh* grid, TPopupMenu*& menu)>;

class TDBGridEhIndicatorTitle : public TPersistent {
 public:
  explicit TDBGridEhIndicatorTitle(TCustomDBGridEh* grid) : grid_(grid) {}

  void Assign(TPersistent* source) override;

  // Items appended to the title's menu (copies; the menu itself is not owned).
  TPopupMenu* DropdownMenu = nullptr;
  // A small down arrow in the title cell; changing it repaints that cell.
  bool GetShowDropDownSign() const { return showDropDownSign_; }
  void SetShowDropDownSign(bool value);
  // The title is a button that pops up the menu.
  bool TitleButton = false;
  // The menu starts with the action centre's global items.
  bool UseGlobalMenu = true;

 private:
  TCustomDBGridEh* grid_;  // not owned
  bool showDropDownSign_ = false;
};
