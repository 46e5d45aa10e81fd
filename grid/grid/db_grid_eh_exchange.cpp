#include "grid/grid/db_grid_eh_exchange.h"

#include "grid/grid/db_grid_eh_imp_exp.h"

TGridExchangeHandlersEh& GridExchangeHandlers() {
  static TGridExchangeHandlersEh handlers;
  return handlers;
}

void CopyGridToClipboard(TCustomDBGridEh* grid, bool allRecords) {
  if (GridExchangeHandlers().Copy)
    GridExchangeHandlers().Copy(grid, allRecords);
  else
    CopyGridSelection(grid, allRecords);
}

void CutGridToClipboard(TCustomDBGridEh* grid) {
  if (GridExchangeHandlers().Cut)
    GridExchangeHandlers().Cut(grid);
  else
    CutGridSelection(grid, false);
}

void PasteGridFromClipboard(TCustomDBGridEh* grid, bool intoAll) {
  if (GridExchangeHandlers().Paste)
    GridExchangeHandlers().Paste(grid, intoAll);
  else
    PasteIntoGrid(grid, intoAll);
}

void DeleteGridSelection(TCustomDBGridEh* grid, bool whole) {
  if (GridExchangeHandlers().DeleteSelection)
    GridExchangeHandlers().DeleteSelection(grid, whole);
  else
    DeleteGridSelectionNow(grid, whole);
}

UINT GridExchangeClipboardFormat() { return ClipboardFormatVCLDBIF(); }
