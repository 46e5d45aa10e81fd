#include "platform/rtl/numconv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/format.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/settings.h"

namespace {

constexpr Integer kExtendedDigits = 18;  // significant decimal digits an Extended is written with
constexpr Integer kCurrencyDigits = 19;  // the most digits a Currency amount can have
constexpr Integer kUnlimited = 9999;     // "no limit" for decimals

[[noreturn]] void ConvertError(const char* message, std::string_view text) {
  throw EConvertError(message, {text});
}

// ---- Integers ----

AnsiString UnsignedDigits(UInt64 v) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return AnsiString(buf, r.ptr);
}

AnsiString HexDigits(UInt64 v, Integer digits) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  AnsiString s;
  do {
    s.insert(s.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v != 0);
  if (digits > static_cast<Integer>(s.size())) s.insert(0, static_cast<size_t>(digits) - s.size(), '0');
  return s;
}

// Reads an integer of `bits` bits (32 or 64) as described in numconv.h.
bool ReadInteger(std::string_view s, int bits, Int64& out) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  if (i == s.size()) return false;
  const UInt64 mask = bits == 64 ? ~UInt64{0} : (UInt64{1} << bits) - 1;
  UInt64 v = 0;
  if (hex) {
    for (; i < s.size(); ++i) {
      const char c = s[i];
      int d;
      if (c >= '0' && c <= '9') d = c - '0';
      else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
      else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
      else return false;
      if (v > (mask >> 4)) return false;
      v = (v << 4) | static_cast<UInt64>(d);
    }
    // Hexadecimal text spans all the bits: read them as two's complement.
    Int64 signedValue = bits == 64 ? static_cast<Int64>(v) : static_cast<Int64>(static_cast<Integer>(static_cast<Cardinal>(v)));
    out = negative ? static_cast<Int64>(UInt64{0} - static_cast<UInt64>(signedValue)) : signedValue;
    if (bits == 32) out = static_cast<Integer>(static_cast<Cardinal>(out));
    return true;
  }
  const UInt64 limit = (UInt64{1} << (bits - 1)) - (negative ? 0 : 1);  // largest magnitude
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c < '0' || c > '9') return false;
    const auto d = static_cast<UInt64>(c - '0');
    if (v > (limit - d) / 10) return false;
    v = v * 10 + d;
  }
  out = negative ? static_cast<Int64>(UInt64{0} - v) : static_cast<Int64>(v);
  return true;
}

// ---- Decimal digits ----

void MakeZero(TFloatRec& r) {
  r.Negative = false;
  r.Exponent = 0;
  r.Digits.clear();
}

// Keeps `keep` significant digits of r, rounding half away from zero on the next digit,
// and drops trailing zeros.
void RoundRec(TFloatRec& r, Integer keep) {
  if (r.Special != TFloatRec::Kind::Finite) return;
  if (keep < 0) {
    MakeZero(r);
    return;
  }
  if (keep < static_cast<Integer>(r.Digits.size())) {
    const bool up = r.Digits[static_cast<size_t>(keep)] >= '5';
    r.Digits.resize(static_cast<size_t>(keep));
    if (up) {
      Integer i = keep - 1;
      while (i >= 0 && r.Digits[static_cast<size_t>(i)] == '9') r.Digits[static_cast<size_t>(i--)] = '0';
      if (i < 0) {
        r.Digits.insert(r.Digits.begin(), '1');
        ++r.Exponent;
      } else {
        ++r.Digits[static_cast<size_t>(i)];
      }
    }
  }
  while (!r.Digits.empty() && r.Digits.back() == '0') r.Digits.pop_back();
  if (r.Digits.empty()) MakeZero(r);
}

// Digits of the value before any rounding to a format: 18 significant digits for a float,
// every digit for a currency amount.
TFloatRec RawFloat(Extended v) {
  TFloatRec r;
  if (std::isnan(v)) {
    r.Special = TFloatRec::Kind::Nan;
    return r;
  }
  if (std::isinf(v)) {
    r.Special = TFloatRec::Kind::Inf;
    r.Negative = v < 0;
    return r;
  }
  if (v == 0) return r;
  char buf[64];
  // A value a double holds exactly (every float field's value) gets the same digits from
  // the double routine as from the extended one, at a small part of its cost.
  const double narrow = static_cast<double>(v);
  const auto res =
      static_cast<Extended>(narrow) == v
          ? std::to_chars(buf, buf + sizeof buf, narrow, std::chars_format::scientific, kExtendedDigits - 1)
          : std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, kExtendedDigits - 1);
  const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  size_t i = 0;
  if (text[i] == '-') {
    r.Negative = true;
    ++i;
  }
  for (; i < text.size() && text[i] != 'e'; ++i)
    if (text[i] >= '0' && text[i] <= '9') r.Digits.push_back(text[i]);
  Integer exp10 = 0;
  const char* first = text.data() + i + 1;
  if (*first == '+') ++first;
  std::from_chars(first, text.data() + text.size(), exp10);
  r.Exponent = exp10 + 1;
  return r;
}

