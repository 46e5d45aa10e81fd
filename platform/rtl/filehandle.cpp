#include "platform/rtl/filehandle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/oserror.h"

// Marker bytes of the share-mode claims, far past any real data of a file. Every handle
// holds a shared (read) open-file-description lock on the marker of each access it has
// and each access it denies; an opener probes for such locks of other handles while it
// holds the gate byte exclusively, so that two opens never check and claim at once.
//
//   kMarkerBase + 0  gate (exclusive, only during an open)
//   kMarkerBase + 1  has read access        kMarkerBase + 3  denies reading
//   kMarkerBase + 2  has write access       kMarkerBase + 4  denies writing
//
// Byte-range locks of LockFile stop short of kMarkerBase.

namespace {

constexpr Int64 kMarkerBase = 0x7FFFFFFFFFFFFF00;
constexpr Int64 kGate = kMarkerBase;
constexpr Int64 kHasRead = kMarkerBase + 1;
constexpr Int64 kHasWrite = kMarkerBase + 2;
constexpr Int64 kDeniesRead = kMarkerBase + 3;
constexpr Int64 kDeniesWrite = kMarkerBase + 4;

struct FileKey {
  dev_t dev;
  ino_t ino;
  bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
  size_t operator()(const FileKey& k) const { return std::hash<UInt64>()(static_cast<UInt64>(k.dev) * 1000003u ^ k.ino); }
};

struct Claims {
  bool read = false;        // the handle may read
  bool write = false;       // the handle may write
  bool denyRead = false;    // others may not read
  bool denyWrite = false;   // others may not write
};

struct Handle {
  FileKey key;
  Claims claims;
  bool fdWritable = false;  // the descriptor was opened for writing (exclusive kernel locks possible)
};

struct LockRange {
  Int64 end;  // one past the last locked byte
  int fd;     // the handle that holds it
};

struct OpenFile {
  std::vector<int> handles;         // handles open on the file in this process
  std::map<Int64, LockRange> locks;  // by first byte; ranges never overlap
};

std::mutex registryMutex;                                   // guards the three maps below
std::unordered_map<int, Handle> handles;                    // by descriptor
std::unordered_map<FileKey, OpenFile, FileKeyHash> files;   // by file identity

int OfdLock(int fd, int cmd, short type, Int64 start, Int64 length) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = start;
  fl.l_len = length;
  int r;
  do r = fcntl(fd, cmd, &fl);
  while (r != 0 && errno == EINTR);
  return r;
}

// True when another open file description holds a lock on the marker byte.
bool MarkerHeldElsewhere(int fd, Int64 marker) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = marker;
  fl.l_len = 1;
  if (fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;  // no lock support: nothing to see
  return fl.l_type != F_UNLCK;
}

bool Conflicts(const Claims& a, const Claims& b) {
  return (a.read && b.denyRead) || (a.write && b.denyWrite) || (b.read && a.denyRead) || (b.write && a.denyWrite);
}

Claims ClaimsOf(Cardinal mode) {
  Claims c;
  switch (mode & 3) {
    case fmOpenWrite: c.write = true; break;
    case fmOpenReadWrite: c.read = c.write = true; break;
    default: c.read = true; break;
  }
  switch (mode & 0xF0) {
    case fmShareDenyWrite: c.denyWrite = true; break;
    case fmShareDenyRead: c.denyRead = true; break;
    case fmShareDenyNone: break;
    default: c.denyRead = c.denyWrite = true; break;  // compatibility and exclusive
  }
  return c;
}

// How long an open waits for the gate: as long as the storage engine waits for a lock of a
// database file (4500 pauses of 20 ms).
constexpr int kGateAttempts = 4500;
constexpr Cardinal kGatePauseMs = 20;

enum class Gate { Taken, Unsupported, Busy };

// Takes the gate with a bounded wait. Another open holds it for a moment; a process stopped
// in the middle of one (a debugger, a terminal's Ctrl+Z) holds it while it stays stopped,
// and an unbounded wait would hold this open, and this process's file handling, as long.
Gate TakeGate(int fd) {
  for (int attempt = 0; attempt < kGateAttempts; ++attempt) {
    if (OfdLock(fd, F_OFD_SETLK, F_WRLCK, kGate, 1) == 0) return Gate::Taken;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return Gate::Unsupported;
    Sleep(kGatePauseMs);
  }
  return Gate::Busy;
}

