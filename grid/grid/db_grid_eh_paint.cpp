// Painting the grid's cells: the dispatcher by cell kind and the title, indicator, data and
// footer painters, and what a footer cell shows.
#include <algorithm>
#include <cmath>

#include "grid/editors/button_faces.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_style.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/grid_resources_eh.h"
#include "grid/editors/grid_platform.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/themes.h"
#include "grid/grid/grid_text_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/data/field_classes.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"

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

// A sum or an average as its footer shows it: the value's field decides the formats, and a
// field of any other kind shows "0" whatever the footer's format says.
AnsiString FormatSum(TField* field, const AnsiString& footerFormat, Currency total) {
  const Extended value = static_cast<Extended>(total.Value) / Currency::Scale;
  AnsiString fieldFormat;
  if (auto* numeric = dynamic_cast<TNumericField*>(field)) fieldFormat = numeric->GetDisplayFormat();
  switch (field->GetDataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
      if (!footerFormat.empty()) return FormatFloat(footerFormat, value);
      if (!fieldFormat.empty()) return FormatFloat(fieldFormat, value);
      return IntToStr(static_cast<Int64>(std::nearbyint(value)));
    case ftFloat:
    case ftCurrency: {
      if (!footerFormat.empty()) return FormatFloat(footerFormat, value);
      if (!fieldFormat.empty()) return FormatFloat(fieldFormat, value);
      auto* f = dynamic_cast<TFloatField*>(field);
      if (f == nullptr) return FloatToStr(value);
      return f->GetCurrency() ? FloatToStrF(value, ffCurrency, f->Precision, CurrencyDecimals)
                              : FloatToStrF(value, ffGeneral, f->Precision, 0);
    }
    case ftBCD:
    case ftFMTBcd: {
      if (!footerFormat.empty()) return FormatFloat(footerFormat, value);
      if (!fieldFormat.empty()) return FormatCurr(fieldFormat, total);
      auto* f = dynamic_cast<TBCDField*>(field);
      return f != nullptr && f->GetCurrency() ? CurrToStrF(total, ffCurrency, CurrencyDecimals)
                                              : CurrToStrF(total, ffGeneral, 0);
    }
    default:
      return AnsiString(1, '0');
  }
}

}  // namespace

TRect TCustomDBGridEh::RaisedCellInterior(const TRect& rect, bool themed) const {
  TRect r = rect;
  if (themed) {
    InflateRect(&r, 1, 1);  // the themed face covers the grid lines too
  } else if (GetFlat()) {
    r.left += 1;  // the flat edge takes the left and top pixel only
    r.top += 1;
  } else {
    InflateRect(&r, -1, -1);  // the raised edge takes one pixel all round
  }
  return r;
}

