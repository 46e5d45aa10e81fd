// TObjectList: a TList of objects that, while OwnsObjects is set, frees the objects it
// deletes (Delete, Remove, Clear, SetItems, its own destruction). Extract never frees.
#pragma once

#include <memory>

#include "platform/classes/list.h"

class TObjectList : public TList {
 public:
  explicit TObjectList(bool ownsObjects = true) : OwnsObjects(ownsObjects) {}
  ~TObjectList() override;

  TObject* Items(Integer index) const { return static_cast<TObject*>(TList::Items(index)); }
  void SetItems(Integer index, TObject* item) { TList::SetItems(index, item); }
  TObject* First() const { return Items(0); }
  TObject* Last() const { return Items(Count() - 1); }

  Integer Add(TObject* item) { return TList::Add(item); }
  // Hands the object to the list (which should own its objects).
  Integer Add(std::unique_ptr<TObject> item) { return TList::Add(item.release()); }
  void Insert(Integer index, TObject* item) { TList::Insert(index, item); }
  Integer Remove(TObject* item) { return TList::Remove(item); }
  TObject* Extract(TObject* item) { return static_cast<TObject*>(TList::Extract(item)); }
  Integer IndexOf(TObject* item) const { return TList::IndexOf(item); }

  bool OwnsObjects;

 protected:
  void Notify(void* item, TListNotification action) override;
};
