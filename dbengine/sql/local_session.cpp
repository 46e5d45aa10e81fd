#include "dbengine/sql/local_session.h"

#include <sys/stat.h>

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/disk_database_data.h"
#include "dbengine/storage/memory_database_data.h"
#include "dbengine/storage/temp_database_data.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/strings.h"

namespace {

// "MEMORY" and "TEMP" live from the engine's start to its end. They are made under the list
// of open databases' lock, which their constructors take again (the lock is re-entrant), so
// that no second lock can be taken in the other order.
TABSDatabaseData* memoryDatabase = nullptr;
TABSDatabaseData* temporaryDatabase = nullptr;

}  // namespace

TABSDatabaseData* GlobalMemoryDatabase() {
  TCriticalSectionGuard guard(OpenDatabases().Lock);
  if (memoryDatabase == nullptr) memoryDatabase = new TABSMemoryDatabaseData();
  return memoryDatabase;
}

TABSDatabaseData* GlobalTemporaryDatabase() {
  TCriticalSectionGuard guard(OpenDatabases().Lock);
  if (temporaryDatabase == nullptr) temporaryDatabase = new TABSTemporaryDatabaseData();
  return temporaryDatabase;
}

void FreeOpenDatabases() {
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  memoryDatabase = nullptr;
  temporaryDatabase = nullptr;
  // Each back end leaves the list as it is destroyed.
  while (!list.Items.empty()) delete list.Items.front();
}

TABSLocalSession::~TABSLocalSession() {
  try {
    SetConnected(false);
  } catch (...) {
    // A session going away leaves its database whatever happens.
  }
}

namespace {

// Two names denote one database when they reach one file: the same device and inode, so a
// relative name, a link and the full name agree, while names differing only in letter case
// stay two files, as on the file system. A file not there yet is known by its full name.
bool SameDatabaseFile(const AnsiString& a, const AnsiString& b) {
  struct stat first {}, second {};
  if (::stat(AnsiToUtf8(a).c_str(), &first) == 0 && ::stat(AnsiToUtf8(b).c_str(), &second) == 0)
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  return ExpandFileName(a) == ExpandFileName(b);
}

}  // namespace

bool TABSLocalSession::MatchesDatabaseData(TABSDatabaseData* data) const {
  if (IsGlobalName()) return AnsiUpperCase(data->DatabaseFileName) == DatabaseName;
  auto* disk = dynamic_cast<TABSDiskDatabaseData*>(data);
  return disk && SameDatabaseFile(disk->DatabaseFileName, DatabaseFileName) &&
         AnsiUpperCase(disk->SessionName) == AnsiUpperCase(SessionName);
}

TABSDatabaseData* TABSLocalSession::FindDatabaseData() const {
  if (DatabaseName == "MEMORY") GlobalMemoryDatabase();
  if (DatabaseName == "TEMP") GlobalTemporaryDatabase();
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  for (TABSDatabaseData* data : list.Items)
    if (MatchesDatabaseData(data)) return data;
  return nullptr;
}

TABSDatabaseData* TABSLocalSession::NewDiskDatabaseData() {
  auto* data = new TABSDiskDatabaseData();  // listed in OpenDatabases by its constructor
  data->DatabaseFileName = DatabaseFileName;
  data->ReadOnly = ReadOnly;
  // A file made with no session slot would refuse every multi-user connection: a session
  // that names no count leaves the back end's own.
  data->MaxConnections = MaxConnections > 0 ? MaxConnections : data->MaxConnections;
  data->Password = Password;
  data->PageSize = PageSize;
  data->PagesPerExtent = PagesPerExtent;
  data->SessionName = SessionName;
  return data;
}

TABSDatabaseData* TABSLocalSession::FindOrCreateDatabaseData() {
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  TABSDatabaseData* data = FindDatabaseData();
  // A file this process holds open already is shared as it was opened: a session asking to
  // write a file that an earlier session opened read-only works read-only too, and says so
  // in its ReadOnly once connected, until every session of the file has left. The single-user
  // ownership of the file belongs to that one open; a second handle writing beside it would
  // bypass the ownership and the page cache every session of the file shares.
  return data ? data : NewDiskDatabaseData();
}

void TABSLocalSession::FreeIfUnused(TABSDatabaseData* data) {
  if (dynamic_cast<TABSDiskDatabaseData*>(data) && data->Sessions.empty()) data->FreeIfDetached();
}

