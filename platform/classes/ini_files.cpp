#include "platform/classes/ini_files.h"

#include <mutex>
#include <vector>

#include "platform/classes/string_list.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/filehandle.h"
#include "platform/rtl/files.h"
#include "platform/rtl/format.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/oserror.h"
#include "platform/rtl/strings.h"

namespace {

using Lines = std::vector<AnsiString>;

char FoldIniLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// ASCII letters fold; the bytes of double-byte characters (whose trail bytes may look
// like letters) must match exactly.
bool SameIniName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size();) {
    const std::size_t n = CharSizeAt(a, i);
    if (n == 2) {
      if (a.compare(i, 2, b.substr(i, 2)) != 0) return false;
    } else if (FoldIniLetter(a[i]) != FoldIniLetter(b[i])) {
      return false;
    }
    i += n;
  }
  return true;
}

// The name of a "[name]" line (without brackets and surrounding blanks); false for other
// lines. An unclosed bracket takes the rest of the line.
bool SectionLine(const AnsiString& line, AnsiString& name) {
  const AnsiString t = TrimLeft(line);
  if (t.empty() || t[0] != '[') return false;
  std::size_t i = 1;
  while (i < t.size() && t[i] != ']') i += CharSizeAt(t, i);
  name = Trim(std::string_view(t).substr(1, i - 1));
  return true;
}

// The key and value of a "key=value" line; false for blank, comment and section lines and
// lines without "=".
bool KeyLine(const AnsiString& line, AnsiString& key, AnsiString& value) {
  const AnsiString t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '[') return false;
  const std::size_t eq = t.find('=');  // "=" is never a trail byte
  if (eq == AnsiString::npos) return false;
  key = Trim(std::string_view(t).substr(0, eq));
  value = Trim(std::string_view(t).substr(eq + 1));
  return true;
}

// Where a section lies: its header line and the line after its last line.
struct SectionSpan {
  std::size_t header = 0;
  std::size_t end = 0;
};

bool FindSection(const Lines& lines, const AnsiString& section, SectionSpan& span) {
  AnsiString name;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!SectionLine(lines[i], name) || !SameIniName(name, section)) continue;
    span.header = i;
    span.end = i + 1;
    while (span.end < lines.size() && !SectionLine(lines[span.end], name)) ++span.end;
    return true;
  }
  return false;
}

// The line of key within span; false when absent.
bool FindKey(const Lines& lines, const SectionSpan& span, const AnsiString& key, std::size_t& at, AnsiString& value) {
  AnsiString k;
  for (std::size_t i = span.header + 1; i < span.end; ++i) {
    if (KeyLine(lines[i], k, value) && SameIniName(k, key)) {
      at = i;
      return true;
    }
  }
  return false;
}

[[noreturn]] void WriteError(const AnsiString& fileName, Cardinal code);

// The lines of the file; none when it is missing. A file that exists but cannot be read
// has no settings for a reader; a writer raises instead of replacing it blindly.
Lines ReadLines(const AnsiString& fileName, bool forWrite = false) {
  Lines lines;
  const THandle h = FileOpen(fileName, fmOpenRead | fmShareDenyNone);
  if (h == INVALID_HANDLE_VALUE) {
    const Cardinal code = GetLastError();
    if (forWrite && code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) WriteError(fileName, code);
    return lines;
  }
  AnsiString text;
  char buffer[65536];
  for (;;) {
    const Integer n = FileRead(h, buffer, sizeof buffer);
    if (n < 0 && forWrite) {
      const Cardinal code = GetLastError();
      FileClose(h);
      WriteError(fileName, code);
    }
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  FileClose(h);
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", pos);
    const std::size_t stop = end == AnsiString::npos ? text.size() : end;
    lines.push_back(text.substr(pos, stop - pos));
    pos = stop;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  return lines;
}

[[noreturn]] void WriteError(const AnsiString& fileName, const AnsiString& reason) {
  throw EIniFileException(Format(rtlmsg::SIniFileWriteError, {fileName}) + ". " + reason);
}

[[noreturn]] void WriteError(const AnsiString& fileName, Cardinal code) {
  WriteError(fileName, SysErrorMessage(code));
}

// Replaces the file by lines, each ended by CR LF (ReplaceFileContent: renamed into place
// whole where that is safe, else overwritten in place).
void WriteLines(const AnsiString& fileName, const Lines& lines) {
  // Replacing a read-only file would succeed for a process that may write anything; the
  // file's protection must hold.
  if (FileGetAttr(fileName) != -1 && (FileGetAttr(fileName) & faReadOnly)) WriteError(fileName, ERROR_ACCESS_DENIED);
  AnsiString text;
  for (const AnsiString& line : lines) {
    text += line;
    text += "\r\n";
  }
  if (!ReplaceFileContent(fileName, text)) WriteError(fileName, GetLastError());
}

// Read-modify-write of a file by several objects or threads of this process would lose
// updates; the writes take turns.
std::mutex& WriteLock() {
  static std::mutex lock;
  return lock;
}

bool HasLineBreak(const AnsiString& s) { return s.find_first_of("\r\n") != AnsiString::npos; }

}  // namespace

