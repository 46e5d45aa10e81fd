#include "gif/color_map.h"

#include <algorithm>
#include <cstring>

#include "gif/gif_image.h"
#include "gif/gif_stream.h"
#include "gif/sub_image.h"

int BitsForColors(int count) {
  if (count <= 0) return 0;
  int bits = 1;
  while ((1 << bits) < count) ++bits;
  return bits;
}

void TGIFColorMap::Clear() {
  colors_.clear();
  colors_.shrink_to_fit();
  count_ = 0;
  sorted_ = false;
}

void TGIFColorMap::SaveToStream(TStream& stream) const {
  if (count_ == 0) return;
  std::vector<TGIFColor> padded(colors_.begin(), colors_.begin() + count_);
  padded.resize(std::size_t{1} << BitsPerPixel());
  stream.WriteBuffer(padded.data(), static_cast<Integer>(padded.size() * 3));
}

void TGIFColorMap::LoadFromStream(TStream& stream, int count) {
  Clear();
  colors_.resize(static_cast<std::size_t>(count));
  ReadExact(stream, colors_.data(), count * 3);
  count_ = count;
}

Integer TGIFColorMap::IndexOf(TColor color) const {
  const TGIFColor c = TColorToGIFColor(color);
  if (sorted_) {
    for (Integer i = 0; i < count_; ++i)
      if (colors_[i] == c) return i;
  } else {
    for (Integer i = count_ - 1; i >= 0; --i)
      if (colors_[i] == c) return i;
  }
  return -1;
}

Integer TGIFColorMap::Add(TColor color) {
  if (count_ >= 256) throw GIFException(gifmsg::STableOverflow);
  // Grows in steps of 32 so that importing true colour, one colour at a time, stays linear.
  if (colors_.capacity() <= static_cast<std::size_t>(count_))
    colors_.reserve(count_ < 16 ? 16 : std::min(256, (count_ + 32) & ~31));
  colors_.push_back(TColorToGIFColor(color));
  sorted_ = false;
  Changed();
  return count_++;
}

Integer TGIFColorMap::AddUnique(TColor color) {
  const Integer i = IndexOf(color);
  return i >= 0 ? i : Add(color);
}

void TGIFColorMap::Delete(Integer index) {
  if (index < 0 || index >= count_) throw GIFException(gifmsg::SBadColorIndex);
  colors_.erase(colors_.begin() + index);
  --count_;
  sorted_ = false;
  Changed();
}

TColor TGIFColorMap::GetColor(Integer index) {
  if (index < 0 || index >= count_) {
    Warning(gifmsg::SBadColorIndex);
    if (count_ == 0) throw GIFException(gifmsg::STableEmpty);
    index = 0;
  }
  return GIFColorToTColor(colors_[index]);
}

void TGIFColorMap::ImportPalette(HPALETTE palette) {
  Clear();
  PALETTEENTRY entries[256];
  const UINT n = palette != nullptr ? GetPaletteEntries(palette, 0, 256, entries) : 0;
  if (n == 0) return;
  for (UINT i = 0; i < n; ++i) colors_.push_back({entries[i].peRed, entries[i].peGreen, entries[i].peBlue});
  count_ = static_cast<Integer>(n);
  Changed();
}

void TGIFColorMap::ImportColors(const RGBQUAD* quads, int count) {
  Clear();
  if (count <= 0) return;
  count = std::min(count, 256);
  for (int i = 0; i < count; ++i) colors_.push_back({quads[i].rgbRed, quads[i].rgbGreen, quads[i].rgbBlue});
  count_ = count;
  Changed();
}

