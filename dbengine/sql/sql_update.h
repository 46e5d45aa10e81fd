// TABSSQLUpdate: UPDATE [MEMORY] t [alias] [PASSWORD p] SET c = v {, c = v} [WHERE ...], or
// SET (c, ...) = (subquery). The rows are chosen by a generated SELECT * over the same table
// and WHERE; all of them are found before the first one changes, so an update never meets
// its own changes (also when it changes the key the scan follows).
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/expression.h"
#include "dbengine/sql/sql_command.h"
#include "dbengine/storage/record_id.h"

class TABSSQLSelect;

class TABSSQLUpdate : public TABSSQLCommand {
 public:
  TABSSQLUpdate(TABSLexer& lexer, TABSSQLProcessor& query);
  ~TABSSQLUpdate() override;
  void Parse() override;
  void Execute(bool openResult, TABSAO* outerOp, TABSCursor* outerCursor, bool& readOnly,
               bool requestLive) override;

 private:
  AnsiString databaseName_, tableName_, password_, alias_;
  std::vector<AnsiString> columns_;
  std::vector<std::unique_ptr<TABSExpression>> values_;  // one per column (plain form)
  std::unique_ptr<TABSExpression> rowValue_;             // SET (columns) = (subquery)
  std::unique_ptr<TABSLexer> lexer_;                     // holds the generated SELECT
  std::unique_ptr<TABSSQLSelect> select_;
};

// Every record id of a live result, in its order.
std::vector<TABSRecordID> CollectRecordIds(TABSCursor& result);
// Makes the record id the target's current record; false when it is gone.
bool GotoRecord(TABSCursor& target, const TABSRecordID& id);
