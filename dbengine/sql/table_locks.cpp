#include "dbengine/sql/table_locks.h"

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/clock.h"

namespace {

constexpr Integer kReadAttempts = 900, kReadPauseMs = 100;
constexpr Integer kWriteAttempts = 1125, kWritePauseMs = 80;
constexpr Integer kReadRecordsLock = 1, kTransactionWriteLock = 3, kWriteLock = 4;

bool InTransaction(const TABSCursor& cursor) { return cursor.Session != nullptr && cursor.Session->InTransaction; }

}  // namespace

bool TakesTableLocks(const TABSCursor& cursor) { return !InTransaction(cursor); }

bool TryReadLock(TABSCursor& cursor) { return cursor.LockTable(kReadRecordsLock, 2, 20, true); }

bool ReleaseReadLock(TABSCursor& cursor) { return cursor.UnlockTable(kReadRecordsLock, true); }

bool LockForReading(const std::function<bool()>& attempt, const std::function<bool()>& release) {
  for (Integer i = 0; i < kReadAttempts; ++i) {
    if (attempt()) return true;
    if (!release()) throw EABSException(20226, "Cannot unlock table");
    Sleep(kReadPauseMs);
  }
  return false;
}

bool LockForReading(const std::vector<TABSCursor*>& cursors) {
  std::vector<TABSCursor*> taken;
  return LockForReading(
      [&] {
        taken.clear();
        for (TABSCursor* c : cursors) {
          if (InTransaction(*c)) continue;
          if (!TryReadLock(*c)) return false;
          taken.push_back(c);
        }
        return true;
      },
      [&] {
        for (TABSCursor* c : taken)
          if (!ReleaseReadLock(*c)) return false;
        return true;
      });
}

void UnlockAfterReading(const std::vector<TABSCursor*>& cursors) {
  for (TABSCursor* c : cursors)
    if (!InTransaction(*c) && !c->UnlockTable(kReadRecordsLock, true)) throw EABSException(20227, "Cannot unlock table");
}

TABSTableDataHold::~TABSTableDataHold() {
  try {
    cursor_.UnlockTableData();
  } catch (...) {
    // Leaving anyway: the cursor lost its table data, and with it what was held.
  }
}

TABSWriteLock::TABSWriteLock(TABSCursor& cursor, Integer code, void (*beforeWait)(TABSCursor&),
                             void (*afterWait)(TABSCursor&))
    : cursor_(cursor) {
  if (InTransaction(cursor)) return;
  for (Integer attempt = 0; attempt < kWriteAttempts && !held_; ++attempt) {
    held_ = cursor.LockTable(kWriteLock, 1, 0, false);
    if (held_) break;
    if (beforeWait) beforeWait(cursor);
    Sleep(kWritePauseMs);
    if (afterWait) afterWait(cursor);
  }
  if (!held_) throw EABSException(code, "Table is locked");
  heldThree_ = cursor.LockTable(kTransactionWriteLock, 1, 0, false);
}

TABSWriteLock::~TABSWriteLock() {
  try {
    if (heldThree_) cursor_.UnlockTable(kTransactionWriteLock, false);
    if (held_) cursor_.UnlockTable(kWriteLock, false);
  } catch (...) {
    // Leaving anyway; the session's locks go with it.
  }
}
