// The filter row's editor: opening it over a filter cell, filling its list with the column's
// distinct values and the command items, the keys that move it between filterable columns,
// and storing and applying what was typed or chosen.
#include "grid/grid/db_grid_eh.h"

#include "grid/editors/button_faces.h"
#include "grid/editors/data_lists.h"
#include "grid/grid/db_grid_eh_center.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/grid_text_eh.h"
#include "grid/grid/st_filter_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/ui/window/input.h"

namespace {

// Mixes clWindow towards the fixed colour by 8/255 per channel: the filter row's background.
TColor FilterRowBackground(TColor fixed) {
  const COLORREF w = ColorToRGB(clWindow);
  const COLORREF f = ColorToRGB(fixed);
  auto mix = [](Integer a, Integer b) { return a + (b - a) * 8 / 255; };
  return static_cast<TColor>(RGB(mix(GetRValue(w), GetRValue(f)), mix(GetGValue(w), GetGValue(f)),
                                 mix(GetBValue(w), GetBValue(f))));
}

}  // namespace

bool TCustomDBGridEh::IsFilterableColumn(Integer column) const {
  if (!GetFilterRowVisible() || column < 0 || column >= columns_->Count()) return false;
  TColumnEh* c = columns_->Items(column);
  return c->GetVisible() && c->GetSTFilter()->GetVisible();
}

Integer TCustomDBGridEh::NextFilterableColumn(Integer from, Integer step) const {
  for (Integer i = from + step; i >= 0 && i < columns_->Count(); i += step)
    if (IsFilterableColumn(i)) return i;
  return -1;
}

bool TCustomDBGridEh::IsHotFilterCell(Integer column) {
  const TGridCoord hot = GetHotCell();
  if (hot.X < 0 || hot.Y < 0) return false;
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(hot.X, hot.Y, areaCol, areaRow);
  return type.Vert == cavFilter && type.Horz == cahData && areaCol == column;
}

void TCustomDBGridEh::PaintFilterCell(TColumnEh* column, const TRect& rect) {
  TCanvas* canvas = GetCanvas();
  TSTColumnFilterEh* filter = column->GetSTFilter();
  canvas->SetFont(GetFont());
  canvas->GetFont()->SetColor(clBlue);
  TColor background = FilterRowBackground(GetFixedColor());
  // A selected column's filter cell takes the selected fixed cells' colours, as its title does.
  const TDBGridEhSelectionType kind = selection_->GetSelectionType();
  const bool selected = kind == gstAll || (kind == gstColumns && selection_->Columns()->IndexOf(column) >= 0);
  GetFixedCellColors(GridColumnOf(column->GetIndex()), TopDataRow() - 1, canvas->GetFont(), background, selected, 0,
                     TCellAreaTypeEh{cahData, cavFilter}, 0, column->GetIndex());
  canvas->GetBrush()->SetColor(background);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->FillRect(rect);
  if (!filter->GetVisible() || !column->GetVisible()) return;
  TRect textRect = rect;
  TRect buttonRect;
  if (filter->HasDropDownList()) {
    const Integer buttonWidth = GetFlat() ? DefaultFlatEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
    textRect.right -= buttonWidth + (GetFlat() ? 1 : 0);
    buttonRect = TRect{rect.right - buttonWidth, rect.top, rect.right,
                       rect.top + std::min<Integer>(rect.bottom - rect.top, editButtonHeight_)};
  }
  DrawCellText(canvas, textRect, false, 2, 2, filter->GetExpressionText(), taLeftJustify, column->GetLayout(), false,
               true, 0, 0);
  if (buttonRect.right > buttonRect.left) {
    // Solid while its filter is edited, half shown under the mouse, faint otherwise.
    const bool editing = filterEditMode_ && filterCol_ == column->GetIndex();
    const bool hot = IsHotFilterCell(column->GetIndex());
    const Integer transparency = editing ? 0 : hot ? 30 : 80;
    PaintCellEditButton(column, transparency, nullptr, background, dataLink_->Active(),
                        GetFlat(), hot, false, rect, buttonRect, ebsDropDownEh);
  }
}

