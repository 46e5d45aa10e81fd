// The dataset component's filters, searches and provider support.
#include "dbengine/sql/abs_data_set.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/data_set_internals.h"
#include "dbengine/sql/definition_conversions.h"
#include "platform/classes/string_list.h"

using namespace absdataset;

// --- filters ---

void TABSDataSet::ActivateFilters() {
  if (cursor_ == nullptr) throw EABSException(10269, kNilPointer);
  if (!GetFilter().empty())
    cursor_->SetFilter(GetFilter(), (GetFilterOptions() & foCaseInsensitive) != 0,
                       (GetFilterOptions() & foNoPartialCompare) == 0);
  else
    cursor_->ClearFilter();
  if (GetOnFilterRecord())
    cursor_->FilterCallback = [this](TObject*, const Byte* record, TObject*) { return RecordFilter(record); };
  else
    cursor_->FilterCallback = nullptr;
  cursor_->InvalidateRecordBitmap();
}

void TABSDataSet::DeactivateFilters() {
  if (cursor_ == nullptr) throw EABSException(10270, kNilPointer);
  cursor_->ClearFilter();
  cursor_->FilterCallback = nullptr;
  cursor_->InvalidateRecordBitmap();
}

bool TABSDataSet::RecordFilter(const Byte* record) {
  if (!GetFiltered() || !GetOnFilterRecord()) return true;
  const Byte* savedBuffer = filterBuffer_;
  filterBuffer_ = record;
  const TDataSetState saved = SetTempState(dsFilter);
  bool accept = true;
  try {
    GetOnFilterRecord()(this, accept);
  } catch (...) {
    InternalHandleException();
  }
  RestoreState(saved);
  filterBuffer_ = savedBuffer;
  return accept;
}

void TABSDataSet::SetFiltered(bool value) {
  if (!GetActive()) {
    TDataSet::SetFiltered(value);
    return;
  }
  CheckBrowseMode();
  if (cursor_ == nullptr) throw EABSException(10267, kNilPointer);
  if (value != GetFiltered()) {
    value ? ActivateFilters() : DeactivateFilters();
    TDataSet::SetFiltered(value);
  }
  if (value)
    First();
  else
    Refresh();
}

void TABSDataSet::SetFilterText(const AnsiString& value) { FilterData(value, GetFilterOptions()); }

void TABSDataSet::SetFilterOptions(TFilterOptions value) { FilterData(GetFilter(), value); }

void TABSDataSet::FilterData(const AnsiString& text, TFilterOptions options) {
  if (GetActive()) {
    CheckBrowseMode();
    if (cursor_ == nullptr) throw EABSException(10266, kNilPointer);
  }
  const AnsiString oldText = GetFilter();
  const TFilterOptions oldOptions = GetFilterOptions();
  TDataSet::SetFilterText(text);
  TDataSet::SetFilterOptions(options);
  if (!GetActive() || !GetFiltered()) return;
  try {
    ActivateFilters();
  } catch (...) {
    // A filter that does not parse leaves the one before in force, and Filter names it:
    // kept, the bad text would name a condition no row is judged by.
    TDataSet::SetFilterText(oldText);
    TDataSet::SetFilterOptions(oldOptions);
    ActivateFilters();
    throw;
  }
  First();
}

void TABSDataSet::SetOnFilterRecord(const TFilterRecordEvent& value) {
  if (!GetActive()) {
    TDataSet::SetOnFilterRecord(value);
    return;
  }
  if (cursor_ == nullptr) throw EABSException(10275, kNilPointer);
  CheckBrowseMode();
  const bool had = static_cast<bool>(GetOnFilterRecord());
  TDataSet::SetOnFilterRecord(value);
  if (had != static_cast<bool>(value))
    GetFiltered() ? ActivateFilters() : DeactivateFilters();
  else if (value && GetFiltered())
    cursor_->InvalidateRecordBitmap();  // the cursor remembers the old handler's answers
  if (GetFiltered()) First();
}

// --- searching ---

bool TABSDataSet::FindRecord(bool restart, bool goForward) {
  CheckBrowseMode();
  DoBeforeScroll();
  SetFound(false);
  if (cursor_ == nullptr) throw EABSException(10268, kNilPointer);
  UpdateCursorPos();
  CursorPosChanged();
  const bool filtered = GetFiltered();
  bool found = false;
  TRecordBuffer buffer = AllocRecordBuffer();
  try {
    if (!filtered) {
      // The filter applies for this search only. Filtered is set while it runs because
      // RecordFilter asks OnFilterRecord only then: a find would otherwise ignore the handler.
      TDataSet::SetFiltered(true);
      ActivateFilters();
    }
    if (goForward) {
      if (restart) InternalFirst();
      found = GetRecord(buffer, gmNext, false) == grOK;
    } else {
      if (restart) InternalLast();
      found = GetRecord(buffer, gmPrior, false) == grOK;
    }
  } catch (...) {
    FreeRecordBuffer(buffer);
    if (!filtered) {
      TDataSet::SetFiltered(false);
      DeactivateFilters();
    }
    throw;
  }
  FreeRecordBuffer(buffer);
  if (!filtered) {
    TDataSet::SetFiltered(false);
    DeactivateFilters();
  }
  if (found) {
    Resync(rmExact | rmCenter);
    SetFound(true);
    DoAfterScroll();
  }
  return found;
}

