#include "dbengine/sql/ao_group_by.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/ao_table_expr.h"
#include "dbengine/sql/expr_aggregate_node.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/expr_function_nodes.h"
#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/storage/table_data.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/strings.h"

namespace {

// Keys whose equality and order are those of their numbers (texts and floats compare in
// other ways in an index than as bytes).
bool IsIntegerGroupKey(TABSBaseDataType type) {
  return IsNumericDataType(type) && type != btFloat && type != btSingle && type != btExtended && type != btCurrency;
}

// 8-bit text keys: their index order and equality are those of their collation sort keys
// (case-sensitive), which a group key can hold.
bool IsTextGroupKey(TABSBaseDataType type) { return type == btChar || type == btString; }

// The rows one pass keeps in memory at most; a larger table groups from a sorted copy.
constexpr Int64 kMostGroupedBytes = Int64{256} << 20;

// Rows ahead of the one being accumulated whose records are asked into the cache.
constexpr std::size_t kPrefetchDistance = 8;

// A group key's bytes: per column a null flag, then the number with its sign bit flipped,
// most significant byte first, so that comparing the bytes orders nulls first, then the
// numbers ascending.
void AppendKeyColumn(std::string& key, const TABSVariant& value) {
  if (value.IsNull()) {
    key.append(9, '\0');
    return;
  }
  key += '\1';
  const std::uint64_t bits = static_cast<std::uint64_t>(value.GetAsLargeInt()) ^ (std::uint64_t{1} << 63);
  for (int shift = 56; shift >= 0; shift -= 8) key += static_cast<char>((bits >> shift) & 0xFF);
}

// The same for a text column: the null flag, then the text's case-sensitive sort key and a
// zero byte. A sort key's units are coded without a leading zero byte, so the zero ends it
// before any longer text's next unit: the bytes of keys of several columns compare as the
// columns do one after another, and are equal exactly when every column's texts compare equal.
void AppendTextKeyColumn(std::string& key, const TABSVariant& value) {
  if (value.IsNull() || value.GetDataBuffer() == nullptr) {
    key += '\0';
    return;
  }
  key += '\1';
  if (!IsTextGroupKey(value.GetDataType())) {
    AppendAnsiSortKey(value.GetAsString(), false, key);
  } else {
    const char* text = static_cast<const char*>(value.GetDataBuffer());
    const std::size_t size = static_cast<std::size_t>(std::max<Integer>(value.GetDataSize(), 0));
    const void* end = std::memchr(text, 0, size);
    const std::size_t length = end == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(end) - text);
    AppendAnsiSortKey(std::string_view(text, length), false, key);
  }
  key += '\0';
}

// Whether an expression reads nothing of its group but COUNT(*): no field, no other aggregate,
// no subquery (which might read the group's row). The count alone then decides it.
bool ReadsOnlyRowCounts(TABSExprNode* node) {
  if (node == nullptr) return true;
  const std::type_info& type = typeid(*node);
  if (type == typeid(TABSExprNodeAggregated)) return node->IsCountAll();
  if (type != typeid(TABSExprNodeConst) && type != typeid(TABSExprNodeComparison) &&
      type != typeid(TABSExprNodeBoolean) && type != typeid(TABSExprNodeArithmetic) &&
      type != typeid(TABSExprNodeCast) && type != typeid(TABSExprNodeCase))
    return false;
  for (TABSExprNode* operand : node->Operands)
    if (!ReadsOnlyRowCounts(operand)) return false;
  return true;
}

// Gives every COUNT(*) of the tree the count n.
void SetRowCounts(TABSExprNode* node, Int64 n) {
  if (node == nullptr) return;
  if (node->IsCountAll()) node->SetAggregateCount(n);
  for (TABSExprNode* operand : node->Operands) SetRowCounts(operand, n);
}

}  // namespace

bool TABSAOGroupBy::HavingReadsOnlyCounts() const {
  return Condition == nullptr || Condition->IsEmpty() || ReadsOnlyRowCounts(Condition->Root);
}

