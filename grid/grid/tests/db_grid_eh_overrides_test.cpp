// A grid derived from the data grid replaces the steps the grid takes on its own (painting,
// the filter row, record and panel-column dragging, the drag auto-scroll, the detail panel's
// row heights, the find dialog, a layout left pending under the update lock): each
// replacement is reached when a user does what uses it. Its own kinds of columns, column
// defaults and scroll-bar objects are the ones it is built with.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/db_grid_eh_find_dlg.h"
#include "grid/grid/tests/data_grid_fixture.h"

namespace {

// Counts each call of the replaced steps, then does what the grid does.
class TCountingGrid : public TDBGridEh {
 public:
  using TDBGridEh::TDBGridEh;
  mutable std::map<std::string, int> calls;
  bool findDefault = true;

  bool EditorAlwaysShown() const override {
    ++calls["EditorAlwaysShown"];
    return TDBGridEh::EditorAlwaysShown();
  }
  bool InFilterEditMode() const override {
    ++calls["InFilterEditMode"];
    return TDBGridEh::InFilterEditMode();
  }
  Integer GetPanelLineHeight() override {
    ++calls["GetPanelLineHeight"];
    return TDBGridEh::GetPanelLineHeight();
  }
  bool DrawsRowFocusRect() override {
    ++calls["DrawsRowFocusRect"];
    return TDBGridEh::DrawsRowFocusRect();
  }
  bool IsCellSelected(Integer col, Integer row, bool withBookmark) override {
    ++calls["IsCellSelected"];
    return TDBGridEh::IsCellSelected(col, row, withBookmark);
  }
  bool BeginRecordDrag(Integer x, Integer y, bool testOnly) override {
    ++calls["BeginRecordDrag"];
    return TDBGridEh::BeginRecordDrag(x, y, testOnly);
  }
  void TrackRecordDrag(Integer x, Integer y) override {
    ++calls["TrackRecordDrag"];
    TDBGridEh::TrackRecordDrag(x, y);
  }
  void EndRecordDrag(Integer x, Integer y, bool apply) override {
    ++calls["EndRecordDrag"];
    TDBGridEh::EndRecordDrag(x, y, apply);
  }
  bool MoveSelectedRecords(Integer toDataRow, Integer treeLevel, bool checkOnly) override {
    ++calls["MoveSelectedRecords"];
    return TDBGridEh::MoveSelectedRecords(toDataRow, treeLevel, checkOnly);
  }
  bool MoveRecords(TBMListEh* list, Integer toDataRow, bool checkOnly, Integer treeLevel) override {
    ++calls["MoveRecords"];
    return TDBGridEh::MoveRecords(list, toDataRow, checkOnly, treeLevel);
  }
  bool MoveRecordsDefault(TBMListEh* list, Integer toRecNo, Integer treeLevel, bool checkOnly) override {
    ++calls["MoveRecordsDefault"];
    return TDBGridEh::MoveRecordsDefault(list, toRecNo, treeLevel, checkOnly);
  }
  void ApplyFilterText(Integer column) override {
    ++calls["ApplyFilterText"];
    TDBGridEh::ApplyFilterText(column);
  }
  void BeginPanelColumnMove() override {
    ++calls["BeginPanelColumnMove"];
    TDBGridEh::BeginPanelColumnMove();
  }
  void TrackPanelColumnMove(Integer x, Integer y) override {
    ++calls["TrackPanelColumnMove"];
    TDBGridEh::TrackPanelColumnMove(x, y);
  }
  void EndPanelColumnMove(bool apply) override {
    ++calls["EndPanelColumnMove"];
    TDBGridEh::EndPanelColumnMove(apply);
  }
  void DragScrollTick() override {
    ++calls["DragScrollTick"];
    TDBGridEh::DragScrollTick();
  }
  TInplaceFilterEditEh* CreateFilterEditor() override {
    ++calls["CreateFilterEditor"];
    return TDBGridEh::CreateFilterEditor();
  }
  bool HasInputFocus() override {
    ++calls["HasInputFocus"];
    return TDBGridEh::HasInputFocus();
  }
  void FinishDeferredLayout() override {
    ++calls["FinishDeferredLayout"];
    TDBGridEh::FinishDeferredLayout();
  }
  void DoDrawColumnCell(const TRect& rect, Integer dataCol, TColumnEh* column, TGridDrawState state) override {
    ++calls["DoDrawColumnCell"];
    TDBGridEh::DoDrawColumnCell(rect, dataCol, column, state);
  }
  void UpdateRowHeight(Integer dataRow) override {
    ++calls["UpdateRowHeight"];
    TDBGridEh::UpdateRowHeight(dataRow);
  }
  bool FindDialogDefault() override {
    ++calls["FindDialogDefault"];
    return findDefault;
  }
  void UpdateAllRowHeights() override {
    ++calls["UpdateAllRowHeights"];
    TDBGridEh::UpdateAllRowHeights();
  }
  void CellClick(TColumnEh* column) override {
    ++calls["CellClick"];
    TDBGridEh::CellClick(column);
  }
  void TitleClick(TColumnEh* column) override {
    ++calls["TitleClick"];
    TDBGridEh::TitleClick(column);
  }
  void CheckTitleButton(Integer areaCol, TColumnEh* column, bool& enabled) override {
    ++calls["CheckTitleButton"];
    TDBGridEh::CheckTitleButton(areaCol, column, enabled);
  }
  // The step as a derived grid reaches it for any column index it likes.
  bool TitleButtonEnabled(Integer areaCol, TColumnEh* column, bool enabled) {
    TDBGridEh::CheckTitleButton(areaCol, column, enabled);
    return enabled;
  }
  void RequestLayout() override {
    ++calls["RequestLayout"];
    TDBGridEh::RequestLayout();
  }
  void ColEnter() override {
    ++calls["ColEnter"];
    TDBGridEh::ColEnter();
  }
  void ColExit() override {
    ++calls["ColExit"];
    TDBGridEh::ColExit();
  }
  void DrawDataCell(const TRect& rect, TField* field, TGridDrawState state) override {
    ++calls["DrawDataCell"];
    TDBGridEh::DrawDataCell(rect, field, state);
  }
  void GetFooterParams(Integer dataCol, Integer row, TColumnEh* column, TFont* font, TColor& background,
                       TAlignment& alignment, TGridDrawState state, AnsiString& text) override {
    ++calls["GetFooterParams"];
    TDBGridEh::GetFooterParams(dataCol, row, column, font, background, alignment, state, text);
  }
};

class DBGridOverridesTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterGridClasses();
    data = std::make_unique<TMemoryDataSet>(nullptr);
    for (const char* name : {"A", "B", "C"}) data->FieldDefs()->Add(name, ftInteger, 0);
    data->Open();
    for (int i = 1; i <= 40; ++i) data->AppendRecord({Variant(i), Variant(i * 10), Variant(i * 100)});
    data->First();
    source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(data.get());
    counting = new TCountingGrid(form.get());
    grid = counting;
    grid->SetParent(form.get());
    grid->SetBounds(0, 0, 300, 250);
    ShowForm();
    grid->SetDataSource(source.get());
    for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(40);
    grid->SetFocus();
    Application->ProcessMessages();
    counting->calls.clear();
  }
  void TearDown() override {
    ShowFindDialogProc = ShowGridFindDialog;
    DataGridFixture::TearDown();
  }
  int Calls(const char* name) { return counting->calls[name]; }
  TPoint Center(const TRect& r) { return TPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  void Repaint() {
    grid->Invalidate();
    Application->ProcessMessages();
  }

  TCountingGrid* counting = nullptr;  // owned by the form
};

