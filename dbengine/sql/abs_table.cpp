#include "dbengine/sql/abs_table.h"

#include "dbengine/sql/expr_function_nodes.h"

#include <cstring>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/engine_windows.h"
#include "dbengine/sql/abs_blob_stream.h"
#include "dbengine/sql/abs_session.h"
#include "dbengine/sql/definition_conversions.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/local_session.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/storage/btree_page.h"
#include "platform/classes/string_list.h"
#include "platform/data/data_source.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/data/params.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/format.h"
#include "platform/rtl/strings.h"

namespace {

constexpr Integer kReadLock = 1;
constexpr Integer kExclusiveLock = 6;
// Unique table names are tried this many times before giving up.
constexpr Integer kUniqueNameAttempts = 16;

// Holds a database-use flag for one operation.
class TDBFlagHolder {
 public:
  TDBFlagHolder(std::function<void(bool)> set) : set_(std::move(set)) { set_(true); }
  ~TDBFlagHolder() {
    try {
      set_(false);
    } catch (...) {
    }
  }
  TDBFlagHolder(const TDBFlagHolder&) = delete;
  TDBFlagHolder& operator=(const TDBFlagHolder&) = delete;

 private:
  std::function<void(bool)> set_;
};

}  // namespace

void TABSExportToSqlOptions::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TABSExportToSqlOptions*>(source);
  if (other == nullptr) return TPersistent::Assign(source);
  Structure = other->Structure;
  AddDropTable = other->AddDropTable;
  BlobSettings = other->BlobSettings;
  Data = other->Data;
  FieldNamesInInserts = other->FieldNamesInInserts;
}

TABSTable::TABSTable(TComponent* owner) : TABSDataSet(owner), masterLink_(this) {
  masterLink_.OnMasterChange = [this] { MasterChanged(); };
  masterLink_.OnMasterDisable = [this] { MasterDisabled(); };
}

TABSTable::~TABSTable() {
  Destroying();
  try {
    Close();
  } catch (...) {
  }
  masterLink_.SetDataSource(nullptr);
}

// --- properties ---

void TABSTable::SetTableName(const AnsiString& value) {
  if (ComponentState() & csReading) {
    tableName_ = value;
    return;
  }
  if (value == tableName_) return;
  CheckInactive();
  tableName_ = value;
  DataEvent(dePropertyChange, 0);
}

void TABSTable::SetExclusive(bool value) {
  CheckInactive();
  exclusive_ = value;
}

void TABSTable::SetTemporary(bool value) {
  CheckInactive();
  temporary_ = value;
  if (value) SetDatabaseName("TEMP");
}

void TABSTable::CheckTableName() const {
  if (Trim(tableName_).empty()) DatabaseError(dbtext::NoTableName, const_cast<TABSTable*>(this));
}

void TABSTable::SetMasterSource(TDataSource* value) {
  if (value && IsLinkedTo(value)) DatabaseError(dbtext::CircularDataLink, this);
  masterLink_.SetDataSource(value);
}

bool TABSTable::GetExists() {
  if (GetDatabaseName().empty()) return false;
  try {
    if (Database()) return Database()->TableExists(tableName_);
    TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfTable, on); });
    return Database()->TableExists(tableName_);
  } catch (...) {
    return false;
  }
}

void TABSTable::PSSetCommandText(const AnsiString& text) {
  if (!text.empty()) SetTableName(text);
}

void TABSTable::PSSetParams(TParams* params) {
  // The reset closes and opens an open table, which drops its key buffers: it runs before
  // the range is set, or the parameters would restrict nothing.
  if (params == nullptr || params->Count() == 0) {
    if (GetActive()) CancelRange();
    PSReset();
    return;
  }
  PSReset();
  Open();
  auto assign = [&] {
    for (Integer i = 0; i < params->Count(); ++i) {
      const TParam* param = params->Items(i);
      TField* field = param->Name.empty() ? IndexField(i) : FieldByName(param->Name);
      field->SetAsVariant(param->GetValue());
    }
  };
  SetRangeStart();
  assign();
  SetRangeEnd();
  assign();
  ApplyRange();
}

void TABSTable::DataEvent(TDataEvent event, std::intptr_t info) {
  if (event == dePropertyChange) IndexDefs()->SetUpdated(false);
  TABSDataSet::DataEvent(event, info);
}

// --- cursors ---

void TABSTable::AddPersistentFieldDefs() {
  for (TField* field : *Fields()) {
    if (field->GetFieldKind() != fkData) continue;
    if (FieldDefs()->IndexOf(field->GetFieldName()) >= 0) continue;
    FieldDefs()->Add(field->GetFieldName(), field->GetDataType(), field->GetSize(), field->GetRequired());
  }
}