TInplaceFilterEditEh* TCustomDBGridEh::CreateFilterEditor() {
  auto* editor = new TInplaceFilterEditEh(this);
  editor->SetVisible(false);
  editor->SetParent(this);
  editor->SetInplaceEditHolder(this);
  editor->GetFont()->Assign(GetFont());
  editor->GetFont()->SetColor(clBlue);
  editor->SetColor(FilterRowBackground(GetFixedColor()));
  editor->SetFlat(GetFlat());
  editor->OnCommandChosen = [this](TInplaceFilterEditEh*, Integer code) { FilterCommandChosen(code); };
  editor->OnValueChosen = [this](TInplaceFilterEditEh*) {
    if (filterCol_ < 0 || filterCol_ >= columns_->Count()) return;
    TSTColumnFilterEh* filter = columns_->Items(filterCol_)->GetSTFilter();
    filter->DropWidth = filterEditor_->DropDownBox()->Width;
    filter->DropRows = filterEditor_->DropDownBox()->Rows;
    if (center_ != nullptr && center_->FilterEditCloseUpApplies) ApplyColumnFilters();
  };
  return editor;
}

void TCustomDBGridEh::EditFilterCell(Integer column) {
  if (!IsFilterableColumn(column)) return;
  if (dataLink_->Active()) dataLink_->GetDataSet()->CheckBrowseMode();
  if (filterEditor_ == nullptr) filterEditor_ = CreateFilterEditor();
  if (filterCol_ != column && filterCol_ >= 0 && filterEditor_->GetVisible()) HideFilterEditor();
  filterCol_ = column;
  filterColumn_ = columns_->Items(column);
  filterEditMode_ = true;
  HideEditor();
  LockUpdate();
  try {
    if (options_ & dgRowSelect)
      ScrollCellIntoView(TGridCoord{GridColumnOf(column), GetRow()}, true, false);
    else
      MoveToColumn(column, 0, false);
  } catch (...) {
    UnlockUpdate();
    throw;
  }
  UnlockUpdate();
  InvalidateRowOf(TitleRowCount());
  PlaceFilterEditor(true);
}

void TCustomDBGridEh::FollowFilterColumn() {
  if (filterCol_ < 0) return;
  // Compared by address only: a removed column is never read.
  filterCol_ = -1;
  for (Integer i = 0; i < columns_->Count(); ++i)
    if (columns_->Items(i) == filterColumn_) filterCol_ = i;
  if (filterCol_ < 0) filterColumn_ = nullptr;
}

void TCustomDBGridEh::PlaceFilterEditor(bool selectAll) {
  if (stFilter_->UpdateCount() > 0) return;
  if (!GetFilterRowVisible() || !IsFilterableColumn(filterCol_) || !filterEditMode_) {
    EndFilterEdit();
    return;
  }
  if (filterEditor_ == nullptr || !HandleAllocated()) return;
  TRect r;
  GetCellRect(GridColumnOf(filterCol_), TitleRowCount(), r);
  if (rowPanel_) r = PanelColumnRect(filterCol_, r);
  r.left += 1;
  if (selection_->GetSelectionType() != gstNon) {
    filterEditor_->Hide();
    return;
  }
  if (selectAll) FillFilterList(filterCol_);
  filterEditor_->PlaceAt(r);
  if (selectAll) filterEditor_->SelectAll();
}

