// The data grid's column model over an in-memory data set: defaults without a grid, widths
// and their limits, display texts through key and pick lists, check boxes, stepping and
// writing back, titles with sort markers, footers with their sum items, the collection and
// its lists, and the data link's field map.
#include "grid/grid/column_eh.h"

#include <functional>

#include "grid/grid/column_drop_down_box_eh.h"

#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_popup_data_grid_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/classes/filer.h"
#include "platform/data/db_error.h"
#include "platform/rtl/numconv.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/standard_classes.h"

namespace {

class ColumnTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"S", {ftString, 20}}, {"N", {ftInteger, 0}}, {"B", {ftBoolean, 0}}}, 380, 200);
    data->AppendRecord({Variant("abc"), Variant(5), Variant(true)});
  }
  // A user-defined column on field name, bound to the data.
  TColumnEh* Column(const AnsiString& fieldName) {
    TColumnEh* column = grid->GetColumns()->Add();
    column->SetFieldName(fieldName);
    return column;
  }
  void Bind() { grid->SetDataSource(source.get()); }
  void SetField(const char* name, const Variant& value) {
    data->Edit();
    data->FieldByName(name)->SetAsVariant(value);
    data->Post();
  }
  static void Fill(TStrings* list, std::initializer_list<const char*> items) {
    list->Clear();
    for (const char* item : items) list->Add(item);
  }

};

TEST(ColumnWithoutGrid, DefaultsOfAColumnWithoutGrid) {
  TDBGridColumnEh column(nullptr);
  EXPECT_EQ(column.GetWidth(), 64);
  EXPECT_EQ(column.GetColor(), clWindow);
  EXPECT_FALSE(column.GetReadOnly());
  EXPECT_EQ(column.GetTitle()->GetColor(), clBtnFace);
  EXPECT_EQ(column.GetTitle()->GetAlignment(), taLeftJustify);
  EXPECT_EQ(column.GetValueKind(), cvkCommon);
  EXPECT_EQ(column.GetDisplayText(), "");
}

// Outside a collection no other column holds a sort index to exchange with: the index
// stays as it is.
TEST(ColumnWithoutGrid, SortIndexIsKeptOutsideACollection) {
  TDBGridColumnEh column(nullptr);
  for (TSortMarkerEh marker : {smNoneEh, smDownEh}) {
    column.GetTitle()->SetSortMarker(marker);
    column.GetTitle()->SetSortIndex(3);
    EXPECT_EQ(column.GetTitle()->GetSortIndex(), 0) << "marker " << static_cast<int>(marker);
  }
}

TEST(ColumnWithoutGrid, WidthAssignmentAndLimits) {
  TDBGridColumnEh column(nullptr);
  column.SetWidth(64);
  EXPECT_FALSE(column.IsAssigned(cpWidth)) << "the default width stays unassigned";
  column.SetWidth(-1);
  EXPECT_FALSE(column.IsAssigned(cpWidth)) << "-1 never assigns";
  column.SetMaxWidth(100);
  column.SetWidth(150);
  EXPECT_EQ(column.GetWidth(), 100);
  column.SetMinWidth(30);
  column.SetWidth(10);
  EXPECT_EQ(column.GetWidth(), 30);
  column.SetMaxWidth(0);
  column.SetWidth(500);
  EXPECT_EQ(column.GetWidth(), 500) << "MaxWidth 0 means no upper limit";
  EXPECT_EQ(column.ClampWidth(5), 30);
}

TEST_F(ColumnTest, KeyListTextsAndTheEditorsStartText) {
  Bind();
  TColumnEh* column = Column("N");
  Fill(column->GetKeyList(), {"1", "2"});
  Fill(column->GetPickList(), {"Yes", "No"});
  EXPECT_EQ(column->GetValueKind(), cvkKeyPickList);
  struct Case {
    Integer value, notInKeyListIndex;
    const char* shown;
  };
  for (const Case& c : {Case{2, -1, "No"}, Case{3, -1, ""}, Case{3, 0, "Yes"}, Case{1, 0, "Yes"}}) {
    SetField("N", Variant(c.value));
    column->SetNotInKeyListIndex(c.notInKeyListIndex);
    EXPECT_EQ(column->GetDisplayText(), c.shown) << c.value << " " << c.notInKeyListIndex;
  }
  SetField("N", Variant(3));
  EXPECT_EQ(column->GetEditorText(), "") << "the editor ignores NotInKeyListIndex";
  Fill(column->GetKeyList(), {"1", "2", "3"});
  column->SetNotInKeyListIndex(1);
  EXPECT_EQ(column->GetDisplayText(), "No") << "a key beyond the pick list shows the NotInKeyListIndex entry";
}

TEST_F(ColumnTest, StringCheckBoxesThroughTheKeyList) {
  Bind();
  TColumnEh* column = Column("S");
  column->SetCheckboxes(true);
  Fill(column->GetKeyList(), {"Y;y;1", "N;n;0"});
  struct Case {
    const char* value;
    TCheckBoxState state;
  };
  for (const Case& c : {Case{"y", cbChecked}, Case{"0", cbUnchecked}, Case{"x", cbGrayed}, Case{"", cbGrayed}}) {
    SetField("S", Variant(c.value));
    EXPECT_EQ(column->GetCheckboxState(), c.state) << c.value;
  }
  data->Edit();
  column->SetCheckboxState(cbChecked);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "Y");
  column->SetCheckboxState(cbUnchecked);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "N");
  data->Post();
  Fill(column->GetKeyList(), {"T;", "F"});
  SetField("S", Null());
  EXPECT_EQ(column->GetCheckboxState(), cbChecked) << "an entry ending in ';' takes the empty value";
}

