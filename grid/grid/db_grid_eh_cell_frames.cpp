// The services every cell painter shares: whether a cell is raised or themed, the
// background and frame of fixed cells, the colours of selected cells, edit buttons and
// check boxes in cells, and the indicator title's drop-down sign.
#include <algorithm>
#include <memory>

#include "grid/editors/button_faces.h"
#include "grid/editors/edit_button_control.h"
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_eh_style.h"
#include "grid/grid/db_grid_eh_utils.h"
#include "grid/grid/grid_images_eh.h"
#include "grid/grid/grid_text_eh.h"
#include "platform/data/data_set.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"

bool TCustomDBGridEh::UsesThemedFixedCells() const {
  return !GetFlat() && ThemesActive() && (optionsEh_ & dghFixed3D) != 0;
}

bool TCustomDBGridEh::IsCell3D(Integer col, Integer row, TGridDrawState state, const TRect&) {
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(col, row, areaCol, areaRow);
  const Integer dataCol = col - indicatorOffset_;
  const Integer r = row - TopDataRow();
  // A shown filter cell is an input field: never raised.
  if (type.Vert == cavFilter && type.Horz == cahData && areaCol < columns_->Count()) {
    TColumnEh* column = columns_->Items(areaCol);
    if (column->GetVisible() && column->GetSTFilter()->GetVisible()) return false;
  }
  const bool footer = type.Vert == cavFooter;
  if ((state & gdFixed) && (optionsEh_ & dghFixed3D) && (type.Horz == cahIndicator || r < 0)) return true;
  if ((optionsEh_ & dghFooter3D) && footerRowCount_ > 0 && footer) return true;
  if ((optionsEh_ & dghData3D) && !(state & gdFixed) && !footer) return true;
  return (optionsEh_ & dghFrozen3D) && type.Horz == cahData && dataCol < frozenColsEh_ && r >= 0 &&
         r < GetRowCount();
}

bool TCustomDBGridEh::IsCellThemed(bool is3D) const { return ThemesActive() && !GetFlat() && is3D; }

void TCustomDBGridEh::PaintFixedCellBackground(bool themed, const TRect& rect, bool is3D, const TRect& clip,
                                               bool pressed, bool hot) {
  TCanvas* canvas = GetCanvas();
  const bool clipped = clip.right > clip.left && clip.bottom > clip.top;
  if (themed && is3D) {
    if (GetFlat()) {
      FillVerticalGradient(canvas, rect, MixColors(clBtnFace, clWhite, 10), MixColors(clBtnFace, clBlack, 5));
      canvas->GetBrush()->SetStyle(bsClear);
      return;
    }
    canvas->FillRect(clipped ? clip : rect);
    const TThemedElementDetails details =
        ThemeServices()->GetElementDetails((pressed || hot) ? ttbSplitButtonPressed : ttbSplitButtonHot);
    const RECT r = rect;
    const RECT c = clip;
    ThemeServices()->DrawElement(canvas->GetHandle(), details, r, clipped ? &c : nullptr);
    return;
  }
  if (GetFlat() && ThemesActive() && is3D) {
    FillVerticalGradient(canvas, rect, clBtnHighlight, canvas->GetBrush()->GetColor());
    return;
  }
  canvas->FillRect(rect);
}

void TCustomDBGridEh::PaintCellFrame(const TRect& rect, bool drawRightBottom, bool drawLeftTop, bool sunken,
                                     bool pressed) {
  DrawCellFrame3D(rect, drawRightBottom, drawLeftTop, sunken, pressed);
}

bool TCustomDBGridEh::GetFixedCellColors(Integer col, Integer, TFont* font, TColor& background, bool selected,
                                         TGridDrawState, TCellAreaTypeEh type, Integer areaRow, Integer) {
  if (style_ != nullptr) {
    const Integer areaCode = static_cast<Integer>(type.Horz) | (static_cast<Integer>(type.Vert) << 8);
    return style_->GetSelectedCellColors(this, col, font, background, selected, areaCode, areaRow, -1, 0);
  }
  if (!selected) return false;
  if (type.Horz == cahIndicator || type.Vert == cavTitle || type.Vert == cavFilter) {
    background = static_cast<TColor>(RGB(64, 64, 64));
    font->SetColor(clWhite);
  } else if (IsFocusedGrid()) {
    background = clHighlight;
    font->SetColor(clHighlightText);
  } else {
    background = clBtnFace;
  }
  return true;
}

