// TABSSessionList: every session of the process in the order made, and the numbers taken by
// sessions with automatic names.
#pragma once

#include <vector>

#include "platform/classes/bits.h"
#include "platform/rtl/sync.h"

class TABSSession;

class TABSSessionList : public TObject {
 public:
  TABSSessionList() = default;
  // Frees every session, the last first.
  ~TABSSessionList() override;

  // The first session listed becomes the default one.
  void AddSession(TABSSession* session);
  void RemoveSession(TABSSession* session);
  void CloseAll();
  // Empty: the default session; else the first of that name (ASCII case ignored), or nullptr.
  TABSSession* FindSession(const AnsiString& name);
  // FindSession; 20002 "Invalid session name '%s'" when none.
  TABSSession* GetSession(const AnsiString& name);
  Integer Count();
  TABSSession* Items(Integer i);

  TBits AutoSessionNumbers;  // one bit per number in use by automatic names

 private:
  TCriticalSection lock_;               // guards sessions_
  std::vector<TABSSession*> sessions_;  // not owned (sessions free themselves)
};
