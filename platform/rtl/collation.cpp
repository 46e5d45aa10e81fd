#include "platform/rtl/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/gbk.h"

// Sort key layout, as produced by AppendWideSortKey:
//
//   collator key      ICU's sort key at the requested strength, ending in its single 0x00
//   tie-break         the text's code units (folded to lower case by simple case folding
//                     when case is ignored), each in an order-preserving prefix-free code:
//                       u < 0x80            1 byte   u
//                       u < 0x2080          2 bytes  0x80 + (v >> 8), v & 0xFF   (v = u - 0x80)
//                       otherwise           3 bytes  0xA0, v >> 8, v & 0xFF      (v = u - 0x2080)
//
// An ICU key holds no 0x00 before its end, so two keys whose collator parts differ are ordered
// by those parts alone; equal collator parts leave the order to the tie-break, which is the
// code-unit order of the (folded) texts. CompareTexts below decides in exactly that way.

namespace {

// Chinese collation, pinned: the order of stored index keys depends on it. Chinese is
// ordered by pinyin, but after digits and Latin letters (the root script order): the
// locale's own script reordering, which would put Han first, is switched off.
constexpr const char* kCollationLocale = "zh";

// This thread's two collators, opened on first use and closed when the thread ends.
class ThreadCollators {
 public:
  ThreadCollators() = default;
  ThreadCollators(const ThreadCollators&) = delete;
  ThreadCollators& operator=(const ThreadCollators&) = delete;
  ~ThreadCollators() {
    if (caseSensitive_ != nullptr) ucol_close(caseSensitive_);
    if (ignoreCase_ != nullptr) ucol_close(ignoreCase_);
  }