// Registers fd under the share rules, or closes it and fails with ERROR_SHARING_VIOLATION
// (ERROR_LOCK_VIOLATION when another open kept the gate past the wait).
// REQUIRES: fd is a fresh descriptor of a regular file.
bool Register(int fd, const struct stat& st, const Claims& claims, bool fdWritable, bool fdReadable) {
  const FileKey key{st.st_dev, st.st_ino};
  // The gate needs an exclusive lock, which a descriptor can take only when writable. It is
  // waited for before the registry is taken, so that other threads' file calls go on.
  const Gate gate = fdWritable ? TakeGate(fd) : Gate::Unsupported;
  if (gate == Gate::Busy) {
    close(fd);
    SetLastError(ERROR_LOCK_VIOLATION);
    return false;
  }
  const bool gated = gate == Gate::Taken;
  std::lock_guard<std::mutex> guard(registryMutex);
  bool refused = false;
  auto it = files.find(key);
  if (it != files.end())
    for (int other : it->second.handles)
      if (Conflicts(claims, handles[other].claims)) refused = true;
  if (!refused)
    refused = (claims.read && MarkerHeldElsewhere(fd, kDeniesRead)) ||
              (claims.write && MarkerHeldElsewhere(fd, kDeniesWrite)) ||
              (claims.denyRead && MarkerHeldElsewhere(fd, kHasRead)) ||
              (claims.denyWrite && MarkerHeldElsewhere(fd, kHasWrite));
  if (!refused && fdReadable) {
    // Shared locks need a readable descriptor; a write-only one claims in this process only.
    if (claims.read) OfdLock(fd, F_OFD_SETLK, F_RDLCK, kHasRead, 1);
    if (claims.write) OfdLock(fd, F_OFD_SETLK, F_RDLCK, kHasWrite, 1);
    if (claims.denyRead) OfdLock(fd, F_OFD_SETLK, F_RDLCK, kDeniesRead, 1);
    if (claims.denyWrite) OfdLock(fd, F_OFD_SETLK, F_RDLCK, kDeniesWrite, 1);
  }
  if (gated) OfdLock(fd, F_OFD_SETLK, F_UNLCK, kGate, 1);
  if (refused) {
    close(fd);
    SetLastError(ERROR_SHARING_VIOLATION);
    return false;
  }
  handles[fd] = Handle{key, claims, fdWritable};
  files[key].handles.push_back(fd);
  return true;
}

// Records errno for a failed open of fileName, telling a missing directory apart.
void SetOpenError(const AnsiString& fileName) {
  const int err = errno;
  if (err == ENOENT) {
    const AnsiString dir = ExtractFileDir(fileName);
    if (!dir.empty() && !DirectoryExists(dir)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
  }
  SetLastError(ErrnoToError(err));
}

// Opens the descriptor: read-write when the file permits, so that even a handle for
// reading can take exclusive locks; otherwise with the access asked for.
int OpenDescriptor(const std::string& path, const Claims& claims, int extraFlags, bool& writable, bool& readable) {
  int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | extraFlags, 0666);
  if (fd >= 0) {
    writable = readable = true;
    return fd;
  }
  if (claims.read && claims.write) return -1;
  if (errno != EACCES && errno != EROFS && errno != ETXTBSY && errno != EPERM) return -1;
  const int access = claims.write ? O_WRONLY : O_RDONLY;
  fd = open(path.c_str(), access | O_CLOEXEC | extraFlags, 0666);
  writable = claims.write;
  readable = !claims.write;
  return fd;
}

