// The display order of a line read right to left: what moves, what stays, what mirrors.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/ui/gdi/gdi.h"
#include "platform/ui/gdi/reading_order.h"
#include "platform/ui/gdi/surface.h"

namespace {

std::u16string Shown(const std::u16string& line) {
  std::vector<bool> reversed;
  const std::vector<size_t> order = RightToLeftDisplayOrder(line, &reversed);
  std::u16string out;
  for (size_t i : order) out += reversed[i] ? MirroredChar(line[i]) : line[i];
  return out;
}

TEST(ReadingOrder, NeutralsAtTheEndsAndLeadingDigitsReadRightToLeft) {
  const struct {
    std::u16string line, shown;
    const char* why;
  } cases[] = {
      {u"abc", u"abc", "letters alone stay"},
      {u"abc.", u".abc", "a closing full stop goes to the left"},
      {u"-abc", u"abc-", "a leading sign goes to the right"},
      {u"abc def", u"abc def", "a blank between letters stays"},
      {u"(abc)", u"(abc)", "brackets move and mirror, so they still enclose"},
      {u"abc 123", u"abc 123", "digits after letters read with them"},
      {u"123 abc", u"abc 123", "leading digits read right to left"},
      {u"\u90ae\u5740!", u"!\u90ae\u5740", "CJK reads as letters"},
      {u"", u"", "nothing"},
      {u"...", u"...", "neutrals alone"},
  };
  for (const auto& c : cases) EXPECT_EQ(Shown(c.line), c.shown) << c.why;
}

// DrawText with DT_RTLREADING draws in that order: the closing blank of "ab " lands left of
// the letters (the fixed test font draws a box per character, none for a blank, 6 pixels
// apart).
TEST(ReadingOrder, DrawTextDrawsInDisplayOrder) {
  InstallFontEngine(nullptr);
  auto inkColumns = [](UINT extra) {
    Surface surface{40, 16, Surface::FromColorRef(RGB(255, 255, 255))};
    HDC dc = CreateSurfaceDC(&surface, POINT{0, 0}, nullptr);
    LOGFONT lf{};
    lf.lfHeight = -12;
    std::strcpy(lf.lfFaceName, "Tahoma");
    HFONT font = CreateFontIndirect(&lf);
    SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    RECT r{0, 0, 40, 16};
    DrawText(dc, "ab ", 3, &r, DT_NOPREFIX | DT_SINGLELINE | extra);
    std::vector<bool> ink(18);
    for (int x = 0; x < 18; ++x)
      for (int y = 0; y < 16; ++y)
        if ((Surface::ToColorRef(surface.Pixel(x, y)) & 0xFFFFFF) != RGB(255, 255, 255))
          ink[static_cast<size_t>(x)] = true;
    DeleteDC(dc);
    DeleteObject(font);
    return ink;
  };
  // The blank's cell holds the least ink.
  auto sparsest = [](const std::vector<bool>& ink) {
    int best = 0, least = 99;
    for (int cell = 0; cell < 3; ++cell) {
      int n = 0;
      for (int x = cell * 6; x < cell * 6 + 6; ++x) n += ink[static_cast<size_t>(x)];
      if (n < least) least = n, best = cell;
    }
    return best;
  };
  EXPECT_EQ(sparsest(inkColumns(0)), 2) << "left to right: the blank comes last";
  EXPECT_EQ(sparsest(inkColumns(DT_RTLREADING)), 0) << "right to left: the blank comes first";
}

}  // namespace
