// The order of a join's rows. A keyed join gives its rows as a merge of its two inputs would,
// each input read in the order of its key columns (ascending, nulls first, rows of equal
// keys in the input's own order), the outer input driving:
// - inner and left joins (the left input outer) and right joins (the right input outer):
//   outer row after outer row in key order, each with its partners in the inner input's key
//   order; an outer row without partner (left and right joins) alone at its place;
// - full joins: the keys of both inputs merged: a key both inputs have gives its rows outer
//   row after outer row, each with its partners, an inner row without partner at its place
//   among the partners of the group's first outer row and an outer row without partner after
//   its partners' places; a key only one input has gives that input's rows; rows whose
//   first differing key column is null on both sides go one from each input in turn, the
//   outer input's first.
// An inner or full join takes as outer input the one with fewer rows (the left one when
// they are as many). A right join without keys gives its rows as a nested loop over the
// right input's rows in its own order, each with its partners in the left input's order.
//
// A remaining ON condition that fails inside a key group leaves the pairs that meet it, and
// the rows that meet it with none alone at their key's place; of a full join's rows without
// partner in a key group, the inner ones go among the partners of the group's first outer
// row by their place, the outer ones after their own partners. (A merge that went back
// only to the first inner row that met the condition for a key would lose pairs, and one
// that gave an inner row up at the first outer row it failed would give a row that has a
// partner as one without: every pair that meets the condition is given here.)
//
// The pairs are found as ProducePairs finds them (a hash of the keys, or an index); its rows
// are kept (the outer input's rows once each, with their keys; the inner rows as they come)
// and given again in that order. A left input that drives and gives its rows in key order
// needs no reordering. Past MostJoinOrderBytes the rows are not kept: only the keys of the
// rows whose order they decide (as ProducePairs keeps the inner input's rows anyway), and
// the rows go with their places through a temporary table, read back by its index.
#include <algorithm>
#include <cstring>
#include <memory>
#include <cstdint>
#include <deque>
#include <limits>
#include <vector>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_join.h"
#include "dbengine/sql/ao_join_integer_column.h"
#include "dbengine/sql/local_cursor.h"
#include "dbengine/sql/row_sorter.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/classes/string_list.h"

// As much as the sorter of a result's rows may take before an index sorts them.
std::size_t MostJoinOrderBytes = MostSortedBytes;
std::size_t JoinOrderSpills = 0;

namespace {

constexpr std::uint32_t kNoRow = std::numeric_limits<std::uint32_t>::max();

bool IsIntegerKeyType(TABSBaseDataType type) {
  return IsNumericDataType(type) && type != btFloat && type != btSingle && type != btExtended && type != btCurrency;
}

// Rows by their places: open addressing over a power-of-two table, at most half full.
class TPlaceTable {
 public:
  // The row of place, which becomes row when the place is new.
  [[gnu::always_inline]] std::uint32_t Insert(std::uint64_t place, std::uint32_t row) {
    if ((used_ + 1) * 2 > slots_.size()) Grow();
    for (std::size_t s = Home(place);; s = (s + 1) & (slots_.size() - 1)) {
      TSlot& slot = slots_[s];
      if (slot.row == kNoRow) {
        slot = {place, row};
        ++used_;
        return row;
      }
      if (slot.place == place) return slot.row;
    }
  }
  // The row of place, kNoRow when it has none.
  std::uint32_t Find(std::uint64_t place) const {
    if (slots_.empty()) return kNoRow;
    for (std::size_t s = Home(place);; s = (s + 1) & (slots_.size() - 1)) {
      const TSlot& slot = slots_[s];
      if (slot.row == kNoRow || slot.place == place) return slot.row;
    }
  }
  std::size_t Bytes() const { return slots_.size() * sizeof(TSlot); }

