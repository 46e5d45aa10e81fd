// The shared colour, frame, gradient and glyph routines, checked value by value and pixel by
// pixel on small bitmaps.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/window/themes.h"
#include "widgets/color_routines.h"
#include "widgets/frame_routines.h"
#include "widgets/glyph_routines.h"
#include "widgets/gradients.h"

using namespace widgets;

namespace {

TColor Rgb(TColor c) { return static_cast<TColor>(ColorToRGB(c)); }

// A bitmap filled with one colour to draw on.
std::unique_ptr<TBitmap> Canvas(int w, int h, TColor fill = clWhite) {
  auto b = std::make_unique<TBitmap>();
  b->SetSize(w, h);
  b->GetCanvas()->GetBrush()->SetColor(fill);
  b->GetCanvas()->FillRect(TRect{0, 0, w, h});
  return b;
}
TColor At(TBitmap* b, int x, int y) { return b->GetCanvas()->GetPixel(x, y); }

TEST(Colors, HueSatLumRoundTripsAndEdges) {
  struct Case {
    TColor color;
    int h, s, l;
  } cases[] = {
      {clRed, 0, 240, 120},  {clLime, 80, 240, 120}, {clBlue, 160, 240, 120},
      {clWhite, 0, 0, 240},  {clBlack, 0, 0, 0},     {RGBColor(128, 128, 128), 0, 0, 120},
  };
  for (const Case& c : cases) {
    Byte h, s, l;
    ColorToHueSatLum(c.color, h, s, l);
    EXPECT_EQ(h, c.h) << std::hex << c.color;
    EXPECT_EQ(s, c.s) << std::hex << c.color;
    EXPECT_EQ(l, c.l) << std::hex << c.color;
  }
  EXPECT_EQ(HueSatLumToColor(0, 0, 120), RGBColor(128, 128, 128));
  EXPECT_EQ(HueSatLumToColor(239, 240, 120), clRed);
  EXPECT_EQ(HueSatLumToColor(0, 240, 120), clRed);
  EXPECT_EQ(HueSatLumToColor(0, 0, 255), clWhite);  // luminance above 240 saturates
}

TEST(Colors, LuminanceShifts) {
  for (TColor c : {clRed, clBtnFace, RGBColor(12, 200, 99), clWhite}) {
    EXPECT_EQ(DarkenColor(c, 240), clBlack) << std::hex << c;
    EXPECT_EQ(LightenColor(c, 240), clWhite) << std::hex << c;
  }
  EXPECT_EQ(ShiftColorLuminance(clBtnFace, 0), clBtnFace);  // untouched, not even resolved
  EXPECT_EQ(ShiftColorLuminance(clGray, -20), DarkenColor(clGray, 20));
  EXPECT_EQ(ShiftColorLuminance(clGray, 20), LightenColor(clGray, 20));
  EXPECT_EQ(DarkenColor(clBtnFace, 10), DarkenColor(Rgb(clBtnFace), 10));
}

TEST(Colors, BlendingClosenessAndOpposites) {
  EXPECT_EQ(AlphaBlendColors(clWhite, clBlack, 255), clWhite);
  EXPECT_EQ(AlphaBlendColors(clWhite, clBlack, 0), clBlack);
  EXPECT_EQ(AlphaBlendColors(clWhite, clBlack, 128), RGBColor(128, 128, 128));
  // Saturation does not count: a grey and a strong red of near hue and luminance are near.
  EXPECT_TRUE(ColorsNearlyEqual(RGBColor(128, 128, 128), RGBColor(200, 60, 60)));
  EXPECT_FALSE(ColorsNearlyEqual(clRed, clBlue));
  EXPECT_FALSE(ColorsNearlyEqual(clBlack, clWhite));
  EXPECT_EQ(HueOfColor(OppositeHueColor(clRed, 120)), 120);
  EXPECT_EQ(HueOfColor(OppositeHueColor(clBlue, 120)), 40);
}

TEST(Colors, SchemeNameSelectsThePalette) {
  struct Case {
    std::optional<AnsiString> name;
    TXPColorScheme scheme;
  } cases[] = {{std::nullopt, xcsNormal}, {"", xcsNormal}, {"homestead", xcsHomestead},
               {"METALLIC", xcsMetallic}, {"NormalColor", xcsNormal}};
  for (const Case& c : cases) {
    SetColorSchemeNameSource([&] { return c.name; });
    EXPECT_EQ(DetectXPColorScheme(), c.scheme) << c.name.value_or("(absent)");
  }
  SetColorSchemeNameSource(nullptr);
  EXPECT_EQ(DetectXPColorScheme(), xcsNormal);
}

// Callers compare and mix what these return, so a system colour must come back resolved
// whatever the palette or theme state.
TEST(Colors, PalettesAndThemedColoursArePlainRgb) {
  auto isRgb = [](TColor c) { return (static_cast<unsigned>(c) >> 24) == 0; };
  for (bool themes : {true, false}) {
    SetThemesEnabled(themes);
    for (TRzGradientColorStyle style : {gcsSystem, gcsMSOffice, gcsCustom}) {
      TColor a, b, c, d, e, f, g;
      PanelGradientColors(style, a, b);
      StatusBarGradientColors(style, c, d, e);
      GroupBarGradientColors(style, f, g);
      for (TColor x : {a, b, c, d, e, f, g, PanelGradientFrameColor(style)})
        EXPECT_TRUE(isRgb(x)) << std::hex << x << " themes " << themes << " style " << style;
    }
    for (int slot : {0, 6, 7, 99}) EXPECT_TRUE(isRgb(ThemedElementColor(slot))) << slot << " themes " << themes;
  }
  SetThemesEnabled(false);
  EXPECT_EQ(ThemedElementColor(0), Rgb(clBtnFace));
  SetThemesEnabled(true);
  TColor start, stop, divider;
  PanelGradientColors(gcsSystem, start, stop);
  EXPECT_EQ(start, Rgb(clWindow));
  StatusBarGradientColors(gcsSystem, start, stop, divider);
  EXPECT_EQ(stop, Rgb(clWindow));
}

// The routines that take a sides argument are also reachable by their sides names, and
// draw exactly what their all-sides twins draw on the sides given.
TEST(Frames, SidesNamedRoutinesMatchTheirTwins) {
  using Draw = std::function<TRect(TCanvas*, const TRect&, TSides)>;
  struct Case {
    const char* name;
    Draw sidesNamed, twin;
  } cases[] = {
      {"Paint3DFrameSides", [](TCanvas* c, const TRect& r, TSides s) { return Paint3DFrameSides(c, r, true, s); },
       [](TCanvas* c, const TRect& r, TSides s) { return Paint3DFrame(c, r, true, s); }},
      {"PaintButtonFrameSides", [](TCanvas* c, const TRect& r, TSides s) { return PaintButtonFrameSides(c, r, false, s); },
       [](TCanvas* c, const TRect& r, TSides s) { return PaintButtonFrame(c, r, false, s); }},
      {"PaintColorButtonFrameSides",
       [](TCanvas* c, const TRect& r, TSides s) { return PaintColorButtonFrameSides(c, r, clTeal, true, s); },
       [](TCanvas* c, const TRect& r, TSides s) { return PaintColorButtonFrame(c, r, clTeal, true, s); }},
      {"PaintFrameStyleSides", [](TCanvas* c, const TRect& r, TSides s) { return PaintFrameStyleSides(c, r, fsBump, s); },
       [](TCanvas* c, const TRect& r, TSides s) { return PaintFrameStyle(c, r, fsBump, s); }},
      {"PaintColorFrameStyleSides",
       [](TCanvas* c, const TRect& r, TSides s) { return PaintColorFrameStyleSides(c, r, clTeal, fsGroove, s); },
       [](TCanvas* c, const TRect& r, TSides s) { return PaintColorFrameStyle(c, r, clTeal, fsGroove, s); }},
  };
  for (const Case& c : cases) {
    for (TSides sides : {TSides(sdTop), TSides(sdLeft | sdBottom), sdAllSides}) {
      auto a = Canvas(9, 7, clYellow), b = Canvas(9, 7, clYellow);
      const TRect ra = c.sidesNamed(a->GetCanvas(), TRect{0, 0, 9, 7}, sides);
      const TRect rb = c.twin(b->GetCanvas(), TRect{0, 0, 9, 7}, sides);
      EXPECT_TRUE(ra.left == rb.left && ra.top == rb.top && ra.right == rb.right && ra.bottom == rb.bottom)
          << c.name << " sides " << sides;
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) EXPECT_EQ(At(a.get(), x, y), At(b.get(), x, y)) << c.name << " " << x << "," << y;
    }
  }
}

