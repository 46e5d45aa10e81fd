// The filter-row model: texts stored as typed and regenerated from the parsed expression,
// pick texts recoded to keys (a pick entry without a key raises), lookup filters through
// a list data set, resetting, and the filter row shown by the grid's STFilter.
#include "grid/grid/st_filter_eh.h"

#include <functional>
#include <memory>
#include <vector>

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/tests/data_grid_fixture.h"

namespace {

class FilterTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"Name", {ftString, 20}}, {"Qty", {ftInteger, 0}}, {"Kind", {ftInteger, 0}}}, 380, 200);
    data->AppendRecord({Variant("a"), Variant(1), Variant(1)});
    grid->SetDataSource(source.get());
  }
  TSTColumnFilterEh* FilterOf(Integer i) { return grid->GetColumns()->Items(i)->GetSTFilter(); }
};

TEST_F(FilterTest, TextsAreKeptAsTypedAndRegenerated) {
  struct Case {
    Integer column;
    const char* typed;
    const char* regenerated;
  };
  const Case cases[] = {
      {0, "abc", "~ 'abc'"},
      {1, ">=5 AND <=9", ">= 5 AND <= 9"},
      {1, "=Null", "=Null"},
      {0, "<>Null", "<>Null"},
      {0, "", ""},
  };
  for (const Case& c : cases) {
    FilterOf(c.column)->SetExpressionText(c.typed);
    EXPECT_EQ(FilterOf(c.column)->GetExpressionText(), c.typed);
    EXPECT_EQ(FilterOf(c.column)->ExpressionAsText(), c.regenerated) << c.typed;
  }
  EXPECT_EQ(FilterOf(1)->FilterFieldName(), "Qty");
}

TEST_F(FilterTest, PickTextsBecomeKeys) {
  TColumnEh* kind = grid->GetColumns()->Items(2);
  for (const char* pick : {"Yes", "No", "Maybe"}) kind->GetPickList()->Add(pick);
  for (const char* key : {"1", "2"}) kind->GetKeyList()->Add(key);
  FilterOf(2)->SetExpressionText("=No");
  EXPECT_EQ(VarToStr(FilterOf(2)->ReadExpression().FirstOperand), "2");
  // A pick text whose index has no key is a broken column set-up: it is reported, not
  // silently filtered on the pick text, which the key field would never hold.
  for (const char* typed : {"=Maybe", "In (No,Maybe)"}) {
    FilterOf(2)->SetExpressionText("=No");
    EXPECT_THROW(FilterOf(2)->SetExpressionText(typed), EStringListError) << typed;
    EXPECT_EQ(FilterOf(2)->GetExpressionText(), "=No") << typed;
  }
}

TEST_F(FilterTest, LookupFilterFindsTheKeyOfTheDisplayText) {
  TMemoryDataSet list(nullptr);
  list.FieldDefs()->Add("Id", ftInteger);
  list.FieldDefs()->Add("Text", ftString, 10);
  list.Open();
  list.AppendRecord({Variant(7), Variant("seven")});
  TDataSource listSource(nullptr);
  listSource.SetDataSet(&list);
  TSTColumnFilterEh* filter = FilterOf(0);  // a text column: the typed text parses as text
  filter->KeyField = "Id";
  filter->ListField = "Text";
  filter->SetListSource(&listSource);
  filter->SetExpressionText("seven");
  EXPECT_EQ(filter->ReadExpression().FirstOperator, foIn);
  EXPECT_EQ(filter->FirstFilterOperand().AsInteger(), 7);
  EXPECT_EQ(filter->ExpressionAsText(), "seven");
  filter->SetExpressionText("eight");
  EXPECT_EQ(filter->ReadExpression().FirstOperator, foNull) << "no such text: a null-key test";
  filter->SetExpressionText("");
  EXPECT_EQ(filter->ReadExpression().FirstOperator, foNon);
}

