// TABSDatabaseFile: the one object through which the storage engine touches a database
// file: create, open, close, positioned reads and writes with 64-bit offsets, size changes,
// flushing and one-byte range locks that coordinate processes. Every operation checks that
// the file is open (or closed, for create and open) and names itself in its error; a failed
// operation is tried once more after Reopen found the handle usable again.
//
// The object takes no lock of its own: callers serialise its use.
#pragma once

#include "platform/classes/object.h"
#include "platform/rtl/filehandle.h"
#include "platform/rtl/types.h"

// Set when engine components run inside a design environment: the file is then opened only
// around each page-manager operation (BeginUse/EndUse) and unlock failures are ignored.
extern Byte DesignTimeMode;

class TABSRollbackJournal;

class TABSDatabaseFile : public TObject {
 public:
  TABSDatabaseFile() = default;
  // Closes the file when it is open.
  ~TABSDatabaseFile() override;
  TABSDatabaseFile(const TABSDatabaseFile&) = delete;
  TABSDatabaseFile& operator=(const TABSDatabaseFile&) = delete;

  // Replaces any file of the name (clearing its read-only attribute first) by a new, empty
  // one, open read/write and exclusive. 30374 for a blank name, 30361 when it fails.
  void CreateFile(const AnsiString& fileName);
  // A new file that must not exist yet (created and checked in one step), open read/write
  // and exclusive. 30374 for a blank name, 30361 when it fails or the file exists.
  void CreateNewFile(const AnsiString& fileName);
  // Starts a new database file that nobody sees yet: it is written under a temporary name
  // in the folder of fileName, open read/write and exclusive, until Publish gives it its
  // name, so that a creator killed on the way leaves no half-made file under that name.
  // 30374 for a blank name; 30361 when fileName exists or the temporary cannot be made.
  // Temporaries that killed creators left beside fileName are removed on the way.
  void CreateUnpublished(const AnsiString& fileName);
  // Gives the file begun by CreateUnpublished its name in one step that a crash never
  // splits: flush, rename (refused with 30361 when the name exists by now: of two creators
  // one wins; the file stays unpublished then), sync the folder. Nothing for a published file.
  void Publish();
  // Closes and removes a file that was never published; nothing for a published one.
  void DiscardUnpublished();
  // Between CreateUnpublished and Publish.
  bool IsUnpublished() const { return !publishedName_.empty(); }
  // accessMode 0 read, 1 read/write (30366 otherwise); shareMode 0 exclusive, 1 others
  // read and write, 2 others read (30367 otherwise). 30364 when it fails.
  void OpenFile(const AnsiString& fileName, Byte accessMode, Byte shareMode);
  // 30365 when it fails; the file stays open then.
  void CloseFile();
  // Gives up a handle whose close failed: the file counts as closed from now on, so that the
  // object can create or open a file again.
  void ForgetHandle();

  bool Seek(Int64 position);
  // errorCode 0 means 30372.
  void SeekOrRaise(Integer errorCode, Int64 position);
  void SetPosition(Int64 position);
  Int64 GetPosition();  // 30373
  void SetSize(Int64 size);  // 30370
  Int64 GetSize();  // 30371

  // Reads up to count bytes at position; a read that stops at the end of the file succeeds
  // with the rest of the buffer untouched. bytesRead, when given, receives the count read.
  // Reads and writes are positioned (one call each, no seek first), yet leave the file
  // position (GetPosition) after the bytes they moved, as a seek and a transfer would.
  bool ReadBuffer(void* buffer, Int64 position, Integer count, Integer* bytesRead = nullptr);
  // As ReadBuffer, tried twice, then twice again after Reopen; raises errorCode on failure.
  void ReadBufferOrRaise(void* buffer, Integer errorCode, Int64 position, Integer count);
  // Writes all count bytes at position or raises errorCode: a short write is a failure.
  void WriteBuffer(const void* buffer, Integer errorCode, Int64 position, Integer count);
  // Puts what this object wrote on the disk; nothing when it wrote nothing since. 30379.
  void FlushFileBuffers();

  // One attempt each; a range another holder has locked gives false, never an error.
  bool LockByte(Integer count, Int64 position);
  bool UnlockByte(Integer count, Int64 position);
  // Whether another holder has locked the byte (or any byte of the range). A range locked
  // by this object counts as locked too.
  bool IsByteLocked(Int64 position);
  bool IsRegionLocked(Integer count, Int64 position);

  // Whether the handle answers, reopening the file (3 tries 1000 ms apart) when it does not.
  bool Reopen();
  // Use counting in design-time mode: the first BeginUse opens, the last EndUse closes.
  void BeginUse();
  void EndUse();

  // Finds the main header's signature anywhere in the file (a database appended to another
  // file); the file position is kept.
  bool FindDatabaseHeader(Int64& offset);

  const AnsiString& GetFileName() const { return fileName_; }
  Byte GetAccessMode() const { return accessMode_; }
  Byte GetShareMode() const { return shareMode_; }
  bool IsOpened() const { return opened_; }
  // While a journal is given, WriteBuffer has it keep the old bytes of a range (durably)
  // before overwriting them.
  void SetJournal(TABSRollbackJournal* journal) { journal_ = journal; }

 private:
  // CreateFile (mustBeNew false) and CreateNewFile.
  void Create(const AnsiString& fileName, bool mustBeNew);
  // Removes the temporaries of creators of fileName that no process holds open any more.
  static void RemoveStaleTemporaries(const AnsiString& fileName);
  void CheckOpened(const char* operation) const;
  void CheckClosed(const char* operation) const;
  Cardinal OpenMode() const;
  bool TryRead(void* buffer, Int64 position, Integer count, Integer* bytesRead);
  bool TryWrite(const void* buffer, Int64 position, Integer count);
  bool LockAttempt(Integer count, Int64 position);
  bool UnlockAttempt(Integer count, Int64 position);
  [[noreturn]] void RaiseSystemError(Integer code, const char* fmt, Cardinal error);

  AnsiString fileName_;                      // as given to CreateFile or OpenFile
  Byte accessMode_ = 1;                      // 0 read, 1 read/write
  Byte shareMode_ = 0;                       // 0 exclusive, 1 read and write, 2 read
  THandle handle_ = INVALID_HANDLE_VALUE;    // invalid while closed
  bool opened_ = false;                      // between a successful create/open and close
  Integer useCount_ = 0;                     // BeginUse nesting (design-time mode)
  bool lockingUnsupported_ = false;          // lock failures count as success while set
  TABSRollbackJournal* journal_ = nullptr;   // not owned
  AnsiString publishedName_;                 // while unpublished: the name Publish gives
  bool unflushed_ = true;                    // written or resized since the last flush
  Int64 transferEnd_ = -1;                   // where the last transfer ended; -1: at the pointer
};