// Every name between semicolons counts, an empty one too: it stands for the empty value
// wherever it stands in the entry.
TEST(KeyListEntries, EveryNameOfAnEntryIsCompared) {
  struct Case {
    const char* entry;
    const char* value;
    bool matches;
  };
  const Case cases[] = {
      {"", "", true},        {"", "x", false},      {"T;", "", true},     {"T;", "t", true},
      {";T", "", true},      {";T", "t", true},     {"a;;b", "", true},   {"a;;b", "B", true},
      {"a;b", "", false},    {"Y;y;1", "1", true},  {"Y;y;1", "2", false}, {"北京;上海", "上海", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyListEntryMatches(c.entry, c.value), c.matches) << "[" << c.entry << "] [" << c.value << "]";
}

TEST_F(ColumnTest, NumericAndBooleanCheckBoxesAndStepping) {
  Bind();
  TColumnEh* flag = Column("B");
  EXPECT_TRUE(flag->GetCheckboxes()) << "a Boolean field shows check boxes by default";
  EXPECT_EQ(flag->GetCheckboxState(), cbChecked);
  TColumnEh* number = Column("N");
  number->SetCheckboxes(true);
  EXPECT_EQ(number->GetCheckboxState(), cbUnchecked) << "5 is not 1";
  number->StepValue(1.0L);
  EXPECT_EQ(data->FieldByName("N")->GetAsInteger(), 1);
  EXPECT_EQ(number->GetCheckboxState(), cbChecked);
  data->Post();
  number->SetCheckboxes(false);
  SetField("N", Null());
  number->StepValue(1.0L);
  EXPECT_EQ(data->FieldByName("N")->GetAsInteger(), 0) << "a Null number steps to 0, not 1";
  number->StepValue(-1.0L);
  EXPECT_EQ(data->FieldByName("N")->GetAsInteger(), -1);
}

TEST_F(ColumnTest, PickListSteppingAndOnUpdateData) {
  Bind();
  TColumnEh* column = Column("S");
  Fill(column->GetPickList(), {"a", "b", "c"});
  Integer updates = 0;
  column->OnUpdateData = [&](TObject*, AnsiString&, Variant&, bool&, bool&) { ++updates; };
  SetField("S", Variant("c"));
  column->StepValue(1.0L);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "a") << "forward from the last entry wraps";
  EXPECT_EQ(updates, 0) << "the wrap writes the field's text directly";
  column->StepValue(1.0L);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "b");
  EXPECT_EQ(updates, 1);
  column->StepValue(2.0L);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "a") << "any step but +1 goes backward";
  column->OnUpdateData = [&](TObject*, AnsiString&, Variant&, bool&, bool& handled) { handled = true; };
  column->StoreValue("zzz", Variant("zzz"), true);
  EXPECT_EQ(data->FieldByName("S")->GetAsString(), "a") << "a handled update leaves the field alone";
}

TEST_F(ColumnTest, SingleSortMarking) {
  Bind();
  TColumnEh* a = Column("S");
  TColumnEh* b = Column("N");
  a->GetTitle()->SetSortMarker(smUpEh);
  b->GetTitle()->SetSortMarker(smDownEh);
  EXPECT_EQ(a->GetTitle()->GetSortMarker(), smNoneEh);
  EXPECT_EQ(a->GetTitle()->GetSortIndex(), 0);
  EXPECT_EQ(b->GetTitle()->GetSortIndex(), 1);
  ASSERT_EQ(grid->SortMarkedColumns().Count(), 1);
  EXPECT_EQ(grid->SortMarkedColumns().ColumnAt(0), b);
  // Title clicks without Ctrl cycle down, up, down; with Ctrl down, up, none.
  std::vector<TSortMarkerEh> plain, ctrl;
  for (int i = 0; i < 3; ++i) {
    a->GetTitle()->ToggleSortMarker(false);
    plain.push_back(a->GetTitle()->GetSortMarker());
  }
  a->GetTitle()->SetSortMarker(smNoneEh);
  for (int i = 0; i < 3; ++i) {
    a->GetTitle()->ToggleSortMarker(true);
    ctrl.push_back(a->GetTitle()->GetSortMarker());
  }
  EXPECT_EQ(plain, (std::vector<TSortMarkerEh>{smDownEh, smUpEh, smDownEh}));
  EXPECT_EQ(ctrl, (std::vector<TSortMarkerEh>{smDownEh, smUpEh, smNoneEh}));
}

TEST_F(ColumnTest, MultiSortMarkingKeepsIndexesCompact) {
  Bind();
  grid->SetOptionsEh(grid->GetOptionsEh() | dghMultiSortMarking);
  TColumnEh* a = Column("S");
  TColumnEh* b = Column("N");
  TColumnEh* c = Column("B");
  for (TColumnEh* column : {a, b, c}) column->GetTitle()->SetSortMarker(smDownEh);
  b->GetTitle()->SetSortMarker(smNoneEh);
  EXPECT_EQ(c->GetTitle()->GetSortIndex(), 2);
  ASSERT_EQ(grid->SortMarkedColumns().Count(), 2);
  EXPECT_EQ(grid->SortMarkedColumns().ColumnAt(1), c);
  a->GetTitle()->SetSortIndex(2);
  EXPECT_EQ(a->GetTitle()->GetSortIndex(), 2);
  EXPECT_EQ(c->GetTitle()->GetSortIndex(), 1);
  EXPECT_EQ(grid->SortMarkedColumns().ColumnAt(0), c) << "the swap exchanges the list places too";
  a->GetTitle()->SetSortIndex(7);
  EXPECT_EQ(a->GetTitle()->GetSortIndex(), 2) << "no column has 7: nothing changes";
  // Destroying a marked column unmarks it: no hole, no stale entry.
  delete c;
  EXPECT_EQ(a->GetTitle()->GetSortIndex(), 1);
  ASSERT_EQ(grid->SortMarkedColumns().Count(), 1);
  EXPECT_EQ(grid->SortMarkedColumns().ColumnAt(0), a);
  // Dropping multi-sort marking keeps only the first marked column.
  b->GetTitle()->SetSortMarker(smUpEh);
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghMultiSortMarking);
  EXPECT_EQ(a->GetTitle()->GetSortMarker(), smDownEh);
  EXPECT_EQ(b->GetTitle()->GetSortMarker(), smNoneEh);
}

