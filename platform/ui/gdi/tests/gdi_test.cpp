#include "platform/ui/gdi/gdi.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/sys_colors.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A white 40 x 30 surface with a DC on it.
class Canvas : public ::testing::Test {
 protected:
  void SetUp() override { dc = CreateSurfaceDC(&surface, POINT{0, 0}, nullptr); }
  void TearDown() override {
    DeleteDC(dc);
    for (HGDIOBJ o : owned) DeleteObject(o);
  }
  COLORREF At(int x, int y) const { return Surface::ToColorRef(surface.Pixel(x, y)) & 0xFFFFFF; }
  template <typename T>
  T Own(T o) {
    owned.push_back(o);
    return o;
  }
  // The pixels of a rectangle in one colour?
  bool All(RECT r, COLORREF c) const {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (At(x, y) != c) return false;
    return true;
  }
  int Count(COLORREF c) const {
    int n = 0;
    for (int y = 0; y < surface.Height(); ++y)
      for (int x = 0; x < surface.Width(); ++x) n += At(x, y) == c;
    return n;
  }

  Surface surface{40, 30, Surface::FromColorRef(kWhite)};
  HDC dc = nullptr;
  std::vector<HGDIOBJ> owned;
};

TEST_F(Canvas, FillRectExcludesRightAndBottom) {
  RECT r{2, 3, 6, 8};
  EXPECT_TRUE(FillRect(dc, &r, Own(CreateSolidBrush(kRed))));
  EXPECT_TRUE(All(r, kRed));
  EXPECT_EQ(Count(kRed), 4 * 5);
  // A system colour index + 1 stands for its brush.
  RECT s{10, 10, 12, 12};
  FillRect(dc, &s, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_BTNFACE + 1)));
  EXPECT_TRUE(All(s, GetSysColor(COLOR_BTNFACE)));
  RECT empty{5, 5, 5, 9};
  FillRect(dc, &empty, Own(CreateSolidBrush(kBlue)));
  EXPECT_EQ(Count(kBlue), 0);
}

// A changed scheme reaches the colour, its RGB value and the brush taken before the change;
// an unknown index is skipped and reported.
TEST_F(Canvas, SetSysColorsChangesColoursAndTheirBrushes) {
  HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
  const COLORREF old = GetSysColor(COLOR_BTNFACE);
  const int indexes[] = {COLOR_BTNFACE, 99};
  const COLORREF values[] = {kRed, kBlue};
  EXPECT_FALSE(SetSysColors(2, indexes, values));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), kRed);
  EXPECT_EQ(ColorToRGB(clBtnFace), kRed);
  RECT r{1, 1, 4, 4};
  FillRect(dc, &r, face);
  EXPECT_TRUE(All(r, kRed));
  EXPECT_EQ(GetSysColorBrush(COLOR_BTNFACE), face);
  EXPECT_TRUE(SetSysColors(1, indexes, &old));
  FillRect(dc, &r, face);
  EXPECT_TRUE(All(r, old));
}

TEST_F(Canvas, RectangleOutlinesInsideAndFillsTheRest) {
  SelectObject(dc, Own(CreateSolidBrush(kRed)));
  Rectangle(dc, 2, 2, 8, 6);
  for (int x = 2; x < 8; ++x) {
    EXPECT_EQ(At(x, 2), kBlack);
    EXPECT_EQ(At(x, 5), kBlack);
  }
  EXPECT_EQ(At(2, 4), kBlack);
  EXPECT_EQ(At(7, 4), kBlack);
  EXPECT_TRUE(All(RECT{3, 3, 7, 5}, kRed));
  EXPECT_EQ(At(8, 4), kWhite);
  EXPECT_EQ(At(4, 6), kWhite);
  // A null pen shrinks the figure by one pixel on the right and bottom.
  SelectObject(dc, GetStockObject(NULL_PEN));
  SelectObject(dc, Own(CreateSolidBrush(kBlue)));
  Rectangle(dc, 10, 10, 14, 13);
  EXPECT_TRUE(All(RECT{10, 10, 13, 12}, kBlue));
  EXPECT_EQ(Count(kBlue), 3 * 2);
}

TEST_F(Canvas, InsideFramePenStaysWithinTheRectangle) {
  SelectObject(dc, Own(CreatePen(PS_INSIDEFRAME, 3, kRed)));
  SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, 5, 5, 15, 15);
  EXPECT_TRUE(All(RECT{5, 5, 15, 8}, kRed));
  EXPECT_TRUE(All(RECT{8, 8, 12, 12}, kWhite));
  EXPECT_EQ(At(4, 10), kWhite);
  EXPECT_EQ(At(15, 10), kWhite);
  EXPECT_EQ(Count(kRed), 100 - 16);
}

