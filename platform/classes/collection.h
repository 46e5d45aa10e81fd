// TCollection and TCollectionItem: an owned, ordered list of items of one class, such as
// grid columns or footers. Items know their collection; a collection frees its items.
// TOwnedCollection adds the persistent that owns the collection, for naming and streaming.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/persistent.h"

class TCollection;
class TCollectionItem;

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

// The class of a collection's items: how to create one and how to recognise one.
// ItemClassOf<T>() builds it for a T constructible from a TCollection*.
struct TCollectionItemClass {
  AnsiString Name;                                           // the class name
  std::function<std::unique_ptr<TCollectionItem>()> Create;  // a new item in no collection
  std::function<bool(const TCollectionItem*)> Is;            // true for items of this class
};

template <class T>
TCollectionItemClass ItemClassOf() {
  return TCollectionItemClass{ClassNameOf(typeid(T)), [] { return std::make_unique<T>(nullptr); },
                              [](const TCollectionItem* item) { return dynamic_cast<const T*>(item) != nullptr; }};
}

class TCollectionItem : public TPersistent {
 public:
  // An item added at the end of collection (nullptr: in none). The collection's Notify and
  // Update run before a derived class's members are constructed, so classes whose
  // collection reacts to their fields are created with TCollection::Add instead, which
  // inserts the item once it is complete.
  explicit TCollectionItem(TCollection* collection);
  // Leaves the collection (cnExtracting, then the collection's Changed).
  ~TCollectionItem() override;

  TCollection* GetCollection() const { return collection_; }
  // Moves the item to the end of value (nullptr: out of any collection), taking a new ID
  // there. Raises EListError "Invalid property value" when value's ItemClass does not
  // accept this item; then nothing changes.
  void SetCollection(TCollection* value);

  // Unique within the collection for its lifetime: the count of items it had inserted
  // before this one.
  Integer ID() const { return id_; }
  // Position in the collection; -1 when in none. Setting moves the item (EListError
  // outside 0..Count-1) and reports a change of all items.
  Integer GetIndex() const;
  void SetIndex(Integer value);

  // The text designers show; the default is the class name. Setting reports a change.
  virtual AnsiString GetDisplayName();
  virtual void SetDisplayName(const AnsiString& value);

  TPersistent* GetOwner() override;
  // "<collection's name path>[<index>]", or the class name outside a collection.
  AnsiString GetNamePath() override;

 protected:
  // Reports a change of this item (allItems false) or of the collection's order or set
  // (true) to the collection's Update, unless an update is in progress.
  void Changed(bool allItems);

 private:
  friend class TCollection;

  TCollection* collection_ = nullptr;  // the collection listing this item, or nullptr
  Integer id_ = 0;                     // assigned by the collection on insertion
};

class TCollection : public TPersistent {
 public:
  explicit TCollection(TCollectionItemClass itemClass);
  // Frees the items, last first, without Update. Notify overrides are gone by then: a
  // collection that must hear of its items' removal calls Clear in its own destructor.
  ~TCollection() override;

  const TCollectionItemClass& ItemClass() const { return itemClass_; }
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // REQUIRES 0 <= index < Count(), else EListError "List index out of bounds (%d)".
  TCollectionItem* Items(Integer index) const;
  // Assigns value to the item at index.
  void SetItems(Integer index, TCollectionItem* value);

  // A new item of ItemClass at the end; the collection owns it.
  TCollectionItem* Add();
  // A new item at index. REQUIRES 0 <= index <= Count(), else EListError and no item.
  TCollectionItem* Insert(Integer index);
  // Frees the item at index (cnDeleting, then cnExtracting). REQUIRES 0 <= index < Count().
  void Delete(Integer index);
  // Frees every item, last first, inside one update.
  void Clear();

  // Changes between BeginUpdate and the matching EndUpdate are reported once, at the end,
  // as a change of all items.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  Integer UpdateCount() const { return updateCount_; }

  // The item with that ID, or nullptr.
  TCollectionItem* FindItemID(Integer id) const;

  // Copies another collection: Clear, then Add and Assign per source item, in one update.
  void Assign(TPersistent* source) override;

  // "<owner's name path>.<PropName>" when the owner and the property name are known, else
  // the class name.
  AnsiString GetNamePath() override;
  // The owner's property that holds this collection, for GetNamePath. Empty by default.
  AnsiString PropName;

 protected:
  friend class TCollectionItem;

  // item was added (cnAdded, after insertion), is being removed (cnExtracting, still
  // listed) or is about to be freed by Delete (cnDeleting).
  virtual void Notify(TCollectionItem* item, TCollectionNotification action);
  // item changed, or (nullptr) the set or order of items did. Default: nothing.
  virtual void Update(TCollectionItem* item);
  // Calls Update(nullptr) unless an update is in progress.
  void Changed();

 private:
  void InsertItem(TCollectionItem* item);
  void RemoveItem(TCollectionItem* item);
  void MoveItem(Integer curIndex, Integer newIndex);
  // Takes the item out of the collection, then frees it, so that notifications see the
  // whole item rather than what its base destructor leaves.
  static void FreeItem(TCollectionItem* item);

  TCollectionItemClass itemClass_;       // creates and recognises items
  std::vector<TCollectionItem*> items_;  // owned, in order
  Integer nextId_ = 0;                   // ID of the next inserted item
  Integer updateCount_ = 0;              // BeginUpdate nesting
};

class TOwnedCollection : public TCollection {
 public:
  TOwnedCollection(TPersistent* owner, TCollectionItemClass itemClass)
      : TCollection(std::move(itemClass)), owner_(owner) {}

  TPersistent* GetOwner() override { return owner_; }

 private:
  TPersistent* owner_;  // not owned; outlives the collection
};
