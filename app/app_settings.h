// The program's settings file (AppSettings): the INI file beside the program, shared by
// every running instance of the program.
//
// Each write is a read-modify-write of the whole file (the new file renamed over the old),
// so two instances writing at the same time would lose each other's keys. Every write here
// first takes an exclusive lock on the settings file itself (on the file its name holds
// once the lock is granted) and holds it while the file is read again and the one key is
// written back; it needs no other file, so whoever may write the settings can. A settings
// file that is a symbolic link is followed: its target is read and replaced.
#pragma once

#include <memory>

#include "platform/classes/ini_files.h"

class TAppSettings {
 public:
  // The settings in fileName (GBK), its symbolic links followed.
  explicit TAppSettings(const AnsiString& fileName);

  const AnsiString& FileName() const { return ini_.FileName(); }

  // As TIniFile's reads.
  AnsiString ReadString(const AnsiString& section, const AnsiString& key, const AnsiString& def) const {
    return ini_.ReadString(section, key, def);
  }
  Integer ReadInteger(const AnsiString& section, const AnsiString& key, Integer def) const {
    return ini_.ReadInteger(section, key, def);
  }
  bool ReadBool(const AnsiString& section, const AnsiString& key, bool def) const {
    return ini_.ReadBool(section, key, def);
  }

  // As TIniFile's writes, each under the lock shared with the other instances. Raises
  // EIniFileException as they do, also when the file cannot be opened (or, when missing,
  // made) to be locked; a write that fails leaves the file as it was.
  void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& key, Integer value);
  void WriteBool(const AnsiString& section, const AnsiString& key, bool value);

 private:
  TIniFile ini_;  // the file, its links followed
};