// Three marked columns: dropping multi-sort marking leaves the first one marked, alone in
// the sort list, with index 1.
TEST_F(ColumnTest, DroppingMultiSortMarkingKeepsOnlyTheFirstMarkedColumn) {
  Bind();
  grid->SetOptionsEh(grid->GetOptionsEh() | dghMultiSortMarking);
  TColumnEh* a = Column("S");
  TColumnEh* b = Column("N");
  TColumnEh* c = Column("B");
  c->GetTitle()->SetSortMarker(smUpEh);
  b->GetTitle()->SetSortMarker(smDownEh);
  a->GetTitle()->SetSortMarker(smDownEh);
  grid->SetOptionsEh(grid->GetOptionsEh() & ~dghMultiSortMarking);
  EXPECT_EQ(c->GetTitle()->GetSortMarker(), smUpEh);
  EXPECT_EQ(b->GetTitle()->GetSortMarker(), smNoneEh);
  EXPECT_EQ(a->GetTitle()->GetSortMarker(), smNoneEh);
  ASSERT_EQ(grid->SortMarkedColumns().Count(), 1);
  EXPECT_EQ(grid->SortMarkedColumns().ColumnAt(0), c);
  EXPECT_EQ(c->GetTitle()->GetSortIndex(), 1);
}

TEST_F(ColumnTest, SortMarkerWidthShrinksWithTheColumn) {
  TColumnEh* a = Column("S");
  a->GetTitle()->SetSortMarker(smDownEh);
  struct Case {
    Integer width, marker;
  };
  for (const Case& c : {Case{100, 16}, Case{18, 2}, Case{5, 0}}) {
    a->SetWidth(c.width);
    EXPECT_EQ(a->GetTitle()->SortMarkerWidth(), c.marker) << c.width;
  }
}

TEST_F(ColumnTest, DefaultColumnsWriteThroughToTheirFields) {
  Bind();
  ASSERT_EQ(grid->GetColumns()->Count(), 3);
  TColumnEh* s = grid->GetColumns()->Items(0);
  EXPECT_FALSE(grid->GetColumns()->IsPersistent());
  s->GetTitle()->SetCaption("Name");
  EXPECT_EQ(data->FieldByName("S")->GetDisplayLabel(), "Name");
  EXPECT_FALSE(s->IsAssigned(cpTitleCaption));
  EXPECT_EQ(s->GetTitle()->GetCaption(), "Name");
  s->SetReadOnly(true);
  EXPECT_TRUE(data->FieldByName("S")->GetReadOnly());
  EXPECT_FALSE(s->IsAssigned(cpReadOnly));
}

// A generated column is made again in field order by every layout, so moving one through its
// index moves its field along; else the next layout would put the column back.
TEST_F(ColumnTest, MovingAGeneratedColumnMovesItsField) {
  Bind();
  ASSERT_EQ(grid->GetColumns()->Count(), 3);
  grid->GetColumns()->Items(2)->SetIndex(0);
  Application->ProcessMessages();
  EXPECT_EQ(data->FieldByName("B")->GetIndex(), 0);
  std::string order;
  for (Integer i = 0; i < grid->GetColumns()->Count(); ++i) order += grid->GetColumns()->Items(i)->GetFieldName();
  EXPECT_EQ(order, "BSN");
  grid->SetDataSource(nullptr);
  Bind();
  EXPECT_EQ(grid->GetColumns()->Items(0)->GetFieldName(), "B") << "the move outlives a new layout";
}

TEST_F(ColumnTest, WordWrapAndResetToDefaults) {
  Bind();
  TColumnEh* s = Column("S");
  EXPECT_TRUE(s->GetWordWrap());
  EXPECT_FALSE(s->IsAssigned(cpWordWrap));
  s->SetWordWrap(false);
  EXPECT_TRUE(s->IsAssigned(cpWordWrap));
  Fill(s->GetPickList(), {"a"});
  s->SetButtonStyle(cbsEllipsis);
  s->SetColor(clRed);
  s->ResetToDefaults();
  EXPECT_EQ(s->AssignedProps(), 0u);
  EXPECT_FALSE(s->HasPickList());
  EXPECT_EQ(s->GetButtonStyle(), cbsAuto);
  EXPECT_EQ(s->GetColor(), grid->GetColor());
}

// Only text-like fields wrap by default: strings and the narrow memos; a wide memo, like
// any other type, shows on one line until the column is told to wrap.
TEST_F(ColumnTest, DefaultWordWrapFollowsTheFieldType) {
  data->Close();
  data->FieldDefs()->Add("M", ftMemo, 0);
  data->FieldDefs()->Add("F", ftFmtMemo, 0);
  data->FieldDefs()->Add("WS", ftWideString, 10);
  data->FieldDefs()->Add("WM", ftWideMemo, 0);
  data->Open();
  Bind();
  struct Case {
    const char* field;
    bool wraps;
  };
  for (const Case& c : {Case{"S", true}, Case{"M", true}, Case{"F", true}, Case{"WS", true}, Case{"WM", false},
                        Case{"N", false}, Case{"B", false}}) {
    TColumnEh* column = Column(c.field);
    EXPECT_EQ(column->GetWordWrap(), c.wraps) << c.field;
    EXPECT_FALSE(column->IsAssigned(cpWordWrap)) << c.field;
  }
}

