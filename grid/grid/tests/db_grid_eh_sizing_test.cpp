// Column widths of the data grid: auto-fit by reference widths with clamped columns and the
// rounding pixel, switching auto-fit off, the user's resize under auto-fit, rescaling with
// the form, the record-number indicator and optimal widths.
#include "grid/grid/db_grid_eh.h"

#include <memory>
#include <string>

#include "grid/grid/grid_resources_eh.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/numconv.h"

namespace {

class DBGridSizingTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftString, 20}}, {"B", {ftString, 20}}, {"C", {ftString, 20}}}, 300, 150);
    data->AppendRecord({Variant("x"), Variant("a much longer text in B"), Variant("z")});
    for (const char* name : {"A", "B", "C"}) {
      TColumnEh* column = grid->GetColumns()->Add();
      column->SetFieldName(name);
      column->SetWidth(100);
    }
    grid->SetDataSource(source.get());
    // No indicator and no column lines: the room to share is the client width itself.
    grid->SetOptions(grid->GetOptions() & ~(dgIndicator | dgColLines));
  }
  std::vector<Integer> Widths() {
    std::vector<Integer> widths;
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i)
      widths.push_back(grid->GetColumns()->Items(i)->GetWidth());
    return widths;
  }
  void FitTo(Integer clientWidth) {
    grid->SetClientWidth(clientWidth);
    grid->SetAutoFitColWidths(true);
    grid->RequestLayout();
  }

};

TEST_F(DBGridSizingTest, EqualShareWithTheLeftoverPixelOnTheLastColumn) {
  FitTo(100);
  EXPECT_EQ(Widths(), (std::vector<Integer>{33, 33, 34}));
  grid->SetAutoFitColWidths(false);
  EXPECT_EQ(Widths(), (std::vector<Integer>{100, 100, 100})) << "switching off gives the saved widths back";
}

TEST_F(DBGridSizingTest, SwitchingAutoFitOnScrollsBackToTheFirstColumn) {
  grid->SetClientWidth(150);
  grid->RequestLayout();
  grid->SetLeftCol(2);
  ASSERT_EQ(grid->GetLeftCol(), 2);
  grid->SetAutoFitColWidths(true);
  EXPECT_EQ(grid->GetLeftCol(), grid->GetFixedCols());
}

TEST_F(DBGridSizingTest, ClampedColumnIsFixedAndTheOthersShareTheRest) {
  grid->GetColumns()->Items(1)->SetMaxWidth(60);
  grid->GetColumns()->Items(1)->SetWidth(100);
  FitTo(300);
  EXPECT_EQ(Widths(), (std::vector<Integer>{120, 60, 120}));
}

TEST_F(DBGridSizingTest, MinAutoFitWidthWidensBeyondTheClient) {
  grid->SetMinAutoFitWidth(600);
  FitTo(300);
  EXPECT_EQ(Widths(), (std::vector<Integer>{200, 200, 200}));
}

// In row-panel mode the panel as a whole is fitted: A and B share line 0, C fills line 1.
TEST_F(DBGridSizingTest, RowPanelAutoFitScalesTheWholePanel) {
  grid->GetColumns()->Items(2)->SetInRowLinePos(1);
  grid->GetColumns()->Items(2)->SetWidth(200);
  grid->SetRowPanel(true);
  FitTo(300);
  EXPECT_EQ(Widths(), (std::vector<Integer>{149, 149, 298}));
  EXPECT_EQ(grid->GetColWidth(0), 299) << "the panel's cell fills the client with its line";
}

TEST_F(DBGridSizingTest, ReferenceWidthsOfZeroShareEqually) {
  for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(0);
  FitTo(90);
  EXPECT_EQ(Widths(), (std::vector<Integer>{30, 30, 30})) << "no division by a zero sum";
}