 private:
  struct TSlot {
    std::uint64_t place = 0;
    std::uint32_t row = kNoRow;  // kNoRow: empty
  };
  std::size_t Home(std::uint64_t place) const {
    return static_cast<std::size_t>((place * 0x9E3779B97F4A7C15ull) >> shift_);
  }
  void Grow() {
    std::vector<TSlot> old(slots_.empty() ? 4096 : slots_.size() * 2);
    old.swap(slots_);
    shift_ = 64;
    for (std::size_t n = slots_.size(); n > 1; n >>= 1) --shift_;
    used_ = 0;
    for (const TSlot& slot : old)
      if (slot.row != kNoRow) Insert(slot.place, slot.row);
  }
  std::vector<TSlot> slots_;
  std::size_t used_ = 0;
  unsigned shift_ = 64;
};

// The rows of one input that the join gave: each once, by its place in the input's order,
// with a copy of its record and its key.
class TSideRows {
 public:
  // Not unique: the rows are kept each time they come. Without records only the keys and
  // places are kept.
  TSideRows(TABSLocalCursor& cursor, std::size_t keyColumns, bool numbers, bool unique, bool records = true)
      : cursor_(cursor), recordSize_(records ? static_cast<std::size_t>(cursor.RecordBufferSize) : 0),
        keyColumns_(keyColumns), numbers_(numbers), unique_(unique) {}

  // A key of one integer column read in place (false: it is not a stored integer field).
  bool ReadInPlace(TABSAO& join, Integer column) {
    inPlace_ = numbers_ && keyColumns_ == 1 && integer_.Bind(join, column);
    return inPlace_;
  }

  // The row at place, taken from the cursor's current record the first time; read(k, value)
  // reads its key column k.
  template <class ReadKey>
  [[gnu::always_inline]] std::uint32_t Take(std::uint64_t place, ReadKey read) {
    const std::uint32_t row = static_cast<std::uint32_t>(places_.size());
    if (unique_) {
      // (An outer row's pairs come one after the other.)
      if (!places_.empty() && places_.back() == place) return row - 1;
      const std::uint32_t found = byPlace_.Insert(place, row);
      if (found != row) return found;
    }
    places_.push_back(place);
    if (recordSize_ != 0) records_.insert(records_.end(), cursor_.CurrentRecord, cursor_.CurrentRecord + recordSize_);
    if (inPlace_) {
      Int64 n = 0;
      const bool present = integer_.Read(n);
      nulls_.push_back(!present);
      numbers_of_.push_back(present ? n : 0);
      return row;
    }
    for (std::size_t k = 0; k < keyColumns_; ++k) {
      read(k, scratch_);
      if (numbers_) {
        nulls_.push_back(scratch_.IsNull());
        numbers_of_.push_back(scratch_.IsNull() ? 0 : IntegerOfValue(scratch_));
      } else {
        values_.emplace_back().Assign(scratch_, true);
      }
    }
    return row;
  }
  std::size_t Count() const { return places_.size(); }
  // REQUIRES unique: the row of place, kNoRow when it never came.
  std::uint32_t RowOf(std::uint64_t place) const { return byPlace_.Find(place); }
  // What the rows take (close enough to be bounded by).
  std::size_t Bytes() const {
    return records_.size() + places_.size() * sizeof(std::uint64_t) + nulls_.size() + numbers_of_.size() * sizeof(Int64) +
           values_.size() * sizeof(TABSVariant) + byPlace_.Bytes() + sorted_.size() * 2 * sizeof(std::uint32_t);
  }
  Byte* Record(std::uint32_t r) { return records_.data() + static_cast<std::size_t>(r) * recordSize_; }

  // Key column k of row a against that of row b of other, as a raw comparison answers
  // (crEqual ... crBothNull).
  TABSCompareResult CompareKey(std::size_t k, std::uint32_t a, const TSideRows& other, std::uint32_t b) const {
    const std::size_t i = static_cast<std::size_t>(a) * keyColumns_ + k;
    const std::size_t j = static_cast<std::size_t>(b) * keyColumns_ + k;
    if (numbers_ && other.numbers_) {
      const bool x = nulls_[i] != 0, y = other.nulls_[j] != 0;
      if (x || y) return x && y ? crBothNull : x ? crLeftNull : crRightNull;
      const Int64 m = numbers_of_[i], n = other.numbers_of_[j];
      return m == n ? crEqual : m < n ? crLess : crGreater;
    }
    return values_[i].Compare(other.values_[j], true);
  }

