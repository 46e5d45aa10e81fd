#include "platform/data/field_defs.h"

#include "platform/data/data_set.h"
#include "platform/data/db_consts.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/strings.h"

TFieldDef::TFieldDef(TCollection* collection) : TCollectionItem(collection) {}
TFieldDef::~TFieldDef() = default;

void TFieldDef::SetName(const AnsiString& value) {
  name_ = value;
  Changed(false);
}

void TFieldDef::SetDataType(TFieldType value) {
  dataType_ = value;
  if (value == ftGuid) size_ = 38;
  Changed(false);
}

void TFieldDef::SetSize(Integer value) {
  size_ = value;
  Changed(false);
}

void TFieldDef::SetPrecision(Integer value) {
  precision_ = value;
  Changed(false);
}

void TFieldDef::SetAttributes(TFieldAttributes value) {
  attributes_ = value;
  Changed(false);
}

void TFieldDef::SetRequired(bool value) {
  SetAttributes(value ? (attributes_ | faRequired) : (attributes_ & ~faRequired));
}

TFieldDefs* TFieldDef::ChildDefs() {
  if (!childDefs_) {
    auto* owner = static_cast<TFieldDefs*>(GetCollection());
    childDefs_ = std::make_unique<TFieldDefs>(this, owner ? owner->DataSet() : nullptr);
    childDefs_->parentDef_ = this;
  }
  return childDefs_.get();
}

bool TFieldDef::HasChildDefs() const { return childDefs_ && childDefs_->Count() > 0; }

TFieldDef* TFieldDef::ParentDef() const {
  auto* owner = static_cast<TFieldDefs*>(GetCollection());
  return owner ? owner->ParentDef() : nullptr;
}

TField* TFieldDef::CreateField(TComponent* owner, const AnsiString& fieldName) {
  auto* defs = static_cast<TFieldDefs*>(GetCollection());
  TField* field = CreateFieldOfType(dataType_, owner);
  if (!field) DatabaseErrorFmt(dbtext::UnknownFieldType, {name_}, defs ? defs->DataSet() : nullptr);
  try {
    field->SetFieldName(fieldName.empty() ? name_ : fieldName);
    if (field->GetFieldKind() == fkData && InternalCalcField) field->SetFieldKind(fkInternalCalc);
    if (size_ > 0 || field->IsSizeRequired()) field->SetSize(size_);
    field->SetRequired(GetRequired());
    if (attributes_ & faReadonly) field->SetReadOnly(true);
    if (attributes_ & faHiddenCol) field->SetVisible(false);
    field->SetPrecisionFromDef(precision_);
    if (defs && defs->DataSet()) field->SetDataSet(defs->DataSet());
  } catch (...) {
    delete field;
    throw;
  }
  return field;
}

void TFieldDef::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TFieldDef*>(source);
  if (!other) return TCollectionItem::Assign(source);
  name_ = other->name_;
  dataType_ = other->dataType_;
  size_ = other->size_;
  precision_ = other->precision_;
  attributes_ = other->attributes_;
  fieldNo_ = other->fieldNo_;
  InternalCalcField = other->InternalCalcField;
  if (other->HasChildDefs()) ChildDefs()->Assign(other->childDefs_.get());
  else if (childDefs_) childDefs_->Clear();
  Changed(false);
}

TFieldDefs::TFieldDefs(TPersistent* owner, TDataSet* dataSet)
    : TOwnedCollection(owner, ItemClassOf<TFieldDef>()), dataSet_(dataSet) {}

TFieldDef* TFieldDefs::Add(const AnsiString& name, TFieldType dataType, Integer size, bool required) {
  if (IndexOf(name) >= 0) DatabaseErrorFmt(dbtext::DuplicateFieldName, {name}, dataSet_);
  BeginUpdate();
  TFieldDef* def = AddFieldDef();
  def->SetName(name);
  def->SetDataType(dataType);
  if (size != 0 || dataType != ftGuid) def->SetSize(size);
  def->SetRequired(required);
  EndUpdate();
  return def;
}

Integer TFieldDefs::IndexOf(const AnsiString& name) const {
  for (Integer i = 0; i < Count(); ++i)
    if (SameText(Items(i)->GetName(), name)) return i;
  return -1;
}

TFieldDef* TFieldDefs::FindDef(const AnsiString& name) const {
  Integer i = IndexOf(name);
  return i < 0 ? nullptr : Items(i);
}

TFieldDef* TFieldDefs::Find(const AnsiString& name) const {
  TFieldDef* def = FindDef(name);
  if (!def) DatabaseErrorFmt(dbtext::FieldNotFound, {name}, dataSet_);
  return def;
}

void TFieldDefs::Update() {
  if (updated_ || !dataSet_) return;
  ++internalUpdates_;
  try {
    dataSet_->InitFieldDefs();
  } catch (...) {
    --internalUpdates_;
    throw;
  }
  --internalUpdates_;
  updated_ = true;
}

void TFieldDefs::Update(TCollectionItem*) {
  if (dataSet_ && parentDef_ == nullptr && internalUpdates_ == 0 && !(dataSet_->ComponentState() & csLoading))
    dataSet_->DefChanged(this);
}
