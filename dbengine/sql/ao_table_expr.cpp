#include "dbengine/sql/ao_table_expr.h"

TABSAOTableExpr::TABSAOTableExpr(std::unique_ptr<TABSAO> input) : TABSAO(std::move(input), nullptr) {
  for (Integer i : LeftInput->OutputColumns()) AddInputColumn(LeftInput.get(), i);
  MakeUniqueColumnNames();
}

void TABSAOTableExpr::ProduceRows(const std::function<bool()>& emit) {
  for (LeftInput->First(); !LeftInput->Eof(); LeftInput->Next())
    if (!emit()) return;
}
