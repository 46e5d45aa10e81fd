#include "platform/rtl/oserror.h"

#include <locale.h>

#include <cerrno>
#include <cstring>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

namespace {

thread_local Cardinal lastError = 0;  // the calling thread's last error

// One error code, the errno whose text it shows, and a fixed text for the conditions the
// system has no number for. Where several errnos map to one code, the first row's errno
// gives the text.
struct ErrorRow {
  Cardinal code;
  int err;           // 0: none
  const char* text;  // null: the system's text of err
};

constexpr ErrorRow kErrors[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT, nullptr},
    // Also a missing folder (ENOENT on a path whose folder is gone), which the system's
    // "Not a directory" would misname.
    {ERROR_PATH_NOT_FOUND, 0, "A folder on the path does not exist"},
    {ERROR_PATH_NOT_FOUND, ENOTDIR, nullptr},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE, nullptr},
    {ERROR_TOO_MANY_OPEN_FILES, ENFILE, nullptr},
    {ERROR_ACCESS_DENIED, EACCES, nullptr},
    {ERROR_ACCESS_DENIED, EPERM, nullptr},
    {ERROR_ACCESS_DENIED, EISDIR, nullptr},
    {ERROR_INVALID_HANDLE, EBADF, nullptr},
    {ERROR_INVALID_HANDLE, ESTALE, nullptr},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM, nullptr},
    {ERROR_NOT_SAME_DEVICE, EXDEV, nullptr},
    {ERROR_NO_MORE_FILES, 0, "There are no more files"},
    {ERROR_WRITE_PROTECT, EROFS, nullptr},
    {ERROR_SEEK, ESPIPE, nullptr},
    {ERROR_SHARING_VIOLATION, 0, "The file is in use by another handle that denies this access"},
    {ERROR_SHARING_VIOLATION, ETXTBSY, nullptr},
    {ERROR_LOCK_VIOLATION, 0, "A range of the file is locked by another handle"},
    {ERROR_LOCK_VIOLATION, EAGAIN, nullptr},
    {ERROR_HANDLE_EOF, 0, "Reached the end of the file"},
    {ERROR_NOT_SUPPORTED, EOPNOTSUPP, nullptr},
    {ERROR_NOT_SUPPORTED, ENOLCK, nullptr},
    {ERROR_BAD_NETPATH, EHOSTUNREACH, nullptr},
    {ERROR_UNEXP_NET_ERR, ENETDOWN, nullptr},
    {ERROR_UNEXP_NET_ERR, ENETUNREACH, nullptr},
    {ERROR_UNEXP_NET_ERR, ECONNRESET, nullptr},
    {ERROR_UNEXP_NET_ERR, ECONNABORTED, nullptr},
    {ERROR_FILE_EXISTS, EEXIST, nullptr},
    {ERROR_INVALID_PARAMETER, EINVAL, nullptr},
    {ERROR_BROKEN_PIPE, EPIPE, nullptr},
    {ERROR_DISK_FULL, ENOSPC, nullptr},
    {ERROR_DISK_FULL, EDQUOT, nullptr},
    {ERROR_CALL_NOT_IMPLEMENTED, ENOSYS, nullptr},
    {ERROR_INVALID_NAME, EILSEQ, nullptr},
    {ERROR_NEGATIVE_SEEK, 0, "An attempt was made to move the file position before the beginning of the file"},
    {ERROR_DIR_NOT_EMPTY, ENOTEMPTY, nullptr},
    {ERROR_NOT_LOCKED, 0, "The range is not locked by this handle"},
    {ERROR_BUSY, EBUSY, nullptr},
    {ERROR_ALREADY_EXISTS, EEXIST, nullptr},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG, nullptr},
    {ERROR_FILE_TOO_LARGE, EFBIG, nullptr},
    {ERROR_DIRECTORY, ENOTDIR, nullptr},
    {ERROR_OPERATION_ABORTED, ECANCELED, nullptr},
    {ERROR_IO_DEVICE, EIO, nullptr},
    {ERROR_TIMEOUT, ETIMEDOUT, nullptr},
};

// The "C" locale, created once: strerror under it never depends on LANG or setlocale.
locale_t CLocale() {
  static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
  return c;
}

AnsiString ErrnoText(int err) {
  const locale_t c = CLocale();
  const char* text = c != locale_t{} ? strerror_l(err, c) : nullptr;
  return text ? AnsiString(text) : AnsiString();
}

}  // namespace

Cardinal GetLastError() { return lastError; }

void SetLastError(Cardinal code) { lastError = code; }

Cardinal ErrnoToError(int err) {
  if (err == 0) return 0;
  if (err == EWOULDBLOCK) err = EAGAIN;
  for (const ErrorRow& row : kErrors)
    if (row.err == err) return row.code;
  return ERROR_ERRNO_BASE + static_cast<Cardinal>(err);
}

Cardinal SetLastErrorFromErrno() {
  lastError = ErrnoToError(errno);
  return lastError;
}

AnsiString SysErrorMessage(Cardinal code) {
  if (code >= ERROR_ERRNO_BASE) return ErrnoText(static_cast<int>(code - ERROR_ERRNO_BASE));
  for (const ErrorRow& row : kErrors)
    if (row.code == code) return row.text ? AnsiString(row.text) : ErrnoText(row.err);
  if (code == 0) return ErrnoText(0);
  return "Unknown error " + std::to_string(code);
}

void RaiseLastOSError() { RaiseLastOSError(GetLastError()); }

void RaiseLastOSError(Cardinal code) {
  if (code == 0) throw EOSError(rtlmsg::SUnkOSError, 0);
  // Built by hand from SOSError's layout, so that reporting a system error never depends on
  // the formatter, which may itself be what failed.
  throw EOSError("System Error.  Code: " + std::to_string(code) + ".\r\n" + SysErrorMessage(code), code);
}

bool OSCheck(bool ok) {
  if (!ok) RaiseLastOSError();
  return ok;
}
