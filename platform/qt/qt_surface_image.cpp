#include "platform/qt/qt_surface_image.h"

#include <array>
#include <cstdint>

namespace {

struct Kept {
  std::uint32_t* first = nullptr;  // The surface's first pixel.
  int width = 0, height = 0, stride = 0;
  QImage image;  // Over those pixels.
};

}  // namespace

QImage& SurfaceImage(Surface& target) {
  // A repaint draws on one or two surfaces (a window's and a memory bitmap's): a few kept
  // images cover it, the oldest giving way.
  static std::array<Kept, 4> kept;
  static std::size_t next = 0;
  for (Kept& k : kept)
    if (k.first == target.Bits() && k.width == target.Width() && k.height == target.Height() &&
        k.stride == target.Stride() && !k.image.isNull())
      return k.image;
  Kept& k = kept[next];
  next = (next + 1) % kept.size();
  k.first = target.Bits();
  k.width = target.Width();
  k.height = target.Height();
  k.stride = target.Stride();
  k.image = QImage(reinterpret_cast<uchar*>(target.Bits()), target.Width(), target.Height(),
                   static_cast<qsizetype>(target.Stride()) * 4, QImage::Format_RGB32);
  return k.image;
}
