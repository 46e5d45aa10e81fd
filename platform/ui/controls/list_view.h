// The list view of the class library: TCustomListView/TListView over the native
// "SysListView32" window (report style), with its columns (TListColumn in TListColumns) and
// items (TListItem in TListItems).
//
// Items and columns are objects of the control; the window shows them. Each native item
// carries its TListItem as lParam, so sorting the window reorders the objects with it.
// While the window exists, the states (Selected, Focused, Checked) live in it; without a
// window the objects keep them and hand them to the next window.
//
// Owner data (OwnerData): the list holds only Items->Count (settable); the program keeps
// the items. Items->Item(i) hands out one shared item filled by OnData each time it is
// asked for, and the window asks the same way (a second shared item) for what it draws,
// measures or tips; OnDataHint tells the range about to be drawn, OnDataFind answers the
// searches (FindCaption, FindData, typing an item's first letters) and OnDataStateChange
// a range of items selected together (Shift with a click or an arrow). The window keeps
// the selection and focus of every index; clearing the whole selection tells no item.
//
// Notifications come back reflected (CN_NOTIFY): LVN_ITEMCHANGING asks OnChanging (a refusal
// cancels the change, check boxes included), LVN_ITEMCHANGED fires OnChange and, when the
// selection bit changed, OnSelectItem; LVN_COLUMNCLICK fires OnColumnClick, LVN_GETINFOTIP
// OnInfoTip, NM_CLICK/NM_DBLCLK the click events. A right click asks the control's
// OnContextPopup through the WM_CONTEXTMENU that follows it, as on every control.
#pragma once

#include <functional>
#include <memory>
#include <utility>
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
  // The state image: StateImages image StateIndex is drawn beside the small image (before
  // the large one in the icon style); -1 for none. With Checkboxes, 0 is the unchecked
  // box and 1 the checked one.
  Integer GetStateIndex();
  void SetStateIndex(Integer value);
  // The icon styles' place of the item (view coordinates); setting it moves the item
  // unless the view arranges itself.
  TPoint GetPosition();
  void SetPosition(const TPoint& value);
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

  bool Shared() const;                     // the owner-data item handed out for an index

  TListItems* owner_;                      // the list that holds it
  Integer index_ = -1;                     // owner data: the index it stands for
  Integer stateIndex_ = -1;                // owner data: the state image OnData gave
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

  Integer Count() const;
  // Owner data: the number of items (the program's); otherwise ignored.
  void SetCount(Integer value);
  // REQUIRES 0 <= index < Count(), else EListError "List index out of bounds (%d)". With
  // owner data the shared item, filled by OnData.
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
  Integer ownerCount_ = 0;  // owner data: the number of items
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

// How the icon styles arrange their items: rows from the top (iaTop) or columns from the
// left (iaLeft), again after every change of the items or the size (AutoArrange), with
// captions wrapped onto a second line (WrapText). A change arranges the items again.
class TIconOptions : public TPersistent {
 public:
  explicit TIconOptions(TCustomListView* owner = nullptr) : owner_(owner) {}
  TIconArrangement GetArrangement() const { return arrangement_; }
  void SetArrangement(TIconArrangement value);
  bool GetAutoArrange() const { return autoArrange_; }
  void SetAutoArrange(bool value);
  bool GetWrapText() const { return wrapText_; }
  void SetWrapText(bool value);
  void Assign(TPersistent* source) override;

 private:
  TCustomListView* owner_;  // the view whose window follows the options
  TIconArrangement arrangement_ = iaTop;
  bool autoArrange_ = false;
  bool wrapText_ = true;
};

// Before a label edit starts (allowEdit false refuses it) and after one ends with text s
// (which the handler may change before it becomes the caption).
using TLVEditingEvent = std::function<void(TObject* sender, TListItem* item, bool& allowEdit)>;
using TLVEditedEvent = std::function<void(TObject* sender, TListItem* item, AnsiString& s)>;

// Owner data. OnData fills item (its index is item->GetIndex()); OnDataHint: the items from
// startIndex to endIndex are about to be asked for; OnDataFind answers index (-1: none) for
// a search of the kind find from startIndex; OnDataStateChange: the items from startIndex
// to endIndex changed their states together.
enum TItemFind { ifData, ifPartialString, ifExactString, ifNearest };
using TLVOwnerDataEvent = std::function<void(TObject* sender, TListItem* item)>;
using TLVOwnerDataHintEvent = std::function<void(TObject* sender, Integer startIndex, Integer endIndex)>;
using TLVOwnerDataFindEvent =
    std::function<void(TObject* sender, TItemFind find, const AnsiString& findString, const TPoint& findPosition,
                       void* findData, Integer startIndex, TSearchDirection direction, bool wrap, Integer& index)>;
