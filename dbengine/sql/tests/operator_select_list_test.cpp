// A select list as the statement builder hands it to an operator: items appended in order,
// the computed ones becoming columns of the operator (which then says it has computed
// columns) and turning into references to those columns for the operators built from the
// same list.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/tests/expr_test_support.h"
#include "dbengine/sql/tests/row_cursor.h"

namespace {

// Columns A and B of a one-row cursor (qualified T).
class TListedAO : public TABSAO {
 public:
  explicit TListedAO(TRowCursor& row) {
    for (Integer i = 0; i < row.TableFieldDefs.Count(); ++i) {
      const TABSFieldDef* f = row.TableFieldDefs.GetFieldDef(i);
      TABSFieldLink& c = Columns.emplace_back();
      c.TableName = "T";
      c.FieldName = c.Name = f->Name;
      c.DataType = f->AdvancedType;
      c.BaseType = f->BaseType;
      c.SourceDataSet = &row;
      c.SourceIndex = i;
    }
  }
  bool Computes() const { return HasComputedColumns; }
  void Hide(Integer i) { Columns[static_cast<std::size_t>(i)].Hidden = true; }
};

TABSSelectListItem Field(const char* name, const char* alias = "") {
  TABSSelectListItem item;
  item.FieldName = name;
  item.Alias = alias;
  return item;
}

TABSSelectListItem Computed(const char* text, const char* alias) {
  TABSLexer lexer(text, false, nullptr);
  lexer.NextCommand();
  TABSSelectListItem item;
  item.IsExpression = true;
  item.Expression = std::make_shared<TABSExpression>();
  item.Expression->ParseCondition(nullptr, &lexer);
  item.Alias = alias;
  return item;
}

TEST(OperatorSelectList, ItemsAreAddedInOrderAndComputedOnesBecomeColumns) {
  TRowCursor row({{"A", atInteger, 0}, {"B", atInteger, 0}});
  row.SetInt(0, 5);
  row.SetInt(1, 7);
  struct Case {
    const char* Name;
    bool WithExpression;
    std::string Shown;  // the projected columns' display names and values
    bool Computes;
  };
  const Case cases[] = {
      {"fields only", false, "B=7 A=5", false},
      {"with an expression", true, "B=7 S=12 A=5", true},
  };
  for (const Case& c : cases) {
    TABSFields items;
    EXPECT_TRUE(items.empty());
    items.Add(Field("B"));
    if (c.WithExpression) items.Add(Computed("A + B", "S"));
    const TABSSelectListItem a = Field("A");
    items.Add(a);  // a copy: the item stays as it was
    EXPECT_EQ(items.size(), c.WithExpression ? 3u : 2u) << c.Name;
    TListedAO op(row);
    EXPECT_FALSE(op.Computes()) << c.Name;
    op.SetProjection(items, false);
    EXPECT_EQ(op.Computes(), c.Computes) << c.Name;
    std::string shown;
    TABSVariant v;
    for (Integer i : op.OutputColumns()) {
      op.GetFieldValue(v, i, false);
      shown += (shown.empty() ? "" : " ") + std::string(op.Column(i).DisplayName) + "=" + std::string(v.GetAsString());
    }
    EXPECT_EQ(shown, c.Shown) << c.Name;
    if (c.WithExpression) {
      // The computed item now names the new column.
      EXPECT_FALSE(items[1].IsExpression);
      EXPECT_EQ(items[1].FieldName, op.Column(2).Name);
      EXPECT_EQ(items[1].Expression, nullptr);
    }
    EXPECT_EQ(a.FieldName, "A");
  }
}

// An empty select list shows every column, as "*" does: a column that was hidden becomes part
// of the output and reads as any other.
TEST(OperatorSelectList, AnEmptyListShowsEveryColumnHiddenOnesToo) {
  TRowCursor row({{"A", atInteger, 0}, {"B", atInteger, 0}});
  row.SetInt(0, 5);
  row.SetInt(1, 7);
  TListedAO op(row);
  op.Hide(1);
  TABSFields none;
  op.SetProjection(none, false);
  std::string shown;
  TABSVariant v;
  for (Integer i : op.OutputColumns()) {
    try {
      op.GetFieldValue(v, i, false);
      shown += " " + std::string(op.Column(i).DisplayName) + "=" + std::string(v.GetAsString());
    } catch (const EABSException& e) {
      shown += " " + std::string(op.Column(i).DisplayName) + ": error " + std::to_string(e.NativeError);
    }
  }
  EXPECT_EQ(shown, " A=5 B=7");
}

}  // namespace