  // Sorts the rows by key (nulls first), then by place, and numbers them in that order.
  void Sort() {
    const auto count = static_cast<std::uint32_t>(Count());
    sorted_.resize(count);
    if (numbers_ && keyColumns_ == 1) {
      // One integer key: plain numbers to compare.
      struct TEntry {
        bool present;
        Int64 number;
        std::uint64_t place;
        std::uint32_t row;
      };
      std::vector<TEntry> entries(count);
      for (std::uint32_t r = 0; r < count; ++r) entries[r] = {nulls_[r] == 0, numbers_of_[r], places_[r], r};
      auto before = [](const TEntry& a, const TEntry& b) {
        if (a.present != b.present) return !a.present;
        if (a.number != b.number) return a.number < b.number;
        return a.place < b.place;
      };
      // (An input read in the order of its key needs no sorting.)
      if (!std::is_sorted(entries.begin(), entries.end(), before)) std::sort(entries.begin(), entries.end(), before);
      for (std::uint32_t i = 0; i < count; ++i) sorted_[i] = entries[i].row;
    } else {
      for (std::uint32_t r = 0; r < count; ++r) sorted_[r] = r;
      std::sort(sorted_.begin(), sorted_.end(), [this](std::uint32_t a, std::uint32_t b) {
        for (std::size_t k = 0; k < keyColumns_; ++k) {
          const TABSCompareResult c = CompareKey(k, a, *this, b);
          if (c == crLess || c == crLeftNull) return true;
          if (c == crGreater || c == crRightNull) return false;
        }
        return places_[a] < places_[b];
      });
    }
    rank_.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) rank_[sorted_[i]] = i;
  }
  const std::vector<std::uint32_t>& Sorted() const { return sorted_; }
  std::uint32_t Rank(std::uint32_t r) const { return rank_[r]; }
  std::uint64_t Place(std::uint32_t r) const { return places_[r]; }

 private:
  TABSLocalCursor& cursor_;
  std::size_t recordSize_;
  std::size_t keyColumns_;
  bool numbers_;  // every key column of both inputs holds integers: kept as numbers
  bool unique_;
  bool inPlace_ = false;
  TIntegerColumn integer_;
  TPlaceTable byPlace_;
  std::vector<std::uint64_t> places_;
  std::vector<Byte> records_;
  std::vector<char> nulls_;          // numbers: per row and key column
  std::vector<Int64> numbers_of_;
  std::deque<TABSVariant> values_;   // otherwise: per row and key column
  TABSVariant scratch_;
  std::vector<std::uint32_t> sorted_, rank_;
};

// A row of the join: its row of each input, or kNoRow for a side without one.
struct TJoinRow {
  std::uint32_t left, right;
};

// Where a row goes: compared as a triple.
struct TPlaceKey {
  std::uint64_t a, b, c;
  bool operator<(const TPlaceKey& o) const {
    if (a != o.a) return a < o.a;
    if (b != o.b) return b < o.b;
    return c < o.c;
  }
};

constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();

// A full join's merge, its sides sorted: each row of either input gets the number of its
// step, a row of a key both inputs have the step of its key, where the inner rows also
// remember the key's first outer row. compare(o, n) compares the keys of outer row o and
// inner row n.
struct TMergeSteps {
  std::vector<std::uint64_t> outerStep, innerStep;
  std::vector<std::uint32_t> groupOuter;

  template <class Compare>
  TMergeSteps(const TSideRows& outer, const TSideRows& inner, Compare compare) {
    const std::size_t outerCount = outer.Count(), innerCount = inner.Count();
    outerStep.resize(outerCount);
    innerStep.resize(innerCount);
    groupOuter.assign(innerCount, kNoRow);
    const std::vector<std::uint32_t>& os = outer.Sorted();
    const std::vector<std::uint32_t>& ns = inner.Sorted();
    std::uint64_t step = 0;
    std::size_t i = 0, j = 0;
    while (i < outerCount || j < innerCount) {
      if (i == outerCount) {
        innerStep[ns[j++]] = step++;
        continue;
      }
      if (j == innerCount) {
        outerStep[os[i++]] = step++;
        continue;
      }
      switch (compare(os[i], ns[j])) {
        case crEqual: {
          std::size_t i2 = i + 1, j2 = j + 1;
          while (i2 < outerCount && compare(os[i2], ns[j]) == crEqual) ++i2;
          while (j2 < innerCount && compare(os[i], ns[j2]) == crEqual) ++j2;
          for (; j < j2; ++j) {
            innerStep[ns[j]] = step;
            groupOuter[ns[j]] = os[i];
          }
          for (; i < i2; ++i) outerStep[os[i]] = step;
          ++step;
          break;
        }
        case crLess: case crLeftNull:
          outerStep[os[i++]] = step++;
          break;
        case crGreater: case crRightNull:
          innerStep[ns[j++]] = step++;
          break;
        default:  // both null: the outer row, then the inner one
          outerStep[os[i++]] = step++;
          innerStep[ns[j++]] = step++;
          break;
      }
    }
  }

