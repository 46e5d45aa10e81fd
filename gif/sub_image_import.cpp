// Assigning a frame: copies of frames, and pictures turned into GIF terms.
#include <algorithm>
#include <cstring>

#include "gif/color_reduction.h"
#include "gif/gif_image.h"
#include "gif/sub_image.h"
#include "platform/classes/memory_stream.h"
#include "platform/ui/graphics/picture.h"

void TGIFSubImage::Assign(TPersistent* source) {
  if (source == this) return;
  if (source == nullptr) {
    Clear();
  } else if (auto* frame = dynamic_cast<TGIFSubImage*>(source)) {
    CopyFrom(*frame);
  } else if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    ImportBitmap(bitmap);
  } else if (auto* picture = dynamic_cast<TPicture*>(source)) {
    Assign(picture->GetGraphic());
  } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    ImportGraphic(graphic);
  } else {
    TGIFItem::Assign(source);
  }
}

void TGIFSubImage::CopyFrom(TGIFSubImage& source) {
  Clear();
  if (!source.GetEmpty()) {
    std::memcpy(descriptor_, source.descriptor_, sizeof descriptor_);
    transparent_ = source.transparent_;
    pixels_ = source.pixels_;
    colorMap_.Assign(&source.colorMap_);
  }
  // A frame without pixels may still carry extensions (comments after the last image):
  // they are its whole content, so they are copied too.
  if (source.extensions_.GetCount() > 0) {
    // Through the stream form, so each extension is a new object attached to this frame.
    TMemoryStream stream;
    source.extensions_.SaveToStream(stream);
    StreamPutByte(stream, 0x3B);
    stream.SetPosition(0);
    extensions_.LoadFromStream(stream, this);
  }
  if (source.bitmap_ != nullptr) {
    bitmap_ = std::make_unique<TBitmap>();
    bitmap_->Assign(source.bitmap_.get());
  }
}

void TGIFSubImage::ImportBitmap(TBitmap* source) {
  Clear();
  if (source == nullptr || source->GetEmpty()) return;
  if (source->GetWidth() > 0xFFFF || source->GetHeight() > 0xFFFF) throw GIFException(gifmsg::SImageTooLarge);
  SetWidth(static_cast<std::uint16_t>(source->GetWidth()));
  SetHeight(static_cast<std::uint16_t>(source->GetHeight()));
  const TPixelFormat sourceFormat = source->GetPixelFormat();
  std::unique_ptr<TBitmap> copy;
  if (sourceFormat == pf1bit || sourceFormat == pf4bit || sourceFormat == pf8bit) {
    copy = std::make_unique<TBitmap>();
    copy->Assign(source);
  } else {
    // The caller's bitmap is only read: converting it to 24 bits in place would take its
    // alpha channel from it.
    copy = ReduceBitmapColors(source, image_ != nullptr ? image_->ReductionMethod : grWebSafe,
                              image_ != nullptr ? image_->DitherKind : dkNearest,
                              image_ != nullptr ? image_->ReductionDepth : 8, nullptr);
  }
  // A reduction without a palette to reduce to gives nothing: so does the import.
  if (copy->GetEmpty()) {
    Clear();
    return;
  }
  TPixelFormat format = copy->GetPixelFormat();
  if (format != pf1bit && format != pf4bit && format != pf8bit) format = pf24bit;
  NewImage();
  if (image_ != nullptr) image_->Progress(this, psStarting, 0, false, gifmsg::SConverting);
  // The picture read is the frame's rendered form, so showing it renders nothing anew;
  // a mask that turned pixels transparent has dropped it, and the mask is built with it.
  auto keepPicture = [&] {
    if (!transparent_) bitmap_ = std::move(copy);
  };
  try {
    ConvertRows(source, copy.get(), format);
  } catch (...) {
    keepPicture();
    // The report that began the conversion is ended for a failed one too ("Color table
    // overflow" from a picture of too many colours), so a progress display closes.
    if (image_ != nullptr) image_->Progress(this, psEnding, 0, image_->GetPaletteModified(), gifmsg::SConverting);
    throw;
  }
  keepPicture();
  if (image_ != nullptr) image_->Progress(this, psEnding, 100, image_->GetPaletteModified(), gifmsg::SConverting);
}

