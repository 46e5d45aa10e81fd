#include "gif/sub_image.h"

#include <algorithm>
#include <cstring>

#include "gif/color_lookup.h"
#include "gif/color_reduction.h"
#include "gif/ditherers.h"
#include "gif/gif_encoder.h"
#include "gif/gif_image.h"
#include "gif/lzw_decoder.h"
#include "platform/rtl/arith.h"

TGIFSubImage::TGIFSubImage(TGIFImage* image) : TGIFItem(image), colorMap_(this), extensions_(image) {}

TGIFSubImage::~TGIFSubImage() {
  if (image_ != nullptr) image_->GetImages().Remove(this);
  Clear();
  if (palette_ != nullptr) DeleteObject(palette_);
}

void TGIFSubImage::Clear() {
  extensions_.Clear();
  colorMap_.Clear();
  pixels_.clear();
  pixels_.shrink_to_fit();
  PutWord(descriptor_ + 7, 0);
  PutWord(descriptor_ + 5, 0);
  transparent_ = false;
  gce_ = nullptr;
  FreeBitmap();
}

bool TGIFSubImage::GetEmpty() const { return pixels_.empty() || GetWidth() == 0 || GetHeight() == 0; }

void TGIFSubImage::FreeBitmap() {
  bitmap_.reset();
  if (mask_ != nullptr) DeleteObject(mask_);
  mask_ = nullptr;
  needMask_ = true;
}

void TGIFSubImage::SetBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height) {
  const bool resized = width != GetWidth() || height != GetHeight();
  PutWord(descriptor_ + 1, left);
  PutWord(descriptor_ + 3, top);
  PutWord(descriptor_ + 5, width);
  PutWord(descriptor_ + 7, height);
  if (resized) {
    FreeBitmap();
    NewImage();
  }
  if (image_ == nullptr) return;
  bool overflow = false;
  TGIFHeader& header = image_->GetHeader();
  if (header.GetWidth() < left + width) {
    if (header.GetWidth() > 0) {
      Warning(gifmsg::SWidthTooSmall);
      overflow = true;
    }
    header.SetWidth(static_cast<std::uint16_t>(std::min(0xFFFF, left + width)));
  }
  if (header.GetHeight() < top + height) {
    if (header.GetHeight() > 0) {
      Warning(gifmsg::SHeightTooSmall);
      overflow = true;
    }
    header.SetHeight(static_cast<std::uint16_t>(std::min(0xFFFF, top + height)));
  }
  if (overflow) Warning(gifmsg::SExceedsScreen);
}

std::uint8_t TGIFSubImage::GetPixel(int x, int y) {
  if (x < 0 || x >= GetWidth()) throw GIFException(gifmsg::SBadPixel);
  return GetScanline(y)[x];
}

std::uint8_t* TGIFSubImage::GetScanline(int y) {
  if (y < 0 || y >= GetHeight()) throw GIFException(gifmsg::SBadPixel);
  NeedData();
  return pixels_.data() + static_cast<std::size_t>(y) * GetWidth();
}

void TGIFSubImage::NeedData() {
  if (!pixels_.empty()) return;
  if (GetWidth() == 0 || GetHeight() == 0) throw GIFException(gifmsg::SImageEmpty);
  NewImage();
}

void TGIFSubImage::NewImage() {
  pixels_.clear();
  const std::int64_t size = std::int64_t{GetWidth()} * GetHeight();
  if (size > GIFMaxFramePixels) throw GIFException(gifmsg::SImageTooLarge);
  pixels_.assign(static_cast<std::size_t>(size), 0);
}

TGIFColorMap& TGIFSubImage::ActiveColorMap() {
  if (colorMap_.GetCount() > 0 || image_ == nullptr) return colorMap_;
  TGIFColorMap& global = image_->GetGlobalColorMap();
  return global.GetCount() > 0 ? global : colorMap_;
}

TGIFVersion TGIFSubImage::GetVersion() const {
  return colorMap_.GetOptimized() || extensions_.GetCount() > 0 ? gv89a : gv87a;
}

