// The scaffolding of the native control classes: the per-window records, the paint message
// with and without a DC from the sender, and the redraw flag of the font message.
#include "platform/ui/native/native_control.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/ui/gdi/gdi.h"
#include "platform/ui/testing/ui_test.h"

using namespace uitest;

namespace {

class NativeControlTest : public UiTest {
 protected:
  // Handles WM_PAINT through PaintMessage, recording the DCs it paints into.
  void PaintThroughHelper() {
    handler = [this](HWND h, UINT m, WPARAM w, LPARAM, LRESULT* r) {
      if (m != WM_PAINT) return false;
      *r = PaintMessage(h, w, [this](HDC dc) { dcs.push_back(dc); });
      return true;
    };
  }
  std::vector<HDC> dcs;
};

TEST_F(NativeControlTest, PaintWithoutADcValidatesAndWithTheSendersDcLeavesTheUpdateRegion) {
  HWND w = Top("w", 0, 0, 50, 40, WS_POPUP | WS_VISIBLE);
  PaintThroughHelper();
  Pump();
  ASSERT_EQ(dcs.size(), 1u);
  EXPECT_NE(dcs[0], nullptr);
  RECT u;
  EXPECT_FALSE(GetUpdateRect(w, &u, FALSE));

  InvalidateRect(w, nullptr, FALSE);
  HDC dc = GetDC(w);
  dcs.clear();
  EXPECT_EQ(SendMessage(w, WM_PAINT, reinterpret_cast<WPARAM>(dc), 0), 0);
  ReleaseDC(w, dc);
  EXPECT_EQ(dcs, std::vector<HDC>{dc});
  EXPECT_TRUE(GetUpdateRect(w, &u, FALSE));  // still due its own paint
}

TEST_F(NativeControlTest, SetFontKeepsTheFontAndRedrawsOnlyWhenTheLowWordAsks) {
  HWND w = Top("w", 0, 0, 50, 40, WS_POPUP | WS_VISIBLE);
  Pump();
  const HFONT font = reinterpret_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  const struct {
    LPARAM lParam;
    bool redraws;
  } cases[] = {{0, false}, {1, true}, {MAKELPARAM(1, 0), true}, {MAKELPARAM(0, 1), false}};
  for (const auto& c : cases) {
    ValidateRect(w, nullptr);
    HFONT kept = nullptr;
    EXPECT_EQ(SetFontMessage(w, kept, reinterpret_cast<WPARAM>(font), c.lParam, TRUE), 0);
    EXPECT_EQ(kept, font);
    RECT u;
    EXPECT_EQ(GetUpdateRect(w, &u, FALSE) != FALSE, c.redraws) << "lParam " << c.lParam;
  }
}

TEST(WindowStates, RecordsFollowTheWindowsAndStayPutUntilErased) {
  struct State {
    int value = 7;
  };
  WindowStates<State> states;
  const auto handle = [](int i) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(i)); };
  State& first = states.Of(handle(1));
  first.value = 1;
  for (int i = 2; i < 2000; ++i) states.Of(handle(i));
  EXPECT_EQ(&states.Of(handle(1)), &first);  // other windows coming do not move it
  EXPECT_EQ(states.Find(handle(1)), &first);

  EXPECT_EQ(states.Reset(handle(1)).value, 7);
  states.Erase(handle(1));
  EXPECT_EQ(states.Find(handle(1)), nullptr);
  EXPECT_EQ(states.Find(handle(5000)), nullptr);  // Find makes no record

  states.Track(handle(9000), WM_NCCREATE);
  EXPECT_NE(states.Find(handle(9000)), nullptr);
  states.Track(handle(9000), WM_PAINT);
  EXPECT_NE(states.Find(handle(9000)), nullptr);
  states.Track(handle(9000), WM_NCDESTROY);
  EXPECT_EQ(states.Find(handle(9000)), nullptr);
}

}  // namespace
