#include "dbengine/storage/temp_database_data.h"

#include <limits>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/cursor.h"
#include "dbengine/storage/temp_table_data.h"

TABSTemporaryDatabaseData::TABSTemporaryDatabaseData() { DatabaseFileName = "TEMP"; }

TABSTemporaryDatabaseData::~TABSTemporaryDatabaseData() {
  while (!Tables.empty()) {
    TABSTableData* table = Tables.front().get();
    table->Cursors.clear();
    table->DeleteTable(nullptr, false);
  }
}

TABSTableData* TABSTemporaryDatabaseData::CreateTableData(TABSCursor* cursor) {
  TCriticalSectionGuard guard(DataLock);
  auto table = std::make_unique<TABSTemporaryTableData>(this, 10, 1000);
  table->TableName = cursor->TableName;
  Tables.push_back(std::move(table));
  return Tables.back().get();
}

Integer TABSTemporaryDatabaseData::GetNextObjectID() {
  TCriticalSectionGuard guard(DataLock);
  if (lastObjectId_ == std::numeric_limits<Integer>::max()) throw EABSException(10427, "Integer overflow");
  return ++lastObjectId_;
}
