// Text layout with the fixed test font (exact metrics on every machine): a font of
// lfHeight -12 has height 13, ascent 11, internal leading 1, and every narrow character
// advances 6 pixels, every CJK character 12.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/gdi/gdi.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

class Text : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFontEngine(nullptr);  // The fixed test font.
    dc = CreateSurfaceDC(&surface, POINT{0, 0}, nullptr);
    LOGFONT lf;
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Tahoma");
    font = CreateFontIndirect(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
  }
  void TearDown() override {
    DeleteDC(dc);
    DeleteObject(font);
  }
  COLORREF At(int x, int y) const { return Surface::ToColorRef(surface.Pixel(x, y)) & 0xFFFFFF; }
  // The inked columns of a row, as a string of '#' and '.'.
  std::string Row(int y, int from, int to) const {
    std::string s;
    for (int x = from; x < to; ++x) s += At(x, y) == kWhite ? '.' : '#';
    return s;
  }
  RECT Calc(const char* text, int width, UINT format) {
    RECT r{0, 0, width, 0};
    DrawText(dc, text, -1, &r, format | DT_CALCRECT);
    return r;
  }
  // Draws text with DrawTextEx and returns the (possibly modified) buffer.
  std::string Shorten(const char* text, int width, UINT format) {
    char buffer[128] = {};
    std::strcpy(buffer, text);
    RECT r{0, 0, width, 20};
    DrawTextEx(dc, buffer, -1, &r, format | DT_MODIFYSTRING | DT_SINGLELINE, nullptr);
    return buffer;
  }

  Surface surface{200, 100, Surface::FromColorRef(kWhite)};
  HDC dc = nullptr;
  HFONT font = nullptr;
};

TEST_F(Text, MetricsAndExtents) {
  TEXTMETRIC tm;
  ASSERT_TRUE(GetTextMetrics(dc, &tm));
  EXPECT_EQ(tm.tmHeight, 13);
  EXPECT_EQ(tm.tmAscent, 11);
  EXPECT_EQ(tm.tmDescent, 2);
  EXPECT_EQ(tm.tmInternalLeading, 1);
  EXPECT_EQ(tm.tmAveCharWidth, 6);
  EXPECT_TRUE(tm.tmPitchAndFamily & TMPF_TRUETYPE);
  OUTLINETEXTMETRIC otm;
  EXPECT_EQ(GetOutlineTextMetrics(dc, sizeof otm, &otm), sizeof otm);
  EXPECT_EQ(otm.otmTextMetrics.tmHeight, 13);
  EXPECT_EQ(otm.otmsCharSlopeRun, 0);
  EXPECT_EQ(otm.otmsCharSlopeRise, 1);

  SIZE size;
  GetTextExtentPoint32(dc, "abc", 3, &size);
  EXPECT_EQ(size, (SIZE{18, 13}));
  GetTextExtentPoint32(dc, "中a", 3, &size);
  EXPECT_EQ(size.cx, 18) << "a double-byte character is one wide character";
  GetTextExtentPoint32(dc, u"中a", 2, &size);
  EXPECT_EQ(size.cx, 18);

  // Per byte for narrow text: both bytes of a double-byte character hold its extent.
  int fit = 0, dx[3] = {};
  GetTextExtentExPoint(dc, "中a", 3, 15, &fit, dx, &size);
  EXPECT_EQ(fit, 2);
  EXPECT_EQ(dx[0], 12);
  EXPECT_EQ(dx[1], 12);
  EXPECT_EQ(dx[2], 18);
  SetTextCharacterExtra(dc, 2);
  GetTextExtentPoint32(dc, "abc", 3, &size);
  EXPECT_EQ(size.cx, 24);
}

