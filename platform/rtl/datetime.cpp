#include "platform/rtl/datetime.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/settings.h"

namespace {

constexpr Integer kMaxDate = 3652059;  // time stamp day of 9999-12-31

constexpr Word kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// The messages are built here rather than through Format so that a user's text holding
// '%' can never be read as a directive.
AnsiString WithText(const char* pattern, const AnsiString& text) {
  AnsiString result = pattern;
  const auto at = result.find("%s");
  if (at != AnsiString::npos) result.replace(at, 2, text);
  return result;
}

[[noreturn]] void RaiseInvalidTimeStamp(const TTimeStamp& stamp) {
  AnsiString message = rtlmsg::SInvalidTimeStamp;  // "'%d.%d' is not a valid timestamp"
  message.replace(message.find("%d.%d"), 5, std::to_string(stamp.Date) + "." + std::to_string(stamp.Time));
  throw EConvertError(message);
}

char UpAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// Whether the text at p starts with word, ASCII letters compared without case; the trail
// byte of a double-byte character is compared as it is.
bool StartsWithNoCase(const char* p, const char* end, const char* word) {
  const std::size_t n = std::strlen(word);
  if (static_cast<std::size_t>(end - p) < n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (IsLeadByte(word[i]) && i + 1 < n) {
      if (p[i] != word[i] || p[i + 1] != word[i + 1]) return false;
      ++i;
    } else if (UpAscii(p[i]) != UpAscii(word[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsLeapYear(Word year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

Word MonthDays(Word year, Word month) { return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1]; }

bool TryEncodeDate(Word year, Word month, Word day, TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > MonthDays(year, month))
    return false;
  Integer days = day;
  for (Word m = 1; m < month; ++m) days += MonthDays(year, m);
  const Integer y = year - 1;
  days += y * 365 + y / 4 - y / 100 + y / 400;
  value = static_cast<TDateTime>(days - DateDelta);
  return true;
}

TDateTime EncodeDate(Word year, Word month, Word day) {
  TDateTime value;
  if (!TryEncodeDate(year, month, day, value)) throw EConvertError(rtlmsg::SDateEncodeError);
  return value;
}

bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& value) {
  if (hour >= HoursPerDay || min >= 60 || sec >= 60 || msec >= 1000) return false;
  const Integer ms = ((hour * 60 + min) * 60 + sec) * 1000 + msec;
  value = static_cast<TDateTime>(ms) / MSecsPerDay;
  return true;
}

TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec) {
  TDateTime value;
  if (!TryEncodeTime(hour, min, sec, msec, value)) throw EConvertError(rtlmsg::STimeEncodeError);
  return value;
}

bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                       TDateTime& value) {
  TDateTime date, time;
  if (!TryEncodeDate(year, month, day, date) || !TryEncodeTime(hour, min, sec, msec, time)) return false;
  value = ComposeDateTime(date, time);
  return true;
}

TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec) {
  TDateTime value;
  if (!TryEncodeDateTime(year, month, day, hour, min, sec, msec, value)) {
    const auto n = [](Word w) { return std::to_string(w); };
    AnsiString text = n(year) + DateSeparator + n(month) + DateSeparator + n(day) + ' ' + n(hour) +
                      TimeSeparator + n(min) + TimeSeparator + n(sec) + DecimalSeparator + n(msec);
    throw EConvertError(WithText(rtlmsg::SInvalidDateTime, text));
  }
  return value;
}

// The whole days and the time of day are rounded separately, so that a value just below a
// midnight rounds up to that midnight in both conventions: a value of -1.9999999999 is
// 1899-12-29 at 23:59:59.99999..., which rounds to 1899-12-30 00:00, not to 1899-12-28.
TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  // The day, after the carry below, must fit the stamp's 32-bit Date.
  constexpr double kMaxDays = 2147483647.0 - DateDelta - 1;
  constexpr double kMinDays = -2147483648.0 - DateDelta;
  if (!std::isfinite(value) || value > kMaxDays || value <= kMinDays) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    throw EConvertError(WithText(rtlmsg::SInvalidDateTime, text));
  }
  const double days = std::trunc(value);
  auto ms = static_cast<Integer>(std::nearbyint(std::fabs(value - days) * MSecsPerDay));
  Int64 date = DateDelta + static_cast<Int64>(days);
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    ++date;
  }
  return TTimeStamp{ms, static_cast<Integer>(date)};
}

