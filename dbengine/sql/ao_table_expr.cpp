#include "dbengine/sql/ao_table_expr.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "platform/rtl/strings.h"

TABSAOTableExpr::TABSAOTableExpr(std::unique_ptr<TABSAO> input, bool everyColumn)
    : TABSAO(std::move(input), nullptr) {
  if (everyColumn) {
    Columns.reserve(static_cast<std::size_t>(LeftInput->ColumnCount()));
    for (Integer i = 0; i < LeftInput->ColumnCount(); ++i) AddInputColumn(i, true);
  } else {
    Columns.reserve(static_cast<std::size_t>(LeftInput->OutputColumnCount()));
    LeftInput->ForEachOutputColumn([this](Integer i) { AddInputColumn(i, true); });
  }
  MakeUniqueColumnNames();
}

TABSAODerivedTable::TABSAODerivedTable(std::unique_ptr<TABSAO> input, const AnsiString& alias)
    : TABSAOTableExpr(std::move(input)) {
  SetQualifier(alias);
  // A name its select list shows for several columns means the first of them outside; the
  // others keep only their unique names (SELECT A AS X, B AS X: X is A, X_1 is B).
  std::unordered_set<std::string> names;
  for (TABSFieldLink& c : Columns)
    if (!names.insert(AnsiUpperCase(c.FieldName)).second) c.Shadowed = true;
}

void TABSAOTableExpr::ProduceRows(const TABSRowEmitter& emit) {
  for (LeftInput->First(); !LeftInput->Eof(); LeftInput->Next())
    if (!emit()) return;
}

void TABSAOTableExpr::Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
  // Only into a temporary result: a target table is written unsorted anyway.
  if (HasOrder() && TargetTableName.empty() && LeftInput && LeftInput->IsTableOperand()) {
    std::vector<Integer> columns;
    for (const AnsiString& name : OrderFields) {
      const auto c = std::find_if(Columns.begin(), Columns.end(),
                                  [&name](const TABSFieldLink& l) { return AnsiUpperCase(l.Name) == name; });
      if (c == Columns.end() || c->Computed || c->SourceOperator != LeftInput.get()) {
        columns.clear();
        break;
      }
      columns.push_back(c->SourceIndex);
    }
    if (!columns.empty()) LeftInput->OfferOrder(columns, OrderDirections, OrderCases);
  }
  TABSAO::Open(context, outerOp, outerCursor);
}
