#include "dbengine/sql/expr_aggregate_node.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/value_arith.h"
#include "dbengine/sql/relational_operator.h"
#include "platform/rtl/codepage.h"

TABSExprNodeAggregated::TABSExprNodeAggregated(Byte opCode, TABSExprNode* argument, bool distinct)
    : TABSExprNode(opCode, 1, 0, argument), Distinct(distinct) {}

void TABSExprNodeAggregated::ResetAggregate() {
  rowCount_ = 0;
  Value->Clear(btUnknown);
  accumulator_.Clear(btUnknown);
  wideSum_ = 0;
  wide_ = false;
  seen_ = TSeenKeys();
}

namespace {

// A present whole number of the widths SUM reads in place, as a 64-bit number.
bool ReadWhole(const TABSVariant& v, Int64& n) {
  const void* p = v.GetDataBuffer();
  switch (v.GetDataType()) {
    case btSmallInt: {
      if (v.GetDataSize() != 2) return false;
      SmallInt x;
      std::memcpy(&x, p, 2);
      n = x;
      return true;
    }
    case btInteger: {
      if (v.GetDataSize() != 4) return false;
      Integer x;
      std::memcpy(&x, p, 4);
      n = x;
      return true;
    }
    case btLargeInt:
      if (v.GetDataSize() != 8) return false;
      std::memcpy(&n, p, 8);
      return true;
    default: return false;
  }
}

// Two present whole numbers of one type and size, as numbers: MIN and MAX compare them so
// without the general comparison, which answers the same for them.
bool ReadSameWholes(const TABSVariant& a, const TABSVariant& b, Int64& x, Int64& y) {
  return a.GetDataType() == b.GetDataType() && a.GetDataSize() == b.GetDataSize() && ReadWhole(a, x) &&
         ReadWhole(b, y);
}

}  // namespace

bool TABSExprNodeAggregated::AddInPlace(const TABSVariant& v) {
  // The sum of LARGEINT and a whole number, or of two FLOATs without a fault, as Add gives
  // it; anything else (and a fault, which Add raises) goes through Add.
  if (v.IsNull() || Value->IsNull() || Value->GetDataSize() != 8) return false;
  if (Value->GetDataType() == btLargeInt) {
    Int64 n;
    if (!ReadWhole(v, n)) {
      // The other whole numbers (8-bit, unsigned) all fit a LARGEINT.
      const TABSBaseDataType t = v.GetDataType();
      if (t != btShortInt && t != btByte && t != btWord && t != btCardinal) {
        CheckWideSum();
        return false;
      }
      n = v.GetAsLargeInt();
    }
    if (!wide_) {
      Int64 first;
      std::memcpy(&first, Value->GetDataBuffer(), 8);
      wideSum_ = first;
      wide_ = true;
    }
    // 128 bits hold the sum of 2^64 rows of any LARGEINT: only the end result can be past it.
    wideSum_ += n;
    if (wideSum_ >= std::numeric_limits<Int64>::min() && wideSum_ <= std::numeric_limits<Int64>::max())
      Value->SetAsLargeInt(static_cast<Int64>(wideSum_));
    return true;
  }
  if (Value->GetDataType() == btFloat && v.GetDataType() == btFloat && v.GetDataSize() == 8) {
    Double a, b;
    std::memcpy(&a, Value->GetDataBuffer(), 8);
    std::memcpy(&b, v.GetDataBuffer(), 8);
    const Double r = a + b;
    if (!std::isfinite(r)) return false;
    Value->SetAsDouble(r);
    return true;
  }
  return false;
}

void TABSExprNodeAggregated::CheckWideSum() const {
  if (wide_ && (wideSum_ < std::numeric_limits<Int64>::min() || wideSum_ > std::numeric_limits<Int64>::max()))
    throw EABSException(30135, "Integer overflow in aggregate function '%s': the result does not fit %s",
                        {"SUM", "LARGEINT"});
}

void TABSExprNodeAggregated::SelectGroup(std::size_t g) {
  if (g == group_) return;
  if (group_ != kNoGroup) {
    TGroupState& kept = *groups_[group_];
    kept.Rows = rowCount_;
    CopyValue(kept.Value, *Value);
    CopyValue(kept.Sum, accumulator_);
    kept.WideSum = wideSum_;
    kept.Wide = wide_;
    kept.Seen = std::move(seen_);
    seen_ = TSeenKeys();
  }
  if (g >= groups_.size()) groups_.resize(g + 1);
  group_ = g;
  if (!groups_[g]) {
    groups_[g] = std::make_unique<TGroupState>();
    ResetAggregate();
    return;
  }
  TGroupState& state = *groups_[g];
  rowCount_ = state.Rows;
  CopyValue(*Value, state.Value);
  CopyValue(accumulator_, state.Sum);
  wideSum_ = state.WideSum;
  wide_ = state.Wide;
  seen_ = std::move(state.Seen);
}

void TABSExprNodeAggregated::ClearGroups() {
  groups_.clear();
  group_ = kNoGroup;
}

