// Compares the codec with the system's GIF library: files we write decode there to the
// same pixels, and files it writes decode here to the same pixels.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "gif/tests/gif_test_support.h"
#include "gif/tests/giflib_peer.h"

using namespace giftest;

namespace {

// Every frame's pixels as the library decodes them.
std::vector<std::vector<std::uint8_t>> PeerDecode(const std::string& bytes) {
  std::vector<std::vector<std::uint8_t>> frames;
  EXPECT_TRUE(giflibpeer::Slurp(bytes, [&](GifFileType* gif) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& s = gif->SavedImages[i];
      frames.emplace_back(s.RasterBits, s.RasterBits + static_cast<std::size_t>(s.ImageDesc.Width) * s.ImageDesc.Height);
    }
  }));
  return frames;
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
  const std::vector<giflibpeer::Frame> frames = {
      {200, 150, false, Noise(200 * 150, 256, 4)},
      {200, 150, true, Noise(200 * 150, 7, 5)},
      {1, 1, true, {200}},
      {64, 3, true, Noise(64 * 3, 256, 6)},
  };
  TGIFImage image;
  std::vector<std::string> notices;
  Load(image, giflibpeer::Encode(200, 150, frames), &notices);
  EXPECT_TRUE(notices.empty());
  ASSERT_EQ(image.GetImages().GetCount(), static_cast<Integer>(frames.size()));
  for (std::size_t i = 0; i < frames.size(); ++i) {
    TGIFSubImage* f = image.GetImages()[static_cast<Integer>(i)];
    EXPECT_EQ(std::vector<std::uint8_t>(f->Data(), f->Data() + f->DataSize()), frames[i].pixels) << "frame " << i;
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

bool HasTool(const char* tool) { return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0; }

// A four-frame animation: a sprite moving over a background, two frames with local tables.
std::string Animation() {
  TGIFImage image;
  for (int i = 0; i < 32; ++i) image.GetGlobalColorMap().Add(static_cast<TColor>(i * 0x070503));
  image.GetHeader().SetWidth(40);
  image.GetHeader().SetHeight(30);
  for (int f = 0; f < 4; ++f) {
    auto frame = std::make_unique<TGIFSubImage>(&image);
    if (f % 2 == 1)
      for (int i = 0; i < 8; ++i) frame->GetColorMap().Add(static_cast<TColor>(i * 0x070503));
    frame->SetBounds(0, 0, 40, 30);
    const int colors = f % 2 == 1 ? 8 : 32;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool sprite = x >= 5 + 8 * f && x < 15 + 8 * f && y >= 10 && y < 20;
        frame->Data()[y * 40 + x] = static_cast<std::uint8_t>(sprite ? (x * y) % colors : (y / 6) % colors);
      }
    auto* gce = new TGIFGraphicControlExtension(frame.get());
    frame->GetExtensions().Add(gce);
    gce->SetDelay(5);
    image.GetImages().Add(frame.release());
  }
  return Save(image);
}

