#include "platform/ui/controls/list_view.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/classes/class_registry.h"
#include "platform/classes/filer.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/consts.h"
#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/native/header.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"

namespace {

int LvFormat(TAlignment a) {
  switch (a) {
    case taRightJustify: return LVCFMT_RIGHT;
    case taCenter: return LVCFMT_CENTER;
    default: return LVCFMT_LEFT;
  }
}

}  // namespace

// ---- TListColumn ----

TListColumn::TListColumn(TCollection* collection) : TCollectionItem(collection) {}

TCustomListView* TListColumn::View() {
  auto* cols = dynamic_cast<TListColumns*>(GetCollection());
  return cols != nullptr ? cols->GetOwnerView() : nullptr;
}

void TListColumn::SetCaption(const AnsiString& value) {
  if (caption_ == value) return;
  caption_ = value;
  Changed(false);
}

Integer TListColumn::GetWidth() {
  TCustomListView* view = View();
  if (view != nullptr && view->HandleAllocated() && !view->updatingColumns_ && GetIndex() >= 0) {
    width_ = static_cast<Integer>(SendMessage(view->GetHandle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(GetIndex()), 0));
  }
  return width_;
}

void TListColumn::SetWidth(Integer value) {
  TCustomListView* view = View();
  if (value < 0 && view != nullptr && view->HandleAllocated()) {
    // Fit to the texts now; the fitted width is what the column keeps.
    SendMessage(view->GetHandle(), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(GetIndex()),
                MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(value)), 0));
    GetWidth();
    return;
  }
  if (value < 0) return;
  if (minWidth_ > 0) value = std::max(value, minWidth_);
  if (maxWidth_ > 0) value = std::min(value, maxWidth_);
  if (value == width_) return;
  width_ = value;
  Changed(false);
}

void TListColumn::SetAlignment(TAlignment value) {
  if (alignment_ == value) return;
  alignment_ = value;
  Changed(false);
}

void TListColumn::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  Changed(false);
}

void TListColumn::SetImageIndex(Integer value) {
  if (imageIndex_ == value) return;
  imageIndex_ = value;
  Changed(false);
}

void TListColumn::Assign(TPersistent* source) {
  if (auto* c = dynamic_cast<TListColumn*>(source)) {
    caption_ = c->caption_;
    width_ = c->GetWidth();
    alignment_ = c->alignment_;
    autoSize_ = c->autoSize_;
    imageIndex_ = c->imageIndex_;
    minWidth_ = c->minWidth_;
    maxWidth_ = c->maxWidth_;
    Tag = c->Tag;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

AnsiString TListColumn::GetDisplayName() { return caption_.empty() ? TCollectionItem::GetDisplayName() : caption_; }

TListColumns::TListColumns(TCustomListView* owner) : TCollection(ItemClassOf<TListColumn>()), owner_(owner) {
  PropName = "Columns";
}
TListColumns::~TListColumns() = default;
TPersistent* TListColumns::GetOwner() { return owner_; }
void TListColumns::Update(TCollectionItem*) {
  if (owner_ != nullptr) owner_->UpdateColumns();
}

// ---- TListItem ----

TListItem::TListItem(TListItems* owner) : owner_(owner), subItems_(std::make_unique<TStringList>()) {
  subItems_->OnChange = [this](TObject* s) { SubItemsChanged(s); };
}

TListItem::~TListItem() { subItems_->OnChange = nullptr; }

TCustomListView* TListItem::GetListView() const { return owner_ != nullptr ? owner_->GetOwnerView() : nullptr; }

bool TListItem::Shared() const { return index_ >= 0; }

Integer TListItem::GetIndex() const {
  if (Shared()) return index_;
  return owner_ != nullptr ? owner_->IndexOf(this) : -1;
}

HWND TListItem::Window() const {
  TCustomListView* view = GetListView();
  return view != nullptr && view->HandleAllocated() ? view->GetHandle() : nullptr;
}

void TListItem::SetCaption(const AnsiString& value) {
  caption_ = value;
  // What OnData gives a shared item is asked for again whenever it is needed.
  if (Shared()) return;
  if (HWND h = Window()) {
    LVITEMA it;
    it.iSubItem = 0;
    it.pszText = caption_.data();
    SendMessage(h, LVM_SETITEMTEXTA, static_cast<WPARAM>(GetIndex()), reinterpret_cast<LPARAM>(&it));
  }
}

void TListItem::SubItemsChanged(TObject*) {
  if (Shared()) return;
  HWND h = Window();
  if (h == nullptr) return;
  const Integer index = GetIndex();
  if (index < 0) return;
  const Integer columns = std::max<Integer>(GetListView()->GetColumns()->Count(), subItems_->Count() + 1);
  for (Integer k = 0; k + 1 < columns; ++k) {
    AnsiString text = k < subItems_->Count() ? subItems_->Strings(k) : AnsiString();
    LVITEMA it;
    it.iSubItem = k + 1;
    it.pszText = text.data();
    SendMessage(h, LVM_SETITEMTEXTA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
  }
}

bool TListItem::GetState(UINT mask) {
  if (Shared()) {
    // The window keeps the selection of the index; the state image is what OnData gave.
    HWND h = Window();
    const UINT kept = h != nullptr ? static_cast<UINT>(SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(index_),
                                                                   LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED))
                                   : 0;
    state_ = kept | (stateIndex_ >= 0 ? INDEXTOSTATEIMAGEMASK(static_cast<UINT>(stateIndex_ + 1) & 0xF) : 0);
    return (state_ & mask) != 0;
  }
  if (HWND h = Window()) {
    state_ = static_cast<UINT>(SendMessage(h, LVM_GETITEMSTATE, static_cast<WPARAM>(GetIndex()), 0xFFFF));
  }
  return (state_ & mask) != 0;
}

void TListItem::SetState(UINT state, UINT mask) {
  if (Shared() && (mask & LVIS_STATEIMAGEMASK)) {
    stateIndex_ = static_cast<Integer>((state & LVIS_STATEIMAGEMASK) >> 12) - 1;
    mask &= ~LVIS_STATEIMAGEMASK;
    if (mask == 0) return;
  }
  if (HWND h = Window()) {
    LVITEMA it;
    it.state = state;
    it.stateMask = mask;
    SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(GetIndex()), reinterpret_cast<LPARAM>(&it));
    return;
  }
  if ((state & mask & LVIS_FOCUSED) && owner_ != nullptr) {
    for (auto& other : owner_->items_) other->state_ &= ~LVIS_FOCUSED;
  }
  state_ = (state_ & ~mask) | (state & mask);
}

bool TListItem::GetChecked() { return GetStateIndex() == 1; }

void TListItem::SetChecked(bool value) { SetStateIndex(value ? 1 : 0); }

Integer TListItem::GetStateIndex() {
  if (Shared()) return stateIndex_;
  GetState(0);
  return static_cast<Integer>((state_ & LVIS_STATEIMAGEMASK) >> 12) - 1;
}

void TListItem::SetStateIndex(Integer value) {
  value = std::clamp<Integer>(value, -1, 14);
  SetState(INDEXTOSTATEIMAGEMASK(static_cast<UINT>(value + 1)), LVIS_STATEIMAGEMASK);
}

TPoint TListItem::GetPosition() {
  POINT p{};
  if (HWND h = Window()) SendMessage(h, LVM_GETITEMPOSITION, static_cast<WPARAM>(GetIndex()), reinterpret_cast<LPARAM>(&p));
  return Point(p.x, p.y);
}

void TListItem::SetPosition(const TPoint& value) {
  if (HWND h = Window())
    SendMessage(h, LVM_SETITEMPOSITION, static_cast<WPARAM>(GetIndex()),
                MAKELPARAM(static_cast<WORD>(value.x), static_cast<WORD>(value.y)));
}

bool TListItem::GetSelected() { return GetState(LVIS_SELECTED); }
void TListItem::SetSelected(bool value) { SetState(value ? LVIS_SELECTED : 0, LVIS_SELECTED); }
bool TListItem::GetFocused() { return GetState(LVIS_FOCUSED); }
void TListItem::SetFocused(bool value) { SetState(value ? LVIS_FOCUSED : 0, LVIS_FOCUSED); }

void TListItem::SetImageIndex(Integer value) {
  imageIndex_ = value;
  if (Shared()) return;
  if (HWND h = Window()) {
    LVITEMA it;
    it.mask = LVIF_IMAGE;
    it.iItem = GetIndex();
    it.iImage = value;
    SendMessage(h, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&it));
  }
}

