#include "dbengine/foundation/value_conversion.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/memory_manager.h"
#include "dbengine/foundation/wide_text.h"
#include "platform/rtl/codepage.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/strings.h"

static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64,
              "EXTENDED values are stored as the 10 bytes of an x87 extended");

void ABSBlockDeleter::operator()(void* p) const {
  if (p != nullptr) MemoryManager.FreeAndNillMem(p);
}

namespace {

// ---- reading a source value ----

// Reads a fixed-size value from possibly unaligned bytes. A known size shorter than the
// value reads as if the missing bytes were zero, so a damaged size never leads past the data.
template <typename T>
T ReadFixed(const void* p, Integer size, size_t bytes = sizeof(T)) {
  T v{};
  const size_t n = size < 0 ? bytes : std::min(bytes, static_cast<size_t>(size));
  std::memcpy(&v, p, n);
  return v;
}

long double ReadExtended(const void* p, Integer size) { return ReadFixed<long double>(p, size, 10); }

// ANSI text up to its first zero, and never beyond a known size.
AnsiString ReadAnsiText(const void* p, Integer size) {
  const char* s = static_cast<const char*>(p);
  const size_t n = size < 0 ? std::strlen(s) : strnlen(s, static_cast<size_t>(size));
  return AnsiString(s, n);
}

// A MEMO's text: all its bytes when the size is known, else up to its first zero.
AnsiString ReadMemoText(const void* p, Integer size) {
  if (size < 0) return ReadAnsiText(p, -1);
  return AnsiString(static_cast<const char*>(p), static_cast<size_t>(size));
}

// Wide text up to its first zero unit (or all whole units of a known size with
// wholeSize), read unit by unit because engine blocks are not aligned.
WideString ReadWideText(const void* p, Integer size, bool wholeSize) {
  const auto* b = static_cast<const unsigned char*>(p);
  const size_t limit = size < 0 ? SIZE_MAX : static_cast<size_t>(size) / 2;
  WideString w;
  for (size_t i = 0; i < limit; ++i) {
    WideChar c;
    std::memcpy(&c, b + 2 * i, 2);
    if (c == 0 && !(wholeSize && size >= 0)) break;
    w.push_back(c);
  }
  return w;
}

Int64 ReadInteger(const void* p, Integer size, TABSBaseDataType t) {
  switch (t) {
    case btShortInt: return ReadFixed<ShortInt>(p, size);
    case btSmallInt: return ReadFixed<SmallInt>(p, size);
    case btInteger: return ReadFixed<Integer>(p, size);
    case btLargeInt: return ReadFixed<Int64>(p, size);
    case btByte: return ReadFixed<Byte>(p, size);
    case btWord: return ReadFixed<Word>(p, size);
    default: return ReadFixed<Cardinal>(p, size);
  }
}

long double ReadFloat(const void* p, Integer size, TABSBaseDataType t) {
  switch (t) {
    case btSingle: return ReadFixed<Single>(p, size);
    case btExtended: return ReadExtended(p, size);
    default: return ReadFixed<Double>(p, size);  // FLOAT, CURRENCY
  }
}

bool IsIntegerType(TABSBaseDataType t) { return t >= btShortInt && t <= btCardinal; }

// v lies in the range of the integer type t.
bool IntegerFits(Int64 v, TABSBaseDataType t) {
  switch (t) {
    case btShortInt: return v >= -128 && v <= 127;
    case btSmallInt: return v >= -32768 && v <= 32767;
    case btInteger: return v >= std::numeric_limits<Integer>::min() && v <= std::numeric_limits<Integer>::max();
    case btByte: return v >= 0 && v <= 255;
    case btWord: return v >= 0 && v <= 65535;
    case btCardinal: return v >= 0 && v <= std::numeric_limits<Cardinal>::max();
    default: return true;  // LARGEINT holds every Int64
  }
}
bool IsAnsiText(TABSBaseDataType t) { return t == btChar || t == btString; }
bool IsWideText(TABSBaseDataType t) { return t == btWideChar || t == btWideString; }

// ---- the converted value ----

// Collects the result bytes; Finish moves them into an engine block.
class Result {
 public:
  void Text(const AnsiString& s) {
    bytes_.assign(s);
    bytes_.push_back('\0');
  }
  void Wide(const WideString& w) {
    bytes_.assign(reinterpret_cast<const char*>(w.data()), w.size() * 2);
    bytes_.append(2, '\0');
  }
  template <typename T>
  void Fixed(T v, size_t bytes = sizeof(T)) {
    bytes_.assign(reinterpret_cast<const char*>(&v), bytes);
  }
  // value in the integer type t. A value the type cannot hold fails the conversion (30051)
  // instead of keeping its low bits: the text '70000' is no SMALLINT 4464, and SHORTINT -1
  // is no BYTE 255.
  void Integer_(Int64 v, TABSBaseDataType t) {
    if (!IntegerFits(v, t)) throw EIntOverflow(rtlmsg::SIntOverflow);
    switch (t) {
      case btShortInt: Fixed(static_cast<ShortInt>(v)); break;
      case btSmallInt: Fixed(static_cast<SmallInt>(v)); break;
      case btInteger: Fixed(static_cast<Integer>(v)); break;
      case btLargeInt: Fixed(v); break;
      case btByte: Fixed(static_cast<Byte>(v)); break;
      case btWord: Fixed(static_cast<Word>(v)); break;
      default: Fixed(static_cast<Cardinal>(v)); break;
    }
  }
  // value rounded to the precision of the floating type t (or CURRENCY, a double).
  void Float(long double v, TABSBaseDataType t) {
    switch (t) {
      case btSingle:
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<Single>::max()) Overflow();
        Fixed(static_cast<Single>(v));
        break;
      case btExtended: Fixed(v, 10); break;
      default:
        if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<Double>::max()) Overflow();
        Fixed(static_cast<Double>(v));
        break;
    }
  }
  void Boolean(bool v) { Fixed(static_cast<SmallInt>(v ? -1 : 0)); }
  void Stamp(Integer date, Integer time) { Fixed(TABSTimeStamp{date, time}); }

  void* Finish(Integer& size) {
    size = static_cast<Integer>(bytes_.size());
    void* block = MemoryManager.GetMem(size);
    std::memcpy(block, bytes_.data(), bytes_.size());
    return block;
  }

 private:
  [[noreturn]] static void Overflow() { throw EOverflow(rtlmsg::SOverflow); }
  std::string bytes_;  // the value in the target layout
};

