#include "platform/ui/graphics/graphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/classes/memory_stream.h"
#include "platform/ui/graphics/bitmap.h"
#include "platform/ui/graphics/graphics_colors.h"
#include "platform/ui/testing/ui_test.h"
#include "platform/ui/window/paint.h"

namespace {

// A colour bitmap of the given size and format, all white.
std::unique_ptr<TBitmap> MakeBitmap(int w, int h, TPixelFormat f = pf24bit) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(f);
  b->SetSize(w, h);
  return b;
}

struct FormatCase {
  TPixelFormat Format;
  int Bits;
};

TColor At(TBitmap& b, int x, int y) { return b.GetCanvas()->GetPixel(x, y); }

std::vector<std::uint8_t> Bytes(TMemoryStream& s) {
  const auto* p = static_cast<const std::uint8_t*>(s.Memory());
  return std::vector<std::uint8_t>(p, p + s.GetSize());
}

void LoadBytes(TBitmap& b, const std::vector<std::uint8_t>& bytes) {
  TMemoryStream s;
  if (!bytes.empty()) s.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  s.SetPosition(0);
  b.LoadFromStream(s);
}

std::vector<std::uint8_t> SaveBytes(TBitmap& b) {
  TMemoryStream s;
  b.SaveToStream(s);
  return Bytes(s);
}

// ---------------------------------------------------------------------------------------
// Canvas state

TEST(Canvas, BrushChangesAfterDrawingTakeEffect) {
  auto b = MakeBitmap(10, 10);
  TCanvas* c = b->GetCanvas();
  c->GetBrush()->SetColor(clRed);
  c->FillRect(TRect{0, 0, 5, 10});
  c->GetBrush()->SetColor(clBlue);
  c->FillRect(TRect{5, 0, 10, 10});
  EXPECT_EQ(At(*b, 0, 0), clRed);
  EXPECT_EQ(At(*b, 4, 9), clRed);
  EXPECT_EQ(At(*b, 5, 0), clBlue);
  EXPECT_EQ(At(*b, 9, 9), clBlue);
}

TEST(Canvas, RectangleOutlinesWithPenAndFillsWithBrush) {
  auto b = MakeBitmap(12, 12);
  TCanvas* c = b->GetCanvas();
  c->GetPen()->SetColor(clRed);
  c->GetBrush()->SetColor(clLime);
  c->Rectangle(2, 2, 8, 8);
  EXPECT_EQ(At(*b, 2, 2), clRed);
  EXPECT_EQ(At(*b, 7, 7), clRed);   // Right and bottom edges are the last pixels inside.
  EXPECT_EQ(At(*b, 8, 8), clWhite);  // ... and nothing beyond.
  EXPECT_EQ(At(*b, 4, 4), clLime);
  // A pen changed after drawing is selected for the next shape.
  c->GetPen()->SetColor(clBlue);
  c->GetBrush()->SetStyle(bsClear);
  c->Rectangle(2, 2, 8, 8);
  EXPECT_EQ(At(*b, 2, 2), clBlue);
  EXPECT_EQ(At(*b, 4, 4), clLime);  // A clear brush leaves the inside.
}

// The DC handed out draws with the canvas's pen, brush and font, also when nothing has
// been drawn through the canvas since they were set.
TEST(Canvas, TheHandleDrawsWithTheCanvasesObjects) {
  auto b = MakeBitmap(12, 12);
  TCanvas* c = b->GetCanvas();
  c->GetPen()->SetColor(clRed);
  c->GetBrush()->SetColor(clLime);
  const HDC dc = c->GetHandle();
  ::Rectangle(dc, 2, 2, 8, 8);
  EXPECT_EQ(At(*b, 2, 2), clRed);
  EXPECT_EQ(At(*b, 4, 4), clLime);
  c->GetFont()->SetColor(clBlue);
  c->GetHandle();
  EXPECT_EQ(GetTextColor(dc), ColorToRGB(clBlue));
}

TEST(Canvas, LineToExcludesEndPointAndMovesPenPos) {
  auto b = MakeBitmap(10, 3);
  TCanvas* c = b->GetCanvas();
  c->MoveTo(1, 1);
  c->LineTo(6, 1);
  EXPECT_EQ(At(*b, 1, 1), clBlack);
  EXPECT_EQ(At(*b, 5, 1), clBlack);
  EXPECT_EQ(At(*b, 6, 1), clWhite);
  EXPECT_EQ(c->GetPenPos(), (TPoint{6, 1}));
}