TRect TListItem::DisplayRect(TDisplayCode code) {
  TRect r{};
  if (HWND h = Window()) {
    r.left = static_cast<LONG>(code);
    SendMessage(h, LVM_GETITEMRECT, static_cast<WPARAM>(GetIndex()), reinterpret_cast<LPARAM>(&r));
  }
  return r;
}

void TListItem::MakeVisible(bool partialOK) {
  if (HWND h = Window()) SendMessage(h, LVM_ENSUREVISIBLE, static_cast<WPARAM>(GetIndex()), partialOK ? TRUE : FALSE);
}

void TListItem::Delete() {
  if (owner_ != nullptr) owner_->Delete(GetIndex());
}

void TListItem::Assign(TPersistent* source) {
  if (auto* item = dynamic_cast<TListItem*>(source)) {
    SetCaption(item->caption_);
    data_ = item->data_;
    SetImageIndex(item->imageIndex_);
    subItems_->Assign(item->subItems_.get());
    item->GetState(0);
    SetState(item->state_, LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK);
    return;
  }
  TPersistent::Assign(source);
}

// ---- TListItems ----

TListItems::TListItems(TCustomListView* owner) : owner_(owner) {}
TListItems::~TListItems() = default;

Integer TListItems::Count() const {
  return owner_->ownerData_ ? ownerCount_ : static_cast<Integer>(items_.size());
}

void TListItems::SetCount(Integer value) {
  if (!owner_->ownerData_) return;
  ownerCount_ = std::max<Integer>(value, 0);
  if (owner_->HandleAllocated())
    SendMessage(owner_->GetHandle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(ownerCount_), 0);
}

TListItem* TListItems::Item(Integer index) const {
  if (index < 0 || index >= Count()) throw EListError(rtlmsg::SListIndexError, {index});
  if (owner_->ownerData_) return owner_->OwnerDataItem(owner_->sharedItem_, index);
  return items_[static_cast<size_t>(index)].get();
}

Integer TListItems::IndexOf(const TListItem* item) const {
  if (item != nullptr && item->Shared()) return item->index_;
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == item) return static_cast<Integer>(i);
  }
  return -1;
}

void TListItems::InsertNative(Integer index, TListItem* item) {
  if (!owner_->HandleAllocated()) return;
  HWND h = owner_->GetHandle();
  LVITEMA it;
  it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE | LVIF_STATE;
  it.iItem = index;
  it.pszText = item->caption_.data();
  it.lParam = reinterpret_cast<LPARAM>(item);
  it.iImage = item->imageIndex_;
  it.state = item->state_;
  it.stateMask = LVIS_SELECTED | LVIS_FOCUSED | LVIS_STATEIMAGEMASK;
  SendMessage(h, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it));
  item->SubItemsChanged(nullptr);
}

TListItem* TListItems::Insert(Integer index) {
  if (index < 0 || index > Count()) throw EListError(rtlmsg::SListIndexError, {index});
  // The program holds owner data: the list only grows by one.
  if (owner_->ownerData_) {
    SetCount(Count() + 1);
    return Item(index);
  }
  auto item = std::make_unique<TListItem>(this);
  if (owner_->GetCheckboxes()) item->state_ |= INDEXTOSTATEIMAGEMASK(1);
  TListItem* raw = item.get();
  items_.insert(items_.begin() + index, std::move(item));
  InsertNative(index, raw);
  return raw;
}

TListItem* TListItems::Add() { return Insert(Count()); }

void TListItems::Delete(Integer index) {
  if (index < 0 || index >= Count()) throw EListError(rtlmsg::SListIndexError, {index});
  if (owner_->HandleAllocated()) SendMessage(owner_->GetHandle(), LVM_DELETEITEM, static_cast<WPARAM>(index), 0);
  if (owner_->ownerData_) {
    --ownerCount_;
    return;
  }
  items_.erase(items_.begin() + index);
}

void TListItems::Clear() {
  if (owner_->HandleAllocated()) SendMessage(owner_->GetHandle(), LVM_DELETEALLITEMS, 0, 0);
  items_.clear();
  ownerCount_ = 0;
}

void TListItems::BeginUpdate() { ++updateCount_; }

void TListItems::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && owner_->HandleAllocated())
    InvalidateRect(owner_->GetHandle(), nullptr, TRUE);
}

void TListItems::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TListItems*>(source)) {
    BeginUpdate();
    Clear();
    for (const auto& it : other->items_) Add()->Assign(it.get());
    EndUpdate();
    return;
  }
  TPersistent::Assign(source);
}

namespace {

void WriteInt(TStream& s, std::int32_t v) { s.WriteBuffer(&v, sizeof v); }
std::int32_t ReadInt(TStream& s) {
  std::int32_t v = 0;
  s.ReadBuffer(&v, sizeof v);
  return v;
}
void WriteText(TStream& s, const AnsiString& text) {
  WriteInt(s, static_cast<std::int32_t>(text.size()));
  if (!text.empty()) s.WriteBuffer(text.data(), static_cast<Integer>(text.size()));
}
// A length beyond what is left is a damaged block, refused before anything is allocated.
std::int32_t ReadCount(TStream& s) {
  const std::int32_t n = ReadInt(s);
  if (n < 0 || n > s.GetSize() - s.GetPosition()) throw EReadError("Invalid list view item data");
  return n;
}
AnsiString ReadText(TStream& s) {
  AnsiString text(static_cast<size_t>(ReadCount(s)), '\0');
  if (!text.empty()) s.ReadBuffer(text.data(), static_cast<Integer>(text.size()));
  return text;
}

}  // namespace

void TListItems::DefineProperties(TFiler& filer) {
  TPersistent::DefineProperties(filer);
  auto read = [this](TStream& s) {
    BeginUpdate();
    try {
      Clear();
      const std::int32_t count = ReadCount(s);
      for (std::int32_t i = 0; i < count; ++i) {
        TListItem* item = Add();
        item->SetCaption(ReadText(s));
        item->SetImageIndex(ReadInt(s));
        std::uint8_t checked = 0;
        s.ReadBuffer(&checked, 1);
        if (checked != 0) item->SetChecked(true);
        const std::int32_t subCount = ReadCount(s);
        for (std::int32_t k = 0; k < subCount; ++k) item->GetSubItems()->Add(ReadText(s));
      }
    } catch (...) {
      Clear();
      EndUpdate();
      throw;
    }
    EndUpdate();
  };
  auto write = [this](TStream& s) {
    WriteInt(s, Count());
    for (const auto& item : items_) {
      WriteText(s, item->GetCaption());
      WriteInt(s, item->GetImageIndex());
      const std::uint8_t checked = item->GetChecked() ? 1 : 0;
      s.WriteBuffer(&checked, 1);
      TStrings* sub = item->GetSubItems();
      WriteInt(s, sub->Count());
      for (Integer k = 0; k < sub->Count(); ++k) WriteText(s, sub->Strings(k));
    }
  };
  // Owner data lives with the program, not in the layout.
  filer.DefineBinaryProperty("Data", read, write, !owner_->ownerData_ && Count() > 0);
}

// ---- TCustomListView ----

