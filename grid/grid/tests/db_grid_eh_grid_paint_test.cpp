// How the data grid paints its cells, read back as pixels on the fake backend: raised and
// flat cells, the colours of selected fixed cells, faded edit buttons, the required-field
// marker and the search highlight; the shared images, cursors and shortcuts; the indicator
// title as a button and its menu.
#include <algorithm>
#include <cmath>
#include <string>

#include "grid/editors/button_faces.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_style.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/grid_resources_eh.h"
#include "grid/grid/grid_text_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/layout_resources.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/themes.h"

namespace {

TEST(GridSharedResources, NamedBitmapsListsAndSettings) {
  struct Case {
    const char* name;
    Integer width, height;
  };
  const Case cases[] = {{"DBGARROWEH", 6, 11},   {"DBEDITEH", 6, 11},  {"DBINSERTEH", 6, 11},
                        {"DBMULTIDOTEH", 6, 11}, {"DBMULTIARROWEH", 6, 11}, {"DBGARROWEHW", 6, 11},
                        {"DBSMDOWNEH", 10, 9},   {"DBSMUPEH", 10, 9},  {"DROPDOWNEH", 10, 9}};
  for (const Case& c : cases) {
    std::unique_ptr<TBitmap> bitmap = LoadGridBitmap(c.name);
    EXPECT_EQ(bitmap->GetWidth(), c.width) << c.name;
    EXPECT_EQ(bitmap->GetHeight(), c.height) << c.name;
  }
  EXPECT_THROW(LoadGridBitmap("DBNOSUCHEH"), EResNotFound);
  EXPECT_EQ(IndicatorImages()->GetCount(), 7);
  EXPECT_EQ(IndicatorImages()->GetWidth(), 6);
  EXPECT_EQ(TitleGlyphImages()->GetCount(), 3);
  EXPECT_EQ(TitleGlyphImages()->GetHeight(), 9);
  EXPECT_EQ(SortMarkerFont()->GetName(), "Arial");
  EXPECT_EQ(SortMarkerFont()->GetHeight(), -8) << "one pixel less than the 9-pixel marker";
  EXPECT_EQ(IncSearchShortCut, ShortCut('F', ssCtrl));
  EXPECT_EQ(FindDialogShortCut, ShortCut('F', ssCtrl));
  EXPECT_EQ(IncSearchNextShortCut, ShortCut(VK_RETURN, ssCtrl));
  EXPECT_EQ(IncSearchPriorShortCut, ShortCut(VK_RETURN, ssCtrl | ssShift));
  EXPECT_EQ(CopyPriorValueShortCut, ShortCut(222, ssCtrl));
  EXPECT_EQ(IncSearchTimeOut, 1500);
  EXPECT_NE(ColumnSelectCursor(), nullptr);
  EXPECT_NE(RowSelectCursor(), RowSelectCursorMirrored());
  EXPECT_EQ(RowSelectCursor(), LoadGridCursor("RIGHTCUREH")) << "one handle per cursor";
  EXPECT_EQ(LoadGridCursor("NOCUREH"), nullptr);
  // The pictures point where they click: the hot spot is the arrow's black tip.
  struct CursorCase {
    const char* name;
    TPoint hotSpot;
  };
  for (const CursorCase& c : {CursorCase{"DOWNCUREH", {4, 9}}, CursorCase{"RIGHTCUREH", {10, 5}},
                              CursorCase{"LEFTCUREH", {1, 5}}}) {
    TPoint hot{-1, -1};
    std::unique_ptr<TBitmap> picture = GridCursorImage(c.name, hot);
    ASSERT_NE(picture, nullptr) << c.name;
    EXPECT_EQ(hot, c.hotSpot) << c.name;
    EXPECT_EQ(ColorToRGB(picture->GetCanvas()->GetPixel(hot.x, hot.y)), ColorToRGB(clBlack)) << c.name;
    EXPECT_EQ(ColorToRGB(picture->GetCanvas()->GetPixel(31, 31)), RGB(255, 0, 255)) << "transparent elsewhere";
  }
}

TEST(GridSharedResources, SearchArrowIsDrawnInTheSearchColour) {
  TBitmap surface;
  surface.SetSize(6, 11);
  surface.GetCanvas()->GetBrush()->SetColor(clWhite);
  surface.GetCanvas()->FillRect(TRect{0, 0, 6, 11});
  IndicatorImages()->Draw(surface.GetCanvas(), 0, 0, 6, true);
  EXPECT_EQ(ColorToRGB(surface.GetCanvas()->GetPixel(0, 5)), ColorToRGB(clYellow)) << "the arrow";
  EXPECT_EQ(ColorToRGB(surface.GetCanvas()->GetPixel(5, 0)), ColorToRGB(clWhite)) << "teal is transparent";
}

TEST(GridSharedResources, StartUpRunsOnceAndShutDownLetsGo) {
  InitializeGridUnit();
  TCustomImageList* images = IndicatorImages();
  InitializeGridUnit();
  EXPECT_EQ(IndicatorImages(), images) << "a second start-up does nothing";
  FinalizeGridUnit();
  FinalizeGridUnit();
  EXPECT_EQ(IndicatorImages()->GetCount(), 7) << "the next use starts the unit again";
}

// The sort-index font belongs to the unit like the rest: a shut-down frees it and the next
// start-up makes it afresh.
TEST(GridSharedResources, SortMarkerFontComesAndGoesWithTheUnit) {
  InitializeGridUnit();
  SortMarkerFont()->SetHeight(-20);
  SortMarkerFont()->SetName("Tahoma");
  FinalizeGridUnit();
  InitializeGridUnit();
  EXPECT_EQ(SortMarkerFont()->GetName(), "Arial");
  EXPECT_EQ(SortMarkerFont()->GetHeight(), -8);
}

class GridPaintTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}}, 300, 200);
    for (int i = 1; i <= 5; ++i) data->AppendRecord({Variant("r" + std::to_string(i)), Variant(i)});
    data->First();
    grid->SetDataSource(source.get());
    grid->SetFocus();
    Application->ProcessMessages();
  }
  TRect Cell(Integer col, Integer row) {
    TRect r;
    grid->GetCellRect(col, row, r);
    return r;
  }
  COLORREF At(Integer x, Integer y) {
    grid->Invalidate();
    Application->ProcessMessages();
    return PixelOf(grid, x, y);
  }
  // The box around every pixel of colour c inside area (empty when there is none).
  TRect InkIn(const TRect& area, COLORREF c) {
    TRect box{area.right, area.bottom, area.left, area.top};
    for (Integer x = area.left; x < area.right; ++x)
      for (Integer y = area.top; y < area.bottom; ++y)
        if (PixelOf(grid, x, y) == c) box = TRect{std::min(box.left, x), std::min(box.top, y),
                                                  std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    return box.right > box.left ? box : TRect{};
  }
  // The part of row's indicator cell that record numbers are written in, less its frame.
  TRect NumberArea(Integer row) {
    const TRect cell = Cell(0, row);
    return TRect{cell.left + 1, cell.top + 1, cell.right - 9, cell.bottom - 1};
  }
};

// The unit's shut-down frees the global style and action centre: a grid still alive is
// detached from both, and the next use makes new ones.
TEST_F(GridPaintTest, ShutDownFreesTheStyleAndTheCentre) {
  ASSERT_EQ(grid->GetStyle(), CurrentGridStyle());
  ASSERT_EQ(grid->GetCenter(), CurrentGridCenter());
  FinalizeGridUnit();
  EXPECT_EQ(grid->GetStyle(), nullptr);
  EXPECT_EQ(grid->GetCenter(), nullptr);
  EXPECT_NE(CurrentGridStyle(), nullptr) << "made again on the next use";
  grid->Invalidate();
  Application->ProcessMessages();  // a detached grid still paints, with its own colours
}

