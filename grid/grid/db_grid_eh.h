// TCustomDBGridEh: the data-aware grid. It shows the records of a data set reached through a
// data source, one grid row per record of the data link's buffer window and one grid column
// per column of its Columns collection, plus an indicator column on the left, a title row,
// an optional filter row under it and optional footer rows at the bottom. TDBGridEh is the
// component forms stream; it only publishes.
//
// Cell geometry (GetCellType): grid columns 0 .. IndicatorOffset-1 are the indicator column,
// the rest are data columns (data column = grid column - IndicatorOffset). Grid row 0 is the
// title row with dgTitles, the next one the filter row when it is shown, then one row per
// buffered record (area row = record index in the buffer), and the footer rows are the base
// grid's contra rows (area row = row - RowCount).
//
// Layout: every structural change ends in RebuildLayout, which runs at once only while no
// update or layout lock is held; LockLayout/UnlockLayout bracket many changes into one
// rebuild, UnlockLayoutDeferred posts WM_USER+100 (queued once) to lay out later.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "grid/grid/col_cell_params_eh.h"
#include "grid/grid/column_def_values_eh.h"
#include "grid/grid/column_eh.h"
#include "grid/grid/custom_grid_eh.h"
#include "grid/grid/db_grid_columns_eh.h"
#include "grid/grid/db_grid_eh_scroll_bar.h"
#include "grid/grid/db_grid_selection_eh.h"
#include "grid/grid/db_grid_types.h"
#include "grid/grid/grid_data_link_eh.h"
#include "grid/grid/head_tree_node.h"
#include "grid/grid/row_detail_panel_eh.h"
#include "grid/editors/inplace_edit_holder.h"
#include "grid/editors/button_faces.h"
#include "grid/editors/edit_button.h"
#include "grid/grid/db_grid_eh_indicator_title.h"

class TDataSource;
class TDataSet;
class TDBGridEhStyle;
class TDBGridEhCenter;
class TInplaceFilterEditEh;
class TDBGridInplaceEdit;
class TDBGridEhCopyPromise;

// The message through which a deferred layout arrives.
constexpr UINT WM_DEFERRED_LAYOUT_EH = WM_USER + 100;
// The width of the row detail panel's expander in front of the first visible column.
constexpr Integer kDetailSignWidthEh = 18;

class TCustomDBGridEh : public TCustomGridEh, public IInplaceEditHolderEh {
 public:
  // How a grid makes the objects it owns from birth: its column defaults, its columns and
  // its two scroll-bar objects. They are made by the base constructor, which C++ never lets
  // reach a descendant's virtual override; a descendant that wants its own kinds derives
  // from these operations, overrides what it needs and passes them to the protected
  // constructor (they are used only while the grid is being built).
  class TCreationEh {
   public:
    virtual ~TCreationEh() = default;
    virtual std::unique_ptr<TColumnDefValuesEh> CreateColumnDefValues(TCustomDBGridEh* grid) const;
    virtual std::unique_ptr<TDBGridColumnsEh> CreateColumns(TCustomDBGridEh* grid) const;
    // An object of kind's class: THorzDBGridEhScrollBar or TVertDBGridEhScrollBar (or a
    // class derived from it).
    virtual std::unique_ptr<TDBGridEhScrollBar> CreateScrollBar(TCustomDBGridEh* grid, TScrollBarKind kind) const;
  };
  // The data grid's own kinds.
  static const TCreationEh& DefaultCreation();

  explicit TCustomDBGridEh(TComponent* owner);
  // A grid built inside another control: marked before it is constructed, so that it never
  // announces itself to a form designer nor keeps designer data of its own.
  struct TEmbeddedEh {};
  TCustomDBGridEh(TComponent* owner, TEmbeddedEh);
  bool IsEmbedded() const { return embedded_; }
  ~TCustomDBGridEh() override;

  // --- data ---
  TDataSource* GetDataSource() const;
  void SetDataSource(TDataSource* value);
  TGridDataLinkEh* GetDataLink() const { return dataLink_.get(); }
  TDBGridColumnsEh* GetColumns() const { return columns_.get(); }
  void SetColumns(TDBGridColumnsEh* value) { columns_->Assign(value); }
  TColumnDefValuesEh* GetColumnDefValues() const { return columnDefValues_.get(); }
  void SetColumnDefValues(TColumnDefValuesEh* value) { columnDefValues_->Assign(value); }
  // The visible columns in display order and the sort-marked ones in marking order.
  TColumnsEhList& VisibleColumns() { return visibleColumns_; }
  TColumnsEhList& SortMarkedColumns() { return sortMarkedColumns_; }

  // --- the copy's clipboard promises (db_grid_eh_imp_exp.h) ---
  // Renders every format a copy of this grid promised and still owes, now, while what the
  // exporters read is as it was at the copy; called before anything they read changes.
  void KeepClipboardPromises() {
    if (copyPromise_ != nullptr) KeepClipboardPromisesNow();
  }
  TDBGridEhCopyPromise* CopyPromise() const { return copyPromise_.get(); }
  void SetCopyPromise(std::unique_ptr<TDBGridEhCopyPromise> promise);
  TDBGridEhSumList* GetSumList() const { return sumList_.get(); }
  void SetSumList(TDBGridEhSumList* value) { sumList_->Assign(value); }
  // The first column whose FieldName matches (locale, any case); raises "字段名 '%s' 没有找到".
  TColumnEh* GetColumnByFieldName(const AnsiString& fieldName);

  // --- style and action centre (every grid attaches to the global ones) ---
  TDBGridEhStyle* GetStyle() const { return style_; }
  TDBGridEhCenter* GetCenter() const { return center_; }
  // Moves the grid from its style or centre to another; a nil style attaches the global
  // one, or, when there is none, leaves the style as it is and only lays out again.
  void SetStyle(TDBGridEhStyle* value);
  void SetCenter(TDBGridEhCenter* value);
  // A style or centre that is being freed lets go of the grid.
  void StyleDetached(TDBGridEhStyle* style);
  void CenterDetached(TDBGridEhCenter* center);
  // Whether the cell may show the hot-tracking look.
  bool HotTrackAllowed(Integer col, Integer row) { return CanHotTrackCell(col, row); }
  // The data link's active record with data column dataCol lies in the multi-selection.
  bool IsCurrentDataCellInSelection(Integer dataCol);

  // --- selection ---
  TDBGridEhSelection* Selection() const { return selection_.get(); }
  TBookmarkListEh* SelectedRows() const { return selectedRows_.get(); }
  bool IsSelectionTypeAllowed(TDBGridEhSelectionType kind) const;
  // Empties the selected rows and the selection.
  void ClearSelection();
  // The current record's bookmark.
  TBookmarkStr CurrentBookmark() const;
  // dgAlwaysShowEditor and not editing the filter row (its editor has the keys then).
  virtual bool EditorAlwaysShown() const { return (options_ & dgAlwaysShowEditor) != 0 && !InFilterEditMode(); }
  // The filter row, not the data, is being edited: the mode is on and no selection stands
  // (the filter editor is hidden while one does, and the data is what the user works on).
  virtual bool InFilterEditMode() const;
  // Moves by distance records; with select the rows passed are (un)selected as the
  // first one was toggled to.
  void MoveWithSelection(bool select, Integer distance);

  // --- scrolling ---
  // The fully visible data rows (at least 1).
  Integer VisibleDataRowCount() const;
  // The vertical scroll bar from the data set's position.
  virtual void UpdateVertScrollBar();
  // Remembers the current record and its screen row; restoring brings both back.
  void SaveScrollPosition();
  void RestoreScrollPosition();
  // Dragging the thumb moves the record continuously (VertScrollBar's Tracking).
  bool GetVertScrollTracking() const { return vertScrollBar_->GetTracking(); }
  void SetVertScrollTracking(bool value) { vertScrollBar_->SetTracking(value); }

  // --- incremental search ---
  // Appends text to the search and finds the first record (mode 2), the next (1) or the
  // previous one (0) whose current-column text starts with it; timeout -1: no time-out.
  void IncSearchStep(const AnsiString& text, Integer timeout, Integer mode);
  void EndIncSearch();
  bool IncSearchActive() const { return incSearchActive_; }
  const AnsiString& IncSearchText() const { return incSearchText_; }

  // --- sort marking ---
  // With dghAutoSortMarking: OnSortMarkingChanged (the action centre's sort otherwise,
  // which nothing here provides). A sort that opens the data set again over many rows and
  // runs past the progress delay shows the progress with Cancel; a Cancel leaves every
  // column unmarked and has the sort run once more that way (the rows as the data set gives
  // them unsorted, which is quick), under the same watch; a second Cancel leaves the data
  // set as the cancelled open left it (closed).
  virtual void SortMarkingChanged();
  virtual void TitleBtnClick(Integer acol, TColumnEh* column);
  // The default sort and filter: the action centre's, which a grid class may replace.
  virtual void ApplySorting();
  virtual void ApplyFilter();

