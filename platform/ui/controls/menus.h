// Menus: shortcuts (a key and its modifiers in one word, and their text "Ctrl+A",
// "Shift+Del", "F5"), menu items (captions with "&" accelerators and "-" separators, checks,
// radio groups, sub-menus, actions, owner-draw events) and the popup menu, shown at a screen
// point in a local modal loop as non-activating popup windows that we draw ourselves: the
// focus stays where it was, the keyboard (arrows, Enter, Escape, accelerator letters) and
// the mouse drive the menu, and a click outside closes it without reaching the window
// under it. The chosen item's Click runs after the menu has closed.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/controls/actions.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/imagelist.h"

// ---- Shortcuts ----
using TShortCut = Word;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;
constexpr TShortCut scNone = 0;

TShortCut ShortCut(Word key, TShiftState shift);
void ShortCutToKey(TShortCut shortCut, Word& key, TShiftState& shift);
// "Ctrl+Shift+A"-style text: modifiers Shift+, Ctrl+, Alt+ in that order, then the key's
// name ("A", "F5", "Del", "PgUp", "Enter"...). Empty for 0 or a key without a name.
AnsiString ShortCutToText(TShortCut shortCut);
// The shortcut the text names (modifiers in any order, without regard to case); 0 when the
// text names none.
TShortCut TextToShortCut(const AnsiString& text);

// ---- Menu items ----
class TMenu;
class TMenuItem;


using TMenuDrawItemEvent = std::function<void(TObject* sender, TCanvas* canvas, TRect rect, bool selected)>;
using TAdvancedMenuDrawItemEvent =
    std::function<void(TObject* sender, TCanvas* canvas, TRect rect, TOwnerDrawState state)>;
using TMenuMeasureItemEvent = std::function<void(TObject* sender, TCanvas* canvas, Integer& width, Integer& height)>;

class TMenuActionLink : public TBasicActionLink {
 public:
  explicit TMenuActionLink(TMenuItem* client);
  void Update(TCustomAction* action);

 protected:
  void Change() override;

 private:
  TMenuItem* item_;
};

class TMenuItem : public TComponent {
 public:
  explicit TMenuItem(TComponent* owner);
  // Frees the sub-items and leaves the parent item.
  ~TMenuItem() override;

  // ---- Properties ----
  AnsiString GetCaption() const { return caption_; }
  void SetCaption(const AnsiString& value) { caption_ = value; }
  bool GetChecked() const { return checked_; }
  // Checking a RadioItem unchecks the other radio items of its GroupIndex under the parent.
  void SetChecked(bool value);
  bool GetEnabled() const { return enabled_; }
  void SetEnabled(bool value) { enabled_ = value; }
  bool GetVisible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  bool GetDefault() const { return default_; }
  void SetDefault(bool value) { default_ = value; }
  bool GetRadioItem() const { return radioItem_; }
  void SetRadioItem(bool value) { radioItem_ = value; }
  bool GetAutoCheck() const { return autoCheck_; }
  void SetAutoCheck(bool value) { autoCheck_ = value; }
  Byte GetGroupIndex() const { return groupIndex_; }
  void SetGroupIndex(Byte value) { groupIndex_ = value; }
  TShortCut GetShortCut() const { return shortCut_; }
  void SetShortCut(TShortCut value) { shortCut_ = value; }
  AnsiString GetHint() const { return hint_; }
  void SetHint(const AnsiString& value) { hint_ = value; }
  Integer GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value) { imageIndex_ = value; }
  // The picture shown beside the caption (made empty on first use).
  TBitmap* GetBitmap();
  bool HasBitmap() const { return bitmap_ && !bitmap_->GetEmpty(); }
  void SetBitmap(TBitmap* value);
  Integer GetTag() const { return tag_; }
  void SetTag(Integer value) { tag_ = value; }
  TBasicAction* GetAction() const;
  void SetAction(TBasicAction* value);

  // ---- Tree ----
  Integer Count() const { return static_cast<Integer>(items_.size()); }
  TMenuItem* Items(Integer index) const { return items_.at(static_cast<std::size_t>(index)); }
  TMenuItem* GetParent() const { return parent_; }
  Integer GetMenuIndex() const;
  void SetMenuIndex(Integer value);
  // Adds item at the end (or at index); the item leaves its old parent first. Raises
  // EMenuError "Menu inserted twice" for an item already here and "Sub-menu is not in
  // menu" for an index out of range.
  void Add(TMenuItem* item);
  void Insert(Integer index, TMenuItem* item);
  // Takes the item out without freeing it.
  void Remove(TMenuItem* item);
  // Frees the item at index.
  void Delete(Integer index);
  // Frees every sub-item.
  void Clear();
  Integer IndexOf(const TMenuItem* item) const;
  // The sub-item whose caption, without "&", equals caption (ASCII case ignored).
  TMenuItem* Find(const AnsiString& caption) const;
  // The menu the item belongs to (through its parents), or nullptr.
  TMenu* GetParentMenu() const;
  bool IsLine() const { return caption_ == "-"; }

  // Runs OnClick or the action (AutoCheck toggles Checked first).
  virtual void Click();
  // Shows whether the item would draw itself (OnDrawItem / OnAdvancedDrawItem set).
  bool IsOwnerDraw() const;
  // Copies the linked action's caption, state, hint, image and shortcut into the item.
  void SyncWithAction();

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  bool HasParent() override { return true; }
  TComponent* GetParentComponent() override;
  void SetParentComponent(TComponent* value) override;
  void Notification(TComponent* component, TOperation operation) override;

  TNotifyEvent OnClick;
  TMenuDrawItemEvent OnDrawItem;
  TAdvancedMenuDrawItemEvent OnAdvancedDrawItem;
  TMenuMeasureItemEvent OnMeasureItem;

 private:
  friend class TMenu;
  friend class TMenuActionLink;
  void TurnSiblingsOff();

  AnsiString caption_;
  bool checked_ = false;
  bool enabled_ = true;
  bool visible_ = true;
  bool default_ = false;
  bool radioItem_ = false;
  bool autoCheck_ = false;
  Byte groupIndex_ = 0;
  TShortCut shortCut_ = 0;
  AnsiString hint_;
  Integer imageIndex_ = -1;
  Integer tag_ = 0;
  std::unique_ptr<TBitmap> bitmap_;            // created on first use
  std::vector<TMenuItem*> items_;              // sub-items, freed by this item
  TMenuItem* parent_ = nullptr;                // the item holding this one
  TMenu* menu_ = nullptr;                      // set on a menu's root item only
  std::unique_ptr<TMenuActionLink> actionLink_;
};

