// The grid's layout: columns from the data set's fields, the field map, the fixed and
// frozen blocks, row and title heights, column geometry, the number of data rows and the
// current row following the data set.
#include <cmath>

#include "grid/editors/button_faces.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_selection_eh.h"
#include "grid/grid/grid_resources_eh.h"
#include "grid/grid/inplace_edit.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/data/fields.h"
#include "platform/ui/window/message_loop.h"

namespace {

// Text height of the measuring sample.
Integer SampleHeight(TFont* font) { return FontTextHeight(font, "Wg"); }

}  // namespace

void TCustomDBGridEh::BuildFieldMap() {
  if (columns_->IsPersistent()) {
    dataLink_->SetSparseMap(true);
    for (Integer i = 0; i < columns_->Count(); ++i) dataLink_->MapField(columns_->Items(i)->GetFieldName());
  } else {
    dataLink_->SetSparseMap(false);
    TDataSet* dataSet = dataLink_->GetDataSet();
    for (TField* field : *dataSet->Fields())
      if (field->GetVisible()) dataLink_->MapField(field->GetFieldName());
  }
}

void TCustomDBGridEh::RemoveDefaultColumnsIfMixed() {
  bool defaultSeen = false;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    if (!columns_->Items(i)->Stored) {
      defaultSeen = true;
    } else if (defaultSeen) {
      for (Integer j = columns_->Count() - 1; j >= 0; --j)
        if (!columns_->Items(j)->Stored) columns_->Delete(j);
      return;
    }
  }
}

void TCustomDBGridEh::BuildColumnsFromFields() {
  if (columns_->IsPersistent()) {
    for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->DropFieldCache();
    return;
  }
  if (dataLink_->Active() || !dataLink_->UsesDefaultFields()) {
    for (Integer i = columns_->Count() - 1; i >= 0; --i) {
      TField* field = columns_->Items(i)->CachedField();
      bool mapped = false;
      for (Integer k = 0; k < dataLink_->FieldCount() && !mapped; ++k) mapped = dataLink_->FieldAt(k) == field;
      if (field == nullptr || !mapped) columns_->Delete(i);
    }
  } else {
    columns_->Clear();
  }
  Integer n = dataLink_->FieldCount();
  if (n == 0 && columns_->Count() == 0) n = 1;
  for (Integer i = 0; i < n; ++i) {
    TField* field = dataLink_->FieldAt(i);
    TColumnEh* column = nullptr;
    if (field != nullptr) {
      for (Integer j = i; j < columns_->Count() && column == nullptr; ++j)
        if (columns_->Items(j)->CachedField() == field) column = columns_->Items(j);
      if (column == nullptr) {
        column = columns_->AddDefault();
        column->BindField(field);
      }
    } else {
      column = columns_->AddDefault();
    }
    column->SetIndex(i);
  }
}

Integer TCustomDBGridEh::ComputeFrozenBlock(Integer& hidden) {
  visibleColumns_.Clear();
  hidden = 0;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TColumnEh* column = columns_->Items(i);
    if (column->GetVisible())
      visibleColumns_.Add(column);
    else if (i < frozenColsEh_ + hidden)
      ++hidden;
  }
  for (Integer i = frozenColsEh_ + hidden; i < columns_->Count() && !columns_->Items(i)->GetVisible(); ++i) ++hidden;
  return visibleColumns_.Count();
}

Integer TCustomDBGridEh::GetFontRowHeight() const {
  const Integer lineWidth = (options_ & dgRowLines) ? GetLineWidth() : 0;
  return (GetFlat() ? 1 : 3) + lineWidth + std::max<Integer>(SampleHeight(GetFont()), 1);
}

void TCustomDBGridEh::ComputeRowHeights() {
  TFont* font = GetFont();
  const Integer lineWidth = (options_ & dgRowLines) ? GetLineWidth() : 0;
  const Integer b = (GetFlat() ? 1 : 3) + lineWidth;
  const Integer t = std::max<Integer>(SampleHeight(font), 1);
  const TEXTMETRIC tm = FontMetrics(font);
  Integer height = (rowHeight_ > 0 || rowLines_ > 0) ? rowHeight_ + (tm.tmHeight + tm.tmExternalLeading) * rowLines_
                                                     : GetFontRowHeight();
  if (optionsEh_ & dghFitRowHeightToText) {
    const Integer q = (height - b) / t;
    const Integer r = (height - b) % t;
    height = (r > t / 2 || q == 0) ? b + (q + 1) * t : b + q * t;
    rowLines_ = (height - b) / t;
    rowHeight_ = b;
  }
  defaultDataRowHeight_ = height;
  editButtonWidth_ = GetFlat() ? DefaultFlatEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL);
  // Follows every change of the row height: a button sized for the rows the window was
  // made with would leave a strip of taller rows bare, or stand out of lower ones.
  editButtonHeight_ = height > static_cast<Integer>(std::nearbyint(1.5 * editButtonWidth_))
                          ? EditButtonHeightForWidth(editButtonWidth_, GetFlat())
                          : height;
  multiLineRows_ = tm.tmHeight + tm.tmExternalLeading + tm.tmInternalLeading + GetRowTextSpacing() < height;
  titleRowHeight_ = 0;
  if ((options_ & dgTitles) && !IsMultiTitle()) {
    for (Integer i = 0; i < columns_->Count(); ++i)
      titleRowHeight_ =
          std::max(titleRowHeight_, SampleHeight(columns_->Items(i)->GetTitle()->GetFont()) + GetRowTextSpacing());
    if (titleRowHeight_ == 0) titleRowHeight_ = SampleHeight(titleFont_.get()) + GetRowTextSpacing();
  }
}

