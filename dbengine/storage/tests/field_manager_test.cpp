// The field manager: autoincrement counters (next values, bounds, their saved form, damaged
// saved forms) and the two record layouts.
#include <gtest/gtest.h>

#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/storage/field_manager.h"
#include "dbengine/storage/tests/storage_test_support.h"

namespace {

TABSFieldDef* AddField(TABSFieldDefs& defs, const char* name, TABSAdvancedDataType type, Integer size = 0) {
  TABSFieldDef* f = defs.AddFieldDef();
  f->Name = name;
  f->SetDataType(type, size);
  return f;
}

TEST(TABSBaseFieldManager, AutoincCountersStepWithinTheirBounds) {
  TABSBaseFieldManager fields(nullptr);
  AddField(fields.FieldDefs, "NAME", atString, 10);
  TABSFieldDef* id = AddField(fields.FieldDefs, "ID", atAutoIncInteger);
  id->AutoincIncrement = 5;
  id->AutoincInitialValue = 10;
  id->AutoincMaxValue = 20;
  fields.RecalculateLayout();
  fields.ResetAutoincCounters();
  EXPECT_EQ(fields.GetNextAutoincValue(1), 15);
  EXPECT_EQ(fields.GetNextAutoincValue(1), 20);
  EXPECT_EQ(CodeOf([&] { fields.GetNextAutoincValue(1); }), 20160);
  id->AutoincCycled = true;
  id->AutoincMinValue = 3;
  EXPECT_EQ(fields.GetNextAutoincValue(1), 3);
  EXPECT_EQ(CodeOf([&] { fields.GetNextAutoincValue(2); }), 30402);
  EXPECT_EQ(fields.GetNextAutoincValue(0), 1);  // not an autoincrement field: a plain count
  EXPECT_FALSE(fields.HasBlobFields());
  AddField(fields.FieldDefs, "DATA", atBlob)->BlobBlockSize = 0;
  EXPECT_EQ(CodeOf([&] { fields.HasBlobFields(); }), 10421);
}

TEST(TABSBaseFieldManager, SavedCountersRoundTripAndDamagedOnesAreRefused) {
  TABSBaseFieldManager fields(nullptr);
  fields.AutoincValues = {7, -1, 1LL << 40};
  std::vector<Byte> buffer{0xEE};  // something before them
  fields.SaveAutoincValues(buffer);
  ASSERT_EQ(buffer.size(), 1u + 4 + 3 * 8);
  TABSBaseFieldManager loaded(nullptr);
  Integer position = 1;
  loaded.LoadAutoincValues(buffer.data(), static_cast<Integer>(buffer.size()), position);
  EXPECT_EQ(loaded.AutoincValues, fields.AutoincValues);
  EXPECT_EQ(position, static_cast<Integer>(buffer.size()));
  struct Damage {
    Integer count;   // written over the stored count
    Integer size;    // of the buffer given
    Integer start;   // position
  } damages[] = {{-1, 29, 1}, {4, 29, 1}, {0x7FFFFFFF, 29, 1}, {3, 28, 1}, {3, 29, 27}, {3, 29, -1}};
  for (const Damage& d : damages) {
    std::vector<Byte> bad = buffer;
    std::memcpy(bad.data() + 1, &d.count, 4);
    Integer at = d.start;
    EXPECT_EQ(CodeOf([&] { loaded.LoadAutoincValues(bad.data(), d.size, at); }), 10362) << d.count << " " << d.size;
  }
}

TEST(TABSBaseFieldManager, StoredAndMemoryLayoutsConvertBothWays) {
  TABSBaseFieldManager fields(nullptr);
  AddField(fields.FieldDefs, "A", atInteger);
  AddField(fields.FieldDefs, "DATA", atBlob);
  AddField(fields.FieldDefs, "B", atString, 5);
  fields.RecalculateLayout();
  const TABSFieldDefs& defs = fields.FieldDefs;
  ASSERT_LT(defs.GetStoredRecordSize(), defs.GetRecordSize());  // a BLOB keeps fewer bytes stored
  std::vector<Byte> memory(static_cast<std::size_t>(defs.GetRecordSize()), 0);
  SetBufferBit(true, 1, memory.data());
  const Integer a = 0x01020304;
  std::memcpy(memory.data() + defs.GetFieldDef(0)->MemoryOffset, &a, 4);
  std::memcpy(memory.data() + defs.GetFieldDef(2)->MemoryOffset, "abcd", 5);
  std::vector<Byte> stored(static_cast<std::size_t>(defs.GetStoredRecordSize()), 0xCC);
  fields.CopyMemoryToStored(memory.data(), stored.data());
  std::vector<Byte> back(memory.size(), 0xCC);
  fields.CopyStoredToMemory(stored.data(), back.data());
  EXPECT_EQ(back, memory);
  EXPECT_TRUE(fields.RecordsEqual(back.data(), memory.data()));
  back[static_cast<std::size_t>(defs.GetFieldDef(2)->MemoryOffset)] = 'x';
  EXPECT_FALSE(fields.RecordsEqual(back.data(), memory.data()));
}

}  // namespace
