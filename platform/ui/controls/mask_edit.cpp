#include "platform/ui/controls/mask_edit.h"

#include <algorithm>

#include "platform/classes/class_registry.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/settings.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

// ---------------------------------------------------------------------------------------
// TMaskFormat

namespace {

bool IsAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }
bool Required(char m) { return m == 'L' || m == 'A' || m == 'C' || m == '0'; }
// Positions that may hold (half of) a double-byte character.
bool TakesWide(char m) { return m == 'L' || m == 'l' || m == 'A' || m == 'a' || m == 'C' || m == 'c'; }
bool IsInputChar(char m) { return TakesWide(m) || m == '0' || m == '9' || m == '#'; }

}  // namespace

TMaskFormat::TMaskFormat(const AnsiString& editMask) {
  // Fields are split at ';' outside escapes: the mask, the save flag, the blank character.
  std::vector<AnsiString> fields(1);
  for (size_t i = 0; i < editMask.size();) {
    const size_t n = CharSizeAt(editMask, i);
    if (n == 1 && editMask[i] == '\\' && i + 1 < editMask.size()) {
      const size_t m = CharSizeAt(editMask, i + 1);
      fields.back().append(editMask, i, 1 + m);
      i += 1 + m;
      continue;
    }
    if (n == 1 && editMask[i] == ';') {
      fields.emplace_back();
    } else {
      fields.back().append(editMask, i, n);
    }
    i += n;
  }
  if (fields.size() > 1 && !fields[1].empty() && fields[1][0] == '0') saveLiterals_ = false;
  if (fields.size() > 2 && !fields[2].empty()) blank_ = fields[2][0];
  const AnsiString& body = fields[0];
  int caseMode = 0;
  auto literal = [&](std::string_view bytes) {
    for (char b : bytes) positions_.push_back(TMaskPosition{true, b, 0});
  };
  for (size_t i = 0; i < body.size();) {
    const size_t n = CharSizeAt(body, i);
    const char c = body[i];
    if (n == 2) {
      literal(std::string_view(body).substr(i, 2));
    } else if (c == '!') {
      leadingBlanks_ = true;
    } else if (c == '>') {
      if (i + 1 < body.size() && body[i + 1] == '<') {
        caseMode = 0;
        ++i;
      } else {
        caseMode = 1;
      }
    } else if (c == '<') {
      caseMode = -1;
    } else if (c == '\\' && i + 1 < body.size()) {
      const size_t m = CharSizeAt(body, i + 1);
      literal(std::string_view(body).substr(i + 1, m));
      i += 1 + m;
      continue;
    } else if (c == ':') {
      positions_.push_back(TMaskPosition{true, TimeSeparator, 0});
    } else if (c == '/') {
      positions_.push_back(TMaskPosition{true, DateSeparator, 0});
    } else if (IsInputChar(c)) {
      positions_.push_back(TMaskPosition{false, c, caseMode});
    } else {
      literal(std::string_view(&body[i], 1));
    }
    i += n;
  }
}

