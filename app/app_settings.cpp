#include "app/app_settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "app/output_set.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/oserror.h"

namespace {

// An exclusive lock on "<fileName>.lock" for the life of the object.
class TFileLock {
 public:
  explicit TFileLock(const AnsiString& fileName) {
    fd_ = ::open(AnsiToUtf8(fileName + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0666);
    if (fd_ < 0) Fail(fileName);
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) {
        const int err = errno;
        ::close(fd_);
        errno = err;
        Fail(fileName);
      }
    }
  }
  ~TFileLock() { ::close(fd_); }  // releases the lock
  TFileLock(const TFileLock&) = delete;
  TFileLock& operator=(const TFileLock&) = delete;

 private:
  [[noreturn]] static void Fail(const AnsiString& fileName) {
    throw EIniFileException("Unable to write to " + fileName + ". " + SysErrorMessage(SetLastErrorFromErrno()));
  }

  int fd_ = -1;  // the open lock file
};

}  // namespace

TAppSettings::TAppSettings(const AnsiString& fileName) : ini_(Utf8ToAnsi(FollowLinks(AnsiToUtf8(fileName)))) {}

void TAppSettings::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  TFileLock lock(ini_.FileName());
  ini_.WriteString(section, key, value);
}

void TAppSettings::WriteInteger(const AnsiString& section, const AnsiString& key, Integer value) {
  TFileLock lock(ini_.FileName());
  ini_.WriteInteger(section, key, value);
}

void TAppSettings::WriteBool(const AnsiString& section, const AnsiString& key, bool value) {
  TFileLock lock(ini_.FileName());
  ini_.WriteBool(section, key, value);
}
