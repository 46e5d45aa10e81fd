#include "platform/data/fields.h"

#include <algorithm>

#include "platform/classes/strings_base.h"
#include "platform/data/data_set.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/strings.h"

TFields::~TFields() = default;

TField* TFields::Fields(Integer index) const {
  if (index < 0 || index >= Count()) DatabaseError(dbtext::FieldIndexError, dataSet_);
  return list_[static_cast<size_t>(index)];
}

Integer TFields::IndexOf(const TField* field) const {
  auto it = std::find(list_.begin(), list_.end(), field);
  return it == list_.end() ? -1 : static_cast<Integer>(it - list_.begin());
}

void TFields::Add(TField* field) {
  // A field being read from a layout joins its dataset before its name is read; the name
  // is checked when it is set.
  if (field->ComponentState() & csReading) {
    list_.push_back(field);
    return;
  }
  if (field->GetFieldName().empty()) DatabaseError(dbtext::FieldNameMissing, dataSet_);
  if (FindField(field->GetFieldName()))
    DatabaseErrorFmt(dbtext::DuplicateFieldName, {field->GetFieldName()}, dataSet_);
  list_.push_back(field);
}

void TFields::Remove(TField* field) { std::erase(list_, field); }

bool TFields::Move(TField* field, Integer index) {
  const Integer from = IndexOf(field);
  if (from < 0 || list_.empty()) return false;
  const Integer to = std::clamp<Integer>(index, 0, Count() - 1);
  if (to == from) return false;
  list_.erase(list_.begin() + from);
  list_.insert(list_.begin() + to, field);
  return true;
}

void TFields::Clear() {
  while (!list_.empty()) {
    TField* field = list_.back();
    list_.pop_back();
    field->SetDataSetDirect(nullptr);
    delete field;
  }
}

TField* TFields::FindField(const AnsiString& name) const {
  for (TField* field : list_)
    if (SameText(field->GetFieldName(), name)) return field;
  return nullptr;
}

TField* TFields::FieldByName(const AnsiString& name) const {
  TField* field = FindField(name);
  if (!field) DatabaseErrorFmt(dbtext::FieldNotFound, {name}, dataSet_);
  return field;
}

TField* TFields::FieldByNumber(Integer fieldNo) const {
  for (TField* field : list_)
    if (field->GetFieldNo() == fieldNo) return field;
  return nullptr;
}

void TFields::GetFieldNames(TStrings* list) const {
  list->BeginUpdate();
  list->Clear();
  for (TField* field : list_) list->Add(field->GetFieldName());
  list->EndUpdate();
}
