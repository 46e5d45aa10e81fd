#include "dbengine/sql/expression.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/sql_processor.h"
#include "dbengine/storage/cursor.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strings.h"

TABSExpression::~TABSExpression() { Clear(); }

void TABSExpression::EndError(Integer code) const {
  // A statement that ends where an expression should begin is reported at its last token,
  // as the statement parsers report their own ends: a fresh expression has no place of its own.
  const TToken* last = Lexer->TokenAt(Lexer->GetTokenCount() - 1 - Lexer->GetPosition());
  const TToken& at = last != nullptr ? *last : *Token;
  throw EABSException(code, "Unexpected end of SQL command found at line %d, column %d", {at.LineNum, at.ColumnNum});
}

void TABSExpression::Clear() {
  Changed();
  delete Root;
  Root = nullptr;
}

void TABSExpression::Changed() {
  compiled_.reset();
  compiledRoot_ = nullptr;
}

void TABSExpression::ParseFilter(TABSCursor* cursor, const AnsiString& text, bool partialCompare,
                                 bool caseInsensitive) {
  Clear();
  Cursor = cursor;
  PartialCompare = partialCompare;
  CaseInsensitive = caseInsensitive;
  // The lexer stays with the expression: subquery nodes read their text through it again
  // whenever they are typed or run, which a lexer freed after the parse would leave dangling.
  ownLexer_ = std::make_unique<TABSLexer>(text, false, nullptr);
  if (ownLexer_->GetCommandCount() == 0) throw EABSException(30119, "Blank SQL command");
  ownLexer_->NextCommand();
  // The tokens after the condition are left unread, as filters have always been taken: "A = 1
  // B" filters on A = 1, and "I =" on I alone (a comparison without its right operand is no
  // comparison, and the field before it stands as the condition). Stored filter texts may
  // rely on the tail being ignored; refusing it would turn them into errors on open.
  ParseCondition(nullptr, ownLexer_.get());
}

void TABSExpression::ParseCondition(TObject* query, TABSLexer* lexer) {
  Clear();
  Start(query, lexer);
  if (Token->TokenType == tktNone)
    EndError(30118);
  NodePtr root;
  try {
    root = ParseConditionRule();
  } catch (...) {
    ResetMemo();
    throw;
  }
  ResetMemo();
  if (!root) FoundError(30066, "Boolean expression expected, but '%s' found at line %d, column %d");
  Root = root.release();
  FlattenConjunction();
  if (Cursor != nullptr) Root->Prepare();
}

namespace {
// The names under which LASTAUTOINC opens its table: the query's own.
void TakeQueryNames(const TObject* query, AnsiString& databaseName, AnsiString& sessionName) {
  if (const auto* processor = dynamic_cast<const TABSSQLProcessor*>(query)) {
    databaseName = processor->DatabaseName;
    sessionName = processor->SessionName;
  }
}
}  // namespace

void TABSExpression::ParseValue(TObject* query, TABSLexer* lexer) {
  Clear();
  Start(query, lexer);
  TakeQueryNames(query, DatabaseName, SessionName);
  if (Token->TokenType == tktNone)
    EndError(30136);
  NodePtr root;
  try {
    root = ParseValueExpression();
  } catch (...) {
    ResetMemo();
    throw;
  }
  ResetMemo();
  Root = root.release();
}

void TABSExpression::ParseSubqueryExpression(TObject* query, TABSLexer* lexer) {
  Clear();
  Start(query, lexer);
  TakeQueryNames(query, DatabaseName, SessionName);
  if (Token->TokenType == tktNone)
    EndError(30497);
  NodePtr root;
  try {
    root = ParseSubquery(false, false);
  } catch (...) {
    ResetMemo();
    throw;
  }
  ResetMemo();
  Root = root.release();
}

