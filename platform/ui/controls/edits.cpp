#include "platform/ui/controls/edits.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/class_registry.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/controls/control_internal.h"
#include "platform/ui/controls/enum_names.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/graphics.h"
#include "platform/ui/graphics/graphics_colors.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

// ---------------------------------------------------------------------------------------
// TCustomEdit

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
  SetControlStyle(csClickEvents | csSetCaption | csDoubleClicks | csFixedHeight);
  SetBounds(GetLeft(), GetTop(), 121, 25);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
}

TCustomEdit::~TCustomEdit() = default;

void TCustomEdit::CreateParams(TCreateParams& params) {
  RegisterEditWindowClass();
  TWinControl::CreateParams(params);
  CreateSubClass(params, "EDIT");
  params.Style |= ES_AUTOHSCROLL | ES_AUTOVSCROLL;
  if (charCase_ == ecUpperCase) params.Style |= ES_UPPERCASE;
  if (charCase_ == ecLowerCase) params.Style |= ES_LOWERCASE;
  if (!hideSelection_) params.Style |= ES_NOHIDESEL;
  if (oemConvert_) params.Style |= ES_OEMCONVERT;
  if (readOnly_) params.Style |= ES_READONLY;
  if (borderStyle_ == bsSingle) ctl_detail::AddSingleBorder(params, GetCtl3D());
}

void TCustomEdit::CreateWnd() {
  creating_ = true;
  try {
    TWinControl::CreateWnd();
  } catch (...) {
    creating_ = false;
    throw;
  }
  creating_ = false;
  HWND h = GetHandle();
  DoSetMaxLength(maxLength_);
  SendMessage(h, EM_SETMODIFY, modified_ ? TRUE : FALSE, 0);
  if (passwordChar_ != 0) SendMessage(h, EM_SETPASSWORDCHAR, static_cast<unsigned char>(passwordChar_), 0);
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(selStart_), selStart_ + selLength_);
  if (autoSize_) AdjustHeight();
}

void TCustomEdit::DestroyWnd() {
  modified_ = GetModified();
  selStart_ = GetSelStart();
  selLength_ = GetSelLength();
  TWinControl::DestroyWnd();
}

void TCustomEdit::Dispatch(TMessage& m) {
  if (m.Msg == CN_COMMAND) {
    CNCommand(m);
    return;
  }
  TWinControl::Dispatch(m);
}

void TCustomEdit::CNCommand(TMessage& m) {
  if (HIWORD(m.WParam) == EN_CHANGE && !creating_) Change();
}

void TCustomEdit::Change() {
  if (OnChange) OnChange(this);
}

void TCustomEdit::DoSetMaxLength(Integer value) {
  if (HandleAllocated()) SendMessage(GetHandle(), EM_LIMITTEXT, static_cast<WPARAM>(std::max<Integer>(value, 0)), 0);
}

void TCustomEdit::CMRecreateWnd(TMessage& m) {
  recreating_ = true;
  try {
    TWinControl::CMRecreateWnd(m);
  } catch (...) {
    recreating_ = false;
    throw;
  }
  recreating_ = false;
}

void TCustomEdit::CMEnter(TMessage& m) {
  if (autoSelect_ && !recreating_ && !(GetControlState() & csLButtonDown) &&
      !(GetWindowLongPtr(GetHandle(), GWL_STYLE) & ES_MULTILINE))
    SelectAll();
  TWinControl::CMEnter(m);
}

void TCustomEdit::CMFontChanged(TMessage& m) {
  TWinControl::CMFontChanged(m);
  if (autoSize_ && HandleAllocated()) AdjustHeight();
}

void TCustomEdit::AdjustHeight() {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, GetFont()->GetHandle());
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Room for the 3D edge (or the line border) and a pixel of air above and below the text.
  const int border = GetSystemMetrics(SM_CYBORDER) * (GetCtl3D() ? 8 : 6);
  SetHeight(tm.tmHeight + (borderStyle_ == bsSingle ? border : 0));
}