TFloatRec RawCurr(Currency c) {
  TFloatRec r;
  if (c.Value == 0) return r;
  r.Negative = c.Value < 0;
  const UInt64 magnitude = r.Negative ? UInt64{0} - static_cast<UInt64>(c.Value) : static_cast<UInt64>(c.Value);
  r.Digits = UnsignedDigits(magnitude);
  r.Exponent = static_cast<Integer>(r.Digits.size()) - 4;
  return r;
}

TFloatRec Rounded(TFloatRec r, Integer precision, Integer decimals) {
  if (r.Special == TFloatRec::Kind::Finite && !r.Digits.empty())
    RoundRec(r, std::min<Integer>(precision, r.Exponent + std::min(decimals, kUnlimited)));
  return r;
}

// A value to be shown: a float or a currency amount, rounded on demand.
struct Source {
  TFloatRec raw;
  Integer maxPrecision;

  TFloatRec Round(Integer precision, Integer decimals) const {
    return Rounded(raw, std::clamp<Integer>(precision, 1, maxPrecision), decimals);
  }
};

Source FromFloat(Extended v) { return {RawFloat(v), kExtendedDigits}; }
Source FromCurr(Currency c) { return {RawCurr(c), kCurrencyDigits}; }

// The digit of r at position k (0-based, k = 0 is the first significant digit); '0' when
// k lies outside the digits.
char DigitAt(const TFloatRec& r, Integer k) {
  return (k >= 0 && k < static_cast<Integer>(r.Digits.size())) ? r.Digits[static_cast<size_t>(k)] : '0';
}

AnsiString IntegerDigits(const TFloatRec& r) {
  AnsiString s;
  for (Integer k = 0; k < r.Exponent; ++k) s.push_back(DigitAt(r, k));
  return s;
}

AnsiString Grouped(const AnsiString& digits) {
  if (ThousandSeparator == 0) return digits;
  AnsiString s;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) s.push_back(ThousandSeparator);
    s.push_back(digits[i]);
  }
  return s;
}

AnsiString ExponentDigits(Integer exp, Integer minDigits) {
  AnsiString s = UnsignedDigits(static_cast<UInt64>(exp < 0 ? -static_cast<Int64>(exp) : exp));
  if (static_cast<Integer>(s.size()) < minDigits) s.insert(0, static_cast<size_t>(minDigits) - s.size(), '0');
  return s;
}

AnsiString SpecialText(const TFloatRec& r) {
  if (r.Special == TFloatRec::Kind::Nan) return "NAN";
  return r.Negative ? "-INF" : "INF";
}

// Writes the exponent's magnitude at p with at least minDigits digits (zero-padded) and
// returns the end; up to 10 digits are written.
char* WriteExponentDigits(char* p, Integer exp, Integer minDigits) {
  char digits[12];
  const auto magnitude = static_cast<UInt64>(exp < 0 ? -static_cast<Int64>(exp) : exp);
  const char* const end = std::to_chars(digits, digits + sizeof digits, magnitude).ptr;
  const auto count = static_cast<Integer>(end - digits);
  if (count < minDigits) p = std::fill_n(p, minDigits - count, '0');
  return std::copy(static_cast<const char*>(digits), end, p);
}

// Room WriteGeneral needs beyond the digits and the precision: for the sign, the separator,
// "E-" and an exponent of up to 10 digits, or for "0." and the zeros before a small value.
constexpr Integer kGeneralRoom = 18;

// Writes the general format of (negative ? -1 : 1) × 0.digits × 10^exponent at p and
// returns the end: plain notation when the value has at most precision integer digits and
// is at least 0.0001, scientific otherwise (expDigits the least exponent digits).
// REQUIRES: count >= 1, digits[0] != '0', no trailing zeros in the digits, and room at p
// for count + precision + kGeneralRoom characters.
char* WriteGeneral(char* p, bool negative, const char* digits, Integer count, Integer exponent, Integer precision,
                   Integer expDigits) {
  if (negative) *p++ = '-';
  if (exponent > precision || exponent < -3) {
    *p++ = digits[0];
    if (count > 1) {
      *p++ = DecimalSeparator;
      p = std::copy(digits + 1, digits + count, p);
    }
    *p++ = 'E';
    if (exponent - 1 < 0) *p++ = '-';
    return WriteExponentDigits(p, exponent - 1, expDigits);
  }
  if (exponent > 0) {
    const Integer whole = std::min(exponent, count);
    p = std::copy(digits, digits + whole, p);
    p = std::fill_n(p, exponent - whole, '0');
  } else {
    *p++ = '0';
  }
  if (count > exponent) {
    *p++ = DecimalSeparator;
    if (exponent < 0) p = std::fill_n(p, -exponent, '0');
    p = std::copy(digits + std::max<Integer>(exponent, 0), digits + count, p);
  }
  return p;
}