void TGIFSubImage::ConvertRows(TBitmap* source, TBitmap* copy, TPixelFormat format) {
  TDIBReader reader(copy, format);
  const int width = GetWidth(), height = GetHeight();
  if (format != pf24bit) colorMap_.ImportColors(copy->GetColorTable().data(), static_cast<int>(copy->GetColorTable().size()));
  // True colour: a small cache of recent colours saves most table searches.
  struct Recent {
    std::uint32_t color;
    int index = -1;
  } cache[8];
  int hit = 0;
  for (int y = 0; y < height; ++y) {
    if (y % 32 == 0 && image_ != nullptr)
      image_->Progress(this, psRunning, static_cast<std::uint8_t>(y * 100 / height), false, gifmsg::SConverting);
    const auto* src = static_cast<const std::uint8_t*>(reader.GetScanline(y));
    std::uint8_t* dst = pixels_.data() + static_cast<std::size_t>(y) * width;
    switch (format) {
      case pf8bit: std::memcpy(dst, src, static_cast<std::size_t>(width)); break;
      case pf4bit:
        for (int x = 0; x < width; ++x) dst[x] = (x & 1) ? src[x / 2] & 0x0F : src[x / 2] >> 4;
        break;
      case pf1bit:
        for (int x = 0; x < width; ++x) dst[x] = (src[x / 8] >> (7 - (x & 7))) & 1;
        break;
      default:
        for (int x = 0; x < width; ++x) {
          const std::uint32_t c = src[3 * x + 2] | src[3 * x + 1] << 8 | static_cast<std::uint32_t>(src[3 * x]) << 16;
          int i = hit, found = -1;
          do {
            if (cache[i].index < 0) break;
            if (cache[i].color == c) {
              found = cache[i].index;
              hit = i;
              break;
            }
            i = (i + 7) & 7;
          } while (i != hit);
          if (found < 0) {
            found = colorMap_.AddUnique(static_cast<TColor>(c));
            hit = (hit + 1) & 7;
            cache[hit] = Recent{c, found};
          }
          dst[x] = static_cast<std::uint8_t>(found);
        }
    }
  }
  if (format != pf24bit && !pixels_.empty()) {
    // The bitmap shows a pixel whose index lies past its table as black: the frame's table
    // gets black entries up to that index, so the file holds no index past its table.
    const std::uint8_t highest = *std::max_element(pixels_.begin(), pixels_.end());
    while (colorMap_.GetCount() <= highest) colorMap_.Add(0);
  }
  if (source->GetTransparent()) {
    // The mask comes from a copy: the caller's bitmap keeps its own.
    TBitmap sourceCopy, mask;
    sourceCopy.Assign(source);
    if (sourceCopy.GetMaskHandle() != nullptr) mask.SetHandle(sourceCopy.ReleaseMaskHandle());
    if (!mask.GetEmpty()) AddMask(&mask);
  }
}

void TGIFSubImage::AddMask(TBitmap* mask) {
  colorMap_.Optimize();
  const Integer count = colorMap_.GetCount();
  if (count == 0 || count == 256) return;
  const Integer index = colorMap_.Add(0);
  TBitmap copy;
  copy.Assign(mask);
  TDIBReader reader(&copy, pf8bit);
  const std::vector<RGBQUAD> table = copy.GetColorTable();
  bool any = false;
  const int width = std::min<int>(GetWidth(), copy.GetWidth()), height = std::min<int>(GetHeight(), copy.GetHeight());
  for (int y = 0; y < height; ++y) {
    const auto* m = static_cast<const std::uint8_t*>(reader.GetScanline(y));
    std::uint8_t* dst = GetScanline(y);
    for (int x = 0; x < width; ++x) {
      const RGBQUAD c = m[x] < table.size() ? table[m[x]] : RGBQUAD{};
      if (c.rgbRed | c.rgbGreen | c.rgbBlue) {
        dst[x] = static_cast<std::uint8_t>(index);
        any = true;
      }
    }
  }
  if (!any) {
    colorMap_.Delete(index);
    return;
  }
  auto gce = std::make_unique<TGIFGraphicControlExtension>(this);
  extensions_.Add(gce.get());
  TGIFGraphicControlExtension* added = gce.release();
  added->SetTransparent(true);
  added->SetTransparentColorIndex(static_cast<std::uint8_t>(index));
  FreeBitmap();
}

void TGIFSubImage::ImportGraphic(TGraphic* graphic) {
  Clear();
  if (graphic == nullptr || graphic->GetEmpty()) return;
  // This platform has no metafiles: every graphic but an icon takes the road of any other
  // graphic, and no metafile mask is ever made.
  TBitmap temp;
  auto drawInto = [&] {
    temp.SetPixelFormat(pf24bit);
    temp.SetSize(graphic->GetWidth(), graphic->GetHeight());
    temp.GetCanvas()->Draw(0, 0, graphic);
  };
  const bool isIcon = dynamic_cast<TIcon*>(graphic) != nullptr;
  if (isIcon) {
    try {
      drawInto();
    } catch (const Exception&) {
      temp.Assign(graphic);
    }
  } else {
    try {
      temp.Assign(graphic);
    } catch (const Exception&) {
      drawInto();
    }
  }
  ImportBitmap(&temp);
  if (auto* icon = dynamic_cast<TIcon*>(graphic); icon != nullptr && icon->GetMask() != nullptr) {
    HBITMAP color = nullptr, mask = nullptr;
    icon->GetIconInfo(color, mask);
    TBitmap colorBitmap, maskBitmap;  // adopt the handles so that both are freed
    colorBitmap.SetHandle(color);
    maskBitmap.SetHandle(mask);
    AddMask(&maskBitmap);
  }
}