TEST(Frames, SidesShrinkEvenWhenAColourIsNone) {
  auto b = Canvas(6, 6);
  const TRect in = PaintSides(b->GetCanvas(), TRect{0, 0, 6, 6}, clNone, clRed, sdAllSides);
  EXPECT_EQ(in.left, 1);
  EXPECT_EQ(in.top, 1);
  EXPECT_EQ(in.right, 5);
  EXPECT_EQ(in.bottom, 5);
  EXPECT_EQ(At(b.get(), 0, 3), clWhite);  // left not drawn
  EXPECT_EQ(At(b.get(), 5, 3), clRed);
  EXPECT_EQ(At(b.get(), 3, 5), clRed);
  EXPECT_EQ(At(b.get(), 5, 0), clRed);  // lower-right owns the top-right corner
}

TEST(Frames, BevelWidthZeroReturnsTheRectangle) {
  auto b = Canvas(4, 4);
  const TRect r = PaintBevel(b->GetCanvas(), TRect{0, 0, 4, 4}, clRed, clRed, sdAllSides, 0);
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.right, 4);
  EXPECT_EQ(At(b.get(), 0, 0), clWhite);
}

TEST(Frames, GrooveOnTopOnly) {
  auto b = Canvas(8, 8);
  const TRect in = PaintFrameStyle(b->GetCanvas(), TRect{0, 0, 8, 8}, fsGroove, sdTop);
  EXPECT_EQ(in.top, 2);
  EXPECT_EQ(in.left, 0);
  EXPECT_EQ(in.right, 8);
  EXPECT_EQ(in.bottom, 8);
  EXPECT_EQ(At(b.get(), 0, 1), Rgb(clBtnHighlight));  // (L, T+1) in the lower-right colour
  EXPECT_EQ(At(b.get(), 7, 0), Rgb(clBtnShadow));     // (R-1, T) in the upper-left colour
  EXPECT_EQ(At(b.get(), 3, 0), Rgb(clBtnShadow));
  EXPECT_EQ(At(b.get(), 3, 1), Rgb(clBtnHighlight));
}

