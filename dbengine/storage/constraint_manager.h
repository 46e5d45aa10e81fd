// TABSBaseConstraintManager: a table's constraints, tied to its fields and indexes by object
// id, and the check of a record against them before it is stored.
#pragma once

#include "dbengine/storage/meta_object_defs.h"

class TABSTableData;

class TABSBaseConstraintManager : public TObject {
 public:
  explicit TABSBaseConstraintManager(TABSTableData* table) : Table(table) {}

  // The definitions from / to a table's metadata stream, names as they stand.
  void LoadConstraintDefs(TStream& stream) { ConstraintDefs.LoadFromStream(stream); }
  void SaveConstraintDefs(TStream& stream) const { ConstraintDefs.SaveToStream(stream); }
  // Earlier builds named a unique or primary key constraint that SQL or an added index made
  // after its index, and a not-null or check constraint that the table component (and SQL,
  // for checks) made "C_NotNull$F" / "C_Check$F": such names become the ones these
  // constraints get today (a not-null or check one when that name is free), so that a
  // violation names the constraint alike whichever road and build made the table. Only for
  // a table those builds stored (its metadata tells): the same names are a caller's own
  // choice in a table stored since, and stay. Only the copy in memory changes; the file
  // keeps the old names until the table's metadata is written again.
  void NameLegacyConstraints();

  // Primary key / unique: the index by name (30325 / 30326 "Index '%s' not found") and each
  // key field (30331 / 30332 "Field '%s' not found"); not null / check: the field (30027);
  // other kinds 30037 "Not implemented yet".
  void ResolveConstraint(TABSConstraintDef& constraint);
  void ResolveAll();
  // Unnamed not-null and check constraints become "$C_NotNull$T$F" / "$C_Check$T$F", with a
  // random number appended while the name is taken; other kinds 30038.
  void NameConstraints();
  // The same for constraints of a table named tableName that no manager holds yet (a table
  // built under a passing name names them for the name it ends up with).
  static void NameConstraints(TABSConstraintDefs& defs, const AnsiString& tableName);
  // The name of the primary key or unique constraint an index stands for: "C_PK" or
  // "C_Unique" followed, for each index column in order, by "$" and the column's name.
  static AnsiString NameForIndex(const TABSIndexDef& index);
  // The primary key or unique constraint a primary or unique index stands for, named by
  // NameForIndex, added and resolved; nullptr for other indexes.
  TABSConstraintDef* AddConstraintForIndex(const TABSIndexDef& index);
  void RemoveConstraintForIndex(Integer indexObjectId);
  // Every constraint that names the field oldName (its target field, or a key column; names
  // compared as lower-cased in the ANSI code page) names newName instead. Constraint names
  // stay as they are.
  void RenameField(const AnsiString& oldName, const AnsiString& newName);
  // The first violated constraint raises its error (with raise) or gives false; unique and
  // primary keys are looked for duplicates only with checkUnique. oldRecord is the record as
  // stored before an update (its own key is no duplicate).
  bool CheckRecord(Integer session, const Byte* record, bool checkUnique, bool raise, bool inserting,
                   const Byte* oldRecord);

  TABSConstraintDefs ConstraintDefs;
  TABSTableData* Table;  // the owner

};
