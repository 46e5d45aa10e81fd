#include "grid/editors/drop_down.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/message_loop.h"

TRect DropDownWorkArea() {
  RECT r{};
  if (!SystemParametersInfoA(SPI_GETWORKAREA, 0, &r, 0)) r = GetWorkArea();
  return r;
}

TRect DropDownWorkArea(const TRect& rect) {
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info)) return DropDownWorkArea();
  return info.rcWork;
}

TPoint PlaceDropDownInWorkArea(const TRect& master, TWinControl* dropDown, TDropDownAlign align,
                               const TRect& work) {
  // The window the sides are sent to must be the one that shows: an owner that gave a list a
  // new item height has made it drop its window, which would otherwise be made only when
  // shown, with the grip left in its old corner.
  dropDown->HandleNeeded();
  HWND wnd = dropDown->GetHandle();
  auto gripSide = [&](WPARAM side) { SendMessage(wnd, MSG_GRIP_SIDE, side, 0); };
  TPoint p{master.left, master.bottom};
  Integer h = dropDown->GetHeight();
  const bool fitsBelow = master.bottom + h <= work.bottom;
  const bool fitsAbove = master.top - h >= work.top;
  const Integer roomAbove = master.top - work.top, roomBelow = work.bottom - master.bottom;
  if ((!fitsBelow && fitsAbove) || (!fitsBelow && !fitsAbove && roomAbove > roomBelow)) {
    if (!fitsAbove) h = roomAbove;
    p.y = master.top - h;
    gripSide(2);
  } else {
    if (!fitsBelow) h = roomBelow;
    p.y = master.bottom;
    gripSide(3);
  }
  if (h != dropDown->GetHeight()) dropDown->SetHeight(h);

  Integer w = dropDown->GetWidth();
  const Integer masterWidth = master.right - master.left;
  if (align == daRight) p.x -= w - masterWidth;
  else if (align == daCenter) p.x -= (w - masterWidth) / 2;
  if (w > work.right - work.left) {
    w = work.right - work.left;
    dropDown->SetWidth(w);
  }
  if (p.x + w > work.right) {
    p.x = work.right - w;
    gripSide(0);
  } else if (p.x < work.left) {
    p.x = work.left;
    gripSide(1);
  } else {
    gripSide(align == daRight ? 0 : 1);
  }
  return p;
}

TPoint PlaceDropDownInWorkArea(const TRect& master, TWinControl* dropDown, TDropDownAlign align) {
  return PlaceDropDownInWorkArea(master, dropDown, align, DropDownWorkArea(master));
}

TPoint PlaceDropDownUnderControl(TControl* master, TWinControl* dropDown, TDropDownAlign align) {
  TRect r = master->GetBoundsRect();
  if (TWinControl* parent = master->GetParent()) {
    const TPoint topLeft = parent->ClientToScreen(TPoint{r.left, r.top});
    r = TRect{topLeft.x, topLeft.y, topLeft.x + (r.right - r.left), topLeft.y + (r.bottom - r.top)};
  }
  return PlaceDropDownInWorkArea(r, dropDown, align);
}

namespace {

// The pending press for control when it passes the tests; removed from the queue then.
bool TakePendingClick(TControl* control, bool inClient) {
  auto* win = dynamic_cast<TWinControl*>(control);
  TWinControl* holder = win != nullptr ? win : control->GetParent();
  if (holder == nullptr || !holder->HandleAllocated()) return false;
  MSG msg{};
  if (!PeekMessage(&msg, holder->GetHandle(), WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_NOREMOVE)) return false;
  if (msg.message != WM_LBUTTONDOWN && msg.message != WM_LBUTTONDBLCLK) return false;
  TPoint p{static_cast<short>(LOWORD(msg.lParam)), static_cast<short>(HIWORD(msg.lParam))};
  if (win == nullptr || !inClient) {
    TControl* hit = holder->ControlAtPos(p, false, true);
    if (win == nullptr && hit != control) return false;
    if (win != nullptr && hit != nullptr && hit != control) return false;
    // A press outside the window (a captured mouse reports those too) is on no control.
    if (win != nullptr && hit == nullptr) {
      RECT bounds{};
      GetWindowRect(win->GetHandle(), &bounds);
      const TPoint origin = win->ClientToScreen(TPoint{0, 0});
      OffsetRect(&bounds, -origin.x, -origin.y);
      if (!PtInRect(&bounds, p)) return false;
    }
  }
  if (win == nullptr) p = TPoint{p.x - control->GetLeft(), p.y - control->GetTop()};
  if (inClient && !PtInRect(control->GetClientRect(), p)) return false;
  PeekMessage(&msg, holder->GetHandle(), msg.message, msg.message, PM_REMOVE);
  return true;
}

}  // namespace

bool TakePendingClickInControl(TControl* control) { return TakePendingClick(control, true); }
bool TakePendingClickOnControl(TControl* control) { return TakePendingClick(control, false); }

bool IsDoubleClickDistance(TPoint oldPoint, TPoint newPoint, Cardinal interval) {
  return interval <= GetDoubleClickTime() && std::abs(newPoint.x - oldPoint.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
         std::abs(newPoint.y - oldPoint.y) <= GetSystemMetrics(SM_CYDOUBLECLK);
}

void KeepDropDownAtLeastArrowSize(TMessage& m) {
  auto* pos = reinterpret_cast<WINDOWPOS*>(m.LParam);
  if (pos->flags & SWP_NOSIZE) return;
  pos->cx = std::max<int>(pos->cx, GetSystemMetrics(SM_CXVSCROLL));
  pos->cy = std::max<int>(pos->cy, GetSystemMetrics(SM_CYVSCROLL));
}

void ExcludeDropDownFrame(TMessage& m, Integer width) {
  RECT* r = m.WParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(m.LParam)->rgrc[0] : reinterpret_cast<RECT*>(m.LParam);
  InflateRect(r, -width, -width);
  m.Result = 0;
}

void PaintDropDownFrame(HWND window, bool darkOuterLine) {
  RECT r{};
  GetWindowRect(window, &r);
  OffsetRect(&r, -r.left, -r.top);
  HDC dc = GetWindowDC(window);
  if (darkOuterLine) {
    HBRUSH frame = CreateSolidBrush(ColorToRGB(cl3DDkShadow));
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
  } else {
    DrawEdge(dc, &r, BDR_RAISEDOUTER, BF_RECT);
  }
  InflateRect(&r, -1, -1);
  DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  ReleaseDC(window, dc);
}