  // Where the row of outer row o and inner row n goes (kNoRow for a side without one); rows
  // of equal places go in the order they came.
  TPlaceKey Place(const TSideRows& outer, const TSideRows& inner, std::uint32_t o, std::uint32_t n) const {
    if (o != kNoRow) return {outerStep[o], outer.Rank(o), n == kNoRow ? kLast : inner.Rank(n)};
    if (groupOuter[n] != kNoRow) return {innerStep[n], outer.Rank(groupOuter[n]), inner.Rank(n)};
    return {innerStep[n], 0, 0};
  }
};

}  // namespace

bool TABSAOJoin::RightIsOuter() {
  return (kind_ == jkInner || kind_ == jkFull) && RightInput->RecordCount() < LeftInput->RecordCount();
}

bool TABSAOJoin::ReordersRows() {
  // (An inner join without keys is a cross join; a full join without keys pairs its rows as
  // its inputs come, the left input driving.)
  return kind_ != jkCross && (!leftKeys_.empty() || kind_ == jkRight);
}

bool TABSAOJoin::LeftInKeyOrder() {
  TABSAO& left = *LeftInput;
  TIntegerColumn integer;
  const bool inPlace = leftKeys_.size() == 1 && integer.Bind(*this, leftKeys_[0]);
  const std::size_t keys = leftKeys_.size();
  std::vector<TABSVariant> previous(keys), current(keys);
  bool first = true, previousPresent = false;
  Int64 previousNumber = 0;
  for (left.First(); !left.Eof(); left.Next()) {
    if (inPlace) {
      Int64 n = 0;
      const bool present = integer.Read(n);
      // Nulls first, then ascending.
      if (!first && (previousPresent && (!present || n < previousNumber))) return false;
      previousPresent = present;
      previousNumber = n;
    } else {
      for (std::size_t k = 0; k < keys; ++k) GetColumnContent(leftKeys_[k], current[k]);
      if (!first) {
        TABSCompareResult c = crEqual;
        for (std::size_t k = 0; k < keys && c == crEqual; ++k) c = previous[k].Compare(current[k]);
        if (c == crGreater) return false;
      }
      for (std::size_t k = 0; k < keys; ++k) previous[k].Assign(current[k], true);
    }
    first = false;
  }
  return true;
}