// A grid left without the shared style (after the unit's shut-down) colours selected records
// by its own rules: highlighted while it has the focus, in their own colours once the focus
// has gone elsewhere, unless the selection is always shown.
TEST_F(GridPaintTest, ADetachedGridShowsSelectedRecordsOnlyWhileFocusedOrAlwaysShown) {
  auto* edit = new TEdit(form.get());
  edit->SetParent(form.get());
  edit->SetBounds(0, 220, 100, 21);
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  data->MoveBy(2);
  grid->SelectedRows()->SelectCurrentRow(true);
  data->First();
  FinalizeGridUnit();
  ASSERT_EQ(grid->GetStyle(), nullptr);
  struct Case {
    bool focused;
    bool alwaysShow;
    TColor expected;
  } cases[] = {
      {true, false, clHighlight},
      {false, false, clWindow},
      {false, true, clBtnFace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.focused ? "focused" : "unfocused") + (c.alwaysShow ? ", always shown" : ""));
    grid->SetOptions(c.alwaysShow ? grid->GetOptions() | dgAlwaysShowSelection
                                  : grid->GetOptions() & ~dgAlwaysShowSelection);
    if (c.focused)
      grid->SetFocus();
    else
      edit->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(grid->Focused(), c.focused);
    const TRect qty = Cell(2, 3);  // record 3, not in the current row
    EXPECT_EQ(At(qty.right - 3, qty.bottom - 3), ColorToRGB(c.expected));
  }
}

// The lines beside the fixed cells follow their look, and the footer's lines are the fixed
// cells' when the footer stands apart from the data, the data's otherwise.
TEST_F(GridPaintTest, LineColoursFollowTheLookOfTheFixedCellsAndTheFooter) {
  struct Case {
    const char* what;
    bool themes;
    bool flat;
    bool fixed3D;
    TColor title;
  } cases[] = {
      {"raised, no themes", false, false, true, clBlack},
      {"flat cells under themes", true, false, false, cl3DDkShadow},
      {"flat grid", true, true, true, clGray},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetThemesEnabled(c.themes);
    grid->SetFlat(c.flat);
    grid->SetOptionsEh(c.fixed3D ? grid->GetOptionsEh() | dghFixed3D : grid->GetOptionsEh() & ~dghFixed3D);
    Application->ProcessMessages();
    const TRect title = Cell(1, 0);
    EXPECT_EQ(At(title.right, (title.top + title.bottom) / 2), ColorToRGB(c.title));
  }
  SetThemesEnabled(false);
  grid->SetFlat(false);
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghFixed3D);
  grid->SetFooterRowCount(1);
  Application->ProcessMessages();
  const TRect footer = Cell(1, grid->GetRowCount());
  const Integer y = (footer.top + footer.bottom) / 2;
  EXPECT_EQ(At(footer.right, y), ColorToRGB(clSilver)) << "a footer in the window's colour: the data's lines";
  grid->SetFooterColor(clYellow);
  Application->ProcessMessages();
  EXPECT_EQ(At(footer.right, y), ColorToRGB(clBlack)) << "a footer of its own colour: the fixed cells' lines";
  SetThemesEnabled(true);
}

// An empty data set shows one row, drawn from its empty record as any other row is.
TEST_F(GridPaintTest, AnEmptyDataSetStillPaintsItsFirstRow) {
  TMemoryDataSet empty(nullptr);
  empty.FieldDefs()->Add("Name", ftString, 20);
  empty.FieldDefs()->Add("Qty", ftInteger, 0);
  empty.Open();
  TDataSource emptySource(nullptr);
  emptySource.SetDataSet(&empty);
  std::vector<AnsiString> asked;
  grid->OnGetCellParams = [&](TObject*, TColumnEh* column, TFont*, TColor& background, TGridDrawState) {
    asked.push_back(column->GetFieldName());
    background = clRed;
  };
  grid->SetDataSource(&emptySource);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetRowCount(), 2) << "the title and the empty record's row";
  asked.clear();
  const TRect qty = Cell(2, 1);  // not the current cell, which shows the selection colours
  EXPECT_EQ(At(qty.right - 3, qty.bottom - 3), ColorToRGB(clRed));
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Name"), asked.end());
  EXPECT_NE(std::find(asked.begin(), asked.end(), "Qty"), asked.end());
  grid->SetDataSource(nullptr);
}

// Whether a cell's text wraps depends on the cell's height in the column's own font: a
// column in a small font wraps within a row that holds one line of the grid's large font.
TEST_F(GridPaintTest, ASmallFontColumnWrapsWithinOneLargeLine) {
  SetThemesEnabled(false);
  grid->GetFont()->SetHeight(-30);
  data->SetRecNo(2);
  data->Edit();
  data->FieldByName("Name")->SetAsString("WWWW WWWW WWWW WWWW");
  data->Post();
  data->First();
  TColumnEh* column = grid->GetColumns()->Add();
  column->SetFieldName("Name");
  column->SetWidth(60);
  column->SetWordWrap(true);
  column->GetFont()->SetHeight(-10);
  Application->ProcessMessages();
  ASSERT_FALSE(grid->IsMultiLineRows()) << "one line of the grid's font per row";
  const TRect cell = Cell(1, 2);  // not the current row
  grid->Invalidate();
  Application->ProcessMessages();
  const TRect lower{cell.left, cell.top + (cell.bottom - cell.top) / 2, cell.right, cell.bottom};
  EXPECT_GT(InkIn(lower, ColorToRGB(clWindowText)).right, lower.left) << "the text goes on below its first line";
}

// Without default drawing a data cell is filled with its background and the events draw
// the rest: nothing of an earlier paint stays behind in it.
TEST_F(GridPaintTest, WithoutDefaultDrawingDataCellsShowOnlyTheirBackground) {
  SetThemesEnabled(false);
  grid->SetColor(clRed);
  const TRect qty3 = Cell(2, 3);  // not the current cell
  ASSERT_EQ(At(qty3.left + 3, qty3.top + 3), ColorToRGB(clRed));
  grid->SetDefaultDrawing(false);
  grid->SetColor(clLime);
  int drawn = 0;
  grid->OnDrawColumnCell = [&](TObject*, const TRect&, Integer, TColumnEh*, TGridDrawState) { ++drawn; };
  EXPECT_EQ(At(qty3.left + 3, qty3.top + 3), ColorToRGB(clLime));
  EXPECT_EQ(InkIn(qty3, ColorToRGB(clWindowText)), TRect{}) << "no text of its own";
  EXPECT_GT(drawn, 0);
}

// With hot tracking and row highlighting the whole hot row is lit: moving the mouse to
// another row repaints the old row's other cells plain and lights the new row's.
TEST_F(GridPaintTest, TheHotRowIsLitInAllItsCells) {
  ASSERT_TRUE(ThemesActive());
  grid->SetColor(clSilver);  // the highlight lightens the top of each cell toward white
  grid->SetOptionsEh(grid->GetOptionsEh() | dghHotTrack | dghRowHighlight);
  const TRect name3 = Cell(1, 3);
  const COLORREF plain = At(name3.right - 3, name3.top + 1);
  const TRect qty3 = Cell(2, 3);
  MoveTo(qty3.left + 5, qty3.top + 5);
  ASSERT_EQ(grid->GetHotCell(), (TGridCoord{2, 3}));
  EXPECT_NE(PixelOf(grid, name3.right - 3, name3.top + 1), plain) << "the row's other cell is lit";
  const TRect qty4 = Cell(2, 4);
  MoveTo(qty4.left + 5, qty4.top + 5);
  EXPECT_EQ(PixelOf(grid, name3.right - 3, name3.top + 1), plain) << "and plain again when the row is left";
  EXPECT_NE(PixelOf(grid, name3.right - 3, Cell(1, 4).top + 1), plain);
}

