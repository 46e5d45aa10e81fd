#include "platform/classes/component.h"

#include <algorithm>

#include "platform/classes/filer.h"
#include "platform/rtl/consts.h"

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Component names are identifiers, so folding ASCII letters is the whole comparison.
bool SameComponentName(const AnsiString& a, const AnsiString& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

}  // namespace

bool IsValidIdent(const AnsiString& name) {
  if (name.empty() || !IsAlpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [](char c) { return IsAlpha(c) || (c >= '0' && c <= '9'); });
}

TComponent::TComponent(TComponent* owner) {
  if (owner != nullptr) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  TComponent::BeforeDestruction();
  DestroyComponents();
  // The owner heard of the removal already; only the list entry is left.
  if (owner_ != nullptr) owner_->Remove(this);
}

void TComponent::operator delete(TComponent* component, std::destroying_delete_t) {
  component->BeforeDestruction();
  component->~TComponent();
  ::operator delete(component);
}

void* TComponent::operator new(std::size_t size) { return ::operator new(size); }

void TComponent::operator delete(void* block) { ::operator delete(block); }

void TComponent::BeforeDestruction() {
  if (removalAnnounced_) return;
  removalAnnounced_ = true;
  Destroying();
  // Each link is cut before the partner hears of it, so a partner whose Notification does
  // not call the base still holds no pointer to this object afterwards.
  while (!freeNotifies_.empty()) {
    TComponent* other = freeNotifies_.back();
    freeNotifies_.pop_back();
    other->RemoveNotification(this);
    other->Notification(this, opRemove);
  }
  if (owner_ != nullptr) owner_->Notification(this, opRemove);
}

TComponent* TComponent::Components(Integer index) const {
  if (index < 0 || index >= ComponentCount()) throw EListError(rtlmsg::SListIndexError, {index});
  return components_[static_cast<std::size_t>(index)];
}

Integer TComponent::GetComponentIndex() const {
  if (owner_ == nullptr) return -1;
  const auto& list = owner_->components_;
  return static_cast<Integer>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TComponent::SetComponentIndex(Integer value) {
  if (owner_ == nullptr) return;
  auto& list = owner_->components_;
  const Integer current = GetComponentIndex();
  const Integer last = static_cast<Integer>(list.size()) - 1;
  value = std::clamp(value, 0, last);
  if (value == current) return;
  list.erase(list.begin() + current);
  list.insert(list.begin() + value, this);
}

TComponent* TComponent::FindComponent(const AnsiString& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : components_)
    if (SameComponentName(c->name_, name)) return c;
  return nullptr;
}

void TComponent::SetName(const AnsiString& value) {
  if (value == name_) return;
  if (!value.empty() && !IsValidIdent(value)) throw EComponentError(rtlmsg::SInvalidName, {value});
  if (owner_ != nullptr)
    owner_->ValidateRename(this, name_, value);
  else
    ValidateRename(nullptr, name_, value);
  ChangeName(value);
}

void TComponent::ValidateRename(TComponent* component, const AnsiString& curName, const AnsiString& newName) {
  if (component != nullptr && !SameComponentName(curName, newName) && component->owner_ == this &&
      FindComponent(newName) != nullptr)
    throw EComponentError(rtlmsg::SDuplicateName, {newName});
  if ((state_ & csDesigning) && owner_ != nullptr) owner_->ValidateRename(component, curName, newName);
}

void TComponent::ValidateContainer(TComponent*) {}

void TComponent::SetDesigning(bool value, bool setChildren) {
  if (value)
    IncludeState(csDesigning);
  else
    ExcludeState(csDesigning);
  if (setChildren)
    for (TComponent* c : components_) c->SetDesigning(value, true);
}

void TComponent::Destroying() {
  if (state_ & csDestroying) return;
  IncludeState(csDestroying);
  for (TComponent* c : components_) c->Destroying();
}

void TComponent::InsertComponent(TComponent* component) {
  if (component == nullptr || component->owner_ == this) return;
  component->ValidateContainer(this);
  // The name is checked against this owner before the component leaves its old one, so a
  // refused insertion changes nothing.
  if (!component->name_.empty() && FindComponent(component->name_) != nullptr)
    throw EComponentError(rtlmsg::SDuplicateName, {component->name_});
  ValidateRename(component, AnsiString(), component->name_);
  if (component->owner_ != nullptr) component->owner_->RemoveComponent(component);
  Insert(component);
  if (state_ & csDesigning) component->SetDesigning(true);
  Notification(component, opInsert);
}

void TComponent::RemoveComponent(TComponent* component) {
  if (component == nullptr || component->owner_ != this) return;
  // A component being freed has told this owner already.
  if (!component->removalAnnounced_) Notification(component, opRemove);
  Remove(component);
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* instance = components_.back();
    // Siblings learn of the loss through this owner's Notification; the destructor would
    // do the same, but removing first keeps the list consistent should it throw.
    RemoveComponent(instance);
    delete instance;
  }
}

void TComponent::Insert(TComponent* component) {
  components_.push_back(component);
  component->owner_ = this;
}

void TComponent::Remove(TComponent* component) {
  auto it = std::find(components_.begin(), components_.end(), component);
  if (it != components_.end()) components_.erase(it);
  component->owner_ = nullptr;
}

void TComponent::FreeNotification(TComponent* component) {
  if (component == nullptr || component == this) return;
  // A component that has announced its removal links to nothing more: a holder that asked
  // again while hearing of it would be told again, and would outlive the link.
  if (removalAnnounced_ || component->removalAnnounced_) return;
  // The link is kept whatever the owners are: a shared owner's broadcast would do while
  // both stay with it, but a component that changes owner later must still be told.
  if (std::find(freeNotifies_.begin(), freeNotifies_.end(), component) == freeNotifies_.end()) {
    freeNotifies_.push_back(component);
    component->FreeNotification(this);
  }
  IncludeState(csFreeNotification);
}

void TComponent::RemoveFreeNotification(TComponent* component) {
  if (component == nullptr) return;
  RemoveNotification(component);
  component->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* component) {
  auto it = std::find(freeNotifies_.begin(), freeNotifies_.end(), component);
  if (it != freeNotifies_.end()) freeNotifies_.erase(it);
}

AnsiString TComponent::GetNamePath() { return name_; }

void TComponent::GetChildren(const TGetChildProc&, TComponent*) {}

void TComponent::ReadState(TReader& reader) { reader.ReadData(this); }

void TComponent::Loaded() { ExcludeState(csLoading); }

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr) RemoveFreeNotification(component);
  // A handler may free components of this owner; walk from the end and re-clamp.
  std::size_t i = components_.size();
  while (i > 0) {
    --i;
    components_[i]->Notification(component, operation);
    if (i > components_.size()) i = components_.size();
  }
}
