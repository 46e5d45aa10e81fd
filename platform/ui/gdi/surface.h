// A 32-bit pixel buffer: the backing image of a top-level window, the pixels of a bitmap or
// of a DIB section. A pixel is a 32-bit word 0xAARRGGBB (bytes B, G, R, A in memory), the
// layout Qt's 32-bit image formats use, so the backend shows and text-renders it in place.
// Drawing of the gdi layer writes opaque pixels (alpha 0xFF); only bits a caller stores
// itself (a 32-bit DIB section for per-pixel AlphaBlend) carry other alpha values.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/base/wintypes.h"

class Surface {
 public:
  // An empty surface (0 x 0).
  Surface() = default;
  // A width x height surface owning its pixels, all set to fill.
  // REQUIRES: width >= 0, height >= 0.
  Surface(int width, int height, std::uint32_t fill = 0xFF000000u);
  // A surface over pixels the caller owns (a DIB section's bits): row y starts at
  // first + y * stride. A negative stride describes a bottom-up image. The memory must
  // outlive the surface.
  Surface(std::uint32_t* first, int width, int height, int stride);

  Surface(const Surface& other);
  Surface& operator=(const Surface& other);
  Surface(Surface&&) noexcept;
  Surface& operator=(Surface&&) noexcept;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Pixels between the starts of two rows (may be negative for external bottom-up pixels).
  int Stride() const { return stride_; }
  bool IsEmpty() const { return width_ == 0 || height_ == 0; }
  RECT Bounds() const { return RECT{0, 0, width_, height_}; }

  // The first pixel of row y. REQUIRES: 0 <= y < Height().
  std::uint32_t* Row(int y) { return first_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  const std::uint32_t* Row(int y) const { return first_ + static_cast<std::ptrdiff_t>(y) * stride_; }
  // The first row's first pixel; with a positive stride the whole image is contiguous rows.
  std::uint32_t* Bits() { return first_; }
  const std::uint32_t* Bits() const { return first_; }

  // Pixel access; out of range reads give 0 and writes do nothing.
  std::uint32_t Pixel(int x, int y) const;
  void SetPixel(int x, int y, std::uint32_t value);

  // Changes the size of an owning surface. The overlapping top-left part keeps its pixels;
  // new pixels are fill. An external surface is turned into an owning one first.
  void Resize(int width, int height, std::uint32_t fill = 0xFF000000u);
  // Sets every pixel of r (clipped to the surface) to value.
  void Fill(const RECT& r, std::uint32_t value);
  // Moves the pixels of area by (dx, dy): every pixel whose destination lies inside both
  // area and clip (when given) takes the value of its source pixel, which must lie inside
  // area; other pixels keep their values. This is the pixel part of ScrollWindowEx/ScrollDC;
  // the caller invalidates the uncovered part.
  void Scroll(const RECT& area, int dx, int dy, const RECT* clip = nullptr);
  // Copies the w x h block at (sx, sy) of src to (dx, dy) of this surface, clipped on both.
  void CopyFrom(const Surface& src, int sx, int sy, int dx, int dy, int w, int h);

  // Conversions between a COLORREF (0x00BBGGRR) and an opaque pixel.
  static constexpr std::uint32_t FromColorRef(COLORREF c) {
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
  }
  static constexpr COLORREF ToColorRef(std::uint32_t p) {
    return ((p >> 16) & 0xFFu) | (p & 0xFF00u) | ((p & 0xFFu) << 16);
  }

 private:
  std::vector<std::uint32_t> own_;  // The pixels when the surface owns them, else empty.
  std::uint32_t* first_ = nullptr;  // Row 0's first pixel (in own_ or caller memory).
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;  // Pixels from one row to the next.
};