using TLVOwnerDataStateChangeEvent = std::function<void(TObject* sender, Integer startIndex, Integer endIndex,
                                                        TItemStates oldState, TItemStates newState)>;

// What lies at a client point of the view.
enum THitTest { htAbove, htBelow, htNowhere, htOnItem, htOnButton, htOnIcon, htOnIndent, htOnLabel, htOnRight,
                htOnStateIcon, htToLeft, htToRight };
using THitTests = Word;  // bits 1 << THitTest

enum TListArrangement { arAlignBottom, arAlignLeft, arAlignRight, arAlignTop, arDefault, arSnapToGrid };

// A work area of the icon styles: a rectangle (view coordinates) that items are arranged
// in, shown with ShowWorkAreas as a dotted outline in Color with DisplayName under it.
class TWorkArea : public TCollectionItem {
 public:
  explicit TWorkArea(TCollection* collection) : TCollectionItem(collection) {}
  TRect GetRect() const { return rect_; }
  void SetRect(const TRect& value);
  AnsiString GetDisplayName() override { return displayName_; }
  void SetDisplayName(const AnsiString& value);
  TColor GetColor() const { return color_; }
  void SetColor(TColor value);

 private:
  TRect rect_{};
  AnsiString displayName_;
  TColor color_ = clWindowText;
};

class TWorkAreas : public TCollection {
 public:
  explicit TWorkAreas(TCustomListView* owner);
  TWorkArea* Add() { return static_cast<TWorkArea*>(TCollection::Add()); }
  TWorkArea* Items(Integer index) const { return static_cast<TWorkArea*>(TCollection::Items(index)); }
  TPersistent* GetOwner() override;

 protected:
  void Update(TCollectionItem* item) override;

 private:
  TCustomListView* owner_;
};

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
  // The images of the icon style and the state images (not owned; forgotten when the list
  // is freed).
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
  // The program keeps the items (see the top of this file). A change empties the list.
  bool GetOwnerData() const { return ownerData_; }
  void SetOwnerData(bool value);
  // Work areas of the icon styles, shown outlined when ShowWorkAreas.
  TWorkAreas* GetWorkAreas() { return workAreas_.get(); }
  bool GetShowWorkAreas() const { return showWorkAreas_; }
  void SetShowWorkAreas(bool value);
  // Places the icon styles' items again.
  void Arrange(TListArrangement code);
  // What lies at a client point.
  THitTests GetHitTestInfoAt(Integer x, Integer y);
  // The next item after startIndex (from it when inclusive) whose caption is value (begins
  // with it when partial) / whose Data is value; wrap goes on from the first item.
  TListItem* FindCaption(Integer startIndex, const AnsiString& value, bool partial, bool inclusive, bool wrap);
  TListItem* FindData(Integer startIndex, void* value, bool inclusive, bool wrap);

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
  TLVOwnerDataEvent OnData;
  TLVOwnerDataHintEvent OnDataHint;
  TLVOwnerDataFindEvent OnDataFind;
  TLVOwnerDataStateChangeEvent OnDataStateChange;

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
  // Owner data: fills item through OnData / answers a search / hears of a range.
  virtual void OwnerDataFetch(TListItem* item);
  virtual void OwnerDataHint(Integer startIndex, Integer endIndex);
  virtual Integer OwnerDataFind(TItemFind find, const AnsiString& findString, const TPoint& findPosition,
                                void* findData, Integer startIndex, TSearchDirection direction, bool wrap);
  virtual void OwnerDataStateChange(Integer startIndex, Integer endIndex, TItemStates oldState, TItemStates newState);
  // The window's style bits of the icon options.
  void UpdateIconOptions();
  void UpdateWorkAreas();
  // Outlines the work areas on the canvas (ShowWorkAreas), after the items.
  void DrawWorkAreas();

 private:
  friend class TIconOptions;
  friend class TWorkAreas;
  class WindowImages;
  void SendImageList(int which, TCustomImageList* list);
  // The shared owner-data item for index, filled by OnData.
  TListItem* OwnerDataItem(std::unique_ptr<TListItem>& shared, Integer index);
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
  std::unique_ptr<TWorkAreas> workAreas_;
  std::unique_ptr<WindowImages> windowImages_[3];  // the image lists as the window draws them
  std::unique_ptr<TListItem> sharedItem_;   // owner data: what Items->Item hands out
  std::unique_ptr<TListItem> drawnItem_;    // owner data: what the window asks for
  std::vector<std::pair<Integer, UINT>> keptStates_;  // owner data: states between two windows
  bool restoringStates_ = false;            // CreateWnd gives the new window those states
};

class TListView : public TCustomListView {
 public:
  explicit TListView(TComponent* owner) : TCustomListView(owner) {}
};

// Registers the list view classes (and the header control's) with the layout registries;
// idempotent.
void RegisterListViewClasses();