AnsiString GeneralText(const TFloatRec& r, Integer precision, Integer expDigits) {
  if (r.Digits.empty()) return "0";
  const auto count = static_cast<Integer>(r.Digits.size());
  const Integer room = count + precision + kGeneralRoom;
  // Every caller rounds r to the precision (at most 19 digits), so the stack holds the text.
  char buffer[64];
  if (room <= static_cast<Integer>(sizeof buffer))
    return AnsiString(buffer, WriteGeneral(buffer, r.Negative, r.Digits.data(), count, r.Exponent, precision, expDigits));
  AnsiString text(static_cast<size_t>(room), '\0');
  const char* end = WriteGeneral(text.data(), r.Negative, r.Digits.data(), count, r.Exponent, precision, expDigits);
  text.resize(static_cast<size_t>(end - text.data()));
  return text;
}

AnsiString ExponentText(const TFloatRec& r, Integer precision, Integer expDigits) {
  AnsiString s = r.Negative ? "-" : "";
  s.push_back(DigitAt(r, 0));
  if (precision > 1) {
    s.push_back(DecimalSeparator);
    for (Integer k = 1; k < precision; ++k) s.push_back(DigitAt(r, k));
  }
  const Integer exp = r.Digits.empty() ? 0 : r.Exponent - 1;
  s.push_back('E');
  s.push_back(exp < 0 ? '-' : '+');
  s += ExponentDigits(exp, expDigits);
  return s;
}

// The unsigned amount of r with `decimals` decimals, grouped when asked.
AnsiString FixedDigits(const TFloatRec& r, Integer decimals, bool grouped) {
  AnsiString s = r.Exponent > 0 ? IntegerDigits(r) : AnsiString("0");
  if (grouped) s = Grouped(s);
  if (decimals > 0) {
    s.push_back(DecimalSeparator);
    for (Integer j = 0; j < decimals; ++j) s.push_back(DigitAt(r, r.Exponent + j));
  }
  return s;
}

AnsiString CurrencyText(const AnsiString& amount, bool negative) {
  const AnsiString& c = CurrencyString;
  if (!negative) {
    switch (CurrencyFormat) {
      case 1: return amount + c;
      case 2: return c + " " + amount;
      case 3: return amount + " " + c;
      default: return c + amount;
    }
  }
  switch (NegCurrFormat) {
    case 1: return "-" + c + amount;
    case 2: return c + "-" + amount;
    case 3: return c + amount + "-";
    case 4: return "(" + amount + c + ")";
    case 5: return "-" + amount + c;
    case 6: return amount + "-" + c;
    case 7: return amount + c + "-";
    case 8: return "-" + amount + " " + c;
    case 9: return "-" + c + " " + amount;
    case 10: return amount + " " + c + "-";
    case 11: return c + " " + amount + "-";
    case 12: return c + " -" + amount;
    case 13: return amount + "- " + c;
    case 14: return "(" + c + " " + amount + ")";
    case 15: return "(" + amount + " " + c + ")";
    default: return "(" + c + amount + ")";
  }
}

AnsiString FloatText(const Source& v, TFloatFormat format, Integer precision, Integer digits) {
  if (v.raw.Special != TFloatRec::Kind::Finite) return SpecialText(v.raw);
  precision = std::clamp<Integer>(precision, 1, v.maxPrecision);
  switch (format) {
    case ffGeneral:
      return GeneralText(v.Round(precision, kUnlimited), precision, std::clamp<Integer>(digits, 0, 4));
    case ffExponent:
      return ExponentText(v.Round(precision, kUnlimited), precision, std::clamp<Integer>(digits, 0, 4));
    case ffFixed:
    case ffNumber:
    case ffCurrency: {
      digits = std::clamp<Integer>(digits, 0, kExtendedDigits);
      const TFloatRec r = v.Round(precision, digits);
      if (r.Exponent > precision) return GeneralText(v.Round(precision, kUnlimited), precision, 0);
      const AnsiString amount = FixedDigits(r, digits, format != ffFixed);
      if (format == ffCurrency) return CurrencyText(amount, r.Negative);
      return r.Negative ? "-" + amount : amount;
    }
  }
  return AnsiString();
}