void TCustomDBGridEh::FillFilterList(Integer column) {
  if (filterEditor_ == nullptr || column < 0 || column >= columns_->Count()) return;
  TColumnEh* c = columns_->Items(column);
  TSTColumnFilterEh* filter = c->GetSTFilter();
  filterEditor_->ClearItems();
  // The texts the editor passes through while it is filled are no user's typing: none of
  // them is stored as the column's filter.
  const bool wasFilling = fillingFilterEditor_;
  fillingFilterEditor_ = true;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{fillingFilterEditor_, wasFilling};
  if (filter->HasDropDownList()) {
    filterEditor_->OnDropDown = [this](TObject*) { FillFilterDropDown(); };
    filterEditor_->EditButton()->SetVisible(true);
    filterEditor_->DropDownBox()->Sizable = true;
    filterEditor_->DropDownBox()->Width = filter->DropWidth > 0 ? filter->DropWidth : 100;
    filterEditor_->DropDownBox()->Rows = filter->DropRows > 0 ? filter->DropRows : 17;
    // The editor shows the display text and keeps the filter's key as its value. The key's
    // own text, which the editor passes through on the way, is not stored as the filter:
    // nothing is while the editor is filled.
    filterEditor_->ShowKeyText(filter->ListKeyValue(), filter->GetExpressionText());
  } else {
    filterEditor_->OnDropDown = nullptr;
    filterEditor_->EditButton()->SetVisible(false);
    filterEditor_->ShowKeyText(Null(), c->GetFieldName().empty() ? AnsiString() : filter->GetExpressionText());
  }
}

void TCustomDBGridEh::FillFilterDropDown() {
  if (filterEditor_ == nullptr || filterCol_ < 0 || filterCol_ >= columns_->Count()) return;
  TColumnEh* column = columns_->Items(filterCol_);
  TSTColumnFilterEh* filter = column->GetSTFilter();
  filterEditor_->ClearItems();
  // A grid without data has no values to narrow: the list data set's texts wait until it opens.
  if (std::unique_ptr<IMemTableDataFieldValueListEh> values = filter->CreateValueList())
    filterEditor_->GetItems()->Assign(values->GetValues());
  TStrings* items = filterEditor_->GetItems();
  if (column->HasKeyList() && column->HasPickList()) {
    TStrings* keys = column->GetKeyList();
    TStrings* picks = column->GetPickList();
    for (Integer i = 0; i < items->Count(); ++i) {
      const Integer k = keys->IndexOf(items->Strings(i));
      if (k >= 0 && k < picks->Count()) items->SetStrings(i, picks->Strings(k));
    }
  }
  for (Integer code : {fcNullEh, fcNotNullEh, fcAllEh, fcClearAllEh}) filterEditor_->InsertCommandItem(code);
  if ((optionsEh_ & dghAutoSortMarking) && column->GetTitle()->GetTitleButton())
    for (Integer code : {fcSeparatorEh, fcSortAscEh, fcSortDescEh}) filterEditor_->InsertCommandItem(code);
}

void TCustomDBGridEh::FilterCommandChosen(Integer code) {
  if (filterCol_ < 0 || filterCol_ >= columns_->Count()) return;
  TColumnEh* column = columns_->Items(filterCol_);
  TSTColumnFilterEh* filter = column->GetSTFilter();
  filter->DropWidth = filterEditor_->DropDownBox()->Width;
  filter->DropRows = filterEditor_->DropDownBox()->Rows;
  if (code == fcSeparatorEh) return;
  if (code > fcSeparatorEh) {
    for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->GetTitle()->SetSortMarker(smNoneEh);
    RebuildSortMarkedColumns();
  }
  const bool applyAtOnce = center_ != nullptr && center_->FilterEditCloseUpApplies;
  switch (code) {
    case fcNullEh: filterEditor_->ShowKeyText(Null(), "=Null"); break;
    case fcNotNullEh: filterEditor_->ShowKeyText(Null(), "<>Null"); break;
    case fcAllEh: filterEditor_->ShowKeyText(Null(), AnsiString()); break;
    case fcClearAllEh: ClearAllFilters(); break;
    case fcSortAscEh: column->GetTitle()->SetSortMarker(smDownEh); break;
    case fcSortDescEh: column->GetTitle()->SetSortMarker(smUpEh); break;
    default: break;
  }
  if (code == fcClearAllEh || (code <= fcAllEh && applyAtOnce)) ApplyColumnFilters();
  if (code > fcSeparatorEh) {
    InvalidateTitle();
    SortMarkingChanged();
  }
}