THandle OpenWith(const AnsiString& fileName, const Claims& claims, int extraFlags, bool truncate) {
  const std::string path = AnsiToUtf8(fileName);
  bool writable = false, readable = false;
  const int fd = OpenDescriptor(path, claims, extraFlags, writable, readable);
  if (fd < 0) {
    SetOpenError(fileName);
    return INVALID_HANDLE_VALUE;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  if (!Register(fd, st, claims, writable, readable)) return INVALID_HANDLE_VALUE;
  // Emptied only once the share rules allowed the open: a file that another handle
  // holds against writing keeps its data.
  if (truncate && ftruncate(fd, 0) != 0) {
    const Cardinal code = SetLastErrorFromErrno();
    FileClose(fd);
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
  }
  return fd;
}

// Looks up the handle; sets ERROR_INVALID_HANDLE when it is not open.
bool Find(THandle handle, Handle& out) {
  std::lock_guard<std::mutex> guard(registryMutex);
  auto it = handles.find(handle);
  if (it == handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  out = it->second;
  return true;
}

// The part of a lock range that the kernel sees: everything below the markers.
Int64 KernelLength(Int64 offset, Int64 end) { return std::min(end, kMarkerBase) - offset; }

bool LockUnsupported(int err) { return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP || err == ENOSYS; }

}  // namespace

THandle FileOpen(const AnsiString& fileName, Cardinal mode) {
  if ((mode & 3) == 3) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  return OpenWith(fileName, ClaimsOf(mode), 0, false);
}

THandle FileCreate(const AnsiString& fileName, Cardinal mode) {
  Claims claims = ClaimsOf(mode & 0xF0);
  claims.read = claims.write = true;
  return OpenWith(fileName, claims, O_CREAT, true);
}

THandle FileCreateNew(const AnsiString& fileName, Cardinal mode) {
  Claims claims = ClaimsOf(mode & 0xF0);
  claims.read = claims.write = true;
  return OpenWith(fileName, claims, O_CREAT | O_EXCL, false);
}

THandle FileCreateTemporary(const AnsiString& fileName) {
  const THandle handle = FileCreate(fileName, fmShareExclusive);
  if (handle == INVALID_HANDLE_VALUE) return handle;
  if (unlink(AnsiToUtf8(fileName).c_str()) != 0) {
    const Cardinal code = SetLastErrorFromErrno();
    FileClose(handle);
    unlink(AnsiToUtf8(fileName).c_str());
    SetLastError(code);
    return INVALID_HANDLE_VALUE;
  }
  return handle;
}

Integer FileRead(THandle handle, void* buffer, Cardinal count) {
  Handle h;
  if (!Find(handle, h)) return -1;
  if (!h.claims.read) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  count = std::min<Cardinal>(count, 0x7FFFF000);
  Cardinal done = 0;
  while (done < count) {
    const ssize_t n = read(handle, static_cast<char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return done > 0 ? static_cast<Integer>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<Cardinal>(n);
  }
  return static_cast<Integer>(done);
}

Integer FileWrite(THandle handle, const void* buffer, Cardinal count) {
  Handle h;
  if (!Find(handle, h)) return -1;
  if (!h.claims.write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  count = std::min<Cardinal>(count, 0x7FFFF000);
  Cardinal done = 0;
  while (done < count) {
    const ssize_t n = write(handle, static_cast<const char*>(buffer) + done, count - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return done > 0 ? static_cast<Integer>(done) : -1;
    }
    done += static_cast<Cardinal>(n);
  }
  return static_cast<Integer>(done);
}

namespace {

// Moves count bytes at position through step (one pread or pwrite of the rest), going on
// after interrupted and short transfers; the bytes moved, or -1 when none were.
template <typename Step>
Integer TransferAt(THandle handle, bool write, Cardinal count, Int64 position, Step step) {
  Handle h;
  if (!Find(handle, h)) return -1;
  if (!(write ? h.claims.write : h.claims.read)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return -1;
  }
  if (position < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return -1;
  }
  count = std::min<Cardinal>(count, 0x7FFFF000);
  Cardinal done = 0;
  while (done < count) {
    const ssize_t n = step(done, count - done, static_cast<off_t>(position + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastErrorFromErrno();
      return done > 0 ? static_cast<Integer>(done) : -1;
    }
    if (n == 0) break;
    done += static_cast<Cardinal>(n);
  }
  return static_cast<Integer>(done);
}

}  // namespace

Integer FileReadAt(THandle handle, void* buffer, Cardinal count, Int64 position) {
  return TransferAt(handle, false, count, position, [&](Cardinal done, Cardinal rest, off_t at) {
    return pread(handle, static_cast<char*>(buffer) + done, rest, at);
  });
}

Integer FileWriteAt(THandle handle, const void* buffer, Cardinal count, Int64 position) {
  return TransferAt(handle, true, count, position, [&](Cardinal done, Cardinal rest, off_t at) {
    return pwrite(handle, static_cast<const char*>(buffer) + done, rest, at);
  });
}

Int64 FileSeek(THandle handle, Int64 offset, Integer origin) {
  Handle h;
  if (!Find(handle, h)) return -1;
  int whence;
  switch (origin) {
    case 0: whence = SEEK_SET; break;
    case 1: whence = SEEK_CUR; break;
    case 2: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return -1;
  }
  const off_t pos = lseek(handle, static_cast<off_t>(offset), whence);
  if (pos < 0) {
    if (errno == EINVAL)
      SetLastError(ERROR_NEGATIVE_SEEK);
    else
      SetLastErrorFromErrno();
    return -1;
  }
  return static_cast<Int64>(pos);
}

bool FileClose(THandle handle) {
  {
    std::lock_guard<std::mutex> guard(registryMutex);
    auto it = handles.find(handle);
    if (it == handles.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return false;
    }
    auto file = files.find(it->second.key);
    if (file != files.end()) {
      std::erase(file->second.handles, handle);
      std::erase_if(file->second.locks, [&](const auto& entry) { return entry.second.fd == handle; });
      if (file->second.handles.empty()) files.erase(file);
    }
    handles.erase(it);
    // Closed under the lock: the number must not be reused by another thread's open
    // before the registry forgets it. The kernel drops the descriptor's locks with it.
    if (close(handle) == 0 || errno == EINTR) return true;
  }
  SetLastErrorFromErrno();
  return false;
}

bool SetEndOfFile(THandle handle) {
  Handle h;
  if (!Find(handle, h)) return false;
  if (!h.claims.write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  const off_t pos = lseek(handle, 0, SEEK_CUR);
  if (pos < 0 || ftruncate(handle, pos) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool FileTruncate(THandle handle, Int64 size) {
  Handle h;
  if (!Find(handle, h)) return false;
  if (!h.claims.write) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (size < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return false;
  }
  if (ftruncate(handle, static_cast<off_t>(size)) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

bool FileFlush(THandle handle) {
  Handle h;
  if (!Find(handle, h)) return false;
  // The data and what reading it back needs (its size, its blocks), not the times of access
  // and change: durability asks no more, and on a journalling file system the times alone
  // cost every flush a commit of the file system's own journal.
  if (fdatasync(handle) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}

Int64 FileGetSize(THandle handle) {
  Handle h;
  if (!Find(handle, h)) return -1;
  struct stat st {};
  if (fstat(handle, &st) != 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  return static_cast<Int64>(st.st_size);
}

Integer FileGetDate(THandle handle) {
  Handle h;
  if (!Find(handle, h)) return -1;
  struct stat st {};
  if (fstat(handle, &st) != 0) {
    SetLastErrorFromErrno();
    return -1;
  }
  return UnixTimeToFileDate(st.st_mtim.tv_sec);
}

bool LockFile(THandle handle, Int64 offset, Int64 count) {
  if (offset < 0 || count <= 0 || offset >= kMarkerBase) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const Int64 end = count > INT64_MAX - offset ? INT64_MAX : offset + count;
  std::lock_guard<std::mutex> guard(registryMutex);
  auto it = handles.find(handle);
  if (it == handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  OpenFile& file = files[it->second.key];
  // The range that starts last before end is the only one that can overlap, as ranges
  // never overlap each other.
  auto next = file.locks.lower_bound(end);
  if (next != file.locks.begin() && std::prev(next)->second.end > offset) {
    SetLastError(ERROR_LOCK_VIOLATION);
    return false;
  }
  const short type = it->second.fdWritable ? F_WRLCK : F_RDLCK;
  if (OfdLock(handle, F_OFD_SETLK, type, offset, KernelLength(offset, end)) != 0) {
    const int err = errno;
    if (err == EAGAIN || err == EACCES) {
      SetLastError(ERROR_LOCK_VIOLATION);
      return false;
    }
    // A file system without such locks still excludes the handles of this process.
    if (!LockUnsupported(err)) {
      SetLastError(ErrnoToError(err));
      return false;
    }
  }
  file.locks.emplace(offset, LockRange{end, handle});
  return true;
}

bool UnlockFile(THandle handle, Int64 offset, Int64 count) {
  if (offset < 0 || count <= 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return false;
  }
  std::lock_guard<std::mutex> guard(registryMutex);
  auto it = handles.find(handle);
  if (it == handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  auto file = files.find(it->second.key);
  const Int64 end = count > INT64_MAX - offset ? INT64_MAX : offset + count;
  if (file == files.end()) {
    SetLastError(ERROR_NOT_LOCKED);
    return false;
  }
  auto lock = file->second.locks.find(offset);
  if (lock == file->second.locks.end() || lock->second.fd != handle || lock->second.end != end) {
    SetLastError(ERROR_NOT_LOCKED);
    return false;
  }
  file->second.locks.erase(lock);
  if (OfdLock(handle, F_OFD_SETLK, F_UNLCK, offset, KernelLength(offset, end)) != 0 && !LockUnsupported(errno)) {
    SetLastErrorFromErrno();
    return false;
  }
  return true;
}
