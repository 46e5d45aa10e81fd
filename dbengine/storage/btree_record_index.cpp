#include "dbengine/storage/btree_record_index.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/data_types.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/storage/scan_condition.h"
#include "platform/data/data_work.h"
#include "platform/rtl/collation.h"

namespace {
// A zero-filled key buffer owned by a scope. Searches make one each: a short key lives in
// the buffer itself rather than in a block of the memory manager.
class KeyBuffer {
 public:
  explicit KeyBuffer(Integer size) {
    if (size > static_cast<Integer>(sizeof inline_)) {
      block_ = std::make_unique<TABSMemoryBuffer>(size, true);
      key_ = block_->get();
    } else {
      std::memset(inline_, 0, static_cast<std::size_t>(std::max(size, 1)));
    }
  }
  Byte* get() const { return key_; }

 private:
  alignas(8) Byte inline_[64];              // a short key
  std::unique_ptr<TABSMemoryBuffer> block_;  // a long key
  Byte* key_ = inline_;                      // where the key is
};

// Sorts [first, last) by less (stably with stable), giving turn a call between pieces of the
// work when it is set: slices are sorted one by one, then merged pairwise, level by level.
// The result is that of one sort of the whole.
template <bool stable, typename It, typename Less>
void SortInTurns(It first, It last, Less less, const std::function<void()>& turn) {
  auto sortSlice = [&](It from, It to) {
    if constexpr (stable)
      std::stable_sort(from, to, less);
    else
      std::sort(from, to, less);
  };
  const std::ptrdiff_t n = last - first;
  constexpr std::ptrdiff_t kSlice = 65536;  // a few milliseconds of sorting each
  if (!turn || n <= kSlice) {
    sortSlice(first, last);
    return;
  }
  for (std::ptrdiff_t at = 0; at < n; at += kSlice) {
    sortSlice(first + at, first + std::min(n, at + kSlice));
    turn();
  }
  for (std::ptrdiff_t width = kSlice; width < n; width *= 2) {
    for (std::ptrdiff_t at = 0; at + width < n; at += 2 * width)
      std::inplace_merge(first + at, first + at + width, first + std::min(n, at + 2 * width), less);
    turn();
  }
}
}  // namespace

TABSBTreeRecordIndex::TABSBTreeRecordIndex(TABSPageManager* pageManager, const TABSFieldDefs& fieldDefs,
                                           TABSRecordReader reader)
    : pageManager_(pageManager), fieldDefs_(fieldDefs) {
  KeyRef.RecordReader = std::move(reader);
}

TABSBTreePagePtr TABSBTreeRecordIndex::Root(Integer session, Integer code) {
  if (IndexDef.RootPage == -1) throw EABSException(code, "Invalid page number");
  return TABSBTreePage::Open(pageManager_, &KeyRef, session, IndexDef.RootPage);
}

void TABSBTreeRecordIndex::OpenIndex(const TABSIndexDef& def) {
  TABSIndex::OpenIndex(def);
  KeyRef.Prepare(IndexDef, fieldDefs_);
  KeyRef.ValueSize = sizeof(TABSRecordID);
}

void TABSBTreeRecordIndex::CreateIndex(Integer session, TABSIndexDef& def, const TABSRecordSource& records) {
  OpenIndex(def);
  {
    TABSBTreePagePtr root = TABSBTreePage::Create(pageManager_, &KeyRef, session);
    root->InitAsRoot();
    root->SetDirty(true);
    def.RootPage = IndexDef.RootPage = root->GetPageNo();
  }
  if (!records) return;
  bool writing = false;
  try {
    FillSorted(session, records, writing);
  } catch (...) {
    // Given up (a watch of the work raised between two steps) or failed before the tree was
    // written: its empty root goes back. (A tree failed while written is left as it stands:
    // its pages cannot be trusted to be walked.)
    if (!writing) {
      try {
        DropIndex(session);
      } catch (...) {
        // The first failure is the one passed on.
      }
    }
    throw;
  }
}

