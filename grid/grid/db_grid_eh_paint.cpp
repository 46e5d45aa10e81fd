// Painting the grid's cells: the dispatcher by cell kind and the title, indicator, data and
// footer painters, and what a footer cell shows.
#include <cmath>

#include "grid/editors/button_faces.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_style.h"
#include "grid/grid/grid_resources_eh.h"
#include "grid/grid/grid_text_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/numconv.h"

namespace {

// Makes a buffered record the link's active one while a cell is painted.
class ActiveRecordScope {
 public:
  ActiveRecordScope(TGridDataLinkEh* link, Integer record) : link_(link), saved_(link->GetActiveRecord()) {
    link_->SetActiveRecord(record);
  }
  ~ActiveRecordScope() { link_->SetActiveRecord(saved_); }
  ActiveRecordScope(const ActiveRecordScope&) = delete;
  ActiveRecordScope& operator=(const ActiveRecordScope&) = delete;

 private:
  TGridDataLinkEh* link_;
  Integer saved_;
};

// A small filled triangle: the record pointer (right) or a sort marker (down or up).
void FillTriangle(TCanvas* canvas, TPoint a, TPoint b, TPoint c, TColor color) {
  canvas->GetBrush()->SetColor(color);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetPen()->SetColor(color);
  canvas->Polygon({a, b, c});
}

AnsiString FormatSum(TField* field, const AnsiString& footerFormat, double value) {
  if (!footerFormat.empty()) return FormatFloat(footerFormat, value);
  AnsiString fieldFormat;
  if (auto* numeric = dynamic_cast<TNumericField*>(field)) fieldFormat = numeric->GetDisplayFormat();
  if (!fieldFormat.empty()) return FormatFloat(fieldFormat, value);
  switch (field->GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      return IntToStr(static_cast<Int64>(std::nearbyint(value)));
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
      return FloatToStr(value);
    default:
      return "0";
  }
}

}  // namespace

void TCustomDBGridEh::DrawCellContent(Integer col, Integer row, const TRect& rect, TGridDrawState state) {
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(col, row, areaCol, areaRow);
  if (rowPanel_ && type.Horz == cahData) {
    if (type.Vert == cavTitle || type.Vert == cavFilter)
      PaintPanelTitleCell(col, row, areaRow, rect, state, type);
    else if (type.Vert == cavData)
      PaintPanelDataCell(col, row, areaRow, rect, state, type);
    else
      PaintPanelFooterCell(col, row, areaRow, rect, state, type);
    return;
  }
  if (type.Horz == cahIndicator)
    PaintIndicatorCell(col, row, areaCol, areaRow, rect, state, type);
  else if (type.Vert == cavTitle || type.Vert == cavFilter)
    PaintTitleCell(col, row, areaCol, areaRow, rect, state, type);
  else if (type.Vert == cavData)
    PaintDataCell(col, row, areaCol, areaRow, rect, state, type);
  else
    PaintFooterCell(col, row, areaCol, areaRow, rect, state, type);
}

