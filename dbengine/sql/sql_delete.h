// TABSSQLDelete: DELETE FROM t [alias] [WHERE ...]: the statement is read as SELECT * with the
// same clauses, and every record of its live result is deleted.
#pragma once

#include <memory>

#include "dbengine/sql/sql_command.h"

class TABSSQLSelect;

class TABSSQLDelete : public TABSSQLCommand {
 public:
  TABSSQLDelete(TABSLexer& lexer, TABSSQLProcessor& query);
  ~TABSSQLDelete() override;
  // 30184 without FROM; tokens after the statement raise 30218 (a misspelt WHERE must not
  // delete every row).
  void Parse() override;
  // 30224 when FROM names more than one table (their joined rows are copies).
  void Execute(bool openResult, TABSAO* outerOp, TABSCursor* outerCursor, bool& readOnly,
               bool requestLive) override;

 private:
  std::unique_ptr<TABSLexer> lexer_;  // the statement as a SELECT
  std::unique_ptr<TABSSQLSelect> select_;
};