TEST_F(DBGridSizingTest, UserResizeUnderAutoFitMovesWidthToTheNeighbour) {
  FitTo(300);
  ASSERT_EQ(Widths(), (std::vector<Integer>{100, 100, 100}));
  grid->SetColWidth(0, 120);
  EXPECT_EQ(grid->GetColumns()->Items(0)->InitWidth, 120);
  EXPECT_EQ(grid->GetColumns()->Items(1)->InitWidth, 80);
  EXPECT_EQ(Widths(), (std::vector<Integer>{120, 80, 100}));
}

// Resizing the whole right part takes the width from the columns right of the resized one,
// in proportion, whether or not the resized column fits itself: those on its left stay.
TEST_F(DBGridSizingTest, ResizeWholeRightPartLeavesTheColumnsOnTheLeft) {
  for (bool fits : {true, false}) {
    SCOPED_TRACE(fits);
    grid->SetAutoFitColWidths(false);
    for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(i == 2 ? 60 : 100);
    grid->GetColumns()->Items(1)->SetAutoFitColWidth(fits);
    grid->SetOptionsEh(grid->GetOptionsEh() | dghResizeWholeRightPart);
    FitTo(260);
    ASSERT_EQ(Widths(), (std::vector<Integer>{100, 100, 60}));
    grid->SetColWidth(1, 130);
    EXPECT_EQ(Widths(), (std::vector<Integer>{100, 130, 30}));
  }
}

TEST_F(DBGridSizingTest, OnColWidthsChangedHearsAResizeWithOrWithoutData) {
  Integer heard = 0;
  grid->OnColWidthsChanged = [&](TObject*) { ++heard; };
  grid->SetColWidth(0, 120);
  EXPECT_EQ(heard, 1) << "open data set, stored columns";
  grid->SetDataSource(nullptr);
  grid->GetColumns()->Clear();
  grid->RequestLayout();
  ASSERT_EQ(grid->GetColCount(), 1) << "one empty default column";
  heard = 0;
  grid->SetColWidth(0, 80);
  EXPECT_EQ(heard, 1) << "no data set, default column";
}

// Widths the layout applies are heard too: a column's Width set from code.
TEST_F(DataGridFixture, OnColWidthsChangedHearsAWidthTheLayoutApplies) {
  SetUpGrid({{"A", {ftInteger, 0}}, {"B", {ftInteger, 0}}, {"S", {ftString, 10}}}, 300, 250);
  for (int i = 1; i <= 40; ++i) data->AppendRecord({Variant(i), Variant(i * 10), Variant("s")});
  data->First();
  grid->SetDataSource(source.get());
  for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(40);
  grid->SetFocus();
  Application->ProcessMessages();
  Integer heard = 0;
  grid->OnColWidthsChanged = [&](TObject*) { ++heard; };
  grid->GetColumns()->Items(1)->SetWidth(70);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetColWidth(grid->GridColumnOf(1)), 70);
  EXPECT_GE(heard, 1);
}

TEST_F(DBGridSizingTest, RescaleKeepsTheScaledTotal) {
  for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(15);
  grid->ScaleBy(3, 2);
  EXPECT_EQ(Widths(), (std::vector<Integer>{23, 22, 23}));
}

TEST_F(DBGridSizingTest, RecordNumberIndicatorWidth) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghShowRecNo);
  EXPECT_EQ(grid->GetIndicatorWidth(), 11) << "one record: at least 11";
  for (int i = 0; i < 12345; ++i) data->AppendRecord({Variant("r"), Variant("s"), Variant("t")});
  grid->RequestLayout();
  TFont smaller;
  smaller.Assign(grid->GetFont());
  smaller.SetSize(smaller.GetSize() - 1);
  EXPECT_EQ(grid->GetIndicatorWidth(), std::max<Integer>(2 + FontTextWidth(&smaller, "00000") + 2, 11));
}