  const UCollator* Get(bool ignoreCase) {
    UCollator*& c = ignoreCase ? ignoreCase_ : caseSensitive_;
    if (c == nullptr) c = Open(ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    return c;
  }

 private:
  static UCollator* Open(UColAttributeValue strength) {
    UErrorCode err = U_ZERO_ERROR;
    UCollator* c = ucol_open(kCollationLocale, &err);
    if (U_FAILURE(err) || c == nullptr) {
      throw EConvertError("The Chinese collation is not available (%s)", {u_errorName(err)});
    }
    ucol_setStrength(c, strength);
    const int32_t rootScriptOrder[] = {UCOL_REORDER_CODE_NONE};
    ucol_setReorderCodes(c, rootScriptOrder, 1, &err);
    if (U_FAILURE(err)) {
      ucol_close(c);
      throw EConvertError("The Chinese collation is not available (%s)", {u_errorName(err)});
    }
    return c;
  }

  UCollator* caseSensitive_ = nullptr;  // tertiary strength
  UCollator* ignoreCase_ = nullptr;     // secondary strength
};

const UCollator* Collator(bool ignoreCase) {
  thread_local ThreadCollators collators;
  return collators.Get(ignoreCase);
}

// Never a null pointer, even for an empty view: ICU rejects null text.
const UChar* UCharsOf(std::u16string_view s) { return s.empty() ? u"" : reinterpret_cast<const UChar*>(s.data()); }

// Lists the collator's contractions and prefix rules: each(text, length) for every text of
// several units, each(nullptr, 0) for single characters listed as a range (from, to in the
// last two arguments), and each(nullptr, -1) for an item too long to read. False when ICU
// cannot list them or each asks to stop by answering false.
template <typename Each>
bool ForEachContraction(const UCollator* coll, Each each) {
  UErrorCode err = U_ZERO_ERROR;
  USet* contractions = uset_openEmpty();
  ucol_getContractionsAndExpansions(coll, contractions, nullptr, true, &err);
  bool going = U_SUCCESS(err);
  for (int32_t i = 0, count = going ? uset_getItemCount(contractions) : 0; going && i < count; ++i) {
    UChar32 from = 0, to = 0;
    UChar text[64];
    UErrorCode itemErr = U_ZERO_ERROR;
    const int32_t length = uset_getItem(contractions, i, &from, &to, text, 64, &itemErr);
    if (U_FAILURE(itemErr)) going = each(nullptr, -1, from, to);
    else if (length <= 0) going = each(nullptr, 0, from, to);
    else going = each(text, length, from, to);
  }
  uset_close(contractions);
  return going;
}

// The simple case folding of the code point at i, with i advanced past it. Simple folding
// keeps one code point for one, so folded texts keep their lengths and the comparison agrees
// with WideUpperCase/WideLowerCase.
char32_t NextFolded(std::u16string_view s, size_t& i) {
  UChar32 c;
  const int32_t n = static_cast<int32_t>(s.size());
  int32_t k = static_cast<int32_t>(i);
  U16_NEXT(s.data(), k, n, c);
  i = static_cast<size_t>(k);
  return static_cast<char32_t>(u_foldCase(c, U_FOLD_CASE_DEFAULT));
}

// The tie-break of two texts the collator found equal: code-unit order, of the folded texts
// when case is ignored.
int TieBreak(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
  if (!ignoreCase) {
    const int r = a.compare(b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
  }
  char16_t fa[2], fb[2];
  size_t i = 0, j = 0;
  size_t na = 0, nb = 0, ia = 0, ib = 0;  // pending folded units of each side
  for (;;) {
    if (ia == na) {
      if (i == a.size()) {
        na = 0;
      } else {
        const char32_t c = NextFolded(a, i);
        na = U16_LENGTH(c) == 1 ? 1 : 2;
        if (na == 1) {
          fa[0] = static_cast<char16_t>(c);
        } else {
          fa[0] = static_cast<char16_t>(U16_LEAD(c));
          fa[1] = static_cast<char16_t>(U16_TRAIL(c));
        }
      }
      ia = 0;
    }
    if (ib == nb) {
      if (j == b.size()) {
        nb = 0;
      } else {
        const char32_t c = NextFolded(b, j);
        nb = U16_LENGTH(c) == 1 ? 1 : 2;
        if (nb == 1) {
          fb[0] = static_cast<char16_t>(c);
        } else {
          fb[0] = static_cast<char16_t>(U16_LEAD(c));
          fb[1] = static_cast<char16_t>(U16_TRAIL(c));
        }
      }
      ib = 0;
    }
    if (na == 0 || nb == 0) return na == nb ? 0 : (na == 0 ? -1 : 1);
    if (fa[ia] != fb[ib]) return fa[ia] < fb[ib] ? -1 : 1;
    ++ia;
    ++ib;
  }
}

Integer CompareTexts(std::u16string_view a, std::u16string_view b, bool ignoreCase) {
  const UCollationResult r = ucol_strcoll(Collator(ignoreCase), UCharsOf(a), static_cast<int32_t>(a.size()),
                                          UCharsOf(b), static_cast<int32_t>(b.size()));
  if (r == UCOL_LESS) return -1;
  if (r == UCOL_GREATER) return 1;
  return TieBreak(a, b, ignoreCase);
}

// GBK text as UTF-16 in a buffer of this thread, reused from call to call (slot 0 or 1, so
// that both sides of a comparison can be held at once). Valid until the next call with the
// same slot on this thread.
std::u16string_view AnsiAsWide(std::string_view s, int slot) {
  thread_local std::u16string buffers[2];
  std::u16string& buf = buffers[slot];
  if (buf.size() < s.size()) buf.resize(s.size());
  const size_t n = AnsiToWideInto(s, buf.data(), buf.size());
  return std::u16string_view(buf.data(), n);
}

// Texts of ASCII characters alone compare by a table of their collation weights, without
// a conversion or a call into ICU. Each such character is one collation element (or none)
// that joins no neighbour in a contraction, so the collator's comparison is the comparison of
// the texts' primary weights in turn (zero weights left out), then of their secondary, then
// (case-sensitive) of their tertiary weights; the tie-break for ASCII is their byte order,
// A-Z folded to a-z when case is ignored. The table holds each weight's rank among the
// ASCII characters' weights of its level (0: none at that level). Characters that do not
// fit this form (and every byte from 0x80) are marked, and texts holding them take the
// general way.
class AsciiWeights {
 public:
  // nullptr when the collator's settings or elements do not allow the shortcut.
  static const AsciiWeights* Get() {
    static const std::unique_ptr<AsciiWeights> table = Build();
    return table.get();
  }

  // Whether s consists of characters of the table alone.
  bool Covers(std::string_view s) const {
    size_t i = 0;
    if (allAscii_) {
      // Every ASCII character is simple: eight bytes at a time show whether one is not ASCII.
      for (; i + 8 <= s.size(); i += 8) {
        UInt64 word;
        std::memcpy(&word, s.data() + i, 8);
        if (word & 0x8080808080808080ull) return false;
      }
    }
    for (; i < s.size(); ++i)
      if (!simple_[static_cast<Byte>(s[i])]) return false;
    return true;
  }

  // The comparison of CompareTexts for texts that Covers.
  Integer Compare(std::string_view a, std::string_view b, bool ignoreCase) const {
    // A shared beginning adds the same weights to both sides at every level.
    const size_t n = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < n && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return 0;
    a.remove_prefix(i);
    b.remove_prefix(i);
    for (int level = 0; level < (ignoreCase ? 2 : 3); ++level)
      if (const Integer r = CompareLevel(rank_[level], a, b)) return r;
    // Equal to the collator: the code units decide (of the folded texts, ignoring case).
    for (size_t k = 0; k < std::min(a.size(), b.size()); ++k) {
      Byte x = static_cast<Byte>(a[k]), y = static_cast<Byte>(b[k]);
      if (ignoreCase) {
        if (x >= 'A' && x <= 'Z') x += 0x20;
        if (y >= 'A' && y <= 'Z') y += 0x20;
      }
      if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
  }

 private:
  static Integer CompareLevel(const Byte* rank, std::string_view a, std::string_view b) {
    size_t i = 0, j = 0;
    for (;;) {
      while (i < a.size() && rank[static_cast<Byte>(a[i])] == 0) ++i;
      while (j < b.size() && rank[static_cast<Byte>(b[j])] == 0) ++j;
      if (i == a.size() || j == b.size()) return i == a.size() && j == b.size() ? 0 : (i == a.size() ? -1 : 1);
      const Byte x = rank[static_cast<Byte>(a[i++])], y = rank[static_cast<Byte>(b[j++])];
      if (x != y) return x < y ? -1 : 1;
    }
  }

  static std::unique_ptr<AsciiWeights> Build();

  bool simple_[256] = {};   // the byte is an ASCII character of the form above
  bool allAscii_ = false;   // every ASCII character is
  Byte rank_[3][256] = {};  // primary, secondary and tertiary rank of each
};

std::unique_ptr<AsciiWeights> AsciiWeights::Build() {
  const UCollator* coll = Collator(false);
  UErrorCode err = U_ZERO_ERROR;
  // The weights are compared level by level only with these settings.
  if (ucol_getAttribute(coll, UCOL_ALTERNATE_HANDLING, &err) != UCOL_NON_IGNORABLE ||
      ucol_getAttribute(coll, UCOL_NORMALIZATION_MODE, &err) != UCOL_OFF ||
      ucol_getAttribute(coll, UCOL_NUMERIC_COLLATION, &err) != UCOL_OFF ||
      ucol_getAttribute(coll, UCOL_FRENCH_COLLATION, &err) != UCOL_OFF ||
      ucol_getAttribute(coll, UCOL_CASE_LEVEL, &err) != UCOL_OFF ||
      ucol_getAttribute(coll, UCOL_CASE_FIRST, &err) != UCOL_OFF || U_FAILURE(err)) {
    return nullptr;
  }
  auto table = std::make_unique<AsciiWeights>();
  Cardinal weights[3][128] = {};
  UCollationElements* it = ucol_openElements(coll, UCharsOf({}), 0, &err);
  if (U_FAILURE(err)) return nullptr;
  for (unsigned c = 0; c < 0x80; ++c) {
    const char16_t text[1] = {static_cast<char16_t>(c)};
    ucol_setText(it, reinterpret_cast<const UChar*>(text), 1, &err);
    std::vector<Cardinal> elements;
    for (int32_t ce; U_SUCCESS(err) && (ce = ucol_next(it, &err)) != UCOL_NULLORDER;)
      elements.push_back(static_cast<Cardinal>(ce));
    if (U_FAILURE(err)) break;
    if (elements.size() > 1 || (elements.size() == 1 && (elements[0] & 0xC0) == 0xC0)) continue;  // expands
    const Cardinal e = elements.empty() ? 0 : elements[0];
    weights[0][c] = e >> 16;
    weights[1][c] = (e >> 8) & 0xFF;
    weights[2][c] = e & 0x3F;  // without the case bits, which count only with a case order set
    table->simple_[c] = true;
  }
  ucol_closeElements(it);
  if (U_FAILURE(err)) return nullptr;
  // A character that a contraction or a prefix rule joins to another ASCII character is not
  // simple.
  const bool listed = ForEachContraction(coll, [&table](const UChar* text, int32_t length, UChar32 from, UChar32 to) {
    if (length < 0) return false;
    if (length == 0) {
      for (UChar32 c = from; c <= to && c < 0x80; ++c) table->simple_[c] = false;
      return true;
    }
    // One that needs a character outside ASCII never applies to these texts (the pinyin
    // letters with their tone marks, say).
    if (std::all_of(text, text + length, [](UChar u) { return u < 0x80; }))
      for (int32_t k = 0; k < length; ++k) table->simple_[text[k]] = false;
    return true;
  });
  if (!listed) return nullptr;
  table->allAscii_ = std::all_of(table->simple_, table->simple_ + 0x80, [](bool simple) { return simple; });
  for (int level = 0; level < 3; ++level) {
    std::vector<Cardinal> distinct;
    for (unsigned c = 0; c < 0x80; ++c)
      if (table->simple_[c] && weights[level][c] != 0) distinct.push_back(weights[level][c]);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (unsigned c = 0; c < 0x80; ++c) {
      if (!table->simple_[c] || weights[level][c] == 0) continue;
      table->rank_[level][c] = static_cast<Byte>(
          1 + (std::lower_bound(distinct.begin(), distinct.end(), weights[level][c]) - distinct.begin()));
    }
  }
  return table;
}

// The ASCII table once it pays: making it takes some 25 ms (most of it ICU listing its
// contractions), about what 50,000 comparisons the general way cost, so a thread makes it
// (for all) only after that many comparisons; a program that compares little never does.
const AsciiWeights* AsciiTable() {
  constexpr unsigned kComparisonsBeforeTable = 50000;
  static std::atomic<bool> made{false};
  if (made.load(std::memory_order_acquire)) return AsciiWeights::Get();
  thread_local unsigned comparisons = 0;
  if (++comparisons < kComparisonsBeforeTable) return nullptr;
  const AsciiWeights* table = AsciiWeights::Get();
  made.store(true, std::memory_order_release);
  return table;
}

// CompareTexts of two GBK texts.
Integer CompareAnsiTexts(std::string_view a, std::string_view b, bool ignoreCase) {
  const AsciiWeights* ascii = AsciiTable();
  if (ascii != nullptr && ascii->Covers(a) && ascii->Covers(b)) return ascii->Compare(a, b, ignoreCase);
  return CompareTexts(AnsiAsWide(a, 0), AnsiAsWide(b, 1), ignoreCase);
}

Integer ToAnswer(Integer sign) { return sign < 0 ? CSTR_LESS_THAN : (sign > 0 ? CSTR_GREATER_THAN : CSTR_EQUAL); }

// Writes the tie-break code of u at p (see the layout above); returns the byte after it.
char* PutTieBreakUnit(char16_t u, char* p) {
  if (u < 0x80) {
    *p++ = static_cast<char>(u);
  } else if (u < 0x2080) {
    const unsigned v = u - 0x80u;
    *p++ = static_cast<char>(0x80 + (v >> 8));
    *p++ = static_cast<char>(v & 0xFF);
  } else {
    const unsigned v = u - 0x2080u;
    *p++ = static_cast<char>(0xA0);
    *p++ = static_cast<char>(v >> 8);
    *p++ = static_cast<char>(v & 0xFF);
  }
  return p;
}

// Writes the tie-break part of the key of s at p; returns the byte after it.
// REQUIRES: 6 * s.size() bytes of room at p (three a unit, six should folding ever turn
// one unit into a pair).
char* PutTieBreak(std::u16string_view s, bool ignoreCase, char* p) {
  if (!ignoreCase) {
    for (char16_t u : s) p = PutTieBreakUnit(u, p);
    return p;
  }
  for (size_t i = 0; i < s.size();) {
    const char16_t u = s[i];
    if (u < 0x80) {  // the common case, folded here without a call
      *p++ = static_cast<char>(u >= u'A' && u <= u'Z' ? u + 0x20 : u);
      ++i;
      continue;
    }
    const char32_t c = NextFolded(s, i);
    if (U16_LENGTH(c) == 1) {
      p = PutTieBreakUnit(static_cast<char16_t>(c), p);
    } else {
      p = PutTieBreakUnit(static_cast<char16_t>(U16_LEAD(c)), p);
      p = PutTieBreakUnit(static_cast<char16_t>(U16_TRAIL(c)), p);
    }
  }
  return p;
}

}  // namespace

Integer CompareStringW(Cardinal /*locale*/, Cardinal flags, const WideChar* s1, Integer len1, const WideChar* s2,
                       Integer len2) {
  if (len1 < -1 || len2 < -1) return 0;
  if ((s1 == nullptr && len1 != 0) || (s2 == nullptr && len2 != 0)) return 0;
  const std::u16string_view a = len1 == -1 ? std::u16string_view(s1) : std::u16string_view(s1, static_cast<size_t>(len1));
  const std::u16string_view b = len2 == -1 ? std::u16string_view(s2) : std::u16string_view(s2, static_cast<size_t>(len2));
  return ToAnswer(CompareTexts(a, b, (flags & NORM_IGNORECASE) != 0));
}

Integer CompareStringA(Cardinal /*locale*/, Cardinal flags, const char* s1, Integer len1, const char* s2,
                       Integer len2) {
  if (len1 < -1 || len2 < -1) return 0;
  if ((s1 == nullptr && len1 != 0) || (s2 == nullptr && len2 != 0)) return 0;
  const std::string_view a = len1 == -1 ? std::string_view(s1) : std::string_view(s1, static_cast<size_t>(len1));
  const std::string_view b = len2 == -1 ? std::string_view(s2) : std::string_view(s2, static_cast<size_t>(len2));
  return ToAnswer(CompareAnsiTexts(a, b, (flags & NORM_IGNORECASE) != 0));
}

Integer AnsiCompareStr(std::string_view a, std::string_view b) { return CompareAnsiTexts(a, b, false); }

Integer AnsiCompareText(std::string_view a, std::string_view b) { return CompareAnsiTexts(a, b, true); }

bool AnsiSameStr(std::string_view a, std::string_view b) { return AnsiCompareStr(a, b) == 0; }

bool AnsiSameText(std::string_view a, std::string_view b) { return AnsiCompareText(a, b) == 0; }

Integer WideCompareStr(std::u16string_view a, std::u16string_view b) { return CompareTexts(a, b, false); }

Integer WideCompareText(std::u16string_view a, std::u16string_view b) { return CompareTexts(a, b, true); }

bool WideSameStr(std::u16string_view a, std::u16string_view b) { return WideCompareStr(a, b) == 0; }

bool WideSameText(std::u16string_view a, std::u16string_view b) { return WideCompareText(a, b) == 0; }

size_t AppendWideSortKey(std::u16string_view s, bool ignoreCase, std::string& out) {
  // The key is built in a scratch buffer of this thread that only ever grows, and appended
  // once: growing out piecemeal would fill it with zeros first, which costs as much as a
  // good part of the collation itself.
  thread_local std::vector<char> scratch(256);
  const UCollator* coll = Collator(ignoreCase);
  const int32_t len = static_cast<int32_t>(s.size());
  const size_t tieBreakRoom = 6 * s.size();
  if (scratch.size() < tieBreakRoom + 64) scratch.resize(tieBreakRoom + 64);
  int32_t room = static_cast<int32_t>(scratch.size() - tieBreakRoom);
  int32_t n = ucol_getSortKey(coll, UCharsOf(s), len, reinterpret_cast<uint8_t*>(scratch.data()), room);
  if (n > room) {  // n counts the key's final 0x00
    scratch.resize(static_cast<size_t>(n) + tieBreakRoom);
    room = n;
    n = ucol_getSortKey(coll, UCharsOf(s), len, reinterpret_cast<uint8_t*>(scratch.data()), room);
  }
  const char* end = PutTieBreak(s, ignoreCase, scratch.data() + n);
  const size_t size = static_cast<size_t>(end - scratch.data());
  out.append(scratch.data(), size);
  return size;
}

size_t AppendAnsiSortKey(std::string_view s, bool ignoreCase, std::string& out) {
  return AppendWideSortKey(AnsiAsWide(s, 0), ignoreCase, out);
}

std::string WideSortKey(std::u16string_view s, bool ignoreCase) {
  std::string key;
  AppendWideSortKey(s, ignoreCase, key);
  return key;
}

std::string AnsiSortKey(std::string_view s, bool ignoreCase) {
  std::string key;
  AppendAnsiSortKey(s, ignoreCase, key);
  return key;
}

namespace {

// One text of a bulk sort: its key's first eight bytes as a big-endian number, so that most
// comparisons are one integer comparison, and the whole key for the rest.
struct KeyEntry {
  UInt64 prefix;     // the key's first eight bytes, big-endian, zero-padded
  const char* key;   // the whole key, in the owning worker's buffer
  size_t length;     // bytes of the key
  size_t index;      // the text's index in the input
};

bool KeyLess(const KeyEntry& a, const KeyEntry& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  const int r = std::memcmp(a.key, b.key, std::min(a.length, b.length));
  if (r != 0) return r < 0;
  if (a.length != b.length) return a.length < b.length;
  return a.index < b.index;
}

bool KeyEqual(const KeyEntry& a, const KeyEntry& b) {
  return a.prefix == b.prefix && a.length == b.length && std::memcmp(a.key, b.key, a.length) == 0;
}

UInt64 KeyPrefix(const char* key, size_t length) {
  UInt64 p = 0;
  for (size_t i = 0; i < 8; ++i) p = (p << 8) | (i < length ? static_cast<unsigned char>(key[i]) : 0u);
  return p;
}

// Runs fn(worker) for worker = 0..count-1, on count - 1 new threads and the calling one.
template <typename Fn>
void RunWorkers(unsigned count, Fn fn) {
  std::vector<std::thread> threads;
  threads.reserve(count - 1);
  for (unsigned w = 1; w < count; ++w) threads.emplace_back(fn, w);
  fn(0u);
  for (std::thread& t : threads) t.join();
}

}  // namespace

std::vector<size_t> AnsiSortOrder(const std::vector<std::string_view>& texts, bool ignoreCase, bool unique,
                                  unsigned threads, const std::function<void()>& between) {
  auto turn = [&] {
    if (between) between();
  };
  // A turn within a stage runs on the calling thread (worker 0) while the others work: what
  // it raises is kept until they have stopped.
  std::atomic<bool> stop{false};
  std::exception_ptr failure;
  auto turnWithin = [&](unsigned w, size_t i) {
    if (w != 0 || !between || (i & 4095u) != 4095u) return;
    try {
      between();
    } catch (...) {
      failure = std::current_exception();
      stop.store(true, std::memory_order_relaxed);
    }
  };
  auto passOn = [&] {
    if (failure) std::rethrow_exception(failure);
  };
  const size_t n = texts.size();
  // Threads pay off only for sizeable slices; the split never changes the result, since
  // equal keys are ordered by input index.
  constexpr size_t kMinPerWorker = 8192;
  size_t workers = threads != 0 ? std::min<size_t>(threads, n)
                                : std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()), n / kMinPerWorker);
  workers = std::clamp<size_t>(workers, 1, 256);  // bucket numbers must fit in a Word
  const unsigned workerCount = static_cast<unsigned>(workers);

