#include "widgets/rapid_fire_button.h"

#include "platform/ui/graphics/bitmap.h"

namespace widgets {

TRzRapidFireButton::TRzRapidFireButton(TComponent* owner) : TSpeedButton(owner) {}

TRzRapidFireButton::~TRzRapidFireButton() = default;

void TRzRapidFireButton::MouseDown(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TSpeedButton::MouseDown(button, shift, x, y);
  if (!repeat_) return;
  if (!repeatTimer_) {
    repeatTimer_ = new TTimer(this);
    repeatTimer_->SetEnabled(false);
    repeatTimer_->SetOnTimer([this](TObject* s) { TimerExpired(s); });
  }
  repeatTimer_->SetInterval(initialDelay_);
  repeatTimer_->SetEnabled(true);
}

void TRzRapidFireButton::TimerExpired(TObject*) {
  repeatTimer_->SetInterval(delay_);
  if (state_ != bsDown || !GetMouseCapture()) return;
  try {
    Click();
  } catch (...) {
    repeatTimer_->SetEnabled(false);
    throw;
  }
}

void TRzRapidFireButton::MouseUp(TMouseButton button, TShiftState shift, Integer x, Integer y) {
  TSpeedButton::MouseUp(button, shift, x, y);
  if (repeatTimer_) repeatTimer_->SetEnabled(false);
}

void TRzRapidFireButton::Paint() {
  TSpeedButton::Paint();
  if (!focusRect_) return;
  TRect r = GetClientRect();
  InflateRect(&r, -3, -3);
  if (state_ == bsDown) OffsetRect(&r, 1, 1);
  GetCanvas()->DrawFocusRect(r);
}

void TRzRapidFireButton::SetScrollStyle(TRzScrollStyle v) {
  if (scrollStyle_ == v) return;
  scrollStyle_ = v;
  TBitmap empty;
  SetGlyph(&empty);
  if (v != scsNone) {
    const bool horizontal = v == scsLeft || v == scsRight;
    const int w = 9, h = horizontal ? 9 : 6;
    TBitmap scratch;
    scratch.SetSize(17, 17);
    RECT r{0, 0, 17, 17};
    static const UINT kinds[] = {0, DFCS_SCROLLLEFT, DFCS_SCROLLUP, DFCS_SCROLLRIGHT, DFCS_SCROLLDOWN};
    UINT state = kinds[v];
    if (GetDown()) state |= DFCS_PUSHED;
    if (!GetEnabled()) state |= DFCS_INACTIVE;
    DrawFrameControl(scratch.GetCanvas()->GetHandle(), &r, DFC_SCROLL, state);
    static const POINT origins[] = {{0, 0}, {4, 4}, {4, 5}, {6, 4}, {4, 6}};
    TBitmap glyph;
    glyph.SetSize(w, h);
    BitBlt(glyph.GetCanvas()->GetHandle(), 0, 0, w, h, scratch.GetCanvas()->GetHandle(), origins[v].x, origins[v].y,
           SRCCOPY);
    SetGlyph(&glyph);
  }
  Invalidate();
}

}  // namespace widgets
