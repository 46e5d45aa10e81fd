#include "dbengine/storage/scan_condition.h"

#include <algorithm>

#include "dbengine/storage/btree_page.h"

TABSScanCondition::TABSScanCondition(const TABSScanCondition& other)
    : Expression(other.Expression),
      IndexID(other.IndexID),
      Key(other.Key),
      IndexDerived(other.IndexDerived),
      Covered(other.Covered),
      CoveredWithPartner(other.CoveredWithPartner),
      Alternatives(other.Alternatives),
      ownKey_(other.ownKey_) {
  Repoint();
}

TABSScanCondition& TABSScanCondition::operator=(const TABSScanCondition& other) {
  if (this != &other) *this = TABSScanCondition(other);
  return *this;
}

TABSScanCondition::TABSScanCondition(TABSScanCondition&& other) noexcept { *this = std::move(other); }

TABSScanCondition& TABSScanCondition::operator=(TABSScanCondition&& other) noexcept {
  if (this == &other) return *this;
  Expression = other.Expression;
  IndexID = other.IndexID;
  Key = other.Key;
  IndexDerived = other.IndexDerived;
  Covered = std::move(other.Covered);
  CoveredWithPartner = std::move(other.CoveredWithPartner);
  Alternatives = std::move(other.Alternatives);
  ownKey_ = std::move(other.ownKey_);
  Repoint();
  return *this;
}

void TABSScanCondition::Repoint() {
  if (!Alternatives.empty()) Key.KeyRecord = Alternatives.front().data();
  else if (!ownKey_.empty()) Key.KeyRecord = ownKey_.data();
}

TABSScanCondition TABSScanCondition::ForKey(Integer indexId, const Byte* key, Integer fieldCount, Byte kind) {
  TABSScanCondition c;
  c.IndexID = indexId;
  c.Key.KeyRecord = key;
  c.Key.KeyFieldCount = fieldCount;
  c.Key.Kind = kind;
  return c;
}

TABSScanCondition TABSScanCondition::ForExpression(TABSExpression* expression) {
  TABSScanCondition c;
  c.Expression = expression;
  return c;
}

void TABSScanCondition::OwnKey(Integer size) {
  const Byte* key = Key.KeyRecord;
  if (key == nullptr || size <= 0 || (!ownKey_.empty() && key == ownKey_.data())) return;
  ownKey_.assign(key, key + size);
  Repoint();
}

bool TABSScanCondition::Meets(Integer c, Byte kind) {
  switch (kind) {
    case scEqual: return c == 0;
    case scLess: return c < 0;
    case scGreater: return c > 0;
    case scLessOrEqual: return c <= 0;
    case scGreaterOrEqual: return c >= 0;
    default: return false;
  }
}

