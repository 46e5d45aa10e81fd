// The data grid's row detail panel (placement, closing before a move, the handler's veto,
// Ctrl+Up back to the grid), row-panel layout, selection stepping from an anchor, the
// delete confirmation, and moving records by dragging the indicator.
#include <algorithm>
#include <memory>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_style.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/editors/edit_button_control.h"
#include "grid/editors/popup_list_box.h"
#include "grid/grid/grid_move_line_eh.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/data/field_classes.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/classes/filer.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/base/messages.h"

namespace {

class GridPanelTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftInteger, 0}}, {"B", {ftInteger, 0}}, {"C", {ftInteger, 0}}}, 300, 250);
    for (int i = 1; i <= 40; ++i) data->AppendRecord({Variant(i), Variant(i * 10), Variant(i * 100)});
    data->First();
    grid->SetDataSource(source.get());
    for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(40);
    grid->SetFocus();
    Application->ProcessMessages();
  }
  TRowDetailPanelEh* Panel() { return grid->GetRowDetailPanel(); }
  TRowDetailPanelControlEh* Container() { return grid->GetRowDetailControl(); }
  Integer RecNo() { return data->GetRecNo(); }
  TRect Cell(Integer col, Integer row) { return CellRect(col, row); }
  // A click on the expander in front of the first column of grid row row.
  void ClickSign(Integer row) {
    const TRect r = Cell(1, row);
    ClickAt(grid, r.left + 5, r.top + 4);
  }
  // The pixels of the detail sign in front of the first column of grid row row.
  std::vector<COLORREF> SignPixels(Integer row) {
    grid->Invalidate();
    Application->ProcessMessages();
    const TRect cell = Cell(1, row);
    std::vector<COLORREF> pixels;
    for (Integer y = cell.top; y < cell.top + grid->GetDefaultDataRowHeight(); ++y)
      for (Integer x = cell.left; x < cell.left + 18; ++x) pixels.push_back(PixelOf(grid, x, y));
    return pixels;
  }
  void ShiftKey(UINT vk) {
    InputKey(VK_SHIFT, true, MOD_SHIFT_KEY);
    InputKey(vk, true, MOD_SHIFT_KEY);
    InputKey(vk, false, MOD_SHIFT_KEY);
    InputKey(VK_SHIFT, false);
    Application->ProcessMessages();
  }
};

TEST_F(GridPanelTest, DetailPanelOpensUnderTheRowAndAMoveClosesItFirst) {
  Panel()->SetActive(true);
  Panel()->SetHeight(60);
  const Integer row = grid->GetRow();
  const TRect first = Cell(1, row);
  ClickSign(row);
  ASSERT_TRUE(Panel()->GetShown());
  EXPECT_TRUE(Container()->GetVisible());
  EXPECT_EQ(Container()->GetLeft(), first.left + 18) << "right of the sign";
  EXPECT_EQ(Container()->GetTop(), first.top + grid->GetDefaultDataRowHeight()) << "under the row's own part";
  EXPECT_EQ(grid->GetRowHeight(row), grid->GetDefaultDataRowHeight() + 60) << "the row grows by the panel";
  Key(VK_DOWN);
  EXPECT_FALSE(Panel()->GetShown()) << "moving to another record closes the panel";
  EXPECT_FALSE(Container()->GetVisible());
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(grid->GetRowHeight(row), grid->GetDefaultDataRowHeight());

  // A handler that keeps the panel open keeps the record.
  ClickSign(grid->GetRow());
  ASSERT_TRUE(Panel()->GetShown());
  bool mayHide = false;
  Integer asked = 0;
  grid->OnRowDetailPanelHide = [&](TCustomDBGridEh*, bool& can) {
    ++asked;
    can = mayHide;
  };
  Key(VK_DOWN);
  const TRect other = Cell(2, grid->GetRow() + 3);
  ClickAt(grid, (other.left + other.right) / 2, (other.top + other.bottom) / 2);
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  ShiftKey(VK_DOWN);
  EXPECT_EQ(RecNo(), 2) << "neither keys, clicks nor selection steps leave the record";
  EXPECT_TRUE(Panel()->GetShown());
  EXPECT_GE(asked, 3);
  mayHide = true;
  ClickSign(grid->GetRow());
  EXPECT_FALSE(Panel()->GetShown()) << "the sign of the open row closes it";
}

TEST_F(GridPanelTest, DetailPanelSizeFollowsItsSettingsAndTheRoom) {
  Panel()->SetActive(true);
  ClickSign(grid->GetRow());
  ASSERT_TRUE(Panel()->GetShown());
  const TRect first = Cell(1, grid->GetRow());
  const Integer left = first.left + 18;
  const Integer top = first.top + grid->GetDefaultDataRowHeight();
  const Integer dataRight = Cell(3, grid->GetRow()).right;
  struct Case {
    Integer width, height, expectedWidth, expectedHeight;
  };
  const Case cases[] = {
      {0, 60, dataRight - left, 60},                             // as wide as the columns drawn
      {100, 60, 100, 60},                                        // its own width
      {1000, 60, grid->GetClientWidth() - left, 60},             // cut at the client's right
      {0, 1000, dataRight - left, grid->GetClientHeight() - top},  // cut at the client's bottom
  };
  for (const Case& c : cases) {
    Panel()->SetWidth(c.width);
    Panel()->SetHeight(c.height);
    EXPECT_EQ(Container()->GetWidth(), c.expectedWidth) << c.width << "x" << c.height;
    EXPECT_EQ(Container()->GetHeight(), c.expectedHeight) << c.width << "x" << c.height;
  }
  Panel()->SetColor(clRed);
  EXPECT_EQ(Container()->GetColor(), clRed);
  Panel()->SetParentColor(true);
  EXPECT_EQ(Container()->GetColor(), grid->GetColor());
}

// Scrolled sideways to the last column, the open panel spans only the columns now shown.
TEST_F(GridPanelTest, ASidewaysScrollFitsTheOpenPanelToTheColumnsShown) {
  for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(150);
  Panel()->SetActive(true);
  Panel()->SetShown(true);
  ASSERT_TRUE(Container()->GetVisible());
  grid->SetLeftCol(grid->GetColCount() - 1);
  const TRect last = Cell(grid->GetColCount() - 1, grid->GetRow());
  EXPECT_EQ(Container()->GetWidth(), last.right - Container()->GetLeft());
}

TEST_F(GridPanelTest, OpeningNearTheBottomScrollsTheRowUpJustEnough) {
  Panel()->SetActive(true);
  Panel()->SetHeight(150);
  for (int i = 0; i < 8; ++i) Key(VK_DOWN);
  ASSERT_EQ(RecNo(), 9);
  ASSERT_EQ(grid->GetDataLink()->GetActiveRecord(), 8) << "no scrolling yet";
  ClickSign(grid->GetRow());
  ASSERT_TRUE(Panel()->GetShown());
  EXPECT_EQ(RecNo(), 9) << "the record stays current";
  const TRect row = Cell(1, grid->GetRow());
  const Integer needed = row.top + grid->GetDefaultDataRowHeight() + 150;
  const Integer step = grid->GetDefaultDataRowHeight() + grid->GetLineWidth();
  EXPECT_LE(needed, grid->GetClientHeight()) << "row and panel fully visible";
  EXPECT_GT(needed + step, grid->GetClientHeight()) << "and no row more scrolled out than needed";
  EXPECT_EQ(Container()->GetHeight(), 150);
}

TEST_F(GridPanelTest, OnlyTheOpenRowShowsTheExpandedSign) {
  Panel()->SetActive(true);
  Panel()->SetHeight(40);
  const Integer row = grid->GetRow();
  const std::vector<COLORREF> currentClosed = SignPixels(row);
  const std::vector<COLORREF> otherClosed = SignPixels(row + 2);
  Panel()->SetShown(true);
  ASSERT_TRUE(Panel()->GetShown());
  EXPECT_NE(SignPixels(row), currentClosed) << "the open row's sign is the expanded one";
  EXPECT_EQ(SignPixels(row + 2), otherClosed) << "every other row keeps the collapsed one";
  EXPECT_EQ(SignPixels(row + 3), otherClosed);
}

// The focus rectangle outlines the record's part of the current cell: not the detail sign in
// front of the first column, nor the strip of the open panel below the row.
TEST_F(GridPanelTest, TheFocusRectangleLeavesOutTheDetailSignAndThePanel) {
  Panel()->SetActive(true);
  Panel()->SetHeight(40);
  const Integer row = grid->GetRow();
  ASSERT_EQ(grid->GetCol(), 1);
  ASSERT_TRUE(grid->Focused());
  for (const bool shown : {false, true}) {
    SCOPED_TRACE(shown ? "panel open" : "panel closed");
    Panel()->SetShown(shown);
    ASSERT_EQ(Panel()->GetShown(), shown);
    const TRect cell = Cell(1, row);
    auto paint = [&](bool frame) {
      CurrentGridStyle()->SetShowFocusFrame(frame);
      grid->Invalidate();
      Application->ProcessMessages();
      std::vector<COLORREF> pixels;
      for (Integer y = cell.top; y < cell.bottom; ++y)
        for (Integer x = cell.left; x < cell.right; ++x) pixels.push_back(PixelOf(grid, x, y));
      return pixels;
    };
    const std::vector<COLORREF> without = paint(false);
    const std::vector<COLORREF> with = paint(true);
    TRect box{cell.right, cell.bottom, cell.left, cell.top};
    const Integer width = cell.right - cell.left;
    for (size_t i = 0; i < with.size(); ++i) {
      if (with[i] == without[i]) continue;
      const Integer x = cell.left + static_cast<Integer>(i) % width;
      const Integer y = cell.top + static_cast<Integer>(i) / width;
      box = TRect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
    EXPECT_EQ(box.left, cell.left + 18) << "right of the sign";
    EXPECT_EQ(box.top, cell.top);
    EXPECT_EQ(box.right, cell.right);
    EXPECT_EQ(box.bottom, cell.top + grid->GetDefaultDataRowHeight()) << "the record's height only";
  }
  CurrentGridStyle()->SetShowFocusFrame(true);
}

// The sign of a selected record takes the selection's colour, as the rest of its row does.
TEST_F(GridPanelTest, TheSignOfASelectedRecordIsInTheSelectionColour) {
  Panel()->SetActive(true);
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  data->Next();
  grid->SelectedRows()->SelectCurrentRow(true);
  data->First();
  grid->Invalidate();
  Application->ProcessMessages();
  const Integer top = grid->TopDataRow();
  for (const Integer row : {top + 1, top + 2}) {
    const TRect r = Cell(1, row);
    const COLORREF sign = PixelOf(grid, r.left + 1, r.top + 1);
    const COLORREF cell = PixelOf(grid, r.right - 2, r.top + 1);
    EXPECT_EQ(sign, cell) << "row " << row;
  }
  EXPECT_NE(PixelOf(grid, Cell(1, top + 1).right - 2, Cell(1, top + 1).top + 1),
            PixelOf(grid, Cell(1, top + 2).right - 2, Cell(1, top + 2).top + 1))
      << "the selected row stands out";
}

TEST_F(GridPanelTest, ARecordWithoutADetailPanelShowsNoSign) {
  Panel()->SetActive(true);
  grid->OnCheckRowHaveDetailPanel = [this](TCustomDBGridEh*, bool& hasDetail) {
    hasDetail = data->FieldByName("A")->GetAsInteger() % 2 == 1;
  };
  const Integer row = grid->GetRow();
  const std::vector<COLORREF> odd = SignPixels(row + 2);
  const std::vector<COLORREF> even = SignPixels(row + 1);
  EXPECT_NE(std::count(odd.begin(), odd.end(), ColorToRGB(grid->GetColor())), static_cast<long>(odd.size()))
      << "record 3 draws its sign";
  EXPECT_EQ(std::count(even.begin(), even.end(), ColorToRGB(grid->GetColor())), static_cast<long>(even.size()))
      << "record 2 leaves the sign's room empty";
}

// The handler narrows an active panel to some records; it cannot give an inactive panel a
// sign to click: there a click where the sign would be is an ordinary click on the cell.
TEST_F(GridPanelTest, AnInactivePanelHasNoSignToClickWhateverTheHandlerSays) {
  grid->OnCheckRowHaveDetailPanel = [](TCustomDBGridEh*, bool& hasDetail) { hasDetail = true; };
  ClickSign(grid->GetRow() + 2);
  EXPECT_EQ(RecNo(), 3) << "the click moves to the record";
  EXPECT_FALSE(Panel()->GetShown()) << "and opens no panel";
  Key(VK_DOWN);
  EXPECT_EQ(RecNo(), 4);
}

// A rectangle that dghClearSelection would clear on the next step keeps the cell editor away
// while it stands; the editor comes back when it is gone.
TEST_F(GridPanelTest, ASelectedRectangleHidesTheAlwaysShownEditor) {
  grid->SetOptions(grid->GetOptions() | dgEditing | dgAlwaysShowEditor | dgMultiSelect);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghClearSelection);
  Application->ProcessMessages();
  auto shown = [&] { return grid->GetInplaceEditor() != nullptr && grid->GetInplaceEditor()->IsEditVisible(); };
  ASSERT_TRUE(shown());
  ShiftKey(VK_DOWN);
  ASSERT_EQ(grid->Selection()->GetSelectionType(), gstRectangle);
  EXPECT_FALSE(shown()) << "no editor over the rectangle";
  Key(VK_DOWN);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
  EXPECT_TRUE(shown()) << "back once the step cleared it";
}