TEST(Frames, StyleShrinkAndOuterPixels) {
  struct Case {
    TFrameStyleEx style;
    int shrink;
    TColor topLeft, bottomRight;  // the outer ring's pixels at (1, 0) and (R-1, B-2)
  } cases[] = {
      {fsNone, 0, clWhite, clWhite},
      {fsFlat, 1, cl3DDkShadow, cl3DDkShadow},
      {fsStatus, 1, clBtnShadow, clBtnHighlight},
      {fsPopup, 1, clBtnHighlight, clBtnShadow},
      {fsRaised, 2, cl3DLight, cl3DDkShadow},
      {fsLowered, 2, clBtnShadow, clBtnHighlight},
      {fsButtonUp, 2, clBtnHighlight, cl3DDkShadow},
      {fsButtonDown, 2, clBtnText, clBtnText},
      {fsFlatBold, 2, clBtnShadow, clBtnShadow},
  };
  for (const Case& c : cases) {
    auto b = Canvas(10, 10);
    const TRect in = PaintFrameStyle(b->GetCanvas(), TRect{0, 0, 10, 10}, c.style);
    EXPECT_EQ(in.left, c.shrink) << c.style;
    EXPECT_EQ(in.bottom, 10 - c.shrink) << c.style;
    EXPECT_EQ(At(b.get(), 1, 0), Rgb(c.topLeft)) << c.style;
    EXPECT_EQ(At(b.get(), 9, 8), Rgb(c.bottomRight)) << c.style;
  }
}