// The drop-down offers the list data set's texts only while the grid shows data; its commands
// stay either way.
TEST_F(FilterTest, ListValuesOnlyWhileTheGridShowsData) {
  TMemoryDataSet list(nullptr);
  list.FieldDefs()->Add("Name", ftString, 10);
  list.Open();
  for (const char* name : {"apple", "pear"}) list.AppendRecord({Variant(name)});
  TDataSource listSource(nullptr);
  listSource.SetDataSet(&list);
  grid->GetColumns()->Clear();
  TColumnEh* column = grid->GetColumns()->Add();
  column->SetFieldName("Name");
  column->GetSTFilter()->SetListSource(&listSource);
  grid->GetSTFilter()->SetVisible(true);
  for (const bool active : {true, false}) {
    data->SetActive(active);
    Application->ProcessMessages();
    grid->EditFilterCell(0);
    ASSERT_TRUE(grid->FilterEditor()->OnDropDown);
    grid->FilterEditor()->OnDropDown(grid->FilterEditor());
    TStrings* items = grid->FilterEditor()->GetItems();
    EXPECT_EQ(items->IndexOf("pear") >= 0, active) << "grid data active: " << active;
    EXPECT_GT(items->Count(), 0);
  }
}

TEST_F(FilterTest, AFreedListSourceIsForgotten) {
  auto listSource = std::make_unique<TDataSource>(nullptr);
  FilterOf(0)->SetListSource(listSource.get());
  FilterOf(1)->Assign(FilterOf(0));
  listSource.reset();
  EXPECT_EQ(FilterOf(0)->GetListSource(), nullptr);
  EXPECT_EQ(FilterOf(1)->GetListSource(), nullptr) << "also when it came by assignment";
  EXPECT_FALSE(FilterOf(0)->HasDropDownList());
}

TEST_F(FilterTest, FilterRowAndReset) {
  const Integer rows = grid->GetRowCount();
  grid->GetSTFilter()->SetVisible(true);
  EXPECT_EQ(grid->FilterRowCount(), 1);
  EXPECT_EQ(grid->GetFixedRows(), 2);
  Integer ac = 0, ar = 0;
  EXPECT_EQ(grid->GetCellType(1, 1, ac, ar).Vert, cavFilter);
  EXPECT_LE(grid->GetRowCount(), rows + 1);
  FilterOf(0)->SetExpressionText("x*");
  grid->ClearAllFilters();
  EXPECT_EQ(FilterOf(0)->GetExpressionText(), "");
  Integer applied = 0;
  grid->OnApplyFilter = [&](TObject*) { ++applied; };
  grid->ApplyColumnFilters();
  EXPECT_EQ(applied, 1);
  EXPECT_THROW(FilterOf(1)->SetExpressionText(">= ("), Exception);
  EXPECT_EQ(FilterOf(1)->GetExpressionText(), "") << "a rejected text leaves the stored one";
}


TEST_F(FilterTest, ReadExpressionIsASnapshot) {
  FilterOf(0)->SetExpressionText("=a");
  const TSTFilterExpressionEh& read = FilterOf(0)->ReadExpression();
  FilterOf(0)->SetExpressionText("=b");
  EXPECT_EQ(VarToStr(read.FirstOperand), "a") << "a filter read before the user typed again keeps what it read";
}

// Moving a column or changing widths holds the filter editor still (its update count is up
// while handlers run) and places it over its column's filter cell afterwards.
// A selection standing beside the filter row ends its editing mode for the grid's
// questions: the data is what the user works on then, and an always-shown cell editor may
// come back; once the selection goes, the filter row is being edited again.
TEST_F(FilterTest, ASelectionLeavesFilterEditModeWhileItStands) {
  grid->SetOptions(grid->GetOptions() | dgAlwaysShowEditor | dgMultiSelect);
  grid->GetSTFilter()->SetVisible(true);
  Application->ProcessMessages();
  grid->EditFilterCell(0);
  Application->ProcessMessages();
  ASSERT_TRUE(grid->GetFilterEditMode());
  struct Case {
    const char* what;
    std::function<void()> act;
    bool inFilterEditMode;
  };
  const Case cases[] = {
      {"no selection", [] {}, true},
      {"all selected", [&] { grid->Selection()->MarkAll(); }, false},
      {"selection gone", [&] { grid->Selection()->Unmark(); }, true},
  };
  for (const Case& c : cases) {
    c.act();
    EXPECT_EQ(grid->InFilterEditMode(), c.inFilterEditMode) << c.what;
    EXPECT_EQ(grid->EditorAlwaysShown(), !c.inFilterEditMode) << c.what;
  }
}

