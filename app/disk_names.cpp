#include "app/disk_names.h"

#include <sys/stat.h>
#include <unicode/utf8.h>

#include "platform/rtl/codepage.h"

namespace {

bool IsValidUtf8(std::string_view s) {
  const auto* p = reinterpret_cast<const uint8_t*>(s.data());
  const auto n = static_cast<int32_t>(s.size());
  for (int32_t i = 0; i < n;) {
    UChar32 c;
    U8_NEXT(p, i, n, c);
    if (c < 0) return false;
  }
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

AnsiString NameFromDisk(std::string_view diskName) {
  return IsValidUtf8(diskName) ? Utf8ToAnsi(diskName) : AnsiString(diskName);
}

std::string NameToDisk(const AnsiString& path) {
  if (IsAscii(path)) return path;
  std::string disk;
  size_t from = 0;
  while (from <= path.size()) {
    size_t slash = path.find('/', from);
    if (slash == AnsiString::npos) slash = path.size();
    const std::string_view part(path.data() + from, slash - from);
    if (IsAscii(part)) {
      disk.append(part);
    } else {
      const std::string utf8 = AnsiToUtf8(part);
      disk += !Exists(disk + utf8) && Exists(disk + std::string(part)) ? std::string(part) : utf8;
    }
    if (slash < path.size()) disk += '/';
    from = slash + 1;
  }
  return disk;
}