// ---- parsing and numbers ----

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }

// A floating-point number with "." as the decimal separator, whatever the process's
// setting: blanks around it, a sign, digits with an optional point, an optional exponent.
// Parsed without touching any process-wide state, so other threads never see a change.
long double ParseDotFloat(const AnsiString& text) {
  size_t b = 0, e = text.size();
  while (b < e && IsBlank(text[b])) ++b;
  while (e > b && IsBlank(text[e - 1])) --e;
  const std::string_view s(text.data() + b, e - b);
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  const size_t start = i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  bool negativeExponent = false;
  if (digits > 0 && i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negativeExponent = s[i++] == '-';
    size_t expDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) digits = 0;
  }
  if (digits == 0 || i != s.size()) throw EConvertError(rtlmsg::SInvalidFloat, {text});
  long double v = 0;
  const auto r = std::from_chars(s.data() + start, s.data() + s.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    if (!negativeExponent) throw EConvertError(rtlmsg::SInvalidFloat, {text});
    v = 0;  // below the smallest value: zero
  } else if (r.ec != std::errc() || r.ptr != s.data() + s.size()) {
    throw EConvertError(rtlmsg::SInvalidFloat, {text});
  }
  return negative ? -v : v;
}

// v truncated toward zero to 64 bits; a value that has no 64-bit integer raises.
Int64 Trunc64(long double v) {
  const long double t = std::trunc(v);
  if (!(t >= -0x1p63L && t < 0x1p63L)) throw EInvalidOp(rtlmsg::SInvalidOp);
  return static_cast<Int64>(t);
}

