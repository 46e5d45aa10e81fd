// TComponent: a named object in an ownership tree. An owner frees the components it owns
// when it is destroyed; components that refer to each other ask to be told when the other
// goes (FreeNotification), so no reference outlives its target.
#pragma once

#include <functional>
#include <new>
#include <vector>

#include "platform/classes/persistent.h"
#include "platform/rtl/exceptions.h"

class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

enum TOperation { opInsert, opRemove };

// ComponentState: a set of these flags.
enum TComponentStateFlag : Word {
  csLoading = 1 << 0,
  csReading = 1 << 1,
  csWriting = 1 << 2,
  csDestroying = 1 << 3,
  csDesigning = 1 << 4,
  csAncestor = 1 << 5,
  csUpdating = 1 << 6,
  csFixups = 1 << 7,
  csFreeNotification = 1 << 8,
  csInline = 1 << 9,
  csDesignInstance = 1 << 10,
};
using TComponentState = Word;

// ComponentStyle: a set of these flags.
enum TComponentStyleFlag : Word {
  csInheritable = 1 << 0,
  csCheckPropAvail = 1 << 1,
  csSubComponent = 1 << 2,
  csTransient = 1 << 3,
};
using TComponentStyle = Word;

class TComponent;
class TReader;
using TGetChildProc = std::function<void(TComponent* child)>;

// True when name is a Pascal identifier: a letter or "_", then letters, digits or "_"
// (ASCII only).
bool IsValidIdent(const AnsiString& name);

class TComponent : public TPersistent {
 public:
  // A component owned by owner (nullptr: owned by nobody; the creator frees it). The owner
  // is told with Notification(this, opInsert).
  explicit TComponent(TComponent* owner);
  // Announces the removal (BeforeDestruction) unless that was done, frees the owned
  // components (last first) and leaves the owner. Notifications reach this object's own
  // overrides only while they still exist: a class whose Notification must see its children
  // go calls DestroyComponents() in its own destructor.
  ~TComponent() override;

  // A component freed by delete is announced before any destructor runs: holders that test
  // what class the freed object is (a field, a data set, a menu) must see it whole, and by
  // the time ~TComponent runs it is no longer of its own class.
  static void operator delete(TComponent* component, std::destroying_delete_t);
  // The global allocation, declared here with the release of a component whose constructor
  // raised (nothing to announce then) so the pair is seen as one. Defined out of line: the
  // compiler takes the inlined global pair for a mismatch with the destroying delete.
  static void* operator new(std::size_t size);
  static void operator delete(void* block);

  // Marks this component and its owned ones csDestroying and tells the components that
  // asked for a free notification and the owner (which passes it on to the components it
  // owns) that it is going, once. Called by delete before the destructors, and by the
  // destructor for a component that was not allocated with new. The owner link stays until
  // the destructor; no second notice is sent then.
  // A class that must drop out of a list before anyone hears of its removal overrides it
  // and calls the base.
  virtual void BeforeDestruction();

  TComponent* GetOwner() override { return Owner(); }
  TComponent* Owner() const { return owner_; }

  Integer ComponentCount() const { return static_cast<Integer>(components_.size()); }
  // REQUIRES 0 <= index < ComponentCount(), else EListError.
  TComponent* Components(Integer index) const;
  // Position in the owner's list; -1 without an owner. Setting moves it (clamped to the list).
  Integer GetComponentIndex() const;
  void SetComponentIndex(Integer value);

  // The owned component with that name (compared without regard to ASCII case); nullptr
  // for an empty name or none.
  TComponent* FindComponent(const AnsiString& name) const;

  AnsiString GetName() const { return name_; }
  // Renames. Raises EComponentError "'%s' is not a valid component name" unless the name is
  // empty or an identifier, and "A component named %s already exists" when another
  // component of the owner has it (case-insensitively). The name is unchanged on error.
  virtual void SetName(const AnsiString& value);

  Integer Tag = 0;

  TComponentState ComponentState() const { return state_; }
  TComponentStyle ComponentStyle() const { return style_; }
  // For the layout reader and writer and designers: include or exclude state flags.
  void IncludeState(TComponentState flags) { state_ |= flags; }
  void ExcludeState(TComponentState flags) { state_ &= static_cast<TComponentState>(~flags); }
  // Sets or clears csDesigning here and, when setChildren, on every owned component.
  void SetDesigning(bool value, bool setChildren = true);
  // Sets csDestroying here and on every owned component, recursively.
  void Destroying();

  // Makes component owned by this one (leaving its old owner first). Raises the name
  // errors of SetName when its name is taken here; then nothing changes.
  void InsertComponent(TComponent* component);
  // Releases component from this owner without freeing it. Components that are not owned
  // here are ignored.
  void RemoveComponent(TComponent* component);
  // Frees every owned component, last first.
  void DestroyComponents();

  // Asks that component's Notification(this, opRemove) be called when this one is
  // destroyed, and that this one be told when component is destroyed. Idempotent.
  void FreeNotification(TComponent* component);
  // Cancels both directions of a FreeNotification.
  void RemoveFreeNotification(TComponent* component);

  // The component's name (TPersistent's default is the class name).
  AnsiString GetNamePath() override;

  // Layout support: components written as children of this one, and the parent that
  // layouts nest a component under (controls override these).
  virtual void GetChildren(const TGetChildProc& proc, TComponent* root);
  virtual bool HasParent() { return false; }
  virtual TComponent* GetParentComponent() { return nullptr; }
  // The layout reader nests a component it creates under the component enclosing it in
  // the layout (controls take it as their parent). Default: ignored.
  virtual void SetParentComponent(TComponent*) {}

  // Reads this component's values and nested objects from the layout object the reader is
  // at (TReader::ReadData). A component that decides how the objects nested in it are made
  // (one that holds parts of its own a layout names) overrides it: it sets the reader's hooks,
  // calls the base and puts the hooks it found back, also on a failure.
  virtual void ReadState(TReader& reader);

  // Called after a layout has been read into this component; clears csLoading.
  virtual void Loaded();

  // component was inserted into or is being removed from this owner's tree, or a component
  // this one asked about is going. The base drops a free notification link of a removed
  // component and passes the news to every owned component. Overrides call the base.
  virtual void Notification(TComponent* component, TOperation operation);

 protected:
  // Checks that newName may replace curName for component (owned here) and raises the
  // duplicate-name error otherwise. Designers of the owner check too.
  virtual void ValidateRename(TComponent* component, const AnsiString& curName, const AnsiString& newName);
  // Raises when this component may not be owned by owner. Default: allowed.
  virtual void ValidateContainer(TComponent* owner);
  // Stores the name without any check.
  void ChangeName(const AnsiString& newName) { name_ = newName; }
  void SetComponentStyle(TComponentStyle style) { style_ = style; }

 private:
  void Insert(TComponent* component);  // list and owner link only
  void Remove(TComponent* component);  // list and owner link only
  void RemoveNotification(TComponent* component);

  TComponent* owner_ = nullptr;             // frees this component; nullptr when none
  AnsiString name_;                         // empty or an identifier, unique in the owner
  std::vector<TComponent*> components_;     // owned, in insertion order
  std::vector<TComponent*> freeNotifies_;   // linked both ways; told when this one goes
  TComponentState state_ = 0;               // csLoading, csDestroying, ...
  TComponentStyle style_ = csInheritable;   // csInheritable, csSubComponent, ...
  bool removalAnnounced_ = false;           // BeforeDestruction has told the holders
};
