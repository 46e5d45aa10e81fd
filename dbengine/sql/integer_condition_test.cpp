#include "dbengine/sql/integer_condition_test.h"

#include <algorithm>
#include <cstring>
#include <typeinfo>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/sql/expr_basic_nodes.h"
#include "dbengine/sql/expression.h"

namespace {

// The comparison of the swapped operands: a < b is b > a.
Byte Mirrored(Byte code) {
  switch (code) {
    case op::Greater: return op::Less;
    case op::Less: return op::Greater;
    case op::GreaterEqual: return op::LessEqual;
    case op::LessEqual: return op::GreaterEqual;
    default: return code;
  }
}

// The comparisons the general evaluation makes in place for two present values: two
// INTEGER values of 4 bytes, or two LARGEINT values of 8.
bool ComparedIntegerLayout(TABSBaseDataType type, Integer size, bool& wide) {
  if (type == btInteger && size == 4) {
    wide = false;
    return true;
  }
  if (type == btLargeInt && size == 8) {
    wide = true;
    return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<TABSPreparedRecordTest> TABSIntegerConditionTest::Prepare(TABSExpression* expression) {
  if (expression == nullptr || expression->Root == nullptr) return nullptr;
  std::unique_ptr<TABSIntegerConditionTest> test(new TABSIntegerConditionTest(expression));
  if (!test->AddNode(expression->Root)) return nullptr;
  return test;
}

bool TABSIntegerConditionTest::AddNode(TABSExprNode* node) {
  if (typeid(*node) == typeid(TABSExprNodeBoolean) && node->Operator == op::And) {
    if (node->OperandCount() == 0) return false;
    // The last operand first: the terms are tested in that order.
    for (Integer i = node->OperandCount(); i-- > 0;)
      if (!AddNode(node->Operand(i))) return false;
    return true;
  }
  // A BETWEEN of two constants holds where both of its bounds do (a null value or bound
  // makes it unknown, as a comparison's null makes that one: the general evaluation).
  if (typeid(*node) == typeid(TABSExprNodeBoolean) && node->Operator == op::Between) {
    return node->OperandCount() == 3 && typeid(*node->Operand(0)) == typeid(TABSExprNodeField) &&
           typeid(*node->Operand(1)) == typeid(TABSExprNodeConst) &&
           typeid(*node->Operand(2)) == typeid(TABSExprNodeConst) &&
           AddTerm(static_cast<TABSExprNodeField*>(node->Operand(0)), op::GreaterEqual, *node->Operand(1)->Value) &&
           AddTerm(static_cast<TABSExprNodeField*>(node->Operand(0)), op::LessEqual, *node->Operand(2)->Value);
  }
  // An IN of constants holds where the value is one of them; without a null among them it
  // is false otherwise (NOT IN and lists with nulls are left to the expression).
  if (typeid(*node) == typeid(TABSExprNodeBoolean) && node->Operator == op::In) {
    return node->OperandCount() >= 2 && typeid(*node->Operand(0)) == typeid(TABSExprNodeField) &&
           AddList(static_cast<TABSExprNodeField*>(node->Operand(0)), node);
  }
  if (typeid(*node) != typeid(TABSExprNodeComparison)) return false;
  auto* comparison = static_cast<TABSExprNodeComparison*>(node);
  if (comparison->Quantifier != 0 || comparison->OperandCount() != 2 || comparison->Operator < op::Equal ||
      comparison->Operator > op::LessEqual)
    return false;
  TABSExprNode* left = comparison->Operand(0);
  TABSExprNode* right = comparison->Operand(1);
  Byte code = comparison->Operator;
  if (typeid(*left) == typeid(TABSExprNodeConst)) {
    std::swap(left, right);
    code = Mirrored(code);
  }
  return typeid(*left) == typeid(TABSExprNodeField) && typeid(*right) == typeid(TABSExprNodeConst) &&
         AddTerm(static_cast<TABSExprNodeField*>(left), code, *right->Value);
}

bool TABSIntegerConditionTest::ConstantFor(bool wide, const TABSVariant& constant, Int64& value) {
  bool constantWide;
  if (constant.IsNull() || !ComparedIntegerLayout(constant.GetDataType(), constant.GetDataSize(), constantWide) ||
      constantWide != wide)
    return false;
  if (wide) {
    std::memcpy(&value, constant.GetDataBuffer(), 8);
  } else {
    Integer v;
    std::memcpy(&v, constant.GetDataBuffer(), 4);
    value = v;
  }
  return true;
}

bool TABSIntegerConditionTest::AddTerm(const TABSExprNodeField* field, Byte code, const TABSVariant& constant) {
  // The field must read the tested record (not an enclosing query's row).
  bool fieldWide;
  if (field->OuterReference != 0 || field->FieldNo < 0 ||
      !ComparedIntegerLayout(field->BaseType, field->MemorySize, fieldWide))
    return false;
  Term t{field->FieldNo, field->DataOffset, fieldWide, code, 0, 0};
  if (!ConstantFor(fieldWide, constant, t.Constant)) return false;
  // Room for a few: a condition of more than one term is common, and grows once at most.
  if (terms_.empty()) terms_.reserve(4);
  terms_.push_back(t);
  return true;
}

bool TABSIntegerConditionTest::AddList(const TABSExprNodeField* field, TABSExprNode* node) {
  bool fieldWide;
  if (field->OuterReference != 0 || field->FieldNo < 0 ||
      !ComparedIntegerLayout(field->BaseType, field->MemorySize, fieldWide))
    return false;
  Term t{field->FieldNo, field->DataOffset, fieldWide, op::In, static_cast<Int64>(list_.size()), 0};
  for (Integer i = 1; i < node->OperandCount(); ++i) {
    TABSExprNode* item = node->Operand(i);
    Int64 value;
    if (typeid(*item) != typeid(TABSExprNodeConst) || !ConstantFor(fieldWide, *item->Value, value)) return false;
    list_.push_back(value);
  }
  t.ListEnd = static_cast<Integer>(list_.size());
  if (terms_.empty()) terms_.reserve(4);
  terms_.push_back(t);
  return true;
}

bool TABSIntegerConditionTest::Test(Byte* record) {
  for (const Term& t : terms_) {
    if (GetBufferBit(t.FieldNo, record)) {
      expression_->BindRecordBuffer(record, false);
      return expression_->EvaluateBoolean();
    }
    Int64 v;
    if (t.Wide) {
      std::memcpy(&v, record + t.Offset, 8);
    } else {
      Integer narrow;
      std::memcpy(&narrow, record + t.Offset, 4);
      v = narrow;
    }
    bool holds;
    switch (t.Operator) {
      case op::Equal: holds = v == t.Constant; break;
      case op::NotEqual: holds = v != t.Constant; break;
      case op::Greater: holds = v > t.Constant; break;
      case op::Less: holds = v < t.Constant; break;
      case op::GreaterEqual: holds = v >= t.Constant; break;
      case op::In:
        holds = std::find(list_.begin() + t.Constant, list_.begin() + t.ListEnd, v) != list_.begin() + t.ListEnd;
        break;
      default: holds = v <= t.Constant; break;
    }
    // One false operand makes the AND false whatever the others are.
    if (!holds) return false;
  }
  return true;
}