TEST(Canvas, XorPenModeDrawnTwiceRestores) {
  auto b = MakeBitmap(8, 3);
  TCanvas* c = b->GetCanvas();
  c->GetPen()->SetMode(pmXor);
  c->GetPen()->SetColor(clWhite);
  c->MoveTo(0, 1);
  c->LineTo(8, 1);
  EXPECT_EQ(At(*b, 3, 1), clBlack);
  c->MoveTo(0, 1);
  c->LineTo(8, 1);
  EXPECT_EQ(At(*b, 3, 1), clWhite);
}

TEST(Canvas, PixelsReadAndWrite) {
  auto b = MakeBitmap(4, 4);
  b->GetCanvas()->SetPixel(1, 2, clNavy);
  EXPECT_EQ(At(*b, 1, 2), clNavy);
  // System colours resolve through the colour table.
  b->GetCanvas()->SetPixel(0, 0, clBtnFace);
  EXPECT_EQ(At(*b, 0, 0), static_cast<TColor>(ColorToRGB(clBtnFace)));
}

TEST(Canvas, FontChangesAfterMeasuringTakeEffect) {
  auto b = MakeBitmap(4, 4);
  TCanvas* c = b->GetCanvas();
  // The fixed test font: advance (em + 1) / 2, cell height em + em / 8.
  c->GetFont()->SetHeight(-11);
  EXPECT_EQ(c->TextWidth("abc"), 18);
  EXPECT_EQ(c->TextHeight("abc"), 12);
  c->GetFont()->SetHeight(-20);
  EXPECT_EQ(c->TextWidth("abc"), 30);
  c->GetFont()->SetSize(8);  // 8 points at 96 pixels per inch
  EXPECT_EQ(c->GetFont()->GetHeight(), -11);
}

TEST(Canvas, TextOutUsesFontColourAndBrushBackground) {
  auto b = MakeBitmap(40, 16);
  TCanvas* c = b->GetCanvas();
  c->GetFont()->SetHeight(-11);
  c->GetFont()->SetColor(clRed);
  c->GetBrush()->SetColor(clYellow);
  c->TextOut(0, 0, "H");
  EXPECT_EQ(At(*b, 2, 5), clRed);      // inside the glyph box
  EXPECT_EQ(At(*b, 0, 0), clYellow);   // cell background
  EXPECT_EQ(At(*b, 20, 0), clWhite);   // beyond the text
  EXPECT_EQ(c->GetPenPos(), (TPoint{6, 0}));
  c->GetBrush()->SetStyle(bsClear);
  c->GetFont()->SetColor(clBlue);
  c->TextOut(20, 0, "H");
  EXPECT_EQ(At(*b, 22, 5), clBlue);
  EXPECT_EQ(At(*b, 20, 0), clWhite);  // a clear brush draws no background
}

TEST(Canvas, TextRectClipsToRect) {
  auto b = MakeBitmap(40, 16);
  TCanvas* c = b->GetCanvas();
  c->GetFont()->SetHeight(-11);
  c->GetFont()->SetColor(clBlack);
  c->GetBrush()->SetColor(clAqua);
  c->TextRect(TRect{0, 0, 8, 14}, 0, 0, "HHHH");
  EXPECT_EQ(At(*b, 2, 5), clBlack);
  EXPECT_EQ(At(*b, 0, 13), clAqua);
  EXPECT_EQ(At(*b, 9, 5), clWhite);
}

TEST(Canvas, HatchAndPatternBrushes) {
  auto b = MakeBitmap(8, 8);
  TCanvas* c = b->GetCanvas();
  // A hatch leaves the background between its lines.
  c->GetBrush()->SetColor(clRed);
  c->GetBrush()->SetStyle(bsCross);
  c->FillRect(TRect{0, 0, 8, 8});
  int red = 0, white = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      red += At(*b, x, y) == clRed;
      white += At(*b, x, y) == clWhite;
    }
  EXPECT_EQ(red + white, 64);
  EXPECT_GT(red, 0);
  EXPECT_GT(white, red);
  // A pattern brush repeats its bitmap.
  auto pattern = MakeBitmap(2, 2);
  pattern->GetCanvas()->SetPixel(0, 0, clBlue);
  pattern->GetCanvas()->SetPixel(1, 1, clBlue);
  c->GetBrush()->SetBitmap(pattern.get());
  c->FillRect(TRect{0, 0, 8, 8});
  EXPECT_EQ(At(*b, 2, 2), clBlue);
  EXPECT_EQ(At(*b, 3, 2), clWhite);
  EXPECT_EQ(At(*b, 5, 7), clBlue);
  c->GetBrush()->SetBitmap(nullptr);
}