TEST_F(DBGridOverridesTest, APaintDrawsThroughTheReplacedSteps) {
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  Integer drawn = 0;
  grid->OnDrawColumnCell = [&](TObject*, const TRect&, Integer, TColumnEh*, TGridDrawState) { ++drawn; };
  counting->calls.clear();
  Repaint();
  EXPECT_GT(Calls("DoDrawColumnCell"), 0);
  EXPECT_EQ(drawn, Calls("DoDrawColumnCell")) << "the grid's own step still fires the event";
  EXPECT_GT(Calls("IsCellSelected"), 0);
  EXPECT_GT(Calls("HasInputFocus"), 0);
  EXPECT_GT(Calls("DrawsRowFocusRect"), 0);
}

// The events' own steps: a derived grid hears clicks, column changes, cell paints and footer
// parameters without taking the events, which still fire.
TEST_F(DBGridOverridesTest, ClicksColumnChangesPaintsAndFootersGoThroughTheReplacedSteps) {
  std::string events;
  grid->OnCellClick = [&](TColumnEh*) { events += "cell "; };
  grid->OnTitleClick = [&](TColumnEh*) { events += "title "; };
  grid->OnCheckButton = [&](TObject*, Integer, TColumnEh*, bool&) { events += "check "; };
  grid->OnColExit = [&](TObject*) { events += "exit "; };
  grid->OnColEnter = [&](TObject*) { events += "enter "; };
  grid->OnDrawDataCell = [&](TObject*, const TRect&, TField*, TGridDrawState) { events += "draw "; };
  grid->OnGetFooterParams = [&](TObject*, Integer, Integer, TColumnEh*, TFont*, TColor&, TAlignment&,
                                TGridDrawState, AnsiString&) { events += "footer "; };
  struct Case {
    const char* step;
    std::function<void()> act;
    const char* event;
  };
  const Case cases[] = {
      {"CellClick", [&] { ClickAt(grid, Center(CellRect(2, 3)).x, Center(CellRect(2, 3)).y); }, "cell"},
      {"ColExit", [&] { grid->SetCurrentColumnIndex(2); }, "exit"},
      {"ColEnter", [&] { grid->SetCurrentColumnIndex(0); }, "enter"},
      {"CheckTitleButton", [&] { ClickAt(grid, Center(CellRect(2, 0)).x, Center(CellRect(2, 0)).y); }, "check"},
      {"TitleClick", [&] { ClickAt(grid, Center(CellRect(2, 0)).x, Center(CellRect(2, 0)).y); }, "title"},
      {"DrawDataCell", [&] { Repaint(); }, "draw"},
      {"GetFooterParams",
       [&] {
         grid->SetFooterRowCount(1);
         Repaint();
       },
       "footer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    counting->calls.clear();
    events.clear();
    c.act();
    EXPECT_GT(Calls(c.step), 0);
    EXPECT_NE(events.find(c.event), std::string::npos) << events;
  }
}

TEST_F(DBGridOverridesTest, EditingTheFilterRowGoesThroughTheReplacedSteps) {
  grid->SetOptions(grid->GetOptions() | dgAlwaysShowEditor);
  grid->SetFilterRowVisible(true);
  Application->ProcessMessages();
  counting->calls.clear();
  const TPoint filter = Center(CellRect(grid->GridColumnOf(1), grid->TitleRowCount()));
  ClickAt(grid, filter.x, filter.y);
  EXPECT_EQ(Calls("CreateFilterEditor"), 1);
  ASSERT_NE(grid->FilterEditor(), nullptr);
  EXPECT_EQ(grid->FilterEditor()->GetParent(), grid);
  InputText(u"3");
  Key(VK_RETURN);
  EXPECT_GT(Calls("ApplyFilterText"), 0);
  EXPECT_EQ(grid->GetColumns()->Items(1)->GetSTFilter()->ExpressionAsText(), "= 3");
  // A click on a data cell leaves the filter row; the always-shown editor comes back only
  // when the grid is not editing the filter.
  const TPoint cell = Center(CellRect(grid->GridColumnOf(2), grid->TopDataRow() + 1));
  ClickAt(grid, cell.x, cell.y);
  EXPECT_GT(Calls("EditorAlwaysShown"), 0);
  EXPECT_GT(Calls("InFilterEditMode"), 0);
}

TEST_F(DBGridOverridesTest, DraggingARecordGoesThroughTheReplacedSteps) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghRecordMoving);
  const Integer top = grid->TopDataRow();
  const TPoint from = Center(CellRect(0, top + 1));
  const TPoint to = Center(CellRect(0, top + 4));
  Press(grid, from.x, from.y);
  ASSERT_TRUE(grid->RecordDragging());
  InputMouseMove(At(grid, to.x, to.y));
  Application->ProcessMessages();
  Release(grid, to.x, to.y);
  EXPECT_FALSE(grid->RecordDragging());
  for (const char* name : {"BeginRecordDrag", "TrackRecordDrag", "EndRecordDrag", "MoveSelectedRecords",
                           "MoveRecords", "MoveRecordsDefault"})
    EXPECT_GT(Calls(name), 0) << name;
}

