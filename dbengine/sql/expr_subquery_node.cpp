#include "dbengine/sql/expr_subquery_node.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/cursor.h"

TABSSubqueryStatementFactory SubqueryStatementFactory = nullptr;

TABSExprNodeSubquery::TABSExprNodeSubquery(bool oneField, TABSLexer* lexer, TObject* query, bool oneRow)
    : TABSExprNode(0), oneField_(oneField), oneRow_(oneRow), lexer_(lexer), query_(query),
      commandNo_(lexer->GetCurrentCommandNo()), tokenNo_(lexer->GetPosition()) {
  TToken t;
  lexer->GetCurrentToken(t);
  if (SubqueryStatementFactory == nullptr)
    throw EABSException(30510, "Subquery is not supported here at line %d, column %d", {t.LineNum, t.ColumnNum});
  // Parsing now surfaces syntax errors; the statement is made again when it is run.
  SubqueryStatementFactory(*lexer, query);
  correlated_ = !CanEvaluateAt(nullptr, nullptr, false, nullptr);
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
  return s;
}

bool TABSExprNodeSubquery::CanEvaluateAt(TABSAO* op, TABSAO*, bool, TABSCursor*) {
  return MakeStatement()->ConditionsTakenOver(op);
}

TABSSubqueryStatement& TABSExprNodeSubquery::Run() {
  if (statement_ != nullptr && !correlated_) return *statement_;
  std::unique_ptr<TABSSubqueryStatement> s = MakeStatement();
  Byte* saved = outerCursor_ != nullptr ? outerCursor_->CurrentRecord : nullptr;
  if (outerCursor_ != nullptr && outerBuffer_ != nullptr) outerCursor_->CurrentRecord = outerBuffer_;
  try {
    s->Execute(outerCursor_, enclosing_);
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

TABSVariant* TABSExprNodeSubquery::GetValue() {
  TABSSubqueryStatement& s = Run();
  if (s.GetRecordCount() == 0) Value->SetNull();
  else s.GetFirstRowValue(0, *Value);
  return Value.get();
}

void TABSExprNodeSubquery::EvaluateRow() {
  TABSSubqueryStatement& s = Run();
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

void TABSExprNodeSubquery::BindToOperators(TABSAO* first, TABSAO*, TABSCursor*) { enclosing_ = first; }

void TABSExprNodeSubquery::BindToCursor(TABSCursor* cursor, TABSAO*, TABSCursor*) {
  outerCursor_ = cursor;
  if (cursor != nullptr) BindRecordBuffer(cursor->CurrentRecord, true);
}

void TABSExprNodeSubquery::BindRecordBuffer(Byte* buffer, bool) { outerBuffer_ = buffer; }

TABSAdvancedDataType TABSExprNodeSubquery::GetDataType() {
  auto s = MakeStatement();
  s->ConditionsTakenOver(nullptr);
  return s->GetFirstColumnType();
}

Integer TABSExprNodeSubquery::GetDataSize() {
  auto s = MakeStatement();
  s->ConditionsTakenOver(nullptr);
  return s->GetFirstColumnSize();
}

bool TABSExprNodeSubquery::Exists() { return Run().GetRecordCount() > 0; }

bool TABSExprNodeSubquery::Contains(const TABSVariant& probe) {
  if (!correlated_ && cacheValid_ && probe.Compare(cachedProbe_) == crEqual) return cachedIn_;
  const bool found = Run().LocateFirstColumn(probe);
  cachedProbe_.Assign(probe);
  cachedIn_ = found;
  cacheValid_ = true;
  return found;
}

bool TABSExprNodeSubquery::CompareQuantified(Byte opCode, Byte quantifier, const TABSVariant& probe) {
  TABSSubqueryStatement& s = Run();
  // Over no rows every comparison holds for all of them and for none of them.
  if (s.GetRecordCount() == 0) return quantifier == 1;
  // The column goes to the left: "probe > column" is "column < probe".
  static const Byte turned[] = {0, op::Equal, op::NotEqual, op::Less, op::Greater, op::LessEqual, op::GreaterEqual};
  static const Byte negated[] = {0, op::NotEqual, op::Equal, op::LessEqual, op::GreaterEqual, op::Less, op::Greater};
  Byte o = turned[opCode];
  if (quantifier == 1) o = negated[o];
  const bool found = s.FindFirstColumn(o, probe);
  return quantifier == 1 ? !found : found;
}
