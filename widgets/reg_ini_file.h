// A descriptor of a settings store, an INI file or a registry key, that a frame controller
// can refer to. Nothing reads or writes through it here: a change of any setting only marks
// the store to be reopened on its next use.
#pragma once

#include "platform/classes/component.h"

namespace widgets {

enum TRzPathType { ptIniFile, ptRegistry };
enum TRzRegKey {
  hkeyClassesRoot, hkeyCurrentUser, hkeyLocalMachine, hkeyUsers, hkeyPerformanceData, hkeyCurrentConfig, hkeyDynData
};
enum TRzRegAccessKey {
  keyQueryValue, keySetValue, keyCreateSubKey, keyEnumerateSubKeys, keyNotify, keyCreateLink, keyRead, keyWrite,
  keyExecute, keyAllAccess
};
using TRzRegAccess = unsigned;  // bit n stands for TRzRegAccessKey n
enum TRzSpecialFolder { sfNone, sfUserAppDataRoaming, sfUserAppDataLocal, sfUserDocuments, sfProgramData };
enum TRzIniFileEncoding { feDefault, feUTF8, feUnicode };

class TRzRegIniFile : public TComponent {
 public:
  using TComponent::TComponent;

  AnsiString GetPath() const { return path_; }
  virtual void SetPath(const AnsiString& value) { Change(path_, value); }
  TRzPathType GetPathType() const { return pathType_; }
  virtual void SetPathType(TRzPathType value) { Change(pathType_, value); }
  TRzRegKey GetRegKey() const { return regKey_; }
  virtual void SetRegKey(TRzRegKey value) { Change(regKey_, value); }
  TRzRegAccess GetRegAccess() const { return regAccess_; }
  virtual void SetRegAccess(TRzRegAccess value) { Change(regAccess_, value); }
  TRzSpecialFolder GetSpecialFolder() const { return specialFolder_; }
  virtual void SetSpecialFolder(TRzSpecialFolder value) { Change(specialFolder_, value); }
  TRzIniFileEncoding GetFileEncoding() const { return fileEncoding_; }
  virtual void SetFileEncoding(TRzIniFileEncoding value) { Change(fileEncoding_, value); }
  // Whether the next access must reopen the store.
  bool RefreshNeeded() const { return refreshNeeded_; }

 private:
  template <class V>
  void Change(V& field, const V& value) {
    if (field == value) return;
    field = value;
    refreshNeeded_ = true;
  }

  AnsiString path_;
  TRzPathType pathType_ = ptIniFile;
  TRzRegKey regKey_ = hkeyCurrentUser;
  TRzRegAccess regAccess_ = 1u << keyAllAccess;
  TRzSpecialFolder specialFolder_ = sfNone;
  TRzIniFileEncoding fileEncoding_ = feDefault;
  bool refreshNeeded_ = true;
};

}  // namespace widgets
