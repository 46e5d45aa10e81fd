#include "dbengine/foundation/data_types.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "dbengine/foundation/abs_exception.h"
#include "dbengine/foundation/wide_text.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/gbk.h"

const std::array<TSQLFieldType, 62> SQLFieldTypes = {{
    {"CHAR", atChar, btChar, ftFixedChar},
    {"FIXEDCHAR", atChar, btChar, ftFixedChar},
    {"STRING", atString, btString, ftString},
    {"VARCHAR", atString, btString, ftString},
    {"VARCHAR2", atString, btString, ftString},
    {"WIDECHAR", atWideChar, btWideChar, ftWideString},
    {"FIXEDWIDECHAR", atWideChar, btWideChar, ftWideString},
    {"WIDESTRING", atWideString, btWideString, ftWideString},
    {"WIDEVARCHAR", atWideString, btWideString, ftWideString},
    {"SMALLINT", atSmallInt, btSmallInt, ftSmallint},
    {"SIGNEDINT16", atSmallInt, btSmallInt, ftSmallint},
    {"SHORTINT", atShortInt, btShortInt, ftSmallint},
    {"SIGNEDINT8", atShortInt, btShortInt, ftSmallint},
    {"INTEGER", atInteger, btInteger, ftInteger},
    {"SIGNEDINT32", atInteger, btInteger, ftInteger},
    {"LARGEINT", atLargeInt, btLargeInt, ftLargeint},
    {"INT64", atLargeInt, btLargeInt, ftLargeint},
    {"SIGNEDINT64", atLargeInt, btLargeInt, ftLargeint},
    {"WORD", atWord, btWord, ftWord},
    {"UNSIGNEDINT16", atWord, btWord, ftWord},
    {"BYTE", atByte, btByte, ftWord},
    {"UNSIGNEDINT8", atByte, btByte, ftWord},
    {"CARDINAL", atCardinal, btCardinal, ftLargeint},
    {"UNSIGNEDINT32", atCardinal, btCardinal, ftLargeint},
    {"AUTOINC", atAutoInc, btInteger, ftAutoInc},
    {"AUTOINCSHORTINT", atAutoIncShortInt, btShortInt, ftAutoInc},
    {"AUTOINCSMALLINT", atAutoIncSmallInt, btSmallInt, ftAutoInc},
    {"AUTOINCINTEGER", atAutoIncInteger, btInteger, ftAutoInc},
    {"AUTOINCLARGEINT", atAutoIncLargeInt, btLargeInt, ftLargeint},
    {"AUTOINCBYTE", atAutoIncByte, btByte, ftAutoInc},
    {"AUTOINCWORD", atAutoIncWord, btWord, ftAutoInc},
    {"AUTOINCCARDINAL", atAutoIncCardinal, btCardinal, ftAutoInc},
    {"FLOAT", atFloat, btFloat, ftFloat},
    {"FLOAT", atFloat, btFloat, ftBCD},
    {"SINGLE", atSingle, btSingle, ftFloat},
    {"DOUBLE", atFloat, btFloat, ftFloat},
    {"EXTENDED", atExtended, btExtended, ftFloat},
    {"LOGICAL", atLogical, btLogical, ftBoolean},
    {"BOOLEAN", atLogical, btLogical, ftBoolean},
    {"BOOL", atLogical, btLogical, ftBoolean},
    {"BIT", atLogical, btLogical, ftBoolean},
    {"CURRENCY", atCurrency, btCurrency, ftCurrency},
    {"MONEY", atCurrency, btCurrency, ftCurrency},
    {"DATE", atDate, btDate, ftDate},
    {"TIME", atTime, btTime, ftTime},
    {"DATETIME", atDateTime, btDateTime, ftDateTime},
    {"TIMESTAMP", atTimeStamp, btDateTime, ftTimeStamp},
    {"BYTES", atBytes, btBytes, ftBytes},
    {"VARBYTES", atVarBytes, btVarBytes, ftVarBytes},
    {"BLOB", atBlob, btBlob, ftBlob},
    {"BLOB", atBlob, btBlob, ftParadoxOle},
    {"BLOB", atBlob, btBlob, ftTypedBinary},
    {"BLOB", atBlob, btBlob, ftDBaseOle},
    {"BLOB", atBlob, btBlob, ftOraBlob},
    {"BLOB", atBlob, btBlob, ftOraClob},
    {"GRAPHIC", atGraphic, btBlob, ftGraphic},
    {"MEMO", atMemo, btMemo, ftMemo},
    {"CLOB", atMemo, btMemo, ftMemo},
    {"FORMATTEDMEMO", atFormattedMemo, btMemo, ftFmtMemo},
    // A wide memo column gets a dataset field of its own kind: as a plain BLOB field its
    // value would reach editors, grids and exports as raw UTF-16 bytes instead of text.
    {"WIDEMEMO", atWideMemo, btWideMemo, ftWideMemo},
    {"WIDECLOB", atWideMemo, btWideMemo, ftWideMemo},
    {"GUID", atGuid, btChar, ftGuid},
}};

