#include "grid/editors/db_edit.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "grid/editors/button_faces.h"
#include "grid/editors/edit_button_control.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/rtl/arith.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/settings.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/menus.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/input.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/window.h"

AnsiString TextOfValue(const Variant& value) {
  if (VarIsArray(value)) return AnsiString();
  try {
    return VarToStr(value);
  } catch (const std::exception&) {
    return AnsiString();
  }
}

namespace {

bool IsStringField(const TField* f) { return f->GetDataType() == ftString || f->GetDataType() == ftWideString; }

bool IsMouseButtonMessage(UINT msg) {
  return msg >= WM_LBUTTONDOWN && msg <= WM_MOUSELAST && msg != WM_MOUSEWHEEL;
}

}  // namespace

std::unique_ptr<TFieldDataLinkEh> TCustomDBEditEh::TCreationEh::CreateFieldDataLink(TCustomDBEditEh*) const {
  return std::make_unique<TFieldDataLinkEh>();
}

std::unique_ptr<TEditButtonEh> TCustomDBEditEh::TCreationEh::CreateMainEditButton(TCustomDBEditEh* edit) const {
  return std::make_unique<TEditButtonEh>(*edit);
}

std::unique_ptr<TEditButtonsEh> TCustomDBEditEh::TCreationEh::CreateEditButtonsCollection(TCustomDBEditEh* edit) const {
  return std::make_unique<TEditButtonsEh>(edit, ItemClassOf<TVisibleEditButtonEh>());
}

std::unique_ptr<TEditImageEh> TCustomDBEditEh::TCreationEh::CreateEditImage(TCustomDBEditEh* edit) const {
  return std::make_unique<TEditImageEh>(edit);
}

const TCustomDBEditEh::TCreationEh& TCustomDBEditEh::DefaultCreation() {
  static const TCreationEh creation;
  return creation;
}

TCustomDBEditEh::TCustomDBEditEh(TComponent* owner) : TCustomDBEditEh(owner, DefaultCreation()) {}

TCustomDBEditEh::TCustomDBEditEh(TComponent* owner, const TCreationEh& creation)
    : TCustomMaskEdit(owner), dataLink_(creation.CreateFieldDataLink(this)),
      mruList_(std::make_unique<TMRUListEh>(this)) {
  dataLink_->Control = this;
  dataLink_->OnDataChange = [this](TObject*) { RefreshFromField(); };
  dataLink_->OnEditingChange = [this](TObject*) { LinkEditingChanged(); };
  // Text left modified posts as Text does: mask check, OnUpdateData, the recent texts.
  dataLink_->OnUpdateData = [this](TObject*) { PostToLink(); };
  dataLink_->OnActiveChange = [this](TObject*) { LinkActiveChanged(); };
  mruList_->OnSetDropDown = [this](TObject*) { MRUDropDown(); };
  mruList_->OnSetCloseUp = [this](TObject*, bool accept) { MRUCloseUp(accept); };
  // Painted through PaintWindow even without children, for the text it draws itself.
  SetControlState(GetControlState() | csCustomPaint);
  // A press holds the mouse until its release (over the buttons and the picture too), and
  // a grid may paint the edit into its own canvas.
  SetControlStyle(GetControlStyle() | csCaptureMouse | csReplicatable);
  editButton_ = creation.CreateMainEditButton(this);
  editButton_->OnChanged = [this](TObject*) { LayoutButtons(); };
  editButtons_ = creation.CreateEditButtonsCollection(this);
  editButtons_->OnChanged = [this](TObject*, TCollectionItem*) { LayoutButtons(); };
  editImage_ = creation.CreateEditImage(this);
  ApplyReadOnlyState();
}

void TCustomDBEditEh::LinkActiveChanged() { ReleaseFieldMaxLength(); }

void TCustomDBEditEh::LinkEditingChanged() { ApplyReadOnlyState(); }

TEditButtonControlEh* TCustomDBEditEh::ButtonControl(Integer index) const {
  return index >= 0 && index < static_cast<Integer>(buttonControls_.size())
             ? buttonControls_[static_cast<size_t>(index)].control
             : nullptr;
}

TShape* TCustomDBEditEh::ButtonSeparator(Integer index) const {
  return index >= 0 && index < static_cast<Integer>(buttonControls_.size())
             ? buttonControls_[static_cast<size_t>(index)].separator
             : nullptr;
}

void TCustomDBEditEh::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  RecreateWnd();
}

// Without a 3D look a single border is drawn by the edit itself, one pixel inside.
bool TCustomDBEditEh::NoOwnFrame() const { return GetCtl3D() || GetBorderStyle() != bsSingle; }

TRect TCustomDBEditEh::ButtonRect() {
  const TRect client = GetClientRect();
  TRect r = NoOwnFrame() ? TRect{client.right - buttonWidth_, 0, client.right, client.bottom}
                         : TRect{client.right - buttonWidth_ - 1, 1, client.right - 1, client.bottom - 1};
  if (UseRightToLeftAlignment()) OffsetRect(&r, -(client.right - buttonWidth_), 0);
  return r;
}

TRect TCustomDBEditEh::ImageRect() {
  const TRect client = GetClientRect();
  if (UseRightToLeftAlignment()) return TRect{client.right - imageWidth_, 0, client.right, client.bottom};
  return TRect{0, 0, imageWidth_, client.bottom};
}

TRect TCustomDBEditEh::GetTextAreaRect() {
  const TRect client = GetClientRect();
  const bool rtl = UseRightToLeftAlignment();
  TRect r = rtl ? TRect{buttonWidth_, 0, client.right, client.bottom}
                : TRect{0, 0, std::max<LONG>(client.right - buttonWidth_, 0), client.bottom};
  if (editImage_->GetVisible() && editImage_->GetImages() != nullptr) {
    if (rtl) r.right -= imageWidth_;
    else r.left += imageWidth_;
  }
  return r;
}

TRect TCustomDBEditEh::PaintRect() {
  const TRect client = GetClientRect();
  TRect r = NoOwnFrame() ? TRect{imageWidth_, 0, client.right - buttonWidth_ - 1, client.bottom}
                         : TRect{imageWidth_ + 1, 1, client.right - buttonWidth_ - 2, client.bottom - 1};
  if (UseRightToLeftAlignment()) OffsetRect(&r, buttonWidth_ - imageWidth_, 0);
  return r;
}

void TCustomDBEditEh::ApplyTextArea() {
  if (!HandleAllocated()) return;
  RECT area = GetTextAreaRect();
  SendMessage(GetHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&area));
  SendMessage(GetHandle(), EM_SCROLLCARET, 0, 0);
}

void TCustomDBEditEh::SetImages(TCustomImageList* value) {
  editImage_->SetImages(value);
  editImage_->SetVisible(true);
}

void TCustomDBEditEh::SetWantReturns(bool value) {
  if (value == wantReturns_) return;
  wantReturns_ = value;
  if (HandleAllocated()) RecreateWnd();
}

void TCustomDBEditEh::SetPasswordChar(char value) {
  if (value == GetPasswordChar()) return;
  TCustomMaskEdit::SetPasswordChar(value);
  if (HandleAllocated()) RecreateWnd();  // multi-line or not
}

void TCustomDBEditEh::SetWordWrap(bool value) {
  if (value == wordWrap_) return;
  wordWrap_ = value;
  if (HandleAllocated()) RecreateWnd();
}

