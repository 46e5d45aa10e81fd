#include "dbengine/storage/disk_database_data.h"

#include <algorithm>
#include <exception>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/cursor.h"
#include "dbengine/storage/database_file.h"
#include "dbengine/storage/disk_table_data.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace {
constexpr Byte kTableListKind = 1;
constexpr Byte kSessionsKind = 2;
constexpr const char* kPointerIsNil = "Pointer is nil";
}  // namespace

TABSDiskDatabaseData::~TABSDiskDatabaseData() {
  // Tables go before the page manager their pages belong to.
  while (!Tables.empty()) FreeTable(Tables.back().get());
  try {
    CloseFile();
  } catch (...) {
    // A database going away keeps going.
  }
}

void TABSDiskDatabaseData::OpenFile(TABSBaseSession* session, bool exclusive, bool& needsRepair) {
  TCriticalSectionGuard guard(DataLock);
  try {
    PageManager = std::make_unique<TABSDiskPageManager>();
    MultiUser = session->MultiUser;
    TABSDiskPageManager& pm = *DiskPageManager();
    pm.OpenDatabaseFile(DatabaseFileName, Password, MultiUser, exclusive, needsRepair, ReadOnly);
    Password = pm.GetPassword();
    PageSize = pm.PageSize;
    PagesPerExtent = pm.GetPagesPerExtent();
    directory_ = std::make_unique<TABSSystemDirectory>(&pm);
    directory_->Load();
    sessions_ = std::make_unique<TABSActiveSessionsFile>(&pm);
    sessions_->Open(directory_->FindEntry(kSessionsKind));
    MaxConnections = sessions_->GetSlotCount();
    tableList_ = std::make_unique<TABSTableListFile>(&pm);
    tableList_->Open(directory_->FindEntry(kTableListKind));
    tableList_->Load();
    lockManager_ = std::make_unique<TABSDatabaseTableLockManager>(MaxConnections, &pm);
  } catch (...) {
    CloseFile();
    throw;
  }
}

void TABSDiskDatabaseData::CloseFile() {
  TCriticalSectionGuard guard(DataLock);
  const bool locksLeft = lockManager_ && lockManager_->HoldsLocks();
  directory_.reset();
  tableList_.reset();
  sessions_.reset();
  lockManager_.reset();
  ownsAllSlots_ = false;
  tablesLockCount_ = 0;
  if (PageManager) {
    std::unique_ptr<TABSPageManager> pm = std::move(PageManager);
    static_cast<TABSDiskPageManager&>(*pm).CloseDatabaseFile();
  }
  // Closing released them with the file handle; a lock nobody gave back is still an error.
  if (locksLeft) throw EABSException(20201, "Some table locks still exist");
}

void TABSDiskDatabaseData::AddSession(TABSBaseSession* session) {
  TCriticalSectionGuard guard(DataLock);
  if (!PageManager) {
    bool needsRepair = false;
    OpenFile(session, session->Exclusive, needsRepair);
    session->NeedsRepair = needsRepair;
    session->MultiUser = MultiUser;
  }
  if (session->MultiUser != MultiUser)
    throw EABSException(20235, "Cannot open database in multi-user and signle-user mode at the same time");
  // Every connection keeps its own pages: the lowest id no attached session has.
  auto freeId = [this] {
    Integer id = 0;
    while (std::any_of(Sessions.begin(), Sessions.end(), [id](TABSBaseSession* s) { return s->SessionID == id; }))
      ++id;
    return id;
  };
  if (MultiUser) {
    // An exclusive open takes no slots (nobody else can connect), and the slot file would
    // give every session the same id.
    session->SessionID = DiskPageManager()->MultiUser ? sessions_->Connect() : freeId();
  } else {
    session->SessionID = freeId();
    if (!ownsAllSlots_) {
      ownsAllSlots_ = sessions_->TryLockAllSlots();
      if (!ownsAllSlots_) ReadOnly = true;
    }
  }
  Sessions.push_back(session);
}