TCustomListView::TCustomListView(TComponent* owner)
    : TWinControl(owner),
      columns_(std::make_unique<TListColumns>(this)),
      items_(std::make_unique<TListItems>(this)),
      canvas_(std::make_unique<TControlCanvas>()),
      iconOptions_(std::make_unique<TIconOptions>(this)),
      workAreas_(std::make_unique<TWorkAreas>(this)) {
  canvas_->SetControl([this] { return GetHandle(); });
  SetControlStyle(GetControlStyle() & ~static_cast<TControlStyle>(csCaptureMouse | csClickEvents));
  SetBounds(0, 0, 250, 150);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomListView::~TCustomListView() {
  // The window goes first, while the items its notifications name still exist.
  if (HandleAllocated()) DestroyHandle();
}

TCanvas* TCustomListView::GetCanvas() { return canvas_.get(); }

void TCustomListView::CreateParams(TCreateParams& params) {
  RegisterListViewWindowClass();
  TWinControl::CreateParams(params);
  CreateSubClass(params, "SysListView32");
  const DWORD views[] = {LVS_ICON, LVS_SMALLICON, LVS_LIST, LVS_REPORT};
  params.Style |= views[viewStyle_] | WS_VSCROLL | WS_HSCROLL;
  if (!multiSelect_) params.Style |= LVS_SINGLESEL;
  if (!hideSelection_) params.Style |= LVS_SHOWSELALWAYS;
  if (!showColumnHeaders_) params.Style |= LVS_NOCOLUMNHEADER;
  if (!columnClick_) params.Style |= LVS_NOSORTHEADER;
  if (!readOnly_) params.Style |= LVS_EDITLABELS;
  if (ownerDraw_ && viewStyle_ == vsReport) params.Style |= LVS_OWNERDRAWFIXED;
  if (ownerData_) params.Style |= LVS_OWNERDATA;
  if (iconOptions_->GetArrangement() == iaLeft) params.Style |= LVS_ALIGNLEFT;
  if (iconOptions_->GetAutoArrange()) params.Style |= LVS_AUTOARRANGE;
  if (!iconOptions_->GetWrapText()) params.Style |= LVS_NOLABELWRAP;
  if (borderStyle_ == bsSingle) ctl_detail::AddSingleBorder(params, GetCtl3D());
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListView::CreateWnd() {
  TWinControl::CreateWnd();
  HWND h = GetHandle();
  UpdateExtendedStyle();
  if (hoverTime_ != -1) SendMessage(h, LVM_SETHOVERTIME, 0, static_cast<LPARAM>(hoverTime_));
  if (allocBy_ > 0 && !ownerData_) SendMessage(h, LVM_SETITEMCOUNT, static_cast<WPARAM>(allocBy_), 0);
  UpdateHeaderDrag();
  SendImageList(LVSIL_SMALL, smallImages_);
  SendImageList(LVSIL_NORMAL, largeImages_);
  SendImageList(LVSIL_STATE, stateImages_);
  UpdateWorkAreas();
  SendMessage(h, LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(GetColor())));
  SendMessage(h, LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(GetColor())));
  UpdateColumns();
  if (ownerData_) {
    SendMessage(h, LVM_SETITEMCOUNT, static_cast<WPARAM>(items_->ownerCount_), 0);
    // The states the last window kept come back without being told as changes.
    restoringStates_ = true;
    for (const auto& [index, state] : keptStates_) {
      if (index >= items_->ownerCount_) continue;
      LVITEMA it;
      it.state = state;
      it.stateMask = LVIS_SELECTED | LVIS_FOCUSED | LVIS_CUT | LVIS_DROPHILITED;
      SendMessage(h, LVM_SETITEMSTATE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&it));
    }
    restoringStates_ = false;
    keptStates_.clear();
    return;
  }
  for (Integer i = 0; i < items_->Count(); ++i) items_->InsertNative(i, items_->items_[static_cast<size_t>(i)].get());
}

void TCustomListView::DestroyWnd() {
  GetHoverTime();
  // The objects keep what only the window knew: states and column widths.
  for (auto& it : items_->items_) it->GetState(0);
  keptStates_.clear();
  if (ownerData_) {
    // Only the items that have a state are looked at, however many there are.
    std::map<Integer, UINT> states;
    const std::pair<UINT, UINT> kinds[] = {{LVNI_SELECTED, LVIS_SELECTED}, {LVNI_FOCUSED, LVIS_FOCUSED},
                                           {LVNI_CUT, LVIS_CUT}, {LVNI_DROPHILITED, LVIS_DROPHILITED}};
    for (const auto& [flag, bit] : kinds) {
      for (auto i = SendMessage(GetHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), flag); i >= 0;
           i = SendMessage(GetHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(i), flag))
        states[static_cast<Integer>(i)] |= bit;
    }
    keptStates_.assign(states.begin(), states.end());
  }
  for (Integer i = 0; i < columns_->Count(); ++i) columns_->Items(i)->GetWidth();
  TWinControl::DestroyWnd();
}

void TCustomListView::UpdateExtendedStyle() {
  if (!HandleAllocated()) return;
  DWORD ex = 0;
  if (checkboxes_) ex |= LVS_EX_CHECKBOXES;
  if (rowSelect_) ex |= LVS_EX_FULLROWSELECT;
  if (gridLines_) ex |= LVS_EX_GRIDLINES;
  if (OnInfoTip) ex |= LVS_EX_INFOTIP;
  if (flatScrollBars_) ex |= LVS_EX_FLATSB;
  if (hotTrack_) ex |= LVS_EX_TRACKSELECT;
  if (hotTrackStyles_ & (1 << htHandPoint)) ex |= LVS_EX_ONECLICKACTIVATE;
  if (hotTrackStyles_ & (1 << htUnderlineCold)) ex |= LVS_EX_UNDERLINECOLD;
  if (hotTrackStyles_ & (1 << htUnderlineHot)) ex |= LVS_EX_UNDERLINEHOT;
  const DWORD mask = LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_INFOTIP | LVS_EX_FLATSB |
                     LVS_EX_TRACKSELECT | LVS_EX_ONECLICKACTIVATE | LVS_EX_UNDERLINECOLD | LVS_EX_UNDERLINEHOT;
  SendMessage(GetHandle(), LVM_SETEXTENDEDLISTVIEWSTYLE, mask, static_cast<LPARAM>(ex));
}

void TCustomListView::SetFlatScrollBars(bool value) {
  flatScrollBars_ = value;
  UpdateExtendedStyle();
}

void TCustomListView::SetHotTrack(bool value) {
  hotTrack_ = value;
  UpdateExtendedStyle();
}

void TCustomListView::SetHotTrackStyles(THotTrackStyles value) {
  hotTrackStyles_ = value;
  UpdateExtendedStyle();
}

Integer TCustomListView::GetHoverTime() {
  if (HandleAllocated()) hoverTime_ = static_cast<Integer>(SendMessage(GetHandle(), LVM_GETHOVERTIME, 0, 0));
  return hoverTime_;
}

void TCustomListView::SetHoverTime(Integer value) {
  hoverTime_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), LVM_SETHOVERTIME, 0, static_cast<LPARAM>(value));
}

void TCustomListView::SetOwnerDraw(bool value) {
  if (ownerDraw_ == value) return;
  ownerDraw_ = value;
  RecreateWnd();
}

// An image list as the window draws it.
class TCustomListView::WindowImages : public ListViewImages {
 public:
  WindowImages(TCustomListView* view, int which, TCustomImageList* list) : list_(list) {
    // A list that changes (its size above all) is taken again: rows and cells follow it.
    link_.OnChange = [this, view, which](TObject*) {
      if (view->HandleAllocated())
        SendMessage(view->GetHandle(), LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(this));
    };
    list->RegisterChanges(&link_);
  }
  SIZE ImageSize() const override { return SIZE{list_->GetWidth(), list_->GetHeight()}; }
  void DrawImage(HDC dc, int index, int x, int y, bool selected) const override {
    TCanvas canvas;
    canvas.SetHandle(dc);
    list_->Draw(&canvas, x, y, index, selected ? dsSelected : list_->GetDrawingStyle(), list_->GetImageType());
    canvas.SetHandle(nullptr);
  }