// The window is multi-line unless it hides its text: the text area is then placed with
// EM_SETRECTNP, which a single-line edit ignores. Enter, Ctrl+Enter and Tab are kept out of
// the text by the character handling unless wanted.
void TCustomDBEditEh::CreateParams(TCreateParams& params) {
  TCustomMaskEdit::CreateParams(params);
  if (GetPasswordChar() == '\0') params.Style |= ES_MULTILINE;
  if (!wordWrap_) {
    // Other alignments are painted by the edit itself while unfocused; the window's own
    // text only follows the reading order.
    if (UseRightToLeftAlignment()) params.Style |= ES_RIGHT;
    return;
  }
  params.Style &= ~ES_AUTOHSCROLL;
  TAlignment align = GetAlignment();
  if (UseRightToLeftAlignment() && align != taCenter) align = align == taLeftJustify ? taRightJustify : taLeftJustify;
  if (align == taRightJustify) params.Style |= ES_RIGHT;
  else if (align == taCenter) params.Style |= ES_CENTER;
}

void TCustomDBEditEh::CreateWnd() {
  TCustomMaskEdit::CreateWnd();
  imageWidth_ = 0;
  if (editImage_->GetVisible()) {
    if (editImage_->GetWidth() > 0) imageWidth_ = editImage_->GetWidth() + 4;
    else if (editImage_->GetImages() != nullptr) imageWidth_ = editImage_->GetImages()->GetWidth() + 4;
  }
  ApplyAutoSize();
  borderActive_ = false;
  UpdateBorderState();
  LayoutButtons();
  RefreshImageIndex();
}

void TCustomDBEditEh::RefreshImageIndex() {
  if (!editImage_->GetVisible() || editImage_->GetImages() == nullptr) return;
  Integer index = BaseImageIndex();
  const Variant value = GetValue();
  switch (VarType(value)) {
    case varSmallint:
    case varInteger:
    case varSingle:
    case varDouble:
    case varCurrency:
      index = static_cast<Integer>(Round(value.AsDouble()));
      break;
    default:
      break;
  }
  if (onGetImageIndex_) onGetImageIndex_(this, index);
  editImage_->SetImageIndex(index);
}

void TCustomDBEditEh::SetOnGetImageIndex(TGetImageIndexEventEh handler) {
  onGetImageIndex_ = std::move(handler);
  RefreshImageIndex();
}

void TCustomDBEditEh::DrawImage(HDC dc) {
  if (!editImage_->GetVisible() || editImage_->GetImages() == nullptr || editImage_->GetImageIndex() < 0) return;
  TRect r = ImageRect();
  InflateRect(&r, -2, -1);
  TCanvas canvas;
  canvas.SetHandle(dc);
  DrawImageCentered(&canvas, r, editImage_->GetImages(), false, editImage_->GetImageIndex());
  canvas.SetHandle(nullptr);
}

bool TCustomDBEditEh::AreButtonsEnabled() const { return GetEnabled() && dataLink_->GetActive(); }

void TCustomDBEditEh::UpdateButtonStates() {
  const TColor lineColor = borderActive_ ? clBtnFace : GetColor();
  for (size_t i = 0; i < buttonControls_.size(); ++i) {
    TEditButtonEh* b = i == 0 ? editButton_.get() : editButtons_->Items(static_cast<Integer>(i - 1));
    buttonControls_[i].control->SetEnabled(GetEnabled() ? b->GetEnabled() : AreButtonsEnabled());
    buttonControls_[i].control->SetActive(borderActive_);
    buttonControls_[i].separator->GetPen()->SetColor(lineColor);
    buttonControls_[i].separator->GetBrush()->SetColor(lineColor);
  }
}

void TCustomDBEditEh::UpdateBorderState() {
  if (ComponentState() & csLoading) return;
  const bool active = (ComponentState() & csDesigning) || (HandleAllocated() && ::GetFocus() == GetHandle()) ||
                      mouseAbove_ || alwaysShowBorder_;
  if (active == borderActive_) return;
  borderActive_ = active;
  UpdateButtonStates();
}

void TCustomDBEditEh::Loaded() {
  TCustomMaskEdit::Loaded();
  // A length taken from the field while loading is let go: the next load takes the size
  // of the field shown then.
  ReleaseFieldMaxLength();
  // A designer shows the field as it stands now that every property has been read.
  if (ComponentState() & csDesigning) RefreshFromField();
  // Loading kept the border state from changing; it is decided now.
  UpdateBorderState();
}

void TCustomDBEditEh::SetAlwaysShowBorder(bool value) {
  if (value == alwaysShowBorder_) return;
  alwaysShowBorder_ = value;
  UpdateBorderState();
}

void TCustomDBEditEh::CMMouseEnter(TMessage& m) {
  TCustomMaskEdit::CMMouseEnter(m);
  mouseAbove_ = true;
  UpdateBorderState();
}

void TCustomDBEditEh::CMMouseLeave(TMessage& m) {
  TCustomMaskEdit::CMMouseLeave(m);
  mouseAbove_ = false;
  UpdateBorderState();
}

void TCustomDBEditEh::CMEnabledChanged(TMessage& m) {
  TCustomMaskEdit::CMEnabledChanged(m);
  UpdateButtonStates();
}

void TCustomDBEditEh::CMColorChanged(TMessage& m) {
  TCustomMaskEdit::CMColorChanged(m);
  UpdateButtonStates();
}

void TCustomDBEditEh::CMSysColorChange(TMessage& m) {
  TCustomMaskEdit::CMSysColorChange(m);
  FlushButtonsBitmapCache();
}

void TCustomDBEditEh::SetTooltips(bool value) {
  if (value == tooltips_) return;
  tooltips_ = value;
  ApplyHintState();
}

void TCustomDBEditEh::SetShowHint(bool value) {
  showHint_ = value;
  SetParentShowHint(false);
  ApplyHintState();
}

void TCustomDBEditEh::ApplyHintState() {
  const bool parentControlled = GetParentShowHint();
  TCustomMaskEdit::SetShowHint(tooltips_ || showHint_);
  if (parentControlled && !GetParentShowHint()) {
    applyingHint_ = true;
    SetParentShowHint(true);
    applyingHint_ = false;
  }
}

void TCustomDBEditEh::CMParentShowHintChanged(TMessage&) {
  if (applyingHint_) return;
  if (GetParentShowHint() && GetParent() != nullptr) showHint_ = GetParent()->GetShowHint();
  ApplyHintState();
}

