// The grid's keyboard, mouse and cell editing: the editor questions, posting the editor's
// text into the field, record stepping, column moves and the key table.
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/inplace_edit.h"
#include "grid/grid/st_filter_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/db_error.h"
#include "platform/data/field.h"
#include "platform/rtl/arith.h"
#include "platform/ui/controls/dialogs.h"
#include "platform/ui/window/input.h"

namespace {

// Holds the grid's update lock for a scope.
class UpdateLock {
 public:
  explicit UpdateLock(TCustomDBGridEh* grid) : grid_(grid) { grid_->LockUpdate(); }
  ~UpdateLock() { grid_->UnlockUpdate(); }
  UpdateLock(const UpdateLock&) = delete;
  UpdateLock& operator=(const UpdateLock&) = delete;

 private:
  TCustomDBGridEh* grid_;
};

bool ColumnIsTabStop(TColumnEh* column, bool linkActive) {
  if (!column->GetVisible() || column->GetReadOnly() || !linkActive) return false;
  TField* field = column->GetField();
  return field != nullptr && field->GetFieldKind() != fkCalculated;
}

}  // namespace

// --- the editor's questions ---

bool TCustomDBGridEh::FieldCanModify(TField* field) const {
  if (field->GetFieldKind() != fkLookup) return field->CanModify();
  if (field->KeyFields.empty() || field->GetDataSet() == nullptr) return false;
  for (TField* key : field->GetDataSet()->GetFieldList(field->KeyFields))
    if (!key->CanModify()) return false;
  return true;
}

TDBGridInplaceEdit* TCustomDBGridEh::CellReadOnlyOverride() const {
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(GetInplaceEditor());
  // The mark belongs to the cell the editor loaded; a hidden editor holds no cell.
  if (editor == nullptr || !editor->GetReadOnlyFromParams() || GetEditorCell() != GetCurrentCell()) return nullptr;
  return editor;
}

bool TCustomDBGridEh::CanEditModify() {
  TColumnEh* column = GetCurrentColumn();
  // A cell the cell hook opened is editable even in a read-only column; one it closed is not.
  bool answer = false;
  if (TDBGridInplaceEdit* editor = CellReadOnlyOverride()) {
    if (editor->GetReadOnly()) return false;
    // A data set that refuses every change is not asked to edit: it would fail each key
    // typed, where the refusal is to say why once.
    if (dataLink_->Active() && !dataLink_->GetDataSet()->CanModify()) return false;
    answer = dataLink_->Active() && dataLink_->Edit();
    if (answer) dataLink_->MarkModified();
  }
  if (readOnly_ || !dataLink_->Active() || dataLink_->GetReadOnly() || column == nullptr || column->GetReadOnly())
    return answer;
  TField* field = column->GetField();
  if (field == nullptr || !FieldCanModify(field)) return answer;
  // A wide memo is a memo too: drawn as text, it is edited as text.
  const bool memo = drawMemoText_ && (field->GetDataType() == ftMemo || field->GetDataType() == ftOraClob ||
                                      field->GetDataType() == ftWideMemo);
  if (field->IsBlob() && !field->OnSetText && !memo) return answer;
  // A record already being edited does not open a cell the column (or its hook) keeps shut.
  if (!column->CanModifyData(false)) return answer;
  const bool editing = dataLink_->Edit();
  if (editing) dataLink_->MarkModified();
  return editing;
}

bool TCustomDBGridEh::OffersChanges() const {
  if (readOnly_) return false;
  if (options_ & dgEditing) return true;
  // Row selection leaves no cell to type into, but its rows are still inserted, deleted
  // and pasted through the grid as far as its operations allow.
  return (options_ & dgRowSelect) && (allowedOperations_ & (alopInsertEh | alopUpdateEh | alopDeleteEh | alopAppendEh));
}

void TCustomDBGridEh::TellDataSetReadOnly() {
  // A key whose change the data set refuses would otherwise do nothing at all, and the user
  // could not tell a read-only data set from a grid that missed the key: the first such key
  // (once while the data set stays open) says why in the data set's own words. Without
  // dgEditing records may still be deleted and pasted: those refusals say why too.
  if (readOnlyTold_ || !dataLink_->Active() || readOnly_ || dataLink_->GetDataSet()->CanModify()) return;
  readOnlyTold_ = true;
  DatabaseError(dataLink_->GetDataSet()->ReadOnlyText());
}

void TCustomDBGridEh::EditorChangeRefused() { TellDataSetReadOnly(); }

bool TCustomDBGridEh::ColumnEditable(Integer dataCol) {
  if (dataCol < 0 || dataCol >= columns_->Count()) return false;
  return columns_->Items(dataCol)->CanModifyData(false) && (options_ & dgEditing);
}