void TABSAOJoin::ProduceInKeyOrder(const TABSRowEmitter& emit) {
  // The pairs come outer row after outer row in the left input's order, each with its
  // partners in the right input's order, and the partners of a row have one key: when the
  // left input drives and gives its rows in key order, they come in order. (Read ahead only
  // when it costs no more than the right input's rows, which the pairs read anyway.)
  if (((kind_ == jkInner && !RightIsOuter()) ||
       (kind_ == jkLeft && LeftInput->RecordCount() <= RightInput->RecordCount())) &&
      LeftInKeyOrder()) {
    ProducePairs(emit);
    return;
  }
  TABSLocalCursor& leftCursor = *LeftInput->RowCursor();
  TABSLocalCursor& rightCursor = *RightInput->RowCursor();
  const std::size_t keys = leftKeys_.size();
  bool numbers = true;
  for (std::size_t k = 0; k < keys; ++k)
    numbers = numbers && IsIntegerKeyType(ContentType(Column(leftKeys_[k]).BaseType)) &&
              IsIntegerKeyType(ContentType(Column(rightKeys_[k]).BaseType));
  const bool rightOuter = kind_ == jkRight || RightIsOuter();
  // Outside a full join the inner rows of one outer row have one key: they are ordered by
  // their places alone, and kept each time they come.
  const bool full = kind_ == jkFull && keys > 0;
  const bool leftSorted = full || !rightOuter, rightSorted = full || rightOuter;
  auto leftRows = std::make_unique<TSideRows>(leftCursor, leftSorted ? keys : 0, numbers, leftSorted);
  auto rightRows = std::make_unique<TSideRows>(rightCursor, rightSorted ? keys : 0, numbers, rightSorted);
  TSideRows& left = *leftRows;
  TSideRows& right = *rightRows;
  if (keys == 1) {
    left.ReadInPlace(*this, leftKeys_[0]);
    right.ReadInPlace(*this, rightKeys_[0]);
  }
  // The merge of a full join compares the keys of one input with the other's, so both are
  // sorted in the type the two are compared in: a number met by a text key as its text
  // (in its own order 2 would come before 10, as a text after it).
  std::vector<TABSBaseDataType> asText(full ? keys : 0, btUnknown);
  for (std::size_t k = 0; k < asText.size(); ++k) {
    const TABSBaseDataType l = ContentType(Column(leftKeys_[k]).BaseType), r = ContentType(Column(rightKeys_[k]).BaseType);
    const TABSBaseDataType common = KeyHashType(l, r);
    if (IsStringDataType(common) && (IsNumericDataType(l) || IsNumericDataType(r))) asText[k] = common;
  }
  auto keyOf = [&](Integer column, std::size_t k, TABSVariant& v) {
    GetColumnContent(column, v);
    if (k < asText.size() && asText[k] != btUnknown && !v.IsNull() && v.IsNumeric()) v.CastTo(asText[k]);
  };
  std::vector<TJoinRow> rows;
  bool tooMany = false;
  constexpr int kMeasureEvery = 64;
  int untilMeasured = 1;
  ProducePairs([&] {
    TJoinRow row{kNoRow, kNoRow};
    if (!LeftRowNull)
      row.left = left.Take(leftPlace_, [&](std::size_t k, TABSVariant& v) { keyOf(leftKeys_[k], k, v); });
    if (!RightRowNull)
      row.right = right.Take(rightPlace_, [&](std::size_t k, TABSVariant& v) { keyOf(rightKeys_[k], k, v); });
    rows.push_back(row);
    // (Measured every so many rows: the bound is passed by a few rows at most.)
    if (--untilMeasured == 0) {
      untilMeasured = kMeasureEvery;
      tooMany = left.Bytes() + right.Bytes() + rows.capacity() * sizeof(TJoinRow) > MostJoinOrderBytes;
    }
    return !tooMany;
  });
  if (tooMany) {
    std::vector<TJoinRow>().swap(rows);
    leftRows.reset();
    rightRows.reset();
    ProduceInKeyOrderThroughTable(emit, numbers, rightOuter, full);
    return;
  }

  TSideRows& outer = rightOuter ? right : left;
  TSideRows& inner = rightOuter ? left : right;
  outer.Sort();
  if (full) inner.Sort();
  auto outerOf = [&](const TJoinRow& r) { return rightOuter ? r.right : r.left; };
  auto innerOf = [&](const TJoinRow& r) { return rightOuter ? r.left : r.right; };

  std::vector<std::uint32_t> order(rows.size());
  for (std::uint32_t r = 0; r < order.size(); ++r) order[r] = r;
  if (!full) {
    // Outer row by outer row (every row has one), its partners in the inner input's order.
    struct TPlace {
      std::uint32_t outer;
      std::uint64_t inner;  // 0 for none, else the place + 1
      std::uint32_t row;
      bool operator<(const TPlace& o) const { return outer != o.outer ? outer < o.outer : inner < o.inner; }
    };
    std::vector<TPlace> places(rows.size());
    for (std::uint32_t i = 0; i < rows.size(); ++i) {
      const std::uint32_t n = innerOf(rows[i]);
      places[i] = {outer.Rank(outerOf(rows[i])), n == kNoRow ? 0 : inner.Place(n) + 1, i};
    }
    if (!std::is_sorted(places.begin(), places.end())) {
      std::sort(places.begin(), places.end());
      for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = places[i].row;
    }
  } else {
    std::vector<TPlaceKey> places(rows.size());
    const TMergeSteps merge(outer, inner, [&](std::uint32_t o, std::uint32_t n) {
      for (std::size_t k = 0; k < keys; ++k) {
        TABSCompareResult c = crEqual;
        OnKeyPair(leftKeys_[k], rightKeys_[k], [&] { c = outer.CompareKey(k, o, inner, n); });
        if (c != crEqual) return c;
      }
      return crEqual;
    });
    for (std::size_t r = 0; r < rows.size(); ++r) places[r] = merge.Place(outer, inner, outerOf(rows[r]), innerOf(rows[r]));
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
      return places[a] < places[b] || (!(places[b] < places[a]) && a < b);
    });
  }

  Byte* const leftOwn = leftCursor.CurrentRecord;
  Byte* const rightOwn = rightCursor.CurrentRecord;
  auto restore = [&] {
    leftCursor.CurrentRecord = leftOwn;
    rightCursor.CurrentRecord = rightOwn;
    LeftRowNull = RightRowNull = false;
  };
  try {
    for (std::uint32_t r : order) {
      const TJoinRow& row = rows[r];
      LeftRowNull = row.left == kNoRow;
      RightRowNull = row.right == kNoRow;
      if (!LeftRowNull) leftCursor.CurrentRecord = left.Record(row.left);
      if (!RightRowNull) rightCursor.CurrentRecord = right.Record(row.right);
      if (!emit()) break;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}


void TABSAOJoin::ProduceInKeyOrderThroughTable(const TABSRowEmitter& emit, bool numbers, bool rightOuter, bool full) {
  ++JoinOrderSpills;
  TABSLocalCursor& leftCursor = *LeftInput->RowCursor();
  TABSLocalCursor& rightCursor = *RightInput->RowCursor();
  const std::size_t keys = leftKeys_.size();
  // First the keys of the sides that decide the order, each row once.
  const bool leftSorted = full || !rightOuter, rightSorted = full || rightOuter;
  TSideRows left(leftCursor, leftSorted ? keys : 0, numbers, true, false),
      right(rightCursor, rightSorted ? keys : 0, numbers, true, false);
  if (keys == 1) {
    left.ReadInPlace(*this, leftKeys_[0]);
    right.ReadInPlace(*this, rightKeys_[0]);
  }
  ProducePairs([&] {
    if (!LeftRowNull && leftSorted)
      left.Take(leftPlace_, [&](std::size_t k, TABSVariant& v) { GetColumnContent(leftKeys_[k], v); });
    if (!RightRowNull && rightSorted)
      right.Take(rightPlace_, [&](std::size_t k, TABSVariant& v) { GetColumnContent(rightKeys_[k], v); });
    return true;
  });
  TSideRows& outer = rightOuter ? right : left;
  TSideRows& inner = rightOuter ? left : right;
  outer.Sort();
  if (full) inner.Sort();
  std::unique_ptr<TMergeSteps> merge;
  if (full)
    merge = std::make_unique<TMergeSteps>(outer, inner, [&](std::uint32_t o, std::uint32_t n) {
      for (std::size_t k = 0; k < keys; ++k) {
        TABSCompareResult c = crEqual;
        OnKeyPair(leftKeys_[k], rightKeys_[k], [&] { c = outer.CompareKey(k, o, inner, n); });
        if (c != crEqual) return c;
      }
      return crEqual;
    });

  // Then the rows, each with its place and the number it came as (equal places keep that
  // order): both inputs' records as bytes, a side without a row null.
  const auto leftSize = static_cast<Integer>(leftCursor.RecordBufferSize);
  const auto rightSize = static_cast<Integer>(rightCursor.RecordBufferSize);
  TABSFieldDefs fields;
  for (const char* name : {"A", "B", "C", "S"}) {
    TABSFieldDef* f = fields.AddFieldDef();
    f->Name = name;
    f->SetDataType(atLargeInt, 0);
  }
  for (const auto& [name, size] : {std::pair<const char*, Integer>{"L", leftSize}, {"R", rightSize}}) {
    TABSFieldDef* f = fields.AddFieldDef();
    f->Name = name;
    f->SetDataType(atBytes, std::max<Integer>(size, 1));
  }
  TABSIndexDefs indexes;
  TABSConstraintDefs constraints;
  if (resultSession_ == nullptr) throw EABSException(10134, "Cannot insert record into temporary table");
  AnsiString name;
  do name = GetUniqueName("TEMPORARY_TABLE_");
  while (TableExists(*resultSession_, name));
  std::unique_ptr<TABSTableCursor> table =
      CreateTableCursor(*resultSession_, name, false, fields, indexes, constraints, HasNoTempFiles());
  TABSTableCursor& cursor = *table;
  struct TDrop {
    TABSTableCursor& cursor;
    ~TDrop() { DropTableQuietly(cursor); }
  } drop{cursor};
  const TABSFieldDef& leftField = *cursor.TableFieldDefs.GetFieldDef(4);
  const TABSFieldDef& rightField = *cursor.TableFieldDefs.GetFieldDef(5);
  if (leftField.MemorySize < leftSize || rightField.MemorySize < rightSize)
    throw EABSException(10134, "Cannot insert record into temporary table");
  auto stored = [](std::uint64_t v) {
    return v == kLast ? std::numeric_limits<Int64>::max() : static_cast<Int64>(v);
  };
  TABSVariant value;
  Int64 sequence = 0;
  ProducePairs([&] {
    const std::uint64_t outerPlace = rightOuter ? rightPlace_ : leftPlace_;
    const std::uint64_t innerPlace = rightOuter ? leftPlace_ : rightPlace_;
    const bool hasOuter = !(rightOuter ? RightRowNull : LeftRowNull);
    const bool hasInner = !(rightOuter ? LeftRowNull : RightRowNull);
    TPlaceKey place{};
    if (full)
      place = merge->Place(outer, inner, hasOuter ? outer.RowOf(outerPlace) : kNoRow,
                           hasInner ? inner.RowOf(innerPlace) : kNoRow);
    else
      place = {outer.Rank(outer.RowOf(outerPlace)), hasInner ? innerPlace + 1 : 0, 0};
    Byte* const record = cursor.CurrentRecord;
    cursor.InitRecordBuffer(record, false);
    const Int64 parts[] = {stored(place.a), stored(place.b), stored(place.c), sequence++};
    for (Integer f = 0; f < 4; ++f) {
      value.SetAsLargeInt(parts[f]);
      cursor.SetFieldValue(value, f, nullptr, true);
    }
    SetBufferBit(LeftRowNull, 4, record);
    if (!LeftRowNull) std::memcpy(record + leftField.MemoryOffset, leftCursor.CurrentRecord, static_cast<std::size_t>(leftSize));
    SetBufferBit(RightRowNull, 5, record);
    if (!RightRowNull)
      std::memcpy(record + rightField.MemoryOffset, rightCursor.CurrentRecord, static_cast<std::size_t>(rightSize));
    PostCursorRecord(cursor, true);
    return true;
  });

  TStringList names, directions, cases;
  for (const char* field : {"A", "B", "C", "S"}) {
    names.Add(field);
    directions.Add("ASC");
    cases.Add("CASE");
  }
  AnsiString indexName;
  bool created = false;
  cursor.CreateIndexForFields(names, directions, indexName, created, cases);
  cursor.SetIndexName(indexName);

  std::vector<Byte> leftRecord(static_cast<std::size_t>(leftSize)), rightRecord(static_cast<std::size_t>(rightSize));
  Byte* const leftOwn = leftCursor.CurrentRecord;
  Byte* const rightOwn = rightCursor.CurrentRecord;
  auto restore = [&] {
    leftCursor.CurrentRecord = leftOwn;
    rightCursor.CurrentRecord = rightOwn;
    LeftRowNull = RightRowNull = false;
  };
  try {
    cursor.First();
    while (cursor.GetRecord(gmNext) == grOk) {
      const Byte* record = cursor.CurrentRecord;
      LeftRowNull = GetBufferBit(4, record);
      RightRowNull = GetBufferBit(5, record);
      leftCursor.CurrentRecord = leftOwn;
      rightCursor.CurrentRecord = rightOwn;
      if (!LeftRowNull) {
        std::memcpy(leftRecord.data(), record + leftField.MemoryOffset, leftRecord.size());
        leftCursor.CurrentRecord = leftRecord.data();
      }
      if (!RightRowNull) {
        std::memcpy(rightRecord.data(), record + rightField.MemoryOffset, rightRecord.size());
        rightCursor.CurrentRecord = rightRecord.data();
      }
      if (!emit()) break;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
}
