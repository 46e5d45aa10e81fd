// The list of columns a name finds: held in place up to a few, then in a block of its own,
// read the same either way.
#include <gtest/gtest.h>

#include <vector>

#include "dbengine/sql/relational_operator.h"

namespace {

TABSColumnList ListOf(const std::vector<Integer>& columns) {
  TABSColumnList list;
  for (Integer c : columns) list.push_back(c);
  return list;
}

TEST(ColumnList, ReadsBackWhatWasAddedAcrossTheInPlaceRoom) {
  const std::vector<std::vector<Integer>> cases = {
      {}, {7}, {3, 1, 2, 0}, {0, 1, 2, 3, 4}, {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 11, 12},
  };
  for (const std::vector<Integer>& columns : cases) {
    const TABSColumnList list = ListOf(columns);
    EXPECT_EQ(list.empty(), columns.empty());
    ASSERT_EQ(list.size(), columns.size());
    EXPECT_EQ(std::vector<Integer>(list.begin(), list.end()), columns);
    for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(list[i], columns[i]);
    // A copy reads the same, and stays apart from the original.
    TABSColumnList copy = list;
    EXPECT_EQ(copy, list);
    copy.push_back(99);
    EXPECT_EQ(list.size(), columns.size());
    EXPECT_EQ(copy[columns.size()], 99);
  }
}

TEST(ColumnList, EqualOnlyWithTheSameColumnsInOrder) {
  EXPECT_EQ(ListOf({1, 2, 3, 4, 5}), ListOf({1, 2, 3, 4, 5}));
  EXPECT_FALSE(ListOf({1, 2}) == ListOf({2, 1}));
  EXPECT_FALSE(ListOf({1, 2, 3, 4}) == ListOf({1, 2, 3, 4, 5}));
  EXPECT_FALSE(ListOf({}) == ListOf({0}));
}

}  // namespace
