// Scrolling the grid means moving the data set: the grid's own vertical scroll bar shows the
// data set's position and moves it, the wheel steps one record, and a scroll position can be
// saved and restored around bulk changes.
#include "grid/grid/db_grid_eh.h"
#include "grid/grid/db_grid_inplace_edit.h"
#include "grid/grid/inplace_edit.h"
#include "platform/data/data_set.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/rtl/arith.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/timers.h"
#include "platform/ui/window/scrollbars.h"

namespace {

constexpr UINT_PTR kDragScrollTimer = 1;
// The first auto-scroll tick comes this soon after the mouse leaves the data area.
constexpr Integer kDragScrollFirstInterval = 60;
// The scale the external horizontal bar works on.
constexpr Integer kHorzExtRange = 127;

}  // namespace

void TCustomDBGridEh::CreateParams(TCreateParams& params) {
  TCustomGridEh::CreateParams(params);
  params.Style |= WS_VSCROLL | WS_CLIPCHILDREN;
  flatBorder_ = false;
  if (GetFlat() && GetCtl3D()) {
    params.Style &= ~WS_BORDER;
    params.ExStyle &= ~WS_EX_CLIENTEDGE;
    flatBorder_ = GetBorderStyle() == bsSingle;
  }
}

void TCustomDBGridEh::FlatChangedNotify() {
  if (HandleAllocated()) RecreateWnd();
  RequestLayout();
}

Integer TCustomDBGridEh::VisibleDataRowCount() const {
  return std::max<Integer>(GetVisibleRowCount(), 1);
}

