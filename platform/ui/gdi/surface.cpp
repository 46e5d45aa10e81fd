#include "platform/ui/gdi/surface.h"

#include <algorithm>
#include <cstring>

Surface::Surface(int width, int height, std::uint32_t fill)
    : own_(static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)), fill),
      first_(own_.data()),
      width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_(std::max(width, 0)) {}

Surface::Surface(std::uint32_t* first, int width, int height, int stride)
    : first_(first), width_(width), height_(height), stride_(stride) {}

Surface::Surface(const Surface& other) { *this = other; }

Surface& Surface::operator=(const Surface& other) {
  if (this == &other) return *this;
  // A copy always owns its pixels, packed.
  std::vector<std::uint32_t> pixels(static_cast<size_t>(other.width_) * other.height_);
  for (int y = 0; y < other.height_; ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * other.width_, other.Row(y),
                sizeof(std::uint32_t) * other.width_);
  own_ = std::move(pixels);
  first_ = own_.data();
  width_ = other.width_;
  height_ = other.height_;
  stride_ = other.width_;
  return *this;
}

Surface::Surface(Surface&& other) noexcept { *this = std::move(other); }

Surface& Surface::operator=(Surface&& other) noexcept {
  if (this == &other) return *this;
  bool owned = !other.own_.empty();
  own_ = std::move(other.own_);
  first_ = owned ? own_.data() : other.first_;
  width_ = other.width_;
  height_ = other.height_;
  stride_ = other.stride_;
  other.own_.clear();
  other.first_ = nullptr;
  other.width_ = other.height_ = other.stride_ = 0;
  return *this;
}

std::uint32_t Surface::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
  return Row(y)[x];
}

void Surface::SetPixel(int x, int y, std::uint32_t value) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  Row(y)[x] = value;
}

void Surface::Resize(int width, int height, std::uint32_t fill) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_ && !own_.empty()) return;
  std::vector<std::uint32_t> pixels(static_cast<size_t>(width) * height, fill);
  int w = std::min(width, width_), h = std::min(height, height_);
  for (int y = 0; y < h; ++y)
    std::memcpy(pixels.data() + static_cast<size_t>(y) * width, Row(y), sizeof(std::uint32_t) * w);
  own_ = std::move(pixels);
  first_ = own_.data();
  width_ = width;
  height_ = height;
  stride_ = width;
}

void Surface::Fill(const RECT& r, std::uint32_t value) {
  int l = std::max<int>(r.left, 0), t = std::max<int>(r.top, 0);
  int rr = std::min<int>(r.right, width_), b = std::min<int>(r.bottom, height_);
  if (l >= rr || t >= b) return;
  for (int y = t; y < b; ++y) std::fill(Row(y) + l, Row(y) + rr, value);
}

void Surface::Scroll(const RECT& area, int dx, int dy, const RECT* clip) {
  RECT a{std::max<LONG>(area.left, 0), std::max<LONG>(area.top, 0),
         std::min<LONG>(area.right, width_), std::min<LONG>(area.bottom, height_)};
  // Destinations: inside area and clip, whose sources (dest - d) lie inside area too.
  RECT d{std::max<LONG>(a.left, a.left + dx), std::max<LONG>(a.top, a.top + dy),
         std::min<LONG>(a.right, a.right + dx), std::min<LONG>(a.bottom, a.bottom + dy)};
  if (clip) {
    d.left = std::max(d.left, clip->left);
    d.top = std::max(d.top, clip->top);
    d.right = std::min(d.right, clip->right);
    d.bottom = std::min(d.bottom, clip->bottom);
  }
  if (d.left >= d.right || d.top >= d.bottom) return;
  int w = d.right - d.left;
  auto copyRow = [&](int y) {
    std::memmove(Row(y) + d.left, Row(y - dy) + (d.left - dx), sizeof(std::uint32_t) * w);
  };
  // Walk rows against the direction of motion so sources are read before being overwritten.
  if (dy > 0) {
    for (int y = d.bottom - 1; y >= d.top; --y) copyRow(y);
  } else {
    for (int y = d.top; y < d.bottom; ++y) copyRow(y);
  }
}

void Surface::CopyFrom(const Surface& src, int sx, int sy, int dx, int dy, int w, int h) {
  if (sx < 0) { w += sx; dx -= sx; sx = 0; }
  if (sy < 0) { h += sy; dy -= sy; sy = 0; }
  if (dx < 0) { w += dx; sx -= dx; dx = 0; }
  if (dy < 0) { h += dy; sy -= dy; dy = 0; }
  w = std::min({w, src.width_ - sx, width_ - dx});
  h = std::min({h, src.height_ - sy, height_ - dy});
  if (w <= 0 || h <= 0) return;
  // Within one surface a block moving down is copied bottom row first.
  if (&src == this && dy > sy) {
    for (int y = h - 1; y >= 0; --y)
      std::memmove(Row(dy + y) + dx, src.Row(sy + y) + sx, sizeof(std::uint32_t) * w);
  } else {
    for (int y = 0; y < h; ++y)
      std::memmove(Row(dy + y) + dx, src.Row(sy + y) + sx, sizeof(std::uint32_t) * w);
  }
}
