#include "dbengine/sql/expr_subquery_node.h"

#include <algorithm>
#include <tuple>
#include <utility>
#include <unordered_map>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/relational_operator.h"
#include "dbengine/storage/cursor.h"

TABSSubqueryStatementFactory SubqueryStatementFactory = nullptr;

struct TABSExprNodeSubquery::TKeptAnswer {
  Int64 RecordCount = 0;
  Integer FieldCount = 0;
  // IN and the quantified comparisons: the first column of every row; scalar and row
  // values: the first row; EXISTS: nothing.
  std::deque<TABSVariant> Values;
};

namespace {

// Rows of one answer and values of all answers that are kept at most: beyond them the
// query runs again, as it always did.
constexpr std::size_t kKeptRows = 512;
constexpr std::size_t kKeptValues = std::size_t{1} << 20;
// Answers with too many rows to keep after which a subquery stops trying.
constexpr Integer kTooLargeAnswers = 16;

struct TOuterField {
  Integer FieldNo, Offset, Size;
  bool operator<(const TOuterField& o) const {
    return std::tie(FieldNo, Offset, Size) < std::tie(o.FieldNo, o.Offset, o.Size);
  }
  bool operator==(const TOuterField& o) const {
    return FieldNo == o.FieldNo && Offset == o.Offset && Size == o.Size;
  }
};

// A column of the enclosing operator's row that the query reads, with what tells its meaning
// in another operator made from the same statement.
struct TOuterColumn {
  Integer Column;
  AnsiString TableName, ResolvedName;
  TABSBaseDataType Type;
  bool operator<(const TOuterColumn& o) const { return Column < o.Column; }
  bool operator==(const TOuterColumn& o) const {
    return Column == o.Column && Type == o.Type && TableName == o.TableName && ResolvedName == o.ResolvedName;
  }
};

// The kept answers of one subquery (one place in one statement, used one way).
struct TKeptSubquery {
  bool FieldsKnown = false;  // after the first run
  bool Usable = true;
  Integer TooLarge = 0;
  AnsiString OuterTable;
  Integer OuterRecordSize = 0;
  std::vector<TOuterField> Fields;  // of the outer row, that the query reads
  // Where the query reads an enclosing operator's row instead: the columns read.
  bool ByColumns = false;
  std::vector<TOuterColumn> Columns;
  std::unordered_map<std::string, TABSExprNodeSubquery::TKeptAnswer> Answers;  // by their bytes
};

struct TAnswerStore {
  Integer Depth = 0;
  bool Allowed = false;
  Cardinal Epoch = 0;  // of the outermost scope
  std::size_t Values = 0;
  std::unordered_map<std::string, TKeptSubquery> Subqueries;
  std::unordered_map<std::string, bool> Correlated;  // by the subquery's text
};
thread_local TAnswerStore answers;

// The fields of one cursor (or the columns of one operator) that field nodes are bound to
// while a subquery runs.
struct TFieldCollector {
  const TABSCursor* Cursor;
  std::vector<TOuterField> Fields;
  const TABSAO* Op = nullptr;
  std::vector<Integer> Columns;
};
thread_local std::vector<TFieldCollector*> collectors;

// Gathers, into collector, what the outer row gives the query while run runs.
template <class F>
auto RunCollecting(TFieldCollector& collector, F run) -> decltype(run()) {
  collectors.push_back(&collector);
  try {
    auto result = run();
    collectors.pop_back();
    return result;
  } catch (...) {
    collectors.pop_back();
    throw;
  }
}

thread_local std::vector<TABSOuterScope> outerScopes;
thread_local std::vector<TABSAO*> queryLevels;

// The records of outer scans that stand in a cursor's CurrentRecord while a subquery runs.
thread_local std::vector<std::pair<const TABSCursor*, const Byte*>> outerImages;

class TOuterImageEntry {
 public:
  TOuterImageEntry(const TABSCursor* cursor, const Byte* record) : pushed_(cursor != nullptr) {
    if (pushed_) outerImages.emplace_back(cursor, record);
  }
  ~TOuterImageEntry() {
    if (pushed_) outerImages.pop_back();
  }
  TOuterImageEntry(const TOuterImageEntry&) = delete;
  TOuterImageEntry& operator=(const TOuterImageEntry&) = delete;

