#include "dbengine/storage/btree_page_index.h"

#include <algorithm>
#include <cstring>

#include "dbengine/foundation/abs_exception.h"

namespace {
constexpr const char* kInvalidPosition = "Index error: invalid position";
constexpr const char* kInvalidPage = "Index error: invalid page number";
}  // namespace

TABSBTreePagePtr TABSBTreePageIndex::Root(Integer session, Integer code) {
  if (RootPageNo == -1) throw EABSException(code, kInvalidPage);
  return TABSBTreePage::Open(PageManager, &KeyRef, session, RootPageNo);
}

void TABSBTreePageIndex::MakeEntry(Integer pageNo, Word amount, Byte* key, Byte* value) {
  std::memcpy(key, &pageNo, 4);
  std::memcpy(value, &amount, 2);
}

void TABSBTreePageIndex::CreateIndex(Integer session) {
  TABSBTreePagePtr root = TABSBTreePage::Create(PageManager, &KeyRef, session);
  root->InitAsRoot();
  root->SetDirty(true);
  RootPageNo = root->GetPageNo();
}

void TABSBTreePageIndex::DropIndex(Integer session) {
  Root(session, 20115)->FreePages(session, false);
  RootPageNo = -1;
}

void TABSBTreePageIndex::EmptyIndex(Integer session) {
  TABSBTreePagePtr root = Root(session, 20115);
  root->FreePages(session, true);
  root->InitAsRoot();
  root->SetDirty(true);
}

bool TABSBTreePageIndex::FirstEntry(Integer session, TABSKeyPath& path) {
  TABSBTreePagePtr root = Root(session, 20115);
  path.Reset();
  return root->First(session, path);
}

bool TABSBTreePageIndex::LastEntry(Integer session, TABSKeyPath& path) {
  TABSBTreePagePtr root = Root(session, 20116);
  path.Reset();
  return root->Last(session, path);
}

bool TABSBTreePageIndex::NextEntry(Integer session, TABSKeyPath& path) {
  if (path.Count <= 0) throw EABSException(20099, kInvalidPosition);
  return TABSBTreePage::StepPath(PageManager, &KeyRef, session, path, true, 20099, 20100);
}

bool TABSBTreePageIndex::PriorEntry(Integer session, TABSKeyPath& path) {
  if (path.Count <= 0) throw EABSException(20101, kInvalidPosition);
  return TABSBTreePage::StepPath(PageManager, &KeyRef, session, path, false, 20101, 20102);
}

bool TABSBTreePageIndex::FindPage(Integer session, Integer pageNo, TABSKeyPath& path) {
  TABSBTreePagePtr root = Root(session, 20117);
  path.Reset();
  return root->Search(session, true, path, scEqual, reinterpret_cast<const Byte*>(&pageNo));
}

TABSBTreePagePtr TABSBTreePageIndex::LeafAt(Integer session, const TABSKeyPath& path, Integer emptyCode,
                                            Integer& position) {
  if (path.Count <= 0) throw EABSException(emptyCode, kInvalidPosition);
  const TABSKeyPathEntry& e = path.Entries[path.Count - 1];
  // A position outside the leaf (a stale or foreign path) would read or write past its entries.
  TABSBTreePagePtr leaf = TABSBTreePage::Open(PageManager, &KeyRef, session, e.PageNo);
  if (!leaf->IsLeaf() || e.Position < 0 || e.Position >= leaf->GetEntryCount())
    throw EABSException(emptyCode, kInvalidPosition);
  position = e.Position;
  return leaf;
}

Word TABSBTreePageIndex::GetValue(Integer session, const TABSKeyPath& path) {
  Integer position;
  TABSBTreePagePtr leaf = LeafAt(session, path, 20107, position);
  Word amount;
  std::memcpy(&amount, leaf->GetEntryValue(position), 2);
  return amount;
}

Integer TABSBTreePageIndex::GetKey(Integer session, const TABSKeyPath& path) {
  Integer position;
  TABSBTreePagePtr leaf = LeafAt(session, path, 20103, position);
  Integer pageNo;
  std::memcpy(&pageNo, leaf->GetEntryKey(position), 4);
  return pageNo;
}

void TABSBTreePageIndex::SetValue(Integer session, const TABSKeyPath& path, Word amount) {
  Integer position;
  TABSBTreePagePtr leaf = LeafAt(session, path, 20108, position);
  std::memcpy(leaf->GetEntryValue(position), &amount, 2);
  leaf->SetDirty(true);
}

