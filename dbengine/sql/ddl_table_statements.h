// The table statements: CREATE TABLE [IF NOT EXISTS], DROP TABLE [IF EXISTS], TRUNCATE
// [TABLE], ALTER TABLE ... ADD / MODIFY / DROP / RENAME [COLUMN] / RENAME TO, and RENAME
// [TABLE] ... TO. Column definitions record which attributes were written, so that only those
// reach the table's field definitions.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/sql_command.h"
#include "dbengine/storage/meta_object_defs.h"
#include "dbengine/storage/session.h"

// One column definition as written.
struct TSQLFieldDef {
  AnsiString Name;
  bool IfNotExists = false;
  bool TypeGiven = false;
  TABSAdvancedDataType DataType = 0;
  bool SizeGiven = false;
  Integer Size = 0;
  bool NullabilityGiven = false, Required = false;
  bool IncrementGiven = false;
  Int64 Increment = 1;
  bool InitialGiven = false;
  Int64 InitialValue = 0;
  bool MinimumGiven = false;
  Int64 Minimum = 0;
  bool MaximumGiven = false;
  Int64 Maximum = 9223372036854775807LL;
  bool CycleGiven = false, Cycled = false;
  bool BlobBlockSizeGiven = false;
  Integer BlobBlockSize = 0;
  bool AlgorithmGiven = false;
  Byte Algorithm = 0;
  bool ModeGiven = false;
  Byte Mode = 0;
  bool DefaultGiven = false;
  TABSVariant Default;
  bool MinValueGiven = false, MaxValueGiven = false;
  TABSVariant MinValue, MaxValue;
};

// An index column's key length that holds the whole field (a shorter one keys a prefix).
inline constexpr Integer kWholeField = 0x7FFFFFFF;

// The index clause of a statement, as parsed. In a namespace of its own: the storage engine's
// abstract index carries the same name.
namespace ddl {

struct TABSIndexField {
  AnsiString Name;
  bool Descending = false;
  bool CaseInsensitive = false;
};

struct TABSIndex {
  AnsiString Name;  // empty when none was written
  bool Unique = false;
  bool Primary = false;
  std::vector<TABSIndexField> Columns;
};

}  // namespace ddl

class TABSDDLTableManipulation : public TABSSQLCommand {
 public:
  using TABSSQLCommand::TABSSQLCommand;

 protected:
  // "( element {, element} )": column definitions and index clauses.
  void ParseElementList();
  void ParseColumnDefinition();
  void ParseIndexColumns(ddl::TABSIndex& index);
  void ParseDefault(TSQLFieldDef& field);
  // Tokens after the statement: 30246.
  void CheckEnd();
  // The session of the statement's table.
  TABSBaseSession& TableSession();
  // Copies the written attributes into a field definition.
  static void CopyToFieldDef(const TSQLFieldDef& source, TABSFieldDef& dest);
  // Refuses a column as the table component refuses it when it creates a table: a text or
  // byte column of size 0 or less 30453 "Cannot create table '%s' with field: %s %s(%d)", a
  // compressed BLOB column with a mode outside 1..9 20257.
  void CheckColumn(const TABSFieldDef& field) const;
  // The written MINVALUE/MAXVALUE of a column as its check constraint, in the column's type:
  // replaces the column's check constraint when it has one, adds one when a bound is set,
  // and drops it when both bounds are null. Nothing when neither bound was written. A check
  // added here is unnamed until the table's constraints are named.
  static void ApplyRange(const TSQLFieldDef& source, const TABSFieldDef& field, TABSConstraintDefs& constraints);
  // Index and constraint definitions for the index clauses: an unnamed index is named after
  // its columns (C_PK$id, C_Unique$a, i$a$b); the constraint of a primary or unique index
  // always is (UNIQUE INDEX ua (a) gives the constraint C_Unique$a).
  void BuildIndexDefs(TABSIndexDefs& indexes, TABSConstraintDefs& constraints) const;

  AnsiString password_, databaseName_, tableName_, alias_;
  std::vector<std::unique_ptr<TSQLFieldDef>> fields_;
  std::vector<ddl::TABSIndex> indexes_;
};

class TABSDDLCreateTable : public TABSDDLTableManipulation {
 public:
  using TABSDDLTableManipulation::TABSDDLTableManipulation;
  void Parse() override;
  // 30247 "Cannot create table. Table '%s' already exists" (unless IF NOT EXISTS); other
  // failures become 30248 "Error creating table: '%s'".
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;

 private:
  bool ifNotExists_ = false;
};

class TABSDDLDropTable : public TABSDDLTableManipulation {
 public:
  using TABSDDLTableManipulation::TABSDDLTableManipulation;
  void Parse() override;
  // A missing table is no error; failures become 30250 "Error dropping table: '%s'".
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;
};

class TABSDDLTruncateTable : public TABSDDLTableManipulation {
 public:
  using TABSDDLTableManipulation::TABSDDLTableManipulation;
  void Parse() override;
  // Failures become 30491 "Error truncating table: '%s'".
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;
};

class TABSDDLAlterTable : public TABSDDLTableManipulation {
 public:
  using TABSDDLTableManipulation::TABSDDLTableManipulation;
  void Parse() override;
  // Every failure becomes 30265 "Error altering table: '%s'".
  void Execute(bool, TABSAO*, TABSCursor*, bool&, bool) override;

 protected:
  enum Action : Byte { aaAdd, aaDrop, aaModify, aaRenameColumn, aaRenameTable };
  Action action_ = aaAdd;
  std::vector<AnsiString> dropNames_, oldNames_, newNames_;
  AnsiString newTableName_;

 private:
  // Rebuilds the table with the changed columns, keeping its rows and the indexes whose
  // columns remain.
  void Restructure();
};

class TABSDDLRenameTable : public TABSDDLAlterTable {
 public:
  using TABSDDLAlterTable::TABSDDLAlterTable;
  void Parse() override;
};
