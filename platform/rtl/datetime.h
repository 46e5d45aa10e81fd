// Dates and times: encoding and decoding of TDateTime, the time stamp form the database
// engine stores, the current date and time from the installed clock, and the conversions
// to and from text under the process's format settings (platform/rtl/settings.h).
//
// A TDateTime counts days since 1899-12-30. Before that day the integral part counts days
// backwards while the fraction still counts the time of day forwards: -1.25 is
// 1899-12-29 06:00, not 1899-12-28 18:00. Every routine here keeps that convention.
// Valid dates run from 0001-01-01 to 9999-12-31.
#pragma once

#include "platform/rtl/clock.h"
#include "platform/rtl/types.h"

inline constexpr Integer HoursPerDay = 24;
inline constexpr Integer MinsPerDay = HoursPerDay * 60;
inline constexpr Integer SecsPerDay = MinsPerDay * 60;
inline constexpr Integer MSecsPerDay = SecsPerDay * 1000;
// Days from 0001-01-01 (day 1 of a time stamp) to 1899-12-30 (TDateTime 0), plus one.
inline constexpr Integer DateDelta = 693594;
// TDateTime of 1970-01-01.
inline constexpr Integer UnixDateDelta = 25569;
inline constexpr TDateTime MinDateTime = -693593.0;           // 0001-01-01 00:00
inline constexpr TDateTime MaxDateTime = 2958465.99999999;    // 9999-12-31 23:59:59.999

// A moment as whole days and milliseconds: Date counts days with 0001-01-01 as day 1,
// Time the milliseconds since midnight (0 .. MSecsPerDay - 1).
struct TTimeStamp {
  Integer Time = 0;
  Integer Date = 0;
  friend bool operator==(const TTimeStamp&, const TTimeStamp&) = default;
};

// Whether year is a leap year of the Gregorian calendar (1900 is not, 2000 is).
bool IsLeapYear(Word year);
// The number of days of month (1..12) in year. REQUIRES: month in 1..12.
Word MonthDays(Word year, Word month);

// Encodes a date; false (and value unchanged) when year, month or day is out of range.
bool TryEncodeDate(Word year, Word month, Word day, TDateTime& value);
// Encodes a date; raises EConvertError "Invalid argument to date encode" when out of range.
TDateTime EncodeDate(Word year, Word month, Word day);
// Encodes a time of day as a fraction of a day; false (value unchanged) when hour > 23,
// min > 59, sec > 59 or msec > 999.
bool TryEncodeTime(Word hour, Word min, Word sec, Word msec, TDateTime& value);
// Encodes a time; raises EConvertError "Invalid argument to time encode" when out of range.
TDateTime EncodeTime(Word hour, Word min, Word sec, Word msec);

// Encodes a date and a time of day together; false (value unchanged) when a part is out of
// range. EncodeDateTime raises EConvertError "'%s' is not a valid date and time", the parts
// shown as year-month-day hour:min:sec.msec with the process's separators.
bool TryEncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec,
                       TDateTime& value);
TDateTime EncodeDateTime(Word year, Word month, Word day, Word hour, Word min, Word sec, Word msec);

// Splits a value into its date. Values before 0001-01-01 or after 9999-12-31 give all
// zeros (values beyond a time stamp's reach raise as DateTimeToTimeStamp does). DecodeDateFully also gives the day of the week (1 = Sunday, 0 for such values)
// and returns whether the year is a leap year.
void DecodeDate(TDateTime value, Word& year, Word& month, Word& day);
bool DecodeDateFully(TDateTime value, Word& year, Word& month, Word& day, Word& dow);
// Splits a value into its time of day, rounded to the nearest millisecond.
void DecodeTime(TDateTime value, Word& hour, Word& min, Word& sec, Word& msec);
// DecodeDate and DecodeTime in one.
void DecodeDateTime(TDateTime value, Word& year, Word& month, Word& day, Word& hour, Word& min, Word& sec,
                    Word& msec);
// The day of the week of value, 1 = Sunday .. 7 = Saturday.
Word DayOfWeek(TDateTime value);
// The day of the year of value's date, 1 = 1 January; 0 outside 0001-01-01 .. 9999-12-31.
Word DayOfTheYear(TDateTime value);

// The date of date plus the time of day of time, in the negative-date convention.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);
// Keeps value's date and takes the time of day of newTime.
void ReplaceTime(TDateTime& value, TDateTime newTime);
// Keeps value's time of day and takes the date of newDate.
void ReplaceDate(TDateTime& value, TDateTime newDate);
// The same day and time months later (earlier when negative); a day beyond the end of
// the target month becomes its last day. Raises EConvertError when the result leaves
// the years 1..9999.
TDateTime IncMonth(TDateTime value, Integer months = 1);

