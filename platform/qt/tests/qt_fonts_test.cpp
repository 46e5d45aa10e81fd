// The Qt font engine with the fonts setup installs. Exact pixel widths depend on the font
// files, so these tests assert relations: metrics that add up, CJK glyphs twice as wide
// as Latin ones, ink inside the measured box, distinct glyphs for distinct characters.
#include "platform/qt/qt_fonts.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/gdi/gdi.h"

namespace {

class QtFonts : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InstallQtFontEngine(); }
  static void TearDownTestSuite() { InstallFontEngine(nullptr); }

  void SetUp() override {
    surface = Surface(300, 120, Surface::FromColorRef(RGB(255, 255, 255)));
    dc = CreateSurfaceDC(&surface, POINT{0, 0}, nullptr);
    SetBkMode(dc, TRANSPARENT);
  }
  void TearDown() override {
    DeleteDC(dc);
    for (HFONT f : fonts) DeleteObject(f);
  }
  HFONT Select(const char* face, int height, int weight = FW_NORMAL, bool italic = false, bool underline = false,
               int escapement = 0) {
    LOGFONT lf;
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfEscapement = escapement;
    lf.lfCharSet = GB2312_CHARSET;
    std::strcpy(lf.lfFaceName, face);
    HFONT f = CreateFontIndirect(&lf);
    fonts.push_back(f);
    SelectObject(dc, f);
    return f;
  }
  // The bounding box of non-white pixels (empty when none).
  RECT Ink(const RECT& area) const {
    RECT box{area.right, area.bottom, area.left, area.top};
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if ((surface.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          box.left = std::min<LONG>(box.left, x);
          box.top = std::min<LONG>(box.top, y);
          box.right = std::max<LONG>(box.right, x + 1);
          box.bottom = std::max<LONG>(box.bottom, y + 1);
        }
    if (box.left >= box.right) return RECT{};
    return box;
  }
  int SizeOf(const char* text) {
    SIZE s;
    GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &s);
    return s.cx;
  }

  Surface surface;
  HDC dc = nullptr;
  std::vector<HFONT> fonts;
};

TEST_F(QtFonts, FaceNamesMapToTheInstalledFamilies) {
  struct Case {
    std::u16string face;
    std::u16string family;
  } cases[] = {
      {u"宋体", u"WenQuanYi Micro Hei"},     {u"新宋体", u"WenQuanYi Micro Hei"},
      {u"黑体", u"WenQuanYi Micro Hei"},     {u"微软雅黑", u"WenQuanYi Micro Hei"},
      {u"SimSun", u"WenQuanYi Micro Hei"},   {u"MS Sans Serif", u"DejaVu Sans"},
      {u"Tahoma", u"DejaVu Sans"},           {u"arial", u"DejaVu Sans"},
      {u"Verdana", u"DejaVu Sans"},          {u"Segoe UI", u"DejaVu Sans"},
      {u"Courier New", u"DejaVu Sans Mono"}, {u"Fixedsys", u"DejaVu Sans Mono"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapFaceName(c.face), c.family);
  HFONT f = Select("宋体", -12);
  (void)f;
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  EXPECT_GT(tm.tmHeight, 0);
}

TEST_F(QtFonts, MetricsAddUpForCharacterAndCellHeights) {
  for (const char* face : {"宋体", "Tahoma", "Courier New"}) {
    Select(face, -12);
    TEXTMETRIC tm;
    ASSERT_TRUE(GetTextMetrics(dc, &tm));
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight) << face;
    EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, 12) << face << ": character height";
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    Select(face, 20);
    GetTextMetrics(dc, &tm);
    EXPECT_LE(tm.tmHeight, 20) << face << ": cell height";
    EXPECT_GE(tm.tmHeight, 18) << face;
  }
  Select("Courier New", -12);
  EXPECT_EQ(SizeOf("iiii"), SizeOf("WWWW")) << "fixed pitch";
  Select("宋体", -12);
  EXPECT_EQ(SizeOf("中文"), 2 * SizeOf("中")) << "advances add up";
  EXPECT_GT(SizeOf("中"), SizeOf("a"));
  int normal = SizeOf("Bold text");
  Select("宋体", -12, FW_BOLD);
  EXPECT_GE(SizeOf("Bold text"), normal);
}