void TCustomDBGridEh::PaintTitleCell(Integer, Integer, Integer areaCol, Integer, const TRect& rect, TGridDrawState,
                                     TCellAreaTypeEh type) {
  TCanvas* canvas = GetCanvas();
  if (areaCol >= columns_->Count()) {
    canvas->GetBrush()->SetColor(GetFixedColor());
    canvas->FillRect(rect);
    return;
  }
  TColumnEh* column = columns_->Items(areaCol);
  TColumnTitleEh* title = column->GetTitle();
  canvas->SetFont(title->GetFont());
  TColor background = type.Vert == cavTitle ? title->GetColor() : GetFixedColor();
  TSortMarkerEh marker = title->GetSortMarker();
  if (OnGetBtnParams && type.Vert == cavTitle)
    OnGetBtnParams(this, column, canvas->GetFont(), background, marker, false);
  canvas->GetBrush()->SetColor(background);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->FillRect(rect);
  if (type.Vert == cavFilter) return PaintFilterCell(column, rect);
  TRect textRect = rect;
  AnsiString caption = title->GetCaption();
  THeadTreeNode* leaf = IsMultiTitle() ? LeafOf(areaCol) : nullptr;
  if (leaf != nullptr) {
    textRect.top = rect.bottom - leaf->Height + 1;
    caption = leaf->Text;
  }
  const bool multiLine = IsMultiTitle() || titleHeight_ != 0 || titleLines_ != 0;
  const Integer markerWidth = marker != smNoneEh ? title->SortMarkerWidth() : 0;
  textRect.right -= markerWidth;
  DrawCellText(canvas, textRect, false, 2, 2, caption, title->GetAlignment(), multiLine ? tlCenter : tlTop,
               multiLine, title->GetEndEllipsis(), 0, 0);
  if (marker != smNoneEh && markerWidth >= 12) {
    const Integer x = rect.right - markerWidth + 3;
    const Integer y = rect.top + (rect.bottom - rect.top) / 2;
    if (marker == smDownEh)
      FillTriangle(canvas, TPoint{x, y - 2}, TPoint{x + 8, y - 2}, TPoint{x + 4, y + 2}, clBtnShadow);
    else
      FillTriangle(canvas, TPoint{x, y + 2}, TPoint{x + 8, y + 2}, TPoint{x + 4, y - 2}, clBtnShadow);
    if (sortMarkedColumns_.Count() >= 2) {
      canvas->SetFont(SortMarkerFont());
      canvas->GetBrush()->SetStyle(bsClear);
      canvas->TextOut(x + 10, y - 5, IntToStr(title->GetSortIndex()));
      canvas->GetBrush()->SetStyle(bsSolid);
    }
  }
  if (leaf != nullptr) PaintTitleGroups(leaf, rect, textRect);
}

void TCustomDBGridEh::PaintTitleGroups(THeadTreeNode* leaf, const TRect& cell, const TRect& leafArea) {
  TCanvas* canvas = GetCanvas();
  canvas->SetFont(titleFont_.get());
  Integer childTop = leafArea.top;
  Integer childLeft = cell.left;
  for (THeadTreeNode* child = leaf; child->Parent() != nullptr && child->Parent()->Parent() != nullptr;
       child = child->Parent()) {
    THeadTreeNode* group = child->Parent();
    for (const auto& sibling : group->Children()) {
      if (sibling.get() == child) break;
      childLeft -= sibling->Width + sibling->LineWidth;
    }
    TRect area{childLeft, childTop - group->Height, childLeft + group->Width, childTop};
    if (options_ & dgRowLines) area.bottom -= 1;
    // Only the part of the group inside this cell is painted; its caption is laid out
    // across the whole group.
    TRect slice{cell.left, area.top, cell.right, area.bottom};
    if (area.right > cell.right) slice.right += 1;
    canvas->GetBrush()->SetColor(GetFixedColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(slice);
    HDC dc = canvas->GetHandle();
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, slice.left, slice.top, slice.right, slice.bottom);
    DrawCellText(canvas, area, false, 2, 2, group->Text, taCenter, tlCenter, true, false, 0, 0);
    RestoreDC(dc, saved);
    if (options_ & dgRowLines) {
      canvas->GetPen()->SetColor(clGray);
      canvas->MoveTo(slice.left, area.bottom);
      canvas->LineTo(slice.right, area.bottom);
    }
    if (options_ & dgColLines) {
      canvas->GetPen()->SetColor(clGray);
      if (area.left >= cell.left - 1 && area.left <= cell.right) {
        canvas->MoveTo(area.left - 1, area.top);
        canvas->LineTo(area.left - 1, area.bottom);
      }
    }
    group->Drawn = true;
    childTop = area.top;
  }
}

bool TCustomDBGridEh::IsIndicatorRowSelected() {
  if (!(options_ & dgMultiSelect) || !dataLink_->Active()) return false;
  const TDBGridEhSelectionType kind = selection_->GetSelectionType();
  if (kind != gstRecordBookmarks && kind != gstAll) return false;
  return selection_->IsDataCellSelected(-1, dataLink_->GetDataSet()->GetBookmarkStr());
}

