#include "platform/ui/native/edit.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/codepage.h"
#include "platform/rtl/gbk.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/caret.h"
#include "platform/ui/window/clipboard.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/scrollbars.h"

namespace {

void (*beepHook)() = nullptr;

// A line of the layout: bytes [start, start + length) of the text, followed by breakLength
// bytes that end it (2 for CR LF, 0 for a wrapped line or the last line).
struct Line {
  int start = 0;
  int length = 0;
  int breakLength = 0;
};

// Everything an edit window keeps; window extra bytes 0.. hold the pointer.
struct Edit {
  HWND hwnd = nullptr;
  AnsiString text;
  int anchor = 0;              // the fixed end of the selection
  int caret = 0;               // the moving end, where the caret is
  int limit = kEditDefaultLimit;
  bool modified = false;
  char passwordChar = 0;
  HFONT font = nullptr;        // nullptr: the system font
  int leftMargin = 0;
  int rightMargin = 0;
  RECT format{};               // formatting rectangle, client coordinates
  bool formatSet = false;      // set by EM_SETRECT(NP); kept across size changes
  int xOffset = 0;             // pixels scrolled to the left
  int topLine = 0;             // first visible line
  int goalX = -1;              // x the caret keeps while moving up and down; -1: none
  // The last undoable change, kept as what it replaced: bytes [undoStart, undoStart +
  // undoLength) of the text were undoRemoved. A copy of the whole text at every key would
  // cost as much as the text is long, and the first key after a long text was set would
  // pay for allocating that copy. undoWhole: undoText holds the whole text before the
  // change instead (a change that cannot be undone came after it).
  AnsiString undoRemoved;
  int undoStart = 0;
  int undoLength = 0;
  bool undoWhole = false;
  AnsiString undoText;
  int undoAnchor = 0;
  int undoCaret = 0;
  bool canUndo = false;
  std::u16string cue;          // cue banner
  bool cueOnFocus = false;
  bool focused = false;
  bool tracking = false;       // the left button selects while it is held
  char pendingLead = 0;        // a lead byte waiting for its trail byte
  std::uint64_t textVersion = 0;  // counts the changes of text
  // What the layout was made for: a layout that would come out the same is not made again
  // (a window's creation sizes, fonts and frames it several times, and a line of millions
  // of characters costs a measuring pass each time).
  struct LaidOut {
    std::uint64_t textVersion = 0;
    HFONT font = nullptr;
    char passwordChar = 0;
    bool multi = false;
    bool wrap = false;
    int width = 0;  // the formatting rectangle's, which only a wrapping edit depends on
    bool operator==(const LaidOut&) const = default;
  };
  LaidOut laid;
  bool laidValid = false;      // laid describes lines and xs
  std::vector<Line> lines;     // layout; rebuilt by Layout()
  std::vector<std::vector<int>> xs;  // per line: x (from the line's left) at each byte offset
  int lineHeight = 13;
  int maxWidth = 0;            // widest line
};

POINT PointOf(LPARAM lp) { return POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}; }

DWORD StyleOf(HWND h) { return static_cast<DWORD>(GetWindowLongPtr(h, GWL_STYLE)); }
bool Multi(const Edit& e) { return (StyleOf(e.hwnd) & ES_MULTILINE) != 0; }
bool ReadOnly(const Edit& e) { return (StyleOf(e.hwnd) & ES_READONLY) != 0; }
bool Wraps(const Edit& e) {
  const DWORD s = StyleOf(e.hwnd);
  return (s & ES_MULTILINE) && !(s & ES_AUTOHSCROLL) && !(s & WS_HSCROLL);
}

Edit* Get(HWND h) { return reinterpret_cast<Edit*>(GetWindowLongPtr(h, 0)); }

void Notify(Edit& e, WORD code) {
  HWND parent = GetParent(e.hwnd);
  if (parent == nullptr) return;
  SendMessage(parent, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(e.hwnd)), code),
              reinterpret_cast<LPARAM>(e.hwnd));
}

// Room to grow by a sixteenth (and at least by `more`) beyond what v holds, when it has
// less: a text or a line of millions of characters made to its exact size would be copied
// whole to a larger block by the first key typed into it. Room never touched costs no
// memory pages.
template <class V>
void ReserveRoom(V& v, size_t more) {
  const size_t need = v.size() + more;
  if (v.capacity() >= need) return;
  v.reserve(need + std::max(need, size_t{4096}) / 16);
}

// ---- Measuring ----

// A DC on the window with the edit's font selected, released on scope exit.
class FontDC {
 public:
  explicit FontDC(const Edit& e) : hwnd_(e.hwnd), dc_(GetDC(e.hwnd)) {
    old_ = SelectObject(dc_, e.font != nullptr ? e.font : GetStockObject(SYSTEM_FONT));
  }
  ~FontDC() {
    SelectObject(dc_, old_);
    ReleaseDC(hwnd_, dc_);
  }
  HDC dc() const { return dc_; }

 private:
  HWND hwnd_;
  HDC dc_;
  HGDIOBJ old_;
};

// What a line shows: the text, or one password character per character.
std::string Shown(const Edit& e, const Line& l) {
  std::string s = e.text.substr(static_cast<size_t>(l.start), static_cast<size_t>(l.length));
  if (e.passwordChar == 0) return s;
  return std::string(static_cast<size_t>(CharCount(s)), e.passwordChar);
}

