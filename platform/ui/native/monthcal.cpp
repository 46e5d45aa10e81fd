#include "platform/ui/native/monthcal.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/rtl/clock.h"
#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/native/native_control.h"
#include "platform/ui/window/message_loop.h"

SYSTEMTIME DateTimeToSysTime(TDateTime value) {
  SYSTEMTIME st;
  Word y = 0;
  Word m = 0;
  Word d = 0;
  DecodeDate(value, y, m, d);
  st.wYear = y;
  st.wMonth = m;
  st.wDay = d;
  st.wDayOfWeek = static_cast<WORD>(DayOfWeek(value) - 1);
  return st;
}

TDateTime SysTimeToDateTime(const SYSTEMTIME& st) {
  TDateTime value = 0;
  if (!TryEncodeDate(st.wYear, st.wMonth, st.wDay, value)) return 0;
  return value;
}

namespace {

// A day as a serial number (TDateTime whole days), so that date steps are additions.
using DaySerial = long;

bool ValidDate(const SYSTEMTIME& st) {
  TDateTime v = 0;
  return TryEncodeDate(st.wYear, st.wMonth, st.wDay, v);
}

DaySerial SerialOf(const SYSTEMTIME& st) { return static_cast<DaySerial>(std::lround(SysTimeToDateTime(st))); }
SYSTEMTIME DateOf(DaySerial serial) { return DateTimeToSysTime(static_cast<TDateTime>(serial)); }
DaySerial SerialOf(int year, int month, int day) {
  TDateTime v = 0;
  if (!TryEncodeDate(static_cast<Word>(year), static_cast<Word>(month), static_cast<Word>(day), v)) return 0;
  return static_cast<DaySerial>(std::lround(v));
}

struct CalState {
  DaySerial selected = 0;
  int shownYear = 2000;   // the month displayed
  int shownMonth = 1;
  DaySerial today = 0;    // 0: none
  int firstDay = 0;       // 0 Monday .. 6 Sunday
  DaySerial minDate = 0;  // 0: no limit
  DaySerial maxDate = 0;
  int monthDelta = 1;
  HFONT font = nullptr;
  UINT view = MCMV_MONTH;
  bool pressed = false;   // a date press is held
};

WindowStates<CalState>& States() {
  static WindowStates<CalState> states;
  return states;
}

CalState& StateOf(HWND hwnd) { return States().Of(hwnd); }

// The rectangles of the calendar, shared by painting and hit-testing.
struct Layout {
  int cellW = 0;
  int cellH = 0;
  RECT title{};
  RECT prevButton{};
  RECT nextButton{};
  RECT yearText{};
  RECT monthText{};
  RECT header{};
  RECT days{};     // six rows of seven cells
  RECT todayLine{};
  RECT minRect{};
};

constexpr int kMargin = 4;
const char* const kDayNames[] = {"一", "二", "三", "四", "五", "六", "日"};  // Monday first

AnsiString YearText(int year) { return std::to_string(year) + "年"; }
AnsiString MonthText(int month) { return std::to_string(month) + "月"; }
AnsiString TodayText(DaySerial today) {
  const SYSTEMTIME st = DateOf(today);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04u-%02u-%02u", st.wYear, st.wMonth, st.wDay);
  return AnsiString("今天: ") + buf;
}

SIZE Extent(HDC dc, const AnsiString& s) {
  SIZE size{};
  GetTextExtentPoint32(dc, s.c_str(), static_cast<int>(s.size()), &size);
  return size;
}

Layout ComputeLayout(HWND hwnd, HDC dc) {
  const CalState& st = StateOf(hwnd);
  Layout l;
  const SIZE digits = Extent(dc, "00");
  const SIZE day = Extent(dc, kDayNames[0]);
  l.cellW = std::max(digits.cx, day.cx) + 8;
  l.cellH = std::max(digits.cy, day.cy) + 2;
  const int width = 7 * l.cellW;
  l.title = RECT{kMargin, kMargin, kMargin + width, kMargin + l.cellH + 6};
  const int button = l.cellH + 6;
  l.prevButton = RECT{l.title.left, l.title.top, l.title.left + button, l.title.bottom};
  l.nextButton = RECT{l.title.right - button, l.title.top, l.title.right, l.title.bottom};
  const SIZE year = Extent(dc, YearText(st.shownYear));
  const SIZE month = Extent(dc, MonthText(st.shownMonth));
  const int textLeft = (l.title.left + l.title.right - (year.cx + month.cx)) / 2;
  const int textTop = (l.title.top + l.title.bottom - year.cy) / 2;
  l.yearText = RECT{textLeft, textTop, textLeft + year.cx, textTop + year.cy};
  l.monthText = RECT{l.yearText.right, textTop, l.yearText.right + month.cx, textTop + month.cy};
  l.header = RECT{kMargin, l.title.bottom + 2, kMargin + width, l.title.bottom + 2 + l.cellH};
  l.days = RECT{kMargin, l.header.bottom + 2, kMargin + width, l.header.bottom + 2 + 6 * l.cellH};
  l.todayLine = RECT{kMargin, l.days.bottom + 2, kMargin + width, l.days.bottom + 4 + l.cellH};
  l.minRect = RECT{0, 0, width + 2 * kMargin, l.todayLine.bottom + kMargin};
  return l;
}

// Lays out with the window's font on a screen DC (for messages outside painting).
Layout LayoutOf(HWND hwnd) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, StateOf(hwnd).font != nullptr ? StateOf(hwnd).font : GetStockObject(DEFAULT_GUI_FONT));
  const Layout l = ComputeLayout(hwnd, dc);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return l;
}

