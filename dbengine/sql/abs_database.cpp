#include "dbengine/sql/abs_database.h"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/engine_windows.h"
#include "dbengine/sql/abs_data_set.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/abs_table.h"
#include "dbengine/sql/engine_dialogs.h"
#include "dbengine/sql/engine_globals.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/session_list.h"
#include "dbengine/storage/rollback_journal.h"
#include "platform/classes/string_list.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/files.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"

namespace {

constexpr Integer kWrongPassword = 30445;
// Files whose header gives a lower format version are of an old format.
constexpr double kOldFormatVersion = 2.99;
// Names made unique with a new GUID are tried this many times before giving up.
constexpr Integer kUniqueDatabaseNameAttempts = 16;

// Ends a local session once its last holder lets it go.
void DisconnectAndFree(TABSLocalSession* session) {
  try {
    session->SetConnected(false);
  } catch (...) {
    // A connection that cannot end cleanly is dropped all the same.
  }
  delete session;
}

class TSessionLockGuard {
 public:
  explicit TSessionLockGuard(TABSSession* session) : session_(session) { session_->LockSession(); }
  ~TSessionLockGuard() { session_->UnlockSession(); }
  TSessionLockGuard(const TSessionLockGuard&) = delete;
  TSessionLockGuard& operator=(const TSessionLockGuard&) = delete;

 private:
  TABSSession* session_;
};

Int64 FileSizeOf(const AnsiString& fileName) {
  std::FILE* f = std::fopen(AnsiToUtf8(fileName).c_str(), "rb");
  if (f == nullptr) return 0;
  std::fseek(f, 0, SEEK_END);
  const Int64 size = std::ftell(f);
  std::fclose(f);
  return size;
}

// Free bytes on the file system that holds fileName's directory; -1 when unknown.
Int64 FreeSpaceFor(const AnsiString& fileName) {
  AnsiString dir = ExtractFilePath(ExpandFileName(fileName));
  if (dir.empty()) dir = ".";
  struct statvfs info {};
  if (statvfs(AnsiToUtf8(dir).c_str(), &info) != 0) return -1;
  return static_cast<Int64>(info.f_bavail) * static_cast<Int64>(info.f_frsize);
}

}  // namespace

AnsiString EngineVersionText() { return "6.07 "; }

TABSDatabase::TABSDatabase(TComponent* owner) : TComponent(owner) {
  auto* session = dynamic_cast<TABSSession*>(owner);
  session_ = session ? session : &GetDefaultSession();
  sessionName_ = session_->GetSessionName();
  session_->AddDatabase(this);
  if (owner && (owner->ComponentState() & csDesigning)) DesignTimeMode = 1;
  TABSSession::TakeOwnersAutoSessionName(this);
}

TABSDatabase::~TABSDatabase() {
  Destroying();
  try {
    Close();
  } catch (...) {
    // The component goes whatever its connection says.
  }
  if (session_) session_->RemoveDatabase(this);
}

void TABSDatabase::Loaded() {
  TComponent::Loaded();
  if (streamedConnected_)
    Open();
  else
    BindSession(false);
}

void TABSDatabase::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove && component == session_ && session_ != &GetDefaultSession()) {
    Close();
    SetSessionName(AnsiString());
  }
}

// --- connection ---

void TABSDatabase::Open() {
  if (localSession_) return;
  if (ComponentState() & csDesigning) {
    try {
      DoOpen();
    } catch (const std::exception& e) {
      ShowEngineDialog(TABSDialogKind::Error, e.what());
    }
    return;
  }
  DoOpen();
}

// A named component without a file of its own that is called "MEMORY" or "TEMP" connects to
// the process's global database: it takes that name over from the session's on-demand
// component, so refusing it as a missing file would break every dataset of the session that
// works on that database.
bool TABSDatabase::IsGlobalDatabase() const {
  const AnsiString name = AnsiUpperCase(databaseName_);
  return databaseFileName_.empty() && (name == "MEMORY" || name == "TEMP");
}

