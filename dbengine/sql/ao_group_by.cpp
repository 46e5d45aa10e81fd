#include "dbengine/sql/ao_group_by.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/ao_table_expr.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/rtl/strings.h"

TABSAOGroupBy::TABSAOGroupBy(std::unique_ptr<TABSAO> input, const TABSFields& groupBy, const TABSFields& selectItems)
    : TABSAO(std::move(input), nullptr) {
  // A table of a database file is grouped from a sorted copy of its rows: walking the
  // table itself in the grouping order reads its records in random order, a page read for
  // nearly every row once the table outgrows the page cache (in-memory tables are walked
  // directly). The copy is written in the table's own order, so rows of equal keys keep
  // the order the table's sort would give them.
  if (!groupBy.empty() && LeftInput->IsTableOperand() && static_cast<TABSAOTable&>(*LeftInput).OnDatabaseFile())
    LeftInput = std::make_unique<TABSAOTableExpr>(std::move(LeftInput));
  for (Integer i : LeftInput->OutputColumns()) AddInputColumn(LeftInput.get(), i);
  AnsiString inputNames;
  for (std::size_t i = 0; i < groupBy.size(); ++i) {
    const TABSSelectListItem& g = groupBy[i];
    std::vector<Integer> found = FindColumns(g.TableName, g.FieldName, true);
    if (found.empty()) {
      for (const TABSSelectListItem& s : selectItems) {
        if (!SameText(s.Alias, g.FieldName)) continue;
        if (s.IsExpression && s.Expression && s.Expression->HasAggregate()) break;
        found = FindColumns(s.IsExpression ? AnsiString() : s.TableName, s.IsExpression ? s.Alias : s.FieldName, true);
        break;
      }
    }
    if (found.empty())
      throw EABSException(20245,
                          "Invalid field for 'GROUP BY.' Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d",
                          {g.TableName, g.FieldName, static_cast<Integer>(i), 0});
    groupColumns_.push_back(found[0]);
    groupFieldNames_ += (i ? ";" : "") + g.FieldName;
    const TABSFieldLink& c = Column(found[0]);
    inputNames += (i ? ";" : "") + LeftInput->Column(c.SourceIndex).ResolvedName;
  }
  if (!groupColumns_.empty()) LeftInput->SetOrderBy(inputNames, "", "");
}

void TABSAOGroupBy::SetProjection(TABSFields& items, bool) {
  for (const TABSSelectListItem& item : items) {
    if (item.AllFields) continue;
    if (item.IsExpression) {
      if (!item.Expression->HasAggregate() && !item.Expression->UsesOnlyFields(groupFieldNames_))
        throw EABSException(20269,
                            "Expression (Name=\"%s\", DisplayName=\"%s\") cannot be used with GROUP BY. Possibly "
                            "expression is not aggregate, but it uses fields not included into group fields",
                            {item.Alias, item.Alias});
      continue;
    }
    const std::vector<Integer> found = FindColumns(item.TableName, item.FieldName, true);
    if (found.empty())
      throw EABSException(10341, "Cannot find field %s in table %s", {item.FieldName, item.TableName});
    for (Integer f : found)
      if (std::find(groupColumns_.begin(), groupColumns_.end(), f) == groupColumns_.end())
        throw EABSException(10342,
                            "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = "
                            "%d, Found field name = '%s'",
                            {item.TableName, item.FieldName, f, Column(f).ResolvedName});
  }
  TABSAO::SetProjection(items, false);
}

void TABSAOGroupBy::ResetAggregates() {
  if (Condition) Condition->ResetAggregates();
  for (TABSFieldLink& c : Columns)
    if (c.Aggregate) c.Expression->ResetAggregates();
}

void TABSAOGroupBy::Accumulate() {
  if (Condition) Condition->Accumulate();
  for (TABSFieldLink& c : Columns)
    if (c.Aggregate) c.Expression->Accumulate();
}

void TABSAOGroupBy::ReadGroup(std::deque<TABSVariant>& values) {
  values.resize(groupColumns_.size());
  for (std::size_t i = 0; i < groupColumns_.size(); ++i) GetColumnValue(groupColumns_[i], values[i]);
}

void TABSAOGroupBy::ProduceRows(const std::function<bool()>& emit) {
  TABSAO& input = *LeftInput;
  TABSLocalCursor& cursor = *input.RowCursor();
  // A group's row is written with the group's last input row as the current one.
  std::vector<Byte> last;
  Byte* const own = cursor.CurrentRecord;
  auto emitGroup = [&] {
    if (!last.empty()) cursor.CurrentRecord = last.data();
    bool go;
    try {
      go = emit();
    } catch (...) {
      cursor.CurrentRecord = own;
      throw;
    }
    cursor.CurrentRecord = own;
    return go;
  };
  auto keep = [&] { last.assign(cursor.CurrentRecord, cursor.CurrentRecord + cursor.RecordBufferSize); };
  ResetAggregates();
  if (groupColumns_.empty()) {
    // COUNT(*) alone needs no row read: the input knows its count.
    bool countsOnly = !(Condition && Condition->HasAggregate()), any = false;
    for (TABSFieldLink& c : Columns)
      if (c.Aggregate) {
        any = true;
        countsOnly = countsOnly && c.Expression->IsCountAll();
      }
    const bool exact = !input.IsTableOperand() || static_cast<TABSAOTable&>(input).CountsItsRows();
    if (any && countsOnly && exact) {
      const Integer n = static_cast<Integer>(input.RecordCount());
      for (TABSFieldLink& c : Columns)
        if (c.Aggregate) c.Expression->SetAggregateCount(n);
      emitGroup();
      return;
    }
  }
  input.First();
  if (groupColumns_.empty()) {
    for (; !input.Eof(); input.Next()) {
      Accumulate();
      keep();
    }
    emitGroup();
    return;
  }
  if (input.Eof()) return;
  std::deque<TABSVariant> group, next;
  ReadGroup(group);
  Accumulate();
  keep();
  for (input.Next();; input.Next()) {
    if (input.Eof()) {
      emitGroup();
      return;
    }
    ReadGroup(next);
    bool same = true;
    for (std::size_t i = 0; same && i < group.size(); ++i) same = group[i].Compare(next[i]) == crEqual;
    if (!same) {
      if (!emitGroup()) return;
      ResetAggregates();
      std::swap(group, next);
    }
    Accumulate();
    keep();
  }
}
