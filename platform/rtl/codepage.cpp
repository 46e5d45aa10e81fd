#include "platform/rtl/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/rtl/exceptions.h"

namespace {

// ICU converters keep conversion state and are not thread-safe, so each thread opens its
// own on first use and closes it when the thread ends.
class ThreadConverter {
 public:
  ~ThreadConverter() {
    if (cnv_ != nullptr) ucnv_close(cnv_);
  }

  UConverter* Get() {
    if (cnv_ == nullptr) Open();
    return cnv_;
  }

 private:
  void Open() {
    UErrorCode err = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open("windows-936", &err);
    if (U_FAILURE(err) || cnv == nullptr) {
      throw EConvertError("Code page 936 is not available (%s)", {u_errorName(err)});
    }
    // The table's own substitute is "?" already; set it anyway so that the promise in the
    // header does not depend on the ICU build's data.
    ucnv_setSubstChars(cnv, "?", 1, &err);
    cnv_ = cnv;
  }

  UConverter* cnv_ = nullptr;  // this thread's windows-936 converter, opened lazily
};

UConverter* Gbk() {
  thread_local ThreadConverter converter;
  return converter.Get();
}

const UChar* AsUChar(const char16_t* p) { return reinterpret_cast<const UChar*>(p); }
UChar* AsUChar(char16_t* p) { return reinterpret_cast<UChar*>(p); }

bool IsAsciiWide(std::u16string_view w) {
  for (char16_t c : w)
    if (c >= 0x80) return false;
  return true;
}

// The UTF-16 unit of every double-byte GBK character that converts to one unit of its own
// (0 where the converter is to decide: a pair it substitutes or that is no character),
// [(lead - 0x81) * 256 + trail]. Made once from the converter itself, so that a text of such
// characters converts as the converter would convert it, without its per-call cost.
const char16_t* DoubleByteTable() {
  static const std::unique_ptr<char16_t[]> table = [] {
    auto t = std::make_unique<char16_t[]>(0x7E * 256);
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
      for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
        if (trail == 0x7F) continue;
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        UChar out[4];
        UErrorCode err = U_ZERO_ERROR;
        UConverter* cnv = Gbk();
        ucnv_reset(cnv);
        const int32_t n = ucnv_toUChars(cnv, out, 4, pair, 2, &err);
        if (U_SUCCESS(err) && n == 1 && out[0] != 0xFFFD && out[0] != 0x1A && out[0] >= 0x80)
          t[(lead - 0x81) * 256 + trail] = static_cast<char16_t>(out[0]);
      }
    return t;
  }();
  return table.get();
}

// The GBK bytes of each UTF-16 unit outside the surrogates as the converter gives them for
// the unit alone, (count << 16) | bytes; 0 until first asked for. The code page converts a
// text unit by unit, so a text of units met before converts without the converter's
// per-call cost (a cell, a name: a few units a call, millions of calls in an import).
std::atomic<std::uint32_t> unitBytes[0x10000];

// The entry of u (filled on first use); 0 when the converter gives no one or two bytes.
std::uint32_t UnitBytes(char16_t u) {
  std::uint32_t entry = unitBytes[u].load(std::memory_order_relaxed);
  if (entry != 0) return entry;
  char out[8];
  const UChar in = u;
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(Gbk(), out, sizeof out, &in, 1, &err);
  if (U_FAILURE(err) || n < 1 || n > 2) return 0;
  const auto b0 = static_cast<unsigned char>(out[0]), b1 = static_cast<unsigned char>(out[1]);
  entry = (static_cast<std::uint32_t>(n) << 16) | (n == 2 ? (b0 << 8) | b1 : b0);
  unitBytes[u].store(entry, std::memory_order_relaxed);
  return entry;
}

}  // namespace

bool IsAscii(std::string_view s) {
  // Eight bytes at a time: the texts are mostly ASCII addresses.
  const char* p = s.data();
  size_t n = s.size();
  for (; n >= 8; p += 8, n -= 8) {
    UInt64 word;
    std::memcpy(&word, p, 8);
    if (word & 0x8080808080808080ull) return false;
  }
  for (; n > 0; ++p, --n)
    if (static_cast<unsigned char>(*p) >= 0x80) return false;
  return true;
}

