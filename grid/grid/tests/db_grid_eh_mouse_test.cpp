// The data grid's selection and mouse on the fake backend: column sweeps, rectangles, select
// all, rows selected by Ctrl and Shift clicks, title buttons driving sort marking, and
// check-box cells toggled by a click.
#include "grid/grid/db_grid_eh.h"

#include <functional>

#include "grid/grid/grid_registration.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/row_detail_panel_eh.h"
#include "grid/grid/st_filter_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/class_registry.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"

namespace {

class DBGridMouseTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftInteger, 0}},
               {"B", {ftInteger, 0}},
               {"C", {ftInteger, 0}},
               {"D", {ftInteger, 0}},
               {"E", {ftInteger, 0}},
               {"F", {ftInteger, 0}},
               {"Flag", {ftBoolean, 0}}},
              390, 250);
    for (int i = 1; i <= 10; ++i)
      data->AppendRecord({Variant(i), Variant(i), Variant(i), Variant(i), Variant(i), Variant(i), Variant(false)});
    data->First();
    grid->SetDataSource(source.get());
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetWidth(40);
    Application->ProcessMessages();
  }
  TColumnEh* Col(Integer i) { return grid->GetColumns()->Items(i); }
  std::vector<Integer> SelectedColumns() {
    std::vector<Integer> out;
    for (TColumnEh* c : grid->Selection()->Columns()->Items()) out.push_back(c->GetIndex());
    return out;
  }
  TPoint CellCenter(Integer col, Integer row) {
    TRect r;
    grid->GetCellRect(col, row, r);
    return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void ClickCell(Integer col, Integer row, UINT modifiers = 0) {
    const TPoint p = CellCenter(col, row);
    ClickWith(p, modifiers);
  }
  void ClickWith(TPoint p, UINT modifiers) {
    InputMouseMove(At(grid, p.x, p.y));
    InputMouseButton(MouseButton::Left, true, At(grid, p.x, p.y), modifiers);
    InputMouseButton(MouseButton::Left, false, At(grid, p.x, p.y), modifiers);
    Application->ProcessMessages();
  }
  Integer RecNo() { return data->GetRecNo(); }

};

TEST_F(DBGridMouseTest, ColumnSweepsUndoOnlyWhatTheyAdded) {
  TDBGridEhSelectionCols* cols = grid->Selection()->Columns();
  cols->MarkColumn(Col(2), false);
  cols->SweepTo(Col(5));
  EXPECT_EQ(SelectedColumns(), (std::vector<Integer>{2, 3, 4, 5}));
  cols->SweepTo(Col(3));
  EXPECT_EQ(SelectedColumns(), (std::vector<Integer>{2, 3}));
  cols->SweepTo(Col(0));
  EXPECT_EQ(SelectedColumns(), (std::vector<Integer>{0, 1, 2}));
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstColumns);
  // With the anchor deselected by a toggle, a sweep deselects and a retreat reselects.
  cols->MarkColumn(Col(1), false);
  cols->SweepTo(Col(4));
  cols->ToggleColumn(Col(4));
  EXPECT_EQ(SelectedColumns(), (std::vector<Integer>{1, 2, 3}));
  cols->SweepTo(Col(2));
  EXPECT_EQ(SelectedColumns(), (std::vector<Integer>{1})) << "4 is the anchor, unlisted: the sweep deselects";
  cols->SweepTo(Col(3));
  EXPECT_EQ(SelectedColumns(), (std::vector<Integer>{1, 2})) << "retracting gives back only what it took";
  EXPECT_TRUE(grid->Selection()->IsDataCellSelected(2, grid->CurrentBookmark()));
  EXPECT_FALSE(grid->Selection()->IsDataCellSelected(5, grid->CurrentBookmark()));
}

