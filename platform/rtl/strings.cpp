#include "platform/rtl/strings.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <array>
#include <memory>

#include "platform/rtl/codepage.h"
#include "platform/rtl/gbk.h"

namespace {

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Maps the single-byte characters of s by fn and leaves every double-byte character alone:
// a trail byte in the range of the Latin letters is part of a Chinese character.
template <typename Fn>
AnsiString MapSingleBytes(std::string_view s, Fn fn) {
  AnsiString r(s);
  if (IsAscii(s)) {
    for (char& c : r) c = fn(c);
    return r;
  }
  for (size_t i = 0; i < r.size();) {
    const size_t n = CharSizeAt(s, i);
    if (n == 1) r[i] = fn(r[i]);
    i += n;
  }
  return r;
}

// The case partners of GBK's double-byte characters, built once from ICU's simple case
// mapping. A character maps only when its partner is itself a double-byte GBK character,
// so mapping never changes a text's length or character boundaries.
class GbkCaseTable {
 public:
  static constexpr int kTrailCount = 0xFE - 0x40 + 1;
  static constexpr int kSize = (0xFE - 0x81 + 1) * kTrailCount;

  GbkCaseTable() {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
      for (int trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        char16_t w[2];
        if (AnsiToWideInto(std::string_view(pair, 2), w, 2) != 1 || w[0] == 0xFFFD) continue;
        const int i = Index(pair[0], pair[1]);
        upper_[i] = Partner(w[0], static_cast<char16_t>(u_toupper(w[0])));
        lower_[i] = Partner(w[0], static_cast<char16_t>(u_tolower(w[0])));
      }
    }
  }

  static int Index(char lead, char trail) {
    return (static_cast<unsigned char>(lead) - 0x81) * kTrailCount + (static_cast<unsigned char>(trail) - 0x40);
  }
  // The GBK pair (lead << 8 | trail) of the partner, or 0 when the character stays.
  Word Upper(int i) const { return upper_[i]; }
  Word Lower(int i) const { return lower_[i]; }

 private:
  static Word Partner(char16_t original, char16_t mapped) {
    if (mapped == original || U16_IS_SURROGATE(mapped)) return 0;
    const AnsiString bytes = WideToAnsi(std::u16string_view(&mapped, 1));
    if (bytes.size() != 2 || !IsLeadByte(bytes[0]) || !IsTrailByte(bytes[1])) return 0;
    return static_cast<Word>(static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]));
  }

  std::array<Word, kSize> upper_{};  // partner pair by Index(lead, trail), 0 = unchanged
  std::array<Word, kSize> lower_{};  // likewise for lower case
};

const GbkCaseTable& CaseTable() {
  static const auto table = std::make_unique<GbkCaseTable>();
  return *table;
}

AnsiString AnsiMapCase(std::string_view s, bool upper) {
  if (IsAscii(s)) return upper ? UpperCase(s) : LowerCase(s);
  const GbkCaseTable& table = CaseTable();
  AnsiString r(s);
  for (size_t i = 0; i < r.size();) {
    if (CharSizeAt(s, i) == 1) {
      r[i] = upper ? AsciiUpper(r[i]) : AsciiLower(r[i]);
      ++i;
      continue;
    }
    const int k = GbkCaseTable::Index(r[i], r[i + 1]);
    if (const Word partner = upper ? table.Upper(k) : table.Lower(k)) {
      r[i] = static_cast<char>(partner >> 8);
      r[i + 1] = static_cast<char>(partner & 0xFF);
    }
    i += 2;
  }
  return r;
}

// AnsiMapCase without a new string: the text is changed where it stands.
void AnsiMapCaseInPlace(AnsiString& r, bool upper) {
  // The ASCII start of the text, usually all of it, in one plain pass.
  size_t i = 0;
  const char from = upper ? 'a' : 'A';
  for (; i < r.size() && static_cast<unsigned char>(r[i]) < 0x80; ++i)
    if (static_cast<unsigned char>(r[i] - from) < 26) r[i] = static_cast<char>(r[i] ^ 0x20);
  const GbkCaseTable* table = nullptr;
  while (i < r.size()) {
    if (static_cast<unsigned char>(r[i]) < 0x80) {
      r[i] = upper ? AsciiUpper(r[i]) : AsciiLower(r[i]);
      ++i;
      continue;
    }
    if (CharSizeAt(r, i) == 1) {
      ++i;
      continue;
    }
    if (table == nullptr) table = &CaseTable();
    const int k = GbkCaseTable::Index(r[i], r[i + 1]);
    if (const Word partner = upper ? table->Upper(k) : table->Lower(k)) {
      r[i] = static_cast<char>(partner >> 8);
      r[i + 1] = static_cast<char>(partner & 0xFF);
    }
    i += 2;
  }
}