bool TCustomDBEditEh::TextOverflows() {
  const TRect area = GetTextAreaRect();
  const AnsiString text = GetText();
  RECT r{0, 0, std::max<LONG>(area.right - area.left, 1), 0};
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
           DT_CALCRECT | DT_NOPREFIX | DT_LEFT | (wordWrap_ ? DT_WORDBREAK : 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  return r.right - r.left > area.right - area.left - 2 || r.bottom - r.top > area.bottom - area.top;
}

void TCustomDBEditEh::CMHintShow(TMessage& m) {
  auto* info = reinterpret_cast<THintInfo*>(m.LParam);
  if (tooltips_ && TextOverflows()) {
    info->HintStr = GetText();
    // The edit's own bottom-left corner: the window's, outside its border.
    RECT window{};
    GetWindowRect(GetHandle(), &window);
    info->HintPos = TPoint{window.left, window.bottom};
    info->HintWindowClass = THintWindowClass::Of<TToolTipsWindow>();
    info->HintData = GetFont();
    m.Result = 0;
    return;
  }
  m.Result = showHint_ ? 0 : 1;
}

TRect TToolTipsWindow::CalcHintRect(Integer maxWidth, const AnsiString& text, void* data) {
  if (data != nullptr) SetFont(static_cast<TFont*>(data));
  return THintWindow::CalcHintRect(maxWidth, text, data);
}

void TCustomDBEditEh::CMFontChanged(TMessage& m) {
  TCustomMaskEdit::CMFontChanged(m);
  ApplyAutoSize();
}

void TCustomDBEditEh::SetAutoSize(bool value) {
  if (value == GetAutoSize()) return;
  // The platform edit's own height rule knows neither the flat look nor the picture: the
  // edit's rule has the last word.
  TCustomMaskEdit::SetAutoSize(value);
  ApplyAutoSize();
}

void TCustomDBEditEh::ApplyAutoSize() {
  if (GetAutoSize() && GetBorderStyle() == bsSingle) FitHeightToFont();
}

void TCustomDBEditEh::FitHeightToFont() {
  if (!HandleAllocated()) return;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  const Integer border = ((GetCtl3D() ? 8 : 6) - (flat_ ? 2 : 0)) * GetSystemMetrics(SM_CYBORDER);
  Integer content = tm.tmHeight;
  TCustomImageList* images = editImage_->GetImages();
  if (images != nullptr && editImage_->GetUseImageHeight() && images->GetHeight() > content)
    content = images->GetHeight();
  SetHeight(content + border);
}

void TCustomDBEditEh::Resize() {
  TCustomMaskEdit::Resize();
  LayoutButtons();
}

// Controls for the main button and each further one, placed from the right edge inwards
// (from the left reading right to left): the last of EditButtons outermost, the main
// button innermost, each with its separator line on its inner side.
void TCustomDBEditEh::LayoutButtons() {
  if (editButtons_ == nullptr || editButton_ == nullptr || !HandleAllocated()) return;
  const size_t count = static_cast<size_t>(editButtons_->Count()) + 1;
  while (buttonControls_.size() > count) {
    delete buttonControls_.back().control;
    delete buttonControls_.back().separator;
    buttonControls_.pop_back();
  }
  while (buttonControls_.size() < count) {
    TEditButtonControlEh* control = CreateButtonControl();
    control->OnDown = [this](TObject* s, bool top, bool& repeat, bool& handled) { ButtonPressedDown(s, top, repeat, handled); };
    control->OnClick = [this](TObject* s) { ButtonClicked(s); };
    control->OnMouseUp = [this](TObject* s, TMouseButton button, TShiftState shift, Integer x, Integer y) {
      ButtonMouseReleased(s, button, shift, x, y);
    };
    control->OnMouseMove = [this](TObject* s, TShiftState shift, Integer x, Integer y) { ButtonMouseMoved(s, shift, x, y); };
    auto* separator = new TShape(this);  // owned by this edit
    separator->SetParent(this);
    buttonControls_.push_back(ButtonEntry{separator, control});
  }
  const TRect rect = ButtonRect();
  const Integer height = rect.bottom - rect.top;
  std::vector<Integer> widths(count, 0), lines(count, 0);
  buttonHeight_ = std::numeric_limits<Integer>::max();
  for (size_t i = 0; i < count; ++i) {
    TEditButtonEh* b = i == 0 ? editButton_.get() : editButtons_->Items(static_cast<Integer>(i - 1));
    TEditButtonControlEh* c = buttonControls_[i].control;
    c->SetVisible(b->GetVisible());
    c->SetEnabled(b->GetEnabled());
    c->SetStyle(b->GetStyle());
    c->SetGlyph(b->GetGlyph());
    c->SetNumGlyphs(b->GetNumGlyphs());
    c->SetFlat(flat_);
    c->SetHint(b->GetHint());
    c->Tag = static_cast<Integer>(i);
    if (b->DropdownMenu != nullptr) b->DropdownMenu->FreeNotification(this);
    const bool line = flat_ && b->GetVisible() && !ThemeServices()->ThemesEnabled();
    buttonControls_[i].separator->SetVisible(line);
    lines[i] = line ? 1 : 0;
    if (!b->GetVisible()) continue;
    widths[i] = b->GetWidth() > 0 ? b->GetWidth()
                                  : (flat_ ? DefaultFlatEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL));
    const Integer fit = static_cast<Integer>(std::nearbyint(widths[i] * 3 / 2.0));
    buttonHeight_ = std::min(buttonHeight_, height > fit ? EditButtonHeightForWidth(widths[i], flat_) : height);
  }
  const bool rtl = UseRightToLeftAlignment();
  const Integer start = rtl ? 0 : GetClientRect().right;
  Integer edge = start;
  const Integer common = std::min(buttonHeight_, height);
  for (size_t i = count; i-- > 0;) {
    if (rtl) {
      buttonControls_[i].control->SetBounds(edge, rect.top, widths[i], common);
      edge += widths[i];
      buttonControls_[i].separator->SetBounds(edge, rect.top, lines[i], common);
      edge += lines[i];
    } else {
      edge -= widths[i];
      buttonControls_[i].control->SetBounds(edge, rect.top, widths[i], common);
      edge -= lines[i];
      buttonControls_[i].separator->SetBounds(edge, rect.top, lines[i], common);
    }
  }
  buttonWidth_ = std::abs(start - edge);
  UpdateButtonStates();
  ApplyTextArea();
}

// The main button's kind of control serves every button: it belongs to this edit.
TEditButtonControlEh* TCustomDBEditEh::CreateButtonControl() { return editButton_->CreateButtonControl(); }

void TCustomDBEditEh::ButtonMouseReleased(TObject* sender, TMouseButton, TShiftState, Integer x, Integer y) {
  auto* control = dynamic_cast<TControl*>(sender);
  if (control != nullptr && !PtInRect(control->GetClientRect(), TPoint{x, y})) noClickCloseUp_ = false;
}

void TCustomDBEditEh::ButtonPressedDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled) {
  if (CanFocus() && !Focused()) SetFocus();
  handled = false;
  if (sender == ButtonControl(0)) {
    if (OnButtonDown) OnButtonDown(sender, topButton, autoRepeat, handled);
    if (handled) return;
    if (editButton_->DropdownMenu != nullptr) PopupDropdownMenu(editButton_->DropdownMenu, static_cast<TControl*>(sender));
    else if (editButton_->GetAction() == nullptr) MainButtonPressed(topButton);
    return;
  }
  for (size_t i = 1; i < buttonControls_.size(); ++i) {
    if (sender != buttonControls_[i].control) continue;
    TEditButtonEh* b = editButtons_->Items(static_cast<Integer>(i - 1));
    if (b->OnDown) b->OnDown(sender, topButton, autoRepeat, handled);
    if (!handled && b->DropdownMenu != nullptr) PopupDropdownMenu(b->DropdownMenu, static_cast<TControl*>(sender));
  }
}

