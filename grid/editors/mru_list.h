// TMRUListEh: the texts an edit offers again, newest last. Adding a text moves an equal
// one to the end (or appends it and drops the oldest beyond Limit); CollectMatches lists
// the items that begin with what is typed.
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/persistent.h"
#include "platform/classes/string_list.h"

using TFilterMatchEvent = std::function<void(TObject* sender, bool& accept)>;

class TMRUListEh : public TPersistent {
 public:
  explicit TMRUListEh(TPersistent* owner);
  ~TMRUListEh() override;

  bool AutoAdd = true;
  bool GetActive() const { return active_; }
  void SetActive(bool value);
  bool CaseSensitive = false;
  TStrings* GetItems() const { return items_.get(); }
  void SetItems(TStrings* value);
  // A negative limit counts as 0. Lowering it drops the oldest items.
  Integer GetLimit() const { return limit_; }
  void SetLimit(Integer value);
  Integer Rows = 7;
  // Stop collecting matches when a key press is waiting.
  bool StopOnPendingKey = true;
  bool DroppedDown = false;
  Integer Width = 0;

  // Nothing for a text that is empty once spaces and control characters are trimmed.
  void AddOrPromote(const AnsiString& text);
  // Fills target with the items beginning with text, in list order; false when a waiting
  // key press cut the walk short (target then holds the matches so far).
  bool CollectMatches(TStrings* target, const AnsiString& text);
  // The same walk with accepts deciding each item alone (neither the prefix rule nor
  // OnFilterMatch is applied).
  bool CollectMatches(TStrings* target, const std::function<bool(const AnsiString& item)>& accepts);
  // Whether item begins with text, by the list's CaseSensitive rule.
  bool ItemBeginsWith(const AnsiString& item, const AnsiString& text) const;
  // Whether item is offered for text: it begins with it, unless OnFilterMatch decides
  // otherwise.
  bool AcceptsItem(const AnsiString& item, const AnsiString& text);
  // The owning edit's hooks.
  virtual void OpenDropDown();
  virtual void FinishDropDown(bool accept);
  // Copies Active, Items, Limit, Rows and CaseSensitive.
  void Assign(TPersistent* source) override;

  TFilterMatchEvent OnFilterMatch;
  TNotifyEvent OnActiveChange;
  std::function<void(TObject* sender)> OnSetDropDown;
  std::function<void(TObject* sender, bool accept)> OnSetCloseUp;

 protected:
  TPersistent* GetOwner() override { return owner_; }

 private:
  void DropOldest();

  TPersistent* owner_;                  // the edit; not owned
  bool active_ = false;
  std::unique_ptr<TStringList> items_;  // oldest first
  Integer limit_ = 100;
};