void TCustomEdit::SetAutoSize(bool value) {
  if (autoSize_ == value) return;
  autoSize_ = value;
  SetControlStyle(value ? (GetControlStyle() | csFixedHeight) : (GetControlStyle() & ~static_cast<DWORD>(csFixedHeight)));
  if (value && HandleAllocated()) AdjustHeight();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
  if (value != bsNone) value = bsSingle;
  if (borderStyle_ == value) return;
  borderStyle_ = value;
  RecreateWnd();
  if (autoSize_ && HandleAllocated()) AdjustHeight();
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
  if (charCase_ == value) return;
  charCase_ = value;
  RecreateWnd();
}

void TCustomEdit::SetHideSelection(bool value) {
  if (hideSelection_ == value) return;
  hideSelection_ = value;
  RecreateWnd();
}

void TCustomEdit::SetMaxLength(Integer value) {
  if (maxLength_ == value) return;
  maxLength_ = value;
  DoSetMaxLength(value);
}

void TCustomEdit::SetOEMConvert(bool value) {
  if (oemConvert_ == value) return;
  oemConvert_ = value;
  RecreateWnd();
}

void TCustomEdit::SetPasswordChar(char value) {
  if (passwordChar_ == value) return;
  passwordChar_ = value;
  if (HandleAllocated()) {
    SendMessage(GetHandle(), EM_SETPASSWORDCHAR, static_cast<unsigned char>(value), 0);
    Invalidate();
  }
}

void TCustomEdit::SetReadOnly(bool value) {
  if (readOnly_ == value) return;
  readOnly_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

bool TCustomEdit::GetModified() {
  if (!HandleAllocated()) return modified_;
  return SendMessage(GetHandle(), EM_GETMODIFY, 0, 0) != 0;
}

void TCustomEdit::SetModified(bool value) {
  modified_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), EM_SETMODIFY, value ? TRUE : FALSE, 0);
}

bool TCustomEdit::GetCanUndo() {
  return HandleAllocated() && SendMessage(GetHandle(), EM_CANUNDO, 0, 0) != 0;
}

Integer TCustomEdit::GetSelStart() {
  if (!HandleAllocated()) return selStart_;
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<Integer>(start);
}

void TCustomEdit::SetSelStart(Integer value) {
  SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(value), value);
}

Integer TCustomEdit::GetSelLength() {
  if (!HandleAllocated()) return selLength_;
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  return static_cast<Integer>(end - start);
}

void TCustomEdit::SetSelLength(Integer value) {
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  SendMessage(GetHandle(), EM_SETSEL, start, static_cast<LPARAM>(start) + value);
  SendMessage(GetHandle(), EM_SCROLLCARET, 0, 0);
}

