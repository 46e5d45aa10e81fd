// TABSExprNodeSubquery: a nested SELECT inside an expression, answering scalar values, row
// values, EXISTS, IN and the quantified comparisons. The query itself is run by the
// statement layer through TABSSubqueryStatement.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "dbengine/sql/expr_node.h"
#include "dbengine/sql/sql_lexer.h"

// What a subquery node needs of the statement that runs its query.
class TABSSubqueryStatement {
 public:
  virtual ~TABSSubqueryStatement() = default;
  // Runs the query with the outer cursor's current row and the enclosing operator as
  // context.
  virtual void Execute(TABSCursor* outerCursor, TABSAO* enclosing) = 0;
  virtual Integer GetFieldCount() = 0;
  virtual Int64 GetRecordCount() = 0;
  // Field i of the first row. REQUIRES GetRecordCount() > 0.
  virtual void GetFirstRowValue(Integer field, TABSVariant& value) = 0;
  // A row whose first column equals probe (a null probe finds a null).
  virtual bool LocateFirstColumn(const TABSVariant& probe) = 0;
  // A row whose first column satisfies "column op probe" (op 1..6), nulls ordered first.
  virtual bool FindFirstColumn(Byte opCode, const TABSVariant& probe) = 0;
  // Builds the operators with outer as their context: true when every WHERE and HAVING
  // condition was taken over by them (the query does not depend on outer's row).
  virtual bool ConditionsTakenOver(TABSAO* outer) = 0;
  virtual TABSAdvancedDataType GetFirstColumnType() = 0;
  virtual Integer GetFirstColumnSize() = 0;
  // Appends the first column of every row to values when the result has at most limit
  // rows; false when it has more (values then hold some of them) or cannot be read so.
  virtual bool ReadFirstColumn(std::size_t limit, std::deque<TABSVariant>& values) {
    (void)limit;
    (void)values;
    return false;
  }
  // Only whether the result has a row is asked (EXISTS): the select list shows nothing.
  virtual void AskRowsOnly() {}
};

// While one lives (outermost first), the query being materialised reads tables that nothing
// changes: a correlated subquery evaluated in a table's filter or an operator's condition
// (a join's, HAVING, a computed column) may then keep its answers for the outer values it
// reads and answer again from them when the same values come back
// (the same query, run again, gives the same rows). allowed false (a query that writes into
// a table as it goes) keeps nothing. Answers are dropped when the outermost one ends.
class TABSSubqueryAnswerScope {
 public:
  explicit TABSSubqueryAnswerScope(bool allowed);
  ~TABSSubqueryAnswerScope();
  TABSSubqueryAnswerScope(const TABSSubqueryAnswerScope&) = delete;
  TABSSubqueryAnswerScope& operator=(const TABSSubqueryAnswerScope&) = delete;
};

// The rows of the queries around the one being built or run, outermost first: what a
// subquery reads in the query directly around it comes with its own context; a field that
// neither has is looked for here, from the innermost scope outward (a reference two or more
// queries out). A scope entered with barrier set hides every one before it: whether a
// subquery depends on anything outside itself is asked so.
struct TABSOuterScope {
  TABSAO* Op = nullptr;          // whose current row the query around reads, or nil
  TABSCursor* Cursor = nullptr;  // whose current record it reads, or nil
  bool Barrier = false;
  bool ReadsFurther = false;     // a query inside read a row of a scope before this one
};
class TABSOuterScopeEntry {
 public:
  TABSOuterScopeEntry(TABSAO* op, TABSCursor* cursor, bool barrier);
  ~TABSOuterScopeEntry();
  TABSOuterScopeEntry(const TABSOuterScopeEntry&) = delete;
  TABSOuterScopeEntry& operator=(const TABSOuterScopeEntry&) = delete;
  // Whether, while this scope was entered, a query read a row of a scope before it.
  bool ReadsFurther() const;

 private:
  std::size_t index_;
};
const std::vector<TABSOuterScope>& OuterScopes();

// The operator trees of the queries whose conditions are being handed to their operators,
// innermost last. A name that a query's own FROM answers is that query's even where the one
// operator asked lacks it: it is never taken for a row further out of the same name.
class TABSQueryLevelEntry {
 public:
  explicit TABSQueryLevelEntry(TABSAO* tree);
  ~TABSQueryLevelEntry();
  TABSQueryLevelEntry(const TABSQueryLevelEntry&) = delete;
  TABSQueryLevelEntry& operator=(const TABSQueryLevelEntry&) = delete;

 private:
  std::size_t index_;
};
const std::vector<TABSAO*>& QueryLevels();
// Whether record, the cursor's CurrentRecord while a subquery runs, is a record an outer
// scan is judging rather than the cursor's own buffer.
bool IsOuterRecordImage(const TABSCursor* cursor, const Byte* record);
// A field was found in scope index: every scope after it depends on that row as well.
void NoteReadFurtherOut(std::size_t index);

// A field node bound to a cursor's field tells it here, so that a running subquery learns
// which fields of its outer row its query reads.
void NoteCursorFieldBound(const TABSCursor& cursor, Integer fieldNo, Integer offset, Integer size);
// The same for a field node bound to a column of an operator: a running subquery learns which
// columns of its enclosing operator's row its query reads.
void NoteOperatorColumnBound(const TABSAO& op, Integer column);