bool TABSBTreePageIndex::FindPageWithRoom(Integer session, Integer amount, Integer& pageNo) {
  TABSKeyPath path;
  return FindPageWithRoom(session, amount, pageNo, path);
}

bool TABSBTreePageIndex::FindPageWithRoom(Integer session, Integer amount, Integer& pageNo, TABSKeyPath& path) {
  TABSBTreePagePtr leaf;
  return FindPageWithRoom(session, amount, pageNo, path, leaf);
}

bool TABSBTreePageIndex::FindPageWithRoom(Integer session, Integer amount, Integer& pageNo, TABSKeyPath& path,
                                          TABSBTreePagePtr& leaf) {
  leaf.reset();
  for (const bool fromLast : {true, false}) {
    // The descent to the end leaf (as LastEntry / FirstEntry) keeps the leaf for the tests:
    // at most entry count - 1 steps from an end of the leaf never leave it.
    path.Reset();
    TABSBTreePagePtr page = Root(session, fromLast ? 20116 : 20115);
    while (!page->IsLeaf()) {
      const Integer n = page->GetEntryCount();
      if (n == 0) return false;
      const Integer at = fromLast ? n - 1 : 0;
      path.Push(page->GetPageNo(), at, n);
      page = TABSBTreePage::Open(PageManager, &KeyRef, session, page->GetChild(at));
    }
    const Integer count = page->GetEntryCount();
    if (count == 0) return false;
    const Integer position = fromLast ? count - 1 : 0;
    path.Push(page->GetPageNo(), position, count);
    const Integer tests = std::max(count - 1, 1);
    // A full page is the rule when the last page has just filled, so the walk over the
    // entries' amounts stays a plain strided read against one bound.
    const Integer below = RoomBelow(amount);
    const Integer stride = page->GetEntrySize();
    const Byte* value = page->GetEntryValue(position);
    const Integer step = fromLast ? -stride : stride;
    for (Integer t = 0; t < tests; ++t, value += step) {
      Word stored;
      std::memcpy(&stored, value, 2);
      if (stored < below) {
        const Integer at = fromLast ? position - t : position + t;
        std::memcpy(&pageNo, page->GetEntryKey(at), 4);
        path.Entries[path.Count - 1].Position = at;
        leaf = std::move(page);
        return true;
      }
    }
  }
  return false;
}

void TABSBTreePageIndex::AddAmount(Integer session, Integer amount, Integer pageNo) {
  if (RootPageNo == -1) throw EABSException(20118, kInvalidPage);
  // Amounts are stored in 16 bits: one that does not fit is refused rather than cut.
  if (amount < 0 || amount > 0xFFFF) throw EABSException(20106, "Cannot add data item to page. Page is full");
  TABSKeyPath path;
  if (FindPage(session, pageNo, path)) {
    AddAmountAt(session, path, amount);
    return;
  }
  Byte key[4], value[2];
  MakeEntry(pageNo, static_cast<Word>(amount), key, value);
  path.Reset();
  Root(session, 20118)->Insert(session, key, path, value);
}

void TABSBTreePageIndex::AddAmountAt(Integer session, const TABSKeyPath& path, Integer amount) {
  if (amount < 0 || amount > 0xFFFF) throw EABSException(20106, "Cannot add data item to page. Page is full");
  Integer position;
  TABSBTreePagePtr leaf = LeafAt(session, path, 20107, position);
  AddAmountIn(*leaf, path, amount);
}

void TABSBTreePageIndex::AddAmountIn(TABSBTreePage& leaf, const TABSKeyPath& path, Integer amount) {
  if (amount < 0 || amount > 0xFFFF) throw EABSException(20106, "Cannot add data item to page. Page is full");
  if (path.Count <= 0) throw EABSException(20107, kInvalidPosition);
  const Integer position = path.Entries[path.Count - 1].Position;
  if (!leaf.IsLeaf() || position < 0 || position >= leaf.GetEntryCount()) throw EABSException(20107, kInvalidPosition);
  Word stored;
  std::memcpy(&stored, leaf.GetEntryValue(position), 2);
  if (!HasRoom(stored, amount) || stored + amount > 0xFFFF)
    throw EABSException(20106, "Cannot add data item to page. Page is full");
  stored = static_cast<Word>(stored + amount);
  std::memcpy(leaf.GetEntryValue(position), &stored, 2);
  leaf.SetDirty(true);
}

