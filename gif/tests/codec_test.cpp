// The stream form: image data coding, colour tables, header, block sequence, extensions,
// and reading damaged and hostile files.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "gif/color_lookup.h"
#include "gif/gif_encoder.h"
#include "gif/gif_image.h"
#include "gif/tests/damaged_files.h"
#include "gif/tests/gif_test_support.h"
#include "gif/tests/giflib_peer.h"

using namespace giftest;

namespace {

std::vector<std::uint8_t> Pixels(TGIFImage& image, int frame) {
  TGIFSubImage* f = image.GetImages()[frame];
  return std::vector<std::uint8_t>(f->Data(), f->Data() + f->DataSize());
}

struct RoundTrip {
  const char* name;
  int w, h, colors;
  bool interlaced;
  int pattern;  // 0 noise, 1 single colour, 2 stripes
};

class CodingRoundTrip : public ::testing::TestWithParam<std::tuple<RoundTrip, TGIFCoding>> {};

TEST_P(CodingRoundTrip, DecodesToTheSamePixels) {
  const auto [c, coding] = GetParam();
  std::vector<std::uint8_t> pixels;
  if (c.pattern == 0) pixels = Noise(static_cast<std::size_t>(c.w) * c.h, c.colors, 7);
  if (c.pattern == 1) pixels.assign(static_cast<std::size_t>(c.w) * c.h, static_cast<std::uint8_t>(c.colors - 1));
  if (c.pattern == 2)
    for (int i = 0; i < c.w * c.h; ++i) pixels.push_back(static_cast<std::uint8_t>(i / 37 % c.colors));
  TGIFImage image;
  image.Coding = coding;
  AddFrame(image, c.w, c.h, c.colors, pixels, c.interlaced);
  const std::string bytes = Save(image);
  TGIFImage back;
  std::vector<std::string> notices;
  Load(back, bytes, &notices);
  ASSERT_EQ(back.GetImages().GetCount(), 1) << c.name;
  EXPECT_EQ(Pixels(back, 0), pixels) << c.name;
  EXPECT_TRUE(notices.empty()) << c.name << ": " << notices.front();
}

const RoundTrip kRoundTrips[] = {
    {"one pixel", 1, 1, 2, false, 0},
    {"one bit noise", 64, 64, 2, false, 0},
    {"four colours", 50, 30, 4, false, 0},
    {"full table noise past clear codes", 300, 200, 256, false, 0},
    {"single colour runs", 500, 400, 16, false, 1},
    {"stripes", 257, 33, 7, false, 2},
    {"interlaced 1 row", 9, 1, 4, true, 0},
    {"interlaced 2 rows", 9, 2, 4, true, 0},
    {"interlaced 3 rows", 9, 3, 4, true, 0},
    {"interlaced 4 rows", 9, 4, 4, true, 0},
    {"interlaced 5 rows", 9, 5, 4, true, 0},
    {"interlaced 17 rows", 13, 17, 8, true, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, CodingRoundTrip,
                         ::testing::Combine(::testing::ValuesIn(kRoundTrips), ::testing::Values(ecLZW, ecRunLength)));

TEST(Encoding, OnePixelFrameIsClearPixelEnd) {
  TGIFImage image;
  AddFrame(image, 1, 1, 2, {1});
  const std::string bytes = Save(image);
  // ... descriptor (10), local table 2 colours (6), code size 2, one block {clear=4, 1, end=5}
  // in 3-bit codes, least significant bit first: 0x4C 0x01; then terminator and trailer.
  EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x02\x02\x4C\x01\x00\x3B", 6));
}

TEST(Encoding, PixelOutsideTableRaises) {
  TGIFImage image;
  AddFrame(image, 2, 1, 2, {0, 2});
  EXPECT_THROW(Save(image), GIFException);
}

// A bad pixel late in a frame raises only when the coder reaches it: what precedes it is
// written, as the coder writes it when every pixel is good.
TEST(Encoding, PixelOutsideTableRaisesWhereItIs) {
  std::vector<std::uint8_t> pixels = Noise(4000, 4, 11);
  auto encode = [&](TGIFEncoder& encoder) {
    TMemoryStream stream;
    try {
      encoder.Compress(stream, 2, 4, pixels.data(), false, 40, 100);
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message, "Color not in color table");
    }
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
  };
  for (bool lzw : {true, false}) {
    std::unique_ptr<TGIFEncoder> good, bad;
    if (lzw) {
      good = std::make_unique<TLZWEncoder>(), bad = std::make_unique<TLZWEncoder>();
    } else {
      good = std::make_unique<TRLEEncoder>(), bad = std::make_unique<TRLEEncoder>();
    }
    const std::string whole = encode(*good);
    pixels[3999] = 4;
    const std::string cut = encode(*bad);
    pixels[3999] = 0;
    // The cut stream ends in its last, partly filled block (no end code, no terminator).
    ASSERT_GT(cut.size(), 256u) << lzw;
    const std::size_t full = (cut.size() - 1) / 256 * 256;
    EXPECT_EQ(cut.substr(0, 1 + full), whole.substr(0, 1 + full)) << lzw;
  }
}

// Every whole byte of the codes made before a bad pixel is in the target when the error
// comes: twelve 5-bit codes (the clear and the first eleven pixels) make 7 whole bytes.
TEST(Encoding, BadPixelLeavesEveryWholeByteWritten) {
  std::vector<std::uint8_t> pixels(13);
  for (int i = 0; i < 13; ++i) pixels[i] = static_cast<std::uint8_t>(i);
  auto encode = [&](bool lzw) {
    std::unique_ptr<TGIFEncoder> encoder;
    if (lzw) {
      encoder = std::make_unique<TLZWEncoder>();
    } else {
      encoder = std::make_unique<TRLEEncoder>();
    }
    TMemoryStream stream;
    try {
      encoder->Compress(stream, 4, 16, pixels.data(), false, 1, 13);
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message, "Color not in color table");
    }
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<std::size_t>(stream.GetSize()));
  };
  for (bool lzw : {true, false}) {
    const std::string whole = encode(lzw);
    pixels[12] = 16;
    const std::string cut = encode(lzw);
    pixels[12] = 12;
    ASSERT_EQ(cut.size(), 9u) << lzw;
    EXPECT_EQ(cut.substr(0, 2), std::string("\x04\x07", 2)) << lzw;
    EXPECT_EQ(cut.substr(2), whole.substr(2, 7)) << lzw;
  }
}

