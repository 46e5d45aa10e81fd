#include "widgets/combo_box.h"

#include "platform/rtl/gbk.h"
#include "platform/rtl/strings.h"
#include "platform/ui/native/edit.h"

namespace widgets {

TRzCustomComboBox::TRzCustomComboBox(TComponent* owner) : TRzFramed<TCustomComboBox>(owner) {
  SetAutoComplete(false);
  searchTimer_ = std::make_unique<TTimer>(nullptr);
  searchTimer_->SetEnabled(false);
  searchTimer_->SetInterval(kAutoCompleteDelay);
  searchTimer_->SetOnTimer([this](TObject* s) { SearchTimerTick(s); });
}

TRzCustomComboBox::~TRzCustomComboBox() = default;

void TRzCustomComboBox::SetFlatButtons(bool v) {
  if (flatButtons_ == v) return;
  flatButtons_ = v;
  Invalidate();
}

void TRzCustomComboBox::SetFlatButtonColor(TColor v) {
  if (flatButtonColor_ == v) return;
  flatButtonColor_ = v;
  Invalidate();
}

void TRzCustomComboBox::SetFrameVisibleFlat(bool v) {
  SetFrameVisible(v);
  SetParentCtl3D(!v);
  SetCtl3D(!v);
  Invalidate();
}

void TRzCustomComboBox::SetReadOnly(bool v) {
  if (readOnly_ == v) return;
  readOnly_ = v;
  if (HandleAllocated() && GetEditHandle() != nullptr) SendMessage(GetEditHandle(), EM_SETREADONLY, v ? 1 : 0, 0);
  ApplyStateColor();
  Invalidate();
}

void TRzCustomComboBox::InvalidKeyBeep() {
  if (beepOnInvalidKey_) EditBeep();
}

Integer TRzCustomComboBox::FindItem(const AnsiString& s) {
  if (!HandleAllocated()) {
    for (Integer i = 0; i < GetItems()->Count(); ++i)
      if (SameText(GetItems()->Strings(i).substr(0, s.size()), s)) return i;
    return -1;
  }
  return static_cast<Integer>(SendTextMessage(GetHandle(), CB_FINDSTRING, static_cast<WPARAM>(-1), s));
}

void TRzCustomComboBox::SearchAndSelect(const AnsiString& s, char key) {
  const Integer index = FindItem(s);
  if (index < 0) {
    InvalidKeyBeep();
    return;
  }
  SetItemIndex(index);
  search_ = s;
  Click();
  Change();
  if (OnKeyPress) OnKeyPress(this, key);
}

void TRzCustomComboBox::SearchTimerTick(TObject*) {
  if (keyCount_ != 0) return;
  searchTimer_->SetEnabled(false);
  search_.clear();
}

void TRzCustomComboBox::KeyPress(char& key) {
  // Our own search replaces the platform's; Enter may move on like Tab.
  TRzFramed<TCustomComboBox>::KeyPress(key);
}

void TRzCustomComboBox::Dispatch(TMessage& m) {
  const bool list = GetStyle() == csDropDownList || GetStyle() == csOwnerDrawFixed || GetStyle() == csOwnerDrawVariable;
  if (m.Msg == WM_PAINT) {
    TRzFramed<TCustomComboBox>::Dispatch(m);
    PaintFrame();
    return;
  }
  if (list && (m.Msg == WM_KEYDOWN || m.Msg == WM_CHAR)) {
    if (readOnly_) return;
    if (m.Msg == WM_KEYDOWN && (m.WParam == VK_ESCAPE || (m.WParam >= 33 && m.WParam <= 40))) search_.clear();
    if (m.Msg == WM_CHAR) {
      const auto c = static_cast<unsigned char>(m.WParam);
      if (c == VK_BACK) {
        if (search_.empty()) {
          InvalidKeyBeep();
          SearchAndSelect("", static_cast<char>(c));
          return;
        }
        // The last character starts after every whole character before it (a trail byte
        // may look like a lead byte, so walk from the start).
        size_t last = 0;
        for (size_t i = 0; i < search_.size(); i += IsLeadByte(search_[i]) && i + 1 < search_.size() ? 2 : 1) last = i;
        const AnsiString rest = search_.substr(0, last);
        if (!rest.empty()) {
          SearchAndSelect(rest, static_cast<char>(c));
        } else {
          SetItemIndex(0);
          Click();
          Change();
          search_.clear();
          char k = static_cast<char>(c);
          if (OnKeyPress) OnKeyPress(this, k);
        }
        return;
      }
      if (c >= 32) {
        ++keyCount_;
        SearchAndSelect(search_ + static_cast<char>(c), static_cast<char>(c));
        searchTimer_->SetEnabled(false);
        searchTimer_->SetInterval(kAutoCompleteDelay);
        searchTimer_->SetEnabled(true);
        --keyCount_;
        return;
      }
    }
  }
  TRzFramed<TCustomComboBox>::Dispatch(m);
}

// ---- TRzComboBox --------------------------------------------------------------------------

TRzComboBox::TRzComboBox(TComponent* owner) : TRzCustomComboBox(owner), values_(std::make_unique<TStringList>()) {
  values_->OnChange = [this](TObject*) {
    forceSetValue_ = true;
    SetValue(GetValue());
    forceSetValue_ = false;
  };
}

TRzComboBox::~TRzComboBox() { values_->OnChange = nullptr; }

AnsiString TRzComboBox::GetItemValue(Integer index) {
  if (index >= 0 && index < values_->Count() && !values_->Strings(index).empty()) return values_->Strings(index);
  if (index >= 0 && index < GetItems()->Count()) return GetItems()->Strings(index);
  return AnsiString();
}

AnsiString TRzComboBox::GetValue() {
  const bool list = GetStyle() != csDropDown && GetStyle() != csSimple;
  const AnsiString text = GetText();
  const Integer index = list ? GetItemIndex() : (text.empty() ? -1 : GetItems()->IndexOf(text));
  if (index >= 0 && index < values_->Count() && !values_->Strings(index).empty()) return values_->Strings(index);
  return text;
}

void TRzComboBox::SetValue(const AnsiString& v) {
  if (v == value_ && !forceSetValue_) return;
  Integer found = -1;
  for (Integer i = 0; i < GetItems()->Count() && found < 0; ++i)
    if (GetItemValue(i) == v) found = i;
  SetItemIndex(found);
  value_ = v;
}

}  // namespace widgets
