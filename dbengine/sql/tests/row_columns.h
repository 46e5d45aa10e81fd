// Operator columns that read the fields of a one-row cursor, qualified T: the shape the
// operator tests build their inputs from.
#pragma once

#include <vector>

#include "dbengine/sql/local_session.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/sql/tests/row_cursor.h"

inline void AddRowColumns(std::vector<TABSFieldLink>& columns, TRowCursor& row) {
  for (Integer i = 0; i < row.TableFieldDefs.Count(); ++i) {
    const TABSFieldDef* f = row.TableFieldDefs.GetFieldDef(i);
    TABSFieldLink& c = columns.emplace_back();
    c.TableName = "T";
    c.FieldName = c.Name = f->Name;
    c.DataType = f->AdvancedType;
    c.BaseType = f->BaseType;
    c.Size = f->Size;
    c.SourceDataSet = &row;
    c.SourceIndex = i;
  }
}

// A context whose operators write their result tables into the TEMP database.
struct TTempResults {
  TTempResults() {
    temp.DatabaseName = "TEMP";
    temp.SetConnected(true);
    context.ResultSession = &temp;
  }
  TABSLocalSession temp;
  TABSAOContext context;
};
