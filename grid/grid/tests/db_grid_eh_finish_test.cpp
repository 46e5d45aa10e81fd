// The data grid's drags that run past the data area, the wheel while the filter row is
// edited, panel sizing in row-panel mode and selection stepping keys, driven through input
// messages on the fake backend with the injectable clock.
#include <algorithm>
#include <vector>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/grid_cursors_eh.h"
#include "grid/grid/grid_drag_win_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/window/input.h"

namespace {

class DBGridFinishTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftString, 10}}, {"B", {ftInteger, 0}}, {"C", {ftString, 10}}, {"D", {ftInteger, 0}},
               {"E", {ftString, 10}}, {"F", {ftInteger, 0}}},
              260, 200);
    for (int i = 1; i <= 30; ++i)
      data->AppendRecord({Variant("a" + IntToStr(i)), Variant(i), Variant("c" + IntToStr(i)), Variant(i * 2),
                          Variant("e" + IntToStr(i)), Variant(i * 3)});
    data->First();
    grid->SetDataSource(source.get());
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) Col(i)->SetWidth(60);
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    Application->ProcessMessages();
  }
  TColumnEh* Col(Integer i) { return grid->GetColumns()->Items(i); }
  TRect Area() {
    TRect r;
    grid->DataAreaRect(r);
    return r;
  }
  static std::vector<Integer> Range(Integer from, Integer to) {
    std::vector<Integer> out;
    for (Integer i = from; i <= to; ++i) out.push_back(i);
    return out;
  }
  // The selected columns by collection index, as a string such as "123".
  AnsiString SelectedCols() {
    AnsiString s;
    for (TColumnEh* c : grid->Selection()->Columns()->Items()) s += IntToStr(c->GetIndex());
    return s;
  }
};

// Selecting columns by their titles and holding the mouse right of the data area scrolls a
// column per tick and sweeps the column that came into view; left of it goes back.
TEST_F(DBGridFinishTest, ColumnTitleDragScrollsColumnsAndExtendsTheSelection) {
  const TRect title = CellRect(grid->GridColumnOf(1), 0);
  const Integer x = (title.left + title.right) / 2;
  MoveTo(x, title.bottom - 3);
  ASSERT_EQ(::GetCursor(), DownCursorEh());
  Press(grid, x, title.bottom - 3);
  ASSERT_EQ(grid->MouseState(), 2);
  EXPECT_EQ(grid->DragScrollInterval(), 60) << "the timer runs from the press";
  EXPECT_EQ(SelectedCols(), "1");
  const Integer left = grid->GetLeftCol();
  const TRect area = Area();
  MoveTo(area.right - 1 + 4, title.bottom - 3);
  Advance(60);
  EXPECT_EQ(grid->GetLeftCol(), left + 1);
  const Integer rightEdge = grid->GetLeftCol() + grid->GetVisibleColCount() - 1;
  AnsiString expect;
  for (Integer i = 1; i <= grid->DataColumnOf(rightEdge); ++i) expect += IntToStr(i);
  EXPECT_EQ(SelectedCols(), expect) << "swept to the column now at the right edge";
  EXPECT_EQ(grid->DragScrollInterval(), 200 - 10 * 4);
  for (int i = 0; i < 8; ++i) Advance(grid->DragScrollInterval());
  EXPECT_EQ(grid->GetLeftCol() + grid->GetVisibleColCount(), grid->GetColCount()) << "scrolled to the end";
  EXPECT_EQ(SelectedCols(), "12345") << "with none left the last column is swept in";
  // Left of the data area (over the indicator) scrolls back and the sweep retracts.
  MoveTo(area.left - 2, title.bottom - 3);
  const Integer before = grid->GetLeftCol();
  Advance(grid->DragScrollInterval());
  EXPECT_EQ(grid->GetLeftCol(), before - 1);
  EXPECT_EQ(grid->DragScrollInterval(), 200 - 10 * 2);
  for (int i = 0; i < 8; ++i) Advance(grid->DragScrollInterval());
  EXPECT_EQ(grid->GetLeftCol(), grid->GetFixedCols());
  EXPECT_EQ(SelectedCols(), "01") << "swept back past the anchor to the first column";
  Release(grid, area.left - 2, title.bottom - 3);
  EXPECT_EQ(grid->MouseState(), 0);
  EXPECT_EQ(grid->DragScrollInterval(), -1);
  // A new title drag starts its timer again.
  MoveTo(x, title.bottom - 3);
  clock->now += 1000;
  Press(grid, x, title.bottom - 3);
  EXPECT_EQ(grid->DragScrollInterval(), 60);
  Release(grid, x, title.bottom - 3);
}

