// The leaf and node halves of the B-tree operations: insertion and deletion (the splits and
// merges are the page's), exact lookup, conditional search, first and last entries and keys.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/storage/btree_page.h"
#include "dbengine/storage/record_id.h"

namespace {
// Bounds the descent of the operations that keep no path, so that a damaged tree whose
// child links form a cycle raises instead of recursing without end.
thread_local Integer descentDepth = 0;

class DescentGuard {
 public:
  DescentGuard() {
    if (++descentDepth > TABSKeyPath::MaxLevels) {
      --descentDepth;
      throw EABSException(20051, "Invalid index key path");
    }
  }
  ~DescentGuard() { --descentDepth; }
  DescentGuard(const DescentGuard&) = delete;
  DescentGuard& operator=(const DescentGuard&) = delete;
};
}  // namespace

// ---- leaf ----

Integer TABSBTreeLeafController::CompareEntry(bool, Integer, Integer i, const Byte* value, const Byte*) {
  return CompareEntryValues(value, Page->GetEntryValue(i), Page->KeyRef->ValueSize);
}

void TABSBTreeLeafController::Insert(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  Byte result;
  const Integer p = Page->FindInPage(true, session, 2, result, 0, value, key);
  Page->InsertEntryAt(key, value, p);
  if (Page->IsOverfull()) {
    Page->Split(session, path);
  } else {
    Page->SetDirty(true);
    path.Push(Page->GetPageNo(), p, Page->GetEntryCount());
  }
}

Integer TABSBTreeLeafController::Locate(Integer session, const Byte* key, const Byte* value) {
  const Integer n = Page->GetEntryCount();
  const Word size = Page->KeyRef->ValueSize;
  if (!key) {
    for (Integer i = 0; i < n; ++i)
      if (CompareEntryValues(value, Page->GetEntryValue(i), size) == 0) return i;
    return -1;
  }
  Byte result;
  Integer i = Page->FindInPage(true, session, 0, result, 0, value, key);
  if (result != fpFound) return -1;
  while (CompareEntryValues(value, Page->GetEntryValue(i), size) != 0) {
    if (++i >= n || Page->CompareWithEntry(key, i, false, session) != 0) return -1;
  }
  return i;
}

bool TABSBTreeLeafController::Delete(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  const Integer i = Locate(session, key, value);
  if (i < 0) return false;
  Page->DeleteEntryAt(i);
  Page->SetDirty(true);
  if (Page->IsUnderfull()) Page->TryMerge(session, path);
  return true;
}

void TABSBTreeLeafController::FreePages(Integer session, bool keepRoot) {
  if (Page->GetPageNo() == -1) return;
  if (!(keepRoot && Page->IsRoot())) Page->FreePageAtCommit(session, Page->GetPageNo());
}

bool TABSBTreeLeafController::FindExact(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  const Integer i = Locate(session, key, value);
  if (i < 0) return false;
  path.Push(Page->GetPageNo(), i, Page->GetEntryCount());
  return true;
}

bool TABSBTreeLeafController::First(Integer, TABSKeyPath& path) {
  const Integer n = Page->GetEntryCount();
  if (n == 0) return false;
  path.Push(Page->GetPageNo(), 0, n);
  return true;
}

bool TABSBTreeLeafController::Last(Integer, TABSKeyPath& path) {
  const Integer n = Page->GetEntryCount();
  if (n == 0) return false;
  path.Push(Page->GetPageNo(), n - 1, n);
  return true;
}

bool TABSBTreeLeafController::Search(Integer session, bool forward, TABSKeyPath& path, Byte condition,
                                     const Byte* key) {
  const Integer n = Page->GetEntryCount();
  if (n == 0) return false;
  Integer position = -1;
  if (!key) {
    position = forward ? 0 : n - 1;
  } else {
    Byte result;
    auto find = [&](Byte mode) { return Page->FindInPage(true, session, mode, result, 0, nullptr, key); };
    switch (condition) {
      case scEqual: {
        const Integer p = find(forward ? 0 : 1);
        if (result == fpFound) position = p;
        break;
      }
      case scLess: {
        const Integer p = find(0);
        if (forward)
          position = p > 0 ? 0 : -1;
        else
          position = p - 1;
        break;
      }
      case scGreater: {
        Integer p = find(1);
        if (result == fpFound) ++p;
        if (p < n) position = forward ? p : n - 1;
        break;
      }
      case scLessOrEqual: {
        if (forward) {
          const Integer p = find(0);
          position = (result == fpFound || p > 0) ? 0 : -1;
        } else {
          const Integer p = find(1);
          position = result == fpFound ? p : p - 1;
        }
        break;
      }
      case scGreaterOrEqual: {
        const Integer p = find(forward ? 0 : 2);
        if (p < n) position = forward ? p : n - 1;
        break;
      }
      default:
        break;
    }
  }
  if (position < 0 || position >= n) return false;
  path.Push(Page->GetPageNo(), position, n);
  return true;
}

