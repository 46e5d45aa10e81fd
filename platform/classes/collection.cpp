#include "platform/classes/collection.h"

#include <algorithm>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"

// --- TCollectionItem ---

TCollectionItem::TCollectionItem(TCollection* collection) {
  // The class check needs the finished object; the creator vouches for it here.
  if (collection != nullptr) collection->InsertItem(this);
}

TCollectionItem::~TCollectionItem() {
  if (collection_ != nullptr) collection_->RemoveItem(this);
}

void TCollectionItem::SetCollection(TCollection* value) {
  if (value == collection_) return;
  if (value != nullptr && value->itemClass_.Is && !value->itemClass_.Is(this))
    throw EListError(rtlmsg::SInvalidProperty);
  if (collection_ != nullptr) collection_->RemoveItem(this);
  if (value != nullptr) value->InsertItem(this);
}

Integer TCollectionItem::GetIndex() const {
  if (collection_ == nullptr) return -1;
  const auto& items = collection_->items_;
  return static_cast<Integer>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(Integer value) {
  const Integer current = GetIndex();
  if (current < 0 || current == value) return;
  collection_->MoveItem(current, value);
  Changed(true);
}

AnsiString TCollectionItem::GetDisplayName() { return ClassName(); }

void TCollectionItem::SetDisplayName(const AnsiString&) { Changed(false); }

TPersistent* TCollectionItem::GetOwner() { return collection_; }

AnsiString TCollectionItem::GetNamePath() {
  if (collection_ == nullptr) return ClassName();
  return Format("%s[%d]", {collection_->GetNamePath(), GetIndex()});
}

void TCollectionItem::Changed(bool allItems) {
  if (collection_ != nullptr && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

// --- TCollection ---

TCollection::TCollection(TCollectionItemClass itemClass) : itemClass_(std::move(itemClass)) {}

TCollection::~TCollection() {
  // Held above zero for good: nothing is reported to Update while the collection goes.
  updateCount_ = 1;
  while (!items_.empty()) FreeItem(items_.back());
}

TCollectionItem* TCollection::Items(Integer index) const {
  if (index < 0 || index >= Count()) throw EListError(rtlmsg::SListIndexError, {index});
  return items_[static_cast<std::size_t>(index)];
}

void TCollection::SetItems(Integer index, TCollectionItem* value) { Items(index)->Assign(value); }

TCollectionItem* TCollection::Add() {
  std::unique_ptr<TCollectionItem> item = itemClass_.Create();
  item->SetCollection(this);
  return item.release();
}

TCollectionItem* TCollection::Insert(Integer index) {
  // Checked first, so a bad index leaves no stray item at the end.
  if (index < 0 || index > Count()) throw EListError(rtlmsg::SListIndexError, {index});
  TCollectionItem* item = Add();
  item->SetIndex(index);
  return item;
}

void TCollection::Delete(Integer index) {
  TCollectionItem* item = Items(index);
  Notify(item, cnDeleting);
  FreeItem(item);
}

void TCollection::Clear() {
  if (items_.empty()) return;
  BeginUpdate();
  try {
    while (!items_.empty()) FreeItem(items_.back());
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCollection::BeginUpdate() { ++updateCount_; }

void TCollection::EndUpdate() {
  --updateCount_;
  Changed();
}

TCollectionItem* TCollection::FindItemID(Integer id) const {
  for (TCollectionItem* item : items_)
    if (item->id_ == id) return item;
  return nullptr;
}

void TCollection::Assign(TPersistent* source) {
  auto* other = dynamic_cast<TCollection*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  BeginUpdate();
  try {
    Clear();
    for (TCollectionItem* item : other->items_) Add()->Assign(item);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

AnsiString TCollection::GetNamePath() {
  TPersistent* owner = GetOwner();
  if (owner == nullptr || PropName.empty()) return ClassName();
  const AnsiString ownerPath = owner->GetNamePath();
  if (ownerPath.empty()) return ClassName();
  return ownerPath + "." + PropName;
}

void TCollection::Notify(TCollectionItem*, TCollectionNotification) {}

void TCollection::Update(TCollectionItem*) {}

void TCollection::Changed() {
  if (updateCount_ == 0) Update(nullptr);
}

void TCollection::InsertItem(TCollectionItem* item) {
  items_.push_back(item);
  item->collection_ = this;
  item->id_ = nextId_++;
  Notify(item, cnAdded);
  Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
  Notify(item, cnExtracting);
  auto it = std::find(items_.begin(), items_.end(), item);
  if (it != items_.end()) items_.erase(it);
  item->collection_ = nullptr;
  Changed();
}

void TCollection::MoveItem(Integer curIndex, Integer newIndex) {
  if (newIndex < 0 || newIndex >= Count()) throw EListError(rtlmsg::SListIndexError, {newIndex});
  TCollectionItem* item = items_[static_cast<std::size_t>(curIndex)];
  items_.erase(items_.begin() + curIndex);
  items_.insert(items_.begin() + newIndex, item);
}

void TCollection::FreeItem(TCollectionItem* item) {
  std::unique_ptr<TCollectionItem> owned(item);
  item->SetCollection(nullptr);
}
