// Theme API and theme services: element drawing through DCs (inside the rectangle, the
// clip and the DC's clip only), states that look different, the process-wide switch, class
// lists, element details, sizes, colours, text and the parent background.
//
// With the Qt backend built, elements are drawn by its Fusion renderer (offscreen);
// headless builds run the same tests against the built-in look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/window/message_loop.h"
#include "platform/ui/window/paint.h"
#include "platform/ui/window/themes.h"
#include "platform/ui/window/window.h"
#ifdef VORLIX_WITH_QT
#include "platform/qt/qt_themes.h"
#endif

namespace {

constexpr std::uint32_t kBack = 0xFF123456u;  // A colour no element draws.

std::vector<std::uint32_t> Pixels(const Surface& s) {
  std::vector<std::uint32_t> out;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) out.push_back(s.Pixel(x, y));
  return out;
}

// The bounds of the pixels that differ from kBack (all zero when none do).
RECT DrawnBounds(const Surface& s) {
  RECT r{0, 0, 0, 0};
  bool any = false;
  for (int y = 0; y < s.Height(); ++y) {
    for (int x = 0; x < s.Width(); ++x) {
      if (s.Pixel(x, y) == kBack) continue;
      if (!any) r = RECT{x, y, x + 1, y + 1};
      any = true;
      r.left = std::min<LONG>(r.left, x);
      r.top = std::min<LONG>(r.top, y);
      r.right = std::max<LONG>(r.right, x + 1);
      r.bottom = std::max<LONG>(r.bottom, y + 1);
    }
  }
  return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

class ThemesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifdef VORLIX_WITH_QT
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    InstallQtThemes();
#endif
  }

  void SetUp() override {
    SetThemesEnabled(true);
    surface_ = Surface(80, 60, kBack);
    dc_ = CreateSurfaceDC(&surface_, POINT{0, 0}, nullptr);
  }
  void TearDown() override {
    DeleteDC(dc_);
    SetThemesEnabled(true);
  }

  // Draws (cls, part, state) over rect on a fresh background and returns the pixels.
  std::vector<std::uint32_t> Draw(const char* cls, int part, int state, RECT rect) {
    surface_.Fill(surface_.Bounds(), kBack);
    HTHEME t = OpenThemeData(nullptr, cls);
    EXPECT_NE(t, nullptr);
    EXPECT_EQ(DrawThemeBackground(t, dc_, part, state, &rect, nullptr), S_OK);
    CloseThemeData(t);
    return Pixels(surface_);
  }

  Surface surface_;
  HDC dc_ = nullptr;
};

TEST_F(ThemesTest, PushButtonStatesLookDifferentAndStayInTheirRectangle) {
  const RECT rect{10, 10, 60, 35};
  auto normal = Draw("Button", BP_PUSHBUTTON, PBS_NORMAL, rect);
  EXPECT_TRUE(Inside(DrawnBounds(surface_), rect));
  EXPECT_NE(DrawnBounds(surface_), (RECT{0, 0, 0, 0}));
  auto pressed = Draw("Button", BP_PUSHBUTTON, PBS_PRESSED, rect);
  EXPECT_TRUE(Inside(DrawnBounds(surface_), rect));
  auto disabled = Draw("Button", BP_PUSHBUTTON, PBS_DISABLED, rect);
  EXPECT_TRUE(Inside(DrawnBounds(surface_), rect));
  auto hot = Draw("Button", BP_PUSHBUTTON, PBS_HOT, rect);
  EXPECT_NE(normal, pressed);
  EXPECT_NE(normal, disabled);
  EXPECT_NE(pressed, disabled);
  EXPECT_NE(normal, hot);
}