namespace {
constexpr std::string_view kUnknownName = "Unknown";

const TSQLFieldType* FindAdvanced(TABSAdvancedDataType t) {
  for (const TSQLFieldType& row : SQLFieldTypes)
    if (row.AdvancedType == t) return &row;
  return nullptr;
}

const TSQLFieldType* FindBase(TABSBaseDataType t) {
  for (const TSQLFieldType& row : SQLFieldTypes)
    if (row.BaseType == t) return &row;
  return nullptr;
}

bool InRange(Byte t, Byte low, Byte high) { return t >= low && t <= high; }
}  // namespace

TABSBaseDataType AdvancedToBaseDataType(TABSAdvancedDataType t) {
  const TSQLFieldType* row = FindAdvanced(t);
  return row ? row->BaseType : btUnknown;
}

TABSAdvancedDataType BaseToAdvancedDataType(TABSBaseDataType t) {
  const TSQLFieldType* row = FindBase(t);
  return row ? row->AdvancedType : atUnknown;
}

TFieldType AdvancedDataTypeToFieldType(TABSAdvancedDataType t) {
  const TSQLFieldType* row = FindAdvanced(t);
  return row ? row->FieldType : ftUnknown;
}

TABSAdvancedDataType FieldTypeToAdvancedDataType(TFieldType t) {
  for (const TSQLFieldType& row : SQLFieldTypes)
    if (row.FieldType == t) return row.AdvancedType;
  throw EABSException(30289, "Unknown DataType: '%s'", {Format("%d", {static_cast<Integer>(t)})});
}

AnsiString GetAdvancedDataTypeName(TABSAdvancedDataType t) {
  const TSQLFieldType* row = FindAdvanced(t);
  return AnsiString(row ? row->Name : kUnknownName);
}

AnsiString GetBaseDataTypeName(TABSBaseDataType t) {
  const TSQLFieldType* row = FindBase(t);
  return AnsiString(row ? row->Name : kUnknownName);
}

bool IsStringDataType(TABSBaseDataType t) { return InRange(t, 1, 4); }
bool IsWideStringDataType(TABSBaseDataType t) { return t == btWideChar || t == btWideString; }
bool IsNumericDataType(TABSBaseDataType t) { return InRange(t, 5, 14) || t == btCurrency; }
bool IsDateTimeDataType(TABSBaseDataType t) { return InRange(t, 15, 17); }
bool IsBlobDataType(TABSBaseDataType t) { return InRange(t, 18, 20); }

bool IsStringAdvancedDataType(TABSAdvancedDataType t) { return InRange(t, 1, 4) || t == atGuid; }
bool IsWideStringAdvancedDataType(TABSAdvancedDataType t) { return t == atWideChar || t == atWideString; }
bool IsAutoincAdvancedDataType(TABSAdvancedDataType t) { return InRange(t, 12, 19); }
bool IsBytesAdvancedDataType(TABSAdvancedDataType t) { return t == atBytes || t == atVarBytes; }
bool IsBlobAdvancedDataType(TABSAdvancedDataType t) { return InRange(t, 31, 35); }
bool IsSizedAdvancedDataType(TABSAdvancedDataType t) { return InRange(t, 1, 4) || IsBytesAdvancedDataType(t); }
bool IsCastableAdvancedDataType(TABSAdvancedDataType t) { return InRange(t, 1, 28) || InRange(t, 33, 35); }

