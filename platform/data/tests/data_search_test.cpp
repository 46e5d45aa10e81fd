// Filters, finding, Locate and Lookup, calculated and lookup fields, sorting.
#include <algorithm>
#include <cstring>

#include "platform/data/field_classes.h"
#include "platform/data/tests/data_set_fixture.h"
#include "platform/rtl/strings.h"

namespace {

// Names of mixed case for the search tables: Ann, anna, Bob, bobby, 张三 (IDs 1-5, Score 20-60).
std::unique_ptr<TMemoryDataSet> MakeNames() {
  auto d = MakePeople(0, "Names");
  Integer id = 1;
  for (const char* name : {"Ann", "anna", "Bob", "bobby", "张三"})
    d->AppendRecord({Variant(id++), Variant(name), Variant(id * 10)});
  d->First();
  return d;
}

// IDs of the records the dataset shows, in order: "1 2 5".
std::string Ids(TDataSet& d) {
  std::string text;
  for (d.First(); !d.Eof(); d.Next()) text += (text.empty() ? "" : " ") + d.FieldByName("ID")->GetAsString();
  return text;
}

struct FilterCase {
  const char* filter;
  TFilterOptions options;
  const char* ids;
};

class FilterTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterTest, ShowsTheMatchingRecords) {
  const FilterCase& c = GetParam();
  auto d = MakeNames();
  d->SetFilter(c.filter);
  d->SetFilterOptions(c.options);
  d->SetFiltered(true);
  EXPECT_EQ(Ids(*d), c.ids);
  EXPECT_EQ(d->GetRecordCount(), static_cast<Integer>(std::count(c.ids, c.ids + std::strlen(c.ids), ' ') + (*c.ids ? 1 : 0)));
  d->SetFiltered(false);
  EXPECT_EQ(Ids(*d), "1 2 3 4 5");
}

INSTANTIATE_TEST_SUITE_P(
    Table, FilterTest,
    testing::Values(FilterCase{"Name = 'Ann'", 0, "1"}, FilterCase{"Name = 'ann'", 0, ""},
                    FilterCase{"Name = 'ann'", foCaseInsensitive, "1"}, FilterCase{"Name = 'An*'", 0, "1"},
                    FilterCase{"Name = 'an*'", foCaseInsensitive, "1 2"},
                    FilterCase{"Name = 'An*'", foNoPartialCompare, ""}, FilterCase{"Score >= 40", 0, "3 4 5"},
                    FilterCase{"Score > 20 and Name <> 'Bob'", 0, "2 4 5"}, FilterCase{"Name = '张*'", 0, "5"},
                    FilterCase{"", 0, "1 2 3 4 5"}));

TEST(FilterTest, OnFilterRecordJudgesEachRecordAndFindSearchesWithoutFiltering) {
  auto d = MakeNames();
  d->SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->GetAsInteger() % 2 == 1; });
  d->SetFiltered(true);
  EXPECT_EQ(Ids(*d), "1 3 5");
  d->SetFiltered(false);
  d->First();
  EXPECT_TRUE(d->FindNext());
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 3);
  EXPECT_TRUE(d->Found());
  EXPECT_FALSE(d->GetFiltered());
  EXPECT_TRUE(d->FindLast());
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 5);
  EXPECT_FALSE(d->FindNext());
  EXPECT_FALSE(d->Found());
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 5);
  EXPECT_TRUE(d->FindPrior());
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 3);
  EXPECT_TRUE(d->FindFirst());
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 1);
  EXPECT_EQ(ErrorOf([&] { d->SetFilter("Name ~ 1"); }), "Names: Invalid filter 'Name ~ 1'");
}

struct LocateCase {
  const char* fields;
  Variant keys;
  TLocateOptions options;
  Integer found;  // the ID it lands on; 0 when none (and no move)
};

class LocateTest : public testing::TestWithParam<LocateCase> {};