TEST_F(Text, CalcRectMeasuresLinesAndWordBreaks) {
  struct Case {
    const char* name;
    const char* text;
    int width;
    UINT format;
    RECT want;
  } cases[] = {
      {"single line", "abcd", 100, DT_SINGLELINE, {0, 0, 24, 13}},
      {"line breaks", "a\r\nbbb\ncc", 100, 0, {0, 0, 18, 39}},
      {"trailing break adds no line", "ab\r\n", 100, 0, {0, 0, 12, 13}},
      {"single line keeps breaks in the line", "a\nb", 100, DT_SINGLELINE, {0, 0, 18, 13}},
      {"words wrap", "aaa bbb ccc", 40, DT_WORDBREAK, {0, 0, 18, 39}},
      {"two words fit", "aaa bbb ccc", 42, DT_WORDBREAK, {0, 0, 42, 26}},
      {"long word stays whole", "abcdefghij", 30, DT_WORDBREAK, {0, 0, 60, 13}},
      {"edit control breaks it", "abcdefghij", 30, DT_WORDBREAK | DT_EDITCONTROL, {0, 0, 30, 26}},
      {"CJK breaks between characters", "中文中文", 30, DT_WORDBREAK, {0, 0, 24, 26}},
      {"prefix is not measured", "&File", 100, DT_SINGLELINE, {0, 0, 24, 13}},
      {"double ampersand shows one", "a&&b", 100, DT_SINGLELINE, {0, 0, 18, 13}},
      {"no prefix keeps ampersands", "&File", 100, DT_SINGLELINE | DT_NOPREFIX, {0, 0, 30, 13}},
      {"tabs expand to 8 average chars", "a\tb", 100, DT_SINGLELINE | DT_EXPANDTABS, {0, 0, 54, 13}},
      {"empty text", "", 100, 0, {0, 0, 0, 0}},
      {"empty single line keeps a line's height", "", 100, DT_SINGLELINE, {0, 0, 0, 13}},
  };
  for (const Case& c : cases) EXPECT_EQ(Calc(c.text, c.width, c.format), c.want) << c.name;
  RECT r{0, 0, 100, 0};
  EXPECT_EQ(DrawText(dc, "a\nb", -1, &r, DT_CALCRECT), 26);
  EXPECT_EQ(DrawText(dc, "", 0, &r, DT_CALCRECT), 13);
}

// Narrow text is converted once and kept for the next call with the same text: in a run of
// calls mixing texts of the same byte length, GBK and ASCII, each narrow text draws the ink
// of its wide form.
TEST_F(Text, EachNarrowTextDrawsAsItsWideForm) {
  const struct {
    const char* narrow;
    const char16_t* wide;
  } runs[] = {{"abcd", u"abcd"}, {"中文", u"中文"}, {"abcd", u"abcd"}, {"abdc", u"abdc"},
              {"文中", u"文中"}, {"文中", u"文中"}, {"a中b", u"a中b"}, {"", u""}};
  auto ink = [&](auto text) {
    surface.Fill(surface.Bounds(), Surface::FromColorRef(kWhite));
    RECT box{0, 0, 100, 20};
    DrawText(dc, text, -1, &box, DT_SINGLELINE);
    std::string rows;
    for (int y = 0; y < 13; ++y) rows += Row(y, 0, 30) + "\n";
    return rows;
  };
  for (const auto& r : runs) EXPECT_EQ(ink(r.narrow), ink(r.wide)) << r.narrow;
}

TEST_F(Text, EllipsesShortenWithinTheWidth) {
  struct Case {
    const char* name;
    const char* text;
    int width;
    UINT format;
    const char* want;
  } cases[] = {
      {"end", "abcdefghij", 40, DT_END_ELLIPSIS, "abc..."},
      {"end, fits", "abcdef", 40, DT_END_ELLIPSIS, "abcdef"},
      {"word", "aaa bbbbbbb", 60, DT_WORD_ELLIPSIS, "aaa..."},
      {"path keeps the file name", "c:\\dir\\sub\\file.txt", 90, DT_PATH_ELLIPSIS, "c:\\...\\file.txt"},
      {"end never splits a double-byte character", "中文中文中文", 50, DT_END_ELLIPSIS, "中文..."},
  };
  for (const Case& c : cases) EXPECT_EQ(Shorten(c.text, c.width, c.format), c.want) << c.name;
  RECT r{0, 0, 40, 0};
  DrawText(dc, "abcdefghij", -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_END_ELLIPSIS);
  EXPECT_EQ(r.right, 36) << "the shortened line is measured";
  // Without DT_MODIFYSTRING the caller's text stays as it was.
  char buffer[] = "abcdefghij";
  RECT d{0, 0, 40, 20};
  DrawTextEx(dc, buffer, -1, &d, DT_SINGLELINE | DT_END_ELLIPSIS, nullptr);
  EXPECT_STREQ(buffer, "abcdefghij");
}

TEST_F(Text, AlignmentClippingAndPrefixUnderline) {
  SetTextColor(dc, kRed);
  RECT r{10, 10, 70, 40};
  int h = DrawText(dc, "ab", 2, &r, DT_SINGLELINE | DT_RIGHT | DT_VCENTER);
  // The box of 'a' starts one pixel into its cell; the cell starts at 70 - 12.
  int top = 10 + (30 - 13) / 2;
  EXPECT_EQ(h, top + 13 - 10);
  EXPECT_EQ(At(58, top + 5), kWhite);
  EXPECT_EQ(At(59, top + 5), kRed);
  EXPECT_EQ(At(59, top), kWhite) << "the internal leading row is empty";
  EXPECT_EQ(At(59, top + 1), kRed);
  EXPECT_EQ(At(69, top + 5), kWhite);
  EXPECT_EQ(At(68, top + 5), kRed);

  // Centred and clipped to the rectangle (each glyph box leaves a column free on both sides).
  RECT c{100, 0, 110, 13};
  DrawText(dc, "abcdef", 6, &c, DT_SINGLELINE | DT_CENTER);
  EXPECT_EQ(Row(5, 96, 114), "....####..####....");
  RECT n{100, 20, 110, 33};
  DrawText(dc, "abcdef", 6, &n, DT_SINGLELINE | DT_CENTER | DT_NOCLIP);
  EXPECT_EQ(Row(25, 86, 124), "..####..####..####..####..####..####..");

  // "&File": F is underlined one row below the baseline.
  RECT p{0, 60, 100, 80};
  DrawText(dc, "&File", -1, &p, DT_SINGLELINE);
  EXPECT_EQ(Row(60 + 12, 0, 12), "######......");
  RECT q{0, 80, 100, 100};
  DrawText(dc, "&File", -1, &q, DT_SINGLELINE | DT_HIDEPREFIX);
  EXPECT_EQ(Row(80 + 12, 0, 12), "............");
}