void TCustomDBGridEh::DrawCellContent(Integer col, Integer row, const TRect& cellRect, TGridDrawState state) {
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(col, row, areaCol, areaRow);
  TRect rect = cellRect;
  // The current row's cells end where its record ends: the detail panel covers the rest.
  if (rowDetailPanel_->GetShown() && row == GetRow()) {
    const Integer h = GetDataRowHeight(row - TopDataRow());
    if (h < rect.bottom - rect.top) {
      TCanvas* canvas = GetCanvas();
      canvas->GetBrush()->SetColor(GetColor());
      canvas->GetBrush()->SetStyle(bsSolid);
      canvas->FillRect(TRect{rect.left, rect.top + h, rect.right, rect.bottom});
      rect.bottom = rect.top + h;
    }
  }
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

// The focus rectangle outlines what the data painter drew for the record: the detail
// panel's strip below the current row and the detail sign in front of the first column are
// no part of the cell's value.
TRect TCustomDBGridEh::FocusFrameRect(Integer col, Integer row, const TRect& cell) {
  TRect rect = cell;
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(col, row, areaCol, areaRow);
  if (rowDetailPanel_->GetShown() && row == GetRow()) {
    const Integer h = GetDataRowHeight(row - TopDataRow());
    if (h < rect.bottom - rect.top) rect.bottom = rect.top + h;
  }
  if (!rowPanel_ && type.Horz == cahData && type.Vert == cavData && rowDetailPanel_->GetActive() &&
      areaCol < columns_->Count() && visibleColumns_.Count() > 0 &&
      visibleColumns_.ColumnAt(0) == columns_->Items(areaCol))
    rect.left = std::min(rect.left + kDetailSignWidthEh, rect.right);
  return rect;
}

void TCustomDBGridEh::PaintTitleCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                                     TGridDrawState state, TCellAreaTypeEh type) {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetStyle(bsSolid);
  if (areaCol >= columns_->Count()) {
    canvas->GetBrush()->SetColor(GetFixedColor());
    canvas->FillRect(rect);
    return;
  }
  const bool is3D = IsCell3D(col, row, state, rect);
  const bool themed = IsCellThemed(is3D);
  const bool flatThemes = GetFlat() && ThemesActive();
  TColumnEh* column = columns_->Items(areaCol);
  TColumnTitleEh* title = column->GetTitle();
  canvas->SetFont(title->GetFont());
  canvas->GetBrush()->SetColor(title->GetColor());
  if (type.Vert == cavFilter) {
    bool highlighted = false;
    if (IsFilterableColumn(areaCol)) {
      PaintFilterCell(column, rect);
    } else {
      // A column that cannot be filtered keeps the title's face in the filter row, so the
      // cells that take a filter stand out from those that do not.
      TColor background = title->GetColor();
      highlighted = GetFixedCellColors(col, row, canvas->GetFont(), background, IsCellSelected(col, row, false),
                                       state, type, areaRow, areaCol);
      canvas->GetBrush()->SetColor(background);
      if (themed)
        PaintFixedCellBackground(themed, is3D ? RaisedCellInterior(rect, themed) : rect, is3D, TRect{}, highlighted,
                                 false);
      else
        canvas->FillRect(rect);
    }
    if (is3D && !themed) {
      canvas->GetBrush()->SetColor(title->GetColor());
      PaintCellFrame(rect, !flatThemes, true, highlighted, false);
    }
    return;
  }
  const bool pressed = pressedTitleCol_ == col && titlePressedLook_;
  TRect area = rect;
  AnsiString caption = title->GetCaption();
  THeadTreeNode* leaf = IsMultiTitle() ? LeafOf(areaCol) : nullptr;
  if (leaf != nullptr) {
    area.top = rect.bottom - leaf->Height + 1;
    caption = leaf->Text;
  }
  const TRect leafArea = area;
  TRect textRect = area;
  Integer offset = 2;
  if (is3D) {
    offset = 1;
    area = RaisedCellInterior(area, themed);
    if (!themed) InflateRect(&textRect, -1, -1);
  }
  const Integer dx = offset;
  const Integer dy = GetFlat() ? offset - 1 : offset;
  const bool hasImage = titleImages_ != nullptr && title->GetImageIndex() != -1;
  const Integer imageWidth = hasImage ? titleImages_->GetWidth() : 0;
  if (hasImage) caption.clear();
  TSortMarkerEh marker = title->GetSortMarker();
  if (column->GetField() != nullptr && OnGetBtnParams) {
    TColor background = canvas->GetBrush()->GetColor();
    OnGetBtnParams(this, column, canvas->GetFont(), background, marker, pressed);
    canvas->GetBrush()->SetColor(background);
  }
  const bool multiLine = IsMultiTitle() || titleHeight_ != 0 || titleLines_ != 0;
  const Integer shift = pressed ? (multiLine ? 2 : 1) : 0;
  textRect.top += shift;
  bool drawMarker = marker != smNoneEh;
  Integer indexWidth = 0;
  if (drawMarker) {
    textRect.right -= 16;
    if (sortMarkedColumns_.Count() >= 2) indexWidth = SortMarkerNumberWidth(title->GetSortIndex());
    if (textRect.right - textRect.left < imageWidth) {
      textRect.right += 14 - indexWidth;
      drawMarker = false;
      if (textRect.right - textRect.left < imageWidth) {
        textRect.right += indexWidth + 2;
        indexWidth = 0;
      }
    }
  }
  canvas->SetFont(title->GetFont());
  if (column->GetField() != nullptr && OnGetBtnParams) {
    TColor unused = canvas->GetBrush()->GetColor();
    TSortMarkerEh markerAgain = marker;
    OnGetBtnParams(this, column, canvas->GetFont(), unused, markerAgain, pressed);
  }
  const bool selected = IsCellSelected(col, row, false);
  TColor background = canvas->GetBrush()->GetColor();
  const bool highlighted =
      GetFixedCellColors(col, row, canvas->GetFont(), background, selected, state, type, areaRow, areaCol);
  // In a row panel the title of the panel's current column is a shade darker, as the
  // indicator of the current row is: it shows which of the packed columns holds the cell.
  if (rowPanel_ && ThemesActive() && areaCol == panelColumn_) background = MixColors(background, clBlack, 10);
  canvas->GetBrush()->SetColor(background);
  bool fill = true;
  if (themed || (flatThemes && is3D)) {
    PaintFixedCellBackground(themed, area, is3D, TRect{}, highlighted, pressed);
    fill = false;
  } else {
    canvas->FillRect(area);
    fill = false;
  }
  if (title->GetOrientation() == tohVertical) {
    DrawCellTextVertical(canvas, textRect, fill, dx, dy + 2, caption, taCenter, tlBottom, title->GetEndEllipsis(),
                         false);
  } else {
    WriteCellText(column, textRect, fill, dx, dy, caption, title->GetAlignment(), multiLine ? tlCenter : tlTop,
                  multiLine, title->GetEndEllipsis(), shift, -shift);
  }
  if (hasImage) {
    TRect imageRect = textRect;
    OffsetRect(&imageRect, shift, 0);
    DrawImageClipped(titleImages_, nullptr, canvas, imageRect, title->GetImageIndex(), 0,
                     IsMultiTitle() ? taCenter : title->GetAlignment());
  }
  if (marker != smNoneEh) {
    TCustomImageList* glyphs = TitleGlyphImages();
    if (drawMarker) {
      const Integer x = area.right - glyphs->GetWidth() - indexWidth - 2 + shift;
      const Integer y = (textRect.top + textRect.bottom - glyphs->GetHeight()) / 2 + shift;
      glyphs->Draw(canvas, x, y, marker == smDownEh ? 0 : 1, true);
    }
    if (indexWidth > 0) {
      const Integer y = (textRect.top + textRect.bottom - glyphs->GetHeight()) / 2 + shift - 1;
      canvas->SetFont(SortMarkerFont());
      if (highlighted) canvas->GetFont()->SetColor(clWhite);
      canvas->GetBrush()->SetStyle(bsClear);
      canvas->TextOut(textRect.right - indexWidth - 2 + shift, y, IntToStr(title->GetSortIndex()));
      canvas->GetBrush()->SetStyle(bsSolid);
      canvas->SetFont(titleFont_.get());
    }
  }
  if (is3D && !themed) {
    canvas->GetBrush()->SetColor(title->GetColor());
    PaintCellFrame(area, !flatThemes, true, highlighted, pressed);
  }
  if (leaf != nullptr) {
    TColor groupColor = GetFixedColor();
    if (highlighted) groupColor = background;
    PaintTitleGroups(leaf, col, rect, leafArea, groupColor, highlighted, is3D, themed,
                     (state & gdFixed) && (optionsEh_ & dghFixed3D));
  }
  // No form designer runs here: no design-time hook is ever registered, so a title never
  // carries the designer's selection corners.
}

