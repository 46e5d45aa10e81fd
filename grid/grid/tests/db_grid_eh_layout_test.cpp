// The data grid's layout over an in-memory data set: what a layout does to the scroll bars,
// the multi-title height, a column selection, and the style and action centre a grid uses.
#include <memory>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_style.h"
#include "grid/grid/db_grid_selection_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/window/message_loop.h"

namespace {

class DBGridLayoutTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftString, 10}}, {"B", {ftInteger, 0}}, {"C", {ftString, 10}}}, 400, 200);
    for (int i = 1; i <= 30; ++i) data->AppendRecord({Variant("a" + IntToStr(i)), Variant(i), Variant("c")});
    data->First();
    grid->SetDataSource(source.get());
    Application->ProcessMessages();
  }
  // The data rows that fit the client below the title row.
  Integer RowsThatFit() {
    const Integer line = grid->GetLineWidth();
    return (grid->GetClientHeight() - grid->GetTitleRowHeight() - line) / (grid->GetDefaultDataRowHeight() + line);
  }
};

// The horizontal bar comes and goes before the rows are counted: the records buffered are
// those that fit the client the bar leaves.
TEST_F(DBGridLayoutTest, TheHorizontalBarIsSetBeforeTheRowsAreCounted) {
  const Integer withBar = grid->GetClientHeight();
  for (bool visible : {false, true}) {
    grid->GetHorzScrollBar()->SetVisible(visible);
    EXPECT_EQ(grid->GetScrollBars(), visible ? gssHorizontal : gssNone);
    EXPECT_EQ(grid->GetClientHeight() > withBar, !visible);
    EXPECT_EQ(grid->GetDataLink()->RecordCount(), RowsThatFit()) << visible;
  }
}

// A column of no width has no caption to measure, but the title margin still stands: a
// title of such columns only is as high as the margin, never negative.
TEST_F(DBGridLayoutTest, AMultiTitleOfColumnsWithoutWidthKeepsTheMargin) {
  grid->SetUseMultiTitle(true);
  const Integer fixed3D = (grid->GetOptionsEh() & dghFixed3D) ? 1 : 3;
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetWidth(0);
  EXPECT_EQ(grid->GetTitleRowHeight(), grid->GetVTitleMargin() - fixed3D);
  grid->SetVTitleMargin(16);
  EXPECT_EQ(grid->GetTitleRowHeight(), 16 - fixed3D);
}

// A layout after a column moved keeps a column selection in the columns' order, which is
// the order its cells are copied in.
TEST_F(DBGridLayoutTest, AColumnSelectionFollowsAMovedColumn) {
  grid->SetOptions(grid->GetOptions() | dgMultiSelect);
  for (const char* name : {"A", "B", "C"}) grid->GetColumns()->Add()->SetFieldName(name);
  TColumnEh* a = grid->GetColumns()->Items(0);
  TColumnEh* c = grid->GetColumns()->Items(2);
  grid->Selection()->Columns()->AddSorted(a);
  grid->Selection()->Columns()->AddSorted(c);
  grid->Selection()->SetSelectionType(gstColumns);
  c->SetIndex(0);
  ASSERT_EQ(grid->Selection()->Columns()->Count(), 2);
  EXPECT_EQ(grid->Selection()->Columns()->ColumnAt(0), c);
  EXPECT_EQ(grid->Selection()->Columns()->ColumnAt(1), a);
}

// A grid moves from one style or centre to another; nil brings it back to the global style.
TEST_F(DBGridLayoutTest, StyleAndCentreMoveTheGridBetweenObjects) {
  TDBGridEhStyle* global = CurrentGridStyle();
  ASSERT_EQ(grid->GetStyle(), global);
  auto style = std::make_unique<TDBGridEhStyle>();
  grid->SetStyle(style.get());
  EXPECT_EQ(grid->GetStyle(), style.get());
  EXPECT_TRUE(style->HasGrid(grid));
  EXPECT_FALSE(global->HasGrid(grid));
  grid->SetStyle(nullptr);
  EXPECT_EQ(grid->GetStyle(), global);
  EXPECT_TRUE(global->HasGrid(grid));
  EXPECT_FALSE(style->HasGrid(grid));

  TDBGridEhCenter* globalCenter = CurrentGridCenter();
  auto center = std::make_unique<TDBGridEhCenter>();
  grid->SetCenter(center.get());
  EXPECT_EQ(grid->GetCenter(), center.get());
  EXPECT_TRUE(center->HasGrid(grid));
  EXPECT_FALSE(globalCenter->HasGrid(grid));
  grid->SetCenter(globalCenter);
  EXPECT_TRUE(globalCenter->HasGrid(grid));
  EXPECT_FALSE(center->HasGrid(grid));
}