// A data row sized with the mouse sets the height of every data row: RowHeight, RowLines 0.
TEST_F(DBGridSizingTest, ARowSizedWithTheMouseSizesEveryDataRow) {
  for (int i = 0; i < 3; ++i) data->AppendRecord({Variant("r"), Variant("s"), Variant("t")});
  grid->SetOptions(grid->GetOptions() | dgIndicator);
  grid->SetRowSizingAllowed(true);
  grid->SetRowLines(2);
  Application->ProcessMessages();
  const TRect r = CellRect(0, 1);
  Press(grid, r.left + 3, r.bottom);
  ASSERT_EQ(grid->GetGridState(), grsRowSizing);
  MoveTo(r.left + 3, r.top + 30);
  Release(grid, r.left + 3, r.top + 30);
  EXPECT_EQ(grid->GetRowLines(), 0);
  EXPECT_EQ(grid->GetRowHeightEh(), 30);
  for (Integer row = 1; row <= 4; ++row) EXPECT_EQ(grid->GetRowHeight(row), 30) << row;
}

// The height a row of the grid font needs, asked of a grid with and without a window: the
// text height of "Wg", the cell's margins (1 flat, 3 raised) and the row line when drawn.
TEST_F(DBGridSizingTest, FontRowHeightFromTheGridFont) {
  const Integer text = FontTextHeight(grid->GetFont(), "Wg");
  const Integer line = grid->GetLineWidth();
  EXPECT_EQ(grid->GetFontRowHeight(), text + 3 + line);
  EXPECT_EQ(grid->GetFontRowHeight(), grid->GetDefaultRowHeight()) << "the default data row height";
  grid->SetFlat(true);
  EXPECT_EQ(grid->GetFontRowHeight(), text + 1 + line);
  grid->SetOptions(grid->GetOptions() & ~dgRowLines);
  EXPECT_EQ(grid->GetFontRowHeight(), text + 1);
  TDBGridEh unshown(nullptr);
  ASSERT_FALSE(unshown.HandleAllocated());
  EXPECT_EQ(unshown.GetFontRowHeight(), FontTextHeight(unshown.GetFont(), "Wg") + 3 + unshown.GetLineWidth());
}

TEST_F(DBGridSizingTest, OptimalWidthFollowsTheLongestText) {
  TColumnEh* b = grid->GetColumns()->Items(1);
  b->OptimizeWidth();
  EXPECT_EQ(b->GetWidth(), FontTextWidth(b->GetFont(), data->FieldByName("B")->GetAsString()) + 4);
  grid->SetDataSource(nullptr);
  b->SetWidth(50);
  b->OptimizeWidth();
  EXPECT_EQ(b->GetWidth(), 50) << "an inactive link leaves the widths";
}

// A double-click on a title's right border fits that column, and every selected column when
// the selection is of columns or of everything.
TEST_F(DBGridSizingTest, TitleBorderDoubleClickFitsTheSelectedColumnsToo) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDblClickOptimizeColWidth);
  struct Case {
    const char* selection;
    std::vector<bool> fitted;  // A, B, C
  };
  const Case cases[] = {
      {"none", {true, false, false}},
      {"columns B and C", {true, true, true}},
      {"column C", {true, false, true}},
      {"all", {true, true, true}},
  };
  for (const Case& c : cases) {
    for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(100);
    TDBGridEhSelection* selection = grid->Selection();
    selection->Unmark();
    if (c.selection == std::string("all")) selection->MarkAll();
    if (c.selection == std::string("columns B and C")) {
      selection->Columns()->MarkColumn(grid->GetColumns()->Items(1), false);
      selection->Columns()->MarkColumn(grid->GetColumns()->Items(2), true);
    }
    if (c.selection == std::string("column C")) selection->Columns()->MarkColumn(grid->GetColumns()->Items(2), false);
    Application->ProcessMessages();
    const TRect title = CellRect(0, 0);  // A's title
    clock->now += 1000;
    ClickAt(grid, title.right, title.top + 4);
    ClickAt(grid, title.right, title.top + 4);
    for (Integer i = 0; i < 3; ++i)
      EXPECT_EQ(grid->GetColumns()->Items(i)->GetWidth() != 100, c.fitted[static_cast<size_t>(i)])
          << c.selection << ", column " << i;
  }
}

