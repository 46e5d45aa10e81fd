#include "dbengine/storage/table_lock_manager.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/disk_page_manager.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/random.h"

namespace {
constexpr Integer kUnlockAttempts = 4500;
constexpr Cardinal kUnlockDelayMs = 20;
constexpr Integer kCommitLockDelay = 100;
constexpr Integer kCommitLockAttempts = 900;
constexpr TABSTableLockType ltKeep = 2, ltTransactionWrite = 3, ltCommit = 4;
}  // namespace

bool TableLockCovers(TABSTableLockType a, TABSTableLockType b) {
  for (TABSTableLockType t = 0; t <= ltExclusive; ++t)
    if (TableLocksCompatible(a, t) && !TableLocksCompatible(b, t)) return false;
  return true;
}

TABSDatabaseTableLockManager::TABSDatabaseTableLockManager(Integer sessionCount, TABSDiskPageManager* pageManager)
    : sessionCount_(sessionCount), lists_(static_cast<std::size_t>(std::max(sessionCount, 0))),
      pageManager_(pageManager) {}

TABSDatabaseTableLockManager::LockList& TABSDatabaseTableLockManager::List(Integer session) {
  // A slot past the lists is one the file's locks have no bytes for either.
  if (session < 0 || session >= sessionCount_)
    throw EABSException(20200,
                        "Cannot set table lock. Try to repair database or to increase number of allowed connections");
  return lists_[static_cast<std::size_t>(session)];
}

TABSDatabaseTableLockManager::Lock* TABSDatabaseTableLockManager::Find(LockList& list, TABSTableLockType type,
                                                                      Integer table) {
  for (Lock& l : list)
    if (l.Type == type && l.Table == table) return &l;
  return nullptr;
}

bool TABSDatabaseTableLockManager::HasCoveringLock(const LockList& list, TABSTableLockType type, Integer table) {
  for (const Lock& l : list)
    if (l.Table == table && l.Type != type && TableLockCovers(l.Type, type)) return true;
  return false;
}

void TABSDatabaseTableLockManager::Add(LockList& list, TABSTableLockType type, Integer table, Byte callerFlag,
                                       bool inFile, const TABSRecordID& record) {
  if (Lock* l = Find(list, type, table)) {
    ++l->Count;
    return;
  }
  list.push_back({type, table, 1, inFile, callerFlag, record});
}

bool TABSDatabaseTableLockManager::Remove(LockList& list, TABSTableLockType type, Integer table, bool force) {
  Lock* l = Find(list, type, table);
  if (!l) throw EABSException(20202, "Cannot remove table lock. Lock not found");
  if (--l->Count > 0 && !force) return false;
  const bool inFile = l->InFile;
  list.erase(list.begin() + (l - list.data()));
  return inFile;
}

Integer TABSDatabaseTableLockManager::GetLockCount(Integer session, TABSTableLockType type, Integer table) const {
  if (session < 0 || session >= sessionCount_) return 0;
  for (const Lock& l : lists_[static_cast<std::size_t>(session)])
    if (l.Type == type && l.Table == table) return l.Count;
  return 0;
}

bool TABSDatabaseTableLockManager::HoldsLocks() const {
  for (const LockList& list : lists_)
    if (!list.empty()) return true;
  return false;
}

void TABSDatabaseTableLockManager::Pause(std::unique_lock<std::recursive_mutex>& guard, Cardinal ms) {
  if (guard.owns_lock()) {
    guard.unlock();
    Sleep(ms);
    guard.lock();
  } else {
    Sleep(ms);
  }
}

