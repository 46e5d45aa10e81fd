#include "grid/editors/db_edit.h"

#include <cmath>
#include <utility>

#include "grid/editors/button_faces.h"
#include "grid/editors/edit_button_control.h"
#include "platform/data/data_set.h"
#include "platform/data/data_source.h"
#include "platform/data/field.h"
#include "platform/ui/window/input.h"
#include "platform/ui/native/edit.h"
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

}  // namespace

TCustomDBEditEh::TCustomDBEditEh(TComponent* owner)
    : TCustomMaskEdit(owner), dataLink_(std::make_unique<TFieldDataLinkEh>()),
      mruList_(std::make_unique<TMRUListEh>(this)) {
  dataLink_->Control = this;
  dataLink_->OnDataChange = [this](TObject*) { RefreshFromField(); };
  dataLink_->OnEditingChange = [this](TObject*) { ApplyReadOnlyState(); };
  dataLink_->OnUpdateData = [this](TObject*) { StoreDataLinkText(); };
  dataLink_->OnActiveChange = [this](TObject*) { ReleaseFieldMaxLength(); };
  mruList_->OnSetDropDown = [this](TObject*) { MRUDropDown(); };
  mruList_->OnSetCloseUp = [this](TObject*, bool accept) { MRUCloseUp(accept); };
  SetMainEditButton(std::make_unique<TEditButtonEh>(*this));
  editButtons_ = std::make_unique<TEditButtonsEh>(this, ItemClassOf<TVisibleEditButtonEh>());
  editButtons_->OnChanged = [this](TObject*, TCollectionItem*) { LayoutButtons(); };
  ApplyReadOnlyState();
}

void TCustomDBEditEh::SetMainEditButton(std::unique_ptr<TEditButtonEh> button) {
  editButton_ = std::move(button);
  editButton_->OnChanged = [this](TObject*) { LayoutButtons(); };
  LayoutButtons();
}

TEditButtonControlEh* TCustomDBEditEh::ButtonControl(Integer index) const {
  return index >= 0 && index < static_cast<Integer>(buttonControls_.size()) ? buttonControls_[static_cast<size_t>(index)]
                                                                            : nullptr;
}

void TCustomDBEditEh::SetFlat(bool value) {
  if (value == flat_) return;
  flat_ = value;
  LayoutButtons();
}

TRect TCustomDBEditEh::GetTextAreaRect() {
  const TRect client = GetClientRect();
  return TRect{0, 0, std::max<LONG>(client.right - buttonWidth_, 0), client.bottom};
}

void TCustomDBEditEh::CreateWnd() {
  TCustomMaskEdit::CreateWnd();
  LayoutButtons();
}

void TCustomDBEditEh::Resize() {
  TCustomMaskEdit::Resize();
  LayoutButtons();
}

// Controls for the main button and each further one, placed from the right edge inwards:
// the last of EditButtons outermost, the main button innermost.
void TCustomDBEditEh::LayoutButtons() {
  if (editButtons_ == nullptr || editButton_ == nullptr || !HandleAllocated()) return;
  const size_t count = static_cast<size_t>(editButtons_->Count()) + 1;
  while (buttonControls_.size() > count) {
    delete buttonControls_.back();
    buttonControls_.pop_back();
  }
  while (buttonControls_.size() < count) {
    auto* control = new TEditButtonControlEh(this);  // owned by this edit
    control->SetParent(this);
    control->OnDown = [this](TObject* s, bool top, bool& repeat, bool& handled) { ButtonPressedDown(s, top, repeat, handled); };
    control->OnClick = [this](TObject* s) { ButtonClicked(s); };
    buttonControls_.push_back(control);
  }
  const TRect client = GetClientRect();
  Integer height = client.bottom - client.top;
  std::vector<Integer> widths(count, 0);
  Integer common = height;
  for (size_t i = 0; i < count; ++i) {
    TEditButtonEh* b = i == 0 ? editButton_.get() : editButtons_->Items(static_cast<Integer>(i - 1));
    TEditButtonControlEh* c = buttonControls_[i];
    c->SetVisible(b->GetVisible());
    c->SetEnabled(b->GetEnabled());
    c->SetStyle(b->GetStyle());
    c->SetFlat(flat_);
    c->SetHint(b->GetHint());
    if (!b->GetVisible()) continue;
    widths[i] = b->GetWidth() > 0 ? b->GetWidth()
                                  : (flat_ ? DefaultFlatEditButtonWidth() : GetSystemMetrics(SM_CXVSCROLL));
    const Integer fit = static_cast<Integer>(std::nearbyint(widths[i] * 3 / 2.0));
    common = std::min(common, height > fit ? EditButtonHeightForWidth(widths[i], flat_) : height);
  }
  Integer edge = client.right;
  for (size_t i = count; i-- > 0;) {
    if (widths[i] == 0) continue;
    edge -= widths[i];
    buttonControls_[i]->SetBounds(edge, 0, widths[i], common);
  }
  buttonWidth_ = client.right - edge;
  RECT area = GetTextAreaRect();
  SendMessage(GetHandle(), EM_SETRECTNP, 0, reinterpret_cast<LPARAM>(&area));
}

