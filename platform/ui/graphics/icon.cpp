#include "platform/ui/graphics/icon.h"

#include <algorithm>
#include <cstring>

#include "platform/classes/filer.h"
#include "platform/classes/memory_stream.h"
#include "platform/ui/base/little_endian.h"

// ICO file layout, little-endian:
//   u16 0, u16 type (1 icon, 2 cursor), u16 count
//   count entries of 16 bytes: u8 width (0 = 256), u8 height (0 = 256), u8 colours,
//     u8 0, u16 planes (cursor: hot-spot x), u16 bits (cursor: hot-spot y), u32 bytes,
//     u32 offset of the image from the start of the file
//   each image: a BITMAPINFOHEADER whose height is twice the icon's, the colour table,
//     the XOR pixels bottom-up, then the AND mask, 1 bit per pixel, rows padded to 4 bytes.
//     PNG-compressed images (starting "\x89PNG") are skipped.

namespace {

constexpr const char* SInvalidIcon = "Icon image is not valid";
constexpr const char* SChangeIconSize = "Cannot change the size of an icon";
constexpr const char* SIconToClipboard = "Clipboard does not support Icons";

using little_endian::Put16;
using little_endian::Put32;
using little_endian::U16;
using little_endian::U32;

[[noreturn]] void InvalidIcon() { throw EInvalidGraphic(SInvalidIcon); }

// A 32-bit bitmap of the image's pixels and a monochrome one of its mask bits.
struct Decoded {
  std::unique_ptr<TBitmap> image;
  std::unique_ptr<TBitmap> mask;
};

Decoded DecodeEntry(const std::uint8_t* data, size_t size) {
  if (size < 40) InvalidIcon();
  const std::uint32_t headerSize = U32(data);
  if (headerSize < 40 || headerSize > size) InvalidIcon();
  const std::int32_t width = static_cast<std::int32_t>(U32(data + 4));
  const std::int32_t doubled = static_cast<std::int32_t>(U32(data + 8));
  const int bits = U16(data + 14);
  const std::uint32_t compression = U32(data + 16);
  std::uint32_t colorsUsed = U32(data + 32);
  if (width <= 0 || width > 1024 || doubled <= 0 || doubled % 2 != 0 || doubled / 2 > 1024 || compression != 0) InvalidIcon();
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) InvalidIcon();
  const int height = doubled / 2;
  if (bits <= 8 && colorsUsed == 0) colorsUsed = 1u << bits;
  if (bits > 8) colorsUsed = 0;
  if (colorsUsed > 256) InvalidIcon();
  const size_t xorStride = static_cast<size_t>((width * bits + 31) / 32) * 4;
  const size_t andStride = static_cast<size_t>((width + 31) / 32) * 4;
  const size_t tableEnd = headerSize + colorsUsed * 4;
  const size_t xorEnd = tableEnd + xorStride * height;
  const size_t andEnd = xorEnd + andStride * height;
  // Some writers leave out the mask of 32-bit images, whose alpha carries it.
  if (xorEnd > size || (andEnd > size && bits != 32)) InvalidIcon();

  // The XOR part is an ordinary DIB of half the height: read it as a BMP file.
  std::vector<std::uint8_t> bmp;
  bmp.push_back('B');
  bmp.push_back('M');
  Put32(bmp, static_cast<std::uint32_t>(14 + xorEnd));
  Put32(bmp, 0);
  Put32(bmp, static_cast<std::uint32_t>(14 + tableEnd));
  bmp.insert(bmp.end(), data, data + xorEnd);
  std::uint8_t* h = bmp.data() + 14;
  const std::uint32_t half = static_cast<std::uint32_t>(height);
  std::memcpy(h + 8, &half, 4);  // little-endian host
  std::memcpy(h + 32, &colorsUsed, 4);
  TMemoryStream s;
  s.WriteBuffer(bmp.data(), static_cast<Integer>(bmp.size()));
  s.SetPosition(0);
  Decoded d;
  auto raw = std::make_unique<TBitmap>();
  try {
    raw->LoadFromStream(s);
  } catch (const EInvalidGraphic&) {
    InvalidIcon();
  }
  // Read alpha before the format changes.
  // An image whose alpha bytes are all zero does not use them.
  std::vector<bool> clear(static_cast<size_t>(width) * height, false);
  bool usesAlpha = false;
  for (int y = 0; bits == 32 && y < height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(raw->GetScanLine(y));
    for (int x = 0; x < width; ++x) {
      clear[static_cast<size_t>(y) * width + x] = row[x * 4 + 3] < 128;
      usesAlpha = usesAlpha || row[x * 4 + 3] != 0;
    }
  }
  if (!usesAlpha) clear.assign(clear.size(), false);
  if (andEnd <= size) {
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* row = data + xorEnd + static_cast<size_t>(height - 1 - y) * andStride;
      for (int x = 0; x < width; ++x)
        if (row[x / 8] & (0x80 >> (x % 8))) clear[static_cast<size_t>(y) * width + x] = true;
    }
  }
  raw->SetPixelFormat(pf32bit);
  d.image = std::move(raw);
  d.mask = std::make_unique<TBitmap>();
  d.mask->SetMonochrome(true);
  d.mask->SetSize(width, height);
  const size_t maskStride = static_cast<size_t>((width + 31) / 32) * 4;
  for (int y = 0; y < height; ++y) {
    auto* row = static_cast<std::uint8_t*>(d.mask->GetScanLine(y));
    std::memset(row, 0, maskStride);
    for (int x = 0; x < width; ++x)
      if (clear[static_cast<size_t>(y) * width + x]) row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
  }
  return d;
}

}  // namespace