TEST(Canvas, TextRectWithFormatMeasuresAndShortens) {
  auto b = MakeBitmap(4, 4);
  TCanvas* c = b->GetCanvas();
  c->GetFont()->SetHeight(-11);
  TRect r{0, 0, 100, 0};
  AnsiString text = "abcd";
  c->TextRect(r, text, tfCalcRect | tfSingleLine);
  EXPECT_EQ(r.right, 24);
  EXPECT_EQ(r.bottom, 12);
  TRect narrow{0, 0, 20, 12};
  AnsiString longText = "abcdefgh";
  c->TextRect(narrow, longText, tfEndEllipsis | tfModifyString | tfSingleLine);
  EXPECT_LT(longText.size(), 8u);
  EXPECT_NE(longText.find("..."), AnsiString::npos) << longText;
}

TEST(Canvas, CanvasWithoutHandleRefusesDrawing) {
  TCanvas c;
  EXPECT_THROW(c.FillRect(TRect{0, 0, 1, 1}), EInvalidOperation);
}

TEST(Canvas, ChangeEventsSurroundDrawing) {
  auto b = MakeBitmap(4, 4);
  std::vector<int> events;
  b->GetCanvas()->OnChanging = [&](TObject*) { events.push_back(1); };
  b->GetCanvas()->OnChange = [&](TObject*) { events.push_back(2); };
  int bitmapChanges = 0;
  b->OnChange = [&](TObject*) { ++bitmapChanges; };
  b->GetCanvas()->FillRect(TRect{0, 0, 2, 2});
  EXPECT_EQ(events, (std::vector<int>{1, 2}));
  EXPECT_EQ(bitmapChanges, 0);  // The bitmap's own listener was replaced by the test's.
}

TEST(Canvas, CopyRectStretchesWithCopyMode) {
  auto src = MakeBitmap(2, 2);
  src->GetCanvas()->SetPixel(0, 0, clRed);
  auto dst = MakeBitmap(4, 4);
  dst->GetCanvas()->CopyRect(TRect{0, 0, 4, 4}, src->GetCanvas(), TRect{0, 0, 2, 2});
  EXPECT_EQ(At(*dst, 1, 1), clRed);
  EXPECT_EQ(At(*dst, 2, 2), clWhite);
  dst->GetCanvas()->SetCopyMode(NOTSRCCOPY);
  dst->GetCanvas()->CopyRect(TRect{0, 0, 4, 4}, src->GetCanvas(), TRect{0, 0, 2, 2});
  EXPECT_EQ(At(*dst, 3, 3), clBlack);
  EXPECT_EQ(At(*dst, 0, 0), clAqua);
}

TEST(Canvas, BrushCopyReplacesOneColourWithTheBrush) {
  auto src = MakeBitmap(4, 1);
  src->GetCanvas()->SetPixel(0, 0, clRed);
  src->GetCanvas()->SetPixel(1, 0, clOlive);
  auto dst = MakeBitmap(4, 1);
  dst->GetCanvas()->GetBrush()->SetColor(clBlue);
  dst->GetCanvas()->BrushCopy(TRect{0, 0, 4, 1}, src.get(), TRect{0, 0, 4, 1}, clOlive);
  EXPECT_EQ(At(*dst, 0, 0), clRed);
  EXPECT_EQ(At(*dst, 1, 0), clBlue);
  EXPECT_EQ(At(*dst, 2, 0), clWhite);
}

class ControlCanvasTest : public uitest::UiTest {
 protected:
  COLORREF At(HWND top, int x, int y) { return Surface::ToColorRef(GetWindowSurface(top)->Pixel(x, y)) & 0xFFFFFF; }
};

TEST_F(ControlCanvasTest, DrawsOnTheControlsWindowAndGivesTheDCBack) {
  HWND top = Top("top", 0, 0, 40, 30, WS_POPUP | WS_VISIBLE);
  HWND child = Child("child", top, 10, 10, 10, 10);
  Pump();
  TControlCanvas canvas;
  EXPECT_THROW(canvas.GetHandle(), EInvalidOperation);  // no control yet
  canvas.SetControl([child] { return child; });
  canvas.GetBrush()->SetColor(clRed);
  canvas.FillRect(TRect{0, 0, 100, 100});
  EXPECT_EQ(At(top, 10, 10), RGB(255, 0, 0));  // the child's client origin
  EXPECT_EQ(At(top, 19, 19), RGB(255, 0, 0));
  EXPECT_NE(At(top, 20, 20), RGB(255, 0, 0));  // clipped to the child
  EXPECT_TRUE(canvas.HandleAllocated());
  TControlCanvas::FreeDeviceContexts();
  EXPECT_FALSE(canvas.HandleAllocated());
  // The next drawing call takes a new DC, with the canvas's objects selected again.
  canvas.GetBrush()->SetColor(clBlue);
  canvas.FillRect(TRect{0, 0, 2, 2});
  EXPECT_EQ(At(top, 10, 10), RGB(0, 0, 255));
}

