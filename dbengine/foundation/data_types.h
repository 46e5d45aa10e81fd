// The engine's two type codes and everything that depends on them alone: the base data type
// (how a value is laid out in a record, a key or a typed value) and the advanced data type
// (what a column was declared as), the SQL type-name table binding names, both codes and the
// dataset field kinds, the engine's date and time numbers, the date and time literal parsers
// and the LIKE pattern matchers.
#pragma once

#include <array>
#include <string_view>

#include "dbengine/foundation/field_type.h"
#include "platform/rtl/types.h"

// Kept as a plain byte: codes arrive from stored files and must be range-checked, not trusted.
using TABSBaseDataType = Byte;
using TABSAdvancedDataType = Byte;

// Base data types and their layouts.
inline constexpr TABSBaseDataType btUnknown = 0;     // no value
inline constexpr TABSBaseDataType btChar = 1;        // fixed-length ANSI text, zero-terminated
inline constexpr TABSBaseDataType btWideChar = 2;    // fixed-length UTF-16 text, zero-terminated
inline constexpr TABSBaseDataType btString = 3;      // variable-length ANSI text, zero-terminated
inline constexpr TABSBaseDataType btWideString = 4;  // variable-length UTF-16 text, zero-terminated
inline constexpr TABSBaseDataType btShortInt = 5;    // int8
inline constexpr TABSBaseDataType btSmallInt = 6;    // int16
inline constexpr TABSBaseDataType btInteger = 7;     // int32
inline constexpr TABSBaseDataType btLargeInt = 8;    // int64
inline constexpr TABSBaseDataType btByte = 9;        // uint8
inline constexpr TABSBaseDataType btWord = 10;       // uint16
inline constexpr TABSBaseDataType btCardinal = 11;   // uint32
inline constexpr TABSBaseDataType btSingle = 12;     // IEEE single
inline constexpr TABSBaseDataType btFloat = 13;      // IEEE double
inline constexpr TABSBaseDataType btExtended = 14;   // x87 80-bit extended (10 bytes)
inline constexpr TABSBaseDataType btDate = 15;       // int32 day number
inline constexpr TABSBaseDataType btTime = 16;       // int32 milliseconds since midnight
inline constexpr TABSBaseDataType btDateTime = 17;   // TABSTimeStamp
inline constexpr TABSBaseDataType btBlob = 18;
inline constexpr TABSBaseDataType btMemo = 19;
inline constexpr TABSBaseDataType btWideMemo = 20;
inline constexpr TABSBaseDataType btLogical = 21;    // int16: 0 false, -1 written for true
inline constexpr TABSBaseDataType btCurrency = 22;   // IEEE double
inline constexpr TABSBaseDataType btBytes = 23;
inline constexpr TABSBaseDataType btVarBytes = 24;
inline constexpr TABSBaseDataType btLast = 24;

// Advanced data types (0 = no type).
inline constexpr TABSAdvancedDataType atUnknown = 0;
inline constexpr TABSAdvancedDataType atChar = 1;
inline constexpr TABSAdvancedDataType atString = 2;
inline constexpr TABSAdvancedDataType atWideChar = 3;
inline constexpr TABSAdvancedDataType atWideString = 4;
inline constexpr TABSAdvancedDataType atShortInt = 5;
inline constexpr TABSAdvancedDataType atSmallInt = 6;
inline constexpr TABSAdvancedDataType atInteger = 7;
inline constexpr TABSAdvancedDataType atLargeInt = 8;
inline constexpr TABSAdvancedDataType atByte = 9;
inline constexpr TABSAdvancedDataType atWord = 10;
inline constexpr TABSAdvancedDataType atCardinal = 11;
inline constexpr TABSAdvancedDataType atAutoInc = 12;
inline constexpr TABSAdvancedDataType atAutoIncShortInt = 13;
inline constexpr TABSAdvancedDataType atAutoIncSmallInt = 14;
inline constexpr TABSAdvancedDataType atAutoIncInteger = 15;
inline constexpr TABSAdvancedDataType atAutoIncLargeInt = 16;
inline constexpr TABSAdvancedDataType atAutoIncByte = 17;
inline constexpr TABSAdvancedDataType atAutoIncWord = 18;
inline constexpr TABSAdvancedDataType atAutoIncCardinal = 19;
inline constexpr TABSAdvancedDataType atSingle = 20;
inline constexpr TABSAdvancedDataType atFloat = 21;
inline constexpr TABSAdvancedDataType atExtended = 22;
inline constexpr TABSAdvancedDataType atLogical = 23;
inline constexpr TABSAdvancedDataType atCurrency = 24;
inline constexpr TABSAdvancedDataType atDate = 25;
inline constexpr TABSAdvancedDataType atTime = 26;
inline constexpr TABSAdvancedDataType atDateTime = 27;
inline constexpr TABSAdvancedDataType atTimeStamp = 28;
inline constexpr TABSAdvancedDataType atBytes = 29;
inline constexpr TABSAdvancedDataType atVarBytes = 30;
inline constexpr TABSAdvancedDataType atBlob = 31;
inline constexpr TABSAdvancedDataType atGraphic = 32;
inline constexpr TABSAdvancedDataType atMemo = 33;
inline constexpr TABSAdvancedDataType atFormattedMemo = 34;
inline constexpr TABSAdvancedDataType atWideMemo = 35;
inline constexpr TABSAdvancedDataType atGuid = 36;

// One row of the SQL type-name table.
struct TSQLFieldType {
  std::string_view Name;
  TABSAdvancedDataType AdvancedType;
  TABSBaseDataType BaseType;
  TFieldType FieldType;
};

