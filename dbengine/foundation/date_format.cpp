#include "dbengine/foundation/date_format.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/consts.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/strings.h"

namespace {

// The element words by id; the table order breaks no tie since words differ.
constexpr std::array<std::string_view, dfLiteral> kWords = {
    "YYYY", "YY", "YEAR", "Q", "MONTH", "MON", "MM", "M", "RM", "DDD", "DD", "DAY", "DY",
    "DW",   "D",  "HH12", "HH24", "HH", "H12", "H24", "H", "NN", "N", "SS", "S", "AMPM"};
constexpr size_t kLongestWord = 5;

constexpr std::array<std::string_view, 12> kRoman = {"I",   "II", "III", "IV", "V",  "VI",
                                                     "VII", "VIII", "IX", "X", "XI", "XII"};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

AnsiString TwoDigits(Integer v) {
  AnsiString s = IntToStr(v);
  return s.size() < 2 ? "0" + s : s;
}

template <size_t N>
Integer LongestName(const std::array<AnsiString, N>& names) {
  size_t n = 0;
  for (const AnsiString& s : names) n = std::max(n, s.size());
  return static_cast<Integer>(n);
}

// Reads the characters of one numeric field and moves past them.
class FieldReader {
 public:
  explicit FieldReader(const AnsiString& text) : text_(text) {}
  Integer Fixed(size_t count) { return StrToInt(Take(count)); }
  // One digit, or two when the character after the first is a digit.
  Integer OneOrTwo() { return StrToInt(Take(pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]) ? 2 : 1)); }
  AnsiString Take(size_t count) {
    const size_t from = std::min(pos_, text_.size());
    pos_ += count;
    return text_.substr(from, count);
  }
  void Skip(size_t count) { pos_ += count; }

 private:
  const AnsiString& text_;  // the text read
  size_t pos_ = 0;          // the next character, possibly past the end
};

Word CheckedField(Integer v, const char* message) {
  if (v < 0 || v > 0xFFFF) throw EConvertError(message);
  return static_cast<Word>(v);
}

}  // namespace

TDateFormater::TDateFormater(const AnsiString& format) {
  const auto literal = [this, &format](size_t from, size_t to) {
    if (to > from) tokens_.push_back({dfLiteral, format.substr(from, to - from)});
  };
  size_t pending = 0;  // start of the literal text not yet appended
  char quote = 0;      // the open quotation mark, or 0
  size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (quote != 0) {
      if (c == quote) {
        tokens_.push_back({dfLiteral, format.substr(pending, i - pending)});
        quote = 0;
        pending = i + 1;
      }
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      literal(pending, i);
      quote = c;
      pending = ++i;
      continue;
    }
    bool matched = false;
    for (size_t len = std::min(kLongestWord, format.size() - i); len > 0 && !matched; --len) {
      const AnsiString upper = UpperCase(std::string_view(format).substr(i, len));
      const auto word = std::find(kWords.begin(), kWords.end(), upper);
      if (word == kWords.end()) continue;
      literal(pending, i);
      tokens_.push_back({TDateFormatElement(word - kWords.begin()), format.substr(i, len)});
      i += len;
      pending = i;
      matched = true;
    }
    if (!matched) ++i;
  }
  literal(pending, format.size());
}

AnsiString TDateFormater::DateTimeToText(TDateTime value) const {
  Word year, month, day, hour, min, sec, msec;
  DecodeDateTime(value, year, month, day, hour, min, sec, msec);
  AnsiString out;
  for (const TDateFormatToken& t : tokens_) {
    switch (t.Id) {
      case dfYYYY:
      case dfYEAR: out += FormatDateTime("yyyy", value); break;
      case dfYY: out += TwoDigits(year % 100); break;
      case dfQ: out += IntToStr((month - 1) / 3 + 1); break;
      case dfMONTH: out += FormatDateTime("mmmm", value); break;
      case dfMON: out += FormatDateTime("mmm", value); break;
      case dfMM: out += TwoDigits(month); break;
      case dfM: out += IntToStr(month); break;
      case dfRM: out += month >= 1 && month <= 12 ? kRoman[month - 1] : ""; break;
      case dfDDD: out += FormatDateTime("ddd", value); break;
      case dfDD: out += TwoDigits(day); break;
      case dfDAY: out += FormatDateTime("dddd", value); break;
      case dfDY: out += IntToStr(DayOfTheYear(value)); break;
      case dfDW: out += IntToStr((DayOfWeek(value) + 5) % 7 + 1); break;
      case dfD: out += IntToStr(day); break;
      case dfHH12:
      case dfHH: out += TwoDigits(hour % 12); break;
      case dfHH24: out += TwoDigits(hour); break;
      case dfH12:
      case dfH: out += IntToStr(hour % 12); break;
      case dfH24: out += IntToStr(hour); break;
      case dfNN: out += TwoDigits(min); break;
      case dfN: out += IntToStr(min); break;
      case dfSS: out += TwoDigits(sec); break;
      case dfS: out += IntToStr(sec); break;
      case dfAMPM: out += hour > 11 ? "PM" : "AM"; break;
      case dfLiteral: out += t.Text; break;
    }
  }
  return out;
}

