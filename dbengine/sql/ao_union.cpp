#include "dbengine/sql/ao_union.h"

#include <memory>
#include <unordered_set>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/value_conversion.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/rtl/strings.h"

namespace {

AnsiString OutputName(TABSAO& op, Integer i) {
  const TABSFieldLink& c = op.Column(i);
  return op.HasProjection() && !c.DisplayName.empty() ? c.DisplayName : c.Name;
}

}  // namespace

TABSAOUnion::TABSAOUnion(std::unique_ptr<TABSAO> left, std::unique_ptr<TABSAO> right, Byte kind, bool distinct,
                         bool corresponding, const std::vector<AnsiString>* byList)
    : TABSAO(std::move(left), std::move(right)), kind_(kind) {
  if (kind > ukExcept) throw EABSException(10336, "Invalid union type = %d", {static_cast<Integer>(kind)});
  const std::vector<Integer> lefts = LeftInput->OutputColumns(), rights = RightInput->OutputColumns();
  auto findRight = [&](const AnsiString& name) -> Integer {
    for (Integer r : rights)
      if (SameColumnName(OutputName(*RightInput, r), name)) return r;
    return -1;
  };
  if (byList != nullptr) {
    if (byList->empty()) throw EABSException(10337, "Empty field list, item count = %d", {0});
    for (const AnsiString& name : *byList) {
      Integer l = -1;
      for (Integer c : lefts)
        if (l < 0 && SameColumnName(OutputName(*LeftInput, c), name)) l = c;
      const Integer r = findRight(name);
      if (l >= 0 && r >= 0) pairs_.emplace_back(l, r);
    }
  } else {
    // Paired by position, a column without partner would be dropped from the result
    // without a word: select lists of different lengths are refused.
    if (!corresponding && lefts.size() != rights.size())
      throw EABSException(10338, "Error - different list lengths. L1 = %d, L2 = %d",
                          {static_cast<Integer>(lefts.size()), static_cast<Integer>(rights.size())});
    for (std::size_t i = 0; i < lefts.size(); ++i) {
      const Integer r = corresponding ? findRight(OutputName(*LeftInput, lefts[i]))
                                      : (i < rights.size() ? rights[i] : -1);
      if (r >= 0) pairs_.emplace_back(lefts[i], r);
    }
  }
  if (pairs_.empty()) throw EABSException(10339, "Empty field list, item count = %d", {0});
  // A pair of a type that cannot be cast (BYTES, VARBYTES, BLOB, GRAPHIC, GUID) stays, for
  // every kind of operation: leaving it out would drop a column the statement selected and
  // make rows that differ only there count as equal. Its values compare by their bytes (a
  // BLOB by its content), and a pair whose sides cannot be brought to the column's type
  // fails as the cast does.
  for (auto [l, r] : pairs_) {
    AddInputColumn(l, false);
    TABSFieldLink& c = Columns.back();
    // Shown under the first member's name, also where the name repeats and the column's own
    // name is made unique below (X and X_1 both show X here; a statement's own projection
    // still names the result columns X and X_1).
    c.FieldName = c.Name = c.DisplayName = OutputName(*LeftInput, l);
    c.Size = std::max(c.Size, RightInput->Column(r).Size);
    c.TableName.clear();
  }
  MakeUniqueColumnNames();
  AnsiString names;
  if (distinct)
    for (const TABSFieldLink& c : Columns) names += (names.empty() ? "" : ";") + c.Name;
  SetDistinct(names);
  // INTERSECT, EXCEPT and a distinct UNION give their rows ordered by every paired column,
  // ascending, case-sensitive, nulls first, as a merge of the two ordered inputs would (an
  // ORDER BY of the statement replaces this order). The columns that cannot be cast, and
  // BLOB and memo columns, have no order: rows equal in the others keep the order they come
  // in.
  if (kind_ != ukUnion || distinct) {
    for (const TABSFieldLink& c : Columns) {
      if (!IsCastableAdvancedDataType(c.DataType) || IsBlobDataType(c.BaseType)) continue;
      OrderFields.push_back(c.Name);
      OrderDirections.push_back(false);
      OrderCases.push_back(false);
    }
  }
}