TEST_F(Canvas, LineToLeavesTheEndPointUndrawn) {
  MoveToEx(dc, 1, 1, nullptr);
  LineTo(dc, 6, 1);
  EXPECT_TRUE(All(RECT{1, 1, 6, 2}, kBlack));
  EXPECT_EQ(At(6, 1), kWhite);
  POINT pos;
  GetCurrentPositionEx(dc, &pos);
  EXPECT_EQ(pos, (POINT{6, 1}));
  // Diagonal and backwards lines follow the same rule.
  MoveToEx(dc, 10, 10, nullptr);
  LineTo(dc, 14, 14);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(At(10 + i, 10 + i), kBlack);
  EXPECT_EQ(At(14, 14), kWhite);
  MoveToEx(dc, 30, 5, nullptr);
  LineTo(dc, 25, 5);
  EXPECT_TRUE(All(RECT{26, 5, 31, 6}, kBlack));
  EXPECT_EQ(At(25, 5), kWhite);
  EXPECT_EQ(Count(kBlack), 5 + 4 + 5);
}

TEST_F(Canvas, XorLineDrawnTwiceLeavesTheImageUnchanged) {
  RECT r{0, 0, 20, 20};
  FillRect(dc, &r, Own(CreateSolidBrush(RGB(10, 200, 30))));
  Surface before = surface;
  SelectObject(dc, Own(CreatePen(PS_SOLID, 1, kWhite)));
  for (int mode : {R2_XORPEN, R2_NOT}) {
    SetROP2(dc, mode);
    for (int pass = 0; pass < 2; ++pass) {
      MoveToEx(dc, 2, 17, nullptr);
      LineTo(dc, 35, 3);
      if (pass == 0) {
        EXPECT_NE(At(2, 17), RGB(10, 200, 30));
      }
    }
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(surface.Pixel(x, y), before.Pixel(x, y)) << "mode " << mode;
  }
  EXPECT_EQ(GetROP2(dc), R2_NOT);
}

TEST_F(Canvas, Rop2ModesFollowTheirTruthTables) {
  const COLORREF d = RGB(0x0F, 0x33, 0x55), p = RGB(0xFF, 0x0F, 0x33);
  struct Case {
    int mode;
    COLORREF want;
  } cases[] = {
      {R2_BLACK, 0},
      {R2_WHITE, 0xFFFFFF},
      {R2_COPYPEN, p},
      {R2_NOTCOPYPEN, ~p & 0xFFFFFF},
      {R2_XORPEN, p ^ d},
      {R2_NOTXORPEN, ~(p ^ d) & 0xFFFFFF},
      {R2_MERGEPEN, p | d},
      {R2_MASKPEN, p & d},
      {R2_MASKPENNOT, p & ~d & 0xFFFFFF},
      {R2_MERGENOTPEN, (~p | d) & 0xFFFFFF},
      {R2_NOP, d},
      {R2_NOT, ~d & 0xFFFFFF},
  };
  SelectObject(dc, Own(CreatePen(PS_SOLID, 1, p)));
  for (const Case& c : cases) {
    SetROP2(dc, R2_COPYPEN);
    SetPixel(dc, 0, 0, d);
    SetROP2(dc, c.mode);
    MoveToEx(dc, 0, 0, nullptr);
    LineTo(dc, 1, 0);
    EXPECT_EQ(At(0, 0), c.want) << "mode " << c.mode;
  }
}

TEST_F(Canvas, ClippingByRectanglesRegionsAndSavedStates) {
  HBRUSH red = Own(CreateSolidBrush(kRed));
  RECT all{0, 0, 40, 30};
  EXPECT_EQ(IntersectClipRect(dc, 5, 5, 15, 10), SIMPLEREGION);
  EXPECT_EQ(ExcludeClipRect(dc, 8, 5, 10, 10), COMPLEXREGION);
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{5, 5, 15, 10}));
  int saved = SaveDC(dc);
  EXPECT_EQ(saved, 1);
  HRGN rgn = Own(CreateRectRgn(0, 0, 2, 2));
  SelectClipRgn(dc, rgn);
  FillRect(dc, &all, red);
  EXPECT_EQ(Count(kRed), 4);
  EXPECT_TRUE(RestoreDC(dc, -1));
  FillRect(dc, &all, red);
  EXPECT_EQ(Count(kRed), 4 + 10 * 5 - 2 * 5);
  EXPECT_EQ(At(8, 6), kWhite);
  EXPECT_EQ(GetPixel(dc, 8, 6), CLR_INVALID) << "outside the clip region";
  EXPECT_EQ(GetPixel(dc, 5, 5), kRed);
  SelectClipRgn(dc, nullptr);
  EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
  EXPECT_EQ(box, all);
  EXPECT_FALSE(RestoreDC(dc, 1)) << "the saved state was used up";
}