TEST_F(DBGridOverridesTest, TheDragAutoScrollTicksThroughTheReplacedStep) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  const TRect cell = CellRect(grid->GridColumnOf(0), grid->TopDataRow());
  Press(grid, cell.left + 5, (cell.top + cell.bottom) / 2);
  ASSERT_EQ(grid->MouseState(), 3);
  MoveTo(cell.left + 5, grid->GetClientHeight() + 12);
  const Integer recNo = data->GetRecNo();
  Advance(200);
  EXPECT_GT(Calls("DragScrollTick"), 0);
  EXPECT_GT(data->GetRecNo(), recNo) << "the grid's own tick still scrolls";
  Release(grid, cell.left + 5, grid->GetClientHeight() + 12);
}

TEST_F(DBGridOverridesTest, MovingAPanelColumnGoesThroughTheReplacedSteps) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  for (const char* name : {"A", "B", "C"}) columns->Add()->SetFieldName(name);
  const Integer widths[] = {50, 40, 60};
  for (Integer i = 0; i < 3; ++i) {
    columns->Items(i)->SetWidth(widths[i]);
    columns->Items(i)->GetTitle()->SetTitleButton(true);
  }
  columns->Items(2)->SetInRowLinePos(1);
  counting->calls.clear();
  grid->SetRowPanel(true);
  Application->ProcessMessages();
  EXPECT_GT(Calls("GetPanelLineHeight"), 0);
  const TRect title = CellRect(1, 0);
  const TRect from = grid->PanelColumnRect(2, title);
  const TRect onto = grid->PanelColumnRect(0, title);
  Press(grid, from.left + 20, from.top + 5);
  InputMouseMove(At(grid, from.left + 20, from.top - 8));
  Application->ProcessMessages();
  ASSERT_TRUE(grid->PanelColumnMoving());
  InputMouseMove(At(grid, onto.left + 20, onto.top + 5));
  Application->ProcessMessages();
  Release(grid, onto.left + 20, onto.top + 5);
  EXPECT_FALSE(grid->PanelColumnMoving());
  EXPECT_EQ(columns->Items(1)->GetFieldName(), "C") << "the grid's own move still happens";
  for (const char* name : {"BeginPanelColumnMove", "TrackPanelColumnMove", "EndPanelColumnMove"})
    EXPECT_GT(Calls(name), 0) << name;
}

