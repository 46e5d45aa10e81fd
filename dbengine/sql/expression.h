// TABSExpression: the one object through which the engine parses, binds and evaluates an
// expression (a WHERE, HAVING or ON condition, a select-list or SET value, a filter, locate
// keys, a field default). It owns a tree of nodes.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "dbengine/sql/compiled_condition.h"
#include "dbengine/sql/expr_node.h"
#include "dbengine/sql/sql_lexer.h"
#include "platform/rtl/variant.h"

class TABSExprNodeField;

class TABSExpression : public TObject {
 public:
  TABSExpression() = default;
  // Owns root.
  explicit TABSExpression(TABSExprNode* root) : Root(root) {}
  ~TABSExpression() override;
  TABSExpression(const TABSExpression&) = delete;
  TABSExpression& operator=(const TABSExpression&) = delete;

  void Clear();

  // ---- parsing ----
  // A filter text over cursor (30119 for a blank text); tokens after the condition are not
  // examined.
  void ParseFilter(TABSCursor* cursor, const AnsiString& text, bool partialCompare, bool caseInsensitive);
  // A condition from the lexer's current token; 30118 at the end, 30066 when none starts.
  void ParseCondition(TObject* query, TABSLexer* lexer);
  // A value expression from the current token (30136 at the end); the root stays nullptr
  // when none starts there.
  void ParseValue(TObject* query, TABSLexer* lexer);
  // A parenthesised subquery read as a row (SET (a, b) = (SELECT ...)), without the
  // one-column and one-row checks; 30497 at the end.
  void ParseSubqueryExpression(TObject* query, TABSLexer* lexer);
  // Parses a default value text; never raises. True for exactly one statement in which at
  // most one token follows the value.
  bool ParseDefaultValue(const AnsiString& text);
  // Locate keys: field = value for each ';'-separated name (30112 when the counts differ).
  void ParseLocateKeys(TABSCursor* cursor, const AnsiString& keyFields, bool partial, bool caseInsensitive,
                       const Variant& keyValues);
  // field op value with op 1..6, non-strict nulls, case-sensitive.
  void ParseFieldComparison(TABSCursor* cursor, const AnsiString& fieldName, const TABSVariant& value, Byte opCode);

  // The tokens (1 or 3) of a column reference that a whole value expression at the lexer's
  // current token consists of, with its table (nullptr when unqualified) and field tokens as
  // ParseValue would read them; 0 when the expression there is anything else.
  static Integer LoneColumnAt(const TABSLexer& lexer, const TToken*& table, const TToken*& field);

  // ---- binding ----
  void BindOperators(TABSAO* first, TABSAO* second, TABSCursor* cursor);
  void BindCursor(TABSCursor* cursor, TABSAO* op, TABSCursor* outerCursor);
  void BindRecordBuffer(Byte* buffer, bool outer);

  // ---- evaluation ----
  // The root's value (nullptr without a root); a null becomes false unless allowNull.
  TABSVariant* Evaluate(bool allowNull);
  // 30110 without a root. Conditions of typed fields are tested by a compiled form, built at
  // the first test after the tree or its binding changed.
  bool EvaluateBoolean();
  void EvaluateRow() {
    if (Root != nullptr) Root->EvaluateRow();
  }
  TABSVariant* GetRowValue(Integer index) { return Root != nullptr ? Root->GetRowValue(index) : nullptr; }
  bool HasAggregate() { return Root != nullptr && Root->HasAggregate(); }
  bool IsCountAll() { return Root != nullptr && Root->IsCountAll(); }
  void ResetAggregates() {
    if (Root != nullptr) Root->ResetAggregate();
  }
  void Accumulate() {
    if (Root != nullptr) Root->Accumulate();
  }
  void SetAggregateCount(Int64 n) {
    if (Root != nullptr) Root->SetAggregateCount(n);
  }
  TABSAdvancedDataType GetDataType() { return Root != nullptr ? Root->GetDataType() : 0; }
  Integer GetDataSize() { return Root != nullptr ? Root->GetDataSize() : 0; }
  Integer GetColumnExtra() { return Root != nullptr ? Root->GetColumnExtra() : 0; }