// Esc while a column border is dragged gives the sizing up: the release changes nothing.
TEST_F(DBGridSizingTest, EscapeCancelsAColumnSizing) {
  grid->SetFocus();
  Application->ProcessMessages();
  const TRect title = CellRect(0, 0);
  Press(grid, title.right, title.top + 4);
  MoveTo(title.right + 30, title.top + 4);
  ASSERT_EQ(grid->GetGridState(), grsColSizing);
  Key(VK_ESCAPE);
  Release(grid, title.right + 30, title.top + 4);
  EXPECT_EQ(grid->GetGridState(), grsNormal);
  EXPECT_EQ(grid->GetColumns()->Items(0)->GetWidth(), 100);
}

// A title's own width: the image it shows instead of its caption, or under multi-titles the
// caption of its own level only.
TEST_F(DBGridSizingTest, OptimalWidthOfATitle) {
  TColumnEh* a = grid->GetColumns()->Items(0);  // its data is one narrow "x"
  TCustomImageList images(16, 16);
  std::unique_ptr<TBitmap> picture = std::make_unique<TBitmap>();
  picture->SetSize(16, 16);
  images.Add(picture.get(), nullptr);
  a->GetTitle()->SetCaption("A caption far wider than an image");
  grid->SetTitleImages(&images);
  a->GetTitle()->SetImageIndex(0);
  a->OptimizeWidth();
  EXPECT_EQ(a->GetWidth(), 4 + 16) << "the image, not the caption";
  a->GetTitle()->SetImageIndex(-1);
  grid->SetTitleImages(nullptr);

  a->GetTitle()->SetCaption("Address and more|Street");
  grid->SetUseMultiTitle(true);
  a->SetWidth(100);
  Application->ProcessMessages();
  a->OptimizeWidth();
  EXPECT_EQ(a->GetWidth(), FontTextWidth(a->GetTitle()->GetFont(), "Street") + 4) << "the leaf's caption";
}

// The grid follows its title images: an image added to the list shows in the title without
// further ado, and a freed list leaves the grid.
TEST_F(DBGridSizingTest, TitleImagesFollowTheirList) {
  auto images = std::make_unique<TCustomImageList>(16, 16);
  grid->SetTitleImages(images.get());
  grid->GetColumns()->Items(0)->GetTitle()->SetImageIndex(0);
  Application->ProcessMessages();
  const TRect title = CellRect(0, 0);
  const auto redInTitle = [&] {
    for (Integer x = title.left; x < title.right; ++x)
      for (Integer y = title.top; y < title.bottom; ++y)
        if (PixelOf(grid, x, y) == RGB(255, 0, 0)) return true;
    return false;
  };
  ASSERT_FALSE(redInTitle());
  TBitmap red;
  red.SetSize(16, 16);
  red.GetCanvas()->GetBrush()->SetColor(clRed);
  red.GetCanvas()->FillRect(TRect{0, 0, 16, 16});
  images->Add(&red, nullptr);
  Application->ProcessMessages();
  EXPECT_TRUE(redInTitle()) << "the change repainted the titles";
  images.reset();
  EXPECT_EQ(grid->GetTitleImages(), nullptr);
  grid->Invalidate();
  Application->ProcessMessages();
}

// A footer is measured with the text and font its parameter event gives it.
TEST_F(DBGridSizingTest, OptimalWidthTakesTheFootersPaintedText) {
  TColumnEh* a = grid->GetColumns()->Items(0);
  grid->SetFooterRowCount(1);
  a->GetFooter()->SetValueType(fvtStaticText);
  a->GetFooter()->SetValue("s");
  grid->OnGetFooterParams = [](TObject*, Integer, Integer, TColumnEh*, TFont*, TColor&, TAlignment&, TGridDrawState,
                               AnsiString& text) { text = "a footer text wider than all"; };
  a->OptimizeWidth();
  EXPECT_EQ(a->GetWidth(), FontTextWidth(a->GetFooter()->GetFont(), "a footer text wider than all") + 5);
}

