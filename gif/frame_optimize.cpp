// The two frame operations optimisation is built from: cropping transparent borders and
// turning pixels that repeat the previous frame transparent.
#include <algorithm>
#include <cstring>

#include "gif/gif_image.h"
#include "gif/sub_image.h"

void TGIFSubImage::TrimTransparentBorder() {
  if (GetEmpty() || !transparent_) return;
  const int width = GetWidth(), height = GetHeight();
  const std::uint8_t t = TransparentIndex();
  auto opaqueAt = [&](int x, int y) { return pixels_[static_cast<std::size_t>(y) * width + x] != t; };
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (opaqueAt(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  if (right < 0) {
    // Nothing but the transparent colour: nothing of the frame is left to keep.
    Clear();
    return;
  }
  if (left == 0 && top == 0 && right == width - 1 && bottom == height - 1) return;
  const int w = right - left + 1, h = bottom - top + 1;
  TGIFPixels cropped(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    std::memcpy(cropped.data() + static_cast<std::size_t>(y) * w,
                pixels_.data() + static_cast<std::size_t>(y + top) * width + left, static_cast<std::size_t>(w));
  pixels_ = std::move(cropped);
  PutWord(descriptor_ + 1, static_cast<std::uint16_t>(GetLeft() + left));
  PutWord(descriptor_ + 3, static_cast<std::uint16_t>(GetTop() + top));
  PutWord(descriptor_ + 5, static_cast<std::uint16_t>(w));
  PutWord(descriptor_ + 7, static_cast<std::uint16_t>(h));
  FreeBitmap();
}

void TGIFSubImage::KeepClearPixel(const TRect& former) {
  int left = former.left, top = former.top;
  const int screenWidth = image_ != nullptr ? image_->GetHeader().GetWidth() : 0;
  const int screenHeight = image_ != nullptr ? image_->GetHeader().GetHeight() : 0;
  if (screenWidth > 0 && screenHeight > 0 && (left >= screenWidth || top >= screenHeight)) {
    // The frame lay wholly off the screen, so neither it nor its disposal changed anything
    // shown. On the screen a clearing disposal would clear the pixel's place: it leaves the
    // screen as it is instead.
    left = std::min(left, screenWidth - 1);
    top = std::min(top, screenHeight - 1);
    if (gce_ != nullptr && gce_->GetDisposal() == 2) gce_->SetDisposal(1);
  }
  PutWord(descriptor_ + 1, static_cast<std::uint16_t>(left));
  PutWord(descriptor_ + 3, static_cast<std::uint16_t>(top));
  PutWord(descriptor_ + 5, 1);
  PutWord(descriptor_ + 7, 1);
  pixels_.assign(1, TransparentIndex());
  FreeBitmap();
}

std::uint8_t TGIFSubImage::NewTransparentIndex() {
  if (colorMap_.GetCount() > 0) return static_cast<std::uint8_t>(colorMap_.Add(0));
  // Another frame on the global table may lend its transparent index, but only when this
  // frame shows no pixel of that colour.
  TGIFImageList& frames = image_->GetImages();
  for (Integer i = 0; i < frames.GetCount(); ++i) {
    TGIFSubImage* other = frames[i];
    if (other == this || !other->transparent_ || other->colorMap_.GetCount() > 0) continue;
    const std::uint8_t index = other->TransparentIndex();
    if (index >= image_->GetGlobalColorMap().GetCount()) continue;  // lends no colour of the table
    if (std::memchr(pixels_.data(), index, pixels_.size()) == nullptr) return index;
  }
  return static_cast<std::uint8_t>(image_->GetGlobalColorMap().Add(0));
}

void TGIFSubImage::MergeWithPrevious(TGIFSubImage* previous) {
  if (GetEmpty() || previous == nullptr || previous->GetEmpty() || image_ == nullptr) return;
  if (previous->gce_ != nullptr && (previous->gce_->GetDisposal() == 2 || previous->gce_->GetDisposal() == 3)) return;
  const TRect a = GetBoundsRect(), b = previous->GetBoundsRect();
  const TRect area{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (area.left >= area.right || area.top >= area.bottom) return;
  TGIFColorMap& mine = ActiveColorMap();
  const std::uint8_t formerIndex = TransparentIndex();
  // Pixels set to a transparent index past the table could not be saved, so a frame whose
  // index names no colour takes a new one, as an opaque frame does.
  const bool outside = transparent_ && formerIndex >= mine.GetCount();
  bool needIndex = !transparent_ || outside;
  if (needIndex && (mine.GetCount() == 0 || mine.GetCount() >= 256)) return;
  std::uint8_t t = formerIndex;
  const bool previousTransparent = previous->transparent_;
  const std::uint8_t q = previous->TransparentIndex();
  TGIFColorMap& theirs = previous->ActiveColorMap();
  const bool sameTable = &mine == &theirs;
  bool obtained = false;
  for (int y = area.top; y < area.bottom; ++y) {
    std::uint8_t* row = pixels_.data() + static_cast<std::size_t>(y - a.top) * GetWidth();
    const std::uint8_t* prow = previous->pixels_.data() + static_cast<std::size_t>(y - b.top) * previous->GetWidth();
    for (int x = area.left; x < area.right; ++x) {
      std::uint8_t& c = row[x - a.left];
      const std::uint8_t p = prow[x - b.left];
      if (!(needIndex || c != t) || (previousTransparent && p == q)) continue;
      const bool same = (sameTable && c == p) ||
                        (c < mine.GetCount() && p < theirs.GetCount() && mine.Triple(c) == theirs.Triple(p));
      if (!same) continue;
      if (needIndex) {
        t = NewTransparentIndex();
        needIndex = false;
        obtained = true;
      }
      c = t;
    }
  }
  if (obtained) {
    // Pixels of the former index were transparent and stay so.
    if (outside) std::replace(pixels_.begin(), pixels_.end(), formerIndex, t);
    if (gce_ == nullptr) extensions_.Add(new TGIFGraphicControlExtension(this));
    gce_->SetTransparent(true);
    gce_->SetTransparentColorIndex(t);
  }
  FreeBitmap();
}