TEST_F(DBGridOverridesTest, OpeningTheDetailPanelSetsRowHeightsThroughTheReplacedSteps) {
  grid->GetRowDetailPanel()->SetActive(true);
  grid->GetRowDetailPanel()->SetHeight(60);
  Application->ProcessMessages();
  counting->calls.clear();
  const Integer row = grid->GetRow();
  const TRect r = CellRect(1, row);
  ClickAt(grid, r.left + 5, r.top + 4);
  ASSERT_TRUE(grid->GetRowDetailPanel()->GetShown());
  EXPECT_GT(Calls("UpdateAllRowHeights"), 0);
  EXPECT_GT(Calls("UpdateRowHeight"), 0);
  EXPECT_EQ(grid->GetRowHeight(row), grid->GetDefaultDataRowHeight() + 60);
}

TEST_F(DBGridOverridesTest, TheFindDialogIsToldTheReplacedDefault) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghDialogFind);
  std::vector<bool> told;
  ShowFindDialogProc = [&](TCustomDBGridEh*, const AnsiString&, bool flag, const AnsiString&, bool) {
    told.push_back(flag);
  };
  counting->findDefault = false;
  Key('F', MOD_CONTROL_KEY);
  EXPECT_EQ(Calls("FindDialogDefault"), 1);
  EXPECT_EQ(told, std::vector<bool>{false});
}