// A column starts out at the width it has in its grid: auto-fit shares the grid's width in
// proportion to it, also for a column that never gets a field.
TEST_F(ColumnTest, ANewColumnStartsFromItsGridsDefaultWidth) {
  grid->SetDefaultColWidth(80);
  TColumnEh* column = grid->GetColumns()->Add();
  EXPECT_EQ(column->GetWidth(), 80);
  EXPECT_EQ(column->InitWidth, 80);
}

// The display fields a column is given reach a lookup grid that is already made.
TEST_F(ColumnTest, LookupDisplayFieldsReachAnExistingLookupGrid) {
  TColumnEh* column = Column("S");
  TPopupDataGridEh* list = column->GetLookupGrid();
  column->SetLookupDisplayFields("Name");
  EXPECT_EQ(list->GetListField(), "Name");
}

// Assigning a column copies its drop-down box settings; a source that never made its box
// gives the destination's box the default settings.
TEST_F(ColumnTest, AssignCopiesTheDropDownBox) {
  TColumnEh* a = Column("S");
  TColumnEh* b = Column("N");
  TDataSource list(nullptr);
  a->GetDropDownBox()->SetAutoFitColWidths(false);
  a->GetDropDownBox()->SetListSource(&list);
  b->Assign(a);
  EXPECT_FALSE(b->GetDropDownBox()->GetAutoFitColWidths());
  EXPECT_EQ(b->GetDropDownBox()->GetListSource(), &list);
  TColumnEh* fresh = Column("B");
  b->Assign(fresh);
  EXPECT_FALSE(fresh->HasDropDownBox()) << "the source's box is not made by being read";
  EXPECT_TRUE(b->GetDropDownBox()->GetAutoFitColWidths());
  EXPECT_EQ(b->GetDropDownBox()->GetListSource(), nullptr);
  a->GetDropDownBox()->SetListSource(nullptr);
}

// The drop-down box events live on the lookup grid, which the first read makes.
TEST_F(ColumnTest, DropDownBoxEventsAreTheLookupGridsOwn) {
  TColumnEh* column = Column("S");
  EXPECT_EQ(column->LookupGridIfAny(), nullptr);
  EXPECT_FALSE(column->GetOnDropDownBoxTitleBtnClick());
  ASSERT_NE(column->LookupGridIfAny(), nullptr);
  EXPECT_EQ(column->LookupGridIfAny()->GetName(), "DataList");
  EXPECT_EQ(column->LookupGridIfAny()->Owner(), nullptr);
  int clicks = 0;
  column->SetOnDropDownBoxTitleBtnClick([&](TObject*, Integer, TColumnEh*) { ++clicks; });
  column->SetOnDropDownBoxSortMarkingChanged([&](TObject*) { ++clicks; });
  column->LookupGridIfAny()->OnTitleBtnClick(nullptr, 0, nullptr);
  column->LookupGridIfAny()->OnSortMarkingChanged(nullptr);
  EXPECT_EQ(clicks, 2);
  EXPECT_TRUE(column->GetOnDropDownBoxSortMarkingChanged());
}

// A change of the column's special row reaches a lookup grid already made.
TEST_F(ColumnTest, TheSpecialRowFollowsIntoTheLookupGrid) {
  TColumnEh* column = Column("S");
  TSpecRowEh* shown = column->GetLookupGrid()->GetSpecRow();
  column->GetDropDownSpecRow()->SetCellsText("(none)");
  column->GetDropDownSpecRow()->SetVisible(true);
  EXPECT_EQ(shown->GetCellsText(), "(none)");
  EXPECT_TRUE(shown->GetVisible());
}

// A lookup column whose drop-down box has a list source of its own steps through that list
// and asks it whether a list is there at all; the key is still looked for in the field's
// lookup data set.
TEST_F(ColumnTest, ALookupColumnStepsThroughItsDropDownBoxList) {
  auto listOf = [](std::initializer_list<int> ids) {
    auto list = std::make_unique<TMemoryDataSet>(nullptr);
    list->FieldDefs()->Add("ID", ftInteger, 0);
    list->FieldDefs()->Add("Name", ftString, 20);
    list->Open();
    for (int id : ids) list->AppendRecord({Variant(id), Variant(AnsiString("City ") + IntToStr(id))});
    return list;
  };
  const std::unique_ptr<TMemoryDataSet> cities = listOf({1, 2, 3, 4});
  const std::unique_ptr<TMemoryDataSet> few = listOf({3, 1});
  TMemoryDataSet people(nullptr);
  auto add = [&](TField* field, const char* name, TFieldKind kind) {
    field->SetFieldName(name);
    field->SetFieldKind(kind);
    field->SetDataSet(&people);
    return field;
  };
  add(new TIntegerField(&people), "CityID", fkData);
  TField* city = add(new TStringField(&people), "City", fkLookup);
  city->SetSize(20);
  city->SetLookupDataSet(cities.get());
  city->KeyFields = "CityID";
  city->LookupKeyFields = "ID";
  city->LookupResultField = "Name";
  people.Open();
  people.AppendRecord({Variant(3), Null()});
  TDataSource peopleSource(nullptr);
  peopleSource.SetDataSet(&people);
  TDataSource fewSource(nullptr);
  fewSource.SetDataSet(few.get());
  grid->SetDataSource(&peopleSource);
  TColumnEh* column = Column("City");
  column->GetDropDownBox()->SetListSource(&fewSource);
  column->StepValue(1.0L);
  people.Post();
  EXPECT_EQ(people.FieldByName("CityID")->GetAsInteger(), 1) << "after 3 in the box's list comes 1, not 4";
  EXPECT_EQ(column->GetDisplayText(), "City 1");
  EXPECT_TRUE(column->LookupKeyExists());
  few->Close();
  EXPECT_FALSE(column->LookupKeyExists()) << "the box's list is closed";
  column->GetDropDownBox()->SetListSource(nullptr);
  grid->SetDataSource(nullptr);
}

