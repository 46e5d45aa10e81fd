// The data grid's scrolling on the fake backend: scroll-bar settings and external bars,
// the vertical bar's modes, the horizontal bar, repainting after the data set scrolled,
// buffered painting, and the auto-scroll of a row-selection drag.
#include <vector>

#include "grid/grid/db_grid_eh.h"
#include "grid/editors/popup_list_box.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/filer.h"
#include "platform/ui/controls/standard_classes.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/scrollbars.h"

namespace {

// A data set that cannot number its records.
class UnnumberedDataSet : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  bool IsSequenced() const override { return false; }
};

class DBGridScrollTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}}, 380, 200);
    for (int i = 1; i <= 30; ++i) data->AppendRecord({Variant("r" + IntToStr((i + 1) / 2)), Variant(i)});
    data->First();
  }
  void Bind() {
    grid->SetDataSource(source.get());
    Application->ProcessMessages();
  }
  TScrollBar* NewBar(const char* name, TScrollBarKind kind, TRect bounds) {
    auto* bar = new TScrollBar(form.get());
    bar->SetName(name);
    bar->SetKind(kind);
    bar->SetParent(form.get());
    bar->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
    Application->ProcessMessages();
    return bar;
  }
  SCROLLINFO Info(HWND hwnd, int bar) {
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd, bar, &info);
    return info;
  }
  bool HasStyle(LONG style) { return (GetWindowLong(grid->GetHandle(), GWL_STYLE) & style) != 0; }
  // Every client pixel of the grid, row by row.
  std::vector<COLORREF> Pixels() {
    std::vector<COLORREF> pixels;
    HDC dc = GetDC(grid->GetHandle());
    for (int y = 0; y < grid->GetClientHeight(); ++y)
      for (int x = 0; x < grid->GetClientWidth(); ++x) pixels.push_back(GetPixel(dc, x, y));
    ReleaseDC(grid->GetHandle(), dc);
    return pixels;
  }
  std::vector<COLORREF> FullRepaint() {
    grid->Invalidate();
    Application->ProcessMessages();
    return Pixels();
  }
  void Advance(Integer ms) {
    clock->now += static_cast<Cardinal>(std::max<Integer>(ms, USER_TIMER_MINIMUM));
    Application->ProcessMessages();
  }
  Integer RecNo() { return data->GetRecNo(); }
};

