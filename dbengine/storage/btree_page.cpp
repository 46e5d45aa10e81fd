#include "dbengine/storage/btree_page.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"

void TABSBTreePageRelease::operator()(TABSBTreePage* page) const {
  if (!page) return;
  page->ReleasePage();
  delete page;
}

TABSBTreePage::TABSBTreePage(TABSPageManager* pageManager, TABSBTreeKeyRef* keyRef)
    : KeyRef(keyRef), PageManager(pageManager) {}

namespace {
// Freed wrapper blocks of this thread, at most kKeptWrappers (a path is at most 32 levels
// deep). Plain thread-local storage stays usable while the thread's and the program's
// objects are destroyed: once the thread ends, blocks go straight back to the heap. The
// address sanitizer sees every block come and go.
constexpr std::size_t kKeptWrappers = 64;
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRecycleWrappers = false;
#else
constexpr bool kRecycleWrappers = true;
#endif
thread_local void* keptBlocks[kKeptWrappers];
thread_local std::size_t keptCount = 0;
thread_local bool keptClosed = false;
struct TKeptBlocksRelease {
  ~TKeptBlocksRelease() {
    while (keptCount > 0) ::operator delete(keptBlocks[--keptCount]);
    keptClosed = true;
  }
};
thread_local TKeptBlocksRelease keptRelease;
}  // namespace

void* TABSBTreePage::operator new(std::size_t size) {
  if (kRecycleWrappers && size == sizeof(TABSBTreePage) && keptCount > 0) return keptBlocks[--keptCount];
  return ::operator new(size);
}

void TABSBTreePage::operator delete(void* block, std::size_t size) {
  if (kRecycleWrappers && size == sizeof(TABSBTreePage) && !keptClosed && keptCount < kKeptWrappers) {
    static_cast<void>(&keptRelease);  // registers the release at the thread's end
    keptBlocks[keptCount++] = block;
    return;
  }
  ::operator delete(block);
}

TABSBTreePagePtr TABSBTreePage::NewPage(Integer session) const { return Create(PageManager, KeyRef, session); }

TABSBTreePagePtr TABSBTreePage::GetPage(Integer session, Integer pageNo) const {
  return Open(PageManager, KeyRef, session, pageNo);
}

TABSBTreePagePtr TABSBTreePage::Create(TABSPageManager* pageManager, TABSBTreeKeyRef* keyRef, Integer session) {
  auto wrapper = std::make_unique<TABSBTreePage>(pageManager, keyRef);
  wrapper->Page = pageManager->AddNewPage(session, ptTableIndex);
  TABSBTreePagePtr page(wrapper.release());
  page->Init();
  return page;
}

TABSBTreePagePtr TABSBTreePage::Open(TABSPageManager* pageManager, TABSBTreeKeyRef* keyRef, Integer session,
                                     Integer pageNo) {
  auto wrapper = std::make_unique<TABSBTreePage>(pageManager, keyRef);
  wrapper->Page = pageManager->GetPage(session, pageNo, true, ptTableIndex);
  // A page just read from the medium is checked; one already in memory was checked then. A
  // damaged page does not stay cached.
  bool sound = true;
  try {
    sound = !wrapper->Page->FreshlyRead || wrapper->IsSound();
  } catch (...) {
    pageManager->ReleasePage(wrapper->Page);
    throw;
  }
  if (!sound) {
    const Integer pageNo = wrapper->Page->PageNo;
    pageManager->DiscardPage(wrapper->Page);
    throw EABSException(20153, "Invalid index page. Possible data corruption. Page No: %d", {pageNo});
  }
  return TABSBTreePagePtr(wrapper.release());
}

void TABSBTreePage::ReleasePage() {
  if (Page) PageManager->ReleasePage(Page);
  Page = nullptr;
}

void TABSBTreePage::FreePageAtCommit(Integer session, Integer pageNo) const {
  PageManager->FreePageOnCommit(session, pageNo);
}

