#include <gtest/gtest.h>

#include "dbengine/foundation/memory_manager.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/scan_analysis.h"
#include "dbengine/sql/scan_search_condition.h"
#include "dbengine/sql/tests/row_cursor.h"
#include "dbengine/sql/tests/sql_test_support.h"
#include "dbengine/storage/meta_object_defs.h"

namespace {

// A table A INTEGER, B INTEGER, NAME VARCHAR(5) and its indexes, given as
// "column[ desc][ nocase],column..." per index; index i has object id 100 + i.
class TScanFixture {
 public:
  explicit TScanFixture(std::initializer_list<std::vector<const char*>> indexes)
      : cursor({{"A", atInteger, 0}, {"B", atInteger, 0}, {"NAME", atString, 5}}) {
    Integer id = 100;
    for (const auto& columns : indexes) {
      TABSIndexDef* index = defs.AddIndexDef();
      index->ObjectId = id++;
      for (const char* c : columns) {
        TABSIndexColumn column;
        AnsiString columnText = c;
        column.Descending = columnText.find(" desc") != AnsiString::npos;
        column.CaseInsensitive = columnText.find(" nocase") != AnsiString::npos;
        column.FieldName = columnText.substr(0, columnText.find(' '));
        index->Columns.push_back(column);
      }
    }
  }

  // The index conditions of a filter as "index:kind:columns" separated by blanks.
  AnsiString Conditions(const AnsiString& filter, bool caseInsensitive = false) {
    expression.ParseFilter(&cursor, filter, false, caseInsensitive);
    array = std::make_unique<TABSScanSearchConditionArray>();
    array->AddExpression(&expression);
    array->BuildIndexConditions(defs, 1);
    AnsiString out;
    for (Integer i = 0; i < array->Count(); ++i) {
      const TABSScanSearchCondition& c = array->Item(i);
      if (!c.IndexDerived) continue;
      if (!out.empty()) out += ' ';
      out += std::to_string(c.IndexID) + ":" + std::to_string(c.Kind) + ":" + std::to_string(c.KeyFieldCount);
    }
    return out;
  }