void TABSDatabase::DoOpen() {
  CheckDatabaseNameGiven();
  BindSession(true);
  if (HandleShared && TrySharedHandle()) {
    session_->DBNotify(dbnOpened, this);
    return;
  }
  TSessionLockGuard lock(session_);
  if (!temporary_ && !IsGlobalDatabase() && !FileExists(databaseFileName_))
    DatabaseErrorFmt("Database file '%s' does not exist", {databaseFileName_}, this);
  for (;;) {
    try {
      OpenLocalSession();
      break;
    } catch (const EABSException& e) {
      if (e.NativeError != kWrongPassword || !DoPassword()) throw;
    }
  }
  if (!(ComponentState() & csDesigning)) ReadOnly = localSession_->ReadOnly;
  CipherId = localSession_->Password.CipherId;
  PageSize = localSession_->PageSize;
  PagesPerExtent = localSession_->PagesPerExtent;
  MaxConnections = localSession_->MaxConnections;
  session_->DBNotify(dbnOpened, this);
}

void TABSDatabase::OpenLocalSession() {
  std::shared_ptr<TABSLocalSession> session = CreateLocalSession();
  if (!session) DatabaseError("Database open error", this);
  session->SetConnected(true);
  localSession_ = session;
  try {
    AskRepairOrConversion();
  } catch (...) {
    localSession_.reset();
    throw;
  }
}

void TABSDatabase::AskRepairOrConversion() {
  if (!localSession_->NeedsRepair || SilentMode || DesignTimeMode) return;
  // Both an old format and an unclean close are answered by a repair, which rewrites the
  // file in the current format; only the question differs.
  const bool oldFormat = !(localSession_->FileVersion >= kOldFormatVersion);
  if (!(oldFormat ? DoConvert() : DoNeedRepair())) return;
  localSession_.reset();
  const Byte suppressed = questionsSuppressed_;
  questionsSuppressed_ = 1;
  try {
    AnsiString log;
    RepairDatabase(log);
    if (!log.empty()) ShowEngineDialog(TABSDialogKind::Warning, log);
  } catch (const std::exception& e) {
    questionsSuppressed_ = suppressed;
    throw EABSException(20238,
                        "Cannot convert database to the new format. Please keep the file and report the "
                        "problem to the database engine's support: %s",
                        {AnsiString(e.what())});
  }
  questionsSuppressed_ = suppressed;
  std::shared_ptr<TABSLocalSession> session = CreateLocalSession();
  session->SetConnected(true);
  localSession_ = session;
}

bool TABSDatabase::DoNeedRepair() {
  if (questionsSuppressed_) return false;
  bool answer = false;
  if (OnNeedRepair) {
    OnNeedRepair(this, answer);
    return answer;
  }
  return ShowEngineDialog(TABSDialogKind::Confirmation,
                          "Database file was not correctly closed last time. Do you want to repair it?");
}

bool TABSDatabase::DoConvert() {
  if (questionsSuppressed_) return false;
  ShowEngineDialog(TABSDialogKind::Information,
                   "Database file you are opening is of old format. It will be converted to the current Vudozuza "
                   "Database format now. It is recommended to make a backup of the database before continuing.");
  return true;
}

bool TABSDatabase::DoPassword() {
  if (OnPassword) {
    bool cont = false;
    OnPassword(this, cont);
    return cont;
  }
  if (SilentMode) return false;
  // The prompt names no database: its name line stays empty.
  return EngineWindows().ShowPassDialog("", Password);
}

void TABSDatabase::Close() {
  if (!localSession_) return;
  if (session_) session_->DBNotify(dbnClosing, this);
  closing_ = true;
  try {
    CloseDataSets();
  } catch (...) {
    closing_ = false;
    throw;
  }
  closing_ = false;
  FreeLocalSession();
  refCount_ = 0;
}

void TABSDatabase::SetConnected(bool value) {
  if (ComponentState() & csReading) {
    streamedConnected_ = value;
    return;
  }
  if (value != GetConnected()) value ? Open() : Close();
}

void TABSDatabase::CloseDataSets() {
  for (;;) {
    auto found = std::find_if(dataSets_.begin(), dataSets_.end(), [](TABSDataSet* d) { return d->IsQuery(); });
    if (found == dataSets_.end()) break;
    // A query leaves the list while it disconnects, which moves the iterator onto the next
    // dataset: hold the query itself, or that neighbour would be dropped still open.
    TABSDataSet* query = *found;
    query->Disconnect();
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), query), dataSets_.end());
  }
  while (!dataSets_.empty()) {
    TABSDataSet* dataSet = dataSets_.back();
    dataSet->Disconnect();
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
  }
}

