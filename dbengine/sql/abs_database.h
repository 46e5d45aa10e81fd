// TABSDatabase: one database file (or the in-memory database) as an application names,
// creates, opens, repairs and closes it, and runs transactions on it. It belongs to one
// session; datasets of that session find it by DatabaseName. While connected it holds a
// local session, which may be shared with other components of the same name that set
// HandleShared: the connection ends when its last holder lets it go.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/component.h"

class TABSDataSet;
class TABSLocalSession;
class TABSSession;
class TABSWaitWindow;
class TStrings;

using TABSPasswordEvent = std::function<void(TObject* sender, bool& cont)>;
using TABSProgressEvent = std::function<void(TObject* sender, Integer percentDone, bool& cont)>;
using TABSOnNeedRepairEvent = std::function<void(TObject* sender, bool& doRepair)>;
using TABSNotifyEvent = std::function<void(TObject* sender)>;

// The engine version the components report: "6.07 ".
AnsiString EngineVersionText();

class TABSDatabase : public TComponent {
 public:
  explicit TABSDatabase(TComponent* owner);
  ~TABSDatabase() override;

  // --- connection ---
  // Connects (nothing when connected). A database that is not temporary and has no file
  // refuses with "Database file '%s' does not exist"; a wrong password (30445) asks again
  // through OnPassword or the password window until the user gives up.
  void Open();
  void Close();
  bool GetConnected() const { return localSession_ != nullptr; }
  void SetConnected(bool value);
  TABSLocalSession* LocalSession() const { return localSession_.get(); }
  Integer DataSetCount() const { return static_cast<Integer>(dataSets_.size()); }
  TABSDataSet* DataSets(Integer i) const { return dataSets_[static_cast<std::size_t>(i)]; }
  void CloseDataSets();

  // --- whole files (the database must be disconnected) ---
  // A new database file; an existing file is never overwritten ("Cannot create database").
  void CreateDatabase();
  // Deletes the file; false when it could not be removed.
  bool DeleteDatabase();
  // Opens the file, cuts the free pages at its end (never one in use) and closes it again.
  void TruncateDatabaseFile();
  // Copies every table into a new file and renames the copy over the original; false (with
  // the reasons in log) when any table could not be copied or the user cancelled.
  bool RepairDatabase(AnsiString& log);
  bool CopyDatabaseTo(const AnsiString& fileName, AnsiString& log, const TABSNotifyEvent& before,
                      const TABSProgressEvent& progress, const TABSNotifyEvent& after, Integer maxConnections,
                      Integer pagesPerExtent, Integer pageSize, Byte cipherId, const AnsiString& password,
                      bool repair);

  // --- tables and transactions ---
  // The table names; failures leave the list incomplete.
  void GetTableNames(TStrings& list);
  // Connects when needed (and stays connected).
  bool TableExists(const AnsiString& tableName);
  // "Database is already within a transaction" inside one.
  void StartTransaction();
  void Commit(bool flush = true);
  void Rollback();
  bool InTransaction() const;

  // --- properties ---
  AnsiString GetDatabaseName() const { return databaseName_; }
  // "Duplicate database name '%s'" for a name another database of the session has (unless
  // both share handles); an unused temporary database of the name is freed instead.
  void SetDatabaseName(const AnsiString& value);
  AnsiString GetDatabaseFileName() const { return databaseFileName_; }
  // A new name disconnects.
  void SetDatabaseFileName(const AnsiString& value);
  AnsiString GetSessionName() const { return sessionName_; }
  void SetSessionName(const AnsiString& value);
  bool GetKeepConnection() const { return keepConnection_; }
  void SetKeepConnection(bool value);
  AnsiString GetCurrentVersion() const { return EngineVersionText(); }
  void SetCurrentVersion(const AnsiString&) {}
  TABSSession* Session() const { return session_; }
  bool IsTemporary() const { return temporary_; }
  Integer RefCount() const { return refCount_; }
  // True while Close runs: its datasets let it go without closing or freeing it again.
  bool IsClosing() const { return closing_; }

  bool Exclusive = false;
  AnsiString Password;
  bool ReadOnly = false;
  bool HandleShared = false;
  Integer MaxConnections = 500;
  bool MultiUser = false;
  bool SilentMode = false;
  bool DisableTempFiles = false;
  Byte CipherId = 0;
  Integer PageSize = 4096;
  Integer PagesPerExtent = 8;

  TABSPasswordEvent OnPassword;
  TABSNotifyEvent BeforeRepair, AfterRepair;
  TABSProgressEvent OnRepairProgress;
  TABSOnNeedRepairEvent OnNeedRepair;
  // Kept with the component; nothing raises them.
  TABSNotifyEvent BeforeCompact, AfterCompact, BeforeChangePassword, AfterChangePassword;
  TABSNotifyEvent BeforeChangeDatabaseSettings, AfterChangeDatabaseSettings;
  TABSProgressEvent OnCompactProgress, OnChangePasswordProgress, OnChangeDatabaseSettingsProgress;

  void Loaded() override;
  void Notification(TComponent* component, TOperation operation) override;

  // --- used by sessions and datasets ---
  void BindSession(bool required);
  void AddDataSet(TABSDataSet* dataSet);
  void RemoveDataSet(TABSDataSet* dataSet);
  void SetTemporary(bool value) { temporary_ = value; }
  void AddRef() { ++refCount_; }
  void Release() {
    if (refCount_ > 0) --refCount_;
  }
  std::shared_ptr<TABSLocalSession> SharedLocalSession() const { return localSession_; }

 private:
  void DoOpen();
  void OpenLocalSession();
  void AskRepairOrConversion();
  bool DoPassword();
  bool DoNeedRepair();
  // The notice that an old-format file is converted now; true unless questions are off.
  bool DoConvert();
  void DoBeforeRepair();
  void DoRepairProgress(Integer percent, bool& cont);
  void DoAfterRepair();
  std::shared_ptr<TABSLocalSession> CreateLocalSession();
  void FreeLocalSession();
  bool TrySharedHandle();
  void CheckDatabaseName(const AnsiString& name);
  void CheckDatabaseNameGiven() const;
  void CheckActive() const;
  void CheckInactive() const;
  void CheckInactiveOrDesigning();
  bool IsGlobalDatabase() const;

  AnsiString databaseName_;
  AnsiString databaseFileName_;
  AnsiString sessionName_;
  bool keepConnection_ = true;
  bool temporary_ = false;       // made by a session on demand; freed when unused
  bool streamedConnected_ = false;  // Connected read from a layout, applied in Loaded
  bool sharedConnection_ = false;   // the local session came from another component
  bool closing_ = false;            // Close is running
  Integer refCount_ = 0;            // datasets that opened it through the session
  std::shared_ptr<TABSLocalSession> localSession_;  // nullptr when disconnected
  TABSSession* session_ = nullptr;
  std::vector<TABSDataSet*> dataSets_;  // datasets using the database; not owned
  Byte questionsSuppressed_ = 0;        // set while a repair runs: nested opens ask nothing
  std::unique_ptr<TABSWaitWindow> waitWindow_;  // of a running repair
};
