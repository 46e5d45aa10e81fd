// TABSAOGroupBy: GROUP BY with aggregates and HAVING over one input, which it reads in the
// order of the grouping columns. The aggregates are accumulated by the aggregate nodes of the
// computed columns and of the HAVING condition; a group's row is written when the next
// input row starts another group, with the group's last row as its current row. Without
// GROUP BY columns every input row is one group and exactly one row results.
#pragma once

#include <vector>

#include "dbengine/sql/relational_operator.h"

class TABSExprNodeAggregated;

class TABSAOGroupBy : public TABSAO {
 public:
  // The grouping columns are input columns, or select-list aliases of fields and of
  // expressions without aggregates: 20245 "Invalid field for 'GROUP BY.' ..." otherwise.
  TABSAOGroupBy(std::unique_ptr<TABSAO> input, const TABSFields& groupBy, const TABSFields& selectItems);

  bool IsGroupBy() const override { return true; }
  // Select-list fields must be grouping columns (10342), expressions may use only grouping
  // fields outside their aggregates (20269). With distinct, equal rows of groups are
  // written once.
  void SetProjection(TABSFields& items, bool distinct) override;
  // Only whether there is a group is asked (EXISTS): "*" shows no column and is not checked.
  bool RowsOnly = false;
  // COUNT(*) alone, without GROUP BY, and a HAVING of COUNT(*) alone, over an input that counts its rows without
  // producing them (a cross join of tables): the input is opened for its count alone.
  void Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) override;

 protected:
  void ProduceRows(const TABSRowEmitter& emit) override;

 private:
  // Column i is computed before grouping from grouping fields alone (SELECT -A AS C ...
  // GROUP BY A): one value in each group, as a grouping column has.
  bool ComputedFromGroup(Integer i);
  void ResetAggregates();
  void Accumulate();
  // No HAVING, or one that reads nothing of the group but COUNT(*).
  bool HavingReadsOnlyCounts() const;
  // The grouping columns' values of the input's current row, one per grouping column.
  void ReadGroup(TABSVariant* values);
  // Integer keys of a table, or text keys of a table in memory: the rows are read once in
  // the table's order and kept, then each group is accumulated in key order.
  void ProduceGroupsInOnePass(const TABSRowEmitter& emit);

  std::vector<Integer> groupColumns_;  // own column indices
  AnsiString groupFieldNames_;         // their names as written, ';'-separated
  bool groupInOnePass_ = false;        // ProduceGroupsInOnePass groups the input
  bool inputCounted_ = false;          // the input was opened for its count alone
  std::vector<bool> textKeys_;         // there: per grouping column, whether it is text

  // Integer keys over a join of tables: the join's rows are accumulated into their group's
  // aggregates as it produces them, never written. False where an aggregate's or HAVING's
  // tree holds a subquery (it would run over rows of other groups).
  bool CanStreamGroups();
  void AccumulateStreamedGroups(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor);
  void ProduceStreamedGroups(const TABSRowEmitter& emit);
  void ClearStreamedGroups();
  // The groups: each group's key, and a copy of its last row's records, one per table of the
  // join (streamedRecords_ holds recordBytes_ per group); the aggregates hold their states.
  bool streamed_ = false;
  std::vector<TABSExprNodeAggregated*> aggregates_;  // of the aggregate columns and HAVING
  std::vector<TABSLocalCursor*> streamCursors_;  // the join's tables' cursors
  std::vector<std::size_t> streamOffsets_;       // where each one's record starts in a group's copy
  std::size_t recordBytes_ = 0;
  std::vector<std::string> streamedKeys_;
  std::vector<Byte> streamedRecords_;
};
