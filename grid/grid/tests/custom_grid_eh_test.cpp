// The base grid's layout on the fake backend: count changes and their refusals, extents
// that survive inserts and moves, and hit tests against the shown window.
#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/inplace_edit.h"

#include "platform/classes/filer.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"
#include "platform/ui/testing/std_control_test.h"

namespace {

class TestGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::AdjustCellCount;
  using TCustomGridEh::RemoveColumn;
  using TCustomGridEh::RemoveRow;
  using TCustomGridEh::TCustomGridEh;
  std::vector<TGridCoord> drawn;  // cells painted inside the clip since last cleared

 protected:
  void DrawCellContent(Integer col, Integer row, const TRect& rect, TGridDrawState) override {
    if (RectVisible(GetCanvas()->GetHandle(), &rect)) drawn.push_back(TGridCoord{col, row});
  }
};

class CustomGridTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    grid = new TestGrid(form.get());
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 200);
  }
  // The message of the grid error fn raises, or "" when it raises none.
  template <typename F>
  static std::string ErrorOf(F fn) {
    try {
      fn();
    } catch (const EInvalidGridOperationEh& e) {
      return e.what();
    }
    return "";
  }
  TestGrid* grid = nullptr;  // owned by the form
};

TEST_F(CustomGridTest, CountChangesAndRefusals) {
  grid->SetColCount(0);
  EXPECT_EQ(grid->GetColCount(), 1);
  EXPECT_EQ(grid->GetFixedCols(), 0);
  grid->SetColCount(6);
  grid->SetFixedCols(2);
  grid->SetFrozenCols(5);
  EXPECT_EQ(grid->GetFrozenCols(), 2) << "frozen columns are the last fixed ones";
  struct Case {
    const char* name;
    std::function<void()> change;
    const char* message;
  };
  const Case cases[] = {
      {"fixed = count", [&] { grid->SetFixedCols(6); }, "Fixed column count must be less than column count"},
      {"fixed rows = count", [&] { grid->SetFixedRows(5); }, "Fixed row count must be less than row count"},
      {"negative fixed", [&] { grid->SetFixedCols(-1); }, "Grid index out of range"},
      {"negative contra", [&] { grid->SetContraColCount(-1); }, "FContraColCount can not be negative."},
      {"negative contra rows", [&] { grid->SetContraRowCount(-2); }, "FContraRowCount can not be negative."},
      {"width beyond", [&] { grid->SetColWidth(6, 10); }, "Grid index out of range"},
      {"delete too many", [&] { grid->AdjustCellCount(3, -5, true); }, "Too many rows or columns deleted"},
  };
  for (const Case& c : cases) EXPECT_EQ(ErrorOf(c.change), c.message) << c.name;
  EXPECT_EQ(grid->GetColCount(), 6);
  EXPECT_EQ(grid->GetRowCount(), 5);
  EXPECT_EQ(grid->GetContraColCount(), 0);
}

// Fewer rows cut a selection that reached past them: its far corner comes to the new last
// row and into view, the current cell staying where it is.
TEST_F(CustomGridTest, AnchorBeyondTheNewCountMovesIntoView) {
  grid->SetRowCount(40);
  ShowForm();
  grid->MoveCurrentCell(1, 1, true, true);
  grid->MoveAnchorCell(TGridCoord{3, 35}, true);
  grid->SetTopRow(1);
  grid->SetRowCount(20);
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{1, 1}));
  EXPECT_EQ(grid->GetAnchor(), (TGridCoord{3, 19}));
  TRect r;
  grid->GetCellRect(3, 19, r);
  EXPECT_LT(r.top, r.bottom) << "row 19 is shown; top row " << grid->GetTopRow();
  EXPECT_EQ(grid->GetSelection(), (TGridCellRect{1, 1, 3, 19}));
}

TEST_F(CustomGridTest, InsertedCellsTakeTheDefaultAndLaterOnesKeepTheirWidths) {
  grid->SetContraColCount(1);
  grid->SetColWidth(3, 40);
  grid->SetColWidth(4, 50);
  grid->SetColWidth(5, 30);  // the contra column
  grid->AdjustCellCount(3, 2, false);
  EXPECT_EQ(grid->GetColCount(), 7);
  const Integer widths[] = {64, 64, 64, 64, 64, 40, 50, 30};
  for (Integer i = 0; i < 8; ++i) EXPECT_EQ(grid->GetColWidth(i), widths[i]) << i;
  grid->SetColCount(5);
  EXPECT_EQ(grid->GetColWidth(3), 64);
  EXPECT_EQ(grid->GetColWidth(5), 30) << "the contra column keeps its width";
}

