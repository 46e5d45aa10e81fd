// TABSSQLSelect: one SELECT block: SELECT [ALL | DISTINCT] [TOP n [, start]] list
// [INTO [MEMORY [IMMEDIATE]] [db .] t] FROM references [WHERE] [GROUP BY] [HAVING]
// [ORDER BY]. On execution it assembles the operator tree: table operands, joins, the WHERE
// conditions pushed as far down as they can go, grouping, projection, order and TOP.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/sql_cursor_command.h"

class TABSSQLUnion;

// One item of FROM: a table, a join of two references, or a derived table.
struct TABSTableReference {
  enum Kind : Byte { rkTable = 0, rkJoin = 1, rkDerived = 2 };
  Kind RefKind = rkTable;
  AnsiString DatabaseName, TableName, Alias, Password;
  bool InMemory = false;
  bool Natural = false;
  Byte JoinType = 1;  // 0 CROSS, 1 INNER, 2 LEFT, 3 RIGHT, 4 FULL
  std::unique_ptr<TABSTableReference> Left, Right;
  std::vector<AnsiString> Using;
  std::unique_ptr<TABSExpression> On;
  std::unique_ptr<TABSSQLUnion> Derived;

  TABSTableReference();
  ~TABSTableReference();
  // The qualifier of a table: its alias, else its name.
  AnsiString Qualifier() const { return Alias.empty() ? TableName : Alias; }
};

class TABSSQLSelect : public TABSSQLCursorCommand {
 public:
  using TABSSQLCursorCommand::TABSSQLCursorCommand;
  ~TABSSQLSelect() override;

  // Leaves the lexer on the first token after the statement's last clause.
  void Parse() override;
  bool IsSelfContained() override;
  std::unique_ptr<TABSAO> BuildOperatorTree(bool keepLive, bool allowUnapplied, TABSAO* outerOp,
                                            TABSCursor* outerCursor) override;

  bool SelectAll() const { return selectAll_; }

 private:
  void ParseSelectItem();
  // A plain item that names a column an earlier plain item names in other words becomes a
  // computed item of its own.
  void ShowRepeatedColumnsApart(TABSAO& tree, TABSFields& items);
  std::unique_ptr<TABSTableReference> ParseTableReference(bool withJoins = true);
  void ParseJoins(std::unique_ptr<TABSTableReference>& reference);
  void ParseFieldReferenceList(TABSFields& list);
  std::unique_ptr<TABSExpression> NewExpression() const;
  // Conditions may name select-list aliases of plain fields (not after "*").
  // Applied once the FROM list's operators (first, second) are made: a qualified name of a
  // column they have keeps its name.
  void ResolveAliases(TABSExpression& condition, TABSAO* first, TABSAO* second) const;
  AnsiString MakeUniqueAlias(const AnsiString& tableName, const AnsiString& fieldName) const;
  // The operator of one FROM item and of the whole list. padded: an outer join above the
  // item adds rows of NULLs for it, which WHERE must still see.
  std::unique_ptr<TABSAO> BuildReference(TABSTableReference& reference, bool allowUnapplied, TABSAO* outerOp,
                                         TABSCursor* outerCursor, bool padded = false);
  std::unique_ptr<TABSAO> BuildFromList(bool allowUnapplied, TABSAO* outerOp, TABSCursor* outerCursor);

  bool distinct_ = false;
  Integer topCount_ = -1, topStart_ = -1;
  bool selectAll_ = false;
  TABSFields selectList_;
  std::shared_ptr<TABSExpression> spareItem_;  // parsed a plain field, so free for the next item
  std::vector<std::unique_ptr<TABSTableReference>> from_;
  std::unique_ptr<TABSExpression> where_, having_;
  TABSFields groupBy_;
  bool dependent_ = false;  // a derived table depends on an enclosing query
  // The qualifiers the FROM list gives its items (an alias, or the name of a table without
  // one), upper-cased: a table with an alias answers to its own name only where neither an
  // item nor a SELECT around this one has it as its qualifier, and only when one table of
  // the list has that name under an alias (else the name is refused as ambiguous).
  std::vector<AnsiString> qualifiers_;
  std::vector<AnsiString> sharedOwnNames_;
  // Where the statement lies among the lexer's tokens, which places it inside the SELECTs
  // around it (TABSSQLProcessor::NoteScope).
  Integer command_ = -1, firstToken_ = -1;
};