// The day shown in the first cell: the first day of the week on or before the 1st, a whole
// week earlier when the month starts on that day, so a trailing week always shows.
DaySerial FirstCell(const CalState& st) {
  const DaySerial first = SerialOf(st.shownYear, st.shownMonth, 1);
  const int dow = DateOf(first).wDayOfWeek;       // 0 Sunday
  const int mondayBased = (dow + 6) % 7;           // 0 Monday
  int lead = (mondayBased - st.firstDay + 7) % 7;
  if (lead == 0) lead = 7;
  return first - lead;
}

RECT CellRect(const Layout& l, int index) {
  const int row = index / 7;
  const int col = index % 7;
  return RECT{l.days.left + col * l.cellW, l.days.top + row * l.cellH, l.days.left + (col + 1) * l.cellW,
              l.days.top + (row + 1) * l.cellH};
}

bool InRange(const CalState& st, DaySerial d) {
  return (st.minDate == 0 || d >= st.minDate) && (st.maxDate == 0 || d <= st.maxDate);
}

void Notify(HWND hwnd, UINT code) {
  HWND parent = GetParent(hwnd);
  if (parent == nullptr) return;
  NMSELCHANGE n;
  n.nmhdr.hwndFrom = hwnd;
  n.nmhdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(hwnd));
  n.nmhdr.code = code;
  n.stSelStart = DateOf(StateOf(hwnd).selected);
  n.stSelEnd = n.stSelStart;
  SendMessage(parent, WM_NOTIFY, n.nmhdr.idFrom, reinterpret_cast<LPARAM>(&n));
}

// Shows the month of the selection.
void ShowSelectedMonth(CalState& st) {
  const SYSTEMTIME s = DateOf(st.selected);
  st.shownYear = s.wYear;
  st.shownMonth = s.wMonth;
}

// Moves the selection (clamped to the range) and tells the parent when it changed.
void Select(HWND hwnd, DaySerial d, bool notify) {
  CalState& st = StateOf(hwnd);
  if (st.minDate != 0) d = std::max(d, st.minDate);
  if (st.maxDate != 0) d = std::min(d, st.maxDate);
  if (d < SerialOf(1601, 1, 1) || d > SerialOf(9999, 12, 31)) return;
  const bool changed = d != st.selected;
  st.selected = d;
  ShowSelectedMonth(st);
  InvalidateRect(hwnd, nullptr, FALSE);
  if (changed && notify) Notify(hwnd, MCN_SELCHANGE);
}

// The same day months away, clamped to the target month's length.
DaySerial AddMonths(DaySerial d, int months) {
  const SYSTEMTIME s = DateOf(d);
  int index = s.wYear * 12 + (s.wMonth - 1) + months;
  const int year = index / 12;
  const int month = index % 12 + 1;
  const int day = std::min<int>(s.wDay, MonthDays(static_cast<Word>(year), static_cast<Word>(month)));
  return SerialOf(year, month, day);
}