// The menu hangs from the button's bottom edge; the click that would end the press on
// the button is taken from the queue, and the button is let go.
void TCustomDBEditEh::PopupDropdownMenu(TPopupMenu* menu, TControl* sender) {
  const TPoint at = sender->ClientToScreen(
      TPoint{menu->GetAlignment() == paRight ? sender->GetWidth() : 0, sender->GetHeight()});
  menu->FreeNotification(this);
  menu->Popup(at.x, at.y);
  TakePendingClickOnControl(sender);
  sender->Perform(WM_LBUTTONUP, 0, 0);
}

void TCustomDBEditEh::ButtonMouseMoved(TObject*, TShiftState, Integer, Integer) {}

void TCustomDBEditEh::MainButtonPressed(bool) {
  if (IsUpDownStyle(editButton_->GetStyle()) || DroppedDown()) return;
  OpenDropDown();
  noClickCloseUp_ = true;
}

void TCustomDBEditEh::ButtonClicked(TObject* sender) {
  bool handled = false;
  if (sender == ButtonControl(0)) {
    editButton_->Click(sender, handled);
    if (!handled && OnButtonClick) OnButtonClick(sender, handled);
  } else {
    for (size_t i = 1; i < buttonControls_.size(); ++i)
      if (sender == buttonControls_[i].control) editButtons_->Items(static_cast<Integer>(i - 1))->Click(sender, handled);
  }
  if (!handled && DroppedDown() && !noClickCloseUp_ && sender == ButtonControl(0)) CloseDropDown(false);
  noClickCloseUp_ = false;
}

void TCustomDBEditEh::OpenDropDown() {
  if (TEditButtonControlEh* main = ButtonControl(0)) main->SetHeldDown(true);
  // One drop-down at a time: the recent texts give way to the one asked for.
  mruList_->FinishDropDown(false);
}

void TCustomDBEditEh::CloseDropDown(bool) {
  if (TEditButtonControlEh* main = ButtonControl(0)) main->SetHeldDown(false);
}

TCustomDBEditEh::~TCustomDBEditEh() {
  // The link calls back into this control; it goes first.
  dataLink_.reset();
}

void TCustomDBEditEh::SetDataSource(TDataSource* value) {
  // The platform's data link has no fixed data source to keep while loading; a freed
  // source leaves its links itself, so no free notification is needed either.
  dataLink_->SetDataSource(value);
  RefreshFromField();
  Invalidate();
}

void TCustomDBEditEh::SetDataField(const AnsiString& value) {
  // A designer's MaxLength is the designer's: only a length taken from a field is let go.
  if (!(ComponentState() & csDesigning)) ReleaseFieldMaxLength();
  dataLink_->SetFieldName(value);
  Invalidate();
}

void TCustomDBEditEh::ReleaseFieldMaxLength() {
  if (GetMaxLength() <= 0 || GetDataSource() == nullptr || GetDataSource()->GetDataSet() == nullptr) return;
  TField* f = GetDataSource()->GetDataSet()->FindField(GetDataField());
  if (f != nullptr && IsStringField(f) && f->GetSize() == GetMaxLength()) SetMaxLength(0);
}

TAlignment TCustomDBEditEh::GetAlignment() const {
  return alignmentAssigned_ ? alignment_ : AlignmentByField();
}

TAlignment TCustomDBEditEh::AlignmentByField() const {
  return Field() != nullptr ? static_cast<TAlignment>(Field()->GetAlignment()) : taLeftJustify;
}

void TCustomDBEditEh::SetAlignment(TAlignment value) {
  if (alignmentAssigned_ && value == alignment_) return;
  alignment_ = value;
  alignmentAssigned_ = true;
  if (!(ComponentState() & csLoading)) RecreateWnd();
}

void TCustomDBEditEh::SetReadOnly(bool value) {
  readOnly_ = value;
  ApplyReadOnlyState();
}

void TCustomDBEditEh::SetEditMask(const TEditMask& value) {
  if (editMaskAssigned_ && value == GetEditMask()) return;
  TCustomMaskEdit::SetEditMask(value);
  editMaskAssigned_ = true;
  if (IsDataIndependent()) StoreDataLinkText();
  else RefreshFromField();
}

TColor TCustomDBEditEh::BackgroundColor() const {
  return GetColor() == clWindow && dataLink_ != nullptr && dataLink_->DataSetRefusesEdits() ? clBtnFace : GetColor();
}

void TCustomDBEditEh::UpdateReadOnlyLook() {
  const bool look = BackgroundColor() != GetColor();
  if (look == readOnlyLook_) return;
  readOnlyLook_ = look;
  Invalidate();
}

void TCustomDBEditEh::ApplyReadOnlyState() {
  UpdateReadOnlyLook();
  bool ro = readOnly_;
  if (!ro) {
    ro = !dataLink_->GetEditing();
    TDataSet* data = dataLink_->GetDataSet();
    if (OnUpdateData && data != nullptr && data->State() == dsEdit) ro = false;
  }
  if (!ro && holder_ != nullptr) ro = !holder_->EditorMayModify(this);
  TCustomMaskEdit::SetReadOnly(ro);
}

TEditMask TCustomDBEditEh::EditMaskByField() const {
  return Field() != nullptr ? Field()->GetEditMask() : TEditMask();
}

void TCustomDBEditEh::MaskByField(bool fromField) {
  if (!editMaskAssigned_) TCustomMaskEdit::SetEditMask(fromField ? EditMaskByField() : TEditMask());
}

void TCustomDBEditEh::RefreshFromField() {
  if (dataLink_ == nullptr) return;
  TField* field = Field();
  if (!IsDataIndependent() && field != nullptr) {
    // The text may stay the same while the field's alignment changed: paint it anew.
    const auto fieldAlignment = static_cast<TAlignment>(field->GetAlignment());
    if (fieldAlignment != loadedAlignment_) {
      loadedAlignment_ = fieldAlignment;
      Invalidate();
    }
    MaskByField(true);
    if (!(ComponentState() & csDesigning) && IsStringField(field) && GetMaxLength() == 0) SetMaxLength(field->GetSize());
    const bool memo = field->GetDataType() == ftMemo || field->GetDataType() == ftWideMemo;
    if (focused_ && dataLink_->CanModify()) ApplyText(memo ? field->GetAsString() : field->GetEditText());
    else SetEditText(memo ? field->GetAsString() : field->GetDisplayText());
  } else {
    MaskByField(false);
    SetEditText(IsDataIndependent() ? TextOfValue(dataLink_->OwnValue) : AnsiString());
  }
  ApplyReadOnlyState();
  SetModified(false);
}

void TCustomDBEditEh::ApplyText(const AnsiString& text) { TCustomMaskEdit::SetText(text); }

void TCustomDBEditEh::ApplyValue(const Variant& value) { ApplyText(TextOfValue(value)); }

Variant TCustomDBEditEh::ValueFromText() { return Variant(GetText()); }

void TCustomDBEditEh::StoreDataLinkText() {
  dataLink_->SetText(IsDataIndependent() ? GetEditText() : GetText());
}

void TCustomDBEditEh::PostToLink() {
  if (focused_) ValidateEdit();
  bool handled = false;
  if (OnUpdateData) {
    dataPosting_ = true;
    try {
      OnUpdateData(this, handled);
    } catch (...) {
      dataPosting_ = false;
      throw;
    }
    dataPosting_ = false;
  }
  if (!handled) StoreDataLinkText();
  SetModified(false);
  if (mruList_->AutoAdd && mruList_->GetActive() && GetShowing()) mruList_->AddOrPromote(GetText());
}

