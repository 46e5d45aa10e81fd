#include "platform/ui/controls/header_control.h"

#include <algorithm>

#include "platform/classes/class_registry.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/window/message_loop.h"

THeaderSection::THeaderSection(TCollection* collection) : TCollectionItem(collection) {}

void THeaderSection::SetText(const AnsiString& value) {
  text_ = value;
  Changed(false);
}
void THeaderSection::SetWidth(Integer value) {
  width_ = std::clamp(value, minWidth_, std::max(minWidth_, maxWidth_));
  Changed(true);
}
void THeaderSection::SetAlignment(TAlignment value) {
  alignment_ = value;
  Changed(false);
}
void THeaderSection::SetStyle(THeaderSectionStyle value) {
  style_ = value;
  Changed(false);
}
Integer THeaderSection::Left() {
  Integer x = 0;
  auto* sections = static_cast<THeaderSections*>(GetCollection());
  for (Integer i = 0; sections != nullptr && i < GetIndex(); ++i) x += sections->Items(i)->width_;
  return x;
}
void THeaderSection::Assign(TPersistent* source) {
  if (auto* s = dynamic_cast<THeaderSection*>(source)) {
    text_ = s->text_;
    width_ = s->width_;
    alignment_ = s->alignment_;
    style_ = s->style_;
    allowClick_ = s->allowClick_;
    minWidth_ = s->minWidth_;
    maxWidth_ = s->maxWidth_;
    Changed(false);
    return;
  }
  TCollectionItem::Assign(source);
}

THeaderSections::THeaderSections(THeaderControl* owner) : TCollection(ItemClassOf<THeaderSection>()), owner_(owner) {
  PropName = "Sections";
}
THeaderSections::~THeaderSections() = default;
TPersistent* THeaderSections::GetOwner() { return owner_; }
void THeaderSections::Update(TCollectionItem*) {
  if (owner_ != nullptr) owner_->UpdateSections();
}

THeaderControl::THeaderControl(TComponent* owner)
    : TWinControl(owner), sections_(std::make_unique<THeaderSections>(this)), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl([this] { return GetHandle(); });
  SetControlStyle(GetControlStyle() & ~static_cast<TControlStyle>(csCaptureMouse | csClickEvents));
  SetBounds(0, 0, 250, 17);
  SetAlign(alTop);
}

THeaderControl::~THeaderControl() {
  if (HandleAllocated()) DestroyHandle();
}

TCanvas* THeaderControl::GetCanvas() { return canvas_.get(); }

void THeaderControl::SetFullDrag(bool value) {
  if (fullDrag_ == value) return;
  fullDrag_ = value;
  RecreateWnd();
}

void THeaderControl::SetHotTrack(bool value) {
  if (hotTrack_ == value) return;
  hotTrack_ = value;
  RecreateWnd();
}

void THeaderControl::CreateParams(TCreateParams& params) {
  RegisterHeaderWindowClass();
  TWinControl::CreateParams(params);
  CreateSubClass(params, "SysHeader32");
  params.Style |= HDS_BUTTONS;
  if (fullDrag_) params.Style |= HDS_FULLDRAG;
  if (hotTrack_) params.Style |= HDS_HOTTRACK;
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void THeaderControl::CreateWnd() {
  TWinControl::CreateWnd();
  UpdateSections();
}

void THeaderControl::UpdateSections() {
  if (!HandleAllocated() || updating_) return;
  updating_ = true;
  HWND h = GetHandle();
  const auto native = static_cast<Integer>(SendMessage(h, HDM_GETITEMCOUNT, 0, 0));
  for (Integer i = native - 1; i >= 0; --i) SendMessage(h, HDM_DELETEITEM, static_cast<WPARAM>(i), 0);
  for (Integer i = 0; i < sections_->Count(); ++i) {
    THeaderSection* s = sections_->Items(i);
    HDITEMA hi;
    hi.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_LPARAM;
    hi.pszText = s->text_.data();
    hi.cxy = s->width_;
    hi.fmt = (s->style_ == hsOwnerDraw ? HDF_OWNERDRAW : HDF_STRING) |
             (s->alignment_ == taRightJustify ? HDF_RIGHT : s->alignment_ == taCenter ? HDF_CENTER : HDF_LEFT);
    hi.lParam = i;
    SendMessage(h, HDM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hi));
  }
  updating_ = false;
}

