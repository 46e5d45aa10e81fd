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

// A step that runs off either end leaves the request's record id on the slot where the walk
// stopped: one past the highest live slot, or one below the lowest; a request refused before
// any step keeps its id.
TEST(MemoryRecordNavigation, TheRecordIdFollowsTheStepsPastEitherEnd) {
  TABSMemoryRecordManager records(4, 10);
  for (Integer i = 0; i < 8; ++i) {
    TABSRecordID id;
    ASSERT_TRUE(records.InsertRecord(0, reinterpret_cast<const Byte*>(&i), id));
  }
  for (Integer slot : {0, 1, 5, 7, 6}) {  // live: 2, 3, 4; capacity 10
    TABSRecordID id;
    id.PageNo = slot;
    ASSERT_TRUE(records.DeleteRecord(0, id));
  }
  struct TCase {
    Byte mode;
    Integer from;
    Byte result;
    Integer reached;
  };
  const TCase cases[] = {
      {nmNext, 4, nrEof, 5},   // past the highest live slot
      {nmNext, 3, nrRead, 4},
      {nmNext, 6, nrEof, 7},   // from above the highest: one step
      {nmNext, 9, nrEof, 9},   // at the last slot of the capacity: no step
      {nmNext, 0, nrRead, 2},  // from below the lowest
      {nmPrior, 2, nrBof, 1},  // below the lowest live slot
      {nmPrior, 3, nrRead, 2},
      {nmPrior, 8, nrRead, 4},  // from above the highest
      {nmPrior, 0, nrBof, 0},   // slot 0: no step
      {nmCurrent, 5, nrNotFound, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " from " + std::to_string(c.from));
    Integer value = -1;
    TABSNavigationRequest request;
    request.Mode = c.mode;
    request.RecordID.PageNo = c.from;
    request.RecordBuffer = reinterpret_cast<Byte*>(&value);
    records.GetRecord(0, request);
    EXPECT_EQ(request.Result, c.result);
    EXPECT_EQ(request.RecordID.PageNo, c.reached);
    EXPECT_EQ(request.RecordID.RecordNo, 0);
    if (c.result == nrRead) {
      EXPECT_EQ(value, c.reached);
    }
  }
}
