// Footer totals over a live query that is opened again with another ORDER BY (a title
// click): the same records in another order keep their totals without a walk through them;
// anything else that may change the records is walked again. Both back ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/abs_table.h"
#include "grid/editors/footer_sums.h"
#include "platform/data/field.h"
#include "platform/rtl/arith.h"

namespace {

struct Totals {
  Currency sum, avg, rows, qtys;
  bool operator==(const Totals& o) const { return sum == o.sum && avg == o.avg && rows == o.rows && qtys == o.qtys; }
};

class FooterSumsReopenTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    const bool file = GetParam();
    if (file) {
      char dirTemplate[] = "/tmp/vorlix-sums-reopen-XXXXXX";
      dir = mkdtemp(dirTemplate);
      db = std::make_unique<TABSDatabase>(nullptr);
      db->SetDatabaseName("SUMSREOPEN");
      db->SetDatabaseFileName(dir + "/Sums.dat");
      db->CreateDatabase();
      db->Open();
    }
    dbName = file ? "SUMSREOPEN" : "MEMORY";
    Exec("CREATE TABLE T (ID integer, Qty integer, Amount float)");
    Exec("INSERT INTO T VALUES (1, 3, 1.25)");
    Exec("INSERT INTO T VALUES (2, NULL, 2.5)");
    Exec("INSERT INTO T VALUES (3, 3, NULL)");
    Exec("INSERT INTO T VALUES (4, 1, 10.125)");
    Exec("INSERT INTO T VALUES (5, NULL, NULL)");
    Exec("INSERT INTO T VALUES (6, 7, 0.5)");
    query = MakeQuery();
    query->AfterScroll = [this](TDataSet*) { ++scrolls; };
    query->Open();
    AddSums(producer);
    producer.ChangeDataSet(query.get());
  }
  void TearDown() override {
    producer.ChangeDataSet(nullptr);
    query.reset();
    Exec("DROP TABLE T");
    if (db) {
      db->Close();
      db.reset();
      std::filesystem::remove_all(dir);
    }
  }
  std::unique_ptr<TABSQuery> MakeQuery() {
    auto q = std::make_unique<TABSQuery>(nullptr);
    q->SetDatabaseName(dbName);
    q->SetRequestLive(true);
    q->GetSQL()->SetText("select * from T");
    return q;
  }
  void Exec(const std::string& sql) {
    TABSQuery q(nullptr);
    q.SetDatabaseName(dbName);
    q.GetSQL()->SetText(sql.c_str());
    q.ExecSQL();
  }
  static void AddSums(TDBSumListProducer& p) {
    const std::pair<TGroupOperation, const char*> sums[] = {
        {goSum, "Amount"}, {goAvg, "Amount"}, {goCount, ""}, {goCount, "Qty"}};
    for (const auto& [op, field] : sums) {
      TDBSum* s = p.SumCollection()->Add();
      s->SetGroupOperation(op);
      s->SetFieldName(field);
    }
  }
  static Totals Of(const TDBSumListProducer& p) {
    const TDBSumCollection& c = *p.SumCollection();
    return {c.Items(0)->Total, c.Items(1)->Total, c.Items(2)->Total, c.Items(3)->Total};
  }
  // What a producer of its own over a query of its own counts.
  Totals Fresh() {
    auto q = MakeQuery();
    q->Open();
    TDBSumListProducer p(nullptr);
    AddSums(p);
    p.ChangeDataSet(q.get());
    const Totals t = Of(p);
    p.ChangeDataSet(nullptr);
    return t;
  }
  // The query opened again on text; the scrolls the reopening took.
  int Reopen(const char* text) {
    query->Close();
    query->GetSQL()->SetText(text);
    scrolls = 0;
    query->Open();
    return scrolls;
  }

  std::string dir, dbName;
  std::unique_ptr<TABSDatabase> db;
  std::unique_ptr<TABSQuery> query;
  TDBSumListProducer producer{nullptr};
  int scrolls = 0;
};

