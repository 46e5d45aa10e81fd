// Entry points of the grid's data exchange (clipboard cut, copy, paste and deleting the
// selection) used by the indicator title menu. The exchange formats are not built yet:
// each entry point does nothing and reports that nothing was done.
#pragma once

class TCustomDBGridEh;

bool CutGridSelection(TCustomDBGridEh* grid, bool all);
bool CopyGridSelection(TCustomDBGridEh* grid, bool all);
bool PasteIntoGrid(TCustomDBGridEh* grid, bool all);
bool DeleteGridSelection(TCustomDBGridEh* grid, bool whole);
