// The framed list view: the shared state colours and frame, a last report column that
// stretches to the free width, a cancellable event before an item's check box changes and
// one after, optional sorting by a clicked column, a report header it draws itself (the
// sort triangle, the hot section), info tips in its own hint window and a context menu of
// the focused item.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controls/hint_window.h"
#include "platform/ui/controls/list_view.h"
#include "platform/ui/controls/menus.h"
#include "widgets/framed_control.h"

namespace widgets {

using TRzLVCheckStateChanging =
    std::function<void(TObject* sender, TListItem* item, bool toBeChecked, bool& allowChange)>;
using TLVNotifyEvent = std::function<void(TObject* sender, TListItem* item)>;
// Draws header section index in rect on canvas, in place of the view's own drawing.
using TRzLVDrawHeaderEvent = std::function<void(TObject* sender, TCanvas* canvas, Integer index, const TRect& rect)>;
// May change where (client coordinates) and which menu shows for the focused item.
using TRzLVOnItemContextMenuEvent =
    std::function<void(TObject* sender, TListItem* item, TPoint& pos, TPopupMenu*& menu)>;

// Where the header shows the sort triangle: not at all (the captions only), before the
// caption, right after it, or at the section's right end.
enum TRzLVHeaderSortDisplayMode { hsdmNone, hsdmLeftAlign, hsdmRightOfText, hsdmRightAlign };

// Captions (column 0) or sub-item texts compared byte by byte with a-z folded; empty texts
// sort after all others.
Integer CompareListItemTexts(TListItem* item1, TListItem* item2, Integer column);

class TRzListView : public TRzFramed<TCustomListView> {
 public:
  explicit TRzListView(TComponent* owner);
  ~TRzListView() override;

  bool GetAlphaSortAll() const { return alphaSortAll_; }
  void SetAlphaSortAll(bool v) { alphaSortAll_ = v; }
  bool GetFillLastColumn() const { return fillLastColumn_; }
  void SetFillLastColumn(bool v);
  bool GetEditOnRowClick() const { return editOnRowClick_; }
  void SetEditOnRowClick(bool v) { editOnRowClick_ = v; }
  // Widens the last report column to the free client width (at least 5 pixels).
  virtual void ResizeLastColumn();
  // The header shows a sort triangle on column (-1: none), pointing by the direction.
  void ShowSortArrowOn(Integer column);
  void SetSortArrowDirection(bool ascending);
  Integer SortArrowColumn() const { return arrowColumn_; }
  TRzLVHeaderSortDisplayMode GetHeaderSortDisplayMode() const { return headerSortDisplayMode_; }
  void SetHeaderSortDisplayMode(TRzLVHeaderSortDisplayMode v);
  // False hands every header section to OnDrawHeader.
  bool GetHeaderDefaultDrawing() const { return headerDefaultDrawing_; }
  void SetHeaderDefaultDrawing(bool v);
  // The header section under the mouse (themed hot look); -1 for none.
  Integer HotSection() const { return hotSection_; }
  // The info tip window, once a tip has been shown.
  THintWindow* InfoTipWindow() const { return hintWindow_; }
  void Loaded() override;
  // Linking applies the controller's settings without recreating the window for its frame.
  void SetFrameController(TRzFrameController* v) override;
  void SetFrameVisible(bool v) override;

  TRzLVCheckStateChanging OnCheckStateChanging;
  TLVNotifyEvent OnCheckStateChange;
  TRzLVDrawHeaderEvent OnDrawHeader;
  TRzLVOnItemContextMenuEvent OnItemContextMenu;

 protected:
  void CreateWnd() override;
  void DestroyWnd() override;
  void Dispatch(TMessage& m) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void ColumnsUpdated() override;
  void CNNotify(TMessage& m) override;
  void ColClick(TListColumn* column) override;
  void CMColorChanged(TMessage& m) override;
  void CMSysColorChange(TMessage& m) override;
  void CMParentColorChanged(TMessage& m) override;
  // While disabled every item is drawn on the disabled colour.
  bool IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) override;
  bool CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) override;
  void WMSize(TMessage& m) override;
  // The view scrolls by whole image heights per wheel step and keeps the wheel to itself.
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  virtual bool CanChangeCheckState(TListItem* item, bool toBeChecked);
  // The menu for a right click or the menu key at pos (client coordinates).
  virtual void ShowContextMenu(TPoint pos);
  virtual void ShowItemContextMenu(TPoint pos);
  virtual void DoItemContextMenu(TListItem* item, TPoint& pos, TPopupMenu*& menu);
  virtual void DoDrawHeader(Integer index, const TRect& rect);

 private:
  void UpdateHeaderFormat();
  void HookHeader();
  void UnhookHeader();
  void HeaderWndProc(TMessage& m);
  void SetHotSection(Integer section);
  void PaintHeaderSection(const DRAWITEMSTRUCT& dis);
  void DrawHeaderSection(Integer index, TRect rect);
  // Draws the caption of column index in r; with measure, r becomes the caption's extent.
  void DrawHeaderText(Integer index, TRect& r, bool measure);
  TAlignment ShownColumn(Integer index, AnsiString& caption);
  void DrawSortArrow(Integer index, const TRect& a);
  void ShowInfoTip(Integer x, Integer y);
  void HideInfoTip();
  void WMContextMenu(TMessage& m) override;
  bool HeaderNotify(TMessage& m);

  bool alphaSortAll_ = false;
  bool fillLastColumn_ = true;
  bool editOnRowClick_ = false;
  TRzLVHeaderSortDisplayMode headerSortDisplayMode_ = hsdmRightOfText;
  bool headerDefaultDrawing_ = true;
  Integer hotSection_ = -1;
  bool headerPressed_ = false;     // the left button is down on the header
  bool updatingHeader_ = false;    // UpdateHeaderFormat is rewriting the sections
  HWND hookedHeader_ = nullptr;    // the header whose procedure is replaced
  WNDPROC headerPrevious_{};       // its procedure before the hook
  WNDPROC headerInstance_{};       // the procedure that calls HeaderWndProc
  std::unique_ptr<TCanvas> headerCanvas_;  // draws a header section on its item DC
  THintWindow* hintWindow_ = nullptr;  // owned as a component, made for the first tip
  bool itemRightClick_ = false;    // a right click on an item is being handled
  bool menuShown_ = false;         // a menu showed for the current right click
  bool switchingController_ = false;  // SetFrameController is running

  Integer lastSortIndex_ = -1;
  Integer arrowColumn_ = -1;     // the column showing the sort triangle
  bool arrowAscending_ = true;
  bool inLoadedStep_ = false;
  bool loadedFillPending_ = false;  // the loaded step runs again when the window is made
};

}  // namespace widgets
