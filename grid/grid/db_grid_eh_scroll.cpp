// Scrolling the grid means moving the data set: the grid's own vertical scroll bar shows the
// data set's position and moves it, the wheel steps one record, and a scroll position can be
// saved and restored around bulk changes.
#include "grid/grid/db_grid_eh.h"
#include "platform/data/data_set.h"
#include "platform/ui/window/scrollbars.h"

void TCustomDBGridEh::CreateParams(TCreateParams& params) {
  TCustomGridEh::CreateParams(params);
  params.Style |= WS_VSCROLL;
}

Integer TCustomDBGridEh::VisibleDataRowCount() const {
  return std::max<Integer>(GetVisibleRowCount(), 1);
}

void TCustomDBGridEh::UpdateVertScrollBar() {
  if (dataLink_ == nullptr || !HandleAllocated()) return;
  SCROLLINFO old;
  old.fMask = SIF_ALL;
  GetScrollInfo(GetHandle(), SB_VERT, &old);
  SCROLLINFO info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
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
  if (info.nMin != old.nMin || info.nMax != old.nMax || info.nPage != old.nPage || info.nPos != old.nPos)
    SetScrollInfo(GetHandle(), SB_VERT, &info, TRUE);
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
      GetScrollInfo(GetHandle(), SB_VERT, &info);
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
      if (vertTracking_) {
        SCROLLINFO info;
        info.fMask = SIF_ALL;
        GetScrollInfo(GetHandle(), SB_VERT, &info);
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
