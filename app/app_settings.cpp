#include "app/app_settings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "app/output_set.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/oserror.h"

namespace {

[[noreturn]] void WriteFailed(const AnsiString& fileName) {
  throw EIniFileException("Unable to write to " + fileName + ". " + SysErrorMessage(SetLastErrorFromErrno()));
}

// An exclusive lock on the settings file itself for the life of the object. It needs no
// file beside the settings, so a user who may write the settings but not their folder (nor
// a file another user left there) writes them all the same, and nothing is left behind.
// A write puts a new file in the settings' place, so the lock holds only while the name
// still names the file locked: a writer that waited on a file since replaced tries again on
// the new one. A missing file is made (empty), as the write that follows makes it anyway;
// when that write fails, the empty file goes again.
class TSettingsLock {
 public:
  explicit TSettingsLock(const AnsiString& fileName) : fileName_(fileName), path_(AnsiToUtf8(fileName)) {
    for (int attempt = 0;; ++attempt) {
      made_ = false;
      fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd_ < 0 && errno == ENOENT) {
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        made_ = fd_ >= 0;
        if (fd_ < 0 && errno == EEXIST && attempt < 1000) continue;  // another instance made it
      }
      if (fd_ < 0) WriteFailed(fileName_);
      while (::flock(fd_, LOCK_EX) != 0) {
        if (errno != EINTR) Fail();
      }
      if (HoldsTheNamedFile()) return;
      ::close(fd_);
      fd_ = -1;
      if (attempt >= 1000) {
        errno = EBUSY;
        WriteFailed(fileName_);
      }
    }
  }
  // Releases the lock; an empty file this lock made stays only when the write succeeded.
  ~TSettingsLock() {
    struct stat held {};
    if (made_ && !written_ && HoldsTheNamedFile() && ::fstat(fd_, &held) == 0 && held.st_size == 0)
      ::unlink(path_.c_str());
    ::close(fd_);
  }
  TSettingsLock(const TSettingsLock&) = delete;
  TSettingsLock& operator=(const TSettingsLock&) = delete;

  // Runs a write under the lock.
  template <class F>
  void Write(F&& write) {
    write();
    written_ = true;
  }

 private:
  [[noreturn]] void Fail() {
    const int err = errno;
    ::close(fd_);
    fd_ = -1;
    errno = err;
    WriteFailed(fileName_);
  }
  // Whether the name still names the file the lock is on.
  bool HoldsTheNamedFile() const {
    struct stat held {}, named {};
    return ::fstat(fd_, &held) == 0 && ::stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
           held.st_ino == named.st_ino;
  }

  AnsiString fileName_;   // the settings file (GBK)
  std::string path_;      // the same, UTF-8
  int fd_ = -1;           // the settings file, open for reading, locked
  bool made_ = false;     // the lock made the file
  bool written_ = false;  // the write under the lock succeeded
};

}  // namespace

TAppSettings::TAppSettings(const AnsiString& fileName) : ini_(Utf8ToAnsi(FollowLinks(AnsiToUtf8(fileName)))) {}

void TAppSettings::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  TSettingsLock lock(ini_.FileName());
  lock.Write([&] { ini_.WriteString(section, key, value); });
}

void TAppSettings::WriteInteger(const AnsiString& section, const AnsiString& key, Integer value) {
  TSettingsLock lock(ini_.FileName());
  lock.Write([&] { ini_.WriteInteger(section, key, value); });
}

void TAppSettings::WriteBool(const AnsiString& section, const AnsiString& key, bool value) {
  TSettingsLock lock(ini_.FileName());
  lock.Write([&] { ini_.WriteBool(section, key, value); });
}