// At the end of the data no record can scroll in for the panel: the rows above move out of
// view while it is open and come back when it closes, leaving no room below the last row.
TEST_F(GridPanelTest, AtTheEndThePanelScrollsRowsOutAndClosingBringsThemBack) {
  Panel()->SetActive(true);
  Panel()->SetHeight(60);
  Key(VK_END, MOD_CONTROL_KEY);
  ASSERT_EQ(RecNo(), 40);
  const Integer row = grid->GetRow();
  ASSERT_EQ(row, grid->GetRowCount() - 1) << "the last record is on the last row";
  ClickSign(row);
  ASSERT_TRUE(Panel()->GetShown());
  EXPECT_EQ(Container()->GetHeight(), 60) << "not cut at the client's bottom";
  EXPECT_LE(Cell(1, row).top + grid->GetDefaultDataRowHeight() + 60, grid->GetClientHeight());
  EXPECT_GT(grid->GetTopRow(), 1);
  EXPECT_EQ(RecNo(), 40);
  clock->now += 1000;  // no double click
  ClickSign(row);
  ASSERT_FALSE(Panel()->GetShown());
  EXPECT_EQ(grid->GetTopRow(), 1) << "every row is back";
  const Integer step = grid->GetDefaultDataRowHeight() + grid->GetLineWidth();
  EXPECT_LT(grid->GetClientHeight() - Cell(1, row).bottom, step) << "no room for a row below the last";
}

// The panel belongs to one record: a data set moved from code closes it as a step would,
// and so does a data set closed.
TEST_F(GridPanelTest, ADataSetMovedFromCodeOrClosedClosesThePanel) {
  Panel()->SetActive(true);
  Panel()->SetHeight(150);
  for (int i = 0; i < 8; ++i) Key(VK_DOWN);
  Panel()->SetShown(true);
  ASSERT_TRUE(Panel()->GetShown()) << "opening scrolls the records without closing it";
  ASSERT_TRUE(Container()->GetVisible());
  data->Next();
  Application->ProcessMessages();
  EXPECT_FALSE(Panel()->GetShown());
  EXPECT_FALSE(Container()->GetVisible());
  EXPECT_EQ(grid->GetRowHeight(grid->GetRow()), grid->GetDefaultDataRowHeight());

  // Closing the data set closes it too.
  Panel()->SetShown(true);
  ASSERT_TRUE(Container()->GetVisible());
  data->Close();
  Application->ProcessMessages();
  EXPECT_FALSE(Panel()->GetShown());
  EXPECT_FALSE(Container()->GetVisible());
}

// A change of the data set closes the panel only when it leaves another record current: a
// post on the record keeps it open, a delete that brings the next record closes it.
TEST_F(GridPanelTest, ADataChangeClosesThePanelOnlyForAnotherRecord) {
  Panel()->SetActive(true);
  Panel()->SetHeight(60);
  for (int i = 0; i < 3; ++i) Key(VK_DOWN);
  Panel()->SetShown(true);
  ASSERT_TRUE(Container()->GetVisible());
  data->Edit();
  data->FieldByName("B")->SetAsInteger(7);
  data->Post();
  Application->ProcessMessages();
  EXPECT_TRUE(Panel()->GetShown()) << "the same record, changed";
  EXPECT_TRUE(Container()->GetVisible());
  data->Delete();
  Application->ProcessMessages();
  ASSERT_EQ(data->FieldByName("A")->GetAsInteger(), 5);
  EXPECT_FALSE(Panel()->GetShown()) << "another record is current";
  EXPECT_FALSE(Container()->GetVisible());
  EXPECT_EQ(grid->GetRowHeight(grid->GetRow()), grid->GetDefaultDataRowHeight());
}

// The current record's row is as tall as that record asks, with the panel open or closed:
// closing the panel takes away the panel's height, not what the record needs.
TEST_F(GridPanelTest, TheCurrentRowKeepsItsRecordsHeightAroundThePanel) {
  grid->OnGetRowHeight = [&](TObject*, Integer& height) {
    if (data->FieldByName("A")->GetAsInteger() == 2) height = 30;
  };
  Panel()->SetActive(true);
  Panel()->SetHeight(60);
  Key(VK_DOWN);
  ASSERT_EQ(RecNo(), 2);
  const Integer row = grid->GetRow();
  struct Case {
    bool shown;
    Integer height;
  };
  for (const Case& c : {Case{true, 30 + 60}, Case{false, 30}}) {
    Panel()->SetShown(c.shown);
    ASSERT_EQ(Panel()->GetShown(), c.shown);
    EXPECT_EQ(grid->GetRowHeight(row), c.height) << "shown " << c.shown;
  }
  EXPECT_EQ(grid->GetRowHeight(row + 1), grid->GetDefaultDataRowHeight()) << "another record's row";
}

TEST_F(GridPanelTest, CtrlUpInThePanelReturnsToTheGrid) {
  Panel()->SetActive(true);
  auto* edit = new TEdit(form.get());
  edit->SetParent(Container());
  edit->SetBounds(4, 4, 80, 21);
  ClickSign(grid->GetRow());
  ASSERT_TRUE(Panel()->GetShown());
  edit->SetFocus();
  Application->ProcessMessages();
  ASSERT_EQ(GetFocus(), edit->GetHandle());
  Key(VK_UP);
  EXPECT_EQ(GetFocus(), edit->GetHandle()) << "Up alone stays with the child";
  InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
  InputKey(VK_UP, true, MOD_CONTROL_KEY);
  InputKey(VK_UP, false, MOD_CONTROL_KEY);
  InputKey(VK_CONTROL, false);
  Application->ProcessMessages();
  EXPECT_EQ(GetFocus(), grid->GetHandle());
}

// Controls placed below or right of what the panel shows (a panel cut at the grid's bottom,
// or one set lower than its controls need) are reached by scrolling the panel; a panel
// that holds them all shows no scroll bar and keeps them where they were placed.
TEST_F(GridPanelTest, ControlsBeyondThePanelAreReachedByScrolling) {
  Panel()->SetActive(true);
  Panel()->SetWidth(150);
  auto* edit = new TEdit(form.get());
  edit->SetParent(Container());
  edit->SetBounds(4, 100, 80, 21);
  auto styleHas = [&](LONG bit) { return (GetWindowLong(Container()->GetHandle(), GWL_STYLE) & bit) != 0; };
  auto scroll = [&](WORD code) {
    SendMessage(Container()->GetHandle(), WM_VSCROLL, code, 0);
    Application->ProcessMessages();
  };
  struct Case {
    Integer height;
    bool bar;
  };
  for (const Case& c : {Case{60, true}, Case{140, false}}) {
    Panel()->SetHeight(c.height);
    Panel()->SetShown(true);
    Application->ProcessMessages();
    ASSERT_TRUE(Container()->GetVisible()) << c.height;
    EXPECT_EQ(styleHas(WS_VSCROLL), c.bar) << c.height;
    EXPECT_FALSE(styleHas(WS_HSCROLL)) << c.height;
    scroll(SB_BOTTOM);
    const Integer bottom = edit->GetTop() + edit->GetHeight();
    if (c.bar) {
      EXPECT_LE(bottom, Container()->GetClientHeight()) << "scrolled into view";
      EXPECT_GT(bottom, Container()->GetClientHeight() - 10) << "no further than the last control";
    } else {
      EXPECT_EQ(edit->GetTop(), 100) << "nothing to scroll";
    }
    scroll(SB_TOP);
    EXPECT_EQ(edit->GetTop(), 100) << c.height;
    Panel()->SetShown(false);
  }
  // Grown while scrolled, the panel brings its controls back to their places.
  Panel()->SetHeight(60);
  Panel()->SetShown(true);
  Application->ProcessMessages();
  scroll(SB_LINEDOWN);
  EXPECT_LT(edit->GetTop(), 100);
  Panel()->SetHeight(140);
  Application->ProcessMessages();
  EXPECT_FALSE(styleHas(WS_VSCROLL));
  EXPECT_EQ(edit->GetTop(), 100);
}

// The keys of the detail panel: Ctrl+Down opens it and enters it, Down enters an open one,
// and the gray *, + and - keys toggle, open and close it; typing never opens the editor.
TEST_F(GridPanelTest, DetailPanelKeys) {
  Panel()->SetActive(true);
  auto* edit = new TEdit(form.get());
  edit->SetParent(Container());
  edit->SetBounds(4, 4, 80, 21);
  Key(VK_DOWN, MOD_CONTROL_KEY);
  EXPECT_TRUE(Panel()->GetShown());
  EXPECT_EQ(GetFocus(), edit->GetHandle()) << "Ctrl+Down goes into the panel";
  EXPECT_EQ(RecNo(), 1);
  grid->SetFocus();
  Application->ProcessMessages();
  Key(VK_DOWN);
  EXPECT_EQ(GetFocus(), edit->GetHandle()) << "Down goes into an open panel";
  EXPECT_EQ(RecNo(), 1);
  grid->SetFocus();
  Application->ProcessMessages();
  struct Case {
    UINT key;
    bool shown;
  };
  for (const Case& c : {Case{VK_SUBTRACT, false}, Case{VK_SUBTRACT, false}, Case{VK_ADD, true},
                        Case{VK_ADD, true}, Case{VK_MULTIPLY, false}, Case{VK_MULTIPLY, true}}) {
    Key(c.key);
    EXPECT_EQ(Panel()->GetShown(), c.shown) << "key " << c.key;
  }
  EXPECT_EQ(GetFocus(), grid->GetHandle()) << "the gray keys stay in the grid";
  grid->OnCheckRowHaveDetailPanel = [](TCustomDBGridEh*, bool& hasDetail) { hasDetail = false; };
  Key(VK_SUBTRACT);
  EXPECT_TRUE(Panel()->GetShown()) << "not for a record without a panel";

  std::string pressed;
  grid->OnKeyPress = [&](TObject*, char& key) { pressed += key; };
  InputText(u"x");
  Application->ProcessMessages();
  EXPECT_EQ(pressed, "x");
  EXPECT_FALSE(grid->GetEditorMode()) << "typing opens no editor";
}

