// The statement a subquery node runs: a query expression parsed at the subquery's SELECT,
// built with the enclosing query's row as its context.
#pragma once

#include <memory>

#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/relational_operator.h"

class TABSSQLUnion;

class TABSSQLSubqueryStatement : public TABSSubqueryStatement {
 public:
  explicit TABSSQLSubqueryStatement(std::unique_ptr<TABSSQLUnion> statement);
  ~TABSSQLSubqueryStatement() override;

  void Execute(TABSCursor* outerCursor, TABSAO* enclosing) override;
  Integer GetFieldCount() override;
  Int64 GetRecordCount() override;
  void GetFirstRowValue(Integer field, TABSVariant& value) override;
  bool LocateFirstColumn(const TABSVariant& probe) override;
  bool FindFirstColumn(Byte opCode, const TABSVariant& probe) override;
  bool ConditionsTakenOver(TABSAO* outer) override;
  TABSAdvancedDataType GetFirstColumnType() override;
  Integer GetFirstColumnSize() override;
  bool ReadFirstColumn(std::size_t limit, std::deque<TABSVariant>& values) override;
  void AskRowsOnly() override;

 private:
  // The first output column of the built tree.
  const TABSFieldLink& FirstColumn();
  // The current row's first column as a value (a memo as its text).
  void ReadFirstColumnValue(TABSVariant& value);

  std::unique_ptr<TABSSQLUnion> statement_;
  TABSCursor* result_ = nullptr;  // after Execute; owned by the statement
};

// Installs the subquery factory of the expression parser (idempotent).
void InstallSubqueryStatements();
