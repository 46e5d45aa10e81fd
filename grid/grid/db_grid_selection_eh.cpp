#include "grid/grid/db_grid_selection_eh.h"

#include <algorithm>

#include "grid/editors/grid_platform.h"
#include "platform/ui/window/paint.h"
#include "grid/grid/db_grid_eh.h"
#include "platform/data/data_set.h"

namespace {

// Moves the link's active record over its buffer and puts it back on every way out.
class BufferWalk {
 public:
  explicit BufferWalk(TGridDataLinkEh* link) : link_(link), saved_(link->GetActiveRecord()) {}
  ~BufferWalk() { link_->SetActiveRecord(saved_); }
  BufferWalk(const BufferWalk&) = delete;
  BufferWalk& operator=(const BufferWalk&) = delete;
  // The bookmark of buffered record i.
  TBookmarkStr At(Integer i) {
    link_->SetActiveRecord(i);
    return link_->GetDataSet()->GetBookmarkStr();
  }

 private:
  TGridDataLinkEh* link_;
  Integer saved_;
};

}  // namespace

// --- TBookmarkListEh ---

TDataSet* TBookmarkListEh::GetDataSet() { return grid_->GetDataLink()->GetDataSet(); }

void TBookmarkListEh::Invalidate() { grid_->Invalidate(); }

void TBookmarkListEh::SelectCurrentRow(bool value) {
  TDataSet* dataSet = GetDataSet();
  if (value && (dataSet == nullptr || dataSet->IsEmpty())) return;
  // The selection of another kind goes before the row comes in rather than after it, so
  // that the list's change (StringsChanged: the one SelectionChanged of a row selected or
  // deselected, none when nothing changes) is reported with the type it makes.
  TDBGridEhSelection* selection = grid_->Selection();
  const TDBGridEhSelectionType type = selection->GetSelectionType();
  if (value && type != gstRecordBookmarks && !IsCurrentRowSelected()) {
    if (type == gstRectangle) selection->Rect()->Unmark();
    if (type == gstColumns) selection->Columns()->ClearColumns();
    if (type == gstAll) grid_->Invalidate();
    selection->StoreSelectionType(gstRecordBookmarks);
  }
  TBMListEh::SelectCurrentRow(value);
  grid_->InvalidateRowOf(grid_->GetRow());
}

void TBookmarkListEh::StringsChanged() {
  TBMListEh::StringsChanged();
  if (TDBGridEhSelection* selection = grid_->Selection()) {
    selection->CheckEmpty();
    selection->SelectionChanged();
  }
}

void TBookmarkListEh::ListChanged() {
  if (TDBGridEhSelection* selection = grid_->Selection()) selection->CheckEmpty();
}

void TBookmarkListEh::ClearBookmarks() {
  TBMListEh::ClearBookmarks();
  if (TDBGridEhSelection* selection = grid_->Selection()) selection->SelectionChanged();
}

TGridCellRect TBookmarkListEh::CoveringGridRect() {
  TGridDataLinkEh* link = grid_->GetDataLink();
  if (!link->Active() || Count() == 0) return kEmptyGridRect;
  Integer first = -1;
  Integer last = -1;
  {
    BufferWalk walk(link);
    for (Integer i = 0; i < link->RecordCount(); ++i) {
      Integer index = 0;
      if (FindBookmark(walk.At(i), index)) {
        if (first < 0) first = i;
        last = i;
      }
    }
  }
  if (first < 0) return kEmptyGridRect;
  const Integer top = grid_->TopDataRow();
  return TGridCellRect{0, first + top, grid_->GetColCount() - 1, last + top};
}

// --- TDBGridEhSelectionRect ---

bool TDBGridEhSelectionRect::HasActiveData() const {
  TGridDataLinkEh* link = grid_->GetDataLink();
  return link->GetDataSet() != nullptr && link->Active();
}

Integer TDBGridEhSelectionRect::CompareRows(const TBookmarkStr& a, const TBookmarkStr& b) const {
  return DataSetCompareBookmarks(grid_->GetDataLink()->GetDataSet(), a, b);
}

TBookmarkStr TDBGridEhSelectionRect::GetUpperRow() const {
  if (!HasActiveData()) RaiseGridError("Error in TDBGridEhSelectionRect.GetUpperRow");
  return CompareRows(anchor_.Row, shift_.Row) <= 0 ? anchor_.Row : shift_.Row;
}