TABSAOGroupBy::TABSAOGroupBy(std::unique_ptr<TABSAO> input, const TABSFields& groupBy, const TABSFields& selectItems)
    : TABSAO(std::move(input), nullptr) {
  // One column per input column, the ones the input's projection leaves out too: an input
  // that computed select items before grouping still offers the columns of its own input,
  // which GROUP BY and the aggregates name. Each keeps the input's resolved name, unique
  // there, so that a select item turned into a reference to a computed column finds it
  // beside a column of the same name, and a column shown under an alias is still found by
  // its field's name.
  // A column the input computed under an alias stays an alias here: a name finds it only
  // where no column of the input's own input has the name, so GROUP BY A, HAVING A and
  // the aggregates mean the column A beside SELECT -A AS A.
  Columns.reserve(static_cast<std::size_t>(LeftInput->ColumnCount()));
  for (Integer i = 0; i < LeftInput->ColumnCount(); ++i) {
    AddInputColumn(i, false);
    Columns.back().Name = LeftInput->Column(i).Name;
    Columns.back().Own = LeftInput->Column(i).Own;
  }
  AnsiString inputNames;
  for (std::size_t i = 0; i < groupBy.size(); ++i) {
    const TABSSelectListItem& g = groupBy[i];
    // A grouping column takes part in the output: found, it is made visible.
    TABSColumnList found;
    FindColumns(g.FieldName, g.TableName, true, &found, false, false);
    if (found.empty()) {
      for (const TABSSelectListItem& s : selectItems) {
        if (!SameColumnName(s.Alias, g.FieldName)) continue;
        if (s.IsExpression && s.Expression && s.Expression->HasAggregate()) break;
        FindColumns(s.IsExpression ? s.Alias : s.FieldName, s.IsExpression ? AnsiString() : s.TableName, true, &found,
                    false, false);
        break;
      }
    }
    if (found.empty())
      throw EABSException(20245,
                          "Invalid field for 'GROUP BY.' Table name = '%s', FieldName = '%s', i = %d, FieldExists = %d",
                          {g.TableName, g.FieldName, static_cast<Integer>(i), 0});
    // A column computed under the name before grouping groups too (SELECT A * 2 AS B ...
    // GROUP BY B groups by B and by A * 2), though the name means the column B elsewhere.
    if (g.TableName.empty())
      for (Integer c = 0; c < ColumnCount(); ++c)
        if (Column(c).Own && !Column(c).Shadowed && SameColumnName(Column(c).FieldName, g.FieldName) &&
            std::find(found.begin(), found.end(), c) == found.end())
          found.push_back(c);
    for (Integer f : found)
      if (std::find(groupColumns_.begin(), groupColumns_.end(), f) == groupColumns_.end()) groupColumns_.push_back(f);
    // The grouped columns' own names join the name GROUP BY wrote among the names that
    // items may read: grouping by an alias of A lets A + 1 be shown.
    groupFieldNames_ += (i ? ";" : "") + g.FieldName;
    for (Integer f : found)
      if (!SameColumnName(Column(f).FieldName, g.FieldName)) groupFieldNames_ += ";" + Column(f).FieldName;
  }
  if (groupColumns_.empty()) return;
  // A table is not walked in the grouping order: that sorts it first (an index built for
  // the walk), and reads the records of a database file in random order, a page read for
  // nearly every row once the table outgrows the page cache. Integer keys group in one pass
  // over the table in its own order; other keys of a database file group from a sorted copy
  // of the rows written in that order (in-memory tables are walked in order directly).
  // Either way rows of equal keys come in the order the table's sort gives them.
  // Text keys of a table kept in memory group in one pass too, by their sort keys: the index
  // the sort would build orders and equates them by the same collation, and building it
  // costs more than the keys.
  if (LeftInput->IsTableOperand()) {
    TABSAO* table = LeftInput.get();
    bool integers = true, texts = true;
    for (Integer g : groupColumns_) {
      const TABSBaseDataType type = Column(g).BaseType;
      integers = integers && IsIntegerGroupKey(type);
      texts = texts && (IsIntegerGroupKey(type) || IsTextGroupKey(type));
    }
    TABSTableCursor& cursor = *table->RowCursor();
    if ((integers || (texts && !static_cast<TABSAOTable&>(*table).OnDatabaseFile())) &&
        cursor.GetRecordCount() * cursor.RecordBufferSize <= kMostGroupedBytes) {
      groupInOnePass_ = true;
      textKeys_.reserve(groupColumns_.size());
      for (Integer g : groupColumns_) textKeys_.push_back(IsTextGroupKey(Column(g).BaseType));
      return;
    }
  }
  if (LeftInput->IsTableOperand() && static_cast<TABSAOTable&>(*LeftInput).OnDatabaseFile()) {
    TABSAO* table = LeftInput.get();
    // The copy keeps every column at the table's index, which the columns here read by: a
    // derived table's projection lists other columns, or the same in another order.
    LeftInput = std::make_unique<TABSAOTableExpr>(std::move(LeftInput), true);
    for (TABSFieldLink& c : Columns)
      if (c.SourceOperator == table) c.SourceOperator = LeftInput.get();
  }
  for (std::size_t i = 0; i < groupColumns_.size(); ++i) {
    const TABSFieldLink& c = Column(groupColumns_[i]);
    inputNames += (i ? ";" : "") + LeftInput->Column(c.SourceIndex).Name;
  }
  LeftInput->SetOrderBy(inputNames, "", "");
}

