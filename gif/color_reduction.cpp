#include "gif/color_reduction.h"

#include <cstring>

#include "gif/color_lookup.h"
#include "gif/ditherers.h"

namespace {

HPALETTE MakePalette(const std::vector<PALETTEENTRY>& entries) {
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + entries.size() * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(entries.size());
  std::copy(entries.begin(), entries.end(), lp->palPalEntry);
  return CreatePalette(lp);
}

std::vector<PALETTEENTRY> Entries(HPALETTE palette) {
  PALETTEENTRY e[256];
  const UINT n = palette != nullptr ? GetPaletteEntries(palette, 0, 256, e) : 0;
  return std::vector<PALETTEENTRY>(e, e + n);
}

constexpr BYTE kNoCollapse = 4;

// Owns a palette handle for the length of a reduction.
struct PaletteHolder {
  HPALETTE handle = nullptr;
  ~PaletteHolder() {
    if (handle != nullptr) DeleteObject(handle);
  }
};

}  // namespace

HPALETTE CreateWebSafePalette() {
  std::vector<PALETTEENTRY> e;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k)
        e.push_back({static_cast<BYTE>(51 * i), static_cast<BYTE>(51 * j), static_cast<BYTE>(51 * k), 0});
  return MakePalette(e);
}

HPALETTE CreateGrayScalePalette() {
  std::vector<PALETTEENTRY> e;
  for (int i = 0; i < 256; ++i) e.push_back({static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), kNoCollapse});
  return MakePalette(e);
}

HPALETTE CreateMonochromePalette() { return MakePalette({{0, 0, 0, kNoCollapse}, {255, 255, 255, kNoCollapse}}); }

HPALETTE CreateWindowsGrayPalette() {
  return MakePalette({{0, 0, 0, kNoCollapse}, {128, 128, 128, kNoCollapse}, {192, 192, 192, kNoCollapse},
                      {255, 255, 255, kNoCollapse}});
}

HPALETTE CreateWindows20Palette() { return MakePalette(Entries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)))); }

HPALETTE CreateHalftonePalette() {
  // The window layer has no halftone palette of its own: the static colours frame a
  // 6x6x6 cube and a ramp of grays, as a halftone palette does.
  std::vector<PALETTEENTRY> system = Entries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  system.resize(20);
  std::vector<PALETTEENTRY> e(system.begin(), system.begin() + 10);
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j)
      for (int k = 0; k < 6; ++k)
        e.push_back({static_cast<BYTE>(51 * i), static_cast<BYTE>(51 * j), static_cast<BYTE>(51 * k), 0});
  for (int i = 1; e.size() < 246; ++i) {
    const BYTE v = static_cast<BYTE>(i * 255 / 21);
    e.push_back({v, v, v, 0});
  }
  e.insert(e.end(), system.begin() + 10, system.end());
  return MakePalette(e);
}

// ---- TDIBReader / TDIBWriter ----

TDIBReader::TDIBReader(TBitmap* bitmap, TPixelFormat format) : TDIB(bitmap, format) {
  if (bitmap_->GetPixelFormat() != format) bitmap_->SetPixelFormat(format);
}

TDIBWriter::TDIBWriter(TBitmap* bitmap, HPALETTE palette, int height, int width, TPixelFormat format)
    : TDIB(bitmap, format), palette_(palette), height_(height), width_(width) {
  if (format != pf8bit && format != pf24bit) throw GIFException(gifmsg::SUnsupportedPixelFormat);
  if (width <= 0 || height <= 0) throw GIFException(gifmsg::SBadDimensions);
  stride_ = AlignedRowBytes(width, format == pf8bit ? 8 : 24, 32);
}

// The rows lie bottom-up, as in a device-independent bitmap, so a caller may walk them by
// the stride from the last row. The window layer has no batched drawing to flush; the rows
// are copied into the bitmap's own rows on hand-over, so no bitmap file image is built.
void* TDIBWriter::GetScanline(int row) {
  if (bits_.empty()) {
    try {
      bits_.resize(static_cast<std::size_t>(stride_) * height_);
    } catch (const std::bad_alloc&) {
      throw EOutOfMemory(gifmsg::SDIBMemory);
    }
  }
  if (row < 0 || row >= height_) throw EInvalidGraphicOperation("Scan line index out of range");
  return bits_.data() + static_cast<std::size_t>(stride_) * (height_ - 1 - row);
}