// The dictionary finds what it holds when full.
TEST(Encoding, DictionaryHoldsEveryCode) {
  THashTable table;
  for (int code = 258; code < 4095; ++code) table.Insert(static_cast<std::uint32_t>((code - 1) << 8 | (code * 7 & 255)), code);
  for (int code = 258; code < 4095; ++code) {
    EXPECT_EQ(table.Lookup(static_cast<std::uint32_t>((code - 1) << 8 | (code * 7 & 255))), code);
    EXPECT_EQ(table.Lookup(static_cast<std::uint32_t>((code - 1) << 8 | ((code * 7 + 1) & 255))), -1);
  }
  table.Clear();
  EXPECT_EQ(table.Lookup(257 << 8 | 7), -1);
}

TEST(Encoding, EmptyImageHasNoVersion) {
  TGIFImage image;
  try {
    Save(image);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, "Unsupported GIF version");
  }
}

TEST(Encoding, VersionFollowsExtensions) {
  TGIFImage image;
  TGIFSubImage* frame = AddFrame(image, 2, 2, 2, {0, 1, 1, 0});
  EXPECT_EQ(Save(image).substr(0, 6), "GIF87a");
  frame->GetExtensions().Add(new TGIFCommentExtension(frame));
  EXPECT_EQ(Save(image).substr(0, 6), "GIF89a");
}

TEST(ColorMap, PadsFindsAndOverflows) {
  TGIFImage image;
  TGIFColorMap& map = image.GetGlobalColorMap();
  for (TColor c : {0x0000FF, 0x00FF00, 0xFF0000}) map.Add(c);
  TMemoryStream s;
  map.SaveToStream(s);
  EXPECT_EQ(s.GetSize(), 12);  // 3 colours padded to 4 triples
  map.Add(0x00FF00);
  EXPECT_EQ(map.IndexOf(0x00FF00), 3);  // unsorted: the last match
  while (map.GetCount() < 256) map.Add(0x123456);
  EXPECT_THROW(map.Add(1), GIFException);
  EXPECT_EQ(map.GetCount(), 256);
  std::vector<std::string> notices;
  image.OnNotice = [&](TObject*, Integer, const AnsiString& m) { notices.push_back(m); };
  EXPECT_EQ(map.GetColor(999), 0x0000FF);
  EXPECT_EQ(notices, std::vector<std::string>{"Invalid color index"});
  map.Clear();
  EXPECT_THROW(map.GetColor(0), GIFException);
}

TEST(ColorMap, SortingRemapsPixelsTransparencyAndBackground) {
  TGIFImage image;
  TGIFColorMap& global = image.GetGlobalColorMap();
  for (TColor c : {0x10, 0x20, 0x30, 0x40, 0x50}) global.Add(c);
  image.GetHeader().SetBackgroundColorIndex(4);  // unused by pixels, kept as background
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetBounds(0, 0, 4, 1);
  const std::uint8_t px[] = {3, 3, 3, 1};
  std::copy(px, px + 4, frame->Data());
  auto* gce = new TGIFGraphicControlExtension(frame.get());
  frame->GetExtensions().Add(gce);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(1);
  TGIFSubImage* f = frame.get();
  image.GetImages().Add(frame.release());
  EXPECT_TRUE(global.Optimize());
  EXPECT_EQ(std::vector<std::uint8_t>(f->Data(), f->Data() + 4), (std::vector<std::uint8_t>{0, 0, 0, 1}));
  EXPECT_EQ(global.GetColor(0), 0x40);
  EXPECT_EQ(gce->GetTransparentColorIndex(), 1);
  EXPECT_EQ(global.GetCount(), 3);  // two unused colours dropped, the background kept
  EXPECT_EQ(global.GetColor(image.GetHeader().GetBackgroundColorIndex()), 0x50);
}

