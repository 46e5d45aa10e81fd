// Column widths beyond each column's own Width: fitting the visible columns into the client
// width in proportion to their reference widths, rescaling with the form, the indicator's
// width and optimal widths from titles, data and footers.
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/grid_resources_eh.h"
#include "grid/grid/head_tree_node.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/rtl/arith.h"

namespace {

// A font's size scaled by m/d (MulDiv never divides by zero here: d > 0).
void ScaleFontSize(TFont* font, Integer m, Integer d) { font->SetSize(MulDiv(font->GetSize(), m, d)); }

}  // namespace

void TCustomDBGridEh::AutoFitColumns() {
  if (!autoFitColWidths_ || (ComponentState() & csDesigning) || !HandleAllocated()) return;
  if (rowPanel_) {
    // The columns share one cell in lines: the panel as a whole is scaled to the room,
    // its lines' extents (each column's right edge and line) mapped onto that room.
    Integer room = GetClientWidth();
    if (indicatorOffset_ > 0) room -= GetColWidth(0);
    if (options_ & dgColLines) room -= 1;
    LayoutPanelColumns();
    const Integer extent = panelWidth_ + GetLineWidth();
    if (panelWidth_ > 0 && extent != room) ScalePanelColumns(extent, std::max<Integer>(room, 0));
    return;
  }
  const Integer count = visibleColumns_.Count();
  std::vector<bool> fixed(static_cast<size_t>(count), false);
  Integer available = 0;
  Integer total = 0;
  for (Integer pass = 0; pass < count; ++pass) {
    Integer fixedWidth = 0;
    Integer initSum = 0;
    Integer fittable = 0;
    for (Integer i = 0; i < count; ++i) {
      TColumnEh* column = visibleColumns_.ColumnAt(i);
      if (!column->GetAutoFitColWidth() || fixed[static_cast<size_t>(i)]) {
        fixedWidth += column->GetWidth();
      } else {
        initSum += column->InitWidth;
        ++fittable;
      }
    }
    available = std::max<Integer>(std::max(GetClientWidth(), minAutoFitWidth_) - fixedWidth, 0);
    if (indicatorOffset_ > 0) available -= GetColWidth(0);
    if (options_ & dgColLines) available -= count;
    if (indicatorOffset_ > 0 && (options_ & dgColLines)) available -= 1;
    total = 0;
    bool marked = false;
    for (Integer i = 0; i < count; ++i) {
      TColumnEh* column = visibleColumns_.ColumnAt(i);
      if (!column->GetAutoFitColWidth() || fixed[static_cast<size_t>(i)]) continue;
      // Reference widths that sum to 0 share the room equally instead of dividing by 0.
      const Integer w = initSum > 0 ? MulDiv(column->InitWidth, available, initSum) : available / fittable;
      column->SetWidth(w);
      if (column->GetWidth() != w) {
        fixed[static_cast<size_t>(i)] = true;
        marked = true;
      }
      total += column->GetWidth();
    }
    if (!marked) break;
  }
  if (total == available) return;
  for (Integer i = count - 1; i >= 0; --i) {
    TColumnEh* column = visibleColumns_.ColumnAt(i);
    if (!column->GetAutoFitColWidth() || fixed[static_cast<size_t>(i)]) continue;
    column->SetWidth(std::max<Integer>(column->GetWidth() + available - total, 0));
    return;
  }
}

void TCustomDBGridEh::FitColumnsToClientOnce() {
  if (!HandleAllocated() || (ComponentState() & csDesigning)) return;
  const bool was = autoFitColWidths_;
  autoFitColWidths_ = true;
  try {
    for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->InitWidth = columns_->Items(i)->GetWidth();
    // A layout fits the columns it has just listed; inside one, the list is current.
    if (layoutRunning_)
      AutoFitColumns();
    else
      RebuildLayout();
  } catch (...) {
    autoFitColWidths_ = was;
    throw;
  }
  autoFitColWidths_ = was;
  for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->InitWidth = columns_->Items(i)->GetWidth();
}