  // Left uninitialised: the workers fill every entry, and take the page faults of doing so.
  std::unique_ptr<KeyEntry[]> entries = std::make_unique_for_overwrite<KeyEntry[]>(n);
  std::vector<std::string> buffers(workers);  // each worker's keys, back to back
  std::vector<size_t> bounds(workers + 1);    // worker w makes the keys of texts bounds[w] .. bounds[w+1]-1
  for (size_t w = 0; w <= workers; ++w) bounds[w] = n * w / workers;

  RunWorkers(workerCount, [&](unsigned w) {
    std::string& buf = buffers[w];
    size_t textBytes = 0;
    for (size_t i = bounds[w]; i < bounds[w + 1]; ++i) textBytes += texts[i].size();
    buf.reserve(textBytes * 3 + (bounds[w + 1] - bounds[w]) * 8);  // keys run about 2.5 times the text
    std::vector<size_t> offsets;  // the buffer moves while it grows: pointers are set afterwards
    offsets.reserve(bounds[w + 1] - bounds[w]);
    for (size_t i = bounds[w]; i < bounds[w + 1]; ++i) {
      if (stop.load(std::memory_order_relaxed)) return;
      turnWithin(w, i);
      offsets.push_back(buf.size());
      AppendAnsiSortKey(texts[i], ignoreCase, buf);
    }
    for (size_t i = bounds[w]; i < bounds[w + 1]; ++i) {
      const size_t start = offsets[i - bounds[w]];
      const size_t end = i + 1 < bounds[w + 1] ? offsets[i + 1 - bounds[w]] : buf.size();
      const char* key = buf.data() + start;
      entries[i] = KeyEntry{KeyPrefix(key, end - start), key, end - start, i};
    }
  });
  passOn();
  turn();

