// TABSSQLInsert: INSERT INTO [MEMORY] [db .] t [PASSWORD p] [(columns)] VALUES (row) {, (row)}
// or [(] SELECT ... [)]. Each row is posted as a new record; the statement counts them.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/expression.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/sql_command.h"

class TABSSQLSelect;

class TABSSQLInsert : public TABSSQLCommand {
 public:
  TABSSQLInsert(TABSLexer& lexer, TABSSQLProcessor& query);
  ~TABSSQLInsert() override;
  // Every VALUES row must have as many values as the column list has names (20259); tokens
  // after the statement raise 30215.
  void Parse() override;
  void Execute(bool openResult, TABSAO* outerOp, TABSCursor* outerCursor, bool& readOnly,
               bool requestLive) override;

 private:
  void ParseValues();
  // Refuses a row of values that does not fit the target: other than one per name of the
  // column list (20251), or, without a list, more than the table has fields (20252).
  void CheckValueCount(const TABSCursor& target, std::size_t values) const;

  AnsiString tableName_, databaseName_, password_;
  std::vector<AnsiString> columns_;
  std::vector<std::vector<std::unique_ptr<TABSExpression>>> rows_;
  std::unique_ptr<TABSSQLSelect> select_;
};

// Stores value into field fieldNo (physical) of the cursor's current record, a BLOB field's
// through the table's BLOB store: 30359 "Value is Null" without a value object.
void AssignValueToField(const TABSVariant* value, TABSLocalCursor& cursor, Integer fieldNo);
// The physical number of the field named name: 30259 "Field '%s' not found".
Integer FieldNumberByName(const TABSCursor& cursor, const AnsiString& name);