TDateTime TimeStampToDateTime(const TTimeStamp& stamp) {
  if (stamp.Date <= 0 || stamp.Time < 0 || stamp.Time >= MSecsPerDay) RaiseInvalidTimeStamp(stamp);
  const Integer days = stamp.Date - DateDelta;
  const TDateTime time = static_cast<TDateTime>(stamp.Time) / MSecsPerDay;
  return days < 0 ? days - time : days + time;
}

TTimeStamp MSecsToTimeStamp(Int64 msecs) {
  Int64 date = msecs / MSecsPerDay;
  Int64 time = msecs % MSecsPerDay;
  if (time < 0) {
    time += MSecsPerDay;
    --date;
  }
  return TTimeStamp{static_cast<Integer>(time), static_cast<Integer>(date)};
}

Int64 TimeStampToMSecs(const TTimeStamp& stamp) {
  return static_cast<Int64>(stamp.Date) * MSecsPerDay + stamp.Time;
}

bool DecodeDateFully(TDateTime value, Word& year, Word& month, Word& day, Word& dow) {
  constexpr Integer D1 = 365, D4 = D1 * 4 + 1, D100 = D4 * 25 - 1, D400 = D100 * 4 + 1;
  Integer t = DateTimeToTimeStamp(value).Date;
  if (t <= 0 || t > kMaxDate) {
    year = month = day = dow = 0;
    return false;
  }
  dow = static_cast<Word>(t % 7 + 1);
  --t;
  Integer y = 1 + t / D400 * 400;
  t %= D400;
  Integer i = t / D100, d = t % D100;
  if (i == 4) {  // the last day of a 400-year cycle
    --i;
    d += D100;
  }
  y += i * 100;
  y += d / D4 * 4;
  d %= D4;
  i = d / D1;
  d %= D1;
  if (i == 4) {  // the last day of a leap cycle
    --i;
    d += D1;
  }
  y += i;
  const bool leap = IsLeapYear(static_cast<Word>(y));
  Word m = 1;
  while (d >= kMonthDays[leap][m - 1]) d -= kMonthDays[leap][m++ - 1];
  year = static_cast<Word>(y);
  month = m;
  day = static_cast<Word>(d + 1);
  return leap;
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
  Word dow;
  DecodeDateFully(value, year, month, day, dow);
}

void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec) {
  Integer ms = DateTimeToTimeStamp(value).Time;
  hour = static_cast<Word>(ms / 3600000);
  ms %= 3600000;
  min = static_cast<Word>(ms / 60000);
  ms %= 60000;
  sec = static_cast<Word>(ms / 1000);
  msec = static_cast<Word>(ms % 1000);
}

void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min, Word& sec,
                    Word& msec) {
  DecodeDate(value, year, month, day);
  DecodeTime(value, hour, min, sec, msec);
}

Word DayOfTheYear(TDateTime value) {
  Word year, month, day;
  DecodeDate(value, year, month, day);
  if (year == 0) return 0;
  Word result = day;
  for (Word m = 1; m < month; ++m) result = static_cast<Word>(result + MonthDays(year, m));
  return result;
}

Word DayOfWeek(TDateTime value) {
  const Integer t = DateTimeToTimeStamp(value).Date;
  return static_cast<Word>(((t % 7) + 7) % 7 + 1);
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double day = std::trunc(date);
  const double fraction = std::fabs(time - std::trunc(time));
  return day < 0 ? day - fraction : day + fraction;
}

void ReplaceTime(TDateTime& value, TDateTime newTime) { value = ComposeDateTime(value, newTime); }

void ReplaceDate(TDateTime& value, TDateTime newDate) { value = ComposeDateTime(newDate, value); }

