// Colour reduction: ditherers, the octree quantizer, the reduction methods and the
// device-independent bitmap writer.
#include <gtest/gtest.h>

#include <utility>

#include "gif/color_lookup.h"
#include "gif/color_reduction.h"
#include "gif/ditherers.h"
#include "platform/classes/object.h"

namespace {

std::unique_ptr<TBitmap> Filled(int w, int h, const std::vector<TColor>& colors) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b->GetCanvas()->SetPixel(x, y, colors[static_cast<std::size_t>(y * w + x) % colors.size()]);
  return b;
}

std::vector<PALETTEENTRY> Entries(TBitmap& b) {
  std::vector<PALETTEENTRY> e;
  for (const RGBQUAD& q : b.GetColorTable()) e.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, 0});
  return e;
}

TEST(Ditherers, UniformWebSafeColourMakesNoError) {
  TNetscapeColorLookup lookup;
  for (int kind = dkNearest; kind <= dkBurkes; ++kind) {
    auto d = CreateDitherer(static_cast<TGIFDitherKind>(kind), 7, &lookup);
    for (int row = 0; row < 5; ++row) {
      int r, g, b, seen = 0;
      while (d->Column() >= 0 && d->Column() < 7) {
        EXPECT_EQ(d->MapPixel(102, 51, 204, r, g, b), 2 * 36 + 1 * 6 + 4) << "kind " << kind;
        ++seen;
      }
      EXPECT_EQ(seen, 7);
      d->NextRow();
    }
  }
}

TEST(Ditherers, OnePixelWideAlternatesDirection) {
  TGrayScaleLookup lookup;
  TFloydSteinbergDitherer d(1, &lookup);
  int r, g, b;
  for (int row = 0; row < 4; ++row) {
    EXPECT_EQ(d.Column(), 0);
    EXPECT_EQ(d.Direction(), row % 2 == 0 ? 1 : -1);
    d.MapPixel(10, 10, 10, r, g, b);
    d.NextRow();
  }
}

TEST(Ditherers, ErrorDiffusionKeepsTheAverage) {
  // 50% grey on black and white: error diffusion alternates, nearest picks one side.
  TMonochromeLookup lookup;
  for (int kind = dkFloydSteinberg; kind <= dkBurkes; ++kind) {
    auto d = CreateDitherer(static_cast<TGIFDitherKind>(kind), 16, &lookup);
    int whites = 0, r, g, b;
    for (int row = 0; row < 16; ++row) {
      while (d->Column() >= 0 && d->Column() < 16) whites += d->MapPixel(128, 128, 128, r, g, b);
      d->NextRow();
    }
    EXPECT_NEAR(whites, 128, 16) << "kind " << kind;
  }
}

TEST(FastLookup, TiesGoToTheLowerIndexAndCellsRemember) {
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palNumEntries = 3;
  lp->palPalEntry[0] = {0, 0, 0, 0};
  lp->palPalEntry[1] = {100, 0, 0, 0};
  lp->palPalEntry[2] = {200, 0, 0, 0};
  HPALETTE palette = CreatePalette(lp);
  TFastColorLookup lookup(palette);
  int r, g, b;
  EXPECT_EQ(lookup.Lookup(150, 0, 0, r, g, b), 1);  // 50 from 1 and 2: the lower wins
  EXPECT_EQ(lookup.Lookup(151, 0, 0, r, g, b), 1);  // same 15-bit cell: the same answer
  EXPECT_EQ(lookup.Lookup(199, 0, 0, r, g, b), 2);
  DeleteObject(palette);
}

// Lookups and ditherers are objects of the class hierarchy: an owner can hold and name them
// through the root class.
TEST(ColorLookupsAndDitherers, AreObjects) {
  TNetscapeColorLookup web;
  TGrayScaleLookup gray;
  TMonochromeLookup mono;
  TFastColorLookup fast(nullptr);
  const std::pair<TColorLookup*, const char*> lookups[] = {
      {&web, "TNetscapeColorLookup"}, {&gray, "TGrayScaleLookup"}, {&mono, "TMonochromeLookup"}, {&fast, "TFastColorLookup"}};
  for (const auto& [lookup, name] : lookups) {
    TObject* object = dynamic_cast<TObject*>(lookup);
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->ClassName(), name);
  }
  const std::pair<TGIFDitherKind, const char*> ditherers[] = {
      {dkNearest, "TDitherEngine"}, {dkFloydSteinberg, "TFloydSteinbergDitherer"}, {dkStucki, "TStuckiDitherer"},
      {dkSierra, "TSierraDitherer"}, {dkJarvisJudiceNinke, "TJaJuNiDitherer"}, {dkStevensonArce, "TSteveArcheDitherer"},
      {dkBurkes, "TBurkesDitherer"}};
  for (const auto& [kind, name] : ditherers) {
    std::unique_ptr<TDitherEngine> d = CreateDitherer(kind, 4, &web);
    TObject* object = dynamic_cast<TObject*>(d.get());
    ASSERT_NE(object, nullptr) << name;
    EXPECT_EQ(object->ClassName(), name);
  }
}

