// TABSTemporaryDatabaseData: the database "TEMP", which holds the tables the SQL engine makes
// for query results and intermediate steps. Nothing of it reaches a database file or
// survives the process: its tables keep records and index pages in memory and, past a
// memory budget, in temporary files (TABSTemporaryTableData).
#pragma once

#include "dbengine/storage/database_data.h"

class TABSTemporaryDatabaseData : public TABSDatabaseData {
 public:
  TABSTemporaryDatabaseData();
  // Deletes every table.
  ~TABSTemporaryDatabaseData() override;

  // Its table names are those of its open tables.
  bool TableExists(const AnsiString& tableName) override { return OpenTableExists(tableName); }
  // A temporary table with write-buffer capacity 10 and growth step 1000.
  TABSTableData* CreateTableData(TABSCursor* cursor) override;
  // From 1 up; 10427 "Integer overflow" past the largest int32.
  Integer GetNextObjectID() override;

 private:
  Integer lastObjectId_ = 0;  // the last id given
};