TEST(Frames, ControlFrameShadesFromANonWindowColour) {
  auto system = Canvas(10, 10);
  PaintControlFrame(system->GetCanvas(), 10, 10, false, sdAllSides, clBtnShadow, clWindow, fsLowered);
  EXPECT_EQ(At(system.get(), 1, 0), Rgb(clBtnShadow));
  auto shaded = Canvas(10, 10);
  PaintControlFrame(shaded->GetCanvas(), 10, 10, false, sdAllSides, clBtnShadow, clBtnFace, fsLowered);
  EXPECT_EQ(At(shaded.get(), 1, 0), DarkenColor(clBtnFace, 50));
  EXPECT_EQ(At(shaded.get(), 9, 5), LightenColor(clBtnFace, 100));
}

TEST(Frames, PanelBordersComposeOutsideIn) {
  auto b = Canvas(20, 20);
  TPanelBorder border;
  border.outer = fsFlat;
  border.inner = fsStatus;
  border.bevelWidth = 3;
  border.sides = sdTop;
  const TRect in = PaintPanelBorders(b->GetCanvas(), TRect{0, 0, 20, 20}, border);
  EXPECT_EQ(in.top, 4);
  EXPECT_EQ(in.left, 0);
  EXPECT_EQ(in.bottom, 20);
  EXPECT_EQ(At(b.get(), 5, 0), ShiftColorLuminance(clBtnShadow, 30));
  EXPECT_EQ(At(b.get(), 5, 1), Rgb(clBtnShadow));
  // The progress bar's open inner corners leave the corner pixels alone.
  auto open = Canvas(10, 10);
  TPanelBorder bar;
  bar.outer = fsNone;
  bar.inner = fsFlat;
  bar.openInnerCorners = true;
  bar.flatColorAdjustment = 0;
  PaintPanelBorders(open->GetCanvas(), TRect{0, 0, 10, 10}, bar);
  EXPECT_EQ(At(open.get(), 0, 0), clWhite);
  EXPECT_EQ(At(open.get(), 0, 1), Rgb(clBtnShadow));
}

TEST(Frames, RoundedAndDottedFrames) {
  auto b = Canvas(8, 8);
  const TRect in = PaintRoundedLineFrame(b->GetCanvas(), TRect{0, 0, 8, 8}, clRed, sdAllSides);
  EXPECT_EQ(in.left, 2);
  EXPECT_EQ(At(b.get(), 0, 0), clWhite);
  EXPECT_EQ(At(b.get(), 1, 1), clRed);
  EXPECT_EQ(At(b.get(), 0, 2), clRed);
  auto d = Canvas(6, 6);
  PaintDottedFocusFrame(d->GetCanvas(), TRect{0, 0, 6, 6});
  EXPECT_EQ(At(d.get(), 0, 1), clBlack);
  EXPECT_EQ(At(d.get(), 0, 2), clWhite);
  EXPECT_EQ(At(d.get(), 1, 0), clBlack);
}

TEST(Gradients, EdgePixels) {
  struct Case {
    TGradientDirection dir;
    int w, h;
    int x, y;
    TColor expected;
  } cases[] = {
      {gdHorizontalEnd, 10, 1, 5, 0, clBlue},       // one row: the first band, the stop colour
      {gdHorizontalEnd, 10, 50, 3, 49, clBlue},     // stop colour at the bottom
      {gdHorizontalCenter, 10, 51, 3, 25, clBlue},  // stop colour on the middle row
      {gdHorizontalCenter, 10, 51, 3, 50, clRed},   // start colour on the last row
      {gdVerticalEnd, 40, 10, 39, 4, clBlue},       // stop colour at the right edge
      {gdVerticalCenter, 41, 10, 40, 4, clRed},     // start colour at the right edge
      {gdSquareBox, 4, 4, 2, 2, clRed},             // 4 pixels or less: all start colour
  };
  for (const Case& c : cases) {
    auto b = Canvas(c.w, c.h, clWhite);
    FillGradient(b->GetCanvas(), TRect{0, 0, c.w, c.h}, c.dir, 1, clBlue, clRed);
    EXPECT_EQ(At(b.get(), c.x, c.y), c.expected) << c.dir << " at " << c.x << "," << c.y;
  }
}

