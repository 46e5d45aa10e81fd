#include "dbengine/sql/relational_operator.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <unordered_set>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/ao_union.h"
#include "dbengine/sql/expr_aggregate_node.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/expr_function_nodes.h"
#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/row_sorter.h"
#include "dbengine/sql/table_locks.h"
#include "dbengine/sql/table_cursor.h"
#include "dbengine/storage/field_manager.h"
#include "dbengine/storage/index_manager.h"
#include "dbengine/storage/local_blob_stream.h"
#include "dbengine/storage/table_data.h"
#include "dbengine/storage/temp_table_data.h"
#include "platform/classes/string_list.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strings.h"

bool SameColumnName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;  // upper-casing keeps the length
  if (IsAscii(a) && IsAscii(b)) return SameText(a, b);
  return AnsiUpperCase(a) == AnsiUpperCase(b);
}

std::vector<AnsiString> SplitNames(const AnsiString& names) {
  std::vector<AnsiString> out;
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t end = names.find(';', start);
    if (end == AnsiString::npos) end = names.size();
    const AnsiString item = AnsiUpperCase(Trim(std::string_view(names).substr(start, end - start)));
    if (!item.empty()) out.push_back(item);
    start = end + 1;
  }
  return out;
}

TABSAO::TABSAO(std::unique_ptr<TABSAO> left, std::unique_ptr<TABSAO> right)
    : NoTempFiles((left && left->NoTempFiles) || (right && right->NoTempFiles)),
      LeftInput(std::move(left)),
      RightInput(std::move(right)) {}

TABSAO::~TABSAO() {
  if (ResultTable && resultTemporary_ &&
      (spares_ == nullptr || !spares_->Give(*ResultTable, std::move(resultFields_), std::move(resultMade_))))
    DropTableQuietly(*ResultTable);
}

namespace {

// Tables kept at most: a run of statements of a few shapes finds its own among them.
constexpr std::size_t kMostSpares = 8;

// Drops a kept table by its name.
void DropSpare(TABSBaseSession& session, const AnsiString& name) noexcept {
  try {
    std::unique_ptr<TABSTableCursor> cursor = OpenTableCursor(session, name, false);
    DropTableQuietly(*cursor);
  } catch (...) {
    // Leaving anyway: the table goes with the in-memory database.
  }
}

}  // namespace

TABSResultTableSpares::~TABSResultTableSpares() {
  for (const TSpare& spare : spares_) DropSpare(session_, spare.Name);
}

namespace {

// The key's words for one field: four Integers.
constexpr std::size_t kKeyFieldBytes = 4 * sizeof(Integer);

void KeyOfField(const TABSFieldDef& f, Integer (&words)[4]) {
  words[0] = f.AdvancedType;
  words[1] = f.Size;
  words[2] = f.BlobCompressionAlgorithm | (f.BlobCompressionMode << 8);
  words[3] = f.BlobBlockSize;
}

}  // namespace

std::string TABSResultTableSpares::Key(const TABSFieldDefs& fields) {
  // The names are not part of it: a kept table takes the names of the result it serves.
  std::string key;
  key.reserve(static_cast<std::size_t>(fields.Count()) * kKeyFieldBytes);
  for (Integer i = 0; i < fields.Count(); ++i) {
    Integer words[4];
    KeyOfField(*fields.GetFieldDef(i), words);
    key.append(reinterpret_cast<const char*>(words), kKeyFieldBytes);
  }
  return key;
}

bool TABSResultTableSpares::HasKey(const TABSFieldDefs& fields, std::string_view key) {
  if (key.size() != static_cast<std::size_t>(fields.Count()) * kKeyFieldBytes) return false;
  for (Integer i = 0; i < fields.Count(); ++i) {
    Integer words[4];
    KeyOfField(*fields.GetFieldDef(i), words);
    if (std::memcmp(words, key.data() + static_cast<std::size_t>(i) * kKeyFieldBytes, kKeyFieldBytes) != 0)
      return false;
  }
  return true;
}

std::unique_ptr<TABSTableCursor> TABSResultTableSpares::Take(const TABSFieldDefs& fields, std::string& asked,
                                                             std::string& made) {
  // The key is made on the stack for the search: a table found hands over the one it was
  // kept under, and only a miss makes a string of it.
  constexpr Integer kStackFields = 32;
  const bool onStack = fields.Count() <= kStackFields;
  Integer words[kStackFields][4];
  std::string_view key;
  if (onStack) {
    for (Integer i = 0; i < fields.Count(); ++i) KeyOfField(*fields.GetFieldDef(i), words[i]);
    key = std::string_view(reinterpret_cast<const char*>(words), static_cast<std::size_t>(fields.Count()) * kKeyFieldBytes);
  } else {
    asked = Key(fields);
    key = asked;
  }
  // The table kept last of those that fit.
  std::size_t found = spares_.size();
  for (std::size_t i = 0; i < spares_.size(); ++i)
    if (spares_[i].Fields == key && (found == spares_.size() || spares_[i].Given > spares_[found].Given)) found = i;
  if (found == spares_.size()) {
    if (onStack) asked.assign(key);
    return nullptr;
  }
  AnsiString name = std::move(spares_[found].Name);
  if (onStack) asked = std::move(spares_[found].Fields);
  made = std::move(spares_[found].Made);
  if (found + 1 != spares_.size()) spares_[found] = std::move(spares_.back());
  spares_.pop_back();
  std::unique_ptr<TABSTableCursor> cursor;
  try {
    // The fields take this result's names, in the table, which no other cursor has open,
    // and in the copies of its definitions that cursors share.
    cursor = OpenRenamedTableCursor(session_, std::move(name), false, fields);
  } catch (const EABSException&) {
    return nullptr;  // gone meanwhile: a new one is made
  }
  const TABSFieldDefs* defs[] = {cursor->TableData ? &cursor->TableData->FieldManager->FieldDefs : nullptr,
                                 &cursor->TableFieldDefs, &cursor->FieldDefs};
  for (const TABSFieldDefs* d : defs)
    if (d == nullptr || d->Count() != fields.Count()) {
      DropTableQuietly(*cursor);
      return nullptr;
    }
  return cursor;
}

bool TABSResultTableSpares::Give(TABSTableCursor& cursor, std::string fields, std::string made) noexcept {
  try {
    TABSTableData* table = cursor.TableData;
    if (table == nullptr || table->Cursors.size() != 1 || table->Cursors[0] != &cursor ||
        table->IndexManager == nullptr || table->FieldManager == nullptr ||
        table->IndexManager->IndexDefs.Count() != 0 || !HasKey(table->FieldManager->FieldDefs, made))
      return false;
    // Closed first, as emptying through the cursor would; the table is at hand, not looked
    // up in the catalogue again.
    cursor.Close();
    table->EmptyTable(nullptr);
    // The oldest kept table makes room: a run of statements keeps the shapes it uses now.
    if (spares_.size() >= kMostSpares) {
      auto oldest = std::min_element(spares_.begin(), spares_.end(),
                                     [](const TSpare& a, const TSpare& b) { return a.Given < b.Given; });
      DropSpare(session_, oldest->Name);
      if (oldest + 1 != spares_.end()) *oldest = std::move(spares_.back());
      spares_.pop_back();
    }
    // Room first: the name leaves the cursor only once nothing can fail.
    spares_.reserve(spares_.size() + 1);
    spares_.push_back({std::move(cursor.TableName), std::move(fields), std::move(made), ++given_});
    return true;
  } catch (...) {
    return false;
  }
}

Integer TABSAO::FindColumns(const AnsiString& name, const AnsiString& qualifier, bool unhide, TABSColumnList* indices,
                            bool noUnhide, bool skipHidden) {
  const AnsiString& tableName = qualifier;
  const AnsiString& fieldName = name;
  TABSColumnList found;
  const bool all = fieldName == "*";
  if (all) {
    found.reserve(static_cast<std::size_t>(OutputColumnCount()));
    for (const bool ownName : {false, true}) {
      ForEachOutputColumn([&](Integer i) {
        const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
        if ((tableName.empty() || IsQualifiedBy(c, tableName, ownName)) && !(skipHidden && c.Hidden))
          found.push_back(i);
      });
      if (!found.empty() || tableName.empty()) break;
    }
  } else {
    TABSColumnList aliased;
    // Names of other lengths never match: they are told apart before a call (the operator
    // above many joined tables has all their columns, and each equality of WHERE looks here).
    auto same = [](const AnsiString& a, const AnsiString& b) { return SameColumnName(a, b); };
    for (const bool ownName : {false, true}) {
      for (Integer i = 0; i < ColumnCount(); ++i) {
        const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
        if (!tableName.empty() && !IsQualifiedBy(c, tableName, ownName)) continue;
        if (skipHidden && c.Hidden) continue;
        const bool named = AnswersToName(c, fieldName);
        if (named && !c.Own) found.push_back(i);
        else if (named || (!c.DisplayName.empty() && same(c.DisplayName, fieldName))) aliased.push_back(i);
      }
      if (!found.empty() || !aliased.empty() || tableName.empty()) break;
    }
    if (found.empty()) found = std::move(aliased);
  }
  return TakeFoundColumns(found, all, unhide, indices, noUnhide);
}

