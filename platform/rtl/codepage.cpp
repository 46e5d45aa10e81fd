#include "platform/rtl/codepage.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <cstring>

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
  // A UTF-16 unit becomes at most two GBK bytes (a surrogate pair becomes one "?").
  AnsiString s(w.size() * 2, '\0');
  UErrorCode err = U_ZERO_ERROR;
  const int32_t n = ucnv_fromUChars(Gbk(), s.data(), static_cast<int32_t>(s.size()), AsUChar(w.data()),
                                    static_cast<int32_t>(w.size()), &err);
  if (U_FAILURE(err)) throw EConvertError("Cannot convert text to code page 936 (%s)", {u_errorName(err)});
  s.resize(static_cast<size_t>(n));
  return s;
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
