// The system's GIF library as a peer of the codec, from and to memory: shared by the
// oracle tests and the benchmark.
#pragma once

#include <gif_lib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace giflibpeer {

struct Frame {
  int w, h;
  bool interlaced;
  std::vector<std::uint8_t> pixels;  // w * h indices, rows top to bottom
};

struct Reader {
  const std::string* bytes;
  std::size_t pos;
};

inline int ReadFromString(GifFileType* gif, GifByteType* buffer, int count) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), r->bytes->size() - r->pos);
  std::memcpy(buffer, r->bytes->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

inline int WriteToString(GifFileType* gif, const GifByteType* buffer, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  return count;
}

// A file written by the library: a 256-colour global table and the frames at (0, 0).
inline std::string Encode(int screenWidth, int screenHeight, const std::vector<Frame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToString, &error);
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i)
    colors[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i)};
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, map);
  for (const Frame& f : frames) {
    EGifPutImageDesc(gif, 0, 0, f.w, f.h, f.interlaced, nullptr);
    // Interlaced lines go out in pass order.
    std::vector<int> rows;
    if (f.interlaced) {
      static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = kStart[pass]; y < f.h; y += kStep[pass]) rows.push_back(y);
    } else {
      for (int y = 0; y < f.h; ++y) rows.push_back(y);
    }
    for (int y : rows) EGifPutLine(gif, const_cast<GifPixelType*>(f.pixels.data() + static_cast<std::size_t>(y) * f.w), f.w);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Reads the whole file with the library and hands the result to use; false when it cannot
// be opened.
template <class F>
bool Slurp(const std::string& bytes, F use) {
  Reader reader{&bytes, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromString, &error);
  if (gif == nullptr) return false;
  const bool ok = DGifSlurp(gif) == GIF_OK;
  if (ok) use(gif);
  DGifCloseFile(gif, &error);
  return ok;
}

}  // namespace giflibpeer
