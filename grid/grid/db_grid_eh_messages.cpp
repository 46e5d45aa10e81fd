// The data grid's own handling of window and control messages: clicks that open the
// filter-row editor, characters typed while it is open, focus, fonts and colours taken from
// the parent, cancelled mouse modes, the cursor over selection and sizing zones, and the
// frozen columns' sizing zones in the title rows.
#include "grid/grid/db_grid_eh.h"

#include <algorithm>

#include "grid/editors/button_faces.h"
#include "grid/grid/db_grid_eh_filter_edit.h"
#include "grid/grid/grid_cursors_eh.h"
#include "grid/grid/grid_metrics.h"
#include "grid/grid/inplace_edit.h"
#include "platform/data/data_set.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/timers.h"

namespace {

constexpr Integer kColumnSelectZone = 7;  // the lowest pixels of a title that select its column
constexpr WORD kEnChange = 0x300;

}  // namespace

bool TCustomDBGridEh::DispatchInputMessage(TMessage& m) {
  switch (m.Msg) {
    case WM_CHAR: {
      const auto ch = static_cast<unsigned char>(m.WParam);
      if (!filterEditMode_ || (ch != '\b' && ch < 32)) return false;
      // The character belongs to the filter cell: it goes there once and nowhere else.
      PlaceFilterEditor(true);
      if (filterEditor_ != nullptr && filterEditor_->GetVisible())
        PostMessage(filterEditor_->GetHandle(), WM_CHAR, m.WParam, m.LParam);
      m.Result = 0;
      return true;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
      return FilterRowClick(m);
    case WM_SETCURSOR:
      SetCursorMessage(m);
      return true;
    case CM_HINTSHOWPAUSE:
      HintShowPause(m);
      return true;
    case CM_HINTSHOW:
      HintShow(m);
      return true;
    case CM_WANTSPECIALKEY:
      if (m.WParam == VK_ESCAPE && dataLink_->Active() && dataLink_->GetDataSet()->GetModified()) {
        m.Result = 1;
        return true;
      }
      return false;
    case CM_PARENTFONTCHANGED:
      TCustomGridEh::Dispatch(m);
      if (GetParentFont()) {
        // The title and footer fonts follow without giving up ParentFont.
        parentFontGuard_ = true;
        try {
          titleFont_->Assign(GetFont());
          footerFont_->Assign(GetFont());
        } catch (...) {
          parentFontGuard_ = false;
          throw;
        }
        parentFontGuard_ = false;
        RequestLayout();
      }
      return true;
    case CM_PARENTCOLORCHANGED:
      TCustomGridEh::Dispatch(m);
      if (GetParentColor()) {
        footerColor_ = GetColor();
        Invalidate();
      }
      return true;
    case CM_MOUSELEAVE:
      TCustomGridEh::Dispatch(m);
      if ((optionsEh_ & dghHotTrack) && GetHotCell().Y > 0) {
        const Integer row = GetHotCell().Y;
        InvalidateRowOf(row);
        TrackHotCell(-1, -1);
      }
      return true;
    case CM_CANCELMODE:
    case WM_CANCELMODE:
      CancelMouseModes();
      if (m.Msg == CM_CANCELMODE && filterEditor_ != nullptr) filterEditor_->Perform(CM_CANCELMODE, m.WParam, m.LParam);
      return false;
    case WM_COMMAND:
      if (HIWORD(m.WParam) == kEnChange && filterEditor_ != nullptr &&
          reinterpret_cast<HWND>(m.LParam) == (filterEditor_->HandleAllocated() ? filterEditor_->GetHandle() : nullptr)) {
        if (!fillingFilterEditor_ && filterCol_ >= 0 && filterCol_ < columns_->Count() &&
            filterEditor_->GetEditText() != columns_->Items(filterCol_)->GetSTFilter()->GetExpressionText()) {
          // A half-typed expression the parser refuses keeps the last one that parsed.
          try {
            ApplyFilterText(filterCol_);
          } catch (const Exception&) {
          }
        }
        m.Result = 0;
        return true;
      }
      return false;
    case WM_GETDLGCODE:
      TCustomGridEh::Dispatch(m);
      // The flag that takes every key, not 0x80: the base answer already holds 0x80 (the
      // characters), so that would leave the option without effect.
      if (optionsEh_ & dghPreferIncSearch) m.Result |= DLGC_WANTALLKEYS;
      return true;
    case CM_FONTCHANGED:
      TCustomGridEh::Dispatch(m);
      // Columns without a font of their own follow the grid's.
      LockLayout();
      try {
        for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->SyncDefaultFont();
      } catch (...) {
        UnlockLayout();
        throw;
      }
      UnlockLayout();
      return true;
    case CM_SYSCOLORCHANGE:
      TCustomGridEh::Dispatch(m);
      FlushButtonsBitmapCache();
      return true;
    case WM_IME_STARTCOMPOSITION:
      // The composition goes into the cell editor; while a filter cell is typed into it
      // belongs there, and opening the cell editor would take it away.
      TCustomGridEh::Dispatch(m);
      if (!filterEditMode_) SetEditorMode(true);
      return true;
    case CM_DESIGNHITTEST: {
      if (!(ComponentState() & csDesigning)) return false;
      const TPoint p = PointFromLParam(m.LParam);
      m.Result = 0;
      // Default columns of an open data set are made anew from its fields: sizing them
      // would be lost, so the designer keeps the mouse.
      if (ShowsDefaultColumnsOfActiveData()) return true;
      if (IsOverFrozenSizing(p.x, p.y) || IsSizingPointAt(p.x, p.y)) {
        m.Result = 1;
      } else if (rowPanel_ && columns_->IsPersistent()) {
        // The panel's columns are sized and moved inside its title cell.
        const TGridCoord cell = HitTestCell(p.x, p.y);
        Integer areaCol = 0, areaRow = 0;
        if (cell.X >= 0 && cell.Y >= 0) {
          const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
          if (type.Horz == cahData && type.Vert == cavTitle) m.Result = 1;
        }
      }
      return true;
    }
    case WM_ERASEBKGND:
      m.Result = 1;
      return true;
    case WM_SETFOCUS: {
      const auto from = reinterpret_cast<HWND>(m.WParam);
      TInplaceEdit* editor = GetInplaceEditor();
      if (editor == nullptr || !editor->HandleAllocated() || from != editor->GetHandle()) {
        UpdateIme();
        SetIme();
      }
      TCustomGridEh::Dispatch(m);
      if (filterEditMode_ && filterEditor_ != nullptr && filterEditor_->GetVisible() &&
          (!filterEditor_->HandleAllocated() || from != filterEditor_->GetHandle()))
        filterEditor_->SetFocus();
      FocusChangeRepaint();
      return true;
    }
    case WM_KILLFOCUS: {
      // Titles clicked with Ctrl sort when Ctrl is released; a focus that leaves for
      // another window (the Ctrl release goes there) sorts now. The cell editor is part of
      // the grid.
      TInplaceEdit* editor = GetInplaceEditor();
      const auto to = reinterpret_cast<HWND>(m.WParam);
      if (ctrlSorting_ && (editor == nullptr || !editor->HandleAllocated() || to != editor->GetHandle())) {
        ctrlSorting_ = false;
        SortMarkingChanged();
      }
      TCustomGridEh::Dispatch(m);
      FocusChangeRepaint();
      return true;
    }
    case WM_SIZE:
      TCustomGridEh::Dispatch(m);
      if (filterEditMode_) PlaceFilterEditor(false);
      return true;
    default:
      return false;
  }
}

bool TCustomDBGridEh::FilterRowClick(TMessage& m) {
  if ((ComponentState() & csDesigning) || !GetFilterRowVisible()) return false;
  const TPoint p = PointFromLParam(m.LParam);
  const TGridCoord cell = HitTestCell(p.x, p.y);
  if (!IsFilterRowCell(cell.X, cell.Y) || cell.X < indicatorOffset_) return false;
  Integer column = DataColumnOf(cell.X);
  if (rowPanel_) {
    // The panel's filter cell holds every column: the one drawn under the point.
    TRect r;
    GetCellRect(cell.X, cell.Y, r);
    TColumnEh* under = PanelColumnAt(TPoint{p.x - r.left, p.y - r.top});
    column = under != nullptr ? under->GetIndex() : -1;
  }
  if (!IsFilterableColumn(column)) return false;
  if (optionsEh_ & dghClearSelection) ClearSelection();
  EditFilterCell(column);
  // A second press on a cell whose editor was hidden opens it like the first.
  if (m.Msg != WM_RBUTTONDOWN && filterEditor_ != nullptr && filterEditor_->GetVisible()) {
    const TPoint at = filterEditor_->ScreenToClient(ClientToScreen(p));
    filterEditor_->Perform(WM_LBUTTONDOWN, m.WParam, MAKELPARAM(at.x, at.y));
    // Kept after the press went on, so that the editor pairs only a later press with it.
    lastFilterClickTime_ = GetMessageTime();
    lastFilterClickPoint_ = ClientToScreen(p);
  }
  m.Result = 0;
  return true;
}

void TCustomDBGridEh::DefaultHandler(TMessage& m) {
  TCustomGridEh::DefaultHandler(m);
  if (m.Msg != WM_RBUTTONUP || !HandleAllocated()) return;
  const TPoint p = PointFromLParam(m.LParam);
  const TGridCoord cell = HitTestCell(p.x, p.y);
  if (cell.X < 0 || cell.Y < 0) return;
  Integer areaCol = 0;
  Integer areaRow = 0;
  const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
  if (type.Horz != cahData || type.Vert != cavData) return;
  TColumnEh* column = nullptr;
  if (rowPanel_) {
    TRect r;
    GetCellRect(cell.X, cell.Y, r);
    column = PanelColumnAt(TPoint{p.x - r.left, p.y - r.top});
  } else if (areaCol < columns_->Count()) {
    column = columns_->Items(areaCol);
  }
  TPopupMenu* menu = column != nullptr ? column->GetPopupMenu() : nullptr;
  if (menu == nullptr || !menu->GetAutoPopup()) return;
  CancelMouseModes();
  menu->SetPopupComponent(this);
  const TPoint screen = ClientToScreen(p);
  menu->Popup(screen.x, screen.y);
  m.Result = 0;  // handled
}

void TCustomDBGridEh::CancelMouseModes() {
  const Integer state = mouseState_;  // ending the tracking clears it
  EndMouseTracking();
  if (state == 6)
    DrawSizingLine(sizingPos_);
  else if (HandleAllocated())
    KillTimer(GetHandle(), 1);
  mouseState_ = 0;
  // A live sizing has no line for the base grid to erase: its state simply ends.
  if (liveSizing_) SetGridState(grsNormal);
  liveSizing_ = false;
}

// ---- cursors and sizing zones ----

void TCustomDBGridEh::SetCursorMessage(TMessage& m) {
  if ((ComponentState() & csDesigning) && ShowsDefaultColumnsOfActiveData()) {
    // Nothing of such columns is sized or selected in the designer.
    ::SetCursor(Screen->GetCursors(crArrow));
    m.Result = 1;
    return;
  }
  if (LOWORD(m.LParam) != HTCLIENT) return TCustomGridEh::Dispatch(m);
  const TPoint p = GetNCHitPoint();
  if (mouseState_ == 6 || liveSizing_) {
    ::SetCursor(Screen->GetCursors(crHSplit));
    m.Result = 1;
    return;
  }
  if (mouseState_ == 0 && GetGridState() == grsNormal) {
    Integer pos = 0, offset = 0, index = 0;
    if (FrozenSizingTest(p.x, p.y, pos, offset, index) == 6) {
      ::SetCursor(Screen->GetCursors(crHSplit));
      m.Result = 1;
      return;
    }
  }
  if (!(ComponentState() & csDesigning) && dataLink_->Active() && (options_ & dgMultiSelect) &&
      mouseState_ == 0 && GetGridState() == grsNormal && !IsSizingPointAt(p.x, p.y) &&
      !BeginRecordDrag(p.x, p.y, true)) {
    const TGridCoord cell = HitTestCell(p.x, p.y);
    if (cell.X >= 0 && cell.Y >= 0) {
      Integer areaCol = 0, areaRow = 0;
      const TCellAreaTypeEh type = GetCellType(cell.X, cell.Y, areaCol, areaRow);
      if (type.Horz == cahIndicator && type.Vert == cavData && !dataLink_->GetDataSet()->IsEmpty() &&
          IsSelectionTypeAllowed(gstRecordBookmarks)) {
        ::SetCursor(UseRightToLeftAlignment() ? LeftCursorEh() : RightCursorEh());
        m.Result = 1;
        return;
      }
      if ((options_ & dgTitles) && cell.Y == 0 && type.Horz == cahData && areaCol < columns_->Count() &&
          !(options_ & dgRowSelect) && IsSelectionTypeAllowed(gstColumns)) {
        TRect r;
        GetCellRect(cell.X, cell.Y, r);
        if (p.y >= r.bottom - kColumnSelectZone) {
          ::SetCursor(DownCursorEh());
          m.Result = 1;
          return;
        }
      }
    }
  }
  TCustomGridEh::Dispatch(m);
}

bool TCustomDBGridEh::ShowsDefaultColumnsOfActiveData() const {
  return dataLink_->Active() && !columns_->IsPersistent();
}

Integer TCustomDBGridEh::FrozenSizingTest(Integer x, Integer y, Integer& pos, Integer& offset, Integer& index) {
  const TBaseGridOptionsEh options =
      (ComponentState() & csDesigning) ? DesignTimeOptions() : TCustomGridEh::GetOptions();
  if (!(options & bgoColSizing) || TopDataRow() == 0 || !HandleAllocated()) return 0;
  TRect top;
  GetCellRect(0, TopDataRow() - 1, top);
  if (y < 0 || y >= top.bottom) return 0;
  x = LogicalX(x);
  const Integer line = GetLineWidth();
  Integer total = 0;
  for (Integer i = 0; i < indicatorOffset_; ++i) total += GetColWidth(i) + line;
  const Integer half = line <= 6 ? (7 - line) / 2 : 0;
  const Integer zone = std::max<Integer>(line, 7);
  const Integer clientWidth = GetClientWidth();
  for (Integer i = indicatorOffset_; i < GetFixedCols() && i < GetColCount(); ++i) {
    total += GetColWidth(i);
    if (total > clientWidth) {
      index = i;
      break;
    }
    if (x >= total - half && x < total + zone - half) {
      pos = total;
      offset = total - x;
      index = i;
      return 6;
    }
    total += line;
  }
  if (GetFixedCols() > indicatorOffset_ && total - line == clientWidth && x >= clientWidth - half) {
    pos = clientWidth;
    offset = clientWidth - x;
    index = GetFixedCols() - 1;
    return 6;
  }
  return 0;
}

bool TCustomDBGridEh::IsOverFrozenSizing(Integer x, Integer y) {
  Integer pos = 0, offset = 0, index = 0;
  return mouseState_ != 0 || FrozenSizingTest(x, y, pos, offset, index) == 6;
}

Integer TCustomDBGridEh::LogicalX(Integer x) { return UseRightToLeftAlignment() ? GetClientWidth() - x : x; }

void TCustomDBGridEh::DrawSizingLine(Integer pos) {
  if (!HandleAllocated()) return;
  pos = LogicalX(pos);  // mirroring is its own inverse
  TCanvas* canvas = GetCanvas();
  TPen* pen = canvas->GetPen();
  const TPenStyle style = pen->GetStyle();
  const TPenMode mode = pen->GetMode();
  const TColor color = pen->GetColor();
  const Integer width = pen->GetWidth();
  pen->SetStyle(psDot);
  pen->SetMode(pmXor);
  pen->SetColor(clWhite);
  pen->SetWidth(1);
  canvas->MoveTo(pos, 0);
  canvas->LineTo(pos, GetClientHeight());
  pen->SetStyle(style);
  pen->SetMode(mode);
  pen->SetColor(color);
  pen->SetWidth(width);
}

void TCustomDBGridEh::TraceColumnWidth(Integer index, Integer pos, bool frozen) {
  if (index < 0 || index >= GetColCount()) return;
  TRect cell;
  GetCellRect(index, 0, cell);
  const Integer left = UseRightToLeftAlignment() ? GetClientWidth() - cell.right : cell.left;
  const Integer line = GetLineWidth();
  if (autoFitColWidths_ && !(ComponentState() & csDesigning)) {
    // Every column right of the sized one keeps a pixel and its line, and the sized column
    // keeps a pixel's margin before its own line besides.
    TGridMetricsEh metrics;
    ComputeDrawInfo(metrics);
    Integer bound = GetClientWidth();
    if (GetContraColCount() == 0 || frozen) bound = std::min<Integer>(bound, GetGridWidth());
    const Integer k = GetColCount() - index;
    if (pos >= bound - k - k * line) return;
  }
  const Integer width = std::max<Integer>(pos - left, 1);
  if (width == GetColWidth(index)) return;
  SetColWidth(index, width);
  NotifyDesignerModified();
}