// ---- dates and times ----

Integer DateTimeToABSDate(TDateTime value) {
  const double days = std::trunc(value) + ABSDateDelta;
  // A day number beyond 32 bits would wrap to some other, valid-looking day: refuse it.
  if (!(days >= -2147483648.0 && days <= 2147483647.0)) throw EConvertError(rtlmsg::SDateEncodeError);
  return static_cast<Integer>(days);
}

TDateTime ABSDateToDateTime(Integer date) { return static_cast<TDateTime>(Int64{date} - ABSDateDelta); }

namespace {
// The time of day of value in milliseconds, rounded half to even; a whole day (86400000)
// when value lies within half a millisecond before midnight. Before 1899-12-30
// the fraction still counts forward from midnight (-1.25 is 06:00), so its magnitude is used:
// the signed fraction would make a negative time, which compares below every time of day.
Integer RoundedTimeOfDay(TDateTime value) {
  if (!std::isfinite(value)) throw EConvertError(rtlmsg::STimeEncodeError);
  // nearbyint rounds half to even in the default rounding mode.
  return static_cast<Integer>(std::nearbyint(std::fabs(value - std::trunc(value)) * ABSMSecsPerDay));
}
}  // namespace

Integer DateTimeToABSTime(TDateTime value) { return RoundedTimeOfDay(value); }

TDateTime ABSTimeToDateTime(Integer time) {
  const double days = static_cast<double>(time) / ABSMSecsPerDay;
  return days - std::trunc(days);
}

TABSTimeStamp DateTimeToABSTimeStamp(TDateTime value) {
  TABSTimeStamp stamp{DateTimeToABSDate(value), RoundedTimeOfDay(value)};
  if (stamp.Time >= ABSMSecsPerDay) {
    // Within half a millisecond of the next midnight: that midnight is the nearer moment.
    // Left as a time of 86400000 the stamp would read back as the start of its own day,
    // a whole day early.
    stamp.Time -= ABSMSecsPerDay;
    if (stamp.Date == 2147483647) throw EConvertError(rtlmsg::SDateEncodeError);
    stamp.Date += 1;
  }
  return stamp;
}

TDateTime ABSTimeStampToDateTime(const TABSTimeStamp& stamp) {
  const TDateTime date = ABSDateToDateTime(stamp.Date);
  const TDateTime time = ABSTimeToDateTime(stamp.Time);
  // Before 1899-12-30 the whole days count backwards but the time still counts forward.
  return date < 0 ? date - time : date + time;
}

bool ABSDateReadable(Integer date) {
  // The platform's time stamps hold the day in 32 bits too, counted from 0001-01-01.
  const TDateTime days = ABSDateToDateTime(date);
  return date == ABSEmptyDate || (days <= 2147483647.0 - DateDelta - 1 && days > -2147483648.0 - DateDelta);
}

bool ABSTimeStampReadable(const TABSTimeStamp& stamp) {
  // Day 1 is 0001-01-01, as in the platform's time stamps.
  constexpr Integer kLastDay = 3652059;  // 9999-12-31
  if (stamp.Date == ABSEmptyDate) return stamp.Time == 0;
  return stamp.Date >= 1 && stamp.Date <= kLastDay;
}

// ---- literal parsers ----

namespace {
// Reads a group of exactly `width` digits at pos and skips the character that ended it.
bool ReadGroup(std::string_view text, size_t& pos, int width, Word& value) {
  size_t taken = 0;
  Cardinal v = 0;
  while (pos + taken < text.size() && text[pos + taken] >= '0' && text[pos + taken] <= '9') {
    if (taken < 9) v = v * 10 + static_cast<Cardinal>(text[pos + taken] - '0');
    ++taken;
  }
  if (taken != static_cast<size_t>(width)) return false;
  value = static_cast<Word>(v);
  pos += taken + 1;
  return true;
}

bool ReadGroups(std::string_view text, std::initializer_list<int> widths, Word* values) {
  size_t pos = 0;
  for (int width : widths)
    if (!ReadGroup(text, pos, width, *values++)) return false;
  return pos >= text.size();
}
}  // namespace

