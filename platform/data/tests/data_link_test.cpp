// Data sources and links: state and change notifications, field links editing a field,
// scrolling windows, master-detail, and the guard against circular links.
#include <algorithm>
#include <functional>
#include <memory>

#include "platform/data/field_data_link.h"
#include "platform/data/tests/data_set_fixture.h"

namespace {

TEST(DataSourceTest, FollowsTheDatasetStateAndReportsChanges) {
  auto d = MakePeople(3);
  TDataSource source(nullptr);
  std::vector<std::string> log;
  source.OnStateChange = [&](TObject*) { log.push_back("state " + std::to_string(source.State())); };
  source.OnDataChange = [&](TObject*, TField* field) {
    log.push_back(field ? "data " + field->GetFieldName() : std::string("data"));
  };
  source.OnUpdateData = [&](TObject*) { log.push_back("update"); };
  source.SetDataSet(d.get());
  EXPECT_EQ(source.State(), dsBrowse);
  d->Edit();
  d->FieldByName("Name")->SetAsString("x");
  d->Post();
  d->Next();
  source.SetEnabled(false);
  EXPECT_EQ(source.State(), dsInactive);
  d->Next();
  source.SetEnabled(true);
  d->Close();
  std::vector<std::string> expected = {"state 1", "state 2", "data",   "data Name", "update", "state 1", "data",
                                       "data",    "state 0", "state 1", "state 0"};
  EXPECT_EQ(log, expected);
}

TEST(DataSourceTest, ADatasetDestroyedUnderItsLinksLeavesThemInactive) {
  auto d = MakePeople(3);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  TFieldDataLink link;
  link.SetDataSource(&source);
  link.SetFieldName("Name");
  ASSERT_NE(link.Field(), nullptr);
  d.reset();
  EXPECT_EQ(source.GetDataSet(), nullptr);
  EXPECT_EQ(source.State(), dsInactive);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(link.Field(), nullptr);
}

// A source handed another open dataset lets its links go inactive and wake on the new one,
// so that nothing keeps the old dataset's fields or position.
TEST(DataSourceTest, AnotherOpenDatasetWakesTheLinksOnIt) {
  auto first = MakePeople(3);
  auto second = MakePeople(5, "Others");
  std::vector<std::string> states;  // outlives the source, whose end still reports a state
  TDataSource source(nullptr);
  source.OnStateChange = [&](TObject*) { states.push_back(std::to_string(source.State())); };
  source.SetDataSet(first.get());
  TFieldDataLink link;
  link.SetDataSource(&source);
  link.SetFieldName("Name");
  ASSERT_EQ(link.Field(), first->FieldByName("Name"));
  states.clear();
  source.SetDataSet(second.get());
  EXPECT_EQ(states, (std::vector<std::string>{"0", "1"}));
  EXPECT_TRUE(link.Active());
  EXPECT_EQ(link.Field(), second->FieldByName("Name"));
  first.reset();
  EXPECT_EQ(link.Field(), second->FieldByName("Name")) << "the old dataset's end does not reach the link";
  link.SetDataSource(nullptr);
}

TEST(DataSourceTest, AutoEditDecidesWhetherLinksMayStartAnEdit) {
  auto d = MakePeople(3);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  TFieldDataLink link;
  link.SetDataSource(&source);
  link.SetFieldName("Name");
  source.AutoEdit = false;
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(d->State(), dsBrowse);
  source.AutoEdit = true;
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(d->State(), dsEdit);
  d->Cancel();
  link.SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  link.SetReadOnly(false);
  d->FieldByName("Name")->SetReadOnly(true);
  EXPECT_FALSE(link.CanModify());
  EXPECT_FALSE(link.Edit());
}

TEST(FieldDataLinkTest, ShowsTheFieldAndWritesTheControlsEdit) {
  auto d = MakePeople(3);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  TFieldDataLink link;
  AnsiString shown;     // what the control shows
  AnsiString typed;     // what the user typed into it
  std::vector<bool> editing;
  link.OnDataChange = [&](TFieldDataLink* l) { shown = l->Field() ? l->Field()->GetText() : "-"; };
  link.OnUpdateData = [&](TFieldDataLink* l) { l->Field()->SetText(typed); };
  link.OnEditingChange = [&](TFieldDataLink* l) { editing.push_back(l->Editing()); };
  link.SetDataSource(&source);
  link.SetFieldName("Name");
  EXPECT_EQ(shown, "N1");
  d->Next();
  EXPECT_EQ(shown, "N2");
  // Changes of other fields do not disturb the control.
  d->Edit();
  shown = "";
  d->FieldByName("Score")->SetAsInteger(1);
  EXPECT_EQ(shown, "");
  // The control's pending text is written on Post, and only when it marked itself modified.
  typed = "typed";
  d->Post();
  EXPECT_EQ(d->FieldByName("Name")->GetAsString(), "N2");
  link.Edit();
  link.Modified();
  d->Post();
  EXPECT_EQ(d->FieldByName("Name")->GetAsString(), "typed");
  EXPECT_EQ(editing, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(ErrorOf([&] { link.SetFieldName("Missing"); }), "People: Field 'Missing' not found");
}

TEST(FieldDataLinkTest, ALinkMadeBeforeOpeningFindsItsFieldWhenTheDatasetOpens) {
  auto d = MakePeople(2);
  d->Close();
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  TFieldDataLink link;
  AnsiString shown = "-";
  link.OnDataChange = [&](TFieldDataLink* l) { shown = l->Field() ? l->Field()->GetText() : "-"; };
  link.SetDataSource(&source);
  link.SetFieldName("Name");
  EXPECT_EQ(link.Field(), nullptr);
  d->Open();
  ASSERT_NE(link.Field(), nullptr);
  EXPECT_EQ(shown, "N1");
  d->Close();
  EXPECT_EQ(link.Field(), nullptr);
  EXPECT_EQ(shown, "-");
}

TEST(FieldDataLinkTest, ARequiredFieldLeftEmptyAsksItsControlForTheFocus) {
  auto d = MakePeople(3);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  TFieldDataLink link;
  link.SetDataSource(&source);
  link.SetFieldName("ID");
  bool focused = false;
  link.OnFocusControl = [&](TFieldDataLink*) { return focused = true; };
  d->Insert();
  EXPECT_EQ(ErrorOf([&] { d->Post(); }), "Field 'ID' must have a value");
  EXPECT_TRUE(focused);
}

TEST(DataLinkTest, TwoLinksKeepTheirOwnWindowsWhileScrolling) {
  auto d = MakePeople(10);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  RowsLink grid(4);
  RowsLink single(1);
  grid.SetDataSource(&source);
  single.SetDataSource(&source);
  EXPECT_EQ(d->BufferCount(), 4);
  grid.Events.clear();
  for (int i = 0; i < 5; ++i) d->Next();
  EXPECT_EQ(grid.Rows(), "3 4 5 *6");
  EXPECT_EQ(single.Rows(), "*6");
  EXPECT_EQ(grid.Events.back(), "scroll 1");
  d->MoveBy(-3);
  EXPECT_EQ(grid.Rows(), "*3 4 5 6");
  grid.SetBufferCount(2);
  EXPECT_EQ(d->BufferCount(), 2);
  EXPECT_EQ(grid.Rows(), "*3 4");
  grid.SetDataSource(nullptr);
  single.SetDataSource(nullptr);
  EXPECT_EQ(d->BufferCount(), 1);
}

// A window widened at the end of the data set takes the records before the current one,
// which stays current at the bottom.
TEST(DataLinkTest, AWindowWidenedAtTheEndFillsUpwards) {
  auto d = MakePeople(10);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  RowsLink grid(1);
  grid.SetDataSource(&source);
  d->Last();
  EXPECT_EQ(grid.Rows(), "*10");
  grid.SetBufferCount(4);
  EXPECT_EQ(d->ActiveRecord(), 3);
  EXPECT_EQ(grid.Rows(), "7 8 9 *10");
  grid.SetDataSource(nullptr);
}

// Records every data event it hears.
class EventLink : public TDataLink {
 public:
  std::vector<std::pair<TDataEvent, std::intptr_t>> Heard;
  void DataEvent(TDataEvent event, std::intptr_t info) override {
    Heard.emplace_back(event, info);
    TDataLink::DataEvent(event, info);
  }
};

TEST(DataLinkTest, DisablingControlsIsAnnouncedAndBlockReadsAreSilent) {
  auto d = MakePeople(20);
  TDataSource source(nullptr);
  source.SetDataSet(d.get());
  EventLink link;
  link.SetDataSource(&source);
  link.Heard.clear();
  d->DisableControls();
  d->DisableControls();
  d->Next();
  d->EnableControls();
  d->EnableControls();
  using Heard = std::vector<std::pair<TDataEvent, std::intptr_t>>;
  EXPECT_EQ(link.Heard, (Heard{{deDisabledStateChange, 0}, {deDisabledStateChange, 1}, {deDataSetChange, 0}}));
  link.Heard.clear();
  d->SetBlockReadSize(5);
  EXPECT_EQ(d->State(), dsBlockRead);
  link.Heard.clear();
  Integer walked = 0;
  for (; !d->Eof(); d->Next()) ++walked;
  EXPECT_EQ(walked, 19);
  EXPECT_TRUE(link.Heard.empty());
  d->SetBlockReadSize(0);
  EXPECT_EQ(d->State(), dsBrowse);
  EXPECT_EQ(link.Heard, (Heard{{deDataSetChange, 0}}));
}

// The links hear deDataSetClosing while the records can still be read: as the dataset
// closes, as their source takes another dataset or none, is disabled or goes.
TEST(DataLinkTest, LosingTheDatasetIsAnnouncedWhileItsRecordsCanStillBeRead) {
  struct Case {
    const char* what;
    std::function<void(TDataSet*, std::unique_ptr<TDataSource>&)> lose;
  };
  const Case cases[] = {
      {"the dataset closes", [](TDataSet* d, std::unique_ptr<TDataSource>&) { d->Close(); }},
      {"the source takes none", [](TDataSet*, std::unique_ptr<TDataSource>& s) { s->SetDataSet(nullptr); }},
      {"the source is disabled", [](TDataSet*, std::unique_ptr<TDataSource>& s) { s->SetEnabled(false); }},
      {"the source goes", [](TDataSet*, std::unique_ptr<TDataSource>& s) { s.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto d = MakePeople(3);
    auto source = std::make_unique<TDataSource>(nullptr);
    source->SetDataSet(d.get());
    struct ReadingLink : TDataLink {
      std::vector<std::string> names;  // the records read as the dataset was lost
      void DataEvent(TDataEvent event, std::intptr_t info) override {
        if (event == deDataSetClosing) {
          TDataSet* data = GetDataSet();
          for (data->First(); !data->Eof(); data->Next()) names.push_back(data->FieldByName("Name")->GetAsString());
        }
        TDataLink::DataEvent(event, info);
      }
    } link;
    link.SetDataSource(source.get());
    c.lose(d.get(), source);
    EXPECT_EQ(link.names.size(), 3u);
    link.SetDataSource(nullptr);
  }
  // A dataset already closed, or a source without one, has nothing to announce.
  auto d = MakePeople(3);
  TDataSource source(nullptr);
  EventLink link;
  link.SetDataSource(&source);
  source.SetDataSet(d.get());
  d->Close();
  link.Heard.clear();
  source.SetDataSet(nullptr);
  EXPECT_TRUE(std::none_of(link.Heard.begin(), link.Heard.end(), [](const auto& e) { return e.first == deDataSetClosing; }));
}

// Customers(ID) and their Orders(CustID), linked through a master source.
TEST(MasterDetailTest, TheDetailFollowsItsMaster) {
  auto customers = MakePeople(3, "Customers");
  TMemoryDataSet orders(nullptr);
  orders.SetName("Orders");
  orders.FieldDefs()->Add("ID", ftInteger);
  orders.FieldDefs()->Add("CustID", ftInteger);
  orders.Open();
  for (Integer i = 1; i <= 6; ++i) orders.AppendRecord({Variant(i), Variant((i + 1) / 2)});
  TDataSource master(nullptr);
  master.SetDataSet(customers.get());
  orders.SetMasterSource(&master);
  orders.SetMasterFields("ID");
  orders.DetailFields = "CustID";
  auto ids = [&] {
    std::string text;
    for (orders.First(); !orders.Eof(); orders.Next()) text += orders.FieldByName("ID")->GetAsString();
    return text;
  };
  orders.Close();
  orders.Open();
  EXPECT_EQ(ids(), "12");
  customers->Next();
  EXPECT_EQ(ids(), "34");
  customers->Last();
  EXPECT_EQ(ids(), "56");
  // A new detail record takes its master's key.
  orders.Append();
  EXPECT_EQ(orders.FieldByName("CustID")->GetAsInteger(), 3);
  orders.FieldByName("ID")->SetAsInteger(7);
  orders.Post();
  EXPECT_EQ(ids(), "567");
  // Changing the master's key field refreshes the detail.
  customers->Edit();
  customers->FieldByName("ID")->SetAsInteger(1);
  EXPECT_EQ(ids(), "12");
  customers->Cancel();
  EXPECT_EQ(ids(), "567");
  std::vector<TField*> masterFields, detailFields;
  orders.GetDetailLinkFields(masterFields, detailFields);
  ASSERT_EQ(masterFields.size(), 1u);
  EXPECT_EQ(masterFields[0], customers->FieldByName("ID"));
  EXPECT_EQ(detailFields[0], orders.FieldByName("CustID"));
  EXPECT_FALSE(orders.IsLinkedTo(&master));
  // The master closing shows every detail record again.
  customers->Close();
  EXPECT_EQ(ids(), "1234567");
}

TEST(MasterDetailTest, CircularLinksAreRefused) {
  auto a = MakePeople(1, "A");
  auto b = MakePeople(1, "B");
  TDataSource sourceA(nullptr);
  TDataSource sourceB(nullptr);
  sourceA.SetName("SourceA");
  sourceA.SetDataSet(a.get());
  sourceB.SetDataSet(b.get());
  b->SetMasterSource(&sourceA);
  EXPECT_EQ(ErrorOf([&] { a->SetMasterSource(&sourceB); }), "A: Circular datalinks are not allowed");
  EXPECT_EQ(ErrorOf([&] { a->SetMasterSource(&sourceA); }), "A: Circular datalinks are not allowed");
  EXPECT_TRUE(b->IsLinkedTo(&sourceB));
  EXPECT_EQ(ErrorOf([&] { sourceA.SetDataSet(b.get()); }), "SourceA: Circular datalinks are not allowed");
  EXPECT_EQ(sourceA.GetDataSet(), a.get());
}

}  // namespace
