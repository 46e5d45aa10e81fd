// Actions: a command with its caption, enabled and visible state, hint and handler, which
// several controls (buttons, menu items) share through action links. Changing the action
// changes every linked control; a click on a linked control executes the action; idle time
// asks each action linked to a visible control to update itself (OnUpdate).
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/controls/controls.h"

class TActionList;
class TBasicAction;

// Connects a client (a control) to an action: the action calls the link's setters for the
// properties that follow it.
class TBasicActionLink : public TObject {
 public:
  explicit TBasicActionLink(TObject* client) : client_(client) {}
  ~TBasicActionLink() override;

  TBasicAction* GetAction() const { return action_; }
  void SetAction(TBasicAction* value);
  // Runs the action for the client; false when it did not run.
  virtual bool Execute(TComponent* target = nullptr);
  virtual bool Update();

  // Called when the action changed (the client copies what it follows).
  TNotifyEvent OnChange;

 protected:
  friend class TBasicAction;
  virtual void Change();

  TObject* client_ = nullptr;       // the control the link belongs to
  TBasicAction* action_ = nullptr;  // the linked action, or nullptr
};

class TBasicAction : public TComponent {
 public:
  explicit TBasicAction(TComponent* owner);
  // Unlinks every client.
  ~TBasicAction() override;

  // Runs OnExecute; without one the action is offered to the control holding the focus
  // (TControl::ExecuteAction). False when neither took it.
  virtual bool Execute();
  // Runs OnUpdate, or offers the update to the focused control (TControl::UpdateAction).
  virtual bool Update();

  TNotifyEvent OnExecute;
  TNotifyEvent OnUpdate;
  TNotifyEvent OnChange;

 protected:
  friend class TBasicActionLink;
  virtual void Change();
  void RegisterChanges(TBasicActionLink* link);
  void UnRegisterChanges(TBasicActionLink* link);
  const std::vector<TBasicActionLink*>& Clients() const { return clients_; }

 private:
  std::vector<TBasicActionLink*> clients_;  // links to this action (not owned)
};

// An action that belongs to an action list, which may handle its execution and update.
class TContainedAction : public TBasicAction {
 public:
  explicit TContainedAction(TComponent* owner) : TBasicAction(owner) {}
  ~TContainedAction() override;

  TActionList* GetActionList() const { return actionList_; }
  void SetActionList(TActionList* value);
  AnsiString GetCategory() const { return category_; }
  void SetCategory(const AnsiString& value) { category_ = value; }
  Integer GetIndex() const;
  // The list's OnExecute first (which may handle it), then the action's own.
  bool Execute() override;
  bool Update() override;

  bool HasParent() override { return actionList_ != nullptr; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* value) override;

 private:
  friend class TActionList;
  TActionList* actionList_ = nullptr;  // the list holding the action, or nullptr
  AnsiString category_;
};

class TCustomAction : public TContainedAction {
 public:
  explicit TCustomAction(TComponent* owner) : TContainedAction(owner) {}

  AnsiString GetCaption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool value);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);
  bool GetChecked() const { return checked_; }
  void SetChecked(bool value);
  AnsiString GetHint() const { return hint_; }
  void SetHint(const AnsiString& value);
  Integer GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  Integer GetHelpContext() const { return helpContext_; }
  void SetHelpContext(Integer value) { helpContext_ = value; }
  Word GetShortCut() const { return shortCut_; }
  void SetShortCut(Word value);
  bool GetAutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  Integer GetGroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Integer value) { groupIndex_ = value; }

  // Updates first; runs only while enabled (AutoCheck toggles Checked before).
  bool Execute() override;

 private:
  template <class F>
  void ForEachLink(F f);

  AnsiString caption_;
  bool enabled_ = true;
  bool visible_ = true;
  bool checked_ = false;
  AnsiString hint_;
  Integer imageIndex_ = -1;
  Integer helpContext_ = 0;
  Word shortCut_ = 0;
  bool autoCheck_ = false;
  Integer groupIndex_ = 0;
};

class TAction : public TCustomAction {
 public:
  using TCustomAction::TCustomAction;
};

// The standard edit actions: they do nothing themselves; the focused control that knows
// them (a data grid) cuts, copies, pastes, deletes or selects all, and enables them.
class TEditAction : public TAction {
 public:
  using TAction::TAction;
};
class TEditCut : public TEditAction {
 public:
  using TEditAction::TEditAction;
};
class TEditCopy : public TEditAction {
 public:
  using TEditAction::TEditAction;
};
class TEditPaste : public TEditAction {
 public:
  using TEditAction::TEditAction;
};
class TEditSelectAll : public TEditAction {
 public:
  using TEditAction::TEditAction;
};
class TEditDelete : public TEditAction {
 public:
  using TEditAction::TEditAction;
};

using TActionEvent = std::function<void(TBasicAction* action, bool& handled)>;

class TActionList : public TComponent {
 public:
  explicit TActionList(TComponent* owner);
  ~TActionList() override;

  Integer ActionCount() const { return static_cast<Integer>(actions_.size()); }
  TContainedAction* Actions(Integer index) const { return actions_.at(static_cast<std::size_t>(index)); }
  void AddAction(TContainedAction* action);
  void RemoveAction(TContainedAction* action);
  Integer IndexOfAction(const TContainedAction* action) const;

  // OnExecute / OnUpdate of the list; true when the list handled the action.
  virtual bool ExecuteAction(TBasicAction* action);
  virtual bool UpdateAction(TBasicAction* action);
  // Runs the first action whose ShortCut is shortCut (a key with its modifiers in one word,
  // as menus.h makes them; after updating it); true when one was found and enabled.
  virtual bool IsShortCut(Word shortCut);

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void Notification(TComponent* component, TOperation operation) override;

  TActionEvent OnExecute;
  TActionEvent OnUpdate;
  TNotifyEvent OnChange;

 private:
  std::vector<TContainedAction*> actions_;  // in list order (not owned: the owner frees them)
};

// The link of a control: the control follows the action's caption, enabled and visible
// state and hint, and a click executes it.
class TControlActionLink : public TBasicActionLink {
 public:
  explicit TControlActionLink(TControl* client) : TBasicActionLink(client), control_(client) {}

  // Which properties follow the action: all of them while the client's value equals the
  // action's (a value the client changed itself stays).
  virtual bool IsCaptionLinked();
  virtual bool IsEnabledLinked();
  virtual bool IsVisibleLinked();
  virtual bool IsHintLinked();
  // A plain control has no shortcut of its own; clients that have one link it.
  virtual bool IsShortCutLinked() { return false; }
  virtual void SetCaption(const AnsiString& value);
  virtual void SetEnabled(bool value);
  virtual void SetVisible(bool value);
  virtual void SetHint(const AnsiString& value);
  virtual void SetShortCut(Word) {}
  virtual void SetChecked(bool) {}
  virtual void SetImageIndex(Integer) {}

 protected:
  TCustomAction* CustomAction() const;
  TControl* control_;  // the client control
};
