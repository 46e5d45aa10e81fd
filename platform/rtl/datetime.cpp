#include "platform/rtl/datetime.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/rtl/consts.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/gbk.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/small_copy.h"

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

// Reads the next element of a format at p and moves past it: a double-byte character (token
// 0, leadBytes its byte count) or a single byte, as its upper case; an m straight after an
// hour is minutes (N). lastToken carries the letter read before.
char ReadFormatToken(const char*& p, const char* end, char& lastToken, std::size_t& leadBytes) {
  if (IsLeadByte(*p)) {
    leadBytes = (p + 1 < end) ? 2 : 1;
    p += leadBytes;
    lastToken = ' ';
    return 0;
  }
  leadBytes = 0;
  char token = UpAscii(*p++);
  if (token >= 'A' && token <= 'Z') {
    if (token == 'M' && lastToken == 'H') token = 'N';
    lastToken = token;
  }
  return token;
}

// Consumes the repeats of starter (same byte, same case) after the one just read and
// returns the length of the run.
int Count(const char*& p, const char* end, char starter) {
  int count = 1;
  while (p < end && *p == starter) {
    ++p;
    ++count;
  }
  return count;
}

// Moves p to the quote that closes a quoted text opened by quote (or to the end), double-byte
// characters whole.
void SkipQuoted(const char*& p, const char* end, char quote) {
  while (p < end && *p != quote) p += (IsLeadByte(*p) && p + 1 < end) ? 2 : 1;
}

// Reads a format element by element, as both its readers (the formatter and the prepared
// formats) must: literal text (a double-byte character, the inside of quotes) goes to
// text(bytes, count); every other element to token(token, starter, p, end), p past the
// element's first byte (Count reads its repeats). Either returns false to stop the reading,
// and WalkFormat then answers false.
template <typename Text, typename Token>
bool WalkFormat(std::string_view format, Text text, Token token) {
  const char* p = format.data();
  const char* const end = p + format.size();
  char lastToken = ' ';
  while (p < end) {
    const char starter = *p;
    std::size_t leadBytes = 0;
    const char t = ReadFormatToken(p, end, lastToken, leadBytes);
    if (leadBytes > 0) {
      if (!text(p - leadBytes, leadBytes)) return false;
      continue;
    }
    if (t == '\'' || t == '"') {
      const char* const from = p;
      SkipQuoted(p, end, starter);
      const bool more = text(from, static_cast<std::size_t>(p - from));
      if (p < end) ++p;
      if (!more) return false;
      continue;
    }
    if (!token(t, starter, p, end)) return false;
  }
  return true;
}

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

namespace {

// The whole days and the time of day are rounded separately, so that a value just below a
// midnight rounds up to that midnight in both conventions: a value of -1.9999999999 is
// 1899-12-29 at 23:59:59.99999..., which rounds to 1899-12-30 00:00, not to 1899-12-28.
// false for values whose day, after the carry, does not fit the stamp's 32-bit Date.
bool TryDateTimeToTimeStamp(TDateTime value, TTimeStamp& stamp) {
  constexpr double kMaxDays = 2147483647.0 - DateDelta - 1;
  constexpr double kMinDays = -2147483648.0 - DateDelta;
  if (!std::isfinite(value) || value > kMaxDays || value <= kMinDays) return false;
  const double days = std::trunc(value);
  auto ms = static_cast<Integer>(std::nearbyint(std::fabs(value - days) * MSecsPerDay));
  Int64 date = DateDelta + static_cast<Int64>(days);
  if (ms >= MSecsPerDay) {
    ms -= MSecsPerDay;
    ++date;
  }
  stamp = TTimeStamp{ms, static_cast<Integer>(date)};
  return true;
}

// The date of a time stamp's day t (day 1 = 0001-01-01) and its day of the week
// (1 = Sunday); all zeros outside 0001-01-01 .. 9999-12-31. Returns whether the year is a
// leap year.
// The days are counted in years that begin on 1 March, so that the leap day ends a year;
// the century, the year and the day in it, then the month and the day follow by
// multiplications and shifts (the Euclidean affine functions of Neri and Schneider),
// without a branch: a column of dates would make any branch on the year or month go
// either way at random.
bool DecodeStampDate(Integer t, Word& year, Word& month, Word& day, Word& dow) {
  if (t <= 0 || t > kMaxDate) {
    year = month = day = dow = 0;
    return false;
  }
  dow = static_cast<Word>(t % 7 + 1);
  const std::uint32_t days = static_cast<std::uint32_t>(t) + 305;  // since 1 March of year 0
  const std::uint32_t n1 = 4 * days + 3;
  const std::uint32_t century = n1 / 146097;
  const std::uint32_t n2 = n1 % 146097 | 3;  // 4 × the day of the century + 3
  const std::uint64_t p2 = std::uint64_t{2939745} * n2;
  const auto yearOfCentury = static_cast<std::uint32_t>(p2 >> 32);
  const std::uint32_t dayOfYear = static_cast<std::uint32_t>(p2) / 2939745 / 4;  // 0 = 1 March
  const std::uint32_t n3 = 2141 * dayOfYear + 197913;
  const bool janOrFeb = dayOfYear >= 306;  // January and February belong to the next calendar year
  const std::uint32_t y = 100 * century + yearOfCentury + janOrFeb;
  year = static_cast<Word>(y);
  month = static_cast<Word>((n3 >> 16) - (janOrFeb ? 12 : 0));
  day = static_cast<Word>((n3 & 0xFFFF) / 2141 + 1);
  return ((y & 3) == 0) & ((y % 100 != 0) | (y % 400 == 0));  // IsLeapYear, without its branches
}

// The time of day of a time stamp's milliseconds since midnight.
void DecodeStampTime(Integer ms, Word& hour, Word& min, Word& sec, Word& msec) {
  hour = static_cast<Word>(ms / 3600000);
  ms %= 3600000;
  min = static_cast<Word>(ms / 60000);
  ms %= 60000;
  sec = static_cast<Word>(ms / 1000);
  msec = static_cast<Word>(ms % 1000);
}

}  // namespace