bool TABSBTreePage::IsSound() const {
  const Byte* d = Data();
  const Integer pageCount = PageManager->GetPageCount();
  auto neighbourOk = [&](Integer no) { return no == -1 || (no >= 0 && no < pageCount); };
  return d[0] <= 1 && d[1] <= 1 && d[11] == 0 && ReadWord(16) == 0 && GetKeySize() == KeyRef->KeySize &&
         Int64{GetEntryCount()} * GetEntrySize() + BTreeHeaderSize <= DataSize() && neighbourOk(GetPrevPageNo()) &&
         neighbourOk(GetNextPageNo()) && (IsLeaf() || GetEntryCount() > 0);
}

Integer TABSBTreePage::GetChild(Integer i) const {
  Integer child;
  std::memcpy(&child, GetEntryValue(i), 4);
  return child;
}

void TABSBTreePage::SetEntryKey(Integer i, const Byte* key) {
  std::memcpy(GetEntryKey(i), key, static_cast<std::size_t>(GetKeySize()));
}

void TABSBTreePage::SetEntryValue(Integer i, const Byte* value) {
  std::memcpy(GetEntryValue(i), value, IsLeaf() ? KeyRef->ValueSize : 4);
}

void TABSBTreePage::Init() {
  Byte* d = Data();
  std::memset(d, 0, BTreeHeaderSize);
  SetPrevPageNo(-1);
  SetNextPageNo(-1);
}

void TABSBTreePage::InitAsRoot() {
  Init();
  SetIsRoot(true);
  SetIsLeaf(true);
  Data()[10] = 1;
  WriteWord(12, KeyRef->KeySize);
}

void TABSBTreePage::CopyFrom(const TABSBTreePage& source, Integer start, Integer count) {
  std::memcpy(Data(), source.Data(), BTreeHeaderSize);
  std::memcpy(GetEntryKey(0), source.GetEntryKey(start), static_cast<std::size_t>(count * GetEntrySize()));
  SetEntryCount(count);
}

void TABSBTreePage::AppendFrom(const TABSBTreePage& source, Integer start, Integer count) {
  const Integer n = GetEntryCount();
  std::memcpy(GetEntryKey(n), source.GetEntryKey(start), static_cast<std::size_t>(count * GetEntrySize()));
  SetEntryCount(n + count);
}

void TABSBTreePage::PrependFrom(const TABSBTreePage& source, Integer start, Integer count) {
  const Integer n = GetEntryCount();
  SafeMove(GetEntryKey(0), GetEntryKey(count), n * GetEntrySize());
  std::memcpy(GetEntryKey(0), source.GetEntryKey(start), static_cast<std::size_t>(count * GetEntrySize()));
  SetEntryCount(n + count);
}

bool TABSBTreePage::HasRoomForEntry() const {
  return (GetEntryCount() + 1) * GetEntrySize() + BTreeHeaderSize <= DataSize();
}

bool TABSBTreePage::IsOverfull() const { return GetEntryCount() * GetEntrySize() + BTreeHeaderSize > DataSize(); }

bool TABSBTreePage::IsUnderfull() const {
  return GetEntryCount() * GetEntrySize() < (DataSize() - BTreeHeaderSize) / 2;
}

bool TABSBTreePage::CanMergeWith(Integer otherCount) const {
  // (a + b) x E + H < D; and an empty page always goes, as merging it moves nothing. By the
  // size rule alone an emptied page beside a neighbour that fills its page exactly
  // (b x E + H = D) would stay in the tree, and First, Last and the path steps, which take
  // the entries of the leaf they reach as there, would stop at it.
  return GetEntryCount() == 0 || (GetEntryCount() + otherCount) * GetEntrySize() + BTreeHeaderSize < DataSize();
}

Integer TABSBTreePage::CompareWithEntry(const Byte* key, Integer i, bool resolve, Integer session) {
  return KeyRef->CompareStoredKeys(key, GetEntryKey(i), resolve, session, nullptr,
                                   IsLeaf() ? GetEntryValue(i) : nullptr);
}

