// What an operator is told and tells about itself beside its rows: column look-up that makes
// the columns found visible or passes over hidden ones, input columns behind a projection,
// the columns its rows are distinct over, whether its result was asked to be live or written
// into its target at once, whether its result tables keep to memory, and the reopening of
// the tables of its table operands.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/sql/tests/row_columns.h"
#include "dbengine/sql/tests/row_cursor.h"
#include "dbengine/sql/tests/sql_test_database.h"
#include "dbengine/storage/table_data.h"

namespace {

// Columns A, B, C of a one-row cursor (qualified T), or every column of an input; rows given
// as pairs (N, S) are produced through the cursor's first two fields.
class TSettingsAO : public TABSAO {
 public:
  explicit TSettingsAO(TRowCursor& row) : row_(&row) { AddRowColumns(Columns, row); }
  explicit TSettingsAO(std::unique_ptr<TABSAO> input) : TABSAO(std::move(input), nullptr) {}
  using TABSAO::AddInputColumn;
  using TABSAO::Open;
  using TABSAO::Columns;
  using TABSAO::DistinctColumnCount;
  using TABSAO::DistinctColumnNames;
  using TABSAO::ProjectedColumns;
  using TABSAO::ProjectionApplied;
  void Hide(Integer i) { Columns[static_cast<std::size_t>(i)].Hidden = true; }
  bool HiddenAt(Integer i) const { return Columns[static_cast<std::size_t>(i)].Hidden; }
  std::vector<std::pair<Int64, std::string>> rows;
  bool* inputLive = nullptr;  // where Open notes whether it was asked for a live result

  void Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) override {
    if (inputLive != nullptr) *inputLive = IsLiveResult();
    TABSAO::Open(context, outerOp, outerCursor);
  }

 protected:
  void ProduceRows(const TABSRowEmitter& emit) override {
    for (const auto& [n, s] : rows) {
      row_->SetInt(0, n);
      row_->SetText(1, s);
      if (!emit()) return;
    }
  }

 private:
  TRowCursor* row_ = nullptr;
};

// The rows of a walk of every column, "a|b;c|d".
std::string Walk(TABSAO& op) {
  std::string out;
  TABSVariant v;
  for (op.First(); !op.Eof(); op.Next()) {
    out += out.empty() ? "" : ";";
    for (Integer i = 0; i < op.OutputColumnCount(); ++i) {
      op.GetFieldValue(v, op.ProjectedColumnIndex(i), false);
      out += (i == 0 ? "" : "|") + (v.IsNull() ? std::string("null") : std::string(v.GetAsString()));
    }
  }
  return out;
}

std::string List(const TABSColumnList& list) {
  std::string out;
  for (Integer i : list) out += (out.empty() ? "" : ",") + std::to_string(i);
  return out;
}

TEST(OperatorSettings, FindingColumnsCountsAppendsAndShowsThem) {
  TRowCursor row({{"A", atInteger, 0}, {"B", atInteger, 0}, {"C", atInteger, 0}});
  struct Case {
    const char* Name;
    const char* Qualifier;
    bool Unhide, GivesList, NoUnhide, SkipHidden;
    std::vector<Integer> Held;  // in the list before
    Integer Count;
    std::string List;
    bool BHidden;  // after
  };
  const Case cases[] = {
      {"A", "", false, true, false, false, {}, 1, "0", true},
      {"a", "t", false, true, false, false, {}, 1, "0", true},
      {"A", "Z", true, true, false, false, {}, 0, "", true},
      {"B", "", false, true, false, false, {}, 1, "1", true},  // found hidden, left hidden
      {"B", "T", true, true, false, false, {}, 1, "1", false},
      {"B", "", true, true, true, false, {}, 1, "1", true},  // no-unhide wins
      {"B", "", true, true, false, true, {}, 0, "", true},   // passed over
      {"*", "", false, true, false, true, {}, 2, "0,2", true},
      {"*", "T", true, true, false, false, {}, 3, "0,1,2", false},
      {"A", "", false, true, false, false, {0}, 0, "0", true},  // held already: not counted
      {"C", "", false, true, false, false, {0}, 1, "0,2", true},
      {"C", "", true, false, false, false, {}, 1, "", true},  // counted without a list
  };
  for (const Case& c : cases) {
    TSettingsAO op(row);
    op.Hide(1);
    TABSColumnList list;
    for (Integer i : c.Held) list.push_back(i);
    EXPECT_EQ(op.FindColumns(c.Name, c.Qualifier, c.Unhide, c.GivesList ? &list : nullptr, c.NoUnhide, c.SkipHidden),
              c.Count)
        << c.Name << " " << c.Qualifier;
    EXPECT_EQ(List(list), c.List) << c.Name << " " << c.Qualifier;
    EXPECT_EQ(op.HiddenAt(1), c.BHidden) << c.Name << " " << c.Qualifier;
  }
}

