#include "dbengine/sql/expr_aggregate_node.h"

#include <algorithm>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/relational_operator.h"

TABSExprNodeAggregated::TABSExprNodeAggregated(Byte opCode, TABSExprNode* argument, bool distinct)
    : TABSExprNode(opCode, 1, 0, argument), Distinct(distinct) {}

void TABSExprNodeAggregated::ResetAggregate() {
  rowCount_ = 0;
  Value->Clear(btUnknown);
  accumulator_.Clear(btUnknown);
  seen_.clear();
}

bool TABSExprNodeAggregated::FirstOccurrence(const TABSVariant& v) {
  for (const auto& s : seen_)
    if (v.Compare(*s, false, false, false) == crEqual) return false;
  seen_.push_back(std::make_unique<TABSVariant>());
  seen_.back()->Assign(v);
  return true;
}

void TABSExprNodeAggregated::Accumulate() {
  if (Operator == op::AggCountAll) {
    ++rowCount_;
    return;
  }
  TABSVariant v;
  v.Assign(*Operand(0)->GetValue());
  // DISTINCT only applies to COUNT: the other functions accumulate as written.
  if (Operator == op::AggCount) {
    if (!v.IsNull() && (!Distinct || FirstOccurrence(v))) ++rowCount_;
    return;
  }
  switch (Operator) {
    case op::AggSum:
      if (v.IsNull()) return;
      if (!v.IsNumeric()) throw EABSException(30132, "Not numeric argument in numeric operator '%s'", {"SUM"});
      // The sum runs in its declared type, so integers are added as LARGEINT and never
      // wrap at the argument's width.
      if (Value->IsNull()) {
        Value->Assign(v);
        const TABSBaseDataType t = AdvancedToBaseDataType(GetDataType());
        if (t != 0) Value->CastTo(t);
      } else {
        Value->Add(v);
      }
      return;
    case op::AggAvg:
      if (v.IsNull()) return;
      if (!v.IsNumeric()) throw EABSException(30133, "Not numeric argument in numeric operator '%s'", {"AVG"});
      if (accumulator_.IsNull()) {
        accumulator_.Assign(v);
        accumulator_.CastTo(btFloat);
      } else {
        accumulator_.Add(v);
      }
      ++rowCount_;
      return;
    case op::AggMin:
    case op::AggMax: {
      if (Value->IsNull()) {
        Value->Assign(v);
        return;
      }
      if (v.IsNull()) return;
      const TABSCompareResult r = v.Compare(*Value, true, true, false);
      if ((Operator == op::AggMin && r == crLess) || (Operator == op::AggMax && r == crGreater)) Value->Assign(v);
      return;
    }
    default: throw EABSException(30134, "Unknown operator: '%s'", {OperatorName(Operator)});
  }
}

TABSVariant* TABSExprNodeAggregated::GetValue() {
  switch (Operator) {
    case op::AggCount:
    case op::AggCountAll:
      Value->Clear(btInteger);
      Value->SetAsInteger(rowCount_);
      break;
    case op::AggAvg:
      Value->Clear(btFloat);
      if (rowCount_ > 0 && !accumulator_.IsNull()) Value->SetAsDouble(accumulator_.GetAsDouble() / rowCount_);
      break;
    default: break;
  }
  return Value.get();
}

bool TABSExprNodeAggregated::CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool lookup, TABSCursor* outerCursor) {
  return op != nullptr && op->IsGrouping() && TABSExprNode::CanEvaluateAt(op, outerOp, lookup, outerCursor);
}

TABSAdvancedDataType TABSExprNodeAggregated::GetDataType() {
  switch (Operator) {
    case op::AggSum: {
      const TABSAdvancedDataType t = Operand(0)->GetDataType();
      return (t == atSingle || t == atFloat || t == atExtended || t == atCurrency) ? t : atLargeInt;
    }
    case op::AggAvg: return atFloat;
    case op::AggMin:
    case op::AggMax: return Operand(0)->GetDataType();
    default: return atInteger;
  }
}

Integer TABSExprNodeAggregated::GetDataSize() {
  if (Operator == op::AggMin || Operator == op::AggMax) return Operand(0)->GetDataSize();
  return TABSExprNode::GetDataSize();
}
