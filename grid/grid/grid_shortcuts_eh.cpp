#include "grid/grid/grid_shortcuts_eh.h"

#include "platform/ui/window/input.h"

TShortCut IncSearchShortCut = ShortCut('F', ssCtrl);
TShortCut IncSearchNextShortCut = ShortCut(VK_RETURN, ssCtrl);
TShortCut IncSearchPriorShortCut = ShortCut(VK_RETURN, ssCtrl | ssShift);
TShortCut CopyPriorValueShortCut = ShortCut(222, ssCtrl);
TShortCut FindDialogShortCut = ShortCut('F', ssCtrl);