void TABSAOGroupBy::SetProjection(TABSFields& items, bool distinct) {
  // One group of the whole input (HAVING without GROUP BY) has no row whose columns "*"
  // could show.
  if (groupColumns_.empty() && ColumnCount() > 0) {
    const TABSSelectListItem* all = nullptr;
    for (const TABSSelectListItem& item : items)
      if (item.AllFields && all == nullptr) all = &item;
    if (items.empty() || all != nullptr)
      throw EABSException(10342,
                          "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = "
                          "%d, Found field name = '%s'",
                          {all ? all->TableName : AnsiString(), AnsiString("*"), 0, Column(0).Name});
  }
  // Every computed item is judged before any field item, so that a statement with both kinds
  // of fault is refused for its expression whatever the order of the select list.
  for (const TABSSelectListItem& item : items) {
    if (item.AllFields || !item.IsExpression) continue;
    if (!item.Expression->HasAggregate() && !item.Expression->UsesOnlyFields(groupFieldNames_)) {
      // Named as its column would be: an item without an alias is a column of a name of its own.
      const AnsiString name = item.Alias.empty() ? GetUniqueName("Expr") : item.Alias;
      throw EABSException(20269,
                          "Expression (Name=\"%s\", DisplayName=\"%s\") cannot be used with GROUP BY. Possibly "
                          "expression is not aggregate, but it uses fields not included into group fields",
                          {name, name});
    }
  }
  // "*" (also an empty list, which stands for it) shows every column it names, so each of
  // them must be a grouping column as a named field must: a group has no one value of the
  // others to show.
  auto checkGrouped = [&](const AnsiString& tableName, const AnsiString& fieldName) {
    if (RowsOnly && fieldName == "*") return;
    const TABSColumnList found = FindColumns(tableName, fieldName, true);
    if (found.empty()) {
      if (fieldName == "*") return;
      throw EABSException(10341, "Cannot find field %s in table %s", {fieldName, tableName});
    }
    for (Integer f : found)
      if (std::find(groupColumns_.begin(), groupColumns_.end(), f) == groupColumns_.end() && !ComputedFromGroup(f))
        throw EABSException(10342,
                            "Field is not included in GROUP BY list. Table name = '%s', Field name = '%s', FieldNo = "
                            "%d, Found field name = '%s'",
                            {tableName, fieldName, f, Column(f).Name});
  };
  if (items.empty()) checkGrouped(AnsiString(), AnsiString("*"));
  for (const TABSSelectListItem& item : items)
    if (!item.IsExpression) checkGrouped(item.TableName, item.AllFields ? AnsiString("*") : item.FieldName);
  // DISTINCT runs over the groups' rows as they are written, after HAVING: items computed
  // from the groups may give several groups one row (SELECT DISTINCT A - A ... GROUP BY A).
  TABSAO::SetProjection(items, distinct);
}