  if (workers == 1) {
    std::sort(entries.get(), entries.get() + n, KeyLess);
  } else {
    // Sample sort: splitters taken from a sorted sample cut the entries into buckets of
    // about equal size, which the workers then sort on their own; no merging pass is left.
    const size_t bucketCount = workers * 8;
    constexpr size_t kOversampling = 32;
    std::vector<KeyEntry> sample;
    const size_t sampleSize = bucketCount * kOversampling;
    sample.reserve(sampleSize);
    for (size_t i = 0; i < sampleSize; ++i) sample.push_back(entries[(i * n) / sampleSize]);
    std::sort(sample.begin(), sample.end(), KeyLess);
    std::vector<KeyEntry> splitters;  // bucket b holds the entries after splitters[b-1] up to splitters[b]
    for (size_t b = 1; b < bucketCount; ++b) splitters.push_back(sample[b * kOversampling - 1]);

    std::vector<Word> bucketOf(n);
    std::vector<size_t> counts(workers * bucketCount, 0);  // entries of worker w in bucket b at [w * bucketCount + b]
    RunWorkers(workerCount, [&](unsigned w) {
      size_t* count = counts.data() + w * bucketCount;
      for (size_t i = bounds[w]; i < bounds[w + 1]; ++i) {
        const size_t b = static_cast<size_t>(
            std::upper_bound(splitters.begin(), splitters.end(), entries[i], KeyLess) - splitters.begin());
        bucketOf[i] = static_cast<Word>(b);
        ++count[b];
      }
    });
    turn();
    std::vector<size_t> bucketStart(bucketCount + 1, 0);
    std::vector<size_t> next(workers * bucketCount);  // where worker w puts its next entry of bucket b
    size_t at = 0;
    for (size_t b = 0; b < bucketCount; ++b) {
      bucketStart[b] = at;
      for (size_t w = 0; w < workers; ++w) {
        next[w * bucketCount + b] = at;
        at += counts[w * bucketCount + b];
      }
    }
    bucketStart[bucketCount] = n;
    std::unique_ptr<KeyEntry[]> sorted = std::make_unique_for_overwrite<KeyEntry[]>(n);
    RunWorkers(workerCount, [&](unsigned w) {
      size_t* slot = next.data() + w * bucketCount;
      for (size_t i = bounds[w]; i < bounds[w + 1]; ++i) sorted[slot[bucketOf[i]]++] = entries[i];
    });
    turn();
    std::atomic<size_t> nextBucket{0};
    RunWorkers(workerCount, [&](unsigned w) {
      for (size_t b; !stop.load(std::memory_order_relaxed) && (b = nextBucket.fetch_add(1)) < bucketCount;) {
        std::sort(sorted.get() + bucketStart[b], sorted.get() + bucketStart[b + 1], KeyLess);
        turnWithin(w, 4095);
      }
    });
    passOn();
    entries.swap(sorted);
  }
  turn();

