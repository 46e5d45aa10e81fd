// TABSDiskTablePagesCacheManager: lets a session of a multi-user database use cached pages
// without re-reading their change counters while that cannot matter. While a session holds
// read (type 1) or write (type 4) locks on a table, the table's change stamp, read once
// under those locks, stays valid; a page confirmed for the session under the same stamp is
// current without touching the file. Records are per process and per session, created on
// first use; session ids -2 and -1 have entries of their own.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/object.h"
#include "platform/rtl/types.h"

class TABSDiskTablePagesCacheManager : public TObject {
 public:
  void TableReadLocked(Integer session, Integer table);
  void TableReadUnlocked(Integer session, Integer table);
  void TableWriteLocked(Integer session, Integer table);
  void TableWriteUnlocked(Integer session, Integer table);
  bool IsStampKnown(Integer session, Integer table);
  // The first stamp of a locked period wins.
  void SetStamp(Integer session, Integer table, Integer stamp);
  // The table the session works on from now, until RemoveTable.
  void PushTable(Integer session, Integer table);
  void RemoveTable(Integer session, Integer table);
  // True when the session works on a table that it holds locked with a known stamp; stamp
  // receives the table's stamp (-1 when none) whenever there is a current table.
  bool GetCurrentStamp(Integer session, Integer& stamp);

 private:
  struct TableInfo {
    Integer Table;
    Integer ReadLocks = 0;
    Integer WriteLocks = 0;
    bool StampKnown = false;
    Integer Stamp = -1;
  };
  struct SessionInfo {
    std::vector<TableInfo> Tables;  // in order of first use
    std::vector<Integer> Current;   // current tables, the last one in use
  };
  SessionInfo& Session(Integer session);
  TableInfo& Table(Integer session, Integer table);
  // Before a count rises: a record without locks starts afresh.
  static void BeforeLock(TableInfo& info);
  static void AfterUnlock(TableInfo& info);

  std::vector<std::unique_ptr<SessionInfo>> sessions_;  // index session + 2
};
