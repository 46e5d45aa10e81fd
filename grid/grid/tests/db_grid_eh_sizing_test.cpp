// Column widths of the data grid: auto-fit by reference widths with clamped columns and the
// rounding pixel, switching auto-fit off, the user's resize under auto-fit, rescaling with
// the form, the record-number indicator and optimal widths.
#include "grid/grid/db_grid_eh.h"

#include "grid/grid/grid_resources_eh.h"
#include "grid/grid/tests/data_grid_fixture.h"
#include "platform/rtl/numconv.h"

namespace {

class DBGridSizingTest : public DataGridFixture {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    SetUpGrid({{"A", {ftString, 20}}, {"B", {ftString, 20}}, {"C", {ftString, 20}}}, 300, 150);
    data->AppendRecord({Variant("x"), Variant("a much longer text in B"), Variant("z")});
    for (const char* name : {"A", "B", "C"}) {
      TColumnEh* column = grid->GetColumns()->Add();
      column->SetFieldName(name);
      column->SetWidth(100);
    }
    grid->SetDataSource(source.get());
    // No indicator and no column lines: the room to share is the client width itself.
    grid->SetOptions(grid->GetOptions() & ~(dgIndicator | dgColLines));
  }
  std::vector<Integer> Widths() {
    std::vector<Integer> widths;
    for (Integer i = 0; i < grid->GetColumns()->Count(); ++i)
      widths.push_back(grid->GetColumns()->Items(i)->GetWidth());
    return widths;
  }
  void FitTo(Integer clientWidth) {
    grid->SetClientWidth(clientWidth);
    grid->SetAutoFitColWidths(true);
    grid->RequestLayout();
  }

};

TEST_F(DBGridSizingTest, EqualShareWithTheLeftoverPixelOnTheLastColumn) {
  FitTo(100);
  EXPECT_EQ(Widths(), (std::vector<Integer>{33, 33, 34}));
  grid->SetAutoFitColWidths(false);
  EXPECT_EQ(Widths(), (std::vector<Integer>{100, 100, 100})) << "switching off gives the saved widths back";
}

TEST_F(DBGridSizingTest, ClampedColumnIsFixedAndTheOthersShareTheRest) {
  grid->GetColumns()->Items(1)->SetMaxWidth(60);
  grid->GetColumns()->Items(1)->SetWidth(100);
  FitTo(300);
  EXPECT_EQ(Widths(), (std::vector<Integer>{120, 60, 120}));
}

TEST_F(DBGridSizingTest, MinAutoFitWidthWidensBeyondTheClient) {
  grid->SetMinAutoFitWidth(600);
  FitTo(300);
  EXPECT_EQ(Widths(), (std::vector<Integer>{200, 200, 200}));
}

TEST_F(DBGridSizingTest, ReferenceWidthsOfZeroShareEqually) {
  for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(0);
  FitTo(90);
  EXPECT_EQ(Widths(), (std::vector<Integer>{30, 30, 30})) << "no division by a zero sum";
}

TEST_F(DBGridSizingTest, UserResizeUnderAutoFitMovesWidthToTheNeighbour) {
  FitTo(300);
  ASSERT_EQ(Widths(), (std::vector<Integer>{100, 100, 100}));
  grid->SetColWidth(0, 120);
  EXPECT_EQ(grid->GetColumns()->Items(0)->InitWidth, 120);
  EXPECT_EQ(grid->GetColumns()->Items(1)->InitWidth, 80);
  EXPECT_EQ(Widths(), (std::vector<Integer>{120, 80, 100}));
}

TEST_F(DBGridSizingTest, RescaleKeepsTheScaledTotal) {
  for (Integer i = 0; i < 3; ++i) grid->GetColumns()->Items(i)->SetWidth(15);
  grid->ScaleBy(3, 2);
  EXPECT_EQ(Widths(), (std::vector<Integer>{23, 22, 23}));
}

TEST_F(DBGridSizingTest, RecordNumberIndicatorWidth) {
  grid->SetOptionsEh(grid->GetOptionsEh() | dghShowRecNo);
  EXPECT_EQ(grid->GetIndicatorWidth(), 11) << "one record: at least 11";
  for (int i = 0; i < 12345; ++i) data->AppendRecord({Variant("r"), Variant("s"), Variant("t")});
  grid->RequestLayout();
  TFont smaller;
  smaller.Assign(grid->GetFont());
  smaller.SetSize(smaller.GetSize() - 1);
  EXPECT_EQ(grid->GetIndicatorWidth(), std::max<Integer>(2 + FontTextWidth(&smaller, "00000") + 2, 11));
}

TEST_F(DBGridSizingTest, OptimalWidthFollowsTheLongestText) {
  TColumnEh* b = grid->GetColumns()->Items(1);
  b->OptimizeWidth();
  EXPECT_EQ(b->GetWidth(), FontTextWidth(b->GetFont(), data->FieldByName("B")->GetAsString()) + 4);
  grid->SetDataSource(nullptr);
  b->SetWidth(50);
  b->OptimizeWidth();
  EXPECT_EQ(b->GetWidth(), 50) << "an inactive link leaves the widths";
}

TEST_F(DBGridSizingTest, GeneratedColumnsFitToo) {
  grid->GetColumns()->Clear();
  grid->RequestLayout();
  ASSERT_EQ(grid->GetColumns()->Count(), 3);
  ASSERT_FALSE(grid->GetColumns()->IsPersistent());
  FitTo(150);
  Integer total = 0;
  for (Integer w : Widths()) total += w;
  EXPECT_EQ(total, 150) << "the generated columns share the client width";
}

}  // namespace