TDIBWriter::~TDIBWriter() {
  if (bits_.empty()) return;
  // Hands the rows to the bitmap in its own format; the palette becomes its colour table.
  try {
    bitmap_->SetPixelFormat(format_);
    bitmap_->SetSize(width_, height_);
    if (format_ == pf8bit) {
      // The table holds the palette's entries only, not 256 with zeros after them: a frame
      // importing this bitmap takes its table whole, and the zeros would become black
      // colours the picture never uses (a web-safe reduction would give 256, not 216).
      std::vector<PALETTEENTRY> e = Entries(palette_);
      std::vector<RGBQUAD> table(e.size());
      for (std::size_t i = 0; i < e.size(); ++i) table[i] = RGBQUAD{e[i].peBlue, e[i].peGreen, e[i].peRed, 0};
      bitmap_->SetColorTable(table);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width_) * (format_ == pf8bit ? 1 : 3);
    for (int y = 0; y < height_; ++y)
      std::memcpy(bitmap_->GetScanLine(y), bits_.data() + static_cast<std::size_t>(stride_) * (height_ - 1 - y), rowBytes);
  } catch (...) {
    // A destructor cannot report; the bitmap keeps what it had.
  }
}

// ---- TColorQuantizer ----

TColorQuantizer::TColorQuantizer(int maxColors, int colorBits)
    : maxColors_(std::max(1, maxColors)), colorBits_(colorBits) {}
TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::AddColor(int red, int green, int blue) {
  std::unique_ptr<TOctreeNode>* ref = &root_;
  for (int level = 0;; ++level) {
    if (*ref == nullptr) {
      *ref = std::make_unique<TOctreeNode>();
      if (level == colorBits_) {
        (*ref)->Leaf = true;
        ++leafCount_;
      } else {
        reducible_[level].push_back(ref->get());
      }
    }
    TOctreeNode* node = ref->get();
    if (node->Leaf) {
      ++node->Pixels;
      node->Red += red;
      node->Green += green;
      node->Blue += blue;
      break;
    }
    const int shift = 7 - level, mask = 0x80 >> level;
    const int child = ((red & mask) >> shift) << 2 | ((green & mask) >> shift) << 1 | ((blue & mask) >> shift);
    ref = &node->Children[child];
  }
  while (leafCount_ > maxColors_) Reduce();
}

void TColorQuantizer::Reduce() {
  int level = colorBits_ - 1;
  while (level > 0 && reducible_[level].empty()) --level;
  if (reducible_[level].empty()) return;
  TOctreeNode* node = reducible_[level].back();
  reducible_[level].pop_back();
  int children = 0;
  for (auto& child : node->Children)
    if (child != nullptr) {
      node->Red += child->Red;
      node->Green += child->Green;
      node->Blue += child->Blue;
      node->Pixels += child->Pixels;
      child.reset();
      ++children;
    }
  node->Leaf = true;
  leafCount_ -= children - 1;
}

void TColorQuantizer::ProcessImage(TDIBReader& reader, int width, int height) {
  for (int y = 0; y < height; ++y) {
    const auto* p = static_cast<const std::uint8_t*>(reader.GetScanline(y));
    for (int x = 0; x < width; ++x, p += 3) AddColor(p[2], p[1], p[0]);
  }
}

std::vector<PALETTEENTRY> TColorQuantizer::ColorTable() const {
  std::vector<PALETTEENTRY> table;
  auto walk = [&](auto& self, const TOctreeNode* node) -> void {
    if (node == nullptr) return;
    if (node->Leaf) {
      const std::uint32_t n = node->Pixels;
      table.push_back(n == 0 ? PALETTEENTRY{} : PALETTEENTRY{static_cast<BYTE>(node->Red / n),
                                                                static_cast<BYTE>(node->Green / n),
                                                                static_cast<BYTE>(node->Blue / n), 0});
      return;
    }
    for (const auto& child : node->Children) self(self, child.get());
  };
  walk(walk, root_.get());
  return table;
}

