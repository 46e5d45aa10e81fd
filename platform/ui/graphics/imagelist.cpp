#include "platform/ui/graphics/imagelist.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr const char* SInvalidImageSize = "Invalid image size";
constexpr const char* SImageIndexError = "Invalid ImageList Index";

// The pixels of a bitmap as 0xAARRGGBB, row-major (alpha forced opaque).
std::vector<std::uint32_t> PixelsOf(TBitmap* bitmap) {
  TBitmap copy;
  copy.Assign(bitmap);
  copy.SetTransparent(false);
  copy.SetPixelFormat(pf32bit);
  const int w = copy.GetWidth(), h = copy.GetHeight();
  std::vector<std::uint32_t> out(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* row = static_cast<const std::uint32_t*>(copy.GetScanLine(y));
    for (int x = 0; x < w; ++x) out[static_cast<size_t>(y) * w + x] = row[x] | 0xFF000000u;
  }
  return out;
}

std::uint32_t Opaque(TColor c) { return Surface::FromColorRef(ColorToRGB(c)); }

std::uint32_t Blend(std::uint32_t p, std::uint32_t with, int percent) {
  std::uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = static_cast<int>((p >> shift) & 0xFF), b = static_cast<int>((with >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>((a * (100 - percent) + b * percent + 50) / 100) << shift;
  }
  return out;
}

// A bitmap of w x h pixels and a monochrome mask of the set entries of clear.
void Paint(HDC dest, int x, int y, int w, int h, const std::vector<std::uint32_t>& pixels,
           const std::vector<std::uint8_t>* clear) {
  TBitmap image;
  image.SetPixelFormat(pf32bit);
  image.SetSize(w, h);
  for (int row = 0; row < h; ++row)
    std::memcpy(image.GetScanLine(row), pixels.data() + static_cast<size_t>(row) * w, static_cast<size_t>(w) * 4);
  HDC src = image.GetCanvas()->GetHandle();
  if (clear == nullptr) {
    BitBlt(dest, x, y, w, h, src, 0, 0, SRCCOPY);
    return;
  }
  const int stride = ((w + 15) / 16) * 2;
  std::vector<std::uint8_t> bits(static_cast<size_t>(stride) * h, 0);
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col)
      if ((*clear)[static_cast<size_t>(row) * w + col])
        bits[static_cast<size_t>(row) * stride + col / 8] |= static_cast<std::uint8_t>(0x80 >> (col % 8));
  HBITMAP mask = CreateBitmap(w, h, 1, 1, bits.data());
  DrawMasked(dest, TRect{x, y, x + w, y + h}, src, 0, 0, w, h, mask);
  DeleteObject(mask);
}

}  // namespace

// ---------------------------------------------------------------------------------------

TChangeLink::~TChangeLink() {
  if (Sender != nullptr) Sender->UnRegisterChanges(this);
}

void TChangeLink::Change() {
  if (OnChange) OnChange(Sender);
}

// ---------------------------------------------------------------------------------------

TCustomImageList::TCustomImageList(TComponent* owner) : TComponent(owner) {}

TCustomImageList::TCustomImageList(Integer width, Integer height) : TComponent(nullptr) {
  if (width < 1 || height < 1) throw EInvalidOperation(SInvalidImageSize);
  width_ = width;
  height_ = height;
}

TCustomImageList::~TCustomImageList() {
  for (TChangeLink* link : links_) link->Sender = nullptr;
}

void TCustomImageList::SetSize(Integer width, Integer height) {
  if (width == width_ && height == height_) return;
  if (width < 1 || height < 1) throw EInvalidOperation(SInvalidImageSize);
  width_ = width;
  height_ = height;
  images_.clear();
  Change();
}

void TCustomImageList::SetBkColor(TColor c) {
  if (c == bkColor_) return;
  bkColor_ = c;
  Change();
}
void TCustomImageList::SetBlendColor(TColor c) {
  if (c == blendColor_) return;
  blendColor_ = c;
  Change();
}
void TCustomImageList::SetDrawingStyle(TDrawingStyle s) {
  if (s == drawingStyle_) return;
  drawingStyle_ = s;
  Change();
}
void TCustomImageList::SetImageType(TImageType t) {
  if (t == imageType_) return;
  imageType_ = t;
  Change();
}
void TCustomImageList::SetMasked(bool value) {
  if (value == masked_) return;
  masked_ = value;
  Change();
}

