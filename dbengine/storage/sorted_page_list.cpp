#include "dbengine/storage/sorted_page_list.h"

#include <algorithm>

#include "dbengine/foundation/abs_exception.h"

Integer TABSSortedPageList::IndexOf(Integer pageNo) const {
  // A scan asks for the same page once per record, an insert for the same few pages (index
  // root and leaf, record page, table header) once per record: the last answer for the
  // number's slot is tried first (when the number occurs once, any search finds that entry).
  Integer& hint = lastFound_[static_cast<std::size_t>(pageNo) % kFoundSlots];
  const std::size_t n = keys_.size(), last = static_cast<std::size_t>(hint);
  if (last < n && keys_[last] == pageNo && (last == 0 || keys_[last - 1] != pageNo) &&
      (last + 1 == n || keys_[last + 1] != pageNo))
    return hint;
  const Integer found = Search(pageNo);
  if (found >= 0) hint = found;
  return found;
}

Integer TABSSortedPageList::Search(Integer pageNo) const {
  Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer key = keys_[static_cast<std::size_t>(mid)];
    if (key == pageNo) return mid;
    if (key < pageNo)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

TABSPage* TABSSortedPageList::FindAndRemember(Integer pageNo) const {
  const Integer i = IndexOf(pageNo);
  if (i < 0) return nullptr;
  const auto at = static_cast<std::size_t>(i);
  if ((at == 0 || keys_[at - 1] != pageNo) && (at + 1 == keys_.size() || keys_[at + 1] != pageNo))
    recent_[RecentSlot(pageNo)] = {pageNo, pages_[at]};
  return pages_[at];
}

void TABSSortedPageList::Forget(Integer pageNo) {
  Recent& recent = recent_[RecentSlot(pageNo)];
  if (recent.PageNo == pageNo) recent = {};
}

void TABSSortedPageList::Add(TABSPage* page) {
  Forget(page->PageNo);  // the number may now occur twice
  const auto at = std::upper_bound(keys_.begin(), keys_.end(), page->PageNo) - keys_.begin();
  keys_.insert(keys_.begin() + at, page->PageNo);
  pages_.insert(pages_.begin() + at, page);
  Append(page);
}

void TABSSortedPageList::Delete(Integer pageNo) {
  const Integer count = Count();
  if (count == 0) throw EABSException(20165, "TSortedPageList.Delete - no elements in array!");
  const Integer i = count == 1 ? 0 : IndexOf(pageNo);
  if (i < 0)
    throw EABSException(20166, "TSortedPageList.Delete - element not found, key = %d, itemCount = %d", {pageNo, count});
  Unlink(pages_[static_cast<std::size_t>(i)]);
  Forget(keys_[static_cast<std::size_t>(i)]);
  keys_.erase(keys_.begin() + i);
  pages_.erase(pages_.begin() + i);
}

void TABSSortedPageList::DeleteFirst(Integer n) {
  for (Integer i = 0; i < n; ++i) {
    Unlink(pages_[static_cast<std::size_t>(i)]);
    Forget(keys_[static_cast<std::size_t>(i)]);
  }
  keys_.erase(keys_.begin(), keys_.begin() + n);
  pages_.erase(pages_.begin(), pages_.begin() + n);
}

void TABSSortedPageList::Touch(TABSPage* page) {
  // The last page used is the one used again while a scan reads its records: only a page of
  // this list can stand at its end.
  if (page == lruTail_ && page != nullptr) return;
  const Integer i = IndexOf(page->PageNo);
  if (i < 0 || pages_[static_cast<std::size_t>(i)] != page) throw EABSException(20167, "Page not found");
  Unlink(page);
  Append(page);
}

void TABSSortedPageList::Clear() {
  for (TABSPage* page : pages_) page->lruPrev_ = page->lruNext_ = nullptr;
  std::vector<Integer>().swap(keys_);
  std::vector<TABSPage*>().swap(pages_);
  recent_.fill({});
  lruHead_ = lruTail_ = lruCursor_ = nullptr;
  walking_ = false;
}

TABSPage* TABSSortedPageList::FindLeastRecentlyUsed() {
  walking_ = true;
  lruCursor_ = lruHead_;
  return lruHead_;
}

TABSPage* TABSSortedPageList::FindNextLeastRecentlyUsed() {
  if (!walking_) return FindLeastRecentlyUsed();
  TABSPage* next = lruCursor_ ? lruCursor_->lruNext_ : lruHead_;
  if (next) lruCursor_ = next;
  return next;
}

void TABSSortedPageList::Unlink(TABSPage* page) {
  // A walk standing on the page continues from the page before it.
  if (walking_ && lruCursor_ == page) lruCursor_ = page->lruPrev_;
  (page->lruPrev_ ? page->lruPrev_->lruNext_ : lruHead_) = page->lruNext_;
  (page->lruNext_ ? page->lruNext_->lruPrev_ : lruTail_) = page->lruPrev_;
  page->lruPrev_ = page->lruNext_ = nullptr;
}

void TABSSortedPageList::Append(TABSPage* page) {
  page->lruPrev_ = lruTail_;
  page->lruNext_ = nullptr;
  (lruTail_ ? lruTail_->lruNext_ : lruHead_) = page;
  lruTail_ = page;
}
