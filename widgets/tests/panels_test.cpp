// Panels, group boxes, status bars and panes, and progress bars on a shown form.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/testing/std_control_test.h"
#include "platform/ui/window/themes.h"
#include "widgets/blinking_controls.h"
#include "widgets/color_routines.h"
#include "widgets/panel.h"
#include "widgets/progress_bar.h"
#include "widgets/registration.h"
#include "widgets/status_bar.h"

using namespace widgets;

namespace {

class PanelsTest : public uitest::StdControlTest {
 protected:
  void SetUp() override {
    StdControlTest::SetUp();
    RegisterWidgetClasses();
  }
  template <class T>
  T* Make(int x, int y, int w, int h, TWinControl* parent = nullptr) {
    auto* c = new T(form.get());
    c->SetParent(parent != nullptr ? parent : form.get());
    c->SetBounds(x, y, w, h);
    return c;
  }
  // A panel without a border: its client area is all fill.
  TRzPanel* Flat(int x, int y, int w, int h, TWinControl* parent = nullptr) {
    auto* p = Make<TRzPanel>(x, y, w, h, parent);
    p->SetBorderOuter(fsNone);
    return p;
  }
  // A borderless panel filled with a gradient of its own colours.
  TRzPanel* Gradient(int x, int y, int w, int h, TColor start, TColor stop) {
    auto* p = Flat(x, y, w, h);
    p->SetVisualStyle(vsGradient);
    p->SetGradientColorStyle(gcsCustom);
    p->SetGradientColorStart(start);
    p->SetGradientColorStop(stop);
    return p;
  }
};

TEST_F(PanelsTest, ClientRectanglePerBorderCombination) {
  struct Case {
    TFrameStyleEx outer, inner;
    int bevelWidth, borderWidth;
    TSides sides;
    TRect client;  // of a 100 x 50 panel
  } cases[] = {
      {fsNone, fsNone, 1, 0, sdAllSides, {0, 0, 100, 50}},
      {fsRaised, fsNone, 1, 0, sdAllSides, {2, 2, 98, 48}},
      {fsFlat, fsStatus, 3, 0, sdTop, {0, 4, 100, 50}},
      {fsFlat, fsNone, 1, 0, sdLeft | sdBottom, {1, 0, 100, 49}},
      {fsPopup, fsGroove, 4, 0, sdAllSides, {6, 6, 94, 44}},
      {fsFlatRounded, fsFlatBold, 1, 0, sdRight, {0, 0, 96, 50}},
  };
  for (const Case& c : cases) {
    auto* p = Make<TRzPanel>(0, 0, 100, 50);
    p->SetBorderOuter(c.outer);
    p->SetBorderInner(c.inner);
    p->SetBevelWidth(c.bevelWidth);
    p->SetBorderSides(c.sides);
    const TRect r = p->GetClientRect();
    EXPECT_EQ(r.left, c.client.left) << c.outer << "/" << c.inner;
    EXPECT_EQ(r.top, c.client.top) << c.outer << "/" << c.inner;
    EXPECT_EQ(r.right, c.client.right) << c.outer << "/" << c.inner;
    EXPECT_EQ(r.bottom, c.client.bottom) << c.outer << "/" << c.inner;
  }
  // Children align inside the borders and the border width.
  auto* p = Make<TRzPanel>(0, 0, 100, 50);
  p->SetBorderWidth(3);
  auto* child = Make<TRzPanel>(0, 0, 10, 10, p);
  child->SetAlign(alClient);
  EXPECT_EQ(child->GetLeft(), 5);
  EXPECT_EQ(child->GetWidth(), 90);
}

TEST_F(PanelsTest, DisablingRemembersWhichChildrenWereEnabled) {
  auto* p = Make<TRzPanel>(0, 0, 200, 100);
  auto* a = Make<TRzPanel>(0, 0, 20, 20, p);
  auto* b = Make<TRzPanel>(30, 0, 20, 20, p);
  a->SetEnabled(false);
  p->SetEnabled(false);
  EXPECT_FALSE(b->GetEnabled());
  p->SetEnabled(true);
  EXPECT_FALSE(a->GetEnabled());
  EXPECT_TRUE(b->GetEnabled());
}

TEST_F(PanelsTest, AlignedPanelsKeepTheirDockedEdge) {
  auto* bottom = Make<TRzPanel>(0, 0, 100, 40);
  bottom->SetAlign(alBottom);
  const int edge = bottom->GetTop() + bottom->GetHeight();
  bottom->SetHeight(20);
  EXPECT_EQ(bottom->GetTop() + bottom->GetHeight(), edge);
  auto* right = Make<TRzPanel>(0, 0, 60, 40);
  right->SetAlign(alRight);
  const int rightEdge = right->GetLeft() + right->GetWidth();
  right->SetWidth(30);
  EXPECT_EQ(right->GetLeft() + right->GetWidth(), rightEdge);
}


// Without a full repaint a resized panel repaints only where its right and bottom borders
// were and now are: shrunk or grown, each border shows where the new size puts it and not
// where the old one did.
TEST_F(PanelsTest, AResizedPanelRedrawsItsRightAndBottomBorders) {
  struct Case {
    int w, h;
  } cases[] = {{50, 30}, {80, 50}, {40, 60}, {70, 20}};
  auto* p = Make<TRzPanel>(10, 10, 60, 40);
  p->SetFullRepaint(false);
  p->SetColor(clYellow);
  p->SetBorderOuter(fsFlat);
  p->SetFlatColor(clBlue);
  p->SetFlatColorAdjustment(0);
  ShowForm();
  for (const Case& c : cases) {
    const int oldW = p->GetWidth(), oldH = p->GetHeight();
    p->SetBounds(10, 10, c.w, c.h);
    UpdateWindow(p->GetHandle());
    EXPECT_EQ(PixelOf(p, c.w - 1, c.h / 2), static_cast<COLORREF>(clBlue)) << c.w << "x" << c.h;
    EXPECT_EQ(PixelOf(p, c.w / 2, c.h - 1), static_cast<COLORREF>(clBlue)) << c.w << "x" << c.h;
    if (oldW < c.w) {
      EXPECT_EQ(PixelOf(p, oldW - 1, c.h / 2), static_cast<COLORREF>(clYellow)) << c.w << "x" << c.h;
    }
    if (oldH < c.h) {
      EXPECT_EQ(PixelOf(p, c.w / 2, oldH - 1), static_cast<COLORREF>(clYellow)) << c.w << "x" << c.h;
    }
  }
}
// A group box without a caption or a full repaint, resized either way, shows the picture a
// full repaint at its new size would: its frame lies further in than the panel's borders.
TEST_F(PanelsTest, AResizedGroupBoxShowsWhatAFullRepaintWould) {
  SetThemesEnabled(false);
  const TRzGroupBoxStyle styles[] = {gsStandard, gsFlat, gsTopLine, gsCustom};
  const std::pair<int, int> sizes[] = {{80, 50}, {50, 30}, {90, 30}, {40, 60}};
  for (TRzGroupBoxStyle style : styles) {
    auto* g = Make<TRzGroupBox>(10, 10, 60, 40);
    g->SetFullRepaint(false);
    g->SetVisualStyle(vsClassic);
    g->SetColor(clYellow);
    g->SetFlatColor(clBlue);
    g->SetGroupStyle(style);
    if (style == gsCustom) g->SetBorderOuter(fsGroove);
    ShowForm();
    auto picture = [&] {
      std::vector<COLORREF> pixels;
      for (int y = 0; y < g->GetHeight(); ++y)
        for (int x = 0; x < g->GetWidth(); ++x) pixels.push_back(PixelOf(g, x, y));
      return pixels;
    };
    for (auto [w, h] : sizes) {
      g->SetBounds(10, 10, w, h);
      UpdateWindow(g->GetHandle());
      const std::vector<COLORREF> partial = picture();
      RedrawWindow(g->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      EXPECT_EQ(partial, picture()) << "style " << style << " at " << w << "x" << h;
    }
    delete g;
  }
}

TEST_F(PanelsTest, PaintsFillGradientAndTransparency) {
  form->SetColor(clRed);
  auto* solid = Flat(10, 10, 60, 40);
  solid->SetColor(clLime);
  auto* gradient = Gradient(80, 10, 60, 40, clWhite, clBlue);
  auto* clear = Flat(150, 10, 60, 40);
  clear->SetVisualStyle(vsGradient);
  clear->SetTransparent(true);
  auto* raised = Make<TRzPanel>(220, 10, 60, 40);
  ShowForm();
  EXPECT_EQ(PixelOf(solid, 30, 20), static_cast<COLORREF>(clLime));
  EXPECT_EQ(PixelOf(gradient, 30, 39), static_cast<COLORREF>(clBlue));  // stop colour at the bottom
  EXPECT_GT(RedOf(PixelOf(gradient, 30, 0)), 240);                       // near the start colour at the top
  EXPECT_EQ(PixelOf(clear, 30, 20), static_cast<COLORREF>(clRed));       // the form shows through
  EXPECT_EQ(PixelOf(raised, 1, 0), ColorToRGB(cl3DLight));
  EXPECT_EQ(PixelOf(raised, 59, 20), ColorToRGB(cl3DDkShadow));
}

// A transparent panel on another panel shows that panel's picture behind it: its plain fill
// (which the panel paints without erasing first) or its gradient, also after the gradient
// changes.
TEST_F(PanelsTest, ATransparentChildShowsThePanelBehindIt) {
  SetThemesEnabled(false);
  auto* solid = Flat(10, 10, 120, 80);
  solid->SetColor(clLime);
  auto* gradient = Gradient(150, 10, 120, 80, clBlue, clBlue);
  std::vector<TRzPanel*> clear;
  for (TRzPanel* parent : {solid, gradient}) {
    auto* c = Flat(30, 20, 60, 40, parent);
    c->SetTransparent(true);
    clear.push_back(c);
  }
  ShowForm();
  EXPECT_EQ(PixelOf(clear[0], 30, 20), static_cast<COLORREF>(clLime));
  EXPECT_EQ(PixelOf(clear[1], 30, 20), static_cast<COLORREF>(clBlue));
  gradient->SetGradientColorStart(clRed);
  gradient->SetGradientColorStop(clRed);
  Application->ProcessMessages();
  EXPECT_EQ(PixelOf(clear[1], 30, 20), static_cast<COLORREF>(clRed));
}

// A repaint leaves the same pixels whatever the window held before, for panels whose paint
// covers their client area (the erase is skipped) and for those it does not (the erase
// fills first): borders in system colours, a flat colour, a bevel, a border width, a rounded
// frame, a gradient and a solid fill, some sides only.
TEST_F(PanelsTest, RepaintDoesNotDependOnThePixelsBefore) {
  struct Case {
    TFrameStyleEx outer, inner;
    int borderWidth;
    TSides sides;
    bool gradient;
  } cases[] = {
      {fsGroove, fsNone, 0, sdAllSides, true},       {fsRaised, fsLowered, 0, sdAllSides, false},
      {fsButtonUp, fsNone, 0, sdTop | sdLeft, true}, {fsNone, fsNone, 0, sdAllSides, false},
      {fsFlat, fsNone, 0, sdAllSides, true},         {fsStatus, fsPopup, 0, sdBottom, false},
      {fsBump, fsNone, 3, sdAllSides, false},        {fsFlatRounded, fsNone, 0, sdAllSides, true},
  };
  form->SetColor(clRed);
  std::vector<TRzPanel*> panels;
  int x = 4;
  for (const Case& c : cases) {
    auto* p = Make<TRzPanel>(x % 440, 4 + x / 440 * 34, 40, 30);
    x += 44;
    p->SetBorderOuter(c.outer);
    p->SetBorderInner(c.inner);
    p->SetBorderWidth(c.borderWidth);
    p->SetBorderSides(c.sides);
    p->SetFlatColor(clBlue);
    p->SetCaption(AnsiString("Ab"));
    if (c.gradient) p->SetVisualStyle(vsGradient);
    else p->SetColor(clYellow);
    panels.push_back(p);
  }
  ShowForm();
  auto repaintOver = [&](COLORREF before) {
    std::vector<COLORREF> pixels;
    for (TRzPanel* p : panels) {
      HDC dc = GetDC(p->GetHandle());
      HBRUSH b = CreateSolidBrush(before);
      const RECT all{0, 0, 40, 30};
      FillRect(dc, &all, b);
      DeleteObject(b);
      ReleaseDC(p->GetHandle(), dc);
      RedrawWindow(p->GetHandle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      for (int y = 0; y < 30; ++y)
        for (int px = 0; px < 40; ++px) pixels.push_back(PixelOf(p, px, y));
    }
    return pixels;
  };
  EXPECT_EQ(repaintOver(RGB(255, 0, 255)), repaintOver(RGB(0, 255, 0)));
}

TEST_F(PanelsTest, CaptionAlignsVertically) {
  auto* p = Flat(0, 0, 120, 60);
  p->SetCaption("ABC");
  p->SetColor(clWhite);
  p->SetAlignmentVertical(avTop);
  ShowForm();
  auto inkRows = [&](int from, int to) {
    int n = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < 120; ++x)
        if (PixelOf(p, x, y) != static_cast<COLORREF>(clWhite)) ++n;
    return n;
  };
  EXPECT_GT(inkRows(0, 20), 0);
  EXPECT_EQ(inkRows(30, 60), 0);
  p->SetAlignmentVertical(avBottom);
  p->Repaint();
  EXPECT_EQ(inkRows(0, 30), 0);
  EXPECT_GT(inkRows(40, 60), 0);
}

TEST_F(PanelsTest, GroupBoxFrameAndCaptionFont) {
  SetThemesEnabled(false);
  auto* g = Make<TRzGroupBox>(10, 10, 120, 80);
  g->SetGroupStyle(gsStandard);
  ShowForm();
  const int fy = TextHeightOf(g->GetCaptionFont(), "Pp") / 2 - 1;
  // No caption: the groove runs unbroken along y = fy.
  EXPECT_EQ(PixelOf(g, 8, fy), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelOf(g, 8, fy + 1), ColorToRGB(clBtnHighlight));
  g->SetCaption("Group");
  g->Repaint();
  EXPECT_NE(PixelOf(g, 10, fy), ColorToRGB(clBtnShadow));  // the caption breaks the line
  // The caption font follows Font until set on its own.
  g->GetFont()->SetSize(12);
  EXPECT_EQ(g->GetCaptionFont()->GetSize(), 12);
  g->GetCaptionFont()->SetSize(9);
  g->GetFont()->SetSize(14);
  EXPECT_EQ(g->GetCaptionFont()->GetSize(), 9);
}

// A banner in the system colours is outlined all round in the status bar's divider colour,
// whatever the flat colour, with the corner pixels left out.
TEST_F(PanelsTest, GroupBoxBannerOutlineTakesTheDividerColour) {
  SetThemesEnabled(false);
  auto* g = Make<TRzGroupBox>(10, 10, 150, 80);
  g->SetGroupStyle(gsBanner);
  g->SetBannerHeight(20);
  g->SetCaption("Banner");
  g->SetFlatColor(clRed);
  g->SetFlatColorAdjustment(0);
  ShowForm();
  TColor start, stop, divider;
  StatusBarGradientColors(gcsSystem, start, stop, divider);
  const struct {
    const char* side;
    POINT at;
  } outline[] = {{"left", {0, 10}}, {"right", {149, 10}}, {"top", {75, 0}}, {"bottom", {75, 19}}};
  for (const auto& o : outline) EXPECT_EQ(PixelOf(g, o.at.x, o.at.y), ColorToRGB(divider)) << o.side;
  EXPECT_NE(PixelOf(g, 0, 0), ColorToRGB(divider)) << "corner";
}

// A banner group box without a caption has no banner to outline: its top-left corner shows
// the fill, in the system colours and in its own alike.
TEST_F(PanelsTest, GroupBoxBannerWithoutCaptionDrawsNoOutline) {
  SetThemesEnabled(false);
  for (TRzGradientColorStyle colours : {gcsSystem, gcsCustom}) {
    auto* g = Make<TRzGroupBox>(10, 10, 60, 40);
    g->SetGroupStyle(gsBanner);
    g->SetGradientColorStyle(colours);
    g->SetColor(clWhite);
    g->SetFlatColor(clRed);
    g->SetFlatColorAdjustment(0);
    ShowForm();
    UpdateWindow(g->GetHandle());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(PixelOf(g, x, y), static_cast<COLORREF>(clWhite)) << "colours " << colours << " at " << x << "," << y;
    delete g;
  }
}

TEST_F(PanelsTest, StatusBarGripFollowsTheFormsBorder) {
  SetThemesEnabled(false);
  auto* bar = Make<TRzStatusBar>(0, 0, 300, 19);
  bar->SetVisualStyle(vsClassic);
  form->SetBorderStyle(bsDialog);
  ShowForm();
  bar->Repaint();
  EXPECT_FALSE(bar->SizeGripValid());
  const TRect before = form->GetBoundsRect();
  Press(bar, bar->GetWidth() - 4, bar->GetHeight() - 4);
  Release(bar, bar->GetWidth() - 4, bar->GetHeight() - 4);
  EXPECT_EQ(form->GetBoundsRect().right, before.right);
  form->SetBorderStyle(bsSizeable);
  Application->ProcessMessages();
  bar->Repaint();
  EXPECT_TRUE(bar->SizeGripValid());
  const int R = bar->GetClientRect().right, B = bar->GetClientRect().bottom - 1;
  // Each light square peeks out from under its dark twin one pixel up and left.
  EXPECT_EQ(PixelOf(bar, R - 4, B - 3), ColorToRGB(clBtnHighlight));
  EXPECT_EQ(PixelOf(bar, R - 6, B - 5), ColorToRGB(clBtnShadow));
  form->SetWindowState(wsMaximized);
  Application->ProcessMessages();
  bar->Repaint();
  EXPECT_FALSE(bar->SizeGripValid());
}

TEST_F(PanelsTest, StatusBarShowsTheSizingCursorOnlyOverAGripThatIsThere) {
  struct Case {
    TFormBorderStyle border;
    bool sizing;
  } cases[] = {{bsDialog, false}, {bsSizeable, true}};
  auto* bar = Make<TRzStatusBar>(0, 0, 300, 19);
  ShowForm();
  for (const Case& c : cases) {
    form->SetBorderStyle(c.border);
    Application->ProcessMessages();
    bar->Repaint();
    InputMouseMove(At(bar, 150, 5));
    Application->ProcessMessages();
    InputMouseMove(At(bar, bar->GetWidth() - 4, bar->GetHeight() - 4));
    Application->ProcessMessages();
    EXPECT_EQ(::GetCursor() == Screen->GetCursors(crSizeNWSE), c.sizing) << c.border;
  }
}

TEST_F(PanelsTest, StatusBarScalesPanesByTheWidthChange) {
  auto* bar = new TRzStatusBar(form.get());
  bar->SetAlign(alNone);
  bar->SetParent(form.get());
  bar->SetBounds(0, 0, 400, 19);
  bar->SetAutoScalePanes(true);
  auto* a = Make<TRzStatusPane>(0, 0, 100, 19, bar);
  auto* b = Make<TRzStatusPane>(100, 0, 300, 19, bar);
  bar->SetWidth(500);
  EXPECT_EQ(a->GetWidth(), 125);
  EXPECT_EQ(b->GetWidth(), 375);
  bar->SetWidth(40);  // below 50: no scaling, the last width stays 500
  EXPECT_EQ(a->GetWidth(), 125);
  bar->SetWidth(600);
  EXPECT_EQ(a->GetWidth(), 150);
  EXPECT_EQ(b->GetWidth(), 450);
}

TEST_F(PanelsTest, StatusBarAutoStyleYieldsToASetter) {
  TRzStatusBar bar(nullptr);
  EXPECT_TRUE(bar.GetAutoStyle());
  bar.SetBorderOuter(fsGroove);
  EXPECT_FALSE(bar.GetAutoStyle());
  bar.Loaded();
  EXPECT_EQ(bar.GetBorderOuter(), fsGroove);
}

TEST_F(PanelsTest, PaneAutoWidthAndBlinking) {
  auto* bar = Make<TRzStatusBar>(0, 0, 300, 19);
  auto* pane = Make<TRzStatusPane>(0, 0, 100, 19, bar);
  pane->SetAutoSize(true);
  EXPECT_EQ(pane->GetWidth(), 40);
  pane->SetCaption("Ready to export the lists");
  EXPECT_GT(pane->GetWidth(), 40);
  pane->SetBlinking(true);
  pane->Perform(CM_BLINKSTATE, 1, 0);
  EXPECT_EQ(pane->CaptionColor(), clHighlight);
  pane->SetBlinking(false);
  EXPECT_EQ(pane->CaptionColor(), pane->GetFont()->GetColor());
  EXPECT_EQ(pane->Perform(CM_BLINKQUERY, 0, 0), 0);
}

TEST_F(PanelsTest, ProgressPartsAndPercent) {
  TRzProgressBar bar(nullptr);
  std::vector<int> changes;
  bar.OnChange = [&](TObject*, Integer p) { changes.push_back(p); };
  bar.SetTotalParts(7);
  bar.SetPartsComplete(3);
  EXPECT_EQ(bar.GetPercent(), 43);
  bar.SetPartsComplete(9);
  EXPECT_EQ(bar.GetPartsComplete(), 7u);
  EXPECT_EQ(bar.GetPercent(), 100);
  bar.SetTotalParts(0);
  EXPECT_EQ(bar.GetPercent(), 0);
  bar.SetPartsComplete(5);  // no total: stored as 0 and no division
  EXPECT_EQ(bar.GetPercent(), 0);
  EXPECT_EQ(changes, (std::vector<int>{43, 100, 0}));
}

TEST_F(PanelsTest, ProgressStyleAndShape) {
  TRzProgressBar bar(nullptr);
  bar.SetBarStyle(bsLED);
  EXPECT_FALSE(bar.GetShowPercent());
  EXPECT_EQ(bar.GetInteriorOffset(), 1);
  bar.SetBarStyle(bsTraditional);
  EXPECT_TRUE(bar.GetShowPercent());
  EXPECT_EQ(bar.GetInteriorOffset(), 0);
  bar.SetBounds(0, 0, 20, 100);
  EXPECT_EQ(bar.GetOrientation(), orVertical);
  struct Case {
    int length, segments, seg, count, margin;
  } cases[] = {{446, 20, 22, 20, 3}, {60, 20, 6, 10, 0}, {100, 7, 14, 7, 1}};
  for (const Case& c : cases) {
    const TLedGeometry g = LedGeometry(c.length, c.segments);
    EXPECT_EQ(g.segment, c.seg) << c.length;
    EXPECT_EQ(g.count, c.count) << c.length;
    EXPECT_EQ(g.margin, c.margin) << c.length;
  }
}

TEST_F(PanelsTest, ProgressPaintsTheFilledPart) {
  SetThemesEnabled(false);
  auto* bar = Make<TRzProgressBar>(10, 10, 200, 20);
  bar->SetShowPercent(false);
  bar->SetBarColor(clBlue);
  bar->SetBackColor(clWhite);
  bar->SetPercent(50);
  ShowForm();
  // Inside the 2-pixel lowered border: blue up to x = 2 + 98, white after.
  EXPECT_EQ(PixelOf(bar, 50, 10), static_cast<COLORREF>(clBlue));
  EXPECT_EQ(PixelOf(bar, 150, 10), static_cast<COLORREF>(clWhite));
  EXPECT_EQ(PixelOf(bar, 1, 0), ColorToRGB(clBtnShadow));
}

TEST_F(PanelsTest, ThemedProgressInAStatusBarFollowsTheBarsStyle) {
  SetThemesEnabled(true);
  auto* status = Make<TRzStatusBar>(0, 100, 300, 24);
  auto* bar = Make<TRzProgressBar>(10, 2, 200, 20, status);
  bar->SetShowPercent(false);
  bar->SetBarColor(clBlue);
  bar->SetBackColor(clWhite);
  bar->SetPercent(50);
  ShowForm();
  // Themed: the pane and track take the outer rings; the bar fills from x = 6 across half of 188.
  EXPECT_EQ(PixelOf(bar, 8, 10), static_cast<COLORREF>(clBlue));
  EXPECT_EQ(PixelOf(bar, 98, 10), static_cast<COLORREF>(clBlue));
  EXPECT_EQ(PixelOf(bar, 102, 10), static_cast<COLORREF>(clWhite));
  for (const POINT p : {POINT{1, 1}, POINT{4, 10}})
    EXPECT_NE(PixelOf(bar, p.x, p.y), static_cast<COLORREF>(clBlue)) << p.x << "," << p.y;
  // A classic-styled bar makes its progress bars classic too: the lowered border shows.
  status->SetVisualStyle(vsClassic);
  bar->Repaint();
  EXPECT_EQ(PixelOf(bar, 1, 0), ColorToRGB(clBtnShadow));
  EXPECT_EQ(PixelOf(bar, 4, 10), static_cast<COLORREF>(clBlue));
}

}  // namespace

namespace {
TEST_F(PanelsTest, APaneGivenItsOwnFillColourKeepsFollowingItsParent) {
  auto* bar = Make<TRzStatusBar>(0, 0, 300, 19);
  auto* pane = Make<TRzStatusPane>(0, 0, 100, 19, bar);
  pane->SetFillColor(pane->GetFillColor());
  EXPECT_TRUE(pane->GetParentFillColor());
  bar->SetColor(clYellow);
  EXPECT_EQ(pane->GetFillColor(), clYellow);
  pane->SetFillColor(clRed);
  EXPECT_FALSE(pane->GetParentFillColor());
}
}  // namespace

namespace {
// Sees the setters a frame controller's settings come through.
class SetterPane : public TRzStatusPane {
 public:
  using TRzStatusPane::TRzStatusPane;
  std::vector<std::string> calls;
  void SetFrameStyle(TFrameStyle v) override {
    calls.push_back("FrameStyle");
    TRzStatusPane::SetFrameStyle(v);
  }
  void SetFillColor(TColor v) override {
    calls.push_back("FillColor");
    TRzStatusPane::SetFillColor(v);
  }
};

TEST_F(PanelsTest, APaneTakesItsControllersFrameThroughItsSetters) {
  auto* bar = Make<TRzStatusBar>(0, 0, 300, 19);
  auto* pane = Make<SetterPane>(0, 0, 100, 19, bar);
  TRzFrameController fc(nullptr);
  fc.SetFrameVisible(true);
  fc.SetColor(clYellow);
  pane->SetFrameController(&fc);
  EXPECT_EQ(pane->calls, (std::vector<std::string>{"FrameStyle", "FillColor"}));
  EXPECT_EQ(pane->GetFillColor(), clYellow);
  pane->SetFrameController(nullptr);
}
}  // namespace

namespace {
// Descendants (the status bar's grip, the splitter) ask the panel where the mouse is and how
// wide its margins are.
TEST_F(PanelsTest, MousePositionAndMarginSize) {
  auto* p = Make<TRzPanel>(30, 20, 100, 50);
  ShowForm();
  const TPoint origin = p->ClientToScreen(TPoint{0, 0});
  SetCursorPos(origin.x + 7, origin.y + 9);
  const TPoint at = p->GetMousePos();
  EXPECT_EQ(at.x, 7);
  EXPECT_EQ(at.y, 9);
  const TPoint margin = p->GetMarginSize();
  EXPECT_EQ(margin.x, 1);
  EXPECT_EQ(margin.y, 1);
}
}  // namespace

namespace {
// A descendant sees the colour a frame controller hands the progress bar.
class SetterProgress : public TRzProgressBar {
 public:
  using TRzProgressBar::TRzProgressBar;
  std::vector<TColor> backColors;
  void SetBackColor(TColor v) override {
    backColors.push_back(v);
    TRzProgressBar::SetBackColor(v);
  }
};

TEST_F(PanelsTest, AProgressBarTakesItsControllersColourThroughItsSetter) {
  auto* bar = Make<SetterProgress>(0, 0, 200, 20);
  TRzFrameController fc(nullptr);
  fc.SetFrameVisible(true);
  fc.SetColor(clYellow);
  bar->SetFrameController(&fc);
  EXPECT_EQ(bar->backColors, (std::vector<TColor>{clYellow}));
  EXPECT_EQ(bar->GetBackColor(), clYellow);
  bar->SetFrameController(nullptr);
}
}  // namespace

namespace {
// Sees every setter of the panel's and the group box's own settings that a layout's values
// come through, as a descendant overriding them would.
class SetterGroupBox : public TRzGroupBox {
 public:
  using TRzGroupBox::TRzGroupBox;
  std::vector<std::string> calls;
#define SEEN(Name, Type)                  \
  void Set##Name(Type v) override { \
    calls.push_back(#Name);               \
    TRzGroupBox::Set##Name(v);            \
  }
  SEEN(AlignmentVertical, TAlignmentVertical)
  SEEN(BorderColor, TColor)
  SEEN(BorderHighlight, TColor)
  SEEN(BorderShadow, TColor)
  SEEN(FlatColor, TColor)
  SEEN(FlatColorAdjustment, Integer)
  SEEN(FrameController, TRzFrameController*)
  SEEN(GradientColorStyle, TRzGradientColorStyle)
  SEEN(GradientColorStart, TColor)
  SEEN(GradientColorStop, TColor)
  SEEN(GradientDirection, TGradientDirection)
  SEEN(GridColor, TColor)
  SEEN(GridStyle, TRzGridStyle)
  SEEN(GridXSize, Word)
  SEEN(GridYSize, Word)
  SEEN(PaintClientArea, bool)
  SEEN(ShowGrid, bool)
  SEEN(Transparent, bool)
  SEEN(TextMargin, Integer)
  SEEN(TextMarginVertical, Integer)
  SEEN(WordWrap, bool)
  SEEN(VisualStyle, TRzVisualStyle)
  SEEN(BannerHeight, Integer)
  SEEN(GroupStyle, TRzGroupBoxStyle)
#undef SEEN
};

TEST_F(PanelsTest, ADescendantSeesEverySettingThroughItsSetters) {
  auto* g = Make<SetterGroupBox>(0, 0, 100, 60);
  TRzFrameController fc(nullptr);
  const TClassInfo* info = FindClass("TRzGroupBox");
  ASSERT_NE(info, nullptr);
  const struct {
    const char* name;
    Int64 value;
  } values[] = {{"AlignmentVertical", avTop},  {"BorderColor", clRed},        {"BorderHighlight", clRed},
                {"BorderShadow", clRed},       {"FlatColor", clRed},          {"FlatColorAdjustment", 5},
                {"GradientColorStyle", gcsCustom}, {"GradientColorStart", clRed}, {"GradientColorStop", clRed},
                {"GradientDirection", gdVerticalEnd}, {"GridColor", clRed},   {"GridStyle", gsSolidLines},
                {"GridXSize", 4},              {"GridYSize", 4},              {"PaintClientArea", 0},
                {"ShowGrid", 1},               {"Transparent", 1},            {"TextMargin", 3},
                {"TextMarginVertical", 3},     {"WordWrap", 0},               {"VisualStyle", vsGradient},
                {"BannerHeight", 7},           {"GroupStyle", gsBanner}};
  std::vector<std::string> expected;
  for (const auto& v : values) {
    const TPropInfo* prop = info->FindProperty(v.name);
    ASSERT_NE(prop, nullptr) << v.name;
    prop->SetOrd(g, v.value);
    expected.push_back(v.name);
  }
  info->FindProperty("FrameController")->SetObject(g, &fc);
  expected.push_back("FrameController");
  EXPECT_EQ(g->calls, expected);
  g->SetFrameController(nullptr);
}
}  // namespace