bool TCustomDBGridEh::IsRowSelected(Integer dataCol, const TBookmarkStr& bookmark) const {
  return selection_->IsDataCellSelected(dataCol, bookmark);
}

bool TCustomDBGridEh::GetDataCellSelectionColors(Integer col, Integer row, Integer dataCol, Integer areaRow,
                                                 TFont* font, TColor& background, TGridDrawState& state) {
  const bool inSelection =
      dataLink_->Active() && IsRowSelected(dataCol, dataLink_->GetDataSet()->GetBookmarkStr());
  if (style_ != nullptr) {
    // While updates are locked only a row-select grid shows its selection (the rows move
    // under a frozen picture otherwise).
    if (updateLock_ != 0 && !(options_ & dgRowSelect)) return false;
    // The columns of a row panel share one grid cell; the hot cell names the panel column
    // under the mouse as a grid column, so each column is passed as that grid column.
    const Integer styleCol = rowPanel_ ? dataCol + indicatorOffset_ : col;
    return style_->GetDataCellColors(this, styleCol, font, background, inSelection, state, 0, areaRow, dataCol, row);
  }
  const bool focused = IsFocusedGrid();
  const bool currentRow = row == GetRow();
  const bool currentCol = col == GetCol();
  bool highlight = false;
  bool selected = inSelection;
  if (!selected) {
    highlight = focused && (optionsEh_ & dghHighlightFocus);
    if ((optionsEh_ & dghRowHighlight) && currentRow && !currentCol &&
        selection_->GetSelectionType() == gstNon) {
      highlight = true;
      state |= gdSelected;
    }
    selected = (state & gdSelected) || (currentRow && (options_ & dgRowSelect));
  }
  // Selected records show while the grid has the focus even without the focus highlight, or
  // a focused grid would hide the rows the user has just picked; an unfocused grid shows
  // them only with dgAlwaysShowSelection.
  bool painted = selected && ((options_ & dgAlwaysShowSelection) || highlight || (inSelection && focused));
  if (updateLock_ != 0) painted = painted && (options_ & dgRowSelect);
  if (!painted) return false;
  if (focused) {
    background = clHighlight;
    font->SetColor(clHighlightText);
  } else if (currentRow && (currentCol || (options_ & dgRowSelect)) &&
             (highlight || (options_ & dgAlwaysShowSelection))) {
    background = clBtnShadow;
    font->SetColor(clHighlightText);
  } else {
    background = clBtnFace;
  }
  state |= gdSelected;
  return true;
}

bool TCustomDBGridEh::IsCellSelected(Integer col, Integer row, bool withBookmark) {
  const TDBGridEhSelectionType kind = selection_->GetSelectionType();
  if (kind == gstAll) return true;
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(col, row, areaCol, areaRow);
  const bool bookmarkKnown = withBookmark && dataLink_->Active();
  if (type.Horz == cahIndicator) {
    if (type.Vert != cavData || !bookmarkKnown) return false;
    return kind == gstRecordBookmarks && selectedRows_->IsCurrentRowSelected();
  }
  if (type.Vert == cavData)
    return bookmarkKnown && selection_->IsDataCellSelected(areaCol, dataLink_->GetDataSet()->GetBookmarkStr());
  return kind == gstColumns && areaCol < columns_->Count() &&
         selection_->Columns()->IndexOf(columns_->Items(areaCol)) >= 0;
}

void TCustomDBGridEh::WriteCellText(TColumnEh* column, const TRect& rect, bool fillRect, Integer dx, Integer dy,
                                    const AnsiString& text, TAlignment alignment, TTextLayout layout, bool multiLine,
                                    bool endEllipsis, Integer leftMargin, Integer rightMargin) {
  TCanvas* canvas = GetCanvas();
  HDC dc = canvas->GetHandle();
  const bool reading = column != nullptr && column->ReadsRightToLeft();
  TRect device;
  if (column == nullptr || column->GetBiDiMode() == bdLeftToRight || !MirroredDeviceRect(canvas, rect, device)) {
    DrawCellText(canvas, rect, fillRect, dx, dy, text, alignment, layout, multiLine, endEllipsis, leftMargin,
                 rightMargin, reading);
    return;
  }
  // Text is laid out in device pixels: under the mirrored mapping it would start at the
  // cell's right edge and run out of it. Left and right trade places instead.
  const TAlignment swapped = alignment == taLeftJustify    ? taRightJustify
                             : alignment == taRightJustify ? taLeftJustify
                                                           : alignment;
  canvas->RequiredState(csFontValid | csBrushValid);  // what the restore below must bring back
  const int saved = SaveDC(dc);
  SetRightToLeftCanvasMapping(canvas, false, GetClientWidth(), std::max(1, GetClientHeight()));
  DrawCellText(canvas, device, fillRect, dx, dy, text, swapped, layout, multiLine, endEllipsis, rightMargin,
               leftMargin, reading);
  RestoreDC(dc, saved);
}

