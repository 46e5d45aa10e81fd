// Random sequences of inserts and deletes (fixed seeds) on record indexes with tiny pages, so
// that splits and merges happen at every level, checked against a std::multimap model and
// against the tree's structural invariants after every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <random>

#include "dbengine/storage/tests/storage_test_support.h"
#include "dbengine/storage/tests/test_table.h"
#include "platform/rtl/collation.h"

namespace {

using Bytes = std::vector<Byte>;

// One kind of index: its table, index columns, a random record and the model's order.
struct Kind {
  const char* Name;
  std::vector<TTestTable::Field> Fields;
  std::vector<TABSIndexColumn> Columns;
  std::function<void(const TTestTable&, Bytes&, std::mt19937&)> Fill;
  std::function<int(const TTestTable&, const Bytes&, const Bytes&)> Compare;  // <0, 0, >0
};

bool IsNull(const TTestTable&, const Bytes& r, Integer field) { return GetBufferBit(field, r.data()); }

template <class T>
Int64 Read(const Byte* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return static_cast<Int64>(v);
}

Int64 IntOf(const TTestTable& t, const Bytes& r, Integer field) {
  const TABSFieldDef* f = t.FieldDefs.GetFieldDef(field);
  const Byte* at = r.data() + f->MemoryOffset;
  switch (f->MemorySize) {
    case 2: return f->AdvancedType == atWord ? Read<Word>(at) : Read<SmallInt>(at);
    case 8: return Read<Int64>(at);
    default: return Read<Integer>(at);
  }
}

std::string TextOf(const TTestTable& t, const Bytes& r, Integer field) {
  return reinterpret_cast<const char*>(r.data() + t.FieldDefs.GetFieldDef(field)->MemoryOffset);
}

// Nulls first, then the values' order.
int NullsFirst(bool nullA, bool nullB, const std::function<int()>& values) {
  if (nullA || nullB) return nullA == nullB ? 0 : (nullA ? -1 : 1);
  return values();
}

int IntColumn(const TTestTable& t, const Bytes& a, const Bytes& b, Integer field) {
  return NullsFirst(IsNull(t, a, field), IsNull(t, b, field), [&] {
    const Int64 x = IntOf(t, a, field), y = IntOf(t, b, field);
    return x < y ? -1 : (x > y ? 1 : 0);
  });
}

int TextColumn(const TTestTable& t, const Bytes& a, const Bytes& b, Integer field, bool ignoreCase) {
  return NullsFirst(IsNull(t, a, field), IsNull(t, b, field), [&] {
    return ignoreCase ? AnsiCompareText(TextOf(t, a, field), TextOf(t, b, field))
                      : AnsiCompareStr(TextOf(t, a, field), TextOf(t, b, field));
  });
}

std::string RandomText(std::mt19937& rng, std::initializer_list<const char*> pieces, int maxPieces) {
  const std::vector<const char*> p(pieces);
  std::string s;
  for (int n = 1 + static_cast<int>(rng() % maxPieces); n > 0; --n) s += p[rng() % p.size()];
  return s;
}

std::vector<Kind> Kinds() {
  return {
      {"integer",
       {{"K", atInteger, 0}},
       {{"K", false, false, 20}},
       [](const TTestTable& t, Bytes& r, std::mt19937& rng) {
         if (rng() % 10 != 0) t.SetInt(r, 0, static_cast<Integer>(rng() % 101) - 50);
       },
       [](const TTestTable& t, const Bytes& a, const Bytes& b) { return IntColumn(t, a, b, 0); }},
      {"gbk text, case-insensitive",
       {{"T", atString, 6}},
       {{"T", false, true, 20}},
       [](const TTestTable& t, Bytes& r, std::mt19937& rng) {
         if (rng() % 12 != 0) t.SetText(r, 0, RandomText(rng, {"a", "A", "b", "张", "李", "z", "Zh", "9"}, 3));
       },
       [](const TTestTable& t, const Bytes& a, const Bytes& b) { return TextColumn(t, a, b, 0, true); }},
      {"descending integer",
       {{"K", atInteger, 0}},
       {{"K", true, false, 20}},
       [](const TTestTable& t, Bytes& r, std::mt19937& rng) {
         if (rng() % 10 != 0) t.SetInt(r, 0, static_cast<Integer>(rng() % 61) - 30);
       },
       [](const TTestTable& t, const Bytes& a, const Bytes& b) { return -IntColumn(t, a, b, 0); }},
      {"large integer beyond 32 bits",
       {{"K", atLargeInt, 0}},
       {{"K", false, false, 20}},
       [](const TTestTable& t, Bytes& r, std::mt19937& rng) {
         // Values that differ only above the low 32 bits, and the extremes.
         static const Int64 edges[] = {std::numeric_limits<Int64>::min(), std::numeric_limits<Int64>::max()};
         const unsigned roll = rng() % 20;
         if (roll == 0) return;
         t.SetInt(r, 0, roll == 1 ? edges[rng() % 2] : (static_cast<Int64>(rng() % 41) - 20) * (Int64{1} << 33) + 7);
       },
       [](const TTestTable& t, const Bytes& a, const Bytes& b) { return IntColumn(t, a, b, 0); }},
      {"word above the signed range, descending",
       {{"K", atWord, 0}},
       {{"K", true, false, 20}},
       [](const TTestTable& t, Bytes& r, std::mt19937& rng) {
         if (rng() % 10 != 0) t.SetInt(r, 0, 32700 + static_cast<Int64>(rng() % 140));
       },
       [](const TTestTable& t, const Bytes& a, const Bytes& b) { return -IntColumn(t, a, b, 0); }},
      {"two fields, text descending",
       {{"A", atSmallInt, 0}, {"B", atString, 4}},
       {{"A", false, false, 20}, {"B", true, false, 20}},
       [](const TTestTable& t, Bytes& r, std::mt19937& rng) {
         if (rng() % 8 != 0) t.SetInt(r, 0, static_cast<Integer>(rng() % 7));
         if (rng() % 8 != 0) t.SetText(r, 1, RandomText(rng, {"x", "X", "y", "王"}, 2));
       },
       [](const TTestTable& t, const Bytes& a, const Bytes& b) {
         const int r = IntColumn(t, a, b, 0);
         return r != 0 ? r : -TextColumn(t, a, b, 1, false);
       }},
      {"text prefix of 2 bytes",
       {{"T", atString, 6}},
       {{"T", false, false, 2}},
       [](const TTestTable& t, Bytes& r, std::mt19937& rng) { t.SetText(r, 0, RandomText(rng, {"a", "b", "c"}, 4)); },
       [](const TTestTable& t, const Bytes& a, const Bytes& b) { return TextColumn(t, a, b, 0, false); }},
  };
}

// Walks the whole tree and checks its invariants; returns the number of pages it holds.
class TreeChecker {
 public:
  TreeChecker(TTestPageManager& pm, TABSRecordKeyRef& ref) : pm_(pm), ref_(ref) {}

