// Reducing true-colour pictures to at most 256 colours: the fixed palettes, the octree
// quantizer, row access to bitmaps in a chosen pixel format, and ReduceBitmapColors, which
// picks a palette, a lookup and a ditherer and builds an 8-bit bitmap.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gif/gif_consts.h"
#include "platform/ui/graphics/bitmap.h"

// Fixed palettes; the caller owns the handle.
HPALETTE CreateWebSafePalette();       // 216 entries: 36i + 6j + k = (51i, 51j, 51k)
HPALETTE CreateGrayScalePalette();     // 256 grays
HPALETTE CreateMonochromePalette();    // black, white
HPALETTE CreateWindowsGrayPalette();   // black, 128, 192, white grays
HPALETTE CreateWindows20Palette();     // the 20 static system colours
HPALETTE CreateHalftonePalette();      // the static colours around a 6x6x6 cube and grays

// Bytes per row of width pixels of bitsPerPixel, rows aligned to alignBits.
inline int AlignedRowBytes(int width, int bitsPerPixel, int alignBits) {
  return ((width * bitsPerPixel + alignBits - 1) & ~(alignBits - 1)) / 8;
}

// Row access to pixels of a bitmap in one pixel format.
class TDIB {
 public:
  TDIB(TBitmap* bitmap, TPixelFormat format) : bitmap_(bitmap), format_(format) {}
  virtual ~TDIB() = default;
  TPixelFormat GetPixelFormat() const { return format_; }
  virtual void* GetScanline(int row) = 0;

 protected:
  TBitmap* bitmap_;      // not owned
  TPixelFormat format_;  // pf1bit, pf4bit, pf8bit or pf24bit
};

// Reads a bitmap's rows in a given pixel format; creating it converts the bitmap.
class TDIBReader : public TDIB {
 public:
  TDIBReader(TBitmap* bitmap, TPixelFormat format);
  void* GetScanline(int row) override { return bitmap_->GetScanLine(row); }
};

// Builds an 8 or 24-bit image in memory and hands it to a bitmap when destroyed.
class TDIBWriter : public TDIB {
 public:
  // "Unsupported PixelFormat" for other formats; "Invalid image dimensions" for a zero
  // width or height.
  TDIBWriter(TBitmap* bitmap, HPALETTE palette, int height, int width, TPixelFormat format);
  ~TDIBWriter();
  TDIBWriter(const TDIBWriter&) = delete;
  TDIBWriter& operator=(const TDIBWriter&) = delete;
  // Row y, the rows lying bottom-up in memory; EInvalidGraphicOperation "Scan line index out
  // of range" outside.
  void* GetScanline(int row) override;
  int Stride() const { return stride_; }

 private:
  HPALETTE palette_;                  // colour table source; not owned
  int height_, width_;
  int stride_;                        // bytes per row, 32-bit aligned
  std::vector<std::uint8_t> bits_;    // rows bottom-up, allocated on the first row request
};

// A node of the colour octree: a leaf sums the colours that reached it.
struct TOctreeNode {
  bool Leaf = false;
  std::uint32_t Pixels = 0, Red = 0, Green = 0, Blue = 0;
  std::unique_ptr<TOctreeNode> Children[8];
};

// Octree colour quantizer: at most maxColors leaves, folding the deepest reducible node
// (the one created last) whenever the tree grows past that.
class TColorQuantizer {
 public:
  TColorQuantizer(int maxColors, int colorBits);
  ~TColorQuantizer();
  void AddColor(int red, int green, int blue);
  // Adds every pixel of a 24-bit bitmap.
  void ProcessImage(TDIBReader& reader, int width, int height);
  // One colour per leaf in depth-first order.
  std::vector<PALETTEENTRY> ColorTable() const;
  int LeafCount() const { return leafCount_; }

 private:
  void Reduce();
  std::unique_ptr<TOctreeNode> root_;
  int leafCount_ = 0;
  std::vector<TOctreeNode*> reducible_[8];   // per level: nodes with children, last made last
  int maxColors_;
  int colorBits_;
};

// A palette of the quantised colours of bitmap (which becomes 24-bit): colors entries, or
// 256 with the 20 static colours at 0..9 and 246..255 when withSystemColors.
HPALETTE CreateOptimizedPalette(TBitmap* bitmap, int colors, int colorBits, bool withSystemColors);

// A new 8-bit bitmap of bitmap's pixels reduced to the method's palette (grNone: a 24-bit
// copy). The source is left as it is. An unknown method or dither kind, or a palette of
// no entries (grCustomPalette without one among them), gives an empty bitmap; an empty
// picture otherwise raises "Invalid image dimensions". grQuantize takes 2^depth colours,
// depth limited to 0..8.
std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap* bitmap, TGIFReduction method, TGIFDitherKind dither,
                                            int depth, HPALETTE customPalette);
