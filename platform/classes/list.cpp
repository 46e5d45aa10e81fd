#include "platform/classes/list.h"

#include <algorithm>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"

void TList::Error(const char* message, Integer data) { throw EListError(message, {data}); }

void TList::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count()) Error(rtlmsg::SListIndexError, index);
}

void TList::SetCount(Integer count) {
  if (count < 0) Error(rtlmsg::SListCountError, count);
  if (count > Count())
    items_.resize(static_cast<std::size_t>(count), nullptr);
  else
    for (Integer i = Count() - 1; i >= count; --i) Delete(i);
}

void TList::SetCapacity(Integer capacity) {
  if (capacity < Count()) Error(rtlmsg::SListCapacityError, capacity);
  if (capacity < Capacity()) {
    std::vector<void*> shrunk;
    shrunk.reserve(static_cast<std::size_t>(capacity));
    shrunk.assign(items_.begin(), items_.end());
    items_.swap(shrunk);
  } else {
    items_.reserve(static_cast<std::size_t>(capacity));
  }
}

void* TList::Items(Integer index) const {
  CheckIndex(index);
  return items_[static_cast<std::size_t>(index)];
}

void TList::SetItems(Integer index, void* item) {
  CheckIndex(index);
  void* old = items_[static_cast<std::size_t>(index)];
  if (old == item) return;
  items_[static_cast<std::size_t>(index)] = item;
  if (old != nullptr) Notify(old, lnDeleted);
  if (item != nullptr) Notify(item, lnAdded);
}

Integer TList::Add(void* item) {
  items_.push_back(item);
  if (item != nullptr) Notify(item, lnAdded);
  return Count() - 1;
}

void TList::Insert(Integer index, void* item) {
  if (index < 0 || index > Count()) Error(rtlmsg::SListIndexError, index);
  items_.insert(items_.begin() + index, item);
  if (item != nullptr) Notify(item, lnAdded);
}

void TList::Delete(Integer index) {
  CheckIndex(index);
  void* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  if (item != nullptr) Notify(item, lnDeleted);
}

Integer TList::Remove(void* item) {
  const Integer index = IndexOf(item);
  if (index >= 0) Delete(index);
  return index;
}

void* TList::Extract(void* item) {
  const Integer index = IndexOf(item);
  if (index < 0) return nullptr;
  items_.erase(items_.begin() + index);
  Notify(item, lnExtracted);
  return item;
}

void TList::Clear() {
  SetCount(0);
  SetCapacity(0);
}

Integer TList::IndexOf(void* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<Integer>(it - items_.begin());
}

void TList::Exchange(Integer index1, Integer index2) {
  CheckIndex(index1);
  CheckIndex(index2);
  std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  void* item = items_[static_cast<std::size_t>(curIndex)];
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, item);
}

void TList::Pack() { std::erase(items_, nullptr); }

void TList::Sort(const TListSortCompare& compare) {
  std::stable_sort(items_.begin(), items_.end(), [&](void* a, void* b) { return compare(a, b) < 0; });
}

void TList::Notify(void*, TListNotification) {}
