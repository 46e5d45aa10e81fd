#include "platform/ui/window/ime.h"

#include <cstdint>

#include "platform/ui/window/backend.h"
#include "platform/ui/window/input.h"
#include "platform/ui/window/window.h"

namespace {

// The mode lives in a window property, stored one above its value so that an unset
// property (0) reads as imDontCare.
constexpr const char* kImeModeProp = "VorlixImeMode";

bool ModeEnables(TImeMode mode) { return mode != imDisable && mode != imClose; }

}  // namespace

bool InputMethodsAvailable() { return true; }

void SetImeMode(HWND window, TImeMode mode) {
  if (window == nullptr || !IsWindow(window)) return;
  SetProp(window, kImeModeProp, reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(mode) + 1));
  if (GetFocus() == window) UpdateInputMethodForFocus(window);
}

TImeMode GetImeMode(HWND window) {
  if (window == nullptr || !IsWindow(window)) return imDontCare;
  const auto stored = reinterpret_cast<std::intptr_t>(GetProp(window, kImeModeProp));
  return stored == 0 ? imDontCare : static_cast<TImeMode>(stored - 1);
}

bool InputMethodEnabled(HWND window) { return window == nullptr || ModeEnables(GetImeMode(window)); }

void UpdateInputMethodForFocus(HWND focus) {
  HWND top = focus != nullptr ? GetAncestor(focus, GA_ROOT) : nullptr;
  if (top != nullptr) CurrentBackend().SetNativeInputMethod(top, InputMethodEnabled(focus));
}

const std::vector<TImeName>& InstalledImes() {
  static const std::vector<TImeName> none;
  return none;
}

TImeName DefaultIme() { return TImeName(); }

bool SetImeName(const TImeName& name) {
  for (const TImeName& installed : InstalledImes())
    if (installed == name) return true;
  return false;
}