TEST_F(GridPaintTest, RaisedCellsByOption) {
  struct Case {
    TDBGridEhOptions optionsEh;
    bool filterRow;
    Integer col, row;
    bool raised;
    const char* what;
  };
  const Case cases[] = {
      {dghFixed3D, false, 1, 0, true, "a title with dghFixed3D"},
      {0, false, 1, 0, false, "a title without it"},
      {dghFixed3D, false, 0, 2, true, "an indicator cell of a data row"},
      {dghFixed3D, true, 1, 1, false, "a shown filter cell never"},
      {dghData3D, false, 1, 2, true, "a data cell with dghData3D"},
      {dghFixed3D, false, 1, 2, false, "a data cell without it"},
      {dghFrozen3D, false, 1, 2, true, "a data cell of a frozen column"},
      {dghFrozen3D, false, 2, 2, false, "a data cell right of the frozen block"},
  };
  grid->SetFrozenColsEh(1);
  for (const Case& c : cases) {
    grid->SetOptionsEh((grid->GetOptionsEh() & ~(dghFixed3D | dghData3D | dghFrozen3D)) | c.optionsEh);
    grid->SetFilterRowVisible(c.filterRow);
    Application->ProcessMessages();
    const TGridDrawState state = c.col == 0 || c.row < grid->TopDataRow() ? gdFixed : 0;
    EXPECT_EQ(grid->IsCell3D(c.col, c.row, state, Cell(c.col, c.row)), c.raised) << c.what;
  }
}

// In the filter row only filterable columns take the filter background; a column whose
// filter is hidden keeps its title's colour, themes or not.
TEST_F(GridPaintTest, FilterRowCellsOfUnfilterableColumnsKeepTheTitleFace) {
  grid->SetFilterRowVisible(true);
  grid->GetColumns()->Items(1)->GetSTFilter()->SetVisible(false);
  const TRect filterable = Cell(1, 1);
  const TRect other = Cell(2, 1);
  const TRect title = Cell(2, 0);
  auto middle = [&](const TRect& r) { return At((r.left + r.right) / 2, r.bottom - 3); };
  for (bool themes : {false, true}) {
    SetThemesEnabled(themes);
    grid->GetColumns()->Items(1)->GetTitle()->SetColor(themes ? clBtnFace : clYellow);
    const COLORREF filterFace = middle(filterable);
    EXPECT_NE(middle(other), filterFace) << "themes " << themes;
    EXPECT_EQ(middle(other), middle(title)) << "themes " << themes;
  }
}

// A selected column's title and its filter cell both look pressed, also where the column
// takes no filter and its filter cell is a raised fixed cell.
TEST_F(GridPaintTest, FilterCellOfASelectedUnfilterableColumnLooksPressed) {
  SetThemesEnabled(false);
  grid->SetFilterRowVisible(true);
  grid->GetColumns()->Items(1)->GetSTFilter()->SetVisible(false);
  const TRect title = Cell(2, 0);
  const TRect filter = Cell(2, 1);
  // The bottom edges of the frames: the title's lies inside the cell, the filter cell's
  // frame goes round the whole cell. A raised edge is shaded at the bottom.
  auto titleEdge = [&] { return At(title.left + 3, title.bottom - 2); };
  auto filterEdge = [&] { return At(filter.left + 3, filter.bottom - 1); };
  EXPECT_EQ(titleEdge(), ColorToRGB(clBtnShadow));
  EXPECT_EQ(filterEdge(), ColorToRGB(clBtnShadow));
  grid->Selection()->Columns()->MarkColumn(grid->GetColumns()->Items(1), false);
  EXPECT_NE(titleEdge(), ColorToRGB(clBtnShadow)) << "the title is sunken";
  EXPECT_EQ(filterEdge(), titleEdge()) << "and so is its filter cell";
}

// The group levels of a multi-title header keep the lines of the titles below them: the
// line under a group and the line at its left edge are the fixed cells' lines, and right of
// the last frozen column of a scrolled grid the frozen separator runs through the group.
TEST_F(GridPaintTest, TitleGroupsKeepTheLinesOfTheTitles) {
  SetThemesEnabled(false);
  grid->GetColumns()->Clear();
  for (const char* caption : {"C", "G|A", "G|B", "D", "E", "F", "H"}) {
    TColumnEh* column = grid->GetColumns()->Add();
    column->SetFieldName("Name");
    column->GetTitle()->SetCaption(caption);
    column->SetWidth(60);
  }
  grid->GetTitleFont()->SetColor(clRed);  // caption ink tells itself apart from the black lines
  grid->SetUseMultiTitle(true);
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghFixed3D);
  Application->ProcessMessages();
  TRect a = Cell(2, 0);
  Integer leafTop = a.bottom - grid->LeafOf(1)->Height + 1;
  const Integer groupY = (a.top + leafTop) / 2;
  const COLORREF line = At(a.right, a.bottom - 3);
  ASSERT_EQ(line, ColorToRGB(clBlack));
  EXPECT_EQ(At(a.left - 1, groupY), line) << "at the group's left edge";
  for (bool raised : {false, true}) {
    grid->SetOptionsEh(raised ? grid->GetOptionsEh() | dghFixed3D : grid->GetOptionsEh() & ~dghFixed3D);
    Application->ProcessMessages();
    a = Cell(2, 0);
    leafTop = a.bottom - grid->LeafOf(1)->Height + 1;
    EXPECT_EQ(At(a.left + 5, leafTop - 1), line) << "under the group, raised " << raised;
  }
  grid->SetFrozenColsEh(2);  // C and A; the group goes on into the scrolled part
  grid->SetLeftCol(grid->GetFixedCols() + 2);
  Application->ProcessMessages();
  ASSERT_GT(grid->GetLeftCol(), grid->GetFixedCols());
  const TRect frozen = Cell(2, 0);
  EXPECT_EQ(At(frozen.right, frozen.bottom - 3), line);
  EXPECT_EQ(At(frozen.right, groupY), line) << "the frozen separator through the group";
}

// A group of raised titles keeps a pixel free above and below its frame, as the titles under
// it do inside theirs, and its top side runs on one line through every cell it covers, in a
// flat grid too.
TEST_F(GridPaintTest, RaisedTitleGroupsSitOnePixelInsideTheirRow) {
  SetThemesEnabled(false);
  grid->GetColumns()->Clear();
  for (const char* caption : {"C", "G|A", "G|B", "D"}) {
    TColumnEh* column = grid->GetColumns()->Add();
    column->SetFieldName("Name");
    column->GetTitle()->SetCaption(caption);
    column->SetWidth(40);
  }
  grid->SetUseMultiTitle(true);
  const COLORREF light = ColorToRGB(clBtnHighlight);
  const COLORREF shadow = ColorToRGB(clBtnShadow);
  for (bool flat : {false, true}) {
    SCOPED_TRACE(flat ? "flat" : "raised");
    grid->SetFlat(flat);
    Application->ProcessMessages();
    const TRect a = Cell(2, 0);  // where the group starts
    const TRect b = Cell(3, 0);  // where it goes on and ends
    const Integer leafTop = a.bottom - grid->LeafOf(1)->Height + 1;
    EXPECT_NE(At(a.left + 5, leafTop), light);
    EXPECT_EQ(At(a.left + 5, leafTop + 1), light) << "the title's top side, a pixel below its line";
    for (Integer x : {a.left + 5, b.left + 5}) {
      EXPECT_NE(At(x, a.top), light) << "at " << x;
      EXPECT_EQ(At(x, a.top + 1), light) << "the group's top side, at " << x;
    }
    if (!flat) {
      // The line under the group lies right above the title (leafTop - 1).
      EXPECT_EQ(At(a.left + 5, leafTop - 3), shadow) << "the group's bottom side";
      EXPECT_NE(At(a.left + 5, leafTop - 2), shadow);
    }
  }
}

