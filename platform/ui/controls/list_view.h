// The list view of the class library: TCustomListView/TListView over the native
// "SysListView32" window (report style), with its columns (TListColumn in TListColumns) and
// items (TListItem in TListItems).
//
// Items and columns are objects of the control; the window shows them. Each native item
// carries its TListItem as lParam, so sorting the window reorders the objects with it.
// While the window exists, the states (Selected, Focused, Checked) live in it; without a
// window the objects keep them and hand them to the next window.
//
// Notifications come back reflected (CN_NOTIFY): LVN_ITEMCHANGING asks OnChanging (a refusal
// cancels the change, check boxes included), LVN_ITEMCHANGED fires OnChange and, when the
// selection bit changed, OnSelectItem; LVN_COLUMNCLICK fires OnColumnClick, LVN_GETINFOTIP
// OnInfoTip, NM_CLICK/NM_DBLCLK the click events. A right click asks the control's
// OnContextPopup through the WM_CONTEXTMENU that follows it, as on every control.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/classes/collection.h"
#include "platform/classes/string_list.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/header_control.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/native/listview.h"

class TCustomListView;
class TListItems;
class TControlCanvas;
class TCanvas;
class TCustomImageList;

// ---- Columns ----

constexpr Integer ColumnTextWidth = LVSCW_AUTOSIZE;
constexpr Integer ColumnHeaderWidth = LVSCW_AUTOSIZE_USEHEADER;

class TListColumn : public TCollectionItem {
 public:
  explicit TListColumn(TCollection* collection);

  AnsiString GetCaption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  // The width shown (read from the window while it exists).
  Integer GetWidth();
  // A width, or ColumnTextWidth / ColumnHeaderWidth to fit the texts.
  void SetWidth(Integer value);
  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  // AutoSize columns share the client width the other columns leave.
  bool GetAutoSize() const { return autoSize_; }
  void SetAutoSize(bool value);
  Integer GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);
  Integer GetMinWidth() const { return minWidth_; }
  void SetMinWidth(Integer value) { minWidth_ = value; }
  Integer GetMaxWidth() const { return maxWidth_; }
  void SetMaxWidth(Integer value) { maxWidth_ = value; }
  Integer Tag = 0;

  void Assign(TPersistent* source) override;
  AnsiString GetDisplayName() override;

 private:
  friend class TCustomListView;
  TCustomListView* View();

  AnsiString caption_;
  Integer width_ = 50;
  TAlignment alignment_ = taLeftJustify;
  bool autoSize_ = false;
  Integer imageIndex_ = -1;
  Integer minWidth_ = 0;
  Integer maxWidth_ = 0;
};

class TListColumns : public TCollection {
 public:
  explicit TListColumns(TCustomListView* owner);
  ~TListColumns() override;

  TListColumn* Add() { return static_cast<TListColumn*>(TCollection::Add()); }
  TListColumn* Items(Integer index) const { return static_cast<TListColumn*>(TCollection::Items(index)); }
  TCustomListView* GetOwnerView() const { return owner_; }
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TCustomListView* owner_;
};

// ---- Items ----

enum TDisplayCode { drBounds, drIcon, drLabel, drSelectBounds };
enum TItemState { isNone, isCut, isDropHilited, isFocused, isSelected, isActivating };
using TItemStates = Byte;  // bits 1 << TItemState
enum TSearchDirection { sdLeft, sdRight, sdAbove, sdBelow, sdAll };

class TListItem : public TPersistent {
 public:
  explicit TListItem(TListItems* owner);
  ~TListItem() override;

  TListItems* GetOwner() const { return owner_; }
  TCustomListView* GetListView() const;
  Integer GetIndex() const;

  AnsiString GetCaption() const { return caption_; }
  void SetCaption(const AnsiString& value);
  // The texts of columns 1...; changes show at once.
  TStrings* GetSubItems() { return subItems_.get(); }
  void SetSubItems(TStrings* value) { subItems_->Assign(value); }
  bool GetChecked();
  void SetChecked(bool value);
  bool GetSelected();
  void SetSelected(bool value);
  bool GetFocused();
  void SetFocused(bool value);
  void* GetData() const { return data_; }
  void SetData(void* value) { data_ = value; }
  Integer GetImageIndex() const { return imageIndex_; }
  void SetImageIndex(Integer value);

  // The item's rectangle (client coordinates of the view).
  TRect DisplayRect(TDisplayCode code);
  void MakeVisible(bool partialOK);
  // Removes the item from its list and frees it.
  void Delete();

  void Assign(TPersistent* source) override;

 private:
  friend class TListItems;
  friend class TCustomListView;
  HWND Window() const;
  bool GetState(UINT mask);
  void SetState(UINT state, UINT mask);
  void SubItemsChanged(TObject*);