class EMenuError : public Exception {
 public:
  using Exception::Exception;
};

class TMenu : public TComponent {
 public:
  explicit TMenu(TComponent* owner);
  ~TMenu() override;

  // The root item: its sub-items are the menu's items.
  TMenuItem* GetItems() const { return items_.get(); }
  TCustomImageList* GetImages() const { return images_; }
  void SetImages(TCustomImageList* value);
  bool GetOwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool value) { ownerDraw_ = value; }
  // Runs the enabled, visible item (at any depth) whose ShortCut matches; false when none.
  bool IsShortCut(Word key, TShiftState shift);
  // The item (at any depth) whose shortcut is shortCut.
  TMenuItem* FindItemByShortCut(TShortCut shortCut) const;

  void GetChildren(const TGetChildProc& proc, TComponent* root) override;
  void Notification(TComponent* component, TOperation operation) override;

 private:
  std::unique_ptr<TMenuItem> items_;
  TCustomImageList* images_ = nullptr;  // not owned
  bool ownerDraw_ = false;
};

enum TPopupAlignment { paLeft, paRight, paCenter };
enum TTrackButton { tbRightButton, tbLeftButton };

class TPopupMenu : public TMenu {
 public:
  explicit TPopupMenu(TComponent* owner);
  ~TPopupMenu() override;

  // Shows the menu with its Alignment at the screen point (kept on the screen), runs it
  // until an item is chosen or it is dismissed, then runs the chosen item's Click.
  // OnPopup runs first (it may change the items). Returns at once when no item is visible.
  virtual void Popup(Integer x, Integer y);
  TPopupAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TPopupAlignment value) { alignment_ = value; }
  // Whether a right click (WM_CONTEXTMENU) on a control using the menu shows it.
  bool GetAutoPopup() const { return autoPopup_; }
  void SetAutoPopup(bool value) { autoPopup_ = value; }
  TTrackButton GetTrackButton() const { return trackButton_; }
  void SetTrackButton(TTrackButton value) { trackButton_ = value; }
  // The control that showed the menu last (set before OnPopup by automatic popups).
  TComponent* GetPopupComponent() const { return popupComponent_; }
  void SetPopupComponent(TComponent* value);
  // The window of the outermost popup while the menu is shown, else nullptr.
  HWND GetMenuWindow() const;
  // True while Popup runs.
  bool IsShown() const { return tracker_ != nullptr; }
  // Closes a shown menu without choosing (from a handler or a timer).
  void CloseMenu();

  void Notification(TComponent* component, TOperation operation) override;

  TNotifyEvent OnPopup;
  TNotifyEvent OnClose;

  class Tracker;  // the menu loop (internal)

 private:
  TPopupAlignment alignment_ = paLeft;
  bool autoPopup_ = true;
  TTrackButton trackButton_ = tbRightButton;
  TComponent* popupComponent_ = nullptr;  // not owned
  Tracker* tracker_ = nullptr;            // the running menu loop, or nullptr
};

// Shows control's popup menu for a WM_CONTEXTMENU at screen point pos (x -1: from the
// keyboard, shown at the control's top-left): the menu of control or of its nearest parent
// that has one with AutoPopup. True when a menu was shown.
bool DoControlContextPopup(TControl* control, TPoint pos);
// The system menu of a top-level window (Restore, Move, Size, Minimize, Maximize, Close, each
// enabled as the window's style and state allow) shown at the screen point; answers the SC_*
// command chosen, 0 for none. Forms install it as the window layer's system menu.
WPARAM ShowSystemMenu(HWND hwnd, POINT screen);

// Sizes of the default menu drawing (shared by painting and hit-testing).
namespace menu_metrics {
constexpr Integer kSeparatorHeight = 8;
constexpr Integer kCheckWidth = 18;      // the column for checks, bitmaps and images
constexpr Integer kArrowWidth = 16;      // the column for sub-menu arrows
constexpr Integer kShortCutGap = 16;     // between caption and shortcut text
constexpr Integer kBorder = 3;           // frame of a popup window
}  // namespace menu_metrics

// Registers the menu classes with the layout registries; idempotent.
void RegisterMenuClasses();