TEST_F(DBGridScrollTest, SettingsDefaultsAndVisibleMode) {
  Bind();
  EXPECT_TRUE(grid->GetHorzScrollBar()->GetSmoothStep());
  EXPECT_FALSE(grid->GetVertScrollBar()->GetSmoothStep());
  EXPECT_TRUE(grid->GetVertScrollBar()->GetTracking());
  EXPECT_EQ(grid->GetVertScrollBar()->GetVisibleMode(), sbAutoShowEh);
  EXPECT_TRUE(grid->GetVertScrollBar()->IsShown());

  grid->GetVertScrollBar()->SetVisible(false);
  EXPECT_EQ(grid->GetVertScrollBar()->GetVisibleMode(), sbNeverShowEh);
  EXPECT_FALSE(grid->GetVertScrollBar()->NeedsScrollBar());
  SCROLLINFO own = Info(grid->GetHandle(), SB_VERT);
  EXPECT_EQ(own.nMin, own.nMax) << "a bar that never shows has no range";
  EXPECT_FALSE(HasStyle(WS_VSCROLL));
  SendMessage(grid->GetHandle(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_GT(RecNo(), 1) << "the grid still scrolls by its messages";

  grid->GetVertScrollBar()->SetVisible(true);
  EXPECT_EQ(grid->GetVertScrollBar()->GetVisibleMode(), sbAutoShowEh);
  EXPECT_TRUE(HasStyle(WS_VSCROLL));
  EXPECT_EQ(Info(grid->GetHandle(), SB_VERT).nPos, RecNo());
}

TEST_F(DBGridScrollTest, AlwaysShownBarIsDisabledWhenEverythingFits) {
  while (data->GetRecordCount() > 1) {
    data->Last();
    data->Delete();
  }
  Bind();
  EXPECT_FALSE(HasStyle(WS_VSCROLL)) << "one record: the automatic bar hides";
  grid->GetVertScrollBar()->SetVisibleMode(sbAlwaysShowEh);
  Application->ProcessMessages();
  EXPECT_TRUE(HasStyle(WS_VSCROLL));
  EXPECT_TRUE(grid->GetVertScrollBar()->NeedsScrollBar());
  // A click on the disabled bar's down arrow changes nothing.
  ScrollBarGeometry g;
  ASSERT_TRUE(GetScrollBarGeometry(grid->GetHandle(), SB_VERT, &g));
  RECT window;
  GetWindowRect(grid->GetHandle(), &window);
  const POINT arrow{window.left + (g.downArrow.left + g.downArrow.right) / 2,
                    window.top + (g.downArrow.top + g.downArrow.bottom) / 2};
  InputMouseMove(arrow);
  InputMouseButton(MouseButton::Left, true, arrow);
  InputMouseButton(MouseButton::Left, false, arrow);
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 1);
}

TEST_F(DBGridScrollTest, AutoModeNeedsABarOnlyWhenThePageIsShorterThanTheRange) {
  Bind();
  TScrollBar* bar = NewBar("HBar", sbHorizontal, TRect{0, 210, 300, 226});
  grid->GetHorzScrollBar()->SetExtScrollBar(bar);
  struct Case {
    TScrollBarVisibleModeEh mode;
    int min, max;
    UINT page;
    bool needs;
  };
  const Case cases[] = {
      {sbAutoShowEh, 0, 100, 100, false}, {sbAutoShowEh, 0, 100, 99, true}, {sbAutoShowEh, 5, 5, 0, false},
      {sbAlwaysShowEh, 0, 0, 0, true},    {sbNeverShowEh, 0, 100, 1, false},
  };
  for (const Case& c : cases) {
    grid->GetHorzScrollBar()->SetVisibleMode(c.mode);
    SCROLLINFO info;
    info.fMask = SIF_RANGE | SIF_PAGE;
    info.nMin = c.min;
    info.nMax = c.max;
    info.nPage = c.page;
    SetScrollInfo(bar->GetHandle(), SB_CTL, &info, FALSE);
    EXPECT_EQ(grid->GetHorzScrollBar()->NeedsScrollBar(), c.needs)
        << "mode " << int(c.mode) << " range " << c.min << ".." << c.max << " page " << c.page;
  }
}

TEST_F(DBGridScrollTest, ExternalVerticalBarStandsInForTheOwnOne) {
  Bind();
  TScrollBar* bar = NewBar("VBar", sbVertical, TRect{382, 0, 398, 200});
  grid->GetVertScrollBar()->SetExtScrollBar(bar);
  Application->ProcessMessages();
  const Integer page = grid->VisibleDataRowCount();
  SCROLLINFO own = Info(grid->GetHandle(), SB_VERT);
  EXPECT_EQ(own.nMin, own.nMax) << "the window's own bar gets no range";
  SCROLLINFO ext = Info(bar->GetHandle(), SB_CTL);
  EXPECT_EQ(ext.nMin, 1);
  EXPECT_EQ(ext.nMax, 30 + page - 1);
  EXPECT_EQ(ext.nPage, static_cast<UINT>(page));
  EXPECT_EQ(ext.nPos, 1);

  // A click on the control's lower arrow scrolls the grid as its own bar would.
  ClickAt(bar, 8, 200 - 4);
  EXPECT_EQ(RecNo(), grid->GetDataLink()->RecordCount() + 1);
  EXPECT_EQ(Info(bar->GetHandle(), SB_CTL).nPos, RecNo()) << "the control's own step does not outlast the grid's";

  grid->GetVertScrollBar()->SetVisible(false);
  EXPECT_FALSE(bar->GetVisible()) << "the external bar follows Visible";
  grid->GetVertScrollBar()->SetVisible(true);
  EXPECT_TRUE(bar->GetVisible());
}

TEST_F(DBGridScrollTest, AnExternalBarServesOneGridAndIsLetGo) {
  Bind();
  TScrollBar* bar = NewBar("VBar", sbVertical, TRect{382, 0, 398, 200});
  auto* second = new TDBGridEh(form.get());
  second->SetParent(form.get());
  second->SetBounds(0, 210, 300, 80);
  grid->GetVertScrollBar()->SetExtScrollBar(bar);
  try {
    second->GetVertScrollBar()->SetExtScrollBar(bar);
    ADD_FAILURE() << "a hooked bar was attached twice";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Possible VBar already attached to the other control.");
  }
  EXPECT_EQ(second->GetVertScrollBar()->GetExtScrollBar(), nullptr);
  EXPECT_EQ(grid->GetVertScrollBar()->GetExtScrollBar(), bar) << "the first attachment stays";

  grid->GetVertScrollBar()->SetExtScrollBar(nullptr);
  second->GetVertScrollBar()->SetExtScrollBar(bar);
  EXPECT_EQ(second->GetVertScrollBar()->GetExtScrollBar(), bar) << "detaching gave the bar its own procedure back";
  ClickAt(bar, 8, 200 - 4);
  EXPECT_EQ(RecNo(), 1) << "the first grid no longer hears the bar";

  delete bar;
  EXPECT_EQ(second->GetVertScrollBar()->GetExtScrollBar(), nullptr) << "a freed bar is forgotten";
  second->GetVertScrollBar()->SetVisible(false);

  // While designing, the bar is stored but not hooked.
  TScrollBar* other = NewBar("Other", sbVertical, TRect{382, 0, 398, 200});
  second->SetDesigning(true, false);
  second->GetVertScrollBar()->SetExtScrollBar(other);
  second->SetDesigning(false, false);
  grid->GetVertScrollBar()->SetExtScrollBar(other);
  EXPECT_EQ(grid->GetVertScrollBar()->GetExtScrollBar(), other);
}

TEST_F(DBGridScrollTest, ThumbWithoutRecordNumbersHasFivePlaces) {
  UnnumberedDataSet unnumbered(nullptr);
  unnumbered.FieldDefs()->Add("Name", ftString, 20);
  unnumbered.Open();
  for (int i = 1; i <= 40; ++i) unnumbered.AppendRecord({Variant("u" + IntToStr(i))});
  unnumbered.First();
  source->SetDataSet(&unnumbered);
  Bind();
  SCROLLINFO info = Info(grid->GetHandle(), SB_VERT);
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 4);
  EXPECT_EQ(info.nPos, 0) << "at the first record";
  const Integer page = grid->VisibleDataRowCount();
  struct Case {
    int thumb;
    Integer from, to;
  };
  const Case cases[] = {{4, 1, 40}, {1, 40, 40 - page}, {2, 10, 10}, {3, 10, 10 + page}, {0, 10, 1}};
  for (const Case& c : cases) {
    unnumbered.SetRecNo(c.from);
    Application->ProcessMessages();
    SendMessage(grid->GetHandle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, c.thumb), 0);
    EXPECT_EQ(unnumbered.GetRecNo(), c.to) << "thumb " << c.thumb << " from " << c.from;
  }
  EXPECT_EQ(Info(grid->GetHandle(), SB_VERT).nPos, 0);
  unnumbered.SetRecNo(20);
  Application->ProcessMessages();
  EXPECT_EQ(Info(grid->GetHandle(), SB_VERT).nPos, 2) << "neither end: the middle";
  source->SetDataSet(nullptr);
}