TEST_F(GridPanelTest, PanelColumnsPackOnTheirLines) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  struct Layout {
    Integer line, span, width;
    bool visible;
  };
  // A hidden column on line 1 takes no room.
  const Layout layouts[] = {{0, 2, 50, true}, {0, 1, 30, true}, {1, 1, 25, false}, {1, 1, 40, true}};
  for (const char* name : {"A", "B", "C", "A"}) columns->Add()->SetFieldName(name);
  ASSERT_EQ(columns->Count(), 4);
  for (Integer i = 0; i < 4; ++i) {
    TColumnEh* c = columns->Items(i);
    c->SetInRowLinePos(layouts[i].line);
    c->SetInRowLineHeight(layouts[i].span);
    c->SetWidth(layouts[i].width);
    c->SetVisible(layouts[i].visible);
  }
  grid->LayoutPanelColumns();
  const Integer line = grid->GetPanelLineHeight() + grid->GetLineWidth();
  const Integer lefts[] = {0, 51, 51, 51};
  const Integer tops[] = {0, 0, line, line};
  const Integer widths[] = {50, 30, 0, 40};
  for (Integer i = 0; i < 4; ++i) {
    EXPECT_EQ(columns->Items(i)->PanelLeft, lefts[i]) << i;
    EXPECT_EQ(columns->Items(i)->PanelTop, tops[i]) << i;
    EXPECT_EQ(columns->Items(i)->PanelWidth, widths[i]) << i;
  }
  EXPECT_EQ(columns->Items(0)->PanelHeight, 2 * line - 1);
  EXPECT_EQ(grid->GetPanelWidth(), 91);
  EXPECT_EQ(grid->GetPanelHeight(), 2 * line - 1);
  EXPECT_EQ(grid->PanelColumnAt(TPoint{60, 2}), columns->Items(1));
  EXPECT_EQ(grid->PanelColumnAt(TPoint{60, line + 2}), columns->Items(3)) << "the hidden column is not hit";
  EXPECT_EQ(grid->PanelColumnAt(TPoint{50, 2}), columns->Items(0)) << "the column line belongs to its column";
  EXPECT_EQ(grid->PanelColumnAt(TPoint{200, 2}), nullptr);
  // Doubling the panel doubles the columns with their lines.
  grid->ScalePanelColumns(92, 184);
  EXPECT_EQ(columns->Items(0)->GetWidth(), 101);
  EXPECT_EQ(columns->Items(1)->GetWidth(), 61);
  grid->ScalePanelColumns(0, 100);  // an empty total scales nothing
  EXPECT_EQ(columns->Items(0)->GetWidth(), 101);
}

// A row panel without a visible column has no width, and neither has the one grid column
// that carries it: no sliver of an empty cell is left to be drawn or clicked.
TEST_F(GridPanelTest, AnEmptyRowPanelTakesNoWidth) {
  grid->SetRowPanel(true);
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (Integer i = 0; i < columns->Count(); ++i) columns->Items(i)->SetVisible(false);
  ASSERT_EQ(grid->GetPanelWidth(), 0);
  EXPECT_EQ(grid->GetColWidth(grid->IndicatorOffset()), 0);
  columns->Items(1)->SetVisible(true);
  EXPECT_EQ(grid->GetColWidth(grid->IndicatorOffset()), 40);
}

TEST_F(GridPanelTest, RowPanelModeDrawsEveryColumnInItsPlace) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  const Integer widths[] = {50, 40, 60};
  for (Integer i = 0; i < 3; ++i) columns->Items(i)->SetWidth(widths[i]);
  columns->Items(2)->SetInRowLinePos(1);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const Integer line = grid->GetPanelLineHeight() + grid->GetLineWidth();
  EXPECT_EQ(grid->GetColCount(), 2) << "the indicator and one panel column";
  EXPECT_EQ(grid->GetColWidth(1), 91);
  const Integer top = grid->TopDataRow();
  EXPECT_EQ(grid->GetRowHeight(top), 2 * line - 1) << "a record's row holds both lines";
  std::vector<std::pair<Integer, TRect>> drawn;
  grid->OnDrawColumnCell = [&](TObject*, const TRect& rect, Integer dataCol, TColumnEh*, TGridDrawState) {
    drawn.emplace_back(dataCol, rect);
  };
  grid->Invalidate();
  Application->ProcessMessages();
  const TRect cell = Cell(1, top);
  for (Integer i = 0; i < 3; ++i) {
    const TRect expected = grid->PanelColumnRect(i, cell);
    const bool found = std::any_of(drawn.begin(), drawn.end(), [&](const auto& d) {
      return d.first == i && d.second.left == expected.left && d.second.top == expected.top &&
             d.second.right == expected.right;
    });
    EXPECT_TRUE(found) << "column " << i << " in its panel place";
  }
  // Every title stands in its own place in the title row.
  const TRect title = Cell(1, 0);
  for (Integer i = 0; i < 3; ++i) {
    const TRect r = grid->PanelColumnRect(i, title);
    Integer ink = 0;
    for (Integer y = r.top + 1; y < r.bottom - 1; ++y)
      for (Integer x = r.left + 1; x < r.right - 1; ++x) ink += PixelOf(grid->GetHandle(), x, y) == clBlack;
    EXPECT_GT(ink, 0) << "title " << i;
  }
  // A title click in the panel belongs to the column drawn there.
  grid->SetOptionsEh(grid->GetOptionsEh() | dghAutoSortMarking);
  for (Integer i = 0; i < 3; ++i) columns->Items(i)->GetTitle()->SetTitleButton(true);
  std::vector<Integer> clicked;
  grid->OnTitleBtnClick = [&](TObject*, Integer acol, TColumnEh*) { clicked.push_back(acol); };
  const TRect titleC = grid->PanelColumnRect(2, title);
  ClickAt(grid, titleC.left + 20, titleC.top + 5);
  EXPECT_EQ(clicked, (std::vector<Integer>{2}));
  EXPECT_NE(columns->Items(2)->GetTitle()->GetSortMarker(), smNoneEh);
  EXPECT_EQ(columns->Items(0)->GetTitle()->GetSortMarker(), smNoneEh);
  clock->now += 1000;
  // A press picks the record and the panel column under it; the editor opens there.
  const TRect second = Cell(1, top + 1);
  const TRect c = grid->PanelColumnRect(2, second);
  ClickAt(grid, c.left + 5, c.top + 5);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 2);
  Key(VK_F2);
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->GetLeft(), c.left);
  EXPECT_EQ(editor->GetTop(), c.top);
}

// All panel columns share one grid cell: an editor that stays shown while the panel's
// column changes holds the new column's value.
TEST_F(GridPanelTest, AnAlwaysShownPanelEditorFollowsThePanelColumn) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  grid->SetOptions(grid->GetOptions() | dgEditing | dgAlwaysShowEditor | dgTabs);
  grid->SetRowPanel(true);
  grid->SetFocus();
  Application->ProcessMessages();
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->GetText(), "1");
  Key(VK_TAB);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 1);
  EXPECT_EQ(editor->GetText(), "10");
  const TRect cell = Cell(1, grid->TopDataRow());
  const TRect c = grid->PanelColumnRect(2, cell);
  ClickAt(grid, c.left + 5, c.top + 5);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 2);
  EXPECT_EQ(editor->GetText(), "100");
  EXPECT_EQ(data->FieldByName("A")->GetAsInteger(), 1);
  EXPECT_EQ(data->FieldByName("B")->GetAsInteger(), 10);
}

// With a detail panel the first panel column shows the detail sign at its left: the cell
// editor starts after it, the other panel columns keep their whole rectangle.
TEST_F(GridPanelTest, APanelEditorLeavesTheDetailSignUncovered) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  for (bool active : {false, true}) {
    Panel()->SetActive(active);
    Application->ProcessMessages();
    for (Integer col : {0, 1}) {
      grid->SetCurrentColumnIndex(col);
      Key(VK_F2);
      TInplaceEdit* editor = grid->GetInplaceEditor();
      ASSERT_NE(editor, nullptr);
      const TRect r = grid->PanelColumnRect(col, Cell(1, grid->GetRow()));
      const Integer shift = active && col == 0 ? 18 : 0;
      EXPECT_EQ(editor->GetLeft(), r.left + shift) << "active " << active << " column " << col;
      EXPECT_EQ(editor->GetLeft() + editor->GetWidth(), r.right) << "active " << active << " column " << col;
      Key(VK_ESCAPE);
    }
  }
}

// An editor that stays open while the panel is switched on or off moves off the sign and
// back: left where it was, it would cover the sign of the current row and take its clicks.
TEST_F(GridPanelTest, AnOpenEditorMakesRoomForTheSignWhenThePanelIsSwitched) {
  grid->SetOptions(grid->GetOptions() | dgEditing | dgAlwaysShowEditor);
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (bool rowPanel : {false, true}) {
    if (rowPanel) {
      for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
      grid->SetRowPanel(true);
    }
    Application->ProcessMessages();
    TInplaceEdit* editor = grid->GetInplaceEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->GetVisible());
    const TRect cell = rowPanel ? grid->PanelColumnRect(0, Cell(1, grid->GetRow())) : Cell(1, grid->GetRow());
    for (bool active : {true, false}) {
      Panel()->SetActive(active);
      Application->ProcessMessages();
      EXPECT_EQ(editor->GetLeft(), cell.left + (active ? 18 : 0)) << "row panel " << rowPanel << " active " << active;
      EXPECT_EQ(editor->GetLeft() + editor->GetWidth(), cell.right) << "row panel " << rowPanel << " active " << active;
    }
  }
}

TEST_F(GridPanelTest, DraggingAPanelTitleMovesTheColumnToTheLineUnderTheMouse) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  const Integer widths[] = {50, 40, 60};
  for (Integer i = 0; i < 3; ++i) {
    columns->Items(i)->SetWidth(widths[i]);
    columns->Items(i)->GetTitle()->SetTitleButton(true);
  }
  columns->Items(2)->SetInRowLinePos(1);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  Integer clicks = 0;
  grid->OnTitleBtnClick = [&](TObject*, Integer, TColumnEh*) { ++clicks; };
  const TRect title = Cell(1, 0);
  const TRect from = grid->PanelColumnRect(2, title);
  const TRect onto = grid->PanelColumnRect(0, title);
  Press(grid, from.left + 20, from.top + 5);
  InputMouseMove(At(grid, from.left + 20, from.top - 8));
  Application->ProcessMessages();
  ASSERT_TRUE(grid->PanelColumnMoving());
  EXPECT_TRUE(GetMoveLine()->IsShown());
  InputMouseMove(At(grid, onto.left + 20, onto.top + 5));
  Application->ProcessMessages();
  Release(grid, onto.left + 20, onto.top + 5);
  EXPECT_FALSE(grid->PanelColumnMoving());
  EXPECT_FALSE(GetMoveLine()->IsShown());
  EXPECT_EQ(clicks, 0) << "a move is no click";
  std::vector<AnsiString> order;
  for (Integer i = 0; i < 3; ++i) order.push_back(columns->Items(i)->GetFieldName());
  EXPECT_EQ(order, (std::vector<AnsiString>{"A", "C", "B"}));
  TColumnEh* moved = columns->Items(1);
  EXPECT_EQ(moved->GetInRowLinePos(), 0);
  EXPECT_EQ(moved->PanelLeft, 51) << "right after A on its line";
  EXPECT_EQ(columns->Items(2)->PanelLeft, 112);
}