namespace {
enum class TMerge { KeepA, KeepB, Fewer, More, Empty, Both };

// What two key conditions on one index come to: A already merged (key a over n fields), B
// the new one (key b over m fields), c the comparison of a with b over min(n, m) fields.
// equalKind: the kept condition becomes an equality (a <= and a >= bound on one key).
TMerge MergeRule(Byte kindA, Byte kindB, Integer c, Integer n, Integer m, bool& equalKind) {
  equalKind = false;
  const Integer most = std::max(n, m), least = std::min(n, m);
  switch (kindA * 10 + kindB) {
    case 11: return c == 0 ? TMerge::More : TMerge::Empty;
    case 12: return c < 0 ? TMerge::KeepA : TMerge::Empty;
    case 13: return c > 0 ? TMerge::KeepA : TMerge::Empty;
    case 14: return c > 0 ? TMerge::Empty : (c < 0 || n == most) ? TMerge::KeepA : TMerge::Both;
    case 15: return c < 0 ? TMerge::Empty : (c > 0 || n == most) ? TMerge::KeepA : TMerge::Both;
    case 21: return c > 0 ? TMerge::KeepB : TMerge::Empty;
    case 22: return c < 0 ? TMerge::KeepA : c == 0 ? TMerge::Fewer : TMerge::KeepB;
    case 23: return c <= 0 ? TMerge::Empty : TMerge::Both;
    case 24: return c <= 0 ? TMerge::KeepA : TMerge::KeepB;
    case 25: return (c < 0 || (c == 0 && n == least)) ? TMerge::Empty : TMerge::Both;
    case 31: return c < 0 ? TMerge::KeepB : TMerge::Empty;
    case 32: return c >= 0 ? TMerge::Empty : TMerge::Both;
    case 33: return c > 0 ? TMerge::KeepA : c == 0 ? TMerge::Fewer : TMerge::KeepB;
    case 34: return (c > 0 || (c == 0 && n == least)) ? TMerge::Empty : TMerge::Both;
    case 35: return c >= 0 ? TMerge::KeepA : TMerge::KeepB;
    case 41: return c < 0 ? TMerge::Empty : (c > 0 || m == most) ? TMerge::KeepB : TMerge::Both;
    case 42: return c < 0 ? TMerge::KeepA : c > 0 ? TMerge::KeepB : TMerge::Both;
    case 43: return (c < 0 || (c == 0 && m == least)) ? TMerge::Empty : TMerge::Both;
    case 44: return c < 0 ? TMerge::KeepA : c == 0 ? TMerge::More : TMerge::KeepB;
    case 45:
      if (c < 0) return TMerge::Empty;
      equalKind = c == 0 && n == m;
      return equalKind ? TMerge::More : TMerge::Both;
    case 51: return c > 0 ? TMerge::Empty : (c < 0 || m == most) ? TMerge::KeepB : TMerge::Both;
    case 52: return (c > 0 || (c == 0 && m == least)) ? TMerge::Empty : TMerge::Both;
    case 53: return c <= 0 ? TMerge::KeepB : TMerge::KeepA;
    case 54:
      if (c > 0) return TMerge::Empty;
      equalKind = c == 0 && n == m;
      return equalKind ? TMerge::More : TMerge::Both;
    case 55: return c > 0 ? TMerge::KeepA : c < 0 ? TMerge::KeepB : TMerge::More;
    default: return TMerge::Both;
  }
}

// An equality on fewer fields than a strict bound says nothing the table can merge: (5)
// and (5, 3) < (x, y) hold together.
bool Compatible(const TABSIndexKeyCondition& a, const TABSIndexKeyCondition& b) {
  // A partial key matches by the leading characters of its text, which the comparison of
  // whole keys that merging uses does not see: ab% and abc would seem to contradict.
  if (a.PartialKey || b.PartialKey) return false;
  auto strict = [](Byte kind) { return kind == scLess || kind == scGreater; };
  if (a.Kind == scEqual && strict(b.Kind) && a.KeyFieldCount < b.KeyFieldCount) return false;
  if (b.Kind == scEqual && strict(a.Kind) && b.KeyFieldCount < a.KeyFieldCount) return false;
  return true;
}
}  // namespace

Integer TABSScanConditionList::KeyConditionCount() const {
  return static_cast<Integer>(std::count_if(Items.begin(), Items.end(), [](const auto& c) { return c.IsKey(); }));
}