// A push button under the pointer shows it plainly: its face takes a light highlight, far
// from the face at rest and from the default button's, not a shade nobody sees.
TEST_F(ThemesTest, AHotPushButtonShowsTheLightHighlightOfTheTheme) {
  const RECT rect{10, 10, 70, 35};
  auto face = [&](int state) {
    Draw("Button", BP_PUSHBUTTON, state, rect);
    return surface_.Pixel(40, 22);
  };
  auto channel = [](std::uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
  auto distance = [&](std::uint32_t a, std::uint32_t b) {
    return std::abs(channel(a, 16) - channel(b, 16)) + std::abs(channel(a, 8) - channel(b, 8)) +
           std::abs(channel(a, 0) - channel(b, 0));
  };
  const std::uint32_t normal = face(PBS_NORMAL), defaulted = face(PBS_DEFAULTED), hot = face(PBS_HOT);
  EXPECT_GE(distance(hot, normal), 24) << std::hex << hot << " against " << normal;
  EXPECT_GE(distance(hot, defaulted), 12) << std::hex << hot << " against " << defaulted;
  EXPECT_GT(channel(hot, 0), channel(hot, 16)) << "the highlight's blue";
}

TEST_F(ThemesTest, CheckBoxAndRadioMarksDifferFromTheEmptyBox) {
  const RECT box{20, 20, 33, 33};
  auto unchecked = Draw("Button", BP_CHECKBOX, CBS_UNCHECKEDNORMAL, box);
  auto checked = Draw("Button", BP_CHECKBOX, CBS_CHECKEDNORMAL, box);
  auto mixed = Draw("Button", BP_CHECKBOX, CBS_MIXEDNORMAL, box);
  EXPECT_NE(unchecked, checked);
  EXPECT_NE(unchecked, mixed);
  EXPECT_NE(checked, mixed);
  EXPECT_NE(Draw("Button", BP_RADIOBUTTON, RBS_UNCHECKEDNORMAL, box),
            Draw("Button", BP_RADIOBUTTON, RBS_CHECKEDNORMAL, box));
}

// Every way drawing is limited: the clip rectangle, the DC's clip region, the DC's origin
// on its surface and its viewport origin.
TEST_F(ThemesTest, DrawingHonoursClipRectangleDcClipAndOrigins) {
  struct Case {
    const char* name;
    POINT dcOrigin;     // The DC's (0, 0) on the surface.
    POINT viewport;     // SetViewportOrgEx.
    RECT dcClip;        // IntersectClipRect (logical); empty: none.
    RECT clipArg;       // DrawThemeBackground's clip; empty: none.
    RECT allowed;       // Surface pixels that may change.
  };
  const RECT element{10, 10, 60, 40};
  const Case cases[] = {
      {"clip argument", {0, 0}, {0, 0}, {}, {30, 5, 45, 25}, {30, 10, 45, 25}},
      {"DC clip", {0, 0}, {0, 0}, {0, 0, 25, 80}, {}, {10, 10, 25, 40}},
      {"both", {0, 0}, {0, 0}, {0, 20, 80, 80}, {0, 0, 40, 80}, {10, 20, 40, 40}},
      {"DC origin", {15, 12}, {0, 0}, {}, {}, {25, 22, 75, 52}},
      {"viewport origin", {0, 0}, {-5, 6}, {}, {}, {5, 16, 55, 46}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    surface_.Fill(surface_.Bounds(), kBack);
    HDC dc = CreateSurfaceDC(&surface_, c.dcOrigin, nullptr);
    SetViewportOrgEx(dc, c.viewport.x, c.viewport.y, nullptr);
    if (!IsRectEmpty(&c.dcClip)) IntersectClipRect(dc, c.dcClip.left, c.dcClip.top, c.dcClip.right, c.dcClip.bottom);
    HTHEME t = OpenThemeData(nullptr, "Edit");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(DrawThemeBackground(t, dc, EP_EDITTEXT, ETS_NORMAL, &element, IsRectEmpty(&c.clipArg) ? nullptr : &c.clipArg),
              S_OK);
    // An edit field is opaque: every allowed pixel is drawn, nothing else is.
    EXPECT_EQ(DrawnBounds(surface_), c.allowed);
    CloseThemeData(t);
    DeleteDC(dc);
  }
}

// An element of millions of pixels, almost all outside the surface, costs what shows: the
// visible part is the element's middle, as it would be at full size.
TEST_F(ThemesTest, HugeElementsDrawOnlyTheirVisibleMiddle) {
  HTHEME t = OpenThemeData(nullptr, "Edit");
  RECT huge{-1000000, -1000000, 1000000, 1000000};
  ASSERT_EQ(DrawThemeBackground(t, dc_, EP_EDITTEXT, ETS_NORMAL, &huge, nullptr), S_OK);
  std::uint32_t middle = surface_.Pixel(0, 0);
  EXPECT_NE(middle, kBack);
  for (std::uint32_t p : Pixels(surface_)) EXPECT_EQ(p, middle);
  // A large element whose edge shows keeps that edge where it is.
  surface_.Fill(surface_.Bounds(), kBack);
  RECT tall{10, -1000000, 60, 50};
  ASSERT_EQ(DrawThemeBackground(t, dc_, EP_EDITTEXT, ETS_NORMAL, &tall, nullptr), S_OK);
  EXPECT_EQ(DrawnBounds(surface_), (RECT{10, 0, 60, 50}));
  EXPECT_NE(surface_.Pixel(10, 30), surface_.Pixel(30, 30));  // The left border.
  EXPECT_NE(surface_.Pixel(30, 49), surface_.Pixel(30, 30));  // The bottom border.
  EXPECT_EQ(surface_.Pixel(30, 0), surface_.Pixel(30, 30));   // No top border: it is far away.
  CloseThemeData(t);
}

TEST_F(ThemesTest, TransparentPartsKeepWhatIsBehind) {
  HTHEME t = OpenThemeData(nullptr, "Button");
  // A check box is drawn at its natural size in the middle of a larger rectangle.
  RECT wide{0, 0, 60, 40};
  ASSERT_EQ(DrawThemeBackground(t, dc_, BP_CHECKBOX, CBS_CHECKEDNORMAL, &wide, nullptr), S_OK);
  EXPECT_EQ(surface_.Pixel(2, 2), kBack);
  EXPECT_EQ(surface_.Pixel(57, 37), kBack);
  EXPECT_NE(surface_.Pixel(30, 20), kBack);
  EXPECT_TRUE(IsThemeBackgroundPartiallyTransparent(t, BP_CHECKBOX, CBS_CHECKEDNORMAL));
  EXPECT_TRUE(IsThemeBackgroundPartiallyTransparent(t, BP_PUSHBUTTON, PBS_NORMAL));
  CloseThemeData(t);
  HTHEME edit = OpenThemeData(nullptr, "Edit");
  EXPECT_FALSE(IsThemeBackgroundPartiallyTransparent(edit, EP_EDITTEXT, ETS_NORMAL));
  CloseThemeData(edit);
}

TEST_F(ThemesTest, SwitchingThemesOffMakesOpenFailAndServicesStop) {
  EXPECT_TRUE(IsThemeActive());
  EXPECT_TRUE(ThemeServices()->ThemesEnabled());
  SetThemesEnabled(false);
  EXPECT_FALSE(IsThemeActive());
  EXPECT_FALSE(IsAppThemed());
  EXPECT_EQ(OpenThemeData(nullptr, u"Button"), nullptr);
  EXPECT_FALSE(ThemeServices()->ThemesEnabled());
  EXPECT_EQ(ThemeServices()->Theme(teButton), nullptr);
  RECT r{0, 0, 40, 20};
  ThemeServices()->DrawElement(dc_, ThemeServices()->GetElementDetails(tbPushButtonNormal), r);
  EXPECT_EQ(DrawnBounds(surface_), (RECT{0, 0, 0, 0}));
  EXPECT_EQ(ThemeServices()->ContentRect(dc_, ThemeServices()->GetElementDetails(tbPushButtonNormal), r), r);

  SetThemesEnabled(true);
  HTHEME t = OpenThemeData(nullptr, u"Button");
  EXPECT_NE(t, nullptr);
  CloseThemeData(t);
  ThemeServices()->DrawElement(dc_, ThemeServices()->GetElementDetails(tbPushButtonNormal), r);
  EXPECT_NE(DrawnBounds(surface_), (RECT{0, 0, 0, 0}));
}

TEST_F(ThemesTest, SwitchTellsEveryWindowAndTheServices) {
  std::vector<HWND> heard;
  WNDPROC proc = MakeWindowProc([&](HWND h, UINT msg, WPARAM w, LPARAM l) -> LRESULT {
    if (msg == WM_THEMECHANGED) heard.push_back(h);
    return DefWindowProc(h, msg, w, l);
  });
  WNDCLASS wc;
  wc.lpfnWndProc = proc;
  wc.lpszClassName = "ThemesTestWindow";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND top = CreateWindowEx(0, "ThemesTestWindow", "", WS_POPUP, 0, 0, 100, 80, nullptr, 0, nullptr);
  HWND child = CreateWindowEx(0, "ThemesTestWindow", "", WS_CHILD, 5, 5, 20, 20, top, 1, nullptr);
  int changes = 0;
  ThemeServices()->OnThemeChange = [&](TThemeServices*) { ++changes; };

  SetThemesEnabled(false);
  SetThemesEnabled(false);  // No change, no news.
  EXPECT_EQ(heard, (std::vector<HWND>{top, child}));
  EXPECT_EQ(changes, 1);
  SetThemesEnabled(true);
  EXPECT_EQ(heard.size(), 4u);
  EXPECT_EQ(changes, 2);

  ThemeServices()->OnThemeChange = nullptr;
  DestroyWindow(top);
  UnregisterClass("ThemesTestWindow");
  FreeWindowProc(proc);
}

TEST_F(ThemesTest, ClassListsNameTheFirstKnownClass) {
  struct Case {
    const char* list;
    bool opens;
    TThemedElement cls;
  };
  const Case cases[] = {
      {"Button", true, teButton},
      {"button", true, teButton},
      {"Explorer::Button;Edit", true, teButton},
      {"NoSuchClass; Edit", true, teEdit},
      {"Spin;Header", true, teSpin},
      {"Status", true, teStatus},
      {"TreeView", true, teTreeview},
      {"NoSuchClass", false, teButton},
      {"", false, teButton},
      {";;", false, teButton},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    HTHEME t = OpenThemeData(nullptr, c.list);
    EXPECT_EQ(t != nullptr, c.opens);
    if (t != nullptr) {
      EXPECT_EQ(ThemeClassOf(t), c.cls);
      EXPECT_EQ(CloseThemeData(t), S_OK);
      EXPECT_EQ(CloseThemeData(t), E_HANDLE);
    }
  }
}

TEST_F(ThemesTest, ClosedOrMissingHandlesAreRefused) {
  HTHEME t = OpenThemeData(nullptr, "Button");
  CloseThemeData(t);
  RECT r{0, 0, 10, 10};
  COLORREF c;
  SIZE s;
  EXPECT_EQ(DrawThemeBackground(t, dc_, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr), E_HANDLE);
  EXPECT_EQ(DrawThemeBackground(nullptr, dc_, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr), E_HANDLE);
  EXPECT_EQ(GetThemeColor(t, BP_PUSHBUTTON, PBS_NORMAL, TMT_TEXTCOLOR, &c), E_HANDLE);
  EXPECT_EQ(GetThemePartSize(t, dc_, BP_CHECKBOX, 1, nullptr, TS_TRUE, &s), E_HANDLE);
  EXPECT_EQ(DrawThemeText(t, dc_, 1, 1, u"x", 1, 0, 0, &r), E_HANDLE);
  EXPECT_FALSE(IsThemeBackgroundPartiallyTransparent(t, BP_PUSHBUTTON, PBS_NORMAL));
  EXPECT_EQ(DrawnBounds(surface_), (RECT{0, 0, 0, 0}));
}

TEST_F(ThemesTest, ElementDetailsFollowTheOrderOfPartsAndStates) {
  struct Case {
    const char* name;
    TThemedElementDetails got;
    TThemedElementDetails want;
  };
  TThemeServices& ts = *ThemeServices();
  const Case cases[] = {
      {"push pressed", ts.GetElementDetails(tbPushButtonPressed), {teButton, BP_PUSHBUTTON, PBS_PRESSED}},
      {"push defaulted", ts.GetElementDetails(tbPushButtonDefaulted), {teButton, BP_PUSHBUTTON, PBS_DEFAULTED}},
      {"radio checked hot", ts.GetElementDetails(tbRadioButtonCheckedHot), {teButton, BP_RADIOBUTTON, RBS_CHECKEDHOT}},
      {"check checked", ts.GetElementDetails(tbCheckBoxCheckedNormal), {teButton, BP_CHECKBOX, CBS_CHECKEDNORMAL}},
      {"check mixed disabled", ts.GetElementDetails(tbCheckBoxMixedDisabled), {teButton, BP_CHECKBOX, CBS_MIXEDDISABLED}},
      {"group disabled", ts.GetElementDetails(tbGroupBoxDisabled), {teButton, BP_GROUPBOX, GBS_DISABLED}},
      {"button root", ts.GetElementDetails(tbButtonRoot), {teButton, 0, 0}},
      {"drop-down hot", ts.GetElementDetails(tcDropDownButtonHot), {teComboBox, CP_DROPDOWNBUTTON, CBXS_HOT}},
      {"edit read-only", ts.GetElementDetails(teEditTextReadOnly), {teEdit, EP_EDITTEXT, ETS_READONLY}},
      {"edit caret", ts.GetElementDetails(teEditCaret), {teEdit, EP_CARET, 0}},
      {"explorer special head", ts.GetElementDetails(tebSpecialGroupHead), {teExplorerBar, EBP_SPECIALGROUPHEAD, 0}},
      {"header item", ts.GetElementDetails(thHeaderItemNormal), {teHeader, HP_HEADERITEM, HIS_NORMAL}},
      {"header sort down", ts.GetElementDetails(thHeaderSortArrowSortedDown), {teHeader, HP_HEADERSORTARROW, HSAS_SORTEDDOWN}},
      {"progress chunk", ts.GetElementDetails(tpChunk), {teProgress, PP_CHUNK, 0}},
      {"scroll right disabled", ts.GetElementDetails(tsArrowBtnRightDisabled), {teScrollBar, SBP_ARROWBTN, ABS_RIGHTDISABLED}},
      {"size box left", ts.GetElementDetails(tsSizeBoxLeftAlign), {teScrollBar, SBP_SIZEBOX, SZB_LEFTALIGN}},
      {"spin down horizontal disabled", ts.GetElementDetails(tsDownHorzDisabled), {teSpin, SPNP_DOWNHORZ, DNHZS_DISABLED}},
      {"status gripper", ts.GetElementDetails(tsGripper), {teStatus, SP_GRIPPER, 0}},
      {"tool button hot", ts.GetElementDetails(ttbButtonHot), {teToolBar, TP_BUTTON, TS_HOT}},
      {"split button pressed", ts.GetElementDetails(ttbSplitButtonPressed), {teToolBar, TP_SPLITBUTTON, TS_PRESSED}},
      {"vertical separator hot checked", ts.GetElementDetails(ttbSeparatorVertCheckedHot), {teToolBar, TP_SEPARATORVERT, TS_HOTCHECKED}},
      {"tree glyph opened", ts.GetElementDetails(ttGlyphOpened), {teTreeview, TVP_GLYPH, GLPS_OPENED}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.got.Element, c.want.Element);
    EXPECT_EQ(c.got.Part, c.want.Part);
    EXPECT_EQ(c.got.State, c.want.State);
  }
}

TEST_F(ThemesTest, PartSizesAndContentRectangles) {
  HTHEME button = OpenThemeData(nullptr, "Button");
  SIZE s;
  ASSERT_EQ(GetThemePartSize(button, dc_, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, nullptr, TS_TRUE, &s), S_OK);
  EXPECT_EQ(s, (SIZE{13, 13}));
  ASSERT_EQ(GetThemePartSize(button, dc_, BP_RADIOBUTTON, RBS_CHECKEDNORMAL, nullptr, TS_TRUE, &s), S_OK);
  EXPECT_EQ(s, (SIZE{13, 13}));
  RECT small{0, 0, 10, 20};
  ASSERT_EQ(GetThemePartSize(button, dc_, BP_CHECKBOX, CBS_UNCHECKEDNORMAL, &small, TS_DRAW, &s), S_OK);
  EXPECT_EQ(s, (SIZE{10, 13}));
  EXPECT_EQ(GetThemePartSize(button, dc_, BP_CHECKBOX, 1, nullptr, static_cast<THEMESIZE>(7), &s), E_INVALIDARG);

  RECT bounds{10, 10, 90, 35}, content;
  ASSERT_EQ(GetThemeBackgroundContentRect(button, dc_, BP_PUSHBUTTON, PBS_NORMAL, &bounds, &content), S_OK);
  EXPECT_TRUE(Inside(content, bounds));
  EXPECT_LT(content.right - content.left, bounds.right - bounds.left);
  // A rectangle thinner than the borders gives an empty middle, never an inverted one.
  RECT thin{10, 10, 12, 50};
  ASSERT_EQ(GetThemeBackgroundContentRect(button, dc_, BP_PUSHBUTTON, PBS_NORMAL, &thin, &content), S_OK);
  EXPECT_EQ(content.left, content.right);
  EXPECT_TRUE(Inside(content, thin));
  EXPECT_EQ(ThemeServices()->ContentRect(dc_, ThemeServices()->GetElementDetails(tbPushButtonNormal), bounds),
            (RECT{bounds.left + 3, bounds.top + 3, bounds.right - 3, bounds.bottom - 3}));
  ASSERT_EQ(DrawThemeEdge(button, dc_, BP_PUSHBUTTON, PBS_NORMAL, &bounds, EDGE_SUNKEN, BF_RECT, &content), S_OK);
  EXPECT_EQ(content, (RECT{bounds.left + 2, bounds.top + 2, bounds.right - 2, bounds.bottom - 2}));
  CloseThemeData(button);
}

TEST_F(ThemesTest, ColoursFollowTheState) {
  HTHEME button = OpenThemeData(nullptr, "Button");
  COLORREF normal = 0, disabled = 0, group = 0;
  EXPECT_EQ(GetThemeColor(button, BP_PUSHBUTTON, PBS_NORMAL, TMT_TEXTCOLOR, &normal), S_OK);
  EXPECT_EQ(GetThemeColor(button, BP_PUSHBUTTON, PBS_DISABLED, TMT_TEXTCOLOR, &disabled), S_OK);
  EXPECT_NE(normal, disabled);
  EXPECT_EQ(GetThemeColor(button, BP_GROUPBOX, GBS_NORMAL, TMT_TEXTCOLOR, &group), S_OK);
  EXPECT_EQ(GetThemeColor(button, BP_PUSHBUTTON, PBS_NORMAL, TMT_GLOWCOLOR, &group), E_PROP_ID_UNSUPPORTED);
  CloseThemeData(button);
  const auto editRoot = TThemedElementDetails{teEdit, 0, 0};
  EXPECT_NE(ThemeServices()->GetElementColor(editRoot, TMT_BORDERCOLOR, 0xFFFFFFFF), 0xFFFFFFFFu);
  SetThemesEnabled(false);
  EXPECT_EQ(ThemeServices()->GetElementColor(editRoot, TMT_BORDERCOLOR, 0xFFFFFFFF), 0xFFFFFFFFu);
}

TEST_F(ThemesTest, TextIsDrawnInTheThemeColourAndTheDcKeepsItsSettings) {
  HTHEME button = OpenThemeData(nullptr, "Button");
  COLORREF textColor;
  ASSERT_EQ(GetThemeColor(button, BP_PUSHBUTTON, PBS_NORMAL, TMT_TEXTCOLOR, &textColor), S_OK);
  SetTextColor(dc_, RGB(1, 2, 3));
  SetBkMode(dc_, OPAQUE);
  RECT r{5, 5, 75, 30};
  ASSERT_EQ(DrawThemeText(button, dc_, BP_PUSHBUTTON, PBS_NORMAL, u"Themed", -1, DT_SINGLELINE, 0, &r), S_OK);
  EXPECT_EQ(GetTextColor(dc_), RGB(1, 2, 3));
  EXPECT_EQ(GetBkMode(dc_), OPAQUE);
  // Transparent background: only glyph pixels change, and they take the theme's colour.
  int glyph = 0;
  for (std::uint32_t p : Pixels(surface_)) {
    if (p == kBack) continue;
    ++glyph;
    EXPECT_EQ(Surface::ToColorRef(p), textColor);
  }
  EXPECT_GT(glyph, 0);

  RECT extent;
  ASSERT_EQ(GetThemeTextExtent(button, dc_, BP_PUSHBUTTON, PBS_NORMAL, "Themed", -1, DT_SINGLELINE, nullptr, &extent),
            S_OK);
  SIZE size;
  GetTextExtentPoint32(dc_, "Themed", 6, &size);
  EXPECT_EQ(extent, (RECT{0, 0, size.cx, size.cy}));
  RECT at{7, 9, 100, 100};
  ASSERT_EQ(GetThemeTextExtent(button, dc_, BP_PUSHBUTTON, PBS_NORMAL, u"Themed", -1, DT_SINGLELINE, &at, &extent), S_OK);
  EXPECT_EQ(extent, (RECT{7, 9, 7 + size.cx, 9 + size.cy}));
  CloseThemeData(button);
}

TEST_F(ThemesTest, GreyedTextUsesTheGreyTextColour) {
  HTHEME button = OpenThemeData(nullptr, "Button");
  RECT r{5, 5, 75, 30};
  ASSERT_EQ(DrawThemeText(button, dc_, BP_PUSHBUTTON, PBS_NORMAL, "Grey", -1, DT_SINGLELINE, DTT_GRAYED, &r), S_OK);
  for (std::uint32_t p : Pixels(surface_)) {
    if (p != kBack) {
      EXPECT_EQ(Surface::ToColorRef(p), GetSysColor(COLOR_GRAYTEXT));
    }
  }
  CloseThemeData(button);
}

TEST_F(ThemesTest, ParentBackgroundShowsThroughTheChild) {
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProcHandle();
  wc.hbrBackground = red;
  wc.lpszClassName = "ThemesTestParent";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND parent = CreateWindowEx(0, "ThemesTestParent", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 80, nullptr, 0, nullptr);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = "ThemesTestChild";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND child = CreateWindowEx(0, "ThemesTestChild", "", WS_CHILD | WS_VISIBLE, 10, 10, 40, 30, parent, 1, nullptr);
  ASSERT_NE(child, nullptr);

  HDC dc = GetDC(child);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 40, 30};
  FillRect(dc, &all, blue);
  RECT part{0, 0, 20, 30};
  EXPECT_EQ(DrawThemeParentBackground(child, dc, &part), S_OK);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 19, 29), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 20, 0), RGB(0, 0, 255));  // Outside the rectangle asked for.
  // The DC is handed back as it was: its origin still maps the child's (0, 0).
  POINT org;
  GetViewportOrgEx(dc, &org);
  EXPECT_EQ(org, (POINT{0, 0}));
  EXPECT_EQ(DrawThemeParentBackground(parent, dc, nullptr), S_OK);  // No parent: nothing.
  EXPECT_EQ(GetPixel(dc, 30, 0), RGB(0, 0, 255));
  ReleaseDC(child, dc);

  DestroyWindow(parent);
  UnregisterClass("ThemesTestParent");
  UnregisterClass("ThemesTestChild");
  DeleteObject(red);
  DeleteObject(blue);
}