TEST_F(Canvas, SystemClipAndOriginOfASurfaceDC) {
  Region visible(RECT{10, 10, 20, 20});
  HDC child = CreateSurfaceDC(&surface, POINT{10, 10}, &visible);
  RECT r{-5, -5, 5, 5};
  FillRect(child, &r, Own(CreateSolidBrush(kBlue)));
  EXPECT_TRUE(All(RECT{10, 10, 15, 15}, kBlue));
  EXPECT_EQ(Count(kBlue), 25);
  RECT box;
  GetClipBox(child, &box);
  EXPECT_EQ(box, (RECT{0, 0, 10, 10}));
  // A clip region is in the DC's device units, relative to its origin.
  HRGN rgn = Own(CreateRectRgn(8, 8, 30, 30));
  SelectClipRgn(child, rgn);
  RECT all{0, 0, 40, 40};
  FillRect(child, &all, Own(CreateSolidBrush(kRed)));
  EXPECT_EQ(Count(kRed), 4);
  EXPECT_TRUE(All(RECT{18, 18, 20, 20}, kRed));
  DeleteDC(child);
}

TEST_F(Canvas, MappingModesOffsetsScalesAndMirrors) {
  HBRUSH red = Own(CreateSolidBrush(kRed));
  SetViewportOrgEx(dc, 10, 5, nullptr);
  RECT r{0, 0, 2, 2};
  FillRect(dc, &r, red);
  EXPECT_TRUE(All(RECT{10, 5, 12, 7}, kRed));
  SetWindowOrgEx(dc, 10, 5, nullptr);
  POINT p{10, 5};
  LPtoDP(dc, &p, 1);
  EXPECT_EQ(p, (POINT{10, 5}));
  // Extents are ignored in MM_TEXT.
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 3, 3, nullptr);
  SIZE ext;
  GetViewportExtEx(dc, &ext);
  EXPECT_EQ(ext, (SIZE{1, 1}));

  // Twice the size.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1, nullptr);
  SetViewportExtEx(dc, 2, 2, nullptr);
  RECT s{10, 1, 12, 3};
  HBRUSH blue = Own(CreateSolidBrush(kBlue));
  FillRect(dc, &s, blue);
  EXPECT_TRUE(All(RECT{20, 2, 24, 6}, kBlue));
  EXPECT_EQ(Count(kBlue), 16);
  p = POINT{22, 4};
  DPtoLP(dc, &p, 1);
  EXPECT_EQ(p, (POINT{11, 2}));

  // Mirrored: x grows to the left from the right edge.
  SetViewportExtEx(dc, -1, 1, nullptr);
  SetViewportOrgEx(dc, 40, 0, nullptr);
  RECT m{0, 20, 3, 22};
  HBRUSH green = Own(CreateSolidBrush(RGB(0, 255, 0)));
  FillRect(dc, &m, green);
  EXPECT_TRUE(All(RECT{37, 20, 40, 22}, RGB(0, 255, 0)));
  EXPECT_EQ(Count(RGB(0, 255, 0)), 6);
  RECT clipBox;
  IntersectClipRect(dc, 0, 0, 10, 30);
  GetClipBox(dc, &clipBox);
  EXPECT_EQ(clipBox, (RECT{0, 0, 10, 30}));
}

// Runs rop on single pixels: pattern from a solid brush, source and destination colours.
COLORREF RunRop(DWORD rop, COLORREF p, COLORREF s, COLORREF d) {
  Surface src(1, 1, Surface::FromColorRef(s)), dst(1, 1, Surface::FromColorRef(d));
  HDC sdc = CreateSurfaceDC(&src, POINT{}, nullptr), ddc = CreateSurfaceDC(&dst, POINT{}, nullptr);
  HBRUSH brush = CreateSolidBrush(p);
  SelectObject(ddc, brush);
  BitBlt(ddc, 0, 0, 1, 1, sdc, 0, 0, rop);
  DeleteDC(sdc);
  DeleteDC(ddc);
  DeleteObject(brush);
  return Surface::ToColorRef(dst.Pixel(0, 0)) & 0xFFFFFF;
}

TEST(Raster, Rop3CodesEvaluateFromTheirTruthTables) {
  const COLORREF P = 0xF0F0F0 & 0xCC33AA, S = 0x5A3C96, D = 0x0FF00F;
  struct Case {
    const char* name;
    DWORD rop;
    COLORREF want;
  } cases[] = {
      {"SRCCOPY", SRCCOPY, S},
      {"SRCPAINT", SRCPAINT, S | D},
      {"SRCAND", SRCAND, S & D},
      {"SRCINVERT", SRCINVERT, S ^ D},
      {"SRCERASE", SRCERASE, S & ~D & 0xFFFFFF},
      {"NOTSRCCOPY", NOTSRCCOPY, ~S & 0xFFFFFF},
      {"NOTSRCERASE", NOTSRCERASE, ~(S | D) & 0xFFFFFF},
      {"MERGECOPY", MERGECOPY, P & S},
      {"MERGEPAINT", MERGEPAINT, (~S | D) & 0xFFFFFF},
      {"PATCOPY", PATCOPY, P},
      {"PATPAINT", PATPAINT, (P | ~S | D) & 0xFFFFFF},
      {"PATINVERT", PATINVERT, P ^ D},
      {"DSTINVERT", DSTINVERT, ~D & 0xFFFFFF},
      {"BLACKNESS", BLACKNESS, 0},
      {"WHITENESS", WHITENESS, 0xFFFFFF},
      {"PSDPxax", 0x00B8074A, ((D ^ P) & S) ^ P},
      {"DSPDxax", 0x00E20746, ((P ^ D) & S) ^ D},
  };
  for (const Case& c : cases) EXPECT_EQ(RunRop(c.rop, P, S, D), c.want) << c.name;
}