TEST(Header, SignatureTolerances) {
  TGIFImage image;
  AddFrame(image, 3, 2, 4, {0, 1, 2, 3, 0, 1});
  const std::string good = Save(image);
  std::string lower = good;
  lower.replace(0, 3, "gif");
  const struct {
    std::string bytes;
    bool loads;
  } cases[] = {{lower, true}, {"XXXX" + good, true}, {"XXXXX" + good, false}};
  for (const auto& c : cases) {
    TGIFImage back;
    if (c.loads) {
      Load(back, c.bytes);
      EXPECT_EQ(back.GetImages().GetCount(), 1);
    } else {
      EXPECT_THROW(Load(back, c.bytes), GIFException);
    }
  }
}

TEST(Extensions, LoopExtensionBytesAndUnknownBlocksRoundTrip) {
  TGIFImage image;
  TGIFSubImage* frame = AddFrame(image, 1, 1, 2, {0});
  frame->GetExtensions().Add(new TGIFAppExtNSLoop(frame));
  const std::string bytes = Save(image);
  EXPECT_NE(bytes.find(std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19)), std::string::npos);

  // An unregistered application block of size 10 and several sub-blocks survives.
  std::string withUnknown = bytes;
  const std::string unknown("\x21\xFF\x0A" "ABCDEFGHIJ" "\x02xy\x03zzz\x00", 21);
  withUnknown.insert(withUnknown.size() - 1, unknown);
  TGIFImage back;
  std::vector<std::string> notices;
  Load(back, withUnknown, &notices);
  ASSERT_EQ(back.GetImages().GetCount(), 2);
  auto* app = dynamic_cast<TGIFUnknownAppExtension*>(back.GetImages()[1]->GetExtensions()[0]);
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(app->GetBlocks().size(), 2u);
  const std::string again = Save(back);
  EXPECT_NE(again.find(std::string("\x21\xFF\x0B" "ABCDEFGHIJ\x00" "\x02xy\x03zzz\x00", 22)), std::string::npos);
}

// An unregistered application block whose first sub-block is longer than the 11 identifier
// bytes keeps every byte of it, whatever its length, and the sub-blocks after it.
TEST(Extensions, OverLongApplicationIdentifiersComeBackWhole) {
  TGIFImage image;
  AddFrame(image, 1, 1, 2, {0});
  const std::string bytes = Save(image);
  const std::string longest = "ABCDEFGH1.0" + std::string(244, 'x');
  for (const std::string& identifier : {std::string("ABCDEFGH1.0XYZ"), std::string("NETSCAPE2.0+"), longest}) {
    SCOPED_TRACE(identifier.size());
    const std::string block = std::string("\x21\xFF", 2) + static_cast<char>(identifier.size()) + identifier +
                              std::string("\x02xy\x03zzz\x00", 8);
    std::string withBlock = bytes;
    withBlock.replace(3, 3, "89a");  // extensions need it, and are written with it
    withBlock.insert(withBlock.size() - 1, block);
    TGIFImage back;
    Load(back, withBlock);
    ASSERT_EQ(back.GetImages().GetCount(), 2);
    auto* app = dynamic_cast<TGIFUnknownAppExtension*>(back.GetImages()[1]->GetExtensions()[0]);
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(app->GetBlocks().size(), 2u);
    EXPECT_EQ(Save(back), withBlock);
  }
}

// Extensions after the last image make a frame without pixels; a copy carries them along,
// a transparent frame's graphic control extension as a new object of the copy.
TEST(Extensions, CopiesKeepExtensionOnlyFramesAndOwnTheirExtensions) {
  TGIFImage image;
  TGIFSubImage* first = AddFrame(image, 2, 1, 2, {0, 1});
  auto* gce = new TGIFGraphicControlExtension(first);
  first->GetExtensions().Add(gce);
  gce->SetTransparent(true);
  gce->SetTransparentColorIndex(1);
  std::string bytes = Save(image);
  bytes.insert(bytes.size() - 1, std::string("\x21\xFE\x02hi\x00", 6));
  TGIFImage source;
  Load(source, bytes);
  ASSERT_EQ(source.GetImages().GetCount(), 2);
  TGIFImage copy;
  copy.Assign(&source);
  EXPECT_EQ(Save(copy), bytes);
  TGIFSubImage* copied = copy.GetImages()[0];
  ASSERT_NE(copied->GetGraphicControlExtension(), nullptr);
  EXPECT_NE(copied->GetGraphicControlExtension(), source.GetImages()[0]->GetGraphicControlExtension());
  EXPECT_TRUE(copied->GetTransparent());
  EXPECT_EQ(copied->TransparentIndex(), 1);

  TGIFSubImage alone(&copy);
  alone.Assign(source.GetImages()[1]);
  EXPECT_TRUE(alone.GetEmpty());
  EXPECT_EQ(alone.GetExtensions().GetCount(), 1);
}

TEST(Extensions, GraphicControlIndexOutsideTable) {
  TGIFImage image;
  TGIFSubImage* frame = AddFrame(image, 1, 1, 4, {0});
  auto* gce = new TGIFGraphicControlExtension(frame);
  frame->GetExtensions().Add(gce);
  std::vector<std::string> notices;
  image.OnNotice = [&](TObject*, Integer, const AnsiString& m) { notices.push_back(m); };
  gce->SetTransparentColorIndex(9);
  EXPECT_EQ(gce->GetTransparentColorIndex(), 0);
  EXPECT_EQ(notices, std::vector<std::string>{"Invalid color index"});
}

// ---- damaged and hostile input ----