std::unique_ptr<TABSLocalCursor> TABSTable::CreateCursor(bool forWriting) {
  TABSDatabase* database = Database();
  if (database == nullptr || database->LocalSession() == nullptr) throw EABSException(20151, "Pointer is nil");
  auto cursor = std::make_unique<TABSLocalCursor>();
  cursor->Session = database->LocalSession();
  cursor->TableName = tableName_;
  cursor->Exclusive = forWriting || exclusive_;
  cursor->ReadOnly = !forWriting && (GetReadOnly() || database->ReadOnly);
  cursor->InMemory = GetInMemory();
  cursor->Temporary = temporary_;
  cursor->AutoCreate = temporary_;
  cursor->OpenOption = repair_ ? 1 : 0;
  AddPersistentFieldDefs();
  if (temporary_) {
    if (FieldDefs()->Count() == 0)
      AdvFieldDefsToFieldDefs(AdvFieldDefs(), *FieldDefs());
    else
      FieldDefsToEngine(*FieldDefs(), EngineFieldDefs());
    if (IndexDefs()->Count() > 0) {
      IndexDefsToAdvIndexDefs(*IndexDefs(), AdvIndexDefs());
      AdvIndexDefsToEngine(AdvIndexDefs(), EngineIndexDefs(), *FieldDefs());
    }
  }
  if (forWriting) return cursor;
  cursor->Open(EngineFieldDefs(), EngineIndexDefs(), ConstraintDefs());
  cursor->LoadStructure();
  return cursor;
}

TABSCursor* TABSTable::CreateHandle() {
  CheckTableName();
  IndexDefs()->SetUpdated(false);
  TABSCursor* cursor = externalCursor_;
  std::unique_ptr<TABSLocalCursor> made;
  if (cursor == nullptr) {
    made = CreateCursor(false);
    cursor = made.get();
  }
  if (!GetReadOnly() && cursor->ReadOnly) SetReadOnly(true);
  // The index names come from this cursor.
  IndexDefs()->SetUpdated(false);
  EngineIndexDefsToAdv(*cursor->GetIndexDefs(), AdvIndexDefs());
  AdvIndexDefsToIndexDefs(AdvIndexDefs(), *IndexDefs());
  RestructureIndexDefs().Assign(AdvIndexDefs());
  IndexDefs()->SetUpdated(true);
  if (!indexText_.empty()) cursor->SetIndexName(ResolveIndexName());
  made.release();
  return cursor;
}

void TABSTable::InitFieldDefs() {
  if (Cursor()) {
    InternalInitFieldDefs();
    return;
  }
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfFieldList, on); });
  CheckTableName();
  std::unique_ptr<TABSLocalCursor> cursor = CreateCursor(false);
  FieldDefs()->Clear();
  LoadDefinitionsFrom(*cursor);
}

void TABSTable::UpdateIndexDefs() {
  if (IndexDefs()->GetUpdated()) return;
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfIndexList, on); });
  std::unique_ptr<TABSLocalCursor> made;
  TABSCursor* cursor = Cursor();
  if (cursor == nullptr) {
    made = CreateCursor(false);
    cursor = made.get();
  }
  EngineIndexDefsToAdv(*cursor->GetIndexDefs(), AdvIndexDefs());
  AdvIndexDefsToIndexDefs(AdvIndexDefs(), *IndexDefs());
  RestructureIndexDefs().Assign(AdvIndexDefs());
  IndexDefs()->SetUpdated(true);
}

AnsiString TABSTable::ResolveIndexName() {
  if (!fieldsIndex_) return indexText_;
  if (!IndexDefs()->GetUpdated()) UpdateIndexDefs();
  return IndexDefs()->FindIndexForFields(indexText_)->Name;
}

void TABSTable::SetIndex(const AnsiString& text, bool fieldList) {
  if (GetActive()) CheckBrowseMode();
  if (text == indexText_ && fieldList == fieldsIndex_) return;
  const AnsiString oldText = indexText_;
  const bool oldFieldList = fieldsIndex_;
  indexText_ = text;
  fieldsIndex_ = fieldList;
  if (!GetActive()) return;
  try {
    SwitchToIndex(text.empty() ? AnsiString() : ResolveIndexName());
    CheckMasterRange();
  } catch (...) {
    indexText_ = oldText;
    fieldsIndex_ = oldFieldList;
    throw;
  }
  Resync(0);
}

TField* TABSTable::IndexField(Integer i) {
  if (i < 0 || i >= keyFieldCount_) DatabaseError(dbtext::FieldIndexError, this);
  TField* field = FieldByNumber(keyFieldNumbers_[static_cast<std::size_t>(i)]);
  if (field == nullptr)
    DatabaseErrorFmt(dbtext::IndexFieldMissing,
                     {Cursor()->FieldDefs.GetFieldDef(keyFieldNumbers_[static_cast<std::size_t>(i)] - 1)->Name}, this);
  return field;
}

void TABSTable::SetIndexField(Integer i, const Variant& value) { IndexField(i)->SetAsVariant(value); }

Int64 TABSTable::GetLastAutoincValue(const AnsiString& fieldName) {
  if (Cursor() == nullptr) throw EABSException(10330, kNilPointer);
  return Cursor()->GetLastAutoincValue(Cursor()->FieldDefs.IndexOfName(fieldName));
}

void TABSTable::SetDistinctFields(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags) {
  if (Cursor() == nullptr) throw EABSException(10331, kNilPointer);
  Cursor()->SetDistinctOrder(fieldNames, directions, caseFlags);
  indexText_ = Cursor()->IndexName;
  fieldsIndex_ = false;
  GetIndexInfo();
}

void TABSTable::CopyDistinctFrom(TABSTable& other) {
  if (Cursor() == nullptr || other.Cursor() == nullptr) throw EABSException(10332, kNilPointer);
  SetIndexName(other.Cursor()->IndexName);
  Cursor()->DistinctFieldCount = other.Cursor()->DistinctFieldCount;
  Cursor()->InvalidateRecordBitmap();
}

