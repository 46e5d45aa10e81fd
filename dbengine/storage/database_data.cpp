#include "dbengine/storage/database_data.h"

#include <algorithm>
#include <string_view>

#include "dbengine/storage/cursor.h"
#include "dbengine/storage/table_data.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/strings.h"

TABSDatabaseList& OpenDatabases() {
  static TABSDatabaseList list;
  return list;
}

TABSDatabaseData::TABSDatabaseData() {
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  list.Items.push_back(this);
}

TABSDatabaseData::~TABSDatabaseData() {
  while (!Tables.empty()) FreeTable(Tables.back().get());
  TABSDatabaseList& list = OpenDatabases();
  TCriticalSectionGuard guard(list.Lock);
  std::erase(list.Items, this);
}

bool TABSDatabaseData::TableExists(const AnsiString& tableName) {
  TCriticalSectionGuard guard(DataLock);
  TStringList names;
  GetTableNames(names);
  return names.IndexOf(tableName) >= 0;
}

bool TABSDatabaseData::OpenTableExists(const AnsiString& tableName) {
  TCriticalSectionGuard guard(DataLock);
  TAnsiNameTest sameName(tableName);
  for (const auto& table : Tables)
    if (sameName.Matches(table->TableName)) return true;
  return false;
}

void TABSDatabaseData::AddSession(TABSBaseSession* session) {
  TCriticalSectionGuard guard(DataLock);
  Sessions.push_back(session);
  session->SessionID = 0;
}

void TABSDatabaseData::RemoveSession(TABSBaseSession* session) {
  TCriticalSectionGuard guard(DataLock);
  std::erase(Sessions, session);
}

bool TABSDatabaseData::FreeIfDetached() {
  if (!Sessions.empty()) return false;
  delete this;
  return true;
}

void TABSDatabaseData::GetTableNames(TStrings& list) {
  TCriticalSectionGuard guard(DataLock);
  for (const auto& table : Tables) list.Add(table->TableName);
}

TABSTableData* TABSDatabaseData::FindTableData(TABSCursor* cursor) {
  TCriticalSectionGuard guard(DataLock);
  // Every open of a table looks here. The name is nearly always written as the table was
  // made, and no two tables' names differ only in case (making one replaces the other): a
  // table of exactly this name is the one. Else ASCII names compare without upper-cased
  // copies.
  // Names of one length usually differ in their last bytes (T1, T2; numbered generated
  // names): those are compared first.
  const AnsiString& name = cursor->TableName;
  const std::size_t size = name.size();
  for (const auto& table : Tables) {
    const AnsiString& other = table->TableName;
    if (other.size() == size && (size == 0 || (other[size - 1] == name[size - 1] && other == name)))
      return table.get();
  }
  TAnsiNameTest sameName(name);
  for (const auto& table : Tables)
    if (sameName.Matches(table->TableName)) return table.get();
  return nullptr;
}

TABSTableData* TABSDatabaseData::GetTableData(TABSCursor* cursor) {
  TCriticalSectionGuard guard(DataLock);
  TABSTableData* table = FindTableData(cursor);
  return table ? table : CreateTableData(cursor);
}

void TABSDatabaseData::Commit(Integer session, bool) {
  TCriticalSectionGuard guard(DataLock);
  if (PageManager) PageManager->CommitSessionPages(session);
  // Tables that keep a session's undo log of their own (in-memory tables) must drop it
  // here: kept past the commit, a later rollback of the session would undo committed rows.
  for (const auto& table : Tables) table->Commit(session);
}

void TABSDatabaseData::Rollback(Integer session) {
  TCriticalSectionGuard guard(DataLock);
  if (PageManager) PageManager->RollbackSessionPages(session);
  for (const auto& table : Tables) table->Rollback(session);
}

void TABSDatabaseData::FreeTable(TABSTableData* table) {
  auto it = std::find_if(Tables.begin(), Tables.end(), [table](const auto& owned) { return owned.get() == table; });
  if (it == Tables.end()) return;
  std::unique_ptr<TABSTableData> owned = std::move(*it);
  Tables.erase(it);
  ++TablesFreed;
}