void TCustomDBGridEh::PaintIndicatorImage(const TRect& rect, Integer dx, Integer dy, Integer kind) {
  if (kind < 0 || kind > 4) return;
  TCanvas* canvas = GetCanvas();
  // The 6 x 11 glyphs, drawn row by row where the image would be centred.
  const Integer left = rect.left + (rect.right - rect.left - 6) / 2 + dx;
  const Integer top = rect.top + (rect.bottom - rect.top - 11) / 2 + dy;
  auto row = [&](Integer y, Integer x1, Integer x2, TColor color) {
    canvas->GetPen()->SetColor(color);
    canvas->MoveTo(left + x1, top + y);
    canvas->LineTo(left + x2, top + y);
  };
  if (kind == 2) {
    // I-beam: serifs at the top and the bottom, a 2-pixel stem.
    row(1, 1, 6, clBlack);
    row(9, 1, 6, clBlack);
    for (Integer y = 2; y <= 8; ++y) row(y, 2, 4, clBlack);
    return;
  }
  if (kind == 3) {
    // Star: a horizontal bar and two diagonals.
    row(5, 0, 6, clBlack);
    for (Integer i = 0; i < 5; ++i) {
      row(3 + i, i + 1, i + 2, clBlack);
      row(7 - i, i + 1, i + 2, clBlack);
    }
    return;
  }
  const TColor color = kind == 0 ? clBlack : kind == 1 ? clWhite : TColor(0x00FFFF);
  // Arrow: rows 0..5 grow to 6 pixels, rows 6..10 shrink back to 1.
  for (Integer y = 0; y < 11; ++y) row(y, 0, y <= 5 ? y + 1 : 11 - y, color);
}

void TCustomDBGridEh::PaintIndicatorCell(Integer, Integer row, Integer, Integer areaRow, const TRect& rect,
                                         TGridDrawState, TCellAreaTypeEh type) {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(GetFixedColor());
  canvas->GetBrush()->SetStyle(bsSolid);
  const bool allSelected = selection_->GetSelectionType() == gstAll;
  Integer imageWidth = (options_ & dgIndicator) ? 11 : 0;
  const bool recNo = (optionsEh_ & dghShowRecNo) != 0;
  const Integer dx = recNo ? 0 : 1;
  if (recNo && imageWidth != 0) imageWidth -= 2;
  const TRect imageArea{rect.right - imageWidth, rect.top, rect.right, rect.bottom};
  const TRect textArea{rect.left, rect.top, rect.right - imageWidth, rect.bottom};
  auto writeNumber = [&](Integer n) {
    TFont font;
    font.Assign(GetFont());
    font.SetSize(font.GetSize() - 1);
    canvas->SetFont(&font);
    DrawCellText(canvas, textArea, false, 0, 0, IntToStr(n), taCenter, tlCenter, true, false, 0, 0);
  };
  if (type.Vert != cavData || !dataLink_->Active()) {
    if (allSelected) canvas->GetBrush()->SetColor(clBtnShadow);
    canvas->FillRect(rect);
    TDataSet* dataSet = dataLink_->GetDataSet();
    if (type.Vert == cavFooter && areaRow == 0 && recNo && dataLink_->Active() && dataSet->State() != dsInsert) {
      const Integer count = dataSet->GetRecordCount();
      if (count >= 1) writeNumber(count);
    }
    return;
  }
  bool selected = false;
  Integer number = 0;
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (areaRow < dataLink_->RecordCount()) {
    ActiveRecordScope scope(dataLink_.get(), areaRow);
    selected = IsIndicatorRowSelected();
    number = dataSet->GetRecNo();
  }
  if (selected) canvas->GetBrush()->SetColor(clBtnShadow);
  canvas->FillRect(rect);
  const bool current = row == GetRow();
  if ((options_ & dgIndicator) && current) {
    Integer kind = 0;
    switch (dataSet->State()) {
      case dsBrowse:
        kind = selected ? 1 : incSearchActive_ ? 4 : 0;
        break;
      case dsEdit:
        kind = 2;
        break;
      case dsInsert:
        kind = 3;
        break;
      default:
        break;
    }
    PaintIndicatorImage(imageArea, dx, 0, kind);
  }
  if (recNo && number >= 1 && !(current && dataSet->State() == dsInsert)) writeNumber(number);
}