// Ctrl-presses that give back every selected column leave nothing for Shift to extend: a
// Shift-press then selects its own column, as it does on a grid where none was selected.
TEST_F(DBGridFinishTest, ShiftPressAfterCtrlEmptiedTheColumnsSelectsItsColumn) {
  auto press = [&](Integer col, UINT modifiers) {
    clock->now += 1000;  // no press pairs with the one before into a double click
    const TRect title = CellRect(grid->GridColumnOf(col), 0);
    const POINT at = At(grid, (title.left + title.right) / 2, title.bottom - 3);
    InputMouseMove(at, modifiers);
    Application->ProcessMessages();
    ASSERT_EQ(::GetCursor(), DownCursorEh());
    InputMouseButton(MouseButton::Left, true, at, modifiers);
    InputMouseButton(MouseButton::Left, false, at, modifiers);
    Application->ProcessMessages();
  };
  press(0, 0);
  press(1, MOD_CONTROL_KEY);
  ASSERT_EQ(SelectedCols(), "01");
  press(1, MOD_CONTROL_KEY);
  press(0, MOD_CONTROL_KEY);
  ASSERT_EQ(SelectedCols(), "");
  press(2, MOD_SHIFT_KEY);
  EXPECT_EQ(SelectedCols(), "2");
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstColumns);
  // From there Shift extends as usual.
  press(0, MOD_SHIFT_KEY);
  EXPECT_EQ(SelectedCols(), "012");
}

// A drag from a data cell selects a rectangle; held below or right of the data area it
// keeps moving the record and the column and the rectangle follows the current cell.
TEST_F(DBGridFinishTest, RectangleDragScrollsRowsAndColumns) {
  const TRect cell = CellRect(grid->GridColumnOf(0), grid->TopDataRow());
  Press(grid, cell.left + 5, (cell.top + cell.bottom) / 2);
  ASSERT_EQ(grid->MouseState(), 3);
  const TBookmarkStr first = data->GetBookmarkStr();
  const TRect area = Area();
  // 12 pixels below: 2 records a tick; the current column stays while the mouse is inside
  // the area horizontally.
  MoveTo(cell.left + 5, area.bottom - 1 + 12);
  const Integer start = data->GetRecNo();
  EXPECT_GT(start, 1) << "the move itself went to the last visible row";
  Advance(60);
  EXPECT_EQ(data->GetRecNo(), start + 2);
  EXPECT_EQ(grid->DragScrollInterval(), 200 - 15 * 12);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 0);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstRectangle);
  EXPECT_EQ(grid->Selection()->Rect()->Anchor().Row, first);
  EXPECT_EQ(grid->Selection()->Rect()->ShiftCell().Row, data->GetBookmarkStr());
  EXPECT_TRUE(grid->SelectedRows()->Count() == 0) << "no rows are selected by a rectangle drag";
  // Right of the area: the column steps each tick and the rectangle widens with it.
  MoveTo(area.right - 1 + 3, (area.top + area.bottom) / 2);
  const Integer col = grid->GetCurrentColumnIndex();
  Advance(grid->DragScrollInterval());
  EXPECT_EQ(grid->GetCurrentColumnIndex(), col + 1);
  EXPECT_EQ(grid->Selection()->Rect()->ShiftCell().Col, col + 1);
  EXPECT_EQ(grid->DragScrollInterval(), 200 - 15 * 3);
  const Integer recNo = data->GetRecNo();
  Advance(grid->DragScrollInterval());
  EXPECT_EQ(grid->GetCurrentColumnIndex(), col + 2);
  EXPECT_EQ(data->GetRecNo(), recNo) << "3 pixels to the side move no record";
  Release(grid, area.right + 2, (area.top + area.bottom) / 2);
  EXPECT_EQ(grid->MouseState(), 0);
  EXPECT_EQ(grid->DragScrollInterval(), -1);
  EXPECT_EQ(grid->Selection()->Rect()->Anchor().Col, 0);
  EXPECT_EQ(grid->Selection()->Rect()->ShiftCell().Col, col + 2);
}

