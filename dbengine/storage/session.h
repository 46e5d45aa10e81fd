// TABSBaseSession: one connection of one user to one database. The storage engine reads its
// session id, transaction and multi-user flags, keeps per-session values (the last value
// generated for each autoincrement field) among its named objects, and asks it to run
// transactions. The named objects are kept here; everything else is the implementation's.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/object.h"
#include "platform/classes/strings_base.h"
#include "platform/rtl/types.h"

// A database password and the id of the cipher its pages are encrypted with; an empty
// password means an unencrypted database.
struct TABSPassword {
  AnsiString Password;
  Byte CipherId = 0;
};

// Something a session keeps for the object with ObjectID (-1: identified by ObjectName).
class TABSDatabaseData;

class TABSSessionNamedObject : public TObject {
 public:
  explicit TABSSessionNamedObject(Integer objectId) : ObjectID(objectId) {}

  Integer ObjectID;
  // Any length: cut to 255 characters, two names that agree in their first 255 would
  // replace and find each other.
  AnsiString ObjectName;
};

// The last value this session generated for the autoincrement field with ObjectID.
class TABSSessionNamedObjectSequenceValue : public TABSSessionNamedObject {
 public:
  TABSSessionNamedObjectSequenceValue(Integer objectId, Int64 value)
      : TABSSessionNamedObject(objectId), LastValue(value) {}

  Int64 LastValue;
};

// The access layer's mark that the engine is initialised; no state.
class TABSSessionComponentManager : public TObject {};

class TABSBaseSession : public TObject {
 public:
  TABSBaseSession() = default;
  TABSBaseSession(const TABSBaseSession&) = delete;
  TABSBaseSession& operator=(const TABSBaseSession&) = delete;

  // True while a database back end is attached.
  virtual bool IsConnected() = 0;
  // Connecting registers the session with its database back end (which gives SessionID);
  // an encrypted database whose password is known refuses another with 20298 "Database
  // password is invalid.". Disconnecting unregisters it.
  virtual void SetConnected(bool connected) = 0;
  virtual bool GetRepairMode() = 0;
  virtual void SetRepairMode(bool repair) = 0;
  // Creates the database file; 20092 "Cannot create database. Database is already open"
  // when a back end for the file exists.
  virtual void CreateDatabase() = 0;
  // Two slots the engine keeps in its table of operations; implementations do nothing.
  virtual void ReservedOperation() = 0;
  virtual void ReservedOperationWithText(const AnsiString& text) = 0;
  // Fills the list with the database's table names.
  virtual void GetTableNames(TStrings& list) = 0;
  virtual bool TableExists(const AnsiString& tableName) = 0;
  // Replaces the object of the same name (ObjectID -1) or id, then appends the new one,
  // which the session owns from now on.
  virtual void AddNamedObject(std::unique_ptr<TABSSessionNamedObject> object);
  // The first object whose name equals name, both upper-cased in the ANSI code page.
  virtual TABSSessionNamedObject* FindNamedObject(const AnsiString& name);
  virtual TABSSessionNamedObject* FindNamedObjectById(Integer objectId);
  // Frees and removes the first object with the id; nothing when there is none.
  virtual void DeleteNamedObject(Integer objectId);
  // The database back end this session reaches in process while connected; nullptr for a
  // session of another kind or one not connected.
  virtual TABSDatabaseData* LocalDatabaseData() const { return nullptr; }
  // Sets InTransaction.
  virtual void StartTransaction() = 0;
  // 20229 "Database is not within a transaction. Cannot perform operation" outside a
  // transaction; else the database commits (or rolls back) the session's changes and
  // InTransaction is cleared.
  virtual void Commit(bool flush) = 0;
  virtual void Rollback() = 0;
  virtual void FlushBuffers() = 0;

  Integer GetNamedObjectCount() const { return static_cast<Integer>(namedObjects_.size()); }
  // REQUIRES 0 <= i < GetNamedObjectCount().
  TABSSessionNamedObject* GetNamedObject(Integer i) const { return namedObjects_[static_cast<std::size_t>(i)].get(); }

  AnsiString DatabaseName;  // "MEMORY" and "TEMP" name the global databases
  AnsiString DatabaseFileName;
  Integer SessionID = -1;  // given by the database back end
  bool InTransaction = false;
  bool ReadOnly = false;
  bool Exclusive = false;
  Integer MaxConnections = 0;  // passed to a disk database
  bool MultiUser = false;      // the database is shared between processes
  AnsiString SessionName;      // set only for multi-user connections
  bool NeedsRepair = false;    // the file was not closed cleanly or is of an old format
  TABSPassword Password;
  Integer PageSize = 4096;
  Integer PagesPerExtent = 8;

 protected:
  // The 20229 error of Commit and Rollback outside a transaction.
  void CheckInTransaction() const;

 private:
  std::vector<std::unique_ptr<TABSSessionNamedObject>> namedObjects_;  // owned, in the order added
};