TEST_F(Canvas, PatBltAndHatchBrushesAlignToTheBrushOrigin) {
  SelectObject(dc, Own(CreateHatchBrush(HS_VERTICAL, kRed)));
  SetBkColor(dc, kBlue);
  PatBlt(dc, 0, 0, 16, 2, PATCOPY);
  // Vertical hatch: column 7 of every 8.
  EXPECT_EQ(At(7, 0), kRed);
  EXPECT_EQ(At(15, 1), kRed);
  EXPECT_EQ(At(6, 0), kBlue);
  SetBrushOrgEx(dc, 2, 0, nullptr);
  PatBlt(dc, 0, 5, 16, 1, PATCOPY);
  EXPECT_EQ(At(9, 5), kRed);
  EXPECT_EQ(At(7, 5), kBlue);
  // Transparent mode leaves the gaps alone when filling.
  SetBkMode(dc, TRANSPARENT);
  RECT r{0, 10, 16, 11};
  SetBrushOrgEx(dc, 0, 0, nullptr);
  FillRect(dc, &r, static_cast<HBRUSH>(GetCurrentObject(dc, OBJ_BRUSH)));
  EXPECT_EQ(At(7, 10), kRed);
  EXPECT_EQ(At(6, 10), kWhite);
  // DSTINVERT twice restores.
  Surface before = surface;
  PatBlt(dc, 3, 3, 20, 20, DSTINVERT);
  EXPECT_EQ(At(4, 4), kBlack);
  PatBlt(dc, 3, 3, 20, 20, DSTINVERT);
  EXPECT_EQ(At(4, 4), kWhite);
  EXPECT_FALSE(PatBlt(dc, 0, 0, 1, 1, SRCCOPY)) << "PatBlt has no source";
}

TEST_F(Canvas, MonochromePatternBrushUsesTextAndBackgroundColours) {
  // Bits 1010... per row: 1 = white = background colour, 0 = text colour.
  BYTE bits[16];
  for (int i = 0; i < 16; i += 2) {
    bits[i] = 0xAA;
    bits[i + 1] = 0;
  }
  HBITMAP pattern = Own(CreateBitmap(8, 8, 1, 1, bits));
  SelectObject(dc, Own(CreatePatternBrush(pattern)));
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlue);
  PatBlt(dc, 0, 0, 8, 1, PATCOPY);
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(1, 0), kRed);
}

TEST_F(Canvas, MonochromeAndColourConversionsInBlits) {
  // A 2 x 1 monochrome bitmap: black, white.
  BYTE monoBits[2] = {0x40, 0};
  HBITMAP mono = Own(CreateBitmap(2, 1, 1, 1, monoBits));
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, mono);
  EXPECT_EQ(GetDeviceCaps(mem, BITSPIXEL), 1);
  SetTextColor(dc, kRed);
  SetBkColor(dc, kBlue);
  BitBlt(dc, 0, 0, 2, 1, mem, 0, 0, SRCCOPY);
  EXPECT_EQ(At(0, 0), kRed) << "0 bits take the destination's text colour";
  EXPECT_EQ(At(1, 0), kBlue) << "1 bits take its background colour";

  // Colour to monochrome: pixels equal to the source's background colour become white.
  SetPixel(dc, 5, 5, RGB(0, 255, 0));
  SetPixel(dc, 6, 5, RGB(0, 254, 0));
  SetPixel(dc, 7, 5, kWhite);
  SetBkColor(dc, RGB(0, 255, 0));
  HBITMAP target = Own(CreateBitmap(3, 1, 1, 1, nullptr));
  SelectObject(mem, target);
  BitBlt(mem, 0, 0, 3, 1, dc, 5, 5, SRCCOPY);
  EXPECT_EQ(GetPixel(mem, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mem, 1, 0), kBlack);
  EXPECT_EQ(GetPixel(mem, 2, 0), kBlack) << "white is not the background colour";
  // Solid colours drawn on a monochrome bitmap become the nearer of black and white.
  EXPECT_EQ(SetPixel(mem, 0, 0, RGB(200, 200, 200)), kWhite);
  EXPECT_EQ(SetPixel(mem, 0, 0, RGB(60, 60, 60)), kBlack);
  SelectObject(mem, old);
  DeleteDC(mem);
}

