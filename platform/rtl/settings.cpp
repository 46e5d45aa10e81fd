#include "platform/rtl/settings.h"

char DecimalSeparator;
char ThousandSeparator;
AnsiString CurrencyString;
Byte CurrencyFormat;
Byte NegCurrFormat;
Byte CurrencyDecimals;
char DateSeparator;
char TimeSeparator;
AnsiString ShortDateFormat;
AnsiString LongDateFormat;
AnsiString ShortTimeFormat;
AnsiString LongTimeFormat;
AnsiString TimeAMString;
AnsiString TimePMString;
std::array<AnsiString, 12> ShortMonthNames;
std::array<AnsiString, 12> LongMonthNames;
std::array<AnsiString, 7> ShortDayNames;
std::array<AnsiString, 7> LongDayNames;
Word TwoDigitYearCenturyWindow;

bool SysLocaleMiddleEast = false;

void ResetFormatSettings() {
  SysLocaleMiddleEast = false;
  DecimalSeparator = '.';
  ThousandSeparator = ',';
  CurrencyString = "￥";
  CurrencyFormat = 0;
  NegCurrFormat = 2;
  CurrencyDecimals = 2;
  DateSeparator = '-';
  TimeSeparator = ':';
  ShortDateFormat = "yyyy-M-d";
  LongDateFormat = "yyyy'年'M'月'd'日'";
  ShortTimeFormat = "H:mm";
  LongTimeFormat = "H:mm:ss";
  TimeAMString = "上午";
  TimePMString = "下午";
  ShortMonthNames = {"一月", "二月", "三月", "四月", "五月", "六月",
                     "七月", "八月", "九月", "十月", "十一月", "十二月"};
  LongMonthNames = ShortMonthNames;
  ShortDayNames = {"星期日", "星期一", "星期二", "星期三", "星期四", "星期五", "星期六"};
  LongDayNames = ShortDayNames;
  TwoDigitYearCenturyWindow = 50;
}

namespace {
// Runs before main, so the settings hold their defaults before any other code reads them.
const bool kInitialised = (ResetFormatSettings(), true);
}  // namespace