Integer TABSAO::TakeFoundColumns(TABSColumnList& found, bool all, bool unhide, TABSColumnList* indices,
                                 bool noUnhide) {
  if (unhide && !noUnhide && !(all && IsGroupBy()))
    for (Integer i : found) Columns[static_cast<std::size_t>(i)].Hidden = false;
  if (indices == nullptr) return static_cast<Integer>(found.size());
  // A list given empty takes them as they are (the common case, and "*" over many columns).
  if (indices->empty()) {
    *indices = std::move(found);
    return static_cast<Integer>(indices->size());
  }
  Integer added = 0;
  for (Integer i : found)
    if (std::find(indices->begin(), indices->end(), i) == indices->end()) {
      indices->push_back(i);
      ++added;
    }
  return added;
}

void TABSAO::RaiseInvalidColumn(Integer code, Integer i) const {
  throw EABSException(code, "Invalid field number - FieldNo = %d, FieldCount = %d", {i, ColumnCount()});
}

AnsiString TABSAO::ColumnName(Integer i, bool ownName) const {
  const TABSFieldLink& c = Column(i);
  if (c.SourceOperator != nullptr && c.SourceOperator != this)
    return ownName ? c.Name : c.SourceOperator->ColumnName(c.SourceIndex, false);
  if (c.SourceDataSet != nullptr && c.SourceDataSet != ResultTable.get() && c.SourceIndex >= 0 &&
      c.SourceIndex < c.SourceDataSet->TableFieldDefs.Count())
    return c.SourceDataSet->TableFieldDefs.GetFieldDef(c.SourceIndex)->Name;
  return c.Name;
}

bool TABSAO::FindColumnByName(const AnsiString& name, Integer& index) const {
  const AnsiString wanted = AnsiUpperCase(name);
  for (Integer i = 0; i < ColumnCount(); ++i) {
    const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
    if (AnsiUpperCase(c.Name) == wanted || AnsiUpperCase(c.DisplayName) == wanted) {
      index = i;
      return true;
    }
  }
  return false;
}

namespace {

[[noreturn]] void RaiseInvalidPlace(Integer position) {
  throw EABSException(20243, "Invalid field number in ORDER BY clause: %d", {position + 1});
}

}  // namespace

Integer TABSAO::ProjectedColumnIndex(Integer position) const {
  if (ProjectedColumns.empty()) return position;
  if (position < 0 || position >= static_cast<Integer>(ProjectedColumns.size())) RaiseInvalidPlace(position);
  return ProjectedColumns[static_cast<std::size_t>(position)];
}

AnsiString TABSAO::ProjectedColumnDisplayName(Integer position) const {
  if (position < 0 || position >= static_cast<Integer>(ProjectedColumns.size())) RaiseInvalidPlace(position);
  return Columns[static_cast<std::size_t>(ProjectedColumns[static_cast<std::size_t>(position)])].DisplayName;
}

TABSAdvancedDataType TABSAO::ColumnDataType(Integer i) const {
  if (i < 0 || i >= ColumnCount()) RaiseInvalidColumn(10376, i);
  return Columns[static_cast<std::size_t>(i)].DataType;
}

Integer TABSAO::ColumnSize(Integer i) const {
  if (i < 0 || i >= ColumnCount()) RaiseInvalidColumn(10377, i);
  return Columns[static_cast<std::size_t>(i)].Size;
}

Integer TABSAO::ColumnExtra(Integer i) const {
  if (i < 0 || i >= ColumnCount()) RaiseInvalidColumn(10378, i);
  return Columns[static_cast<std::size_t>(i)].ColumnExtra;
}

// Every column may be read here, those outside the projection and hidden ones included: the
// conditions and the order read them. What leaves the operator is its result table, which
// holds only the columns written to it; a reader that must not see hidden columns asks
// GetFieldValue.
void TABSAO::GetColumnValue(Integer i, TABSVariant& value) {
  if (i < 0 || i >= ColumnCount())
    throw EABSException(10307, "Invalid field number - FieldNo = %d, FieldCount = %d", {i, ColumnCount()});
  const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
  if (c.Computed) {
    const TABSVariant* v = c.Expression->Evaluate(true);
    if (v == nullptr) value.SetNull();
    // A present value goes into value's own block where it has one of the size (a value
    // read row after row would otherwise take a new block each time).
    else if (!v->IsNull()) CopyValue(value, *v);
    else value.Assign(*v);
    return;
  }
  if (c.SourceOperator != nullptr) {
    if ((LeftRowNull && c.SourceOperator == LeftInput.get()) || (RightRowNull && c.SourceOperator == RightInput.get())) {
      value.SetNull(c.BaseType);
      return;
    }
    c.SourceOperator->GetColumnValue(c.SourceIndex, value);
    return;
  }
  if (c.SourceDataSet != nullptr) {
    c.SourceDataSet->GetFieldValue(value, c.SourceIndex, true);
    return;
  }
  throw EABSException(10309, "Invalid field link: table name = %s, FieldNo = %d", {c.TableName, i});
}

void TABSAO::GetFieldValue(TABSVariant& value, Integer i, bool allowHidden) {
  value.SetNull();
  TABSAO* op = this;
  for (Integer k = i;;) {
    if (k < 0 || k >= op->ColumnCount())
      throw EABSException(10307, "Invalid field number - FieldNo = %d, FieldCount = %d", {k, op->ColumnCount()});
    const TABSFieldLink& c = op->Columns[static_cast<std::size_t>(k)];
    if (!c.Computed && c.SourceOperator == nullptr && c.SourceDataSet == nullptr)
      throw EABSException(10309, "Invalid field link: table name = %s, FieldNo = %d", {c.TableName, k});
    if (c.Hidden && !allowHidden)
      throw EABSException(10310,
                          "Cannot access hidden field: table name = %s, field name = %s, display name = %s, FieldNo = %d",
                          {c.TableName, c.Name.empty() ? c.FieldName : c.Name, c.DisplayName, k});
    if (c.Computed || c.SourceOperator == nullptr) break;
    if ((op->LeftRowNull && c.SourceOperator == op->LeftInput.get()) ||
        (op->RightRowNull && c.SourceOperator == op->RightInput.get()))
      break;
    op = c.SourceOperator;
    k = c.SourceIndex;
  }
  GetColumnValue(i, value);
}

void TABSAO::GetColumnContent(Integer i, TABSVariant& value) {
  TABSCursor* cursor = nullptr;
  Integer field = -1;
  if (i >= 0 && i < ColumnCount() && IsBlobDataType(Columns[static_cast<std::size_t>(i)].BaseType) &&
      ColumnSource(i, cursor, field)) {
    ReadFieldValue(*cursor, field, value);
    return;
  }
  GetColumnValue(i, value);
}

TABSBaseDataType TABSAO::ContentType(TABSBaseDataType t) {
  if (t == btWideMemo) return btWideString;
  return IsBlobDataType(t) ? btString : t;
}

bool TABSAO::ColumnSource(Integer i, TABSCursor*& cursor, Integer& field) {
  const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
  if (c.Computed) return false;
  if (c.SourceOperator != nullptr) {
    if ((LeftRowNull && c.SourceOperator == LeftInput.get()) || (RightRowNull && c.SourceOperator == RightInput.get()))
      return false;
    return c.SourceOperator->ColumnSource(c.SourceIndex, cursor, field);
  }
  if (c.SourceDataSet == nullptr) return false;
  cursor = c.SourceDataSet;
  field = c.SourceIndex;
  return true;
}