bool TMaskFormat::Accepts(size_t p, AnsiString& c) const {
  if (p >= positions_.size() || positions_[p].Literal || c.empty()) return false;
  const TMaskPosition& pos = positions_[p];
  if (c.size() == 2) {
    return p + 1 < positions_.size() && !positions_[p + 1].Literal && TakesWide(pos.Char) &&
           TakesWide(positions_[p + 1].Char);
  }
  char& ch = c[0];
  if (pos.Case > 0 && ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  if (pos.Case < 0 && ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  switch (pos.Char) {
    case 'L':
    case 'l': return IsAsciiAlpha(ch);
    case 'A':
    case 'a': return IsAsciiAlpha(ch) || IsAsciiDigit(ch);
    case 'C':
    case 'c': return static_cast<unsigned char>(ch) >= 32;
    case '0':
    case '9': return IsAsciiDigit(ch);
    case '#': return IsAsciiDigit(ch) || ch == '+' || ch == '-';
    default: return false;
  }
}

AnsiString TMaskFormat::Format(const AnsiString& value) const {
  const size_t n = positions_.size();
  AnsiString out(n, blank_);
  for (size_t p = 0; p < n; ++p)
    if (positions_[p].Literal) out[p] = positions_[p].Char;
  // The characters of value, whole.
  std::vector<AnsiString> chars;
  for (size_t i = 0; i < value.size();) {
    const size_t len = CharSizeAt(value, i);
    chars.push_back(value.substr(i, len));
    i += len;
  }
  auto put = [&](size_t& p, AnsiString c) {
    if (c == " ") return;  // a space is an empty position
    if (Accepts(p, c)) {
      out.replace(p, c.size(), c);
      p += c.size() - 1;
    }
  };
  if (saveLiterals_) {
    size_t j = 0;
    for (size_t p = 0; p < n && j < chars.size(); ++p) {
      if (positions_[p].Literal) {
        if (chars[j].size() == 1 && chars[j][0] == positions_[p].Char) ++j;
        continue;
      }
      put(p, chars[j++]);
    }
    return out;
  }
  std::vector<size_t> inputs;
  for (size_t p = 0; p < n; ++p)
    if (!positions_[p].Literal) inputs.push_back(p);
  size_t bytes = 0;
  for (const AnsiString& c : chars) bytes += c.size();
  size_t k = 0;
  // With '!' a short value fills the last positions.
  if (leadingBlanks_ && bytes < inputs.size()) k = inputs.size() - bytes;
  for (size_t j = 0; j < chars.size() && k < inputs.size(); ++j) {
    size_t p = inputs[k];
    const size_t before = p;
    put(p, chars[j]);
    k += (p - before) + 1;
  }
  return out;
}

AnsiString TMaskFormat::TextOf(const AnsiString& editText) const {
  AnsiString out;
  for (size_t p = 0; p < positions_.size() && p < editText.size(); ++p) {
    if (positions_[p].Literal) {
      if (saveLiterals_) out += editText[p];
    } else {
      out += editText[p] == blank_ ? ' ' : editText[p];
    }
  }
  return out;
}

int TMaskFormat::FirstInvalid(const AnsiString& editText) const {
  for (size_t p = 0; p < positions_.size(); ++p) {
    if (positions_[p].Literal || !Required(positions_[p].Char)) continue;
    if (p >= editText.size() || editText[p] == blank_ || editText[p] == ' ') return static_cast<int>(p);
  }
  return -1;
}

// ---------------------------------------------------------------------------------------
// TCustomMaskEdit

TCustomMaskEdit::TCustomMaskEdit(TComponent* owner) : TCustomEdit(owner) {}

TCustomMaskEdit::~TCustomMaskEdit() = default;

AnsiString TCustomMaskEdit::GetEditText() { return TCustomEdit::GetTextBuf(); }

void TCustomMaskEdit::SetEditText(const AnsiString& value) {
  if (GetEditText() == value) return;
  TCustomEdit::SetTextBuf(value);
  CheckCursor();
}

AnsiString TCustomMaskEdit::GetTextBuf() {
  if (!IsMasked()) return TCustomEdit::GetTextBuf();
  return format_.TextOf(GetEditText());
}

void TCustomMaskEdit::SetTextBuf(const AnsiString& value) {
  if (!IsMasked()) {
    TCustomEdit::SetTextBuf(value);
    return;
  }
  TCustomEdit::SetTextBuf(format_.Format(value));
}

void TCustomMaskEdit::Clear() { SetText(AnsiString()); }

void TCustomMaskEdit::SetEditMask(const TEditMask& value) {
  if (value == editMask_) return;
  const AnsiString plain = GetText();
  editMask_ = value;
  format_ = TMaskFormat(value);
  DoSetMaxLength(GetMaxLength());
  if (IsMasked()) {
    TCustomEdit::SetTextBuf(format_.Format(plain));
  } else {
    TCustomEdit::SetTextBuf(plain);
  }
  if (HandleAllocated()) SetCursor(GetSelStart());
}

void TCustomMaskEdit::DoSetMaxLength(Integer value) {
  // A masked text is exactly as long as its mask.
  TCustomEdit::DoSetMaxLength(IsMasked() ? static_cast<Integer>(format_.Positions().size()) : value);
}

bool TCustomMaskEdit::EditCanModify() { return true; }

void TCustomMaskEdit::ValidateError() {
  EditBeep();
  throw EDBEditError(maskmsg::SMaskEditErr);
}

void TCustomMaskEdit::ValidateEdit() {
  if (!IsMasked() || !GetModified()) return;
  const int bad = format_.FirstInvalid(GetEditText());
  if (bad < 0) return;
  SetCursor(bad);
  ValidateError();
}

void TCustomMaskEdit::Reset() {
  if (!GetModified()) return;
  SetEditText(oldValue_);
  SetModified(false);
}

std::pair<int, int> TCustomMaskEdit::Selection() {
  DWORD s = 0;
  DWORD e = 0;
  SendMessage(GetHandle(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
  return {static_cast<int>(s), static_cast<int>(e)};
}

void TCustomMaskEdit::SetCursor(Integer pos) {
  if (!HandleAllocated()) return;
  const auto& positions = format_.Positions();
  const int n = static_cast<int>(GetEditText().size());
  pos = std::clamp<Integer>(pos, 0, n);
  while (IsMasked() && pos < n && pos < static_cast<int>(positions.size()) && positions[static_cast<size_t>(pos)].Literal) ++pos;
  SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(pos), pos);
}

void TCustomMaskEdit::CheckCursor() {
  if (!HandleAllocated() || !IsMasked()) return;
  const auto [s, e] = Selection();
  if (s == e) SetCursor(s);
}

void TCustomMaskEdit::Overwrite(int start, const AnsiString& replacement) {
  AnsiString text = GetEditText();
  if (text.size() != format_.Positions().size()) {
    // The text lost its form (the window was given other text): restore it first.
    text = format_.Format(format_.TextOf(text));
    TCustomEdit::SetTextBuf(text);
  }
  int a = start;
  int b = start + static_cast<int>(replacement.size());
  AnsiString bytes = replacement;
  // Overwriting half of a double-byte character blanks its other half too.
  if (a > 0 && ByteType(text, a + 1) == mbTrailByte) {
    --a;
    bytes.insert(bytes.begin(), format_.Blank());
  }
  if (b < static_cast<int>(text.size()) && ByteType(text, b + 1) == mbTrailByte) {
    bytes.push_back(format_.Blank());
    ++b;
  }
  HWND h = GetHandle();
  SendMessage(h, EM_SETSEL, static_cast<WPARAM>(a), b);
  SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(bytes.c_str()));
}

void TCustomMaskEdit::BlankRange(int start, int end) {
  const auto& positions = format_.Positions();
  end = std::min<int>(end, static_cast<int>(positions.size()));
  if (start >= end) return;
  AnsiString bytes;
  for (int p = start; p < end; ++p) {
    const TMaskPosition& pos = positions[static_cast<size_t>(p)];
    bytes += pos.Literal ? pos.Char : format_.Blank();
  }
  Overwrite(start, bytes);
  SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(start), start);
}

int TCustomMaskEdit::InputChar(AnsiString c, int pos) {
  const auto& positions = format_.Positions();
  const int n = static_cast<int>(positions.size());
  int p = pos;
  // Typing the literal at the caret steps over it.
  if (p < n && positions[static_cast<size_t>(p)].Literal && c.size() == 1 && c[0] == positions[static_cast<size_t>(p)].Char) {
    ++p;
    while (p < n && positions[static_cast<size_t>(p)].Literal) ++p;
    return p;
  }
  while (p < n && positions[static_cast<size_t>(p)].Literal) ++p;
  if (p >= n || !format_.Accepts(static_cast<size_t>(p), c)) return -1;
  Overwrite(p, c);
  p += static_cast<int>(c.size());
  while (p < n && positions[static_cast<size_t>(p)].Literal) ++p;
  return p;
}

void TCustomMaskEdit::KeyDown(Word& key, TShiftState shift) {
  TCustomEdit::KeyDown(key, shift);
  if (!IsMasked() || key == 0 || (shift & ssAlt)) return;
  if (key == VK_DELETE && !(shift & (ssShift | ssCtrl))) {
    key = 0;
    if (GetReadOnly() || !EditCanModify()) return;
    const auto [s, e] = Selection();
    if (s != e) {
      BlankRange(s, e);
    } else {
      const AnsiString text = GetEditText();
      if (s < static_cast<int>(text.size())) {
        BlankRange(s, s + static_cast<int>(CharSizeAt(text, static_cast<size_t>(s))));
        SetCursor(s);
      }
    }
  }
}

void TCustomMaskEdit::KeyPress(char& key) {
  TCustomEdit::KeyPress(key);
  if (!IsMasked() || key == 0 || key == 3 || key == 22 || key == 24) return;
  const char c = key;
  key = 0;  // the window never sees a masked key
  if (c == 27) {
    Reset();
    return;
  }
  if (GetReadOnly() || !EditCanModify()) return;
  const auto [s, e] = Selection();
  if (c == 8) {
    pendingLead_ = 0;
    if (s != e) {
      BlankRange(s, e);
      return;
    }
    const AnsiString text = GetEditText();
    const auto& positions = format_.Positions();
    int p = s;
    while (p > 0 && p <= static_cast<int>(positions.size()) && positions[static_cast<size_t>(p - 1)].Literal) --p;
    if (p == 0) {
      SetCursor(0);
      return;
    }
    int from = p - 1;
    if (from > 0 && ByteType(text, from + 1) == mbTrailByte) --from;
    BlankRange(from, p);
    return;
  }
  AnsiString typed;
  if (pendingLead_ != 0) {
    if (IsTrailByte(c)) typed = AnsiString{pendingLead_, c};
    pendingLead_ = 0;
    if (typed.empty()) return;
  } else if (IsLeadByte(c)) {
    pendingLead_ = c;
    return;
  } else if (static_cast<unsigned char>(c) < 32) {
    return;
  } else {
    typed = AnsiString(1, c);
  }
  if (s != e) BlankRange(s, e);
  const int next = InputChar(typed, s);
  if (next < 0) {
    EditBeep();
    return;
  }
  SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(next), next);
}

