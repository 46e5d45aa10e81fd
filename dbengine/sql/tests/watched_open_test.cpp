// A query ordered or filtered over a table, opened while a watch of the data set's work is
// installed (as the grid installs one around a title click or a filter): the engine gives
// the watch turns while it orders the rows or passes over them, and a watch that raises
// there (the user's Cancel) ends the open cleanly, on MEMORY and on a database file: the
// query is closed, a half-made index is taken down, and the next open gives every row.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/abs_query.h"
#include "platform/data/data_work.h"
#include "platform/data/field.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/exceptions.h"

namespace {

class WatchedOpenTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      char dirTemplate[] = "/tmp/vorlix-watched-open-XXXXXX";
      dir_ = mkdtemp(dirTemplate);
      db_ = std::make_unique<TABSDatabase>(nullptr);
      db_->SetDatabaseName("WATCHED");
      db_->SetDatabaseFileName(dir_ + "/Rows.dat");
      db_->CreateDatabase();
      db_->Open();
    }
    name_ = GetParam() ? "WATCHED" : "MEMORY";
    Exec("CREATE TABLE T (ID integer, Qty integer, Name varchar(20))");
    // More rows than the gathering of keys reports on (every 4096).
    if (db_) db_->StartTransaction();
    std::string insert;
    const char* surnames[] = {"王", "李", "张", "赵"};
    for (Integer i = 1; i <= kRows; ++i) {
      insert += "INSERT INTO T VALUES (" + std::to_string(i) + ", " + std::to_string(i * 7919 % 101) + ", '" +
                surnames[i % 4] + std::to_string(i * 7919 % kRows) + "');";
      if (i % 500 == 0) Exec(insert), insert.clear();
    }
    if (db_) db_->Commit(true);
  }
  void TearDown() override {
    Exec("DROP TABLE T");
    for (const std::string& copy : copies_) Exec("DROP TABLE " + copy);
    if (db_) {
      db_->Close();
      db_.reset();
      std::filesystem::remove_all(dir_);
    }
  }
  void Exec(const std::string& sql) {
    if (sql.empty()) return;
    TABSQuery q(nullptr);
    q.SetDatabaseName(name_);
    q.GetSQL()->SetText(sql.c_str());
    q.ExecSQL();
  }

  static constexpr Integer kRows = 6000;
  std::string dir_, name_;
  std::vector<std::string> copies_;  // tables copied from T
  std::unique_ptr<TABSDatabase> db_;
};

TEST_P(WatchedOpenTest, AWatchThatRaisesEndsTheOpenAndTheNextOpenOrdersEveryRow) {
  struct Case {
    const char* orderBy;
    int giveUpAt;  // the turn at which the watch raises
  };
  // A text column (sorted through collation keys), an integer column and two columns (each
  // with its own road), each given up at the first turn and at a later one.
  const Case cases[] = {{"Name", 1}, {"Name", 3}, {"Qty desc", 1}, {"Qty desc", 2}, {"Qty, Name", 1}, {"Qty, Name", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.orderBy) + ", given up at turn " + std::to_string(c.giveUpAt));
    // A copy of its own: an index made for an order stays with its table and would serve
    // the next case at once.
    const std::string table = "C" + std::to_string(copies_.size());
    Exec("CREATE TABLE " + table + " (ID integer, Qty integer, Name varchar(20))");
    copies_.push_back(table);
    Exec("INSERT INTO " + table + " SELECT * FROM T");
    TABSQuery query(nullptr);
    query.SetDatabaseName(name_);
    query.SetRequestLive(true);
    query.GetSQL()->SetText(("select * from " + table + " order by " + c.orderBy).c_str());
    int turns = 0;
    {
      TDataWorkWatch watch([&](double) {
        if (++turns == c.giveUpAt) Abort();
      });
      EXPECT_THROW(query.Open(), EAbort);
    }
    EXPECT_EQ(turns, c.giveUpAt);
    EXPECT_FALSE(query.GetActive());
    // The index given up was taken down: the next open makes it in full, with turns again.
    int turnsAfter = 0;
    {
      TDataWorkWatch watch([&](double) { ++turnsAfter; });
      query.Open();
    }
    EXPECT_GE(turnsAfter, c.giveUpAt);
    ASSERT_TRUE(query.GetActive());
    EXPECT_EQ(query.GetRecordCount(), kRows);
    Integer rows = 0, previousQty = c.orderBy[0] == 'Q' && c.orderBy[4] == 'd' ? 1000 : -1;
    AnsiString previousName;
    bool ordered = true;
    for (query.First(); !query.Eof(); query.Next(), ++rows) {
      const Integer qty = query.FieldByName("Qty")->GetAsInteger();
      const AnsiString name = query.FieldByName("Name")->GetAsString();
      if (c.orderBy == std::string("Name")) {
        ordered = ordered && AnsiCompareStr(previousName, name) <= 0;
      } else if (c.orderBy == std::string("Qty desc")) {
        ordered = ordered && qty <= previousQty;
      } else {
        ordered = ordered && (qty > previousQty || (qty == previousQty && AnsiCompareStr(previousName, name) <= 0));
      }
      previousQty = qty;
      previousName = name;
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_TRUE(ordered);
    query.Close();
  }
}

