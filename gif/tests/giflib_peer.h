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

// A frame with a table of its own and a graphic control block, for files laid out as other
// writers lay them out.
struct LocalFrame {
  int w, h;
  std::vector<GifColorType> colors;  // a power of two of them
  int transparent;                   // NO_TRANSPARENT_COLOR for none; may lie outside colors
  int disposal;
  std::vector<std::uint8_t> pixels;
};

// A file written by the library: no global table, every frame at (0, 0) with its own table.
inline std::string EncodeLocal(int screenWidth, int screenHeight, const std::vector<LocalFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToString, &error);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, screenWidth, screenHeight, 8, 0, nullptr);
  for (const LocalFrame& f : frames) {
    GraphicsControlBlock gcb{f.disposal, false, 5, f.transparent};
    GifByteType block[4];
    EGifGCBToExtension(&gcb, block);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    ColorMapObject* map = GifMakeMapObject(static_cast<int>(f.colors.size()), f.colors.data());
    EGifPutImageDesc(gif, 0, 0, f.w, f.h, false, map);
    for (int y = 0; y < f.h; ++y)
      EGifPutLine(gif, const_cast<GifPixelType*>(f.pixels.data() + static_cast<std::size_t>(y) * f.w), f.w);
    GifFreeMapObject(map);
  }
  EGifCloseFile(gif, &error);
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

// What each frame shows once drawn over what the frames before it left, as the library
// reads the file: 0xRRGGBB, kBackground where nothing was drawn, kUndefined plus the index
// where a pixel's index lies outside its table. Empty when the library cannot read the file.
// With delays, also each frame's delay in hundredths of a second (0 without a graphic
// control block).
inline constexpr std::uint32_t kBackground = 0x1000000, kUndefined = 0x2000000;

inline std::vector<std::vector<std::uint32_t>> Composite(const std::string& bytes, std::vector<int>* delays = nullptr) {
  std::vector<std::vector<std::uint32_t>> shown;
  Slurp(bytes, [&](GifFileType* gif) {
    const int sw = gif->SWidth, sh = gif->SHeight;
    std::vector<std::uint32_t> screen(static_cast<std::size_t>(sw) * sh, kBackground), saved;
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      const GifImageDesc& d = s.ImageDesc;
      GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
      DGifSavedExtensionToGCB(gif, i, &gcb);
      if (delays != nullptr) delays->push_back(gcb.DelayTime);
      const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
      if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = screen;
      for (int y = std::max(0, d.Top); y < std::min(sh, d.Top + d.Height); ++y)
        for (int x = std::max(0, d.Left); x < std::min(sw, d.Left + d.Width); ++x) {
          const int p = s.RasterBits[static_cast<std::size_t>(y - d.Top) * d.Width + (x - d.Left)];
          if (p == gcb.TransparentColor) continue;
          std::uint32_t& to = screen[static_cast<std::size_t>(y) * sw + x];
          if (map != nullptr && p < map->ColorCount) {
            const GifColorType c = map->Colors[p];
            to = std::uint32_t{c.Red} << 16 | std::uint32_t{c.Green} << 8 | c.Blue;
          } else {
            to = kUndefined + static_cast<std::uint32_t>(p);
          }
        }
      shown.push_back(screen);
      if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
        for (int y = std::max(0, d.Top); y < std::min(sh, d.Top + d.Height); ++y)
          for (int x = std::max(0, d.Left); x < std::min(sw, d.Left + d.Width); ++x)
            screen[static_cast<std::size_t>(y) * sw + x] = kBackground;
      } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
        screen = saved;
      }
    }
  });
  return shown;
}

}  // namespace giflibpeer