TEST(GraphicsObjects, EqualAttributesShareOneHandle) {
  TFont a, b;
  EXPECT_EQ(a.GetHandle(), b.GetHandle());
  b.SetStyle(fsBold);
  EXPECT_NE(a.GetHandle(), b.GetHandle());
  a.Assign(&b);
  EXPECT_EQ(a.GetHandle(), b.GetHandle());
  EXPECT_EQ(a.GetStyle(), TFontStyles{fsBold});
  TPen p, q;
  q.SetWidth(3);
  EXPECT_NE(p.GetHandle(), q.GetHandle());
  p.SetWidth(3);
  EXPECT_EQ(p.GetHandle(), q.GetHandle());
}

TEST(GraphicsObjects, ChangeEventOnlyForRealChanges) {
  TBrush brush;
  int changes = 0;
  brush.OnChange = [&](TObject*) { ++changes; };
  brush.SetColor(clWhite);
  EXPECT_EQ(changes, 0);
  brush.SetColor(clRed);
  brush.SetStyle(bsClear);
  EXPECT_EQ(changes, 2);
  brush.SetColor(clBlue);  // a colour makes a clear brush solid again
  EXPECT_EQ(brush.GetStyle(), bsSolid);
}

TEST(GraphicsObjects, FontSizeAndHeightFollowEachOther) {
  TFont f;
  EXPECT_EQ(f.GetName(), "MS Sans Serif");
  EXPECT_EQ(f.GetSize(), 8);
  EXPECT_EQ(f.GetHeight(), -11);
  f.SetSize(9);
  EXPECT_EQ(f.GetHeight(), -12);
  f.SetHeight(15);  // a cell height gives a negative size
  EXPECT_EQ(f.GetSize(), -11);
  LOGFONTA lf;
  ASSERT_NE(GetObject(f.GetHandle(), sizeof lf, &lf), 0);
  EXPECT_EQ(lf.lfHeight, 15);
  EXPECT_STREQ(lf.lfFaceName, "MS Sans Serif");
}

// ---------------------------------------------------------------------------------------
// Bitmaps

TEST(Bitmap, DrawingAndScanLinesSeeEachOther) {
  for (FormatCase fc : {FormatCase{pf1bit, 1}, {pf4bit, 4}, {pf8bit, 8}, {pf24bit, 24}, {pf32bit, 32}}) {
    SCOPED_TRACE(fc.Bits);
    const TPixelFormat f = fc.Format;
    auto b = MakeBitmap(9, 3, f);
    b->GetCanvas()->GetBrush()->SetColor(clBlack);
    b->GetCanvas()->FillRect(TRect{0, 0, 9, 1});
    // Row 0 is black, row 1 still white, whatever the format stores.
    auto* row0 = static_cast<std::uint8_t*>(b->GetScanLine(0));
    auto* row1 = static_cast<std::uint8_t*>(b->GetScanLine(1));
    EXPECT_NE(row0[0], row1[0]);
    // Writing row 1 through its scan line shows in the canvas.
    std::memcpy(row1, row0, static_cast<size_t>(std::max(1, fc.Bits / 8)));
    EXPECT_EQ(At(*b, 0, 1), clBlack);
  }
}

TEST(Bitmap, ScanLineOutOfRangeRaises) {
  auto b = MakeBitmap(2, 2);
  EXPECT_THROW(b->GetScanLine(2), EInvalidGraphicOperation);
  EXPECT_THROW(b->GetScanLine(-1), EInvalidGraphicOperation);
}

TEST(Bitmap, ResizeKeepsTopLeftAndFillsWhite) {
  auto b = MakeBitmap(2, 2);
  b->GetCanvas()->SetPixel(1, 1, clRed);
  b->SetSize(4, 3);
  EXPECT_EQ(At(*b, 1, 1), clRed);
  EXPECT_EQ(At(*b, 3, 2), clWhite);
  b->SetSize(1, 1);
  b->SetSize(2, 2);
  EXPECT_EQ(At(*b, 1, 1), clWhite);
}