void TABSAO::AddCondition(std::unique_ptr<TABSExpression> condition) {
  if (!condition || condition->IsEmpty()) return;
  if (!Condition) Condition = std::move(condition);
  else Condition->AndMerge(*condition);
}

namespace {

std::vector<Integer> OutputColumnsOf(std::size_t count) {
  std::vector<Integer> all(count);
  for (std::size_t i = 0; i < count; ++i) all[i] = static_cast<Integer>(i);
  return all;
}

}  // namespace

std::vector<Integer> TABSAO::OutputColumns() const {
  return ProjectionApplied ? ProjectedColumns : OutputColumnsOf(Columns.size());
}

void TABSAO::SetQualifier(const AnsiString& alias) {
  for (TABSFieldLink& c : Columns) {
    c.TableName = alias;
    c.OwnTableName.clear();
    c.OwnNameShared = false;
  }
}

void RaiseAmbiguousOwnName(const AnsiString& qualifier) {
  throw EABSException(10327, "Ambiguous table reference to '%s'", {qualifier});
}

void TABSAO::AddInputColumn(Integer a, bool skipHidden, TABSAO* input) {
  if (input == nullptr) input = LeftInput.get();
  const TABSFieldLink& source = input->Column(a);
  if (skipHidden && source.Hidden && input->HasProjection()) return;
  // Made where it stays: a join of many tables adds the columns of all below it.
  TABSFieldLink& c = Columns.emplace_back();
  static_cast<TABSAOColumn&>(c) = source;
  if (input->HasProjection() && !source.DisplayName.empty()) {
    c.FieldName = source.DisplayName;
    c.Name = source.DisplayName;
    // Shown under a name of its own, it answers to it, unless that is the name an earlier
    // column of a derived table already took.
    c.Shadowed = source.Shadowed && SameColumnName(source.DisplayName, source.FieldName);
  }
  c.BlobCompressionAlgorithm = source.BlobCompressionAlgorithm;
  c.BlobCompressionMode = source.BlobCompressionMode;
  c.BlobBlockSize = source.BlobBlockSize;
  c.Hidden = source.Hidden;
  c.SourceOperator = input;
  c.SourceIndex = a;
}

AnsiString TABSAO::UnusedColumnName(const AnsiString& name) const {
  auto taken = [this](const AnsiString& candidate) {
    for (const TABSFieldLink& c : Columns)
      if (SameColumnName(c.Name, candidate)) return true;
    return false;
  };
  AnsiString candidate = name;
  for (Integer n = 1; taken(candidate); ++n) candidate += (n == 1 ? "_" : "") + std::to_string(n);
  return candidate;
}

namespace {

// Column names compared as SameColumnName compares them, without making folded copies: every
// join names all the columns below it again, so a join of many tables meets the square of
// their number of names. Plain ASCII names fold byte by byte; others through AnsiUpperCase.

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

struct TFoldedHash {
  std::size_t operator()(std::string_view s) const {
    std::uint64_t h = 1469598103934665603ull;
    auto add = [&h](char c) { h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull; };
    if (IsAscii(s)) {
      for (char c : s) add(FoldAscii(c));
    } else {
      for (char c : AnsiUpperCase(s)) add(c);
    }
    return static_cast<std::size_t>(h);
  }
};

struct TFoldedEqual {
  bool operator()(std::string_view a, std::string_view b) const {
    if (a.size() != b.size()) return false;  // folding keeps the length
    if (IsAscii(a) && IsAscii(b)) {
      for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
      return true;
    }
    return AnsiUpperCase(a) == AnsiUpperCase(b);
  }
};

}  // namespace

void TABSAO::MakeUniqueColumnNames() {
  // Views of the names already given (Columns does not move while they are made). An
  // operator of a few columns compares each name with those before it, which costs less
  // than building a hash set; one of many columns uses the set.
  constexpr std::size_t kFew = 16;
  std::array<std::string_view, kFew> few;
  std::size_t fewCount = 0;
  std::unordered_set<std::string_view, TFoldedHash, TFoldedEqual> taken;
  const bool many = Columns.size() > kFew;
  if (many) taken.reserve(Columns.size());
  const auto isTaken = [&](std::string_view name) {
    if (many) return taken.count(name) != 0;
    for (std::size_t i = 0; i < fewCount; ++i)
      if (TFoldedEqual{}(few[i], name)) return true;
    return false;
  };
  const auto take = [&](std::string_view name) {
    if (many) taken.insert(name);
    else few[fewCount++] = name;
  };
  AnsiString candidate;
  // Each column keeps the name it was given rather than going back to the name of the field
  // below it: a derived table's alias would otherwise be lost (SELECT * FROM (SELECT X AS K
  // FROM A) D, B would show X and X_1 instead of K and X).
  for (TABSFieldLink& c : Columns)
    if (c.Name.empty()) c.Name = GetUniqueName("Expr");
  // Hidden columns are named first, against the columns before them, so that a visible
  // column after them is named as it was when the hidden ones were made: X, X, X (hidden),
  // X are named X, X_1, X_1_1, X_12.
  for (std::size_t i = 1; i < Columns.size(); ++i) {
    TABSFieldLink& c = Columns[i];
    if (!c.Hidden) continue;
    const auto before = [&](const AnsiString& name) {
      for (std::size_t j = 0; j < i; ++j)
        if (SameColumnName(Columns[j].Name, name)) return true;
      return false;
    };
    candidate = c.Name;
    for (Integer n = 1; before(candidate); ++n) {
      if (n == 1) candidate += '_';
      candidate += std::to_string(n);
    }
    c.Name = candidate;
  }
  for (TABSFieldLink& c : Columns) {
    if (!isTaken(c.Name)) {  // the common case: a free name
      take(c.Name);
      continue;
    }
    candidate = c.Name;
    for (Integer n = 1; isTaken(candidate); ++n) {
      if (n == 1) candidate += '_';
      candidate += std::to_string(n);
    }
    c.Name = candidate;
    take(c.Name);
  }
}

namespace {

// Calls f with every field node of the tree that the query itself reads row by row: not
// those inside an aggregate (which the grouping reads from its input rows) nor inside a
// subquery (its own statement).
template <class F>
void ForEachRowField(TABSExprNode* node, F&& f) {
  if (node == nullptr || dynamic_cast<TABSExprNodeAggregated*>(node) != nullptr) return;
  if (auto* field = node->AsField()) {
    f(*field);
    return;
  }
  for (TABSExprNode* operand : node->Operands) ForEachRowField(operand, f);
}

}  // namespace

bool TABSAO::BindSelectItem(TABSExpression& expression) {
  if (projectionOuterOp_ == nullptr && projectionOuterCursor_ == nullptr && OuterScopes().empty() &&
      !projectionAllowsUnresolved_) {
    expression.BindOperators(this, nullptr, nullptr);
    return true;
  }
  // A name this operator lacks is an outer reference: a constant of the row around, as in
  // SELECT COUNT(*) + R.E FROM P inside a query over R.
  bool unresolved = false;
  {
    TABSQueryLevelEntry level(this);
    ForEachRowField(expression.Root, [&](TABSExprNodeField& field) {
      if (!field.CanEvaluateAt(this, projectionOuterOp_, false, projectionOuterCursor_)) unresolved = true;
    });
  }
  // As a condition that reads a row further out than the one given stays unapplied.
  if (unresolved && projectionAllowsUnresolved_) {
    projectionUnresolved_ = true;
    return false;
  }
  expression.BindOperators(this, projectionOuterOp_, projectionOuterCursor_);
  return true;
}