AnsiString TCustomEdit::GetSelText() {
  // The window's own text: a masked edit's Text leaves out its literals.
  const AnsiString text = GetWindowTextString(GetHandle());
  const Integer start = std::clamp<Integer>(GetSelStart(), 0, static_cast<Integer>(text.size()));
  const Integer length = std::clamp<Integer>(GetSelLength(), 0, static_cast<Integer>(text.size()) - start);
  return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

void TCustomEdit::SetSelText(const AnsiString& value) {
  SendMessage(GetHandle(), EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(value.c_str()));
}

Integer TCustomEdit::GetSelTextBuf(char* buffer, Integer bufSize) {
  if (buffer == nullptr || bufSize <= 0) return 0;
  const AnsiString sel = GetSelText();
  size_t n = 0;
  while (n < sel.size()) {
    const size_t c = CharSizeAt(sel, n);
    if (n + c > static_cast<size_t>(bufSize - 1)) break;
    n += c;
  }
  std::memcpy(buffer, sel.data(), n);
  buffer[n] = '\0';
  return static_cast<Integer>(n);
}

void TCustomEdit::SetSelTextBuf(const char* buffer) { SetSelText(buffer != nullptr ? AnsiString(buffer) : AnsiString()); }

void TCustomEdit::Clear() { SetText(AnsiString()); }
void TCustomEdit::ClearSelection() { SendMessage(GetHandle(), WM_CLEAR, 0, 0); }
void TCustomEdit::CopyToClipboard() { SendMessage(GetHandle(), WM_COPY, 0, 0); }
void TCustomEdit::CutToClipboard() { SendMessage(GetHandle(), WM_CUT, 0, 0); }
void TCustomEdit::PasteFromClipboard() { SendMessage(GetHandle(), WM_PASTE, 0, 0); }
void TCustomEdit::Undo() { SendMessage(GetHandle(), WM_UNDO, 0, 0); }
void TCustomEdit::ClearUndo() { SendMessage(GetHandle(), EM_EMPTYUNDOBUFFER, 0, 0); }
void TCustomEdit::SelectAll() { SendMessage(GetHandle(), EM_SETSEL, 0, -1); }

// ---------------------------------------------------------------------------------------
// TMemoStrings

namespace {

// Lines of a text the way the window lays them out without wrapping, for a memo that has
// no window yet (it has no parent to make one in).
std::vector<AnsiString> SplitLines(const AnsiString& text) {
  std::vector<AnsiString> out;
  size_t pos = 0;
  while (true) {
    const size_t f = text.find("\r\n", pos);
    if (f == std::string::npos) {
      out.push_back(text.substr(pos));
      break;
    }
    out.push_back(text.substr(pos, f - pos));
    pos = f + 2;
  }
  if (!out.empty() && out.back().empty()) out.pop_back();
  return out;
}

AnsiString JoinLines(const std::vector<AnsiString>& lines) {
  AnsiString s;
  for (const AnsiString& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace

HWND TMemoStrings::Handle() const {
  if (memo_->HandleAllocated() || memo_->GetParent() != nullptr || memo_->GetParentWindow() != nullptr)
    return memo_->GetHandle();
  return nullptr;
}

Integer TMemoStrings::Count() const {
  HWND h = Handle();
  if (h == nullptr) return static_cast<Integer>(SplitLines(memo_->GetText()).size());
  auto n = static_cast<Integer>(SendMessage(h, EM_GETLINECOUNT, 0, 0));
  if (SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(n - 1), 0)), 0) == 0)
    --n;
  return n;
}

AnsiString TMemoStrings::Strings(Integer index) const {
  HWND h = Handle();
  if (h == nullptr) {
    const auto lines = SplitLines(memo_->GetText());
    if (index < 0 || index >= static_cast<Integer>(lines.size())) Error("List index out of bounds (%d)", index);
    return lines[static_cast<size_t>(index)];
  }
  const LRESULT start = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0);
  if (index < 0 || start < 0) Error("List index out of bounds (%d)", index);
  const auto length = static_cast<size_t>(SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
  // EM_GETLINE reads the buffer's size from its first word, so it holds at least two bytes.
  AnsiString buffer(std::max<size_t>(length, 2), '\0');
  const WORD size = static_cast<WORD>(std::min<size_t>(length, 0xFFFF));
  std::memcpy(buffer.data(), &size, sizeof size);
  if (length > 0xFFFF) {
    // Longer than EM_GETLINE's buffer word can say: take it from the whole text.
    return memo_->GetText().substr(static_cast<size_t>(start), length);
  }
  const auto n = static_cast<size_t>(SendMessage(h, EM_GETLINE, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data())));
  buffer.resize(n);
  return buffer;
}

void TMemoStrings::SetStrings(Integer index, const AnsiString& s) {
  HWND h = Handle();
  if (h == nullptr) {
    auto lines = SplitLines(memo_->GetText());
    if (index < 0 || index >= static_cast<Integer>(lines.size())) Error("List index out of bounds (%d)", index);
    lines[static_cast<size_t>(index)] = s;
    memo_->SetText(JoinLines(lines));
    return;
  }
  const LRESULT start = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0);
  if (index < 0 || start < 0) Error("List index out of bounds (%d)", index);
  const LRESULT length = SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), start + length);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(s.c_str()));
}