 private:
  TCustomImageList* list_;  // not owned: the view forgets it when it is freed
  TChangeLink link_;        // tells of the list's changes; leaves the list when freed
};

void TCustomListView::SendImageList(int which, TCustomImageList* list) {
  auto images = list != nullptr ? std::make_unique<WindowImages>(this, which, list) : nullptr;
  if (HandleAllocated())
    SendMessage(GetHandle(), LVM_SETIMAGELIST, static_cast<WPARAM>(which), reinterpret_cast<LPARAM>(images.get()));
  // The window lets go of the old one above, before it goes.
  windowImages_[which] = std::move(images);
}

void TCustomListView::SetLargeImages(TCustomImageList* value) {
  if (value == largeImages_) return;
  if (largeImages_ != nullptr) largeImages_->RemoveFreeNotification(this);
  largeImages_ = value;
  if (value != nullptr) value->FreeNotification(this);
  SendImageList(LVSIL_NORMAL, value);
}

void TCustomListView::SetStateImages(TCustomImageList* value) {
  if (value == stateImages_) return;
  if (stateImages_ != nullptr) stateImages_->RemoveFreeNotification(this);
  stateImages_ = value;
  if (value != nullptr) value->FreeNotification(this);
  SendImageList(LVSIL_STATE, value);
}

void TIconOptions::SetArrangement(TIconArrangement value) {
  if (arrangement_ == value) return;
  arrangement_ = value;
  if (owner_ != nullptr) owner_->UpdateIconOptions();
}

void TIconOptions::SetAutoArrange(bool value) {
  if (autoArrange_ == value) return;
  autoArrange_ = value;
  if (owner_ != nullptr) owner_->UpdateIconOptions();
}

void TIconOptions::SetWrapText(bool value) {
  if (wrapText_ == value) return;
  wrapText_ = value;
  if (owner_ != nullptr) owner_->UpdateIconOptions();
}

void TIconOptions::Assign(TPersistent* source) {
  if (auto* other = dynamic_cast<TIconOptions*>(source)) {
    arrangement_ = other->arrangement_;
    autoArrange_ = other->autoArrange_;
    wrapText_ = other->wrapText_;
    if (owner_ != nullptr) owner_->UpdateIconOptions();
    return;
  }
  TPersistent::Assign(source);
}

void TCustomListView::UpdateIconOptions() {
  if (!HandleAllocated()) return;
  auto style = static_cast<DWORD>(GetWindowLongPtr(GetHandle(), GWL_STYLE));
  style &= ~(LVS_ALIGNLEFT | LVS_AUTOARRANGE | LVS_NOLABELWRAP);
  if (iconOptions_->GetArrangement() == iaLeft) style |= LVS_ALIGNLEFT;
  if (iconOptions_->GetAutoArrange()) style |= LVS_AUTOARRANGE;
  if (!iconOptions_->GetWrapText()) style |= LVS_NOLABELWRAP;
  SetWindowLongPtr(GetHandle(), GWL_STYLE, static_cast<LONG_PTR>(style));
  // The items take their places by the new options at once.
  SendMessage(GetHandle(), LVM_ARRANGE, LVA_DEFAULT, 0);
}

void TWorkArea::SetRect(const TRect& value) {
  rect_ = value;
  Changed(false);
}

void TWorkArea::SetDisplayName(const AnsiString& value) {
  if (displayName_ == value) return;
  displayName_ = value;
  Changed(false);
}

void TWorkArea::SetColor(TColor value) {
  if (color_ == value) return;
  color_ = value;
  Changed(false);
}

TWorkAreas::TWorkAreas(TCustomListView* owner) : TCollection(ItemClassOf<TWorkArea>()), owner_(owner) {
  PropName = "WorkAreas";
}
TPersistent* TWorkAreas::GetOwner() { return owner_; }
void TWorkAreas::Update(TCollectionItem*) {
  if (owner_ != nullptr) owner_->UpdateWorkAreas();
}

void TCustomListView::UpdateWorkAreas() {
  if (!HandleAllocated()) return;
  std::vector<RECT> areas;
  for (Integer i = 0; i < workAreas_->Count(); ++i) areas.push_back(workAreas_->Items(i)->GetRect());
  SendMessage(GetHandle(), LVM_SETWORKAREAS, areas.size(), reinterpret_cast<LPARAM>(areas.data()));
  Invalidate();
}

void TCustomListView::SetShowWorkAreas(bool value) {
  if (showWorkAreas_ == value) return;
  showWorkAreas_ = value;
  if (HandleAllocated()) Invalidate();
}

void TCustomListView::DrawWorkAreas() {
  POINT origin{};
  SendMessage(GetHandle(), LVM_GETORIGIN, 0, reinterpret_cast<LPARAM>(&origin));
  canvas_->GetBrush()->SetStyle(bsClear);
  canvas_->GetPen()->SetStyle(psDot);
  for (Integer i = 0; i < workAreas_->Count(); ++i) {
    TWorkArea* area = workAreas_->Items(i);
    TRect r = area->GetRect();
    OffsetRect(&r, -origin.x, -origin.y);
    canvas_->GetPen()->SetColor(area->GetColor());
    canvas_->Rectangle(r);
    if (!area->GetDisplayName().empty()) {
      canvas_->GetFont()->SetColor(area->GetColor());
      canvas_->TextOut(r.left, r.bottom, area->GetDisplayName());
    }
  }
}

void TCustomListView::SetOwnerData(bool value) {
  if (ownerData_ == value) return;
  items_->Clear();
  ownerData_ = value;
  if (HandleAllocated()) RecreateWnd();
}

TListItem* TCustomListView::OwnerDataItem(std::unique_ptr<TListItem>& shared, Integer index) {
  if (!shared) shared = std::make_unique<TListItem>(items_.get());
  TListItem* item = shared.get();
  item->index_ = -1;
  item->caption_.clear();
  {
    auto keep = std::move(item->subItems_->OnChange);
    item->subItems_->OnChange = nullptr;
    item->subItems_->Clear();
    item->subItems_->OnChange = std::move(keep);
  }
  item->imageIndex_ = -1;
  item->data_ = nullptr;
  item->state_ = 0;
  item->stateIndex_ = checkboxes_ ? 0 : -1;
  item->index_ = index;
  OwnerDataFetch(item);
  return item;
}

void TCustomListView::OwnerDataFetch(TListItem* item) {
  if (OnData) OnData(this, item);
}

void TCustomListView::OwnerDataHint(Integer startIndex, Integer endIndex) {
  if (OnDataHint) OnDataHint(this, startIndex, endIndex);
}

Integer TCustomListView::OwnerDataFind(TItemFind find, const AnsiString& findString, const TPoint& findPosition,
                                       void* findData, Integer startIndex, TSearchDirection direction, bool wrap) {
  Integer index = -1;
  if (OnDataFind) OnDataFind(this, find, findString, findPosition, findData, startIndex, direction, wrap, index);
  return index;
}

void TCustomListView::OwnerDataStateChange(Integer startIndex, Integer endIndex, TItemStates oldState,
                                           TItemStates newState) {
  if (OnDataStateChange) OnDataStateChange(this, startIndex, endIndex, oldState, newState);
}

void TCustomListView::Arrange(TListArrangement code) {
  if (!HandleAllocated()) return;
  WPARAM how = LVA_DEFAULT;
  if (code == arAlignLeft) how = LVA_ALIGNLEFT;
  if (code == arAlignTop) how = LVA_ALIGNTOP;
  if (code == arSnapToGrid) how = LVA_SNAPTOGRID;
  SendMessage(GetHandle(), LVM_ARRANGE, how, 0);
}

