// The expression grammar: a recursive-descent parser with backtracking. Every rule returns
// a node having moved past what it used, or nothing having put the lexer back; once a rule
// has seen the word that introduces it, it raises instead. Rules that several alternatives
// try at one position are memoised, so nested parentheses cost linear time, and the depth
// of nesting is bounded so that no text can exhaust the stack.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/expr_aggregate_node.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/expr_function_nodes.h"
#include "dbengine/sql/expr_subquery_node.h"
#include "dbengine/sql/expression.h"
#include "dbengine/sql/sql_processor.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/strings.h"

namespace {

// Nesting levels of conditions and value expressions one text may hold.
constexpr Integer kMaxDepth = 200;

bool IsComparisonSymbol(const TToken& t, Byte& code) {
  // Codes 1..6: =, <>, >, <, >=, <=.
  if (t.TokenType != tktString) return false;
  const AnsiString& s = t.Text;
  if (s.size() == 1) {
    switch (s[0]) {
      case '=': code = 1; return true;
      case '>': code = 3; return true;
      case '<': code = 4; return true;
      default: return false;
    }
  }
  if (s.size() != 2) return false;
  if (s[0] == '<' && s[1] == '>') code = 2;
  else if (s[0] == '>' && s[1] == '=') code = 5;
  else if (s[0] == '<' && s[1] == '=') code = 6;
  else return false;
  return true;
}


TABSExprNodeConst* AsConst(TABSExprNode* n) { return n != nullptr ? n->AsConstant() : nullptr; }
bool IsFieldNode(TABSExprNode* n) { return n != nullptr && n->AsField() != nullptr; }

TABSAdvancedDataType FindAdvancedDataTypeByName(const AnsiString& name) {
  const AnsiString key = UpperCase(name);
  for (const TSQLFieldType& t : SQLFieldTypes)
    if (t.Name == key) return t.AdvancedType;
  return 0;
}

}  // namespace

// ---- lexer access and errors ----

void TABSExpression::Start(TObject* query, TABSLexer* lexer) {
  Query = query;
  Lexer = lexer;
  Settle(lexer->TokenAt(0), false);
  depth_ = 0;
}

bool TABSExpression::Next() {
  Settle(Lexer->Advance(), true);
  return Token != &end_;
}

Integer TABSExpression::Pos() const { return Lexer->GetPosition(); }

void TABSExpression::GotoPos(Integer pos) {
  Lexer->SetPosition(pos);
  Settle(Lexer->TokenAt(0), false);
}

void TABSExpression::Settle(const TToken* token, bool advanced) { Token = SettleToken(token, Token, end_, advanced); }

void TABSExpression::Park() {
  // The lexer may take another text before the next parse: keep what the errors of a parse
  // that starts past the end would show.
  if (Token != &end_) end_ = *Token;
  Token = &end_;
}

void TABSExpression::TokenError(Integer code, const char* expected) const {
  throw EABSException(code, "Token '%s' expected, but '%s' found at line %d, column %d",
                      {AnsiString(expected), Token->Text, Token->LineNum, Token->ColumnNum});
}

void TABSExpression::ArgumentError(Integer code, const char* function) const {
  throw EABSException(code, "Argument expected for function '%s' at line %d, column %d",
                      {AnsiString(function), Token->LineNum, Token->ColumnNum});
}

void TABSExpression::FoundError(Integer code, const char* message) const {
  throw EABSException(code, message, {Token->Text, Token->LineNum, Token->ColumnNum});
}

void TABSExpression::Expect(bool ok, Integer code, const char* expected) {
  if (!ok) TokenError(code, expected);
  Next();
}

void TABSExpression::ResetMemo() {
  Park();
  failed_.clear();
  kept_.clear();
  lastPrimary_ = nullptr;
  lastPrimaryStart_ = -1;
}

template <class F>
TABSExprNodePtr TABSExpression::Memo(Rule rule, F&& parse) {
  const Integer start = Pos();
  const Byte bit = static_cast<Byte>(1u << rule);
  const auto at = static_cast<std::size_t>(start);
  if (at < failed_.size() && (failed_[at] & bit) != 0) return nullptr;
  for (std::size_t i = 0; i < kept_.size(); ++i) {
    if (kept_[i].Rule != rule || kept_[i].Start != start) continue;
    NodePtr node = std::move(kept_[i].Node);
    const Integer end = kept_[i].End;
    kept_[i] = std::move(kept_.back());
    kept_.pop_back();
    GotoPos(end);
    return node;
  }
  NodePtr node = parse();
  if (!node) {
    if (at >= failed_.size()) failed_.resize(std::max<std::size_t>(at + 1, Lexer->GetTokenCount() + 1), 0);
    failed_[at] |= bit;
    GotoPos(start);
  }
  return node;
}

void TABSExpression::PutBack(Rule rule, Integer start, Integer end, NodePtr node) {
  if (node) {
    bool replaced = false;
    for (Kept& k : kept_) {
      if (k.Rule != rule || k.Start != start) continue;
      k.Node = std::move(node);
      k.End = end;
      replaced = true;
      break;
    }
    if (!replaced) kept_.push_back({rule, start, end, std::move(node)});
  }
  GotoPos(start);
}