void TABSAO::SetProjection(TABSFields& items, bool distinct) {
  ProjectedColumns.clear();
  if (items.empty()) {
    // As "*": every column, the hidden ones made visible (a grouping operator's excepted).
    TABSColumnList all;
    FindColumns("*", AnsiString(), true, &all, false, false);
    ProjectedColumns.assign(all.begin(), all.end());
  }
  // Room for the computed columns made here: Columns is not moved again while they are added.
  std::size_t computed = 0;
  for (const TABSSelectListItem& item : items) computed += item.IsExpression;
  Columns.reserve(Columns.size() + computed);
  ProjectedColumns.reserve(ProjectedColumns.size() + items.size());
  for (TABSSelectListItem& item : items) {
    if (item.IsExpression) {
      const bool aggregate = item.Expression->HasAggregate();
      if (aggregate && !IsGroupBy()) continue;
      AnsiString name = item.Alias.empty() ? GetUniqueName("Expr") : item.Alias;
      // The alias may be the name of another column (SELECT -A AS A): the result table
      // and the operators above tell them apart by Name.
      AnsiString resolved = UnusedColumnName(name);
      // Bound before the column exists: the expression reads the columns beside it only.
      const bool bound = BindSelectItem(*item.Expression);
      TABSAdvancedDataType type = bound ? item.Expression->GetDataType() : atInteger;
      const Integer size = bound ? item.Expression->GetDataSize() : 0;
      // Text made from a memo (UPPER, TRIM, MAX of a memo ...) has no length before it is
      // read: a text column of a default width would cut it, so it is kept as a memo (to
      // be ordered or grouped by, it is cast to a text of a width, as the memo itself is).
      if (IsStringAdvancedDataType(type) && size <= 0 && ReadsMemo(item.Expression->Root))
        type = IsWideStringAdvancedDataType(type) ? atWideMemo : atMemo;
      const Integer extra = item.Expression->GetColumnExtra();
      TABSFieldLink& c = Columns.emplace_back();
      c.DisplayName = name;
      c.FieldName = std::move(name);
      c.Name = std::move(resolved);
      c.Computed = true;
      c.Own = true;
      c.Aggregate = aggregate;
      c.DataType = type;
      c.BaseType = AdvancedToBaseDataType(type);
      c.Size = size;
      c.ColumnExtra = extra;
      // Later operators built from the same list read the column by its name. So does a
      // grouping operator's item: left an expression item without its expression, the next
      // reader of the list would find a nil expression.
      c.Expression = std::move(item.Expression);
      ProjectedColumns.push_back(ColumnCount() - 1);
      HasComputedColumns = true;
      item.IsExpression = false;
      item.FieldName = c.Name;
      item.TableName.clear();
      continue;
    }
    if (item.FieldName.empty() && !item.AllFields) continue;
    const AnsiString name = item.AllFields ? AnsiString("*") : item.FieldName;
    TABSColumnList found;
    FindColumns(name, item.TableName, true, &found, false, false);
    if (found.empty())
      throw EABSException(10305, "Cannot find field %s",
                          {item.TableName.empty() ? name : item.TableName + "." + name});
    if (item.AllFields) {
      ProjectedColumns.insert(ProjectedColumns.end(), found.begin(), found.end());
      continue;
    }
    TABSFieldLink& c = Columns[static_cast<std::size_t>(found[0])];
    c.DisplayName = item.Alias.empty() ? item.FieldName : item.Alias;
    ProjectedColumns.push_back(found[0]);
  }
  for (Integer i : ProjectedColumns) {
    TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
    if (c.DisplayName.empty()) c.DisplayName = c.Name;
  }
  AnsiString names;
  if (distinct)
    for (Integer i : ProjectedColumns) names += (names.empty() ? "" : ";") + Columns[static_cast<std::size_t>(i)].Name;
  SetDistinct(names);
  ProjectionApplied = true;
}

void TABSAO::SetDistinct(const AnsiString& names) {
  if (names.empty() && !Distinct) return;  // (every projection that is not distinct says so)
  const std::vector<AnsiString> split = SplitNames(names);
  Distinct = !split.empty();
  DistinctColumnNames = Distinct ? names : AnsiString();
  DistinctColumnCount = static_cast<Integer>(split.size());
  DistinctColumns.assign(split.size(), -1);
  for (std::size_t k = 0; k < split.size(); ++k)
    for (Integer i = 0; i < ColumnCount(); ++i)
      if (AnsiUpperCase(Columns[static_cast<std::size_t>(i)].Name) == split[k]) {
        DistinctColumns[k] = i;
        break;
      }
  // A join with no condition of its own multiplies every repeat of an input by the other
  // input's rows: each input that makes a result of its own drops its repeats first, over
  // the columns of it the join shows (under the input's own names).
  if (!Distinct || (Condition && !Condition->IsEmpty()) || dynamic_cast<TABSAOJoin*>(this) == nullptr) return;
  for (TABSAO* input : {LeftInput.get(), RightInput.get()}) {
    if (input == nullptr || input->IsTableOperand()) continue;
    AnsiString inputNames;
    for (const TABSFieldLink& c : Columns)
      if (!c.Hidden && c.SourceOperator == input && c.SourceIndex >= 0 && c.SourceIndex < input->ColumnCount())
        inputNames += (inputNames.empty() ? "" : ";") + input->Column(c.SourceIndex).Name;
    input->SetDistinct(inputNames);
  }
}

namespace {

// The value of another column of the same operator in the current row.
class TColumnValueNode : public TABSExprNode {
 public:
  TColumnValueNode(TABSAO& op, Integer column) : TABSExprNode(0), op_(op), column_(column) {}
  TABSVariant* GetValue() override {
    op_.GetColumnContent(column_, *Value);
    return Value.get();
  }
  TABSAdvancedDataType GetDataType() override { return op_.Column(column_).DataType; }
  Integer GetDataSize() override { return op_.Column(column_).Size; }

 private:
  TABSAO& op_;
  Integer column_;
};

bool IsMemoColumnType(TABSAdvancedDataType t) { return t == atMemo || t == atFormattedMemo || t == atWideMemo; }

}  // namespace

bool TABSAO::IsTextMadeOfMemo(Integer i) const {
  const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
  if (!IsMemoColumnType(c.DataType)) return false;
  if (c.Computed) return c.Expression != nullptr;
  return c.SourceOperator != nullptr && c.SourceIndex >= 0 && c.SourceIndex < c.SourceOperator->ColumnCount() &&
         c.SourceOperator->IsTextMadeOfMemo(c.SourceIndex);
}

void TABSAO::SetOrderBy(const AnsiString& fields, const AnsiString& descending, const AnsiString& caseInsensitive) {
  OrderFields = SplitNames(fields);
  const std::vector<AnsiString> desc = SplitNames(descending), ci = SplitNames(caseInsensitive);
  OrderDirections.clear();
  OrderCases.clear();
  for (const AnsiString& f : OrderFields) {
    OrderDirections.push_back(std::find(desc.begin(), desc.end(), f) != desc.end());
    OrderCases.push_back(std::find(ci.begin(), ci.end(), f) != ci.end());
  }
  // The distinct columns are looked up again among the columns the order may add.
  if (Distinct) SetDistinct(AnsiString(DistinctColumnNames));
  // A text computed from a memo is shown whole, as a memo, which no index orders: it is
  // ordered (and so grouped) by its text cut to a text column's default width, in a column
  // of its own that the result keeps beside the shown ones. A memo column itself is not.
  // (Such columns come with a projection, which keeps the new one from the output.)
  if (!ProjectionApplied) return;
  for (AnsiString& f : OrderFields) {
    for (Integer i = 0; i < ColumnCount(); ++i) {
      const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
      if (AnsiUpperCase(c.Name) != f || !IsTextMadeOfMemo(i)) continue;
      const TABSAdvancedDataType text = c.DataType == atWideMemo ? atWideString : atString;
      auto expression = std::make_shared<TABSExpression>(new TABSExprNodeCast(new TColumnValueNode(*this, i), text));
      const Integer size = expression->GetDataSize();
      TABSFieldLink& key = Columns.emplace_back();
      key.FieldName = key.Name = UnusedColumnName(GetUniqueName("Expr"));
      key.Computed = true;
      key.Own = true;
      key.DataType = text;
      key.BaseType = AdvancedToBaseDataType(text);
      key.Size = size;
      key.Expression = std::move(expression);
      f = AnsiUpperCase(key.Name);
      break;
    }
  }
}

void TABSAO::SetTop(Integer firstRow, Integer rowCount) {
  // The limit cannot be applied while the rows are still unordered or not yet distinct: it
  // would keep the first rows as produced, not the first of the order or the distinct ones.
  if (Distinct || !OrderFields.empty()) return;
  RowLimit = rowCount;
  FirstRow = firstRow < 0 ? 1 : firstRow;
}

void TABSAO::SetResultTarget(bool inMemory, bool immediate, const AnsiString& tableName,
                             const AnsiString& databaseName) {
  TargetInMemory = inMemory;
  TargetImmediate = immediate;
  TargetTableName = tableName;
  TargetDatabaseName = databaseName;
}

void TABSAO::CollectTableOperands(std::vector<TABSAO*>& operands) {
  ForEachTableOperand([&operands](TABSAO* op) { operands.push_back(op); });
}