// With column moving on, the right button drags a panel title as the left one does, measured
// from its own press (not from an earlier left press elsewhere); without it the right button
// moves nothing.
TEST_F(GridPanelTest, TheRightButtonDragsAPanelTitleToo) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  const Integer widths[] = {50, 40, 60};
  for (Integer i = 0; i < 3; ++i) {
    columns->Items(i)->SetWidth(widths[i]);
    columns->Items(i)->GetTitle()->SetTitleButton(true);
  }
  columns->Items(2)->SetInRowLinePos(1);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  // Without column moving first: nothing moves, so the second case starts from the same layout.
  for (const bool columnMove : {false, true}) {
    SCOPED_TRACE(columnMove);
    grid->SetOptionsEh(columnMove ? grid->GetOptionsEh() | dghColumnMove : grid->GetOptionsEh() & ~dghColumnMove);
    const TRect title = Cell(1, 0);
    const TRect from = grid->PanelColumnRect(2, title);
    const TRect onto = grid->PanelColumnRect(0, title);
    clock->now += 1000;
    ClickAt(grid, Cell(1, 3).left + 5, Cell(1, 3).top + 3);  // a left press far from the title
    clock->now += 1000;
    Press(grid, from.left + 20, from.top + 5, MouseButton::Right);
    InputMouseMove(At(grid, from.left + 20, from.top - 8));
    Application->ProcessMessages();
    EXPECT_EQ(grid->PanelColumnMoving(), columnMove);
    InputMouseMove(At(grid, onto.left + 20, onto.top + 5));
    Application->ProcessMessages();
    Release(grid, onto.left + 20, onto.top + 5, MouseButton::Right);
    EXPECT_FALSE(grid->PanelColumnMoving());
    std::vector<AnsiString> order;
    for (Integer i = 0; i < 3; ++i) order.push_back(columns->Items(i)->GetFieldName());
    EXPECT_EQ(order, columnMove ? (std::vector<AnsiString>{"A", "C", "B"}) : (std::vector<AnsiString>{"A", "B", "C"}));
    EXPECT_EQ(columns->Items(columnMove ? 1 : 2)->GetInRowLinePos(), columnMove ? 0 : 1);
  }
}

// While a panel title is dragged the grid is in its column-moving state: Esc cancels the
// move, leaving the columns where they were, and a completed move ends the state.
TEST_F(GridPanelTest, APanelColumnMoveHoldsTheColumnMovingState) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  for (Integer i = 0; i < 3; ++i) {
    columns->Items(i)->SetWidth(50);
    columns->Items(i)->GetTitle()->SetTitleButton(true);
  }
  grid->SetOptionsEh(grid->GetOptionsEh() | dghColumnMove);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const TRect title = Cell(1, 0);
  const TRect from = grid->PanelColumnRect(0, title);
  const TRect onto = grid->PanelColumnRect(2, title);
  auto order = [&] {
    std::vector<AnsiString> names;
    for (Integer i = 0; i < 3; ++i) names.push_back(columns->Items(i)->GetFieldName());
    return names;
  };
  for (const bool escape : {true, false}) {
    SCOPED_TRACE(escape ? "Esc" : "release");
    clock->now += 1000;
    Press(grid, from.left + 10, from.top + 5);
    InputMouseMove(At(grid, onto.left + 10, onto.top + 5));
    Application->ProcessMessages();
    ASSERT_TRUE(grid->PanelColumnMoving());
    EXPECT_EQ(grid->GetGridState(), grsColMoving);
    if (escape) Key(VK_ESCAPE);
    Release(grid, onto.left + 10, onto.top + 5);
    EXPECT_FALSE(grid->PanelColumnMoving());
    EXPECT_EQ(grid->GetGridState(), grsNormal);
    EXPECT_EQ(order(), escape ? (std::vector<AnsiString>{"A", "B", "C"}) : (std::vector<AnsiString>{"B", "C", "A"}));
  }
}

// A column two lines high dragged down onto its own second line is dropped beside itself:
// nothing moves.
TEST_F(GridPanelTest, APanelColumnDroppedOnItsOwnLowerLineStays) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  const Integer widths[] = {30, 50, 40};
  for (Integer i = 0; i < 3; ++i) {
    columns->Items(i)->SetWidth(widths[i]);
    columns->Items(i)->GetTitle()->SetTitleButton(true);
  }
  columns->Items(1)->SetInRowLineHeight(2);
  columns->Items(2)->SetInRowLinePos(1);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const TRect title = Cell(1, 0);
  const TRect tall = grid->PanelColumnRect(1, title);
  ASSERT_EQ(tall.left, title.left + 31);
  const Integer line = grid->GetPanelLineHeight() + grid->GetLineWidth();
  Press(grid, tall.left + 20, tall.top + 5);
  InputMouseMove(At(grid, tall.left + 20, tall.top + 5 + line / 2));
  Application->ProcessMessages();
  ASSERT_TRUE(grid->PanelColumnMoving());
  InputMouseMove(At(grid, tall.left + 25, tall.top + line + 5));
  Application->ProcessMessages();
  Release(grid, tall.left + 25, tall.top + line + 5);
  EXPECT_FALSE(grid->PanelColumnMoving());
  std::vector<AnsiString> order;
  for (Integer i = 0; i < 3; ++i) order.push_back(columns->Items(i)->GetFieldName());
  EXPECT_EQ(order, (std::vector<AnsiString>{"A", "B", "C"}));
  EXPECT_EQ(columns->Items(1)->GetInRowLinePos(), 0);
  EXPECT_EQ(columns->Items(1)->PanelLeft, 31);
}

// A column of another line that ends left of the drop mark does not count: the dragged
// column lands right after the column the mark stands beside, on the mark's line.
TEST_F(GridPanelTest, APanelColumnLandsBesideTheMarkWhateverTheOtherLinesHold) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  grid->SetOptionsEh(grid->GetOptionsEh() | dghColumnMove);
  struct Case {
    Integer dWidth;  // D alone on line 1
    Integer from, onto;
    std::vector<AnsiString> order;
  };
  const Case cases[] = {
      {60, 0, 1, {"B", "A", "C", "D"}},  // D ends left of B's right edge
      {45, 2, 0, {"A", "C", "B", "D"}},  // D ends left of A's right edge
      {60, 2, 0, {"A", "C", "B", "D"}},  // D ends right of it
      {60, 1, 3, {"A", "C", "D", "B"}},  // onto the other line
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " onto " << c.onto << ", D " << c.dWidth);
    grid->SetRowPanel(false);
    columns->Clear();
    const Integer widths[] = {50, 40, 30, c.dWidth};
    for (const char* name : {"A", "B", "C", "D"}) columns->Add()->SetFieldName(name);
    for (Integer i = 0; i < 4; ++i) {
      columns->Items(i)->SetWidth(widths[i]);
      columns->Items(i)->GetTitle()->SetTitleButton(true);
    }
    columns->Items(3)->SetInRowLinePos(1);
    grid->SetRowPanel(true);
    Application->ProcessMessages();
    const TRect title = Cell(1, 0);
    const TRect from = grid->PanelColumnRect(c.from, title);
    const TRect onto = grid->PanelColumnRect(c.onto, title);
    clock->now += 1000;
    Press(grid, from.left + 10, from.top + 5);
    InputMouseMove(At(grid, onto.left + 10, onto.top + 5));
    Application->ProcessMessages();
    ASSERT_TRUE(grid->PanelColumnMoving());
    Release(grid, onto.left + 10, onto.top + 5);
    std::vector<AnsiString> order;
    for (Integer i = 0; i < 4; ++i) order.push_back(columns->Items(i)->GetFieldName());
    EXPECT_EQ(order, c.order);
  }
}

// A panel wider than the grid, scrolled sideways: a dragged title is dropped after the column
// drawn under the mouse, and the mark stands at that column's drawn right edge.
TEST_F(GridPanelTest, APanelColumnMoveFollowsTheScrolledPanel) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  for (Integer i = 0; i < 3; ++i) {
    columns->Items(i)->SetWidth(200);
    columns->Items(i)->GetTitle()->SetTitleButton(true);
  }
  columns->Items(2)->SetInRowLinePos(1);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghColumnMove);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  grid->SetPanelColumn(1);
  Application->ProcessMessages();
  const Integer offset = grid->GetHorzCellOffset();
  ASSERT_GT(offset, 0) << "B brought into view";
  const TRect title = Cell(1, 0);
  const Integer line = grid->GetPanelLineHeight() + grid->GetLineWidth();
  const Integer bLeft = title.left + columns->Items(1)->PanelLeft - offset;  // B as drawn
  Press(grid, title.left + 20, title.top + line + 5);                       // C's title, line 1
  InputMouseMove(At(grid, bLeft + 20, title.top + 5));
  Application->ProcessMessages();
  ASSERT_TRUE(grid->PanelColumnMoving());
  const TPoint mark = grid->ScreenToClient(TPoint{GetMoveLine()->GetLeft() + 3, GetMoveLine()->GetTop()});
  EXPECT_EQ(mark.x, bLeft + 200) << "at B's drawn right edge";
  Release(grid, bLeft + 20, title.top + 5);
  std::vector<AnsiString> order;
  for (Integer i = 0; i < 3; ++i) order.push_back(columns->Items(i)->GetFieldName());
  EXPECT_EQ(order, (std::vector<AnsiString>{"A", "B", "C"}));
  EXPECT_EQ(columns->Items(2)->GetInRowLinePos(), 0);
  EXPECT_EQ(columns->Items(2)->PanelLeft, 402) << "after B on its line";
}

// In a row panel the column keys step the panel's current column, with the column events.
TEST_F(GridPanelTest, ColumnKeysStepThePanelsCurrentColumn) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  columns->Items(2)->SetInRowLinePos(1);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  Integer entered = 0, left = 0;
  grid->OnColEnter = [&](TObject*) { ++entered; };
  grid->OnColExit = [&](TObject*) { ++left; };
  ASSERT_EQ(grid->GetPanelColumn(), 0);
  struct Case {
    UINT key;
    UINT modifiers;
    Integer column;
  };
  const Case cases[] = {{VK_RIGHT, 0, 1}, {VK_RIGHT, 0, 2}, {VK_LEFT, 0, 1},
                        {VK_HOME, 0, 0}, {VK_END, 0, 2},   {VK_LEFT, MOD_CONTROL_KEY, 0}};
  for (const Case& c : cases) {
    Key(c.key, c.modifiers);
    EXPECT_EQ(grid->GetPanelColumn(), c.column) << "key " << c.key;
  }
  EXPECT_EQ(entered, 6);
  EXPECT_EQ(left, 6);
  EXPECT_EQ(RecNo(), 1);
}