void TMemoStrings::Insert(Integer index, const AnsiString& s) {
  if (index < 0 || index > Count()) Error("List index out of bounds (%d)", index);
  HWND h = Handle();
  if (h == nullptr) {
    auto lines = SplitLines(memo_->GetText());
    lines.insert(lines.begin() + index, s);
    memo_->SetText(JoinLines(lines));
    return;
  }
  LRESULT start = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0);
  AnsiString line;
  if (start >= 0) {
    line = s + "\r\n";
  } else {
    // After a last line that has no line break: add one in front.
    start = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index - 1), 0);
    if (start < 0) return;
    start += SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    line = "\r\n" + s;
  }
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), start);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(line.c_str()));
}

void TMemoStrings::Delete(Integer index) {
  HWND h = Handle();
  if (h == nullptr) {
    auto lines = SplitLines(memo_->GetText());
    if (index < 0 || index >= static_cast<Integer>(lines.size())) Error("List index out of bounds (%d)", index);
    lines.erase(lines.begin() + index);
    memo_->SetText(JoinLines(lines));
    return;
  }
  const LRESULT start = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index), 0);
  if (index < 0 || start < 0) Error("List index out of bounds (%d)", index);
  LRESULT end = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(index + 1), 0);
  if (end < 0) end = start + SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(start), end);
  SendMessage(h, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(""));
}

void TMemoStrings::Clear() { memo_->Clear(); }

AnsiString TMemoStrings::GetText() const { return memo_->GetText(); }

void TMemoStrings::SetText(const AnsiString& text) { memo_->SetText(text); }

void TMemoStrings::SetUpdateState(bool updating) {
  if (!memo_->HandleAllocated()) return;
  SendMessage(memo_->GetHandle(), WM_SETREDRAW, updating ? FALSE : TRUE, 0);
  if (!updating) memo_->Refresh();
}

// ---------------------------------------------------------------------------------------
// TCustomMemo

TCustomMemo::TCustomMemo(TComponent* owner) : TCustomEdit(owner), lines_(std::make_unique<TMemoStrings>(this)) {
  SetBounds(GetLeft(), GetTop(), 185, 89);
  SetAutoSize(false);
}

TCustomMemo::~TCustomMemo() = default;

void TCustomMemo::CreateParams(TCreateParams& params) {
  TCustomEdit::CreateParams(params);
  params.Style |= ES_MULTILINE;
  if (wordWrap_) params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  if (scrollBars_ == ssHorizontal || scrollBars_ == ssBoth) params.Style |= WS_HSCROLL;
  if (scrollBars_ == ssVertical || scrollBars_ == ssBoth) params.Style |= WS_VSCROLL;
  // A horizontal scroll bar means lines run on: no wrapping then.
  if (params.Style & WS_HSCROLL) params.Style |= ES_AUTOHSCROLL;
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
  if (scrollBars_ == value) return;
  scrollBars_ = value;
  RecreateWnd();
}

void TCustomMemo::SetWordWrap(bool value) {
  if (wordWrap_ == value) return;
  wordWrap_ = value;
  RecreateWnd();
}

TPoint TCustomMemo::GetCaretPos() {
  HWND h = GetHandle();
  DWORD start = 0;
  DWORD end = 0;
  SendMessage(h, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  const auto line = static_cast<LONG>(SendMessage(h, EM_LINEFROMCHAR, end, 0));
  const auto lineStart = static_cast<LONG>(SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
  return Point(static_cast<LONG>(end) - lineStart, line);
}

void TCustomMemo::SetCaretPos(const TPoint& value) {
  HWND h = GetHandle();
  const LRESULT start = SendMessage(h, EM_LINEINDEX, static_cast<WPARAM>(value.y), 0);
  if (start < 0) return;
  const LRESULT pos = start + std::clamp<LRESULT>(value.x, 0, SendMessage(h, EM_LINELENGTH, static_cast<WPARAM>(start), 0));
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(pos), pos);
}

void TCustomMemo::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  if (key == '\r' && !wantReturns_) key = 0;
  // A Tab the form took to move the focus must not reach the window as a character too.
  if (key == '\t' && !wantTabs_) key = 0;
}