void TABSBTreePageIndex::RemoveAmount(Integer session, Integer amount, Integer newAmount, Integer pageNo) {
  if (RootPageNo == -1) throw EABSException(20110, "Invalid page number");
  TABSBTreePagePtr root = Root(session, 20110);
  TABSKeyPath path;
  if (!FindPage(session, pageNo, path)) throw EABSException(20111, "Invalid page number");
  const Word stored = GetValue(session, path);
  if (newAmount < 0) {
    // (An amount below 0 would wrap round in 16 bits.)
    if (stored == 0 || amount > stored) throw EABSException(20112, "Index error: page is empty");
    newAmount = stored - amount;
  }
  // (A new amount above 16 bits would be cut when stored.)
  if (newAmount > 0xFFFF) throw EABSException(20106, "Cannot add data item to page. Page is full");
  if (newAmount != 0) {
    SetValue(session, path, static_cast<Word>(newAmount));
    return;
  }
  Byte key[4], value[2];
  MakeEntry(pageNo, stored, key, value);
  path.Reset();
  root->Delete(session, key, path, value);
}

// ---- record pages ----

bool TABSBTreeRecordPageIndex::HasRoom(Integer amount, Integer) const { return amount < MaxRecordsPerPage; }

bool TABSBTreeRecordPageIndex::FirstPage(Integer session, Integer& pageNo) {
  TABSKeyPath path;
  if (!FirstEntry(session, path)) return false;
  pageNo = GetKey(session, path);
  return true;
}

bool TABSBTreeRecordPageIndex::LastPage(Integer session, Integer& pageNo) {
  TABSKeyPath path;
  if (!LastEntry(session, path)) return false;
  pageNo = GetKey(session, path);
  return true;
}

bool TABSBTreeRecordPageIndex::NextPage(Integer session, Integer pageNo, Integer& next) {
  TABSKeyPath path;
  if (!FindPage(session, pageNo, path)) throw EABSException(20104, "Invalid page number");
  if (!NextEntry(session, path)) return false;
  next = GetKey(session, path);
  return true;
}

bool TABSBTreeRecordPageIndex::PriorPage(Integer session, Integer pageNo, Integer& prior) {
  TABSKeyPath path;
  if (!FindPage(session, pageNo, path)) throw EABSException(20105, "Invalid page number");
  if (!PriorEntry(session, path)) return false;
  prior = GetKey(session, path);
  return true;
}

void TABSBTreeRecordPageIndex::LocateRecordNumber(Integer session, Integer& pageNo, Integer& index, Int64 recNo) {
  TABSKeyPath path;
  Int64 before = 0;
  for (bool more = FirstEntry(session, path); more; more = NextEntry(session, path)) {
    const Word amount = GetValue(session, path);
    // A negative number names no record: it would give a negative index in the page.
    if (before + amount > recNo && recNo >= before) {
      pageNo = GetKey(session, path);
      index = static_cast<Integer>(recNo - before);
      return;
    }
    before += amount;
  }
  throw EABSException(20113, "Cannot set RecNo greater than RecordCount");
}

void TABSBTreeRecordPageIndex::CountRecordsBefore(Integer session, Integer pageNo, Int64& recNo, Integer index) {
  TABSKeyPath path;
  if (!FindPage(session, pageNo, path)) throw EABSException(20114, "Invalid page number");
  Int64 before = 0;
  while (PriorEntry(session, path)) before += GetValue(session, path);
  recNo = before + index;
}

void TABSBTreeRecordPageIndex::CheckRecordCount(Integer session, Int64 expected) {
  TABSKeyPath path;
  Int64 total = 0;
  for (bool more = FirstEntry(session, path); more; more = NextEntry(session, path)) total += GetValue(session, path);
  if (total != expected)
    throw EABSException(20292,
                        "Invalid table RecordPageIndex or MostUpdated. RecordPageIndex.RecordCount=%d, "
                        "MostUpdated.RecordCount=%d",
                        {total, expected});
}

// ---- BLOB pages ----

bool TABSBTreeBlobPageIndex::HasRoom(Integer amount, Integer add) const {
  return amount + add < PageManager->PageDataSize - 2;
}

Integer TABSBTreeBlobPageIndex::GetUsed(Integer session, Integer pageNo) {
  TABSKeyPath path;
  if (!FindPage(session, pageNo, path)) return -1;
  return GetValue(session, path);
}
