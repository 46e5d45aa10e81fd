#include "grid/editors/db_combo_box.h"

#include <algorithm>
#include <utility>

#include "grid/editors/grid_platform.h"
#include "platform/data/data_set.h"
#include "platform/data/field.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/window/input.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/window.h"

std::unique_ptr<TEditButtonEh> TCustomDBComboBoxEh::TComboCreationEh::CreateMainEditButton(TCustomDBEditEh* edit) const {
  return std::make_unique<TVisibleEditButtonEh>(*edit);
}

const TCustomDBComboBoxEh::TComboCreationEh& TCustomDBComboBoxEh::ComboCreation() {
  static const TComboCreationEh creation;
  return creation;
}

TCustomDBComboBoxEh::TCustomDBComboBoxEh(TComponent* owner) : TCustomDBComboBoxEh(owner, ComboCreation()) {}

TCustomDBComboBoxEh::TCustomDBComboBoxEh(TComponent* owner, const TComboCreationEh& creation)
    : TCustomDBEditEh(owner, creation), items_(std::make_unique<TStringList>()), keyItems_(std::make_unique<TStringListEh>()) {
  keyItems_->SetCaseSensitive(true);
  items_->OnChange = [this](TObject*) { ItemsChanged(); };
  keyItems_->OnChange = [this](TObject*) { KeyItemsChanged(); };
}

TCustomDBComboBoxEh::~TCustomDBComboBoxEh() {
  items_->OnChange = nullptr;
  keyItems_->OnChange = nullptr;
}

Integer TCustomDBComboBoxEh::ItemsCount() const {
  return KeyBased() ? std::min(items_->Count(), keyItems_->Count()) : items_->Count();
}

void TCustomDBComboBoxEh::ItemIndexFromText() {
  itemIndex_ = items_->IndexOf(GetText());
  ShowItemInList();
  RefreshImageIndex();
}

void TCustomDBComboBoxEh::ShowItemInList() {
  // Enter takes the list's highlighted row: it must be the item typed or stepped to.
  if (listVisible_ && list_ != nullptr) list_->SetItemIndex(itemIndex_);
}

void TCustomDBComboBoxEh::RefreshImageIndex() {
  itemImageIndex_ = itemIndex_;
  if (OnGetItemImageIndex) OnGetItemImageIndex(this, itemIndex_, itemImageIndex_);
  TCustomDBEditEh::RefreshImageIndex();
}

void TCustomDBComboBoxEh::ItemsChanged() {
  if (KeyBased()) TCustomMaskEdit::SetText(AnsiString());
  ApplyReadOnlyState();
  ItemIndexFromText();
  ReleaseFieldMaxLength();
}

void TCustomDBComboBoxEh::KeyItemsChanged() {
  ItemsChanged();
  RefreshFromField();
}

void TCustomDBComboBoxEh::ChangeItemIndex(Integer index) {
  if (index == itemIndex_) return;
  PrepareItems();
  if (index < 0 || index >= ItemsCount()) {
    itemIndex_ = -1;
    value_ = Null();
    RefreshImageIndex();
    ShowItemInList();
    TCustomMaskEdit::SetText(AnsiString());
    return;
  }
  itemIndex_ = index;
  if (KeyBased()) value_ = Variant(keyItems_->Strings(index));
  RefreshImageIndex();
  ShowItemInList();
  SetEditText(items_->Strings(index));
}

void TCustomDBComboBoxEh::SetItemIndex(Integer value) {
  PostAndApply([&] { ChangeItemIndex(value); });
}

void TCustomDBComboBoxEh::ApplyText(const AnsiString& text) {
  if (!KeyBased()) {
    TCustomDBEditEh::ApplyText(text);
    ItemIndexFromText();
    return;
  }
  const Integer at = items_->IndexOf(text);
  if (at < 0 || at >= ItemsCount()) return;
  itemIndex_ = at;
  RefreshImageIndex();
  ShowItemInList();
  value_ = Variant(keyItems_->Strings(at));
  TCustomDBEditEh::ApplyText(items_->Strings(at));
}

