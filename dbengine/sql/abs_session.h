// TABSSession: a named group of database components. Datasets reach a database through the
// session their SessionName names (empty: the default session "Default"); a session opens
// temporary database components on demand for them, counts their users, and closes or frees
// them when the last one leaves. Every lookup and open of a database runs under the one
// session lock all sessions share.
#pragma once

#include <memory>

#include <functional>
#include <vector>

#include "platform/classes/component.h"
#include "dbengine/storage/session.h"

class TABSDatabase;
class TABSLocalSession;

// Kinds of OnDatabaseNotify.
inline constexpr Integer dbnOpened = 0;
inline constexpr Integer dbnClosing = 1;
inline constexpr Integer dbnAdded = 2;
inline constexpr Integer dbnRemoved = 3;

class TABSSession : public TComponent {
 public:
  explicit TABSSession(TComponent* owner);
  ~TABSSession() override;

  bool GetActive() const { return handle_ != nullptr; }
  // Starts or ends the session; while read from a layout the value waits for Loaded.
  void SetActive(bool value);
  bool GetAutoSessionName() const { return autoSessionName_; }
  // Names the session "<Name>_<n>" with the lowest free number; refused ("Cannot enable
  // AutoSessionName property with more than one session on a form or data-module") beside
  // another session of the owner.
  void SetAutoSessionName(bool value);
  bool KeepConnections = true;  // given to the databases the session creates
  AnsiString GetSessionName() const { return sessionName_; }
  // "Duplicate session name '%s'" for a name another session has; "Cannot modify
  // SessionName while AutoSessionName is enabled".
  void SetSessionName(const AnsiString& value);
  std::function<void(TObject*)> OnStartup;
  std::function<void(Integer kind, TABSDatabase* database)> OnDatabaseNotify;
  bool IsDefault() const { return isDefault_; }

  // Enters the session lock and makes this session current (activating it when needed).
  void LockSession();
  void UnlockSession();
  void AddDatabase(TABSDatabase* database);
  void RemoveDatabase(TABSDatabase* database);
  void DBNotify(Integer kind, TABSDatabase* database);
  const std::vector<TABSDatabase*>& Databases() const { return databases_; }
  // The first database of the name (case ignored), or nullptr.
  TABSDatabase* FindDatabase(const AnsiString& name);
  // With an owner, the first shared database of that owner and name; else FindDatabase.
  TABSDatabase* FindOwnedDatabase(const AnsiString& name, TComponent* owner);
  // The connection of the first shared, connected database of the name, or nullptr.
  std::shared_ptr<TABSLocalSession> FindSharedLocalSession(const AnsiString& name);
  // The database of the name, made (temporary, silent) and opened when there is none; its
  // user count grows by one. A database made here is freed again when the open fails.
  TABSDatabase* OpenDatabase(const AnsiString& name, TComponent* owner = nullptr);
  // One user less; the last one closes a kept database or frees a temporary one unless
  // KeepConnection holds it.
  void CloseDatabase(TABSDatabase* database);

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;
  void SetName(const AnsiString& value) override;
  // Gives a dataset or database just made the name of an automatically named session of its
  // owner (the owner itself or one it owns), as the insertion notice does for a component
  // that moves to that owner. Called at the end of their constructors.
  static void TakeOwnersAutoSessionName(TComponent* component);

 private:
  friend class TABSSessionList;
  void StartSession(bool on);
  void CheckInactive() const;
  void UpdateAutoSessionName();
  void SetSessionNames();
  void ValidateAutoSession(TComponent* owner, bool enabling);
  void MakeCurrent();
  void GiveAutoSessionName(TComponent* component);

  TABSSessionComponentManager* handle_ = nullptr;  // nullptr while inactive
  std::vector<TABSDatabase*> databases_;           // the session's database components; not owned
  bool streamedActive_ = false;                    // Active read from a layout
  bool autoSessionName_ = false;
  bool updatingAutoName_ = false;                  // UpdateAutoSessionName is renaming
  AnsiString sessionName_;
  Integer autoSessionNumber_ = -1;                 // bit taken in the list's numbers; -1 none
  bool isDefault_ = false;                         // the first session ever listed
};