void TABSDiskDatabaseData::RemoveSession(TABSBaseSession* session) {
  TCriticalSectionGuard guard(DataLock);
  if (std::find(Sessions.begin(), Sessions.end(), session) == Sessions.end()) return;
  // A session ending inside its transaction takes its changes with it, also while others stay:
  // its id goes to the next session that attaches, which would otherwise commit them (and
  // inherit its table locks) as its own. Before its slot is given back, so that nobody gets
  // the id first.
  std::exception_ptr rollbackFailure;
  if (session->InTransaction) {
    try {
      Rollback(session->SessionID);
    } catch (const EABSException&) {
      rollbackFailure = std::current_exception();
    }
    session->InTransaction = false;
  }
  try {
    if (sessions_ && MultiUser)
      sessions_->Disconnect(session->SessionID);
    else if (sessions_ && ownsAllSlots_ && Sessions.size() == 1)
      sessions_->UnlockAllSlots();
  } catch (const EABSException&) {
    // The failure is reported, but the session leaves all the same: its owner frees it
    // after this call, and a session kept in the list would leave a dangling entry and hold
    // the file open for good.
    if (!DesignTimeMode) {
      std::erase(Sessions, session);
      if (Sessions.empty()) CloseFile();
      throw;
    }
  }
  std::erase(Sessions, session);
  if (!Sessions.empty()) {
    // What the rollback could not drop may still be held under the id: that is reported.
    if (rollbackFailure) std::rethrow_exception(rollbackFailure);
    return;
  }
  // The last session: closing drops what the rollback could not.
  // Tables free their managers before the file closes under them.
  while (!Tables.empty()) FreeTable(Tables.back().get());
  CloseFile();
}

void TABSDiskDatabaseData::GetTableNames(TStrings& list) {
  TCriticalSectionGuard guard(DataLock);
  if (!tableList_) throw EABSException(20129, kPointerIsNil);
  tableList_->GetTableNames(list);
}

bool TABSDiskDatabaseData::TableExists(const AnsiString& tableName) {
  TCriticalSectionGuard guard(DataLock);
  TStringList names;
  GetTableNames(names);
  TAnsiNameTest sameName(tableName);
  for (Integer i = 0; i < names.Count(); ++i)
    if (sameName.Matches(names.Strings(i))) return true;
  return false;
}

void TABSDiskDatabaseData::CreateDatabase() {
  TCriticalSectionGuard guard(DataLock);
  auto pm = std::make_unique<TABSDiskPageManager>();
  try {
    pm->CreateDatabaseFile(DatabaseFileName, Password, static_cast<Word>(PagesPerExtent), static_cast<Word>(PageSize),
                           true);
    TABSSystemDirectory directory(pm.get());
    TABSActiveSessionsFile sessions(pm.get());
    TABSTableListFile tables(pm.get());
    directory.Create();
    directory.AddEntry(kSessionsKind, sessions.Create(MaxConnections));
    directory.AddEntry(kTableListKind, tables.Create());
    directory.Save();
    pm->CommitSessionPages(SystemSessionID);
    // The file was built under another name: it appears whole or not at all.
    pm->PublishDatabaseFile();
  } catch (...) {
    // A file never published goes with the close; a file that was there stays.
    try {
      pm->RollbackSessionPages(SystemSessionID);
    } catch (...) {
      // The first error is the one reported.
    }
    pm->CloseDatabaseFile();
    throw;
  }
  pm->CloseDatabaseFile();
}

TABSTableData* TABSDiskDatabaseData::CreateTableData(TABSCursor* cursor) {
  TCriticalSectionGuard guard(DataLock);
  auto table = std::make_unique<TABSDiskTableData>(this);
  table->TableName = cursor->TableName;
  Tables.push_back(std::move(table));
  return Tables.back().get();
}