// An input column hidden behind the input's projection is left out where asked; the others
// come under the input's display names.
TEST(OperatorSettings, InputColumnsBehindAProjection) {
  TRowCursor row({{"A", atInteger, 0}, {"B", atInteger, 0}});
  for (bool projected : {false, true}) {
    auto input = std::make_unique<TSettingsAO>(row);
    input->Hide(1);
    if (projected) {
      input->ProjectedColumns = {0};
      input->Columns[0].DisplayName = "X";
      input->ProjectionApplied = true;
    }
    TSettingsAO above(std::move(input));
    above.AddInputColumn(0, true);
    above.AddInputColumn(1, true);
    above.AddInputColumn(1, false);
    std::string names;
    for (const TABSFieldLink& c : above.Columns) names += c.Name + (c.Hidden ? "(hidden) " : " ");
    EXPECT_EQ(names, projected ? "X B(hidden) " : "A B(hidden) B(hidden) ") << projected;
  }
}

TEST(OperatorSettings, RowsAreDistinctOverTheColumnsNamed) {
  TRowCursor row({{"N", atLargeInt, 0}, {"S", atString, 10}});
  TTempResults results;
  TABSAOContext& context = results.context;
  struct Case {
    const char* Names;
    bool Distinct;
    Integer Count;
    std::vector<Integer> Columns;
    std::string Rows;
  };
  const Case cases[] = {
      {"", false, 0, {}, "1|a;1|b;1|a;2|a"},
      {"N", true, 1, {0}, "1|a;2|a"},
      {"s ; n", true, 2, {1, 0}, "1|a;1|b;2|a"},
      {"N;S", true, 2, {0, 1}, "1|a;1|b;2|a"},
      {"Z", true, 1, {-1}, "1|a;1|b;2|a"},  // no such column: distinct over every column
  };
  for (const Case& c : cases) {
    auto op = std::make_unique<TSettingsAO>(row);
    op->rows = {{1, "a"}, {1, "b"}, {1, "a"}, {2, "a"}};
    op->SetDistinct(c.Names);
    EXPECT_EQ(op->IsDistinct(), c.Distinct) << c.Names;
    EXPECT_EQ(op->DistinctColumnNames, c.Distinct ? AnsiString(c.Names) : AnsiString()) << c.Names;
    EXPECT_EQ(op->DistinctColumnCount, c.Count) << c.Names;
    EXPECT_EQ(op->GetDistinctColumns(), c.Columns) << c.Names;
    op->Open(context, nullptr, nullptr);
    EXPECT_EQ(Walk(*op), c.Rows) << c.Names;
  }
  // A projection asked to be distinct is distinct over the columns it shows.
  TSettingsAO op(row);
  TABSFields items(1);
  items[0].FieldName = "S";
  op.SetProjection(items, true);
  EXPECT_EQ(op.DistinctColumnNames, "S");
  EXPECT_EQ(op.GetDistinctColumns(), std::vector<Integer>{1});
  op.SetProjection(items, false);
  EXPECT_FALSE(op.IsDistinct());
  EXPECT_TRUE(op.GetDistinctColumns().empty());
}