void TABSLocalSession::SetConnected(bool connected) {
  if (connected == IsConnected()) return;
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  if (!connected) {
    TABSDatabaseData* data = DatabaseData;
    DatabaseData = nullptr;
    // The back end rolls back a transaction left open; the session holds none afterwards
    // either way, so that no later Commit or Rollback reaches for the database it left.
    try {
      data->RemoveSession(this);
    } catch (...) {
      InTransaction = false;
      FreeIfUnused(data);
      throw;
    }
    InTransaction = false;
    FreeIfUnused(data);
    return;
  }
  TABSDatabaseData* data = FindOrCreateDatabaseData();
  try {
    data->AddSession(this);
  } catch (...) {
    FreeIfUnused(data);
    throw;
  }
  if (auto* disk = dynamic_cast<TABSDiskDatabaseData*>(data);
      disk && disk->IsEncrypted() && !disk->Password.Password.empty() && Password.Password != disk->Password.Password) {
    // The file is open already with its password, and its pages are decrypted for every
    // session it holds: a session refused here must not stay among them.
    try {
      data->RemoveSession(this);
    } catch (...) {
    }
    FreeIfUnused(data);
    throw EABSException(20298, "Database password is invalid.");
  }
  DatabaseData = data;
  ReadOnly = data->ReadOnly;
  if (auto* disk = dynamic_cast<TABSDiskDatabaseData*>(data)) {
    Password = disk->Password;
    // Bytes 18..25 of the main header: the format version as a double.
    if (TABSDiskPageManager* pages = disk->DiskPageManager()) std::memcpy(&FileVersion, pages->GetDatabaseHeader() + 18, 8);
    PageSize = disk->PageSize;
    PagesPerExtent = disk->PagesPerExtent;
    MaxConnections = disk->MaxConnections;
  }
}

bool TABSLocalSession::GetRepairMode() {
  auto* disk = dynamic_cast<TABSDiskDatabaseData*>(DatabaseData);
  return disk && disk->GetRepairMode();
}

void TABSLocalSession::SetRepairMode(bool repair) {
  if (auto* disk = dynamic_cast<TABSDiskDatabaseData*>(DatabaseData)) disk->SetRepairMode(repair);
}

void TABSLocalSession::TruncateFreeTail() {
  if (auto* disk = dynamic_cast<TABSDiskDatabaseData*>(DatabaseData)) disk->TruncateFreeTail();
}

void TABSLocalSession::CreateDatabase() {
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  if (IsGlobalName() || FindDatabaseData() != nullptr)
    throw EABSException(20092, "Cannot create database. Database is already open");
  TABSDatabaseData* data = NewDiskDatabaseData();
  try {
    data->CreateDatabase();
  } catch (...) {
    data->FreeIfDetached();
    throw;
  }
  data->FreeIfDetached();
}

TABSDatabaseData& TABSLocalSession::ReachedDatabase() {
  if (DatabaseData) return *DatabaseData;
  TABSDatabaseData* data = FindDatabaseData();
  // A database file is reached through a connected session only: a disk database made here
  // would hold no session, so no disconnect would ever free it or take it off the list.
  if (data == nullptr || !IsGlobalName()) throw EABSException(20151, "Pointer is nil");
  DatabaseData = data;
  return *data;
}

void TABSLocalSession::GetTableNames(TStrings& list) { ReachedDatabase().GetTableNames(list); }

bool TABSLocalSession::TableExists(const AnsiString& tableName) { return ReachedDatabase().TableExists(tableName); }

// A transaction lives in a database: a session with none (marked by StartTransaction while
// not connected) has none to end, and is refused as outside one.
void TABSLocalSession::CheckConnectedTransaction() const {
  if (DatabaseData == nullptr) throw EABSException(20229, "Database is not within a transaction. Cannot perform operation");
  CheckInTransaction();
}

void TABSLocalSession::Commit(bool flush) {
  CheckConnectedTransaction();
  DatabaseData->Commit(SessionID, flush);
  InTransaction = false;
}

void TABSLocalSession::Rollback() {
  CheckConnectedTransaction();
  DatabaseData->Rollback(SessionID);
  InTransaction = false;
}

void TABSLocalSession::FlushBuffers() {
  if (DatabaseData) DatabaseData->FlushBuffers();
}
