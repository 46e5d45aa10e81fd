// List box and combo box classes over the native windows.
#include "platform/ui/controls/list_controls.h"

#include <algorithm>

#include "platform/classes/class_registry.h"
#include "platform/rtl/clock.h"
#include "platform/rtl/collation.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"

namespace {

LRESULT SendText(HWND h, UINT msg, WPARAM w, const AnsiString& s) {
  return SendMessage(h, msg, w, reinterpret_cast<LPARAM>(s.c_str()));
}

// A control that can make its window now (it has somewhere to put it).
bool CanHaveHandle(TWinControl* c) {
  return c->HandleAllocated() || c->GetParent() != nullptr || c->GetParentWindow() != nullptr;
}

}  // namespace

// ---- TListControlStrings ----

TListControlStrings::TListControlStrings(TWinControl* control, const Messages& messages, std::function<bool()> sorted)
    : control_(control), msg_(messages), sorted_(std::move(sorted)) {}

void TListControlStrings::CheckIndex(Integer index) const {
  if (index < 0 || index >= Count()) Error(rtlmsg::SListIndexError, index);
}

Integer TListControlStrings::Count() const {
  if (!Live()) return static_cast<Integer>(kept_.size());
  return static_cast<Integer>(SendMessage(Window(), msg_.getCount, 0, 0));
}

AnsiString TListControlStrings::Strings(Integer index) const {
  CheckIndex(index);
  if (!Live()) return kept_[static_cast<size_t>(index)].first;
  const LRESULT n = SendMessage(Window(), msg_.getTextLen, static_cast<WPARAM>(index), 0);
  if (n <= 0) return {};
  AnsiString s(static_cast<size_t>(n), '\0');
  SendMessage(Window(), msg_.getText, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(s.data()));
  return s;
}

TObject* TListControlStrings::Objects(Integer index) const {
  CheckIndex(index);
  if (!Live()) return kept_[static_cast<size_t>(index)].second;
  return reinterpret_cast<TObject*>(SendMessage(Window(), msg_.getData, static_cast<WPARAM>(index), 0));
}

void TListControlStrings::SetObjects(Integer index, TObject* object) {
  CheckIndex(index);
  if (!Live()) {
    kept_[static_cast<size_t>(index)].second = object;
    return;
  }
  SendMessage(Window(), msg_.setData, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(object));
}

Integer TListControlStrings::Add(const AnsiString& s) {
  if (Live()) return static_cast<Integer>(SendText(Window(), msg_.add, 0, s));
  Integer at = static_cast<Integer>(kept_.size());
  if (sorted_ && sorted_()) {
    at = 0;
    while (at < static_cast<Integer>(kept_.size()) && AnsiCompareText(kept_[static_cast<size_t>(at)].first, s) <= 0) ++at;
  }
  kept_.insert(kept_.begin() + at, {s, nullptr});
  return at;
}

void TListControlStrings::Insert(Integer index, const AnsiString& s) {
  if (index < 0 || index > Count()) Error(rtlmsg::SListIndexError, index);
  if (Live()) {
    SendText(Window(), msg_.insert, static_cast<WPARAM>(index), s);
    return;
  }
  kept_.insert(kept_.begin() + index, {s, nullptr});
}

void TListControlStrings::Delete(Integer index) {
  CheckIndex(index);
  if (Live()) {
    SendMessage(Window(), msg_.remove, static_cast<WPARAM>(index), 0);
    return;
  }
  kept_.erase(kept_.begin() + index);
}

void TListControlStrings::Clear() {
  kept_.clear();
  if (Live()) SendMessage(Window(), msg_.reset, 0, 0);
}

Integer TListControlStrings::IndexOf(const AnsiString& s) const {
  if (!Live()) {
    for (size_t i = 0; i < kept_.size(); ++i) {
      if (AnsiSameText(kept_[i].first, s)) return static_cast<Integer>(i);
    }
    return -1;
  }
  return static_cast<Integer>(SendText(Window(), msg_.findExact, static_cast<WPARAM>(-1), s));
}

void TListControlStrings::SetUpdateState(bool updating) {
  if (!updating && Live()) InvalidateRect(Window(), nullptr, TRUE);
}

void TListControlStrings::WindowCreated() {
  auto items = std::move(kept_);
  kept_.clear();
  HWND h = Window();
  for (auto& [text, object] : items) {
    const LRESULT i = SendText(h, msg_.add, 0, text);
    if (i >= 0 && object != nullptr) SendMessage(h, msg_.setData, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(object));
  }
}

