#include "dbengine/storage/active_sessions_file.h"

#include <algorithm>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"

Integer TABSActiveSessionsFile::Create(Integer slotCount) {
  TABSInternalDBDirectAccessFile file(pageManager_, ptActiveSessionList);
  file.Create(slotCount);
  return file.GetStartPage();
}

void TABSActiveSessionsFile::Open(Integer startPage) {
  file_ = std::make_unique<TABSInternalDBDirectAccessFile>(pageManager_, ptActiveSessionList);
  file_->Open(startPage);
  slotCount_ = std::min(file_->GetSize(), file_->GetLoadedSize());
}

void TABSActiveSessionsFile::Close() { file_.reset(); }

void TABSActiveSessionsFile::LockFileWithRetry() {
  RetryLock(LockRetryAttempts, LockRetryDelayMs, [this] { return file_->LockFile(); });
}

Integer TABSActiveSessionsFile::Connect() {
  if (!pageManager_->MultiUser) return 0;
  LockFileWithRetry();
  Integer slot = -1;
  for (Integer n = 0; n < slotCount_ && slot < 0; ++n)
    if (file_->LockByte(n)) slot = n;
  if (!file_->UnlockFile()) throw EABSException(20093, "Cannot unlock sessions file");
  if (slot < 0)
    throw EABSException(20094,
                        "Cannot connect session. Maximum connections quantity exceeded or database is open in "
                        "single-user mode");
  return slot;
}

void TABSActiveSessionsFile::Disconnect(Integer slot) {
  if (!pageManager_->MultiUser) return;
  LockFileWithRetry();
  const bool released = file_->UnlockByte(slot);
  // The whole-file lock goes before either error: kept, it would shut every process out.
  const bool unlocked = file_->UnlockFile();
  if (!released) throw EABSException(20095, "Cannot disconnect session");
  if (!unlocked) throw EABSException(20096, "Cannot unlock sessions file");
}

bool TABSActiveSessionsFile::TryLockAllSlots() {
  LockFileWithRetry();
  // The slots as one range per page: a slot held by anyone else overlaps it, as it would
  // meet its own byte's lock.
  const bool free = file_->LockRegion(0, slotCount_);
  if (!file_->UnlockFile()) throw EABSException(20240, "Cannot unlock sessions file");
  return free;
}

void TABSActiveSessionsFile::UnlockAllSlots() {
  LockFileWithRetry();
  file_->UnlockRegion(0, slotCount_);
  if (!file_->UnlockFile()) throw EABSException(20241, "Cannot unlock sessions file");
}
