#include "dbengine/sql/ao_join.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_join_key_table.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/rtl/strings.h"

TABSAOJoin::TABSAOJoin(std::unique_ptr<TABSAO> left, std::unique_ptr<TABSAO> right, Byte kind, bool natural,
                       const TABSFields& leftKeys, const TABSFields& rightKeys,
                       std::unique_ptr<TABSExpression> joinCondition)
    : TABSAO(std::move(left), std::move(right)), kind_(kind), joinCondition_(std::move(joinCondition)) {
  if (joinCondition_ && joinCondition_->IsEmpty()) joinCondition_.reset();
  if (kind_ == jkInner && !natural && !joinCondition_ && leftKeys.empty() && rightKeys.empty()) kind_ = jkCross;
  if (kind_ != jkCross && !natural && leftKeys.size() != rightKeys.size())
    throw EABSException(10330, "Error - different list lengths. L1 = %d, L2 = %d",
                        {static_cast<Integer>(leftKeys.size()), static_cast<Integer>(rightKeys.size())});
  const Integer leftCount = static_cast<Integer>(LeftInput->OutputColumns().size());
  for (Integer i : LeftInput->OutputColumns()) AddInputColumn(LeftInput.get(), i);
  for (Integer i : RightInput->OutputColumns()) AddInputColumn(RightInput.get(), i);
  if (natural) {
    for (Integer r = leftCount; r < ColumnCount(); ++r)
      for (Integer l = 0; l < leftCount; ++l)
        if (SameText(Column(l).FieldName, Column(r).FieldName)) {
          leftKeys_.push_back(l);
          rightKeys_.push_back(r);
        }
  } else if (kind_ != jkCross) {
    auto lookup = [&](const TABSFields& keys, Integer code, std::vector<Integer>& out) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const std::vector<Integer> found = FindColumns(keys[i].TableName, keys[i].FieldName, true);
        if (found.size() != 1)
          throw EABSException(code,
                              "Invalid field for join operation. Table name = '%s', FieldName = '%s', i = %d, "
                              "FieldExists = %d",
                              {keys[i].TableName, keys[i].FieldName, static_cast<Integer>(i),
                               static_cast<Integer>(found.size())});
        out.push_back(found[0]);
      }
    };
    lookup(leftKeys, 10331, leftKeys_);
    lookup(rightKeys, 10332, rightKeys_);
    for (std::size_t i = 0; i < leftKeys_.size(); ++i) {
      const bool firstLeft = leftKeys_[i] < leftCount, secondLeft = rightKeys_[i] < leftCount;
      if (firstLeft == secondLeft)
        throw EABSException(10334, "Both join fields are from the same table. Field1 = '%s', Field2 = '%s', No1 = %d, "
                                   "No2 = %d.",
                            {Column(leftKeys_[i]).FieldName, Column(rightKeys_[i]).FieldName, leftKeys_[i],
                             rightKeys_[i]});
      if (!firstLeft) std::swap(leftKeys_[i], rightKeys_[i]);
    }
  }
  MakeUniqueColumnNames();
}

void TABSAOJoin::Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
  if (joinCondition_) joinCondition_->BindOperators(this, outerOp, outerCursor);
  TABSAO::Open(context, outerOp, outerCursor);
}

bool TABSAOJoin::SideKey(bool left, std::string& key) {
  key.clear();
  TABSVariant value;
  const std::vector<Integer>& columns = left ? leftKeys_ : rightKeys_;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    GetColumnValue(columns[k], value);
    if (value.IsNull()) return false;
    // Both sides hash in the left key's type, so that equal values of two types meet.
    if (!left) value.CastTo(Column(leftKeys_[k]).BaseType);
    if (value.IsNull()) return false;
    // Numbers by their bits, texts by their bytes: both sides hold the same type here.
    const TABSBaseDataType type = value.GetDataType();
    if (IsNumericDataType(type) && type != btFloat && type != btSingle && type != btExtended && type != btCurrency) {
      const Int64 n = value.GetAsLargeInt();
      key.append(reinterpret_cast<const char*>(&n), sizeof n);
    } else {
      key += value.GetAsString();
      key += '\0';
    }
  }
  return true;
}

bool TABSAOJoin::ConditionHolds() { return !joinCondition_ || joinCondition_->EvaluateBoolean(); }

void TABSAOJoin::ProduceRows(const std::function<bool()>& emit) {
  TABSAO& left = *LeftInput;
  TABSAO& right = *RightInput;
  const bool keepLeft = kind_ == jkLeft || kind_ == jkFull, keepRight = kind_ == jkRight || kind_ == jkFull;
  // The inner input's rows are read once into copies of its cursor's records, so that each
  // outer row visits only its key group (all rows without keys).
  TABSLocalCursor& inner = *right.RowCursor();
  std::vector<std::vector<Byte>> rows;
  TABSJoinKeyTable byKey;
  std::string key;
  for (right.First(); !right.Eof(); right.Next()) {
    rows.emplace_back(inner.CurrentRecord, inner.CurrentRecord + inner.RecordBufferSize);
    if (!leftKeys_.empty() && SideKey(false, key)) byKey.Add(key, rows.size() - 1);
  }
  byKey.Build();
  std::vector<bool> matched(rows.size(), false);
  Byte* const own = inner.CurrentRecord;
  auto visit = [&](std::size_t r, bool& any) {
    inner.CurrentRecord = rows[r].data();
    if (!ConditionHolds()) return true;
    any = true;
    matched[r] = true;
    return emit();
  };
  bool go = true;
  try {
    for (left.First(); go && !left.Eof(); left.Next()) {
      bool any = false;
      if (leftKeys_.empty()) {
        for (std::size_t r = 0; go && r < rows.size(); ++r) go = visit(r, any);
      } else if (SideKey(true, key)) {
        for (std::size_t r : byKey.Rows(key)) {
          if (!go) break;
          inner.CurrentRecord = rows[r].data();
          // The hash only narrows the search: the keys must compare equal in their types.
          bool equal = true;
          TABSVariant a, b;
          for (std::size_t k = 0; equal && k < leftKeys_.size(); ++k) {
            GetColumnValue(leftKeys_[k], a);
            GetColumnValue(rightKeys_[k], b);
            equal = a.Compare(b, true) == crEqual;
          }
          if (equal) go = visit(r, any);
        }
      }
      if (go && !any && keepLeft) {
        RightRowNull = true;
        go = emit();
        RightRowNull = false;
      }
    }
    if (go && keepRight) {
      LeftRowNull = true;
      for (std::size_t r = 0; go && r < rows.size(); ++r)
        if (!matched[r]) {
          inner.CurrentRecord = rows[r].data();
          go = emit();
        }
      LeftRowNull = false;
    }
  } catch (...) {
    inner.CurrentRecord = own;
    LeftRowNull = RightRowNull = false;
    throw;
  }
  inner.CurrentRecord = own;
}
