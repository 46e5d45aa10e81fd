// What every data grid of the process shares: the named bitmaps and cursors of the grid unit
// (drawn by us, kept as pixel art in the program), the image lists built from them, the font
// of the sort-index digits, the shortcuts and colours of incremental search and one
// cell-parameter object. They come
// into being on the first use (or at InitializeGridUnit) and go at FinalizeGridUnit;
// everything here belongs to the user-interface thread.
//
// Image lists:
//   IndicatorImages  0 arrow, 1 I-beam (edit), 2 star (insert), 3 dot, 4 arrow with a dot,
//                    5 white arrow on teal, 6 the arrow in IncSearchBackColor (6 x 11)
//   TitleGlyphImages 0 sort marker down, 1 sort marker up, 2 drop-down sign (10 x 9)
#pragma once

#include <memory>

#include "platform/ui/controls/menus.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/imagelist.h"

class TColCellParamsEh;

// The named bitmap ("DBGARROWEH", "DBEDITEH", "DBINSERTEH", "DBMULTIDOTEH",
// "DBMULTIARROWEH", "DBGARROWEHW", "DBSMDOWNEH", "DBSMUPEH", "DROPDOWNEH"). Raises
// EResNotFound "Resource <name> not found" for any other name.
std::unique_ptr<TBitmap> LoadGridBitmap(const AnsiString& name);
// The named cursor ("DOWNCUREH", "RIGHTCUREH", "LEFTCUREH"), the same handle each time;
// nullptr for any other name.
HCURSOR LoadGridCursor(const AnsiString& name);
// The picture of a named cursor (32 x 32, black and white on clFuchsia, which stands for
// transparent) and its hot spot; nullptr for an unknown name.
std::unique_ptr<TBitmap> GridCursorImage(const AnsiString& name, TPoint& hotSpot);

// Builds everything below once; a second call does nothing. Raises EOutOfResources
// "Cannot load cursor resource" when a cursor cannot be had (nothing after it is made).
void InitializeGridUnit();
// Frees everything InitializeGridUnit made, the indicator title menu and the global style
// and action centre (grids still alive lose them); a second call does nothing. No grid may
// be painted afterwards without a new InitializeGridUnit.
void FinalizeGridUnit();

// The shared objects (each access initialises the unit when it has not run).
TCustomImageList* IndicatorImages();
TCustomImageList* TitleGlyphImages();
TColCellParamsEh* SharedCellParams();
// Arial with a character height of 8 pixels (one less than the sort-marker glyph's 9): the
// sort-index digits in titles.
TFont* SortMarkerFont();
HCURSOR ColumnSelectCursor();
HCURSOR RowSelectCursor();
HCURSOR RowSelectCursorMirrored();

// Settings written at start-up.
extern TShortCut IncSearchShortCut;      // Ctrl+F
extern TShortCut IncSearchNextShortCut;  // Ctrl+Enter
extern TShortCut IncSearchPriorShortCut; // Ctrl+Shift+Enter
extern TShortCut CopyPriorValueShortCut; // Ctrl + key 222
extern TShortCut FindDialogShortCut;     // Ctrl+F
extern Integer IncSearchTimeOut;         // milliseconds, 1500
extern TColor IncSearchBackColor;        // clYellow
extern TColor IncSearchTextColor;        // clBlack