namespace {
// The binary search of FindInPage over the compare of a key with entry i.
template <class Compare, class Tie>
Integer SearchEntries(Integer n, Byte mode, Byte& result, Integer low, Compare compare, Tie tie) {
  Integer lo = low, hi = n - 1;
  do {  // the first probe is made even when low already exceeds high
    Integer probe = (lo + hi) / 2;
    Integer c = compare(probe);
    if (c == 0) c = tie(probe);
    if (c == 0) {
      result = fpFound;
      if (mode == 0)
        while (probe - 1 >= low && compare(probe - 1) == 0) --probe;
      else if (mode == 1)
        while (probe + 1 < n && compare(probe + 1) == 0) ++probe;
      return probe;
    }
    if (c < 0)
      hi = probe - 1;
    else
      lo = probe + 1;
  } while (lo <= hi);
  result = fpNotFound;
  return lo;
}

template <class T>
T ReadValue(const Byte* at) {
  T v;
  std::memcpy(&v, at, sizeof v);
  return v;
}

// The search over a key of one integer column of type T, compared where it lies in each
// entry: nulls before every value, the order reversed for a descending column.
template <class T, class Tie>
Integer SearchIntegerEntries(const Byte* entries, Integer entrySize, const TABSIntegerKeyShape& shape, const Byte* key,
                             Integer n, Byte mode, Byte& result, Integer low, Tie tie) {
  const Integer at = shape.Offset + (shape.Marker ? 1 : 0);
  const bool keyNull = shape.Marker && key[shape.Offset] != 0;
  const T value = ReadValue<T>(key + at);
  const Integer sign = shape.Descending ? -1 : 1;
  auto compare = [&](Integer i) -> Integer {
    const Byte* entry = entries + i * entrySize;
    if (shape.Marker) {
      const bool entryNull = entry[shape.Offset] != 0;
      if (keyNull || entryNull) return keyNull == entryNull ? 0 : (keyNull ? -sign : sign);
    }
    const T other = ReadValue<T>(entry + at);
    return value < other ? -sign : (value > other ? sign : 0);
  };
  return SearchEntries(n, mode, result, low, compare, tie);
}
}  // namespace

Integer TABSBTreePage::FindInPage(bool resolve, Integer session, Byte mode, Byte& result, Integer low,
                                  const Byte* value, const Byte* key) {
  const Integer n = GetEntryCount();
  if (n == 0) {
    result = fpEmpty;
    return 0;
  }
  // The layout of an entry is the page's for the whole search: it is read once, not at
  // every probe (the image itself is read where it lies at each one).
  const Integer entrySize = GetEntrySize(), keySize = GetKeySize();
  const bool leaf = IsLeaf();
  const Byte* entries = Data() + BTreeHeaderSize;
  auto tie = [&](Integer i) { return value ? Controller().CompareEntry(resolve, session, i, value, key) : 0; };
  // A key of one integer column is compared in place, without a call per probe.
  TABSIntegerKeyShape shape;
  if (KeyRef->GetIntegerKeyShape(shape)) {
    switch (shape.Width * (shape.Signed ? 1 : -1)) {
      case 1: return SearchIntegerEntries<int8_t>(entries, entrySize, shape, key, n, mode, result, low, tie);
      case 2: return SearchIntegerEntries<int16_t>(entries, entrySize, shape, key, n, mode, result, low, tie);
      case 4: return SearchIntegerEntries<int32_t>(entries, entrySize, shape, key, n, mode, result, low, tie);
      case 8: return SearchIntegerEntries<int64_t>(entries, entrySize, shape, key, n, mode, result, low, tie);
      case -1: return SearchIntegerEntries<uint8_t>(entries, entrySize, shape, key, n, mode, result, low, tie);
      case -2: return SearchIntegerEntries<uint16_t>(entries, entrySize, shape, key, n, mode, result, low, tie);
      case -4: return SearchIntegerEntries<uint32_t>(entries, entrySize, shape, key, n, mode, result, low, tie);
      default: break;
    }
  }
  auto compare = [&](Integer i) {
    const Byte* entry = entries + i * entrySize;
    return KeyRef->CompareStoredKeys(key, entry, resolve, session, nullptr, leaf ? entry + keySize : nullptr);
  };
  return SearchEntries(n, mode, result, low, compare, tie);
}

