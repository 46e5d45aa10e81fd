// TABSAOTableExpr: passes the rows of one input through unchanged, so that they are written
// into a result table of their own (to compute columns, sort, remove duplicates or limit).
// TABSAOSQLTopRowCount is the same pass with a row limit (TOP).
#pragma once

#include "dbengine/sql/relational_operator.h"

class TABSAOTableExpr : public TABSAO {
 public:
  // One column per output column of the input; with everyColumn one per column of the input,
  // at the input's own index, those its projection leaves out too.
  explicit TABSAOTableExpr(std::unique_ptr<TABSAO> input, bool everyColumn = false);
  // Offers its order to a table input whose columns it sorts by: where an index gives it,
  // the rows are written as read and nothing is sorted.
  void Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) override;

 protected:
  void ProduceRows(const TABSRowEmitter& emit) override;
};

// A derived table of a FROM list: a scope of its own. The query around it sees only the
// columns its select list shows, under its alias (with no alias, under no qualifier); the
// names, aliases and qualifiers of its own query stay with the operators below, where the
// derived table's own conditions and subqueries keep reading them.
class TABSAODerivedTable : public TABSAOTableExpr {
 public:
  TABSAODerivedTable(std::unique_ptr<TABSAO> input, const AnsiString& alias);
  bool IsDerivedTable() const override { return true; }
};

class TABSAOSQLTopRowCount : public TABSAOTableExpr {
 public:
  using TABSAOTableExpr::TABSAOTableExpr;
  bool IsRowLimit() const override { return true; }
};