bool ParseDateLiteral(std::string_view text, TDateTime& result) {
  Word v[3];
  if (!ReadGroups(text, {4, 2, 2}, v)) return false;
  result = EncodeDate(v[0], v[1], v[2]);
  return true;
}

bool ParseTimeLiteral(std::string_view text, TDateTime& result) {
  Word v[3];
  if (!ReadGroups(text, {2, 2, 2}, v)) return false;
  result = EncodeTime(v[0], v[1], v[2], 0);
  return true;
}

bool ParseDateTimeLiteral(std::string_view text, TDateTime& result) {
  Word v[6];
  if (!ReadGroups(text, {4, 2, 2, 2, 2, 2}, v)) return false;
  result = ComposeDateTime(EncodeDate(v[0], v[1], v[2]), EncodeTime(v[3], v[4], v[5], 0));
  return true;
}

// ---- LIKE ----
//
// The match is the recursive one of the pattern language ("%" tries every text offset but
// the empty rest); results of the "%" branches are memoised per text offset and "%", so
// patterns with many "%" stay polynomial instead of exponential, and the recursion is only
// as deep as the pattern has "%".

namespace {
template <typename Char>
struct LikeTraits;

template <>
struct LikeTraits<char> {
  // Whole double-byte characters: byte by byte, "_" would take half a Chinese character and
  // a trail byte (0x40..0xFE) would match the Latin letter or "_" it happens to equal.
  static size_t CharLen(const char* s, size_t pos, size_t len) {
    return (pos + 1 < len && IsLeadByte(s[pos]) && IsTrailByte(s[pos + 1])) ? 2 : 1;
  }
  static bool SameChar(const char* a, size_t alen, const char* b, size_t blen, bool ci) {
    if (alen == blen && std::memcmp(a, b, alen) == 0) return true;
    if (alen == 1 && blen == 1 && IsAsciiAlnum(a[0]) && IsAsciiAlnum(b[0]))
      return ci && AsciiUpper(a[0]) == AsciiUpper(b[0]);
    return ABSCompareStringA(ci ? NORM_IGNORECASE | SORT_STRINGSORT : SORT_STRINGSORT, a,
                             static_cast<Integer>(alen), b, static_cast<Integer>(blen)) == CSTR_EQUAL;
  }
  static bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  static char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
};

template <>
struct LikeTraits<WideChar> {
  static size_t CharLen(const WideChar* s, size_t pos, size_t len) {
    return (pos + 1 < len && s[pos] >= 0xD800 && s[pos] <= 0xDBFF && s[pos + 1] >= 0xDC00 && s[pos + 1] <= 0xDFFF)
               ? 2
               : 1;
  }
  static bool SameChar(const WideChar* a, size_t alen, const WideChar* b, size_t blen, bool ci) {
    if (alen == blen && std::memcmp(a, b, alen * sizeof(WideChar)) == 0) return true;
    if (alen == 1 && blen == 1 && a[0] < 128 && b[0] < 128 && IsAsciiAlnum(a[0]) && IsAsciiAlnum(b[0]))
      return ci && AsciiUpper(a[0]) == AsciiUpper(b[0]);
    return ABSCompareStringW(ci ? NORM_IGNORECASE | SORT_STRINGSORT : SORT_STRINGSORT, a,
                             static_cast<Integer>(alen), b, static_cast<Integer>(blen)) == CSTR_EQUAL;
  }
  static bool IsAsciiAlnum(WideChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
  }
  static WideChar AsciiUpper(WideChar c) { return (c >= u'a' && c <= u'z') ? static_cast<WideChar>(c - 32) : c; }
};

template <typename Char>
class LikeMatcher {
 public:
  LikeMatcher(const Char* text, size_t textLen, const Char* pattern, size_t patternLen, bool useEscape, Char escape,
              bool ci)
      : t_(text), tn_(textLen), p_(pattern), pn_(patternLen), useEscape_(useEscape), escape_(escape), ci_(ci) {}

