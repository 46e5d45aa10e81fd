#include "dbengine/foundation/key_path.h"

#include <gtest/gtest.h>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/tests/foundation_test_support.h"

namespace {

// A path pushed level by level from the root.
struct Path : TABSKeyPath {
  Path(std::initializer_list<TABSKeyPathEntry> levels) {
    for (const auto& e : levels) Push(e.PageNo, e.Position, e.EntryCount);
  }
};

TEST(TABSKeyPath, NumbersFollowTheIndexOrderAndConvertBack) {
  const Path p({{10, 1, 3}, {11, 4, 8}});
  EXPECT_EQ(p.ToNumber(9), 25);  // (1 + 1) * 10 + (4 + 1)
  TABSKeyPath q;
  q.FromNumber(25, 9);
  ASSERT_EQ(q.Count, 2);
  EXPECT_EQ(q.Entries[0].Position, 1);
  EXPECT_EQ(q.Entries[1].Position, 4);
  EXPECT_EQ(q.Entries[0].PageNo, -1);
  EXPECT_EQ(q.Entries[1].EntryCount, 0);
  // Later entries of one tree get larger numbers.
  EXPECT_LT(Path({{1, 0, 5}, {2, 8, 9}}).ToNumber(9), Path({{1, 1, 5}, {3, 0, 9}}).ToNumber(9));
}

TEST(TABSKeyPath, RelativePositionWeighsEachLevelByThePagesBelow) {
  EXPECT_DOUBLE_EQ(Path({{10, 1, 3}, {11, 4, 8}}).GetRelativePosition(), 0.5);
  EXPECT_DOUBLE_EQ(Path({{10, 0, 3}, {11, 0, 8}}).GetRelativePosition(), 0.0);
  EXPECT_DOUBLE_EQ(TABSKeyPath().GetRelativePosition(), 0.0);
}

TEST(TABSKeyPath, CompareOrdersPositionsOfOneTreeOnly) {
  const Path a({{1, 0, 5}, {2, 3, 9}});
  const Path b({{1, 0, 5}, {2, 4, 9}});
  EXPECT_EQ(a.Compare(b), -1);
  EXPECT_EQ(b.Compare(a), 1);
  EXPECT_EQ(a.Compare(a), 0);
  EXPECT_EQ(CodeOf([&] { a.Compare(Path({{1, 0, 5}})); }), 20051);
  EXPECT_EQ(CodeOf([&] { a.Compare(Path({{1, 0, 5}, {7, 3, 9}})); }), 20052);
}

// A path holds 32 levels: nothing writes or reads past them.
TEST(TABSKeyPath, RefusesToLeaveItsThirtyTwoLevels) {
  TABSKeyPath p;
  for (Integer i = 0; i < TABSKeyPath::MaxLevels; ++i) p.Push(i, 0, 1);
  EXPECT_EQ(CodeOf([&] { p.Push(99, 0, 1); }), 20051);
  EXPECT_EQ(p.Count, 32);
  p.Reset();
  EXPECT_EQ(CodeOf([&] { p.Pop(); }), 20051);
  p.Level = 40;
  EXPECT_EQ(CodeOf([&] { p.PageAtLevel(); }), 20051);
  EXPECT_EQ(CodeOf([&] { p.FromNumber(Int64{1} << 40, 1); }), 20051);  // 41 binary digits
  TABSKeyPath deep;
  for (Integer i = 0; i < 20; ++i) deep.Push(i, 1000, 2000);
  EXPECT_EQ(CodeOf([&] { deep.ToNumber(5000); }), 20051);  // beyond the int64 range
}

TEST(TABSKeyPath, AssignCopiesLevelsInUse) {
  Path a({{5, 2, 7}, {6, 3, 9}});
  a.DecLevel();
  TABSKeyPath b;
  b.Assign(a);
  EXPECT_EQ(b.Count, 2);
  EXPECT_EQ(b.Level, 1);
  EXPECT_EQ(b.PageAtLevel(), 6);
  EXPECT_EQ(b.Compare(a), 0);
}

}  // namespace
