// The caption's buttons and system menu icon: which a window's style asks for, where they
// are hit, how they look, and what a click, a drag off them and a double click on the
// caption do, all through mouse input.
#include <gtest/gtest.h>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/paint.h"

using namespace uitest;

namespace {

using Hits = std::vector<LRESULT>;

class CaptionTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    SetScreenSize(1024, 768);
    SetWorkArea(RECT{});
  }
  void TearDown() override {
    SetWorkArea(RECT{});
    UiTest::TearDown();
  }
  // The caption's parts from left to right along its middle row.
  static Hits PartsAlongCaption(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    const int y = r.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    Hits parts;
    for (int x = r.left; x < r.right; ++x) {
      const LRESULT hit = SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(x, y));
      if (hit == HTLEFT || hit == HTRIGHT || hit == HTBORDER || hit == HTTOPLEFT || hit == HTTOPRIGHT) continue;
      if (parts.empty() || parts.back() != hit) parts.push_back(hit);
    }
    return parts;
  }
  // The screen rectangle answering hit, found by hit-testing the caption's area.
  static RECT PartRect(HWND w, LRESULT hit) {
    RECT r, found{};
    GetWindowRect(w, &r);
    bool any = false;
    for (int y = r.top; y < r.top + 30; ++y)
      for (int x = r.left; x < r.right; ++x) {
        if (SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(x, y)) != hit) continue;
        if (!any) found = RECT{x, y, x + 1, y + 1};
        any = true;
        found.left = std::min<LONG>(found.left, x);
        found.right = std::max<LONG>(found.right, x + 1);
        found.bottom = std::max<LONG>(found.bottom, y + 1);
      }
    return found;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Pixels of colour c inside a screen rectangle of the top-level window w.
  static int CountColour(HWND w, const RECT& screen, COLORREF c) {
    RECT wr;
    GetWindowRect(w, &wr);
    POINT origin{};
    Surface* s = GetWindowSurface(w, &origin);
    int n = 0;
    for (int y = screen.top; y < screen.bottom; ++y)
      for (int x = screen.left; x < screen.right; ++x)
        if (Surface::ToColorRef(s->Pixel(origin.x + x - wr.left, origin.y + y - wr.top)) == c) ++n;
    return n;
  }
  // One press and release at p, the release coming while a loop waits.
  void ClickAt(POINT p, POINT release) {
    backend->script.push_back([release] { InputMouseButton(MouseButton::Left, false, release); });
    InputMouseButton(MouseButton::Left, true, p);
    Pump();
  }
  std::vector<WPARAM> SysCommands() const {
    std::vector<WPARAM> r;
    for (const auto& e : log.entries)
      if (e.msg == WM_SYSCOMMAND) r.push_back(e.wParam & 0xFFF0);
    return r;
  }
};

TEST_F(CaptionTest, StyleDecidesWhichButtonsTheCaptionHas) {
  struct Case {
    const char* name;
    DWORD style;
    DWORD exStyle;
    Hits parts;
  } cases[] = {
      {"overlapped", WS_OVERLAPPEDWINDOW, 0, {HTSYSMENU, HTCAPTION, HTMINBUTTON, HTMAXBUTTON, HTCAPTION, HTCLOSE, HTCAPTION}},
      {"no boxes", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, 0, {HTSYSMENU, HTCAPTION, HTCLOSE, HTCAPTION}},
      {"minimise only", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, 0,
       {HTSYSMENU, HTCAPTION, HTMINBUTTON, HTMAXBUTTON, HTCAPTION, HTCLOSE, HTCAPTION}},
      {"tool window", WS_OVERLAPPEDWINDOW, WS_EX_TOOLWINDOW, {HTCAPTION, HTCLOSE, HTCAPTION}},
      {"modal frame", WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_DLGMODALFRAME, {HTCAPTION, HTCLOSE, HTCAPTION}},
      {"no system menu", WS_CAPTION | WS_MINIMIZEBOX | WS_MAXIMIZEBOX, 0, {HTCAPTION}},
  };
  for (const Case& c : cases) {
    HWND w = Top(c.name, 100, 100, 300, 200, c.style | WS_VISIBLE, c.exStyle);
    EXPECT_EQ(PartsAlongCaption(w), c.parts) << c.name;
    DestroyWindow(w);
  }
}

