// TABSDatabaseData: one open database, shared by every session connected to it: its lock,
// its sessions, its open tables and its page manager. Subclasses supply the kind of storage.
// Every database back end is listed in OpenDatabases while it exists.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/storage/page_manager.h"
#include "dbengine/storage/session.h"
#include "platform/classes/strings_base.h"
#include "platform/rtl/sync.h"

class TABSTableData;
class TABSCursor;

class TABSDatabaseData : public TObject {
 public:
  TABSDatabaseData();
  // Frees every table back end and leaves OpenDatabases.
  ~TABSDatabaseData() override;
  TABSDatabaseData(const TABSDatabaseData&) = delete;
  TABSDatabaseData& operator=(const TABSDatabaseData&) = delete;

  void Lock() { DataLock.Enter(); }
  void Unlock() { DataLock.Leave(); }
  // Whether GetTableNames lists the name, compared without regard to case.
  virtual bool TableExists(const AnsiString& tableName);

  // The session joins with SessionID 0 (the disk database gives real ids).
  virtual void AddSession(TABSBaseSession* session);
  virtual void RemoveSession(TABSBaseSession* session);
  // Frees this back end when no session is connected; true when it did.
  virtual bool FreeIfDetached();
  virtual void GetTableNames(TStrings& list);
  virtual void CreateDatabase() {}
  // A table back end of the right class for the cursor's table, listed in Tables.
  virtual TABSTableData* CreateTableData(TABSCursor* cursor) = 0;
  // The open table back end of the cursor's table name (any letter case), or nullptr.
  virtual TABSTableData* FindTableData(TABSCursor* cursor);
  virtual TABSTableData* GetTableData(TABSCursor* cursor);
  // A new object id, unique in the database.
  virtual Integer GetNextObjectID() = 0;
  // The session's changes become permanent / are undone in every table.
  virtual void Commit(Integer session, bool flush);
  virtual void Rollback(Integer session);
  virtual void FlushBuffers() {}

  // Takes the table back end out of Tables and frees it.
  void FreeTable(TABSTableData* table);

  TCriticalSection DataLock;                            // serialises all work on the database
  std::vector<TABSBaseSession*> Sessions;               // connected, not owned
  std::vector<std::unique_ptr<TABSTableData>> Tables;   // open table back ends, owned
  AnsiString DatabaseFileName;                          // the file, or "MEMORY" / "TEMP"
  std::unique_ptr<TABSPageManager> PageManager;         // nullptr until opened
  bool ReadOnly = false;
  bool MultiUser = false;
  Integer TablesFreed = 0;  // advanced by FreeTable

 protected:
  // TableExists for a database whose GetTableNames lists exactly its open back ends: the
  // same answer without copying the names, as every temporary result table is made and
  // dropped through there.
  bool OpenTableExists(const AnsiString& tableName);
};

// The open databases of the process, under their own lock.
struct TABSDatabaseList {
  TCriticalSection Lock;
  std::vector<TABSDatabaseData*> Items;  // not owned
};
TABSDatabaseList& OpenDatabases();