  bool Match(size_t ti, size_t pi) {
    using Traits = LikeTraits<Char>;
    for (;;) {
      if (pi + 1 == pn_ && p_[pi] == Char('%')) return true;
      if (ti >= tn_) return pi >= pn_;
      if (pi >= pn_) return false;
      if (p_[pi] == Char('%')) return MatchPercent(ti, pi + 1);
      const size_t tl = Traits::CharLen(t_, ti, tn_);
      if (p_[pi] == Char('_')) {
        ti += tl;
        pi += 1;
        continue;
      }
      if (useEscape_ && p_[pi] == escape_) {
        ++pi;
        if (pi >= pn_) return false;  // a trailing escape character has nothing to make literal
      }
      const size_t pl = Traits::CharLen(p_, pi, pn_);
      if (!Traits::SameChar(t_ + ti, tl, p_ + pi, pl, ci_)) return false;
      ti += tl;
      pi += pl;
    }
  }

 private:
  // The rest of the pattern from pi (just after a "%") against each text offset from ti up
  // to, not including, the end of the text. The answer at ti is the answer at the first
  // offset or the answer at the next one, so every offset visited learns its answer too.
  bool MatchPercent(size_t ti, size_t pi) {
    if (memo_.empty()) {
      slotOf_.assign(pn_ + 1, 0);
      size_t slots = 0;
      for (size_t i = 0; i < pn_; ++i)
        if (p_[i] == Char('%')) slotOf_[i + 1] = ++slots;
      memo_.assign((tn_ + 1) * slots, 0);
    }
    const size_t base = (slotOf_[pi] - 1) * (tn_ + 1);
    size_t off = ti;
    Byte result = 1;
    for (; off < tn_; off += LikeTraits<Char>::CharLen(t_, off, tn_)) {
      if (memo_[base + off] != 0) {
        result = memo_[base + off];
        break;
      }
      if (Match(off, pi)) {
        result = 2;
        break;
      }
    }
    for (size_t i = ti; i < off; i += LikeTraits<Char>::CharLen(t_, i, tn_)) memo_[base + i] = result;
    if (off < tn_) memo_[base + off] = result;
    return result == 2;
  }

  const Char* t_;             // text
  size_t tn_;                 // text length in code units
  const Char* p_;             // pattern
  size_t pn_;                 // pattern length in code units
  bool useEscape_;            // escape character active
  Char escape_;               // the escape character
  bool ci_;                   // compare ignoring case
  std::vector<size_t> slotOf_;  // pattern position -> 1 + ordinal of the "%" before it (0: none)
  std::vector<Byte> memo_;      // per ("%" ordinal, text offset): 0 unknown, 1 no match, 2 match
};

template <typename Char>
size_t ZeroTerminatedLength(const Char* s) {
  size_t n = 0;
  if (s)
    while (s[n] != Char(0)) ++n;
  return n;
}
}  // namespace

bool MatchLikePattern(const char* text, const char* pattern, bool useEscape, char escapeChar, bool caseInsensitive) {
  const char* t = text ? text : "";
  const char* p = pattern ? pattern : "";
  LikeMatcher<char> m(t, ZeroTerminatedLength(t), p, ZeroTerminatedLength(p), useEscape, escapeChar, caseInsensitive);
  return m.Match(0, 0);
}

bool MatchLikePatternWide(const WideChar* text, const WideChar* pattern, bool useEscape, WideChar escapeChar,
                          bool caseInsensitive) {
  const WideChar* t = text ? text : u"";
  const WideChar* p = pattern ? pattern : u"";
  LikeMatcher<WideChar> m(t, ZeroTerminatedLength(t), p, ZeroTerminatedLength(p), useEscape, escapeChar,
                          caseInsensitive);
  return m.Match(0, 0);
}