// Exact powers of ten as doubles (each up to 10^22 is one).
constexpr double kDoublePowersOf10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The digits of x, a positive double, when x is the double of n / 10^k for an integer n
// below 2^53 and k up to 15 (an amount, a price, an integer: the usual field value) and n
// has at most precision significant digits: n's digits without trailing zeros into digits
// (room for 16), their count, and the decimal exponent of 0.digits; false otherwise.
// REQUIRES precision <= 15.
// These are the digits the decimal route shows: it rounds x's first 18 digits to the
// precision. x lies within a unit in the last place of n / 10^k (half a unit when rounding
// to nearest), at most 2.3e-16 of its size; with the error of the 18 digits that stays
// below half a unit of n's 15th significant digit (at least 5e-16 of its size), so the
// rounding comes back to n's digits. Those come from an integer conversion, far cheaper
// than a floating-point one.
bool FewDecimalDigits(double x, Integer precision, char* digits, Integer& count, Integer& exponent) {
  constexpr double kExactIntegers = 0x1p53;  // integers below this are exact, and so is n
  if (!(x < kExactIntegers)) return false;  // also keeps the products below from overflowing
  for (Integer k = 0; k < static_cast<Integer>(std::size(kDoublePowersOf10)); ++k) {
    const double scaled = x * kDoublePowersOf10[k];
    if (!(scaled < kExactIntegers)) return false;
    // The nearest integer, without a branch that the varied digits would mispredict (a
    // half that rounds the wrong way only makes the test below fail).
    const auto n = static_cast<Int64>(scaled + 0.5);
    // When x is the double of n / 10^k, scaled lies within two units in its last place of
    // n; most k fail here, before the division that decides.
    if (std::fabs(scaled - static_cast<double>(n)) > scaled * 0x1p-50) continue;
    if (static_cast<double>(n) / kDoublePowersOf10[k] != x) continue;
    const char* const end = std::to_chars(digits, digits + 16, n).ptr;
    const char* last = end;
    while (last > digits && last[-1] == '0') --last;  // n >= 1: the first digit stays
    if (last - digits > precision) return false;
    count = static_cast<Integer>(last - digits);
    exponent = static_cast<Integer>(end - digits) - k;
    return true;
  }
  return false;
}

// The digits the decimal route shows for x, a positive double: its first 18 significant
// digits, correctly rounded, then rounded half away from zero to precision (1..18) digits,
// without trailing zeros, into digits (room for 18); with their count and the decimal
// exponent of 0.digits.
void RoundedDigits(double x, Integer precision, char* digits, Integer& count, Integer& exponent) {
  char text[32];  // "d.ddddddddddddddddde+ddd"
  const char* const end =
      std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, kExtendedDigits - 1).ptr;
  digits[0] = text[0];
  std::copy(text + 2, text + kExtendedDigits + 1, digits + 1);
  const char* p = text + kExtendedDigits + 2;  // the exponent's sign, after the "e"
  const bool negativeExponent = *p++ == '-';
  Integer e = 0;
  for (; p < end; ++p) e = e * 10 + (*p - '0');
  exponent = (negativeExponent ? -e : e) + 1;
  count = kExtendedDigits;
  if (precision < count) {
    const bool up = digits[precision] >= '5';
    count = precision;
    if (up) {
      Integer i = count - 1;
      while (i >= 0 && digits[i] == '9') digits[i--] = '0';
      if (i < 0) {  // all nines: the next power of ten
        digits[0] = '1';
        count = 1;
        ++exponent;
      } else {
        ++digits[i];
      }
    }
  }
  while (digits[count - 1] == '0') --count;
}

// The general format of a finite double into out, laid out on the stack from the digits
// above: the decimal route's text, byte for byte, at a small part of its cost.
void DoubleGeneralText(double value, Integer precision, Integer expDigits, AnsiString& out) {
  if (value == 0) {  // -0 as well: a zero has no sign
    out.assign(1, '0');
    return;
  }
  precision = std::clamp<Integer>(precision, 1, kExtendedDigits);
  const double magnitude = std::fabs(value);
  char digits[kExtendedDigits];
  Integer count = 0;
  Integer exponent = 0;
  if (precision > 15 || !FewDecimalDigits(magnitude, precision, digits, count, exponent))
    RoundedDigits(magnitude, precision, digits, count, exponent);
  char text[kExtendedDigits + kExtendedDigits + kGeneralRoom];
  const char* const end = WriteGeneral(text, value < 0, digits, count, exponent, precision, std::clamp<Integer>(expDigits, 0, 4));
  // Appending to the emptied string copies with less ceremony than assigning.
  out.clear();
  out.append(text, static_cast<std::size_t>(end - text));
}