void TABSTable::CreateIndexForFields(const TStrings& fieldNames, const TStrings& directions, AnsiString& indexName,
                                     bool& created, const TStrings& caseFlags) {
  if (Cursor() == nullptr) throw EABSException(10333, kNilPointer);
  Cursor()->CreateIndexForFields(fieldNames, directions, indexName, created, caseFlags);
}

bool TABSTable::FindIndexForFields(const TStrings& fieldNames, const TStrings& directions, const TStrings& caseFlags) {
  if (Cursor() == nullptr) throw EABSException(10334, kNilPointer);
  return Cursor()->FindIndexForFields(fieldNames, directions, caseFlags);
}

AnsiString TABSTable::PSGetKeyFields() {
  AnsiString result = TABSDataSet::PSGetKeyFields();
  if (!result.empty() || !GetExists()) return result;
  UpdateIndexDefs();
  for (Integer i = 0; i < IndexDefs()->Count(); ++i) {
    const TIndexDef* def = IndexDefs()->Items(i);
    // A primary index carries no unique option of its own: passing over it would make a table
    // keyed only by its primary key answer every field, memos and floats too, as its key, and
    // an update by key would then compare values that cannot find the record.
    if (!(def->Options & (ixUnique | ixPrimary))) continue;
    TStringList names;
    SplitFieldList(names, def->Fields);
    bool all = true;
    for (Integer n = 0; n < names.Count() && FieldCount() > 0; ++n) all = all && FindField(names.Strings(n)) != nullptr;
    if (all) return def->Fields;
  }
  for (Integer i = 0; i < FieldCount(); ++i) result += (i ? ";" : "") + Fields()->Fields(i)->GetFieldName();
  return result;
}

// --- table operations ---

void TABSTable::RefuseInTransaction(Integer code, const char* operation) {
  if (Database() && Database()->InTransaction())
    throw EABSException(code, "Cannot perform '%s' operation on a database in transaction", {AnsiString(operation)});
}

void TABSTable::PrepareDefinitionsForCreate() {
  AddPersistentFieldDefs();
  const bool fromFieldDefs = AdvFieldDefs().Count() == 0;
  if (fromFieldDefs) {
    // A GUID is kept as its 38-character text.
    for (Integer i = 0; i < FieldDefs()->Count(); ++i)
      if (FieldDefs()->Items(i)->GetDataType() == ftGuid) FieldDefs()->Items(i)->SetSize(38);
    FieldDefsToAdvFieldDefs(*FieldDefs(), AdvFieldDefs());
  }
  for (Integer i = 0; i < AdvFieldDefs().Count(); ++i) {
    TABSAdvFieldDef* def = AdvFieldDefs().Items(i);
    const TABSBaseDataType base = AdvancedToBaseDataType(def->DataType);
    // An empty text means no value; a plain value takes the field's type (a computed
    // default such as a function call stays as written).
    for (TABSVariant* value : {&def->DefaultValue, &def->MinValue, &def->MaxValue}) {
      if (value->IsNull()) continue;
      if (value->GetAsString().empty())
        value->SetNull(base);
      else if (value == &def->DefaultValue && IsBlobDataType(base))
        continue;  // a value has no BLOB or memo form: the default stays the text a record takes
      else if (value != &def->DefaultValue || !IsComputedDefaultValue(*value))
        value->CastTo(base);
    }
    if (def->Size != 0 && !IsStringDataType(base) && base != btBytes && base != btVarBytes) def->Size = 0;
    if (def->DataType == atGuid) def->Size = 38;
    if (def->Name.empty())
      throw EABSException(30499, "Missing field name. FieldNo=%d, table '%s'", {i, tableName_});
    if (def->Size <= 0 && (IsStringAdvancedDataType(def->DataType) || IsBytesAdvancedDataType(def->DataType)))
      throw EABSException(30453, "Cannot create table '%s' with field: %s %s(%d)",
                          {tableName_, def->Name, GetBaseDataTypeName(base), def->Size});
    if (IsBlobAdvancedDataType(def->DataType) && def->BlobCompressionAlgorithm != 0 &&
        (def->BlobCompressionMode == 0 || def->BlobCompressionMode > 9))
      throw EABSException(20257,
                          "Invalid BlobCompressionMode (must be in 1..9 range) for blob field '%s'. Cannot create "
                          "table '%s'",
                          {def->Name, tableName_});
  }
  // The field definitions show the structure as normalised, not as it was given.
  if (!fromFieldDefs) AdvFieldDefsToFieldDefs(AdvFieldDefs(), *FieldDefs());
  if (AdvIndexDefs().Count() == 0)
    IndexDefsToAdvIndexDefs(*IndexDefs(), AdvIndexDefs());
  else
    AdvIndexDefsToIndexDefs(AdvIndexDefs(), *IndexDefs());
  // Key columns of fields without a length hold 20 bytes.
  for (Integer i = 0; i < AdvIndexDefs().Count(); ++i) {
    TABSIndexDef index;
    AdvIndexDefToEngine(*AdvIndexDefs().Items(i), index, *FieldDefs());
    bool changed = false;
    for (TABSIndexColumn& column : index.Columns) {
      const TABSAdvFieldDef* field = AdvFieldDefs().FindByName(column.FieldName);
      const bool keep = column.Length > 0 && (field == nullptr || IsSizedAdvancedDataType(field->DataType));
      if (!keep && column.Length != 20) {
        column.Length = 20;
        changed = true;
      }
    }
    if (changed) EngineIndexDefToAdv(index, *AdvIndexDefs().Items(i));
  }
  AdvIndexDefsToEngine(AdvIndexDefs(), EngineIndexDefs(), *FieldDefs());
  AdvFieldDefsToEngine(AdvFieldDefs(), EngineFieldDefs(), EngineIndexDefs(), temporary_, ConstraintDefs());
}