size_t AnsiToWideInto(std::string_view s, char16_t* dest, size_t capacity) {
  if (IsAscii(s)) {
    for (size_t i = 0; i < s.size(); ++i) dest[i] = static_cast<char16_t>(s[i]);
    return s.size();
  }
  // ASCII and whole double-byte characters by the table; anything else (a stray lead byte,
  // a single byte above 0x7F, a pair the table leaves open) by the converter, for the whole
  // text.
  const char16_t* table = DoubleByteTable();
  size_t out = 0;
  bool whole = true;
  for (size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      dest[out++] = b;
      ++i;
      continue;
    }
    char16_t c = 0;
    if (b >= 0x81 && b <= 0xFE && i + 1 < s.size()) c = table[(b - 0x81) * 256 + static_cast<unsigned char>(s[i + 1])];
    if (c == 0) {
      whole = false;
      break;
    }
    dest[out++] = c;
    i += 2;
  }
  if (whole) return out;
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = ucnv_toUChars(Gbk(), AsUChar(dest), static_cast<int32_t>(capacity), s.data(),
                                  static_cast<int32_t>(s.size()), &err);
  if (U_FAILURE(err)) throw EConvertError("Cannot convert text from code page 936 (%s)", {u_errorName(err)});
  return static_cast<size_t>(n);
}

WideString AnsiToWide(std::string_view s) {
  WideString w(s.size(), u'\0');
  w.resize(AnsiToWideInto(s, w.data(), w.size()));
  return w;
}

AnsiString WideToAnsi(std::u16string_view w) {
  if (IsAsciiWide(w)) return AnsiString(w.begin(), w.end());
  AnsiString s;
  WideToAnsiInto(w, s);
  return s;
}

void WideToAnsiInto(std::u16string_view w, AnsiString& s) {
  // A UTF-16 unit becomes at most two GBK bytes (a surrogate pair becomes one "?").
  s.resize(w.size() * 2);
  size_t out = 0;
  bool whole = true;
  for (const char16_t u : w) {
    if (u < 0x80) {
      s[out++] = static_cast<char>(u);
      continue;
    }
    const std::uint32_t entry = u >= 0xD800 && u <= 0xDFFF ? 0 : UnitBytes(u);
    if (entry == 0) {  // a surrogate, or a unit the converter answers otherwise: the whole text
      whole = false;
      break;
    }
    if ((entry >> 16) == 2) s[out++] = static_cast<char>(entry >> 8);
    s[out++] = static_cast<char>(entry & 0xFF);
  }
  if (whole) {
    s.resize(out);
    return;
  }
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(Gbk(), s.data(), static_cast<int32_t>(s.size()), AsUChar(w.data()),
                                    static_cast<int32_t>(w.size()), &err);
  if (U_FAILURE(err)) throw EConvertError("Cannot convert text to code page 936 (%s)", {u_errorName(err)});
  s.resize(static_cast<size_t>(n));
}

std::string WideToUtf8(std::u16string_view w) {
  if (IsAsciiWide(w)) return std::string(w.begin(), w.end());
  std::string s(w.size() * 3, '\0');  // a unit is at most 3 UTF-8 bytes; a pair is 4 for 2 units
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  u_strToUTF8WithSub(s.data(), static_cast<int32_t>(s.size()), &n, AsUChar(w.data()),
                     static_cast<int32_t>(w.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) throw EConvertError("Cannot convert text to UTF-8 (%s)", {u_errorName(err)});
  s.resize(static_cast<size_t>(n));
  return s;
}

WideString Utf8ToWide(std::string_view s) {
  if (IsAscii(s)) return WideString(s.begin(), s.end());
  WideString w(s.size(), u'\0');  // never more UTF-16 units than UTF-8 bytes
  UErrorCode err = U_ZERO_ERROR;
  int32_t n = 0;
  u_strFromUTF8WithSub(AsUChar(w.data()), static_cast<int32_t>(w.size()), &n, s.data(),
                       static_cast<int32_t>(s.size()), 0xFFFD, nullptr, &err);
  if (U_FAILURE(err)) throw EConvertError("Cannot convert text from UTF-8 (%s)", {u_errorName(err)});
  w.resize(static_cast<size_t>(n));
  return w;
}

std::string AnsiToUtf8(std::string_view s) {
  if (IsAscii(s)) return std::string(s);
  return WideToUtf8(AnsiToWide(s));
}

AnsiString Utf8ToAnsi(std::string_view s) {
  if (IsAscii(s)) return AnsiString(s);
  return WideToAnsi(Utf8ToWide(s));
}