TEST_F(QtFonts, DrawnInkStaysInTheMeasuredBox) {
  Select("Tahoma", -14);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT calc{10, 10, 200, 10};
  DrawText(dc, "Hello, world", -1, &calc, DT_CALCRECT | DT_SINGLELINE);
  RECT r{10, 10, 200, 60};
  DrawText(dc, "Hello, world", -1, &r, DT_SINGLELINE);
  RECT ink = Ink(RECT{0, 0, 300, 120});
  ASSERT_NE(ink, RECT{});
  EXPECT_GE(ink.left, calc.left);
  EXPECT_LE(ink.right, calc.right + 1);
  EXPECT_GE(ink.top, calc.top);
  EXPECT_LE(ink.bottom, calc.bottom);
  EXPECT_GT(ink.right - ink.left, (calc.right - calc.left) / 2);
}

TEST_F(QtFonts, ChineseGlyphsAreRealAndDistinct) {
  Select("宋体", -16);
  SetTextColor(dc, RGB(0, 0, 0));
  TextOut(dc, 0, 0, "中", 2);
  TextOut(dc, 50, 0, "文", 2);
  int differ = 0, inked = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      bool a = (surface.Pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
      bool b = (surface.Pixel(50 + x, y) & 0xFFFFFF) != 0xFFFFFF;
      differ += a != b;
      inked += a;
    }
  EXPECT_GT(inked, 10);
  EXPECT_GT(differ, 10) << "not the same missing-glyph box twice";
}

TEST_F(QtFonts, ClippingStylesAndEscapement) {
  Select("Tahoma", -14);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT clip{0, 0, 20, 30};
  ExtTextOut(dc, 0, 0, ETO_CLIPPED, &clip, "MMMMMMMM", 8, nullptr);
  RECT ink = Ink(RECT{0, 0, 300, 120});
  EXPECT_LE(ink.right, 20);
  EXPECT_GT(ink.right, 10);

  surface.Fill(surface.Bounds(), 0xFFFFFFFFu);
  Select("Tahoma", -14, FW_NORMAL, false, true);
  TextOut(dc, 10, 10, "____ abc", 8);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  RECT under = Ink(RECT{0, 0, 300, 120});
  EXPECT_GT(under.right - under.left, SizeOf("____ abc") - 4) << "the underline spans the run";

  surface.Fill(surface.Bounds(), 0xFFFFFFFFu);
  Select("Tahoma", -14, FW_NORMAL, false, false, 900);
  TextOut(dc, 100, 110, "Vertical", 8);
  RECT rotated = Ink(RECT{0, 0, 300, 120});
  EXPECT_GT(rotated.bottom - rotated.top, 2 * (rotated.right - rotated.left)) << "turned a quarter counter-clockwise";
  EXPECT_LE(rotated.bottom, 111);
}

TEST_F(QtFonts, TextOnAMonochromeBitmapIsBlackAndWhite) {
  HDC mem = CreateCompatibleDC(dc);
  HBITMAP mask = CreateBitmap(80, 20, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(mem, mask);
  RECT all{0, 0, 80, 20};
  FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  LOGFONT lf;
  lf.lfHeight = -14;
  std::strcpy(lf.lfFaceName, "Tahoma");
  HFONT f = CreateFontIndirect(&lf);
  SelectObject(mem, f);
  SetBkMode(mem, TRANSPARENT);
  TextOut(mem, 2, 2, "Smooth", 6);
  int black = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 80; ++x) {
      COLORREF c = GetPixel(mem, x, y);
      ASSERT_TRUE(c == RGB(0, 0, 0) || c == RGB(255, 255, 255)) << x << "," << y;
      black += c == RGB(0, 0, 0);
    }
  EXPECT_GT(black, 20);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(mask);
  DeleteObject(f);
}

TEST_F(QtFonts, WordBreakAndEllipsisWithRealMetrics) {
  Select("宋体", -12);
  const char* text = "通讯录 地址 列表 整理 工具 导入 导出";
  RECT r{0, 0, 60, 0};
  int height = DrawText(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK);
  TEXTMETRIC tm;
  GetTextMetrics(dc, &tm);
  EXPECT_GE(height, 3 * tm.tmHeight);
  EXPECT_EQ(height % tm.tmHeight, 0);
  EXPECT_LE(r.right, 60);
  char buffer[128];
  std::strcpy(buffer, text);
  RECT e{0, 0, 80, 20};
  DrawTextEx(dc, buffer, -1, &e, DT_SINGLELINE | DT_END_ELLIPSIS | DT_MODIFYSTRING, nullptr);
  std::string shortened = buffer;
  ASSERT_GE(shortened.size(), 3u);
  EXPECT_EQ(shortened.substr(shortened.size() - 3), "...");
  EXPECT_LE(SizeOf(buffer), 80);
}

}  // namespace
