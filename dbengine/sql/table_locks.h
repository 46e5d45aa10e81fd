// The table locks of statements: a reading statement takes the read lock of all its tables
// at once or none, retrying 900 times 100 ms apart; a writing statement takes the write lock
// (type 4) with 1125 single attempts 80 ms apart and, when it can be had, lock 3. Inside a
// transaction statements take no table locks of their own. Waits go through the clock.
#pragma once

#include <functional>
#include <vector>

#include "dbengine/storage/cursor.h"

// Read locks of every cursor: false when they could not all be had within 900 attempts;
// 20226 "Cannot unlock table" when an attempt's locks cannot be released.
bool LockForReading(const std::vector<TABSCursor*>& cursors);
// The same for locks that attempt tries to take all at once (true when it had them all) and
// release gives back after an attempt that failed (false when one could not be: 20226).
bool LockForReading(const std::function<bool()>& attempt, const std::function<bool()>& release);
// Whether a statement takes locks of its own on the cursor's table: not inside a transaction.
bool TakesTableLocks(const TABSCursor& cursor);
// One try at the read lock of the cursor's table (two attempts 20 ms apart, beside other
// readers' locks), and giving it back; false when refused.
bool TryReadLock(TABSCursor& cursor);
bool ReleaseReadLock(TABSCursor& cursor);
// Releases them: 20227 "Cannot unlock table" on failure.
void UnlockAfterReading(const std::vector<TABSCursor*>& cursors);

// The table data (the database's section) of a cursor, held for the lifetime of the object.
// UPDATE and DELETE change their rows under it, so that other sessions of this process see
// all of a statement's changes or none: the in-memory database has no table locks that would
// keep them out meanwhile.
class TABSTableDataHold {
 public:
  explicit TABSTableDataHold(TABSCursor& cursor) : cursor_(cursor) { cursor_.LockTableData(); }
  ~TABSTableDataHold();
  TABSTableDataHold(const TABSTableDataHold&) = delete;
  TABSTableDataHold& operator=(const TABSTableDataHold&) = delete;
  // For TABSWriteLock's pauses: the table data is given up while the statement waits for the
  // table, which another thread of this process may hold and need the section to let go.
  static void Release(TABSCursor& cursor) { cursor.UnlockTableData(); }
  static void Retake(TABSCursor& cursor) { cursor.LockTableData(); }

 private:
  TABSCursor& cursor_;
};

// The write lock of one table, held for the lifetime of the object (none in a transaction).
class TABSWriteLock {
 public:
  // code: the error raised when the lock is refused 1125 times ("Table is locked").
  // beforeWait / afterWait run around each pause (UPDATE and DELETE give up their table-data
  // lock meanwhile).
  TABSWriteLock(TABSCursor& cursor, Integer code, void (*beforeWait)(TABSCursor&) = nullptr,
                void (*afterWait)(TABSCursor&) = nullptr);
  ~TABSWriteLock();
  TABSWriteLock(const TABSWriteLock&) = delete;
  TABSWriteLock& operator=(const TABSWriteLock&) = delete;

 private:
  TABSCursor& cursor_;
  bool held_ = false;       // lock 4
  bool heldThree_ = false;  // lock 3
};