TDateTime IncMonth(TDateTime value, Integer months) {
  Word year, month, day;
  DecodeDate(value, year, month, day);
  const Int64 index = static_cast<Int64>(year) * 12 + (month - 1) + months;
  if (year == 0 || index < 12 || index >= 10000 * 12) throw EConvertError(rtlmsg::SDateEncodeError);
  year = static_cast<Word>(index / 12);
  month = static_cast<Word>(index % 12 + 1);
  const Word last = MonthDays(year, month);
  if (day > last) day = last;
  return ComposeDateTime(EncodeDate(year, month, day), value);
}

void DateTimeToSystemTime(TDateTime value, SystemTime& st) {
  Word dow;
  DecodeDateFully(value, st.Year, st.Month, st.Day, dow);
  st.DayOfWeek = dow == 0 ? 0 : static_cast<Word>(dow - 1);
  DecodeTime(value, st.Hour, st.Minute, st.Second, st.Milliseconds);
}

TDateTime SystemTimeToDateTime(const SystemTime& st) {
  return ComposeDateTime(EncodeDate(st.Year, st.Month, st.Day),
                         EncodeTime(st.Hour, st.Minute, st.Second, st.Milliseconds));
}

TDateTime Now() { return SystemTimeToDateTime(CurrentClock().LocalTime()); }

TDateTime Date() {
  const SystemTime st = CurrentClock().LocalTime();
  return EncodeDate(st.Year, st.Month, st.Day);
}

TDateTime Time() {
  const SystemTime st = CurrentClock().LocalTime();
  return EncodeTime(st.Hour, st.Minute, st.Second, st.Milliseconds);
}

// ---------------------------------------------------------------------------------------
// Formatting

namespace {

class DateTimeFormatter {
 public:
  DateTimeFormatter(TDateTime value, AnsiString& out) : value_(value), out_(out) {}

  void Append(const AnsiString& format) {
    // Nested formats (ddddd, c, t inside a settings format) go one level deep, so a
    // settings format that names itself cannot recurse without end.
    if (level_ >= 2) return;
    ++level_;
    const char* p = format.data();
    const char* const end = p + format.size();
    char lastToken = ' ';
    while (p < end) {
      const char starter = *p;
      if (IsLeadByte(starter)) {
        const std::size_t n = (p + 1 < end) ? 2 : 1;
        out_.append(p, n);
        p += n;
        lastToken = ' ';
        continue;
      }
      ++p;
      char token = UpAscii(starter);
      if (token >= 'A' && token <= 'Z') {
        if (token == 'M' && lastToken == 'H') token = 'N';
        lastToken = token;
      }
      switch (token) {
        case 'Y': {
          const int count = Count(p, end, starter);
          DecodeDateOnce();
          if (count <= 2)
            Number(year_ % 100, 2);
          else
            Number(year_, 4);
          break;
        }
        case 'G':  // the Gregorian calendar has no era names
          Count(p, end, starter);
          break;
        case 'E': {
          const int count = Count(p, end, starter);
          DecodeDateOnce();
          Number(year_, count >= 2 ? 2 : 1);
          break;
        }
        case 'M': {
          const int count = Count(p, end, starter);
          DecodeDateOnce();
          if (count <= 2)
            Number(month_, count);
          else if (month_ >= 1)
            out_ += count == 3 ? ShortMonthNames[month_ - 1] : LongMonthNames[month_ - 1];
          break;
        }
        case 'D': {
          const int count = Count(p, end, starter);
          DecodeDateOnce();
          if (count <= 2)
            Number(day_, count);
          else if (count == 3)
            DayName(ShortDayNames);
          else if (count == 4)
            DayName(LongDayNames);
          else if (count == 5)
            Append(ShortDateFormat);
          else
            Append(LongDateFormat);
          break;
        }
        case 'H': {
          const int count = Count(p, end, starter);
          DecodeTimeOnce();
          if (AmPmFollows(p, end)) use12Hour_ = true;
          Word h = hour_;
          if (use12Hour_) {
            if (h == 0)
              h = 12;
            else if (h > 12)
              h -= 12;
          }
          Number(h, count > 2 ? 2 : count);
          break;
        }
        case 'N':
        case 'S': {
          const int count = Count(p, end, starter);
          DecodeTimeOnce();
          Number(token == 'N' ? min_ : sec_, count > 2 ? 2 : count);
          break;
        }
        case 'Z': {
          const int count = Count(p, end, starter);
          DecodeTimeOnce();
          Number(msec_, count > 3 ? 3 : count);
          break;
        }
        case 'T': {
          const int count = Count(p, end, starter);
          Append(count == 1 ? ShortTimeFormat : LongTimeFormat);
          break;
        }
        case 'A':
          AmPm(p, end, starter);
          break;
        case 'C': {
          Count(p, end, starter);
          Append(ShortDateFormat);
          DecodeTimeOnce();
          if (hour_ != 0 || min_ != 0 || sec_ != 0) {
            out_ += ' ';
            Append(LongTimeFormat);
          }
          break;
        }
        case '/':
          if (DateSeparator != '\0') out_ += DateSeparator;
          break;
        case ':':
          if (TimeSeparator != '\0') out_ += TimeSeparator;
          break;
        case '\'':
        case '"': {
          const char* const from = p;
          while (p < end && *p != starter) p += (IsLeadByte(*p) && p + 1 < end) ? 2 : 1;
          out_.append(from, static_cast<std::size_t>(p - from));
          if (p < end) ++p;
          break;
        }
        default:
          out_ += starter;
      }
    }
    --level_;
  }

