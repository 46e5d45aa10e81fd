// TFieldDef and TFieldDefs: the description of a dataset's physical fields (name, type,
// size, attributes), from which default field objects are created. A definition may hold
// child definitions (the parts of a structured field).
#pragma once

#include <memory>

#include "platform/classes/collection.h"
#include "platform/data/db_types.h"

class TComponent;
class TField;
class TFieldDefs;

// Attributes: a set of these flags.
enum TFieldAttribute : Byte {
  faHiddenCol = 1 << 0,
  faReadonly = 1 << 1,
  faRequired = 1 << 2,
  faLink = 1 << 3,
  faUnNamed = 1 << 4,
  faFixed = 1 << 5,
};
using TFieldAttributes = Byte;

class TFieldDef : public TCollectionItem {
 public:
  explicit TFieldDef(TCollection* collection);
  ~TFieldDef() override;

  AnsiString GetName() const { return name_; }
  void SetName(const AnsiString& value);
  TFieldType GetDataType() const { return dataType_; }
  // Also gives the type's natural size to types whose size is fixed (GUIDs: 38).
  void SetDataType(TFieldType value);
  Integer GetSize() const { return size_; }
  void SetSize(Integer value);
  Integer GetPrecision() const { return precision_; }
  void SetPrecision(Integer value);
  TFieldAttributes GetAttributes() const { return attributes_; }
  void SetAttributes(TFieldAttributes value);
  bool GetRequired() const { return (attributes_ & faRequired) != 0; }
  void SetRequired(bool value);
  bool InternalCalcField = false;  // the definition describes an internally calculated field

  // The field's number in the record: the one given at creation, else its position + 1.
  Integer GetFieldNo() const { return fieldNo_ > 0 ? fieldNo_ : GetIndex() + 1; }
  void SetFieldNo(Integer value) { fieldNo_ = value; }

  // Child definitions (created on first use) and the definition holding this one.
  TFieldDefs* ChildDefs();
  bool HasChildDefs() const;
  TFieldDef* ParentDef() const;

  // A new field object of the class registered for DataType, named fieldName (default:
  // Name), owned by owner and given to the dataset of the collection. Raises
  // EDatabaseError "Field '%s' is of an unknown type" for a type without a field class.
  TField* CreateField(TComponent* owner, const AnsiString& fieldName = AnsiString());

  void Assign(TPersistent* source) override;
  AnsiString GetDisplayName() override { return name_; }

 private:
  AnsiString name_;                      // the physical field's name
  TFieldType dataType_ = ftUnknown;      // its type
  Integer size_ = 0;                     // characters, bytes or decimals, by type
  Integer precision_ = 0;                // digits of BCD types
  TFieldAttributes attributes_ = 0;      // faRequired, faReadonly, ...
  Integer fieldNo_ = 0;                  // 0: numbered by position
  std::unique_ptr<TFieldDefs> childDefs_;  // created by ChildDefs()
};

class TFieldDefs : public TOwnedCollection {
 public:
  // Definitions of dataSet (may be nullptr), owned by owner for naming and streaming.
  TFieldDefs(TPersistent* owner, TDataSet* dataSet);

  TDataSet* DataSet() const { return dataSet_; }
  TFieldDef* Items(Integer index) const { return static_cast<TFieldDef*>(TCollection::Items(index)); }
  TFieldDef* AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }
  // A new definition at the end. Raises EDatabaseError "Duplicate field name '%s'" when the
  // name is taken (without regard to case); then nothing is added.
  TFieldDef* Add(const AnsiString& name, TFieldType dataType, Integer size = 0, bool required = false);
  // Position of the definition with that name (without regard to case); -1 when none.
  Integer IndexOf(const AnsiString& name) const;
  TFieldDef* FindDef(const AnsiString& name) const;  // nullptr when none
  // Raises EDatabaseError "Field '%s' not found" (naming the dataset) when none.
  TFieldDef* Find(const AnsiString& name) const;

  // Definitions are up to date with the dataset's structure. Update() asks the dataset to
  // (re)build them unless they are.
  bool GetUpdated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  void Update();

  // The definition that holds this collection as its children; nullptr at the top.
  TFieldDef* ParentDef() const { return parentDef_; }

 protected:
  void Update(TCollectionItem* item) override;

 private:
  friend class TFieldDef;
  TDataSet* dataSet_;             // the dataset described; not owned
  TFieldDef* parentDef_ = nullptr;  // set for child definitions
  bool updated_ = false;          // see GetUpdated
  Integer internalUpdates_ = 0;   // Update() nesting: changes then are the dataset's own
};