std::string ValidGif() {
  TGIFImage image;
  AddFrame(image, 40, 30, 16, Noise(1200, 16, 3));
  return Save(image);
}

TEST(Damage, CutStreamKeepsFillAndWarns) {
  const std::string good = ValidGif();
  TGIFImage image;
  std::vector<std::string> notices;
  Load(image, good.substr(0, good.size() - 200), &notices);
  ASSERT_EQ(image.GetImages().GetCount(), 1);
  EXPECT_NE(std::find(notices.begin(), notices.end(), "Premature end of data"), notices.end());
  const auto px = Pixels(image, 0);
  EXPECT_EQ(px.back(), 0);  // not reached: the fill value
}

// A stream that ends before the frame's pixels are all there is one notice, wherever it
// ends: before the code size, before the first length byte, inside a sub-block or where a
// later length byte is due; the bit buffer's under-run is only for codes wanted after the
// terminator, which a cut stream never reached.
TEST(Damage, CutDataGivesOneNotice) {
  const std::string good = ValidGif();
  const std::size_t data = 13 + 10 + 48;  // the code size byte
  ASSERT_EQ(static_cast<std::uint8_t>(good[data + 1]), 255);
  const std::vector<std::string> inBlock{"Premature end of data"};
  const struct {
    std::size_t keep;  // bytes kept from the start
    std::vector<std::string> notices;
  } cases[] = {
      {data, inBlock},            // right after the image descriptor and local table
      {data + 1, inBlock},        // right after the code size
      {data + 2 + 255, inBlock},  // where the second length byte is due
      {data + 2 + 100, inBlock}, {data + 2 + 101, inBlock}, {data + 2 + 102, inBlock},
      {data + 2 + 103, inBlock}, {data + 2 + 104, inBlock}, {data + 2 + 254, inBlock},
  };
  for (const auto& c : cases) {
    TGIFImage image;
    std::vector<std::string> notices;
    Load(image, good.substr(0, c.keep), &notices);
    ASSERT_EQ(image.GetImages().GetCount(), 1) << c.keep;
    EXPECT_EQ(notices, c.notices) << c.keep;
  }
}

// Each notice of the block sequence names the part that read the damage: the frame list
// for an unknown block, the frame's extension list for a bad introducer, the trailer for a
// wrong last byte.
TEST(Damage, BlockNoticesNameTheirReader) {
  const std::string good = ValidGif();
  std::string badIntroducer = good;
  badIntroducer.insert(13, std::string("\x21\xFE\x01x\x00", 5));
  badIntroducer[18] = 0x2D;  // not 0x21 after the comment; the descriptor is read from it
  std::string unknownBlock = good;
  unknownBlock.insert(unknownBlock.size() - 1, "\x77");
  TGIFImage image;
  std::vector<std::pair<TObject*, std::string>> seen;
  image.OnNotice = [&](TObject* sender, Integer, const AnsiString& m) { seen.emplace_back(sender, m); };
  TMemoryStream stream;
  stream.WriteBuffer(badIntroducer.data(), static_cast<Integer>(badIntroducer.size()));
  stream.SetPosition(0);
  image.LoadFromStream(stream);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].second, "Invalid extension introducer");
  EXPECT_EQ(seen[0].first, &image.GetImages()[0]->GetExtensions());
  seen.clear();
  stream.Clear();
  stream.WriteBuffer(unknownBlock.data(), static_cast<Integer>(unknownBlock.size()));
  stream.SetPosition(0);
  image.LoadFromStream(stream);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, &image.GetImages());
  EXPECT_EQ(seen[1].second, "Invalid Image trailer");
}

TEST(Damage, BadCodeSizeIsANotice) {
  std::string bytes = ValidGif();
  const std::size_t data = 13 + 10 + 48;  // header, descriptor, 16-colour table
  ASSERT_EQ(bytes[data], 4);
  bytes[data] = 12;
  TGIFImage image;
  std::vector<std::string> notices;
  Load(image, bytes, &notices);
  EXPECT_EQ(notices, std::vector<std::string>{"Invalid LZW code size"});
  EXPECT_EQ(Pixels(image, 0), std::vector<std::uint8_t>(1200, 0));
}

TEST(Damage, HugeDeclaredFrameIsRefused) {
  std::string bytes = ValidGif();
  bytes[13 + 5] = bytes[13 + 6] = '\xFF';  // width 65535
  bytes[13 + 7] = bytes[13 + 8] = '\xFF';  // height 65535
  TGIFImage image;
  try {
    Load(image, bytes);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, "Image is too large");
  }
}

TEST(Damage, UnknownBlockStopsWithNotices) {
  std::string bytes = ValidGif();
  bytes.insert(bytes.size() - 1, "\x77");
  TGIFImage image;
  std::vector<std::string> notices;
  Load(image, bytes, &notices);
  EXPECT_EQ(image.GetImages().GetCount(), 1);
  EXPECT_EQ(notices, (std::vector<std::string>{"Unknown GIF block type", "Invalid Image trailer"}));
}

