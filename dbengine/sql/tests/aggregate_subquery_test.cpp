#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/tests/expr_test_support.h"
#include "dbengine/sql/tests/sql_test_support.h"

namespace {

// ---- aggregates ----

struct Row {
  std::optional<Int64> I;  // nullopt: null
  const char* S;           // nullptr: null
};

struct AggregateCase {
  const char* Text;
  std::vector<Row> Rows;
  const char* Result;
};

// Accumulates the rows into the aggregate expression and returns its value.
AnsiString Aggregate(const AggregateCase& c) {
  TRowCursor cursor({{"I", atInteger, 0}, {"S", atString, 10}});
  try {
    TABSLexer lexer(c.Text, false, nullptr);
    lexer.NextCommand();
    TABSExpression e;
    e.Cursor = &cursor;
    e.ParseValue(nullptr, &lexer);
    e.ResetAggregates();
    for (const Row& r : c.Rows) {
      if (r.I) cursor.SetInt(0, *r.I);
      else cursor.SetNull(0);
      if (r.S) cursor.SetText(1, r.S);
      else cursor.SetNull(1);
      e.Accumulate();
    }
    return Describe(e.Evaluate(true));
  } catch (const EABSException& x) {
    return "error " + std::to_string(x.NativeError);
  }
}

TEST(Aggregates, Sequences) {
  const Row nulls{std::nullopt, nullptr};
  const AggregateCase cases[] = {
      {"SUM(I)", {}, "null"},
      {"SUM(I)", {nulls, nulls}, "null"},
      {"COUNT(I)", {nulls, nulls}, "i:0"},
      {"COUNT(*)", {nulls, nulls}, "i:2"},
      {"SUM(I)", {{1, "a"}, nulls, {2, "b"}}, "l:3"},
      // The sum runs in LARGEINT: no wrap at 2^31.
      {"SUM(I)", {{2147483647, nullptr}, {1, nullptr}}, "l:2147483648"},
      {"SUM(S)", {{1, "a"}}, "error 30132"},
      {"AVG(I)", {{1, nullptr}, {2, nullptr}}, "f:1.5"},
      {"AVG(I)", {nulls}, "null"},
      {"AVG(S)", {{1, "a"}}, "error 30133"},
      {"MIN(S)", {{1, "b"}, {1, "A"}, {1, "c"}}, "s:A"},
      {"MAX(S)", {{1, "b"}, {1, "A"}, {1, "c"}}, "s:c"},
      {"MIN(I)", {nulls, {3, nullptr}, {-2, nullptr}, nulls}, "i:-2"},
      {"MAX(I)", {{3, nullptr}, nulls}, "i:3"},
      // COUNT DISTINCT counts each distinct non-null value once.
      {"COUNT DISTINCT (I)", {{1, nullptr}, {1, nullptr}, {2, nullptr}, nulls}, "i:2"},
      {"COUNT DISTINCT (S)", {{1, "a"}, {1, "A"}, {1, "a"}}, "i:2"},
      {"COUNT(I)", {{1, nullptr}, {1, nullptr}, nulls}, "i:2"},
      // So do SUM DISTINCT and AVG DISTINCT; MIN and MAX are the same either way.
      {"SUM DISTINCT (I)", {{1, nullptr}, {1, nullptr}, {2, nullptr}, nulls, {2, nullptr}}, "l:3"},
      {"SUM(I)", {{1, nullptr}, {1, nullptr}, {2, nullptr}}, "l:4"},
      {"AVG DISTINCT (I)", {{1, nullptr}, {1, nullptr}, {4, nullptr}, nulls}, "f:2.5"},
      {"AVG DISTINCT (I)", {nulls}, "null"},
      {"MAX DISTINCT (I)", {{1, nullptr}, {3, nullptr}, {3, nullptr}}, "i:3"},
      {"SUM(I) + 1", {{1, nullptr}}, "l:2"},
  };
  for (const AggregateCase& c : cases) EXPECT_EQ(Aggregate(c), c.Result) << c.Text;
}

TEST(Aggregates, Types) {
  TRowCursor cursor({{"I", atInteger, 0}, {"D", atFloat, 0}, {"S", atString, 10}});
  const struct {
    const char* Text;
    TABSAdvancedDataType Type;
  } cases[] = {{"SUM(I)", atLargeInt}, {"SUM(D)", atFloat}, {"AVG(I)", atFloat}, {"MIN(S)", atString},
               {"COUNT(*)", atInteger}, {"COUNT(S)", atInteger}};
  for (const auto& c : cases) {
    TABSLexer lexer(c.Text, false, nullptr);
    lexer.NextCommand();
    TABSExpression e;
    e.Cursor = &cursor;
    e.ParseValue(nullptr, &lexer);
    EXPECT_TRUE(e.HasAggregate());
    EXPECT_EQ(e.GetDataType(), c.Type) << c.Text;
  }
}

// ---- subqueries, through a statement that reads its rows from the text ----

// "SELECT 1 NULL 3" is a one-column result of three rows; a comma anywhere makes it two
// columns wide.
class TListStatement : public TABSSubqueryStatement {
 public:
  explicit TListStatement(TABSLexer& lexer) {
    TToken t;
    lexer.GetCurrentToken(t);
    for (bool ok = lexer.NextToken(t); ok && t.TokenType != tktRightParenthesis; ok = lexer.NextToken(t)) {
      if (t.TokenType == tktComma) {
        columns_ = 2;
        continue;
      }
      auto v = std::make_unique<TABSVariant>(btInteger);
      if (t.TokenType == tktInt) v->SetAsInteger(std::stoi(t.Text));
      rows_.push_back(std::move(v));
    }
  }
  void Execute(TABSCursor*, TABSAO*) override { ++Executions; }
  Integer GetFieldCount() override { return columns_; }
  Int64 GetRecordCount() override { return static_cast<Int64>(rows_.size()); }
  void GetFirstRowValue(Integer, TABSVariant& value) override { value.Assign(*rows_[0]); }
  bool LocateFirstColumn(const TABSVariant& probe) override {
    for (const auto& r : rows_)
      if (r->Compare(probe) == crEqual) return true;
    return false;
  }
  bool FindFirstColumn(Byte opCode, const TABSVariant& probe) override {
    for (const auto& r : rows_) {
      const TABSCompareResult c = r->Compare(probe);
      const bool hit = opCode == op::Equal ? c == crEqual : opCode == op::NotEqual ? c != crEqual
                     : opCode == op::Greater ? c == crGreater : opCode == op::Less ? c == crLess
                     : opCode == op::GreaterEqual ? c != crLess : c != crGreater;
      if (hit) return true;
    }
    return false;
  }
  bool ConditionsTakenOver(TABSAO*) override { return true; }
  TABSAdvancedDataType GetFirstColumnType() override { return atInteger; }
  Integer GetFirstColumnSize() override { return 0; }

