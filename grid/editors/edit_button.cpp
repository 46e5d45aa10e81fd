#include "grid/editors/edit_button.h"

#include <algorithm>

#include "grid/editors/edit_button_control.h"
#include "platform/ui/controls/controls.h"

// ---------------------------------------------------------------------------------------
// TEditButtonActionLinkEh

TEditButtonActionLinkEh::TEditButtonActionLinkEh(TEditButtonEh* client)
    : TControlActionLink(nullptr), button_(client) {}

bool TEditButtonActionLinkEh::IsEnabledLinked() {
  return CustomAction() != nullptr && CustomAction()->GetEnabled() == button_->GetEnabled();
}
bool TEditButtonActionLinkEh::IsHintLinked() {
  return CustomAction() != nullptr && CustomAction()->GetHint() == button_->GetHint();
}
bool TEditButtonActionLinkEh::IsShortCutLinked() {
  return CustomAction() != nullptr && CustomAction()->GetShortCut() == button_->GetShortCut();
}
bool TEditButtonActionLinkEh::IsVisibleLinked() {
  return CustomAction() != nullptr && CustomAction()->GetVisible() == button_->GetVisible();
}
void TEditButtonActionLinkEh::SetEnabled(bool value) { button_->SetEnabled(value); }
void TEditButtonActionLinkEh::SetVisible(bool value) { button_->SetVisible(value); }
void TEditButtonActionLinkEh::SetHint(const AnsiString& value) { button_->SetHint(value); }
void TEditButtonActionLinkEh::SetShortCut(Word value) { button_->SetShortCut(value); }

// ---------------------------------------------------------------------------------------
// TEditButtonEh

TEditButtonEh::TEditButtonEh(TWinControl& editControl) : TCollectionItem(nullptr), editControl_(&editControl) {
  Init();
}

TEditButtonEh::TEditButtonEh(TCollection* collection) : TCollectionItem(nullptr) {
  Init();
  if (collection != nullptr) {
    collection->BeginUpdate();
    SetCollection(collection);
    collection->EndUpdate();
  }
}

TEditButtonEh::~TEditButtonEh() = default;

void TEditButtonEh::Init() {
  glyph_ = std::make_unique<TBitmap>();
  glyph_->SetTransparent(true);
  glyph_->OnChange = [this](TObject*) { Change(); };
}

void TEditButtonEh::Change() {
  if (OnChanged) OnChanged(this);
  else Changed(false);
}

void TEditButtonEh::SetAction(TBasicAction* value) {
  if (value == nullptr) {
    actionLink_.reset();
    return;
  }
  if (!actionLink_) actionLink_ = std::make_unique<TEditButtonActionLinkEh>(this);
  actionLink_->SetAction(value);
  if (auto* action = dynamic_cast<TCustomAction*>(value)) {
    const bool loading = action->ComponentState() & csLoading;
    if (!loading || enabled_) SetEnabled(action->GetEnabled());
    if (!loading || hint_.empty()) SetHint(action->GetHint());
    if (!loading || shortCut_ == 0) SetShortCut(action->GetShortCut());
    if (!loading || visible_) SetVisible(action->GetVisible());
  }
}

void TEditButtonEh::SetEnabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Change();
}

void TEditButtonEh::SetGlyph(TBitmap* value) { glyph_->Assign(value); }

void TEditButtonEh::SetHint(const AnsiString& value) {
  if (value == hint_) return;
  hint_ = value;
  Change();
}

void TEditButtonEh::SetNumGlyphs(Integer value) {
  value = std::clamp(value, 1, 4);
  if (value == numGlyphs_) return;
  numGlyphs_ = value;
  Change();
}

void TEditButtonEh::SetShortCut(TShortCut value) {
  if (value == shortCut_) return;
  shortCut_ = value;
  Change();
}

void TEditButtonEh::SetStyle(TEditButtonStyleEh value) {
  if (value == style_) return;
  style_ = value;
  Change();
}

void TEditButtonEh::SetVisible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Change();
}

void TEditButtonEh::SetWidth(Integer value) {
  if (value == width_) return;
  width_ = value;
  Change();
}

TEditButtonControlEh* TEditButtonEh::CreateButtonControl() {
  auto* control = new TEditButtonControlEh(editControl_);  // owned by the edit control
  control->SetParent(editControl_);
  control->SetBounds(0, 0, 10, 17);
  control->SetVisible(true);
  control->SetTransparent(false);
  control->SetControlStyle(control->GetControlStyle() | csReplicatable);
  return control;
}

TComponent* TEditButtonEh::ActionTarget() {
  if (editControl_ != nullptr) return editControl_;
  if (GetCollection() != nullptr) return dynamic_cast<TComponent*>(GetCollection()->GetOwner());
  return nullptr;
}

void TEditButtonEh::Click(TObject* sender, bool& handled) {
  if (OnClick) {
    OnClick(sender, handled);
  } else if (actionLink_ && actionLink_->GetAction() != nullptr) {
    actionLink_->Execute(ActionTarget());
    handled = true;
  }
}

void TEditButtonEh::UpdateAction() {
  if (actionLink_) actionLink_->Update();
}

void TEditButtonEh::Assign(TPersistent* source) {
  auto* b = dynamic_cast<TEditButtonEh*>(source);
  if (b == nullptr) {
    TCollectionItem::Assign(source);
    return;
  }
  SetAction(b->GetAction());
  DropdownMenu = b->DropdownMenu;
  SetEnabled(b->GetEnabled());
  SetGlyph(b->GetGlyph());
  SetHint(b->GetHint());
  SetNumGlyphs(b->GetNumGlyphs());
  SetShortCut(b->GetShortCut());
  SetStyle(b->GetStyle());
  SetVisible(b->GetVisible());
  SetWidth(b->GetWidth());
  OnClick = b->OnClick;
  OnDown = b->OnDown;
}

// ---------------------------------------------------------------------------------------
// TVisibleEditButtonEh

TVisibleEditButtonEh::TVisibleEditButtonEh(TWinControl& editControl) : TEditButtonEh(editControl) {
  shortCut_ = kDefaultShortCut;
  visible_ = true;
}

TVisibleEditButtonEh::TVisibleEditButtonEh(TCollection* collection) : TEditButtonEh(collection) {
  shortCut_ = kDefaultShortCut;
  visible_ = true;
}

// ---------------------------------------------------------------------------------------
// TEditButtonsEh

TEditButtonsEh::TEditButtonsEh(TPersistent* owner, TCollectionItemClass itemClass)
    : TOwnedCollection(owner, std::move(itemClass)) {}

void TEditButtonsEh::Update(TCollectionItem* item) {
  TOwnedCollection::Update(item);
  if (OnChanged) OnChanged(this, item);
}
