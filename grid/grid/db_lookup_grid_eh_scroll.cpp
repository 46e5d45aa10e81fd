// The lookup grid's vertical scroll bar. It scrolls the list without changing the choice and
// never asks for the focus, so a drop-down list scrolls under the editor that keeps it.
//
// Bar layout (with record numbers a thumb place shows the list from that record on):
//   record numbers known: range 0 .. records - 1, page = data rows, position = the number of
//                         the first shown record - 1 (0 while the list is neither browsed
//                         nor edited);
//   otherwise:            range 0 .. 4, position 0 at the list's beginning, 4 at its end,
//                         2 between; 0 .. 0 while the shown rows are not all filled;
//   inactive list:        range 0 .. 2.
#include <algorithm>

#include "grid/grid/db_grid_eh_scroll_bar.h"
#include "grid/grid/db_lookup_grids_eh.h"
#include "platform/data/data_set.h"
#include "platform/ui/controls/scroll_bar.h"
#include "platform/ui/window/window.h"

namespace {

bool HasRecordNumbers(TDataSet* list) {
  return list->IsSequenced() && list->GetRecNo() > 0 && list->GetRecordCount() >= 0;
}

}  // namespace

void TDBLookupGridEh::UpdateVertScrollBar() {
  TVertDBGridEhScrollBar* bar = GetVertScrollBar();
  if (bar == nullptr || !HandleAllocated()) return;
  SCROLLINFO info{};
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  info.nMin = 0;
  info.nMax = 2;
  TGridDataLinkEh* link = GetDataLink();
  TDataSet* list = ListDataSet();
  if (link->Active() && list != nullptr) {
    if (HasRecordNumbers(list)) {
      info.nMax = std::max<Integer>(list->GetRecordCount() - 1, 0);
      info.nPage = static_cast<UINT>(std::max<Integer>(DataRowCount(), 0));
      const TDataSetState state = list->State();
      info.nPos = state == dsBrowse || state == dsEdit ? std::max<Integer>(list->GetRecNo() - link->GetActiveRecord() - 1, 0) : 0;
    } else if (link->RecordCount() < DataRowCount()) {
      info.nMax = 0;
    } else {
      info.nMax = 4;
      info.nPos = list->Bof() ? 0 : list->Eof() ? 4 : 2;
    }
  }
  TScrollBar* ext = bar->GetExtScrollBar();
  if (ext != nullptr) {
    ext->SetPageSize(0);
    ext->SetParams(info.nPos, info.nMin, info.nMax);
    ext->SetPageSize(static_cast<Integer>(info.nPage));
    info.nMax = info.nMin;
  } else if (!bar->GetVisible()) {
    info.nMax = info.nMin;
  }
  SCROLLINFO old{};
  old.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  GetScrollInfo(GetHandle(), SB_VERT, &old);
  if (info.nMin != old.nMin || info.nMax != old.nMax || info.nPage != old.nPage || info.nPos != old.nPos)
    SetScrollInfo(GetHandle(), SB_VERT, &info, TRUE);
}

void TDBLookupGridEh::ListScrollMessage(TMessage& m) {
  searchText_.clear();
  TGridDataLinkEh* link = GetDataLink();
  TDataSet* list = ListDataSet();
  if (!link->Active() || list == nullptr) return;
  const Integer index = link->GetActiveRecord();
  const Integer count = link->RecordCount();
  const Integer pageUp = 1 - index - count;
  const Integer pageDown = 2 * count - index - 2;
  // Shows the list from the record at place (the bar's position): the current record goes
  // just past the shown rows on the side the list must move to, which scrolls it there.
  auto toPlace = [&](Integer place) {
    const Integer first = list->GetRecNo() - index;
    const Integer target = place + 1;
    if (target < first)
      list->MoveBy(target - list->GetRecNo());
    else if (target > first)
      list->MoveBy(target + std::max<Integer>(link->GetBufferCount(), 1) - 1 - list->GetRecNo());
  };
  switch (LOWORD(m.WParam)) {
    case SB_LINEUP: list->MoveBy(-(index + 1)); break;
    case SB_LINEDOWN: list->MoveBy(count - index); break;
    case SB_PAGEUP: list->MoveBy(pageUp); break;
    case SB_PAGEDOWN: list->MoveBy(pageDown); break;
    case SB_THUMBPOSITION:
      // With record numbers the bar's places are records, not the five places below; a
      // tracking bar has moved the list there already.
      if (HasRecordNumbers(list)) {
        if (!GetVertScrollTracking()) toPlace(static_cast<Integer>(HIWORD(m.WParam)));
        break;
      }
      switch (static_cast<Integer>(HIWORD(m.WParam))) {
        case 0: list->First(); break;
        case 1: list->MoveBy(pageUp); break;
        case 3: list->MoveBy(pageDown); break;
        case 4: list->Last(); break;
        default: break;
      }
      break;
    case SB_THUMBTRACK:
      if (GetVertScrollTracking() && HasRecordNumbers(list)) {
        SCROLLINFO info{};
        info.fMask = SIF_ALL;
        GetVertScrollBar()->QueryScrollInfo(info);
        toPlace(info.nTrackPos);
      }
      break;
    case SB_TOP: list->First(); break;
    case SB_BOTTOM: list->Last(); break;
    default: break;
  }
  // A thumb let go where the list does not go returns to where it is.
  UpdateVertScrollBar();
}
