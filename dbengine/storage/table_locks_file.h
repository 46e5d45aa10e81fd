// TABSTableLocksFile: the table and record locks of every session on one table, as
// byte-range locks on a direct internal file of page type 7 of 12 x C bytes (C the slot
// count when the table was created). For session slot s:
//   t x C + s        lock byte of table-lock type t (0..4)
//   5 x C + s        record-lock byte
//   6 x C + 6 x s    6 bytes: int32 page number, uint16 slot of the record it locked
// Type 6 (exclusive) has no byte: it is the file's whole-file lock kept, which every other
// lock operation takes first.
#pragma once

#include <memory>

#include "dbengine/storage/internal_direct_file.h"
#include "dbengine/storage/record_id.h"

// Table-lock types 0..6; 5 stands for record locks, 6 for an exclusive lock.
using TABSTableLockType = Byte;
inline constexpr TABSTableLockType ltExclusive = 6;
inline constexpr TABSTableLockType ltRecord = 5;

// Whether a lock of type requested may coexist with one of type held by another session.
bool TableLocksCompatible(TABSTableLockType held, TABSTableLockType requested);

class TABSTableLocksFile : public TObject {
 public:
  explicit TABSTableLocksFile(TABSDiskPageManager* pageManager) : pageManager_(pageManager) {}

  // A new file for slotCount sessions; returns its start page. The object stays closed.
  Integer Create(Integer slotCount);
  // Reads the chain and C (its size div 12); a page that is not the file's raises here.
  void Open(Integer startPage);
  void Close();
  void Delete();
  Integer StartPage() const;
  bool LockFile();
  bool UnlockFile();
  // 20200 for a slot the file has no byte for; type 6 gives false.
  bool LockTableByte(Integer session, TABSTableLockType type);
  bool UnlockTableByte(Integer session, TABSTableLockType type);
  // Whether a session other than this one holds the type.
  bool IsLockedByOthers(Integer session, TABSTableLockType type);
  // Whether no other session holds a conflicting type; with commitUpgrade, a type 2 held by
  // others does not stop a type 3.
  bool CanLock(Integer session, TABSTableLockType requested, bool commitUpgrade);
  bool LockRecordByte(Integer session, const TABSRecordID& record);
  bool UnlockRecordByte(Integer session, const TABSRecordID& record);
  bool IsRecordLockedByOthers(Integer session, const TABSRecordID& record);
  Integer GetSlotCount() const;

 private:
  // The open file; nilCode while closed.
  TABSInternalDBDirectAccessFile& File(Integer nilCode) const;

  TABSDiskPageManager* pageManager_;                      // not owned
  std::unique_ptr<TABSInternalDBDirectAccessFile> file_;  // while open
  Integer slotCount_ = 0;                                 // C
};
