// TABSExprNodeAggregated: SUM, AVG, MIN, MAX, COUNT and COUNT(*) over the rows of a group.
// The grouping operator resets it, lets it accumulate every row of the group, then reads it.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbengine/sql/expr_node.h"

class TABSExprNodeAggregated : public TABSExprNode {
 public:
  // argument is nullptr for COUNT(*).
  TABSExprNodeAggregated(Byte opCode, TABSExprNode* argument, bool distinct);

  TABSVariant* GetValue() override;
  bool HasAggregate() override { return true; }
  bool IsCountAll() override { return Operator == op::AggCountAll; }
  void ResetAggregate() override;
  void Accumulate() override;
  void SetAggregateCount(Int64 count) override { rowCount_ = count; }
  // COUNT: INTEGER, as stored results and callers read it; a count past its range raises
  // 30135 rather than wrapping. SUM: SINGLE, DOUBLE, EXTENDED and CURRENCY stay, every
  // other argument sums as LARGEINT, and a sum past LARGEINT's range raises 30135.
  TABSAdvancedDataType GetDataType() override;
  Integer GetDataSize() override;
  // Only a grouping operator evaluates aggregates.
  bool CanEvaluateAt(TABSAO* op, TABSAO* outerOp, bool lookup, TABSCursor* outerCursor) override;
  bool UsesOnlyFields(const AnsiString&) override { return true; }

  bool Distinct;  // as written: COUNT, SUM and AVG DISTINCT (x) take each distinct value once

  // Grouping by a hash of the keys keeps one state per group: SelectGroup(g) puts group g's
  // state in place (the rows counted, the running value, AVG's sum, DISTINCT's values)
  // and keeps the one in place before under its group; a group selected the first time
  // starts reset. ClearGroups drops every group's state.
  void SelectGroup(std::size_t g);
  void ClearGroups();

 private:
  // True when v equals none of the values seen so far in the group (and remembers it).
  bool FirstOccurrence(const TABSVariant& v);
  // Adds v to a running SUM held as LARGEINT or FLOAT in place; false when Add must. A
  // LARGEINT sum that leaves its range raises 30135.
  bool AddInPlace(const TABSVariant& v);

  // DISTINCT's values of a group, ordered as the values compare: a group of many distinct
  // values is searched in logarithmic time, where a list made the aggregate quadratic.
  struct TSeenOrder {
    using is_transparent = void;
    bool operator()(const std::unique_ptr<TABSVariant>& a, const std::unique_ptr<TABSVariant>& b) const {
      return Less(*a, *b);
    }
    bool operator()(const TABSVariant& a, const std::unique_ptr<TABSVariant>& b) const { return Less(a, *b); }
    bool operator()(const std::unique_ptr<TABSVariant>& a, const TABSVariant& b) const { return Less(*a, b); }
    static bool Less(const TABSVariant& a, const TABSVariant& b) { return a.Compare(b, false, false, false) == crLess; }
  };
  using TSeenValues = std::set<std::unique_ptr<TABSVariant>, TSeenOrder>;
  // While every value of a group has one base type whose values have keys that are equal
  // exactly when the values compare equal (whole numbers, 8-bit text), the values are kept
  // as such keys in a hash: a value is looked up without comparing values at all. A value of
  // another type moves them into the ordered set for the rest of the group.
  struct TSeenKeys {
    bool Ordered = false;          // the ordered set holds the values
    TABSBaseDataType Type = 0;     // of every value hashed; 0 before the first
    // Key -> the value's text where the key is not that text (else empty).
    std::unordered_map<std::string, std::string> Keys;
    TSeenValues Values;
  };
  // Moves the hashed values into the ordered set.
  static void OrderSeen(TSeenKeys& seen);
  // Raises when the exact SUM of whole numbers is past LARGEINT.
  void CheckWideSum() const;

  // Rows counted (COUNT, AVG): 64 bits, so that a count past INTEGER's range is seen as such.
  Int64 rowCount_ = 0;
  TABSVariant accumulator_;                    // AVG's running sum
  // SUM of whole numbers, exact: a LARGEINT sum is judged by its end, not by the order its
  // rows came in (one plan reading them in another order must not raise where this does not).
  __int128 wideSum_ = 0;
  bool wide_ = false;
  TSeenKeys seen_;                             // DISTINCT: the group's distinct values
  std::string key_;                            // scratch for a value's key
  struct TGroupState {
    Int64 Rows = 0;
    TABSVariant Value, Sum;
    __int128 WideSum = 0;
    bool Wide = false;
    TSeenKeys Seen;
  };
  static constexpr std::size_t kNoGroup = static_cast<std::size_t>(-1);
  std::vector<std::unique_ptr<TGroupState>> groups_;  // by group, while SelectGroup is used
  std::size_t group_ = kNoGroup;                      // the group whose state is in place
};