template <typename Fn>
WideString MapCodePoints(std::u16string_view s, Fn fn) {
  WideString r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    UChar32 c;
    U16_NEXT(s.data(), i, s.size(), c);
    const UChar32 m = fn(c);
    if (U_IS_BMP(m)) {
      r.push_back(static_cast<char16_t>(m));
    } else {
      r.push_back(static_cast<char16_t>(U16_LEAD(m)));
      r.push_back(static_cast<char16_t>(U16_TRAIL(m)));
    }
  }
  return r;
}

template <typename Fold>
Integer CompareFolded(std::string_view a, std::string_view b, Fold fold) {
  const size_t n = std::min(a.size(), b.size());
  size_t nextA = 0, nextB = 0;  // the next character boundary in each text
  for (size_t i = 0; i < n; ++i) {
    unsigned char ca = static_cast<unsigned char>(a[i]);
    unsigned char cb = static_cast<unsigned char>(b[i]);
    const bool singleA = i == nextA && CharSizeAt(a, i) == 1;
    const bool singleB = i == nextB && CharSizeAt(b, i) == 1;
    if (i == nextA) nextA += CharSizeAt(a, i);
    if (i == nextB) nextB += CharSizeAt(b, i);
    if (singleA) ca = static_cast<unsigned char>(fold(static_cast<char>(ca)));
    if (singleB) cb = static_cast<unsigned char>(fold(static_cast<char>(cb)));
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

AnsiString UpperCase(std::string_view s) { return MapSingleBytes(s, AsciiUpper); }
AnsiString LowerCase(std::string_view s) { return MapSingleBytes(s, AsciiLower); }
AnsiString AnsiUpperCase(std::string_view s) { return AnsiMapCase(s, true); }
AnsiString AnsiLowerCase(std::string_view s) { return AnsiMapCase(s, false); }
void AnsiUpperCaseInPlace(AnsiString& s) { AnsiMapCaseInPlace(s, true); }

WideString WideUpperCase(std::u16string_view s) {
  return MapCodePoints(s, [](UChar32 c) { return u_toupper(c); });
}
WideString WideLowerCase(std::u16string_view s) {
  return MapCodePoints(s, [](UChar32 c) { return u_tolower(c); });
}

AnsiString Trim(std::string_view s) { return TrimLeft(TrimRight(s)); }

AnsiString TrimLeft(std::string_view s) {
  size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= ' ') ++i;
  return AnsiString(s.substr(i));
}

AnsiString TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && static_cast<unsigned char>(s[n - 1]) <= ' ') --n;
  return AnsiString(s.substr(0, n));
}

Integer Pos(std::string_view sub, std::string_view s) { return AnsiPos(sub, s); }

AnsiString Copy(std::string_view s, Integer index, Integer count) {
  if (index < 1) index = 1;
  if (count <= 0 || static_cast<size_t>(index) > s.size()) return AnsiString();
  return AnsiString(s.substr(static_cast<size_t>(index) - 1, static_cast<size_t>(count)));
}

void Delete(AnsiString& s, Integer index, Integer count) {
  if (index < 1 || count <= 0 || static_cast<size_t>(index) > s.size()) return;
  s.erase(static_cast<size_t>(index) - 1, static_cast<size_t>(count));
}

void Insert(std::string_view source, AnsiString& s, Integer index) {
  if (index < 1) index = 1;
  const size_t at = std::min(static_cast<size_t>(index) - 1, s.size());
  s.insert(at, source);
}

AnsiString StringReplace(std::string_view s, std::string_view oldPattern, std::string_view newPattern,
                         TReplaceFlags flags) {
  if (oldPattern.empty()) return AnsiString(s);
  // Case-insensitive search runs on upper-cased copies; AnsiUpperCase keeps lengths and
  // character boundaries, so a position in the copy is the same position in s.
  AnsiString upperText, upperPattern;
  std::string_view text = s, pattern = oldPattern;
  if (flags & rfIgnoreCase) {
    upperText = AnsiUpperCase(s);
    upperPattern = AnsiUpperCase(oldPattern);
    text = upperText;
    pattern = upperPattern;
  }
  AnsiString result;
  size_t from = 0;
  while (from <= text.size()) {
    const size_t at = AnsiFind(text, pattern, from);
    if (at == std::string_view::npos) break;
    result.append(s.substr(from, at - from));
    result.append(newPattern);
    from = at + pattern.size();
    if (!(flags & rfReplaceAll)) break;
  }
  result.append(s.substr(std::min(from, s.size())));
  return result;
}