// While the grid is designed, a lookup column's drop-down shows the field's own list.
TEST_F(ColumnTest, ADesignedLookupColumnFeedsItsLookupGrid) {
  const std::unique_ptr<TMemoryDataSet> fruits = MakeFruitList({"apple", "pear"}, 10);
  TMemoryDataSet baskets(nullptr);
  TField* key = new TIntegerField(&baskets);
  key->SetFieldName("FruitID");
  key->SetDataSet(&baskets);
  TField* fruit = new TStringField(&baskets);
  fruit->SetFieldName("Fruit");
  fruit->SetFieldKind(fkLookup);
  fruit->SetSize(10);
  fruit->SetDataSet(&baskets);
  fruit->SetLookupDataSet(fruits.get());
  fruit->KeyFields = "FruitID";
  fruit->LookupKeyFields = "ID";
  fruit->LookupResultField = "Name";
  baskets.Open();
  TDataSource basketSource(nullptr);
  basketSource.SetDataSet(&baskets);
  grid->SetDesigning(true);
  grid->SetDataSource(&basketSource);
  for (bool byName : {true, false}) {
    TColumnEh* column = grid->GetColumns()->Add();
    column->SetLookupDisplayFields("Name");
    if (byName)
      column->SetFieldName("Fruit");
    else
      column->BindField(fruit);
    TPopupDataGridEh* list = column->GetLookupGrid();
    ASSERT_NE(list->GetListSource(), nullptr) << byName;
    EXPECT_EQ(list->GetListSource()->GetDataSet(), fruits.get()) << byName;
    EXPECT_EQ(list->GetKeyField(), "ID") << byName;
    EXPECT_EQ(list->GetListField(), "Name") << byName;
  }
  grid->SetDataSource(nullptr);
}

TEST_F(ColumnTest, FootersAndTheirSumItems) {
  Bind();
  TColumnEh* n = Column("N");
  n->GetFooters()->Add();
  n->GetFooters()->Add();
  EXPECT_EQ(n->FooterOfRow(1), n->GetFooters()->Items(1));
  EXPECT_EQ(n->FooterOfRow(2), n->GetFooter());
  TDBSumCollection* sums = grid->GetSumList()->SumCollection();
  n->GetFooter()->SetValueType(fvtSum);
  ASSERT_EQ(sums->Count(), 1);
  EXPECT_EQ(sums->Items(0)->GetFieldName(), "N");
  n->GetFooter()->SetValueType(fvtStaticText);
  EXPECT_EQ(sums->Count(), 0);
  n->GetFooter()->SetValueType(fvtAvg);
  ASSERT_EQ(sums->Count(), 1);
  EXPECT_EQ(sums->Items(0)->GetGroupOperation(), goAvg);
  n->SetFieldName("S");
  EXPECT_EQ(sums->Items(0)->GetFieldName(), "S") << "an empty footer field name follows the column";
  grid->GetColumnDefValues()->GetFooter()->ToolTips = true;
  n->GetFooter()->SetToolTips(false);
  EXPECT_FALSE(n->GetFooter()->GetToolTips());
}

// A font given to a footer is the footer's own even when it matches the grid's footer font
// at that moment: it is written with the column and no longer follows the grid's.
TEST_F(ColumnTest, AFooterFontSetEqualToTheGridsIsTheFootersOwn) {
  Bind();
  TColumnEh* n = Column("N");
  TFont same;
  same.Assign(grid->GetFooterFont());
  n->GetFooter()->SetFont(&same);
  EXPECT_TRUE(n->GetFooter()->Assigned(fpFont));
  EXPECT_NE(ComponentToLayout(grid).find("Footer.Font"), std::string::npos) << "the footer's font is not written";
  grid->GetFooterFont()->SetColor(clRed);
  EXPECT_EQ(n->GetFooter()->GetFont()->GetColor(), same.GetColor()) << "the footer's font follows the grid's";
}

// A footer that starts aggregating gets its sum item whole at once: the totals are made
// once, not again for the bare item and for each of its settings.
TEST_F(ColumnTest, ANewAggregatingFooterComputesItsTotalsOnce) {
  Bind();
  TColumnEh* n = Column("N");
  TDBGridEhSumList* sums = grid->GetSumList();
  sums->ChangeActive(true);
  const struct {
    TFooterValueType type;
    TGroupOperation operation;
  } cases[] = {{fvtSum, goSum}, {fvtAvg, goAvg}, {fvtCount, goCount}};
  for (const auto& c : cases) {
    TColumnFooterEh* footer = n->GetFooters()->Add();
    const Integer before = sums->Recalculations();
    footer->SetValueType(c.type);
    ASSERT_NE(footer->Sum(), nullptr) << c.type;
    EXPECT_EQ(footer->Sum()->GetGroupOperation(), c.operation) << c.type;
    EXPECT_EQ(sums->Recalculations() - before, 1) << c.type;
  }
}

