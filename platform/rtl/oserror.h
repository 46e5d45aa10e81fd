// The last system error of the calling thread and its text. Every file, lock and thread
// routine of platform/rtl that reports failure by its result (-1, false, an empty name)
// leaves the reason here, as the system's error number (errno), so that callers can
// report it the way the original platform's callers read their thread's last error.
#pragma once

#include "platform/rtl/types.h"

// The error number our routines left for the calling thread; 0 when none failed yet.
Cardinal GetLastError();
// Sets the calling thread's last error (tests, and routines that fail without errno).
void SetLastError(Cardinal code);
// Records errno as the calling thread's last error; returns it.
Cardinal SetLastErrorFromErrno();

// The system's text for an error number, always the English ("C" locale) text, which is
// plain ASCII and so valid GBK whatever locale the process runs in.
AnsiString SysErrorMessage(Cardinal code);

// Raises EOSError for the calling thread's last error: "System Error.  Code: %d.\r\n%s"
// with the code and its text, or "A call to an OS function failed" when the code is 0.
[[noreturn]] void RaiseLastOSError();
// The same for a given code.
[[noreturn]] void RaiseLastOSError(Cardinal code);
// Returns ok; raises as RaiseLastOSError when ok is false.
bool OSCheck(bool ok);