  // --- options ---
  TDBGridOptions GetOptions() const { return options_; }
  void SetOptions(TDBGridOptions value);
  TDBGridEhOptions GetOptionsEh() const { return optionsEh_; }
  void SetOptionsEh(TDBGridEhOptions value);
  TDBGridEhAllowedOperations GetAllowedOperations() const { return allowedOperations_; }
  void SetAllowedOperations(TDBGridEhAllowedOperations value) { allowedOperations_ = value; }
  TDBGridEhAllowedSelections GetAllowedSelections() const { return allowedSelections_; }
  // A selection whose kind leaves the set is cleared.
  void SetAllowedSelections(TDBGridEhAllowedSelections value);
  TDBGridEhEditActions GetEditActions() const { return editActions_; }
  void SetEditActions(TDBGridEhEditActions value) { editActions_ = value; }

  // --- properties ---
  bool GetAutoFitColWidths() const { return autoFitColWidths_; }
  void SetAutoFitColWidths(bool value);
  Integer GetMinAutoFitWidth() const { return minAutoFitWidth_; }
  void SetMinAutoFitWidth(Integer value);
  Integer GetContraColCountEh() const { return contraColCount_; }
  void SetContraColCountEh(Integer value);
  bool GetDrawGraphicData() const { return drawGraphicData_; }
  void SetDrawGraphicData(bool value);
  bool GetDrawMemoText() const { return drawMemoText_; }
  void SetDrawMemoText(bool value);
  // The grid's Color until set.
  TColor GetEvenRowColor() const { return evenRowColorAssigned_ ? evenRowColor_ : GetColor(); }
  void SetEvenRowColor(TColor value);
  bool EvenRowColorAssigned() const { return evenRowColorAssigned_; }
  TColor GetOddRowColor() const { return oddRowColorAssigned_ ? oddRowColor_ : GetColor(); }
  void SetOddRowColor(TColor value);
  bool OddRowColorAssigned() const { return oddRowColorAssigned_; }
  TColor GetFooterColor() const { return footerColor_; }
  void SetFooterColor(TColor value);
  TFont* GetFooterFont() const { return footerFont_.get(); }
  void SetFooterFont(TFont* value) { footerFont_->Assign(value); }
  // Negative values are ignored.
  Integer GetFooterRowCount() const { return footerRowCount_; }
  void SetFooterRowCount(Integer value);
  Integer GetFrozenColsEh() const { return frozenColsEh_; }
  void SetFrozenColsEh(Integer value);
  bool GetReadOnly() const { return readOnly_; }
  // Whether the user may change rows through the grid at all: it is not read-only, and it
  // edits cells or (with row selection) inserts, deletes or pastes whole rows. Over a data
  // set that refuses every change, the first change tried then says why. The cells look as
  // over any other data set: an application that wants a read-only look gives it through
  // the columns' colours or the cell-parameter events.
  virtual bool OffersChanges() const;
  void SetReadOnly(bool value);
  // Negative values become 0.
  Integer GetRowHeightEh() const { return rowHeight_; }
  void SetRowHeightEh(Integer value);
  Integer GetRowLines() const { return rowLines_; }
  void SetRowLines(Integer value);
  bool GetRowPanel() const { return rowPanel_; }
  bool GetRowSizingAllowed() const { return rowSizingAllowed_; }
  void SetRowSizingAllowed(bool value);
  bool SortLocal = false;
  TFont* GetTitleFont() const { return titleFont_.get(); }
  void SetTitleFont(TFont* value) {
    KeepClipboardPromises();
    titleFont_->Assign(value);
  }
  Integer GetTitleHeight() const { return titleHeight_; }
  void SetTitleHeight(Integer value);
  Integer GetTitleLines() const { return titleLines_; }
  void SetTitleLines(Integer value);
  bool GetUseMultiTitle() const { return useMultiTitle_; }
  void SetUseMultiTitle(bool value);
  Integer GetVTitleMargin() const { return vTitleMargin_; }
  void SetVTitleMargin(Integer value);
  TRowDetailPanelEh* GetRowDetailPanel() const { return rowDetailPanel_.get(); }
  void SetRowDetailPanel(TRowDetailPanelEh* value) { rowDetailPanel_->Assign(value); }
  // The container of the detail panel: the grid's own, or the one a layout streamed in.
  TRowDetailPanelControlEh* GetRowDetailControl() const { return rowDetailControl_; }
  TSTDBGridEhFilter* GetSTFilter() const { return stFilter_.get(); }
  void SetSTFilter(TSTDBGridEhFilter* value) { stFilter_->Assign(value); }
  bool GetFilterRowVisible() const { return stFilter_ != nullptr && stFilter_->GetVisible(); }
  void SetFilterRowVisible(bool value) { stFilter_->SetVisible(value); }
  // Every column's filter emptied.
  void ClearAllFilters();
  // OnApplyFilter, or the action centre's filter, which no data set here serves. Watched
  // as the sort is: a Cancel brings the filter row back to the texts it was last applied
  // with, and has them applied again.
  virtual void ApplyColumnFilters();
  TNotifyEvent OnApplyFilter;

  // --- geometry ---
  Integer IndicatorOffset() const { return indicatorOffset_; }
  virtual bool HasIndicatorColumn() const;
  // The base grid's answer, and only while updates are not locked: the rows may be about to
  // move then, and the rectangle would mark one of them.
  bool DrawsRowFocusRect() override;
  virtual Integer TitleRowCount() const { return (options_ & dgTitles) ? 1 : 0; }
  virtual Integer FilterRowCount() const { return GetFilterRowVisible() ? 1 : 0; }
  Integer TopDataRow() const { return TitleRowCount() + FilterRowCount(); }
  // Classifies a grid cell and gives its area coordinates. Raises "Algorithm error in
  // TCustomDBGridEh.GetCellType" for a row between the top rows and the data rows.
  TCellAreaTypeEh GetCellType(Integer col, Integer row, Integer& areaCol, Integer& areaRow) const;
  // The data area in grid coordinates.
  TGridCellRect DataBox() const;
  Integer DataColumnOf(Integer gridCol) const { return gridCol - indicatorOffset_; }
  Integer GridColumnOf(Integer dataCol) const { return rowPanel_ ? indicatorOffset_ : dataCol + indicatorOffset_; }
  Integer GetCurrentColumnIndex() const;
  void SetCurrentColumnIndex(Integer index);
  // The current column; nullptr when there is none.
  TColumnEh* GetCurrentColumn() const;
  // Takes back the input method the window was created with, lets the current column's own
  // ImeName and ImeMode replace it and hands the result to the cell editor (when the system
  // has input methods and the grid has columns).
  void UpdateIme();
  TField* GetSelectedField() const;
  Integer GetTitleRowHeight() const { return titleRowHeight_; }
  Integer GetDefaultDataRowHeight() const { return defaultDataRowHeight_; }
  Integer GetIndicatorWidth() const { return indicatorWidth_; }
  // The height a row of the grid font needs (the default data row height while RowHeight and
  // RowLines are 0); without a window the font is measured on the screen.
  Integer GetFontRowHeight() const;
  Integer GetRowTextSpacing() const { return GetFlat() ? 2 : 4; }
  bool IsMultiLineRows() const { return multiLineRows_; }
  virtual bool IsMultiTitle() const { return useMultiTitle_ && !rowPanel_; }
  // The multi-title tree (rebuilt by every layout under multi-titles) and column i's leaf.
  THeadTreeNode& HeaderTreeRoot() { return headRoot_; }
  THeadTreeNode* LeafOf(Integer columnIndex) const {
    if (columnIndex < 0 || columnIndex >= static_cast<Integer>(leaves_.size())) return nullptr;
    return leaves_[static_cast<size_t>(columnIndex)];
  }
  // Fits the widths of the listed columns to their titles, data (every record) and footers.
  void OptimizeColumnWidths(const TColumnsEhList& list);
  void OptimizeColumnAt(TColumnEh* column);
  // --- data exchange (db_grid_eh_imp_exp.h) ---
  // The footer text the grid shows for a footer row and column.
  void FooterTextForExport(Integer footerIndex, TColumnEh* column, AnsiString& text) {
    GetFooterText(footerIndex, column, text);
  }
  // The parameters of a footer cell as painted, measured or exported; fires OnGetFooterParams.
  virtual void GetFooterParams(Integer dataCol, Integer row, TColumnEh* column, TFont* font, TColor& background,
                               TAlignment& alignment, TGridDrawState state, AnsiString& text);
  virtual Integer GetDataRowHeight(Integer dataRow);