 private:
  // Consumes the repeats of starter (same byte, same case) after the one just read and
  // returns the length of the run.
  static int Count(const char*& p, const char* end, char starter) {
    int count = 1;
    while (p < end && *p == starter) {
      ++p;
      ++count;
    }
    return count;
  }

  // Whether an am/pm, a/p or ampm specifier, outside quotes, comes before the next hour
  // specifier in the rest of the format.
  static bool AmPmFollows(const char* p, const char* end) {
    bool quoted = false;
    while (p < end) {
      if (IsLeadByte(*p)) {
        p += (p + 1 < end) ? 2 : 1;
        continue;
      }
      const char c = *p;
      if ((c == 'a' || c == 'A') && !quoted)
        return StartsWithNoCase(p, end, "AM/PM") || StartsWithNoCase(p, end, "A/P") ||
               StartsWithNoCase(p, end, "AMPM");
      if (c == 'h' || c == 'H') return false;
      if (c == '\'' || c == '"') quoted = !quoted;
      ++p;
    }
    return false;
  }

  void AmPm(const char*& p, const char* end, char starter) {
    const char* const at = p - 1;
    if (StartsWithNoCase(at, end, "AM/PM")) {
      DecodeTimeOnce();
      out_.append(hour_ >= 12 ? at + 3 : at, 2);  // as written: "am" or "PM"
      p = at + 5;
      use12Hour_ = true;
    } else if (StartsWithNoCase(at, end, "A/P")) {
      DecodeTimeOnce();
      out_.append(hour_ >= 12 ? at + 2 : at, 1);
      p = at + 3;
      use12Hour_ = true;
    } else if (StartsWithNoCase(at, end, "AMPM")) {
      DecodeTimeOnce();
      out_ += hour_ < 12 ? TimeAMString : TimePMString;
      p = at + 4;
      use12Hour_ = true;
    } else if (StartsWithNoCase(at, end, "AAAA")) {
      DecodeDateOnce();
      DayName(LongDayNames);
      p = at + 4;
    } else if (StartsWithNoCase(at, end, "AAA")) {
      DecodeDateOnce();
      DayName(ShortDayNames);
      p = at + 3;
    } else {
      out_ += starter;
    }
  }

  void DayName(const std::array<AnsiString, 7>& names) {
    DecodeDateOnce();
    if (dow_ >= 1) out_ += names[dow_ - 1];
  }

  // Appends n in decimal, zero-padded to at least digits digits.
  void Number(unsigned n, int digits) {
    const std::string text = std::to_string(n);
    if (digits > static_cast<int>(text.size())) out_.append(static_cast<size_t>(digits) - text.size(), '0');
    out_ += text;
  }

  void DecodeDateOnce() {
    if (dateDecoded_) return;
    DecodeDateFully(value_, year_, month_, day_, dow_);
    dateDecoded_ = true;
  }

  void DecodeTimeOnce() {
    if (timeDecoded_) return;
    DecodeTime(value_, hour_, min_, sec_, msec_);
    timeDecoded_ = true;
  }

