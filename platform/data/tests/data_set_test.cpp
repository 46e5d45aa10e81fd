// The dataset's state machine, its window of buffers, navigation and bookmarks.
#include "platform/data/tests/data_set_fixture.h"

namespace {

using Action = std::function<void(TMemoryDataSet&)>;

struct TransitionCase {
  const char* name;
  Action setup;       // brings the dataset (3 records, open, browsing) into the start state
  Action operation;
  TDataSetState expected;
  const char* error;  // "" when the operation succeeds
};

void Nothing(TMemoryDataSet&) {}
void Closed(TMemoryDataSet& d) { d.Close(); }
void Editing(TMemoryDataSet& d) { d.Edit(); }
void Inserting(TMemoryDataSet& d) { d.Insert(); }

class TransitionTest : public testing::TestWithParam<TransitionCase> {};

TEST_P(TransitionTest, MovesOrRaisesWithTheStandardText) {
  const TransitionCase& c = GetParam();
  auto d = MakePeople(3);
  c.setup(*d);
  EXPECT_EQ(ErrorOf([&] { c.operation(*d); }), c.error);
  EXPECT_EQ(d->State(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    States, TransitionTest,
    testing::Values(
        TransitionCase{"OpenFromClosed", Closed, [](auto& d) { d.Open(); }, dsBrowse, ""},
        TransitionCase{"CloseFromBrowse", Nothing, [](auto& d) { d.Close(); }, dsInactive, ""},
        TransitionCase{"CloseWhileEditingCancels", Editing, [](auto& d) { d.Close(); }, dsInactive, ""},
        TransitionCase{"EditFromBrowse", Nothing, [](auto& d) { d.Edit(); }, dsEdit, ""},
        TransitionCase{"EditWhileEditingStays", Editing, [](auto& d) { d.Edit(); }, dsEdit, ""},
        TransitionCase{"InsertFromBrowse", Nothing, [](auto& d) { d.Insert(); }, dsInsert, ""},
        TransitionCase{"AppendFromBrowse", Nothing, [](auto& d) { d.Append(); }, dsInsert, ""},
        TransitionCase{"PostEdit", Editing, [](auto& d) { d.Post(); }, dsBrowse, ""},
        TransitionCase{"CancelEdit", Editing, [](auto& d) { d.Cancel(); }, dsBrowse, ""},
        TransitionCase{"CancelInsert", Inserting, [](auto& d) { d.Cancel(); }, dsBrowse, ""},
        TransitionCase{"DeleteWhileInsertingCancels", Inserting, [](auto& d) { d.Delete(); }, dsBrowse, ""},
        TransitionCase{"PostInBrowse", Nothing, [](auto& d) { d.Post(); }, dsBrowse,
                       "People: Dataset not in edit or insert mode"},
        TransitionCase{"CancelInBrowseDoesNothing", Nothing, [](auto& d) { d.Cancel(); }, dsBrowse, ""},
        TransitionCase{"NextWhileEditingPostsFirst", Editing, [](auto& d) { d.Next(); }, dsBrowse, ""},
        TransitionCase{"EditClosed", Closed, [](auto& d) { d.Edit(); }, dsInactive,
                       "People: Cannot perform this operation on a closed dataset"},
        TransitionCase{"InsertClosed", Closed, [](auto& d) { d.Insert(); }, dsInactive,
                       "People: Cannot perform this operation on a closed dataset"},
        TransitionCase{"NextClosed", Closed, [](auto& d) { d.Next(); }, dsInactive,
                       "People: Cannot perform this operation on a closed dataset"},
        TransitionCase{"DeleteClosed", Closed, [](auto& d) { d.Delete(); }, dsInactive,
                       "People: Cannot perform this operation on a closed dataset"},
        TransitionCase{"EditReadOnly", [](auto& d) { d.ReadOnly = true; }, [](auto& d) { d.Edit(); }, dsBrowse,
                       "People: Cannot modify a read-only dataset"},
        TransitionCase{"AppendReadOnly", [](auto& d) { d.ReadOnly = true; }, [](auto& d) { d.Append(); },
                       dsBrowse, "People: Cannot modify a read-only dataset"},
        TransitionCase{"WriteInBrowse", Nothing, [](auto& d) { d.FieldByName("Name")->SetAsString("x"); },
                       dsBrowse, "People: Dataset not in edit or insert mode"},
        TransitionCase{"UnknownField", Nothing, [](auto& d) { d.FieldByName("Nope"); }, dsBrowse,
                       "People: Field 'Nope' not found"},
        TransitionCase{"PostWithoutRequired", Inserting, [](auto& d) { d.Post(); }, dsInsert,
                       "Field 'ID' must have a value"},
        TransitionCase{"ChangeFieldsOpen", Nothing, [](auto& d) { d.FieldByName("ID")->SetFieldName("X"); },
                       dsBrowse, "People: Cannot perform this operation on an open dataset"},
        TransitionCase{"DeleteEmpty", [](auto& d) { d.EmptyDataSet(); }, [](auto& d) { d.Delete(); }, dsBrowse,
                       "People: Cannot perform this operation on an empty dataset"}),
    [](const testing::TestParamInfo<TransitionCase>& info) { return info.param.name; });

TEST(DataSetTest, EditOnAnEmptyDatasetInserts) {
  auto d = MakePeople(0);
  d->Edit();
  EXPECT_EQ(d->State(), dsInsert);
}

TEST(DataSetTest, FailedPostKeepsTheEditAndItsValues) {
  auto d = MakePeople(3);
  d->FieldByName("Score")->OnValidate = [](TField* f) {
    if (f->GetAsInteger() < 0) DatabaseError("negative");
  };
  d->Edit();
  d->FieldByName("Name")->SetAsString("Changed");
  EXPECT_EQ(ErrorOf([&] { d->FieldByName("Score")->SetAsInteger(-1); }), "negative");
  d->FieldByName("ID")->Clear();
  EXPECT_EQ(ErrorOf([&] { d->Post(); }), "Field 'ID' must have a value");
  EXPECT_EQ(d->State(), dsEdit);
  EXPECT_EQ(d->FieldByName("Name")->GetAsString(), "Changed");
  EXPECT_EQ(d->FieldByName("Score")->GetAsInteger(), 10);
  d->FieldByName("ID")->SetAsInteger(1);
  d->Post();
  EXPECT_EQ(d->FieldByName("Name")->GetAsString(), "Changed");
}

TEST(DataSetTest, FailedOpenLeavesItClosedWithoutFields) {
  TMemoryDataSet d(nullptr);
  d.FieldDefs()->Add("ID", ftInteger);
  d.FieldDefs()->Add("Odd", ftADT);
  EXPECT_EQ(ErrorOf([&] { d.Open(); }), "Field 'Odd' is of an unknown type");
  EXPECT_EQ(d.State(), dsInactive);
  EXPECT_EQ(d.FieldCount(), 0);
  d.FieldDefs()->Delete(1);
  d.Open();
  EXPECT_EQ(d.FieldCount(), 1);
}

struct WindowCase {
  Integer position;     // the current record's ID before the operation
  const char* operation;
  const char* rows;     // the link's window afterwards, "*" before the active row
};

class WindowTest : public testing::TestWithParam<WindowCase> {};

// A window of three rows over ten records, changed at the top, inside and at the end.
TEST_P(WindowTest, KeepsTheWindowAroundTheCurrentRecord) {
  const WindowCase& c = GetParam();
  auto d = MakePeople(10);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  RowsLink link(3);
  link.SetDataSource(&source);
  d->First();
  d->MoveBy(c.position - 1);
  ASSERT_EQ(d->FieldByName("ID")->GetAsInteger(), c.position);
  std::string op = c.operation;
  if (op == "insert" || op == "insert post" || op == "insert cancel") d->Insert();
  if (op == "append post") d->Append();
  if (op.ends_with("post")) {
    d->FieldByName("ID")->SetAsInteger(11);
    d->Post();
  }
  if (op.ends_with("cancel")) d->Cancel();
  if (op == "delete") d->Delete();
  EXPECT_EQ(link.Rows(), c.rows);
  EXPECT_LE(d->BufferCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Positions, WindowTest,
    testing::Values(WindowCase{1, "none", "*1 2 3"}, WindowCase{2, "none", "1 *2 3"}, WindowCase{5, "none", "3 4 *5"},
                    WindowCase{1, "insert", "*new 1 2"}, WindowCase{1, "insert post", "*11 1 2"},
                    WindowCase{1, "insert cancel", "*1 2 3"}, WindowCase{1, "delete", "*2 3 4"},
                    WindowCase{1, "append post", "9 10 *11"}, WindowCase{2, "insert", "1 *new 2"},
                    WindowCase{2, "insert post", "1 *11 2"}, WindowCase{2, "insert cancel", "1 *2 3"},
                    WindowCase{2, "delete", "1 *3 4"}, WindowCase{5, "insert", "3 4 *new"},
                    WindowCase{5, "insert post", "3 4 *11"}, WindowCase{5, "insert cancel", "3 4 *5"},
                    WindowCase{5, "delete", "3 4 *6"}, WindowCase{10, "insert", "8 9 *new"},
                    WindowCase{10, "insert post", "8 9 *11"}, WindowCase{10, "insert cancel", "8 9 *10"},
                    WindowCase{10, "delete", "7 8 *9"}, WindowCase{10, "append post", "9 10 *11"}));

// The three-row window a dataset shows over ids with the record at index `current` as the
// current one, after a refetch that keeps it `active` rows down when the records allow: as
// many rows before it as that, then rows after it, then more rows before when the end is
// near.
std::string ModelWindow(const std::vector<Integer>& ids, Integer current, Integer active) {
  const Integer size = static_cast<Integer>(ids.size());
  Integer before = std::min(active, current);
  Integer after = std::min(2 - before, size - 1 - current);
  before += std::min(3 - (before + 1 + after), current - before);
  std::string text;
  for (Integer i = current - before; i <= current + after; ++i)
    text += (text.empty() ? "" : " ") + std::string(i == current ? "*" : "") + std::to_string(ids[i]);
  return text;
}

TEST(DataSetTest, EveryPositionOfTheWindowSurvivesInsertAndDelete) {
  for (Integer position = 1; position <= 10; ++position) {
    for (const std::string op : {"delete", "insert post", "insert cancel"}) {
      auto d = MakePeople(10);
      TDataSource source(nullptr);
      source.SetDataSet(d.get());
      RowsLink link(3);
      link.SetDataSource(&source);
      d->MoveBy(position - 1);
      const Integer active = std::min(position - 1, 2);
      std::vector<Integer> ids = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
      ASSERT_EQ(link.Rows(), ModelWindow(ids, position - 1, active));
      Integer current = position - 1;
      if (op == "delete") {
        d->Delete();
        ids.erase(ids.begin() + position - 1);
        current = std::min(current, 8);
      } else {
        d->Insert();
        if (op == "insert post") {
          d->FieldByName("ID")->SetAsInteger(11);
          d->Post();
          ids.insert(ids.begin() + position - 1, 11);
        } else {
          d->Cancel();
        }
      }
      EXPECT_EQ(link.Rows(), ModelWindow(ids, current, active)) << op << " at " << position;
    }
  }
}

TEST(DataSetTest, ResyncCentresOnTheCurrentRecord) {
  auto d = MakePeople(10);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  RowsLink link(3);
  link.SetDataSource(&source);
  ASSERT_TRUE(d->Locate("ID", Variant(7), 0));
  EXPECT_EQ(link.Rows(), "6 *7 8");
  d->UpdateCursorPos();
  d->Resync(rmExact);
  EXPECT_EQ(link.Rows(), "6 *7 8");
  d->Last();
  EXPECT_EQ(link.Rows(), "8 9 *10");
  // Centring at the end still fills the window from before.
  d->UpdateCursorPos();
  d->Resync(rmCenter);
  EXPECT_EQ(link.Rows(), "8 9 *10");
}

TEST(DataSetTest, NavigationReportsEdgesAndDistances) {
  auto d = MakePeople(5);
  EXPECT_TRUE(d->Bof());
  EXPECT_EQ(d->MoveBy(10), 4);
  EXPECT_TRUE(d->Eof());
  EXPECT_EQ(d->GetRecNo(), 5);
  EXPECT_EQ(d->MoveBy(-2), -2);
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 3);
  d->Prior();
  d->Prior();
  d->Prior();
  EXPECT_TRUE(d->Bof());
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 1);
  d->SetRecNo(4);
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 4);
  EXPECT_EQ(d->GetRecordCount(), 5);
  auto empty = MakePeople(0);
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->Bof() && empty->Eof());
  EXPECT_TRUE(empty->FieldByName("ID")->IsNull());
}