THitTests TCustomListView::GetHitTestInfoAt(Integer x, Integer y) {
  THitTests out = 0;
  if (!HandleAllocated()) return out;
  LVHITTESTINFO info;
  info.pt = Point(x, y);
  const auto i = static_cast<int>(SendMessage(GetHandle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  auto add = [&](THitTest t) { out |= static_cast<THitTests>(1 << t); };
  if (info.flags & LVHT_NOWHERE) add(htNowhere);
  if (i >= 0) {
    // On an item the bit that also means "above" is the state image.
    if (info.flags & LVHT_ONITEMICON) add(htOnIcon);
    if (info.flags & LVHT_ONITEMLABEL) add(htOnLabel);
    if (info.flags & LVHT_ONITEMSTATEICON) add(htOnStateIcon);
    if (info.flags & LVHT_ONITEM) add(htOnItem);
    return out;
  }
  if (info.flags & LVHT_ABOVE) add(htAbove);
  if (info.flags & LVHT_BELOW) add(htBelow);
  if (info.flags & LVHT_TORIGHT) add(htToRight);
  if (info.flags & LVHT_TOLEFT) add(htToLeft);
  return out;
}

namespace {

TListItem* FindBy(TCustomListView* view, Integer startIndex, bool inclusive, LVFINDINFOA& info) {
  if (!view->HandleAllocated()) return nullptr;
  const WPARAM start = static_cast<WPARAM>(inclusive ? startIndex - 1 : startIndex);
  const auto i = static_cast<Integer>(SendMessage(view->GetHandle(), LVM_FINDITEMA, start, reinterpret_cast<LPARAM>(&info)));
  return i >= 0 && i < view->GetItems()->Count() ? view->GetItems()->Item(i) : nullptr;
}

}  // namespace

TListItem* TCustomListView::FindCaption(Integer startIndex, const AnsiString& value, bool partial, bool inclusive,
                                        bool wrap) {
  LVFINDINFOA info;
  info.flags = LVFI_STRING | (partial ? LVFI_PARTIAL : 0) | (wrap ? LVFI_WRAP : 0);
  info.psz = value.c_str();
  return FindBy(this, startIndex, inclusive, info);
}

TListItem* TCustomListView::FindData(Integer startIndex, void* value, bool inclusive, bool wrap) {
  LVFINDINFOA info;
  info.flags = LVFI_PARAM | (wrap ? LVFI_WRAP : 0);
  info.lParam = reinterpret_cast<LPARAM>(value);
  return FindBy(this, startIndex, inclusive, info);
}

void TCustomListView::CNDrawItem(TMessage& m) {
  const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
  TListItem* item = ownerData_ ? ItemAtIndex(static_cast<int>(dis.itemID)) : ItemOfParam(static_cast<LPARAM>(dis.itemData));
  canvas_->SetHandle(dis.hDC);
  canvas_->SetFont(GetFont());
  canvas_->SetBrush(GetBrush());
  if (dis.itemState & ODS_SELECTED) {
    canvas_->GetBrush()->SetColor(clHighlight);
    canvas_->GetFont()->SetColor(clHighlightText);
  }
  if (item != nullptr) DrawItem(item, dis.rcItem, static_cast<TOwnerDrawState>(dis.itemState & 0xFFFF));
  canvas_->SetHandle(nullptr);
  m.Result = 1;
}

void TCustomListView::DrawItem(TListItem* item, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, item, rect, state);
    return;
  }
  canvas_->FillRect(rect);
  canvas_->TextOut(rect.left + 2, rect.top, item->GetCaption());
}

void TCustomListView::SetSmallImages(TCustomImageList* value) {
  if (value == smallImages_) return;
  if (smallImages_ != nullptr) smallImages_->RemoveFreeNotification(this);
  smallImages_ = value;
  if (value != nullptr) value->FreeNotification(this);
  SendImageList(LVSIL_SMALL, value);
  UpdateColumns();
}

void TCustomListView::Notification(TComponent* component, TOperation operation) {
  TWinControl::Notification(component, operation);
  if (operation == opRemove && component == smallImages_) SetSmallImages(nullptr);
  if (operation == opRemove && component == largeImages_) SetLargeImages(nullptr);
  if (operation == opRemove && component == stateImages_) SetStateImages(nullptr);
}

DWORD TCustomListView::GetExtendedStyle() {
  return static_cast<DWORD>(SendMessage(GetHandle(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

void TCustomListView::UpdateColumns() {
  if (!HandleAllocated() || updatingColumns_) return;
  updatingColumns_ = true;
  HWND h = GetHandle();
  const auto native = static_cast<Integer>(SendMessage(GetHeaderHandle(), HDM_GETITEMCOUNT, 0, 0));
  for (Integer i = native - 1; i >= 0; --i) SendMessage(h, LVM_DELETECOLUMN, static_cast<WPARAM>(i), 0);
  // AutoSize columns share the width the others leave.
  Integer fixed = 0;
  Integer autoCount = 0;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TListColumn* c = columns_->Items(i);
    if (c->autoSize_)
      ++autoCount;
    else
      fixed += c->width_;
  }
  const Integer share = autoCount > 0 ? std::max<Integer>((GetClientWidth() - fixed) / autoCount, 0) : 0;
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TListColumn* c = columns_->Items(i);
    if (c->autoSize_) c->width_ = std::max(share, c->minWidth_);
    LVCOLUMNA lc;
    lc.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    lc.fmt = LvFormat(c->alignment_);
    lc.cx = c->width_;
    lc.pszText = c->caption_.data();
    lc.iSubItem = i;
    SendMessage(h, LVM_INSERTCOLUMNA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&lc));
  }
  updatingColumns_ = false;
  // A width set while the columns were being inserted (a view that fits its columns to a
  // size change the insertion caused) reached only the column, not the window.
  for (Integer i = 0; i < columns_->Count(); ++i) {
    TListColumn* c = columns_->Items(i);
    if (SendMessage(h, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(i), 0) != c->width_)
      SendMessage(h, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(i), MAKELPARAM(static_cast<WORD>(c->width_), 0));
  }
  for (auto& it : items_->items_) it->SubItemsChanged(nullptr);
  ColumnsUpdated();
}

HWND TCustomListView::GetHeaderHandle() {
  if (!HandleAllocated()) return nullptr;
  return reinterpret_cast<HWND>(SendMessage(GetHandle(), LVM_GETHEADER, 0, 0));
}

void TCustomListView::Dispatch(TMessage& m) {
  if (m.Msg == CN_NOTIFY) {
    CNNotify(m);
    return;
  }
  if (m.Msg == CN_DRAWITEM) {
    CNDrawItem(m);
    return;
  }
  TWinControl::Dispatch(m);
}

void TCustomListView::CMColorChanged(TMessage& m) {
  TWinControl::CMColorChanged(m);
  if (HandleAllocated()) {
    SendMessage(GetHandle(), LVM_SETBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(GetColor())));
    SendMessage(GetHandle(), LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(ColorToRGB(GetColor())));
  }
}

void TCustomListView::WMSize(TMessage& m) {
  TWinControl::WMSize(m);
  for (Integer i = 0; i < columns_->Count(); ++i) {
    if (columns_->Items(i)->autoSize_) {
      UpdateColumns();
      break;
    }
  }
}

TListItem* TCustomListView::ItemOfParam(LPARAM lParam) const {
  auto* item = reinterpret_cast<TListItem*>(lParam);
  return items_->IndexOf(item) >= 0 ? item : nullptr;
}

TListItem* TCustomListView::ItemAtIndex(int index) const {
  if (ownerData_) return index >= 0 && index < items_->Count() ? items_->Item(index) : nullptr;
  return index >= 0 && index < items_->Count() ? items_->items_[static_cast<size_t>(index)].get() : nullptr;
}

void TCustomListView::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  if (!HandleAllocated()) return;
  const auto style = static_cast<DWORD>(GetWindowLongPtr(GetHandle(), GWL_STYLE));
  SetWindowLongPtr(GetHandle(), GWL_STYLE, static_cast<LONG_PTR>(value ? style & ~LVS_EDITLABELS : style | LVS_EDITLABELS));
}