TEST_P(LocateTest, FindsTheFirstMatchOrStays) {
  const LocateCase& c = GetParam();
  auto d = MakeNames();
  d->SetRecNo(2);
  EXPECT_EQ(d->Locate(c.fields, c.keys, c.options), c.found != 0);
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), c.found ? c.found : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LocateTest,
    testing::Values(LocateCase{"Name", Variant("Bob"), 0, 3}, LocateCase{"Name", Variant("bob"), 0, 0},
                    LocateCase{"Name", Variant("bob"), loCaseInsensitive, 3},
                    LocateCase{"Name", Variant("bobb"), loCaseInsensitive, 0},
                    LocateCase{"Name", Variant("bobb"), loCaseInsensitive | loPartialKey, 4},
                    LocateCase{"Name", Variant("an"), loPartialKey, 2},
                    LocateCase{"Name", Variant("张"), loPartialKey, 5},
                    LocateCase{"ID;Name", VarArrayOf({Variant(4), Variant("bobby")}), 0, 4},
                    LocateCase{"ID;Name", VarArrayOf({Variant(4), Variant("Bob")}), 0, 0},
                    LocateCase{"Score", Variant("40"), 0, 3}, LocateCase{"ID", Variant(99), 0, 0}));

TEST(LocateTest, LookupReadsWithoutMovingAndUnknownFieldsRaise) {
  auto d = MakeNames();
  d->SetRecNo(2);
  EXPECT_EQ(d->Lookup("ID", Variant(3), "Name").AsString(), "Bob");
  Variant both = d->Lookup("Name", Variant("bobby"), "ID;Score");
  EXPECT_EQ(both[0].AsInteger(), 4);
  EXPECT_EQ(both[1].AsInteger(), 50);
  EXPECT_TRUE(VarIsNull(d->Lookup("ID", Variant(42), "Name")));
  EXPECT_EQ(d->FieldByName("ID")->GetAsInteger(), 2);
  EXPECT_EQ(ErrorOf([&] { d->Locate("Nope", Variant(1), 0); }), "Names: Field 'Nope' not found");
}

// Cities(ID, Name) and Orders(ID, CityID, Qty) with a calculated Double and a lookup City.
struct LookupFixture {
  std::unique_ptr<TMemoryDataSet> cities = MakeCities();
  TMemoryDataSet orders{nullptr};
  TField* city = nullptr;
  Integer calcRuns = 0;

  static std::unique_ptr<TMemoryDataSet> MakeCities() {
    auto c = std::make_unique<TMemoryDataSet>(nullptr);
    c->SetName("Cities");
    c->FieldDefs()->Add("ID", ftInteger);
    c->FieldDefs()->Add("Name", ftString, 10);
    c->Open();
    c->AppendRecord({Variant(1), Variant("Paris")});
    c->AppendRecord({Variant(2), Variant("北京")});
    return c;
  }

  template <class F>
  F* Add(const char* name, TFieldKind kind = fkData) {
    auto* field = new F(&orders);
    field->SetFieldName(name);
    field->SetFieldKind(kind);
    field->SetDataSet(&orders);
    return field;
  }

  LookupFixture() {
    orders.SetName("Orders");
    Add<TIntegerField>("ID");
    Add<TIntegerField>("CityID");
    Add<TIntegerField>("Qty");
    Add<TIntegerField>("Double", fkCalculated);
    city = Add<TStringField>("City", fkLookup);
    city->SetLookupDataSet(cities.get());
    city->KeyFields = "CityID";
    city->LookupKeyFields = "ID";
    city->LookupResultField = "Name";
    orders.OnCalcFields = [this](TDataSet* ds) {
      ++calcRuns;
      ds->FieldByName("Double")->SetAsInteger(ds->FieldByName("Qty")->GetAsInteger() * 2);
    };
  }
};