void TCustomDBGridEh::UpdateVertScrollBar() {
  if (dataLink_ == nullptr || vertScrollBar_ == nullptr || !HandleAllocated()) return;
  const TScrollBarVisibleModeEh mode = vertScrollBar_->GetVisibleMode();
  SCROLLINFO old;
  old.fMask = SIF_ALL;
  GetScrollInfo(GetHandle(), SB_VERT, &old);
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  TScrollBar* ext = vertScrollBar_->GetExtScrollBar();
  // An external bar stands in for the own one, whatever the mode: kept disabled on screen,
  // the own bar would narrow the grid, whose new size lays the bar out again, and again.
  if (mode == sbAlwaysShowEh && ext == nullptr) info.fMask |= SIF_DISABLENOSCROLL;
  info.nMin = 0;
  info.nMax = 1;
  info.nPage = 2;
  info.nPos = 0;
  if (dataLink_->Active()) {
    TDataSet* dataSet = dataLink_->GetDataSet();
    if (sumList_->HasRecordNumbers() || dataSet->IsEmpty()) {
      const Integer page = VisibleDataRowCount();
      info.nMin = 1;
      info.nPage = static_cast<UINT>(page);
      info.nMax = std::max<Integer>(sumList_->TotalRecordCount(), 0) + page - 1;
      info.nPos = dataSet->State() > dsEdit ? old.nPos : sumList_->CurrentRecordNumber();
    } else {
      // Without record numbers the thumb has five places: first, page up, middle, page down, last.
      info.nMin = 0;
      info.nPage = 0;
      info.nMax = 4;
      info.nPos = dataSet->Bof() ? 0 : dataSet->Eof() ? 4 : 2;
    }
  }
  const Integer realMax = info.nMax;
  // A hidden bar, or one an external control stands in for, gets no range of its own.
  if (!vertScrollBar_->GetVisible() || ext != nullptr) info.nMax = info.nMin;
  const bool modeChanged = mode != lastVertVisibleMode_;
  if (modeChanged || info.nMin != old.nMin || info.nMax != old.nMax || info.nPage != old.nPage ||
      info.nPos != old.nPos) {
    const bool scrolls = info.nMin < info.nMax && static_cast<Integer>(info.nPage) < info.nMax - info.nMin;
    if (mode == sbAlwaysShowEh && ext == nullptr) {
      ShowScrollBar(GetHandle(), SB_VERT, TRUE);
      SetScrollInfo(GetHandle(), SB_VERT, &info, TRUE);
      EnableScrollBar(GetHandle(), SB_VERT, scrolls ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
    } else {
      if (modeChanged && !scrolls) {
        EnableScrollBar(GetHandle(), SB_VERT, ESB_ENABLE_BOTH);
        ShowScrollBar(GetHandle(), SB_VERT, FALSE);
      }
      SetScrollInfo(GetHandle(), SB_VERT, &info, TRUE);
    }
    lastVertVisibleMode_ = mode;
  }
  if (ext != nullptr) {
    // Through the control's own properties, so that its Position stays what it shows; the
    // page goes last because the range must hold it.
    ext->SetPageSize(0);
    ext->SetParams(info.nPos, std::min<Integer>(info.nMin, realMax), realMax);
    ext->SetPageSize(static_cast<Integer>(info.nPage));
  }
}

Integer TCustomDBGridEh::ExtHorzMaxLeftCol() {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  const Integer fixed = GetFixedCols();
  const Integer last = GetColCount() - 1;
  // Walk back from the last column until the scrollable width is used up.
  Integer maxLeft = last;
  Integer room = m.Horz.ClientExtent - m.Horz.FixedBoundary - GetColWidth(last) - GetLineWidth();
  while (maxLeft > fixed && room - GetColWidth(maxLeft - 1) - GetLineWidth() >= 0) {
    --maxLeft;
    room -= GetColWidth(maxLeft) + GetLineWidth();
  }
  return maxLeft;
}

Integer TCustomDBGridEh::HorzPixelPos() {
  Integer pos = GetHorzCellOffset();
  for (Integer i = GetFixedCols(); i < GetLeftCol(); ++i) pos += GetColWidth(i) + GetLineWidth();
  return pos;
}

Integer TCustomDBGridEh::HorzPixelTravel() {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  Integer total = 0;
  for (Integer i = GetFixedCols(); i < GetColCount(); ++i) total += GetColWidth(i) + GetLineWidth();
  return std::max<Integer>(0, total - (m.Horz.GridLimit - m.Horz.FixedBoundary));
}

void TCustomDBGridEh::UpdateHorzScrollBar() {
  TScrollBar* ext = horzScrollBar_ != nullptr ? horzScrollBar_->GetExtScrollBar() : nullptr;
  if (ext == nullptr || !HandleAllocated()) return;
  const Integer fixed = GetFixedCols();
  const Integer maxLeft = ExtHorzMaxLeftCol();
  if (IsHorzSmoothScroll()) {
    // By pixels, the share is of the pixel travel, so that the end of the content is the
    // end of the scale even with the left column partly scrolled out.
    const Integer travel = HorzPixelTravel();
    const Integer maximum = travel > 0 ? kHorzExtRange : 0;
    ext->SetPageSize(0);
    ext->SetParams(travel > 0 ? std::clamp<Integer>(MulDiv(HorzPixelPos(), kHorzExtRange, travel), 0, maximum) : 0,
                   0, maximum);
    return;
  }
  const bool allShown = GetVisibleColCount() + fixed >= GetColCount();
  const Integer maximum = allShown ? 0 : kHorzExtRange;
  // A left column that cannot move (every column fits) rests at 0 rather than dividing by
  // zero.
  const Integer pos =
      maximum == 0 || maxLeft <= fixed ? 0 : MulDiv(GetLeftCol() - fixed, kHorzExtRange, maxLeft - fixed);
  ext->SetPageSize(0);
  ext->SetParams(std::clamp<Integer>(pos, 0, maximum), 0, maximum);
}

void TCustomDBGridEh::UpdateScrollRanges() {
  TCustomGridEh::UpdateScrollRanges();
  UpdateHorzScrollBar();
}

void TCustomDBGridEh::ScrollBarSettingsChanged(bool vertical) {
  if (!HandleAllocated()) return;
  UpdateScrollRanges();
  if (vertical) {
    UpdateVertScrollBar();
    RequestLayout();
  } else {
    // The axis may have changed between pixels and whole columns.
    if (!IsHorzSmoothScroll()) DropHorzCellOffset();
    RecalcHorzScrollRange();
    UpdateScrollRanges();
  }
}

void TCustomDBGridEh::WMVScroll(TMessage& m) {
  if (!TryFocus() || !dataLink_->Active()) return;
  TDataSet* dataSet = dataLink_->GetDataSet();
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP:
      StepRecords(-(dataLink_->GetActiveRecord() + 1));
      break;
    case SB_LINEDOWN:
      StepRecords(dataLink_->RecordCount() - dataLink_->GetActiveRecord());
      break;
    case SB_PAGEUP:
      StepRecords(-VisibleDataRowCount());
      break;
    case SB_PAGEDOWN:
      StepRecords(VisibleDataRowCount());
      break;
    case SB_THUMBPOSITION: {
      if (skipThumbPosition_) {
        skipThumbPosition_ = false;
        break;
      }
      if (!sumList_->HasRecordNumbers()) {
        switch (static_cast<Integer>(HIWORD(m.WParam))) {
          case 0: dataSet->First(); break;
          case 1: StepRecords(-VisibleDataRowCount()); break;
          case 3: StepRecords(VisibleDataRowCount()); break;
          case 4: dataSet->Last(); break;
          default: break;
        }
        break;
      }
      SCROLLINFO info;
      info.fMask = SIF_ALL;
      vertScrollBar_->QueryScrollInfo(info);
      const Integer count = sumList_->TotalRecordCount();
      if (info.nTrackPos <= 1)
        dataSet->First();
      else if (info.nTrackPos >= count)
        dataSet->Last();
      else
        sumList_->GoToRecordNumber(info.nTrackPos);
      break;
    }
    case SB_THUMBTRACK:
      if (vertScrollBar_->GetTracking()) {
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        vertScrollBar_->QueryScrollInfo(info);
        StepRecords(info.nTrackPos - sumList_->CurrentRecordNumber());
        skipThumbPosition_ = true;
      }
      break;
    case SB_TOP:
      dataSet->First();
      break;
    case SB_BOTTOM:
      dataSet->Last();
      break;
    default:
      break;
  }
}