  // --- tree data ---
  // A data set may offer a tree of records (levels, expand buttons, tree lines in front of
  // the first visible column); no data set of this program does, so these give the answers
  // of a grid without a tree. A grid over such a data set overrides them.
  // The x of the record's expand button in a data row, its level offsets in levelOffsets.
  virtual Integer GetTreeNodeOffsets(Integer /*dataRow*/, std::vector<Integer>& levelOffsets) {
    levelOffsets.clear();
    return 0;
  }
  // Opens or closes the node whose expand button is at (x, y); true when there was one.
  virtual bool ToggleTreeNodeAt(Integer /*x*/, Integer /*y*/) { return false; }
  // Paints the tree lines of a data row into rect, in front of the first visible column.
  virtual void PaintTreeIndent(Integer /*dataRow*/, const TRect& /*rect*/) {}

  // --- locks and layout ---
  void LockUpdate() { ++updateLock_; }
  void UnlockUpdate() {
    if (updateLock_ > 0) --updateLock_;
  }
  Integer UpdateLockCount() const { return updateLock_; }
  Integer LayoutLockCount() const { return layoutLock_; }
  // RebuildLayout is running (it orders the generated columns itself).
  bool LayoutRunning() const { return layoutRunning_; }
  void LockLayout();
  // Closes one layout level, laying out when it is the last.
  void UnlockLayout();
  void UnlockLayoutQuietly();
  // Posts WM_DEFERRED_LAYOUT_EH unless one is queued, then closes one level quietly.
  void UnlockLayoutDeferred();
  bool TryLockLayout();
  virtual void RequestLayout();
  void RebuildLayout();
  bool InLinkLayoutChange() const { return linkLayoutChange_; }
  bool IsLoadingOrDesigning() const { return (ComponentState() & (csLoading | csDesigning)) != 0; }

  // --- data events (the data link calls these) ---
  virtual void LinkActiveChanged(bool active);
  // Sends CM_CHANGED, with the grid as its parameter, to the controls placed on it.
  void NotifyChildrenChanged();
  virtual void ReactToDataChange();
  virtual void RecordsScrolled(Integer distance);
  virtual void EditingStateChanged();
  virtual void FieldChanged(TField* field);
  virtual void BuildFieldMap();
  virtual void SyncCurrentRecord();
  virtual void UpdateRowCount();
  virtual void ApplyColumnGeometry();
  void MoveToFieldColumn(TField* field);
  virtual bool TryFocus();
  // Writes the pending editor text into the current column's field.
  void PostEditorText();
  virtual void CollectFields(std::vector<TField*>& list);
  // Whether the grid or its in-place editor has the keyboard focus.
  virtual bool HasInputFocus() { return IsFocusedGrid(); }
  // A layout that waited for the update lock to go is done now.
  virtual void FinishDeferredLayout();
  // OnDrawColumnCell for a data cell just painted.
  virtual void DoDrawColumnCell(const TRect& rect, Integer dataCol, TColumnEh* column, TGridDrawState state);
  // Makes the filter-row editor, owned by the grid and parented to it, hidden.
  virtual TInplaceFilterEditEh* CreateFilterEditor();

  // --- editor state shared with the columns ---
  const Variant& EditorKeyValue() const { return editorValue_; }
  void SetEditorKeyValue(const Variant& value) { editorValue_ = value; }
  const AnsiString& EditorPendingText() const { return editorText_; }
  void SetEditorPendingText(const AnsiString& value) { editorText_ = value; }
  // The cell parameters object shared by painting and the columns' edit checks.
  TColCellParamsEh& CellParams() { return cellParams_; }
  void RebuildSortMarkedColumns();
  // Runs reopen (a sort or filter handler, which may open the data set again) under a watch
  // of the data set's work: once it has run for the progress delay, the progress window
  // (action) shows with Cancel, and a Cancel gives the work up at its next step. True when
  // the user cancelled; what the cancel raised goes no further.
  bool RunWatchedReopen(const AnsiString& action, const AnsiString& note, const std::function<void()>& reopen);
  // The columns were reordered, added or removed: the filter being edited stays with its
  // column wherever that now stands, and ends when the column is gone.
  void FollowFilterColumn();
  // Reloads and places the cell editor.
  void RefreshCellEditor();

  // --- row moves and editing commands ---
  // Moves the current column by step visible columns (0: to index itself); see keyboard.
  void MoveToColumn(Integer index, Integer step, bool extendSelection);
  void RepaintFooters();
  // Repaints every footer row; the rows above the data (titles and the filter row).
  void InvalidateFooter() { RepaintFooters(); }
  void InvalidateTopRows();
  // The cell editor exists and is shown.
  bool IsEditorVisible() const;
  void InvalidateTitle();
  void InvalidateRowOf(Integer gridRow);

  // --- events ---
  TDBGridEhClickEvent OnCellClick;
  TNotifyEvent OnColEnter;
  TNotifyEvent OnColExit;
  TMovedEvent OnColumnMoved;
  TNotifyEvent OnColWidthsChanged;
  TDrawColumnEhCellEvent OnDrawColumnCell;
  TDrawDataCellEvent OnDrawDataCell;
  TDrawFooterCellEvent OnDrawFooterCell;
  TNotifyEvent OnEditButtonClick;
  TGetCellEhParamsEvent OnGetCellParams;
  TGetFooterParamsEvent OnGetFooterParams;
  TGetBtnEhParamsEvent OnGetBtnParams;
  TGetDBGridEhRowHeightEvent OnGetRowHeight;
  TCheckTitleEhBtnEvent OnCheckButton;
  TNotifyEvent OnSelectionChanged;
  TNotifyEvent OnSortMarkingChanged;
  TNotifyEvent OnSumListAfterRecalcAll;
  TNotifyEvent OnSumListRecalcAll;
  TTitleEhClickEvent OnTitleBtnClick;
  TDBGridEhClickEvent OnTitleClick;
  TDBGridEhAdvDrawColumnDataEvent OnAdvDrawDataCell;

  // --- filter-row editing, cell tooltips, cursors and sizing zones ---
  // Opens the filter editor on data column column when it is filterable.
  void EditFilterCell(Integer column);
  // Places, fills (selectAll) and shows the filter editor, or ends filter editing.
  void PlaceFilterEditor(bool selectAll);
  // Hides the filter editor (its text stored) and leaves filter edit mode.
  void EndFilterEdit();
  // Hides the filter editor and stores its text into the filter column's filter.
  void HideFilterEditor();
  // The filter column's expression := the editor's text (columns with a FieldName only).
  virtual void ApplyFilterText(Integer column);
  // Prepares the filter editor for data column column.
  virtual void FillFilterList(Integer column);
  // Paints column's filter-row cell: a tinted background, the expression in blue and, for a
  // list filter, the drop-down button.
  virtual void PaintFilterCell(TColumnEh* column, const TRect& rect);
  // Whether the mouse is over the filter cell of a column (hot tracking).
  bool IsHotFilterCell(Integer column);
  // Visible, with a visible column filter, under a shown filter row.
  bool IsFilterableColumn(Integer column) const;
  bool IsFilterRowCell(Integer col, Integer row) const {
    return col >= 0 && FilterRowCount() > 0 && row + 1 == TitleRowCount() + FilterRowCount();
  }
  bool GetFilterEditMode() const { return filterEditMode_; }
  Integer GetFilterColumn() const { return filterCol_; }
  // nullptr until the filter row was first edited.
  TInplaceFilterEditEh* FilterEditor() const { return filterEditor_; }
  // The text a cell tooltip shows for the active record in column.
  AnsiString GetCellToolTipText(TColumnEh* column);
  // The column's tooltip for a data cell: params.HintStr stays empty when the text fits.
  virtual void DefaultDataHint(TGridCoord cell, TDBGridEhDataHintParams& params, TColumnEh* column);
  // The font tooltips draw in (made on first use).
  TFont* DataHintFont();
  TDBGridEhHintShowPauseEvent OnHintShowPause;
  TDBGridEhDataHintShowEvent OnDataHintShow;
  // The grid's mouse mode: 0 none, 1 rows, 2 columns by their titles, 3 rectangle,
  // 5 indicator title, 6 frozen-column sizing, 7 record drag.
  Integer MouseState() const { return mouseState_; }
  // Whether a mouse mode is set or (x, y) lies in a frozen column's sizing zone.
  bool IsOverFrozenSizing(Integer x, Integer y);
  // Whether the grid shows the default (generated, not stored) columns of an open data set.
  bool ShowsDefaultColumnsOfActiveData() const;
  // IInplaceEditHolderEh, for the filter editor.
  bool EditorMayModify(TWinControl* control) override;
  void GetLastMouseDown(TPoint& screenPos, LONG& messageTime) override;
  void FilterEditorMessage(TWinControl* control, TMessage& message) override;
  void EditorKeyDown(TWinControl* control, Word& key, TShiftState shift) override;
  void EditorKeyPress(TWinControl* control, char& key) override;
  void EditorKeyUp(TWinControl* control, Word& key, TShiftState shift) override;