// Callers take the colour of an arrow glyph from the middle of a drawn button: the
// drop-down button drawn over (0, 0, 16, 20) at (8, 10), the spin down button over a
// 13 x 10 bitmap at (6, 4). Those pixels must be the glyph's, darker than the face.
TEST_F(ThemesTest, ArrowButtonsCarryTheirGlyphAtTheProbedPixel) {
  struct Case {
    const char* cls;
    int part, state;
    RECT rect;
    POINT probe, face;
  };
  const Case cases[] = {
      {"ComboBox", CP_DROPDOWNBUTTON, CBXS_NORMAL, {0, 0, 16, 20}, {8, 10}, {3, 3}},
      {"Spin", SPNP_DOWN, DNS_NORMAL, {0, 0, 13, 10}, {6, 4}, {2, 2}},
  };
  auto brightness = [](std::uint32_t p) { return ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Draw(c.cls, c.part, c.state, c.rect);
    std::uint32_t glyph = surface_.Pixel(c.probe.x, c.probe.y), face = surface_.Pixel(c.face.x, c.face.y);
    EXPECT_LT(brightness(glyph) + 150, brightness(face));
  }
}

TEST_F(ThemesTest, BorderOfAClientEdgeWindowIsTheThemedEditFrame) {
  WNDCLASS wc;
  wc.lpfnWndProc = DefWindowProcHandle();
  wc.lpszClassName = "ThemesTestEdge";
  ASSERT_NE(RegisterClass(&wc), 0);
  HWND w = CreateWindowEx(WS_EX_CLIENTEDGE, "ThemesTestEdge", "", WS_POPUP | WS_VISIBLE, 0, 0, 60, 40, nullptr, 0,
                          nullptr);
  ASSERT_NE(w, nullptr);
  HDC dc = GetWindowDC(w);
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  RECT all{0, 0, 60, 40};
  FillRect(dc, &all, blue);
  ThemeServices()->PaintBorder(w, false);
  for (POINT p : {POINT{0, 0}, POINT{1, 1}, POINT{30, 0}, POINT{59, 39}, POINT{58, 20}}) {
    EXPECT_NE(GetPixel(dc, p.x, p.y), RGB(0, 0, 255)) << p.x << "," << p.y;
  }
  // Inside the edge is the client area: untouched.
  EXPECT_EQ(GetPixel(dc, 2, 2), RGB(0, 0, 255));
  EXPECT_EQ(GetPixel(dc, 57, 37), RGB(0, 0, 255));

  FillRect(dc, &all, blue);
  SetThemesEnabled(false);
  ThemeServices()->PaintBorder(w, false);
  EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 255));
  ReleaseDC(w, dc);
  DestroyWindow(w);
  UnregisterClass("ThemesTestEdge");
  DeleteObject(blue);
}