bool TCustomDBGridEh::WheelToOpenList(TMessage& m) {
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(GetInplaceEditor());
  if (editor == nullptr || !editor->IsEditVisible() || !editor->ListShown()) return false;
  TWinControl* list = editor->StyleList();
  if (list == nullptr || list->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam) == 0) return false;
  m.Result = 1;
  return true;
}

bool TCustomDBGridEh::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (TCustomControl::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if (dataLink_->Active()) StepRecords(wheelDelta > 0 ? -1 : 1);
  return true;
}

void TCustomDBGridEh::SaveScrollPosition() {
  if (!dataLink_->Active()) return;
  const Integer count = dataLink_->RecordCount();
  scrollOffset_ = dataLink_->GetActiveRecord() - count / 2 + (count + 1) % 2;
  dataLink_->MoveBy(-scrollOffset_);
  scrollBookmark_ = dataLink_->GetDataSet()->GetBookmarkStr();
  dataLink_->MoveBy(scrollOffset_);
}

void TCustomDBGridEh::RestoreScrollPosition() {
  if (!dataLink_->Active() || scrollBookmark_.empty()) return;
  dataLink_->GetDataSet()->SetBookmarkStr(scrollBookmark_);
  dataLink_->MoveBy(scrollOffset_);
}

void TCustomDBGridEh::WMHScroll(TMessage& m) {
  // Without a bar of its own the grid keeps no pixel range up to date, and the steps by
  // page and to the ends need it.
  if (IsHorzSmoothScroll()) RecalcHorzScrollRange();
  const Word code = LOWORD(m.WParam);
  const bool thumb = code == SB_THUMBPOSITION || (code == SB_THUMBTRACK && horzScrollBar_->GetTracking());
  TScrollBar* ext = horzScrollBar_->GetExtScrollBar();
  if (thumb && ext != nullptr && ext->HandleAllocated() && m.LParam == reinterpret_cast<LPARAM>(ext->GetHandle()) &&
      IsHorzSmoothScroll()) {
    // The external bar speaks the left column's share on a 0..127 scale, while this axis
    // counts pixels: read as pixels, the thumb would reach no further than 127 of them.
    const Integer share = std::clamp<Integer>(static_cast<SHORT>(HIWORD(m.WParam)), 0, kHorzExtRange);
    const Integer travel = HorzPixelTravel();
    if (travel > 0) ScrollByPixels(MulDiv(share, travel, kHorzExtRange) - HorzPixelPos(), 0);
    m.Result = 0;
    UpdateHorzScrollBar();
    return;
  }
  if (code == SB_THUMBTRACK && horzScrollBar_->GetTracking()) {
    TMessage position = m;
    position.WParam = MAKEWPARAM(SB_THUMBPOSITION, HIWORD(m.WParam));
    TCustomGridEh::Dispatch(position);
    m.Result = position.Result;
  } else {
    TCustomGridEh::Dispatch(m);
  }
  UpdateHorzScrollBar();
}

