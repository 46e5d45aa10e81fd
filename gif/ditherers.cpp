#include "gif/ditherers.h"

#include <algorithm>

int TDitherEngine::MapPixel(int red, int green, int blue, int& r, int& g, int& b) {
  const int index = lookup_->Lookup(red, green, blue, r, g, b);
  column_ += direction_;
  return index;
}

void TDitherEngine::NextRow() {
  direction_ = -direction_;
  column_ = direction_ > 0 ? 0 : width_ - 1;
}

TErrorDiffusionDitherer::TErrorDiffusionDitherer(int width, TColorLookup* lookup, std::vector<TDitherWeight> kernel,
                                                 int divisor)
    : TDitherEngine(width, lookup), kernel_(std::move(kernel)), divisor_(divisor), margin_(0), rowCount_(1) {
  for (const TDitherWeight& w : kernel_) {
    margin_ = std::max(margin_, std::abs(w.column));
    rowCount_ = std::max(rowCount_, w.row + 1);
  }
  for (auto& channel : errors_) channel.assign(static_cast<std::size_t>(rowCount_), std::vector<int>(width + 2 * margin_));
}

int TErrorDiffusionDitherer::MapPixel(int red, int green, int blue, int& r, int& g, int& b) {
  const int entry = Entry();
  int value[3] = {red, green, blue};
  for (int c = 0; c < 3; ++c)
    value[c] = std::clamp(value[c] + (errors_[c][0][entry] + divisor_ / 2) / divisor_, 0, 255);
  const int direction = direction_;
  const int index = TDitherEngine::MapPixel(value[0], value[1], value[2], r, g, b);
  const int out[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    const int error = value[c] - out[c];
    if (error == 0) continue;
    for (const TDitherWeight& w : kernel_) errors_[c][w.row][entry + w.column * direction] += w.weight * error;
  }
  return index;
}

void TErrorDiffusionDitherer::NextRow() {
  for (auto& channel : errors_) {
    std::fill(channel[0].begin(), channel[0].end(), 0);
    std::rotate(channel.begin(), channel.begin() + 1, channel.end());
  }
  TDitherEngine::NextRow();
}

// Kernels: {rows down, columns ahead, weight}.
//
// Floyd-Steinberg keeps its errors in the same rows as the other kernels, each column at
// one entry whichever way the row is walked, so every error lands on the pixel the kernel
// names. A single error row with running sums read at the column's entry walking right and
// two entries further on walking left would hand each pixel its neighbour's error, and a
// pixel without error that left the row's entry as it was would pass the error from above
// on a second time; both are faults, not dithering.
TFloydSteinbergDitherer::TFloydSteinbergDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup, {{0, 1, 7}, {1, -1, 3}, {1, 0, 5}, {1, 1, 1}}, 16) {}

TStuckiDitherer::TStuckiDitherer(int width, TColorLookup* lookup)
    : T5by3Ditherer(width, lookup,
                              {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2},
                               {2, -2, 1}, {2, -1, 2}, {2, 0, 4}, {2, 1, 2}, {2, 2, 1}},
                              42) {}

TSierraDitherer::TSierraDitherer(int width, TColorLookup* lookup)
    : T5by3Ditherer(width, lookup,
                              {{0, 1, 5}, {0, 2, 3}, {1, -2, 2}, {1, -1, 4}, {1, 0, 5}, {1, 1, 4}, {1, 2, 2},
                               {2, -1, 2}, {2, 0, 3}, {2, 1, 2}},
                              32) {}

TJaJuNiDitherer::TJaJuNiDitherer(int width, TColorLookup* lookup)
    : T5by3Ditherer(width, lookup,
                              {{0, 1, 7}, {0, 2, 5}, {1, -2, 3}, {1, -1, 5}, {1, 0, 7}, {1, 1, 5}, {1, 2, 3},
                               {2, -2, 1}, {2, -1, 3}, {2, 0, 5}, {2, 1, 3}, {2, 2, 1}},
                              48) {}

TSteveArcheDitherer::TSteveArcheDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{0, 2, 32}, {1, -3, 12}, {1, -1, 26}, {1, 1, 30}, {1, 3, 16}, {2, -2, 12},
                               {2, 0, 26}, {2, 2, 12}, {3, -3, 5}, {3, -1, 12}, {3, 1, 12}, {3, 3, 5}},
                              200) {}

TBurkesDitherer::TBurkesDitherer(int width, TColorLookup* lookup)
    : TErrorDiffusionDitherer(width, lookup,
                              {{0, 1, 8}, {0, 2, 4}, {1, -2, 2}, {1, -1, 4}, {1, 0, 8}, {1, 1, 4}, {1, 2, 2}}, 32) {}

std::unique_ptr<TDitherEngine> CreateDitherer(TGIFDitherKind kind, int width, TColorLookup* lookup) {
  switch (kind) {
    case dkNearest: return std::make_unique<TDitherEngine>(width, lookup);
    case dkFloydSteinberg: return std::make_unique<TFloydSteinbergDitherer>(width, lookup);
    case dkStucki: return std::make_unique<TStuckiDitherer>(width, lookup);
    case dkSierra: return std::make_unique<TSierraDitherer>(width, lookup);
    case dkJarvisJudiceNinke: return std::make_unique<TJaJuNiDitherer>(width, lookup);
    case dkStevensonArce: return std::make_unique<TSteveArcheDitherer>(width, lookup);
    case dkBurkes: return std::make_unique<TBurkesDitherer>(width, lookup);
  }
  return nullptr;
}