void TListControlStrings::WindowDestroying() {
  std::vector<std::pair<AnsiString, TObject*>> items;
  const Integer n = Count();
  items.reserve(static_cast<size_t>(n));
  for (Integer i = 0; i < n; ++i) items.emplace_back(Strings(i), Objects(i));
  kept_ = std::move(items);
}

// ---- Owner-draw helpers shared by both controls ----

namespace {

void BeginItemDraw(TCanvas* canvas, TWinControl* control, const DRAWITEMSTRUCT& dis) {
  canvas->SetHandle(dis.hDC);
  canvas->SetFont(control->GetFont());
  canvas->SetBrush(control->GetBrush());
  if (static_cast<int>(dis.itemID) >= 0 && (dis.itemState & ODS_SELECTED)) {
    canvas->GetBrush()->SetColor(clHighlight);
    canvas->GetFont()->SetColor(clHighlightText);
  }
}

}  // namespace

// ---- TCustomListBox ----

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  items_ = std::make_unique<TListControlStrings>(
      this,
      TListControlStrings::Messages{LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_RESETCONTENT, LB_GETTEXT,
                                    LB_GETTEXTLEN, LB_GETCOUNT, LB_GETITEMDATA, LB_SETITEMDATA, LB_FINDSTRINGEXACT},
      [this] { return sorted_; });
  canvas_->SetControl([this] { return GetHandle(); });
  SetControlStyle(csSetCaption | csDoubleClicks | csOpaque);
  SetBounds(0, 0, 121, 97);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomListBox::~TCustomListBox() = default;

TCanvas* TCustomListBox::GetCanvas() { return canvas_.get(); }

void TCustomListBox::CreateParams(TCreateParams& params) {
  RegisterListBoxWindowClass();
  TWinControl::CreateParams(params);
  CreateSubClass(params, "LISTBOX");
  params.Style |= WS_VSCROLL | LBS_NOTIFY;
  // A virtual owner-drawn list keeps no texts: only a number of items (Count).
  params.Style |= style_ == lbVirtualOwnerDraw ? LBS_NODATA : LBS_HASSTRINGS;
  if (style_ == lbOwnerDrawFixed || style_ == lbVirtualOwnerDraw) params.Style |= LBS_OWNERDRAWFIXED;
  if (style_ == lbOwnerDrawVariable) params.Style |= LBS_OWNERDRAWVARIABLE;
  if (sorted_) params.Style |= LBS_SORT;
  if (multiSelect_) params.Style |= extendedSelect_ ? LBS_EXTENDEDSEL : LBS_MULTIPLESEL;
  if (!integralHeight_) params.Style |= LBS_NOINTEGRALHEIGHT;
  if (borderStyle_ == bsSingle) ctl_detail::AddSingleBorder(params, GetCtl3D());
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomListBox::CreateWnd() {
  TWinControl::CreateWnd();
  if (style_ == lbVirtualOwnerDraw)
    SendMessage(GetHandle(), LB_SETCOUNT, static_cast<WPARAM>(count_), 0);
  else
    items_->WindowCreated();
  if (ComponentState() & csLoading) return;  // Loaded applies what the layout set
  const Integer index = savedItemIndex_;
  savedItemIndex_ = -1;
  if (index >= 0) SetItemIndex(index);
  if (savedTopIndex_ > 0) SendMessage(GetHandle(), LB_SETTOPINDEX, static_cast<WPARAM>(savedTopIndex_), 0);
  savedTopIndex_ = 0;
}

void TCustomListBox::DestroyWnd() {
  savedItemIndex_ = GetItemIndex();
  savedTopIndex_ = GetTopIndex();
  // The window's own style says whether it holds texts (the property may have changed).
  if (!(GetWindowLongPtr(GetHandle(), GWL_STYLE) & LBS_NODATA)) items_->WindowDestroying();
  TWinControl::DestroyWnd();
}

void TCustomListBox::Loaded() {
  TWinControl::Loaded();
  const Integer index = savedItemIndex_;
  savedItemIndex_ = -1;
  if (index >= 0) SetItemIndex(index);
}

void TCustomListBox::Dispatch(TMessage& m) {
  switch (m.Msg) {
    case CN_COMMAND: CNCommand(m); return;
    case CN_DRAWITEM: CNDrawItem(m); return;
    case CN_MEASUREITEM: CNMeasureItem(m); return;
    default: TWinControl::Dispatch(m); return;
  }
}

void TCustomListBox::CNCommand(TMessage& m) {
  switch (HIWORD(m.WParam)) {
    case LBN_SELCHANGE: Click(); break;
    case LBN_DBLCLK: DblClick(); break;
    default: break;
  }
}

void TCustomListBox::CNDrawItem(TMessage& m) {
  const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
  const auto state = static_cast<TOwnerDrawState>(dis.itemState & 0xFFFF);
  BeginItemDraw(canvas_.get(), this, dis);
  if (static_cast<int>(dis.itemID) >= 0)
    DrawItem(static_cast<Integer>(dis.itemID), dis.rcItem, state);
  else
    canvas_->FillRect(dis.rcItem);
  if (state & odFocused) canvas_->DrawFocusRect(dis.rcItem);
  canvas_->SetHandle(nullptr);
  m.Result = 1;
}

void TCustomListBox::CNMeasureItem(TMessage& m) {
  auto& mis = *reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  Integer height = itemHeight_;
  if (style_ == lbOwnerDrawVariable) MeasureItem(static_cast<Integer>(mis.itemID), height);
  mis.itemHeight = static_cast<UINT>(std::max(height, 1));
  m.Result = 1;
}

void TCustomListBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  canvas_->FillRect(rect);
  if (index < items_->Count()) canvas_->TextOut(rect.left + 2, rect.top, items_->Strings(index));
}