// OnSelectionChanged of each kind of selection: one event for each column a sweep takes in
// or gives back (and for each column it walks back over), one per row selected or
// deselected, one per rectangle corner set, one when everything is selected or deselected;
// each event sees the type the change made.
TEST_F(DBGridMouseTest, SelectionEventsOfEveryKind) {
  TDBGridEhSelection* selection = grid->Selection();
  TDBGridEhSelectionCols* cols = selection->Columns();
  std::vector<TDBGridEhSelectionType> seen;
  grid->OnSelectionChanged = [&](TObject*) { seen.push_back(selection->GetSelectionType()); };
  const TBookmarkStr first = grid->CurrentBookmark();
  using Columns = std::vector<Integer>;
  struct Step {
    const char* what;
    std::function<void()> act;
    Integer events;
    TDBGridEhSelectionType last;  // the type the last event saw
    Columns columns;              // listed afterwards, under gstColumns
  } steps[] = {
      {"column 2 marked", [&] { cols->MarkColumn(Col(2), false); }, 2, gstColumns, {2}},  // the list cleared, then 2
      {"sweep 2 to 5", [&] { cols->SweepTo(Col(5)); }, 3, gstColumns, {2, 3, 4, 5}},
      {"back to 3", [&] { cols->SweepTo(Col(3)); }, 2, gstColumns, {2, 3}},
      {"3 again", [&] { cols->SweepTo(Col(3)); }, 0, gstColumns, {2, 3}},
      {"over the anchor to 0", [&] { cols->SweepTo(Col(0)); }, 3, gstColumns, {0, 1, 2}},
      {"column 5 toggled on", [&] { cols->ToggleColumn(Col(5)); }, 1, gstColumns, {0, 1, 2, 5}},
      {"column 3 toggled on", [&] { cols->ToggleColumn(Col(3)); }, 1, gstColumns, {0, 1, 2, 3, 5}},
      {"sweep 3 to 6 over the listed 5", [&] { cols->SweepTo(Col(6)); }, 2, gstColumns, {0, 1, 2, 3, 4, 5, 6}},
      {"back to 3: 5 stays and is reported too", [&] { cols->SweepTo(Col(3)); }, 3, gstColumns, {0, 1, 2, 3, 5}},
      {"a row selected: the columns go first", [&] { grid->SelectedRows()->SelectCurrentRow(true); }, 2,
       gstRecordBookmarks, {}},
      {"the same row again", [&] { grid->SelectedRows()->SelectCurrentRow(true); }, 0, gstNon, {}},
      {"another row", [&] { data->Next(); grid->SelectedRows()->SelectCurrentRow(true); }, 1, gstRecordBookmarks, {}},
      {"a row deselected", [&] { grid->SelectedRows()->SelectCurrentRow(false); }, 1, gstRecordBookmarks, {}},
      {"the last row deselected", [&] { data->Prior(); grid->SelectedRows()->SelectCurrentRow(false); }, 1, gstNon,
       {}},
      {"a row not selected deselected", [&] { grid->SelectedRows()->SelectCurrentRow(false); }, 0, gstNon, {}},
      {"everything", [&] { selection->MarkAll(); }, 1, gstAll, {}},
      {"everything again", [&] { selection->MarkAll(); }, 0, gstNon, {}},
      {"nothing", [&] { selection->Unmark(); }, 1, gstNon, {}},
      {"a rectangle's corner", [&] { selection->Rect()->MarkCell(1, first, false); }, 1, gstNon, {}},
      {"its other corner", [&] { data->Next(); selection->Rect()->MarkCell(3, grid->CurrentBookmark(), true); }, 1,
       gstRectangle, {}},
      {"everything over the rectangle", [&] { selection->MarkAll(); }, 2, gstAll, {}},
      {"a row over everything", [&] { grid->SelectedRows()->SelectCurrentRow(true); }, 1, gstRecordBookmarks, {}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    seen.clear();
    step.act();
    EXPECT_EQ(static_cast<Integer>(seen.size()), step.events);
    if (!seen.empty()) {
      EXPECT_EQ(seen.back(), step.last);
    }
    if (selection->GetSelectionType() == gstColumns) {
      EXPECT_EQ(SelectedColumns(), step.columns);
    }
  }
}

TEST_F(DBGridMouseTest, RectangleSelectionFollowsTheDataSetOrder) {
  TDBGridEhSelection* selection = grid->Selection();
  const TBookmarkStr first = grid->CurrentBookmark();
  data->MoveBy(3);
  const TBookmarkStr fourth = grid->CurrentBookmark();
  selection->Rect()->MarkCell(1, fourth, false);
  selection->Rect()->MarkCell(1, fourth, true);
  EXPECT_EQ(selection->GetSelectionType(), gstNon) << "one cell is no rectangle";
  selection->Rect()->MarkCell(3, first, true);
  EXPECT_EQ(selection->GetSelectionType(), gstRectangle);
  EXPECT_EQ(selection->Rect()->GetUpperRow(), first) << "an anchor below: the upper row is the shift cell's";
  data->MoveBy(-1);
  EXPECT_TRUE(selection->IsDataCellSelected(2, grid->CurrentBookmark()));
  EXPECT_FALSE(selection->IsDataCellSelected(4, grid->CurrentBookmark()));
  const TGridCellRect box = selection->CoveringGridRect();
  EXPECT_EQ(box, (TGridCellRect{2, 1, 4, 4}));
  selection->MarkAll();
  Integer changes = 0;
  grid->OnSelectionChanged = [&](TObject*) { ++changes; };
  selection->MarkAll();
  EXPECT_EQ(changes, 0) << "selecting all again changes nothing";
  EXPECT_TRUE(selection->IsDataCellSelected(0, grid->CurrentBookmark()));
}

// A rectangle corner that moves repaints what the move changed, not the whole grid: the
// cells that were and stay selected are left alone; a rectangle that begins or ends
// repaints both its boxes, and a single cell becoming a one-row rectangle its whole row
// (the row highlight of the current row goes with it).
TEST_F(DBGridMouseTest, ARectangleCornerRepaintsOnlyWhatChanged) {
  TDBGridEhSelectionRect* rect = grid->Selection()->Rect();
  std::vector<TBookmarkStr> records{TBookmarkStr()};  // the bookmark of each record number
  for (data->First(); !data->Eof(); data->Next()) records.push_back(grid->CurrentBookmark());
  data->First();
  // A cell as (column index, record number); the grid shows record n on grid row n.
  struct Cell {
    Integer col, recNo;
  };
  struct Step {
    const char* what;
    Cell corner;
    bool shift;
    std::vector<Cell> repainted, kept;
  } steps[] = {
      {"the first corner", {1, 3}, false, {{1, 3}}, {{3, 5}, {5, 8}}},
      {"down and right", {2, 4}, true, {{2, 4}, {1, 4}, {2, 3}, {1, 3}}, {{4, 6}}},
      {"one row further", {2, 5}, true, {{1, 5}, {2, 5}}, {{1, 3}, {2, 4}, {1, 4}}},
      {"one column narrower", {1, 5}, true, {{2, 3}, {2, 5}}, {{1, 4}, {1, 5}, {4, 4}}},
      {"a new anchor elsewhere", {3, 3}, false, {{1, 4}, {3, 3}}, {{5, 7}, {4, 4}}},
      {"across one row", {5, 3}, true, {{4, 3}, {6, 3}, {0, 3}}, {{4, 4}, {3, 7}}},
  };
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  auto inRegion = [&](Cell c) {
    const TPoint p = CellCenter(c.col + 1, c.recNo);
    return PtInRegion(region, p.x, p.y) != FALSE;
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    UpdateWindow(grid->GetHandle());
    rect->MarkCell(step.corner.col, records[static_cast<size_t>(step.corner.recNo)], step.shift);
    GetUpdateRgn(grid->GetHandle(), region, FALSE);
    for (Cell c : step.repainted) EXPECT_TRUE(inRegion(c)) << "column " << c.col << " record " << c.recNo;
    for (Cell c : step.kept) EXPECT_FALSE(inRegion(c)) << "column " << c.col << " record " << c.recNo;
  }
  DeleteObject(region);
}

// Dragging a rectangle repaints only what changes, yet the grid looks as a full repaint
// would draw it after every step: also the current row's highlight, which shows only
// while no rectangle is selected.
TEST_F(DBGridMouseTest, ADraggedRectanglePaintsAsAFullRepaintWould) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghRowHighlight);
  auto pixels = [&] {
    UpdateWindow(grid->GetHandle());
    std::vector<COLORREF> out;
    HDC dc = GetDC(grid->GetHandle());
    for (int y = 0; y < grid->GetClientHeight(); ++y)
      for (int x = 0; x < grid->GetClientWidth(); ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(grid->GetHandle(), dc);
    return out;
  };
  const struct {
    const char* what;
    Integer col, row;
  } path[] = {{"pressed", 2, 3}, {"dragged down and right", 4, 6}, {"back inside", 3, 4}, {"back to the start", 2, 3}};
  for (const auto& at : path) {
    SCOPED_TRACE(at.what);
    const TPoint p = CellCenter(at.col, at.row);
    InputMouseMove(At(grid, p.x, p.y));
    if (&at == &path[0]) InputMouseButton(MouseButton::Left, true, At(grid, p.x, p.y));
    Application->ProcessMessages();
    const std::vector<COLORREF> drawn = pixels();
    grid->Invalidate();
    EXPECT_TRUE(drawn == pixels());
  }
  InputMouseButton(MouseButton::Left, false, At(grid, CellCenter(2, 3).x, CellCenter(2, 3).y));
}