  // The indexes in order, each worker taking a slice of the sorted entries; with unique an
  // entry equal to the one before it (maybe in the previous slice) is left out.
  std::vector<std::vector<size_t>> parts(workers);
  RunWorkers(workerCount, [&](unsigned w) {
    std::vector<size_t>& part = parts[w];
    part.reserve(bounds[w + 1] - bounds[w]);
    for (size_t i = bounds[w]; i < bounds[w + 1]; ++i) {
      if (unique && i > 0 && KeyEqual(entries[i], entries[i - 1])) continue;
      part.push_back(entries[i].index);
    }
  });
  std::vector<size_t> order;
  if (workers == 1) return std::move(parts[0]);
  size_t total = 0;
  for (const std::vector<size_t>& part : parts) total += part.size();
  order.reserve(total);
  for (const std::vector<size_t>& part : parts) order.insert(order.end(), part.begin(), part.end());
  return order;
}

// ---- Order prefixes ------------------------------------------------------------------------
//
// A prefix is the text's sequence of primary (base) weights, each written as a code of 1 or
// 3 bytes, cut after 84 bits and padded with zero bits. The codes keep the order of the
// weights and no code is the start of another, so the byte order of two code sequences is
// the order of their weight sequences, which is how the collator compares texts first; a
// text whose weights end sorts before every longer one, as zero padding does.
//   1 byte   c                 a weight that some ASCII character has (1..0xFE, in order)
//   3 bytes  g, i >> 8, i & 0xFF   any other weight: g is the escape byte of the run of such
//                              weights between two ASCII ones, i (from 1) its place in it
//
// The weights of a character come from the collator's elements of it alone, looked up in a
// table of every GBK character. That holds unless a contraction joins it to its neighbour
// (the pinyin of 沈阳 and 重庆, Catalan "l·"); a text that holds the later character of such a
// contraction, or bytes that are no GBK character, takes its weights from the collator's
// elements of the whole text instead.

namespace {

constexpr size_t kPrefixBytes = 11;  // 84 bits: 10 bytes and the upper half of the 11th

class PrefixTable {
 public:
  struct Entry {
    Byte Size = 0;       // bytes of Code
    bool Whole = false;  // the weights need the whole text (see above)
    Byte Code[14] = {};  // the codes of the character's weights
  };

