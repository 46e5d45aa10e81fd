#include "platform/ui/controls/controls.h"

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
  canvas_->Lock();
  canvas_->FreeHandle();
  canvas_->SetHandle(reinterpret_cast<HDC>(m.WParam));
  try {
    Paint();
  } catch (...) {
    canvas_->SetHandle(nullptr);
    canvas_->Unlock();
    throw;
  }
  canvas_->SetHandle(nullptr);
  canvas_->Unlock();
}