// While the filter row is edited the wheel is the editor's and the data set stays; once the
// editing ends the wheel steps a record again.
TEST_F(DBGridFinishTest, TheWheelGoesToTheFilterEditorWhileItIsOpen) {
  grid->SetFilterRowVisible(true);
  Application->ProcessMessages();
  const TRect filter = CellRect(grid->GridColumnOf(0), grid->TitleRowCount());
  ClickAt(grid, (filter.left + filter.right) / 2, (filter.top + filter.bottom) / 2);
  ASSERT_TRUE(grid->GetFilterEditMode());
  ASSERT_NE(grid->FilterEditor(), nullptr);
  Integer editorWheels = 0;
  grid->FilterEditor()->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool&) { ++editorWheels; };
  const Integer start = data->GetRecNo();
  const TRect cell = CellRect(grid->GridColumnOf(1), grid->TopDataRow() + 2);
  InputMouseWheel(-120, At(grid, cell.left + 5, cell.top + 5));
  Application->ProcessMessages();
  EXPECT_EQ(editorWheels, 1) << "the editor saw the wheel once";
  EXPECT_EQ(data->GetRecNo(), start) << "the data set did not scroll under the filter";
  const TRect current = CellRect(grid->GridColumnOf(1), grid->GetRow());
  ClickAt(grid, current.left + 5, current.top + 5);
  ASSERT_FALSE(grid->GetFilterEditMode());
  InputMouseWheel(-120, At(grid, cell.left + 5, cell.top + 5));
  Application->ProcessMessages();
  EXPECT_EQ(data->GetRecNo(), start + 1);
  EXPECT_EQ(editorWheels, 1);
}

// In row-panel mode the edges of the columns in the title cell are sizing zones: a drag
// from one sizes that column inside the panel (the grid's data column keeps its width),
// and a double-click on a right edge widens the column up to its neighbour.
TEST_F(DBGridFinishTest, PanelTitleEdgesSizeThePanelColumns) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  columns->Clear();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  // A (50) and B (40) on line 0, C (60) on line 1.
  columns->Items(0)->SetWidth(50);
  columns->Items(1)->SetWidth(40);
  columns->Items(2)->SetWidth(60);
  columns->Items(2)->SetInRowLinePos(1);
  grid->SetRowSizingAllowed(true);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const Integer dataColWidth = grid->GetColWidth(grid->GridColumnOf(0));
  auto title = [&] { return CellRect(grid->GridColumnOf(0), 0); };
  TRect c = grid->PanelColumnRect(2, title());
  // A right-edge drag of C by 12 pixels; the move passes no other edge within snapping reach.
  Press(grid, c.right + 1, c.top + 4);
  ASSERT_EQ(grid->GetGridState(), grsColSizing);
  MoveTo(c.right + 13, c.top + 4);
  Release(grid, c.right + 13, c.top + 4);
  EXPECT_EQ(grid->GetGridState(), grsNormal);
  EXPECT_EQ(columns->Items(2)->GetWidth(), 72);
  EXPECT_EQ(columns->Items(0)->GetWidth(), 50);
  EXPECT_EQ(grid->GetColWidth(grid->GridColumnOf(0)), dataColWidth) << "the grid's own column is not sized";
  // A bottom-edge drag of A by a line's height: A and B, which end on the same line, grow.
  const Integer line = grid->GetPanelLineHeight();
  const TRect a = grid->PanelColumnRect(0, title());
  clock->now += 1000;
  Press(grid, a.left + 10, a.bottom);
  ASSERT_EQ(grid->GetGridState(), grsRowSizing);
  MoveTo(a.left + 10, a.bottom + line);
  Release(grid, a.left + 10, a.bottom + line);
  EXPECT_EQ(columns->Items(0)->GetInRowLineHeight(), 2);
  EXPECT_EQ(columns->Items(1)->GetInRowLineHeight(), 2);
  // Double-clicks on right edges: A is already against B and stays; B, last on its lines,
  // widens to the panel's edge (C's right edge, the widest line).
  columns->Items(2)->SetWidth(120);
  columns->Items(0)->SetInRowLineHeight(1);
  columns->Items(1)->SetInRowLineHeight(1);
  grid->LayoutPanelColumns();
  Application->ProcessMessages();
  struct Case {
    Integer index, width;
  };
  const Case cases[] = {{0, 50}, {1, 120 - 51}};
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "column " << k.index);
    const TRect r = grid->PanelColumnRect(k.index, title());
    clock->now += 1000;
    ClickAt(grid, r.right, r.top + 4);
    ClickAt(grid, r.right, r.top + 4);
    EXPECT_EQ(columns->Items(k.index)->GetWidth(), k.width);
  }
}