// The source takes another open data set while the grid stays bound: the bar shows the new
// one, here a data set without record numbers in its middle.
TEST_F(DBGridScrollTest, TheBarFollowsADataSetSwappedUnderTheSource) {
  Bind();
  UnnumberedDataSet unnumbered(nullptr);
  unnumbered.FieldDefs()->Add("Name", ftString, 20);
  unnumbered.Open();
  for (int i = 1; i <= 40; ++i) unnumbered.AppendRecord({Variant("u" + IntToStr(i))});
  unnumbered.First();
  source->SetDataSet(&unnumbered);
  unnumbered.SetRecNo(20);
  Application->ProcessMessages();
  SCROLLINFO info = Info(grid->GetHandle(), SB_VERT);
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(info.nMax, 4);
  EXPECT_EQ(info.nPos, 2);
  source->SetDataSet(data.get());
  data->SetRecNo(17);
  Application->ProcessMessages();
  info = Info(grid->GetHandle(), SB_VERT);
  EXPECT_EQ(info.nMax, 30 + grid->VisibleDataRowCount() - 1);
  EXPECT_EQ(info.nPos, 17);
}

TEST_F(DBGridScrollTest, TrackedThumbMovesOnceAndTheFinalPositionIsSkipped) {
  Bind();
  HWND h = grid->GetHandle();
  // The platform's tracking loop puts the thumb where the mouse is, then sends the codes.
  SCROLLINFO info;
  info.fMask = SIF_POS;
  info.nPos = 12;
  SetScrollInfo(h, SB_VERT, &info, FALSE);
  SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 12), 0);
  EXPECT_EQ(RecNo(), 12);
  data->SetRecNo(3);
  SendMessage(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 12), 0);
  EXPECT_EQ(RecNo(), 3) << "the position after a tracked drag does not move again";
}

TEST_F(DBGridScrollTest, ScrolledRowsLookAsAFullRepaintPaintsThem) {
  Bind();
  grid->GetColumns()->Items(0)->SetHideDuplicates(true);
  grid->SetFocus();
  Application->ProcessMessages();
  const Integer visible = grid->GetDataLink()->RecordCount();
  // Down from the last visible row scrolls by one; PgDn by a page (more than a screen
  // repaints everything), Up at the top scrolls back by one.
  data->SetRecNo(visible);
  Application->ProcessMessages();
  struct Step {
    UINT key;
    UINT modifiers;
    const char* what;
  };
  const Step steps[] = {{VK_DOWN, 0, "one row down: the new top row shows the value it hid"},
                        {VK_DOWN, 0, "another row down"},
                        {VK_NEXT, 0, "a page down"},
                        {VK_UP, 0, "one row up"},
                        {VK_HOME, MOD_CONTROL_KEY, "to the top"},
                        {VK_END, MOD_CONTROL_KEY, "to the bottom"}};
  for (const Step& s : steps) {
    Key(s.key, s.modifiers);
    const std::vector<COLORREF> scrolled = Pixels();
    EXPECT_TRUE(scrolled == FullRepaint()) << s.what << ", at record " << RecNo();
  }
}

TEST_F(DBGridScrollTest, BufferedPaintDrawsWhatDirectPaintDraws) {
  SetThemesEnabled(true);
  grid->SetVisible(false);
  // Buffering, once a grid starts it, stays on for that grid: compare two fresh grids.
  auto paintFresh = [&] {
    auto* fresh = new TDBGridEh(form.get());
    fresh->SetParent(form.get());
    fresh->SetBounds(0, 0, 380, 200);
    fresh->SetDataSource(source.get());
    grid = fresh;
    const std::vector<COLORREF> pixels = FullRepaint();
    fresh->SetVisible(false);
    return pixels;
  };
  const std::vector<COLORREF> buffered = paintFresh();
  ASSERT_TRUE(grid->NeedsBufferedPaint());
  TCustomDBGridEh::BufferedPaintDisabled() = true;
  const std::vector<COLORREF> direct = paintFresh();
  TCustomDBGridEh::BufferedPaintDisabled() = false;
  EXPECT_TRUE(buffered == direct);
}