bool TABSAO::OpenSourceTables() {
  if (IsTableOperand()) {
    TABSTableCursor& table = *RowCursor();
    if (table.IsOpen) return true;
    try {
      ReopenTableCursor(table);
      return true;
    } catch (...) {
      try {
        table.Close();
      } catch (...) {
        // Left as it is: the answer says it cannot be read.
      }
      return false;
    }
  }
  for (TABSAO* input : {LeftInput.get(), RightInput.get()})
    if (input != nullptr && !input->OpenSourceTables()) return false;
  return true;
}

bool TABSAO::LockSourceTables() {
  if (IsTableOperand()) {
    auto& operand = static_cast<TABSAOTable&>(*this);
    TABSTableCursor& table = *operand.RowCursor();
    // A table that is not open is not read by this statement: nothing to lock.
    if (!table.IsOpen || !TakesTableLocks(table)) return true;
    operand.SourceLocked = TryReadLock(table);
    return operand.SourceLocked;
  }
  // Every operand tries, whatever the others got; the caller gives back what was taken.
  bool all = true;
  for (TABSAO* input : {LeftInput.get(), RightInput.get()})
    if (input != nullptr && !input->LockSourceTables()) all = false;
  return all;
}

bool TABSAO::UnlockSourceTables() {
  bool all = true;
  ForEachTableOperand([&all](TABSAO* op) {
    auto& operand = static_cast<TABSAOTable&>(*op);
    if (!operand.SourceLocked) return;
    if (ReleaseReadLock(*operand.RowCursor()))
      operand.SourceLocked = false;
    else
      all = false;  // the operand tries again, quietly, when it goes
  });
  return all;
}

void TABSAO::BindCondition(TABSAO* outerOp, TABSCursor* outerCursor) {
  if (Condition && !Condition->IsEmpty()) Condition->BindOperators(this, outerOp, outerCursor);
}

void TABSAO::Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
  BindCondition(outerOp, outerCursor);
  for (TABSAO* input : {LeftInput.get(), RightInput.get()})
    if (input != nullptr) input->Open(context, outerOp, outerCursor);
  Materialize(context);
}

void TABSAO::ProduceRows(const TABSRowEmitter&) {}

void TABSAO::OpenStreaming(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor,
                           const TABSRowEmitter& emit) {
  stream_ = &emit;
  try {
    Open(context, outerOp, outerCursor);
  } catch (...) {
    stream_ = nullptr;
    throw;
  }
  stream_ = nullptr;
}

void TABSAO::SortCursor(TABSLocalCursor& cursor) {
  TStringList names, directions, cases;
  for (std::size_t i = 0; i < OrderFields.size(); ++i) {
    names.Add(OrderFields[i]);
    directions.Add(OrderDirections[i] ? "DESC" : "ASC");
    cases.Add(OrderCases[i] ? "NO_CASE" : "CASE");
  }
  AnsiString indexName;
  bool created = false;
  cursor.CreateIndexForFields(names, directions, indexName, created, cases);
  cursor.SetIndexName(indexName);
}

namespace {

// The type a result table gives a column: autoincrement values become plain numbers, of
// every autoincrement type and whether projected or not. A result field that kept its
// counter would number the NULL it is given (the missing side of an outer join) as an insert
// numbers a new row.
TABSAdvancedDataType ResultType(TABSAdvancedDataType type) {
  if (type == 0) return atString;
  if (!IsAutoincAdvancedDataType(type)) return type;
  return BaseToAdvancedDataType(AdvancedToBaseDataType(type));
}

}  // namespace

void TABSAO::WriteRow(TABSLocalCursor& cursor) {
  TABSVariant value;
  cursor.InitRecordBuffer(cursor.CurrentRecord, false);
  for (Integer i = 0; i < ColumnCount(); ++i) {
    // A BLOB's value is copied, not the reference its own table's record holds.
    if (IsBlobDataType(Columns[static_cast<std::size_t>(i)].BaseType)) {
      WriteColumn(i, cursor, i, value);
      continue;
    }
    GetColumnValue(i, value);
    cursor.SetFieldValue(value, i, nullptr, true);
  }
}

namespace {

// Whether field from of source and field to of the cursor are the same type of fixed size
// (not text, BLOB or memo).
bool SameFixedFields(const TABSCursor& source, Integer from, const TABSLocalCursor& cursor, Integer to) {
  if (from < 0 || from >= source.TableFieldDefs.Count() || to < 0 || to >= cursor.TableFieldDefs.Count())
    return false;
  const TABSFieldDef* f = source.TableFieldDefs.GetFieldDef(from);
  const TABSFieldDef* g = cursor.TableFieldDefs.GetFieldDef(to);
  return f->BaseType == g->BaseType && f->MemorySize == g->MemorySize && !IsStringDataType(f->BaseType) &&
         !IsBlobDataType(f->BaseType) && f->BaseType != btBytes && f->BaseType != btVarBytes;
}

// Copies field from of source's current record into field to of the cursor's as reading the
// value and storing it would, when both are the same type of fixed size: the bytes and the
// null bit. False for other fields.
bool CopyFixedField(const TABSCursor& source, Integer from, TABSLocalCursor& cursor, Integer to) {
  if (source.CurrentRecord == nullptr || !SameFixedFields(source, from, cursor, to)) return false;
  const TABSFieldDef* f = source.TableFieldDefs.GetFieldDef(from);
  const TABSFieldDef* g = cursor.TableFieldDefs.GetFieldDef(to);
  if (GetBufferBit(from, source.CurrentRecord)) {
    SetBufferBit(true, to, cursor.CurrentRecord);
    return true;
  }
  std::memcpy(cursor.CurrentRecord + g->MemoryOffset, source.CurrentRecord + f->MemoryOffset,
              static_cast<std::size_t>(g->MemorySize));
  SetBufferBit(false, to, cursor.CurrentRecord);
  return true;
}

// Whether field from of source and field to of the cursor are text of the same type and
// size: a value read from one and stored in the other keeps its bytes.
bool SameTextFields(const TABSCursor& source, Integer from, const TABSLocalCursor& cursor, Integer to) {
  if (from < 0 || from >= source.TableFieldDefs.Count() || to < 0 || to >= cursor.TableFieldDefs.Count())
    return false;
  const TABSFieldDef* f = source.TableFieldDefs.GetFieldDef(from);
  const TABSFieldDef* g = cursor.TableFieldDefs.GetFieldDef(to);
  return f->BaseType == g->BaseType && f->MemorySize == g->MemorySize && IsStringDataType(f->BaseType) &&
         !IsBlobDataType(f->BaseType) && f->MemorySize > 0;
}

// A written column whose source is the same field of the same table cursor for every row
// (no computed value, no union on the way), of the result field's fixed-size type or text
// of its type and size: the bytes and the null bit are copied as CopyFixedField does,
// without following the links.
struct TFixedColumn {
  const TABSCursor* Source = nullptr;  // nullptr: not such a column
  Integer From = 0, FromOffset = 0;    // the source field and its offset
  Integer To = 0, ToOffset = 0, Size = 0;
  Integer TextUnit = 0;  // text: the bytes of a character (1, or 2 wide); 0: not text
};

// Copies a text value as reading it and storing it would: its characters and terminator,
// zeros after them. False, with nothing written, for a value that fills its field without a
// terminator (storing cuts such a one).
bool CopyText(const TFixedColumn& column, const Byte* record, Byte* target) {
  const Byte* from = record + column.FromOffset;
  const std::size_t size = static_cast<std::size_t>(column.Size);
  std::size_t used = 0;
  if (column.TextUnit == 1) {
    const void* end = std::memchr(from, 0, size);
    if (end == nullptr) return false;
    used = static_cast<std::size_t>(static_cast<const Byte*>(end) - from) + 1;
  } else {
    for (used = 0; used + 1 < size && !(from[used] == 0 && from[used + 1] == 0); used += 2) {
    }
    if (used + 1 >= size) return false;
    used += 2;
  }
  Byte* to = target + column.ToOffset;
  std::memcpy(to, from, used);
  std::memset(to + used, 0, size - used);
  return true;
}

TFixedColumn FixedColumn(TABSAO& top, Integer i, const TABSLocalCursor& cursor, Integer to) {
  TABSAO* op = &top;
  Integer index = i;
  for (;;) {
    if (op->IsSetOperation()) return {};  // (only a union operator is one)
    const TABSFieldLink& c = op->Column(index);
    if (c.Computed) return {};
    if (c.SourceOperator == nullptr) break;
    op = c.SourceOperator;
    index = c.SourceIndex;
  }
  const TABSFieldLink& c = op->Column(index);
  if (c.SourceDataSet == nullptr) return {};
  const bool text = SameTextFields(*c.SourceDataSet, c.SourceIndex, cursor, to);
  if (!text && !SameFixedFields(*c.SourceDataSet, c.SourceIndex, cursor, to)) return {};
  const TABSFieldDef* f = c.SourceDataSet->TableFieldDefs.GetFieldDef(c.SourceIndex);
  const TABSFieldDef* g = cursor.TableFieldDefs.GetFieldDef(to);
  return {c.SourceDataSet, c.SourceIndex,   f->MemoryOffset, to, g->MemoryOffset,
          g->MemorySize,  !text ? 0 : IsWideStringDataType(g->BaseType) ? 2 : 1};
}

}  // namespace

