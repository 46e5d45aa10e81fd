#include "dbengine/storage/database_file.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/file_faults.h"
#include "dbengine/storage/rollback_journal.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/oserror.h"
#include "platform/rtl/strings.h"

Byte DesignTimeMode = 0;

namespace {

constexpr const char* kFileSignature = "RIR0IZUROZIVIVID";
constexpr Integer kFileSignatureSize = 16;
constexpr Integer kMainHeaderSize = 76;
constexpr Integer kWindowSize = 10000;
constexpr Integer kReopenAttempts = 3;
constexpr Cardinal kReopenDelayMs = 1000;
// A file being created is named <name>.<process id>-<number><kBuildingSuffix> until it is whole.
constexpr const char* kBuildingSuffix = ".creating";

// Only errors that say the lock service itself is missing (a share without range locks)
// latch "unsupported". Access denied and a busy range mean another holder, and a broken
// handle or a read, write or device fault is the handle's own trouble, which Reopen and the
// second try mend: latching any of them would report every later lock as granted while
// nobody holds it. Local file systems never report the network codes; the platform layer
// already lets a file system without range locks exclude this process's own handles.
bool IsNetworkError(Cardinal code) {
  switch (code) {
    case 53: case 57: case 59: case 64: case 65: case 67: return true;
    default: return false;
  }
}

// The header's signature at p and its int16 size right after it.
bool IsHeaderAt(const Byte* p) {
  return std::memcmp(p, kFileSignature, kFileSignatureSize) == 0 &&
         (p[kFileSignatureSize] | (p[kFileSignatureSize + 1] << 8)) == kMainHeaderSize;
}

}  // namespace

TABSDatabaseFile::~TABSDatabaseFile() {
  if (opened_) FileClose(handle_);
}

void TABSDatabaseFile::CheckOpened(const char* operation) const {
  if (!opened_) throw EABSException(30376, "Cannot perform this operation (%s) on a closed file", {operation});
}

void TABSDatabaseFile::CheckClosed(const char* operation) const {
  if (opened_) throw EABSException(30377, "Cannot perform this operation (%s) on a opened file", {operation});
}

void TABSDatabaseFile::RaiseSystemError(Integer code, const char* fmt, Cardinal error) {
  throw EABSException(code, fmt, {fileName_, static_cast<Integer>(error), SysErrorMessage(error)});
}

// The access and share modes only: an open on Linux takes no file attributes and no
// sequential-scan hint, so none is passed.
Cardinal TABSDatabaseFile::OpenMode() const {
  Cardinal mode;
  switch (accessMode_) {
    case 0: mode = fmOpenRead; break;
    case 1: mode = fmOpenReadWrite; break;
    default: throw EABSException(30366, "Unknown Access mode: '%d'", {accessMode_});
  }
  switch (shareMode_) {
    case 0: return mode | fmShareExclusive;
    case 1: return mode | fmShareDenyNone;
    case 2: return mode | fmShareDenyWrite;
    default: throw EABSException(30367, "Unknown Share mode: '%d'", {shareMode_});
  }
}

void TABSDatabaseFile::CreateFile(const AnsiString& fileName) { Create(fileName, false); }

void TABSDatabaseFile::CreateNewFile(const AnsiString& fileName) { Create(fileName, true); }