// A buffered paint makes its bitmap and memory context for that paint and frees them after
// it: a grid holds no more objects between paints than when it paints directly.
TEST_F(DBGridScrollTest, BufferedPaintHoldsNoObjectsBetweenPaints) {
  SetThemesEnabled(true);
  // A fresh grid, painted directly first (buffering, once a grid starts it, stays on).
  grid->SetVisible(false);
  grid = new TDBGridEh(form.get());
  grid->SetParent(form.get());
  grid->SetBounds(0, 0, 380, 200);
  grid->SetDataSource(source.get());
  ASSERT_TRUE(grid->NeedsBufferedPaint());
  TCustomDBGridEh::BufferedPaintDisabled() = true;
  FullRepaint();
  const DWORD direct = GetGuiResources(nullptr, GR_GDIOBJECTS);
  TCustomDBGridEh::BufferedPaintDisabled() = false;
  FullRepaint();
  EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), direct);
  // A part of the client painted through the bitmap draws what a direct paint draws there.
  const std::vector<COLORREF> whole = Pixels();
  RECT part{20, 30, 200, 90};
  InvalidateRect(grid->GetHandle(), &part, FALSE);
  Application->ProcessMessages();
  EXPECT_TRUE(Pixels() == whole);
  EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), direct);
}

// Only what would flicker goes through the bitmap: themed fixed cells (themes on, not Flat,
// raised fixed cells) and the row panel.
TEST_F(DBGridScrollTest, BufferedPaintOnlyForThemedFixedCellsAndTheRowPanel) {
  Bind();
  struct Case {
    bool themes, flat, fixed3D, rowPanel, buffered;
  };
  const Case cases[] = {
      {true, false, true, false, true},   {true, true, true, false, false}, {true, false, false, false, false},
      {false, false, true, false, false}, {false, true, true, true, true},  {true, true, false, true, true},
  };
  for (const Case& c : cases) {
    SetThemesEnabled(c.themes);
    grid->SetFlat(c.flat);
    grid->SetOptionsEh(c.fixed3D ? grid->GetOptionsEh() | dghFixed3D : grid->GetOptionsEh() & ~dghFixed3D);
    grid->SetRowPanel(c.rowPanel);
    EXPECT_EQ(grid->NeedsBufferedPaint(), c.buffered)
        << "themes " << c.themes << " flat " << c.flat << " fixed3D " << c.fixed3D << " row panel " << c.rowPanel;
  }
}

// What painters and measuring use: the link's buffer records, one of them made active for
// a while, and the canvas switched between mirrored and plain mapping.
TEST_F(DBGridScrollTest, BufferRecordAccessAndCanvasMirroring) {
  Bind();
  data->SetRecNo(5);
  Application->ProcessMessages();
  const Integer active = grid->GetDataLink()->GetActiveRecord();
  EXPECT_EQ(grid->GetBufferRecordCount(), grid->GetDataLink()->RecordCount());
  EXPECT_TRUE(grid->IsActiveBufferRecord(active));
  grid->SetActiveBufferRecord(2);
  EXPECT_TRUE(grid->IsActiveBufferRecord(2));
  EXPECT_EQ(data->FieldByName("Qty")->GetAsInteger(), 5 - active + 2);
  grid->RestoreActiveBufferRecord();
  EXPECT_TRUE(grid->IsActiveBufferRecord(active));
  EXPECT_FALSE(grid->IsActiveBufferRecord(2));

  HDC dc = grid->GetCanvas()->GetHandle();
  grid->SetCanvasMirroring(true);
  POINT p{10, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, grid->GetClientWidth() - 10) << "mirrored on the client width";
  grid->SetCanvasMirroring(false);
  p = POINT{10, 0};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p.x, 10);
}

// The current row of a row-select grid is outlined while the grid has the focus, draws
// by default and is not designed.
TEST_F(DBGridScrollTest, RowFocusRectangleNeedsRowSelectDefaultDrawingAndTheFocus) {
  Bind();
  struct Case {
    bool rowSelect, defaultDrawing, focused, designing, draws;
  };
  const Case cases[] = {{true, true, true, false, true},
                        {false, true, true, false, false},
                        {true, false, true, false, false},
                        {true, true, false, false, false},
                        {true, true, true, true, false}};
  for (const Case& c : cases) {
    grid->SetOptions(c.rowSelect ? grid->GetOptions() | dgRowSelect : grid->GetOptions() & ~dgRowSelect);
    grid->SetDefaultDrawing(c.defaultDrawing);
    if (c.focused)
      grid->SetFocus();
    else
      form->SetActiveControl(nullptr);
    Application->ProcessMessages();
    grid->SetDesigning(c.designing, false);
    EXPECT_EQ(grid->DrawsRowFocusRect(), c.draws) << "row select " << c.rowSelect << " default drawing "
                                                  << c.defaultDrawing << " focused " << c.focused << " designing "
                                                  << c.designing;
    grid->SetDesigning(false, false);
  }
}

