#include "grid/grid/locate_text_eh.h"

#include <algorithm>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_import_progress.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/strings.h"
#include "platform/ui/window/message_loop.h"

namespace {

// The grid's queue is looked at no more often than this: peeking also takes in the
// backend's pending events, which would cost more than the records in between.
constexpr Cardinal kEscapePeekInterval = 20;  // milliseconds
constexpr Cardinal kCellsPerClockRead = 64;

// The position of the search's start column among the visible columns; -1 for none.
Integer SearchStartPosition(TCustomDBGridEh* grid, const AnsiString& fieldName) {
  const TColumnsEhList& visible = grid->VisibleColumns();
  if (!fieldName.empty()) return visible.IndexOf(grid->GetColumnByFieldName(fieldName));
  if (!(grid->GetOptions() & dgRowSelect)) return visible.IndexOf(grid->GetCurrentColumn());
  // Under row selection the search runs in the leftmost column on screen; a hidden column
  // there stands for the next visible one.
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (Integer i = std::max<Integer>(grid->DataColumnOf(grid->GetLeftCol()), 0); i < columns->Count(); ++i) {
    const Integer p = visible.IndexOf(columns->Items(i));
    if (p >= 0) return p;
  }
  return -1;
}

bool CellMatches(const AnsiString& cell, const AnsiString& text, TFindTextMatch kind) {
  switch (kind) {
    case ftmWholeField: return cell == text;
    case ftmFieldStart: {
      // Byte by byte: the texts are a few characters, shorter than a library call.
      if (cell.size() < text.size()) return false;
      for (size_t i = 0; i < text.size(); ++i)
        if (cell[i] != text[i]) return false;
      return true;
    }
    default: return AnsiPos(text, cell) > 0;
  }
}

bool EscapeKeyWaiting(TCustomDBGridEh* grid) {
  if (!grid->HandleAllocated()) return false;
  // Looked for behind any other key the user typed ahead, and left where it is.
  return MessageWaiting(grid->GetHandle(), WM_KEYDOWN, VK_ESCAPE) != 0;
}

}  // namespace

bool LocateTextInGrid(TCustomDBGridEh* grid, const AnsiString& fieldName, const AnsiString& text,
                      TFindTextOptions options, TFindTextDirection direction, TFindTextMatch matchKind, Integer) {
  if (grid == nullptr || grid->GetDataSource() == nullptr) return false;
  TDataSet* dataSet = grid->GetDataSource()->GetDataSet();
  if (dataSet == nullptr || !dataSet->GetActive()) return false;
  const TColumnsEhList& visible = grid->VisibleColumns();
  Integer p = SearchStartPosition(grid, fieldName);
  // Every visible column takes part in an all-columns search, also those scrolled out of
  // view, and a grid too narrow to show one column whole is searched all the same: counting
  // only the columns on screen would let a search of "all columns" miss a text that is there.
  const Integer n = visible.Count();
  if (p < 0 || n == 0) return false;

  const bool caseInsensitive = (options & ftoCaseInsensitive) != 0;
  const bool allColumns = (options & ftoAllColumns) != 0;
  const bool up = direction == ftdUp;
  const AnsiString sought = caseInsensitive ? AnsiUpperCase(text) : text;
  bool atEnd = false;  // a step ran off the data
  // A search through many records takes a while (every column of a million records, half a
  // second and more): past a moment its progress shows, and its Cancel gives the search up
  // with the grid where it was, as when nothing is found.
  TDBGridEhImportProgress progress(grid, "查找", "查找", "取消查找时，表格保持原样。");
  progress.ShowByDelay();
  // The count is asked for only once the progress shows: a search that ends at once (a
  // key of the incremental search) does not count the records for nothing.
  Integer total = -1;
  Integer searched = 0;  // records searched
  bool cancelled = false;
  auto moveRecord = [&] {
    atEnd = dataSet->MoveBy(up ? -1 : 1) == 0;
    ++searched;
    if (atEnd) return;
    if (total < 0 && progress.Shown()) total = std::max(dataSet->GetRecordCount(), 0);
    cancelled = progress.Step(searched, total > 0 ? std::min(1.0, static_cast<double>(searched) / total) : -1);
  };
  auto step = [&] {
    if (!allColumns) {
      moveRecord();
    } else if (!up && p >= n - 1) {
      moveRecord();
      p = 0;
    } else if (up && p <= 0) {
      moveRecord();
      p = n - 1;
    } else {
      p += up ? -1 : 1;
    }
  };

  TColumnEh* found = nullptr;
  dataSet->DisableControls();
  try {
    grid->SaveScrollPosition();
    if (direction == ftdAll) {
      dataSet->First();
      atEnd = dataSet->IsEmpty();
      // The whole data is searched: the first record from its first column on, or the cells
      // left of the start column in the first record would never be examined.
      if (allColumns) p = 0;
    } else {
      step();
    }
    Cardinal lastPeek = GetTickCount() - kEscapePeekInterval;
    // Cells examined since the clock was last read; the first cell reads it.
    Cardinal sinceClock = kCellsPerClockRead - 1;
    AnsiString cell;          // one text for every cell: upper-casing reuses its bytes
    while (!atEnd && !cancelled) {
      TColumnEh* column = visible.ColumnAt(p);
      if (options & ftoDisplayText) {
        column->GetDisplayText(cell);
      } else if (TField* field = column->GetField()) {
        cell = field->GetAsString();
      } else {
        cell.clear();
      }
      // Only the start of a cell can match from its start: the rest is not upper-cased.
      if (matchKind == ftmFieldStart && cell.size() > sought.size()) cell.resize(sought.size());
      if (caseInsensitive) AnsiUpperCaseInPlace(cell);
      if (CellMatches(cell, sought, matchKind)) {
        found = column;
        break;
      }
      // The clock is read every few cells only: a cell costs far less than a clock read.
      if ((options & ftoStopOnEscape) && ++sinceClock >= kCellsPerClockRead) {
        sinceClock = 0;
        const Cardinal now = GetTickCount();
        if (now - lastPeek >= kEscapePeekInterval) {
          lastPeek = now;
          if (EscapeKeyWaiting(grid)) break;
        }
      }
      step();
    }
    if (found == nullptr) grid->RestoreScrollPosition();
  } catch (...) {
    dataSet->EnableControls();
    throw;
  }
  dataSet->EnableControls();
  // The column moves once the grid shows the found record again.
  if (found != nullptr) grid->SetCurrentColumnIndex(found->GetIndex());
  return found != nullptr;
}