bool TABSDataSet::LocateRecord(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  if (cursor_ == nullptr) throw EABSException(10271, "Cannot perform LOCATE on a closed dataset");
  CheckBrowseMode();
  CursorPosChanged();
  TStringList names;
  SplitFieldList(names, keyFields);
  std::vector<Variant> values;
  if (VarIsArray(keyValues))
    for (Integer i = VarArrayLowBound(keyValues, 1); i <= VarArrayHighBound(keyValues, 1); ++i)
      values.push_back(keyValues[i]);
  else
    values.push_back(keyValues);
  Byte* temp = AsBytes(TempBuffer());
  filterBuffer_ = temp;
  const TDataSetState saved = SetTempState(dsFilter);
  bool found = false;
  try {
    TCursorRecord use(cursor_, temp);
    found = cursor_->Locate(names, values, (options & loCaseInsensitive) != 0, (options & loPartialKey) != 0);
    if (found) {
      std::memcpy(temp + DataSize(), &cursor_->RecordId, kBookmarkBytes);
      temp[DataSize() + kBookmarkBytes] = bfCurrent;
    }
  } catch (...) {
    RestoreState(saved);
    throw;
  }
  RestoreState(saved);
  return found;
}

bool TABSDataSet::Locate(const AnsiString& keyFields, const Variant& keyValues, TLocateOptions options) {
  DoBeforeScroll();
  const bool found = LocateRecord(keyFields, keyValues, options);
  if (found) {
    Resync(rmExact | rmCenter);
    DoAfterScroll();
  }
  return found;
}

Variant TABSDataSet::Lookup(const AnsiString& keyFields, const Variant& keyValues, const AnsiString& resultFields) {
  Variant result = Null();
  if (!LocateRecord(keyFields, keyValues, 0)) return result;
  Byte* temp = AsBytes(TempBuffer());
  ClearCalcFields(TempBuffer());
  GetCalcFields(TempBuffer());
  // The values are read from the found record, left in the spare buffer.
  const Byte* savedBuffer = filterBuffer_;
  filterBuffer_ = temp;
  const TDataSetState saved = SetTempState(dsFilter);
  try {
    result = GetFieldValues(resultFields);
  } catch (...) {
    RestoreState(saved);
    filterBuffer_ = savedBuffer;
    throw;
  }
  RestoreState(saved);
  filterBuffer_ = savedBuffer;
  return result;
}

// --- provider support ---

void TABSDataSet::PSStartTransaction() {
  SetDBFlag(dbfProvider, true);
  try {
    database_->StartTransaction();
  } catch (...) {
    SetDBFlag(dbfProvider, false);
    throw;
  }
}

void TABSDataSet::PSEndTransaction(bool commit) {
  try {
    if (commit)
      database_->Commit(true);
    else
      database_->Rollback();
  } catch (...) {
    SetDBFlag(dbfProvider, false);
    throw;
  }
  SetDBFlag(dbfProvider, false);
}

Integer TABSDataSet::PSExecuteStatement(const AnsiString& sql, TParams* params, TDataSet**) {
  const bool held = (dbFlags_ & (1u << dbfProvider)) != 0;
  SetDBFlag(dbfProvider, true);
  Integer rows = 0;
  try {
    TABSQuery query(nullptr);
    query.SetDatabaseName(GetDatabaseName());
    query.SetSessionNameDirect(GetSessionName());
    query.SetInMemory(GetInMemory());
    query.GetSQL()->SetText(sql);
    if (params != nullptr) query.GetParams()->Assign(params);
    query.ExecSQL();
    rows = static_cast<Integer>(query.RowsAffected());
  } catch (...) {
    if (!held) SetDBFlag(dbfProvider, false);
    throw;
  }
  if (!held) SetDBFlag(dbfProvider, false);
  return rows;
}

bool TABSDataSet::PSInTransaction() { return cursor_ && cursor_->Session && cursor_->Session->InTransaction; }

void TABSDataSet::PSReset() {
  TDataSet::PSReset();
  if (GetActive()) {
    Close();
    Open();
  }
}

bool TABSDataSet::PSUpdateRecord(TUpdateKind kind, TDataSet* delta) {
  if (!OnUpdateRecord) return false;
  TUpdateAction action = uaFail;
  OnUpdateRecord(delta, kind, action);
  return action == uaApplied;
}
