// Cell tooltips: a title, data or footer cell whose text does not fit shows the whole text in
// a hint window laid exactly over the cell, without the hint pause; like any hint it goes
// after the hint hide pause. A title with a Hint of its own shows that hint instead, after
// the usual pause.
#include "grid/grid/db_grid_eh.h"

#include <algorithm>
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/grid_resources_eh.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/input.h"

namespace {

// Whether text overflows rect when drawn in font on canvas (wrapping words with wordWrap);
// gives the measured extent.
bool TextExceedsRect(TCanvas* canvas, TFont* font, const AnsiString& text, const TRect& rect, bool wordWrap,
                     Integer rowSpacing, Integer& textWidth, Integer& textHeight) {
  const Integer width = std::max<Integer>(rect.right - rect.left - (wordWrap ? 2 : 0) - 2, 1);
  canvas->SetFont(font);
  TRect r{0, 0, width, 0};
  AnsiString copy = text;
  canvas->TextRect(r, copy, tfCalcRect | tfNoPrefix | (wordWrap ? tfWordBreak : tfSingleLine));
  textWidth = r.right - r.left;
  textHeight = r.bottom - r.top;
  return textWidth > width || textHeight > rect.bottom - rect.top - rowSpacing + 1;
}

// The left edge of a tooltip over rect for the alignment; cellRight is the usable right edge.
Integer HintLeft(TAlignment alignment, const TRect& rect, Integer cellRight, Integer textWidth) {
  switch (alignment) {
    case taRightJustify: return cellRight - textWidth - 6;
    case taCenter: return cellRight + textWidth / 2 - textWidth - (cellRight - rect.left - 4) / 2 - 5;
    default: return rect.left - 1;
  }
}

}  // namespace

TFont* TCustomDBGridEh::DataHintFont() {
  if (dataHintFont_ == nullptr) dataHintFont_ = std::make_unique<TFont>();
  return dataHintFont_.get();
}

AnsiString TCustomDBGridEh::GetCellToolTipText(TColumnEh* column) {
  auto pickAt = [&](Integer index) {
    TStrings* picks = column->GetPickList();
    return index >= 0 && index < picks->Count() ? picks->Strings(index) : AnsiString();
  };
  switch (column->GetValueKind()) {
    case cvkImageList: {
      TField* field = column->GetField();
      return field != nullptr ? pickAt(column->GetKeyList()->IndexOf(field->GetEditText())) : AnsiString();
    }
    case cvkCheckboxes: return pickAt(static_cast<Integer>(column->GetCheckboxState()));
    default: return column->GetField() != nullptr ? column->GetDisplayText() : AnsiString();
  }
}

void TCustomDBGridEh::DefaultDataHint(TGridCoord cell, TDBGridEhDataHintParams& params, TColumnEh* column) {
  AnsiString text = GetCellToolTipText(column);
  TRect rect = params.CursorRect;
  TRect cellRect;
  GetCellRect(cell.X, cell.Y, cellRect);
  if (rowPanel_) cellRect = PanelColumnRect(column->GetIndex(), cellRect);
  Integer usableRight = cellRect.right;
  if (column->GetAlwaysShowEditButton()) {
    usableRight -= column->EditButtonsWidth();
    rect.right = std::min(rect.right, usableRight);
    if (params.HintPos.x >= usableRight) {
      params.HintStr.clear();
      return;
    }
  }
  // The image drawn beside the text takes the cell's left, so the text is measured and the
  // tooltip laid from where the text starts. (No data set here is shown as a tree, so the
  // first column has no tree indent to leave room for.)
  if (TCustomImageList* images = column->GetImageList(); images != nullptr && column->GetShowImageAndText())
    rect.left += images->GetWidth() + 5;
  const TColumnValueKindEh kind = column->GetValueKind();
  TAlignment alignment = column->GetAlignment();
  if (kind == cvkImageList || kind == cvkCheckboxes) alignment = taLeftJustify;
  const bool wordWrap = column->GetWordWrap() && column->HeightExceedsLine(cellRect.bottom - cellRect.top);
  TFont* font = params.HintFont != nullptr ? params.HintFont : DataHintFont();
  font->Assign(column->GetFont());
  TColCellParamsEh cp;
  cp.Background = GetCanvas()->GetBrush()->GetColor();
  cp.Font = font;
  cp.State = 0;
  cp.Alignment = alignment;
  cp.Text = text;
  cp.Col = cell.X;
  cp.Row = cell.Y;
  GetCellParams(column, font, cp.Background, 0);
  column->GetColCellParams(false, cp);
  text = cp.Text;
  alignment = cp.Alignment;
  Integer textWidth = 0, textHeight = 0;
  const TRect usable{rect.left, rect.top, usableRight, rect.bottom};
  const bool exceeds =
      TextExceedsRect(GetCanvas(), font, text, usable, wordWrap, GetRowTextSpacing(), textWidth, textHeight);
  const bool show = kind == cvkImageList || kind == cvkCheckboxes || exceeds ||
                    (alignment == taRightJustify && rect.right < usableRight - 2);
  if (!show) {
    params.HintStr.clear();
    return;
  }
  params.HintStr = text;
  params.CursorRect = rect;
  // Laid from where the cell is drawn, also reading right to left (the rectangle is not
  // mirrored back), so the tooltip covers its cell.
  const Integer gap = GetFlat() ? 2 : 1;
  params.HintPos = TPoint{HintLeft(alignment, rect, usableRight, textWidth), rect.top - gap};
  if (wordWrap) params.HintMaxWidth = rect.right - rect.left - 4;
}