TEST(Bitmap, WiderIndexedFormatKeepsTableAndIndexes) {
  auto b = MakeBitmap(4, 1, pf4bit);
  std::vector<RGBQUAD> table(16);
  table[3].rgbRed = 200;
  table[5].rgbGreen = 100;
  b->SetColorTable(table);
  auto* row = static_cast<std::uint8_t*>(b->GetScanLine(0));
  row[0] = 0x35;
  b->SetPixelFormat(pf8bit);
  row = static_cast<std::uint8_t*>(b->GetScanLine(0));
  EXPECT_EQ(row[0], 3);
  EXPECT_EQ(row[1], 5);
  EXPECT_EQ(b->GetColorTable()[3].rgbRed, 200);
  EXPECT_EQ(b->GetColorTable().size(), 256u);
}

// A colour table keeps the entries it was given (no more than the format holds); a pixel
// whose index lies past them reads black, and a BMP file keeps their count.
TEST(Bitmap, ColourTableKeepsItsLength) {
  struct Case {
    TPixelFormat Format;
    int Bits;
    size_t Given, Kept;
  };
  for (Case c : {Case{pf1bit, 1, 1, 1}, {pf4bit, 4, 3, 3}, {pf8bit, 8, 2, 2}, {pf8bit, 8, 0, 0}, {pf4bit, 4, 20, 16}}) {
    SCOPED_TRACE(c.Bits * 100 + static_cast<int>(c.Given));
    auto b = MakeBitmap(2, 1, c.Format);
    EXPECT_EQ(b->GetColorTable().size(), size_t{1} << c.Bits);  // a new bitmap: the full default table
    std::vector<RGBQUAD> table(c.Given);
    for (size_t i = 0; i < table.size(); ++i) table[i] = RGBQUAD{BYTE(10 + i), BYTE(20 + i), BYTE(30 + i), 0};
    b->SetColorTable(table);
    ASSERT_EQ(b->GetColorTable().size(), c.Kept);
    // Pixel 0 has index 0; pixel 1 the first index past the table, when the format has one.
    const bool past = c.Kept < (size_t{1} << c.Bits);
    const int pastIndex = past ? static_cast<int>(c.Kept) : 0;
    auto* row = static_cast<std::uint8_t*>(b->GetScanLine(0));
    if (c.Bits == 8)
      row[0] = 0, row[1] = static_cast<std::uint8_t>(pastIndex);
    else
      row[0] = static_cast<std::uint8_t>(c.Bits == 1 ? pastIndex << 6 : pastIndex);
    const TColor first = c.Kept > 0 ? TColor(30 | 20 << 8 | 10 << 16) : clBlack;
    EXPECT_EQ(At(*b, 0, 0), first);
    if (past) {
      EXPECT_EQ(At(*b, 1, 0), clBlack);
    }
    const std::vector<std::uint8_t> file = SaveBytes(*b);
    ASSERT_GT(file.size(), 54u);
    // An empty table cannot be stored as such: 0 colours used means a full table.
    const size_t stored = c.Kept > 0 ? c.Kept : size_t{1} << c.Bits;
    EXPECT_EQ(file[46] | file[47] << 8, c.Kept > 0 ? static_cast<int>(c.Kept) : 0);
    EXPECT_EQ(file[10] | file[11] << 8, static_cast<int>(54 + 4 * stored));
    TBitmap loaded;
    LoadBytes(loaded, file);
    EXPECT_EQ(loaded.GetColorTable().size(), stored);
    EXPECT_EQ(At(loaded, 0, 0), first);
    if (past) {
      EXPECT_EQ(At(loaded, 1, 0), clBlack);
    }
  }
  // A format change still gives the format's full table.
  auto b = MakeBitmap(2, 1, pf8bit);
  b->SetColorTable({RGBQUAD{1, 2, 3, 0}});
  b->SetPixelFormat(pf24bit);
  b->SetPixelFormat(pf4bit);
  EXPECT_EQ(b->GetColorTable().size(), 16u);
}

TEST(Bitmap, MonochromeDrawsBlackAndWhiteOnColour) {
  auto mono = std::make_unique<TBitmap>();
  mono->SetMonochrome(true);
  mono->SetSize(2, 1);
  mono->GetCanvas()->SetPixel(0, 0, clBlack);
  auto dst = MakeBitmap(2, 1);
  dst->GetCanvas()->GetFont()->SetColor(clRed);
  dst->GetCanvas()->GetBrush()->SetColor(clBlue);
  dst->GetCanvas()->Draw(0, 0, mono.get());
  EXPECT_EQ(At(*dst, 0, 0), clBlack);
  EXPECT_EQ(At(*dst, 1, 0), clWhite);
}

