#include "dbengine/sql/expr_node.h"

#include <algorithm>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/scan_search_condition.h"
#include "dbengine/storage/cursor.h"
#include "platform/rtl/strings.h"

AnsiString OperatorName(Byte code) {
  static const char* const names[] = {
      nullptr, "=", "<>", ">", "<", ">=", "<=", "NOT", "AND", "OR", nullptr, nullptr, nullptr, nullptr, nullptr,
      "LIKE", "NOT LIKE", "IS NULL", "IS NOT NULL", nullptr, nullptr, "+", "-", "*", "/", "||", "UPPER", "LOWER",
      "TRIM", "LTRIM", "RTRIM", nullptr, nullptr, "SUBSTRING", "SUM", "AVG", "MIN", "MAX", "COUNT", "COUNT(*)",
      nullptr, nullptr, nullptr, nullptr, "TOSTRING"};
  if (code < std::size(names) && names[code] != nullptr) return names[code];
  return "unknown";
}

void CopyValue(TABSVariant& dest, const TABSVariant& source) {
  if (&dest == &source) return;
  if (source.IsNull()) {
    dest.Clear(source.GetDataType());
    return;
  }
  dest.SetData(source.GetDataBuffer(), source.GetDataSize(), source.GetDataType(), true);
}

TABSExprNode::TABSExprNode(Byte opCode, Byte caseInsensitive, Byte partial, TABSExprNode* a, TABSExprNode* b,
                           TABSExprNode* c)
    : Operator(opCode), CaseInsensitive(caseInsensitive), Partial(partial) {
  NoteExprTreeEdit();
  // One block for all operands: a binary node would otherwise allocate twice.
  const std::size_t count = (a != nullptr) + (b != nullptr) + (c != nullptr);
  if (count == 0) return;
  Operands.reserve(count);
  for (TABSExprNode* n : {a, b, c})
    if (n != nullptr) Operands.push_back(n);
}

TABSExprNode::~TABSExprNode() {
  // A node freed may be followed by another at its address.
  NoteExprTreeEdit();
  for (TABSExprNode* n : Operands) delete n;
}

void TABSExprNode::Prepare() {
  for (TABSExprNode* n : Operands) n->Prepare();
}

bool TABSExprNode::HasAggregate() {
  return std::any_of(Operands.begin(), Operands.end(), [](TABSExprNode* n) { return n->HasAggregate(); });
}

void TABSExprNode::ResetAggregate() {
  for (TABSExprNode* n : Operands) n->ResetAggregate();
}

void TABSExprNode::Accumulate() {
  for (TABSExprNode* n : Operands) n->Accumulate();
}

void TABSExprNode::BindToOperators(TABSAO* first, TABSAO* second, TABSCursor* cursor) {
  for (TABSExprNode* n : Operands) n->BindToOperators(first, second, cursor);
}

void TABSExprNode::BindToCursor(TABSCursor* cursor, TABSAO* op, TABSCursor* outerCursor) {
  for (TABSExprNode* n : Operands) n->BindToCursor(cursor, op, outerCursor);
}

void TABSExprNode::BindRecordBuffer(Byte* buffer, bool outer) {
  for (TABSExprNode* n : Operands) n->BindRecordBuffer(buffer, outer);
}

TABSAdvancedDataType TABSExprNode::GetDataType() {
  if (Operands.empty()) throw EABSException(30283, "Cannot determine expression type");
  TABSAdvancedDataType t = Operands[0]->GetDataType();
  for (std::size_t i = 1; i < Operands.size(); ++i) t = GetCommonAdvancedDataType(t, Operands[i]->GetDataType(), false);
  if (t == 0) throw EABSException(30283, "Cannot determine expression type");
  return t;
}

Integer TABSExprNode::GetDataSize() {
  if (Operator != op::Sum && Operator != op::Concat && Operator != op::Cast) return 0;
  if (!IsStringDataType(AdvancedToBaseDataType(GetDataType()))) return 0;
  Integer size = 0;
  for (TABSExprNode* n : Operands) size += n->GetDataSize();
  return size;
}

bool TABSExprNode::CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool lookup, TABSCursor* outerCursor) {
  return std::all_of(Operands.begin(), Operands.end(),
                     [&](TABSExprNode* n) { return n->CanEvaluateAt(op, outerOp, lookup, outerCursor); });
}

bool TABSExprNode::UsesOnlyFields(const AnsiString& names) {
  return std::all_of(Operands.begin(), Operands.end(), [&](TABSExprNode* n) { return n->UsesOnlyFields(names); });
}

void TABSExprNode::ResolveSelectAliases(const std::vector<TABSSelectAlias>& aliases, TABSAO* first,
                                        TABSAO* second) {
  for (TABSExprNode* n : Operands) n->ResolveSelectAliases(aliases, first, second);
}

void TABSExprNode::AddKeyValue(TABSVariant& value, TABSCursor& cursor, TABSScanSearchCondition& condition,
                               TABSExpression* owner, Integer fieldNo) {
  cursor.SetFieldValue(value, fieldNo, condition.KeyBuffer, true);
  ++condition.KeyFieldCount;
  condition.CoveredNodes.push_back(owner);
  condition.CoveredSubExpressions.push_back(this);
}

bool TABSExprNode::ExtractOperand(TABSExprNode* node) {
  auto it = std::find(Operands.begin(), Operands.end(), node);
  if (it == Operands.end()) return false;
  NoteExprTreeEdit();
  Operands.erase(it);
  return true;
}

void TABSExprNode::ReplaceOperand(Integer i, TABSExprNode* replacement) {
  NoteExprTreeEdit();
  delete Operands[static_cast<std::size_t>(i)];
  Operands[static_cast<std::size_t>(i)] = replacement;
}
