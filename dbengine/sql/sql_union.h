// TABSSQLUnion: a query expression: SELECTs combined by UNION, EXCEPT (MINUS) and INTERSECT
// [ALL] [CORRESPONDING [BY (names)]], INTERSECT binding tighter, optionally followed by
// ORDER BY. Every row-returning statement, derived table and subquery is one.
#pragma once

#include <memory>
#include <vector>

#include "dbengine/sql/sql_cursor_command.h"

class TABSSQLSelect;

struct TABSQueryExprNode {
  enum Kind : Byte { qkSelect = 0, qkUnion = 1, qkExcept = 2, qkIntersect = 3 };
  Kind NodeKind = qkSelect;
  std::unique_ptr<TABSQueryExprNode> Left, Right;
  bool All = false;
  bool Corresponding = false;
  std::unique_ptr<std::vector<AnsiString>> By;  // CORRESPONDING BY names
  std::unique_ptr<TABSSQLSelect> Select;        // leaves only

  TABSQueryExprNode();
  ~TABSQueryExprNode();
};

class TABSSQLUnion : public TABSSQLCursorCommand {
 public:
  using TABSSQLCursorCommand::TABSSQLCursorCommand;
  ~TABSSQLUnion() override;

  // 20272 when a member of a set operation has an INTO table.
  void Parse() override;
  bool IsSelfContained() override;
  std::unique_ptr<TABSAO> BuildOperatorTree(bool keepLive, bool allowUnapplied, TABSAO* outerOp,
                                            TABSCursor* outerCursor) override;

 private:
  std::unique_ptr<TABSQueryExprNode> ParseQueryExpression();
  std::unique_ptr<TABSQueryExprNode> ParseQueryTerm();
  std::unique_ptr<TABSQueryExprNode> ParseQueryPrimary();
  // The operation flags after UNION, EXCEPT or INTERSECT.
  void ParseSetOptions(TABSQueryExprNode& node);
  std::unique_ptr<TABSAO> BuildNode(TABSQueryExprNode& node, bool keepLive, bool allowUnapplied, TABSAO* outerOp,
                                    TABSCursor* outerCursor);

  std::unique_ptr<TABSQueryExprNode> root_;
};