TEST_F(Canvas, MaskBltKeepsTheDestinationWhereTheMaskIsWhite) {
  Surface src(4, 1, Surface::FromColorRef(kRed));
  HDC sdc = CreateSurfaceDC(&src, POINT{}, nullptr);
  BYTE maskBits[2] = {0x50, 0};  // 0 1 0 1
  HBITMAP mask = Own(CreateBitmap(4, 1, 1, 1, maskBits));
  EXPECT_TRUE(MaskBlt(dc, 0, 0, 4, 1, sdc, 0, 0, mask, 0, 0, MAKEROP4(0x00AA0029, SRCCOPY)));
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(1, 0), kWhite);
  EXPECT_EQ(At(2, 0), kRed);
  EXPECT_EQ(At(3, 0), kWhite);
  // TransparentBlt skips the key colour.
  src.SetPixel(1, 0, Surface::FromColorRef(kBlue));
  TransparentBlt(dc, 0, 2, 4, 1, sdc, 0, 0, 4, 1, kRed);
  EXPECT_EQ(At(0, 2), kWhite);
  EXPECT_EQ(At(1, 2), kBlue);
  DeleteDC(sdc);
}

TEST_F(Canvas, StretchBltScalesAndMirrors) {
  Surface src(2, 1);
  src.SetPixel(0, 0, Surface::FromColorRef(kRed));
  src.SetPixel(1, 0, Surface::FromColorRef(kBlue));
  HDC sdc = CreateSurfaceDC(&src, POINT{}, nullptr);
  StretchBlt(dc, 0, 0, 4, 2, sdc, 0, 0, 2, 1, SRCCOPY);
  EXPECT_TRUE(All(RECT{0, 0, 2, 2}, kRed));
  EXPECT_TRUE(All(RECT{2, 0, 4, 2}, kBlue));
  StretchBlt(dc, 10, 0, 2, 1, sdc, 1, 0, -2, 1, SRCCOPY);
  EXPECT_EQ(At(10, 0), kBlue) << "a negative source width mirrors";
  EXPECT_EQ(At(11, 0), kRed);
  // Overlapping blit within one surface reads the source before writing.
  BitBlt(dc, 1, 0, 4, 2, dc, 0, 0, SRCCOPY);
  EXPECT_EQ(At(1, 0), kRed);
  EXPECT_EQ(At(2, 0), kRed);
  EXPECT_EQ(At(3, 0), kBlue);
  EXPECT_EQ(At(4, 0), kBlue);
  DeleteDC(sdc);
}

TEST_F(Canvas, AlphaBlendConstantAndPerPixel) {
  Surface src(2, 1);
  src.SetPixel(0, 0, 0xFFFF0000u);  // Opaque red.
  src.SetPixel(1, 0, 0x80800000u);  // Red at half alpha, premultiplied.
  HDC sdc = CreateSurfaceDC(&src, POINT{}, nullptr);
  RECT r{0, 0, 4, 2};
  FillRect(dc, &r, Own(CreateSolidBrush(kBlue)));
  BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
  AlphaBlend(dc, 0, 0, 1, 1, sdc, 0, 0, 1, 1, half);
  EXPECT_EQ(At(0, 0), RGB(128, 0, 127));
  BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  AlphaBlend(dc, 0, 1, 2, 1, sdc, 0, 0, 2, 1, perPixel);
  EXPECT_EQ(At(0, 1), kRed);
  EXPECT_EQ(At(1, 1), RGB(128, 0, 127));
  DeleteDC(sdc);
}

TEST_F(Canvas, ShapesStayInsideTheirRectangles) {
  SelectObject(dc, Own(CreateSolidBrush(kRed)));
  Ellipse(dc, 0, 0, 20, 10);
  int inside = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      bool drawn = At(x, y) != kWhite;
      if (x >= 20 || y >= 10) {
        ASSERT_FALSE(drawn) << x << "," << y;
        continue;
      }
      inside += drawn;
      ASSERT_EQ(drawn, At(19 - x, 9 - y) != kWhite) << "symmetric at " << x << "," << y;
    }
  EXPECT_EQ(At(10, 0), kBlack) << "outline at the top";
  EXPECT_EQ(At(10, 5), kRed);
  EXPECT_EQ(At(0, 0), kWhite);
  EXPECT_GT(inside, 100);
  POINT tri[] = {{25, 20}, {35, 20}, {25, 29}};
  Polygon(dc, tri, 3);
  EXPECT_EQ(At(26, 22), kRed);
  EXPECT_EQ(At(34, 28), kWhite);
  RoundRect(dc, 22, 0, 38, 12, 6, 6);
  EXPECT_EQ(At(22, 0), kWhite) << "rounded corner";
  EXPECT_EQ(At(30, 0), kBlack);
  EXPECT_EQ(At(30, 6), kRed);
}