// --- the data set scrolled ---

void TCustomDBGridEh::RecordsScrolled(Integer distance) {
  // The panel holds the details of one record: a data set moved by other means than the
  // grid's own steps (which close it first) closes it too.
  if (rowDetailPanel_->GetShown() && !detailScrolling_) rowDetailPanel_->SetShown(false);
  if (!HandleAllocated()) return;
  TRect before;
  GetCellRect(0, GetRow(), before);
  before.left = 0;
  before.right = GetClientWidth();
  if (dataLink_->GetActiveRecord() >= GetRowCount() - TopDataRow()) UpdateRowCount();
  const bool barShown = vertScrollBar_->IsShown();
  UpdateVertScrollBar();
  if (barShown != vertScrollBar_->IsShown() && autoFitColWidths_ && !(ComponentState() & csDesigning)) {
    LockLayout();
    UnlockLayoutDeferred();
  }
  SyncCurrentRecord();
  if (rowDetailPanel_->GetActive()) PlaceDetailControl();
  TRect after;
  GetCellRect(0, GetRow(), after);
  after.left = 0;
  after.right = GetClientWidth();
  const RECT r1 = before;
  const RECT r2 = after;
  ValidateRect(GetHandle(), &r1);
  InvalidateRect(GetHandle(), &r1, FALSE);
  InvalidateRect(GetHandle(), &r2, FALSE);
  if (distance != 0) {
    HideEditor();
    struct ShowAgain {
      TCustomDBGridEh* grid;
      ~ShowAgain() {
        if (grid->EditorAlwaysShown()) grid->SetEditorMode(true);
      }
    } showAgain{this};
    bool hideDuplicates = false;
    for (Integer i = 0; i < columns_->Count() && !hideDuplicates; ++i)
      hideDuplicates = columns_->Items(i)->GetHideDuplicates();
    // Moving pixels is only right when every data row has the default height.
    const bool uniformRows = !multiLineRows_ && !OnGetRowHeight && !(optionsEh_ & dghAutoFitRowHeight);
    if (std::abs(distance) > VisibleDataRowCount() || !uniformRows) {
      Invalidate();
    } else {
      const Integer h = defaultDataRowHeight_ + ((options_ & dgRowLines) ? GetLineWidth() : 0);
      TRect area;
      DataAreaRect(area);
      area.left = 0;
      area.right = GetClientWidth();
      const RECT scroll = area;
      ScrollWindowEx(GetHandle(), 0, -h * distance, &scroll, &scroll, nullptr, nullptr, SW_INVALIDATE);
      // The rows that change their look stay invalid wherever the scroll left them.
      RECT moved = r1;
      OffsetRect(&moved, 0, -h * distance);
      InvalidateRect(GetHandle(), &moved, FALSE);
      InvalidateRect(GetHandle(), &r2, FALSE);
      if (optionsEh_ & dghHotTrack) {
        POINT p{};
        ::GetCursorPos(&p);
        const TPoint client = ScreenToClient(TPoint{p.x, p.y});
        TrackHotCell(client.x, client.y);
      }
      if (hideDuplicates) InvalidateRowOf(TopDataRow());
    }
  }
  RepaintFooters();
  if (updateLock_ == 0) Update();
}

// --- geometry of the data area ---

Integer TCustomDBGridEh::DataRowCount() const { return GetRowCount() - TopDataRow(); }

void TCustomDBGridEh::DataArea(TGridCellRect& rect) const {
  rect = TGridCellRect{indicatorOffset_, TopDataRow(), GetColCount() - 1, GetRowCount() - 1};
}

void TCustomDBGridEh::DataAreaRect(TRect& rect) const {
  TGridMetricsEh m;
  ComputeDrawInfo(m);
  TGridCellRect cells;
  DataArea(cells);
  TRect first;
  GetCellRect(0, cells.Top, first);
  rect.left = HasIndicatorColumn() ? GetColWidth(0) + GetLineWidth() : 0;
  rect.top = first.top;
  rect.right = std::min<Integer>(m.Horz.GridBoundary, m.Horz.ClientExtent);
  rect.bottom = std::min<Integer>(m.Vert.GridBoundary, m.Vert.ClientExtent);
}

