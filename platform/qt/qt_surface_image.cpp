#include "platform/qt/qt_surface_image.h"

#include <cstdint>
#include <unordered_map>

namespace {

struct Kept {
  int width = 0, height = 0, stride = 0;  // Of the surface the image is over.
  std::uint64_t used = 0;                 // When it was last asked for.
  QImage image;                           // Over the surface's pixels.
};

// A repaint draws on a window's surface and on views of parts of it (a theme element is drawn
// on a view of its own area): enough kept images for every element of a large window, the
// least recently used giving way.
constexpr std::size_t kKept = 256;

}  // namespace

QImage& SurfaceImage(Surface& target) {
  static std::unordered_map<const std::uint32_t*, Kept> kept;
  static std::uint64_t clock = 0;
  ++clock;
  auto it = kept.find(target.Bits());
  if (it != kept.end()) {
    Kept& k = it->second;
    if (k.width == target.Width() && k.height == target.Height() && k.stride == target.Stride()) {
      k.used = clock;
      return k.image;
    }
  } else if (kept.size() >= kKept) {
    auto oldest = kept.begin();
    for (auto i = kept.begin(); i != kept.end(); ++i)
      if (i->second.used < oldest->second.used) oldest = i;
    kept.erase(oldest);
  }
  Kept& k = kept[target.Bits()];
  k.width = target.Width();
  k.height = target.Height();
  k.stride = target.Stride();
  k.used = clock;
  k.image = QImage(reinterpret_cast<uchar*>(target.Bits()), target.Width(), target.Height(),
                   static_cast<qsizetype>(target.Stride()) * 4, QImage::Format_RGB32);
  return k.image;
}
