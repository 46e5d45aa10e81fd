// Button faces: the cache's sharing, the geometry of glyphs and halves in pixels, and the
// arithmetic of colours, sizes and check-box placement.
#include "grid/editors/button_faces.h"

#include <gtest/gtest.h>

#include "platform/ui/gdi/colors.h"
#include "platform/ui/gdi/gdi.h"
#include "platform/ui/graphics/imagelist.h"
#include "platform/ui/window/themes.h"

namespace {

class ButtonFacesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetThemesEnabled(false);
    FlushButtonsBitmapCache();
  }
  void TearDown() override {
    SetThemesEnabled(true);
    FlushButtonsBitmapCache();
  }
  // A bitmap w x h filled with clRed.
  static std::unique_ptr<TBitmap> Canvas(Integer w, Integer h) {
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    b->GetCanvas()->GetBrush()->SetColor(clRed);
    b->GetCanvas()->FillRect(TRect{0, 0, w, h});
    return b;
  }
  // The columns of row y whose pixel has color, as a string of 'x' and '.'.
  static std::string Row(TBitmap* b, Integer y, TColor color, Integer from, Integer to) {
    std::string s;
    for (Integer x = from; x < to; ++x) s += b->GetCanvas()->GetPixel(x, y) == static_cast<TColor>(ColorToRGB(color)) ? 'x' : '.';
    return s;
  }
};

TEST_F(ButtonFacesTest, EqualLooksShareOneCachedFaceUntilFlushed) {
  auto b = Canvas(40, 20);
  DrawEditButtonFace(b->GetCanvas(), TRect{0, 0, 16, 20}, clWindow, cbUnchecked, true, false, false, 0, bfkDropDown);
  DrawEditButtonFace(b->GetCanvas(), TRect{20, 0, 36, 20}, clWindow, cbUnchecked, true, false, false, 0, bfkDropDown);
  EXPECT_EQ(ButtonsBitmapCache().Count(), 1);
  DrawEditButtonFace(b->GetCanvas(), TRect{0, 0, 16, 20}, clWindow, cbUnchecked, true, true, false, 0, bfkDropDown);
  EXPECT_EQ(ButtonsBitmapCache().Count(), 2);
  FlushButtonsBitmapCache();
  EXPECT_EQ(ButtonsBitmapCache().Count(), 0);
  DrawEditButtonFace(b->GetCanvas(), TRect{0, 0, 16, 20}, clWindow, cbUnchecked, true, true, false, 0, bfkDropDown);
  EXPECT_EQ(ButtonsBitmapCache().Count(), 1);
}

TEST_F(ButtonFacesTest, UpDownHalvesLeaveTheOddMiddleRowInTheBackground) {
  for (bool themed : {false, true}) {
    SetThemesEnabled(themed);
    auto b = Canvas(15, 21);
    DrawEditButtonFace(b->GetCanvas(), TRect{0, 0, 15, 21}, clLime, cbUnchecked, true, false, false, 0, bfkUpDown);
    EXPECT_EQ(Row(b.get(), 10, clLime, 0, 15), std::string(15, 'x')) << themed;
    EXPECT_EQ(Row(b.get(), 9, clLime, 0, 15), std::string(15, '.')) << themed;
    EXPECT_EQ(Row(b.get(), 11, clLime, 0, 15), std::string(15, '.')) << themed;
  }
  auto even = Canvas(15, 20);
  DrawEditButtonFace(even->GetCanvas(), TRect{0, 0, 15, 20}, clLime, cbUnchecked, true, false, false, 0, bfkUpDown);
  for (Integer y = 0; y < 20; ++y) EXPECT_EQ(Row(even.get(), y, clLime, 0, 15), std::string(15, '.')) << y;
}

// The quiet flat look (flat, not hot, no themes) shrinks each half by a pixel: the rows
// between the drawn halves take the background, and no row of either half does.
TEST_F(ButtonFacesTest, QuietFlatUpDownFillsOnlyTheRowsBetweenTheHalves) {
  struct Case {
    Integer height;
    Integer firstGap, lastGap;  // the background rows between the halves
  };
  const Case cases[] = {{20, 9, 10}, {21, 9, 11}};
  for (const Case& c : cases) {
    auto b = Canvas(15, c.height);
    DrawEditButtonFace(b->GetCanvas(), TRect{0, 0, 15, c.height}, clLime, cbUnchecked, true, false, true, 0,
                       bfkUpDown);
    for (Integer y = 1; y < c.height - 1; ++y) {
      const bool gap = y >= c.firstGap && y <= c.lastGap;
      EXPECT_EQ(Row(b.get(), y, clLime, 1, 14), std::string(13, gap ? 'x' : '.')) << c.height << " row " << y;
    }
    EXPECT_EQ(Row(b.get(), 0, clLime, 0, 15), std::string(15, 'x')) << "the frame";
  }
}

