#include "platform/ui/graphics/bitmap.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "platform/classes/file_stream.h"
#include "platform/classes/filer.h"
#include "platform/classes/memory_stream.h"
#include "platform/rtl/filehandle.h"
#include "platform/ui/base/little_endian.h"

namespace {

constexpr const char* SInvalidBitmap = "Bitmap image is not valid";
constexpr const char* SScanLine = "Scan line index out of range";

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

std::uint32_t ArgbOf(const RGBQUAD& q) {
  return 0xFF000000u | (std::uint32_t{q.rgbRed} << 16) | (std::uint32_t{q.rgbGreen} << 8) | q.rgbBlue;
}
RGBQUAD QuadOf(std::uint32_t argb) {
  RGBQUAD q;
  q.rgbBlue = static_cast<BYTE>(argb);
  q.rgbGreen = static_cast<BYTE>(argb >> 8);
  q.rgbRed = static_cast<BYTE>(argb >> 16);
  return q;
}
RGBQUAD Quad(BYTE r, BYTE g, BYTE b) {
  RGBQUAD q;
  q.rgbRed = r;
  q.rgbGreen = g;
  q.rgbBlue = b;
  return q;
}

// The tables a format gets when its pixels have more colours than it can hold.
std::vector<RGBQUAD> DefaultColors(int bits) {
  std::vector<RGBQUAD> c;
  if (bits == 1) return {Quad(0, 0, 0), Quad(255, 255, 255)};
  if (bits == 4) {
    static constexpr BYTE kVga[16][3] = {{0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                         {0, 0, 128},   {128, 0, 128}, {0, 128, 128}, {128, 128, 128},
                                         {192, 192, 192}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
                                         {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    for (const auto& v : kVga) c.push_back(Quad(v[0], v[1], v[2]));
    return c;
  }
  // 8 bits: three bits of red and green, two of blue.
  for (int i = 0; i < 256; ++i)
    c.push_back(Quad(static_cast<BYTE>((i >> 5) * 255 / 7), static_cast<BYTE>(((i >> 2) & 7) * 255 / 7),
                     static_cast<BYTE>((i & 3) * 255 / 3)));
  return c;
}

// Maps colours to the nearest entry of a table, remembering answers.
class NearestColor {
 public:
  explicit NearestColor(const std::vector<RGBQUAD>& colors) : colors_(colors) {}
  int operator()(std::uint32_t argb) {
    argb &= 0xFFFFFFu;
    auto it = cache_.find(argb);
    if (it != cache_.end()) return it->second;
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    int best = 0;
    long bestDistance = -1;
    for (size_t i = 0; i < colors_.size(); ++i) {
      const long dr = r - colors_[i].rgbRed, dg = g - colors_[i].rgbGreen, db = b - colors_[i].rgbBlue;
      const long d = dr * dr + dg * dg + db * db;
      if (bestDistance < 0 || d < bestDistance) {
        bestDistance = d;
        best = static_cast<int>(i);
        if (d == 0) break;
      }
    }
    cache_.emplace(argb, best);
    return best;
  }

 private:
  const std::vector<RGBQUAD>& colors_;
  std::unordered_map<std::uint32_t, int> cache_;
};

// The width x height image argb as rows of stride bytes at bits per pixel: 32 and 24 bits
// hold the colour's bytes, blue first; fewer hold the index of the nearest entry of colors,
// the leftmost pixel in the highest bits of its byte.
std::vector<std::uint8_t> PackRows(const std::vector<std::uint32_t>& argb, int width, int height, int bits, int stride,
                                   const std::vector<RGBQUAD>& colors) {
  std::vector<std::uint8_t> pixels(static_cast<size_t>(stride) * height, 0);
  NearestColor nearest(colors);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
    const std::uint32_t* in = argb.data() + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      if (bits == 32) {
        std::memcpy(row + x * 4, &in[x], 4);
      } else if (bits == 24) {
        row[x * 3] = static_cast<std::uint8_t>(in[x]);
        row[x * 3 + 1] = static_cast<std::uint8_t>(in[x] >> 8);
        row[x * 3 + 2] = static_cast<std::uint8_t>(in[x] >> 16);
      } else {
        const int perByte = 8 / bits;
        const int shift = (perByte - 1 - x % perByte) * bits;
        row[x / perByte] |= static_cast<std::uint8_t>(nearest(in[x]) << shift);
      }
    }
  }
  return pixels;
}

std::int64_t Remaining(TStream& s) { return s.GetSize() - s.GetPosition(); }

void Invalid() { throw EInvalidGraphic(SInvalidBitmap); }

void ReadExact(TStream& s, void* buffer, std::int64_t count) {
  if (count < 0 || Remaining(s) < count) Invalid();
  if (count > 0 && s.Read(buffer, static_cast<Integer>(count)) != count) Invalid();
}

using little_endian::Put16;
using little_endian::Put32;
using little_endian::U16;
using little_endian::U32;

// A channel of a bit-field pixel scaled to 0..255.
struct BitField {
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  explicit BitField(std::uint32_t m) : mask(m) {
    if (m == 0) return;
    while (!((m >> shift) & 1)) ++shift;
    while (bits < 32 - shift && ((m >> (shift + bits)) & 1)) ++bits;
  }
  std::uint32_t Get(std::uint32_t v) const {
    if (bits == 0) return 0;
    const std::uint32_t x = (v & mask) >> shift;
    const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(std::min(x, max)) * 255 + max / 2) / max);
  }
};

}  // namespace

// ---------------------------------------------------------------------------------------
// TGraphic

void TGraphic::SetTransparent(bool value) {
  if (transparent_ == value) return;
  transparent_ = value;
  Changed();
}

void TGraphic::SetModified(bool value) {
  if (value)
    Changed();
  else
    modified_ = false;
}

void TGraphic::Changed() {
  modified_ = true;
  if (OnChange) OnChange(this);
}