void TCustomListBox::MeasureItem(Integer index, Integer& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

Integer TCustomListBox::GetItemIndex() {
  if (!CanHaveHandle(this) || (ComponentState() & csLoading)) return savedItemIndex_;
  const UINT msg = multiSelect_ ? LB_GETCARETINDEX : LB_GETCURSEL;
  if (multiSelect_ && items_->Count() == 0) return -1;
  return static_cast<Integer>(SendMessage(GetHandle(), msg, 0, 0));
}

void TCustomListBox::SetItemIndex(Integer value) {
  // A layout may name the index before the items: it is applied once loading ends.
  if (!CanHaveHandle(this) || (ComponentState() & csLoading)) {
    savedItemIndex_ = value;
    return;
  }
  if (GetItemIndex() == value && !multiSelect_) return;
  HWND h = GetHandle();
  if (multiSelect_) {
    SendMessage(h, LB_SETSEL, FALSE, -1);
    if (value >= 0) {
      SendMessage(h, LB_SETSEL, TRUE, value);
      SendMessage(h, LB_SETCARETINDEX, static_cast<WPARAM>(value), 0);
    }
  } else {
    SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(value), 0);
  }
}

bool TCustomListBox::GetSelected(Integer index) {
  const LRESULT r = SendMessage(GetHandle(), LB_GETSEL, static_cast<WPARAM>(index), 0);
  if (r < 0) throw EListError(rtlmsg::SListIndexError, {index});
  return r != 0;
}

void TCustomListBox::SetSelected(Integer index, bool value) {
  HWND h = GetHandle();
  if (index < 0 || index >= items_->Count()) throw EListError(rtlmsg::SListIndexError, {index});
  if (multiSelect_) {
    SendMessage(h, LB_SETSEL, value ? TRUE : FALSE, index);
  } else if (value) {
    SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
  } else if (GetItemIndex() == index) {
    SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  }
}

Integer TCustomListBox::GetSelCount() {
  if (!multiSelect_) return -1;
  return static_cast<Integer>(SendMessage(GetHandle(), LB_GETSELCOUNT, 0, 0));
}

void TCustomListBox::ClearSelection() {
  if (multiSelect_)
    SendMessage(GetHandle(), LB_SETSEL, FALSE, -1);
  else
    SetItemIndex(-1);
}

void TCustomListBox::SelectAll() {
  if (multiSelect_) SendMessage(GetHandle(), LB_SETSEL, TRUE, -1);
}

void TCustomListBox::SetMultiSelect(bool value) {
  if (multiSelect_ == value) return;
  multiSelect_ = value;
  RecreateWnd();
}

void TCustomListBox::SetExtendedSelect(bool value) {
  if (extendedSelect_ == value) return;
  extendedSelect_ = value;
  RecreateWnd();
}

void TCustomListBox::SetSorted(bool value) {
  if (sorted_ == value) return;
  sorted_ = value;
  RecreateWnd();
}

void TCustomListBox::SetCount(Integer value) {
  count_ = std::max<Integer>(value, 0);
  if (style_ == lbVirtualOwnerDraw && HandleAllocated())
    SendMessage(GetHandle(), LB_SETCOUNT, static_cast<WPARAM>(count_), 0);
}

