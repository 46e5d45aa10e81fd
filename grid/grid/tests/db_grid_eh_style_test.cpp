// The grid style's colours read back as pixels, its colour arithmetic, the action centre's
// hooks and attachment, and the grid unit's small utilities.
#include "grid/grid/db_grid_eh_style.h"

#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/menus.h"
#include "grid/grid/db_grid_eh_indicator_title.h"

namespace {

COLORREF Rgb(TColor color) { return ColorToRGB(color); }

TEST(GridColourArithmetic, LightensAndBlendsPerChannel) {
  struct Case {
    TColor result;
    COLORREF expected;
  };
  const Case cases[] = {
      {MixAndBrighten(clWhite, clWhite, false), RGB(237, 237, 237)},
      {MixAndBrighten(clBlack, clBlack, false), RGB(135, 135, 135)},
      // m = 127.5, d = 186, ungray 186 + 16 = 202.
      {MixAndBrighten(clBlack, clWhite, true), RGB(202, 202, 202)},
      {MixColors(clBlack, clWhite, kMixTwoThirds), RGB(170, 170, 170)},
      {MixColors(clWhite, clBlack, kMixOneThird), RGB(170, 170, 170)},
      {MixColors(clWhite, clBlack, 400), RGB(0, 0, 0)},
  };
  for (const Case& c : cases) EXPECT_EQ(Rgb(c.result), c.expected);
}

TEST(GridUnitUtilities, IntegersAndRects) {
  EXPECT_EQ(IntMax(-3, 2), 2);
  EXPECT_EQ(IntMin(-3, 2), -3);
  EXPECT_EQ(IfThenInt(false, 5, 7), 7);
  TRect r{10, 20, 40, 30};
  TransposeRectSize(r);
  EXPECT_EQ(r, (TRect{10, 20, 20, 50}));
}

class GridStyleTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftInteger, 0}}, {"B", {ftInteger, 0}}, {"C", {ftInteger, 0}}}, 300, 200);
    for (int i = 1; i <= 5; ++i) data->AppendRecord({Variant(i), Variant(i), Variant(i)});
    data->First();
    grid->SetDataSource(source.get());
    other = new TEdit(form.get());
    other->SetParent(form.get());
    other->SetBounds(0, 210, 80, 20);
    grid->SetFocus();
    Application->ProcessMessages();
  }
  void TearDown() override {
    ScreenColorCount = -1;
    CurrentGridStyle()->SetLightenSelection(true);
    DataGridFixture::TearDown();
  }
  // A background pixel of data column dataCol in grid row row, away from its text.
  COLORREF Cell(Integer dataCol, Integer row) {
    grid->Invalidate();
    Application->ProcessMessages();
    TRect r;
    grid->GetCellRect(dataCol + grid->IndicatorOffset(), row, r);
    return PixelOf(grid, r.left + 1, r.top + 1);
  }
  TEdit* other = nullptr;  // owned by the form
};

TEST_F(GridStyleTest, SelectedCellsTakeTheStyleColours) {
  ASSERT_EQ(grid->GetStyle(), CurrentGridStyle());
  grid->Selection()->Columns()->MarkColumn(grid->GetColumns()->Items(2), false);
  const COLORREF lit = Rgb(MixAndBrighten(clWindow, clHighlight, true));
  EXPECT_EQ(Cell(2, 3), lit) << "a selected cell away from the current one is lightened";
  EXPECT_EQ(Cell(1, 3), Rgb(clWindow));
  grid->SetCurrentColumnIndex(2);
  EXPECT_EQ(Cell(2, 1), Rgb(clHighlight)) << "the current cell keeps the plain highlight";
  CurrentGridStyle()->SetLightenSelection(false);
  EXPECT_EQ(Cell(2, 3), Rgb(clWindow)) << "without lightening a focused selection keeps its background";
  CurrentGridStyle()->SetLightenSelection(true);
  other->SetFocus();
  Application->ProcessMessages();
  EXPECT_EQ(Cell(2, 3), Rgb(MixAndBrighten(clWindow, clBtnShadow, false))) << "without focus";
  ScreenColorCount = 256;
  EXPECT_EQ(Cell(2, 3), Rgb(clBtnFace)) << "few colours: the plain system colour";
}

// The style listens for colour changes only while grids are attached; attaching one again
// catches up with a change made while none was.
TEST_F(GridStyleTest, AttachingAGridReadsTheScreenColoursAgain) {
  TDBGridEhStyle style;
  ScreenColorCount = 256;  // a count from before the display changed
  style.AddGrid(grid);
  EXPECT_EQ(ScreenColorCount, -1);
  style.RemoveGrid(grid);
}

TEST_F(GridStyleTest, WaitCursorNests) {
  Screen->SetCursor(crDefault);
  PopGridWaitCursor();
  EXPECT_EQ(Screen->GetCursor(), crDefault) << "a pop without a push leaves the cursor alone";
  PushGridWaitCursor();
  PushGridWaitCursor();
  EXPECT_EQ(Screen->GetCursor(), crHourGlass);
  PopGridWaitCursor();
  EXPECT_EQ(Screen->GetCursor(), crHourGlass);
  PopGridWaitCursor();
  EXPECT_EQ(Screen->GetCursor(), crDefault);
}