// A group's caption too wide for the group is cut short with an ellipsis when its titles
// ask for one; otherwise it runs on to both ends of the group.
TEST_F(GridPaintTest, TitleGroupCaptionTakesItsTitlesEndEllipsis) {
  SetThemesEnabled(false);
  grid->SetUseMultiTitle(true);
  Integer inkWidth[2] = {0, 0};
  for (bool ellipsis : {false, true}) {
    SCOPED_TRACE(ellipsis ? "ellipsis" : "no ellipsis");
    grid->GetColumns()->Clear();
    for (const char* caption : {"WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW|A",
                                "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW|B"}) {
      TColumnEh* column = grid->GetColumns()->Add();
      column->SetFieldName("Name");
      column->SetWidth(50);
      column->GetTitle()->SetCaption(caption);
      column->GetTitle()->SetEndEllipsis(ellipsis);
    }
    Application->ProcessMessages();
    const TRect a = Cell(1, 0);
    const TRect b = Cell(2, 0);
    const Integer y = a.top + 6;
    // Inside the group's raised edge.
    const TRect ink = InkIn(TRect{a.left + 1, y, b.right - 1, y + 1}, ColorToRGB(clWindowText));
    ASSERT_GT(ink.right, ink.left);
    inkWidth[ellipsis] = ink.right - ink.left;
    if (!ellipsis) {
      EXPECT_LE(ink.left, a.left + 3) << "runs on to the group's left end";
      EXPECT_GE(ink.right, b.right - 3) << "and to its right end";
    }
  }
  EXPECT_LT(inkWidth[1], inkWidth[0]) << "the shortened caption keeps off the group's ends";
}

TEST_F(GridPaintTest, ThemedIndicatorArrowIsShadedFromTheTop) {
  const TRect cell = Cell(0, 1);
  const Integer left = cell.left + (cell.right - cell.left - 6) / 2 + 1;
  const Integer top = (cell.top + cell.bottom - 11) / 2;
  EXPECT_EQ(At(left, top + 10), ColorToRGB(cl3DDkShadow)) << "the bottom row in the shadow colour";
  EXPECT_EQ(At(left, top), ColorToRGB(MixColors(cl3DDkShadow, clBlack, 30))) << "the top row 30 percent darker";
  SetThemesEnabled(false);
  EXPECT_EQ(At(left, top), ColorToRGB(clBlack)) << "the classic glyph is black";
}

TEST_F(GridPaintTest, SelectedFixedCellsTakeTheirColours) {
  SetThemesEnabled(false);
  grid->Selection()->Columns()->MarkColumn(grid->GetColumns()->Items(1), false);
  const TRect title = Cell(2, 0);
  // Away from the caption, whose letters turn white.
  EXPECT_EQ(At(title.right - 4, title.top + 3), RGB(64, 64, 64)) << "a selected title is dark grey";
  const TRect other = Cell(1, 0);
  EXPECT_NE(At(other.right - 4, other.top + 3), RGB(64, 64, 64)) << "an unselected title keeps its colour";
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  grid->Selection()->MarkAll();
  const TRect indicator = Cell(0, 0);
  EXPECT_EQ(At(indicator.left + 3, indicator.top + 3), RGB(64, 64, 64)) << "all selected: the indicator title too";
}

TEST_F(GridPaintTest, EditButtonsFadeOutsideTheCurrentCell) {
  SetThemesEnabled(false);
  TColumnEh* name = grid->GetColumns()->Items(0);
  for (const char* pick : {"r1", "r2"}) name->GetPickList()->Add(pick);
  name->SetAlwaysShowEditButton(true);
  grid->SetCurrentColumnIndex(1);
  Application->ProcessMessages();
  // The same point of the button in an opaque cell (the first row's, current row but not
  // current cell: faded) and a row further down; both on the window colour.
  const TRect first = Cell(1, 1);
  const TRect second = Cell(1, 2);
  const Integer bx = first.right - 2;
  const COLORREF faded = At(bx, first.top + 2);
  EXPECT_EQ(At(bx, second.top + 2), faded) << "every cell off the current one fades alike";
  grid->SetCurrentColumnIndex(0);
  Application->ProcessMessages();
  const COLORREF opaque = At(bx, first.top + 2);
  ASSERT_NE(opaque, ColorToRGB(clWindow)) << "the button shows in the current cell";
  // 80 percent transparency: a constant alpha of 51 over the window colour.
  const auto blend = [](int src, int dst) { return (src * 51 + dst * 204) / 255.0; };
  const COLORREF window = ColorToRGB(clWindow);
  const COLORREF expected = At(bx, second.top + 2);
  EXPECT_NEAR(GetRValue(expected), blend(GetRValue(opaque), GetRValue(window)), 1.0);
  EXPECT_NEAR(GetGValue(expected), blend(GetGValue(opaque), GetGValue(window)), 1.0);
  EXPECT_NEAR(GetBValue(expected), blend(GetBValue(opaque), GetBValue(window)), 1.0);
  // Under the mouse the cell's buttons fade alike without hot tracking, and less with it:
  // alpha 178.
  InputMouseMove(StdControlTest::At(grid, second.left + 5, second.top + 3));
  Application->ProcessMessages();
  EXPECT_EQ(At(bx, second.top + 2), expected) << "no hot tracking: no hot cell";
  grid->SetOptionsEh(grid->GetOptionsEh() | dghHotTrack);
  InputMouseMove(StdControlTest::At(grid, second.left + 6, second.top + 3));
  Application->ProcessMessages();
  const COLORREF hot = At(bx, second.top + 2);
  const COLORREF hotBack = At(second.left + 1, second.top + 1);  // the hot cell's own fill
  const auto blendHot = [](int src, int dst) { return (src * 178 + dst * 77) / 255.0; };
  EXPECT_NEAR(GetRValue(hot), blendHot(GetRValue(opaque), GetRValue(hotBack)), 1.0);
  EXPECT_NEAR(GetGValue(hot), blendHot(GetGValue(opaque), GetGValue(hotBack)), 1.0);
}

// While the filter row is edited the current cell's buttons fade as every other cell's do.
TEST_F(GridPaintTest, EditButtonsOfTheCurrentCellFadeWhileTheFilterRowIsEdited) {
  SetThemesEnabled(false);
  TColumnEh* name = grid->GetColumns()->Items(0);
  for (const char* pick : {"r1", "r2"}) name->GetPickList()->Add(pick);
  name->SetAlwaysShowEditButton(true);
  grid->SetFilterRowVisible(true);
  grid->SetCurrentColumnIndex(0);
  Application->ProcessMessages();
  const TRect current = Cell(1, grid->GetRow());
  const TRect other = Cell(1, grid->GetRow() + 1);
  const Integer bx = current.right - 2;
  const COLORREF opaque = At(bx, current.top + 2);
  ASSERT_NE(opaque, At(bx, other.top + 2)) << "opaque in the current cell only";
  grid->EditFilterCell(0);
  Application->ProcessMessages();
  ASSERT_TRUE(grid->GetFilterEditMode());
  // 80 percent transparency over the cell's own background.
  const COLORREF background = At((current.left + current.right) / 2, current.bottom - 2);
  const COLORREF shown = At(bx, current.top + 2);
  const auto blend = [](int src, int dst) { return (src * 51 + dst * 204) / 255.0; };
  EXPECT_NEAR(GetRValue(shown), blend(GetRValue(opaque), GetRValue(background)), 1.0);
  EXPECT_NEAR(GetGValue(shown), blend(GetGValue(opaque), GetGValue(background)), 1.0);
  EXPECT_NEAR(GetBValue(shown), blend(GetBValue(opaque), GetBValue(background)), 1.0);
}

