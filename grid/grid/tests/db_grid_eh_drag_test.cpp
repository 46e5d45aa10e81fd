// The data grid's automatic drag through real input: a press on the selection (rows,
// rectangle or columns) keeps it and the first move starts dragging the grid to another
// control; a release without a move is a click on the selection; a press elsewhere selects
// as usual; DragMode is the grid's own again after every press.
#include "grid/grid/db_grid_eh.h"

#include <functional>
#include <string>
#include <vector>

#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/class_registry.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/controls/dock.h"

namespace {

using Strings = std::vector<std::string>;

class TDropPad : public TCustomControl {
 public:
  using TCustomControl::TCustomControl;
};

class DBGridDragTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftInteger, 0}}, {"B", {ftInteger, 0}}, {"C", {ftInteger, 0}}}, 200, 250);
    for (int i = 1; i <= 8; ++i) data->AppendRecord({Variant(i), Variant(i * 10), Variant(i * 100)});
    data->First();
    grid->SetDataSource(source.get());
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetWidth(50);
    grid->SetOptions(grid->GetOptions() | dgMultiSelect);
    grid->SetDragMode(dmAutomatic);
    grid->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, Integer, Integer) { log.push_back("mousedown"); };
    grid->OnEndDrag = [this](TObject*, TObject* target, Integer, Integer) {
      log.push_back(target == pad ? "end pad" : "end none");
    };
    pad = new TDropPad(form.get());
    pad->SetParent(form.get());
    pad->SetBounds(250, 0, 100, 100);
    pad->OnDragOver = [this](TObject*, TObject* src, Integer, Integer, TDragState, bool& accept) {
      accept = src == grid;
    };
    pad->OnDragDrop = [this](TObject*, TObject* src, Integer, Integer) { log.push_back(src == grid ? "drop" : "drop ?"); };
    Application->ProcessMessages();
  }
  TPoint CellCenter(Integer col, Integer row) {
    TRect r;
    grid->GetCellRect(col, row, r);
    return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void PressCell(Integer col, Integer row, UINT modifiers = 0) {
    const TPoint p = CellCenter(col, row);
    InputMouseMove(At(grid, p.x, p.y));
    InputMouseButton(MouseButton::Left, true, At(grid, p.x, p.y), modifiers);
    Application->ProcessMessages();
  }
  void ReleaseCell(Integer col, Integer row, UINT modifiers = 0) {
    const TPoint p = CellCenter(col, row);
    InputMouseButton(MouseButton::Left, false, At(grid, p.x, p.y), modifiers);
    Application->ProcessMessages();
  }
  void MoveTo(TControl* control, int x, int y) {
    InputMouseMove(At(control, x, y));
    Application->ProcessMessages();
  }
  TBookmarkStr BookmarkOf(Integer recNo) {
    data->SetRecNo(recNo);
    return data->GetBookmarkStr();
  }
  // The records (1-based) whose cell of data column col is selected.
  std::vector<Integer> SelectedIn(Integer col) {
    std::vector<Integer> out;
    const Integer keep = data->GetRecNo();
    for (Integer i = 1; i <= 8; ++i)
      if (grid->Selection()->IsDataCellSelected(col, BookmarkOf(i))) out.push_back(i);
    data->SetRecNo(keep);
    return out;
  }
  Integer RecNo() { return data->GetRecNo(); }

  TDropPad* pad = nullptr;
  Strings log;
};