// ---- palette ----

HPALETTE TGIFSubImage::GetPalette() {
  // The rendered bitmap's colours are the ones it is drawn with: the owner may have begun
  // (or stopped) dithering since it was made.
  if (bitmap_ != nullptr) {
    if (HPALETTE own = bitmap_->GetPalette()) return own;
  }
  if (palette_ != nullptr) return palette_;
  if (image_ != nullptr && image_->IsDithering()) {
    palette_ = CreateWebSafePalette();
  } else if (colorMap_.GetCount() == 0) {
    return image_ != nullptr ? image_->ImagePalette() : nullptr;
  } else {
    palette_ = colorMap_.ExportPalette();
  }
  return palette_;
}

void TGIFSubImage::SetPalette(HPALETTE palette) {
  if (palette == palette_) return;
  // The palette the bitmap is drawn with is the frame's already, and the bitmap owns that
  // handle: taking it too would free it twice, and nothing is to be redrawn.
  if (bitmap_ != nullptr && palette != nullptr && palette == bitmap_->GetPalette()) return;
  if (palette_ != nullptr) DeleteObject(palette_);
  palette_ = palette;
  paletteGiven_ = palette != nullptr;
  if (bitmap_ != nullptr) {
    FreeBitmap();
    if (image_ != nullptr) {
      image_->SetPaletteModified(true);
      image_->Changed();
    }
  }
}

// ---- rendering ----

namespace {
// The colours of a table as 256 entries; indices past the table show colour 0.
std::vector<RGBQUAD> ColorTableOf(TGIFColorMap& map) {
  std::vector<RGBQUAD> table(256);
  const Integer n = map.GetCount();
  for (int i = 0; i < 256; ++i) {
    const TGIFColor c = n > 0 ? map.Triple(i < n ? i : 0) : TGIFColor{};
    table[i] = RGBQUAD{c.Blue, c.Green, c.Red, 0};
  }
  return table;
}

std::vector<RGBQUAD> WebSafeTable() {
  std::vector<RGBQUAD> table(256);
  for (int i = 0; i < 216; ++i)
    table[i] = RGBQUAD{static_cast<BYTE>(51 * (i % 6)), static_cast<BYTE>(51 * (i / 6 % 6)), static_cast<BYTE>(51 * (i / 36)), 0};
  return table;
}
}  // namespace

std::vector<RGBQUAD> TGIFSubImage::PlainColors() {
  // A palette handed to the frame, or to its image for a frame without colours of its own,
  // is what it is shown in. A cached one only repeats the tables (or the web-safe colours
  // of an owner that dithered when it was made), so the tables themselves are read then.
  HPALETTE given = paletteGiven_ ? palette_ : nullptr;
  if (given == nullptr && colorMap_.GetCount() == 0 && image_ != nullptr && image_->GetPaletteGiven())
    given = image_->ImagePalette();
  if (given == nullptr) return ColorTableOf(ActiveColorMap());
  PALETTEENTRY entries[256] = {};
  const UINT n = GetPaletteEntries(given, 0, 256, entries);
  std::vector<RGBQUAD> table(256);
  for (UINT i = 0; i < 256; ++i) {
    const PALETTEENTRY& e = entries[i < n ? i : 0];  // indices past the palette show its first colour
    table[i] = RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0};
  }
  return table;
}

TBitmap* TGIFSubImage::GetBitmap() {
  if (bitmap_ == nullptr && !GetEmpty()) Render();
  return bitmap_.get();
}

bool TGIFSubImage::HasMask() {
  if (needMask_ && transparent_) {
    FreeBitmap();
    GetBitmap();
  }
  return mask_ != nullptr;
}

