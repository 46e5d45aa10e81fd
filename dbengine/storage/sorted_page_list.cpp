#include "dbengine/storage/sorted_page_list.h"

#include <cstring>

#include "dbengine/foundation/abs_exception.h"

Integer TABSSortedPageList::IndexOf(Integer pageNo) const {
  Integer lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const Integer mid = lo + (hi - lo) / 2;
    const Integer key = entries_[mid].PageNo;
    if (key == pageNo) return mid;
    if (key < pageNo)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return -1;
}

TABSPage* TABSSortedPageList::Find(Integer pageNo) const {
  const Integer i = IndexOf(pageNo);
  return i < 0 ? nullptr : entries_[i].Page;
}

void TABSSortedPageList::Add(TABSPage* page) {
  Integer lo = 0, hi = Count();
  while (lo < hi) {
    const Integer mid = lo + (hi - lo) / 2;
    if (entries_[mid].PageNo <= page->PageNo)
      lo = mid + 1;
    else
      hi = mid;
  }
  const Integer count = Count();
  entries_.SetCount(count + 1);
  Entry* e = entries_.data();
  std::memmove(e + lo + 1, e + lo, sizeof(Entry) * static_cast<std::size_t>(count - lo));
  e[lo] = Entry{page->PageNo, page, ++useCounter_};
  Append(page);
}

void TABSSortedPageList::Delete(Integer pageNo) {
  const Integer count = Count();
  if (count == 0) throw EABSException(20165, "TSortedPageList.Delete - no elements in array!");
  const Integer i = count == 1 ? 0 : IndexOf(pageNo);
  if (i < 0)
    throw EABSException(20166, "TSortedPageList.Delete - element not found, key = %d, itemCount = %d",
                        {pageNo, count});
  Unlink(entries_[i].Page);
  Entry* e = entries_.data();
  std::memmove(e + i, e + i + 1, sizeof(Entry) * static_cast<std::size_t>(count - i - 1));
  entries_.SetCount(count - 1);
}

void TABSSortedPageList::Touch(TABSPage* page) {
  const Integer i = IndexOf(page->PageNo);
  if (i < 0 || entries_[i].Page != page) throw EABSException(20167, "Page not found");
  entries_[i].LastUse = ++useCounter_;
  Unlink(page);
  Append(page);
}

void TABSSortedPageList::Clear() {
  for (Integer i = 0; i < Count(); ++i) entries_[i].Page->lruPrev_ = entries_[i].Page->lruNext_ = nullptr;
  entries_.SetCount(0);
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