std::shared_ptr<TABSLocalSession> TABSDatabase::CreateLocalSession() {
  std::shared_ptr<TABSLocalSession> session(new TABSLocalSession(), DisconnectAndFree);
  session->DatabaseName = IsGlobalDatabase() ? AnsiUpperCase(databaseName_) : databaseName_;
  session->DatabaseFileName = databaseFileName_;
  session->Password.Password = Password;
  session->Password.CipherId = CipherId;
  session->PageSize = PageSize;
  session->PagesPerExtent = PagesPerExtent;
  session->MaxConnections = MaxConnections;
  session->ReadOnly = ReadOnly;
  session->Exclusive = Exclusive;
  session->MultiUser = MultiUser;
  if (MultiUser) session->SessionName = sessionName_;
  sharedConnection_ = false;
  return session;
}

void TABSDatabase::FreeLocalSession() {
  // A shared connection ends only when its last holder lets it go.
  localSession_.reset();
  sharedConnection_ = false;
}

bool TABSDatabase::TrySharedHandle() {
  // (Not connected yet, this database is never the one found.)
  localSession_ = session_->FindSharedLocalSession(databaseName_);
  sharedConnection_ = localSession_ != nullptr;
  return sharedConnection_;
}

// --- whole files ---

void TABSDatabase::CreateDatabase() {
  CheckDatabaseNameGiven();
  BindSession(true);
  CheckInactive();
  TSessionLockGuard lock(session_);
  // An existing file is never replaced by an empty one.
  if (!IsGlobalDatabase() && FileExists(databaseFileName_))
    DatabaseErrorFmt("Cannot create database. File '%s' already exists", {databaseFileName_}, this);
  std::shared_ptr<TABSLocalSession> session = CreateLocalSession();
  if (!session) DatabaseError("Cannot create database", this);
  session->CreateDatabase();
}

bool TABSDatabase::DeleteDatabase() {
  CheckDatabaseNameGiven();
  BindSession(true);
  CheckInactive();
  return DeleteFile(databaseFileName_);
}

void TABSDatabase::TruncateDatabaseFile() {
  Open();
  try {
    localSession_->TruncateFreeTail();
  } catch (...) {
    Close();
    throw;
  }
  Close();
}

namespace {
// The repaired copy is "<name>.tmp" beside the original, and its commits are journalled
// beside it in turn; where the folder's limit on names leaves no room for both suffixes,
// the copy takes a short name of its own in the same folder.
AnsiString RepairCopyName(const AnsiString& fileName) {
  const std::string target = AnsiToUtf8(fileName);
  const std::string journalled = AnsiToUtf8(TABSRollbackJournal::JournalName(".tmp"));
  if (TempNameBeside(target, journalled) == target + journalled) return fileName + ".tmp";
  return Utf8ToAnsi(TempNameBeside(target, ".~" + std::to_string(::getpid()) + "-repair.tmp"));
}
}  // namespace

bool TABSDatabase::RepairDatabase(AnsiString& log) {
  log.clear();
  const AnsiString tempName = RepairCopyName(databaseFileName_);
  CheckDatabaseNameGiven();
  BindSession(true);
  CheckInactive();
  Open();
  Close();
  bool ok = false;
  DeleteFile(tempName);
  try {
    ok = CopyDatabaseTo(tempName, log, [this](TObject*) { DoBeforeRepair(); },
                        [this](TObject*, Integer percent, bool& cont) { DoRepairProgress(percent, cont); },
                        [this](TObject*) { DoAfterRepair(); }, MaxConnections, PagesPerExtent, PageSize, CipherId,
                        Password, true);
  } catch (...) {
    DeleteFile(tempName);
    throw;
  }
  if (!ok) {
    if (log.empty()) log = "Unknown error";
    DeleteFile(tempName);
    return false;
  }
  // The finished copy replaces the original in one step: the file is never missing.
  if (std::rename(AnsiToUtf8(tempName).c_str(), AnsiToUtf8(databaseFileName_).c_str()) != 0) {
    log = Format("Cannot replace database file '%s' by its repaired copy", {databaseFileName_});
    DeleteFile(tempName);
    return false;
  }
  return true;
}

