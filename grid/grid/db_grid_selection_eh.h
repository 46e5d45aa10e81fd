// The grid's multi-cell selection: selected records by bookmark (TBookmarkListEh), a
// rectangle of cells (TDBGridEhSelectionRect), a set of columns (TDBGridEhSelectionCols) or
// everything. TDBGridEhSelection knows which kind is active, answers whether a data cell is
// selected and fires the grid's OnSelectionChanged. Exactly one kind is active at a time:
// selecting another kind clears the previous one first.
#pragma once

#include <memory>

#include "grid/editors/data_lists.h"
#include "grid/grid/db_grid_columns_eh.h"
#include "grid/grid/db_grid_types.h"

// A data cell: a column index in Columns (-1: none) and a record's bookmark ("" : none).
struct TDBCell {
  Integer Col = -1;
  TBookmarkStr Row;
};

// The grid's selected records, in the data set's bookmark order.
class TBookmarkListEh : public TBMListEh {
 public:
  explicit TBookmarkListEh(TCustomDBGridEh* grid) : grid_(grid) {}
  // Adds or removes the current record (nothing for an empty data set when selecting);
  // a non-empty list makes the selection a record selection.
  void SelectCurrentRow(bool value) override;
  void ClearBookmarks() override;
  // The grid rows of the visible selected records; empty (-1s) when none is visible.
  TGridCellRect CoveringGridRect();

 protected:
  TDataSet* GetDataSet() override;
  void Invalidate() override;
  void StringsChanged() override;
  void ListChanged() override;

 private:
  TCustomDBGridEh* grid_;  // not owned
};

class TDBGridEhSelectionRect {
 public:
  explicit TDBGridEhSelectionRect(TCustomDBGridEh* grid) : grid_(grid) {}
  // Starts (or with shift extends) the rectangle at a cell.
  void MarkCell(Integer col, const TBookmarkStr& row, bool shift);
  void Unmark();
  bool HasActiveData() const;
  // Raise the grid error without active data.
  TBookmarkStr GetUpperRow() const;
  TBookmarkStr GetBottomRow() const;
  Integer GetLeftmostCol() const;
  Integer GetRightmostCol() const;
  bool CellSelected(Integer col, const TBookmarkStr& row) const;
  const TDBCell& Anchor() const { return anchor_; }
  const TDBCell& ShiftCell() const { return shift_; }
  TGridCellRect CoveringGridRect() const;

 private:
  Integer CompareRows(const TBookmarkStr& a, const TBookmarkStr& b) const;
  // The data row showing a bookmark: 0 above the buffered records, past the buffer (or, for
  // a bottom corner below them, the visible data row count) when not buffered.
  Integer GridRowOf(const TBookmarkStr& row, bool bottom) const;
  // The client rectangle of the cells between two corners (all columns when asked).
  TRect BoxOf(const TDBCell& a, const TDBCell& b, bool allColumns) const;
  // Invalidates what differs between the old corners' box and the current one.
  void RepaintChange(const TDBCell& oldAnchor, const TDBCell& oldShift, bool typeChanged);

  TCustomDBGridEh* grid_;  // not owned
  TDBCell anchor_;         // where the rectangle started
  TDBCell shift_;          // the corner last reached
};

class TDBGridEhSelectionCols : public TColumnsEhList {
 public:
  explicit TDBGridEhSelectionCols(TCustomDBGridEh* grid) : grid_(grid) {}
  // Inserts in collection order.
  void AddSorted(TColumnEh* column);
  void ClearColumns();
  void ToggleColumn(TColumnEh* column);
  void MarkColumn(TColumnEh* column, bool addSel);
  // The shift-click extension from the anchor to column (undoing a retracting sweep).
  void SweepTo(TColumnEh* column);
  // Drops columns no longer in the grid and sorts by collection index.
  void Revalidate();
  TGridCellRect CoveringGridRect() const;
  TColumnEh* AnchorColumn() const { return anchor_; }

 private:
  void Repaint(TColumnEh* column);

  TCustomDBGridEh* grid_;       // not owned
  TColumnEh* anchor_ = nullptr;  // where the selection started
  TColumnEh* shift_ = nullptr;   // the column last reached
  TColumnsEhList swept_;         // what the current sweep added or removed
};

class TDBGridEhSelection {
 public:
  explicit TDBGridEhSelection(TCustomDBGridEh* grid);
  ~TDBGridEhSelection();

  TDBGridEhSelectionType GetSelectionType() const { return type_; }
  // Lets the grid update its cell editor when the type changes.
  void SetSelectionType(TDBGridEhSelectionType value);
  // Sets the type without the editor update.
  void StoreSelectionType(TDBGridEhSelectionType value) { type_ = value; }
  TBookmarkListEh* Rows() const;
  TDBGridEhSelectionRect* Rect() const { return rect_.get(); }
  TDBGridEhSelectionCols* Columns() const { return cols_.get(); }
  bool IsDataCellSelected(Integer col, const TBookmarkStr& row) const;
  void Unmark();
  void MarkAll();
  void LinkActiveChanged(bool active);
  void CheckEmpty();
  virtual void SelectionChanged();
  // How many changes SelectionChanged has reported so far.
  Integer ChangeCount() const { return changeCount_; }
  TGridCellRect CoveringGridRect() const;

 private:
  TCustomDBGridEh* grid_;                         // not owned
  std::unique_ptr<TDBGridEhSelectionCols> cols_;
  std::unique_ptr<TDBGridEhSelectionRect> rect_;
  TDBGridEhSelectionType type_ = gstNon;
  Integer changeCount_ = 0;
};

constexpr TGridCellRect kEmptyGridRect{-1, -1, -1, -1};
