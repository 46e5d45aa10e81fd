// Ditherers: they walk a row of pixels in serpentine order (rows alternate left-to-right
// and right-to-left, starting left-to-right), map each pixel through a colour lookup and
// spread its quantisation error over pixels not yet visited.
//
// Usage: while (0 <= d.Column() < width) { index[d.Column()] = d.MapPixel(r, g, b, ...) }
// (MapPixel advances the column), then d.NextRow().
#pragma once

#include <memory>
#include <vector>

#include "gif/color_lookup.h"
#include "gif/gif_consts.h"

// The base engine maps each pixel to its nearest colour and spreads nothing.
class TDitherEngine : public TObject {
 public:
  TDitherEngine(int width, TColorLookup* lookup) : width_(width), lookup_(lookup) {}
  int Column() const { return column_; }
  int Direction() const { return direction_; }
  // The palette index for the pixel at Column(); r, g, b receive the colour chosen.
  virtual int MapPixel(int red, int green, int blue, int& r, int& g, int& b);
  // Steps to the next column without mapping (a pixel left out, e.g. a transparent one).
  void Skip() { column_ += direction_; }
  virtual void NextRow();

 protected:
  int direction_ = 1;     // +1 walking right, -1 walking left
  int column_ = 0;        // the pixel to map next
  int width_;             // pixels per row
  TColorLookup* lookup_;  // not owned
};

// One cell of a diffusion kernel: the share of the error that goes `column` pixels ahead
// (in the walking direction) in the row `row` rows down.
struct TDitherWeight {
  int row, column, weight;
};

// Error diffusion over a kernel of up to four rows; the error rows carry margins so that
// spreading never tests bounds.
class TErrorDiffusionDitherer : public TDitherEngine {
 public:
  TErrorDiffusionDitherer(int width, TColorLookup* lookup, std::vector<TDitherWeight> kernel, int divisor);
  int MapPixel(int red, int green, int blue, int& r, int& g, int& b) override;
  void NextRow() override;

 private:
  int Entry() const { return column_ + margin_; }
  std::vector<TDitherWeight> kernel_;          // where the error goes
  int divisor_;                                // sum of the kernel's weights
  int margin_;                                 // spare entries on each side of a row
  int rowCount_;                               // rows the kernel reaches (this one included)
  std::vector<std::vector<int>> errors_[3];    // per channel, rows from this one down
};

class TFloydSteinbergDitherer : public TErrorDiffusionDitherer {
 public:
  TFloydSteinbergDitherer(int width, TColorLookup* lookup);
};
// The kernels five columns wide and three rows deep.
class T5by3Ditherer : public TErrorDiffusionDitherer {
 public:
  using TErrorDiffusionDitherer::TErrorDiffusionDitherer;
};
class TStuckiDitherer : public T5by3Ditherer {
 public:
  TStuckiDitherer(int width, TColorLookup* lookup);
};
class TSierraDitherer : public T5by3Ditherer {
 public:
  TSierraDitherer(int width, TColorLookup* lookup);
};
class TJaJuNiDitherer : public T5by3Ditherer {
 public:
  TJaJuNiDitherer(int width, TColorLookup* lookup);
};
class TSteveArcheDitherer : public TErrorDiffusionDitherer {
 public:
  TSteveArcheDitherer(int width, TColorLookup* lookup);
};
class TBurkesDitherer : public TErrorDiffusionDitherer {
 public:
  TBurkesDitherer(int width, TColorLookup* lookup);
};

// The ditherer of a kind; nullptr for a value outside the enumeration.
std::unique_ptr<TDitherEngine> CreateDitherer(TGIFDitherKind kind, int width, TColorLookup* lookup);
