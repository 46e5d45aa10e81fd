#include "platform/rtl/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "platform/rtl/clock.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/oserror.h"

namespace {

std::string Sys(const AnsiString& path) { return AnsiToUtf8(path); }

// Records errno for a failed call on path, telling a missing directory on the way
// (ERROR_PATH_NOT_FOUND) from a missing last name (ERROR_FILE_NOT_FOUND).
void SetPathError(const AnsiString& path) {
  const int err = errno;
  if (err == ENOENT) {
    const AnsiString dir = ExtractFileDir(path);
    struct stat st {};
    if (!dir.empty() && (stat(Sys(dir).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return;
    }
  }
  SetLastError(ErrnoToError(err));
}

// Position of the byte after the last "/" (0 when none).
size_t NameStart(const AnsiString& s) {
  const size_t slash = s.rfind(PathDelim);
  return slash == AnsiString::npos ? 0 : slash + 1;
}

// Position of the extension's point in the name part, npos when none.
size_t ExtStart(const AnsiString& s) {
  const size_t dot = s.rfind('.');
  return dot == AnsiString::npos || dot < NameStart(s) ? AnsiString::npos : dot;
}

}  // namespace

Integer UnixTimeToFileDate(Int64 seconds) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr || tm.tm_year < 80 || tm.tm_year > 80 + 127) return -1;
  const Cardinal date = static_cast<Cardinal>(tm.tm_year - 80) << 9 | static_cast<Cardinal>(tm.tm_mon + 1) << 5 |
                        static_cast<Cardinal>(tm.tm_mday);
  const Cardinal time = static_cast<Cardinal>(tm.tm_hour) << 11 | static_cast<Cardinal>(tm.tm_min) << 5 |
                        static_cast<Cardinal>(tm.tm_sec / 2);
  return static_cast<Integer>(date << 16 | time);
}

namespace {

Integer PackFileDate(time_t t) { return UnixTimeToFileDate(t); }

TDateTime LocalDateTime(const struct timespec& ts) {
  std::tm tm{};
  const time_t t = ts.tv_sec;
  localtime_r(&t, &tm);
  TDateTime date = 0;
  TDateTime time = 0;
  TryEncodeDate(static_cast<Word>(tm.tm_year + 1900), static_cast<Word>(tm.tm_mon + 1), static_cast<Word>(tm.tm_mday),
                date);
  TryEncodeTime(static_cast<Word>(tm.tm_hour), static_cast<Word>(tm.tm_min),
                static_cast<Word>(tm.tm_sec < 60 ? tm.tm_sec : 59), static_cast<Word>(ts.tv_nsec / 1000000), time);
  return date >= 0 ? date + time : date - time;
}

Integer AttrOf(const AnsiString& name, const struct stat& st, bool isLink) {
  Integer attr = 0;
  if (S_ISDIR(st.st_mode))
    attr |= faDirectory;
  else
    attr |= faArchive;
  if ((st.st_mode & S_IWUSR) == 0) attr |= faReadOnly;
  if (!name.empty() && name[0] == '.' && name != "." && name != "..") attr |= faHidden;
  if (isLink) attr |= faSymLink;
  return attr;
}

// ---- Mask matching ----
//
// The directory-search rules, over characters (a double-byte character is one):
//   "*" followed by "."  matches any run that does not take the name's last ".";
//   "*" otherwise        matches any run;
//   "?" before "." or at the mask's end (through further "?") matches one character other
//                        than ".", or nothing at the name's end or before a ".";
//   "?" otherwise        matches one character;
//   "." before the end or before only "*"/"?" matches a "." or the name's end;
//   any other character  matches itself, Latin letters without regard to case.
class MaskMatcher {
 public:
  MaskMatcher(std::string_view name, std::string_view mask) : name_(name), mask_(mask) {
    const size_t last = name_.rfind('.');
    lastDot_ = last == std::string_view::npos ? name_.size() : last;
  }