TEST_F(ThemesTest, RendererDrawsBottomUpSurfacesLikeTopDownOnes) {
  std::vector<std::uint32_t> memory(40 * 30, kBack);
  Surface bottomUp(memory.data() + 29 * 40, 40, 30, -40);
  Surface topDown(40, 30, kBack);
  const RECT r{2, 3, 35, 25};
  CurrentThemeRenderer().DrawBackground(bottomUp, teButton, BP_PUSHBUTTON, PBS_PRESSED, r, Region(bottomUp.Bounds()));
  CurrentThemeRenderer().DrawBackground(topDown, teButton, BP_PUSHBUTTON, PBS_PRESSED, r, Region(topDown.Bounds()));
  EXPECT_EQ(Pixels(bottomUp), Pixels(topDown));
  EXPECT_NE(DrawnBounds(topDown), (RECT{0, 0, 0, 0}));
}

// On a top-down surface under a one-to-one mapping an element is drawn in place; otherwise on
// a copy of the pixels behind, copied back through the DC. Both must leave the same pixels,
// alpha bytes included: for every element, under clips that cut it on different sides (with a
// window origin moved) over a background of opaque and see-through pixels, the in-place drawing on
// a top-down surface matches the copied drawing on a bottom-up DIB section.
TEST_F(ThemesTest, DrawingInPlaceLeavesThePixelsOfDrawingOnACopy) {
  constexpr int kW = 72, kH = 56;
  auto background = [](int x, int y) { return (x + y) % 5 == 0 ? 0x00123456u : 0xFF000000u | (x * 3 << 8) | y; };
  const RECT rect{6, 5, 66, 47};
  BITMAPINFO info{};
  info.bmiHeader.biWidth = kW;
  info.bmiHeader.biHeight = kH;  // bottom-up
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(dib, nullptr);
  HDC copied = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(copied, dib);
  Surface inPlace(kW, kH, kBack);
  HDC direct = CreateSurfaceDC(&inPlace, POINT{0, 0}, nullptr);
  Surface* dibPixels = SurfaceOfDC(copied);
  ASSERT_NE(dibPixels, nullptr);
  // A clip cutting the element's right and bottom, one cutting its left and top, and both.
  for (int clipCase : {0, 1, 2}) {
    for (HDC dc : {copied, direct}) {
      HRGN clip = clipCase == 1 ? CreateRectRgn(30, 24, 70, 52) : CreateRectRgn(3, 2, 40, 30);
      HRGN more = CreateRectRgn(30, 24, 70, 52);
      if (clipCase == 2) CombineRgn(clip, clip, more, RGN_OR);
      SelectClipRgn(dc, clip);
      DeleteObject(more);
      DeleteObject(clip);
      SetWindowOrgEx(dc, -2, 1, nullptr);
    }
    for (int cls = 0; cls <= teWindow; ++cls) {
      HTHEME t = OpenThemeData(nullptr, std::string(ThemeClassName(static_cast<TThemedElement>(cls))).c_str());
      ASSERT_NE(t, nullptr);
      for (int part = 0; part <= 8; ++part) {
        for (int state = 0; state <= 8; state += 2) {
          for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
              inPlace.SetPixel(x, y, background(x, y));
              dibPixels->SetPixel(x, y, background(x, y));
            }
          ASSERT_EQ(DrawThemeBackground(t, direct, part, state, &rect, nullptr), S_OK);
          ASSERT_EQ(DrawThemeBackground(t, copied, part, state, &rect, nullptr), S_OK);
          ASSERT_EQ(Pixels(inPlace), Pixels(*dibPixels)) << ThemeClassName(static_cast<TThemedElement>(cls))
                                                         << " part " << part << " state " << state << " clip " << clipCase;
        }
      }
      CloseThemeData(t);
    }
  }
  DeleteDC(direct);
  SelectObject(copied, old);
  DeleteDC(copied);
  DeleteObject(dib);
}

// Every element of every class draws inside its rectangle and clip without failing.
TEST_F(ThemesTest, EveryKnownPartStaysInsideItsClip) {
  const RECT rect{4, 4, 70, 50};
  const RECT clip{10, 8, 50, 40};
  for (int cls = 0; cls <= teWindow; ++cls) {
    HTHEME t = OpenThemeData(nullptr, std::string(ThemeClassName(static_cast<TThemedElement>(cls))).c_str());
    ASSERT_NE(t, nullptr);
    for (int part = 0; part <= 12; ++part) {
      for (int state = 0; state <= 16; ++state) {
        surface_.Fill(surface_.Bounds(), kBack);
        ASSERT_EQ(DrawThemeBackground(t, dc_, part, state, &rect, &clip), S_OK);
        RECT drawn = DrawnBounds(surface_);
        if (!Inside(drawn, clip) && drawn != RECT{0, 0, 0, 0}) {
          ADD_FAILURE() << ThemeClassName(static_cast<TThemedElement>(cls)) << " part " << part << " state " << state;
        }
      }
    }
    CloseThemeData(t);
  }
}

}  // namespace