// A right press on a data cell moves to that cell and no further: the grid holds no mouse
// for it, so it tells no OnMouseDown and selects nothing, also with Shift in a row-select
// grid. The left press tells OnMouseDown as before.
TEST_F(DBGridMouseTest, ARightPressOnADataCellOnlyMovesThere) {
  std::vector<TMouseButton> downs;
  grid->OnMouseDown = [&](TObject*, TMouseButton button, TShiftState, Integer, Integer) { downs.push_back(button); };
  const TPoint right = CellCenter(3, 4);
  Press(grid, right.x, right.y, MouseButton::Right);
  EXPECT_TRUE(downs.empty());
  EXPECT_EQ(RecNo(), 4);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 2);
  Release(grid, right.x, right.y, MouseButton::Right);
  ClickCell(1, 2);
  EXPECT_EQ(downs, std::vector<TMouseButton>{mbLeft});
  grid->SetOptions(grid->GetOptions() | dgMultiSelect | dgRowSelect);
  Advance(1000);  // no double click
  ClickCell(1, 2);
  ASSERT_EQ(SelectedRecNos(), std::vector<Integer>{2});
  downs.clear();
  const TPoint far = CellCenter(1, 6);
  InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
  InputMouseMove(At(grid, far.x, far.y));
  InputMouseButton(MouseButton::Right, true, At(grid, far.x, far.y), MOD_SHIFT_KEY);
  InputMouseButton(MouseButton::Right, false, At(grid, far.x, far.y), MOD_SHIFT_KEY);
  InputKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_TRUE(downs.empty());
  EXPECT_EQ(SelectedRecNos(), std::vector<Integer>{2}) << "a right press extends no selection";
}

TEST_F(DBGridMouseTest, RowsByCtrlAndShiftClicks) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect | dgRowSelect);
  ClickCell(1, 2);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(grid->SelectedRows()->Count(), 1);
  ClickCell(1, 5, MOD_SHIFT_KEY);
  EXPECT_EQ(RecNo(), 5);
  EXPECT_EQ(grid->SelectedRows()->Count(), 4) << "records 2 to 5";
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstRecordBookmarks);
  ClickCell(1, 3, MOD_CONTROL_KEY);
  EXPECT_EQ(grid->SelectedRows()->Count(), 3) << "Ctrl toggles one row off";
  ClickCell(1, 7);
  EXPECT_EQ(grid->SelectedRows()->Count(), 1) << "a plain click selects only its row";
  const TGridCellRect box = grid->Selection()->CoveringGridRect();
  EXPECT_EQ(box.Top, 7);
  EXPECT_EQ(box.Bottom, 7);
  grid->SetOptions(grid->GetOptions() & ~dgMultiSelect);
  EXPECT_EQ(grid->SelectedRows()->Count(), 0);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
}

// A press on a data cell tracks the cell under the held mouse; a grid that may select rows
// but no rectangles selects the clicked row, as a row-select grid does.
TEST_F(DBGridMouseTest, DataCellPressesTrackCellsAndSelectRowsWithoutRectangles) {
  struct Case {
    bool multi, rectangles;
    Integer column, recNo;
    std::vector<Integer> selected;
    const char* what;
  } cases[] = {
      {false, true, 2, 4, {}, "a plain grid: the drag moves the current cell"},
      {true, true, 2, 4, {}, "with rectangles the drag selects one"},
      {true, false, 2, 4, {2, 3, 4}, "without rectangles the drag selects the rows"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid->SetOptions(c.multi ? grid->GetOptions() | dgMultiSelect : grid->GetOptions() & ~dgMultiSelect);
    const TDBGridEhAllowedSelections all = grid->GetAllowedSelections() | SelectionBit(gstRectangle);
    grid->SetAllowedSelections(c.rectangles ? all : all & ~SelectionBit(gstRectangle));
    data->First();
    grid->ClearSelection();
    Advance(1000);  // no double-click with the last case's press
    const TPoint from = CellCenter(1, 2);
    const TPoint to = CellCenter(3, 4);
    Press(grid, from.x, from.y);
    InputMouseMove(At(grid, to.x, to.y));
    Application->ProcessMessages();
    Release(grid, to.x, to.y);
    EXPECT_EQ(grid->GetCurrentColumnIndex(), c.column);
    EXPECT_EQ(RecNo(), c.recNo);
    EXPECT_EQ(SelectedRecNos(), c.selected);
    if (c.multi && c.rectangles) {
      EXPECT_EQ(grid->Selection()->GetSelectionType(), gstRectangle);
    }
  }
}

TEST_F(DBGridMouseTest, ShiftArrowsSelectRowsAndCtrlASelectsAll) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  // Without rectangles to extend, shifted steps select rows.
  grid->SetAllowedSelections(grid->GetAllowedSelections() & ~SelectionBit(gstRectangle));
  grid->SetFocus();
  Application->ProcessMessages();
  InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
  InputKey(VK_DOWN, true, MOD_SHIFT_KEY);
  InputKey(VK_DOWN, false, MOD_SHIFT_KEY);
  InputKey(VK_DOWN, true, MOD_SHIFT_KEY);
  InputKey(VK_DOWN, false, MOD_SHIFT_KEY);
  InputKey(VK_SHIFT, false);
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(grid->SelectedRows()->Count(), 3) << "records 1 to 3";
  Key(VK_DOWN);
  EXPECT_EQ(grid->SelectedRows()->Count(), 0) << "a plain move clears the selection";
  grid->SetEditActions(geaSelectAllEh);
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  InputKey('A', true, MOD_CONTROL_KEY);
  InputKey('A', false, MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstAll);
}

