#include "platform/classes/component.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/rtl/exceptions.h"

namespace {

// Holds a reference to another component and drops it when told that it goes, as
// controls do with their data sources and popup menus.
class TLinked : public TComponent {
 public:
  using TComponent::TComponent;
  ~TLinked() override { DestroyComponents(); }

  void SetPeer(TComponent* value) {
    if (Peer != nullptr) Peer->RemoveFreeNotification(this);
    Peer = value;
    if (Peer != nullptr) Peer->FreeNotification(this);
  }
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    Heard.push_back((operation == opInsert ? "insert " : "remove ") + component->GetName());
    if (operation == opRemove && component == Peer) Peer = nullptr;
  }

  TComponent* Peer = nullptr;
  std::vector<AnsiString> Heard;
};

}  // namespace

TEST(Component, OwnerFreesOwnedComponentsLastFirst) {
  std::vector<AnsiString> freed;
  struct TTracked : TComponent {
    TTracked(TComponent* owner, std::vector<AnsiString>& log, const char* name) : TComponent(owner), log_(log) {
      SetName(name);
    }
    ~TTracked() override { log_.push_back(GetName()); }
    std::vector<AnsiString>& log_;
  };
  {
    TComponent owner(nullptr);
    new TTracked(&owner, freed, "First");
    auto* second = new TTracked(&owner, freed, "Second");
    new TTracked(second, freed, "Grandchild");
    EXPECT_EQ(owner.ComponentCount(), 2);
    EXPECT_EQ(owner.Components(1), second);
    EXPECT_EQ(second->GetComponentIndex(), 1);
    EXPECT_EQ(owner.FindComponent("second"), second);
    EXPECT_EQ(owner.FindComponent("Grandchild"), nullptr);
  }
  EXPECT_EQ(freed, (std::vector<AnsiString>{"Second", "Grandchild", "First"}));
}