void TGIFSubImage::Render() {
  const bool dither = image_ != nullptr && image_->IsDithering();
  if (image_ != nullptr) image_->Progress(this, psStarting, 0, false, gifmsg::SRendering);
  bool failed = true;
  try {
    bitmap_ = dither ? BuildDithered() : BuildPlain();
    failed = false;
  } catch (const EAbort&) {
    bitmap_.reset();
  } catch (...) {
    // A failed rendering ends its report like a finished one, redrawing as the palette says.
    if (image_ != nullptr) image_->Progress(this, psEnding, 0, image_->GetPaletteModified(), gifmsg::SRendering);
    throw;
  }
  if (image_ != nullptr) {
    const bool modified = image_->GetPaletteModified();
    image_->Progress(this, psEnding, failed ? 0 : 100, modified, gifmsg::SRendering);
    if (modified) image_->Changed();
  }
}

void TGIFSubImage::FinishMask(const std::vector<std::uint8_t>& mask, bool any) {
  if (any) mask_ = CreateBitmap(GetWidth(), GetHeight(), 1, 1, mask.data());
}

// The bitmap is set to 8 bits before it has a size and the rows are written straight into
// it: nothing is handed over afterwards, and a build that stops is dropped whole, so no one
// ever sees the format it starts in. Starting a frame of more than 500,000 pixels at 1 bit
// per pixel, as a reduced picture does, would therefore change nothing here.
std::unique_ptr<TBitmap> TGIFSubImage::BuildPlain() {
  const int width = GetWidth(), height = GetHeight();
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf8bit);
  bitmap->SetSize(width, height);
  bitmap->SetColorTable(PlainColors());
  const bool buildMask = needMask_ && transparent_;
  needMask_ = false;
  const std::uint8_t transparentIndex = TransparentIndex();
  const int maskStride = (width + 15) / 16 * 2;
  std::vector<std::uint8_t> mask(buildMask ? static_cast<std::size_t>(maskStride) * height : 0);
  bool any = false;
  for (int y = 0; y < height; ++y) {
    if (y % 32 == 0 && image_ != nullptr)
      image_->Progress(this, psRunning, static_cast<std::uint8_t>(y * 100 / height), false, gifmsg::SRendering);
    const std::uint8_t* src = pixels_.data() + static_cast<std::size_t>(y) * width;
    std::memcpy(bitmap->GetScanLine(y), src, static_cast<std::size_t>(width));
    if (!buildMask) continue;
    std::uint8_t* m = mask.data() + static_cast<std::size_t>(y) * maskStride;
    for (int x = 0; x < width; ++x)
      if (src[x] == transparentIndex) {
        m[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        any = true;
      }
  }
  if (buildMask) FinishMask(mask, any);
  return bitmap;
}

std::unique_ptr<TBitmap> TGIFSubImage::BuildDithered() {
  const int width = GetWidth(), height = GetHeight();
  auto bitmap = std::make_unique<TBitmap>();
  bitmap->SetPixelFormat(pf8bit);
  bitmap->SetSize(width, height);
  bitmap->SetColorTable(WebSafeTable());
  TNetscapeColorLookup lookup;
  TFloydSteinbergDitherer ditherer(width, &lookup);
  TGIFColorMap& map = ActiveColorMap();
  const std::vector<RGBQUAD> colors = ColorTableOf(map);
  const bool buildMask = needMask_ && transparent_;
  needMask_ = false;
  const std::uint8_t transparentIndex = TransparentIndex();
  // Transparent pixels show the web-safe colour nearest to the transparent colour: its
  // index is 36r + 6g + b over the channels' nearest steps of 51, as the table above lays
  // the cube out. Rounding 36R/51 and 6G/51 whole, or adding 1, would name another colour
  // or an index past the 216 entries.
  const RGBQUAD tc = colors[transparentIndex];
  const int fill = 36 * MulDiv(tc.rgbRed, 1, 51) + 6 * MulDiv(tc.rgbGreen, 1, 51) + MulDiv(tc.rgbBlue, 1, 51);
  const int maskStride = (width + 15) / 16 * 2;
  std::vector<std::uint8_t> mask(buildMask ? static_cast<std::size_t>(maskStride) * height : 0);
  bool any = false;
  int r, g, b;
  for (int y = 0; y < height; ++y) {
    if (y % 32 == 0 && image_ != nullptr)
      image_->Progress(this, psRunning, static_cast<std::uint8_t>(y * 100 / height), false, gifmsg::SRendering);
    const std::uint8_t* src = pixels_.data() + static_cast<std::size_t>(y) * width;
    auto* dst = static_cast<std::uint8_t*>(bitmap->GetScanLine(y));
    std::uint8_t* m = buildMask ? mask.data() + static_cast<std::size_t>(y) * maskStride : nullptr;
    if (buildMask) std::memset(dst, fill, static_cast<std::size_t>(width));
    for (int x = ditherer.Column(); x >= 0 && x < width; x = ditherer.Column()) {
      if (buildMask && src[x] == transparentIndex) {
        m[x >> 3] |= static_cast<std::uint8_t>(0x80 >> (x & 7));
        any = true;
        ditherer.Skip();
        continue;
      }
      const RGBQUAD c = colors[src[x]];
      dst[x] = static_cast<std::uint8_t>(ditherer.MapPixel(c.rgbRed, c.rgbGreen, c.rgbBlue, r, g, b));
    }
    ditherer.NextRow();
  }
  if (buildMask) FinishMask(mask, any);
  return bitmap;
}