bool TCustomListView::IsEditing() {
  return HandleAllocated() && SendMessage(GetHandle(), LVM_GETEDITCONTROL, 0, 0) != 0;
}

bool TCustomListView::CanEdit(TListItem* item) {
  bool allow = true;
  if (OnEditing) OnEditing(this, item, allow);
  return allow;
}

void TCustomListView::Edit(TListItem* item, const AnsiString& text) {
  AnsiString s = text;
  if (OnEdited) OnEdited(this, item, s);
  item->SetCaption(s);
}

void TCustomListView::CNNotify(TMessage& m) {
  auto* hdr = reinterpret_cast<NMHDR*>(m.LParam);
  m.Result = 0;
  switch (hdr->code) {
    case LVN_BEGINLABELEDITA: {
      TListItem* item = ItemAtIndex(reinterpret_cast<const NMLVDISPINFOA*>(m.LParam)->item.iItem);
      m.Result = item != nullptr && CanEdit(item) ? 0 : 1;
      return;
    }
    case LVN_ENDLABELEDITA: {
      const auto* di = reinterpret_cast<const NMLVDISPINFOA*>(m.LParam);
      TListItem* item = ItemAtIndex(di->item.iItem);
      if (item != nullptr && di->item.pszText != nullptr) Edit(item, di->item.pszText);
      return;
    }
    case LVN_ITEMCHANGING: {
      if (restoringStates_) return;
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(m.LParam);
      TListItem* item = ItemAtIndex(nm->iItem);
      if (item != nullptr && (nm->uChanged & LVIF_STATE) && !CanChange(item, ctState)) m.Result = 1;
      return;
    }
    case LVN_ITEMCHANGED: {
      if (restoringStates_) return;
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(m.LParam);
      TListItem* item = ItemAtIndex(nm->iItem);
      if (item == nullptr || !(nm->uChanged & LVIF_STATE)) return;
      item->state_ = nm->uNewState;
      Change(item, ctState);
      if ((nm->uOldState ^ nm->uNewState) & LVIS_SELECTED) DoSelectItem(item, (nm->uNewState & LVIS_SELECTED) != 0);
      return;
    }
    case LVN_COLUMNCLICK: {
      const auto* nm = reinterpret_cast<const NMLISTVIEW*>(m.LParam);
      if (nm->iSubItem >= 0 && nm->iSubItem < columns_->Count()) ColClick(columns_->Items(nm->iSubItem));
      return;
    }
    case LVN_GETINFOTIPA: {
      auto* tip = reinterpret_cast<NMLVGETINFOTIPA*>(m.LParam);
      TListItem* item = ItemAtIndex(tip->iItem);
      if (item == nullptr || tip->pszText == nullptr) return;
      AnsiString text = tip->pszText;
      DoInfoTip(item, text);
      const size_t n = std::min(text.size(), static_cast<size_t>(std::max(tip->cchTextMax - 1, 0)));
      std::memcpy(tip->pszText, text.data(), n);
      tip->pszText[n] = 0;
      return;
    }
    case NM_CUSTOMDRAW: {
      auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(m.LParam);
      const bool areas = showWorkAreas_ && workAreas_->Count() > 0;
      if (cd->nmcd.dwDrawStage == CDDS_POSTPAINT) {
        if (areas) {
          canvas_->SetHandle(cd->nmcd.hdc);
          canvas_->SetFont(GetFont());
          DrawWorkAreas();
          canvas_->SetHandle(nullptr);
        }
        return;
      }
      // The work areas are outlined over the items.
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT && areas) m.Result = CDRF_NOTIFYPOSTPAINT;
      if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
        if (IsCustomDrawn(dtControl, cdPrePaint)) {
          canvas_->SetHandle(cd->nmcd.hdc);
          canvas_->SetFont(GetFont());
          canvas_->SetBrush(GetBrush());
          const bool defaultDraw = CustomDraw(cd->nmcd.rc, cdPrePaint);
          canvas_->SetHandle(nullptr);
          if (!defaultDraw) {
            m.Result |= CDRF_SKIPDEFAULT;
            return;
          }
        }
        if (IsCustomDrawn(dtItem, cdPrePaint)) m.Result |= CDRF_NOTIFYITEMDRAW;
        return;
      }
      if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
        TListItem* item = ItemAtIndex(static_cast<int>(cd->nmcd.dwItemSpec));
        if (item == nullptr) return;
        canvas_->SetHandle(cd->nmcd.hdc);
        canvas_->SetFont(GetFont());
        canvas_->SetBrush(GetBrush());
        const HFONT before = canvas_->GetFont()->GetHandle();
        const bool defaultDraw = CustomDrawItem(item, static_cast<TCustomDrawState>(cd->nmcd.uItemState), cdPrePaint);
        if (!defaultDraw) {
          m.Result = CDRF_SKIPDEFAULT;
        } else {
          cd->clrText = ColorToRGB(canvas_->GetFont()->GetColor());
          cd->clrTextBk = ColorToRGB(canvas_->GetBrush()->GetColor());
          if (canvas_->GetFont()->GetHandle() != before) {
            SelectObject(cd->nmcd.hdc, canvas_->GetFont()->GetHandle());
            m.Result = CDRF_NEWFONT;
          }
        }
        canvas_->SetHandle(nullptr);
      }
      return;
    }
    case LVN_GETDISPINFOA: {
      auto* di = reinterpret_cast<NMLVDISPINFOA*>(m.LParam);
      if (!ownerData_ || di->item.iItem < 0 || di->item.iItem >= items_->Count()) return;
      TListItem* item = OwnerDataItem(drawnItem_, di->item.iItem);
      if ((di->item.mask & LVIF_TEXT) && di->item.pszText != nullptr && di->item.cchTextMax > 0) {
        const Integer sub = di->item.iSubItem;
        const AnsiString text = sub == 0 ? item->caption_
                                : sub - 1 < item->subItems_->Count() ? item->subItems_->Strings(sub - 1)
                                                                     : AnsiString();
        const size_t n = std::min(text.size(), static_cast<size_t>(di->item.cchTextMax - 1));
        std::memcpy(di->item.pszText, text.data(), n);
        di->item.pszText[n] = 0;
      }
      if (di->item.mask & LVIF_IMAGE) di->item.iImage = item->imageIndex_;
      if (di->item.mask & LVIF_STATE) {
        const UINT image = item->stateIndex_ >= 0 ? INDEXTOSTATEIMAGEMASK(static_cast<UINT>(item->stateIndex_ + 1) & 0xF) : 0;
        di->item.state = (di->item.state & ~di->item.stateMask) | (image & di->item.stateMask);
      }
      return;
    }
    case LVN_ODCACHEHINT: {
      const auto* hint = reinterpret_cast<const NMLVCACHEHINT*>(m.LParam);
      OwnerDataHint(hint->iFrom, hint->iTo);
      return;
    }
    case LVN_ODFINDITEMA: {
      const auto* nm = reinterpret_cast<const NMLVFINDITEMA*>(m.LParam);
      const UINT flags = nm->lvfi.flags;
      const TItemFind find = (flags & LVFI_PARAM)      ? ifData
                             : (flags & LVFI_PARTIAL)  ? ifPartialString
                             : (flags & LVFI_STRING)   ? ifExactString
                                                       : ifNearest;
      TSearchDirection direction = sdAll;
      if (nm->lvfi.vkDirection == VK_LEFT) direction = sdLeft;
      if (nm->lvfi.vkDirection == VK_RIGHT) direction = sdRight;
      if (nm->lvfi.vkDirection == VK_UP) direction = sdAbove;
      if (nm->lvfi.vkDirection == VK_DOWN) direction = sdBelow;
      m.Result = OwnerDataFind(find, nm->lvfi.psz != nullptr ? AnsiString(nm->lvfi.psz) : AnsiString(),
                               Point(nm->lvfi.pt.x, nm->lvfi.pt.y), reinterpret_cast<void*>(nm->lvfi.lParam), nm->iStart,
                               direction, (flags & LVFI_WRAP) != 0);
      return;
    }
    case LVN_ODSTATECHANGED: {
      const auto* nm = reinterpret_cast<const NMLVODSTATECHANGE*>(m.LParam);
      auto states = [](UINT s) {
        TItemStates out = 0;
        if (s & LVIS_CUT) out |= 1 << isCut;
        if (s & LVIS_DROPHILITED) out |= 1 << isDropHilited;
        if (s & LVIS_FOCUSED) out |= 1 << isFocused;
        if (s & LVIS_SELECTED) out |= 1 << isSelected;
        return out;
      };
      OwnerDataStateChange(nm->iFrom, nm->iTo, states(nm->uOldState), states(nm->uNewState));
      return;
    }
    case NM_CLICK: Click(); return;
    case NM_DBLCLK: DblClick(); return;
    // NM_RCLICK is left to the WM_CONTEXTMENU that follows it: the control's standard
    // handling asks OnContextPopup there, once, and a handled request keeps the menu away.
    default: return;
  }
}