void TCustomDBGridEh::PaintTitleGroups(THeadTreeNode* leaf, Integer col, const TRect& cell, const TRect& leafArea,
                                       TColor color, bool highlighted, bool is3D, bool themed, bool fixed3D) {
  TCanvas* canvas = GetCanvas();
  canvas->SetFont(titleFont_.get());
  const bool flatThemes = GetFlat() && ThemesActive();
  const Integer dy = GetFlat() ? (is3D ? 0 : 1) : (is3D ? 1 : 2);
  const bool endEllipsis = leaf->Column != nullptr && leaf->Column->GetTitle()->GetEndEllipsis();
  // Right of the last frozen column of a scrolled grid lies another group's column, not
  // this group's continuation: the separator line there stays.
  const bool frozenEdge = GetFrozenCols() > 0 && col == GetFixedCols() - 1 && GetLeftCol() > GetFixedCols();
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
    const bool startsHere = area.left >= cell.left;
    const bool endsHere = area.right <= cell.right;
    // Only the part of the group inside this cell is painted; its caption is laid out
    // across the whole group.
    TRect slice{cell.left, area.top, cell.right, area.bottom};
    if (!endsHere && !frozenEdge) slice.right += 1;
    // Raised fixed cells keep a pixel free above and below their frame, as the titles
    // under the group do inside theirs.
    if (fixed3D) InflateRect(&slice, 0, -1);
    TRect back = slice;
    if (themed) {
      InflateRect(&back, 1, 1);
      if (!startsHere) back.left += 1;
    } else if (!GetFlat()) {
      InflateRect(&back, -1, -1);
    } else if (startsHere) {
      back.left += 1;
      back.top += 1;
    }
    canvas->GetBrush()->SetColor(color);
    canvas->GetBrush()->SetStyle(bsSolid);
    // Selected before the DC is saved, so that restoring it leaves the canvas's own font
    // and brush in the DC, as the canvas believes; else later titles come out in the
    // stock system font.
    canvas->RequiredState(csHandleValid | csFontValid | csBrushValid);
    HDC dc = canvas->GetHandle();
    if (themed) {
      TRect whole = area;
      InflateRect(&whole, 1, 1);
      PaintFixedCellBackground(true, whole, true, slice, highlighted, false);
    } else {
      canvas->FillRect(slice);
      // A flat grid under themes shades its group levels whether or not the titles below
      // them are raised.
      if (flatThemes) FillVerticalGradient(canvas, back, clBtnHighlight, color);
    }
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, slice.left, slice.top, slice.right, slice.bottom);
    DrawCellText(canvas, area, false, 2, dy, group->Text, taCenter, tlCenter, true, endEllipsis, 0, 0);
    RestoreDC(dc, saved);
    // The frame goes round the slice, in a flat grid too: the background rectangle is what
    // lies inside it (a flat frame has only its left and top sides). So the group's top
    // side runs on one line through all the cells the group covers.
    if (is3D && !themed) PaintCellFrame(slice, endsHere && !GetFlat(), startsHere, highlighted, false);
    if ((options_ & dgRowLines) && !themed) {
      canvas->GetPen()->SetColor(GetGridLineColors()->GetFixedLineColor());
      canvas->MoveTo(slice.left, area.bottom);
      canvas->LineTo(slice.right, area.bottom);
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

void TCustomDBGridEh::PaintGraphicCell(TColumnEh* column, const TRect& rect, TColor background) {
  TCanvas* canvas = GetCanvas();
  TField* field = column->GetField();
  canvas->GetBrush()->SetColor(background);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->FillRect(rect);
  if (field == nullptr) return;
  if (!drawGraphicData_) {
    canvas->SetFont(GetFont());
    canvas->GetBrush()->SetStyle(bsClear);
    TRect r = rect;
    const AnsiString text = field->GetDisplayText();
    ::DrawText(canvas->GetHandle(), text.c_str(), static_cast<int>(text.size()), &r,
                DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    canvas->GetBrush()->SetStyle(bsSolid);
    return;
  }
  const std::unique_ptr<TGraphic> picture = LoadFieldGraphic(field);
  if (picture == nullptr) return;
  canvas->StretchDraw(FitPictureRect(picture->GetWidth(), picture->GetHeight(), rect), picture.get());
}

void TCustomDBGridEh::PaintIndicatorImage(const TRect& rect, Integer dx, Integer dy, Integer kind) {
  if (kind < 0 || kind > 4) return;
  TCanvas* canvas = GetCanvas();
  if (!ThemesActive() || kind == 2 || kind == 3) {
    static const Integer images[] = {0, 5, 1, 2, 6};
    TRect r = rect;
    OffsetRect(&r, 0, dy);
    DrawImageClipped(IndicatorImages(), nullptr, canvas, r, images[kind], dx, taCenter);
    return;
  }
  // The arrow as one segment per pixel row, its colour running from a darker top row to
  // the kind's own colour at the bottom.
  const TColor bottom = kind == 0 ? cl3DDkShadow : kind == 1 ? clWhite : IncSearchBackColor;
  const Integer percent = kind == 0 ? 30 : kind == 1 ? 7 : 0;
  const TColor top = MixColors(bottom, clBlack, percent);
  const Integer left = rect.left + (rect.right - rect.left - 6) / 2 + dx;
  const Integer y0 = (rect.top + rect.bottom - 11) / 2 + dy;
  std::vector<TGradientSegment> segments;
  for (Integer y = 0; y < 11; ++y) {
    const Integer width = y <= 5 ? y + 1 : 11 - y;
    segments.push_back({TPoint{0, y}, TPoint{width, y}});
  }
  DrawGradientSegments(canvas->GetHandle(), TPoint{left, y0}, segments, bottom, top);
}

void TCustomDBGridEh::PaintIndicatorCell(Integer col, Integer row, Integer areaCol, Integer areaRow,
                                         const TRect& rect, TGridDrawState state, TCellAreaTypeEh type) {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(GetFixedColor());
  canvas->GetBrush()->SetStyle(bsSolid);
  const bool is3D = IsCell3D(col, row, state, rect);
  const bool themed = IsCellThemed(is3D);
  const bool flatThemes = GetFlat() && ThemesActive();
  const TRect back = is3D ? RaisedCellInterior(rect, themed) : rect;
  Integer imageWidth = (options_ & dgIndicator) ? 11 : 0;
  const bool recNo = (optionsEh_ & dghShowRecNo) != 0;
  const Integer dx = recNo ? 0 : 1;
  if (recNo && imageWidth != 0) imageWidth -= 2;
  const TRect imageArea{rect.right - imageWidth, rect.top, rect.right, rect.bottom};
  const TRect textArea{rect.left, rect.top, rect.right - imageWidth, rect.bottom};
  auto writeNumber = [&](Integer n) {
    TFont font;
    RecordNumberFont(font);
    canvas->SetFont(&font);
    DrawCellText(canvas, textArea, false, 0, 0, IntToStr(n), taCenter, tlCenter, true, false, 0, 0,
                 SysLocaleMiddleEast && GetBiDiMode() != bdLeftToRight);
  };
  const bool allSelected = selection_->GetSelectionType() == gstAll;
  bool fixedColors = false;
  auto selectedColors = [&](bool selected) {
    TColor background = canvas->GetBrush()->GetColor();
    if (selected && GetFixedCellColors(col, row, canvas->GetFont(), background, true, state, type, areaRow, areaCol)) {
      canvas->GetBrush()->SetColor(background);
      fixedColors = true;
    }
  };
  bool titlePressed = false;
  TDataSet* dataSet = dataLink_->GetDataSet();
  if (type.Vert == cavData && dataLink_->Active()) {
    bool selected = false;
    Integer number = 0;
    if (areaRow < dataLink_->RecordCount()) {
      ActiveRecordScope scope(dataLink_.get(), areaRow);
      selected = IsIndicatorRowSelected();
      number = dataSet->GetRecNo();
    }
    canvas->SetFont(GetFont());
    const bool current = row == GetRow();
    if (current && ThemesActive()) canvas->GetBrush()->SetColor(MixColors(GetFixedColor(), clBlack, 10));
    selectedColors(selected);
    PaintFixedCellBackground(themed, back, is3D, TRect{}, selected, false);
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
      indicatorRow_ = row;
    }
    if (recNo && number >= 1 && !(current && dataSet->State() == dsInsert)) writeNumber(number);
  } else {
    selectedColors(allSelected);
    // A title held down by the mouse button looks pressed only while the mouse is over it.
    if (type.Vert == cavTitle)
      titlePressed = indicatorTitlePressed_ && (!indicatorTitleHeld_ || indicatorTitleUnderMouse_);
    PaintFixedCellBackground(themed, back, is3D, TRect{}, allSelected, false);
    if (type.Vert == cavTitle && GetIndicatorTitle()->GetShowDropDownSign()) {
      TRect sign{rect.right - 12, rect.top, rect.right, rect.bottom};
      // A pressed title moves the sign's box in from its top-left corner only: its right and
      // bottom stay on the cell's edges, so the centred sign moves by one pixel each way.
      if (titlePressed) {
        sign.left += 2;
        sign.top += 2;
      }
      PaintIndicatorTitleSign(col, row, fixedColors, sign);
    }
    if (type.Vert == cavFooter && areaRow == 0 && recNo && dataLink_->Active() && dataSet->State() != dsInsert) {
      const Integer count = dataSet->GetRecordCount();
      if (count >= 1) writeNumber(count);
    }
  }
  if (is3D && !themed) PaintCellFrame(rect, !flatThemes, true, fixedColors, titlePressed);
}

void TCustomDBGridEh::GetCellParams(TColumnEh* column, TFont* font, TColor& background, TGridDrawState state) {
  if (OnGetCellParams) OnGetCellParams(this, column, font, background, state);
}

void TCustomDBGridEh::PaintDataCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& cellRect,
                                    TGridDrawState state, TCellAreaTypeEh) {
  TCanvas* canvas = GetCanvas();
  // An empty data set still shows its first row: the cells draw the data set's empty record
  // (so an insertion row, cell events and column colours look as they will once it has data).
  const bool emptyDataSet = dataLink_->Active() && dataLink_->GetDataSet()->IsEmpty();
  if (!dataLink_->Active() || areaCol >= columns_->Count() || areaRow < 0 ||
      (areaRow >= dataLink_->RecordCount() && !emptyDataSet)) {
    canvas->GetBrush()->SetColor(areaCol < columns_->Count() ? columns_->Items(areaCol)->GetColor() : GetColor());
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(cellRect);
    return;
  }
  ActiveRecordScope scope(dataLink_.get(), areaRow);
  TColumnEh* column = columns_->Items(areaCol);
  canvas->SetFont(column->GetFont());
  canvas->GetBrush()->SetColor(column->GetColor());
  TColCellParamsEh& params = cellParams_;
  column->FillCellParams(params);
  params.Col = col;
  params.Row = row;
  params.State = state;
  // The record's number only matters when odd and even rows differ: asking a data set for
  // it can cost a walk through its index, and every painted cell would ask.
  if (column->GetColor() == GetColor() && GetOddRowColor() != GetEvenRowColor() && sumList_->HasRecordNumbers()) {
    const Integer recNo = sumList_->CurrentRecordNumber();
    params.Background = recNo > 0 && recNo % 2 != 0 ? GetOddRowColor() : GetEvenRowColor();
  }
  bool hasDetail = rowDetailPanel_->GetActive();
  GetCellParams(column, params.Font, params.Background, state);
  column->GetColCellParams(false, params);
  if (OnCheckRowHaveDetailPanel) OnCheckRowHaveDetailPanel(this, hasDetail);
  TRect rect = cellRect;
  if (rowDetailPanel_->GetActive() && visibleColumns_.Count() > 0 && visibleColumns_.ColumnAt(0) == column) {
    if (hasDetail) {
      rect.left += PaintRowDetailSign(areaRow, rect, state);
    } else {
      // A record without a detail panel keeps the sign's room empty, so its text stays in line.
      TRect strip = rect;
      if (UseRightToLeftAlignment() && !CanvasMirrored())
        strip.left = strip.right - kDetailSignWidthEh;
      else
        strip.right = strip.left + kDetailSignWidthEh;
      canvas->FillRect(strip);
      rect.left += kDetailSignWidthEh;
    }
  }
  bool processed = false;
  if (OnAdvDrawDataCell) OnAdvDrawDataCell(this, TGridCoord{col, row}, TGridCoord{areaCol, areaRow}, column, rect,
                                           params, processed);
  if (!processed && column->OnAdvDrawDataCell)
    column->OnAdvDrawDataCell(this, TGridCoord{col, row}, TGridCoord{areaCol, areaRow}, column, rect, params,
                              processed);
  if (!processed) DefaultDrawDataCell(TGridCoord{col, row}, TGridCoord{areaCol, areaRow}, params, rect, column);
}