void TABSAOUnion::GetColumnValue(Integer i, TABSVariant& value) {
  if (Materialized) {
    TABSAO::GetColumnValue(i, value);
    return;
  }
  const auto [l, r] = pairs_[static_cast<std::size_t>(i)];
  TABSAO& input = fromLeft_ ? *LeftInput : *RightInput;
  const Integer from = fromLeft_ ? l : r;
  const TABSBaseDataType type = Columns[static_cast<std::size_t>(i)].BaseType;
  const TABSBaseDataType source = input.Column(from).BaseType;
  if (IsBlobDataType(source) && !IsBlobDataType(type) &&
      (IsStringDataType(type) || source == btMemo || source == btWideMemo)) {
    // A memo goes into a column of another type by its text, a BLOB into a text column by
    // its bytes, as CAST takes them (the record holds only a reference, and a memo
    // expression's value is no text either). A BLOB into a column of another type fails as
    // its cast does.
    input.GetColumnContent(from, value);
    if (!value.IsNull()) {
      value.CastTo(ContentType(source));
      value.CastTo(type);
    }
    return;
  }
  input.GetColumnValue(from, value);
  // A UNION stores the later member's value in the first member's column type: a number
  // that type cannot hold is refused as its cast is, where it wrapped (70000 into SMALLINT
  // gave 4464). INTERSECT and EXCEPT store only the first member's rows.
  if (kind_ == ukUnion) CheckIntegerRange(value, type);
  // The key record of INTERSECT and EXCEPT holds a number the first member's integer column
  // cannot hold in its low bits: the number itself is keyed apart, in the type both
  // members compare in, so that it meets nothing it does not equal.
  if (keying_ && !value.IsNull() && type != value.GetDataType() && type >= btShortInt && type <= btCardinal &&
      value.GetDataType() >= btShortInt && value.GetDataType() <= btCardinal) {
    const Int64 n = value.GetAsLargeInt();
    value.Clear(type);
    switch (type) {
      case btShortInt: value.SetAsShortInt(static_cast<ShortInt>(n)); break;
      case btSmallInt: value.SetAsSmallInt(static_cast<SmallInt>(n)); break;
      case btInteger: value.SetAsInteger(static_cast<Integer>(n)); break;
      case btByte: value.SetAsByte(static_cast<Byte>(n)); break;
      case btWord: value.SetAsWord(static_cast<Word>(n)); break;
      case btCardinal: value.SetAsCardinal(static_cast<Cardinal>(n)); break;
      default: value.SetAsLargeInt(n); break;
    }
  }
}

bool TABSAOUnion::ColumnSource(Integer i, TABSCursor*& cursor, Integer& field) {
  if (Materialized) return TABSAO::ColumnSource(i, cursor, field);
  const auto [l, r] = pairs_[static_cast<std::size_t>(i)];
  return fromLeft_ ? LeftInput->ColumnSource(l, cursor, field) : RightInput->ColumnSource(r, cursor, field);
}

namespace {

// The pairs whose two columns have no type to be compared in (a truth value and a date):
// their values are written into the first member's column, where the date would read as
// TRUE and meet a TRUE. A present value of one member that meets a present value of the
// other raises the comparison's error instead.
class TIncomparablePairs {
 public:
  TIncomparablePairs(TABSAO& left, TABSAO& right, const std::vector<std::pair<Integer, Integer>>& pairs)
      : left_(left), right_(right) {
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const TABSBaseDataType l = left.Column(pairs[i].first).BaseType, r = right.Column(pairs[i].second).BaseType;
      if (l != r && ByValue(l) && ByValue(r) && GetCommonDataType(l, r, true) == btUnknown)
        pairs_.push_back({pairs[i].first, pairs[i].second, std::make_unique<TABSVariant>(), false});
    }
  }
  bool empty() const { return pairs_.empty(); }
  // BLOBs, memos and byte strings compare by their bytes, whatever their types.
  static bool ByValue(TABSBaseDataType t) { return !IsBlobDataType(t) && t != btBytes && t != btVarBytes; }
  // The current row of the member read first: its first present value of each pair is kept.
  void Keep(bool fromLeft) {
    for (TPair& p : pairs_) {
      if (p.Kept) continue;
      Read(fromLeft, p, *p.Sample);
      p.Kept = !p.Sample->IsNull();
    }
  }
  // The current row of the other member, compared where a present value meets a kept one.
  void Check(bool fromLeft) {
    for (TPair& p : pairs_) {
      if (!p.Kept) continue;
      Read(fromLeft, p, value_);
      if (value_.IsNull()) continue;
      const TABSVariant& l = fromLeft ? value_ : *p.Sample;
      const TABSVariant& r = fromLeft ? *p.Sample : value_;
      try {
        l.Compare(r, true);
      } catch (const EABSException& e) {
        throw EABSException(10335, "Cannot compare values for fields: %s, %s. Error: %s",
                            {OutputName(left_, p.Left), OutputName(right_, p.Right), e.Message});
      }
    }
  }