TEST_F(Canvas, WideAndStyledPens) {
  SelectObject(dc, Own(CreatePen(PS_SOLID, 3, kRed)));
  MoveToEx(dc, 5, 5, nullptr);
  LineTo(dc, 30, 5);
  for (int y = 4; y <= 6; ++y) EXPECT_EQ(At(15, y), kRed) << y;
  EXPECT_EQ(At(15, 3), kWhite);
  EXPECT_EQ(At(15, 7), kWhite);
  // Dotted: three on, three off; transparent gaps keep the background.
  SelectObject(dc, Own(CreatePen(PS_DOT, 1, kBlue)));
  SetBkMode(dc, TRANSPARENT);
  MoveToEx(dc, 0, 20, nullptr);
  LineTo(dc, 12, 20);
  const COLORREF want[12] = {kBlue, kBlue, kBlue, kWhite, kWhite, kWhite, kBlue, kBlue, kBlue, kWhite, kWhite, kWhite};
  for (int x = 0; x < 12; ++x) EXPECT_EQ(At(x, 20), want[x]) << x;
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(0, 255, 0));
  MoveToEx(dc, 0, 22, nullptr);
  LineTo(dc, 6, 22);
  EXPECT_EQ(At(4, 22), RGB(0, 255, 0)) << "opaque gaps take the background colour";
}

TEST_F(Canvas, FiguresReachingFarOutsideDrawOnlyTheirVisiblePart) {
  // Work stays proportional to the visible area, not to the figure.
  SelectObject(dc, Own(CreatePen(PS_SOLID, 3, kRed)));
  MoveToEx(dc, -1000000, -1000000, nullptr);
  LineTo(dc, 1000000, 1000000);
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(At(20, 5), kWhite);
  SelectObject(dc, Own(CreateSolidBrush(kBlue)));
  SelectObject(dc, GetStockObject(NULL_PEN));
  POINT huge[] = {{-1000000, -1000000}, {1000000, -1000000}, {0, 1000000}};
  Polygon(dc, huge, 3);
  EXPECT_EQ(At(0, 0), kBlue);
  EXPECT_EQ(At(39, 29), kBlue);
}

TEST_F(Canvas, FocusRectangleIsUndoneBySecondCall) {
  Surface before = surface;
  RECT r{3, 3, 13, 9};
  DrawFocusRect(dc, &r);
  EXPECT_EQ(At(3, 3), kBlack);
  EXPECT_EQ(At(4, 3), kWhite);
  EXPECT_EQ(At(3, 5), kBlack);
  EXPECT_EQ(At(3, 4), kWhite);
  EXPECT_EQ(At(6, 6), kWhite) << "interior untouched";
  DrawFocusRect(dc, &r);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(surface.Pixel(x, y), before.Pixel(x, y));
}

TEST_F(Canvas, DrawEdgeClassicColours) {
  const COLORREF light = GetSysColor(COLOR_3DLIGHT), dark = GetSysColor(COLOR_3DDKSHADOW);
  const COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  RECT r{0, 0, 10, 8};
  EXPECT_TRUE(DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST));
  EXPECT_EQ(r, (RECT{2, 2, 8, 6}));
  EXPECT_EQ(At(0, 0), light);
  EXPECT_EQ(At(8, 0), light);
  EXPECT_EQ(At(9, 0), dark) << "the bottom-right colour owns the top-right corner";
  EXPECT_EQ(At(0, 7), dark) << "and the bottom-left one";
  EXPECT_EQ(At(1, 1), hi);
  EXPECT_EQ(At(8, 1), shadow);
  EXPECT_EQ(At(1, 6), shadow);
  EXPECT_EQ(At(4, 4), face);

  RECT s{20, 0, 30, 8};
  DrawEdge(dc, &s, EDGE_SUNKEN, BF_RECT);
  EXPECT_EQ(At(20, 0), shadow);
  EXPECT_EQ(At(29, 7), hi);
  EXPECT_EQ(At(21, 1), dark);
  EXPECT_EQ(At(28, 6), light);
  EXPECT_EQ(At(24, 4), kWhite) << "no BF_MIDDLE, no fill";

  RECT t{0, 10, 10, 18};
  DrawEdge(dc, &t, EDGE_ETCHED, BF_TOP | BF_ADJUST);
  EXPECT_EQ(t, (RECT{0, 12, 10, 18}));
  EXPECT_EQ(At(5, 10), shadow);
  EXPECT_EQ(At(5, 11), hi);
  EXPECT_EQ(At(0, 12), kWhite);

  RECT u{20, 10, 30, 18};
  DrawEdge(dc, &u, EDGE_SUNKEN, BF_RECT | BF_FLAT);
  EXPECT_EQ(At(20, 10), shadow);
  EXPECT_EQ(At(29, 17), shadow);
  EXPECT_EQ(At(21, 11), face);
  RECT v{0, 20, 10, 28};
  DrawEdge(dc, &v, EDGE_RAISED, BF_RECT | BF_MONO);
  EXPECT_EQ(At(0, 20), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(At(9, 27), GetSysColor(COLOR_WINDOWFRAME));
}

