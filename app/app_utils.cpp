#include "app/app_utils.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "app/app_settings.h"
#include "app/disk_names.h"
#include "app/version_section.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/filehandle.h"
#include "platform/rtl/format.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/window/dialog_service.h"
#include "platform/ui/window/input.h"

namespace {

std::unique_ptr<TAppSettings> settingsFile;  // AppSettings, between start-up and end
AnsiString programPathOverride;          // SetAppProgramPath's choice; empty for the executable
bool terminateRequested = false;         // RequestTerminate was called

// text up to its first NUL: the scanning routines end there.
std::string_view UntilNul(std::string_view text) {
  const size_t nul = text.find('\0');
  return nul == std::string_view::npos ? text : text.substr(0, nul);
}

// text with the single-byte Latin letters folded to one case; double-byte characters are
// copied untouched, since their second byte may have a letter's code.
AnsiString FoldLatin(std::string_view text, bool upper) {
  AnsiString result(text);
  for (size_t i = 0; i < result.size();) {
    const size_t size = CharSizeAt(result, i);
    if (size == 1) {
      char& c = result[i];
      if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    i += size;
  }
  return result;
}

// The matches of rule in text that start on character boundaries: the 0-based offset of
// the first (npos when none), and whether one of them ends exactly at the end of text.
struct RuleHits {
  size_t first = std::string_view::npos;
  bool atEnd = false;
};

RuleHits FindRule(std::string_view rule, std::string_view text) {
  RuleHits hits;
  if (rule.empty() || rule.size() > text.size()) return hits;
  const size_t last = text.size() - rule.size();
  for (size_t i = 0; i <= last; i += CharSizeAt(text, i)) {
    if (text[i] != rule[0] || text.compare(i, rule.size(), rule) != 0) continue;
    if (hits.first == std::string_view::npos) hits.first = i;
    if (i == last) hits.atEnd = true;
  }
  return hits;
}

// Runs ExtractFields' scan over text, handing every raw field to add.
// The bytes that can end a run of ordinary characters in ScanFields, besides separators.
const TCharSet kScanStops = [] {
  TCharSet set("'\"\\");
  for (int b = 0x81; b <= 0xFE; ++b) set.Include(static_cast<char>(b));
  return set;
}();

template <class AddField>
Integer ScanFields(const TCharSet& separators, const TCharSet& blanks, std::string_view text, AddField&& add) {
  text = UntilNul(text);
  if (text.empty()) return 0;
  const TCharSet stops = separators | kScanStops;
  const size_t n = text.size();
  char quote = 0;  // the character that opened the current quoted run; 0 outside one
  Integer count = 0;
  size_t i = 0;
  for (;;) {
    while (i < n && CharSizeAt(text, i) == 1 && (blanks.Contains(text[i]) || text[i] == '\r' || text[i] == '\n')) ++i;
    const size_t start = i;
    while (i < n) {
      const char c = text[i];
      if (!stops.Contains(c)) {
        ++i;
        continue;
      }
      const size_t size = CharSizeAt(text, i);
      if (size == 2) {
        i += 2;
        continue;
      }
      if (quote == 0 && separators.Contains(c)) break;
      if (c == '\'' || c == '"') {
        if (quote == c)
          quote = 0;
        else if (quote == 0)
          quote = c;
        ++i;
        continue;
      }
      ++i;
      if (c == '\\' && i < n) i += CharSizeAt(text, i);
    }
    add(text.substr(start, i - start));
    ++count;
    if (i >= n) return count;
    ++i;  // the separator
  }
}

// ---- ELF reading for GetVersionParts ----

// Reads the whole range [offset, offset + size) of the file; false when it is not there.
bool ReadAt(THandle handle, Int64 fileSize, UInt64 offset, UInt64 size, void* buffer) {
  if (offset > static_cast<UInt64>(fileSize) || size > static_cast<UInt64>(fileSize) - offset) return false;
  if (FileSeek(handle, static_cast<Int64>(offset), 0) != static_cast<Int64>(offset)) return false;
  auto* out = static_cast<char*>(buffer);
  while (size > 0) {
    const Cardinal chunk = size > 0x100000 ? 0x100000 : static_cast<Cardinal>(size);
    const Integer got = FileRead(handle, out, chunk);
    if (got <= 0) return false;
    out += got;
    size -= static_cast<UInt64>(got);
  }
  return true;
}

// Unsigned numbers of an ELF file in its byte order.
struct ElfReader {
  bool bigEndian = false;

  UInt64 Get(const unsigned char* p, int bytes) const {
    UInt64 v = 0;
    for (int i = 0; i < bytes; ++i) {
      const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
      v |= static_cast<UInt64>(p[i]) << shift;
    }
    return v;
  }
};

// A section header's fields that the version lookup needs.
struct ElfSection {
  UInt64 name = 0;
  UInt64 type = 0;
  UInt64 offset = 0;
  UInt64 size = 0;
  UInt64 link = 0;
};

constexpr UInt64 kShtNobits = 8;          // a section without bytes in the file
constexpr UInt64 kShnXindex = 0xFFFF;     // the string table's index is in section 0's link
constexpr UInt64 kMaxStringTable = 1 << 24;  // a bigger section-name table is taken as damage

bool FindVersionRecord(THandle handle, VersionRecord& record) {
  const Int64 fileSize = FileGetSize(handle);
  if (fileSize < 0) return false;
  unsigned char header[64];
  if (!ReadAt(handle, fileSize, 0, 52, header)) return false;  // 52: the 32-bit header
  if (std::memcmp(header, "\x7F" "ELF", 4) != 0) return false;
  const bool is64 = header[4] == 2;
  if (!is64 && header[4] != 1) return false;
  if (header[5] != 1 && header[5] != 2) return false;
  ElfReader elf{header[5] == 2};
  if (is64 && !ReadAt(handle, fileSize, 0, 64, header)) return false;

  const UInt64 shoff = is64 ? elf.Get(header + 0x28, 8) : elf.Get(header + 0x20, 4);
  const UInt64 shentsize = elf.Get(header + (is64 ? 0x3A : 0x2E), 2);
  UInt64 shnum = elf.Get(header + (is64 ? 0x3C : 0x30), 2);
  UInt64 shstrndx = elf.Get(header + (is64 ? 0x3E : 0x32), 2);
  const UInt64 minEntry = is64 ? 64 : 40;
  if (shoff == 0 || shentsize < minEntry) return false;

  auto readSection = [&](UInt64 index, ElfSection& s) {
    if (index > (UInt64{1} << 32)) return false;
    unsigned char raw[64];
    if (!ReadAt(handle, fileSize, shoff + index * shentsize, minEntry, raw)) return false;
    s.name = elf.Get(raw, 4);
    s.type = elf.Get(raw + 4, 4);
    s.offset = is64 ? elf.Get(raw + 24, 8) : elf.Get(raw + 16, 4);
    s.size = is64 ? elf.Get(raw + 32, 8) : elf.Get(raw + 20, 4);
    s.link = elf.Get(raw + (is64 ? 40 : 24), 4);
    return true;
  };

  // Files with very many sections keep the true counts in section 0.
  if (shnum == 0 || shstrndx == kShnXindex) {
    ElfSection first;
    if (!readSection(0, first)) return false;
    if (shnum == 0) shnum = first.size;
    if (shstrndx == kShnXindex) shstrndx = first.link;
  }
  if (shnum == 0 || shstrndx >= shnum) return false;
  // Every header must lie in the file; this also bounds the loop below by the file's size.
  if (shoff > static_cast<UInt64>(fileSize) || shnum > (static_cast<UInt64>(fileSize) - shoff) / shentsize) return false;

  ElfSection names;
  if (!readSection(shstrndx, names) || names.type == kShtNobits || names.size == 0 || names.size > kMaxStringTable)
    return false;
  std::vector<char> table(names.size);
  if (!ReadAt(handle, fileSize, names.offset, names.size, table.data())) return false;

  const std::string_view wanted(kVersionSectionName);
  for (UInt64 i = 1; i < shnum; ++i) {
    ElfSection s;
    if (!readSection(i, s)) return false;
    if (s.name >= table.size()) continue;
    const char* name = table.data() + s.name;
    const size_t room = table.size() - s.name;
    if (strnlen(name, room) != wanted.size() || std::memcmp(name, wanted.data(), wanted.size()) != 0) continue;
    if (s.type == kShtNobits || s.size < sizeof(VersionRecord)) return false;
    unsigned char raw[sizeof(VersionRecord)];
    if (!ReadAt(handle, fileSize, s.offset, sizeof raw, raw)) return false;
    if (std::memcmp(raw, kVersionMagic, 4) != 0) return false;
    std::memcpy(record.Magic, raw, 4);
    record.Major = static_cast<Word>(elf.Get(raw + 4, 2));
    record.Minor = static_cast<Word>(elf.Get(raw + 6, 2));
    record.Release = static_cast<Word>(elf.Get(raw + 8, 2));
    record.Build = static_cast<Word>(elf.Get(raw + 10, 2));
    return true;
  }
  return false;
}

}  // namespace

// ---- Start-up and end ----------------------------------------------------------------------

void AppUtilsStartup() {
  DateSeparator = '-';
  TimeSeparator = ':';
  settingsFile = std::make_unique<TAppSettings>(ChangeFileExt(AppProgramPath(), ".INI"));
}

void AppUtilsShutdown() { settingsFile.reset(); }

TAppSettings& AppSettings() {
  if (!settingsFile) throw EInvalidOperation("The settings are not open");
  return *settingsFile;
}

bool SaveAppSettings(const std::function<void()>& writes) {
  try {
    writes();
    return true;
  } catch (const EIniFileException& e) {
    ShowErrorBox("保存设置失败\r\n" + e.Message, "错误");
    return false;
  }
}

// ---- The program and its directory ---------------------------------------------------------

AnsiString AppProgramPath() { return programPathOverride.empty() ? ProgramPath() : programPathOverride; }

void SetAppProgramPath(const AnsiString& path) { programPathOverride = path; }

// Linux paths end in "/", not a backslash.
AnsiString AppDirectory() { return IncludeTrailingPathDelimiter(ExtractFilePath(AppProgramPath())); }

// ---- Message boxes and the folder browser --------------------------------------------------

void ShowInfoBox(const AnsiString& text, const AnsiString& caption) {
  CurrentDialogService().MessageBox(GetActiveWindow(), text, caption, MB_OK | MB_ICONINFORMATION);
}

void ShowErrorBox(const AnsiString& text, const AnsiString& caption) {
  CurrentDialogService().MessageBox(GetActiveWindow(), text, caption, MB_OK | MB_ICONERROR);
}

bool AskYesNo(const AnsiString& text, const AnsiString& caption) {
  return CurrentDialogService().MessageBox(GetActiveWindow(), text, caption, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool ShowAsProgramBox(const MessageDialogRequest& request, Integer& result) {
  // TMsgDlgType: warning, error, information, confirmation; TMsgDlgBtn bits: yes 0, no 1,
  // ok 2, cancel 3.
  constexpr UINT yes = 1u << 0, no = 1u << 1, ok = 1u << 2, cancel = 1u << 3;
  UINT type = 0;
  switch (request.Buttons) {
    case ok: type = MB_OK; break;
    case ok | cancel: type = MB_OKCANCEL; break;
    case yes | no: type = MB_YESNO; break;
    case yes | no | cancel: type = MB_YESNOCANCEL; break;
    default: return false;
  }
  // The default button's place among those shown.
  int place = 0;
  for (int b = 0; b < request.DefaultButton && b < 4; ++b)
    if (request.Buttons & (1u << b)) ++place;
  // Yes and No come before OK and Cancel in the bits, as they do in the boxes.
  type |= place == 1 ? MB_DEFBUTTON2 : place == 2 ? MB_DEFBUTTON3 : 0;
  AnsiString caption = "提示";
  switch (request.DlgType) {
    case 0: type |= MB_ICONWARNING; break;
    case 1: type |= MB_ICONERROR; caption = "错误"; break;
    case 3: type |= MB_ICONQUESTION; caption = "确认"; break;
    default: type |= MB_ICONINFORMATION; break;
  }
  // Message-box answers and modal results share their numbers (IDOK == mrOk).
  result = CurrentDialogService().MessageBox(request.Owner, request.Text, caption, type);
  return true;
}

void ShowProgramFailure(const AnsiString& message) {
  AnsiString text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  ShowErrorBox(text, "错误");
}

namespace {
int standardBoxes = 0;  // StandardBoxes alive
}  // namespace

StandardBoxes::StandardBoxes() { ++standardBoxes; }
StandardBoxes::~StandardBoxes() { --standardBoxes; }

void InstallProgramBoxes() {
  SetMessageDlgHook([](const MessageDialogRequest& request, Integer& result) {
    return standardBoxes == 0 && ShowAsProgramBox(request, result);
  });
  Application->OnException = [](TObject*, Exception& e) { ShowProgramFailure(e.Message); };
}

void RemoveProgramBoxes() {
  SetMessageDlgHook(nullptr);
  if (Application != nullptr) Application->OnException = nullptr;
}

// Linux has no shell folder browser rooted at the desktop with a "file-system folders only"
// switch: the desktop's folder dialog, which only offers file-system folders, stands for it,
// and the title is its caption.
AnsiString BrowseForFolder(const AnsiString& title, const AnsiString& initialFolder) {
  return CurrentDialogService().BrowseForFolder(title, initialFolder);
}

// ---- The application's life ----------------------------------------------------------------

std::function<void()> ProcessMessagesHook;
std::function<void()> TerminateApplicationHook;

void RequestTerminate() {
  terminateRequested = true;
  if (TerminateApplicationHook) TerminateApplicationHook();
}

bool TerminateRequested() { return terminateRequested; }

// ---- Rule matching and text helpers --------------------------------------------------------

bool MatchTextAt(std::string_view rule, std::string_view text, Byte kind, bool emptyRuleResult, bool caseSensitive,
                 Integer& position) {
  rule = UntilNul(rule);
  text = UntilNul(text);
  if (rule.empty()) return emptyRuleResult;
  if (text.empty()) return false;
  RuleHits hits;
  if (caseSensitive) {
    hits = FindRule(rule, text);
  } else {
    hits = FindRule(FoldLatin(rule, false), FoldLatin(text, false));
  }
  position = hits.first == std::string_view::npos ? 0 : static_cast<Integer>(hits.first + 1);
  switch (kind) {
    case rkBeginsWith:
      return position == 1;
    case rkEndsWith:
      // Every occurrence counts, not only the first: "abab" ends with "ab". Judging the first
      // alone would let a black list's "ends with" rule pass a text that plainly ends with it
      // ("a.cn.b.cn" and ".cn").
      return hits.atEnd;
    default:
      return position != 0;
  }
}

bool MatchText(std::string_view rule, std::string_view text, Byte kind, bool emptyRuleResult, bool caseSensitive) {
  Integer position = 0;
  return MatchTextAt(rule, text, kind, emptyRuleResult, caseSensitive, position);
}

namespace {

// The number of bytes that the first count characters of text take (a double-byte
// character is one character); the whole text when it has no more than count.
size_t CharsToBytes(std::string_view text, Integer count) {
  size_t end = 0;
  for (Integer n = 0; n < count && end < text.size(); ++n) end += CharSizeAt(text, end);
  return std::min(end, text.size());
}

// The number of characters in the first bytes bytes of text, which end on a character
// boundary.
Integer BytesToChars(std::string_view text, size_t bytes) {
  Integer count = 0;
  for (size_t i = 0; i < bytes && i < text.size(); i += CharSizeAt(text, i)) ++count;
  return count;
}

}  // namespace

AnsiString CopyLeft(std::string_view text, Integer count) {
  if (count <= 0) return {};
  return AnsiString(text.substr(0, CharsToBytes(text, count)));
}

AnsiString TextBefore(std::string_view text, std::string_view separator) {
  text = UntilNul(text);
  separator = UntilNul(separator);
  const RuleHits hits = FindRule(FoldLatin(separator, true), FoldLatin(text, true));
  if (hits.first == std::string_view::npos) return AnsiString(text);
  // The occurrence starts on a character boundary: the characters before it.
  return CopyLeft(text, BytesToChars(text, hits.first));
}

AnsiString ReplaceAllText(std::string_view text, std::string_view oldText, std::string_view newText) {
  return StringReplace(text, oldText, newText, rfReplaceAll | rfIgnoreCase);
}

// ---- The line splitter ---------------------------------------------------------------------

Integer ExtractFields(const TCharSet& separators, const TCharSet& blanks, std::string_view text, TStrings* list) {
  return ScanFields(separators, blanks, text, [list](std::string_view field) { list->Add(AnsiString(field)); });
}

namespace {

// TrimUnquote on a view of text, without copying.
std::string_view TrimUnquoteView(std::string_view text, std::string_view quotes) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
  if (text.empty() || text.front() != text.back() || quotes.find(text.front()) == std::string_view::npos) return text;
  if (text.size() == 1) return {};
  // The last byte may be the second byte of a double-byte character that only looks
  // like the quote.
  if (ByteType(text, static_cast<Integer>(text.size())) == mbTrailByte) return text;
  return text.substr(1, text.size() - 2);
}

}  // namespace

AnsiString TrimUnquote(std::string_view text, std::string_view quotes) {
  return AnsiString(TrimUnquoteView(text, quotes));
}

std::unique_ptr<TStringList> SplitFields(std::string_view text, std::string_view separators) {
  static const TCharSet blanks(" ");
  auto list = std::make_unique<TStringList>();
  ScanFields(TCharSet(separators), blanks, text,
             [&list](std::string_view field) { list->Add(AnsiString(TrimUnquoteView(field, "'\""))); });
  return list;
}

// ---- Files ---------------------------------------------------------------------------------

namespace {

// The entries of a folder (disk bytes), as the program names them, "." and ".." left out.
// Empty when the folder cannot be read.
std::vector<std::pair<AnsiString, std::string>> FolderEntries(const std::string& folder) {
  std::vector<std::pair<AnsiString, std::string>> entries;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return entries;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    entries.emplace_back(NameFromDisk(name), std::string(name));
  }
  ::closedir(dir);
  return entries;
}

}  // namespace

void EnumerateFiles(bool& abort, const AnsiString& directory, const AnsiString& mask,
                    const TEnumFileCallback& callback, bool recurse, bool pumpMessages) {
  const AnsiString dir = IncludeTrailingPathDelimiter(directory);
  const std::string diskDir = NameToDisk(dir);
  const auto entries = FolderEntries(diskDir);
  bool first = true;
  for (const auto& [name, diskName] : entries) {
    if (!MatchesFileMask(name, mask)) continue;
    // Only regular files (or links to them) are list files: a pipe or a device would block
    // or never end.
    struct stat st;
    if (::stat((diskDir + diskName).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    // The search record as the platform's file search gives it: name, size, attributes and
    // the time of the last change.
    TSearchRec rec;
    rec.Name = name;
    rec.Size = static_cast<Int64>(st.st_size);
    rec.Attr = faArchive | ((st.st_mode & S_IWUSR) == 0 ? faReadOnly : 0) | (name[0] == '.' ? faHidden : 0);
    rec.Time = FileAge(dir + name);
    FileAge(dir + name, rec.TimeStamp);
    callback(dir + name, rec, abort, recurse);
    if (!first) {
      if (pumpMessages && ProcessMessagesHook) ProcessMessagesHook();
      if (abort) return;
    }
    first = false;
  }
  // A set abort flag ends the whole enumeration, also between and inside sub-directories:
  // after a confirmed cancel no further file is read, not even the first one of the next
  // directory, which the check after each file but the first would let through.
  if (!recurse || abort) return;
  for (const auto& [name, diskName] : entries) {
    struct stat st;
    // Links to folders are not followed, so a cycle of links cannot recurse without end.
    if (::lstat((diskDir + diskName).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
    EnumerateFiles(abort, dir + name, mask, callback, recurse, pumpMessages);
    if (abort) return;
  }
}

Int64 QueryFileSize(const AnsiString& fileName) {
  if (fileName.empty()) return -1;
  const AnsiString tail = fileName.size() >= 2 ? fileName.substr(fileName.size() - 2) : fileName;
  if (fileName.back() == ':' || tail == ":\\") return -1;
  // No directory search by pattern: "*" and "?" are ordinary characters of Linux file names,
  // and a pattern search would report the size of another file for such a name. Linux shows
  // no critical-error boxes, so there is no error mode to suppress and restore around this.
  struct stat st;
  if (stat(NameToDisk(fileName).c_str(), &st) != 0) return -1;
  // Every entry but a directory has a size; a pipe or a device reports 0, not "missing".
  if (S_ISDIR(st.st_mode)) return -1;
  return static_cast<Int64>(st.st_size);
}

Int64 GetListFileSize(const AnsiString& fileName) { return QueryFileSize(fileName); }

// ---- Version number ------------------------------------------------------------------------

bool GetVersionParts(const AnsiString& fileName, Word& major, Word& minor, Word& release, Word& build) {
  const THandle handle = FileOpen(fileName, fmOpenRead | fmShareDenyNone);
  if (handle == INVALID_HANDLE_VALUE) return false;
  VersionRecord record{};
  const bool found = FindVersionRecord(handle, record);
  FileClose(handle);
  if (!found) return false;
  major = record.Major;
  minor = record.Minor;
  release = record.Release;
  build = record.Build;
  return true;
}

Double GetFileVersionNumber(const AnsiString& fileName) {
  Word major = 0, minor = 0, release = 0, build = 0;
  if (!GetVersionParts(fileName, major, minor, release, build)) return 0;
  // Composed with a point and read with a point, whatever the process's decimal separator:
  // a comma there must not turn every version into 0.
  const AnsiString text = Format("%d.%d%d%d", {major, minor, release, build});
  Double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}