void TCustomDBComboBoxEh::Clear() {
  if (KeyBased()) SetValue(Null());
  else TCustomDBEditEh::Clear();
}

AnsiString TCustomDBComboBoxEh::TextForPainting() {
  TField* field = Field();
  if (!(GetControlState() & csPaintCopy) || field == nullptr) return TCustomDBEditEh::TextForPainting();
  AnsiString text;
  if (KeyBased()) {
    const AnsiString key = field->GetEditText();
    for (Integer i = 0; i < ItemsCount(); ++i)
      if (keyItems_->Strings(i) == key) {
        text = items_->Strings(i);
        break;
      }
  } else {
    text = field->GetDisplayText();
  }
  if (GetCharCase() == ecUpperCase) return AnsiUpperCase(text);
  if (GetCharCase() == ecLowerCase) return AnsiLowerCase(text);
  return text;
}

void TCustomDBComboBoxEh::ApplyValue(const Variant& value) {
  if (!KeyBased()) {
    TCustomDBEditEh::ApplyValue(value);
    ItemIndexFromText();
    return;
  }
  value_ = value;
  if (VariantsEqual(value, Null())) {
    TCustomMaskEdit::SetText(AnsiString());
    itemIndex_ = -1;
  } else {
    // Keys compare with regard to case.
    itemIndex_ = keyItems_->IndexOf(TextOfValue(value));
    SetEditText(itemIndex_ >= 0 && itemIndex_ < ItemsCount() ? items_->Strings(itemIndex_) : AnsiString());
  }
  RefreshImageIndex();
  ShowItemInList();
}

Variant TCustomDBComboBoxEh::ValueFromText() { return KeyBased() ? value_ : TCustomDBEditEh::ValueFromText(); }

bool TCustomDBComboBoxEh::AcceptsChar(char c) { return KeyBased() || TCustomDBEditEh::AcceptsChar(c); }

void TCustomDBComboBoxEh::StoreDataLinkText() {
  if (!IsDataIndependent() || KeyBased()) DataLink()->SetText(TextOfValue(GetValue()));
  else DataLink()->SetText(GetEditText());
}

void TCustomDBComboBoxEh::RefreshFromField() {
  if (DataLink() == nullptr) return;
  TField* field = Field();
  if (!IsDataIndependent() && field != nullptr) {
    // The field's mask shapes the field's text; a keyed box shows item texts instead,
    // which the key's mask would garble.
    MaskByField(!KeyBased());
    if (!KeyBased() && !(ComponentState() & csDesigning) && GetMaxLength() == 0 &&
        (field->GetDataType() == ftString || field->GetDataType() == ftWideString))
      SetMaxLength(field->GetSize());
    if ((HasFocusedState() && DataLink()->CanModify()) || KeyBased()) ApplyValue(Variant(field->GetEditText()));
    else SetEditText(field->GetDisplayText());
  } else if (IsDataIndependent()) {
    MaskByField(false);
    if (KeyBased()) ApplyValue(DataLink()->OwnValue);
    else SetEditText(TextOfValue(DataLink()->OwnValue));
  } else {
    MaskByField(false);
    SetEditText(AnsiString());
  }
  SetModified(false);
}

void TCustomDBComboBoxEh::ApplyReadOnlyState() {
  if (DataLink() == nullptr) return;
  UpdateReadOnlyLook();
  SetControlReadOnly(!DataLink()->GetEditing() || GetReadOnly() || KeyBased());
}

void TCustomDBComboBoxEh::PostToLink() {
  if (OnNotInList && itemIndex_ == -1) {
    bool recheck = false;
    OnNotInList(this, GetText(), recheck);
  }
  TCustomDBEditEh::PostToLink();
}

void TCustomDBComboBoxEh::ReleaseFieldMaxLength() {
  if (GetMaxLength() <= 0) return;
  if (KeyBased()) SetMaxLength(0);
  else TCustomDBEditEh::ReleaseFieldMaxLength();
}