// Selections take other colours without the focus: when the focus comes or goes, what the
// grid repaints looks as a full repaint does, for every kind of selection, while only the
// selected area and the current row are repainted.
TEST_F(DBGridScrollTest, AFocusChangeRepaintsTheSelectionAndTheCurrentRow) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  Bind();
  TEdit* other = new TEdit(form.get());
  other->SetParent(form.get());
  other->SetBounds(0, 250, 100, 20);
  HWND h = grid->GetHandle();
  enum Kind { kRows, kRect, kCols, kAll };
  for (Kind kind : {kRows, kRect, kCols, kAll}) {
    SCOPED_TRACE(testing::Message() << "selection kind " << int(kind));
    grid->ClearSelection();
    grid->SetFocus();
    data->SetRecNo(3);
    Application->ProcessMessages();
    TDBGridEhSelection* selection = grid->Selection();
    switch (kind) {
      case kRows:
        grid->SelectedRows()->SelectCurrentRow(true);
        break;
      case kRect:
        selection->Rect()->MarkCell(0, data->GetBookmarkStr(), false);
        data->SetRecNo(5);
        selection->Rect()->MarkCell(1, data->GetBookmarkStr(), true);
        selection->SetSelectionType(gstRectangle);
        break;
      case kCols:
        selection->Columns()->MarkColumn(grid->GetColumns()->Items(1), false);
        selection->SetSelectionType(gstColumns);
        break;
      case kAll:
        selection->MarkAll();
        break;
    }
    Application->ProcessMessages();
    ASSERT_NE(selection->GetSelectionType(), gstNon);
    other->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(Pixels() == FullRepaint()) << "the focus went";
    grid->SetFocus();
    Application->ProcessMessages();
    EXPECT_TRUE(Pixels() == FullRepaint()) << "the focus came back";

    ValidateRect(h, nullptr);
    grid->InvalidateSelection();
    RECT dirty{};
    GetUpdateRect(h, &dirty, FALSE);
    TRect expected;
    if (kind == kAll) {
      expected = TRect{0, 0, grid->GetClientWidth(), grid->GetClientHeight()};
    } else {
      grid->CalcCellRangeRect(selection->CoveringGridRect(), expected, true);
      TRect row;
      grid->CalcCellRangeRect(TGridCellRect{0, grid->GetRow(), grid->GetColCount() - 1, grid->GetRow()}, row, true);
      UnionRect(&expected, &expected, &row);
    }
    EXPECT_EQ(TRect(dirty), expected);
  }
}

// Fewer rows than the current one: the current row moves to the last row kept first.
TEST_F(DBGridScrollTest, FewerRowsKeepTheCurrentRowInside) {
  Bind();
  data->SetRecNo(7);
  Application->ProcessMessages();
  ASSERT_GE(grid->GetRow(), 4);
  grid->SetRowCountKeepCurrent(4);
  EXPECT_EQ(grid->GetRowCount(), 4);
  EXPECT_EQ(grid->GetRow(), 3);
  grid->SetRowCountKeepCurrent(6);
  EXPECT_EQ(grid->GetRowCount(), 6);
  EXPECT_EQ(grid->GetRow(), 3) << "more rows leave the current one where it is";
}

// A button face on the mirrored canvas lands at the mirrored place but keeps its light on
// the left, and the canvas is mirrored again afterwards.
TEST_F(DBGridScrollTest, ButtonFacesOnTheMirroredCanvasAreNotFlipped) {
  SetThemesEnabled(false);
  Bind();
  const Integer width = grid->GetClientWidth();
  TCanvas* canvas = grid->GetCanvas();
  HDC window = GetDC(grid->GetHandle());
  for (bool mirrored : {false, true}) {
    SCOPED_TRACE(mirrored ? "mirrored" : "plain");
    grid->SetCanvasMirroring(mirrored);
    grid->PaintCellButton(canvas, TRect{20, 20, 40, 40}, clBtnFace, true, false, false, 0, bfkEllipsis);
    const Integer left = mirrored ? width - 40 : 20;
    const COLORREF leftEdge = GetPixel(window, left, 30);
    const COLORREF rightEdge = GetPixel(window, left + 19, 30);
    EXPECT_EQ(rightEdge, ColorToRGB(cl3DDkShadow)) << "the dark edge on the right";
    EXPECT_NE(leftEdge, ColorToRGB(cl3DDkShadow));
    POINT p{10, 0};
    LPtoDP(canvas->GetHandle(), &p, 1);
    EXPECT_EQ(p.x, mirrored ? width - 10 : 10) << "the mapping is as it was";
    grid->SetCanvasMirroring(false);
  }
  ReleaseDC(grid->GetHandle(), window);
}

