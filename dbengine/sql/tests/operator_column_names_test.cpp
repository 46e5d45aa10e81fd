// An operator's columns by name and by place: the field name a column stands for (through
// the inputs down to the table), the column a name finds among names and display names,
// and the columns of the select list by their place in it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/tests/row_cursor.h"

namespace {

// Columns reading the fields of a one-row cursor, or every column of an input under the
// names given; the select list shows the columns listed, under their display names.
class TNamedAO : public TABSAO {
 public:
  explicit TNamedAO(TRowCursor& row) {
    for (Integer i = 0; i < row.TableFieldDefs.Count(); ++i) {
      TABSFieldLink& c = Columns.emplace_back();
      c.FieldName = c.Name = row.TableFieldDefs.GetFieldDef(i)->Name;
      c.SourceDataSet = &row;
      c.SourceIndex = row.TableFieldDefs.GetFieldDef(i)->FieldNo;
    }
  }
  TNamedAO(std::unique_ptr<TABSAO> input, std::initializer_list<const char*> names) : TABSAO(std::move(input), nullptr) {
    Integer i = 0;
    for (const char* name : names) {
      AddInputColumn(i++, false);
      Columns.back().FieldName = Columns.back().Name = name;
    }
  }
  void Hide(Integer i) { Columns[static_cast<std::size_t>(i)].Hidden = true; }
  void MakeNamesUnique() { MakeUniqueColumnNames(); }
  std::string Names() const {
    std::string out;
    for (const TABSFieldLink& c : Columns) out += (out.empty() ? "" : " ") + std::string(c.Name);
    return out;
  }
  void AddComputed(const char* name) {
    TABSFieldLink& c = Columns.emplace_back();
    c.FieldName = c.Name = name;
    c.Computed = true;
  }
  void Show(std::initializer_list<std::pair<Integer, const char*>> shown) {
    for (auto [column, display] : shown) {
      ProjectedColumns.push_back(column);
      Columns[static_cast<std::size_t>(column)].DisplayName = display;
    }
    ProjectionApplied = true;
  }
};

template <class F>
std::string Answer(F&& f) {
  try {
    return f();
  } catch (const EABSException& e) {
    return std::to_string(e.NativeError) + ": " + std::string(e.Message);
  }
}

TEST(OperatorColumnNames, AColumnNamesTheFieldItStandsFor) {
  TRowCursor row({{"ID", atInteger, 0}, {"TEXT", atString, 20}});
  TNamedAO top(std::make_unique<TNamedAO>(std::make_unique<TNamedAO>(row), std::initializer_list<const char*>{"MID_ID", "MID_TEXT"}),
               {"TOP_ID", "TOP_TEXT"});
  top.AddComputed("SUM_1");
  struct Case {
    Integer Index;
    bool OwnName;
    std::string Name;
  };
  const Case cases[] = {
      {0, false, "ID"},       {1, false, "TEXT"},  {0, true, "TOP_ID"}, {1, true, "TOP_TEXT"},
      {2, false, "SUM_1"},    {2, true, "SUM_1"},
      {3, false, "10306: Invalid field number - FieldNo = 3, FieldCount = 3 - Native error: 10306"},
      {-1, true, "10306: Invalid field number - FieldNo = -1, FieldCount = 3 - Native error: 10306"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Answer([&] { return std::string(top.ColumnName(c.Index, c.OwnName)); }), c.Name) << c.Index << c.OwnName;
}

TEST(OperatorColumnNames, NamesAndPlacesOfTheSelectList) {
  TRowCursor row({{"A", atInteger, 0}, {"B", atInteger, 0}, {"C", atInteger, 0}});
  TNamedAO op(row);
  auto find = [&](const char* name) {
    Integer index = -7;
    const bool found = op.FindColumnByName(name, index);
    return std::to_string(found) + "@" + std::to_string(index);
  };
  EXPECT_EQ(op.ProjectedColumnIndex(2), 2);  // no select list: the place is the column
  EXPECT_EQ(Answer([&] { return std::string(op.ProjectedColumnDisplayName(0)); }),
            "20243: Invalid field number in ORDER BY clause: 1 - Native error: 20243");
  op.Show({{2, "SHOWN_C"}, {0, "B"}});
  struct Case {
    const char* Name;
    std::string Found;
  };
  // A name is a column's own name or its display name, in either case; the first column
  // that has it wins.
  const Case cases[] = {{"A", "1@0"}, {"b", "1@0"}, {"shown_c", "1@2"}, {"C", "1@2"}, {"D", "0@-7"}};
  for (const Case& c : cases) EXPECT_EQ(find(c.Name), c.Found) << c.Name;
  EXPECT_EQ(op.ProjectedColumnIndex(0), 2);
  EXPECT_EQ(op.ProjectedColumnIndex(1), 0);
  EXPECT_EQ(std::string(op.ProjectedColumnDisplayName(0)), "SHOWN_C");
  EXPECT_EQ(std::string(op.ProjectedColumnDisplayName(1)), "B");
  for (Integer position : {2, -1})
    EXPECT_EQ(Answer([&] { return std::string(op.ProjectedColumnDisplayName(position)); }),
              "20243: Invalid field number in ORDER BY clause: " + std::to_string(position + 1) +
                  " - Native error: 20243");
}

// Hidden columns take their names first, against the columns before them; the visible
// columns after them are then named as usual.
TEST(OperatorColumnNames, HiddenColumnsAreNamedFirst) {
  TRowCursor row({{"X", atInteger, 0}, {"X1", atInteger, 0}, {"X2", atInteger, 0}, {"X3", atInteger, 0}});
  struct Case {
    Integer Hidden;
    std::string Names;
  };
  const Case cases[] = {
      {-1, "X X_1 X_12 X_123"}, {0, "X X_1 X_12 X_123"}, {1, "X X_1 X_12 X_123"},
      {2, "X X_1 X_1_1 X_12"},  {3, "X X_1 X_12 X_1_1"},
  };
  for (const Case& c : cases) {
    TNamedAO op(std::make_unique<TNamedAO>(row), {"X", "X", "X", "X"});
    if (c.Hidden >= 0) op.Hide(c.Hidden);
    op.MakeNamesUnique();
    EXPECT_EQ(op.Names(), c.Names) << "hidden " << c.Hidden;
  }
}

}  // namespace