TInplaceEdit* TCustomDBGridEh::CreateInplaceEditor() {
  auto* editor = new TDBGridInplaceEdit(this);
  // The editor types in the current column's input method from its first show on.
  editor->SetImeMode(GetImeMode());
  editor->SetImeName(GetImeName());
  return editor;
}

bool TCustomDBGridEh::CanShowEditor() {
  // A layout in progress only holds the editor back: hidden, it would be filled anew from
  // the field afterwards and what was being typed would be lost.
  if (layoutLock_ != 0) return false;
  if (EditorAllowed()) return true;
  // An editor left standing where it may not be shown would go on showing (and taking keys
  // for) a cell that is no longer the current one, or one it cannot edit: an always-shown
  // editor stepped onto a check-box column, an editor over a selection.
  HideEditor();
  return false;
}

bool TCustomDBGridEh::EditorAllowed() {
  if (layoutLock_ != 0 || !dataLink_->Active() || incSearchActive_ || filterEditMode_) return false;
  TColumnEh* column = GetCurrentColumn();
  if (column == nullptr) return false;
  const TColumnValueKindEh kind = column->GetValueKind();
  if (kind == cvkCheckboxes || kind == cvkImageList || kind == cvkGraphic) return false;
  if (selection_->GetSelectionType() != gstNon && (optionsEh_ & dghClearSelection) &&
      IsSelectionTypeAllowed(gstRectangle))
    return false;
  return TCustomGridEh::CanShowEditor();
}

void TCustomDBGridEh::OpenEditor() {
  if (filterEditMode_) EndFilterEdit();
  TCustomGridEh::OpenEditor();
}

bool TCustomDBGridEh::CanModifyInEditor() {
  TColumnEh* column = GetCurrentColumn();
  if (column == nullptr || column->GetValueKind() == cvkCheckboxes || incSearchActive_) return false;
  return CanEditModify();
}

bool TCustomDBGridEh::EditorAcceptsChar(char ch) {
  TColumnEh* column = GetCurrentColumn();
  TField* field = column != nullptr && dataLink_->Active() ? column->GetField() : nullptr;
  const TDBGridInplaceEdit* overridden = CellReadOnlyOverride();
  const bool allowed = overridden == nullptr || !overridden->GetReadOnly();
  if (field == nullptr) return overridden != nullptr && allowed;
  return allowed && (column->HasKeyList() || field->IsValidChar(ch));
}

void TCustomDBGridEh::GetEditorText(Integer col, Integer, AnsiString& text) {
  // A row panel has one grid column for all of its columns: the editor's is the panel's.
  const Integer index = rowPanel_ ? panelColumn_ : DataColumnOf(col);
  text = index >= 0 && index < columns_->Count() ? columns_->Items(index)->GetEditorText() : AnsiString();
}

void TCustomDBGridEh::GetEditorMask(Integer col, Integer, AnsiString& text) {
  const Integer index = rowPanel_ ? panelColumn_ : DataColumnOf(col);
  text = index >= 0 && index < columns_->Count() ? columns_->Items(index)->GetEditorMask() : AnsiString();
}

Integer TCustomDBGridEh::GetEditorMaxLength() {
  TField* field = GetSelectedField();
  TColumnEh* column = GetCurrentColumn();
  if (field == nullptr || column == nullptr || column->HasKeyList()) return 0;
  return field->GetDataType() == ftString ? field->GetSize() : 0;
}

void TCustomDBGridEh::StoreEditorText(Integer, Integer, const AnsiString& text) { editorText_ = text; }

void TCustomDBGridEh::PostEditorText() {
  PushEditorText();
  TColumnEh* column = GetCurrentColumn();
  if (column == nullptr) return;
  TField* field = column->GetField();
  const AnsiString text = editorText_;
  if (field == nullptr) return column->StoreValue(text, Variant(text), true);
  switch (column->GetValueKind()) {
    case cvkPickList:
      if (column->OnNotInList && column->GetPickList()->IndexOf(text) < 0) {
        bool accept = false;
        column->OnNotInList(column, text, accept);
      }
      return column->StoreValue(text, Variant(text), true);
    case cvkKeyPickList: {
      TStrings* picks = column->GetPickList();
      TStrings* keys = column->GetKeyList();
      Integer i = picks->IndexOf(text);
      if (i >= 0 && i < keys->Count()) {
        editorValue_ = Variant(keys->Strings(i));
      } else if (text.empty()) {
        editorValue_ = Null();
      } else if (i < 0 && column->OnNotInList) {
        bool accept = false;
        column->OnNotInList(column, text, accept);
        i = accept ? picks->IndexOf(text) : -1;
        editorValue_ = i >= 0 && i < keys->Count() ? Variant(keys->Strings(i)) : Null();
      } else {
        // A text in neither list, or a pick entry without a key, keeps the stored key: the
        // editor opened with no key of its own, and storing that would erase the record's.
        editorValue_ = field->GetValue();
      }
      return column->StoreValue(text, editorValue_, false);
    }
    default:
      break;
  }
  if (field->GetFieldKind() == fkLookup && !field->KeyFields.empty()) {
    TDataSet* list = column->LookupListDataSet();
    if (VarIsNull(editorValue_) && !text.empty() && column->OnNotInList && list != nullptr &&
        !list->Locate(field->LookupResultField, Variant(text), loCaseInsensitive)) {
      // A free text gets a key only when the handler has added it to the list.
      bool accept = false;
      column->OnNotInList(column, text, accept);
      if (accept && list->Locate(field->LookupResultField, Variant(text), loCaseInsensitive))
        editorValue_ = list->GetFieldValues(field->LookupKeyFields);
    }
    TDataSet* dataSet = field->GetDataSet();
    bool modifiable = true;
    for (TField* key : dataSet->GetFieldList(field->KeyFields)) modifiable = modifiable && key->CanModify();
    if (modifiable) {
      dataSet->Edit();
      column->StoreValue(text, editorValue_, false);
    }
    return;
  }
  column->StoreValue(text, Variant(text), true);
}