 private:
  bool pushed_;
};

bool Holds(Byte opCode, TABSCompareResult c) {
  return opCode == op::Equal          ? c == crEqual
         : opCode == op::NotEqual     ? c != crEqual
         : opCode == op::Greater      ? c == crGreater
         : opCode == op::Less         ? c == crLess
         : opCode == op::GreaterEqual ? c != crLess
                                      : c != crGreater;
}

}  // namespace

TABSSubqueryAnswerScope::TABSSubqueryAnswerScope(bool allowed) {
  if (answers.Depth++ == 0) {
    answers.Allowed = allowed;
    ++answers.Epoch;
  } else if (!allowed) {
    answers.Allowed = false;
  }
}

TABSSubqueryAnswerScope::~TABSSubqueryAnswerScope() {
  if (--answers.Depth > 0) return;
  answers.Subqueries.clear();
  answers.Correlated.clear();
  answers.Values = 0;
  answers.Allowed = false;
}

TABSOuterScopeEntry::TABSOuterScopeEntry(TABSAO* op, TABSCursor* cursor, bool barrier) : index_(outerScopes.size()) {
  outerScopes.push_back({op, cursor, barrier, false});
}

TABSOuterScopeEntry::~TABSOuterScopeEntry() { outerScopes.resize(index_); }

bool TABSOuterScopeEntry::ReadsFurther() const { return outerScopes[index_].ReadsFurther; }

const std::vector<TABSOuterScope>& OuterScopes() { return outerScopes; }

TABSQueryLevelEntry::TABSQueryLevelEntry(TABSAO* tree) : index_(queryLevels.size()) { queryLevels.push_back(tree); }

TABSQueryLevelEntry::~TABSQueryLevelEntry() { queryLevels.resize(index_); }

const std::vector<TABSAO*>& QueryLevels() { return queryLevels; }

bool IsOuterRecordImage(const TABSCursor* cursor, const Byte* record) {
  for (const auto& [c, r] : outerImages)
    if (c == cursor && r == record) return true;
  return false;
}

void NoteReadFurtherOut(std::size_t index) {
  for (std::size_t i = index + 1; i < outerScopes.size(); ++i) outerScopes[i].ReadsFurther = true;
}

void NoteCursorFieldBound(const TABSCursor& cursor, Integer fieldNo, Integer offset, Integer size) {
  for (TFieldCollector* c : collectors)
    if (c->Cursor == &cursor) c->Fields.push_back({fieldNo, offset, size});
}

void NoteOperatorColumnBound(const TABSAO& op, Integer column) {
  for (TFieldCollector* c : collectors)
    if (c->Op == &op) c->Columns.push_back(column);
}

TABSExprNodeSubquery::TABSExprNodeSubquery(bool oneField, TABSLexer* lexer, TObject* query, bool oneRow,
                                           bool rowsOnly)
    : TABSExprNode(0), oneField_(oneField), oneRow_(oneRow), rowsOnly_(rowsOnly), lexer_(lexer), query_(query),
      commandNo_(lexer->GetCurrentCommandNo()), tokenNo_(lexer->GetPosition()) {
  TToken t;
  lexer->GetCurrentToken(t);
  if (SubqueryStatementFactory == nullptr)
    throw EABSException(30510, "Subquery is not supported here at line %d, column %d", {t.LineNum, t.ColumnNum});
  // Parsing now surfaces syntax errors; the statement is made again when it is run.
  SubqueryStatementFactory(*lexer, query);
  // The tokens name the subquery's kept answers (with the lexer and the place, as a
  // parameter's value is not among them); a query that reads the clock or draws random
  // numbers answers anew each time.
  if (lexer->GetCurrentCommandNo() == commandNo_) {
    text_.assign(reinterpret_cast<const char*>(&lexer_), sizeof lexer_);
    text_.append(reinterpret_cast<const char*>(&commandNo_), sizeof commandNo_);
    text_.append(reinterpret_cast<const char*>(&tokenNo_), sizeof tokenNo_);
    for (Integer at = tokenNo_ - lexer->GetPosition(); at < 0; ++at) {
      const TToken* token = lexer->TokenAt(at);
      if (token == nullptr) break;
      if (token->TokenType == tktReservedWord)
        for (SmallInt id : {kw::RAND, kw::NOW, kw::SYSDATE, kw::CURRENT_DATE, kw::CURRENT_TIME, kw::CURRENT_TIMESTAMP})
          if (token->ReservedWordId == id) variesByItself_ = true;
      text_ += static_cast<char>(token->TokenType);
      text_ += token->Text;
      text_ += '\0';
    }
  } else {
    variesByItself_ = true;
  }
}