// Tall column gradients are drawn through a scratch strip: the same columns as a short one,
// at the rectangle's place, only inside the clip, and after a larger one the scratch's
// leftovers do not show.
TEST(Gradients, TallColumnGradientsMatchShortOnesInsideTheClip) {
  struct Case {
    TGradientDirection dir;
    int w, h;
    bool clipped;
  } cases[] = {{gdVerticalEnd, 60, 40, false}, {gdVerticalCenter, 61, 9, false}, {gdVerticalCenter, 37, 33, true},
               {gdVerticalEnd, 20, 12, true}};
  for (const Case& c : cases) {
    auto shortOne = Canvas(c.w, 2, clWhite);
    FillGradient(shortOne->GetCanvas(), TRect{0, 0, c.w, 2}, c.dir, 1, clBlue, clRed);
    auto tall = Canvas(c.w + 10, c.h + 10, clBlack);
    HDC dc = tall->GetCanvas()->GetHandle();
    if (c.clipped) IntersectClipRect(dc, 0, 0, c.w / 2 + 3, c.h + 10);
    FillGradient(tall->GetCanvas(), TRect{3, 4, 3 + c.w, 4 + c.h}, c.dir, 1, clBlue, clRed);
    SelectClipRgn(dc, nullptr);
    for (int y = 0; y < c.h + 10; ++y)
      for (int x = 0; x < c.w + 10; ++x) {
        const bool inside = x >= 3 && x < 3 + c.w && y >= 4 && y < 4 + c.h && (!c.clipped || x < c.w / 2 + 3);
        const TColor expected = inside ? At(shortOne.get(), x - 3, 0) : clBlack;
        ASSERT_EQ(At(tall.get(), x, y), expected) << c.dir << " " << c.w << "x" << c.h << " at " << x << "," << y;
      }
  }
}

// The band directions are drawn as one line of pixels stretched over the rectangle on a
// plain colour DC; under any other mapping each band is its own fill. Both must leave the
// same pixels: a fixture of sizes (one pixel, odd, even, wider than tall), colour pairs
// (close, far, equal) and places, each drawn both ways under an identity mapping given as
// MM_ANISOTROPIC, and with a clip.
TEST(Gradients, StretchedStripsLeaveThePixelsOfBandFills) {
  const TGradientDirection directions[] = {gdHorizontalEnd, gdHorizontalCenter, gdVerticalEnd, gdVerticalCenter};
  const struct {
    int w, h;
    TColor stop, start;
  } cases[] = {{1, 1, clBlue, clRed},  {125, 51, RGB(212, 208, 200), clWhite}, {71, 19, RGB(200, 196, 188), RGB(236, 234, 230)},
               {9, 200, clBlack, clWhite}, {300, 7, clLime, clLime},          {64, 64, RGB(10, 20, 30), RGB(12, 19, 33)}};
  for (TGradientDirection dir : directions)
    for (const auto& c : cases)
      for (bool clipped : {false, true}) {
        auto draw = [&](bool bands) {
          auto b = Canvas(c.w + 6, c.h + 6, clFuchsia);
          HDC dc = b->GetCanvas()->GetHandle();
          if (bands) {  // the same mapping, but not MM_TEXT
            SetMapMode(dc, MM_ANISOTROPIC);
            SetWindowExtEx(dc, 1, 1, nullptr);
            SetViewportExtEx(dc, 1, 1, nullptr);
          }
          if (clipped) IntersectClipRect(dc, 2, 3, 2 + c.w / 2 + 1, 3 + c.h);
          FillGradient(b->GetCanvas(), TRect{3, 2, 3 + c.w, 2 + c.h}, dir, 1, c.stop, c.start);
          std::vector<TColor> pixels;
          for (int y = 0; y < c.h + 6; ++y)
            for (int x = 0; x < c.w + 6; ++x) pixels.push_back(At(b.get(), x, y));
          return pixels;
        };
        ASSERT_EQ(draw(false), draw(true)) << dir << " " << c.w << "x" << c.h << (clipped ? " clipped" : "");
      }
}