TEST_F(GridStyleTest, FocusFrameOnlyWhileTheStyleShowsIt) {
  TRect r;
  grid->GetCellRect(grid->IndicatorOffset(), 1, r);
  auto framePixel = [&] {
    grid->Invalidate();
    Application->ProcessMessages();
    return PixelOf(grid, r.left, r.top);
  };
  const COLORREF framed = framePixel();
  CurrentGridStyle()->SetShowFocusFrame(false);
  const COLORREF plain = framePixel();
  CurrentGridStyle()->SetShowFocusFrame(true);
  EXPECT_EQ(plain, Rgb(clHighlight));
  EXPECT_NE(framed, plain) << "the dotted frame crosses the corner";
}

TEST_F(GridStyleTest, SelectedCellsOfOtherAreas) {
  TDBGridEhStyle* style = CurrentGridStyle();
  TFont font;
  TColor background = clWindow;
  EXPECT_FALSE(style->GetSelectedCellColors(grid, 0, &font, background, false, 0, 0, 0, 0));
  EXPECT_EQ(background, clWindow);
  EXPECT_TRUE(style->GetSelectedCellColors(grid, 0, &font, background, true, 0x0100, 0, 0, 0));
  EXPECT_EQ(Rgb(background), RGB(64, 64, 64));
  EXPECT_EQ(font.GetColor(), clWhite);
  background = clWindow;
  style->GetSelectedCellColors(grid, 0, &font, background, true, 0x0301, 0, 1, 0);
  EXPECT_EQ(Rgb(background), Rgb(MixAndBrighten(clWindow, clHighlight, true)));
}

TEST_F(GridStyleTest, CentreHooksAndDetaching) {
  TDBGridEhCenter* centre = CurrentGridCenter();
  ASSERT_TRUE(centre->HasGrid(grid));
  Integer filters = 0;
  centre->OnApplyFilterHook = [&](TCustomDBGridEh* g) { filters += g == grid ? 1 : 100; };
  grid->ApplyColumnFilters();
  grid->OnApplyFilter = [&](TObject*) { filters += 10; };
  grid->ApplyColumnFilters();
  EXPECT_EQ(filters, 11) << "the grid's own event takes precedence over the centre";
  centre->OnApplyFilterHook = nullptr;
  EXPECT_FALSE(centre->LocateText(grid, "A", "3", 0, 0, 0, 0)) << "no features: the grid's search, up from the first record";
  centre->OnLocateTextHook = [](TCustomDBGridEh*, const AnsiString&, const AnsiString& text, Integer, Integer,
                                Integer, Integer) { return text == "3"; };
  EXPECT_TRUE(centre->LocateText(grid, "A", "3", 0, 0, 0, 0));
  centre->OnLocateTextHook = nullptr;

  // Freeing the global objects lets go of every grid and clears the globals.
  delete CurrentGridStyle();
  EXPECT_EQ(grid->GetStyle(), nullptr);
  delete CurrentGridCenter();
  EXPECT_EQ(grid->GetCenter(), nullptr);
  grid->Invalidate();
  Application->ProcessMessages();  // paints without a style
  EXPECT_NE(CurrentGridStyle(), nullptr) << "a fresh global on next use";
}

// An unfocused selection lightens the hot cell toward the highlight lightened from the
// selection's own colour, as the current cell does from its own.
TEST_F(GridStyleTest, AnUnfocusedHotSelectedCellBlendsFromItsOwnColour) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghHotTrack);
  grid->Selection()->Columns()->MarkColumn(grid->GetColumns()->Items(2), false);
  other->SetFocus();
  Application->ProcessMessages();
  const Integer col = 2 + grid->IndicatorOffset();
  TRect r;
  grid->GetCellRect(col, 3, r);
  MoveTo(r.left + 3, r.top + 3);
  ASSERT_EQ(grid->GetHotCell().X, col);
  TFont font;
  TColor background = clWindow;
  EXPECT_TRUE(CurrentGridStyle()->GetDataCellColors(grid, col, &font, background, true, 0, 0, 2, 2, 3));
  const TColor selected = MixAndBrighten(clWindow, clBtnShadow, false);
  EXPECT_EQ(Rgb(background), Rgb(MixColors(selected, MixAndBrighten(selected, clHighlight, true), kMixTwoThirds)));
}

// The indicator title menu and its shared items belong to the screen object; the columns'
// entries and the copies of a drop-down menu's items belong to the menu.
TEST_F(GridStyleTest, TheIndicatorTitleMenuBelongsToTheScreen) {
  TPopupMenu own(form.get());
  auto* item = new TMenuItem(&own);
  item->SetCaption("Mine");
  own.GetItems()->Add(item);
  grid->GetIndicatorTitle()->DropdownMenu = &own;
  TPopupMenu* menu = nullptr;
  CurrentGridCenter()->BuildIndicatorTitleMenu(grid, menu);
  grid->GetIndicatorTitle()->DropdownMenu = nullptr;
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetName(), "DBGridEhIndicatorTitlePopupMenu");
  EXPECT_EQ(menu->GetOwner(), Screen);
  TMenuItem* items = menu->GetItems();
  ASSERT_EQ(items->Count(), 8);  // columns, five actions, separator, the copy
  for (Integer i = 0; i < 6; ++i) EXPECT_EQ(items->Items(i)->GetOwner(), Screen) << i;
  EXPECT_EQ(items->Items(0)->Items(0)->GetOwner(), menu) << "a column's entry";
  EXPECT_EQ(items->Items(6)->GetOwner(), menu) << "the separator";
  EXPECT_EQ(items->Items(7)->GetOwner(), menu) << "the copy";
  CurrentGridCenter()->BuildIndicatorTitleMenu(grid, menu);
  EXPECT_EQ(menu->GetItems()->Count(), 6) << "the copies go, the shared items stay";
}

}  // namespace