void TABSBTreePage::InsertEntryAt(const Byte* key, const Byte* value, Integer position) {
  const Integer n = GetEntryCount(), e = GetEntrySize();
  if (position < 0 || position > n) throw EABSException(20020, "Internal index error");
  if (!HasRoomForEntry()) {
    const Integer needed = Page->GetHeaderSize() + BTreeHeaderSize + (n + 1) * e;
    const Int64 size = Page->OwnsBuffer ? MemoryManager.GetMemSize(Page->GetBuffer()) : Page->GetPageSize();
    if (size < needed) Page->ResizeBuffer(std::max(Page->GetPageSize() + e, needed));
  }
  SafeMove(GetEntryKey(position), GetEntryKey(position + 1), (n - position) * e);
  Byte* k = GetEntryKey(position);
  if (key)
    std::memcpy(k, key, static_cast<std::size_t>(GetKeySize()));
  else
    std::memset(k, 0, static_cast<std::size_t>(GetKeySize()));
  SetEntryValue(position, value);
  SetEntryCount(n + 1);
}

void TABSBTreePage::DeleteEntryAt(Integer position) {
  const Integer n = GetEntryCount();
  if (n == 0) throw EABSException(20025, "Index error: page is empty");
  if (position < 0 || position >= n) throw EABSException(20024, "Internal index error");
  SafeMove(GetEntryKey(position + 1), GetEntryKey(position), (n - position - 1) * GetEntrySize());
  SetEntryCount(n - 1);
}

// ---- dispatch ----

void TABSBTreePage::Insert(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  Controller().Insert(session, key, path, value);
}
bool TABSBTreePage::Delete(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  return Controller().Delete(session, key, path, value);
}
void TABSBTreePage::FreePages(Integer session, bool keepRoot) { Controller().FreePages(session, keepRoot); }
bool TABSBTreePage::FindExact(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  return Controller().FindExact(session, key, path, value);
}
bool TABSBTreePage::First(Integer session, TABSKeyPath& path) { return Controller().First(session, path); }
bool TABSBTreePage::Last(Integer session, TABSKeyPath& path) { return Controller().Last(session, path); }
bool TABSBTreePage::Search(Integer session, bool forward, TABSKeyPath& path, Byte condition, const Byte* key) {
  return GetEntryCount() > 0 && Controller().Search(session, forward, path, condition, key);
}
void TABSBTreePage::GetFirstKey(Integer session, Byte* key) { Controller().GetFirstKey(session, key); }
void TABSBTreePage::GetLastKey(Integer session, Byte* key) { Controller().GetLastKey(session, key); }
void TABSBTreePage::GetFirstKeyValue(Integer session, Byte* key, Byte* value) {
  Controller().GetFirstKeyValue(session, key, value);
}
void TABSBTreePage::GetLastKeyValue(Integer session, Byte* key, Byte* value) {
  Controller().GetLastKeyValue(session, key, value);
}

// ---- splits ----

void TABSBTreePage::InsertChild(Integer session, const Byte* key, TABSKeyPath& path, Integer childPageNo) {
  if (IsLeaf()) throw EABSException(20020, "Internal index error");
  const Integer n = GetEntryCount();
  const Integer position = n > 1 ? path.Entries[path.Level].Position + 1 : n;
  InsertEntryAt(key, reinterpret_cast<const Byte*>(&childPageNo), position);
  if (IsOverfull())
    Split(session, path);
  else
    SetDirty(true);
}

