// TABSBaseConstraintManager: a table's constraints, tied to its fields and indexes by object
// id, and the check of a record against them before it is stored.
#pragma once

#include "dbengine/storage/meta_object_defs.h"

class TABSTableData;

class TABSBaseConstraintManager : public TObject {
 public:
  explicit TABSBaseConstraintManager(TABSTableData* table) : Table(table) {}

  // The definitions from / to a table's metadata stream.
  void LoadConstraintDefs(TStream& stream) { ConstraintDefs.LoadFromStream(stream); }
  void SaveConstraintDefs(TStream& stream) const { ConstraintDefs.SaveToStream(stream); }

  // Primary key / unique: the index by name (30325 / 30326 "Index '%s' not found") and each
  // key field (30331 / 30332 "Field '%s' not found"); not null / check: the field (30027);
  // other kinds 30037 "Not implemented yet".
  void ResolveConstraint(TABSConstraintDef& constraint);
  void ResolveAll();
  // Unnamed not-null and check constraints become "$C_NotNull$T$F" / "$C_Check$T$F", with a
  // random number appended while the name is taken; other kinds 30038.
  void NameConstraints();
  // The primary key or unique constraint a primary or unique index stands for, added and
  // resolved; nullptr for other indexes.
  TABSConstraintDef* AddConstraintForIndex(const TABSIndexDef& index);
  void RemoveConstraintForIndex(Integer indexObjectId);
  // The first violated constraint raises its error (with raise) or gives false; unique and
  // primary keys are looked for duplicates only with checkUnique. oldRecord is the record as
  // stored before an update (its own key is no duplicate).
  bool CheckRecord(Integer session, const Byte* record, bool checkUnique, bool raise, bool inserting,
                   const Byte* oldRecord);

  TABSConstraintDefs ConstraintDefs;
  TABSTableData* Table;  // the owner
};
