#include "platform/classes/string_list.h"

#include <algorithm>
#include <utility>

#include "platform/rtl/collation.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

namespace {

// The classic quick sort over the index range [l, r]: the middle item is the pivot and
// follows its item through exchanges. Given equal comparisons it permutes items exactly as
// the classic list does, so lists sort the same whichever comparison path computes the
// answers. The smaller side recurses and the larger loops, keeping the stack shallow; the
// two sides are disjoint, so the order of doing them does not change the result.
template <class Compare, class Exchange>
void QuickSort(Integer l, Integer r, const Compare& compare, const Exchange& exchange) {
  while (l < r) {
    Integer i = l;
    Integer j = r;
    Integer p = l + (r - l) / 2;
    do {
      while (compare(i, p) < 0) ++i;
      while (compare(j, p) > 0) --j;
      if (i <= j) {
        if (i != j) exchange(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - l < r - i) {
      QuickSort(l, j, compare, exchange);
      l = i;
    } else {
      QuickSort(i, r, compare, exchange);
      r = j;
    }
  }
}

}  // namespace

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
}

std::string TStringList::KeyOf(const AnsiString& s) const { return AnsiSortKey(s, !caseSensitive_); }

void TStringList::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count()) Error(rtlmsg::SListIndexError, index);
}

AnsiString TStringList::Strings(Integer index) const {
  CheckIndex(index);
  return items_.at(index).Text;
}

void TStringList::SetStrings(Integer index, const AnsiString& s) {
  if (sorted_) throw EStringListError(rtlmsg::SSortedListError);
  CheckIndex(index);
  Changing();
  items_.at(index).Text = s;
  Changed();
}

TObject* TStringList::Objects(Integer index) const {
  CheckIndex(index);
  return items_.at(index).Object;
}

void TStringList::SetObjects(Integer index, TObject* object) {
  CheckIndex(index);
  Changing();
  items_.at(index).Object = object;
  Changed();
}

Integer TStringList::Add(const AnsiString& s) { return AddObject(s, nullptr); }

Integer TStringList::AddObject(const AnsiString& s, TObject* object) {
  if (!sorted_) {
    const Integer index = Count();
    InsertItem(index, StringItem{s, object, {}});
    return index;
  }
  std::string key = KeyOf(s);
  const Integer index = items_.lowerBound(key);
  if (index < Count() && items_.at(index).Key == key) {
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError(rtlmsg::SDuplicateString);
  }
  InsertItem(index, StringItem{s, object, std::move(key)});
  return index;
}

void TStringList::Insert(Integer index, const AnsiString& s) { InsertObject(index, s, nullptr); }

void TStringList::InsertObject(Integer index, const AnsiString& s, TObject* object) {
  if (sorted_) throw EStringListError(rtlmsg::SSortedListError);
  if (index < 0 || index > Count()) Error(rtlmsg::SListIndexError, index);
  InsertItem(index, StringItem{s, object, {}});
}

void TStringList::InsertItem(Integer index, StringItem item) {
  Changing();
  items_.insert(index, std::move(item));
  Changed();
}

void TStringList::Delete(Integer index) {
  CheckIndex(index);
  Changing();
  items_.erase(index);
  Changed();
}

void TStringList::Clear() {
  if (Count() == 0) return;
  Changing();
  items_.clear();
  capacity_ = 0;
  Changed();
}

void TStringList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  std::swap(items_.at(index1), items_.at(index2));
  Changed();
}

void TStringList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  // Checked first: a sorted list must not lose the item between taking and re-inserting.
  if (sorted_) throw EStringListError(rtlmsg::SSortedListError);
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  Changing();
  items_.move(curIndex, newIndex);
  Changed();
}

Integer TStringList::IndexOf(const AnsiString& s) const {
  if (sorted_) {
    Integer index = 0;
    return Find(s, index) ? index : -1;
  }
  if (!caseSensitive_) return TStrings::IndexOf(s);
  // The case-sensitive comparison finds two texts equal only when their bytes are.
  Integer index = 0, found = -1;
  items_.forEach([&](const StringItem& item) {
    if (found < 0 && item.Text == s) found = index;
    ++index;
  });
  return found;
}

AnsiString TStringList::GetText() const {
  std::size_t size = 0;
  items_.forEach([&](const StringItem& item) { size += item.Text.size() + 2; });
  AnsiString text;
  text.reserve(size);
  items_.forEach([&](const StringItem& item) {
    text += item.Text;
    text += "\r\n";
  });
  return text;
}

bool TStringList::Find(const AnsiString& s, Integer& index) const {
  if (sorted_) {
    const std::string key = KeyOf(s);
    index = items_.lowerBound(key);
    return index < Count() && items_.at(index).Key == key;
  }
  Integer l = 0;
  Integer h = Count() - 1;
  bool found = false;
  while (l <= h) {
    const Integer i = l + (h - l) / 2;
    const Integer c = CompareStrings(items_.at(i).Text, s);
    if (c < 0) {
      l = i + 1;
    } else {
      h = i - 1;
      if (c == 0) found = true;
    }
  }
  index = l;
  return found;
}

void TStringList::SortByKeys(bool keep) {
  std::vector<StringItem> all = items_.takeAll();
  for (StringItem& item : all) item.Key = KeyOf(item.Text);
  QuickSort(
      0, static_cast<Integer>(all.size()) - 1,
      [&](Integer a, Integer b) { return all[static_cast<std::size_t>(a)].Key.compare(all[static_cast<std::size_t>(b)].Key); },
      [&](Integer a, Integer b) { std::swap(all[static_cast<std::size_t>(a)], all[static_cast<std::size_t>(b)]); });
  if (!keep)
    for (StringItem& item : all) std::string().swap(item.Key);
  items_.assign(std::move(all));
}

void TStringList::Sort() {
  if (sorted_ || Count() <= 1) return;
  Changing();
  SortByKeys(false);
  Changed();
}

void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (sorted_ || Count() <= 1) return;
  Changing();
  QuickSort(
      0, Count() - 1, [&](Integer a, Integer b) { return compare(this, a, b); },
      [&](Integer a, Integer b) { std::swap(items_.at(a), items_.at(b)); });
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (value == sorted_) return;
  if (value) {
    if (Count() > 1) Changing();
    SortByKeys(true);
    sorted_ = true;
    if (Count() > 1) Changed();
  } else {
    items_.forEach([](StringItem& item) { std::string().swap(item.Key); });
    sorted_ = false;
  }
}

void TStringList::SetCaseSensitive(bool value) {
  if (value == caseSensitive_) return;
  caseSensitive_ = value;
  // The keys and the order belong to the old comparison; both are rebuilt.
  if (sorted_) {
    Changing();
    SortByKeys(true);
    Changed();
  }
}

Integer TStringList::Capacity() const { return std::max(capacity_, Count()); }

void TStringList::SetCapacity(Integer value) {
  if (value < Count()) Error(rtlmsg::SListCapacityError, value);
  capacity_ = value;
}

Integer TStringList::CompareStrings(const AnsiString& s1, const AnsiString& s2) const {
  return caseSensitive_ ? AnsiCompareStr(s1, s2) : AnsiCompareText(s1, s2);
}

void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}
