// TPopupMonthCalendarEh: the drop-down calendar of date editors. Enter accepts and Escape
// cancels; a click on a day of the month view accepts; a press outside or the focus moving
// away cancels (the latter through a close-up posted to itself). The wheel moves the date
// by a day. It reports to its owner through IDropDownOwnerEh and does nothing without one.
#pragma once

#include "grid/editors/drop_down.h"
#include "platform/ui/controls/month_calendar.h"

class TPopupMonthCalendarEh : public TMonthCalendar {
 public:
  explicit TPopupMonthCalendarEh(TComponent* owner);

  // Posts the deferred close-up.
  void QueueCloseUp(bool accept);
  // 2 with the three-dimensional look, else 0: the raised frame outside the calendar.
  Integer BorderWidth() const { return GetCtl3D() ? 2 : 0; }

 protected:
  void CreateParams(TCreateParams& params) override;
  void KeyDown(Word& key, TShiftState shift) override;
  bool DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) override;
  bool MsgSetDateTime(const SYSTEMTIME& value) override;
  void WndProc(TMessage& message) override;
  // The calendar's own size and the frame around it.
  bool CanAutoSize(Integer& newWidth, Integer& newHeight) override;

 private:
  void CloseUp(bool accept);
  // A press outside closes; the view at the press decides whether the release on a day
  // accepts.
  void MouseDownAt(TPoint p);
  void MouseUpAt(TPoint p);

  DWORD viewAtDown_ = 0;  // the calendar's view when the mouse went down (0: month)
};
