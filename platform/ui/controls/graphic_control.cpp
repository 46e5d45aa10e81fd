#include "platform/ui/controls/controls.h"

#include "platform/ui/controls/control_internal.h"
#include "platform/ui/graphics/graphics.h"

TGraphicControl::TGraphicControl(TComponent* owner) : TControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
  canvas_->SetControl([this]() -> HWND { return GetParent() != nullptr ? GetParent()->GetHandle() : nullptr; },
                      [this](HWND& window) { return GetDeviceContext(window); });
}

TGraphicControl::~TGraphicControl() { canvas_->FreeHandle(); }

TCanvas* TGraphicControl::GetCanvas() { return canvas_.get(); }

void TGraphicControl::Dispatch(TMessage& m) {
  if (m.Msg != WM_PAINT) {
    TControl::Dispatch(m);
    return;
  }
  if (m.WParam == 0 || (ComponentState() & csDestroying)) return;
  ctl_detail::LentCanvas lent(*canvas_, reinterpret_cast<HDC>(m.WParam));
  Paint();
}