  // ---- inspection and reshaping ----
  bool IsEmpty() const;
  bool IsField() const;
  // 30198 when the root is not a field.
  void GetFieldName(AnsiString& tableName, AnsiString& fieldName) const;
  bool ReferencesField() const;
  void FlattenConjunction();
  // Takes other's root over and ANDs it with this one.
  void AndMerge(TABSExpression& other);
  bool UsesOnlyFields(const AnsiString& names) { return Root == nullptr || Root->UsesOnlyFields(names); }
  void ResolveSelectAliases(const std::vector<TABSSelectAlias>& aliases, TABSAO* first, TABSAO* second) {
    if (Root != nullptr) Root->ResolveSelectAliases(aliases, first, second);
  }

  // ---- condition push-down and join analysis ----
  // Hands op (and with recurse its inputs first, never below an outer join) the AND operands
  // it can evaluate on its own rows; they leave this expression.
  void PushDownConditions(TABSAO* op, TABSAO* outerOp, bool lookup, bool recurse, TABSCursor* outerCursor);
  // Takes the equalities between one column of each input out of the condition, appending
  // (table, field) of each side to the column lists; returns their number.
  Integer ExtractEquiJoinColumns(TABSAO* first, TABSAO* second,
                                 std::vector<std::pair<AnsiString, AnsiString>>& secondColumns,
                                 std::vector<std::pair<AnsiString, AnsiString>>& firstColumns);

  TABSExprNode* Root = nullptr;     // owned
  TABSLexer* Lexer = nullptr;       // not owned
  TABSCursor* Cursor = nullptr;     // field references bind to it at parse time
  TObject* Query = nullptr;         // the query being parsed; given to subqueries
  Byte CaseInsensitive = 0;         // comparisons and LIKE ignore case
  Byte PartialCompare = 0;          // a trailing "*" in a compared text means a prefix
  Byte StrictNull = 1;
  Byte InMemory = 0;
  AnsiString DatabaseName;
  AnsiString SessionName;

 private:
  // PushDownConditions within the query whose tree it was first given.
  void PushDownInto(TABSAO* op, TABSAO* outerOp, bool lookup, bool recurse, TABSCursor* outerCursor);

  // ---- the parser (expression_parser.cpp) ----
  using NodePtr = TABSExprNodePtr;
  enum Rule : Byte { rValueExpression, rValuePrimary, rStringExpression, rOperand, rDateTime };

  void Start(TObject* query, TABSLexer* lexer);
  // "Unexpected end of SQL command" with code, at the last token of the lexer's statement.
  [[noreturn]] void EndError(Integer code) const;
  bool Next();
  void GotoPos(Integer pos);
  Integer Pos() const;
  // Makes token (the lexer's current one, read where it lies) current; nullptr past the end.
  void Settle(const TToken* token, bool advanced);
  // Keeps a copy of the current token, which the lexer may drop once the parse ends.
  void Park();
  bool IsWord(SmallInt id) const { return IsReservedWord(*Token, id); }
  // Every rule asks the current token for its operators: the symbol's length is known here.
  template <std::size_t N>
  bool IsSymbol(const char (&text)[N]) const {
    return Token->TokenType == tktString && Token->Text.size() == N - 1 &&
           Token->Text.compare(0, N - 1, text, N - 1) == 0;
  }
  [[noreturn]] void TokenError(Integer code, const char* expected) const;
  [[noreturn]] void ArgumentError(Integer code, const char* function) const;
  [[noreturn]] void FoundError(Integer code, const char* message) const;
  void Expect(bool ok, Integer code, const char* expected);

