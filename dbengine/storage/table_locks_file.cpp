#include "dbengine/storage/table_locks_file.h"

#include <cstring>
#include <utility>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/disk_page_manager.h"
#include "dbengine/storage/page.h"

namespace {

constexpr Integer kBytesPerSlot = 12;
constexpr Integer kRecordIdSize = 6;

// 1 where a lock of the column's type may be taken while another session holds the row's.
constexpr Byte kCompatible[7][7] = {
    {1, 1, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 0, 1, 0}, {1, 1, 1, 0, 1, 1, 0}, {1, 1, 0, 0, 0, 1, 0},
    {1, 0, 1, 0, 0, 1, 0}, {1, 1, 1, 1, 1, 1, 0}, {0, 0, 0, 0, 0, 0, 0},
};

void PackRecordId(Byte* p, const TABSRecordID& id) {
  std::memcpy(p, &id.PageNo, 4);
  std::memcpy(p + 4, &id.RecordNo, 2);
}

}  // namespace

bool TableLocksCompatible(TABSTableLockType held, TABSTableLockType requested) {
  return held < 7 && requested < 7 && kCompatible[held][requested] != 0;
}

TABSInternalDBDirectAccessFile& TABSTableLocksFile::File(Integer nilCode) const {
  if (!file_) throw EABSException(nilCode, "Nil pointer occured");
  return *file_;
}

Integer TABSTableLocksFile::Create(Integer slotCount) {
  slotCount_ = slotCount;
  file_ = std::make_unique<TABSInternalDBDirectAccessFile>(pageManager_, ptTableLocks);
  file_->Create(kBytesPerSlot * slotCount);
  return file_->GetStartPage();
}

void TABSTableLocksFile::Open(Integer startPage) {
  // The chain is read, and its pages checked, here: a damaged file stops the table's open
  // rather than a later lock. A file that cannot be read leaves the object closed.
  auto file = std::make_unique<TABSInternalDBDirectAccessFile>(pageManager_, ptTableLocks);
  file->Open(startPage);
  slotCount_ = file->GetSize() / kBytesPerSlot;
  file_ = std::move(file);
}

void TABSTableLocksFile::Close() { file_.reset(); }

void TABSTableLocksFile::Delete() {
  if (file_) file_->Delete(-1);
}

Integer TABSTableLocksFile::StartPage() const { return File(10483).GetStartPage(); }

Integer TABSTableLocksFile::GetSlotCount() const { return slotCount_; }
bool TABSTableLocksFile::LockFile() { return File(10483).LockFile(); }
bool TABSTableLocksFile::UnlockFile() { return File(10483).UnlockFile(); }

bool TABSTableLocksFile::LockTableByte(Integer session, TABSTableLockType type) {
  TABSInternalDBDirectAccessFile& f = File(10489);
  if (session >= slotCount_ || session < 0)
    throw EABSException(20200,
                        "Cannot set table lock. Try to repair database or to increase number of allowed connections");
  if (type >= ltExclusive) return false;
  return f.LockByte(type * slotCount_ + session);
}

bool TABSTableLocksFile::UnlockTableByte(Integer session, TABSTableLockType type) {
  TABSInternalDBDirectAccessFile& f = File(10494);
  if (type >= ltExclusive) return false;
  return f.UnlockByte(type * slotCount_ + session);
}

bool TABSTableLocksFile::IsLockedByOthers(Integer session, TABSTableLockType type) {
  TABSInternalDBDirectAccessFile& f = File(10490);
  if (type >= ltExclusive) return false;
  const Integer base = type * slotCount_;
  return f.IsRegionLocked(base, session) || f.IsRegionLocked(base + session + 1, slotCount_ - session - 1);
}

bool TABSTableLocksFile::CanLock(Integer session, TABSTableLockType requested, bool commitUpgrade) {
  for (TABSTableLockType held = 0; held <= ltExclusive; ++held) {
    if (TableLocksCompatible(held, requested)) continue;
    if (commitUpgrade && requested == 3 && held == 2) continue;
    if (IsLockedByOthers(session, held)) return false;
  }
  return true;
}

bool TABSTableLocksFile::LockRecordByte(Integer session, const TABSRecordID& record) {
  TABSInternalDBDirectAccessFile& f = File(10491);
  if (!f.LockByte(ltRecord * slotCount_ + session)) return false;
  Byte packed[kRecordIdSize];
  PackRecordId(packed, record);
  f.DirectWriteBuffer(packed, kRecordIdSize, 6 * slotCount_ + kRecordIdSize * session);
  return true;
}

bool TABSTableLocksFile::UnlockRecordByte(Integer session, const TABSRecordID& /*record*/) {
  return File(10492).UnlockByte(ltRecord * slotCount_ + session);
}

bool TABSTableLocksFile::IsRecordLockedByOthers(Integer session, const TABSRecordID& record) {
  TABSInternalDBDirectAccessFile& f = File(10493);
  if (!IsLockedByOthers(session, ltRecord)) return false;
  Byte wanted[kRecordIdSize];
  PackRecordId(wanted, record);
  for (Integer i = 0; i < slotCount_; ++i) {
    if (i == session || !f.IsByteLocked(ltRecord * slotCount_ + i)) continue;
    Byte held[kRecordIdSize];
    f.DirectReadBuffer(held, kRecordIdSize, 6 * slotCount_ + kRecordIdSize * i);
    if (std::memcmp(held, wanted, kRecordIdSize) == 0) return true;
  }
  return false;
}