void TCustomDBGridEh::RebuildLayout() {
  if (ComponentState() & (csLoading | csDestroying)) return;
  if (layoutRunning_) return;
  layoutRunning_ = true;
  layoutPending_ = false;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{layoutRunning_};
  if (HandleAllocated()) {
    MSG msg;
    PeekMessage(&msg, GetHandle(), WM_DEFERRED_LAYOUT_EH, WM_DEFERRED_LAYOUT_EH, PM_REMOVE);
  }
  RemoveDefaultColumnsIfMixed();
  indicatorOffset_ = HasIndicatorColumn() ? 1 : 0;
  dataLink_->ClearFieldMap();
  if (dataLink_->Active()) BuildFieldMap();
  BuildColumnsFromFields();

  Integer hidden = 0;
  const Integer visible = ComputeFrozenBlock(hidden);
  const bool bound = dataLink_->Active() || columns_->IsPersistent();
  Integer contra = 0;
  // Bounded by the frozen block this layout makes, not the one the base grid still has from
  // the last: a grid bound after an unbound layout would otherwise let the right-hand block
  // take frozen columns.
  if (bound)
    contra = std::max<Integer>(std::min(contraColCount_, columns_->Count() - frozenColsEh_ - indicatorOffset_), 0);
  // Without an indicator, a block of every column would leave the grid none on the left, and
  // the one grid column it keeps at least would show past the last column as an empty one.
  contra = std::min<Integer>(contra, std::max<Integer>(columns_->Count() + indicatorOffset_ - 1, 0));
  // One grid column carries the whole panel. Kept as one grid column per column, the frozen
  // block would make the panel's column fixed, and the current cell would land on a hidden
  // column of no width: the panel could not be navigated or edited.
  if (rowPanel_) contra = 0;
  const Integer cols =
      rowPanel_ ? indicatorOffset_ + 1 : std::max<Integer>(columns_->Count() + indicatorOffset_ - contra, 1);
  Integer fixedCols = bound ? indicatorOffset_ + frozenColsEh_ + hidden : indicatorOffset_ + hidden;
  if (rowPanel_) fixedCols = indicatorOffset_;
  if (visible == 0 && !rowPanel_) --fixedCols;
  // A frozen block that reaches past the last column (all columns hidden, or FrozenCols
  // larger than what there is) would ask the base grid for more fixed columns than it has;
  // it keeps one scrollable column instead.
  fixedCols = std::clamp<Integer>(fixedCols, 0, cols - 1);
  if (GetFixedCols() >= cols) SetFixedCols(cols - 1);
  SetColCount(cols);
  SetContraColCount(contra);
  SetFixedCols(fixedCols);
  SetFrozenCols(bound && !rowPanel_ ? std::min(frozenColsEh_, fixedCols) : 0);

  ComputeRowHeights();
  // Before the rows are counted: showing or hiding the horizontal bar changes the client
  // height the data rows are counted in.
  ApplyScrollBarMode();
  ApplyColumnGeometry();
  AutoFitColumns();
  if ((options_ & dgTitles) && (titleHeight_ != 0 || titleLines_ != 0)) {
    TFont* font = titleFont_.get();
    Integer tallest = 0;
    for (Integer i = 0; i < columns_->Count(); ++i) {
      TFont* f = columns_->Items(i)->GetTitle()->GetFont();
      const Integer h = SampleHeight(f);
      if (h > tallest) {
        tallest = h;
        font = f;
      }
    }
    const TEXTMETRIC tm = FontMetrics(font);
    titleRowHeight_ = titleLines_ * tm.tmHeight + tm.tmExternalLeading + titleHeight_ + 2;
    if (options_ & dgRowLines) ++titleRowHeight_;
  }
  if ((options_ & dgTitles) && IsMultiTitle()) {
    BuildHeaderTree(this, headRoot_, leaves_);
    titleRowHeight_ = MeasureTitleTree(&headRoot_) - ((optionsEh_ & dghFixed3D) ? 1 : 3);
  } else {
    headRoot_.DeleteChildren();
    leaves_.clear();
  }
  if (rowPanel_) ApplyRowPanelHeights();
  ApplyColumnGeometry();
  // Row counting resets the left column; a selected row keeps the columns it was scrolled to,
  // also when a later step raises and the layout is left half done.
  const Integer leftCol = GetLeftCol();
  auto restoreLeftCol = [&] {
    if ((options_ & dgRowSelect) && leftCol < GetColCount() && leftCol >= GetFixedCols()) SetLeftCol(leftCol);
  };
  try {
    UpdateRowCount();
    restoreLeftCol();
    SyncCurrentRecord();
    Invalidate();
    // Moved columns keep their places in a column selection: what it copies and clears goes
    // in the columns' new order.
    if (selection_ != nullptr && selection_->GetSelectionType() == gstColumns) selection_->Columns()->Revalidate();
    if (filterEditMode_) PlaceFilterEditor(false);
    ApplyLineColors();
  } catch (...) {
    restoreLeftCol();
    throw;
  }
}