TIcon::TIcon() = default;
TIcon::~TIcon() { DestroyIcon(handle_); }

void TIcon::Changed() {
  DestroyIcon(handle_);
  handle_ = nullptr;
  TGraphic::Changed();
}

HICON TIcon::GetHandle() {
  if (handle_ == nullptr && !GetEmpty()) {
    ICONINFO info;
    info.hbmColor = image_->GetHandle();
    info.hbmMask = mask_ != nullptr ? mask_->GetHandle() : nullptr;
    handle_ = CreateIconIndirect(&info);
  }
  return handle_;
}

void TIcon::DefineProperties(TFiler& filer) {
  filer.DefineBinaryProperty(
      "Data", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, !GetEmpty());
}

bool TIcon::GetEmpty() const { return image_ == nullptr || image_->GetEmpty(); }
Integer TIcon::GetWidth() const { return image_ != nullptr ? image_->GetWidth() : 0; }
Integer TIcon::GetHeight() const { return image_ != nullptr ? image_->GetHeight() : 0; }
void TIcon::SetWidth(Integer) { throw EInvalidGraphicOperation(SChangeIconSize); }
void TIcon::SetHeight(Integer) { throw EInvalidGraphicOperation(SChangeIconSize); }

void TIcon::SetImage(TBitmap* image, TBitmap* mask) {
  file_.clear();
  if (image == nullptr || image->GetEmpty()) {
    image_.reset();
    mask_.reset();
    Changed();
    return;
  }
  auto img = std::make_unique<TBitmap>();
  img->Assign(image);
  img->SetTransparent(false);
  img->SetPixelFormat(pf32bit);
  auto m = std::make_unique<TBitmap>();
  m->SetMonochrome(true);
  m->SetSize(img->GetWidth(), img->GetHeight());
  m->GetCanvas()->GetBrush()->SetColor(clBlack);
  m->GetCanvas()->FillRect(TRect{0, 0, img->GetWidth(), img->GetHeight()});
  if (mask != nullptr && !mask->GetEmpty()) {
    TBitmap copy;
    copy.Assign(mask);
    copy.SetTransparent(false);
    copy.SetMonochrome(true);
    m->GetCanvas()->StretchDraw(TRect{0, 0, img->GetWidth(), img->GetHeight()}, &copy);
  }
  image_ = std::move(img);
  mask_ = std::move(m);
  Changed();
}

void TIcon::GetIconInfo(HBITMAP& color, HBITMAP& mask) {
  color = nullptr;
  mask = nullptr;
  if (GetEmpty()) return;
  TBitmap c, m;
  c.Assign(image_.get());
  m.Assign(mask_.get());
  color = c.ReleaseHandle();
  mask = m.ReleaseHandle();
}

void TIcon::LoadFromStream(TStream& stream) {
  const Int64 start = stream.GetPosition();
  const Int64 available = stream.GetSize() - start;
  std::uint8_t dir[6];
  if (available < 6 || stream.Read(dir, 6) != 6) InvalidIcon();
  const int type = U16(dir + 2), count = U16(dir + 4);
  if (U16(dir) != 0 || (type != 1 && type != 2) || count == 0) InvalidIcon();
  if (available < 6 + 16 * static_cast<Int64>(count)) InvalidIcon();
  std::vector<std::uint8_t> entries(static_cast<size_t>(count) * 16);
  stream.ReadBuffer(entries.data(), static_cast<Integer>(entries.size()));
  Int64 end = 6 + 16 * static_cast<Int64>(count);
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = entries.data() + i * 16;
    const Int64 entryEnd = static_cast<Int64>(U32(e + 12)) + U32(e + 8);
    if (U32(e + 12) < 6 + 16 * static_cast<Int64>(count)) InvalidIcon();
    if (entryEnd > available) InvalidIcon();
    end = std::max(end, entryEnd);
  }
  std::vector<std::uint8_t> file(static_cast<size_t>(end));
  std::memcpy(file.data(), dir, 6);
  std::memcpy(file.data() + 6, entries.data(), entries.size());
  const Int64 rest = end - 6 - static_cast<Int64>(entries.size());
  if (rest > 0) stream.ReadBuffer(file.data() + 6 + entries.size(), static_cast<Integer>(rest));

  // The entry nearest to the standard icon size, then with the most colours.
  int best = -1;
  long bestScore = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t* e = entries.data() + i * 16;
    const std::uint32_t offset = U32(e + 12), bytes = U32(e + 8);
    if (bytes >= 4 && file[offset] == 0x89 && file[offset + 1] == 'P') continue;  // PNG
    const int w = e[0] == 0 ? 256 : e[0];
    const int bits = bytes >= 16 ? U16(&file[offset + 14]) : 0;
    const long score = -std::labs(w - 32) * 100 + bits;
    if (best < 0 || score > bestScore) {
      best = i;
      bestScore = score;
    }
  }
  if (best < 0) InvalidIcon();
  const std::uint8_t* e = entries.data() + best * 16;
  Decoded d = DecodeEntry(file.data() + U32(e + 12), U32(e + 8));
  image_ = std::move(d.image);
  mask_ = std::move(d.mask);
  file_ = std::move(file);
  Changed();
}

