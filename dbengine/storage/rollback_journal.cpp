#include "dbengine/storage/rollback_journal.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include <unistd.h>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/crc32.h"
#include "dbengine/storage/database_file.h"
#include "dbengine/storage/file_faults.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/oserror.h"

namespace {

constexpr char kMagic[8] = {'V', 'X', 'U', 'N', 'D', 'O', '0', '1'};
constexpr Integer kJournalHeaderSize = 24;
constexpr Integer kEntryHeaderSize = 16;
// Bounds of one entry read in one go and of the entries kept in memory before a write.
constexpr Int64 kMaxRun = 1 << 20;
constexpr std::size_t kMaxPending = std::size_t{1} << 20;
// Replay compares and writes in pieces of the file systems' block size.
constexpr Integer kReplayBlock = 4096;

void PutLE(Byte* p, UInt64 v, int n) {
  for (int i = 0; i < n; ++i) p[i] = static_cast<Byte>(v >> (8 * i));
}
UInt64 GetLE(const Byte* p, int n) {
  UInt64 v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

[[noreturn]] void RaiseJournal(const AnsiString& name) {
  // A full disk shows itself here first: the system's word for it goes with the error.
  const Cardinal error = GetLastError();
  throw EABSException(20298, "Cannot write rollback journal '%s'. ErrorCode:%d. ErrorMessage: %s",
                      {name, static_cast<Integer>(error), SysErrorMessage(error)});
}

// Writes all count bytes or fails, as the hook lets it.
bool WriteAll(THandle handle, const AnsiString& name, const void* buffer, Cardinal count) {
  Integer allowed = static_cast<Integer>(count);
  if (!FileCallAllowed(TABSFileOperation::Write, name, -1, &allowed, nullptr, buffer)) return false;
  if (allowed < static_cast<Integer>(count)) {
    if (allowed > 0) FileWrite(handle, buffer, static_cast<Cardinal>(allowed));
    return false;
  }
  return FileWrite(handle, buffer, count) == static_cast<Integer>(count);
}

// The journal's folder entry reaches the disk: its creation before the first byte of the
// database is overwritten, its removal before the next commit may change the file again
// (a journal that came back after a crash would undo commits made since).
bool SyncFolderOf(const AnsiString& name) {
  const AnsiString dir = ExtractFileDir(name);
  return FileCallAllowed(TABSFileOperation::SyncFolder, dir) && SyncDirectory(dir);
}

bool RemoveJournal(const AnsiString& name) {
  return FileCallAllowed(TABSFileOperation::Remove, name) && DeleteFile(name) && SyncFolderOf(name);
}

}  // namespace

TABSRollbackJournal::~TABSRollbackJournal() { Close(); }

AnsiString TABSRollbackJournal::JournalName(const AnsiString& databaseName) {
  // Every process that opens the file must find its journal by the same name. The name
  // beside the database is its own plus ".undo" where the folder's limit on names takes
  // that; a name too long for it keeps as much of its beginning as fits, then "~" and a
  // hash of the whole name (which tells apart names that begin alike), then ".undo".
  constexpr std::string_view kSuffix = ".undo";
  const std::size_t slash = databaseName.rfind('/');  // never a GBK trail byte
  const std::size_t start = slash == AnsiString::npos ? 0 : slash + 1;
  const AnsiString folder = databaseName.substr(0, start);
  const std::string name = AnsiToUtf8(std::string_view(databaseName).substr(start));
  long limit = pathconf(folder.empty() ? "." : AnsiToUtf8(folder).c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  if (name.size() + kSuffix.size() <= static_cast<std::size_t>(limit)) return databaseName + AnsiString(kSuffix);
  std::uint64_t hash = 1469598103934665603ull;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char tag[32];
  std::snprintf(tag, sizeof tag, "~%016llx", static_cast<unsigned long long>(hash));
  const std::string shortTail = tag + std::string(kSuffix);
  std::size_t keep = static_cast<std::size_t>(std::max<long>(limit - static_cast<long>(shortTail.size()), 0));
  while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;  // whole characters
  return folder + Utf8ToAnsi(name.substr(0, keep) + shortTail);
}

void TABSRollbackJournal::Prepare(TABSDatabaseFile& file) {
  // Asked before every change outside a commit (a long transaction takes thousands of pages):
  // once made sure of, the journal is taken to stay until this object removes it. (Another
  // process that opens the file removes an empty one; the next commit makes it again.)
  if (IsActive() || (ready_ && preparedFor_ == file.GetFileName())) return;
  if (preparedFor_ != file.GetFileName()) {
    name_ = JournalName(file.GetFileName());
    preparedFor_ = file.GetFileName();
    entryOnDisk_ = ready_ = false;
  }
  if (FileExists(name_)) {
    if (entryOnDisk_) return;
  } else {
    entryOnDisk_ = ready_ = false;
    // Never truncating: another process's commit may be writing the journal right now.
    const THandle h = FileCallAllowed(TABSFileOperation::Create, name_) ? FileCreateNew(name_, fmShareDenyNone)
                                                                          : INVALID_HANDLE_VALUE;
    if (h != INVALID_HANDLE_VALUE) FileClose(h);
    else if (!FileExists(name_)) RaiseJournal(name_);
  }
  if (!SyncFolderOf(name_)) RaiseJournal(name_);
  entryOnDisk_ = true;
  ready_ = true;
}

void TABSRollbackJournal::Close() {
  if (handle_ != INVALID_HANDLE_VALUE) FileClose(handle_);
  handle_ = INVALID_HANDLE_VALUE;
  saved_.clear();
  file_ = nullptr;
  runStart_ = -1;
  runCount_ = 0;
  pending_.clear();
}

void TABSRollbackJournal::Begin(TABSDatabaseFile& file) {
  if (preparedFor_ != file.GetFileName()) {
    name_ = JournalName(file.GetFileName());
    preparedFor_ = file.GetFileName();
  }
  originalSize_ = file.GetSize();
  // The journal the last commit emptied is used again: its folder entry is on the disk.
  if (!FileExists(name_)) entryOnDisk_ = ready_ = false;
  handle_ = FileCallAllowed(TABSFileOperation::Create, name_) ? FileCreate(name_, fmShareExclusive)
                                                                : INVALID_HANDLE_VALUE;
  if (handle_ == INVALID_HANDLE_VALUE) RaiseJournal(name_);
  Byte header[kJournalHeaderSize] = {};
  std::memcpy(header, kMagic, 8);
  PutLE(header + 8, static_cast<UInt64>(originalSize_), 8);
  PutLE(header + 20, ComputeCRC32(0, header, 20), 4);
  if (!WriteAll(handle_, name_, header, kJournalHeaderSize)) {
    Close();
    RemoveJournal(name_);
    entryOnDisk_ = ready_ = false;
    RaiseJournal(name_);
  }
  end_ = kJournalHeaderSize;
  unsynced_ = true;
  file_ = &file;
}

void TABSRollbackJournal::Save(TABSDatabaseFile& file, Int64 offset, Integer count) {
  if (!IsActive() || offset >= originalSize_ || !saved_.insert(offset).second) return;
  // A commit saves its pages in ascending order: adjacent ones become one read and one entry.
  if (runStart_ >= 0 && offset == runStart_ + runCount_ && runCount_ + count <= kMaxRun) {
    runCount_ += count;
    return;
  }
  FlushRun();
  file_ = &file;
  runStart_ = offset;
  runCount_ = count;
}

void TABSRollbackJournal::Skip(Int64 offset) {
  if (IsActive()) saved_.insert(offset);
}

void TABSRollbackJournal::FlushRun() {
  if (runStart_ < 0) return;
  const Int64 start = runStart_, count = runCount_;
  runStart_ = -1;
  runCount_ = 0;
  Append(*file_, start, static_cast<Integer>(count));
}

void TABSRollbackJournal::WriteOut() {
  if (pending_.empty()) return;
  const auto n = static_cast<Cardinal>(pending_.size());
  const bool written = WriteAll(handle_, name_, pending_.data(), n);
  pending_.clear();
  if (!written) RaiseJournal(name_);
}

void TABSRollbackJournal::ProtectTruncation(TABSDatabaseFile& file, Int64 size) {
  if (!IsActive()) return;
  FlushRun();
  constexpr Integer kPiece = 1 << 16;
  // Not deduplicated by offset: a piece may start where a shorter range was saved.
  const Int64 end = std::min(originalSize_, file.GetSize());
  for (Int64 at = size; at < end; at += kPiece) Append(file, at, static_cast<Integer>(std::min<Int64>(kPiece, end - at)));
  Sync();
}

void TABSRollbackJournal::SaveCopy(Int64 offset, const Byte* bytes, Integer count) {
  if (!IsActive() || offset >= originalSize_ || !saved_.insert(offset).second) return;
  FlushRun();
  AppendEntry(nullptr, bytes, offset, count);
}

void TABSRollbackJournal::Append(TABSDatabaseFile& file, Int64 offset, Integer count) {
  AppendEntry(&file, nullptr, offset, count);
}

void TABSRollbackJournal::AppendEntry(TABSDatabaseFile* file, const Byte* bytes, Int64 offset, Integer count) {
  const auto n = static_cast<Integer>(std::min<Int64>(count, originalSize_ - offset));
  const std::size_t at = pending_.size();
  pending_.resize(at + static_cast<std::size_t>(kEntryHeaderSize + n));
  Byte* entry = pending_.data() + at;
  if (file == nullptr) {
    std::memcpy(entry + kEntryHeaderSize, bytes, static_cast<std::size_t>(n));
  } else {
    try {
      file->ReadBufferOrRaise(entry + kEntryHeaderSize, 20298, offset, n);
    } catch (...) {
      pending_.resize(at);  // no half-made entry reaches the journal
      throw;
    }
  }
  PutLE(entry, static_cast<UInt64>(offset), 8);
  PutLE(entry + 8, static_cast<UInt64>(n), 4);
  Cardinal crc = ComputeCRC32(0, entry, 12);
  crc = ComputeCRC32(crc, entry + kEntryHeaderSize, n);
  PutLE(entry + 12, crc, 4);
  end_ += static_cast<Int64>(kEntryHeaderSize + n);
  unsynced_ = true;
  if (pending_.size() >= kMaxPending) WriteOut();
}

void TABSRollbackJournal::Sync() {
  if (!IsActive()) return;
  FlushRun();
  if (!unsynced_) return;
  WriteOut();
  if (!FileCallAllowed(TABSFileOperation::Flush, name_) || !FileFlush(handle_)) RaiseJournal(name_);
  if (!entryOnDisk_) {
    if (!SyncFolderOf(name_)) RaiseJournal(name_);
    entryOnDisk_ = true;
  }
  unsynced_ = false;
}

void TABSRollbackJournal::Protect(TABSDatabaseFile& file, Int64 offset, Integer count) {
  Save(file, offset, count);
  Sync();
}

void TABSRollbackJournal::End(TABSDatabaseFile& file) {
  if (!IsActive()) return;
  file.FlushFileBuffers();
  // The commit is whole in the file. Emptying the journal ends it (an empty journal is
  // never replayed) and keeps it, with its folder entry, for the next commit: one flush
  // instead of a removal and a folder sync. A journal that cannot be emptied is removed;
  // failing that too is not an error of this commit.
  const bool emptied = FileCallAllowed(TABSFileOperation::Resize, name_, 0) && FileTruncate(handle_, 0) &&
                       FileCallAllowed(TABSFileOperation::Flush, name_) && FileFlush(handle_);
  Close();
  if (!emptied) {
    RemoveJournal(name_);
    entryOnDisk_ = ready_ = false;
  }
}

void TABSRollbackJournal::Retire() {
  Close();
  if (!name_.empty() && FileExists(name_) && JournalSize(name_) == 0) RemoveJournal(name_);
  name_.clear();
  preparedFor_.clear();
  entryOnDisk_ = ready_ = false;
}

Int64 TABSRollbackJournal::JournalSize(const AnsiString& name) {
  const THandle h = FileOpen(name, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) return -1;
  const Int64 size = FileGetSize(h);
  FileClose(h);
  return size;
}

void TABSRollbackJournal::Abandon(TABSDatabaseFile& file) {
  if (!IsActive()) return;
  ready_ = false;  // the replay removes the journal
  // Every overwrite waited for the entries before it to reach the disk: what is still in
  // memory covers ranges never touched, and the replay needs no write to the journal (on a
  // full disk there may be no room for one).
  Close();
  Recover(file);
}

bool TABSRollbackJournal::Recover(TABSDatabaseFile& file, bool removeEmpty) {
  const AnsiString name = JournalName(file.GetFileName());
  if (!FileExists(name)) return false;
  // An empty journal ended its commit: it waits for the next one of its writer, or was
  // left by a writer that is gone.
  if (JournalSize(name) == 0) {
    if (removeEmpty && file.GetAccessMode() == 1) RemoveJournal(name);
    return false;
  }
  if (file.GetAccessMode() == 1) return Replay(file, name);
  // A reader's handle cannot write: the journal is replayed through a handle of its own.
  // Where the file cannot be written the reader is refused, as it would read a commit cut
  // in half.
  TABSDatabaseFile writer;
  try {
    writer.OpenFile(file.GetFileName(), 1, 1);
  } catch (const EABSException&) {
    throw EABSException(20298,
                        "Database file '%s' holds a commit that was cut short. It can be read once it has "
                        "been opened for writing, which undoes the commit",
                        {file.GetFileName()});
  }
  const bool replayed = Replay(writer, name);
  writer.CloseFile();
  return replayed;
}

bool TABSRollbackJournal::Replay(TABSDatabaseFile& file, const AnsiString& name) {
  const THandle h = FileOpen(name, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) return false;
  const Int64 size = FileGetSize(h);
  std::vector<Byte> bytes(static_cast<std::size_t>(std::max<Int64>(size, 0)));
  const bool read = bytes.empty() || FileRead(h, bytes.data(), static_cast<Cardinal>(bytes.size())) ==
                                         static_cast<Integer>(bytes.size());
  FileClose(h);
  if (!read) return false;
  // A journal whose header never reached the disk preceded every change of the database.
  if (bytes.size() >= kJournalHeaderSize && std::memcmp(bytes.data(), kMagic, 8) == 0 &&
      GetLE(bytes.data() + 20, 4) == ComputeCRC32(0, bytes.data(), 20)) {
    struct Entry {
      Int64 offset;
      std::size_t at;
      Integer count;
    };
    std::vector<Entry> entries;
    std::size_t at = kJournalHeaderSize;
    while (at + kEntryHeaderSize <= bytes.size()) {
      const auto offset = static_cast<Int64>(GetLE(&bytes[at], 8));
      const auto count = static_cast<Integer>(GetLE(&bytes[at + 8], 4));
      if (count < 0 || offset < 0 || bytes.size() - at - kEntryHeaderSize < static_cast<std::size_t>(count)) break;
      Cardinal crc = ComputeCRC32(0, &bytes[at], 12);
      crc = ComputeCRC32(crc, &bytes[at + kEntryHeaderSize], count);
      if (crc != GetLE(&bytes[at + 12], 4)) break;
      entries.push_back({offset, at + kEntryHeaderSize, count});
      at += kEntryHeaderSize + static_cast<std::size_t>(count);
    }
    // Latest first, so that a range saved twice ends with its oldest bytes. Only blocks
    // that differ are written: a block the commit never filled (a hole the file grew by,
    // which reads as the zeros saved) must stay a hole, as filling it would need space that
    // a full disk does not have.
    std::vector<Byte> now(kReplayBlock);
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
      for (Int64 at = it->offset; at < it->offset + it->count;) {
        const Int64 end = std::min<Int64>((at / kReplayBlock + 1) * kReplayBlock, it->offset + it->count);
        const auto n = static_cast<Integer>(end - at);
        const Byte* old = &bytes[it->at + static_cast<std::size_t>(at - it->offset)];
        Integer read = 0;
        if (!file.ReadBuffer(now.data(), at, n, &read) || read != n || std::memcmp(now.data(), old, n) != 0)
          file.WriteBuffer(old, 20298, at, n);
        at = end;
      }
    }
    file.SetSize(static_cast<Int64>(GetLE(bytes.data() + 8, 8)));
    file.FlushFileBuffers();
  }
  // Replayed twice, the journal would undo the commits made after the first replay.
  if (!RemoveJournal(name)) RaiseJournal(name);
  return true;
}
