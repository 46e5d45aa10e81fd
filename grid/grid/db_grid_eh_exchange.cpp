#include "grid/grid/db_grid_eh_exchange.h"

#include "platform/ui/window/clipboard.h"

TGridExchangeHandlersEh& GridExchangeHandlers() {
  static TGridExchangeHandlersEh handlers;
  return handlers;
}

void CopyGridToClipboard(TCustomDBGridEh* grid, bool allRecords) {
  if (GridExchangeHandlers().Copy) GridExchangeHandlers().Copy(grid, allRecords);
}

void CutGridToClipboard(TCustomDBGridEh* grid) {
  if (GridExchangeHandlers().Cut) GridExchangeHandlers().Cut(grid);
}

void PasteGridFromClipboard(TCustomDBGridEh* grid, bool intoAll) {
  if (GridExchangeHandlers().Paste) GridExchangeHandlers().Paste(grid, intoAll);
}

void DeleteGridSelection(TCustomDBGridEh* grid, bool whole) {
  if (GridExchangeHandlers().DeleteSelection) GridExchangeHandlers().DeleteSelection(grid, whole);
}

UINT GridExchangeClipboardFormat() {
  static const UINT format = RegisterClipboardFormat("VCLDBIF");
  return format;
}