TEST(Gradients, BoxCentreAndEmptyRectangles) {
  auto b = Canvas(40, 40, clWhite);
  FillGradient(b->GetCanvas(), TRect{0, 0, 40, 40}, gdSquareBox, 1, clBlue, clRed);
  EXPECT_GT(BlueOf(At(b.get(), 19, 19)), 200);  // stop colour in the centre
  for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}}) EXPECT_GT(RedOf(At(b.get(), x, y)), 230);
  // the mirrored quadrants agree
  EXPECT_EQ(At(b.get(), 5, 10), At(b.get(), 34, 10));
  EXPECT_EQ(At(b.get(), 10, 5), At(b.get(), 10, 34));
  EXPECT_EQ(At(b.get(), 3, 19), At(b.get(), 3, 20));
  auto e = Canvas(5, 5, clWhite);
  FillGradient(e->GetCanvas(), TRect{2, 2, 2, 5}, gdHorizontalEnd, 1, clBlue, clRed);
  FillGradient(e->GetCanvas(), TRect{1, 1, 4, 1}, gdDiagonalUp, 1, clBlue, clRed);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(e.get(), x, y), clWhite);
}

// A rectangle given right to left or bottom to top is filled by its size from its Left and
// Top, in every pattern alike.
TEST(Gradients, ReversedRectanglesStartAtLeftAndTop) {
  for (TGradientDirection dir : {gdHorizontalEnd, gdVerticalCenter, gdSquareBox, gdDiagonalUp}) {
    auto b = Canvas(30, 30, clWhite);
    FillGradient(b->GetCanvas(), TRect{15, 15, 5, 5}, dir, 1, clBlue, clRed);
    EXPECT_NE(At(b.get(), 16, 16), clWhite) << dir;
    EXPECT_NE(At(b.get(), 24, 24), clWhite) << dir;
    EXPECT_EQ(At(b.get(), 10, 10), clWhite) << dir;
  }
}

// The box patterns are one quadrant mirrored into the other three: whatever the width and
// height (odd or even, odd or even halves), the result is its own mirror image both ways
// and shows the stop colour in the middle.
TEST(Gradients, BoxPatternsAreSymmetric) {
  for (TGradientDirection dir : {gdHorizontalBox, gdVerticalBox, gdSquareBox, gdBigSquareBox})
    for (auto [w, h] : {std::pair{41, 41}, {40, 40}, {30, 41}, {41, 30}, {10, 10}, {7, 12}}) {
      auto b = Canvas(w, h, clWhite);
      FillGradient(b->GetCanvas(), TRect{0, 0, w, h}, dir, 1, clBlue, clRed);
      EXPECT_EQ(At(b.get(), w / 2, h / 2), clBlue) << dir << " " << w << "x" << h;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          ASSERT_EQ(At(b.get(), x, y), At(b.get(), w - 1 - x, y)) << dir << " " << w << "x" << h << " at " << x << "," << y;
          ASSERT_EQ(At(b.get(), x, y), At(b.get(), x, h - 1 - y)) << dir << " " << w << "x" << h << " at " << x << "," << y;
        }
    }
}

TEST(Gradients, DiagonalCornersAndEqualColours) {
  auto b = Canvas(30, 20, clWhite);
  FillGradient(b->GetCanvas(), TRect{0, 0, 30, 20}, gdDiagonalUp, 1, clBlue, clRed);
  EXPECT_GT(RedOf(At(b.get(), 0, 19)), 200);   // start colour at the bottom left
  EXPECT_GT(BlueOf(At(b.get(), 29, 0)), 200);  // stop colour at the top right
  auto same = Canvas(10, 10, clWhite);
  FillGradient(same->GetCanvas(), TRect{0, 0, 10, 10}, gdDiagonalDown, 1, clLime, clLime);
  EXPECT_EQ(At(same.get(), 9, 9), clLime);
}