TEST(CalcFieldsTest, CalculatedAndLookupFieldsFollowTheRecord) {
  for (bool cached : {false, true}) {
    LookupFixture f;
    f.city->SetLookupCache(cached);
    f.orders.Open();
    f.orders.AppendRecord({Variant(1), Variant(2), Variant(5)});
    f.orders.AppendRecord({Variant(2), Variant(1), Variant(7)});
    f.orders.AppendRecord({Variant(3), Variant(9), Variant(1)});
    f.orders.First();
    EXPECT_EQ(f.orders.FieldByName("Double")->GetAsInteger(), 10);
    EXPECT_EQ(f.orders.FieldByName("City")->GetAsString(), "北京");
    f.orders.Next();
    EXPECT_EQ(f.orders.FieldByName("City")->GetAsString(), "Paris");
    f.orders.Next();
    EXPECT_TRUE(f.orders.FieldByName("City")->IsNull());
    // Editing a key recalculates at once (AutoCalcFields).
    f.orders.Edit();
    f.orders.FieldByName("CityID")->SetAsInteger(1);
    f.orders.FieldByName("Qty")->SetAsInteger(4);
    EXPECT_EQ(f.orders.FieldByName("City")->GetAsString(), "Paris");
    EXPECT_EQ(f.orders.FieldByName("Double")->GetAsInteger(), 8);
    f.orders.Post();
    EXPECT_EQ(f.orders.Lookup("ID", Variant(3), "City").AsString(), "Paris");
    EXPECT_TRUE(f.orders.FieldByName("City")->CanModify());  // through its one key field
    EXPECT_FALSE(f.orders.FieldByName("Double")->CanModify());
    EXPECT_EQ(ErrorOf([&] { f.orders.FieldByName("Double")->SetAsInteger(1); }), "Orders: Dataset not in edit or insert mode");
  }
}

TEST(CalcFieldsTest, IncompleteLookupInformationFailsTheOpen) {
  LookupFixture f;
  f.city->LookupResultField = "";
  EXPECT_EQ(ErrorOf([&] { f.orders.Open(); }), "Orders: Lookup information for field 'City' is incomplete");
  EXPECT_FALSE(f.orders.GetActive());
  EXPECT_EQ(f.orders.FieldCount(), 5);  // persistent fields stay
}

TEST(CalcFieldsTest, ALookupWhoseKeyFieldsAreEmptiedWhileOpenIsNull) {
  LookupFixture f;
  f.orders.Open();
  f.orders.AppendRecord({Variant(1), Variant(2), Variant(5)});
  f.city->KeyFields = "";
  f.orders.Refresh();
  f.orders.First();
  EXPECT_TRUE(f.orders.FieldByName("City")->IsNull());
  EXPECT_EQ(f.orders.FieldByName("Double")->GetAsInteger(), 10);
}

TEST(CalcFieldsTest, AutoCalcFieldsOffWaitsForThePost) {
  LookupFixture f;
  f.orders.AutoCalcFields = false;
  f.orders.Open();
  f.orders.AppendRecord({Variant(1), Variant(1), Variant(5)});
  f.orders.Edit();
  f.orders.FieldByName("Qty")->SetAsInteger(6);
  EXPECT_EQ(f.orders.FieldByName("Double")->GetAsInteger(), 10);
  f.orders.Post();
  EXPECT_EQ(f.orders.FieldByName("Double")->GetAsInteger(), 12);
}

TEST(SortTest, AComparatorOrdersTheRecordsAndNewOnesFindTheirPlace) {
  auto d = MakeNames();
  d->SetComparator([](const std::vector<Variant>& a, const std::vector<Variant>& b) {
    return CompareText(b[1].AsString(), a[1].AsString());  // by name, descending, ASCII case ignored
  });
  EXPECT_EQ(Ids(*d), "5 4 3 2 1");
  d->AppendRecord({Variant(6), Variant("Bobbz"), Variant(1)});
  EXPECT_EQ(Ids(*d), "5 6 4 3 2 1");
}

}  // namespace