// Shift with Home or End extends a row selection to the first or last record; with Ctrl
// the rows passed are inverted instead of selected.
TEST_F(DBGridFinishTest, ShiftHomeAndEndSelectToTheEnds) {
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  grid->SetFocus();
  Application->ProcessMessages();
  data->SetRecNo(5);
  Key(VK_END, MOD_SHIFT_KEY);
  EXPECT_EQ(data->GetRecNo(), 30);
  EXPECT_EQ(SelectedRecNos(), Range(5, 30));
  Key(VK_HOME, MOD_SHIFT_KEY);
  EXPECT_EQ(data->GetRecNo(), 1);
  EXPECT_EQ(SelectedRecNos(), Range(1, 5)) << "back past the anchor: the rows left go, the rows reached come";
  Key(VK_DOWN);
  EXPECT_TRUE(SelectedRecNos().empty()) << "a plain step clears";
  // Ctrl+Shift+End from 8 with 10 and 12 selected: the rows passed are inverted.
  for (Integer n : {10, 12}) {
    data->SetRecNo(n);
    grid->SelectedRows()->SelectCurrentRow(true);
  }
  data->SetRecNo(8);
  Key(VK_END, MOD_SHIFT_KEY | MOD_CONTROL_KEY);
  EXPECT_EQ(data->GetRecNo(), 30);
  std::vector<Integer> expect{8, 9, 11};
  for (Integer n = 13; n <= 30; ++n) expect.push_back(n);
  EXPECT_EQ(SelectedRecNos(), expect);
}

// Without dgRowSelect, Ctrl+Shift+End stretches a rectangle down the current column to the
// last record; where rectangles are not allowed it still reaches the last record.
TEST_F(DBGridFinishTest, CtrlShiftEndStretchesARectangleOrJustGoesThere) {
  grid->SetFocus();
  Application->ProcessMessages();
  data->SetRecNo(4);
  Key(VK_RIGHT);
  const TBookmarkStr start = data->GetBookmarkStr();
  Key(VK_END, MOD_SHIFT_KEY | MOD_CONTROL_KEY);
  EXPECT_EQ(data->GetRecNo(), 30);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstRectangle);
  EXPECT_EQ(grid->Selection()->Rect()->Anchor().Row, start);
  EXPECT_EQ(grid->Selection()->Rect()->Anchor().Col, 1);
  EXPECT_EQ(grid->Selection()->Rect()->ShiftCell().Row, data->GetBookmarkStr());
  Key(VK_HOME, MOD_CONTROL_KEY);
  grid->ClearSelection();
  grid->SetAllowedSelections(grid->GetAllowedSelections() & ~SelectionBit(gstRectangle));
  Key(VK_END, MOD_SHIFT_KEY | MOD_CONTROL_KEY);
  EXPECT_EQ(data->GetRecNo(), 30) << "to the last record, not one step";
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
}

// Where rectangles may be selected, Shift with the arrows, Home and End stretches one from
// the cell the first step left; a plain step clears it again.
TEST_F(DBGridFinishTest, ShiftedArrowsStretchARectangle) {
  grid->SetFocus();
  Application->ProcessMessages();
  data->SetRecNo(3);
  Key(VK_RIGHT);
  const TBookmarkStr start = data->GetBookmarkStr();
  Key(VK_DOWN, MOD_SHIFT_KEY);
  Key(VK_DOWN, MOD_SHIFT_KEY);
  Key(VK_RIGHT, MOD_SHIFT_KEY);
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstRectangle);
  EXPECT_EQ(grid->Selection()->Rect()->Anchor().Row, start);
  EXPECT_EQ(grid->Selection()->Rect()->Anchor().Col, 1);
  EXPECT_EQ(data->GetRecNo(), 5);
  EXPECT_EQ(grid->Selection()->Rect()->ShiftCell().Row, data->GetBookmarkStr());
  EXPECT_EQ(grid->Selection()->Rect()->ShiftCell().Col, 2);
  EXPECT_TRUE(grid->SelectedRows()->Count() == 0) << "no rows: a rectangle";
  Key(VK_END, MOD_SHIFT_KEY);
  EXPECT_EQ(grid->Selection()->Rect()->ShiftCell().Col, 5) << "End stretches it to the last column";
  Key(VK_UP, MOD_SHIFT_KEY);
  EXPECT_EQ(grid->Selection()->Rect()->ShiftCell().Row, data->GetBookmarkStr()) << "and back up a record";
  EXPECT_EQ(grid->Selection()->Rect()->Anchor().Row, start) << "the anchor stays";
  Key(VK_LEFT);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon) << "a plain step clears it";
}