void TGraphic::AssignTo(TPersistent* dest) {
  auto* clipboard = dynamic_cast<TClipboard*>(dest);
  if (clipboard == nullptr) {
    TPersistent::AssignTo(dest);
    return;
  }
  UINT format = 0;
  TClipboardData data = 0;
  HPALETTE palette = nullptr;
  SaveToClipboardFormat(format, data, palette);
  // One Open around both formats, so the contents are emptied once.
  clipboard->Open();
  try {
    clipboard->SetAsHandle(format, data);
    if (palette != nullptr) clipboard->SetAsHandle(CF_PALETTE, reinterpret_cast<TClipboardData>(palette));
  } catch (...) {
    clipboard->Close();
    throw;
  }
  clipboard->Close();
}

void TGraphic::LoadFromFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TGraphic::SaveToFile(const AnsiString& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

// ---------------------------------------------------------------------------------------
// The canvas of a bitmap: a memory DC holding the bitmap's handle.

class TBitmapCanvas : public TCanvas {
 public:
  explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
  ~TBitmapCanvas() override { FreeContext(); }

  // Lets go of the DC, so that the bitmap handle can change.
  void FreeContext() {
    if (dc_ == nullptr) return;
    SetHandle(nullptr);
    if (old_ != nullptr) SelectObject(dc_, old_);
    DeleteDC(dc_);
    dc_ = nullptr;
    old_ = nullptr;
  }

 protected:
  void CreateHandle() override {
    if (dc_ == nullptr) {
      HBITMAP h = bitmap_->GetHandle();
      dc_ = CreateCompatibleDC(nullptr);
      if (dc_ == nullptr) return;
      if (h != nullptr) old_ = SelectObject(dc_, h);
    }
    SetHandle(dc_);
  }
  void DeviceUsed() override { bitmap_->DeviceUsed(); }

 private:
  TBitmap* bitmap_;         // The bitmap drawn on.
  HDC dc_ = nullptr;        // The memory DC, or nullptr.
  HGDIOBJ old_ = nullptr;   // The DC's bitmap before ours was selected.
};

// ---------------------------------------------------------------------------------------
// TBitmap: pixels

TBitmap::TBitmap() = default;

TBitmap::~TBitmap() {
  canvas_.reset();
  if (handle_ != nullptr) DeleteObject(handle_);
  FreeMask();
  FreePalette();
}

TPixelFormat TBitmap::StorageFormat() const {
  if (monochrome_) return pf1bit;
  switch (format_) {
    case pf1bit:
    case pf4bit:
    case pf8bit:
    case pf24bit:
      return format_;
    case pf15bit:
    case pf16bit:
      return pf24bit;
    default:
      return pf32bit;
  }
}

int TBitmap::BitsOf(TPixelFormat storage) {
  switch (storage) {
    case pf1bit:
      return 1;
    case pf4bit:
      return 4;
    case pf8bit:
      return 8;
    case pf24bit:
      return 24;
    default:
      return 32;
  }
}

int TBitmap::StrideOf(TPixelFormat storage, int width) {
  return static_cast<int>(((static_cast<std::int64_t>(width) * BitsOf(storage) + 31) / 32) * 4);
}

std::vector<std::uint32_t> TBitmap::CurrentArgb() {
  const size_t n = static_cast<size_t>(width_) * static_cast<size_t>(height_);
  std::vector<std::uint32_t> out(n);
  if (n == 0) return out;
  if (Shared() && handle_ != nullptr) {
    std::memcpy(out.data(), dibBits_, n * 4);
    return out;
  }
  EnsurePixels();
  const TPixelFormat f = StorageFormat();
  const int stride = StrideOf(f, width_);
  const int bits = BitsOf(f);
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* row = pixels_.data() + static_cast<size_t>(y) * stride;
    std::uint32_t* o = out.data() + static_cast<size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) {
      if (bits == 32) {
        std::memcpy(&o[x], row + x * 4, 4);
      } else if (bits == 24) {
        o[x] = 0xFF000000u | (std::uint32_t{row[x * 3 + 2]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
      } else {
        const int perByte = 8 / bits;
        const int shift = (perByte - 1 - x % perByte) * bits;
        const size_t index = (row[x / perByte] >> shift) & ((1 << bits) - 1);
        o[x] = index < colors_.size() ? ArgbOf(colors_[index]) : 0xFF000000u;
      }
    }
  }
  return out;
}

void TBitmap::SetRawImage(int width, int height, TPixelFormat format, std::vector<RGBQUAD> colors,
                          std::vector<std::uint8_t> rows) {
  FreeDevice();
  FreeMask();
  FreePalette();
  width_ = width;
  height_ = height;
  format_ = format;
  monochrome_ = false;
  const int bits = BitsOf(StorageFormat());
  // A table shorter than the format allows stays short: its length says how many colours
  // the image has (a BMP file's colours-used count, a GIF frame's table).
  if (bits <= 8) colors.resize(std::min(colors.size(), size_t{1} << bits));
  else colors.clear();
  colors_ = std::move(colors);
  pixels_ = std::move(rows);
  pixelsValid_ = true;
}

void TBitmap::SetImage(int width, int height, TPixelFormat format, bool monochrome, std::vector<RGBQUAD> colors,
                       const std::vector<std::uint32_t>& argb) {
  FreeDevice();
  FreeMask();
  FreePalette();
  width_ = width;
  height_ = height;
  format_ = monochrome ? pf1bit : format;
  monochrome_ = monochrome;
  const TPixelFormat f = StorageFormat();
  const int bits = BitsOf(f);
  const int stride = StrideOf(f, width_);
  if (monochrome) colors = DefaultColors(1);
  if (bits <= 8 && colors.empty()) {
    // The pixels' own colours when they fit, else the format's standard table.
    std::unordered_map<std::uint32_t, int> seen;
    for (std::uint32_t p : argb) {
      if (seen.emplace(p & 0xFFFFFFu, 0).second) {
        colors.push_back(QuadOf(p));
        if (colors.size() > (size_t{1} << bits)) break;
      }
    }
    if (colors.size() > (size_t{1} << bits)) {
      colors = DefaultColors(bits);
    } else {
      // Free entries take standard colours, so later drawing finds near matches.
      for (const RGBQUAD& q : DefaultColors(bits)) {
        if (colors.size() == (size_t{1} << bits)) break;
        if (seen.emplace(ArgbOf(q) & 0xFFFFFFu, 0).second) colors.push_back(q);
      }
    }
  }
  if (bits <= 8) colors.resize(std::min(colors.size(), size_t{1} << bits));
  else colors.clear();
  colors_ = std::move(colors);
  pixels_ = PackRows(argb, width_, height_, bits, stride, colors_);
  pixelsValid_ = true;
}

void TBitmap::EnsurePixels() {
  if (pixelsValid_) return;
  // Only a handle holds the image now: read it back.
  std::vector<std::uint32_t> argb(static_cast<size_t>(width_) * height_);
  if (dibBits_ != nullptr) {
    std::memcpy(argb.data(), dibBits_, argb.size() * 4);
  } else if (handle_ != nullptr && !argb.empty()) {
    BITMAPINFO info;
    info.bmiHeader.biWidth = width_;
    info.bmiHeader.biHeight = -height_;
    info.bmiHeader.biBitCount = 32;
    GetDIBits(nullptr, handle_, 0, static_cast<UINT>(height_), argb.data(), &info, DIB_RGB_COLORS);
    for (auto& p : argb) p |= 0xFF000000u;
  }
  // Keep the table and the handle: only the memory copy is rebuilt.
  std::vector<RGBQUAD> colors = colors_;
  const TPixelFormat f = StorageFormat();
  const int bits = BitsOf(f);
  const int stride = StrideOf(f, width_);
  std::vector<std::uint8_t> before;
  if (bits <= 8 && pixels_.size() == static_cast<size_t>(stride) * height_) before = std::move(pixels_);
  pixels_ = PackRows(argb, width_, height_, bits, stride, colors_);
  if (!before.empty()) {
    // A pixel the handle shows as its index did keeps that index: nearest-colour packing
    // would move a pixel past the table (shown black) onto some entry, and a repeated
    // colour onto its first entry.
    const int perByte = 8 / bits, mask = (1 << bits) - 1;
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const size_t at = static_cast<size_t>(y) * stride + x / perByte;
        const int shift = (perByte - 1 - x % perByte) * bits;
        const size_t index = (before[at] >> shift) & mask;
        const std::uint32_t shown = index < colors_.size() ? ArgbOf(colors_[index]) : 0xFF000000u;
        if (((shown ^ argb[static_cast<size_t>(y) * width_ + x]) & 0xFFFFFFu) == 0)
          pixels_[at] = static_cast<std::uint8_t>((pixels_[at] & ~(mask << shift)) | (index << shift));
      }
  }
  pixelsValid_ = true;
  if (Shared()) pixels_.clear();  // The DIB section stays the one copy.
}