// The 62 rows. Every lookup below scans them from the first and takes the first match, so
// the order is behaviour (ftWideString maps back to WIDECHAR, ftBlob to BLOB).
extern const std::array<TSQLFieldType, 62> SQLFieldTypes;

// Lookups: the first row that matches; 0, ftUnknown or "Unknown" when none does.
TABSBaseDataType AdvancedToBaseDataType(TABSAdvancedDataType t);
TABSAdvancedDataType BaseToAdvancedDataType(TABSBaseDataType t);
TFieldType AdvancedDataTypeToFieldType(TABSAdvancedDataType t);
// Raises 30289 "Unknown DataType: '<ordinal>'" when no row lists the field kind.
TABSAdvancedDataType FieldTypeToAdvancedDataType(TFieldType t);
AnsiString GetAdvancedDataTypeName(TABSAdvancedDataType t);
AnsiString GetBaseDataTypeName(TABSBaseDataType t);

// Predicates over base types.
bool IsStringDataType(TABSBaseDataType t);      // 1..4
bool IsWideStringDataType(TABSBaseDataType t);  // 2, 4
bool IsNumericDataType(TABSBaseDataType t);     // 5..14, 22
bool IsDateTimeDataType(TABSBaseDataType t);    // 15..17
bool IsBlobDataType(TABSBaseDataType t);        // 18..20
// Predicates over advanced types.
bool IsStringAdvancedDataType(TABSAdvancedDataType t);      // 1..4, 36
bool IsWideStringAdvancedDataType(TABSAdvancedDataType t);  // 3, 4
bool IsAutoincAdvancedDataType(TABSAdvancedDataType t);     // 12..19
bool IsBytesAdvancedDataType(TABSAdvancedDataType t);       // 29, 30
bool IsBlobAdvancedDataType(TABSAdvancedDataType t);        // 31..35
bool IsSizedAdvancedDataType(TABSAdvancedDataType t);       // declared with a length: 1..4, 29, 30
bool IsCastableAdvancedDataType(TABSAdvancedDataType t);    // CAST targets: 1..28, 33..35

// Dates and times. A day number is the platform date's whole days plus ABSDateDelta
// (0001-01-01 is day 1); a time is milliseconds since midnight.
inline constexpr Integer ABSDateDelta = 693594;
inline constexpr Integer ABSMSecsPerDay = 86400000;
// A DATE (or the day of a DATETIME) holding this value is the empty date.
inline constexpr Integer ABSEmptyDate = -2147483647 - 1;

// Byte layout (8 bytes, little-endian): int32 day number, int32 milliseconds.
struct TABSTimeStamp {
  Integer Date = 0;  // day number
  Integer Time = 0;  // milliseconds since midnight
};
static_assert(sizeof(TABSTimeStamp) == 8);

// Whole days (truncated toward zero) plus ABSDateDelta. A value whose day number does not
// fit 32 bits (or NaN) raises EConvertError.
Integer DateTimeToABSDate(TDateTime value);
// REQUIRES: date is not ABSEmptyDate (it has no date-time); callers test for it first.
TDateTime ABSDateToDateTime(Integer date);
// The time of day of value in milliseconds, rounded half to even, 0 .. 86400000 (a moment
// within half a millisecond before midnight gives the whole day). Before 1899-12-30 the fraction still counts forward
// from midnight (-1.25 is 06:00), so its magnitude is used.
Integer DateTimeToABSTime(TDateTime value);
// The fraction of a day of time (whole days are dropped).
TDateTime ABSTimeToDateTime(Integer time);
// Day and time of value; a time that rounds up to midnight moves to the next day, so the
// stamp's time stays within 0 .. 86399999 and reads back as that midnight.
TABSTimeStamp DateTimeToABSTimeStamp(TDateTime value);
// The platform date-time of a stamp, with the time counted forward also before 1899-12-30.
TDateTime ABSTimeStampToDateTime(const TABSTimeStamp& stamp);
// Whether every reader takes the value. A DATE fails to read only where its day has no
// platform date-time at all; a TIMESTAMP is read as calendar parts (a year from 1 to 9999),
// so its day must lie from 0001-01-01 to 9999-12-31, or be the empty date without a time.
// Conversions can make others (a number taken as a day number, a TIME given no day).
bool ABSDateReadable(Integer date);
bool ABSTimeStampReadable(const TABSTimeStamp& stamp);

// Literal parsers: YYYY-MM-DD, HH:MM:SS and YYYY-MM-DD HH:MM:SS. Each group must have exactly
// its width in digits; the one character after a group is skipped whatever it is, and at
// most one character may follow the last group. False for a malformed text; a component out
// of range raises the platform encoder's EConvertError.
bool ParseDateLiteral(std::string_view text, TDateTime& result);
bool ParseTimeLiteral(std::string_view text, TDateTime& result);
bool ParseDateTimeLiteral(std::string_view text, TDateTime& result);

// SQL LIKE: "%" matches any run of characters, "_" one character; with useEscape, the escape
// character makes the next pattern character literal. Characters compare by the locale
// comparison (case-insensitive when asked). The ANSI form steps over whole GBK double-byte
// characters; the wide form over whole surrogate pairs. Text and pattern end at their first
// zero (nullptr counts as empty). A "%" never matches an empty rest of the text unless it
// ends the pattern alone: "abc" does not match "abc%%".
bool MatchLikePattern(const char* text, const char* pattern, bool useEscape, char escapeChar,
                      bool caseInsensitive);
bool MatchLikePatternWide(const WideChar* text, const WideChar* pattern, bool useEscape,
                          WideChar escapeChar, bool caseInsensitive);