void TIcon::SaveToStream(TStream& stream) {
  if (!file_.empty()) {
    stream.WriteBuffer(file_.data(), static_cast<Integer>(file_.size()));
    return;
  }
  if (GetEmpty()) return;
  const int w = GetWidth(), h = GetHeight();
  const size_t andStride = static_cast<size_t>((w + 31) / 32) * 4;
  const std::uint32_t bytes = static_cast<std::uint32_t>(40 + static_cast<size_t>(w) * h * 4 + andStride * h);
  std::vector<std::uint8_t> out;
  Put16(out, 0);
  Put16(out, 1);
  Put16(out, 1);
  out.push_back(static_cast<std::uint8_t>(w >= 256 ? 0 : w));
  out.push_back(static_cast<std::uint8_t>(h >= 256 ? 0 : h));
  out.push_back(0);
  out.push_back(0);
  Put16(out, 1);
  Put16(out, 32);
  Put32(out, bytes);
  Put32(out, 22);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(w));
  Put32(out, static_cast<std::uint32_t>(h * 2));
  Put16(out, 1);
  Put16(out, 32);
  for (int i = 0; i < 6; ++i) Put32(out, 0);
  for (int y = h - 1; y >= 0; --y) {
    const auto* row = static_cast<const std::uint8_t*>(image_->GetScanLine(y));
    const auto* m = static_cast<const std::uint8_t*>(mask_->GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      const bool clear = m[x / 8] & (0x80 >> (x % 8));
      out.push_back(clear ? 0 : row[x * 4]);
      out.push_back(clear ? 0 : row[x * 4 + 1]);
      out.push_back(clear ? 0 : row[x * 4 + 2]);
      out.push_back(clear ? 0 : 255);
    }
  }
  for (int y = h - 1; y >= 0; --y) {
    const auto* m = static_cast<const std::uint8_t*>(mask_->GetScanLine(y));
    out.insert(out.end(), m, m + andStride);
  }
  stream.WriteBuffer(out.data(), static_cast<Integer>(out.size()));
}

void TIcon::LoadFromClipboardFormat(UINT, TClipboardData, HPALETTE) { throw EInvalidGraphic(SIconToClipboard); }
void TIcon::SaveToClipboardFormat(UINT&, TClipboardData&, HPALETTE&) { throw EInvalidGraphic(SIconToClipboard); }

void TIcon::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    SetImage(nullptr, nullptr);
    return;
  }
  if (auto* icon = dynamic_cast<TIcon*>(source)) {
    SetImage(icon->image_.get(), icon->mask_.get());
    file_ = icon->file_;
    return;
  }
  TGraphic::Assign(source);
}

void TIcon::AssignTo(TPersistent* dest) {
  if (auto* b = dynamic_cast<TBitmap*>(dest)) {
    if (GetEmpty()) {
      b->Assign(nullptr);
      return;
    }
    b->Assign(image_.get());
    TBitmap m;
    m.Assign(mask_.get());
    b->SetMaskHandle(m.ReleaseHandle());
    b->SetTransparent(true);
    return;
  }
  TGraphic::AssignTo(dest);
}

void TIcon::Draw(TCanvas* canvas, const TRect& r) {
  if (GetEmpty()) return;
  HDC dest = canvas->GetHandle();
  HDC msk = mask_->GetCanvas()->GetHandle();
  const int w = GetWidth(), h = GetHeight();
  // dest AND mask, then XOR the image with its transparent part blackened, which is the
  // icon rule for every icon whose transparent pixels are black and plain transparency
  // for the rest.
  const COLORREF oldText = SetTextColor(dest, RGB(0, 0, 0));
  const COLORREF oldBk = SetBkColor(dest, RGB(255, 255, 255));
  StretchBlt(dest, r.left, r.top, r.right - r.left, r.bottom - r.top, msk, 0, 0, w, h, SRCAND);
  SetTextColor(dest, oldText);
  SetBkColor(dest, oldBk);
  TBitmap dark;
  dark.Assign(image_.get());
  HDC darkDC = dark.GetCanvas()->GetHandle();
  SetTextColor(darkDC, RGB(0, 0, 0));
  SetBkColor(darkDC, RGB(255, 255, 255));
  BitBlt(darkDC, 0, 0, w, h, msk, 0, 0, 0x00220326);  // DSna: black where the mask is set
  StretchBlt(dest, r.left, r.top, r.right - r.left, r.bottom - r.top, darkDC, 0, 0, w, h, SRCINVERT);
}
