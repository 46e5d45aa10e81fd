// The columns of an operator as the operators above it and the result table see them: each
// column's name, advanced type, second size value and origin, the sort order an operator is
// given, and the result table its columns read once its rows are written.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "dbengine/sql/ao_group_by.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/ao_union.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/sql/tests/row_columns.h"
#include "dbengine/sql/tests/row_cursor.h"
#include "dbengine/sql/tests/sql_test_database.h"

namespace {

// Columns reading the fields of a one-row cursor (qualified T), or every column of an input.
class TLinkedAO : public TABSAO {
 public:
  explicit TLinkedAO(TRowCursor& row) {
    AddRowColumns(Columns, row);
    for (Integer i = 0; i < ColumnCount(); ++i) Columns[static_cast<std::size_t>(i)].ColumnExtra = 10 + i;
  }
  explicit TLinkedAO(std::unique_ptr<TABSAO> input) : TABSAO(std::move(input), nullptr) {
    for (Integer i = 0; i < LeftInput->ColumnCount(); ++i) AddInputColumn(i, false);
  }
  TABSAO* Input() { return LeftInput.get(); }
  const std::vector<bool>& Directions() const { return OrderDirections; }
  const std::vector<bool>& Cases() const { return OrderCases; }
  const TABSTableCursor* Result() const { return ResultTable.get(); }