namespace {

bool IsWholeNumberType(TABSBaseDataType t) {
  return t == btShortInt || t == btSmallInt || t == btInteger || t == btLargeInt || t == btByte || t == btWord ||
         t == btCardinal;
}

// The key of a present value of one base type that DISTINCT may hash: equal keys exactly for
// values that compare equal. A whole number is its value as 64 bits. A text compares equal
// to another (with regard to case) exactly when their UTF-16 forms are the same, unit for
// unit: ASCII text is its own key, other text its units, marked as such unless they are all
// ASCII (then the ASCII text of those units, which it equals). textDiffers: the key is not
// the text itself. False for every other value.
bool DistinctKey(const TABSVariant& v, std::string& key, bool& textDiffers) {
  const TABSBaseDataType t = v.GetDataType();
  textDiffers = false;
  if (IsWholeNumberType(t)) {
    Int64 n;
    if (!ReadWhole(v, n)) n = v.GetAsLargeInt();
    key.assign(reinterpret_cast<const char*>(&n), sizeof n);
    return true;
  }
  if (t != btString && t != btChar) return false;
  const char* text = static_cast<const char*>(v.GetDataBuffer());
  if (text == nullptr || v.GetDataSize() <= 0) return false;
  // The text ends at its terminator, as comparing reads it.
  const std::size_t size = static_cast<std::size_t>(v.GetDataSize());
  const void* end = std::memchr(text, 0, size);
  const std::string_view s(text, end == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(end) - text));
  if (IsAscii(s)) {
    key.assign(s);
    return true;
  }
  const WideString w = AnsiToWide(s);
  key.clear();
  bool ascii = true;
  for (char16_t u : w) ascii = ascii && u < 0x80;
  if (ascii) {
    for (char16_t u : w) key += static_cast<char>(u);
  } else {
    key += '\xFF';  // never the first byte of ASCII text
    key.append(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(char16_t));
  }
  textDiffers = true;
  return true;
}

}  // namespace

void TABSExprNodeAggregated::OrderSeen(TSeenKeys& seen) {
  for (const auto& [key, text] : seen.Keys) {
    auto value = std::make_unique<TABSVariant>();
    value->Clear(seen.Type);
    if (IsWholeNumberType(seen.Type)) {
      Int64 n;
      std::memcpy(&n, key.data(), sizeof n);
      value->SetAsLargeInt(n);
    } else {
      value->SetAsString(text.empty() ? key : text);
    }
    seen.Values.insert(std::move(value));
  }
  seen.Keys.clear();
  seen.Ordered = true;
}

bool TABSExprNodeAggregated::FirstOccurrence(const TABSVariant& v) {
  if (!seen_.Ordered) {
    bool textDiffers = false;
    if ((seen_.Type == 0 || seen_.Type == v.GetDataType()) && DistinctKey(v, key_, textDiffers)) {
      seen_.Type = v.GetDataType();
      const auto [at, added] = seen_.Keys.try_emplace(key_);
      if (added && textDiffers) at->second = v.GetAsString();
      return added;
    }
    OrderSeen(seen_);
  }
  if (seen_.Values.find(v) != seen_.Values.end()) return false;
  auto copy = std::make_unique<TABSVariant>();
  copy->Assign(v);
  seen_.Values.insert(std::move(copy));
  return true;
}

void TABSExprNodeAggregated::Accumulate() {
  if (Operator == op::AggCountAll) {
    ++rowCount_;
    return;
  }
  // The argument's value stays the argument's until its next evaluation: read, not copied.
  const TABSVariant& v = *Operand(0)->GetValue();
  // DISTINCT counts, sums and averages each distinct value once: a sum that took the
  // repeated values as well would answer another question than the one asked. (MIN and MAX
  // are the same either way.)
  if (Operator == op::AggCount) {
    if (!v.IsNull() && (!Distinct || FirstOccurrence(v))) ++rowCount_;
    return;
  }
  if (Distinct && (Operator == op::AggSum || Operator == op::AggAvg) && !v.IsNull() && v.IsNumeric() &&
      !FirstOccurrence(v))
    return;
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
      } else if (!AddInPlace(v)) {
        CheckWideSum();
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
      Int64 x, y;
      if (ReadSameWholes(v, *Value, x, y)) {
        if ((Operator == op::AggMin && x < y) || (Operator == op::AggMax && x > y)) Value->Assign(v);
        return;
      }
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
      // A wrapped count would be a plausible wrong number, even a negative one.
      if (rowCount_ > std::numeric_limits<Integer>::max())
        throw EABSException(30135, "Integer overflow in aggregate function '%s': %s rows counted, more than %s holds",
                            {Operator == op::AggCount ? "COUNT" : "COUNT(*)",
                             rowCount_ == std::numeric_limits<Int64>::max() ? std::string("more than 9223372036854775807")
                                                                             : std::to_string(rowCount_),
                             "INTEGER"});
      Value->Clear(btInteger);
      Value->SetAsInteger(static_cast<Integer>(rowCount_));
      break;
    case op::AggSum: CheckWideSum(); break;
    case op::AggAvg:
      Value->Clear(btFloat);
      if (rowCount_ > 0 && !accumulator_.IsNull()) Value->SetAsDouble(accumulator_.GetAsDouble() / rowCount_);
      break;
    default: break;
  }
  return Value.get();
}

bool TABSExprNodeAggregated::CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool lookup, TABSCursor* outerCursor) {
  return op != nullptr && op->IsGroupBy() && TABSExprNode::CanEvaluateAt(op, outerOp, lookup, outerCursor);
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