  bool Match(size_t n, size_t m) {
    while (m < mask_.size()) {
      const char c = mask_[m];
      if (c == '*') {
        const bool dosStar = m + 1 < mask_.size() && mask_[m + 1] == '.';
        const size_t limit = dosStar ? std::max(n, lastDot_) : name_.size();
        for (size_t k = n; k <= limit; k = k < name_.size() ? k + CharSizeAt(name_, k) : k + 1)
          if (Match(k, m + 1)) return true;
        return false;
      }
      if (c == '?') {
        if (DosQuestion(m)) {
          if (n >= name_.size() || name_[n] == '.') {
            ++m;  // matches nothing
            continue;
          }
        } else if (n >= name_.size()) {
          return false;
        }
        n += CharSizeAt(name_, n);
        ++m;
        continue;
      }
      if (c == '.' && DosDot(m)) {
        if (n >= name_.size()) {
          ++m;
          continue;
        }
        if (name_[n] != '.') return false;
        ++n;
        ++m;
        continue;
      }
      if (n >= name_.size()) return false;
      const size_t mSize = CharSizeAt(mask_, m);
      const size_t nSize = CharSizeAt(name_, n);
      if (mSize != nSize) return false;
      if (mSize == 1) {
        if (Upper(mask_[m]) != Upper(name_[n])) return false;
      } else if (mask_.substr(m, 2) != name_.substr(n, 2)) {
        return false;
      }
      n += nSize;
      m += mSize;
    }
    return n >= name_.size();
  }

 private:
  static char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

  bool DosQuestion(size_t m) const {
    while (m < mask_.size() && mask_[m] == '?') ++m;
    return m == mask_.size() || mask_[m] == '.';
  }
  bool DosDot(size_t m) const {
    for (++m; m < mask_.size(); ++m)
      if (mask_[m] != '*' && mask_[m] != '?') return false;
    return true;
  }

  std::string_view name_;  // the entry's name
  std::string_view mask_;  // the pattern
  size_t lastDot_;         // offset of the name's last ".", or its length
};

bool HasWildcards(const AnsiString& mask) { return mask.find_first_of("*?") != AnsiString::npos; }

// Attributes of path (GBK) for a search entry; false when the entry vanished meanwhile.
bool EntryInfo(const AnsiString& path, const AnsiString& name, TSearchRec& rec) {
  const std::string sys = Sys(path);
  struct stat lst {};
  if (lstat(sys.c_str(), &lst) != 0) return false;
  const bool isLink = S_ISLNK(lst.st_mode);
  struct stat st = lst;
  if (isLink && stat(sys.c_str(), &st) != 0) st = lst;  // a broken link reports itself
  rec.Name = name;
  rec.Attr = AttrOf(name, st, isLink);
  rec.Size = S_ISDIR(st.st_mode) ? 0 : static_cast<Int64>(st.st_size);
  rec.Time = PackFileDate(st.st_mtim.tv_sec);
  rec.TimeStamp = LocalDateTime(st.st_mtim);
  return true;
}

}  // namespace

struct TSearchState {
  ~TSearchState() {
    if (dir != nullptr) closedir(dir);
  }
  DIR* dir = nullptr;  // the open directory, null for a search of one exact name
  AnsiString path;     // the directory searched, with its trailing "/" (or "")
  AnsiString mask;     // the name pattern
};

// ---- The program -----------------------------------------------------------------------------

AnsiString ProgramPath() {
  std::vector<char> buffer(PATH_MAX);
  for (;;) {
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return AnsiString();
    if (static_cast<size_t>(n) < buffer.size()) return Utf8ToAnsi(std::string_view(buffer.data(), static_cast<size_t>(n)));
    buffer.resize(buffer.size() * 2);
  }
}

AnsiString ProgramDirectory() { return ExtractFilePath(ProgramPath()); }

// ---- Path texts ------------------------------------------------------------------------------

AnsiString ExtractFilePath(const AnsiString& fileName) { return fileName.substr(0, NameStart(fileName)); }

AnsiString ExtractFileDir(const AnsiString& fileName) {
  size_t end = NameStart(fileName);
  if (end > 1) --end;  // drop the delimiter, but keep the root's
  return fileName.substr(0, end);
}

AnsiString ExtractFileName(const AnsiString& fileName) { return fileName.substr(NameStart(fileName)); }

AnsiString ExtractFileExt(const AnsiString& fileName) {
  const size_t dot = ExtStart(fileName);
  return dot == AnsiString::npos ? AnsiString() : fileName.substr(dot);
}

AnsiString ChangeFileExt(const AnsiString& fileName, const AnsiString& extension) {
  const size_t dot = ExtStart(fileName);
  return (dot == AnsiString::npos ? fileName : fileName.substr(0, dot)) + extension;
}

AnsiString IncludeTrailingPathDelimiter(const AnsiString& s) {
  return !s.empty() && s.back() == PathDelim ? s : s + PathDelim;
}