bool TABSExpression::ParseDefaultValue(const AnsiString& text) {
  try {
    ownLexer_ = std::make_unique<TABSLexer>(text, true, nullptr);
    if (ownLexer_->GetCommandCount() == 0) return false;
    ownLexer_->NextCommand();
    ParseValue(nullptr, ownLexer_.get());
    return ownLexer_->GetCommandCount() == 1 && ownLexer_->GetPosition() + 1 >= ownLexer_->GetTokenCount();
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// ';'-separated names, each trimmed and upper-cased; empty inner items are kept, a
// trailing ';' adds none.
std::vector<AnsiString> SplitKeyFieldNames(const AnsiString& names) {
  std::vector<AnsiString> out;
  std::size_t start = 0;
  while (start < names.size()) {
    std::size_t end = names.find(';', start);
    if (end == AnsiString::npos) end = names.size();
    out.push_back(UpperCase(Trim(std::string_view(names).substr(start, end - start))));
    start = end + 1;
  }
  return out;
}

}  // namespace

void TABSExpression::ParseLocateKeys(TABSCursor* cursor, const AnsiString& keyFields, bool partial,
                                     bool caseInsensitive, const Variant& keyValues) {
  Clear();
  Cursor = cursor;
  StrictNull = 0;
  const std::vector<AnsiString> names = SplitKeyFieldNames(keyFields);
  const bool isArray = VarIsArray(keyValues);
  const Integer low = isArray ? VarArrayLowBound(keyValues, 1) : 0;
  const Integer count = isArray ? VarArrayHighBound(keyValues, 1) - low + 1 : 1;
  if (static_cast<Integer>(names.size()) != count)
    throw EABSException(30112, "Count of FieldNames (%d) not equal counts of KeyValues (%d)",
                        {static_cast<Integer>(names.size()), count});
  auto comparison = [&](const AnsiString& name, const Variant& v) {
    auto field = std::make_unique<TABSExprNodeField>(cursor, AnsiString(), name);
    TABSVariant value;
    const TABSBaseDataType t = field->BaseType;
    if ((t == btDate || t == btTime || t == btDateTime) &&
        (v.VarType() == varDouble || v.VarType() == varSingle || v.VarType() == varInteger ||
         v.VarType() == varInt64 || v.VarType() == varSmallint || v.VarType() == varByte)) {
      value.Clear(btDateTime);
      value.SetAsDateTime(v.AsDouble());
    } else {
      value.SetAsVariant(v);
    }
    return new TABSExprNodeComparison(op::Equal, field.release(), new TABSExprNodeConst(value), 0,
                                      caseInsensitive, partial);
  };
  std::unique_ptr<TABSExprNode> root;
  // An array of other than one value, none included (no names and an empty array), gives
  // the conjunction of its comparisons: with none, every record matches.
  if (isArray && count != 1) {
    root = std::make_unique<TABSExprNodeBoolean>(op::And);
    // Elements are read from the array's own lower bound: counted from 0, an array whose
    // bounds start elsewhere would be read outside them.
    for (Integer i = 0; i < count; ++i)
      root->AddOperand(comparison(names[static_cast<std::size_t>(i)], keyValues[low + i]));
  } else {
    // An array of one value compares its value: the array itself is no key.
    root.reset(comparison(names[0], isArray ? keyValues[low] : keyValues));
  }
  Root = root.release();
  if (Cursor != nullptr) Root->Prepare();
}

void TABSExpression::ParseFieldComparison(TABSCursor* cursor, const AnsiString& fieldName, const TABSVariant& value,
                                          Byte opCode) {
  Clear();
  Cursor = cursor;
  StrictNull = 0;
  auto field = std::make_unique<TABSExprNodeField>(cursor, AnsiString(), fieldName);
  Root = new TABSExprNodeComparison(opCode, field.release(), new TABSExprNodeConst(value), 0, 0, 0);
  if (Cursor != nullptr) Root->Prepare();
}

void TABSExpression::BindOperators(TABSAO* first, TABSAO* second, TABSCursor* cursor) {
  Changed();
  if (Root == nullptr) return;
  Root->BindToOperators(first, second, cursor);
  Root->Prepare();
}

void TABSExpression::BindCursor(TABSCursor* cursor, TABSAO* op, TABSCursor* outerCursor) {
  Changed();
  if (Root == nullptr) return;
  Root->BindToCursor(cursor, op, outerCursor);
  Root->Prepare();
}

void TABSExpression::BindRecordBuffer(Byte* buffer, bool outer) {
  // Only the buffer changes: what Prepare derives from the bound fields' types still holds,
  // and filters bind every record they test.
  if (Root != nullptr) Root->BindRecordBuffer(buffer, outer);
}

TABSVariant* TABSExpression::Evaluate(bool allowNull) {
  if (Root == nullptr) return nullptr;
  TABSVariant* v = Root->GetValue();
  if (v->IsNull() && !allowNull) {
    v->Clear(btLogical);
    v->SetAsBoolean(false);
  }
  return v;
}

bool TABSExpression::EvaluateBoolean() {
  if (Root == nullptr) throw EABSException(30110, "Value is Null");
  if (compiledRoot_ != Root || compiledEdits_ != ExprTreeEdits()) {
    compiled_ = TABSCompiledCondition::Compile(Root);
    compiledRoot_ = Root;
    compiledEdits_ = ExprTreeEdits();
  }
  if (compiled_) {
    switch (compiled_->Test()) {
      case TABSCompiledCondition::True: return true;
      case TABSCompiledCondition::False: return false;
      case TABSCompiledCondition::Stale: compiled_.reset(); break;
      default: break;
    }
  }
  return Evaluate(false)->GetAsBoolean();
}

bool TABSExpression::IsEmpty() const {
  if (Root == nullptr) return true;
  // An empty condition is a boolean node left without operands.
  return Root->OperandCount() == 0 && Root->IsBooleanNode();
}

bool TABSExpression::IsField() const { return dynamic_cast<TABSExprNodeField*>(Root) != nullptr; }

void TABSExpression::GetFieldName(AnsiString& tableName, AnsiString& fieldName) const {
  auto* f = dynamic_cast<TABSExprNodeField*>(Root);
  if (f == nullptr) throw EABSException(30198, "Node is not a field");
  tableName = f->TableName;
  fieldName = f->FieldName;
}

bool TABSExpression::ReferencesField() const {
  if (Root == nullptr) return false;
  if (IsField()) return true;
  for (TABSExprNode* n : Root->Operands)
    if (dynamic_cast<TABSExprNodeField*>(n) != nullptr) return true;
  return false;
}

void TABSExpression::FlattenConjunction() {
  Changed();
  if (Root == nullptr || Root->Operator != op::And || dynamic_cast<TABSExprNodeBoolean*>(Root) == nullptr) return;
  for (std::size_t i = 0; i < Root->Operands.size();) {
    TABSExprNode* n = Root->Operands[i];
    if (n->Operator == op::And && dynamic_cast<TABSExprNodeBoolean*>(n) != nullptr) {
      for (TABSExprNode* inner : n->Operands) Root->Operands.push_back(inner);
      n->Operands.clear();
      Root->Operands.erase(Root->Operands.begin() + static_cast<std::ptrdiff_t>(i));
      delete n;
    } else {
      ++i;
    }
  }
}

void TABSExpression::AndMerge(TABSExpression& other) {
  Changed();
  other.Changed();
  TABSExprNode* theirs = other.Root;
  other.Root = nullptr;
  if (theirs == nullptr) return;
  if (Root == nullptr) {
    Root = theirs;
  } else {
    if (Root->Operator != op::And || dynamic_cast<TABSExprNodeBoolean*>(Root) == nullptr)
      Root = new TABSExprNodeBoolean(op::And, Root);
    Root->AddOperand(theirs);
  }
  FlattenConjunction();
}

std::unique_ptr<TObject> BuildComputedDefault(const TABSVariant& value) {
  if (!value.IsString() || value.IsNull()) return nullptr;
  const AnsiString text = WideToAnsi(value.GetAsWideString());
  if (text.empty()) return nullptr;
  try {
    auto e = std::make_unique<TABSExpression>();
    if (!e->ParseDefaultValue(text) || e->ReferencesField()) return nullptr;
    TABSVariant* v = e->Evaluate(true);
    if (v == nullptr || v->GetAsWideString() == value.GetAsWideString()) return nullptr;
    return e;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool IsComputedDefaultValue(const TABSVariant& value) { return BuildComputedDefault(value) != nullptr; }