HPALETTE TGIFColorMap::ExportPalette() const {
  if (count_ == 0) return nullptr;
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 256 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = static_cast<WORD>(count_);
  for (Integer i = 0; i < count_; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{colors_[i].Red, colors_[i].Green, colors_[i].Blue, 4 /* PC_NOCOLLAPSE */};
  return CreatePalette(lp);
}

bool TGIFColorMap::Optimize() {
  if (count_ <= 1) return false;
  sorted_ = true;
  auto usage = UsageCount();
  // Quicksort by usage, largest first; ties end in the order this partitioning leaves them.
  auto sort = [&](auto& self, int lo, int hi) -> void {
    while (lo < hi) {
      const std::uint32_t pivot = usage[static_cast<std::size_t>((lo + hi) / 2)].first;
      int i = lo, j = hi;
      do {
        while (usage[i].first > pivot) ++i;
        while (usage[j].first < pivot) --j;
        if (i <= j) std::swap(usage[i++], usage[j--]);
      } while (i <= j);
      if (lo < j) self(self, lo, j);
      lo = i;
    }
  };
  sort(sort, 0, count_ - 1);
  bool inOrder = true;
  for (Integer i = 0; i < count_; ++i) inOrder = inOrder && usage[i].second == i;
  if (inOrder) return true;
  std::uint8_t translation[256];
  for (int i = 0; i < 256; ++i) translation[i] = static_cast<std::uint8_t>(i);
  for (Integer i = 0; i < count_; ++i) translation[usage[i].second] = static_cast<std::uint8_t>(i);
  RemapPixels(translation);
  const std::vector<TGIFColor> old = colors_;
  Integer newCount = count_;
  for (Integer i = 0; i < count_; ++i) {
    colors_[i] = old[usage[i].second];
    if (usage[i].first == 0 && newCount == count_) newCount = i;
  }
  count_ = newCount;
  colors_.resize(count_);
  Changed();
  return true;
}

void TGIFColorMap::Assign(TPersistent* source) {
  if (auto* map = dynamic_cast<TGIFColorMap*>(source)) {
    // Clearing first would empty a table assigned to itself.
    if (map == this) return;
    Clear();
    colors_ = map->colors_;
    count_ = map->count_;
    sorted_ = map->sorted_;
    Changed();
    return;
  }
  TPersistent::Assign(source);
}

// ---- the global table ----

namespace {
// Pixel translation of a frame whose active table, of `count` colours, is being reordered.
void RemapFrame(TGIFSubImage* frame, const std::uint8_t t[256], Integer count) {
  std::uint8_t* p = frame->Data();
  for (std::size_t i = 0, n = frame->DataSize(); i < n; ++i) p[i] = t[p[i]];
  // A transparent index past the table names no colour and moves nowhere; through the
  // setter it would become 0 and hide every pixel of the table's first colour.
  if (auto* gce = frame->GetGraphicControlExtension();
      gce != nullptr && frame->GetTransparent() && gce->GetTransparentColorIndex() < count)
    gce->SetTransparentColorIndex(t[gce->GetTransparentColorIndex()]);
  // Text extensions name their colours by index too.
  TGIFExtensionList& list = frame->GetExtensions();
  for (Integer i = 0; i < list.GetCount(); ++i)
    if (auto* text = dynamic_cast<TGIFTextExtension*>(list[i])) {
      text->SetForegroundColorIndex(t[text->GetForegroundColorIndex()]);
      text->SetBackgroundColorIndex(t[text->GetBackgroundColorIndex()]);
    }
  frame->FreeBitmap();
}

void CountFrame(TGIFSubImage* frame, std::vector<std::pair<std::uint32_t, int>>& usage) {
  const std::uint8_t* p = frame->Data();
  // A damaged frame may hold pixels past its table: they name no colour, and counting them
  // would write past the usage pairs.
  for (std::size_t i = 0, n = frame->DataSize(); i < n; ++i)
    if (p[i] < usage.size()) ++usage[p[i]].first;
}

std::vector<std::pair<std::uint32_t, int>> EmptyUsage(int count) {
  std::vector<std::pair<std::uint32_t, int>> usage(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) usage[i] = {0, i};
  return usage;
}
}  // namespace

bool TGIFGlobalColorMap::Optimize() {
  if (image_ == nullptr || image_->GetImages().GetCount() == 0) return false;
  return TGIFColorMap::Optimize();
}

void TGIFGlobalColorMap::Warning(const AnsiString& message) {
  if (image_ != nullptr) image_->ReportWarning(this, 1, message);
}

std::vector<std::pair<std::uint32_t, int>> TGIFGlobalColorMap::UsageCount() {
  auto usage = EmptyUsage(GetCount());
  TGIFImageList& frames = image_->GetImages();
  for (Integer i = 0; i < frames.GetCount(); ++i)
    if (&frames[i]->ActiveColorMap() == this) CountFrame(frames[i], usage);
  // The header's background index names a colour of this table: counted as a use, that colour
  // stays when no pixel shows it, so the index never points past the shortened table.
  const int background = image_->GetHeader().GetBackgroundColorIndex();
  if (background < GetCount()) ++usage[static_cast<std::size_t>(background)].first;
  return usage;
}

void TGIFGlobalColorMap::RemapPixels(const std::uint8_t translation[256]) {
  TGIFImageList& frames = image_->GetImages();
  for (Integer i = 0; i < frames.GetCount(); ++i)
    if (&frames[i]->ActiveColorMap() == this) RemapFrame(frames[i], translation, GetCount());
  // The background index names a global colour as well; left alone it would name whatever
  // colour sorting moved into its old place.
  TGIFHeader& header = image_->GetHeader();
  header.SetBackgroundColorIndex(translation[header.GetBackgroundColorIndex()]);
}

void TGIFGlobalColorMap::Changed() {
  if (image_ != nullptr) image_->SetPalette(nullptr);
}

// ---- a local table ----

void TGIFLocalColorMap::Warning(const AnsiString& message) { frame_->Warning(message); }

std::vector<std::pair<std::uint32_t, int>> TGIFLocalColorMap::UsageCount() {
  auto usage = EmptyUsage(GetCount());
  CountFrame(frame_, usage);
  return usage;
}

void TGIFLocalColorMap::RemapPixels(const std::uint8_t translation[256]) {
  RemapFrame(frame_, translation, GetCount());
}

void TGIFLocalColorMap::Changed() { frame_->SetPalette(nullptr); }