  // The table, built on first use; null when the collator cannot be described so.
  static const PrefixTable* Get() {
    static const std::unique_ptr<PrefixTable> table = Build();
    return table.get();
  }

  const Entry& Single(Byte b) const { return single_[b]; }
  const Entry& Pair(Byte lead, Byte trail) const { return pairs_[(lead - 0x81u) * 256u + trail]; }
  // Characters after the window that a contraction may join to its last one.
  size_t Lookahead() const { return lookahead_; }
  // Appends the code of primary weight p to out; false when p is not one of the table's.
  bool AppendCode(Cardinal p, Byte* out, size_t& size) const {
    const auto it = std::lower_bound(weights_.begin(), weights_.end(), p);
    if (it == weights_.end() || *it != p) return false;
    const Entry& code = codes_[static_cast<size_t>(it - weights_.begin())];
    std::memcpy(out + size, code.Code, code.Size);
    size += code.Size;
    return true;
  }

 private:
  static std::unique_ptr<PrefixTable> Build();

  Entry single_[128];
  std::vector<Entry> pairs_ = std::vector<Entry>(126 * 256);
  std::vector<Cardinal> weights_;  // every primary weight of a GBK character, ascending
  std::vector<Entry> codes_;     // the code of each
  size_t lookahead_ = 1;
};

// The primary weights of the collation elements of the text it was set to, in order, 32
// bits each.
std::vector<Cardinal> PrimaryWeights(UCollationElements* it) {
  std::vector<Cardinal> weights;
  UErrorCode err = U_ZERO_ERROR;
  bool last = false;  // the element before had a primary weight
  for (int32_t ce; (ce = ucol_next(it, &err)) != UCOL_NULLORDER && U_SUCCESS(err);) {
    const auto e = static_cast<Cardinal>(ce);
    if ((e & 0xC0) == 0xC0) {  // a continuation: the lower 16 bits of the weight before
      if (last) weights.back() |= e >> 16;
      continue;
    }
    last = (e >> 16) != 0;
    if (last) weights.push_back(e & 0xFFFF0000u);
  }
  return weights;
}

// The same for s, by elements of its own.
std::vector<Cardinal> PrimaryWeights(const UCollator* coll, std::u16string_view s) {
  UErrorCode err = U_ZERO_ERROR;
  UCollationElements* it = ucol_openElements(coll, UCharsOf(s), static_cast<int32_t>(s.size()), &err);
  if (U_FAILURE(err)) return {};
  std::vector<Cardinal> weights = PrimaryWeights(it);
  ucol_closeElements(it);
  return weights;
}

std::unique_ptr<PrefixTable> PrefixTable::Build() {
  const UCollator* coll = Collator(true);
  UErrorCode err = U_ZERO_ERROR;
  // The elements are the weights compared only with these settings.
  if (ucol_getAttribute(coll, UCOL_ALTERNATE_HANDLING, &err) != UCOL_NON_IGNORABLE ||
      ucol_getAttribute(coll, UCOL_NORMALIZATION_MODE, &err) != UCOL_OFF ||
      ucol_getAttribute(coll, UCOL_NUMERIC_COLLATION, &err) != UCOL_OFF || U_FAILURE(err)) {
    return nullptr;
  }
  int32_t reorder[4];
  if (ucol_getReorderCodes(coll, reorder, 4, &err) != 0 || U_FAILURE(err)) return nullptr;

  auto table = std::make_unique<PrefixTable>();
  // Every GBK character: its text, its weights and its entry.
  struct Char {
    std::u16string Text;
    std::vector<Cardinal> Weights;
    PrefixTable::Entry* Entry;
  };
  std::vector<Char> chars;
  chars.reserve(0x80 + 126 * 190);  // every single byte and every possible pair
  std::vector<char32_t> points;  // the code point of each of chars
  for (unsigned b = 0; b < 0x80; ++b) {
    chars.push_back({std::u16string(1, static_cast<char16_t>(b)), {}, &table->single_[b]});
    points.push_back(b);
  }
  char16_t unit[4];
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      PrefixTable::Entry& entry = table->pairs_[(lead - 0x81u) * 256u + trail];
      entry.Whole = true;  // until it proves to be one known character
      if (trail == 0x7F) continue;
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const size_t n = AnsiToWideInto(std::string_view(bytes, 2), unit, 4);
      char32_t c = 0;
      if (n == 1 && !U16_IS_SURROGATE(unit[0])) c = unit[0];
      if (n == 2 && U16_IS_LEAD(unit[0]) && U16_IS_TRAIL(unit[1])) c = U16_GET_SUPPLEMENTARY(unit[0], unit[1]);
      if (c == 0 || c == 0xFFFD || c == 0x1A) continue;
      entry.Whole = false;
      chars.push_back({std::u16string(unit, n), {}, &entry});
      points.push_back(c);
    }
  }
  std::vector<Cardinal> all;
  all.reserve(chars.size() * 2);
  {
    // One set of elements serves every character in turn, rather than one opened (and
    // allocated) per character.
    UCollationElements* it = ucol_openElements(coll, UCharsOf({}), 0, &err);
    if (U_FAILURE(err)) return nullptr;
    for (Char& c : chars) {
      ucol_setText(it, UCharsOf(c.Text), static_cast<int32_t>(c.Text.size()), &err);
      if (U_FAILURE(err)) break;
      c.Weights = PrimaryWeights(it);
      all.insert(all.end(), c.Weights.begin(), c.Weights.end());
    }
    ucol_closeElements(it);
    if (U_FAILURE(err)) return nullptr;
  }

