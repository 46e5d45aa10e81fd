#include "dbengine/sql/abs_session.h"

#include <algorithm>

#include "dbengine/sql/abs_data_set.h"
#include "dbengine/sql/abs_database.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/sql/session_list.h"
#include "platform/data/db_error.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"

namespace {

void SessionError(const AnsiString& message, TComponent* component) { DatabaseError(message, component); }

}  // namespace

TABSSession::TABSSession(TComponent* owner) : TComponent(nullptr) {
  ValidateAutoSession(owner, false);
  if (owner) owner->InsertComponent(this);
  Sessions().AddSession(this);
}

TABSSession::~TABSSession() {
  Destroying();
  try {
    SetActive(false);
  } catch (...) {
    // A session going away ends whatever it can.
  }
  // The databases it owns leave its list while the list still exists.
  DestroyComponents();
  // So do the databases of other owners that joined it: their notice that the session goes
  // would otherwise come from the base destructor, after the list is freed, and each would
  // take itself out of freed memory. They close and move to the default session now.
  const std::vector<TABSDatabase*> others = databases_;
  for (TABSDatabase* database : others) database->Notification(this, opRemove);
  // Its automatic number stays taken: only turning the name off gives a number back, so a
  // dataset elsewhere that still names this session is never bound to a later one by chance.
  Sessions().RemoveSession(this);
}

void TABSSession::Loaded() {
  TComponent::Loaded();
  if (autoSessionName_) SetSessionNames();
  if (streamedActive_) SetActive(true);
}

void TABSSession::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opInsert) GiveAutoSessionName(component);
}

void TABSSession::GiveAutoSessionName(TComponent* component) {
  if (!autoSessionName_) return;
  if (auto* dataSet = dynamic_cast<TABSDataSet*>(component))
    dataSet->SetSessionNameDirect(sessionName_);
  else if (auto* database = dynamic_cast<TABSDatabase*>(component))
    database->SetSessionName(sessionName_);
}

// A component constructed with an owner is inserted while only its base part exists, so the
// insertion notice cannot tell a dataset or database yet: the finished component asks here.
void TABSSession::TakeOwnersAutoSessionName(TComponent* component) {
  TComponent* owner = component->Owner();
  if (owner == nullptr) return;
  if (auto* session = dynamic_cast<TABSSession*>(owner)) session->GiveAutoSessionName(component);
  for (Integer i = 0; i < owner->ComponentCount(); ++i)
    if (auto* session = dynamic_cast<TABSSession*>(owner->Components(i))) session->GiveAutoSessionName(component);
}

void TABSSession::SetName(const AnsiString& value) {
  TComponent::SetName(value);
  if (autoSessionName_) UpdateAutoSessionName();
}

void TABSSession::SetActive(bool value) {
  if (ComponentState() & csReading) {
    streamedActive_ = value;
    return;
  }
  if (value != GetActive()) StartSession(value);
}

void TABSSession::SetAutoSessionName(bool value) {
  if (value == autoSessionName_) return;
  if (value) {
    CheckInactive();
    ValidateAutoSession(Owner(), true);
    autoSessionNumber_ = -1;
    {
      TCriticalSectionGuard guard(SessionLock());
      TBits& bits = Sessions().AutoSessionNumbers;
      Integer number = 0;
      while (number < bits.Size() && bits.Bits(number)) ++number;
      bits.SetBits(number, true);
      autoSessionNumber_ = number;
    }
    autoSessionName_ = true;
    try {
      UpdateAutoSessionName();
    } catch (...) {
      // A refused name (another session has it) leaves the property off and the session's
      // name as it was; the number it took stays taken, as a freed session's does.
      autoSessionName_ = false;
      throw;
    }
    return;
  }
  if (autoSessionNumber_ >= 0) {
    TCriticalSectionGuard guard(SessionLock());
    Sessions().AutoSessionNumbers.SetBits(autoSessionNumber_, false);
  }
  autoSessionName_ = false;
}

void TABSSession::SetSessionName(const AnsiString& value) {
  if (autoSessionName_ && !updatingAutoName_)
    SessionError("Cannot modify SessionName while AutoSessionName is enabled", this);
  CheckInactive();
  if (!value.empty()) {
    TABSSession* other = Sessions().FindSession(value);
    if (other != nullptr && other != this) SessionError(Format("Duplicate session name '%s'", {value}), this);
  }
  sessionName_ = value;
}

void TABSSession::CheckInactive() const {
  if (GetActive())
    SessionError("Cannot perform this operation on an active session", const_cast<TABSSession*>(this));
}

void TABSSession::UpdateAutoSessionName() {
  updatingAutoName_ = true;
  try {
    SetSessionName(Format("%s_%d", {GetName(), autoSessionNumber_ + 1}));
  } catch (...) {
    updatingAutoName_ = false;
    throw;
  }
  updatingAutoName_ = false;
  SetSessionNames();
}

void TABSSession::SetSessionNames() {
  TComponent* owner = Owner();
  if (owner == nullptr) return;
  for (Integer i = 0; i < owner->ComponentCount(); ++i) {
    TComponent* component = owner->Components(i);
    if (auto* dataSet = dynamic_cast<TABSDataSet*>(component)) {
      if (!AnsiSameText(dataSet->GetSessionName(), sessionName_)) dataSet->SetSessionName(sessionName_);
    } else if (auto* database = dynamic_cast<TABSDatabase*>(component)) {
      if (!AnsiSameText(database->GetSessionName(), sessionName_)) database->SetSessionName(sessionName_);
    }
  }
}

