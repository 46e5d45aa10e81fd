#include "app/output_set.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

#include "app/disk_names.h"
#include "app/text_file.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/oserror.h"

std::function<int(const std::string& from, const std::string& to)> OutputRenameSeam;

namespace {

constexpr const char* kMark = ".~vx";

[[noreturn]] void RaiseErrno(int err) { throw InOutError(ErrnoToError(err)); }

int Rename(const std::string& from, const std::string& to) {
  return OutputRenameSeam ? OutputRenameSeam(from, to) : std::rename(from.c_str(), to.c_str());
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string FollowLinks(std::string path) {
  if (!FollowSymbolicLinks(path)) RaiseErrno(ELOOP);
  return path;
}

namespace {

void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;  // nothing more can be done for it
  ::fsync(fd);
  ::close(fd);
}

// A fresh name beside target with the given suffix; without the target's name when that
// name is too long to take the mark as well.
std::string NameBeside(const std::string& target, const char* suffix) {
  static std::atomic<unsigned> counter{0};
  return TempNameBeside(target, kMark + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)) + suffix);
}

// Whether name is a leftover "[<target>].~vx<pid>-<n>.tmp|.old": its pid and target ("" when
// the name does not tell) then.
bool ParseLeftover(const std::string& name, pid_t& pid, std::string& target, bool& old) {
  const size_t mark = name.rfind(kMark);
  if (mark == std::string::npos) return false;
  const char* p = name.c_str() + mark + std::strlen(kMark);
  char* end = nullptr;
  const long id = std::strtol(p, &end, 10);
  if (end == p || *end != '-' || id <= 0) return false;
  p = end + 1;
  std::strtoul(p, &end, 10);
  if (end == p) return false;
  const std::string suffix(end);
  if (suffix != ".tmp" && suffix != ".old") return false;
  pid = static_cast<pid_t>(id);
  target = name.substr(0, mark);
  old = suffix == ".old";
  return true;
}

// When process pid began, in seconds since the epoch; -1 when it does not run (or cannot be
// read).
double ProcessStart(pid_t pid) {
  static const double boot = [] {
    FILE* f = std::fopen("/proc/stat", "r");
    double seconds = -1;
    if (f == nullptr) return seconds;
    char line[256];
    while (std::fgets(line, sizeof line, f) != nullptr) {
      if (std::strncmp(line, "btime ", 6) == 0) seconds = std::strtod(line + 6, nullptr);
    }
    std::fclose(f);
    return seconds;
  }();
  if (boot < 0) return -1;
  const std::string name = "/proc/" + std::to_string(pid) + "/stat";
  FILE* f = std::fopen(name.c_str(), "r");
  if (f == nullptr) return -1;
  char buffer[1024];
  const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  buffer[n] = 0;
  // The command may hold spaces and parentheses: the fields count from the last ')'.
  const char* p = std::strrchr(buffer, ')');
  if (p == nullptr) return -1;
  for (int field = 2; field < 22 && *p != 0; ++p) {
    if (*p == ' ') ++field;
  }
  return boot + static_cast<double>(std::strtoull(p, nullptr, 10)) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Whether the leftover at path, named after process pid, belongs to no running export: no
// process has that id, or the one that has it (this one included) began after the leftover
// was last written, so the id is a later process's and the writer is gone.
bool WrittenByADeadProcess(pid_t pid, const std::string& path) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;  // another user's running process: kept
  const double started = ProcessStart(pid);
  struct stat st;
  if (started < 0 || ::lstat(path.c_str(), &st) != 0) return false;
  const double written = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
  // The start time is known to a clock tick, the boot time to a second: a second of margin.
  return started > written + 1.0;
}

}  // namespace

