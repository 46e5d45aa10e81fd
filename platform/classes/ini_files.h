// TIniFile: settings in a text file of sections and keys:
//
//   [Section]            section names between brackets
//   Key=Value            one key per line; blanks around keys and values are not part of them
//   ; comment            kept as written, never a key
//
// Lines end in CR LF when written; CR LF, CR or LF are read. Texts are GBK bytes, kept
// as they are; section and key names are compared with ASCII letters folded to one case
// (double-byte characters compare byte for byte). The first of several equal sections or
// keys is the one read and written.
//
// Every write reaches the file at once, as ReplaceFileContent (files.h) replaces a file:
// atomically where that is safe (the new content goes to a temporary file beside it, which
// then replaces the file, so a crash leaves the old or the new file, never a mix), else
// by overwriting the file in place, so that a linked file, another user's file or a file
// in a folder the process may not write keeps its links, owner and place. Reads look at
// the file each time.
#pragma once

#include "platform/classes/object.h"
#include "platform/rtl/exceptions.h"

class TStrings;

class EIniFileException : public Exception {
 public:
  using Exception::Exception;
};

class TIniFile : public TObject {
 public:
  explicit TIniFile(AnsiString fileName) : fileName_(std::move(fileName)) {}

  const AnsiString& FileName() const { return fileName_; }

  // The value of key in section, trimmed, without one pair of enclosing quotes (' or ");
  // def when the key (or the file) is missing.
  AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const;
  // The value as a decimal or hexadecimal ("$1F", "0x1F") integer; def when missing or
  // not a number.
  Integer ReadInteger(const AnsiString& section, const AnsiString& key, Integer def) const;
  // True for any non-zero integer value; def when missing or not a number.
  bool ReadBool(const AnsiString& section, const AnsiString& key, bool def) const;
  // The value as a floating-point number; def when missing or malformed.
  Double ReadFloat(const AnsiString& section, const AnsiString& key, Double def) const;

  // Sets key in section (both created when missing; a new key goes after the section's
  // last non-blank line). Raises EIniFileException "Unable to write to <file>. <reason>",
  // leaving the file as it was, when it cannot be read or written (also when it is
  // read-only), and for texts that would read back as other lines: a line break anywhere,
  // a key holding "=" or starting with "[" or ";", a section name holding "]".
  void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& key, Integer value);
  // Writes "1" or "0".
  void WriteBool(const AnsiString& section, const AnsiString& key, bool value);
  void WriteFloat(const AnsiString& section, const AnsiString& key, Double value);

  // Replaces the content of strings by the keys of section / the section names / the
  // "key=value" lines of section, in file order.
  void ReadSection(const AnsiString& section, TStrings* strings) const;
  void ReadSections(TStrings* strings) const;
  void ReadSectionValues(const AnsiString& section, TStrings* strings) const;

  // True when section holds at least one key (a section without keys counts as missing).
  bool SectionExists(const AnsiString& section) const;
  bool ValueExists(const AnsiString& section, const AnsiString& key) const;

  // Removes the section with all its lines / one key. Missing ones are no error; failures
  // to write raise as WriteString.
  void EraseSection(const AnsiString& section);
  void DeleteKey(const AnsiString& section, const AnsiString& key);

  // Writes are never held back; nothing is left to do.
  void UpdateFile() {}

 private:
  AnsiString fileName_;  // as given
};