// The edit button follows the row height set after the window exists: a row up to one and
// a half buttons high is filled by it, a taller one gets a button as high as it is wide.
TEST_F(GridPaintTest, EditButtonHeightFollowsTheRowHeight) {
  SetThemesEnabled(false);
  TColumnEh* name = grid->GetColumns()->Items(0);
  name->SetButtonStyle(cbsEllipsis);
  name->SetAlwaysShowEditButton(true);
  grid->SetCurrentColumnIndex(1);
  const Integer buttonWidth = GetSystemMetrics(SM_CXVSCROLL);
  // The button's height in a cell off the current one: its lowest pixel that is not the
  // window colour, counted from the cell's top.
  auto buttonHeight = [&] {
    const TRect cell = Cell(1, 2);
    grid->Invalidate();
    Application->ProcessMessages();
    Integer last = -1;
    for (Integer y = cell.top; y < cell.bottom; ++y)
      if (PixelOf(grid, cell.right - 4, y) != ColorToRGB(clWindow)) last = y;
    return last - cell.top + 1;
  };
  struct Case {
    Integer rowHeight;
    Integer expected;
  };
  const Integer tall = buttonWidth * 3;
  const Integer low = buttonWidth + 4;  // not above 1.5 button widths
  for (const Case& c : {Case{tall, buttonWidth}, Case{low, low}, Case{tall, buttonWidth}}) {
    grid->SetRowHeightEh(c.rowHeight);
    ASSERT_EQ(grid->GetDefaultDataRowHeight(), c.rowHeight);
    EXPECT_EQ(buttonHeight(), c.expected) << "row height " << c.rowHeight;
  }
}

// Moving within a cell from its text onto its edit button lights the button at once.
TEST_F(GridPaintTest, TheEditButtonUnderTheMouseLightsWithinTheHotCell) {
  ASSERT_TRUE(ThemesActive());
  TColumnEh* name = grid->GetColumns()->Items(0);
  for (const char* pick : {"r1", "r2"}) name->GetPickList()->Add(pick);
  name->SetAlwaysShowEditButton(true);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghHotTrack);
  grid->SetCurrentColumnIndex(1);
  const TRect cell = Cell(1, 2);
  const Integer bx = cell.right - 3;
  const Integer by = cell.top + 3;
  MoveTo(cell.left + 5, cell.top + 3);
  ASSERT_EQ(grid->GetHotCell(), (TGridCoord{1, 2}));
  const COLORREF unlit = PixelOf(grid, bx, by);
  MoveTo(bx, by);
  EXPECT_NE(PixelOf(grid, bx, by), unlit) << "repainted with the button under the mouse lit";
}

TEST_F(GridPaintTest, RequiredEmptyFieldShowsARedLine) {
  SetThemesEnabled(false);
  TColumnEh* qty = grid->GetColumns()->Items(1);
  qty->SetHighlightRequired(true);
  data->FieldByName("Qty")->SetRequired(true);
  auto redInRow = [&](Integer row) {
    const TRect r = Cell(2, row);
    grid->Invalidate();
    Application->ProcessMessages();
    for (Integer x = r.left; x < r.right; ++x)
      for (Integer y = r.top; y < r.bottom; ++y)
        if (PixelOf(grid, x, y) == RGB(255, 0, 0)) return true;
    return false;
  };
  EXPECT_FALSE(redInRow(1)) << "browsing: no marker";
  data->Edit();
  data->FieldByName("Qty")->Clear();
  EXPECT_TRUE(redInRow(1)) << "an empty required field in edit state";
  EXPECT_FALSE(redInRow(2)) << "only on the record being edited";
  data->FieldByName("Qty")->SetAsInteger(4);
  EXPECT_FALSE(redInRow(1)) << "a value ends it";
  data->Cancel();
}

TEST_F(GridPaintTest, IncrementalSearchHighlightsTheTypedCharacters) {
  SetThemesEnabled(false);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghPreferIncSearch);
  const auto yellowIn = [&](const TRect& r) {
    for (Integer x = r.left; x < r.right; ++x)
      for (Integer y = r.top; y < r.bottom; ++y)
        if (PixelOf(grid, x, y) == RGB(255, 255, 0)) return true;
    return false;
  };
  InputText(u"r3");
  Application->ProcessMessages();
  ASSERT_TRUE(grid->IncSearchActive());
  grid->Invalidate();
  Application->ProcessMessages();
  const TRect current = Cell(grid->GetCol(), grid->GetRow());
  EXPECT_TRUE(yellowIn(current)) << "the typed start of the cell text";
  TRect rest = current;
  rest.left += 30;
  EXPECT_FALSE(yellowIn(rest)) << "only the typed characters";
  EXPECT_FALSE(yellowIn(Cell(grid->GetCol(), grid->GetRow() + 1)));
  // A right-to-left column writes its text at the cell's right edge on the screen: the typed
  // characters are covered there, inside the cell.
  grid->SetBiDiMode(bdRightToLeft);
  grid->Invalidate();
  Application->ProcessMessages();
  ASSERT_TRUE(grid->IncSearchActive());
  const TRect mirrored = Cell(grid->GetCol(), grid->GetRow());
  const TRect yellow = InkIn(mirrored, RGB(255, 255, 0));
  ASSERT_GT(yellow.right, yellow.left) << "highlighted";
  EXPECT_GT(yellow.left, (mirrored.left + mirrored.right) / 2) << "at the right edge";
  EXPECT_EQ(InkIn(TRect{0, mirrored.top, mirrored.left, mirrored.bottom}, RGB(255, 255, 0)), TRect{})
      << "nothing spills into the cells on its left";
}

// A check box shows its value the same way whether or not the value can be changed: a
// read-only column's box is not greyed out.
TEST_F(GridPaintTest, CheckBoxOfAReadOnlyColumnLooksLikeAWritableOne) {
  SetThemesEnabled(false);
  data->Close();
  data->FieldDefs()->Add("Ok", ftBoolean, 0);
  data->Open();
  data->AppendRecord({Variant("a"), Variant(1), Variant(true)});
  data->AppendRecord({Variant("b"), Variant(2), Variant(true)});
  data->First();
  grid->SetCurrentColumnIndex(0);
  Application->ProcessMessages();
  TColumnEh* ok = grid->GetColumns()->Items(2);
  ok->SetCheckboxes(true);
  // The pixels across the middle of the box of a row off the current one.
  auto box = [&] {
    const TRect c = Cell(3, 2);
    grid->Invalidate();
    Application->ProcessMessages();
    std::vector<COLORREF> out;
    for (Integer x = (c.left + c.right) / 2 - 5; x <= (c.left + c.right) / 2 + 5; ++x)
      out.push_back(PixelOf(grid, x, (c.top + c.bottom) / 2 + 3));
    return out;
  };
  const std::vector<COLORREF> writable = box();
  ok->SetReadOnly(true);
  EXPECT_EQ(box(), writable);
}

// An edit button wider than its cell is cut at the cell's edge, faded or not: the cell on
// its left and the line between them stay as they are.
TEST_F(GridPaintTest, EditButtonsWiderThanTheirCellStayInsideIt) {
  SetThemesEnabled(false);
  grid->GetColumns()->Items(0)->SetColor(clRed);
  TColumnEh* qty = grid->GetColumns()->Items(1);
  qty->SetWidth(20);
  grid->SetCurrentColumnIndex(0);
  Application->ProcessMessages();
  const TRect neighbour = Cell(1, 3);
  const TRect left{neighbour.right - 15, neighbour.top + 2, neighbour.right + 1, neighbour.bottom - 2};
  auto pixels = [&] {
    grid->Invalidate();
    Application->ProcessMessages();
    std::vector<COLORREF> out;
    for (Integer x = left.left; x < left.right; ++x)
      for (Integer y = left.top; y < left.bottom; ++y) out.push_back(PixelOf(grid, x, y));
    return out;
  };
  const std::vector<COLORREF> before = pixels();
  qty->SetButtonStyle(cbsEllipsis);
  qty->SetAlwaysShowEditButton(true);
  qty->GetEditButtons()->Add()->SetStyle(ebsPlusEh);
  Application->ProcessMessages();
  ASSERT_GT(qty->EditButtonsWidth(), 20);
  for (const bool current : {false, true}) {
    SCOPED_TRACE(current ? "opaque, in the current cell" : "faded");
    if (current) {
      grid->SetCurrentColumnIndex(1);
      data->SetRecNo(3);
      Application->ProcessMessages();
    }
    EXPECT_EQ(pixels(), before);
  }
}

