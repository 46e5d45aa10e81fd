// What the class library hands a control directly (Perform) reaches the window layer's
// watching hook as sent messages do: with the control's window, or none for a control
// without one (and without making one).
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/controls/forms.h"
#include "platform/ui/controls/static_controls.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/hooks.h"

using namespace uitest;

namespace {

class PerformHookTest : public UiTest {};

TEST_F(PerformHookTest, PerformIsWatchedWithTheControlsWindow) {
  TForm form(nullptr);
  auto* shape = new TShape(&form);  // a graphic control: no window of its own
  shape->SetParent(&form);
  std::vector<std::pair<HWND, UINT>> seen;
  HHOOK hook = nullptr;
  hook = SetWindowsHookEx(
      WH_CALLWNDPROC,
      [&](int code, WPARAM w, LPARAM l) -> LRESULT {
        const auto* m = reinterpret_cast<const CWPSTRUCT*>(l);
        if (m->message == CM_ACTIVATE) seen.emplace_back(m->hwnd, m->message);
        return CallNextHookEx(hook, code, w, l);
      },
      nullptr, 0);
  form.Perform(CM_ACTIVATE, 0, 0);
  EXPECT_FALSE(form.HandleAllocated()) << "watching makes no window";
  form.HandleNeeded();
  form.Perform(CM_ACTIVATE, 0, 0);
  shape->Perform(CM_ACTIVATE, 0, 0);
  UnhookWindowsHookEx(hook);
  form.Perform(CM_ACTIVATE, 0, 0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].first, nullptr);
  EXPECT_EQ(seen[1].first, form.GetHandle());
  EXPECT_EQ(seen[2].first, nullptr);
}

}  // namespace