  TRowCursor cursor;
  TABSIndexDefs defs;
  TABSExpression expression;
  std::unique_ptr<TABSScanSearchConditionArray> array;
};

TEST(ScanConditions, Candidates) {
  const struct {
    const char* Filter;
    const char* Conditions;
  } cases[] = {
      {"A = 1 AND B > 2", "100:1:1 101:3:1"},
      {"A = 1 OR B = 2", ""},
      {"A <> 1", ""},
      {"NOT A = 1", ""},
      {"NAME LIKE 'x%'", ""},
      {"1 < A", "100:3:1"},
      {"A <= 3", "100:4:1"},
      {"A IS NULL", "100:1:1"},
      {"A IS NOT NULL", "100:3:1"},
      {"NAME = 'abc'", ""},
      {"NAME = 'abcde'", ""},
  };
  for (const auto& c : cases) {
    TScanFixture f({{"A"}, {"B"}, {"NAME nocase"}});
    EXPECT_EQ(f.Conditions(c.Filter), c.Conditions) << c.Filter;
  }
  TScanFixture f({{"A"}, {"B"}, {"NAME nocase"}});
  EXPECT_EQ(f.Conditions("NAME = 'abc'", true), "102:1:1");
  EXPECT_EQ(f.Conditions("UPPER(NAME) = 'ABC'"), "102:1:1");
  EXPECT_EQ(f.Conditions("UPPER(NAME) = 'Abc'"), "");
  TScanFixture d({{"A desc"}});
  EXPECT_EQ(d.Conditions("A < 5"), "100:3:1");
  EXPECT_EQ(d.Conditions("A IS NOT NULL"), "100:2:1");
}

// The two bounds of a BETWEEN, each holding its value exactly, name the BETWEEN: scanned
// together they enforce it (ascending or descending); a bound that cannot be made leaves the
// other naming nothing, which then only narrows the rows the BETWEEN is tested on.
TEST(ScanConditions, BoundsOfOneRangeNameTheirTest) {
  const struct {
    const char* Index;
    const char* Filter;
    const char* Conditions;
    bool Named;
  } cases[] = {
      {"A", "A BETWEEN 2 AND 5", "100:5:1 100:4:1", true},
      {"A desc", "A BETWEEN 2 AND 5", "100:4:1 100:5:1", true},
      {"A", "B = 1 AND A BETWEEN 0 AND 3", "100:5:1 100:4:1", true},
      {"A", "A BETWEEN 2 AND 5.5", "100:5:1", false},
      {"A", "A BETWEEN NULL AND 5", "100:4:1", false},
      {"A", "A >= 2 AND A <= 5", "100:5:1 100:4:1", false},
  };
  for (const auto& c : cases) {
    TScanFixture f({{c.Index}});
    EXPECT_EQ(f.Conditions(c.Filter), c.Conditions) << c.Filter;
    for (Integer i = 0; i < f.array->Count(); ++i) {
      const TABSScanSearchCondition& bound = f.array->Item(i);
      if (!bound.IndexDerived) continue;
      EXPECT_EQ(bound.RangeOwner, c.Named ? &f.expression : nullptr) << c.Filter;
      EXPECT_EQ(bound.RangeNode != nullptr, c.Named) << c.Filter;
      if (c.Named) {
        EXPECT_EQ(bound.RangeNode->Operator, op::Between) << c.Filter;
      }
    }
  }
}

TEST(ScanConditions, MultiColumnKeys) {
  const struct {
    const char* Filter;
    const char* Conditions;
  } cases[] = {
      {"A = 1 AND B = 2", "100:1:2"},
      {"B = 2 AND A = 1", "100:1:2"},
      {"A > 1 AND B = 2", "100:3:1"},
      {"A = 1 AND B IS NULL", "100:1:2"},
      {"A = 1 AND B > 2", "100:1:1"},
  };
  for (const auto& c : cases) {
    TScanFixture f({{"A", "B"}});
    EXPECT_EQ(f.Conditions(c.Filter), c.Conditions) << c.Filter;
  }
}

TEST(ScanConditions, KeyBufferHoldsTheKey) {
  TScanFixture f({{"A", "B"}});
  f.Conditions("A = 7 AND B IS NULL");
  const TABSScanSearchCondition& c = f.array->Item(1);
  ASSERT_EQ(c.KeyFieldCount, 2);
  Byte* own = f.cursor.CurrentRecord;
  f.cursor.CurrentRecord = c.KeyBuffer;
  TABSVariant v;
  f.cursor.GetFieldValue(v, 0, true);
  EXPECT_EQ(v.GetAsInteger(), 7);
  f.cursor.GetFieldValue(v, 1, true);
  EXPECT_TRUE(v.IsNull());
  f.cursor.CurrentRecord = own;
}

TEST(ScanConditions, DetachAndReattach) {
  TScanFixture f({{"A"}, {"B"}});
  f.Conditions("A = 1 AND B = 2 AND NAME = 'x'");
  ASSERT_EQ(f.array->Count(), 3);
  f.array->DetachCoveredExpressions(1, -1);
  EXPECT_EQ(f.expression.Root->OperandCount(), 2);
  f.array->ReattachCoveredExpressions(1, -1);
  EXPECT_EQ(f.expression.Root->OperandCount(), 3);
  // A whole root enforced by the scan leaves the filter empty meanwhile.
  TScanFixture g({{"A"}});
  g.Conditions("A = 1");
  g.array->DetachCoveredExpressions(1, -1);
  EXPECT_EQ(g.expression.Root, nullptr);
  g.array->ReattachCoveredExpressions(1, -1);
  EXPECT_NE(g.expression.Root, nullptr);
}

// One comparison can serve two indexes; when both of its conditions are chosen (or one is
// chosen twice) the comparison still goes back exactly once.
TEST(ScanConditions, ASubExpressionCoveredTwiceGoesBackOnce) {
  const struct {
    const char* Filter;
    Integer Index1, Index2;
  } cases[] = {
      {"A = 1", 1, 2},                // the whole root, covered by both
      {"A = 1 AND NAME = 'x'", 1, 2},  // one operand of the root, covered by both
      {"A = 1 AND NAME = 'x'", 1, 1},  // the same condition twice
  };
  for (const auto& c : cases) {
    TScanFixture f({{"A"}, {"A", "B"}});
    f.Conditions(c.Filter);
    ASSERT_EQ(f.array->Count(), 3) << c.Filter;
    TABSExprNode* root = f.expression.Root;
    const Integer operands = root->OperandCount();
    f.array->DetachCoveredExpressions(c.Index1, c.Index2);
    f.array->ReattachCoveredExpressions(c.Index1, c.Index2);
    ASSERT_EQ(f.expression.Root, root) << c.Filter;
    EXPECT_EQ(root->OperandCount(), operands) << c.Filter;
    for (Integer i = 0; i < root->OperandCount(); ++i) EXPECT_NE(root->Operand(i), root) << c.Filter;
  }
}

TEST(ScanConditions, ArrayOperations) {
  TABSScanSearchConditionArray array;
  TABSExpression e;
  array.AddExpression(&e);
  TABSScanSearchCondition fresh;
  EXPECT_EQ(MessageOf([&] { array.Add(fresh); }), "Invalid scan condition - indexID = -1, count = 1 - Native error: 10388");
  // The array keeps a copy with its own key buffer.
  TABSScanSearchCondition c;
  c.IndexID = 7;
  c.IndexDerived = true;
  c.KeySize = 4;
  c.KeyBuffer = static_cast<Byte*>(MemoryManager.AllocMem(4));
  c.KeyBuffer[0] = 42;
  array.Add(c);
  c.KeyBuffer[0] = 1;
  EXPECT_EQ(array.Item(1).KeyBuffer[0], 42);
  EXPECT_EQ(CodeOf([&] { array.Delete(2); }), 10413);
  EXPECT_EQ(CodeOf([&] { array.Delete(-1); }), 10413);
}

// Positions are whole integers: a condition beyond position 255 named to be kept is kept,
// and the last condition is examined too.
TEST(ScanConditions, DeleteIndexConditionsExcept) {
  const auto build = [](TABSScanSearchConditionArray& array, Integer indexConditions, TABSExpression& e) {
    array.AddExpression(&e);
    for (Integer i = 0; i < indexConditions; ++i) {
      TABSScanSearchCondition c;
      c.IndexID = i;
      c.IndexDerived = true;
      array.Add(c);
    }
  };
  TABSExpression e;
  {
    TABSScanSearchConditionArray array;
    build(array, 3, e);
    Integer i1 = 3, i2 = -1;
    array.DeleteIndexConditionsExcept(i1, i2);
    EXPECT_EQ(array.Count(), 2);
    EXPECT_EQ(i1, 1);
    EXPECT_EQ(i2, -1);
    EXPECT_EQ(array.Item(1).IndexID, 2);
  }
  {
    TABSScanSearchConditionArray array;
    build(array, 300, e);
    Integer i1 = 280, i2 = 1;
    array.DeleteIndexConditionsExcept(i1, i2);
    ASSERT_EQ(array.Count(), 3);
    EXPECT_EQ(i2, 1);
    EXPECT_EQ(i1, 2);
    EXPECT_EQ(array.Item(i1).IndexID, 279);
  }
}

}  // namespace