bool TABSScanConditionList::Merge(const TKeyComparer& compare, Integer keySize) {
  // A lone key condition has nothing to merge with: it only goes first.
  if (KeyConditionCount() <= 1) {
    std::stable_partition(Items.begin(), Items.end(), [](const TABSScanCondition& c) { return c.IsKey(); });
    return true;
  }
  std::vector<Integer> indexes;
  for (const TABSScanCondition& c : Items)
    if (c.IsKey() && std::find(indexes.begin(), indexes.end(), c.IndexID) == indexes.end())
      indexes.push_back(c.IndexID);
  // Most lists (the two bounds of a range) merge nothing: what the merge below would find,
  // asked without changing the list, lets them only be ordered, the conditions moved rather
  // than copied. (Any pair that merges, or may be one condition twice, goes the long way.)
  bool merges = false;
  for (std::size_t j = 0; j < Items.size() && !merges; ++j) {
    const TABSScanCondition& b = Items[j];
    if (!b.IsKey()) continue;
    for (std::size_t i = 0; i < j && !merges; ++i) {
      const TABSScanCondition& a = Items[i];
      if (!a.IsKey() || a.IndexID != b.IndexID) continue;
      if (a.Key.Kind == b.Key.Kind && a.Key.KeyFieldCount == b.Key.KeyFieldCount) {
        merges = true;
        break;
      }
      if (!a.Alternatives.empty() || !b.Alternatives.empty() || !Compatible(a.Key, b.Key)) continue;
      const Integer n = a.Key.KeyFieldCount, m = b.Key.KeyFieldCount;
      bool equalKind;
      const TMerge rule =
          MergeRule(a.Key.Kind, b.Key.Kind, compare(a.IndexID, a.Key.KeyRecord, b.Key.KeyRecord, std::min(n, m)), n, m,
                    equalKind);
      if (rule == TMerge::Empty) return false;
      merges = rule != TMerge::Both;
    }
  }
  if (!merges) {
    std::vector<TABSScanCondition> ordered;
    ordered.reserve(Items.size());
    for (Integer id : indexes)
      for (TABSScanCondition& c : Items)
        if (c.IsKey() && c.IndexID == id) {
          ordered.push_back(std::move(c));
          ordered.back().OwnKey(keySize);
        }
    for (TABSScanCondition& c : Items)
      if (!c.IsKey()) ordered.push_back(std::move(c));
    Items = std::move(ordered);
    return true;
  }
  std::vector<TABSScanCondition> result;
  result.reserve(Items.size());  // every condition may stay: none is moved by a regrowth
  for (Integer id : indexes) {
    for (const TABSScanCondition& b : Items) {
      if (!b.IsKey() || b.IndexID != id) continue;
      bool absorbed = false;
      for (TABSScanCondition& a : result) {
        // A list of keys says more than its first: it stands alone.
        if (a.IndexID != id || !a.Alternatives.empty() || !b.Alternatives.empty() || !Compatible(a.Key, b.Key))
          continue;
        const Integer n = a.Key.KeyFieldCount, m = b.Key.KeyFieldCount;
        const Integer c = compare(id, a.Key.KeyRecord, b.Key.KeyRecord, std::min(n, m));
        bool equalKind;
        TMerge rule = MergeRule(a.Key.Kind, b.Key.Kind, c, n, m, equalKind);
        if (rule == TMerge::Empty) return false;
        if (rule == TMerge::Both) continue;
        if (rule == TMerge::Fewer) rule = n <= m ? TMerge::KeepA : TMerge::KeepB;
        if (rule == TMerge::More) rule = n >= m ? TMerge::KeepA : TMerge::KeepB;
        // A derived condition that absorbed one of the cursor's own stands for more than
        // its expression does: it is kept as the cursor's, tested when not scanned on.
        const bool derived = a.IndexDerived && b.IndexDerived;
        if (rule == TMerge::KeepB) a = b;
        a.OwnKey(keySize);
        a.IndexDerived = derived;
        if (equalKind) a.Key.Kind = scEqual;
        absorbed = true;
      }
      if (!absorbed) {
        result.push_back(b);
        result.back().OwnKey(keySize);
      }
    }
  }
  // Equal conditions (index, kind, field count and key) appear once.
  for (std::size_t i = 0; i < result.size();) {
    bool duplicate = false;
    for (std::size_t j = 0; j < result.size() && !duplicate; ++j) {
      if (j == i) continue;
      const TABSScanCondition &x = result[i], &y = result[j];
      // The one the cursor gave stays: a derived one may be dropped with its expression.
      duplicate = (x.IndexDerived || !y.IndexDerived) && x.Alternatives.empty() && y.Alternatives.empty() &&
                  x.IndexID == y.IndexID && x.Key.Kind != 0 &&
                  x.Key.Kind == y.Key.Kind &&
                  x.Key.KeyFieldCount == y.Key.KeyFieldCount && x.Key.PartialKey == y.Key.PartialKey &&
                  compare(x.IndexID, x.Key.KeyRecord, y.Key.KeyRecord, x.Key.KeyFieldCount) == 0;
    }
    if (duplicate) result.erase(result.begin() + static_cast<std::ptrdiff_t>(i));
    else ++i;
  }
  for (const TABSScanCondition& c : Items)
    if (!c.IsKey()) result.push_back(c);
  Items = std::move(result);
  return true;
}