  static inline Integer Executions = 0;

 private:
  std::vector<std::unique_ptr<TABSVariant>> rows_;  // the first column of each row
  Integer columns_ = 1;
};

std::unique_ptr<TABSSubqueryStatement> MakeListStatement(TABSLexer& lexer, TObject*) {
  return std::make_unique<TListStatement>(lexer);
}

class Subqueries : public ::testing::Test {
 protected:
  void SetUp() override { SubqueryStatementFactory = MakeListStatement; }
  void TearDown() override { SubqueryStatementFactory = nullptr; }
  TSampleRow row;
};

TEST_F(Subqueries, Predicates) {
  const ExprCase cases[] = {
      {"I IN (SELECT 1 5)", "b:true"},
      {"I NOT IN (SELECT 1 5)", "b:false"},
      {"N IN (SELECT 1 NULL)", "b:true"},
      {"N IN (SELECT 1)", "b:false"},
      {"N NOT IN (SELECT 1)", "b:true"},
      // Over no rows ALL holds and ANY does not.
      {"I > ALL (SELECT)", "b:true"},
      {"I > ANY (SELECT)", "b:false"},
      {"I > ALL (SELECT 1 2)", "b:true"},
      {"I > ALL (SELECT 1 9)", "b:false"},
      {"I = ANY (SELECT 1 5)", "b:true"},
      {"I < SOME (SELECT 1 9)", "b:true"},
      {"I <> ALL (SELECT 1 2)", "b:true"},
      {"EXISTS (SELECT)", "b:false"},
      {"EXISTS ((SELECT 1))", "b:true"},
      {"(SELECT 7) = 7", "b:true"},
      {"(SELECT 1 2) = 1", "error 20247"},
      {"(SELECT) = 1", "error 20249"},
      {"(SELECT 1, 2) = 1", "error 20246"},
  };
  for (const ExprCase& c : cases) EXPECT_EQ(row.Condition(c.Text), c.Result) << c.Text;
  EXPECT_EQ(row.Value("(SELECT 7) + 1"), "i:8");
}

TEST_F(Subqueries, UncorrelatedRunsOnce) {
  TABSExpression e;
  e.ParseFilter(&row.cursor, "I IN (SELECT 1 5 7)", false, false);
  TListStatement::Executions = 0;
  for (Integer i = 0; i < 3; ++i) EXPECT_TRUE(e.EvaluateBoolean());
  row.cursor.SetInt(0, 6);
  EXPECT_FALSE(e.EvaluateBoolean());
  EXPECT_EQ(TListStatement::Executions, 1);
}

TEST_F(Subqueries, RowValues) {
  TABSLexer lexer("(SELECT 4, 5)", false, nullptr);
  lexer.NextCommand();
  TABSExpression e;
  e.ParseSubqueryExpression(nullptr, &lexer);
  e.EvaluateRow();
  EXPECT_EQ(Describe(e.GetRowValue(0)), "i:4");
  EXPECT_EQ(e.GetRowValue(2), nullptr);
  TABSLexer empty(";", false, nullptr);
  empty.AddCommand();
  EXPECT_EQ(CodeOf([&] { e.ParseSubqueryExpression(nullptr, &empty); }), 30497);
}

TEST(SubqueriesUnavailable, RaiseAParseError) {
  TSampleRow row;
  EXPECT_EQ(row.Condition("I IN (SELECT 1)"), "error 30510");
  EXPECT_EQ(row.Condition("EXISTS (SELECT 1)"), "error 30510");
}

}  // namespace