// --- moving ---

void TCustomDBGridEh::StepRecords(Integer distance) {
  if (!dataLink_->Active() || distance == 0) return;
  MoveByRecords(distance);
}

bool TCustomDBGridEh::CanSelectCell(Integer col, Integer row) {
  if (syncing_ || !dataLink_->Active()) return true;
  if (row >= TopDataRow() && row < GetRowCount() && row != GetRow()) {
    // The data set moves and the current row follows it; the column follows afterwards.
    StepRecords(row - GetRow());
    if (col != GetCol()) {
      syncing_ = true;
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{syncing_};
      // A change of the counts clamps both coordinates at once: the old current row may
      // then lie beyond the rows left, and the target row is where the record now stands.
      MoveCurrentCell(col, GetRow() < GetRowCount() ? GetRow() : row, true, true);
    }
    return false;
  }
  if (col != GetCol()) {
    const Integer oldDataCol = GetCurrentColumnIndex();
    if (!(ComponentState() & csLoading)) dataLink_->UpdateRecord();
    // A column the exit handler made current is where the user is now: this move is over.
    if (!colExitHeard_ && ColumnExitChangedColumn()) return false;
    DoColumnChange(oldDataCol);
  }
  return true;
}

bool TCustomDBGridEh::ColumnExitChangedColumn() {
  // A handler that makes a column current would otherwise hear its own change, and again.
  if (colExitRunning_) return false;
  const Integer old = GetCurrentColumnIndex();
  colExitRunning_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{colExitRunning_};
  ColExit();
  return GetCurrentColumnIndex() != old;
}

void TCustomDBGridEh::UpdateIme() {
  if (!InputMethodsAvailable() || columns_->Count() == 0) return;
  SetImeName(savedImeName_);
  SetImeMode(savedImeMode_);
  if (TColumnEh* column = GetCurrentColumn()) {
    if (column->IsAssigned(cpImeName)) SetImeName(column->GetImeName());
    if (column->IsAssigned(cpImeMode)) SetImeMode(column->GetImeMode());
  }
  if (TInplaceEdit* editor = GetInplaceEditor()) {
    editor->SetImeMode(GetImeMode());
    editor->SetImeName(GetImeName());
  }
}

void TCustomDBGridEh::DoColumnChange(Integer) {
  if (!(options_ & dgAlwaysShowEditor)) HideEditor();
}

