// TGIFImage as a graphic of the window layer: registration, drawing, the clipboard,
// importing bitmaps, copying, size and palette rules.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "gif/tests/gif_test_support.h"
#include "gif/tests/giflib_peer.h"
#include "platform/ui/graphics/picture.h"
#include "platform/ui/window/clipboard.h"

using namespace giftest;

namespace {

class GraphicTest : public ::testing::Test {
 protected:
  void SetUp() override { GIFUnitStart(); }
  void TearDown() override { GIFUnitEnd(); }
};

// A 4 x 2 image: red, green, blue, white; the second row transparent (index 3) but one.
std::unique_ptr<TGIFImage> Sample(bool transparent) {
  auto image = std::make_unique<TGIFImage>();
  TGIFSubImage* frame = AddFrame(*image, 4, 2, 0, {0, 1, 2, 3, 3, 3, 0, 3});
  for (TColor c : {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}) frame->GetColorMap().Add(c);
  if (transparent) {
    auto* gce = new TGIFGraphicControlExtension(frame);
    frame->GetExtensions().Add(gce);
    gce->SetTransparent(true);
    gce->SetTransparentColorIndex(3);
  }
  return image;
}

std::unique_ptr<TBitmap> Canvas(int w, int h, TColor color) {
  auto b = std::make_unique<TBitmap>();
  b->SetPixelFormat(pf24bit);
  b->SetSize(w, h);
  b->GetCanvas()->GetBrush()->SetColor(color);
  b->GetCanvas()->FillRect(TRect{0, 0, w, h});
  return b;
}

TEST_F(GraphicTest, PictureLoadsGifFilesThroughTheRegistry) {
  EXPECT_FALSE(TPicture::GraphicClassOfExtension("gif").IsNull());
  EXPECT_EQ(ClipboardFormatName(GIFClipboardFormat), "GIF Image");
  auto image = Sample(false);
  const std::string path = ::testing::TempDir() + "vorlix_sample.gif";
  image->SaveToFile(path);
  TPicture picture;
  picture.LoadFromFile(path);
  ASSERT_NE(dynamic_cast<TGIFImage*>(picture.GetGraphic()), nullptr);
  EXPECT_EQ(picture.GetWidth(), 4);
  std::remove(path.c_str());
}

TEST_F(GraphicTest, DrawsOpaqueAndTransparentScaled) {
  const struct {
    bool transparent;
    TColor bottomRight;
  } cases[] = {{false, 0xFFFFFF}, {true, 0x808080}};
  for (const auto& c : cases) {
    auto image = Sample(c.transparent);
    image->PaintOptions = poTransparent;
    auto target = Canvas(8, 4, 0x808080);
    target->GetCanvas()->StretchDraw(TRect{0, 0, 8, 4}, image.get());
    TCanvas* canvas = target->GetCanvas();
    EXPECT_EQ(canvas->GetPixel(0, 0), 0x0000FF);
    EXPECT_EQ(canvas->GetPixel(3, 1), 0x00FF00);  // scaled by two
    EXPECT_EQ(canvas->GetPixel(5, 3), 0x0000FF);  // the opaque pixel of the second row
    EXPECT_EQ(canvas->GetPixel(7, 3), c.bottomRight);
  }
}

TEST_F(GraphicTest, ClipboardRoundTrip) {
  auto image = Sample(true);
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  UINT format = 0;
  TClipboardData data = 0;
  HPALETTE palette = nullptr;
  image->SaveToClipboardFormat(format, data, palette);
  SetClipboardData(format, reinterpret_cast<HANDLE>(data));
  CloseClipboard();
  TGIFImage back;
  back.LoadFromClipboardFormat(GIFClipboardFormat, 0, nullptr);
  ASSERT_EQ(back.GetImages().GetCount(), 1);
  EXPECT_EQ(std::vector<std::uint8_t>(back.GetImages()[0]->Data(), back.GetImages()[0]->Data() + 8),
            (std::vector<std::uint8_t>{0, 1, 2, 3, 3, 3, 0, 3}));
  EXPECT_TRUE(back.GetImages()[0]->GetTransparent());
  EXPECT_THROW(back.LoadFromClipboardFormat(CF_TEXT, 1, nullptr), GIFException);
}

TEST_F(GraphicTest, ImportsBitmaps) {
  // 8 bits: palette order and indices kept.
  TBitmap indexed;
  indexed.SetPixelFormat(pf8bit);
  indexed.SetSize(3, 1);
  indexed.SetColorTable({RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 255, 0, 0}, RGBQUAD{255, 0, 0, 0}});
  auto* row = static_cast<std::uint8_t*>(indexed.GetScanLine(0));
  row[0] = 2, row[1] = 0, row[2] = 1;
  TGIFImage image;
  image.Assign(&indexed);
  TGIFSubImage* frame = image.GetImages()[0];
  EXPECT_EQ(std::vector<std::uint8_t>(frame->Data(), frame->Data() + 3), (std::vector<std::uint8_t>{2, 0, 1}));
  EXPECT_EQ(frame->GetColorMap().GetColor(0), 0x0000FF);  // the first entry is red

