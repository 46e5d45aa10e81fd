// One frame of a GIF: its image descriptor, one colour index per pixel, an optional local
// colour table and the extensions before it. It reads and writes itself, renders into a
// bitmap plus a monochrome transparency mask, and draws itself scaled or tiled.
//
// Image descriptor as stored, 10 bytes:
//   0x2C, left:16, top:16, width:16, height:16, packed:8
//   packed: bit 7 local table present, bit 6 interlaced, bit 5 local table sorted,
//           bits 4-3 reserved, bits 2-0 local table size (2^(n+1) triples)
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gif/color_map.h"
#include "gif/extensions.h"
#include "gif/gif_item.h"

class TPicture;

// Pixel blocks start uninitialised: every pixel is written before it is read, and a block
// the data covers only in part takes memory only for what is written into it.
template <class T>
struct TUninitializedAllocator : std::allocator<T> {
  TUninitializedAllocator() = default;
  template <class U>
  TUninitializedAllocator(const TUninitializedAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using TGIFPixels = std::vector<std::uint8_t, TUninitializedAllocator<std::uint8_t>>;

class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFImage* image);
  // Leaves the owner's frame list.
  ~TGIFSubImage() override;

  // Drops extensions, table, pixels and the rendered forms.
  void Clear();
  bool GetEmpty() const;

  std::uint16_t GetLeft() const { return GetWord(descriptor_ + 1); }
  std::uint16_t GetTop() const { return GetWord(descriptor_ + 3); }
  std::uint16_t GetWidth() const { return GetWord(descriptor_ + 5); }
  std::uint16_t GetHeight() const { return GetWord(descriptor_ + 7); }
  void SetLeft(std::uint16_t v) { SetBounds(v, GetTop(), GetWidth(), GetHeight()); }
  void SetTop(std::uint16_t v) { SetBounds(GetLeft(), v, GetWidth(), GetHeight()); }
  void SetWidth(std::uint16_t v) { SetBounds(GetLeft(), GetTop(), v, GetHeight()); }
  void SetHeight(std::uint16_t v) { SetBounds(GetLeft(), GetTop(), GetWidth(), v); }
  // A size change makes new zero pixels and drops the rendered forms; an owner screen too
  // small for the new bounds grows, with notices when it was not empty.
  void SetBounds(std::uint16_t left, std::uint16_t top, std::uint16_t width, std::uint16_t height);
  TRect GetBoundsRect() const { return {GetLeft(), GetTop(), GetLeft() + GetWidth(), GetTop() + GetHeight()}; }
  bool GetInterlaced() const { return (descriptor_[9] & 0x40) != 0; }
  void SetInterlaced(bool v) { descriptor_[9] = static_cast<std::uint8_t>(v ? descriptor_[9] | 0x40 : descriptor_[9] & ~0x40); }

  // "Invalid pixel coordinates" outside the frame.
  std::uint8_t GetPixel(int x, int y);
  std::uint8_t* GetScanline(int y);
  // Allocates the pixels when there are none; "Image is empty" for a zero size.
  void NeedData();
  // Fresh zero pixels of width x height ("Image is too large" past GIFMaxFramePixels).
  void NewImage();
  std::uint8_t* Data() { return pixels_.data(); }
  std::size_t DataSize() const { return pixels_.size(); }

  TGIFLocalColorMap& GetColorMap() { return colorMap_; }
  // The local table when it has colours, else the global one when it has, else the local.
  TGIFColorMap& ActiveColorMap();
  int BitsPerPixel() const { return colorMap_.BitsPerPixel(); }
  int ColorResolution() const { return colorMap_.ColorResolution(); }
  TGIFVersion GetVersion() const override;

  TGIFExtensionList& GetExtensions() { return extensions_; }
  TGIFGraphicControlExtension* GetGraphicControlExtension() const { return gce_; }
  bool GetTransparent() const { return transparent_; }
  // The transparent index (0 without a graphic control extension).
  std::uint8_t TransparentIndex() const { return gce_ != nullptr ? gce_->GetTransparentColorIndex() : 0; }

  // The rendered bitmap (built on demand, plain or dithered); nullptr for an empty frame.
  TBitmap* GetBitmap();
  // True when a transparency mask exists (rendering first when needed).
  bool HasMask();
  HBITMAP GetMask() const { return mask_; }
  // The frame's palette (owned by the frame or its owner; never free it).
  HPALETTE GetPalette();
  void SetPalette(HPALETTE palette);
  // Drops the rendered bitmap and the mask (rebuilt on the next use).
  void FreeBitmap();

  // Draws into r: scaled to the frame's place in the logical screen, or tiled at its own
  // size; transparent pixels keep the destination when asked.
  void Draw(TCanvas* canvas, const TRect& r, bool tile, bool transparent);

  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  // Copies a frame or imports a picture (TBitmap, TIcon, other graphics, TPicture).
  void Assign(TPersistent* source) override;

  // Optimisation: crops borders of the transparent index (a frame of nothing else is
  // cleared); makes pixels that repeat the previous frame transparent.
  void TrimTransparentBorder();
  // Makes a frame that cropping emptied but that must stay (it shows a screen of its own)
  // one clear pixel, at its former corner or, when that lay off the logical screen, on the
  // screen's nearest pixel. The logical screen is never touched.
  void KeepClearPixel(const TRect& former);
  void MergeWithPrevious(TGIFSubImage* previous);

 protected:
  void AssignTo(TPersistent* dest) override;

 private:
  friend class TGIFGraphicControlExtension;
  friend class TGIFLocalColorMap;
  void CopyFrom(TGIFSubImage& source);
  void ImportBitmap(TBitmap* bitmap);
  // Fills the pixels (and the local table) from copy, read in format, then adds the mask of
  // source when it is transparent.
  void ConvertRows(TBitmap* source, TBitmap* copy, TPixelFormat format);
  void ImportGraphic(TGraphic* graphic);
  void AddMask(TBitmap* mask);
  void Render();
  std::unique_ptr<TBitmap> BuildPlain();
  std::unique_ptr<TBitmap> BuildDithered();
  // The colours a plain rendering shows the indices in, 256 entries.
  std::vector<RGBQUAD> PlainColors();
  void FinishMask(const std::vector<std::uint8_t>& mask, bool any);
  // Reads the frame's pixels; false when the frame is to be dropped from the frames being
  // loaded (its data gives too few of its pixels, see TGIFLoadTally), which is then marked.
  bool Decode(TStream& stream);
  void Encode(TStream& stream);
  std::uint8_t NewTransparentIndex();

  std::unique_ptr<TBitmap> bitmap_;     // rendered form, or nullptr
  HBITMAP mask_ = nullptr;              // 1 bits mark transparent pixels; owned
  bool needMask_ = true;                // the mask still has to be built
  HPALETTE palette_ = nullptr;          // cached palette; owned
  bool paletteGiven_ = false;           // palette_ was handed in through SetPalette
  TGIFPixels pixels_;                   // width * height indices, rows top to bottom
  TGIFLocalColorMap colorMap_;          // the local colour table
  std::uint8_t descriptor_[10] = {0x2C};  // the image descriptor as stored
  TGIFExtensionList extensions_;        // extensions before the image
  bool transparent_ = false;            // a graphic control extension announced transparency
  TGIFGraphicControlExtension* gce_ = nullptr;  // the first one in extensions_, or nullptr
};