void TCustomDBGridEh::MoveToColumn(Integer index, Integer step, bool extendSelection) {
  if (columns_->Count() == 0) return;
  const bool extend = extendSelection && !(options_ & dgRowSelect) && IsSelectionTypeAllowed(gstRectangle) &&
                      dataLink_->Active();
  if (extend && selection_->GetSelectionType() != gstRectangle) {
    ClearSelection();
    selection_->Rect()->MarkCell(GetCurrentColumnIndex(), CurrentBookmark(), false);
  }
  struct ExtendAfter {
    TCustomDBGridEh* grid;
    bool on;
    ~ExtendAfter() {
      if (on) grid->ExtendDragRectangle();
    }
  } extendAfter{this, extend};
  if (dataLink_->Active()) dataLink_->UpdateRecord();
  index = std::clamp<Integer>(index, 0, columns_->Count() - 1);
  if (step != 0) {
    const Integer limit = columns_->Count() - contraColCount_;
    while (index >= 0 && index < limit && !columns_->Items(index)->GetVisible()) index += step;
    if (index < 0 || index >= limit) return;
  }
  // A step onto the column already current (Home on the first, Ctrl+Left there) still ends
  // an incremental search: the user has left the search to navigate.
  if (index == GetCurrentColumnIndex()) return EndIncSearch();
  const Integer gridCol = GridColumnOf(index);
  // The exit comes first, in row-panel mode as in the grid's cells; a handler that made
  // another column current has ended this move.
  if (ColumnExitChangedColumn()) return;
  if (rowPanel_) {
    // All columns share one grid cell: the panel's current column is what changes.
    if (!(options_ & dgAlwaysShowEditor)) HideEditor();
    SetPanelColumn(index);
    const TColumnValueKindEh kind = columns_->Items(index)->GetValueKind();
    if (kind != cvkImageList && kind != cvkCheckboxes && EditorAlwaysShown()) SetEditorMode(true);
    else if (EditorAlwaysShown()) RefreshEditor();
  } else if (!(options_ & dgRowSelect) && gridCol < GetColCount()) {
    {
      // The cell move's own column change does not fire the exit a second time.
      colExitHeard_ = true;
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{colExitHeard_};
      MoveCurrentCell(gridCol, GetRow(), true, true);
    }
    TColumnEh* column = columns_->Items(index);
    const TColumnValueKindEh kind = column->GetValueKind();
    if (kind != cvkImageList && kind != cvkCheckboxes && EditorAlwaysShown()) SetEditorMode(true);
    // Asked again, an always-shown editor that may not stand on this column hides itself
    // instead of going on showing the column it came from.
    else if (EditorAlwaysShown()) RefreshEditor();
  }
  ColEnter();
  EndIncSearch();
}

namespace {

// Holds the filter editor still (neither moved nor closed) while the columns are rearranged;
// it is placed again once they stand.
struct FilterEditorHold {
  TSTDBGridEhFilter* filter;
  explicit FilterEditorHold(TSTDBGridEhFilter* f) : filter(f) {
    if (filter != nullptr) filter->LockUpdates();
  }
  ~FilterEditorHold() {
    if (filter != nullptr) filter->UnlockUpdates();
  }
};

}  // namespace

void TCustomDBGridEh::ColumnMovedNotify(Integer from, Integer to) {
  const Integer fromIndex = DataColumnOf(from);
  const Integer toIndex = DataColumnOf(to);
  if (fromIndex < 0 || toIndex < 0 || fromIndex >= columns_->Count() || toIndex >= columns_->Count()) return;
  {
    FilterEditorHold hold(stFilter_.get());
    columnMoving_ = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{columnMoving_};
    columns_->Items(fromIndex)->SetColumnIndex(toIndex);
    if (OnColumnMoved) OnColumnMoved(this, fromIndex, toIndex);
  }
  if (filterEditMode_) PlaceFilterEditor(false);
}

void TCustomDBGridEh::ColWidthsChangedNotify() {
  {
    FilterEditorHold hold(stFilter_.get());
    ColWidthsChangedHeld();
  }
  if (filterEditMode_) PlaceFilterEditor(false);
}

void TCustomDBGridEh::ColWidthsChangedHeld() {
  if (layoutRunning_ || columns_ == nullptr ||
      !((dataLink_->Active() || columns_->IsPersistent()) && TryLockLayout())) {
    TCustomGridEh::ColWidthsChangedNotify();
    if (!layoutRunning_) RefreshEditor();
    // Widths the layout itself applies are heard too: a column's Width set from code
    // reaches the grid only through the layout.
    if (columns_ != nullptr && OnColWidthsChanged) OnColWidthsChanged(this);
    return;
  }
  {
    struct Closer {
      TCustomDBGridEh* grid;
      ~Closer() { grid->UnlockLayout(); }
    } closer{this};
    ApplyResizedColWidths();
  }
  // Refreshed once the layout is closed: under its lock the editor may not be shown, and it
  // would stay over the column's old width.
  RefreshEditor();
  if (OnColWidthsChanged) OnColWidthsChanged(this);
}

void TCustomDBGridEh::ApplyResizedColWidths() {
  TCustomGridEh::ColWidthsChangedNotify();
  const bool autoFit = autoFitColWidths_ && !(ComponentState() & csDesigning);
  for (Integer i = 0; i < columns_->Count(); ++i) {
    const Integer gridCol = GridColumnOf(i);
    if (gridCol >= GetFullColCount()) break;
    TColumnEh* column = columns_->Items(i);
    const Integer base = GetColWidth(gridCol);
    if (!column->GetVisible() || base == column->GetWidth()) continue;
    if (!autoFit) {
      column->SetWidth(base);
    } else if (optionsEh_ & dghResizeWholeRightPart) {
      DistributeRightPart(i);
    } else if (!column->GetAutoFitColWidth()) {
      column->SetWidth(base);
    } else {
      const Integer old = column->GetWidth();
      // A column that had no width has nothing to scale from.
      if (old > 0) ShiftReferenceWidth(i, MulDiv(column->InitWidth, base, old) - column->InitWidth);
    }
  }
}