// While updates are locked the focused cell goes without its focus rectangle.
TEST_F(GridPaintTest, NoFocusRectangleWhileUpdatesAreLocked) {
  SetThemesEnabled(false);
  grid->SetColor(clLime);
  const TRect cell = Cell(1, 1);
  auto dotted = [&] {
    grid->Invalidate();
    Application->ProcessMessages();
    for (Integer x = cell.left + 2; x < cell.right - 2; ++x)
      if (PixelOf(grid, x, cell.top) != PixelOf(grid, x + 1, cell.top)) return true;
    return false;
  };
  ASSERT_TRUE(dotted()) << "focused: the dotted frame";
  grid->LockUpdate();
  EXPECT_FALSE(dotted());
  grid->UnlockUpdate();
  EXPECT_TRUE(dotted());
}

TEST_F(GridPaintTest, IndicatorTitleTogglesSelectAllWithoutTitleButton) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  const TRect title = Cell(0, 0);
  ClickAt(grid, title.left + 3, title.top + 3);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstAll);
  clock->now += 1000;  // not a double click
  ClickAt(grid, title.left + 3, title.top + 3);
  EXPECT_EQ(grid->Selection()->GetSelectionType(), gstNon);
}

TEST_F(GridPaintTest, IndicatorTitleButtonWithAnEmptyMenuStaysPressedWhileHeld) {
  grid->GetIndicatorTitle()->TitleButton = true;
  grid->GetIndicatorTitle()->UseGlobalMenu = false;
  grid->GetIndicatorTitle()->SetShowDropDownSign(true);
  const TRect title = Cell(0, 0);
  Press(grid, title.left + 3, title.top + 3);
  EXPECT_TRUE(grid->IndicatorTitlePressed());
  Release(grid, title.left + 3, title.top + 3);
  EXPECT_FALSE(grid->IndicatorTitlePressed());
}

// Pressing the indicator title moves its sign's box in from the top-left only, so the
// centred triangle moves one pixel right and down, as a pressed face's content does; a title
// held by the mouse button looks pressed only while the mouse is over it.
TEST_F(GridPaintTest, PressedIndicatorTitleSignMovesOnePixel) {
  SetThemesEnabled(false);
  grid->GetIndicatorTitle()->TitleButton = true;
  grid->GetIndicatorTitle()->UseGlobalMenu = false;
  grid->GetIndicatorTitle()->SetShowDropDownSign(true);
  const TRect title = Cell(0, 0);
  grid->Invalidate();
  Application->ProcessMessages();
  const TRect up = InkIn(title, ColorToRGB(clBlack));
  ASSERT_EQ(up.right - up.left, 7) << "the 7-pixel triangle";
  Press(grid, title.left + 3, title.top + 3);
  ASSERT_TRUE(grid->IndicatorTitlePressed());
  grid->Invalidate();
  Application->ProcessMessages();
  const TRect down = InkIn(title, ColorToRGB(clBlack));
  EXPECT_EQ(down.left - up.left, 1);
  EXPECT_EQ(down.top - up.top, 1);
  EXPECT_EQ(down.right - down.left, 7);
  // Held down with the mouse moved off it, the title looks up again; back over it, pressed.
  MoveTo(title.left + 60, title.top + 40);
  grid->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(InkIn(title, ColorToRGB(clBlack)), up) << "the mouse left the held title";
  MoveTo(title.left + 4, title.top + 4);
  grid->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(InkIn(title, ColorToRGB(clBlack)), down) << "the mouse came back";
  Release(grid, title.left + 4, title.top + 4);
  EXPECT_FALSE(grid->IndicatorTitlePressed());
  grid->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(InkIn(title, ColorToRGB(clBlack)), up) << "released";
}

TEST_F(GridPaintTest, IndicatorTitleMenu) {
  TPopupMenu* menu = nullptr;
  grid->GetIndicatorTitle()->UseGlobalMenu = false;
  grid->GetIndicatorTitleMenu(menu);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->GetItems()->Count(), 0) << "no global items and no drop-down menu: empty";

  grid->GetIndicatorTitle()->UseGlobalMenu = true;
  grid->SetEditActions(geaCopyEh);
  grid->GetIndicatorTitleMenu(menu);
  TMenuItem* items = menu->GetItems();
  ASSERT_EQ(items->Count(), 6);
  const char* captions[] = {"显示列", "剪贴", "复制", "粘贴", "删除", "全选"};
  for (Integer i = 0; i < 6; ++i) EXPECT_EQ(items->Items(i)->GetCaption(), captions[i]);
  EXPECT_TRUE(items->Items(2)->GetEnabled()) << "copy: allowed and asked for";
  EXPECT_FALSE(items->Items(5)->GetEnabled()) << "select all: not in EditActions";
  TMenuItem* columns = items->Items(0);
  ASSERT_EQ(columns->Count(), 2);
  EXPECT_TRUE(columns->Items(1)->GetChecked());
  columns->Items(1)->Click();
  EXPECT_FALSE(grid->GetColumns()->Items(1)->GetVisible()) << "the entry hides its column";
  grid->GetIndicatorTitleMenu(menu);
  EXPECT_FALSE(menu->GetItems()->Items(0)->Items(1)->GetChecked()) << "rebuilt: shown unchecked";

  TPopupMenu own(nullptr);
  auto* extra = new TMenuItem(&own);
  extra->SetCaption("Extra");
  bool clicked = false;
  extra->OnClick = [&](TObject*) { clicked = true; };
  own.GetItems()->Add(extra);
  grid->GetIndicatorTitle()->DropdownMenu = &own;
  CurrentGridCenter()->MenuItems = cmiCopy;
  grid->GetIndicatorTitleMenu(menu);
  ASSERT_EQ(menu->GetItems()->Count(), 3);
  EXPECT_EQ(menu->GetItems()->Items(1)->GetCaption(), "-") << "a separator after the global items";
  menu->GetItems()->Items(2)->Click();
  EXPECT_TRUE(clicked) << "the copy runs the original's handler";
  CurrentGridCenter()->MenuItems = 63;
  grid->GetIndicatorTitle()->DropdownMenu = nullptr;
  grid->GetIndicatorTitleMenu(menu);
}

// Record numbers are written in the grid's font one point smaller, whole, in an indicator
// wide enough for one "0" per digit of the record count from the moment the grid is bound.
TEST_F(GridPaintTest, RecordNumbersFitTheIndicatorFromTheFirstLayout) {
  grid->SetDataSource(nullptr);
  for (int i = 6; i <= 120; ++i) data->AppendRecord({Variant("r" + std::to_string(i)), Variant(i)});
  grid->SetOptionsEh(grid->GetOptionsEh() | dghShowRecNo);
  grid->SetDataSource(source.get());
  Application->ProcessMessages();
  TFont smaller;
  smaller.Assign(grid->GetFont());
  smaller.SetSize(smaller.GetSize() - 1);
  EXPECT_EQ(grid->GetColWidth(0), 11 + FontTextWidth(&smaller, "000") + 2) << "before any data change";
  data->Last();
  grid->Invalidate();
  Application->ProcessMessages();
  // The test font draws each character as one solid box, one pixel in from its advance.
  const TEXTMETRIC tm = FontMetrics(&smaller);
  const TRect ink = InkIn(NumberArea(grid->GetRow()), ColorToRGB(clWindowText));
  EXPECT_EQ(ink.right - ink.left, FontTextWidth(&smaller, "120") - 2) << "three whole digits";
  EXPECT_EQ(ink.bottom - ink.top, tm.tmAscent - tm.tmInternalLeading) << "the smaller grid font";
}