Integer TCustomListBox::GetCount() {
  if (style_ != lbVirtualOwnerDraw) return items_->Count();
  return HandleAllocated() ? static_cast<Integer>(SendMessage(GetHandle(), LB_GETCOUNT, 0, 0)) : count_;
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
  if (style_ == value) return;
  style_ = value;
  RecreateWnd();
}

void TCustomListBox::SetIntegralHeight(bool value) {
  if (integralHeight_ == value) return;
  integralHeight_ = value;
  RecreateWnd();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
}

Integer TCustomListBox::GetItemHeight() {
  if (style_ == lbStandard && HandleAllocated()) return static_cast<Integer>(SendMessage(GetHandle(), LB_GETITEMHEIGHT, 0, 0));
  return itemHeight_;
}

void TCustomListBox::SetItemHeight(Integer value) {
  if (value <= 0 || itemHeight_ == value) return;
  itemHeight_ = value;
  if (style_ != lbStandard) RecreateWnd();
}

Integer TCustomListBox::GetTopIndex() {
  if (!HandleAllocated()) return savedTopIndex_;
  return static_cast<Integer>(SendMessage(GetHandle(), LB_GETTOPINDEX, 0, 0));
}

void TCustomListBox::SetTopIndex(Integer value) {
  if (!CanHaveHandle(this)) {
    savedTopIndex_ = value;
    return;
  }
  SendMessage(GetHandle(), LB_SETTOPINDEX, static_cast<WPARAM>(value), 0);
}

Integer TCustomListBox::ItemAtPos(TPoint pos, bool existing) {
  const Integer count = items_->Count();
  if (count > 0) {
    const LRESULT r = SendMessage(GetHandle(), LB_ITEMFROMPOINT, 0, PointToLParam(pos));
    if (HIWORD(static_cast<WPARAM>(r)) == 0) return LOWORD(static_cast<WPARAM>(r));
    // Outside: a point beside an item shown still names it.
    const Integer i = LOWORD(static_cast<WPARAM>(r));
    const TRect ir = ItemRect(i);
    if (pos.y >= ir.top && pos.y < ir.bottom) return i;
  }
  return existing ? -1 : count;
}

TRect TCustomListBox::ItemRect(Integer index) {
  const Integer count = items_->Count();
  TRect r{};
  if (index == 0 || index < count) {
    SendMessage(GetHandle(), LB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&r));
  } else if (index == count) {
    SendMessage(GetHandle(), LB_GETITEMRECT, static_cast<WPARAM>(index - 1), reinterpret_cast<LPARAM>(&r));
    const LONG h = r.bottom - r.top;
    r.top += h;
    r.bottom += h;
  }
  return r;
}

// ---- TCustomComboBox ----

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  items_ = std::make_unique<TListControlStrings>(
      this,
      TListControlStrings::Messages{CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_RESETCONTENT, CB_GETLBTEXT,
                                    CB_GETLBTEXTLEN, CB_GETCOUNT, CB_GETITEMDATA, CB_SETITEMDATA, CB_FINDSTRINGEXACT},
      [this] { return sorted_; });
  canvas_->SetControl([this] { return GetHandle(); });
  SetControlStyle(csSetCaption | csDoubleClicks | csFixedHeight);
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomComboBox::~TCustomComboBox() {
  if (HandleAllocated()) UnhookEdit();
  if (editInstance_ != WNDPROC{}) FreeWindowProc(editInstance_);
}

TCanvas* TCustomComboBox::GetCanvas() { return canvas_.get(); }

void TCustomComboBox::CreateParams(TCreateParams& params) {
  RegisterComboBoxWindowClass();
  TWinControl::CreateParams(params);
  CreateSubClass(params, "COMBOBOX");
  params.Style |= WS_VSCROLL | CBS_HASSTRINGS | CBS_AUTOHSCROLL;
  switch (style_) {
    case csDropDown: params.Style |= CBS_DROPDOWN; break;
    case csSimple: params.Style |= CBS_SIMPLE; break;
    case csDropDownList: params.Style |= CBS_DROPDOWNLIST; break;
    case csOwnerDrawFixed: params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED; break;
    case csOwnerDrawVariable: params.Style |= CBS_DROPDOWNLIST | CBS_OWNERDRAWVARIABLE; break;
  }
  if (sorted_) params.Style |= CBS_SORT;
  if (charCase_ == ecUpperCase) params.Style |= CBS_UPPERCASE;
  if (charCase_ == ecLowerCase) params.Style |= CBS_LOWERCASE;
  params.WindowClass.style &= ~(CS_HREDRAW | CS_VREDRAW);
}