void TABSTable::CreateTable() {
  CheckInactive();
  CheckTableName();
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfTable, on); });
  std::unique_ptr<TABSLocalCursor> cursor = CreateCursor(true);
  PrepareDefinitionsForCreate();
  RefuseInTransaction(20182, "CreateTable");
  cursor->CreateTable(EngineFieldDefs(), EngineIndexDefs(), ConstraintDefs());
  IndexDefs()->SetUpdated(false);
}

void TABSTable::DeleteTable() {
  if (GetActive()) Close();
  CheckTableName();
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfTable, on); });
  RefuseInTransaction(20183, "DeleteTable");
  CreateCursor(true)->DeleteTable();
}

void TABSTable::EmptyTable() {
  CheckInactive();
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfTable, on); });
  CreateCursor(true)->EmptyTable();
}

void TABSTable::RenameTable(const AnsiString& newName) {
  CheckInactive();
  CheckTableName();
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfTable, on); });
  RefuseInTransaction(20181, "RenameTable");
  CreateCursor(true)->RenameTable(newName);
  tableName_ = newName;
}

void TABSTable::RenameField(const AnsiString& oldName, const AnsiString& newName) {
  CheckInactive();
  const bool exclusive = exclusive_;
  exclusive_ = true;
  try {
    Open();
    RefuseInTransaction(20179, "RenameField");
    Cursor()->RenameField(oldName, newName);
  } catch (...) {
    Close();
    exclusive_ = exclusive;
    throw;
  }
  Close();
  exclusive_ = exclusive;
}

void TABSTable::AddIndex(const AnsiString& name, const AnsiString& fields, TIndexOptions options,
                         const AnsiString& descFields, const AnsiString& caseInsFields) {
  FieldDefs()->Update();
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfIndexList, on); });
  std::unique_ptr<TABSLocalCursor> made;
  TABSCursor* cursor = Cursor();
  if (GetActive()) {
    CheckBrowseMode();
    CursorPosChanged();
  } else {
    made = CreateCursor(false);
    cursor = made.get();
  }
  if (name.empty()) throw EABSException(20046, "Invalid index name '%s'", {name});
  if (fields.empty()) throw EABSException(20047, "Cannot find index field '%s'", {fields});
  RefuseInTransaction(20175, "AddIndex");
  TABSIndexDef index;
  BuildIndexDef(index, name, fields, *FieldDefs(), AnsiString(), caseInsFields, descFields, false, options);
  if (!cursor->LockTable(kExclusiveLock, 50, 100, false))
    throw EABSException(20228, "Cannot access table '%s' in exclusive mode. Table is open by another user",
                        {tableName_});
  try {
    cursor->AddIndex(index);
  } catch (...) {
    cursor->UnlockTable(kExclusiveLock, false);
    throw;
  }
  cursor->UnlockTable(kExclusiveLock, false);
  IndexDefs()->SetUpdated(false);
}

void TABSTable::DeleteIndex(const AnsiString& name) {
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfIndexList, on); });
  std::unique_ptr<TABSLocalCursor> made;
  TABSCursor* cursor = Cursor();
  if (GetActive()) {
    CheckBrowseMode();
  } else {
    made = CreateCursor(false);
    cursor = made.get();
  }
  RefuseInTransaction(20177, "DeleteIndex");
  cursor->DeleteIndex(name);
  IndexDefs()->SetUpdated(false);
}

void TABSTable::RepairTable() {
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfRepair, on); });
  repair_ = true;
  try {
    CreateCursor(false);
  } catch (...) {
    repair_ = false;
    throw;
  }
  repair_ = false;
}

// --- progress ---

void TABSTable::BeginProgress(const TABSDataSetNotifyEvent& before, const char* text) {
  if (before) return before(this);
  if ((Database() && Database()->SilentMode) || temporary_) return;
  waitWindow_ = EngineWindows().CreateWaitWindow();
  waitWindow_->SetProgress(0);
  waitWindow_->StartWaiting(text);
}

void TABSTable::StepProgress(const TABSProgressEvent& handler, Integer percent, bool& cont) {
  if (handler) return handler(this, percent, cont);
  if (!waitWindow_) return;
  waitWindow_->SetProgress(percent);
  if (waitWindow_->GetAborted()) cont = false;
}

void TABSTable::EndProgress(const TABSDataSetNotifyEvent& after) {
  if (after) return after(this);
  if (!waitWindow_) return;
  waitWindow_->StopWaiting();
  waitWindow_.reset();
}

// --- import, copy, restructure ---