void TABSSession::ValidateAutoSession(TComponent* owner, bool enabling) {
  if (owner == nullptr) return;
  for (Integer i = 0; i < owner->ComponentCount(); ++i) {
    auto* other = dynamic_cast<TABSSession*>(owner->Components(i));
    if (other == nullptr || other == this) continue;
    if (enabling)
      SessionError("Cannot enable AutoSessionName property with more than one session on a form or data-module", this);
    if (other->autoSessionName_)
      SessionError(Format("Cannot add a session to the form or data-module while session '%s' has AutoSessionName "
                          "enabled",
                          {other->GetName()}),
                   this);
  }
}

void TABSSession::LockSession() {
  SessionLock().Enter();
  try {
    MakeCurrent();
  } catch (...) {
    UnlockSession();
    throw;
  }
}

void TABSSession::UnlockSession() { SessionLock().Leave(); }

void TABSSession::MakeCurrent() {
  if (handle_)
    SetCurrentSessionHandle(handle_);
  else
    SetActive(true);
}

void TABSSession::AddDatabase(TABSDatabase* database) {
  databases_.push_back(database);
  DBNotify(dbnAdded, database);
}

void TABSSession::RemoveDatabase(TABSDatabase* database) {
  {
    TCriticalSectionGuard guard(SessionLock());
    databases_.erase(std::remove(databases_.begin(), databases_.end(), database), databases_.end());
  }
  DBNotify(dbnRemoved, database);
}

void TABSSession::DBNotify(Integer kind, TABSDatabase* database) {
  if (OnDatabaseNotify) OnDatabaseNotify(kind, database);
}

TABSDatabase* TABSSession::FindDatabase(const AnsiString& name) {
  TCriticalSectionGuard guard(SessionLock());
  for (TABSDatabase* database : databases_) {
    if (database->GetDatabaseName().empty() && !database->IsTemporary()) continue;
    if (AnsiSameText(database->GetDatabaseName(), name)) return database;
  }
  return nullptr;
}

TABSDatabase* TABSSession::FindOwnedDatabase(const AnsiString& name, TComponent* owner) {
  if (owner == nullptr) return FindDatabase(name);
  TCriticalSectionGuard guard(SessionLock());
  for (TABSDatabase* database : databases_)
    if (database->Owner() == owner && database->HandleShared && AnsiSameText(database->GetDatabaseName(), name))
      return database;
  // A database component of that name elsewhere in the session (another owner's, or this
  // owner's without HandleShared) still serves the owner's datasets: without it the session
  // would make a temporary database of the same name, which the name check refuses
  // ("Duplicate database name"), and the dataset could not open.
  return FindDatabase(name);
}

std::shared_ptr<TABSLocalSession> TABSSession::FindSharedLocalSession(const AnsiString& name) {
  TCriticalSectionGuard guard(SessionLock());
  for (TABSDatabase* database : databases_)
    if (database->GetConnected() && database->HandleShared && AnsiSameText(database->GetDatabaseName(), name))
      return database->SharedLocalSession();
  return nullptr;
}

TABSDatabase* TABSSession::OpenDatabase(const AnsiString& name, TComponent* owner) {
  TCriticalSectionGuard guard(SessionLock());
  TABSDatabase* database = FindOwnedDatabase(name, owner);
  TABSDatabase* made = nullptr;
  if (database == nullptr) {
    made = new TABSDatabase(this);
    try {
      made->SetDatabaseName(name);
    } catch (...) {
      delete made;
      throw;
    }
    made->SetKeepConnection(KeepConnections);
    made->SetTemporary(true);
    made->SilentMode = true;
    database = made;
  }
  try {
    database->Open();
  } catch (...) {
    delete made;
    throw;
  }
  database->AddRef();
  return database;
}

void TABSSession::CloseDatabase(TABSDatabase* database) {
  database->Release();
  // A database whose Close is closing its datasets is still running: freeing it from here
  // would pull it away under its own Close.
  if (database->RefCount() != 0 || database->GetKeepConnection() || database->IsClosing()) return;
  if (!database->IsTemporary())
    database->Close();
  else if (!(database->ComponentState() & csDestroying))
    delete database;
}

void TABSSession::StartSession(bool on) {
  TCriticalSectionGuard guard(SessionLock());
  if (on) {
    if (OnStartup) OnStartup(this);
    if (sessionName_.empty()) SessionError("Session name missing", this);
    if (!isDefault_) GetDefaultSession().SetActive(true);
    if (isDefault_) {
      InitEngine();
      handle_ = GetEngineSessionHandle();
    } else {
      handle_ = CreateSessionHandle();
    }
    return;
  }
  SetCurrentSessionHandle(handle_);
  for (Integer i = static_cast<Integer>(databases_.size()) - 1; i >= 0; --i) {
    if (i >= static_cast<Integer>(databases_.size())) continue;
    TABSDatabase* database = databases_[static_cast<std::size_t>(i)];
    if (database->IsTemporary())
      delete database;
    else
      database->Close();
  }
  if (isDefault_) {
    DoneEngine();
  } else {
    FreeSessionHandle(handle_);
    // With the default session already ended there is no engine handle to return to, and
    // asking for it would fail halfway through this session's end.
    if (GetDefaultSession().GetActive()) SetCurrentSessionHandle(GetEngineSessionHandle());
  }
  handle_ = nullptr;
}
