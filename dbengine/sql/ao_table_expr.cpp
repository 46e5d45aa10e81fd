#include "dbengine/sql/ao_table_expr.h"

TABSAOTableExpr::TABSAOTableExpr(std::unique_ptr<TABSAO> input, bool everyColumn)
    : TABSAO(std::move(input), nullptr) {
  if (everyColumn) {
    for (Integer i = 0; i < LeftInput->ColumnCount(); ++i) AddInputColumn(LeftInput.get(), i);
  } else {
    for (Integer i : LeftInput->OutputColumns()) AddInputColumn(LeftInput.get(), i);
  }
  MakeUniqueColumnNames();
}

void TABSAOTableExpr::ProduceRows(const std::function<bool()>& emit) {
  for (LeftInput->First(); !LeftInput->Eof(); LeftInput->Next())
    if (!emit()) return;
}