TEST(Damage, FailedLoadRestoresThePosition) {
  std::string bytes = ValidGif();
  bytes.insert(bytes.size() - 1, "\x21\x42\x00");  // an extension label nobody knows
  TMemoryStream stream;
  stream.WriteBuffer("pad", 3);
  stream.WriteBuffer(bytes.data(), static_cast<Integer>(bytes.size()));
  stream.SetPosition(3);
  TGIFImage image;
  EXPECT_THROW(image.LoadFromStream(stream), GIFException);
  EXPECT_EQ(stream.GetPosition(), 3);
  EXPECT_EQ(image.GetImages().GetCount(), 1);  // the frame read before the failure stays
}

// A frame cut short after a frame its data gave whole: the fill may pass GIFMaxFillPixels
// by as many pixels as the data gave.
std::string WholeThenCut(int side) {
  TGIFImage image;
  AddFrame(image, side, side, 16, Noise(static_cast<std::size_t>(side) * side, 16, 5));
  std::string bytes = Save(image);
  bytes.pop_back();  // the trailer
  return bytes + gifdamage::Descriptor(side, side) + "\x02";
}

// Frames whose data is missing or ends early keep their fill, up to GIFMaxFillPixels plus
// what the data gave for a whole image; past it a frame is cut to the rows its data
// reached, or left out when even those would pass the bound (or when its rows lie
// interlaced), with a warning, before the fill is written. The frames before it stay; a
// file left without any frame is refused.
TEST(Damage, PixelsWithoutDataAreBounded) {
  const std::int64_t fill = GIFMaxFillPixels;
  GIFMaxFillPixels = 100 * 100 * 5;
  // A small frame, then a large one cut at `percent` of its data.
  auto smallThenCut = [](int percent, bool interlaced) {
    TGIFImage image;
    AddFrame(image, 10, 10, 16, Noise(100, 16, 3));
    AddFrame(image, 300, 300, 16, Noise(300 * 300, 16, 4), interlaced);
    const std::string whole = Save(image);
    const std::string first = [&] {
      TGIFImage one;
      AddFrame(one, 10, 10, 16, Noise(100, 16, 3));
      std::string bytes = Save(one);
      bytes.pop_back();
      return bytes;
    }();
    return whole.substr(0, first.size() + (whole.size() - first.size()) * percent / 100);
  };
  const struct {
    const char* name;
    std::string bytes;
    Integer frames;  // frames in the image afterwards
    bool refused;
    std::vector<int> heights;  // of the frames kept, when they matter; 0: cut to fewer rows
    bool cut = true;           // a frame was cut or left out, with the warning
  } cases[] = {
      {"frames with almost no data: the later ones left out", gifdamage::AlmostNoData(8, 100, 100), 5, false, {}},
      {"a frame with almost no data past the bound keeps its one row", gifdamage::AlmostNoData(1, 1000, 1100), 1, false,
       {1}},
      {"frames with almost no data, within the bound", gifdamage::AlmostNoData(5, 100, 100), 5, false, {}, false},
      {"frames without data in a file cut short: the later ones left out", gifdamage::MissingData(8, 100, 100), 5, false, {}},
      {"a file cut after one frame's code size", gifdamage::MissingData(0, 100, 100), 1, false, {}, false},
      {"a huge frame without data, nothing to show", gifdamage::MissingData(0, 1000, 1000), 0, true, {}},
      {"a frame cut short after a whole one", WholeThenCut(300), 2, false, {}, false},
      {"a large frame cut at 10% after a small one: cut to its rows", smallThenCut(10, false), 2, false, {10, 0}},
      {"an interlaced large frame cut at 10% after a small one: left out", smallThenCut(10, true), 1, false, {10}},
      {"a large frame cut at 50% after a small one: filled", smallThenCut(50, false), 2, false, {10, 300}, false},
  };
  for (const auto& c : cases) {
    TGIFImage image;
    std::vector<std::string> notices;
    image.OnNotice = [&](TObject*, Integer, const AnsiString& text) { notices.push_back(text); };
    try {
      Load(image, c.bytes);
      EXPECT_FALSE(c.refused) << c.name;
      if (c.cut) {
        EXPECT_NE(std::find(notices.begin(), notices.end(), "Premature end of data"), notices.end()) << c.name;
      }
    } catch (const GIFException& e) {
      EXPECT_TRUE(c.refused) << c.name << ": " << e.Message;
      EXPECT_EQ(e.Message, "Premature end of data") << c.name;
    }
    ASSERT_EQ(image.GetImages().GetCount(), c.frames) << c.name;
    for (std::size_t f = 0; f < c.heights.size(); ++f) {
      TGIFSubImage* frame = image.GetImages()[static_cast<Integer>(f)];
      if (c.heights[f] > 0) {
        EXPECT_EQ(frame->GetHeight(), c.heights[f]) << c.name << ", frame " << f;
        continue;
      }
      // The rows its data reached, as they were written.
      const int rows = frame->GetHeight();
      EXPECT_TRUE(rows > 0 && rows < 300) << c.name << ": " << rows << " rows";
      ASSERT_EQ(frame->DataSize(), std::size_t{300} * rows) << c.name;
      const std::vector<std::uint8_t> written = Noise(300 * 300, 16, 4);
      EXPECT_TRUE(std::equal(frame->Data(), frame->Data() + 300 * (rows - 1), written.begin())) << c.name;
    }
    for (Integer f = 0; f < c.frames; ++f) {
      TGIFSubImage* frame = image.GetImages()[f];
      if (frame->GetColorMap().GetCount() > 0) continue;  // the whole frame
      const std::uint8_t fillValue = frame->GetTransparent() ? frame->TransparentIndex() : 0;
      const std::size_t area = std::size_t{frame->GetWidth()} * frame->GetHeight();
      ASSERT_EQ(frame->DataSize(), area) << c.name;
      // The few pixels the data gives, then the fill.
      const std::uint8_t* p = frame->Data();
      EXPECT_EQ(static_cast<std::size_t>(std::count(p + 8, p + area, fillValue)), area - 8) << c.name;
    }
  }
  GIFMaxFillPixels = fill;
}