void RemoveStaleOutputs(const std::string& folder) {
  struct Leftover {
    std::string Path;    // the leftover
    std::string Target;  // the file it belongs to
    bool Old;            // a set-aside old file
  };
  std::vector<Leftover> found;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* e = ::readdir(dir)) {
    pid_t pid;
    std::string target;
    bool old = false;
    if (!ParseLeftover(e->d_name, pid, target, old)) continue;
    const std::string path = folder + "/" + e->d_name;
    if (!WrittenByADeadProcess(pid, path)) continue;
    found.push_back({path, target.empty() ? "" : folder + "/" + target, old});
  }
  ::closedir(dir);
  for (const Leftover& l : found) {
    struct stat st;
    if (l.Old && l.Target.empty()) {
      // Whose old file it is, the name does not say: a second link of a file still in place
      // goes, a file that may be the only copy of one stays.
      if (::lstat(l.Path.c_str(), &st) == 0 && st.st_nlink > 1) ::unlink(l.Path.c_str());
    } else if (l.Old && ::lstat(l.Target.c_str(), &st) != 0) {
      std::rename(l.Path.c_str(), l.Target.c_str());
    } else {
      ::unlink(l.Path.c_str());
    }
  }
}

TOutputSet::TOutputSet() = default;

TOutputSet::~TOutputSet() {
  writer_.reset();
  for (const File& f : files_) {
    if (!f.Placed && !f.Temp.empty()) ::unlink(f.Temp.c_str());
  }
}

void TOutputSet::CloseWriter() {
  if (!writer_) return;
  writer_->Sync();
  writer_->Close();
  writer_.reset();
}

TTextFileWriter& TOutputSet::Begin(const AnsiString& fileName) {
  CloseWriter();
  File f;
  f.Replacement = std::make_unique<TFileReplacement>(NameToDisk(fileName));
  f.Target = f.Replacement->Target();
  const std::string folder = FolderOf(f.Target);
  if (folders_.insert(folder).second) RemoveStaleOutputs(folder);
  const int fd = f.Replacement->Create([](const std::string& target) { return NameBeside(target, ".tmp"); });
  if (fd < 0) throw InOutError(GetLastError());
  f.Temp = f.Replacement->NewFile();
  files_.push_back(std::move(f));
  writer_ = std::make_unique<TTextFileWriter>(fd);
  return *writer_;
}

void TOutputSet::Commit() {
  CloseWriter();
  struct stat st;
  for (const File& f : files_) {
    if (::stat(f.Target.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RaiseErrno(EISDIR);
  }
  try {
    for (File& f : files_) {
      if (f.Replacement->InPlace() || ::lstat(f.Target.c_str(), &st) != 0) continue;  // nothing to keep
      const std::string aside = NameBeside(f.Target, ".old");
      if (::link(f.Target.c_str(), aside.c_str()) == 0) {
        f.Aside = aside;
        f.Linked = true;
      } else if (Rename(f.Target, aside) == 0) {
        f.Aside = aside;
      } else {
        RaiseErrno(errno);
      }
    }
    for (File& f : files_) {
      if (f.Replacement->InPlace()) continue;
      if (Rename(f.Temp, f.Target) != 0) RaiseErrno(errno);
      f.Placed = true;
    }
    // An overwrite cannot be taken back: the files overwritten in place come last, once
    // every step that can be undone has succeeded.
    for (File& f : files_) {
      if (!f.Replacement->InPlace()) continue;
      if (!f.Replacement->PutInPlace()) throw InOutError(GetLastError());
      f.Placed = true;
    }
  } catch (...) {
    RollBack();
    throw;
  }
  for (const std::string& folder : folders_) SyncFolder(folder);
  for (File& f : files_) {
    if (!f.Aside.empty()) ::unlink(f.Aside.c_str());
  }
}

void TOutputSet::RollBack() {
  for (File& f : files_) {
    if (f.Placed && f.Replacement->InPlace()) continue;  // overwritten: nothing to go back to
    if (f.Placed) {
      if (f.Aside.empty()) {
        ::unlink(f.Target.c_str());
      } else {
        std::rename(f.Aside.c_str(), f.Target.c_str());
        f.Aside.clear();
      }
      f.Placed = false;
      // Its temporary name is gone: nothing left for the destructor.
      f.Temp.clear();
    } else if (!f.Aside.empty()) {
      if (f.Linked) {
        ::unlink(f.Aside.c_str());
      } else {
        std::rename(f.Aside.c_str(), f.Target.c_str());
      }
      f.Aside.clear();
    }
  }
}
