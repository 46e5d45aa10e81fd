// TStringList: the TStrings that keeps its items itself, optionally sorted in locale order
// with a duplicates policy, and announces changes through OnChanging/OnChange.
//
// Sorted lists keep each item's locale sort key beside it, so that Find compares bytes
// instead of calling the collator, and the items in chunks (string_items.h), so that
// millions of insertions stay fast. The order is exactly that of CompareStrings.
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/list.h"
#include "platform/classes/string_items.h"
#include "platform/classes/strings_base.h"

class TStringList;

// < 0 when the item at index1 sorts before the one at index2, 0 when equal, > 0 after.
using TStringListSortCompare = std::function<Integer(TStringList* list, Integer index1, Integer index2)>;
using TNotifyEvent = std::function<void(TObject* sender)>;

class TStringList : public TStrings {
 public:
  TStringList() = default;
  // Objects are not freed: the list never owns them. No event fires.
  ~TStringList() override;

  Integer Count() const override { return items_.size(); }
  AnsiString Strings(Integer index) const override;
  // Raises EStringListError "Operation not allowed on sorted string list" when Sorted.
  void SetStrings(Integer index, const AnsiString& s) override;
  TObject* Objects(Integer index) const override;
  void SetObjects(Integer index, TObject* object) override;

  // Unsorted: appends. Sorted: inserts at its place; an item equal to one present is
  // dropped under dupIgnore (the result is the present item's index) and raises
  // EStringListError "String list does not allow duplicates" under dupError.
  Integer Add(const AnsiString& s) override;
  Integer AddObject(const AnsiString& s, TObject* object) override;
  // Raise "Operation not allowed on sorted string list" when Sorted.
  void Insert(Integer index, const AnsiString& s) override;
  void InsertObject(Integer index, const AnsiString& s, TObject* object) override;
  void Delete(Integer index) override;
  void Clear() override;
  // Allowed on a sorted list too; the caller then owns the order.
  void Exchange(Integer index1, Integer index2) override;
  // Raises "Operation not allowed on sorted string list" when Sorted, before any change.
  void Move(Integer curIndex, Integer newIndex) override;

  // Sorted: binary search. Unsorted: the first equal item.
  Integer IndexOf(const AnsiString& s) const override;
  AnsiString GetText() const override;
  // Binary search for s in a list in CompareStrings order: true when found. index is the
  // first item not less than s (where s would be inserted). Meaningless on an unsorted list.
  bool Find(const AnsiString& s, Integer& index) const;

  // Orders the items by CompareStrings / by compare with the classic quick sort (items
  // that compare equal may change places). Does nothing on a sorted list.
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  bool GetSorted() const { return sorted_; }
  // Turning on sorts the list; items equal under the comparison all stay.
  void SetSorted(bool value);
  TDuplicates GetDuplicates() const { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  bool GetCaseSensitive() const { return caseSensitive_; }
  // A sorted list is sorted again in the new order.
  void SetCaseSensitive(bool value);

  // At least Count(). REQUIRES value >= Count(), else EStringListError "List capacity out
  // of bounds (%d)".
  Integer Capacity() const override;
  void SetCapacity(Integer value) override;

  // Fired before and after every change, except inside BeginUpdate/EndUpdate, which fire
  // them once around the whole update.
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  // AnsiCompareStr when CaseSensitive, else AnsiCompareText. Final: sorted lists search by
  // sort keys of the same order.
  Integer CompareStrings(const AnsiString& s1, const AnsiString& s2) const final;
  void SetUpdateState(bool updating) override;
  virtual void Changed();
  virtual void Changing();

 private:
  // The sort key of s in this list's order.
  std::string KeyOf(const AnsiString& s) const;
  void CheckIndex(Integer index) const;
  void InsertItem(Integer index, StringItem item);
  // Computes every item's sort key and orders the items by them; keeps the keys when keep.
  // Fires no event.
  void SortByKeys(bool keep);

  StringItems items_;               // the items, with keys while sorted_
  Integer capacity_ = 0;            // the capacity last asked for
  bool sorted_ = false;             // kept in CompareStrings order
  TDuplicates duplicates_ = dupIgnore;  // policy of a sorted list
  bool caseSensitive_ = false;      // which locale comparison
};