void TCustomDBComboBoxEh::SelectTail(Integer start) {
  SetSelStart(start);
  SetSelLength(static_cast<Integer>(GetText().size()) - start);
}

bool TCustomDBComboBoxEh::LocateItemText(const AnsiString& text, bool partial) {
  if (!DataLink()->EditForUser()) return false;
  const Integer old = itemIndex_;
  try {
    Integer match = -1;
    for (Integer i = 0; i < ItemsCount() && match < 0; ++i) {
      const AnsiString item = items_->Strings(i);
      const AnsiString head = partial ? item.substr(0, text.size()) : item;
      if (LocaleCompareText(head, text) == 0) match = i;
    }
    if (match < 0) {
      if (!KeyBased()) ChangeItemIndex(-1);
    } else {
      ChangeItemIndex(match);
      SelectTail(static_cast<Integer>(text.size()));
    }
  } catch (const std::exception&) {
    itemIndex_ = old;
  }
  return itemIndex_ != old;
}

void TCustomDBComboBoxEh::ExtendSearch(const AnsiString& s) {
  if (!IsDataIndependent() && Field() == nullptr) return;
  if (!DataLink()->EditForUser()) return;
  const AnsiString text = GetText();
  const Integer length = static_cast<Integer>(text.size());
  if (s == "\b") {
    // One character back means a whole double-byte character: a selection starting on its
    // trail byte would search for half a character.
    const Integer end = GetSelLength() == length ? length : std::max(length - GetSelLength(), 0);
    Integer start = 0;
    for (Integer next = 0; next < end; next += static_cast<Integer>(CharSizeAt(text, static_cast<size_t>(next))))
      start = next;
    SelectTail(start);
    return;
  }
  const AnsiString search = GetText().substr(0, static_cast<size_t>(GetSelStart())) + s;
  PrepareItems();
  LocateItemText(search, true);
}

Integer TCustomDBComboBoxEh::PrepareItems() {
  if (items_->Count() == 0 && OnGetItemsCount) return OnGetItemsCount(this);
  return items_->Count();
}

void TCustomDBComboBoxEh::StepItem(bool up) {
  if (!DataLink()->EditForUser()) return;
  const Integer old = itemIndex_;
  if (up) {
    if (itemIndex_ > 0) ChangeItemIndex(itemIndex_ - 1);
    else if (itemIndex_ == -1) ChangeItemIndex(ItemsCount() - 1);
  } else if (itemIndex_ < ItemsCount() - 1) {
    ChangeItemIndex(itemIndex_ + 1);
  }
  if (itemIndex_ != old) SelectAll();
}

void TCustomDBComboBoxEh::Change() {
  TCustomDBEditEh::Change();
  // Free text typed by the user names an item only while it equals one. Dropping the item
  // here, as the text changes, keeps the completion that follows from emptying the text:
  // finding no item for an edited text would otherwise clear the item and its text with it.
  if (!KeyBased()) ItemIndexFromText();
}

TPopupListboxEh* TCustomDBComboBoxEh::DropDownList() {
  if (list_ == nullptr) {
    list_ = new TPopupListboxEh(this);
    list_->OnMouseUp = [this](TObject*, TMouseButton button, TShiftState, Integer x, Integer y) {
      if (button == mbLeft) CloseDropDown(PtInRect(list_->GetClientRect(), TPoint{x, y}));
    };
    list_->OnGetItemImageIndex = [this](TObject*, Integer index, Integer& imageIndex) {
      if (OnGetItemImageIndex) OnGetItemImageIndex(this, index, imageIndex);
    };
    list_->Grip()->OnGripResize = [this](TObject*) { gripMoved_ = true; };
  }
  return list_;
}