bool TCustomListView::CanChange(TListItem* item, TItemChange change) {
  bool allow = true;
  if (OnChanging) OnChanging(this, item, change, allow);
  return allow;
}

void TCustomListView::Change(TListItem* item, TItemChange change) {
  if (OnChange) OnChange(this, item, change);
}

void TCustomListView::DoSelectItem(TListItem* item, bool selected) {
  if (OnSelectItem) OnSelectItem(this, item, selected);
}

void TCustomListView::ColClick(TListColumn* column) {
  if (OnColumnClick) OnColumnClick(this, column);
}

void TCustomListView::DoInfoTip(TListItem* item, AnsiString& infoTip) {
  if (OnInfoTip) OnInfoTip(this, item, infoTip);
}

bool TCustomListView::IsCustomDrawn(TCustomDrawTarget target, TCustomDrawStage stage) {
  if (stage != cdPrePaint) return false;
  return target == dtControl ? static_cast<bool>(OnCustomDraw) : static_cast<bool>(OnCustomDrawItem);
}

bool TCustomListView::CustomDraw(const TRect& rect, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDraw) OnCustomDraw(this, rect, defaultDraw);
  return defaultDraw;
}

bool TCustomListView::CustomDrawItem(TListItem* item, TCustomDrawState state, TCustomDrawStage stage) {
  bool defaultDraw = true;
  if (stage == cdPrePaint && OnCustomDrawItem) OnCustomDrawItem(this, item, state, defaultDraw);
  return defaultDraw;
}

void TCustomListView::SetCheckboxes(bool value) {
  if (checkboxes_ == value) return;
  checkboxes_ = value;
  for (auto& it : items_->items_) {
    if (!HandleAllocated()) it->state_ = (it->state_ & ~LVIS_STATEIMAGEMASK) | (value ? INDEXTOSTATEIMAGEMASK(1) : 0);
  }
  UpdateExtendedStyle();
}

void TCustomListView::SetRowSelect(bool value) {
  rowSelect_ = value;
  UpdateExtendedStyle();
}

void TCustomListView::SetGridLines(bool value) {
  gridLines_ = value;
  UpdateExtendedStyle();
}

void TCustomListView::SetMultiSelect(bool value) {
  if (multiSelect_ == value) return;
  multiSelect_ = value;
  RecreateWnd();
}

void TCustomListView::SetHideSelection(bool value) {
  if (hideSelection_ == value) return;
  hideSelection_ = value;
  RecreateWnd();
}

void TCustomListView::SetViewStyle(TViewStyle value) {
  if (viewStyle_ == value) return;
  viewStyle_ = value;
  RecreateWnd();
}

void TCustomListView::SetShowColumnHeaders(bool value) {
  if (showColumnHeaders_ == value) return;
  showColumnHeaders_ = value;
  RecreateWnd();
}

void TCustomListView::SetAllocBy(Integer value) {
  if (allocBy_ == value) return;
  allocBy_ = value;
  if (HandleAllocated() && value > 0) SendMessage(GetHandle(), LVM_SETITEMCOUNT, static_cast<WPARAM>(value), 0);
}

void TCustomListView::SetFullDrag(bool value) {
  if (fullDrag_ == value) return;
  fullDrag_ = value;
  UpdateHeaderDrag();
}

void TCustomListView::UpdateHeaderDrag() {
  HWND header = HandleAllocated() ? GetHeaderHandle() : nullptr;
  if (header == nullptr) return;
  const LONG_PTR style = GetWindowLongPtr(header, GWL_STYLE);
  SetWindowLongPtr(header, GWL_STYLE, fullDrag_ ? style | HDS_FULLDRAG : style & ~static_cast<LONG_PTR>(HDS_FULLDRAG));
}

void TCustomListView::SetColumnClick(bool value) {
  if (columnClick_ == value) return;
  columnClick_ = value;
  RecreateWnd();
}

void TCustomListView::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
}

void TCustomListView::SetSortType(TSortType value) {
  sortType_ = value;
  if (value != stNone) AlphaSort();
}

TListItem* TCustomListView::GetSelected() { return GetNextItem(nullptr, sdAll, 1 << isSelected); }

void TCustomListView::SetSelected(TListItem* item) {
  ClearSelection();
  if (item != nullptr) {
    item->SetFocused(true);
    item->SetSelected(true);
  }
}

TListItem* TCustomListView::GetItemFocused() { return GetNextItem(nullptr, sdAll, 1 << isFocused); }

void TCustomListView::SetItemFocused(TListItem* item) {
  if (item != nullptr) {
    item->SetFocused(true);
  } else if (TListItem* cur = GetItemFocused()) {
    cur->SetFocused(false);
  }
}

Integer TCustomListView::GetSelCount() {
  if (!HandleAllocated()) {
    Integer n = 0;
    for (auto& it : items_->items_) n += (it->state_ & LVIS_SELECTED) ? 1 : 0;
    return n;
  }
  return static_cast<Integer>(SendMessage(GetHandle(), LVM_GETSELECTEDCOUNT, 0, 0));
}

TListItem* TCustomListView::GetTopItem() {
  if (!HandleAllocated()) return ItemAtIndex(0);
  return ItemAtIndex(static_cast<int>(SendMessage(GetHandle(), LVM_GETTOPINDEX, 0, 0)));
}

Integer TCustomListView::GetVisibleRowCount() {
  return static_cast<Integer>(SendMessage(GetHandle(), LVM_GETCOUNTPERPAGE, 0, 0));
}

