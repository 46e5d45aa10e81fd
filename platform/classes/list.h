// TList: an ordered list of untyped pointers, and the duplicates policy shared by the
// lists that can refuse duplicates.
#pragma once

#include <functional>
#include <vector>

#include "platform/classes/object.h"

enum TDuplicates { dupIgnore, dupAccept, dupError };
enum TListNotification { lnAdded, lnExtracted, lnDeleted };

// < 0 when item1 sorts before item2, 0 when equal, > 0 after.
using TListSortCompare = std::function<Integer(void* item1, void* item2)>;

class TList : public TObject {
 public:
  TList() = default;
  // Does not call Notify: a class that overrides Notify clears the list in its own
  // destructor.
  ~TList() override = default;

  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // Grows with nullptr items or shrinks (Delete from the end). REQUIRES count >= 0, else
  // EListError "List count out of bounds (%d)".
  void SetCount(Integer count);
  Integer Capacity() const { return static_cast<Integer>(items_.capacity()); }
  // REQUIRES capacity >= Count(), else EListError "List capacity out of bounds (%d)".
  void SetCapacity(Integer capacity);

  // Index-checked access: EListError "List index out of bounds (%d)" outside 0..Count()-1.
  void* Items(Integer index) const;
  void SetItems(Integer index, void* item);
  void* First() const { return Items(0); }
  void* Last() const { return Items(Count() - 1); }

  // Appends; returns the new item's index.
  Integer Add(void* item);
  // REQUIRES 0 <= index <= Count().
  void Insert(Integer index, void* item);
  // REQUIRES 0 <= index < Count().
  void Delete(Integer index);
  // Deletes the first occurrence; returns its former index or -1.
  Integer Remove(void* item);
  // Removes the first occurrence without deleting it (lnExtracted); returns item, or
  // nullptr when absent.
  void* Extract(void* item);
  void Clear();
  Integer IndexOf(void* item) const;
  void Exchange(Integer index1, Integer index2);
  // Moves the item at curIndex to newIndex, shifting the ones between.
  void Move(Integer curIndex, Integer newIndex);
  // Removes the nullptr items.
  void Pack();
  // Orders the items by compare; items that compare equal keep their relative order.
  void Sort(const TListSortCompare& compare);

  // Raw view of the items, valid until the next change.
  void* const* List() const { return items_.data(); }

 protected:
  // Called after an item was added and after one was extracted or deleted.
  virtual void Notify(void* item, TListNotification action);
  [[noreturn]] static void Error(const char* message, Integer data);

 private:
  void CheckIndex(Integer index) const;

  std::vector<void*> items_;  // in list order; nullptr allowed
};