void THeaderControl::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_NOTIFY: CNNotify(m); return;
    case CN_DRAWITEM: CNDrawItem(m); return;
    default: TWinControl::Dispatch(m); return;
  }
}

void THeaderControl::CNNotify(TMessage& m) {
  const auto* nm = reinterpret_cast<const NMHEADERA*>(m.LParam);
  m.Result = 0;
  if (nm->iItem < 0 || nm->iItem >= sections_->Count()) return;
  THeaderSection* s = sections_->Items(nm->iItem);
  const Integer width = nm->pitem != nullptr && (nm->pitem->mask & HDI_WIDTH) ? nm->pitem->cxy : s->width_;
  switch (nm->hdr.code) {
    case HDN_ITEMCLICKA:
      if (s->allowClick_ && OnSectionClick) OnSectionClick(this, s);
      return;
    case HDN_BEGINTRACKA:
    case HDN_TRACKA:
    case HDN_ENDTRACKA: {
      const TSectionTrackState state = nm->hdr.code == HDN_BEGINTRACKA ? tsTrackBegin
                                      : nm->hdr.code == HDN_TRACKA   ? tsTrackMove
                                                                     : tsTrackEnd;
      Integer w = std::clamp(width, s->minWidth_, std::max(s->minWidth_, s->maxWidth_));
      if (OnSectionTrack) OnSectionTrack(this, s, w, state);
      if (nm->pitem != nullptr) nm->pitem->cxy = w;
      return;
    }
    case HDN_ITEMCHANGINGA:
      if (nm->pitem != nullptr && (nm->pitem->mask & HDI_WIDTH))
        nm->pitem->cxy = std::clamp(nm->pitem->cxy, s->minWidth_, std::max(s->minWidth_, s->maxWidth_));
      return;
    case HDN_ITEMCHANGEDA:
      if (nm->pitem != nullptr && (nm->pitem->mask & HDI_WIDTH) && !updating_) {
        s->width_ = nm->pitem->cxy;
        if (OnSectionResize) OnSectionResize(this, s);
      }
      return;
    default: return;
  }
}

void THeaderControl::CNDrawItem(TMessage& m) {
  const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
  const auto index = static_cast<Integer>(dis.itemID);
  if (index < 0 || index >= sections_->Count()) return;
  canvas_->SetHandle(dis.hDC);
  canvas_->SetFont(GetFont());
  canvas_->GetBrush()->SetColor(clBtnFace);
  if (OnDrawSection) OnDrawSection(this, sections_->Items(index), dis.rcItem, (dis.itemState & ODS_SELECTED) != 0);
  canvas_->SetHandle(nullptr);
  m.Result = 1;
}

void RegisterHeaderControlClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  static const TEnumInfo sectionStyles = TEnumInfo::Sequential({"hsText", "hsOwnerDraw"});
  RegisterClass<THeaderSection>("THeaderSection")
      .Enum("Alignment", &THeaderSection::GetAlignment, &THeaderSection::SetAlignment, AlignmentNames(), taLeftJustify)
      .Property("AllowClick", &THeaderSection::GetAllowClick, &THeaderSection::SetAllowClick, true)
      .Property("MaxWidth", &THeaderSection::GetMaxWidth, &THeaderSection::SetMaxWidth, 10000)
      .Property("MinWidth", &THeaderSection::GetMinWidth, &THeaderSection::SetMinWidth, 0)
      .Enum("Style", &THeaderSection::GetStyle, &THeaderSection::SetStyle, sectionStyles, hsText)
      .Property("Text", &THeaderSection::GetText, &THeaderSection::SetText)
      .Property("Width", &THeaderSection::GetWidth, &THeaderSection::SetWidth, 50);
  RegisterClass<THeaderControl>("THeaderControl")
      .Property("FullDrag", &THeaderControl::GetFullDrag, &THeaderControl::SetFullDrag, true)
      .Property("HotTrack", &THeaderControl::GetHotTrack, &THeaderControl::SetHotTrack, false)
      .Collection("Sections", &THeaderControl::GetSections)
      .Event("OnDrawSection", &THeaderControl::OnDrawSection)
      .Event("OnSectionClick", &THeaderControl::OnSectionClick)
      .Event("OnSectionResize", &THeaderControl::OnSectionResize)
      .Event("OnSectionTrack", &THeaderControl::OnSectionTrack);
}
