#include "grid/grid/grid_exchange_eh.h"

bool CutGridSelection(TCustomDBGridEh*, bool) { return false; }
bool CopyGridSelection(TCustomDBGridEh*, bool) { return false; }
bool PasteIntoGrid(TCustomDBGridEh*, bool) { return false; }
bool DeleteGridSelection(TCustomDBGridEh*, bool) { return false; }