// ---- drawing ----

void TGIFSubImage::Draw(TCanvas* canvas, const TRect& r, bool tile, bool transparent) {
  TBitmap* bitmap = GetBitmap();
  if (bitmap == nullptr || image_ == nullptr) return;
  const int screenW = std::max(1, image_->GetWidth()), screenH = std::max(1, image_->GetHeight());
  TRect dest = r;
  if (!tile) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    dest = TRect{r.left + MulDiv(GetLeft(), w, screenW), r.top + MulDiv(GetTop(), h, screenH),
                 r.left + MulDiv(GetLeft() + GetWidth(), w, screenW), r.top + MulDiv(GetTop() + GetHeight(), h, screenH)};
  }
  auto each = [&](auto paint) {
    if (!tile) {
      paint(dest);
      return;
    }
    for (int x = r.left + GetLeft(); x < r.right; x += screenW)
      for (int y = r.top + GetTop(); y < r.bottom; y += screenH) paint(TRect{x, y, x + GetWidth(), y + GetHeight()});
  };
  if (transparent && transparent_ && HasMask()) {
    bitmap = GetBitmap();
    HDC dc = canvas->GetHandle();
    HDC src = bitmap->GetCanvas()->GetHandle();
    canvas->Lock();
    each([&](const TRect& t) { DrawMasked(dc, t, src, 0, 0, GetWidth(), GetHeight(), mask_); });
    canvas->Unlock();
    if (canvas->OnChange) canvas->OnChange(canvas);
  } else {
    each([&](const TRect& t) { canvas->StretchDraw(t, bitmap); });
  }
}

// ---- stream form ----

void TGIFSubImage::SaveToStream(TStream& stream) {
  extensions_.SaveToStream(stream);
  if (GetEmpty()) return;
  std::uint8_t packed = descriptor_[9] & 0x58;  // interlace and reserved bits stay
  if (colorMap_.GetCount() > 0) {
    packed |= 0x80 | ((colorMap_.BitsPerPixel() - 1) & 7);
    if (colorMap_.GetOptimized()) packed |= 0x20;
  }
  descriptor_[9] = packed;
  stream.WriteBuffer(descriptor_, sizeof descriptor_);
  colorMap_.SaveToStream(stream);
  Encode(stream);
}

void TGIFSubImage::Encode(TStream& stream) {
  int bits, count;
  if (colorMap_.GetCount() > 0) {
    bits = colorMap_.BitsPerPixel();
    count = colorMap_.GetCount();
  } else {
    bits = 1;
    if (image_ != nullptr) {
      bits = std::max(bits, image_->GetHeader().BitsPerPixel());
      TGIFImageList& frames = image_->GetImages();
      for (Integer i = 0; i < frames.GetCount(); ++i) bits = std::max(bits, frames[i]->BitsPerPixel());
    }
    count = 1 << bits;
  }
  std::unique_ptr<TGIFEncoder> encoder;
  if (image_ != nullptr && image_->Coding == ecRunLength) {
    encoder = std::make_unique<TRLEEncoder>();
  } else {
    encoder = std::make_unique<TLZWEncoder>();
  }
  encoder->Compress(stream, bits, count, pixels_.data(), GetInterlaced(), GetHeight(), GetWidth());
}