void TCustomDBGridEh::HideFilterEditor() {
  if (filterEditor_ == nullptr || !filterEditor_->GetVisible()) return;
  filterEditor_->Hide();
  if (filterCol_ >= 0 && filterCol_ < columns_->Count()) ApplyFilterText(filterCol_);
  InvalidateRowOf(TitleRowCount());
}

void TCustomDBGridEh::ApplyFilterText(Integer column) {
  if (filterEditor_ == nullptr || column < 0 || column >= columns_->Count()) return;
  TColumnEh* c = columns_->Items(column);
  if (c->GetFieldName().empty()) return;
  const AnsiString text = filterEditor_->GetEditText();
  // Stored, not set: the editor already shows this text, and placing it again would select
  // all of it under the user's caret while typing.
  if (text != c->GetSTFilter()->GetExpressionText()) {
    c->GetSTFilter()->StoreExpressionText(text);
    InvalidateRowOf(TitleRowCount());
  }
}

void TCustomDBGridEh::EndFilterEdit() {
  if (stFilter_->UpdateCount() > 0) return;
  if (filterEditor_ != nullptr && filterEditor_->GetVisible()) {
    if (filterEditor_->Focused() && HandleAllocated()) ::SetFocus(GetHandle());
    HideFilterEditor();
  }
  const bool was = filterEditMode_;
  filterEditMode_ = false;
  if (was) InvalidateRowOf(TitleRowCount());
  ApplyEditorAfterFilter();
}

void TCustomDBGridEh::ApplyEditorAfterFilter() {
  if (!HandleAllocated()) return;
  // The cell editor the filter row pushed aside comes back only where it always stands;
  // otherwise the user opens it again on the cell now current.
  if (options_ & dgAlwaysShowEditor)
    SetEditorMode(true);
  else
    HideEditor();
}

void TCustomDBGridEh::ClearAllFilters() {
  EndFilterEdit();
  for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->GetSTFilter()->ResetFilter();
  Invalidate();
}

void TCustomDBGridEh::ApplyFilter() {
  if (center_ != nullptr) center_->ApplyFilter(this);
}

void TCustomDBGridEh::ApplyColumnFilters() {
  if (filterCol_ >= 0 && filterEditor_ != nullptr && filterEditor_->GetVisible()) ApplyFilterText(filterCol_);
  const Integer leftCol = GetLeftCol();
  const Integer recalculations = sumList_ != nullptr ? sumList_->Recalculations() : 0;
  auto after = [&] {
    if (leftCol < GetColCount() && leftCol != GetLeftCol()) SetLeftCol(leftCol);
    PlaceFilterEditor(true);
    // A filter applied by opening the data set again has had its totals made at the open:
    // when the data set's key says they still stand for its records, a second pass over
    // every record would double the wait for nothing. Otherwise (a filter set on the open
    // data set, records loaded after the open) the totals are made here.
    if (sumList_ != nullptr && sumList_->GetActive() &&
        !(sumList_->Recalculations() != recalculations && sumList_->TotalsCurrent()))
      sumList_->RecalculateAll();
    Invalidate();
  };
  auto apply = [this] {
    if (OnApplyFilter)
      OnApplyFilter(this);
    else
      ApplyFilter();
  };
  try {
    const bool cancelled = RunWatchedReopen("筛选", "取消筛选时，表格回到原来的筛选。", apply);
    if (cancelled) {
      // The texts the data set was filtered by come back, and are applied again.
      for (Integer i = 0; i < columns_->Count(); ++i) {
        const std::size_t at = static_cast<std::size_t>(i);
        columns_->Items(i)->GetSTFilter()->SetExpressionText(at < appliedFilterTexts_.size() ? appliedFilterTexts_[at]
                                                                                             : AnsiString());
      }
    }
    if (!cancelled || !RunWatchedReopen("筛选", "再次取消时，表格不显示记录。", apply)) {
      appliedFilterTexts_.clear();
      for (Integer i = 0; i < columns_->Count(); ++i)
        appliedFilterTexts_.push_back(columns_->Items(i)->GetSTFilter()->GetExpressionText());
    }
  } catch (...) {
    after();
    throw;
  }
  after();
}