bool TABSExprNodeSubquery::Correlated() {
  if (correlatedKnown_) return correlated_;
  // Asked once the whole statement is read: which names the queries around this one
  // expose decides whether a qualifier inside means a table of its own.
  // A subquery made again while a query's rows are made (every run of a correlated one
  // parses the subqueries inside it anew) has the tables it had the first time: whether it
  // depends on an outer row is asked once, not by building its plan at every run.
  const bool remembered = answers.Depth > 0 && answers.Allowed && !text_.empty();
  const auto known = remembered ? answers.Correlated.find(text_) : answers.Correlated.end();
  if (known != answers.Correlated.end()) {
    correlated_ = known->second;
  } else {
    correlated_ = !CanEvaluateAt(nullptr, nullptr, false, nullptr);
    if (remembered) answers.Correlated.emplace(text_, correlated_);
  }
  correlatedKnown_ = true;
  return correlated_;
}

TABSExprNodeSubquery::~TABSExprNodeSubquery() = default;

std::unique_ptr<TABSSubqueryStatement> TABSExprNodeSubquery::MakeStatement() {
  const Integer command = lexer_->GetCurrentCommandNo(), position = lexer_->GetPosition();
  lexer_->SetCurrentCommandNo(commandNo_);
  lexer_->SetPosition(tokenNo_);
  std::unique_ptr<TABSSubqueryStatement> s;
  try {
    s = SubqueryStatementFactory(*lexer_, query_);
  } catch (...) {
    lexer_->SetCurrentCommandNo(command);
    lexer_->SetPosition(position);
    throw;
  }
  lexer_->SetCurrentCommandNo(command);
  lexer_->SetPosition(position);
  if (rowsOnly_) s->AskRowsOnly();
  return s;
}

bool TABSExprNodeSubquery::CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool, TABSCursor* outerCursor) {
  // The query is built with op as the row around it; the context of the query op belongs
  // to lies one scope further out. Asked without any context, nothing outside is visible.
  TABSOuterScopeEntry scope(outerOp, outerCursor, op == nullptr && outerOp == nullptr && outerCursor == nullptr);
  return MakeStatement()->ConditionsTakenOver(op);
}

TABSSubqueryStatement& TABSExprNodeSubquery::RunOnce() {
  // The query that KeptAnswer ran without keeping its answer is not run again.
  if (ran_ != nullptr) return *std::exchange(ran_, nullptr);
  return Run();
}

TABSSubqueryStatement& TABSExprNodeSubquery::Run() {
  if (statement_ != nullptr && !Correlated()) return *statement_;
  std::unique_ptr<TABSSubqueryStatement> s = MakeStatement();
  Byte* saved = outerCursor_ != nullptr ? outerCursor_->CurrentRecord : nullptr;
  if (outerCursor_ != nullptr && outerBuffer_ != nullptr) outerCursor_->CurrentRecord = outerBuffer_;
  try {
    // A record the outer query's scan is judging stands in for the cursor's own: its BLOBs
    // are read from the record itself, not from the record the cursor stands on.
    const bool image = outerCursor_ != nullptr && outerBuffer_ != nullptr && outerBuffer_ != saved;
    TOuterImageEntry imageEntry(image ? outerCursor_ : nullptr, outerBuffer_);
    // The queries inside this one may read the rows of the scopes around it too.
    TABSOuterScopeEntry scope(enclosing_, outerCursor_, false);
    s->Execute(outerCursor_, enclosing_);
    readsFurther_ = scope.ReadsFurther();
    if (oneField_ && s->GetFieldCount() != 1)
      throw EABSException(20246, "Subquery must have only one result field, but subquery's FieldCount=%d",
                          {s->GetFieldCount()});
    if (oneRow_ && s->GetRecordCount() == 0)
      throw EABSException(20249, "Subquery must have one row, but it contains 0 rows");
    if (oneRow_ && s->GetRecordCount() > 1) throw EABSException(20247, "Subquery must have only one row");
  } catch (...) {
    if (outerCursor_ != nullptr) outerCursor_->CurrentRecord = saved;
    throw;
  }
  if (outerCursor_ != nullptr) outerCursor_->CurrentRecord = saved;
  statement_ = std::move(s);
  return *statement_;
}

