// The base grid: a rectangle of cells addressed by column and row, laid out along each axis
// in fixed, frozen, scrollable and contra bands. It knows nothing about data: descendants
// draw the cells' contents through DrawCellContent.
#pragma once

#include <algorithm>
#include <memory>

#include "grid/grid/grid_metrics.h"
#include "grid/grid/grid_line_colors_eh.h"
#include "grid/grid/grid_types.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/controls/forms.h"

class TCustomGridEh;
class TInplaceEdit;

using TGridEhCellMouseEvent = std::function<void(TCustomGridEh* grid, TGridCoord cell, TMouseButton button,
                                                 TShiftState shift, Integer x, Integer y)>;

enum TGridScrollStyleEh : Byte { gssNone = 0, gssHorizontal = 1, gssVertical = 2, gssBoth = 3 };

// Holds the grid's line colours. The grid derives from it ahead of its control base, so the
// colours are freed after the control's whole teardown (its window, its children and the
// components it owns), which may still reach them.
class TGridLineColorsHolderEh {
 protected:
  mutable std::unique_ptr<TGridLineColorsEh> gridLineColors_;
};

class TCustomGridEh : private TGridLineColorsHolderEh, public TCustomControl {
 public:
  explicit TCustomGridEh(TComponent* owner);
  ~TCustomGridEh() override;

  // Counts. Column counts and row counts alike: the fixed count includes the frozen cells.
  Integer GetColCount() const { return colCount_; }
  void SetColCount(Integer n);
  Integer GetRowCount() const { return rowCount_; }
  void SetRowCount(Integer n);
  Integer GetFixedCols() const { return fixedColCount_; }
  void SetFixedCols(Integer n);
  Integer GetFixedRows() const { return fixedRowCount_; }
  void SetFixedRows(Integer n);
  Integer GetFrozenCols() const { return frozenCols_; }
  void SetFrozenCols(Integer n);
  Integer GetFrozenRowCount() const { return frozenRowCount_; }
  Integer GetContraColCount() const { return contraColCount_; }
  void SetContraColCount(Integer n);
  Integer GetContraRowCount() const { return contraRowCount_; }
  void SetContraRowCount(Integer n);
  Integer GetFullColCount() const { return colCount_ + contraColCount_; }
  Integer GetFullRowCount() const { return rowCount_ + contraRowCount_; }

  // Extents.
  Integer GetDefaultColWidth() const { return defaultColWidth_; }
  void SetDefaultColWidth(Integer w);
  Integer GetDefaultRowHeight() const { return defaultRowHeight_; }
  void SetDefaultRowHeight(Integer h);
  Integer GetColWidth(Integer index) const;
  void SetColWidth(Integer index, Integer w);
  Integer GetRowHeight(Integer index) const;
  void SetRowHeight(Integer index, Integer h);
  Integer GetLineWidth() const { return lineWidth_; }
  void SetLineWidth(Integer w);
  bool IsColTabStop(Integer index) const;
  void SetColTabStop(Integer index, bool flag);

  TBaseGridOptionsEh GetOptions() const { return options_; }
  void SetOptions(TBaseGridOptionsEh value);

  // Positions.
  TGridCoord GetCurrentCell() const { return currentCell_; }
  TGridCoord GetAnchor() const { return anchor_; }
  Integer GetCol() const { return currentCell_.X; }
  Integer GetRow() const { return currentCell_.Y; }
  Integer GetLeftCol() const { return topLeft_.X; }
  Integer GetTopRow() const { return topLeft_.Y; }
  TGridCoord GetTopLeft() const { return topLeft_; }
  TGridCellRect GetSelection() const { return MakeGridRect(currentCell_, anchor_); }
  // Makes the cell current (anchor moved along unless extending), scrolling it into view.
  void MoveCurrentCell(Integer col, Integer row, bool moveAnchor, bool show);
  void GotoCell(Integer col, Integer row, bool moveAnchor, bool show) { MoveCurrentCell(col, row, moveAnchor, show); }
  // MoveCurrentCell, then the editor and the click event follow.
  void ActivateCell(Integer col, Integer row, bool moveAnchor);
  void SetCol(Integer n);
  void SetRow(Integer n);
  void MoveAnchorCell(TGridCoord cell, bool show);
  void SetTopLeft(Integer leftCol, Integer topRow);
  void SetLeftCol(Integer n);
  void SetTopRow(Integer n);

