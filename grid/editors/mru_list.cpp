#include "grid/editors/mru_list.h"

#include <algorithm>

#include "platform/rtl/collation.h"
#include "platform/rtl/strings.h"
#include "platform/ui/window/message_loop.h"

TMRUListEh::TMRUListEh(TPersistent* owner) : owner_(owner), items_(std::make_unique<TStringList>()) {}

TMRUListEh::~TMRUListEh() = default;

void TMRUListEh::SetActive(bool value) {
  if (value == active_) return;
  active_ = value;
  if (OnActiveChange) OnActiveChange(this);
}

void TMRUListEh::SetItems(TStrings* value) { items_->Assign(value); }

void TMRUListEh::SetLimit(Integer value) {
  limit_ = std::max(value, 0);
  DropOldest();
}

void TMRUListEh::DropOldest() {
  while (items_->Count() > limit_) items_->Delete(0);
}

void TMRUListEh::AddOrPromote(const AnsiString& text) {
  if (Trim(text).empty()) return;
  for (Integer i = 0; i < items_->Count(); ++i) {
    const AnsiString item = items_->Strings(i);
    if (CaseSensitive ? item == text : AnsiCompareText(item, text) == 0) {
      items_->Move(i, items_->Count() - 1);
      return;
    }
  }
  items_->Add(text);
  DropOldest();
}

bool TMRUListEh::ItemBeginsWith(const AnsiString& item, const AnsiString& text) const {
  const std::string_view head = std::string_view(item).substr(0, text.size());
  return head.size() == text.size() &&
         (CaseSensitive ? AnsiCompareStr(head, text) == 0 : AnsiCompareText(head, text) == 0);
}

bool TMRUListEh::CollectMatches(TStrings* target, const AnsiString& text) {
  return CollectMatches(target, [this, &text](const AnsiString& item) { return AcceptsItem(item, text); });
}

bool TMRUListEh::AcceptsItem(const AnsiString& item, const AnsiString& text) {
  bool accept = ItemBeginsWith(item, text);
  if (OnFilterMatch) OnFilterMatch(this, accept);
  return accept;
}

bool TMRUListEh::CollectMatches(TStrings* target, const std::function<bool(const AnsiString& item)>& accepts) {
  target->Clear();
  target->BeginUpdate();
  bool complete = true;
  for (Integer i = 0; i < items_->Count(); ++i) {
    const AnsiString item = items_->Strings(i);
    if (accepts(item)) target->Add(item);
    MSG msg{};
    if (i % 100 == 0 && StopOnPendingKey && PeekMessage(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) {
      complete = false;
      break;
    }
  }
  target->EndUpdate();
  return complete;
}

void TMRUListEh::OpenDropDown() {
  if (OnSetDropDown) OnSetDropDown(this);
}

void TMRUListEh::FinishDropDown(bool accept) {
  if (OnSetCloseUp) OnSetCloseUp(this, accept);
}

void TMRUListEh::Assign(TPersistent* source) {
  auto* mru = dynamic_cast<TMRUListEh*>(source);
  if (mru == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  SetActive(mru->GetActive());
  SetItems(mru->GetItems());
  SetLimit(mru->GetLimit());
  Rows = mru->Rows;
  CaseSensitive = mru->CaseSensitive;
}