void TABSBTreePage::Split(Integer session, TABSKeyPath& path) {
  const Integer n = GetEntryCount(), h = n / 2;
  if (IsRoot()) {
    // The root keeps its page number: its halves move to two new pages below it.
    TABSBTreePagePtr left = NewPage(session), right = NewPage(session);
    left->CopyFrom(*this, 0, h);
    right->CopyFrom(*this, h, n - h);
    left->SetIsRoot(false);
    right->SetIsRoot(false);
    left->SetNextPageNo(right->GetPageNo());
    right->SetPrevPageNo(left->GetPageNo());
    left->SetDirty(true);
    right->SetDirty(true);
    SetIsLeaf(false);
    SetEntryCount(0);
    InsertChild(session, nullptr, path, left->GetPageNo());
    InsertChild(session, right->GetEntryKey(0), path, right->GetPageNo());
    SetDirty(true);
    return;
  }
  TABSBTreePagePtr upper = NewPage(session);
  upper->CopyFrom(*this, h, n - h);
  upper->SetNextPageNo(GetNextPageNo());
  upper->SetPrevPageNo(GetPageNo());
  upper->SetDirty(true);
  if (upper->GetNextPageNo() != -1) {
    TABSBTreePagePtr after = GetPage(session, upper->GetNextPageNo());
    after->SetPrevPageNo(upper->GetPageNo());
    after->SetDirty(true);
  }
  SetNextPageNo(upper->GetPageNo());
  SetEntryCount(h);
  SetDirty(true);
  path.DecLevel();
  TABSBTreePagePtr parent = GetPage(session, path.PageAtLevel());
  parent->InsertChild(session, upper->GetEntryKey(0), path, upper->GetPageNo());
  path.IncLevel();
}

bool TABSBTreePage::LoadSorted(Integer session, Integer count, const std::function<const Byte*(Integer)>& entryAt) {
  if (!IsRoot() || !IsLeaf() || GetEntryCount() != 0) throw EABSException(20020, "Internal index error");
  const Integer keySize = GetKeySize(), leafSize = GetEntrySize(), nodeSize = keySize + 4;
  const Integer room = DataSize() - BTreeHeaderSize;
  const Integer leafCap = room / leafSize, nodeCap = room / nodeSize;
  if (count <= leafCap) {
    for (Integer i = 0; i < count; ++i) std::memcpy(GetEntryKey(i), entryAt(i), static_cast<std::size_t>(leafSize));
    SetEntryCount(count);
    SetDirty(true);
    return true;
  }
  if (leafCap < 2 || nodeCap < 3) return false;
  // A subtree written: its page and the number of its first leaf entry (whose key bounds it
  // from below, as a split leaves it).
  struct Subtree {
    Integer page, first;
  };
  // Pages for n items at most cap a page, the same number (give or take one) on each: no
  // page of a level is left underfull while another is full.
  auto spread = [](Integer n, Integer cap, const std::function<void(Integer start, Integer size)>& make) {
    const Integer pages = (n + cap - 1) / cap;
    for (Integer p = 0, start = 0; p < pages; ++p) {
      const Integer size = n / pages + (p < n % pages ? 1 : 0);
      make(start, size);
      start += size;
    }
  };
  std::vector<Subtree> level;
  TABSBTreePagePtr previous;  // the page before on the level, to link to the next
  auto link = [&](TABSBTreePagePtr page) {
    if (previous) {
      previous->SetNextPageNo(page->GetPageNo());
      page->SetPrevPageNo(previous->GetPageNo());
    }
    page->SetDirty(true);
    previous = std::move(page);
  };
  spread(count, leafCap, [&](Integer start, Integer size) {
    TABSBTreePagePtr leaf = NewPage(session);
    leaf->SetIsLeaf(true);
    leaf->WriteWord(12, keySize);
    for (Integer i = 0; i < size; ++i)
      std::memcpy(leaf->GetEntryKey(i), entryAt(start + i), static_cast<std::size_t>(leafSize));
    leaf->SetEntryCount(size);
    level.push_back({leaf->GetPageNo(), start});
    link(std::move(leaf));
  });
  previous.reset();
  // Node entry i > 0 (and entry 0 beyond a level's first page) carries its child's first
  // key; the first node of a level keeps a zero key at entry 0, which is never compared.
  auto fillNode = [&](TABSBTreePage& node, const std::vector<Subtree>& children, Integer start, Integer size) {
    for (Integer i = 0; i < size; ++i) {
      const Subtree& child = children[static_cast<std::size_t>(start + i)];
      Byte* at = node.GetEntryKey(i);
      if (start + i == 0)
        std::memset(at, 0, static_cast<std::size_t>(keySize));
      else
        std::memcpy(at, entryAt(child.first), static_cast<std::size_t>(keySize));
      std::memcpy(at + keySize, &child.page, 4);
    }
    node.SetEntryCount(size);
  };
  while (static_cast<Integer>(level.size()) > nodeCap) {
    std::vector<Subtree> above;
    spread(static_cast<Integer>(level.size()), nodeCap, [&](Integer start, Integer size) {
      TABSBTreePagePtr node = NewPage(session);
      node->WriteWord(12, keySize);
      fillNode(*node, level, start, size);
      above.push_back({node->GetPageNo(), level[static_cast<std::size_t>(start)].first});
      link(std::move(node));
    });
    previous.reset();
    level = std::move(above);
  }
  // The root keeps its page number and takes the top level.
  SetIsLeaf(false);
  fillNode(*this, level, 0, static_cast<Integer>(level.size()));
  SetDirty(true);
  return true;
}