  // Scrolling.
  TGridScrollStyleEh GetScrollBars() const { return scrollBars_; }
  void SetScrollBars(TGridScrollStyleEh value);
  void ScrollCellIntoView(TGridCoord cell, bool horz, bool vert);
  // Pixel scrolling of the smooth axes, clamped to the range.
  void ScrollByPixels(Integer dx, Integer dy);
  // The reaction to a scroll-bar code (SB_LINEUP ...), thumb being the bar position.
  void HandleScrollCode(bool vertical, Integer code, bool mirror, Integer thumb);
  Integer GetHorzPos() const { return horzPos_; }
  Integer GetVertPos() const { return vertPos_; }
  Integer GetHorzRange() const { return horzRange_; }
  Integer GetHorzPage() const { return horzPage_; }
  // The scroll-bar thumb of a cell axis, 0..127 (0 when every cell fits).
  static Integer CellThumb(Integer first, Integer fixed, Integer maxFirst);

  // The cell editor (made on first need) and the cell whose text it holds ((-1,-1): none).
  TInplaceEdit* GetInplaceEditor() const { return editor_; }
  TGridCoord GetEditorCell() const { return editorCell_; }
  bool GetEditorModifiable() const { return editorModifiable_; }
  void ReloadEditor();
  // Opens the editor and posts the character to it.
  void OpenEditorWithChar(char ch);
  TGridCoord GetMouseDownCell() const { return mouseDownCell_; }
  TGridEhCellMouseEvent OnCellMouseClick;

  // Editor mode: the wish for the cell editor.
  bool GetEditorMode() const { return editorActive_; }
  // On: opens the editor with the caret at the end of its text.
  void SetEditorMode(bool value);

  // Layout queries.
  void ComputeDrawInfo(TGridMetricsEh& metrics) const;
  void ComputeDrawInfoFor(TGridMetricsEh& metrics, Integer width, Integer height) const;
  Integer GetVisibleColCount() const;
  Integer GetVisibleRowCount() const;
  Integer GetGridWidth() const;
  Integer GetGridHeight() const;
  TGridCoord HitTestCell(Integer x, Integer y) const;
  void CellAtPosWithInfo(Integer x, Integer y, TGridCoord& cell, const TGridMetricsEh& metrics) const;
  void GetCellRect(Integer col, Integer row, TRect& rect) const;
  void CellRangeRect(Integer left, Integer top, TRect& rect, Integer bottom, Integer right) const;
  void CalcCellRangeRect(const TGridCellRect& cells, TRect& rect, bool includeLine) const;
  TGridCoord CalcMaxTopLeft(TGridCoord cell) const;
  // The first cell per axis and the pixel offsets (X, Y of offset) for smooth axes.
  void CalcMaxTopLeftWithOffset(TGridCoord cell, TGridCoord& topLeft, TGridCoord& offset) const;

  // Moving and removing whole columns and rows.
  void MoveColumn(Integer from, Integer to);
  void MoveRow(Integer from, Integer to);

  void BeginPaintLock() { ++paintLockCount_; }
  void EndPaintLock() {
    if (paintLockCount_ > 0) --paintLockCount_;
  }
  bool IsPaintLocked() const { return paintLockCount_ > 0; }

  void InvalidateCell(Integer col, Integer row);
  void InvalidateCellRange(const TGridCellRect& cells);
  void InvalidateColumn(Integer col);
  void InvalidateGrid();
  // Repaints the cells that entered or left the selection since it was oldSelection.
  void InvalidateSelectionChange(const TGridCellRect& oldSelection);

