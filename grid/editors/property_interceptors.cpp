#include "grid/editors/property_interceptors.h"

#include "platform/rtl/arith.h"
#include "platform/ui/controls/application.h"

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

// Our window layer keeps a form's bounds as its normal rectangle in every state, so the
// restored bounds are the bounds.
TRect FormRestoredBounds(TCustomForm* form) {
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
  if (pixelsPerInch_ > 0 && pixelsPerInch_ != screen) {
    height_ = MulDiv(height_, screen, pixelsPerInch_);
    left_ = MulDiv(left_, screen, pixelsPerInch_);
    top_ = MulDiv(top_, screen, pixelsPerInch_);
    width_ = MulDiv(width_, screen, pixelsPerInch_);
  }
  auto* form = dynamic_cast<TCustomForm*>(Target);
  if (form == nullptr) return;
  // The normal rectangle first, so a maximised form restores to the values read.
  form->SetBounds(left_, top_, width_, height_);
  form->SetWindowState(windowState_);
  form->SetActiveControl(activeControl_);
  if ((form->GetPosition() == poScreenCenter || form->GetPosition() == poDesktopCenter) &&
      !(form->ComponentState() & csDesigning) && positionRead_)
    form->SetPosition(poDesigned);
}

void RegisterFormPropertyInterceptor() {
  AddReadPropertyInterceptor(typeid(TCustomForm), InterceptorClassOf<TFormStoragePropertyInterceptor>());
}