void TCustomDBEditEh::ButtonPressedDown(TObject* sender, bool topButton, bool& autoRepeat, bool& handled) {
  if (CanFocus() && !Focused()) SetFocus();
  handled = false;
  if (sender == ButtonControl(0)) {
    if (OnButtonDown) OnButtonDown(sender, topButton, autoRepeat, handled);
    if (handled) return;
    if (editButton_->GetAction() == nullptr) MainButtonPressed(topButton);
    return;
  }
  for (size_t i = 1; i < buttonControls_.size(); ++i)
    if (sender == buttonControls_[i] && editButtons_->Items(static_cast<Integer>(i - 1))->OnDown)
      editButtons_->Items(static_cast<Integer>(i - 1))->OnDown(sender, topButton, autoRepeat, handled);
}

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
      if (sender == buttonControls_[i]) editButtons_->Items(static_cast<Integer>(i - 1))->Click(sender, handled);
  }
  if (!handled && DroppedDown() && !noClickCloseUp_ && sender == ButtonControl(0)) CloseDropDown(false);
  noClickCloseUp_ = false;
}

void TCustomDBEditEh::OpenDropDown() {
  if (TEditButtonControlEh* main = ButtonControl(0)) main->SetHeldDown(true);
}

void TCustomDBEditEh::CloseDropDown(bool) {
  if (TEditButtonControlEh* main = ButtonControl(0)) main->SetHeldDown(false);
}

TCustomDBEditEh::~TCustomDBEditEh() {
  // The link calls back into this control; it goes first.
  dataLink_.reset();
}

void TCustomDBEditEh::SetDataSource(TDataSource* value) {
  dataLink_->SetDataSource(value);
  RefreshFromField();
  Invalidate();
}

void TCustomDBEditEh::SetDataField(const AnsiString& value) {
  ReleaseFieldMaxLength();
  dataLink_->SetFieldName(value);
  Invalidate();
}

void TCustomDBEditEh::ReleaseFieldMaxLength() {
  if (GetMaxLength() <= 0 || GetDataSource() == nullptr || GetDataSource()->GetDataSet() == nullptr) return;
  TField* f = GetDataSource()->GetDataSet()->FindField(GetDataField());
  if (f != nullptr && IsStringField(f) && f->GetSize() == GetMaxLength()) SetMaxLength(0);
}

TAlignment TCustomDBEditEh::GetAlignment() const {
  if (alignmentAssigned_) return alignment_;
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
  if (dataLink_->DataIndependent()) StoreDataLinkText();
  else RefreshFromField();
}

void TCustomDBEditEh::ApplyReadOnlyState() {
  bool ro = readOnly_;
  if (!ro) {
    ro = !dataLink_->GetEditing();
    TDataSet* data = dataLink_->GetDataSet();
    if (OnUpdateData && data != nullptr && data->State() == dsEdit) ro = false;
  }
  TCustomMaskEdit::SetReadOnly(ro);
}

void TCustomDBEditEh::RefreshFromField() {
  if (dataLink_ == nullptr) return;
  TField* field = Field();
  if (!dataLink_->DataIndependent() && field != nullptr) {
    if (!editMaskAssigned_) TCustomMaskEdit::SetEditMask(field->GetEditMask());
    if (!(ComponentState() & csDesigning) && IsStringField(field) && GetMaxLength() == 0) SetMaxLength(field->GetSize());
    const bool memo = field->GetDataType() == ftMemo;
    if (focused_ && dataLink_->CanModify()) ApplyText(memo ? field->GetAsString() : field->GetEditText());
    else SetEditText(memo ? field->GetAsString() : field->GetDisplayText());
  } else {
    if (!editMaskAssigned_) TCustomMaskEdit::SetEditMask(TEditMask());
    SetEditText(dataLink_->DataIndependent() ? TextOfValue(dataLink_->OwnValue) : AnsiString());
  }
  ApplyReadOnlyState();
  SetModified(false);
}

void TCustomDBEditEh::ApplyText(const AnsiString& text) { TCustomMaskEdit::SetText(text); }

void TCustomDBEditEh::ApplyValue(const Variant& value) { ApplyText(TextOfValue(value)); }

Variant TCustomDBEditEh::ValueFromText() { return Variant(GetText()); }

