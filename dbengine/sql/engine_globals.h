// The access layer's process-wide state: the session list with the default session
// "Default", the session lock, the session handles that tell the storage engine which
// session works, and the design-time tolerance flag. EngineStartup creates them (with the
// in-memory database) in the program's start-up order; EngineShutdown frees them.
#pragma once

#include "dbengine/storage/database_file.h"
#include "dbengine/storage/session.h"
#include "platform/classes/list.h"
#include "platform/rtl/sync.h"
#include "platform/rtl/types.h"

class TABSSession;
class TABSSessionList;

// DesignTimeMode (declared with the database file, which reads it) is set while a
// component's owner is being designed: the engine then also asks no repair or conversion
// question.

// Runs once; later calls do nothing.
void EngineStartup();
// Frees every session (closing their databases) and the list.
void EngineShutdown();

// The session list and the default session (EngineStartup runs first when needed).
TABSSessionList& Sessions();
TABSSession& GetDefaultSession();
// The lock every session shares.
TCriticalSection& SessionLock();
// Blocks holding wide strings (each a WideString made with new) that live until the engine
// shuts down, which frees each of them and the list (EngineStartup runs first when needed).
// The dataset's calculated and lookup wide-string values do not live here: they are kept in
// the record buffer's calculated area itself, which is cleared at every record read, so a
// block made at each first assignment and freed only at shutdown would pile up with every
// record browsed.
TList& CalcWideStrings();

void InitEngine();
void DoneEngine();
// 20007 "Database Engine is not initialized" before InitEngine.
TABSSessionComponentManager* GetEngineSessionHandle();
void SetCurrentSessionHandle(TABSSessionComponentManager* handle);
TABSSessionComponentManager* GetCurrentSessionHandle();
TABSSessionComponentManager* CreateSessionHandle();
void FreeSessionHandle(TABSSessionComponentManager* handle);