void TABSBTreeRecordIndex::FillSorted(Integer session, const TABSRecordSource& records, bool& writing) {
  TABSMemoryBuffer record(std::max(KeyRef.RecordSize, 1), true);
  TABSRecordID id;
  // Every key is gathered and sorted in the tree's order (the key, then the record id
  // among equal keys), and the tree written from the sorted keys: inserting them one by
  // one costs a descent, and over keys with many equal values a read of a child's first
  // entry at every separator met, per record (a title click over a large table).
  const std::size_t keySize = static_cast<std::size_t>(KeyRef.KeySize), entrySize = keySize + sizeof(TABSRecordID);
  // One text column (a title click on a text column): the texts are ordered through
  // collation sort keys rather than compared pairwise, a text of a prefix column that fills
  // the prefix also by its whole value, which the leaves would read from the record at a
  // tie and which is taken from the record here as it passes.
  const TABSKeyColumn* text = KeyRef.ColumnCount == 1 && KeyRef.GetColumnCount() == 1 &&
                                      (KeyRef.Columns[0].DataType == btChar || KeyRef.Columns[0].DataType == btString)
                                  ? &KeyRef.Columns[0]
                                  : nullptr;
  std::string wholeTexts;                                  // of the texts that fill a prefix
  std::vector<std::pair<std::uint32_t, std::uint32_t>> whole;  // per entry: where its whole text is
  std::vector<Byte> fullKey(text != nullptr && text->PrefixPadding != 0 ? std::max(KeyRef.FullKeySize, 1) : 0);
  std::vector<Byte> entries;
  // Whoever waits for the index (a title click over a million rows) gets a turn between
  // steps of the gathering and of the sort; none once the tree is being written.
  unsigned gathered = 0;
  while (records(id, record.get())) {
    DataWorkTick(gathered);
    entries.resize(entries.size() + entrySize);
    Byte* at = entries.data() + entries.size() - entrySize;
    KeyRef.BuildKey(record.get(), at);
    std::memcpy(at + keySize, &id, sizeof id);
    if (fullKey.empty()) continue;
    // As CompareStoredKeys tells it: not null, and no terminator within the prefix.
    const Byte* data = at + text->KeyOffset;
    const std::size_t prefix = static_cast<std::size_t>(text->KeyColumnSize - 1 - text->PrefixPadding);
    std::pair<std::uint32_t, std::uint32_t> where{0, 0};
    if (data[0] == 0 && std::memchr(data + 1, 0, prefix) == nullptr) {
      KeyRef.BuildFullKey(record.get(), fullKey.data());
      const char* full = reinterpret_cast<const char*>(fullKey.data() + text->FullKeyOffset + 1);
      const std::size_t size = static_cast<std::size_t>(text->FullKeyColumnSize - 1);
      const void* end = std::memchr(full, 0, size);
      const std::size_t length = end ? static_cast<std::size_t>(static_cast<const char*>(end) - full) : size;
      where = {static_cast<std::uint32_t>(wholeTexts.size()), static_cast<std::uint32_t>(length)};
      wholeTexts.append(full, length);
    }
    whole.push_back(where);
  }
  const std::size_t count = entries.size() / entrySize;
  std::vector<std::uint32_t> order(count);
  for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
  auto idAt = [&](std::uint32_t i) {
    TABSRecordID r;
    std::memcpy(&r, entries.data() + i * entrySize + keySize, sizeof r);
    return r;
  };
  const std::function<void()> turn = DataWorkWatched() ? std::function<void()>([] { DataWorkStep(); }) : nullptr;
  if (turn) turn();
  TABSIntegerKeyShape shape;
  if (text != nullptr) {
    // Stable passes from the last criterion to the first: the record id, the whole text
    // (of prefix ties), the stored text, nulls first. A descending pass runs over the
    // sequence reversed and reverses its result, so that equal texts keep their order.
    // The records usually come in the order of their ids already: a check is cheaper than a sort.
    const auto byId = [&](std::uint32_t a, std::uint32_t b) { return CompareRecordIDs(idAt(a), idAt(b)) < 0; };
    if (!std::is_sorted(order.begin(), order.end(), byId)) std::sort(order.begin(), order.end(), byId);
    const bool descending = text->Descending, ignoreCase = text->CaseInsensitive;
    auto pass = [&](const std::function<std::string_view(std::uint32_t)>& textOf) {
      if (descending) std::reverse(order.begin(), order.end());
      std::vector<std::string_view> texts(count);
      for (std::size_t j = 0; j < count; ++j) texts[j] = textOf(order[j]);
      const std::vector<std::size_t> sorted = AnsiSortOrder(texts, ignoreCase, false, 0, turn);
      std::vector<std::uint32_t> next(count);
      for (std::size_t j = 0; j < count; ++j) next[j] = order[sorted[j]];
      if (descending) std::reverse(next.begin(), next.end());
      order.swap(next);
    };
    if (!wholeTexts.empty())  // (no text filled its prefix: no whole texts to order by)
      pass([&](std::uint32_t i) { return std::string_view(wholeTexts).substr(whole[i].first, whole[i].second); });
    const std::size_t size = static_cast<std::size_t>(text->KeyColumnSize - 1);
    pass([&](std::uint32_t i) {
      const char* data = reinterpret_cast<const char*>(entries.data() + i * entrySize + text->KeyOffset + 1);
      const void* end = std::memchr(data, 0, size);
      return std::string_view(data, end ? static_cast<std::size_t>(static_cast<const char*>(end) - data) : size);
    });
    const auto nullAt = [&](std::uint32_t i) { return entries[i * entrySize + static_cast<std::size_t>(text->KeyOffset)] != 0; };
    if (std::any_of(order.begin(), order.end(), nullAt))
      std::stable_partition(order.begin(), order.end(), [&](std::uint32_t i) { return descending ? !nullAt(i) : nullAt(i); });
  } else if (KeyRef.GetIntegerKeyShape(shape)) {
    // One integer column: compared as the searches compare it in place (nulls first, the
    // order reversed when descending), the record ids ascending among equal keys.
    struct Item {
      std::int64_t value;
      Integer page;
      Word slot;
      bool null;
      std::uint32_t at;
    };
    std::vector<Item> items(count);
    const std::size_t valueAt = static_cast<std::size_t>(shape.Offset) + (shape.Marker ? 1 : 0);
    for (std::size_t i = 0; i < count; ++i) {
      const Byte* key = entries.data() + i * entrySize;
      Item& item = items[i];
      item.null = shape.Marker && key[shape.Offset] != 0;
      item.value = 0;
      if (!item.null) {
        auto read = [&](auto v) {
          std::memcpy(&v, key + valueAt, sizeof v);
          return static_cast<std::int64_t>(v);
        };
        switch (shape.Width * (shape.Signed ? 1 : -1)) {
          case 1: item.value = read(std::int8_t{}); break;
          case 2: item.value = read(std::int16_t{}); break;
          case 4: item.value = read(std::int32_t{}); break;
          case 8: item.value = read(std::int64_t{}); break;
          case -1: item.value = read(std::uint8_t{}); break;
          case -2: item.value = read(std::uint16_t{}); break;
          default: item.value = read(std::uint32_t{}); break;
        }
      }
      const TABSRecordID rid = idAt(static_cast<std::uint32_t>(i));
      item.page = rid.PageNo;
      item.slot = rid.RecordNo;
      item.at = static_cast<std::uint32_t>(i);
    }
    const bool descending = shape.Descending;
    SortInTurns<false>(
        items.begin(), items.end(),
        [descending](const Item& a, const Item& b) {
          if (a.null != b.null) return descending ? b.null : a.null;
          if (a.value != b.value) return descending ? a.value > b.value : a.value < b.value;
          if (a.page != b.page) return a.page < b.page;
          return a.slot < b.slot;
        },
        turn);
    for (std::size_t i = 0; i < count; ++i) order[i] = items[i].at;
  } else {
    // As a leaf compares a key with its entries: a tie of a prefix column whose text fills
    // the prefix is settled by both records' whole values, read by their ids.
    SortInTurns<true>(
        order.begin(), order.end(),
        [&](std::uint32_t a, std::uint32_t b) {
          const Byte* ka = entries.data() + a * entrySize;
          const Byte* kb = entries.data() + b * entrySize;
          const Integer r = KeyRef.CompareStoredKeys(ka, kb, true, session, ka + keySize, kb + keySize);
          if (r != 0) return r < 0;
          return CompareEntryValues(ka + keySize, kb + keySize, sizeof(TABSRecordID)) < 0;
        },
        turn);
  }
  if (turn) turn();
  writing = true;
  auto entryAt = [&](Integer i) { return entries.data() + order[static_cast<std::size_t>(i)] * entrySize; };
  if (Root(session, 20127)->LoadSorted(session, static_cast<Integer>(count), entryAt)) return;
  for (std::size_t i = 0; i < count; ++i) {
    const Byte* at = entryAt(static_cast<Integer>(i));
    TABSBTreePagePtr root = Root(session, 20127);
    TABSKeyPath path;
    root->Insert(session, at, path, at + keySize);
  }
}