TEST(Reduction, Methods) {
  auto red = Filled(5, 3, {0x0000FF});
  auto web = ReduceBitmapColors(red.get(), grWebSafe, dkNearest, 8, nullptr);
  ASSERT_EQ(web->GetPixelFormat(), pf8bit);
  EXPECT_EQ(static_cast<std::uint8_t*>(web->GetScanLine(2))[4], 180);

  auto three = Filled(6, 2, {0x0000FF, 0x00FF00, 0xFF0000});
  auto quantized = ReduceBitmapColors(three.get(), grQuantize, dkNearest, 4, nullptr);
  const auto entries = Entries(*quantized);
  // The octree walks children in bit order: blue (001) before green (010) before red (100).
  EXPECT_EQ(entries[0].peBlue, 255);
  EXPECT_EQ(entries[1].peGreen, 255);
  EXPECT_EQ(entries[2].peRed, 255);
  EXPECT_EQ(three->GetPixelFormat(), pf24bit);

  auto windows = ReduceBitmapColors(three.get(), grQuantizeWindows, dkNearest, 8, nullptr);
  const auto w = Entries(*windows);
  ASSERT_EQ(w.size(), 256u);
  HPALETTE stock = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
  PALETTEENTRY system[20];
  ASSERT_EQ(GetPaletteEntries(stock, 0, 20, system), 20u);
  EXPECT_EQ(w[9].peRed, system[9].peRed);
  EXPECT_EQ(w[246].peGreen, system[10].peGreen);

}

// The octree may fold to fewer colours than the palette holds: every pixel still takes one
// of the colours the octree made, never a spare entry of the palette.
TEST(Reduction, QuantizedPixelsTakeTheOctreesColours) {
  const struct {
    const char* name;
    int depth;
    std::vector<TColor> expected;  // per pixel of the red, green, blue image
  } cases[] = {
      {"folded to one colour", 1, {0x555555, 0x555555, 0x555555}},
      {"room for every colour", 4, {0x0000FF, 0x00FF00, 0xFF0000}},
  };
  auto three = Filled(3, 1, {0x0000FF, 0x00FF00, 0xFF0000});
  for (const auto& c : cases) {
    auto reduced = ReduceBitmapColors(three.get(), grQuantize, dkNearest, c.depth, nullptr);
    const auto entries = Entries(*reduced);
    const auto* row = static_cast<const std::uint8_t*>(reduced->GetScanLine(0));
    for (int x = 0; x < 3; ++x) {
      const PALETTEENTRY& e = entries[row[x]];
      EXPECT_EQ(static_cast<TColor>(e.peRed | e.peGreen << 8 | e.peBlue << 16), c.expected[x]) << c.name << " pixel " << x;
    }
  }
}

// Nothing to reduce to, or no way to choose pixels: the result is an empty bitmap.
TEST(Reduction, WithoutAPaletteOrKnownStepsTheResultIsEmpty) {
  auto three = Filled(6, 2, {0x0000FF, 0x00FF00, 0xFF0000});
  LOGPALETTE none{0x300, 0, {}};
  HPALETTE empty = CreatePalette(&none);
  const struct {
    const char* name;
    TGIFReduction method;
    TGIFDitherKind dither;
    HPALETTE palette;
  } cases[] = {
      {"custom palette without one", grCustomPalette, dkNearest, nullptr},
      {"custom palette of no entries", grCustomPalette, dkNearest, empty},
      {"unknown method", static_cast<TGIFReduction>(42), dkNearest, nullptr},
      {"unknown dither kind", grWebSafe, static_cast<TGIFDitherKind>(9), nullptr},
  };
  for (const auto& c : cases) {
    std::unique_ptr<TBitmap> result;
    try {
      result = ReduceBitmapColors(three.get(), c.method, c.dither, 8, c.palette);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.name << ": raised \"" << e.Message << "\"";
      continue;
    }
    EXPECT_TRUE(result->GetEmpty()) << c.name;
  }
  DeleteObject(empty);
}