void TABSAO::WriteColumn(Integer i, TABSLocalCursor& cursor, Integer field, TABSVariant& value) {
  {
    TABSCursor* source = nullptr;
    Integer from = -1;
    if (!IsBlobDataType(Columns[static_cast<std::size_t>(i)].BaseType) && ColumnSource(i, source, from) &&
        CopyFixedField(*source, from, cursor, field))
      return;
  }
  if (IsBlobDataType(Columns[static_cast<std::size_t>(i)].BaseType)) {
    TABSCursor* source = nullptr;
    Integer from = -1;
    if (ColumnSource(i, source, from)) {
      CopyRecordField(*source, from, cursor, field, value);
      return;
    }
    GetColumnValue(i, value);
    StoreFieldValue(cursor, field, value);
    return;
  }
  GetColumnValue(i, value);
  cursor.SetFieldValue(value, field, nullptr, true);
}

namespace {

// Whether the stored value of a floating-point field is -0.0: its sign bit alone is set (the
// bits of +0.0 are all clear, in every width).
bool IsNegativeZero(TABSBaseDataType type, const char* bytes, Integer size) {
  if (type != btSingle && type != btFloat && type != btExtended) return false;
  if (size <= 0) return false;
  // Little-endian: the sign bit is the top bit of the last byte.
  const std::size_t last = static_cast<std::size_t>(size) - 1;
  if (static_cast<unsigned char>(bytes[last]) != 0x80) return false;
  for (std::size_t i = 0; i < last; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

}  // namespace

namespace {

// Appends field i of the cursor's current record to a row key (see TABSAO::RowKey).
void AppendKeyField(TABSLocalCursor& cursor, Integer i, std::string& key) {
  const TABSFieldDef* f = cursor.TableFieldDefs.GetFieldDef(i);
  if (GetBufferBit(i, cursor.CurrentRecord)) {
    key += '\0';
    return;
  }
  key += '\1';
  if (f->IsBlob()) {
    // The record holds a reference to the value, another for every row: the value's
    // bytes, after their count, are the key.
    TABSTableLock lock(cursor.TableData);
    std::unique_ptr<TABSStream> stream(cursor.TableData->OpenBlob(&cursor, abmRead, i));
    const Int64 size = stream ? stream->GetSize() : 0;
    key.append(reinterpret_cast<const char*>(&size), sizeof size);
    if (size > 0) {
      const std::size_t at = key.size();
      key.resize(at + static_cast<std::size_t>(size));
      stream->Seek(Int64{0}, soBeginning);
      stream->ReadBuffer(key.data() + at, static_cast<Integer>(size));
    }
    return;
  }
  const char* bytes = reinterpret_cast<const char*>(cursor.CurrentRecord + f->MemoryOffset);
  if (IsNegativeZero(f->BaseType, bytes, f->MemorySize)) {
    // -0.0 is the number 0.0, as comparisons and grouping take it: one key for both.
    key.append(static_cast<std::size_t>(f->MemorySize), '\0');
    return;
  }
  key.append(bytes, static_cast<std::size_t>(f->MemorySize));
}

}  // namespace

std::string TABSAO::RowKey(TABSLocalCursor& cursor, std::size_t fields) const {
  cursor.ClearSpareFieldBytes(cursor.CurrentRecord);
  std::string key;
  for (Integer i = 0; i < static_cast<Integer>(fields); ++i) AppendKeyField(cursor, i, key);
  return key;
}

std::string TABSAO::RowKey(TABSLocalCursor& cursor, const std::vector<Integer>& fields) const {
  cursor.ClearSpareFieldBytes(cursor.CurrentRecord);
  std::string key;
  for (Integer i : fields) AppendKeyField(cursor, i, key);
  return key;
}

namespace {

// Whether node's value depends on nothing but constants and the current records of the
// stable cursors: no subquery, no aggregate, no outer reference or record bound by itself, no
// column that is computed or read from another cursor, no function whose value may change
// from one call to the next (RAND, the current date and time, ROWNUM, LASTAUTOINC). The
// cursors it reads are added to reads. A node of a class not named here counts as unknown:
// its value is never kept.
bool ReadsOnlyStableRecords(TABSExprNode* node, const std::vector<const TABSCursor*>& stable,
                            std::vector<const TABSCursor*>& reads) {
  if (node == nullptr) return true;
  const std::type_info& type = typeid(*node);
  if (type == typeid(TABSExprNodeField)) {
    auto* field = static_cast<TABSExprNodeField*>(node);
    if (field->RecordBuffer != nullptr || field->OuterReference != 0 || field->AO == nullptr || field->FieldNo < 0)
      return false;
    TABSCursor* source = nullptr;
    Integer column = -1;
    if (field->FieldNo >= field->AO->ColumnCount() || !field->AO->ColumnSource(field->FieldNo, source, column) ||
        std::find(stable.begin(), stable.end(), source) == stable.end())
      return false;
    if (std::find(reads.begin(), reads.end(), source) == reads.end()) reads.push_back(source);
    return true;
  }
  bool known = type == typeid(TABSExprNodeConst) || type == typeid(TABSExprNodeComparison) ||
               type == typeid(TABSExprNodeBoolean) || type == typeid(TABSExprNodeStringFunction) ||
               type == typeid(TABSExprNodeCast) || type == typeid(TABSExprNodeCase) ||
               type == typeid(TABSExprNodeBlob);
  if (type == typeid(TABSExprNodeArithmetic)) known = node->Operator != op::Rand;
  if (type == typeid(TABSExprNodeDateFunction))
    known = node->Operator != op::Now && node->Operator != op::CurrentDate && node->Operator != op::CurrentTime;
  if (!known) return false;
  for (TABSExprNode* operand : node->Operands)
    if (!ReadsOnlyStableRecords(operand, stable, reads)) return false;
  return true;
}

// A computed column of a result record kept with the records of the inputs it was computed
// from: while every one of those cursors is on the same record again, the field's bytes and
// null bit are copied, not evaluated and written anew. (A BLOB field's bytes are the value's
// place in the result table's store: the records then share one stored value.)
struct TKeptColumn {
  std::vector<const TABSCursor*> Cursors;  // the cursors the expression reads
  std::vector<const Byte*> Records;        // their records when Image was taken
  bool Held = false;                       // Image and Null hold a written value
  bool Null = false;                       // the field's null bit then
  Integer Field = 0;                       // the field's number in the result record
  std::size_t Offset = 0, Size = 0;        // its bytes there
  std::vector<Byte> Image;                 // the field's bytes then

  bool Holds() const {
    if (!Held) return false;
    for (std::size_t i = 0; i < Cursors.size(); ++i)
      if (Cursors[i]->CurrentRecord != Records[i]) return false;
    return true;
  }
  void Put(Byte* record) const {
    SetBufferBit(Null, Field, record);
    std::memcpy(record + Offset, Image.data(), Size);
  }
  void Take(const Byte* record) {
    for (std::size_t i = 0; i < Cursors.size(); ++i) Records[i] = Cursors[i]->CurrentRecord;
    Null = GetBufferBit(Field, record);
    std::memcpy(Image.data(), record + Offset, Size);
    Held = true;
  }
};

}  // namespace

std::vector<Integer> TABSAO::WrittenColumns() const {
  std::vector<Integer> written;
  written.reserve(static_cast<std::size_t>(OutputColumnCount()) + OrderFields.size());
  ForEachOutputColumn([&written](Integer i) {
    if (std::find(written.begin(), written.end(), i) == written.end()) written.push_back(i);
  });
  if (TargetTableName.empty())
    for (const AnsiString& name : OrderFields)
      for (Integer i = 0; i < ColumnCount(); ++i)
        if (AnsiUpperCase(Columns[static_cast<std::size_t>(i)].Name) == name &&
            std::find(written.begin(), written.end(), i) == written.end())
          written.push_back(i);
  return written;
}

void TABSAO::Materialize(const TABSAOContext& context) {
  if (stream_ != nullptr) {
    // Streaming: the rows go to the caller's emitter as they come, the inputs stay open.
    const TABSRowEmitter& to = *stream_;
    stream_ = nullptr;
    ProduceRows([&] { return (Condition && !Condition->IsEmpty() && !Condition->EvaluateBoolean()) || to(); });
    return;
  }
  // A hidden column serves the operator's own work and is never shown: a projection that
  // names one is refused before a table is made for it.
  if (ProjectionApplied)
    for (Integer i : ProjectedColumns) {
      const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
      if (c.Hidden)
        throw EABSException(10312,
                            "Cannot access hidden field: table name = %s, field name = %s, display name = %s, FieldNo = %d",
                            {c.TableName, c.Name.empty() ? c.FieldName : c.Name, c.DisplayName, i});
    }
  // A projected result goes into its target table only when the statement asked for a live
  // result to be written there at once; otherwise it is made as a temporary result, which
  // the statement copies into the target once every row is made (a failure on the way then
  // leaves no target table behind, half filled).
  if (ProjectionApplied && !(LiveResult && TargetImmediate)) {
    TargetTableName.clear();
    TargetDatabaseName.clear();
  }
  // The result holds the projected columns, then the sort columns the projection hides (a
  // target table only the projected ones); without a projection every column.
  const bool toTarget = !TargetTableName.empty();
  const std::vector<Integer> written = WrittenColumns();
  // The written columns begin with the output columns, each once.
  std::size_t outputs = 0;
  ForEachOutputColumn([&](Integer i) {
    if (std::find(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(outputs), i) ==
        written.begin() + static_cast<std::ptrdiff_t>(outputs))
      ++outputs;
  });
  TABSFieldDefs fields;
  for (Integer i : written) {
    const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
    TABSFieldDef* f = fields.AddFieldDef();
    f->Name = toTarget && !c.DisplayName.empty() ? c.DisplayName : c.Name;
    const TABSAdvancedDataType type = ResultType(ColumnDataType(i));
    Integer size = ColumnSize(i);
    if (IsSizedAdvancedDataType(type) && size <= 0) size = 255;
    f->SetDataType(type, size);
    f->BlobCompressionAlgorithm = c.BlobCompressionAlgorithm;
    f->BlobCompressionMode = c.BlobCompressionMode;
    f->BlobBlockSize = c.BlobBlockSize;
  }
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  if (toTarget) {
    TABSBaseSession& session = context.TargetSession(TargetDatabaseName, TargetInMemory);
    ResultTable = CreateTableCursor(session, TargetTableName, TargetInMemory, fields, indexes, constraints);
    targetWritten_ = true;
  } else {
    // The key of the fields asked for: the spares are looked up by it and it goes back with
    // the table.
    std::string asked;
    std::string made;
    // (The kept tables may keep their pages in temporary files: a result that must not is
    // made afresh and not kept.)
    TABSResultTableSpares* const spares = NoTempFiles ? nullptr : context.Spares;
    if (spares != nullptr) ResultTable = spares->Take(fields, asked, made);
    if (!ResultTable) {
      AnsiString name;
      do name = GetUniqueName("TEMPORARY_TABLE_");
      while (TableExists(*context.ResultSession, name));
      ResultTable = CreateTableCursor(*context.ResultSession, name, false, fields, indexes, constraints, NoTempFiles);
      if (spares != nullptr && ResultTable->TableData != nullptr && ResultTable->TableData->FieldManager) {
        resultFields_ = std::move(asked);
        resultMade_ = TABSResultTableSpares::Key(ResultTable->TableData->FieldManager->FieldDefs);
        spares_ = context.Spares;
      }
    } else {
      // The keys it was kept under hold for it again.
      resultFields_ = std::move(asked);
      resultMade_ = std::move(made);
      spares_ = context.Spares;
    }
    ResultTable->Temporary = true;
    resultTemporary_ = true;
  }
  TABSTableCursor& cursor = *ResultTable;
  // A temporary result keeps its records in the order they were written, and an index reads
  // equal keys in that order too: rows sorted in memory and written in their order need no
  // index. Past the memory bound (or for keys sorted by collation, or BLOB columns written
  // at posting) the index sorts. (Measured against SQLite: ORDER BY two integer columns of
  // 1,000,000 rows of a database file sorted by the index alone fell from 2.03 to 0.74 times
  // SQLite's speed, and of 200,000 rows on MEMORY from 2.02 to 0.95.)
  // A table input that reads its rows in the order asked for needs neither.
  const bool inputOrdered = LeftInput && !RightInput && LeftInput->DeliversOfferedOrder();
  std::unique_ptr<TABSRowSorter> sorter;
  if (HasOrder() && !toTarget && !inputOrdered && TABSRowSorter::CanSort(cursor.TableFieldDefs, OrderFields)) {
    bool blobs = false;
    for (Integer i = 0; i < cursor.TableFieldDefs.Count(); ++i)
      blobs = blobs || cursor.TableFieldDefs.GetFieldDef(i)->IsBlob();
    if (!blobs)
      sorter = std::make_unique<TABSRowSorter>(cursor.TableFieldDefs, OrderFields, OrderDirections,
                                               cursor.TableFieldDefs.GetRecordSize(), MostSortedBytes);
  }
  // A result table that needs nothing of an insert beyond the record's bytes takes its rows
  // many at a time.
  // Every BLOB value is stored for the record as its column is written (CopyColumnToResult, the
  // kept columns below): the records are complete when posted.
  auto* const temporary = toTarget ? nullptr : dynamic_cast<TABSTemporaryTableData*>(cursor.TableData);
  TABSTemporaryTableData* plain = temporary != nullptr && temporary->TakesPlainRecords(true) ? temporary : nullptr;
  const std::size_t plainSize = plain != nullptr ? static_cast<std::size_t>(plain->RecordManager->RecordSize) : 0;
  // (The room for them doubles up to a batch: a result of a few rows clears little.)
  constexpr std::size_t kPlainBatch = 256, kFirstPlainRoom = 8;
  // The first rows are staged here, in place; more in a block of their own.
  alignas(std::max_align_t) Byte inPlace[1024];
  std::unique_ptr<Byte[]> stagedBlock;
  Byte* staged = nullptr;
  std::size_t stagedRows = 0, stagedRoom = 0;
  auto flush = [&] {
    if (stagedRows == 0) return;
    const bool done = plain->AppendPlainRecords(&cursor, staged, static_cast<Integer>(stagedRows), true);
    stagedRows = 0;
    if (!done) throw EABSException(10134, "Cannot insert record into temporary table");
  };
  auto postCurrent = [&] {
    // (A BLOB stream left open on the cursor would be stored at posting: never here, but
    // such a record would take the general way, after those staged.)
    if (plain == nullptr || cursor.BlobStreams.Count() != 0) {
      if (plain != nullptr) flush();
      PostCursorRecord(cursor, true);
      return;
    }
    if (stagedRows == stagedRoom) {
      const std::size_t room = std::min(kPlainBatch, std::max(kFirstPlainRoom, stagedRoom * 2));
      // (The room only grows: where it fits in place, the rows staged so far are there.)
      if (room * plainSize <= sizeof inPlace) {
        staged = inPlace;
      } else {
        auto grown = std::make_unique_for_overwrite<Byte[]>(room * plainSize);
        if (stagedRows > 0) std::memcpy(grown.get(), staged, stagedRows * plainSize);
        stagedBlock = std::move(grown);
        staged = stagedBlock.get();
      }
      stagedRoom = room;
    }
    std::memcpy(staged + stagedRows * plainSize, cursor.CurrentRecord, plainSize);
    if (++stagedRows == kPlainBatch) flush();
  };
  auto post = [&](const Byte* record) {
    std::memcpy(cursor.CurrentRecord, record, static_cast<std::size_t>(cursor.TableFieldDefs.GetRecordSize()));
    postCurrent();
  };
  // BLOB columns are copied from their source record, and so are numbers and other values
  // of fixed size, and text, where the source field has the result's layout (CopyColumnToResult).
  struct TWrittenColumn {
    TFixedColumn Fixed;   // copied as bytes from its source record, where Fixed.Source is set
    bool Copied = false;  // else by CopyColumnToResult
    std::unique_ptr<TKeptColumn> Kept;  // a computed column kept by its inputs' records
  };
  std::vector<TWrittenColumn> writtenColumns(written.size());
  for (std::size_t k = 0; k < written.size(); ++k) {
    const TABSBaseDataType type = Columns[static_cast<std::size_t>(written[k])].BaseType;
    writtenColumns[k].Copied = IsBlobDataType(type) || !IsStringDataType(type);
    if (!IsBlobDataType(type)) writtenColumns[k].Fixed = FixedColumn(*this, written[k], cursor, static_cast<Integer>(k));
  }
  // The computed columns whose values are kept: planned at the first row, once the producer
  // has said which records stay. A BLOB value is shared by the records that take it only in a
  // temporary result, whose store appends values and never changes one once written.
  bool planned = false;
  auto planKeptColumns = [&] {
    planned = true;
    for (std::size_t k = 0; k < written.size(); ++k) {
      const TABSFieldLink& c = Columns[static_cast<std::size_t>(written[k])];
      if (!c.Computed || c.Aggregate || !c.Expression || c.Expression->Root == nullptr) continue;
      const TABSFieldDef* f = cursor.TableFieldDefs.GetFieldDef(static_cast<Integer>(k));
      if (f == nullptr || (f->IsBlob() && temporary == nullptr)) continue;
      std::vector<const TABSCursor*> reads;
      if (!ReadsOnlyStableRecords(c.Expression->Root, StableRecordCursors, reads)) continue;
      auto kept = std::make_unique<TKeptColumn>();
      kept->Records.assign(reads.size(), nullptr);
      kept->Cursors = std::move(reads);
      kept->Field = static_cast<Integer>(k);
      kept->Offset = static_cast<std::size_t>(f->MemoryOffset);
      kept->Size = static_cast<std::size_t>(f->MemorySize);
      kept->Image.assign(kept->Size, 0);
      writtenColumns[k].Kept = std::move(kept);
    }
  };
  // The distinct columns' fields in the result: the leading output fields nearly always (a
  // key of the first fields); otherwise those listed. A name that is no column written
  // leaves the rows distinct over every output column.
  // Repeats are told by the keys of the rows written, kept in memory while the rows are
  // produced, not by a unique index of the result table asked before each insert. (Measured
  // against SQLite: SELECT DISTINCT of one integer column over 200,000 rows with 1,000
  // values, each row asked of such an index after equal neighbours were passed over, fell
  // from 2.56 to 0.32 times SQLite's speed; and a table with an index is not kept for the
  // next result, which took 10,000 short statements from 1.07 to 0.78 times SQLite's speed.)
  std::vector<Integer> distinctFields;
  bool distinctLeading = true;
  if (Distinct) {
    for (Integer column : DistinctColumns) {
      const auto at = std::find(written.begin(), written.end(), column);
      if (column < 0 || at == written.end()) {
        distinctFields.clear();
        break;
      }
      const Integer field = static_cast<Integer>(at - written.begin());
      if (std::find(distinctFields.begin(), distinctFields.end(), field) == distinctFields.end())
        distinctFields.push_back(field);
    }
    for (std::size_t k = 0; k < distinctFields.size(); ++k)
      distinctLeading = distinctLeading && distinctFields[k] == static_cast<Integer>(k);
    distinctLeading = distinctLeading && (distinctFields.empty() || distinctFields.size() == outputs);
  }
  std::unordered_set<std::string> seen;
  Int64 row = 0, written_rows = 0;
  ProduceRows([&] {
    ++row;
    if (RowLimit >= 0 && written_rows >= RowLimit) return false;
    if (FirstRow > 0 && row < FirstRow) return true;
    if (Condition && !Condition->IsEmpty() && !Condition->EvaluateBoolean()) return true;
    if (!planned) planKeptColumns();
    cursor.InitRecordBuffer(cursor.CurrentRecord, false);
    for (std::size_t k = 0; k < written.size(); ++k) {
      if (TKeptColumn* kept = writtenColumns[k].Kept.get()) {
        if (kept->Holds()) {
          kept->Put(cursor.CurrentRecord);
          continue;
        }
        CopyColumnToResult(written[k], static_cast<Integer>(k));
        kept->Take(cursor.CurrentRecord);
        continue;
      }
      const TFixedColumn& fixed = writtenColumns[k].Fixed;
      // (A side of an outer join without a row reads as nulls: the general way.)
      if (fixed.Source != nullptr && fixed.Source->CurrentRecord != nullptr && !LeftRowNull && !RightRowNull) {
        const Byte* record = fixed.Source->CurrentRecord;
        if (GetBufferBit(fixed.From, record)) {
          SetBufferBit(true, fixed.To, cursor.CurrentRecord);
          continue;
        }
        if (fixed.TextUnit == 0) {
          std::memcpy(cursor.CurrentRecord + fixed.ToOffset, record + fixed.FromOffset,
                      static_cast<std::size_t>(fixed.Size));
          SetBufferBit(false, fixed.To, cursor.CurrentRecord);
          continue;
        }
        if (CopyText(fixed, record, cursor.CurrentRecord)) {
          SetBufferBit(false, fixed.To, cursor.CurrentRecord);
          continue;
        }
      }
      if (writtenColumns[k].Copied) {
        CopyColumnToResult(written[k], static_cast<Integer>(k));
        continue;
      }
      GetColumnValue(written[k], ScratchValue);
      cursor.SetFieldValue(ScratchValue, static_cast<Integer>(k), nullptr, true);
    }
    if (Distinct &&
        !seen.insert(distinctLeading ? RowKey(cursor, outputs) : RowKey(cursor, distinctFields)).second)
      return true;
    if (sorter && !sorter->Add(cursor.CurrentRecord)) {
      // Too many rows to sort here: the ones kept go first, as produced, and the index sorts.
      std::vector<Byte> current(cursor.CurrentRecord, cursor.CurrentRecord + cursor.TableFieldDefs.GetRecordSize());
      sorter->WriteInOrderAdded(post);
      sorter.reset();
      post(current.data());
    } else if (!sorter) {
      postCurrent();
    }
    ++written_rows;
    return true;
  });
  RowLimit = -1;
  if (sorter) sorter->WriteSorted(post);
  flush();
  if (!sorter && HasOrder() && !toTarget && !inputOrdered) SortCursor(cursor);
  if (ProjectionApplied && !toTarget) {
    // Each projected column was written once, as the field of its place in written.
    std::vector<Integer> fieldNumbers;
    std::vector<AnsiString> displayNames;
    fieldNumbers.reserve(ProjectedColumns.size());
    displayNames.reserve(ProjectedColumns.size());
    for (Integer i : ProjectedColumns) {
      fieldNumbers.push_back(static_cast<Integer>(std::find(written.begin(), written.end(), i) - written.begin()));
      displayNames.push_back(Columns[static_cast<std::size_t>(i)].DisplayName);
    }
    cursor.KeepVisibleFields = true;
    cursor.SetProjection(fieldNumbers, displayNames);
  }
  for (TABSFieldLink& c : Columns) {
    c.SourceDataSet = nullptr;
    c.SourceOperator = nullptr;
    c.Computed = c.Aggregate = false;
    c.Expression.reset();
  }
  for (std::size_t k = 0; k < written.size(); ++k) {
    TABSFieldLink& c = Columns[static_cast<std::size_t>(written[k])];
    c.SourceDataSet = &cursor;
    c.SourceIndex = static_cast<Integer>(k);
  }
  LeftInput.reset();
  RightInput.reset();
  Materialized = true;
}

void TABSAO::FirstResultRow() {
  ResultTable->First();
  eof_ = ResultTable->GetRecord(gmNext) != grOk;
}

void TABSAO::NextResultRow() { eof_ = ResultTable->GetRecord(gmNext) != grOk; }

std::unique_ptr<TABSTableCursor> TABSAO::TakeResultCursor() {
  resultTemporary_ = false;
  return std::move(ResultTable);
}