TEST_F(Canvas, FrameControlsInTheClassicLook) {
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  RECT box{0, 0, 13, 13};
  DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
  EXPECT_EQ(At(0, 0), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(At(1, 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(At(3, 5), kBlack) << "check mark";
  EXPECT_EQ(At(5, 9), kBlack);
  EXPECT_EQ(At(9, 9), kWhite);
  RECT box2{20, 0, 33, 13};
  DrawFrameControl(dc, &box2, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_INACTIVE);
  EXPECT_EQ(At(23, 5), face) << "unchecked, disabled: face colour inside";

  RECT arrow{0, 15, 17, 32};
  DrawFrameControl(dc, &arrow, DFC_SCROLL, DFCS_SCROLLDOWN);
  EXPECT_EQ(At(0, 15), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(At(16, 29), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(At(2, 17), face);
  int black = 0;
  for (int y = 15; y < 30; ++y)
    for (int x = 0; x < 17; ++x) black += At(x, y) == kBlack;
  EXPECT_EQ(black, 7 + 5 + 3 + 1) << "a 4-row triangle";

  RECT push{20, 15, 36, 29};
  DrawFrameControl(dc, &push, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_ADJUSTRECT);
  EXPECT_EQ(At(20, 15), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(push, (RECT{21, 16, 35, 28}));
}

TEST_F(Canvas, ObjectsSelectedInADCOutliveTheirDeletion) {
  const DWORD held = GetGuiResources(nullptr, GR_GDIOBJECTS);
  HPEN pen = CreatePen(PS_SOLID, 1, kRed);
  EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), held + 1);
  HGDIOBJ old = SelectObject(dc, pen);
  EXPECT_EQ(old, GetStockObject(BLACK_PEN));
  EXPECT_TRUE(DeleteObject(pen));
  EXPECT_EQ(GetObjectType(pen), 0u) << "the handle is gone for callers";
  MoveToEx(dc, 0, 0, nullptr);
  LineTo(dc, 3, 0);
  EXPECT_EQ(At(1, 0), kRed) << "the DC still draws with it";
  EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), held) << "a deleted object counts no more";
  EXPECT_EQ(SelectObject(dc, old), nullptr) << "the deleted pen is freed once released";
  HDC memory = CreateCompatibleDC(dc);
  EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), held + 1) << "a device context counts";
  DeleteDC(memory);
  EXPECT_EQ(GetGuiResources(nullptr, GR_GDIOBJECTS), held);
  EXPECT_EQ(GetGuiResources(nullptr, 1), 0u) << "only GDI objects are counted";
  EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_PEN)));
  EXPECT_EQ(GetObjectType(GetStockObject(BLACK_PEN)), static_cast<DWORD>(OBJ_PEN)) << "stock objects stay";
  EXPECT_EQ(SelectObject(dc, reinterpret_cast<HGDIOBJ>(&surface)), nullptr) << "foreign handles are refused";
}

TEST_F(Canvas, SaveAndRestoreTheDrawingState) {
  HBRUSH red = Own(CreateSolidBrush(kRed));
  SetTextColor(dc, kRed);
  int level = SaveDC(dc);
  SelectObject(dc, red);
  SetTextColor(dc, kBlue);
  SetMapMode(dc, MM_ANISOTROPIC);
  SaveDC(dc);
  SetBkMode(dc, TRANSPARENT);
  EXPECT_TRUE(RestoreDC(dc, level));
  EXPECT_EQ(GetTextColor(dc), kRed);
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
  EXPECT_FALSE(RestoreDC(dc, -1)) << "deeper states went with it";
}

TEST_F(Canvas, BitmapsDibsAndSections) {
  // A 3 x 2 24-bit bottom-up DIB: bottom line first, lines padded to 4 bytes.
  BYTE bits[2 * 12] = {};
  auto put = [&](int line, int x, COLORREF c) {
    bits[line * 12 + 3 * x] = GetBValue(c);
    bits[line * 12 + 3 * x + 1] = GetGValue(c);
    bits[line * 12 + 3 * x + 2] = GetRValue(c);
  };
  put(0, 0, kRed);   // Bottom-left.
  put(1, 2, kBlue);  // Top-right.
  BITMAPINFO info{};
  info.bmiHeader.biWidth = 3;
  info.bmiHeader.biHeight = 2;
  info.bmiHeader.biBitCount = 24;
  HBITMAP bm = Own(CreateCompatibleBitmap(dc, 3, 2));
  EXPECT_EQ(SetDIBits(dc, bm, 0, 2, bits, &info, DIB_RGB_COLORS), 2);
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bm);
  EXPECT_EQ(GetPixel(mem, 0, 1), kRed);
  EXPECT_EQ(GetPixel(mem, 2, 0), kBlue);
  EXPECT_EQ(SelectObject(dc, bm), nullptr) << "only memory DCs hold bitmaps";
  HDC other = CreateCompatibleDC(dc);
  EXPECT_EQ(SelectObject(other, bm), nullptr) << "one DC at a time";
  DeleteDC(other);
  BYTE back[24] = {};
  EXPECT_EQ(GetDIBits(dc, bm, 0, 2, back, &info, DIB_RGB_COLORS), 2);
  EXPECT_EQ(0, std::memcmp(bits, back, sizeof bits));
  BITMAP desc;
  EXPECT_EQ(GetObject(bm, sizeof desc, &desc), static_cast<int>(sizeof desc));
  EXPECT_EQ(desc.bmWidth, 3);
  EXPECT_EQ(desc.bmBitsPixel, 32);
  SelectObject(mem, old);

  // A 32-bit top-down DIB section shows drawing in its bits at once.
  BITMAPINFO sinfo{};
  sinfo.bmiHeader.biWidth = 4;
  sinfo.bmiHeader.biHeight = -2;
  sinfo.bmiHeader.biBitCount = 32;
  void* pixels = nullptr;
  HBITMAP section = Own(CreateDIBSection(dc, &sinfo, DIB_RGB_COLORS, &pixels, nullptr, 0));
  ASSERT_NE(pixels, nullptr);
  SelectObject(mem, section);
  SetPixel(mem, 1, 1, kRed);
  EXPECT_EQ(static_cast<std::uint32_t*>(pixels)[4 + 1] & 0xFFFFFF, 0xFF0000u);
  static_cast<std::uint32_t*>(pixels)[0] = 0x000000FF;
  EXPECT_EQ(GetPixel(mem, 0, 0), kBlue);
  SelectObject(mem, old);
  DeleteDC(mem);
  sinfo.bmiHeader.biBitCount = 8;
  EXPECT_EQ(CreateDIBSection(dc, &sinfo, DIB_RGB_COLORS, &pixels, nullptr, 0), nullptr);
}