// The fit shares the room by the sum of the reference widths: the sized column lands under
// the mouse only when that sum stays as it was, so what it gains the columns on its right
// give up in reference units, and what it gives up they take. The next one gives or takes
// first; what it cannot (it would go below a pixel or its MinWidth, or above its MaxWidth)
// passes on to the ones after it. Only fitted columns take part: the reference width of
// one that keeps its own width shares nothing. What none of them can give or take, the
// sized column does not get, so no column is squeezed below its least width. A column with
// no fitted column on its right just scales, as the fit has nowhere else to put the room.
void TCustomDBGridEh::ShiftReferenceWidth(Integer index, Integer delta) {
  TColumnEh* column = columns_->Items(index);
  Integer rest = delta;
  bool shared = false;
  for (Integer k = index + 1; k < columns_->Count() && rest != 0; ++k) {
    TColumnEh* next = columns_->Items(k);
    if (!next->GetVisible() || !next->GetAutoFitColWidth()) continue;
    shared = true;
    const Int64 width = next->GetWidth();
    const Int64 init = next->InitWidth;
    // Reference units for a pixel width of this column, rounded up so the fit keeps it.
    auto refOf = [&](Int64 px) { return width > 0 ? (init * px + width - 1) / width : init; };
    if (rest > 0) {
      const Int64 least = refOf(std::max<Integer>(next->GetMinWidth(), 1));
      const Integer give = static_cast<Integer>(std::clamp<Int64>(init - least, 0, rest));
      next->InitWidth -= give;
      rest -= give;
    } else {
      Integer take = -rest;
      if (next->GetMaxWidth() > 0 && width > 0)
        take = static_cast<Integer>(std::clamp<Int64>(init * next->GetMaxWidth() / width - init, 0, take));
      next->InitWidth += take;
      rest += take;
    }
  }
  column->InitWidth += shared ? delta - rest : delta;
}

void TCustomDBGridEh::RowHeightsChangedNotify() {
  // Data rows share one height: a row sized with the mouse sets RowHeight (and RowLines 0),
  // unless the rows take their heights from their texts or from OnGetRowHeight.
  if (rowSizedByMouse_ && !(optionsEh_ & dghAutoFitRowHeight) && !OnGetRowHeight) {
    rowSizedByMouse_ = false;
    for (Integer row = TitleRowCount(); row < GetRowCount(); ++row) {
      if (GetRowHeight(row) == defaultDataRowHeight_) continue;
      const Integer height = GetRowHeight(row);
      SetRowLines(0);
      SetRowHeightEh(height);
      UpdateVertScrollBar();
      break;
    }
  }
  TCustomGridEh::RowHeightsChangedNotify();
}

void TCustomDBGridEh::DistributeRightPart(Integer index) {
  TColumnEh* column = columns_->Items(index);
  const Integer newWidth = GetColWidth(GridColumnOf(index));
  const Integer oldWidth = column->GetWidth();
  if (column->GetAutoFitColWidth()) {
    if (oldWidth > 0) column->InitWidth = MulDiv(column->InitWidth, newWidth, oldWidth);
  } else {
    column->SetWidth(newWidth);
  }
  Integer rightSum = 0;
  for (Integer k = index + 1; k < columns_->Count(); ++k)
    if (columns_->Items(k)->GetVisible() && columns_->Items(k)->GetAutoFitColWidth())
      rightSum += columns_->Items(k)->GetWidth();
  if (rightSum <= 0) return;
  for (Integer k = index + 1; k < columns_->Count(); ++k) {
    TColumnEh* right = columns_->Items(k);
    if (right->GetVisible() && right->GetAutoFitColWidth())
      right->InitWidth = std::max<Integer>(MulDiv(right->InitWidth, rightSum + oldWidth - newWidth, rightSum), 1);
  }
}

void TCustomDBGridEh::TopLeftChangedNotify() {
  // The title and filter rows look different while the first scrollable column is at the left.
  const bool first = GetLeftCol() == GetFixedCols();
  if (first != leftColFirst_) {
    leftColFirst_ = first;
    for (Integer row = 0; row < TopDataRow(); ++row) InvalidateRowOf(row);
  }
  TCustomGridEh::TopLeftChangedNotify();
  if (filterEditMode_) PlaceFilterEditor(false);
  // The open detail panel spans the columns shown, which a sideways scroll changes.
  if (rowDetailPanel_->GetShown()) PlaceDetailControl();
  UpdateHorzScrollBar();
}

bool TCustomDBGridEh::ConfirmDelete() {
  if (!(options_ & dgConfirmDelete)) return true;
  const AnsiString text = selectedRows_->Count() >= 2 ? "Delete all selected records?" : "Delete record?";
  return MessageDlg(text, mtConfirmation, mbOKCancel, 0) != mrCancel;
}