// The whole image's pixel limit holds for frames without data too, before they take memory.
TEST(Damage, ImagePixelLimitCountsFramesWithoutData) {
  const std::int64_t total = GIFMaxImagePixels;
  GIFMaxImagePixels = 25000;
  TGIFImage image;
  image.OnNotice = [](TObject*, Integer, const AnsiString&) {};
  try {
    Load(image, gifdamage::MissingData(3, 100, 100));
    ADD_FAILURE() << "loaded";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, "Image is too large");
  }
  EXPECT_EQ(image.GetImages().GetCount(), 2);
  GIFMaxImagePixels = total;
}

// An interlaced frame whose data ends after six pixels: row 0 and the start of row 4 (the
// rows come 0, 4, 2, 1, 3) hold them, every other pixel the transparent fill.
TEST(Damage, CutInterlacedFrameFillsTheRowsNotReached) {
  std::string bytes = gifdamage::Header(4, 5) + gifdamage::Control(true) + gifdamage::Descriptor(4, 5, true);
  // Code size 2: clear (4), then 3 six times and the end code (5); the codes widen from 3
  // to 4 bits once the table reaches entry 8.
  std::uint32_t bucket = 0;
  int bits = 0;
  std::string data;
  for (auto [code, width] : std::vector<std::pair<int, int>>{{4, 3}, {3, 3}, {3, 3}, {3, 3}, {3, 4}, {3, 4}, {3, 4}, {5, 4}}) {
    bucket |= static_cast<std::uint32_t>(code) << bits;
    bits += width;
    for (; bits >= 8; bits -= 8, bucket >>= 8) data += static_cast<char>(bucket & 0xFF);
  }
  if (bits > 0) data += static_cast<char>(bucket);
  bytes += '\x02';
  bytes += static_cast<char>(data.size());
  bytes += data + std::string("\0;", 2);
  TGIFImage image;
  Load(image, bytes);
  ASSERT_EQ(image.GetImages().GetCount(), 1);
  EXPECT_EQ(Pixels(image, 0), (std::vector<std::uint8_t>{3, 3, 3, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 3, 3, 1, 1}));
}

// Full-sized damaged files, a few kilobytes each, are read (their frames cut or left out)
// or refused at the cost of what their data holds: in a child whose address space may grow
// by no more than 128 MB, loading, optimising and saving each ends, or ends in the codec's
// error, never in running out of memory.
TEST(Damage, SmallDamagedFilesCostWhatTheyHold) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory does not fit an address-space bound";
#else
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"300 frames of 1273 x 1289 with almost no data", gifdamage::AlmostNoData(300, 1273, 1289)},
               {"1907 frames of 500 x 500 without data", gifdamage::MissingData(1907, 500, 500)}};
  for (const auto& c : cases) {
    EXPECT_LT(c.bytes.size(), 60000u) << c.name;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      long pages = 0;
      if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
      }
      const rlim_t bound = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{128} << 20);
      const rlimit limit{bound, bound};
      setrlimit(RLIMIT_AS, &limit);
      int code = 1;  // anything but the codec's error
      try {
        TGIFImage image;
        image.OnNotice = [](TObject*, Integer, const AnsiString&) {};
        Load(image, c.bytes);
        image.OptimizeFrames(osCropFrames | osMergeUnchanged | osTidyUp | osSortColorMaps);
        Save(image);
        code = 0;
      } catch (const GIFException&) {
        code = 0;
      } catch (...) {
      }
      _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name << ": ran out of memory";
  }
#endif
}