TEST(Bitmap, TransparentDrawKeepsBackgroundUnderTransparentColour) {
  auto img = MakeBitmap(3, 1);
  img->GetCanvas()->SetPixel(0, 0, clFuchsia);  // the bottom-left pixel: the auto colour
  img->GetCanvas()->SetPixel(1, 0, clRed);
  img->GetCanvas()->SetPixel(2, 0, clFuchsia);
  img->SetTransparent(true);
  EXPECT_EQ(img->GetTransparentColor(), clFuchsia | 0x02000000);
  auto dst = MakeBitmap(3, 1);
  dst->GetCanvas()->GetBrush()->SetColor(clGreen);
  dst->GetCanvas()->FillRect(TRect{0, 0, 3, 1});
  dst->GetCanvas()->Draw(0, 0, img.get());
  EXPECT_EQ(At(*dst, 0, 0), clGreen);
  EXPECT_EQ(At(*dst, 1, 0), clRed);
  EXPECT_EQ(At(*dst, 2, 0), clGreen);
  // A fixed colour overrides the pixel.
  img->SetTransparentColor(clRed);
  EXPECT_EQ(img->GetTransparentMode(), tmFixed);
  dst->GetCanvas()->Draw(0, 0, img.get());
  EXPECT_EQ(At(*dst, 0, 0), clFuchsia);
  EXPECT_EQ(At(*dst, 1, 0), clRed);  // left as it was: red from the first draw
}

TEST(Bitmap, MaskIsWhiteWhereTransparentColourIs) {
  auto img = MakeBitmap(2, 1);
  img->GetCanvas()->SetPixel(1, 0, clRed);
  HBITMAP mask = img->GetMaskHandle();  // auto colour: bottom-left, white here
  ASSERT_NE(mask, nullptr);
  TBitmap m;
  m.SetHandle(img->ReleaseMaskHandle());
  EXPECT_TRUE(m.GetMonochrome());
  EXPECT_EQ(At(m, 0, 0), clWhite);
  EXPECT_EQ(At(m, 1, 0), clBlack);
}

TEST(Bitmap, AssignCopiesPixelsIndependently) {
  auto a = MakeBitmap(3, 2, pf8bit);
  a->GetCanvas()->SetPixel(2, 1, clRed);
  TBitmap b;
  b.Assign(a.get());
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_EQ(At(b, 2, 1), clRed);
  a->GetCanvas()->SetPixel(2, 1, clBlue);
  EXPECT_EQ(At(b, 2, 1), clRed);
  b.Assign(nullptr);
  EXPECT_TRUE(b.GetEmpty());
}

TEST(Bitmap, DormantAndReleaseHandleKeepPixels) {
  auto b = MakeBitmap(2, 2, pf32bit);
  b->GetCanvas()->SetPixel(1, 0, clMaroon);
  b->Dormant();
  EXPECT_FALSE(b->HandleAllocated());
  EXPECT_EQ(At(*b, 1, 0), clMaroon);
  HBITMAP h = b->ReleaseHandle();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(At(*b, 1, 0), clMaroon);
  EXPECT_NE(b->GetHandle(), h);
  DeleteObject(h);
}

// ---------------------------------------------------------------------------------------
// BMP files

TEST(BmpFile, RoundTripKeepsEveryFormat) {
  for (FormatCase fc : {FormatCase{pf1bit, 1}, {pf4bit, 4}, {pf8bit, 8}, {pf24bit, 24}, {pf32bit, 32}}) {
    SCOPED_TRACE(fc.Bits);
    auto b = MakeBitmap(13, 5, fc.Format);
    if (fc.Bits <= 8) {
      std::vector<RGBQUAD> table(1u << fc.Bits);
      for (size_t i = 0; i < table.size(); ++i) table[i].rgbRed = static_cast<BYTE>(i * 7), table[i].rgbBlue = 9;
      b->SetColorTable(table);
    }
    const int rowBytes = (13 * fc.Bits + 7) / 8;
    for (int y = 0; y < 5; ++y) {
      auto* row = static_cast<std::uint8_t*>(b->GetScanLine(y));
      for (int i = 0; i < rowBytes; ++i) row[i] = static_cast<std::uint8_t>(y * 31 + i * 17);
      if (fc.Bits < 8 && (13 * fc.Bits) % 8 != 0) {
        row[rowBytes - 1] &= static_cast<std::uint8_t>(0xFF << (8 - (13 * fc.Bits) % 8));
      }
    }
    const std::vector<std::uint8_t> file = SaveBytes(*b);
    ASSERT_GT(file.size(), 54u);
    EXPECT_EQ(file[28], fc.Bits);
    TBitmap c;
    LoadBytes(c, file);
    EXPECT_EQ(c.GetPixelFormat(), fc.Format);
    EXPECT_EQ(c.GetWidth(), 13);
    EXPECT_EQ(c.GetHeight(), 5);
    for (int y = 0; y < 5; ++y) {
      EXPECT_EQ(std::memcmp(c.GetScanLine(y), b->GetScanLine(y), static_cast<size_t>(rowBytes)), 0) << y;
    }
    if (fc.Bits <= 8) {
      EXPECT_EQ(c.GetColorTable()[1].rgbRed, 7);
    }
    EXPECT_EQ(SaveBytes(c), file);
  }
}