void TCustomDBGridEh::DefaultDrawDataCell(TGridCoord cell, TGridCoord areaCell, TColCellParamsEh& params,
                                          const TRect& rect, TColumnEh* column) {
  TCanvas* canvas = GetCanvas();
  const Integer col = cell.X;
  const Integer row = cell.Y;
  const TGridDrawState state = params.State;
  bool is3D = IsCell3D(col, row, state, rect);
  if (params.Blank && !is3D && (optionsEh_ & dghFixed3D)) is3D = true;
  const bool themed = IsCellThemed(is3D);
  const bool flatThemes = GetFlat() && ThemesActive();
  const TRect outer = rect;
  TRect textRect = is3D ? RaisedCellInterior(rect, themed) : rect;
  const Integer offset = is3D ? 1 : 2;
  const Integer dx = offset;
  const Integer dy = GetFlat() ? offset - 1 : offset;
  const Integer flatExtra = GetFlat() && !ThemesActive() ? 1 : 0;
  const bool buttons = !params.Blank && ShowsEditButtons(column, col, row);
  const Integer buttonArea = buttons ? column->EditButtonsWidth() : 0;
  textRect.right -= buttonArea;
  if (params.Blank && !params.KeepOwnColors) params.Background = GetFixedColor();
  const bool currentCell = row == GetRow() && (col == GetCol() || (options_ & dgRowSelect));
  bool selectionColors = false;
  if (!(params.KeepOwnColors && currentCell)) {
    TGridDrawState drawState = params.State;
    selectionColors = GetDataCellSelectionColors(col, row, areaCell.X, areaCell.Y, canvas->GetFont(),
                                                 params.Background, drawState);
    if (selectionColors) params.State = drawState | gdSelected;
  }
  canvas->GetBrush()->SetColor(params.Background);
  canvas->GetBrush()->SetStyle(bsSolid);
  bool mergeAbove = false;
  bool mergeBelow = false;
  if (column->GetHideDuplicates() && !params.Blank) {
    const AnsiString text = params.Text;
    if (areaCell.Y + 1 < dataLink_->RecordCount() && SameAsPrevious(column, areaCell.Y + 2, text)) mergeBelow = true;
    if (areaCell.Y > 0 && SameAsPrevious(column, areaCell.Y, text)) {
      params.Text.clear();
      params.ImageIndex = -1;
      mergeAbove = true;
    }
  }
  TCustomImageList* images = column->GetImageList();
  if (!params.Blank && GetDefaultDrawing() && textRect.right > textRect.left && textRect.bottom > textRect.top) {
    const bool filled = PaintDataCellBackground(cell, areaCell, params, textRect, is3D, themed);
    if (images != nullptr && column->GetShowImageAndText()) {
      const TRect imageRect{textRect.left, textRect.top, textRect.left + images->GetWidth() + 4, textRect.bottom};
      canvas->GetBrush()->SetColor(column->GetColor());
      if (!filled) canvas->FillRect(textRect);
      DrawImageClipped(images, nullptr, canvas, imageRect, params.ImageIndex, 0, taCenter);
      canvas->GetBrush()->SetColor(params.Background);
      textRect.left = imageRect.right + 1;
    }
    switch (column->GetValueKind()) {
      case cvkImageList:
        if (!filled) canvas->FillRect(textRect);
        DrawImageClipped(images, nullptr, canvas, textRect, params.ImageIndex, 0, taCenter);
        break;
      case cvkCheckboxes: {
        if (!filled) canvas->FillRect(textRect);
        const TRect box = PlaceCheckBoxRect(textRect, taCenter, tlCenter);
        HDC dc = canvas->GetHandle();
        const int saved = SaveDC(dc);
        IntersectClipRect(dc, textRect.left, textRect.top, textRect.right, textRect.bottom);
        PaintCellCheckBox(box, params.CheckboxState, true, GetFlat(), params.Background);
        RestoreDC(dc, saved);
        break;
      }
      case cvkGraphic:
        PaintGraphicCell(column, textRect, params.Background);
        break;
      default: {
        // Whether this cell's height takes a second line of the column's own font: a column
        // in a smaller font than the grid's wraps within a row of one grid line.
        const bool wrap = column->GetWordWrap() && column->HeightExceedsLine(outer.bottom - outer.top);
        WriteCellText(column, themed ? outer : textRect, !filled, dx, dy, params.Text, params.Alignment,
                      column->GetLayout(), wrap, column->GetEndEllipsis(), 0, 0);
        break;
      }
    }
  } else if (!params.Blank && !GetDefaultDrawing()) {
    // Without default drawing the events draw the content over the cell's own background;
    // left unfilled, the cell would keep whatever the last paint put there.
    canvas->FillRect(outer);
  }
  if (buttons) {
    // While the filter row is edited the input is there: the current cell's buttons fade too.
    const bool editingFilter = filterEditMode_;
    const bool hotCell = (state & gdHotTrack) != 0;
    const Integer transparency =
        !editingFilter && ((state & gdFocused) || ((optionsEh_ & dghRowHighlight) && row == GetRow())) ? 0
        : hotCell                                                                                     ? 30
                                                                                                      : 80;
    POINT mouse{-1, -1};
    if (hotCell) {
      GetCursorPos(&mouse);
      ::ScreenToClient(GetHandle(), &mouse);
    }
    const bool active = dataLink_->Active();
    Integer left = textRect.right;
    auto place = [&](Integer width) {
      TRect r{left, textRect.top, left + width, textRect.top + editButtonHeight_};
      if (r.bottom > outer.bottom) r.bottom = outer.bottom;
      return r;
    };
    const TColumnButtonStyleEh kind = ColumnButtonKind(column);
    if (kind != cbsNone) {
      TRect r = place(editButtonWidth_ + flatExtra);
      if (is3D) OffsetRect(&r, 1, -1);
      TEditButtonStyleEh style = ebsDropDownEh;
      if (kind == cbsEllipsis) style = ebsEllipsisEh;
      if (kind == cbsUpDown) style = ebsUpDownEh;
      if (kind == cbsAltUpDown) style = ebsAltUpDownEh;
      if (kind == cbsAltDropDown) style = ebsAltDropDownEh;
      const bool hotButton = hotCell && PtInRect(&r, mouse);
      PaintCellEditButton(column, transparency, nullptr, params.Background, active, GetFlat(), hotButton, false,
                          outer, r, style);
      if (is3D && GetFlat() && !ThemesActive()) canvas->FillRect(TRect{r.left - 1, r.top, r.left, r.bottom});
      left += editButtonWidth_ + flatExtra;
    }
    TEditButtonsEh* extra = column->GetEditButtons();
    for (Integer i = 0; i < extra->Count(); ++i) {
      TEditButtonEh* button = extra->Items(i);
      if (!button->GetVisible()) continue;
      // Each button takes its width and the flat separator once, as the column's button area
      // counts it: counted twice, the last buttons would stand out past the area into the next cell.
      const Integer width = button->GetWidth() < 1 ? editButtonWidth_ : button->GetWidth();
      TRect r = place(width + flatExtra);
      if (is3D) OffsetRect(&r, 1, -1);
      const bool hotButton = hotCell && PtInRect(&r, mouse);
      PaintCellEditButton(column, transparency, button->GetGlyph(), params.Background, active, GetFlat(), hotButton,
                          false, outer, r, button->GetStyle());
      left += width + flatExtra;
    }
    if (editButtonHeight_ < outer.bottom - outer.top) {
      canvas->GetBrush()->SetColor(params.Background);
      canvas->GetBrush()->SetStyle(bsSolid);
      canvas->FillRect(TRect{textRect.right, textRect.top + editButtonHeight_, textRect.right + buttonArea, outer.bottom});
    }
  }
  if (!params.Blank) PaintRequiredMarker(column, textRect, row, params.Text);
  if (!columns_->IsPersistent()) DrawDataCell(rect, column->GetField(), state);
  DoDrawColumnCell(rect, areaCell.X, column, state);
  if (!params.Blank && incSearchActive_ && (state & gdFocused) && row == GetRow() && col == GetCol() &&
      ((options_ & dgAlwaysShowSelection) || IsFocusedGrid()) && !(ComponentState() & csDesigning) &&
      updateLock_ == 0)
    PaintSearchHighlight(column, outer, dx, dy, params.Text, params.Alignment);
  if (options_ & dgRowLines) {
    canvas->GetPen()->SetColor(column->GetColor());
    canvas->GetPen()->SetStyle(psSolid);
    if (mergeAbove) {
      canvas->MoveTo(outer.left, outer.top - 1);
      canvas->LineTo(outer.right, outer.top - 1);
    }
    if (mergeBelow) {
      canvas->MoveTo(outer.left, outer.bottom);
      canvas->LineTo(outer.right, outer.bottom);
    }
  }
  if (params.Blank) {
    canvas->GetBrush()->SetColor(params.Background);
    PaintFixedCellBackground(themed, outer, is3D, TRect{}, selectionColors, false);
  }
  if (is3D && !themed) PaintCellFrame(outer, !flatThemes, true, selectionColors, false);
}

