// A GIF colour table: up to 256 RGB triples in stream order, with lookups, conversion to
// and from palettes, and sorting by how often the pixels use each colour. The global table
// belongs to the header and serves every frame without a table of its own; a local table
// belongs to one frame.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "gif/gif_consts.h"
#include "platform/classes/persistent.h"
#include "platform/classes/stream.h"

class TGIFImage;
class TGIFSubImage;

struct TGIFColor {
  std::uint8_t Red = 0, Green = 0, Blue = 0;
  friend bool operator==(const TGIFColor&, const TGIFColor&) = default;
};

// Bits per pixel of a table of count colours: 0 for none, else the smallest b >= 1 with
// 2^b >= count.
int BitsForColors(int count);
inline TColor GIFColorToTColor(TGIFColor c) { return c.Red | c.Green << 8 | c.Blue << 16; }
inline TGIFColor TColorToGIFColor(TColor c) {
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}

class TGIFColorMap : public TPersistent {
 public:
  ~TGIFColorMap() override = default;

  // Frees the colours; the sorted flag drops; no change notice.
  void Clear();
  Integer GetCount() const { return count_; }
  bool GetOptimized() const { return sorted_; }  // sorted by usage
  const TGIFColor* Data() const { return colors_.data(); }
  TGIFColor Triple(int index) const { return colors_[index]; }
  void SetTriple(int index, TGIFColor c) { colors_[index] = c; }

  // Nothing for an empty table; else the colours padded with black to 2^bits triples.
  void SaveToStream(TStream& stream) const;
  // Replaces the colours with count triples read exactly; no change notice.
  void LoadFromStream(TStream& stream, int count);

  // Index of a triple equal to color: the first when sorted, else the last; -1 when absent.
  Integer IndexOf(TColor color) const;
  // Appends; GIFException "Color table overflow" at 256 colours. Returns the index.
  Integer Add(TColor color);
  Integer AddUnique(TColor color);
  // GIFException "Invalid color index" outside 0..Count-1.
  void Delete(Integer index);
  // The colour at index; outside the table a warning and colour 0 ("Color table is empty"
  // raised when there is none).
  TColor GetColor(Integer index);

  int BitsPerPixel() const { return BitsForColors(count_); }
  int ColorResolution() const { return BitsPerPixel() - 1; }

  // Conversions. There is no import from a device context: the drawing layer keeps no
  // colour table for a bitmap selected into one, so a caller hands its quads to
  // ImportColors instead. ImportPalette/ImportColors (a bitmap's colour table) replace the table
  // (change notice unless empty); ExportPalette makes a new palette (PC_NOCOLLAPSE entries)
  // the caller owns, nullptr when the table is empty.
  void ImportPalette(HPALETTE palette);
  void ImportColors(const RGBQUAD* quads, int count);
  HPALETTE ExportPalette() const;

  // Sorts the colours by usage, most used first, remapping the pixels that use this table
  // and dropping the colours no pixel uses. False when nothing could be sorted.
  virtual bool Optimize();

  void Assign(TPersistent* source) override;

 protected:
  virtual void Warning(const AnsiString& message) = 0;
  // One (usage, former index) pair per colour.
  virtual std::vector<std::pair<std::uint32_t, int>> UsageCount() = 0;
  // Applies translation to every pixel that uses this table.
  virtual void RemapPixels(const std::uint8_t translation[256]) = 0;
  virtual void Changed() = 0;

 private:
  std::vector<TGIFColor> colors_;  // count_ triples in use (capacity grows in steps of 32)
  Integer count_ = 0;              // colours in use
  bool sorted_ = false;            // ordered by usage
};

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFImage* image) : image_(image) {}
  bool Optimize() override;

 protected:
  void Warning(const AnsiString& message) override;
  std::vector<std::pair<std::uint32_t, int>> UsageCount() override;
  void RemapPixels(const std::uint8_t translation[256]) override;
  void Changed() override;

 private:
  TGIFImage* image_;  // the image whose header holds this table
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* frame) : frame_(frame) {}

 protected:
  void Warning(const AnsiString& message) override;
  std::vector<std::pair<std::uint32_t, int>> UsageCount() override;
  void RemapPixels(const std::uint8_t translation[256]) override;
  void Changed() override;

 private:
  TGIFSubImage* frame_;  // the frame this table belongs to
};
