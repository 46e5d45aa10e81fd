// Lookups from an RGB triple to a palette index, and the colour that index stands for.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/classes/object.h"
#include "platform/ui/gdi/gdi.h"

class TColorLookup : public TObject {
 public:
  // The number of colours (0: the lookup cannot be used).
  int GetColors() const { return colors_; }
  // The palette index for (red, green, blue); r, g, b receive its colour.
  virtual int Lookup(int red, int green, int blue, int& r, int& g, int& b) = 0;

 protected:
  explicit TColorLookup(int colors) : colors_(colors) {}
  int colors_;  // entries of the palette looked up in
};

// Any palette: an inverse table over 15-bit cells answers after each cell's first search.
// Ties go to the lower index, and a colour gets the answer of the first colour met in its
// cell.
class TFastColorLookup : public TColorLookup {
 public:
  explicit TFastColorLookup(HPALETTE palette);
  int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;

 private:
  static int Cell(int r, int g, int b) { return (r >> 3) | (g >> 3) << 5 | (b >> 3) << 10; }
  PALETTEENTRY entries_[256] = {};  // the palette's colours
  std::vector<std::int16_t> table_;  // 32768 cells: palette index, or -1 before first use
};

// The 216-colour web-safe palette: index 36r + 6g + b for levels of 51.
class TNetscapeColorLookup : public TColorLookup {
 public:
  TNetscapeColorLookup() : TColorLookup(216) {}
  int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;
};

// 256 grays: index = (77R + 150G + 29B) >> 8.
class TGrayScaleLookup : public TColorLookup {
 public:
  TGrayScaleLookup() : TColorLookup(256) {}
  int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;
};

// Black (0) below the luminance midpoint, white (1) from it.
class TMonochromeLookup : public TColorLookup {
 public:
  TMonochromeLookup() : TColorLookup(2) {}
  int Lookup(int red, int green, int blue, int& r, int& g, int& b) override;
};
