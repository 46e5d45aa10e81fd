#include "widgets/list_view.h"

#include "platform/ui/controls/application.h"
#include "platform/ui/native/header.h"
#include "platform/ui/native/listview.h"

namespace widgets {

namespace {

constexpr UINT kCheckedState = 0x2000;
constexpr UINT kUncheckedState = 0x1000;

AnsiString ColumnText(TListItem* item, Integer column) {
  if (column == 0) return item->GetCaption();
  TStrings* sub = item->GetSubItems();
  return column - 1 < sub->Count() ? sub->Strings(column - 1) : AnsiString();
}

}  // namespace

Integer CompareListItemTexts(TListItem* item1, TListItem* item2, Integer column) {
  if (item1 == nullptr || item2 == nullptr || column < 0) return 0;
  const AnsiString a = ColumnText(item1, column), b = ColumnText(item2, column);
  auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  Integer r = 0;
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n && r == 0; ++i)
    r = static_cast<unsigned char>(fold(a[i])) - static_cast<unsigned char>(fold(b[i]));
  if (r == 0) r = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  if (r > 0 && b.empty()) return -1;
  if (r < 0 && a.empty()) return 1;
  return r;
}

TRzListView::TRzListView(TComponent* owner) : TRzFramed<TCustomListView>(owner) {}

void TRzListView::SetFillLastColumn(bool v) {
  fillLastColumn_ = v;
  ResizeLastColumn();
}

void TRzListView::ResizeLastColumn() {
  if (!fillLastColumn_ || GetViewStyle() != vsReport || (ComponentState() & csDestroying)) return;
  TListColumns* columns = GetColumns();
  const Integer count = columns->Count();
  if (count == 0) return;
  GetItems()->BeginUpdate();
  Integer sum = 0;
  for (Integer i = 0; i + 1 < count; ++i) sum += columns->Items(i)->GetWidth();
  Integer available = GetClientWidth();
  if (GetItems()->Count() == 0 || inLoadedStep_) available -= GetSystemMetrics(SM_CXVSCROLL);
  if (sum < available) columns->Items(count - 1)->SetWidth(std::max<Integer>(available - sum, 5));
  GetItems()->EndUpdate();
}

void TRzListView::ShowSortArrowOn(Integer column) {
  arrowColumn_ = column;
  UpdateHeaderFormat();
}

void TRzListView::SetSortArrowDirection(bool ascending) {
  arrowAscending_ = ascending;
  UpdateHeaderFormat();
}

void TRzListView::UpdateHeaderFormat() {
  if (!HandleAllocated()) return;
  HWND header = GetHeaderHandle();
  if (header == nullptr) return;
  const int count = static_cast<int>(SendMessage(header, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    HDITEM item;
    item.mask = HDI_FORMAT;
    SendMessage(header, HDM_GETITEM, i, reinterpret_cast<LPARAM>(&item));
    int fmt = item.fmt & ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == arrowColumn_) fmt |= arrowAscending_ ? HDF_SORTUP : HDF_SORTDOWN;
    if (fmt == item.fmt) continue;
    item.fmt = fmt;
    SendMessage(header, HDM_SETITEM, i, reinterpret_cast<LPARAM>(&item));
  }
}

void TRzListView::Loaded() {
  TRzFramed<TCustomListView>::Loaded();
  if (fillLastColumn_) {
    inLoadedStep_ = true;
    ResizeLastColumn();
    inLoadedStep_ = false;
  }
}

void TRzListView::CreateWnd() {
  TRzFramed<TCustomListView>::CreateWnd();
  const COLORREF c = ColorToRGB(GetColor());
  SendMessage(GetHandle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c));
  SendMessage(GetHandle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c));
  UpdateHeaderFormat();
}

void TRzListView::CMColorChanged(TMessage& m) {
  TRzFramed<TCustomListView>::CMColorChanged(m);
  if (!HandleAllocated()) return;
  const COLORREF c = ColorToRGB(GetColor());
  SendMessage(GetHandle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(c));
  SendMessage(GetHandle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(c));
}

void TRzListView::WMSize(TMessage& m) {
  TRzFramed<TCustomListView>::WMSize(m);
  // Only once the header holds the columns: while the window is being made its sizes are
  // not the columns' yet.
  HWND header = HandleAllocated() ? GetHeaderHandle() : nullptr;
  if (header != nullptr && SendMessage(header, HDM_GETITEMCOUNT, 0, 0) == GetColumns()->Count()) ResizeLastColumn();
}

bool TRzListView::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (TRzFramed<TCustomListView>::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if (!HandleAllocated() || wheelDelta == 0) return true;
  // No image lists here: the icon and small-icon heights stand as the step.
  const int step = GetViewStyle() == vsIcon ? 32 : 16;
  const int pixels = Mouse->GetWheelScrollLines() * step;
  SendMessage(GetHandle(), LVM_SCROLL, 0, wheelDelta < 0 ? pixels : -pixels);
  return true;
}

bool TRzListView::CanChangeCheckState(TListItem* item, bool toBeChecked) {
  bool allow = true;
  if (OnCheckStateChanging) OnCheckStateChanging(this, item, toBeChecked, allow);
  return allow;
}

void TRzListView::CNNotify(TMessage& m) {
  const auto* hdr = reinterpret_cast<const NMHDR*>(m.LParam);
  TRzFramed<TCustomListView>::CNNotify(m);
  if (!GetCheckboxes() || (hdr->code != LVN_ITEMCHANGING && hdr->code != LVN_ITEMCHANGED)) return;
  const auto* nm = reinterpret_cast<const NMLISTVIEW*>(m.LParam);
  const UINT state = nm->uNewState & LVIS_STATEIMAGEMASK;
  if (!(nm->uChanged & LVIF_STATE) || (state != kCheckedState && state != kUncheckedState)) return;
  if (nm->iItem < 0 || nm->iItem >= GetItems()->Count()) return;
  TListItem* item = GetItems()->Item(nm->iItem);
  if (hdr->code == LVN_ITEMCHANGING) {
    if (!CanChangeCheckState(item, state == kCheckedState)) m.Result = 1;
  } else if (OnCheckStateChange) {
    OnCheckStateChange(this, item);
  }
}

void TRzListView::ColClick(TListColumn* column) {
  if (alphaSortAll_) {
    const Integer index = column->GetIndex();
    const bool descending = index == lastSortIndex_;
    CustomSort(
        [index, descending](TListItem* a, TListItem* b, LPARAM) {
          const Integer r = CompareListItemTexts(a, b, index);
          return descending ? -r : r;
        },
        0);
    lastSortIndex_ = descending ? -1 : index;
    arrowColumn_ = index;
    arrowAscending_ = !descending;
    UpdateHeaderFormat();
  }
  TRzFramed<TCustomListView>::ColClick(column);
}

}  // namespace widgets