// ---- merges ----

bool TABSBTreePage::TryMerge(Integer session, TABSKeyPath& path) {
  if (IsRoot()) return false;
  if (GetPrevPageNo() != -1 && MergeWith(session, GetPrevPageNo(), path)) return true;
  return GetNextPageNo() != -1 && MergeWith(session, GetNextPageNo(), path);
}

bool TABSBTreePage::MergeWith(Integer session, Integer siblingPageNo, TABSKeyPath& path) {
  TABSBTreePagePtr sibling = GetPage(session, siblingPageNo);
  if (!CanMergeWith(sibling->GetEntryCount())) return false;
  if (siblingPageNo == GetPrevPageNo())
    MergeIntoLeft(session, *sibling, path);
  else
    MergeIntoRight(session, *sibling, path);
  FreePageAtCommit(session, GetPageNo());
  return true;
}

void TABSBTreePage::MergeIntoLeft(Integer session, TABSBTreePage& left, TABSKeyPath& path) {
  if (GetNextPageNo() != -1) {
    TABSBTreePagePtr right = GetPage(session, GetNextPageNo());
    right->SetPrevPageNo(left.GetPageNo());
    right->SetDirty(true);
  }
  path.DecLevel();
  TABSBTreePagePtr parent = GetPage(session, path.PageAtLevel());
  const Integer n = GetEntryCount();
  if (!IsLeaf() && n > 0) {  // entry 0 becomes an inner entry of the left page
    std::vector<Byte> first(static_cast<std::size_t>(GetKeySize()));
    GetFirstKey(session, first.data());
    SetEntryKey(0, first.data());
  }
  left.AppendFrom(*this, 0, n);
  left.SetNextPageNo(GetNextPageNo());
  left.SetDirty(true);
  parent->DeleteChild(session, path, true);
}

void TABSBTreePage::MergeIntoRight(Integer session, TABSBTreePage& right, TABSKeyPath& path) {
  if (GetPrevPageNo() != -1) {
    TABSBTreePagePtr left = GetPage(session, GetPrevPageNo());
    left->SetNextPageNo(GetNextPageNo());
    left->SetDirty(true);
  }
  path.DecLevel();
  TABSBTreePagePtr parent = GetPage(session, path.PageAtLevel());
  if (!right.IsLeaf()) {  // the right page's entry 0 becomes an inner entry
    std::vector<Byte> first(static_cast<std::size_t>(GetKeySize()));
    right.GetFirstKey(session, first.data());
    right.SetEntryKey(0, first.data());
  }
  std::vector<Byte> mergedFirst;
  if (GetEntryCount() > 0) {
    mergedFirst.resize(static_cast<std::size_t>(GetKeySize()));
    GetFirstKey(session, mergedFirst.data());
  }
  right.PrependFrom(*this, 0, GetEntryCount());
  right.SetPrevPageNo(GetPrevPageNo());
  right.SetDirty(true);
  parent->DeleteChild(session, path, false, mergedFirst.empty() ? nullptr : mergedFirst.data());
}