void TBitmap::EnsureDevice() {
  if (GetEmpty()) return;
  if (handle_ != nullptr && deviceValid_) return;
  const bool shared = Shared();
  std::vector<std::uint32_t> argb;
  if (!shared || !pixels_.empty()) argb = CurrentArgb();
  if (handle_ == nullptr) {
    if (monochrome_) {
      handle_ = CreateBitmap(width_, height_, 1, 1, nullptr);
    } else {
      BITMAPINFO info;
      info.bmiHeader.biWidth = width_;
      info.bmiHeader.biHeight = -height_;  // Top-down, so that row y is dibBits_ + y * width.
      info.bmiHeader.biBitCount = 32;
      void* bits = nullptr;
      handle_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
      dibBits_ = static_cast<std::uint32_t*>(bits);
    }
    if (handle_ == nullptr) throw EOutOfMemory("Out of system resources");
  }
  if (!argb.empty()) {
    if (dibBits_ != nullptr) {
      std::memcpy(dibBits_, argb.data(), argb.size() * 4);
    } else {
      BITMAPINFO info;
      info.bmiHeader.biWidth = width_;
      info.bmiHeader.biHeight = -height_;
      info.bmiHeader.biBitCount = 32;
      SetDIBits(nullptr, handle_, 0, static_cast<UINT>(height_), argb.data(), &info, DIB_RGB_COLORS);
    }
  }
  if (shared) {
    pixels_.clear();
    pixels_.shrink_to_fit();
  }
  deviceValid_ = true;
}

void TBitmap::DeviceUsed() {
  EnsureDevice();
  if (!Shared()) pixelsValid_ = false;
}

void TBitmap::FreeDevice() {
  if (canvas_ != nullptr) static_cast<TBitmapCanvas*>(canvas_.get())->FreeContext();
  if (handle_ != nullptr) DeleteObject(handle_);
  handle_ = nullptr;
  dibBits_ = nullptr;
  deviceValid_ = false;
  adopted_ = false;
}

void TBitmap::FreeMask() {
  if (mask_ != nullptr) DeleteObject(mask_);
  mask_ = nullptr;
  maskAdopted_ = false;
}

void TBitmap::FreePalette() {
  if (palette_ != nullptr) DeleteObject(palette_);
  palette_ = nullptr;
}

