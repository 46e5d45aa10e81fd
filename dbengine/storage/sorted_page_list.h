// TABSSortedPageList: page objects sorted by page number, kept also in the order of their
// last Add or Touch, so that a cache can drop the pages used longest ago.
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "dbengine/storage/page.h"

class TABSSortedPageList : public TObject {
 public:
  TABSSortedPageList() = default;
  TABSSortedPageList(const TABSSortedPageList&) = delete;
  TABSSortedPageList& operator=(const TABSSortedPageList&) = delete;

  Integer Count() const { return static_cast<Integer>(keys_.size()); }
  // REQUIRES 0 <= i < Count(); entries are in ascending page number.
  TABSPage* GetPage(Integer i) const { return pages_[static_cast<std::size_t>(i)]; }

  // Binary search by page number: the page, or nullptr; its index, or -1.
  TABSPage* Find(Integer pageNo) const {
    // Every page fetch asks, mostly for one of the few pages it asked for last.
    const Recent& recent = recent_[RecentSlot(pageNo)];
    if (recent.Page != nullptr && recent.PageNo == pageNo) return recent.Page;
    return FindAndRemember(pageNo);
  }
  Integer IndexOf(Integer pageNo) const;
  // Inserts the page in page-number order (after an equal number) as the most recently used.
  // REQUIRES the page is in no list's order of use (it is in no list).
  void Add(TABSPage* page);
  // Removes the entry of pageNo (the page object is not freed). An empty list raises 20165
  // "TSortedPageList.Delete - no elements in array!"; a one-entry list loses its entry
  // whatever the number; otherwise a missing number raises 20166
  // "TSortedPageList.Delete - element not found, key = %d, itemCount = %d".
  void Delete(Integer pageNo);
  // Removes the first n entries at once (the page objects are not freed): a commit empties
  // its list from the front, which one entry at a time costs the whole list each time.
  // REQUIRES 0 <= n <= Count().
  void DeleteFirst(Integer n);
  // Makes the page the most recently used; a page not in the list raises 20167 "Page not found".
  void Touch(TABSPage* page);
  // Empties the list (page objects are not freed).
  void Clear();
  // The page used longest ago, remembered; then, one by one, the pages used after it.
  // nullptr when there is none. Deleting or touching pages in between keeps the walk.
  TABSPage* FindLeastRecentlyUsed();
  TABSPage* FindNextLeastRecentlyUsed();

 private:
  void Unlink(TABSPage* page);
  void Append(TABSPage* page);
  Integer Search(Integer pageNo) const;  // the binary search of IndexOf
  TABSPage* FindAndRemember(Integer pageNo) const;
  static std::size_t RecentSlot(Integer pageNo) { return static_cast<std::size_t>(pageNo) % kRecentSlots; }
  void Forget(Integer pageNo);  // the recent entry of the number, if any

  // Parallel arrays, so that the binary search reads only the numbers. Their storage only
  // grows (geometrically) until Clear: a cache whose count swings by one around a step
  // boundary must not reallocate on every swing.
  std::vector<Integer> keys_;     // page numbers, ascending
  std::vector<TABSPage*> pages_;  // the page of each number
  // The indexes IndexOf found last, one slot per page number modulo the slot count (checked
  // before use).
  static constexpr std::size_t kFoundSlots = 8;
  mutable std::array<Integer, kFoundSlots> lastFound_ = {-1, -1, -1, -1, -1, -1, -1, -1};
  // The pages Find found last, one slot per page number modulo the slot count. A slot only
  // ever names a page of the list whose number occurs once in it: Add of the same number and
  // Delete forget it, Clear forgets all.
  struct Recent {
    Integer PageNo = -1;
    TABSPage* Page = nullptr;  // nullptr: empty
  };
  static constexpr std::size_t kRecentSlots = 16;
  mutable std::array<Recent, kRecentSlots> recent_{};
  TABSPage* lruHead_ = nullptr;                      // used longest ago
  TABSPage* lruTail_ = nullptr;                      // used last
  TABSPage* lruCursor_ = nullptr;                    // the walk's last page; nullptr = before the head
  bool walking_ = false;                             // FindLeastRecentlyUsed has started a walk
};
