#include "dbengine/sql/engine_globals.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/expr_function_nodes.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/session_list.h"
#include "dbengine/storage/database_data.h"

namespace {

struct TEngineState {
  TCriticalSection SessionLock;
  TABSSessionList* Sessions = nullptr;  // owned
  TABSSession* Session = nullptr;       // the default session; owned by nobody but the list
  TABSSessionComponentManager* EngineSessionHandle = nullptr;
  TABSSessionComponentManager* CurrentSessionHandle = nullptr;
  TList* CalcWideStrings = nullptr;     // owned, and so are its blocks
  bool Started = false;
};

TEngineState& State() {
  static TEngineState state;
  return state;
}

}  // namespace

void EngineStartup() {
  TEngineState& state = State();
  if (state.Started) return;
  state.Started = true;
  // The list of open databases with the in-memory database comes first.
  OpenDatabases();
  GlobalMemoryDatabase();
  GlobalTemporaryDatabase();
  DesignTimeMode = 0;
  state.Sessions = new TABSSessionList();
  state.Session = new TABSSession(nullptr);
  state.Session->SetSessionName("Default");
  state.CalcWideStrings = new TList();
  LastAutoincOpener = OpenTableLastAutoinc;
}

void EngineShutdown() {
  TEngineState& state = State();
  if (!state.Started) return;
  delete state.Sessions;  // frees every session, and so closes their databases
  state.Sessions = nullptr;
  state.Session = nullptr;
  FreeOpenDatabases();
  for (Integer i = 0; i < state.CalcWideStrings->Count(); ++i)
    delete static_cast<WideString*>(state.CalcWideStrings->Items(i));
  delete state.CalcWideStrings;
  state.CalcWideStrings = nullptr;
  state.Started = false;
}

TABSSessionList& Sessions() {
  if (!State().Started) EngineStartup();
  return *State().Sessions;
}

TABSSession& GetDefaultSession() {
  if (!State().Started) EngineStartup();
  return *State().Session;
}

TCriticalSection& SessionLock() { return State().SessionLock; }

TList& CalcWideStrings() {
  if (!State().Started) EngineStartup();
  return *State().CalcWideStrings;
}

void InitEngine() {
  TEngineState& state = State();
  if (state.EngineSessionHandle == nullptr) state.EngineSessionHandle = new TABSSessionComponentManager();
}

void DoneEngine() {
  TEngineState& state = State();
  delete state.EngineSessionHandle;
  if (state.CurrentSessionHandle == state.EngineSessionHandle) state.CurrentSessionHandle = nullptr;
  state.EngineSessionHandle = nullptr;
}

TABSSessionComponentManager* GetEngineSessionHandle() {
  if (State().EngineSessionHandle == nullptr) throw EABSException(20007, "Database Engine is not initialized");
  return State().EngineSessionHandle;
}

void SetCurrentSessionHandle(TABSSessionComponentManager* handle) { State().CurrentSessionHandle = handle; }
TABSSessionComponentManager* GetCurrentSessionHandle() { return State().CurrentSessionHandle; }
TABSSessionComponentManager* CreateSessionHandle() { return new TABSSessionComponentManager(); }

void FreeSessionHandle(TABSSessionComponentManager* handle) {
  if (handle == nullptr) return;
  if (State().CurrentSessionHandle == handle) State().CurrentSessionHandle = nullptr;
  delete handle;
}