void TCustomDBEditEh::StoreDataLinkText() {
  dataLink_->SetText(dataLink_->DataIndependent() ? GetEditText() : GetText());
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
  if (!dataLink_->DataIndependent() && GetDataSource() != nullptr && GetDataSource()->GetDataSet() != nullptr)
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

void TCustomDBEditEh::SetValue(const Variant& value) {
  PostAndApply([&] { ApplyValue(value); });
}

bool TCustomDBEditEh::AcceptsChar(char c) {
  TField* f = Field();
  return f == nullptr || f->IsValidChar(c);
}

bool TCustomDBEditEh::EditCanModify() { return !readOnly_ && dataLink_->Edit(); }

void TCustomDBEditEh::KeyDown(Word& key, TShiftState shift) {
  if (mruList_->DroppedDown) {
    // Keys by virtual key move the list; typed characters stay with the edit.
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
  TCustomMaskEdit::KeyDown(key, shift);
  if (key == 0) return;
  if (key == 'A' && (shift & ssCtrl)) {
    SelectAll();
    key = 0;
    return;
  }
  if (!readOnly_ && (key == VK_DELETE || (key == VK_INSERT && (shift & ssShift)))) dataLink_->Edit();
}

void TCustomDBEditEh::KeyPress(char& key) {
  if (mruList_->DroppedDown && (key == 13 || key == 27)) {
    mruList_->FinishDropDown(key == 13);
    key = 0;
    return;
  }
  if (key == 8 && GetText().empty() && mruList_->GetActive() && GetShowing() && !DroppedDown() &&
      !mruList_->DroppedDown)
    mruList_->OpenDropDown();
  TCustomMaskEdit::KeyPress(key);
  const auto code = static_cast<unsigned char>(key);
  // A character the field refuses is dropped (the window layer has no beep to give).
  if (code >= 32 && !dataLink_->DataIndependent() && !AcceptsChar(key)) {
    key = 0;
    return;
  }
  if (key == 8 || key == 22 || key == 24 || code >= 32) {
    if (!readOnly_) dataLink_->Edit();
  } else if (key == 27) {
    dataLink_->Reset();
    SelectAll();
    key = 0;
  }
}

void TCustomDBEditEh::Change() {
  dataLink_->Modified();
  TCustomMaskEdit::Change();
  if (userTyping_) TextChangedByUser();
}

void TCustomDBEditEh::TextChangedByUser() {
  const AnsiString text = GetText();
  if (mruList_->DroppedDown && text.empty()) {
    mruList_->FinishDropDown(false);
  } else if (mruList_->GetActive() && GetShowing() && !DroppedDown() && !text.empty() && Focused()) {
    mruList_->OpenDropDown();
  }
}

void TCustomDBEditEh::MRUDropDown() {
  if (mruListBox_ == nullptr) {
    mruListBox_ = new TPopupListboxEh(this);
    mruListBox_->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
      if (button == mbLeft) mruList_->FinishDropDown(PtInRect(mruListBox_->GetClientRect(), TPoint{x, y}));
    };
  }
  if (!mruList_->CollectMatches(mruListBox_->GetItems(), GetText()) || mruListBox_->GetItems()->Count() == 0) {
    mruList_->FinishDropDown(false);
    return;
  }
  mruListBox_->SetFont(GetFont());
  mruListBox_->SetWidth(GetWidth());
  mruListBox_->SetRowCount(std::min(mruListBox_->GetItems()->Count(), mruList_->Rows));
  mruListBox_->HandleNeeded();
  const TPoint at = PlaceDropDownUnderControl(this, mruListBox_, daLeft);
  SetWindowPos(mruListBox_->GetHandle(), HWND_TOPMOST, at.x, at.y, mruListBox_->GetWidth(), mruListBox_->GetHeight(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  mruList_->DroppedDown = true;
}

void TCustomDBEditEh::MRUCloseUp(bool accept) {
  if (!mruList_->DroppedDown) return;
  ShowWindow(mruListBox_->GetHandle(), SW_HIDE);
  mruList_->DroppedDown = false;
  if (accept && !readOnly_ && dataLink_->Edit() && mruListBox_->GetItemIndex() >= 0) {
    // The chosen text is not typing: it must not drop the list down again.
    const bool typing = std::exchange(userTyping_, false);
    ApplyText(mruListBox_->GetItems()->Strings(mruListBox_->GetItemIndex()));
    userTyping_ = typing;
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
  TCustomMaskEdit::CMEnter(m);
}

void TCustomDBEditEh::CMExit(TMessage& m) {
  mruList_->FinishDropDown(false);
  TCustomMaskEdit::CMExit(m);
  try {
    dataLink_->UpdateRecord();
  } catch (...) {
    SelectAll();
    SetFocus();
    throw;
  }
  SetFocusedState(false);
}

void TCustomDBEditEh::Dispatch(TMessage& m) {
  if (m.Msg == CM_WANTSPECIALKEY &&
      ((mruList_->DroppedDown && (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE)) ||
       (m.WParam == VK_ESCAPE && GetModified()))) {
    m.Result = 1;
    return;
  }
  if (m.Msg == WM_CHAR || m.Msg == WM_PASTE) {
    const bool outer = !userTyping_;
    userTyping_ = true;
    try {
      TCustomMaskEdit::Dispatch(m);
    } catch (...) {
      if (outer) userTyping_ = false;
      throw;
    }
    if (outer) userTyping_ = false;
    return;
  }
  TCustomMaskEdit::Dispatch(m);
}
