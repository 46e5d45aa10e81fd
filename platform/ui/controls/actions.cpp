#include "platform/ui/controls/actions.h"

#include <algorithm>

#include "platform/ui/controls/application.h"
#include "platform/ui/window/input.h"

// ---- TBasicActionLink -------------------------------------------------------------------

TBasicActionLink::~TBasicActionLink() {
  if (action_ != nullptr) action_->UnRegisterChanges(this);
}

void TBasicActionLink::SetAction(TBasicAction* value) {
  if (action_ == value) return;
  if (action_ != nullptr) action_->UnRegisterChanges(this);
  action_ = value;
  if (action_ != nullptr) action_->RegisterChanges(this);
}

bool TBasicActionLink::Execute(TComponent*) { return action_ != nullptr && action_->Execute(); }

bool TBasicActionLink::Update() { return action_ != nullptr && action_->Update(); }

void TBasicActionLink::Change() {
  if (OnChange) OnChange(action_);
}

// ---- TBasicAction -----------------------------------------------------------------------

TBasicAction::TBasicAction(TComponent* owner) : TComponent(owner) {}

TBasicAction::~TBasicAction() {
  // The links stay with their clients, pointing nowhere.
  const std::vector<TBasicActionLink*> clients = clients_;
  for (TBasicActionLink* link : clients) link->action_ = nullptr;
  clients_.clear();
}

namespace {

// The control of the window holding the focus, or nullptr.
TControl* FocusedControl() {
  HWND focus = GetFocus();
  return focus != nullptr ? FindControl(focus) : nullptr;
}

}  // namespace

bool TBasicAction::Execute() {
  if (OnExecute) {
    OnExecute(this);
    return true;
  }
  TControl* target = FocusedControl();
  return target != nullptr && target->ExecuteAction(this);
}

bool TBasicAction::Update() {
  if (OnUpdate) {
    OnUpdate(this);
    return true;
  }
  TControl* target = FocusedControl();
  return target != nullptr && target->UpdateAction(this);
}

// Clients hear of each property through their links' setters (which respect what the
// client changed itself); a change as such only goes to the action's own handler.
void TBasicAction::Change() {
  if (OnChange) OnChange(this);
}

void TBasicAction::RegisterChanges(TBasicActionLink* link) {
  if (std::find(clients_.begin(), clients_.end(), link) == clients_.end()) clients_.push_back(link);
}

void TBasicAction::UnRegisterChanges(TBasicActionLink* link) { std::erase(clients_, link); }

// ---- TContainedAction -------------------------------------------------------------------

TContainedAction::~TContainedAction() {
  if (actionList_ != nullptr) actionList_->RemoveAction(this);
}

void TContainedAction::SetActionList(TActionList* value) {
  if (actionList_ == value) return;
  if (actionList_ != nullptr) actionList_->RemoveAction(this);
  if (value != nullptr) value->AddAction(this);
}

Integer TContainedAction::GetIndex() const { return actionList_ != nullptr ? actionList_->IndexOfAction(this) : -1; }

bool TContainedAction::Execute() {
  if (actionList_ != nullptr && actionList_->ExecuteAction(this)) return true;
  return TBasicAction::Execute();
}

bool TContainedAction::Update() {
  if (actionList_ != nullptr && actionList_->UpdateAction(this)) return true;
  return TBasicAction::Update();
}

TComponent* TContainedAction::GetParentComponent() { return actionList_; }

void TContainedAction::SetParentComponent(TComponent* value) {
  if (auto* list = dynamic_cast<TActionList*>(value)) SetActionList(list);
}

// ---- TCustomAction ----------------------------------------------------------------------

template <class F>
void TCustomAction::ForEachLink(F f) {
  const std::vector<TBasicActionLink*> clients = Clients();
  for (TBasicActionLink* link : clients)
    if (auto* controlLink = dynamic_cast<TControlActionLink*>(link)) f(controlLink);
}

void TCustomAction::SetCaption(const AnsiString& value) {
  if (caption_ == value) return;
  ForEachLink([&](TControlActionLink* link) {
    if (link->IsCaptionLinked()) link->SetCaption(value);
  });
  caption_ = value;
  Change();
}

void TCustomAction::SetEnabled(bool value) {
  if (enabled_ == value) return;
  ForEachLink([&](TControlActionLink* link) {
    if (link->IsEnabledLinked()) link->SetEnabled(value);
  });
  enabled_ = value;
  Change();
}

void TCustomAction::SetVisible(bool value) {
  if (visible_ == value) return;
  ForEachLink([&](TControlActionLink* link) {
    if (link->IsVisibleLinked()) link->SetVisible(value);
  });
  visible_ = value;
  Change();
}