void TABSBTreeRecordIndex::RebuildIndex(Integer session, const TABSRecordSource& records) {
  DropIndex(session);
  auto own = std::make_unique<TABSIndexDef>();
  own->Assign(IndexDef);
  CreateIndex(session, *own, records);
}

void TABSBTreeRecordIndex::ApplyDistinct(Integer session, const std::function<bool(const TABSKeyPath&)>& isVisible,
                                         const std::function<void(const TABSKeyPath&)>& hide, Integer columnCount) {
  KeyBuffer kept(KeyRef.KeySize);
  TABSRecordID keptId;
  bool keeping = false;
  TABSKeyPath path;
  KeyRef.ColumnCount = std::clamp(columnCount, 0, KeyRef.GetColumnCount());
  try {
    for (bool more = FirstEntry(session, path); more; more = NextEntry(session, path)) {
      if (!isVisible(path)) continue;
      const TABSKeyPathEntry& e = path.Entries[path.Count - 1];
      TABSBTreePagePtr leaf = TABSBTreePage::Open(pageManager_, &KeyRef, session, e.PageNo);
      const Byte* key = leaf->GetEntryKey(e.Position);
      TABSRecordID id;
      std::memcpy(&id, leaf->GetEntryValue(e.Position), sizeof id);
      if (keeping && KeyRef.CompareStoredKeys(key, kept.get(), true, session, &id, &keptId) == 0) {
        leaf.reset();
        hide(path);
        continue;
      }
      std::memcpy(kept.get(), key, static_cast<std::size_t>(KeyRef.KeySize));
      keptId = id;
      keeping = true;
    }
  } catch (...) {
    ResetColumns();
    throw;
  }
  ResetColumns();
}

void TABSBTreeRecordIndex::DropIndex(Integer session) { Root(session, 20119)->FreePages(session, false); }

void TABSBTreeRecordIndex::EmptyIndex(Integer session) {
  TABSBTreePagePtr root = Root(session, 20120);
  root->FreePages(session, true);
  root->InitAsRoot();
  root->SetDirty(true);
}

void TABSBTreeRecordIndex::InsertKey(Integer session, const Byte* record, const TABSRecordID& id) {
  TABSBTreePagePtr root = Root(session, 20127);
  KeyBuffer key(KeyRef.KeySize);
  KeyRef.BuildKey(record, key.get());
  TABSKeyPath path;
  root->Insert(session, key.get(), path, reinterpret_cast<const Byte*>(&id));
}

void TABSBTreeRecordIndex::DeleteKey(Integer session, const Byte* record, const TABSRecordID& id) {
  // No missing-root code of its own (20027 is the missing entry's): the page manager's
  // failure to get page -1 reaches the caller.
  TABSBTreePagePtr root = TABSBTreePage::Open(pageManager_, &KeyRef, session, IndexDef.RootPage);
  KeyBuffer key(KeyRef.KeySize);
  KeyRef.BuildKey(record, key.get());
  TABSKeyPath path;
  if (!root->Delete(session, key.get(), path, reinterpret_cast<const Byte*>(&id)))
    throw EABSException(20027, "Index error: cannot delete entry. Entry not found");
}

void TABSBTreeRecordIndex::UpdateKey(Integer session, const Byte* oldRecord, const Byte* record, const TABSRecordID& id,
                                     bool deletePhase) {
  if (CompareKeys(oldRecord, record, KeyRef.GetColumnCount()) == 0) return;
  if (!deletePhase) {
    InsertKey(session, record, id);
    return;
  }
  TABSBTreePagePtr root = TABSBTreePage::Open(pageManager_, &KeyRef, session, IndexDef.RootPage);  // as DeleteKey
  KeyBuffer key(KeyRef.KeySize);
  KeyRef.BuildKey(oldRecord, key.get());
  TABSKeyPath path;
  if (!root->Delete(session, key.get(), path, reinterpret_cast<const Byte*>(&id)))
    throw EABSException(20250, "Index error: cannot delete entry. Entry not found");
}