void TBitmap::SetSize(Integer width, Integer height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  const std::vector<std::uint32_t> old = CurrentArgb();
  std::vector<std::uint32_t> argb(static_cast<size_t>(width) * height, kWhite);
  for (int y = 0; y < std::min(height, height_); ++y)
    std::copy_n(old.begin() + static_cast<std::ptrdiff_t>(y) * width_, std::min(width, width_),
                argb.begin() + static_cast<std::ptrdiff_t>(y) * width);
  const int bits = BitsOf(StorageFormat());
  // Indexed bitmaps keep their table; white maps to its nearest entry.
  std::vector<RGBQUAD> colors = bits <= 8 ? colors_ : std::vector<RGBQUAD>{};
  if (bits <= 8 && colors.empty()) colors = DefaultColors(bits);
  SetImage(width, height, format_, monochrome_, std::move(colors), argb);
  Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == format_ && !monochrome_) return;
  if (format == pfCustom) throw EInvalidGraphic(SInvalidBitmap);
  const int oldBits = BitsOf(StorageFormat());
  const std::vector<std::uint32_t> argb = CurrentArgb();
  std::vector<RGBQUAD> colors;
  TPixelFormat storage = format == pf15bit || format == pf16bit ? pf24bit : format == pfDevice ? pf32bit : format;
  const int newBits = BitsOf(storage);
  if (newBits <= 8 && oldBits <= 8 && oldBits <= newBits) {
    // A wider indexed format keeps the table and every pixel's index.
    std::vector<std::uint8_t> rows(static_cast<size_t>(StrideOf(storage, width_)) * height_, 0);
    EnsurePixels();
    const int oldStride = StrideOf(StorageFormat(), width_), newStride = StrideOf(storage, width_);
    for (int y = 0; y < height_; ++y)
      for (int x = 0; x < width_; ++x) {
        const int oldPer = 8 / oldBits, newPer = 8 / newBits;
        const int index = (pixels_[static_cast<size_t>(y) * oldStride + x / oldPer] >> ((oldPer - 1 - x % oldPer) * oldBits)) &
                          ((1 << oldBits) - 1);
        rows[static_cast<size_t>(y) * newStride + x / newPer] |=
            static_cast<std::uint8_t>(index << ((newPer - 1 - x % newPer) * newBits));
      }
    // The wider format's table has its full size; the added entries are black.
    std::vector<RGBQUAD> colors = colors_;
    colors.resize(size_t{1} << newBits);
    SetRawImage(width_, height_, format, std::move(colors), std::move(rows));
  } else {
    SetImage(width_, height_, format, false, std::move(colors), argb);
  }
  Changed();
}

void TBitmap::SetMonochrome(bool value) {
  if (value == monochrome_) return;
  const std::vector<std::uint32_t> argb = CurrentArgb();
  if (value) {
    // Pixels darker than middle grey become black.
    std::vector<std::uint32_t> bw(argb.size());
    for (size_t i = 0; i < argb.size(); ++i) {
      const std::uint32_t p = argb[i];
      const int luma = (77 * ((p >> 16) & 0xFF) + 150 * ((p >> 8) & 0xFF) + 29 * (p & 0xFF)) >> 8;
      bw[i] = luma < 128 ? 0xFF000000u : kWhite;
    }
    SetImage(width_, height_, pf1bit, true, {}, bw);
  } else {
    SetImage(width_, height_, pfDevice, false, {}, argb);
  }
  Changed();
}

void TBitmap::SetHandleType(TBitmapHandleType type) {
  if (type == GetHandleType()) return;
  if (type == bmDDB)
    SetPixelFormat(pfDevice);
  else if (monochrome_)
    SetPixelFormat(pf1bit);
  else
    SetPixelFormat(pf32bit);
}

void* TBitmap::GetScanLine(Integer y) {
  if (y < 0 || y >= height_) throw EInvalidGraphicOperation(SScanLine);
  if (format_ == pfDevice) format_ = pf32bit;  // Scan lines are a DIB's.
  if (Shared()) {
    EnsureDevice();
    return dibBits_ + static_cast<size_t>(y) * width_;
  }
  EnsurePixels();
  deviceValid_ = false;
  if (mask_ != nullptr && !maskAdopted_) FreeMask();
  return pixels_.data() + static_cast<size_t>(y) * StrideOf(StorageFormat(), width_);
}

void TBitmap::SetColorTable(const std::vector<RGBQUAD>& colors) {
  const int bits = BitsOf(StorageFormat());
  if (bits > 8) return;
  EnsurePixels();
  colors_ = colors;
  colors_.resize(std::min(colors_.size(), size_t{1} << bits));
  FreePalette();
  deviceValid_ = false;
  Changed();
}

HPALETTE TBitmap::GetPalette() {
  if (colors_.empty()) return nullptr;
  if (palette_ == nullptr) {
    std::vector<std::uint8_t> buffer(sizeof(LOGPALETTE) + colors_.size() * sizeof(PALETTEENTRY));
    auto* lp = reinterpret_cast<LOGPALETTE*>(buffer.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = static_cast<WORD>(colors_.size());
    for (size_t i = 0; i < colors_.size(); ++i) {
      lp->palPalEntry[i].peRed = colors_[i].rgbRed;
      lp->palPalEntry[i].peGreen = colors_[i].rgbGreen;
      lp->palPalEntry[i].peBlue = colors_[i].rgbBlue;
      lp->palPalEntry[i].peFlags = 0;
    }
    palette_ = CreatePalette(lp);
  }
  return palette_;
}

void TBitmap::SetPalette(HPALETTE palette) {
  if (palette == nullptr) return;
  PALETTEENTRY entries[256];
  const UINT n = GetPaletteEntries(palette, 0, 256, entries);
  std::vector<RGBQUAD> colors;
  for (UINT i = 0; i < n; ++i) colors.push_back(Quad(entries[i].peRed, entries[i].peGreen, entries[i].peBlue));
  SetColorTable(colors);
}

void TBitmap::DetachPixels() {
  if (Shared() && handle_ != nullptr) {
    pixels_.resize(static_cast<size_t>(width_) * height_ * 4);
    if (!pixels_.empty()) std::memcpy(pixels_.data(), dibBits_, pixels_.size());
    pixelsValid_ = true;
  } else {
    EnsurePixels();
  }
}

std::uint32_t TBitmap::PixelAt(int x, int y) {
  if (Shared() && handle_ != nullptr) return dibBits_[static_cast<size_t>(y) * width_ + x];
  EnsurePixels();
  const TPixelFormat f = StorageFormat();
  const std::uint8_t* row = pixels_.data() + static_cast<size_t>(y) * StrideOf(f, width_);
  const int bits = BitsOf(f);
  if (bits == 32) {
    std::uint32_t p;
    std::memcpy(&p, row + x * 4, 4);
    return p;
  }
  if (bits == 24)
    return 0xFF000000u | (std::uint32_t{row[x * 3 + 2]} << 16) | (std::uint32_t{row[x * 3 + 1]} << 8) | row[x * 3];
  const int perByte = 8 / bits;
  const size_t index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1 << bits) - 1);
  return index < colors_.size() ? ArgbOf(colors_[index]) : 0xFF000000u;
}