std::vector<TCustomImageList::Image> TCustomImageList::Cut(TBitmap* image, TBitmap* mask, bool useColor,
                                                           TColor maskColor, bool all) const {
  std::vector<Image> out;
  if (image == nullptr || image->GetEmpty()) return out;
  const int iw = image->GetWidth(), ih = image->GetHeight();
  const std::vector<std::uint32_t> pixels = PixelsOf(image);
  std::vector<std::uint32_t> maskPixels;
  if (mask != nullptr && !mask->GetEmpty()) maskPixels = PixelsOf(mask);
  const int mw = mask != nullptr ? mask->GetWidth() : 0, mh = mask != nullptr ? mask->GetHeight() : 0;
  std::uint32_t key = 0;
  if (useColor)
    key = (maskColor == clDefault ? Surface::FromColorRef(image->GetTransparentColor() & 0xFFFFFF) : Opaque(maskColor)) &
          0xFFFFFFu;
  const int count = all ? std::max(1, iw / width_) : 1;
  for (int n = 0; n < count; ++n) {
    Image im;
    im.Pixels.assign(static_cast<size_t>(width_) * height_, 0xFF000000u);
    im.Clear.assign(static_cast<size_t>(width_) * height_, 1);
    for (int y = 0; y < std::min(height_, ih); ++y)
      for (int x = 0; x < width_; ++x) {
        const int sx = n * width_ + x;
        if (sx >= iw) break;
        const std::uint32_t p = pixels[static_cast<size_t>(y) * iw + sx];
        bool clear = false;
        if (useColor)
          clear = (p & 0xFFFFFFu) == key;
        else if (!maskPixels.empty())
          clear = sx < mw && y < mh && (maskPixels[static_cast<size_t>(y) * mw + sx] & 0xFFFFFFu) != 0;
        const size_t i = static_cast<size_t>(y) * width_ + x;
        im.Clear[i] = clear ? 1 : 0;
        im.Pixels[i] = clear && useColor ? 0xFF000000u : p;
      }
    out.push_back(std::move(im));
  }
  return out;
}

void TCustomImageList::CheckIndex(Integer index) const {
  if (index < 0 || index >= GetCount()) throw EInvalidOperation(SImageIndexError);
}

Integer TCustomImageList::Add(TBitmap* image, TBitmap* mask) {
  std::vector<Image> cut = Cut(image, mask, false, clNone, true);
  if (cut.empty()) return -1;
  const Integer first = GetCount();
  for (Image& im : cut) images_.push_back(std::move(im));
  Change();
  return first;
}

Integer TCustomImageList::AddMasked(TBitmap* image, TColor maskColor) {
  std::vector<Image> cut = Cut(image, nullptr, true, maskColor, true);
  if (cut.empty()) return -1;
  const Integer first = GetCount();
  for (Image& im : cut) images_.push_back(std::move(im));
  Change();
  return first;
}

Integer TCustomImageList::AddIcon(TIcon* icon) {
  if (icon == nullptr || icon->GetEmpty()) return -1;
  std::vector<Image> cut = Cut(icon->GetImage(), icon->GetMask(), false, clNone, false);
  images_.push_back(std::move(cut.front()));
  Change();
  return GetCount() - 1;
}

Integer TCustomImageList::AddImage(TCustomImageList* list, Integer index) {
  if (list == nullptr) return -1;
  list->CheckIndex(index);
  Image im;
  im.Pixels.assign(static_cast<size_t>(width_) * height_, 0xFF000000u);
  im.Clear.assign(static_cast<size_t>(width_) * height_, 1);
  const Image& src = list->images_[static_cast<size_t>(index)];
  for (int y = 0; y < std::min(height_, list->height_); ++y)
    for (int x = 0; x < std::min(width_, list->width_); ++x) {
      im.Pixels[static_cast<size_t>(y) * width_ + x] = src.Pixels[static_cast<size_t>(y) * list->width_ + x];
      im.Clear[static_cast<size_t>(y) * width_ + x] = src.Clear[static_cast<size_t>(y) * list->width_ + x];
    }
  images_.push_back(std::move(im));
  Change();
  return GetCount() - 1;
}