bool TABSBTreeRecordIndex::IsKeyUnique(Integer session, const Byte* record) {
  TABSBTreePagePtr root = Root(session, 20126);
  if (!IndexDef.Unique && !IndexDef.Primary) return true;
  KeyBuffer key(KeyRef.KeySize);
  KeyRef.BuildKey(record, key.get());
  TABSKeyPath path;
  return !root->Search(session, true, path, scEqual, key.get());
}

bool TABSBTreeRecordIndex::IsKeyUniqueExcept(Integer session, const Byte* oldRecord, const Byte* newRecord) {
  return CompareKeys(oldRecord, newRecord, KeyRef.GetColumnCount()) == 0 || IsKeyUnique(session, newRecord);
}

void TABSBTreeRecordIndex::ResetColumns() {
  KeyRef.ColumnCount = KeyRef.GetColumnCount();
  std::fill(KeyRef.CompareLengths.begin(), KeyRef.CompareLengths.end(), -1);
}

Integer TABSBTreeRecordIndex::CompareKeys(const Byte* record1, const Byte* record2, Integer columnCount) {
  KeyBuffer full1(KeyRef.FullKeySize), full2(KeyRef.FullKeySize);
  KeyRef.BuildFullKey(record1, full1.get());
  KeyRef.BuildFullKey(record2, full2.get());
  KeyRef.ColumnCount = std::clamp(columnCount, 0, KeyRef.GetColumnCount());
  const Integer r = KeyRef.CompareFullKeys(full1.get(), full2.get());
  KeyRef.ColumnCount = KeyRef.GetColumnCount();
  return r;
}

bool TABSBTreeRecordIndex::FindRecordKeyPath(Integer session, const TABSRecordID& id, TABSKeyPath& path,
                                             const Byte* record) {
  TABSBTreePagePtr root = Root(session, 20124);
  path.Reset();
  KeyBuffer key(KeyRef.KeySize);
  KeyRef.BuildKey(record, key.get());
  return root->FindExact(session, key.get(), path, reinterpret_cast<const Byte*>(&id));
}

Integer TABSBTreeRecordIndex::CompareKeyPaths(const TABSKeyPath* path1, const TABSKeyPath* path2) {
  if (!path1) throw EABSException(10384, "Nil pointer occured");
  if (!path2) throw EABSException(10385, "Nil pointer occured");
  return path1->Compare(*path2);
}

bool TABSBTreeRecordIndex::FirstEntry(Integer session, TABSKeyPath& path) {
  TABSBTreePagePtr root = Root(session, 20121);
  path.Reset();
  return root->First(session, path);
}

bool TABSBTreeRecordIndex::LastEntry(Integer session, TABSKeyPath& path) {
  TABSBTreePagePtr root = Root(session, 20122);
  path.Reset();
  return root->Last(session, path);
}

bool TABSBTreeRecordIndex::NextEntry(Integer session, TABSKeyPath& path) {
  return TABSBTreePage::StepPath(pageManager_, &KeyRef, session, path, true, 20069, 20070);
}

bool TABSBTreeRecordIndex::PriorEntry(Integer session, TABSKeyPath& path) {
  return TABSBTreePage::StepPath(pageManager_, &KeyRef, session, path, false, 20069, 20071);
}

bool TABSBTreeRecordIndex::Step(Integer session, bool fromEnd, TABSKeyPath& path, bool forward) {
  if (fromEnd) return forward ? FirstEntry(session, path) : LastEntry(session, path);
  return forward ? NextEntry(session, path) : PriorEntry(session, path);
}

void TABSBTreeRecordIndex::PrepareCondition(const TABSIndexKeyCondition& condition, Byte* key) {
  KeyRef.BuildKey(condition.KeyRecord, key);
  KeyRef.ColumnCount = std::clamp(condition.KeyFieldCount, 0, KeyRef.GetColumnCount());
  if (condition.PartialKey) KeyRef.SetPartialLengths(condition.KeyRecord, true);
}

bool TABSBTreeRecordIndex::Search(Integer session, const TABSIndexKeyCondition& condition, bool forward,
                                  TABSKeyPath& path) {
  // FindNextMatch's searches have no missing-root code of their own (as DeleteKey).
  TABSBTreePagePtr root = TABSBTreePage::Open(pageManager_, &KeyRef, session, IndexDef.RootPage);
  KeyBuffer key(KeyRef.KeySize);
  PrepareCondition(condition, key.get());
  path.Reset();
  bool found;
  try {
    found = root->Search(session, forward, path, condition.Kind, key.get());
  } catch (...) {
    ResetColumns();
    throw;
  }
  ResetColumns();
  return found;
}

bool TABSBTreeRecordIndex::SearchNear(Integer session, const TABSIndexKeyCondition& condition, bool forward,
                                      const TABSKeyPath& near, TABSKeyPath& path) {
  // Keys cut to a prefix may tie where the records differ: those always descend.
  if (near.Count > 0 && !KeyRef.HasPrefixColumns()) {
    const TABSKeyPathEntry& e = near.Entries[near.Count - 1];
    TABSBTreePagePtr leaf = TABSBTreePage::Open(pageManager_, &KeyRef, session, e.PageNo);
    const Integer n = leaf->GetEntryCount();
    if (leaf->IsLeaf() && n > 0 && n == e.EntryCount) {
      KeyBuffer key(KeyRef.KeySize);
      PrepareCondition(condition, key.get());
      Integer position = -1;
      bool inside = false;
      try {
        TABSKeyPath local;
        if (leaf->Search(session, forward, local, condition.Kind, key.get())) {
          position = local.Entries[local.Count - 1].Position;
          // The entries meeting a condition are one run in index order: the one sought is
          // the run's first (last) when the entry before (after) it does not meet it.
          const Integer neighbour = forward ? position - 1 : position + 1;
          inside = neighbour >= 0 && neighbour < n &&
                   !TABSScanCondition::Meets(-leaf->CompareWithEntry(key.get(), neighbour, true, session),
                                             condition.Kind);
        }
      } catch (...) {
        ResetColumns();
        throw;
      }
      ResetColumns();
      if (inside) {
        path.Assign(near);
        path.Entries[path.Count - 1].Position = position;
        return true;
      }
    }
  }
  return Search(session, condition, forward, path);
}

