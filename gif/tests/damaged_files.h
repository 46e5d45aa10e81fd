// Small damaged files whose image descriptors claim far more pixels than their data holds,
// as broken or hostile writers leave them. Shared by the damage tests and the benchmark.
#pragma once

#include <cstdint>
#include <string>

namespace gifdamage {

inline void PutWord(std::string& s, int v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>(v >> 8 & 0xFF);
}

// A screen of width x height over 4 global colours.
inline std::string Header(int width, int height) {
  std::string s("GIF89a", 6);
  PutWord(s, width);
  PutWord(s, height);
  s += std::string("\x81\x00\x00", 3);
  s += std::string("\x00\x00\x00\x40\x40\x40\x80\x80\x80\xFF\xFF\xFF", 12);
  return s;
}

// An image descriptor at (0, 0) of width x height without a local table.
inline std::string Descriptor(int width, int height, bool interlaced = false) {
  std::string s(",\0\0\0\0", 5);
  PutWord(s, width);
  PutWord(s, height);
  s += static_cast<char>(interlaced ? 0x40 : 0);
  return s;
}

// A graphic control block: transparent at index 1 when asked, delay 2.
inline std::string Control(bool transparent) {
  return std::string(transparent ? "\x21\xF9\x04\x01\x02\x00\x01\x00" : "\x21\xF9\x04\x00\x02\x00\x00\x00", 8);
}

// `frames` transparent frames of width x height, each with a few codes of data (a clear
// code and three pixels, no end code) where its pixels would need hundreds of bytes.
inline std::string AlmostNoData(int frames, int width, int height) {
  std::string s = Header(width, height);
  for (int i = 0; i < frames; ++i) {
    s += Control(true);
    s += Descriptor(width, height);
    // Code size 2; 3-bit codes clear (4), 2, 2, 2 packed from the lowest bit; terminator.
    s += std::string("\x02\x02\x94\x04\x00", 5);
  }
  return s + ";";
}

// `frames` frames of width x height whose data is only a code size and a terminator, in a
// file that ends right after the code size of one more.
inline std::string MissingData(int frames, int width, int height) {
  std::string s = Header(width, height);
  for (int i = 0; i < frames; ++i) s += Descriptor(width, height) + std::string("\x02\x00", 2);
  return s + Descriptor(width, height) + "\x02";
}

}  // namespace gifdamage
