#include "platform/classes/collection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace {

class TNamedItem : public TCollectionItem {
 public:
  explicit TNamedItem(TCollection* collection) : TCollectionItem(collection) {}
  AnsiString GetDisplayName() override { return Title.empty() ? TCollectionItem::GetDisplayName() : Title; }
  void SetDisplayName(const AnsiString& value) override {
    Title = value;
    TCollectionItem::SetDisplayName(value);
  }
  void Assign(TPersistent* source) override {
    if (auto* other = dynamic_cast<TNamedItem*>(source)) {
      Title = other->Title;
      Changed(false);
      return;
    }
    TCollectionItem::Assign(source);
  }
  AnsiString Title;
};

class TOtherItem : public TCollectionItem {
 public:
  explicit TOtherItem(TCollection* collection) : TCollectionItem(collection) {}
};

// Records notifications and updates as text, reading the item's fields to prove that the
// item is whole whenever the collection hears of it.
class TLoggingCollection : public TCollection {
 public:
  TLoggingCollection() : TCollection(ItemClassOf<TNamedItem>()) {}
  std::vector<AnsiString> Log;

 protected:
  void Notify(TCollectionItem* item, TCollectionNotification action) override {
    static const char* const kNames[] = {"added", "extracting", "deleting"};
    Log.push_back(AnsiString(kNames[action]) + " " + static_cast<TNamedItem*>(item)->Title + " #" +
                  std::to_string(item->ID()));
  }
  void Update(TCollectionItem* item) override {
    Log.push_back(item == nullptr ? "update all" : "update " + static_cast<TNamedItem*>(item)->Title);
  }
};

class TOwnerThing : public TPersistent {
 public:
  AnsiString GetNamePath() override { return "Grid1"; }
};

}  // namespace

TEST(Collection, NotificationsAndUpdatesInOrder) {
  TLoggingCollection c;
  auto* a = static_cast<TNamedItem*>(c.Add());
  a->SetDisplayName("A");
  auto* b = static_cast<TNamedItem*>(c.Insert(0));
  b->Title = "B";
  EXPECT_EQ(a->GetIndex(), 1);
  c.Log.clear();
  c.Delete(0);
  EXPECT_EQ(c.Log, (std::vector<AnsiString>{"deleting B #1", "extracting B #1", "update all"}));
  c.Log.clear();
  c.Clear();
  EXPECT_EQ(c.Log, (std::vector<AnsiString>{"extracting A #0", "update all"}));
  EXPECT_EQ(c.Count(), 0);
}

TEST(Collection, AddReportsOnceTheItemIsComplete) {
  TLoggingCollection c;
  c.Add();
  c.Add()->SetDisplayName("x");
  EXPECT_EQ(c.Log, (std::vector<AnsiString>{"added  #0", "update all", "added  #1", "update all", "update x"}));
}

TEST(Collection, UpdatesAreHeldUntilTheLastEndUpdate) {
  TLoggingCollection c;
  c.BeginUpdate();
  c.BeginUpdate();
  c.Add();
  c.Add()->SetIndex(0);
  c.EndUpdate();
  EXPECT_EQ(c.Log, (std::vector<AnsiString>{"added  #0", "added  #1"}));
  c.EndUpdate();
  EXPECT_EQ(c.Log.back(), "update all");
  EXPECT_EQ(c.UpdateCount(), 0);
}

TEST(Collection, IdsAreUniqueAndFoundAfterMoves) {
  TCollection c(ItemClassOf<TNamedItem>());
  TCollectionItem* items[4];
  for (auto*& item : items) item = c.Add();
  c.Delete(1);
  TCollectionItem* fresh = c.Add();
  EXPECT_EQ(fresh->ID(), 4);  // IDs are never reused
  items[3]->SetIndex(0);
  EXPECT_EQ(c.FindItemID(3), items[3]);
  EXPECT_EQ(c.FindItemID(1), nullptr);
  EXPECT_EQ(c.Items(0), items[3]);
  EXPECT_THROW(items[0]->SetIndex(9), EListError);
  EXPECT_THROW(c.Items(4), EListError);
  EXPECT_THROW(c.Insert(6), EListError);
  EXPECT_EQ(c.Count(), 4);  // a refused Insert leaves no stray item
}

TEST(Collection, ItemsMoveBetweenCollectionsOfTheirClassOnly) {
  TCollection first(ItemClassOf<TNamedItem>());
  TCollection second(ItemClassOf<TNamedItem>());
  TCollection others(ItemClassOf<TOtherItem>());
  TCollectionItem* item = first.Add();
  item->SetCollection(&second);
  EXPECT_EQ(first.Count(), 0);
  EXPECT_EQ(second.Items(0), item);
  try {
    item->SetCollection(&others);
    FAIL();
  } catch (const EListError& e) {
    EXPECT_EQ(e.Message, "Invalid property value");
  }
  EXPECT_EQ(item->GetCollection(), &second);
}

TEST(Collection, ItemFreedDirectlyLeavesItsCollection) {
  TCollection c(ItemClassOf<TNamedItem>());
  c.Add();
  delete c.Add();
  EXPECT_EQ(c.Count(), 1);
}

TEST(Collection, AssignCopiesItemsThroughTheirAssign) {
  TCollection source(ItemClassOf<TNamedItem>());
  static_cast<TNamedItem*>(source.Add())->Title = "one";
  static_cast<TNamedItem*>(source.Add())->Title = "two";
  TLoggingCollection target;
  target.Add();
  target.Log.clear();
  target.Assign(&source);
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(static_cast<TNamedItem*>(target.Items(1))->Title, "two");
  EXPECT_EQ(target.Log.back(), "update all");
  EXPECT_EQ(std::count(target.Log.begin(), target.Log.end(), "update all"), 1);
}

TEST(Collection, NamesAndOwner) {
  TOwnerThing owner;
  TOwnedCollection c(&owner, ItemClassOf<TNamedItem>());
  EXPECT_EQ(c.GetOwner(), &owner);
  EXPECT_EQ(c.GetNamePath(), "TOwnedCollection");  // no property name known yet
  c.PropName = "Columns";
  TCollectionItem* item = c.Add();
  c.Add();
  EXPECT_EQ(c.GetNamePath(), "Grid1.Columns");
  EXPECT_EQ(c.Items(1)->GetNamePath(), "Grid1.Columns[1]");
  EXPECT_EQ(item->GetDisplayName(), "TNamedItem");
  EXPECT_EQ(item->GetOwner(), &c);
  EXPECT_EQ(c.ItemClass().Name, "TNamedItem");
}