// A numbered data set is measured up to its record count, even when it would go on past it.
class CountedRows : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  Integer GetRecordCount() const override { return 2; }
};

TEST_F(DBGridSizingTest, OptimalWidthReadsNoRecordsBeyondTheCount) {
  CountedRows rows(nullptr);
  rows.FieldDefs()->Add("A", ftString, 40);
  rows.Open();
  for (const char* text : {"a", "bb", "a text far longer than the others", "c"}) rows.AppendRecord({Variant(text)});
  source->SetDataSet(&rows);
  grid->GetColumns()->Clear();
  TColumnEh* a = grid->GetColumns()->Add();
  a->SetFieldName("A");
  a->GetTitle()->SetCaption("T");
  a->OptimizeWidth();
  EXPECT_EQ(a->GetWidth(), std::max(FontTextWidth(a->GetFont(), "bb"), FontTextWidth(a->GetTitle()->GetFont(), "T")) + 4);
  source->SetDataSet(data.get());
}

TEST_F(DBGridSizingTest, GeneratedColumnsFitToo) {
  grid->GetColumns()->Clear();
  grid->RequestLayout();
  ASSERT_EQ(grid->GetColumns()->Count(), 3);
  ASSERT_FALSE(grid->GetColumns()->IsPersistent());
  FitTo(150);
  Integer total = 0;
  for (Integer w : Widths()) total += w;
  EXPECT_EQ(total, 150) << "the generated columns share the client width";
}

}  // namespace

// Live sizing under auto-fit stops short of the right end: the sized column's own line and
// every column right of it keep a pixel and a line of room.
TEST_F(DBGridSizingTest, LiveSizingUnderAutoFitStopsBeforeTheRightEnd) {
  struct Case {
    Integer x;
    bool applied;
  };
  for (const Case& c : {Case{293, true}, Case{294, false}, Case{295, false}}) {
    SCOPED_TRACE(c.x);
    grid->SetAutoFitColWidths(false);
    for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(100);
    grid->SetOptionsEh(grid->GetOptionsEh() | dghTraceColSizing);
    FitTo(300);
    Application->ProcessMessages();
    ASSERT_EQ(Widths(), (std::vector<Integer>{100, 100, 100}));
    clock->now += 1000;
    const TRect title = CellRect(0, 0);
    const Integer y = (title.top + title.bottom) / 2;
    Press(grid, title.right, y);
    MoveTo(c.x, y);
    Release(grid, c.x, y);
    EXPECT_EQ(Widths() != (std::vector<Integer>{100, 100, 100}), c.applied) << ::testing::PrintToString(Widths());
  }
}

// A title border dragged under auto-fit lands under the mouse, live or at the release: the
// room comes from the columns on the right, the next first, each keeping its least width.
TEST_F(DBGridSizingTest, SizedColumnUnderAutoFitFollowsTheMouse) {
  struct Case {
    bool live;
    Integer bMinWidth, bMaxWidth;
    std::vector<Integer> xs;
    std::vector<Integer> widths;
  };
  for (const Case& c : {Case{true, 0, 0, {240}, {240, 1, 59}}, Case{false, 0, 0, {240}, {240, 1, 59}},
                        Case{true, 0, 0, {240, 250}, {250, 1, 49}}, Case{false, 0, 0, {240, 250}, {250, 1, 49}},
                        Case{true, 0, 0, {293}, {293, 1, 6}}, Case{false, 0, 0, {299}, {298, 1, 1}},
                        Case{true, 20, 0, {240}, {240, 20, 40}}, Case{true, 0, 0, {150, 60}, {60, 140, 100}},
                        Case{false, 0, 120, {60}, {60, 120, 120}}}) {
    SCOPED_TRACE(::testing::PrintToString(c.xs) + (c.live ? " live" : " at the release"));
    grid->SetAutoFitColWidths(false);
    for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(100);
    grid->GetColumns()->Items(1)->SetMinWidth(c.bMinWidth);
    grid->GetColumns()->Items(1)->SetMaxWidth(c.bMaxWidth);
    grid->SetOptionsEh(c.live ? grid->GetOptionsEh() | dghTraceColSizing : grid->GetOptionsEh() & ~dghTraceColSizing);
    FitTo(300);
    Application->ProcessMessages();
    ASSERT_EQ(Widths(), (std::vector<Integer>{100, 100, 100}));
    for (Integer x : c.xs) {
      clock->now += 1000;
      const TRect title = CellRect(0, 0);
      const Integer y = (title.top + title.bottom) / 2;
      Press(grid, title.right, y);
      MoveTo(x, y);
      Release(grid, x, y);
      Application->ProcessMessages();
    }
    EXPECT_EQ(Widths(), c.widths);
  }
}