void TCustomDBGridEh::PaintCellButton(TCanvas* canvas, const TRect& rect, TColor background, bool enabled,
                                      bool active, bool flat, Integer pressedPart, TButtonFaceKindEh kind) {
  TRect device;
  if (!MirroredDeviceRect(canvas, rect, device)) {
    DrawEditButtonFace(canvas, rect, background, cbUnchecked, enabled, active, flat, pressedPart, kind);
    return;
  }
  HDC dc = canvas->GetHandle();
  canvas->RequiredState(csFontValid | csBrushValid | csPenValid);  // what the restore brings back
  const int saved = SaveDC(dc);
  SetRightToLeftCanvasMapping(canvas, false, GetClientWidth(), std::max(1, GetClientHeight()));
  DrawEditButtonFace(canvas, device, background, cbUnchecked, enabled, active, flat, pressedPart, kind);
  RestoreDC(dc, saved);
}

void TCustomDBGridEh::PaintCellEditButton(TColumnEh* column, Integer transparency, TBitmap* glyph, TColor color,
                                          bool active, bool flat, bool hot, bool pressed, const TRect& cellRect,
                                          TRect buttonRect, TEditButtonStyleEh style) {
  TCanvas* gridCanvas = GetCanvas();
  HDC gridDc = gridCanvas->GetHandle();
  // A right-to-left column draws its buttons in device pixels: under the mirrored mapping
  // a glyph would come out flipped.
  TRect cell = cellRect;
  TRect deviceButton;
  const bool mirrored = column != nullptr && column->GetBiDiMode() != bdLeftToRight &&
                        MirroredDeviceRect(gridCanvas, buttonRect, deviceButton) &&
                        MirroredDeviceRect(gridCanvas, cellRect, cell);
  int gridSaved = 0;
  if (mirrored) {
    buttonRect = deviceButton;
    gridCanvas->RequiredState(csFontValid | csBrushValid | csPenValid);  // what the restore brings back
    gridSaved = SaveDC(gridDc);
    SetRightToLeftCanvasMapping(gridCanvas, false, GetClientWidth(), std::max(1, GetClientHeight()));
  }
  // A button reaching into the left neighbour is cut at the cell's edge, on the bitmap a
  // faded button is drawn on and on the grid it is filled and blended into alike.
  const bool cut = mirrored ? buttonRect.right > cell.right : buttonRect.left < cell.left;
  TRect target = buttonRect;
  if (cut) {
    target.left = std::max(target.left, cell.left);
    target.right = std::min(target.right, cell.right);
  }
  TCanvas* canvas = gridCanvas;
  if (transparency != 0) {
    canvas = GetButtonBitmap(GetClientWidth(), GetClientHeight())->GetCanvas();
    gridCanvas->GetBrush()->SetColor(color);
    gridCanvas->GetBrush()->SetStyle(bsSolid);
    gridCanvas->FillRect(target);
  }
  HDC dc = canvas->GetHandle();
  const int saved = SaveDC(dc);
  if (cut) IntersectClipRect(dc, cell.left, cell.top, cell.right, cell.bottom);
  if (flat && !ThemesActive()) {
    canvas->GetBrush()->SetColor(hot ? clBtnFace : color);
    canvas->GetBrush()->SetStyle(bsSolid);
    canvas->FillRect(TRect{buttonRect.left, buttonRect.top, buttonRect.left + 1, buttonRect.bottom});
    buttonRect.left += 1;
  }
  if (style == ebsGlyphEh) {
    RECT r = buttonRect;
    if (!flat || ThemesActive()) {
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE);
      InflateRect(&r, -2, -2);
    } else {
      canvas->GetBrush()->SetColor(color);
      canvas->FrameRect(buttonRect);
      InflateRect(&r, -1, -1);
      canvas->GetBrush()->SetColor(clBtnFace);
      canvas->FillRect(r);
    }
    if (glyph != nullptr && !glyph->GetEmpty())
      DrawImageClipped(nullptr, glyph, canvas, TRect(r), 0, 0, taCenter);
  } else {
    PaintCellButton(canvas, buttonRect, color, active, hot, flat, pressed ? 1 : 0, ButtonFaceKindOf(style));
  }
  RestoreDC(dc, saved);
  if (transparency != 0 && target.right > target.left) {
    BLENDFUNCTION blend;
    blend.SourceConstantAlpha = static_cast<BYTE>(transparency == 30 ? 178 : transparency == 80 ? 51 : 255);
    AlphaBlend(gridDc, target.left, target.top, target.right - target.left, target.bottom - target.top, dc,
               target.left, target.top, target.right - target.left, target.bottom - target.top, blend);
  }
  if (mirrored) RestoreDC(gridDc, gridSaved);
}