HPALETTE CreateOptimizedPalette(TBitmap* bitmap, int colors, int colorBits, bool withSystemColors) {
  std::vector<PALETTEENTRY> system = Entries(static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)));
  system.resize(20);
  int start = 0, size = colors;
  if (withSystemColors) {
    colors = 236;
    start = 10;
    size = 256;
  }
  TDIBReader reader(bitmap, pf24bit);
  TColorQuantizer quantizer(colors, colorBits);
  quantizer.ProcessImage(reader, bitmap->GetWidth(), bitmap->GetHeight());
  std::vector<PALETTEENTRY> entries(static_cast<std::size_t>(size));
  if (withSystemColors) {
    std::copy(system.begin(), system.begin() + 10, entries.begin());
    std::copy(system.begin() + 10, system.end(), entries.begin() + 246);
  }
  const std::vector<PALETTEENTRY> table = quantizer.ColorTable();
  const std::size_t used = std::min(table.size(), static_cast<std::size_t>(colors));
  for (std::size_t i = 0; i < used; ++i) entries[start + i] = table[i];
  // The octree may fold to fewer colours than asked for. Spare entries repeat its last colour
  // rather than stay black: a lookup takes the lower of equal entries, so no pixel lands on a
  // spare one, where black would darken pixels far from it.
  for (std::size_t i = used; used > 0 && i < static_cast<std::size_t>(colors); ++i) entries[start + i] = table[used - 1];
  return MakePalette(entries);
}

std::unique_ptr<TBitmap> ReduceBitmapColors(TBitmap* bitmap, TGIFReduction method, TGIFDitherKind dither, int depth,
                                            HPALETTE customPalette) {
  auto result = std::make_unique<TBitmap>();
  // The caller's bitmap is never converted: the reduction reads a 24-bit copy. Converting
  // it in place would strip a 32-bit picture's alpha channel (and an indexed one's palette)
  // from the caller's own bitmap.
  TBitmap source;
  source.Assign(bitmap);
  if (method == grNone) {
    source.SetPixelFormat(pf24bit);
    result->Assign(&source);
    return result;
  }
  const int width = source.GetWidth(), height = source.GetHeight();
  // A large result starts at 1 bit per pixel, so it holds no screen-sized pixels of its
  // own before the reduced ones arrive; a reduction that stops early returns it so.
  if (std::int64_t{width} * height > 500000) result->SetPixelFormat(pf1bit);
  TDIBReader reader(&source, pf24bit);
  PaletteHolder palette;
  switch (method) {
    case grWindows20: palette.handle = CreateWindows20Palette(); break;
    case grWindows256: palette.handle = CreateHalftonePalette(); break;
    case grWindowsGray: palette.handle = CreateWindowsGrayPalette(); break;
    case grMonochrome: palette.handle = CreateMonochromePalette(); break;
    case grGrayScale: palette.handle = CreateGrayScalePalette(); break;
    case grWebSafe: palette.handle = CreateWebSafePalette(); break;
    case grQuantize:
      // A GIF colour table, like the lookup over it, holds at most 256 colours: a deeper
      // request would only quantise to colours no pixel can reach.
      palette.handle = CreateOptimizedPalette(&source, 1 << std::clamp(depth, 0, 8), 8, false);
      break;
    case grQuantizeWindows: palette.handle = CreateOptimizedPalette(&source, 256, 8, true); break;
    case grCustomPalette:
      if (customPalette != nullptr) palette.handle = MakePalette(Entries(customPalette));
      break;
    default: break;
  }
  // An unknown method, or no palette to reduce to, leaves the result empty.
  if (palette.handle == nullptr) return result;
  std::unique_ptr<TColorLookup> lookup;
  switch (method) {
    case grMonochrome: lookup = std::make_unique<TMonochromeLookup>(); break;
    case grGrayScale: lookup = std::make_unique<TGrayScaleLookup>(); break;
    case grWebSafe: lookup = std::make_unique<TNetscapeColorLookup>(); break;
    default: lookup = std::make_unique<TFastColorLookup>(palette.handle); break;
  }
  if (lookup->GetColors() == 0) return result;
  std::unique_ptr<TDitherEngine> ditherer = CreateDitherer(dither, width, lookup.get());
  if (ditherer == nullptr) return result;
  {
    TDIBWriter writer(result.get(), palette.handle, height, width, pf8bit);
    int r, g, b;
    for (int y = 0; y < height; ++y) {
      const auto* src = static_cast<const std::uint8_t*>(reader.GetScanline(y));
      auto* dst = static_cast<std::uint8_t*>(writer.GetScanline(y));
      for (int x = ditherer->Column(); x >= 0 && x < width; x = ditherer->Column())
        dst[x] = static_cast<std::uint8_t>(ditherer->MapPixel(src[3 * x + 2], src[3 * x + 1], src[3 * x], r, g, b));
      ditherer->NextRow();
    }
  }
  return result;
}
