// Frame optimisation: merged, cropped and tidied frames show the same animation.
#include <gtest/gtest.h>

#include "gif/tests/gif_test_support.h"

using namespace giftest;

namespace {

TGIFGraphicControlExtension* Control(TGIFSubImage* f) {
  if (f->GetGraphicControlExtension() == nullptr) f->GetExtensions().Add(new TGIFGraphicControlExtension(f));
  return f->GetGraphicControlExtension();
}

TEST(Optimize, EmptyImageDoesNothing) {
  TGIFImage image;
  int reports = 0;
  image.OnProgress = [&](TObject*, TProgressStage, std::uint8_t, bool, const TRect&, const AnsiString&) { ++reports; };
  image.OptimizeFrames(osCropFrames | osTidyUp);
  EXPECT_EQ(reports, 0);
}

TEST(Optimize, RepeatedFrameBecomesTransparentThenGoes) {
  const std::vector<std::uint8_t> px = Noise(36, 2, 9);  // colour 2 stays free for transparency
  for (bool crop : {false, true}) {
    TGIFImage image;
    AddFrame(image, 6, 6, 3, px);
    AddFrame(image, 6, 6, 3, px);
    Control(image.GetImages()[0])->SetDelay(10);
    Control(image.GetImages()[0])->SetTransparent(true);
    Control(image.GetImages()[0])->SetTransparentColorIndex(2);
    Control(image.GetImages()[1])->SetDelay(7);
    image.OptimizeFrames(osMergeUnchanged | (crop ? osCropFrames : 0));
    if (!crop) {
      ASSERT_EQ(image.GetImages().GetCount(), 2);
      TGIFSubImage* second = image.GetImages()[1];
      ASSERT_TRUE(second->GetTransparent());
      EXPECT_EQ(std::count(second->Data(), second->Data() + 36, second->TransparentIndex()), 36);
    } else {
      ASSERT_EQ(image.GetImages().GetCount(), 1);
      EXPECT_EQ(image.GetImages()[0]->GetGraphicControlExtension()->GetDelay(), 17);
    }
  }
}

TEST(Optimize, TidyUpDropsWhatDoesNothing) {
  TGIFImage image;
  TGIFSubImage* f = AddFrame(image, 2, 2, 4, {0, 1, 1, 0});
  f->GetExtensions().Add(new TGIFAppExtNSLoop(f));
  f->GetExtensions().Add(new TGIFCommentExtension(f));
  Control(f)->SetTransparent(true);
  Control(f)->SetTransparentColorIndex(3);  // no pixel uses it
  image.OptimizeFrames(osTidyUp);
  EXPECT_FALSE(f->GetTransparent());
  EXPECT_EQ(f->GetExtensions().GetCount(), 0);
}

TEST(Optimize, CustomPaletteReductionNeedsTidyUp) {
  TGIFImage image;
  AddFrame(image, 1, 1, 2, {0});
  EXPECT_THROW(image.OptimizeFrames(osReduceColors, grCustomPalette), GIFException);
  EXPECT_NO_THROW(image.OptimizeFrames(osReduceColors | osTidyUp, grCustomPalette));
}

TEST(Optimize, RestoreDroppedOnlyUnderANextFrameOfTheSameRectangle) {
  struct Case {
    int left, top, width, height;  // the next frame's place over a 4 x 4 frame at (0, 0)
    int disposal;                  // the first frame's disposal afterwards
  };
  for (const Case c : {Case{0, 0, 4, 4, 0}, Case{0, 0, 2, 4, 2}, Case{0, 0, 6, 6, 2}, Case{1, 1, 2, 2, 2}}) {
    TGIFImage image;
    AddFrame(image, 4, 4, 2, std::vector<std::uint8_t>(16, 1));
    Control(image.GetImages()[0])->SetDisposal(2);
    Control(image.GetImages()[0])->SetDelay(5);  // keeps the extension through tidying
    TGIFSubImage* next = AddFrame(image, c.width, c.height, 2, std::vector<std::uint8_t>(c.width * c.height, 0));
    next->SetLeft(static_cast<std::uint16_t>(c.left));
    next->SetTop(static_cast<std::uint16_t>(c.top));
    image.OptimizeFrames(osTidyUp);
    EXPECT_EQ(image.GetImages()[0]->GetGraphicControlExtension()->GetDisposal(), c.disposal)
        << c.left << "," << c.top << " " << c.width << "x" << c.height;
  }
}

TEST(Optimize, CroppingAFrameOfOnlyItsTransparentColourClearsIt) {
  TGIFImage image;
  TGIFSubImage* f = AddFrame(image, 3, 2, 4, std::vector<std::uint8_t>(6, 3));
  Control(f)->SetTransparent(true);
  Control(f)->SetTransparentColorIndex(3);
  Control(f)->SetDelay(9);
  f->GetExtensions().Add(new TGIFCommentExtension(f));
  f->TrimTransparentBorder();
  EXPECT_TRUE(f->GetEmpty());
  EXPECT_EQ(f->GetExtensions().GetCount(), 0);
  EXPECT_EQ(f->GetGraphicControlExtension(), nullptr);
  EXPECT_FALSE(f->GetTransparent());
  EXPECT_EQ(f->GetColorMap().GetCount(), 0);
}

}  // namespace