  void Notification(TComponent* component, TOperation operation) override;
  void Loaded() override;
  // While the grid reads, a "RowDetailData" nested in it (an object of the detail container's
  // class, or an inherited one) is the grid's own container: its values and the form's
  // controls placed on it are read into that one, and no second container is made.
  void ReadState(TReader& reader) override;
  // A layout may carry the designer's "DesignInfoCollection", which exists only while the
  // grid is designed: it is read over and never written.
  void DefineProperties(TFiler& filer) override;
  // The grid's own detail container is written as its child "RowDetailData", with the form's
  // controls placed on it.
  void GetChildren(const TGetChildProc& proc, TComponent* root) override;

  // --- cell painting: themed fixed cells, frames, selection colours, cell extras, title
  // images, the indicator title and its menu (db_grid_eh_cell_frames.cpp,
  // db_grid_eh_cell_extras.cpp, db_grid_eh_indicator_title.cpp) ---
  // Not Flat, themes on and dghFixed3D.
  bool UsesThemedFixedCells() const;
  // The line colours of the fixed cells and the footer, from the grid's look.
  void ApplyLineColors();
  // Whether a cell is drawn raised (fixed cells with dghFixed3D, footers with dghFooter3D,
  // data with dghData3D, frozen columns with dghFrozen3D; never a shown filter cell).
  virtual bool IsCell3D(Integer col, Integer row, TGridDrawState state, const TRect& rect);
  // Themes on, not Flat and raised.
  virtual bool IsCellThemed(bool is3D) const;
  // What lies inside a 3D fixed cell's edge: the background and text area of title,
  // indicator and data cells (themed: the cell and its lines; flat: below and right of the
  // edge; raised: inside it).
  TRect RaisedCellInterior(const TRect& rect, bool themed) const;
  // Fills a fixed cell with the canvas brush, or draws the themed look over it; clip empty:
  // the whole cell.
  void PaintFixedCellBackground(bool themed, const TRect& rect, bool is3D, const TRect& clip, bool pressed, bool hot);
  // The raised (or sunken) inner edge; without drawLeftTop only the top, without
  // drawRightBottom only the bottom.
  void PaintCellFrame(const TRect& rect, bool drawRightBottom, bool drawLeftTop, bool sunken, bool pressed);
  // Colours of a selected title, filter, indicator or footer cell; false (and nothing
  // changed) for a cell outside the selection.
  virtual bool GetFixedCellColors(Integer col, Integer row, TFont* font, TColor& background, bool selected,
                                  TGridDrawState state, TCellAreaTypeEh type, Integer areaRow, Integer areaCol);
  // Colours of a selected or highlighted data cell of the link's active record; true when
  // they apply (state gains gdSelected then).
  virtual bool GetDataCellSelectionColors(Integer col, Integer row, Integer dataCol, Integer areaRow, TFont* font,
                                          TColor& background, TGridDrawState& state);
  bool IsRowSelected(Integer dataCol, const TBookmarkStr& bookmark) const;
  // Whether a cell lies in the selection; data rows ask with the active record's bookmark.
  virtual bool IsCellSelected(Integer col, Integer row, bool withBookmark);
  // Text through DrawCellText; a right-to-left column is written mirrored back.
  void WriteCellText(TColumnEh* column, const TRect& rect, bool fillRect, Integer dx, Integer dy,
                     const AnsiString& text, TAlignment alignment, TTextLayout layout, bool multiLine,
                     bool endEllipsis, Integer leftMargin, Integer rightMargin);
  // An edit-button face in rect (logical coordinates). On a canvas in the right-to-left
  // mirrored mapping the face is drawn in device pixels with the mapping switched off, and
  // the mapping is back on afterwards, so that arrows and shading are not flipped.
  void PaintCellButton(TCanvas* canvas, const TRect& rect, TColor background, bool enabled, bool active, bool flat,
                       Integer pressedPart, TButtonFaceKindEh kind);
  // One edit button in a cell; transparency 0 (opaque), 30 or 80 percent.
  void PaintCellEditButton(TColumnEh* column, Integer transparency, TBitmap* glyph, TColor color, bool active,
                           bool flat, bool hot, bool pressed, const TRect& cellRect, TRect buttonRect,
                           TEditButtonStyleEh style);
  void PaintCellCheckBox(const TRect& rect, TCheckBoxState state, bool enabled, bool flat, TColor color);
  void PaintFocusRect(const TRect& rect);
  // Whether the column's buttons are drawn in the cell of grid row row.
  bool ShowsEditButtons(TColumnEh* column, Integer col, Integer row);
  virtual void PaintIndicatorTitleSign(Integer col, Integer row, bool highlighted, const TRect& rect);
  // Narrowing of AlwaysShowEditButton (sebShowOnly... flags).
  TEditButtonsShowOptionsEh GetEditButtonsShowOptions() const { return editButtonsShowOptions_; }
  void SetEditButtonsShowOptions(TEditButtonsShowOptionsEh value);
  // Images a title shows instead of its caption (title ImageIndex); not owned.
  TCustomImageList* GetTitleImages() const { return titleImages_; }
  void SetTitleImages(TCustomImageList* value);
  TDBGridEhIndicatorTitle* GetIndicatorTitle();
  void SetIndicatorTitle(TDBGridEhIndicatorTitle* value);
  // A press on the indicator title: OnIndicatorTitleMouseDown, else IndicatorTitleMouseDown.
  void DoIndicatorTitleMouseDown(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x, Integer y);
  // With TitleButton: pops up the title menu (or keeps the title pressed while the button
  // is held); otherwise toggles between all records selected and none.
  virtual void IndicatorTitleMouseDown(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x,
                                       Integer y);
  // The action centre's menu (its global items, then copies of IndicatorTitle.DropdownMenu).
  virtual void GetIndicatorTitleMenu(TPopupMenu*& menu);
  bool IndicatorTitlePressed() const { return indicatorTitlePressed_; }
  // Ends a held indicator title press (mouse-up); true when one was held.
  bool ReleaseIndicatorTitle();
  TIndicatorTitleMouseDownEventEh OnIndicatorTitleMouseDown;
  TBuildIndicatorTitleMenuEventEh OnBuildIndicatorTitleMenu;
  // The default drawing of a data cell of the link's active record (no event drew it).
  virtual void DefaultDrawDataCell(TGridCoord cell, TGridCoord areaCell, TColCellParamsEh& params, const TRect& rect,
                                   TColumnEh* column);
  // Paints a themed or highlighted data cell's background; false when it left it alone.
  bool PaintDataCellBackground(TGridCoord cell, TGridCoord areaCell, TColCellParamsEh& params, const TRect& rect,
                               bool is3D, bool themed);
  // The typed characters of a running incremental search over the start of the cell text.
  void PaintSearchHighlight(TColumnEh* column, const TRect& rect, Integer dx, Integer dy, const AnsiString& text,
                            TAlignment alignment);
  // A dotted red line under an empty required field being edited.
  void PaintRequiredMarker(TColumnEh* column, const TRect& textRect, Integer row, const AnsiString& text);
  // Data cells are tracked under the mouse with dghHotTrack, and in columns that show
  // their edit buttons (a hot cell shows them less faded).
  bool CanHotTrackCell(Integer col, Integer row) override;
  // The data grid frames its fixed cells itself.
  bool FramesFixedCells() const override { return false; }

 protected:
  // A descendant's own kinds of the objects the grid makes while it is built.
  TCustomDBGridEh(TComponent* owner, const TCreationEh& creation, bool embedded = false);
  // Makes grid row row the current one (same column, no scrolling, the data set staying
  // where it is), closing the editor unless dgAlwaysShowEditor and reloading it.
  void MoveCurrentRowTo(Integer row);
  // Shares the client width among the visible columns once, in proportion to their current
  // widths, and keeps the shared widths as their own; the auto-fit setting is not touched.
  void FitColumnsToClientOnce();
  // The steps behind these events: a derived grid takes part in a click, a column change or a
  // cell paint without taking the event from the form that assigned it.
  virtual void CellClick(TColumnEh* column);
  virtual void TitleClick(TColumnEh* column);
  virtual void CheckTitleButton(Integer areaCol, TColumnEh* column, bool& enabled);
  virtual void ColEnter();
  virtual void ColExit();
  virtual void DrawDataCell(const TRect& rect, TField* field, TGridDrawState state);
  // While designed, the mouse sizes columns; customised columns also move, and in row-panel
  // mode their rows size too.
  TBaseGridOptionsEh DesignTimeOptions() const override;
  void CreateWnd() override;
  // Adds the grid's own vertical scroll bar; a Flat grid on a 3D control gives up the
  // sunken client edge for its own one-pixel border (bsSingle).
  void CreateParams(TCreateParams& params) override;
  // The text spacing of the rows and the border change: a new window and a new layout.
  void FlatChangedNotify() override;
  // One record per wheel notification.
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  void Dispatch(TMessage& m) override;
  // After the platform's handling, a right button released over a data cell shows the
  // cell's column menu when it has one that pops up by itself.
  void DefaultHandler(TMessage& m) override;
  void Resize() override;
  // Fonts and widths scale with the form; the widths keep their scaled total.
  void ChangeScale(Integer m, Integer d) override;