bool TABSAOGroupBy::ComputedFromGroup(Integer i) {
  const TABSFieldLink& c = Column(i);
  if (c.SourceOperator != LeftInput.get() || c.SourceIndex < 0 || c.SourceIndex >= LeftInput->ColumnCount())
    return false;
  const TABSFieldLink& source = LeftInput->Column(c.SourceIndex);
  return source.Computed && !source.Aggregate && source.Expression && source.Expression->UsesOnlyFields(groupFieldNames_);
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

void TABSAOGroupBy::ReadGroup(TABSVariant* values) {
  // A text computed from a memo is grouped by its text, not by the reference its record holds.
  for (std::size_t i = 0; i < groupColumns_.size(); ++i) GetColumnContent(groupColumns_[i], values[i]);
}

namespace {

// Inner and cross joins of tables only: every column reads a table's current record, so a
// copy of the records holds a row.
bool JoinsTablesOnly(TABSAO* op) {
  if (op->IsTableOperand()) return true;
  auto* join = dynamic_cast<TABSAOJoin*>(op);
  return join != nullptr && (join->Kind() == jkInner || join->Kind() == jkCross) && join->GetLeft() != nullptr &&
         join->GetRight() != nullptr && JoinsTablesOnly(join->GetLeft()) && JoinsTablesOnly(join->GetRight());
}

}  // namespace

bool TABSAOGroupBy::CanStreamGroups() {
  if (groupColumns_.empty() || groupInOnePass_ || LeftInput->IsTableOperand() || !LeftInput->CanStreamRows() ||
      !JoinsTablesOnly(LeftInput.get()))
    return false;
  // Equal integer keys are equal values, ordered as their numbers.
  for (Integer g : groupColumns_)
    if (!IsIntegerGroupKey(Column(g).BaseType)) return false;
  // The groups are kept in memory as they come: their number is bounded by the rows of the
  // tables the keys come from (a computed key by all the join's rows), and the bytes that
  // many groups may take must stay within what a grouping keeps in memory.
  // (A table's stored rows: its conditions only take some away.)
  auto storedRows = [](TABSCursor* cursor) {
    auto* table = dynamic_cast<TABSLocalCursor*>(cursor);
    return table != nullptr && table->TableData != nullptr && table->TableData->RecordManager
               ? std::max<Int64>(table->TableData->RecordManager->RecordCount, 1)
               : std::numeric_limits<Int64>::max();
  };
  auto times = [](Int64 a, Int64 b) {
    Int64 product;
    return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<Int64>::max() : product;
  };
  std::vector<TABSCursor*> keyTables;
  bool computedKey = false;
  for (Integer g : groupColumns_) {
    TABSCursor* cursor = nullptr;
    Integer field = -1;
    if (!ColumnSource(g, cursor, field)) computedKey = true;
    else if (std::find(keyTables.begin(), keyTables.end(), cursor) == keyTables.end()) keyTables.push_back(cursor);
  }
  Int64 groups = 1, rows = 1, recordBytes = 0, tables = 0;
  LeftInput->ForEachTableOperand([&](TABSAO* table) {
    TABSLocalCursor* cursor = table->RowCursor();
    rows = times(rows, storedRows(cursor));
    recordBytes += cursor->RecordBufferSize;
    ++tables;
  });
  for (TABSCursor* cursor : keyTables) groups = times(groups, storedRows(cursor));
  if (computedKey || groups > rows) groups = rows;
  aggregates_.clear();
  bool plain = true;
  std::function<void(TABSExprNode*)> collect = [&](TABSExprNode* node) {
    if (node == nullptr || !plain) return;
    if (dynamic_cast<TABSExprNodeSubquery*>(node) != nullptr) {
      plain = false;
      return;
    }
    if (auto* aggregate = dynamic_cast<TABSExprNodeAggregated*>(node)) aggregates_.push_back(aggregate);
    for (TABSExprNode* operand : node->Operands) collect(operand);
  };
  if (Condition) collect(Condition->Root);
  for (const TABSFieldLink& c : Columns)
    if (c.Aggregate && c.Expression) collect(c.Expression->Root);
  if (!plain) {
    aggregates_.clear();
    return false;
  }
  // A group: its key twice (9 bytes a column), its rows' records, a slot of the hash and a
  // state of each aggregate.
  const Int64 bytesPerGroup = recordBytes + 18 * static_cast<Int64>(groupColumns_.size()) + 64 +
                              128 * static_cast<Int64>(aggregates_.size());
  if (groups > kMostGroupedBytes / bytesPerGroup) {
    aggregates_.clear();
    return false;
  }
  return tables > 0;
}

void TABSAOGroupBy::AccumulateStreamedGroups(const TABSAOContext& context, TABSAO* outerOp,
                                             TABSCursor* outerCursor) {
  streamCursors_.clear();
  streamOffsets_.clear();
  recordBytes_ = 0;
  LeftInput->ForEachTableOperand([&](TABSAO* table) {
    TABSLocalCursor* cursor = table->RowCursor();
    streamCursors_.push_back(cursor);
    streamOffsets_.push_back(recordBytes_);
    recordBytes_ += static_cast<std::size_t>(cursor->RecordBufferSize);
  });
  std::unordered_map<std::string, std::uint32_t> groups;
  std::string key;
  TABSVariant value;
  LeftInput->OpenStreaming(context, outerOp, outerCursor, [&] {
    key.clear();
    for (Integer g : groupColumns_) {
      GetColumnValue(g, value);
      AppendKeyColumn(key, value);
    }
    const auto [at, added] = groups.try_emplace(key, static_cast<std::uint32_t>(streamedKeys_.size()));
    if (added) {
      streamedKeys_.push_back(key);
      streamedRecords_.resize(streamedRecords_.size() + recordBytes_);
    }
    for (TABSExprNodeAggregated* aggregate : aggregates_) aggregate->SelectGroup(at->second);
    Accumulate();
    // The group's row is its last one, as when its rows are read in order: an item beside an
    // aggregate may read a column the group does not hold equal (COUNT(*) + B).
    Byte* copy = streamedRecords_.data() + static_cast<std::size_t>(at->second) * recordBytes_;
    for (std::size_t t = 0; t < streamCursors_.size(); ++t)
      std::memcpy(copy + streamOffsets_[t], streamCursors_[t]->CurrentRecord,
                  static_cast<std::size_t>(streamCursors_[t]->RecordBufferSize));
    return true;
  });
}

void TABSAOGroupBy::ProduceStreamedGroups(const TABSRowEmitter& emit) {
  std::vector<std::uint32_t> order(streamedKeys_.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return streamedKeys_[a] < streamedKeys_[b]; });
  std::vector<Byte*> own;
  for (TABSLocalCursor* cursor : streamCursors_) own.push_back(cursor->CurrentRecord);
  auto restore = [&] {
    for (std::size_t t = 0; t < streamCursors_.size(); ++t) streamCursors_[t]->CurrentRecord = own[t];
  };
  try {
    for (std::uint32_t g : order) {
      Byte* copy = streamedRecords_.data() + static_cast<std::size_t>(g) * recordBytes_;
      for (std::size_t t = 0; t < streamCursors_.size(); ++t) streamCursors_[t]->CurrentRecord = copy + streamOffsets_[t];
      for (TABSExprNodeAggregated* aggregate : aggregates_) aggregate->SelectGroup(g);
      if (!emit()) break;
    }
  } catch (...) {
    restore();
    ClearStreamedGroups();
    throw;
  }
  restore();
  ClearStreamedGroups();
}