bool TCustomDBGridEh::PaintDataCellBackground(TGridCoord cell, TGridCoord, TColCellParamsEh& params,
                                              const TRect& rect, bool is3D, bool themed) {
  TCanvas* canvas = GetCanvas();
  const TGridCoord hot = GetHotCell();
  const bool tracking = (optionsEh_ & dghHotTrack) != 0;
  const bool rowHighlight = (optionsEh_ & dghRowHighlight) != 0;
  const bool currentRow = cell.Y == GetRow();
  const bool currentCell = currentRow && cell.X == GetCol();
  // Hot by the draw state: the columns of a row panel share one grid cell, and the panel
  // painter marks only the column under the mouse.
  const bool hotCell = (params.State & gdHotTrack) != 0;
  // The hot cell and row light up only under dghHotTrack, the option that asks for it: a
  // column that shows its edit buttons tracks the hot cell without it, to light its buttons,
  // and its cells must not light up as well.
  if (ThemesActive() && ((rowHighlight && currentRow && !currentCell) || (tracking && hotCell) ||
                         (tracking && rowHighlight && hot.Y == cell.Y))) {
    if (params.State & gdFocused) {
      canvas->FillRect(rect);
    } else {
      const TColor brush = canvas->GetBrush()->GetColor();
      FillVerticalGradient(canvas, rect, MixColors(brush, clBtnHighlight, 33), brush);
    }
    return true;
  }
  const bool painted = is3D && !(params.State & gdSelected) && (themed || (GetFlat() && ThemesActive()));
  if (painted) PaintFixedCellBackground(themed, rect, is3D, TRect{}, false, false);
  return painted;
}