// Whether value is a finite double (every float field's value is), which DoubleGeneralText
// can show; an Extended beyond a double, NaN and infinities take the decimal route.
bool FiniteDouble(Extended value, double& narrow) {
  narrow = static_cast<double>(value);
  return static_cast<Extended>(narrow) == value && std::isfinite(narrow);
}

// ---- Picture formats ----

// One element of a picture-format section.
struct Token {
  enum class Kind { Zero, Hash, Point, Literal, Exponent };
  Kind kind;
  AnsiString text;       // Literal: the text; Exponent: "E" or "e"
  bool plus = false;     // Exponent: always show the sign
  Integer expDigits = 0;  // Exponent: least number of exponent digits
};

struct Picture {
  std::vector<Token> tokens;
  Integer intPlaces = 0;     // digit placeholders before the decimal point
  Integer intRequired = 0;   // of those, from the first "0" on
  Integer fracPlaces = 0;    // digit placeholders after the decimal point
  Integer fracRequired = 0;  // up to and including the last "0" after the point
  bool thousands = false;
  bool scientific = false;
};

// Splits the format into its sections at ";" outside quoted text.
std::vector<std::string_view> Sections(std::string_view f) {
  std::vector<std::string_view> out;
  size_t start = 0;
  char quote = 0;
  for (size_t i = 0; i < f.size(); i += CharSizeAt(f, i)) {
    const char c = f[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '\'' || c == '"') {
      quote = c;
    } else if (c == ';') {
      out.push_back(f.substr(start, i - start));
      start = i + 1;
      if (out.size() == 3) return out;
    }
  }
  out.push_back(f.substr(start));
  return out;
}

Picture ParsePicture(std::string_view s) {
  Picture p;
  auto literal = [&](std::string_view text) {
    if (!p.tokens.empty() && p.tokens.back().kind == Token::Kind::Literal)
      p.tokens.back().text += text;
    else
      p.tokens.push_back({Token::Kind::Literal, AnsiString(text)});
  };
  bool point = false;
  bool firstZero = false;
  for (size_t i = 0; i < s.size();) {
    const size_t size = CharSizeAt(s, i);
    const char c = s[i];
    if (size == 2) {  // a double-byte character is text, whatever its trail byte
      literal(s.substr(i, 2));
      i += 2;
      continue;
    }
    if (c == '\'' || c == '"') {
      size_t end = i + 1;
      while (end < s.size() && s[end] != c) end += CharSizeAt(s, end);
      literal(s.substr(i + 1, std::min(end, s.size()) - i - 1));
      i = end + 1;
      continue;
    }
    if (p.scientific) {  // after the exponent everything is text
      literal(s.substr(i, 1));
      ++i;
      continue;
    }
    if (c == '0' || c == '#') {
      p.tokens.push_back({c == '0' ? Token::Kind::Zero : Token::Kind::Hash, {}});
      if (point) {
        ++p.fracPlaces;
        if (c == '0') p.fracRequired = p.fracPlaces;
      } else {
        ++p.intPlaces;
        if (c == '0' && !firstZero) firstZero = true;
        if (firstZero) ++p.intRequired;
      }
    } else if (c == '.') {
      if (!point) p.tokens.push_back({Token::Kind::Point, {}});
      point = true;
    } else if (c == ',') {
      p.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
      Token t{Token::Kind::Exponent, AnsiString(1, c)};
      t.plus = s[i + 1] == '+';
      i += 2;
      while (i < s.size() && s[i] == '0') {
        ++t.expDigits;
        ++i;
      }
      t.expDigits = std::min<Integer>(t.expDigits, 4);
      p.tokens.push_back(std::move(t));
      p.scientific = true;
      continue;
    } else {
      literal(s.substr(i, 1));
    }
    ++i;
  }
  return p;
}