// A footer added to a column's list takes over a footer row from the column's single
// Footer: the grid repaints its footer rows, or the row would go on showing the old footer.
TEST_F(ColumnTest, AFooterAddedToTheListRepaintsTheFooterRows) {
  Bind();
  TColumnEh* n = Column("N");
  n->GetFooter()->SetValueType(fvtStaticText);
  n->GetFooter()->SetValue("old");
  grid->SetFooterRowCount(2);
  Application->ProcessMessages();
  const TRect footerRow = CellRect(grid->IndicatorOffset(), grid->GetRowCount());
  ASSERT_GT(footerRow.bottom, footerRow.top);
  ValidateRect(grid->GetHandle(), nullptr);
  n->GetFooters()->Add();
  RECT dirty{};
  ASSERT_TRUE(GetUpdateRect(grid->GetHandle(), &dirty, FALSE)) << "nothing to repaint";
  TRect overlap;
  EXPECT_TRUE(IntersectRect(&overlap, &dirty, &footerRow)) << "the footer rows are not repainted";
}

// A footer taken away, alone or with its column, gives its sum item back: a left-over item
// would go on being computed for a footer that no longer exists.
TEST_F(ColumnTest, RemovedFootersLeaveNoSumItems) {
  Bind();
  const struct {
    const char* how;
    std::function<void(TColumnEh*)> remove;
    Integer left;
  } cases[] = {
      {"one footer of the list deleted", [](TColumnEh* c) { c->GetFooters()->Delete(0); }, 1},
      {"the footer list cleared", [](TColumnEh* c) { c->GetFooters()->Clear(); }, 1},
      {"the column freed", [](TColumnEh* c) { delete c; }, 0},
      {"the columns cleared", [this](TColumnEh*) { grid->GetColumns()->Clear(); }, 0},
  };
  TDBSumCollection* sums = grid->GetSumList()->SumCollection();
  for (const auto& c : cases) {
    TColumnEh* n = Column("N");
    n->GetFooter()->SetValueType(fvtSum);
    n->GetFooters()->Add()->SetValueType(fvtCount);
    ASSERT_EQ(sums->Count(), 2) << c.how;
    c.remove(n);
    EXPECT_EQ(sums->Count(), c.left) << c.how;
    grid->GetColumns()->Clear();
    sums->Clear();
  }
}

TEST_F(ColumnTest, CollectionListsAndInterceptors) {
  EXPECT_FALSE(grid->GetColumns()->IsPersistent());
  TColumnEh* a = Column("S");
  TColumnEh* b = Column("N");
  EXPECT_TRUE(grid->GetColumns()->IsPersistent());
  TColumnsEhPropertyInterceptor order(grid->GetColumns());
  EXPECT_EQ(order.GetColumnsIndex(), "\"S\",\"N\"");
  order.SetColumnsIndex("\"N\",\"S\",\"X\"");
  EXPECT_EQ(grid->GetColumns()->Items(0), b);
  EXPECT_EQ(grid->GetColumns()->Items(1), a);
  EXPECT_EQ(VarToQuotedCommaText(VarArrayOf({Variant(1), Variant(2)})), "'1','2'");
  const TInterceptorClass* registered = FindReadPropertyInterceptor(typeid(TDBGridColumnsEh));
  ASSERT_NE(registered, nullptr);
  EXPECT_EQ(*registered->Type, typeid(TColumnsEhPropertyInterceptor));
  EXPECT_EQ(VarToQuotedCommaText(Variant("x")), "x");
}

TEST_F(ColumnTest, HiddenColumnWidthInTheGrid) {
  Bind();
  TColumnEh* a = Column("S");
  Column("N");
  Application->ProcessMessages();
  const Integer gridCol = grid->GridColumnOf(a->GetIndex());
  a->SetVisible(false);
  EXPECT_EQ(grid->GetColWidth(gridCol), -1) << "column lines drawn";
  a->SetVisible(true);
  grid->SetOptions(grid->GetOptions() & ~dgColLines);
  a->SetVisible(false);
  EXPECT_EQ(grid->GetColWidth(gridCol), 0);
}

TEST_F(ColumnTest, FieldMapOfTheDataLink) {
  Bind();
  TGridDataLinkEh* link = grid->GetDataLink();
  link->ClearFieldMap();
  link->SetSparseMap(true);
  for (int i = 0; i < 9; ++i) {
    link->MapField(i == 4 ? "Missing" : "S");
    EXPECT_EQ(link->MapCapacity(), i < 8 ? 8 : 16) << i;
  }
  EXPECT_EQ(link->FieldAt(0), data->FieldByName("S"));
  EXPECT_EQ(link->FieldAt(4), nullptr) << "a missing name maps to -1";
  EXPECT_EQ(link->FieldAt(-1), nullptr);
  EXPECT_EQ(link->FieldAt(link->FieldCount()), nullptr);
  EXPECT_FALSE(link->UsesDefaultFields()) << "a sparse map with a hole";
  link->SetSparseMap(false);
  EXPECT_THROW(link->MapField("Missing"), EDatabaseError);
  EXPECT_EQ(link->FieldCount(), 9) << "a failed mapping leaves the map";
}

// The editor's modified mark outlives a move to another record but not a change of the data.
TEST_F(ColumnTest, TheModifiedMarkSurvivesAScrollButNotAChange) {
  data->AppendRecord({Variant("def"), Variant(6), Variant(false)});
  data->First();
  Bind();
  Column("S");
  TGridDataLinkEh* link = grid->GetDataLink();
  link->MarkModified();
  data->Next();
  EXPECT_TRUE(link->GetModified());
  EXPECT_EQ(link->LastBookmark(), data->GetBookmarkStr()) << "the scroll refreshes the bookmark";
  data->Refresh();
  EXPECT_FALSE(link->GetModified());
}