// A result of more than 500,000 pixels starts at 1 bit per pixel; a reduction that stops
// early shows it. A result of exactly 500,000 keeps the new bitmap's format, and a
// reduction that runs to the end gives 8 bits either way.
TEST(Reduction, LargeResultStartsAtOneBit) {
  const struct {
    int w, h;
    TPixelFormat early;
  } cases[] = {{1000, 500, TBitmap().GetPixelFormat()}, {166667, 3, pf1bit}, {1001, 500, pf1bit}, {2, 2, TBitmap().GetPixelFormat()}};
  for (const auto& c : cases) {
    TBitmap source;
    source.SetPixelFormat(pf24bit);
    source.SetSize(c.w, c.h);
    auto stopped = ReduceBitmapColors(&source, grCustomPalette, dkNearest, 8, nullptr);
    EXPECT_EQ(stopped->GetPixelFormat(), c.early) << c.w << "x" << c.h;
    EXPECT_TRUE(stopped->GetEmpty()) << c.w << "x" << c.h;
    auto whole = ReduceBitmapColors(&source, grMonochrome, dkNearest, 8, nullptr);
    EXPECT_EQ(whole->GetPixelFormat(), pf8bit) << c.w << "x" << c.h;
    EXPECT_EQ(whole->GetWidth(), c.w);
  }
}

// grQuantize makes a palette of 2^depth entries, and the reduced bitmap's colour table is
// exactly that palette (no zero entries after it, which an importing frame would take for
// black colours). Depth 0 asks for a single colour, the average of the picture.
TEST(Reduction, QuantizedPaletteHasTwoToTheDepthEntries) {
  const struct {
    int depth;
    std::size_t entries;
  } cases[] = {{0, 1}, {1, 2}, {2, 4}, {4, 16}};
  auto three = Filled(3, 1, {0x0000FF, 0x00FF00, 0xFF0000});
  for (const auto& c : cases) {
    auto reduced = ReduceBitmapColors(three.get(), grQuantize, dkNearest, c.depth, nullptr);
    const auto entries = Entries(*reduced);
    ASSERT_EQ(entries.size(), c.entries) << "depth " << c.depth;
    const PALETTEENTRY& last = entries[c.entries - 1];
    EXPECT_NE(last.peRed | last.peGreen | last.peBlue, 0) << "depth " << c.depth;
  }
}

// An empty picture reaches the bitmap writer, which refuses it; only the reductions that
// stop before the writer (grNone, no palette) give an empty bitmap.
TEST(Reduction, EmptyPictureIsRefusedByTheWriter) {
  const struct {
    TGIFReduction method;
    bool raises;
  } cases[] = {{grWebSafe, true}, {grQuantize, true}, {grMonochrome, true}, {grNone, false}, {grCustomPalette, false}};
  TBitmap empty;
  for (const auto& c : cases) {
    try {
      auto result = ReduceBitmapColors(&empty, c.method, dkFloydSteinberg, 8, nullptr);
      EXPECT_FALSE(c.raises) << "method " << static_cast<int>(c.method) << " returned";
      EXPECT_TRUE(result->GetEmpty()) << "method " << static_cast<int>(c.method);
    } catch (const GIFException& e) {
      EXPECT_TRUE(c.raises) << "method " << static_cast<int>(c.method) << " raised";
      EXPECT_EQ(e.Message, "Invalid image dimensions");
    }
  }
}

TEST(Reduction, OctreeFoldsToTheLimit) {
  TColorQuantizer q(4, 8);
  for (int i = 0; i < 64; ++i) q.AddColor(i * 4, 255 - i * 4, (i * 37) & 255);
  EXPECT_LE(q.LeafCount(), 4);
  EXPECT_EQ(q.ColorTable().size(), static_cast<std::size_t>(q.LeafCount()));
}

TEST(DIBWriter, RefusesBadFormatsAndSizes) {
  TBitmap b;
  EXPECT_THROW(TDIBWriter(&b, nullptr, 4, 4, pf4bit), GIFException);
  EXPECT_THROW(TDIBWriter(&b, nullptr, 0, 4, pf8bit), GIFException);
  TDIBWriter writer(&b, nullptr, 2, 3, pf8bit);
  EXPECT_EQ(writer.Stride(), 4);
  EXPECT_THROW(writer.GetScanline(2), EInvalidGraphicOperation);
}

// The writer keeps its rows bottom-up, as a device-independent bitmap does: row y lies at
// (height - 1 - y) strides from the start, and the bitmap still gets them top row first.
TEST(DIBWriter, RowsLieBottomUp) {
  TBitmap b;
  {
    TDIBWriter writer(&b, nullptr, 3, 2, pf8bit);
    auto* top = static_cast<std::uint8_t*>(writer.GetScanline(0));
    auto* bottom = static_cast<std::uint8_t*>(writer.GetScanline(2));
    EXPECT_EQ(top - bottom, 2 * writer.Stride());
    EXPECT_EQ(static_cast<std::uint8_t*>(writer.GetScanline(1)) - bottom, writer.Stride());
    for (int y = 0; y < 3; ++y) static_cast<std::uint8_t*>(writer.GetScanline(y))[1] = static_cast<std::uint8_t>(10 + y);
  }
  for (int y = 0; y < 3; ++y) EXPECT_EQ(static_cast<std::uint8_t*>(b.GetScanLine(y))[1], 10 + y) << "row " << y;
}

}  // namespace