// --- keyboard ---

void TCustomDBGridEh::BaseKeyDown(Word& key, TShiftState shift) {
  // The base step would fire OnKeyDown a second time.
  TKeyEvent saved = std::move(OnKeyDown);
  OnKeyDown = nullptr;
  try {
    TCustomGridEh::KeyDown(key, shift);
  } catch (...) {
    OnKeyDown = std::move(saved);
    throw;
  }
  OnKeyDown = std::move(saved);
}

void TCustomDBGridEh::KeyDown(Word& key, TShiftState shift) {
  const Integer changes = selection_->ChangeCount();
  GridKeyDown(key, shift);
  // A selection the keyboard made takes the filter cell's place: its editor, hidden while a
  // selection stands, would otherwise go on taking the characters typed.
  if (filterEditMode_ && selection_->ChangeCount() != changes) EndFilterEdit();
}

void TCustomDBGridEh::GridKeyDown(Word& key, TShiftState shift) {
  // Steps that extend a selection invert rows when Ctrl is held or selections are kept.
  selectionToggleMode_ = (shift & ssCtrl) || !(optionsEh_ & dghClearSelection);
  TWinControl::KeyDown(key, shift);
  if (key == 0) return;
  if (key == VK_UP && GetFilterRowVisible() && dataLink_->Active() &&
      (dataLink_->GetDataSet()->Bof() || (shift & ssCtrl))) {
    // Up from the first record climbs into the filter row.
    Integer column = GetCurrentColumnIndex();
    if (options_ & dgRowSelect) {
      const Integer leftVisible = std::max<Integer>(DataColumnOf(GetLeftCol()), 0);
      column = NextFilterableColumn(std::max<Integer>(filterCol_, 0) - 1, 1);
      const Integer gridCol = GridColumnOf(column);
      const bool onScreen = column >= 0 && (gridCol < GetFixedCols() || (gridCol >= GetLeftCol() &&
                                                                         gridCol < GetLeftCol() + GetVisibleColCount()));
      if (!onScreen) column = NextFilterableColumn(leftVisible - 1, 1);
    }
    EditFilterCell(column);
    key = 0;
    return;
  }
  // Mirrored columns run from the right: Left steps to the next column and Right to the prior.
  // The base grid mirrors its own steps, so it is handed the key as pressed.
  const Word pressed = key;
  if (UseRightToLeftAlignment() && (key == VK_LEFT || key == VK_RIGHT)) key = key == VK_LEFT ? VK_RIGHT : VK_LEFT;
  if (!dataLink_->Active()) {
    key = pressed;
    return BaseKeyDown(key, shift);
  }
  TDataSet* dataSet = dataLink_->GetDataSet();
  const bool ctrl = (shift & ssCtrl) != 0;
  // Shift with dgMultiSelect extends a row selection; rows passed take the state the
  // first one gets (toggling when Ctrl is held or selections are not cleared).
  const bool shiftMulti = (shift & ssShift) && (options_ & dgMultiSelect) && IsSelectionTypeAllowed(gstRecordBookmarks);
  // Shifted steps extend a rectangle when one may be selected, else the rows.
  const bool shiftStep = (shift & ssShift) && (options_ & dgMultiSelect);
  const bool rowSteps = !IsSelectionTypeAllowed(gstRectangle);
  if (shiftMulti && !selectedRows_->IsCurrentRowSelected()) selectToggle_ = true;
  const bool moves = key == VK_UP || key == VK_DOWN || key == VK_PRIOR || key == VK_NEXT ||
                     (ctrl && (key == VK_HOME || key == VK_END));
  if (moves && !(shift & ssShift)) ClearSelectionIfOption();
  const bool editable = !readOnly_ && dataSet->CanModify() && (options_ & dgEditing);
  if (incSearchActive_ && !(shift & (ssShift | ssCtrl | ssAlt)) &&
      (key == VK_RETURN || key == VK_ESCAPE || key == VK_F2))
    EndIncSearch();
  if (FindShortCutKey(key, shift, AnsiString(), true)) {
    key = 0;
    return;
  }
  if (incSearchActive_ && key == VK_BACK && !(shift & (ssShift | ssCtrl | ssAlt))) IncSearchBackspace();
  const TShortCut pressedShortCut = ShortCut(key, shift & (ssShift | ssCtrl | ssAlt));
  if (incSearchActive_ && (pressedShortCut == IncSearchNextShortCut || pressedShortCut == IncSearchPriorShortCut)) {
    IncSearchStep(AnsiString(), incSearchTimeout_, pressedShortCut == IncSearchNextShortCut ? 1 : 0);
    key = 0;
    return;
  }
  if (EditActionKey(key, shift)) {
    key = 0;
    return;
  }
  auto downStep = [&] { RecordDownStep(shiftStep, rowSteps); };
  auto upStep = [&] { RecordUpStep(shiftStep, rowSteps); };
  // A page is the rows fully on screen, fewer than the buffered ones under an open detail
  // panel or with rows of their own heights.
  const Integer pageRows = VisibleDataRowCount();
  // Shift with Home or End extends the selection all the way to the first or last record.
  const bool shiftToEnd = (shift & ssShift) && (options_ & dgMultiSelect);
  const Integer oneColumn = visibleColumns_.Count() <= 1 || (options_ & dgRowSelect);
  Word handled = key;
  if (ctrl) {
    switch (key) {
      // With Shift the steps to the first or last record on screen extend the selection.
      case VK_PRIOR:
      case VK_UP:
        if (shiftStep) MoveWithSelectionEx(true, -dataLink_->GetActiveRecord(), false, false);
        else StepRecords(-dataLink_->GetActiveRecord());
        break;
      case VK_DOWN:
        if (RowHasDetailPanel()) {
          rowDetailPanel_->SetShown(true);
          if (rowDetailPanel_->GetShown()) FocusIntoDetailPanel();
          break;
        }
        [[fallthrough]];
      case VK_NEXT:
        if (shiftStep)
          MoveWithSelectionEx(true, dataLink_->RecordCount() - dataLink_->GetActiveRecord() - 1, false, false);
        else
          StepRecords(dataLink_->RecordCount() - dataLink_->GetActiveRecord() - 1);
        break;
      case VK_LEFT:
        MoveToColumn(0, 1, false);
        break;
      case VK_RIGHT:
        MoveToColumn(columns_->Count() - 1, -1, false);
        break;
      case VK_HOME:
        if (shiftToEnd) MoveWithSelectionEx(true, -1, false, true);
        else dataSet->First();
        break;
      case VK_END:
        if (shiftToEnd) MoveWithSelectionEx(true, 1, false, true);
        else dataSet->Last();
        break;
      default:
        handled = 0;
        break;
    }
  } else {
    switch (key) {
      case VK_TAB:
        if (shift & ssAlt) handled = 0;
        else TabStep(!(shift & ssShift));
        break;
      case VK_RETURN:
        if (optionsEh_ & dghEnterAsTab) TabStep(!(shift & ssShift));
        else handled = 0;
        break;
      case VK_ESCAPE:
        dataLink_->RevertCell();
        // Esc also drops what is selected, and the anchor of shifted steps.
        ClearSelectionAndAnchor();
        if (!(options_ & dgAlwaysShowEditor)) SetEditorMode(false);
        // Sizing a frozen column (6) and moving records (7) are the grid's own mouse modes.
        if (GetGridState() == grsRowSizing || GetGridState() == grsColSizing || GetGridState() == grsColMoving ||
            mouseState_ == 6 || mouseState_ == 7 || recordDragging_)
          Perform(WM_CANCELMODE, 0, 0);
        break;
      case VK_UP:
        upStep();
        break;
      case VK_DOWN:
        // Down goes into an open panel; a panel with nothing to focus would swallow the key
        // for good, so then the step moves on to the next record (closing the panel).
        if (!rowDetailPanel_->GetShown() || !FocusIntoDetailPanel()) downStep();
        break;
      case VK_MULTIPLY:
      case VK_ADD:
      case VK_SUBTRACT:
        if (!RowHasDetailPanel()) {
          handled = 0;
          break;
        }
        rowDetailPanel_->SetShown(key == VK_MULTIPLY ? !rowDetailPanel_->GetShown() : key == VK_ADD);
        break;
      case VK_PRIOR:
        if (shiftStep) MoveWithSelectionEx(true, -pageRows, rowSteps, false);
        else StepRecords(-pageRows);
        break;
      case VK_NEXT:
        if (shiftStep) MoveWithSelectionEx(true, pageRows, rowSteps, false);
        else StepRecords(pageRows);
        break;
      case VK_HOME:
        if (oneColumn && shiftToEnd) {
          MoveWithSelectionEx(true, -1, false, true);
        } else if (oneColumn) {
          ClearSelectionIfOption();
          dataSet->First();
        } else {
          MoveToColumn(0, 1, shiftStep);
        }
        break;
      case VK_END:
        if (oneColumn && shiftToEnd) {
          MoveWithSelectionEx(true, 1, false, true);
        } else if (oneColumn) {
          ClearSelectionIfOption();
          dataSet->Last();
        } else {
          MoveToColumn(columns_->Count() - 1, -1, shiftStep);
        }
        break;
      case VK_LEFT:
        if (options_ & dgRowSelect) {
          handled = 0;
        } else {
          if (!shiftStep) ClearSelectionIfOption();
          MoveToColumn(GetCurrentColumnIndex() - 1, -1, shiftStep);
        }
        break;
      case VK_RIGHT:
        if (options_ & dgRowSelect) {
          handled = 0;
        } else {
          if (!shiftStep) ClearSelectionIfOption();
          MoveToColumn(GetCurrentColumnIndex() + 1, 1, shiftStep);
        }
        break;
      case VK_INSERT:
        if (!(shift & ssShift) && editable) {
          ClearSelectionIfOption();
          if (allowedOperations_ & alopInsertEh) dataSet->Insert();
          else if (allowedOperations_ & alopAppendEh) dataSet->Append();
        } else if (!(shift & ssShift) && OffersChanges()) {
          TellDataSetReadOnly();
        }
        break;
      case VK_F2:
        SetEditorMode(true);
        if (OffersChanges()) TellDataSetReadOnly();
        break;
      default:
        handled = 0;
        break;
    }
  }
  if (TColumnEh* column = GetCurrentColumn(); key == VK_DELETE && !ctrl && !(options_ & dgRowSelect)) {
    const TColumnValueKindEh kind = column != nullptr ? column->GetValueKind() : cvkCommon;
    if ((kind == cvkImageList || kind == cvkCheckboxes) && column->GetField() != nullptr &&
        !column->GetField()->GetReadOnly() && column->CanModifyData(true)) {
      column->StoreValue(AnsiString(), Null(), false);
      handled = key;
    }
  }
  if (handled != 0) {
    key = 0;
  } else {
    if (key == VK_LEFT || key == VK_RIGHT) key = pressed;
    BaseKeyDown(key, shift);
  }
}

