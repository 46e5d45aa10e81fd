// LocateTextInGrid: the data grid's own text search through the records of its data set,
// in one column or across the visible columns, which the action centre runs for the find
// dialog and for the grid's incremental search.
#pragma once

#include "platform/rtl/types.h"

class TCustomDBGridEh;

// Search options, a set of these bits.
enum TFindTextOption : Byte {
  ftoCaseInsensitive = 1,  // both texts upper-cased in the user's locale first
  ftoAllColumns = 2,       // step across the visible columns, not from record to record
  ftoDisplayText = 4,      // compare the cell's display text, not the field's string value
  ftoStopOnEscape = 16     // give up when an Escape key-down waits in the grid's queue
};
using TFindTextOptions = Byte;

// ftdAll searches the whole data: from the first record downwards.
enum TFindTextDirection : Byte { ftdUp = 0, ftdDown = 1, ftdAll = 2 };

// ftmAnyPart never matches an empty text; ftmFieldStart matches it at the first cell.
enum TFindTextMatch : Byte { ftmAnyPart = 0, ftmWholeField = 1, ftmFieldStart = 2 };

// Searches grid's data set for text, starting in fieldName's column (empty: the current
// column; with dgRowSelect the first visible column from the left column on). Up and Down
// begin one step past the current cell; ftdAll begins at the first record (across all
// columns at the first visible column). A find moves the data set to the record and makes
// the column current; otherwise the grid is back on the record and screen row it started
// from. The data set's controls are disabled meanwhile. A search that runs for a while
// shows its progress (the grid's import progress, "正在查找"), whose Cancel ends it as
// though nothing were found. treeRange is for data sets that
// search themselves and is not used here. Returns whether text was found.
// A data set or field error propagates (controls enabled again, position not restored);
// a fieldName no column has raises the grid's field-not-found error. A hidden column has
// no place among the visible columns: nothing is searched then.
bool LocateTextInGrid(TCustomDBGridEh* grid, const AnsiString& fieldName, const AnsiString& text,
                      TFindTextOptions options, TFindTextDirection direction, TFindTextMatch matchKind,
                      Integer treeRange);