TEST(BmpFile, EmptyBitmapSavesNothingAndLoadsFromNothing) {
  TBitmap b;
  EXPECT_TRUE(SaveBytes(b).empty());
  auto c = MakeBitmap(2, 2);
  LoadBytes(*c, {});
  EXPECT_TRUE(c->GetEmpty());
}

// A small file of the given header fields, colour table and pixel bytes.
std::vector<std::uint8_t> MakeBmp(int width, int height, int bits, int compression, const std::vector<std::uint8_t>& table,
                                  const std::vector<std::uint8_t>& pixels, int colorsUsed = 0) {
  std::vector<std::uint8_t> f;
  auto p16 = [&](std::uint32_t v) {
    f.push_back(static_cast<std::uint8_t>(v));
    f.push_back(static_cast<std::uint8_t>(v >> 8));
  };
  auto p32 = [&](std::uint32_t v) {
    p16(v & 0xFFFF);
    p16(v >> 16);
  };
  const std::uint32_t off = 54 + static_cast<std::uint32_t>(table.size());
  f.push_back('B');
  f.push_back('M');
  p32(off + static_cast<std::uint32_t>(pixels.size()));
  p32(0);
  p32(off);
  p32(40);
  p32(static_cast<std::uint32_t>(width));
  p32(static_cast<std::uint32_t>(height));
  p16(1);
  p16(static_cast<std::uint32_t>(bits));
  p32(static_cast<std::uint32_t>(compression));
  p32(static_cast<std::uint32_t>(pixels.size()));
  p32(0);
  p32(0);
  p32(static_cast<std::uint32_t>(colorsUsed));
  p32(0);
  f.insert(f.end(), table.begin(), table.end());
  f.insert(f.end(), pixels.begin(), pixels.end());
  return f;
}

// Two colours: black (0) and red (1).
const std::vector<std::uint8_t> kTwoColours = {0, 0, 0, 0, 0, 0, 255, 0};

TEST(BmpFile, ReadsRle8AndRle4) {
  // 4 x 2, bottom row: 3 x index 1 then literal (0); top row: move right 2, then 1 x 1.
  const std::vector<std::uint8_t> rle8 = {3, 1, 0, 3, 0, 0, 0, 0, 0, 0, 0, 2, 2, 0, 1, 1, 0, 1};
  TBitmap b;
  LoadBytes(b, MakeBmp(4, 2, 8, 1, kTwoColours, rle8, 2));
  EXPECT_EQ(b.GetPixelFormat(), pf8bit);
  EXPECT_EQ(At(b, 0, 1), clRed);
  EXPECT_EQ(At(b, 2, 1), clRed);
  EXPECT_EQ(At(b, 3, 1), clBlack);
  EXPECT_EQ(At(b, 1, 0), clBlack);
  EXPECT_EQ(At(b, 2, 0), clRed);
  // RLE4: a run alternates the two nibbles of its value.
  const std::vector<std::uint8_t> rle4 = {4, 0x10, 0, 1};
  TBitmap c;
  LoadBytes(c, MakeBmp(4, 1, 4, 2, kTwoColours, rle4, 2));
  EXPECT_EQ(At(c, 0, 0), clRed);
  EXPECT_EQ(At(c, 1, 0), clBlack);
  EXPECT_EQ(At(c, 2, 0), clRed);
}

TEST(BmpFile, ReadsTopDownAnd16BitFiles) {
  // 1 x 2 top-down 24 bits: first stored row is the top.
  TBitmap b;
  LoadBytes(b, MakeBmp(1, -2, 24, 0, {}, {0, 0, 255, 0, 255, 0, 0, 0}));
  EXPECT_EQ(At(b, 0, 0), clRed);
  EXPECT_EQ(At(b, 0, 1), clBlue);
  // 16 bits, 5-5-5: pure red is 0x7C00.
  TBitmap c;
  LoadBytes(c, MakeBmp(1, 1, 16, 0, {}, {0x00, 0x7C, 0, 0}));
  EXPECT_EQ(At(c, 0, 0), clRed);
}