// A distinct join without a condition has each input that makes a result of its own drop
// its repeats first, over the columns of it the join shows, under the input's own names
// (the join names the right input's N and S apart); the rows the join makes stay distinct.
TEST(OperatorSettings, ADistinctJoinWithoutConditionMakesItsInputsDistinct) {
  TTempResults results;  // outlives the join, whose result tables it holds
  TRowCursor leftRow({{"N", atLargeInt, 0}, {"S", atString, 10}});
  TRowCursor rightRow({{"N", atLargeInt, 0}, {"S", atString, 10}});
  auto left = std::make_unique<TSettingsAO>(leftRow);
  auto right = std::make_unique<TSettingsAO>(rightRow);
  left->rows = {{1, "a"}, {1, "a"}, {2, "b"}};
  right->rows = {{7, "x"}, {7, "x"}};
  TSettingsAO* const l = left.get();
  TSettingsAO* const r = right.get();
  TABSFields none;
  TABSAOJoin join(std::move(left), std::move(right), jkCross, false, none, none, nullptr);
  AnsiString names;
  for (Integer i = 0; i < join.ColumnCount(); ++i) names += (i ? ";" : "") + join.Column(i).Name;
  join.SetDistinct(names);
  EXPECT_TRUE(l->IsDistinct());
  EXPECT_EQ(l->DistinctColumnNames, "N;S");
  EXPECT_TRUE(r->IsDistinct());
  EXPECT_EQ(r->DistinctColumnNames, "N;S");
  join.Open(results.context, nullptr, nullptr);
  std::string rows;
  TABSVariant v;
  for (join.First(); !join.Eof(); join.Next()) {
    for (Integer i = 0; i < join.OutputColumnCount(); ++i) {
      join.GetFieldValue(v, join.ProjectedColumnIndex(i), false);
      rows += (i ? "|" : (rows.empty() ? "" : ";")) + std::string(v.GetAsString());
    }
  }
  EXPECT_EQ(rows, "1|a|7|x;2|b|7|x");
}

// Opened for a statement that asked for a live result, the operator says so; its inputs are
// opened as results that are not live.
TEST(OperatorSettings, ALiveResultIsTheRootsAlone) {
  TRowCursor row({{"N", atLargeInt, 0}, {"S", atString, 10}});
  TTempResults results;
  TABSAOContext& context = results.context;
  for (bool live : {false, true}) {
    bool inputLive = true;
    auto input = std::make_unique<TSettingsAO>(row);
    input->inputLive = &inputLive;
    TSettingsAO root(std::move(input));
    root.AddInputColumn(0, false);
    EXPECT_FALSE(root.IsLiveResult());
    root.Open(live, context, nullptr, nullptr);
    EXPECT_EQ(root.IsLiveResult(), live);
    EXPECT_FALSE(inputLive) << live;
  }
}

// Two table operands T and U joined; the cursor of T may be told to keep the
// tables it makes in memory.
std::unique_ptr<TABSAO> JoinOfTU(TABSBaseSession& session, bool inMemory, bool tNoTempFiles = false) {
  TABSFields none;
  std::unique_ptr<TABSTableCursor> t = OpenTableCursor(session, "T", inMemory);
  if (tNoTempFiles) t->PageOption = 1;
  return std::make_unique<TABSAOJoin>(std::make_unique<TABSAOTable>("T", "", std::move(t)),
                                      std::make_unique<TABSAOTable>("U", "", OpenTableCursor(session, "U", inMemory)),
                                      jkCross, false, none, none, nullptr);
}

// Runs check on the in-memory database and on a database file, each with tables T (A: 1, 3)
// and U (B: 2).
template <class F>
void OnBothBackEnds(F&& check) {
  const char* tables = "CREATE TABLE T (A INTEGER); CREATE TABLE U (B INTEGER); "
                       "INSERT INTO T VALUES (1); INSERT INTO T VALUES (3); INSERT INTO U VALUES (2)";
  {
    TSQLDatabase db;
    ASSERT_EQ(db.Run(tables), "-");
    check(db.session, true, [&db](const char* sql) { return db.Run(sql); });
  }
  TSQLScratchFile file("OPSETTINGS");
  ASSERT_EQ(file.connection->Run(tables), "-");
  TSQLFileConnection& c = *file.connection;
  check(c.session, false, [&c](const char* sql) { return c.Run(sql); });
}

