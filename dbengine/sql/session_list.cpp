#include "dbengine/sql/session_list.h"

#include <algorithm>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/engine_globals.h"
#include "platform/rtl/strings.h"

TABSSessionList::~TABSSessionList() { CloseAll(); }

void TABSSessionList::AddSession(TABSSession* session) {
  TCriticalSectionGuard guard(lock_);
  if (sessions_.empty()) session->isDefault_ = true;
  sessions_.push_back(session);
}

void TABSSessionList::RemoveSession(TABSSession* session) {
  TCriticalSectionGuard guard(lock_);
  sessions_.erase(std::remove(sessions_.begin(), sessions_.end(), session), sessions_.end());
}

void TABSSessionList::CloseAll() {
  TCriticalSectionGuard guard(lock_);
  // Each session leaves the list as it goes.
  while (!sessions_.empty()) delete sessions_.back();
}

TABSSession* TABSSessionList::FindSession(const AnsiString& name) {
  if (name.empty()) return &GetDefaultSession();
  TCriticalSectionGuard guard(lock_);
  for (TABSSession* session : sessions_)
    if (CompareText(session->GetSessionName(), name) == 0) return session;
  return nullptr;
}

TABSSession* TABSSessionList::GetSession(const AnsiString& name) {
  TABSSession* session = FindSession(name);
  if (session == nullptr) throw EABSException(20002, "Invalid session name '%s'", {name});
  return session;
}

Integer TABSSessionList::Count() {
  TCriticalSectionGuard guard(lock_);
  return static_cast<Integer>(sessions_.size());
}

TABSSession* TABSSessionList::Items(Integer i) {
  TCriticalSectionGuard guard(lock_);
  return sessions_.at(static_cast<std::size_t>(i));
}