// x at each byte offset of the line (size length + 1); a trail byte gets its character's end.
std::vector<int> Measure(const Edit& e, HDC dc, const Line& l) {
  std::vector<int> out;
  // A long line is made with room for the keys that will be typed into it.
  if (l.length >= 4096) ReserveRoom(out, static_cast<size_t>(l.length) + 1);
  out.resize(static_cast<size_t>(l.length) + 1, 0);
  if (l.length == 0) return out;
  SIZE size;
  if (e.passwordChar == 0) {
    // The extents land straight behind out's first 0: a line can be millions of bytes long.
    const char* bytes = e.text.data() + l.start;
    GetTextExtentExPoint(dc, bytes, l.length, 0, nullptr, out.data() + 1, &size);
    if (std::none_of(bytes, bytes + l.length, [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
      return out;
    // The offset inside a double-byte character answers the character's start.
    for (int i = 0; i < l.length;) {
      const int n = static_cast<int>(CharSizeAt(e.text, static_cast<size_t>(l.start + i)));
      if (n == 2 && i + 1 <= l.length) out[static_cast<size_t>(i) + 1] = out[static_cast<size_t>(i)];
      i += n;
    }
    return out;
  }
  const std::string shown = Shown(e, l);
  std::vector<int> dx(shown.size(), 0);
  GetTextExtentExPoint(dc, shown.data(), static_cast<int>(shown.size()), 0, nullptr, dx.data(), &size);
  int shownIndex = 0;
  for (int i = 0; i < l.length;) {
    const int n = static_cast<int>(CharSizeAt(e.text, static_cast<size_t>(l.start + i)));
    const int x = dx[static_cast<size_t>(shownIndex++)];
    out[static_cast<size_t>(i) + 1] = n == 2 ? out[static_cast<size_t>(i)] : x;
    if (n == 2) out[static_cast<size_t>(i) + 2] = x;
    i += n;
  }
  return out;
}

void DefaultFormat(Edit& e) {
  RECT c;
  GetClientRect(e.hwnd, &c);
  e.format = RECT{c.left + e.leftMargin, c.top, std::max(c.left + e.leftMargin, c.right - e.rightMargin), c.bottom};
  if (Multi(e)) e.format.top = std::min<LONG>(c.top + 1, c.bottom);
}

// Splits the text into lines: at CR LF in a multi-line edit, and at word ends where a line
// would pass the formatting rectangle's width when the edit wraps.
void Layout(Edit& e) {
  const bool wraps = Wraps(e);
  const Edit::LaidOut key{e.textVersion, e.font, e.passwordChar, Multi(e), wraps,
                          wraps ? e.format.right - e.format.left : 0};
  if (e.laidValid && e.laid == key) return;
  e.laid = key;
  e.laidValid = true;
  FontDC fdc(e);
  TEXTMETRIC tm;
  GetTextMetrics(fdc.dc(), &tm);
  e.lineHeight = std::max<int>(1, tm.tmHeight);
  e.lines.clear();
  e.xs.clear();
  e.maxWidth = 0;
  const int len = static_cast<int>(e.text.size());
  const bool multi = Multi(e);
  const bool wrap = Wraps(e);
  const int width = std::max<int>(1, e.format.right - e.format.left);
  int pos = 0;
  while (true) {
    int end = len;
    int brk = 0;
    if (multi) {
      const size_t f = e.text.find("\r\n", static_cast<size_t>(pos));
      if (f != std::string::npos) {
        end = static_cast<int>(f);
        brk = 2;
      }
    }
    Line hard{pos, end - pos, brk};
    std::vector<int> x = Measure(e, fdc.dc(), hard);
    if (!wrap || x.back() <= width) {
      e.lines.push_back(hard);
      e.maxWidth = std::max(e.maxWidth, x.back());
      e.xs.push_back(std::move(x));
    } else {
      // Wrap the hard line into pieces that fit.
      int s = 0;  // offset of the piece in the hard line
      while (s < hard.length) {
        int lastFit = s;     // end of the last whole character that fits
        int lastSpace = -1;  // offset after the last blank that fits
        for (int i = s; i < hard.length;) {
          const int n = static_cast<int>(CharSizeAt(e.text, static_cast<size_t>(pos + i)));
          if (x[static_cast<size_t>(i + n)] - x[static_cast<size_t>(s)] > width && i > s) break;
          i += n;
          lastFit = i;
          const char c = e.text[static_cast<size_t>(pos + i - n)];
          if (n == 1 && (c == ' ' || c == '\t')) lastSpace = i;
        }
        int pieceEnd = lastFit;
        if (lastFit < hard.length && lastSpace > s) pieceEnd = lastSpace;
        const bool last = pieceEnd >= hard.length;
        Line piece{pos + s, pieceEnd - s, last ? brk : 0};
        std::vector<int> px(x.begin() + s, x.begin() + pieceEnd + 1);
        const int base = px.front();
        for (int& v : px) v -= base;
        e.maxWidth = std::max(e.maxWidth, px.back());
        e.lines.push_back(piece);
        e.xs.push_back(std::move(px));
        s = pieceEnd;
      }
    }
    if (brk == 0) break;
    pos = end + brk;
  }
  if (e.lines.empty()) {
    e.lines.push_back(Line{0, 0, 0});
    e.xs.push_back({0});
  }
  e.topLine = std::clamp(e.topLine, 0, static_cast<int>(e.lines.size()) - 1);
}

int LineOf(const Edit& e, int pos) {
  // The last line starting at or before pos: a position at a wrap belongs to the next line.
  auto it = std::upper_bound(e.lines.begin(), e.lines.end(), pos, [](int p, const Line& l) { return p < l.start; });
  return it == e.lines.begin() ? 0 : static_cast<int>(it - e.lines.begin()) - 1;
}

int VisibleLines(const Edit& e) {
  return std::max<int>(1, (e.format.bottom - e.format.top) / std::max(1, e.lineHeight));
}

// Left edge of a line's text in client coordinates (before scrolling).
int LineLeft(const Edit& e, int line) {
  const DWORD s = StyleOf(e.hwnd);
  const int width = e.format.right - e.format.left;
  const int w = e.xs[static_cast<size_t>(line)].back();
  // Aligned text scrolls as left-aligned text once it is wider than the rectangle.
  if ((s & ES_RIGHT) && w < width) return e.format.right - w - 1;
  if ((s & ES_CENTER) && w < width) return e.format.left + (width - w) / 2;
  return e.format.left;
}

POINT PosOf(const Edit& e, int pos) {
  const int line = LineOf(e, pos);
  const Line& l = e.lines[static_cast<size_t>(line)];
  const int off = std::clamp(pos - l.start, 0, l.length);
  return POINT{LineLeft(e, line) + e.xs[static_cast<size_t>(line)][static_cast<size_t>(off)] - e.xOffset,
               e.format.top + (line - e.topLine) * e.lineHeight};
}

// The character boundary of the line nearest to x (client coordinates).
int PosInLine(const Edit& e, int line, int x) {
  const Line& l = e.lines[static_cast<size_t>(line)];
  const std::vector<int>& xs = e.xs[static_cast<size_t>(line)];
  const int rel = x - LineLeft(e, line) + e.xOffset;
  int best = 0;
  for (int i = 0; i < l.length;) {
    const int n = static_cast<int>(CharSizeAt(e.text, static_cast<size_t>(l.start + i)));
    const int mid = (xs[static_cast<size_t>(i)] + xs[static_cast<size_t>(i + n)]) / 2;
    if (rel < mid) return l.start + i;
    i += n;
    best = i;
  }
  return l.start + best;
}

int PosAt(const Edit& e, POINT p) {
  int line = e.topLine + (p.y - e.format.top) / std::max(1, e.lineHeight);
  if (p.y < e.format.top) line = e.topLine - 1;
  line = std::clamp(line, 0, static_cast<int>(e.lines.size()) - 1);
  return PosInLine(e, line, p.x);
}

// ---- Character steps ----

int NextPos(const Edit& e, int pos) {
  const int len = static_cast<int>(e.text.size());
  if (pos >= len) return len;
  if (e.text.compare(static_cast<size_t>(pos), 2, "\r\n") == 0 && Multi(e)) return pos + 2;
  return pos + static_cast<int>(CharSizeAt(e.text, static_cast<size_t>(pos)));
}

int PrevPos(const Edit& e, int pos) {
  if (pos <= 0) return 0;
  if (pos >= 2 && e.text.compare(static_cast<size_t>(pos - 2), 2, "\r\n") == 0 && Multi(e)) return pos - 2;
  // Walk forward from a known character boundary, so a trail byte that looks like a lead
  // byte is never taken for one. A byte that cannot lead a double-byte character ends a
  // character (alone or as a trail byte), so the walk starts after the last such byte:
  // only the run of lead-like bytes before pos is walked, not a line of millions of bytes.
  int p = pos - 1;
  while (p > 0 && IsLeadByte(e.text[static_cast<size_t>(p) - 1])) --p;
  int prev = p;
  while (p < pos) {
    prev = p;
    p += static_cast<int>(CharSizeAt(e.text, static_cast<size_t>(p)));
  }
  return prev;
}

bool IsBlank(const Edit& e, int pos) {
  const char c = e.text[static_cast<size_t>(pos)];
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The start of the word at or before pos (Ctrl+Left).
int PrevWord(const Edit& e, int pos) {
  int p = PrevPos(e, pos);
  while (p > 0 && IsBlank(e, p)) p = PrevPos(e, p);
  while (p > 0) {
    const int q = PrevPos(e, p);
    if (IsBlank(e, q)) break;
    p = q;
  }
  return p;
}

// The start of the next word (Ctrl+Right): past the word and the blanks after it.
int NextWord(const Edit& e, int pos) {
  const int len = static_cast<int>(e.text.size());
  int p = pos;
  while (p < len && !IsBlank(e, p)) p = NextPos(e, p);
  while (p < len && IsBlank(e, p)) p = NextPos(e, p);
  return p;
}

// ---- Scrolling and the caret ----

void UpdateScrollBars(Edit& e) {
  const DWORD s = StyleOf(e.hwnd);
  if (s & WS_VSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;  // the bar stays, grayed when idle
    si.nMin = 0;
    si.nMax = static_cast<int>(e.lines.size()) - 1;
    si.nPage = static_cast<UINT>(VisibleLines(e));
    si.nPos = e.topLine;
    SetScrollInfo(e.hwnd, SB_VERT, &si, TRUE);
  }
  if (s & WS_HSCROLL) {
    SCROLLINFO si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;  // the bar stays, grayed when idle
    si.nMin = 0;
    si.nMax = e.maxWidth;
    si.nPage = static_cast<UINT>(std::max<int>(1, e.format.right - e.format.left));
    si.nPos = e.xOffset;
    SetScrollInfo(e.hwnd, SB_HORZ, &si, TRUE);
  }
}

void PlaceCaret(Edit& e) {
  if (!e.focused) return;
  const POINT p = PosOf(e, e.caret);
  SetCaretPos(p.x, p.y);
}

// Scrolls so the caret is inside the formatting rectangle. Returns whether it scrolled.
bool ScrollCaretIntoView(Edit& e) {
  bool moved = false;
  const int line = LineOf(e, e.caret);
  if (Multi(e)) {
    const int visible = VisibleLines(e);
    int top = e.topLine;
    if (line < top) top = line;
    if (line >= top + visible) top = line - visible + 1;
    if (top != e.topLine) {
      e.topLine = top;
      moved = true;
    }
  }
  if (!Wraps(e)) {
    const int width = e.format.right - e.format.left;
    const Line& l = e.lines[static_cast<size_t>(line)];
    const int x = LineLeft(e, line) - e.format.left + e.xs[static_cast<size_t>(line)][static_cast<size_t>(e.caret - l.start)];
    int off = e.xOffset;
    // Scroll by a quarter of the width past the caret, so typing does not scroll every key.
    if (x < off) off = std::max(0, x - width / 4);
    if (x >= off + width) off = x - width + 1 + width / 4;
    off = std::max(0, std::min(off, std::max(0, e.maxWidth - width + 1 + width / 4)));
    if (x < off || x >= off + width) off = std::max(0, x - width + 1);
    if (off != e.xOffset) {
      e.xOffset = off;
      moved = true;
    }
  } else if (e.xOffset != 0) {
    e.xOffset = 0;
    moved = true;
  }
  if (moved) InvalidateRect(e.hwnd, nullptr, TRUE);
  return moved;
}

// Whether replacing bytes [start, end) of the text by s can patch the layout in place
// (PatchLayout): the edit does not wrap, and the change neither removes nor adds a line
// break (nor joins a CR and an LF into one).
bool CanPatchLayout(const Edit& e, int start, int end, const AnsiString& s) {
  if (Wraps(e) || e.lines.empty()) return false;
  if (s.find_first_of("\r\n") != std::string::npos) return false;
  const std::string_view removed = std::string_view(e.text).substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  if (removed.find_first_of("\r\n") != std::string_view::npos) return false;
  const int len = static_cast<int>(e.text.size());
  return !(s.empty() && start > 0 && end < len && e.text[static_cast<size_t>(start) - 1] == '\r' &&
           e.text[static_cast<size_t>(end)] == '\n');
}

// The layout after bytes [start, start + removed) of one line became inserted bytes (the
// text already holds them): only the new characters are measured, the ones after them
// move by the difference, and the lines after them by the change in length. Measuring the
// whole text again costs as much as the line is long, which a line of millions of
// characters makes far too slow for every key. REQUIRES: CanPatchLayout held before the
// change.
void PatchLayout(Edit& e, int start, int removed, int inserted) {
  const int line = LineOf(e, start);
  Line& l = e.lines[static_cast<size_t>(line)];
  std::vector<int>& xs = e.xs[static_cast<size_t>(line)];
  const int off = start - l.start;
  std::vector<int> piece;
  {
    FontDC fdc(e);
    piece = Measure(e, fdc.dc(), Line{start, inserted, 0});
  }
  const int x0 = xs[static_cast<size_t>(off)];
  const int shift = x0 + piece.back() - xs[static_cast<size_t>(off + removed)];
  ReserveRoom(xs, piece.size());
  const auto after = xs.erase(xs.begin() + off + 1, xs.begin() + off + 1 + removed);
  if (shift != 0)
    for (auto it = after; it != xs.end(); ++it) *it += shift;
  for (int& x : piece) x += x0;
  xs.insert(xs.begin() + off + 1, piece.begin() + 1, piece.end());
  const int delta = inserted - removed;
  l.length += delta;
  for (size_t i = static_cast<size_t>(line) + 1; i < e.lines.size(); ++i) e.lines[i].start += delta;
  e.maxWidth = 0;
  for (const std::vector<int>& x : e.xs) e.maxWidth = std::max(e.maxWidth, x.back());
  e.laid.textVersion = e.textVersion;  // the layout is the new text's
}

// After a change of the text whose layout is already right: scrolls, the scroll bars, a
// repaint and the caret.
void Relaid(Edit& e) {
  ScrollCaretIntoView(e);
  UpdateScrollBars(e);
  InvalidateRect(e.hwnd, nullptr, TRUE);
  PlaceCaret(e);
}

void Changed(Edit& e) {
  Layout(e);
  ScrollCaretIntoView(e);
  UpdateScrollBars(e);
  InvalidateRect(e.hwnd, nullptr, TRUE);
  PlaceCaret(e);
}

// onBoundaries: the caller found both ends by stepping over characters, so they need no
// check (which costs a walk over the lead-like bytes before each).
void SetSelection(Edit& e, int anchor, int caret, bool onBoundaries = false) {
  const int len = static_cast<int>(e.text.size());
  anchor = std::clamp(anchor, 0, len);
  caret = std::clamp(caret, 0, len);
  // Never between the bytes of a character or of CR LF. The present ends are boundaries.
  auto snap = [&](int p) {
    if (onBoundaries || p == 0 || p == len || p == e.anchor || p == e.caret) return p;
    const int prev = PrevPos(e, p);
    return NextPos(e, prev) == p ? p : prev;
  };
  anchor = snap(anchor);
  caret = snap(caret);
  if (anchor != e.anchor || caret != e.caret) InvalidateRect(e.hwnd, nullptr, TRUE);
  e.anchor = anchor;
  e.caret = caret;
  ScrollCaretIntoView(e);
  UpdateScrollBars(e);
  PlaceCaret(e);
}

int SelStart(const Edit& e) { return std::min(e.anchor, e.caret); }
int SelEnd(const Edit& e) { return std::max(e.anchor, e.caret); }

// ---- Changing the text ----

AnsiString CaseOf(const Edit& e, AnsiString s) {
  const DWORD st = StyleOf(e.hwnd);
  if (!(st & (ES_UPPERCASE | ES_LOWERCASE))) return s;
  for (size_t i = 0; i < s.size();) {
    const size_t n = CharSizeAt(s, i);
    if (n == 1) {
      char& c = s[i];
      if ((st & ES_UPPERCASE) && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if ((st & ES_LOWERCASE) && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    i += n;
  }
  return s;
}

// Replaces the selection with s (as much of it as the limit leaves room for, in whole
// characters). Returns false when nothing of a non-empty s fitted.
bool ReplaceSel(Edit& e, AnsiString s, bool undoable) {
  if (!Multi(e)) {
    const size_t brk = s.find_first_of("\r\n");
    if (brk != std::string::npos) s.resize(brk);
  }
  s = CaseOf(e, std::move(s));
  const int start = SelStart(e);
  const int end = SelEnd(e);
  const int room = e.limit - (static_cast<int>(e.text.size()) - (end - start));
  size_t take = 0;
  while (take < s.size()) {
    size_t n = CharSizeAt(s, take);
    if (Multi(e) && s.compare(take, 2, "\r\n") == 0) n = 2;
    if (static_cast<int>(take + n) > room) break;
    take += n;
  }
  const bool cut = take < s.size();
  s.resize(take);
  if (cut) Notify(e, EN_MAXTEXT);
  if (s.empty() && start == end) return !cut;
  if (undoable) {
    e.undoRemoved.assign(e.text, static_cast<size_t>(start), static_cast<size_t>(end - start));
    e.undoStart = start;
    e.undoLength = static_cast<int>(s.size());
    e.undoWhole = false;
    e.undoText.clear();
    e.undoAnchor = e.anchor;
    e.undoCaret = e.caret;
    e.canUndo = true;
  } else if (e.canUndo && !e.undoWhole) {
    // The change to undo no longer lies where it was: keep the text it left behind whole.
    e.undoText = e.text;
    e.undoText.replace(static_cast<size_t>(e.undoStart), static_cast<size_t>(e.undoLength), e.undoRemoved);
    e.undoRemoved.clear();
    e.undoWhole = true;
  }
  const bool patch = CanPatchLayout(e, start, end, s);
  ReserveRoom(e.text, s.size());
  e.text.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), s);
  ++e.textVersion;
  e.anchor = e.caret = start + static_cast<int>(s.size());
  e.modified = true;
  e.goalX = -1;
  if (patch) {
    PatchLayout(e, start, end - start, static_cast<int>(s.size()));
    Relaid(e);
  } else {
    Changed(e);
  }
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
  return !cut || take > 0;
}

void Beep() {
  if (beepHook != nullptr) beepHook();
}

void Copy(Edit& e) {
  if (e.passwordChar != 0 || SelStart(e) == SelEnd(e)) return;  // a password never leaves the edit
  Clipboard()->SetAsText(e.text.substr(static_cast<size_t>(SelStart(e)), static_cast<size_t>(SelEnd(e) - SelStart(e))));
}

void Clear(Edit& e) {
  if (ReadOnly(e) || SelStart(e) == SelEnd(e)) return;
  ReplaceSel(e, AnsiString(), true);
}

void Cut(Edit& e) {
  if (ReadOnly(e) || e.passwordChar != 0) return;
  Copy(e);
  Clear(e);
}

void Paste(Edit& e) {
  if (ReadOnly(e) || !Clipboard()->HasFormat(CF_TEXT)) return;
  if (!ReplaceSel(e, Clipboard()->GetAsText(), true)) Beep();
}

void Undo(Edit& e) {
  if (!e.canUndo) return;
  if (e.undoWhole) {
    std::swap(e.text, e.undoText);
  } else {
    // Undone, the change becomes the one to undo (a second undo makes it again).
    AnsiString made = e.text.substr(static_cast<size_t>(e.undoStart), static_cast<size_t>(e.undoLength));
    e.text.replace(static_cast<size_t>(e.undoStart), static_cast<size_t>(e.undoLength), e.undoRemoved);
    e.undoLength = static_cast<int>(e.undoRemoved.size());
    e.undoRemoved = std::move(made);
  }
  ++e.textVersion;
  std::swap(e.anchor, e.undoAnchor);
  std::swap(e.caret, e.undoCaret);
  e.modified = true;
  Changed(e);
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
}

void SetText(Edit& e, const char* text) {
  e.text = CaseOf(e, text != nullptr ? AnsiString(text) : AnsiString());
  ReserveRoom(e.text, 0);
  e.undoText.clear();
  e.undoRemoved.clear();
  ++e.textVersion;
  e.anchor = e.caret = 0;
  e.xOffset = 0;
  e.topLine = 0;
  e.canUndo = false;
  e.modified = false;
  e.pendingLead = 0;
  Changed(e);
  Notify(e, EN_UPDATE);
  Notify(e, EN_CHANGE);
}

// ---- Painting ----

void DrawRun(const Edit& e, HDC dc, int line, int from, int to, COLORREF text, COLORREF back, bool opaque) {
  if (from >= to) return;
  const Line& l = e.lines[static_cast<size_t>(line)];
  const std::vector<int>& xs = e.xs[static_cast<size_t>(line)];
  const int left = LineLeft(e, line) - e.xOffset;
  const int y = e.format.top + (line - e.topLine) * e.lineHeight;
  RECT r{left + xs[static_cast<size_t>(from - l.start)], y, left + xs[static_cast<size_t>(to - l.start)], y + e.lineHeight};
  RECT clip{std::max(r.left, e.format.left), r.top, std::min(r.right, e.format.right), r.bottom};
  if (clip.left >= clip.right) return;
  // Only the characters the clip meets are drawn: a line can hold millions of them, and
  // laying all out for every paint would freeze the window. The first kept is the one the
  // clip's left edge falls in (the first offset at its x is a character's start: a trail
  // byte shares its lead's x), the last the one its right edge falls in.
  {
    const auto lineBegin = xs.begin() + (from - l.start);
    const auto lineEnd = xs.begin() + (to - l.start) + 1;
    const auto atLeft = std::upper_bound(lineBegin, lineEnd, clip.left - left) - 1;
    const auto first = std::lower_bound(lineBegin, atLeft + 1, *atLeft);
    const auto last = std::lower_bound(first, lineEnd, clip.right - left);
    from = l.start + static_cast<int>(first - xs.begin());
    to = std::min(to, l.start + static_cast<int>(last - xs.begin()));
    r.left = left + *first;
  }
  SetTextColor(dc, text);
  SetBkColor(dc, back);
  std::string shown;
  if (e.passwordChar != 0) {
    shown.assign(static_cast<size_t>(CharCount(std::string_view(e.text).substr(static_cast<size_t>(from), static_cast<size_t>(to - from)))),
                 e.passwordChar);
  } else {
    shown = e.text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  }
  // Tabs show as blanks.
  for (char& c : shown)
    if (c == '\t') c = ' ';
  ExtTextOut(dc, r.left, r.top, ETO_CLIPPED | (opaque ? ETO_OPAQUE : 0), &clip, shown.data(), static_cast<UINT>(shown.size()), nullptr);
}

void Paint(Edit& e, HDC dc) {
  const DWORD style = StyleOf(e.hwnd);
  const bool enabled = IsWindowEnabled(e.hwnd) != 0;
  const bool grayBack = (style & ES_READONLY) || !enabled;
  SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  SetBkColor(dc, GetSysColor(grayBack ? COLOR_BTNFACE : COLOR_WINDOW));
  HBRUSH brush = nullptr;
  if (HWND parent = GetParent(e.hwnd))
    brush = reinterpret_cast<HBRUSH>(SendMessage(parent, grayBack ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT,
                                                 reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(e.hwnd)));
  if (brush == nullptr) brush = GetSysColorBrush(grayBack ? COLOR_BTNFACE : COLOR_WINDOW);
  const COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
  const COLORREF backColor = GetBkColor(dc);
  RECT client;
  GetClientRect(e.hwnd, &client);
  FillRect(dc, &client, brush);
  HGDIOBJ oldFont = SelectObject(dc, e.font != nullptr ? e.font : GetStockObject(SYSTEM_FONT));
  SetBkMode(dc, TRANSPARENT);
  if (e.text.empty() && !e.cue.empty() && (!e.focused || e.cueOnFocus)) {
    SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    ExtTextOut(dc, e.format.left, e.format.top, ETO_CLIPPED, &e.format, e.cue.data(), static_cast<UINT>(e.cue.size()), nullptr);
  } else {
    const bool showSel = e.focused || (style & ES_NOHIDESEL);
    const int s0 = showSel ? SelStart(e) : 0;
    const int s1 = showSel ? SelEnd(e) : 0;
    const int last = std::min(static_cast<int>(e.lines.size()), e.topLine + VisibleLines(e) + 1);
    for (int i = e.topLine; i < last; ++i) {
      const Line& l = e.lines[static_cast<size_t>(i)];
      const int a = l.start;
      const int b = l.start + l.length;
      const int m0 = std::clamp(s0, a, b);
      const int m1 = std::clamp(s1, a, b);
      DrawRun(e, dc, i, a, m0, textColor, backColor, false);
      DrawRun(e, dc, i, m0, m1, GetSysColor(COLOR_HIGHLIGHTTEXT), GetSysColor(COLOR_HIGHLIGHT), true);
      DrawRun(e, dc, i, m1, b, textColor, backColor, false);
    }
  }
  SelectObject(dc, oldFont);
}

// ---- Keys and characters ----

bool KeyDown(Edit& e, UINT vk) {
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool multi = Multi(e);
  int target = e.caret;
  bool keepGoal = false;
  const int line = LineOf(e, e.caret);
  auto lineEnd = [&](int i) { return e.lines[static_cast<size_t>(i)].start + e.lines[static_cast<size_t>(i)].length; };
  auto vertical = [&](int delta) {
    if (!multi) return delta < 0 ? PrevPos(e, e.caret) : NextPos(e, e.caret);
    const int goal = e.goalX >= 0 ? e.goalX : PosOf(e, e.caret).x;
    e.goalX = goal;
    keepGoal = true;
    const int to = std::clamp(line + delta, 0, static_cast<int>(e.lines.size()) - 1);
    return PosInLine(e, to, goal);
  };
  switch (vk) {
    case VK_LEFT:
      if (!shift && e.anchor != e.caret) target = SelStart(e);
      else target = ctrl ? PrevWord(e, e.caret) : PrevPos(e, e.caret);
      break;
    case VK_RIGHT:
      if (!shift && e.anchor != e.caret) target = SelEnd(e);
      else target = ctrl ? NextWord(e, e.caret) : NextPos(e, e.caret);
      break;
    case VK_HOME:
      target = (ctrl || !multi) ? 0 : e.lines[static_cast<size_t>(line)].start;
      break;
    case VK_END:
      target = (ctrl || !multi) ? static_cast<int>(e.text.size()) : lineEnd(line);
      break;
    case VK_UP: target = vertical(-1); break;
    case VK_DOWN: target = vertical(1); break;
    case VK_PRIOR: target = multi ? vertical(-VisibleLines(e)) : e.caret; break;
    case VK_NEXT: target = multi ? vertical(VisibleLines(e)) : e.caret; break;
    case VK_DELETE:
      if (shift) {
        SendMessage(e.hwnd, WM_CUT, 0, 0);
      } else if (!ReadOnly(e)) {
        if (e.anchor == e.caret) {
          const int to = ctrl ? NextWord(e, e.caret) : NextPos(e, e.caret);
          if (to == e.caret) return true;
          e.anchor = e.caret;
          e.caret = to;
        }
        ReplaceSel(e, AnsiString(), true);
      }
      return true;
    case VK_INSERT:
      // The shortcuts go through the messages, so a subclass sees every paste and cut.
      if (ctrl) SendMessage(e.hwnd, WM_COPY, 0, 0);
      else if (shift) SendMessage(e.hwnd, WM_PASTE, 0, 0);
      return true;
    default:
      return false;
  }
  if (!keepGoal) e.goalX = -1;
  SetSelection(e, shift ? e.anchor : target, target, true);
  return true;
}

void Char(Edit& e, char c) {
  const auto b = static_cast<unsigned char>(c);
  if (e.pendingLead != 0) {
    const char lead = e.pendingLead;
    e.pendingLead = 0;
    if (IsTrailByte(c)) {
      if (ReadOnly(e)) return;
      if (StyleOf(e.hwnd) & ES_NUMBER) {
        Beep();
        return;
      }
      if (!ReplaceSel(e, AnsiString{lead, c}, true)) Beep();
      return;
    }
    // A lead byte without its trail byte is dropped: inserted alone it would pair up with
    // whatever follows it in the text.
  }
  switch (b) {
    case 1:  // Ctrl+A
      SetSelection(e, 0, static_cast<int>(e.text.size()));
      return;
    case 3: SendMessage(e.hwnd, WM_COPY, 0, 0); return;    // Ctrl+C
    case 22: SendMessage(e.hwnd, WM_PASTE, 0, 0); return;  // Ctrl+V
    case 24: SendMessage(e.hwnd, WM_CUT, 0, 0); return;    // Ctrl+X
    case 26: SendMessage(e.hwnd, WM_UNDO, 0, 0); return;   // Ctrl+Z
    case 8:
      if (ReadOnly(e)) return;
      if (e.anchor == e.caret) {
        const int from = PrevPos(e, e.caret);
        if (from == e.caret) return;
        e.anchor = from;
      }
      ReplaceSel(e, AnsiString(), true);
      return;
    default: break;
  }
  if (ReadOnly(e)) return;
  if (IsLeadByte(c)) {
    e.pendingLead = c;
    return;
  }
  AnsiString s;
  if (b == '\r' || b == '\n') {
    if (!Multi(e)) return;
    s = "\r\n";
  } else if (b == '\t') {
    if (!Multi(e)) return;
    s = "\t";
  } else if (b < 32) {
    return;
  } else {
    if ((StyleOf(e.hwnd) & ES_NUMBER) && !(c >= '0' && c <= '9')) {
      Beep();
      return;
    }
    s = AnsiString(1, c);
  }
  if (!ReplaceSel(e, s, true)) Beep();
}

// ---- Scroll messages ----

int ScrollLines(Edit& e, int delta) {
  const int maxTop = std::max(0, static_cast<int>(e.lines.size()) - VisibleLines(e));
  const int top = std::clamp(e.topLine + delta, 0, std::max(maxTop, e.topLine));
  const int moved = top - e.topLine;
  if (moved != 0) {
    e.topLine = top;
    InvalidateRect(e.hwnd, nullptr, TRUE);
    UpdateScrollBars(e);
    PlaceCaret(e);
    Notify(e, EN_VSCROLL);
  }
  return moved;
}

void ScrollX(Edit& e, int off) {
  off = std::clamp(off, 0, std::max(0, e.maxWidth));
  if (off == e.xOffset) return;
  e.xOffset = off;
  InvalidateRect(e.hwnd, nullptr, TRUE);
  UpdateScrollBars(e);
  PlaceCaret(e);
  Notify(e, EN_HSCROLL);
}

int ScrollCode(Edit& e, WORD code) {
  switch (code) {
    case SB_LINEUP: return ScrollLines(e, -1);
    case SB_LINEDOWN: return ScrollLines(e, 1);
    case SB_PAGEUP: return ScrollLines(e, -VisibleLines(e));
    case SB_PAGEDOWN: return ScrollLines(e, VisibleLines(e));
    default: return 0;
  }
}

LRESULT OnNcCreate(Edit& e, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lParam);
  e.text = CaseOf(e, cs != nullptr && cs->lpszName != nullptr ? AnsiString(cs->lpszName) : AnsiString());
  ++e.textVersion;
  Layout(e);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT OnNcDestroy(Edit& e, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::unique_ptr<Edit> owned(&e);
  SetWindowLongPtr(hwnd, 0, 0);
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT OnSetText(Edit& e, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SetText(e, reinterpret_cast<const char*>(lParam));
  DefWindowProc(hwnd, msg, wParam, lParam);
  return TRUE;
}

LRESULT OnGetText(Edit& e, WPARAM wParam, LPARAM lParam) {
  auto* buf = reinterpret_cast<char*>(lParam);
  if (buf == nullptr || wParam == 0) return 0;
  size_t n = 0;
  while (n < e.text.size()) {
    const size_t c = CharSizeAt(e.text, n);
    if (n + c > wParam - 1) break;
    n += c;
  }
  std::memcpy(buf, e.text.data(), n);
  buf[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT OnSetFont(Edit& e, HWND hwnd, WPARAM wParam) {
  // A font handle may stand for another font than before (one freed, one made): measured anew.
  if (e.font != reinterpret_cast<HFONT>(wParam)) e.laidValid = false;
  e.font = reinterpret_cast<HFONT>(wParam);
  Changed(e);
  if (e.focused) {
    CreateCaret(hwnd, nullptr, 1, e.lineHeight);
    PlaceCaret(e);
    ShowCaret(hwnd);
  }
  return 0;
}

LRESULT OnSize(Edit& e) {
  if (!e.formatSet) DefaultFormat(e);
  Changed(e);
  return 0;
}

LRESULT OnSetFocus(Edit& e, HWND hwnd) {
  e.focused = true;
  CreateCaret(hwnd, nullptr, 1, e.lineHeight);
  PlaceCaret(e);
  ShowCaret(hwnd);
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(e, EN_SETFOCUS);
  return 0;
}

LRESULT OnKillFocus(Edit& e, HWND hwnd) {
  e.focused = false;
  e.pendingLead = 0;
  if (e.tracking && GetCapture() == hwnd) ReleaseCapture();
  e.tracking = false;
  DestroyCaret();
  InvalidateRect(hwnd, nullptr, TRUE);
  Notify(e, EN_KILLFOCUS);
  return 0;
}

LRESULT OnGetDlgCode(Edit& e) {
  LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
  if (Multi(e)) code |= DLGC_WANTALLKEYS;
  return code;
}

LRESULT OnKeyDown(Edit& e, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (KeyDown(e, static_cast<UINT>(wParam))) return 0;
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT OnLButtonDown(Edit& e, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  if (GetFocus() != hwnd) SetFocus(hwnd);
  if (Get(hwnd) != &e || GetFocus() != hwnd) return 0;  // the focus change went elsewhere
  const int pos = PosAt(e, PointOf(lParam));
  e.goalX = -1;
  SetSelection(e, (wParam & MK_SHIFT) ? e.anchor : pos, pos);
  e.tracking = true;
  SetCapture(hwnd);
  return 0;
}

LRESULT OnMouseMove(Edit& e, HWND hwnd, LPARAM lParam) {
  if (e.tracking && GetCapture() == hwnd) SetSelection(e, e.anchor, PosAt(e, PointOf(lParam)));
  return 0;
}

LRESULT OnLButtonUp(Edit& e, HWND hwnd) {
  if (e.tracking) {
    e.tracking = false;
    if (GetCapture() == hwnd) ReleaseCapture();
  }
  return 0;
}

LRESULT OnLButtonDblClk(Edit& e, LPARAM lParam) {
  // Selects the word under the pointer (a run of characters other than blanks).
  int pos = PosAt(e, PointOf(lParam));
  const int len = static_cast<int>(e.text.size());
  int a = pos;
  int b = pos;
  if (pos < len && !IsBlank(e, pos)) {
    while (a > 0 && !IsBlank(e, PrevPos(e, a))) a = PrevPos(e, a);
    while (b < len && !IsBlank(e, b)) b = NextPos(e, b);
  } else if (pos > 0 && !IsBlank(e, PrevPos(e, pos))) {
    while (a > 0 && !IsBlank(e, PrevPos(e, a))) a = PrevPos(e, a);
  }
  SetSelection(e, a, b);
  return 0;
}

LRESULT OnMouseWheel(Edit& e, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (Multi(e)) {
    ScrollLines(e, -GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * 3);
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT OnVScroll(Edit& e, WPARAM wParam) {
  if (LOWORD(wParam) == SB_THUMBTRACK || LOWORD(wParam) == SB_THUMBPOSITION)
    ScrollLines(e, HIWORD(wParam) - e.topLine);
  else if (LOWORD(wParam) == SB_TOP)
    ScrollLines(e, -e.topLine);
  else if (LOWORD(wParam) == SB_BOTTOM)
    ScrollLines(e, static_cast<int>(e.lines.size()));
  else
    ScrollCode(e, LOWORD(wParam));
  return 0;
}

LRESULT OnHScroll(Edit& e, WPARAM wParam) {
  const int width = std::max<int>(1, e.format.right - e.format.left);
  const int step = std::max(1, e.lineHeight / 2);
  switch (LOWORD(wParam)) {
    case SB_LINELEFT: ScrollX(e, e.xOffset - step); break;
    case SB_LINERIGHT: ScrollX(e, e.xOffset + step); break;
    case SB_PAGELEFT: ScrollX(e, e.xOffset - width); break;
    case SB_PAGERIGHT: ScrollX(e, e.xOffset + width); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: ScrollX(e, HIWORD(wParam)); break;
    case SB_LEFT: ScrollX(e, 0); break;
    case SB_RIGHT: ScrollX(e, e.maxWidth); break;
    default: break;
  }
  return 0;
}

LRESULT OnUndo(Edit& e) {
  const bool could = e.canUndo;
  Undo(e);
  return could ? TRUE : FALSE;
}

LRESULT OnGetSel(Edit& e, WPARAM wParam, LPARAM lParam) {
  const DWORD s = static_cast<DWORD>(SelStart(e));
  const DWORD t = static_cast<DWORD>(SelEnd(e));
  if (wParam != 0) *reinterpret_cast<DWORD*>(wParam) = s;
  if (lParam != 0) *reinterpret_cast<DWORD*>(lParam) = t;
  return static_cast<LRESULT>(static_cast<DWORD>(MAKELONG(static_cast<WORD>(std::min<DWORD>(s, 0xFFFF)),
                                                          static_cast<WORD>(std::min<DWORD>(t, 0xFFFF)))));
}

LRESULT OnSetSel(Edit& e, WPARAM wParam, LPARAM lParam) {
  const int len = static_cast<int>(e.text.size());
  int s = static_cast<int>(static_cast<LONG>(wParam));
  int t = static_cast<int>(static_cast<LONG>(lParam));
  if (s == -1) {
    // Removes the selection, keeping the caret.
    SetSelection(e, e.caret, e.caret);
    return 0;
  }
  if (t == -1 || t > len) t = len;
  if (s < 0 || s > len) s = len;
  e.goalX = -1;
  SetSelection(e, s, t);
  return 0;
}

LRESULT OnGetRect(Edit& e, LPARAM lParam) {
  if (lParam != 0) *reinterpret_cast<RECT*>(lParam) = e.format;
  return 0;
}

LRESULT OnSetRect(Edit& e, HWND hwnd, UINT msg, LPARAM lParam) {
  if (lParam == 0) {
    e.formatSet = false;
    DefaultFormat(e);
  } else {
    e.formatSet = true;
    e.format = *reinterpret_cast<const RECT*>(lParam);
  }
  Layout(e);
  ScrollCaretIntoView(e);
  UpdateScrollBars(e);
  PlaceCaret(e);
  if (msg == EM_SETRECT) InvalidateRect(hwnd, nullptr, TRUE);
  return 0;
}

LRESULT OnScroll(Edit& e, WPARAM wParam) {
  if (!Multi(e)) return 0;
  const int moved = ScrollCode(e, LOWORD(wParam));
  // The high word says whether anything scrolled, so a caller stepping line by line
  // knows when it reached the end.
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(moved)), moved != 0 ? 1 : 0);
}

LRESULT OnLineScroll(Edit& e, WPARAM wParam, LPARAM lParam) {
  if (!Multi(e)) return FALSE;
  ScrollLines(e, static_cast<int>(static_cast<LONG>(lParam)));
  if (!Wraps(e)) {
    FontDC fdc(e);
    TEXTMETRIC tm;
    GetTextMetrics(fdc.dc(), &tm);
    ScrollX(e, e.xOffset + static_cast<int>(static_cast<LONG>(wParam)) * tm.tmAveCharWidth);
  }
  return TRUE;
}

LRESULT OnScrollCaret(Edit& e) {
  ScrollCaretIntoView(e);
  UpdateScrollBars(e);
  PlaceCaret(e);
  return TRUE;
}

LRESULT OnReplaceSel(Edit& e, WPARAM wParam, LPARAM lParam) {
  // Works on a read-only edit too: it is the program's change, not the user's.
  const auto* text = reinterpret_cast<const char*>(lParam);
  if (!ReplaceSel(e, text != nullptr ? AnsiString(text) : AnsiString(), wParam != 0)) Beep();
  return 0;
}

LRESULT OnLineIndex(Edit& e, WPARAM wParam) {
  int line = static_cast<int>(static_cast<LONG>(wParam));
  if (line == -1) line = LineOf(e, e.caret);
  if (line < 0 || line >= static_cast<int>(e.lines.size())) return -1;
  return e.lines[static_cast<size_t>(line)].start;
}

LRESULT OnLineLength(Edit& e, WPARAM wParam) {
  int pos = static_cast<int>(static_cast<LONG>(wParam));
  if (pos == -1) {
    // The characters of the selection's lines that are not selected.
    const int a = LineOf(e, SelStart(e));
    const int b = LineOf(e, SelEnd(e));
    const Line& lb = e.lines[static_cast<size_t>(b)];
    return (SelStart(e) - e.lines[static_cast<size_t>(a)].start) + (lb.start + lb.length - SelEnd(e));
  }
  pos = std::clamp(pos, 0, static_cast<int>(e.text.size()));
  return e.lines[static_cast<size_t>(LineOf(e, pos))].length;
}

LRESULT OnLineFromChar(Edit& e, WPARAM wParam) {
  int pos = static_cast<int>(static_cast<LONG>(wParam));
  if (pos == -1) pos = SelStart(e);
  pos = std::clamp(pos, 0, static_cast<int>(e.text.size()));
  return LineOf(e, pos);
}

LRESULT OnGetLine(Edit& e, WPARAM wParam, LPARAM lParam) {
  const int line = static_cast<int>(wParam);
  auto* buf = reinterpret_cast<char*>(lParam);
  if (buf == nullptr || line < 0 || line >= static_cast<int>(e.lines.size())) return 0;
  WORD size;
  std::memcpy(&size, buf, sizeof size);
  const Line& l = e.lines[static_cast<size_t>(line)];
  const int n = std::min<int>(size, l.length);
  std::memcpy(buf, e.text.data() + l.start, static_cast<size_t>(n));
  return n;
}

LRESULT OnLimitText(Edit& e, WPARAM wParam) {
  const int v = static_cast<int>(std::min<WPARAM>(wParam, static_cast<WPARAM>(kEditLargestLimit)));
  e.limit = v == 0 ? kEditLargestLimit : v;
  return 0;
}

LRESULT OnEmptyUndoBuffer(Edit& e) {
  e.canUndo = false;
  e.undoText.clear();
  e.undoRemoved.clear();
  return 0;
}

LRESULT OnSetPasswordChar(Edit& e, HWND hwnd, WPARAM wParam) {
  e.passwordChar = static_cast<char>(wParam & 0xFF);
  if (e.passwordChar != 0)
    SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(hwnd) | ES_PASSWORD));
  else
    SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(StyleOf(hwnd) & ~ES_PASSWORD));
  Changed(e);
  return 0;
}

LRESULT OnGetFirstVisibleLine(Edit& e) {
  if (Multi(e)) return e.topLine;
  return PosInLine(e, 0, e.format.left);
}

LRESULT OnSetReadOnly(HWND hwnd, WPARAM wParam) {
  const DWORD style = wParam ? (StyleOf(hwnd) | ES_READONLY) : (StyleOf(hwnd) & ~ES_READONLY);
  SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(style));
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnSetMargins(Edit& e, WPARAM wParam, LPARAM lParam) {
  int left = LOWORD(static_cast<WPARAM>(lParam));
  int right = HIWORD(static_cast<WPARAM>(lParam));
  if (wParam == EC_USEFONTINFO) {
    FontDC fdc(e);
    TEXTMETRIC tm;
    GetTextMetrics(fdc.dc(), &tm);
    left = right = tm.tmAveCharWidth / 2;
    wParam = EC_LEFTMARGIN | EC_RIGHTMARGIN;
  }
  if (wParam & EC_LEFTMARGIN) e.leftMargin = left;
  if (wParam & EC_RIGHTMARGIN) e.rightMargin = right;
  if (!e.formatSet) DefaultFormat(e);
  Changed(e);
  return 0;
}

LRESULT OnPosFromChar(Edit& e, WPARAM wParam) {
  const int pos = static_cast<int>(static_cast<LONG>(wParam));
  if (pos < 0 || pos >= static_cast<int>(e.text.size())) return -1;
  const POINT p = PosOf(e, pos);
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(p.x)), static_cast<WORD>(static_cast<SHORT>(p.y)));
}

LRESULT OnCharFromPos(Edit& e, LPARAM lParam) {
  const POINT p = PointOf(lParam);
  const int pos = PosAt(e, p);
  return MAKELONG(static_cast<WORD>(std::min(pos, 0xFFFF)), static_cast<WORD>(LineOf(e, pos)));
}

LRESULT OnSetCueBanner(Edit& e, HWND hwnd, WPARAM wParam, LPARAM lParam) {
  const auto* w = reinterpret_cast<const char16_t*>(lParam);
  e.cue = w != nullptr ? std::u16string(w) : std::u16string();
  e.cueOnFocus = wParam != 0;
  InvalidateRect(hwnd, nullptr, TRUE);
  return TRUE;
}

LRESULT OnGetCueBanner(Edit& e, WPARAM wParam, LPARAM lParam) {
  auto* buf = reinterpret_cast<char16_t*>(wParam);
  const auto size = static_cast<size_t>(lParam);
  if (buf == nullptr || size == 0) return FALSE;
  const size_t n = std::min(size - 1, e.cue.size());
  std::copy_n(e.cue.data(), n, buf);
  buf[n] = 0;
  return TRUE;
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

void CreateState(HWND hwnd) {
  if (Get(hwnd) != nullptr) return;
  auto e = std::make_unique<Edit>();
  e->hwnd = hwnd;
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(e.get()));
  static_cast<void>(e.release());  // the window owns it; freed at WM_NCDESTROY
  Edit& s = *Get(hwnd);
  if (StyleOf(hwnd) & ES_PASSWORD) s.passwordChar = '*';
  if (StyleOf(hwnd) & ES_MULTILINE) s.limit = kEditLargestLimit;
  DefaultFormat(s);
  Layout(s);
}

LRESULT EditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) CreateState(hwnd);
  Edit* ep = Get(hwnd);
  if (ep == nullptr) return DefWindowProc(hwnd, msg, wParam, lParam);
  Edit& e = *ep;
  switch (msg) {
    case WM_NCCREATE: return OnNcCreate(e, hwnd, msg, wParam, lParam);
    case WM_NCDESTROY: return OnNcDestroy(e, hwnd, msg, wParam, lParam);
    case WM_SETTEXT: return OnSetText(e, hwnd, msg, wParam, lParam);
    case WM_GETTEXT: return OnGetText(e, wParam, lParam);
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(e.text.size());
    case WM_SETFONT: return OnSetFont(e, hwnd, wParam);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(e.font);
    case WM_SIZE: return OnSize(e);
    case WM_STYLECHANGED: Changed(e); return 0;
    case WM_ENABLE: InvalidateRect(hwnd, nullptr, TRUE); return 0;
    case WM_ERASEBKGND: return 1;  // painting fills the background itself
    case WM_PAINT: return PaintMessage(hwnd, wParam, [&e](HDC dc) { Paint(e, dc); });
    case WM_SETFOCUS: return OnSetFocus(e, hwnd);
    case WM_KILLFOCUS: return OnKillFocus(e, hwnd);
    case WM_GETDLGCODE: return OnGetDlgCode(e);
    case WM_KEYDOWN: return OnKeyDown(e, hwnd, msg, wParam, lParam);
    case WM_CHAR: Char(e, static_cast<char>(wParam & 0xFF)); return 0;
    case WM_LBUTTONDOWN: return OnLButtonDown(e, hwnd, wParam, lParam);
    case WM_MOUSEMOVE: return OnMouseMove(e, hwnd, lParam);
    case WM_LBUTTONUP: return OnLButtonUp(e, hwnd);
    case WM_CAPTURECHANGED: e.tracking = false; return 0;
    case WM_LBUTTONDBLCLK: return OnLButtonDblClk(e, lParam);
    case WM_MOUSEWHEEL: return OnMouseWheel(e, hwnd, msg, wParam, lParam);
    case WM_VSCROLL: return OnVScroll(e, wParam);
    case WM_HSCROLL: return OnHScroll(e, wParam);
    case WM_CUT: Cut(e); return 0;
    case WM_COPY: Copy(e); return 0;
    case WM_PASTE: Paste(e); return 0;
    case WM_CLEAR: Clear(e); return 0;
    case WM_UNDO: case EM_UNDO: return OnUndo(e);
    case EM_GETSEL: return OnGetSel(e, wParam, lParam);
    case EM_SETSEL: return OnSetSel(e, wParam, lParam);
    case EM_GETRECT: return OnGetRect(e, lParam);
    case EM_SETRECT: case EM_SETRECTNP: return OnSetRect(e, hwnd, msg, lParam);
    case EM_SCROLL: return OnScroll(e, wParam);
    case EM_LINESCROLL: return OnLineScroll(e, wParam, lParam);
    case EM_SCROLLCARET: return OnScrollCaret(e);
    case EM_REPLACESEL: return OnReplaceSel(e, wParam, lParam);
    case EM_GETMODIFY: return e.modified ? TRUE : FALSE;
    case EM_SETMODIFY: e.modified = wParam != 0; return 0;
    case EM_GETLINECOUNT: return static_cast<LRESULT>(e.lines.size());
    case EM_LINEINDEX: return OnLineIndex(e, wParam);
    case EM_LINELENGTH: return OnLineLength(e, wParam);
    case EM_LINEFROMCHAR: return OnLineFromChar(e, wParam);
    case EM_GETLINE: return OnGetLine(e, wParam, lParam);
    case EM_LIMITTEXT: return OnLimitText(e, wParam);
    case EM_GETLIMITTEXT: return e.limit;
    case EM_CANUNDO: return e.canUndo ? TRUE : FALSE;
    case EM_EMPTYUNDOBUFFER: return OnEmptyUndoBuffer(e);
    case EM_SETPASSWORDCHAR: return OnSetPasswordChar(e, hwnd, wParam);
    case EM_GETPASSWORDCHAR: return static_cast<unsigned char>(e.passwordChar);
    case EM_GETFIRSTVISIBLELINE: return OnGetFirstVisibleLine(e);
    case EM_SETREADONLY: return OnSetReadOnly(hwnd, wParam);
    case EM_SETMARGINS: return OnSetMargins(e, wParam, lParam);
    case EM_GETMARGINS: return MAKELONG(static_cast<WORD>(e.leftMargin), static_cast<WORD>(e.rightMargin));
    case EM_POSFROMCHAR: return OnPosFromChar(e, wParam);
    case EM_CHARFROMPOS: return OnCharFromPos(e, lParam);
    case EM_SETCUEBANNER: return OnSetCueBanner(e, hwnd, wParam, lParam);
    case EM_GETCUEBANNER: return OnGetCueBanner(e, wParam, lParam);
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void SetEditBeepHook(void (*hook)()) { beepHook = hook; }
void EditBeep() { Beep(); }

void RegisterEditWindowClass() {
  static bool done = false;
  WNDCLASS existing;
  if (done && GetClassInfo("EDIT", &existing)) return;
  static const WNDPROC proc = MakeWindowProc(&EditProc);
  WNDCLASS wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = sizeof(void*);
  wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
  wc.lpszClassName = "EDIT";
  RegisterClass(&wc);
  done = true;
}