void TABSBTreeLeafController::GetFirstKey(Integer, Byte* key) {
  if (Page->GetEntryCount() == 0)
    std::memset(key, 0, static_cast<std::size_t>(Page->GetKeySize()));
  else
    std::memcpy(key, Page->GetEntryKey(0), static_cast<std::size_t>(Page->GetKeySize()));
}

void TABSBTreeLeafController::GetLastKey(Integer, Byte* key) {
  const Integer n = Page->GetEntryCount();
  if (n == 0)
    std::memset(key, 0, static_cast<std::size_t>(Page->GetKeySize()));
  else
    std::memcpy(key, Page->GetEntryKey(n - 1), static_cast<std::size_t>(Page->GetKeySize()));
}

void TABSBTreeLeafController::GetFirstKeyValue(Integer session, Byte* key, Byte* value) {
  GetFirstKey(session, key);
  if (Page->GetEntryCount() > 0) std::memcpy(value, Page->GetEntryValue(0), Page->KeyRef->ValueSize);
}

void TABSBTreeLeafController::GetLastKeyValue(Integer session, Byte* key, Byte* value) {
  GetLastKey(session, key);
  const Integer n = Page->GetEntryCount();
  if (n > 0) std::memcpy(value, Page->GetEntryValue(n - 1), Page->KeyRef->ValueSize);
}

// ---- node ----

Integer TABSBTreeNodeController::CompareEntry(bool, Integer session, Integer i, const Byte* value, const Byte* key) {
  // A tie with a separator is settled by the child's actual first entry: the keys compare
  // with resolve on, the given value as the first record id and the first entry's value as
  // the second, so that a tie on a prefix column is settled by the two records' whole
  // values, as the leaves order them, rather than by the record ids alone.
  TABSBTreePagePtr child = Page->GetPage(session, Page->GetChild(i));
  std::vector<Byte> firstKey(static_cast<std::size_t>(Page->GetKeySize()));
  std::vector<Byte> firstValue(Page->KeyRef->ValueSize);
  child->GetFirstKeyValue(session, firstKey.data(), firstValue.data());
  const Integer r = Page->KeyRef->CompareStoredKeys(key, firstKey.data(), true, session, value, firstValue.data());
  return r != 0 ? r : CompareEntryValues(value, firstValue.data(), Page->KeyRef->ValueSize);
}

Integer TABSBTreeNodeController::ChildFor(Integer session, const Byte* key, const Byte* value) {
  // (A node without entries is damaged: there is no child to take, not even entry 0's.)
  if (Page->GetEntryCount() == 0) throw EABSException(20024, "Internal index error");
  Byte result;
  Integer p = Page->FindInPage(false, session, 2, result, 1, value, key);
  if (result != fpFound) --p;
  return std::clamp(p, 0, Page->GetEntryCount() - 1);
}

void TABSBTreeNodeController::Insert(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  const Integer p = ChildFor(session, key, value);
  path.Push(Page->GetPageNo(), p, Page->GetEntryCount());
  TABSBTreePagePtr child = Page->GetPage(session, Page->GetChild(p));
  child->Insert(session, key, path, value);
}

bool TABSBTreeNodeController::Delete(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  const Integer p = ChildFor(session, key, value);
  path.Push(Page->GetPageNo(), p, Page->GetEntryCount());
  TABSBTreePagePtr child = Page->GetPage(session, Page->GetChild(p));
  return child->Delete(session, key, path, value);
}

void TABSBTreePage::Seek(Integer session, const Byte* key, const Byte* value, TABSKeyPath& path) {
  const Integer n = GetEntryCount();
  if (!IsLeaf()) {
    const Integer p = NodeController.ChildFor(session, key, value);
    path.Push(GetPageNo(), p, n);
    GetPage(session, GetChild(p))->Seek(session, key, value, path);
    return;
  }
  Byte result;
  path.Push(GetPageNo(), n == 0 ? 0 : FindInPage(true, session, 2, result, 0, value, key), n);
}

void TABSBTreeNodeController::FreePages(Integer session, bool keepRoot) {
  if (Page->GetPageNo() == -1) return;
  DescentGuard guard;
  for (Integer i = 0; i < Page->GetEntryCount(); ++i)
    Page->GetPage(session, Page->GetChild(i))->FreePages(session, false);
  if (!(keepRoot && Page->IsRoot())) Page->FreePageAtCommit(session, Page->GetPageNo());
}