TEST_F(DBGridMouseTest, TitleButtonsDriveSortMarking) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoSortMarking | dghMultiSortMarking);
  for (Integer i = 0; i < 3; ++i) Col(i)->GetTitle()->SetTitleButton(true);
  Integer changed = 0;
  std::vector<Integer> clicked;
  grid->OnSortMarkingChanged = [&](TObject*) { ++changed; };
  grid->OnTitleBtnClick = [&](TObject*, Integer acol, TColumnEh*) { clicked.push_back(acol); };
  ClickCell(2, 0);
  EXPECT_EQ(Col(1)->GetTitle()->GetSortMarker(), smDownEh);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(clicked, (std::vector<Integer>{1}));
  // Ctrl clicks build a multi-column sort signalled once, when Ctrl is released.
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  ClickWith(CellCenter(3, 0), MOD_CONTROL_KEY);
  ClickWith(CellCenter(1, 0), MOD_CONTROL_KEY);
  EXPECT_EQ(changed, 1);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(changed, 2);
  EXPECT_EQ(grid->SortMarkedColumns().Count(), 3);
  EXPECT_EQ(Col(0)->GetTitle()->GetSortIndex(), 3);
  // Pressing a title and releasing elsewhere is no click.
  const TPoint from = CellCenter(2, 0);
  const TPoint to = CellCenter(2, 3);
  Press(grid, from.x, from.y);
  Release(grid, to.x, to.y);
  EXPECT_EQ(clicked.size(), 3u);
  EXPECT_EQ(Col(1)->GetTitle()->GetSortMarker(), smDownEh);
}

// Titles clicked with Ctrl sort when the focus leaves the grid for another window, where
// the Ctrl release then goes; a move into the grid's own cell editor waits for the release.
TEST_F(DBGridMouseTest, ACtrlSortIsAppliedWhenTheFocusLeavesForAnotherWindow) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoSortMarking | dghMultiSortMarking);
  grid->SetOptions(grid->GetOptions() | dgEditing);
  for (Integer i = 0; i < 3; ++i) Col(i)->GetTitle()->SetTitleButton(true);
  Integer changed = 0;
  grid->OnSortMarkingChanged = [&](TObject*) { ++changed; };
  TForm elsewhere(nullptr);
  elsewhere.SetBounds(600, 100, 200, 150);
  auto* edit = new TEdit(&elsewhere);
  edit->SetParent(&elsewhere);
  edit->SetBounds(10, 10, 100, 21);
  elsewhere.Show();
  Application->ProcessMessages();
  ClickCell(1, 1);
  // Into the cell editor: the release there is the grid's.
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  ClickWith(CellCenter(1, 0), MOD_CONTROL_KEY);
  grid->SetEditorMode(true);
  Application->ProcessMessages();
  ASSERT_TRUE(grid->GetInplaceEditor()->Focused());
  EXPECT_EQ(changed, 0) << "the cell editor is part of the grid";
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(changed, 1);
  // Into another window.
  ClickCell(2, 3);
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  ClickWith(CellCenter(2, 0), MOD_CONTROL_KEY);
  ASSERT_TRUE(grid->Focused());
  ClickAt(edit, 5, 5, MouseButton::Left);
  ASSERT_TRUE(edit->Focused());
  EXPECT_EQ(changed, 2) << "applied as the focus left";
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(changed, 2) << "the release went to the other window";
  EXPECT_EQ(grid->SortMarkedColumns().Count(), 2);
}

// Under multi-titles only a column's own caption is its button: a group caption above it
// neither presses it nor counts as the place of its release.
TEST_F(DBGridMouseTest, GroupCaptionsAreNoPartOfATitleButton) {
  grid->SetOptionsEh((grid->GetOptionsEh() | dghAutoSortMarking) & ~dghColumnMove);
  Col(0)->GetTitle()->SetCaption("G|A");
  Col(1)->GetTitle()->SetCaption("G|B");
  for (Integer i = 0; i < 2; ++i) Col(i)->GetTitle()->SetTitleButton(true);
  grid->SetUseMultiTitle(true);
  grid->SetTitleHeight(30);
  Application->ProcessMessages();
  std::vector<Integer> clicked;
  grid->OnTitleBtnClick = [&](TObject*, Integer acol, TColumnEh*) { clicked.push_back(acol); };
  const TRect cell = CellRect(1, 0);
  const Integer x = (cell.left + cell.right) / 2;
  const Integer group = cell.top + 3;
  const Integer leaf = cell.bottom - 3;
  struct Case {
    Integer pressY, releaseY;
    size_t clicks;
  } cases[] = {{group, group, 0}, {leaf, group, 0}, {leaf, leaf, 1}};
  for (const Case& c : cases) {
    clicked.clear();
    Advance(1000);  // no double-click
    Press(grid, x, c.pressY);
    Release(grid, x, c.releaseY);
    EXPECT_EQ(clicked.size(), c.clicks) << c.pressY << " -> " << c.releaseY;
  }
  EXPECT_EQ(Col(0)->GetTitle()->GetSortMarker(), smDownEh);
}