// Without a global style a nil style makes none: the grid keeps the style it has.
TEST_F(DBGridLayoutTest, ANilStyleWithoutAGlobalOneKeepsTheGridsStyle) {
  auto own = std::make_unique<TDBGridEhStyle>();
  grid->SetStyle(own.get());
  std::unique_ptr<TDBGridEhStyle> global(SetCurrentGridStyle(nullptr));
  grid->SetStyle(nullptr);
  EXPECT_EQ(grid->GetStyle(), own.get());
  EXPECT_TRUE(own->HasGrid(grid));
  std::unique_ptr<TDBGridEhStyle> made(SetCurrentGridStyle(global.release()));
  EXPECT_EQ(made, nullptr) << "no global style was made";
  grid->SetStyle(nullptr);
  EXPECT_EQ(grid->GetStyle(), CurrentGridStyle());
}

// A right-hand block asked for more columns than there are leaves one column on the left:
// the grid shows each column once, with no empty column after the last.
TEST_F(DBGridLayoutTest, ARightHandBlockOfEveryColumnAddsNoEmptyOne) {
  for (const char* name : {"A", "B", "C"}) grid->GetColumns()->Add()->SetFieldName(name);
  for (const bool indicator : {false, true}) {
    grid->SetOptions(indicator ? grid->GetOptions() | dgIndicator : grid->GetOptions() & ~dgIndicator);
    grid->SetContraColCountEh(9);
    EXPECT_EQ(grid->GetFullColCount(), 3 + grid->IndicatorOffset()) << indicator;
    EXPECT_GT(grid->GetColCount(), grid->GetFixedCols()) << indicator;
    grid->SetContraColCountEh(0);
  }
}

// A field the form owns, freed while a column holds it, is let go of by the column: what the
// column gives afterwards is never the freed object.
TEST_F(DBGridLayoutTest, AFreedFieldIsDroppedByTheColumnsHoldingIt) {
  grid->SetDataSource(nullptr);
  source->SetDataSet(nullptr);
  data = std::make_unique<TMemoryDataSet>(nullptr);
  TField* name = AddField(new TStringField(form.get()), "Name", fkData);
  TField* city = AddField(new TStringField(form.get()), "City", fkData);
  name->SetSize(10);
  city->SetSize(10);
  data->Open();
  source->SetDataSet(data.get());
  for (const char* field : {"Name", "City"}) grid->GetColumns()->Add()->SetFieldName(field);
  grid->SetDataSource(source.get());
  ASSERT_EQ(grid->GetColumns()->Items(1)->GetField(), city);
  data->Close();
  ASSERT_EQ(grid->GetColumns()->Items(1)->GetField(), city) << "a closed data set keeps its own fields";
  delete city;
  EXPECT_EQ(grid->GetColumns()->Items(1)->CachedField(), nullptr);
  EXPECT_EQ(grid->GetColumns()->Items(1)->GetField(), nullptr);
  EXPECT_EQ(grid->GetColumns()->Items(0)->GetField(), name);
}

// Disabling and enabling the data set's controls makes the columns look their fields up
// again; the default columns built from those fields stay, with what was set on them.
TEST_F(DBGridLayoutTest, DefaultColumnsKeepTheirSettingsOverDisabledControls) {
  TDBGridColumnsEh* columns = grid->GetColumns();
  ASSERT_FALSE(columns->IsPersistent());
  TColumnEh* b = columns->Items(1);
  b->SetVisible(false);
  columns->Items(2)->SetWidth(77);
  data->DisableControls();
  data->EnableControls();
  columns->Items(0)->SetWidth(55);  // any change of a column lays the grid out
  Application->ProcessMessages();
  ASSERT_EQ(columns->Count(), 3);
  EXPECT_EQ(columns->Items(1), b);
  EXPECT_FALSE(columns->Items(1)->GetVisible());
  EXPECT_EQ(columns->Items(2)->GetWidth(), 77);
  EXPECT_EQ(columns->Items(0)->GetWidth(), 55);
  EXPECT_EQ(grid->VisibleColumns().Count(), 2);
}