TEST_P(FooterSumsReopenTest, AnotherOrderKeepsTheTotalsWithoutAWalk) {
  const Totals before = Of(producer);
  EXPECT_EQ(before.rows, IntToCurr(6));
  EXPECT_EQ(before.qtys, IntToCurr(4));
  for (const char* text : {"select * from T order by Qty", "select * from T order by Qty desc",
                           "select * from T order by Amount desc, ID"}) {
    SCOPED_TRACE(text);
    EXPECT_LE(Reopen(text), 1);
    EXPECT_TRUE(Of(producer) == before);
  }
  EXPECT_TRUE(Of(producer) == Fresh());
}

TEST_P(FooterSumsReopenTest, EditsBeforeTheReopenStayCounted) {
  query->First();
  query->Edit();
  query->FieldByName("Amount")->Clear();
  query->FieldByName("Qty")->SetAsInteger(9);
  query->Post();
  query->Append();
  query->FieldByName("ID")->SetAsInteger(7);
  query->FieldByName("Amount")->SetAsFloat(4.0001);
  query->Post();
  const Totals edited = Of(producer);
  EXPECT_LE(Reopen("select * from T order by Qty desc"), 1);
  EXPECT_TRUE(Of(producer) == edited);
  EXPECT_TRUE(Of(producer) == Fresh());
  query->Last();
  query->Delete();
  Reopen("select * from T order by Qty");
  EXPECT_TRUE(Of(producer) == Fresh());
}

// Written by another data set while the query is open: the totals never saw it.
TEST_P(FooterSumsReopenTest, WritesOfAnotherDataSetWhileOpenAreWalkedAgain) {
  Exec("INSERT INTO T VALUES (9, 2, 8)");
  EXPECT_GT(Reopen("select * from T order by Qty"), 1);
  EXPECT_TRUE(Of(producer) == Fresh());
  Exec("UPDATE T SET Amount = 1 WHERE ID = 9");
  query->First();
  query->Edit();
  query->FieldByName("Qty")->SetAsInteger(4);
  query->Post();
  EXPECT_GT(Reopen("select * from T order by Qty desc"), 1);
  EXPECT_TRUE(Of(producer) == Fresh());
}

// Changes the producer cannot see, and a reopen on other records, walk them again.
TEST_P(FooterSumsReopenTest, OtherChangesAreWalkedAgain) {
  query->Close();
  Exec("UPDATE T SET Amount = 100 WHERE ID = 1");
  Exec("INSERT INTO T VALUES (8, 2, NULL)");
  EXPECT_GT(Reopen("select * from T order by Qty"), 1);
  EXPECT_TRUE(Of(producer) == Fresh());
  EXPECT_GT(Reopen("select * from T where Qty = 3 order by Qty desc"), 1);
  EXPECT_EQ(Of(producer).rows, IntToCurr(2));
  EXPECT_GT(Reopen("select top 2 * from T order by Amount"), 1);
  EXPECT_EQ(Of(producer).rows, IntToCurr(2));
  // The same table written again from scratch, as many writes as before, with the query
  // closed the while.
  Reopen("select * from T order by ID");
  query->Disconnect();
  Exec("DROP TABLE T");
  Exec("CREATE TABLE T (ID integer, Qty integer, Amount float)");
  for (int i = 1; i <= 7; ++i) Exec("INSERT INTO T VALUES (" + std::to_string(i) + ", 5, 3)");
  EXPECT_GT(Reopen("select * from T order by Qty"), 1);
  EXPECT_TRUE(Of(producer) == Fresh());
  EXPECT_EQ(Of(producer).sum, IntToCurr(21));
  // Emptied and filled again with as many records.
  query->Disconnect();
  {
    TABSTable table(nullptr);
    table.SetDatabaseName(dbName.c_str());
    table.SetTableName("T");
    table.EmptyTable();
  }
  for (int i = 1; i <= 7; ++i) Exec("INSERT INTO T VALUES (" + std::to_string(i) + ", 5, 4)");
  EXPECT_GT(Reopen("select * from T order by Qty desc"), 1);
  EXPECT_EQ(Of(producer).sum, IntToCurr(28));
}

INSTANTIATE_TEST_SUITE_P(BackEnds, FooterSumsReopenTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "File" : "Memory"; });

}  // namespace