bool TABSBTreeRecordIndex::EntryHoldsKey(Integer session, const TABSKeyPath& path,
                                         const TABSIndexKeyCondition& condition, TABSRecordID& id) {
  if (path.Count <= 0) throw EABSException(20068, "Index error: invalid position");
  const TABSKeyPathEntry& e = path.Entries[path.Count - 1];
  TABSBTreePagePtr leaf = TABSBTreePage::Open(pageManager_, &KeyRef, session, e.PageNo);
  if (!leaf->IsLeaf() || e.Position < 0 || e.Position >= leaf->GetEntryCount())
    throw EABSException(20068, "Index error: invalid position");
  KeyBuffer key(KeyRef.KeySize);
  PrepareCondition(condition, key.get());
  Integer c;
  try {
    c = leaf->CompareWithEntry(key.get(), e.Position, true, session);
  } catch (...) {
    ResetColumns();
    throw;
  }
  ResetColumns();
  if (c != 0) return false;
  std::memcpy(&id, leaf->GetEntryValue(e.Position), sizeof id);
  return true;
}

void TABSBTreeRecordIndex::GetValueAtPath(Integer session, const TABSKeyPath& path, TABSRecordID& id) {
  if (path.Count <= 0) throw EABSException(20068, "Index error: invalid position");
  // A position outside the leaf (a stale or foreign path) would read past its entries.
  const TABSKeyPathEntry& e = path.Entries[path.Count - 1];
  TABSBTreePagePtr leaf = TABSBTreePage::Open(pageManager_, &KeyRef, session, e.PageNo);
  if (!leaf->IsLeaf() || e.Position < 0 || e.Position >= leaf->GetEntryCount())
    throw EABSException(20068, "Index error: invalid position");
  std::memcpy(&id, leaf->GetEntryValue(e.Position), sizeof id);
}

void TABSBTreeRecordIndex::ScanValueAtPath(Integer session, const TABSKeyPath& path, TABSRecordID& id,
                                           TABSIndexSearchState& state, bool forward) {
  if (path.Count <= 0) throw EABSException(20068, "Index error: invalid position");
  const TABSKeyPathEntry& e = path.Entries[path.Count - 1];
  const Integer at = e.Position - state.LeafFirst;
  if (e.PageNo == state.LeafPageNo && at >= 0 && at < static_cast<Integer>(state.LeafIds.size())) {
    id = state.LeafIds[static_cast<std::size_t>(at)];
    return;
  }
  TABSBTreePagePtr leaf = TABSBTreePage::Open(pageManager_, &KeyRef, session, e.PageNo);
  const Integer n = leaf->GetEntryCount();
  if (!leaf->IsLeaf() || e.Position < 0 || e.Position >= n) throw EABSException(20068, "Index error: invalid position");
  // A few at first (a scan may take one entry), twice as many at each next leaf.
  constexpr Integer kFirstRun = 8, kMostRun = 256;
  state.LeafRun = std::clamp(state.LeafRun * 2, kFirstRun, kMostRun);
  const Integer first = forward ? e.Position : std::max(0, e.Position - state.LeafRun + 1);
  const Integer last = forward ? std::min(n - 1, e.Position + state.LeafRun - 1) : e.Position;
  state.LeafIds.resize(static_cast<std::size_t>(last - first + 1));
  for (Integer i = first; i <= last; ++i)
    std::memcpy(&state.LeafIds[static_cast<std::size_t>(i - first)], leaf->GetEntryValue(i), sizeof(TABSRecordID));
  state.LeafPageNo = e.PageNo;
  state.LeafFirst = first;
  id = state.LeafIds[static_cast<std::size_t>(e.Position - first)];
}

void TABSBTreeRecordIndex::KeyPathToRecordId(Integer session, const TABSKeyPath& path, TABSRecordID& id) {
  if (path.Count <= 0) throw EABSException(20068, "Index error: invalid position");
  TABSBTreePagePtr page = TABSBTreePage::Open(pageManager_, &KeyRef, session, IndexDef.RootPage);  // as DeleteKey
  for (Integer l = 0;; ++l) {
    const Integer position = path.Entries[l].Position;
    const bool last = l == path.Count - 1;
    // A stale or foreign path would lead past a page's entries or stop above the leaves.
    if (position < 0 || position >= page->GetEntryCount() || page->IsLeaf() != last)
      throw EABSException(20068, "Index error: invalid position");
    if (last) {
      std::memcpy(&id, page->GetEntryValue(position), sizeof id);
      return;
    }
    page = page->GetPage(session, page->GetChild(position));
  }
}

Int64 TABSBTreeRecordIndex::GetRecNo(Integer session, const TABSRecordID& id, const Byte* record) {
  TABSKeyPath path;
  if (!FindRecordKeyPath(session, id, path, record)) return -1;
  const TABSKeyPathEntry& leaf = path.Entries[path.Count - 1];
  Int64 recNo = Int64{leaf.Position} + 1;
  Integer prev = TABSBTreePage::Open(pageManager_, &KeyRef, session, leaf.PageNo)->GetPrevPageNo();
  // A damaged chain of leaves may run in a circle: the walk stops after as many steps as pages.
  for (Integer steps = 0; prev != -1; ++steps) {
    if (steps > pageManager_->GetPageCount())
      throw EABSException(20153, "Invalid index page. Possible data corruption. Page No: %d", {prev});
    TABSBTreePagePtr page = TABSBTreePage::Open(pageManager_, &KeyRef, session, prev);
    recNo += page->GetEntryCount();
    prev = page->GetPrevPageNo();
  }
  return recNo;
}