void TABSAOGroupBy::ClearStreamedGroups() {
  for (TABSExprNodeAggregated* aggregate : aggregates_) aggregate->ClearGroups();
  aggregates_.clear();
  streamedKeys_.clear();
  streamedRecords_.clear();
}

void TABSAOGroupBy::Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
  streamed_ = CanStreamGroups();
  if (streamed_) {
    BindCondition(outerOp, outerCursor);
    try {
      AccumulateStreamedGroups(context, outerOp, outerCursor);
      Materialize(context);
    } catch (...) {
      ClearStreamedGroups();
      throw;
    }
    return;
  }
  // Only the written columns are read: each must be COUNT(*); so must HAVING.
  bool countsOnly = groupColumns_.empty() && HavingReadsOnlyCounts() && !LeftInput->IsTableOperand() &&
                    LeftInput->CountsWithoutRows();
  for (Integer i : WrittenColumns()) {
    const TABSFieldLink& c = Column(i);
    countsOnly = countsOnly && c.Aggregate && ReadsOnlyRowCounts(c.Expression->Root);
  }
  inputCounted_ = countsOnly;
  if (!countsOnly) {
    TABSAO::Open(context, outerOp, outerCursor);
    return;
  }
  BindCondition(outerOp, outerCursor);
  LeftInput->OpenToCount(context, outerOp, outerCursor);
  Materialize(context);
}

