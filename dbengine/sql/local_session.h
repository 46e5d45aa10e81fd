// TABSLocalSession: the in-process session. It turns its database name into the shared
// database back end of the process:
//   "MEMORY" (exact case)  the global in-memory database, made on first use, kept for the run
//   "TEMP"   (exact case)  the global temporary database, likewise
//   any other name         the database file DatabaseFileName, shared by every session of the
//                          process that opens the same file (file names compared without
//                          regard to case) under the same SessionName
//
// Database files, for the components above:
//   - CreateDatabase writes a new, empty file from PageSize, PagesPerExtent, Password and
//     MaxConnections; an existing file of the name is never touched (30361, checked and
//     created in one step); the session stays disconnected.
//   - SetConnected(true) opens the file for the first session (Exclusive, MultiUser and
//     Password taken from that session); NeedsRepair then tells that the file was not closed
//     cleanly or is of an old format. A wrong password raises 30445, a file that is no
//     database 10470, a damaged check block 30446; the session stays disconnected then. Later
//     sessions of an open file share it: one of the other mode raises 20235, an encrypted
//     file's other password 20298 (the session is refused and stays disconnected). Connected,
//     ReadOnly is the file's (a file another process holds single-user opens read-only),
//     and PageSize, PagesPerExtent, MaxConnections and Password are the file's.
//   - SetConnected(false) gives the session's slot back; the last session of a file rolls
//     back its open transaction and closes the file.
//   - Every change reaches the file when it is made, or at Commit inside a transaction; a
//     commit is atomic and flushed.
// Destroying a connected session disconnects it.
#pragma once

#include "dbengine/storage/database_data.h"
#include "dbengine/storage/session.h"

// The global databases, made at the engine's start (or first use) and kept until its end.
TABSDatabaseData* GlobalMemoryDatabase();
TABSDatabaseData* GlobalTemporaryDatabase();
// Frees every database back end still listed, "MEMORY" and "TEMP" included (the engine's
// end); they are made again when next needed.
void FreeOpenDatabases();

class TABSLocalSession : public TABSBaseSession {
 public:
  TABSLocalSession() = default;
  ~TABSLocalSession() override;

  bool IsConnected() override { return DatabaseData != nullptr; }
  TABSDatabaseData* LocalDatabaseData() const override { return DatabaseData; }
  void SetConnected(bool connected) override;
  // The repair flag of an open database file (false for the global databases).
  bool GetRepairMode() override;
  void SetRepairMode(bool repair) override;
  // 20092 "Cannot create database. Database is already open" when this process has the
  // file open under this session name, or for "MEMORY" and "TEMP".
  void CreateDatabase() override;
  void ReservedOperation() override {}
  void ReservedOperationWithText(const AnsiString&) override {}
  // A database file must be connected first (20151 otherwise).
  void GetTableNames(TStrings& list) override;
  bool TableExists(const AnsiString& tableName) override;
  void StartTransaction() override { InTransaction = true; }
  // 20229 outside a transaction or when not connected; else the database keeps (undoes)
  // the session's changes.
  void Commit(bool flush) override;
  void Rollback() override;
  void FlushBuffers() override;
  // Cuts the free pages off the end of an open database file.
  void TruncateFreeTail();

  // Where the database component writes the password text and cipher id.
  TABSPassword* PasswordRecord() { return &Password; }

  // Whether the database back end is the one this session names.
  bool MatchesDatabaseData(TABSDatabaseData* data) const;
  // The matching open database, or nullptr.
  TABSDatabaseData* FindDatabaseData() const;
  // FindDatabaseData, else a new, closed disk database for the file (listed at once).
  TABSDatabaseData* FindOrCreateDatabaseData();

  TABSDatabaseData* DatabaseData = nullptr;  // while connected; not owned
  // The format version in the connected file's main header (below 2.99: an old format);
  // 0 for the global databases.
  double FileVersion = 0;

 private:
  bool IsGlobalName() const { return DatabaseName == "MEMORY" || DatabaseName == "TEMP"; }
  TABSDatabaseData* NewDiskDatabaseData();
  // The connected database, or a global one by name; 20151 "Pointer is nil" otherwise.
  TABSDatabaseData& ReachedDatabase();
  // Frees a disk database that no session uses any more.
  static void FreeIfUnused(TABSDatabaseData* data);
  // 20229 when not connected or outside a transaction.
  void CheckConnectedTransaction() const;
};