TBookmarkStr TDBGridEhSelectionRect::GetBottomRow() const {
  if (!HasActiveData()) RaiseGridError("Error in TDBGridEhSelectionRect.GetBottomRow");
  return CompareRows(anchor_.Row, shift_.Row) < 0 ? shift_.Row : anchor_.Row;
}

Integer TDBGridEhSelectionRect::GetLeftmostCol() const {
  if (!HasActiveData()) RaiseGridError("Error in TDBGridEhSelectionRect.GetLeftmostCol");
  return std::min(anchor_.Col, shift_.Col);
}

Integer TDBGridEhSelectionRect::GetRightmostCol() const {
  if (!HasActiveData()) RaiseGridError("Error in TDBGridEhSelectionRect.GetRightmostCol");
  return std::max(anchor_.Col, shift_.Col);
}

bool TDBGridEhSelectionRect::CellSelected(Integer col, const TBookmarkStr& row) const {
  if (!HasActiveData()) RaiseGridError("Error in function TDBGridEhSelectionRect.CellSelected");
  return CompareRows(GetUpperRow(), row) <= 0 && CompareRows(row, GetBottomRow()) <= 0 && GetLeftmostCol() <= col &&
         col <= GetRightmostCol();
}

void TDBGridEhSelectionRect::Unmark() {
  anchor_ = TDBCell{};
  shift_ = TDBCell{};
  grid_->Invalidate();
  grid_->Selection()->SelectionChanged();
}

void TDBGridEhSelectionRect::MarkCell(Integer col, const TBookmarkStr& row, bool shift) {
  TDBGridEhSelection* selection = grid_->Selection();
  if (selection->GetSelectionType() != gstRectangle) selection->Unmark();
  const TDBCell oldAnchor = anchor_;
  const TDBCell oldShift = shift_;
  const TDBGridEhSelectionType typeBefore = selection->GetSelectionType();
  if (anchor_.Col == -1 || !shift) anchor_ = TDBCell{col, row};
  shift_ = TDBCell{col, row};
  if (anchor_.Col == shift_.Col) {
    if (CompareRows(anchor_.Row, shift_.Row) != 0)
      selection->SetSelectionType(gstRectangle);
    else if (selection->GetSelectionType() == gstRectangle)
      selection->SetSelectionType(gstNon);
  } else {
    selection->SetSelectionType(gstRectangle);
  }
  RepaintChange(oldAnchor, oldShift, typeBefore != selection->GetSelectionType());
  selection->SelectionChanged();
}

Integer TDBGridEhSelectionRect::GridRowOf(const TBookmarkStr& row, bool bottom) const {
  TGridDataLinkEh* link = grid_->GetDataLink();
  const Integer count = link->RecordCount();
  if (count == 0) return 0;
  BufferWalk walk(link);
  if (CompareRows(row, walk.At(0)) < 0) return 0;
  for (Integer i = 0; i < count; ++i)
    if (CompareRows(walk.At(i), row) == 0) return i;
  if (bottom && CompareRows(row, walk.At(count - 1)) > 0) return grid_->VisibleDataRowCount();
  return count;
}

TRect TDBGridEhSelectionRect::BoxOf(const TDBCell& a, const TDBCell& b, bool allColumns) const {
  // A corner not yet set covers nothing.
  if (a.Col < 0 || b.Col < 0) return TRect{0, 0, 0, 0};
  const bool ordered = CompareRows(a.Row, b.Row) <= 0;
  const Integer top = GridRowOf(ordered ? a.Row : b.Row, false) + grid_->TopDataRow();
  const Integer bottom = GridRowOf(ordered ? b.Row : a.Row, true) + grid_->TopDataRow();
  const Integer left = allColumns ? 0 : grid_->GridColumnOf(std::min(a.Col, b.Col));
  const Integer right = allColumns ? grid_->GetColCount() - 1 : grid_->GridColumnOf(std::max(a.Col, b.Col));
  TRect r;
  grid_->CalcCellRangeRect(TGridCellRect{left, top, right, bottom}, r, true);
  return r;
}