TEST(Gradients, FlipAndTransparentStretch) {
  auto one = Canvas(3, 1, clRed);
  FlipBitmapVertically(one.get());
  EXPECT_EQ(At(one.get(), 1, 0), clRed);
  auto two = Canvas(2, 2, clWhite);
  two->GetCanvas()->SetPixel(0, 0, clRed);
  FlipBitmapVertically(two.get());
  EXPECT_EQ(At(two.get(), 0, 1), clRed);
  EXPECT_EQ(At(two.get(), 0, 0), clWhite);
  // A transparent colour the bitmap lacks: drawn opaque.
  auto src = Canvas(2, 2, clBlue);
  auto dst = Canvas(4, 4, clWhite);
  DrawTransparentStretched(dst->GetCanvas(), src.get(), TRect{0, 0, 4, 4}, clFuchsia, TRect{0, 0, 2, 2});
  EXPECT_EQ(At(dst.get(), 3, 3), clBlue);
  auto keyed = Canvas(4, 4, clWhite);
  DrawTransparentStretched(keyed->GetCanvas(), src.get(), TRect{0, 0, 4, 4}, clBlue, TRect{0, 0, 2, 2});
  EXPECT_EQ(At(keyed.get(), 3, 3), clWhite);
}

TEST(Glyphs, StripAccelerators) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"", ""},           {"&File", "File"}, {"&&File", "&File"}, {"&&&F", "&&F"},
               {"Save &", "Save &"}, {"a&&", "a&&"},  {"&", "&"}};
  for (const Case& c : cases) EXPECT_EQ(StripAccelerators(c.in), c.out) << c.in;
  EXPECT_EQ(FirstNonBlankChar("  \t x"), 'x');
  EXPECT_EQ(FirstNonBlankChar("   "), '\0');
  // "中" is D6 D0 in the system's code page; bytes below 0x81 begin no two-byte character.
  EXPECT_TRUE(IsLeadByteChar('\xD6'));
  EXPECT_FALSE(IsLeadByteChar('A'));
  EXPECT_FALSE(IsLeadByteChar('\x80'));
  EXPECT_TRUE(CharInCharSet('-', "+-"));
  EXPECT_FALSE(CharInCharSet('*', "+-"));
  EXPECT_FALSE(CharInCharSet('\0', ""));
}

TEST(Glyphs, CentredRectAndVersions) {
  const TRect r = CenteredRect(TRect{0, 0, 11, 11}, 4, 4);
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 7);
  struct Case {
    int id, major, minor;
    bool xpOrLater, vistaOrLater, isXP;
  } cases[] = {{2, 5, 1, true, false, true}, {2, 6, 0, true, true, false}, {2, 5, 0, false, false, false},
               {1, 4, 10, false, false, false}};
  for (const Case& c : cases) {
    SetWindowsVersion({c.id, c.major, c.minor});
    EXPECT_EQ(IsWindowsVersionOrLater(wvWinXP), c.xpOrLater) << c.major << "." << c.minor;
    EXPECT_EQ(IsWindowsVersionOrLater(wvWinVista), c.vistaOrLater) << c.major << "." << c.minor;
    EXPECT_EQ(IsWindowsVersion(wvWinXP), c.isXP) << c.major << "." << c.minor;
  }
  SetWindowsVersion({});
}

TEST(Glyphs, ALaterMajorVersionIsLaterWhateverItsMinor) {
  struct Case {
    int id, major, minor;
    bool win98OrLater, win7OrLater;
  } cases[] = {
      {1, 4, 0, false, false},  {1, 4, 10, true, false}, {2, 5, 1, true, false},
      {2, 6, 0, true, false},   {2, 6, 1, true, true},   {2, 6, 2, true, true},
      {2, 10, 0, true, true},
  };
  for (const Case& c : cases) {
    SetWindowsVersion({c.id, c.major, c.minor});
    EXPECT_EQ(IsWindowsVersionOrLater(wvWin98), c.win98OrLater) << c.major << "." << c.minor;
    EXPECT_EQ(IsWindowsVersionOrLater(wvWin7), c.win7OrLater) << c.major << "." << c.minor;
  }
  SetWindowsVersion({});
}

TEST(Glyphs, DropDownArrowIsTheSmallTriangleFromVistaOn) {
  SetWindowsVersion({2, 6, 1});
  auto a = Canvas(16, 16, clWhite);
  auto b = Canvas(16, 16, clWhite);
  PaintDropDownArrow(a->GetCanvas(), TRect{0, 0, 16, 16}, arWinXP, true);
  PaintDropDownArrow(b->GetCanvas(), TRect{0, 0, 16, 16}, arClassic, true);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(At(a.get(), x, y), At(b.get(), x, y)) << x << "," << y;
  EXPECT_EQ(At(a.get(), 7, 7), clBlack);
}