// ---------------------------------------------------------------------------------------
// TBitmap: handles, mask, canvas

HBITMAP TBitmap::GetHandle() {
  if (GetEmpty()) return nullptr;
  DeviceUsed();
  return handle_;
}

void TBitmap::SetHandle(HBITMAP handle) {
  if (handle == handle_ && handle != nullptr) return;
  BITMAP bm;
  if (handle != nullptr && GetObject(handle, sizeof bm, &bm) == 0) throw EInvalidGraphic(SInvalidBitmap);
  SetImage(0, 0, pfDevice, false, {}, {});
  if (handle != nullptr) {
    width_ = bm.bmWidth;
    height_ = bm.bmHeight;
    monochrome_ = bm.bmBitsPixel == 1;
    format_ = monochrome_ ? pf1bit : pfDevice;
    if (monochrome_) colors_ = DefaultColors(1);
    handle_ = handle;
    adopted_ = true;
    deviceValid_ = true;
    pixelsValid_ = false;
  }
  Changed();
}

HBITMAP TBitmap::ReleaseHandle() {
  if (GetEmpty()) return nullptr;
  EnsureDevice();
  DetachPixels();
  if (canvas_ != nullptr) static_cast<TBitmapCanvas*>(canvas_.get())->FreeContext();
  HBITMAP h = handle_;
  handle_ = nullptr;
  dibBits_ = nullptr;
  deviceValid_ = false;
  adopted_ = false;
  return h;
}

void TBitmap::Mask(TColor color) {
  FreeMask();
  if (GetEmpty()) return;
  const std::uint32_t key = Surface::FromColorRef(ColorToRGB(color)) & 0xFFFFFFu;
  const int stride = ((width_ + 15) / 16) * 2;
  std::vector<std::uint8_t> bits(static_cast<size_t>(stride) * height_, 0);
  const std::vector<std::uint32_t> argb = CurrentArgb();
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if ((argb[static_cast<size_t>(y) * width_ + x] & 0xFFFFFFu) == key)
        bits[static_cast<size_t>(y) * stride + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  mask_ = CreateBitmap(width_, height_, 1, 1, bits.data());
}

HBITMAP TBitmap::GetMaskHandle() {
  if (mask_ == nullptr && !GetEmpty()) Mask(GetTransparentColor() & 0xFFFFFF);
  return mask_;
}

void TBitmap::SetMaskHandle(HBITMAP mask) {
  if (mask == mask_) return;
  FreeMask();
  mask_ = mask;
  maskAdopted_ = mask != nullptr;
}

HBITMAP TBitmap::ReleaseMaskHandle() {
  HBITMAP h = GetMaskHandle();
  mask_ = nullptr;
  maskAdopted_ = false;
  return h;
}

TCanvas* TBitmap::GetCanvas() {
  if (canvas_ == nullptr) {
    canvas_ = std::make_unique<TBitmapCanvas>(this);
    canvas_->OnChange = [this](TObject*) { Changed(); };
  }
  return canvas_.get();
}

TColor TBitmap::GetTransparentColor() {
  TColor c;
  if (transparentColor_ != clDefault)
    c = static_cast<TColor>(ColorToRGB(transparentColor_));
  else if (monochrome_)
    c = clWhite;
  else if (GetEmpty())
    c = clBlack;
  else
    c = static_cast<TColor>(Surface::ToColorRef(PixelAt(0, height_ - 1)));
  return c | 0x02000000;
}

void TBitmap::SetTransparentColor(TColor color) {
  if (color == transparentColor_) return;
  transparentColor_ = color;
  if (!maskAdopted_) FreeMask();
  Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == GetTransparentMode()) return;
  SetTransparentColor(mode == tmAuto ? clDefault : GetTransparentColor() & 0xFFFFFF);
}

void TBitmap::Dormant() {
  if (handle_ == nullptr) return;
  DetachPixels();
  FreeDevice();
}

void TBitmap::FreeImage() {
  if (handle_ == nullptr || !deviceValid_ || Shared()) return;
  pixels_.clear();
  pixels_.shrink_to_fit();
  pixelsValid_ = false;
}

void TBitmap::Changed() {
  if (!maskAdopted_) FreeMask();
  TGraphic::Changed();
}

void DrawMasked(HDC dest, const TRect& r, HDC src, int sx, int sy, int w, int h, HBITMAP mask) {
  HDC maskDC = CreateCompatibleDC(nullptr);
  HGDIOBJ oldMask = SelectObject(maskDC, mask);
  // The image with black where the mask is set (DSna: destination and not source), so it
  // can be ORed onto the hole the mask cuts into the destination.
  HDC tmpDC = CreateCompatibleDC(nullptr);
  HBITMAP tmp = CreateBitmap(w, h, 1, 32, nullptr);
  HGDIOBJ oldTmp = SelectObject(tmpDC, tmp);
  BitBlt(tmpDC, 0, 0, w, h, src, sx, sy, SRCCOPY);
  SetTextColor(tmpDC, RGB(0, 0, 0));
  SetBkColor(tmpDC, RGB(255, 255, 255));
  BitBlt(tmpDC, 0, 0, w, h, maskDC, sx, sy, 0x00220326);
  const COLORREF oldText = SetTextColor(dest, RGB(0, 0, 0));
  const COLORREF oldBk = SetBkColor(dest, RGB(255, 255, 255));
  StretchBlt(dest, r.left, r.top, r.right - r.left, r.bottom - r.top, maskDC, sx, sy, w, h, SRCAND);
  StretchBlt(dest, r.left, r.top, r.right - r.left, r.bottom - r.top, tmpDC, 0, 0, w, h, SRCPAINT);
  SetTextColor(dest, oldText);
  SetBkColor(dest, oldBk);
  SelectObject(tmpDC, oldTmp);
  DeleteDC(tmpDC);
  DeleteObject(tmp);
  SelectObject(maskDC, oldMask);
  DeleteDC(maskDC);
}