// r shown through the picture p (without a sign).
AnsiString RenderPicture(const Picture& p, const TFloatRec& r) {
  const bool zero = r.Digits.empty();
  AnsiString intDigits;   // the integer digits to show, most significant first
  Integer fracStart = 0;  // index in r of the first digit after the decimal point
  Integer exponent = 0;   // scientific only
  if (p.scientific) {
    if (!zero) {
      for (Integer k = 0; k < p.intPlaces; ++k) intDigits.push_back(DigitAt(r, k));
      exponent = r.Exponent - p.intPlaces;
    }
    fracStart = p.intPlaces;
  } else {
    intDigits = IntegerDigits(r);
    fracStart = r.Exponent;
  }
  const auto intCount = static_cast<Integer>(intDigits.size());
  const Integer total = std::max(intCount, p.intRequired);  // integer positions shown

  Integer fracShown = p.fracRequired;
  if (!zero) {
    for (Integer j = p.fracPlaces; j > fracShown; --j)
      if (DigitAt(r, fracStart + j - 1) != '0') {
        fracShown = j;
        break;
      }
  }

  AnsiString out;
  Integer intIndex = 0;   // integer placeholders met so far
  Integer fracIndex = 0;  // fraction placeholders met so far
  bool intDone = false;
  auto emitPosition = [&](Integer pos) {  // pos counts from the right, 1-based
    out.push_back(pos <= intCount ? intDigits[static_cast<size_t>(intCount - pos)] : '0');
    if (p.thousands && !p.scientific && pos > 1 && (pos - 1) % 3 == 0 && ThousandSeparator != 0)
      out.push_back(ThousandSeparator);
  };
  auto emitAllInteger = [&]() {
    if (intDone) return;
    intDone = true;
    for (Integer pos = total; pos >= 1; --pos) emitPosition(pos);
  };
  for (const Token& t : p.tokens) {
    switch (t.kind) {
      case Token::Kind::Literal:
        out += t.text;
        break;
      case Token::Kind::Zero:
      case Token::Kind::Hash:
        if (intIndex < p.intPlaces) {
          const Integer pos = p.intPlaces - intIndex;
          if (intIndex == 0)
            for (Integer extra = total; extra > p.intPlaces; --extra) emitPosition(extra);
          if (pos <= total) emitPosition(pos);
          ++intIndex;
          if (intIndex == p.intPlaces) intDone = true;
        } else {
          emitAllInteger();
          if (fracIndex < fracShown) out.push_back(DigitAt(r, fracStart + fracIndex));
          ++fracIndex;
        }
        break;
      case Token::Kind::Point:
        emitAllInteger();
        if (fracShown > 0) out.push_back(DecimalSeparator);
        break;
      case Token::Kind::Exponent:
        emitAllInteger();
        out += t.text;
        if (exponent < 0)
          out.push_back('-');
        else if (t.plus)
          out.push_back('+');
        out += ExponentDigits(exponent, t.expDigits);
        break;
    }
  }
  emitAllInteger();
  return out;
}

AnsiString PictureText(std::string_view format, const Source& v, Integer fixedPrecision) {
  if (v.raw.Special != TFloatRec::Kind::Finite) return SpecialText(v.raw);
  const std::vector<std::string_view> sections = Sections(format);
  auto usable = [&](size_t i) { return i < sections.size() && !sections[i].empty(); };
  const bool isZero = v.raw.Digits.empty();
  size_t index = isZero ? 2 : (v.raw.Negative ? 1 : 0);
  if (!usable(index)) index = 0;

  auto render = [&](size_t i, bool& roundedToZero) {
    const Picture p = ParsePicture(sections[i]);
    const TFloatRec r = p.scientific ? v.Round(std::max<Integer>(p.intPlaces + p.fracPlaces, 1), kUnlimited)
                                     : v.Round(fixedPrecision, p.fracPlaces);
    roundedToZero = r.Digits.empty();
    return RenderPicture(p, r);
  };
  bool roundedToZero = false;
  AnsiString text = render(index, roundedToZero);
  if (roundedToZero && !isZero) {
    // A value shown as zero is a zero: it takes the zero section, and never a minus sign.
    if (usable(2)) return render(2, roundedToZero);
    if (index == 1) return render(0, roundedToZero);
    return text;
  }
  if (v.raw.Negative && index == 0) text.insert(text.begin(), '-');
  return text;
}

// ---- Reading numbers ----

// The parts of a number in text: sign, mantissa digits (leading zeros dropped) and the
// power of ten that scales them to the value.
struct ParsedNumber {
  bool negative = false;
  AnsiString digits;     // significant digits; empty for zero
  Int64 exponent = 0;    // value = digits × 10^exponent
};

bool ParseNumber(std::string_view s, ParsedNumber& n) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  size_t end = s.size();
  while (end > i && s[end - 1] == ' ') --end;
  if (i < end && (s[i] == '+' || s[i] == '-')) n.negative = s[i++] == '-';
  bool anyDigit = false;
  Int64 fractionDigits = 0;
  auto digit = [&](char c, bool fraction) {
    anyDigit = true;
    if (c != '0' || !n.digits.empty()) n.digits.push_back(c);
    if (fraction) ++fractionDigits;
  };
  for (; i < end && s[i] >= '0' && s[i] <= '9'; ++i) digit(s[i], false);
  if (i < end && s[i] == DecimalSeparator) {
    for (++i; i < end && s[i] >= '0' && s[i] <= '9'; ++i) digit(s[i], true);
  }
  if (!anyDigit) return false;
  Int64 exp = 0;
  if (i < end && (s[i] == 'E' || s[i] == 'e')) {
    ++i;
    bool expNegative = false;
    if (i < end && (s[i] == '+' || s[i] == '-')) expNegative = s[i++] == '-';
    if (i == end) return false;
    for (; i < end && s[i] >= '0' && s[i] <= '9'; ++i)
      if (exp < 100000000) exp = exp * 10 + (s[i] - '0');  // saturates far beyond any range
    if (expNegative) exp = -exp;
  }
  if (i != end) return false;
  n.exponent = exp - fractionDigits;
  // Digits counted after the point but trailing zeros of the mantissa are kept in digits,
  // so the exponent stays exact.
  if (n.digits.empty()) n.negative = false;
  return true;
}