TEST_P(WatchedOpenTest, AWatchThatRaisesEndsAFilteredOpenAndTheNextOpenFiltersEveryRow) {
  // Turns come before the pass over the records and every 4096 of them.
  for (int giveUpAt : {1, 2}) {
    SCOPED_TRACE("given up at turn " + std::to_string(giveUpAt));
    TABSQuery query(nullptr);
    query.SetDatabaseName(name_);
    query.SetRequestLive(true);
    query.GetSQL()->SetText("select * from T where Name like '王%'");
    int turns = 0;
    {
      TDataWorkWatch watch([&](double) {
        if (++turns == giveUpAt) Abort();
      });
      EXPECT_THROW(query.Open(), EAbort);
    }
    EXPECT_EQ(turns, giveUpAt);
    EXPECT_FALSE(query.GetActive());
    query.Open();
    EXPECT_EQ(query.GetRecordCount(), kRows / 4);
    Integer rows = 0;
    bool all = true;
    for (query.First(); !query.Eof(); query.Next(), ++rows)
      all = all && query.FieldByName("Name")->GetAsString().rfind("王", 0) == 0;
    EXPECT_EQ(rows, kRows / 4);
    EXPECT_TRUE(all);
  }
}

// Over more rows than one slice of the sort, a watched open sorts in slices with turns
// between them and merges them: the rows come in just the order an unwatched open gives.
TEST_P(WatchedOpenTest, AWatchedSortInSlicesOrdersAsOneSort) {
  // 6000 rows doubled four times: 96,000, with many equal keys.
  for (const char* table : {"W", "U"}) {
    Exec(std::string("CREATE TABLE ") + table + " (ID integer, Qty integer, Name varchar(20))");
    copies_.push_back(table);
    Exec(std::string("INSERT INTO ") + table + " SELECT * FROM T");
    for (int i = 0; i < 4; ++i) Exec(std::string("INSERT INTO ") + table + " SELECT ID + " + std::to_string(kRows << i) +
                                     ", Qty, Name FROM " + table);
  }
  auto ids = [&](const char* table, const char* orderBy, int* turns) {
    TABSQuery query(nullptr);
    query.SetDatabaseName(name_);
    query.SetRequestLive(true);
    query.GetSQL()->SetText((std::string("select * from ") + table + " order by " + orderBy).c_str());
    if (turns != nullptr) {
      TDataWorkWatch watch([&](double) { ++*turns; });
      query.Open();
    } else {
      query.Open();
    }
    std::vector<Integer> out;
    for (query.First(); !query.Eof(); query.Next()) out.push_back(query.FieldByName("ID")->GetAsInteger());
    return out;
  };
  for (const char* orderBy : {"Qty desc", "Qty, Name desc"}) {
    SCOPED_TRACE(orderBy);
    int turns = 0;
    const std::vector<Integer> watched = ids("W", orderBy, &turns);
    EXPECT_EQ(watched.size(), static_cast<std::size_t>(kRows * 16));
    // Besides a turn every 4096 keys gathered, one before the sort and one before the tree
    // is written: one after each of the two slices and after their merge.
    EXPECT_GE(turns, kRows * 16 / 4096 + 2 + 3);
    EXPECT_TRUE(watched == ids("U", orderBy, nullptr));
  }
}

INSTANTIATE_TEST_SUITE_P(BackEnds, WatchedOpenTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "File" : "Memory"; });

}  // namespace