  // True colour with 300 colours: web-safe reduction fits, no reduction overflows.
  TBitmap rich;
  rich.SetPixelFormat(pf32bit);
  rich.SetSize(300, 1);
  for (int x = 0; x < 300; ++x) rich.GetCanvas()->SetPixel(x, 0, static_cast<TColor>(x * 0x010203));
  TGIFImage web;
  web.ReductionMethod = grWebSafe;
  web.Assign(&rich);
  EXPECT_LE(web.GetImages()[0]->GetColorMap().GetCount(), 216);
  EXPECT_EQ(rich.GetPixelFormat(), pf32bit);  // the caller's bitmap is left as it was
  TGIFImage none;
  none.ReductionMethod = grNone;
  try {
    none.Assign(&rich);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, "Color table overflow");
  }
  // A custom palette the import cannot name reduces to nothing, and the frame is empty.
  TGIFImage custom;
  custom.ReductionMethod = grCustomPalette;
  EXPECT_NO_THROW(custom.Assign(&rich));
  for (Integer i = 0; i < custom.GetImages().GetCount(); ++i) EXPECT_TRUE(custom.GetImages()[i]->GetEmpty());
}

// An indexed bitmap's whole colour table becomes the frame's, also the entries no pixel
// uses; the system's GIF library reads the saved file back the same way.
TEST_F(GraphicTest, ImportKeepsTheWholePaletteOfIndexedBitmaps) {
  const std::vector<RGBQUAD> palette = {RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 255, 0, 0}, RGBQUAD{255, 0, 0, 0},
                                        RGBQUAD{0x30, 0x20, 0x10, 0}};
  const std::vector<TColor> colors = {0x0000FF, 0x00FF00, 0xFF0000, 0x302010};
  const std::vector<std::uint8_t> indexes = {2, 0, 1, 2, 0};
  for (TPixelFormat format : {pf8bit, pf4bit}) {
    SCOPED_TRACE(format == pf8bit ? "8 bits" : "4 bits");
    TBitmap indexed;
    indexed.SetPixelFormat(format);
    indexed.SetSize(5, 1);
    indexed.SetColorTable(palette);
    auto* row = static_cast<std::uint8_t*>(indexed.GetScanLine(0));
    if (format == pf8bit)
      std::copy(indexes.begin(), indexes.end(), row);
    else
      row[0] = 0x20, row[1] = 0x12, row[2] = 0x00;
    TGIFImage image;
    image.Assign(&indexed);
    TGIFSubImage* frame = image.GetImages()[0];
    EXPECT_EQ(std::vector<std::uint8_t>(frame->Data(), frame->Data() + 5), indexes);
    ASSERT_EQ(frame->GetColorMap().GetCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(frame->GetColorMap().GetColor(i), colors[i]) << i;

    ASSERT_TRUE(giflibpeer::Slurp(Save(image), [&](GifFileType* gif) {
      ASSERT_EQ(gif->ImageCount, 1);
      const SavedImage& saved = gif->SavedImages[0];
      ASSERT_NE(saved.ImageDesc.ColorMap, nullptr);
      ASSERT_EQ(saved.ImageDesc.ColorMap->ColorCount, 4);
      for (int i = 0; i < 4; ++i) {
        const GifColorType c = saved.ImageDesc.ColorMap->Colors[i];
        EXPECT_EQ(static_cast<TColor>(c.Red | c.Green << 8 | c.Blue << 16), colors[i]) << i;
      }
      EXPECT_EQ(std::vector<std::uint8_t>(saved.RasterBits, saved.RasterBits + 5), indexes);
    }));
  }
}