TDateTime TDateFormater::TextToDateTime(const AnsiString& text) const {
  Integer year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
  FieldReader in(text);
  for (const TDateFormatToken& t : tokens_) {
    switch (t.Id) {
      case dfYYYY:
      case dfYEAR: year = in.Fixed(4); break;
      case dfYY: {
        const Integer yy = in.Fixed(2);
        year = yy < 30 ? 2000 + yy : 1900 + yy;
        break;
      }
      case dfQ: month = 3 * (in.Fixed(1) - 1); break;
      case dfMM: month = in.Fixed(2); break;
      case dfM: month = in.OneOrTwo(); break;
      case dfDD: day = in.Fixed(2); break;
      case dfD: day = in.OneOrTwo(); break;
      case dfHH24: hour = in.Fixed(2); break;
      case dfHH12:
      case dfHH:
      case dfH12:
      case dfH24:
      case dfH: hour = in.OneOrTwo(); break;
      case dfNN: min = in.Fixed(2); break;
      case dfN: min = in.OneOrTwo(); break;
      case dfSS: sec = in.Fixed(2); break;
      case dfS: sec = in.OneOrTwo(); break;
      case dfAMPM: {
        const AnsiString word = in.Take(2);
        const AnsiString upper = UpperCase(word);
        if (upper == "PM")
          hour += 12;
        else if (upper != "AM")
          throw EABSException(30129, "AM/PM word expected, but '%s' found", {word});
        break;
      }
      default: in.Skip(t.Text.size()); break;
    }
  }
  if (year == 0 || month == 0 || day == 0) year = 1899, month = 12, day = 30;
  // The date and the time are joined the platform's way, so that a date before 1899-12-30
  // keeps its time of day rather than having it subtracted.
  const TDateTime date = EncodeDate(CheckedField(year, rtlmsg::SDateEncodeError),
                                    CheckedField(month, rtlmsg::SDateEncodeError),
                                    CheckedField(day, rtlmsg::SDateEncodeError));
  const TDateTime time = EncodeTime(CheckedField(hour, rtlmsg::STimeEncodeError),
                                    CheckedField(min, rtlmsg::STimeEncodeError),
                                    CheckedField(sec, rtlmsg::STimeEncodeError), 0);
  return ComposeDateTime(date, time);
}

Integer TDateFormater::GetMaxTextLength() const {
  Integer total = 0;
  for (const TDateFormatToken& t : tokens_) {
    switch (t.Id) {
      case dfYYYY:
      case dfYEAR:
      case dfRM: total += 4; break;
      // The fixed widths (9, 3, 3, 12) are what callers size their text results by; the
      // locale's names are measured on top, because a GBK short name ("十二月", "星期三")
      // is 6 bytes and would not fit a width of 3.
      case dfMONTH: total += std::max<Integer>(9, LongestName(LongMonthNames)); break;
      case dfMON: total += std::max<Integer>(3, LongestName(ShortMonthNames)); break;
      case dfDDD: total += std::max<Integer>(3, LongestName(ShortDayNames)); break;
      case dfDAY: total += std::max<Integer>(12, LongestName(LongDayNames)); break;
      case dfDY: total += 3; break;
      case dfQ: total += 1; break;
      case dfLiteral: total += static_cast<Integer>(t.Text.size()); break;
      default: total += 2; break;
    }
  }
  return total;
}

TABSAdvancedDataType TDateFormater::GetDateTimeDataType() const {
  bool date = false, time = false;
  for (const TDateFormatToken& t : tokens_) {
    if (t.Id <= dfD) date = true;
    else if (t.Id <= dfAMPM) time = true;
  }
  if (date && !time) return atDate;
  if (time && !date) return atTime;
  return atDateTime;
}