TEST_F(DBGridScrollTest, HorizontalMessagesAndTheExternalHorizontalBar) {
  grid->SetVisible(false);
  SetUpGrid({{"A", {ftString, 30}}, {"B", {ftString, 30}}, {"C", {ftString, 30}}, {"D", {ftString, 30}},
             {"E", {ftString, 30}}, {"F", {ftString, 30}}},
            300, 150);
  data->AppendRecord({Variant("a"), Variant("b"), Variant("c"), Variant("d"), Variant("e"), Variant("f")});
  Bind();
  TScrollBar* bar = NewBar("HBar", sbHorizontal, TRect{0, 160, 300, 176});
  grid->GetHorzScrollBar()->SetExtScrollBar(bar);
  // Whole columns: the bar's steps are columns.
  grid->GetHorzScrollBar()->SetSmoothStep(false);
  Application->ProcessMessages();
  HWND h = grid->GetHandle();
  EXPECT_EQ(grid->GetLeftCol(), 1);
  SCROLLINFO ext = Info(bar->GetHandle(), SB_CTL);
  EXPECT_EQ(ext.nMax, 127);
  EXPECT_EQ(ext.nPos, 0);
  ClickAt(bar, 300 - 4, 8);  // the right arrow
  EXPECT_EQ(grid->GetLeftCol(), 2);
  ext = Info(bar->GetHandle(), SB_CTL);
  EXPECT_GT(ext.nPos, 0);
  SendMessage(h, WM_HSCROLL, SB_BOTTOM, 0);
  const Integer maxLeft = grid->GetLeftCol();
  EXPECT_EQ(Info(bar->GetHandle(), SB_CTL).nPos, 127) << "the last column whole: the end of the scale";
  SendMessage(h, WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(grid->GetLeftCol(), 1);
  EXPECT_EQ(Info(bar->GetHandle(), SB_CTL).nPos, 0);
  // A tracked thumb scrolls at once, as the position would.
  SendMessage(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 127), 0);
  EXPECT_EQ(grid->GetLeftCol(), maxLeft);
  grid->GetHorzScrollBar()->SetTracking(false);
  SendMessage(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 0), 0);
  EXPECT_EQ(grid->GetLeftCol(), maxLeft) << "untracked, the drag waits for the thumb's release";

  // Every column fits: the scale has no range and no division by zero happens.
  grid->SetBounds(0, 0, 1200, 150);
  Application->ProcessMessages();
  SendMessage(h, WM_HSCROLL, SB_TOP, 0);
  ext = Info(bar->GetHandle(), SB_CTL);
  EXPECT_EQ(ext.nMax, 0);
  EXPECT_EQ(ext.nPos, 0);
}

// SmoothStep (on by default) scrolls the columns by pixels: the arrows step a part of a
// column, and the external bar keeps its 0..127 scale as the share of the pixel travel, its
// thumb read back on the same scale (not as 127 pixels).
TEST_F(DBGridScrollTest, SmoothHorizontalStepsAndTheExternalBarScale) {
  grid->SetVisible(false);
  SetUpGrid({{"A", {ftString, 30}}, {"B", {ftString, 30}}, {"C", {ftString, 30}}, {"D", {ftString, 30}},
             {"E", {ftString, 30}}, {"F", {ftString, 30}}},
            300, 150);
  data->AppendRecord({Variant("a"), Variant("b"), Variant("c"), Variant("d"), Variant("e"), Variant("f")});
  Bind();
  ASSERT_TRUE(grid->GetHorzScrollBar()->GetSmoothStep());
  HWND h = grid->GetHandle();
  SCROLLINFO own = Info(h, SB_HORZ);
  EXPECT_EQ(own.nMax + 1, grid->GetHorzRange()) << "the grid's own bar counts pixels";
  SendMessage(h, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->GetLeftCol(), 1) << "a step is a part of a column";
  EXPECT_GT(grid->GetHorzCellOffset(), 0);
  SendMessage(h, WM_HSCROLL, SB_LINEUP, 0);
  EXPECT_EQ(grid->GetHorzCellOffset(), 0);

  TScrollBar* bar = NewBar("HBar", sbHorizontal, TRect{0, 160, 300, 176});
  grid->GetHorzScrollBar()->SetExtScrollBar(bar);
  Application->ProcessMessages();
  h = grid->GetHandle();  // without a bar of its own the window was made again
  EXPECT_EQ(Info(bar->GetHandle(), SB_CTL).nMax, 127);
  ClickAt(bar, 300 - 4, 8);  // the right arrow
  EXPECT_GT(grid->GetHorzCellOffset(), 0);
  EXPECT_GT(Info(bar->GetHandle(), SB_CTL).nPos, 0);
  SendMessage(h, WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(Info(bar->GetHandle(), SB_CTL).nPos, 127) << "the end of the content is the end of the scale";
  const Integer endLeft = grid->GetLeftCol();
  const Integer endOffset = grid->GetHorzCellOffset();
  // The bar's own thumb, forwarded as the bar sends it.
  const LPARAM from = reinterpret_cast<LPARAM>(bar->GetHandle());
  SendMessage(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 0), from);
  EXPECT_EQ(grid->GetLeftCol(), 1);
  EXPECT_EQ(grid->GetHorzCellOffset(), 0);
  SendMessage(h, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 127), from);
  EXPECT_EQ(grid->GetLeftCol(), endLeft) << "127 on the bar is the end, not 127 pixels";
  EXPECT_EQ(grid->GetHorzCellOffset(), endOffset);
  EXPECT_EQ(Info(bar->GetHandle(), SB_CTL).nPos, 127);

  // Switching to whole columns brings the left column back whole.
  grid->GetHorzScrollBar()->SetSmoothStep(false);
  EXPECT_EQ(grid->GetHorzCellOffset(), 0);
  SendMessage(h, WM_HSCROLL, SB_TOP, 0);
  SendMessage(h, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(grid->GetLeftCol(), 2) << "now a step is a column";
}