// With column moving the right button drags a title as the left one does, and its release
// is reported as a left-button release.
TEST_F(DBGridMouseTest, ARightButtonTitleDragMovesTheColumn) {
  grid->GetColumns()->Clear();
  for (const char* name : {"A", "B", "C", "D", "E"}) grid->GetColumns()->Add()->SetFieldName(name);
  for (Integer i = 0; i < 5; ++i) Col(i)->SetWidth(40);
  Application->ProcessMessages();
  std::vector<TMouseButton> ups;
  std::vector<AnsiString> titleClicks;
  grid->OnMouseUp = [&](TObject*, TMouseButton button, TShiftState, Integer, Integer) { ups.push_back(button); };
  grid->OnTitleClick = [&](TColumnEh* c) { titleClicks.push_back(c->GetFieldName()); };
  const TPoint from = CellCenter(2, 0);
  const TPoint to = CellCenter(4, 0);
  Press(grid, from.x, from.y, MouseButton::Right);
  InputMouseMove(At(grid, from.x + 10, from.y));
  InputMouseMove(At(grid, to.x, to.y));
  Application->ProcessMessages();
  Release(grid, to.x, to.y, MouseButton::Right);
  EXPECT_EQ(grid->GetColumns()->Items(3)->GetFieldName(), "B") << "B moved to where D was";
  EXPECT_EQ(ups, (std::vector<TMouseButton>{mbLeft}));
  EXPECT_EQ(GetCapture(), nullptr);
  // Without column moving the right button leaves the title alone.
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghColumnMove);
  Press(grid, to.x, to.y, MouseButton::Right);
  InputMouseMove(At(grid, from.x, from.y));
  Application->ProcessMessages();
  Release(grid, from.x, from.y, MouseButton::Right);
  EXPECT_EQ(grid->GetColumns()->Items(3)->GetFieldName(), "B");
  EXPECT_EQ(ups, (std::vector<TMouseButton>{mbLeft, mbRight}));
}

// Columns made from the fields stay where a title drag drops them, through the layouts that
// follow: the data set's fields take the new order, and each cell still shows its own field.
TEST_F(DBGridMouseTest, AGeneratedColumnStaysWhereItsTitleIsDropped) {
  data->Edit();
  data->FieldByName("B")->SetAsInteger(20);
  data->Post();
  std::vector<std::pair<Integer, Integer>> moves;
  grid->OnColumnMoved = [&](TObject*, Integer from, Integer to) { moves.emplace_back(from, to); };
  const TPoint from = CellCenter(2, 0);
  const TPoint to = CellCenter(4, 0);
  Press(grid, from.x, from.y);
  InputMouseMove(At(grid, from.x + 10, from.y));
  InputMouseMove(At(grid, to.x, to.y));
  Application->ProcessMessages();
  Release(grid, to.x, to.y);
  grid->Invalidate();
  Application->ProcessMessages();
  ASSERT_EQ(moves, (std::vector<std::pair<Integer, Integer>>{{1, 3}}));
  std::string columns, fields;
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) columns += Col(i)->GetFieldName();
  for (TField* f : *data->Fields()) fields += f->GetFieldName();
  EXPECT_EQ(columns, "ACDBEFFlag");
  EXPECT_EQ(fields, "ACDBEFFlag");
  EXPECT_EQ(Col(3)->GetDisplayText(), "20") << "B's value moved with its column";
  EXPECT_EQ(Col(1)->GetDisplayText(), "1");
  EXPECT_EQ(Col(3)->GetWidth(), 40);
  EXPECT_FALSE(grid->GetColumns()->IsPersistent());
}

// The data grid tells of a double click once, on a cell, a title or past the last row.
TEST_F(DBGridMouseTest, ADoubleClickFiresOnDblClickOnce) {
  Integer doubled = 0;
  grid->OnDblClick = [&](TObject*) { ++doubled; };
  const TPoint below{CellCenter(2, 1).x, grid->GetClientHeight() - 3};
  const TPoint points[] = {CellCenter(2, 3), CellCenter(2, 0), below};
  for (const TPoint& p : points) {
    SCOPED_TRACE(p.y);
    doubled = 0;
    ClickWith(p, 0);
    ClickWith(p, 0);
    EXPECT_EQ(doubled, 1);
    clock->now += GetDoubleClickTime() + 1;
  }
}

TEST_F(DBGridMouseTest, CheckBoxCellsToggleOnClick) {
  TColumnEh* flag = Col(6);
  grid->SetLeftCol(5);
  Application->ProcessMessages();
  const Integer gridCol = grid->GridColumnOf(6);
  ClickCell(gridCol, 1);
  EXPECT_TRUE(data->FieldByName("Flag")->GetAsBoolean()) << "a click toggles the check box";
  flag->SetDblClickNextVal(true);
  ClickCell(gridCol, 3);
  EXPECT_FALSE(data->FieldByName("Flag")->GetAsBoolean()) << "with DblClickNextVal a single click does not";
  Key(VK_SPACE);
  EXPECT_TRUE(data->FieldByName("Flag")->GetAsBoolean()) << "space steps it";
}

// A right button released over a data cell pops up that column's menu (when it pops up by
// itself), with the grid as its pop-up component; titles, other columns and a menu that does
// not pop up by itself show nothing.
TEST_F(DBGridMouseTest, ARightClickOnADataCellShowsItsColumnsMenu) {
  TPopupMenu menu(nullptr);
  auto* item = new TMenuItem(&menu);
  item->SetCaption("Item");
  menu.GetItems()->Add(item);
  int popped = 0;
  menu.OnPopup = [&](TObject*) {
    ++popped;
    EXPECT_EQ(menu.GetPopupComponent(), grid);
    item->SetVisible(false);  // nothing to show: the menu returns at once
  };
  Col(1)->SetPopupMenu(&menu);
  struct Case {
    Integer col, row;
    bool autoPopup;
    int shown;
    const char* what;
  } cases[] = {
      {2, 2, true, 1, "a data cell of the column"},
      {2, 0, true, 0, "its title"},
      {1, 2, true, 0, "a data cell of another column"},
      {2, 3, false, 0, "a menu that does not pop up by itself"},
  };
  for (const Case& c : cases) {
    popped = 0;
    item->SetVisible(true);
    menu.SetAutoPopup(c.autoPopup);
    const TPoint p = CellCenter(c.col, c.row);
    ClickAt(grid, p.x, p.y, MouseButton::Right);
    Application->ProcessMessages();
    EXPECT_EQ(popped, c.shown) << c.what;
  }
  Col(1)->SetPopupMenu(nullptr);
}