TEST(DataSetTest, BookmarksSurviveEditsOfOtherRecords) {
  auto d = MakePeople(10);
  d->SetRecNo(5);
  TBookmark five = d->GetBookmark();
  TBookmarkStr fiveText = d->GetBookmarkStr();
  d->First();
  d->Insert();
  d->FieldByName("ID")->SetAsInteger(11);
  d->Post();
  d->Locate("ID", Variant(2), 0);
  d->Delete();
  d->Locate("ID", Variant(5), 0);
  d->Edit();
  d->FieldByName("Name")->SetAsString("Five");
  d->Post();
  d->Last();
  d->GotoBookmark(five);
  EXPECT_EQ(d->FieldByName("Name")->GetAsString(), "Five");
  d->First();
  d->SetBookmarkStr(fiveText);
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 5);
  TBookmark last = (d->Last(), d->GetBookmark());
  EXPECT_LT(d->CompareBookmarks(five, last), 0);
  EXPECT_GT(d->CompareBookmarks(last, five), 0);
  EXPECT_EQ(d->CompareBookmarks(nullptr, nullptr), 0);
  EXPECT_EQ(d->CompareBookmarks(nullptr, five), 1);
  EXPECT_EQ(d->CompareBookmarks(five, nullptr), -1);
  EXPECT_TRUE(d->BookmarkValid(five));
  d->GotoBookmark(five);
  d->Delete();
  EXPECT_FALSE(d->BookmarkValid(five));
  EXPECT_EQ(ErrorOf([&] { d->GotoBookmark(five); }), "People: Record not found");
  d->FreeBookmark(five);
  d->FreeBookmark(last);
  d->Insert();
  EXPECT_EQ(d->GetBookmark(), nullptr);
  EXPECT_EQ(d->GetRecNo(), -1);
}

