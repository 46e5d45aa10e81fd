#include "dbengine/sql/date_formater.h"

#include <cctype>

#include "dbengine/foundation/abs_exception.h"
#include "platform/rtl/datetime.h"
#include "platform/rtl/format.h"
#include "platform/rtl/numconv.h"
#include "platform/rtl/settings.h"
#include "platform/rtl/strings.h"

namespace {

// The element words; a word's id is its position. The longest is five characters.
const char* const kWords[] = {"YYYY", "YY",  "YEAR", "Q",   "MONTH", "MON", "MM", "M",  "RM",
                              "DDD",  "DD",  "DAY",  "DY",  "DW",    "D",   "HH12", "HH24", "HH",
                              "H12",  "H24", "H",    "NN",  "N",     "SS",  "S",  "AMPM"};
constexpr Byte kLiteral = 26;
constexpr std::size_t kLongestWord = 5;

enum : Byte {
  eYYYY, eYY, eYEAR, eQ, eMONTH, eMON, eMM, eM, eRM, eDDD, eDD, eDAY, eDY, eDW, eD,
  eHH12, eHH24, eHH, eH12, eH24, eH, eNN, eN, eSS, eS, eAMPM
};

AnsiString TwoDigits(Integer v) { return Format("%.2d", {v}); }

}  // namespace

TDateFormater::TDateFormater(const AnsiString& format) {
  AnsiString pending;
  auto flush = [&] {
    if (!pending.empty()) tokens_.push_back({kLiteral, pending});
    pending.clear();
  };
  char quote = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    const char c = format[i];
    if (quote != 0) {
      if (c == quote) {
        tokens_.push_back({kLiteral, pending});
        pending.clear();
        quote = 0;
      } else {
        pending += c;
      }
      ++i;
      continue;
    }
    if (c == '\'' || c == '"') {
      flush();
      quote = c;
      ++i;
      continue;
    }
    bool matched = false;
    for (std::size_t len = std::min(kLongestWord, format.size() - i); len > 0 && !matched; --len) {
      const AnsiString candidate = format.substr(i, len);
      const AnsiString upper = UpperCase(candidate);
      for (Byte id = 0; id < kLiteral; ++id) {
        if (upper != kWords[id]) continue;
        flush();
        tokens_.push_back({id, candidate});
        i += len;
        matched = true;
        break;
      }
    }
    if (!matched) {
      pending += c;
      ++i;
    }
  }
  flush();
}

AnsiString TDateFormater::DateTimeToText(TDateTime value) const {
  Word year, month, day, hour, minute, second, msec;
  DecodeDateTime(value, year, month, day, hour, minute, second, msec);
  AnsiString out;
  for (const TDateFormatToken& t : tokens_) {
    switch (t.Id) {
      case eYYYY:
      case eYEAR: out += Format("%.4d", {year}); break;
      case eYY: out += TwoDigits(year % 100); break;
      case eQ: out += std::to_string((month - 1) / 3 + 1); break;
      case eMONTH: out += LongMonthNames[static_cast<std::size_t>(month - 1)]; break;
      case eMON: out += ShortMonthNames[static_cast<std::size_t>(month - 1)]; break;
      case eMM: out += TwoDigits(month); break;
      case eM: out += std::to_string(month); break;
      case eRM: {
        static const char* const roman[] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};
        out += roman[month - 1];
        break;
      }
      case eDDD: out += ShortDayNames[static_cast<std::size_t>(DayOfWeek(value) - 1)]; break;
      case eDD: out += TwoDigits(day); break;
      case eDAY: out += LongDayNames[static_cast<std::size_t>(DayOfWeek(value) - 1)]; break;
      case eDY: out += std::to_string(DayOfTheYear(value)); break;
      case eDW: out += std::to_string((DayOfWeek(value) + 5) % 7 + 1); break;
      case eD: out += std::to_string(day); break;
      case eHH12:
      case eHH: out += TwoDigits(hour % 12); break;
      case eHH24: out += TwoDigits(hour); break;
      case eH12:
      case eH: out += std::to_string(hour % 12); break;
      case eH24: out += std::to_string(hour); break;
      case eNN: out += TwoDigits(minute); break;
      case eN: out += std::to_string(minute); break;
      case eSS: out += TwoDigits(second); break;
      case eS: out += std::to_string(second); break;
      case eAMPM: out += hour > 11 ? "PM" : "AM"; break;
      default: out += t.Text; break;
    }
  }
  return out;
}

TDateTime TDateFormater::TextToDateTime(const AnsiString& text) const {
  Integer year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  std::size_t pos = 0;
  auto take = [&](std::size_t n) {
    const AnsiString piece = pos < text.size() ? text.substr(pos, n) : AnsiString();
    pos += n;
    return piece;
  };
  // One or two digits: two when the character after the first is a digit.
  auto oneOrTwo = [&] {
    const bool two = pos + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[pos + 1]));
    return StrToInt(take(two ? 2 : 1));
  };
  for (const TDateFormatToken& t : tokens_) {
    switch (t.Id) {
      case eYYYY:
      case eYEAR: year = StrToInt(take(4)); break;
      case eYY: {
        const Integer y = StrToInt(take(2));
        year = y < 30 ? 2000 + y : 1900 + y;
        break;
      }
      case eQ: month = 3 * (StrToInt(take(1)) - 1); break;
      case eMM: month = StrToInt(take(2)); break;
      case eM: month = oneOrTwo(); break;
      case eDD: day = StrToInt(take(2)); break;
      case eD: day = oneOrTwo(); break;
      case eHH12: case eHH: case eH12: case eH: case eH24: hour = oneOrTwo(); break;
      case eHH24: hour = StrToInt(take(2)); break;
      case eNN: minute = StrToInt(take(2)); break;
      case eN: minute = oneOrTwo(); break;
      case eSS: second = StrToInt(take(2)); break;
      case eS: second = oneOrTwo(); break;
      case eAMPM: {
        const AnsiString word = UpperCase(take(2));
        if (word == "PM") hour += 12;
        else if (word != "AM") throw EABSException(30129, "AM/PM word expected, but '%s' found", {word});
        break;
      }
      default: pos += t.Text.size(); break;
    }
  }
  auto word = [](Integer v) {
    if (v < 0 || v > 65535) throw EConvertError("Invalid argument to date encode");
    return static_cast<Word>(v);
  };
  const TDateTime date = (year == 0 || month == 0 || day == 0) ? 0.0 : EncodeDate(word(year), word(month), word(day));
  const TDateTime time = EncodeTime(word(hour), word(minute), word(second), 0);
  return date >= 0 ? date + time : date - time;
}

Integer TDateFormater::GetMaxTextLength() const {
  Integer n = 0;
  for (const TDateFormatToken& t : tokens_) {
    switch (t.Id) {
      case eYYYY: case eYEAR: case eRM: n += 4; break;
      case eMONTH: n += 9; break;
      case eMON: case eDDD: case eDY: n += 3; break;
      case eDAY: n += 12; break;
      case eQ: n += 1; break;
      case kLiteral: n += static_cast<Integer>(t.Text.size()); break;
      default: n += 2; break;
    }
  }
  return n;
}

TABSAdvancedDataType TDateFormater::GetDateTimeDataType() const {
  bool date = false, time = false;
  for (const TDateFormatToken& t : tokens_) {
    if (t.Id <= eD) date = true;
    else if (t.Id <= eAMPM) time = true;
  }
  if (date && !time) return atDate;
  if (time && !date) return atTime;
  return atDateTime;
}
