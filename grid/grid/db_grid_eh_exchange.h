// The data exchange the grid's edit commands go through: copying the selection to the
// clipboard, cutting it, pasting the clipboard into the grid and deleting the selection.
// Each entry point calls the handler installed in GridExchangeHandlers() when there is one
// (tests watch the commands that way), else the data exchange of db_grid_eh_imp_exp.h.
#pragma once

#include <functional>

#include "platform/ui/base/wintypes.h"

class TCustomDBGridEh;

struct TGridExchangeHandlersEh {
  std::function<void(TCustomDBGridEh* grid, bool allRecords)> Copy;
  std::function<void(TCustomDBGridEh* grid)> Cut;
  std::function<void(TCustomDBGridEh* grid, bool intoAll)> Paste;
  std::function<void(TCustomDBGridEh* grid, bool whole)> DeleteSelection;
};

// The handlers every grid's edit commands reach (process-wide).
TGridExchangeHandlersEh& GridExchangeHandlers();

// Copies the grid's selection (every record with allRecords) to the clipboard.
void CopyGridToClipboard(TCustomDBGridEh* grid, bool allRecords);
// Copies the selection, then deletes it.
void CutGridToClipboard(TCustomDBGridEh* grid);
// Pastes the clipboard at the current cell (into every record with intoAll).
void PasteGridFromClipboard(TCustomDBGridEh* grid, bool intoAll);
// Deletes the selected records, or clears the selected cells (every record with whole).
void DeleteGridSelection(TCustomDBGridEh* grid, bool whole);

// The grid's own clipboard format, "VCLDBIF".
UINT GridExchangeClipboardFormat();