bool TABSDatabase::CopyDatabaseTo(const AnsiString& fileName, AnsiString& log, const TABSNotifyEvent& before,
                                  const TABSProgressEvent& progress, const TABSNotifyEvent& after,
                                  Integer maxConnections, Integer pagesPerExtent, Integer pageSize, Byte cipherId,
                                  const AnsiString& password, bool repair) {
  CheckDatabaseNameGiven();
  BindSession(true);
  CheckInactive();
  bool result = false;
  const bool exclusive = Exclusive;
  const bool silent = SilentMode;
  log.clear();
  if (before) before(this);
  const Int64 freeSpace = FreeSpaceFor(fileName);
  if (freeSpace >= 0 && freeSpace < FileSizeOf(databaseFileName_)) {
    // The before handler may have shown a wait window; the after handler takes it down.
    if (after) after(this);
    throw EABSException(20303,
                        "There is not enough free space on drive to perform required operation with the database "
                        "file.");
  }
  std::unique_ptr<TABSDatabase> target(new TABSDatabase(nullptr));
  bool copiedAll = false;
  try {
    target->SetDatabaseFileName(fileName);
    for (Integer attempt = 0;; ++attempt) {
      try {
        target->SetDatabaseName(GetUniqueName("TempDatabase"));
        break;
      } catch (const EDatabaseError&) {
        if (attempt + 1 >= kUniqueDatabaseNameAttempts) throw;
      }
    }
    target->SetSessionName(sessionName_);
    target->Password = password;
    target->CipherId = cipherId;
    target->PageSize = pageSize;
    target->PagesPerExtent = pagesPerExtent;
    target->MaxConnections = maxConnections;
    target->CreateDatabase();
    target->Open();
    Exclusive = true;
    SilentMode = true;
    Open();
    SilentMode = silent;
    localSession_->SetRepairMode(true);
    TStringList tables;
    GetTableNames(tables);
    const Integer n = tables.Count();
    bool cont = true;
    Integer i = 0;
    for (; i < n && cont; ++i) {
      TABSTable table(nullptr);
      table.SetTableName(tables.Strings(i));
      table.SetDatabaseName(databaseName_);
      table.SetSessionName(sessionName_);
      if (repair) table.RepairTable();
      table.Open();
      table.Close();
      table.OnCopyProgress = progress;
      table.BeforeCopy = [](TObject*) {};
      table.AfterCopy = [](TObject*) {};
      AnsiString tableLog;
      const bool copied = table.CopyTable(tables.Strings(i), tableLog, (i + 1) * 100 / n, i * 100 / n, true, false,
                                          repair, target->Password, fileName, cont);
      log += tableLog;
      if (!copied && !repair) cont = false;
    }
    copiedAll = cont && i == n;
    localSession_->SetRepairMode(false);
    Close();
    if (copiedAll) {
      bool ignored = true;
      if (progress) progress(this, 100, ignored);
      target->Close();
      target->TruncateDatabaseFile();
      result = repair ? true : log.empty();
    }
  } catch (...) {
    if (localSession_) localSession_->SetRepairMode(false);
    Close();
    target.reset();
    Exclusive = exclusive;
    SilentMode = silent;
    if (after) after(this);
    throw;
  }
  target.reset();
  Exclusive = exclusive;
  SilentMode = silent;
  if (after) after(this);
  return result;
}

void TABSDatabase::DoBeforeRepair() {
  if (BeforeRepair) return BeforeRepair(this);
  if (SilentMode) return;
  waitWindow_ = EngineWindows().CreateWaitWindow();
  waitWindow_->SetProgress(0);
  waitWindow_->StartWaiting("Repairing Database...");
}

void TABSDatabase::DoRepairProgress(Integer percent, bool& cont) {
  if (OnRepairProgress) return OnRepairProgress(this, percent, cont);
  if (SilentMode || !waitWindow_) return;
  waitWindow_->SetProgress(percent);
  if (waitWindow_->GetAborted()) cont = false;
}

void TABSDatabase::DoAfterRepair() {
  if (AfterRepair) return AfterRepair(this);
  if (SilentMode || !waitWindow_) return;
  waitWindow_->StopWaiting();
  waitWindow_.reset();
}

// --- tables and transactions ---