// With themes, the title of the panel's current column is a shade darker than the others.
TEST_F(GridPanelTest, ThePanelsCurrentColumnHasADarkerTitle) {
  ASSERT_TRUE(ThemesActive());
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B"}) columns->Add()->SetFieldName(name);
  columns->Items(0)->SetWidth(50);
  columns->Items(1)->SetWidth(50);
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghFixed3D);  // plain title cells show their colour
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const TRect title = Cell(1, 0);
  auto titleColour = [&](Integer column) {
    const TRect r = grid->PanelColumnRect(column, title);
    grid->Invalidate();
    Application->ProcessMessages();
    return PixelOf(grid, r.right - 2, r.bottom - 2);
  };
  ASSERT_EQ(grid->GetPanelColumn(), 0);
  EXPECT_EQ(titleColour(1), ColorToRGB(grid->GetFixedColor()));
  EXPECT_EQ(titleColour(0), ColorToRGB(MixColors(grid->GetFixedColor(), clBlack, 10)));
}

// With hot tracking the panel column under the mouse is lit, and only that one.
TEST_F(GridPanelTest, HotTrackingLightsThePanelColumnUnderTheMouse) {
  ASSERT_TRUE(ThemesActive());
  grid->SetColor(clSilver);  // the hot light lightens the top of the cell toward white
  grid->SetOptionsEh(grid->GetOptionsEh() | dghHotTrack);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  const TRect cell = Cell(1, grid->TopDataRow() + 3);  // not the current row
  auto topOf = [&](Integer column) {
    const TRect r = grid->PanelColumnRect(column, cell);
    return PixelOf(grid, r.right - 5, r.top + 1);
  };
  const COLORREF plain = ColorToRGB(clSilver);
  for (Integer over : {0, 1, 2}) {
    SCOPED_TRACE(over);
    const TRect r = grid->PanelColumnRect(over, cell);
    MoveTo(r.left + 10, r.top + 5);
    for (Integer column : {0, 1, 2}) EXPECT_EQ(topOf(column) != plain, column == over) << column;
  }
}

// A row panel wider than the grid scrolls by pixels: the hot column is the one drawn under the
// mouse, wherever the panel was scrolled to.
TEST_F(GridPanelTest, TheHotPanelColumnFollowsAPixelScroll) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghHotTrack);
  grid->SetRowPanel(true);
  grid->SetBounds(0, 0, 90, 250);
  Application->ProcessMessages();
  for (int i = 0; i < 3; ++i) SendMessage(grid->GetHandle(), WM_HSCROLL, SB_LINERIGHT, 0);
  Application->ProcessMessages();
  const Integer offset = grid->GetHorzCellOffset();
  ASSERT_GT(offset, 4);
  const Integer row = grid->TopDataRow() + 3;
  const TRect cell = Cell(1, row);
  // Just right of the second column's left edge as drawn, and just left of it.
  const Integer edge = grid->PanelColumnRect(1, cell).left - offset;
  const Integer y = grid->PanelColumnRect(1, cell).top + 5;
  // The hot cell's column is the panel column's index past the indicator.
  const Integer first = grid->GridColumnOf(0);
  MoveTo(edge + 2, y);
  EXPECT_EQ(grid->GetHotCell().X, first + 1);
  EXPECT_EQ(grid->GetHotCell().Y, row);
  MoveTo(edge - 4, y);
  EXPECT_EQ(grid->GetHotCell().X, first);
  // So does a click: it makes the column drawn under it current.
  ClickAt(grid, edge + 2, y);
  EXPECT_EQ(grid->GetPanelColumn(), 1);
  clock->now += 1000;  // no double click
  const TRect first0 = grid->PanelColumnRect(0, cell);
  ClickAt(grid, std::max<Integer>(cell.left + 2, (first0.left + first0.right) / 2 - offset), y);
  EXPECT_EQ(grid->GetPanelColumn(), 0);
}

// In a multi-select row panel a click on a record's cell selects that row alone; with Ctrl
// it toggles the row and keeps the others.
TEST_F(GridPanelTest, ClicksInTheRowPanelSelectRows) {
  for (const char* name : {"A", "B"}) grid->GetColumns()->Add()->SetFieldName(name);
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  struct Case {
    Integer recNo;
    UINT modifiers;
    std::vector<Integer> selected;
  } cases[] = {
      {2, 0, {2}},
      {4, MOD_CONTROL_KEY, {2, 4}},
      {2, MOD_CONTROL_KEY, {4}},
      {3, 0, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.recNo);
    const TRect r = grid->PanelColumnRect(1, Cell(1, grid->TopDataRow() + c.recNo - 1));
    const TPoint p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    InputMouseMove(At(grid, p.x, p.y));
    InputMouseButton(MouseButton::Left, true, At(grid, p.x, p.y), c.modifiers);
    InputMouseButton(MouseButton::Left, false, At(grid, p.x, p.y), c.modifiers);
    Application->ProcessMessages();
    EXPECT_EQ(RecNo(), c.recNo);
    EXPECT_EQ(grid->GetPanelColumn(), 1);
    EXPECT_EQ(SelectedRecNos(), c.selected);
  }
}

// The panel's bevel reaches its container: the client area shrinks by the bevel on the
// chosen edges, the bevel is drawn there, and the settings go into layouts and come back.
// A control on the grid that counts the grid's change notices.
class ChangeListener : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::vector<LPARAM> notices;

 protected:
  void Dispatch(TMessage& m) override {
    if (m.Msg == CM_CHANGED) notices.push_back(m.LParam);
    TWinControl::Dispatch(m);
  }
};

// While the grid is designed, the controls placed on it hear of every change of its data
// (the data set opening or closing, another data source) with the grid as the parameter.
TEST_F(GridPanelTest, ControlsOnADesignedGridHearOfItsDataChanges) {
  auto* listener = new ChangeListener(form.get());
  listener->SetParent(grid);
  struct Case {
    bool designing;
    size_t notices;
  };
  // Closing and opening: one each. Another source: the link's state changes (one), the setter
  // tells the grid of the link's state (one) and of the new source (one). The same source:
  // nothing.
  for (const Case& c : {Case{false, 0}, Case{true, 8}}) {
    listener->notices.clear();
    grid->SetDesigning(c.designing, false);
    data->Close();
    data->Open();
    grid->SetDataSource(nullptr);
    grid->SetDataSource(nullptr);
    grid->SetDataSource(source.get());
    EXPECT_EQ(listener->notices.size(), c.notices) << "designing " << c.designing;
    for (LPARAM p : listener->notices) EXPECT_EQ(p, reinterpret_cast<LPARAM>(grid));
  }
  grid->SetDesigning(false, false);
}

// A layout read into a grid being designed shows its active detail panel; at run time the
// panel waits for the user.
TEST_F(GridPanelTest, ADesignedGridShowsItsActivePanelOnceLoaded) {
  Panel()->SetActive(true);
  const AnsiString written = ComponentToLayout(grid);
  RegisterStandardClasses();
  for (bool designing : {false, true}) {
    auto* copy = new TDBGridEh(form.get());
    copy->SetParent(form.get());
    copy->SetDesigning(designing);
    TReader reader(written, "grid");
    reader.ReadRootComponent(copy);
    EXPECT_TRUE(copy->GetRowDetailPanel()->GetActive());
    EXPECT_EQ(copy->GetRowDetailPanel()->GetShown(), designing) << "designing " << designing;
    delete copy;
  }
}

TEST_F(GridPanelTest, DetailBevelFramesTheContainerAndTravelsInLayouts) {
  SetThemesEnabled(false);
  Panel()->SetActive(true);
  Panel()->SetBorderStyle(bsNone);
  ClickSign(grid->GetRow());
  ASSERT_TRUE(Panel()->GetShown());
  const Integer plainWidth = Container()->GetClientWidth();
  const Integer plainHeight = Container()->GetClientHeight();
  EXPECT_EQ(plainWidth, Container()->GetWidth()) << "no bevel, no border: all client";
  Panel()->SetBevelKind(bkFlat);
  Panel()->SetBevelWidth(2);
  Application->ProcessMessages();
  EXPECT_EQ(Container()->GetClientWidth(), plainWidth - 2 * 4) << "inner and outer cut, 2 pixels each, both sides";
  EXPECT_EQ(Container()->GetClientHeight(), plainHeight - 2 * 4);
  Panel()->SetBevelEdges(beTop | beBottom);
  Application->ProcessMessages();
  EXPECT_EQ(Container()->GetClientWidth(), plainWidth) << "no left or right edge";
  EXPECT_EQ(Container()->GetClientHeight(), plainHeight - 2 * 4);
  Panel()->SetBevelInner(bvNone);
  Application->ProcessMessages();
  EXPECT_EQ(Container()->GetClientHeight(), plainHeight - 2 * 2) << "the outer cut alone";
  // The bevel is drawn in the frame: the top rows are not the panel's colour.
  Container()->Invalidate();
  Application->ProcessMessages();
  const TPoint corner = Container()->ClientToScreen(TPoint{0, 0});
  const TPoint gridAt = grid->ScreenToClient(TPoint{corner.x + 5, corner.y - 1});
  EXPECT_NE(PixelOf(grid, gridAt.x, gridAt.y), ColorToRGB(Panel()->GetColor())) << "a bevel line above the client";

  Panel()->SetColor(clYellow);
  const AnsiString written = ComponentToLayout(grid);
  for (const char* line : {"RowDetailPanel.BevelKind = bkFlat", "RowDetailPanel.BevelWidth = 2",
                           "RowDetailPanel.BevelEdges = [beTop, beBottom]", "RowDetailPanel.BevelInner = bvNone",
                           "RowDetailPanel.BorderStyle = bsNone", "RowDetailPanel.Color = clYellow"})
    EXPECT_NE(written.find(line), std::string::npos) << line << "\n" << written;
  EXPECT_EQ(written.find("RowDetailPanel.BevelOuter"), std::string::npos) << "the default is not written";
  RegisterStandardClasses();
  TDBGridEh copy(nullptr);
  TReader reader(written, "grid");
  reader.ReadRootComponent(&copy);
  TRowDetailPanelEh* read = copy.GetRowDetailPanel();
  EXPECT_EQ(read->GetBevelKind(), bkFlat);
  EXPECT_EQ(read->GetBevelWidth(), 2);
  EXPECT_EQ(read->GetBevelEdges(), beTop | beBottom);
  EXPECT_EQ(read->GetBevelInner(), bvNone);
  EXPECT_EQ(read->GetBorderStyle(), bsNone);
  EXPECT_EQ(read->GetColor(), clYellow);
  EXPECT_FALSE(read->GetParentColor());
}