bool TABSTable::ImportTable(TDataSet* source, AnsiString& log, TIndexDefs* sourceIndexDefs) {
  SetFiltered(false);
  const AnsiString logAtEntry = log;
  CheckInactive();
  IndexDefs()->Clear();
  AdvIndexDefs().Clear();
  FieldDefs()->Clear();
  AdvFieldDefs().Clear();
  if (auto* engineSource = dynamic_cast<TABSDataSet*>(source)) {
    if (!engineSource->GetActive()) {
      // A closed dataset keeps no advanced definitions: they are read again.
      engineSource->FieldDefs()->SetUpdated(false);
      engineSource->FieldDefs()->Update();
    }
    if (auto* table = dynamic_cast<TABSTable*>(source)) table->UpdateIndexDefs();
    AdvFieldDefs().Assign(engineSource->AdvFieldDefs());
    AdvIndexDefs().Assign(engineSource->AdvIndexDefs(), true);
  } else {
    source->FieldDefs()->Update();
    FieldDefs()->Assign(source->FieldDefs());
    if (sourceIndexDefs) {
      for (Integer i = 0; i < sourceIndexDefs->Count(); ++i) {
        TIndexDef* def = sourceIndexDefs->Items(i);
        if (def->Fields.empty()) {
          log += Format("Cannot import index '%s'. Index type is not supported, index skipped", {def->Name});
          continue;
        }
        TIndexDef* copy = IndexDefs()->AddIndexDef();
        copy->Name = def->Name;
        copy->Fields = def->Fields;
        copy->DescFields = def->DescFields;
        copy->Options = def->Options;
      }
      for (Integer i = 0; i < IndexDefs()->Count(); ++i)
        if (IndexDefs()->Items(i)->Name.empty()) {
          IndexDefs()->Items(i)->Name = "idxPrimaryKey";
          break;
        }
    }
  }
  try {
    CreateTable();
  } catch (const std::exception& e) {
    log += Format("Error importing table. Cannot create table due to error: %s\r\n", {AnsiString(e.what())});
    return false;
  }
  // A closed source is opened for the copy only.
  const bool sourceWasOpen = source->GetActive();
  if (!sourceWasOpen) source->Open();
  Open();
  Cursor()->LockTableData();
  BeginProgress(BeforeImport, "Import Table...");
  AnsiString copyLog;
  try {
    bool cont = true;
    CopyDataSetRecords(this, source, this, 100, 0,
                       [this](TObject*, Integer percent, bool& c) { StepProgress(OnImportProgress, percent, c); },
                       false, true, cont, copyLog);
  } catch (...) {
    EndProgress(AfterImport);
    Cursor()->UnlockTableData();
    Close();
    if (!sourceWasOpen) source->Close();
    throw;
  }
  if (!sourceWasOpen) source->Close();
  if (!copyLog.empty()) log += Format("Error importing table. Cannot copy data due to error: %s\r\n", {copyLog});
  EndProgress(AfterImport);
  Cursor()->UnlockTableData();
  Close();
  return log == logAtEntry;
}