TListItem* TCustomListView::GetItemAt(Integer x, Integer y) {
  LVHITTESTINFO info;
  info.pt = Point(x, y);
  const auto i = static_cast<int>(SendMessage(GetHandle(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  if (i < 0 || !(info.flags & LVHT_ONITEM)) return nullptr;
  return ItemAtIndex(i);
}

TListItem* TCustomListView::GetNextItem(TListItem* start, TSearchDirection direction, TItemStates states) {
  const int from = start != nullptr ? start->GetIndex() : -1;
  UINT flags = 0;
  switch (direction) {
    case sdAbove: flags = LVNI_ABOVE; break;
    case sdBelow: flags = LVNI_BELOW; break;
    case sdLeft: flags = LVNI_TOLEFT; break;
    case sdRight: flags = LVNI_TORIGHT; break;
    default: flags = LVNI_ALL; break;
  }
  if (states & (1 << isCut)) flags |= LVNI_CUT;
  if (states & (1 << isDropHilited)) flags |= LVNI_DROPHILITED;
  if (states & (1 << isFocused)) flags |= LVNI_FOCUSED;
  if (states & (1 << isSelected)) flags |= LVNI_SELECTED;
  if (!HandleAllocated()) {
    UINT want = 0;
    if (flags & LVNI_FOCUSED) want |= LVIS_FOCUSED;
    if (flags & LVNI_SELECTED) want |= LVIS_SELECTED;
    for (Integer k = from + 1; k < items_->Count(); ++k) {
      if ((items_->items_[static_cast<size_t>(k)]->state_ & want) == want) return ItemAtIndex(k);
    }
    return nullptr;
  }
  return ItemAtIndex(static_cast<int>(SendMessage(GetHandle(), LVM_GETNEXTITEM, static_cast<WPARAM>(from), static_cast<LPARAM>(flags))));
}

void TCustomListView::ClearSelection() {
  if (ownerData_) {
    if (!HandleAllocated()) return;
    LVITEMA it;
    it.state = 0;
    it.stateMask = LVIS_SELECTED;
    SendMessage(GetHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
    return;
  }
  for (auto& it : items_->items_) {
    if (it->GetSelected()) it->SetSelected(false);
  }
}

void TCustomListView::SelectAll() {
  if (!multiSelect_) return;
  if (ownerData_) {
    if (!HandleAllocated()) return;
    LVITEMA it;
    it.state = LVIS_SELECTED;
    it.stateMask = LVIS_SELECTED;
    SendMessage(GetHandle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&it));
    return;
  }
  for (auto& it : items_->items_) it->SetSelected(true);
}

namespace {

// The sort call of the window takes a plain function; the comparison in progress is here.
thread_local const TLVCompare* activeCompare = nullptr;

int SortCallback(LPARAM a, LPARAM b, LPARAM data) {
  return static_cast<int>((*activeCompare)(reinterpret_cast<TListItem*>(a), reinterpret_cast<TListItem*>(b), data));
}

}  // namespace

bool TCustomListView::CustomSort(const TLVCompare& compare, LPARAM data) {
  TLVCompare fallback = [this](TListItem* a, TListItem* b, LPARAM d) -> Integer {
    if (OnCompare) {
      Integer r = 0;
      OnCompare(this, a, b, static_cast<Integer>(d), r);
      return r;
    }
    return AnsiCompareText(a->GetCaption(), b->GetCaption());
  };
  const TLVCompare& use = compare ? compare : fallback;
  // The program orders owner data itself.
  if (ownerData_) return false;
  if (!HandleAllocated()) {
    std::stable_sort(items_->items_.begin(), items_->items_.end(),
                     [&](const auto& a, const auto& b) { return use(a.get(), b.get(), data) < 0; });
    return true;
  }
  const TLVCompare* saved = activeCompare;
  activeCompare = &use;
  SendMessage(GetHandle(), LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(&SortCallback));
  activeCompare = saved;
  // The objects follow the window's new order.
  std::vector<std::unique_ptr<TListItem>> ordered;
  ordered.reserve(items_->items_.size());
  for (Integer i = 0; i < items_->Count(); ++i) {
    LVITEMA it;
    it.mask = LVIF_PARAM;
    it.iItem = i;
    SendMessage(GetHandle(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&it));
    auto found = std::find_if(items_->items_.begin(), items_->items_.end(),
                              [&](const auto& p) { return p.get() == reinterpret_cast<TListItem*>(it.lParam); });
    if (found != items_->items_.end()) ordered.push_back(std::move(*found));
  }
  for (auto& rest : items_->items_) {
    if (rest) ordered.push_back(std::move(rest));
  }
  items_->items_ = std::move(ordered);
  return true;
}

bool TCustomListView::AlphaSort() { return CustomSort(nullptr, 0); }

// ---- Registration ----

namespace {

const TEnumInfo& ViewStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"vsIcon", "vsSmallIcon", "vsList", "vsReport"});
  return info;
}
const TEnumInfo& SortTypeNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"stNone", "stData", "stText", "stBoth"});
  return info;
}

}  // namespace

void RegisterListViewClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  RegisterClass<TListColumn>("TListColumn")
      .Enum("Alignment", &TListColumn::GetAlignment, &TListColumn::SetAlignment, AlignmentNames(), taLeftJustify)
      .Property("AutoSize", &TListColumn::GetAutoSize, &TListColumn::SetAutoSize, false)
      .Property("Caption", &TListColumn::GetCaption, &TListColumn::SetCaption)
      .Property("ImageIndex", &TListColumn::GetImageIndex, &TListColumn::SetImageIndex, -1)
      .Property("MaxWidth", &TListColumn::GetMaxWidth, &TListColumn::SetMaxWidth, 0)
      .Property("MinWidth", &TListColumn::GetMinWidth, &TListColumn::SetMinWidth, 0)
      .Property("Width", &TListColumn::GetWidth, &TListColumn::SetWidth, 50);
  static const TEnumInfo arrangements = TEnumInfo::Sequential({"iaTop", "iaLeft"});
  RegisterClass<TIconOptions>("TIconOptions")
      .Enum("Arrangement", &TIconOptions::GetArrangement, &TIconOptions::SetArrangement, arrangements, iaTop)
      .Property("AutoArrange", &TIconOptions::GetAutoArrange, &TIconOptions::SetAutoArrange, false)
      .Property("WrapText", &TIconOptions::GetWrapText, &TIconOptions::SetWrapText, true);
  RegisterClass<TListItems>("TListItems");
  RegisterClass<TCustomListView>("TCustomListView");
  RegisterClass<TListView>("TListView")
      .Enum("BorderStyle", &TCustomListView::GetBorderStyle, &TCustomListView::SetBorderStyle, ControlBorderNames(), bsSingle)
      .Property("Checkboxes", &TCustomListView::GetCheckboxes, &TCustomListView::SetCheckboxes, false)
      .Property("ColumnClick", &TCustomListView::GetColumnClick, &TCustomListView::SetColumnClick, true)
      .Collection("Columns", &TCustomListView::GetColumns)
      .Property("GridLines", &TCustomListView::GetGridLines, &TCustomListView::SetGridLines, false)
      .Property("HideSelection", &TCustomListView::GetHideSelection, &TCustomListView::SetHideSelection, true)
      .Property("MultiSelect", &TCustomListView::GetMultiSelect, &TCustomListView::SetMultiSelect, false)
      .Property("ReadOnly", &TCustomListView::GetReadOnly, &TCustomListView::SetReadOnly, false)
      .Property("RowSelect", &TCustomListView::GetRowSelect, &TCustomListView::SetRowSelect, false)
      .Property("ShowColumnHeaders", &TCustomListView::GetShowColumnHeaders, &TCustomListView::SetShowColumnHeaders, true)
      .Property("SmallImages", &TCustomListView::GetSmallImages, &TCustomListView::SetSmallImages)
      .Enum("SortType", &TCustomListView::GetSortType, &TCustomListView::SetSortType, SortTypeNames(), stNone)
      .Enum("ViewStyle", &TCustomListView::GetViewStyle, &TCustomListView::SetViewStyle, ViewStyleNames(), vsIcon)
      .Event("OnChange", &TCustomListView::OnChange)
      .Event("OnChanging", &TCustomListView::OnChanging)
      .Event("OnColumnClick", &TCustomListView::OnColumnClick)
      .Event("OnCompare", &TCustomListView::OnCompare)
      .Event("OnContextPopup", &TCustomListView::OnContextPopup)
      .Event("OnCustomDraw", &TCustomListView::OnCustomDraw)
      .Event("OnCustomDrawItem", &TCustomListView::OnCustomDrawItem)
      .Event("OnData", &TCustomListView::OnData)
      .Event("OnDataFind", &TCustomListView::OnDataFind)
      .Event("OnDataHint", &TCustomListView::OnDataHint)
      .Event("OnDataStateChange", &TCustomListView::OnDataStateChange)
      .Event("OnEdited", &TCustomListView::OnEdited)
      .Event("OnEditing", &TCustomListView::OnEditing)
      .Event("OnInfoTip", &TCustomListView::OnInfoTip)
      .Event("OnSelectItem", &TCustomListView::OnSelectItem);
  RegisterHeaderControlClasses();
}
