#include "gif/color_lookup.h"

#include <cstdlib>

TFastColorLookup::TFastColorLookup(HPALETTE palette) : TColorLookup(0), table_(32768, -1) {
  colors_ = palette != nullptr ? static_cast<int>(GetPaletteEntries(palette, 0, 256, entries_)) : 0;
  for (int i = 0; i < colors_; ++i) {
    std::int16_t& cell = table_[Cell(entries_[i].peRed, entries_[i].peGreen, entries_[i].peBlue)];
    if (cell < 0) cell = static_cast<std::int16_t>(i);
  }
}

int TFastColorLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b) {
  if (colors_ == 0) {
    r = g = b = 0;
    return 0;
  }
  std::int16_t& cell = table_[Cell(red, green, blue)];
  if (cell < 0) {
    int best = 196608;
    for (int i = 0; i < colors_; ++i) {
      const int d = std::abs(red - entries_[i].peRed) + std::abs(green - entries_[i].peGreen) +
                    std::abs(blue - entries_[i].peBlue);
      if (d < best) {
        best = d;
        cell = static_cast<std::int16_t>(i);
      }
    }
  }
  const PALETTEENTRY& e = entries_[cell];
  r = e.peRed;
  g = e.peGreen;
  b = e.peBlue;
  return cell;
}

int TNetscapeColorLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b) {
  const int ri = (red + 3) / 51, gi = (green + 3) / 51, bi = (blue + 3) / 51;
  r = 51 * ri;
  g = 51 * gi;
  b = 51 * bi;
  return bi + 6 * gi + 36 * ri;
}

int TGrayScaleLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b) {
  const int v = (77 * red + 150 * green + 29 * blue) >> 8;
  r = g = b = v;
  return v;
}

int TMonochromeLookup::Lookup(int red, int green, int blue, int& r, int& g, int& b) {
  if (77 * red + 150 * green + 29 * blue < 32513) {
    r = g = b = 0;
    return 0;
  }
  r = g = b = 255;
  return 1;
}