void TCustomDBGridEh::PaintSearchHighlight(TColumnEh* column, const TRect& rect, Integer dx, Integer dy,
                                           const AnsiString& text, TAlignment alignment) {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetColor(IncSearchBackColor);
  canvas->GetBrush()->SetStyle(bsSolid);
  canvas->GetFont()->SetColor(IncSearchTextColor);
  // A right-to-left column writes its text in device pixels with left and right traded
  // (WriteCellText); the typed characters are laid over it the same way, or they would
  // land at the cell's other edge.
  TRect cell = rect;
  const bool mirrored = column->GetBiDiMode() != bdLeftToRight && MirroredDeviceRect(canvas, rect, cell);
  if (mirrored && alignment != taCenter) alignment = alignment == taLeftJustify ? taRightJustify : taLeftJustify;
  UINT flags = DT_NOPREFIX | DT_EXPANDTABS;
  if (alignment == taRightJustify) flags |= DT_RIGHT;
  if (alignment == taCenter) flags |= DT_CENTER;
  if (column->GetWordWrap() && column->HeightExceedsLine(rect.bottom - rect.top)) {
    flags |= DT_WORDBREAK;
    if (SysLocaleMiddleEast && GetBiDiMode() != bdLeftToRight) flags |= DT_RTLREADING;
  }
  const AnsiString typed = incSearchText_.substr(0, std::min(incSearchText_.size(), text.size()));
  DRAWTEXTPARAMS params{};
  params.cbSize = 20;
  if (alignment != taLeftJustify) params.iRightMargin = canvas->TextWidth(text.substr(typed.size()));
  RECT r = cell;
  InflateRect(&r, -dx, -dy);
  if (dx != 0) r.bottom += 1;
  canvas->RequiredState(csHandleValid | csFontValid | csBrushValid);  // what the restore brings back
  HDC dc = canvas->GetHandle();
  const int saved = SaveDC(dc);
  if (mirrored) SetRightToLeftCanvasMapping(canvas, false, GetClientWidth(), std::max(1, GetClientHeight()));
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, ColorToRGB(IncSearchBackColor));
  SetTextColor(dc, ColorToRGB(IncSearchTextColor));
  WinDrawTextEx(dc, typed, static_cast<int>(typed.size()), r, flags, params);
  RestoreDC(dc, saved);
}