Integer TCustomDBGridEh::RecNoOfRow(Integer dataRow) {
  if (!dataLink_->Active()) return 0;
  const Integer saved = dataLink_->GetActiveRecord();
  dataLink_->SetActiveRecord(dataRow);
  struct Restore {
    TGridDataLinkEh* link;
    Integer record;
    ~Restore() { link->SetActiveRecord(record); }
  } restore{dataLink_.get(), saved};
  return dataLink_->GetDataSet()->GetRecNo();
}

void TCustomDBGridEh::InvalidateGridRect(const TGridCellRect& rect) {
  if (!HandleAllocated()) return;
  TRect pixels;
  CalcCellRangeRect(rect, pixels, true);
  const RECT r = pixels;
  InvalidateRect(GetHandle(), &r, FALSE);
}

void TCustomDBGridEh::SetActiveBufferRecord(Integer index) {
  savedActiveRecord_ = dataLink_->GetActiveRecord();
  dataLink_->SetActiveRecord(index);
}

void TCustomDBGridEh::RestoreActiveBufferRecord() {
  if (savedActiveRecord_ < 0) return;
  dataLink_->SetActiveRecord(savedActiveRecord_);
  savedActiveRecord_ = -1;
}

Integer TCustomDBGridEh::GetBufferRecordCount() const { return dataLink_->RecordCount(); }

bool TCustomDBGridEh::IsActiveBufferRecord(Integer index) const { return index == dataLink_->GetActiveRecord(); }

// --- drag auto-scroll ---

void TCustomDBGridEh::AutoScrollStep(Integer directions) {
  if (!dataLink_->Active()) return TCustomGridEh::AutoScrollStep(directions);
  if (directions & 4) StepRecords(-(dataLink_->GetActiveRecord() + 1));
  if (directions & 8) StepRecords(dataLink_->RecordCount() - dataLink_->GetActiveRecord());
  if (directions & 3) TCustomGridEh::AutoScrollStep(directions & 3);
}

void TCustomDBGridEh::StartDragScrollTimer(Integer interval) {
  if (!HandleAllocated()) return;
  if (dragScrollInterval_ == interval) return;
  dragScrollInterval_ = interval;
  SetTimer(GetHandle(), kDragScrollTimer, static_cast<UINT>(interval), nullptr);
}

void TCustomDBGridEh::StopDragScrollTimer() {
  if (dragScrollInterval_ < 0) return;
  dragScrollInterval_ = -1;
  if (HandleAllocated()) KillTimer(GetHandle(), kDragScrollTimer);
}

void TCustomDBGridEh::DragScrollMouseMove(Integer x, Integer y) {
  dragScrollPoint_ = TPoint{x, y};
  TRect area;
  DataAreaRect(area);
  const bool outside = y < area.top || y >= area.bottom || x < area.left || x >= area.right;
  if (outside && dragScrollInterval_ < 0) StartDragScrollTimer(kDragScrollFirstInterval);
}

void TCustomDBGridEh::DragScrollTick() {
  if (!dataLink_->Active()) return StopDragScrollTimer();
  if (mouseState_ == 2) return ColumnDragScrollTick();
  if (!rowTracking_ && !cellTracking_ && mouseState_ != 3) return StopDragScrollTimer();
  TRect area;
  DataAreaRect(area);
  const TPoint p = dragScrollPoint_;
  Integer vert = 0, vertDistance = 0, horz = 0, horzDistance = 0;
  if (p.y < area.top) {
    vert = -1;
    vertDistance = area.top - p.y;
  } else if (p.y >= area.bottom) {
    vert = 1;
    vertDistance = p.y - (area.bottom - 1);
  }
  if (p.x < area.left) {
    horz = -1;
    horzDistance = area.left - p.x;
  } else if (p.x >= area.right) {
    horz = 1;
    horzDistance = p.x - (area.right - 1);
  }
  if (vert == 0 && horz == 0) return StopDragScrollTimer();
  const Integer d = std::max(vertDistance, horzDistance);
  {
    LockUpdate();
    struct Unlock {
      TCustomDBGridEh* grid;
      ~Unlock() { grid->UnlockUpdate(); }
    } unlock{this};
    const Integer step = vert * std::min<Integer>(d / 6, 8);
    if (step != 0) {
      if (mouseState_ == 3)
        MoveByRecords(step);
      else
        MoveWithSelection(rowTracking_, step);
    }
    // A row-select grid keeps its current column where it is, so a step would only tell
    // OnColExit and OnColEnter of a change that never happens, on every tick.
    if (horz != 0 && mouseState_ != 1 && !(options_ & dgRowSelect))
      MoveToColumn(GetCurrentColumnIndex() + horz, horz, false);
    if (mouseState_ == 3) ExtendDragRectangle();
  }
  if (updateLock_ == 0) Update();
  StartDragScrollTimer(std::max<Integer>(200 - 15 * d, 0));
}