const TABSExprNodeSubquery::TKeptAnswer* TABSExprNodeSubquery::KeptAnswer(char use) {
  // A subquery in a table's filter reads nothing of its outer row but the fields of that
  // row; one in an operator's condition reads nothing of it but the values of its columns
  // (computed ones too: the answer is kept by the values read, whatever made them).
  if (!Correlated() || variesByItself_ || answers.Depth == 0 || !answers.Allowed || text_.empty()) return nullptr;
  if (enclosing_ != nullptr) return outerCursor_ == nullptr ? KeptOperatorAnswer(use) : nullptr;
  if (outerCursor_ == nullptr || outerBuffer_ == nullptr) return nullptr;
  // The entry is looked up by the subquery's text once per query and use.
  if (keptEpoch_ != answers.Epoch || keptUse_ != use || kept_ == nullptr) {
    kept_ = &answers.Subqueries[use + text_];
    keptEpoch_ = answers.Epoch;
    keptUse_ = use;
  }
  TKeptSubquery& kept = *static_cast<TKeptSubquery*>(kept_);
  if (!kept.Usable) return nullptr;
  const Integer recordSize = outerCursor_->RecordBufferSize;
  // The answer's key: the bytes of the fields read, or only their null marks.
  std::string key;
  auto makeKey = [&] {
    for (const TOuterField& f : kept.Fields) {
      if (GetBufferBit(f.FieldNo, outerBuffer_)) {
        key += '\0';
        continue;
      }
      key += '\1';
      key.append(reinterpret_cast<const char*>(outerBuffer_) + f.Offset, static_cast<std::size_t>(f.Size));
    }
  };
  if (kept.FieldsKnown) {
    if (kept.ByColumns || kept.OuterRecordSize != recordSize || kept.OuterTable != outerCursor_->TableName)
      return nullptr;
    makeKey();
    auto found = kept.Answers.find(key);
    if (found != kept.Answers.end()) return &found->second;
  }
  // The query runs; the fields of the outer row bound meanwhile are the ones it reads.
  TFieldCollector collector{outerCursor_, {}, nullptr, {}};
  TABSSubqueryStatement* s = RunCollecting(collector, [this] { return &Run(); });
  // An answer that depends on a row further out than the outer one is not told apart by
  // the outer row's fields.
  if (readsFurther_) kept.Usable = false;
  std::sort(collector.Fields.begin(), collector.Fields.end());
  collector.Fields.erase(std::unique(collector.Fields.begin(), collector.Fields.end()), collector.Fields.end());
  for (const TOuterField& f : collector.Fields)
    if (f.FieldNo < 0 || f.Offset < 0 || f.Size < 0 || f.Offset + f.Size > recordSize) kept.Usable = false;
  if (!kept.FieldsKnown && kept.Usable) {
    kept.FieldsKnown = true;
    kept.Fields = collector.Fields;
    kept.OuterTable = outerCursor_->TableName;
    kept.OuterRecordSize = recordSize;
    makeKey();
  } else if (kept.Fields != collector.Fields) {
    // Not the same reading of the outer row as before: nothing kept is trusted.
    kept.Usable = false;
  }
  return KeepAnswer(use, kept_, *s, key);
}

const TABSExprNodeSubquery::TKeptAnswer* TABSExprNodeSubquery::KeepAnswer(char use, void* keptSubquery,
                                                                           TABSSubqueryStatement& statement,
                                                                           const std::string& key) {
  TKeptSubquery& kept = *static_cast<TKeptSubquery*>(keptSubquery);
  TABSSubqueryStatement* s = &statement;
  auto answer = std::make_unique<TKeptAnswer>();
  answer->RecordCount = s->GetRecordCount();
  answer->FieldCount = s->GetFieldCount();
  if (use == 'I') {
    if (answer->RecordCount > static_cast<Int64>(kKeptRows) || !s->ReadFirstColumn(kKeptRows, answer->Values)) {
      if (++kept.TooLarge >= kTooLargeAnswers) kept.Usable = false;
      answer.reset();
    }
  } else if (use == 'V' && answer->RecordCount > 0) {
    for (Integer i = 0; i < answer->FieldCount; ++i) s->GetFirstRowValue(i, answer->Values.emplace_back());
  }
  if (answer == nullptr) {
    ran_ = s;
    return nullptr;
  }
  if (!kept.Usable) kept.Answers.clear();
  if (!kept.Usable || answers.Values + answer->Values.size() + 1 > kKeptValues) {
    lastAnswer_ = std::move(answer);
    return lastAnswer_.get();
  }
  answers.Values += answer->Values.size() + 1;
  return &(kept.Answers[key] = std::move(*answer));
}

