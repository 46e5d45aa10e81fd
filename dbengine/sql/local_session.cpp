#include "dbengine/sql/local_session.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/memory_database_data.h"
#include "platform/rtl/strings.h"

TABSDatabaseData* GlobalMemoryDatabase() {
  static TABSMemoryDatabaseData* database = new TABSMemoryDatabaseData();  // lives for the whole run
  return database;
}

TABSLocalSession::~TABSLocalSession() {
  if (DatabaseData) DatabaseData->RemoveSession(this);
}

bool TABSLocalSession::MatchesDatabaseData(TABSDatabaseData* data) const {
  if (DatabaseName == "MEMORY" || DatabaseName == "TEMP") return AnsiUpperCase(data->DatabaseFileName) == DatabaseName;
  return AnsiUpperCase(data->DatabaseFileName) == AnsiUpperCase(DatabaseFileName);
}

TABSDatabaseData* TABSLocalSession::FindDatabaseData() const {
  if (DatabaseName == "MEMORY") GlobalMemoryDatabase();
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  for (TABSDatabaseData* data : list.Items)
    if (MatchesDatabaseData(data)) return data;
  return nullptr;
}

TABSDatabaseData* TABSLocalSession::FindOrCreateDatabaseData() {
  TABSDatabaseData* data = FindDatabaseData();
  if (data == nullptr) throw EABSException(30058, "Not implemented yet");
  return data;
}

void TABSLocalSession::SetConnected(bool connected) {
  if (connected == IsConnected()) return;
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  if (connected) {
    TABSDatabaseData* data = FindOrCreateDatabaseData();
    data->AddSession(this);
    DatabaseData = data;
    ReadOnly = data->ReadOnly;
  } else {
    DatabaseData->RemoveSession(this);
    DatabaseData = nullptr;
  }
}

void TABSLocalSession::CreateDatabase() {
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  if (FindDatabaseData() != nullptr) throw EABSException(20092, "Cannot create database. Database is already open");
  throw EABSException(30058, "Not implemented yet");
}

void TABSLocalSession::GetTableNames(TStrings& list) {
  DatabaseData = FindOrCreateDatabaseData();
  DatabaseData->GetTableNames(list);
}

bool TABSLocalSession::TableExists(const AnsiString& tableName) {
  DatabaseData = FindOrCreateDatabaseData();
  return DatabaseData->TableExists(tableName);
}

void TABSLocalSession::Commit(bool flush) {
  CheckInTransaction();
  DatabaseData->Commit(SessionID, flush);
  InTransaction = false;
}

void TABSLocalSession::Rollback() {
  CheckInTransaction();
  DatabaseData->Rollback(SessionID);
  InTransaction = false;
}

void TABSLocalSession::FlushBuffers() {
  if (DatabaseData) DatabaseData->FlushBuffers();
}