void TCustomComboBox::CreateWnd() {
  // The text given before the first window: the native combo box does not take a creation
  // caption into its edit.
  const AnsiString givenText = savedText_.empty() && savedItemIndex_ < 0 ? GetText() : AnsiString();
  TWinControl::CreateWnd();
  HWND h = GetHandle();
  COMBOBOXINFO info;
  SendMessage(h, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(&info));
  editHandle_ = info.hwndItem;
  listHandle_ = info.hwndList;
  HookEdit();
  SendMessage(h, CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_), 0);
  if (maxLength_ > 0) SendMessage(h, CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
  if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable)
    SendMessage(h, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight_);
  items_->WindowCreated();
  if (ComponentState() & csLoading) return;  // Loaded applies what the layout set
  if (savedItemIndex_ >= 0) {
    SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(savedItemIndex_), 0);
  } else if (!savedText_.empty() && style_ != csDropDownList) {
    SetWindowText(h, savedText_.c_str());
  } else if (!givenText.empty() && style_ != csDropDownList) {
    SetWindowText(h, givenText.c_str());
  }
  savedItemIndex_ = -1;
  savedText_.clear();
}

void TCustomComboBox::DestroyWnd() {
  savedItemIndex_ = GetItemIndex();
  savedText_ = GetWindowTextString(GetHandle());
  UnhookEdit();
  items_->WindowDestroying();
  editHandle_ = nullptr;
  listHandle_ = nullptr;
  TWinControl::DestroyWnd();
}

void TCustomComboBox::HookEdit() {
  if (editHandle_ == nullptr) return;
  if (editInstance_ == WNDPROC{}) {
    editInstance_ = MakeWindowProc([this](HWND, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
      TMessage m{msg, w, l, 0};
      EditWndProc(m);
      return m.Result;
    });
  }
  editPrevious_ = static_cast<WNDPROC>(GetWindowLongPtr(editHandle_, GWLP_WNDPROC));
  SetWindowLongPtr(editHandle_, GWLP_WNDPROC, static_cast<LONG_PTR>(editInstance_));
}

void TCustomComboBox::UnhookEdit() {
  if (editHandle_ == nullptr || !IsWindow(editHandle_)) return;
  if (static_cast<WNDPROC>(GetWindowLongPtr(editHandle_, GWLP_WNDPROC)) == editInstance_)
    SetWindowLongPtr(editHandle_, GWLP_WNDPROC, static_cast<LONG_PTR>(editPrevious_));
}

void TCustomComboBox::DefaultEditHandler(TMessage& m) {
  m.Result = CallWindowProc(editPrevious_, editHandle_, m.Msg, m.WParam, m.LParam);
}

void TCustomComboBox::EditWndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_SETFOCUS: {
      TCustomForm* form = GetParentForm(this);
      if (form != nullptr && !form->SetFocusedControl(this)) return;
      break;
    }
    case WM_KILLFOCUS:
      if (GetControlState() & csFocusing) return;
      break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (DoKeyDown(m)) return;
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      if (DoKeyUp(m)) return;
      break;
    case WM_CHAR:
      if (DoKeyPress(m)) return;
      break;
    default: break;
  }
  DefaultEditHandler(m);
}

bool TCustomComboBox::Focused() {
  HWND f = ::GetFocus();
  return f != nullptr && (f == editHandle_ || f == listHandle_ || (HandleAllocated() && f == GetHandle()));
}

void TCustomComboBox::Loaded() {
  TWinControl::Loaded();
  const Integer index = savedItemIndex_;
  savedItemIndex_ = -1;
  if (index >= 0) SetItemIndex(index);
}

void TCustomComboBox::Dispatch(TMessage& m) {
  // The edit part asks the combo, its parent, for its colours: it takes the combo's own, as
  // the list of the combo does.
  if (m.Msg >= WM_CTLCOLORMSGBOX && m.Msg <= WM_CTLCOLORSTATIC && editHandle_ != nullptr &&
      reinterpret_cast<HWND>(m.LParam) == editHandle_) {
    TMessage own{CN_BASE + m.Msg, m.WParam, m.LParam, 0};
    TWinControl::Dispatch(own);
    m.Result = own.Result;
    return;
  }
  switch (m.Msg) {
    case CN_COMMAND: CNCommand(m); return;
    case CN_DRAWITEM: CNDrawItem(m); return;
    case CN_MEASUREITEM: CNMeasureItem(m); return;
    default: TWinControl::Dispatch(m); return;
  }
}