UINT HitTest(HWND hwnd, POINT p, SYSTEMTIME* date) {
  const CalState& st = StateOf(hwnd);
  const Layout l = LayoutOf(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  if (!PtInRect(&client, p)) return MCHT_NOWHERE;
  if (PtInRect(&l.title, p)) {
    if (PtInRect(&l.prevButton, p)) return MCHT_TITLEBTNPREV;
    if (PtInRect(&l.nextButton, p)) return MCHT_TITLEBTNNEXT;
    if (PtInRect(&l.yearText, p)) return MCHT_TITLEYEAR;
    if (PtInRect(&l.monthText, p)) return MCHT_TITLEMONTH;
    return MCHT_TITLEBK;
  }
  if (PtInRect(&l.header, p)) return MCHT_CALENDARDAY;
  if (PtInRect(&l.days, p)) {
    const int index = ((p.y - l.days.top) / l.cellH) * 7 + (p.x - l.days.left) / l.cellW;
    const DaySerial d = FirstCell(st) + index;
    const SYSTEMTIME s = DateOf(d);
    if (date != nullptr) *date = s;
    if (s.wMonth == st.shownMonth && s.wYear == st.shownYear) return MCHT_CALENDARDATE;
    return d < SerialOf(st.shownYear, st.shownMonth, 1) ? MCHT_CALENDARDATEPREV : MCHT_CALENDARDATENEXT;
  }
  if (st.today != 0 && PtInRect(&l.todayLine, p)) return MCHT_TODAYLINK;
  return MCHT_CALENDARBK;
}

void Paint(HWND hwnd, HDC dc) {
  const CalState& st = StateOf(hwnd);
  RECT client;
  GetClientRect(hwnd, &client);
  const int saved = SaveDC(dc);
  SelectObject(dc, st.font != nullptr ? st.font : GetStockObject(DEFAULT_GUI_FONT));
  const Layout l = ComputeLayout(hwnd, dc);
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  // Title with its buttons.
  RECT title = l.title;
  FillRect(dc, &title, GetSysColorBrush(COLOR_ACTIVECAPTION));
  RECT prev = l.prevButton;
  RECT next = l.nextButton;
  DrawFrameControl(dc, &prev, DFC_SCROLL, DFCS_SCROLLLEFT | DFCS_FLAT);
  DrawFrameControl(dc, &next, DFC_SCROLL, DFCS_SCROLLRIGHT | DFCS_FLAT);
  SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
  const AnsiString year = YearText(st.shownYear);
  const AnsiString month = MonthText(st.shownMonth);
  RECT yr = l.yearText;
  RECT mr = l.monthText;
  DrawText(dc, year.c_str(), static_cast<int>(year.size()), &yr, DT_SINGLELINE | DT_NOCLIP);
  DrawText(dc, month.c_str(), static_cast<int>(month.size()), &mr, DT_SINGLELINE | DT_NOCLIP);
  // Day-of-week header.
  SetTextColor(dc, GetSysColor(COLOR_ACTIVECAPTION));
  for (int c = 0; c < 7; ++c) {
    RECT cell{l.header.left + c * l.cellW, l.header.top, l.header.left + (c + 1) * l.cellW, l.header.bottom};
    const char* name = kDayNames[(st.firstDay + c) % 7];
    DrawText(dc, name, -1, &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  RECT line{l.header.left, l.header.bottom, l.header.right, l.header.bottom + 1};
  FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
  // Days.
  const DaySerial first = FirstCell(st);
  for (int i = 0; i < 42; ++i) {
    const DaySerial d = first + i;
    const SYSTEMTIME s = DateOf(d);
    RECT cell = CellRect(l, i);
    const bool inMonth = s.wMonth == st.shownMonth && s.wYear == st.shownYear;
    COLORREF color = inMonth ? GetSysColor(COLOR_WINDOWTEXT) : GetSysColor(COLOR_GRAYTEXT);
    if (!InRange(st, d)) color = GetSysColor(COLOR_GRAYTEXT);
    if (d == st.selected) {
      FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
      color = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    if (d == st.today) {
      HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
      FrameRect(dc, &cell, red);
      DeleteObject(red);
    }
    SetTextColor(dc, color);
    const AnsiString text = std::to_string(s.wDay);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &cell, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
  if (st.today != 0) {
    const AnsiString t = TodayText(st.today);
    RECT tr = l.todayLine;
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    DrawText(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  }
  RestoreDC(dc, saved);
}

void Key(HWND hwnd, WPARAM vk) {
  CalState& st = StateOf(hwnd);
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  DaySerial d = st.selected;
  switch (vk) {
    case VK_LEFT: d -= 1; break;
    case VK_RIGHT: d += 1; break;
    case VK_UP: d -= 7; break;
    case VK_DOWN: d += 7; break;
    case VK_PRIOR: d = AddMonths(d, ctrl ? -12 : -1); break;
    case VK_NEXT: d = AddMonths(d, ctrl ? 12 : 1); break;
    case VK_HOME: {
      const SYSTEMTIME s = DateOf(d);
      d = SerialOf(s.wYear, s.wMonth, 1);
      break;
    }
    case VK_END: {
      const SYSTEMTIME s = DateOf(d);
      d = SerialOf(s.wYear, s.wMonth, MonthDays(s.wYear, s.wMonth));
      break;
    }
    case VK_RETURN: Notify(hwnd, MCN_SELECT); return;
    default: return;
  }
  Select(hwnd, d, true);
}

LRESULT MonthCalProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  States().Track(hwnd, msg);
  switch (msg) {
    case WM_NCCREATE: {
      CalState& st = StateOf(hwnd);
      const SystemTime now = CurrentClock().LocalTime();
      SYSTEMTIME t;
      t.wYear = now.Year;
      t.wMonth = now.Month;
      t.wDay = now.Day;
      st.today = ValidDate(t) ? SerialOf(t) : 0;
      st.selected = st.today != 0 ? st.today : SerialOf(2000, 1, 1);
      ShowSelectedMonth(st);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: return PaintMessage(hwnd, wParam, [hwnd](HDC dc) { Paint(hwnd, dc); });
    case WM_SETFONT: return SetFontMessage(hwnd, StateOf(hwnd).font, wParam, lParam, TRUE);
    case WM_GETFONT: return reinterpret_cast<LRESULT>(StateOf(hwnd).font);
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: InvalidateRect(hwnd, nullptr, FALSE); return 0;
    case WM_KEYDOWN: Key(hwnd, wParam); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(hwnd);
      if (!IsWindow(hwnd)) return 0;
      CalState& st = StateOf(hwnd);
      SYSTEMTIME s;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const UINT hit = HitTest(hwnd, p, &s);
      switch (hit) {
        case MCHT_TITLEBTNPREV: Select(hwnd, AddMonths(st.selected, -st.monthDelta), true); break;
        case MCHT_TITLEBTNNEXT: Select(hwnd, AddMonths(st.selected, st.monthDelta), true); break;
        case MCHT_CALENDARDATE:
        case MCHT_CALENDARDATEPREV:
        case MCHT_CALENDARDATENEXT:
          if (InRange(st, SerialOf(s))) {
            st.pressed = true;
            SetCapture(hwnd);
            Select(hwnd, SerialOf(s), true);
          }
          break;
        case MCHT_TODAYLINK:
          Select(hwnd, st.today, true);
          Notify(hwnd, MCN_SELECT);
          break;
        default: break;
      }
      return 0;
    }
    case WM_MOUSEMOVE: {
      CalState& st = StateOf(hwnd);
      if (!st.pressed || GetCapture() != hwnd) return 0;
      SYSTEMTIME s;
      const UINT hit = HitTest(hwnd, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}, &s);
      if (hit == MCHT_CALENDARDATE && InRange(st, SerialOf(s))) Select(hwnd, SerialOf(s), true);
      return 0;
    }
    case WM_LBUTTONUP: {
      CalState& st = StateOf(hwnd);
      if (!st.pressed) return 0;
      st.pressed = false;
      if (GetCapture() == hwnd) ReleaseCapture();
      Notify(hwnd, MCN_SELECT);
      return 0;
    }
    case WM_CAPTURECHANGED: StateOf(hwnd).pressed = false; return 0;
    case MCM_GETCURSEL:
      if (lParam == 0) return FALSE;
      *reinterpret_cast<SYSTEMTIME*>(lParam) = DateOf(StateOf(hwnd).selected);
      return TRUE;
    case MCM_SETCURSEL: {
      if (lParam == 0) return FALSE;
      const SYSTEMTIME& s = *reinterpret_cast<const SYSTEMTIME*>(lParam);
      if (!ValidDate(s) || !InRange(StateOf(hwnd), SerialOf(s))) return FALSE;
      Select(hwnd, SerialOf(s), false);
      return TRUE;
    }
    case MCM_GETMINREQRECT: {
      if (lParam == 0) return FALSE;
      *reinterpret_cast<RECT*>(lParam) = LayoutOf(hwnd).minRect;
      return TRUE;
    }
    case MCM_SETTODAY: {
      CalState& st = StateOf(hwnd);
      if (lParam == 0) {
        const SystemTime now = CurrentClock().LocalTime();
        SYSTEMTIME t;
        t.wYear = now.Year;
        t.wMonth = now.Month;
        t.wDay = now.Day;
        st.today = ValidDate(t) ? SerialOf(t) : 0;
      } else {
        const SYSTEMTIME& s = *reinterpret_cast<const SYSTEMTIME*>(lParam);
        st.today = ValidDate(s) ? SerialOf(s) : 0;
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case MCM_GETTODAY: {
      const CalState& st = StateOf(hwnd);
      if (lParam == 0 || st.today == 0) return FALSE;
      *reinterpret_cast<SYSTEMTIME*>(lParam) = DateOf(st.today);
      return TRUE;
    }
    case MCM_HITTEST: {
      if (lParam == 0) return MCHT_NOWHERE;
      auto* info = reinterpret_cast<MCHITTESTINFO*>(lParam);
      info->uHit = HitTest(hwnd, info->pt, &info->st);
      return info->uHit;
    }
    case MCM_SETFIRSTDAYOFWEEK: {
      CalState& st = StateOf(hwnd);
      const int old = st.firstDay;
      st.firstDay = static_cast<int>(lParam) >= 0 && static_cast<int>(lParam) <= 6 ? static_cast<int>(lParam) : 0;
      InvalidateRect(hwnd, nullptr, FALSE);
      return MAKELONG(static_cast<WORD>(old), 1);
    }
    case MCM_GETFIRSTDAYOFWEEK: return MAKELONG(static_cast<WORD>(StateOf(hwnd).firstDay), 1);
    case MCM_SETRANGE: {
      if (lParam == 0) return FALSE;
      CalState& st = StateOf(hwnd);
      const auto* range = reinterpret_cast<const SYSTEMTIME*>(lParam);
      st.minDate = (wParam & GDTR_MIN) && ValidDate(range[0]) ? SerialOf(range[0]) : 0;
      st.maxDate = (wParam & GDTR_MAX) && ValidDate(range[1]) ? SerialOf(range[1]) : 0;
      if (st.minDate != 0 && st.maxDate != 0 && st.maxDate < st.minDate) std::swap(st.minDate, st.maxDate);
      Select(hwnd, st.selected, false);
      return TRUE;
    }
    case MCM_GETRANGE: {
      const CalState& st = StateOf(hwnd);
      LRESULT flags = 0;
      if (lParam != 0) {
        auto* range = reinterpret_cast<SYSTEMTIME*>(lParam);
        if (st.minDate != 0) {
          range[0] = DateOf(st.minDate);
          flags |= GDTR_MIN;
        }
        if (st.maxDate != 0) {
          range[1] = DateOf(st.maxDate);
          flags |= GDTR_MAX;
        }
      }
      return flags;
    }
    case MCM_GETMONTHDELTA: return StateOf(hwnd).monthDelta;
    case MCM_SETMONTHDELTA: {
      const int old = StateOf(hwnd).monthDelta;
      StateOf(hwnd).monthDelta = wParam > 0 ? static_cast<int>(wParam) : 1;
      return old;
    }
    case MCM_GETCURRENTVIEW: return static_cast<LRESULT>(StateOf(hwnd).view);
    case MCM_SETCURRENTVIEW: return lParam == MCMV_MONTH ? TRUE : FALSE;  // only the month view is drawn
    case MCM_GETCOLOR: return static_cast<LRESULT>(GetSysColor(COLOR_WINDOW));
    case MCM_SETCOLOR: return static_cast<LRESULT>(GetSysColor(COLOR_WINDOW));
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

}  // namespace

void RegisterMonthCalWindowClass() {
  if (ClassRegistered("SysMonthCal32")) return;
  static const WNDPROC proc = MakeWindowProc(MonthCalProc);
  RegisterNativeWindowClass("SysMonthCal32", CS_DBLCLKS | CS_GLOBALCLASS, proc);
}
