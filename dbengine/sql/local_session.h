// TABSLocalSession: the in-process session. It turns its database name into the shared
// database back end of the process: "MEMORY" (exact case) is the global in-memory database;
// other names are database files, which this build cannot open yet.
#pragma once

#include "dbengine/storage/database_data.h"
#include "dbengine/storage/session.h"

// The global in-memory database, made on first use and kept for the whole run.
TABSDatabaseData* GlobalMemoryDatabase();

class TABSLocalSession : public TABSBaseSession {
 public:
  TABSLocalSession() = default;
  ~TABSLocalSession() override;

  bool IsConnected() override { return DatabaseData != nullptr; }
  // 30058 "Not implemented yet" for a database file.
  void SetConnected(bool connected) override;
  bool GetRepairMode() override { return false; }
  void SetRepairMode(bool) override {}
  // 20092 "Cannot create database. Database is already open" for an open database.
  void CreateDatabase() override;
  void ReservedOperation() override {}
  void ReservedOperationWithText(const AnsiString&) override {}
  void GetTableNames(TStrings& list) override;
  bool TableExists(const AnsiString& tableName) override;
  void StartTransaction() override { InTransaction = true; }
  // 20229 outside a transaction; else the database keeps (undoes) the session's changes.
  void Commit(bool flush) override;
  void Rollback() override;
  void FlushBuffers() override;

  // Whether the database back end is the one this session names.
  bool MatchesDatabaseData(TABSDatabaseData* data) const;
  // The matching open database, or nullptr.
  TABSDatabaseData* FindDatabaseData() const;
  // FindDatabaseData; 30058 when the name asks for a database file.
  TABSDatabaseData* FindOrCreateDatabaseData();

  TABSDatabaseData* DatabaseData = nullptr;  // while connected; not owned
};
