#include "platform/rtl/collation.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>

#include "platform/rtl/codepage.h"
#include "platform/rtl/exceptions.h"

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
  return ToAnswer(CompareTexts(AnsiAsWide(a, 0), AnsiAsWide(b, 1), (flags & NORM_IGNORECASE) != 0));
}

Integer AnsiCompareStr(std::string_view a, std::string_view b) {
  return CompareTexts(AnsiAsWide(a, 0), AnsiAsWide(b, 1), false);
}

Integer AnsiCompareText(std::string_view a, std::string_view b) {
  return CompareTexts(AnsiAsWide(a, 0), AnsiAsWide(b, 1), true);
}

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
                                  unsigned threads) {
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
    std::atomic<size_t> nextBucket{0};
    RunWorkers(workerCount, [&](unsigned) {
      for (size_t b; (b = nextBucket.fetch_add(1)) < bucketCount;) {
        std::sort(sorted.get() + bucketStart[b], sorted.get() + bucketStart[b + 1], KeyLess);
      }
    });
    entries.swap(sorted);
  }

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
