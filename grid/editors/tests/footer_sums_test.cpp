// Footer totals kept current through the data set's events: currency arithmetic, NULLs in
// averages and counts, cancel, delete, filters, external recalculation and chaining of the
// handlers that were there before.
#include "grid/editors/footer_sums.h"

#include <gtest/gtest.h>

#include "platform/data/data_work.h"
#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/exceptions.h"

namespace {

class FooterSumsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.FieldDefs()->Add("ID", ftInteger);
    data.FieldDefs()->Add("V", ftFloat);
    data.Open();
  }
  TDBSum* AddSum(TGroupOperation op, const char* field) {
    TDBSum* s = producer.SumCollection()->Add();
    s->SetGroupOperation(op);
    s->SetFieldName(field);
    return s;
  }
  void Start() { producer.ChangeDataSet(&data); }
  // Typed in as a user does: insert, set, post.
  void Append(Integer id, const Variant& v) {
    data.Append();
    data.FieldByName("ID")->SetValue(Variant(id));
    data.FieldByName("V")->SetValue(v);
    data.Post();
  }
  void EditV(const Variant& v) {
    data.Edit();
    data.FieldByName("V")->SetValue(v);
    data.Post();
  }
  static double Of(const TDBSum* s) { return static_cast<double>(CurrToFloat(s->Total)); }

  TMemoryDataSet data{nullptr};
  TDBSumListProducer producer{nullptr};
};

TEST_F(FooterSumsTest, SumsRoundEachValueToFourDecimals) {
  TDBSum* sum = AddSum(goSum, "V");
  Append(1, Variant(1.23456));
  Start();
  Append(2, Variant(2.00004));
  EXPECT_EQ(sum->Total.Value, 32346);
  data.First();
  data.Delete();  // lowers the sum by the record's value
  EXPECT_EQ(sum->Total.Value, 20000);
}

TEST_F(FooterSumsTest, AveragesAndCountsSkipNulls) {
  for (auto [id, v] : {std::pair{1, Variant(2)}, {2, Null()}, {3, Variant(4)}}) Append(id, v);
  TDBSum* avg = AddSum(goAvg, "V");
  TDBSum* all = AddSum(goCount, "");
  TDBSum* values = AddSum(goCount, "V");
  Start();
  EXPECT_EQ(Of(avg), 3);
  EXPECT_EQ(Of(all), 3);
  EXPECT_EQ(Of(values), 2);
  data.First();
  data.Next();
  EditV(Variant(6));  // the null becomes 6
  EXPECT_EQ(Of(avg), 4);
  EXPECT_EQ(Of(values), 3);
  EditV(Null());
  EXPECT_EQ(Of(avg), 3);
  EXPECT_EQ(Of(values), 2);
  Append(4, Null());
  EXPECT_EQ(Of(all), 4);
  EXPECT_EQ(Of(values), 2);
  data.Append();
  data.FieldByName("V")->SetValue(Variant(100));
  data.Cancel();
  EXPECT_EQ(Of(avg), 3);
  EXPECT_EQ(Of(all), 4);
}

// A record inserted with a value already in it (here from OnNewRecord) counts once posted,
// and a value cleared before the post leaves the count as it was.
TEST_F(FooterSumsTest, AnInsertedRecordCountsByWhatItHoldsWhenPosted) {
  Append(1, Variant(2));
  TDBSum* values = AddSum(goCount, "V");
  TDBSum* all = AddSum(goCount, "");
  Start();
  data.OnNewRecord = [](TDataSet* d) { d->FieldByName("V")->SetValue(Variant(5)); };
  data.Append();
  data.Post();
  EXPECT_EQ(Of(values), 2);
  data.Append();
  data.FieldByName("V")->SetValue(Null());
  data.Post();
  EXPECT_EQ(Of(values), 2);
  EXPECT_EQ(Of(all), 3);
  producer.RecalculateAll();
  EXPECT_EQ(Of(values), 2) << "as a pass over the records counts them";
}

TEST_F(FooterSumsTest, AFilterChangeIsNoticedAtTheNextScroll) {
  for (Integer i = 1; i <= 4; ++i) Append(i, Variant(i));
  TDBSum* sum = AddSum(goSum, "V");
  Start();
  EXPECT_EQ(Of(sum), 10);
  data.SetOnFilterRecord([](TDataSet* d, bool& accept) { accept = d->FieldByName("ID")->GetAsInteger() % 2 == 0; });
  data.SetFiltered(true);
  data.First();
  data.Next();
  EXPECT_EQ(Of(sum), 6);
}

TEST_F(FooterSumsTest, ExternalRecalcLeavesTotalsToTheHandler) {
  Append(1, Variant(5));
  TDBSum* sum = AddSum(goSum, "V");
  Integer calls = 0;
  producer.OnRecalcAll = [&](TObject*) { ++calls; };
  producer.ChangeExternalRecalc(true);
  Start();
  EXPECT_GE(calls, 1);
  EXPECT_EQ(Of(sum), 0);
}