 protected:
  // One row: the input's current one.
  void ProduceRows(const TABSRowEmitter& emit) override { emit(); }
};

TEST(OperatorFieldLink, AColumnOfAnInputKeepsItsNameTypeAndSecondSize) {
  TRowCursor row({{"I", atInteger, 0}, {"S", atString, 20}});
  TLinkedAO above(std::make_unique<TLinkedAO>(row));
  for (Integer i = 0; i < 2; ++i) {
    const TABSFieldLink& below = above.Input()->Column(i);
    const TABSFieldLink& c = above.Column(i);
    EXPECT_EQ(below.SourceDataSet, &row) << i;
    EXPECT_EQ(below.SourceOperator, nullptr) << i;
    EXPECT_EQ(c.SourceDataSet, nullptr) << i;
    EXPECT_EQ(c.SourceOperator, above.Input()) << i;
    EXPECT_EQ(c.SourceIndex, i);
    EXPECT_EQ(c.Name, below.Name) << i;
    EXPECT_EQ(c.DataType, below.DataType) << i;
    EXPECT_EQ(c.ColumnExtra, 10 + i) << i;
    EXPECT_EQ(above.ColumnExtra(i), c.ColumnExtra) << i;
    EXPECT_EQ(above.ColumnDataType(i), c.DataType) << i;
  }
  EXPECT_EQ(above.Column(1).Name, "S");
  EXPECT_EQ(above.Column(1).DataType, atString);
}

// Per sort column, whether it is descending and whether it is compared without case; names
// in either letter case.
TEST(OperatorFieldLink, TheOrderKeepsADirectionAndACaseRulePerColumn) {
  TRowCursor row({{"A", atInteger, 0}, {"B", atString, 20}, {"C", atString, 20}});
  TLinkedAO op(row);
  struct Case {
    const char *Fields, *Descending, *CaseInsensitive;
    std::vector<bool> Directions, Cases;
  };
  const Case cases[] = {
      {"A;B;C", "b", "C", {false, true, false}, {false, false, true}},
      {"C;A", "C;A", "", {true, true}, {false, false}},
      {"B", "", "B", {false}, {true}},
  };
  for (const Case& c : cases) {
    op.SetOrderBy(c.Fields, c.Descending, c.CaseInsensitive);
    EXPECT_EQ(op.Directions(), c.Directions) << c.Fields;
    EXPECT_EQ(op.Cases(), c.Cases) << c.Fields;
    EXPECT_TRUE(op.HasOrder());
  }
}

TEST(OperatorFieldLink, OnlyTheGroupingOperatorGroups) {
  TRowCursor row({{"A", atInteger, 0}});
  TABSFields none;
  TABSAOGroupBy groups(std::make_unique<TLinkedAO>(row), none, none);
  TLinkedAO plain(row);
  EXPECT_TRUE(groups.IsGroupBy());
  EXPECT_FALSE(plain.IsGroupBy());
}

// Once its rows are written, every column reads the operator's result table, which is the
// table its rows are walked in.
TEST(OperatorFieldLink, AfterItsRowsAreWrittenTheColumnsReadTheResultTable) {
  TRowCursor row({{"I", atInteger, 0}, {"S", atString, 20}});
  row.SetInt(0, 5);
  row.SetText(1, "abc");
  TTempResults results;
  TABSAOContext& context = results.context;
  TLinkedAO above(std::make_unique<TLinkedAO>(row));
  EXPECT_EQ(above.Result(), nullptr);
  above.Open(context, nullptr, nullptr);
  ASSERT_NE(above.Result(), nullptr);
  EXPECT_EQ(above.RowCursor(), above.Result());
  for (Integer i = 0; i < above.ColumnCount(); ++i) {
    EXPECT_EQ(above.Column(i).SourceDataSet, above.Result()) << i;
    EXPECT_EQ(above.Column(i).SourceOperator, nullptr) << i;
  }
  EXPECT_EQ(above.RecordCount(), 1);
  above.First();
  TABSVariant v;
  above.GetFieldValue(v, 0, false);
  EXPECT_EQ(std::string(v.GetAsString()), "5");
  above.GetFieldValue(v, 1, false);
  EXPECT_EQ(std::string(v.GetAsString()), "abc");
}

// A table operand knows its table's name and alias; its columns are qualified by the alias
// where it has one.
TEST(OperatorFieldLink, ATableOperandKeepsItsTableNameAndAlias) {
  struct TOperand : TABSAOTable {
    using TABSAOTable::TABSAOTable;
    std::string Names() const { return std::string(OperandTableName) + "/" + std::string(OperandAlias); }
  };
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE T (A INTEGER)"), "-");
  TOperand plain("T", "", OpenTableCursor(db.session, "T", true));
  TOperand aliased("T", "Z", OpenTableCursor(db.session, "T", true));
  EXPECT_EQ(plain.Names(), "T/");
  EXPECT_EQ(aliased.Names(), "T/Z");
  EXPECT_EQ(plain.Column(0).TableName, "T");
  EXPECT_EQ(aliased.Column(0).TableName, "Z");
  aliased.SetQualifier("D");  // a derived table's alias
  EXPECT_EQ(aliased.Names(), "T/D");
  EXPECT_EQ(aliased.Column(0).TableName, "D");
}

// Each column of a set operation is named and shown as the first member's column of its pair;
// a name paired twice is made unique for the operator, and still shown as the member's.
TEST(OperatorFieldLink, ASetOperationColumnIsShownAsTheFirstMembersColumn) {
  TSQLDatabase db;
  ASSERT_EQ(db.Run("CREATE TABLE L (A INTEGER, B VARCHAR(5)); CREATE TABLE R (A INTEGER, C VARCHAR(5))"), "-");
  const std::vector<AnsiString> twice = {"A", "A"};
  const struct {
    const char* what;
    const std::vector<AnsiString>* byList;
    const char* names;
    const char* shown;
  } cases[] = {
      {"by place", nullptr, "A|B", "A|B"},
      {"by a list naming A twice", &twice, "A|A_1", "A|A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TABSAOUnion u(std::make_unique<TABSAOTable>("L", "", OpenTableCursor(db.session, "L", true)),
                  std::make_unique<TABSAOTable>("R", "", OpenTableCursor(db.session, "R", true)), 0, true,
                  c.byList != nullptr, c.byList);
    std::string names, shown;
    for (Integer i = 0; i < u.ColumnCount(); ++i) {
      names += (i ? "|" : "") + std::string(u.Column(i).Name);
      shown += (i ? "|" : "") + std::string(u.Column(i).DisplayName);
    }
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