AnsiString TIniFile::ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const {
  const Lines lines = ReadLines(fileName_);
  SectionSpan span;
  std::size_t at = 0;
  AnsiString value;
  if (!FindSection(lines, section, span) || !FindKey(lines, span, key, at, value)) return def;
  if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
    value = value.substr(1, value.size() - 2);
  return value;
}

Integer TIniFile::ReadInteger(const AnsiString& section, const AnsiString& key, Integer def) const {
  return StrToIntDef(ReadString(section, key, AnsiString()), def);
}

bool TIniFile::ReadBool(const AnsiString& section, const AnsiString& key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

Double TIniFile::ReadFloat(const AnsiString& section, const AnsiString& key, Double def) const {
  const AnsiString text = ReadString(section, key, AnsiString());
  Extended value = 0;
  return !text.empty() && TryStrToFloat(text, value) ? static_cast<Double>(value) : def;
}

void TIniFile::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  // Such texts would change the file's structure: a later read would find other sections
  // or keys than the ones written.
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
    WriteError(fileName_, "Line break in a name or value");
  const AnsiString trimmedKey = Trim(key);
  if (key.find('=') != AnsiString::npos || (!trimmedKey.empty() && (trimmedKey[0] == '[' || trimmedKey[0] == ';')))
    WriteError(fileName_, "Key name \"" + key + "\" cannot be stored");
  AnsiString bracket;
  if (SectionLine("[" + section + "]", bracket) && !SameIniName(bracket, Trim(section)))
    WriteError(fileName_, "Section name \"" + section + "\" cannot be stored");

  std::lock_guard guard(WriteLock());
  Lines lines = ReadLines(fileName_, true);
  const AnsiString entry = key + "=" + value;
  SectionSpan span;
  if (!FindSection(lines, section, span)) {
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  } else {
    std::size_t at = 0;
    AnsiString old;
    if (FindKey(lines, span, key, at, old)) {
      lines[at] = entry;
    } else {
      // After the section's last non-blank line, so blank lines keep separating sections.
      std::size_t pos = span.end;
      while (pos > span.header + 1 && Trim(lines[pos - 1]).empty()) --pos;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pos), entry);
    }
  }
  WriteLines(fileName_, lines);
}

void TIniFile::WriteInteger(const AnsiString& section, const AnsiString& key, Integer value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const AnsiString& section, const AnsiString& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TIniFile::WriteFloat(const AnsiString& section, const AnsiString& key, Double value) {
  WriteString(section, key, FloatToStr(value));
}

void TIniFile::ReadSection(const AnsiString& section, TStrings* strings) const {
  const Lines lines = ReadLines(fileName_);
  strings->BeginUpdate();
  try {
    strings->Clear();
    SectionSpan span;
    AnsiString key, value;
    if (FindSection(lines, section, span))
      for (std::size_t i = span.header + 1; i < span.end; ++i)
        if (KeyLine(lines[i], key, value)) strings->Add(key);
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TIniFile::ReadSections(TStrings* strings) const {
  const Lines lines = ReadLines(fileName_);
  strings->BeginUpdate();
  try {
    strings->Clear();
    std::vector<AnsiString> seen;
    AnsiString name;
    for (const AnsiString& line : lines) {
      if (!SectionLine(line, name)) continue;
      bool known = false;
      for (const AnsiString& s : seen) known = known || SameIniName(s, name);
      if (known) continue;
      seen.push_back(name);
      strings->Add(name);
    }
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

void TIniFile::ReadSectionValues(const AnsiString& section, TStrings* strings) const {
  TStringList keys;
  ReadSection(section, &keys);
  strings->BeginUpdate();
  try {
    strings->Clear();
    for (Integer i = 0; i < keys.Count(); ++i)
      strings->Add(keys.Strings(i) + "=" + ReadString(section, keys.Strings(i), AnsiString()));
  } catch (...) {
    strings->EndUpdate();
    throw;
  }
  strings->EndUpdate();
}

bool TIniFile::SectionExists(const AnsiString& section) const {
  TStringList keys;
  ReadSection(section, &keys);
  return keys.Count() > 0;
}

bool TIniFile::ValueExists(const AnsiString& section, const AnsiString& key) const {
  const Lines lines = ReadLines(fileName_);
  SectionSpan span;
  std::size_t at = 0;
  AnsiString value;
  return FindSection(lines, section, span) && FindKey(lines, span, key, at, value);
}

void TIniFile::EraseSection(const AnsiString& section) {
  std::lock_guard guard(WriteLock());
  Lines lines = ReadLines(fileName_, true);
  SectionSpan span;
  if (!FindSection(lines, section, span)) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span.header), lines.begin() + static_cast<std::ptrdiff_t>(span.end));
  WriteLines(fileName_, lines);
}

void TIniFile::DeleteKey(const AnsiString& section, const AnsiString& key) {
  std::lock_guard guard(WriteLock());
  Lines lines = ReadLines(fileName_, true);
  SectionSpan span;
  std::size_t at = 0;
  AnsiString value;
  if (!FindSection(lines, section, span) || !FindKey(lines, span, key, at, value)) return;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(at));
  WriteLines(fileName_, lines);
}