// A pixel whose index lies past the bitmap's table shows black; the frame's table gets black
// entries up to it, so the file stays one the system's GIF library reads.
TEST_F(GraphicTest, ImportOfPixelsPastThePaletteAddsBlack) {
  TBitmap indexed;
  indexed.SetPixelFormat(pf8bit);
  indexed.SetSize(2, 1);
  indexed.SetColorTable({RGBQUAD{0, 0, 255, 0}, RGBQUAD{0, 255, 0, 0}});
  auto* row = static_cast<std::uint8_t*>(indexed.GetScanLine(0));
  row[0] = 1, row[1] = 5;
  TGIFImage image;
  image.Assign(&indexed);
  TGIFSubImage* frame = image.GetImages()[0];
  EXPECT_EQ(std::vector<std::uint8_t>(frame->Data(), frame->Data() + 2), (std::vector<std::uint8_t>{1, 5}));
  ASSERT_EQ(frame->GetColorMap().GetCount(), 6);
  EXPECT_EQ(frame->GetColorMap().GetColor(1), 0x00FF00);
  for (int i = 2; i < 6; ++i) EXPECT_EQ(frame->GetColorMap().GetColor(i), 0) << i;
  ASSERT_TRUE(giflibpeer::Slurp(Save(image), [&](GifFileType* gif) {
    const SavedImage& saved = gif->SavedImages[0];
    EXPECT_EQ(std::vector<std::uint8_t>(saved.RasterBits, saved.RasterBits + 2), (std::vector<std::uint8_t>{1, 5}));
  }));
}

// Converting a picture into a frame reports its start and its end, the end with 100 when
// the picture fits and with 0 when it fails (more colours than a table holds).
TEST_F(GraphicTest, ConversionReportsItsEndAlsoWhenItFails) {
  const struct {
    int colors;
    bool fails;
    std::uint8_t endPercent;
  } cases[] = {{3, false, 100}, {256, false, 100}, {257, true, 0}};
  for (const auto& c : cases) {
    TBitmap picture;
    picture.SetPixelFormat(pf24bit);
    picture.SetSize(c.colors, 1);
    for (int x = 0; x < c.colors; ++x) picture.GetCanvas()->SetPixel(x, 0, static_cast<TColor>(x * 0x010203));
    TGIFImage image;
    image.ReductionMethod = grNone;
    std::vector<std::pair<TProgressStage, std::uint8_t>> reports;
    image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool, const TRect&, const AnsiString& m) {
      if (m == "Converting..." && stage != psRunning) reports.emplace_back(stage, percent);
    };
    bool failed = false;
    try {
      image.Assign(&picture);
    } catch (const GIFException& e) {
      failed = true;
      EXPECT_EQ(e.Message, "Color table overflow");
    }
    EXPECT_EQ(failed, c.fails) << c.colors;
    const std::vector<std::pair<TProgressStage, std::uint8_t>> expected{{psStarting, 0}, {psEnding, c.endPercent}};
    EXPECT_EQ(reports, expected) << c.colors;
  }
}