TABSTableData* TABSDiskDatabaseData::FindTableData(TABSCursor* cursor) {
  TCriticalSectionGuard guard(DataLock);
  if (auto hint = tableHints_.find(cursor->TableName); hint != tableHints_.end()) {
    const TTableHint& h = hint->second;
    if (h.Freed == TablesFreed && h.Count == Tables.size() && TAnsiNameTest(cursor->TableName).Matches(h.Table->TableName))
      return h.Table;
  }
  if (TABSTableData* table = TABSDatabaseData::FindTableData(cursor)) {
    if (tableHints_.size() >= 1024) tableHints_.clear();
    tableHints_[cursor->TableName] = {table, TablesFreed, Tables.size()};
    return table;
  }
  return tableList_ && TableExists(cursor->TableName) ? CreateTableData(cursor) : nullptr;
}

Integer TABSDiskDatabaseData::GetNextObjectID() {
  TCriticalSectionGuard guard(DataLock);
  if (!PageManager) throw EABSException(20129, kPointerIsNil);
  return DiskPageManager()->NextObjectID();
}

void TABSDiskDatabaseData::AddTableEntry(Integer tableId, const AnsiString& tableName, Integer tableLocksPage,
                                         Integer mostUpdatedPage, Integer metadataPage) {
  TCriticalSectionGuard guard(DataLock);
  if (!tableList_) throw EABSException(20129, kPointerIsNil);
  tableList_->Load();
  tableList_->AddTable(tableId, tableName, tableLocksPage, mostUpdatedPage, metadataPage);
  tableList_->Save();
}

TABSTableListFile::Entry TABSDiskDatabaseData::GetTableEntry(const AnsiString& tableName) {
  TCriticalSectionGuard guard(DataLock);
  if (!tableList_) throw EABSException(20129, kPointerIsNil);
  tableList_->Load();
  return tableList_->GetTable(tableName);
}

void TABSDiskDatabaseData::DeleteTableEntry(const AnsiString& tableName) {
  TCriticalSectionGuard guard(DataLock);
  if (!tableList_) throw EABSException(20130, kPointerIsNil);
  tableList_->Load();
  tableList_->DeleteTable(tableName);
  tableList_->Save();
}

void TABSDiskDatabaseData::RenameTableEntry(const AnsiString& oldName, const AnsiString& newName) {
  TCriticalSectionGuard guard(DataLock);
  if (!tableList_) throw EABSException(20131, kPointerIsNil);
  tableList_->Load();
  tableList_->RenameTable(oldName, newName);
  tableList_->Save();
}

bool TABSDiskDatabaseData::LockTables() {
  // The wait for another process runs outside the database lock, so that the other threads
  // of this process go on meanwhile; each attempt takes it, as it uses the file and the
  // nesting count.
  {
    // A closed file has no lock byte: waiting for one would be for nothing.
    TCriticalSectionGuard guard(DataLock);
    if (!PageManager) throw EABSException(20210, "Database tables are locked");
  }
  const bool locked = RetryLock(LockRetryAttempts, LockRetryDelayMs, [this] {
    TCriticalSectionGuard guard(DataLock);
    if (!PageManager) return false;
    if (tablesLockCount_ == 0 && !DiskPageManager()->LockTablesByte()) return false;
    ++tablesLockCount_;
    return true;
  });
  if (!locked) throw EABSException(20210, "Database tables are locked");
  return true;
}

bool TABSDiskDatabaseData::UnlockTables() {
  // Under the database lock, which it holds only for a moment: outside it the nesting count
  // and the byte could get out of step with a LockTables attempt of another thread (the byte
  // given up while that thread counts it held).
  TCriticalSectionGuard guard(DataLock);
  // Nothing held: giving back what was never taken is the caller's error, as releasing a
  // byte not locked would be.
  if (tablesLockCount_ == 0) throw EABSException(20211, "Cannot unlock database tables");
  if (--tablesLockCount_ == 0 && !DiskPageManager()->UnlockTablesByte())
    throw EABSException(20211, "Cannot unlock database tables");
  return true;
}

