// Physical record numbers of the in-memory record manager: the ordinal of a live slot among
// the live slots and back, counted a bitmap byte at a time once records were deleted.
#include "dbengine/storage/memory_record_manager.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

// The slots grow by the growth step, whatever the capacity already is.
TEST(MemoryRecordNumbers, TheCapacityGrowsByTheGrowthStep) {
  TABSMemoryRecordManager records(4, 10);
  for (Integer i = 0; i < 95; ++i) {
    TABSRecordID id;
    ASSERT_TRUE(records.InsertRecord(0, reinterpret_cast<const Byte*>(&i), id));
    EXPECT_EQ(records.GetCapacity(), (i / 10 + 1) * 10) << i;
  }
}

TEST(MemoryRecordNumbers, OrdinalsAndSlotsAgreeAfterDeletesOfWholeBytesAndSingleSlots) {
  TABSMemoryRecordManager records(4, 10);
  const Integer kSlots = 203;  // not a whole number of bitmap bytes
  for (Integer i = 0; i < kSlots; ++i) {
    TABSRecordID id;
    ASSERT_TRUE(records.InsertRecord(0, reinterpret_cast<const Byte*>(&i), id));
  }
  std::vector<bool> live(kSlots, true);
  auto remove = [&](Integer slot) {
    TABSRecordID id;
    id.PageNo = slot;
    id.RecordNo = 0;
    ASSERT_TRUE(records.DeleteRecord(0, id));
    live[static_cast<std::size_t>(slot)] = false;
  };
  // The first two bytes whole, one slot in the middle of a byte, the first and last slot of
  // a later byte, then a random tenth of the rest.
  for (Integer s = 0; s < 16; ++s) remove(s);
  remove(19);
  remove(40);
  remove(47);
  std::mt19937 random(7);
  for (Integer s = 48; s < kSlots; ++s)
    if (random() % 10 == 0) remove(s);
  remove(kSlots - 1);
  std::vector<Integer> ordinal;  // live slots in order
  for (Integer s = 0; s < kSlots; ++s)
    if (live[static_cast<std::size_t>(s)]) ordinal.push_back(s);
  ASSERT_EQ(records.RecordCount, static_cast<Int64>(ordinal.size()));
  for (std::size_t n = 1; n <= ordinal.size(); ++n) {
    EXPECT_EQ(records.SlotOfPhysicalRecNo(static_cast<Int64>(n)), ordinal[n - 1]) << n;
    EXPECT_EQ(records.GetPhysicalRecNo(ordinal[n - 1]), static_cast<Int64>(n)) << ordinal[n - 1];
  }
  EXPECT_EQ(records.SlotOfPhysicalRecNo(0), -1);
  EXPECT_EQ(records.SlotOfPhysicalRecNo(records.RecordCount + 1), -1);
  // A deleted slot counts the live ones up to it.
  EXPECT_EQ(records.GetPhysicalRecNo(19), 3);
  EXPECT_EQ(records.GetPhysicalRecNo(15), 0);
}

}  // namespace