bool ReadFloat(std::string_view s, Extended& value) {
  ParsedNumber n;
  if (!ParseNumber(s, n)) return false;
  if (n.digits.empty()) {
    value = 0;
    return true;
  }
  const Int64 magnitude = n.exponent + static_cast<Int64>(n.digits.size());  // value < 10^magnitude
  if (magnitude > 5000) return false;
  if (magnitude < -5000) {
    value = 0;
    return true;
  }
  // Up to 19 digits and a power of ten up to 10^27 are exact in an Extended: one
  // multiplication or division then rounds the value once, to the same nearest Extended
  // the full conversion below finds (this is the usual case: fields' texts are short).
  if (n.digits.size() <= 19 && n.exponent >= -27 && n.exponent <= 27) {
    static constexpr Extended kPowers[28] = {1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,
                                             1e10L, 1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L,
                                             1e20L, 1e21L, 1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L};
    UInt64 mantissa = 0;
    for (char c : n.digits) mantissa = mantissa * 10 + static_cast<UInt64>(c - '0');
    Extended v = static_cast<Extended>(mantissa);
    v = n.exponent >= 0 ? v * kPowers[n.exponent] : v / kPowers[-n.exponent];
    value = n.negative ? -v : v;
    return true;
  }
  const AnsiString text = n.digits + "e" + std::to_string(n.exponent);
  Extended v = 0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    if (n.exponent > 0) return false;
    v = 0;  // below the smallest Extended
  } else if (res.ec != std::errc()) {
    return false;
  }
  value = n.negative ? -v : v;
  return true;
}

bool ReadCurr(std::string_view s, Currency& value) {
  ParsedNumber n;
  if (!ParseNumber(s, n)) return false;
  const Int64 scale = n.exponent + 4;  // raw = digits × 10^scale
  if (n.digits.empty()) {
    value = Currency{0};
    return true;
  }
  const auto count = static_cast<Int64>(n.digits.size());
  if (count + scale > 19) return false;
  unsigned __int128 raw = 0;
  const Int64 kept = std::max<Int64>(0, std::min(count, count + scale));  // digits before the cut
  for (Int64 k = 0; k < kept; ++k) raw = raw * 10 + static_cast<unsigned>(n.digits[static_cast<size_t>(k)] - '0');
  for (Int64 k = count; k < count + scale; ++k) raw *= 10;
  if (kept < count) {
    // Half to even on the dropped digits.
    const char first = n.digits[static_cast<size_t>(kept)];
    bool rest = false;
    for (Int64 k = kept + 1; k < count; ++k) rest = rest || n.digits[static_cast<size_t>(k)] != '0';
    const bool skipped = count + scale < 0;  // the first dropped digit is not the next one
    if (!skipped && (first > '5' || (first == '5' && (rest || (raw & 1) != 0)))) ++raw;
  }
  const unsigned __int128 limit = static_cast<unsigned __int128>(std::numeric_limits<Int64>::max()) + (n.negative ? 1 : 0);
  if (raw > limit) return false;
  value = Currency{n.negative ? static_cast<Int64>(UInt64{0} - static_cast<UInt64>(raw)) : static_cast<Int64>(raw)};
  return true;
}

}  // namespace

// ---- Integers ----

AnsiString IntToStr(Integer value) { return IntToStr(static_cast<Int64>(value)); }

AnsiString IntToStr(Int64 value) {
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, value);
  return AnsiString(buf, r.ptr);
}

AnsiString UIntToStr(UInt64 value) { return UnsignedDigits(value); }

AnsiString IntToHex(Integer value, Integer digits) { return HexDigits(static_cast<Cardinal>(value), digits); }
AnsiString IntToHex(Int64 value, Integer digits) { return HexDigits(static_cast<UInt64>(value), digits); }

bool TryStrToInt(std::string_view s, Integer& value) {
  Int64 v;
  if (!ReadInteger(s, 32, v)) return false;
  value = static_cast<Integer>(v);
  return true;
}