// Fitting a column left of the cell editor moves the editor with its cell: the widths are
// set under the layout lock, where the column changes themselves leave the editor alone.
TEST_F(DBGridSizingTest, OptimalWidthMovesTheCellEditorWithItsCell) {
  grid->SetOptions(grid->GetOptions() | dgAlwaysShowEditor | dgEditing);
  grid->SetFocus();
  Application->ProcessMessages();
  grid->SetCurrentColumnIndex(1);
  grid->SetEditorMode(true);
  Application->ProcessMessages();
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(editor->GetLeft(), CellRect(1, 1).left);
  grid->OptimizeColumnAt(grid->GetColumns()->Items(0));
  Application->ProcessMessages();
  ASSERT_LT(grid->GetColumns()->Items(0)->GetWidth(), 100);
  EXPECT_EQ(editor->GetLeft(), CellRect(1, 1).left);
}

// A grid read from a layout with auto-fit on shares the room by the widths it was stored
// with, and gives them back when auto-fit is switched off.
TEST_F(DBGridSizingTest, LoadedAutoFitSharesByTheStoredWidths) {
  grid->IncludeState(csLoading);
  grid->SetAutoFitColWidths(true);
  const Integer stored[] = {25, 50, 75};
  for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(stored[i]);
  grid->SetClientWidth(300);
  grid->Loaded();
  Application->ProcessMessages();
  EXPECT_EQ(Widths(), (std::vector<Integer>{50, 100, 150}));
  grid->SetAutoFitColWidths(false);
  EXPECT_EQ(Widths(), (std::vector<Integer>{25, 50, 75}));
}

// The always-shown cell editor keeps covering its cell when the column is resized, by the
// mouse on the title's edge or from code.
TEST_F(DBGridSizingTest, TheShownEditorFollowsAResizedColumn) {
  grid->SetOptions(grid->GetOptions() | dgEditing | dgAlwaysShowEditor | dgColLines);
  grid->SetFocus();
  Application->ProcessMessages();
  TInplaceEdit* editor = grid->GetInplaceEditor();
  ASSERT_NE(editor, nullptr);
  const Integer col = grid->GetCol();
  auto editorRight = [&] { return editor->GetBoundsRect().right; };
  const Integer right0 = editorRight();
  const TRect title = CellRect(col, 0);
  Press(grid, title.right - 1, title.top + 5);
  InputMouseMove(At(grid, title.right + 29, title.top + 5));
  Release(grid, title.right + 29, title.top + 5);
  Application->ProcessMessages();
  ASSERT_EQ(CellRect(col, 1).right, title.right + 30) << "the mouse widened the column";
  EXPECT_EQ(editorRight(), right0 + 30) << "dragged";
  grid->SetColWidth(col, grid->GetColWidth(col) - 50);
  Application->ProcessMessages();
  EXPECT_EQ(editorRight(), right0 - 20) << "from code";
}