  Integer Check(Integer root) {
    levels_.clear();
    leafDepth_ = -1;
    Visit(root, 0, true);
    Integer pages = 0;
    for (const auto& level : levels_) {
      for (std::size_t i = 0; i < level.size(); ++i) {
        TABSBTreePagePtr p = TABSBTreePage::Open(&pm_, &ref_, 0, level[i]);
        EXPECT_EQ(p->GetPrevPageNo(), i == 0 ? -1 : level[i - 1]);
        EXPECT_EQ(p->GetNextPageNo(), i + 1 == level.size() ? -1 : level[i + 1]);
      }
      pages += static_cast<Integer>(level.size());
    }
    return pages;
  }

 private:
  struct Edges {
    Bytes First, Last;  // the subtree's first and last keys (empty for an empty leaf)
  };
  Bytes Key(TABSBTreePage& p, Integer i) { return Bytes(p.GetEntryKey(i), p.GetEntryKey(i) + p.GetKeySize()); }
  Edges Visit(Integer pageNo, std::size_t depth, bool root) {
    TABSBTreePagePtr p = TABSBTreePage::Open(&pm_, &ref_, 0, pageNo);
    if (levels_.size() <= depth) levels_.resize(depth + 1);
    levels_[depth].push_back(pageNo);
    EXPECT_EQ(p->IsRoot(), root) << pageNo;
    const Integer n = p->GetEntryCount();
    if (p->IsLeaf()) {
      if (leafDepth_ < 0) leafDepth_ = static_cast<Integer>(depth);
      EXPECT_EQ(leafDepth_, static_cast<Integer>(depth)) << "leaves at one depth";
      for (Integer i = 0; i + 1 < n; ++i) {
        Integer c = ref_.CompareStoredKeys(p->GetEntryKey(i), p->GetEntryKey(i + 1), true, 0, p->GetEntryValue(i),
                                           p->GetEntryValue(i + 1));
        if (c == 0) c = CompareEntryValues(p->GetEntryValue(i), p->GetEntryValue(i + 1), 6);
        EXPECT_LT(c, 0) << "entries ascend in page " << pageNo;
      }
      return n == 0 ? Edges{} : Edges{Key(*p, 0), Key(*p, n - 1)};
    }
    EXPECT_GE(n, root ? 2 : 1) << "node " << pageNo;
    Edges edges, previous;
    for (Integer i = 0; i < n; ++i) {
      const Edges child = Visit(p->GetChild(i), depth + 1, false);
      if (i > 0) {
        const Bytes sep = Key(*p, i);
        EXPECT_LE(ref_.CompareStoredKeys(sep.data(), child.First.data(), false, 0, nullptr, nullptr), 0);
        EXPECT_GE(ref_.CompareStoredKeys(sep.data(), previous.Last.data(), false, 0, nullptr, nullptr), 0);
      }
      if (i == 0) edges.First = child.First;
      edges.Last = child.Last;
      previous = child;
    }
    return edges;
  }