AnsiString ExcludeTrailingPathDelimiter(const AnsiString& s) {
  return s.size() > 1 && s.back() == PathDelim ? s.substr(0, s.size() - 1) : s;
}

AnsiString ExpandFileName(const AnsiString& fileName) {
  AnsiString full = fileName;
  if (full.empty() || full[0] != PathDelim) {
    std::vector<char> cwd(PATH_MAX);
    while (getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE) return fileName;
      cwd.resize(cwd.size() * 2);
    }
    full = IncludeTrailingPathDelimiter(Utf8ToAnsi(cwd.data())) + full;
  }
  std::vector<AnsiString> parts;
  size_t i = 0;
  while (i <= full.size()) {
    size_t j = full.find(PathDelim, i);
    if (j == AnsiString::npos) j = full.size();
    const AnsiString part = full.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  AnsiString result;
  for (const AnsiString& part : parts) result += PathDelim + part;
  // A name that ended in "/" keeps it: it names a directory.
  if (result.empty() || (full.back() == PathDelim)) result += PathDelim;
  return result;
}

// ---- Files and directories -------------------------------------------------------------------

bool FileExists(const AnsiString& fileName) {
  struct stat st {};
  return stat(Sys(fileName).c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool DirectoryExists(const AnsiString& dir) {
  struct stat st {};
  return stat(Sys(dir).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ForceDirectories(const AnsiString& dir) {
  if (dir.empty()) throw EInOutError(rtlmsg::SCannotCreateDir, static_cast<Integer>(ERROR_INVALID_NAME));
  const AnsiString path = ExcludeTrailingPathDelimiter(dir);
  if (path == "/" || DirectoryExists(path)) return true;
  const AnsiString parent = ExtractFileDir(path);
  if (!parent.empty() && parent != path && !ForceDirectories(parent)) return false;
  // Another process may create it between the test and here; that is success too.
  return CreateDir(path) || DirectoryExists(path);
}

bool CreateDir(const AnsiString& dir) {
  if (mkdir(Sys(dir).c_str(), 0777) == 0) return true;
  if (errno == EEXIST)
    SetLastError(ERROR_ALREADY_EXISTS);
  else
    SetPathError(ExcludeTrailingPathDelimiter(dir));
  return false;
}

bool RemoveDir(const AnsiString& dir) {
  if (rmdir(Sys(dir).c_str()) == 0) return true;
  SetPathError(ExcludeTrailingPathDelimiter(dir));
  return false;
}

bool DeleteFile(const AnsiString& fileName) {
  const std::string sys = Sys(fileName);
  struct stat st {};
  if (lstat(sys.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  if (unlink(sys.c_str()) == 0) return true;
  SetPathError(fileName);
  return false;
}

bool RenameFile(const AnsiString& oldName, const AnsiString& newName) {
  // renameat2 with RENAME_NOREPLACE refuses an existing target atomically; where the file
  // system does not support it, test first.
  const std::string from = Sys(oldName);
  const std::string to = Sys(newName);
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno == EINVAL || errno == ENOSYS) {
    // A file gets its second name by a link, which refuses an existing name in the same
    // step, and then loses the first; only a directory is tested first.
    struct stat st {};
    if (lstat(from.c_str(), &st) == 0 && !S_ISDIR(st.st_mode) && link(from.c_str(), to.c_str()) == 0) {
      unlink(from.c_str());
      return true;
    }
    if (errno != EEXIST && lstat(to.c_str(), &st) == 0) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return false;
    }
    if (errno != EEXIST && rename(from.c_str(), to.c_str()) == 0) return true;
  }
  if (errno == EEXIST)
    SetLastError(ERROR_ALREADY_EXISTS);
  else
    SetPathError(oldName);
  return false;
}

bool SyncDirectory(const AnsiString& dir) {
  const int fd = open(Sys(dir.empty() ? AnsiString(".") : dir).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    SetPathError(dir);
    return false;
  }
  // File systems that cannot sync a directory (EINVAL) keep their entries in order anyway.
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  if (!synced) SetLastErrorFromErrno();
  close(fd);
  return synced;
}

Integer FileGetAttr(const AnsiString& fileName) {
  const std::string sys = Sys(fileName);
  struct stat lst {};
  if (lstat(sys.c_str(), &lst) != 0) {
    SetPathError(fileName);
    return -1;
  }
  struct stat st = lst;
  const bool isLink = S_ISLNK(lst.st_mode);
  if (isLink && stat(sys.c_str(), &st) != 0) st = lst;
  return AttrOf(ExtractFileName(ExcludeTrailingPathDelimiter(fileName)), st, isLink);
}

Integer FileSetAttr(const AnsiString& fileName, Integer attr) {
  const std::string sys = Sys(fileName);
  struct stat st {};
  if (stat(sys.c_str(), &st) != 0) {
    SetPathError(fileName);
    return static_cast<Integer>(GetLastError());
  }
  mode_t mode = st.st_mode & 07777;
  if (attr & faReadOnly)
    mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
  else
    mode |= S_IWUSR;
  if (mode != (st.st_mode & 07777) && chmod(sys.c_str(), mode) != 0) {
    SetPathError(fileName);
    return static_cast<Integer>(GetLastError());
  }
  return 0;
}

Integer FileAge(const AnsiString& fileName) {
  struct stat st {};
  if (stat(Sys(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return -1;
  return PackFileDate(st.st_mtim.tv_sec);
}

bool FileAge(const AnsiString& fileName, TDateTime& fileDateTime) {
  struct stat st {};
  if (stat(Sys(fileName).c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  fileDateTime = LocalDateTime(st.st_mtim);
  return true;
}

TDateTime FileDateToDateTime(Integer fileDate) {
  const Cardinal packed = static_cast<Cardinal>(fileDate);
  const Cardinal date = packed >> 16;
  const Cardinal time = packed & 0xFFFF;
  TDateTime d = 0;
  TDateTime t = 0;
  if (!TryEncodeDate(static_cast<Word>((date >> 9) + 1980), static_cast<Word>((date >> 5) & 15),
                     static_cast<Word>(date & 31), d) ||
      !TryEncodeTime(static_cast<Word>(time >> 11), static_cast<Word>((time >> 5) & 63),
                     static_cast<Word>((time & 31) * 2), 0, t))
    throw EConvertError(rtlmsg::SDateEncodeError);
  return d + t;
}

Integer DateTimeToFileDate(TDateTime value) {
  Word year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0, msec = 0;
  DecodeDate(value, year, month, day);
  if (year < 1980 || year > 2107) return 0;
  DecodeTime(value, hour, min, sec, msec);
  const Cardinal date = static_cast<Cardinal>(year - 1980) << 9 | static_cast<Cardinal>(month) << 5 | day;
  const Cardinal time = static_cast<Cardinal>(hour) << 11 | static_cast<Cardinal>(min) << 5 | sec / 2u;
  return static_cast<Integer>(date << 16 | time);
}

// ---- Directory searches ----------------------------------------------------------------------

bool MatchesFileMask(const AnsiString& name, const AnsiString& mask) {
  if (mask == "*" || mask == "*.*") return true;
  return MaskMatcher(name, mask).Match(0, 0);
}

namespace {

// Moves the search to the next entry that matches and passes the attribute filter.
Integer SearchNext(TSearchRec& rec) {
  TSearchState& state = *rec.FindHandle;
  if (state.dir == nullptr) return static_cast<Integer>(ERROR_NO_MORE_FILES);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(state.dir);
    if (entry == nullptr) {
      const Cardinal code = errno != 0 ? ErrnoToError(errno) : ERROR_NO_MORE_FILES;
      SetLastError(code);
      return static_cast<Integer>(code);
    }
    const AnsiString name = Utf8ToAnsi(entry->d_name);
    if (!MatchesFileMask(name, state.mask)) continue;
    if (!EntryInfo(state.path + name, name, rec)) continue;
    if ((rec.Attr & rec.ExcludeAttr) == 0) return 0;
  }
}

}  // namespace

Integer FindFirst(const AnsiString& path, Integer attr, TSearchRec& rec) {
  FindClose(rec);
  rec.ExcludeAttr = ~attr & (faHidden | faSysFile | faVolumeID | faDirectory);
  auto state = std::make_shared<TSearchState>();
  state->path = ExtractFilePath(path);
  state->mask = ExtractFileName(path);
  // A name without wildcards names one entry: found exactly, as names are case-sensitive
  // here, before falling back to the case-insensitive search.
  if (!state->mask.empty() && !HasWildcards(state->mask) && EntryInfo(path, state->mask, rec)) {
    if ((rec.Attr & rec.ExcludeAttr) == 0) {
      rec.FindHandle = std::move(state);  // no directory: FindNext ends the search
      return 0;
    }
  }
  const AnsiString dir = state->path.empty() ? AnsiString(".") : state->path;
  state->dir = opendir(Sys(dir).c_str());
  if (state->dir == nullptr) {
    const Cardinal code = errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToError(errno);
    SetLastError(code);
    return static_cast<Integer>(code);
  }
  rec.FindHandle = std::move(state);
  const Integer result = SearchNext(rec);
  if (result != 0) {
    rec.FindHandle.reset();
    const Cardinal code = result == static_cast<Integer>(ERROR_NO_MORE_FILES) ? ERROR_FILE_NOT_FOUND
                                                                               : static_cast<Cardinal>(result);
    SetLastError(code);
    return static_cast<Integer>(code);
  }
  return 0;
}

Integer FindNext(TSearchRec& rec) {
  if (!rec.FindHandle) {
    SetLastError(ERROR_INVALID_HANDLE);
    return static_cast<Integer>(ERROR_INVALID_HANDLE);
  }
  // A search of one exact name whose entry also matches case-insensitively must not
  // report it twice.
  if (rec.FindHandle->dir == nullptr) return static_cast<Integer>(ERROR_NO_MORE_FILES);
  return SearchNext(rec);
}

void FindClose(TSearchRec& rec) { rec.FindHandle.reset(); }

// ---- Temporary files -------------------------------------------------------------------------

AnsiString GetTempPath() {
  const char* env = std::getenv("TMPDIR");
  if (env != nullptr && *env != '\0') {
    const AnsiString dir = Utf8ToAnsi(env);
    if (DirectoryExists(dir)) return IncludeTrailingPathDelimiter(dir);
  }
  return "/tmp/";
}

AnsiString GetTempFileName(const AnsiString& dir, const AnsiString& prefix, Cardinal unique) {
  // An empty directory is the current one, never the root.
  AnsiString head = dir.empty() ? AnsiString() : IncludeTrailingPathDelimiter(dir);
  // The first three characters of the prefix, never splitting a double-byte character.
  size_t cut = 0;
  for (int chars = 0; chars < 3 && cut < prefix.size(); ++chars) cut += CharSizeAt(prefix, cut);
  head += prefix.substr(0, cut);
  char hex[16];
  if (unique != 0) {
    std::snprintf(hex, sizeof hex, "%X", unique);
    return head + hex + ".tmp";
  }
  // Numbers start from the process and the time and count up until a name is free;
  // O_EXCL makes the creation the test, so two creators never get the same name.
  static std::atomic<Cardinal> counter{0};
  Cardinal number = static_cast<Cardinal>(getpid()) * 2654435761u + CurrentClock().TickCount() + ++counter * 7919u;
  for (int attempt = 0; attempt < 100000; ++attempt, ++number) {
    if (number == 0) continue;
    std::snprintf(hex, sizeof hex, "%X", number);
    const AnsiString name = head + hex + ".tmp";
    const int fd = open(Sys(name).c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      close(fd);
      return name;
    }
    if (errno != EEXIST) {
      SetPathError(name);
      return AnsiString();
    }
  }
  SetLastError(ERROR_FILE_EXISTS);
  return AnsiString();
}

// ---- Replacing a file's content ----

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Copies what is in `from` over the start of the file `to` names. A regular file is cut to
// the copy's length and synced; a device or a pipe just takes the bytes.
bool CopyOver(const std::string& from, const std::string& to) {
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  // A pipe nobody reads refuses at once rather than waiting for a reader.
  const int out = open(to.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (out < 0) {
    const int err = errno;
    close(in);
    errno = err;
    return false;
  }
  bool ok = fcntl(out, F_SETFL, fcntl(out, F_GETFL) & ~O_NONBLOCK) == 0;
  // A disk too full for the new content refuses before the old content is touched (where
  // the file system can reserve space at all).
  struct stat source {}, target {};
  if (ok && fstat(in, &source) == 0 && fstat(out, &target) == 0 && S_ISREG(target.st_mode) && source.st_size > 0 &&
      fallocate(out, FALLOC_FL_KEEP_SIZE, 0, source.st_size) != 0 && (errno == ENOSPC || errno == EDQUOT))
    ok = false;
  off_t total = 0;
  char buffer[1 << 16];
  while (ok) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    ok = WriteAll(out, buffer, static_cast<size_t>(n));
    total += n;
  }
  if (ok && S_ISREG(target.st_mode)) ok = ftruncate(out, total) == 0 && fsync(out) == 0;
  const int err = errno;
  close(in);
  if (close(out) != 0 && ok) return false;
  errno = err;
  return ok;
}

}  // namespace

std::string TempNameBeside(const std::string& target, const std::string& tag) {
  const std::string folder = FolderOf(target);
  const size_t slash = target.rfind('/');
  const size_t nameLength = target.size() - (slash == std::string::npos ? 0 : slash + 1);
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  if (nameLength + tag.size() <= static_cast<size_t>(limit)) return target + tag;
  return (folder == "/" ? "" : folder) + "/" + tag;
}

bool FollowSymbolicLinks(std::string& path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    char target[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n <= 0) return true;
    const std::string link(target, static_cast<size_t>(n));
    path = link.front() == '/' ? link : FolderOf(path) + "/" + link;
  }
  return false;
}

TFileReplacement::TFileReplacement(std::string path) : target_(std::move(path)) {
  if (!FollowSymbolicLinks(target_)) {
    error_ = ELOOP;
    return;
  }
  struct stat st;
  if (lstat(target_.c_str(), &st) != 0) {
    if (errno != ENOENT) error_ = errno;
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    error_ = EISDIR;
    return;
  }
  exists_ = true;
  uid_ = st.st_uid;
  gid_ = st.st_gid;
  mode_ = st.st_mode & 07777;
  // Renaming makes a new file: it would leave the other names with the old content, turn a
  // device into a file, need a folder this process may write, and could not give the file
  // another user's ownership.
  const bool folderWritable = faccessat(AT_FDCWD, FolderOf(target_).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
  inPlace_ = !S_ISREG(st.st_mode) || st.st_nlink != 1 || !folderWritable || (geteuid() != 0 && st.st_uid != geteuid());
}

TFileReplacement::~TFileReplacement() {
  if (!placed_ && !newFile_.empty()) unlink(newFile_.c_str());
}

int TFileReplacement::Create(const std::function<std::string(const std::string& target)>& nameBeside) {
  auto fail = [](int err) {
    SetLastError(ErrnoToError(err));
    return -1;
  };
  if (error_ != 0) return fail(error_);
  // Renaming over a file would pass over its own protection.
  if (exists_ && faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);
  static std::atomic<unsigned> counter{0};
  if (!inPlace_) {
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      newFile_ = nameBeside ? nameBeside(target_)
                            : TempNameBeside(target_, ".~" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp");
      // Never readable by more users than the old file, not even while it is written.
      fd = open(newFile_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, exists_ ? 0600 : 0666);
      if (fd < 0 && errno != EEXIST) {
        const int err = errno;
        newFile_.clear();
        return fail(err);
      }
    }
    if (fd < 0) {
      newFile_.clear();
      return fail(EEXIST);
    }
    if (!exists_) return fd;
    // The owner first: changing it clears the set-user and set-group bits.
    const bool owned = (uid_ == geteuid() && gid_ == getegid()) || fchown(fd, uid_, gid_) == 0;
    if (owned && fchmod(fd, mode_) == 0) return fd;
    // A group this process cannot give: the file is overwritten instead.
    close(fd);
    unlink(newFile_.c_str());
    newFile_.clear();
    inPlace_ = true;
  }
  const std::string folder = Sys(GetTempPath());
  for (int attempt = 0; attempt < 100; ++attempt) {
    newFile_ = folder + "vx" + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".tmp";
    const int fd = open(newFile_.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  const int err = errno;
  newFile_.clear();
  return fail(err);
}

bool TFileReplacement::PutInPlace() {
  if (newFile_.empty()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  if (inPlace_ ? !CopyOver(newFile_, target_) : rename(newFile_.c_str(), target_.c_str()) != 0) {
    SetLastErrorFromErrno();
    return false;
  }
  placed_ = true;
  if (inPlace_) {
    unlink(newFile_.c_str());
  } else {
    const int fd = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      fsync(fd);
      close(fd);
    }
  }
  return true;
}

bool ReplaceFileContent(const AnsiString& fileName, std::string_view data) {
  TFileReplacement replacement(Sys(fileName));
  const int fd = replacement.Create();
  if (fd < 0) return false;
  // On the disk before it takes the old file's name, so a crash leaves one or the other.
  const bool ok = WriteAll(fd, data.data(), data.size()) && (replacement.InPlace() || fsync(fd) == 0);
  const int err = errno;
  if (close(fd) != 0 && ok) {
    SetLastErrorFromErrno();
    return false;
  }
  if (!ok) {
    SetLastError(ErrnoToError(err));
    return false;
  }
  return replacement.PutInPlace();
}
