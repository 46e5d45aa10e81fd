// Icons: copies of an icon's colour and mask bitmaps behind a handle. Icons are not GDI
// objects (DeleteObject does not free them and GetGuiResources does not count them), so
// they live in a table of their own.
#include <algorithm>
#include <memory>
#include <unordered_map>

#include "platform/ui/gdi/gdi_internal.h"

using namespace gdi;

namespace {

struct IconObject {
  Surface color;  // the image's pixels
  Surface mask;   // the mask's pixels (white: transparent), or empty: opaque
};

std::unordered_map<HICON, std::unique_ptr<IconObject>>& Icons() {
  static auto* table = new std::unordered_map<HICON, std::unique_ptr<IconObject>>();
  return *table;
}

IconObject* LookupIcon(HICON icon) {
  if (icon == nullptr) return nullptr;
  auto it = Icons().find(icon);
  return it == Icons().end() ? nullptr : it->second.get();
}

HBITMAP BitmapOf(const Surface& pixels, UINT bits) {
  HBITMAP h = CreateBitmap(pixels.Width(), pixels.Height(), 1, bits, nullptr);
  if (auto* b = As<Bitmap>(h, OBJ_BITMAP)) b->Pixels.CopyFrom(pixels, 0, 0, 0, 0, pixels.Width(), pixels.Height());
  return h;
}

}  // namespace

HICON CreateIconIndirect(const ICONINFO* info) {
  if (info == nullptr) return nullptr;
  auto* color = As<Bitmap>(info->hbmColor, OBJ_BITMAP);
  if (color == nullptr || color->Pixels.IsEmpty()) return nullptr;
  auto icon = std::make_unique<IconObject>();
  icon->color = Surface(color->Pixels);
  if (auto* mask = As<Bitmap>(info->hbmMask, OBJ_BITMAP)) {
    // Where the mask does not reach, the image shows: start from an opaque (black) mask.
    icon->mask = Surface(icon->color.Width(), icon->color.Height(), kOpaque);
    icon->mask.CopyFrom(mask->Pixels, 0, 0, 0, 0, std::min(icon->color.Width(), mask->Pixels.Width()),
                        std::min(icon->color.Height(), mask->Pixels.Height()));
  }
  HICON h = icon.get();
  Icons().emplace(h, std::move(icon));
  return h;
}

BOOL DestroyIcon(HICON icon) { return Icons().erase(icon) ? 1 : 0; }

BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  IconObject* o = LookupIcon(icon);
  if (o == nullptr || info == nullptr) return 0;
  *info = ICONINFO{};
  info->hbmColor = BitmapOf(o->color, 32);
  Surface opaque(o->color.Width(), o->color.Height(), kOpaque);
  info->hbmMask = BitmapOf(o->mask.IsEmpty() ? opaque : o->mask, 1);
  return 1;
}

BOOL GetIconPixels(HICON icon, int* width, int* height, std::vector<std::uint32_t>* argb) {
  IconObject* o = LookupIcon(icon);
  if (o == nullptr) return 0;
  const int w = o->color.Width(), h = o->color.Height();
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  if (argb == nullptr) return 1;
  argb->resize(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* c = o->color.Row(y);
    const std::uint32_t* m = o->mask.IsEmpty() ? nullptr : o->mask.Row(y);
    for (int x = 0; x < w; ++x) {
      const bool transparent = m != nullptr && (m[x] & kRgb) != 0;
      (*argb)[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] =
          transparent ? 0u : (c[x] & kRgb) | kOpaque;
    }
  }
  return 1;
}