// --- the paint entry ---

bool& TCustomDBGridEh::BufferedPaintDisabled() {
  static bool disabled = false;
  return disabled;
}

bool TCustomDBGridEh::NeedsBufferedPaint() const { return rowPanel_ || UsesThemedFixedCells(); }

void TCustomDBGridEh::WMPaintEh(TMessage& m) {
  if (IsPaintLocked()) return;
  focusedAtPaint_ = HasInputFocus();
  if (NeedsBufferedPaint() && !BufferedPaintDisabled()) bufferedPaint_ = true;
  if (!bufferedPaint_ || m.WParam != 0) return TCustomGridEh::Dispatch(m);
  const Integer width = std::max<Integer>(GetClientWidth(), 1);
  const Integer height = std::max<Integer>(GetClientHeight(), 1);
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
  PAINTSTRUCT ps{};
  HRGN clip = nullptr;
  // Frees what the paint made, also when a painter throws.
  struct Cleanup {
    HWND wnd;
    PAINTSTRUCT& ps;
    HDC memory;
    HBITMAP bitmap;
    HGDIOBJ oldBitmap;
    HRGN& clip;
    bool began = false;
    ~Cleanup() {
      if (began) EndPaint(wnd, &ps);
      SelectObject(memory, oldBitmap);
      DeleteDC(memory);
      DeleteObject(bitmap);
      if (clip != nullptr) DeleteObject(clip);
    }
  } cleanup{GetHandle(), ps, memory, bitmap, oldBitmap, clip};
  HDC dc = BeginPaint(GetHandle(), &ps);
  cleanup.began = true;
  const RECT r = ps.rcPaint;
  clip = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  SelectClipRgn(memory, clip);
  SendMessage(GetHandle(), WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory), 0);
  SelectClipRgn(memory, clip);
  TMessage inner{WM_PAINT, reinterpret_cast<WPARAM>(memory), 0, 0};
  TCustomGridEh::Dispatch(inner);
  // The whole client area: the paint context clips it to what needs painting.
  BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
}

void TCustomDBGridEh::PaintFlatBorder() {
  if (!flatBorder_ || !HandleAllocated()) return;
  HDC dc = GetWindowDC(GetHandle());
  RECT r{};
  GetWindowRect(GetHandle(), &r);
  OffsetRect(&r, -r.left, -r.top);
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  const bool horz = horzScrollBar_->IsShown() && horzScrollBar_->GetExtScrollBar() == nullptr;
  const bool vert = vertScrollBar_->IsShown() && vertScrollBar_->GetExtScrollBar() == nullptr;
  if (horz && vert) {
    // The size-box corner between the two bars gets a button-face edge on its left and top.
    RECT client{};
    ::GetClientRect(GetHandle(), &client);
    POINT origin{0, 0};
    ::ClientToScreen(GetHandle(), &origin);
    RECT window{};
    GetWindowRect(GetHandle(), &window);
    const int x = origin.x - window.left + client.right - 1;
    const int y = origin.y - window.top + client.bottom - 1;
    const int w = GetSystemMetrics(SM_CXVSCROLL);
    const int h = GetSystemMetrics(SM_CYHSCROLL);
    HPEN pen = CreatePen(PS_SOLID, 1, ColorToRGB(clBtnFace));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x, y + h, nullptr);
    LineTo(dc, x, y);
    LineTo(dc, x + w, y);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  ReleaseDC(GetHandle(), dc);
}