void TABSDatabase::GetTableNames(TStrings& list) {
  const bool wasConnected = GetConnected();
  try {
    if (!wasConnected) Open();
    localSession_->GetTableNames(list);
  } catch (...) {
    // The list stays as far as it got.
  }
  if (!wasConnected) {
    try {
      Close();
    } catch (...) {
    }
  }
}

bool TABSDatabase::TableExists(const AnsiString& tableName) {
  if (!GetConnected()) Open();
  return localSession_->TableExists(tableName);
}

void TABSDatabase::StartTransaction() {
  CheckActive();
  if (InTransaction()) DatabaseError("Database is already within a transaction");
  localSession_->StartTransaction();
}

void TABSDatabase::Commit(bool flush) {
  CheckActive();
  localSession_->Commit(flush);
}

void TABSDatabase::Rollback() {
  CheckActive();
  localSession_->Rollback();
}

bool TABSDatabase::InTransaction() const { return localSession_ && localSession_->InTransaction; }

// --- properties ---

void TABSDatabase::SetDatabaseName(const AnsiString& value) {
  if (ComponentState() & csReading) {
    databaseName_ = value;
    return;
  }
  if (value == databaseName_) return;
  CheckInactiveOrDesigning();
  CheckDatabaseName(value);
  databaseName_ = value;
}

void TABSDatabase::SetDatabaseFileName(const AnsiString& value) {
  if (ComponentState() & csReading) {
    databaseFileName_ = value;
    return;
  }
  if (value == databaseFileName_) return;
  SetConnected(false);
  databaseFileName_ = value;
}

void TABSDatabase::SetSessionName(const AnsiString& value) {
  if (ComponentState() & csReading) {
    sessionName_ = value;
    return;
  }
  CheckInactiveOrDesigning();
  if (value == sessionName_) return;
  sessionName_ = value;
  if (!(ComponentState() & csDestroying)) BindSession(false);
}

void TABSDatabase::SetKeepConnection(bool value) {
  if (value == keepConnection_) return;
  keepConnection_ = value;
  if (!value && refCount_ == 0) Close();
}

void TABSDatabase::BindSession(bool required) {
  TABSSession* session =
      required ? Sessions().GetSession(sessionName_) : Sessions().FindSession(sessionName_);
  if (session && session != session_) {
    if (session_) session_->RemoveDatabase(this);
    session_ = session;
    session_->AddDatabase(this);
    session_->FreeNotification(this);
    try {
      CheckDatabaseName(databaseName_);
    } catch (...) {
      databaseName_.clear();
      throw;
    }
  }
  if (required && session_) session_->SetActive(true);
}

void TABSDatabase::CheckDatabaseName(const AnsiString& name) {
  if (name.empty() || session_ == nullptr) return;
  TCriticalSectionGuard guard(SessionLock());
  TABSDatabase* other = session_->FindDatabase(name);
  if (other == nullptr || other == this) return;
  if (HandleShared && other->HandleShared) return;
  if (other->IsTemporary() && other->RefCount() == 0) {
    delete other;
    return;
  }
  DatabaseErrorFmt("Duplicate database name '%s'", {name}, this);
}

void TABSDatabase::CheckDatabaseNameGiven() const {
  if (databaseName_.empty() && !temporary_) DatabaseError("Database name missing", const_cast<TABSDatabase*>(this));
}

void TABSDatabase::CheckActive() const {
  if (!localSession_)
    DatabaseError("Cannot perform this operation on a closed database", const_cast<TABSDatabase*>(this));
}

void TABSDatabase::CheckInactive() const {
  if (localSession_) DatabaseError(dbtext::DatabaseOpen, const_cast<TABSDatabase*>(this));
}

void TABSDatabase::CheckInactiveOrDesigning() {
  if (!localSession_) return;
  if (ComponentState() & csDesigning)
    Close();
  else
    DatabaseError(dbtext::DatabaseOpen, this);
}

void TABSDatabase::AddDataSet(TABSDataSet* dataSet) {
  if (std::find(dataSets_.begin(), dataSets_.end(), dataSet) == dataSets_.end()) dataSets_.push_back(dataSet);
}

void TABSDatabase::RemoveDataSet(TABSDataSet* dataSet) {
  dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), dataSet), dataSets_.end());
}