TEST_F(DBGridOverridesTest, ALayoutPendingUnderTheUpdateLockFinishesThroughTheReplacedStep) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  // A change the grid cannot lay out while updates are held stays pending.
  grid->LockUpdate();
  grid->SetFooterRowCount(1);
  grid->UnlockUpdate();
  ASSERT_EQ(grid->GetFooterRowCount(), 1);
  counting->calls.clear();
  Key(VK_DOWN, MOD_SHIFT_KEY);
  EXPECT_EQ(Calls("FinishDeferredLayout"), 1);
  Key(VK_DOWN, MOD_SHIFT_KEY);
  EXPECT_EQ(Calls("FinishDeferredLayout"), 1) << "only a pending layout is finished";
}

// A grid of its own kinds: its creation operations log each call and make objects of
// classes only this grid uses.
class TOwnColumnEh : public TDBGridColumnEh {
 public:
  using TDBGridColumnEh::TDBGridColumnEh;
};
class TOwnColumnsEh : public TDBGridColumnsEh {
 public:
  using TDBGridColumnsEh::TDBGridColumnsEh;
};
class TOwnColumnDefValuesEh : public TDBGridEhColumnDefValuesEh {
 public:
  using TDBGridEhColumnDefValuesEh::TDBGridEhColumnDefValuesEh;
};
class TOwnVertScrollBarEh : public TVertDBGridEhScrollBar {
 public:
  using TVertDBGridEhScrollBar::TVertDBGridEhScrollBar;
  int smoothStepChanges = 0;

 protected:
  void SmoothStepChanged() override {
    ++smoothStepChanges;
    TVertDBGridEhScrollBar::SmoothStepChanged();
  }
};
class TOwnHorzScrollBarEh : public THorzDBGridEhScrollBar {
 public:
  using THorzDBGridEhScrollBar::THorzDBGridEhScrollBar;
};

std::vector<std::string>& CreationLog() {
  static std::vector<std::string> log;
  return log;
}

class TOwnCreationEh : public TCustomDBGridEh::TCreationEh {
 public:
  std::unique_ptr<TColumnDefValuesEh> CreateColumnDefValues(TCustomDBGridEh* grid) const override {
    CreationLog().push_back("column defaults");
    return std::make_unique<TOwnColumnDefValuesEh>(grid);
  }
  std::unique_ptr<TDBGridColumnsEh> CreateColumns(TCustomDBGridEh* grid) const override {
    CreationLog().push_back("columns");
    return std::make_unique<TOwnColumnsEh>(grid, ItemClassOf<TOwnColumnEh>());
  }
  std::unique_ptr<TDBGridEhScrollBar> CreateScrollBar(TCustomDBGridEh* grid, TScrollBarKind kind) const override {
    CreationLog().push_back(kind == sbHorizontal ? "horizontal bar" : "vertical bar");
    if (kind == sbHorizontal) return std::make_unique<TOwnHorzScrollBarEh>(grid);
    return std::make_unique<TOwnVertScrollBarEh>(grid);
  }
};

class TOwnKindsGrid : public TDBGridEh {
 public:
  explicit TOwnKindsGrid(TComponent* owner) : TDBGridEh(owner, Creation()) {}
  static const TOwnCreationEh& Creation() {
    static const TOwnCreationEh creation;
    return creation;
  }
};

class DBGridCreationTest : public DataGridFixture {
 protected:
  TDBGridEh* NewGrid(TComponent* owner) override {
    CreationLog().clear();
    return new TOwnKindsGrid(owner);
  }
};