void TCustomDBGridEh::RecordDownStep(bool extend, bool rowSteps) {
  if (!dataLink_->Active()) return;
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (dataSet->State() == dsInsert && !dataSet->GetModified() && !dataLink_->GetModified()) {
    if (dataSet->Eof()) return;
    dataSet->Cancel();
  } else if (extend) {
    MoveWithSelectionEx(true, 1, rowSteps, false);
  } else {
    StepRecords(1);
  }
  const bool editable = !readOnly_ && dataSet->CanModify() && (options_ & dgEditing);
  if (dataSet->Eof() && editable && (allowedOperations_ & alopAppendEh)) dataSet->Append();
}

void TCustomDBGridEh::RecordUpStep(bool extend, bool rowSteps) {
  if (!dataLink_->Active()) return;
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (dataSet->State() == dsInsert && !dataSet->GetModified() && !dataLink_->GetModified() && dataSet->Eof())
    dataSet->Cancel();
  else if (extend)
    MoveWithSelectionEx(true, -1, rowSteps, false);
  else
    StepRecords(-1);
}

void TCustomDBGridEh::TabStep(bool forward) {
  if (columns_->Count() == 0) return;
  ClearSelectionIfOption();
  UpdateLock lock(this);
  const Integer start = GetCurrentColumnIndex();
  Integer i = start;
  do {
    i += forward ? 1 : -1;
    // Past the last column the next record, as Down goes there (appending after the last).
    if (i >= columns_->Count()) {
      RecordDownStep(false, false);
      i = 0;
    } else if (i < 0) {
      RecordUpStep(false, false);
      i = columns_->Count() - 1;
    }
    if (i == start) return;
  } while (!ColumnIsTabStop(columns_->Items(i), dataLink_->Active()));
  MoveToColumn(i, 0, false);
}