TEST_F(FilterTest, ColumnChangesHoldTheFilterEditorStill) {
  grid->GetSTFilter()->SetVisible(true);
  Application->ProcessMessages();
  grid->EditFilterCell(1);
  Application->ProcessMessages();
  std::vector<Integer> moved, widths;
  grid->OnColumnMoved = [&](TObject*, Integer, Integer) { moved.push_back(grid->GetSTFilter()->UpdateCount()); };
  grid->OnColWidthsChanged = [&](TObject*) { widths.push_back(grid->GetSTFilter()->UpdateCount()); };
  grid->MoveColumn(2, 3);
  grid->SetColWidth(1, 120);
  Application->ProcessMessages();
  ASSERT_FALSE(moved.empty());
  ASSERT_FALSE(widths.empty());
  for (Integer count : moved) EXPECT_EQ(count, 1) << "column moved";
  for (Integer count : widths) EXPECT_EQ(count, 1) << "widths changed";
  EXPECT_EQ(grid->GetSTFilter()->UpdateCount(), 0);
  ASSERT_TRUE(grid->GetFilterEditMode());
  EXPECT_EQ(grid->GetFilterColumn(), 2);
  TRect cell;
  grid->GetCellRect(3, 1, cell);
  EXPECT_EQ(grid->FilterEditor()->GetBoundsRect().left, cell.left + 1);
}
}  // namespace

namespace {

// The drop-down's values come from the list source's data set, and only while both the grid
// and that data set are open and the field exists.
TEST_F(FilterTest, ValueListFromTheListSource) {
  TMemoryDataSet list(nullptr);
  list.FieldDefs()->Add("Name", ftString, 10);
  list.FieldDefs()->Add("Other", ftString, 10);
  list.Open();
  list.AppendRecord({Variant("pear"), Variant("plum")});
  list.AppendRecord({Variant("apple"), Variant("fig")});
  TDataSource listSource(nullptr), bare(nullptr);
  grid->GetColumns()->Clear();  // columns of its own: they stay while the grid's data set closes
  TColumnEh* column = grid->GetColumns()->Add();
  column->SetFieldName("Name");
  TSTColumnFilterEh* filter = column->GetSTFilter();
  struct Case {
    const char* setup;
    std::function<void()> act;
    const char* values;  // joined by '|'; nullptr: no list
  };
  const Case cases[] = {
      {"no list source", [] {}, nullptr},
      {"source without data set", [&] { filter->SetListSource(&bare); }, nullptr},
      {"field named like the column", [&] { listSource.SetDataSet(&list); filter->SetListSource(&listSource); },
       "apple|pear"},
      {"list field", [&] { filter->ListField = "Other"; }, "fig|plum"},
      {"list field missing", [&] { filter->ListField = "None"; }, nullptr},
      {"list closed", [&] { filter->ListField = ""; list.Close(); }, nullptr},
      {"list open, grid closed", [&] { list.Open(); data->Close(); }, nullptr},
      {"both open", [&] { data->Open(); }, "apple|pear"},
  };
  for (const Case& c : cases) {
    c.act();
    std::unique_ptr<IMemTableDataFieldValueListEh> values = filter->CreateValueList();
    if (c.values == nullptr) {
      EXPECT_EQ(values, nullptr) << c.setup;
      continue;
    }
    ASSERT_NE(values, nullptr) << c.setup;
    AnsiString joined;
    for (Integer i = 0; i < values->GetValues()->Count(); ++i)
      joined += (i > 0 ? "|" : "") + values->GetValues()->Strings(i);
    EXPECT_EQ(joined, c.values) << c.setup;
  }
}

}  // namespace