  // Painting (db_grid_eh_paint.cpp).
  void DrawCellContent(Integer col, Integer row, const TRect& rect, TGridDrawState state) override;
  virtual void PaintTitleCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                              TGridDrawState state, TCellAreaTypeEh type);
  virtual void PaintIndicatorCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                                  TGridDrawState state, TCellAreaTypeEh type);
  virtual void PaintDataCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                             TGridDrawState state, TCellAreaTypeEh type);
  virtual void PaintFooterCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                               TGridDrawState state, TCellAreaTypeEh type);
  // Draws indicator glyph kind (0 browse, 1 selected, 2 edit, 3 insert, 4 searching).
  virtual void PaintIndicatorImage(const TRect& rect, Integer dx, Integer dy, Integer kind);
  // A picture column's cell: the field's picture fitted and centred on a cell filled with
  // background (the fill alone for an empty or unreadable picture); without
  // DrawGraphicData the field's display text, centred in the grid font.
  virtual void PaintGraphicCell(TColumnEh* column, const TRect& rect, TColor background);
  // dgMultiSelect and the link's active record lies in a row selection (or all).
  bool IsIndicatorRowSelected();
  virtual void GetCellParams(TColumnEh* column, TFont* font, TColor& background, TGridDrawState state);
  virtual void GetFooterText(Integer footerIndex, TColumnEh* column, AnsiString& text);
  // Whether the record above areaRow shows text in column (duplicates are hidden).
  bool SameAsPrevious(TColumnEh* column, Integer areaRow, const AnsiString& text);

  // Editing (db_grid_eh_input.cpp).
  // The data grid's own cell editor with its buttons and drop-down lists.
  TInplaceEdit* CreateInplaceEditor() override;
  bool CanShowEditor() override;
  // CanShowEditor without its side effect of hiding the editor.
  bool EditorAllowed();
  // Leaves the filter row first: the data editor and the filter editor never share the keys.
  void OpenEditor() override;
  bool CanModifyInEditor() override;
  bool EditorAcceptsChar(char ch) override;
  void GetEditorText(Integer col, Integer row, AnsiString& text) override;
  void GetEditorMask(Integer col, Integer row, AnsiString& text) override;
  Integer GetEditorMaxLength() override;
  void StoreEditorText(Integer col, Integer row, const AnsiString& text) override;
  void ColumnMovedNotify(Integer from, Integer to) override;
  void ColWidthsChangedNotify() override;
  // Its work while the filter editor is held still.
  void ColWidthsChangedHeld();
  // A data row the user sized with the mouse gives its height to every data row.
  void RowHeightsChangedNotify() override;
  void TopLeftChangedNotify() override;
  bool CanSelectCell(Integer col, Integer row) override;
  void KeyDown(Word& key, TShiftState shift) override;
  // The grid's own steps of a key press (KeyDown ends filter-row editing around them).
  void GridKeyDown(Word& key, TShiftState shift);
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // Ends whatever the mouse is doing: a record drag (without moving), a title press, a
  // selection drag; the capture and the auto-scroll timer are let go.
  void EndMouseTracking();
  // The pressed title is drawn pressed while (x, y) lies on its own part of the title.
  void UpdateTitlePressedLook(Integer x, Integer y);
  // Whether the mouse cursor lies in rect (client coordinates).
  bool CursorInRect(const TRect& rect);
  void KeyUp(Word& key, TShiftState shift) override;
  // The action centre's cell click (OnCellMouseClick takes precedence in the base grid).
  void CellMouseClick(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  // Only while the style asks for it.
  bool DrawsFocusFrame() const override;
  TRect FocusFrameRect(Integer col, Integer row, const TRect& cell) override;
  void DoExit() override;
  void EditorChangeRefused() override;
  virtual bool ConfirmDelete();
  // Whether the current cell may change; puts the data set into edit state when it may.
  bool CanEditModify();
  // A lookup field by all its key fields, any other by its own CanModify.
  bool FieldCanModify(TField* field) const;
  bool ColumnEditable(Integer dataCol);
  // The first time the user tries to change a data set that refuses edits (the grid itself
  // not ReadOnly): raises the data set's reason (the application reports it). Nothing after
  // that while it stays open.
  void TellDataSetReadOnly();

 private:
  friend class TDBGridColumnsEh;
  friend class TDBGridInplaceEdit;
  friend class TGridDataLinkEh;
  // The editor, when the cell hook set the read-only state of the cell it holds apart from
  // the column's; else none.
  TDBGridInplaceEdit* CellReadOnlyOverride() const;
  void TitleFontChanged(TObject* sender);
  void FooterFontChanged(TObject* sender);
  // The base options that follow Options, OptionsEh and RowSizingAllowed.
  TBaseGridOptionsEh MapBaseOptions(TDBGridOptions options, TDBGridEhOptions optionsEh) const;
  // Reconciles dgColumnResize with dghColumnResize + dghColumnMove.
  void ReconcileColumnResize(TDBGridOptions& options, TDBGridEhOptions& optionsEh) const;
  void RemoveDefaultColumnsIfMixed();
  void BuildColumnsFromFields();
  Integer ComputeFrozenBlock(Integer& hidden);
  void ComputeRowHeights();
  // Shares the client width among the visible auto-fit columns by their reference widths.
  void AutoFitColumns();
  // Under auto-fit with dghResizeWholeRightPart: the columns right of index give or take
  // the width the sized column changed by.
  void DistributeRightPart(Integer index);
  // The base grid's widths given to the columns after a resize (under the layout lock).
  void ApplyResizedColWidths();
  // Under auto-fit: the column at index changes its reference width by delta, the fitted
  // columns on its right making up for it.
  void ShiftReferenceWidth(Integer index, Integer delta);
  Integer TitleWidthOf(TColumnEh* column);
  // Gives every node under node its level height; returns the height of node's band.
  Integer MeasureTitleTree(THeadTreeNode* node);
  // Paints the group levels above a multi-title leaf, clipped to the cell; fixed3D: the
  // cell is a fixed one of a grid with raised fixed cells.
  void PaintTitleGroups(THeadTreeNode* leaf, Integer col, const TRect& cell, const TRect& leafArea, TColor color,
                        bool highlighted, bool is3D, bool themed, bool fixed3D);
  Integer DataWidthOf(TColumnEh* column);
  Integer ComputeIndicatorWidth() const;
  // The font record numbers are written and measured in: the grid's, one point smaller.
  void RecordNumberFont(TFont& font) const;
  // Moves the data set by the difference between grid rows (mouse and keys).
  void MoveToRecordRow(Integer gridRow);
  void StepRecords(Integer distance);
  // One record down (Down, and Tab past the last column): an untouched inserted record is
  // given up (at its end nothing moves), and a step past the last record appends one when
  // the grid may. With extend the step extends the selection (rows when rowSteps).
  void RecordDownStep(bool extend, bool rowSteps);
  // One record up: an untouched record inserted at the end is given up instead.
  void RecordUpStep(bool extend, bool rowSteps);
  void DoColumnChange(Integer oldDataCol);
  // Fires OnColExit unless it is already running; true when the handler changed the column.
  bool ColumnExitChangedColumn();
  // Whether point lies on row 0 of the pressed title column (the press counts there).
  bool OverPressedTitle(Integer x, Integer y);
  // Whether client y lies in column index's own part of its title cell (below any group captions).
  bool InLeafTitle(Integer index, const TRect& cell, Integer y) const;
  // The character step: check-box stepping, incremental search, else the base grid.
  void HandleGridChar(TMessage& m);
  void RestartSearchTimer();
  void IncSearchBackspace();  // drops the last (double-byte) character of the search text
  void WMVScroll(TMessage& m);
  // The base grid's key step without firing OnKeyDown again.
  void BaseKeyDown(Word& key, TShiftState shift);
  // Tab and Enter-as-Tab: the next (or previous) Tab-stop column, wrapping to the next
  // (or previous) record.
  void TabStep(bool forward);

  TDBGridEhStyle* style_ = nullptr;        // the attached style; not owned
  TDBGridEhCenter* center_ = nullptr;      // the attached action centre; not owned
  std::unique_ptr<TGridDataLinkEh> dataLink_;
  std::unique_ptr<TColumnDefValuesEh> columnDefValues_;
  std::unique_ptr<TDBGridColumnsEh> columns_;
  TColumnsEhList visibleColumns_;
  TColumnsEhList sortMarkedColumns_;
  // Each column's filter text when the filter row was last applied in full (a Cancel of a
  // later apply brings them back); empty until the first: the data set unfiltered.
  std::vector<AnsiString> appliedFilterTexts_;
  std::unique_ptr<TDBGridEhSumList> sumList_;
  THeadTreeNode headRoot_{"Root", 0, 0};
  std::vector<THeadTreeNode*> leaves_;    // column i's leaf in the header tree
  std::unique_ptr<TSTDBGridEhFilter> stFilter_;
  std::unique_ptr<TRowDetailPanelEh> rowDetailPanel_;
  TRowDetailPanelControlEh* rowDetailControl_ = nullptr;  // a child control, freed with its owner
  bool detailScrolling_ = false;  // the opening panel is scrolling the records into view
  std::unique_ptr<TBookmarkListEh> selectedRows_;
  std::unique_ptr<TDBGridEhSelection> selection_;
  std::unique_ptr<TDBGridEhCopyPromise> copyPromise_;  // what the last copy promised; null when kept
  void KeepClipboardPromisesNow();
  std::unique_ptr<TFont> titleFont_;
  std::unique_ptr<TFont> footerFont_;
  TColCellParamsEh cellParams_;            // reused by painting and the edit checks
  TDBGridOptions options_ = kDefaultDBGridOptions;
  TDBGridEhOptions optionsEh_ = kDefaultDBGridEhOptions;
  TDBGridEhAllowedOperations allowedOperations_ = alopInsertEh | alopUpdateEh | alopDeleteEh | alopAppendEh;
  TDBGridEhAllowedSelections allowedSelections_ =
      SelectionBit(gstRecordBookmarks) | SelectionBit(gstRectangle) | SelectionBit(gstColumns) | SelectionBit(gstAll);
  TDBGridEhEditActions editActions_ = 0;
  Variant editorValue_ = Null();          // the key value that belongs to the pending text
  AnsiString editorText_;                  // the pending editor text
  bool autoFitColWidths_ = false;
  Integer minAutoFitWidth_ = 0;
  Integer contraColCount_ = 0;
  bool drawGraphicData_ = false;
  TImeMode savedImeMode_ = imDontCare;  // the grid's ImeMode when its window was made
  TImeName savedImeName_;               // the grid's ImeName when its window was made
  bool drawMemoText_ = false;
  TColor evenRowColor_ = clWindow;
  bool evenRowColorAssigned_ = false;
  TColor oddRowColor_ = clWindow;
  bool oddRowColorAssigned_ = false;
  TColor footerColor_ = clWindow;
  bool embedded_ = false;  // built through CreateEmbedded
  Integer footerRowCount_ = 0;
  Integer frozenColsEh_ = 0;
  bool readOnly_ = false;
  bool readOnlyTold_ = false;  // the user was told why the open data set takes no edit
  Integer rowHeight_ = 0;
  Integer rowLines_ = 0;
  bool rowPanel_ = false;                  // row-panel mode: a record's columns on lines in one cell
  bool rowSizingAllowed_ = false;
  Integer titleHeight_ = 0;
  Integer titleLines_ = 0;
  bool useMultiTitle_ = false;
  Integer vTitleMargin_ = 10;
  Integer indicatorOffset_ = 1;
  Integer indicatorWidth_ = 11;
  Integer titleRowHeight_ = 0;
  Integer defaultDataRowHeight_ = 0;
  Integer editButtonWidth_ = 0;
  Integer editButtonHeight_ = 0;
  bool multiLineRows_ = false;
  Integer updateLock_ = 0;
  Integer layoutLock_ = 0;
  bool layoutPending_ = false;             // a layout was asked for while locked
  bool linkLayoutChange_ = false;          // inside the data link's layout change
  bool layoutRunning_ = false;             // RebuildLayout is running
  bool syncing_ = false;                   // SyncCurrentRecord is moving the current cell
  bool reactingToData_ = false;            // ReactToDataChange re-entrancy guard
  bool recalculatingSums_ = false;         // the designed grid's totals are being recalculated
  bool columnMoving_ = false;              // a column changes its collection position
  bool colExitRunning_ = false;            // OnColExit is running (it may change the column)
  bool colExitHeard_ = false;              // MoveToColumn fired OnColExit for the move under way
  // Mouse working state.
  Integer pressedTitleCol_ = -1;           // grid column of the pressed title button; -1 none
  bool titlePressedLook_ = false;          // the pressed title is drawn pressed
  bool treeButtonPress_ = false;           // the last left press opened or closed a tree node
  bool rightTitlePress_ = false;           // a right press on a title drags it as a left one
  TPoint mouseDownPoint_{0, 0};            // client point of the last press
  bool ctrlSorting_ = false;               // a Ctrl title click waits for the Ctrl release
  TGridCoord clickedCheckCell_{-1, -1};    // a press on a check-box or image cell
  bool rowTracking_ = false;               // a drag extends a row selection
  bool selectToggle_ = false;              // rows passed by a range take this selected state
  bool incSearchActive_ = false;
  AnsiString incSearchText_;               // typed so far (may hold double-byte characters)
  Integer incSearchTimeout_ = -1;          // milliseconds; -1: none
  bool searching_ = false;                 // a search is moving the data set
  bool skipThumbPosition_ = false;         // a tracked thumb already moved the record
  TBookmarkStr scrollBookmark_;            // SaveScrollPosition's record
  Integer scrollOffset_ = 0;               // and its distance from the current one
  // Filter-row editing, tooltips, the mouse modes and sizing zones.
  // The window messages of these; true when handled.
  bool DispatchInputMessage(TMessage& m);
  bool FilterRowClick(TMessage& m);
  void SetCursorMessage(TMessage& m);
  void CancelMouseModes();
  void HintShowPause(TMessage& m);
  void HintShow(TMessage& m);
  // The frozen-column sizing test: state 6 with the line position, the offset from x and
  // the column's grid index; 0 outside every zone.
  Integer FrozenSizingTest(Integer x, Integer y, Integer& pos, Integer& offset, Integer& index);
  // A client x read from the left edge, or from the right one in a right-to-left grid; sizing
  // positions are kept so.
  Integer LogicalX(Integer x);
  void DrawSizingLine(Integer pos);
  // Live sizing of the column under sizing: width from its left edge to pos.
  void TraceColumnWidth(Integer index, Integer pos, bool frozen);
  void FilterCommandChosen(Integer code);
  void FillFilterDropDown();
  Integer NextFilterableColumn(Integer from, Integer step) const;
  void ApplyEditorAfterFilter();
  TInplaceFilterEditEh* filterEditor_ = nullptr;  // made on first use; owned as a component
  Integer filterCol_ = -1;                        // the data column being filtered; -1 none
  TColumnEh* filterColumn_ = nullptr;             // that column, to find it again after a move
  bool filterEditMode_ = false;
  bool fillingFilterEditor_ = false;              // the grid is putting a column's text into the editor
  LONG lastFilterClickTime_ = 0;                  // message time of the click that opened it; 0 reported
  TPoint lastFilterClickPoint_{0, 0};             // its screen point
  std::unique_ptr<TFont> dataHintFont_;
  Integer mouseState_ = 0;                        // see MouseState
  Integer sizingPos_ = 0;                         // frozen or live sizing: the line's client x
  Integer sizingOffset_ = 0;                      // from the mouse to that line
  Integer sizingIndex_ = -1;                      // the grid column being sized
  bool liveSizing_ = false;                       // dghTraceColSizing sizing in progress
  bool rowSizedByMouse_ = false;                  // the mouse-up ending a row sizing is running
  Integer indicatorRow_ = -1;                     // grid row where the current record's sign was drawn
  Integer hotEditButton_ = -1;                    // EditButtonAt of the hot cell under the mouse
  bool parentFontGuard_ = false;                  // the parent's font reaches the title and footer fonts

  // --- scroll-bar settings, scrolling and the paint entry, drag auto-scroll, edit actions ---
 public:
  TVertDBGridEhScrollBar* GetVertScrollBar() const { return vertScrollBar_.get(); }
  void SetVertScrollBar(TVertDBGridEhScrollBar* value) { vertScrollBar_->Assign(value); }
  THorzDBGridEhScrollBar* GetHorzScrollBar() const { return horzScrollBar_.get(); }
  void SetHorzScrollBar(THorzDBGridEhScrollBar* value) { horzScrollBar_->Assign(value); }
  // The external horizontal bar from the left column, on a 0..127 scale.
  virtual void UpdateHorzScrollBar();
  // The left column that still shows the last column whole (the end of the external
  // horizontal bar's 0..127 scale).
  Integer ExtHorzMaxLeftCol();
  // By pixels: how far the scrollable columns are scrolled, and how far they can be.
  Integer HorzPixelPos();
  Integer HorzPixelTravel();
  // A scroll-bar setting changed: the pixel extents and the bars are recomputed.
  void ScrollBarSettingsChanged(bool vertical);
  // RowCount less the title and filter rows.
  Integer DataRowCount() const;
  // Moves the current row inside the first count rows, then sets the row count.
  void SetRowCountKeepCurrent(Integer count);
  // The data cells in client pixels (clipped to the client) and in grid coordinates.
  void DataAreaRect(TRect& rect) const;
  void DataArea(TGridCellRect& rect) const;
  // The data set's RecNo of the record shown in dataRow; 0 without an active link.
  Integer RecNoOfRow(Integer dataRow);
  // Invalidates the cells of a rectangle of grid coordinates without erasing.
  void InvalidateGridRect(const TGridCellRect& rect);
  // Repaints the selected area (everything for a select-all selection) and the current row,
  // and remembers whether the grid has the focus, since selection colours depend on it.
  virtual void InvalidateSelection();
  // Buffer record access for painters: SetActiveBufferRecord remembers the link's active
  // record and makes index active; RestoreActiveBufferRecord brings the remembered one back.
  void SetActiveBufferRecord(Integer index);
  void RestoreActiveBufferRecord();
  // The records in the link's buffer, and whether buffer record index is the active one.
  Integer GetBufferRecordCount() const;
  bool IsActiveBufferRecord(Integer index) const;
  // Switches the canvas between the right-to-left mirrored mapping and the plain one.
  void SetCanvasMirroring(bool on) { SetMirroredMapping(on); }
  // Painting goes through an off-screen bitmap when fixed cells are drawn themed (themes on,
  // not Flat, dghFixed3D) or in row-panel mode, unless BufferedPaintDisabled() is set for
  // every grid.
  virtual bool NeedsBufferedPaint() const;
  static bool& BufferedPaintDisabled();
  // One tick of the drag auto-scroll (timer 1): moves the record (and the row selection)
  // when the last mouse point lies outside the data area, and sets the next interval,
  // 200 - 15 x distance ms, at least 0; stops the timer when the point is back inside.
  virtual void DragScrollTick();
  // The running auto-scroll interval in ms; -1 when the timer is stopped.
  Integer DragScrollInterval() const { return dragScrollInterval_; }

  // Edit actions: the tests, all False without an active data link.
  bool CanCopy() const;
  bool CanPaste() const;
  bool CanDelete() const;
  bool CanCut() const { return CanCopy() && CanDelete(); }
  bool CanSelectAll() const;
  bool CanEditByOperations() const;
  // Copies the current column's value of the record above into the current record.
  void CopyValueFromAbove();

 protected:
  // A selecting drag of the base grid beyond the top or bottom moves the data set to the
  // record above the first or below the last on screen; sideways steps are the base grid's.
  void AutoScrollStep(Integer directions) override;
  // The base grid's ranges, then the external horizontal bar.
  void UpdateScrollRanges() override;
  // The sunken flat border, drawn in the non-client area (Flat, bsSingle and Ctl3D).
  virtual void PaintFlatBorder();
  bool flatBorder_ = false;  // the window has the one-pixel flat border instead of a client edge

 private:
  void WMHScroll(TMessage& m);
  void WMPaintEh(TMessage& m);
  // The cell editor's open drop-down list takes the wheel first; true when it did.
  bool WheelToOpenList(TMessage& m);
  // The mouse moved while a drag extends the selection: the auto-scroll starts (60 ms)
  // when the point is outside the data area.
  void DragScrollMouseMove(Integer x, Integer y);
  void StartDragScrollTimer(Integer interval);
  void StopDragScrollTimer();
  // The keys of the edit actions and copy-from-above; true when the key was used.
  // The standard edit actions (TEditCopy ...) reach the focused grid: it performs (or
  // enables) those its EditActions allow, by the same tests as the keys.
  bool ExecuteAction(TBasicAction* action) override;
  bool UpdateAction(TBasicAction* action) override;
  // The permission test of one edit-action flag (CanCopy ... CanDelete).
  bool EditActionAllowed(TDBGridEhEditActions kind) const;
  bool EditActionKey(Word key, TShiftState shift);

  std::unique_ptr<TVertDBGridEhScrollBar> vertScrollBar_;
  std::unique_ptr<THorzDBGridEhScrollBar> horzScrollBar_;
  TScrollBarVisibleModeEh lastVertVisibleMode_ = sbAutoShowEh;  // the mode the bar was last set for
  bool bufferedPaint_ = false;             // painting has gone through a bitmap (stays set)
  Integer dragScrollInterval_ = -1;        // timer 1's interval in ms; -1 stopped
  TPoint dragScrollPoint_{0, 0};           // the last mouse point of the drag
  Integer savedActiveRecord_ = -1;         // SetActiveBufferRecord's remembered record
  bool leftColFirst_ = true;               // the left column is the first scrollable one

  // Row detail panel, row-panel mode, record moving by drag and record stepping
  // (db_grid_eh_row_panel.cpp, db_grid_eh_record_moving.cpp).
 public:
  // Moves the data link by distance records; an open detail panel is closed first, and
  // when its handler keeps it open nothing moves (0).
  Integer MoveByRecords(Integer distance);
  // Positions, sizes and shows or hides the detail container under the current row.
  void PlaceDetailControl();
  // The panel opened or closed: placed again, and an opened panel scrolled into view.
  void DetailPanelShownChanged();
  // The panel is active and the handler does not refuse it to the current record.
  bool RowHasDetailPanel();
  // The panel's ActiveControl, else its first tab stop that can take the focus, gets it;
  // false when the panel holds none.
  bool FocusIntoDetailPanel();
  // The 18-pixel expander in front of the first visible column; its width (0 when inactive).
  virtual Integer PaintRowDetailSign(Integer dataRow, const TRect& rect, TGridDrawState state);
  virtual bool IsOverRowDetailSign(Integer dataCol, Integer xInCell);
  // A press over the sign of a data cell toggles the panel; true when it did.
  virtual bool CheckRowDetailSignClick(TMouseButton button, TShiftState shift, Integer x, Integer y);
  // Asked before the panel opens and before it closes; false keeps the state.
  std::function<void(TCustomDBGridEh* grid, bool& can)> OnRowDetailPanelShow;
  std::function<void(TCustomDBGridEh* grid, bool& can)> OnRowDetailPanelHide;
  std::function<void(TCustomDBGridEh* grid, bool& hasDetail)> OnCheckRowHaveDetailPanel;
  // Row-panel mode: every column of a record laid out on lines inside one cell.
  void SetRowPanel(bool value);
  virtual Integer GetPanelLineHeight();
  void LayoutPanelColumns();
  // Rescales the widths from total oldTotal to newTotal, then lays out.
  void ScalePanelColumns(Integer oldTotal, Integer newTotal);
  void OrderColumnsByPanel();
  Integer GetPanelWidth() const { return panelWidth_; }
  Integer GetPanelHeight() const { return panelHeight_; }
  Integer GetPanelColumn() const { return panelColumn_; }
  void SetPanelColumn(Integer index);
  // The first column whose panel rectangle (with its lines) holds point; nullptr for none.
  TColumnEh* PanelColumnAt(TPoint point);
  // Row-panel painters: the cell filled, each visible column's lines, then its own painter.
  virtual void PaintPanelTitleCell(Integer col, Integer row, Integer areaRow, const TRect& rect,
                                   TGridDrawState state, TCellAreaTypeEh type);
  virtual void PaintPanelDataCell(Integer col, Integer row, Integer areaRow, const TRect& rect,
                                  TGridDrawState state, TCellAreaTypeEh type);
  virtual void PaintPanelFooterCell(Integer col, Integer row, Integer areaRow, const TRect& rect,
                                    TGridDrawState state, TCellAreaTypeEh type);
  // Column index's panel rectangle inside the cell rect of a panel row.
  TRect PanelColumnRect(Integer index, const TRect& cell) const;
  // The end of sizing inside the panel: a column's width changed by dx (snapping to another
  // column's edge less than 4 pixels away unless Ctrl is held) or its lines by dy pixels;
  // without Shift the columns sharing the sized edge change alike.
  void PanelColumnSized(Integer index, Integer dx, TShiftState shift);
  void PanelLineSized(Integer index, Integer dy, TShiftState shift);
  // Moving a column inside the panel by its title: the column goes to the line under the
  // mouse, after the column whose left edge is the nearest one left of the mouse.
  virtual void BeginPanelColumnMove();
  virtual void TrackPanelColumnMove(Integer x, Integer y);
  virtual void EndPanelColumnMove(bool apply);
  bool PanelColumnMoving() const { return panelMoving_; }
  // The edit button of the current cell was clicked: OnEditButtonClick.
  virtual void EditButtonClick();
  // The one place the grid opens the find dialog (with the editor's or an empty text).
  void OpenFindDialog(const AnsiString& text);
  // What the find dialog is told as its default flag: always true here.
  virtual bool FindDialogDefault() { return true; }
  // The incremental-search and find-dialog shortcuts; true when key was one of them.
  // fromGrid: pressed in the grid itself (not in its cell editor).
  bool FindShortCutKey(Word key, TShiftState shift, const AnsiString& text, bool fromGrid = false);
  // Record moving by dragging the indicator (dghRecordMoving): true when a drag starts
  // (or, testing, would start).
  virtual bool BeginRecordDrag(Integer x, Integer y, bool testOnly);
  virtual void TrackRecordDrag(Integer x, Integer y);
  virtual void EndRecordDrag(Integer x, Integer y, bool apply);
  bool RecordDragging() const { return recordDragging_; }
  Integer RecordDragTargetRow() const { return recordDragTarget_; }
  virtual bool MoveSelectedRecords(Integer toDataRow, Integer treeLevel, bool checkOnly);
  virtual bool MoveRecords(TBMListEh* list, Integer toDataRow, bool checkOnly, Integer treeLevel);
  virtual bool MoveRecordsDefault(TBMListEh* list, Integer toRecNo, Integer treeLevel, bool checkOnly);
  virtual bool CanBeginRecordMove() { return true; }
  std::function<bool(TObject* sender, TBMListEh* list, Integer toRecNo, Integer treeLevel, bool checkOnly)>
      OnMoveRecords;
  // Extends a row or rectangle selection while stepping (toEnd: as far as the data goes).
  void MoveWithSelectionEx(bool select, Integer distance, bool rowMode, bool toEnd);
  // Clears the rows and the rectangle and drops the shift anchor; ...IfOption only with
  // dghClearSelection (the anchor always goes).
  void ClearSelectionAndAnchor();
  void ClearSelectionIfOption();
  // Repaints the indicator cell where the current record's sign was last drawn (with
  // dgIndicator), so that a sign left behind by a record change goes.
  void InvalidateIndicatorRow();

 protected:
  void GetEditorCellRect(Integer col, Integer row, TRect& rect) override;
  // Every data row's height again; the current row's follows the open panel.
  virtual void UpdateAllRowHeights();
  // The height of data row dataRow (0 = the top data row) from the row heights and the panel.
  virtual void UpdateRowHeight(Integer dataRow);
  // Row-panel mode: one data column as wide as the panel, rows as tall as it.
  void ApplyRowPanelGeometry();
  void ApplyRowPanelHeights();
  // A press on a data cell in row-panel mode picks the panel column under it.
  void PanelCellPress(Integer x, Integer y, const TRect& cell);

 private:
  void DrawRecordDropLine();
  void HideRecordDropLine();
  Integer panelWidth_ = 0;
  Integer panelHeight_ = 0;
  Integer panelColumn_ = 0;
  bool recordDragging_ = false;
  Integer recordDragOrigin_ = -1;          // grid rows
  Integer recordDragTarget_ = -1;
  TBookmarkStr recordDragBookmark_;
  bool dropLineShown_ = false;
  TBookmarkStr shiftAnchor_;               // the record a Shift step started from
  bool shiftAnchorSelected_ = false;       // its selected state before the step
  bool selectionToggleMode_ = false;       // selection steps invert rows
  Integer pressedPanelTitle_ = -1;         // row-panel mode: the column whose title is pressed
  bool panelMoving_ = false;               // a panel column follows the mouse
  Integer panelMoveTarget_ = -1;           // the column it goes after (-1: first on its line)
  Integer panelMoveLine_ = 0;              // the line it goes to
  TPoint panelDragOffset_;                 // mouse-down point less the moved column's top-left
  void DrawPanelDropMark();
  TRect DrawnPanelCell();
  TGridCoord CheckCellOf(TGridCoord cell, TColumnEh* column) const;
  // Cell painting state.
  TEditButtonsShowOptionsEh editButtonsShowOptions_ = 0;
  TCustomImageList* titleImages_ = nullptr;                 // not owned
  std::unique_ptr<TChangeLink> titleImagesLink_;            // lays the titles out when the list changes
  std::unique_ptr<TDBGridEhIndicatorTitle> indicatorTitle_; // made on first use
  bool indicatorTitlePressed_ = false;                      // drawn pressed (menu open or button held)
  bool indicatorTitleHeld_ = false;                         // the mouse button holds the title down
  bool indicatorTitleUnderMouse_ = false;                   // while held: the mouse is over the title

  // --- drag and drop: a press in the selection of a dmAutomatic grid starts a drag ---
 public:
  // With DragMode dmAutomatic the left presses run as a dmManual grid's, so that the grid's
  // own mouse-down decides whether the press starts a drag; DragMode is back afterwards,
  // also when the press raises.
  void WndProc(TMessage& message) override;
  // True from such a press in the selection until the mouse moves or is released.
  bool DragPending() const { return dragPending_; }

 private:
  // A left press without Shift on a selected data cell of a dmAutomatic grid: the record
  // and column move to the cell, the selection stays and the drag waits for a move; true
  // when the press was taken so.
  bool AutomaticDragPress(TMouseButton button, TShiftState shift, const TGridCoord& cell, Integer areaCol,
                          Integer areaRow);
  // The first move after such a press starts the drag while the left button is held; true
  // when it did.
  bool StartPendingDrag(TShiftState shift);
  // A release without a move: the press was a click on the selection.
  void ReleasePendingDrag(TShiftState shift);
  bool automaticDrag_ = false;  // a left press of a dmAutomatic grid is being processed
  bool dragPending_ = false;    // a press in the selection waits for a move to start the drag
  // Auto-scroll of column-title and rectangle selection drags (db_grid_eh_drag_scroll.cpp).
 private:
  bool cellTracking_ = false;  // a drag moves the current cell (mouse state 3 extends a rectangle)
  void ColumnDragScrollTick();
  void ExtendDragRectangle();
  void TrackCellDrag(Integer x, Integer y);
  // While the filter row is edited the wheel is the filter editor's (db_grid_eh_drag_scroll.cpp).
  bool WheelToFilterEditor(TMessage& m);
  bool wheelToFilterEditor_ = false;  // the wheel is being handed to the filter editor

  // Sizing the columns inside the row panel from their title's sizing zones
  // (db_grid_eh_panel_sizing.cpp).
 protected:
  void DetectSizingState(Integer x, Integer y, const TGridMetricsEh& m, Integer& offset, Integer& pos, Integer& index,
                         TGridStateEh& state) override;
 private:
  // The panel title's sizing zone at a client point (grsNormal for none).
  TGridStateEh PanelSizingAt(Integer x, Integer y, Integer& offset, Integer& pos, Integer& index);
  // Widens column index so its right edge meets the next column on its lines, or the panel's edge.
  void WidenPanelColumn(Integer index);
  // Ends a panel sizing the base grid was tracking; false when none was.
  bool EndPanelSizing(TShiftState shift, Integer x, Integer y);

  // Repainting what looks different with and without the focus (db_grid_eh_drag_scroll.cpp).
  void FocusChangeRepaint();
  bool focusedAtPaint_ = false;  // whether the grid had the focus when it last painted
  // The grid's own horizontal bar goes when the settings hide it, an external bar stands in
  // or the columns always fit (db_grid_eh_drag_scroll.cpp).
  void ApplyScrollBarMode();

  // Row-panel mode tracks the panel column under the mouse as the hot cell
  // (db_grid_eh_panel_sizing.cpp).
 protected:
  void TrackHotCell(Integer x, Integer y) override;
  // The edit button of cell (col, row) under the client point (x, y): -1 none, 0 the
  // column's own button, n the n-th visible button of its EditButtons.
  Integer EditButtonAt(Integer col, Integer row, Integer x, Integer y);
  // Row-panel mode scrolls its one column by pixels: it is usually wider than the window.
  bool IsHorzSmoothScroll() const override;

  // Text search through the action centre (db_grid_eh_find.cpp).
 public:
  // Runs the centre's text search (LocateTextInGrid's arguments; the search itself without
  // a centre) under the hourglass cursor, which goes back also when the search raises;
  // true when found.
  virtual bool ExecuteFind(const AnsiString& fieldName, const AnsiString& text, Integer options, Integer direction,
                           Integer matchKind, Integer treeRange);
};

class TDBGridEh : public TCustomDBGridEh {
 public:
  using TCustomDBGridEh::TCustomDBGridEh;
  static TDBGridEh* CreateEmbedded(TComponent* owner) { return new TDBGridEh(owner, TEmbeddedEh{}); }
};