// A group title of a multi-title header is drawn inside a saved and restored DC: the titles
// painted after it still come out in the title font, not in the DC's stock font.
TEST_F(GridPaintTest, TitlesAfterATitleGroupKeepTheTitleFont) {
  grid->GetColumns()->Clear();
  for (const char* caption : {"G|A", "G|B", "C"}) {
    TColumnEh* column = grid->GetColumns()->Add();
    column->SetFieldName("Name");
    column->GetTitle()->SetCaption(caption);
    column->SetWidth(50);
  }
  // The sort number of A is written in a font of its own: the canvas's font changes back
  // to the title font just before B's slice of the group is drawn.
  grid->SetOptionsEh(grid->GetOptionsEh() | dghMultiSortMarking);
  grid->GetColumns()->Items(0)->GetTitle()->SetSortMarker(smDownEh);
  grid->GetColumns()->Items(2)->GetTitle()->SetSortMarker(smUpEh);
  grid->RebuildSortMarkedColumns();
  grid->SetUseMultiTitle(true);
  grid->SetTitleHeight(30);
  grid->Invalidate();
  Application->ProcessMessages();
  const TEXTMETRIC tm = FontMetrics(grid->GetTitleFont());
  for (Integer col : {2, 3}) {
    const TRect cell = Cell(col, 0);
    // The leaf of the group lies in the lower half; the title of its own, in the whole cell.
    const TRect area{cell.left + 2, col == 2 ? (cell.top + cell.bottom) / 2 : cell.top + 2, cell.right - 2,
                     cell.bottom - 2};
    const TRect ink = InkIn(area, ColorToRGB(grid->GetTitleFont()->GetColor()));
    EXPECT_EQ(ink.bottom - ink.top, tm.tmAscent - tm.tmInternalLeading) << "column " << col;
    if (col == 2) {
      EXPECT_EQ(ink.right - ink.left, FontTextWidth(grid->GetTitleFont(), "B") - 2);
    }
  }
}

// The filter row's blue stays in the filter row: the numbers beside the data rows and the
// count in the footer are written in the grid font's colour.
TEST_F(GridPaintTest, RecordNumbersUnderAFilterRowKeepTheGridFontColour) {
  grid->GetFont()->SetColor(clMaroon);
  grid->SetOptionsEh(grid->GetOptionsEh() | dghShowRecNo);
  grid->SetFooterRowCount(1);
  grid->GetColumns()->Items(0)->GetSTFilter()->SetExpressionText("r*");
  grid->SetFilterRowVisible(true);
  grid->Invalidate();
  Application->ProcessMessages();
  const Integer footer = grid->GetFullRowCount() - 1;
  for (Integer row : {grid->TopDataRow(), grid->TopDataRow() + 1, footer}) {
    EXPECT_GT(InkIn(NumberArea(row), ColorToRGB(clMaroon)).right, 0) << "row " << row;
    EXPECT_EQ(InkIn(NumberArea(row), RGB(0, 0, 255)).right, 0) << "row " << row << ": no blue";
  }
}

}  // namespace