TEST_F(CaptionTest, ButtonsDrawTheirGlyphsAndAMissingBoxGreysItsButton) {
  HWND both = Top("both", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND minOnly = Top("minOnly", 100, 400, 300, 200, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE);
  Pump();
  const COLORREF text = GetSysColor(COLOR_BTNTEXT), grey = GetSysColor(COLOR_BTNSHADOW);
  for (LRESULT hit : {HTMINBUTTON, HTMAXBUTTON, HTCLOSE}) {
    const RECT r = PartRect(both, hit);
    ASSERT_GT(r.right - r.left, 8) << hit;
    // The edge's dark line is outside the inner face: count only the glyph's area.
    const RECT inner{r.left + 3, r.top + 3, r.right - 3, r.bottom - 3};
    EXPECT_GT(CountColour(both, inner, text), 2) << "button " << hit << " draws its glyph";
  }
  const RECT greyed = PartRect(minOnly, HTMAXBUTTON);
  const RECT inner{greyed.left + 3, greyed.top + 3, greyed.right - 3, greyed.bottom - 3};
  EXPECT_EQ(CountColour(minOnly, inner, text), 0) << "no maximise box: the button is greyed";
  EXPECT_GT(CountColour(minOnly, inner, grey), 4);
  const RECT min = PartRect(minOnly, HTMINBUTTON);
  EXPECT_GT(CountColour(minOnly, RECT{min.left + 3, min.top + 3, min.right - 3, min.bottom - 3}, text), 0);

  // A click on the greyed button does nothing.
  log.Clear();
  ClickAt(Centre(greyed), Centre(greyed));
  EXPECT_TRUE(SysCommands().empty());
  EXPECT_FALSE(IsZoomed(minOnly));
}

TEST_F(CaptionTest, MaximiseRestoreAndMinimiseByTheButtons) {
  HWND w = Top("w", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  const RECT normal{100, 100, 400, 300};
  const RECT maxButton = PartRect(w, HTMAXBUTTON);
  const RECT inner{maxButton.left + 3, maxButton.top + 3, maxButton.right - 3, maxButton.bottom - 3};
  const int maxGlyph = CountColour(w, inner, GetSysColor(COLOR_BTNTEXT));

  // A quick click: its release is queued before the button's loop runs.
  log.Clear();
  InputMouseButton(MouseButton::Left, true, Centre(maxButton));
  InputMouseButton(MouseButton::Left, false, Centre(maxButton));
  Pump();
  EXPECT_EQ(SysCommands(), (std::vector<WPARAM>{SC_MAXIMIZE}));
  EXPECT_TRUE(IsZoomed(w));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{0, 0, 1024, 768}));

  // The same place now restores, and shows the restore glyph.
  const RECT restoreButton = PartRect(w, HTMAXBUTTON);
  const RECT restoreInner{restoreButton.left + 3, restoreButton.top + 3, restoreButton.right - 3, restoreButton.bottom - 3};
  EXPECT_NE(CountColour(w, restoreInner, GetSysColor(COLOR_BTNTEXT)), maxGlyph);
  log.Clear();
  ClickAt(Centre(restoreButton), Centre(restoreButton));
  EXPECT_EQ(SysCommands(), (std::vector<WPARAM>{SC_RESTORE}));
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &r);
  EXPECT_EQ(r, normal);

  const RECT minButton = PartRect(w, HTMINBUTTON);
  log.Clear();
  ClickAt(Centre(minButton), Centre(minButton));
  EXPECT_EQ(SysCommands(), (std::vector<WPARAM>{SC_MINIMIZE}));
  EXPECT_TRUE(IsIconic(w));
  EXPECT_EQ(backend->minimizedCalls, (std::vector<std::pair<HWND, bool>>{{w, true}})) << "the manager iconifies it";

  // The manager maps it again (a task bar): the window follows without asking back.
  log.Clear();
  InputNativeMinimized(w, false);
  EXPECT_FALSE(IsIconic(w));
  ASSERT_FALSE(log.Filtered({WM_SIZE}).empty());
  EXPECT_EQ(log.entries[0].wParam, static_cast<WPARAM>(SIZE_RESTORED));
  EXPECT_EQ(backend->minimizedCalls.size(), 1u);
  // And the manager's own iconify is followed the same way.
  InputNativeMinimized(w, true);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_EQ(backend->minimizedCalls.size(), 1u);
}