void TCustomDBGridEh::HintShowPause(TMessage& m) {
  auto* pause = reinterpret_cast<Integer*>(m.LParam);
  POINT screen{};
  ::GetCursorPos(&screen);
  const TPoint p = ScreenToClient(TPoint{screen.x, screen.y});
  const TGridCoord cell = HitTestCell(p.x, p.y);
  Integer areaCol = 0, areaRow = 0;
  if (cell.X < indicatorOffset_ || cell.Y < 0) return TCustomGridEh::Dispatch(m);
  const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
  if (type.Horz != cahData || areaCol >= columns_->Count()) return TCustomGridEh::Dispatch(m);
  TColumnEh* column = columns_->Items(areaCol);
  TRect r;
  GetCellRect(cell.X, cell.Y, r);
  bool processed = false;
  Integer hintPause = Application->GetHintPause();
  const TPoint inCell{p.x - r.left, p.y - r.top};
  if (OnHintShowPause) OnHintShowPause(this, p, cell, inCell, column, hintPause, processed);
  if (!processed && column->OnHintShowPause)
    column->OnHintShowPause(column, p, cell, inCell, column, hintPause, processed);
  if (!processed) {
    hintPause = Application->GetHintPause();
    TColumnTitleEh* title = column->GetTitle();
    if (type.Vert == cavFooter && footerRowCount_ > 0 && column->FooterOfRow(areaRow)->GetToolTips())
      hintPause = 0;
    else if (type.Vert == cavData && dataLink_->Active() && column->GetToolTips())
      hintPause = 0;
    else if (type.Vert == cavTitle && cell.Y == TitleRowCount() - 1 && title->GetToolTips() && title->Hint.empty())
      hintPause = 0;
  }
  if (pause != nullptr) *pause = hintPause;
  m.Result = 0;
}