// A column's menu or image list freed elsewhere leaves the column without it: painting and
// a right click afterwards find nothing freed.
TEST_F(DBGridMouseTest, AFreedMenuOrImageListLeavesTheColumn) {
  auto menu = std::make_unique<TPopupMenu>(nullptr);
  auto images = std::make_unique<TImageList>(nullptr);
  images->SetSize(16, 16);
  Col(1)->SetPopupMenu(menu.get());
  Col(1)->SetImageList(images.get());
  menu.reset();
  images.reset();
  EXPECT_EQ(Col(1)->GetPopupMenu(), nullptr);
  EXPECT_EQ(Col(1)->GetImageList(), nullptr);
  grid->Invalidate();
  Application->ProcessMessages();
  const TPoint p = CellCenter(2, 2);
  ClickAt(grid, p.x, p.y, MouseButton::Right);
  Application->ProcessMessages();
}

TEST_F(DBGridMouseTest, CellAndTitleClickEvents) {
  std::vector<AnsiString> events;
  grid->OnCellClick = [&](TColumnEh* c) { events.push_back("cell " + c->GetFieldName()); };
  grid->OnTitleClick = [&](TColumnEh* c) { events.push_back("title " + c->GetFieldName()); };
  ClickCell(2, 3);
  ClickCell(3, 0);
  EXPECT_EQ(events, (std::vector<AnsiString>{"cell B", "title C"}));
}

// The events of one click, in the order the grid tells them: the press's, a bar, the
// release's. Buttons L, R, M; S Shift, C Ctrl. A press on a row's detail sign only opens or
// closes the row's panel; a filter cell that edits no filter presses its title's button.
TEST_F(DBGridMouseTest, ClickEventsComeInOrder) {
  std::string log;
  auto add = [&](const std::string& what) { log += (log.empty() || log.back() == ' ' ? "" : " ") + what; };
  auto name = [](TMouseButton b, TShiftState s) {
    std::string o = b == mbLeft ? "L" : b == mbRight ? "R" : "M";
    if (s & ssShift) o += "S";
    if (s & ssCtrl) o += "C";
    return o;
  };
  grid->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState s, Integer, Integer) { add("down" + name(b, s)); };
  grid->OnMouseUp = [&](TObject*, TMouseButton b, TShiftState s, Integer, Integer) { add("up" + name(b, s)); };
  grid->OnCheckButton = [&](TObject*, Integer c, TColumnEh*, bool&) { add("check" + std::to_string(c)); };
  grid->OnTitleBtnClick = [&](TObject*, Integer c, TColumnEh*) { add("button" + std::to_string(c)); };
  grid->OnSortMarkingChanged = [&](TObject*) { add("sorted"); };
  grid->OnTitleClick = [&](TColumnEh* c) { add("title" + std::string(c->GetFieldName().c_str())); };
  grid->OnCellClick = [&](TColumnEh* c) { add("cell" + std::string(c->GetFieldName().c_str())); };
  grid->OnIndicatorTitleMouseDown = [&](TCustomGridEh*, TGridCoord, TMouseButton b, TShiftState s, Integer, Integer) {
    add("indicator" + name(b, s));
  };
  grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoSortMarking);
  Col(1)->GetTitle()->SetTitleButton(true);
  const TRect title = CellRect(3, 0);
  const TPoint border{CellRect(2, 0).right, 5};
  const TPoint lowTitle{(title.left + title.right) / 2, title.bottom - 3};  // the column-selection cursor
  const TRect signCell = CellRect(1, 4);
  const TPoint sign{signCell.left + 8, (signCell.top + signCell.bottom) / 2};  // on the detail sign
  Col(1)->GetSTFilter()->SetVisible(false);  // its filter cell edits no filter
  grid->GetSTFilter()->SetVisible(true);
  Application->ProcessMessages();
  const TPoint filterB = CellCenter(2, 1);
  grid->GetSTFilter()->SetVisible(false);
  Application->ProcessMessages();
  struct Case {
    const char* what;
    TDBGridOptions options;
    TDBGridEhOptions optionsEh;
    bool bookmarks;  // rows may be selected
    TPoint press, release;
    MouseButton button;
    UINT modifiers;
    std::string events;
    Integer recNo;  // afterwards, from record 2
    Integer column = -1;  // the current column afterwards, from D; -1: not looked at
    bool filterRow = false;
    bool detailPanel = false;  // active, its panel shut
    bool shownAfter = false;   // the detail panel afterwards
  } cases[] = {
      {"a data cell", 0, 0, true, CellCenter(2, 4), CellCenter(2, 4), MouseButton::Left, 0, "downL | upL cellB", 4},
      {"a title button", 0, 0, true, CellCenter(2, 0), CellCenter(2, 0), MouseButton::Left, 0,
       "check1 | button1 sorted upL titleB", 2},
      {"a title button, Ctrl", 0, 0, true, CellCenter(2, 0), CellCenter(2, 0), MouseButton::Left, MOD_CONTROL_KEY,
       "check1 | button1 upLC titleB", 2},
      {"a title button released over a data cell", 0, 0, true, CellCenter(2, 0), CellCenter(2, 5), MouseButton::Left,
       0, "check1 | upL cellB", 2},
      {"a title without a button", 0, 0, true, CellCenter(3, 0), CellCenter(3, 0), MouseButton::Left, 0,
       "check2 downL | upL titleC", 2},
      {"the indicator title, left", 0, 0, true, CellCenter(0, 0), CellCenter(0, 0), MouseButton::Left, 0,
       "indicatorL downL | upL", 2},
      {"the indicator title, right", 0, 0, true, CellCenter(0, 0), CellCenter(0, 0), MouseButton::Right, 0,
       "indicatorR downR | upR", 2},
      {"the indicator title, middle", 0, 0, true, CellCenter(0, 0), CellCenter(0, 0), MouseButton::Middle, 0,
       "indicatorM downM | upM", 2},
      {"live sizing of a column", 0, dghTraceColSizing, true, border, TPoint{border.x + 10, border.y},
       MouseButton::Left, 0, "|", 2},
      {"the column-selection cursor, left", dgMultiSelect, 0, true, lowTitle, lowTitle, MouseButton::Left, 0,
       "| upL titleC", 2},
      {"the column-selection cursor, right", dgMultiSelect, 0, true, lowTitle, lowTitle, MouseButton::Right, 0,
       "| upR", 2},
      {"Shift in a multi-select row grid", dgMultiSelect | dgRowSelect, 0, true, CellCenter(2, 5), CellCenter(2, 5),
       MouseButton::Left, MOD_SHIFT_KEY, "downLS | upLS cellB", 5},
      {"Shift in a multi-select row grid without row selection", dgMultiSelect | dgRowSelect, 0, false,
       CellCenter(2, 5), CellCenter(2, 5), MouseButton::Left, MOD_SHIFT_KEY, "downLS | upLS cellB", 2},
      {"the detail sign, left", 0, 0, true, sign, sign, MouseButton::Left, 0, "| upL cellA", 4, 3, false, true, true},
      {"the detail sign, right", 0, 0, true, sign, sign, MouseButton::Right, 0, "| upR", 4, 3, false, true, true},
      {"a filter cell with a title button", 0, 0, true, filterB, filterB, MouseButton::Left, 0, "check1 | upL titleB",
       2, -1, true},
  };
  const TDBGridOptions options = grid->GetOptions();
  const TDBGridEhOptions optionsEh = grid->GetOptionsEh();
  const TDBGridEhAllowedSelections allowed = grid->GetAllowedSelections();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid->SetOptions(options | c.options);
    grid->SetOptionsEh(optionsEh | c.optionsEh);
    grid->SetAllowedSelections(c.bookmarks ? allowed : allowed & ~SelectionBit(gstRecordBookmarks));
    grid->GetSTFilter()->SetVisible(c.filterRow);
    grid->GetRowDetailPanel()->SetActive(c.detailPanel);
    grid->ClearSelection();
    data->First();
    data->Next();
    if (c.column >= 0) grid->SetCurrentColumnIndex(3);
    Advance(1000);  // no double click with the last case
    MoveTo(c.press.x, c.press.y);
    if (c.modifiers & MOD_SHIFT_KEY) InputKey(VK_SHIFT, true, c.modifiers);
    if (c.modifiers & MOD_CONTROL_KEY) InputKey(VK_CONTROL, true, c.modifiers);
    log.clear();
    InputMouseButton(c.button, true, At(grid, c.press.x, c.press.y), c.modifiers);
    Application->ProcessMessages();
    log += log.empty() ? "|" : " |";
    InputMouseMove(At(grid, c.release.x, c.release.y), c.modifiers);
    InputMouseButton(c.button, false, At(grid, c.release.x, c.release.y), c.modifiers);
    Application->ProcessMessages();
    const std::string events = log;
    if (c.modifiers & MOD_CONTROL_KEY) InputKey(VK_CONTROL, false);
    if (c.modifiers & MOD_SHIFT_KEY) InputKey(VK_SHIFT, false);
    Application->ProcessMessages();
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(RecNo(), c.recNo);
    EXPECT_EQ(GetCapture(), nullptr);
    if (c.column >= 0) {
      EXPECT_EQ(grid->GetCurrentColumnIndex(), c.column);
    }
    EXPECT_EQ(grid->GetRowDetailPanel()->GetShown(), c.shownAfter);
    grid->GetRowDetailPanel()->SetShown(false);
  }
}