namespace {

class DepthGuard {
 public:
  DepthGuard(Integer& depth, const TToken& token) : depth_(depth) {
    if (++depth_ > kMaxDepth) {
      --depth_;
      throw EABSException(30507, "Expression nested too deeply at line %d, column %d",
                          {token.LineNum, token.ColumnNum});
    }
  }
  ~DepthGuard() { --depth_; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  Integer& depth_;
};

}  // namespace

// ---- conditions ----

TABSExprNodePtr TABSExpression::ParseConditionRule() {
  DepthGuard guard(depth_, *Token);
  NodePtr left = ParseAndTerm();
  if (!left) return nullptr;
  while (IsWord(kw::OR)) {
    Next();
    NodePtr right = ParseAndTerm();
    if (!right) FoundError(30070, "Boolean expression expected, but '%s' found at line %d, column %d");
    left = std::make_unique<TABSExprNodeBoolean>(op::Or, left.release(), right.release());
  }
  return left;
}

TABSExprNodePtr TABSExpression::ParseAndTerm() {
  NodePtr first = ParseNotFactor();
  if (!first || !IsWord(kw::AND)) return first;
  auto node = std::make_unique<TABSExprNodeBoolean>(op::And, first.release());
  while (IsWord(kw::AND)) {
    Next();
    NodePtr f = ParseNotFactor();
    if (!f) FoundError(30069, "Boolean expression expected, but '%s' found at line %d, column %d");
    node->AddOperand(f.release());
  }
  return node;
}

TABSExprNodePtr TABSExpression::ParseNotFactor() {
  if (!IsWord(kw::NOT)) return ParseBooleanTest();
  const Integer start = Pos();
  Next();
  NodePtr test = ParseBooleanTest();
  if (!test) {
    GotoPos(start);
    return nullptr;
  }
  return std::make_unique<TABSExprNodeBoolean>(op::Not, test.release());
}

TABSExprNodePtr TABSExpression::ParseBooleanTest() {
  NodePtr primary = ParseBooleanPrimary();
  if (!primary || !IsWord(kw::IS)) return primary;
  Next();
  const bool negated = IsWord(kw::NOT);
  if (negated) Next();
  if (IsWord(kw::TRUE_) || IsWord(kw::FALSE_)) {
    const bool wrap = IsWord(kw::TRUE_) == negated;
    Next();
    if (wrap) return std::make_unique<TABSExprNodeBoolean>(op::Not, primary.release());
    return primary;
  }
  if (IsWord(kw::UNKNOWN)) {
    Next();
    return std::make_unique<TABSExprNodeBoolean>(negated ? op::IsNotNull : op::IsNull, primary.release());
  }
  TokenError(30067, "TRUE, FALSE or UNKNOWN");
}

TABSExprNodePtr TABSExpression::ParseBooleanPrimary() {
  const Integer start = Pos();
  if (NodePtr p = ParsePredicate()) return p;
  if (Token->TokenType == tktLeftParenthesis) {
    Next();
    if (NodePtr c = ParseConditionRule()) {
      Next();  // the closing parenthesis
      return c;
    }
    GotoPos(start);
  }
  return ParseOperand();
}

TABSExprNodePtr TABSExpression::ParsePredicate() {
  const Integer start = Pos();
  if (NodePtr b = ParseBooleanLiteral()) return b;
  // Every other predicate but EXISTS begins with an operand; the word after it decides.
  NodePtr left = ParseOperand();
  if (left) {
    // The operand ends here whatever the words after it consumed: whoever takes it next
    // goes on from this place.
    const Integer afterLeft = Pos();
    Byte code = 0;
    if (IsComparisonSymbol(*Token, code)) {
      if (NodePtr n = ParseComparisonRest(left)) return n;
    } else {
      const bool negated = IsWord(kw::NOT);
      if (negated) Next();
      if (IsWord(kw::LIKE)) {
        Next();
        if (NodePtr n = ParseLikeRest(left, negated)) return n;
      } else if (IsWord(kw::BETWEEN)) {
        Next();
        NodePtr low = ParseOperand();
        if (low && IsWord(kw::AND)) {
          Next();
          if (NodePtr high = ParseOperand())
            return std::make_unique<TABSExprNodeBoolean>(negated ? op::NotBetween : op::Between, left.release(),
                                                         low.release(), high.release());
        }
      } else if (IsWord(kw::IN)) {
        Next();
        if (NodePtr n = ParseInRest(left, negated)) return n;
      } else if (!negated && IsWord(kw::IS)) {
        Next();
        const bool notNull = IsWord(kw::NOT);
        if (notNull) Next();
        if (IsWord(kw::NULL_)) {
          Next();
          return std::make_unique<TABSExprNodeBoolean>(notNull ? op::IsNotNull : op::IsNull, left.release());
        }
      }
    }
    PutBack(rOperand, start, afterLeft, std::move(left));
  }
  GotoPos(start);
  if (IsWord(kw::EXISTS)) return ParseExists();
  return nullptr;
}

TABSExprNodePtr TABSExpression::ParseComparisonRest(NodePtr& left) {
  Byte code = 0;
  IsComparisonSymbol(*Token, code);
  Next();
  if (IsWord(kw::ALL) || IsWord(kw::ANY) || IsWord(kw::SOME)) {
    const Byte quantifier = IsWord(kw::ALL) ? 1 : 2;
    const Integer at = Pos();
    Next();
    if (NodePtr sub = ParseSubquery(true, false))
      return std::make_unique<TABSExprNodeComparison>(code, left.release(), sub.release(), StrictNull, CaseInsensitive,
                                                      0, quantifier);
    GotoPos(at);
  }
  NodePtr right = ParseOperand();
  if (!right) return nullptr;
  return MakeComparison(code, std::move(left), std::move(right));
}

TABSExprNodePtr TABSExpression::MakeComparison(Byte code, NodePtr left, NodePtr right) {
  // What each side is, asked once.
  TABSExprNodeConst* const constLeft = AsConst(left.get());
  TABSExprNodeConst* const constRight = AsConst(right.get());
  const bool fieldLeft = IsFieldNode(left.get()), fieldRight = IsFieldNode(right.get());
  Byte partial = 0;
  if (PartialCompare) {
    for (TABSExprNodeConst* c : {constLeft, constRight}) {
      if (c == nullptr || c->Value->IsNull() || !c->Value->IsString()) continue;
      AnsiString s = c->Value->GetAsString();
      if (!s.empty() && s.back() == '*') {
        s.pop_back();
        const TABSBaseDataType t = c->Value->GetDataType();
        c->Value->Clear(t);
        if (!s.empty()) c->Value->SetAsString(s);
        else c->Value->SetData("", 1, t);
        partial = 1;
      }
    }
  }
  auto nullTyped = [](TABSExprNodeConst* c) {
    if (c == nullptr || !c->Value->IsNull()) return false;
    const TABSBaseDataType t = c->Value->GetDataType();
    return IsStringDataType(t) || IsDateTimeDataType(t);
  };
  if (code == op::Equal || code == op::NotEqual) {
    NodePtr* field = nullptr;
    if (fieldLeft && nullTyped(constRight)) field = &left;
    if (fieldRight && nullTyped(constLeft)) field = &right;
    if (field != nullptr)
      return std::make_unique<TABSExprNodeBoolean>(code == op::Equal ? op::IsNull : op::IsNotNull, field->release());
  }
  auto lenient = [](bool fieldA, TABSExprNodeConst* ca, TABSExprNodeConst* cb) {
    if (fieldA && cb != nullptr && (cb->Value->IsNull() || cb->Value->IsString() || cb->Value->IsDateTime()))
      return true;
    const bool aString = ca != nullptr && !ca->Value->IsNull() && ca->Value->IsString();
    const bool bNull = cb == nullptr || cb->Value->IsNull();
    return aString && bNull;
  };
  const Byte strict =
      (lenient(fieldLeft, constLeft, constRight) || lenient(fieldRight, constRight, constLeft)) ? 0 : 1;
  return std::make_unique<TABSExprNodeComparison>(code, left.release(), right.release(), strict, CaseInsensitive,
                                                  partial);
}

TABSExprNodePtr TABSExpression::ParseLikeRest(NodePtr& left, bool negated) {
  NodePtr pattern = ParseOperand();
  if (!pattern) return nullptr;
  AnsiString escape;
  bool hasEscape = false;
  if (IsWord(kw::ESCAPE)) {
    Next();
    escape = Token->TokenType == tktParameter && Token->ParamValue ? WideToAnsi(Token->ParamValue->GetAsWideString())
                                                                 : Token->Text;
    if (escape.size() != 1)
      throw EABSException(20294,
                          "Invalid escape character length (should be a single character) at line %d, column %d",
                          {Token->LineNum, Token->ColumnNum});
    hasEscape = true;
    Next();
  }
  TABSExprNodeConst* c = AsConst(pattern.get());
  if (!hasEscape && c != nullptr && !c->Value->IsNull() && c->Value->IsString()) {
    const AnsiString p = c->Value->GetAsString();
    const std::size_t percent = p.find('%');
    if (p.size() >= 2 && p.find('_') == AnsiString::npos && percent == p.size() - 1) {
      TABSVariant prefix;
      prefix.SetAsString(p.substr(0, p.size() - 1));
      return std::make_unique<TABSExprNodeComparison>(negated ? op::NotEqual : op::Equal, left.release(),
                                                      new TABSExprNodeConst(prefix), 0, CaseInsensitive, 1);
    }
  }
  auto node = std::make_unique<TABSExprNodeBoolean>(negated ? op::NotLike : op::Like, left.release(),
                                                    pattern.release());
  node->Escape = escape;
  node->CaseInsensitive = CaseInsensitive;
  return node;
}

TABSExprNodePtr TABSExpression::ParseInRest(NodePtr& left, bool negated) {
  if (Token->TokenType != tktLeftParenthesis) return nullptr;
  Next();
  const Byte code = negated ? op::NotIn : op::In;
  if (IsWord(kw::SELECT)) {
    auto sub = std::make_unique<TABSExprNodeSubquery>(true, Lexer, Query, false);
    Settle(Lexer->TokenAt(0), false);
    if (Token->TokenType == tktRightParenthesis) Next();
    return std::make_unique<TABSExprNodeBoolean>(code, left.release(), sub.release());
  }
  std::vector<NodePtr> items;
  while (Token->TokenType != tktRightParenthesis) {
    NodePtr item = ParseValueExpression();
    if (!item) return nullptr;
    items.push_back(std::move(item));
    if (Token->TokenType == tktComma) {
      Next();
      // A comma promises another item: IN (1, 2,) lacks it.
      if (Token->TokenType == tktRightParenthesis) return nullptr;
    }
  }
  Next();
  auto node = std::make_unique<TABSExprNodeBoolean>(code, left.release());
  for (NodePtr& item : items) node->AddOperand(item.release());
  return node;
}

TABSExprNodePtr TABSExpression::ParseExists() {
  Next();
  Integer parens = 0;
  while (Token->TokenType == tktLeftParenthesis) {
    ++parens;
    Next();
  }
  if (SubqueryStatementFactory == nullptr)
    throw EABSException(30510, "Subquery is not supported here at line %d, column %d", {Token->LineNum, Token->ColumnNum});
  auto sub = std::make_unique<TABSExprNodeSubquery>(false, Lexer, Query, false, true);
  Settle(Lexer->TokenAt(0), false);
  for (Integer i = 0; i < parens; ++i) {
    if (Token->TokenType != tktRightParenthesis)
      throw EABSException(30492, "Missing symbol ')' at line %d, column %d", {Token->LineNum, Token->ColumnNum});
    Next();
  }
  return std::make_unique<TABSExprNodeBoolean>(op::Exists, sub.release());
}

// ---- operands and value expressions ----

TABSExprNodePtr TABSExpression::ParseOperand() {
  return Memo(rOperand, [&]() -> NodePtr {
    DepthGuard guard(depth_, *Token);
    if (NodePtr c = ParseLoneColumnReference()) return c;
    if (NodePtr s = ParseSubquery(true, true)) return s;
    if (NodePtr n = ParseNullLiteral()) return n;
    return ParseValueExpression();
  });
}

TABSExprNodePtr TABSExpression::ParseSubquery(bool oneField, bool oneRow) {
  if (Token->TokenType != tktLeftParenthesis) return nullptr;
  const Integer start = Pos();
  Integer parens = 0;
  while (Token->TokenType == tktLeftParenthesis) {
    ++parens;
    Next();
  }
  if (parens == 0 || !IsWord(kw::SELECT)) {
    GotoPos(start);
    return nullptr;
  }
  auto sub = std::make_unique<TABSExprNodeSubquery>(oneField, Lexer, Query, oneRow);
  Settle(Lexer->TokenAt(0), false);
  for (Integer i = 0; i < parens; ++i) Next();
  return sub;
}

TABSExprNodePtr TABSExpression::ParseValueExpression() {
  return Memo(rValueExpression, [&]() -> NodePtr {
    DepthGuard guard(depth_, *Token);
    if (NodePtr n = ParseLonePrimary()) return n;
    if (NodePtr n = ParseNumericExpression()) return n;
    if (NodePtr n = ParseDateArithmetic()) return n;
    if (NodePtr n = Memo(rDateTime, [&] { return ParseDateTimeValue(); })) return n;
    if (NodePtr n = ParseStringExpression()) return n;
    if (NodePtr n = ParseBooleanLiteral()) return n;
    if (NodePtr n = ParseNullLiteral()) return n;
    return ParseMimeToBin();
  });
}

TABSExprNodePtr TABSExpression::ParseNumericExpression() {
  const Integer start = Pos();
  NodePtr first = ParseTerm();
  if (!first) return nullptr;
  NodePtr result = std::move(first);
  if (IsSymbol("+") || IsSymbol("-")) {
    auto sum = std::make_unique<TABSExprNodeArithmetic>(op::Sum, result.release());
    while (IsSymbol("+") || IsSymbol("-")) {
      const bool plus = IsSymbol("+");
      NodePtr t = ParseTerm();
      if (!t) {
        GotoPos(start);
        return nullptr;
      }
      // A negation term of the sum is read as a difference (A - B); a negation written after
      // "+" (A + -B, A + (-B)) is a value of its own, computed in its operand's type first.
      if (plus && t->Operator == op::Negate && t->OperandCount() == 1 &&
          typeid(*t) == typeid(TABSExprNodeArithmetic))
        t = std::make_unique<TABSExprNodeArithmetic>(op::Sum, t.release());
      sum->AddOperand(t.release());
    }
    result = std::move(sum);
  }
  if (IsSymbol("||")) {
    // A lone value primary is handed on to the string expression that reads it next.
    if (result.get() == lastPrimary_ && lastPrimaryStart_ == start)
      PutBack(rValuePrimary, start, Pos(), std::move(result));
    GotoPos(start);
    return nullptr;
  }
  return result;
}

TABSExprNodePtr TABSExpression::ParseTerm() {
  const Integer start = Pos();
  NodePtr left = ParseFactor();
  if (!left) return nullptr;
  while (IsSymbol("*") || IsSymbol("/")) {
    const Byte code = IsSymbol("*") ? op::Multiply : op::Divide;
    Next();
    NodePtr right = ParseFactor();
    if (!right) {
      GotoPos(start);
      return nullptr;
    }
    left = std::make_unique<TABSExprNodeArithmetic>(code, left.release(), right.release());
  }
  return left;
}

TABSExprNodePtr TABSExpression::ParseFactor() {
  // Signs may repeat: 1 - -2 is one minus two negated. With one sign only, such a text,
  // which every SQL reads, would be refused.
  if (!IsSymbol("+") && !IsSymbol("-")) return ParseNumericPrimary();
  DepthGuard guard(depth_, *Token);
  const Integer start = Pos();
  const bool negate = IsSymbol("-");
  Next();
  NodePtr p = ParseFactor();
  if (!p) {
    GotoPos(start);
    return nullptr;
  }
  if (negate) return std::make_unique<TABSExprNodeArithmetic>(op::Negate, p.release());
  return p;
}

TABSExprNodePtr TABSExpression::ParseNumericPrimary() {
  const Integer start = Pos();
  if (NodePtr p = ParseValuePrimary()) {
    TABSExprNodeConst* c = AsConst(p.get());
    if (c != nullptr && !c->Value->IsNumeric() && c->Value->GetDataType() != btUnknown) {
      PutBack(rValuePrimary, start, Pos(), std::move(p));
      return nullptr;
    }
    return p;
  }
  if (NodePtr f = ParseNumericFunction()) return f;
  // NULL is a number that is absent: I + NULL is null and COS(NULL) reaches the function.
  // Without it here, the sum failed and was read again as text, I joined with nothing
  // ('5', and I + NULL = 5 held), while I * NULL and ABS(NULL) were refused.
  return ParseNullLiteral();
}

TABSExprNodePtr TABSExpression::ParseValuePrimary() {
  const Integer start = Pos();
  NodePtr node = Memo(rValuePrimary, [&]() -> NodePtr {
    if (NodePtr n = ParseNumericLiteral()) return n;
    if (NodePtr n = ParseStringLiteral()) return n;
    if (NodePtr n = ParseDateLiteral()) return n;
    if (NodePtr n = ParseColumnReference()) return n;
    if (NodePtr n = ParseAggregate()) return n;
    if (NodePtr n = ParseSubquery(true, false)) return n;
    if (IsWord(kw::COALESCE)) return ParseCoalesce();
    if (IsWord(kw::CASE)) return ParseCase();
    if (Token->TokenType == tktLeftParenthesis) {
      const Integer open = Pos();
      Next();
      NodePtr inner = ParseValueExpression();
      if (inner && Token->TokenType == tktRightParenthesis) {
        Next();
        return inner;
      }
      if (inner) PutBack(rValueExpression, open + 1, Pos(), std::move(inner));
      GotoPos(open);
    }
    return ParseCast();
  });
  lastPrimary_ = node.get();
  lastPrimaryStart_ = start;
  return node;
}

TABSExprNodePtr TABSExpression::ParseStringExpression() {
  return Memo(rStringExpression, [&]() -> NodePtr {
    DepthGuard guard(depth_, *Token);
    NodePtr first = ParseStringPrimary();
    if (!first) return nullptr;
    if (!IsSymbol("||") && !IsSymbol("+")) return first;
    auto concat = std::make_unique<TABSExprNodeStringFunction>(op::Concat, first.release());
    // The expression ends after its last primary: an operator without a primary after it
    // ('a' ||, 'a' || || 'b') is no part of it, and whatever reads on reports it. (Passing
    // over it would run 'a' || || 'b' as 'ab' and A || || 1 as A || 1.)
    while (IsSymbol("||") || IsSymbol("+")) {
      const Integer afterLast = Pos();
      Next();
      NodePtr p = ParseStringPrimary();
      if (!p) {
        GotoPos(afterLast);
        break;
      }
      concat->AddOperand(p.release());
    }
    return concat;
  });
}

TABSExprNodePtr TABSExpression::ParseStringPrimary() {
  if (NodePtr p = ParseValuePrimary()) return p;
  if (NodePtr f = ParseStringFunction()) return f;
  if (NodePtr d = Memo(rDateTime, [&] { return ParseDateTimeValue(); })) return d;
  // NULL stands for an absent text: 'a' || NULL, LENGTH(NULL).
  return ParseNullLiteral();
}

TABSExprNodePtr TABSExpression::ParseDateTimeValue() {
  if (IsWord(kw::SYSDATE) || IsWord(kw::NOW) || IsWord(kw::CURRENT_TIMESTAMP)) {
    Next();
    return std::make_unique<TABSExprNodeDateFunction>(op::Now);
  }
  if (IsWord(kw::CURRENT_TIME) || IsWord(kw::CURRENT_DATE)) {
    const Byte code = IsWord(kw::CURRENT_TIME) ? op::CurrentTime : op::CurrentDate;
    Next();
    return std::make_unique<TABSExprNodeDateFunction>(code);
  }
  if (IsWord(kw::TODATE)) return ParseDateFormatFunction(true);
  if (Token->TokenType == tktParameter && Token->ParamValue && Token->ParamValue->IsDateTime()) {
    auto c = std::make_unique<TABSExprNodeConst>(*Token->ParamValue);
    Next();
    return c;
  }
  return nullptr;
}

namespace {

// date + value, or date - value.
TABSExprNodePtr DateSum(const TABSLexer& lexer, TABSExprNodePtr date, TABSExprNodePtr value, bool minus,
                        Integer valueStart) {
  auto sum = std::make_unique<TABSExprNodeArithmetic>(op::Sum, date.release());
  if (!minus) {
    sum->AddOperand(value.release());
    return sum;
  }
  // Only the first term after "-" is subtracted: SYSDATE - 1 + 2 is one day on, as the same
  // text is between numbers, not three days back. A right side in parentheses is one term.
  bool terms = typeid(*value) == typeid(TABSExprNodeArithmetic) && value->Operator == op::Sum &&
               value->OperandCount() >= 2;
  if (terms && lexer.TokenAt(valueStart - lexer.GetPosition()) != nullptr &&
      lexer.TokenAt(valueStart - lexer.GetPosition())->TokenType == tktLeftParenthesis) {
    const Integer end = lexer.GetPosition();
    Integer depth = 0, i = valueStart;
    for (; i < end; ++i) {
      const TToken* t = lexer.TokenAt(i - end);
      if (t->TokenType == tktLeftParenthesis) ++depth;
      else if (t->TokenType == tktRightParenthesis && --depth == 0) break;
    }
    terms = i != end - 1;
  }
  if (!terms) {
    sum->AddOperand(new TABSExprNodeArithmetic(op::Negate, value.release()));
    return sum;
  }
  const std::vector<TABSExprNode*> parts = value->Operands;
  for (TABSExprNode* n : parts) value->ExtractOperand(n);
  sum->AddOperand(new TABSExprNodeArithmetic(op::Negate, parts[0]));
  for (std::size_t i = 1; i < parts.size(); ++i) sum->AddOperand(parts[i]);
  return sum;
}

}  // namespace

TABSExprNodePtr TABSExpression::ParseDateArithmetic() {
  const Integer start = Pos();
  NodePtr d = Memo(rDateTime, [&] { return ParseDateTimeValue(); });
  Rule read = rDateTime;
  if (!d && (IsWord(kw::DATE) || IsWord(kw::TIME) || IsWord(kw::TIMESTAMP))) {
    // A date, time or timestamp literal counts days as SYSDATE does: DATE '2005-01-10' + 1
    // would otherwise be read as a text joined to "1" ("2005-1-101") and DATE '...' - 1
    // not at all.
    if (NodePtr p = ParseValuePrimary()) {
      TABSExprNodeConst* c = AsConst(p.get());
      if (c != nullptr && c->Value->IsDateTime()) {
        d = std::move(p);
        read = rValuePrimary;
      } else {
        PutBack(rValuePrimary, start, Pos(), std::move(p));
      }
    }
  }
  if (d) {
    const Integer afterDate = Pos();
    if (IsSymbol("+") || IsSymbol("-")) {
      const bool minus = IsSymbol("-");
      Next();
      const Integer right = Pos();
      if (NodePtr v = ParseValueExpression()) return DateSum(*Lexer, std::move(d), std::move(v), minus, right);
    }
    PutBack(read, start, afterDate, std::move(d));
    return nullptr;
  }
  if (NodePtr s = ParseStringExpression()) {
    const Integer afterString = Pos();
    if (IsSymbol("-")) {
      Next();
      if (NodePtr d = Memo(rDateTime, [&] { return ParseDateTimeValue(); }))
        return std::make_unique<TABSExprNodeArithmetic>(op::Sum, s.release(),
                                                        new TABSExprNodeArithmetic(op::Negate, d.release()));
    }
    PutBack(rStringExpression, start, afterString, std::move(s));
  }
  GotoPos(start);
  return nullptr;
}

// ---- literals and names ----

TABSExprNodePtr TABSExpression::ParseBooleanLiteral() {
  if (IsWord(kw::TRUE_) || IsWord(kw::FALSE_)) {
    TABSVariant v(btLogical);
    v.SetAsBoolean(IsWord(kw::TRUE_));
    Next();
    return std::make_unique<TABSExprNodeConst>(v);
  }
  if (Token->TokenType == tktParameter && Token->ParamValue && Token->ParamValue->GetDataType() == btLogical &&
      !Token->ParamValue->IsNull()) {
    auto c = std::make_unique<TABSExprNodeConst>(*Token->ParamValue);
    Next();
    return c;
  }
  return nullptr;
}

TABSExprNodePtr TABSExpression::ParseNullLiteral() {
  if (IsWord(kw::NULL_)) {
    Next();
    return std::make_unique<TABSExprNodeConst>(btInteger);
  }
  if (Token->TokenType == tktParameter && Token->ParamValue && Token->ParamValue->IsNull()) {
    const TABSBaseDataType t = Token->ParamValue->GetDataType();
    Next();
    return std::make_unique<TABSExprNodeConst>(t == btUnknown ? btInteger : t);
  }
  return nullptr;
}

TABSExprNodePtr TABSExpression::ParseNumericLiteral() {
  // The value is made in the node's own variant rather than copied into it.
  NodePtr node;
  if (Token->TokenType == tktInt) {
    const AnsiString& text = Token->Text;
    long long n = 0;
    bool range = false;
    if (text.size() <= 18) {
      // An integer token is digits only: eighteen of them cannot overflow.
      for (char c : text) n = n * 10 + (c - '0');
    } else {
      errno = 0;
      n = std::strtoll(text.c_str(), nullptr, 10);
      range = errno == ERANGE;
    }
    node = std::make_unique<TABSExprNodeConst>(btUnknown);
    TABSVariant& v = *static_cast<TABSExprNodeConst*>(node.get())->Value;
    if (range) {
      // Beyond 64 bits the literal is read as a floating value rather than clipped, in the
      // extended type, which holds every whole number up to 2^64 exactly: as a double,
      // 9223372036854775809 would be 2^63, and -9223372036854775809 would go into a
      // LARGEINT as its smallest value instead of being refused.
      v.Clear(btExtended);
      v.SetAsExtended(std::strtold(text.c_str(), nullptr));
    } else if (n > -2147483647LL && n < 2147483647LL) {
      v.Clear(btInteger);
      v.SetAsInteger(static_cast<Integer>(n));
    } else {
      v.Clear(btLargeInt);
      v.SetAsLargeInt(n);
    }
  } else if (Token->TokenType == tktFloat) {
    char* end = nullptr;
    const double d = std::strtod(Token->Text.c_str(), &end);
    if (end == nullptr || *end != '\0') return nullptr;
    node = std::make_unique<TABSExprNodeConst>(btFloat);
    static_cast<TABSExprNodeConst*>(node.get())->Value->SetAsDouble(d);
  } else if (Token->TokenType == tktParameter && Token->ParamValue && Token->ParamValue->IsNumeric() &&
             !Token->ParamValue->IsNull()) {
    node = std::make_unique<TABSExprNodeConst>(*Token->ParamValue);
  } else {
    return nullptr;
  }
  Next();
  return node;
}

TABSExprNodePtr TABSExpression::ParseStringLiteral() {
  NodePtr node;
  if (Token->TokenType == tktQuotedString) {
    node = std::make_unique<TABSExprNodeConst>(btString);
    TABSVariant& v = *static_cast<TABSExprNodeConst*>(node.get())->Value;
    if (Token->Text.empty()) v.SetData("", 1, btString);
    else v.SetAsString(Token->Text);
  } else if (Token->TokenType == tktParameter && Token->ParamValue && !Token->ParamValue->IsNull() &&
             (Token->ParamValue->IsString() || Token->ParamValue->IsBlob())) {
    node = std::make_unique<TABSExprNodeConst>(*Token->ParamValue);
  } else {
    return nullptr;
  }
  Next();
  return node;
}

TABSExprNodePtr TABSExpression::ParseDateLiteral() {
  struct Kind {
    SmallInt Word;
    Integer MissingCode, BadCode;
    const char* Missing;
    const char* Expected;
    bool (*Reader)(std::string_view, TDateTime&);
    TABSBaseDataType Type;
  };
  static const Kind kinds[] = {
      {kw::DATE, 20283, 20284, "Date string expected \"YYYY-MM-DD\", but found \"%s\" at line %d, column %d",
       "YYYY-MM-DD", ::ParseDateLiteral, btDate},
      {kw::TIME, 20285, 20286, "Time string expected \"HH:MM:SS\", but found \"%s\" at line %d, column %d",
       "HH:MM:SS", ParseTimeLiteral, btTime},
      {kw::TIMESTAMP, 20287, 20288, "Time string expected \"HH:MM:SS\", but found \"%s\" at line %d, column %d",
       "YYYY-MM-DD", ParseDateTimeLiteral, btDateTime},
  };
  for (const Kind& k : kinds) {
    if (!IsWord(k.Word)) continue;
    Next();
    if (Token->TokenType != tktQuotedString) FoundError(k.MissingCode, k.Missing);
    TDateTime d = 0;
    bool ok = false;
    try {
      ok = k.Reader(Token->Text, d);
    } catch (const EConvertError&) {
      ok = false;
    }
    if (!ok) TokenError(k.BadCode, k.Expected);
    TABSVariant v(k.Type);
    if (k.Type == btDate) v.SetAsDate(d);
    else if (k.Type == btTime) v.SetAsTime(d);
    else v.SetAsDateTime(d);
    Next();
    return std::make_unique<TABSExprNodeConst>(v);
  }
  return nullptr;
}

TABSExprNodePtr TABSExpression::ParseColumnReference() {
  const bool word = Token->TokenType == tktString && !IsOperatorSymbol(Token->Text);
  if (!word && Token->TokenType != tktBracketedString && Token->TokenType != tktReservedWord) return nullptr;
  const Integer start = Pos();
  const bool reserved = Token->TokenType == tktReservedWord;
  AnsiString table, field = Token->Text;
  Next();
  if (Token->TokenType == tktDot) {
    Next();
    if (Token->TokenType == tktNone) {
      GotoPos(start);
      return nullptr;
    }
    table = field;
    field = Token->Text;
    Next();
  } else if (reserved) {
    GotoPos(start);
    return nullptr;
  }
  if (Token->TokenType == tktLeftParenthesis) {
    GotoPos(start);
    return nullptr;
  }
  return std::make_unique<TABSExprNodeField>(Cursor, table, field);
}

TABSExprNodePtr TABSExpression::ParseLoneColumnReference() {
  // The conditions that link the tables of a join are mostly column = column: an operand that
  // is a column reference and nothing more is taken at once, as the value-expression rules
  // would take it after trying the literals, arithmetic and the other forms first. The
  // tokens are looked at where they lie.
  const TToken* first = Lexer->TokenAt(0);
  if (first == nullptr) return nullptr;
  auto word = [](const TToken& t) {
    return (t.TokenType == tktString && !IsOperatorSymbol(t.Text)) || t.TokenType == tktBracketedString;
  };
  if (!word(*first)) return nullptr;
  const TToken* table = nullptr;
  const TToken* field = first;
  Integer used = 1;
  if (const TToken* dot = Lexer->TokenAt(1); dot != nullptr && dot->TokenType == tktDot) {
    const TToken* name = Lexer->TokenAt(2);
    if (name == nullptr || !(word(*name) || name->TokenType == tktReservedWord)) return nullptr;
    table = first;
    field = name;
    used = 3;
  }
  const TToken* after = Lexer->TokenAt(used);
  Byte code = 0;
  const bool ends = after == nullptr || after->TokenType == tktComma || after->TokenType == tktRightParenthesis ||
                    IsReservedWord(*after, kw::AND) || IsReservedWord(*after, kw::OR) ||
                    IsComparisonSymbol(*after, code);
  if (!ends) return nullptr;
  const Integer start = Pos();
  auto node = std::make_unique<TABSExprNodeField>(Cursor, table != nullptr ? table->Text : AnsiString(), field->Text);
  GotoPos(start + used);
  // As the value primary that the rules would have made it.
  lastPrimary_ = node.get();
  lastPrimaryStart_ = start;
  return node;
}

namespace {

bool IsNameWord(const TToken& t) {
  return (t.TokenType == tktString && !IsOperatorSymbol(t.Text)) || t.TokenType == tktBracketedString;
}

// Only the arithmetic and concatenation symbols continue a value primary.
bool JoinsPrimary(const TToken* after) {
  if (after == nullptr || after->TokenType != tktString) return false;
  const AnsiString& s = after->Text;
  return s.size() == 1 ? (s[0] == '+' || s[0] == '-' || s[0] == '*' || s[0] == '/')
                       : s.size() == 2 && s[0] == '|' && s[1] == '|';
}

}  // namespace

Integer TABSExpression::LoneColumnAt(const TABSLexer& lexer, const TToken*& table, const TToken*& field) {
  const TToken* first = lexer.TokenAt(0);
  if (first == nullptr || !IsNameWord(*first)) return 0;
  Integer used = 1;
  table = nullptr;
  field = first;
  if (const TToken* dot = lexer.TokenAt(1); dot != nullptr && dot->TokenType == tktDot) {
    const TToken* second = lexer.TokenAt(2);
    if (second == nullptr || !(IsNameWord(*second) || second->TokenType == tktReservedWord)) return 0;
    table = first;
    field = second;
    used = 3;
  }
  const TToken* after = lexer.TokenAt(used);
  if (after != nullptr && (after->TokenType == tktLeftParenthesis || JoinsPrimary(after))) return 0;  // a function, or arithmetic
  return used;
}

TABSExprNodePtr TABSExpression::ParseLonePrimary() {
  // Most value expressions are one name or one literal: the rules from the numeric expression
  // down to the value primary would each try their alternatives and come back with it. Only
  // the arithmetic and concatenation symbols continue a primary; any other token after it
  // ends the expression there. The tokens are looked at where they lie.
  if (!kept_.empty()) return nullptr;  // a put-back result at this place is the rules' to take
  const TToken* first = Lexer->TokenAt(0);
  if (first == nullptr) return nullptr;
  if (first->TokenType == tktReservedWord) {
    // An aggregate: the literals and a column reference (only a word before a dot) cannot
    // start here, so the rules would come to ParseAggregate first.
    const SmallInt id = first->ReservedWordId;
    if (id != kw::COUNT && id != kw::AVG && id != kw::MAX && id != kw::MIN && id != kw::SUM) return nullptr;
    const TToken* next = Lexer->TokenAt(1);
    if (next != nullptr && next->TokenType == tktDot) return nullptr;
    const Integer start = Pos();
    NodePtr node = ParseAggregate();
    if (JoinsPrimary(Lexer->TokenAt(0))) {
      // Part of an arithmetic expression: the rules take it from here.
      PutBack(rValuePrimary, start, Pos(), std::move(node));
      return nullptr;
    }
    lastPrimary_ = node.get();
    lastPrimaryStart_ = start;
    return node;
  }
  Integer used = 1;
  const TToken* table = nullptr;
  const TToken* field = nullptr;
  if (IsNameWord(*first)) {
    used = LoneColumnAt(*Lexer, table, field);
    if (used == 0) return nullptr;
  } else if (first->TokenType == tktInt || first->TokenType == tktFloat || first->TokenType == tktQuotedString) {
    if (JoinsPrimary(Lexer->TokenAt(1))) return nullptr;
  } else {
    return nullptr;
  }
  const Integer start = Pos();
  NodePtr node;
  if (field != nullptr) {
    node = std::make_unique<TABSExprNodeField>(Cursor, table != nullptr ? table->Text : AnsiString(), field->Text);
    GotoPos(start + used);
  } else if (first->TokenType == tktQuotedString) {
    node = ParseStringLiteral();
  } else {
    node = ParseNumericLiteral();  // nothing for a number it cannot read: the rules decide then
  }
  if (!node) return nullptr;
  // As the value primary that the rules would have made it.
  lastPrimary_ = node.get();
  lastPrimaryStart_ = start;
  return node;
}

TABSExprNodePtr TABSExpression::ParseAggregate() {
  static const struct {
    SmallInt Word;
    Byte Code;
    const char* Name;
  } aggregates[] = {{kw::COUNT, op::AggCount, "COUNT"}, {kw::AVG, op::AggAvg, "AVG"}, {kw::MAX, op::AggMax, "MAX"},
                    {kw::MIN, op::AggMin, "MIN"}, {kw::SUM, op::AggSum, "SUM"}};
  for (const auto& a : aggregates) {
    if (!IsWord(a.Word)) continue;
    Next();
    bool distinct = false;
    if (IsWord(kw::DISTINCT)) {
      distinct = true;
      Next();
    }
    Expect(Token->TokenType == tktLeftParenthesis, 30074, "(");
    if (a.Word == kw::COUNT && !distinct && IsSymbol("*")) {
      Next();
      Expect(Token->TokenType == tktRightParenthesis, 30073, ")");
      return std::make_unique<TABSExprNodeAggregated>(op::AggCountAll, nullptr, false);
    }
    const TToken at = *Token;
    NodePtr arg = ParseValueExpression();
    if (!arg) ArgumentError(30102, a.Name);
    // A group gives an aggregate one value, so an aggregate of an aggregate has nothing to
    // gather: it was read as a NULL that said nothing of the mistake.
    if (arg->HasAggregate())
      throw EABSException(30511, "Aggregate function '%s' cannot take an aggregate argument at line %d, column %d",
                          {AnsiString(a.Name), at.LineNum, at.ColumnNum});
    Expect(Token->TokenType == tktRightParenthesis, 30075, ")");
    return std::make_unique<TABSExprNodeAggregated>(a.Code, arg.release(), distinct);
  }
  return nullptr;
}

TABSExprNodePtr TABSExpression::ParseCast() {
  if (!IsWord(kw::CAST)) return nullptr;
  const TToken* next = Lexer->TokenAt(1);
  if (next == nullptr || next->TokenType != tktLeftParenthesis) return nullptr;
  Next();
  Next();
  NodePtr value;
  if (IsWord(kw::NULL_)) {
    value = std::make_unique<TABSExprNodeConst>(btInteger);
    Next();
    Next();  // the separator
  } else {
    value = ParseValueExpression();
    if (!value) TokenError(30076, ")");
    if (Token->TokenType == tktComma || IsWord(kw::AS)) Next();
  }
  const TABSAdvancedDataType target = FindAdvancedDataTypeByName(Token->Text);
  if (!IsCastableAdvancedDataType(target))
    throw EABSException(30077, "Cannot convert an expression to specified type: '%s'",
                        {GetAdvancedDataTypeName(target)});
  Next();
  NodePtr size;
  if (Token->TokenType == tktLeftParenthesis) {
    Next();
    size = ParseNumericExpression();
    if (!size) TokenError(30465, ")");
    Expect(Token->TokenType == tktRightParenthesis, 30465, ")");
  }
  Expect(Token->TokenType == tktRightParenthesis, 30076, ")");
  return std::make_unique<TABSExprNodeCast>(value.release(), target, size.release());
}

TABSExprNodePtr TABSExpression::ParseCoalesce() {
  Next();
  Expect(Token->TokenType == tktLeftParenthesis, 20275, "(");
  auto node = std::make_unique<TABSExprNodeCase>();
  node->Coalesce = true;
  while (Token->TokenType != tktRightParenthesis) {
    NodePtr v = ParseValueExpression();
    if (!v) FoundError(30508, "COALESCE argument expected, but '%s' found at line %d, column %d");
    node->Add(v.release());
    if (Token->TokenType == tktComma) {
      Next();
      if (Token->TokenType == tktRightParenthesis)
        FoundError(30508, "COALESCE argument expected, but '%s' found at line %d, column %d");
    }
  }
  if (node->OperandCount() == 0)
    throw EABSException(20276, "COALESCE arguments are missing at line %d, column %d", {Token->LineNum, Token->ColumnNum});
  Next();
  return node;
}

TABSExprNodePtr TABSExpression::ParseCase() {
  Next();
  auto node = std::make_unique<TABSExprNodeCase>();
  const bool simple = !IsWord(kw::WHEN);
  if (simple) {
    NodePtr input = ParseValueExpression();
    if (!input) FoundError(30467, "Input expression for CASE function expected, but '%s' found at line %d, column %d");
    node->Input = node->Add(input.release());
  }
  if (!IsWord(kw::WHEN)) TokenError(simple ? 30468 : 30473, "WHEN");
  while (IsWord(kw::WHEN)) {
    Next();
    NodePtr when = simple ? ParseValueExpression() : ParseConditionRule();
    if (!when) {
      if (simple) FoundError(30469, "When Expression for CASE function expected, but '%s' found at line %d, column %d");
      FoundError(30474, "Search Condition for CASE function expected, but '%s' found at line %d, column %d");
    }
    node->Whens.push_back(node->Add(when.release()));
    Expect(IsWord(kw::THEN), simple ? 30470 : 30475, "THEN");
    NodePtr then = ParseValueExpression();
    if (!then)
      FoundError(simple ? 30469 : 30476, "When Expression for CASE function expected, but '%s' found at line %d, column %d");
    node->Thens.push_back(node->Add(then.release()));
  }
  if (IsWord(kw::ELSE)) {
    Next();
    NodePtr otherwise = ParseValueExpression();
    if (!otherwise)
      FoundError(simple ? 30471 : 30477,
                 "'Else Result Expression' for CASE function expected, but '%s' found at line %d, column %d");
    node->Else = node->Add(otherwise.release());
  }
  Expect(IsWord(kw::END), simple ? 30472 : 30478, "END");
  return node;
}

TABSExprNodePtr TABSExpression::ParseSingleArgument(Byte opCode, const char* name, Integer openCode, Integer argCode,
                                                    Integer closeCode, bool numeric) {
  Next();
  Expect(Token->TokenType == tktLeftParenthesis, openCode, "(");
  NodePtr arg = numeric ? ParseNumericExpression() : ParseStringExpression();
  if (!arg) ArgumentError(argCode, name);
  Expect(Token->TokenType == tktRightParenthesis, closeCode, ")");
  if (numeric) return std::make_unique<TABSExprNodeArithmetic>(opCode, arg.release());
  return std::make_unique<TABSExprNodeStringFunction>(opCode, arg.release());
}

TABSExprNodePtr TABSExpression::ParseNumericFunction() {
  if (Token->TokenType != tktReservedWord) return nullptr;
  const SmallInt id = Token->ReservedWordId;
  if (id == kw::POSITION || id == kw::POS) {
    Next();
    Expect(Token->TokenType == tktLeftParenthesis, 30078, "(");
    NodePtr sub = ParseStringExpression();
    if (!sub) ArgumentError(30079, "POS");
    Expect(Token->TokenType == tktComma || IsWord(kw::IN), 30080, ",' or 'IN");
    NodePtr text = ParseStringExpression();
    if (!text) ArgumentError(30081, "POS");
    Expect(Token->TokenType == tktRightParenthesis, 30082, ")");
    return std::make_unique<TABSExprNodeStringFunction>(op::Position, sub.release(), text.release());
  }
  if (id == kw::EXTRACT) {
    Next();
    Expect(Token->TokenType == tktLeftParenthesis, 20277, "(");
    static const SmallInt parts[] = {kw::YEAR, kw::MONTH, kw::DAY, kw::HOUR, kw::MINUTE, kw::SECOND};
    Byte part = 255;
    for (Byte i = 0; i < 6; ++i)
      if (IsWord(parts[i])) part = i;
    if (part == 255)
      TokenError(Token->TokenType == tktReservedWord ? 20279 : 20278, "YEAR or MONTH or DAY or HOUR or MINUTE or SECOND");
    Next();
    Expect(IsWord(kw::FROM), 20280, "FROM");
    NodePtr v = ParseValuePrimary();
    if (!v) ArgumentError(20281, "EXTRACT (... FROM ...)");
    Expect(Token->TokenType == tktRightParenthesis, 20282, ")");
    return std::make_unique<TABSExprNodeDateFunction>(op::Extract, part, v.release());
  }
  if (id == kw::LENGTH) {
    Next();
    Expect(Token->TokenType == tktLeftParenthesis, 30083, "(");
    NodePtr v = ParseStringExpression();
    if (!v) ArgumentError(30085, "LENGTH");
    Expect(Token->TokenType == tktRightParenthesis, 30084, ")");
    return std::make_unique<TABSExprNodeStringFunction>(op::Length, v.release());
  }
  if (id == kw::LASTAUTOINC) {
    Next();
    Expect(Token->TokenType == tktLeftParenthesis, 30086, "(");
    const AnsiString table = Token->Text;
    Next();
    bool inMemory = InMemory != 0;
    if (IsWord(kw::MEMORY)) {
      inMemory = true;
      Next();
    }
    Expect(Token->TokenType == tktComma, 30334, ",");
    const AnsiString field = Token->Text;
    Next();
    Expect(Token->TokenType == tktRightParenthesis, 30089, ")");
    // LASTAUTOINC opens its table in the query's database and session.
    if (const auto* processor = dynamic_cast<const TABSSQLProcessor*>(Query)) {
      DatabaseName = processor->DatabaseName;
      SessionName = processor->SessionName;
    }
    return std::make_unique<TABSExprNodeSystem>(op::LastAutoinc, inMemory, field, table, DatabaseName, SessionName);
  }
  if (id == kw::ROWNUM) {
    Next();
    return std::make_unique<TABSExprNodeSystem>(op::RowNum, false, AnsiString(), AnsiString(), AnsiString(),
                                                AnsiString());
  }
  if (id == kw::POWER) {
    Next();
    Expect(Token->TokenType == tktLeftParenthesis, 20264, "(");
    NodePtr base = ParseNumericExpression();
    if (!base) ArgumentError(20265, "POWER");
    if (Token->TokenType != tktComma)
      throw EABSException(20267, "comma (\",\") expected but not found at line %d, column %d",
                          {Token->LineNum, Token->ColumnNum});
    Next();
    NodePtr exponent = ParseNumericExpression();
    if (!exponent) ArgumentError(20268, "POWER");
    Expect(Token->TokenType == tktRightParenthesis, 20266, ")");
    return std::make_unique<TABSExprNodeArithmetic>(op::Power, base.release(), exponent.release());
  }
  if (id == kw::ROUND) {
    Next();
    Expect(Token->TokenType == tktLeftParenthesis, 30502, "(");
    NodePtr value = ParseNumericExpression();
    if (!value) ArgumentError(30503, "ROUND");
    auto node = std::make_unique<TABSExprNodeArithmetic>(op::Round, value.release());
    if (Token->TokenType == tktComma) {
      Next();
      NodePtr digits = ParseNumericExpression();
      if (!digits) ArgumentError(30504, "ROUND");
      node->AddOperand(digits.release());
      if (Token->TokenType == tktComma) {
        Next();
        if (Token->TokenType != tktReservedWord) ArgumentError(30505, "ROUND");
        if (Token->ReservedWordId < kw::HALFEVEN || Token->ReservedWordId > kw::RNDUP)
          FoundError(30509, "Rounding mode expected, but '%s' found at line %d, column %d");
        TABSVariant mode(btInteger);
        mode.SetAsInteger(Token->ReservedWordId);
        node->AddOperand(new TABSExprNodeConst(mode));
        Next();
      }
    }
    Expect(Token->TokenType == tktRightParenthesis, 30506, ")");
    return node;
  }
  static const struct {
    SmallInt Word;
    Byte Code;
    const char* Name;
  } maths[] = {{kw::ABS, op::Abs, "ABS"},     {kw::ACOS, op::Acos, "ACOS"},   {kw::ASIN, op::Asin, "ASIN"},
               {kw::ATAN, op::Atan, "ATAN"},  {kw::CEIL, op::Ceil, "CEIL"},   {kw::COS, op::Cos, "COS"},
               {kw::EXP, op::Exp, "EXP"},     {kw::FLOOR, op::Floor, "FLOOR"}, {kw::LOG, op::Log, "LOG"},
               {kw::RAND, op::Rand, "RAND"},  {kw::SIGN, op::Sign, "SIGN"},   {kw::SIN, op::Sin, "SIN"},
               {kw::SQR, op::Sqr, "SQR"},     {kw::SQRT, op::Sqrt, "SQRT"}};
  for (const auto& m : maths)
    if (id == m.Word) return ParseSingleArgument(m.Code, m.Name, 20261, 20262, 20263, true);
  return nullptr;
}

TABSExprNodePtr TABSExpression::ParseStringFunction() {
  if (Token->TokenType != tktReservedWord) return nullptr;
  static const struct {
    SmallInt Word;
    Byte Code;
    const char* Name;
  } cases[] = {{kw::UPPER, op::Upper, "UPPER"}, {kw::LOWER, op::Lower, "LOWER"}, {kw::TRIM, op::Trim, "TRIM"},
               {kw::LTRIM, op::LTrim, "LTRIM"}, {kw::RTRIM, op::RTrim, "RTRIM"}};
  for (const auto& c : cases) {
    if (!IsWord(c.Word)) continue;
    Next();
    Expect(Token->TokenType == tktLeftParenthesis, 30090, "(");
    NodePtr arg = ParseStringExpression();
    if (Token->TokenType != tktRightParenthesis) TokenError(30091, ")");
    if (!arg)
      throw EABSException(30092, "String argument expected for function '%s', but '%s' found at line %d, column %d",
                          {AnsiString(c.Name), Token->Text, Token->LineNum, Token->ColumnNum});
    Next();
    return std::make_unique<TABSExprNodeStringFunction>(c.Code, arg.release());
  }
  if (IsWord(kw::SUBSTRING)) {
    Next();
    Expect(Token->TokenType == tktLeftParenthesis, 30098, "(");
    NodePtr text = ParseStringExpression();
    if (!text) ArgumentError(30099, "SUBSTRING");
    Expect(Token->TokenType == tktComma || IsWord(kw::FROM), 30100, ",' or 'from");
    NodePtr start = ParseNumericExpression();
    if (!start) ArgumentError(30101, "SUBSTRING");
    auto node = std::make_unique<TABSExprNodeStringFunction>(op::Substring, text.release(), start.release());
    if (Token->TokenType == tktComma || IsWord(kw::FOR)) {
      Next();
      NodePtr length = ParseNumericExpression();
      if (!length) ArgumentError(30101, "SUBSTRING");
      node->AddOperand(length.release());
      Expect(Token->TokenType == tktRightParenthesis, 30104, ")");
    } else {
      Expect(Token->TokenType == tktRightParenthesis, 30103, ")' or ',' or 'FOR");
    }
    return node;
  }
  if (IsWord(kw::TOSTRING)) return ParseDateFormatFunction(false);
  return nullptr;
}

TABSExprNodePtr TABSExpression::ParseDateFormatFunction(bool toDate) {
  Next();
  Expect(Token->TokenType == tktLeftParenthesis, toDate ? 30105 : 30093, "(");
  NodePtr value = toDate ? ParseStringExpression() : ParseValueExpression();
  if (!value) ArgumentError(toDate ? 30107 : 30094, toDate ? "ToDate" : "TOSTRING");
  Expect(Token->TokenType == tktComma || (!toDate && IsWord(kw::FROM)), toDate ? 30108 : 30095, ",");
  if (Token->TokenType != tktQuotedString)
    FoundError(toDate ? 30109 : 30096, "Const DateFormat string expected, but '%s' found at line %d, column %d");
  const AnsiString format = Token->Text;
  Next();
  Expect(Token->TokenType == tktRightParenthesis, toDate ? 30106 : 30097, ")");
  return std::make_unique<TABSExprNodeDateFunction>(toDate ? op::ToDate : op::ToString, value.release(), format);
}

TABSExprNodePtr TABSExpression::ParseMimeToBin() {
  if (!IsWord(kw::MIMETOBIN)) return nullptr;
  Next();
  Expect(Token->TokenType == tktLeftParenthesis, 30479, "(");
  if (Token->TokenType != tktQuotedString)
    throw EABSException(30480, "String argument expected for function '%s', but '%s' found at line %d, column %d",
                        {AnsiString("MimeToBin()"), Token->Text, Token->LineNum, Token->ColumnNum});
  TABSVariant text(btString);
  text.SetAsString(Token->Text);
  Next();
  Expect(Token->TokenType == tktRightParenthesis, 30481, ")");
  return std::make_unique<TABSExprNodeBlob>(new TABSExprNodeConst(text));
}
