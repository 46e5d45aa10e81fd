// TABSDiskDatabaseData: a database kept in a database file, shared by every session of the
// process that opens the file (under one session name). The first session to attach opens
// the file, the last one to leave closes it. It owns the disk page manager, the file's system
// directory, connection slots and table list, and the table lock manager, which it uses only
// when the database is multi-user.
//
// Sessions: in multi-user mode each session gets a free connection slot as its id (opened
// exclusively, the lowest id no other attached session has: no slots are taken); in
// single-user mode the process holds all slots, so that another process opening the file
// gets it read-only, and each session of the process gets the lowest id no other attached
// session has (pages changed by a session are kept under its id: two connections sharing
// one would commit and roll back each other's work).
#pragma once

#include <memory>
#include <unordered_map>

#include "dbengine/storage/active_sessions_file.h"
#include "dbengine/storage/database_data.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/system_directory.h"
#include "dbengine/storage/table_list_file.h"
#include "dbengine/storage/table_lock_manager.h"

class TABSDiskDatabaseData : public TABSDatabaseData {
 public:
  TABSDiskDatabaseData() = default;
  // Closes the file.
  ~TABSDiskDatabaseData() override;

  // Opens DatabaseFileName for the session; needsRepair tells that the file was not closed
  // cleanly or is of an old format. A failed open leaves the object closed.
  void OpenFile(TABSBaseSession* session, bool exclusive, bool& needsRepair);
  // 20201 "Some table locks still exist" (after closing) when a session kept a table lock.
  void CloseFile();
  bool IsOpen() const { return PageManager != nullptr; }
  TABSPassword* GetPassword() { return &Password; }
  bool IsEncrypted() { return DiskPageManager() && DiskPageManager()->IsEncrypted(); }
  TABSDiskPageManager* DiskPageManager() const { return static_cast<TABSDiskPageManager*>(PageManager.get()); }
  TABSDatabaseTableLockManager* TableLockManager() const { return lockManager_.get(); }

  // The table list. 30395 for a name present already; 20129 / 20130 / 20131 "Pointer is
  // nil" while the file is closed.
  void AddTableEntry(Integer tableId, const AnsiString& tableName, Integer tableLocksPage, Integer mostUpdatedPage,
                     Integer metadataPage);
  TABSTableListFile::Entry GetTableEntry(const AnsiString& tableName);
  void DeleteTableEntry(const AnsiString& tableName);
  void RenameTableEntry(const AnsiString& oldName, const AnsiString& newName);
  // The file's table-directory lock, with the engine's wait (which lets the other threads
  // of the process use the database meanwhile): 20210 "Database tables are locked" / 20211
  // "Cannot unlock database tables".
  bool LockTables();
  bool UnlockTables();
  // Cuts the free pages at the end of the open file (nothing while closed); the pages in
  // use, also those of open transactions, stay.
  void TruncateFreeTail();
  bool GetRepairMode();
  void SetRepairMode(bool repair);

  // Opens the file for the first session; 20235 for a session of the other mode; takes a
  // connection slot (20094 when none is free).
  void AddSession(TABSBaseSession* session) override;
  // Rolls back the session's open transaction, gives the slot back; the last session closes
  // the file.
  void RemoveSession(TABSBaseSession* session) override;
  void GetTableNames(TStrings& list) override;
  // The file's table list is asked, not the open back ends.
  bool TableExists(const AnsiString& tableName) override;
  // Writes a new, empty database file; stays closed. The file is built under a temporary
  // name and appears under its own only whole: a creator killed at any point leaves no file
  // or one that opens. An existing file of the name is never touched (30361; of two
  // creators one wins); a file that could not be finished is removed.
  void CreateDatabase() override;
  TABSTableData* CreateTableData(TABSCursor* cursor) override;
  // Every table of the file has a back end: one is made for a table not yet used here.
  TABSTableData* FindTableData(TABSCursor* cursor) override;
  Integer GetNextObjectID() override;
  // Multi-user: locks the modified tables first (20233 "Cannot commit changes. Locks of
  // modified tables failed", nothing written). A commit that fails writing (a full disk)
  // leaves the file with the last committed state and ends the session's transaction as a
  // rollback does.
  void Commit(Integer session, bool flush) override;
  void Rollback(Integer session) override;
  // A structural change made of steps that commit on their own (a restructure: the new
  // table made and filled, the old one dropped, the new one renamed) as one commit of the
  // file: from BeginSingleCommit on, the steps the calling thread runs for the session keep
  // their pages, and EndSingleCommit(session, true) writes them all in one journalled commit,
  // so that a kill or a power cut leaves the file before the change or after it, never
  // between. EndSingleCommit(session, false) drops them; so does a commit that fails. Either
  // way the table back ends that may have seen the dropped pages are read afresh. In a
  // multi-user file the table directory stays locked meanwhile, so that no other process
  // changes the table list under the held pages. False when a step's own rollback dropped
  // pages of the change (its steps cannot all be in the file): nothing is written then.
  // REQUIRES: the session is outside a transaction and holds no changes; one such change
  // at a time per database.
  void BeginSingleCommit(Integer session);
  bool EndSingleCommit(Integer session, bool keep);
  void FlushBuffers() override;

  TABSPassword Password;       // set before opening; after, it carries the file's cipher id
  Integer MaxConnections = 500;  // slots of a new file; the file's count once open
  Integer PageSize = 4096;     // of a new file; the file's once open
  Integer PagesPerExtent = 8;  // of a new file; the file's once open
  AnsiString SessionName;      // part of the identity of a shared database (multi-user)

 private:
  std::unique_ptr<TABSSystemDirectory> directory_;          // while open
  std::unique_ptr<TABSActiveSessionsFile> sessions_;        // while open
  std::unique_ptr<TABSTableListFile> tableList_;            // while open
  std::unique_ptr<TABSDatabaseTableLockManager> lockManager_;  // while open
  // The back end each spelling of a table name found last: every statement opens its tables
  // by name, and the file's tables stay listed while the database is open. A hint holds
  // while no back end came or went since (FreeTable, Tables' size) and the name still matches.
  struct TTableHint {
    TABSTableData* Table;
    Integer Freed;
    std::size_t Count;
  };
  std::unordered_map<AnsiString, TTableHint> tableHints_;
  bool ownsAllSlots_ = false;  // this process holds every slot of a single-user database
  Integer tablesLockCount_ = 0;  // LockTables nesting
};