void TCustomDBEditEh::PostAndApply(const std::function<void()>& apply) {
  // A designer shows the field's binding, not a value typed into the form.
  if ((ComponentState() & csDesigning) && !IsDataIndependent()) return;
  if (!IsDataIndependent() && GetDataSource() != nullptr && GetDataSource()->GetDataSet() != nullptr)
    GetDataSource()->GetDataSet()->Edit();
  apply();
  if (dataPosting_) return;
  try {
    PostToLink();
  } catch (...) {
    dataLink_->Reset();
    throw;
  }
}

void TCustomDBEditEh::SetText(const AnsiString& value) {
  PostAndApply([&] { ApplyText(value); });
}

void TCustomDBEditEh::SetValue(const Variant& value) { AssignValue(value); }

void TCustomDBEditEh::AssignValue(const Variant& value) {
  PostAndApply([&] { ApplyValue(value); });
}

void TCustomDBEditEh::Clear() { SetText(AnsiString()); }

bool TCustomDBEditEh::AcceptsChar(char c) {
  TField* f = Field();
  return f == nullptr || f->IsValidChar(c);
}

bool TCustomDBEditEh::EditCanModify() { return !readOnly_ && dataLink_->EditForUser(); }

void TCustomDBEditEh::KeyDown(Word& key, TShiftState shift) {
  if (holder_ != nullptr) holder_->EditorKeyDown(this, key, shift);
  if (key != 0) HandleKeyDown(key, shift);
}

Integer TCustomDBEditEh::ButtonIndexOfShortCut(Word key, TShiftState shift) const {
  const TShortCut shortCut = ShortCut(key, shift);
  if (shortCut == 0) return -1;
  for (size_t i = 0; i < buttonControls_.size(); ++i) {
    TEditButtonEh* b = i == 0 ? editButton_.get() : editButtons_->Items(static_cast<Integer>(i - 1));
    if (b->GetShortCut() == shortCut && (i != 0 || AreButtonsEnabled())) return static_cast<Integer>(i);
  }
  return -1;
}

bool TCustomDBEditEh::PressButtonByShortCut(Word key, TShiftState shift) {
  const Integer i = ButtonIndexOfShortCut(key, shift);
  if (i < 0) return false;
  // As a press on an up-down button's lower half.
  buttonControls_[static_cast<size_t>(i)].control->CallOnDown(false);
  buttonControls_[static_cast<size_t>(i)].control->Click();
  return true;
}

void TCustomDBEditEh::HandleKeyDown(Word& key, TShiftState shift) {
  if (mruList_->DroppedDown) {
    // Keys by virtual key move the list; typed characters stay with the edit, since '!', '"',
    // '&' and '(' share their codes with Page Up, Page Down, Up and Down and would be lost.
    if (key == VK_PRIOR || key == VK_NEXT || ((key == VK_UP || key == VK_DOWN) && !(shift & ssAlt)) ||
        ((key == VK_HOME || key == VK_END) && (shift & ssCtrl))) {
      SendMessage(mruListBox_->GetHandle(), WM_KEYDOWN, key, 0);
      key = 0;
      return;
    }
    if (key == VK_RETURN || key == VK_ESCAPE) {
      key = 0;  // the character that follows closes the list
      return;
    }
  }
  // The key handlers and the mask come first: a key they keep goes to no button.
  TCustomMaskEdit::KeyDown(key, shift);
  if (key == 0) return;
  if (PressButtonByShortCut(key, shift)) {
    key = 0;
    return;
  }
  if (key == 'A' && (shift & ssCtrl)) {
    SelectAll();
    key = 0;
    return;
  }
  if (!readOnly_ && (key == VK_DELETE || (key == VK_INSERT && (shift & ssShift)) || (key == VK_RETURN && wantReturns_) ||
                     (key == VK_TAB && wantTabs_)))
    dataLink_->EditForUser();
}

void TCustomDBEditEh::KeyUp(Word& key, TShiftState shift) {
  if (holder_ != nullptr) {
    holder_->EditorKeyUp(this, key, shift);
    if (key == 0) return;
  }
  TCustomMaskEdit::KeyUp(key, shift);
}