const TABSExprNodeSubquery::TKeptAnswer* TABSExprNodeSubquery::KeptOperatorAnswer(char use) {
  if (keptEpoch_ != answers.Epoch || keptUse_ != use || kept_ == nullptr) {
    kept_ = &answers.Subqueries[use + text_];
    keptEpoch_ = answers.Epoch;
    keptUse_ = use;
  }
  TKeptSubquery& kept = *static_cast<TKeptSubquery*>(kept_);
  if (!kept.Usable) return nullptr;
  TABSAO& op = *enclosing_;
  // The answer's key: per column read, its value's type, null mark and bytes.
  std::string key;
  TABSVariant& value = keyValue_;
  auto makeKey = [&] {
    for (const TOuterColumn& c : kept.Columns) {
      value.Clear(btUnknown);
      op.GetColumnValue(c.Column, value);
      key += static_cast<char>(value.GetDataType());
      if (value.IsNull() || value.GetDataBuffer() == nullptr) {
        key += '\0';
        continue;
      }
      const Integer size = value.GetDataSize();
      key += '\1';
      key.append(reinterpret_cast<const char*>(&size), sizeof size);
      key.append(static_cast<const char*>(value.GetDataBuffer()), static_cast<std::size_t>(std::max<Integer>(size, 0)));
    }
  };
  // The columns mean the same in another operator made from the same statement (a query
  // around this one that is run again builds its operators anew).
  auto describe = [&op](const std::vector<Integer>& columns) {
    std::vector<TOuterColumn> described;
    for (Integer i : columns) {
      if (i < 0 || i >= op.ColumnCount()) return std::vector<TOuterColumn>();
      const TABSAOColumn& c = op.Column(i);
      described.push_back({i, c.TableName, c.Name, c.BaseType});
    }
    return described;
  };
  if (kept.FieldsKnown) {
    if (!kept.ByColumns) return nullptr;
    if (checkedOp_ != &op) {
      std::vector<Integer> columns;
      for (const TOuterColumn& c : kept.Columns) columns.push_back(c.Column);
      if (describe(columns) != kept.Columns) return nullptr;
      checkedOp_ = &op;
    }
    makeKey();
    auto found = kept.Answers.find(key);
    if (found != kept.Answers.end()) return &found->second;
  }
  // The query runs; the columns of the operator bound meanwhile are the ones it reads.
  TFieldCollector collector{nullptr, {}, &op, {}};
  TABSSubqueryStatement* s = RunCollecting(collector, [this] { return &Run(); });
  if (readsFurther_) kept.Usable = false;
  std::sort(collector.Columns.begin(), collector.Columns.end());
  collector.Columns.erase(std::unique(collector.Columns.begin(), collector.Columns.end()), collector.Columns.end());
  const std::vector<TOuterColumn> columns = describe(collector.Columns);
  // A column read as a BLOB's content is not told apart by the reference its record holds.
  if (columns.size() != collector.Columns.size()) kept.Usable = false;
  for (const TOuterColumn& c : columns)
    if (IsBlobDataType(c.Type)) kept.Usable = false;
  if (!kept.FieldsKnown && kept.Usable) {
    kept.FieldsKnown = true;
    kept.ByColumns = true;
    kept.Columns = columns;
    checkedOp_ = &op;
    makeKey();
  } else if (!kept.ByColumns || kept.Columns != columns) {
    kept.Usable = false;
  }
  return KeepAnswer(use, kept_, *s, key);
}

TABSVariant* TABSExprNodeSubquery::GetValue() {
  if (const TKeptAnswer* kept = KeptAnswer('V')) {
    if (kept->RecordCount == 0) Value->SetNull();
    else Value->Assign(kept->Values[0]);
    return Value.get();
  }
  TABSSubqueryStatement& s = RunOnce();
  if (s.GetRecordCount() == 0) Value->SetNull();
  else s.GetFirstRowValue(0, *Value);
  return Value.get();
}