bool TABSDatabaseTableLockManager::LockTable(Integer session, TABSTableLockType type, Byte commitFlag,
                                             bool insideLock, Integer delayBase, Integer attempts,
                                             TABSTableLocksFile& file) {
  if (pageManager_->Exclusive) return true;
  std::unique_lock<std::recursive_mutex> guard(section_, std::defer_lock);
  if (!insideLock) guard.lock();
  LockList& list = List(session);
  const Integer table = file.StartPage();
  if (Lock* held = Find(list, type, table)) {
    if (type == ltKeep) return false;
    ++held->Count;
    return true;
  }
  if (HasCoveringLock(list, type, table)) {
    Add(list, type, table, 1, false);
    return true;
  }
  for (Integer attempt = 0; attempt < attempts; ++attempt) {
    bool locked = false;
    if (file.LockFile()) {
      if (file.CanLock(session, type, commitFlag != 0)) {
        if (type == ltExclusive) {
          locked = true;
        } else if (!file.LockTableByte(session, type)) {
          // The whole-file lock goes with the error, or every other process waits on it.
          file.UnlockFile();
          throw EABSException(20203, "Cannot set table lock");
        } else {
          locked = true;
        }
      }
      if (!(locked && type == ltExclusive)) file.UnlockFile();
    }
    if (locked) {
      Add(List(session), type, table, commitFlag, true);
      return true;
    }
    const Integer half = std::max(delayBase / 2, 0);
    Pause(guard, static_cast<Cardinal>(half + (half > 0 ? Random(half) : 0)));
  }
  return false;
}

bool TABSDatabaseTableLockManager::ReapplyCovered(Integer session, TABSTableLockType released,
                                                  TABSTableLocksFile& file,
                                                  std::unique_lock<std::recursive_mutex>& guard) {
  if (released != ltExclusive) {
    bool obtained = false;
    for (Integer i = 0; i < kUnlockAttempts && !(obtained = file.LockFile()); ++i) Pause(guard, kUnlockDelayMs);
    if (!obtained) return false;
  }
  bool result = true;
  for (Lock& l : List(session))
    if (l.Table == file.StartPage() && !l.InFile && TableLockCovers(released, l.Type)) {
      // A record lock's byte goes with the record it locks, as LockRecord writes it.
      result = l.Type == ltRecord ? file.LockRecordByte(session, l.Record) : file.LockTableByte(session, l.Type);
      l.InFile = true;
    }
  if (released != ltExclusive) file.UnlockFile();
  return result;
}

bool TABSDatabaseTableLockManager::UnlockTable(Integer session, TABSTableLockType type, bool force,
                                               bool tolerateMissing, TABSTableLocksFile& file) {
  if (pageManager_->Exclusive) return true;
  std::unique_lock<std::recursive_mutex> guard(section_);
  LockList& list = List(session);
  const Integer table = file.StartPage();
  if (!Find(list, type, table) && tolerateMissing) return true;
  if (!Remove(list, type, table, force)) return true;
  bool result = ReapplyCovered(session, type, file, guard);
  if (result) {
    result = false;
    for (Integer i = 0; i < kUnlockAttempts && !result; ++i) {
      if (type == ltExclusive) {
        result = file.UnlockFile();
      } else if (file.LockFile()) {
        const bool released = file.UnlockTableByte(session, type);
        file.UnlockFile();
        if (!released) throw EABSException(20204, "Cannot unlock table");
        result = true;
      }
      if (!result) Pause(guard, kUnlockDelayMs);
    }
  }
  if (!result) Add(List(session), type, table, 1, true);
  return result;
}