TEST_F(GridPanelTest, PanelSizingSnapsAndCarriesSharedEdges) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C", "A"}) columns->Add()->SetFieldName(name);
  // A and D share the right edge 50; C ends at 60 under B, which ends at 91.
  struct Place {
    Integer line, width;
  };
  const Place places[] = {{0, 50}, {0, 40}, {1, 60}, {2, 50}};
  struct Case {
    const char* what;
    Integer index, dx;
    TShiftState shift;
    Integer a, b, c, d;
  };
  const Case cases[] = {
      {"near another edge: snaps", 2, 28, 0, 50, 40, 91, 50},
      {"Ctrl: no snapping", 2, 28, ssCtrl, 50, 40, 88, 50},
      {"shared edge follows", 0, 10, 0, 60, 40, 60, 60},
      {"Shift: alone", 0, 10, ssShift, 60, 40, 60, 50},
      {"too narrow: refused", 2, -59, 0, 50, 40, 60, 50},
  };
  for (const Case& c : cases) {
    for (Integer i = 0; i < 4; ++i) {
      columns->Items(i)->SetInRowLinePos(places[i].line);
      columns->Items(i)->SetWidth(places[i].width);
    }
    grid->LayoutPanelColumns();
    grid->PanelColumnSized(c.index, c.dx, c.shift);
    const Integer got[] = {columns->Items(0)->GetWidth(), columns->Items(1)->GetWidth(),
                           columns->Items(2)->GetWidth(), columns->Items(3)->GetWidth()};
    EXPECT_EQ(got[0], c.a) << c.what;
    EXPECT_EQ(got[1], c.b) << c.what;
    EXPECT_EQ(got[2], c.c) << c.what;
    EXPECT_EQ(got[3], c.d) << c.what;
  }
  // Lines: A grows to two lines and B, ending on the same line, with it.
  const Integer line = grid->GetPanelLineHeight();
  grid->PanelLineSized(0, line - 2, 0);
  EXPECT_EQ(columns->Items(0)->GetInRowLineHeight(), 2);
  EXPECT_EQ(columns->Items(1)->GetInRowLineHeight(), 2);
  EXPECT_EQ(columns->Items(2)->GetInRowLineHeight(), 1);
  grid->PanelLineSized(0, -line, ssShift);
  EXPECT_EQ(columns->Items(0)->GetInRowLineHeight(), 1) << "Shift: alone";
  EXPECT_EQ(columns->Items(1)->GetInRowLineHeight(), 2);
  grid->PanelLineSized(0, -line, 0);
  EXPECT_EQ(columns->Items(0)->GetInRowLineHeight(), 1) << "no line left: refused";
}

TEST_F(GridPanelTest, ShiftStepsSelectFromTheAnchorAndRetreatUnselects) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  // Without rectangles to extend, shifted steps select rows.
  grid->SetAllowedSelections(grid->GetAllowedSelections() & ~SelectionBit(gstRectangle));
  Key(VK_DOWN);
  Key(VK_DOWN);
  ASSERT_EQ(RecNo(), 3);
  for (int i = 0; i < 3; ++i) ShiftKey(VK_DOWN);
  EXPECT_EQ(SelectedRecNos(), (std::vector<Integer>{3, 4, 5, 6}));
  ShiftKey(VK_UP);
  EXPECT_EQ(SelectedRecNos(), (std::vector<Integer>{3, 4, 5})) << "a step back unselects the row left";
  for (int i = 0; i < 3; ++i) ShiftKey(VK_UP);
  EXPECT_EQ(RecNo(), 2);
  EXPECT_EQ(SelectedRecNos(), (std::vector<Integer>{2, 3})) << "past the anchor the selection grows upwards";
  Key(VK_DOWN);
  EXPECT_TRUE(SelectedRecNos().empty());
  ShiftKey(VK_DOWN);
  EXPECT_EQ(SelectedRecNos(), (std::vector<Integer>{3, 4})) << "a plain move dropped the old anchor";
}

// Ctrl+Shift+Up and Ctrl+Shift+Down step to the first or last record on screen and extend
// the selection there: a rectangle, or rows when rectangles are not allowed.
TEST_F(GridPanelTest, CtrlShiftStepsToTheScreenEdgesSelect) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  for (int i = 0; i < 4; ++i) Key(VK_DOWN);
  ASSERT_EQ(RecNo(), 5);
  auto ctrlShift = [&](UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    InputKey(VK_SHIFT, true, MOD_CONTROL_KEY | MOD_SHIFT_KEY);
    InputKey(vk, true, MOD_CONTROL_KEY | MOD_SHIFT_KEY);
    InputKey(vk, false, MOD_CONTROL_KEY | MOD_SHIFT_KEY);
    InputKey(VK_SHIFT, false, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
  };
  ctrlShift(VK_UP);
  EXPECT_EQ(RecNo(), 1);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstRectangle);
  Key(VK_ESCAPE);
  grid->SetAllowedSelections(grid->GetAllowedSelections() & ~SelectionBit(gstRectangle));
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  ctrlShift(VK_NEXT);
  const Integer last = grid->GetDataLink()->RecordCount();
  EXPECT_EQ(RecNo(), last);
  EXPECT_EQ(static_cast<Integer>(SelectedRecNos().size()), last) << "every row on screen";
}

TEST_F(GridPanelTest, EscapeDropsTheSelection) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetAllowedSelections(grid->GetAllowedSelections() & ~SelectionBit(gstRectangle));
  for (int i = 0; i < 2; ++i) ShiftKey(VK_DOWN);
  ASSERT_EQ(SelectedRecNos(), (std::vector<Integer>{1, 2, 3}));
  Key(VK_ESCAPE);
  EXPECT_TRUE(SelectedRecNos().empty());
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
  EXPECT_EQ(RecNo(), 3);
}

// Under an open detail panel a page is the rows still fully on screen.
TEST_F(GridPanelTest, PageDownUnderAnOpenPanelStepsTheRowsOnScreen) {
  Panel()->SetActive(true);
  Panel()->SetHeight(120);
  Key(VK_MULTIPLY);
  ASSERT_TRUE(Panel()->GetShown());
  const Integer page = grid->VisibleDataRowCount();
  ASSERT_LT(page, grid->GetDataLink()->GetBufferCount());
  Key(VK_NEXT);
  EXPECT_FALSE(Panel()->GetShown());
  EXPECT_EQ(RecNo(), 1 + page);
}

// Home and End in a grid that moves by rows, and Insert, start afresh: the selected rows go.
TEST_F(GridPanelTest, HomeEndAndInsertDropTheSelectedRows) {
  struct Case {
    UINT key;
    bool rowSelect;
    Integer recNo;  // 0: a new record is being inserted
  } cases[] = {{VK_HOME, true, 1}, {VK_END, true, 40}, {VK_INSERT, false, 0}};
  grid->SetAllowedSelections(grid->GetAllowedSelections() & ~SelectionBit(gstRectangle));
  for (const Case& c : cases) {
    grid->SetOptions(c.rowSelect ? grid->GetOptions() | dgMultiSelect | dgRowSelect
                                 : (grid->GetOptions() | dgMultiSelect | dgEditing) & ~dgRowSelect);
    data->First();
    Key(VK_DOWN);
    ShiftKey(VK_DOWN);
    ASSERT_EQ(SelectedRecNos(), (std::vector<Integer>{2, 3})) << c.key;
    Key(c.key);
    EXPECT_TRUE(SelectedRecNos().empty()) << c.key;
    if (c.recNo > 0)
      EXPECT_EQ(RecNo(), c.recNo) << c.key;
    else
      EXPECT_EQ(data->State(), dsInsert);
    data->Cancel();
  }
}

TEST_F(GridPanelTest, DeleteConfirmationNamesOneOrAllSelectedRecords) {
  auto dialogs = std::make_unique<ScriptedDialogService>();
  ScriptedDialogService* script = dialogs.get();
  std::unique_ptr<DialogService> previous = InstallDialogService(std::move(dialogs));
  grid->SetOptions(grid->GetOptions() | dgMultiSelect | dgConfirmDelete);
  struct Case {
    Integer selected;
    int answer;
    const char* text;
    Integer recordsLeft;
  };
  const Case cases[] = {{0, IDCANCEL, "Delete record?", 40},
                        {1, IDOK, "Delete record?", 39},
                        {2, IDCANCEL, "Delete all selected records?", 39}};
  for (const Case& c : cases) {
    grid->ClearSelection();
    data->First();
    for (Integer i = 0; i < c.selected; ++i) {
      grid->SelectedRows()->SelectCurrentRow(true);
      data->Next();
    }
    data->First();
    script->AnswerMessage(c.answer);
    const size_t before = script->Requests().size();
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    Key(VK_DELETE, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
    ASSERT_EQ(script->Requests().size(), before + 1) << c.text;
    EXPECT_EQ(script->Requests().back().Dialog.Text, c.text);
    EXPECT_EQ(data->GetRecordCount(), c.recordsLeft) << c.text;
  }
  InstallDialogService(std::move(previous));
}

// A check-box column toggles on a click in its own place, inside a row panel as outside it;
// a press on the check released over another panel column toggles nothing.
class PanelCheckBoxTest : public DataGridFixture {};

TEST_F(PanelCheckBoxTest, ACheckBoxColumnInTheRowPanelTogglesOnAClick) {
  StdControlTest::SetUp();
  SetUpGrid({{"A", {ftInteger, 0}}, {"F", {ftBoolean, 0}}}, 300, 250);
  for (int i = 1; i <= 5; ++i) data->AppendRecord({Variant(i), Variant(false)});
  data->First();
  grid->SetDataSource(source.get());
  grid->SetOptions(grid->GetOptions() | dgEditing);
  TDBGridColumnsEh* columns = grid->GetColumns();
  columns->Add()->SetFieldName("A");
  columns->Add()->SetFieldName("F");
  columns->Items(1)->SetCheckboxes(true);
  columns->Items(1)->SetInRowLinePos(1);
  grid->SetFocus();
  Application->ProcessMessages();
  const Integer row = grid->TopDataRow() + 1;
  for (const bool panel : {false, true}) {
    SCOPED_TRACE(panel);
    grid->SetRowPanel(panel);
    Application->ProcessMessages();
    const TRect check = panel ? grid->PanelColumnRect(1, CellRect(1, row)) : CellRect(2, row);
    const TPoint at{(check.left + check.right) / 2, (check.top + check.bottom) / 2};
    for (const bool expected : {true, false}) {
      clock->now += 1000;
      ClickAt(grid, at.x, at.y);
      EXPECT_EQ(data->GetRecNo(), 2);
      EXPECT_EQ(data->FieldByName("F")->GetAsBoolean(), expected);
    }
    if (panel) {
      const TRect a = grid->PanelColumnRect(0, CellRect(1, row));
      clock->now += 1000;
      Press(grid, at.x, at.y);
      Release(grid, a.left + 5, a.top + 4);
      EXPECT_FALSE(data->FieldByName("F")->GetAsBoolean()) << "released on another column";
    }
  }
}

class RecordDragTest : public GridPanelTest {
 protected:
  void SetUp() override {
    GridPanelTest::SetUp();
    grid->SetOptionsEh(grid->GetOptionsEh() | dghRecordMoving);
  }
  TPoint Indicator(Integer row) {
    const TRect r = Cell(0, row);
    return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void PressAt(TPoint p) { Press(grid, p.x, p.y); }
  void DragTo(TPoint p) {
    InputMouseMove(At(grid, p.x, p.y));
    Application->ProcessMessages();
  }
  void ReleaseAt(TPoint p) { Release(grid, p.x, p.y); }
  struct Call {
    Integer count, toRecNo;
    bool checkOnly;
  };
};

TEST_F(RecordDragTest, WithoutAHandlerTheLineNeverMovesAndNothingChanges) {
  const Integer top = grid->TopDataRow();
  PressAt(Indicator(top + 1));
  ASSERT_TRUE(grid->RecordDragging());
  EXPECT_TRUE(GetMoveLine()->IsShown());
  DragTo(Indicator(top + 4));
  EXPECT_EQ(grid->RecordDragTargetRow(), top + 1) << "no place is allowed";
  ReleaseAt(Indicator(top + 4));
  EXPECT_FALSE(grid->RecordDragging());
  EXPECT_FALSE(GetMoveLine()->IsShown());
  data->First();
  for (int i = 1; i <= 5; ++i, data->Next()) EXPECT_EQ(data->FieldByName("A")->GetAsInteger(), i);
}

TEST_F(RecordDragTest, TheHandlerIsAskedWhileDraggingAndMovesOnTheDrop) {
  std::vector<Call> calls;
  TBookmarkStr dragged;
  grid->OnMoveRecords = [&](TObject*, TBMListEh* list, Integer toRecNo, Integer, bool checkOnly) {
    calls.push_back({list->Count(), toRecNo, checkOnly});
    if (list->Count() > 0) dragged = list->Bookmarks(0);
    return toRecNo != 4;  // record 4 is no place to drop
  };
  const Integer top = grid->TopDataRow();
  PressAt(Indicator(top + 1));
  DragTo(Indicator(top + 5));
  EXPECT_EQ(grid->RecordDragTargetRow(), top + 5);
  const TRect target = Cell(1, top + 5);
  EXPECT_EQ(GetMoveLine()->GetTop(), grid->ClientToScreen(TPoint{0, target.bottom}).y - 4)
      << "below the origin: the line stands at the target's bottom edge";
  DragTo(Indicator(top + 3));
  EXPECT_EQ(grid->RecordDragTargetRow(), top + 5) << "a refused place leaves the line";
  ReleaseAt(Indicator(top + 3));
  ASSERT_FALSE(calls.empty());
  EXPECT_FALSE(calls.back().checkOnly);
  EXPECT_EQ(calls.back().toRecNo, 6);
  EXPECT_EQ(calls.back().count, 1) << "the dragged record alone";
  for (size_t i = 0; i + 1 < calls.size(); ++i) EXPECT_TRUE(calls[i].checkOnly);
  data->SetBookmarkStr(dragged);
  EXPECT_EQ(data->GetRecNo(), 2);
}

TEST_F(RecordDragTest, WithRowSelectionOnlyASelectedRowIsDragged) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  const Integer top = grid->TopDataRow();
  PressAt(Indicator(top + 2));
  EXPECT_FALSE(grid->RecordDragging()) << "an unselected row is selected instead";
  ReleaseAt(Indicator(top + 2));
  EXPECT_EQ(SelectedRecNos(), (std::vector<Integer>{3}));
  clock->now += 1000;  // not a double click
  PressAt(Indicator(top + 2));
  EXPECT_TRUE(grid->RecordDragging());
  Key(VK_ESCAPE);
  EXPECT_FALSE(grid->RecordDragging()) << "Escape ends the drag";
  EXPECT_FALSE(GetMoveLine()->IsShown());
  ReleaseAt(Indicator(top + 2));
}

TEST_F(RecordDragTest, BelowTheLastRowTheDataScrollsOneRecordPerTick) {
  grid->OnMoveRecords = [](TObject*, TBMListEh*, Integer, Integer, bool) { return true; };
  const Integer top = grid->TopDataRow();
  const Integer rows = grid->GetDataLink()->RecordCount();
  PressAt(Indicator(top + 1));
  const TRect last = Cell(0, top + rows - 1);
  DragTo(TPoint{last.left + 2, last.bottom + 2});
  const Integer first = RecNo();
  EXPECT_EQ(first, rows + 1) << "one record past the last one shown";
  EXPECT_EQ(grid->RecordDragTargetRow(), top + rows - 1);
  clock->now += 60;
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), first + 1);
  clock->now += 60;
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), first + 2);
  ReleaseAt(TPoint{last.left + 2, last.bottom + 2});
  const Integer dropped = RecNo();
  clock->now += 120;
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), dropped) << "the drop stops the ticks";
}

