#include "widgets/combo_box.h"

#include <algorithm>

#include "platform/rtl/codepage.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/strings.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/native/edit.h"
#include "platform/ui/window/themes.h"
#include "widgets/frame_routines.h"
#include "widgets/glyph_routines.h"

namespace widgets {

namespace {

// Byte offset where the character that ends at or straddles pos starts; walking from the
// start because a trail byte may look like a lead byte.
size_t CharStartBefore(const AnsiString& s, size_t pos) {
  size_t start = 0;
  for (size_t i = 0; i < s.size() && i < pos; i += CharSizeAt(s, i)) start = i;
  return start;
}

}  // namespace

TRzCustomComboBox::TRzCustomComboBox(TComponent* owner) : TRzFramed<TCustomComboBox>(owner) {
  TCustomComboBox::SetAutoComplete(false);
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

void TRzCustomComboBox::SetFrameVisible(bool v) {
  if (GetFrameVisible() == v) return;
  StoreFrameVisible(v);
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

Integer TRzCustomComboBox::IndexOfItem(const AnsiString& s) { return GetItems()->IndexOf(s); }

void TRzCustomComboBox::SetTextDirect(const AnsiString& s) {
  if (GetText() == s) return;
  const bool was = autoComplete_;
  autoComplete_ = false;
  try {
    SetText(s);
  } catch (...) {
    autoComplete_ = was;
    throw;
  }
  autoComplete_ = was;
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

bool TRzCustomComboBox::AutoCompleteText(const AnsiString& s, char key) {
  // An empty prefix starts every item: completing it would refill a text just cleared.
  if (s.empty()) return false;
  const Integer before = GetItemIndex();
  const Integer found = FindItem(s);
  if (found < 0) return false;
  const AnsiString item = GetItems()->Strings(found);
  const AnsiString text = keepSearchCase_ ? s + item.substr(std::min(s.size(), item.size())) : item;
  if (!keepSearchCase_) {
    SetItemIndex(-1);
    SetItemIndex(found);
  }
  if (GetText() != text) {
    typing_ = true;
    SetText(text);
    typing_ = false;
  }
  Click();
  Change();
  char k = key;
  if (OnKeyPress) OnKeyPress(this, k);
  const auto start = static_cast<Integer>(std::min(s.size(), text.size()));
  SetSelStart(start);
  SetSelLength(static_cast<Integer>(text.size()) - start);
  if (GetItemIndex() != before && OnMatch) OnMatch(this);
  return true;
}

void TRzCustomComboBox::CompleteFromText() {
  search_ = GetText();
  AutoCompleteText(search_, 0);
}

void TRzCustomComboBox::EditWndProc(TMessage& m) {
  using Base = TRzFramed<TCustomComboBox>;
  if (!autoComplete_) {
    Base::EditWndProc(m);
    return;
  }
  switch (m.Msg) {
    case WM_KEYDOWN: {
      sysKeyDown_ = false;
      switch (m.WParam) {
        case VK_PRIOR:
        case VK_NEXT:
        case VK_UP:
        case VK_DOWN:
          typing_ = true;
          search_.clear();
          if (readOnly_) return;
          break;
        case VK_END:
        case VK_HOME:
        case VK_LEFT:
        case VK_RIGHT: search_ = GetText(); break;
        case VK_INSERT:
          pasteKey_ = GetKeyState(VK_SHIFT) < 0;
          if (!allowEdit_) return;
          break;
        case VK_DELETE: {
          const AnsiString text = GetText();
          const auto start = std::min(static_cast<size_t>(GetSelStart()), text.size());
          const auto length = static_cast<size_t>(GetSelLength());
          search_ = text;
          if (start < text.size()) search_.erase(start, std::max(length, CharSizeAt(text, start)));
          if (!allowEdit_ && !(start == 0 && length >= text.size())) return;
          break;
        }
        case VK_F4:
          if (readOnly_) return;
          break;
        default: break;
      }
      break;
    }
    case WM_SYSKEYDOWN:
      // Alt+F4 passes (the window manager owns it on Linux; see Dispatch).
      sysKeyDown_ = true;
      if (readOnly_ && !(m.WParam == VK_F4)) return;
      break;
    case WM_CHAR:
      if (EditChar(m)) return;
      break;
    case WM_LBUTTONDOWN:
      if (GetStyle() == csDropDown) search_ = GetText();
      break;
    case WM_CUT:
    case WM_PASTE:
      if (!allowEdit_) return;
      // The cut goes first: completing the text first would select only the completed tail
      // (nothing, for a whole item), and the user's selection would never be cut.
      Base::EditWndProc(m);
      CompleteFromText();
      clipboardCompleted_ = true;
      return;
    case WM_KILLFOCUS:
      // The edit part holds the focus: the combo's own window never hears it go.
      search_.clear();
      break;
    default: break;
  }
  clipboardCompleted_ = false;
  Base::EditWndProc(m);
  const bool pasted = (m.Msg == WM_KEYDOWN && m.WParam == VK_INSERT && pasteKey_) ||
                      (m.Msg == WM_CHAR && (m.WParam == 22 || m.WParam == 24));
  if (m.Msg == WM_KEYDOWN) pasteKey_ = false;
  // The edit may carry out the key through its own WM_PASTE or WM_CUT, which completed the
  // text already: completing the completed text again would lose the selected tail.
  if (pasted && allowEdit_ && !clipboardCompleted_) CompleteFromText();
}

bool TRzCustomComboBox::EditChar(TMessage& m) {
  const auto c = static_cast<unsigned char>(m.WParam);
  if (sysKeyDown_ || trailPending_) {
    sysKeyDown_ = false;
    trailPending_ = false;
    return false;
  }
  if (readOnly_) {
    if (GetTabOnEnter() && c == VK_RETURN && !GetDroppedDown()) PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
    return c != 3;
  }
  switch (c) {
    case VK_BACK: return EditBackspace();
    case VK_RETURN:
      if (GetDroppedDown() && OnSelEndOk) OnSelEndOk(this);
      enterPressed_ = true;
      return false;
    case 22:
    case 24: return !allowEdit_;
    case VK_ESCAPE:
      search_.clear();
      return !GetDroppedDown();
    default: break;
  }
  if (c < 32) return false;
  // The key-press step may change or swallow the character before it is matched.
  if (DoKeyPress(m)) return true;
  const char key = static_cast<char>(m.WParam);
  if (static_cast<unsigned char>(key) < 32) return false;
  const bool completing = ShowsCompletion();
  if (!completing) search_ = GetText();
  const auto caret = std::min(static_cast<size_t>(GetSelStart()), search_.size());
  const auto selected = static_cast<size_t>(GetSelLength());
  search_.erase(caret, selected);
  const AnsiString saved = search_;
  AnsiString ch(1, key);
  MSG next{};
  const bool lead = IsLeadByte(key) && PeekMessage(&next, GetEditHandle(), WM_CHAR, WM_CHAR, PM_NOREMOVE) &&
                    IsTrailByte(static_cast<char>(next.wParam));
  if (lead) ch += static_cast<char>(next.wParam);
  search_.insert(caret, ch);
  if (AutoCompleteText(search_, key)) {
    if (lead) PeekMessage(&next, GetEditHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    return true;
  }
  if (!allowEdit_) {
    InvalidKeyBeep();
    search_ = saved;
    if (lead) PeekMessage(&next, GetEditHandle(), WM_CHAR, WM_CHAR, PM_REMOVE);
    return true;
  }
  // The edit inserts the character into the typed text, not into the rejected completion.
  if (completing) {
    typing_ = true;  // the typed text itself, not a text to complete
    SetText(saved);
    typing_ = false;
    SetSelStart(static_cast<Integer>(caret));
    SetSelLength(0);
  }
  // The trail byte that follows belongs to the character the edit inserts now: taken through
  // completion as a key of its own, it would enter the prefix a second time.
  trailPending_ = lead;
  DefaultEditHandler(m);
  return true;
}

bool TRzCustomComboBox::ShowsCompletion() {
  const AnsiString text = GetText();
  return text.size() > search_.size() && SameText(text.substr(0, search_.size()), search_) &&
         static_cast<size_t>(GetSelStart()) == search_.size() &&
         static_cast<size_t>(GetSelLength()) == text.size() - search_.size();
}

bool TRzCustomComboBox::EditBackspace() {
  if (!ShowsCompletion()) search_ = GetText();
  AnsiString t = search_;
  const auto caret = static_cast<size_t>(GetSelStart());
  const auto selected = static_cast<size_t>(GetSelLength());
  if (t.empty()) {
    InvalidKeyBeep();
  } else if (caret >= t.size()) {
    t.erase(CharStartBefore(t, t.size()));
  } else if (selected > 0 && allowEdit_) {
    t.erase(caret, selected);
    // Clearing the list's choice empties the edit as well: the text and its selection come
    // back, so that the edit removes the selected part only (collapsing the selection first
    // would make it remove the character before it instead).
    const AnsiString text = GetText();
    SendMessage(GetHandle(), CB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    if (GetText() != text) {
      typing_ = true;
      SetText(text);
      typing_ = false;
    }
    SetSelStart(static_cast<Integer>(caret));
    SetSelLength(static_cast<Integer>(selected));
  } else if (allowEdit_ && caret > 0) {
    t.erase(CharStartBefore(t, caret), caret - CharStartBefore(t, caret));
  }
  Change();
  if (t.empty() && !search_.empty()) {
    SetItemIndex(-1);
    if (keepSearchCase_) SetText("");
    search_.clear();
    Click();
    Change();
    char k = VK_BACK;
    if (OnKeyPress) OnKeyPress(this, k);
  }
  search_ = t;
  return AutoCompleteText(t, VK_BACK);
}

void TRzCustomComboBox::CNCommand(TMessage& m) {
  TRzFramed<TCustomComboBox>::CNCommand(m);
  switch (HIWORD(m.WParam)) {
    case CBN_SELENDOK:
      typing_ = true;
      if (OnSelEndOk) OnSelEndOk(this);
      break;
    case CBN_SELENDCANCEL:
      if (OnSelEndCancel) OnSelEndCancel(this);
      break;
    default: break;
  }
}

void TRzCustomComboBox::DropDown() {
  TRzFramed<TCustomComboBox>::DropDown();
  Integer width = dropDownWidth_;
  if (width <= 0) {
    TCanvas* canvas = GetCanvas();
    canvas->SetFont(GetFont());
    for (Integer i = 0; i < GetItems()->Count(); ++i) width = std::max(width, canvas->TextWidth(GetItems()->Strings(i)));
    if (GetItems()->Count() > GetDropDownCount()) width += GetSystemMetrics(SM_CXVSCROLL);
    width = std::max(width + 8, GetWidth());
  }
  SendMessage(GetHandle(), CB_SETDROPPEDWIDTH, static_cast<WPARAM>(width), 0);
}

void TRzCustomComboBox::CloseUp() {
  TRzFramed<TCustomComboBox>::CloseUp();
  Invalidate();
}

bool TRzCustomComboBox::DrawsFlatButton() {
  return flatButtons_ && !(IsWindowsVersionOrLater(wvWinVista) && ThemeServices()->ThemesEnabled());
}

bool TRzCustomComboBox::ButtonAtLeft() const { return GetBiDiMode() != bdLeftToRight; }

void TRzCustomComboBox::CreateParams(TCreateParams& params) {
  TRzFramed<TCustomComboBox>::CreateParams(params);
  if (ButtonAtLeft()) params.ExStyle |= WS_EX_LEFTSCROLLBAR;
}

TRect TRzCustomComboBox::ButtonRect() {
  const Integer a = ThemeServices()->ThemesEnabled() ? 1 : 2;
  const TRect client = GetClientRect();
  const Integer w = GetSystemMetrics(SM_CXVSCROLL);
  if (ButtonAtLeft()) return TRect{client.left + a, a, client.left + a + w, client.bottom - a};
  return TRect{client.right - a - w, a, client.right - a, client.bottom - a};
}

void TRzCustomComboBox::RefreshHotFrame(bool mouseOver, bool value) {
  StoreHotFlag(mouseOver, value);
  // The open list keeps the control as it was; closing it repaints the whole control.
  if (HandleAllocated() && !GetDroppedDown() && (DrawsFlatButton() || GetFrameHotTrack())) {
    TRect r = GetClientRect();
    if (!GetFrameHotTrack()) {
      // The button's strip over the whole height: the scroll-bar width and two pixels from
      // the client edge on the button's side (the left one in right-to-left reading, where a
      // strip measured from the right would leave the hot button unpainted).
      const Integer strip = GetSystemMetrics(SM_CXVSCROLL) + 2;
      if (ButtonAtLeft()) {
        r.right = r.left + strip;
      } else {
        r.left = r.right - strip;
      }
    }
    RedrawWindow(GetHandle(), &r, nullptr, RDW_NOERASE | RDW_INVALIDATE);
  }
  ApplyStateColor();
}

void TRzCustomComboBox::PaintFieldBorder() {
  const bool themed = ThemeServices()->ThemesEnabled();
  const bool framed = GetFrameVisible() && !ThemedFramingActive() && !(IsWindowsVersionOrLater(wvWinVista) && themed);
  if (!framed && !themed) return;
  HDC dc = GetDC(GetHandle());
  TCanvas canvas;
  canvas.SetHandle(dc);
  const TColor color = GetColor();
  const TRect client = GetClientRect();
  const TRect button = ButtonRect();
  // Themes draw the field's inside in their own colour: the control's colour goes over it, up
  // to the theme's outer line and short of the button (a white field needs nothing).
  auto ring = [&] {
    if (ColorToRGB(color) == 0xFFFFFF) return;
    TRect r = client;
    if (ButtonAtLeft()) {
      r.left = button.right;
    } else {
      r.right = button.left;
    }
    r.left += 1;
    r.top += 1;
    r.right -= 1;
    r.bottom -= 1;
    PaintBevel(&canvas, r, color, color, sdAllSides, 2);
  };
  if (!framed) {
    ring();
  } else if (themed) {
    PaintBoxOutline(&canvas, client, color);
    ring();
  } else {
    PaintBevel(&canvas, client, color, color, sdAllSides, 2);
  }
  // XP's themed combo (and Vista's with an edit part) leaves a gap between the field and the
  // button that would show the theme's colour.
  const TComboBoxStyle style = GetStyle();
  if (themed && ((IsWindowsVersion(wvWinXP) && style != csSimple) ||
                 (IsWindowsVersion(wvWinVista) && style == csDropDown))) {
    canvas.GetBrush()->SetColor(color);
    canvas.FillRect(ButtonAtLeft() ? TRect{button.right, button.top, button.right + 2, button.bottom}
                                   : TRect{button.left - 2, button.top, button.left, button.bottom});
  }
  canvas.SetHandle(nullptr);
  ReleaseDC(GetHandle(), dc);
}

void TRzCustomComboBox::PaintButton() {
  if (!readOnly_ && !DrawsFlatButton()) return;
  HDC dc = GetDC(GetHandle());
  TCanvas canvas;
  canvas.SetHandle(dc);
  const TRect r = ButtonRect();
  const bool themed = ThemeServices()->ThemesEnabled();
  canvas.GetBrush()->SetColor(GetColor());
  if (readOnly_) {
    canvas.FillRect(r);
  } else if (!InControl() && !OverControl()) {
    canvas.FillRect(r);
    PaintDropDownArrow(&canvas, r, themed ? arWinXP : arClassic, GetEnabled());
  } else if (themed) {
    const TThemedElementDetails d = ThemeServices()->GetElementDetails(GetDroppedDown() ? tcDropDownButtonPressed
                                                                                         : tcDropDownButtonHot);
    ThemeServices()->DrawElement(dc, d, r);
  } else {
    const bool down = GetDroppedDown();
    TRect inside = flatButtonColor_ == clBtnFace
                       ? PaintBevel(&canvas, r, down ? clBtnShadow : clBtnHighlight,
                                    down ? clBtnHighlight : clBtnShadow, sdAllSides, 1)
                       : PaintColorFrameStyle(&canvas, r, flatButtonColor_, down ? fsStatus : fsPopup);
    canvas.GetBrush()->SetColor(flatButtonColor_);
    canvas.FillRect(inside);
    PaintDropDownArrow(&canvas, inside, arClassic, GetEnabled());
  }
  canvas.SetHandle(nullptr);
  ReleaseDC(GetHandle(), dc);
}

void TRzCustomComboBox::SearchTimerTick(TObject*) {
  if (keyCount_ != 0) return;
  searchTimer_->SetEnabled(false);
  search_.clear();
}

void TRzCustomComboBox::KeyDown(Word& key, TShiftState shift) {
  // The list closes on the key going down, before its character arrives: remember it was open.
  if (key == VK_RETURN) enterInOpenList_ = GetDroppedDown();
  TRzFramed<TCustomComboBox>::KeyDown(key, shift);
}

void TRzCustomComboBox::KeyPress(char& key) {
  // An Enter that chose an item in the open list only closes it: it does not move on as Tab.
  if (key == '\r' && (enterInOpenList_ || GetDroppedDown())) {
    enterInOpenList_ = false;
    TCustomComboBox::KeyPress(key);
    return;
  }
  enterInOpenList_ = false;
  // Enter may move on like Tab; the cleared key still goes through the platform's key press,
  // as every key the control clears before it does.
  const bool movesOn = GetTabOnEnter() && key == '\r';
  if (movesOn) {
    key = 0;
    PostMessage(GetHandle(), WM_KEYDOWN, VK_TAB, 0);
  }
  // A full edit takes no more characters unless some are selected to be replaced.
  const auto c = static_cast<unsigned char>(key);
  if (GetStyle() == csDropDown && c >= 32 && GetMaxLength() > 0 &&
      static_cast<Integer>(GetText().size()) >= GetMaxLength() && GetSelLength() == 0) {
    InvalidKeyBeep();
    key = 0;
  }
  // Our own search replaces the platform's.
  TCustomComboBox::KeyPress(key);
  // The Enter that moves on drops no list: the open list would take the posted Tab as its
  // own key, choosing an item, and the focus would stay.
  if (!GetAutoDropDown() || movesOn || !HandleAllocated()) return;
  if (key == VK_TAB) {
    if (GetDroppedDown()) SetDroppedDown(false);
  } else if (key != VK_BACK && key != VK_ESCAPE && !GetDroppedDown()) {
    SetDroppedDown(true);
  }
}

void TRzCustomComboBox::CreateWnd() {
  TRzFramed<TCustomComboBox>::CreateWnd();
  UpdateTextHint();
}

void TRzCustomComboBox::SetTextHint(const AnsiString& v) {
  if (textHint_ == v) return;
  textHint_ = v;
  if (!(ComponentState() & csLoading)) UpdateTextHint();
}

void TRzCustomComboBox::UpdateTextHint() {
  if (!ThemeServices()->ThemesEnabled() || !HandleAllocated()) return;
  const WideString wide = AnsiToWide(textHint_);
  if (IsWindowsVersionOrLater(wvWinVista))
    SendMessage(GetHandle(), CB_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(wide.c_str()));
  else if (IsWindowsVersionOrLater(wvWinXP) && GetEditHandle() != nullptr)
    SendMessage(GetEditHandle(), EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(wide.c_str()));
}

void TRzCustomComboBox::CMEnter(TMessage& m) {
  TCustomComboBox::CMEnter(m);
  RefreshHotFrame(false, true);
}

void TRzCustomComboBox::CMExit(TMessage& m) {
  TRzFramed<TCustomComboBox>::CMExit(m);
  if (GetStyle() == csDropDown && OnNotInList) {
    const AnsiString text = GetText();
    if (!text.empty() && GetItems()->IndexOf(text) < 0) OnNotInList(this);
  }
}

void TRzCustomComboBox::DeleteItemData(void* item) {
  if (OnDeleteItem) OnDeleteItem(this, item);
}

void TRzCustomComboBox::CMTextChanged(TMessage& m) {
  TRzFramed<TCustomComboBox>::CMTextChanged(m);
  if (autoComplete_ && !(ComponentState() & csDesigning) && !typing_ && HandleAllocated() && !GetDroppedDown() &&
      GetStyle() == csDropDown) {
    if (enterPressed_) {
      enterPressed_ = false;
    } else {
      // A text set from outside becomes the prefix; an item it starts is selected with the
      // rest shown as the completion, as if typed.
      search_ = GetText();
      const Integer found = search_.empty() ? -1 : FindItem(search_);
      if (found >= 0) {
        typing_ = true;
        // The item may be the one already selected: selecting it again would change nothing
        // and leave the bare prefix in place of the item's text.
        if (GetItemIndex() == found) SetItemIndex(-1);
        SetItemIndex(found);
        typing_ = false;
        const auto start = static_cast<Integer>(search_.size());
        SetSelStart(start);
        SetSelLength(static_cast<Integer>(GetText().size()) - start);
      }
    }
  }
  typing_ = false;
}

void TRzCustomComboBox::CNDrawItem(TMessage& m) {
  const auto& dis = *reinterpret_cast<const DRAWITEMSTRUCT*>(m.LParam);
  const auto state = static_cast<TOwnerDrawState>(dis.itemState & 0xFFFF);
  const bool selected = (dis.itemState & ODS_SELECTED) != 0;
  const auto index = static_cast<Integer>(static_cast<int>(dis.itemID));
  TCanvas* canvas = GetCanvas();
  canvas->SetHandle(dis.hDC);
  canvas->SetFont(GetFont());
  canvas->SetBrush(GetBrush());
  if (index >= 0) {
    if (selected) {
      canvas->GetBrush()->SetColor(clHighlight);
      canvas->GetFont()->SetColor(clHighlightText);
    }
    DrawItem(index, dis.rcItem, state);
    if (selected && showFocus_) canvas->DrawFocusRect(dis.rcItem);
  } else if (selected) {
    canvas->DrawFocusRect(dis.rcItem);
  } else {
    canvas->FillRect(dis.rcItem);
  }
  canvas->SetHandle(nullptr);
  m.Result = 1;
}

bool TRzCustomComboBox::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (readOnly_) return true;
  if (TRzFramed<TCustomComboBox>::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  bool handled = false;
  const TMouseWheelUpDownEvent& turned = wheelDelta < 0 ? OnMouseWheelDown : OnMouseWheelUp;
  if (turned) turned(this, shift, mousePos, handled);
  if (handled) return true;
  if (!HandleAllocated()) return false;
  HWND h = GetHandle();
  if (GetDroppedDown()) {
    const Integer lines = Mouse->GetWheelScrollLines();
    const auto top = static_cast<Integer>(SendMessage(h, CB_GETTOPINDEX, 0, 0));
    const Integer next = wheelDelta < 0 ? top + lines : std::max<Integer>(top - lines, 0);
    SendMessage(h, CB_SETTOPINDEX, static_cast<WPARAM>(next), 0);
    return true;
  }
  const Integer index = GetItemIndex();
  const Integer count = GetItems()->Count();
  if (wheelDelta < 0) {
    if (index + 1 < count) {
      SetItemIndex(index + 1);
      Click();
      Change();
    }
  } else if (index <= 0) {
    if (count > 0) SetItemIndex(0);
  } else {
    SetItemIndex(index - 1);
    Click();
    Change();
  }
  return true;
}

void TRzCustomComboBox::Dispatch(TMessage& m) {
  const bool list = GetStyle() == csDropDownList || GetStyle() == csOwnerDrawFixed || GetStyle() == csOwnerDrawVariable;
  if (m.Msg == CN_DELETEITEM && m.LParam != 0) {
    auto& dis = *reinterpret_cast<DELETEITEMSTRUCT*>(m.LParam);
    if (dis.itemData != 0) {
      DeleteItemData(reinterpret_cast<void*>(dis.itemData));
      dis.itemData = 0;
    }
  }
  if (m.Msg == WM_KILLFOCUS) search_.clear();
  if (m.Msg == CM_BIDIMODECHANGED) {
    TRzFramed<TCustomComboBox>::Dispatch(m);
    // The window's button changes sides with the reading order, as the strip drawn over it.
    if (HandleAllocated()) {
      const LONG_PTR ex = GetWindowLongPtr(GetHandle(), GWL_EXSTYLE);
      SetWindowLongPtr(GetHandle(), GWL_EXSTYLE,
                       ButtonAtLeft() ? ex | WS_EX_LEFTSCROLLBAR : ex & ~static_cast<LONG_PTR>(WS_EX_LEFTSCROLLBAR));
      Invalidate();
    }
    return;
  }
  if (readOnly_ && (m.Msg == WM_LBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK)) return;
  if (m.Msg == WM_PAINT) {
    TRzFramed<TCustomComboBox>::Dispatch(m);
    PaintFieldBorder();
    PaintButton();
    PaintFrame();
    return;
  }
  // A read-only list opens to no key: Alt+Down would drop it and let a click choose an item.
  // Alt+F4 is passed on, as in the edit part; on Linux the window manager takes it and
  // closes the window itself, so passing it on closes nothing here.
  if (list && readOnly_ && m.Msg == WM_SYSKEYDOWN && m.WParam != VK_F4) return;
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
  inSetValue_ = true;
  try {
    SetItemIndex(found);
  } catch (...) {
    inSetValue_ = false;
    throw;
  }
  inSetValue_ = false;
  value_ = v;
}

void TRzComboBox::Change() {
  if (inSetValue_ || forceSetValue_) return;
  TRzCustomComboBox::Change();
  if (GetItemIndex() >= 0) SetValue(GetItemValue(GetItemIndex()));
}

void TRzComboBox::Click() {
  if (inSetValue_) return;
  TRzCustomComboBox::Click();
  if (GetItemIndex() >= 0) SetValue(GetItemValue(GetItemIndex()));
}

}  // namespace widgets
