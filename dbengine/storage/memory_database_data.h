// TABSMemoryDatabaseData: the database "MEMORY", which lives only in memory. Its tables keep
// their own page managers; each connected session has an id of its own, from 0.
#pragma once

#include "dbengine/storage/database_data.h"

class TABSMemoryDatabaseData : public TABSDatabaseData {
 public:
  TABSMemoryDatabaseData();
  // Deletes every table.
  ~TABSMemoryDatabaseData() override;

  // The session takes the lowest id that no connected session holds.
  void AddSession(TABSBaseSession* session) override;
  // A session leaving inside its transaction has its changes rolled back first.
  void RemoveSession(TABSBaseSession* session) override;
  // Its table names are those of its open tables.
  bool TableExists(const AnsiString& tableName) override { return OpenTableExists(tableName); }
  // A memory table with growth step 1000, named by the cursor's table name.
  TABSTableData* CreateTableData(TABSCursor* cursor) override;
  // From 1 up; going past the largest int32 raises 10427 "Integer overflow".
  Integer GetNextObjectID() override;

 private:
  Integer lastObjectId_ = 0;  // the last id given
};