void TCustomDBEditEh::KeyPress(char& key) {
  if (holder_ != nullptr) holder_->EditorKeyPress(this, key);
  if (key != 0) HandleKeyPress(key);
  charConsumed_ = key == 0;
  // A consumed lead byte takes its trail byte with it.
  MSG trail{};
  if (key == 0 && completeKeyPress_.size() == 2 && HandleAllocated())
    PeekMessage(&trail, GetHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
  completeKeyPress_.clear();
}

void TCustomDBEditEh::DefaultHandler(TMessage& m) {
  // Enter and Tab reach the text only when wanted; a line feed (Ctrl+Enter) never does.
  if (m.Msg == WM_CHAR && ((m.WParam == 13 && !wantReturns_) || m.WParam == 10 || (m.WParam == 9 && !wantTabs_)))
    return;
  // Over a data set that takes no edit the edit looks read-only: the read-only colour
  // unless the edit has a colour of its own.
  if ((m.Msg == CN_CTLCOLOREDIT || m.Msg == CN_CTLCOLORSTATIC) && BackgroundColor() != GetColor()) {
    auto dc = reinterpret_cast<HDC>(m.WParam);
    SetTextColor(dc, ColorToRGB(GetFont()->GetColor()));
    SetBkColor(dc, ColorToRGB(BackgroundColor()));
    m.Result = reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    return;
  }
  // The platform edit would move its caret for a press on the buttons or the picture.
  if (IsMouseButtonMessage(m.Msg) && HandleAllocated() && GetCapture() != GetHandle()) {
    const TPoint p = PointFromLParam(m.LParam);
    if (PtInRect(ButtonRect(), p) || PtInRect(ImageRect(), p)) return;
  }
  TCustomMaskEdit::DefaultHandler(m);
}

void TCustomDBEditEh::CancelChildCapture() {
  TControl* captured = GetCaptureControl();
  if (captured != nullptr && captured != this && captured->GetParent() == this) captured->Perform(WM_CANCELMODE, 0, 0);
}

bool TCustomDBEditEh::OwnsCancelSource(TControl* sender) const {
  for (TControl* c = sender; c != nullptr; c = c->GetParent())
    if (c == this || (mruListBox_ != nullptr && c == mruListBox_)) return true;
  return false;
}

void TCustomDBEditEh::HandleKeyPress(char& key) {
  if (mruList_->DroppedDown && (key == 13 || key == 27)) {
    mruList_->FinishDropDown(key == 13);
    key = 0;
    return;
  }
  const auto startsEdit = [](char k) { return k == 8 || k == 22 || k == 24 || static_cast<unsigned char>(k) >= 32; };
  // The mask consumes every key and refuses it while the window is read-only, before it
  // asks whether the edit may start: a masked edit starts the edit first.
  if (startsEdit(key) && !readOnly_ && IsMasked()) dataLink_->EditForUser();
  // The key handlers and the mask see the character first: a handler may turn it into one
  // the field takes, and a mask that took it leaves nothing for the field to refuse.
  TCustomMaskEdit::KeyPress(key);
  // A character the field refuses beeps and is dropped.
  if (static_cast<unsigned char>(key) >= 32 && !IsDataIndependent() && !AcceptsChar(key)) {
    MessageBeep(0);
    key = 0;
    return;
  }
  if (startsEdit(key) && !readOnly_) dataLink_->EditForUser();
  if (key == 27) {
    Reset();
    key = 0;
  }
  // The text is still as it was before this key.
  if (key == 8 && GetText().empty() && mruList_->GetActive() && GetShowing() && !DroppedDown() &&
      !mruList_->DroppedDown)
    mruList_->OpenDropDown();
}

void TCustomDBEditEh::Reset() {
  TCustomMaskEdit::Reset();
  dataLink_->Reset();
  SelectAll();
}

void TCustomDBEditEh::Change() {
  dataLink_->Modified();
  TCustomMaskEdit::Change();
  RefreshImageIndex();
  if (userTyping_) userTextChanged_ = true;
}

void TCustomDBEditEh::TextChangedByUser() {
  const AnsiString text = GetText();
  // A masked edit emptied by the user still shows its literals: that text counts as empty.
  const AnsiString blank = IsMasked() ? MaskFormat().TextOf(MaskFormat().Format(AnsiString())) : AnsiString();
  if (mruList_->DroppedDown && text == blank) {
    mruList_->FinishDropDown(false);
  } else if (mruList_->GetActive() && GetShowing() && !DroppedDown() && text != blank && Focused()) {
    mruList_->OpenDropDown();
  }
}

TMRUListboxEh* TCustomDBEditEh::CreateMRUListBox() {
  auto* list = new TMRUListboxEh(this);  // owned by this edit
  list->SetCtl3D(false);
  list->SetSorted(true);
  return list;
}

void TCustomDBEditEh::MatchMRUItem(const AnsiString& item, bool& accept) {
  accept = mruList_->AcceptsItem(item, GetText());
}

void TCustomDBEditEh::MRUListResized() {
  if (!mruList_->DroppedDown) return;
  mruList_->Rows = mruListBox_->GetVisibleRows();
  mruList_->Width = mruListBox_->GetWidth();
}

void TCustomDBEditEh::MRUDropDown() {
  if (mruListBox_ == nullptr) {
    mruListBox_ = CreateMRUListBox();
    mruListBox_->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
      if (button == mbLeft) mruList_->FinishDropDown(PtInRect(mruListBox_->GetClientRect(), TPoint{x, y}));
    };
    mruListBox_->Grip()->OnGripResize = [this](TObject*) { MRUListResized(); };
  }
  TStrings* items = mruListBox_->GetItems();
  const bool complete = mruList_->CollectMatches(items, [this](const AnsiString& item) {
    bool accept = false;
    MatchMRUItem(item, accept);
    return accept;
  });
  if (!complete || items->Count() == 0) {
    mruList_->FinishDropDown(false);
    return;
  }
  mruListBox_->HandleNeeded();
  mruListBox_->SetRowCount(std::min(items->Count(), mruList_->Rows));
  // Under the text, as wide as the text's formatting rectangle.
  RECT format{};
  SendMessage(GetHandle(), EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
  const TPoint topLeft = ClientToScreen(TPoint{format.left, 0});
  const TPoint bottomRight = ClientToScreen(TPoint{format.right, GetClientHeight()});
  const TRect master{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
  if (!mruList_->DroppedDown) {
    mruListBox_->SetColor(GetColor());
    mruListBox_->SetFont(GetFont());
    mruListBox_->SetItemHeight(mruListBox_->GetCanvas()->TextHeight("0"));
    mruListBox_->SetRowCount(std::min(items->Count(), mruList_->Rows));
    mruListBox_->SetItemIndex(-1);
    mruListBox_->SetWidth(format.right - format.left);
  }
  const TPoint at = PlaceDropDownInWorkArea(master, mruListBox_, daLeft);
  SetWindowPos(mruListBox_->GetHandle(), HWND_TOPMOST, at.x, at.y, mruListBox_->GetWidth(), mruListBox_->GetHeight(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  mruListBox_->Grip()->SetGripVisible(true);
  mruListBox_->UpdateScrollBar();
  mruList_->DroppedDown = true;
}

void TCustomDBEditEh::MRUCloseUp(bool accept) {
  if (!mruList_->DroppedDown) return;
  CancelChildCapture();
  const bool listFocused = mruListBox_->Focused();
  ShowWindow(mruListBox_->GetHandle(), SW_HIDE);
  // The form still names this control its active one: only the window focus moves back.
  if (listFocused) ::SetFocus(GetHandle());
  mruList_->DroppedDown = false;
  if (accept && !readOnly_ && dataLink_->EditForUser()) {
    if (mruListBox_->GetItemIndex() >= 0) {
      // The chosen text is not typing: it must not drop the list down again.
      const bool typing = std::exchange(userTyping_, false);
      ApplyText(mruListBox_->GetItems()->Strings(mruListBox_->GetItemIndex()));
      userTyping_ = typing;
    }
    // Accepted with or without a row chosen: the next typing replaces the text.
    if (Focused()) SelectAll();
  }
}

void TCustomDBEditEh::SetFocusedState(bool value) {
  if (value == focused_) return;
  focused_ = value;
  if (GetAlignment() != taLeftJustify && !IsMasked()) Invalidate();
  dataLink_->Reset();
}

void TCustomDBEditEh::CMEnter(TMessage& m) {
  SetFocusedState(true);
  // The code page is double-byte: an input method may start composing before the data
  // set is put into edit mode, so only ReadOnly keeps the window read-only (and, in a grid,
  // a cell the grid refuses to modify: composing there could never be posted).
  if (dataLink_->CanModify() && (holder_ == nullptr || holder_->EditorMayModify(this))) SetControlReadOnly(readOnly_);
  TCustomMaskEdit::CMEnter(m);
  // The window is a multi-line edit (for the text rectangle beside the buttons), which the
  // platform edit's entering leaves unselected: this edit selects all itself.
  if (GetAutoSelect() && !(GetControlState() & csLButtonDown)) SelectAll();
}

void TCustomDBEditEh::CMExit(TMessage& m) {
  mruList_->FinishDropDown(false);
  // An incomplete masked text fails as a failed post does: the user stays on it.
  try {
    TCustomMaskEdit::CMExit(m);
    dataLink_->UpdateRecord();
  } catch (...) {
    SelectAll();
    SetFocus();
    throw;
  }
  SetFocusedState(false);
  ReplaceCaret();
}

void TCustomDBEditEh::ReplaceCaret() {
  if (!IsMasked() || !HandleAllocated() || GetSelLength() != 0) return;
  SetCursor(std::max<Integer>(GetSelStart() - 2, 0));
}

void TCustomDBEditEh::SetInplaceEditHolder(TWinControl* value) {
  if (value == inplaceHolder_) return;
  IInplaceEditHolderEh* holder = nullptr;
  if (value != nullptr) {
    holder = dynamic_cast<IInplaceEditHolderEh*>(value);
    if (holder == nullptr) throw Exception("InplaceEditHolder have to support IInplaceEditHolderEh interface");
  }
  if (inplaceHolder_ != nullptr) inplaceHolder_->RemoveFreeNotification(this);
  inplaceHolder_ = value;
  holder_ = holder;
  if (value != nullptr) value->FreeNotification(this);
  ApplyReadOnlyState();
}

void TCustomDBEditEh::Notification(TComponent* component, TOperation operation) {
  TCustomMaskEdit::Notification(component, operation);
  if (operation != opRemove) return;
  if (component == inplaceHolder_) {
    inplaceHolder_ = nullptr;
    holder_ = nullptr;
  }
  if (editImage_ != nullptr && component == editImage_->GetImages()) editImage_->SetImages(nullptr);
  // A menu being freed is a TComponent by now: compare addresses only.
  if (editButton_ != nullptr && editButton_->DropdownMenu == component) editButton_->DropdownMenu = nullptr;
  for (Integer i = 0; editButtons_ != nullptr && i < editButtons_->Count(); ++i)
    if (editButtons_->Items(i)->DropdownMenu == component) editButtons_->Items(i)->DropdownMenu = nullptr;
}

void TCustomDBEditEh::PlaceAt(const TRect& rect) {
  if (holder_ != nullptr) InplaceMove(rect, true);
  else SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
}

void TCustomDBEditEh::InplaceMove(const TRect& rect, bool redraw) {
  if (IsRectEmpty(&rect)) {
    Hide();
    return;
  }
  HandleNeeded();
  Invalidate();
  // On the holder's behalf: closes whatever the edit has dropped down.
  Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(inplaceHolder_));
  const bool wasHidden = !IsWindowVisible(GetHandle());
  SetWindowPos(GetHandle(), HWND_TOP, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_SHOWWINDOW | SWP_NOREDRAW);
  if (redraw || wasHidden) Invalidate();
  if (inplaceHolder_->Focused()) ::SetFocus(GetHandle());
}

void TCustomDBEditEh::Hide() {
  if (holder_ == nullptr) {
    TCustomMaskEdit::SetVisible(false);
    return;
  }
  if (!HandleAllocated() || !IsWindowVisible(GetHandle())) return;
  const bool hadFocus = Focused();
  Invalidate();
  SetWindowPos(GetHandle(), nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  if (hadFocus) ::SetFocus(inplaceHolder_->GetHandle());
}

bool TCustomDBEditEh::GetVisible() const {
  if (holder_ == nullptr) return TCustomMaskEdit::GetVisible();
  return HandleAllocated() && IsWindowVisible(const_cast<TCustomDBEditEh*>(this)->GetHandle());
}

void TCustomDBEditEh::SetVisible(bool value) {
  if (holder_ != nullptr && !value) Hide();
  else TCustomMaskEdit::SetVisible(value);
}

void TCustomDBEditEh::SetFocus() {
  if (holder_ == nullptr) TCustomMaskEdit::SetFocus();
  else if (GetVisible()) ::SetFocus(GetHandle());
}

void TCustomDBEditEh::CMShowingChanged(TMessage& m) {
  // In place the window's own visibility is the holder's business.
  if (holder_ == nullptr) TCustomMaskEdit::CMShowingChanged(m);
}

void TCustomDBEditEh::WndProc(TMessage& m) {
  if (holder_ != nullptr) {
    holder_->FilterEditorMessage(this, m);
    if (m.Result != 0) return;
    if (m.Msg == WM_SETFOCUS) {
      TCustomForm* form = GetParentForm(this);
      if (form != nullptr && !form->SetFocusedControl(inplaceHolder_)) return;
      Dispatch(m);
      return;
    }
    if (m.Msg == WM_LBUTTONDOWN) {
      // The holder's last press and this one may be the two halves of a double click.
      TPoint last{};
      LONG lastTime = 0;
      holder_->GetLastMouseDown(last, lastTime);
      const TPoint at = ClientToScreen(PointFromLParam(m.LParam));
      const auto elapsed = static_cast<DWORD>(GetMessageTime() - lastTime);
      if (elapsed <= GetDoubleClickTime() && std::abs(at.x - last.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
          std::abs(at.y - last.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2)
        m.Msg = WM_LBUTTONDBLCLK;
    }
  }
  TCustomMaskEdit::WndProc(m);
}

void TCustomDBEditEh::SetHighlightRequired(bool value) {
  if (value == highlightRequired_) return;
  highlightRequired_ = value;
  Invalidate();
}

// A right-to-left locale's edit window reads, aligns and places its scroll bar by its own
// style bits: they are brought in line with the control's settings before it paints.
void TCustomDBEditEh::CorrectRightToLeftStyle(TAlignment effectiveAlignment) {
  if (!SysLocaleMiddleEast || !HandleAllocated() || !UseRightToLeftReading()) return;
  HWND h = GetHandle();
  const LONG_PTR old = GetWindowLongPtr(h, GWL_EXSTYLE);
  LONG_PTR ex = (old & ~static_cast<LONG_PTR>(WS_EX_RIGHT | WS_EX_LEFTSCROLLBAR)) | WS_EX_RTLREADING;
  if (effectiveAlignment == taRightJustify) ex |= WS_EX_RIGHT;
  const TBiDiMode mode = GetBiDiMode();
  if (mode == bdRightToLeft || mode == bdRightToLeftNoAlign) ex |= WS_EX_LEFTSCROLLBAR;
  if (ex != old) SetWindowLongPtr(h, GWL_EXSTYLE, ex);
}

void TCustomDBEditEh::PaintWindow(HDC dc) {
  DrawImage(dc);
  TAlignment align = GetAlignment();
  if (UseRightToLeftAlignment() && align != taCenter)
    align = align == taLeftJustify ? taRightJustify : taLeftJustify;
  if ((align == taLeftJustify || focused_ || wordWrap_) && !(GetControlState() & csPaintCopy) && !ShowsOwnName()) {
    CorrectRightToLeftStyle(align);
    TCustomMaskEdit::PaintWindow(dc);
    // The window fills its whole client area: the picture goes over it again.
    DrawImage(dc);
    DrawRequiredMark(dc);
    return;
  }
  HGDIOBJ oldFont = SelectObject(dc, GetFont()->GetHandle());
  if (!NoOwnFrame()) {
    const TRect client = GetClientRect();
    HBRUSH frame = CreateSolidBrush(ColorToRGB(clWindowFrame));
    FrameRect(dc, &client, frame);
    DeleteObject(frame);
  }
  const TRect area = PaintRect();
  HBRUSH brush = CreateSolidBrush(ColorToRGB(BackgroundColor()));
  FillRect(dc, &area, brush);
  DeleteObject(brush);
  AnsiString text = TextForPainting();
  if (GetPasswordChar() != '\0') text = AnsiString(text.size(), GetPasswordChar());
  SetTextColor(dc, ColorToRGB(GetEnabled() ? GetFont()->GetColor() : clGrayText));
  SetBkMode(dc, TRANSPARENT);
  const Integer inset = GetBorderStyle() == bsNone ? 0 : (GetCtl3D() ? 1 : 2);
  const Integer left = inset + LOWORD(static_cast<DWORD>(SendMessage(GetHandle(), EM_GETMARGINS, 0, 0)));
  SIZE extent{};
  GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &extent);
  // Left-aligned text starts after the picture column: from the client's edge the picture
  // would clip its first characters away.
  Integer x = area.left + left;
  if (align == taRightJustify) x = area.right - extent.cx - left;
  else if (align == taCenter) x = (area.right - extent.cx) / 2;
  const UINT rtl = UseRightToLeftReading() ? ETO_RTLREADING : 0;
  ExtTextOut(dc, x, inset, ETO_CLIPPED | rtl, &area, text.c_str(), static_cast<UINT>(text.size()), nullptr);
  SelectObject(dc, oldFont);
  DrawRequiredMark(dc);
}

bool TCustomDBEditEh::ShowsOwnName() const {
  return (ComponentState() & csDesigning) && !dataLink_->GetActive();
}

AnsiString TCustomDBEditEh::TextForPainting() {
  if (ShowsOwnName()) return GetName();
  if ((GetControlState() & csPaintCopy) && Field() != nullptr) {
    // The field's own text bypasses the window, which would have converted its case.
    const AnsiString text = Field()->GetDisplayText();
    if (GetCharCase() == ecUpperCase) return AnsiUpperCase(text);
    if (GetCharCase() == ecLowerCase) return AnsiLowerCase(text);
    return text;
  }
  return GetEditText();
}

void TCustomDBEditEh::DrawRequiredMark(HDC dc) {
  if (!highlightRequired_ || !dataLink_->GetActive()) return;
  bool due = false;
  if (IsDataIndependent()) {
    due = VarIsNull(GetValue()) || GetText().empty();
  } else {
    TDataSet* data = dataLink_->GetDataSet();
    TField* field = Field();
    due = data != nullptr && (data->State() == dsEdit || data->State() == dsInsert) && field != nullptr &&
          field->GetRequired() && field->IsNull();
  }
  if (OnCheckDrawRequiredState) OnCheckDrawRequiredState(this, due);
  if (!due) return;
  const TRect area = GetTextAreaRect();
  const Integer y = GetClientRect().bottom - 1;
  HPEN pen = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
  HGDIOBJ oldPen = SelectObject(dc, pen);
  MoveToEx(dc, area.left + 2, y, nullptr);
  LineTo(dc, area.right - 3, y);
  SelectObject(dc, oldPen);
  DeleteObject(pen);
}

void TCustomDBEditEh::Dispatch(TMessage& m) {
  if (m.Msg == CM_BIDIMODECHANGED) {
    TCustomMaskEdit::Dispatch(m);
    if (HandleAllocated()) RecreateWnd();
    return;
  }
  if (m.Msg == WM_GETDLGCODE) {
    TCustomMaskEdit::Dispatch(m);
    if (wantTabs_) m.Result |= DLGC_WANTTAB;
    // The window is multi-line and asks for every key; Enter and Escape go to the form's
    // default and cancel buttons unless the edit wants returns.
    if (wantReturns_)
      m.Result |= DLGC_WANTALLKEYS;
    else
      m.Result &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS);
    if (holder_ != nullptr && (inplaceHolder_->Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTTAB)) m.Result |= DLGC_WANTTAB;
    return;
  }
  if (m.Msg == CM_WANTSPECIALKEY && m.WParam == VK_RETURN && holder_ != nullptr) {
    m.Result = 1;
    return;
  }
  if (m.Msg == CM_WANTSPECIALKEY &&
      ((mruList_->DroppedDown && mruListBox_ != nullptr && mruListBox_->GetItemIndex() >= 0 &&
        (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE)) ||
       (m.WParam == VK_ESCAPE && GetModified()))) {
    m.Result = 1;
    return;
  }
  switch (m.Msg) {
    case MSG_EDIT_IMAGE_CHANGED:
      if (HandleAllocated()) RecreateWnd();
      return;
    case CM_GETDATALINK:
      m.Result = reinterpret_cast<LRESULT>(static_cast<TDataLink*>(dataLink_.get()));
      return;
    case WM_SETCURSOR:
      if (reinterpret_cast<HWND>(m.WParam) == GetHandle() && LOWORD(static_cast<WPARAM>(m.LParam)) == HTCLIENT) {
        POINT p{};
        GetCursorPos(&p);
        const TPoint at = ScreenToClient(TPoint{p.x, p.y});
        if (PtInRect(ButtonRect(), at) || PtInRect(ImageRect(), at)) {
          ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
          m.Result = 1;
          return;
        }
      }
      break;
    case WM_KILLFOCUS:
      if (ComponentState() & csDestroying) break;
      if (mruListBox_ == nullptr || reinterpret_cast<HWND>(m.WParam) != mruListBox_->GetHandle())
        mruList_->FinishDropDown(false);
      TCustomMaskEdit::Dispatch(m);
      UpdateBorderState();
      Invalidate();
      CancelChildCapture();
      return;
    case WM_SETFOCUS:
      TCustomMaskEdit::Dispatch(m);
      UpdateBorderState();
      return;
    case WM_MOUSEWHEEL:
      // The open list scrolls first.
      if (mruList_->DroppedDown && mruListBox_ != nullptr &&
          SendMessage(mruListBox_->GetHandle(), WM_MOUSEWHEEL, m.WParam, m.LParam) != 0) {
        m.Result = 1;
        return;
      }
      break;
    case CM_CANCELMODE:
      if (mruList_->DroppedDown && !OwnsCancelSource(reinterpret_cast<TControl*>(m.LParam))) {
        CancelChildCapture();
        mruList_->FinishDropDown(false);
      }
      break;
    case WM_IME_CHAR: {
      // An input method's character in one message, the lead byte of a double-byte one in
      // the high byte: typed as the character messages of its bytes, so that it goes
      // through the key handling (and a combo box's completion) as typed text does.
      const auto code = static_cast<unsigned>(m.WParam & 0xFFFF);
      if (code > 0xFF) Perform(WM_CHAR, code >> 8, m.LParam);
      Perform(WM_CHAR, code & 0xFF, m.LParam);
      m.Result = 0;
      return;
    }
    case WM_CHAR: {
      // The whole character: a lead byte with the trail byte waiting behind it.
      const char c = static_cast<char>(m.WParam);
      charConsumed_ = true;  // until the key handling hands it on
      completeKeyPress_.assign(1, c);
      MSG next{};
      if (IsLeadByte(c) && HandleAllocated() && PeekMessage(&next, GetHandle(), 0, 0, PM_NOREMOVE) &&
          next.message == WM_CHAR)
        completeKeyPress_ += static_cast<char>(next.wParam);
      break;
    }
    default:
      break;
  }
  // The window stays read-only until the edit starts: these would be refused by it.
  if ((m.Msg == WM_PASTE || m.Msg == WM_CUT || m.Msg == WM_UNDO) && !readOnly_) dataLink_->EditForUser();
  // Undo is the edit's reset: the value is shown again as loaded, not the window's last
  // typing taken back.
  if (m.Msg == WM_UNDO && !readOnly_) {
    AsUserInput([this] { Reset(); });
    m.Result = TRUE;
    return;
  }
  if (m.Msg == WM_CHAR || m.Msg == WM_PASTE || m.Msg == WM_KEYDOWN || m.Msg == WM_CUT || m.Msg == WM_CLEAR) {
    AsUserInput([this, &m] { TCustomMaskEdit::Dispatch(m); });
    return;
  }
  TCustomMaskEdit::Dispatch(m);
}

// What the user does to the text (characters, keys such as Delete, the edit commands)
// moves the recent texts once it is handled, however many changes it made.
void TCustomDBEditEh::AsUserInput(const std::function<void()>& handle) {
  if (userTyping_) {
    handle();
    return;
  }
  userTextChanged_ = false;
  userTyping_ = true;
  try {
    handle();
  } catch (...) {
    userTyping_ = false;
    throw;
  }
  userTyping_ = false;
  if (std::exchange(userTextChanged_, false)) TextChangedByUser();
}