  TDateTime value_;           // the value being formatted
  AnsiString& out_;           // the text so far
  int level_ = 0;             // depth of nested settings formats
  bool use12Hour_ = false;    // an am/pm specifier was seen: hours run 1..12
  bool dateDecoded_ = false;  // year_..dow_ hold the decoded date
  bool timeDecoded_ = false;  // hour_..msec_ hold the decoded time
  Word year_ = 0, month_ = 0, day_ = 0, dow_ = 0;     // decoded date (dow_ 1 = Sunday)
  Word hour_ = 0, min_ = 0, sec_ = 0, msec_ = 0;      // decoded time
};

}  // namespace

void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime value) {
  result.clear();
  DateTimeFormatter formatter(value, result);
  formatter.Append(format.empty() ? AnsiString("C") : format);
}

AnsiString FormatDateTime(const AnsiString& format, TDateTime value) {
  AnsiString result;
  DateTimeToString(result, format, value);
  return result;
}

AnsiString DateToStr(TDateTime value) { return FormatDateTime("ddddd", value); }
AnsiString TimeToStr(TDateTime value) { return FormatDateTime("tt", value); }
AnsiString DateTimeToStr(TDateTime value) { return FormatDateTime("", value); }

// ---------------------------------------------------------------------------------------
// Parsing

namespace {

enum class DateOrder { MDY, DMY, YMD };

// The order of the numbers of a date: that of the first Y (or E), M or D in the format,
// outside quoted text and double-byte characters.
DateOrder GetDateOrder(const AnsiString& format) {
  char quote = '\0';
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (quote != '\0') {
      if (c == quote) quote = '\0';
      continue;
    }
    if (IsLeadByte(c)) {
      ++i;
      continue;
    }
    switch (UpAscii(c)) {
      case '\'':
      case '"':
        quote = c;
        break;
      case 'E':
      case 'Y':
        return DateOrder::YMD;
      case 'M':
        return DateOrder::MDY;
      case 'D':
        return DateOrder::DMY;
      default:
        break;
    }
  }
  return DateOrder::MDY;
}

class Scanner {
 public:
  explicit Scanner(const AnsiString& s) : s_(s) {}

  bool AtEnd() {
    Blanks();
    return pos_ >= s_.size();
  }
  std::size_t Pos() const { return pos_; }

  // Reads a decimal number of at most four significant digits (leading zeros count as
  // digits read); digits gets how many were read.
  bool Number(Word& n, int& digits) {
    Blanks();
    std::size_t i = pos_;
    Word value = 0;
    while (i < s_.size() && s_[i] >= '0' && s_[i] <= '9' && value < 1000) {
      value = static_cast<Word>(value * 10 + (s_[i] - '0'));
      ++i;
    }
    if (i == pos_) return false;
    digits = static_cast<int>(i - pos_);
    pos_ = i;
    n = value;
    return true;
  }
  bool Number(Word& n) {
    int digits;
    return Number(n, digits);
  }

  bool Char(char c) {
    Blanks();
    if (c == '\0' || pos_ >= s_.size() || s_[pos_] != c) return false;
    ++pos_;
    return true;
  }

  // Reads symbol, ASCII letters compared without case; an empty symbol never matches.
  bool Text(const AnsiString& symbol) {
    Blanks();
    const char* p = s_.data() + pos_;
    if (symbol.empty() || !StartsWithNoCase(p, s_.data() + s_.size(), symbol.c_str())) return false;
    pos_ += symbol.size();
    return true;
  }

 private:
  void Blanks() {
    while (pos_ < s_.size() && s_[pos_] == ' ') ++pos_;
  }

  const AnsiString& s_;  // the text read
  std::size_t pos_ = 0;  // the next byte to read
};

Word CurrentYear() { return CurrentClock().LocalTime().Year; }