// The XP look of the direction arrows takes its colour from the themed drop-down button,
// as the drop-down arrow's does (which is not black).
TEST(Glyphs, XPDirectionArrowTakesTheThemedButtonColour) {
  SetWindowsVersion({2, 5, 1});
  auto themed = Canvas(17, 21, clWhite);
  ThemeServices()->DrawElement(themed->GetCanvas()->GetHandle(),
                               ThemeServices()->GetElementDetails(tcDropDownButtonNormal), RECT{0, 0, 16, 20});
  const TColor expected = At(themed.get(), 8, 10);
  ASSERT_NE(expected, clBlack);  // else the fixture shows nothing
  for (TArrowDirection dir : {adUp, adDown, adLeft, adRight}) {
    auto a = Canvas(15, 15, clWhite);
    PaintDirectionArrow(a->GetCanvas(), TRect{0, 0, 15, 15}, arWinXP, true, dir);
    int painted = 0;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 15; ++x) {
        if (At(a.get(), x, y) == clWhite) continue;
        ++painted;
        EXPECT_EQ(At(a.get(), x, y), expected) << dir << " at " << x << "," << y;
      }
    EXPECT_GT(painted, 0) << dir;
  }
  SetWindowsVersion({});
}

// With themes off the XP and Vista looks read a blank element, so their arrows are drawn in
// cl3DDkShadow, not in the classic black.
TEST(Glyphs, ThemedArrowLooksWithThemesOffTakeTheDarkShadow) {
  SetThemesEnabled(false);
  struct Case {
    TArrowLook look;
    bool dropDown;
    int major;  // the drop-down arrow keeps the XP look only before Vista
  } cases[] = {{arWinXP, false, 6}, {arVista, false, 6}, {arWinXP, true, 5}};
  for (const Case& c : cases) {
    SetWindowsVersion({2, c.major, 1});
    for (TArrowDirection dir : {adUp, adDown, adLeft, adRight}) {
      auto a = Canvas(15, 15, clWhite);
      if (c.dropDown)
        PaintDropDownArrow(a->GetCanvas(), TRect{0, 0, 15, 15}, c.look, true);
      else
        PaintDirectionArrow(a->GetCanvas(), TRect{0, 0, 15, 15}, c.look, true, dir);
      int painted = 0;
      for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
          if (At(a.get(), x, y) == clWhite) continue;
          ++painted;
          EXPECT_EQ(At(a.get(), x, y), Rgb(cl3DDkShadow)) << c.look << c.dropDown << dir << " at " << x << "," << y;
        }
      EXPECT_GT(painted, 0);
      if (c.dropDown) break;
    }
  }
  SetWindowsVersion({});
  SetThemesEnabled(true);
}

TEST(Glyphs, CheckGlyphMarksAndFills) {
  TCheckGlyphStyle style;
  style.fillColor = clWhite;
  style.markColor = clBlack;
  style.frameColor = clGray;
  auto b = Canvas(13, 13, clSilver);
  PaintCheckGlyph(b->GetCanvas(), TRect{0, 0, 13, 13}, cbChecked, style, cdsNormal);
  EXPECT_EQ(At(b.get(), 0, 0), clGray);
  EXPECT_EQ(At(b.get(), 1 + 2, 1 - 1 + 5), clBlack);  // first column of the mark
  EXPECT_EQ(At(b.get(), 10, 10), clWhite);
  auto g = Canvas(13, 13, clSilver);
  style.disabledColor = clBtnFace;
  PaintCheckGlyph(g->GetCanvas(), TRect{0, 0, 13, 13}, cbGrayed, style, cdsDisabled);
  EXPECT_EQ(At(g.get(), 6, 6), Rgb(clBtnShadow));  // the grey block in the disabled mark colour
  EXPECT_EQ(At(g.get(), 1, 1), Rgb(clBtnFace));
}

}  // namespace