  TListItems* owner_;                      // the list that holds it
  AnsiString caption_;
  std::unique_ptr<TStringList> subItems_;  // texts of columns 1...
  void* data_ = nullptr;
  Integer imageIndex_ = -1;
  UINT state_ = 0;                         // LVIS_ bits kept while there is no window
};

class TListItems : public TPersistent {
 public:
  explicit TListItems(TCustomListView* owner);
  ~TListItems() override;

  Integer Count() const { return static_cast<Integer>(items_.size()); }
  // REQUIRES 0 <= index < Count(), else EListError "List index out of bounds (%d)".
  TListItem* Item(Integer index) const;
  TListItem* Add();
  TListItem* Insert(Integer index);
  void Delete(Integer index);
  void Clear();
  Integer IndexOf(const TListItem* item) const;
  void BeginUpdate();
  void EndUpdate();
  TCustomListView* GetOwnerView() const { return owner_; }
  void Assign(TPersistent* source) override;

 protected:
  // A layout carries the items as "Data": per item its caption, image index, check mark
  // and the texts of the further columns.
  void DefineProperties(TFiler& filer) override;

 private:
  friend class TListItem;
  friend class TCustomListView;
  void InsertNative(Integer index, TListItem* item);

  TCustomListView* owner_;
  std::vector<std::unique_ptr<TListItem>> items_;  // in the window's order
  Integer updateCount_ = 0;
};

// ---- The view ----

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };
enum TItemChange { ctText, ctImage, ctState };
enum TSortType { stNone, stData, stText, stBoth };

using TLVChangeEvent = std::function<void(TObject* sender, TListItem* item, TItemChange change)>;
using TLVChangingEvent = std::function<void(TObject* sender, TListItem* item, TItemChange change, bool& allowChange)>;
using TLVSelectItemEvent = std::function<void(TObject* sender, TListItem* item, bool selected)>;
using TLVColumnClickEvent = std::function<void(TObject* sender, TListColumn* column)>;
using TLVInfoTipEvent = std::function<void(TObject* sender, TListItem* item, AnsiString& infoTip)>;
using TLVCompareEvent = std::function<void(TObject* sender, TListItem* item1, TListItem* item2, Integer data, Integer& compare)>;
enum TCustomDrawTarget { dtControl, dtItem, dtSubItem };
enum TCustomDrawStage { cdPrePaint, cdPostPaint, cdPreErase, cdPostErase };
enum TCustomDrawStateFlag : Word {
  cdsSelected = 0x0001,
  cdsGrayed = 0x0002,
  cdsDisabled = 0x0004,
  cdsChecked = 0x0008,
  cdsFocused = 0x0010,
  cdsDefault = 0x0020,
  cdsHot = 0x0040,
};
using TCustomDrawState = Word;  // a set of TCustomDrawStateFlag bits, the CDIS_ values
using TLVCustomDrawEvent = std::function<void(TCustomListView* sender, const TRect& rect, bool& defaultDraw)>;
using TLVCustomDrawItemEvent =
    std::function<void(TCustomListView* sender, TListItem* item, TCustomDrawState state, bool& defaultDraw)>;

// Owner drawing of a report row (OwnerDraw): the canvas holds the paint DC with the view's
// font and brush (the highlight colours for a selected row).
using TLVDrawItemEvent = std::function<void(TCustomListView* sender, TListItem* item, TRect rect, TOwnerDrawState state)>;

// Ways a hot-tracked item shows: the hand cursor (and activation by one click), its label
// underlined while hot, the other labels underlined.
enum THotTrackStyle { htHandPoint, htUnderlineCold, htUnderlineHot };
using THotTrackStyles = Byte;  // bits 1 << THotTrackStyle

enum TIconArrangement { iaTop, iaLeft };

// How icon views arrange their items. The window draws report rows only, so these are
// settings a layout carries for the icon views.
class TIconOptions : public TPersistent {
 public:
  TIconArrangement GetArrangement() const { return arrangement_; }
  void SetArrangement(TIconArrangement value) { arrangement_ = value; }
  bool GetAutoArrange() const { return autoArrange_; }
  void SetAutoArrange(bool value) { autoArrange_ = value; }
  bool GetWrapText() const { return wrapText_; }
  void SetWrapText(bool value) { wrapText_ = value; }
  void Assign(TPersistent* source) override;

 private:
  TIconArrangement arrangement_ = iaTop;
  bool autoArrange_ = false;
  bool wrapText_ = true;
};