void TCustomComboBox::CNCommand(TMessage& m) {
  switch (HIWORD(m.WParam)) {
    case CBN_DBLCLK: DblClick(); break;
    case CBN_EDITCHANGE: Change(); break;
    case CBN_DROPDOWN: DropDown(); break;
    case CBN_SELCHANGE:
      Click();
      Select();
      break;
    case CBN_CLOSEUP: CloseUp(); break;
    default: break;
  }
}

void TCustomComboBox::CNDrawItem(TMessage& m) {
  const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
  auto state = static_cast<TOwnerDrawState>(dis.itemState & 0xFFFF);
  BeginItemDraw(canvas_.get(), this, dis);
  if (static_cast<int>(dis.itemID) >= 0)
    DrawItem(static_cast<Integer>(dis.itemID), dis.rcItem, state);
  else
    canvas_->FillRect(dis.rcItem);
  if (state & odFocused) canvas_->DrawFocusRect(dis.rcItem);
  canvas_->SetHandle(nullptr);
  m.Result = 1;
}

void TCustomComboBox::CNMeasureItem(TMessage& m) {
  auto& mis = *reinterpret_cast<MEASUREITEMSTRUCT*>(m.LParam);
  Integer height = itemHeight_;
  if (style_ == csOwnerDrawVariable && static_cast<int>(mis.itemID) >= 0)
    MeasureItem(static_cast<Integer>(mis.itemID), height);
  mis.itemHeight = static_cast<UINT>(std::max(height, 1));
  m.Result = 1;
}

void TCustomComboBox::DrawItem(Integer index, TRect rect, TOwnerDrawState state) {
  if (OnDrawItem) {
    OnDrawItem(this, index, rect, state);
    return;
  }
  canvas_->FillRect(rect);
  if (index < items_->Count()) canvas_->TextOut(rect.left + 2, rect.top, items_->Strings(index));
}

void TCustomComboBox::MeasureItem(Integer index, Integer& height) {
  if (OnMeasureItem) OnMeasureItem(this, index, height);
}

void TCustomComboBox::Change() {
  if (OnChange) OnChange(this);
}

void TCustomComboBox::Select() {
  if (OnSelect)
    OnSelect(this);
  else
    Change();
}

void TCustomComboBox::DropDown() {
  if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
  if (OnCloseUp) OnCloseUp(this);
}

Integer TCustomComboBox::GetItemIndex() {
  if (!CanHaveHandle(this) || (ComponentState() & csLoading)) return savedItemIndex_;
  return static_cast<Integer>(SendMessage(GetHandle(), CB_GETCURSEL, 0, 0));
}

void TCustomComboBox::SetItemIndex(Integer value) {
  if (!CanHaveHandle(this) || (ComponentState() & csLoading)) {
    savedItemIndex_ = value;
    return;
  }
  if (GetItemIndex() != value) SendMessage(GetHandle(), CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
  if (style_ == value) return;
  style_ = value;
  RecreateWnd();
}

void TCustomComboBox::SetSorted(bool value) {
  if (sorted_ == value) return;
  sorted_ = value;
  RecreateWnd();
}

void TCustomComboBox::SetDropDownCount(Integer value) {
  dropDownCount_ = std::max(value, 1);
  if (HandleAllocated()) SendMessage(GetHandle(), CB_SETMINVISIBLE, static_cast<WPARAM>(dropDownCount_), 0);
}

bool TCustomComboBox::GetDroppedDown() {
  return HandleAllocated() && SendMessage(GetHandle(), CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TCustomComboBox::SetDroppedDown(bool value) {
  SendMessage(GetHandle(), CB_SHOWDROPDOWN, value ? TRUE : FALSE, 0);
}

void TCustomComboBox::SetMaxLength(Integer value) {
  maxLength_ = std::max(value, 0);
  if (HandleAllocated()) SendMessage(GetHandle(), CB_LIMITTEXT, static_cast<WPARAM>(maxLength_), 0);
}

void TCustomComboBox::SetCharCase(TEditCharCase value) {
  if (charCase_ == value) return;
  charCase_ = value;
  RecreateWnd();
}

Integer TCustomComboBox::GetItemHeight() {
  if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable || !HandleAllocated()) return itemHeight_;
  return static_cast<Integer>(SendMessage(GetHandle(), CB_GETITEMHEIGHT, 0, 0));
}

void TCustomComboBox::SetItemHeight(Integer value) {
  if (value <= 0 || value == itemHeight_) return;
  itemHeight_ = value;
  if (style_ == csOwnerDrawFixed || style_ == csOwnerDrawVariable) RecreateWnd();
}

Integer TCustomComboBox::GetSelStart() {
  DWORD start = 0;
  SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), 0);
  return static_cast<Integer>(start);
}

