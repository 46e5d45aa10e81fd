// The last system error of the calling thread and its text. Every file, lock and thread
// routine of platform/rtl that reports failure by its result (-1, false, an empty name)
// leaves the reason here as an error code (ERROR_*), so that callers test fixed numbers
// that do not depend on the C library. An errno without such a code is kept as
// ERROR_ERRNO_BASE + errno, whose text is still the system's.
#pragma once

#include "platform/rtl/types.h"

inline constexpr Cardinal ERROR_SUCCESS = 0;
inline constexpr Cardinal ERROR_FILE_NOT_FOUND = 2;
inline constexpr Cardinal ERROR_PATH_NOT_FOUND = 3;
inline constexpr Cardinal ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr Cardinal ERROR_ACCESS_DENIED = 5;
inline constexpr Cardinal ERROR_INVALID_HANDLE = 6;
inline constexpr Cardinal ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr Cardinal ERROR_NOT_SAME_DEVICE = 17;
inline constexpr Cardinal ERROR_NO_MORE_FILES = 18;
inline constexpr Cardinal ERROR_WRITE_PROTECT = 19;
inline constexpr Cardinal ERROR_SEEK = 25;
inline constexpr Cardinal ERROR_WRITE_FAULT = 29;
inline constexpr Cardinal ERROR_READ_FAULT = 30;
inline constexpr Cardinal ERROR_GEN_FAILURE = 31;
inline constexpr Cardinal ERROR_SHARING_VIOLATION = 32;
inline constexpr Cardinal ERROR_LOCK_VIOLATION = 33;
inline constexpr Cardinal ERROR_HANDLE_EOF = 38;
inline constexpr Cardinal ERROR_NOT_SUPPORTED = 50;
inline constexpr Cardinal ERROR_BAD_NETPATH = 53;
inline constexpr Cardinal ERROR_UNEXP_NET_ERR = 59;
inline constexpr Cardinal ERROR_NETNAME_DELETED = 64;
inline constexpr Cardinal ERROR_NETWORK_ACCESS_DENIED = 65;
inline constexpr Cardinal ERROR_FILE_EXISTS = 80;
inline constexpr Cardinal ERROR_INVALID_PARAMETER = 87;
inline constexpr Cardinal ERROR_BROKEN_PIPE = 109;
inline constexpr Cardinal ERROR_DISK_FULL = 112;
inline constexpr Cardinal ERROR_CALL_NOT_IMPLEMENTED = 120;
inline constexpr Cardinal ERROR_INVALID_NAME = 123;
inline constexpr Cardinal ERROR_NEGATIVE_SEEK = 131;
inline constexpr Cardinal ERROR_DIR_NOT_EMPTY = 145;
inline constexpr Cardinal ERROR_NOT_LOCKED = 158;
inline constexpr Cardinal ERROR_BUSY = 170;
inline constexpr Cardinal ERROR_ALREADY_EXISTS = 183;
inline constexpr Cardinal ERROR_FILENAME_EXCED_RANGE = 206;
inline constexpr Cardinal ERROR_FILE_TOO_LARGE = 223;
inline constexpr Cardinal ERROR_DIRECTORY = 267;
inline constexpr Cardinal ERROR_OPERATION_ABORTED = 995;
inline constexpr Cardinal ERROR_IO_DEVICE = 1117;
inline constexpr Cardinal ERROR_TIMEOUT = 1460;
// Codes from here on carry an errno that has no ERROR_* code.
inline constexpr Cardinal ERROR_ERRNO_BASE = 0x20000000;

// The error code our routines left for the calling thread; 0 when none failed yet.
Cardinal GetLastError();
// Sets the calling thread's last error.
void SetLastError(Cardinal code);
// The ERROR_* code for a system error number (0 for 0).
Cardinal ErrnoToError(int err);
// Records errno, as its ERROR_* code, as the calling thread's last error; returns the code.
Cardinal SetLastErrorFromErrno();

// The system's text for an error code, always the English ("C" locale) text, which is plain
// ASCII and so valid GBK whatever locale the process runs in. Codes for conditions the
// system has no number for (sharing and lock violations, an unlocked range) have fixed
// English texts.
AnsiString SysErrorMessage(Cardinal code);

// Raises EOSError for the calling thread's last error: "System Error.  Code: %d.\r\n%s"
// with the code and its text, or "A call to an OS function failed" when the code is 0.
[[noreturn]] void RaiseLastOSError();
// The same for a given code.
[[noreturn]] void RaiseLastOSError(Cardinal code);
// Returns ok; raises as RaiseLastOSError when ok is false.
bool OSCheck(bool ok);
