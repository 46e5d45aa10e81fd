// The buttons an edit carries inside its frame: the settings of one button
// (TEditButtonEh), the built-in button of an edit (TVisibleEditButtonEh), their collection
// (TEditButtonsEh) and the link that lets an action drive a button. The edit decides where
// each button's control sits and what a click does.
#pragma once

#include <functional>
#include <memory>

#include "platform/classes/collection.h"
#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/graphics/bitmap.h"

class TWinControl;
class TEditButtonEh;
class TEditButtonControlEh;

enum TEditButtonStyleEh {
  ebsDropDownEh, ebsEllipsisEh, ebsGlyphEh, ebsUpDownEh, ebsPlusEh, ebsMinusEh, ebsAltDropDownEh, ebsAltUpDownEh
};
// The styles whose button is split into a top and a bottom half.
inline bool IsUpDownStyle(TEditButtonStyleEh style) { return style == ebsUpDownEh || style == ebsAltUpDownEh; }

using TButtonClickEventEh = std::function<void(TObject* sender, bool& handled)>;
using TButtonDownEventEh = std::function<void(TObject* sender, bool topButton, bool& autoRepeat, bool& handled)>;

// Lets an action drive its button: a change of the action reaches a button property only
// while that property still equals the action's.
class TEditButtonActionLinkEh : public TControlActionLink {
 public:
  explicit TEditButtonActionLinkEh(TEditButtonEh* client);
  bool IsCaptionLinked() override { return false; }
  bool IsEnabledLinked() override;
  bool IsVisibleLinked() override;
  bool IsHintLinked() override;
  bool IsShortCutLinked() override;
  void SetCaption(const AnsiString&) override {}
  void SetEnabled(bool value) override;
  void SetVisible(bool value) override;
  void SetHint(const AnsiString& value) override;
  void SetShortCut(Word value) override;

 private:
  TEditButtonEh* button_;  // the client
};

class TEditButtonEh : public TCollectionItem {
 public:
  // A button outside any collection, belonging to editControl.
  explicit TEditButtonEh(TWinControl& editControl);
  // An item of collection (nullptr: none).
  explicit TEditButtonEh(TCollection* collection);
  ~TEditButtonEh() override;

  TBasicAction* GetAction() const { return actionLink_ ? actionLink_->GetAction() : nullptr; }
  // Attaching a custom action copies its Enabled, Hint, ShortCut and Visible; nullptr
  // detaches.
  void SetAction(TBasicAction* value);
  TPopupMenu* DropdownMenu = nullptr;
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool value);
  // Transparent; setting copies the picture.
  TBitmap* GetGlyph() const { return glyph_.get(); }
  void SetGlyph(TBitmap* value);
  AnsiString GetHint() const { return hint_; }
  void SetHint(const AnsiString& value);
  // Clamped to 1..4.
  Integer GetNumGlyphs() const { return numGlyphs_; }
  void SetNumGlyphs(Integer value);
  TShortCut GetShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value);
  TEditButtonStyleEh GetStyle() const { return style_; }
  void SetStyle(TEditButtonStyleEh value);
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value);
  // 0: the owner's default width.
  Integer GetWidth() const { return width_; }
  void SetWidth(Integer value);
  TButtonClickEventEh OnClick;
  TButtonDownEventEh OnDown;

  // A new control for this button, owned by and parented to the edit control.
  virtual TEditButtonControlEh* CreateButtonControl();
  // OnClick when set (it decides handled); else the linked action runs with the edit
  // control (or the collection's owning component) as target and handled becomes true.
  virtual void Click(TObject* sender, bool& handled);
  virtual void UpdateAction();
  void Assign(TPersistent* source) override;

  // Whether a layout keeps the property: not while the linked action supplies it.
  bool EnabledStored() const { return !actionLink_ || !actionLink_->IsEnabledLinked(); }
  bool HintStored() const { return !actionLink_ || !actionLink_->IsHintLinked(); }
  bool ShortCutStored() const { return !actionLink_ || !actionLink_->IsShortCutLinked(); }
  bool VisibleStored() const { return !actionLink_ || !actionLink_->IsVisibleLinked(); }

  // The owner's reaction to a change of a button outside a collection.
  TNotifyEvent OnChanged;

 protected:
  bool visible_ = false;
  TShortCut shortCut_ = 0;

 private:
  friend class TEditButtonActionLinkEh;
  void Init();
  void Change();
  TComponent* ActionTarget();

  std::unique_ptr<TEditButtonActionLinkEh> actionLink_;  // while an action is attached
  TWinControl* editControl_ = nullptr;                   // set outside a collection
  bool enabled_ = true;
  std::unique_ptr<TBitmap> glyph_;
  AnsiString hint_;
  Integer numGlyphs_ = 1;
  TEditButtonStyleEh style_ = ebsDropDownEh;
  Integer width_ = 0;
};

// The built-in button of an edit: visible, Alt+Down opens it.
class TVisibleEditButtonEh : public TEditButtonEh {
 public:
  static constexpr TShortCut kDefaultShortCut = 32808;  // Alt+Down
  explicit TVisibleEditButtonEh(TWinControl& editControl);
  explicit TVisibleEditButtonEh(TCollection* collection);
};

class TEditButtonsEh : public TOwnedCollection {
 public:
  TEditButtonsEh(TPersistent* owner, TCollectionItemClass itemClass);
  TEditButtonEh* Items(Integer index) const { return static_cast<TEditButtonEh*>(TCollection::Items(index)); }
  TEditButtonEh* Add() { return static_cast<TEditButtonEh*>(TCollection::Add()); }
  // The changed item, or nullptr when the whole collection changed.
  std::function<void(TObject* sender, TCollectionItem* item)> OnChanged;

 protected:
  void Update(TCollectionItem* item) override;
};
