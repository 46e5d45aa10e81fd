#include "platform/data/index_defs.h"

#include "platform/data/data_set.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/rtl/strings.h"

TIndexDef::TIndexDef(TCollection* collection) : TCollectionItem(collection) {}

void TIndexDef::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TIndexDef*>(source);
  if (!other) return TCollectionItem::Assign(source);
  Name = other->Name;
  Fields = other->Fields;
  DescFields = other->DescFields;
  CaseInsFields = other->CaseInsFields;
  Expression = other->Expression;
  Source = other->Source;
  Options = other->Options;
  GroupingLevel = other->GroupingLevel;
  Changed(false);
}

TIndexDefs::TIndexDefs(TPersistent* owner, TDataSet* dataSet)
    : TOwnedCollection(owner, ItemClassOf<TIndexDef>()), dataSet_(dataSet) {}

void TIndexDefs::Update(TCollectionItem*) {
  if (dataSet_ && internalUpdates_ == 0 && !(dataSet_->ComponentState() & csLoading)) dataSet_->DefChanged(this);
}

TIndexDef* TIndexDefs::Add(const AnsiString& name, const AnsiString& fields, TIndexOptions options) {
  if (!name.empty() && IndexOf(name) >= 0) DatabaseErrorFmt(dbtext::DuplicateIndexName, {name}, dataSet_);
  TIndexDef* def = AddIndexDef();
  def->Name = name;
  def->Fields = fields;
  def->Options = options;
  return def;
}

Integer TIndexDefs::IndexOf(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(Items(i)->Name, name)) return i;
  return -1;
}

TIndexDef* TIndexDefs::Find(const AnsiString& name) const {
  Integer i = IndexOf(name);
  if (i < 0) DatabaseErrorFmt(dbtext::IndexNotFound, {name}, dataSet_);
  return Items(i);
}

TIndexDef* TIndexDefs::GetIndexForFields(const AnsiString& fields, bool caseInsensitive) const {
  auto usable = [&](const TIndexDef* def) {
    return (def->Options & (ixDescending | ixExpression)) == 0 &&
           (!caseInsensitive || (def->Options & ixCaseInsensitive));
  };
  for (Integer i = 0; i < Count(); ++i)
    if (usable(Items(i)) && SameText(Items(i)->Fields, fields)) return Items(i);
  // A longer index whose leading fields are the ones asked for orders by them as well.
  for (Integer i = 0; i < Count(); ++i) {
    const AnsiString& own = Items(i)->Fields;
    if (usable(Items(i)) && own.size() > fields.size() && own[fields.size()] == ';' &&
        SameText(own.substr(0, fields.size()), fields))
      return Items(i);
  }
  return nullptr;
}

TIndexDef* TIndexDefs::FindIndexForFields(const AnsiString& fields) const {
  TIndexDef* def = GetIndexForFields(fields, false);
  if (!def) DatabaseErrorFmt(dbtext::NoIndexForFields, {fields}, dataSet_);
  return def;
}