TEST_F(DBGridScrollTest, AnOpenPickListTakesTheWheel) {
  Bind();
  for (const char* pick : {"r1", "r2", "r3", "r4"}) grid->GetColumns()->Items(0)->GetPickList()->Add(pick);
  grid->SetFocus();
  Application->ProcessMessages();
  Key(VK_F2);
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(grid->GetInplaceEditor());
  ASSERT_NE(editor, nullptr);
  AltKey(VK_DOWN);
  ASSERT_TRUE(editor->ListShown());
  // The list answers for the wheel itself (here through its event).
  Integer listWheels = 0;
  editor->PickList()->OnMouseWheel = [&](TObject*, TShiftState, Integer, TPoint, bool& handled) {
    ++listWheels;
    handled = true;
  };
  const POINT p = StdControlTest::At(grid, 50, 50);
  SendMessage(grid->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(p.x, p.y));
  Application->ProcessMessages();
  EXPECT_EQ(listWheels, 1);
  EXPECT_EQ(RecNo(), 1) << "the list, not the data set, took the wheel";
  Key(VK_ESCAPE);
  Key(VK_ESCAPE);
  ASSERT_FALSE(editor->ListShown());
  SendMessage(grid->GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(p.x, p.y));
  Application->ProcessMessages();
  EXPECT_EQ(RecNo(), 2) << "with the list closed the wheel steps one record";
}

TEST_F(DBGridScrollTest, LayoutsCarryTheBarSettings) {
  grid->GetVertScrollBar()->SetVisible(false);
  grid->GetVertScrollBar()->SetTracking(false);
  grid->GetHorzScrollBar()->SetVisible(false);
  const AnsiString written = ComponentToLayout(grid);
  EXPECT_NE(written.find("VertScrollBar.VisibleMode = sbNeverShowEh"), std::string::npos) << written;
  EXPECT_EQ(written.find("VertScrollBar.Visible "), std::string::npos) << "the mode carries it";
  EXPECT_NE(written.find("VertScrollBar.Tracking = False"), std::string::npos) << written;
  EXPECT_NE(written.find("HorzScrollBar.Visible = False"), std::string::npos) << written;

  RegisterStandardClasses();
  const AnsiString layout =
      "object Rules: TForm\n"
      "  object sbV: TScrollBar\n"
      "    Kind = sbVertical\n"
      "  end\n"
      "  object dgRules: TDBGridEh\n"
      "    VertScrollBar.ExtScrollBar = sbV\n"
      "    VertScrollBar.VisibleMode = sbAlwaysShowEh\n"
      "  end\n"
      "end\n";
  TForm rules(nullptr);
  TReader reader(layout, "rules");
  reader.ReadRootComponent(&rules);
  auto* read = dynamic_cast<TDBGridEh*>(rules.FindComponent("dgRules"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->GetVertScrollBar()->GetExtScrollBar(), rules.FindComponent("sbV"));
  EXPECT_EQ(read->GetVertScrollBar()->GetVisibleMode(), sbAlwaysShowEh);

  // The vertical bar's Visible is read by name as well, though its mode is what is written.
  const AnsiString hidden =
      "object Rules: TForm\n"
      "  object dgRules: TDBGridEh\n"
      "    VertScrollBar.Visible = False\n"
      "  end\n"
      "end\n";
  TForm other(nullptr);
  TReader hiddenReader(hidden, "other");
  hiddenReader.ReadRootComponent(&other);
  auto* hiddenGrid = dynamic_cast<TDBGridEh*>(other.FindComponent("dgRules"));
  ASSERT_NE(hiddenGrid, nullptr);
  EXPECT_EQ(hiddenGrid->GetVertScrollBar()->GetVisibleMode(), sbNeverShowEh);
  const AnsiString rewritten = ComponentToLayout(hiddenGrid);
  EXPECT_NE(rewritten.find("VertScrollBar.VisibleMode = sbNeverShowEh"), std::string::npos) << rewritten;
  EXPECT_EQ(rewritten.find("VertScrollBar.Visible "), std::string::npos) << rewritten;
}

// A row-selection drag held outside the data area: the first tick comes after 60 ms, each
// tick moves min(d div 6, 8) records, the next comes after max(200 - 15 d, 0) ms (d: pixels
// from the data area's edge, counted from its last pixel row below).
TEST_F(DBGridScrollTest, DragAutoScrollPacesByDistance) {
  struct Case {
    int d;            // pixels outside; negative: above
    Integer perTick;  // records moved by each tick
    Integer interval;
  };
  const Case cases[] = {{1, 0, 185}, {6, 1, 110}, {13, 2, 5}, {30, 5, 0}, {100, 8, 0}, {-12, -2, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "d = " << c.d);
    clock->now += 1000;  // no double click with the previous case's press
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    Bind();
    data->SetRecNo(c.d < 0 ? 20 : 1);
    Application->ProcessMessages();
    TRect cell;
    grid->GetCellRect(0, grid->GetRow(), cell);
    Press(grid, 4, (cell.top + cell.bottom) / 2);
    TRect area;
    grid->DataAreaRect(area);
    const int y = c.d < 0 ? area.top + c.d : area.bottom - 1 + c.d;
    InputMouseMove(StdControlTest::At(grid, 60, y));
    Application->ProcessMessages();
    EXPECT_EQ(grid->DragScrollInterval(), 60);
    const Integer start = RecNo();
    Advance(60);
    EXPECT_EQ(RecNo(), start + c.perTick);
    EXPECT_EQ(grid->DragScrollInterval(), c.interval);
    Advance(c.interval);
    EXPECT_EQ(RecNo(), start + 2 * c.perTick) << "the next tick at the new interval";
    EXPECT_TRUE(grid->SelectedRows()->IsCurrentRowSelected()) << "the rows passed are selected";
    // Back inside the data area the next tick stops the timer.
    InputMouseMove(StdControlTest::At(grid, 60, (area.top + area.bottom) / 2));
    Application->ProcessMessages();
    Advance(std::max<Integer>(c.interval, 10));
    EXPECT_EQ(grid->DragScrollInterval(), -1);
    Release(grid, 60, (area.top + area.bottom) / 2);
    grid->ClearSelection();
  }
}

}  // namespace