void TCustomDBGridEh::KeyPress(char& key) {
  if ((optionsEh_ & dghEnterAsTab) && key == '\r') key = '\t';
  if (key == '\r' && !(options_ & dgAlwaysShowEditor) && dataLink_->Active()) dataLink_->UpdateRecord();
  TColumnEh* column = GetCurrentColumn();
  if (key == ' ' && column != nullptr && !(options_ & dgRowSelect)) {
    const TColumnValueKindEh kind = column->GetValueKind();
    if (kind == cvkImageList || kind == cvkCheckboxes) {
      column->StepValue(1.0L);
      key = 0;
      return;
    }
  }
  TCustomGridEh::KeyPress(key);
}

void TCustomDBGridEh::DoExit() {
  if (ctrlSorting_) {
    ctrlSorting_ = false;
    SortMarkingChanged();
  }
  if (dataLink_->Active()) {
    TDataSet* dataSet = dataLink_->GetDataSet();
    try {
      if ((options_ & dgCancelOnExit) && dataSet->State() == dsInsert && !dataSet->GetModified() &&
          !dataLink_->GetModified())
        dataSet->Cancel();
      else
        dataLink_->UpdateRecord();
    } catch (...) {
      SetFocus();
      throw;
    }
  }
  TCustomGridEh::DoExit();
}