void TABSBTreeRecordIndex::SetRecNo(Integer session, TABSRecordID& id, Int64 recNo) {
  TABSKeyPath path;
  if (!FirstEntry(session, path)) throw EABSException(20074, "Cannot retrieve record from empty index");
  Integer pageNo = path.Entries[path.Count - 1].PageNo;
  Int64 before = 0;
  // A number below 1 names no entry (it would read before a leaf's first entry); a damaged
  // chain of leaves may run in a circle, so the walk stops after as many steps as pages.
  for (Integer steps = 0; recNo >= 1 && pageNo != -1 && steps <= pageManager_->GetPageCount(); ++steps) {
    TABSBTreePagePtr leaf = TABSBTreePage::Open(pageManager_, &KeyRef, session, pageNo);
    const Integer count = leaf->GetEntryCount();
    if (before + count >= recNo) {
      std::memcpy(&id, leaf->GetEntryValue(static_cast<Integer>(recNo - before - 1)), sizeof id);
      return;
    }
    before += count;
    pageNo = leaf->GetNextPageNo();
  }
  throw EABSException(20075, "Cannot set RecNo greater than RecordCount");
}

Int64 TABSBTreeRecordIndex::EstimateKeyCount(Integer session, const TABSIndexKeyCondition& condition1,
                                             const TABSIndexKeyCondition& condition2, Int64 recordCount,
                                             TABSIndexSearchState* seed) {
  if (IndexDef.RootPage == -1) throw EABSException(20125, "Invalid page number");
  const bool firstIsLower = CompareConditions(condition1.Kind) < 0;
  // Both bounds are compared over the lower one's columns, whole values.
  TABSIndexKeyCondition lower = firstIsLower ? condition1 : condition2;
  TABSIndexKeyCondition upper = firstIsLower ? condition2 : condition1;
  lower.PartialKey = upper.PartialKey = false;
  upper.KeyFieldCount = lower.KeyFieldCount;
  TABSKeyPath from, to;
  // A narrow range ends on the leaf it begins on: its end is found there.
  if (!Search(session, lower, true, from) || !SearchNear(session, upper, false, from, to)) return 0;
  // The scan's own searches would be these: its start whole-valued, its end over the
  // start's columns.
  if (seed && firstIsLower && !condition1.PartialKey && condition2.KeyFieldCount == condition1.KeyFieldCount &&
      !seed->Started) {
    seed->CurrentPath.Assign(from);
    seed->EndPath = std::make_unique<TABSKeyPath>();
    seed->EndPath->Assign(to);
    seed->Seeded = true;
  }
  const Double estimate = std::round((to.GetRelativePosition() - from.GetRelativePosition()) *
                                     static_cast<Double>(recordCount));
  if (estimate < 0) return 0;
  return estimate > static_cast<Double>(recordCount) ? recordCount : static_cast<Int64>(estimate);
}

bool TABSBTreeRecordIndex::FindNextMatch(Integer session, bool fromEnd, TABSIndexSearchState* state, TABSRecordID& id,
                                         const Byte* record, const TABSIndexKeyCondition* partner,
                                         const TABSIndexKeyCondition* main, bool forward) {
  if (!state) throw EABSException(20077, "Pointer is nil");
  if (fromEnd && state->Started) throw EABSException(20078, "Index error: invalid params");
  TABSKeyPath& path = state->CurrentPath;
  bool positioned = true;
  if (fromEnd && state->Seeded && main && forward) {
    // (the estimate's searches: path and the end are in place)
  } else if (fromEnd || !state->Started) {
    if (main) {
      positioned = Search(session, *main, forward, path);
      if (positioned && !fromEnd) {
        TABSKeyPath own;
        if (FindRecordKeyPath(session, id, own, record)) {
          const Integer c = CompareKeyPaths(&own, &path);
          if (forward ? c >= 0 : c <= 0)
            path.Assign(own);
          else
            positioned = forward ? PriorEntry(session, path) : NextEntry(session, path);
        }
      }
    } else if (fromEnd) {
      positioned = forward ? FirstEntry(session, path) : LastEntry(session, path);
    } else {
      positioned = FindRecordKeyPath(session, id, path, record);
    }
  }
  if (positioned && !fromEnd) positioned = forward ? NextEntry(session, path) : PriorEntry(session, path);
  // The entry main's own search found meets main: without a partner the end is looked up
  // only once the scan steps on, so that a scan that takes one entry descends once.
  if (positioned && main && !(fromEnd && partner == nullptr)) {
    // A run of one key ends where another key begins: the first entry stepped to is
    // compared with the key before the run's last entry is searched for, so that a key of
    // one entry (a unique one's) descends once. A longer run searches its end once.
    if (partner == nullptr && main->Kind == scEqual && !main->PartialKey && !state->EndPath &&
        !EntryHoldsKey(session, path, *main, id))
      return false;
    if (!state->EndPath) {
      TABSIndexKeyCondition end = partner ? *partner : *main;
      end.PartialKey = main->PartialKey;
      state->EndPath = std::make_unique<TABSKeyPath>();
      positioned = SearchNear(session, end, !forward, path, *state->EndPath);
    }
    if (positioned) {
      const Integer c = CompareKeyPaths(&path, state->EndPath.get());
      positioned = forward ? c <= 0 : c >= 0;
    }
  }
  if (!positioned) return false;
  ScanValueAtPath(session, path, id, *state, forward);
  if (!state->Started) {
    state->Direction = forward ? 1 : 2;
    state->Started = true;
  }
  return true;
}