AnsiString FloatText(long double v, TABSBaseDataType t) {
  if (t == btCurrency) return CurrToStr(FloatToCurr(v));
  return FloatToStr(v);
}

// ---- the rules ----

// Converts into out by the rules for the pair; false when there is no rule.
bool ConvertText(const void* p, Integer size, TABSBaseDataType s, TABSBaseDataType t, Result& out) {
  const bool wideSource = IsWideText(s) || s == btWideMemo;
  const bool ansiLiteral = IsAnsiText(s);  // only these try the literal forms first
  // The source as ANSI text, for the rules that parse it.
  auto ansi = [&]() -> AnsiString {
    if (IsAnsiText(s)) return ReadAnsiText(p, size);
    if (s == btMemo) return ReadMemoText(p, size);
    return WideToAnsi(ReadWideText(p, size, s == btWideMemo));
  };
  auto wide = [&]() -> WideString {
    if (wideSource) return ReadWideText(p, size, s == btWideMemo);
    return AnsiToWide(ansi());
  };
  switch (t) {
    case btChar:
    case btString: out.Text(ansi()); return true;
    case btWideChar:
    case btWideString: out.Wide(wide()); return true;
    case btShortInt: case btSmallInt: case btInteger: case btByte: case btWord:
      out.Integer_(StrToInt(ansi()), t);
      return true;
    case btCardinal: {
      // The upper half of CARDINAL lies beyond the 32-bit parser, and the type's own text of
      // 4294967295 must convert back; text outside both ranges still fails as it did.
      const AnsiString a = ansi();
      Int64 v = StrToInt64(a);
      if (v < std::numeric_limits<Integer>::min() || v > std::numeric_limits<Cardinal>::max()) v = StrToInt(a);
      out.Integer_(v, t);
      return true;
    }
    case btLargeInt:
      out.Integer_(s == btMemo || s == btWideMemo ? Int64{StrToInt(ansi())} : StrToInt64(ansi()), t);
      return true;
    case btSingle: case btFloat: case btExtended: out.Float(ParseDotFloat(ansi()), t); return true;
    case btDate: {
      const AnsiString a = ansi();
      TDateTime d;
      if (!(ansiLiteral && (ParseDateTimeLiteral(a, d) || ParseDateLiteral(a, d)))) d = StrToDate(a);
      out.Fixed(DateTimeToABSDate(d));
      return true;
    }
    case btTime: {
      const AnsiString a = ansi();
      TDateTime d;
      if (!(ansiLiteral && ParseTimeLiteral(a, d))) d = StrToTime(a);
      out.Fixed(DateTimeToABSTime(d));
      return true;
    }
    case btDateTime: {
      const AnsiString a = ansi();
      TDateTime d;
      if (!(ansiLiteral && (ParseDateTimeLiteral(a, d) || ParseDateLiteral(a, d)))) d = StrToDateTime(a);
      out.Fixed(DateTimeToABSTimeStamp(d));
      return true;
    }
    case btBlob:
      if (wideSource)
        out.Wide(wide());
      else
        out.Text(s == btMemo ? ReadAnsiText(p, size) : ansi());
      return true;
    case btLogical: {
      const AnsiString a = UpperCase(ansi());
      out.Boolean(a == "1" || a == "TRUE");
      return true;
    }
    case btCurrency: out.Float(static_cast<long double>(StrToCurr(ansi()).Value) / Currency::Scale, t); return true;
    default: return false;
  }
}