  // Memoised rules: a rule that failed at a position fails at once there again; a result
  // put back by an alternative that could not use it is taken by the next one, which goes on
  // from where that result ended (end), not from where the alternative gave up.
  template <class F>
  NodePtr Memo(Rule rule, F&& parse);
  void PutBack(Rule rule, Integer start, Integer end, NodePtr node);

  NodePtr ParseConditionRule();
  NodePtr ParseAndTerm();
  NodePtr ParseNotFactor();
  NodePtr ParseBooleanTest();
  NodePtr ParseBooleanPrimary();
  NodePtr ParsePredicate();
  NodePtr ParseComparisonRest(NodePtr& left);
  NodePtr ParseLikeRest(NodePtr& left, bool negated);
  NodePtr ParseInRest(NodePtr& left, bool negated);
  NodePtr ParseExists();
  NodePtr ParseOperand();
  NodePtr ParseSubquery(bool oneField, bool oneRow);
  NodePtr ParseValueExpression();
  NodePtr ParseNumericExpression();
  NodePtr ParseTerm();
  NodePtr ParseFactor();
  NodePtr ParseNumericPrimary();
  NodePtr ParseValuePrimary();
  NodePtr ParseStringExpression();
  NodePtr ParseStringPrimary();
  NodePtr ParseDateTimeValue();
  NodePtr ParseDateArithmetic();
  NodePtr ParseBooleanLiteral();
  NodePtr ParseNullLiteral();
  NodePtr ParseNumericLiteral();
  NodePtr ParseStringLiteral();
  NodePtr ParseDateLiteral();
  NodePtr ParseColumnReference();
  // A column reference that a whole operand consists of (what follows it ends a value
  // expression), or nothing with the lexer where it was.
  NodePtr ParseLoneColumnReference();
  // A literal or column reference that a whole value expression consists of (no operator
  // follows it), made at once; nothing with the lexer where it was otherwise.
  NodePtr ParseLonePrimary();
  NodePtr ParseAggregate();
  NodePtr ParseCast();
  NodePtr ParseCase();
  NodePtr ParseCoalesce();
  NodePtr ParseNumericFunction();
  NodePtr ParseStringFunction();
  NodePtr ParseMimeToBin();
  NodePtr ParseSingleArgument(Byte opCode, const char* name, Integer openCode, Integer argCode, Integer closeCode,
                              bool numeric);
  NodePtr MakeComparison(Byte opCode, NodePtr left, NodePtr right);
  NodePtr RootOrNull(NodePtr node);

  NodePtr ParseDateFormatFunction(bool toDate);
  void ResetMemo();

  // Drops the compiled form; the next test compiles the tree again.
  void Changed();

  std::unique_ptr<TABSLexer> ownLexer_;  // the lexer of a filter or default text
  std::unique_ptr<TABSCompiledCondition> compiled_;  // the tree's compiled form, or nullptr
  const TABSExprNode* compiledRoot_ = nullptr;  // the root compiled_ was made of (tried even when nullptr)
  Cardinal compiledEdits_ = 0;  // ExprTreeEdits() when compiled_ was made
  TToken end_;                       // what the parser sees past the end of the tokens
  const TToken* Token = &end_;       // the lexer's current token where it lies, or end_
  const TABSExprNode* lastPrimary_ = nullptr;  // the last value primary made and where it began
  Integer lastPrimaryStart_ = -1;
  Integer depth_ = 0;                // nesting of the rules now running
  struct Kept {
    Byte Rule;
    Integer Start;
    Integer End;
    NodePtr Node;
  };
  std::vector<Byte> failed_;   // per token position, a bit for each rule known to fail there
  std::vector<Kept> kept_;     // put-back results; few live at once, each taken soon
};

// True when the stored default value of a field is an expression to evaluate per record.
bool IsComputedDefaultValue(const TABSVariant& value);
// The parsed default of a field when it is computed (a TABSExpression), else nullptr; the
// form the field definitions' default-expression builder takes.
std::unique_ptr<TObject> BuildComputedDefault(const TABSVariant& value);