// Rendering a frame ends its progress report with the image's palette-modified flag as the
// redraw flag, whether it finishes (100) or fails (0).
TEST_F(GraphicTest, RenderingEndsItsReportWithThePaletteFlag) {
  const struct {
    bool modified, fails;
    std::uint8_t endPercent;
  } cases[] = {{false, false, 100}, {true, false, 100}, {false, true, 0}, {true, true, 0}};
  for (const auto& c : cases) {
    auto image = Sample(false);
    image->SetPaletteModified(c.modified);
    std::vector<std::pair<std::uint8_t, bool>> ends;
    image->OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t percent, bool redraw, const TRect&,
                            const AnsiString& m) {
      if (m != "Rendering...") return;
      if (stage == psRunning && c.fails) throw Exception("stopped");
      if (stage == psEnding) ends.emplace_back(percent, redraw);
    };
    bool failed = false;
    try {
      image->GetImages()[0]->GetBitmap();
    } catch (const Exception&) {
      failed = true;
    }
    EXPECT_EQ(failed, c.fails) << c.modified << c.fails;
    const std::vector<std::pair<std::uint8_t, bool>> expected{{c.endPercent, c.modified}};
    EXPECT_EQ(ends, expected) << c.modified << c.fails;
  }
}

// A save that fails leaves the file that was there, or none, and nothing beside it; one that
// succeeds replaces the file and keeps its permissions.
TEST_F(GraphicTest, SaveToFileWritesAllOrNothing) {
  const std::string dir = ::testing::TempDir() + "vorlix_gif_save/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  auto entries = [&] {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string path = dir + "kept.gif";
  auto good = Sample(false);
  good->SaveToFile(path);
  const std::string saved = contents(path);
  EXPECT_EQ(saved, Save(*good));
  TGIFImage empty;  // has no version to write
  EXPECT_THROW(empty.SaveToFile(path), Exception);
  EXPECT_EQ(contents(path), saved);
  EXPECT_THROW(empty.SaveToFile(dir + "new.gif"), Exception);
  EXPECT_THROW(empty.GetHeader().SaveToFile(dir + "header.gif"), Exception);
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.gif"});

  std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  auto other = Sample(true);
  other->SaveToFile(path);
  EXPECT_EQ(contents(path), Save(*other));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write | std::filesystem::perms::group_read);
  EXPECT_EQ(entries(), std::vector<std::string>{"kept.gif"});
  std::filesystem::remove_all(dir);
}