bool TABSDatabaseTableLockManager::LockRecord(Integer session, TABSTableLocksFile& file, Integer delay,
                                              Integer attempts, const TABSRecordID& record) {
  const Cardinal start = GetTickCount();
  // Taken also when the file is open exclusively: its sessions have ids of their own then,
  // and without record locks two of them could edit one record and lose one of the edits.
  std::unique_lock<std::recursive_mutex> guard(section_);
  LockList& list = List(session);
  const Integer table = file.StartPage();
  if (Find(list, ltRecord, table)) return false;
  const Lock* write = Find(list, ltTransactionWrite, table);
  if (Find(list, ltExclusive, table) || (write && write->CallerFlag == 0)) {
    Add(list, ltRecord, table, 1, false, record);
    return true;
  }
  for (Integer attempt = 0; attempt < attempts; ++attempt) {
    bool locked = false;
    if (file.LockFile()) {
      if (!file.IsRecordLockedByOthers(session, record)) {
        if (!file.LockRecordByte(session, record)) {
          // As for table bytes: the whole-file lock goes with the error.
          file.UnlockFile();
          throw EABSException(20205, "Cannot lock record");
        }
        locked = true;
      }
      file.UnlockFile();
    }
    if (locked) {
      Add(List(session), ltRecord, table, 1, true, record);
      return true;
    }
    Pause(guard, static_cast<Cardinal>(delay));
    if (GetTickCount() - start >= static_cast<Cardinal>(delay) * static_cast<Cardinal>(attempts)) break;
  }
  return false;
}

bool TABSDatabaseTableLockManager::UnlockRecord(Integer session, TABSTableLocksFile& file,
                                                const TABSRecordID& record) {
  std::unique_lock<std::recursive_mutex> guard(section_);
  LockList& list = List(session);
  const Integer table = file.StartPage();
  if (!Find(list, ltRecord, table)) return false;
  if (!Remove(list, ltRecord, table, false)) return true;
  for (Integer i = 0; i < kUnlockAttempts; ++i) {
    if (file.LockFile()) {
      const bool released = file.UnlockRecordByte(session, record);
      file.UnlockFile();
      if (!released) throw EABSException(20206, "Cannot unlock record");
      return true;
    }
    Pause(guard, kUnlockDelayMs);
  }
  // The byte is still in the file: forgotten here, nothing could give it back before the file
  // closes, the record would stay locked for everyone and the session's own next record lock
  // on the table would meet its own byte.
  Add(List(session), ltRecord, table, 1, true, record);
  return false;
}

bool TABSDatabaseTableLockManager::PrepareCommit(Integer session) {
  std::unique_lock<std::recursive_mutex> guard(section_);
  const LockList snapshot = List(session);
  bool result = true;
  for (const Lock& l : snapshot) {
    if (l.Type != ltTransactionWrite || HasCoveringLock(List(session), ltCommit, l.Table)) continue;
    TABSTableLocksFile file(pageManager_);
    file.Open(l.Table);
    result = LockTable(session, ltCommit, 1, true, kCommitLockDelay, kCommitLockAttempts, file);
    if (!result) break;
  }
  if (!result) {
    const LockList taken = List(session);
    for (const Lock& l : taken) {
      if (l.Type != ltCommit) continue;
      TABSTableLocksFile file(pageManager_);
      file.Open(l.Table);
      UnlockTable(session, ltCommit, false, false, file);
      if (Find(List(session), ltCommit, l.Table)) throw EABSException(20234, "Some table locks still exist");
    }
  }
  return result;
}

bool TABSDatabaseTableLockManager::EndTransaction(Integer session) {
  std::unique_lock<std::recursive_mutex> guard(section_);
  bool result = true;
  const LockList snapshot = List(session);
  for (const Lock& l : snapshot) {
    if (l.Type != ltRecord) continue;
    TABSTableLocksFile file(pageManager_);
    file.Open(l.Table);
    // A keep lock already held is kept: asked for again, LockTable refuses a second type-2
    // lock, and under an exclusive lock the second commit with a record lock would then keep
    // its write locks, which reach the file when the exclusive lock goes and shut out every
    // other writer of the table.
    if (!Find(List(session), ltKeep, l.Table))
      result = LockTable(session, ltKeep, 1, true, kCommitLockDelay, kCommitLockAttempts, file);
    if (!result) return false;
  }
  const LockList after = List(session);
  for (const Lock& l : after) {
    if (l.Type != ltTransactionWrite && l.Type != ltCommit) continue;
    TABSTableLocksFile file(pageManager_);
    file.Open(l.Table);
    UnlockTable(session, l.Type, true, false, file);
  }
  return result;
}