void TCustomDBGridEh::PaintRequiredMarker(TColumnEh* column, const TRect& textRect, Integer row,
                                          const AnsiString& text) {
  TDataSet* dataSet = dataLink_->GetDataSet();
  TField* field = column->GetField();
  bool draw = column->GetHighlightRequired() && row == GetRow() && dataSet != nullptr &&
              (dataSet->State() == dsEdit || dataSet->State() == dsInsert) && field != nullptr &&
              field->GetRequired() && field->IsNull();
  if (column->OnCheckDrawRequiredState) column->OnCheckDrawRequiredState(column, text, draw);
  if (!draw) return;
  TCanvas* canvas = GetCanvas();
  TPen* pen = canvas->GetPen();
  const TColor color = pen->GetColor();
  const TPenStyle style = pen->GetStyle();
  pen->SetColor(TColor(0x0000FF));
  pen->SetStyle(psDot);
  canvas->MoveTo(textRect.left + 2, textRect.bottom - 1);
  canvas->LineTo(textRect.right - 3, textRect.bottom - 1);
  pen->SetColor(color);
  pen->SetStyle(style);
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
        text = FormatSum(field, footer->GetDisplayFormat(), sum->Total);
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

void TCustomDBGridEh::PaintFooterCell(Integer col, Integer row, Integer areaCol, Integer areaRow, const TRect& rect,
                                      TGridDrawState state, TCellAreaTypeEh type) {
  TCanvas* canvas = GetCanvas();
  canvas->GetBrush()->SetStyle(bsSolid);
  if (areaCol >= columns_->Count()) {
    canvas->GetBrush()->SetColor(footerColor_);
    canvas->FillRect(rect);
    return;
  }
  TColumnEh* column = columns_->Items(areaCol);
  TColumnFooterEh* footer = column->FooterOfRow(areaRow);
  canvas->SetFont(footer->GetFont());
  canvas->GetBrush()->SetColor(footer->GetColor());
  const bool is3D = IsCell3D(col, row, state, rect);
  const bool themed = IsCellThemed(is3D);
  const bool flatThemes = GetFlat() && ThemesActive();
  TRect textRect = rect;
  Integer offset = 2;
  if (is3D) {
    offset = 1;
    if (themed) {
      offset = 3;
      InflateRect(&textRect, 1, 1);
    } else if (GetFlat()) {
      textRect.left += 1;
      textRect.top += 1;
    } else {
      InflateRect(&textRect, -1, -1);
    }
  }
  const Integer dx = offset;
  const Integer dy = GetFlat() ? offset - 1 : offset;
  TColor background = canvas->GetBrush()->GetColor();
  TAlignment alignment = footer->GetAlignment();
  AnsiString text;
  GetFooterText(areaRow, column, text);
  GetFooterParams(areaCol, areaRow, column, canvas->GetFont(), background, alignment, state, text);
  const bool selected = IsCellSelected(col, row, false);
  const bool highlighted =
      GetFixedCellColors(col, row, canvas->GetFont(), background, selected, state, type, areaRow, areaCol);
  canvas->GetBrush()->SetColor(background);
  if (GetDefaultDrawing()) {
    const bool filledByTheme = is3D && (themed || flatThemes);
    if (filledByTheme) PaintFixedCellBackground(themed, textRect, is3D, TRect{}, highlighted, false);
    WriteCellText(column, textRect, !filledByTheme, dx, dy, text, alignment, column->GetLayout(),
                  multiLineRows_ && footer->GetWordWrap(), footer->GetEndEllipsis(), 0, 0);
  } else {
    // Left unfilled, the cell would show whatever the paint buffer holds under what the
    // drawing event puts there: black on a fresh buffer, the text of the last paint on a
    // kept one (a sum that changed would show both values).
    canvas->FillRect(rect);
  }
  if (is3D && !themed) PaintCellFrame(rect, !flatThemes, true, highlighted, false);
  if (OnDrawFooterCell) OnDrawFooterCell(this, areaCol, areaRow, column, rect, state);
}


void TCustomDBGridEh::DoDrawColumnCell(const TRect& rect, Integer dataCol, TColumnEh* column, TGridDrawState state) {
  if (OnDrawColumnCell) OnDrawColumnCell(this, rect, dataCol, column, state);
}