TEST_F(Canvas, MonochromeDibsAndStretchDIBits) {
  // 1-bit lines: 8 pixels in one byte, padded to 4 bytes; bit 1 indexes colour 1 (white).
  struct {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[2];
  } info{};
  info.bmiHeader.biWidth = 8;
  info.bmiHeader.biHeight = -2;  // Top-down.
  info.bmiHeader.biBitCount = 1;
  info.bmiColors[1] = RGBQUAD{255, 255, 255, 0};
  const BYTE bits[8] = {0xF0, 0, 0, 0, 0x0F, 0, 0, 0};
  HBITMAP mono = Own(CreateBitmap(8, 2, 1, 1, nullptr));
  auto* bi = reinterpret_cast<BITMAPINFO*>(&info);
  EXPECT_EQ(SetDIBits(dc, mono, 0, 2, bits, bi, DIB_RGB_COLORS), 2);
  BYTE back[8] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(GetDIBits(dc, mono, 0, 2, back, bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(back[0], 0xF0);
  EXPECT_EQ(back[4], 0x0F);
  EXPECT_EQ(back[1], 0) << "padding is cleared";

  // A bottom-up 32-bit DIB drawn twice as large: its first line is the bottom one.
  std::uint32_t pixels[4] = {0x00FF0000, 0x00FF0000, 0x000000FF, 0x000000FF};  // Bottom red, top blue.
  BITMAPINFO dib{};
  dib.bmiHeader.biWidth = 2;
  dib.bmiHeader.biHeight = 2;
  dib.bmiHeader.biBitCount = 32;
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 4, 4, 0, 0, 2, 2, pixels, &dib, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_TRUE(All(RECT{0, 0, 4, 2}, kBlue));
  EXPECT_TRUE(All(RECT{0, 2, 4, 4}, kRed));
}

TEST(Surface, ScrollMovesPixelsInsideTheArea) {
  Surface s(6, 1);
  for (int x = 0; x < 6; ++x) s.SetPixel(x, 0, static_cast<std::uint32_t>(x));
  s.Scroll(RECT{1, 0, 5, 1}, 2, 0);
  const std::uint32_t want[6] = {0, 1, 2, 1, 2, 5};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(s.Pixel(x, 0), want[x]) << x;
  Surface v(1, 5);
  for (int y = 0; y < 5; ++y) v.SetPixel(0, y, static_cast<std::uint32_t>(y));
  v.Scroll(RECT{0, 0, 1, 5}, 0, -2);
  const std::uint32_t up[5] = {2, 3, 4, 3, 4};
  for (int y = 0; y < 5; ++y) EXPECT_EQ(v.Pixel(0, y), up[y]) << y;
}

TEST(SystemTables, ClassicMetricsAndColours) {
  EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CYHSCROLL), 16);
  EXPECT_EQ(GetSystemMetrics(SM_CXEDGE), 2);
  EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION), 19);
  EXPECT_EQ(GetSystemMetrics(SM_CXCURSOR), 32);
  EXPECT_EQ(GetSystemMetrics(SM_CXDOUBLECLK), 4);
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
  EXPECT_EQ(ColorToRGB(clRed), RGB(255, 0, 0));
  EXPECT_EQ(ColorToRGB(clWindow), RGB(255, 255, 255));
  EXPECT_EQ(ColorToRGB(clNone), static_cast<COLORREF>(clNone));
}

}  // namespace
