#include "platform/ui/controls/month_calendar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/classes/class_registry.h"
#include "platform/rtl/clock.h"
#include "platform/ui/window/message_loop.h"

// ---- TMonthCalendar ---------------------------------------------------------------------

TMonthCalendar::TMonthCalendar(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 191, 154);
  SetTabStop(true);
  SetColor(clWindow);
  SetParentColor(false);
  const SystemTime now = CurrentClock().LocalTime();
  TDateTime today = 0;
  if (TryEncodeDate(now.Year, now.Month, now.Day, today)) date_ = today;
}

void TMonthCalendar::CreateParams(TCreateParams& params) {
  TWinControl::CreateParams(params);
  RegisterMonthCalWindowClass();
  CreateSubClass(params, "SysMonthCal32");
}

void TMonthCalendar::CreateWnd() {
  TWinControl::CreateWnd();
  SendMessage(GetHandle(), MCM_SETFIRSTDAYOFWEEK, 0, firstDayOfWeek_);
  if (date_ != 0) MsgSetDateTime(DateTimeToSysTime(date_));
  if (GetAutoSize()) AdjustSize();
}

bool TMonthCalendar::MsgSetDateTime(const SYSTEMTIME& value) {
  return SendMessage(GetHandle(), MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&value)) != 0;
}

void TMonthCalendar::SetDate(TDateTime value) {
  value = std::floor(value);
  if (value == date_) return;
  if (HandleAllocated() && !MsgSetDateTime(DateTimeToSysTime(value))) return;
  date_ = value;
  if (OnClick) OnClick(this);
}

void TMonthCalendar::SetFirstDayOfWeek(Integer value) {
  firstDayOfWeek_ = value;
  if (HandleAllocated()) SendMessage(GetHandle(), MCM_SETFIRSTDAYOFWEEK, 0, value);
}

bool TMonthCalendar::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  if (!HandleAllocated()) return false;
  RECT r{};
  if (!SendMessage(GetHandle(), MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&r))) return false;
  newWidth = r.right - r.left;
  newHeight = r.bottom - r.top;
  return true;
}

void TMonthCalendar::CMFontChanged(TMessage& m) {
  TWinControl::CMFontChanged(m);
  if (GetAutoSize()) AdjustSize();
}

void TMonthCalendar::Dispatch(TMessage& m) {
  if (m.Msg == CN_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(m.LParam);
    if (header->code == MCN_SELCHANGE) {
      const auto* n = reinterpret_cast<const NMSELCHANGE*>(m.LParam);
      date_ = SysTimeToDateTime(n->stSelStart);
      if (OnClick) OnClick(this);
    }
    m.Result = 0;
    return;
  }
  TWinControl::Dispatch(m);
}

void RegisterMonthCalClasses() {
  RegisterUiClasses();
  if (ClassInfoOfType(typeid(TMonthCalendar)) != nullptr) return;
  RegisterClass<TMonthCalendar>("TMonthCalendar")
      .Property("Date", &TMonthCalendar::GetDate, &TMonthCalendar::SetDate)
      .Property("FirstDayOfWeek", &TMonthCalendar::GetFirstDayOfWeek, &TMonthCalendar::SetFirstDayOfWeek, 0)
      .Event("OnClick", &TMonthCalendar::OnClick);
}