// Before a label edit starts (allowEdit false refuses it) and after one ends with text s
// (which the handler may change before it becomes the caption).
using TLVEditingEvent = std::function<void(TObject* sender, TListItem* item, bool& allowEdit)>;
using TLVEditedEvent = std::function<void(TObject* sender, TListItem* item, AnsiString& s)>;

// Compares two items for CustomSort: negative, zero, positive.
using TLVCompare = std::function<Integer(TListItem* item1, TListItem* item2, LPARAM data)>;

class TCustomListView : public TWinControl {
 public:
  explicit TCustomListView(TComponent* owner);
  ~TCustomListView() override;

  TListColumns* GetColumns() { return columns_.get(); }
  void SetColumns(TListColumns* value) { columns_->Assign(value); }
  TListColumn* Column(Integer index) { return columns_->Items(index); }
  TListItems* GetItems() { return items_.get(); }
  void SetItems(TListItems* value) { items_->Assign(value); }

  bool GetCheckboxes() const { return checkboxes_; }
  void SetCheckboxes(bool value);
  bool GetRowSelect() const { return rowSelect_; }
  void SetRowSelect(bool value);
  bool GetGridLines() const { return gridLines_; }
  void SetGridLines(bool value);
  // Labels are edited in place (a slow second click or F2) unless read-only.
  bool GetReadOnly() const { return readOnly_; }
  void SetReadOnly(bool value);
  // A label is being edited.
  bool IsEditing();
  bool GetMultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool value);
  bool GetHideSelection() const { return hideSelection_; }
  void SetHideSelection(bool value);
  TViewStyle GetViewStyle() const { return viewStyle_; }
  void SetViewStyle(TViewStyle value);
  bool GetShowColumnHeaders() const { return showColumnHeaders_; }
  void SetShowColumnHeaders(bool value);
  bool GetColumnClick() const { return columnClick_; }
  void SetColumnClick(bool value);
  // Room for this many items is made at once when the window is made (a hint: the list grows
  // past it as needed).
  Integer GetAllocBy() const { return allocBy_; }
  void SetAllocBy(Integer value);
  // Dragging a header divider resizes the column at every move; off, the header only shows
  // the new width until the button is released.
  bool GetFullDrag() const { return fullDrag_; }
  void SetFullDrag(bool value);
  TSortType GetSortType() const { return sortType_; }
  void SetSortType(TSortType value);
  TBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle value);
  // Extended styles the classic properties do not cover (LVM_SETEXTENDEDLISTVIEWSTYLE).
  DWORD GetExtendedStyle();
  // The small images (not owned; forgotten when the list is freed): the window keeps a cell
  // for them before each label, and column ImageIndex values refer to them.
  TCustomImageList* GetSmallImages() const { return smallImages_; }
  void SetSmallImages(TCustomImageList* value);
  // The images of the icon view and the state images (not owned; forgotten when the list is
  // freed). The window draws report rows with small images and check boxes only.
  TCustomImageList* GetLargeImages() const { return largeImages_; }
  void SetLargeImages(TCustomImageList* value);
  TCustomImageList* GetStateImages() const { return stateImages_; }
  void SetStateImages(TCustomImageList* value);
  TIconOptions* GetIconOptions() const { return iconOptions_.get(); }
  void SetIconOptions(TIconOptions* value) { iconOptions_->Assign(value); }

  // Scroll bars in the flat look (LVS_EX_FLATSB).
  bool GetFlatScrollBars() const { return flatScrollBars_; }
  void SetFlatScrollBars(bool value);
  // The item under the mouse is hot; resting on it for HoverTime selects and focuses it.
  bool GetHotTrack() const { return hotTrack_; }
  void SetHotTrack(bool value);
  THotTrackStyles GetHotTrackStyles() const { return hotTrackStyles_; }
  void SetHotTrackStyles(THotTrackStyles value);
  // Milliseconds the mouse rests before a hot item is selected; -1: the system's time.
  Integer GetHoverTime();
  void SetHoverTime(Integer value);
  // Report rows are drawn by DrawItem (OnDrawItem) instead of the window; takes effect in
  // report view and makes the window again.
  bool GetOwnerDraw() const { return ownerDraw_; }
  void SetOwnerDraw(bool value);
  // Carried for layouts only: the items are always objects of the list (no virtual list),
  // and work areas belong to the icon views the window does not draw.
  bool GetOwnerData() const { return ownerData_; }
  void SetOwnerData(bool value) { ownerData_ = value; }
  bool GetShowWorkAreas() const { return showWorkAreas_; }
  void SetShowWorkAreas(bool value) { showWorkAreas_ = value; }

  // The first selected item / the focused one; nullptr when none.
  TListItem* GetSelected();
  void SetSelected(TListItem* item);
  TListItem* GetItemFocused();
  void SetItemFocused(TListItem* item);
  Integer GetSelCount();
  TListItem* GetTopItem();
  Integer GetVisibleRowCount();
  // The item at a client point, nullptr when none.
  TListItem* GetItemAt(Integer x, Integer y);
  // The next item from start (nullptr: from the beginning) in direction with all the states.
  TListItem* GetNextItem(TListItem* start, TSearchDirection direction, TItemStates states);
  void ClearSelection();
  void SelectAll();

  // Sorts the items with compare (empty: OnCompare, else the captions in locale order
  // without case).
  bool CustomSort(const TLVCompare& compare, LPARAM data);
  bool AlphaSort();
  HWND GetHeaderHandle();
  TCanvas* GetCanvas();

  TLVChangeEvent OnChange;
  TLVChangingEvent OnChanging;
  TLVSelectItemEvent OnSelectItem;
  TLVColumnClickEvent OnColumnClick;
  TLVInfoTipEvent OnInfoTip;
  TLVEditingEvent OnEditing;
  TLVEditedEvent OnEdited;
  TLVCompareEvent OnCompare;
  // Custom drawing: the canvas holds the paint DC with the view's font and brush; an item
  // handler may change the font and the colours of its row, or draw it and clear
  // defaultDraw.
  TLVCustomDrawEvent OnCustomDraw;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVDrawItemEvent OnDrawItem;

 protected:
  friend class TListColumns;
  friend class TListColumn;
  friend class TListItems;
  friend class TListItem;

  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& message) override;
  void CMColorChanged(TMessage& m) override;
  void WMSize(TMessage& m) override;
  virtual void CNNotify(TMessage& m);
  virtual bool CanChange(TListItem* item, TItemChange change);
  virtual void Change(TListItem* item, TItemChange change);
  virtual void DoSelectItem(TListItem* item, bool selected);
  virtual void ColClick(TListColumn* column);
  virtual void DoInfoTip(TListItem* item, AnsiString& infoTip);
  // Whether item's label may be edited now (OnEditing).
  virtual bool CanEdit(TListItem* item);
  // An edit of item's label ended with text: OnEdited, then the caption.
  virtual void Edit(TListItem* item, const AnsiString& text);
  // Whether the target is drawn by the program at the stage (default: its event is set).
  virtual bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage);
  // Run the events; false when the program drew and the default drawing is to be skipped.
  virtual bool CustomDraw(const TRect& rect, TCustomDrawStage stage);
  virtual bool CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage);
  // Draws an owner-drawn row: OnDrawItem, else the row's background and caption.
  virtual void DrawItem(TListItem* item, TRect rect, TOwnerDrawState state);
  void CNDrawItem(TMessage& m);
  // The columns as the window should show them (all of them again).
  void UpdateColumns();
  // The header's sections were made again from the columns.
  virtual void ColumnsUpdated() {}
  void UpdateExtendedStyle();
  // Gives the header its divider-drag style from FullDrag.
  void UpdateHeaderDrag();
  void Notification(TComponent* component, TOperation operation) override;

 private:
  TListItem* ItemOfParam(LPARAM lParam) const;
  TListItem* ItemAtIndex(int index) const;

  std::unique_ptr<TListColumns> columns_;
  std::unique_ptr<TListItems> items_;
  std::unique_ptr<TControlCanvas> canvas_;
  bool checkboxes_ = false;
  bool rowSelect_ = false;
  bool gridLines_ = false;
  bool readOnly_ = false;
  bool multiSelect_ = false;
  bool hideSelection_ = true;
  bool showColumnHeaders_ = true;
  bool columnClick_ = true;
  Integer allocBy_ = 0;
  bool fullDrag_ = true;
  TViewStyle viewStyle_ = vsIcon;
  TSortType sortType_ = stNone;
  TBorderStyle borderStyle_ = bsSingle;
  bool updatingColumns_ = false;  // UpdateColumns is talking to the header
  TCustomImageList* smallImages_ = nullptr;
  TCustomImageList* largeImages_ = nullptr;
  TCustomImageList* stateImages_ = nullptr;
  std::unique_ptr<TIconOptions> iconOptions_;
  bool flatScrollBars_ = false;
  bool hotTrack_ = false;
  THotTrackStyles hotTrackStyles_ = 0;
  Integer hoverTime_ = -1;         // kept while there is no window
  bool ownerDraw_ = false;
  bool ownerData_ = false;
  bool showWorkAreas_ = false;
};

class TListView : public TCustomListView {
 public:
  explicit TListView(TComponent* owner) : TCustomListView(owner) {}
};

// Registers the list view classes (and the header control's) with the layout registries;
// idempotent.
void RegisterListViewClasses();
