#include "grid/editors/popup_month_calendar.h"

#include "platform/ui/native/monthcal.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/window.h"

TPopupMonthCalendarEh::TPopupMonthCalendarEh(TComponent* owner) : TMonthCalendar(owner) {
  SetControlStyle(GetControlStyle() | csReplicatable);
  SetAutoSize(true);
  // The raised frame is the drop-down's own, whatever look the window it opens over has.
  SetParentCtl3D(false);
  SetCtl3D(true);
}

void TPopupMonthCalendarEh::CloseUp(bool accept) {
  if (auto* owner = dynamic_cast<IDropDownOwnerEh*>(Owner())) owner->CloseUp(accept);
}

void TPopupMonthCalendarEh::QueueCloseUp(bool accept) {
  if (HandleAllocated()) PostMessage(GetHandle(), MSG_DEFERRED_CLOSEUP, accept, 0);
}

void TPopupMonthCalendarEh::CreateParams(TCreateParams& params) {
  TMonthCalendar::CreateParams(params);
  params.Style = (params.Style & ~WS_CHILD) | WS_POPUP | (GetCtl3D() ? 0 : WS_BORDER);
  // Never activated, like the other drop-downs: a click on a day must not take the
  // activation (and with it the focus) from the editor that opened the calendar, which
  // would close the calendar before the click reached it.
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE;
  params.WndParent = nullptr;
  params.WindowClass.style |= CS_SAVEBITS;
}

bool TPopupMonthCalendarEh::CanAutoSize(Integer& newWidth, Integer& newHeight) {
  if (!TMonthCalendar::CanAutoSize(newWidth, newHeight)) return false;
  newWidth += 2 * BorderWidth();
  newHeight += 2 * BorderWidth();
  return true;
}

void TPopupMonthCalendarEh::KeyDown(Word& key, TShiftState shift) {
  if (key == VK_RETURN || key == VK_ESCAPE) {
    CloseUp(key == VK_RETURN);
    key = 0;
    return;
  }
  TMonthCalendar::KeyDown(key, shift);
}

// The platform's calendar shows only the month view, so the view noted here is always 0.
void TPopupMonthCalendarEh::MouseDownAt(TPoint p) {
  if (!PtInRect(GetClientRect(), p)) CloseUp(false);
  viewAtDown_ = static_cast<DWORD>(SendMessage(GetHandle(), MCM_GETCURRENTVIEW, 0, 0));
}

void TPopupMonthCalendarEh::MouseUpAt(TPoint p) {
  const Integer x = p.x, y = p.y;
  if (!PtInRect(GetClientRect(), p)) return;
  MCHITTESTINFO hit{};
  hit.pt = POINT{x, y};
  SendMessage(GetHandle(), MCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  const UINT code = hit.uHit;
  if ((code & 0x20001) != 0 && code != MCHT_CALENDARDAY && code != MCHT_TITLEBTNNEXT && code != MCHT_TITLEBTNPREV &&
      viewAtDown_ == MCMV_MONTH)
    CloseUp(true);
}

// The platform has one wheel event for both directions: it stands for the wheel-down and
// wheel-up events.
bool TPopupMonthCalendarEh::DoMouseWheel(TShiftState shift, Integer wheelDelta, TPoint mousePos) {
  if (TMonthCalendar::DoMouseWheel(shift, wheelDelta, mousePos)) return true;
  SetDate(GetDate() + (wheelDelta < 0 ? 1 : -1));
  return true;
}

// Setting the date always succeeds for the drop-down's owner.
bool TPopupMonthCalendarEh::MsgSetDateTime(const SYSTEMTIME& value) {
  TMonthCalendar::MsgSetDateTime(value);
  return true;
}

void TPopupMonthCalendarEh::WndProc(TMessage& m) {
  switch (m.Msg) {
    case WM_GETDLGCODE:
      m.Result = DLGC_WANTALLKEYS | DLGC_WANTARROWS | DLGC_WANTTAB;
      return;
    case CM_WANTSPECIALKEY:
      if (dynamic_cast<IDropDownOwnerEh*>(Owner()) != nullptr && (m.WParam == VK_RETURN || m.WParam == VK_ESCAPE)) {
        CloseUp(m.WParam == VK_RETURN);
        m.Result = 1;
        return;
      }
      break;
    case WM_KILLFOCUS: {
      const HWND to = reinterpret_cast<HWND>(m.WParam);
      TMonthCalendar::WndProc(m);
      if (to == nullptr || !IsChild(GetHandle(), to)) QueueCloseUp(false);
      return;
    }
    case WM_LBUTTONDOWN:
      TMonthCalendar::WndProc(m);
      MouseDownAt(TPoint{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))});
      return;
    case WM_LBUTTONUP:
      TMonthCalendar::WndProc(m);
      MouseUpAt(TPoint{static_cast<short>(LOWORD(m.LParam)), static_cast<short>(HIWORD(m.LParam))});
      return;
    case MSG_DEFERRED_CLOSEUP:
      CloseUp(false);
      return;
    case CM_CTL3DCHANGED:
      // The frame follows the look: the window is made again.
      TMonthCalendar::WndProc(m);
      if (HandleAllocated()) RecreateWnd();
      return;
    case WM_NCCALCSIZE:
    case WM_NCPAINT:
      // Without the three-dimensional look the plain border is the window's own.
      if (BorderWidth() == 0) break;
      if (m.Msg == WM_NCCALCSIZE) ExcludeDropDownFrame(m, BorderWidth());
      else PaintDropDownFrame(GetHandle(), false);
      return;
    default:
      break;
  }
  TMonthCalendar::WndProc(m);
}