TEST(BmpFile, DamagedFilesRaiseInvalidGraphic) {
  auto good = MakeBitmap(5, 3, pf8bit);
  const std::vector<std::uint8_t> file = SaveBytes(*good);
  // Every truncation of a valid file.
  for (size_t n = 1; n < file.size(); ++n) {
    TBitmap b;
    EXPECT_THROW(LoadBytes(b, std::vector<std::uint8_t>(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n))),
                 EInvalidGraphic)
        << n;
  }
  // Damaged fields.
  struct Patch {
    const char* Name;
    size_t Offset;
    std::vector<std::uint8_t> Bytes;
  };
  const Patch patches[] = {
      {"signature", 0, {'X'}},
      {"header size too small", 14, {4, 0, 0, 0}},
      {"header size huge", 14, {0, 0, 0, 1}},
      {"zero width", 18, {0, 0, 0, 0}},
      {"negative width", 18, {0xFF, 0xFF, 0xFF, 0xFF}},
      {"huge height", 22, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"zero height", 22, {0, 0, 0, 0}},
      {"depth 7", 28, {7, 0}},
      {"compression 9", 30, {9, 0, 0, 0}},
      {"RLE4 with 8 bits", 30, {2, 0, 0, 0}},
      {"too many colours", 46, {1, 1, 0, 0}},
      {"pixel offset past the end", 10, {0xFF, 0xFF, 0, 0}},
      {"pixel offset inside the header", 10, {20, 0, 0, 0}},
  };
  for (const Patch& p : patches) {
    std::vector<std::uint8_t> bad = file;
    std::copy(p.Bytes.begin(), p.Bytes.end(), bad.begin() + static_cast<std::ptrdiff_t>(p.Offset));
    TBitmap b;
    EXPECT_THROW(LoadBytes(b, bad), EInvalidGraphic) << p.Name;
  }
  // RLE data that stops inside a literal run.
  TBitmap b;
  EXPECT_THROW(LoadBytes(b, MakeBmp(4, 1, 8, 1, kTwoColours, {0, 4, 1}, 2)), EInvalidGraphic);
  // A bad load leaves the bitmap usable.
  EXPECT_NO_THROW(LoadBytes(b, file));
  EXPECT_EQ(b.GetWidth(), 5);
}

TEST(BmpFile, RleMovesOutsideTheImageAreDropped) {
  // Move far right and up, then draw: nothing lands outside, nothing crashes.
  const std::vector<std::uint8_t> rle = {0, 2, 200, 200, 5, 1, 0, 0, 9, 1, 0, 1};
  TBitmap b;
  LoadBytes(b, MakeBmp(4, 2, 8, 1, kTwoColours, rle, 2));
  EXPECT_EQ(b.GetWidth(), 4);
  EXPECT_EQ(At(b, 0, 0), clBlack);
}

TEST(BmpFile, LoadStopsAfterTheImage) {
  auto b = MakeBitmap(2, 2);
  TMemoryStream s;
  b->SaveToStream(s);
  const Int64 end = s.GetPosition();
  const char tail[] = "after";
  s.WriteBuffer(tail, 5);
  s.SetPosition(0);
  TBitmap c;
  c.LoadFromStream(s);
  EXPECT_EQ(s.GetPosition(), end);
}

// ---------------------------------------------------------------------------------------
// Colour names

TEST(ColorNames, IdentifiersAndHexRoundTrip) {
  struct Case {
    TColor Color;
    const char* Text;
  };
  for (Case c : {Case{clRed, "clRed"}, {clBtnFace, "clBtnFace"}, {clNone, "clNone"}, {clDefault, "clDefault"},
                 {clSilver, "clSilver"}, {0x00C08040, "$00C08040"}}) {
    EXPECT_EQ(ColorToString(c.Color), c.Text);
    EXPECT_EQ(StringToColor(c.Text), c.Color);
  }
  EXPECT_EQ(StringToColor("CLLTGRAY"), clSilver);
  EXPECT_EQ(StringToColor("255"), clRed);
  EXPECT_THROW(StringToColor("clNoSuch"), EConvertError);
  Int64 v = 0;
  EXPECT_TRUE(ColorIdentInfo().ValueOf("clInfoBk", v));
  EXPECT_EQ(v, clInfoBk);
}

}  // namespace