void TABSBTreePage::DeleteChild(Integer session, TABSKeyPath& path, bool left, const Byte* mergedFirstKey) {
  if (IsLeaf()) throw EABSException(20024, "Internal index error");
  const Integer level = path.Level;
  const Integer p = path.Entries[level].Position;
  if (left) {
    // The merged page was this node's first child: the separator leading to this node's
    // subtree becomes the key of its second child. A node whose only child was merged away
    // has no second key to give (the bytes behind its last entry are no key): its subtree
    // is empty and the node itself merges next.
    if (p == 0 && GetEntryCount() > 1)
      for (Integer l = level - 1; l >= 0; --l)
        if (path.Entries[l].Position >= 1) {
          TABSBTreePagePtr above = GetPage(session, path.Entries[l].PageNo);
          above->SetEntryKey(path.Entries[l].Position, GetEntryKey(1));
          above->SetDirty(true);
          break;
        }
  } else {
    // The right neighbour's subtree now starts with the merged page's entries: its separator
    // takes the merged page's, at the first level (from this one up) whose entry is not the
    // last of its page.
    for (Integer l = level; l >= 0; --l) {
      const TABSKeyPathEntry& e = path.Entries[l];
      if (e.Position >= e.EntryCount - 1) continue;
      if (l == level) {
        // Entry p + 1 becomes entry p once p is deleted below; with p = 0 it becomes entry 0
        // and keeps entry 0's key, so the leftmost node of a level keeps its zero key.
        SetEntryKey(p + 1, GetEntryKey(p));
      } else if (p > 0 || mergedFirstKey) {
        // With p = 0 (the merged page was this node's only child) entry 0's key is no
        // separator (zero in the leftmost node, or a first key of long ago): as an
        // ancestor's separator it could stand above keys of the subtree it leads to, which
        // searches would then miss. The merged page's own first key is what the separator
        // must be; an empty merged page moved nothing.
        TABSBTreePagePtr above = GetPage(session, e.PageNo);
        above->SetEntryKey(e.Position + 1, p > 0 ? GetEntryKey(p) : mergedFirstKey);
        above->SetDirty(true);
      }
      break;
    }
  }
  DeleteEntryAt(p);
  SetDirty(true);
  if (IsUnderfull() && !TryMerge(session, path) && IsRoot() && GetEntryCount() == 1) {
    // The root collapses: its only child takes its place at the root's page number.
    TABSBTreePagePtr child = GetPage(session, GetChild(0));
    CopyFrom(*child, 0, child->GetEntryCount());
    SetIsRoot(true);
    SetDirty(true);
    FreePageAtCommit(session, child->GetPageNo());
  }
}

// ---- path steps ----

bool TABSBTreePage::StepPath(TABSPageManager* pageManager, TABSBTreeKeyRef* keyRef, Integer session, TABSKeyPath& path,
                             bool forward, Integer emptyCode, Integer noPageCode) {
  if (path.Count <= 0) throw EABSException(emptyCode, "Index error: invalid position");
  Integer l = path.Count - 1;
  for (; l >= 0; --l) {
    const TABSKeyPathEntry& e = path.Entries[l];
    if (forward ? e.Position < e.EntryCount - 1 : e.Position >= 1) break;
  }
  if (l < 0) return false;
  path.Entries[l].Position += forward ? 1 : -1;
  for (Integer d = l + 1; d < path.Count; ++d) {
    TABSBTreePagePtr page = Open(pageManager, keyRef, session, path.Entries[d].PageNo);
    const Integer neighbour = forward ? page->GetNextPageNo() : page->GetPrevPageNo();
    if (neighbour == -1) throw EABSException(noPageCode, "Index error: invalid page number");
    TABSBTreePagePtr next = Open(pageManager, keyRef, session, neighbour);
    // Neighbours name each other; a chain that does not is damaged (and may run in a circle).
    if ((forward ? next->GetPrevPageNo() : next->GetNextPageNo()) != path.Entries[d].PageNo)
      throw EABSException(20153, "Invalid index page. Possible data corruption. Page No: %d", {neighbour});
    page = std::move(next);
    const Integer n = page->GetEntryCount();
    path.Entries[d] = {neighbour, forward ? 0 : n - 1, n};
  }
  return true;
}