void TCustomAction::SetChecked(bool value) {
  if (checked_ == value) return;
  ForEachLink([&](TControlActionLink* link) { link->SetChecked(value); });
  checked_ = value;
  Change();
}

void TCustomAction::SetHint(const AnsiString& value) {
  if (hint_ == value) return;
  ForEachLink([&](TControlActionLink* link) {
    if (link->IsHintLinked()) link->SetHint(value);
  });
  hint_ = value;
  Change();
}

void TCustomAction::SetShortCut(Word value) {
  if (shortCut_ == value) return;
  ForEachLink([&](TControlActionLink* link) {
    if (link->IsShortCutLinked()) link->SetShortCut(value);
  });
  shortCut_ = value;
  Change();
}

void TCustomAction::SetImageIndex(Integer value) {
  if (imageIndex_ == value) return;
  ForEachLink([&](TControlActionLink* link) { link->SetImageIndex(value); });
  imageIndex_ = value;
  Change();
}

bool TCustomAction::Execute() {
  Update();
  if (!enabled_) return false;
  if (autoCheck_ && !(checked_ && groupIndex_ > 0)) SetChecked(!checked_);
  return TContainedAction::Execute();
}

// ---- TActionList ------------------------------------------------------------------------

TActionList::TActionList(TComponent* owner) : TComponent(owner) {}

TActionList::~TActionList() {
  const std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* action : actions) RemoveAction(action);
}

void TActionList::AddAction(TContainedAction* action) {
  if (action == nullptr || action->actionList_ == this) return;
  if (action->actionList_ != nullptr) action->actionList_->RemoveAction(action);
  actions_.push_back(action);
  action->actionList_ = this;
  action->FreeNotification(this);
  if (OnChange) OnChange(this);
}

void TActionList::RemoveAction(TContainedAction* action) {
  if (action == nullptr || action->actionList_ != this) return;
  std::erase(actions_, action);
  action->actionList_ = nullptr;
  action->RemoveFreeNotification(this);
  if (OnChange) OnChange(this);
}

Integer TActionList::IndexOfAction(const TContainedAction* action) const {
  auto it = std::find(actions_.begin(), actions_.end(), action);
  return it == actions_.end() ? -1 : static_cast<Integer>(it - actions_.begin());
}

bool TActionList::ExecuteAction(TBasicAction* action) {
  bool handled = false;
  if (OnExecute) OnExecute(action, handled);
  return handled;
}

bool TActionList::UpdateAction(TBasicAction* action) {
  bool handled = false;
  if (OnUpdate) OnUpdate(action, handled);
  return handled;
}

bool TActionList::IsShortCut(Word shortCut) {
  if (shortCut == 0) return false;
  const std::vector<TContainedAction*> actions = actions_;
  for (TContainedAction* a : actions) {
    auto* action = dynamic_cast<TCustomAction*>(a);
    if (action == nullptr || action->GetShortCut() != shortCut) continue;
    action->Update();
    return action->GetEnabled() && action->Execute();
  }
  return false;
}

void TActionList::GetChildren(const TGetChildProc& proc, TComponent* root) {
  for (TContainedAction* action : actions_)
    if (action->Owner() == root) proc(action);
}

void TActionList::Notification(TComponent* component, TOperation operation) {
  TComponent::Notification(component, operation);
  if (operation == opRemove)
    if (auto* action = dynamic_cast<TContainedAction*>(component)) RemoveAction(action);
}

// ---- TControlActionLink -----------------------------------------------------------------

TCustomAction* TControlActionLink::CustomAction() const { return dynamic_cast<TCustomAction*>(GetAction()); }

bool TControlActionLink::IsCaptionLinked() {
  TCustomAction* a = CustomAction();
  return a != nullptr && control_->GetCaption() == a->GetCaption();
}

bool TControlActionLink::IsEnabledLinked() {
  TCustomAction* a = CustomAction();
  return a != nullptr && control_->GetEnabled() == a->GetEnabled();
}

bool TControlActionLink::IsVisibleLinked() {
  TCustomAction* a = CustomAction();
  return a != nullptr && control_->GetVisible() == a->GetVisible();
}

bool TControlActionLink::IsHintLinked() {
  TCustomAction* a = CustomAction();
  return a != nullptr && control_->GetHint() == a->GetHint();
}

void TControlActionLink::SetCaption(const AnsiString& value) { control_->SetCaption(value); }
void TControlActionLink::SetEnabled(bool value) { control_->SetEnabled(value); }
void TControlActionLink::SetVisible(bool value) { control_->SetVisible(value); }
void TControlActionLink::SetHint(const AnsiString& value) { control_->SetHint(value); }
