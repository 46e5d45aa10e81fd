#include "dbengine/sql/abs_query.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/data_types.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/query_statements.h"
#include "dbengine/sql/sql_text_info.h"
#include "dbengine/storage/database_data.h"
#include "dbengine/storage/disk_table_data.h"
#include "dbengine/storage/page_manager.h"
#include "dbengine/storage/record_manager.h"
#include "dbengine/storage/table_data.h"
#include <cstdint>
#include "platform/classes/filer.h"
#include "platform/classes/stream.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/strings.h"

namespace {

// A colon between double quotes is text, not a parameter: it is hidden from the parameter
// parser and put back afterwards.
constexpr const char* kQuotedColon = "\":\"";
constexpr const char* kCutColon = "\"<cut colon>\"";

AnsiString ReplaceAll(AnsiString text, const AnsiString& from, const AnsiString& to) {
  for (std::size_t at = text.find(from); at != AnsiString::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace

TABSQuery::TABSQuery(TComponent* owner)
    : TABSDataSet(owner), sql_(std::make_unique<TStringList>()), params_(std::make_unique<TParams>(this)) {
  sql_->OnChange = [this](TObject*) { QueryChanged(); };
}

TABSQuery::~TABSQuery() {
  Destroying();
  try {
    Disconnect();
  } catch (...) {
    // The query goes whatever its statements say.
  }
  sql_->OnChange = nullptr;
  dataLink_.SetDataSource(nullptr);
}

// --- properties ---

void TABSQuery::SetSQL(TStrings* value) {
  if (value != nullptr && sql_->GetText() == value->GetText()) return;
  Disconnect();
  sql_->BeginUpdate();
  try {
    sql_->Clear();
    if (value != nullptr) sql_->AddStrings(value);
  } catch (...) {
    sql_->EndUpdate();
    throw;
  }
  sql_->EndUpdate();
}

void TABSQuery::SetParams(TParams* value) { params_->AssignValues(value); }

void TABSQuery::SetRequestLive(bool value) {
  CheckInactive();
  requestLive_ = value;
}

void TABSQuery::QueryChanged() {
  const AnsiString sqlText = sql_->GetText();
  if (ComponentState() & csReading) {
    TParams scratch;
    text_ = scratch.ParseSQL(sqlText, false);
    return;
  }
  Disconnect();
  dataBlock_.clear();
  if (paramCheck_ || (ComponentState() & csDesigning)) {
    auto fresh = std::make_unique<TParams>(this);
    text_ = ReplaceAll(fresh->ParseSQL(ReplaceAll(sqlText, kQuotedColon, kCutColon), true), kCutColon, kQuotedColon);
    fresh->AssignValues(params_.get());
    params_ = std::move(fresh);
  } else {
    text_ = sqlText;
  }
  DataEvent(dePropertyChange, 0);
}

// --- preparing ---

void TABSQuery::SetPrepared(bool value) {
  if (Cursor() != nullptr) {
    if (value) throw EABSException(30141, "Cannot perform this operation on an open dataset");
    Close();
  }
  if (value == prepared_) return;
  if (value) {
    rowsAffected_ = -1;
    keepRowsAffected_ = true;
    std::size_t length = 0;
    for (Integer i = 0; i < sql_->Count(); ++i) length += sql_->Strings(i).size();
    if (length < 2) throw EABSException(30142, "No SQL statement available");
    SetDBFlag(dbfPrepared, true);
    try {
      if (Database() == nullptr) throw EABSException(20151, "Pointer is nil");
      processor_ = std::make_unique<TABSQueryStatements>(*Database(), sql_->GetText(), requestLive_, GetInMemory(),
                                                         GetDatabaseName(), GetSessionName());
    } catch (...) {
      SetDBFlag(dbfPrepared, false);
      throw;
    }
  } else {
    if (keepRowsAffected_ && processor_) rowsAffected_ = processor_->RowsAffected();
    processor_.reset();
  }
  prepared_ = value;
}

void TABSQuery::UnPrepare() {
  SetPrepared(false);
  SetDBFlag(dbfPrepared, false);
}

void TABSQuery::SetDBFlag(Integer flag, bool value) {
  // The processor lives on the database's connection: it goes before the database does.
  if (!value && prepared_ && HasOnlyDBFlag(flag)) SetPrepared(false);
  TABSDataSet::SetDBFlag(flag, value);
}

void TABSQuery::Disconnect() {
  Close();
  UnPrepare();
}

Int64 TABSQuery::RowsAffected() const { return prepared_ && processor_ ? processor_->RowsAffected() : rowsAffected_; }

// --- running ---

void TABSQuery::ExecSQL() {
  CheckInactive();
  SetDBFlag(dbfExecuting, true);
  try {
    ExecQuery(false);
  } catch (...) {
    SetDBFlag(dbfExecuting, false);
    throw;
  }
  SetDBFlag(dbfExecuting, false);
}

TABSCursor* TABSQuery::CreateHandle() {
  if (externalCursor_ != nullptr) return externalCursor_;
  TABSDatabase* database = Database();
  const bool silent = database != nullptr && database->SilentMode;
  if (database != nullptr) database->SilentMode = true;
  try {
    TABSCursor* cursor = ExecQuery(true);
    if (database != nullptr) database->SilentMode = silent;
    return cursor;
  } catch (...) {
    if (database != nullptr) database->SilentMode = silent;
    throw;
  }
}

TABSCursor* TABSQuery::ExecQuery(bool openCursor) {
  if (sql_->Count() == 0) throw EABSException(20034, "No SQL statement available");
  SetPrepared(true);
  if (GetDataSource() != nullptr) SetParamsFromMaster();
  TABSCursor* cursor = Execute(openCursor);
  keepRowsAffected_ = cursor == nullptr;
  return cursor;
}

void TABSQuery::CopyParams() {
  if (params_->Count() == 0) return;
  TABSSQLParams& target = processor_->Params();
  target.Clear();
  for (Integer i = 0; i < params_->Count(); ++i) {
    const TParam* param = params_->Items(i);
    TABSSQLParam* engine = target.AddParam();
    engine->Name = param->Name;
    const TFieldType type = param->GetDataType();
    if (type == ftUnknown) continue;
    engine->Clear(AdvancedToBaseDataType(FieldTypeToAdvancedDataType(type)));
    if (param->IsNull()) continue;
    switch (type) {
      case ftTime: engine->SetAsTime(param->GetAsDateTime()); break;
      case ftBlob:
      case ftGraphic: {
        engine->Clear(btBlob);
        // Bytes, not text: a zero byte is part of the value.
        const AnsiString bytes = param->GetAsString();
        if (bytes.empty())
          engine->SetAsString(bytes);
        else
          engine->SetData(bytes.data(), static_cast<Integer>(bytes.size()), btBlob);
        break;
      }
      case ftMemo:
      case ftFmtMemo:
        engine->Clear(btString);
        engine->SetAsString(param->GetAsString());
        break;
      default: engine->SetAsVariant(param->GetValue()); break;
    }
  }
}

TABSCursor* TABSQuery::Execute(bool openCursor) {
  CopyParams();
  TABSCursor* cursor = processor_->Execute();
  if (!openCursor) return nullptr;
  if (cursor != nullptr) {
    externalCursor_ = cursor;
    TABSDatabase* database = Database();
    SetReadOnly(processor_->ReadOnlyResult() || (database != nullptr && database->ReadOnly));
  }
  return cursor;
}

void TABSQuery::InternalRefresh() {
  if (!GetActive()) return;
  if (!GetReadOnly()) {
    TABSDataSet::InternalRefresh();
    return;
  }
  // A read-only result is a snapshot: refreshing runs the statements again.
  Close();
  Open();
}

// --- layouts and providers ---

void TABSQuery::DefineProperties(TFiler& filer) {
  TABSDataSet::DefineProperties(filer);
  filer.DefineBinaryProperty(
      "Data",
      [this](TStream& stream) {
        dataBlock_.assign(static_cast<std::size_t>(stream.GetSize()), 0);
        if (!dataBlock_.empty()) stream.ReadBuffer(dataBlock_.data(), static_cast<Integer>(dataBlock_.size()));
      },
      [this](TStream& stream) { stream.WriteBuffer(dataBlock_.data(), static_cast<Integer>(dataBlock_.size())); },
      !dataBlock_.empty());
  DefineParamData(filer, params_.get());
}

Integer TABSQuery::PSExecuteStatement(const AnsiString& sql, TParams* params, TDataSet** resultSet) {
  auto query = std::make_unique<TABSQuery>(nullptr);
  query->SetDatabaseName(GetDatabaseName());
  query->SetSessionNameDirect(GetSessionName());
  query->GetSQL()->SetText(sql);
  if (params != nullptr) query->GetParams()->Assign(params);
  if (resultSet != nullptr) {
    query->Open();
    *resultSet = query.release();
    return 0;
  }
  query->ExecSQL();
  return static_cast<Integer>(query->RowsAffected());
}

void TABSQuery::PSSetParams(TParams* params) {
  if (params != nullptr && params->Count() > 0) params_->Assign(params);
  Close();
}

void TABSQuery::PSSetCommandText(const AnsiString& text) {
  if (!text.empty()) sql_->SetText(text);
}

// --- the records held ---

AnsiString TABSQuery::RecordSetKey() {
  // A result copied into a table of its own is a snapshot that no change counter follows;
  // a table other processes share may change without this process's counter moving.
  auto* cursor = dynamic_cast<TABSLocalCursor*>(Cursor());
  if (!requestLive_ || cursor == nullptr || cursor->Temporary || cursor->TableData == nullptr) return AnsiString();
  const TABSTableData& table = *cursor->TableData;
  if (table.RecordManager == nullptr || table.PageManager == nullptr || table.PageManager->TracksChangeCounters())
    return AnsiString();
  const AnsiString rows = RowsPartOfSelect(text_);
  if (rows.empty()) return AnsiString();
  AnsiString key = rows;
  // Which table: a table of a file keeps its object id and its change counter in the file,
  // also while no cursor holds it; an in-memory table lives as long as its database data
  // frees no table.
  if (const auto* disk = dynamic_cast<const TABSDiskTableData*>(&table)) {
    const TABSDatabase* database = Database();
    if (database == nullptr || database->GetDatabaseFileName().empty()) return AnsiString();
    key += "\n@" + database->GetDatabaseFileName() + "\n#" + IntToStr(disk->GetTableId());
  } else {
    if (table.Database == nullptr) return AnsiString();
    key += "\n#" + IntToStr(static_cast<Int64>(reinterpret_cast<std::uintptr_t>(table.Database))) + ":" +
           IntToStr(table.Database->TablesFreed) + ":" +
           IntToStr(static_cast<Int64>(reinterpret_cast<std::uintptr_t>(table.RecordManager.get())));
  }
  key += ":" + IntToStr(table.RecordManager->ChangeCounter) + ":" + IntToStr(table.RecordManager->RecordCount);
  for (Integer i = 0; i < params_->Count(); ++i) {
    const TParam* param = params_->Items(i);
    key += "\n:" + param->Name + "=" + IntToStr(static_cast<Integer>(param->GetDataType())) +
           (param->IsNull() ? AnsiString("N") : "V" + param->GetAsString());
  }
  if (GetFiltered()) {
    if (GetOnFilterRecord()) return AnsiString();  // a handler the key cannot name
    key += "\nF" + GetFilter();
  }
  return key;
}

void TABSQuery::CloseCursor() {
  try {
    closedKey_ = RecordSetKey();
  } catch (...) {
    closedKey_.clear();
  }
  TABSDataSet::CloseCursor();
}