AnsiString QuotedStr(std::string_view s) { return AnsiQuotedStr(s, '\''); }

AnsiString AnsiQuotedStr(std::string_view s, char quote) {
  AnsiString r;
  r.reserve(s.size() + 2);
  r.push_back(quote);
  for (size_t i = 0; i < s.size();) {
    const size_t n = CharSizeAt(s, i);
    if (n == 1 && s[i] == quote) r.push_back(quote);
    r.append(s.substr(i, n));
    i += n;
  }
  r.push_back(quote);
  return r;
}

AnsiString AnsiExtractQuotedStr(const char*& src, char quote) {
  if (src == nullptr || *src != quote || quote == '\0') return AnsiString();
  AnsiString r;
  const char* p = src + 1;
  for (;;) {
    if (*p == '\0') break;  // unterminated: the whole rest is the text
    if (*p == quote) {
      if (p[1] != quote) {
        ++p;  // past the closing quote
        break;
      }
      r.push_back(quote);
      p += 2;
      continue;
    }
    const char* next = StrNextChar(p);
    r.append(p, next);
    p = next;
  }
  src = p;
  return r;
}

AnsiString AnsiDequotedStr(std::string_view s, char quote) {
  const AnsiString buffer(s);  // a terminator for the scan
  const char* p = buffer.c_str();
  AnsiString r = AnsiExtractQuotedStr(p, quote);
  const bool consumedAll = *p == '\0';
  if ((r.empty() || consumedAll) && !s.empty() && (s.front() != quote || s.back() != quote)) {
    return AnsiString(s);
  }
  return r;
}

Integer CompareStr(std::string_view a, std::string_view b) {
  const int r = a.compare(b);  // char_traits<char> compares as unsigned bytes
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

Integer CompareText(std::string_view a, std::string_view b) { return CompareFolded(a, b, AsciiUpper); }

TAnsiNameTest::TAnsiNameTest(std::string_view name) : name_(name), ascii_(IsAscii(name)) {}

bool TAnsiNameTest::Matches(std::string_view text) {
  // Case mapping keeps every character's byte length: names of other lengths never match,
  // which settles most of a scan through a list of names at once.
  if (text.size() != name_.size()) return false;
  if (ascii_) {
    // Upper-casing never turns a byte of 0x80 or above into a plain one: a text with one
    // differs from a plain name, and no byte of it equals the name's, so this loop alone
    // decides. Names of a list usually differ in their last bytes (T1, T2; numbered
    // generated names): the comparison starts there.
    for (size_t i = text.size(); i-- > 0;)
      if (name_[i] != text[i] && AsciiUpper(name_[i]) != AsciiUpper(text[i])) return false;
    return true;
  }
  if (upper_.empty()) upper_ = AnsiUpperCase(name_);
  return AnsiUpperCase(text) == upper_;
}

bool SameText(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Names are nearly always plain ASCII: fold byte by byte until a byte of a double-byte
  // character shows up; everything before it was single-byte characters in both texts, so
  // the rest starts on a character boundary in each.
  for (size_t i = 0; i < a.size(); ++i) {
    const unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    if ((ca | cb) >= 0x80) return CompareText(a.substr(i), b.substr(i)) == 0;
    if (ca != cb && AsciiUpper(static_cast<char>(ca)) != AsciiUpper(static_cast<char>(cb))) return false;
  }
  return true;
}

AnsiString StringOfChar(char c, Integer count) {
  return count <= 0 ? AnsiString() : AnsiString(static_cast<size_t>(count), c);
}

AnsiString AdjustLineBreaks(std::string_view s) {
  AnsiString r;
  r.reserve(s.size() + s.size() / 16);
  for (size_t i = 0; i < s.size();) {
    const char c = s[i];
    if (c == '\r' || c == '\n') {
      r.append("\r\n");
      const char other = c == '\r' ? '\n' : '\r';
      i += (i + 1 < s.size() && s[i + 1] == other) ? 2 : 1;
      continue;
    }
    const size_t n = CharSizeAt(s, i);  // a trail byte is never CR or LF, but keep pairs whole
    r.append(s.substr(i, n));
    i += n;
  }
  return r;
}
