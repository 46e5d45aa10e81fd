// TABSAO: a relational operator of a query's operator tree as expressions see it: result
// columns found by name, the current row's values, its inputs, and the conditions pushed
// down to it. The query operators implement it.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/foundation/typed_value.h"
#include "platform/classes/object.h"

class TABSExpression;

// One result column.
struct TABSAOColumn {
  AnsiString TableName;     // the table or alias the column comes from
  AnsiString FieldName;
  AnsiString ResolvedName;  // the operator's own name for the column
  TABSAdvancedDataType AdvancedType = 0;
  TABSBaseDataType BaseType = 0;
  Integer Size = 0;
  Integer Extra = 0;        // further attribute recorded beside type and size
};

class TABSAO : public TObject {
 public:
  // Positions of the result columns named fieldName (and of tableName when it is not
  // empty); lookup widens the search as the column search of the operators defines it.
  virtual std::vector<Integer> FindColumns(const AnsiString& tableName, const AnsiString& fieldName, bool lookup) = 0;
  // REQUIRES 0 <= i < the column count.
  virtual const TABSAOColumn& GetColumn(Integer i) = 0;
  // Column i of the current row.
  virtual void GetColumnValue(Integer i, TABSVariant& value) = 0;
  // The inputs (nullptr when absent).
  virtual TABSAO* GetLeft() { return nullptr; }
  virtual TABSAO* GetRight() { return nullptr; }
  // A left, right or full outer join: nothing is pushed below it.
  virtual bool IsOuterJoin() const { return false; }
  // A grouping operator: the only one that evaluates aggregates.
  virtual bool IsGrouping() const { return false; }
  // Takes over a condition pushed down to it and ANDs it with its own.
  virtual void AddCondition(std::unique_ptr<TABSExpression> condition) = 0;
};