// Esc ends a record drag (mouse state 7) without moving anything, and cancel-mode clears
// every mouse state, the indicator title's press among them.
TEST_F(DBGridFinishTest, EscapeAndCancelModeEndEveryMouseState) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghRecordMoving);
  grid->SetOptions(grid->GetOptions() & ~dgMultiSelect);
  Integer moves = 0;
  grid->OnMoveRecords = [&](TObject*, TBMListEh*, Integer, Integer, bool checkOnly) {
    if (!checkOnly) ++moves;
    return true;
  };
  grid->SetFocus();
  Application->ProcessMessages();
  const TRect indicator = CellRect(0, grid->TopDataRow() + 1);
  Press(grid, indicator.left + 3, indicator.top + 3);
  ASSERT_EQ(grid->MouseState(), 7);
  MoveTo(indicator.left + 3, indicator.top + 3 + 3 * (indicator.bottom - indicator.top));
  Key(VK_ESCAPE);
  EXPECT_EQ(grid->MouseState(), 0);
  Release(grid, indicator.left + 3, indicator.top + 3 + 3 * (indicator.bottom - indicator.top));
  EXPECT_EQ(moves, 0) << "the drag was cancelled before the release";

  // A held indicator title (state 5) lets go at cancel-mode.
  grid->GetIndicatorTitle()->TitleButton = true;
  grid->GetIndicatorTitle()->UseGlobalMenu = false;
  const TRect corner = CellRect(0, 0);
  Press(grid, corner.left + 3, corner.top + 3);
  ASSERT_EQ(grid->MouseState(), 5);
  SendMessage(grid->GetHandle(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(grid->MouseState(), 0);
  Release(grid, corner.left + 3, corner.top + 3);
}

// Moving a panel column drags a box of the column's size that keeps the grip of the press;
// held past the grid's right edge the panel scrolls on each tick of the drag timer.
TEST_F(DBGridFinishTest, PanelColumnMoveDragsABoxAndScrollsAtTheEdge) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghColumnMove);
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) Col(i)->GetTitle()->SetTitleButton(true);
  grid->SetRowPanel(true);
  grid->SetFocus();
  Application->ProcessMessages();
  const TRect title = CellRect(grid->GridColumnOf(0), 0);
  const TRect from = grid->PanelColumnRect(1, title);
  Press(grid, from.left + 10, from.top + 4);
  MoveTo(from.left + 10, from.top + 4 + 8);
  ASSERT_TRUE(grid->PanelColumnMoving());
  TGridDragBoxEh* box = GetDragBox();
  ASSERT_TRUE(box->IsShown());
  EXPECT_EQ(box->GetWidth(), Col(1)->PanelWidth);
  EXPECT_EQ(box->GetHeight(), Col(1)->PanelHeight);
  const TPoint grip = grid->ClientToScreen(TPoint{from.left, from.top + 8});
  EXPECT_EQ(box->GetLeft(), grip.x) << "the box keeps the press's place on the title";
  EXPECT_EQ(box->GetTop(), grip.y);
  const Integer start = grid->HorzPixelPos();
  MoveTo(grid->GetClientWidth() + 4, from.top + 4);
  const Integer first = grid->HorzPixelPos();
  EXPECT_GT(first, start) << "past the edge the panel scrolls";
  Advance(60);
  EXPECT_GT(grid->HorzPixelPos(), first) << "and again on the next tick";
  MoveTo(from.left + 10, from.top + 4);
  const Integer inside = grid->HorzPixelPos();
  Advance(60);
  EXPECT_EQ(grid->HorzPixelPos(), inside) << "back inside, it stops";
  Release(grid, from.left + 10, from.top + 4);
  EXPECT_FALSE(grid->PanelColumnMoving());
  EXPECT_FALSE(box->IsShown());
}