// Fixed-seed mutations of valid files: loading, rendering, saving and optimising each one
// either succeeds or raises the codec's GIFException, never any other error.
TEST(Damage, MutatedFilesNeverCrash) {
  std::vector<std::string> seeds;
  for (TGIFCoding coding : {ecLZW, ecRunLength}) {
    TGIFImage image;
    image.Coding = coding;
    AddFrame(image, 33, 17, 256, Noise(33 * 17, 256, 11), true);
    TGIFSubImage* second = AddFrame(image, 20, 20, 3, Noise(400, 3, 5));
    second->GetExtensions().Add(new TGIFAppExtNSLoop(second));
    second->GetExtensions().Add(new TGIFGraphicControlExtension(second));
    auto* comment = new TGIFCommentExtension(second);
    comment->GetText().Add("a comment");
    second->GetExtensions().Add(comment);
    auto* text = new TGIFTextExtension(second);
    text->GetText().Add(std::string(300, 't'));
    second->GetExtensions().Add(text);
    seeds.push_back(Save(image));
  }
  seeds.push_back(gifdamage::AlmostNoData(3, 40, 30));
  seeds.push_back(gifdamage::MissingData(2, 30, 20));
  // A low frame limit keeps the run fast; refusing larger frames is part of what it checks.
  const std::int64_t limit = GIFMaxFramePixels, total = GIFMaxImagePixels;
  GIFMaxFramePixels = 1 << 16;
  GIFMaxImagePixels = 1 << 18;
  std::uint32_t rng = 12345;
  auto next = [&] { return rng = rng * 1664525u + 1013904223u; };
  int failures = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string bytes = seeds[i % seeds.size()];
    const int edits = 1 + next() % 8;
    for (int e = 0; e < edits; ++e) {
      const std::size_t at = next() % bytes.size();
      switch (next() % 4) {
        case 0: bytes[at] = static_cast<char>(next()); break;
        case 1: bytes[at] ^= static_cast<char>(1 << (next() % 8)); break;
        case 2: bytes.resize(at + 1); break;
        default: bytes.insert(at, 1, static_cast<char>(next())); break;
      }
    }
    TGIFImage image;
    image.OnNotice = [](TObject*, Integer, const AnsiString&) {};
    std::string other;
    try {
      Load(image, bytes);
      for (Integer f = 0; f < image.GetImages().GetCount(); ++f) image.GetImages()[f]->GetBitmap();
      Save(image);
      if (i % 2 == 0) {
        image.OptimizeFrames(osCropFrames | osMergeUnchanged | osTidyUp | osSortColorMaps);
        Save(image);
      }
    } catch (const GIFException&) {
    } catch (const Exception& e) {
      other = std::string(typeid(e).name()) + " \"" + std::string(e.Message) + "\"";
    } catch (const std::exception& e) {
      other = std::string(typeid(e).name()) + " \"" + e.what() + "\"";
    }
    if (!other.empty() && ++failures <= 5) ADD_FAILURE() << "mutant " << i << " raised " << other;
  }
  GIFMaxFramePixels = limit;
  GIFMaxImagePixels = total;
  EXPECT_EQ(failures, 0);
}

// ---- lookups ----

TEST(Lookups, FixedPalettes) {
  TNetscapeColorLookup web;
  TGrayScaleLookup gray;
  TMonochromeLookup mono;
  int r, g, b;
  const struct {
    TColorLookup* lookup;
    int red, green, blue, index;
  } cases[] = {{&web, 0, 0, 0, 0},       {&web, 255, 255, 255, 215}, {&web, 48, 48, 48, 43},
               {&gray, 255, 255, 255, 255}, {&gray, 255, 0, 0, 76},  {&mono, 127, 127, 127, 0},
               {&mono, 128, 128, 128, 1}};
  for (const auto& c : cases) EXPECT_EQ(c.lookup->Lookup(c.red, c.green, c.blue, r, g, b), c.index);
  web.Lookup(48, 48, 48, r, g, b);
  EXPECT_EQ(r, 51);
}

}  // namespace

namespace {

// A width x 1 image over 4 global colours whose data are the given codes, packed least
// significant bit first at the given widths into one sub-block (code size 2: clear 4, end 5;
// codes widen to 4 bits once the table reaches entry 8).
std::string HandMade(const std::vector<std::pair<int, int>>& codes, int width = 4, int codeSize = 2) {
  std::string data;
  std::uint32_t bucket = 0;
  int bits = 0;
  for (auto [code, width] : codes) {
    bucket |= static_cast<std::uint32_t>(code) << bits;
    bits += width;
    for (; bits >= 8; bits -= 8, bucket >>= 8) data += static_cast<char>(bucket & 0xFF);
  }
  if (bits > 0) data += static_cast<char>(bucket);
  std::string gif("GIF89a\x04\x00\x01\x00\x81\x00\x00", 13);
  gif[6] = static_cast<char>(width);
  gif += std::string("\x00\x00\x00\x40\x40\x40\x80\x80\x80\xFF\xFF\xFF", 12);
  gif += std::string("\x2C\x00\x00\x00\x00\x04\x00\x01\x00\x00\x02", 11);
  gif[13 + 12 + 5] = static_cast<char>(width);
  gif.back() = static_cast<char>(codeSize);
  gif += static_cast<char>(data.size());
  gif += data;
  return gif + std::string("\0;", 2);
}

TEST(Decoding, HandMadeData) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> codes;
    std::vector<std::uint8_t> pixels;
  } cases[] = {
      {"no leading clear code", {{1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}}, {1, 2, 3, 0}},
      {"clear codes in a row", {{4, 3}, {4, 3}, {4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {5, 3}}, {1, 1, 1, 1}},
      {"code equal to the next free code", {{4, 3}, {2, 3}, {6, 3}, {2, 3}, {5, 4}}, {2, 2, 2, 2}},
      {"end code right after a clear", {{4, 3}, {5, 3}, {3, 3}, {3, 3}}, {0, 0, 0, 0}},
      {"missing end code", {{4, 3}, {3, 3}, {6, 3}, {3, 3}}, {3, 3, 3, 3}},
  };
  for (const auto& c : cases) {
    TGIFImage image;
    std::vector<std::string> notices;
    Load(image, HandMade(c.codes), &notices);
    ASSERT_EQ(image.GetImages().GetCount(), 1) << c.name;
    EXPECT_EQ(Pixels(image, 0), c.pixels) << c.name;
    EXPECT_TRUE(notices.empty()) << c.name << ": " << notices.front();
  }
}