void TCustomImageList::AddImages(TCustomImageList* list) {
  if (list == nullptr || list == this) return;
  BeginUpdate();
  try {
    for (Integer i = 0; i < list->GetCount(); ++i) AddImage(list, i);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TCustomImageList::Insert(Integer index, TBitmap* image, TBitmap* mask) {
  if (index < 0 || index > GetCount()) throw EInvalidOperation(SImageIndexError);
  std::vector<Image> cut = Cut(image, mask, false, clNone, false);
  if (cut.empty()) return;
  images_.insert(images_.begin() + index, std::move(cut.front()));
  Change();
}

void TCustomImageList::InsertMasked(Integer index, TBitmap* image, TColor maskColor) {
  if (index < 0 || index > GetCount()) throw EInvalidOperation(SImageIndexError);
  std::vector<Image> cut = Cut(image, nullptr, true, maskColor, false);
  if (cut.empty()) return;
  images_.insert(images_.begin() + index, std::move(cut.front()));
  Change();
}

void TCustomImageList::Replace(Integer index, TBitmap* image, TBitmap* mask) {
  CheckIndex(index);
  std::vector<Image> cut = Cut(image, mask, false, clNone, false);
  if (cut.empty()) throw EInvalidOperation("Unable to Replace Image");
  images_[static_cast<size_t>(index)] = std::move(cut.front());
  Change();
}

void TCustomImageList::ReplaceMasked(Integer index, TBitmap* image, TColor maskColor) {
  CheckIndex(index);
  std::vector<Image> cut = Cut(image, nullptr, true, maskColor, false);
  if (cut.empty()) throw EInvalidOperation("Unable to Replace Image");
  images_[static_cast<size_t>(index)] = std::move(cut.front());
  Change();
}

void TCustomImageList::Delete(Integer index) {
  if (index == -1) {
    Clear();
    return;
  }
  CheckIndex(index);
  images_.erase(images_.begin() + index);
  Change();
}

void TCustomImageList::Move(Integer curIndex, Integer newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex);
  CheckIndex(newIndex);
  Image im = std::move(images_[static_cast<size_t>(curIndex)]);
  images_.erase(images_.begin() + curIndex);
  images_.insert(images_.begin() + newIndex, std::move(im));
  Change();
}

void TCustomImageList::Clear() {
  images_.clear();
  Change();
}

void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index, bool enabled) {
  Draw(canvas, x, y, index, drawingStyle_, imageType_, enabled);
}

void TCustomImageList::Draw(TCanvas* canvas, Integer x, Integer y, Integer index, TDrawingStyle style,
                            TImageType type, bool enabled) {
  if (canvas == nullptr || index < 0 || index >= GetCount()) return;
  DoDraw(index, canvas, x, y, style, type, enabled);
}