// Orders(FruitID, Kind, Name) with the lookup Fruit showing Fruits(ID, Name); Kind is a
// key-pick-list column ("R" Red apple, "G" Green) and Name a required text.
class PanelEditorTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridClasses();
    fruits = MakeFruitList({"Apple", "Apricot"}, 10);
    data = std::make_unique<TMemoryDataSet>(nullptr);
    AddField(new TIntegerField(data.get()), "FruitID", fkData);
    AddField(new TStringField(data.get()), "Kind", fkData)->SetSize(10);
    AddFruitLookup(fruits.get(), 10);
    AddField(new TStringField(data.get()), "Name", fkData)->SetSize(20);
    data->Open();
    data->AppendRecord({Null(), Variant("R"), Null(), Variant("x")});
    data->AppendRecord({Variant(1), Variant("G"), Null(), Variant("y")});
    data->First();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(data.get());
    grid = new TDBGridEh(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 390, 200);
    ShowForm();
    grid->SetDataSource(source.get());
    for (const char* name : {"Fruit", "Kind", "Name"}) grid->GetColumns()->Add()->SetFieldName(name);
    for (const char* pick : {"Red apple", "Green"}) Col(1)->GetPickList()->Add(pick);
    for (const char* key : {"R", "G"}) Col(1)->GetKeyList()->Add(key);
    for (Integer i = 0; i < 3; ++i) Col(i)->SetWidth(110);
    grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ShowFindDialogProc = nullptr;
    DataGridFixture::TearDown();
    fruits.reset();
  }
  TColumnEh* Col(Integer i) { return grid->GetColumns()->Items(i); }
  TDBGridInplaceEdit* Edit(Integer col) {
    grid->SetCurrentColumnIndex(col);
    Key(VK_F2);
    auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->GetInplaceEditor());
    EXPECT_NE(editor, nullptr);
    return editor;
  }
  void Type(const char16_t* text) {
    InputText(text);
    Application->ProcessMessages();
  }
  void CtrlKey(UINT vk) {
    InputKey(VK_CONTROL, true, MOD_CONTROL_KEY);
    Key(vk, MOD_CONTROL_KEY);
    InputKey(VK_CONTROL, false);
    Application->ProcessMessages();
  }
  std::unique_ptr<TMemoryDataSet> fruits;
};

TEST_F(PanelEditorTest, LookupTypingTakesOnlyCompletionsUnlessNotInListIsSet) {
  TDBGridInplaceEdit* editor = Edit(0);
  ASSERT_EQ(editor->GetCellStyle(), cesDataList);
  ASSERT_EQ(editor->GetText(), "");
  Type(u"ap");
  EXPECT_EQ(editor->GetText(), "Apple");
  Type(u"r");
  EXPECT_EQ(editor->GetText(), "Apricot");
  EXPECT_EQ(editor->GetSelStart(), 3);
  EXPECT_EQ(editor->GetSelLength(), 4) << "the completed part is selected";
  Type(u"x");
  EXPECT_EQ(editor->GetText(), "Apricot") << "no such fruit: nothing changes";
  EXPECT_EQ(grid->EditorKeyValue().AsInteger(), 2);
  Key(VK_RETURN);
  Key(VK_DOWN);
  data->First();
  EXPECT_EQ(data->FieldByName("FruitID")->GetAsInteger(), 2);

  // With OnNotInList a free text stands, without a key.
  Col(0)->OnNotInList = [](TObject*, const AnsiString&, bool& accept) { accept = false; };
  editor = Edit(0);
  editor->SetSelStart(3);
  editor->SetSelLength(4);
  Type(u"x");
  EXPECT_EQ(editor->GetText(), "Aprx");
  EXPECT_TRUE(VarIsNull(grid->EditorKeyValue()));
  // Backspace takes the character before the caret; the completion goes with it.
  Key(VK_BACK);
  EXPECT_EQ(editor->GetText(), "Apr");
}

TEST_F(PanelEditorTest, TheSpecialRowsShortcutTakesItsTextAndValue) {
  TSpecRowEh* row = Col(0)->GetDropDownSpecRow();
  row->SetVisible(true);
  row->SetCellsText("(none)");
  row->SetValue(Null());
  data->Next();
  TDBGridInplaceEdit* editor = Edit(0);
  ASSERT_EQ(editor->GetText(), "Apple");
  AltKey(VK_DELETE);
  EXPECT_EQ(editor->GetText(), "(none)");
  EXPECT_TRUE(VarIsNull(grid->EditorKeyValue()));
  EXPECT_EQ(editor->GetSelLength(), 6) << "all of it selected";
  EXPECT_FALSE(editor->ListShown());
}

TEST_F(PanelEditorTest, DeleteAndBackspaceOnAKeyPickListColumn) {
  struct Case {
    bool notInList;
    Integer selStart, selLength;
    UINT key;
    const char* text;
  };
  const Case cases[] = {
      {false, 2, 7, VK_BACK, "Red apple"},   // steps back only
      {false, 2, 3, VK_DELETE, "Red apple"}, // a part cannot go
      {false, 0, 9, VK_DELETE, ""},          // the whole value can
      {true, 2, 7, VK_BACK, "R"},            // the completion and one character
      {true, 2, 3, VK_DELETE, "Reple"},      // the selection and one character after it
  };
  for (const Case& c : cases) {
    if (c.notInList)
      Col(1)->OnNotInList = [](TObject*, const AnsiString&, bool& accept) { accept = false; };
    else
      Col(1)->OnNotInList = nullptr;
    data->First();
    TDBGridInplaceEdit* editor = Edit(1);
    ASSERT_EQ(editor->GetText(), "Red apple");
    editor->SetSelStart(c.selStart);
    editor->SetSelLength(c.selLength);
    Key(c.key);
    EXPECT_EQ(editor->GetText(), c.text) << c.notInList << " " << c.key << " " << c.selStart;
    Key(VK_ESCAPE);
    Key(VK_ESCAPE);
    data->Cancel();
  }
}

TEST_F(PanelEditorTest, FindShortcutsReachOneEntryPoint) {
  std::vector<AnsiString> opened;
  ShowFindDialogProc = [&](TCustomDBGridEh*, const AnsiString& text, bool, const AnsiString&, bool) {
    opened.push_back(text);
  };
  grid->SetCurrentColumnIndex(2);
  grid->SetOptionsEh((grid->GetOptionsEh() | dghIncSearch) & ~dghDialogFind);
  CtrlKey('F');
  EXPECT_TRUE(grid->IncSearchActive()) << "Ctrl+F starts a search";
  CtrlKey('F');
  EXPECT_TRUE(grid->IncSearchActive()) << "without the dialog option it only steps";
  EXPECT_TRUE(opened.empty());
  // (Changing options ends a search: the next one starts with the dialog option on.)
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind);
  CtrlKey('F');
  ASSERT_TRUE(grid->IncSearchActive());
  EXPECT_TRUE(opened.empty());
  CtrlKey('F');
  EXPECT_FALSE(grid->IncSearchActive()) << "during a search it ends the search";
  EXPECT_EQ(opened.size(), 1u) << "and opens the dialog";
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghIncSearch);
  TDBGridInplaceEdit* editor = Edit(2);
  editor->SelectAll();
  CtrlKey('F');
  ASSERT_EQ(opened.size(), 2u);
  EXPECT_EQ(opened.back(), "x") << "the editor hands over its selected text";
}