void TDBGridEhSelectionRect::RepaintChange(const TDBCell& oldAnchor, const TDBCell& oldShift, bool typeChanged) {
  if (!grid_->HandleAllocated() || !HasActiveData()) return;
  const auto oneCell = [](const TDBCell& a, const TDBCell& b) { return a.Col == b.Col && a.Row == b.Row; };
  const auto acrossOneRow = [](const TDBCell& a, const TDBCell& b) { return a.Row == b.Row && a.Col != b.Col; };
  // A cell that becomes a one-row rectangle, or such a rectangle that shrinks back to one
  // cell, changes how the rest of the current row paints (its row highlight is shown only
  // without a selection): the whole row repaints.
  const bool wholeRow = (oneCell(oldAnchor, oldShift) && acrossOneRow(anchor_, shift_)) ||
                        (acrossOneRow(oldAnchor, oldShift) && oneCell(anchor_, shift_));
  const TRect before = BoxOf(oldAnchor, oldShift, wholeRow);
  const TRect after = BoxOf(anchor_, shift_, false);
  const HWND hwnd = grid_->GetHandle();
  const auto empty = [](const TRect& r) { return r.right <= r.left || r.bottom <= r.top; };
  TRect common{std::max(before.left, after.left), std::max(before.top, after.top), std::min(before.right, after.right),
               std::min(before.bottom, after.bottom)};
  // A rectangle that begins or ends changes the colours of every cell of both boxes, not
  // only of those they do not share, and of the current row, whose highlight shows only
  // without a selection: then the boxes and that row repaint whole.
  if (typeChanged) grid_->InvalidateRowOf(grid_->GetRow());
  if (typeChanged || empty(before) || empty(after) || empty(common)) {
    if (!empty(before)) InvalidateRect(hwnd, &before, FALSE);
    if (!empty(after)) InvalidateRect(hwnd, &after, FALSE);
    return;
  }
  // What the two boxes do not share lies in at most four bands of their union around the
  // shared part; a band is needed only when a corner of the union it holds lies in a box.
  const TRect all{std::min(before.left, after.left), std::min(before.top, after.top),
                  std::max(before.right, after.right), std::max(before.bottom, after.bottom)};
  const auto inBox = [&](Integer x, Integer y) {
    const auto in = [x, y](const TRect& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
    return in(before) || in(after);
  };
  const Integer l = all.left, t = all.top, r = all.right - 1, b = all.bottom - 1;
  const struct {
    TRect band;
    bool used;
  } bands[] = {
      {TRect{all.left, all.top, common.left, all.bottom}, inBox(l, t) || inBox(l, b)},
      {TRect{all.left, all.top, all.right, common.top}, inBox(l, t) || inBox(r, t)},
      {TRect{common.right, all.top, all.right, all.bottom}, inBox(r, t) || inBox(r, b)},
      {TRect{all.left, common.bottom, all.right, all.bottom}, inBox(l, b) || inBox(r, b)},
  };
  for (const auto& band : bands)
    if (band.used && !empty(band.band)) InvalidateRect(hwnd, &band.band, FALSE);
}

TGridCellRect TDBGridEhSelectionRect::CoveringGridRect() const {
  if (!HasActiveData() || anchor_.Col < 0) return kEmptyGridRect;
  TGridDataLinkEh* link = grid_->GetDataLink();
  const TBookmarkStr upper = GetUpperRow();
  const TBookmarkStr bottom = GetBottomRow();
  Integer top = -1;
  Integer last = -1;
  {
    BufferWalk walk(link);
    for (Integer i = 0; i < link->RecordCount(); ++i) {
      const TBookmarkStr b = walk.At(i);
      if (top < 0 && CompareRows(b, upper) >= 0) top = i;
      if (CompareRows(b, bottom) <= 0) last = i;
    }
  }
  if (top < 0 || last < 0) return kEmptyGridRect;
  const Integer titles = grid_->TopDataRow();
  return TGridCellRect{grid_->GridColumnOf(GetLeftmostCol()), top + titles, grid_->GridColumnOf(GetRightmostCol()),
                       last + titles};
}

// --- TDBGridEhSelectionCols ---

void TDBGridEhSelectionCols::AddSorted(TColumnEh* column) {
  for (Integer i = 0; i < Count(); ++i)
    if (ColumnAt(i)->GetIndex() > column->GetIndex()) return Insert(i, column);
  Add(column);
}

void TDBGridEhSelectionCols::Repaint(TColumnEh* column) {
  const Integer gridCol = grid_->GridColumnOf(column->GetIndex());
  if (gridCol < grid_->GetFullColCount()) grid_->InvalidateColumn(gridCol);
}

void TDBGridEhSelectionCols::ClearColumns() {
  for (TColumnEh* column : Items()) Repaint(column);
  Clear();
  anchor_ = nullptr;
  grid_->Selection()->SelectionChanged();
}

void TDBGridEhSelectionCols::ToggleColumn(TColumnEh* column) {
  TDBGridEhSelection* selection = grid_->Selection();
  if (selection->GetSelectionType() != gstColumns) selection->Unmark();
  if (!Remove(column)) AddSorted(column);
  Repaint(column);
  anchor_ = column;
  shift_ = column;
  selection->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
  swept_.Clear();
  // A toggled or marked column is a change of the selection, reported as a swept one is.
  selection->SelectionChanged();
}

void TDBGridEhSelectionCols::MarkColumn(TColumnEh* column, bool addSel) {
  TDBGridEhSelection* selection = grid_->Selection();
  if (selection->GetSelectionType() != gstColumns) selection->Unmark();
  if (!addSel) ClearColumns();
  if (IndexOf(column) < 0) AddSorted(column);
  Repaint(column);
  anchor_ = column;
  shift_ = column;
  selection->SetSelectionType(gstColumns);
  swept_.Clear();
  selection->SelectionChanged();  // as a toggled column is
}

void TDBGridEhSelectionCols::SweepTo(TColumnEh* column) {
  TDBGridEhSelection* selection = grid_->Selection();
  if (selection->GetSelectionType() != gstColumns) selection->Unmark();
  if (anchor_ == nullptr) {
    MarkColumn(column, true);
    anchor_ = column;
    return;
  }
  TDBGridColumnsEh* columns = grid_->GetColumns();
  const Integer a = anchor_->GetIndex();
  const Integer s = shift_ != nullptr ? shift_->GetIndex() : a;
  const Integer o = column->GetIndex();
  Integer start = s;
  Integer end = o;
  bool select = true;
  Integer toggle = -1;
  if (a < s) {
    if (o < s) {
      select = false;
      if (o < a) toggle = a;
      else end = o + 1;
    }
  } else if (s < a) {
    if (o > s) {
      select = false;
      if (o > a) toggle = a;
      else end = o - 1;
    }
  } else {
    start = a;
  }
  const Integer step = end >= start ? 1 : -1;
  const bool anchorListed = IndexOf(anchor_) >= 0;
  // Each column the sweep takes in or gives back is reported on its own.
  auto changed = [&](TColumnEh* x) {
    Repaint(x);
    selection->SelectionChanged();
  };
  for (Integer i = start;; i += step) {
    if (i == toggle) select = !select;
    if (i >= 0 && i < columns->Count()) {
      TColumnEh* x = columns->Items(i);
      const bool listed = IndexOf(x) >= 0;
      const bool swept = swept_.IndexOf(x) >= 0;
      if (select && anchorListed && !listed && x->GetVisible()) {
        AddSorted(x);
        swept_.Add(x);
        changed(x);
      } else if (select && !anchorListed && listed && i != a) {
        Remove(x);
        swept_.Add(x);
        changed(x);
      } else if (!select && anchorListed && listed && i != a) {
        // A column listed before the sweep stays, and is reported all the same.
        if (swept) {
          Remove(x);
          swept_.Remove(x);
        }
        changed(x);
      } else if (!select && !anchorListed && !listed && x->GetVisible()) {
        if (swept) {
          AddSorted(x);
          swept_.Remove(x);
        }
        changed(x);
      }
    }
    if (i == end) break;
  }
  shift_ = column;
  selection->SetSelectionType(Count() > 0 ? gstColumns : gstNon);
}

void TDBGridEhSelectionCols::Revalidate() {
  TDBGridColumnsEh* columns = grid_->GetColumns();
  std::vector<TColumnEh*> kept;
  for (TColumnEh* column : Items())
    for (Integer i = 0; i < columns->Count(); ++i)
      if (columns->Items(i) == column) kept.push_back(column);
  std::sort(kept.begin(), kept.end(), [](TColumnEh* x, TColumnEh* y) { return x->GetIndex() < y->GetIndex(); });
  Clear();
  for (TColumnEh* column : kept) Add(column);
}

TGridCellRect TDBGridEhSelectionCols::CoveringGridRect() const {
  if (Count() == 0) return kEmptyGridRect;
  Integer low = ColumnAt(0)->GetIndex();
  Integer high = low;
  for (TColumnEh* column : Items()) {
    low = std::min(low, column->GetIndex());
    high = std::max(high, column->GetIndex());
  }
  return TGridCellRect{grid_->GridColumnOf(low), 0, grid_->GridColumnOf(high), grid_->GetRowCount()};
}

// --- TDBGridEhSelection ---

TDBGridEhSelection::TDBGridEhSelection(TCustomDBGridEh* grid)
    : grid_(grid),
      cols_(std::make_unique<TDBGridEhSelectionCols>(grid)),
      rect_(std::make_unique<TDBGridEhSelectionRect>(grid)) {}

TDBGridEhSelection::~TDBGridEhSelection() = default;

TBookmarkListEh* TDBGridEhSelection::Rows() const { return grid_->SelectedRows(); }

void TDBGridEhSelection::SetSelectionType(TDBGridEhSelectionType value) {
  if (value == type_) return;
  type_ = value;
  grid_->RefreshCellEditor();
}

bool TDBGridEhSelection::IsDataCellSelected(Integer col, const TBookmarkStr& row) const {
  switch (type_) {
    case gstRecordBookmarks: {
      Integer index = 0;
      return Rows()->FindBookmark(row, index);
    }
    case gstRectangle:
      return col >= 0 && rect_->CellSelected(col, row);
    case gstColumns:
      return col >= 0 && col < grid_->GetColumns()->Count() &&
             cols_->IndexOf(grid_->GetColumns()->Items(col)) >= 0;
    case gstAll:
      return true;
    case gstNon:
      return false;
  }
  return false;
}

void TDBGridEhSelection::Unmark() {
  struct Finish {
    TDBGridEhSelection* selection;
    ~Finish() {
      selection->type_ = gstNon;
      TCustomDBGridEh* grid = selection->grid_;
      if ((grid->GetOptions() & dgAlwaysShowEditor) && grid->EditorAlwaysShown()) grid->SetEditorMode(true);
    }
  } finish{this};
  switch (type_) {
    case gstRecordBookmarks:
      Rows()->ClearBookmarks();
      break;
    case gstRectangle:
      rect_->Unmark();
      break;
    case gstColumns:
      cols_->ClearColumns();
      break;
    case gstAll:
      // Leaving "everything selected" is a change as much as selecting a row is: a listener
      // that heard of MarkAll hears of this too.
      type_ = gstNon;
      grid_->Invalidate();
      SelectionChanged();
      break;
    case gstNon:
      break;
  }
}

void TDBGridEhSelection::MarkAll() {
  if (type_ == gstAll) return;
  if (type_ != gstNon) Unmark();
  SetSelectionType(gstAll);
  grid_->Invalidate();
  // Selecting everything is reported like every other change of the selection, or a
  // listener would go on showing what was selected before.
  SelectionChanged();
}

void TDBGridEhSelection::LinkActiveChanged(bool active) {
  Rows()->LinkActiveChanged(active);
  Unmark();
}

void TDBGridEhSelection::CheckEmpty() {
  if ((type_ == gstRecordBookmarks && Rows()->Count() == 0) || (type_ == gstColumns && cols_->Count() == 0)) {
    type_ = gstNon;
    grid_->Invalidate();
  }
}

void TDBGridEhSelection::SelectionChanged() {
  ++changeCount_;
  if (grid_->OnSelectionChanged && !(grid_->ComponentState() & csDestroying)) grid_->OnSelectionChanged(grid_);
}

TGridCellRect TDBGridEhSelection::CoveringGridRect() const {
  switch (type_) {
    case gstRecordBookmarks:
      return Rows()->CoveringGridRect();
    case gstRectangle:
      return rect_->CoveringGridRect();
    case gstColumns:
      return cols_->CoveringGridRect();
    case gstAll:
      return TGridCellRect{0, 0, grid_->GetColCount() - 1, grid_->GetRowCount() - 1};
    case gstNon:
      break;
  }
  return kEmptyGridRect;
}
