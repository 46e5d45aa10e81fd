// A fixture for the standard-control tests: a shown form on the fake backend, with helpers
// that click, type and read pixels through real input messages.
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/controls/application.h"
#include "platform/ui/controls/forms.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"

namespace uitest {

class StdControlTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetScreenSize(1024, 768);
    form = std::make_unique<TForm>(nullptr);
    form->SetBounds(100, 100, 400, 300);
  }
  void TearDown() override {
    SetThemesEnabled(true);  // a test that switched them off and failed leaves them on again
    form.reset();
    if (Application != nullptr) {
      Application->OnIdle = nullptr;
      Application->CancelHint();
    }
    UiTest::TearDown();
  }

  void ShowForm() {
    form->Show();
    Application->ProcessMessages();
  }
  static POINT At(TControl* control, int x, int y) { return control->ClientToScreen(Point(x, y)); }
  void Press(TControl* control, int x, int y, MouseButton button = MouseButton::Left) {
    InputMouseMove(At(control, x, y));
    InputMouseButton(button, true, At(control, x, y));
    Application->ProcessMessages();
  }
  void Release(TControl* control, int x, int y, MouseButton button = MouseButton::Left) {
    InputMouseMove(At(control, x, y));
    InputMouseButton(button, false, At(control, x, y));
    Application->ProcessMessages();
  }
  void ClickAt(TControl* control, int x, int y, MouseButton button = MouseButton::Left) {
    Press(control, x, y, button);
    Release(control, x, y, button);
  }
  void Key(UINT vk, UINT modifiers = 0) {
    InputKey(vk, true, modifiers);
    InputKey(vk, false, modifiers);
    Application->ProcessMessages();
  }
  // Alt held around the key, as a user types an accelerator.
  void AltKey(UINT vk) {
    InputKey(VK_MENU, true, MOD_ALT_KEY);
    InputKey(vk, true, MOD_ALT_KEY);
    InputKey(vk, false, MOD_ALT_KEY);
    InputKey(VK_MENU, false);
    Application->ProcessMessages();
  }
  // A pixel of the window hwnd's client area.
  static COLORREF PixelOf(HWND hwnd, int x, int y) {
    HDC dc = GetDC(hwnd);
    const COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
  }
  // A pixel of a control's client area (a graphic control reads its parent's window).
  static COLORREF PixelOf(TControl* control, int x, int y) {
    if (auto* w = dynamic_cast<TWinControl*>(control)) return PixelOf(w->GetHandle(), x, y);
    return PixelOf(control->GetParent()->GetHandle(), control->GetLeft() + x, control->GetTop() + y);
  }

  std::unique_ptr<TForm> form;
};

// Counts the times a control loses the keyboard focus while the counter lives.
class FocusLossCounter {
 public:
  explicit FocusLossCounter(TWinControl* control) : control_(control), previous_(control->WindowProc) {
    control_->WindowProc = [this](TMessage& m) {
      if (m.Msg == WM_KILLFOCUS) ++count_;
      previous_(m);
    };
  }
  ~FocusLossCounter() { control_->WindowProc = previous_; }
  FocusLossCounter(const FocusLossCounter&) = delete;
  FocusLossCounter& operator=(const FocusLossCounter&) = delete;
  int Count() const { return count_; }

 private:
  TWinControl* control_;
  std::function<void(TMessage&)> previous_;
  int count_ = 0;
};

}  // namespace uitest
