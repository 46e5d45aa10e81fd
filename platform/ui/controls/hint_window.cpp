#include "platform/ui/controls/hint_window.h"

#include <algorithm>

#include "platform/ui/controls/forms.h"
#include "platform/ui/gdi/region.h"
#include "platform/ui/graphics/graphics.h"

// ---- THintWindowClass -------------------------------------------------------------------

// Shared by the copies of one kind, so that a class learned from a made window is known
// to every copy (the application's kind is copied into each hint's information).
struct THintWindowClass::TKind {
  const std::type_info* type = nullptr;  // the windows' class; null until one was made
  TMaker maker;                          // makes a window; empty: a plain THintWindow
};

THintWindowClass::THintWindowClass(const std::type_info* type, TMaker maker)
    : kind_(std::make_shared<TKind>(TKind{type, std::move(maker)})) {}

std::unique_ptr<THintWindow> THintWindowClass::Create() const {
  std::unique_ptr<THintWindow> window;
  if (kind_ != nullptr && kind_->maker) window = kind_->maker();
  if (window == nullptr) window = std::make_unique<THintWindow>(nullptr);
  const THintWindow& made = *window;
  if (kind_ != nullptr && kind_->type == nullptr) kind_->type = &typeid(made);
  return window;
}

bool THintWindowClass::IsClassOf(const THintWindow& window) const {
  const std::type_info* type = kind_ == nullptr ? &typeid(THintWindow) : kind_->type;
  return type != nullptr && *type == typeid(window);
}

// ---- THintWindow ------------------------------------------------------------------------

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
  SetColor(clInfoBk);
  SetVisible(false);
  if (Screen != nullptr) GetFont()->Assign(Screen->GetHintFont());
  GetFont()->SetColor(clInfoText);
}

void THintWindow::CreateParams(TCreateParams& params) {
  TCustomControl::CreateParams(params);
  params.Style = WS_POPUP | WS_BORDER;
  params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
  params.WndParent = nullptr;
  params.WindowClass.style |= CS_SAVEBITS;
}

TRect THintWindow::CalcHintRect(Integer maxWidth, const AnsiString& text, void*) {
  TRect r = Rect(0, 0, maxWidth, 0);
  AnsiString copy = text;
  GetCanvas()->GetFont()->Assign(GetFont());
  GetCanvas()->TextRect(r, copy, tfCalcRect | tfLeft | tfWordBreak | tfNoPrefix);
  r.right += 6;
  r.bottom += 2;
  return r;
}

void THintWindow::ActivateHint(TRect rect, const AnsiString& text) {
  // Kept inside the work area of the monitor it opens on, so that no desktop panel covers it.
  MONITORINFO info;
  if (!GetMonitorInfoA(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &info)) info.rcWork = GetWorkArea();
  const RECT& work = info.rcWork;
  OffsetRect(&rect, std::min<LONG>(work.right - rect.right, 0), std::min<LONG>(work.bottom - rect.bottom, 0));
  OffsetRect(&rect, std::max<LONG>(work.left - rect.left, 0), std::max<LONG>(work.top - rect.top, 0));
  SetCaption(text);
  SetBounds(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  SetWindowPos(GetHandle(), HWND_TOPMOST, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
               SWP_SHOWWINDOW | SWP_NOACTIVATE);
  Invalidate();
}

void THintWindow::ActivateHintData(TRect rect, const AnsiString& text, void*) { ActivateHint(rect, text); }

void THintWindow::ReleaseHint() {
  if (HandleAllocated() && IsWindowVisible(GetHandle())) ShowWindow(GetHandle(), SW_HIDE);
}

bool THintWindow::IsShown() { return HandleAllocated() && IsWindowVisible(GetHandle()); }

void THintWindow::Paint() {
  TRect r = GetClientRect();
  r.left += 2;
  r.top += 2;
  AnsiString text = GetCaption();
  GetCanvas()->GetFont()->Assign(GetFont());
  GetCanvas()->GetBrush()->SetStyle(bsClear);
  GetCanvas()->TextRect(r, text, tfLeft | tfNoPrefix | tfWordBreak);
}

void THintWindow::WMNCHitTest(TMessage& m) { m.Result = HTTRANSPARENT; }

void THintWindow::Dispatch(TMessage& m) {
  if (m.Msg == WM_NCHITTEST) {
    WMNCHitTest(m);
    return;
  }
  TCustomControl::Dispatch(m);
}