bool ConvertNumber(const void* p, Integer size, TABSBaseDataType s, TABSBaseDataType t, Result& out) {
  const bool isInteger = IsIntegerType(s);
  const Int64 i = isInteger ? ReadInteger(p, size, s) : 0;
  const long double f = isInteger ? static_cast<long double>(i) : ReadFloat(p, size, s);
  switch (t) {
    case btChar: case btString:
      out.Text(isInteger ? IntToStr(i) : FloatText(f, s));
      return true;
    case btWideChar: case btWideString:
      out.Wide(AnsiToWide(isInteger ? IntToStr(i) : FloatText(f, s)));
      return true;
    case btShortInt: case btSmallInt: case btInteger: case btLargeInt: case btByte: case btWord: case btCardinal:
      out.Integer_(isInteger ? i : Trunc64(f), t);
      return true;
    case btSingle: case btFloat: case btExtended: case btCurrency: out.Float(f, t); return true;
    case btLogical: out.Boolean(isInteger ? i != 0 : f != 0); return true;
    default: break;
  }
  if (s == btCurrency) return false;  // currency has no date rules
  switch (t) {
    case btDate: out.Fixed(static_cast<Integer>(isInteger ? i : Trunc64(f))); return true;
    case btTime: out.Fixed(static_cast<Integer>(isInteger ? i : Trunc64(f) % ABSMSecsPerDay)); return true;
    case btDateTime:
      if (isInteger)
        out.Stamp(static_cast<Integer>(i), 0);
      else
        out.Stamp(static_cast<Integer>(Trunc64(f)), static_cast<Integer>(Trunc64((f - std::trunc(f)) * ABSMSecsPerDay)));
      return true;
    default: return false;
  }
}

AnsiString DateText(const TABSTimeStamp& v, TABSBaseDataType s) {
  switch (s) {
    case btDate: return v.Date == ABSEmptyDate ? AnsiString() : DateToStr(ABSDateToDateTime(v.Date));
    case btTime: return v.Time == 0 ? AnsiString() : TimeToStr(ABSTimeToDateTime(v.Time));
    default:
      // The empty date has no date-time: its text is empty whatever the milliseconds hold.
      return v.Date == ABSEmptyDate ? AnsiString() : DateTimeToStr(ABSTimeStampToDateTime(v));
  }
}

bool ConvertDate(const void* p, Integer size, TABSBaseDataType s, TABSBaseDataType t, Result& out) {
  TABSTimeStamp v;
  if (s == btDate) v.Date = ReadFixed<Integer>(p, size);
  if (s == btTime) v.Time = ReadFixed<Integer>(p, size);
  if (s == btDateTime) v = ReadFixed<TABSTimeStamp>(p, size);
  // The number each type stands for in integer and floating targets.
  const Integer whole = s == btTime ? v.Time : v.Date;
  long double number = whole;
  if (s == btDateTime)
    number = (v.Date == ABSEmptyDate ? 0.0L : static_cast<long double>(v.Date)) +
             (v.Time == 0 ? 0.0L : static_cast<long double>(v.Time) / ABSMSecsPerDay);
  switch (t) {
    case btChar: case btString: out.Text(DateText(v, s)); return true;
    case btWideChar: case btWideString: out.Wide(AnsiToWide(DateText(v, s))); return true;
    case btShortInt: case btSmallInt: case btInteger: case btLargeInt: case btByte: case btWord: case btCardinal:
      out.Integer_(whole, t);
      return true;
    case btSingle: case btFloat: case btExtended: out.Float(number, t); return true;
    case btCurrency:
      out.Float(s == btDateTime ? std::nearbyint(number * 10000) / 10000 : number, t);
      return true;
    case btDate: out.Fixed(s == btTime ? v.Time : v.Date); return true;
    case btTime: out.Fixed(s == btDate ? v.Date % ABSMSecsPerDay : v.Time); return true;
    case btDateTime:
      if (s == btDate) out.Stamp(v.Date, 0);
      if (s == btTime) out.Stamp(ABSEmptyDate, v.Time);
      if (s == btDateTime) out.Stamp(v.Date, v.Time);
      return true;
    case btLogical:
      if (s == btDate) out.Boolean(v.Date != ABSEmptyDate);
      if (s == btTime) out.Boolean(v.Time != 0);
      if (s == btDateTime) out.Boolean(!(v.Date == ABSEmptyDate && v.Time == 0));
      return true;
    default: return false;
  }
}

bool ConvertLogical(const void* p, Integer size, TABSBaseDataType t, Result& out) {
  const SmallInt raw = ReadFixed<SmallInt>(p, size);
  const bool v = raw != 0;
  switch (t) {
    case btChar: case btString: out.Text(v ? "True" : "False"); return true;
    case btWideChar: case btWideString: out.Wide(v ? u"True" : u"False"); return true;
    case btShortInt: case btSmallInt: case btInteger: case btLargeInt: case btByte: case btWord: case btCardinal:
      out.Integer_(v ? 1 : 0, t);
      return true;
    case btSingle: case btFloat: case btExtended: out.Float(v ? 1.0L : 0.0L, t); return true;
    case btLogical: out.Fixed(raw); return true;
    default: return false;
  }
}