void TCustomComboBox::SetSelStart(Integer value) {
  SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(value), static_cast<WORD>(value)));
}

Integer TCustomComboBox::GetSelLength() {
  DWORD start = 0, end = 0;
  SendMessage(GetHandle(), CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<Integer>(end - start);
}

void TCustomComboBox::SetSelLength(Integer value) {
  const Integer start = GetSelStart();
  SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(static_cast<WORD>(start), static_cast<WORD>(start + value)));
}

AnsiString TCustomComboBox::GetSelText() {
  const AnsiString text = GetText();
  const Integer start = std::min<Integer>(GetSelStart(), static_cast<Integer>(text.size()));
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(std::max(GetSelLength(), 0)));
}

void TCustomComboBox::SetSelText(const AnsiString& value) {
  if (editHandle_ != nullptr) SendMessage(editHandle_, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

void TCustomComboBox::SelectAll() {
  SendMessage(GetHandle(), CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
}

void TCustomComboBox::Clear() {
  SetText("");
  items_->Clear();
}

bool TCustomComboBox::SelectItem(const AnsiString& prefix) {
  if (prefix.empty()) {
    SetItemIndex(-1);
    Change();
    return false;
  }
  HWND h = GetHandle();
  const auto idx = static_cast<Integer>(SendText(h, CB_FINDSTRING, static_cast<WPARAM>(-1), prefix));
  if (idx < 0) return false;
  const bool changed = idx != GetItemIndex();
  SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(idx), 0);
  if (style_ == csDropDown || style_ == csSimple) {
    const AnsiString item = items_->Strings(idx);
    const AnsiString text = prefix + item.substr(std::min(prefix.size(), item.size()));
    SetText(text);
    SendMessage(h, CB_SETEDITSEL, 0,
                MAKELPARAM(static_cast<WORD>(prefix.size()), static_cast<WORD>(text.size())));
  } else {
    filter_ = prefix;
  }
  if (changed) {
    Click();
    Select();
  }
  return true;
}

void TCustomComboBox::KeyPress(char& key) {
  TWinControl::KeyPress(key);
  if (!autoComplete_ || key == 0) return;
  HWND h = GetHandle();
  const bool editStyle = style_ == csDropDown || style_ == csSimple;
  if (editStyle) {
    filter_ = GetText();
  } else {
    const Cardinal now = GetTickCount();
    if (now - lastKeyTime_ >= kAutoCompleteDelay) filter_.clear();
    lastKeyTime_ = now;
  }
  DWORD start = 0, end = 0;
  if (editStyle) SendMessage(h, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const bool hasSelection = editStyle && end > start;
  switch (static_cast<unsigned char>(key)) {
    case VK_ESCAPE: return;
    case VK_TAB:
      if (autoDropDown_ && GetDroppedDown()) SetDroppedDown(false);
      return;
    case VK_BACK: {
      if (editStyle) {
        // The edit deletes by itself; the prefix follows its text.
        return;
      }
      // A drop-down list: the prefix loses its last character, a double-byte one whole.
      if (!filter_.empty()) {
        size_t last = 0;
        for (size_t i = 0; i < filter_.size(); i = static_cast<size_t>(NextCharIndex(filter_, static_cast<Integer>(i)))) last = i;
        filter_.erase(last);
      }
      key = 0;
      Change();
      return;
    }
    default: break;
  }
  if (static_cast<unsigned char>(key) < 32) return;
  if (autoDropDown_ && !GetDroppedDown()) SetDroppedDown(true);
  AnsiString candidate = hasSelection ? filter_.substr(0, std::min<size_t>(start, filter_.size())) + key : filter_ + key;
  if (IsLeadByte(key)) {
    // The trail byte waits in the queue: match on the whole character.
    MSG next;
    HWND target = editHandle_ != nullptr ? editHandle_ : h;
    if (PeekMessage(&next, target, WM_CHAR, WM_CHAR, PM_NOREMOVE)) {
      if (SelectItem(candidate + static_cast<char>(next.wParam))) {
        PeekMessage(&next, target, WM_CHAR, WM_CHAR, PM_REMOVE);
        key = 0;
      }
    }
    return;
  }
  if (SelectItem(candidate)) key = 0;
}

// ---- Registration ----

namespace {

const TEnumInfo& ListBoxStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential(
      {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable", "lbVirtual", "lbVirtualOwnerDraw"});
  return info;
}
const TEnumInfo& ComboStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential(
      {"csDropDown", "csSimple", "csDropDownList", "csOwnerDrawFixed", "csOwnerDrawVariable"});
  return info;
}

}  // namespace

void RegisterListControlClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterUiClasses();
  RegisterClass<TCustomListBox>("TCustomListBox");
  RegisterClass<TListBox>("TListBox")
      .Enum("BorderStyle", &TCustomListBox::GetBorderStyle, &TCustomListBox::SetBorderStyle, ControlBorderNames(), bsSingle)
      .Property("ExtendedSelect", &TCustomListBox::GetExtendedSelect, &TCustomListBox::SetExtendedSelect, true)
      .Property("IntegralHeight", &TCustomListBox::GetIntegralHeight, &TCustomListBox::SetIntegralHeight, false)
      .Property("ItemHeight", &TCustomListBox::GetItemHeight, &TCustomListBox::SetItemHeight, 16)
      .Stored([](TCustomListBox* c) { return c->GetStyle() != lbStandard; })
      .Property("ItemIndex", &TCustomListBox::GetItemIndex, &TCustomListBox::SetItemIndex, -1)
      .Strings("Items", &TCustomListBox::GetItems)
      .Property("MultiSelect", &TCustomListBox::GetMultiSelect, &TCustomListBox::SetMultiSelect, false)
      .Property("Sorted", &TCustomListBox::GetSorted, &TCustomListBox::SetSorted, false)
      .Enum("Style", &TCustomListBox::GetStyle, &TCustomListBox::SetStyle, ListBoxStyleNames(), lbStandard)
      .Event("OnDrawItem", &TCustomListBox::OnDrawItem)
      .Event("OnMeasureItem", &TCustomListBox::OnMeasureItem);
  RegisterClass<TCustomComboBox>("TCustomComboBox");
  RegisterClass<TComboBox>("TComboBox")
      .Property("AutoCloseUp", &TCustomComboBox::GetAutoCloseUp, &TCustomComboBox::SetAutoCloseUp, false)
      .Property("AutoComplete", &TCustomComboBox::GetAutoComplete, &TCustomComboBox::SetAutoComplete, true)
      .Property("AutoDropDown", &TCustomComboBox::GetAutoDropDown, &TCustomComboBox::SetAutoDropDown, false)
      .Enum("CharCase", &TCustomComboBox::GetCharCase, &TCustomComboBox::SetCharCase, CharCaseNames(), ecNormal)
      .Property("DropDownCount", &TCustomComboBox::GetDropDownCount, &TCustomComboBox::SetDropDownCount, 8)
      .Property("ItemHeight", &TCustomComboBox::GetItemHeight, &TCustomComboBox::SetItemHeight, 16)
      .Stored([](TCustomComboBox* c) { return c->GetStyle() == csOwnerDrawFixed || c->GetStyle() == csOwnerDrawVariable; })
      .Property("ItemIndex", &TCustomComboBox::GetItemIndex, &TCustomComboBox::SetItemIndex, -1)
      .Strings("Items", &TCustomComboBox::GetItems)
      .Property("MaxLength", &TCustomComboBox::GetMaxLength, &TCustomComboBox::SetMaxLength, 0)
      .Property("Sorted", &TCustomComboBox::GetSorted, &TCustomComboBox::SetSorted, false)
      .Enum("Style", &TCustomComboBox::GetStyle, &TCustomComboBox::SetStyle, ComboStyleNames(), csDropDown)
      .Event("OnChange", &TCustomComboBox::OnChange)
      .Event("OnCloseUp", &TCustomComboBox::OnCloseUp)
      .Event("OnDrawItem", &TCustomComboBox::OnDrawItem)
      .Event("OnDropDown", &TCustomComboBox::OnDropDown)
      .Event("OnMeasureItem", &TCustomComboBox::OnMeasureItem)
      .Event("OnSelect", &TCustomComboBox::OnSelect);
}
