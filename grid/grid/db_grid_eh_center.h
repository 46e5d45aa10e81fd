// TDBGridEhCenter: the process-wide action centre (CurrentGridCenter) that carries the data
// grid's policy hooks: filtering, sorting, text search, the find dialog, record moving,
// indicator-title presses and cell clicks. A grid calls it instead of deciding itself; an
// application assigns a hook to change what every grid does. Without a hook the default
// asks the data set's registered features and otherwise does the grid's own thing.
#pragma once

#include <functional>
#include <vector>

#include "grid/grid/grid_types.h"
#include "platform/classes/persistent.h"
#include "platform/ui/controls/controls.h"

class TCustomDBGridEh;
class TPopupMenu;

// MenuItems: which items the global indicator-title menu offers.
enum TDBGridEhCenterMenuItem : Byte {
  cmiColumns = 1, cmiCut = 2, cmiCopy = 4, cmiPaste = 8, cmiDelete = 16, cmiSelectAll = 32
};
using TDBGridEhCenterMenuItems = Byte;

using TGridCenterNotifyHook = std::function<void(TCustomDBGridEh* grid)>;
using TGridCenterMenuHook = std::function<void(TCustomDBGridEh* grid, TPopupMenu*& menu)>;
using TGridCenterMouseHook = std::function<void(TCustomDBGridEh* grid, TGridCoord cell, TMouseButton button,
                                                TShiftState shift, Integer x, Integer y)>;
using TGridCenterLocateHook =
    std::function<bool(TCustomDBGridEh* grid, const AnsiString& fieldName, const AnsiString& text, Integer options,
                       Integer direction, Integer matchKind, Integer treeRange)>;
// The find dialog's entry (grid, text, column fields flag, second text, modal).
using TShowFindDialogProc = std::function<void(TCustomDBGridEh* grid, const AnsiString& text, bool columnFields,
                                               const AnsiString& secondText, bool modal)>;
// The find dialog's unit installs ShowGridFindDialog here when the program starts.
extern TShowFindDialogProc ShowFindDialogProc;

class TDBGridEhCenter : public TPersistent {
 public:
  TDBGridEhCenter() = default;
  ~TDBGridEhCenter() override;

  virtual bool DefaultLocateText(TCustomDBGridEh* grid, const AnsiString& fieldName, const AnsiString& text,
                                 Integer options, Integer direction, Integer matchKind, Integer treeRange);
  virtual bool DefaultMoveRecords(TCustomDBGridEh* grid);
  virtual bool LocateText(TCustomDBGridEh* grid, const AnsiString& fieldName, const AnsiString& text,
                          Integer options, Integer direction, Integer matchKind, Integer treeRange);
  virtual bool MoveRecords(TCustomDBGridEh* grid);
  virtual void ApplyFilter(TCustomDBGridEh* grid);
  virtual void ApplySorting(TCustomDBGridEh* grid);
  virtual void ShowFindDialog(TCustomDBGridEh* grid, const AnsiString& text, bool flag, const AnsiString& secondText);
  virtual void IndicatorTitleMouseDown(TCustomDBGridEh* grid, TGridCoord cell, TMouseButton button,
                                       TShiftState shift, Integer x, Integer y);
  virtual void DefaultApplyFilter(TCustomDBGridEh* grid);
  virtual void DefaultApplySorting(TCustomDBGridEh* grid);
  virtual void DefaultBuildIndicatorTitleMenu(TCustomDBGridEh* grid, TPopupMenu*& menu);
  virtual void DefaultCellMouseClick(TCustomDBGridEh* grid, TGridCoord cell, TMouseButton button, TShiftState shift,
                                     Integer x, Integer y);
  virtual void DefaultIndicatorTitleMouseDown(TCustomDBGridEh* grid, TGridCoord cell, TMouseButton button,
                                              TShiftState shift, Integer x, Integer y);
  void BuildIndicatorTitleMenu(TCustomDBGridEh* grid, TPopupMenu*& menu);
  void CellMouseClick(TCustomDBGridEh* grid, TGridCoord cell, TMouseButton button, TShiftState shift, Integer x,
                      Integer y);

  void AddGrid(TCustomDBGridEh* grid);
  bool HasGrid(TCustomDBGridEh* grid) const;
  void RemoveGrid(TCustomDBGridEh* grid);

  // Choosing a value in a filter-row drop-down applies the filter at once.
  bool FilterEditCloseUpApplies = false;
  TDBGridEhCenterMenuItems MenuItems = 63;
  TGridCenterNotifyHook OnApplyFilterHook;
  TGridCenterNotifyHook OnApplySortingHook;
  TGridCenterMenuHook OnBuildIndicatorTitleMenuHook;
  TGridCenterMouseHook OnCellMouseClickHook;
  TGridCenterMouseHook OnIndicatorTitleMouseDownHook;
  TGridCenterLocateHook OnLocateTextHook;

 private:
  std::vector<TCustomDBGridEh*> grids_;  // not owned
};

// The global centre (created on first use); freeing it detaches every grid and clears it.
TDBGridEhCenter* CurrentGridCenter();
// Replaces the global centre; returns the old one, which the caller now owns.
TDBGridEhCenter* SetCurrentGridCenter(TDBGridEhCenter* center);
// Frees the process-wide indicator title menu and its shared items (built on first use by
// DefaultBuildIndicatorTitleMenu); the next build makes them again.
void FreeIndicatorTitleMenu();
