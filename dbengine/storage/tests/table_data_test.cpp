// The table back end's own operations that need no storage behind them, and the names its
// constraint manager gives to unnamed constraints.
#include "dbengine/storage/table_data.h"

#include <gtest/gtest.h>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/database_file.h"
#include "dbengine/storage/constraint_manager.h"
#include "dbengine/storage/field_manager.h"
#include "dbengine/storage/memory_database_data.h"
#include "dbengine/storage/memory_table_data.h"
#include "dbengine/storage/tests/stub_cursor.h"
#include "platform/rtl/random.h"

namespace {

class TDesignTime {
 public:
  explicit TDesignTime(Byte mode) : saved_(DesignTimeMode) { DesignTimeMode = mode; }
  ~TDesignTime() { DesignTimeMode = saved_; }

 private:
  Byte saved_;
};

struct RecordSizeCase {
  const char* name;
  bool fieldManager;  // whether the table has a field manager at all
  bool oneField;      // an INTEGER field in it
  Byte designTime;
  Integer expected;   // the size, or -10131 for that error
};

class RecordSizeTest : public testing::TestWithParam<RecordSizeCase> {};

TEST_P(RecordSizeTest, IsTheFieldsSizeOrRefusesATableWithoutFields) {
  const RecordSizeCase& c = GetParam();
  TDesignTime mode(c.designTime);
  TABSMemoryTableData table(nullptr, 1);
  if (c.fieldManager) {
    table.FieldManager = std::make_unique<TABSBaseFieldManager>(&table);
    if (c.oneField) {
      TABSFieldDef* def = table.FieldManager->FieldDefs.AddFieldDef();
      def->Name = "N";
      def->SetDataType(7, 0);
      table.FieldManager->FieldDefs.CalculateLayout();
    }
  }
  Integer size = 0;
  try {
    size = table.GetRecordSize();
  } catch (const EABSException& e) {
    size = -e.NativeError;
  }
  EXPECT_EQ(size, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordSizeTest,
    testing::Values(RecordSizeCase{"NoFieldManager", false, false, 0, -10131},
                    RecordSizeCase{"NoFields", true, false, 0, -10131},
                    RecordSizeCase{"NoFieldManagerAtDesignTime", false, false, 1, 0},
                    RecordSizeCase{"NoFieldsAtDesignTime", true, false, 1, 0},
                    RecordSizeCase{"OneField", true, true, 0, 1 + 4},
                    RecordSizeCase{"OneFieldAtDesignTime", true, true, 1, 1 + 4}),
    [](const testing::TestParamInfo<RecordSizeCase>& info) { return std::string(info.param.name); });

TEST(ConstraintNames, UnnamedOnesAreNamedAfterKindTableAndFieldWithADrawnNumberForRepeats) {
  TABSMemoryTableData table(nullptr, 1);
  table.TableName = "T";
  TABSBaseConstraintManager constraints(&table);
  for (Integer i = 0; i < 3; ++i) constraints.ConstraintDefs.AddNotNull()->Target.TargetName = "F";
  constraints.ConstraintDefs.AddCheck()->Target.TargetName = "F";
  // The number comes from the process's seeded generator: from seed 0 the draws of
  // Random(65535) are 0 and then 2056.
  const Integer savedSeed = RandSeed;
  RandSeed = 0;
  constraints.NameConstraints();
  RandSeed = savedSeed;
  std::vector<std::string> names;
  for (Integer i = 0; i < constraints.ConstraintDefs.Count(); ++i)
    names.push_back(constraints.ConstraintDefs.GetConstraint(i)->Name);
  EXPECT_EQ(names, (std::vector<std::string>{"$C_NotNull$T$F", "$C_NotNull$T$F0", "$C_NotNull$T$F2056", "$C_Check$T$F"}));
}

TEST(MemoryTableWithoutRecords, RecordCountsAndPhysicalNumbersRaiseTheirCodes) {
  TABSMemoryDatabaseData database;  // whose lock the table takes
  TABSMemoryTableData table(&database, 1);
  TStubCursor cursor;
  auto code = [](auto&& f) {
    try {
      f();
    } catch (const EABSException& e) {
      return e.NativeError;
    }
    return 0;
  };
  EXPECT_EQ(code([&] { table.GetTotalRecordCount(&cursor); }), 10009);
  EXPECT_EQ(code([&] { table.GetPhysicalRecNo(&cursor); }), 10033);
  EXPECT_EQ(code([&] { table.SetPhysicalRecNo(&cursor, 1); }), 10074);
}

}  // namespace