// With code size 1 the first free code (4) already needs 3 bits, so a coder widens its codes
// right after the first one that follows a clear, before the decoder has added any entry.
TEST(Decoding, OneBitCodeSizeWidensAfterTheFirstCode) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> codes;
    std::vector<std::uint8_t> pixels;
  } cases[] = {
      {"a repeated pixel", {{2, 2}, {1, 2}, {4, 3}, {0, 3}, {3, 3}}, {1, 1, 1, 0}},
      {"alternating pixels", {{2, 2}, {0, 2}, {1, 3}, {4, 3}, {4, 3}, {3, 3}}, {0, 1, 0, 1, 0, 1}},
      {"a clear code later on", {{2, 2}, {1, 2}, {0, 3}, {2, 3}, {0, 2}, {0, 3}, {3, 3}}, {1, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    TGIFImage image;
    std::vector<std::string> notices;
    Load(image, HandMade(c.codes, static_cast<int>(c.pixels.size()), 1), &notices);
    ASSERT_EQ(image.GetImages().GetCount(), 1) << c.name;
    EXPECT_EQ(Pixels(image, 0), c.pixels) << c.name;
    EXPECT_TRUE(notices.empty()) << c.name << ": " << notices.front();
  }
}

// Code size 0 (clear 1, end 2, one root: colour 0) decodes as the library reads it, with no
// notice, widening like code size 1 after the first code that follows a clear.
TEST(Decoding, ZeroCodeSizeDecodesAsTheLibraryReadsIt) {
  const struct {
    const char* name;
    std::vector<std::pair<int, int>> codes;
    int width;
  } cases[] = {
      {"a clear, three codes and the end", {{1, 1}, {0, 1}, {0, 2}, {3, 3}, {2, 3}}, 4},
      {"no leading clear, no end code", {{0, 1}, {0, 2}, {3, 3}, {4, 3}}, 7},
  };
  for (const auto& c : cases) {
    const std::string bytes = HandMade(c.codes, c.width, 0);
    std::vector<std::uint8_t> theirs;
    ASSERT_TRUE(giflibpeer::Slurp(bytes, [&](GifFileType* gif) {
      theirs.assign(gif->SavedImages[0].RasterBits, gif->SavedImages[0].RasterBits + c.width);
    })) << c.name;
    TGIFImage image;
    std::vector<std::string> notices;
    Load(image, bytes, &notices);
    ASSERT_EQ(image.GetImages().GetCount(), 1) << c.name;
    EXPECT_EQ(Pixels(image, 0), theirs) << c.name;
    EXPECT_TRUE(notices.empty()) << c.name << ": " << notices.front();
  }
}

TEST(Decoding, SelfReferringEntryRaises) {
  // After a clear: 0; 7 (past the table) names the old code; 7 again then refers to itself.
  TGIFImage image;
  image.OnNotice = [](TObject*, Integer, const AnsiString&) {};
  try {
    Load(image, HandMade({{4, 3}, {0, 3}, {7, 3}, {7, 3}, {7, 4}, {7, 4}}, 16));
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, "Circular decoder table entry");
  }
}

TEST(Decoding, ZeroBytesBetweenBlocksAndAMissingTrailer) {
  std::string bytes = HandMade({{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 3}, {5, 3}});
  bytes.insert(bytes.size() - 1, std::string(3, '\0'));
  bytes.pop_back();  // no trailer: the stream ends after the data
  TGIFImage image;
  std::vector<std::string> notices;
  Load(image, bytes, &notices);
  EXPECT_EQ(Pixels(image, 0), (std::vector<std::uint8_t>{1, 1, 1, 1}));
  EXPECT_TRUE(notices.empty());
}

TEST(Encoding, WriterFillsBlocksWithoutAnEmptyOne) {
  TMemoryStream stream;
  {
    TGIFWriter writer(stream);
    const std::string data(510, 'x');
    writer.Write(data.data(), 510);
  }
  ASSERT_EQ(stream.GetSize(), 512);
  const auto* p = static_cast<const std::uint8_t*>(stream.Memory());
  EXPECT_EQ(p[0], 255);
  EXPECT_EQ(p[256], 255);
}

TEST(Header, DescriptorOfMixedTables) {
  TGIFImage image;
  image.GetGlobalColorMap().Add(0);
  image.GetGlobalColorMap().Add(0xFFFFFF);
  AddFrame(image, 2, 1, 256, {0, 255});
  const std::string bytes = Save(image);
  const auto packed = static_cast<std::uint8_t>(bytes[10]);
  EXPECT_EQ(packed & 0x80, 0x80);
  EXPECT_EQ(packed & 7, 0);           // 2 global colours
  EXPECT_EQ((packed >> 4) & 7, 7);    // the 256-colour local table sets the resolution
  EXPECT_EQ(bytes[13 + 6], ',');      // right after 2 triples
}

}  // namespace

namespace {

TEST(Encoding, WriterRefusesReadingAndSeeking) {
  TMemoryStream target;
  TGIFWriter writer(target);
  char b = 0;
  EXPECT_THROW(writer.Read(&b, 1), Exception);
  EXPECT_THROW(writer.Seek(Int64{0}, soBeginning), Exception);
  EXPECT_EQ(writer.Write("ab", 2), 2);
}

}  // namespace
