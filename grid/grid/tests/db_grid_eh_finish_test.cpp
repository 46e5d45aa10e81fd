// The data grid's drags that run past the data area, the wheel while the filter row is
// edited, panel sizing in row-panel mode and selection stepping keys, driven through input
// messages on the fake backend with the injectable clock.
#include <algorithm>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/grid_cursors_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/numconv.h"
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
  TRect CellRect(Integer col, Integer row) {
    TRect r;
    grid->GetCellRect(col, row, r);
    return r;
  }
  TRect Area() {
    TRect r;
    grid->DataAreaRect(r);
    return r;
  }
  void MoveTo(Integer x, Integer y) {
    InputMouseMove(At(grid, x, y));
    Application->ProcessMessages();
  }
  void Advance(Integer ms) {
    clock->now += static_cast<Cardinal>(std::max<Integer>(ms, USER_TIMER_MINIMUM));
    Application->ProcessMessages();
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

}  // namespace
