// How an operator's rows are walked: through its own row source (DoFirst, DoNext, DoEof,
// DoRecordCount) until it is materialised, through its result table from then on. A table
// operand is never materialised: its rows are its table's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/sql/tests/row_columns.h"
#include "dbengine/sql/tests/row_cursor.h"
#include "dbengine/sql/tests/sql_test_database.h"

namespace {

// One column, N, whose values are the rows given, walked by the operator's own row source;
// its rows are produced by that walk.
class TListAO : public TABSAO {
 public:
  TListAO(TRowCursor& row, std::vector<Int64> rows) : row_(row), rows_(std::move(rows)) {
    TABSFieldLink& c = Columns.emplace_back();
    c.FieldName = c.Name = "N";
    c.DataType = atLargeInt;
    c.BaseType = btLargeInt;
    c.SourceDataSet = &row;
    c.SourceIndex = 0;
  }
  Integer ownWalks = 0;  // DoFirst calls

 protected:
  void DoFirst() override {
    ++ownWalks;
    at_ = 0;
    Show();
  }
  void DoNext() override {
    if (at_ < rows_.size()) ++at_;
    Show();
  }
  bool DoEof() override { return at_ >= rows_.size(); }
  Int64 DoRecordCount() override { return static_cast<Int64>(rows_.size()); }
  void ProduceRows(const TABSRowEmitter& emit) override {
    for (First(); !Eof(); Next())
      if (!emit()) return;
  }

 private:
  void Show() {
    if (at_ < rows_.size()) row_.SetInt(0, rows_[at_]);
  }
  TRowCursor& row_;
  std::vector<Int64> rows_;
  std::size_t at_ = 0;
};

// The rows of a walk, ';'-separated.
std::string Walk(TABSAO& op) {
  std::string out;
  TABSVariant v;
  for (op.First(); !op.Eof(); op.Next()) {
    op.GetFieldValue(v, 0, false);
    out += (out.empty() ? "" : ";") + std::string(v.GetAsString());
  }
  return out;
}

TEST(OperatorRowProtocol, OwnRowsUntilMaterialisedThenTheResultTable) {
  TRowCursor row({{"N", atLargeInt, 0}});
  TTempResults results;
  TABSAOContext& context = results.context;
  struct Case {
    const char* Name;
    Integer FirstRow, RowCount;  // SetTop's, or -1
    std::string Result;
  };
  const Case cases[] = {{"all", -1, -1, "3;1;2"}, {"top 2", -1, 2, "3;1"}, {"from the second", 2, -1, "1;2"}};
  for (const Case& c : cases) {
    TListAO op(row, {3, 1, 2});
    EXPECT_EQ(op.RecordCount(), 3) << c.Name;
    EXPECT_EQ(Walk(op), "3;1;2") << c.Name;
    EXPECT_EQ(op.ownWalks, 1) << c.Name;
    if (c.FirstRow >= 0 || c.RowCount >= 0) op.SetTop(c.FirstRow, c.RowCount);
    op.Open(context, nullptr, nullptr);  // one walk of its own, to write the result
    EXPECT_EQ(op.ownWalks, 2) << c.Name;
    // From now on the result table answers, however often it is walked.
    const Int64 rows = static_cast<Int64>(std::count(c.Result.begin(), c.Result.end(), ';') + 1);
    EXPECT_EQ(op.RecordCount(), rows) << c.Name;
    EXPECT_EQ(Walk(op), c.Result) << c.Name;
    EXPECT_EQ(Walk(op), c.Result) << c.Name;
    EXPECT_EQ(op.ownWalks, 2) << c.Name;
    op.Next();  // past the end it stays there
    EXPECT_TRUE(op.Eof()) << c.Name;
  }
}

// A row limit cannot be applied while the rows are still unordered or not yet distinct: an
// operator that sorts or removes duplicates ignores it and writes every row (the limit is the
// business of an operator above it, which reads the ordered, distinct rows).
TEST(OperatorRowProtocol, ASortingOrDistinctOperatorIgnoresARowLimit) {
  TRowCursor row({{"N", atLargeInt, 0}});
  TTempResults results;
  TABSAOContext& context = results.context;
  const struct {
    const char* Name;
    bool Distinct, Ordered;
    std::string Result;
  } cases[] = {{"distinct", true, false, "3;1;2"}, {"ordered", false, true, "1;2;3;3"}, {"both", true, true, "1;2;3"}};
  for (const auto& c : cases) {
    TListAO op(row, {3, 1, 3, 2});
    op.SetDistinct(c.Distinct ? "N" : "");
    if (c.Ordered) op.SetOrderBy("N", "", "");
    op.SetTop(1, 2);
    op.Open(context, nullptr, nullptr);
    EXPECT_EQ(Walk(op), c.Result) << c.Name;
  }
}

// An operator without a row source of its own counts no rows and walks none until it is
// materialised.
TEST(OperatorRowProtocol, WithoutARowSourceTheStepsAnswerNothing) {
  TABSAO op;
  EXPECT_EQ(op.RecordCount(), 0);
  op.First();
  EXPECT_FALSE(op.Eof());  // nothing to walk: the walk never ends by itself
  op.Next();
}

// A table operand walks its table, in memory and in a database file.
TEST(OperatorRowProtocol, ATableOperandWalksItsTable) {
  TSQLScratchFile file("ROWPROTOCOL");
  TSQLDatabase memory;
  struct Backend {
    const char* Name;
    TABSBaseSession& Session;
    bool InMemory;
    std::function<std::string(const char*)> Run;
  };
  const Backend backends[] = {
      {"memory", memory.session, true, [&](const char* sql) { return memory.Run(sql); }},
      {"file", file.connection->session, false, [&](const char* sql) { return file.connection->Run(sql); }},
  };
  for (const Backend& b : backends) {
    ASSERT_EQ(b.Run("CREATE TABLE T (N INTEGER); INSERT INTO T VALUES (4); INSERT INTO T VALUES (5); "
                    "INSERT INTO T VALUES (6)"),
              "-")
        << b.Name;
    TABSAOContext context;
    context.ResultSession = &b.Session;
    TABSAOTable op("T", "", OpenTableCursor(b.Session, "T", b.InMemory));
    op.Open(context, nullptr, nullptr);
    EXPECT_EQ(op.RecordCount(), 3) << b.Name;
    EXPECT_EQ(Walk(op), "4;5;6") << b.Name;
    EXPECT_EQ(Walk(op), "4;5;6") << b.Name;
    EXPECT_EQ(op.RowCursor()->GetRecordCount(), 3) << b.Name;
  }
}

}  // namespace