TTimeStamp DateTimeToTimeStamp(TDateTime value) {
  TTimeStamp stamp;
  if (!TryDateTimeToTimeStamp(value, stamp)) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", value);
    throw EConvertError(WithText(rtlmsg::SInvalidDateTime, text));
  }
  return stamp;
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
  return DecodeStampDate(DateTimeToTimeStamp(value).Date, year, month, day, dow);
}

void DecodeDate(TDateTime value, Word& year, Word& month, Word& day) {
  Word dow;
  DecodeDateFully(value, year, month, day, dow);
}

void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec) {
  DecodeStampTime(DateTimeToTimeStamp(value).Time, hour, min, sec, msec);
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

// Writes n in decimal at p, zero-padded to at least digits digits; returns the end.
char* WriteNumber(char* p, unsigned n, int digits) {
  int count = 1;
  for (unsigned rest = n; rest >= 10; rest /= 10) ++count;
  char* const end = p + std::max(count, digits);
  for (char* q = end; q != p; n /= 10) *--q = static_cast<char>('0' + n % 10);  // 0s pad it
  return end;
}

// "00" to "99", two characters each.
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// WriteNumber for n below 10000 and digits up to 4, without a branch on the length: the
// days and months of a column of dates take one or two digits at random, a branch the
// processor would mispredict half the time. Writes four bytes at p whatever the length
// (REQUIRES room for them).
char* WriteShortNumber(char* p, unsigned n, int digits) {
  if constexpr (std::endian::native != std::endian::little) return WriteNumber(p, n, digits);
  const int count = std::max(1 + (n >= 10) + (n >= 100) + (n >= 1000), digits);
  std::uint16_t high, low;  // the first two and the last two of four digits
  std::memcpy(&high, &kDigitPairs[2 * (n / 100)], 2);
  std::memcpy(&low, &kDigitPairs[2 * (n % 100)], 2);
  const std::uint32_t text = high | static_cast<std::uint32_t>(low) << 16;
  const std::uint32_t shown = text >> (8 * (4 - count));  // the last count digits, first in memory
  std::memcpy(p, &shown, 4);
  return p + count;
}

class DateTimeFormatter {
 public:
  DateTimeFormatter(TDateTime value, AnsiString& out) : value_(value), out_(out) {}

  void Append(std::string_view format) {
    // Nested formats (ddddd, c, t inside a settings format) go one level deep, so a
    // settings format that names itself cannot recurse without end.
    if (level_ >= 2) return;
    ++level_;
    const auto text = [this](const char* bytes, std::size_t count) {
      out_.append(bytes, count);
      return true;
    };
    WalkFormat(format, text, [this](char token, char starter, const char*& p, const char* end) {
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
        default:
          out_ += starter;
      }
      return true;
    });
    --level_;
  }

 private:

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
    char text[16];
    out_.append(text, static_cast<std::size_t>(WriteNumber(text, n, digits) - text));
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

// A format of numbers, separators and literal text, read once into the pieces it writes.
// A grid or an export formats every date of a column with the same format (usually
// ShortDateFormat), and reading the format again for each one cost more than the date.
// It reads a format exactly as DateTimeFormatter::Append does, and declines every format
// whose text depends on more than the value's numbers and the separators: month and day
// names, the settings' formats it would nest (c, ddddd, t...) and am/pm specifiers.
class PreparedDateFormat {
 public:
  static constexpr int kMaxText = 64;  // the longest text Write produces

  // Reads format; false when it is not such a format, or its text might not fit kMaxText.
  bool Prepare(std::string_view format) {
    count_ = 0;
    textSize_ = 0;
    needsDate_ = needsTime_ = false;
    int length = 0;  // the most Write may produce
    // An am/pm anywhere ahead of an hour makes it a 12-hour clock (as AmPmFollows finds it,
    // quotes read its own way): no a or A at all keeps the clock at 24 hours.
    if (format.find_first_of("aA") != std::string_view::npos) return false;
    const auto text = [&](const char* bytes, std::size_t count) { return AddText(bytes, count, length); };
    return WalkFormat(format, text, [&](char token, char starter, const char*& p, const char* end) {
      bool added = true;
      switch (token) {
        case 'Y': {
          const int count = Count(p, end, starter);
          added = count <= 2 ? AddNumber(kYearOfCentury, 2, length) : AddNumber(kYear, 4, length);
          break;
        }
        case 'G':
          Count(p, end, starter);
          break;
        case 'E':
          added = AddNumber(kYear, Count(p, end, starter) >= 2 ? 2 : 1, length);
          break;
        case 'M':
        case 'D': {
          const int count = Count(p, end, starter);
          added = count <= 2 && AddNumber(token == 'M' ? kMonth : kDay, count, length);
          break;
        }
        case 'H':
        case 'N':
        case 'S': {
          const int count = Count(p, end, starter);
          added = AddNumber(token == 'H' ? kHour : token == 'N' ? kMinute : kSecond, count > 2 ? 2 : count, length);
          break;
        }
        case 'Z': {
          const int count = Count(p, end, starter);
          added = AddNumber(kMillisecond, count > 3 ? 3 : count, length);
          break;
        }
        case 'T':
        case 'C':
          return false;
        case '/':
        case ':':
          added = Add({starter == '/' ? Piece::DateSeparator : Piece::TimeSeparator, 0, 0}, 1, length);
          break;
        default:
          added = AddText(p - 1, 1, length);
      }
      return added;
    });
  }

  bool NeedsDate() const { return needsDate_; }
  bool NeedsTime() const { return needsTime_; }

  // The numbers a format shows, by the index its pieces name them with.
  enum Part : unsigned char { kYear, kYearOfCentury, kMonth, kDay, kHour, kMinute, kSecond, kMillisecond, kParts };

  // Writes the text of a value with these parts (those NeedsDate and NeedsTime ask for)
  // at p and returns the end. REQUIRES room for kMaxText characters.
  char* Write(char* p, const std::array<Word, kParts>& parts) const {
    for (int i = 0; i < count_; ++i) {
      const Piece& piece = pieces_[static_cast<std::size_t>(i)];
      switch (piece.kind) {
        case Piece::Text:
          SmallCopy(p, text_ + piece.a, piece.b);
          p += piece.b;
          break;
        case Piece::DateSeparator:
          if (DateSeparator != '\0') *p++ = DateSeparator;
          break;
        case Piece::TimeSeparator:
          if (TimeSeparator != '\0') *p++ = TimeSeparator;
          break;
        case Piece::Number:
          p = parts[piece.a] < 10000 ? WriteShortNumber(p, parts[piece.a], piece.b) : WriteNumber(p, parts[piece.a], piece.b);
          break;
      }
    }
    return p;
  }

 private:
  struct Piece {
    enum Kind : unsigned char { Text, DateSeparator, TimeSeparator, Number };
    Kind kind;
    unsigned char a;  // Text: offset in text_; Number: the Part
    unsigned char b;  // Text: length; Number: the least digits
  };

  bool Add(Piece piece, int most, int& length) {
    length += most;
    if (count_ == static_cast<int>(pieces_.size()) || length > kMaxText) return false;
    pieces_[static_cast<std::size_t>(count_++)] = piece;
    return true;
  }

  bool AddNumber(Part part, int digits, int& length) {
    if (part >= kHour) needsTime_ = true;
    else needsDate_ = true;
    // Parts are Words (five digits at most), and no piece asks for more than four.
    return Add({Piece::Number, part, static_cast<unsigned char>(digits)}, 5, length);
  }

  bool AddText(const char* text, std::size_t n, int& length) {
    if (n == 0) return true;
    if (n > static_cast<std::size_t>(kMaxText - textSize_)) return false;
    if (!Add({Piece::Text, static_cast<unsigned char>(textSize_), static_cast<unsigned char>(n)}, static_cast<int>(n), length))
      return false;
    std::copy_n(text, n, text_ + textSize_);
    textSize_ += static_cast<int>(n);
    return true;
  }

  std::array<Piece, 32> pieces_{};  // what Write writes, in order
  int count_ = 0;                   // pieces in use
  char text_[kMaxText] = {};        // the literal text the Text pieces point into
  int textSize_ = 0;                // bytes of text_ in use
  bool needsDate_ = false;          // a piece shows a part of the date
  bool needsTime_ = false;          // a piece shows a part of the time
};

// The prepared form of format, or nullptr when it has none. The last few formats are kept
// per thread, by their text: settings may change at any time, and a changed format is a
// different text (the separators are read as each value is written).
const PreparedDateFormat* Prepared(std::string_view format) {
  struct Entry {
    char format[PreparedDateFormat::kMaxText];  // the format's text
    std::size_t size;                           // its length; 0: the entry is unused
    bool usable;                                // the format has a prepared form
    PreparedDateFormat prepared;
  };
  // Plain data, set up without code: a thread reaches it with no guard to pass.
  thread_local std::array<Entry, 4> entries{};
  thread_local std::size_t next = 0;  // the entry to reuse next
  // An empty format is the general "c"; a long one is read each time.
  if (format.empty() || format.size() > sizeof entries[0].format) return nullptr;
  for (const Entry& e : entries)
    if (e.size == format.size() && std::memcmp(e.format, format.data(), format.size()) == 0)
      return e.usable ? &e.prepared : nullptr;
  Entry& e = entries[next];
  next = (next + 1) % entries.size();
  std::memcpy(e.format, format.data(), format.size());
  e.size = format.size();
  e.usable = e.prepared.Prepare(format);
  return e.usable ? &e.prepared : nullptr;
}

// Writes value's parts that prepared shows at p; returns the end.
char* WritePrepared(char* p, const PreparedDateFormat& prepared, const TTimeStamp& stamp) {
  std::array<Word, PreparedDateFormat::kParts> parts{};
  if (prepared.NeedsDate()) {
    Word dow;
    DecodeStampDate(stamp.Date, parts[PreparedDateFormat::kYear], parts[PreparedDateFormat::kMonth],
                    parts[PreparedDateFormat::kDay], dow);
    parts[PreparedDateFormat::kYearOfCentury] = static_cast<Word>(parts[PreparedDateFormat::kYear] % 100);
  }
  if (prepared.NeedsTime())
    DecodeStampTime(stamp.Time, parts[PreparedDateFormat::kHour], parts[PreparedDateFormat::kMinute],
                    parts[PreparedDateFormat::kSecond], parts[PreparedDateFormat::kMillisecond]);
  return prepared.Write(p, parts);
}

// DateTimeToString through prepared formats: format itself, or for "" and "c" the short
// date and the long time format. false, with result untouched, when a format has no
// prepared form or value no time stamp; DateTimeFormatter then writes the text.
bool FormatPrepared(AnsiString& result, std::string_view format, TDateTime value) {
  const bool dateAndTime = format.empty() || format == "c" || format == "C";
  const PreparedDateFormat* prepared = Prepared(dateAndTime ? std::string_view(ShortDateFormat) : format);
  TTimeStamp stamp;
  if (!prepared || !TryDateTimeToTimeStamp(value, stamp)) return false;
  char text[2 * PreparedDateFormat::kMaxText + 1];
  char* p = WritePrepared(text, *prepared, stamp);
  // "c" adds the time unless it is 00:00:00 (its milliseconds do not count).
  if (dateAndTime && stamp.Time >= 1000) {
    prepared = Prepared(LongTimeFormat);  // may reuse the entry of the date's format: done with it
    if (!prepared) return false;
    *p++ = ' ';
    p = WritePrepared(p, *prepared, stamp);
  }
  // Appending to the emptied string copies with less ceremony than assigning.
  result.clear();
  result.append(text, static_cast<std::size_t>(p - text));
  return true;
}

}  // namespace

void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime value) {
  if (FormatPrepared(result, format, value)) return;
  result.clear();
  DateTimeFormatter formatter(value, result);
  formatter.Append(format.empty() ? std::string_view("C") : std::string_view(format));
}

AnsiString FormatDateTimeUnprepared(const AnsiString& format, TDateTime value) {
  AnsiString result;
  DateTimeFormatter formatter(value, result);
  formatter.Append(format.empty() ? std::string_view("C") : std::string_view(format));
  return result;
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