// ---- the filter editor's keys (the grid holds the editor) ----

bool TCustomDBGridEh::EditorMayModify(TWinControl*) { return true; }

bool TCustomDBGridEh::InFilterEditMode() const {
  return filterEditMode_ && selection_->GetSelectionType() == gstNon;
}

void TCustomDBGridEh::GetLastMouseDown(TPoint& screenPos, LONG& messageTime) {
  screenPos = lastFilterClickPoint_;
  messageTime = lastFilterClickTime_;
  lastFilterClickTime_ = 0;
}

void TCustomDBGridEh::FilterEditorMessage(TWinControl*, TMessage&) {}

void TCustomDBGridEh::EditorKeyDown(TWinControl* control, Word& key, TShiftState shift) {
  if (control != filterEditor_ || filterEditor_ == nullptr || filterEditor_->ListVisible()) return;
  const bool ctrl = (shift & ssCtrl) != 0;
  const bool anyShift = (shift & (ssShift | ssCtrl | ssAlt)) != 0;
  if (UseRightToLeftAlignment()) {
    if (key == VK_LEFT) key = VK_RIGHT;
    else if (key == VK_RIGHT) key = VK_LEFT;
  }
  const Integer length = static_cast<Integer>(filterEditor_->GetEditText().size());
  const Integer selStart = filterEditor_->GetSelStart();
  const Integer selLength = filterEditor_->GetSelLength();
  const bool noneOrAll = selLength == 0 || selLength == length;
  const bool atEnd = noneOrAll && (selLength == length ? true : selStart == length);
  const bool atStart = noneOrAll && (selLength == length ? true : selStart == 0);
  auto moveTo = [&](Integer column) {
    if (column >= 0 && column != filterCol_) EditFilterCell(column);
  };
  const Integer first = NextFilterableColumn(-1, 1);
  const Integer last = NextFilterableColumn(columns_->Count(), -1);
  switch (key) {
    case VK_TAB:
      if (options_ & dgTabs) {
        const bool back = (shift & ssShift) != 0;
        Integer next = NextFilterableColumn(filterCol_, back ? -1 : 1);
        if (next < 0) next = back ? last : first;
        moveTo(next);
      }
      break;
    case VK_END:
      if (ctrl || atEnd) moveTo(last);
      break;
    case VK_HOME:
      if (ctrl || atStart) moveTo(first);
      break;
    case VK_LEFT:
      if (ctrl) moveTo(first);
      else if (atStart) moveTo(NextFilterableColumn(filterCol_, -1));
      break;
    case VK_RIGHT:
      if (ctrl) moveTo(last);
      else if (atEnd) moveTo(NextFilterableColumn(filterCol_, 1));
      break;
    case VK_UP:
      if (!anyShift) key = 0;
      break;
    case VK_DOWN:
      if ((!anyShift || (shift & (ssShift | ssCtrl | ssAlt)) == ssCtrl) && dataLink_->Active()) {
        const Integer column = filterCol_;
        MoveToColumn(column, 0, false);
        if (!anyShift) StepRecords(TopDataRow() - GetRow());
        EndFilterEdit();
        if (HandleAllocated()) ::SetFocus(GetHandle());
        key = 0;
      }
      break;
    case VK_F2:
      filterEditor_->SetSelStart(length);
      filterEditor_->SetSelLength(0);
      key = 0;
      break;
    default: break;
  }
}

void TCustomDBGridEh::EditorKeyPress(TWinControl* control, char& key) {
  if (control != filterEditor_ || filterEditor_->ListVisible()) return;
  if (key == '\r') {
    key = 0;
    ApplyColumnFilters();
  } else if (key == '\t') {
    key = 0;
  }
}

void TCustomDBGridEh::EditorKeyUp(TWinControl*, Word&, TShiftState) {}
