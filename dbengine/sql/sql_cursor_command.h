// TABSSQLCursorCommand: a statement that returns rows (a SELECT or a query expression). It
// parses and applies ORDER BY, builds the operator tree on every execution, runs it, decides
// whether the result is live, writes an INTO table and hands out the result cursor.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/sql_command.h"

struct TABSSortSpecification {
  AnsiString TableName;  // empty when not qualified
  AnsiString FieldName;  // a column name, or a column number written as an integer
  bool Descending = false;
};

class TABSSQLCursorCommand : public TABSSQLCommand {
 public:
  using TABSSQLCommand::TABSSQLCommand;

  // Builds and runs the tree; the result is live only when asked for, the plan is one bare
  // table and there is no INTO table. An INTO table receives the rows.
  void Execute(bool openResult, TABSAO* outerOp, TABSCursor* outerCursor, bool& readOnly,
               bool requestLive) override;
  TABSCursor* GetResultCursor() override;
  // The operator tree of the last build or execution.
  TABSAO* Tree() const { return tree_.get(); }

  // Every WHERE and HAVING condition was taken over by the plan (it does not depend on an
  // enclosing query's row in a way the plan cannot see).
  virtual bool IsSelfContained() = 0;
  // The root operator: keepLive keeps a plain one-table plan as the live table;
  // allowUnapplied lets conditions keep references to an enclosing query.
  virtual std::unique_ptr<TABSAO> BuildOperatorTree(bool keepLive, bool allowUnapplied, TABSAO* outerOp,
                                                    TABSCursor* outerCursor) = 0;
  // Builds the tree and keeps it (a subquery's test of its conditions).
  void Build(bool allowUnapplied, TABSAO* outerOp, TABSCursor* outerCursor);

  // ORDER BY at the current token; false when it is not ORDER.
  bool ParseOrderBy();
  // Resolves the ORDER BY list against op's columns (a number is a projected position):
  // 30195 "Column '%s' from ORDER BY clause not found".
  void ApplyOrderBy(TABSAO& op);

  // INTO MEMORY was written.
  bool IntoMemory() const { return MemoryFlag; }

  AnsiString IntoDatabaseName, IntoTableName;  // empty without INTO
  bool IntoImmediate = false;
  // Only whether the result has a row is asked (an EXISTS subquery): its columns are never
  // shown, so "*" beside GROUP BY names nothing that must be grouped.
  bool RowsOnly = false;
  std::vector<TABSSortSpecification> OrderBy;

 protected:
  std::unique_ptr<TABSAO> tree_;  // of the last execution; owns the result
};