TEST_F(CustomGridTest, InsertingBeforeTheVisibleRowsMovesNoPixels) {
  grid->SetRowCount(40);
  ShowForm();
  grid->SetTopRow(20);
  Application->ProcessMessages();
  grid->drawn.clear();
  grid->AdjustCellCount(3, 2, true);
  Application->ProcessMessages();
  EXPECT_EQ(grid->GetRowCount(), 42);
  EXPECT_TRUE(grid->drawn.empty()) << "rows 3 and 4 lie above the view";
  grid->AdjustCellCount(21, 1, true);
  Application->ProcessMessages();
  EXPECT_FALSE(grid->drawn.empty()) << "the rows from 21 on slide down and row 21 is drawn";
}

TEST_F(CustomGridTest, BorderAnd3DLookRecreateTheWindow) {
  ShowForm();
  EXPECT_TRUE(GetWindowLong(grid->GetHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  HWND before = grid->GetHandle();
  grid->SetCtl3D(false);
  Application->ProcessMessages();
  EXPECT_NE(grid->GetHandle(), before);
  EXPECT_FALSE(GetWindowLong(grid->GetHandle(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
  EXPECT_TRUE(GetWindowLong(grid->GetHandle(), GWL_STYLE) & WS_BORDER) << "a thin border without the 3D look";
  grid->SetBorderStyle(bsNone);
  Application->ProcessMessages();
  EXPECT_FALSE(GetWindowLong(grid->GetHandle(), GWL_STYLE) & WS_BORDER);
  EXPECT_TRUE(GetWindowLong(grid->GetHandle(), GWL_STYLE) & WS_VSCROLL) << "the five rows fit: the bar stays, greyed";
  EXPECT_EQ(grid->GetClientWidth(), 300 - GetSystemMetrics(SM_CXVSCROLL)) << "no border: only the scroll bar";
}

TEST_F(CustomGridTest, FocusWithoutAParentFormIsTheWindowsFocus) {
  ShowForm();
  auto* loose = new TestGrid(form.get());
  loose->SetParentWindow(form->GetHandle());
  loose->SetBounds(0, 0, 100, 100);
  loose->SetVisible(true);
  loose->HandleNeeded();
  ::SetFocus(loose->GetHandle());
  EXPECT_TRUE(loose->IsFocusedGrid());
  ::SetFocus(grid->GetHandle());
  EXPECT_FALSE(loose->IsFocusedGrid());
  EXPECT_TRUE(grid->IsFocusedGrid()) << "with a form: the form's active control";
}

// A grid of its own class (not the data grid) tells of a double click once, wherever it
// lands: on a cell or on the empty room past the last one.
TEST_F(CustomGridTest, ADoubleClickFiresOnDblClickOnce) {
  grid->SetColCount(3);
  grid->SetRowCount(3);
  ShowForm();
  Integer doubled = 0;
  Integer clicked = 0;
  grid->OnDblClick = [&](TObject*) { ++doubled; };
  grid->OnClick = [&](TObject*) { ++clicked; };
  TRect cell;
  grid->GetCellRect(1, 1, cell);
  // (The empty room ends where the greyed scroll bars begin.)
  const TPoint points[] = {{cell.left + 3, cell.top + 3},
                           {grid->GetClientWidth() - 10, grid->GetClientHeight() - 10}};
  for (const TPoint& p : points) {
    SCOPED_TRACE(p.x);
    doubled = 0;
    ClickAt(grid, p.x, p.y);
    EXPECT_EQ(doubled, 0);
    ClickAt(grid, p.x, p.y);
    EXPECT_EQ(doubled, 1);
    clock->now += GetDoubleClickTime() + 1;
  }
}

TEST_F(CustomGridTest, MovedColumnTakesItsWidthAndTheCurrentCellAlong) {
  grid->SetColCount(6);
  grid->SetColWidth(1, 11);
  grid->SetColWidth(2, 22);
  grid->SetColWidth(3, 33);
  grid->MoveCurrentCell(2, 1, true, true);
  grid->MoveColumn(2, 4);
  const Integer widths[] = {64, 11, 33, 64, 22, 64};
  for (Integer i = 0; i < 6; ++i) EXPECT_EQ(grid->GetColWidth(i), widths[i]) << i;
  EXPECT_EQ(grid->GetCol(), 4);
  grid->MoveColumn(4, 1);
  EXPECT_EQ(grid->GetCol(), 1);
  EXPECT_EQ(grid->GetColWidth(1), 22);
}

// The Tab stop is the column's own, stored widths or not.
TEST_F(CustomGridTest, MovedColumnTakesItsTabStopAlong) {
  struct Case {
    const char* name;
    bool widthsStored;
  };
  const Case cases[] = {{"default widths", false}, {"a width set", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto* g = new TestGrid(form.get());
    g->SetColCount(6);
    if (c.widthsStored) g->SetColWidth(5, 30);
    g->SetColTabStop(2, false);
    g->MoveColumn(2, 4);
    const bool stops[] = {true, true, true, true, false, true};
    for (Integer i = 0; i < 6; ++i) EXPECT_EQ(g->IsColTabStop(i), stops[i]) << i;
  }
}

TEST_F(CustomGridTest, RemovedCellsTakeTheirExtentAlongAndContraCellsKeepTheirs) {
  grid->SetColCount(5);
  grid->SetRowCount(5);
  grid->SetContraColCount(1);
  grid->SetContraRowCount(1);
  grid->SetColWidth(2, 20);
  grid->SetColWidth(5, 99);  // the contra column
  grid->SetRowHeight(2, 21);
  grid->SetRowHeight(5, 98);  // the contra row
  grid->RemoveColumn(2);
  grid->RemoveRow(2);
  EXPECT_EQ(grid->GetColCount(), 4);
  EXPECT_EQ(grid->GetRowCount(), 4);
  for (Integer i = 0; i < 4; ++i) {
    EXPECT_EQ(grid->GetColWidth(i), 64) << i;
    EXPECT_EQ(grid->GetRowHeight(i), 24) << i;
  }
  EXPECT_EQ(grid->GetColWidth(4), 99);
  EXPECT_EQ(grid->GetRowHeight(4), 98);
}

// Removing the current row leaves the current cell on a neighbour of the removed row: the one
// above it, or, for the first row, the one that takes its place.
TEST_F(CustomGridTest, RemovingTheCurrentRowKeepsTheCurrentCellNearby) {
  struct Case {
    Integer current, removed, expected;
  };
  const Case cases[] = {{0, 0, 0}, {2, 2, 1}, {3, 1, 2}, {1, 3, 1}};
  ShowForm();
  for (const Case& c : cases) {
    grid->SetRowCount(5);
    grid->SetFixedRows(0);
    grid->MoveCurrentCell(1, c.current, true, true);
    grid->RemoveRow(c.removed);
    EXPECT_EQ(grid->GetRowCount(), 4);
    EXPECT_EQ(grid->GetRow(), c.expected) << "current " << c.current << ", removed " << c.removed;
  }
}

TEST_F(CustomGridTest, HitTestMissesBothAxesWhenEitherMisses) {
  ShowForm();
  // Default extents 64 x 24 with one-pixel lines: column 1 spans 65..128 and its line 129, row 1 25..48 and its line 49.
  struct Case {
    Integer x, y;
    TGridCoord cell;
  };
  const Case cases[] = {
      {0, 0, {0, 0}}, {64, 24, {0, 0}}, {65, 25, {1, 1}}, {129, 49, {1, 1}}, {130, 50, {2, 2}},
      {-1, 30, {-1, -1}}, {70, 130, {-1, -1}}, {270, 30, {4, 1}},
  };
  for (const Case& c : cases) EXPECT_EQ(grid->HitTestCell(c.x, c.y), c.cell) << c.x << "," << c.y;
  TRect r;
  grid->GetCellRect(2, 3, r);
  EXPECT_EQ(r, (TRect{130, 75, 194, 99}));
}

TEST_F(CustomGridTest, ExtentsGoIntoTheLayoutOnlyOnceSet) {
  EXPECT_EQ(ComponentToLayout(grid).find("ColWidths"), std::string::npos);
  grid->SetColWidth(2, 40);
  grid->SetRowHeight(1, 30);
  const AnsiString layout = ComponentToLayout(grid);
  EXPECT_NE(layout.find("ColWidths = (\n"), std::string::npos) << layout;
  EXPECT_NE(layout.find("40"), std::string::npos);
  EXPECT_NE(layout.find("RowHeights"), std::string::npos);
}

}  // namespace

namespace {

// A failing mouse-down handler costs nothing but its own work: the press has already moved
// the current cell, and the failure stops in the grid, for every button.
TEST_F(CustomGridTest, AFailingMouseDownHandlerIsDropped) {
  grid->SetColCount(6);
  grid->SetRowCount(6);
  ShowForm();
  Integer calls = 0;
  grid->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, Integer, Integer) {
    ++calls;
    throw Exception("handler failed");
  };
  std::vector<std::string> reported;
  Application->OnException = [&](TObject*, Exception& e) { reported.push_back(e.Message); };
  TRect cell;
  grid->GetCellRect(3, 2, cell);
  for (MouseButton button : {MouseButton::Left, MouseButton::Right, MouseButton::Middle})
    ClickAt(grid, cell.left + 3, cell.top + 3, button);
  Application->OnException = nullptr;
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(reported.empty()) << reported.front();
  EXPECT_EQ(grid->GetCurrentCell(), (TGridCoord{3, 2}));
  EXPECT_EQ(grid->GetGridState(), grsNormal);
}

}  // namespace

namespace {

// A grid tears down its cell editor before its own parts: the editor, a child that may still
// reach its grid, goes while the grid is whole; then the control with its window and the
// components it owns; the line colours last.
class TeardownGrid : public TCustomGridEh {
 public:
  using TCustomGridEh::TCustomGridEh;
  std::vector<std::string>* log = nullptr;

  class LoggedColors : public TGridLineColorsEh {
   public:
    LoggedColors(TCustomGridEh* grid, std::vector<std::string>* log) : TGridLineColorsEh(grid), log_(log) {}
    ~LoggedColors() override {
      log_->push_back(window != nullptr && IsWindow(window) ? "line colours, window alive" : "line colours");
    }
    HWND window = nullptr;  // the grid's, when the test watches it

   private:
    std::vector<std::string>* log_;
  };
  class LoggedComponent : public TComponent {
   public:
    LoggedComponent(TComponent* owner, std::vector<std::string>* log) : TComponent(owner), log_(log) {}
    ~LoggedComponent() override { log_->push_back("owned component"); }

   private:
    std::vector<std::string>* log_;
  };

 protected:
  class LoggedEditor : public TInplaceEdit {
   public:
    LoggedEditor(TComponent* owner, std::vector<std::string>* log) : TInplaceEdit(owner), log_(log) {}
    ~LoggedEditor() override { log_->push_back("editor"); }

   private:
    std::vector<std::string>* log_;
  };
  void DrawCellContent(Integer, Integer, const TRect&, TGridDrawState) override {}
  std::unique_ptr<TGridLineColorsEh> CreateGridLineColors() override {
    return std::make_unique<LoggedColors>(this, log);
  }
  TInplaceEdit* CreateInplaceEditor() override { return new LoggedEditor(this, log); }
};

TEST_F(CustomGridTest, TheEditorGoesFirstAndTheLineColoursAfterTheControl) {
  std::vector<std::string> log;
  auto* g = new TeardownGrid(form.get());
  g->log = &log;
  g->SetParent(form.get());
  g->SetBounds(0, 0, 200, 100);
  g->SetOptions(g->GetOptions() | bgoEditing);
  ShowForm();
  g->SetFocus();
  g->SetEditorMode(true);
  ASSERT_NE(g->GetInplaceEditor(), nullptr);
  new TeardownGrid::LoggedComponent(g, &log);
  static_cast<TeardownGrid::LoggedColors*>(g->GetGridLineColors())->window = g->GetHandle();
  delete g;
  EXPECT_EQ(log, (std::vector<std::string>{"editor", "owned component", "line colours"}));
}

TEST_F(CustomGridTest, AGridWhoseEditorWasFreedElsewhereGoesCleanly) {
  std::vector<std::string> log;
  auto* g = new TeardownGrid(form.get());
  g->log = &log;
  g->SetParent(form.get());
  g->SetOptions(g->GetOptions() | bgoEditing);
  ShowForm();
  g->SetFocus();
  g->SetEditorMode(true);
  delete g->GetInplaceEditor();
  delete g;
  EXPECT_EQ(log, (std::vector<std::string>{"editor", "line colours"})) << "the editor is freed once";
}

}  // namespace