TEST_F(ColumnTest, ColumnsStreamOnlyWhenUserDefined) {
  Bind();
  EXPECT_EQ(ComponentToLayout(grid).find("Columns"), std::string::npos) << "generated columns are not written";
  grid->GetColumns()->Clear();
  TColumnEh* rule = Column("S");
  rule->GetTitle()->SetCaption("规则");
  rule->SetWidth(150);
  TColumnEh* kind = Column("N");
  Fill(kind->GetPickList(), {"白", "黑"});
  Fill(kind->GetKeyList(), {"0", "1"});
  kind->GetFooter()->SetValueType(fvtSum);
  grid->SetOptions(grid->GetOptions() | dgRowSelect);
  const AnsiString layout = ComponentToLayout(grid);
  EXPECT_EQ(layout.find("ColWidths"), std::string::npos) << layout;
  TDBGridEh copy(nullptr);
  TReader reader(layout, "grid");
  reader.ReadRootComponent(&copy);
  ASSERT_EQ(copy.GetColumns()->Count(), 2) << layout;
  EXPECT_TRUE(copy.GetColumns()->IsPersistent());
  TColumnEh* a = copy.GetColumns()->Items(0);
  TColumnEh* b = copy.GetColumns()->Items(1);
  EXPECT_EQ(a->GetFieldName(), "S");
  EXPECT_EQ(a->GetTitle()->GetCaption(), "规则");
  EXPECT_EQ(a->GetWidth(), 150);
  EXPECT_EQ(b->GetKeyList()->Count(), 2);
  EXPECT_EQ(b->GetPickList()->Strings(1), "黑");
  EXPECT_EQ(b->GetFooter()->GetValueType(), fvtSum);
  EXPECT_TRUE(copy.GetOptions() & dgRowSelect);
  EXPECT_FALSE(b->IsAssigned(cpTitleCaption)) << "an unassigned caption is not written";
}

// An inherited layout carries the columns where they differ from the ancestor's, also in
// whether they are the grid's own: a descendant that gave up its ancestor's columns says so,
// or reading it over the ancestor's layout brings them back.
TEST_F(ColumnTest, InheritedLayoutsCarryColumnsThatDifferFromTheAncestors) {
  struct Case {
    const char* name;
    std::vector<const char*> ancestorColumns;    // empty: columns made from the fields
    std::vector<const char*> descendantColumns;  // the same
    bool written;
  };
  const Case cases[] = {
      {"given up", {"S"}, {}, true},
      {"the same", {"S"}, {"S"}, false},
      {"one more", {"S"}, {"S", "N"}, true},
      {"own columns equal to the fields'", {}, {"S", "N", "B"}, true},
      {"both from the fields", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto make = [&](const std::vector<const char*>& fields) {
      auto g = std::make_unique<TDBGridEh>(nullptr);
      g->SetName("dg");
      g->SetDataSource(source.get());
      for (const char* field : fields) g->GetColumns()->Add()->SetFieldName(field);
      return g;
    };
    auto ancestor = make(c.ancestorColumns);
    auto descendant = make(c.descendantColumns);
    const AnsiString written = ComponentToLayout(descendant.get(), ancestor.get());
    EXPECT_EQ(written.find("Columns") != AnsiString::npos, c.written) << written;

    // Read as an inherited form is: the ancestor's layout, then the descendant's over it.
    TDBGridEh copy(nullptr);
    TReader(ComponentToLayout(ancestor.get()), "ancestor").ReadRootComponent(&copy);
    TReader(written, "descendant").ReadRootComponent(&copy);
    EXPECT_EQ(copy.GetColumns()->IsPersistent(), !c.descendantColumns.empty()) << written;
    if (c.descendantColumns.empty()) continue;
    ASSERT_EQ(copy.GetColumns()->Count(), static_cast<Integer>(c.descendantColumns.size())) << written;
    for (std::size_t i = 0; i < c.descendantColumns.size(); ++i)
      EXPECT_EQ(copy.GetColumns()->Items(static_cast<Integer>(i))->GetFieldName(), c.descendantColumns[i]);
  }
}

// The layout's "RowDetailData" is the grid's own container, read into, not a second one the
// form would own; layouts that still carry where it stood read as well.
TEST_F(ColumnTest, AStreamedDetailContainerIsReadIntoTheGridsOwn) {
  RegisterStandardClasses();
  const AnsiString layout =
      "object Rules: TForm\n"
      "  object dgRules: TDBGridEh\n"
      "    OptionsEh = [dghFixed3D, dghHighlightFocus, dghClearSelection, dghDialogFind, dghShowRecNo, "
      "dghColumnResize, dghColumnMove, dghExtendVertLines]\n"
      "    object RowDetailData: TRowDetailPanelControlEh\n"
      "      Left = 0\n"
      "      Top = 0\n"
      "      Width = 0\n"
      "      Height = 0\n"
      "      Visible = False\n"
      "    end\n"
      "  end\n"
      "end\n";
  TForm rules(nullptr);
  TReader reader(layout, "rules");
  reader.ReadRootComponent(&rules);
  auto* read = dynamic_cast<TDBGridEh*>(rules.FindComponent("dgRules"));
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->GetOptionsEh() & dghShowRecNo);
  ASSERT_NE(read->GetRowDetailControl(), nullptr);
  EXPECT_EQ(read->GetRowDetailControl()->Owner(), read) << "the grid's own";
  EXPECT_EQ(rules.FindComponent("RowDetailData"), nullptr);
  EXPECT_EQ(read->GetRowDetailControl()->ComponentState() & (csLoading | csReading), 0);
  Integer panels = 0;
  for (Integer i = 0; i < read->ControlCount(); ++i)
    if (dynamic_cast<TRowDetailPanelControlEh*>(read->Controls(i)) != nullptr) ++panels;
  EXPECT_EQ(panels, 1);
}

