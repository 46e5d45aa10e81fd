// The native month calendar "SysMonthCal32" showing one month (title with the previous and
// next buttons, the day-of-week header, six rows of days, the today line), driven by mouse
// and keyboard, telling its parent MCN_SELCHANGE and MCN_SELECT through WM_NOTIFY, with
// MCM_GETMINREQRECT, MCM_HITTEST, MCM_GETCURRENTVIEW, MCM_SETCURSEL / MCM_GETCURSEL and the
// rest of its messages.
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/ui/base/messages.h"
#include "platform/ui/base/wintypes.h"

struct SYSTEMTIME {
  WORD wYear = 0;
  WORD wMonth = 0;
  WORD wDayOfWeek = 0;  // 0 = Sunday
  WORD wDay = 0;
  WORD wHour = 0;
  WORD wMinute = 0;
  WORD wSecond = 0;
  WORD wMilliseconds = 0;
};

constexpr UINT MCM_FIRST = 0x1000;
constexpr UINT MCM_GETCURSEL = MCM_FIRST + 1;    // lParam: SYSTEMTIME*
constexpr UINT MCM_SETCURSEL = MCM_FIRST + 2;    // lParam: SYSTEMTIME*; FALSE for an invalid date or one out of range
constexpr UINT MCM_GETMINREQRECT = MCM_FIRST + 9;  // lParam: RECT*
constexpr UINT MCM_SETCOLOR = MCM_FIRST + 10;
constexpr UINT MCM_GETCOLOR = MCM_FIRST + 11;
constexpr UINT MCM_SETTODAY = MCM_FIRST + 12;    // lParam: SYSTEMTIME*, or 0 for the clock's date
constexpr UINT MCM_GETTODAY = MCM_FIRST + 13;
constexpr UINT MCM_HITTEST = MCM_FIRST + 14;     // lParam: MCHITTESTINFO*; answers uHit
constexpr UINT MCM_SETFIRSTDAYOFWEEK = MCM_FIRST + 15;  // lParam: 0 Monday .. 6 Sunday
constexpr UINT MCM_GETFIRSTDAYOFWEEK = MCM_FIRST + 16;
constexpr UINT MCM_GETRANGE = MCM_FIRST + 17;    // lParam: SYSTEMTIME[2]; answers GDTR_* set
constexpr UINT MCM_SETRANGE = MCM_FIRST + 18;    // wParam: GDTR_*; lParam: SYSTEMTIME[2]
constexpr UINT MCM_GETMONTHDELTA = MCM_FIRST + 19;
constexpr UINT MCM_SETMONTHDELTA = MCM_FIRST + 20;
constexpr UINT MCM_GETCURRENTVIEW = MCM_FIRST + 22;
constexpr UINT MCM_SETCURRENTVIEW = MCM_FIRST + 32;

constexpr DWORD GDTR_MIN = 0x0001;
constexpr DWORD GDTR_MAX = 0x0002;
constexpr DWORD MCMV_MONTH = 0;
constexpr DWORD MCMV_YEAR = 1;
constexpr DWORD MCMV_DECADE = 2;
constexpr DWORD MCMV_CENTURY = 3;

// Hit-test codes.
constexpr UINT MCHT_TITLE = 0x00010000;
constexpr UINT MCHT_CALENDAR = 0x00020000;
constexpr UINT MCHT_TODAYLINK = 0x00030000;
constexpr UINT MCHT_NEXT = 0x01000000;
constexpr UINT MCHT_PREV = 0x02000000;
constexpr UINT MCHT_NOWHERE = 0x00000000;
constexpr UINT MCHT_TITLEBK = MCHT_TITLE;
constexpr UINT MCHT_TITLEMONTH = MCHT_TITLE | 0x0001;
constexpr UINT MCHT_TITLEYEAR = MCHT_TITLE | 0x0002;
constexpr UINT MCHT_TITLEBTNNEXT = MCHT_TITLE | MCHT_NEXT | 0x0003;
constexpr UINT MCHT_TITLEBTNPREV = MCHT_TITLE | MCHT_PREV | 0x0003;
constexpr UINT MCHT_CALENDARBK = MCHT_CALENDAR;
constexpr UINT MCHT_CALENDARDATE = MCHT_CALENDAR | 0x0001;
constexpr UINT MCHT_CALENDARDATENEXT = MCHT_CALENDARDATE | MCHT_NEXT;
constexpr UINT MCHT_CALENDARDATEPREV = MCHT_CALENDARDATE | MCHT_PREV;
constexpr UINT MCHT_CALENDARDAY = MCHT_CALENDAR | 0x0002;
constexpr UINT MCHT_CALENDARWEEKNUM = MCHT_CALENDAR | 0x0003;

struct MCHITTESTINFO {
  UINT cbSize = sizeof(MCHITTESTINFO);
  POINT pt;        // client coordinates
  UINT uHit = 0;   // MCHT_*
  SYSTEMTIME st;   // the date at the point, for date hits
};

// Notifications (WM_NOTIFY codes).
constexpr UINT MCN_FIRST = 0U - 746U;
constexpr UINT MCN_SELECT = MCN_FIRST;          // a date was picked (click, Enter, today link)
constexpr UINT MCN_SELCHANGE = MCN_FIRST - 3;   // the selection changed
constexpr UINT MCN_VIEWCHANGE = MCN_FIRST - 4;

struct NMSELCHANGE {
  NMHDR nmhdr;
  SYSTEMTIME stSelStart;
  SYSTEMTIME stSelEnd;
};

// Registers the class (once; later calls do nothing).
void RegisterMonthCalWindowClass();

SYSTEMTIME DateTimeToSysTime(TDateTime value);
TDateTime SysTimeToDateTime(const SYSTEMTIME& st);