void TCustomDBComboBoxEh::OpenDropDown() {
  if (listVisible_) return;
  TCustomDBEditEh::OpenDropDown();
  if (OnDropDown) OnDropDown(this);
  TPopupListboxEh* list = DropDownList();
  PrepareItems();
  gripMoved_ = false;
  list->SetColor(GetColor());
  list->SetFont(GetFont());
  TCustomImageList* images = GetImages();
  list->SetImages(images);
  Integer itemHeight = list->GetCanvas()->TextHeight("0");
  if (images != nullptr && EditImage()->GetUseImageHeight() && itemHeight <= images->GetHeight())
    itemHeight = images->GetHeight();
  list->SetItemHeight(itemHeight);
  // The list shows the combo's own items (no copy), as many as are usable.
  list->SetDisplayItems(items_.get());
  list->SetCount(ItemsCount());
  // At least one row: a list without items still opens as a visible, empty window.
  list->SetRowCount(std::max<Integer>(std::min(dropDownBox_->Rows, ItemsCount()), 1));
  list->HandleNeeded();
  list->SetWidth(GetWidth());
  if (dropDownBox_->Width == -1)
    list->SetClientWidth(WidestItem(items_.get(), ItemsCount()) + 5 + (images != nullptr ? images->GetWidth() + 4 : 0));
  else if (dropDownBox_->Width > 0) list->SetWidth(dropDownBox_->Width);
  if (list->GetWidth() < GetWidth()) list->SetWidth(GetWidth());
  list->SetItemIndex(itemIndex_);
  list->Grip()->SetGripVisible(dropDownBox_->Sizable);
  TDropDownAlign align = dropDownBox_->Align;
  if (UseRightToLeftAlignment() && align != daCenter) align = align == daLeft ? daRight : daLeft;
  const TPoint at = PlaceDropDownUnderControl(this, list, align);
  SetWindowPos(list->GetHandle(), HWND_TOPMOST, at.x, at.y, list->GetWidth(), list->GetHeight(),
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  listVisible_ = true;
}

void TCustomDBComboBoxEh::CloseDropDown(bool accept) {
  if (!listVisible_) return;
  if (TControl* captured = GetCaptureControl(); captured != nullptr && captured != this) captured->Perform(WM_CANCELMODE, 0, 0);
  const bool listFocused = list_->Focused();
  ShowWindow(list_->GetHandle(), SW_HIDE);
  // The form still names this control its active one: only the window focus moves back.
  if (listFocused) ::SetFocus(GetHandle());
  if (gripMoved_) {
    dropDownBox_->Rows = list_->GetVisibleRows();
    dropDownBox_->Width = list_->GetWidth();
  }
  listVisible_ = false;
  TCustomDBEditEh::CloseDropDown(accept);
  if (OnCloseUpHook) OnCloseUpHook(this, accept);
  if (accept && !GetReadOnly() && DataLink()->EditForUser()) {
    ChangeItemIndex(list_->GetItemIndex());
    if (Focused()) SelectAll();
  }
  if (OnCloseUp) OnCloseUp(this, accept);
}

Integer TCustomDBComboBoxEh::WidestItem(TStrings* items, Integer count) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  Integer widest = 0;
  for (Integer i = 0; i < std::min(count, items->Count()); ++i) {
    const AnsiString text = items->Strings(i);
    SIZE size{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
    widest = std::max<Integer>(widest, size.cx);
  }
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return widest;
}

void TCustomDBComboBoxEh::CMExit(TMessage& m) {
  CloseDropDown(false);
  TCustomDBEditEh::CMExit(m);
}

void TCustomDBComboBoxEh::HandleKeyDown(Word& key, TShiftState shift) {
  // An edit button's shortcut is the button's even while the list is open.
  if (listVisible_ && !IsEditButtonShortCut(key, shift)) {
    // Only keys by virtual key reach the list; typed characters stay with the edit. Home
    // and End move the caret; with Ctrl they go to the list.
    if (key == VK_PRIOR || key == VK_NEXT || ((key == VK_UP || key == VK_DOWN) && !(shift & ssAlt)) ||
        ((key == VK_HOME || key == VK_END) && (shift & ssCtrl))) {
      SendMessage(list_->GetHandle(), WM_KEYDOWN, key, 0);
      key = 0;
      return;
    }
    if (key == VK_RETURN || key == VK_ESCAPE) {
      key = 0;  // the character that follows closes the list
      return;
    }
  }
  TCustomDBEditEh::HandleKeyDown(key, shift);
  if (key == 0 || GetReadOnly()) return;
  // A wrapped text moves its caret between lines, unless the whole text is selected.
  const bool allSelected = GetSelStart() == 0 && GetSelLength() == static_cast<Integer>(GetText().size());
  if ((key == VK_UP || key == VK_DOWN) && (!GetWordWrap() || allSelected)) {
    StepItem(key == VK_UP);
    key = 0;
  } else if (key == VK_DELETE && KeyBased() &&
             (IsDataIndependent() || (Field() != nullptr && !Field()->GetRequired()))) {
    if (DataLink()->EditForUser()) ApplyValue(Null());
    key = 0;
  }
}

void TCustomDBComboBoxEh::HandleKeyPress(char& key) {
  if (listVisible_ && (key == 13 || key == 27)) {
    CloseDropDown(key == 13);
    key = 0;
    return;
  }
  TCustomDBEditEh::HandleKeyPress(key);
  if (key != 0 && dropDownBox_->AutoDrop && !listVisible_ && static_cast<unsigned char>(key) >= 32) OpenDropDown();
  if (!KeyBased() || GetReadOnly() || key == 0) return;
  const char lead = std::exchange(heldLead_, '\0');
  if (key == 8) {
    ExtendSearch("\b");
    key = 0;
  } else if (static_cast<unsigned char>(key) >= 32) {
    // A lead byte sent on its own (its trail byte not yet waiting) is held for the trail
    // byte: half a character would search for a wrong one.
    AnsiString typed = CompleteKeyPress();
    if (lead != '\0' && IsTrailByte(key)) {
      typed = AnsiString{lead, key};
    } else if (typed.size() == 1 && IsLeadByte(key)) {
      heldLead_ = key;
      key = 0;
      return;
    }
    ExtendSearch(typed);
    key = 0;
  }
}

void TCustomDBComboBoxEh::PassPressToList(TControl* holder, TPoint screen) {
  if (!listVisible_ || GetCaptureControl() != holder) return;
  RECT bounds{};
  GetWindowRect(list_->GetHandle(), &bounds);
  if (!PtInRect(&bounds, POINT{screen.x, screen.y})) return;
  holder->Perform(WM_CANCELMODE, 0, 0);
  const TPoint at = list_->ScreenToClient(screen);
  SendMessage(list_->GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
}

void TCustomDBComboBoxEh::ButtonMouseMoved(TObject* sender, TShiftState, Integer x, Integer y) {
  auto* button = static_cast<TControl*>(sender);
  PassPressToList(button, button->ClientToScreen(TPoint{x, y}));
}

void TCustomDBComboBoxEh::MouseMove(TShiftState shift, Integer x, Integer y) {
  TCustomDBEditEh::MouseMove(shift, x, y);
  PassPressToList(this, ClientToScreen(TPoint{x, y}));
}

bool TCustomDBComboBoxEh::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (TCustomDBEditEh::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  if ((shift & (ssShift | ssCtrl | ssAlt)) || GetReadOnly() || !DataLink()->EditForUser()) return false;
  StepItem(wheelDelta > 0);
  return true;
}

void TCustomDBComboBoxEh::MainButtonPressed(bool topButton) {
  if (!IsUpDownStyle(EditButton()->GetStyle())) {
    TCustomDBEditEh::MainButtonPressed(topButton);
    return;
  }
  if (EditCanModify()) StepItem(topButton);
}

void TCustomDBComboBoxEh::DefaultHandler(TMessage& m) {
  const bool button = m.Msg >= WM_LBUTTONDOWN && m.Msg <= WM_MOUSELAST && m.Msg != WM_MOUSEWHEEL;
  if (!button || !KeyBased() || !HandleAllocated() || PtInRect(ButtonRect(), PointFromLParam(m.LParam))) {
    TCustomDBEditEh::DefaultHandler(m);
    return;
  }
  if (m.Msg == WM_LBUTTONDOWN && AreButtonsEnabled()) {
    if (listVisible_) {
      CloseDropDown(false);
    } else {
      if (!Focused() && CanFocus()) SetFocus();
      OpenDropDown();
    }
  } else if (m.Msg == WM_LBUTTONDBLCLK && AreButtonsEnabled() && listVisible_) {
    // A quick second press is still a later press on the text: it closes the list. Only
    // opening waits for a single press.
    CloseDropDown(false);
  } else if (m.Msg == WM_RBUTTONUP) {
    const TPoint at = ClientToScreen(PointFromLParam(m.LParam));
    Perform(WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetHandle()), MAKELPARAM(at.x, at.y));
  }
}

void TCustomDBComboBoxEh::WndProc(TMessage& m) {
  if (m.Msg == CM_WANTSPECIALKEY && listVisible_ && (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE)) {
    m.Result = 1;
    return;
  }
  if (m.Msg == WM_SETCURSOR && KeyBased() && LOWORD(static_cast<WPARAM>(m.LParam)) == HTCLIENT) {
    ::SetCursor(LoadCursor(nullptr, IDC_ARROW));
    m.Result = 1;
    return;
  }
  if (m.Msg == WM_PASTE && KeyBased()) {
    // Pasted text searches the items as typed text does.
    if (Clipboard()->HasFormat(CF_TEXT)) ExtendSearch(Clipboard()->GetAsText());
    return;
  }
  if (m.Msg == WM_MOUSEWHEEL && listVisible_) {
    SendMessage(list_->GetHandle(), WM_MOUSEWHEEL, m.WParam, m.LParam);
    m.Result = 1;
    return;
  }
  if (m.Msg == CM_CANCELMODE && listVisible_) {
    bool own = false;
    for (auto* c = reinterpret_cast<TControl*>(m.LParam); c != nullptr && !own; c = c->GetParent())
      own = c == this || c == list_;
    if (!own) CloseDropDown(false);
  }
  // The window lets go of a lead byte it holds when its text is set or it loses the focus.
  if (m.Msg == WM_SETTEXT || m.Msg == WM_KILLFOCUS) {
    leadInWindow_ = false;
    if (m.Msg == WM_KILLFOCUS) heldLead_ = '\0';
  }
  if (m.Msg != WM_CHAR || KeyBased()) {
    TCustomDBEditEh::WndProc(m);
    return;
  }
  // Free text: the character goes in first, then the text is completed from the items.
  const char c = static_cast<char>(m.WParam);
  TCustomDBEditEh::WndProc(m);
  if (CharConsumed()) return;
  // A double-byte character comes as two messages and the window holds the lead byte until
  // the trail byte follows: completing in between would set the text under the held byte
  // (which the window then drops, pairing the trail byte with whatever comes next) or move
  // the selection the character is to replace. The completion waits for the whole
  // character. The window pairs a lead byte only with a trail byte; any other byte drops it.
  const bool trailByte = std::exchange(leadInWindow_, false) && IsTrailByte(c);
  if (!trailByte && IsLeadByte(c) && !GetReadOnly()) {
    leadInWindow_ = true;
    return;
  }
  if (c == '.' || (GetKeyState(VK_CONTROL) < 0) || (static_cast<unsigned char>(c) < 32 && c != 8)) return;
  // A ReadOnly box keeps its text: completing it would change the text (and start the
  // data set's edit) for a key the window refused.
  if (GetReadOnly()) return;
  const Integer length = static_cast<Integer>(GetText().size());
  if (GetSelStart() != length || GetSelLength() > 0 || c == 8) {
    const Integer caret = GetSelStart();
    PrepareItems();
    if (LocateItemText(GetText(), false)) SelectTail(caret);
  } else {
    ExtendSearch(AnsiString());
  }
}
