// TABSActiveSessionsFile: the connection slots of a database file shared by processes. A
// direct internal file of page type 5 whose size is the slot count; a session owns slot n
// while it holds the byte-range lock on file byte n. Its data are never written. Every
// change of slot locks happens under the file's whole-file lock.
#pragma once

#include <memory>

#include "dbengine/storage/internal_direct_file.h"

class TABSActiveSessionsFile : public TObject {
 public:
  explicit TABSActiveSessionsFile(TABSDiskPageManager* pageManager) : pageManager_(pageManager) {}

  // A new file of slotCount slots; returns its start page.
  Integer Create(Integer slotCount);
  void Open(Integer startPage);
  void Close();
  // A free slot, locked for the caller (0 when single-user). 20094 when none is free.
  Integer Connect();
  void Disconnect(Integer slot);
  // Takes every slot when none is held; false otherwise.
  bool TryLockAllSlots();
  void UnlockAllSlots();
  Integer GetSlotCount() const { return slotCount_; }

 private:
  // The whole-file lock with the engine's wait; the work goes on without it.
  void LockFileWithRetry();

  TABSDiskPageManager* pageManager_;                // not owned
  std::unique_ptr<TABSInternalDBDirectAccessFile> file_;  // while open
  Integer slotCount_ = 0;                           // connections allowed at once
};