 private:
  struct TPair {
    Integer Left, Right;
    std::unique_ptr<TABSVariant> Sample;
    bool Kept;
  };
  void Read(bool fromLeft, const TPair& p, TABSVariant& v) {
    v.SetNull();
    if (fromLeft) left_.GetColumnValue(p.Left, v);
    else right_.GetColumnValue(p.Right, v);
  }
  TABSAO &left_, &right_;
  std::vector<TPair> pairs_;
  TABSVariant value_;
};

}  // namespace

void TABSAOUnion::ProduceRows(const TABSRowEmitter& emit) {
  TABSAO& left = *LeftInput;
  TABSAO& right = *RightInput;
  // UNION ALL compares nothing.
  TIncomparablePairs incomparable(left, right, pairs_);
  const bool compares = (kind_ != ukUnion || Distinct) && !incomparable.empty();
  if (kind_ == ukUnion) {
    fromLeft_ = true;
    for (left.First(); !left.Eof(); left.Next()) {
      if (compares) incomparable.Keep(true);
      if (!emit()) return;
    }
    fromLeft_ = false;
    for (right.First(); !right.Eof(); right.Next()) {
      if (compares) incomparable.Check(false);
      if (!emit()) return;
    }
    fromLeft_ = true;
    return;
  }
  // The right rows as keys in the result's column types, written through its record.
  TABSLocalCursor& scratch = *ResultTable;
  // A pair of two types (INTEGER and FLOAT) also keys its value in the type both compare in:
  // in the first member's type alone, the right value 1.4 would be the integer 1 and meet
  // a left 1 that it does not equal.
  std::vector<std::pair<Integer, TABSBaseDataType>> widened;
  for (std::size_t i = 0; i < pairs_.size(); ++i) {
    const TABSBaseDataType l = left.Column(pairs_[i].first).BaseType, r = right.Column(pairs_[i].second).BaseType;
    if (l == r || !TIncomparablePairs::ByValue(l) || !TIncomparablePairs::ByValue(r)) continue;
    const TABSBaseDataType common = GetCommonDataType(l, r, true);
    if (common != btUnknown) widened.emplace_back(static_cast<Integer>(i), common);
  }
  TABSVariant value;
  auto key = [&] {
    keying_ = true;
    try {
      WriteRow(scratch);
    } catch (...) {
      keying_ = false;
      throw;
    }
    keying_ = false;
    std::string k = RowKey(scratch, pairs_.size());
    for (const auto& [i, common] : widened) {
      value.SetNull();
      GetColumnValue(i, value);
      if (value.IsNull()) continue;  // the record's null mark says it already
      value.CastTo(common);
      k += '\1';
      if (common >= btSingle && common <= btExtended) {
        // By the number's bytes (a text of it may round), -0.0 as 0.0.
        Double d = value.GetAsDouble();
        if (d == 0) d = 0;
        k.append(reinterpret_cast<const char*>(&d), sizeof d);
      } else {
        k.append(value.GetAsString());
        k += '\0';
      }
    }
    return k;
  };
  std::unordered_set<std::string> present;
  fromLeft_ = false;
  for (right.First(); !right.Eof(); right.Next()) {
    if (compares) incomparable.Keep(false);
    // A value with no form in the first member's column type (the text 'a' for a number)
    // compares unequal to every value of that column: its row meets no left row, and is
    // no reason to refuse the statement.
    try {
      present.insert(key());
    } catch (const EABSException& e) {
      if (e.NativeError != 30051) throw;
    }
  }
  fromLeft_ = true;
  for (left.First(); !left.Eof(); left.Next()) {
    if (compares) incomparable.Check(true);
    const bool found = present.count(key()) != 0;
    if (found == (kind_ == ukIntersect) && !emit()) return;
  }
}
