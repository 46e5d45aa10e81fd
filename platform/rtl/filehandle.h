// Low-level files: open with access and share modes, read, write, seek with 64-bit
// positions, truncate, flush, and byte-range locks.
//
// A handle is the file descriptor. Every routine may be called from any thread; routines
// that fail return their failure value (-1, false) and leave an ERROR_* code as the
// thread's last error (oserror.h).
//
// Share modes and locks work between any two handles, also two handles of one process:
// - An open is refused (ERROR_SHARING_VIOLATION) when its access is denied by the share
//   mode of a handle already open on the file, or its share mode denies an access that such
//   a handle already has. Within the process an in-process registry of open handles decides;
//   between processes, each handle holds shared open-file-description locks on marker bytes
//   past any real data (one per access it has and per access it denies), which an opener
//   probes with F_OFD_GETLK while holding an exclusive gate lock.
// - LockFile takes an exclusive lock of a byte range; it fails (ERROR_LOCK_VIOLATION) when
//   any other handle, in this process or another, or the same handle, holds an overlapping
//   range. UnlockFile releases exactly a range that the handle locked (ERROR_NOT_LOCKED
//   otherwise). Closing a handle releases its locks. Locks are advisory: reads and writes
//   are not checked against them.
// - A handle opened for reading only can still lock: it is opened read-write internally
//   when the file permits, and writes through it are refused (ERROR_ACCESS_DENIED). When the
//   file is not writable, its locks exclude other handles of this process only and the
//   handles of other processes that lock it read-only too.
#pragma once

#include "platform/rtl/types.h"

using THandle = int;
inline constexpr THandle INVALID_HANDLE_VALUE = -1;

// Open modes: one access mode or-ed with one share mode.
inline constexpr Cardinal fmOpenRead = 0x0000;
inline constexpr Cardinal fmOpenWrite = 0x0001;
inline constexpr Cardinal fmOpenReadWrite = 0x0002;
inline constexpr Cardinal fmShareCompat = 0x0000;     // as fmShareExclusive
inline constexpr Cardinal fmShareExclusive = 0x0010;  // others may neither read nor write
inline constexpr Cardinal fmShareDenyWrite = 0x0020;  // others may read
inline constexpr Cardinal fmShareDenyRead = 0x0030;   // others may write
inline constexpr Cardinal fmShareDenyNone = 0x0040;   // others may read and write
// For streams: create the file anew (handled by FileCreate).
inline constexpr Cardinal fmCreate = 0xFFFF;

// Opens an existing file. INVALID_HANDLE_VALUE on failure (ERROR_FILE_NOT_FOUND,
// ERROR_PATH_NOT_FOUND, ERROR_ACCESS_DENIED also for a directory, ERROR_SHARING_VIOLATION).
THandle FileOpen(const AnsiString& fileName, Cardinal mode);
// Creates a file, or empties an existing one, for reading and writing; mode's share bits
// apply (fmShareExclusive by default). A file that another handle holds against writing
// is refused before anything is emptied.
THandle FileCreate(const AnsiString& fileName, Cardinal mode = fmShareExclusive);
// Creates a file that must not exist yet, in one step with the check (no other process can
// come in between); ERROR_FILE_EXISTS when it does. mode's share bits apply.
THandle FileCreateNew(const AnsiString& fileName, Cardinal mode = fmShareExclusive);
// As FileCreate, but the file is temporary: its name is removed from the directory at
// once, so the data vanishes when the handle is closed, also when the process dies.
THandle FileCreateTemporary(const AnsiString& fileName);

// Reads up to count bytes at the file position; the bytes read (fewer only at the end of
// the file), -1 on failure.
Integer FileRead(THandle handle, void* buffer, Cardinal count);
// Writes count bytes at the file position; the bytes written, -1 when none could be.
// Fewer than count means the rest failed (ERROR_DISK_FULL when the disk filled up), and
// the last error tells why.
Integer FileWrite(THandle handle, const void* buffer, Cardinal count);
// As FileRead and FileWrite, at position instead of the file position, which stays where it
// is (one system call instead of a seek and a transfer).
Integer FileReadAt(THandle handle, void* buffer, Cardinal count, Int64 position);
Integer FileWriteAt(THandle handle, const void* buffer, Cardinal count, Int64 position);
// Moves the file position relative to origin (0 beginning, 1 current, 2 end); the new
// position, -1 on failure (ERROR_NEGATIVE_SEEK before the beginning).
Int64 FileSeek(THandle handle, Int64 offset, Integer origin);
// Closes the handle and releases its locks and share claims; false for an invalid handle.
bool FileClose(THandle handle);
// Ends the file at the current position (grows or truncates).
bool SetEndOfFile(THandle handle);
// Ends the file at size; the position is unchanged.
bool FileTruncate(THandle handle, Int64 size);
// Writes the file's buffered data to the disk.
bool FileFlush(THandle handle);
// The file's size, -1 on failure.
Int64 FileGetSize(THandle handle);
// The last-modification time as a packed date-time (files.h, FileAge), -1 on failure.
Integer FileGetDate(THandle handle);

// Locks count bytes from offset exclusively; see above. count may reach past the end of
// the file. A count of 0 fails with ERROR_INVALID_PARAMETER.
bool LockFile(THandle handle, Int64 offset, Int64 count);
// Releases a range locked through this handle by exactly these offset and count.
bool UnlockFile(THandle handle, Int64 offset, Int64 count);