// Time stamps, the engine's stored form of dates. Conversion to a time stamp rounds to the
// nearest millisecond; it raises EConvertError for values whose day does not fit a time
// stamp (or are not finite).
TTimeStamp DateTimeToTimeStamp(TDateTime value);
// REQUIRES a valid stamp: Date > 0 and Time in 0 .. MSecsPerDay - 1; otherwise raises
// EConvertError "'%d.%d' is not a valid timestamp".
TDateTime TimeStampToDateTime(const TTimeStamp& stamp);
// Milliseconds since the start of day 0 (Date × MSecsPerDay + Time) and back; the way back
// always gives Time in 0 .. MSecsPerDay - 1.
TTimeStamp MSecsToTimeStamp(Int64 msecs);
Int64 TimeStampToMSecs(const TTimeStamp& stamp);

// A broken-down time and back. SystemTimeToDateTime raises EConvertError when a part is out
// of range.
void DateTimeToSystemTime(TDateTime value, SystemTime& st);
TDateTime SystemTimeToDateTime(const SystemTime& st);

// The current local date and time, date, and time of day, read from CurrentClock().
TDateTime Now();
TDateTime Date();
TDateTime Time();

// Formats value by format (empty format = "c"). Specifiers, case-insensitive:
//   c          ShortDateFormat, then " " and LongTimeFormat unless the time is 00:00:00
//   d dd       day; ddd dddd short/long day name; ddddd ShortDateFormat; dddddd LongDateFormat
//   e ee       year; g gg era name (none in this calendar: nothing)
//   m mm       month; mmm mmmm short/long month name; right after an h or hh: minutes
//   yy yyyy    two-/four-digit year
//   h hh n nn s ss   hour, minute, second (12-hour when an am/pm specifier follows)
//   z zzz      milliseconds;  t tt  ShortTimeFormat / LongTimeFormat
//   am/pm a/p  as written in the format (case kept); ampm TimeAMString / TimePMString
//   /  :       DateSeparator / TimeSeparator;  '...' "..."  literal text
// Any other character, and any double-byte character, is copied.
// Formats of numbers, separators and literal text only (ShortDateFormat as it stands, say)
// are read once and kept per thread, keyed by their text.
AnsiString FormatDateTime(const AnsiString& format, TDateTime value);
void DateTimeToString(AnsiString& result, const AnsiString& format, TDateTime value);
// FormatDateTime reading the format afresh, whatever it is. The same text, more slowly;
// tests hold the two together.
AnsiString FormatDateTimeUnprepared(const AnsiString& format, TDateTime value);

// ShortDateFormat; LongTimeFormat; both, the time omitted when it is 00:00:00.
AnsiString DateToStr(TDateTime value);
AnsiString TimeToStr(TDateTime value);
AnsiString DateTimeToStr(TDateTime value);

// Parsing. A date is two or three numbers separated by DateSeparator, in the order of
// ShortDateFormat's first Y, M or D outside quotes; with two numbers the year is the
// current one; a separator may close a date of three numbers. A year of one or two digits
// lies in the century that TwoDigitYearCenturyWindow selects (when it is 0, in the current
// century). A time is hour[:min[:sec[.msec]]] with TimeSeparator and DecimalSeparator,
// msec counting milliseconds (".5" is 5 ms), optionally preceded or followed by TimeAMString,
// TimePMString, "AM" or "PM" (any case), which need an hour of 1..12. A date and time is
// a date, optionally followed by a time, or a time alone. Blanks around the numbers are
// allowed. The Try forms return false (value unchanged) on bad input; the plain forms
// raise EConvertError "'%s' is not a valid date" / "... time" / "... date and time"; the
// Def forms return def.
bool TryStrToDate(const AnsiString& s, TDateTime& value);
bool TryStrToTime(const AnsiString& s, TDateTime& value);
bool TryStrToDateTime(const AnsiString& s, TDateTime& value);
TDateTime StrToDate(const AnsiString& s);
TDateTime StrToTime(const AnsiString& s);
TDateTime StrToDateTime(const AnsiString& s);
TDateTime StrToDateDef(const AnsiString& s, TDateTime def);
TDateTime StrToTimeDef(const AnsiString& s, TDateTime def);
TDateTime StrToDateTimeDef(const AnsiString& s, TDateTime def);