void TCustomDBGridEh::GetCellParams(TColumnEh* column, TFont* font, TColor& background, TGridDrawState state) {
  if (OnGetCellParams) OnGetCellParams(this, column, font, background, state);
}

void TCustomDBGridEh::PaintDataCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                                    TGridDrawState state, TCellAreaTypeEh) {
  TCanvas* canvas = GetCanvas();
  if (!dataLink_->Active() || areaCol >= columns_->Count() || areaRow >= dataLink_->RecordCount()) {
    canvas->GetBrush()->SetColor(GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(rect);
    return;
  }
  ActiveRecordScope scope(dataLink_.get(), areaRow);
  TColumnEh* column = columns_->Items(areaCol);
  canvas->SetFont(column->GetFont());
  TColCellParamsEh& params = cellParams_;
  column->FillCellParams(params);
  params.Col = col;
  params.Row = row;
  params.State = state;
  if (column->GetColor() == GetColor() && sumList_->HasRecordNumbers()) {
    const Integer recNo = sumList_->CurrentRecordNumber();
    params.Background = recNo > 0 && recNo % 2 != 0 ? GetOddRowColor() : GetEvenRowColor();
  }
  GetCellParams(column, params.Font, params.Background, state);
  column->GetColCellParams(false, params);
  bool processed = false;
  if (OnAdvDrawDataCell) OnAdvDrawDataCell(this, TGridCoord{col, row}, TGridCoord{areaCol, areaRow}, column, rect,
                                           params, processed);
  if (!processed && column->OnAdvDrawDataCell)
    column->OnAdvDrawDataCell(this, TGridCoord{col, row}, TGridCoord{areaCol, areaRow}, column, rect, params,
                              processed);
  if (!processed) {
    // While updates are locked only a row-select grid shows its selection (the rows move
    // under a frozen picture otherwise).
    if (style_ != nullptr && !params.KeepOwnColors && (updateLock_ == 0 || (options_ & dgRowSelect)))
      style_->GetDataCellColors(this, col, canvas->GetFont(), params.Background, false, state, 0, areaRow, areaCol,
                                row);
    if (params.Blank && !params.KeepOwnColors) params.Background = GetFixedColor();
    canvas->GetBrush()->SetColor(params.Background);
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(rect);
    if (column->GetHideDuplicates() && !params.Blank && areaRow > 0 && SameAsPrevious(column, areaRow, params.Text)) {
      params.Text.clear();
      params.ImageIndex = -1;
    }
    TCustomImageList* images = column->GetImageList();
    TRect textRect = rect;
    if (GetDefaultDrawing() && !params.Blank && images != nullptr && column->GetShowImageAndText()) {
      const TRect imageRect{rect.left, rect.top, rect.left + images->GetWidth() + 4, rect.bottom};
      DrawImageCentered(canvas, imageRect, images, false, params.ImageIndex);
      textRect.left = imageRect.right + 1;
    }
    // Without default drawing (or for a blank cell) only the background is painted.
    const TColumnValueKindEh kind = column->GetValueKind();
    if (!GetDefaultDrawing() || params.Blank) {
    } else if (kind == cvkImageList) {
      DrawImageCentered(canvas, rect, images, false, params.ImageIndex);
    } else if (kind == cvkCheckboxes) {
      const TRect box = PlaceCheckBoxRect(rect, taCenter, tlCenter);
      DrawCheckBoxFace(canvas->GetHandle(), box, params.CheckboxState, false, false, GetFlat(), !params.ReadOnly);
    } else {
      const bool wrap = multiLineRows_ && column->GetWordWrap();
      DrawCellText(canvas, textRect, false, 2, 2, params.Text, params.Alignment, column->GetLayout(), wrap,
                   column->GetEndEllipsis(), 0, 0);
    }
  }
  if (OnDrawColumnCell) OnDrawColumnCell(this, rect, areaCol, column, state);
  if (OnDrawDataCell && !columns_->IsPersistent()) OnDrawDataCell(this, rect, column->GetField(), state);
}

bool TCustomDBGridEh::SameAsPrevious(TColumnEh* column, Integer areaRow, const AnsiString& text) {
  // The neighbour's text as its cell would show it, after the cell-parameter events.
  ActiveRecordScope scope(dataLink_.get(), areaRow - 1);
  TColCellParamsEh neighbour;
  column->FillCellParams(neighbour);
  TFont font;
  neighbour.Font = &font;
  GetCellParams(column, &font, neighbour.Background, 0);
  column->GetColCellParams(false, neighbour);
  return neighbour.Text == text;
}

void TCustomDBGridEh::GetFooterText(Integer footerIndex, TColumnEh* column, AnsiString& text) {
  text.clear();
  TColumnFooterEh* footer = column->FooterOfRow(footerIndex);
  TDataSet* dataSet = dataLink_->GetDataSet();
  const AnsiString fieldName = footer->GetFieldName().empty() ? column->GetFieldName() : footer->GetFieldName();
  switch (footer->GetValueType()) {
    case fvtSum:
    case fvtAvg: {
      text = AnsiString(1, '0');
      TField* field = dataSet != nullptr ? dataSet->FindField(fieldName) : nullptr;
      if (field == nullptr) return;
      const TGroupOperation op = footer->GetValueType() == fvtSum ? goSum : goAvg;
      if (TDBSum* sum = sumList_->SumCollection()->FindSum(op, fieldName))
        text = FormatSum(field, footer->GetDisplayFormat(), static_cast<double>(sum->Total.Value) / Currency::Scale);
      return;
    }
    case fvtCount: {
      // A count without its sum item (not bound yet) counts nothing rather than garbage.
      TDBSum* sum = sumList_->SumCollection()->FindSum(goCount, AnsiString());
      const double n = sum != nullptr ? static_cast<double>(sum->Total.Value) / Currency::Scale : 0.0;
      text = footer->GetDisplayFormat().empty() ? FloatToStr(n) : FormatFloat(footer->GetDisplayFormat(), n);
      return;
    }
    case fvtFieldValue:
      if (dataSet != nullptr && dataSet->GetActive() && !footer->GetFieldName().empty())
        text = FormatFieldText(dataSet->FieldByName(footer->GetFieldName()), footer->GetDisplayFormat());
      return;
    case fvtStaticText:
      text = footer->GetValue();
      return;
    case fvtNon:
      return;
  }
}

void TCustomDBGridEh::PaintFooterCell(Integer, Integer, Integer areaCol, Integer areaRow, const TRect& rect,
                                      TGridDrawState state, TCellAreaTypeEh) {
  TCanvas* canvas = GetCanvas();
  if (areaCol >= columns_->Count()) {
    canvas->GetBrush()->SetColor(footerColor_);
    canvas->FillRect(rect);
    return;
  }
  TColumnEh* column = columns_->Items(areaCol);
  TColumnFooterEh* footer = column->FooterOfRow(areaRow);
  canvas->SetFont(footer->GetFont());
  TColor background = footer->GetColor();
  TAlignment alignment = footer->GetAlignment();
  AnsiString text;
  GetFooterText(areaRow, column, text);
  if (OnGetFooterParams)
    OnGetFooterParams(this, areaCol, areaRow, column, canvas->GetFont(), background, alignment, state, text);
  canvas->GetBrush()->SetColor(background);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->FillRect(rect);
  if (GetDefaultDrawing())
    DrawCellText(canvas, rect, false, 2, 2, text, alignment, column->GetLayout(),
                 multiLineRows_ && footer->GetWordWrap(), footer->GetEndEllipsis(), 0, 0);
  if (OnDrawFooterCell) OnDrawFooterCell(this, areaCol, areaRow, column, rect, state);
}
