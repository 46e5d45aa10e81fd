// Variant equality with arrays, fields by name lists, the special row's cells and change
// signalling.
#include "grid/editors/field_values.h"
#include "grid/editors/extra_list_row.h"

#include <gtest/gtest.h>

#include "platform/data/field.h"
#include "platform/data/testing/memory_data_set.h"
#include "platform/rtl/exceptions.h"
#include "platform/ui/controls/edits.h"
#include "platform/ui/controls/static_controls.h"

namespace {

TEST(VariantsEqual, ArraysBoundsEmptyAndNull) {
  Variant shifted = VarArrayCreate(1, 2, varVariant);
  shifted.PutElement(1, Variant(1));
  shifted.PutElement(2, Variant(2));
  struct Case {
    Variant a, b;
    bool equal;
  };
  const Case cases[] = {
      {Variant(), Null(), false},
      {Null(), Null(), true},
      {Variant(), Variant(), true},
      {Variant(1), Variant(1.0), true},
      {Variant("a"), Variant("b"), false},
      {VarArrayOf({Variant(1), Variant(2)}), VarArrayOf({Variant(1), Variant(2)}), true},
      {VarArrayOf({Variant(1), Variant(2)}), VarArrayOf({Variant(1), Variant(3)}), false},
      {VarArrayOf({Variant(1), Variant(2)}), shifted, false},
      {VarArrayOf({Variant(1)}), Variant(1), false},
      {Variant("x"), Variant(1), false},  // a failed conversion counts as unequal
  };
  for (const Case& c : cases) EXPECT_EQ(VariantsEqual(c.a, c.b), c.equal) << &c - cases;
}

class FieldsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data.FieldDefs()->Add("A", ftInteger);
    data.FieldDefs()->Add("B", ftString, 10);
    data.Open();
    data.AppendRecord({Variant(1), Variant("x")});
  }
  TMemoryDataSet data{nullptr};
};

TEST_F(FieldsTest, FieldsByNamesInOrderAndTheFirstMissingNameRaises) {
  const TFieldsArrEh fields = GetFieldsArrayByNames(&data, nullptr, "B; A");
  ASSERT_EQ(fields.size(), 2u);
  EXPECT_EQ(fields[0]->GetFieldName(), "B");
  EXPECT_EQ(fields[1]->GetFieldName(), "A");
  TFieldsArrEh partial;
  try {
    FindFieldsByNames(&partial, &data, nullptr, "A;C;D");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message, "Field 'C' not found");
  }
  EXPECT_EQ(partial.size(), 1u);
}

// A list with an empty name between separators names the same fields for an editor as for
// the data set's own look-up: the empty name is no field to look for.
TEST_F(FieldsTest, EmptyNamesInAListAreSkippedAsTheDataSetSkipsThem) {
  for (const char* list : {"A;;B", "A; ;B", ";A;B"}) {
    SCOPED_TRACE(list);
    std::vector<AnsiString> names;
    for (TField* f : GetFieldsArrayByNames(&data, nullptr, list)) names.push_back(f->GetFieldName());
    EXPECT_EQ(names, (std::vector<AnsiString>{"A", "B"}));
    EXPECT_EQ(data.GetFieldList(list).size(), names.size());
  }
}

TEST_F(FieldsTest, NullClearsEveryNamedFieldAndValuesGoThroughTheDataSet) {
  data.Edit();
  AssignDataSetFieldValues(&data, "A;B", Null());
  EXPECT_TRUE(data.FieldByName("A")->IsNull());
  EXPECT_TRUE(data.FieldByName("B")->IsNull());
  AssignDataSetFieldValues(&data, "A;B", VarArrayOf({Variant(7), Variant("y")}));
  EXPECT_EQ(data.FieldByName("A")->GetAsInteger(), 7);
  EXPECT_EQ(data.FieldByName("B")->GetAsString(), "y");
}

TEST(SpecRow, CellsTextSplitsOnSemicolonsAndQuotes) {
  struct Case {
    const char* text;
    std::vector<AnsiString> cells;
  };
  const Case cases[] = {
      {"a;b", {"a", "b"}},
      {"a; b", {"a", " b"}},
      {"\"x;y\";z", {"x;y", "z"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"", {}},
      {"  a;\tb", {"a", "b"}},
      {"a;", {"a"}},
  };
  for (const Case& c : cases) {
    TSpecRowEh row(nullptr);
    row.SetCellsText(c.text);
    std::vector<AnsiString> cells;
    for (Integer i = 0; i < row.CellCount(); ++i) cells.push_back(row.CellAt(i));
    EXPECT_EQ(cells, c.cells) << c.text;
  }
  TSpecRowEh row(nullptr);
  row.SetCellsText("a;b");
  EXPECT_EQ(row.CellAt(5), "");
}

TEST(SpecRow, ChangesSignalOnceOutsideLocksAndOnlyForRealChanges) {
  TSpecRowEh row(nullptr);
  Integer changes = 0;
  row.OnChanged = [&](TObject*) { ++changes; };
  row.SetValue(Null());  // unchanged
  EXPECT_EQ(changes, 0);
  row.SetValue(Variant(1));
  EXPECT_EQ(changes, 1);
  row.LockChanges();
  row.SetVisible(true);
  row.SetCellsText("x");
  row.GetFont()->SetSize(12);
  EXPECT_EQ(changes, 1);
  row.UnlockChanges();
  EXPECT_EQ(changes, 2);
  EXPECT_TRUE(row.FontAssigned());
  EXPECT_EQ(row.GetShortCut(), 32814);

  TSpecRowEh copy(nullptr);
  copy.Assign(&row);
  EXPECT_EQ(copy.GetCellsText(), "x");
  EXPECT_TRUE(copy.GetVisible());
  EXPECT_TRUE(copy.ColorAssigned());
  EXPECT_EQ(copy.GetFont()->GetSize(), 12);
}

// Assigning a colour, even one equal to the row's unassigned own colour, replaces the
// owner's colour on screen: the owner hears of it.
TEST(SpecRow, TheFirstColourAssignedIsAChange) {
  TSpecRowEh row(nullptr);
  const TColor own = row.GetColor();
  Integer changes = 0;
  row.OnChanged = [&](TObject*) { ++changes; };
  row.SetColor(own);
  EXPECT_TRUE(row.ColorAssigned());
  EXPECT_EQ(changes, 1);
  row.SetColor(own);
  EXPECT_EQ(changes, 1);
  row.SetColor(clRed);
  EXPECT_EQ(changes, 2);
}

// The row follows the colour only of an owner that paints itself (a custom control); any
// other owner leaves it its own colour. The font follows every control owner.
TEST(SpecRow, TheColourFollowsOnlyACustomControlOwner) {
  TPanel panel(nullptr);
  TEdit edit(nullptr);
  panel.SetColor(clRed);
  edit.SetColor(clYellow);
  edit.GetFont()->SetSize(15);
  TSpecRowEh ofPanel(&panel), ofEdit(&edit), ofNone(nullptr);
  EXPECT_EQ(ofPanel.GetColor(), clRed);
  EXPECT_EQ(ofEdit.GetColor(), ofNone.GetColor());
  EXPECT_EQ(ofEdit.GetFont()->GetSize(), 15);
}

}  // namespace