namespace {

// The rule editor's grid: two narrow columns and row selection over a few records. The
// horizontal bar stays, greyed, while the columns fit, so the client area keeps its size;
// the vertical bar's range runs over the records plus the rows shown, so it scrolls whenever
// there is more than one record, and a single record leaves nothing to scroll.
TEST_F(DBGridScrollTest, BarsStayWhenTheContentFits) {
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  Bind();
  grid->GetColumns()->Items(0)->SetWidth(60);
  grid->GetColumns()->Items(1)->SetWidth(120);
  Application->ProcessMessages();
  const Integer page = grid->GetVisibleRowCount();
  ASSERT_GT(page, 5);
  struct Case {
    Integer records;
    bool vertical;
  } cases[] = {{30, true}, {page + 1, true}, {page, true}, {4, true}, {2, true}, {1, false}};
  for (const Case& c : cases) {
    while (data->GetRecordCount() > c.records) {
      data->Last();
      data->Delete();
    }
    data->First();
    Application->ProcessMessages();
    EXPECT_TRUE(HasStyle(WS_HSCROLL)) << c.records << " records: the bar stays";
    ScrollBarGeometry g{};
    ASSERT_TRUE(GetScrollBarGeometry(grid->GetHandle(), SB_HORZ, &g));
    EXPECT_TRUE(IsRectEmpty(&g.thumb)) << c.records << " records: the two columns fit, nothing to scroll";
    EXPECT_EQ(HasStyle(WS_VSCROLL), c.vertical) << c.records << " records, " << page << " rows shown";
  }
}

}  // namespace

// An external bar with the mode "always shown": the grid's own bar stays hidden, as the
// external control stands in for it (showing it disabled resized the grid, which laid
// out its bar again without end).
// Scroll bars switched on over columns just wider than the grid and a single record settle:
// a bar that appears shrinks the client, which may call for the other bar, and no more.
TEST_F(DBGridScrollTest, ScrollBarsSwitchedOnSettleOverColumnsJustWiderThanTheGrid) {
  struct Case {
    Integer width, height, columnWidth, records;
  } cases[] = {{300, 150, 100, 1}, {300, 150, 99, 1}, {300, 150, 100, 5}, {302, 150, 100, 1}, {300, 60, 100, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " columns " +
                 std::to_string(c.columnWidth) + " records " + std::to_string(c.records));
    while (data->GetRecordCount() > c.records) {
      data->Last();
      data->Delete();
    }
    grid->SetScrollBars(gssNone);
    grid->SetBounds(0, 0, c.width, c.height);
    Bind();
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetWidth(c.columnWidth);
    Application->ProcessMessages();
    for (TGridScrollStyleEh style : {gssBoth, gssHorizontal, gssVertical, gssNone, gssBoth}) {
      grid->SetScrollBars(style);
      Application->ProcessMessages();
      EXPECT_EQ(grid->GetScrollBars(), style);
      // The columns never fit: the horizontal bar is there whenever the grid has one.
      EXPECT_EQ(HasStyle(WS_HSCROLL), (style & gssHorizontal) != 0) << static_cast<int>(style);
    }
  }
}

TEST_F(DBGridScrollTest, AlwaysShownWithAnExternalBarKeepsTheOwnBarHidden) {
  Bind();
  TScrollBar* vbar = NewBar("VBar", sbVertical, TRect{382, 0, 398, 200});
  TScrollBar* hbar = NewBar("HBar", sbHorizontal, TRect{0, 210, 300, 226});
  grid->GetVertScrollBar()->SetExtScrollBar(vbar);
  grid->GetHorzScrollBar()->SetExtScrollBar(hbar);
  Application->ProcessMessages();
  grid->GetVertScrollBar()->SetVisibleMode(sbAlwaysShowEh);
  grid->GetHorzScrollBar()->SetVisibleMode(sbAlwaysShowEh);
  Application->ProcessMessages();
  EXPECT_FALSE(HasStyle(WS_VSCROLL));
  EXPECT_FALSE(HasStyle(WS_HSCROLL));
  EXPECT_TRUE(vbar->GetVisible());
  EXPECT_EQ(Info(vbar->GetHandle(), SB_CTL).nMax, 30 + grid->VisibleDataRowCount() - 1) << "the external bar keeps the range";
}