void TCustomDBGridEh::HintShow(TMessage& m) {
  TCustomGridEh::Dispatch(m);
  if (m.Result != 0) return;
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  const TGridCoord cell = HitTestCell(info->CursorPos.x, info->CursorPos.y);
  if (cell.X < indicatorOffset_ || cell.Y < 0) return;
  Integer areaCol = 0, areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
  if (type.Horz != cahData || areaCol >= columns_->Count()) return;
  TColumnEh* column = columns_->Items(areaCol);
  TColumnTitleEh* title = column->GetTitle();
  TRect rect;
  GetCellRect(cell.X, cell.Y, rect);
  if (type.Vert == cavTitle && cell.Y == TitleRowCount() - 1 && !title->Hint.empty()) {
    info->HintStr = title->Hint.substr(0, title->Hint.find('|'));
    info->CursorRect = rect;
    return;
  }
  if (GetCapture() == GetHandle() || GetKeyState(VK_CONTROL) < 0) return;
  if (rowPanel_) {
    // A panel row holds several columns: the one under the mouse gives the tooltip.
    column = PanelColumnAt(TPoint{info->CursorPos.x - rect.left, info->CursorPos.y - rect.top});
    if (column == nullptr) return;
    title = column->GetTitle();
    rect = PanelColumnRect(column->GetIndex(), rect);
  }
  info->HintWindowClass = THintWindowClass::Of<grid_eh::TToolTipsWindow>();
  info->HintData = DataHintFont();
  Integer cellRight = rect.left + column->GetWidth();
  AnsiString text;
  TAlignment alignment = taLeftJustify;
  bool wordWrap = false;
  TFont* font = nullptr;
  if (type.Vert == cavTitle && title->GetToolTips()) {
    const Integer marker = title->GetSortMarker() != smNoneEh ? title->SortMarkerWidth() : 0;
    if (marker > 2) {
      rect.right -= marker - 2;
      cellRight -= marker - 2;
    }
    text = title->GetCaption();
    if (THeadTreeNode* leaf = IsMultiTitle() ? LeafOf(areaCol) : nullptr) {
      text = leaf->Text;
      rect.top = rect.bottom - leaf->Height + 1;
      // Above the leaf lies a group band, which has no tooltip: the grid's own hint stays.
      if (info->CursorPos.y < rect.top) return;
    }
    wordWrap = IsMultiTitle() || titleHeight_ != 0 || titleLines_ != 0;
    alignment = title->GetAlignment();
    font = title->GetFont();
    if (title->GetOrientation() == tohVertical) {
      wordWrap = false;
      rect = TRect{rect.left, rect.top, rect.left + (rect.bottom - rect.top), rect.top + (rect.right - rect.left)};
    }
  } else if (type.Vert == cavData && dataLink_->Active()) {
    const Integer saved = dataLink_->GetActiveRecord();
    struct Restore {
      TGridDataLinkEh* link;
      Integer record;
      ~Restore() { link->SetActiveRecord(record); }
    } restore{dataLink_.get(), saved};
    if (areaRow >= dataLink_->RecordCount()) return;
    dataLink_->SetActiveRecord(areaRow);
    TDBGridEhDataHintParams params;
    params.HintPos = info->HintPos;
    params.HintPos = ScreenToClient(info->HintPos);
    params.HintMaxWidth = info->HintMaxWidth;
    params.HintColor = info->HintColor;
    params.ReshowTimeout = info->ReshowTimeout;
    params.HideTimeout = info->HideTimeout;
    params.CursorRect = rect;
    params.HintFont = DataHintFont();
    if (Screen != nullptr) params.HintFont->Assign(Screen->GetHintFont());
    bool processed = false;
    const TPoint inCell{info->CursorPos.x - rect.left, info->CursorPos.y - rect.top};
    if (OnDataHintShow) OnDataHintShow(this, info->CursorPos, cell, inCell, column, params, processed);
    if (!processed && column->OnDataHintShow)
      column->OnDataHintShow(column, info->CursorPos, cell, inCell, column, params, processed);
    if (!processed && column->GetToolTips()) {
      params.HintPos = info->CursorPos;
      DefaultDataHint(cell, params, column);
    }
    info->CursorRect = params.CursorRect;
    info->HintPos = ClientToScreen(params.HintPos);
    info->HintMaxWidth = params.HintMaxWidth;
    info->HintColor = params.HintColor;
    info->ReshowTimeout = params.ReshowTimeout;
    info->HideTimeout = params.HideTimeout;
    info->HintStr = params.HintStr;
    return;
  } else if (type.Vert == cavFooter && column->FooterOfRow(areaRow)->GetToolTips()) {
    TColumnFooterEh* footer = column->FooterOfRow(areaRow);
    font = footer->GetFont();
    // Measured as the footer painter draws it: it wraps only when rows hold several lines.
    wordWrap = footer->GetWordWrap() && multiLineRows_;
    alignment = footer->GetAlignment();
    GetFooterText(areaRow, column, text);
  } else {
    return;
  }
  DataHintFont()->Assign(font);
  Integer textWidth = 0, textHeight = 0;
  const bool exceeds =
      TextExceedsRect(GetCanvas(), font, text, rect, wordWrap, GetRowTextSpacing(), textWidth, textHeight);
  if (exceeds || (alignment == taRightJustify && rect.right < cellRight - 2)) {
    info->HintStr = text;
    info->CursorRect = rect;
    const Integer gap = GetFlat() ? 2 : 1;
    // Cell rectangles reading right to left are already where the cell is drawn; mirroring
    // the left once more would put the tooltip on the other side of the grid.
    const Integer left = HintLeft(alignment, rect, cellRight, textWidth);
    info->HintPos = ClientToScreen(TPoint{left, rect.top - gap});
    if (wordWrap) info->HintMaxWidth = rect.right - rect.left - 4;
  } else {
    info->HintStr.clear();
  }
}