bool ScanDate(Scanner& in, TDateTime& value) {
  Word n1, n2, n3 = 0;
  int l1, l2, l3 = 0;
  if (!(in.Number(n1, l1) && in.Char(DateSeparator) && in.Number(n2, l2))) return false;
  const DateOrder order = GetDateOrder(ShortDateFormat);
  Word y, m, d;
  int yearDigits;
  if (in.Char(DateSeparator)) {
    if (!in.Number(n3, l3)) return false;
    switch (order) {
      case DateOrder::MDY: y = n3, yearDigits = l3, m = n1, d = n2; break;
      case DateOrder::DMY: y = n3, yearDigits = l3, m = n2, d = n1; break;
      default: y = n1, yearDigits = l1, m = n2, d = n3; break;
    }
    if (y <= 99 && yearDigits <= 2) {
      const Word current = CurrentYear();
      const int base = current - TwoDigitYearCenturyWindow;
      int full = y + base / 100 * 100;
      if (TwoDigitYearCenturyWindow > 0 && full < base) full += 100;
      if (full < 0 || full > 9999) return false;
      y = static_cast<Word>(full);
    }
  } else {
    y = CurrentYear();
    if (order == DateOrder::DMY)
      d = n1, m = n2;
    else
      m = n1, d = n2;
  }
  in.Char(DateSeparator);  // a closing separator ("2024-1-2-") is allowed
  return TryEncodeDate(y, m, d, value);
}

bool ScanTime(Scanner& in, TDateTime& value) {
  int baseHour = -1;
  if (in.Text(TimeAMString) || in.Text("AM"))
    baseHour = 0;
  else if (in.Text(TimePMString) || in.Text("PM"))
    baseHour = 12;
  Word hour, min = 0, sec = 0, msec = 0;
  if (!in.Number(hour)) return false;
  // Each part is read only after the one before it: "12.5" is not a time.
  if (in.Char(TimeSeparator)) {
    if (!in.Number(min)) return false;
    if (in.Char(TimeSeparator)) {
      if (!in.Number(sec)) return false;
      if (in.Char(DecimalSeparator) && !in.Number(msec)) return false;
    }
  }
  if (baseHour < 0) {
    if (in.Text(TimeAMString) || in.Text("AM"))
      baseHour = 0;
    else if (in.Text(TimePMString) || in.Text("PM"))
      baseHour = 12;
  }
  if (baseHour >= 0) {
    if (hour == 0 || hour > 12) return false;
    if (hour == 12) hour = 0;
    hour = static_cast<Word>(hour + baseHour);
  }
  return TryEncodeTime(hour, min, sec, msec, value);
}

}  // namespace

bool TryStrToDate(const AnsiString& s, TDateTime& value) {
  Scanner in(s);
  TDateTime date;
  if (!ScanDate(in, date) || !in.AtEnd()) return false;
  value = date;
  return true;
}

bool TryStrToTime(const AnsiString& s, TDateTime& value) {
  Scanner in(s);
  TDateTime time;
  if (!ScanTime(in, time) || !in.AtEnd()) return false;
  value = time;
  return true;
}

bool TryStrToDateTime(const AnsiString& s, TDateTime& value) {
  Scanner in(s);
  TDateTime date, time = 0;
  if (ScanDate(in, date) && (in.AtEnd() || (ScanTime(in, time) && in.AtEnd()))) {
    value = ComposeDateTime(date, time);
    return true;
  }
  return TryStrToTime(s, value);
}

TDateTime StrToDate(const AnsiString& s) {
  TDateTime value;
  if (!TryStrToDate(s, value)) throw EConvertError(WithText(rtlmsg::SInvalidDate, s));
  return value;
}

TDateTime StrToTime(const AnsiString& s) {
  TDateTime value;
  if (!TryStrToTime(s, value)) throw EConvertError(WithText(rtlmsg::SInvalidTime, s));
  return value;
}

TDateTime StrToDateTime(const AnsiString& s) {
  TDateTime value;
  if (!TryStrToDateTime(s, value)) throw EConvertError(WithText(rtlmsg::SInvalidDateTime, s));
  return value;
}

TDateTime StrToDateDef(const AnsiString& s, TDateTime def) {
  TDateTime value;
  return TryStrToDate(s, value) ? value : def;
}

TDateTime StrToTimeDef(const AnsiString& s, TDateTime def) {
  TDateTime value;
  return TryStrToTime(s, value) ? value : def;
}

TDateTime StrToDateTimeDef(const AnsiString& s, TDateTime def) {
  TDateTime value;
  return TryStrToDateTime(s, value) ? value : def;
}