// Names as long as the file system takes are saved, new and over an earlier picture: 250
// bytes, and 80 Chinese characters with ".gif" (244 bytes on disk).
TEST_F(GraphicTest, SaveToFileTakesNamesOfEveryLegalLength) {
  const std::string dir = ::testing::TempDir() + "vorlix_gif_long/";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directory(dir);
  std::string chinese;
  for (int i = 0; i < 80; ++i) chinese += "名";
  for (const std::string& name : {std::string(246, 'a') + ".gif", chinese + ".gif"}) {
    for (bool transparent : {false, true}) {
      auto image = Sample(transparent);
      image->SaveToFile(dir + name);
      TGIFImage back;
      back.LoadFromFile(dir + name);
      EXPECT_EQ(Save(back), Save(*image)) << name.size() << " bytes";
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 2);
  std::filesystem::remove_all(dir);
}

// Saving over a file keeps what the user named: a link's real file is saved, another name
// of the file sees the new picture, the owner, group and permissions stay, a pipe stays a
// pipe, a writable file in a folder the user may not write is saved; an image that cannot
// be encoded leaves every one of them as it was.
TEST_F(GraphicTest, SaveToFileKeepsLinksOwnersAndKinds) {
  namespace fs = std::filesystem;
  const std::string dir = ::testing::TempDir() + "vorlix_gif_links/";
  fs::remove_all(dir);
  fs::create_directory(dir);
  fs::permissions(dir, fs::perms::all & ~fs::perms::others_write & ~fs::perms::group_write);
  auto contents = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto first = Sample(false), second = Sample(true);
  const std::string old = Save(*first), fresh = Save(*second);
  TGIFImage broken;  // has no version to write
  struct stat st {};

  std::ofstream(dir + "real.gif", std::ios::binary) << old;
  fs::create_symlink("real.gif", dir + "link.gif");
  fs::create_hard_link(dir + "real.gif", dir + "other-name.gif");
  ASSERT_EQ(chown((dir + "real.gif").c_str(), 1234, 5678), 0);
  ASSERT_EQ(chmod((dir + "real.gif").c_str(), 0640), 0);
  EXPECT_THROW(broken.SaveToFile(dir + "link.gif"), Exception);
  EXPECT_EQ(contents(dir + "real.gif"), old);
  second->SaveToFile(dir + "link.gif");
  EXPECT_TRUE(fs::is_symlink(dir + "link.gif"));
  EXPECT_EQ(contents(dir + "real.gif"), fresh);
  EXPECT_EQ(contents(dir + "other-name.gif"), fresh);
  ASSERT_EQ(stat((dir + "real.gif").c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_gid, 5678u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  // One name, another owner: still renamed over whole, with the owner kept.
  fs::remove(dir + "other-name.gif");
  first->SaveToFile(dir + "real.gif");
  ASSERT_EQ(stat((dir + "real.gif").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 1234u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(contents(dir + "real.gif"), old);

  ASSERT_EQ(mkfifo((dir + "pipe.gif").c_str(), 0644), 0);
  const int reader = open((dir + "pipe.gif").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  second->SaveToFile(dir + "pipe.gif");
  std::string piped(fresh.size() + 1, '\0');
  EXPECT_EQ(read(reader, piped.data(), piped.size()), static_cast<ssize_t>(fresh.size()));
  close(reader);
  EXPECT_TRUE(fs::is_fifo(dir + "pipe.gif"));

  // The unprivileged user's file in root's folder.
  std::ofstream(dir + "theirs.gif", std::ios::binary) << old;
  ASSERT_EQ(chown((dir + "theirs.gif").c_str(), 65534, 65534), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    int code = 0;
    try {
      broken.SaveToFile(dir + "theirs.gif");
      code = 3;
    } catch (const Exception&) {
    }
    try {
      second->SaveToFile(dir + "theirs.gif");
    } catch (const Exception&) {
      code = 1;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(contents(dir + "theirs.gif"), fresh);
  ASSERT_EQ(stat((dir + "theirs.gif").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"link.gif", "pipe.gif", "real.gif", "theirs.gif"}));
  fs::remove_all(dir);
}

TEST_F(GraphicTest, CopyKeepsOwnSettingsAndHandlers) {
  auto source = Sample(false);
  source->ReductionDepth = 3;
  source->Coding = ecRunLength;
  source->PlaybackSpeed = 50;
  int sourceNotices = 0, ownNotices = 0;
  source->OnNotice = [&](TObject*, Integer, const AnsiString&) { ++sourceNotices; };
  TGIFImage copy;
  copy.OnNotice = [&](TObject*, Integer, const AnsiString&) { ++ownNotices; };
  copy.Assign(source.get());
  EXPECT_EQ(copy.ReductionDepth, 8);
  EXPECT_EQ(copy.Coding, ecLZW);
  EXPECT_EQ(copy.PlaybackSpeed, 100);
  source->Coding = ecLZW;
  EXPECT_EQ(Save(copy), Save(*source));
  copy.ReportWarning(&copy, 1, "x");
  EXPECT_EQ(ownNotices, 1);
  copy.Assign(&copy);
  EXPECT_EQ(copy.GetImages().GetCount(), 1);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.GetEmpty());
}

TEST_F(GraphicTest, SizeRules) {
  auto image = Sample(false);
  EXPECT_THROW(image->SetWidth(3), GIFException);
  EXPECT_EQ(image->GetWidth(), 4);
  int changes = 0;
  image->OnChange = [&](TObject*) { ++changes; };
  image->SetWidth(4);
  EXPECT_EQ(changes, 0);
  image->SetWidth(10);
  EXPECT_EQ(changes, 1);

  // A frame that sticks out widens the screen, with notices unless the screen was empty.
  TGIFImage grow;
  std::vector<std::string> notices;
  grow.OnNotice = [&](TObject*, Integer, const AnsiString& m) { notices.push_back(m); };
  grow.GetHeader().SetWidth(16);
  grow.GetHeader().SetHeight(40);
  TGIFSubImage frame(&grow);
  frame.SetBounds(10, 0, 20, 5);
  EXPECT_EQ(grow.GetWidth(), 30);
  EXPECT_EQ(notices, (std::vector<std::string>{"Image width too small for contained frames",
                                               "Image exceeds Logical Screen size"}));
}

TEST_F(GraphicTest, PaletteCycleRaises) {
  TGIFImage empty;
  EXPECT_EQ(empty.ImagePalette(), nullptr);
  TGIFImage image;
  AddFrame(image, 2, 2, 0, {0, 0, 0, 0});
  try {
    image.ImagePalette();
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message, "No global or local color table defined");
  }
}

}  // namespace

namespace {

TEST_F(GraphicTest, IconBorderBecomesTheLastColourAndTransparent) {
  TBitmap image, mask;
  image.SetPixelFormat(pf32bit);
  image.SetSize(3, 3);
  mask.SetMonochrome(true);
  mask.SetSize(3, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) {
      const bool border = x != 1 || y != 1;
      image.GetCanvas()->SetPixel(x, y, border ? 0x00FFFF : 0x0000FF);
      mask.GetCanvas()->SetPixel(x, y, border ? 0xFFFFFF : 0x000000);
    }
  TIcon icon;
  icon.SetImage(&image, &mask);
  TGIFImage gif;
  gif.Assign(&icon);
  TGIFSubImage* frame = gif.GetImages()[0];
  ASSERT_TRUE(frame->GetTransparent());
  const Integer last = frame->GetColorMap().GetCount() - 1;
  EXPECT_EQ(frame->TransparentIndex(), last);
  EXPECT_EQ(frame->GetColorMap().GetColor(last), 0);
  EXPECT_EQ(frame->GetPixel(0, 0), last);
  EXPECT_NE(frame->GetPixel(1, 1), last);
}

}  // namespace

namespace {

TEST_F(GraphicTest, DitheredRenderingUsesTheWebSafePalette) {
  auto image = Sample(true);  // index 3, white, is transparent
  image->PaintOptions = poDither;
  ASSERT_TRUE(image->IsDithering());
  TBitmap* bitmap = image->GetImages()[0]->GetBitmap();
  ASSERT_NE(bitmap, nullptr);
  const auto* top = static_cast<const std::uint8_t*>(bitmap->GetScanLine(0));
  const auto* bottom = static_cast<const std::uint8_t*>(bitmap->GetScanLine(1));
  EXPECT_EQ(top[0], 180);    // pure red
  EXPECT_EQ(top[2], 5);      // pure blue
  EXPECT_EQ(bottom[0], 215); // transparent white: the last web-safe colour, never past it
  EXPECT_TRUE(image->GetImages()[0]->HasMask());
}

}  // namespace

namespace {

TEST_F(GraphicTest, TilesAtItsOwnSize) {
  auto image = Sample(false);
  image->PaintOptions = poTile;
  auto target = Canvas(8, 4, 0x808080);
  target->GetCanvas()->StretchDraw(TRect{0, 0, 8, 4}, image.get());
  for (auto [x, y] : {std::pair{0, 0}, {4, 0}, {0, 2}, {4, 2}}) EXPECT_EQ(target->GetCanvas()->GetPixel(x, y), 0x0000FF);
  EXPECT_EQ(target->GetCanvas()->GetPixel(5, 2), 0x00FF00);
  EXPECT_EQ(target->GetCanvas()->GetPixel(5, 3), 0xFFFFFF);
}

TEST_F(GraphicTest, UnusedTransparentIndexGivesNoMask) {
  auto image = Sample(true);
  TGIFSubImage* frame = image->GetImages()[0];
  frame->GetGraphicControlExtension()->SetTransparentColorIndex(2);
  std::fill(frame->Data(), frame->Data() + 8, 0);
  frame->FreeBitmap();
  EXPECT_FALSE(frame->HasMask());
}

}  // namespace

// A frame's palette is the one its rendered bitmap was made with, also after the owner
// starts dithering (which takes effect with the next rendering).
TEST_F(GraphicTest, FramePaletteFollowsItsRenderedBitmap) {
  auto image = Sample(false);
  image->PaintOptions = 0;
  TGIFSubImage* frame = image->GetImages()[0];
  ASSERT_NE(frame->GetBitmap(), nullptr);
  image->PaintOptions = poDither;
  PALETTEENTRY entries[256];
  const UINT n = GetPaletteEntries(frame->GetPalette(), 0, 256, entries);
  ASSERT_GE(n, 4u);
  EXPECT_NE(n, 216u);
  const std::uint32_t expected[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(static_cast<std::uint32_t>(entries[i].peRed | entries[i].peGreen << 8 | entries[i].peBlue << 16), expected[i]) << i;
  frame->FreeBitmap();
  EXPECT_EQ(GetPaletteEntries(frame->GetPalette(), 0, 256, entries), 216u);
}


namespace {

TEST_F(GraphicTest, ImportedBitmapIsTheFramesRenderedForm) {
  // An indexed picture is kept as the frame's bitmap: showing it renders nothing anew.
  for (TPixelFormat format : {pf1bit, pf8bit}) {
    TBitmap source;
    source.SetPixelFormat(format);
    source.SetSize(10, 2);
    source.SetColorTable({RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}});
    TGIFImage image;
    int renders = 0;
    image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t, bool, const TRect&, const AnsiString& m) {
      if (stage == psStarting && m == "Rendering...") ++renders;
    };
    TGIFSubImage frame(&image);
    frame.Assign(&source);
    TBitmap* shown = frame.GetBitmap();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(renders, 0) << format;
    EXPECT_EQ(shown->GetPixelFormat(), format);
  }
}

TEST_F(GraphicTest, SettingTheRenderedBitmapsOwnPaletteChangesNothing) {
  auto image = Sample(false);
  TGIFSubImage* frame = image->GetImages()[0];
  TBitmap* shown = frame->GetBitmap();
  ASSERT_NE(shown, nullptr);
  int changes = 0;
  image->OnChange = [&](TObject*) { ++changes; };
  image->SetPaletteModified(false);
  frame->SetPalette(frame->GetPalette());  // the bitmap's own
  EXPECT_EQ(frame->GetBitmap(), shown);
  EXPECT_FALSE(image->GetPaletteModified());
  EXPECT_EQ(changes, 0);
  PALETTEENTRY entries[4];
  EXPECT_EQ(GetPaletteEntries(frame->GetPalette(), 0, 4, entries), 4u);
}

}  // namespace

namespace {

TEST_F(GraphicTest, FrameIsShownInThePaletteHandedToIt) {
  auto image = Sample(false);
  TGIFSubImage* frame = image->GetImages()[0];
  ASSERT_NE(frame->GetBitmap(), nullptr);  // rendered in its own colours first
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 4 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 4;
  for (int i = 0; i < 4; ++i)
    lp->palPalEntry[i] = PALETTEENTRY{static_cast<BYTE>(0x10 * i), 0x20, 0x30, 0};
  frame->SetPalette(CreatePalette(lp));
  auto target = Canvas(4, 2, 0x808080);
  frame->Draw(target->GetCanvas(), TRect{0, 0, 4, 2}, false, false);
  // Pixels 0, 1, 2, 3 of the first row show entries 0..3 of the palette handed in.
  for (int x = 0; x < 4; ++x) EXPECT_EQ(target->GetCanvas()->GetPixel(x, 0), static_cast<TColor>(0x302000 + 0x10 * x)) << x;
}

}  // namespace

namespace {

TEST_F(GraphicTest, FrameOnTheGlobalTableIsShownInThePaletteHandedToItsImage) {
  TGIFImage image;
  image.GetGlobalColorMap().Add(0x0000FF);
  image.GetGlobalColorMap().Add(0x00FF00);
  AddFrame(image, 2, 1, 0, {0, 1});
  std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + 2 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 2;
  lp->palPalEntry[0] = PALETTEENTRY{0x11, 0x22, 0x33, 0};
  lp->palPalEntry[1] = PALETTEENTRY{0x44, 0x55, 0x66, 0};
  image.SetPalette(CreatePalette(lp));
  auto target = Canvas(2, 1, 0x808080);
  image.GetImages()[0]->Draw(target->GetCanvas(), TRect{0, 0, 2, 1}, false, false);
  EXPECT_EQ(target->GetCanvas()->GetPixel(0, 0), static_cast<TColor>(0x332211));
  EXPECT_EQ(target->GetCanvas()->GetPixel(1, 0), static_cast<TColor>(0x665544));
}

}  // namespace