void TBitmap::Draw(TCanvas* canvas, const TRect& r) {
  if (GetEmpty()) return;
  HDC src = GetCanvas()->GetHandle();
  canvas->RequiredState(csHandleValid);
  HDC dest = canvas->GetHandle();
  if (GetTransparent()) {
    if (maskAdopted_) {
      DrawMasked(dest, r, src, 0, 0, width_, height_, mask_);
    } else {
      TransparentBlt(dest, r.left, r.top, r.right - r.left, r.bottom - r.top, src, 0, 0, width_, height_,
                     ColorToRGB(GetTransparentColor() & 0xFFFFFF));
    }
    return;
  }
  // A monochrome bitmap shows black and white whatever colours the destination holds.
  const COLORREF oldText = monochrome_ ? SetTextColor(dest, RGB(0, 0, 0)) : 0;
  const COLORREF oldBk = monochrome_ ? SetBkColor(dest, RGB(255, 255, 255)) : 0;
  StretchBlt(dest, r.left, r.top, r.right - r.left, r.bottom - r.top, src, 0, 0, width_, height_,
             canvas->GetCopyMode());
  if (monochrome_) {
    SetTextColor(dest, oldText);
    SetBkColor(dest, oldBk);
  }
}

// ---------------------------------------------------------------------------------------
// TBitmap: copies and the clipboard

namespace {

std::vector<std::uint32_t> ArgbOfHandle(HBITMAP h, int width, int height) {
  std::vector<std::uint32_t> argb(static_cast<size_t>(width) * height);
  BITMAPINFO info;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biBitCount = 32;
  if (!argb.empty()) GetDIBits(nullptr, h, 0, static_cast<UINT>(height), argb.data(), &info, DIB_RGB_COLORS);
  for (auto& p : argb) p |= 0xFF000000u;
  return argb;
}

HBITMAP CopyHandle(HBITMAP h) {
  BITMAP bm;
  if (h == nullptr || GetObject(h, sizeof bm, &bm) == 0) return nullptr;
  const std::vector<std::uint32_t> argb = ArgbOfHandle(h, bm.bmWidth, bm.bmHeight);
  HBITMAP copy = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, bm.bmBitsPixel == 1 ? 1 : 32, nullptr);
  BITMAPINFO info;
  info.bmiHeader.biWidth = bm.bmWidth;
  info.bmiHeader.biHeight = -bm.bmHeight;
  info.bmiHeader.biBitCount = 32;
  if (copy != nullptr && !argb.empty())
    SetDIBits(nullptr, copy, 0, static_cast<UINT>(bm.bmHeight), argb.data(), &info, DIB_RGB_COLORS);
  return copy;
}

}  // namespace

void TBitmap::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    SetImage(0, 0, pfDevice, false, {}, {});
    Changed();
    return;
  }
  if (auto* b = dynamic_cast<TBitmap*>(source)) {
    if (b->Shared()) {
      const std::vector<std::uint32_t> argb = b->CurrentArgb();
      SetImage(b->width_, b->height_, b->format_, false, {}, argb);
    } else {
      b->EnsurePixels();
      SetRawImage(b->width_, b->height_, b->format_, b->colors_, b->pixels_);
      monochrome_ = b->monochrome_;
    }
    transparentColor_ = b->transparentColor_;
    if (b->maskAdopted_) {
      mask_ = CopyHandle(b->mask_);
      maskAdopted_ = mask_ != nullptr;
    }
    if (GetTransparent() != b->GetTransparent()) SetTransparent(b->GetTransparent());
    Changed();
    return;
  }
  TGraphic::Assign(source);
}

void TBitmap::LoadFromClipboardFormat(UINT format, TClipboardData data, HPALETTE palette) {
  auto h = reinterpret_cast<HBITMAP>(data);
  BITMAP bm;
  if (format != CF_BITMAP || h == nullptr || GetObject(h, sizeof bm, &bm) == 0)
    throw EInvalidGraphic(SUnknownClipboardFormat);
  const std::vector<std::uint32_t> argb = ArgbOfHandle(h, bm.bmWidth, bm.bmHeight);
  SetImage(bm.bmWidth, bm.bmHeight, pfDevice, bm.bmBitsPixel == 1, {}, argb);
  if (palette != nullptr && bm.bmBitsPixel == 1) SetPalette(palette);
  Changed();
}

void TBitmap::SaveToClipboardFormat(UINT& format, TClipboardData& data, HPALETTE& palette) {
  format = CF_BITMAP;
  palette = nullptr;
  data = 0;
  if (GetEmpty()) return;
  data = reinterpret_cast<TClipboardData>(CopyHandle(GetHandle()));
}

// ---------------------------------------------------------------------------------------
// TBitmap: the BMP file format
//
// A file is, little-endian:
//   BITMAPFILEHEADER (14 bytes): "BM", u32 file size, u32 reserved, u32 offset of the pixels
//   an info header: u32 size, then
//     size 12 (core):  u16 width, u16 height, u16 planes, u16 bits; colours as BGR triples
//     size >= 16:      i32 width, i32 height (negative: rows top-down), u16 planes, u16 bits,
//                      u32 compression (0 RGB, 1 RLE8, 2 RLE4, 3 bit fields), u32 image
//                      size, i32 x and y resolution, u32 colours used, u32 important;
//                      from size 52 the red, green, blue masks, from 56 the alpha mask
//   for compression 3 with a 40-byte header, the three masks (12 bytes)
//   the colour table: BGRX quads (colours used, or 2^bits for up to 8 bits)
//   the pixels at the offset: rows bottom-up unless the height is negative, each padded
//   to 4 bytes; RLE data as pairs (count, value) with escapes 0,0 end of line, 0,1 end of
//   bitmap, 0,2,dx,dy move, 0,n n literal pixels padded to a 16-bit boundary.
// Files written here use a 40-byte header, no compression and a full colour table.

