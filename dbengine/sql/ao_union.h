// TABSAOUnion: two query expressions combined row by row: UNION [ALL], INTERSECT and EXCEPT,
// with columns paired by position, by equal names (CORRESPONDING) or by a name list
// (CORRESPONDING BY). Rows compare in the paired columns' result types, nulls equal to nulls.
// INTERSECT keeps each left row that occurs in the right input, EXCEPT each that does not;
// without ALL the result keeps one row of each.
#pragma once

#include "dbengine/sql/relational_operator.h"

enum TABSUnionKind : Byte { ukUnion = 0, ukIntersect = 1, ukExcept = 2 };

class TABSAOUnion : public TABSAO {
 public:
  // 10336 "Invalid union type = %d"; 10337 "Empty field list, item count = %d" for an empty
  // BY list; 10338 "Error - different list lengths. L1 = %d, L2 = %d" when columns paired by
  // position have no partner; 10339 when no column pairs.
  TABSAOUnion(std::unique_ptr<TABSAO> left, std::unique_ptr<TABSAO> right, Byte kind, bool distinct,
              bool corresponding, const std::vector<AnsiString>* byList);

  bool IsSetOperation() const override { return true; }
  // The paired column of the input that supplies the current row.
  void GetColumnValue(Integer i, TABSVariant& value) override;
  bool ColumnSource(Integer i, TABSCursor*& cursor, Integer& field) override;

 protected:
  void ProduceRows(const TABSRowEmitter& emit) override;

 private:
  Byte kind_;
  std::vector<std::pair<Integer, Integer>> pairs_;  // (left, right) input column per column
  bool fromLeft_ = true;                            // the left input supplies the current row
  bool keying_ = false;                             // writing a row of INTERSECT or EXCEPT into its key record
};
