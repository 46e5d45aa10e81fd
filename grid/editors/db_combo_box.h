// TCustomDBComboBoxEh: the data-aware edit with a list of choices. Items holds the texts
// shown; KeyItems, when it has lines, the values stored in the field line by line (the
// field holds a key, the box shows the matching item, and typing searches the list
// instead of editing the text). Without KeyItems typing is completed from Items.
// TDBComboBoxEh is the class layouts name.
#pragma once

#include <functional>
#include <memory>

#include "grid/editors/db_edit.h"
#include "grid/editors/drop_down_box.h"
#include "grid/editors/popup_list_box.h"
#include "grid/editors/extra_list_row.h"

using TNotInListEventEh = std::function<void(TObject* sender, const AnsiString& newText, bool& recheckInList)>;

class TCustomDBComboBoxEh : public TCustomDBEditEh {
 public:
  // The combo box's kinds: its main button is shown by default. A descendant derives its
  // own kinds from these.
  class TComboCreationEh : public TCreationEh {
   public:
    // A TVisibleEditButtonEh.
    std::unique_ptr<TEditButtonEh> CreateMainEditButton(TCustomDBEditEh* edit) const override;
  };
  static const TComboCreationEh& ComboCreation();

  explicit TCustomDBComboBoxEh(TComponent* owner);
  ~TCustomDBComboBoxEh() override;

  TStrings* GetItems() const { return items_.get(); }
  void SetItems(TStrings* value) { items_->Assign(value); }
  TStrings* GetKeyItems() const { return keyItems_.get(); }
  void SetKeyItems(TStrings* value) { keyItems_->Assign(value); }
  Integer GetItemIndex() const { return itemIndex_; }
  // Chooses an item and posts it (bound: the data set goes into edit mode first).
  void SetItemIndex(Integer value);
  // KeyItems has lines.
  bool KeyBased() const { return keyItems_->Count() > 0; }
  // Usable items: Items, or in key-based mode as many as both lists have.
  Integer ItemsCount() const;
  // Moves to the previous or next usable item.
  void StepItem(bool up);
  // Key-based: no key (Value Null, no item); otherwise the edit's clear.
  void Clear() override;
  // Shows the list of items under the box (Alt+Down), with the current item selected.
  void OpenDropDown() override;
  // Hides the list; accepted, its selected row becomes the item.
  void CloseDropDown(bool accept) override;
  bool ListVisible() const { return listVisible_; }
  TPopupListboxEh* DropDownList();
  TDropDownBoxEh* DropDownBox() const { return dropDownBox_.get(); }
  TNotifyEvent OnDropDown;
  std::function<void(TObject* sender, bool accept)> OnCloseUp;

  TNotInListEventEh OnNotInList;
  // For descendants: may refuse a close-up's choice before it is applied.
  std::function<void(TObject* sender, bool& accept)> OnCloseUpHook;
  // For descendants: the number of items when Items is empty (a descendant may fill Items
  // here when the list is first wanted).
  std::function<Integer(TObject* sender)> OnGetItemsCount;
  // The picture of an item, in the list and for the edit image: the item's index unless
  // this says otherwise (sender: the combo box).
  TGetItemImageIndexEventEh OnGetItemImageIndex;

 protected:
  TCustomDBComboBoxEh(TComponent* owner, const TComboCreationEh& creation);
  void ApplyText(const AnsiString& text) override;
  void ApplyValue(const Variant& value) override;
  Variant ValueFromText() override;
  bool AcceptsChar(char c) override;
  // Item texts read from the left whatever the field's alignment.
  TAlignment AlignmentByField() const override {
    return KeyBased() ? taLeftJustify : TCustomDBEditEh::AlignmentByField();
  }
  void StoreDataLinkText() override;
  void RefreshFromField() override;
  void ApplyReadOnlyState() override;
  void PostToLink() override;
  // A grid's copy of a keyed box shows the item of the field's key, not the key.
  AnsiString TextForPainting() override;
  void ReleaseFieldMaxLength() override;
  virtual bool LocateItemText(const AnsiString& text, bool partial);
  virtual void ExtendSearch(const AnsiString& s);
  virtual Integer PrepareItems();
  // Chooses index (no posting); outside the usable items: none.
  virtual void ChangeItemIndex(Integer index);

  bool DroppedDown() const override { return listVisible_; }
  Integer BaseImageIndex() override { return itemImageIndex_; }
  void RefreshImageIndex() override;
  // Key-based, a press on the text opens or closes the list instead of reaching the text.
  void DefaultHandler(TMessage& message) override;
  // An up-down main button steps through the items; any other opens the list.
  void MainButtonPressed(bool topButton) override;
  // A press on the main button (or on a keyed box's text) dragged into the open list
  // becomes a press on the list, so that releasing it there chooses a row.
  void ButtonMouseMoved(TObject* sender, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  // Turning the wheel steps through the items.
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  void Change() override;
  void CMExit(TMessage& m) override;
  void HandleKeyDown(Word& key, TShiftState shift) override;
  // Width of the longest item text in the combo's font.
  Integer WidestItem(TStrings* items, Integer count);
  void HandleKeyPress(char& key) override;
  void WndProc(TMessage& message) override;

 private:
  void ItemsChanged();
  void KeyItemsChanged();
  void ItemIndexFromText();
  // Caret at the end, the text from start on selected.
  // The open list highlights the item the box now shows.
  void ShowItemInList();
  void SelectTail(Integer start);
  // Hands the press that holder holds over to the list when screen lies on the list.
  void PassPressToList(TControl* holder, TPoint screen);

  TPopupListboxEh* list_ = nullptr;        // made on first use; owned as a component
  bool listVisible_ = false;
  std::unique_ptr<TDropDownBoxEh> dropDownBox_ = std::make_unique<TDropDownBoxEh>();
  std::unique_ptr<TStringList> items_;
  std::unique_ptr<TStringListEh> keyItems_;  // case-sensitive
  Integer itemIndex_ = -1;
  Variant value_ = Null();                   // key-based: the current key
  Integer itemImageIndex_ = -1;              // the current item's picture
  bool gripMoved_ = false;                   // the user resized the open list
  bool leadInWindow_ = false;                // free text: the window holds a typed lead byte
  char heldLead_ = '\0';                     // key-based: a typed lead byte waiting for its trail byte
};

class TDBComboBoxEh : public TCustomDBComboBoxEh {
 public:
  using TCustomDBComboBoxEh::TCustomDBComboBoxEh;
};
