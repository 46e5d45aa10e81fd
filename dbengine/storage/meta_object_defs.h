// The three ordered collections of table metadata: TABSFieldDefs (which also lays out the
// records), TABSIndexDefs (which finds the index that serves a list of fields) and
// TABSConstraintDefs, on their common base TABSMetaObjectDefs. A collection owns its items;
// lookups scan in collection order and the first match wins.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/storage/constraint_def.h"
#include "dbengine/storage/field_def.h"
#include "dbengine/storage/index_def.h"
#include "platform/classes/strings_base.h"

class TABSMetaObjectDefs : public TObject {
 public:
  TABSMetaObjectDefs() = default;
  TABSMetaObjectDefs(const TABSMetaObjectDefs&) = delete;
  TABSMetaObjectDefs& operator=(const TABSMetaObjectDefs&) = delete;

  virtual Integer Count() const { return static_cast<Integer>(items_.size()); }
  // Appends the item (taking it over); returns its position.
  virtual Integer Add(std::unique_ptr<TABSMetaObjectDef> item);
  Integer AddShared(std::shared_ptr<TABSMetaObjectDef> item);
  // A new item of the collection's kind, appended. The base raises 30339 "The method '%s'
  // not overrided in class '%s'".
  virtual TABSMetaObjectDef* AddCreated();
  // Clear, then int32 LoadedCount (10159); subclasses read the items.
  virtual void LoadFromStream(TStream& stream);
  // int32 Count (10158); subclasses write the items.
  virtual void SaveToStream(TStream& stream) const;
  // Clear, then a copy of each source item; a second item of one name (IndexOfName) raises
  // 10424 "Duplicate field name %s".
  virtual void AssignDefs(const TABSMetaObjectDefs& source);
  // Clear, then a copy of each source item as it stands (no name check), and its LoadedCount.
  // REQUIRES a source of the same kind whose items' Assign copies them whole (fields, indexes).
  void CopyItems(const TABSMetaObjectDefs& source);
  // Clear, then the source's items themselves, held by both collections, and its LoadedCount.
  // An item held by more than one collection is changed only through Own.
  void ShareItems(const TABSMetaObjectDefs& source);
  // The item at the position is held by no other collection.
  bool OwnsItem(Integer position) const { return items_[static_cast<std::size_t>(position)].use_count() == 1; }
  // REQUIRES 0 <= position < Count() (Insert: <= Count(), Move: both positions valid).
  virtual void Delete(Integer position);
  virtual void Insert(Integer position, std::unique_ptr<TABSMetaObjectDef> item);
  virtual void Move(Integer from, Integer to);
  virtual void Clear();

  // REQUIRES 0 <= position < Count().
  TABSMetaObjectDef* GetItem(Integer position) const { return items_[static_cast<std::size_t>(position)].get(); }
  // Frees the item at the position and puts item there.
  void SetItem(Integer position, std::shared_ptr<TABSMetaObjectDef> item);
  // Position of the first item whose name equals name upper-cased by the locale's rules; -1.
  Integer IndexOfName(const AnsiString& name) const;
  TABSMetaObjectDef* FindByName(const AnsiString& name) const;
  Integer IndexOfObjectId(Integer id) const;
  TABSMetaObjectDef* FindByObjectId(Integer id) const;

  Integer LoadedCount = 0;  // the item count read by the last LoadFromStream

 private:
  // In the order added or inserted; shared with other collections only by ShareItems.
  std::vector<std::shared_ptr<TABSMetaObjectDef>> items_;
};

class TABSFieldDefs : public TABSMetaObjectDefs {
 public:
  TABSMetaObjectDef* AddCreated() override;
  // Count, then each field definition (its stored form: field_def.h).
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  // The null bitmap takes B = ceil(n / 8) bytes at the start of both layouts; each field's
  // MemoryOffset and StoredOffset follow from B on in field order.
  virtual void CalculateLayout();

  TABSFieldDef* GetFieldDef(Integer position) const { return static_cast<TABSFieldDef*>(GetItem(position)); }
  TABSFieldDef* AddFieldDef() { return static_cast<TABSFieldDef*>(AddCreated()); }
  TABSFieldDef* FindByName(const AnsiString& name) const;
  // The definition at the position, first replaced by a copy of its own (FieldNo and the
  // layout kept) when another collection shares it: the one to change.
  TABSFieldDef* Own(Integer position);
  // B plus the memory sizes; B plus the stored sizes.
  Integer GetRecordSize() const;
  Integer GetStoredRecordSize() const;
};

class TABSIndexDefs : public TABSMetaObjectDefs {
 public:
  TABSMetaObjectDef* AddCreated() override;
  // The count of the definitions that are not temporary (10343), then each of them.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  virtual TABSIndexDef* GetIndexDef(Integer position) const { return static_cast<TABSIndexDef*>(GetItem(position)); }
  virtual void SetIndexDef(Integer position, std::unique_ptr<TABSIndexDef> def);

  TABSIndexDef* AddIndexDef() { return static_cast<TABSIndexDef*>(AddCreated()); }
  TABSIndexDef* FindByName(const AnsiString& name) const;
  // The object id of the first index whose leading columns serve the n names, or -1.
  // Missing lists raise 10389 / 10390 / 10391 "Nil pointer occured"; direction and case
  // lists of other lengths 10276 / 10277. Indexes with fewer than n columns, and temporary
  // indexes of other sessions, are skipped. Names compare with ASCII letters upper-cased;
  // "ASC" / "DESC" require the column's direction; "CASE" requires a case-sensitive column
  // on a string field (a name missing from fieldDefs counts as not a string field);
  // "NO_CASE" a case-insensitive column on any field; other entries require nothing.
  Integer FindIndexForFields(const TStrings* fieldNames, const TStrings* directions, const TABSFieldDefs& fieldDefs,
                             Integer sessionId, const TStrings* caseFlags) const;
  bool IndexExistsForFields(const TStrings* fieldNames, const TStrings* directions, const TABSFieldDefs& fieldDefs,
                            Integer sessionId, const TStrings* caseFlags) const {
    return FindIndexForFields(fieldNames, directions, fieldDefs, sessionId, caseFlags) != -1;
  }
};

class TABSConstraintDefs : public TABSMetaObjectDefs {
 public:
  // Count (10158), then for each constraint its Kind byte (10219) and its stored form.
  void SaveToStream(TStream& stream) const override;
  // Count (10159), then for each a kind byte (10220) and the constraint of that kind; any
  // other kind raises 30316 "Unknown Constraint Type: '%d'".
  void LoadFromStream(TStream& stream) override;
  // Clear, then a copy of each source item by its kind (no duplicate-name check); another
  // kind raises 30035 "Not implemented yet".
  void AssignDefs(const TABSMetaObjectDefs& source) override;

  TABSConstraintDefNotNull* AddNotNull();
  TABSConstraintDefCheck* AddCheck();
  TABSConstraintDefPrimary* AddPrimary();
  TABSConstraintDefUnique* AddUnique();
  TABSConstraintDef* GetConstraint(Integer position) const {
    return static_cast<TABSConstraintDef*>(GetItem(position));
  }

 private:
  // A new constraint of kind appended; nullptr for a kind without a class.
  TABSConstraintDef* AddOfKind(Byte kind);
};