  // Contractions of GBK characters: their later characters take the whole text's weights.
  std::vector<char32_t> sorted = points;
  std::sort(sorted.begin(), sorted.end());
  const auto isGbk = [&sorted](char32_t c) { return std::binary_search(sorted.begin(), sorted.end(), c); };
  std::vector<char32_t> later;
  const bool listed = ForEachContraction(coll, [&](const UChar* text, int32_t length, UChar32, UChar32) {
    if (length <= 0) return true;  // a range of single characters: no contraction
    std::vector<char32_t> cps;
    for (int32_t k = 0; k < length;) {
      UChar32 c;
      U16_NEXT(text, k, length, c);
      cps.push_back(static_cast<char32_t>(c));
    }
    if (!std::all_of(cps.begin(), cps.end(), isGbk)) return true;  // never in GBK text
    later.insert(later.end(), cps.begin() + 1, cps.end());
    table->lookahead_ = std::max(table->lookahead_, cps.size() - 1);
    // Its weights are codes too.
    const std::u16string whole(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length));
    const std::vector<Cardinal> w = PrimaryWeights(coll, whole);
    all.insert(all.end(), w.begin(), w.end());
    return true;
  });
  if (!listed) return nullptr;
  std::sort(later.begin(), later.end());
  // Bytes that are no GBK character: what the conversion makes of them (U+FFFD, private
  // use characters), alone or before a byte that cannot end a character.
  for (unsigned b = 0x80; b <= 0xFF; ++b) {
    for (const char after : {'\0', ' '}) {
      const char bytes[2] = {static_cast<char>(b), after};
      try {
        const std::vector<Cardinal> w = PrimaryWeights(coll, AnsiAsWide(std::string_view(bytes, after ? 2 : 1), 0));
        all.insert(all.end(), w.begin(), w.end());
      } catch (const Exception&) {
        // Not converted: neither is a text that holds it, nor is its key made.
      }
    }
  }

  // The codes, weight by weight in ascending order.
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  if (!all.empty() && all.front() == 0) all.erase(all.begin());
  std::vector<Cardinal> ascii;
  for (unsigned b = 0x20; b < 0x7F; ++b) {
    if (chars[b].Weights.size() == 1) ascii.push_back(chars[b].Weights[0]);
  }
  std::sort(ascii.begin(), ascii.end());
  table->weights_ = all;
  table->codes_.resize(all.size());
  unsigned lastByte = 0;   // the last first byte given out
  unsigned inRun = 0;      // the place in the current run of non-ASCII weights; 0 outside one
  for (size_t k = 0; k < all.size(); ++k) {
    PrefixTable::Entry& code = table->codes_[k];
    if (std::binary_search(ascii.begin(), ascii.end(), all[k])) {
      code.Size = 1;
      code.Code[0] = static_cast<Byte>(++lastByte);
      inRun = 0;
    } else {
      if (inRun == 0) ++lastByte;
      ++inRun;
      if (inRun > 0xFFFF) return nullptr;
      code.Size = 3;
      code.Code[0] = static_cast<Byte>(lastByte);
      code.Code[1] = static_cast<Byte>(inRun >> 8);
      code.Code[2] = static_cast<Byte>(inRun & 0xFF);
    }
    if (lastByte > 0xFE) return nullptr;
  }

  // Each character's entry; and a check that the single weights order the characters as
  // the collator does (equal weights: equal at the first level).
  UCollator* primary = ucol_clone(coll, &err);
  if (U_FAILURE(err) || primary == nullptr) return nullptr;
  ucol_setStrength(primary, UCOL_PRIMARY);
  std::vector<const Char*> singles;
  for (size_t k = 0; k < chars.size(); ++k) {
    Char& c = chars[k];
    PrefixTable::Entry& entry = *c.Entry;
    if (std::binary_search(later.begin(), later.end(), points[k])) entry.Whole = true;
    size_t size = 0;
    for (Cardinal w : c.Weights) {
      if (size + 3 > sizeof entry.Code || !table->AppendCode(w, entry.Code, size)) {
        entry.Whole = true;
        size = 0;
        break;
      }
    }
    entry.Size = static_cast<Byte>(size);
    if (c.Weights.size() == 1 && !entry.Whole) singles.push_back(&c);
  }
  std::sort(singles.begin(), singles.end(), [](const Char* a, const Char* b) { return a->Weights[0] < b->Weights[0]; });
  bool agrees = true;
  for (size_t k = 1; k < singles.size() && agrees; ++k) {
    const Char& a = *singles[k - 1];
    const Char& b = *singles[k];
    const UCollationResult r = ucol_strcoll(primary, UCharsOf(a.Text), static_cast<int32_t>(a.Text.size()),
                                            UCharsOf(b.Text), static_cast<int32_t>(b.Text.size()));
    agrees = r == (a.Weights[0] == b.Weights[0] ? UCOL_EQUAL : UCOL_LESS);
  }
  ucol_close(primary);
  if (!agrees) return nullptr;
  return table;
}