// Controls of the form placed on the grid's own detail container travel in the layout inside
// "RowDetailData", whose place the grid decides and the layout does not keep.
TEST_F(ColumnTest, ControlsOnTheDetailContainerAreWrittenAndReadBack) {
  RegisterStandardClasses();
  TForm host(nullptr);
  host.SetName("Host");
  auto* placed = new TDBGridEh(&host);
  placed->SetName("dg");
  placed->SetParent(&host);
  placed->GetRowDetailPanel()->SetActive(true);
  placed->GetRowDetailControl()->SetBounds(20, 30, 100, 50);
  auto* edit = new TEdit(&host);
  edit->SetName("edDetail");
  edit->SetParent(placed->GetRowDetailControl());
  edit->SetLeft(7);
  auto* onGrid = new TEdit(&host);  // placed on the grid itself: written with it too
  onGrid->SetName("edOnGrid");
  onGrid->SetParent(placed);
  const AnsiString written = ComponentToLayout(&host);
  const size_t at = written.find("object RowDetailData: TRowDetailPanelControlEh");
  ASSERT_NE(at, AnsiString::npos) << written;
  const AnsiString container = written.substr(at, written.find("object edDetail") - at);
  for (const char* placement : {"Left =", "Top =", "Width =", "Height ="})
    EXPECT_EQ(container.find(AnsiString("  ") + placement), AnsiString::npos) << placement << "\n" << container;

  TForm copy(nullptr);
  TReader reader(written, "copy");
  reader.ReadRootComponent(&copy);
  auto* read = dynamic_cast<TDBGridEh*>(copy.FindComponent("dg"));
  auto* readEdit = dynamic_cast<TEdit*>(copy.FindComponent("edDetail"));
  ASSERT_NE(read, nullptr);
  ASSERT_NE(readEdit, nullptr);
  EXPECT_EQ(readEdit->GetParent(), read->GetRowDetailControl());
  EXPECT_EQ(read->GetRowDetailControl()->Owner(), read) << "the grid's own container carries it";
  EXPECT_EQ(readEdit->GetLeft(), 7);
  auto* readOnGrid = dynamic_cast<TEdit*>(copy.FindComponent("edOnGrid"));
  ASSERT_NE(readOnGrid, nullptr) << written;
  EXPECT_EQ(readOnGrid->GetParent(), read);
  EXPECT_EQ(ComponentToLayout(&copy), written) << "written again the same";

  // An empty container is the grid's streamed child too, active or not, and reads back into
  // the grid's own.
  delete edit;
  for (bool active : {true, false}) {
    SCOPED_TRACE(active);
    placed->GetRowDetailPanel()->SetActive(active);
    const AnsiString empty = ComponentToLayout(&host);
    EXPECT_NE(empty.find("\n    object RowDetailData: TRowDetailPanelControlEh\n"), AnsiString::npos) << empty;
    TForm again(nullptr);
    TReader(empty, "again").ReadRootComponent(&again);
    auto* grid = dynamic_cast<TDBGridEh*>(again.FindComponent("dg"));
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetRowDetailControl()->Owner(), grid);
    EXPECT_EQ(grid->GetRowDetailPanel()->GetActive(), active);
    EXPECT_EQ(ComponentToLayout(&again), empty);
  }
}

// Written against an ancestor, the grid's container is its ancestor grid's: inherited, left
// out where nothing differs, and read over the ancestor's layout into the grid's own.
TEST_F(ColumnTest, ADetailContainerIsInheritedFromTheAncestorsGrid) {
  RegisterStandardClasses();
  auto make = [] {
    auto host = std::make_unique<TForm>(nullptr);
    host->SetName("Host");
    auto* grid = new TDBGridEh(host.get());
    grid->SetName("dg");
    grid->SetParent(host.get());
    grid->GetRowDetailPanel()->SetActive(true);
    return host;
  };
  auto ancestor = make();
  auto host = make();
  EXPECT_EQ(ComponentToLayout(host.get(), ancestor.get()).find("RowDetailData"), AnsiString::npos);
  auto* grid = dynamic_cast<TDBGridEh*>(host->FindComponent("dg"));
  auto* edit = new TEdit(host.get());
  edit->SetName("edDetail");
  edit->SetParent(grid->GetRowDetailControl());
  const AnsiString written = ComponentToLayout(host.get(), ancestor.get());
  EXPECT_NE(written.find("inherited RowDetailData: TRowDetailPanelControlEh"), AnsiString::npos) << written;

  TForm copy(nullptr);
  TReader(ComponentToLayout(ancestor.get()), "ancestor").ReadRootComponent(&copy);
  TReader(written, "descendant").ReadRootComponent(&copy);
  auto* read = dynamic_cast<TDBGridEh*>(copy.FindComponent("dg"));
  auto* readEdit = dynamic_cast<TEdit*>(copy.FindComponent("edDetail"));
  ASSERT_NE(read, nullptr);
  ASSERT_NE(readEdit, nullptr);
  EXPECT_EQ(readEdit->GetParent(), read->GetRowDetailControl());
  EXPECT_EQ(read->GetRowDetailControl()->Owner(), read);
  EXPECT_EQ(copy.FindComponent("RowDetailData"), nullptr);
}

}  // namespace