void TABSExprNodeSubquery::EvaluateRow() {
  if (const TKeptAnswer* kept = KeptAnswer('V')) {
    rowValues_.resize(static_cast<std::size_t>(kept->FieldCount));
    for (std::size_t i = 0; i < rowValues_.size(); ++i) {
      if (!rowValues_[i]) rowValues_[i] = std::make_unique<TABSVariant>();
      if (kept->RecordCount == 0) rowValues_[i]->SetNull();
      else rowValues_[i]->Assign(kept->Values[i]);
    }
    return;
  }
  TABSSubqueryStatement& s = RunOnce();
  rowValues_.resize(static_cast<std::size_t>(s.GetFieldCount()));
  for (std::size_t i = 0; i < rowValues_.size(); ++i) {
    if (!rowValues_[i]) rowValues_[i] = std::make_unique<TABSVariant>();
    if (s.GetRecordCount() == 0) rowValues_[i]->SetNull();
    else s.GetFirstRowValue(static_cast<Integer>(i), *rowValues_[i]);
  }
}

TABSVariant* TABSExprNodeSubquery::GetRowValue(Integer index) {
  if (index < 0 || index >= static_cast<Integer>(rowValues_.size())) return nullptr;
  return rowValues_[static_cast<std::size_t>(index)].get();
}

void TABSExprNodeSubquery::BindToOperators(TABSAO* first, TABSAO*, TABSCursor*) {
  enclosing_ = first;
  checkedOp_ = nullptr;
}

void TABSExprNodeSubquery::BindToCursor(TABSCursor* cursor, TABSAO*, TABSCursor*) {
  outerCursor_ = cursor;
  if (cursor != nullptr) BindRecordBuffer(cursor->CurrentRecord, true);
}

void TABSExprNodeSubquery::BindRecordBuffer(Byte* buffer, bool) { outerBuffer_ = buffer; }

std::unique_ptr<TABSSubqueryStatement> TABSExprNodeSubquery::MakeTypedStatement() {
  // The select list may read the row around (SELECT COUNT(*) + R.E FROM P): the query is
  // built beside the operator it is bound to, whose columns give such a name its type.
  auto s = MakeStatement();
  s->ConditionsTakenOver(enclosing_);
  return s;
}

TABSAdvancedDataType TABSExprNodeSubquery::GetDataType() { return MakeTypedStatement()->GetFirstColumnType(); }

Integer TABSExprNodeSubquery::GetDataSize() { return MakeTypedStatement()->GetFirstColumnSize(); }

bool TABSExprNodeSubquery::Exists() {
  if (const TKeptAnswer* kept = KeptAnswer('E')) return kept->RecordCount > 0;
  return RunOnce().GetRecordCount() > 0;
}

bool TABSExprNodeSubquery::Contains(const TABSVariant& probe) {
  if (!Correlated() && cacheValid_ && probe.Compare(cachedProbe_) == crEqual) return cachedIn_;
  bool found = false;
  if (const TKeptAnswer* kept = KeptAnswer('I')) {
    // As the result is searched: a row whose first column equals the probe.
    for (const TABSVariant& value : kept->Values)
      if (value.Compare(probe) == crEqual) {
        found = true;
        break;
      }
  } else {
    found = RunOnce().LocateFirstColumn(probe);
  }
  cachedProbe_.Assign(probe);
  cachedIn_ = found;
  cacheValid_ = true;
  return found;
}

bool TABSExprNodeSubquery::CompareQuantified(Byte opCode, Byte quantifier, const TABSVariant& probe) {
  const TKeptAnswer* kept = KeptAnswer('I');
  TABSSubqueryStatement* s = kept == nullptr ? &RunOnce() : nullptr;
  // Over no rows every comparison holds for all of them and for none of them: ALL is true,
  // ANY false. An ALL that failed on no rows would drop every row of X > ALL (SELECT ...)
  // whenever the subquery finds nothing, rows that the same test written with NOT EXISTS keeps.
  if ((kept != nullptr ? kept->RecordCount : s->GetRecordCount()) == 0) return quantifier == 1;
  // The column goes to the left: "probe > column" is "column < probe".
  static const Byte turned[] = {0, op::Equal, op::NotEqual, op::Less, op::Greater, op::LessEqual, op::GreaterEqual};
  static const Byte negated[] = {0, op::NotEqual, op::Equal, op::LessEqual, op::GreaterEqual, op::Less, op::Greater};
  Byte o = turned[opCode];
  if (quantifier == 1) o = negated[o];
  bool found = false;
  if (kept != nullptr) {
    for (const TABSVariant& value : kept->Values)
      if (Holds(o, value.Compare(probe))) {
        found = true;
        break;
      }
  } else {
    found = s->FindFirstColumn(o, probe);
  }
  return quantifier == 1 ? !found : found;
}