TEST_F(CaptionTest, AButtonShowsPushedWhileHeldOverItAndActsOnlyWhenReleasedOverIt) {
  HWND w = Top("w", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  const RECT close = PartRect(w, HTCLOSE);
  const COLORREF highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
  const RECT topLeft{close.left + 1, close.top + 1, close.left + 2, close.top + 2};  // the inner edge
  EXPECT_EQ(CountColour(w, topLeft, highlight), 1) << "raised";
  int pushedHighlight = -1, awayHighlight = -1;
  backend->script.push_back([&] { pushedHighlight = CountColour(w, topLeft, highlight); });
  backend->script.push_back([&] { InputMouseMove(Pt(150, 150)); });
  backend->script.push_back([&] { awayHighlight = CountColour(w, topLeft, highlight); });
  log.Clear();
  ClickAt(Centre(close), Pt(150, 150));
  EXPECT_EQ(pushedHighlight, 0) << "pushed while held over it";
  EXPECT_EQ(awayHighlight, 1) << "raised again once the pointer left it";
  EXPECT_TRUE(SysCommands().empty()) << "released elsewhere: nothing happens";
  EXPECT_TRUE(IsWindow(w));
  EXPECT_EQ(GetCapture(), nullptr);

  ClickAt(Centre(close), Centre(close));
  EXPECT_FALSE(IsWindow(w)) << "released over it: the window closes";
}

TEST_F(CaptionTest, DoubleClickOnTheCaptionTogglesMaximised) {
  HWND w = Top("w", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  HWND fixed = Top("fixed", 500, 100, 300, 200, WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
  Pump();
  auto doubleClick = [this](POINT p) {
    ClickAt(p, p);  // the first press moves the window (nowhere) until its release
    InputMouseButton(MouseButton::Left, true, p);
    InputMouseButton(MouseButton::Left, false, p);
    Pump();
  };
  doubleClick(Pt(200, 110));
  EXPECT_TRUE(IsZoomed(w));
  doubleClick(Pt(200, 10));
  EXPECT_FALSE(IsZoomed(w));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
  doubleClick(Pt(600, 110));
  EXPECT_FALSE(IsZoomed(fixed)) << "no maximise box: the double click does not maximise";
}

// A desktop with a panel of 32 pixels at the top and a dock of 40 at the bottom.
constexpr RECT kWorkArea{0, 32, 1024, 728};

TEST_F(CaptionTest, WithoutAManagerTheMaximisedWindowTakesTheWorkArea) {
  SetWorkArea(kWorkArea);
  HWND w = Top("w", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  const RECT maxButton = PartRect(w, HTMAXBUTTON);
  ClickAt(Centre(maxButton), Centre(maxButton));
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(backend->maximizedCalls, (std::vector<std::pair<HWND, bool>>{{w, true}})) << "the backend was asked first";
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, kWorkArea) << "the panels stay uncovered";
  const RECT restoreButton = PartRect(w, HTMAXBUTTON);
  ClickAt(Centre(restoreButton), Centre(restoreButton));
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &r);
  EXPECT_EQ(r, (RECT{100, 100, 400, 300}));
}

TEST_F(CaptionTest, AManagerThatKeepsStatesMaximisesAndRestoresAndTheWindowFollowsIt) {
  backend->managerKeepsStates = true;
  SetWorkArea(kWorkArea);
  HWND w = Top("w", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  const RECT normal{100, 100, 400, 300};
  const RECT maxButton = PartRect(w, HTMAXBUTTON);
  const RECT inner{maxButton.left + 3, maxButton.top + 3, maxButton.right - 3, maxButton.bottom - 3};
  const int maxGlyph = CountColour(w, inner, GetSysColor(COLOR_BTNTEXT));

  ClickAt(Centre(maxButton), Centre(maxButton));
  EXPECT_EQ(backend->maximizedCalls, (std::vector<std::pair<HWND, bool>>{{w, true}}));
  EXPECT_TRUE(IsZoomed(w));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r, normal) << "the manager sizes the window, not the layer";
  Pump();
  const RECT early = PartRect(w, HTMAXBUTTON);
  const RECT earlyInner{early.left + 3, early.top + 3, early.right - 3, early.bottom - 3};
  EXPECT_NE(CountColour(w, earlyInner, GetSysColor(COLOR_BTNTEXT)), maxGlyph) << "the restore glyph at once";
  // The manager's answer: the window in its work area.
  log.Clear();
  InputNativeBounds(w, kWorkArea);
  GetWindowRect(w, &r);
  EXPECT_EQ(r, kWorkArea);
  auto size = std::find_if(log.entries.begin(), log.entries.end(), [](const auto& e) { return e.msg == WM_SIZE; });
  ASSERT_NE(size, log.entries.end());
  EXPECT_EQ(size->wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
  const RECT restoreButton = PartRect(w, HTMAXBUTTON);
  const RECT restoreInner{restoreButton.left + 3, restoreButton.top + 3, restoreButton.right - 3, restoreButton.bottom - 3};
  EXPECT_NE(CountColour(w, restoreInner, GetSysColor(COLOR_BTNTEXT)), maxGlyph) << "the restore glyph";

  ClickAt(Centre(restoreButton), Centre(restoreButton));
  EXPECT_EQ(backend->maximizedCalls, (std::vector<std::pair<HWND, bool>>{{w, true}, {w, false}}));
  EXPECT_FALSE(IsZoomed(w));
  InputNativeBounds(w, normal);
  GetWindowRect(w, &r);
  EXPECT_EQ(r, normal);
}

TEST_F(CaptionTest, TheManagersOwnMaximiseAndRestoreAreFollowedWithoutAskingBack) {
  backend->managerKeepsStates = true;
  HWND w = Top("w", 100, 100, 300, 200, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
  Pump();
  const RECT maxButton = PartRect(w, HTMAXBUTTON);
  const RECT inner{maxButton.left + 3, maxButton.top + 3, maxButton.right - 3, maxButton.bottom - 3};
  const int maxGlyph = CountColour(w, inner, GetSysColor(COLOR_BTNTEXT));
  InputNativeMaximized(w, true);
  InputNativeBounds(w, RECT{0, 0, 1024, 768});
  Pump();
  EXPECT_TRUE(IsZoomed(w));
  const RECT restoreButton = PartRect(w, HTMAXBUTTON);
  const RECT restoreInner{restoreButton.left + 3, restoreButton.top + 3, restoreButton.right - 3, restoreButton.bottom - 3};
  EXPECT_NE(CountColour(w, restoreInner, GetSysColor(COLOR_BTNTEXT)), maxGlyph) << "the restore glyph";
  InputNativeMaximized(w, false);
  EXPECT_FALSE(IsZoomed(w));
  EXPECT_TRUE(backend->maximizedCalls.empty()) << "an answer is not asked back";
}

}  // namespace
