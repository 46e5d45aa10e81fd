// The process-wide format settings that number, currency, date and time conversions read.
// Defaults are those of the Chinese (PRC) locale, the locale the system is made for; they
// are fixed here and never taken from the environment. Texts are GBK.
#pragma once

#include <array>

#include "platform/rtl/types.h"

extern char DecimalSeparator;
extern char ThousandSeparator;
extern AnsiString CurrencyString;
extern Byte CurrencyFormat;   // 0 "$1", 1 "1$", 2 "$ 1", 3 "1 $"
extern Byte NegCurrFormat;    // 0..15, the platform's negative currency patterns
extern Byte CurrencyDecimals;

extern char DateSeparator;
extern char TimeSeparator;
extern AnsiString ShortDateFormat;
extern AnsiString LongDateFormat;
extern AnsiString ShortTimeFormat;
extern AnsiString LongTimeFormat;
extern AnsiString TimeAMString;
extern AnsiString TimePMString;
extern std::array<AnsiString, 12> ShortMonthNames;
extern std::array<AnsiString, 12> LongMonthNames;
extern std::array<AnsiString, 7> ShortDayNames;  // Sunday first
extern std::array<AnsiString, 7> LongDayNames;   // Sunday first
extern Word TwoDigitYearCenturyWindow;

// The system's locale reads right to left (its windows take the right-to-left style bits of
// their controls). The fixed locale does not; tests switch it on.
extern bool SysLocaleMiddleEast;

// Puts every setting above back to its default (tests change them).
void ResetFormatSettings();