TEST_F(PanelEditorTest, EnterAsTabInTheEditorStepsOneColumn) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghEnterAsTab);
  Edit(2);
  grid->SetCurrentColumnIndex(1);
  Edit(1);
  ASSERT_EQ(grid->GetCurrentColumnIndex(), 1);
  Key(VK_RETURN);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 2);
  EXPECT_EQ(data->GetRecNo(), 1);
}

TEST_F(PanelEditorTest, RequiredMarkerUnderAnEmptyRequiredField) {
  data->FieldByName("Name")->SetRequired(true);
  Col(2)->SetHighlightRequired(true);
  data->Edit();
  data->FieldByName("Name")->Clear();
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_EQ(editor->GetText(), "");
  editor->Invalidate();
  Application->ProcessMessages();
  const Integer y = editor->GetClientHeight() - 1;
  Integer red = 0;
  for (Integer x = 0; x < editor->GetClientWidth(); ++x) red += PixelOf(editor->GetHandle(), x, y) == clRed;
  EXPECT_GT(red, 10) << "a dotted red line on the last client line";
  Col(2)->OnCheckDrawRequiredState = [](TObject*, const AnsiString&, bool& draw) { draw = false; };
  editor->Invalidate();
  Application->ProcessMessages();
  red = 0;
  for (Integer x = 0; x < editor->GetClientWidth(); ++x) red += PixelOf(editor->GetHandle(), x, y) == clRed;
  EXPECT_EQ(red, 0) << "the handler may refuse it";
}

TEST_F(PanelEditorTest, SeparatorsOnlyOnAFlatUnthemedGrid) {
  for (bool themed : {false, true}) {
    SetThemesEnabled(themed);
    grid->SetFlat(true);
    TDBGridInplaceEdit* editor = Edit(1);
    TEditButtonControlEh* button = editor->BuiltInButton();
    ASSERT_TRUE(button->GetVisible());
    ASSERT_FALSE(editor->Separators().empty());
    TShape* line = editor->Separators()[0];
    EXPECT_EQ(line->GetVisible(), !themed);
    if (!themed) {
      EXPECT_EQ(line->GetWidth(), 1);
      EXPECT_EQ(line->GetLeft(), button->GetLeft() - 1);
      EXPECT_EQ(editor->ButtonAreaWidth(), button->GetWidth() + 1);
    } else {
      EXPECT_EQ(editor->ButtonAreaWidth(), button->GetWidth());
    }
    Key(VK_ESCAPE);
  }
}

// A column that aligns right to left (a Middle-East locale) keeps its buttons at the left
// edge, each separator right of its button, and the text right of them all.
TEST_F(PanelEditorTest, RightToLeftColumnsKeepButtonsAndSeparatorsOnTheLeft) {
  SetThemesEnabled(false);
  grid->SetFlat(true);
  Col(1)->GetEditButtons()->Add();
  TRect ltrText;
  {
    TDBGridInplaceEdit* editor = Edit(1);
    SendMessage(editor->GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&ltrText));
    Key(VK_ESCAPE);
  }
  SysLocaleMiddleEast = true;
  Col(1)->SetBiDiMode(bdRightToLeft);
  TDBGridInplaceEdit* editor = Edit(1);
  TEditButtonControlEh* builtIn = editor->BuiltInButton();
  ASSERT_TRUE(builtIn->GetVisible());
  ASSERT_GE(editor->Separators().size(), 2u);
  const Integer w = builtIn->GetWidth();
  // The last button outermost: the column's button at 0, then its line, then the built-in.
  TShape* columnLine = editor->Separators()[1];
  TShape* builtInLine = editor->Separators()[0];
  EXPECT_EQ(columnLine->GetLeft(), w) << "right of the column's button";
  EXPECT_EQ(builtIn->GetLeft(), w + 1);
  EXPECT_EQ(builtInLine->GetLeft(), builtIn->GetLeft() + w);
  EXPECT_EQ(editor->ButtonAreaWidth(), 2 * (w + 1));
  TRect text;
  SendMessage(editor->GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&text));
  EXPECT_EQ(text.left, 2 + editor->ButtonAreaWidth()) << "the text starts right of the buttons";
  EXPECT_EQ(text.right, ltrText.right + editor->ButtonAreaWidth()) << "and runs to the right edge";
  Key(VK_ESCAPE);
  SysLocaleMiddleEast = false;
}

TEST_F(PanelEditorTest, EllipsisButtonAndCtrlEnterClickTheGridsEditButton) {
  Integer clicks = 0;
  grid->OnEditButtonClick = [&](TObject*) { ++clicks; };
  Col(2)->SetButtonStyle(cbsEllipsis);
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_EQ(editor->GetCellStyle(), cesEllipsis);
  TEditButtonControlEh* button = editor->BuiltInButton();
  ClickAt(button, button->GetWidth() / 2, button->GetHeight() / 2);
  EXPECT_EQ(clicks, 1);
  CtrlKey(VK_RETURN);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(editor->GetText(), "x") << "no line feed typed";
}

// A click on the button area of a cell that is not current opens the editor and presses
// its button with the same click.
TEST_F(PanelEditorTest, AClickOnACellsButtonAreaPressesTheEditorsButton) {
  Integer clicks = 0;
  grid->OnEditButtonClick = [&](TObject*) { ++clicks; };
  Col(2)->SetButtonStyle(cbsEllipsis);
  ASSERT_EQ(grid->GetCurrentColumnIndex(), 0);
  const TRect cell = CellRect(grid->GridColumnOf(2), 2);  // the second record's Name
  const Integer x = cell.right - Col(2)->EditButtonsWidth() / 2;
  ClickAt(grid, x, (cell.top + cell.bottom) / 2);
  EXPECT_EQ(data->GetRecNo(), 2);
  EXPECT_EQ(grid->GetCurrentColumnIndex(), 2);
  ASSERT_NE(grid->GetInplaceEditor(), nullptr);
  EXPECT_TRUE(grid->GetInplaceEditor()->GetVisible());
  EXPECT_EQ(clicks, 1);
  Key(VK_ESCAPE);
}

TEST_F(PanelEditorTest, WrappedTextKeepsUpInsideUntilTheFirstLine) {
  grid->SetOptions(grid->GetOptions() | dgAlwaysShowEditor);
  grid->SetRowLines(3);
  Col(2)->SetWordWrap(true);
  data->Next();
  data->Edit();
  data->FieldByName("Name")->SetAsString("one two three four five six");
  data->Post();
  ASSERT_EQ(data->GetRecNo(), 2);
  TDBGridInplaceEdit* editor = Edit(2);
  ASSERT_TRUE(editor->GetWrapText());
  const auto lines = static_cast<Integer>(SendMessage(editor->GetHandle(), EM_GETLINECOUNT, 0, 0));
  ASSERT_GT(lines, 1) << "the text wraps in the cell";
  for (Integer i = 1; i < lines; ++i) {
    Key(VK_UP);
    EXPECT_EQ(data->GetRecNo(), 2) << "line " << i << ": the edit moves between its lines";
  }
  Key(VK_UP);
  EXPECT_EQ(data->GetRecNo(), 1) << "from the first line Up goes to the grid";
}

}  // namespace

// Where the editor may not stand it is hidden: an always-shown editor stepped onto a
// check-box column, or one open when its column becomes a check-box column.
TEST_F(GridPanelTest, TheEditorHidesWhereItMayNotBeShown) {
  grid->SetOptions(grid->GetOptions() | dgEditing | dgAlwaysShowEditor);
  grid->SetFocus();
  Application->ProcessMessages();
  auto shown = [&] {
    TInplaceEdit* editor = grid->GetInplaceEditor();
    return editor != nullptr && ::IsWindowVisible(editor->GetHandle()) != 0;
  };
  ASSERT_TRUE(shown());
  grid->GetColumns()->Items(1)->SetCheckboxes(true);
  Key(VK_TAB);
  ASSERT_EQ(grid->GetCurrentColumnIndex(), 1);
  EXPECT_FALSE(shown()) << "no editor over the check-box column";
  Key(VK_TAB);
  EXPECT_TRUE(shown()) << "back on an editable column";
  grid->GetColumns()->Items(2)->SetCheckboxes(true);
  grid->RefreshCellEditor();
  EXPECT_FALSE(shown()) << "its column became a check-box column";
}

// A selection step paints its rows before it returns.
TEST_F(GridPanelTest, ASelectionStepIsPaintedAtOnce) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->SetAllowedSelections(grid->GetAllowedSelections() & ~SelectionBit(gstRectangle));
  grid->Update();
  struct Case {
    bool rowMode;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    grid->MoveWithSelectionEx(true, 1, c.rowMode, false);
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(grid->GetHandle(), &pending, FALSE)) << "row mode " << c.rowMode;
  }
}

// A layout while typing (the grid resized with auto-fit widths) keeps the editor and its text.
TEST_F(GridPanelTest, TheEditorKeepsItsTextThroughALayout) {
  grid->SetOptions(grid->GetOptions() | dgEditing);
  grid->SetAutoFitColWidths(true);
  Application->ProcessMessages();
  Key(VK_F2);
  InputText(u"7");
  Application->ProcessMessages();
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->GetText(), "17");
  grid->SetBounds(0, 0, 320, 250);
  Application->ProcessMessages();
  EXPECT_TRUE(::IsWindowVisible(editor->GetHandle()));
  EXPECT_EQ(editor->GetText(), "17");
}

// A right-to-left grid draws the detail sign on the right of its first column, the side a
// click on the sign is taken from.
TEST_F(GridPanelTest, ARightToLeftGridDrawsTheSignOnTheRight) {
  SetThemesEnabled(false);
  Panel()->SetActive(true);
  struct Case {
    TBiDiMode mode;
    bool signRight;
  };
  for (const Case& c : {Case{bdLeftToRight, false}, Case{bdRightToLeft, true}}) {
    grid->SetBiDiMode(c.mode);
    grid->Invalidate();
    Application->ProcessMessages();
    const Integer row = grid->GetRow() + 2;
    const TRect cell = Cell(1, row);
    const TRect sign = c.signRight ? TRect{cell.right - 18, cell.top, cell.right, cell.bottom}
                                   : TRect{cell.left, cell.top, cell.left + 18, cell.bottom};
    Integer ink = 0;
    const COLORREF background = ColorToRGB(grid->GetColor());
    for (Integer y = sign.top; y < sign.top + grid->GetDefaultDataRowHeight(); ++y)
      for (Integer x = sign.left; x < sign.right; ++x) ink += PixelOf(grid, x, y) != background;
    EXPECT_GT(ink, 0) << "mode " << c.mode;
  }
}

// The editor of the first column leaves the detail sign free on its side.
TEST_F(GridPanelTest, TheEditorLeavesTheSignFreeOnEitherSide) {
  Panel()->SetActive(true);
  grid->SetOptions(grid->GetOptions() | dgEditing);
  for (TBiDiMode mode : {bdLeftToRight, bdRightToLeft}) {
    grid->SetBiDiMode(mode);
    Application->ProcessMessages();
    Key(VK_F2);
    TInplaceEdit* editor = grid->GetInplaceEditor();
    ASSERT_NE(editor, nullptr);
    const TRect cell = Cell(1, grid->GetRow());
    const Integer left = editor->GetLeft();
    const Integer right = left + editor->GetWidth();
    if (mode == bdRightToLeft) {
      EXPECT_LE(right, cell.right - 18) << "right to left";
    } else {
      EXPECT_GE(left, cell.left + 18) << "left to right";
    }
    Key(VK_ESCAPE);
  }
}