void TGIFSubImage::LoadFromStream(TStream& stream) {
  Clear();
  extensions_.LoadFromStream(stream, this);
  const int b = StreamGetByte(stream);
  if (b < 0) return;
  stream.Seek(Int64{-1}, soCurrent);
  if (b == 0x3B || b == 0) return;
  ReadExact(stream, descriptor_, sizeof descriptor_);
  if (GetWidth() == 0 || GetHeight() == 0) {
    if (image_ != nullptr) {
      PutWord(descriptor_ + 7, image_->GetHeader().GetHeight());
      PutWord(descriptor_ + 5, image_->GetHeader().GetWidth());
    }
    Warning(gifmsg::SExceedsScreen);
  }
  if (descriptor_[9] & 0x80) colorMap_.LoadFromStream(stream, 2 << (descriptor_[9] & 7));
  if (!Decode(stream)) return;
  if (GIFRenderOnLoad) GetBitmap();
}

bool TGIFSubImage::Decode(TStream& stream) {
  const int width = GetWidth(), height = GetHeight();
  const std::int64_t area = std::int64_t{width} * height;
  if (area > GIFMaxFramePixels) throw GIFException(gifmsg::SImageTooLarge);
  TGIFLoadTally own;
  TGIFLoadTally* tally = image_ != nullptr && image_->GetImages().Loading() != nullptr ? image_->GetImages().Loading() : &own;
  tally->ChargePixels(area);
  pixels_.clear();
  if (area == 0) {
    if (StreamGetByte(stream) >= 0) SkipSubBlocks(stream);
    return true;
  }
  // Only what the data gives is written; the rest is filled once the data has ended, and
  // only when the image may still hold that much fill.
  pixels_.resize(static_cast<std::size_t>(area));
  auto drop = [this] {
    pixels_.clear();
    pixels_.shrink_to_fit();
  };
  try {
    TGIFDecoder decoder([this](const char* message) { Warning(message); });
    const std::int64_t decoded = decoder.Decode(stream, pixels_.data(), width, height, GetInterlaced());
    const std::uint8_t fill = transparent_ ? TransparentIndex() : 0;
    if (tally->Charge(decoded, area - decoded)) {
      if (decoded < area) TGIFDecoder::FillRest(pixels_.data(), width, height, GetInterlaced(), decoded, fill);
      return true;
    }
    // Too little data for the frame's size: the frame keeps the rows its data reached, and
    // goes when even those would take too much fill (or its rows lie interlaced). The frames
    // before it stay either way.
    const std::int64_t rows = (decoded + width - 1) / width;
    if (!GetInterlaced() && rows > 0 && tally->Charge(decoded, rows * width - decoded)) {
      TGIFDecoder::FillRest(pixels_.data(), width, static_cast<int>(rows), false, decoded, fill);
      pixels_.resize(static_cast<std::size_t>(rows * width));
      pixels_.shrink_to_fit();
      PutWord(descriptor_ + 7, static_cast<std::uint16_t>(rows));
      Warning(gifmsg::SPrematureEnd);
      return true;
    }
    if (tally == &own) throw GIFException(gifmsg::SPrematureEnd);
    drop();
    Warning(gifmsg::SPrematureEnd);
    tally->dropped = true;
    return false;
  } catch (...) {
    // A frame that failed holds no pixels left unwritten.
    drop();
    throw;
  }
}

void TGIFSubImage::AssignTo(TPersistent* dest) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(dest)) {
    bitmap->Assign(GetBitmap());
    return;
  }
  TGIFItem::AssignTo(dest);
}