// A press on the indicator title, of any button, is a title press of the grid too: the text
// typed into the cell editor goes into the field.
TEST_F(DBGridMouseTest, APressOnTheIndicatorTitleTakesTheEditorsText) {
  Integer presses = 0;
  grid->OnIndicatorTitleMouseDown = [&](TCustomGridEh*, TGridCoord, TMouseButton, TShiftState, Integer, Integer) {
    ++presses;
  };
  for (MouseButton button : {MouseButton::Left, MouseButton::Right}) {
    SCOPED_TRACE(button == MouseButton::Left ? "left" : "right");
    grid->SetFocus();
    grid->SetCurrentColumnIndex(1);
    Key(VK_F2);
    ASSERT_NE(grid->GetInplaceEditor(), nullptr);
    grid->GetInplaceEditor()->SelectAll();
    InputText(button == MouseButton::Left ? u"77" : u"78");
    Application->ProcessMessages();
    Advance(1000);
    const TPoint p = CellCenter(0, 0);
    ClickAt(grid, p.x, p.y, button);
    EXPECT_EQ(data->FieldByName("B")->GetAsInteger(), button == MouseButton::Left ? 77 : 78);
  }
  EXPECT_EQ(presses, 2);
}

}  // namespace

namespace {

// A Shift press in a multi-select row grid (or on the indicator of a cell grid) selects the
// range from the current row; dragging on carries the range to the rows the mouse passes,
// and a cleared selection leaves no anchor behind for the next range.
TEST_F(DBGridMouseTest, AShiftPressRangeFollowsTheDrag) {
  struct Case {
    const char* what;
    TDBGridOptions options;
    Integer col;  // grid column pressed
    bool rangeFirst;  // a Shift range made and cleared before
    std::vector<TPoint> moves;
    std::vector<Integer> selected;
  } cases[] = {
      {"row grid, drag on", dgMultiSelect | dgRowSelect, 2, false, {CellCenter(2, 5), CellCenter(2, 6)}, {2, 3, 4, 5, 6}},
      {"indicator of a cell grid, drag on", dgMultiSelect, 0, false, {CellCenter(0, 5), CellCenter(0, 6)}, {2, 3, 4, 5, 6}},
      {"row grid, after a cleared range", dgMultiSelect | dgRowSelect, 2, true, {}, {2, 3, 4}},
  };
  const TDBGridOptions options = grid->GetOptions();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid->SetOptions(options | c.options);
    Application->ProcessMessages();
    grid->ClearSelection();
    data->First();
    data->Next();
    if (c.rangeFirst) {
      ClickCell(c.col, 4, MOD_SHIFT_KEY);
      grid->ClearSelection();
      data->First();
      data->Next();
    }
    Advance(1000);
    const TPoint p = CellCenter(c.col, 4);
    MoveTo(p.x, p.y);
    InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
    InputMouseButton(MouseButton::Left, true, At(grid, p.x, p.y), MOD_SHIFT_KEY);
    TPoint last = p;
    for (const TPoint& q : c.moves) {
      InputMouseMove(At(grid, q.x, q.y), MOD_SHIFT_KEY);
      last = q;
    }
    InputMouseButton(MouseButton::Left, false, At(grid, last.x, last.y), MOD_SHIFT_KEY);
    InputKey(VK_SHIFT, false);
    Application->ProcessMessages();
    EXPECT_EQ(SelectedRecNos(), c.selected);
    EXPECT_EQ(RecNo(), c.selected.back());
    EXPECT_EQ(GetCapture(), nullptr);
  }
}