// The prefix of the code bytes in bytes[0..size) (size <= kPrefixBytes + the longest code).
// The prefix of the code bytes at bytes, which are zero after the codes written.
void PackPrefix(const Byte* bytes, TOrderPrefix& prefix) {
  UInt64 high = 0;
  for (size_t i = 0; i < 8; ++i) high = (high << 8) | bytes[i];
  prefix.High = high;
  prefix.Low = (Cardinal{bytes[8]} << 12) | (Cardinal{bytes[9]} << 4) | (bytes[10] >> 4);
}

// The prefix from the collator's elements of the whole text.
bool WholeTextPrefix(const PrefixTable& table, std::string_view s, TOrderPrefix& prefix) {
  const std::vector<Cardinal> weights = PrimaryWeights(Collator(true), AnsiAsWide(s, 0));
  Byte bytes[kPrefixBytes + 16] = {};
  size_t size = 0;
  for (Cardinal w : weights) {
    if (size >= kPrefixBytes) break;
    if (!table.AppendCode(w, bytes, size)) return false;
  }
  PackPrefix(bytes, prefix);
  return true;
}

}  // namespace

void PrepareOrderPrefixes() { PrefixTable::Get(); }

bool AnsiOrderPrefix(std::string_view s, TOrderPrefix& prefix) {
  const PrefixTable* table = PrefixTable::Get();
  if (table == nullptr) return false;
  // Each character's code is copied whole with the zeros after it, a copy of one size the
  // compiler makes without a call; so the bytes after the last code stay zero.
  Byte bytes[kPrefixBytes + sizeof PrefixTable::Entry::Code] = {};
  size_t size = 0;
  size_t beyond = 0;  // characters looked at after the window filled
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<Byte>(s[i]);
    const PrefixTable::Entry* e;
    if (b < 0x80) {
      e = &table->Single(b);
      i += 1;
    } else if (i + 1 < s.size() && IsLeadByte(s[i]) && IsTrailByte(s[i + 1])) {
      e = &table->Pair(b, static_cast<Byte>(s[i + 1]));
      i += 2;
    } else {
      return WholeTextPrefix(*table, s, prefix);  // a byte that is no character
    }
    if (e->Whole) return WholeTextPrefix(*table, s, prefix);
    if (size >= kPrefixBytes) {
      if (++beyond >= table->Lookahead()) break;
      continue;
    }
    std::memcpy(bytes + size, e->Code, sizeof e->Code);
    size += e->Size;
  }
  PackPrefix(bytes, prefix);
  return true;
}
