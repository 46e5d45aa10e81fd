#include "dbengine/foundation/string_format.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr Integer kUULine = 45;  // bytes per line

// The value of c in table (64 characters), or -1.
int IndexIn(const char* table, char c) {
  if (c == '\0') return -1;
  const char* p = std::strchr(table, c);
  return p == nullptr ? -1 : static_cast<int>(p - table);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends the four characters of up to three bytes (missing bytes count as zero).
void PutGroup(AnsiString& out, const char* table, const Byte* p, size_t n) {
  const Cardinal v = Cardinal{p[0]} << 16 | Cardinal{n > 1 ? p[1] : Byte{0}} << 8 | Cardinal{n > 2 ? p[2] : Byte{0}};
  for (int shift = 18; shift >= 0; shift -= 6) out += table[(v >> shift) & 63];
}

}  // namespace

void TStringFormat::RaiseInvalid() const {
  throw EStringFormat("Input is not an valid %s Format.", {Name()});
}

AnsiString TStringFormat_HEX::ToStr(const AnsiString& bytes) const {
  const char* digits = Digits();
  AnsiString out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    out += digits[Byte(c) >> 4];
    out += digits[Byte(c) & 15];
  }
  return out;
}

AnsiString TStringFormat_HEX::StrTo(const AnsiString& text) const {
  if (text.size() % 2 != 0) RaiseInvalid();
  AnsiString out(text.size() / 2, '\0');
  for (size_t i = 0; i < out.size(); ++i) {
    const int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) RaiseInvalid();
    out[i] = static_cast<char>(hi << 4 | lo);
  }
  return out;
}

AnsiString TStringFormat_MIME64::ToStr(const AnsiString& bytes) const {
  AnsiString out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    PutGroup(out, kBase64, p + i, n);
    if (n < 3) out.replace(out.size() - (3 - n), 3 - n, 3 - n, '=');
  }
  return out;
}

AnsiString TStringFormat_MIME64::StrTo(const AnsiString& text) const {
  if (text.size() % 4 != 0) RaiseInvalid();
  AnsiString out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    size_t pad = 0;
    if (last) pad = text[i + 3] == '=' ? (text[i + 2] == '=' ? 2 : 1) : 0;
    Cardinal v = 0;
    for (size_t k = 0; k < 4; ++k) {
      const int d = k < 4 - pad ? IndexIn(kBase64, text[i + k]) : 0;
      if (d < 0) RaiseInvalid();
      v = v << 6 | Cardinal(d);
    }
    // Bits below the last whole byte must be zero, so each text has one decoding.
    if ((pad == 1 && (v & 0xFF) != 0) || (pad == 2 && (v & 0xFFFF) != 0)) RaiseInvalid();
    out += static_cast<char>(v >> 16);
    if (pad < 2) out += static_cast<char>(v >> 8);
    if (pad < 1) out += static_cast<char>(v);
  }
  return out;
}

const char* TStringFormat_UU::Table() const {
  return "`!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_";
}

const char* TStringFormat_XX::Table() const {
  return "+-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
}

AnsiString TStringFormat_UU::ToStr(const AnsiString& bytes) const {
  const char* table = Table();
  const auto* p = reinterpret_cast<const Byte*>(bytes.data());
  AnsiString out;
  for (size_t line = 0; line < bytes.size(); line += kUULine) {
    const size_t n = std::min<size_t>(kUULine, bytes.size() - line);
    out += table[n];
    for (size_t i = 0; i < n; i += 3) PutGroup(out, table, p + line + i, std::min<size_t>(3, n - i));
  }
  return out;
}

AnsiString TStringFormat_UU::StrTo(const AnsiString& text) const {
  const char* table = Table();
  AnsiString out;
  size_t i = 0;
  while (i < text.size()) {
    const int n = IndexIn(table, text[i++]);
    if (n <= 0 || n > kUULine) RaiseInvalid();
    const size_t chars = (size_t(n) + 2) / 3 * 4;
    if (text.size() - i < chars) RaiseInvalid();
    // Every line but the last is full.
    if (n < kUULine && i + chars != text.size()) RaiseInvalid();
    for (int done = 0; done < n; done += 3, i += 4) {
      Cardinal v = 0;
      for (size_t k = 0; k < 4; ++k) {
        const int d = IndexIn(table, text[i + k]);
        if (d < 0) RaiseInvalid();
        v = v << 6 | Cardinal(d);
      }
      const int bytes = std::min(3, n - done);
      // The zero fill of a short last group must be zero, so each text has one decoding.
      if ((v & ((Cardinal{1} << (8 * (3 - bytes))) - 1)) != 0) RaiseInvalid();
      for (int k = 0; k < bytes; ++k) out += static_cast<char>(v >> (16 - 8 * k));
    }
  }
  return out;
}

const TStringFormat& StringFormatById(Integer id) {
  static const TStringFormat copy;
  static const TStringFormat_HEX hex;
  static const TStringFormat_HEXL hexl;
  static const TStringFormat_MIME64 mime64;
  static const TStringFormat_UU uu;
  static const TStringFormat_XX xx;
  static const std::array<const TStringFormat*, 6> formats = {&copy, &hex, &hexl, &mime64, &uu, &xx};
  for (const TStringFormat* f : formats)
    if (f->Format() == id) return *f;
  throw EStringFormat("String Format \"%d\" not exists.", {id});
}