  TTestPageManager& pm_;
  TABSRecordKeyRef& ref_;
  std::vector<std::vector<Integer>> levels_;  // page numbers per level, left to right
  Integer leafDepth_ = -1;
};

class BTreeModelTest : public testing::TestWithParam<int> {};

TEST_P(BTreeModelTest, MatchesMultimapUnderRandomInsertsAndDeletes) {
  const Kind kind = Kinds()[static_cast<std::size_t>(GetParam())];
  SCOPED_TRACE(kind.Name);
  TTestTable table{};
  for (const auto& f : kind.Fields) {
    TABSFieldDef* def = table.FieldDefs.AddFieldDef();
    def->Name = f.Name;
    def->SetDataType(f.Type, f.Size);
  }
  table.FieldDefs.CalculateLayout();
  TABSIndexDef def;
  def.Name = "IX";
  def.Columns = kind.Columns;

  // Pages whose leaves hold 4 entries and whose nodes hold about as many.
  TABSRecordKeyRef layout;
  layout.Prepare(def, table.FieldDefs);
  const Integer leafEntry = layout.KeySize + 6;
  TTestPageManager pm(static_cast<Word>(40 + 18 + 4 * leafEntry + leafEntry - 1));
  pm.CacheCapacity = 16;
  TABSBTreeRecordIndex index(&pm, table.FieldDefs, table.Reader());
  index.CreateIndex(0, def);
  pm.CommitSessionPages(0);

  using Less = std::function<bool(const Bytes&, const Bytes&)>;
  std::multimap<Bytes, TABSRecordID, Less> model(
      [&](const Bytes& a, const Bytes& b) { return kind.Compare(table, a, b) < 0; });
  auto committed = model;
  // The model's order: equal keys by record id, as the index keeps them.
  auto expected = [&] {
    std::vector<TABSRecordID> ids;
    for (auto it = model.begin(); it != model.end();) {
      auto range = model.equal_range(it->first);
      std::vector<TABSRecordID> run;
      for (auto r = range.first; r != range.second; ++r) run.push_back(r->second);
      std::sort(run.begin(), run.end());
      ids.insert(ids.end(), run.begin(), run.end());
      it = range.second;
    }
    return ids;
  };
  auto scan = [&](bool forward) {
    std::vector<TABSRecordID> ids;
    TABSKeyPath path;
    for (bool more = index.Step(0, true, path, forward); more; more = index.Step(0, false, path, forward)) {
      TABSRecordID id;
      index.GetValueAtPath(0, path, id);
      ids.push_back(id);
    }
    if (!forward) std::reverse(ids.begin(), ids.end());
    return ids;
  };

  std::mt19937 rng(1000 + static_cast<unsigned>(GetParam()));
  Integer nextPage = 1;
  TreeChecker checker(pm, index.KeyRef);
  Integer maxDepth = 0;
  for (int step = 0; step < 1200; ++step) {
    const unsigned roll = rng() % 100;
    // Grow for the first two thirds, then shrink to nothing.
    const bool grow = step < 800 ? roll < 62 : roll < 25;
    if (grow || model.empty()) {
      Bytes r = table.NewRecord();
      kind.Fill(table, r, rng);
      const TABSRecordID id{nextPage++, static_cast<Word>(rng() % 3)};
      table.Records[id] = r;
      index.InsertKey(0, r.data(), id);
      model.emplace(r, id);
    } else {
      auto it = std::next(model.begin(), static_cast<long>(rng() % model.size()));
      if (roll % 10 == 0) {  // the key with a record id it does not have
        // (A prefix key may need that record to place the key, and it cannot be read.)
        const Integer code = CodeOf([&] { index.DeleteKey(0, it->first.data(), TABSRecordID{-7, 0}); });
        EXPECT_TRUE(code == 20027 || (code == 20170 && index.KeyRef.Columns[0].PrefixPadding != 0)) << code;
      } else {
        index.DeleteKey(0, it->first.data(), it->second);
        model.erase(it);
      }
    }
    if (step % 50 == 49) {
      if (rng() % 4 == 0) {
        pm.RollbackSessionPages(0);
        model = committed;
      } else {
        pm.CommitSessionPages(0);
        committed = model;
        EXPECT_EQ(pm.LivePageCount(), checker.Check(index.IndexDef.RootPage)) << "no page lost or leaked";
      }
    }
    checker.Check(index.IndexDef.RootPage);
    const std::vector<TABSRecordID> want = expected();
    ASSERT_EQ(scan(true), want) << "step " << step;
    if (step % 10 == 0) {
      ASSERT_EQ(scan(false), want) << "step " << step;
      if (!want.empty()) {
        const std::size_t rank = rng() % want.size();
        const TABSRecordID id = want[rank];
        const Bytes& record = table.Records[id];
        TABSKeyPath path;
        ASSERT_TRUE(index.FindRecordKeyPath(0, id, path, record.data()));
        maxDepth = std::max(maxDepth, path.Count);
        TABSRecordID back;
        index.KeyPathToRecordId(0, path, back);
        EXPECT_EQ(back, id);
        EXPECT_EQ(index.GetRecNo(0, id, record.data()), static_cast<Int64>(rank) + 1);
        index.SetRecNo(0, back, static_cast<Int64>(rank) + 1);
        EXPECT_EQ(back, id);
        // The first entry of an equal key is the first of its run in the model.
        ASSERT_TRUE(index.Search(0, TABSIndexKeyCondition{record.data(), index.KeyRef.GetColumnCount(), scEqual, false},
                                 true, path));
        index.GetValueAtPath(0, path, back);
        const auto run = model.equal_range(record);
        TABSRecordID first = run.first->second;
        for (auto r = run.first; r != run.second; ++r) first = std::min(first, r->second);
        EXPECT_EQ(back, first);

        // Every condition in both directions: the first (last) entry in index order whose key
        // meets it, for a probe key that may or may not be present.
        Bytes probe = table.NewRecord();
        kind.Fill(table, probe, rng);
        for (Byte condition = scEqual; condition <= scGreaterOrEqual; ++condition)
          for (const bool forward : {true, false}) {
            std::optional<TABSRecordID> hit;
            for (std::size_t k = 0; k < want.size(); ++k) {
              const TABSRecordID candidate = want[forward ? k : want.size() - 1 - k];
              const int c = kind.Compare(table, table.Records[candidate], probe);
              const bool meets = condition == scEqual ? c == 0
                                 : condition == scLess ? c < 0
                                 : condition == scGreater ? c > 0
                                 : condition == scLessOrEqual ? c <= 0
                                                              : c >= 0;
              if (meets) {
                hit = candidate;
                break;
              }
            }
            const TABSIndexKeyCondition search{probe.data(), index.KeyRef.GetColumnCount(), condition, false};
            const bool found = index.Search(0, search, forward, path);
            ASSERT_EQ(found, hit.has_value()) << int(condition) << " " << forward << " step " << step;
            if (found) {
              index.GetValueAtPath(0, path, back);
              EXPECT_EQ(back, *hit) << int(condition) << " " << forward << " step " << step;
            }
          }
      }
    }
  }
  pm.CommitSessionPages(0);
  EXPECT_GE(maxDepth, 4) << "splits reached several levels";
  // Empty the rest: the tree returns to a single root leaf.
  for (const auto& [record, id] : model) index.DeleteKey(0, record.data(), id);
  pm.CommitSessionPages(0);
  EXPECT_EQ(checker.Check(index.IndexDef.RootPage), 1);
  EXPECT_EQ(pm.LivePageCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, BTreeModelTest, testing::Range(0, 7));

}  // namespace
