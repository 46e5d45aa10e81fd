// Reading a column of an operator's current row with the checks of every column the value
// comes through: hidden columns given only to readers that allow them, and the errors for
// a column outside the operator or without an origin.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/tests/row_columns.h"
#include "dbengine/sql/tests/row_cursor.h"

namespace {

// An operator whose columns read the fields of a one-row cursor (qualified T), or every
// column of an input operator.
class TColumnsAO : public TABSAO {
 public:
  explicit TColumnsAO(TRowCursor& row) {
    AddRowColumns(Columns, row);
  }
  explicit TColumnsAO(std::unique_ptr<TABSAO> input) : TABSAO(std::move(input), nullptr) {
    for (Integer i = 0; i < LeftInput->ColumnCount(); ++i) AddInputColumn(i, false);
    Columns.back().DisplayName = "ALIAS";
  }
  TColumnsAO& Input() { return static_cast<TColumnsAO&>(*LeftInput); }
  void Hide(Integer i) { Columns[static_cast<std::size_t>(i)].Hidden = true; }
  void SetExtra(Integer i, Integer extra) { Columns[static_cast<std::size_t>(i)].ColumnExtra = extra; }
  void AddColumnWithoutOrigin() {
    TABSFieldLink& c = Columns.emplace_back();
    c.TableName = "T";
    c.FieldName = c.Name = "LOST";
  }
  void SetLeftRowNull(bool missing) { LeftRowNull = missing; }
  // Shows the first two columns under the display names A0 and A1.
  void ProjectFirstTwo() {
    ProjectedColumns = {0, 1};
    Columns[0].DisplayName = "A0";
    Columns[1].DisplayName = "A1";
    ProjectionApplied = true;
  }
  bool IsMaterialized() const { return Materialized; }
};

// The value read, or "error N: message".
std::string Read(TABSAO& op, Integer i, bool allowHidden) {
  TABSVariant value(btString);
  value.SetAsString("stale");
  try {
    op.GetFieldValue(value, i, allowHidden);
    return value.IsNull() ? "null" : std::string(value.GetAsString());
  } catch (const EABSException& e) {
    // A refused read leaves no value behind.
    return (value.IsNull() ? "" : "value kept, ") + std::to_string(e.NativeError) + ": " + std::string(e.Message);
  }
}

TEST(OperatorColumnValue, HiddenColumnsAreReadOnlyWhereAllowed) {
  TRowCursor row({{"I", atInteger, 0}, {"S", atString, 20}});
  row.SetInt(0, 5);
  row.SetText(1, "abc");
  const std::string hiddenS = "10310: Cannot access hidden field: table name = T, field name = S, display name = , "
                              "FieldNo = 1 - Native error: 10310";
  const std::string hiddenAlias = "10310: Cannot access hidden field: table name = T, field name = S, display name "
                                  "= ALIAS, FieldNo = 1 - Native error: 10310";
  struct Case {
    const char* Name;
    bool HideFirst;  // the input's column S, before the column above it is made
    bool HideBelow, HideAbove, MissingSide;  // the input's column S, the upper one, no input row
    bool AllowHidden;
    std::string Result;
  };
  const Case cases[] = {
      {"visible", false, false, false, false, false, "abc"},
      {"hidden below, allowed", false, true, false, false, true, "abc"},
      {"hidden below, refused", false, true, false, false, false, hiddenS},
      {"hidden above, allowed", false, false, true, false, true, "abc"},
      {"hidden above, refused", false, false, true, false, false, hiddenAlias},
      // A column made over a hidden one is hidden too.
      {"made over a hidden column", true, false, false, false, false, hiddenAlias},
      // A side of the row that is missing reads null without its columns being asked.
      {"hidden below a missing side", false, true, false, true, false, "null"},
  };
  for (const Case& c : cases) {
    auto below = std::make_unique<TColumnsAO>(row);
    if (c.HideFirst) below->Hide(1);
    TColumnsAO above(std::move(below));
    if (c.HideBelow) above.Input().Hide(1);
    if (c.HideAbove) above.Hide(1);
    above.SetLeftRowNull(c.MissingSide);
    EXPECT_EQ(Read(above, 1, c.AllowHidden), c.Result) << c.Name;
    EXPECT_EQ(Read(above, 0, false), c.MissingSide ? "null" : "5") << c.Name;
  }
}

TEST(OperatorColumnValue, ColumnsOutsideOrWithoutOriginAreRefused) {
  TRowCursor row({{"I", atInteger, 0}});
  TColumnsAO above(std::make_unique<TColumnsAO>(row));
  above.AddColumnWithoutOrigin();
  for (bool allowHidden : {false, true}) {
    EXPECT_EQ(Read(above, 2, allowHidden),
              "10307: Invalid field number - FieldNo = 2, FieldCount = 2 - Native error: 10307");
    EXPECT_EQ(Read(above, -1, allowHidden),
              "10307: Invalid field number - FieldNo = -1, FieldCount = 2 - Native error: 10307");
    EXPECT_EQ(Read(above, 1, allowHidden),
              "10309: Invalid field link: table name = T, FieldNo = 1 - Native error: 10309");
  }
}

// A column's type, size and further attribute, each refused with its own code outside the
// columns.
TEST(OperatorColumnValue, ColumnAttributesAreReadOrRefusedOutsideTheColumns) {
  TRowCursor row({{"I", atInteger, 0}, {"S", atString, 20}});
  TColumnsAO op(row);
  op.SetExtra(1, 7);
  auto attribute = [&](const char* which, Integer i) -> std::string {
    try {
      if (which[0] == 'T') return std::to_string(op.ColumnDataType(i));
      if (which[0] == 'S') return std::to_string(op.ColumnSize(i));
      return std::to_string(op.ColumnExtra(i));
    } catch (const EABSException& e) {
      return std::to_string(e.NativeError) + ": " + std::string(e.Message);
    }
  };
  struct Case {
    const char* Which;
    Integer Index;
    std::string Result;
  };
  const Case cases[] = {
      {"Type", 1, std::to_string(atString)},
      {"Size", 1, "20"},
      {"Extra", 1, "7"},
      {"Extra", 0, "0"},
      {"Type", 2, "10376: Invalid field number - FieldNo = 2, FieldCount = 2 - Native error: 10376"},
      {"Size", -1, "10377: Invalid field number - FieldNo = -1, FieldCount = 2 - Native error: 10377"},
      {"Extra", 2, "10378: Invalid field number - FieldNo = 2, FieldCount = 2 - Native error: 10378"},
      {"Extra", -1, "10378: Invalid field number - FieldNo = -1, FieldCount = 2 - Native error: 10378"},
  };
  for (const Case& c : cases) EXPECT_EQ(attribute(c.Which, c.Index), c.Result) << c.Which << " " << c.Index;
}

// A hidden column takes part in an operator's work but is never shown: a result that
// projects one is refused, and the operator stays unmaterialised.
TEST(OperatorColumnValue, AResultThatProjectsAHiddenColumnIsRefused) {
  TRowCursor row({{"I", atInteger, 0}, {"S", atString, 20}});
  TTempResults results;
  TABSAOContext& context = results.context;
  for (bool hide : {false, true}) {
    TColumnsAO above(std::make_unique<TColumnsAO>(row));
    above.ProjectFirstTwo();
    if (hide) above.Hide(1);
    std::string result = "ok";
    try {
      above.Open(context, nullptr, nullptr);
    } catch (const EABSException& e) {
      result = std::to_string(e.NativeError) + ": " + std::string(e.Message);
    }
    EXPECT_EQ(result, hide ? "10312: Cannot access hidden field: table name = T, field name = S, display name = A1, "
                             "FieldNo = 1 - Native error: 10312"
                           : "ok");
    EXPECT_EQ(above.IsMaterialized(), !hide);
  }
}

}  // namespace
