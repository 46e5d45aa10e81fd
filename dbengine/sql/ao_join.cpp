#include "dbengine/sql/ao_join.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "dbengine/foundation/abs_arrays.h"
#include "dbengine/foundation/abs_exception.h"
#include "dbengine/sql/ao_join_integer_column.h"
#include "dbengine/sql/ao_join_key_table.h"
#include "dbengine/sql/ao_table.h"
#include "dbengine/sql/ao_union.h"
#include "dbengine/sql/table_cursor.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/strings.h"

namespace {

// An ASCII name with a to z as A to Z: two such names are the same text when these agree.
std::string FoldedAsciiName(std::string_view s) {
  std::string folded(s);
  for (char& c : folded)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return folded;
}

// A hash of an ASCII name with a to z as A to Z, going on from seed: names that are the
// same text hash alike.
std::uint64_t FoldedNameHash(std::string_view s, std::uint64_t seed = 1469598103934665603ull) {
  for (char c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    seed = (seed ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  }
  return seed != 0 ? seed : 1;  // 0 stands for no name
}

// The hash of a name under a qualifier, from the hashes of both.
std::uint64_t QualifiedNameHash(std::uint64_t qualifier, std::uint64_t name) {
  const std::uint64_t h = (name ^ (qualifier * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
  return h != 0 ? h : 1;
}

// Whether an ASCII name folds to folded.
bool FoldsTo(std::string_view name, std::string_view folded) {
  if (name.size() != folded.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != folded[i]) return false;
  }
  return true;
}

}  // namespace

struct TABSAOJoin::TNameIndex {
  // Per column, in order: the hashes of its folded field, resolved and display names, alone
  // and under its folded qualifier, and under its table's own name where the qualifier is
  // an alias (0 for a name it lacks). A look-up compares hashes, and
  // only the columns whose hash agrees are tested; a chain's joins hold tens of columns, which
  // a pass over their hashes reads faster than a hash table is made.
  struct THashes {
    std::uint64_t name[3] = {};
    std::uint64_t qualified[3] = {};
    std::uint64_t ownQualified[3] = {};
  };
  std::vector<THashes> columns;
  // The columns by each of their hashes: per distinct hash a list of its columns in the
  // order they were added (ascending), the hashes kept by open addressing over a
  // power-of-two table, at most half full. (Every table of a chain has its ID: lists keep
  // the probes short where a table of single entries would cluster.)
  struct TSlot {
    std::uint64_t hash = 0;
    Integer head = -1, tail = -1;  // the first and last entries of the hash; -1: empty slot
  };
  struct TEntry {
    Integer column;
    Integer next;  // the next entry of the hash, or -1
  };
  std::vector<TSlot> slots = std::vector<TSlot>(64);
  std::size_t usedSlots = 0;
  std::vector<TEntry> entries;

  std::size_t Home(std::uint64_t hash) const {
    return static_cast<std::size_t>((hash ^ (hash >> 29)) * 0xBF58476D1CE4E5B9ull >> 20) & (slots.size() - 1);
  }
  std::size_t SlotOf(std::uint64_t hash) const {
    std::size_t s = Home(hash);
    while (slots[s].head >= 0 && slots[s].hash != hash) s = (s + 1) & (slots.size() - 1);
    return s;
  }
  void Insert(std::uint64_t hash, Integer column) {
    if ((usedSlots + 1) * 2 > slots.size()) {
      std::vector<TSlot> old(slots.size() * 2);
      old.swap(slots);
      for (const TSlot& slot : old)
        if (slot.head >= 0) slots[SlotOf(slot.hash)] = slot;
    }
    TSlot& slot = slots[SlotOf(hash)];
    const auto e = static_cast<Integer>(entries.size());
    if (slot.head < 0) {
      slot = {hash, e, e};
      ++usedSlots;
    } else {
      if (entries[static_cast<std::size_t>(slot.tail)].column == column) return;  // another name, same hash
      entries[static_cast<std::size_t>(slot.tail)].next = e;
      slot.tail = e;
    }
    entries.push_back({column, -1});
  }
  void InsertColumn(Integer i) {
    const THashes& h = columns[static_cast<std::size_t>(i)];
    for (int n = 0; n < 3; ++n) {
      if (h.name[n] != 0) Insert(h.name[n], i);
      if (h.qualified[n] != 0) Insert(h.qualified[n], i);
      if (h.ownQualified[n] != 0) Insert(h.ownQualified[n], i);
    }
  }
  // Calls visit with every column that has an entry of the hash, ascending.
  template <class Visit>
  void ForEachOf(std::uint64_t hash, Visit visit) const {
    for (Integer e = slots[SlotOf(hash)].head; e >= 0; e = entries[static_cast<std::size_t>(e)].next)
      visit(entries[static_cast<std::size_t>(e)].column);
  }
  // Columns with a name or qualifier beyond ASCII, ascending: always candidates.
  std::vector<Integer> others;
  bool resolvedAscii = true;  // every resolved name is ASCII
  // Per folded name that had to be made unique: the suffix of its last candidate that was
  // taken and the next number. Names are only ever added, so every earlier candidate of
  // the row X, X_1, X_12, ... stays taken and the next search starts there.
  std::unordered_map<std::string, std::pair<std::string, Integer>> suffixes;

  std::size_t Count() const { return columns.size(); }

  void Add(const TABSFieldLink& c) {
    const Integer i = static_cast<Integer>(columns.size());
    THashes& h = columns.emplace_back();
    bool other = !IsAscii(c.TableName) || !IsAscii(c.OwnTableName);
    const std::uint64_t qualifier = FoldedNameHash(c.TableName);
    const std::uint64_t own = c.OwnTableName.empty() ? 0 : FoldedNameHash(c.OwnTableName);
    const AnsiString* names[3] = {&c.FieldName, &c.Name, &c.DisplayName};
    for (int n = 0; n < 3; ++n) {
      if (names[n]->empty()) continue;
      if (n > 0 && *names[n] == c.FieldName) {
        h.name[n] = h.name[0];
        h.qualified[n] = h.qualified[0];
        h.ownQualified[n] = h.ownQualified[0];
        continue;
      }
      if (!IsAscii(*names[n])) other = true;
      h.name[n] = FoldedNameHash(*names[n]);
      h.qualified[n] = QualifiedNameHash(qualifier, h.name[n]);
      if (own != 0) h.ownQualified[n] = QualifiedNameHash(own, h.name[n]);
    }
    if (other) others.push_back(i);
    if (!IsAscii(c.Name)) resolvedAscii = false;
    InsertColumn(i);
  }

  // Whether one of the first count columns has the resolved name, folded (ASCII).
  bool Taken(const std::vector<TABSFieldLink>& named, std::size_t count, std::string_view folded) const {
    bool taken = false;
    ForEachOf(FoldedNameHash(folded), [&](Integer column) {
      const auto i = static_cast<std::size_t>(column);
      taken = taken || (i < count && FoldsTo(named[i].Name, folded));
    });
    return taken;
  }

  // Gives the columns past Count() names no column before has, as making the names of all
  // of them unique would (the columns before are unique already), and indexes them. False,
  // with nothing changed, where that needs more than ASCII names.
  bool ExtendUniquelyNamed(std::vector<TABSFieldLink>& named) {
    if (!resolvedAscii) return false;
    for (std::size_t i = Count(); i < named.size(); ++i)
      if (named[i].Name.empty() || !IsAscii(named[i].Name)) return false;
    std::string candidate;
    for (std::size_t i = Count(); i < named.size(); ++i) {
      TABSFieldLink& c = named[i];
      candidate = FoldedAsciiName(c.Name);
      if (Taken(named, i, candidate)) {
        // X, X_1, X_12, X_123...: the first that is free.
        const std::size_t base = candidate.size();
        auto& [suffix, n] = suffixes.try_emplace(candidate, std::string(), 1).first->second;
        candidate += suffix;
        while (Taken(named, i, candidate)) {
          const std::string more = (n == 1 ? "_" : "") + std::to_string(n);
          suffix += more;
          candidate += more;
          ++n;
        }
        c.Name.append(candidate, base, std::string::npos);
      }
      Add(c);
    }
    return true;
  }
};

TABSAOJoin::TABSAOJoin(std::unique_ptr<TABSAO> left, std::unique_ptr<TABSAO> right, Byte kind, bool natural,
                       const TABSFields& leftKeys, const TABSFields& rightKeys,
                       std::unique_ptr<TABSExpression> joinCondition, bool bySide)
    : TABSAO(std::move(left), std::move(right)), kind_(kind), joinCondition_(std::move(joinCondition)) {
  if (joinCondition_ && joinCondition_->IsEmpty()) joinCondition_.reset();
  if (kind_ == jkInner && !natural && !joinCondition_ && leftKeys.empty() && rightKeys.empty()) kind_ = jkCross;
  if (kind_ != jkCross && !natural && leftKeys.size() != rightKeys.size())
    throw EABSException(10330, "Error - different list lengths. L1 = %d, L2 = %d",
                        {static_cast<Integer>(leftKeys.size()), static_cast<Integer>(rightKeys.size())});
  const std::vector<Integer> leftColumns = LeftInput->OutputColumns(), rightColumns = RightInput->OutputColumns();
  const Integer leftCount = static_cast<Integer>(leftColumns.size());
  // Room for all at once: a join of many tables copies the columns of all below it.
  Columns.reserve(leftColumns.size() + rightColumns.size());
  for (Integer i : leftColumns) AddInputColumn(i, false);
  for (Integer i : rightColumns) AddInputColumn(i, false, RightInput.get());
  if (natural) {
    for (Integer r = leftCount; r < ColumnCount(); ++r)
      for (Integer l = 0; l < leftCount; ++l)
        if (SameColumnName(Column(l).FieldName, Column(r).FieldName)) {
          leftKeys_.push_back(l);
          rightKeys_.push_back(r);
        }
  } else if (kind_ != jkCross) {
    // The names as the inputs gave them, before they are made unique; those of a join below
    // through its index.
    auto* below = dynamic_cast<TABSAOJoin*>(LeftInput.get());
    const bool leftIndexed = below != nullptr && below->NamesIndexed() &&
                             below->names_->Count() == static_cast<std::size_t>(leftCount);
    auto find = [&](const TABSSelectListItem& key) {
      TABSColumnList found, aliased;
      if (!leftIndexed || key.FieldName == "*" || !IsAscii(key.FieldName)) {
        // (This join's own look-up through the index is not ready while it is built.)
        TABSAO::FindColumns(key.FieldName, key.TableName, true, &found, false, false);
        return found;
      }
      for (const bool ownName : {false, true}) {
        GatherColumns(below->names_.get(), 0, leftCount, key.TableName, key.FieldName, found, aliased, ownName);
        GatherColumns(nullptr, leftCount, ColumnCount(), key.TableName, key.FieldName, found, aliased, ownName);
        if (!found.empty() || !aliased.empty() || key.TableName.empty()) break;
      }
      return found.empty() ? aliased : found;
    };
    // A key of one side, among that side's columns alone.
    auto findOnSide = [&](const TABSSelectListItem& key, bool onLeft) {
      const Integer from = onLeft ? 0 : leftCount, to = onLeft ? leftCount : ColumnCount();
      TABSColumnList found, aliased;
      for (const bool ownName : {false, true}) {
        GatherColumns(nullptr, from, to, key.TableName, key.FieldName, found, aliased, ownName);
        if (!found.empty() || !aliased.empty() || key.TableName.empty()) break;
      }
      if (found.empty()) found = aliased;
      if (onLeft && found.size() == 2) {
        // Both columns of a join below made on this name: that join's key stands for them,
        // its left column unless the join keeps the right side's rows alone.
        auto* joined = dynamic_cast<TABSAOJoin*>(LeftInput.get());
        bool identity = joined != nullptr && leftCount == joined->ColumnCount();
        for (Integer i = 0; identity && i < leftCount; ++i) identity = leftColumns[static_cast<std::size_t>(i)] == i;
        if (identity)
          for (std::size_t k = 0; k < joined->leftKeys_.size(); ++k)
            if (std::min(joined->leftKeys_[k], joined->rightKeys_[k]) == found[0] &&
                std::max(joined->leftKeys_[k], joined->rightKeys_[k]) == found[1])
            {
              TABSColumnList key;
              key.push_back(joined->kind_ == jkRight ? joined->rightKeys_[k] : joined->leftKeys_[k]);
              return key;
            }
      }
      return found;
    };
    auto lookup = [&](const TABSFields& keys, Integer code, std::vector<Integer>& out) {
      for (std::size_t i = 0; i < keys.size(); ++i) {
        const TABSColumnList found = bySide ? findOnSide(keys[i], code == 10331) : find(keys[i]);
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
  // Above a join whose names are indexed as it was built, its columns are unique already:
  // only the right input's columns need names, and the index goes on with them.
  auto* below = dynamic_cast<TABSAOJoin*>(LeftInput.get());
  if (below == nullptr || !below->NamesIndexed() || below->names_->Count() != static_cast<std::size_t>(leftCount) ||
      !below->names_->ExtendUniquelyNamed(Columns)) {
    MakeUniqueColumnNames();
    return;
  }
  names_ = below->names_;
  indexedCount_ = Columns.size();
}

bool ChainedJoins = true;
bool IndexedJoins = true;

bool TABSAOJoin::NamesIndexed() const {
  return names_ != nullptr && !ProjectionApplied && static_cast<std::size_t>(ColumnCount()) <= names_->Count() &&
         indexedCount_ == static_cast<std::size_t>(ColumnCount());
}

void TABSAOJoin::IndexNames() {
  names_ = std::make_shared<TNameIndex>();
  for (const TABSFieldLink& c : Columns) names_->Add(c);
  indexedCount_ = Columns.size();
}

void TABSAOJoin::GatherColumns(const TNameIndex* index, Integer from, Integer to, const AnsiString& tableName,
                               const AnsiString& fieldName, TABSColumnList& found, TABSColumnList& aliased,
                               bool ownName) const {
  // What every operator asks of a column (TABSAO::FindColumns).
  auto same = [](const AnsiString& a, const AnsiString& b) { return SameColumnName(a, b); };
  auto test = [&](Integer i) {
    const TABSFieldLink& c = Columns[static_cast<std::size_t>(i)];
    if (!tableName.empty() && !IsQualifiedBy(c, tableName, ownName)) return;
    const bool named = AnswersToName(c, fieldName);
    if (named && !c.Own) found.push_back(i);
    else if (named || (!c.DisplayName.empty() && same(c.DisplayName, fieldName))) aliased.push_back(i);
  };
  if (index == nullptr) {
    for (Integer i = from; i < to; ++i) test(i);
    return;
  }
  // The columns whose hash of the name (under the qualifier, when one is asked for in ASCII)
  // agrees, and those with names beyond ASCII, in their order.
  const bool qualified = !tableName.empty() && IsAscii(tableName);
  const std::uint64_t hash =
      qualified ? QualifiedNameHash(FoldedNameHash(tableName), FoldedNameHash(fieldName)) : FoldedNameHash(fieldName);
  if (index->others.empty()) {
    index->ForEachOf(hash, [&](Integer i) {
      if (i >= from && i < to) test(i);
    });
    return;
  }
  std::vector<Integer> candidates;
  index->ForEachOf(hash, [&](Integer i) {
    if (i >= from && i < to) candidates.push_back(i);
  });
  for (Integer i : index->others)
    if (i >= from && i < to) candidates.push_back(i);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  for (Integer i : candidates) test(i);
}

void TABSAOJoin::SetQualifier(const AnsiString& alias) {
  TABSAO::SetQualifier(alias);
  names_.reset();  // indexed under the qualifiers it had
  indexedCount_ = 0;
}

Integer TABSAOJoin::FindColumns(const AnsiString& name, const AnsiString& qualifier, bool unhide,
                                TABSColumnList* indices, bool noUnhide, bool skipHidden) {
  // (The index does not know which columns are hidden.)
  if (name == "*" || ProjectionApplied || !IsAscii(name) || skipHidden)
    return TABSAO::FindColumns(name, qualifier, unhide, indices, noUnhide, skipHidden);
  if (!NamesIndexed()) {
    // A look-up or two read the columns faster than indexing them.
    if (++unindexedLookups_ < 4) return TABSAO::FindColumns(name, qualifier, unhide, indices, noUnhide, skipHidden);
    IndexNames();
  }
  TABSColumnList found, aliased;
  GatherColumns(names_.get(), 0, ColumnCount(), qualifier, name, found, aliased);
  if (found.empty() && aliased.empty() && !qualifier.empty())
    GatherColumns(names_.get(), 0, ColumnCount(), qualifier, name, found, aliased, true);
  if (found.empty()) found = std::move(aliased);
  return TakeFoundColumns(found, false, unhide, indices, noUnhide);
}

namespace {

// Integer keys: the index's equality is the hash's (texts and floats compare otherwise).
bool IsIntegerKey(TABSBaseDataType type) {
  return IsNumericDataType(type) && type != btFloat && type != btSingle && type != btExtended && type != btCurrency;
}


// Sorts items by key(item), an unsigned 64-bit number, keeping the order of equal keys: a
// byte at a time, skipping the bytes every key shares (the high bytes of small numbers).
template <class T, class Key>
void RadixSort(std::vector<T>& items, Key key) {
  if (items.size() < 64) {
    std::stable_sort(items.begin(), items.end(), [&](const T& a, const T& b) { return key(a) < key(b); });
    return;
  }
  std::vector<T> sorted(items.size());
  for (unsigned shift = 0; shift < 64; shift += 8) {
    std::size_t starts[257] = {};
    for (const T& t : items) ++starts[((key(t) >> shift) & 0xFF) + 1];
    if (std::find(starts + 1, starts + 257, items.size()) != starts + 257) continue;
    for (unsigned b = 0; b < 256; ++b) starts[b + 1] += starts[b];
    for (const T& t : items) sorted[starts[(key(t) >> shift) & 0xFF]++] = t;
    items.swap(sorted);
  }
}

// A signed number as an unsigned one of the same order.
std::uint64_t Ordered(Int64 n) { return static_cast<std::uint64_t>(n) ^ (std::uint64_t{1} << 63); }

// The rows of each number: for sorted (number, row) pairs, the range of each number, found
// by open addressing over a power-of-two table. A bit per hash value in a small filter
// (eight bits per number, so that it stays in the nearest cache) tells most numbers without
// rows apart before the table is read.
class TNumberRanges {
 public:
  explicit TNumberRanges(const std::vector<std::pair<Int64, std::size_t>>& sorted) {
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) distinct += i == 0 || sorted[i].first != sorted[i - 1].first;
    std::size_t size = 16;
    unsigned bits = 4;
    while (size < 2 * distinct) {
      size *= 2;
      ++bits;
    }
    shift_ = 64 - bits;
    mask_ = size - 1;
    slots_.assign(size, Slot{});
    unsigned filterBits = 10;
    while ((std::size_t{1} << filterBits) < 8 * distinct) ++filterBits;
    filterShift_ = 64 - filterBits;
    filter_.assign((std::size_t{1} << filterBits) / 64, 0);
    for (std::size_t i = 0; i < sorted.size();) {
      std::size_t end = i + 1;
      while (end < sorted.size() && sorted[end].first == sorted[i].first) ++end;
      const std::uint64_t f = Spread(sorted[i].first) >> filterShift_;
      filter_[f / 64] |= std::uint64_t{1} << (f % 64);
      std::size_t s = Home(sorted[i].first);
      while (slots_[s].end != 0) s = (s + 1) & mask_;
      slots_[s] = {sorted[i].first, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end)};
      i = end;
    }
  }
  // The range [begin, end) of the number's pairs; false when it has none.
  bool Find(Int64 number, std::size_t& begin, std::size_t& end) const {
    const std::uint64_t f = Spread(number) >> filterShift_;
    if ((filter_[f / 64] & (std::uint64_t{1} << (f % 64))) == 0) return false;
    for (std::size_t s = Home(number);; s = (s + 1) & mask_) {
      const Slot& slot = slots_[s];
      if (slot.end == 0) return false;
      if (slot.number == number) {
        begin = slot.begin;
        end = slot.end;
        return true;
      }
    }
  }

 private:
  struct Slot {
    Int64 number = 0;
    std::uint32_t begin = 0, end = 0;  // end 0: an empty slot
  };
  static std::uint64_t Spread(Int64 number) { return static_cast<std::uint64_t>(number) * 0x9E3779B97F4A7C15ull; }
  // The filter takes the high bits of a second spreading, the table those of the first.
  static std::uint64_t SpreadAgain(Int64 number) { return (Spread(number) ^ (Spread(number) >> 29)) * 0xBF58476D1CE4E5B9ull; }
  std::size_t Home(Int64 number) const { return static_cast<std::size_t>(SpreadAgain(number) >> shift_); }
  std::vector<Slot> slots_;
  std::vector<std::uint64_t> filter_;
  unsigned filterShift_ = 54;
  std::size_t mask_ = 0;
  unsigned shift_ = 60;
};

}  // namespace

bool TABSAOJoin::CanLink() const {
  return (kind_ == jkInner || kind_ == jkCross) && !joinCondition_ && !Materialized;
}

bool TABSAOJoin::IsBareLink() const {
  return CanLink() && !ProjectionApplied && !Distinct && OrderFields.empty() && RowLimit < 0 && FirstRow < 0 &&
         TargetTableName.empty();
}

void TABSAOJoin::Open(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
  if (joinCondition_) joinCondition_->BindOperators(this, outerOp, outerCursor);
  resultSession_ = context.ResultSession;
  if (chained_) {
    BindCondition(outerOp, outerCursor);
    LeftInput->Open(context, outerOp, outerCursor);
    RightInput->Open(context, outerOp, outerCursor);
    return;
  }
  chainLinks_.clear();
  chainInputs_.clear();
  if (ChainedJoins && CanLink()) {
    std::vector<TABSAOJoin*> links{this};
    for (;;) {
      auto* below = dynamic_cast<TABSAOJoin*>(links.back()->LeftInput.get());
      if (below == nullptr || !below->IsBareLink()) break;
      links.push_back(below);
    }
    // Two inputs are joined as before (an index may serve the outer table).
    if (links.size() >= 2) {
      std::reverse(links.begin(), links.end());
      chainInputs_.push_back(links.front()->LeftInput.get());
      for (TABSAOJoin* link : links) chainInputs_.push_back(link->RightInput.get());
      for (TABSAOJoin* link : links)
        if (link != this) link->chained_ = true;
      chainLinks_ = std::move(links);
    }
  }
  TABSAO::Open(context, outerOp, outerCursor);
}

bool TABSAOJoin::CountsWithoutRows() const {
  return kind_ == jkCross && !joinCondition_ && (!Condition || Condition->IsEmpty()) && !IsDistinct() &&
         RowLimit < 0 && FirstRow < 0 && !HasOrder() && LeftInput && RightInput && LeftInput->CountsWithoutRows() &&
         RightInput->CountsWithoutRows();
}

void TABSAOJoin::OpenToCount(const TABSAOContext& context, TABSAO* outerOp, TABSCursor* outerCursor) {
  LeftInput->OpenToCount(context, outerOp, outerCursor);
  RightInput->OpenToCount(context, outerOp, outerCursor);
  countOnly_ = true;
}

Int64 TABSAOJoin::DoRecordCount() {
  if (countOnly_) {
    // A product past 64 bits stays at the largest count: it is past any count's range.
    Int64 product;
    if (__builtin_mul_overflow(LeftInput->RecordCount(), RightInput->RecordCount(), &product))
      return std::numeric_limits<Int64>::max();
    return product;
  }
  if (kind_ == jkCross && !Materialized && LeftInput && RightInput) {
    // Unopened, a cross join will give every pair of its inputs' rows. Counts are 64-bit, so
    // a product past 32 bits is a count like any other; one past the count's own range is
    // no count at all.
    Int64 product;
    if (__builtin_mul_overflow(LeftInput->RecordCount(), RightInput->RecordCount(), &product))
      throw EIntOverflow(rtlmsg::SIntOverflow);
    return product;
  }
  return TABSAO::DoRecordCount();
}

void TABSAOJoin::GetColumnValue(Integer i, TABSVariant& value) {
  if (static_cast<std::size_t>(i) < chainColumns_.size() && chainColumns_[static_cast<std::size_t>(i)].first) {
    const auto& [input, column] = chainColumns_[static_cast<std::size_t>(i)];
    input->GetColumnValue(column, value);
    return;
  }
  TABSAO::GetColumnValue(i, value);
}

void TABSAOJoin::KeyPairFailed(Integer left, Integer right, const EABSException& e) {
  throw EABSException(10328, "Cannot compare values for fields: %s, %s. Error: %s",
                      {Column(left).Name, Column(right).Name, e.Message});
}

bool TABSAOJoin::SideKey(bool left, std::string& key) {
  key.clear();
  TABSVariant value;
  const std::vector<Integer>& columns = left ? leftKeys_ : rightKeys_;
  for (std::size_t k = 0; k < columns.size(); ++k) {
    GetColumnContent(columns[k], value);
    if (value.IsNull()) return false;
    // Both sides hash in one type, so that equal values of two types meet; two integers
    // hash by their values (AppendKey), so a SMALLINT -1 never meets a WORD 65535.
    const TABSBaseDataType leftType =
        KeyHashType(ContentType(Column(leftKeys_[k]).BaseType), ContentType(Column(rightKeys_[k]).BaseType));
    if (left && value.GetDataType() != leftType && !(value.IsNumeric() && IsNumericDataType(leftType)))
      OnKeyPair(leftKeys_[k], rightKeys_[k], [&] { value.CastTo(leftType); });
    auto integral = [](TABSBaseDataType t) {
      return IsNumericDataType(t) && t != btFloat && t != btSingle && t != btExtended && t != btCurrency;
    };
    // A floating value or money that no value of an integer left key equals (a fraction, or
    // past the type's range) meets no row, as a null does: its cast would refuse it.
    if (!left && NumberOutsideIntegerType(value, leftType)) return false;
    if (!left && !(integral(leftType) && integral(value.GetDataType()))) {
      // A number past the range of a number key (money's, say) likewise equals none of its values.
      if (value.IsNumeric() && IsNumericDataType(leftType)) {
        try {
          value.CastTo(leftType);
        } catch (const EABSException&) {
          return false;
        }
      } else {
        OnKeyPair(leftKeys_[k], rightKeys_[k], [&] { value.CastTo(leftType); });
      }
    }
    if (value.IsNull()) return false;
    AppendKey(value, key);
  }
  return true;
}

TABSBaseDataType TABSAOJoin::KeyHashType(TABSBaseDataType left, TABSBaseDataType right) {
  // A number key keeps its type against another number: the other side's values are cast
  // to it and checked value by value (SideKey). Other pairs hash in the type their values
  // are compared in: in the left key's type a date would hash as its text, and a text that
  // reads as that same date, but is written otherwise, would never meet it; and a number
  // meets a text as the text it is written as ('abc' is no number, yet compares with one).
  if (left == right || (IsNumericDataType(left) && !IsStringDataType(right))) return left;
  const TABSBaseDataType common = GetCommonDataType(left, right, true);
  return common == btUnknown ? left : common;
}

void TABSAOJoin::AppendKey(const TABSVariant& value, std::string& key) {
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

bool TABSAOJoin::ConditionHolds() { return !joinCondition_ || joinCondition_->EvaluateBoolean(); }

void TABSAOJoin::ProduceRows(const TABSRowEmitter& emit) {
  if (!chainLinks_.empty()) {
    ProduceChain(emit);
    return;
  }
  if (ReordersRows()) {
    ProduceInKeyOrder(emit);
    return;
  }
  ProducePairs(emit);
}

void TABSAOJoin::ProducePairs(const TABSRowEmitter& emit) {
  if (IndexedJoins && ProduceByInnerIndexRuns(emit)) return;
  TABSAO& left = *LeftInput;
  TABSAO& right = *RightInput;
  const bool keepLeft = kind_ == jkLeft || kind_ == jkFull, keepRight = kind_ == jkRight || kind_ == jkFull;
  // The inner input's rows are read once into copies of its cursor's records, so that each
  // outer row visits only its key group (all rows without keys).
  TABSLocalCursor& inner = *right.RowCursor();
  TABSJoinRows rows(static_cast<std::size_t>(inner.RecordBufferSize));
  TABSJoinKeyTable byKey;
  std::string key;
  // One key of integers on both sides: the numbers are the keys, and equal numbers are equal
  // values, so the rows of a number need no further comparison.
  const bool byInteger = leftKeys_.size() == 1 && IsIntegerKey(Column(leftKeys_[0]).BaseType) &&
                         IsIntegerKey(Column(rightKeys_[0]).BaseType);
  std::vector<std::pair<Int64, std::size_t>> numbered;  // (number, inner row), then sorted
  TABSVariant keyValue;
  // The keys read in place where both are stored fields.
  TIntegerColumn leftInPlace, rightInPlace;
  const bool inPlace = byInteger && leftInPlace.Bind(*this, leftKeys_[0]) && rightInPlace.Bind(*this, rightKeys_[0]);
  Int64 number = 0;
  std::size_t keyedRows = 0;  // inner rows with a key: without any, no outer key is compared
  for (right.First(); !right.Eof(); right.Next()) {
    rows.Add(inner.CurrentRecord);
    if (inPlace) {
      if (rightInPlace.Read(number)) numbered.emplace_back(number, rows.size() - 1);
    } else if (byInteger) {
      GetColumnValue(rightKeys_[0], keyValue);
      if (!keyValue.IsNull()) numbered.emplace_back(IntegerOfValue(keyValue), rows.size() - 1);
    } else if (!leftKeys_.empty() && SideKey(false, key)) {
      byKey.Add(key, rows.size() - 1);
      ++keyedRows;
    }
  }
  byKey.Build();
  // The rows were added in order: sorted by number, they are sorted by (number, row).
  RadixSort(numbered, [](const std::pair<Int64, std::size_t>& p) { return Ordered(p.first); });
  const TNumberRanges rowsOfNumber(numbered);
  Byte* const own = inner.CurrentRecord;
  try {
    if (IndexedJoins && ((byInteger && ProduceByIndexRuns(rows, numbered, emit)) || ProduceByIndexProbes(rows, emit))) {
      inner.CurrentRecord = own;
      return;
    }
  } catch (...) {
    inner.CurrentRecord = own;
    throw;
  }
  std::vector<bool> matched(rows.size(), false);
  auto visit = [&](std::size_t r, bool& any) {
    inner.CurrentRecord = rows[r];
    if (!ConditionHolds()) return true;
    any = true;
    matched[r] = true;
    rightPlace_ = r;
    return emit();
  };
  bool go = true;
  try {
    leftPlace_ = 0;
    for (left.First(); go && !left.Eof(); left.Next(), ++leftPlace_) {
      bool any = false;
      if (leftKeys_.empty()) {
        for (std::size_t r = 0; go && r < rows.size(); ++r) go = visit(r, any);
      } else if (inPlace) {
        std::size_t begin = 0, end = 0;
        if (leftInPlace.Read(number) && rowsOfNumber.Find(number, begin, end))
          for (std::size_t i = begin; go && i < end; ++i) go = visit(numbered[i].second, any);
      } else if (byInteger) {
        GetColumnValue(leftKeys_[0], keyValue);
        if (!keyValue.IsNull()) {
          std::size_t begin = 0, end = 0;
          if (rowsOfNumber.Find(IntegerOfValue(keyValue), begin, end))
            for (std::size_t i = begin; go && i < end; ++i) go = visit(numbered[i].second, any);
        }
      } else if (keyedRows != 0 && SideKey(true, key)) {
        for (std::size_t r : byKey.Rows(key)) {
          if (!go) break;
          inner.CurrentRecord = rows[r];
          // The hash only narrows the search: the keys must compare equal in their types.
          bool equal = true;
          TABSVariant a, b;
          for (std::size_t k = 0; equal && k < leftKeys_.size(); ++k) {
            GetColumnContent(leftKeys_[k], a);
            GetColumnContent(rightKeys_[k], b);
            OnKeyPair(leftKeys_[k], rightKeys_[k], [&] { equal = a.Compare(b, true) == crEqual; });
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
          inner.CurrentRecord = rows[r];
          rightPlace_ = r;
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

namespace {

// The outer rows are read out of the table's order: worth it only for few inner rows.
constexpr Int64 kProbeRatio = 8;
// The same for rows made from an index's keys.
constexpr Int64 kKeyRatio = 2;

}  // namespace

namespace {

// A record's place in its table: its page, then its slot, as one number.
std::uint64_t RecordOrder(const TABSRecordID& id) {
  const auto page = static_cast<std::uint32_t>(id.PageNo) ^ 0x80000000u;  // signed order
  return (std::uint64_t{page} << 16) | id.RecordNo;
}

// The numbers a stored integer field of the type holds; false for other types.
bool IntegerRange(TABSBaseDataType type, Int64& low, Int64& high) {
  switch (type) {
    case btShortInt: low = INT8_MIN; high = INT8_MAX; return true;
    case btSmallInt: low = INT16_MIN; high = INT16_MAX; return true;
    case btInteger: low = INT32_MIN; high = INT32_MAX; return true;
    case btLargeInt: low = INT64_MIN; high = INT64_MAX; return true;
    case btByte: low = 0; high = UINT8_MAX; return true;
    case btWord: low = 0; high = UINT16_MAX; return true;
    case btCardinal: low = 0; high = UINT32_MAX; return true;
    default: return false;
  }
}

template <class T>
void StoreBytes(T v, Byte* data) {
  std::memcpy(data, &v, sizeof v);
}

// Stores n, which the type holds, as a field of the type does.
void StoreInteger(Int64 n, TABSBaseDataType type, Byte* data) {
  switch (type) {
    case btShortInt: case btByte: StoreBytes(static_cast<std::uint8_t>(n), data); break;
    case btSmallInt: case btWord: StoreBytes(static_cast<std::uint16_t>(n), data); break;
    case btInteger: case btCardinal: StoreBytes(static_cast<std::uint32_t>(n), data); break;
    default: StoreBytes(n, data); break;
  }
}

}  // namespace

namespace {

// One side of a keyed join that is a whole table read in its order, keyed on a stored
// integer field that an ascending index leads with whole: the records of each key are found
// in one walk of the index. Rows made from the index's keys stand for the table's records
// when nothing reads another field of the table.
class TIndexRuns {
 public:
  struct Match {
    std::uint64_t Order;  // the record's place in the table: its page, then its slot
    TABSRecordID Record;
    std::size_t Run;      // the key's run
  };

  // False when the side (with key, its key column in the join) is not of that kind.
  bool Bind(TABSAO& side, const TABSFieldLink& key) {
    if (!side.IsTableOperand() || key.SourceOperator != &side) return false;
    auto& operand = static_cast<TABSAOTable&>(side);
    if (!operand.ReadsWholeTableInOrder()) return false;
    const TABSFieldLink& field = operand.Column(key.SourceIndex);
    table_ = operand.RowCursor();
    field_ = field.SourceIndex;
    if (field.Computed || field.SourceDataSet != table_ || table_->TableData == nullptr || field_ < 0 ||
        field_ >= table_->TableFieldDefs.Count())
      return false;
    def_ = table_->TableFieldDefs.GetFieldDef(field_);
    if (!IntegerRange(def_->BaseType, low_, high_)) return false;
    // Its entries in the order of the numbers: ascending, over the whole field.
    for (Integer i = 0; i < table_->IndexDefs.Count() && index_ == nullptr; ++i) {
      const TABSIndexDef* candidate = table_->IndexDefs.GetIndexDef(i);
      if (candidate->GetColumnCount() > 0 && SameColumnName(candidate->GetColumn(0).FieldName, def_->Name) &&
          !candidate->GetColumn(0).Descending && candidate->GetColumn(0).Length >= def_->MemorySize)
        index_ = candidate;
    }
    side_ = &operand;
    return index_ != nullptr;
  }
  // Whether the join's rows read no field of the table but the key: the written columns
  // computed by none, and no remaining condition that might read one.
  bool FromKeys(TABSAO& join, bool condition) const {
    if (condition) return false;
    for (Integer i : join.WrittenColumns()) {
      const TABSFieldLink& c = join.Column(i);
      if (c.Computed) return false;
      if (c.SourceOperator == side_) {
        const TABSFieldLink& o = side_->Column(c.SourceIndex);
        if (o.Computed || o.SourceDataSet != table_ || o.SourceIndex != field_) return false;
      } else if (c.SourceOperator != join.GetLeft() && c.SourceOperator != join.GetRight()) {
        return false;
      }
    }
    return true;
  }
  Int64 Records() const { return table_->GetRecordCount(); }
  // The runs of numbered (sorted (number, row) pairs of the other side) of each number the
  // field can hold, [begin, end); a number beyond the field's range has no partner. Then the
  // records of every run's number, in the index's order (by key, then in the table's order),
  // into matches; false when the table cannot be read now or the runs pair more than most
  // rows (nothing kept then).
  bool Find(const std::vector<std::pair<Int64, std::size_t>>& numbered, std::size_t most,
            std::vector<std::pair<std::size_t, std::size_t>>& runs, std::vector<Match>& matches) {
    for (std::size_t i = 0; i < numbered.size();) {
      std::size_t end = i + 1;
      while (end < numbered.size() && numbered[end].first == numbered[i].first) ++end;
      if (numbered[i].first >= low_ && numbered[i].first <= high_) runs.emplace_back(i, end);
      i = end;
    }
    std::size_t pairs = 0;
    const bool read = table_->TableData->FindIndexRuns(
        table_, index_->ObjectId, 1, runs.size(),
        [&](std::size_t k) {
          SetKey(numbered[runs[k].first].first);
          return key_.data();
        },
        [&](std::size_t k, const TABSRecordID& id) {
          matches.push_back({RecordOrder(id), id, k});
          pairs += runs[k].second - runs[k].first;
          return pairs <= most;
        });
    if (read && pairs <= most) return true;
    runs.clear();
    matches.clear();
    return false;
  }
  // Makes the match (of number n) the table's current row: from the key, or its record read
  // (false when it is gone). Restore puts the table's own record back.
  bool Place(const Match& m, Int64 n, bool fromKeys) {
    if (fromKeys) {
      SetKey(n);
      std::memcpy(key_.data() + table_->RecordIdOffset, &m.Record, sizeof m.Record);
      table_->CurrentRecord = key_.data();
      return true;
    }
    table_->CurrentRecord = own_;
    table_->RecordId = m.Record;
    table_->Bof = table_->Eof = false;
    return table_->GetRecord(gmCurrent) == grOk;
  }
  void Restore() const { table_->CurrentRecord = own_; }
  // REQUIRES Bind answered true.
  void Start() {
    own_ = table_->CurrentRecord;
    key_.assign(static_cast<std::size_t>(table_->RecordBufferSize), 0);
    table_->InitRecordBuffer(key_.data(), false);
  }

 private:
  void SetKey(Int64 n) {
    StoreInteger(n, def_->BaseType, key_.data() + def_->MemoryOffset);
    SetBufferBit(false, field_, key_.data());
  }

  TABSAOTable* side_ = nullptr;
  TABSTableCursor* table_ = nullptr;
  Integer field_ = 0;                      // the key field (physical number)
  const TABSFieldDef* def_ = nullptr;
  const TABSIndexDef* index_ = nullptr;    // the index it leads
  Int64 low_ = 0, high_ = 0;               // the numbers the field holds
  std::vector<Byte> key_;                  // a record of nulls but the key
  Byte* own_ = nullptr;                    // the table's own current record
};

// Reading records by id costs more than reading them in a walk of the table: worth it only
// for few rows of the other side. Rows made from keys read no record, and a walk of the
// index costs no more than one of the table: up to half as many rows as records. Either
// way, many matches (held in memory until the rows are given) leave the join to the hash
// join. The most pairs for the walk; 0 when not worth it.
std::size_t MostPairs(std::size_t otherRows, Int64 records, bool fromKeys) {
  const Int64 ratio = fromKeys ? kKeyRatio : kProbeRatio;
  if (static_cast<Int64>(otherRows) * ratio >= records) return 0;
  return static_cast<std::size_t>(records / ratio);
}

}  // namespace

bool TABSAOJoin::ProduceByIndexRuns(TABSJoinRows& rows, const std::vector<std::pair<Int64, std::size_t>>& numbered,
                                    const TABSRowEmitter& emit) {
  TIndexRuns outer;
  if (kind_ != jkInner || joinCondition_ || leftKeys_.size() != 1 || !outer.Bind(*LeftInput, Column(leftKeys_[0])))
    return false;
  const bool fromKeys = outer.FromKeys(*this, Condition && !Condition->IsEmpty());
  const std::size_t most = MostPairs(rows.size(), outer.Records(), fromKeys);
  if (most == 0) return false;
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::vector<TIndexRuns::Match> matches;
  outer.Start();
  if (!outer.Find(numbered, most, runs, matches)) return false;
  // The table's order: its records by page, then slot.
  RadixSort(matches, [](const TIndexRuns::Match& m) { return m.Order; });
  TABSLocalCursor& inner = *RightInput->RowCursor();
  Byte* const innerOwn = inner.CurrentRecord;
  try {
    for (const TIndexRuns::Match& m : matches) {
      const auto [begin, end] = runs[m.Run];
      if (!outer.Place(m, numbered[begin].first, fromKeys)) continue;
      bool go = true;
      leftPlace_ = m.Order;
      for (std::size_t i = begin; go && i < end; ++i) {
        inner.CurrentRecord = rows[numbered[i].second];
        rightPlace_ = numbered[i].second;
        go = emit();
      }
      if (!go) break;
    }
  } catch (...) {
    outer.Restore();
    inner.CurrentRecord = innerOwn;
    throw;
  }
  outer.Restore();
  inner.CurrentRecord = innerOwn;
  return true;
}

bool TABSAOJoin::ProduceByInnerIndexRuns(const TABSRowEmitter& emit) {
  TIndexRuns inner;
  if ((kind_ != jkInner && kind_ != jkLeft) || joinCondition_ || leftKeys_.size() != 1 || !IsIntegerKey(Column(leftKeys_[0]).BaseType) ||
      !IsIntegerKey(Column(rightKeys_[0]).BaseType) || !inner.Bind(*RightInput, Column(rightKeys_[0])))
    return false;
  const bool fromKeys = inner.FromKeys(*this, Condition && !Condition->IsEmpty());
  const Int64 records = inner.Records();
  // The outer rows, as many as make the walk worth it.
  TABSAO& left = *LeftInput;
  TABSLocalCursor& outer = *left.RowCursor();
  TABSJoinRows rows(static_cast<std::size_t>(outer.RecordBufferSize));
  std::vector<std::pair<Int64, std::size_t>> numbered;  // (number, outer row), then sorted
  TIntegerColumn inPlace;
  const bool readsInPlace = inPlace.Bind(*this, leftKeys_[0]);
  if (!outer.IsRestricted() && MostPairs(static_cast<std::size_t>(outer.GetRecordCount()), records, fromKeys) == 0)
    return false;
  TABSVariant value;
  for (left.First(); !left.Eof(); left.Next()) {
    if (MostPairs(rows.size() + 1, records, fromKeys) == 0) return false;
    rows.Add(outer.CurrentRecord);
    Int64 n = 0;
    if (readsInPlace) {
      if (inPlace.Read(n)) numbered.emplace_back(n, rows.size() - 1);
    } else {
      GetColumnValue(leftKeys_[0], value);
      if (!value.IsNull()) numbered.emplace_back(IntegerOfValue(value), rows.size() - 1);
    }
  }
  const std::size_t most = MostPairs(rows.size(), records, fromKeys);
  if (most == 0) return false;
  RadixSort(numbered, [](const std::pair<Int64, std::size_t>& p) { return Ordered(p.first); });
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  std::vector<TIndexRuns::Match> matches;
  inner.Start();
  if (!inner.Find(numbered, most, runs, matches)) return false;
  // Each run's matches in the table's order (the index holds equal keys so already).
  std::vector<std::size_t> firstMatch(runs.size() + 1, matches.size());
  for (std::size_t m = matches.size(); m-- > 0;) firstMatch[matches[m].Run] = m;
  for (std::size_t k = runs.size(); k-- > 0;) firstMatch[k] = std::min(firstMatch[k], firstMatch[k + 1]);
  for (std::size_t k = 0; k < runs.size(); ++k)
    std::sort(matches.begin() + static_cast<std::ptrdiff_t>(firstMatch[k]),
              matches.begin() + static_cast<std::ptrdiff_t>(firstMatch[k + 1]),
              [](const TIndexRuns::Match& a, const TIndexRuns::Match& b) { return a.Order < b.Order; });
  // Per outer row, its run.
  constexpr std::size_t kNoRun = static_cast<std::size_t>(-1);
  std::vector<std::size_t> runOf(rows.size(), kNoRun);
  for (std::size_t k = 0; k < runs.size(); ++k)
    for (std::size_t i = runs[k].first; i < runs[k].second; ++i) runOf[numbered[i].second] = k;
  Byte* const outerOwn = outer.CurrentRecord;
  try {
    bool go = true;
    for (std::size_t r = 0; go && r < rows.size(); ++r) {
      const std::size_t k = runOf[r];
      bool any = false;
      for (std::size_t m = k == kNoRun ? 0 : firstMatch[k]; go && k != kNoRun && m < firstMatch[k + 1]; ++m) {
        if (!inner.Place(matches[m], numbered[runs[k].first].first, fromKeys)) continue;
        outer.CurrentRecord = rows[r];
        leftPlace_ = r;
        rightPlace_ = matches[m].Order;
        any = true;
        go = emit();
      }
      // A LEFT join keeps an outer row without partners, the inner side null.
      if (go && !any && kind_ == jkLeft) {
        outer.CurrentRecord = rows[r];
        leftPlace_ = r;
        RightRowNull = true;
        go = emit();
        RightRowNull = false;
      }
    }
  } catch (...) {
    inner.Restore();
    outer.CurrentRecord = outerOwn;
    RightRowNull = false;
    throw;
  }
  inner.Restore();
  outer.CurrentRecord = outerOwn;
  return true;
}

bool TABSAOJoin::ProduceByIndexProbes(TABSJoinRows& rows, const TABSRowEmitter& emit) {
  if (kind_ != jkInner || joinCondition_ || leftKeys_.size() != 1 || !LeftInput->IsTableOperand()) return false;
  auto& outer = static_cast<TABSAOTable&>(*LeftInput);
  if (!outer.OnDatabaseFile() || !outer.ReadsWholeTableInOrder()) return false;
  const TABSFieldLink& key = Column(leftKeys_[0]);
  if (key.SourceOperator != &outer) return false;
  const TABSFieldLink& field = outer.Column(key.SourceIndex);
  TABSTableCursor& table = *outer.RowCursor();
  if (field.Computed || field.SourceDataSet != &table || !IsIntegerKey(field.BaseType)) return false;
  // The index finds numbers: a key met in another type (a text) is for the hash to find.
  if (KeyHashType(ContentType(key.BaseType), ContentType(Column(rightKeys_[0]).BaseType)) != ContentType(key.BaseType))
    return false;
  AnsiString indexName;
  bool unique = false, ascending = false;
  for (Integer i = 0; i < table.IndexDefs.Count() && indexName.empty(); ++i) {
    const TABSIndexDef* index = table.IndexDefs.GetIndexDef(i);
    if (index->GetColumnCount() > 0 && SameColumnName(index->GetColumn(0).FieldName, field.FieldName)) {
      indexName = index->Name;
      unique = index->Unique && index->GetColumnCount() == 1;
      // Its entries in the order of the numbers (a whole-field key, not a prefix of its bytes).
      const TABSIndexColumn& column = index->GetColumn(0);
      ascending = !column.Descending && (column.Length == 0 || column.Length >= 8);
    }
  }
  if (indexName.empty() || static_cast<Int64>(rows.size()) * kProbeRatio >= table.GetRecordCount()) return false;

  // The outer records whose key equals an inner row's key (cast to the outer key's type, as
  // the hash does), each with that inner row.
  TABSLocalCursor& inner = *RightInput->RowCursor();
  struct Match {
    TABSRecordID record;
    std::size_t row;
    std::size_t copy;  // index of the record's bytes in records
  };
  std::vector<Match> matches;
  std::vector<std::vector<Byte>> records;
  // Many matches would cost more than reading the table: the hash join takes over then.
  const std::size_t most = static_cast<std::size_t>(table.GetRecordCount() / kProbeRatio);
  Byte* probe = table.AllocRecordBuffer();
  TABSVariant value, found;
  auto restore = [&] {
    table.KeyBuffer = nullptr;
    table.SetIndexName("");
    table.FreeRecordBuffer(probe);
  };
  try {
    table.SetIndexName(indexName);
    // The inner rows probe in the order of their keys, so that neighbouring probes walk the
    // same index pages, and a repeated key takes the previous probe's records. (The rows
    // come in the table's order whatever the order of probing.)
    std::vector<std::pair<Int64, std::size_t>> byKey;
    std::vector<std::size_t> others;  // keys that did not become integers: probed as they come
    for (std::size_t r = 0; r < rows.size(); ++r) {
      inner.CurrentRecord = rows[r];
      GetColumnContent(rightKeys_[0], value);
      if (value.IsNull()) continue;
      // A number no value of the key's integer type equals (past its range, or a fraction)
      // matches nothing: no probe (the cast would refuse it, or drop the fraction).
      if (NumberOutsideIntegerType(value, field.BaseType)) continue;
      value.CastTo(field.BaseType);
      if (value.IsNull()) continue;
      if (IsIntegerKey(value.GetDataType())) byKey.emplace_back(value.GetAsLargeInt(), r);
      else others.push_back(r);
    }
    std::sort(byKey.begin(), byKey.end());
    std::vector<std::size_t> probes;
    probes.reserve(byKey.size() + others.size());
    for (const auto& k : byKey) probes.push_back(k.second);
    probes.insert(probes.end(), others.begin(), others.end());
    std::size_t previousFirst = 0, previousEnd = 0;  // the last integer probe's matches
    // After an integer probe of a non-unique index the table stands on the first entry past
    // the probe's key (the one that ended its run): a later, greater key either is that
    // entry's key, found without searching, or, when the entry's key is greater, has no
    // entries at all. Keys that lie close together are then read as one walk of the index.
    // The outer keys read in place (the probe's value is the same integer type).
    TIntegerColumn outerKey;
    const bool keyInPlace = outerKey.Bind(*this, leftKeys_[0]);
    bool after = false;    // the table stands on such an entry, or at the end of the index
    bool afterEnd = false;  // at the end
    Int64 afterKey = 0;     // the entry's key
    for (std::size_t p = 0; p < probes.size(); ++p) {
      const std::size_t r = probes[p];
      if (p > 0 && p < byKey.size() && byKey[p].first == byKey[p - 1].first) {
        // The same key as the previous probe: the same records, now with this row.
        for (std::size_t m = previousFirst; m < previousEnd; ++m) matches.push_back({matches[m].record, r, matches[m].copy});
        previousFirst = matches.size() - (previousEnd - previousFirst);
        previousEnd = matches.size();
        if (matches.size() > most) break;
        continue;
      }
      previousFirst = matches.size();
      inner.CurrentRecord = rows[r];
      GetColumnContent(rightKeys_[0], value);
      OnKeyPair(leftKeys_[0], rightKeys_[0], [&] { value.CastTo(field.BaseType); });
      const bool integer = p < byKey.size();
      Byte got = grEof;
      if (integer && after && (afterEnd || afterKey > byKey[p].first)) {
        // No entry has the key.
      } else if (integer && after && afterKey == byKey[p].first) {
        got = grOk;  // the table's current record is the key's first
      } else {
        table.InitRecordBuffer(probe, false);
        table.SetFieldValue(value, field.SourceIndex, probe, true);
        table.KeyBuffer = probe;
        table.KeyFieldCount = 1;
        // From the first equal key on in the index's order.
        if (table.FindKey(scEqual)) got = table.GetRecord(gmCurrent);
      }
      if (!(integer && after && got != grOk)) {
        after = false;
        for (; got == grOk; got = table.GetRecord(gmNext)) {
          if (integer && keyInPlace) {
            Int64 n = 0;
            const bool present = outerKey.Read(n);
            if (!present || n != byKey[p].first) {
              if (present && ascending) {
                after = true;
                afterEnd = false;
                afterKey = n;
              }
              break;
            }
          } else {
            table.GetFieldValue(found, field.SourceIndex, true);
            if (found.IsNull() || found.Compare(value, true) != crEqual) {
              if (integer && ascending && !found.IsNull()) {
                after = true;
                afterEnd = false;
                afterKey = found.GetAsLargeInt();
              }
              break;
            }
          }
          matches.push_back({table.RecordId, r, records.size()});
          records.emplace_back(table.CurrentRecord, table.CurrentRecord + table.RecordBufferSize);
          if (unique) break;
        }
        if (got == grEof && integer && ascending && !unique && !matches.empty() && matches.size() > previousFirst) {
          after = true;
          afterEnd = true;
        }
      }
      previousEnd = matches.size();
      if (matches.size() > most) break;
    }
  } catch (...) {
    restore();
    throw;
  }
  restore();
  if (matches.size() > most) return false;
  std::stable_sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
    const Integer c = CompareRecordIDs(a.record, b.record);
    return c != 0 ? c < 0 : a.row < b.row;
  });

  // The table's order: its records by page, then slot.
  TABSVariant a, b;
  Byte* const own = table.CurrentRecord;
  try {
    for (const Match& m : matches) {
      table.CurrentRecord = records[m.copy].data();
      inner.CurrentRecord = rows[m.row];
      // The keys must compare equal in their own types, as the hash join asks.
      GetColumnContent(leftKeys_[0], a);
      GetColumnContent(rightKeys_[0], b);
      bool equal = false;
      OnKeyPair(leftKeys_[0], rightKeys_[0], [&] { equal = a.Compare(b, true) == crEqual; });
      if (!equal) continue;
      leftPlace_ = RecordOrder(m.record);
      rightPlace_ = m.row;
      if (!emit()) break;
    }
  } catch (...) {
    table.CurrentRecord = own;
    throw;
  }
  table.CurrentRecord = own;
  return true;
}
