#include "platform/ui/controls/controls.h"

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/graphics/graphics.h"

TCustomControl::TCustomControl(TComponent* owner) : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl([this] { return GetHandle(); });
}

TCustomControl::~TCustomControl() { canvas_->FreeHandle(); }

TCanvas* TCustomControl::GetCanvas() { return canvas_.get(); }

void TCustomControl::WMPaint(TMessage& m) {
  SetControlState(GetControlState() | csCustomPaint);
  try {
    TWinControl::WMPaint(m);
  } catch (...) {
    SetControlState(GetControlState() & ~static_cast<TControlState>(csCustomPaint));
    throw;
  }
  SetControlState(GetControlState() & ~static_cast<TControlState>(csCustomPaint));
}

void TCustomControl::PaintWindow(HDC dc) {
  ctl_detail::LentCanvas lent(*canvas_, dc);
  Paint();
}
