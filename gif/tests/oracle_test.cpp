// Compares the codec with the system's GIF library: files we write decode there to the
// same pixels, and files it writes decode here to the same pixels.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "gif/tests/gif_test_support.h"

using namespace giftest;

namespace {

struct Reader {
  const std::string* bytes;
  std::size_t pos = 0;
};

int ReadFromString(GifFileType* gif, GifByteType* buffer, int count) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), r->bytes->size() - r->pos);
  std::memcpy(buffer, r->bytes->data() + r->pos, n);
  r->pos += n;
  return static_cast<int>(n);
}

int WriteToString(GifFileType* gif, const GifByteType* buffer, int count) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(count));
  return count;
}

// Every frame's pixels as the library decodes them.
std::vector<std::vector<std::uint8_t>> PeerDecode(const std::string& bytes) {
  Reader reader{&bytes};
  int error = 0;
  GifFileType* gif = DGifOpen(&reader, ReadFromString, &error);
  EXPECT_NE(gif, nullptr);
  if (gif == nullptr) return {};
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  std::vector<std::vector<std::uint8_t>> frames;
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& s = gif->SavedImages[i];
    const std::size_t n = static_cast<std::size_t>(s.ImageDesc.Width) * s.ImageDesc.Height;
    frames.emplace_back(s.RasterBits, s.RasterBits + n);
  }
  DGifCloseFile(gif, &error);
  return frames;
}

struct PeerFrame {
  int w, h;
  bool interlaced;
  std::vector<std::uint8_t> pixels;
};

// A file written by the library: a 256-grey global table and the frames.
std::string PeerEncode(int sw, int sh, const std::vector<PeerFrame>& frames) {
  std::string out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToString, &error);
  std::vector<GifColorType> colors(256);
  for (int i = 0; i < 256; ++i) colors[i] = GifColorType{static_cast<GifByteType>(i), static_cast<GifByteType>(i), static_cast<GifByteType>(255 - i)};
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  EGifPutScreenDesc(gif, sw, sh, 8, 0, map);
  for (const PeerFrame& f : frames) {
    EGifPutImageDesc(gif, 0, 0, f.w, f.h, f.interlaced, nullptr);
    // Interlaced lines go out in pass order.
    std::vector<int> rows;
    if (f.interlaced) {
      for (int pass = 0, start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2}; pass < 4; ++pass)
        for (int y = start[pass]; y < f.h; y += step[pass]) rows.push_back(y);
    } else {
      for (int y = 0; y < f.h; ++y) rows.push_back(y);
    }
    for (int y : rows) EGifPutLine(gif, const_cast<GifPixelType*>(f.pixels.data() + static_cast<std::size_t>(y) * f.w), f.w);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(Oracle, PeerDecodesWhatWeEncode) {
  for (TGIFCoding coding : {ecLZW, ecRunLength}) {
    const struct {
      int w, h, colors;
      bool interlaced;
      std::vector<std::uint8_t> pixels;
    } cases[] = {
        {1, 1, 2, false, {1}},
        {97, 61, 256, false, Noise(97 * 61, 256, 1)},
        {640, 480, 2, false, Noise(640 * 480, 2, 2)},
        {31, 7, 5, true, Noise(31 * 7, 5, 3)},
        {300, 300, 16, false, std::vector<std::uint8_t>(90000, 9)},
    };
    TGIFImage image;
    image.Coding = coding;
    for (const auto& c : cases) AddFrame(image, c.w, c.h, c.colors, c.pixels, c.interlaced);
    const auto frames = PeerDecode(Save(image));
    ASSERT_EQ(frames.size(), std::size(cases));
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(frames[i], cases[i].pixels) << "coding " << coding << " frame " << i;
  }
}

TEST(Oracle, WeDecodeWhatPeerEncodes) {
  const std::vector<PeerFrame> frames = {
      {200, 150, false, Noise(200 * 150, 256, 4)},
      {200, 150, true, Noise(200 * 150, 7, 5)},
      {1, 1, true, {200}},
      {64, 3, true, Noise(64 * 3, 256, 6)},
  };
  TGIFImage image;
  std::vector<std::string> notices;
  Load(image, PeerEncode(200, 150, frames), &notices);
  EXPECT_TRUE(notices.empty());
  ASSERT_EQ(image.GetImages().GetCount(), static_cast<Integer>(frames.size()));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    TGIFSubImage* f = image.GetImages()[static_cast<Integer>(i)];
    EXPECT_EQ(std::vector<std::uint8_t>(f->Data(), f->Data() + f->DataSize()), frames[i].pixels) << "frame " << i;
  }
}

}  // namespace