TEST_F(FooterSumsTest, HandlersSetBeforeStillRunInTheirOrder) {
  std::vector<std::string> log;
  TDBSum* sum = AddSum(goSum, "V");
  Append(1, Variant(1));
  data.AfterPost = [&](TDataSet*) { log.push_back("post total " + std::to_string(static_cast<int>(Of(sum)))); };
  data.BeforeDelete = [&](TDataSet*) { log.push_back("delete total " + std::to_string(static_cast<int>(Of(sum)))); };
  Start();
  Append(2, Variant(2));
  data.Delete();
  // AfterPost chains after adjusting; BeforeDelete chains before.
  EXPECT_EQ(log, (std::vector<std::string>{"post total 3", "delete total 3"}));
  EXPECT_EQ(Of(sum), 1);
  producer.ChangeActive(false);
  EXPECT_FALSE(producer.EventsHooked());
  log.clear();
  Append(3, Variant(3));
  EXPECT_EQ(log, (std::vector<std::string>{"post total 0"}));
}

// Closing resets the totals, which tells the footers, and then tells them once more that the
// list changed, before the handler that was there before runs.
TEST_F(FooterSumsTest, ClosingTellsTheFootersTwiceAndThenChains) {
  TDBSum* sum = AddSum(goSum, "V");
  Append(1, Variant(7));
  std::vector<std::string> log;
  data.AfterClose = [&](TDataSet*) { log.push_back("chained"); };
  producer.SumListChanged = [&](TObject*) { log.push_back("changed " + std::to_string(static_cast<int>(Of(sum)))); };
  Start();
  ASSERT_EQ(Of(sum), 7);
  log.clear();
  data.Close();
  EXPECT_EQ(log, (std::vector<std::string>{"changed 0", "changed 0", "chained"}));
}

// A sum, average or count over a name the data set has no field of totals nothing, and the
// data set's changes go through while the other sums follow them.
TEST_F(FooterSumsTest, ASumOverAMissingFieldTotalsNothingAndLetsChangesThrough) {
  Append(1, Variant(2));
  TDBSum* sum = AddSum(goSum, "V");
  TDBSum* missing[] = {AddSum(goSum, "Nope"), AddSum(goAvg, "Nope"), AddSum(goCount, "Nope")};
  EXPECT_NO_THROW(Start());
  EXPECT_NO_THROW(Append(2, Variant(3)));
  EXPECT_NO_THROW(EditV(Variant(5)));
  EXPECT_NO_THROW(data.Delete());
  EXPECT_EQ(data.State(), dsBrowse);
  EXPECT_EQ(data.GetRecordCount(), 1);
  EXPECT_DOUBLE_EQ(Of(sum), 2);
  for (const TDBSum* s : missing) EXPECT_EQ(s->Total.Value, 0);
}

// A data set that cannot number its records: the producer keeps their bookmarks.
// The pass over every record gives a waiting watch a turn every 4096 records; a watch that
// raises there (the user's Cancel of the open the pass belongs to) ends the pass with the
// data set's controls enabled again.
TEST_F(FooterSumsTest, APassGivesAWatchTurnsThatMayEndIt) {
  for (Integer i = 1; i <= 10000; ++i) Append(i, Variant(1));
  TDBSum* sum = AddSum(goSum, "V");
  Start();
  for (bool giveUp : {false, true}) {
    SCOPED_TRACE(giveUp ? "given up" : "to the end");
    int turns = 0;
    TDataWorkWatch watch([&](double) {
      ++turns;
      if (giveUp) Abort();
    });
    if (giveUp) {
      EXPECT_THROW(producer.RecalculateAll(), EAbort);
      EXPECT_EQ(turns, 1);
    } else {
      producer.RecalculateAll();
      EXPECT_EQ(turns, 2);
      EXPECT_EQ(Of(sum), 10000);
    }
    EXPECT_FALSE(data.ControlsDisabled());
  }
}

class UnsequencedDataSet : public TMemoryDataSet {
 public:
  using TMemoryDataSet::TMemoryDataSet;
  bool IsSequenced() const override { return false; }
};

// Record numbers from the bookmark list run from 1 to the count; a number outside them is
// an error, and the current record stays where it was.
TEST(FooterSumsRecordNumbers, AVirtualRecordNumberOutsideTheListIsAnError) {
  UnsequencedDataSet data(nullptr);
  data.FieldDefs()->Add("ID", ftInteger);
  data.Open();
  for (Integer id = 1; id <= 3; ++id) data.AppendRecord({Variant(id)});
  TDBSumListProducer producer(nullptr);
  producer.ChangeVirtualRecords(true);
  producer.ChangeDataSet(&data);
  ASSERT_EQ(producer.TotalRecordCount(), 3);
  producer.GoToRecordNumber(2);
  EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 2);
  EXPECT_EQ(producer.CurrentRecordNumber(), 2);
  for (Integer number : {0, 4}) {
    EXPECT_THROW(producer.GoToRecordNumber(number), EListError) << number;
    EXPECT_EQ(data.FieldByName("ID")->GetAsInteger(), 2) << number;
  }
}

}  // namespace