bool TABSTable::CopyTable(const AnsiString& newName, AnsiString& log, Integer progressMax, Integer progressMin,
                          bool copyIndexes, bool overwrite, bool ignoreErrors, const AnsiString& targetPassword,
                          const AnsiString& targetFile, bool& cont) {
  const bool wasOpen = GetActive();
  TBookmark bookmark = nullptr;
  if (wasOpen) {
    bookmark = GetBookmark();
    Close();
  }
  std::unique_ptr<TABSDatabase> targetDatabase;
  bool result = false;
  auto finish = [&] {
    EndProgress(AfterCopy);
    if (wasOpen) {
      if (!GetActive()) Open();
      if (bookmark && BookmarkValid(bookmark)) GotoBookmark(bookmark);
    } else if (GetActive()) {
      Close();
    }
    if (bookmark) FreeBookmark(bookmark);
    targetDatabase.reset();
  };
  try {
    Open();
    AnsiString targetName = GetDatabaseName();
    const bool toMemory = targetFile == "MEMORY";
    if (!targetFile.empty() && !toMemory) {
      targetDatabase.reset(new TABSDatabase(nullptr));
      try {
        for (Integer attempt = 0;; ++attempt) {
          try {
            targetDatabase->SetDatabaseName(GetUniqueName("TempDb"));
            break;
          } catch (const EDatabaseError&) {
            if (attempt + 1 >= kUniqueNameAttempts) throw;
          }
        }
        targetDatabase->SetSessionName(GetSessionName());
        targetDatabase->SetDatabaseFileName(targetFile);
        targetDatabase->Password = targetPassword;
        targetDatabase->SilentMode = true;
        targetDatabase->Open();
      } catch (...) {
        targetDatabase.reset();
        // With errors ignored the copy cannot go on without its target: it ends as a failure
        // with the reason in the log instead of failing later on a database that is not open.
        if (!ignoreErrors) throw;
        log += Format("Cannot open database '%s'", {targetFile});
        finish();
        return false;
      }
      targetName = targetDatabase->GetDatabaseName();
    } else if (toMemory) {
      targetName = "MEMORY";
    }
    for (Integer i = 0; i < FieldDefs()->Count(); ++i)
      if (FindField(FieldDefs()->Items(i)->GetName()) == nullptr)
        throw EABSException(20297, "Cannot copy table \"%s\": the field object of field \"%s\" is not created",
                            {tableName_, FieldDefs()->Items(i)->GetName()});
    BeginProgress(BeforeCopy, "Copy Table...");
    const bool sameDatabase = targetFile.empty();
    if (sameDatabase && AnsiSameText(newName, tableName_)) {
      const AnsiString message = Format("Cannot copy table '%s.%s' into it self", {targetFile, tableName_});
      if (!ignoreErrors) throw EABSException(30447, message);
      log += message;
      finish();
      return false;
    }
    // With errors not ignored the copy is one commit of the target's file: a kill leaves the
    // whole copy or none, and a failing record takes the half-made table with it. (A record
    // refused while errors are ignored is left out on its own, which one commit cannot undo
    // alone: those copies commit record by record.)
    TABSLocalSession* targetSession =
        ignoreErrors ? nullptr
        : sameDatabase ? Database()->LocalSession()
        : targetDatabase ? targetDatabase->LocalSession()
                         : nullptr;
    std::unique_ptr<TABSSingleCommit> single;
    if (targetSession) single = std::make_unique<TABSSingleCommit>(*targetSession, toMemory || GetInMemory());
    TABSTable target(nullptr);
    target.SetTableName(newName);
    if (sameDatabase) target.temporary_ = temporary_;
    target.SetSessionName(GetSessionName());
    target.SetDatabaseName(targetName);
    target.AdvFieldDefs().Assign(RestructureFieldDefs());
    if (copyIndexes) target.AdvIndexDefs().Assign(RestructureIndexDefs(), true);
    if (target.GetExists()) {
      if (overwrite) {
        target.DeleteTable();
      } else {
        const AnsiString message = Format("Table '%s.%s' already exists", {targetFile, newName});
        if (!ignoreErrors) throw EABSException(toMemory ? 10515 : 30448, message);
        log += message;
        finish();
        return false;
      }
    }
    try {
      target.CreateTable();
    } catch (const std::exception& e) {
      const AnsiString message = Format("Create table '%s.%s' error: '%s'", {targetFile, newName, AnsiString(e.what())});
      if (!ignoreErrors) throw EABSException(30450, message);
      log += message;
      finish();
      return false;
    }
    target.Open();
    const bool copied = CopyDataSetRecords(
        this, this, &target, progressMax, progressMin,
        [this](TObject*, Integer percent, bool& c) { StepProgress(OnCopyProgress, percent, c); }, false, ignoreErrors,
        cont, log);
    target.Close();
    // A copy that lost records or was cancelled is not a success.
    result = copied && cont;
    if (single && !single->Commit()) {
      log += "Error copying table. The copy was rolled back\r\n";
      result = false;
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
  return result;
}

bool TABSTable::RestructureTable(AnsiString& log) {
  CheckInactive();
  const AnsiString name = tableName_;
  // The database stays held over the whole restructure (the steps hold it on their own too).
  TDBFlagHolder hold([this](bool on) { SetDBFlag(dbfExecuting, on); });
  // Refused before anything changes: the rename below would be refused on its own in a
  // transaction (20181) and leave the caller a code that names another operation.
  RefuseInTransaction(20180, "RestructureTable");
  if (Database() == nullptr || Database()->LocalSession() == nullptr) throw EABSException(20151, "Pointer is nil");
  // On a file the steps (rename, create, copy, delete) are one commit: a kill between two of
  // them would leave the rows under the passing name and no table of this one's. What a
  // step that failed left behind goes with the whole.
  TABSSingleCommit single(*Database()->LocalSession(), GetInMemory());
  AnsiString oldName;
  for (Integer attempt = 0;; ++attempt) {
    oldName = GetUniqueName("OLD_" + tableName_ + "_");
    if (!Database()->TableExists(oldName)) break;
    if (attempt + 1 >= kUniqueNameAttempts) throw EABSException(30451, "Table %s already exists", {oldName});
  }
  TABSAdvFieldDefs wantedFields;
  TABSAdvIndexDefs wantedIndexes;
  wantedFields.Assign(RestructureFieldDefs());
  wantedIndexes.Assign(RestructureIndexDefs());
  RenameTable(oldName);
  auto restoreName = [&] {
    try {
      TABSTable probe(nullptr);
      probe.SetSessionName(GetSessionName());
      probe.SetDatabaseName(GetDatabaseName());
      probe.SetTableName(name);
      if (probe.GetExists()) probe.DeleteTable();
    } catch (...) {
    }
    if (tableName_ != name) RenameTable(name);
  };
  TABSTable fresh(nullptr);
  bool result = false;
  try {
    fresh.SetTableName(name);
    fresh.temporary_ = temporary_;
    fresh.SetSessionName(GetSessionName());
    fresh.SetDatabaseName(GetDatabaseName());
    fresh.AdvFieldDefs().Assign(wantedFields);
    fresh.AdvIndexDefs().Assign(wantedIndexes);
    try {
      fresh.CreateTable();
    } catch (const std::exception& e) {
      log += Format("Error restructuring table. Cannot create table due to error: %s\r\n", {AnsiString(e.what())});
      restoreName();
      return false;
    }
    fresh.Open();
    Open();
    // This table's identities lead the copy to the fields of the new structure.
    RestructureFieldDefs().Assign(wantedFields);
    BeginProgress(BeforeRestructure, "Restructure Table...");
    const bool filtered = GetFiltered();
    SetFiltered(false);
    bool cont = true;
    try {
      result = CopyDataSetRecords(
          this, this, &fresh, 99, 0,
          [this](TObject*, Integer percent, bool& c) { StepProgress(OnRestructureProgress, percent, c); }, true, false,
          cont, log);
    } catch (...) {
      // The copy has logged the record; its failure goes to the caller once the filter and
      // the progress window are as before (the undo below puts the table back).
      try {
        SetFiltered(filtered);
        EndProgress(AfterRestructure);
      } catch (...) {
      }
      throw;
    }
    SetFiltered(filtered);
    EndProgress(AfterRestructure);
    fresh.Close();
    Close();
    if (result) {
      try {
        DeleteTable();
      } catch (const std::exception& e) {
        log += Format("Error restructuring table. Cannot delete table due to error: %s\r\n", {AnsiString(e.what())});
        result = false;
      }
      tableName_ = name;
      if (result && !single.Commit()) {
        log += "Error restructuring table. The change was rolled back\r\n";
        result = false;
      }
    } else {
      restoreName();
    }
  } catch (...) {
    if (GetActive()) Close();
    fresh.Close();
    restoreName();
    throw;
  }
  return result;
}

// --- keys and ranges ---

void TABSTable::SetKeyBuffer(TKeyIndex which, bool clear) {
  if (Cursor() == nullptr) throw EABSException(10286, kNilPointer);
  CheckBrowseMode();
  currentKeyBuffer_ = KeyBuffer(which);
  std::memcpy(KeyBuffer(kiSave), currentKeyBuffer_, static_cast<std::size_t>(DataSize() + 6));
  if (clear) ClearKeyBuffer(currentKeyBuffer_);
  SetState(dsSetKey);
  SetModified(currentKeyBuffer_[DataSize()] != 0);
  DataEvent(deDataSetChange, 0);
}

void TABSTable::PostKeyBuffer(bool commit) {
  if (Cursor() == nullptr) throw EABSException(10288, kNilPointer);
  DataEvent(deCheckBrowseMode, 0);
  if (commit)
    currentKeyBuffer_[DataSize()] = GetModified() ? 1 : 0;
  else
    std::memcpy(currentKeyBuffer_, KeyBuffer(kiSave), static_cast<std::size_t>(DataSize() + 6));
  SetState(dsBrowse);
  DataEvent(deDataSetChange, 0);
}

void TABSTable::Post() {
  TABSDataSet::Post();
  if (State() == dsSetKey) PostKeyBuffer(true);
}

void TABSTable::Cancel() {
  TABSDataSet::Cancel();
  if (State() == dsSetKey) PostKeyBuffer(false);
}

void TABSTable::SetKey() { SetKeyBuffer(kiLookup, true); }
void TABSTable::EditKey() { SetKeyBuffer(kiLookup, false); }

void TABSTable::FillKey(const std::vector<Variant>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) IndexField(static_cast<Integer>(i))->SetAsVariant(values[i]);
  const Integer n = static_cast<Integer>(values.size());
  std::memcpy(currentKeyBuffer_ + DataSize() + 2, &n, sizeof n);
  Post();
}

bool TABSTable::SearchKey(Byte kind) {
  CheckBrowseMode();
  TABSCursor* cursor = Cursor();
  if (cursor == nullptr) throw EABSException(10289, kNilPointer);
  DoBeforeScroll();
  CursorPosChanged();
  Byte* key = KeyBuffer(kiLookup);
  Integer count;
  std::memcpy(&count, key + DataSize() + 2, sizeof count);
  cursor->KeyBuffer = key;
  cursor->KeyFieldCount = count == 0 ? keyFieldCount_ : count;
  TABSCursorPosition* position = cursor->SavePosition();
  bool found;
  try {
    found = cursor->FindKey(kind);
  } catch (...) {
    cursor->KeyBuffer = nullptr;
    TABSCursor::FreePosition(position);
    throw;
  }
  cursor->KeyBuffer = nullptr;
  if (!found) cursor->RestorePosition(position);
  TABSCursor::FreePosition(position);
  if (!found) return false;
  Resync(rmExact | rmCenter);
  DoAfterScroll();
  return true;
}

bool TABSTable::GotoKey() { return SearchKey(scEqual); }

void TABSTable::GotoNearest() {
  if (!SearchKey(scGreaterOrEqual)) Last();
}

bool TABSTable::FindKey(const std::vector<Variant>& keyValues) {
  SetKey();
  FillKey(keyValues);
  return GotoKey();
}

void TABSTable::FindNearest(const std::vector<Variant>& keyValues) {
  SetKey();
  FillKey(keyValues);
  GotoNearest();
}

void TABSTable::SetRangeStart() { SetKeyBuffer(kiRangeStart, true); }
void TABSTable::SetRangeEnd() { SetKeyBuffer(kiRangeEnd, true); }

bool TABSTable::SetCursorRange() {
  TABSCursor* cursor = Cursor();
  if (cursor == nullptr) throw EABSException(10296, kNilPointer);
  const Integer d = DataSize();
  const std::size_t size = static_cast<std::size_t>(d + 6);
  for (TKeyIndex k : {kiRangeStart, kiRangeEnd, kiCurRangeStart, kiCurRangeEnd}) cursor->ClearSpareFieldBytes(KeyBuffer(k));
  Byte* start = KeyBuffer(kiRangeStart);
  Byte* end = KeyBuffer(kiRangeEnd);
  Byte* curStart = KeyBuffer(kiCurRangeStart);
  Byte* curEnd = KeyBuffer(kiCurRangeEnd);
  if (std::memcmp(start, curStart, size) == 0 && std::memcmp(end, curEnd, size) == 0) return false;
  std::memcpy(curStart, start, size);
  std::memcpy(curEnd, end, size);
  auto count = [&](const Byte* key) {
    Integer n;
    std::memcpy(&n, key + d + 2, sizeof n);
    return n == 0 ? keyFieldCount_ : n;
  };
  // A bound that was never given leaves its side of the range open.
  cursor->SetRange(curStart[d] ? curStart : nullptr, curEnd[d] ? curEnd : nullptr, curStart[d + 1] != 0,
                   curEnd[d + 1] != 0, count(curStart), count(curEnd));
  return true;
}

void TABSTable::ApplyRange() {
  CheckBrowseMode();
  const bool locked = SetCursorRange() && Cursor()->LockTable(kReadLock, 900, 100, false);
  try {
    First();
  } catch (...) {
    if (locked) Cursor()->UnlockTable(kReadLock, false);
    throw;
  }
  if (locked) Cursor()->UnlockTable(kReadLock, false);
}

void TABSTable::CancelRange() {
  CheckBrowseMode();
  UpdateCursorPos();
  if (!ResetCursorRange()) return;
  const bool locked = Cursor()->LockTable(kReadLock, 900, 100, false);
  try {
    Resync(0);
  } catch (...) {
    if (locked) Cursor()->UnlockTable(kReadLock, false);
    throw;
  }
  if (locked) Cursor()->UnlockTable(kReadLock, false);
}

void TABSTable::SetRange(const std::vector<Variant>& startValues, const std::vector<Variant>& endValues) {
  SetRangeStart();
  FillKey(startValues);
  SetRangeEnd();
  FillKey(endValues);
  ApplyRange();
}

void TABSTable::SetLinkRange(const std::vector<TField*>& masterFields) {
  if (Cursor() == nullptr) throw EABSException(10299, kNilPointer);
  Byte* start = KeyBuffer(kiRangeStart);
  Byte* saved = currentKeyBuffer_;
  const TDataSetState state = SetTempState(dsSetKey);
  currentKeyBuffer_ = start;
  try {
    ClearKeyBuffer(start);
    start[DataSize()] = 1;
    for (std::size_t i = 0; i < masterFields.size(); ++i)
      IndexField(static_cast<Integer>(i))->SetAsVariant(masterFields[i]->GetAsVariant());
    const Integer n = static_cast<Integer>(masterFields.size());
    std::memcpy(start + DataSize() + 2, &n, sizeof n);
  } catch (...) {
    RestoreState(state);
    currentKeyBuffer_ = saved;
    throw;
  }
  RestoreState(state);
  currentKeyBuffer_ = saved;
  std::memcpy(KeyBuffer(kiRangeEnd), start, static_cast<std::size_t>(DataSize() + 6));
}

void TABSTable::CheckMasterRange() {
  if (masterLink_.Active() && !masterLink_.Fields().empty()) {
    SetLinkRange(masterLink_.Fields());
    SetCursorRange();
  }
}

void TABSTable::MasterChanged() {
  if (!GetActive()) return;
  CheckBrowseMode();
  SetLinkRange(masterLink_.Fields());
  ApplyRange();
}

void TABSTable::MasterDisabled() {
  if (GetActive()) CancelRange();
}

void TABSTable::DoOnNewRecord() {
  if (masterLink_.Active() && !masterLink_.Fields().empty()) {
    const std::vector<TField*>& master = masterLink_.Fields();
    for (std::size_t i = 0; i < master.size() && static_cast<Integer>(i) < keyFieldCount_; ++i)
      IndexField(static_cast<Integer>(i))->SetAsVariant(master[i]->GetAsVariant());
  }
  TABSDataSet::DoOnNewRecord();
  SetBlobDefaults();
}

void TABSTable::SetBlobDefaults() {
  TABSCursor* cursor = Cursor();
  if (cursor == nullptr) return;
  for (Integer i = 0; i < cursor->FieldDefs.Count(); ++i) {
    const TABSFieldDef* def = cursor->FieldDefs.GetFieldDef(i);
    if ((def->BaseType != btBlob && def->BaseType != btMemo) || def->DefaultValue.IsNull()) continue;
    TField* field = FieldByNumber(i + 1);
    if (field == nullptr) continue;
    // The default's value, not its declared text: DEFAULT 'abc' is declared as the quoted
    // text and gives abc.
    TABSVariant value;
    if (!BlobDefaultValue(*def, value)) continue;
    const AnsiString text = value.GetAsString();
    TABSBLOBStream stream(field, bmWrite);
    stream.Write(text.data(), static_cast<Integer>(text.size()));
  }
}

namespace {

class TTableLastAutoinc : public TABSLastAutoincSource {
 public:
  TTableLastAutoinc(const AnsiString& database, const AnsiString& session, const AnsiString& table, bool inMemory,
                    const AnsiString& field)
      : table_(nullptr), field_(field) {
    table_.SetSessionNameDirect(session);
    table_.SetDatabaseName(database);
    if (inMemory) table_.SetInMemory(true);
    table_.SetTableName(table);
    table_.SetReadOnly(true);
    table_.Open();
    const Integer fieldNo = table_.Cursor()->FieldDefs.IndexOfName(field);
    if (fieldNo < 0) throw EABSException(30337, "Field '%s' not found", {field});
    FieldType = table_.Cursor()->FieldDefs.GetFieldDef(fieldNo)->AdvancedType;
  }
  Int64 Read() override {
    // Closing the database closes every dataset on it, this one too.
    if (!table_.GetActive()) table_.Open();
    return table_.GetLastAutoincValue(field_);
  }

 private:
  TABSTable table_;
  AnsiString field_;
};

}  // namespace

std::unique_ptr<TABSLastAutoincSource> OpenTableLastAutoinc(const AnsiString& database, const AnsiString& session,
                                                            const AnsiString& table, bool inMemory,
                                                            const AnsiString& field) {
  return std::make_unique<TTableLastAutoinc>(database, session, table, inMemory, field);
}