void TBitmap::LoadFromStream(TStream& stream) {
  if (Remaining(stream) <= 0) {
    SetImage(0, 0, pfDevice, false, {}, {});
    Changed();
    return;
  }
  LoadBmp(stream);
  Changed();
}

void TBitmap::LoadBmp(TStream& stream) {
  const std::int64_t start = stream.GetPosition();
  const std::int64_t available = Remaining(stream);
  std::uint8_t fileHeader[14];
  ReadExact(stream, fileHeader, 14);
  if (fileHeader[0] != 'B' || fileHeader[1] != 'M') Invalid();
  const std::uint32_t offBits = U32(fileHeader + 10);

  std::uint8_t sizeBytes[4];
  ReadExact(stream, sizeBytes, 4);
  const std::uint32_t headerSize = U32(sizeBytes);
  if (headerSize < 12 || headerSize > 4096) Invalid();
  std::vector<std::uint8_t> header(std::max<std::uint32_t>(headerSize, 64), 0);
  ReadExact(stream, header.data() + 4, headerSize - 4);

  std::int64_t width, height;
  int bits;
  std::uint32_t compression = 0, imageSize = 0, colorsUsed = 0;
  std::uint32_t masks[4] = {0, 0, 0, 0};
  const bool core = headerSize == 12;
  if (core) {
    width = U16(&header[4]);
    height = static_cast<std::int16_t>(U16(&header[6]));
    bits = U16(&header[10]);
  } else {
    width = static_cast<std::int32_t>(U32(&header[4]));
    height = static_cast<std::int32_t>(U32(&header[8]));
    bits = U16(&header[14]);
    if (headerSize >= 20) compression = U32(&header[16]);
    if (headerSize >= 24) imageSize = U32(&header[20]);
    if (headerSize >= 36) colorsUsed = U32(&header[32]);
    if (headerSize >= 52)
      for (int i = 0; i < 3; ++i) masks[i] = U32(&header[40 + 4 * i]);
    if (headerSize >= 56) masks[3] = U32(&header[52]);
  }
  const bool topDown = height < 0;
  height = topDown ? -height : height;
  if (width <= 0 || height <= 0 || width > 0x7FFFFF || height > 0x7FFFFF) Invalid();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) Invalid();
  const bool rle = compression == 1 || compression == 2;
  if (compression > 3 || (compression == 1 && bits != 8) || (compression == 2 && bits != 4) ||
      (compression == 3 && bits != 16 && bits != 32) || (rle && topDown))
    Invalid();
  if (compression == 3 && headerSize < 52) {
    std::uint8_t m[12];
    ReadExact(stream, m, 12);
    for (int i = 0; i < 3; ++i) masks[i] = U32(m + 4 * i);
  }
  if (compression != 3) {
    if (bits == 16) masks[0] = 0x7C00, masks[1] = 0x03E0, masks[2] = 0x001F;
  }

  // The colour table.
  std::vector<RGBQUAD> colors;
  if (bits <= 8) {
    const std::uint32_t maxColors = 1u << bits;
    const std::uint32_t count = colorsUsed == 0 ? maxColors : colorsUsed;
    if (count > maxColors) Invalid();
    const int entry = core ? 3 : 4;
    std::vector<std::uint8_t> table(static_cast<size_t>(count) * entry);
    ReadExact(stream, table.data(), static_cast<std::int64_t>(table.size()));
    for (std::uint32_t i = 0; i < count; ++i) colors.push_back(Quad(table[i * entry + 2], table[i * entry + 1], table[i * entry]));
  }

  // The pixels start at the offset the file header gives (0: right after the table).
  const std::int64_t consumed = stream.GetPosition() - start;
  if (offBits != 0) {
    if (offBits < consumed || offBits > available) Invalid();
    stream.SetPosition(start + offBits);
  }
  const std::int64_t stride = ((width * bits + 31) / 32) * 4;
  const std::int64_t rest = Remaining(stream);
  std::vector<std::uint8_t> data;
  if (rle) {
    // RLE expands at most 255 pixels per two bytes, and moves can skip more: bound the
    // image by the data so a tiny file cannot claim a huge one.
    if (width * height > (std::int64_t{1} << 26)) Invalid();
    const std::int64_t size = imageSize != 0 && imageSize <= rest ? imageSize : rest;
    data.resize(static_cast<size_t>(size));
  } else {
    if (stride * height > rest) Invalid();
    data.resize(static_cast<size_t>(stride * height));
  }
  ReadExact(stream, data.data(), static_cast<std::int64_t>(data.size()));

  const int w = static_cast<int>(width), h = static_cast<int>(height);
  if (bits <= 8) {
    const TPixelFormat format = bits == 1 ? pf1bit : bits == 4 ? pf4bit : pf8bit;
    const int outStride = StrideOf(format, w);
    std::vector<std::uint8_t> rows(static_cast<size_t>(outStride) * h, 0);
    if (!rle) {
      for (int y = 0; y < h; ++y) {
        const int fileRow = topDown ? y : h - 1 - y;
        std::memcpy(rows.data() + static_cast<size_t>(y) * outStride, data.data() + static_cast<size_t>(fileRow) * stride,
                    static_cast<size_t>(outStride));
      }
    } else {
      // Pixels go to row y counted from the bottom; anything outside the image is dropped.
      auto put = [&](int x, int yb, int index) {
        if (x < 0 || x >= w || yb < 0 || yb >= h) return;
        std::uint8_t* row = rows.data() + static_cast<size_t>(h - 1 - yb) * outStride;
        if (bits == 8) {
          row[x] = static_cast<std::uint8_t>(index);
        } else {
          const int shift = (x % 2 == 0) ? 4 : 0;
          row[x / 2] = static_cast<std::uint8_t>((row[x / 2] & ~(0xF << shift)) | ((index & 0xF) << shift));
        }
      };
      size_t i = 0;
      int x = 0, yb = 0;
      bool ended = false;
      auto need = [&](size_t n) {
        if (i + n > data.size()) Invalid();
      };
      while (!ended && i < data.size()) {
        need(2);
        const int count = data[i], value = data[i + 1];
        i += 2;
        if (count > 0) {
          for (int k = 0; k < count; ++k, ++x)
            put(x, yb, bits == 8 ? value : (k % 2 == 0 ? value >> 4 : value & 0xF));
        } else if (value == 0) {
          x = 0;
          ++yb;
        } else if (value == 1) {
          ended = true;
        } else if (value == 2) {
          need(2);
          x += data[i];
          yb += data[i + 1];
          i += 2;
        } else {
          const size_t bytes = bits == 8 ? static_cast<size_t>(value) : (static_cast<size_t>(value) + 1) / 2;
          need(bytes);
          for (int k = 0; k < value; ++k, ++x) {
            const int b = data[i + (bits == 8 ? k : k / 2)];
            put(x, yb, bits == 8 ? b : (k % 2 == 0 ? b >> 4 : b & 0xF));
          }
          i += bytes + (bytes & 1);
        }
        if (yb > h) break;  // Past the top: the rest cannot show.
      }
    }
    SetRawImage(w, h, format, std::move(colors), std::move(rows));
    return;
  }

  // 16, 24 and 32 bits.
  const bool fields = bits == 16 || compression == 3;
  const BitField red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  const TPixelFormat format = bits == 32 ? pf32bit : pf24bit;
  const int outStride = StrideOf(format, w);
  std::vector<std::uint8_t> rows(static_cast<size_t>(outStride) * h, 0);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* in = data.data() + static_cast<size_t>(topDown ? y : h - 1 - y) * stride;
    std::uint8_t* out = rows.data() + static_cast<size_t>(y) * outStride;
    for (int x = 0; x < w; ++x) {
      if (!fields) {
        const int n = bits / 8;
        std::memcpy(out + x * n, in + x * n, static_cast<size_t>(n));
        continue;
      }
      const std::uint32_t v = bits == 16 ? U16(in + x * 2) : U32(in + x * 4);
      std::uint8_t* p = out + x * (bits == 32 ? 4 : 3);
      p[0] = static_cast<std::uint8_t>(blue.Get(v));
      p[1] = static_cast<std::uint8_t>(green.Get(v));
      p[2] = static_cast<std::uint8_t>(red.Get(v));
      if (bits == 32) p[3] = static_cast<std::uint8_t>(masks[3] != 0 ? alpha.Get(v) : 0);
    }
  }
  SetRawImage(w, h, format, {}, std::move(rows));
}

