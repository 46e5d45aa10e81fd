// TMonthCalendar, the class library's month calendar over the native "SysMonthCal32".
#pragma once

#include "platform/rtl/datetime.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/native/monthcal.h"

class TMonthCalendar : public TWinControl {
 public:
  explicit TMonthCalendar(TComponent* owner);

  // The selected date (whole days).
  TDateTime GetDate() const { return date_; }
  void SetDate(TDateTime value);
  // 0 Monday .. 6 Sunday.
  Integer GetFirstDayOfWeek() const { return firstDayOfWeek_; }
  void SetFirstDayOfWeek(Integer value);

  // Runs when the selection changes (by the user or by Date).
  TNotifyEvent OnClick;

 protected:
  void CreateParams(TCreateParams& params) override;
  void CreateWnd() override;
  void Dispatch(TMessage& m) override;
  // Sends the date to the window; true when it took it.
  virtual bool MsgSetDateTime(const SYSTEMTIME& value);
  // The size AutoSize gives: the minimal rectangle of the calendar.
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;
  void CMFontChanged(TMessage& m) override;

 private:
  TDateTime date_ = 0;
  Integer firstDayOfWeek_ = 0;
};

// Registers TMonthCalendar with the layout registries; idempotent.
void RegisterMonthCalClasses();
