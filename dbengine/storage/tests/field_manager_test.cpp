// The field manager: autoincrement counters (next values, bounds, their saved form, damaged
// saved forms) and the two record layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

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

// A counter at the end of the int64 range (an explicit value there, or a descending count at
// its start) has no next value: it is past every maximum, never a value of the other sign.
TEST(TABSBaseFieldManager, AutoincCountersAtTheEndOfTheRangeRaiseOrCycle) {
  constexpr Int64 kMax = std::numeric_limits<Int64>::max(), kMin = std::numeric_limits<Int64>::min();
  struct Case {
    Int64 counter, increment, maxValue;
    bool cycled;
    Int64 expected;  // the next value, or -20160 for that error
  };
  for (const Case& c : {Case{kMax, 1, kMax, false, -20160}, Case{kMax, 1, 0, false, -20160},
                        Case{kMax, 1, kMax, true, 7}, Case{kMax - 1, 5, 0, false, -20160},
                        Case{kMin, -1, kMax, false, -20160}, Case{kMax - 1, 1, kMax, false, kMax}}) {
    TABSBaseFieldManager fields(nullptr);
    TABSFieldDef* id = AddField(fields.FieldDefs, "ID", atAutoIncLargeInt);
    id->AutoincInitialValue = c.counter;
    id->AutoincIncrement = c.increment;
    id->AutoincMaxValue = c.maxValue;
    id->AutoincCycled = c.cycled;
    id->AutoincMinValue = 7;
    fields.RecalculateLayout();
    fields.ResetAutoincCounters();
    for (int call = 0; call < 2 && c.expected == -20160; ++call)  // and again: the counter stays at the end
      EXPECT_EQ(CodeOf([&] { fields.GetNextAutoincValue(0); }), 20160) << c.counter << " " << c.increment;
    if (c.expected != -20160) { EXPECT_EQ(fields.GetNextAutoincValue(0), c.expected) << c.counter << " " << c.increment; }
  }
}

struct ExplicitAutoincCase {
  TABSAdvancedDataType type;
  Int64 written;   // the explicit value put into the field
  Int64 expected;  // the next generated value (counter 0, increment 1)
};

TEST(TABSBaseFieldManager, ExplicitAutoincValuesRaiseTheCounterOnlyWhenGreater) {
  for (const ExplicitAutoincCase& c : {ExplicitAutoincCase{atAutoIncInteger, 100, 101},
                                       ExplicitAutoincCase{atAutoIncInteger, -5, 1},
                                       ExplicitAutoincCase{atAutoIncShortInt, -1, 1},
                                       ExplicitAutoincCase{atAutoIncSmallInt, -300, 1},
                                       ExplicitAutoincCase{atAutoIncByte, 200, 201},
                                       ExplicitAutoincCase{atAutoIncCardinal, 4000000000, 4000000001},
                                       ExplicitAutoincCase{atAutoIncLargeInt, -7, 1}}) {
    TABSBaseFieldManager fields(nullptr);
    AddField(fields.FieldDefs, "ID", c.type);
    fields.RecalculateLayout();
    fields.ResetAutoincCounters();
    std::vector<Byte> record(static_cast<std::size_t>(fields.FieldDefs.GetRecordSize()), 0);
    const TABSFieldDef* id = fields.FieldDefs.GetFieldDef(0);
    std::memcpy(record.data() + id->MemoryOffset, &c.written, static_cast<std::size_t>(id->MemorySize));
    SetBufferBit(false, 0, record.data());
    fields.SetAutoincValues(nullptr, record.data());
    EXPECT_EQ(fields.GetNextAutoincValue(0), c.expected) << int(c.type) << " " << c.written;
  }
}