void TABSBTreeRecordIndex::FinishNavigation(Integer session, TABSNavigationRequest& request, bool positioned,
                                            TABSKeyPath& path, Integer changeCounter, TABSIndexPositionCache* cache) {
  if (!positioned) {
    const bool next = request.Mode == nmNext;
    request.Result = next ? nrEof : nrBof;
    request.Bof = !next;
    request.Eof = next;
    return;
  }
  request.Result = nrRead;
  request.Bof = request.Eof = false;
  GetValueAtPath(session, path, request.RecordID);
  // An entry whose record cannot be read is no record read: answered as success, the
  // caller would take the buffer's old bytes for that record.
  if (request.RecordBuffer &&
      !(KeyRef.RecordReader && KeyRef.RecordReader(session, request.RecordID, request.RecordBuffer)))
    request.Result = nrNotFound;
  if (cache) {
    cache->IndexID = IndexDef.ObjectId;
    cache->ChangeCounter = changeCounter;
    cache->RecordID = TABSCachedRecordID{request.RecordID.PageNo, request.RecordID.RecordNo};
    cache->KeyPath.Assign(path);
  }
}

void TABSBTreeRecordIndex::NavigateFromRecord(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                                              TABSIndexPositionCache* cache) {
  if (request.Mode == nmCurrent) throw EABSException(20053, "Invalid 'get record' mode for index: grmCurrent");
  Root(session, 20123);
  TABSKeyPath path;
  bool positioned;
  bool step = false;
  if (request.Bof) {
    positioned = FirstEntry(session, path);
  } else if (request.Eof) {
    positioned = LastEntry(session, path);
  } else {
    if (cache && cache->IndexID == IndexDef.ObjectId && cache->ChangeCounter == changeCounter &&
        cache->RecordID.PageNo == request.RecordID.PageNo && cache->RecordID.RecordNo == request.RecordID.RecordNo) {
      path.Assign(cache->KeyPath);
      positioned = true;
    } else {
      positioned = FindRecordKeyPath(session, request.RecordID, path, request.RecordBuffer);
    }
    step = positioned;
  }
  if (!positioned) {
    request.Result = nrNotFound;
    return;
  }
  if (step) positioned = request.Mode == nmNext ? NextEntry(session, path) : PriorEntry(session, path);
  FinishNavigation(session, request, positioned, path, changeCounter, cache);
}

void TABSBTreeRecordIndex::NavigateFromPosition(Integer session, TABSNavigationRequest& request, Integer changeCounter,
                                                TABSIndexPositionCache* cache) {
  TABSBTreePagePtr root = Root(session, 20293);
  KeyBuffer key(KeyRef.KeySize);
  KeyRef.BuildKey(request.RecordBuffer, key.get());
  TABSKeyPath path;
  const bool next = request.Mode == nmNext;
  // Entries of equal keys stand in the order of their record ids: the gone record's id
  // places it among its equals, so that the step passes none of them (a search by the key
  // alone would land beyond them all).
  root->Seek(session, key.get(), reinterpret_cast<const Byte*>(&request.RecordID), path);
  root.reset();
  TABSKeyPathEntry& leaf = path.Entries[path.Count - 1];
  bool found = false;
  if (leaf.EntryCount > 0 && next) {
    if (leaf.Position < leaf.EntryCount) {
      found = true;
    } else {
      leaf.Position = leaf.EntryCount - 1;
      found = NextEntry(session, path);
    }
  } else if (leaf.EntryCount > 0) {
    if (leaf.Position > 0) {
      --leaf.Position;
      found = true;
    } else {
      found = PriorEntry(session, path);
    }
  }
  FinishNavigation(session, request, found, path, changeCounter, cache);
}