namespace {

// The first frame shows the empty screen before the second one draws, so an all-clear first
// frame stays, as one clear pixel, and keeps its looping extension.
TEST(Optimize, EmptiedFirstFrameStaysWithItsLoopExtension) {
  TGIFImage image;
  TGIFSubImage* first = AddFrame(image, 2, 2, 2, {1, 1, 1, 1});
  auto* loop = new TGIFAppExtNSLoop(first);
  loop->SetLoops(4);
  first->GetExtensions().Add(loop);
  Control(first)->SetTransparent(true);
  Control(first)->SetTransparentColorIndex(1);
  AddFrame(image, 2, 2, 2, {0, 1, 0, 1});
  image.OptimizeFrames(osCropFrames);
  ASSERT_EQ(image.GetImages().GetCount(), 2);
  ASSERT_EQ(image.GetImages()[0], first);
  EXPECT_EQ(first->GetWidth() * first->GetHeight(), 1);
  EXPECT_EQ(first->Data()[0], first->TransparentIndex());
  auto* kept = dynamic_cast<TGIFAppExtNSLoop*>(first->GetExtensions()[0]);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetLoops(), 4);
}

TEST(Optimize, BorrowedTransparentIndexMustBeUnused) {
  // Frame 0 on the global table is transparent at index 2; frame 2 repeats frame 1 but
  // shows colour 2 itself, so it may not borrow index 2 and gets a new colour instead.
  TGIFImage image;
  for (TColor c : {0x000000, 0x0000FF, 0x00FF00}) image.GetGlobalColorMap().Add(c);
  const std::vector<std::uint8_t> px = {0, 1, 2, 1};
  for (int i = 0; i < 3; ++i) AddFrame(image, 4, 1, 0, i == 0 ? std::vector<std::uint8_t>{0, 0, 0, 2} : px);
  Control(image.GetImages()[0])->SetTransparent(true);
  Control(image.GetImages()[0])->SetTransparentColorIndex(2);
  image.OptimizeFrames(osMergeUnchanged);
  TGIFSubImage* last = image.GetImages()[2];
  ASSERT_TRUE(last->GetTransparent());
  EXPECT_EQ(last->TransparentIndex(), 3);
  EXPECT_EQ(image.GetGlobalColorMap().GetCount(), 4);
}

}  // namespace