void TCustomMemo::WMGetDlgCode(TMessage& m) {
  TCustomEdit::WMGetDlgCode(m);
  if (wantTabs_)
    m.Result |= DLGC_WANTTAB;
  else
    m.Result &= ~DLGC_WANTTAB;
  if (!wantReturns_) m.Result &= ~DLGC_WANTALLKEYS;
}

// ---------------------------------------------------------------------------------------
// Layout registrations

namespace {

const TEnumInfo& ScrollStyleNames() {
  static const TEnumInfo info = TEnumInfo::Sequential({"ssNone", "ssHorizontal", "ssVertical", "ssBoth"});
  return info;
}

}  // namespace

void RegisterEditClasses() {
  if (ClassInfoOfType(typeid(TCustomEdit)) != nullptr) return;
  RegisterUiClasses();
  RegisterClass<TCustomEdit>("TCustomEdit")
      .Property("AutoSelect", &TCustomEdit::GetAutoSelect, &TCustomEdit::SetAutoSelect, true)
      .Property("AutoSize", &TCustomEdit::GetAutoSize, &TCustomEdit::SetAutoSize, true)
      .Enum("BorderStyle", &TCustomEdit::GetBorderStyle, &TCustomEdit::SetBorderStyle, ControlBorderNames(), bsSingle)
      .Enum("CharCase", &TCustomEdit::GetCharCase, &TCustomEdit::SetCharCase, CharCaseNames(), ecNormal)
      .Enum("Color", &TControl::GetColor, &TControl::SetColor, ColorIdentInfo(), clWindow)
      .Stored([](TCustomEdit* e) { return !e->GetParentColor(); })
      .Property("HideSelection", &TCustomEdit::GetHideSelection, &TCustomEdit::SetHideSelection, true)
      .Property("MaxLength", &TCustomEdit::GetMaxLength, &TCustomEdit::SetMaxLength, 0)
      .Property("OEMConvert", &TCustomEdit::GetOEMConvert, &TCustomEdit::SetOEMConvert, false)
      .Property("PasswordChar", &TCustomEdit::GetPasswordChar, &TCustomEdit::SetPasswordChar, 0)
      .Property("ReadOnly", &TCustomEdit::GetReadOnly, &TCustomEdit::SetReadOnly, false)
      .Property("TabStop", &TWinControl::GetTabStop, &TWinControl::SetTabStop, true)
      .Property("Text", &TControl::GetText, &TControl::SetText)
      .Event("OnChange", &TCustomEdit::OnChange);
  RegisterClass<TEdit>("TEdit");
  RegisterClass<TCustomMemo>("TCustomMemo")
      .Property("AutoSize", &TCustomEdit::GetAutoSize, &TCustomEdit::SetAutoSize, false)
      .Strings("Lines", &TCustomMemo::GetLines)
      .Enum("ScrollBars", &TCustomMemo::GetScrollBars, &TCustomMemo::SetScrollBars, ScrollStyleNames(), ssNone)
      .Property("WantReturns", &TCustomMemo::GetWantReturns, &TCustomMemo::SetWantReturns, true)
      .Property("WantTabs", &TCustomMemo::GetWantTabs, &TCustomMemo::SetWantTabs, false)
      .Property("WordWrap", &TCustomMemo::GetWordWrap, &TCustomMemo::SetWordWrap, true);
  RegisterClass<TMemo>("TMemo");
}
