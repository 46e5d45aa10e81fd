// Merging the key conditions of a search: bounds on one index fold into the fewest that say
// the same, and bounds that cannot hold together make the search find nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "dbengine/storage/btree_page.h"
#include "dbengine/storage/scan_condition.h"

namespace {

// Keys are two int32 fields; compared field by field over the given count.
struct TKey {
  Integer Fields[2];
};

Integer CompareKeys(Integer, const Byte* a, const Byte* b, Integer count) {
  for (Integer i = 0; i < count; ++i) {
    Integer x, y;
    std::memcpy(&x, a + 4 * i, 4);
    std::memcpy(&y, b + 4 * i, 4);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

struct TBound {
  Byte Kind;
  TKey Key;
  Integer Fields;
};

TABSScanCondition Condition(const TBound& b, Integer index = 7) {
  return TABSScanCondition::ForKey(index, reinterpret_cast<const Byte*>(&b.Key), b.Fields, b.Kind);
}

// The merged bounds of a and b as (kind, first key field, field count), or nothing for a
// contradiction.
std::vector<std::vector<Integer>> Merged(const TBound& a, const TBound& b, bool& contradiction) {
  TABSScanConditionList list;
  list.Items = {Condition(a), Condition(b)};
  contradiction = !list.Merge(CompareKeys, sizeof(TKey));
  std::vector<std::vector<Integer>> out;
  for (const TABSScanCondition& c : list.Items) {
    Integer first;
    std::memcpy(&first, c.Key.KeyRecord, 4);
    out.push_back({c.Key.Kind, first, c.Key.KeyFieldCount});
  }
  return out;
}

TEST(TABSScanConditionList, MergeTableOnOneIndex) {
  struct Case {
    TBound A, B;
    bool Contradiction;
    std::vector<std::vector<Integer>> Kept;  // (kind, key, fields) in order
  };
  const Case cases[] = {
      // Two equalities: the same key once, different keys never.
      {{scEqual, {5, 0}, 1}, {scEqual, {5, 0}, 1}, false, {{scEqual, 5, 1}}},
      {{scEqual, {5, 0}, 1}, {scEqual, {6, 0}, 1}, true, {}},
      {{scEqual, {5, 0}, 1}, {scEqual, {5, 3}, 2}, false, {{scEqual, 5, 2}}},  // the longer key
      // An equality inside / outside a bound.
      {{scEqual, {5, 0}, 1}, {scLess, {7, 0}, 1}, false, {{scEqual, 5, 1}}},
      {{scEqual, {5, 0}, 1}, {scLess, {5, 0}, 1}, true, {}},
      {{scGreater, {3, 0}, 1}, {scEqual, {5, 0}, 1}, false, {{scEqual, 5, 1}}},
      {{scGreater, {5, 0}, 1}, {scEqual, {5, 0}, 1}, true, {}},
      // [5, 5] is one equality; (5, 5] and [5, 5) are empty.
      {{scGreaterOrEqual, {5, 0}, 1}, {scLessOrEqual, {5, 0}, 1}, false, {{scEqual, 5, 1}}},
      {{scLessOrEqual, {5, 0}, 1}, {scGreaterOrEqual, {5, 0}, 1}, false, {{scEqual, 5, 1}}},
      {{scGreater, {5, 0}, 1}, {scLessOrEqual, {5, 0}, 1}, true, {}},
      {{scGreaterOrEqual, {5, 0}, 1}, {scLess, {5, 0}, 1}, true, {}},
      // Bounds on one side: the tighter stays.
      {{scLess, {5, 0}, 1}, {scLess, {3, 0}, 1}, false, {{scLess, 3, 1}}},
      {{scLess, {5, 0}, 1}, {scLessOrEqual, {5, 0}, 1}, false, {{scLess, 5, 1}}},
      {{scGreaterOrEqual, {2, 0}, 1}, {scGreater, {2, 0}, 1}, false, {{scGreater, 2, 1}}},
      {{scGreaterOrEqual, {2, 0}, 1}, {scGreaterOrEqual, {4, 0}, 1}, false, {{scGreaterOrEqual, 4, 1}}},
      // A real range keeps both bounds.
      {{scGreater, {2, 0}, 1}, {scLess, {9, 0}, 1}, false, {{scGreater, 2, 1}, {scLess, 9, 1}}},
      // Longer keys: (x, y) < (5, 3) and x >= 5 hold for (5, 0); x < 5 and (x, y) >= (5, 3) never.
      {{scLess, {5, 3}, 2}, {scGreaterOrEqual, {5, 0}, 1}, false, {{scLess, 5, 2}, {scGreaterOrEqual, 5, 1}}},
      {{scLess, {5, 0}, 1}, {scGreaterOrEqual, {5, 3}, 2}, true, {}},
      // x = 5 says nothing against (x, y) < (5, 3): not merged.
      {{scEqual, {5, 0}, 1}, {scLess, {5, 3}, 2}, false, {{scEqual, 5, 1}, {scLess, 5, 2}}},
  };
  for (const Case& c : cases) {
    bool contradiction;
    const auto kept = Merged(c.A, c.B, contradiction);
    EXPECT_EQ(contradiction, c.Contradiction) << int(c.A.Kind) << " " << int(c.B.Kind);
    if (!c.Contradiction) {
      EXPECT_EQ(kept, c.Kept) << int(c.A.Kind) << " " << int(c.B.Kind);
    }
  }
}

TEST(TABSScanConditionList, KeysGroupByIndexThenExpressionsAndContradictionKeepsTheList) {
  // The conditions point at these keys.
  const TBound above3{scGreater, {{3, 0}}, 1}, is5{scEqual, {{5, 0}}, 1}, below8{scLess, {{8, 0}}, 1},
      atLeast5{scGreaterOrEqual, {{5, 0}}, 1}, atMost5{scLessOrEqual, {{5, 0}}, 1}, above8{scGreater, {{8, 0}}, 1},
      below3{scLess, {{3, 0}}, 1};
  TABSScanConditionList list;
  auto* expression = reinterpret_cast<TABSExpression*>(&list);  // only compared, never used
  list.Items = {TABSScanCondition::ForExpression(expression), Condition(above3, 1), Condition(is5, 2),
                Condition(below8, 1), Condition(is5, 2)};
  ASSERT_TRUE(list.Merge(CompareKeys, sizeof(TKey)));
  ASSERT_EQ(list.Items.size(), 4u);
  EXPECT_EQ(list.Items[0].IndexID, 1);
  EXPECT_EQ(list.Items[1].IndexID, 1);
  EXPECT_EQ(list.Items[2].IndexID, 2);  // the repeated equality once
  EXPECT_EQ(list.Items[3].Expression, expression);
  // The merged conditions own their keys: the caller's buffers may go.
  EXPECT_NE(list.Items[2].Key.KeyRecord, reinterpret_cast<const Byte*>(&is5.Key));

  // A derived bound that absorbs one of the cursor's own is no longer only its expression's.
  TABSScanConditionList derived;
  TABSScanCondition fromFilter = Condition(atLeast5);
  fromFilter.IndexDerived = true;
  derived.Items = {fromFilter, Condition(atMost5)};
  ASSERT_TRUE(derived.Merge(CompareKeys, sizeof(TKey)));
  ASSERT_EQ(derived.Items.size(), 1u);
  EXPECT_EQ(derived.Items[0].Key.Kind, scEqual);
  EXPECT_FALSE(derived.Items[0].IndexDerived);

  TABSScanConditionList empty;
  empty.Items = {Condition(above8), Condition(below3)};
  EXPECT_FALSE(empty.Merge(CompareKeys, sizeof(TKey)));
  EXPECT_EQ(empty.Items.size(), 2u);
}

}  // namespace