// Selected rows away from the current one change colour when the focus leaves the grid and
// when it comes back.
TEST_F(DBGridFinishTest, FocusChangesRepaintTheSelectedRows) {
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  grid->SetBounds(0, 0, 260, 150);
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(0, 160, 100, 22);
  grid->SetFocus();
  Application->ProcessMessages();
  for (Integer n : {3, 4}) {
    data->SetRecNo(n);
    grid->SelectedRows()->SelectCurrentRow(true);
  }
  data->SetRecNo(1);
  grid->Invalidate();
  Application->ProcessMessages();
  const TRect row3 = CellRect(grid->GridColumnOf(1), grid->TopDataRow() + 2);
  auto fill = [&] { return PixelOf(grid, row3.right - 3, row3.top + 2); };
  const COLORREF focused = fill();
  edit->SetFocus();
  Application->ProcessMessages();
  const COLORREF unfocused = fill();
  EXPECT_NE(unfocused, focused) << "repainted without the focus";
  grid->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(fill(), unfocused) << "as a full repaint paints it";
  grid->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(fill(), focused) << "and with it again";
}

// The grid's own horizontal bar is there only while the settings show it, no external bar
// stands in and the columns are not fitted to the width.
TEST_F(DBGridFinishTest, HorizontalBarSettingsDecideTheOwnBar) {
  auto ownBar = [&] { return (GetWindowLong(grid->GetHandle(), GWL_STYLE) & WS_HSCROLL) != 0; };
  EXPECT_TRUE(ownBar());
  struct Case {
    const char* what;
    bool visible, fit, shown;
  };
  const Case cases[] = {
      {"hidden", false, false, false},
      {"shown", true, false, true},
      {"fitted columns", true, true, false},
      {"shown again", true, false, true},
  };
  for (const Case& c : cases) {
    grid->GetHorzScrollBar()->SetVisible(c.visible);
    grid->SetAutoFitColWidths(c.fit);
    Application->ProcessMessages();
    EXPECT_EQ(ownBar(), c.shown) << c.what;
    EXPECT_EQ(grid->GetHorzScrollBar()->IsShown(), c.shown) << c.what;
  }
  // The grid keeps working after its window was made again: the wheel still steps a record.
  const Integer start = data->GetRecNo();
  grid->SetFocus();
  Application->ProcessMessages();
  InputMouseWheel(-120, At(grid, 60, 60));
  Application->ProcessMessages();
  EXPECT_EQ(data->GetRecNo(), start + 1);
}

// In row-panel mode with dghHotTrack the hot cell names the panel column under the mouse
// (as a grid column) in the row under it.
TEST_F(DBGridFinishTest, RowPanelHotCellFollowsThePanelColumn) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  columns->Clear();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  for (Integer i = 0; i < 3; ++i) columns->Items(i)->SetWidth(50);
  columns->Items(2)->SetInRowLinePos(1);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghHotTrack);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const Integer row = grid->TopDataRow() + 1;
  const TRect cell = CellRect(grid->GridColumnOf(0), row);
  const Integer offset = grid->GridColumnOf(0);
  struct Case {
    Integer column;   // panel column to point at
    Integer hotCol;   // expected hot grid column
  };
  const Case cases[] = {{1, 1 + offset}, {0, 0 + offset}, {2, 2 + offset}};
  for (const Case& c : cases) {
    const TRect r = grid->PanelColumnRect(c.column, cell);
    MoveTo(r.left + 5, r.top + 3);
    EXPECT_EQ(grid->GetHotCell().X, c.hotCol) << "column " << c.column;
    EXPECT_EQ(grid->GetHotCell().Y, row);
  }
  // Over the title row the title cell itself is hot: panel columns are a data row's matter.
  const TRect title = CellRect(grid->GridColumnOf(0), 0);
  MoveTo(title.left + 5, title.top + 3);
  EXPECT_EQ(grid->GetHotCell().Y, 0);
  EXPECT_EQ(grid->GetHotCell().X, grid->GridColumnOf(0));
}

}  // namespace