void TCustomImageList::DoDraw(Integer index, TCanvas* canvas, Integer x, Integer y, TDrawingStyle style,
                              TImageType type, bool enabled) {
  const Image& im = images_[static_cast<size_t>(index)];
  HDC dest = canvas->GetHandle();
  const size_t n = im.Pixels.size();
  if (!enabled) {
    std::vector<std::uint8_t> outside(n);
    for (size_t i = 0; i < n; ++i)
      outside[i] = (masked_ && im.Clear[i]) || (im.Pixels[i] & 0xFFFFFFu) == 0xFFFFFFu ? 1 : 0;
    Paint(dest, x + 1, y + 1, width_, height_, std::vector<std::uint32_t>(n, Opaque(clBtnHighlight)), &outside);
    Paint(dest, x, y, width_, height_, std::vector<std::uint32_t>(n, Opaque(clBtnShadow)), &outside);
    return;
  }
  if (type == itMask) {
    std::vector<std::uint32_t> pixels(n);
    for (size_t i = 0; i < n; ++i) pixels[i] = masked_ && im.Clear[i] ? 0xFFFFFFFFu : 0xFF000000u;
    Paint(dest, x, y, width_, height_, pixels, nullptr);
    return;
  }
  std::vector<std::uint32_t> pixels = im.Pixels;
  if ((style == dsFocus || style == dsSelected) && blendColor_ != clNone) {
    const std::uint32_t with = blendColor_ == clDefault ? Opaque(clHighlight) : Opaque(blendColor_);
    for (std::uint32_t& p : pixels) p = Blend(p, with, style == dsFocus ? 25 : 50);
  }
  const bool background = style != dsTransparent && bkColor_ != clNone && bkColor_ != clDefault;
  if (!masked_) {
    Paint(dest, x, y, width_, height_, pixels, nullptr);
  } else if (background) {
    const std::uint32_t bk = Opaque(bkColor_);
    for (size_t i = 0; i < n; ++i)
      if (im.Clear[i]) pixels[i] = bk;
    Paint(dest, x, y, width_, height_, pixels, nullptr);
  } else {
    Paint(dest, x, y, width_, height_, pixels, &im.Clear);
  }
}

bool TCustomImageList::GetBitmap(Integer index, TBitmap* image) {
  if (image == nullptr || index < 0 || index >= GetCount()) return false;
  image->SetSize(width_, height_);
  Draw(image->GetCanvas(), 0, 0, index);
  return true;
}

void TCustomImageList::GetIcon(Integer index, TIcon* icon) {
  CheckIndex(index);
  if (icon == nullptr) return;
  const Image& im = images_[static_cast<size_t>(index)];
  TBitmap image, mask;
  image.SetPixelFormat(pf32bit);
  image.SetSize(width_, height_);
  mask.SetPixelFormat(pf32bit);
  mask.SetSize(width_, height_);
  for (int y = 0; y < height_; ++y) {
    auto* row = static_cast<std::uint32_t*>(image.GetScanLine(y));
    auto* m = static_cast<std::uint32_t*>(mask.GetScanLine(y));
    for (int x = 0; x < width_; ++x) {
      const size_t i = static_cast<size_t>(y) * width_ + x;
      const bool clear = masked_ && im.Clear[i];
      row[x] = clear ? 0xFF000000u : im.Pixels[i];
      m[x] = clear ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  icon->SetImage(&image, &mask);
}

void TCustomImageList::BeginUpdate() { ++updateCount_; }

void TCustomImageList::EndUpdate() {
  if (updateCount_ > 0 && --updateCount_ == 0 && changed_) {
    changed_ = false;
    Change();
  }
}

void TCustomImageList::RegisterChanges(TChangeLink* link) {
  if (link == nullptr) return;
  if (link->Sender != nullptr && link->Sender != this) link->Sender->UnRegisterChanges(link);
  link->Sender = this;
  if (std::find(links_.begin(), links_.end(), link) == links_.end()) links_.push_back(link);
}

void TCustomImageList::UnRegisterChanges(TChangeLink* link) {
  auto it = std::find(links_.begin(), links_.end(), link);
  if (it == links_.end()) return;
  links_.erase(it);
  link->Sender = nullptr;
}

void TCustomImageList::Change() {
  if (updateCount_ > 0) {
    changed_ = true;
    return;
  }
  // A listener may unregister itself (or another) while being told.
  const std::vector<TChangeLink*> links = links_;
  for (TChangeLink* link : links)
    if (std::find(links_.begin(), links_.end(), link) != links_.end()) link->Change();
  if (OnChange) OnChange(this);
}

void TCustomImageList::Assign(TPersistent* source) {
  if (source == this) return;
  if (auto* list = dynamic_cast<TCustomImageList*>(source)) {
    width_ = list->width_;
    height_ = list->height_;
    images_ = list->images_;
    bkColor_ = list->bkColor_;
    blendColor_ = list->blendColor_;
    drawingStyle_ = list->drawingStyle_;
    imageType_ = list->imageType_;
    masked_ = list->masked_;
    Change();
    return;
  }
  TComponent::Assign(source);
}