void TCustomDBGridEh::RecordNumberFont(TFont& font) const {
  font.Assign(GetFont());
  // One point smaller. A font given by its cell height has a negative size, and one less
  // would make that font larger: its size moves toward zero instead.
  const Integer size = font.GetSize();
  font.SetSize(size > 0 ? size - 1 : size + 1);
}

Integer TCustomDBGridEh::ComputeIndicatorWidth() const {
  Integer width = (options_ & dgIndicator) ? 11 : 0;
  if (!(optionsEh_ & dghShowRecNo)) return width;
  TDataSet* dataSet = dataLink_ != nullptr ? dataLink_->GetDataSet() : nullptr;
  if (dataSet == nullptr || !dataSet->IsSequenced()) return width;
  Integer n = dataLink_->Active() ? std::max<Integer>(dataSet->GetRecordCount(), 0) : 0;
  AnsiString digits = "0";
  n /= 10;
  for (Integer i = 0; n != 0 && i < 101; ++i) {
    n /= 10;
    digits += '0';
  }
  TFont font;
  RecordNumberFont(font);
  if (width == 0) width = 2;
  width += FontTextWidth(&font, digits) + 2;
  return std::max<Integer>(width, 11);
}

void TCustomDBGridEh::ChangeScale(Integer m, Integer d) {
  if (m == d || d <= 0) return TCustomGridEh::ChangeScale(m, d);
  // Controls here carry no per-control scaling flags (the base control scales its font at
  // every rescale, loading or not), so the grid's own fonts follow the same rule.
  if (!GetParentFont()) {
    titleFont_->SetSize(MulDiv(GetFont()->GetSize(), m, d));
    ScaleFontSize(footerFont_.get(), m, d);
  }
  columns_->BeginUpdate();
  try {
    Integer sum = 0;
    Integer previous = 0;
    for (Integer i = 0; i < columns_->Count(); ++i) {
      TColumnEh* column = columns_->Items(i);
      if (column->IsAssigned(cpFont)) ScaleFontSize(column->GetFont(), m, d);
      if (column->IsAssigned(cpTitleFont)) ScaleFontSize(column->GetTitle()->GetFont(), m, d);
      if (column->GetFooter()->Assigned(fpFont)) ScaleFontSize(column->GetFooter()->GetFont(), m, d);
      for (Integer k = 0; k < column->GetFooters()->Count(); ++k)
        if (column->GetFooters()->Items(k)->Assigned(fpFont))
          ScaleFontSize(column->GetFooters()->Items(k)->GetFont(), m, d);
      // Cumulative: the scaled total is kept, single widths absorb the rounding.
      sum += column->GetWidth();
      const Integer scaled = MulDiv(sum, m, d);
      column->SetWidth(scaled - previous);
      previous = scaled;
    }
  } catch (...) {
    columns_->EndUpdate();
    throw;
  }
  columns_->EndUpdate();
  TCustomGridEh::ChangeScale(m, d);
}

Integer TCustomDBGridEh::TitleWidthOf(TColumnEh* column) {
  TColumnTitleEh* title = column->GetTitle();
  const Integer marker = title->SortMarkerWidth();
  const Integer m = marker >= 3 ? marker + 2 : 4;
  // A title that shows an image shows no caption: the image is what needs the room.
  if (titleImages_ != nullptr && title->GetImageIndex() != -1) return m + titleImages_->GetWidth();
  // Under multi-titles the column's own cell holds only the last level of "Group|Caption".
  AnsiString caption = title->GetCaption();
  if (THeadTreeNode* leaf = IsMultiTitle() ? LeafOf(column->GetIndex()) : nullptr) caption = leaf->Text;
  if (title->GetOrientation() == tohVertical) return MeasureDrawText(title->GetFont(), caption, 32767, 0).cy + m;
  const bool wrap = IsMultiTitle() || titleHeight_ != 0 || titleLines_ != 0;
  const Integer room = wrap ? std::max<Integer>(column->GetWidth() - m, 1) : 32767;
  return MeasureDrawText(title->GetFont(), caption, room, wrap ? DT_WORDBREAK : 0).cx + m;
}