TEST(Component, NameRules) {
  TComponent owner(nullptr);
  TComponent a(&owner), b(&owner);
  a.SetName("Button1");
  struct Case {
    const char* name;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {"button1", "A component named button1 already exists"},
      {"1Button", "'1Button' is not a valid component name"},
      {"With Space", "'With Space' is not a valid component name"},
      {"按钮", "'按钮' is not a valid component name"},
      {"_ok2", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    try {
      b.SetName(c.name);
      EXPECT_EQ(c.error, nullptr) << c.name;
      EXPECT_EQ(b.GetName(), c.name);
    } catch (const EComponentError& e) {
      ASSERT_NE(c.error, nullptr) << c.name;
      EXPECT_EQ(e.Message, c.error);
    }
  }
  a.SetName("BUTTON1");  // a component may change the case of its own name
  EXPECT_EQ(a.GetName(), "BUTTON1");
  TComponent stranger(nullptr);
  stranger.SetName("Button1");
  EXPECT_THROW(owner.InsertComponent(&stranger), EComponentError);
  EXPECT_EQ(stranger.Owner(), nullptr);
}

TEST(Component, FreeNotificationClearsReferencesBothWays) {
  auto watcher = std::make_unique<TLinked>(nullptr);
  auto target = std::make_unique<TComponent>(nullptr);
  target->SetName("Target");
  watcher->SetPeer(target.get());
  target.reset();
  EXPECT_EQ(watcher->Peer, nullptr);
  EXPECT_EQ(watcher->Heard, (std::vector<AnsiString>{"remove Target"}));

  // The other direction: the watcher goes first; the target must not call it later.
  auto target2 = std::make_unique<TComponent>(nullptr);
  watcher->SetPeer(target2.get());
  watcher.reset();
  target2.reset();  // ASan reports a use after free here if the link survived
}

TEST(Component, RemoveFreeNotificationStopsTheNews) {
  TLinked watcher(nullptr);
  auto target = std::make_unique<TComponent>(nullptr);
  watcher.SetPeer(target.get());
  watcher.SetPeer(nullptr);
  target.reset();
  EXPECT_TRUE(watcher.Heard.empty());
}

TEST(Component, OwnerTellsItsComponentsOfInsertionsAndRemovals) {
  TComponent owner(nullptr);
  auto* listener = new TLinked(&owner);
  listener->SetName("Listener");
  auto* other = new TComponent(&owner);
  other->SetName("Other");  // named after insertion: the insert news carries no name
  delete other;
  EXPECT_EQ(listener->Heard, (std::vector<AnsiString>{"insert ", "remove Other"}));
  EXPECT_EQ(owner.ComponentCount(), 1);
}

// A component of a class its holders look for, with state they read when it goes.
class TMarked : public TComponent {
 public:
  using TComponent::TComponent;
  AnsiString Mark = "whole";
};

// Logs, for each removal it hears of, whether the component was still a TMarked and what
// it held, as a holder testing the class of what goes does.
class TClassWatcher : public TComponent {
 public:
  TClassWatcher(TComponent* owner, const char* who, std::vector<AnsiString>& log)
      : TComponent(owner), who_(who), log_(log) {}
  void Notification(TComponent* component, TOperation operation) override {
    TComponent::Notification(component, operation);
    if (operation != opRemove || component == this) return;
    auto* marked = dynamic_cast<TMarked*>(component);
    log_.push_back(who_ + " " + (marked != nullptr ? marked->Mark : AnsiString("not a TMarked")));
  }

 private:
  AnsiString who_;
  std::vector<AnsiString>& log_;
};

// However a component is freed, the component that asked about it and those of its owner
// hear of it once, while it is still of its own class with its members intact.
TEST(Component, RemovalIsHeardWhileTheComponentIsWhole) {
  enum How { kDeleteThroughBase, kDeleteThroughObject, kUniquePtr, kOwnerFreed };
  for (How how : {kDeleteThroughBase, kDeleteThroughObject, kUniquePtr, kOwnerFreed}) {
    SCOPED_TRACE(how);
    std::vector<AnsiString> log;
    TClassWatcher partner(nullptr, "partner", log);
    auto owner = std::make_unique<TComponent>(nullptr);
    new TClassWatcher(owner.get(), "sibling", log);
    auto* marked = new TMarked(owner.get());
    marked->FreeNotification(&partner);
    switch (how) {
      case kDeleteThroughBase:
        delete static_cast<TComponent*>(marked);
        break;
      case kDeleteThroughObject:
        delete static_cast<TObject*>(marked);
        break;
      case kUniquePtr:
        std::unique_ptr<TMarked>{marked}.reset();
        break;
      case kOwnerFreed:
        owner.reset();
        break;
    }
    EXPECT_EQ(log, (std::vector<AnsiString>{how == kOwnerFreed ? "sibling whole" : "partner whole",
                                            how == kOwnerFreed ? "partner whole" : "sibling whole"}));
    if (owner != nullptr) {
      EXPECT_EQ(owner->ComponentCount(), 1);
    }
  }
}

// A holder that asks again while hearing that a component goes is not linked to it anew: it
// is told once, and the freed component leaves no link behind.
TEST(Component, AComponentThatIsGoingTakesNoNewFreeNotification) {
  class TAskingAgain : public TComponent {
   public:
    using TComponent::TComponent;
    int Heard = 0;
    void Notification(TComponent* component, TOperation operation) override {
      TComponent::Notification(component, operation);
      if (operation != opRemove) return;
      ++Heard;
      component->FreeNotification(this);
    }
  };
  auto holder = std::make_unique<TAskingAgain>(nullptr);
  auto* target = new TComponent(nullptr);
  target->FreeNotification(holder.get());
  delete target;
  EXPECT_EQ(holder->Heard, 1);
  holder.reset();  // ASan reports a use after free here if a link to the target was made
}

TEST(Component, ComponentStateAndDesigning) {
  TComponent owner(nullptr);
  auto* child = new TComponent(&owner);
  owner.SetDesigning(true);
  EXPECT_TRUE(child->ComponentState() & csDesigning);
  owner.IncludeState(csLoading);
  owner.Loaded();
  EXPECT_FALSE(owner.ComponentState() & csLoading);
  child->SetComponentIndex(5);
  EXPECT_EQ(child->GetComponentIndex(), 0);
  EXPECT_THROW(owner.Components(1), EListError);
}

TEST(Component, NamePathAndAssignErrors) {
  TComponent owner(nullptr);
  owner.SetName("Form1");
  TComponent child(&owner);
  child.SetName("Edit1");
  EXPECT_EQ(child.GetNamePath(), "Edit1");
  try {
    child.Assign(&owner);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message, "Cannot assign a TComponent to a TComponent");
  }
  owner.RemoveComponent(&child);  // the stack frees child itself
  EXPECT_EQ(child.Owner(), nullptr);
}