void TCustomDBGridEh::ApplyLineColors() {
  // The fixed cells' lines match their look: grey beside flat cells, the theme's shadow
  // beside themed ones, the darkest shadow beside raised ones. The footer takes the fixed
  // cells' lines when it stands apart from the data (raised or in its own colour), else the
  // data's lines.
  TGridLineColorsEh* lines = GetGridLineColors();
  lines->FixedLineColor = GetFlat()                ? clGray
                          : UsesThemedFixedCells() ? clBtnShadow
                          : ThemesActive()         ? cl3DDkShadow
                                                   : clBlack;
  constexpr Integer kFooterLine = 13;
  lines->LineColors[kFooterLine - 1] = ((optionsEh_ & dghFooter3D) || footerColor_ != clWindow)
                                           ? lines->GetFixedLineColor()
                                           : lines->GetDataLineColor();
}

void TCustomDBGridEh::ApplyColumnGeometry() {
  // Measured at every layout: a grid bound before its window exists gets numbers that fit
  // from its first layout, not only after the next change of data.
  indicatorWidth_ = ComputeIndicatorWidth();
  if (columns_ == nullptr) return;
  if (rowPanel_) return ApplyRowPanelGeometry();
  const Integer hiddenWidth = (options_ & dgColLines) ? -1 : 0;
  const bool active = dataLink_->Active();
  for (Integer i = 0; i < columns_->Count(); ++i) {
    const Integer gridCol = i + indicatorOffset_;
    if (gridCol >= GetFullColCount()) break;
    TColumnEh* column = columns_->Items(i);
    TField* field = active ? column->GetField() : nullptr;
    const bool tabStop = column->GetVisible() && !column->GetReadOnly() && field != nullptr &&
                         field->GetFieldKind() != fkCalculated;
    SetColTabStop(gridCol, tabStop);
    const Integer width = column->GetVisible() ? column->GetWidth() : hiddenWidth;
    if (GetColWidth(gridCol) != width) SetColWidth(gridCol, width);
  }
  if (indicatorOffset_ > 0 && GetColWidth(0) != indicatorWidth_) SetColWidth(0, indicatorWidth_);
}

void TCustomDBGridEh::SetRowCountKeepCurrent(Integer count) {
  if (count > 0 && GetRow() >= count) SetRow(count - 1);
  SetRowCount(count);
}