void TBitmap::SaveToStream(TStream& stream) {
  if (GetEmpty()) return;
  const TPixelFormat f = StorageFormat();
  const int bits = BitsOf(f);
  const int stride = StrideOf(f, width_);
  std::vector<std::uint8_t> rows;
  if (Shared()) {
    DetachPixels();
    rows = pixels_;
    if (handle_ != nullptr) {
      pixels_.clear();
      pixels_.shrink_to_fit();
    }
  } else {
    EnsurePixels();
    rows = pixels_;
  }
  // The file's table holds the bitmap's entries and says how many there are. An empty
  // table cannot be said (0 colours used means all of them): it is written in full, black,
  // which is what its pixels show.
  std::vector<RGBQUAD> table;
  if (bits <= 8) table = colors_.empty() ? std::vector<RGBQUAD>(size_t{1} << bits, RGBQUAD{}) : colors_;
  const std::uint32_t colorsUsed = colors_.empty() ? 0 : static_cast<std::uint32_t>(table.size());
  const std::uint32_t tableSize = static_cast<std::uint32_t>(table.size()) * 4;
  const std::uint32_t offBits = 14 + 40 + tableSize;
  const std::uint32_t imageSize = static_cast<std::uint32_t>(stride) * static_cast<std::uint32_t>(height_);
  std::vector<std::uint8_t> out;
  out.reserve(offBits + imageSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, offBits + imageSize);
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(width_));
  Put32(out, static_cast<std::uint32_t>(height_));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(bits));
  Put32(out, BI_RGB);
  Put32(out, imageSize);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, colorsUsed);
  Put32(out, 0);
  for (const RGBQUAD& q : table) {
    out.push_back(q.rgbBlue);
    out.push_back(q.rgbGreen);
    out.push_back(q.rgbRed);
    out.push_back(0);
  }
  for (int y = height_ - 1; y >= 0; --y)
    out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(y) * stride,
               rows.begin() + static_cast<std::ptrdiff_t>(y + 1) * stride);
  stream.WriteBuffer(out.data(), static_cast<Integer>(out.size()));
}

void TBitmap::ReadData(TStream& stream) {
  std::uint8_t sizeBytes[4];
  ReadExact(stream, sizeBytes, 4);
  const std::uint32_t size = U32(sizeBytes);
  if (size > Remaining(stream)) Invalid();
  // The image is read from a copy of exactly its bytes, so a damaged size field cannot
  // make it read into whatever follows.
  std::vector<std::uint8_t> bytes(size);
  ReadExact(stream, bytes.data(), size);
  TMemoryStream image;
  if (size != 0) image.WriteBuffer(bytes.data(), static_cast<Integer>(size));
  image.SetPosition(0);
  LoadFromStream(image);
}

void TBitmap::WriteData(TStream& stream) {
  TMemoryStream image;
  SaveToStream(image);
  std::vector<std::uint8_t> size;
  Put32(size, static_cast<std::uint32_t>(image.GetSize()));
  stream.WriteBuffer(size.data(), 4);
  if (image.GetSize() > 0) stream.WriteBuffer(image.Memory(), static_cast<Integer>(image.GetSize()));
}

void TBitmap::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !GetEmpty());
}