// The target of SELECT ... INTO: written at once or not as the statement asked; either way
// the rows arrive (both back ends).
TEST(OperatorSettings, TheTargetTableAndWhetherItIsWrittenAtOnce) {
  TRowCursor row({{"N", atLargeInt, 0}});
  for (bool immediate : {false, true}) {
    TSettingsAO op(row);
    op.SetResultTarget(true, immediate, "X", "");
    EXPECT_EQ(op.IsTargetImmediate(), immediate);
  }
  OnBothBackEnds([](TABSBaseSession&, bool inMemory, auto run) {
    for (const char* into : {"INTO MEMORY IMMEDIATE X", "INTO MEMORY Y"}) {
      const std::string table = std::string(into).back() == 'X' ? "X" : "Y";
      EXPECT_NE(run(("SELECT T.A, U.B " + std::string(into) + " FROM T, U").c_str()).rfind("error", 0), 0u) << into;
      EXPECT_EQ(run(("SELECT * FROM MEMORY " + table + " ORDER BY A").c_str()), "1|2;3|2") << into << inMemory;
      run(("DROP TABLE MEMORY " + table).c_str());
    }
  });
}

TEST(OperatorSettings, ResultTablesKeepToMemoryWhereAnInputDoes) {
  OnBothBackEnds([](TABSBaseSession& session, bool inMemory, auto) {
    TTempResults results;
    TABSAOContext& context = results.context;
    for (bool noTempFiles : {false, true}) {
      std::unique_ptr<TABSAO> join = JoinOfTU(session, inMemory, noTempFiles);
      EXPECT_EQ(join->GetLeft()->HasNoTempFiles(), noTempFiles);
      EXPECT_FALSE(join->GetRight()->HasNoTempFiles());
      EXPECT_EQ(join->HasNoTempFiles(), noTempFiles) << inMemory;
      join->Open(context, nullptr, nullptr);
      ASSERT_NE(join->RowCursor()->TableData, nullptr);
      EXPECT_EQ(join->RowCursor()->TableData->PageOption, noTempFiles ? 1 : 0) << inMemory;
      EXPECT_EQ(join->RecordCount(), 2);
    }
  });
}

// Closed tables are opened again, left before right; the first that cannot be is closed and
// the answer is false, the tables after it not tried.
TEST(OperatorSettings, SourceTablesAreOpenedAgain) {
  OnBothBackEnds([](TABSBaseSession& session, bool inMemory, auto run) {
    TTempResults results;
    TABSAOContext& context = results.context;
    std::unique_ptr<TABSAO> join = JoinOfTU(session, inMemory);
    TABSTableCursor& u = *join->GetRight()->RowCursor();
    EXPECT_TRUE(join->OpenSourceTables());
    u.Close();
    EXPECT_FALSE(u.IsOpen);
    EXPECT_TRUE(join->OpenSourceTables()) << inMemory;
    EXPECT_TRUE(u.IsOpen);
    join->Open(context, nullptr, nullptr);
    EXPECT_EQ(join->RecordCount(), 2) << inMemory;

    std::unique_ptr<TABSAO> again = JoinOfTU(session, inMemory);
    TABSTableCursor& t2 = *again->GetLeft()->RowCursor();
    TABSTableCursor& u2 = *again->GetRight()->RowCursor();
    t2.Close();
    u2.Close();
    join.reset();
    ASSERT_EQ(run("DROP TABLE T"), "-");
    EXPECT_FALSE(again->OpenSourceTables()) << inMemory;
    EXPECT_FALSE(t2.IsOpen);
    EXPECT_FALSE(u2.IsOpen);  // not tried after T
  });
}

}  // namespace