void TABSDatabaseFile::Create(const AnsiString& fileName, bool mustBeNew) {
  CheckClosed("CreateFile");
  if (Trim(fileName).empty()) throw EABSException(30374, "Cannot create file with blank FileName");
  if (!mustBeNew && FileExists(fileName)) {
    // Linux files have no "system" attribute: clearing the read-only bits is all that an
    // existing file needs before it is removed.
    FileSetAttr(fileName, 0);
    DeleteFile(fileName);
  }
  fileName_ = fileName;
  accessMode_ = 1;
  shareMode_ = 0;
  const THandle h = !FileCallAllowed(TABSFileOperation::Create, fileName) ? INVALID_HANDLE_VALUE
                    : mustBeNew ? FileCreateNew(fileName, fmShareExclusive)
                                : FileCreate(fileName, fmShareExclusive);
  if (h == INVALID_HANDLE_VALUE)
    RaiseSystemError(30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s", GetLastError());
  handle_ = h;
  opened_ = true;
  unflushed_ = true;
  transferEnd_ = -1;
}

namespace {
// The name a file being created takes until it is whole: beside its final name, or, when
// that name leaves no room for the suffix in the folder's limit on names, the suffix alone
// in the same folder.
AnsiString BuildingName(const AnsiString& fileName, Integer number) {
  const std::string tag = "." + std::to_string(getpid()) + "-" + std::to_string(number) + kBuildingSuffix;
  return Utf8ToAnsi(TempNameBeside(AnsiToUtf8(fileName), tag));
}
}  // namespace

void TABSDatabaseFile::RemoveStaleTemporaries(const AnsiString& fileName) {
  const AnsiString dir = ExtractFilePath(fileName);
  for (const AnsiString& mask : {fileName + ".*-*" + kBuildingSuffix, dir + ".*-*" + kBuildingSuffix}) {
    TSearchRec rec;
    if (FindFirst(mask, faHidden, rec) != 0) continue;
    do {
      // Its creator holds a temporary open, exclusively, from its creation to its rename:
      // one that opens exclusively belongs to nobody.
      const AnsiString name = dir + rec.Name;
      const THandle h = FileOpen(name, fmOpenReadWrite | fmShareExclusive);
      if (h == INVALID_HANDLE_VALUE) continue;
      if (FileCallAllowed(TABSFileOperation::Remove, name)) DeleteFile(name);
      FileClose(h);
    } while (FindNext(rec) == 0);
    FindClose(rec);
  }
}

void TABSDatabaseFile::CreateUnpublished(const AnsiString& fileName) {
  CheckClosed("CreateFile");
  if (Trim(fileName).empty()) throw EABSException(30374, "Cannot create file with blank FileName");
  fileName_ = fileName;
  RemoveStaleTemporaries(fileName);
  if (FileExists(fileName))
    RaiseSystemError(30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s", ERROR_FILE_EXISTS);
  static std::atomic<Integer> made{0};
  Create(BuildingName(fileName, ++made), true);
  publishedName_ = fileName;
}

void TABSDatabaseFile::Publish() {
  CheckOpened("Publish");
  if (!IsUnpublished()) return;
  FlushFileBuffers();
  const AnsiString target = publishedName_;
  if (!FileCallAllowed(TABSFileOperation::Rename, fileName_, 0, nullptr, &target) || !RenameFile(fileName_, target)) {
    const Cardinal error = GetLastError() == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : GetLastError();
    throw EABSException(30361, "Cannot create file: '%s' Error code: %d. ErrorMessage: %s",
                        {target, static_cast<Integer>(error), SysErrorMessage(error)});
  }
  fileName_ = target;
  publishedName_.clear();
  // The new name is on the disk only with its folder.
  const AnsiString dir = ExtractFileDir(target);
  if (!FileCallAllowed(TABSFileOperation::SyncFolder, dir) || !SyncDirectory(dir))
    RaiseSystemError(30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s", GetLastError());
}

void TABSDatabaseFile::DiscardUnpublished() {
  if (!IsUnpublished()) return;
  if (opened_) FileClose(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  opened_ = false;
  if (FileCallAllowed(TABSFileOperation::Remove, fileName_)) DeleteFile(fileName_);
  fileName_ = publishedName_;
  publishedName_.clear();
}

void TABSDatabaseFile::OpenFile(const AnsiString& fileName, Byte accessMode, Byte shareMode) {
  CheckClosed("OpenFile");
  fileName_ = fileName;
  accessMode_ = accessMode;
  shareMode_ = shareMode;
  const THandle h = FileOpen(fileName, OpenMode());
  // An open held up past the wait by another opener is a failed open like any other; the
  // page manager reports such an open as a locked database when it first looks at the file.
  if (h == INVALID_HANDLE_VALUE)
    RaiseSystemError(30364, "Cannot open file:'%s' Error code: %d. ErrorMessage: %s", GetLastError());
  handle_ = h;
  opened_ = true;
  unflushed_ = true;
  transferEnd_ = -1;
}

void TABSDatabaseFile::CloseFile() {
  CheckOpened("CloseFile");
  if (!FileClose(handle_))
    RaiseSystemError(30365, "Cannot close file:'%s' Error code: %d. ErrorMessage: %s", GetLastError());
  handle_ = INVALID_HANDLE_VALUE;
  opened_ = false;
}

void TABSDatabaseFile::ForgetHandle() {
  handle_ = INVALID_HANDLE_VALUE;
  opened_ = false;
  transferEnd_ = -1;
}

bool TABSDatabaseFile::Reopen() {
  if (handle_ != INVALID_HANDLE_VALUE && FileGetSize(handle_) >= 0) return true;
  for (Integer attempt = 0; attempt < kReopenAttempts; ++attempt) {
    if (attempt > 0) Sleep(kReopenDelayMs);
    if (handle_ != INVALID_HANDLE_VALUE) FileClose(handle_);
    handle_ = FileOpen(fileName_, OpenMode());
    if (handle_ != INVALID_HANDLE_VALUE) break;
  }
  return handle_ != INVALID_HANDLE_VALUE;
}

bool TABSDatabaseFile::Seek(Int64 position) {
  CheckOpened("Seek");
  transferEnd_ = -1;
  // A refused seek answers -1, which a seek to -1 would take for success.
  if (position < 0) return false;
  if (FileSeek(handle_, position, 0) == position) return true;
  return Reopen() && FileSeek(handle_, position, 0) == position;
}

void TABSDatabaseFile::SeekOrRaise(Integer errorCode, Int64 position) {
  if (Seek(position)) return;
  throw EABSException(errorCode == 0 ? 30372 : errorCode,
                      "Cannot Set File Position to %d. FileName='%s'. FilePosition = %d, FileSize = %d",
                      {position, fileName_, GetPosition(), GetSize()});
}

void TABSDatabaseFile::SetPosition(Int64 position) {
  CheckOpened("SetPosition");
  SeekOrRaise(0, position);
}

Int64 TABSDatabaseFile::GetPosition() {
  CheckOpened("GetPosition");
  // The pointer is moved where the last transfer ended only when someone asks for it.
  if (transferEnd_ >= 0) {
    FileSeek(handle_, transferEnd_, 0);
    transferEnd_ = -1;
  }
  Int64 pos = FileSeek(handle_, 0, 1);
  if (pos < 0 && Reopen()) pos = FileSeek(handle_, 0, 1);
  if (pos < 0)
    RaiseSystemError(30373, "Cannot Get File Position. FileName='%s' ErrorCode:%d. ErrorMessage: %s", GetLastError());
  return pos;
}

void TABSDatabaseFile::SetSize(Int64 size) {
  CheckOpened("SetSize");
  if (journal_) journal_->ProtectTruncation(*this, size);
  SeekOrRaise(0, size);
  unflushed_ = true;
  if (FileCallAllowed(TABSFileOperation::Resize, fileName_, size) &&
      (FileTruncate(handle_, size) || (Reopen() && FileTruncate(handle_, size))))
    return;
  const Cardinal error = GetLastError();
  throw EABSException(30370, "Cannot Truncate File '%s' to %d bytes. ErrorCode:%d. ErrorMessage: %s",
                      {fileName_, size, static_cast<Integer>(error), SysErrorMessage(error)});
}

Int64 TABSDatabaseFile::GetSize() {
  CheckOpened("GetSize");
  Int64 size = FileGetSize(handle_);
  if (size < 0 && Reopen()) size = FileGetSize(handle_);
  if (size < 0)
    RaiseSystemError(30371, "Cannot Get File Size for file: '%s'. ErrorCode:%d. ErrorMessage: %s", GetLastError());
  return size;
}

bool TABSDatabaseFile::TryRead(void* buffer, Int64 position, Integer count, Integer* bytesRead) {
  const Integer n = FileReadAt(handle_, buffer, static_cast<Cardinal>(count), position);
  transferEnd_ = position + std::max(n, 0);
  if (bytesRead) *bytesRead = std::max(n, 0);
  return n >= 0;
}

bool TABSDatabaseFile::TryWrite(const void* buffer, Int64 position, Integer count) {
  unflushed_ = true;
  Integer allowed = count;
  if (!FileCallAllowed(TABSFileOperation::Write, fileName_, position, &allowed, nullptr, buffer)) return false;
  if (allowed < count) {
    const Integer n = allowed > 0 ? FileWriteAt(handle_, buffer, static_cast<Cardinal>(allowed), position) : 0;
    transferEnd_ = position + std::max(n, 0);
    SetLastError(ERROR_DISK_FULL);
    return false;
  }
  const Integer n = FileWriteAt(handle_, buffer, static_cast<Cardinal>(count), position);
  transferEnd_ = position + std::max(n, 0);
  // A write cut short (a full disk) would otherwise leave a torn page that reads as written.
  if (n >= 0 && n < count && GetLastError() == 0) SetLastError(ERROR_DISK_FULL);
  return n == count;
}

bool TABSDatabaseFile::ReadBuffer(void* buffer, Int64 position, Integer count, Integer* bytesRead) {
  CheckOpened("ReadBuffer");
  if (TryRead(buffer, position, count, bytesRead)) return true;
  return Reopen() && TryRead(buffer, position, count, bytesRead);
}

void TABSDatabaseFile::ReadBufferOrRaise(void* buffer, Integer errorCode, Int64 position, Integer count) {
  CheckOpened("ReadBufferOrRaise");
  // The caller needs all count bytes: a read that stops at the end of the file fails too.
  // An error left by an earlier call must not be reported as this read's cause.
  SetLastError(0);
  Integer n = 0;
  for (Integer round = 0; round < 2; ++round) {
    if (round > 0 && !Reopen()) break;
    for (Integer attempt = 0; attempt < 2; ++attempt)
      if (TryRead(buffer, position, count, &n) && n == count) return;
  }
  const Cardinal error = n < count && GetLastError() == 0 ? ERROR_HANDLE_EOF : GetLastError();
  throw EABSException(errorCode,
                      "Cannot Read from file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, "
                      "ErrorCode:%d. ErrorMessage: %s",
                      {fileName_, position, count, GetPosition(), GetSize(), static_cast<Integer>(error),
                       SysErrorMessage(error)});
}

void TABSDatabaseFile::WriteBuffer(const void* buffer, Integer errorCode, Int64 position, Integer count) {
  CheckOpened("WriteBuffer");
  if (journal_) journal_->Protect(*this, position, count);
  // The write is positioned: only a position no file can have needs the seek's refusal.
  if (position < 0) SeekOrRaise(errorCode, position);
  SetLastError(0);
  if (TryWrite(buffer, position, count) || (Reopen() && TryWrite(buffer, position, count))) return;
  const Cardinal error = GetLastError();
  throw EABSException(errorCode,
                      "Cannot Write to file: '%s' Position = %d, Count = %d, FilePosition = %d, FileSize = %d, "
                      "ErrorCode:%d. ErrorMessage: %s",
                      {fileName_, position, count, GetPosition(), GetSize(), static_cast<Integer>(error),
                       SysErrorMessage(error)});
}

void TABSDatabaseFile::FlushFileBuffers() {
  CheckOpened("FlushFileBuffers");
  // A commit flushes its pages itself; the flush a caller asks for after it would only wait
  // for the disk again.
  if (!unflushed_) return;
  if (FileCallAllowed(TABSFileOperation::Flush, fileName_) && (FileFlush(handle_) || (Reopen() && FileFlush(handle_)))) {
    unflushed_ = false;
    return;
  }
  RaiseSystemError(30379, "Cannot flush file buffers for file: '%s'. ErrorCode:%d. ErrorMessage: %s", GetLastError());
}

bool TABSDatabaseFile::LockAttempt(Integer count, Int64 position) {
  if (LockFile(handle_, position, count)) return true;
  if (!lockingUnsupported_) lockingUnsupported_ = IsNetworkError(GetLastError());
  return lockingUnsupported_;
}

bool TABSDatabaseFile::UnlockAttempt(Integer count, Int64 position) {
  if (UnlockFile(handle_, position, count)) return true;
  if (!lockingUnsupported_) lockingUnsupported_ = IsNetworkError(GetLastError());
  return lockingUnsupported_ || DesignTimeMode != 0;
}

bool TABSDatabaseFile::LockByte(Integer count, Int64 position) {
  CheckOpened("LockByte");
  if (LockAttempt(count, position)) return true;
  // A range held by someone else is an answer, not a broken handle.
  if (GetLastError() == ERROR_LOCK_VIOLATION || !Reopen()) return false;
  lockingUnsupported_ = false;
  return LockAttempt(count, position);
}

bool TABSDatabaseFile::UnlockByte(Integer count, Int64 position) {
  CheckOpened("UnlockByte");
  if (UnlockAttempt(count, position)) return true;
  if (GetLastError() == ERROR_NOT_LOCKED || !Reopen()) return false;
  lockingUnsupported_ = false;
  return UnlockAttempt(count, position);
}

bool TABSDatabaseFile::IsByteLocked(Int64 position) {
  CheckOpened("IsByteLocked");
  return IsRegionLocked(1, position);
}

bool TABSDatabaseFile::IsRegionLocked(Integer count, Int64 position) {
  CheckOpened("IsRegionLocked");
  // The lock is refused on any overlap with another holder's range, so the probe never
  // releases a lock it did not take.
  const bool locked = LockByte(count, position);
  if (locked) UnlockByte(count, position);
  return !locked;
}

void TABSDatabaseFile::BeginUse() {
  if (useCount_ == 0) OpenFile(fileName_, accessMode_, shareMode_);
  ++useCount_;
}

void TABSDatabaseFile::EndUse() {
  if (useCount_ < 1) return;
  if (--useCount_ == 0) CloseFile();
}

bool TABSDatabaseFile::FindDatabaseHeader(Int64& offset) {
  CheckOpened("FindDatabaseHeader");
  const Int64 saved = GetPosition();
  struct Restore {
    TABSDatabaseFile* file;
    Int64 position;
    ~Restore() {
      FileSeek(file->handle_, position, 0);
      file->transferEnd_ = -1;
    }
  } restore{this, saved};
  // Two bytes past the window let the size after a candidate in the last bytes be checked
  // without reading outside the buffer.
  std::vector<Byte> window(kWindowSize + 2);
  Integer n = 0;
  if (ReadBuffer(window.data(), 0, kFileSignatureSize + kMainHeaderSize, &n) && n >= kFileSignatureSize + 2 &&
      IsHeaderAt(window.data())) {
    offset = 0;
    return true;
  }
  const Int64 size = GetSize();
  // A window is examined up to the size minus where the previous read ended. The last bytes
  // of the file are so left out: a header there could not hold its own 76 bytes, let alone
  // the blocks after it, and a file whose database lies there is not one.
  Int64 previousEnd = n;
  for (Int64 start = 0; start < size; start += kWindowSize - kFileSignatureSize) {
    const Int64 scanLength = std::min<Int64>(kWindowSize, size - previousEnd);
    if (!ReadBuffer(window.data(), start, kWindowSize + 2, &n)) return false;
    previousEnd = start + std::min(n, kWindowSize);
    for (Integer i = 0; i <= scanLength - kFileSignatureSize && i + kFileSignatureSize + 2 <= n; ++i)
      if (IsHeaderAt(window.data() + i)) {
        offset = start + i;
        return true;
      }
  }
  return false;
}