TEST_F(DBGridDragTest, APressOnTheSelectionKeepsItAndAMoveDragsTheGrid) {
  const struct {
    const char* name;
    std::function<void()> select;
    std::vector<Integer> selectedInColumn1;
  } cases[] = {
      {"rows",
       [this] {
         grid->SetOptions(grid->GetOptions() | dgRowSelect);
         grid->SelectedRows()->SelectCurrentRow(true);
         data->SetRecNo(2);
         grid->SelectedRows()->SelectCurrentRow(true);
         data->SetRecNo(5);
         grid->SelectedRows()->SelectCurrentRow(true);
         data->First();
       },
       {1, 2, 5}},
      {"rectangle",
       [this] {
         grid->Selection()->Rect()->MarkCell(0, BookmarkOf(2), false);
         grid->Selection()->Rect()->MarkCell(1, BookmarkOf(5), true);
         data->First();
       },
       {2, 3, 4, 5}},
      {"columns",
       [this] { grid->Selection()->Columns()->MarkColumn(grid->GetColumns()->Items(1), false); },
       {1, 2, 3, 4, 5, 6, 7, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    clock->now += 1000;  // the next press is no double click
    grid->SetOptions(grid->GetOptions() & ~dgRowSelect);
    grid->Selection()->Unmark();
    data->First();
    log.clear();
    c.select();
    ASSERT_EQ(SelectedIn(1), c.selectedInColumn1);
    // A press on record 5's cell in data column 1 (grid column 2 after the indicator).
    PressCell(2, 5);
    EXPECT_EQ(RecNo(), 5) << "the record moves to the press";
    if (!(grid->GetOptions() & dgRowSelect)) {
      EXPECT_EQ(grid->GetCurrentColumn(), grid->GetColumns()->Items(1));
    }
    EXPECT_TRUE(grid->DragPending());
    EXPECT_EQ(grid->GetDragMode(), dmAutomatic);
    EXPECT_EQ(SelectedIn(1), c.selectedInColumn1);
    EXPECT_TRUE(log.empty()) << "no OnMouseDown for a press that waits for a drag";
    const TPoint p = CellCenter(2, 5);
    MoveTo(grid, p.x + 1, p.y);
    EXPECT_TRUE(grid->Dragging());
    EXPECT_FALSE(grid->DragPending());
    MoveTo(pad, 20, 20);
    InputMouseButton(MouseButton::Left, false, At(pad, 20, 20));
    Application->ProcessMessages();
    EXPECT_EQ(log, (Strings{"drop", "end pad"}));
    EXPECT_FALSE(grid->Dragging());
    EXPECT_EQ(SelectedIn(1), c.selectedInColumn1) << "dragging keeps the selection";
  }
}

TEST_F(DBGridDragTest, WithoutAMoveThePressIsAClickAndOffTheSelectionItSelects) {
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  for (Integer recNo : {2, 5}) {
    data->SetRecNo(recNo);
    grid->SelectedRows()->SelectCurrentRow(true);
  }
  data->First();
  // Ctrl: the pressed row leaves the selection at the release.
  PressCell(2, 5, MOD_CONTROL_KEY);
  ReleaseCell(2, 5, MOD_CONTROL_KEY);
  EXPECT_EQ(SelectedIn(1), (std::vector<Integer>{2}));
  // Plain: the release clears it (dghClearSelection).
  PressCell(2, 2);
  EXPECT_TRUE(grid->DragPending());
  ReleaseCell(2, 2);
  EXPECT_FALSE(grid->DragPending());
  EXPECT_TRUE(SelectedIn(1).empty());
  EXPECT_FALSE(grid->Dragging());
  // Off the selection: an ordinary press that selects its row, and a move does not drag.
  data->SetRecNo(7);
  grid->SelectedRows()->SelectCurrentRow(true);
  log.clear();
  PressCell(1, 3);
  EXPECT_FALSE(grid->DragPending());
  EXPECT_EQ(log, Strings{"mousedown"});
  const TPoint p = CellCenter(1, 3);
  MoveTo(grid, p.x + 20, p.y);
  EXPECT_FALSE(grid->Dragging());
  ReleaseCell(1, 3);
  EXPECT_EQ(SelectedIn(1), (std::vector<Integer>{3}));
  // The capture taken away between the press and a move without the button: no drag.
  clock->now += 1000;  // no double click
  PressCell(1, 3);
  EXPECT_TRUE(grid->DragPending());
  SendMessage(grid->GetHandle(), WM_CANCELMODE, 0, 0);
  InputMouseButton(MouseButton::Left, false, At(pad, 10, 10));
  MoveTo(grid, p.x + 20, p.y);
  EXPECT_FALSE(grid->Dragging());
  EXPECT_FALSE(grid->DragPending());
  EXPECT_EQ(SelectedIn(1), (std::vector<Integer>{3}));
  // Shift on the selection extends it instead of dragging.
  PressCell(1, 5, MOD_SHIFT_KEY);
  EXPECT_FALSE(grid->DragPending());
  ReleaseCell(1, 5, MOD_SHIFT_KEY);
}

TEST_F(DBGridDragTest, EscapeEndsTheDragAndDragModeSurvivesARaisingPress) {
  grid->Selection()->Columns()->MarkColumn(grid->GetColumns()->Items(0), false);
  PressCell(1, 4);
  const TPoint p = CellCenter(1, 4);
  MoveTo(grid, p.x, p.y + 1);
  MoveTo(pad, 10, 10);
  ASSERT_TRUE(grid->Dragging());
  Key(VK_ESCAPE);
  EXPECT_EQ(log, Strings{"end none"});
  EXPECT_FALSE(grid->Dragging());
  EXPECT_EQ(SelectedIn(0).size(), 8u);
  Release(pad, 10, 10);

  grid->OnMouseDown = [](TObject*, TMouseButton, TShiftState, Integer, Integer) { throw EAbort("stop"); };
  PressCell(2, 6);
  ReleaseCell(2, 6);
  EXPECT_EQ(grid->GetDragMode(), dmAutomatic);
  EXPECT_EQ(RecNo(), 6);
}

TEST_F(DBGridDragTest, ADockKindGridDocksIntoADockSiteWithItsStartAndEndDockEvents) {
  const TClassInfo* published = GetClass("TDBGridEh");
  ASSERT_NE(published, nullptr);
  for (const char* name : {"OnStartDock", "OnEndDock", "DragKind"})
    EXPECT_NE(published->FindProperty(name), nullptr) << name;
  grid->SetDragKind(dkDock);
  grid->OnStartDock = [this](TObject* s, TDragDockObject*& object) {
    log.push_back(s == grid && object == nullptr ? "start dock" : "start dock ?");
  };
  grid->OnEndDock = [this](TObject* s, TObject* target, Integer x, Integer y) {
    log.push_back(std::string(s == grid ? "" : "? ") + (target == pad ? "end dock pad " : "end dock none ") +
                  std::to_string(x) + "," + std::to_string(y));
  };
  grid->OnStartDrag = [this](TObject*) { log.push_back("start drag"); };
  pad->SetDockSite(true);
  pad->SetBounds(250, 0, 300, 300);
  grid->Selection()->Columns()->MarkColumn(grid->GetColumns()->Items(0), false);
  PressCell(1, 4);
  const TPoint p = CellCenter(1, 4);
  MoveTo(grid, p.x, p.y + 1);
  MoveTo(pad, 40, 50);
  ASSERT_TRUE(grid->Dragging());
  InputMouseButton(MouseButton::Left, false, At(pad, 40, 50));
  Application->ProcessMessages();
  EXPECT_EQ(log, (Strings{"start dock", "end dock pad 40,50"}));
  EXPECT_EQ(grid->GetParent(), pad);
  EXPECT_EQ(grid->GetHostDockSite(), pad);
  // Held where the drag took it: the grid begins dragging at the first move, a pixel down.
  EXPECT_EQ(grid->GetLeft(), 40 - p.x);
  EXPECT_EQ(grid->GetTop(), 50 - (p.y + 1));
}

}  // namespace