  // Looks.
  TColor GetFixedColor() const { return fixedColor_; }
  void SetFixedColor(TColor value);
  bool GetFlat() const { return flat_; }
  void SetFlat(bool value);
  TColor GetFlatLineColor() const { return flatLineColor_; }
  bool GetDefaultDrawing() const { return defaultDrawing_; }
  void SetDefaultDrawing(bool value);
  // Made on first use through CreateGridLineColors: a call from this class's constructor would
  // never reach a descendant's override.
  TGridLineColorsEh* GetGridLineColors() const;
  TGridCoord GetHotCell() const { return hotCell_; }
  // Whether the grid is its form's active control; without a parent form, whether the
  // keyboard focus is in the grid's window or one of its descendants.
  bool IsFocusedGrid();
  // Whether a row-select grid outlines the current row with the focus rectangle: not
  // designing, row selection, default drawing and the focus.
  virtual bool DrawsRowFocusRect();
  // bsSingle: a sunken client edge, or a thin border without the 3D look (Ctl3D off);
  // changing it recreates the window.
  TFormBorderStyle GetBorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle value);
  // The client point of the last non-client hit test; the cursor is chosen from it.
  TPoint GetNCHitPoint() const { return ncHitPoint_; }

  TGridStateEh GetGridState() const { return gridState_; }
  // Whether a sizing state is active or the point lies in a sizing zone.
  bool IsSizingPointAt(Integer x, Integer y);
  TBaseGridOptionsEh GetDesignOptions() const { return designOptions_; }
  Integer GetHorzCellOffset() const { return horzCellOffset_; }
  Integer GetVertCellOffset() const { return vertCellOffset_; }

 protected:
  // Switches the canvas to the mirrored mapping (right-to-left) or back.
  void SetMirroredMapping(bool on);
  // Paint has mirrored the canvas: a logical left edge is drawn on the right.
  bool CanvasMirrored() const { return canvasMirrored_; }
  // The base options the mouse finds while the grid is designed (sizing and moving).
  virtual TBaseGridOptionsEh DesignTimeOptions() const { return options_ | designOptions_; }
  void SetDesignOptions(TBaseGridOptionsEh value) { designOptions_ = value; }
  virtual void AdjustCellCount(Integer index, Integer amount, bool rows);
  virtual void ColumnMovedNotify(Integer /*from*/, Integer /*to*/) {}
  virtual void RowMovedNotify(Integer /*from*/, Integer /*to*/) {}
  virtual void ColWidthsChangedNotify();
  virtual void RowHeightsChangedNotify();
  virtual void RemoveColumn(Integer index);
  virtual void RemoveRow(Integer index);
  virtual void ChangeContraSize(Integer contraCols, Integer contraRows);
  virtual void SizeChangedNotify(Integer /*oldColCount*/, Integer /*oldRowCount*/) {}
  virtual void TopLeftChangedNotify();
  friend class TInplaceEdit;
  virtual void RefreshEditor();
  void HideEditor();
  void LoadEditor();
  bool EnsureEditor();
  virtual bool CanShowEditor();
  // A new editor owned by the grid.
  virtual TInplaceEdit* CreateInplaceEditor();
  virtual void GetEditorCellRect(Integer col, Integer row, TRect& rect) { GetCellRect(col, row, rect); }
  virtual void GetEditorMask(Integer /*col*/, Integer /*row*/, AnsiString& text) { text.clear(); }
  virtual void GetEditorText(Integer /*col*/, Integer /*row*/, AnsiString& text) { text.clear(); }
  virtual Integer GetEditorMaxLength() { return 0; }
  virtual Integer GetEditorStyle() { return 0; }
  virtual bool EditorAcceptsChar(char /*ch*/) { return true; }
  virtual bool CanModifyInEditor() { return editorModifiable_; }
  // The editor refused a change the user typed, pasted, cut or deleted.
  virtual void EditorChangeRefused() {}
  virtual void StoreEditorText(Integer /*col*/, Integer /*row*/, const AnsiString& /*text*/) {}
  virtual void PushEditorText();
  virtual bool IsCellClickPossible(const TMessage& m);
  virtual void DoCellMouseClick(TGridCoord cell, TMouseButton button, TShiftState shift, Integer x, Integer y);
  virtual void CellMouseClick(TGridCoord /*cell*/, TMouseButton /*button*/, TShiftState /*shift*/, Integer /*x*/,
                              Integer /*y*/) {}
  void DoExit() override;
  virtual void OpenEditor();
  virtual void CloseEditor();
  virtual bool CanHotTrackCell(Integer /*col*/, Integer /*row*/) { return false; }
  // Whether the focused cell gets the dotted focus rectangle.
  virtual bool DrawsFocusFrame() const { return true; }
  // The part of the focused cell that the focus rectangle outlines: the whole cell here.
  virtual TRect FocusFrameRect(Integer /*col*/, Integer /*row*/, const TRect& cell) { return cell; }
  virtual void TrackHotCell(Integer x, Integer y);
  // Moves the anchor one cell per direction (1 left, 2 right, 4 up, 8 down).
  virtual void AutoScrollStep(Integer directions);
  virtual bool CanSelectCell(Integer /*col*/, Integer /*row*/) { return true; }
  virtual bool GridAcceptsKey(Word /*key*/, TShiftState /*shift*/) { return true; }
  virtual Integer GetHorzScrollStep() const { return std::max(1, horzPage_ / 20); }
  virtual Integer GetVertScrollStep() const { return std::max(1, vertPage_ / 20); }
  virtual void ScrollDataArea(Integer dx, Integer dy);
  // Moving: each may refuse or retarget (from and to by reference).
  virtual bool MayBeginColumnMove(Integer& /*from*/, Integer& /*to*/, TPoint /*point*/) { return true; }
  virtual bool MayBeginRowMove(Integer& /*from*/, Integer& /*to*/, TPoint /*point*/) { return true; }
  virtual bool MayContinueColumnMove(Integer& /*from*/, Integer& /*to*/, TPoint /*point*/) { return true; }
  virtual bool MayContinueRowMove(Integer& /*from*/, Integer& /*to*/, TPoint /*point*/) { return true; }
  virtual bool MayEndColumnMove(Integer& /*from*/, Integer& /*to*/, TPoint /*point*/) { return true; }
  virtual bool MayEndRowMove(Integer& /*from*/, Integer& /*to*/, TPoint /*point*/) { return true; }
  virtual void HideMoveLine();
  virtual void DetectSizingState(Integer x, Integer y, const TGridMetricsEh& m, Integer& offset, Integer& pos,
                                 Integer& index, TGridStateEh& state);
  // Where the sizing line runs across the grid: from and to along the other axis (x for a
  // row's line, y for a column's).
  virtual void GetSizingLineExtent(const TGridMetricsEh& m, Integer& from, Integer& to);
  virtual void PaintSizingLine(const TGridMetricsEh& m);
  void PaintMoveIndicator();
  // Paces the column auto-scroll timer by how far the mouse is outside the data area.
  void SetMoveTimerInterval(TPoint mouse, bool scrolledForward);
  void CancelGridState();
  // A descendant's own sizing or moving takes the grid's state for its duration.
  void SetGridState(TGridStateEh state) { gridState_ = state; }
  // Tells the form's designer that sizing or moving changed the layout. The platform has no
  // form designer, so the base grid tells nobody; a designing host overrides it.
  virtual void NotifyDesignerModified() {}
  void ApplyTopLeftChange(TGridCoord oldTopLeft, TGridCoord oldOffsets);
  void ShiftTopLeftPixels(Integer dx, Integer dy);
  void UpdateScrollPositions();
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  void MouseMove(TShiftState shift, Integer x, Integer y) override;
  void MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) override;
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  void Dispatch(TMessage& m) override;
  virtual bool IsHorzSmoothScroll() const { return (options_ & bgoRowSelect) != 0; }
  virtual bool IsVertSmoothScroll() const { return false; }
  // Draws one cell's contents after its background was filled.
  virtual void DrawCellContent(Integer col, Integer row, const TRect& rect, TGridDrawState state) = 0;

  void ChangeCounts(Integer cols, Integer rows);
  void ResetPositions();
  // Recomputes the scrollable pixel extent of an axis; the scroll bars follow it.
  void RecalcHorzScrollRange();
  void RecalcVertScrollRange();
  virtual void UpdateScrollRanges();
  // Brings a left column that is partly scrolled out back whole (for an axis that stopped
  // scrolling by pixels).
  void DropHorzCellOffset();

  void Paint() override;
  void DefineProperties(TFiler& filer) override;
  bool storeCellExtents_ = true;     // whether ColWidths and RowHeights go into layouts
  virtual std::unique_ptr<TGridLineColorsEh> CreateGridLineColors();
  virtual void FlatChangedNotify() {}
  virtual void UpdateFlatColor();
  // The frame of a fixed cell: raised, or sunken when either pressed flag is set.
  void DrawCellFrame3D(const TRect& rect, bool allEdges, bool topLeftEdge, bool pressed, bool pressed2);
  // Whether DrawOneCell frames fixed cells (the 3D look); a descendant that frames its
  // own cells answers false.
  virtual bool FramesFixedCells() const { return true; }

  // For descendants that size or hot-track parts of their own cells themselves.
  // Ends the sizing this grid tracks without applying it (the line is erased, the state
  // returns to normal); gives the state it was in and the index being sized.
  TGridStateEh TakeOverSizing(Integer& index);
  void SetHotCell(TGridCoord cell) { hotCell_ = cell; }

  // Descendants set these directly (they have no setters here).
  bool repaintAllOnResize_ = false;  // a count change repaints the whole control
  Integer frozenRowCount_ = 0;       // the last fixed rows that look and act as data rows

 private:
  TGridAxisLayoutEh AxisLayout(bool horizontal, Integer clientExtent) const;
  TGridDrawState CellDrawState(Integer col, Integer row, TGridDrawState base, const TGridCellRect& selection,
                               bool focused) const;
  void DrawAxisLines(const TGridMetricsEh& m, bool vertical, const TRect& r, Integer firstCell, TColor lineColor,
                     TColor background, bool optionOn);
  void DrawRegionLines(const TGridMetricsEh& m, const TRect& r, Integer col, Integer row, TColor background,
                       TColor lineColor, TBaseGridOptionsEh horzOption, TBaseGridOptionsEh vertOption);
  void DrawLineSegment(Integer x1, Integer y1, Integer x2, Integer y2, TColor color);
  void DrawOneCell(Integer col, Integer row, const TRect& r, TGridDrawState state, TColor color);
  // Draws the cells from (firstCol, firstRow) placed at area's top-left up to its far edges;
  // contra cells get only the base state.
  void DrawCellsRegion(const TGridMetricsEh& m, Integer firstCol, Integer firstRow, const TRect& area,
                       TGridDrawState base, TColor color, const TGridCellRect& selection, bool contra);
  // Paint's body, in logical coordinates (mirrored on the canvas right-to-left).
  void PaintMirrorable();
  void PaintContraAreas(const TGridMetricsEh& m);
  bool IsHorzPixelAxis() const;
  void ScrollAreas(Integer dx, Integer dy, const TGridMetricsEh& m);
  Integer ClampPixelDelta(const TGridAxisMetricsEh& m, Integer delta) const;
  // The first cell a scroll code leads to; d is -1 for a mirrored horizontal bar, else 1.
  Integer CellScrollTarget(bool vertical, Integer p, Integer code, Integer thumb, Integer maxFirst,
                           const TGridMetricsEh& m, Integer d) const;
  // A single scrollable column (and no smooth scrolling) scrolls by its pixel offset.
  bool IsSingleColumn() const;
  // The right end of a single column's horizontal range.
  Integer SingleColumnScrollMax();
  // A horizontal bar position, mirrored on maxValue right-to-left.
  Integer HorzBarPos(Integer value, Integer maxValue) const;
  void SetScrollBarInfo(int bar, Integer minPos, Integer maxPos, Integer page, Integer pos);
  // Moves a cell one Tab step (backward keeps stepping backward past non-stops).
  void StepTab(TGridCoord& cell, bool backward) const;
  bool InCurrentBands(TGridCoord cell) const;
  // A timer tick while selecting: the anchor follows a mouse outside the data area.
  void SelectingTick();
  // Handles the messages around the editor and cell clicks; false for the others.
  bool DispatchEditorMessage(TMessage& m);
  TBaseGridOptionsEh ActiveOptions() const;
  // Right-to-left: the grid mirrors its horizontal axis on the client width.
  bool IsRightToLeft() const { return const_cast<TCustomGridEh*>(this)->UseRightToLeftAlignment(); }
  // A client x mirrored on the client width in right-to-left mode (positions are then
  // measured from the right edge).
  Integer MirrorX(Integer x, const TGridMetricsEh& m) const { return IsRightToLeft() ? m.Horz.ClientExtent - x : x; }
  // The screen x of a logical x of the grid's horizontal axis.
  Integer ScreenXOf(Integer x, const TGridMetricsEh& m);
  // Draws point pairs as separate segments (x shifted by one in right-to-left mode, where
  // the mirrored mapping puts a line one pixel beside its cell).
  void DrawPolyPolyline(const std::vector<POINT>& points, TColor color);
  // Draws one connected line with a one-pixel pen (x shifted by one right-to-left, as above).
  void DrawPolyline(const std::vector<POINT>& points, TColor color);
  void PaintExtendedVertLines(const TGridMetricsEh& m, Integer fromX, Integer toX);
  // The horizontal bar of a single scrollable column: its range and thumb in pixels.
  void UpdateSingleColumnBar();
  Integer ComputeSizingExtent(const TGridMetricsEh& m) const;
  bool BeginSizing(Integer x, Integer y);
  void TrackSizing(Integer x, Integer y);
  void EndSizing();
  bool BeginMoving(TGridCoord cell, TPoint point);
  void TrackMove(TPoint point);
  void EndMoving(TPoint point);
  void ClampCurrentToCounts();

  TGridCoord anchor_;                   // the selection corner opposite the current cell
  Integer colCount_ = 5;
  Integer rowCount_ = 5;
  Integer fixedColCount_ = 1;           // frozen columns included
  Integer fixedRowCount_ = 1;
  Integer frozenCols_ = 0;
  Integer contraColCount_ = 0;
  Integer contraRowCount_ = 0;
  TIntegerArray colWidths_;             // empty until a width differs
  TIntegerArray rowHeights_;
  TIntegerArray tabStops_;              // 0/1 per column; empty: every column is a stop
  TGridCoord currentCell_;
  Integer defaultColWidth_ = 64;
  Integer defaultRowHeight_ = 24;
  Integer lineWidth_ = 1;
  TBaseGridOptionsEh options_ = bgoFixedVertLine | bgoFixedHorzLine | bgoVertLine | bgoHorzLine | bgoRangeSelect;
  TGridCoord topLeft_;                  // LeftCol, TopRow
  Integer horzCellOffset_ = 0;          // pixels of LeftCol scrolled out on smooth axes
  Integer vertCellOffset_ = 0;
  Integer horzRange_ = 0;               // pixel extent of the scrollable columns with lines
  Integer vertRange_ = 0;
  Integer horzPos_ = 0;                 // pixel position of the view in the range
  Integer vertPos_ = 0;
  Integer horzPage_ = 0;                // visible scrollable extent in pixels
  Integer vertPage_ = 0;
  TGridScrollStyleEh scrollBars_ = gssBoth;
  bool updatingScrollBars_ = false;     // UpdateScrollRanges is running (bars resize the client)
  bool positioningScrollBars_ = false;  // UpdateScrollRanges is setting the bars' positions
  bool editorActive_ = false;           // the editor is wished for
  TInplaceEdit* editor_ = nullptr;      // the cell editor, made on first need (the grid owns it)
  TGridCoord editorCell_{-1, -1};       // the cell whose text the editor holds
  bool editorModifiable_ = true;        // whether the editor may change text
  bool loadingEditor_ = false;          // the editor is being filled from the grid
  TGridCoord mouseDownCell_{-1, -1};    // the cell of the last button press
  TBaseGridOptionsEh designOptions_ = bgoRowSizing | bgoColSizing | bgoColMoving;  // added at design time
  Integer sizingIndex_ = -1;            // the row or column being sized
  Integer sizingPos_ = 0;               // client position of the sizing line
  Integer sizingOffset_ = 0;            // from the mouse to that line
  Integer moveFromIndex_ = 0;           // the row or column being moved
  Integer moveToIndex_ = 0;             // and where it goes
  TGridStateEh gridState_ = grsNormal;
  TColor fixedColor_ = clBtnFace;
  bool flat_ = false;
  TColor flatLineColor_ = 0;            // grey when flat
  bool defaultDrawing_ = true;          // fill backgrounds and draw the focus rectangle
  TGridCoord hotCell_{-1, -1};          // the hot-tracked cell
  Integer paintLockCount_ = 0;
  TFormBorderStyle borderStyle_ = bsSingle;
  TPoint ncHitPoint_{0, 0};             // client point of the last non-client hit test
  bool canvasMirrored_ = false;         // Paint has mirrored the canvas (right-to-left)
};