Integer TCustomDBGridEh::DataWidthOf(TColumnEh* column) {
  Integer m = column->GetAlwaysShowEditButton() ? column->EditButtonsWidth() + 4 : 4;
  TCustomImageList* images = column->GetImageList();
  if (column->GetShowImageAndText() && images != nullptr) m += images->GetWidth() + 4;
  switch (column->GetValueKind()) {
    case cvkImageList:
      return m + (images != nullptr ? images->GetWidth() : 0);
    case cvkCheckboxes:
      return m + 13;
    default:
      break;
  }
  TColCellParamsEh params;
  column->FillCellParams(params);
  TFont font;
  font.Assign(column->GetFont());
  params.Font = &font;
  GetCellParams(column, &font, params.Background, 0);
  column->GetColCellParams(false, params);
  return FontTextWidth(column->GetFont(), params.Text) + m;
}

void TCustomDBGridEh::OptimizeColumnWidths(const TColumnsEhList& list) {
  std::vector<Integer> widths;
  for (TColumnEh* column : list.Items()) widths.push_back(TitleWidthOf(column));
  if (!dataLink_->Active()) return;
  TDataSet* dataSet = dataLink_->GetDataSet();
  dataSet->DisableControls();
  SaveScrollPosition();
  try {
    // A numbered data set is read no further than the records it counts; one that counts
    // nothing (-1) or gives no numbers is read to its end.
    const Integer count = dataSet->IsSequenced() ? dataSet->GetRecordCount() : -1;
    dataSet->First();
    while (!dataSet->Eof()) {
      for (size_t i = 0; i < widths.size(); ++i)
        widths[i] = std::max(widths[i], DataWidthOf(list.ColumnAt(static_cast<Integer>(i))));
      if (count >= 0 && dataSet->GetRecNo() >= count) break;
      dataSet->Next();
    }
  } catch (...) {
    RestoreScrollPosition();
    dataSet->EnableControls();
    throw;
  }
  RestoreScrollPosition();
  dataSet->EnableControls();
  const bool lock = !autoFitColWidths_;
  if (lock) LockLayout();
  try {
    for (size_t i = 0; i < widths.size(); ++i) {
      TColumnEh* column = list.ColumnAt(static_cast<Integer>(i));
      for (Integer row = 0; row < footerRowCount_; ++row) {
        TColumnFooterEh* footer = column->FooterOfRow(row);
        // The text and font the footer is painted with, after its parameter event.
        AnsiString text;
        GetFooterText(row, column, text);
        TFont font;
        font.Assign(footer->GetFont());
        TColor background = footer->GetColor();
        TAlignment alignment = footer->GetAlignment();
        GetFooterParams(column->GetIndex(), row, column, &font, background, alignment, 0, text);
        const bool wrap = footer->GetWordWrap() && multiLineRows_;
        const Integer room = wrap ? std::max<Integer>(column->GetWidth(), 1) : 32767;
        widths[i] = std::max(widths[i], MeasureDrawText(&font, text, room, wrap ? DT_WORDBREAK : 0).cx + 5);
      }
      column->SetWidth(widths[i]);
    }
  } catch (...) {
    if (lock) UnlockLayout();
    throw;
  }
  if (lock) {
    UnlockLayout();
    // Under the lock the column changes left the cell editor where it was; its cell may
    // have moved with the new widths.
    if (LayoutLockCount() == 0) RefreshCellEditor();
  }
}

void TCustomDBGridEh::OptimizeColumnAt(TColumnEh* column) {
  // A double-click on one border of a column selection fits every selected column.
  TColumnsEhList list;
  if (selection_->GetSelectionType() == gstColumns) {
    for (TColumnEh* selected : selection_->Columns()->Items()) list.Add(selected);
  } else if (selection_->GetSelectionType() == gstAll) {
    for (Integer i = 0; i < columns_->Count(); ++i) list.Add(columns_->Items(i));
  }
  if (list.IndexOf(column) < 0) list.Add(column);
  OptimizeColumnWidths(list);
}
