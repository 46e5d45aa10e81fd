// The outer structure of a GIF stream: the item and list bases every part of an image
// derives from, the header with the logical screen descriptor and the global colour table,
// the trailer, and the frame list that reads and writes the block sequence.
//
// Stream layout (numbers little-endian):
//   "GIF" "87a"|"89a"                      signature and version, 6 bytes
//   width:16 height:16 packed:8 bg:8 aspect:8   logical screen descriptor, 7 bytes
//     packed: bit 7 global table present, bits 6-4 colour resolution, bit 3 sorted,
//             bits 2-0 table size (2^(n+1) triples)
//   global colour table                    3 * 2^(n+1) bytes when bit 7 is set
//   frames                                 each: extensions, then descriptor, local table, data
//   0x3B                                   trailer
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "gif/color_map.h"
#include "platform/classes/persistent.h"
#include "platform/classes/stream.h"

class TGIFImage;
class TGIFSubImage;

// Versions a stream can need: none (an image without frames), "87a", "89a".
enum TGIFVersion { gvNone = 0, gv87a = 1, gv89a = 2 };

class TGIFItem : public TPersistent {
 public:
  explicit TGIFItem(TGIFImage* image) : image_(image) {}
  TGIFImage* GetImage() const { return image_; }
  // The version the item needs in a stream: "87a" unless it says otherwise.
  virtual TGIFVersion GetVersion() const { return gv87a; }
  // Hands a notice with the item as sender to the owning image.
  virtual void Warning(const AnsiString& message);
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  // Writes the whole file or, on failure, leaves what was there as it was.
  void SaveToFile(const AnsiString& fileName);
  void LoadFromFile(const AnsiString& fileName);

 protected:
  TGIFImage* image_;  // the owning image (nullptr once it is gone)
};

// Lets save write fileName's whole new content into memory, then replaces the file with it
// (ReplaceFileContent): renamed into place in one step where that is safe, else overwritten
// in place; links are followed and the file keeps its owner, group, permissions, other
// names and kind. A save that raises leaves the old file (or none) and no trace.
// EFCreateError as when the file itself is created.
void SaveWholeFile(const AnsiString& fileName, const std::function<void(TStream&)>& save);

// An ordered list that owns its items.
template <class T>
class TGIFList : public TPersistent {
 public:
  explicit TGIFList(TGIFImage* image) : image_(image) {}
  ~TGIFList() override { Clear(); }
  T* operator[](Integer index) const { return items_[static_cast<std::size_t>(index)]; }
  Integer GetCount() const { return static_cast<Integer>(items_.size()); }
  Integer Add(T* item) {
    items_.push_back(item);
    return GetCount() - 1;
  }
  void Insert(Integer index, T* item) { items_.insert(items_.begin() + index, item); }
  // Removes the item at index and frees it.
  void Delete(Integer index) {
    T* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    delete item;
  }
  // Takes item out without freeing it; nothing when absent.
  void Remove(T* item) {
    for (auto it = items_.begin(); it != items_.end(); ++it)
      if (*it == item) {
        items_.erase(it);
        return;
      }
  }
  Integer IndexOf(const T* item) const {
    for (std::size_t i = 0; i < items_.size(); ++i)
      if (items_[i] == item) return static_cast<Integer>(i);
    return -1;
  }
  void Clear() {
    while (!items_.empty()) Delete(0);
  }
  void SaveToStream(TStream& stream) {
    for (T* item : items_) item->SaveToStream(stream);
  }
  TGIFImage* GetImage() const { return image_; }

 protected:
  std::vector<T*> items_;  // owned items in stream order
  TGIFImage* image_;       // the owning image
};

class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* image);
  // Clears the global table and zeroes the descriptor.
  void Clear();
  void Assign(TPersistent* source) override;
  // Recomputes the packed field from the tables.
  void Prepare();

  TGIFGlobalColorMap& GetColorMap() { return colorMap_; }
  std::uint16_t GetWidth() const;
  std::uint16_t GetHeight() const;
  void SetWidth(std::uint16_t value);
  void SetHeight(std::uint16_t value);
  std::uint8_t GetPacked() const { return descriptor_[4]; }
  std::uint8_t GetBackgroundColorIndex() const { return descriptor_[5]; }
  void SetBackgroundColorIndex(std::uint8_t value) { descriptor_[5] = value; }
  std::uint8_t GetAspectRatio() const { return descriptor_[6]; }
  // The global colour at the background index.
  TColor GetBackgroundColor() { return colorMap_.GetColor(GetBackgroundColorIndex()); }
  int BitsPerPixel() const { return colorMap_.BitsPerPixel(); }
  int ColorResolution() const { return colorMap_.ColorResolution(); }

  // Writes signature, version (GIFException "Unsupported GIF version" for none),
  // descriptor and global table.
  void SaveToStream(TStream& stream) override;
  // Accepts a lower-case signature and up to 4 bytes before it.
  void LoadFromStream(TStream& stream) override;

 private:
  std::uint8_t descriptor_[7] = {};  // the logical screen descriptor as stored
  TGIFGlobalColorMap colorMap_;      // the global colour table
};

class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  void SaveToStream(TStream& stream) override;
  // A byte other than 0x3B is a notice; a stream that just ends is fine.
  void LoadFromStream(TStream& stream) override;
};

// What the frames read from one stream so far cost: each frame charges its pixels before
// it takes memory for them, and the pixels its data did not reach before it fills them.
// A frame whose fill would pass the bound is cut to the rows its data reached, or dropped,
// with the warning "Premature end of data"; the frames before it stay.
struct TGIFLoadTally {
  std::int64_t pixels = 0;   // frame areas read so far
  std::int64_t decoded = 0;  // pixels the data gave
  std::int64_t fill = 0;     // pixels no data reached, set to the fill value
  bool dropped = false;      // the frame just read is to be left out
  // "Image is too large" when the areas pass GIFMaxImagePixels.
  void ChargePixels(std::int64_t area);
  // Counts a frame's decoded pixels and its fill and answers true, unless the fill would
  // pass GIFMaxFillPixels plus the pixels decoded: then false, and nothing is counted.
  bool Charge(std::int64_t decodedPixels, std::int64_t fillPixels);
};

// The frames of an image in stream order.
class TGIFImageList : public TGIFList<TGIFSubImage> {
 public:
  using TGIFList::TGIFList;
  // Reads frames (each with its extensions) up to the trailer, which is left unread.
  void LoadFromStream(TStream& stream, TGIFImage* parent);
  void SaveToStream(TStream& stream);
  // The tally of the stream being read, or nullptr outside LoadFromStream.
  TGIFLoadTally* Loading() { return loading_; }

 private:
  TGIFLoadTally* loading_ = nullptr;  // the running load's tally
};