Integer StrToInt(std::string_view s) {
  Integer v;
  if (!TryStrToInt(s, v)) ConvertError(rtlmsg::SInvalidInteger, s);
  return v;
}

Integer StrToIntDef(std::string_view s, Integer def) {
  Integer v;
  return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(std::string_view s, Int64& value) { return ReadInteger(s, 64, value); }

Int64 StrToInt64(std::string_view s) {
  Int64 v;
  if (!TryStrToInt64(s, v)) ConvertError(rtlmsg::SInvalidInteger, s);
  return v;
}

Int64 StrToInt64Def(std::string_view s, Int64 def) {
  Int64 v;
  return TryStrToInt64(s, v) ? v : def;
}

// ---- Floating point ----

TFloatRec FloatToDecimal(Extended value, Integer precision, Integer decimals) {
  return FromFloat(value).Round(precision, decimals);
}

TFloatRec CurrToDecimal(Currency value, Integer precision, Integer decimals) {
  return FromCurr(value).Round(precision, decimals);
}

AnsiString FloatToStr(Extended value) {
  AnsiString text;
  if (double narrow; FiniteDouble(value, narrow)) {
    DoubleGeneralText(narrow, 15, 0, text);
    return text;
  }
  return FloatText(FromFloat(value), ffGeneral, 15, 0);
}

AnsiString FloatToStrF(Extended value, TFloatFormat format, Integer precision, Integer digits) {
  AnsiString text;
  if (double narrow; format == ffGeneral && FiniteDouble(value, narrow)) {
    DoubleGeneralText(narrow, precision, digits, text);
    return text;
  }
  return FloatText(FromFloat(value), format, precision, digits);
}

void FloatToStrF(AnsiString& text, double value, TFloatFormat format, Integer precision, Integer digits) {
  if (format == ffGeneral && std::isfinite(value))
    DoubleGeneralText(value, precision, digits, text);
  else
    text = FloatText(FromFloat(value), format, precision, digits);
}

AnsiString FloatToStrFByDecimals(Extended value, TFloatFormat format, Integer precision, Integer digits) {
  return FloatText(FromFloat(value), format, precision, digits);
}

AnsiString FormatFloat(std::string_view format, Extended value) {
  if (format.empty()) return FloatToStr(value);
  return PictureText(format, FromFloat(value), kExtendedDigits);
}

bool TryStrToFloat(std::string_view s, Extended& value) { return ReadFloat(s, value); }

Extended StrToFloat(std::string_view s) {
  Extended v;
  if (!ReadFloat(s, v)) ConvertError(rtlmsg::SInvalidFloat, s);
  return v;
}

Extended StrToFloatDef(std::string_view s, Extended def) {
  Extended v;
  return ReadFloat(s, v) ? v : def;
}

// ---- Currency ----

AnsiString CurrToStr(Currency value) { return FloatText(FromCurr(value), ffGeneral, kCurrencyDigits, 0); }

AnsiString CurrToStrF(Currency value, TFloatFormat format, Integer digits) {
  return FloatText(FromCurr(value), format, format == ffExponent ? 15 : kCurrencyDigits, digits);
}

AnsiString FormatCurr(std::string_view format, Currency value) {
  if (format.empty()) return CurrToStr(value);
  return PictureText(format, FromCurr(value), kCurrencyDigits);
}

bool TryStrToCurr(std::string_view s, Currency& value) { return ReadCurr(s, value); }

Currency StrToCurr(std::string_view s) {
  Currency v;
  if (!ReadCurr(s, v)) ConvertError(rtlmsg::SInvalidCurrency, s);
  return v;
}

Currency StrToCurrDef(std::string_view s, Currency def) {
  Currency v;
  return ReadCurr(s, v) ? v : def;
}

bool TryFloatToCurr(Extended value, Currency& result) {
  const Extended scaled = value * Currency::Scale;
  // Both bounds are exact in Extended; NaN fails both comparisons.
  if (!(scaled >= -9223372036854775808.0L && scaled < 9223372036854775808.0L)) return false;
  // rint rounds as nearbyint in the rounding mode every conversion runs in, without saving
  // and restoring the floating-point state (a footer total calls this for every record).
  const Extended rounded = std::rint(scaled);
  if (!(rounded >= -9223372036854775808.0L && rounded < 9223372036854775808.0L)) return false;
  result = Currency{static_cast<Int64>(rounded)};
  return true;
}

Currency FloatToCurr(Extended value) {
  Currency c;
  if (!TryFloatToCurr(value, c)) ConvertError(rtlmsg::SInvalidCurrency, FloatToStr(value));
  return c;
}

AnsiString CurrToStrF(Currency value, TFloatFormat format, Integer precision, Integer digits) {
  return FloatText(FromCurr(value), format, precision, digits);
}
