#include "dbengine/storage/table_pages_cache_manager.h"

#include <algorithm>

TABSDiskTablePagesCacheManager::SessionInfo& TABSDiskTablePagesCacheManager::Session(Integer session) {
  // An id below -2 would index before the array and overwrite other memory; it shares the
  // first entry instead.
  const auto index = static_cast<std::size_t>(std::max(session + 2, 0));
  if (sessions_.size() <= index) sessions_.resize(index + 1);
  if (!sessions_[index]) sessions_[index] = std::make_unique<SessionInfo>();
  return *sessions_[index];
}

TABSDiskTablePagesCacheManager::TableInfo& TABSDiskTablePagesCacheManager::Table(Integer session, Integer table) {
  std::vector<TableInfo>& tables = Session(session).Tables;
  for (TableInfo& info : tables)
    if (info.Table == table) return info;
  tables.push_back(TableInfo{table});
  return tables.back();
}

void TABSDiskTablePagesCacheManager::BeforeLock(TableInfo& info) {
  if (info.ReadLocks == 0 && info.WriteLocks == 0) {
    info.StampKnown = false;
    info.Stamp = -1;
  }
}

void TABSDiskTablePagesCacheManager::AfterUnlock(TableInfo& info) { BeforeLock(info); }

void TABSDiskTablePagesCacheManager::TableReadLocked(Integer session, Integer table) {
  TableInfo& info = Table(session, table);
  BeforeLock(info);
  ++info.ReadLocks;
}

void TABSDiskTablePagesCacheManager::TableReadUnlocked(Integer session, Integer table) {
  TableInfo& info = Table(session, table);
  if (info.ReadLocks == 0) return;
  --info.ReadLocks;
  AfterUnlock(info);
}

void TABSDiskTablePagesCacheManager::TableWriteLocked(Integer session, Integer table) {
  TableInfo& info = Table(session, table);
  BeforeLock(info);
  ++info.WriteLocks;
}

void TABSDiskTablePagesCacheManager::TableWriteUnlocked(Integer session, Integer table) {
  TableInfo& info = Table(session, table);
  if (info.WriteLocks == 0) return;
  --info.WriteLocks;
  AfterUnlock(info);
}

bool TABSDiskTablePagesCacheManager::IsStampKnown(Integer session, Integer table) {
  return Table(session, table).StampKnown;
}

void TABSDiskTablePagesCacheManager::SetStamp(Integer session, Integer table, Integer stamp) {
  TableInfo& info = Table(session, table);
  if (info.StampKnown) return;
  info.Stamp = stamp;
  info.StampKnown = true;
}

void TABSDiskTablePagesCacheManager::PushTable(Integer session, Integer table) {
  Table(session, table);
  Session(session).Current.push_back(table);
}

void TABSDiskTablePagesCacheManager::RemoveTable(Integer session, Integer table) {
  std::vector<Integer>& current = Session(session).Current;
  const auto it = std::find(current.begin(), current.end(), table);
  if (it != current.end()) current.erase(it);
}

bool TABSDiskTablePagesCacheManager::GetCurrentStamp(Integer session, Integer& stamp) {
  const std::vector<Integer>& current = Session(session).Current;
  if (current.empty()) return false;
  const TableInfo& info = Table(session, current.back());
  stamp = info.Stamp;
  return info.ReadLocks + info.WriteLocks > 0 && info.StampKnown;
}
