#include "grid/editors/property_interceptors.h"

#include "platform/rtl/arith.h"
#include "platform/ui/controls/application.h"
#include "platform/ui/window/placement.h"

namespace {

struct Pair {
  const std::type_info* target;
  TInterceptorClass interceptor;
};

std::vector<Pair>& Pairs() {
  static std::vector<Pair> pairs;
  return pairs;
}

Integer ScreenPixelsPerInch() { return Screen != nullptr ? Screen->GetPixelsPerInch() : 96; }

}  // namespace

void AddReadPropertyInterceptor(const std::type_info& targetClass, const TInterceptorClass& interceptor) {
  std::erase_if(Pairs(), [&](const Pair& p) { return *p.target == targetClass; });
  Pairs().push_back(Pair{&targetClass, interceptor});
}

void RemoveReadPropertyInterceptor(const std::type_info& targetClass, const TInterceptorClass& interceptor) {
  std::erase_if(Pairs(), [&](const Pair& p) { return *p.target == targetClass && *p.interceptor.Type == *interceptor.Type; });
}

const TInterceptorClass* FindReadPropertyInterceptor(const std::type_info& targetClass) {
  for (const Pair& p : Pairs())
    if (*p.target == targetClass) return &p.interceptor;
  return nullptr;
}

TRect FormRestoredBounds(TCustomForm* form) {
  if (form->GetWindowState() != wsNormal && form->HandleAllocated()) {
    WINDOWPLACEMENT placement;
    if (GetWindowPlacement(form->GetHandle(), &placement)) return placement.rcNormalPosition;
  }
  return Bounds(form->GetLeft(), form->GetTop(), form->GetWidth(), form->GetHeight());
}

TFormStoragePropertyInterceptor::TFormStoragePropertyInterceptor(TObject* target)
    : TStoragePropertyInterceptor(target) {
  auto* form = dynamic_cast<TCustomForm*>(target);
  if (form == nullptr) return;
  const TRect r = FormRestoredBounds(form);
  left_ = r.left;
  top_ = r.top;
  width_ = r.right - r.left;
  height_ = r.bottom - r.top;
  pixelsPerInch_ = form->GetPixelsPerInch();
  windowState_ = form->GetWindowState();
  activeControl_ = form->GetActiveControl();
}

TRect TFormStoragePropertyInterceptor::Bounds() const {
  if (auto* form = dynamic_cast<TCustomForm*>(Target)) return FormRestoredBounds(form);
  return ::Bounds(left_, top_, width_, height_);
}

Integer TFormStoragePropertyInterceptor::GetHeight() const { return Bounds().bottom - Bounds().top; }
Integer TFormStoragePropertyInterceptor::GetLeft() const { return Bounds().left; }
Integer TFormStoragePropertyInterceptor::GetTop() const { return Bounds().top; }
Integer TFormStoragePropertyInterceptor::GetWidth() const { return Bounds().right - Bounds().left; }

void TFormStoragePropertyInterceptor::SetLeft(Integer value) {
  left_ = value;
  positionRead_ = true;
}

void TFormStoragePropertyInterceptor::SetTop(Integer value) {
  top_ = value;
  positionRead_ = true;
}

void TFormStoragePropertyInterceptor::AfterRead() {
  const Integer screen = ScreenPixelsPerInch();
  // A resolution of 0 or below scales nothing: the values keep their own size (dividing by
  // 0 would fail, and a negative one would turn every size and position round).
  if (pixelsPerInch_ > 0 && pixelsPerInch_ != screen) {
    height_ = MulDiv(height_, screen, pixelsPerInch_);
    left_ = MulDiv(left_, screen, pixelsPerInch_);
    top_ = MulDiv(top_, screen, pixelsPerInch_);
    width_ = MulDiv(width_, screen, pixelsPerInch_);
  }
  auto* form = dynamic_cast<TCustomForm*>(Target);
  if (form == nullptr) return;
  form->SetWindowState(windowState_);
  form->SetActiveControl(activeControl_);
  if (form->GetWindowState() != wsNormal) {
    // A maximised window keeps its own bounds; the values read are where it restores to.
    // Layouts are read before the form has a window: it is made here, so that the bounds
    // to restore to are kept with it rather than given to a form that is not shown yet.
    form->HandleNeeded();
    WINDOWPLACEMENT placement;
    placement.rcNormalPosition = ::Bounds(left_, top_, width_, height_);
    SetWindowPlacement(form->GetHandle(), &placement);
  } else {
    form->SetBounds(left_, top_, width_, height_);
  }
  if ((form->GetPosition() == poScreenCenter || form->GetPosition() == poDesktopCenter) &&
      !(form->ComponentState() & csDesigning) && positionRead_)
    form->SetPosition(poDesigned);
}

void RegisterFormPropertyInterceptor() {
  AddReadPropertyInterceptor(typeid(TCustomForm), InterceptorClassOf<TFormStoragePropertyInterceptor>());
}
