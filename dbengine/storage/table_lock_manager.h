// TABSDatabaseTableLockManager: table and record locks of the sessions of one database
// file. Within the process each session's locks are kept in memory, so locks are
// re-entrant and a stronger lock stands in for weaker ones on the same table; between
// processes they are published as lock bytes of each table's locks file, always checked and
// changed under that file's whole-file lock. A table is named by its locks file's start page.
#pragma once

#include <mutex>
#include <vector>

#include "dbengine/storage/table_locks_file.h"

// Whether lock type a stands in for b: everything compatible with a is compatible with b.
bool TableLockCovers(TABSTableLockType a, TABSTableLockType b);

// Lock lists still holding locks are not reported by the destructor: a destructor that
// throws ends the process. The disk database reports them when it closes the file (20201).
class TABSDatabaseTableLockManager : public TObject {
 public:
  // One lock list per session slot.
  TABSDatabaseTableLockManager(Integer sessionCount, TABSDiskPageManager* pageManager);

  // commitFlag lets a type 3 through another session's type 2 (the commit's upgrade).
  // Tries attempts times, sleeping delayBase / 2 plus a random part below delayBase / 2.
  bool LockTable(Integer session, TABSTableLockType type, Byte commitFlag, bool insideLock, Integer delayBase,
                 Integer attempts, TABSTableLocksFile& file);
  // 20202 for a lock not held, unless tolerateMissing.
  bool UnlockTable(Integer session, TABSTableLockType type, bool force, bool tolerateMissing,
                   TABSTableLocksFile& file);
  // False when the session already locks a record of the table; gives up after attempts
  // tries or delay x attempts ms.
  bool LockRecord(Integer session, TABSTableLocksFile& file, Integer delay, Integer attempts,
                  const TABSRecordID& record);
  bool UnlockRecord(Integer session, TABSTableLocksFile& file, const TABSRecordID& record);
  // A type 4 beside each type 3 of the session; 20234 when a failure leaves some behind.
  bool PrepareCommit(Integer session);
  // Keeps type 2 where the session locks records, then drops its types 3 and 4.
  bool EndTransaction(Integer session);

  // How many times the session took the lock (0 when it holds none).
  Integer GetLockCount(Integer session, TABSTableLockType type, Integer table) const;
  // Whether any session still holds a lock: the owner checks before it lets the manager go.
  bool HoldsLocks() const;

 private:
  struct Lock {
    TABSTableLockType Type;
    Integer Table;
    Integer Count;
    bool InFile;      // held as a lock byte (type 6: as the whole-file lock)
    Byte CallerFlag;  // 1 for a lock granted through a covering one
    // The record a record lock (type 5) holds: the file must name it beside the lock byte
    // when a covering lock goes, or other openers would test a stale record against it.
    TABSRecordID Record{};
  };
  using LockList = std::vector<Lock>;

  LockList& List(Integer session);
  static Lock* Find(LockList& list, TABSTableLockType type, Integer table);
  static bool HasCoveringLock(const LockList& list, TABSTableLockType type, Integer table);
  static void Add(LockList& list, TABSTableLockType type, Integer table, Byte callerFlag, bool inFile,
                  const TABSRecordID& record = {});
  // Whether the removed record was in the file; 20202 when there is none.
  static bool Remove(LockList& list, TABSTableLockType type, Integer table, bool force);
  bool ReapplyCovered(Integer session, TABSTableLockType released, TABSTableLocksFile& file,
                      std::unique_lock<std::recursive_mutex>& guard);
  // Sleeps with the section left, when the caller entered it.
  void Pause(std::unique_lock<std::recursive_mutex>& guard, Cardinal ms);

  Integer sessionCount_;                 // the database's slot count
  std::vector<LockList> lists_;          // index = session slot
  std::recursive_mutex section_;         // serialises all lock operations of the process
  TABSDiskPageManager* pageManager_;     // not owned; its Exclusive flag grants everything
};