TEST_F(ButtonFacesTest, EllipsisDotsSizeAndSpacingFollowTheGlyphArea) {
  struct Case {
    Integer side;  // the face; the glyph area is 4 pixels smaller
    Integer row;
    const char* dots;  // columns 0 .. side of that row
  };
  const Case cases[] = {
      {16, 7, "...xx..xx..xx..."},  // 12 x 12: side 2, gap 2
      {15, 6, "...xx.xx.xx...."},   // 11 x 11: side 2, gap 1
      {11, 5, "...x.x.x..."},       // 7 x 7: side 1, gap 1
  };
  for (const Case& c : cases) {
    auto b = Canvas(c.side, c.side);
    DrawButtonFaceKind(b->GetCanvas()->GetHandle(), bfkEllipsis, TRect{0, 0, c.side, c.side}, 0, false, false, false, true);
    EXPECT_EQ(Row(b.get(), c.row, clBtnText, 0, c.side), c.dots) << c.side;
  }
}

TEST_F(ButtonFacesTest, CheckBoxPlacementByAlignmentAndLayout) {
  struct Case {
    TRect client;
    TAlignment alignment;
    TTextLayout layout;
    TRect expected;
  };
  const Case cases[] = {
      {{0, 0, 40, 20}, taCenter, tlBottom, {14, 7, 27, 20}},
      {{0, 0, 40, 20}, taCenter, tlCenter, {14, 4, 27, 17}},
      {{0, 0, 40, 20}, taLeftJustify, tlTop, {0, 0, 13, 13}},
      {{0, 0, 40, 20}, taRightJustify, tlTop, {27, 0, 40, 13}},
      {{5, 5, 15, 12}, taCenter, tlCenter, {5, 5, 15, 12}},  // smaller than the glyph
  };
  for (const Case& c : cases) {
    const TRect r = PlaceCheckBoxRect(c.client, c.alignment, c.layout);
    EXPECT_EQ((std::array{r.left, r.top, r.right, r.bottom}),
              (std::array{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
  }
}

// A check box takes the centred square of the cell's smaller side; the one pixel that
// cannot be split stays free at the right (or the bottom).
TEST_F(ButtonFacesTest, CheckBoxSquareLeavesTheOddPixelRightOrBelow) {
  struct Case {
    Integer w, h;
    const char* columns;  // row 6 from the left: x face, . free
    const char* rows;     // column 6 from the top
  };
  const Case cases[] = {
      {14, 13, "xxxxxxxxxxxxx.", "xxxxxxxxxxxxx"},
      {15, 13, ".xxxxxxxxxxxxx.", "xxxxxxxxxxxxx"},
      {13, 14, "xxxxxxxxxxxxx", "xxxxxxxxxxxxx."},
  };
  for (bool themed : {false, true}) {
    SetThemesEnabled(themed);
    for (const Case& c : cases) {
      auto b = Canvas(c.w, c.h);
      DrawEditButtonFace(b->GetCanvas(), TRect{0, 0, c.w, c.h}, clLime, cbChecked, true, false, false, 0, bfkCheckBox);
      std::string columns, rows;
      for (Integer x = 0; x < c.w; ++x) columns += b->GetCanvas()->GetPixel(x, 6) == clRed ? '.' : 'x';
      for (Integer y = 0; y < c.h; ++y) rows += b->GetCanvas()->GetPixel(6, y) == clRed ? '.' : 'x';
      EXPECT_EQ(columns, c.columns) << themed << " " << c.w << "x" << c.h;
      EXPECT_EQ(rows, c.rows) << themed << " " << c.w << "x" << c.h;
    }
  }
}

TEST_F(ButtonFacesTest, ColourAndSizeArithmeticRoundsHalfToEven) {
  EXPECT_EQ(MixColors(clBlack, clWhite, 50), static_cast<TColor>(0x808080));
  EXPECT_EQ(MixColors(clBlack, clWhite, 0), clBlack);
  EXPECT_EQ(MixColors(clBlack, clWhite, 100), static_cast<TColor>(0xFFFFFF));
  EXPECT_EQ(EditButtonHeightForWidth(13, true), 20);
  EXPECT_EQ(EditButtonHeightForWidth(15, true), 22);
  EXPECT_EQ(EditButtonHeightForWidth(15, false), 15);
  const Integer w = MeasureFlatEditButtonWidth();
  EXPECT_EQ(w % 2, 1);  // classic: odd
  EXPECT_LE(w, GetSystemMetrics(SM_CXVSCROLL));
}

TEST_F(ButtonFacesTest, VerticalGradientRunsFromTopToBottomColour) {
  auto b = Canvas(4, 3);
  FillVerticalGradient(b->GetCanvas(), TRect{0, 0, 4, 3}, clBlack, clWhite);
  EXPECT_EQ(b->GetCanvas()->GetPixel(1, 0), clBlack);
  EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), static_cast<TColor>(0x808080));
  EXPECT_EQ(b->GetCanvas()->GetPixel(1, 2), static_cast<TColor>(0xFFFFFF));
  auto flat = Canvas(4, 1);
  FillVerticalGradient(flat->GetCanvas(), TRect{0, 0, 4, 1}, clBlack, clWhite);
  EXPECT_EQ(flat->GetCanvas()->GetPixel(1, 0), clRed);
}

// A 19 x 19 expander (kind 0: box, lines up, right and down) leaves dots every other pixel
// in the shadow colour, the canvas's pen just set, on each of its three branch lines.
TEST_F(ButtonFacesTest, TreeBranchLinesAreDottedInTheShadowColour) {
  auto b = Canvas(19, 19);
  DrawTreeElement(b->GetCanvas(), TRect{0, 0, 19, 19}, 0, false, 1.0, 1.0, false);
  EXPECT_EQ(Row(b.get(), 9, clBtnShadow, 14, 19), ".x.x.");
  std::string up, down;
  for (Integer y = 0; y < 5; ++y) up += b->GetCanvas()->GetPixel(9, y) == static_cast<TColor>(ColorToRGB(clBtnShadow)) ? 'x' : '.';
  for (Integer y = 14; y < 19; ++y) down += b->GetCanvas()->GetPixel(9, y) == static_cast<TColor>(ColorToRGB(clBtnShadow)) ? 'x' : '.';
  EXPECT_EQ(up, ".x.x.");
  EXPECT_EQ(down, ".x.x.");
}

// A closed expander's plus crosses its minus line in the middle, also when the box is
// shifted a pixel left.
TEST_F(ButtonFacesTest, ThePlusBarCrossesTheMinusLineInItsMiddle) {
  struct Case {
    bool shiftLeft;
    const char* minus;  // row 9, columns 4 to 14
    const char* bar;    // row 7
  };
  const Case cases[] = {
      {false, "...xxxxx...", ".....x....."},
      {true, "..xxxxx....", "....x......"},
  };
  for (const Case& c : cases) {
    auto b = Canvas(19, 19);
    DrawTreeElement(b->GetCanvas(), TRect{0, 0, 19, 19}, 4, c.shiftLeft, 1.0, 1.0, false);
    EXPECT_EQ(Row(b.get(), 9, clWindowText, 4, 15), c.minus) << c.shiftLeft;
    EXPECT_EQ(Row(b.get(), 7, clWindowText, 4, 15), c.bar) << c.shiftLeft;
  }
}

// A selected image is blended half with the highlight colour whatever blend colour its
// list keeps; unselected it is drawn as it is.
TEST_F(ButtonFacesTest, ASelectedImageBlendsWithTheHighlightColour) {
  const COLORREF hi = ColorToRGB(clHighlight);
  const TColor blended = static_cast<TColor>(RGB(GetRValue(hi) / 2, GetGValue(hi) / 2, GetBValue(hi) / 2));
  struct Case {
    TColor listBlend;
    bool selected;
    TColor expected;  // of a black image
  };
  const Case cases[] = {{clNone, true, blended}, {clLime, true, blended}, {clDefault, true, blended}, {clNone, false, clBlack}};
  for (const Case& c : cases) {
    TCustomImageList images(4, 4);
    auto black = Canvas(4, 4);
    black->GetCanvas()->GetBrush()->SetColor(clBlack);
    black->GetCanvas()->FillRect(TRect{0, 0, 4, 4});
    images.Add(black.get(), nullptr);
    images.SetBlendColor(c.listBlend);
    auto b = Canvas(8, 8);
    DrawImageCentered(b->GetCanvas(), TRect{0, 0, 8, 8}, &images, c.selected, 0);
    const TColor got = b->GetCanvas()->GetPixel(3, 3);
    EXPECT_LE(std::abs(GetRValue(got) - GetRValue(c.expected)) + std::abs(GetGValue(got) - GetGValue(c.expected)) +
                  std::abs(GetBValue(got) - GetBValue(c.expected)),
              3)
        << c.listBlend << " " << c.selected << " got " << std::hex << got;
    EXPECT_EQ(b->GetCanvas()->GetPixel(1, 1), clRed) << "outside the image";
    EXPECT_EQ(images.GetBlendColor(), c.listBlend) << "the list keeps its own";
  }
}

}  // namespace

namespace {

// A negative size is an empty face: it shares the entry of the zero size instead of
// adding one entry per negative value to a cache that is never trimmed.
TEST(ButtonsBitmapCacheKeys, NegativeSizesShareTheEntryOfSizeZero) {
  FlushButtonsBitmapCache();
  const std::pair<Integer, Integer> sizes[] = {{0, 4}, {-3, 4}, {-7, 4}, {-1, -1}, {0, 0}};
  for (auto [w, h] : sizes) {
    TButtonFaceKeyEh key;
    key.Width = w;
    key.Height = h;
    EXPECT_EQ(ButtonsBitmapCache().GetButtonBitmap(key)->GetWidth(), 0) << w;
  }
  EXPECT_EQ(ButtonsBitmapCache().Count(), 2);  // 0 x 4 and 0 x 0
  FlushButtonsBitmapCache();
}

}  // namespace