TEST_F(DBGridCreationTest, ADerivedGridWorksWithTheObjectsItsCreationOperationsMake) {
  SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}}, 300, 200);
  EXPECT_EQ(CreationLog(),
            (std::vector<std::string>{"column defaults", "columns", "horizontal bar", "vertical bar"}));
  EXPECT_NE(dynamic_cast<TOwnColumnDefValuesEh*>(grid->GetColumnDefValues()), nullptr);
  EXPECT_NE(dynamic_cast<TOwnColumnsEh*>(grid->GetColumns()), nullptr);
  EXPECT_NE(dynamic_cast<TOwnHorzScrollBarEh*>(grid->GetHorzScrollBar()), nullptr);
  auto* vert = dynamic_cast<TOwnVertScrollBarEh*>(grid->GetVertScrollBar());
  ASSERT_NE(vert, nullptr);

  // Binding generates the columns through the grid's own collection.
  for (int i = 1; i <= 30; ++i) data->AppendRecord({Variant("n"), Variant(i)});
  grid->SetDataSource(source.get());
  Application->ProcessMessages();
  ASSERT_EQ(grid->GetColumns()->Count(), 2);
  for (Integer i = 0; i < 2; ++i) EXPECT_NE(dynamic_cast<TOwnColumnEh*>(grid->GetColumns()->Items(i)), nullptr);
  // Settings made through the grid reach its own bar, which shows and scrolls the rows.
  grid->SetVertScrollTracking(false);
  EXPECT_FALSE(vert->GetTracking());
  vert->SetSmoothStep(true);
  EXPECT_EQ(vert->smoothStepChanges, 1);
  EXPECT_TRUE(vert->IsShown());
}

// A creation operation that makes a bar of the other kind stops the grid being built.
TEST_F(DBGridCreationTest, ABarOfTheOtherKindIsRefused) {
  struct TSwappedBars : TCustomDBGridEh::TCreationEh {
    std::unique_ptr<TDBGridEhScrollBar> CreateScrollBar(TCustomDBGridEh* grid, TScrollBarKind kind) const override {
      return TCreationEh::CreateScrollBar(grid, kind == sbHorizontal ? sbVertical : sbHorizontal);
    }
  };
  struct TSwappedGrid : TDBGridEh {
    explicit TSwappedGrid(const TCreationEh& creation) : TDBGridEh(nullptr, creation) {}
  };
  const TSwappedBars swapped;
  EXPECT_THROW(TSwappedGrid{swapped}, Exception);
}

}  // namespace

namespace {

TEST_F(DBGridOverridesTest, ATitleButtonOutsideTheColumnsIsDisabledWithoutAskingTheForm) {
  int asked = 0;
  grid->OnCheckButton = [&](TObject*, Integer, TColumnEh*, bool& enabled) {
    ++asked;
    enabled = true;
  };
  const struct {
    Integer areaCol;
    bool enabled;
    int asked;
  } cases[] = {{-1, false, 0}, {3, false, 0}, {99, false, 0}, {1, true, 1}};
  for (const auto& c : cases) {
    asked = 0;
    TColumnEh* column = c.areaCol >= 0 && c.areaCol < 3 ? grid->GetColumns()->Items(c.areaCol) : nullptr;
    EXPECT_EQ(counting->TitleButtonEnabled(c.areaCol, column, true), c.enabled) << c.areaCol;
    EXPECT_EQ(asked, c.asked) << c.areaCol;
  }
}

TEST_F(DBGridOverridesTest, TitleSizeSettersLayOutOnlyWhenTheValueChanges) {
  const struct {
    const char* name;
    std::function<void(Integer)> set;
  } setters[] = {
      {"TitleHeight", [&](Integer v) { grid->SetTitleHeight(v); }},
      {"TitleLines", [&](Integer v) { grid->SetTitleLines(v); }},
      {"VTitleMargin", [&](Integer v) { grid->SetVTitleMargin(v); }},
  };
  for (const auto& s : setters) {
    s.set(3);
    EXPECT_GT(Calls("RequestLayout"), 0) << s.name << " changed";
    counting->calls.clear();
    s.set(3);
    EXPECT_EQ(Calls("RequestLayout"), 0) << s.name << " set to what it holds";
  }
}

}  // namespace