void TABSBTreeNodeController::ChildRange(Integer session, Byte condition, const Byte* key, Integer& first,
                                         Integer& last) {
  const Integer n = Page->GetEntryCount();
  first = 0;
  last = n - 1;
  if (!key || n == 0) return;
  Byte result;
  auto find = [&](Byte mode) { return Page->FindInPage(false, session, mode, result, 1, nullptr, key); };
  // Keys with prefix columns: a node compares without resolve, so separators that tie with
  // the key on a prefix may lead to entries on either side of it. For < and > such children
  // are visited too (last: the last tying position rather than the one before the first;
  // first: the one before the first tying position rather than the last), and the leaves,
  // which compare whole values, decide. Other keys take the exact ranges below.
  const bool coarse = Page->KeyRef->HasPrefixColumns();
  switch (condition) {
    case scEqual: {
      const Integer p = find(0);
      first = p - 1;
      last = result == fpFound ? find(1) : first;
      break;
    }
    case scLess: {
      const Integer p = find(coarse ? 1 : 0);
      last = coarse && result == fpFound ? p : p - 1;
      break;
    }
    case scGreater: {
      const Integer p = find(coarse ? 0 : 1);
      first = result == fpFound && !coarse ? p : p - 1;
      break;
    }
    case scLessOrEqual: {
      const Integer p = find(1);
      last = result == fpFound ? p : p - 1;
      break;
    }
    case scGreaterOrEqual:
      first = find(0) - 1;
      break;
    default:
      break;
  }
  // Within the node's children. In a node of one entry, whose entry 0 the first probe of
  // FindInPage compares, the ranges above can give -1: as the first child, a child the node
  // does not have; as the last, a range without child 0 although entry 0's key bounds
  // nothing. Child 0 is visited instead, and its leaves decide.
  first = std::clamp(first, 0, n - 1);
  last = std::clamp(last, 0, n - 1);
}

bool TABSBTreeNodeController::FindExact(Integer session, const Byte* key, TABSKeyPath& path, const Byte* value) {
  Integer first, last;
  ChildRange(session, scEqual, key, first, last);
  for (Integer i = first; i <= last; ++i) {
    path.Push(Page->GetPageNo(), i, Page->GetEntryCount());
    if (Page->GetPage(session, Page->GetChild(i))->FindExact(session, key, path, value)) return true;
    path.Pop();
  }
  return false;
}

bool TABSBTreeNodeController::First(Integer session, TABSKeyPath& path) {
  if (Page->GetEntryCount() == 0) return false;
  path.Push(Page->GetPageNo(), 0, Page->GetEntryCount());
  return Page->GetPage(session, Page->GetChild(0))->First(session, path);
}

bool TABSBTreeNodeController::Last(Integer session, TABSKeyPath& path) {
  const Integer n = Page->GetEntryCount();
  if (n == 0) return false;
  path.Push(Page->GetPageNo(), n - 1, n);
  return Page->GetPage(session, Page->GetChild(n - 1))->Last(session, path);
}

bool TABSBTreeNodeController::Search(Integer session, bool forward, TABSKeyPath& path, Byte condition,
                                     const Byte* key) {
  Integer first, last;
  ChildRange(session, condition, key, first, last);
  if (first > last) return false;
  const Integer n = Page->GetEntryCount();
  for (Integer k = 0; k <= last - first; ++k) {
    const Integer i = forward ? first + k : last - k;
    path.Push(Page->GetPageNo(), i, n);
    if (Page->GetPage(session, Page->GetChild(i))->Search(session, forward, path, condition, key)) return true;
    path.Pop();
  }
  return false;
}

void TABSBTreeNodeController::GetFirstKey(Integer session, Byte* key) {
  DescentGuard guard;
  if (Page->GetEntryCount() == 0) throw EABSException(20024, "Internal index error");
  Page->GetPage(session, Page->GetChild(0))->GetFirstKey(session, key);
}

void TABSBTreeNodeController::GetLastKey(Integer session, Byte* key) {
  DescentGuard guard;
  if (Page->GetEntryCount() == 0) throw EABSException(20024, "Internal index error");
  Page->GetPage(session, Page->GetChild(Page->GetEntryCount() - 1))->GetLastKey(session, key);
}

void TABSBTreeNodeController::GetFirstKeyValue(Integer session, Byte* key, Byte* value) {
  DescentGuard guard;
  if (Page->GetEntryCount() == 0) throw EABSException(20024, "Internal index error");
  Page->GetPage(session, Page->GetChild(0))->GetFirstKeyValue(session, key, value);
}

void TABSBTreeNodeController::GetLastKeyValue(Integer session, Byte* key, Byte* value) {
  DescentGuard guard;
  if (Page->GetEntryCount() == 0) throw EABSException(20024, "Internal index error");
  Page->GetPage(session, Page->GetChild(Page->GetEntryCount() - 1))->GetLastKeyValue(session, key, value);
}