// Files the optimiser of another tool writes (every disposal, interlacing, local tables,
// comments, loop counts, cropped and transparent frames) decode here as the library does.
TEST(Oracle, FilesOfAnotherWriterDecodeAsTheLibraryDoes) {
  if (!HasTool("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
  const std::string dir = ::testing::TempDir();
  WriteFile(dir + "vorlix_anim.gif", Animation());
  const char* variants[] = {"--interlace", "--disposal=background", "--disposal=previous", "-O3",
                            "--colors 4", "--loopcount=3 --comment hello -O2", "--crop 3,3+20x20 --interlace"};
  for (const char* v : variants) {
    const std::string out = dir + "vorlix_variant.gif";
    ASSERT_EQ(std::system(("gifsicle " + std::string(v) + " " + dir + "vorlix_anim.gif -o " + out).c_str()), 0) << v;
    const std::string bytes = ReadFile(out);
    const auto peer = PeerDecode(bytes);
    TGIFImage image;
    std::vector<std::string> notices;
    Load(image, bytes, &notices);
    EXPECT_TRUE(notices.empty()) << v;
    std::vector<std::vector<std::uint8_t>> ours;
    for (Integer i = 0; i < image.GetImages().GetCount(); ++i) {
      TGIFSubImage* f = image.GetImages()[i];
      if (!f->GetEmpty()) ours.emplace_back(f->Data(), f->Data() + f->DataSize());
    }
    EXPECT_EQ(ours, peer) << v;
  }
}

// What an animation shows, frame by frame after composition, as another tool sees it.
std::string Coalesced(const std::string& bytes) {
  const std::string dir = ::testing::TempDir();
  WriteFile(dir + "vorlix_coalesce.gif", bytes);
  const std::string out = dir + "vorlix_coalesce.rgb";
  EXPECT_EQ(std::system(("convert " + dir + "vorlix_coalesce.gif -coalesce rgb:" + out + " 2>/dev/null").c_str()), 0);
  return ReadFile(out);
}

TEST(Oracle, OptimisedAnimationShowsTheSameFrames) {
  if (!HasTool("convert")) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string original = Animation();
  TGIFImage image;
  Load(image, original);
  image.OptimizeFrames(osCropFrames | osMergeUnchanged | osTidyUp | osSortColorMaps);
  const std::string optimised = Save(image);
  EXPECT_LT(optimised.size(), original.size());
  const std::string before = Coalesced(original), after = Coalesced(optimised);
  ASSERT_FALSE(before.empty());
  EXPECT_TRUE(before == after);
}

// Three frames of 8 x 8 with full 64-colour tables of their own, laid out as another tool's
// optimiser writes them: the second is transparent at index 64, outside its table, and the
// third at index 50 of its table; no pixel uses either index.
std::string UnusedTransparentIndices() {
  std::vector<GifColorType> a(64), b(64);
  for (int i = 0; i < 64; ++i)
    a[i] = GifColorType{static_cast<GifByteType>(i * 4), static_cast<GifByteType>(255 - i * 4), 128};
  for (int i = 0; i < 64; ++i) b[i] = a[63 - i];
  giflibpeer::LocalFrame f0{8, 8, a, NO_TRANSPARENT_COLOR, DISPOSE_DO_NOT, {}};
  giflibpeer::LocalFrame f1{8, 8, b, 64, DISPOSE_DO_NOT, {}};
  giflibpeer::LocalFrame f2{8, 8, a, 50, DISPOSE_DO_NOT, {}};
  for (int k = 0; k < 64; ++k) {
    f0.pixels.push_back(static_cast<std::uint8_t>(k));
    // Even pixels repeat the first frame's colour, odd ones show another.
    f1.pixels.push_back(static_cast<std::uint8_t>(k % 2 == 0 ? 63 - k : (68 - k) % 64));
    f2.pixels.push_back(static_cast<std::uint8_t>(k % 41));
  }
  return giflibpeer::EncodeLocal(8, 8, {f0, f1, f2});
}

// Every step keeps what each frame shows, and what it leaves can be saved.
TEST(Oracle, OptimisingKeepsFramesWhoseTransparentIndexNoPixelUses) {
  const std::string original = UnusedTransparentIndices();
  const auto before = giflibpeer::Composite(original);
  ASSERT_EQ(before.size(), 3u);
  const struct {
    const char* name;
    TGIFOptimizeSteps steps;
  } cases[] = {
      {"sort", osSortColorMaps},
      {"merge", osMergeUnchanged},
      {"sort and merge", osSortColorMaps | osMergeUnchanged},
      {"every step", osSortColorMaps | osMergeUnchanged | osCropFrames | osTidyUp},
  };
  for (const auto& c : cases) {
    TGIFImage image;
    Load(image, original);
    image.OptimizeFrames(c.steps);
    std::string saved;
    try {
      saved = Save(image);
    } catch (const Exception& e) {
      ADD_FAILURE() << c.name << ": saving raised \"" << e.Message << "\"";
      continue;
    }
    const auto after = giflibpeer::Composite(saved);
    ASSERT_EQ(after.size(), before.size()) << c.name;
    for (std::size_t f = 0; f < before.size(); ++f) {
      std::size_t changed = 0;
      for (std::size_t i = 0; i < before[f].size(); ++i) changed += before[f][i] != after[f][i];
      EXPECT_EQ(changed, 0u) << c.name << ", frame " << f << ": pixels that show something else";
    }
  }
}

}  // namespace