void TCustomMaskEdit::Paste() {
  if (GetReadOnly() || !EditCanModify()) return;
  const AnsiString value = Clipboard()->GetAsText();
  auto [s, e] = Selection();
  if (s != e) BlankRange(s, e);
  int pos = s;
  for (size_t i = 0; i < value.size();) {
    const size_t n = CharSizeAt(value, i);
    const int next = InputChar(value.substr(i, n), pos);
    if (next >= 0) pos = next;
    i += n;
  }
  SendMessage(GetHandle(), EM_SETSEL, static_cast<WPARAM>(pos), pos);
}

void TCustomMaskEdit::Dispatch(TMessage& m) {
  if (IsMasked()) {
    switch (m.Msg) {
      case WM_PASTE:
        Paste();
        return;
      case WM_CUT:
      case WM_CLEAR: {
        if (m.Msg == WM_CUT) SendMessage(GetHandle(), WM_COPY, 0, 0);
        if (GetReadOnly() || !EditCanModify()) return;
        const auto [s, e] = Selection();
        BlankRange(s, e);
        return;
      }
      default: break;
    }
  }
  TCustomEdit::Dispatch(m);
}

void TCustomMaskEdit::CMEnter(TMessage& m) {
  if (IsMasked()) oldValue_ = GetEditText();
  TCustomEdit::CMEnter(m);
  CheckCursor();
}

void TCustomMaskEdit::CMExit(TMessage& m) {
  if (IsMasked()) {
    ValidateEdit();
    CheckCursor();
  }
  TCustomEdit::CMExit(m);
}

void RegisterMaskEditClasses() {
  if (ClassInfoOfType(typeid(TCustomMaskEdit)) != nullptr) return;
  RegisterEditClasses();
  RegisterClass<TCustomMaskEdit>("TCustomMaskEdit")
      .Property("EditMask", &TCustomMaskEdit::GetEditMask, &TCustomMaskEdit::SetEditMask);
  RegisterClass<TMaskEdit>("TMaskEdit");
}
