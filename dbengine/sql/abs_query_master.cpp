// TABSQuery's master source and what a provider learns from its text.
#include "dbengine/sql/abs_query.h"
#include "dbengine/sql/sql_text_info.h"
#include "platform/data/data_source.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/data/field_defs.h"
#include "platform/data/index_defs.h"

TDataSet* TABSQueryDataLink::GetDetailDataSet() const { return query_; }

void TABSQueryDataLink::ActiveChanged() {
  if (query_->GetActive() && !(query_->ComponentState() & csDestroying)) query_->RefreshParams();
}

void TABSQueryDataLink::CheckBrowseMode() {
  if (query_->GetActive()) query_->CheckBrowseMode();
}

void TABSQueryDataLink::RecordChanged(TField* field) {
  // A field of the master changing does not move it; a new record (or a scroll) does.
  if (field == nullptr && query_->GetActive()) query_->RefreshParams();
}

TDataSource* TABSQuery::GetDataSource() const { return dataLink_.GetDataSource(); }

void TABSQuery::SetDataSource(TDataSource* value) {
  if (value != nullptr && IsLinkedTo(value)) DatabaseError(dbtext::CircularDataLink, this);
  dataLink_.SetDataSource(value);
}

void TABSQuery::SetParamsFromMaster() {
  TDataSource* source = dataLink_.GetDataSource();
  TDataSet* master = source ? source->GetDataSet() : nullptr;
  if (master == nullptr) return;
  master->FieldDefs()->Update();
  for (Integer i = 0; i < params_->Count(); ++i) {
    TParam* param = params_->Items(i);
    if (param->GetBound()) continue;
    param->AssignField(master->FieldByName(param->Name));
    param->SetBound(false);
    if (param->IsNull()) param->SetDataType(ftInteger);
  }
}

void TABSQuery::RefreshParams() {
  DisableControls();
  try {
    TDataSource* source = dataLink_.GetDataSource();
    TDataSet* master = source ? source->GetDataSet() : nullptr;
    if (master != nullptr && master->GetActive() && master->State() != dsSetKey) {
      Close();
      Open();
    }
  } catch (...) {
    EnableControls();
    throw;
  }
  EnableControls();
}

void TABSQuery::GetDetailLinkFields(std::vector<TField*>& masterFields, std::vector<TField*>& detailFields) {
  masterFields.clear();
  detailFields.clear();
  TDataSource* source = dataLink_.GetDataSource();
  TDataSet* master = source ? source->GetDataSet() : nullptr;
  if (master == nullptr) return;
  for (Integer i = 0; i < params_->Count(); ++i) {
    const AnsiString& name = params_->Items(i)->Name;
    TField* masterField = master->FindField(name);
    if (masterField == nullptr) continue;
    masterFields.push_back(masterField);
    if (TField* own = FindField(name)) detailFields.push_back(own);
  }
}

TIndexDef* TABSQuery::PSGetDefaultOrder() {
  if (TIndexDef* base = TABSDataSet::PSGetDefaultOrder()) return base;
  return IndexForOrderBy(sql_->GetText(), this).release();
}

AnsiString TABSQuery::PSGetTableName() { return TableNameFromSQL(sql_->GetText()); }