void TCustomDBGridEh::UpdateRowCount() {
  if (dataLink_ == nullptr) return;
  const Integer topRows = TopDataRow();
  if (GetRowCount() <= topRows) SetRowCountKeepCurrent(topRows + 1);
  if (GetFixedRows() != topRows) SetFixedRows(topRows);
  const Integer lineWidth = (options_ & dgRowLines) ? GetLineWidth() : 0;
  Integer h = 0;
  if (options_ & dgTitles) h += titleRowHeight_ + lineWidth;
  h += FilterRowCount() * (defaultDataRowHeight_ + lineWidth);
  if (footerRowCount_ > 0) h += footerRowCount_ * (defaultDataRowHeight_ + lineWidth) + lineWidth;
  const Integer oldRowCount = GetRowCount();
  SetDefaultRowHeight(defaultDataRowHeight_);
  if (options_ & dgTitles) SetRowHeight(0, titleRowHeight_);
  if (dataLink_->Active() && dataLink_->RecordCount() > 0 && HandleAllocated()) {
    const Integer step = defaultDataRowHeight_ + lineWidth;
    // A zero step would divide by zero; such a font draws nothing to count rows by.
    const Integer rows = step > 0 ? (GetClientHeight() - h) / step : 1;
    dataLink_->SetBufferCount(std::max<Integer>(rows, 1));
    {
      // Fewer records (the last one deleted) cut the rows under the current one: the current
      // row follows the data set's active record below, and must not move the data set on
      // the way, as a move to another row would.
      syncing_ = true;
      struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
      } reset{syncing_};
      SetRowCount(dataLink_->RecordCount() + topRows);
    }
    SetContraRowCount(std::max<Integer>(footerRowCount_, 0));
    SyncCurrentRecord();
  } else {
    SetRowCount(topRows + 1);
    SetContraRowCount(std::max<Integer>(footerRowCount_, 0));
  }
  if (GetRowCount() != oldRowCount) Invalidate();
  UpdateVertScrollBar();
  if (rowDetailPanel_->GetActive()) PlaceDetailControl();
}

void TCustomDBGridEh::MoveCurrentRowTo(Integer row) {
  if (!(options_ & dgAlwaysShowEditor)) HideEditor();
  syncing_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{syncing_};
  const Integer col = std::clamp<Integer>(GetCol(), GetFixedCols(), GetColCount() - 1);
  MoveCurrentCell(col, row, true, false);
  ReloadEditor();
}

void TCustomDBGridEh::SyncCurrentRecord() {
  if (!searching_) EndIncSearch();
  if (!dataLink_->Active() || !HandleAllocated() || (ComponentState() & csLoading)) return;
  const Integer row = dataLink_->GetActiveRecord() + TopDataRow();
  if (row != GetRow() && row < GetRowCount()) MoveCurrentRowTo(row);
  // A field whose text is not the editor's changed under it, unless the editor's text is
  // what the user typed and has not posted: a layout (a column's width set from code) would
  // otherwise put the field's text back over it.
  TField* field = GetSelectedField();
  if (field != nullptr && field->GetText() != editorText_ && GetEditorMode() && !dataLink_->GetModified())
    ReloadEditor();
}

Integer TCustomDBGridEh::MeasureTitleTree(THeadTreeNode* node) {
  Integer band = 0;
  std::vector<Integer> below;
  for (const auto& child : node->Children()) {
    const Integer sub = child->Children().empty() ? 0 : MeasureTitleTree(child.get());
    below.push_back(sub);
    TFont* font = child->Column != nullptr ? child->Column->GetTitle()->GetFont() : titleFont_.get();
    const AnsiString caption = child->Text.empty() ? AnsiString(" ") : child->Text;
    Integer captionHeight = 0;
    if (child->Column != nullptr && child->Column->GetTitle()->GetOrientation() == tohVertical) {
      if (child->Width != 0) captionHeight = MeasureDrawText(font, caption, 32767, 0).cx + 6;
    } else {
      // The margin stands also under a caption of no width: a title of only such columns
      // keeps a row of the margin's height instead of a negative one.
      if (child->Width != 0)
        captionHeight = MeasureDrawText(font, caption, std::max<Integer>(child->Width - child->Indent - 4, 1),
                                        DT_WORDBREAK).cy;
      captionHeight += vTitleMargin_;
    }
    band = std::max(band, sub + captionHeight);
  }
  size_t i = 0;
  for (const auto& child : node->Children()) {
    child->Height = child->Children().empty() ? band : band - below[i];
    ++i;
  }
  node->Height = band;
  return band;
}

Integer TCustomDBGridEh::GetDataRowHeight(Integer dataRow) {
  Integer height = defaultDataRowHeight_;
  if (!dataLink_->Active()) return height;
  // The columns measure the row's own record: it is made the link's active record for the
  // measuring, and the one before comes back also when measuring raises.
  struct Restore {
    TGridDataLinkEh* link;
    Integer record;
    ~Restore() { link->SetActiveRecord(record); }
  } restore{dataLink_.get(), dataLink_->GetActiveRecord()};
  if (dataRow >= 0 && dataRow < dataLink_->RecordCount()) dataLink_->SetActiveRecord(dataRow);
  for (Integer i = 0; i < visibleColumns_.Count(); ++i)
    height = std::max(height, visibleColumns_.ColumnAt(i)->NeededRowHeight());
  if (OnGetRowHeight) OnGetRowHeight(this, height);
  return height;
}

// A whole layout, not only the row count and the scroll bar: what waited for the update lock
// may be any change held back under it (footer rows, fonts, row heights), and only a layout
// applies those.
void TCustomDBGridEh::FinishDeferredLayout() { RebuildLayout(); }