bool ConvertAny(const void* p, Integer size, TABSBaseDataType s, TABSBaseDataType t, Result& out) {
  if (IsStringDataType(s) || s == btMemo || s == btWideMemo) return ConvertText(p, size, s, t, out);
  if (t == btBlob) return false;  // only text becomes a BLOB
  if (IsNumericDataType(s)) return ConvertNumber(p, size, s, t, out);
  if (IsDateTimeDataType(s)) return ConvertDate(p, size, s, t, out);
  if (s == btLogical) return ConvertLogical(p, size, t, out);
  return false;
}

[[noreturn]] void RaiseCast(Integer code, TABSBaseDataType s, TABSBaseDataType t) {
  throw EABSException(code, "Cannot cast from '%s' to '%s'", {GetBaseDataTypeName(s), GetBaseDataTypeName(t)});
}

bool HasNoRules(TABSBaseDataType s, TABSBaseDataType t) {
  return s == btUnknown || s == btBlob || s == btBytes || s == btVarBytes || s > btLast || t == btUnknown ||
         t == btMemo || t == btWideMemo || t == btBytes || t == btVarBytes || t > btLast;
}

}  // namespace

void* ConvertValue(const void* source, Integer sourceSize, TABSBaseDataType sourceType, Integer& resultSize,
                   TABSBaseDataType targetType) {
  if (HasNoRules(sourceType, targetType)) RaiseCast(30052, sourceType, targetType);
  Result out;
  bool converted = false;
  try {
    converted = ConvertAny(source, sourceSize, sourceType, targetType, out);
    if (converted) return out.Finish(resultSize);
  } catch (const std::exception&) {
    // Any failure of a conversion that has a rule reads as a failed cast.
    RaiseCast(30051, sourceType, targetType);
  }
  RaiseCast(30052, sourceType, targetType);
}

void* ConvertValueUnsized(const void* source, TABSBaseDataType sourceType, TABSBaseDataType targetType) {
  Integer size = 0;
  return ConvertValue(source, -1, sourceType, size, targetType);
}

// ---- common types ----