namespace {

template <class T>
Int64 ReadAs(const Byte* data) {
  T v;
  std::memcpy(&v, data, sizeof v);
  return static_cast<Int64>(v);
}

// The reader of an integer key column of the type (its data after the marker); nullptr for
// other types. The types and widths are those the key comparison reads as integers.
Int64 (*KeyIntegerReader(Byte dataType))(const Byte*) {
  switch (dataType) {
    case 5: return ReadAs<std::int8_t>;
    case 6: return ReadAs<std::int16_t>;
    case 7: case 15: case 16: return ReadAs<std::int32_t>;
    case 8: return ReadAs<std::int64_t>;
    case 9: return ReadAs<std::uint8_t>;
    case 10: return ReadAs<std::uint16_t>;
    case 11: return ReadAs<std::uint32_t>;
    default: return nullptr;
  }
}

// The first entry from position from on whose integer key column (of type T, after its
// marker at base in entry 0; entries stride bytes apart) is not below probe; count when
// none. The keys come close together: the entry is looked for near from first.
template <class T>
Integer LowerBoundAs(const Byte* base, Integer stride, Integer from, Integer count, Int64 probe) {
  auto below = [&](Integer i) {
    const Byte* entry = base + static_cast<std::ptrdiff_t>(i) * stride;
    if (entry[0] != 0) return true;  // a null key comes before every number
    T v;
    std::memcpy(&v, entry + 1, sizeof v);
    return static_cast<Int64>(v) < probe;
  };
  Integer lo = from, hi = from;  // entries before lo are below the probe; entry hi, if any, is not
  for (Integer step = 1; hi < count && below(hi); step *= 2) {
    lo = hi + 1;
    hi = std::min(count, hi + step);
  }
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (below(mid))
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

Integer IntegerLowerBound(Byte dataType, const Byte* base, Integer stride, Integer from, Integer count, Int64 probe) {
  switch (dataType) {
    case 5: return LowerBoundAs<std::int8_t>(base, stride, from, count, probe);
    case 6: return LowerBoundAs<std::int16_t>(base, stride, from, count, probe);
    case 8: return LowerBoundAs<std::int64_t>(base, stride, from, count, probe);
    case 9: return LowerBoundAs<std::uint8_t>(base, stride, from, count, probe);
    case 10: return LowerBoundAs<std::uint16_t>(base, stride, from, count, probe);
    case 11: return LowerBoundAs<std::uint32_t>(base, stride, from, count, probe);
    default: return LowerBoundAs<std::int32_t>(base, stride, from, count, probe);
  }
}

// Leaves a search for the next key steps through before it descends from the root.
constexpr int kLeavesBeforeDescent = 3;

}  // namespace

void TABSBTreeRecordIndex::FindRuns(Integer session, Integer columns, std::size_t count,
                                    const std::function<const Byte*(std::size_t)>& keyOf,
                                    const std::function<bool(std::size_t, const TABSRecordID&)>& found) {
  if (count == 0) return;
  TABSBTreePagePtr root = Root(session, 20124);
  KeyBuffer key(KeyRef.KeySize);
  // The leaf the last run ended on and the entry that ended it: every entry before that one
  // keys below the next key.
  TABSBTreePagePtr leaf;
  Integer at = 0;
  auto following = [&](const TABSBTreePage& page) {
    TABSBTreePagePtr next = page.GetPage(session, page.GetNextPageNo());
    // Neighbours name each other; a chain that does not is damaged.
    if (next->GetPrevPageNo() != page.GetPageNo())
      throw EABSException(20153, "Invalid index page. Possible data corruption. Page No: %d", {page.GetNextPageNo()});
    return next;
  };
  KeyRef.ColumnCount = std::clamp(columns, 1, KeyRef.GetColumnCount());
  // A lone ascending integer column (the common key) compares as numbers read in place;
  // the rest through the key reference.
  const TABSKeyColumn& first = KeyRef.Columns[0];
  Int64 (*const read)(const Byte*) = KeyIntegerReader(first.DataType);
  Int64 probe = 0;
  bool numeric = false;
  // The key against entry i of a leaf: -1, 0 or 1.
  auto compare = [&](TABSBTreePage& page, Integer i) {
    if (!numeric) return page.CompareWithEntry(key.get(), i, false, session);
    const Byte* entry = page.GetEntryKey(i) + first.KeyOffset;
    if (entry[0] != 0) return 1;  // a null key comes before every number
    const Int64 n = read(entry + 1);
    return probe < n ? -1 : (probe > n ? 1 : 0);
  };
  // The first entry from position from on that the key does not exceed (the count when
  // none). The keys come close together: the entry is looked for near from first.
  auto lowerBound = [&](TABSBTreePage& page, Integer from) {
    const Integer n = page.GetEntryCount();
    if (numeric && n > 0)
      return IntegerLowerBound(first.DataType, page.GetEntryKey(0) + first.KeyOffset, page.GetEntrySize(), from, n,
                               probe);
    Integer lo = from, hi = from;  // entries before lo are below the key; entry hi, if any, is not
    for (Integer step = 1; hi < n && compare(page, hi) > 0; step *= 2) {
      lo = hi + 1;
      hi = std::min(n, hi + step);
    }
    while (lo < hi) {
      const Integer mid = lo + (hi - lo) / 2;
      if (compare(page, mid) > 0)
        lo = mid + 1;
      else
        hi = mid;
    }
    return lo;
  };
  // Every entry of the page keys below the key.
  auto allBelow = [&](TABSBTreePage& page) {
    const Integer n = page.GetEntryCount();
    return n == 0 || compare(page, n - 1) > 0;
  };
  try {
    bool go = true;
    for (std::size_t k = 0; go && k < count; ++k) {
      KeyRef.BuildKey(keyOf(k), key.get());
      numeric = read != nullptr && KeyRef.ColumnCount == 1 && !first.Descending && first.PrefixPadding == 0 &&
                key.get()[first.KeyOffset] == 0;
      if (numeric) probe = read(key.get() + first.KeyOffset + 1);
      bool placed = leaf && !allBelow(*leaf);
      // A few leaves on, stepping costs less than a descent from the root.
      bool ended = false;
      for (int step = 0; leaf && !placed && step < kLeavesBeforeDescent; ++step) {
        if (leaf->GetNextPageNo() == -1) {
          ended = true;  // no entry keys as high as this key or any later one
          break;
        }
        leaf = following(*leaf);
        at = 0;
        placed = !allBelow(*leaf);
      }
      if (ended) break;
      if (placed) {
        // The first entry not below the key lies between the last run's end and the page's end.
        at = lowerBound(*leaf, at);
      } else {
        TABSKeyPath path;
        if (!root->Search(session, true, path, scGreaterOrEqual, key.get())) break;
        const TABSKeyPathEntry& e = path.Entries[path.Count - 1];
        leaf = root->GetPage(session, e.PageNo);
        at = e.Position;
      }
      for (;;) {
        if (at >= leaf->GetEntryCount()) {
          if (leaf->GetNextPageNo() == -1) break;
          leaf = following(*leaf);
          at = 0;
          continue;
        }
        if (compare(*leaf, at) != 0) break;
        TABSRecordID id;
        std::memcpy(&id, leaf->GetEntryValue(at), sizeof id);
        if (!(go = found(k, id))) break;
        ++at;
      }
      // The index ends: no later key has entries.
      if (at >= leaf->GetEntryCount() && leaf->GetNextPageNo() == -1) break;
    }
  } catch (...) {
    ResetColumns();
    throw;
  }
  ResetColumns();
}

Integer TABSBTreeRecordIndex::GetKeysPerPage() const { return pageManager_->PageDataSize / (KeyRef.KeySize + 4); }
