// The data grid's keyboard shortcuts, shared by every grid and its cell editor. Readers
// compare a key with its shift state, made into a TShortCut, against them.
#pragma once

#include "platform/ui/controls/menus.h"

// Starts an incremental search without time-out (dghIncSearch); again during a search
// with dghDialogFind it opens the find dialog.
extern TShortCut IncSearchShortCut;
extern TShortCut IncSearchNextShortCut;
extern TShortCut IncSearchPriorShortCut;
// Copies the current column's value from the record above (Ctrl + virtual key 222).
extern TShortCut CopyPriorValueShortCut;
// Opens the find dialog (dghDialogFind).
extern TShortCut FindDialogShortCut;