void TABSDiskDatabaseData::TruncateFreeTail() {
  // Another session of this process must not take a page while the tail is measured and
  // cut (the file's header lock does not exclude threads of one process).
  TCriticalSectionGuard guard(DataLock);
  if (PageManager) DiskPageManager()->TruncateFreeTail();
}

bool TABSDiskDatabaseData::GetRepairMode() {
  return PageManager && DiskPageManager()->GetFreeSpaceManager() && DiskPageManager()->GetFreeSpaceManager()->RepairMode;
}

void TABSDiskDatabaseData::SetRepairMode(bool repair) {
  if (PageManager && DiskPageManager()->GetFreeSpaceManager()) DiskPageManager()->GetFreeSpaceManager()->RepairMode = repair;
}

void TABSDiskDatabaseData::Commit(Integer session, bool flush) {
  TCriticalSectionGuard guard(DataLock);
  if (MultiUser && !lockManager_->PrepareCommit(session))
    throw EABSException(20233, "Cannot commit changes. Locks of modified tables failed");
  try {
    TABSDatabaseData::Commit(session, flush);
  } catch (...) {
    // A commit that failed writing left the file with the last committed state and had the
    // page manager drop the session's pages: the tables forget what they kept of the
    // changes, as in a rollback. (One refused by its checks kept them, to be committed.)
    if (PageManager && PageManager->GetSessionPageCount(session) == 0) {
      try {
        Rollback(session);
      } catch (...) {
        // The commit's error is the one reported.
      }
      // The transaction is over, as after a rollback: what the session writes next is
      // committed on its own.
      for (TABSBaseSession* s : Sessions)
        if (s->SessionID == session) s->InTransaction = false;
    }
    throw;
  }
  // The page manager's journal has the commit on the disk already (it may empty the journal
  // only once the commit's pages are there), whatever flush says: a commit left in the
  // operating system's buffers could be half-written by a power cut.
  if (flush) FlushBuffers();
  if (MultiUser) lockManager_->EndTransaction(session);
}

void TABSDiskDatabaseData::BeginSingleCommit(Integer session) {
  TCriticalSectionGuard guard(DataLock);
  if (!PageManager) throw EABSException(20129, kPointerIsNil);
  LockTables();
  PageManager->FoldSystemSession(session);
  DiskPageManager()->BeginPageRuns();
}

bool TABSDiskDatabaseData::EndSingleCommit(Integer session, bool keep) {
  TCriticalSectionGuard guard(DataLock);
  if (!PageManager) return false;
  const bool lost = PageManager->FoldLost();
  PageManager->UnfoldSystemSession();
  // Before the commit: pages that nothing will refer to go back to the free space outside
  // its journal, and the commit's own frees see them free.
  DiskPageManager()->EndPageRuns();
  const bool changed = lost || PageManager->HasSessionChanges(session);
  bool written = false;
  std::exception_ptr failure;
  try {
    if (keep && !lost) {
      PageManager->CommitSessionPages(session);
      written = true;
    } else {
      PageManager->RollbackSessionPages(session);
    }
  } catch (...) {
    failure = std::current_exception();
    // A failed commit gave the pages back already; anything else still held goes.
    try {
      PageManager->RollbackSessionPages(session);
    } catch (...) {
    }
  }
  if (!written && changed) {
    // Back ends made, renamed or dropped by the steps describe pages that are gone: every
    // one not in use is let go, and is found again from the file's table list.
    for (std::size_t i = Tables.size(); i-- > 0;)
      if (Tables[i]->Cursors.empty()) FreeTable(Tables[i].get());
    tableHints_.clear();
  }
  try {
    UnlockTables();
  } catch (...) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  return written || !keep;
}

void TABSDiskDatabaseData::Rollback(Integer session) {
  TCriticalSectionGuard guard(DataLock);
  if (MultiUser && lockManager_) lockManager_->EndTransaction(session);
  TABSDatabaseData::Rollback(session);
}

void TABSDiskDatabaseData::FlushBuffers() {
  if (PageManager) DiskPageManager()->FlushFileBuffers();
}