TEST_F(Text, WordBreakDrawsLinesOneBelowTheOther) {
  RECT r{0, 0, 40, 100};
  EXPECT_EQ(DrawText(dc, "aaa bbb ccc", -1, &r, DT_WORDBREAK), 39);
  EXPECT_EQ(Row(5, 0, 24), ".####..####..####.......");
  EXPECT_EQ(Row(18, 0, 24), ".####..####..####.......");
  EXPECT_EQ(Row(31, 0, 24), ".####..####..####.......");
  EXPECT_EQ(Row(44, 0, 24), "........................");
}

TEST_F(Text, TextOutAlignmentAndOpaqueBackground) {
  SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
  TextOut(dc, 30, 20, "ab", 2);
  // Cell from x 18 to 30, top at 20 - ascent 11.
  EXPECT_EQ(At(19, 9), kWhite);
  EXPECT_EQ(At(19, 10), kBlack);
  EXPECT_EQ(At(28, 19), kBlack);
  EXPECT_EQ(At(29, 19), kWhite);
  EXPECT_EQ(At(28, 20), kWhite) << "baseline row is below the glyph box";

  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_UPDATECP);
  MoveToEx(dc, 50, 0, nullptr);
  TextOut(dc, 0, 0, "abc", 3);
  POINT cp;
  GetCurrentPositionEx(dc, &cp);
  EXPECT_EQ(cp, (POINT{68, 0}));
  EXPECT_EQ(At(51, 5), kBlack);
  SetTextAlign(dc, TA_LEFT | TA_TOP);

  // ETO_OPAQUE fills the rectangle with the background colour; ETO_CLIPPED clips to it.
  SetBkColor(dc, kRed);
  RECT box{100, 40, 110, 60};
  ExtTextOut(dc, 100, 40, ETO_OPAQUE | ETO_CLIPPED, &box, "abcd", 4, nullptr);
  EXPECT_EQ(At(100, 59), kRed);
  EXPECT_EQ(At(101, 45), kBlack);
  EXPECT_EQ(At(112, 45), kWhite) << "clipped";
  // Explicit advances; the two bytes of a double-byte character add up.
  int dx[4] = {10, 10, 5, 5};
  ExtTextOut(dc, 0, 70, 0, nullptr, "ab中", 4, dx);
  EXPECT_EQ(Row(75, 0, 30), ".########..########..########.");
}

TEST_F(Text, DrawTextExMarginsAndTabLength) {
  DRAWTEXTPARAMS params;
  params.iLeftMargin = 5;
  params.iRightMargin = 7;
  params.iTabLength = 2;
  char text[] = "a\tb";
  RECT r{0, 0, 100, 0};
  DrawTextEx(dc, text, -1, &r, DT_CALCRECT | DT_SINGLELINE | DT_EXPANDTABS, &params);
  EXPECT_EQ(r.right, 5 + 12 + 6 + 7) << "margins around a tab stop of 2 average characters";
  EXPECT_EQ(params.uiLengthDrawn, 3u);
  RECT d{0, 0, 100, 20};
  DrawTextEx(dc, text, -1, &d, DT_SINGLELINE | DT_EXPANDTABS | DT_RIGHT, &params);
  EXPECT_EQ(Row(5, 70, 100), "......####........####........") << "right-aligned inside the right margin";
  // DT_TABSTOP carries the tab length in bits 8..15, in place of the flags kept there
  // (here 4, which would otherwise read as DT_NOCLIP).
  RECT t{0, 40, 100, 60};
  DrawText(dc, "a\tb", -1, &t, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
  EXPECT_EQ(Row(45, 0, 30), ".####....................####.");
}

TEST_F(Text, OpaqueModeFillsBehindDrawnText) {
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, kRed);
  RECT r{0, 0, 100, 20};
  DrawText(dc, "ab", -1, &r, DT_SINGLELINE);
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(11, 12), kRed);
  EXPECT_EQ(At(12, 0), kWhite);
  EXPECT_EQ(At(0, 13), kWhite);
}

}  // namespace