// A stored column's ReadOnly decides at once whether Tab stops on it, as the grid's own
// ReadOnly does for every column.
TEST_F(DBGridLayoutTest, AStoredColumnsReadOnlyMovesItsTabStop) {
  for (const char* name : {"A", "B", "C"}) grid->GetColumns()->Add()->SetFieldName(name);
  Application->ProcessMessages();
  TColumnEh* b = grid->GetColumns()->Items(1);
  const Integer gridCol = grid->GridColumnOf(1);
  ASSERT_TRUE(grid->IsColTabStop(gridCol));
  for (bool readOnly : {true, false}) {
    b->SetReadOnly(readOnly);
    EXPECT_EQ(grid->IsColTabStop(gridCol), !readOnly) << readOnly;
  }
}

// A field the form owns, freed while the data set's controls are disabled (the columns have
// let go of their fields then), still leaves a layout queued for when they are enabled.
TEST_F(DBGridLayoutTest, AFieldFreedWhileControlsAreDisabledQueuesALayout) {
  grid->SetDataSource(nullptr);
  source->SetDataSet(nullptr);
  data = std::make_unique<TMemoryDataSet>(nullptr);
  AddField(new TStringField(form.get()), "Name", fkData)->SetSize(10);
  TField* city = AddField(new TStringField(form.get()), "City", fkData);
  city->SetSize(10);
  data->Open();
  source->SetDataSet(data.get());
  grid->SetDataSource(source.get());
  Application->ProcessMessages();
  MSG msg;
  ASSERT_FALSE(PeekMessage(&msg, grid->GetHandle(), WM_DEFERRED_LAYOUT_EH, WM_DEFERRED_LAYOUT_EH, PM_NOREMOVE));
  data->Close();
  data->DisableControls();
  delete city;
  EXPECT_TRUE(PeekMessage(&msg, grid->GetHandle(), WM_DEFERRED_LAYOUT_EH, WM_DEFERRED_LAYOUT_EH, PM_NOREMOVE));
  data->EnableControls();
}

// A grid that counts the layouts asked of it.
class LayoutCountingGrid : public TDBGridEh {
 public:
  using TDBGridEh::TDBGridEh;
  int requests = 0;
  void RequestLayout() override {
    ++requests;
    TDBGridEh::RequestLayout();
  }
};

class DBGridLayoutRequestTest : public DBGridLayoutTest {
 protected:
  TDBGridEh* NewGrid(TComponent* owner) override { return new LayoutCountingGrid(owner); }
};

// Any data set the form owns, freed, makes the grid lay out again, not only the one it shows.
TEST_F(DBGridLayoutRequestTest, AFreedDataSetOfTheFormAsksForALayout) {
  auto* owned = new TMemoryDataSet(form.get());
  owned->FieldDefs()->Add("A", ftString, 10);
  owned->Open();
  Application->ProcessMessages();
  auto* counting = static_cast<LayoutCountingGrid*>(grid);
  counting->requests = 0;
  delete owned;
  EXPECT_GT(counting->requests, 0);
}

// A grid whose row counting raises once armed, after scrolling back to the first column as
// row counting does.
class FailingRowCountGrid : public TDBGridEh {
 public:
  using TDBGridEh::TDBGridEh;
  bool fail = false;
  void UpdateRowCount() override {
    TDBGridEh::UpdateRowCount();
    if (!fail) return;
    SetLeftCol(GetFixedCols());
    throw Exception("row counting failed");
  }
};

class DBGridLayoutFailureTest : public DBGridLayoutTest {
 protected:
  TDBGridEh* NewGrid(TComponent* owner) override { return new FailingRowCountGrid(owner); }
};

// A layout that raises after the rows were counted leaves a selected row scrolled where it was.
TEST_F(DBGridLayoutFailureTest, ARaisingLayoutKeepsTheRowSelectLeftColumn) {
  for (const char* name : {"A", "B", "C", "A", "B"}) grid->GetColumns()->Add()->SetFieldName(name);
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) grid->GetColumns()->Items(i)->SetWidth(150);
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  grid->SetLeftCol(3);
  ASSERT_EQ(grid->GetLeftCol(), 3);
  static_cast<FailingRowCountGrid*>(grid)->fail = true;
  EXPECT_THROW(grid->SetTitleHeight(grid->GetTitleHeight() + 5), Exception);  // a change: a layout
  EXPECT_EQ(grid->GetLeftCol(), 3);
}

}  // namespace