TEST(DataSetTest, EventsFireInTheirOrder) {
  auto d = MakePeople(3);
  std::vector<std::string> log;
  auto record = [&](const char* name) { return [&log, name](TDataSet*) { log.push_back(name); }; };
  d->BeforeOpen = record("BeforeOpen");
  d->AfterOpen = record("AfterOpen");
  d->BeforeClose = record("BeforeClose");
  d->AfterClose = record("AfterClose");
  d->BeforeInsert = record("BeforeInsert");
  d->AfterInsert = record("AfterInsert");
  d->BeforeEdit = record("BeforeEdit");
  d->AfterEdit = record("AfterEdit");
  d->BeforePost = record("BeforePost");
  d->AfterPost = record("AfterPost");
  d->BeforeCancel = record("BeforeCancel");
  d->AfterCancel = record("AfterCancel");
  d->BeforeDelete = record("BeforeDelete");
  d->AfterDelete = record("AfterDelete");
  d->BeforeScroll = record("BeforeScroll");
  d->AfterScroll = record("AfterScroll");
  d->OnNewRecord = [&](TDataSet* ds) {
    log.push_back("OnNewRecord");
    ds->FieldByName("ID")->SetAsInteger(99);
  };
  struct Step {
    std::function<void()> run;
    std::vector<std::string> events;
  };
  std::vector<Step> steps = {
      {[&] { d->Close(); }, {"BeforeClose", "AfterClose"}},
      {[&] { d->Open(); }, {"BeforeOpen", "AfterOpen", "AfterScroll"}},
      {[&] { d->Insert(); }, {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {[&] { d->Post(); }, {"BeforePost", "AfterPost"}},
      {[&] { d->Edit(); }, {"BeforeEdit", "AfterEdit"}},
      {[&] { d->Cancel(); }, {"BeforeCancel", "AfterCancel"}},
      {[&] { d->Append(); }, {"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}},
      {[&] { d->Cancel(); }, {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}},
      {[&] { d->Delete(); }, {"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}},
      {[&] { d->Next(); }, {"BeforeScroll", "AfterScroll"}},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    log.clear();
    steps[i].run();
    EXPECT_EQ(log, steps[i].events) << "step " << i;
  }
}

TEST(DataSetTest, ErrorEventsChooseFailAbortOrRetry) {
  auto d = MakePeople(3);
  d->FieldByName("Score")->SetRequired(true);
  Integer calls = 0;
  d->OnPostError = [&](TDataSet* ds, EDatabaseError&, TDataAction& action) {
    ++calls;
    ds->FieldByName("Score")->SetAsInteger(5);
    action = daRetry;
  };
  d->Edit();
  d->FieldByName("Score")->Clear();
  d->Post();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(d->FieldByName("Score")->GetAsInteger(), 5);
  d->OnPostError = [](TDataSet*, EDatabaseError&, TDataAction& action) { action = daAbort; };
  d->Edit();
  d->FieldByName("Score")->Clear();
  EXPECT_THROW(d->Post(), EAbort);
  EXPECT_EQ(d->State(), dsEdit);
}

TEST(DataSetTest, DisabledControlsHearOneChangeWhenTheLastEnableComes) {
  auto d = MakePeople(5);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  RowsLink link(1);
  link.SetDataSource(&source);
  link.Events.clear();
  d->DisableControls();
  d->DisableControls();
  EXPECT_TRUE(d->ControlsDisabled());
  d->Next();
  d->Edit();
  d->FieldByName("Name")->SetAsString("x");
  d->Post();
  d->EnableControls();
  EXPECT_TRUE(link.Events.empty());
  d->EnableControls();
  EXPECT_FALSE(d->ControlsDisabled());
  EXPECT_EQ(link.Events, std::vector<std::string>{"change"});
  link.Events.clear();
  d->EnableControls();  // unbalanced: ignored
  EXPECT_TRUE(link.Events.empty());
}

}  // namespace