namespace {

// A pixel shows the previous frame's colour whether or not it has the same index: two
// entries of one table that hold the same colour merge as well as entries of two tables.
TEST(Optimize, MergeComparesColoursNotIndices) {
  const struct {
    const char* name;
    std::vector<TColor> previousTable, table;  // empty: the global table {black, green, black}
  } cases[] = {
      {"one global table, black at 0 and 2", {}, {}},
      {"two local tables in other orders", {0x000000, 0x00FF00, 0xFF0000}, {0xFF0000, 0x00FF00, 0x000000}},
  };
  for (const auto& c : cases) {
    TGIFImage image;
    for (TColor color : {0x000000, 0x00FF00, 0x000000}) image.GetGlobalColorMap().Add(color);
    TGIFSubImage* previous = AddFrame(image, 3, 1, 0, {0, 1, 1});
    for (TColor color : c.previousTable) previous->GetColorMap().Add(color);
    TGIFSubImage* frame = AddFrame(image, 3, 1, 0, {2, 1, 0});
    for (TColor color : c.table) frame->GetColorMap().Add(color);
    const TColor shown = frame->ActiveColorMap().GetColor(0);
    image.OptimizeFrames(osMergeUnchanged);
    ASSERT_TRUE(frame->GetTransparent()) << c.name;
    const std::uint8_t t = frame->TransparentIndex();
    EXPECT_EQ(std::vector<std::uint8_t>(frame->Data(), frame->Data() + 3), (std::vector<std::uint8_t>{t, t, 0}))
        << c.name;
    EXPECT_EQ(frame->ActiveColorMap().GetColor(0), shown) << c.name;
  }
}

// An empty frame shows no pixel of its transparent colour, so tidying takes its
// transparency away as it does a frame's whose pixels never use the index.
TEST(Optimize, TidyUpTurnsAnEmptyFrameOpaque) {
  TGIFImage image;
  AddFrame(image, 2, 1, 4, {0, 1});
  TGIFSubImage* empty = AddFrame(image, 0, 0, 4, {});
  Control(empty)->SetTransparent(true);
  Control(empty)->SetTransparentColorIndex(2);
  Control(empty)->SetDelay(5);  // keeps the extension and so the frame
  AddFrame(image, 2, 1, 4, {1, 0});
  image.OptimizeFrames(osTidyUp);
  ASSERT_EQ(image.GetImages().GetCount(), 3);
  EXPECT_FALSE(empty->GetTransparent());
  EXPECT_NE(empty->GetGraphicControlExtension(), nullptr);
}

// An empty frame with no extensions writes nothing into a file, so tidying deletes it
// wherever it stands; only an image's last frame stays, as an image without frames cannot
// be saved.
TEST(Optimize, TidyUpDeletesEmptyFramesButTheOnlyOne) {
  const struct {
    const char* name;
    int frames, empty, clearing;  // the empty frame's index; the frame before it clears when set
    int left;
  } cases[] = {
      {"first frame", 3, 0, 0, 2},
      {"after a clearing frame", 3, 1, 1, 2},
      {"last, after a clearing frame", 3, 2, 1, 2},
      {"the only frame", 1, 0, 0, 1},
  };
  for (const auto& c : cases) {
    TGIFImage image;
    for (int i = 0; i < c.frames; ++i) {
      TGIFSubImage* f = i == c.empty ? AddFrame(image, 0, 0, 4, {}) : AddFrame(image, 2, 1, 4, {0, 1});
      if (i != c.empty) Control(f)->SetDelay(5);
      if (c.clearing && i == c.empty - 1) Control(f)->SetDisposal(2);
    }
    image.OptimizeFrames(osTidyUp);
    EXPECT_EQ(image.GetImages().GetCount(), c.left) << c.name;
    EXPECT_NO_THROW(Save(image)) << c.name;
  }
}

// A restore the next frame overlaps is looked at, and reported, whether or not it goes.
TEST(Optimize, TidyUpReportsEveryOverlappedRestore) {
  TGIFImage image;
  image.GetHeader().SetWidth(8);
  image.GetHeader().SetHeight(8);
  TGIFSubImage* first = AddFrame(image, 4, 4, 2, std::vector<std::uint8_t>(16, 1));
  Control(first)->SetDisposal(2);
  Control(first)->SetDelay(5);
  TGIFSubImage* next = AddFrame(image, 2, 2, 2, std::vector<std::uint8_t>(4, 0));
  next->SetLeft(3);
  int running = 0;
  image.OnProgress = [&](TObject*, TProgressStage stage, std::uint8_t, bool, const TRect&, const AnsiString&) {
    running += stage == psRunning;
  };
  image.OptimizeFrames(osTidyUp);
  EXPECT_EQ(first->GetGraphicControlExtension()->GetDisposal(), 2);
  EXPECT_EQ(running, 2);  // the overlapped restore and the closing tidy-up
}

}  // namespace