void TCustomDBGridEh::PaintCellCheckBox(const TRect& rect, TCheckBoxState state, bool enabled, bool flat, TColor) {
  DrawCheckBoxFace(GetCanvas()->GetHandle(), rect, state, false, false, flat, enabled);
}

void TCustomDBGridEh::PaintFocusRect(const TRect& rect) { GetCanvas()->DrawFocusRect(rect); }

bool TCustomDBGridEh::ShowsEditButtons(TColumnEh* column, Integer col, Integer row) {
  if (!column->GetAlwaysShowEditButton()) return false;
  const TEditButtonsShowOptionsEh o = editButtonsShowOptions_;
  if ((o & sebShowOnlyForCurCellEh) && !(row == GetRow() && col == GetCol())) return false;
  if ((o & sebShowOnlyForCurRowEh) && row != GetRow()) return false;
  if ((o & sebShowOnlyWhenGridActiveEh) && !IsFocusedGrid()) return false;
  if ((o & sebShowOnlyWhenDataEditingEh) &&
      !(dataLink_->Active() && (dataLink_->GetDataSet()->State() == dsEdit ||
                                dataLink_->GetDataSet()->State() == dsInsert)))
    return false;
  return true;
}

void TCustomDBGridEh::SetEditButtonsShowOptions(TEditButtonsShowOptionsEh value) {
  if (editButtonsShowOptions_ == value) return;
  editButtonsShowOptions_ = value;
  Invalidate();
}

void TCustomDBGridEh::SetTitleImages(TCustomImageList* value) {
  if (titleImages_ == value) return;
  // The grid hears of the list's changes and of its end: a freed list must not stay behind
  // as a title's image source.
  if (titleImages_ != nullptr) {
    titleImages_->UnRegisterChanges(titleImagesLink_.get());
    titleImages_->RemoveFreeNotification(this);
  }
  titleImages_ = value;
  if (titleImages_ != nullptr) {
    if (titleImagesLink_ == nullptr) {
      titleImagesLink_ = std::make_unique<TChangeLink>();
      titleImagesLink_->OnChange = [this](TObject*) { RequestLayout(); };
    }
    titleImages_->RegisterChanges(titleImagesLink_.get());
    titleImages_->FreeNotification(this);
  }
  RequestLayout();
}

void TCustomDBGridEh::PaintIndicatorTitleSign(Integer, Integer, bool highlighted, const TRect& rect) {
  TCanvas* canvas = GetCanvas();
  if (ThemesActive()) {
    const Integer left = rect.left + (rect.right - rect.left - 7) / 2 + 1;
    const Integer top = rect.top + (rect.bottom - rect.top - 7) / 2;
    const TColor bottom = highlighted ? clWhite : cl3DDkShadow;
    const TColor topColor = MixColors(bottom, clBlack, highlighted ? 7 : 30);
    std::vector<TGradientSegment> segments;
    for (Integer i = 0; i < 4; ++i) segments.push_back({TPoint{i, i}, TPoint{7 - i, i}});
    DrawGradientSegments(canvas->GetHandle(), TPoint{left, top}, segments, bottom, topColor);
    return;
  }
  TCustomImageList* glyphs = TitleGlyphImages();
  DrawImageClipped(glyphs, nullptr, canvas, rect, 2, 0, taCenter);
}

bool TCustomDBGridEh::CanHotTrackCell(Integer col, Integer row) {
  if (col < 0 || row < 0) return false;
  // Hot tracking follows the mouse over every cell (the filter row's buttons light up too);
  // without dghHotTrack no cell is hot, always-shown edit buttons included.
  if (optionsEh_ & dghHotTrack) return true;
  return TCustomGridEh::CanHotTrackCell(col, row);
}