namespace {
// A cell: the common type for arithmetic in the low byte, for comparison in the high byte.
constexpr Word Same(Byte t) { return static_cast<Word>(t | t << 8); }
constexpr Word Split(Byte arithmetic, Byte comparison) { return static_cast<Word>(arithmetic | comparison << 8); }

// Rows and columns are the base types 1 to 22; the types 0, 18, 23 and 24 combine with
// nothing (their row and column are all 0). A signed SHORTINT or SMALLINT meets a WORD in
// INTEGER and a CARDINAL in LARGEINT, whichever comes first, as the unsigned type with it
// does: in the unsigned type -1 would be 65535, so that a comparison would find -1 equal to
// 65535 and SMALLINT -6 / WORD 3 would be 21843.
#define S(t) Same(t)
constexpr Word kCommon[22][22] = {
    //      1      2      3      4      5      6      7      8      9     10     11     12     13     14          15          16          17  18     19     20     21     22
    /* 1*/ {S(1), S(2), S(3), S(4), S(1), S(1), S(1), S(1), S(1), S(1), S(1), S(1), S(1), S(1), Split(1, 15), Split(1, 16), Split(1, 17), 0, S(1), S(2), S(1), S(1)},
    /* 2*/ {S(2), S(2), S(2), S(4), S(2), S(2), S(2), S(2), S(2), S(2), S(2), S(2), S(2), S(2), Split(2, 15), Split(2, 16), Split(2, 17), 0, S(2), S(2), S(2), S(2)},
    /* 3*/ {S(3), S(2), S(3), S(4), S(3), S(3), S(3), S(3), S(3), S(3), S(3), S(3), S(3), S(3), Split(3, 15), Split(3, 16), Split(3, 17), 0, S(3), S(4), S(3), S(3)},
    /* 4*/ {S(4), S(4), S(4), S(4), S(4), S(4), S(4), S(4), S(4), S(4), S(4), S(4), S(4), S(4), Split(4, 15), Split(4, 16), Split(4, 17), 0, S(4), S(4), S(4), S(4)},
    /* 5*/ {S(1), S(2), S(3), S(4), S(5), S(6), S(7), S(8), S(6), S(7), S(8), S(12), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(5), S(22)},
    /* 6*/ {S(1), S(2), S(3), S(4), S(6), S(6), S(7), S(8), S(6), S(7), S(8), S(12), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(6), S(22)},
    /* 7*/ {S(1), S(2), S(3), S(4), S(7), S(7), S(7), S(8), S(7), S(7), S(8), S(12), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(7), S(22)},
    /* 8*/ {S(1), S(2), S(3), S(4), S(8), S(8), S(8), S(8), S(8), S(8), S(8), S(12), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(8), S(22)},
    /* 9*/ {S(1), S(2), S(3), S(4), S(6), S(6), S(7), S(8), S(9), S(10), S(11), S(12), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(9), S(22)},
    /*10*/ {S(1), S(2), S(3), S(4), S(7), S(7), S(7), S(8), S(10), S(10), S(11), S(12), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(10), S(22)},
    /*11*/ {S(1), S(2), S(3), S(4), S(8), S(8), S(8), S(8), S(11), S(11), S(11), S(12), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(11), S(22)},
    /*12*/ {S(1), S(2), S(3), S(4), S(12), S(12), S(12), S(12), S(12), S(12), S(12), S(12), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(12), S(22)},
    /*13*/ {S(1), S(2), S(3), S(4), S(13), S(13), S(13), S(13), S(13), S(13), S(13), S(13), S(13), S(14), S(15), S(16), S(17), 0, 0, 0, S(13), S(22)},
    /*14*/ {S(1), S(2), S(3), S(4), S(14), S(14), S(14), S(14), S(14), S(14), S(14), S(14), S(14), S(14), S(15), S(16), S(17), 0, 0, 0, S(14), S(22)},
    /*15*/ {Split(1, 15), Split(2, 15), Split(3, 15), Split(4, 15), S(15), S(15), S(15), S(15), S(15), S(15), S(15), S(15), S(15), S(15), S(15), S(17), S(17), 0, 0, 0, 0, 0},
    /*16*/ {Split(1, 16), Split(2, 16), Split(3, 16), Split(4, 16), S(16), S(16), S(16), S(16), S(16), S(16), S(16), S(16), S(16), S(16), S(17), S(16), S(17), 0, 0, 0, 0, 0},
    /*17*/ {Split(1, 17), Split(2, 17), Split(3, 17), Split(4, 17), S(17), S(17), S(17), S(17), S(17), S(17), S(17), S(17), S(17), S(17), S(17), S(17), S(17), 0, 0, 0, 0, 0},
    /*18*/ {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    /*19*/ {S(1), S(2), S(3), S(4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, S(1), S(2), 0, 0},
    /*20*/ {S(2), S(2), S(4), S(4), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, S(2), S(2), 0, 0},
    /*21*/ {S(1), S(2), S(3), S(4), S(5), S(6), S(7), S(8), S(9), S(10), S(11), S(12), S(13), S(14), 0, 0, 0, 0, 0, 0, S(21), 0},
    /*22*/ {S(1), S(2), S(3), S(4), S(22), S(22), S(22), S(22), S(22), S(22), S(22), S(12), S(13), S(14), 0, 0, 0, 0, 0, 0, 0, S(22)},
};
#undef S
}  // namespace

TABSBaseDataType GetCommonDataType(TABSBaseDataType left, TABSBaseDataType right, bool forComparison) {
  if (left < 1 || left > 22 || right < 1 || right > 22) return btUnknown;
  const Word cell = kCommon[left - 1][right - 1];
  return static_cast<TABSBaseDataType>(forComparison ? cell >> 8 : cell & 0xFF);
}

TABSAdvancedDataType GetCommonAdvancedDataType(TABSAdvancedDataType left, TABSAdvancedDataType right,
                                               bool forComparison) {
  const TABSBaseDataType l = AdvancedToBaseDataType(left), r = AdvancedToBaseDataType(right);
  const TABSBaseDataType c = GetCommonDataType(l, r, forComparison);
  if (c == l) return left;
  if (c == r) return right;
  return BaseToAdvancedDataType(c);
}

// ---- comparison ----

namespace {
template <typename T>
TABSCompareResult Order(T a, T b) {
  if (a == b) return crEqual;
  return a > b ? crGreater : crLess;
}

// The units of a text to compare: up to its terminator, within a known size, and at most
// length units when length is not -1.
Integer TextLength(const void* p, Integer size, Integer length, bool wide) {
  const size_t unit = wide ? 2 : 1;
  size_t limit = size < 0 ? SIZE_MAX : static_cast<size_t>(size) / unit;
  if (length >= 0) limit = std::min(limit, static_cast<size_t>(length));
  const auto* b = static_cast<const unsigned char*>(p);
  if (!wide) {
    // Every index comparison of a text key asks: the library's search, not a loop.
    if (limit == SIZE_MAX) return static_cast<Integer>(std::strlen(static_cast<const char*>(p)));
    const void* zero = std::memchr(b, 0, limit);
    return static_cast<Integer>(zero ? static_cast<const unsigned char*>(zero) - b : static_cast<std::ptrdiff_t>(limit));
  }
  size_t n = 0;
  while (n < limit && (b[2 * n] | b[2 * n + 1]) != 0) ++n;
  return static_cast<Integer>(n);
}

TABSCompareResult CompareAnswer(Integer answer, bool wide) {
  switch (answer) {
    case CSTR_LESS_THAN: return crLess;
    case CSTR_EQUAL: return crEqual;
    case CSTR_GREATER_THAN: return crGreater;
    default:
      if (wide)
        throw EABSException(30046,
                            "Unicode is not supported by your version of  Windows. Please obtain the Unicode "
                            "layer library \"unicows.dll\" and put it into the application folder.");
      throw EABSException(30045, "Unknown return code: %d", {answer});
  }
}

TABSCompareResult CompareIn(TABSBaseDataType c, const void* l, Integer ls, const void* r, Integer rs, Integer length,
                            bool caseInsensitive, Cardinal locale) {
  const Cardinal flags = SORT_STRINGSORT | (caseInsensitive ? NORM_IGNORECASE : 0);
  switch (c) {
    // The locale is handed on, but Linux has no collation tables chosen by locale id: every
    // id resolves to the one collation of the system's own locale, which is the user
    // default the engine's callers pass.
    case btChar: case btString: case btBytes:
      return CompareAnswer(CompareStringA(locale, flags, static_cast<const char*>(l), TextLength(l, ls, length, false),
                                          static_cast<const char*>(r), TextLength(r, rs, length, false)),
                           false);
    case btWideChar: case btWideString: {
      // Copied out: engine blocks are not aligned for 16-bit units.
      WideString a = ReadWideText(l, ls, false), b = ReadWideText(r, rs, false);
      if (length >= 0) {
        a.resize(std::min(a.size(), static_cast<size_t>(length)));
        b.resize(std::min(b.size(), static_cast<size_t>(length)));
      }
      return CompareAnswer(ABSCompareStringW(flags, a.data(), static_cast<Integer>(a.size()), b.data(),
                                             static_cast<Integer>(b.size())),
                           true);
    }
    case btShortInt: case btSmallInt: case btInteger: case btDate: case btTime:
    case btByte: case btWord: case btCardinal: case btLargeInt: {
      const TABSBaseDataType t = c == btDate || c == btTime ? btInteger : c;
      return Order(ReadInteger(l, ls, t), ReadInteger(r, rs, t));
    }
    case btSingle: return Order(ReadFixed<Single>(l, ls), ReadFixed<Single>(r, rs));
    case btFloat: case btCurrency: return Order(ReadFixed<Double>(l, ls), ReadFixed<Double>(r, rs));
    case btExtended: return Order(ReadExtended(l, ls), ReadExtended(r, rs));
    case btDateTime: {
      const TABSTimeStamp a = ReadFixed<TABSTimeStamp>(l, ls), b = ReadFixed<TABSTimeStamp>(r, rs);
      return a.Date != b.Date ? Order(a.Date, b.Date) : Order(a.Time, b.Time);
    }
    case btLogical: return Order(ReadFixed<SmallInt>(l, ls) != 0, ReadFixed<SmallInt>(r, rs) != 0);
    default: throw EABSException(30047, "Unknown DataType: '%s'", {GetBaseDataTypeName(c)});
  }
}
}  // namespace

TABSCompareResult CompareDataValuesSized(const void* left, Integer leftSize, const void* right, Integer rightSize,
                                         TABSBaseDataType leftType, TABSBaseDataType rightType, bool leftIsNull,
                                         bool rightIsNull, Integer length, bool caseInsensitive, Cardinal locale) {
  if (leftIsNull && rightIsNull) return crBothNull;
  if (leftIsNull) return crLeftNull;
  if (rightIsNull) return crRightNull;
  TABSBaseDataType c = leftType;
  ABSBlockPtr leftCopy, rightCopy;  // converted sides, freed on every way out
  if (leftType != rightType || leftType == btMemo || leftType == btWideMemo) {
    c = GetCommonDataType(leftType, rightType, true);
    if (c == btUnknown)
      throw EABSException(30044, "Cannot compare Incompatible DataTypes: '%s' and '%s'",
                          {GetBaseDataTypeName(leftType), GetBaseDataTypeName(rightType)});
    if (left != nullptr && leftType != c) {
      leftCopy.reset(ConvertValue(left, leftSize, leftType, leftSize, c));
      left = leftCopy.get();
    }
    if (right != nullptr && rightType != c) {
      rightCopy.reset(ConvertValue(right, rightSize, rightType, rightSize, c));
      right = rightCopy.get();
      // A partial length counts the right text's characters as it was given: in GBK bytes
      // a Cyrillic or Chinese letter is two, in UTF-16 one. Counted again in the type
      // compared, "ж%" over a wide column compares one character, not two.
      if (length >= 0 && right != nullptr && IsStringDataType(rightType) && IsStringDataType(c) &&
          IsWideStringDataType(rightType) != IsWideStringDataType(c)) {
        // Read by bytes: a converted buffer need not be aligned for UTF-16 units.
        const auto* bytes = static_cast<const unsigned char*>(right);
        const Integer unit = IsWideStringDataType(c) ? 2 : 1;
        const Integer units = rightSize >= 0 ? rightSize / unit : std::numeric_limits<Integer>::max();
        Integer n = 0;
        while (n < units && (bytes[n * unit] != 0 || (unit == 2 && bytes[n * unit + 1] != 0))) ++n;
        length = n;
      }
    }
  }
  if (left == nullptr || right == nullptr) throw EABSException(30140, "Value is Null");
  return CompareIn(c, left, leftSize, right, rightSize, length, caseInsensitive, locale);
}

TABSCompareResult CompareDataValues(const void* left, const void* right, TABSBaseDataType leftType,
                                    TABSBaseDataType rightType, bool leftIsNull, bool rightIsNull, Integer length,
                                    bool caseInsensitive, Cardinal locale) {
  return CompareDataValuesSized(left, -1, right, -1, leftType, rightType, leftIsNull, rightIsNull, length,
                                caseInsensitive, locale);
}

Integer CompareDataValuesSign(const void* left, const void* right, TABSBaseDataType leftType,
                              TABSBaseDataType rightType, bool leftIsNull, bool rightIsNull, Integer length,
                              bool caseInsensitive, Cardinal locale) {
  switch (CompareDataValues(left, right, leftType, rightType, leftIsNull, rightIsNull, length, caseInsensitive,
                            locale)) {
    case crLess: case crLeftNull: return -1;
    case crGreater: case crRightNull: return 1;
    default: return 0;
  }
}