void TABSAOGroupBy::ProduceRows(const TABSRowEmitter& emit) {
  TABSAO& input = *LeftInput;
  if (inputCounted_) {
    ResetAggregates();
    const Int64 n = input.RecordCount();
    for (TABSFieldLink& c : Columns)
      if (c.Aggregate) SetRowCounts(c.Expression->Root, n);
    if (Condition) SetRowCounts(Condition->Root, n);
    emit();
    return;
  }
  if (streamed_) {
    ProduceStreamedGroups(emit);
    return;
  }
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
    // HAVING reads the group's rows, through its aggregates or the columns of the group's
    // row beside them: then the rows are read (unless it reads COUNT(*) alone).
    bool countsOnly = HavingReadsOnlyCounts(), any = false;
    for (TABSFieldLink& c : Columns)
      if (c.Aggregate) {
        any = true;
        countsOnly = countsOnly && ReadsOnlyRowCounts(c.Expression->Root);
      }
    const bool exact = !input.IsTableOperand() || static_cast<TABSAOTable&>(input).CountsItsRows();
    if (any && countsOnly && exact) {
      const Int64 n = input.RecordCount();
      for (TABSFieldLink& c : Columns)
        if (c.Aggregate) SetRowCounts(c.Expression->Root, n);
      if (Condition) SetRowCounts(Condition->Root, n);
      emitGroup();
      return;
    }
  }
  if (groupInOnePass_) {
    ProduceGroupsInOnePass(emit);
    return;
  }
  input.First();
  if (groupColumns_.empty()) {
    for (; !input.Eof(); input.Next()) {
      Accumulate();
      keep();
    }
    // The one group of an empty input has no row: the columns read beside the aggregates
    // are null, not those of a row read before.
    if (last.empty()) {
      last.resize(static_cast<std::size_t>(cursor.RecordBufferSize));
      cursor.InitRecordBuffer(last.data(), false);
    }
    emitGroup();
    return;
  }
  if (input.Eof()) return;
  const std::size_t keys = groupColumns_.size();
  std::unique_ptr<TABSVariant[]> group(new TABSVariant[keys]), next(new TABSVariant[keys]);
  ReadGroup(group.get());
  Accumulate();
  keep();
  for (input.Next();; input.Next()) {
    if (input.Eof()) {
      emitGroup();
      return;
    }
    ReadGroup(next.get());
    bool same = true;
    for (std::size_t i = 0; same && i < keys; ++i) same = group[i].Compare(next[i]) == crEqual;
    if (!same) {
      if (!emitGroup()) return;
      ResetAggregates();
      std::swap(group, next);
    }
    Accumulate();
    keep();
  }
}

void TABSAOGroupBy::ProduceGroupsInOnePass(const TABSRowEmitter& emit) {
  TABSAO& input = *LeftInput;
  TABSLocalCursor& cursor = *input.RowCursor();
  const std::size_t size = static_cast<std::size_t>(cursor.RecordBufferSize);
  // Every row's record, in the table's order, with its group.
  std::vector<Byte> records;
  std::vector<std::uint32_t> groupOfRow;
  std::vector<std::string> keys;
  std::unordered_map<std::string, std::uint32_t> groups;
  std::string key;
  TABSVariant value;
  // Room for every row of the table at once: grown row by row the records would be copied
  // again at every doubling. (Room a filter leaves unused is never touched.)
  const std::size_t most = static_cast<std::size_t>(std::max<Int64>(cursor.TableData->RecordManager->RecordCount, 0));
  records.reserve(most * size);
  groupOfRow.reserve(most);
  for (input.First(); !input.Eof(); input.Next()) {
    key.clear();
    for (std::size_t i = 0; i < groupColumns_.size(); ++i) {
      GetColumnValue(groupColumns_[i], value);
      if (textKeys_[i])
        AppendTextKeyColumn(key, value);
      else
        AppendKeyColumn(key, value);
    }
    const auto [at, added] = groups.try_emplace(key, static_cast<std::uint32_t>(keys.size()));
    if (added) keys.push_back(key);
    groupOfRow.push_back(at->second);
    records.insert(records.end(), cursor.CurrentRecord, cursor.CurrentRecord + size);
  }
  if (keys.empty()) return;
  // The groups in key order; each group's rows in the table's order.
  std::vector<std::uint32_t> order(keys.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return keys[a] < keys[b]; });
  std::vector<std::size_t> start(keys.size() + 1, 0);
  for (std::uint32_t g : groupOfRow) ++start[g + 1];
  for (std::size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];
  std::vector<std::size_t> rowsByGroup(groupOfRow.size());
  {
    std::vector<std::size_t> next(start.begin(), start.end() - 1);
    for (std::size_t r = 0; r < groupOfRow.size(); ++r) rowsByGroup[next[groupOfRow[r]]++] = r;
  }
  Byte* const own = cursor.CurrentRecord;
  try {
    for (std::uint32_t g : order) {
      ResetAggregates();
      for (std::size_t i = start[g]; i < start[g + 1]; ++i) {
        // A group's rows lie anywhere in the table: the ones a few steps on are fetched into
        // the cache while this one is accumulated.
        if (i + kPrefetchDistance < start[g + 1])
          __builtin_prefetch(records.data() + rowsByGroup[i + kPrefetchDistance] * size);
        // A group's row is written with the group's last row as the current one.
        cursor.CurrentRecord = records.data() + rowsByGroup[i] * size;
        Accumulate();
      }
      if (!emit()) break;
    }
  } catch (...) {
    cursor.CurrentRecord = own;
    throw;
  }
  cursor.CurrentRecord = own;
}
