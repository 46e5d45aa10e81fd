#include "dbengine/storage/memory_database_data.h"

#include <algorithm>
#include <limits>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/cursor.h"
#include "dbengine/storage/memory_table_data.h"

TABSMemoryDatabaseData::TABSMemoryDatabaseData() { DatabaseFileName = "MEMORY"; }

TABSMemoryDatabaseData::~TABSMemoryDatabaseData() {
  while (!Tables.empty()) {
    TABSTableData* table = Tables.front().get();
    // A table still open by a cursor would refuse to be deleted (20017), and a destructor that
    // raises ends the process: the database goes, so its cursors no longer hold the table.
    table->Cursors.clear();
    table->DeleteTable(nullptr, false);
  }
}

void TABSMemoryDatabaseData::AddSession(TABSBaseSession* session) {
  TCriticalSectionGuard guard(DataLock);
  TABSDatabaseData::AddSession(session);
  // Transactions, their undo logs and temporary indexes belong to a session id: two
  // sessions must not share one. The lowest id no connected session holds, from 0.
  Integer id = 0;
  while (std::any_of(Sessions.begin(), Sessions.end(),
                     [&](const TABSBaseSession* s) { return s != session && s->SessionID == id; }))
    ++id;
  session->SessionID = id;
}

void TABSMemoryDatabaseData::RemoveSession(TABSBaseSession* session) {
  TCriticalSectionGuard guard(DataLock);
  if (std::find(Sessions.begin(), Sessions.end(), session) == Sessions.end()) return;
  // Its id goes to the next session that connects, which would otherwise commit the changes
  // (and could roll back into them) as its own. Before the id is free, so nobody gets it first.
  if (session->InTransaction) {
    session->InTransaction = false;
    try {
      Rollback(session->SessionID);
    } catch (...) {
      std::erase(Sessions, session);
      throw;
    }
  }
  std::erase(Sessions, session);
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