// A generated number is written in the field's own width: one that the width cannot hold
// would come out as another number (32768 in a SMALLINT as -32768, 256 in a byte as 0) and
// repeat values given before, so the field's range is a maximum of its own.
TEST(TABSBaseFieldManager, AutoincCountersStopAtTheEndOfTheFieldsRange) {
  struct Case {
    TABSAdvancedDataType type;
    Int64 counter, increment;
    bool cycled;
    Int64 expected;  // the next value, or -20160 for that error
  };
  for (const Case& c : {Case{atAutoIncSmallInt, 32766, 1, false, 32767}, Case{atAutoIncSmallInt, 32767, 1, false, -20160},
                        Case{atAutoIncSmallInt, 32767, 1, true, 1}, Case{atAutoIncSmallInt, -32768, -1, false, -20160},
                        Case{atAutoIncShortInt, 127, 1, false, -20160}, Case{atAutoIncByte, 255, 1, false, -20160},
                        Case{atAutoIncByte, 254, 1, false, 255}, Case{atAutoIncWord, 65535, 1, false, -20160},
                        Case{atAutoIncInteger, 2147483647, 1, false, -20160}, Case{atAutoInc, 2147483647, 1, false, -20160},
                        Case{atAutoIncCardinal, 4294967295, 1, false, -20160},
                        Case{atAutoIncCardinal, 4294967294, 1, false, 4294967295},
                        Case{atAutoIncLargeInt, 2147483647, 1, false, 2147483648}}) {
    TABSBaseFieldManager fields(nullptr);
    TABSFieldDef* id = AddField(fields.FieldDefs, "ID", c.type);
    id->AutoincInitialValue = c.counter;
    id->AutoincIncrement = c.increment;
    id->AutoincCycled = c.cycled;
    id->AutoincMinValue = 1;
    fields.RecalculateLayout();
    fields.ResetAutoincCounters();
    for (int call = 0; call < 2 && c.expected == -20160; ++call)  // and again
      EXPECT_EQ(CodeOf([&] { fields.GetNextAutoincValue(0); }), 20160) << int(c.type) << " " << c.counter;
    if (c.expected != -20160) { EXPECT_EQ(fields.GetNextAutoincValue(0), c.expected) << int(c.type) << " " << c.counter; }
  }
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

TEST(TABSBaseFieldManager, EveryLayoutConvertsFieldByField) {
  // Each field's stored bytes move between its two offsets, the bitmap stays in front, and
  // what a layout does not keep (a BLOB's memory bytes past its stored six) reads back zero.
  struct Field {
    TABSAdvancedDataType type;
    Integer size;
  };
  const std::vector<std::vector<Field>> layouts = {
      {{atInteger, 0}, {atLargeInt, 0}, {atString, 9}},                    // one piece
      {{atBlob, 0}, {atInteger, 0}},                                       // a BLOB first
      {{atInteger, 0}, {atMemo, 0}, {atString, 5}, {atWideMemo, 0}},       // BLOBs between
      {{atWord, 0},  {atByte, 0},   {atFloat, 0}, {atGuid, 0}, {atDate, 0},  // a two-byte bitmap
       {atWideString, 3}, {atCurrency, 0}, {atLogical, 0}, {atBlob, 0}},
      {},
  };
  for (std::size_t n = 0; n < layouts.size(); ++n) {
    TABSBaseFieldManager fields(nullptr);
    for (std::size_t i = 0; i < layouts[n].size(); ++i)
      AddField(fields.FieldDefs, ("F" + std::to_string(i)).c_str(), layouts[n][i].type, layouts[n][i].size);
    fields.RecalculateLayout();
    const TABSFieldDefs& defs = fields.FieldDefs;
    std::vector<Byte> memory(static_cast<std::size_t>(defs.GetRecordSize()));
    for (std::size_t i = 0; i < memory.size(); ++i) memory[i] = static_cast<Byte>(i * 7 + 1);
    std::vector<Byte> stored(static_cast<std::size_t>(defs.GetStoredRecordSize()), 0xCC);
    fields.CopyMemoryToStored(memory.data(), stored.data());
    std::vector<Byte> back(memory.size(), 0xCC);
    fields.CopyStoredToMemory(stored.data(), back.data());

    const std::size_t bitmap = (layouts[n].size() + 7) / 8;
    std::vector<Byte> expectStored(stored.size(), 0), expectBack(memory.size(), 0);
    std::copy_n(memory.begin(), bitmap, expectStored.begin());
    std::copy_n(memory.begin(), bitmap, expectBack.begin());
    for (Integer i = 0; i < defs.Count(); ++i) {
      const TABSFieldDef* f = defs.GetFieldDef(i);
      const auto size = static_cast<std::size_t>(f->StoredSize);
      std::memcpy(&expectStored[static_cast<std::size_t>(f->StoredOffset)], &memory[static_cast<std::size_t>(f->MemoryOffset)], size);
      std::memcpy(&expectBack[static_cast<std::size_t>(f->MemoryOffset)], &memory[static_cast<std::size_t>(f->MemoryOffset)], size);
    }
    EXPECT_EQ(stored, expectStored) << "layout " << n;
    EXPECT_EQ(back, expectBack) << "layout " << n;
  }
}

}  // namespace
