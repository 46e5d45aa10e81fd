#include "platform/rtl/oserror.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "platform/rtl/exceptions.h"

TEST(OSError, ErrnoMapsToErrorCodes) {
  struct Case {
    int err;
    Cardinal code;
  };
  const Case cases[] = {
      {0, 0},
      {ENOENT, ERROR_FILE_NOT_FOUND},
      {ENOTDIR, ERROR_PATH_NOT_FOUND},
      {EACCES, ERROR_ACCESS_DENIED},
      {EPERM, ERROR_ACCESS_DENIED},
      {EBADF, ERROR_INVALID_HANDLE},
      {EAGAIN, ERROR_LOCK_VIOLATION},
      {EWOULDBLOCK, ERROR_LOCK_VIOLATION},
      {EEXIST, ERROR_FILE_EXISTS},
      {ENOSPC, ERROR_DISK_FULL},
      {EDQUOT, ERROR_DISK_FULL},
      {ENOTEMPTY, ERROR_DIR_NOT_EMPTY},
      {EROFS, ERROR_WRITE_PROTECT},
      {EMFILE, ERROR_TOO_MANY_OPEN_FILES},
      {ECHILD, ERROR_ERRNO_BASE + ECHILD},  // no ERROR_* code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    EXPECT_EQ(ErrnoToError(c.err), c.code);
  }
  errno = ENOSPC;
  EXPECT_EQ(SetLastErrorFromErrno(), ERROR_DISK_FULL);
  EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
}

TEST(OSError, TextsAreTheSystemsOrFixedOnesForEmulatedConditions) {
  EXPECT_EQ(SysErrorMessage(ERROR_FILE_NOT_FOUND), "No such file or directory");
  EXPECT_EQ(SysErrorMessage(ERROR_PATH_NOT_FOUND), "A folder on the path does not exist");
  EXPECT_EQ(SysErrorMessage(ERROR_ACCESS_DENIED), "Permission denied");
  EXPECT_EQ(SysErrorMessage(ERROR_DISK_FULL), "No space left on device");
  EXPECT_EQ(SysErrorMessage(ERROR_ERRNO_BASE + ECHILD), "No child processes");
  EXPECT_EQ(SysErrorMessage(ERROR_SHARING_VIOLATION), "The file is in use by another handle that denies this access");
  EXPECT_EQ(SysErrorMessage(ERROR_LOCK_VIOLATION), "A range of the file is locked by another handle");
  EXPECT_EQ(SysErrorMessage(999999), "Unknown error 999999");
}

TEST(OSError, RaiseLastOSErrorCarriesCodeAndText) {
  SetLastError(ERROR_ACCESS_DENIED);
  try {
    RaiseLastOSError();
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, ERROR_ACCESS_DENIED);
    EXPECT_EQ(e.Message, "System Error.  Code: 5.\r\nPermission denied");
  }
  SetLastError(0);
  try {
    RaiseLastOSError();
    FAIL();
  } catch (const EOSError& e) {
    EXPECT_EQ(e.ErrorCode, 0u);
    EXPECT_EQ(e.Message, "A call to an OS function failed");
  }
  EXPECT_TRUE(OSCheck(true));
  SetLastError(ERROR_DISK_FULL);
  EXPECT_THROW(OSCheck(false), EOSError);
}

TEST(OSError, TheLastErrorBelongsToTheThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  Cardinal seen = 1;
  std::thread([&] {
    seen = GetLastError();
    SetLastError(ERROR_DISK_FULL);
  }).join();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}
