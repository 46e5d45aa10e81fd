#include "dbengine/sql/sql_union.h"

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_union.h"
#include "dbengine/sql/sql_select.h"

TABSQueryExprNode::TABSQueryExprNode() = default;
TABSQueryExprNode::~TABSQueryExprNode() = default;

TABSSQLUnion::~TABSSQLUnion() = default;

namespace {

bool HasInto(const TABSQueryExprNode& node) {
  if (node.NodeKind == TABSQueryExprNode::qkSelect) return !node.Select->IntoTableName.empty();
  return HasInto(*node.Left) || HasInto(*node.Right);
}

bool SelfContained(const TABSQueryExprNode& node) {
  if (node.NodeKind == TABSQueryExprNode::qkSelect) return node.Select->IsSelfContained();
  return SelfContained(*node.Left) && SelfContained(*node.Right);
}

// The node built so far becomes the left operand of a new operation.
void Combine(std::unique_ptr<TABSQueryExprNode>& node, TABSQueryExprNode::Kind kind,
             std::unique_ptr<TABSQueryExprNode> operation, std::unique_ptr<TABSQueryExprNode> right) {
  operation->NodeKind = kind;
  operation->Left = std::move(node);
  operation->Right = std::move(right);
  node = std::move(operation);
}

}  // namespace

void TABSSQLUnion::Parse() {
  GetCurrentToken();
  root_ = ParseQueryExpression();
  const bool ownOrder = ParseOrderBy();
  if (!ownOrder && root_->Right && root_->Right->NodeKind == TABSQueryExprNode::qkSelect) {
    // An ORDER BY written at the end sorts the whole result.
    OrderBy = std::move(root_->Right->Select->OrderBy);
    root_->Right->Select->OrderBy.clear();
  }
  if (root_->NodeKind != TABSQueryExprNode::qkSelect) {
    if (HasInto(*root_))
      throw EABSException(20272, "UNION subselect cannot contain INTO caluse. Use SELECT * INTO table FROM (select ... "
                                 "union select ...) instead");
    return;
  }
  TABSSQLSelect& select = *root_->Select;
  IntoTableName = select.IntoTableName;
  IntoDatabaseName = select.IntoDatabaseName;
  MemoryFlag = select.IntoMemory();
  IntoImmediate = select.IntoImmediate;
}

void TABSSQLUnion::ParseSetOptions(TABSQueryExprNode& node) {
  NextToken();
  if (IsWord(skw::ALL)) {
    node.All = true;
    NextToken();
  }
  if (!IsWord(skw::CORRESPONDING)) return;
  node.Corresponding = true;
  NextToken();
  if (!IsWord(skw::BY)) return;
  NextToken();
  if (Token->TokenType != tktLeftParenthesis) ExpectedError(30193, "(");
  NextToken();
  node.By = std::make_unique<std::vector<AnsiString>>();
  ParseFieldNameList(*node.By);
  if (Token->TokenType == tktRightParenthesis) NextToken();
}

std::unique_ptr<TABSQueryExprNode> TABSSQLUnion::ParseQueryExpression() {
  std::unique_ptr<TABSQueryExprNode> node = ParseQueryTerm();
  while (IsWord(skw::UNION) || IsWord(skw::EXCEPT) || IsWord(skw::MINUS)) {
    const auto kind = IsWord(skw::UNION) ? TABSQueryExprNode::qkUnion : TABSQueryExprNode::qkExcept;
    auto operation = std::make_unique<TABSQueryExprNode>();
    ParseSetOptions(*operation);
    Combine(node, kind, std::move(operation), ParseQueryTerm());
  }
  return node;
}

std::unique_ptr<TABSQueryExprNode> TABSSQLUnion::ParseQueryTerm() {
  std::unique_ptr<TABSQueryExprNode> node = ParseQueryPrimary();
  while (IsWord(skw::INTERSECT)) {
    auto operation = std::make_unique<TABSQueryExprNode>();
    ParseSetOptions(*operation);
    Combine(node, TABSQueryExprNode::qkIntersect, std::move(operation), ParseQueryPrimary());
  }
  return node;
}

std::unique_ptr<TABSQueryExprNode> TABSSQLUnion::ParseQueryPrimary() {
  if (Token->TokenType == tktLeftParenthesis) {
    NextToken();
    std::unique_ptr<TABSQueryExprNode> node = ParseQueryExpression();
    if (Token->TokenType == tktRightParenthesis) NextToken();
    return node;
  }
  if (!IsWord(skw::SELECT)) ExpectedError(30194, "SELECT");
  auto node = std::make_unique<TABSQueryExprNode>();
  node->Select = std::make_unique<TABSSQLSelect>(Lexer, Query);
  node->Select->Parse();
  GetCurrentToken();
  return node;
}

bool TABSSQLUnion::IsSelfContained() { return SelfContained(*root_); }

std::unique_ptr<TABSAO> TABSSQLUnion::BuildNode(TABSQueryExprNode& node, bool keepLive, bool allowUnapplied,
                                                TABSAO* outerOp, TABSCursor* outerCursor) {
  if (node.NodeKind == TABSQueryExprNode::qkSelect) {
    // A member of a set operation shows its columns to the operation, which compares them.
    node.Select->RowsOnly = RowsOnly && &node == root_.get();
    return node.Select->BuildOperatorTree(keepLive, allowUnapplied, outerOp, outerCursor);
  }
  std::unique_ptr<TABSAO> left = BuildNode(*node.Left, true, allowUnapplied, outerOp, outerCursor);
  std::unique_ptr<TABSAO> right = BuildNode(*node.Right, true, allowUnapplied, outerOp, outerCursor);
  const Byte kind = node.NodeKind == TABSQueryExprNode::qkUnion       ? ukUnion
                    : node.NodeKind == TABSQueryExprNode::qkIntersect ? ukIntersect
                                                                       : ukExcept;
  return std::make_unique<TABSAOUnion>(std::move(left), std::move(right), kind, !node.All, node.Corresponding,
                                       node.By.get());
}

std::unique_ptr<TABSAO> TABSSQLUnion::BuildOperatorTree(bool keepLive, bool allowUnapplied, TABSAO* outerOp,
                                                        TABSCursor* outerCursor) {
  std::unique_ptr<TABSAO> tree = BuildNode(*root_, keepLive, allowUnapplied, outerOp, outerCursor);
  ApplyOrderBy(*tree);
  return tree;
}