// Makes the statement of a subquery from the lexer positioned at its SELECT, parsing it and
// leaving the lexer after it. The statement layer installs it; without one a subquery
// cannot be parsed.
using TABSSubqueryStatementFactory = std::unique_ptr<TABSSubqueryStatement> (*)(TABSLexer& lexer, TObject* query);
extern TABSSubqueryStatementFactory SubqueryStatementFactory;

class TABSExprNodeSubquery : public TABSExprNode {
 public:
  // The lexer stands at SELECT; the subquery is parsed once at once (syntax errors surface
  // here) and the lexer left after it.
  // rowsOnly: only whether the result has a row is asked (EXISTS).
  TABSExprNodeSubquery(bool oneField, TABSLexer* lexer, TObject* query, bool oneRow, bool rowsOnly = false);
  ~TABSExprNodeSubquery() override;

  // The first column of the first row; null for an empty result.
  TABSVariant* GetValue() override;
  void EvaluateRow() override;
  TABSVariant* GetRowValue(Integer index) override;
  void BindToOperators(TABSAO* first, TABSAO* second, TABSCursor* cursor) override;
  void BindToCursor(TABSCursor* cursor, TABSAO* op, TABSCursor* outerCursor) override;
  void BindRecordBuffer(Byte* buffer, bool outer) override;
  TABSAdvancedDataType GetDataType() override;
  Integer GetDataSize() override;
  bool CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool lookup, TABSCursor* outerCursor) override;

  // EXISTS: the result has a row.
  bool Exists();
  // IN: a row's first column equals probe.
  bool Contains(const TABSVariant& probe);
  // probe op ALL / ANY (quantifier 1 / 2) over the first column. ALL over no rows is true,
  // ANY over no rows false.
  bool CompareQuantified(Byte opCode, Byte quantifier, const TABSVariant& probe);

 private:
  // Whether the query reads an enclosing query's row, found out at the first call.
  bool Correlated();
  // Runs the query (again when correlated) and checks the result's shape.
  TABSSubqueryStatement& Run();
  // Run(), or the statement KeptAnswer has just run for this use.
  TABSSubqueryStatement& RunOnce();
  // A new statement parsed from the subquery's start; the lexer's position is restored.
  std::unique_ptr<TABSSubqueryStatement> MakeStatement();
  // MakeStatement(), its operators built for the type and size of its first column.
  std::unique_ptr<TABSSubqueryStatement> MakeTypedStatement();

 public:
  // What a correlated subquery keeps of a run for its outer values (TABSSubqueryAnswerScope).
  struct TKeptAnswer;

 private:
  // The kept answer for the current outer values, after running the query when there is
  // none yet; nullptr when answers cannot be kept here (then Run() answers).
  const TKeptAnswer* KeptAnswer(char use);
  // The same for a subquery that reads the row of the operator it is evaluated in.
  const TKeptAnswer* KeptOperatorAnswer(char use);
  // Keeps the answer statement has just given for key among the kept answers (a TKeptSubquery)
  // when they are usable and room is left; the answer, or nullptr when the statement itself
  // is to answer (ran_).
  const TKeptAnswer* KeepAnswer(char use, void* keptSubquery, TABSSubqueryStatement& statement,
                                const std::string& key);

  bool oneField_;                    // the result must have one column
  bool oneRow_;                      // the result must have one row
  bool rowsOnly_;                    // only whether the result has a row is asked
  std::vector<std::unique_ptr<TABSVariant>> rowValues_;  // EvaluateRow's values
  TABSLexer* lexer_;                 // not owned
  TObject* query_;                   // not owned
  TABSAO* enclosing_ = nullptr;      // operator of the last BindToOperators
  TABSCursor* outerCursor_ = nullptr;  // cursor of the last BindToCursor
  Byte* outerBuffer_ = nullptr;      // buffer of the last BindRecordBuffer
  std::unique_ptr<TABSSubqueryStatement> statement_;  // kept while uncorrelated
  Integer commandNo_;                // where the subquery's SELECT starts
  Integer tokenNo_;
  bool cacheValid_ = false;          // cachedProbe_ / cachedIn_ hold the last IN answer
  TABSVariant cachedProbe_;
  bool cachedIn_ = false;
  bool correlated_ = true;
  bool correlatedKnown_ = false;
  bool readsFurther_ = false;        // the last run read a row beyond the outer one
  bool variesByItself_ = false;      // reads the clock or random numbers: never kept
  std::string text_;                 // the subquery's tokens, naming its kept answers
  std::unique_ptr<TKeptAnswer> lastAnswer_;  // an answer not kept
  TABSSubqueryStatement* ran_ = nullptr;     // run by KeptAnswer, answer not taken
  void* kept_ = nullptr;                     // the kept answers of the query keptEpoch_
  Cardinal keptEpoch_ = 0;
  char keptUse_ = 0;
  TABSVariant keyValue_;  // scratch for a column value of a kept answer's key
  // The operator whose columns were last found to be the ones the kept answers were read by.
  const TABSAO* checkedOp_ = nullptr;
};