namespace {

TEST(GridUnitUtilities, FontDataRoundTripsAndRestoresOnlyTheDifferences) {
  TFont font;
  font.SetName("Arial");
  font.SetHeight(-12);
  font.SetStyle(fsBold);
  font.SetColor(clRed);
  TFontDataEh saved;
  SaveFontData(&font, saved);
  font.SetHeight(-20);
  font.SetColor(clBlue);
  Integer changes = 0;
  font.OnChange = [&](TObject*) { ++changes; };
  RestoreFontData(saved, &font);
  EXPECT_EQ(font.GetHeight(), -12);
  EXPECT_EQ(font.GetColor(), clRed);
  EXPECT_EQ(font.GetName(), "Arial");
  EXPECT_EQ(font.GetStyle(), static_cast<TFontStyles>(fsBold));
  EXPECT_EQ(changes, 2) << "only the height and the colour were assigned";
}

// A rotated caption fills its cell with the brush as the caller left it and hands the
// brush back in the same style: a clear brush fills nothing and stays clear.
TEST(GridUnitUtilities, RotatedTextKeepsTheCallersBrushStyle) {
  struct Case {
    TBrushStyle style;
    bool fill;
    COLORREF corner;
  };
  for (const Case& c : {Case{bsSolid, true, RGB(255, 255, 0)}, Case{bsClear, true, RGB(255, 255, 255)},
                        Case{bsSolid, false, RGB(255, 255, 255)}, Case{bsClear, false, RGB(255, 255, 255)}}) {
    TBitmap surface;
    surface.SetSize(60, 100);
    TCanvas* canvas = surface.GetCanvas();
    canvas->GetBrush()->SetColor(clWhite);
    canvas->FillRect(TRect{0, 0, 60, 100});
    canvas->GetBrush()->SetColor(clYellow);
    canvas->GetBrush()->SetStyle(c.style);
    DrawCellTextVertical(canvas, TRect{10, 10, 50, 90}, c.fill, 0, 0, "ab", taLeftJustify, tlBottom, false, false);
    EXPECT_EQ(ColorToRGB(canvas->GetPixel(48, 12)), c.corner) << "style " << c.style << " fill " << c.fill;
    EXPECT_EQ(canvas->GetBrush()->GetStyle(), c.style) << "style " << c.style << " fill " << c.fill;
    EXPECT_EQ(ColorToRGB(canvas->GetPixel(55, 95)), RGB(255, 255, 255)) << "outside the cell";
  }
}

// The unit's one button bitmap: the same object every time, grown to each request in either
// direction and never shrunk.
TEST(GridUnitUtilities, ButtonBitmapOnlyGrows) {
  TBitmap* first = GetButtonBitmap(40, 10);
  ASSERT_NE(first, nullptr);
  const Integer width = first->GetWidth();
  EXPECT_GE(width, 40);
  EXPECT_GE(first->GetHeight(), 10);
  TBitmap* second = GetButtonBitmap(4, 30);
  EXPECT_EQ(second, first);
  EXPECT_EQ(second->GetWidth(), width) << "not shrunk to the narrower request";
  EXPECT_GE(second->GetHeight(), 30);
  const Integer height = second->GetHeight();
  GetButtonBitmap(1, 1);
  EXPECT_EQ(first->GetWidth(), width);
  EXPECT_EQ(first->GetHeight(), height);
}

TEST(GridUnitUtilities, MeasuringAndMessages) {
  TBitmap surface;
  surface.SetSize(200, 50);
  TCanvas* canvas = surface.GetCanvas();
  Integer height = 0;
  Integer width = 0;
  const TRect wide{0, 0, 200, 40};
  EXPECT_FALSE(MeasureCellText(0, canvas, 0, height, width, false, wide, "abc", 0)) << "fits";
  EXPECT_GT(width, 0);
  const TRect narrow{0, 0, 12, 40};
  EXPECT_TRUE(MeasureCellText(0, canvas, 0, height, width, false, narrow, "abcdefgh", 0)) << "too wide";
  const TRect low{0, 0, 200, 3};
  EXPECT_TRUE(MeasureCellText(0, canvas, 0, height, width, true, low, "abc", 0)) << "too tall";
  const TMessage m = MakeMessageRecord(WM_KEYDOWN, 1, 2, 3);
  EXPECT_EQ(m.Msg, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(m.Result, 3);
  EXPECT_THROW(RaiseInvalidGridOperation("no"), EInvalidGridOperationEh);
  EXPECT_TRUE(AllFieldsCanModify({})) << "an empty list";
}

}  // namespace

namespace {

class GridRightToLeftPaintTest : public DataGridFixture {};

// Wrapped cell text read right to left takes its display order: "1 ab" shows as "ab 1", so
// the blank (no box in the fixed test font) moves from the second to the third place.
TEST_F(GridRightToLeftPaintTest, WrappedTextReadsRightToLeftWhenAsked) {
  SetUpGrid({{"Name", {ftString, 20}}}, 300, 200);
  auto gapAt = [&](bool rightToLeft) {
    TBitmap bitmap;
    bitmap.SetSize(80, 20);
    TCanvas* canvas = bitmap.GetCanvas();
    canvas->SetFont(grid->GetFont());
    canvas->GetFont()->SetColor(clBlack);
    canvas->GetBrush()->SetColor(clWhite);
    DrawCellText(canvas, TRect{0, 0, 80, 20}, true, 0, 0, "1 ab", taLeftJustify, tlTop, true, false, 0, 0,
                 rightToLeft);
    // Four places in a row; the last ends 2 pixels before the fourth place's end.
    auto inked = [&](Integer x) {
      for (Integer y = 0; y < 20; ++y)
        if (ColorToRGB(canvas->GetPixel(x, y)) != ColorToRGB(clWhite)) return true;
      return false;
    };
    Integer last = 79;
    while (last > 0 && !inked(last)) --last;
    const Integer w = (last + 2) / 4;
    for (Integer place = 0; place < 4; ++place) {
      bool ink = false;
      for (Integer x = place * w + 1; x < place * w + w - 1; ++x) ink = ink || inked(x);
      if (!ink) return place;
    }
    return -1;
  };
  EXPECT_EQ(gapAt(false), 1);
  EXPECT_EQ(gapAt(true), 2) << "leading digits read right to left: \"ab 1\"";
}

TEST_F(GridRightToLeftPaintTest, LeftAlignedTextOfARightToLeftColumnEndsAtTheRightEdge) {
  SetThemesEnabled(false);
  SetUpGrid({{"Name", {ftString, 20}}}, 300, 200);
  data->AppendRecord({Variant("WWWW")});
  data->First();
  grid->SetBiDiMode(bdRightToLeft);
  grid->SetDataSource(source.get());
  grid->GetColumns()->Add()->SetFieldName("Name");
  grid->GetColumns()->Items(0)->SetWidth(120);
  data->AppendRecord({Variant("WWWW")});
  data->First();
  grid->Invalidate();
  Application->ProcessMessages();
  TRect cell;
  grid->GetCellRect(1, 2, cell);  // the row under the current one: not highlighted
  ASSERT_GT(cell.right, cell.left);
  auto inkBetween = [&](Integer from, Integer to) {
    for (Integer x = from; x < to; ++x)
      for (Integer y = cell.top + 1; y < cell.bottom - 1; ++y)
        if (PixelOf(grid, x, y) == ColorToRGB(clWindowText)) return true;
    return false;
  };
  const Integer w = cell.right - cell.left;
  EXPECT_TRUE(inkBetween(cell.right - w / 3, cell.right)) << "the text ends at the device right edge";
  EXPECT_FALSE(inkBetween(cell.left, cell.left + w / 3));
  // The mapping is mirrored again afterwards: the indicator still lies on the right.
  TRect indicator;
  grid->GetCellRect(0, 1, indicator);
  EXPECT_GT(indicator.left, cell.left);
}

// A right-to-left column puts its buttons at the cell's left edge, but their glyphs read as
// drawn: the blue left half of the picture stays on the left, opaque or faded.
TEST_F(GridPaintTest, GlyphButtonsOfARightToLeftColumnAreNotFlipped) {
  SetThemesEnabled(false);
  TColumnEh* name = grid->GetColumns()->Items(0);
  name->SetWidth(60);
  TEditButtonEh* button = name->GetEditButtons()->Add();
  button->SetStyle(ebsGlyphEh);
  button->SetVisible(true);
  TCanvas* glyph = button->GetGlyph()->GetCanvas();
  button->GetGlyph()->SetSize(8, 8);
  glyph->GetBrush()->SetColor(clWhite);  // the bottom-left pixel: transparent
  glyph->FillRect(TRect{0, 0, 8, 8});
  glyph->GetBrush()->SetColor(clBlue);
  glyph->FillRect(TRect{0, 0, 3, 7});
  glyph->GetBrush()->SetColor(clRed);
  glyph->FillRect(TRect{3, 0, 8, 7});
  name->SetAlwaysShowEditButton(true);
  grid->SetCurrentColumnIndex(0);
  grid->SetBiDiMode(bdRightToLeft);
  Application->ProcessMessages();
  struct Case {
    Integer row;
    const char* what;
  } cases[] = {{1, "opaque in the current cell"}, {2, "faded in another row"}};
  for (const Case& c : cases) {
    const TRect cell = Cell(1, c.row);
    const Integer y = cell.top + 5;
    At(0, 0);
    Integer blue = -1;
    Integer red = -1;
    for (Integer x = cell.left; x < cell.right; ++x) {
      const COLORREF p = PixelOf(grid, x, y);
      if (blue < 0 && GetBValue(p) > GetRValue(p) + 30) blue = x;
      if (red < 0 && GetRValue(p) > GetBValue(p) + 30) red = x;
    }
    ASSERT_GE(blue, 0) << c.what;
    ASSERT_GE(red, 0) << c.what;
    EXPECT_LT(blue, red) << c.what;
    EXPECT_LT(red, (cell.left + cell.right) / 2) << c.what << ": at the cell's left edge";
  }
}

}  // namespace

namespace {

class GridDetailSignTest : public GridPaintTest {};

TEST_F(GridDetailSignTest, ActiveDetailPanelPutsAnExpanderBeforeTheFirstColumn) {
  SetThemesEnabled(false);
  const TRect cell = Cell(1, 2);
  auto inkBetween = [&](Integer from, Integer to) {
    for (Integer x = from; x < to; ++x)
      for (Integer y = cell.top + 1; y < cell.bottom - 1; ++y)
        if (PixelOf(grid, x, y) != ColorToRGB(clWindow)) return true;
    return false;
  };
  grid->Invalidate();
  Application->ProcessMessages();
  ASSERT_TRUE(inkBetween(cell.left, cell.left + 10)) << "the text starts at the left";
  grid->GetRowDetailPanel()->SetActive(true);
  grid->Invalidate();
  Application->ProcessMessages();
  EXPECT_TRUE(inkBetween(cell.left, cell.left + 18)) << "the expander box";
  EXPECT_FALSE(inkBetween(cell.left + 18, cell.left + 20)) << "the text moved 18 pixels right";
  EXPECT_TRUE(inkBetween(cell.left + 20, cell.right));
  const TRect second = Cell(2, 2);
  grid->Invalidate();
  Application->ProcessMessages();
  EXPECT_EQ(PixelOf(grid, second.left + 1, second.top + 2), ColorToRGB(clWindow)) << "only the first column";
}

}  // namespace

// The grid remembers where it drew the current record's sign and can repaint just that
// indicator cell; without an indicator column there is nothing to repaint.
TEST_F(GridPaintTest, TheRememberedIndicatorCellCanBeRepainted) {
  data->Next();
  data->Next();
  grid->Invalidate();
  Application->ProcessMessages();
  const Integer row = grid->GetRow();
  // The cell with its grid lines.
  const TRect sign = Cell(0, row);
  const TRect repainted{sign.left, sign.top, sign.right + 1, sign.bottom + 1};
  struct Case {
    bool indicator;
    TRect expected;
  };
  for (const Case& c : {Case{true, repainted}, Case{false, TRect{0, 0, 0, 0}}}) {
    SCOPED_TRACE(c.indicator ? "indicator" : "no indicator");
    grid->Invalidate();
    Application->ProcessMessages();
    if (!c.indicator) grid->SetOptions(grid->GetOptions() & ~dgIndicator);
    Application->ProcessMessages();
    ValidateRect(grid->GetHandle(), nullptr);
    grid->InvalidateIndicatorRow();
    RECT update{};
    GetUpdateRect(grid->GetHandle(), &update, FALSE);
    EXPECT_EQ((TRect{update.left, update.top, update.right, update.bottom}), c.expected);
  }
}