// A grid over a data set with a tree of records: a press on a node's expand button opens or
// closes it and does nothing else; a press beside it is an ordinary press.
class TreeButtonGrid : public TDBGridEh {
 public:
  using TDBGridEh::TDBGridEh;
  Integer toggles = 0;
  Integer buttonRight = 0;  // client x: presses left of it hit a button
  bool ToggleTreeNodeAt(Integer x, Integer) override {
    if (x >= buttonRight) return false;
    ++toggles;
    return true;
  }
};

TEST_F(DBGridMouseTest, APressOnATreeButtonOnlyTogglesTheNode) {
  grid->SetVisible(false);
  auto* tree = new TreeButtonGrid(form.get());
  tree->SetParent(form.get());
  tree->SetBounds(0, 0, 390, 250);
  tree->SetDataSource(source.get());
  grid = tree;
  Application->ProcessMessages();
  const TRect cell = CellRect(1, 4);
  tree->buttonRight = cell.left + 10;
  std::string log;
  grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { log += "down "; };
  grid->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) { log += "up "; };
  grid->OnCellClick = [&](TColumnEh*) { log += "cell "; };
  const Integer y = (cell.top + cell.bottom) / 2;
  ClickWith(TPoint{cell.left + 4, y}, 0);
  EXPECT_EQ(tree->toggles, 1);
  EXPECT_EQ(log, "up ");
  EXPECT_EQ(RecNo(), 1) << "the record stays";
  log.clear();
  Advance(1000);
  ClickWith(TPoint{cell.left + 20, y}, 0);
  EXPECT_EQ(tree->toggles, 1);
  EXPECT_EQ(log, "down up cell ");
  EXPECT_EQ(RecNo(), 4);
}

// A descendant reaches the title's pressed look, the cursor test and the end of tracking.
class MouseHelpersGrid : public TDBGridEh {
 public:
  using TDBGridEh::TDBGridEh;
  using TCustomDBGridEh::CursorInRect;
  using TCustomDBGridEh::EndMouseTracking;
  using TCustomDBGridEh::UpdateTitlePressedLook;
};

TEST_F(DBGridMouseTest, TheMouseHelpersServeADescendant) {
  grid->SetVisible(false);
  auto* helpers = new MouseHelpersGrid(form.get());
  helpers->SetParent(form.get());
  helpers->SetBounds(0, 0, 390, 250);
  helpers->SetDataSource(source.get());
  grid = helpers;
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghColumnMove);
  Col(1)->GetTitle()->SetTitleButton(true);
  Application->ProcessMessages();
  const TRect title = CellRect(2, 0);
  auto looks = [&] {
    grid->Invalidate();
    grid->Update();
    std::vector<COLORREF> out;
    for (Integer x = title.left; x < title.right; x += 3) out.push_back(PixelOf(grid, x, title.bottom - 2));
    return out;
  };
  const std::vector<COLORREF> normal = looks();
  const TPoint p = CellCenter(2, 0);
  MoveTo(p.x, p.y);
  EXPECT_TRUE(helpers->CursorInRect(title));
  EXPECT_FALSE(helpers->CursorInRect(CellRect(3, 0)));
  InputMouseButton(MouseButton::Left, true, At(grid, p.x, p.y));
  Application->ProcessMessages();
  const std::vector<COLORREF> pressed = looks();
  EXPECT_NE(pressed, normal);
  helpers->UpdateTitlePressedLook(p.x, title.bottom + 20);
  EXPECT_EQ(looks(), normal) << "off the title";
  helpers->UpdateTitlePressedLook(p.x, p.y);
  EXPECT_EQ(looks(), pressed);
  helpers->EndMouseTracking();
  EXPECT_EQ(looks(), normal);
  EXPECT_EQ(GetCapture(), nullptr);
  InputMouseButton(MouseButton::Left, false, At(grid, p.x, p.y));
  Application->ProcessMessages();
  EXPECT_EQ(Col(1)->GetTitle()->GetSortMarker(), smNoneEh) << "the ended press clicks nothing";
}

}  // namespace

namespace {

// The grid publishes OnContextPopup: a right click on a cell and the menu key ask it first,
// at the point in its client coordinates or (-1, -1); only an unanswered request shows the
// grid's popup menu.
TEST_F(DBGridMouseTest, ContextPopupComesBeforeTheGridsMenu) {
  RegisterGridClasses();
  ASSERT_NE(FindClass("TDBGridEh")->FindProperty("OnContextPopup"), nullptr);
  auto* menu = new TPopupMenu(form.get());
  std::vector<std::string> log;
  menu->OnPopup = [&](TObject*) { log.push_back(menu->GetPopupComponent() == grid ? "menu grid" : "menu ?"); };
  grid->SetPopupMenu(menu);
  bool take = false;
  grid->OnContextPopup = [&](TObject* sender, TPoint pos, bool& handled) {
    log.push_back(std::string(sender == grid ? "ask grid " : "ask ? ") + std::to_string(pos.x) + "," +
                  std::to_string(pos.y));
    handled = take;
  };
  using Log = std::vector<std::string>;
  const TPoint p = CellCenter(3, 2);
  const std::string at = "ask grid " + std::to_string(p.x) + "," + std::to_string(p.y);
  for (bool answer : {false, true}) {
    take = answer;
    log.clear();
    ClickAt(grid, p.x, p.y, MouseButton::Right);
    EXPECT_EQ(log, (answer ? Log{at} : Log{at, "menu grid"}));
    log.clear();
    grid->SetFocus();
    Key(VK_APPS);
    EXPECT_EQ(log, (answer ? Log{"ask grid -1,-1"} : Log{"ask grid -1,-1", "menu grid"}));
  }
  grid->SetPopupMenu(nullptr);
}

}  // namespace
