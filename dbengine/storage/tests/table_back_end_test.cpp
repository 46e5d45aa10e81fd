// The table back end's own BLOB release step, on an in-memory table.
#include <gtest/gtest.h>

#include <vector>

#include "dbengine/storage/memory_database_data.h"
#include "dbengine/storage/memory_table_data.h"

namespace {

// Logs which fields the table was asked to free.
class TLoggingTable : public TABSMemoryTableData {
 public:
  explicit TLoggingTable(TABSDatabaseData* database) : TABSMemoryTableData(database, 10) {}
  void FreeBlob(Byte* /*record*/, Integer fieldNo) override { Freed.push_back(fieldNo); }
  std::vector<Integer> Freed;
};

TEST(TableBackEndBlobs, ClearRecordBlobsFreesEveryBlobFieldAndNothingElse) {
  struct Case {
    const char* Name;
    std::vector<TABSAdvancedDataType> Types;
    std::vector<Integer> Freed;
  };
  const Case cases[] = {
      {"no blob fields", {atInteger, atString}, {}},
      {"blobs among others", {atInteger, atBlob, atString, atMemo}, {1, 3}},
      {"only a blob", {atBlob}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TABSMemoryDatabaseData database;
    TLoggingTable table(&database);
    TABSFieldDefs fields;
    for (std::size_t i = 0; i < c.Types.size(); ++i) {
      TABSFieldDef* f = fields.AddFieldDef();
      f->Name = AnsiString("F") + std::to_string(i);
      f->SetDataType(c.Types[i], c.Types[i] == atString ? 10 : 0);
      f->BlobBlockSize = 1000;
    }
    table.CreateFieldManager(fields);
    std::vector<Byte> record(static_cast<std::size_t>(table.GetRecordSize()), 0);
    table.ClearRecordBlobs(record.data());
    EXPECT_EQ(table.Freed, c.Freed);
  }
}

}  // namespace
