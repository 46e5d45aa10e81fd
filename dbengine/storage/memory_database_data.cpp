#include "dbengine/storage/memory_database_data.h"

#include <limits>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/cursor.h"
#include "dbengine/storage/memory_table_data.h"

TABSMemoryDatabaseData::TABSMemoryDatabaseData() { DatabaseFileName = "MEMORY"; }

TABSMemoryDatabaseData::~TABSMemoryDatabaseData() {
  while (!Tables.empty()) {
    TABSTableData* table = Tables.front().get();
    table->Cursors.clear();
    table->DeleteTable(nullptr, false);
  }
}

void TABSMemoryDatabaseData::AddSession(TABSBaseSession* session) {
  session->SessionID = 0;
  TABSDatabaseData::AddSession(session);
}

TABSTableData* TABSMemoryDatabaseData::CreateTableData(TABSCursor* cursor) {
  TCriticalSectionGuard guard(DataLock);
  auto table = std::make_unique<TABSMemoryTableData>(this, 1000);
  table->TableName = cursor->TableName;
  Tables.push_back(std::move(table));
  return Tables.back().get();
}

Integer TABSMemoryDatabaseData::GetNextObjectID() {
  TCriticalSectionGuard guard(DataLock);
  if (lastObjectId_ == std::numeric_limits<Integer>::max()) throw EABSException(10427, "Integer overflow");
  return ++lastObjectId_;
}
